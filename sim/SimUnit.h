// A unit on the simulated bus that speaks the common unit commands: start and
// end of configuration mode with an optional password, type, firmware date and
// clock queries, reset, command 12, command 39, clearing of the code table and
// short commands. One class serves every kind the program handles; the kind is
// only the device type it reports and its firmware date.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimBusUnit.h"

namespace sim {

struct SimUnitClock {
  int seconds = 5;
  int minutes = 32;
  int hours = 14;
  int day = 17;
  int weekday = 5;
  int month = 5;
  int year = 2024;  // 2000 to 2099
};

// One answer to command 12: packet byte 4, and the bytes from byte 5 on (the
// answer code first).
struct Cmd12Answer {
  std::uint8_t byte4 = 0;
  std::vector<std::uint8_t> body;
};

class SimUnit : public SimBusUnit {
 public:
  // Ways of misbehaving beyond the common ones of SimBusUnit::Fault.
  enum class UnitFault {
    None,
    Late,  // answers `value` ms after the packet, each answer led by a busy notice
  };

  struct ShortCommand {
    std::uint8_t command;
    std::uint8_t parameter;
  };

  // Gives the request, returns the answers; none: the unit keeps silent.
  using Cmd12Script = std::function<std::vector<Cmd12Answer>(const Packet& request)>;

  SimUnit(std::uint8_t address, std::uint16_t deviceType);

  std::vector<Packet> OnPacket(const Packet& packet) override;

  // Set-up.
  void SetFirmwareDate(int year, int month, int day);
  // Firmware that does not know the version query (it answers code 0).
  void RemoveFirmwareDate() { firmware_.reset(); }
  void SetClock(const SimUnitClock& clock) { clock_ = clock; }
  // Empty: configuration mode needs no password.
  void SetPassword(std::string password) { password_ = std::move(password); }
  const std::string& Password() const { return password_; }
  // Without a script the unit echoes the request: code 12, byte 4 and the data.
  void SetCmd12Script(Cmd12Script script) { cmd12Script_ = std::move(script); }
  void SetUnitFault(UnitFault fault, std::uint32_t value = 0);
  UnitFault CurrentUnitFault() const { return unitFault_; }

  // What the unit has been through.
  bool InConfigMode() const { return configMode_; }
  unsigned ResetCount() const { return resets_; }
  unsigned CodeTableClears() const { return codeTableClears_; }
  const std::vector<ShortCommand>& ShortCommands() const { return shortCommands_; }
  const std::vector<std::uint32_t>& Values() const { return values_; }  // command 39
  // Packets dropped for a wrong checksum, length or address.
  unsigned IgnoredPackets() const { return ignored_; }

 private:
  struct Date {
    int year;
    int month;
    int day;
  };

  std::vector<Packet> OnCommand(const Packet& packet);
  std::vector<Packet> StartConfiguration(const Packet& packet);
  std::vector<Packet> Keyed(const Packet& packet);
  Packet ClockAnswer() const;
  Packet Answer(const std::vector<std::uint8_t>& body) const;

  std::optional<Date> firmware_;
  SimUnitClock clock_;
  std::string password_;
  Cmd12Script cmd12Script_;
  UnitFault unitFault_ = UnitFault::None;
  std::uint32_t lateMs_ = 0;
  std::uint32_t onTimeDelayMs_ = 0;

  bool configMode_ = false;
  unsigned resets_ = 0;
  unsigned codeTableClears_ = 0;
  std::vector<ShortCommand> shortCommands_;
  std::vector<std::uint32_t> values_;
  unsigned ignored_ = 0;
};

// A unit of one of the kinds the program handles (39, 47, 50, 55, 57, 58, 60,
// 61) with that kind's firmware date; std::invalid_argument for other kinds.
std::shared_ptr<SimUnit> MakeUnit(std::uint16_t kind, std::uint8_t address);

}  // namespace sim
