/*
 * Checks the conversions between calendar dates and times and TDateTime, a day count from
 * 1899-12-30 (value 0) whose fraction is the time of day, and also checks the Now() clock.
 * Encoding is tested two ways on the same inputs. The Try forms return an empty optional on a date
 * or time that does not exist, and the throwing forms raise ConvertError instead. Decoding is
 * checked by round trips, by rounding to the millisecond and by clamping values outside years 0 to
 * 9999. Now() is compared with the system clock's local time, and with a ScopedVirtualClock that
 * sets the time Now() reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/DateTime.h"
#include "platform/PascalConv.h"
#include "platform/VirtualClock.h"

namespace {

using platform::DateTimeParts;
using platform::DecodeDateTime;
using platform::TDateTime;
using platform::TryEncodeDate;
using platform::TryEncodeDateTime;
using platform::TryEncodeTime;

// One date and its expected encoding; the table of refused dates reuses it and leaves expected at
// 0, unused.
struct DateCase {
  int year, month, day;
  TDateTime expected;
};

TEST(EncodeDate, CountsDaysFromTheEndOf1899) {
  // Year 0 is a leap year in this calendar: 0-01-01 is -693959 and 1-01-01 is -693593, 366 days
  // later.
  const DateCase cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 29, -1},   {1900, 1, 1, 2},         {1970, 1, 1, 25569},
      {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {2024, 3, 5, 45356},     {1, 1, 1, -693593},
      {0, 1, 1, -693959},  {0, 12, 31, -693594}, {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryEncodeDate(c.year, c.month, c.day), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(platform::EncodeDate(c.year, c.month, c.day), c.expected);
  }
}

TEST(EncodeDate, RefusesDaysThatDoNotExist) {
  // 2023, 1900 and 2100 are not leap years, so their February 29 is refused; years below 0 or
  // above 9999 are refused too.
  const DateCase cases[] = {
      {2023, 2, 29, 0}, {1900, 2, 29, 0}, {2100, 2, 29, 0}, {2024, 4, 31, 0}, {2024, 1, 32, 0},
      {2024, 1, 0, 0},  {2024, 0, 1, 0},  {2024, 13, 1, 0}, {-1, 1, 1, 0},    {10000, 1, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryEncodeDate(c.year, c.month, c.day), std::nullopt)
        << c.year << "-" << c.month << "-" << c.day;
    EXPECT_THROW(platform::EncodeDate(c.year, c.month, c.day), platform::ConvertError);
  }
  // The leap years the units' two-digit years stand for.
  EXPECT_TRUE(TryEncodeDate(0, 2, 29));
  EXPECT_TRUE(TryEncodeDate(24, 2, 29));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29));
}

TEST(EncodeTime, IsTheFractionOfTheDay) {
  EXPECT_EQ(TryEncodeTime(0, 0, 0, 0), 0.0);
  EXPECT_EQ(TryEncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_EQ(TryEncodeTime(12, 0, 0, 0), 0.5);
  // Compared exactly: the fraction must be the same double as 86399999 milliseconds over 86400000,
  // which a sum of separate hour, minute and second fractions could round differently.
  EXPECT_EQ(TryEncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
  EXPECT_DOUBLE_EQ(platform::EncodeTime(9, 7, 4, 500), (((9 * 60 + 7) * 60 + 4) + 0.5) / 86400.0);

  const int invalid[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
                            {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}};
  for (const auto& t : invalid) {
    EXPECT_EQ(TryEncodeTime(t[0], t[1], t[2], t[3]), std::nullopt)
        << t[0] << ":" << t[1] << ":" << t[2] << "." << t[3];
    EXPECT_THROW(platform::EncodeTime(t[0], t[1], t[2], t[3]), platform::ConvertError);
  }
}

TEST(EncodeDateTime, KeepsTheTimeOfDayForwardBefore1899) {
  EXPECT_EQ(TryEncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
  // Before 1899-12-30 the time still counts forward from the day, away from zero: 1899-12-29 is
  // -1, and 06:00 on it is -1 - 0.25 = -1.25, not -0.75.
  EXPECT_EQ(TryEncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(TryEncodeDateTime(2000, 1, 1, 18, 0, 0, 0), 36526.75);
  EXPECT_EQ(TryEncodeDateTime(2024, 2, 30, 0, 0, 0, 0), std::nullopt);
  EXPECT_EQ(TryEncodeDateTime(2024, 2, 1, 24, 0, 0, 0), std::nullopt);
}

TEST(DecodeDateTime, RoundTripsEncodedValues) {
  const DateTimeParts cases[] = {
      {1899, 12, 30, 0, 0, 0, 0},      {1899, 12, 29, 6, 0, 0, 0}, {2024, 3, 5, 9, 7, 4, 0},
      {0, 1, 1, 0, 0, 0, 0},           {0, 2, 29, 12, 30, 0, 0},   {24, 3, 5, 9, 7, 4, 0},
      {99, 12, 31, 23, 59, 59, 0},     {1, 1, 1, 0, 0, 1, 0},      {2000, 2, 29, 23, 59, 59, 999},
      {9999, 12, 31, 23, 59, 59, 999}, {1900, 3, 1, 0, 0, 0, 1},
  };
  for (const auto& p : cases) {
    // Each part list is encoded, then decoded, and must come back field by field, including year
    // 0's February 29 and the last millisecond of 9999.
    const auto value =
        TryEncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
    ASSERT_TRUE(value) << p.year << "-" << p.month << "-" << p.day;
    EXPECT_EQ(DecodeDateTime(*value), p) << p.year << "-" << p.month << "-" << p.day;
  }
}

TEST(DecodeDateTime, RoundsToTheMillisecondAcrossMidnight) {
  // 0.9999999999 days is less than half a millisecond short of 1.0, so it rounds up to midnight
  // and carries into the next day.
  EXPECT_EQ(DecodeDateTime(0.9999999999), (DateTimeParts{1899, 12, 31, 0, 0, 0, 0}));
  // Day -1 at almost midnight is the start of day 0.
  EXPECT_EQ(DecodeDateTime(-1.9999999999), (DateTimeParts{1899, 12, 30, 0, 0, 0, 0}));
  // Between -1 and 0 the whole part is day 0.
  EXPECT_EQ(DecodeDateTime(-0.5), (DateTimeParts{1899, 12, 30, 12, 0, 0, 0}));
}

TEST(DecodeDateTime, BoundsValuesOutsideTheCalendar) {
  const DateTimeParts first{0, 1, 1, 0, 0, 0, 0};
  const DateTimeParts last{9999, 12, 31, 23, 59, 59, 999};
  const auto inf = std::numeric_limits<double>::infinity();
  // NaN decodes as 0, midnight of 1899-12-30; anything before day -693959 (0-01-01) or past
  // 9999-12-31 23:59:59.999 is clamped to those ends.
  EXPECT_EQ(DecodeDateTime(std::nan("")), (DateTimeParts{1899, 12, 30, 0, 0, 0, 0}));
  EXPECT_EQ(DecodeDateTime(-693960.0), first);
  EXPECT_EQ(DecodeDateTime(-1e300), first);
  EXPECT_EQ(DecodeDateTime(-inf), first);
  // -693959.5 is inside the range: day -693959 with half a day forward, which is noon.
  EXPECT_EQ(DecodeDateTime(-693959.5), (DateTimeParts{0, 1, 1, 12, 0, 0, 0}));
  EXPECT_EQ(DecodeDateTime(2958465.99999999999), last);
  EXPECT_EQ(DecodeDateTime(2958466.0), last);
  EXPECT_EQ(DecodeDateTime(1e300), last);
  EXPECT_EQ(DecodeDateTime(inf), last);
}

// Encodes the local time of a time_t to whole seconds, turning tm's years since 1900 and
// zero-based months into calendar numbers; a leap second (tm_sec 60) is clamped to 59 because
// TryEncodeDateTime refuses second 60.
TDateTime LocalDateTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return *TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, std::min(local.tm_sec, 59), 0);
}

TEST(Now, IsTheLocalTime) {
  // The same clock as Now(): time() may run on a coarser one a tick behind.
  const auto seconds = [] {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  };
  // This machine's clock may be stepped while the test runs; a sample taken
  // across a step is taken again.
  std::time_t before = 0;
  std::time_t after = 0;
  TDateTime now = 0;
  // Up to five tries: a sample is kept once the clock did not go back and at most one second
  // passed, so the two bounds below stay close; if all five fail, the last sample is checked
  // anyway.
  for (int attempt = 0; attempt < 5; ++attempt) {
    before = seconds();
    now = platform::Now();
    after = seconds();
    if (after >= before && after - before <= 1) break;
  }
  EXPECT_GE(now, LocalDateTime(before));
  // 1.0 / 86400 is one second in days: after was cut to whole seconds, so Now() may lie up to a
  // second past it.
  EXPECT_LT(now, LocalDateTime(after) + 1.0 / 86400);
}

TEST(Now, RunsWithAVirtualClockThatKeepsItsOwnTime) {
  platform::ScopedVirtualClock clock;
  clock->SetLocalTime(*TryEncodeDateTime(2026, 3, 1, 23, 59, 59, 500));
  EXPECT_EQ(DecodeDateTime(platform::Now()), (DateTimeParts{2026, 3, 1, 23, 59, 59, 500}));
  // 23:59:59.500 plus 600 ms plus the one tick of the first Now() gives 00:00:00.101, which rolls
  // over to March 2.
  clock->Sleep(600);
  // The look above took a tick too.
  EXPECT_EQ(DecodeDateTime(platform::Now()), (DateTimeParts{2026, 3, 2, 0, 0, 0, 101}));
}

}  // namespace
