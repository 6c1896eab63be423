// The PN512 reader's service exchanges (command 12) on a test bench: its
// output and input lines, the take-over of the outputs, the piezo, the chip's
// version and self-test, and the wiring a self-test asks the tester for.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

class SimPn512Service {
 public:
  // Sub-commands, packet byte 6 of a request and of its answer.
  static constexpr std::uint8_t kSetOutputs = 1;  // [1, bits]
  static constexpr std::uint8_t kIoState = 2;     // answer [2, outputs, inputs]
  static constexpr std::uint8_t kBeep = 3;        // [3, two parameters]
  static constexpr std::uint8_t kVersion = 4;     // answer [4, version, self-test length, result]
  static constexpr std::uint8_t kTakeOver = 5;    // [5, 81] taken over, [5, 0] normal operation
  static constexpr std::uint8_t kTakeOverOn = 81;
  static constexpr std::uint8_t kBeepInput = 0x04;
  static constexpr std::uint8_t kD1Output = 0x08;

  // An answer: packet byte 4 (the request's sequence number) and the bytes
  // from packet byte 6 on, the sub-command first.
  struct Answer {
    std::uint8_t sequence;
    std::vector<std::uint8_t> data;
  };
  // `data` is the request from packet byte 6 on; none: the reader keeps silent.
  std::optional<Answer> Take(std::uint8_t sequence, const std::vector<std::uint8_t>& data);

  // The lines as the firmware drives and reads them in normal operation.
  void SetLines(std::uint8_t outputs, std::uint8_t inputs) {
    outputs_ = outputs;
    inputs_ = inputs;
  }
  void SetVersion(std::uint8_t version, std::uint8_t selfTestLength, std::uint8_t selfTestResult) {
    version_ = {version, selfTestLength, selfTestResult};
  }
  // D1/TX wired to BEEP: with the outputs taken over, the Beep input reads
  // the inverse of D1.
  void WireD1ToBeep(bool wired) { d1ToBeep_ = wired; }
  // The tester connects the LED at output bit `bit` to + once `polls` I/O
  // requests have been answered in normal operation, counted from the last
  // release of the outputs (which starts the wiring afresh) or from the LED
  // before it, in the order given, showing lit. A connected LED stays lit in
  // normal operation; 0 polls: it is lit at once.
  void ConnectLedAfter(std::uint8_t bit, unsigned polls) { leds_.push_back({bit, polls}); }
  // No answer to the sub-command, or only to its requests with that sequence number.
  void Silence(std::uint8_t subCommand, std::optional<std::uint8_t> sequence = std::nullopt) {
    silenced_.push_back({subCommand, sequence});
  }

  // What the reader went through.
  bool TakenOver() const { return takenOver_; }
  // The outputs the reader reports now.
  std::uint8_t Outputs() const;
  std::uint8_t Inputs() const;
  // Every value "set outputs" brought, in order.
  const std::vector<std::uint8_t>& OutputsSet() const { return outputsSet_; }
  const std::vector<std::pair<std::uint8_t, std::uint8_t>>& Beeps() const { return beeps_; }

 private:
  struct Led {
    std::uint8_t bit;
    unsigned polls;
  };
  struct Silenced {
    std::uint8_t subCommand;
    std::optional<std::uint8_t> sequence;
  };
  struct Version {
    std::uint8_t version;
    std::uint8_t length;
    std::uint8_t result;
  };
  void CountPoll();

  std::uint8_t outputs_ = 0;
  std::uint8_t inputs_ = 0;
  std::uint8_t driven_ = 0;
  std::uint8_t connected_ = 0;
  bool takenOver_ = false;
  bool d1ToBeep_ = false;
  Version version_{0x82, 64, 0};
  std::vector<Led> leds_;
  std::size_t nextLed_ = 0;
  unsigned polls_ = 0;
  std::vector<Silenced> silenced_;
  std::vector<std::uint8_t> outputsSet_;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> beeps_;
};

}  // namespace sim
