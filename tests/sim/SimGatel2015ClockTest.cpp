// The simulated Gatel 2015 unit's clock and service commands (command 12).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm/BusPacket.h"
#include "platform/VirtualClock.h"
#include "sim/SimGatel2015.h"
#include "support/Hex.h"

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::Hex;

// Requests below carry this value at index 1, and the unit's answers carry it at index 2.
constexpr std::uint8_t kAddress = 5;

// A request with its length and checksum filled in.
Packet Request(Bytes bytes) {
  // The extra byte is counted in the length written at kPktLength; SetBusChecksum then fills the
  // packet in place.
  bytes.push_back(0);
  bytes[kPktLength] = static_cast<std::uint8_t>(bytes.size());
  SetBusChecksum(bytes.data());
  return bytes;
}

class SimGatel2015ClockTest : public ::testing::Test {
 protected:
  // Returns the answers with their delays instead of sending them anywhere, so the timing is
  // checked as plain numbers.
  std::vector<SimGatel2015::TimedPacket> Send(const Bytes& request) {
    return unit->OnDirectPacket(Request(request));
  }

  platform::ScopedVirtualClock clock;
  std::shared_ptr<SimGatel2015> unit = MakeGatel2015(kAddress);
};

TEST_F(SimGatel2015ClockTest, ServiceSubCommandsAnswerWhenAUnitWould) {
  unit->SetCalibrationPulses(-100);
  unit->SetClockErrorResult(0xFC18);
  struct Case {
    Bytes request;
    std::uint32_t advanceFirst;
    std::vector<std::pair<std::uint32_t, Bytes>> answers;
  };
  // The cases run in order on one unit. The 61000 ms advance before the second case matches the
  // 61000 that CalibrationMs reports after the loop. Sub-command 10 gives two answers, at 10 and
  // 60010 ms, and sub-command 4 answers only after 1510 ms.
  const std::vector<Case> cases = {
      {{1, 5, 255, 0, 0, 12, 5, 0}, 0, {{10, {7, 255, 5, 9, 0, 12, 5, 0, 0x25}}}},
      {{1, 5, 255, 0, 0, 12, 5, 1}, 61000, {{10, {7, 255, 5, 10, 0, 12, 6, 0xFF, 0x9C, 0xC2}}}},
      {{1, 5, 255, 0, 0, 12, 10},
       0,
       {{10, {7, 255, 5, 7, 0, 7, 0x19}}, {60010, {7, 255, 5, 10, 0, 12, 10, 0xFC, 0x18, 0x3F}}}},
      {{1, 5, 255, 0, 0, 12, 8}, 0, {{10, {7, 255, 5, 7, 0, 7, 0x19}}}},
      {{1, 5, 255, 0, 0, 12, 4}, 0, {{1510, {7, 255, 5, 7, 0, 7, 0x19}}}},
  };
  for (const Case& c : cases) {
    clock->Advance(c.advanceFirst);
    const auto answers = Send(c.request);
    ASSERT_EQ(answers.size(), c.answers.size()) << Hex(c.request);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      EXPECT_EQ(answers[i].delayMs, c.answers[i].first) << Hex(c.request);
      EXPECT_BYTES(c.answers[i].second, answers[i].packet);
    }
  }
  // These counters add up over all the cases above.
  EXPECT_EQ(unit->CalibrationMs(), 61000u);
  EXPECT_EQ(unit->ClockErrorRequests(), 1u);
  EXPECT_EQ(unit->OscillatorOnOutput(), 8);
  EXPECT_EQ(unit->BluetoothSetups(), 1u);

  // Sending sub-command 9 after sub-command 8 changes the value to 9, so the last one sent wins.
  EXPECT_EQ(Send({1, 5, 255, 0, 0, 12, 9}).size(), 1u);
  EXPECT_EQ(unit->OscillatorOnOutput(), 9);
}

// SilenceService stops only sub-command 10 from answering, and the request is still counted;
// sub-command 8 keeps answering.
TEST_F(SimGatel2015ClockTest, ASilencedSubCommandOrATestsScriptTakesOver) {
  unit->SilenceService(10);
  EXPECT_TRUE(Send({1, 5, 255, 0, 0, 12, 10}).empty());
  EXPECT_EQ(unit->ClockErrorRequests(), 1u) << "taken, not answered";
  EXPECT_EQ(Send({1, 5, 255, 0, 0, 12, 8}).size(), 1u);

  // Sub-commands the unit does not know are echoed as by any unit.
  auto answers = Send({1, 5, 255, 0, 0, 12, 6, 1});
  ASSERT_EQ(answers.size(), 1u);
  // The echo is the request itself with its first byte set to 7, bytes 1 and 2 swapped, and the
  // checksum redone.
  EXPECT_BYTES(Request({7, 255, 5, 0, 0, 12, 6, 1}), answers[0].packet);

  // Once a script is set, it answers command 12 in place of the built-in handling. Its answer
  // payload goes right after the five header bytes, as the expected packet shows.
  unit->SetCmd12Script([](const Packet&) { return std::vector<Cmd12Answer>{{0, {12, 99}}}; });
  answers = Send({1, 5, 255, 0, 0, 12, 5, 1});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_BYTES(Request({7, 255, 5, 0, 0, 12, 99}), answers[0].packet);
}

// A clock set with SetClock stands still until the set-clock request arrives; from then on it runs
// with the virtual clock.
TEST_F(SimGatel2015ClockTest, TheClockRunsOnFromTheTimeItWasSet) {
  unit->SetClock({7, 8, 9, 10, 2, 11, 2025});
  const Bytes before = Request({15, 255, 5, 0, 0, 11, 0, 7, 0x07, 0x08, 0x09, 0x10, 0x02, 0x11, 0x25});
  auto answers = Send({15, 5, 255, 0, 0, 11, 0, 0});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_BYTES(before, answers[0].packet);
  clock->Advance(5000);
  // Five seconds later the answer is byte for byte the same.
  EXPECT_BYTES(before, Send({15, 5, 255, 0, 0, 11, 0, 0}).at(0).packet) << "not set: it stands";

  // Sunday 1 March 2026, 23:59:58.
  const Packet set = Request({4, 5, 255, 0, 0, 8, 15, 0x58, 0x59, 0x23, 0x01, 0x03, 0x26, 0});
  answers = unit->OnDirectPacket(set);
  ASSERT_EQ(answers.size(), 1u);
  // The acknowledgement carries the request's last byte.
  EXPECT_BYTES(Request({2, 255, 5, 0, 0, 4, set.back()}), answers[0].packet);
  EXPECT_TRUE(unit->ClockRunning());
  EXPECT_BYTES(Request({15, 255, 5, 0, 0, 11, 0, 7, 0x58, 0x59, 0x23, 0x01, 0x00, 0x03, 0x26}),
               Send({15, 5, 255, 0, 0, 11, 0, 0}).at(0).packet);

  // 2500 ms after 23:59:58 crosses midnight, so the day and date in the answer move on to the next
  // day.
  clock->Advance(2500);
  EXPECT_BYTES(Request({15, 255, 5, 0, 0, 11, 0, 7, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x26}),
               Send({15, 5, 255, 0, 0, 11, 0, 0}).at(0).packet)
      << "Monday 2 March, 0:00:00";
  // The same through the bus.
  EXPECT_BYTES(Request({15, 255, 5, 0, 0, 11, 0, 7, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x26}),
               unit->Deliver(Request({15, 5, 255, 0, 0, 11, 0, 0})).at(0));
}

}  // namespace
}  // namespace sim
