// The first-generation Gatel unit on USB ("Pristupovy system v.1"): the raw
// command set of its direct link over the memory of a simulated unit, so the
// same unit can be reached on the bus and on USB. Configuration at EEPROM 0,
// code table at FLASH 0, cards from FLASH 256, the record memory; the
// password and description are those of the configuration block.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/SuperMode.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimUnit.h"

namespace sim {

inline constexpr char kGatelUsbDescription[] = "Pristupovy system v.1";

class SimGatelUsb : public SimEndpoint {
 public:
  // Ways the answers of one command misbehave.
  enum class Fault {
    None,
    BadSum,          // the answer's sum byte is wrong
    Refuse,          // the short answer 13 instead of the data
    Silent,          // no answer at all
    WrongFirstByte,  // the answer starts with 0
    ShortAnswer,     // only half of the answer's bytes
  };

  // A unit of its own (type 39, address 1) with the super-mode key.
  explicit SimGatelUsb(const SuperModeKey& key = kFactorySuperModeKey);
  explicit SimGatelUsb(std::shared_ptr<SimUnit> unit);

  void OnWrite(const std::uint8_t* data, std::size_t count) override;

  SimUnit& Unit() { return *unit_; }
  // Requests of `command` are counted from 1; the fault hits request
  // `atRequest` and the `times` - 1 after it (times 0: every one from there).
  void SetFault(std::uint8_t command, Fault fault, unsigned atRequest = 1, unsigned times = 1);
  // What command 17 reports: the scale of the live proximity value and the
  // value. Until set, the scale is the stored measuring time and the value 0.
  void SetProximity(std::uint8_t maximum, std::uint8_t value);
  // How long the unit takes to prepare its card memory.
  void SetPrepareMs(std::uint32_t ms) { prepareMs_ = ms; }
  // The unit refuses the protected commands until a password or super mode.
  bool SuperMode() const { return superMode_; }
  unsigned Grants() const { return grants_; }
  unsigned Requests(std::uint8_t command) const;
  // Every whole request with a right sum, in the order the unit took them.
  const std::vector<std::vector<std::uint8_t>>& Received() const { return received_; }
  // Text records the unit took (command 24): the record code and its 16 bytes.
  struct UnitText {
    std::uint8_t code;
    std::string text;
  };
  const std::vector<UnitText>& Texts() const { return texts_; }
  // Requests dropped for an unknown command byte or a wrong sum.
  unsigned Dropped() const { return dropped_; }

 private:
  void Handle(const std::vector<std::uint8_t>& request);
  void Reply(std::uint8_t command, std::vector<std::uint8_t> answer, std::uint32_t delayMs = 0);
  void Short(std::uint8_t code, std::uint32_t delayMs = 0);
  bool Authorized() const;
  bool Unlocked() const;
  std::vector<std::uint8_t> Offset32Answer(std::uint8_t command, const std::vector<std::uint8_t>& request);

  std::shared_ptr<SimUnit> unit_;
  std::vector<std::uint8_t> incoming_;
  bool superMode_ = false;
  bool unlocked_ = false;
  std::uint32_t cardWriteAt_ = 0;
  std::uint32_t prepareMs_ = 300;
  std::optional<std::uint8_t> proximityMax_;
  std::uint8_t proximityValue_ = 0;
  unsigned grants_ = 0;
  unsigned dropped_ = 0;
  std::map<std::uint8_t, unsigned> requests_;
  std::vector<std::vector<std::uint8_t>> received_;
  std::vector<UnitText> texts_;
  struct FaultPlan {
    Fault fault;
    unsigned from;
    unsigned times;
  };
  std::map<std::uint8_t, FaultPlan> faults_;
};

}  // namespace sim
