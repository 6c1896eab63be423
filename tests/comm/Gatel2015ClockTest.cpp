// The clock commands of a Gatel 2015 unit on USB, over Bluetooth and on the bus.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Gatel2015Rig.h"
#include "comm/BusCommands.h"
#include "comm/Gatel2015Clock.h"
#include "platform/Clock.h"

namespace comm_test {
namespace {

// Each test runs once for USB, once for Bluetooth and once through the configurator's bus, with
// SetUp opening that route first. ReadClock picks the bus request or the direct one to match.
class Gatel2015ClockTest : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override { rig.Use(GetParam()); }
  bool Bus() const { return GetParam() == Route::Configurator; }
  UnitClock ReadClock() { return Bus() ? ReadUnitClock(kUnitAddress) : ReadUnitClockDirect(kUnitAddress); }

  Gatel2015Rig rig;
};

INSTANTIATE_TEST_SUITE_P(Routes, Gatel2015ClockTest,
                         ::testing::Values(Route::Usb, Route::Bluetooth, Route::Configurator),
                         ::testing::PrintToStringParamName());

TEST_P(Gatel2015ClockTest, RequestsCarryTheirGoldenBytesAndFrameModes) {
  struct Case {
    const char* name;
    std::function<void()> run;
    Bytes expected;
    std::uint8_t frameMode;
  };
  // The frame mode is checked only on the bus route. The time fields are seconds, minutes, hours,
  // day, weekday, month and year, the order the read-back test confirms.
  const Case cases[] = {
      {"clock query", [this] { ReadClock(); }, {15, 5, 255, 9, 0, 11, 0, 0, 0x27}, 0},
      {"set clock: Sunday 1.3.2026 7:05:03",
       [] { SetUnitClock(kUnitAddress, {3, 5, 7, 1, 0, 3, 2026}); },
       {4, 5, 255, 15, 0, 8, 15, 0x03, 0x05, 0x07, 0x01, 0x03, 0x26, 0, 0x67},
       2},
      {"calibration start",
       [] { StartClockCalibration(kUnitAddress); },
       {1, 5, 255, 9, 0, 12, 5, 0, 0x1F},
       0},
      {"calibration stop",
       [] { StopClockCalibration(kUnitAddress); },
       {1, 5, 255, 9, 0, 12, 5, 1, 0x20},
       0},
      {"clock error", [] { SendClockService(kUnitAddress, 10); }, {1, 5, 255, 8, 0, 12, 10, 0x23}, 7},
      {"main oscillator", [] { SendClockService(kUnitAddress, 8); }, {1, 5, 255, 8, 0, 12, 8, 0x21}, 7},
      {"clock oscillator",
       [] { SendClockService(kUnitAddress, 9); },
       {1, 5, 255, 8, 0, 12, 9, 0x22},
       7},
  };
  for (const Case& c : cases) {
    // Clearing the log first and taking its size as the baseline makes the check require exactly
    // one new packet per command.
    rig.ClearSent();
    const std::size_t before = rig.Sent().size();
    c.run();
    const auto sent = rig.Sent();
    ASSERT_EQ(sent.size(), before + 1) << c.name;
    EXPECT_BYTES(c.expected, sent.back()) << c.name;
    if (Bus()) {
      EXPECT_EQ(rig.configurator->BusPackets().back().mode, c.frameMode) << c.name;
    }
  }
}

TEST_P(Gatel2015ClockTest, SetThenReadGivesTheSetTime) {
  ASSERT_TRUE(SetUnitClock(kUnitAddress, {58, 59, 23, 1, 0, 3, 2026}));
  const UnitClock read = ReadClock();
  EXPECT_EQ(read.year, 2026);
  EXPECT_EQ(read.month, 3);
  EXPECT_EQ(read.day, 1);
  EXPECT_EQ(read.weekday, 0);
  EXPECT_EQ(read.hours, 23);
  EXPECT_EQ(read.minutes, 59);
  EXPECT_EQ(read.seconds, 58);

  // The unit's clock runs on into Monday.
  platform::Sleep(3000);
  const UnitClock later = ReadClock();
  EXPECT_EQ(later.day, 2);
  EXPECT_EQ(later.weekday, 1);
  EXPECT_EQ(later.hours, 0);
  EXPECT_EQ(later.seconds, 1);
}

TEST_P(Gatel2015ClockTest, CalibrationReportsTheSignedPulsesOfItsMinute) {
  rig.unit->SetCalibrationPulses(-100);
  ASSERT_TRUE(StartClockCalibration(kUnitAddress));
  // The sleep outlasts the calibration minute, so the stop returns the signed count.
  platform::Sleep(61000);
  EXPECT_EQ(StopClockCalibration(kUnitAddress), std::optional<std::int16_t>(-100));
  EXPECT_GE(rig.unit->CalibrationMs(), 61000u);

  // With service 5 silenced, neither start nor stop gets an answer, so both report failure.
  rig.unit->SilenceService(5);
  EXPECT_FALSE(StartClockCalibration(kUnitAddress));
  EXPECT_EQ(StopClockCalibration(kUnitAddress), std::nullopt);
}

TEST_P(Gatel2015ClockTest, TheClockErrorComesAMinuteAfterItsAcknowledgement) {
  // Asked for at once, the result is not there yet. After the sleep it comes back exactly as set.
  rig.unit->SetClockErrorResult(0xFC18);
  ASSERT_TRUE(SendClockService(kUnitAddress, 10));
  EXPECT_EQ(ReceiveClockError(kUnitAddress), std::nullopt) << "not before the minute";
  platform::Sleep(60000 - 2000);
  EXPECT_EQ(ReceiveClockError(kUnitAddress), std::optional<std::uint16_t>(0xFC18));

  ASSERT_TRUE(SendClockService(kUnitAddress, 8));
  EXPECT_EQ(rig.unit->OscillatorOnOutput(), 8);
  // The unit acts on service 9 even when silenced, so it still switches the oscillator, but the
  // call fails for lack of an answer.
  rig.unit->SilenceService(9);
  EXPECT_FALSE(SendClockService(kUnitAddress, 9));
  EXPECT_EQ(rig.unit->OscillatorOnOutput(), 9) << "taken, only the answer is missing";
}

}  // namespace
}  // namespace comm_test
