/*
 * Answers the PN512 reader's service sub-commands and models its output and input lines. Take
 * drops silenced requests, then dispatches on the sub-command, recording outputs set and beeps and
 * switching the take-over. Outputs and Inputs report either what was driven under take-over or the
 * normal lines plus connected LEDs. CountPoll wires the LEDs one I/O poll at a time, and only
 * outside take-over.
 */
#include "sim/SimPn512Service.h"

#include <algorithm>

namespace sim {

std::uint8_t SimPn512Service::Outputs() const {
  // Under take-over the reported outputs are exactly the last value set; the connected LEDs only
  // show in normal operation.
  if (takenOver_) return driven_;
  return static_cast<std::uint8_t>(outputs_ | connected_);
}

std::uint8_t SimPn512Service::Inputs() const {
  if (!takenOver_ || !d1ToBeep_) return inputs_;
  const bool beep = (driven_ & kD1Output) == 0;
  return static_cast<std::uint8_t>(beep ? inputs_ | kBeepInput : inputs_ & ~kBeepInput);
}

void SimPn512Service::CountPoll() {
  if (takenOver_ || nextLed_ >= leds_.size()) return;
  // Only polls past the threshold connect: with polls 2, polls one and two return here and the
  // third lights the LED. Resetting polls_ makes the next LED count from this one.
  if (++polls_ <= leds_[nextLed_].polls) return;
  connected_ = static_cast<std::uint8_t>(connected_ | (1u << leds_[nextLed_].bit));
  ++nextLed_;
  polls_ = 0;
}

std::optional<SimPn512Service::Answer> SimPn512Service::Take(
    std::uint8_t sequence, const std::vector<std::uint8_t>& data) {
  if (data.empty()) return std::nullopt;
  const std::uint8_t sub = data[0];
  const bool silent = std::any_of(silenced_.begin(), silenced_.end(), [&](const Silenced& s) {
    // An entry without a sequence number silences every request of that sub-command.
    return s.subCommand == sub && (!s.sequence || *s.sequence == sequence);
  });
  if (silent) return std::nullopt;
  const auto parameter = [&](std::size_t i) -> std::uint8_t {
    return i < data.size() ? data[i] : 0;
  };
  switch (sub) {
    case kSetOutputs:
      outputsSet_.push_back(parameter(1));
      // Every value is recorded, but it drives the lines only while the outputs are taken over.
      if (takenOver_) driven_ = parameter(1);
      return Answer{sequence, {sub}};
    case kIoState: {
      // The LED shows lit in the answer to the poll that finds it connected.
      CountPoll();
      return Answer{sequence, {sub, Outputs(), Inputs()}};
    }
    case kBeep:
      beeps_.emplace_back(parameter(1), parameter(2));
      return Answer{sequence, {sub}};
    case kVersion:
      return Answer{sequence, {sub, version_.version, version_.length, version_.result}};
    case kTakeOver:
      takenOver_ = parameter(1) == kTakeOverOn;
      if (!takenOver_) {
        // The tester wires the LEDs anew from here on.
        connected_ = 0;
        nextLed_ = 0;
        polls_ = 0;
      }
      return Answer{sequence, {sub}};
    default:
      return std::nullopt;
  }
}

}  // namespace sim
