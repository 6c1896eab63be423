// Date-time values as the Pascal run-time library keeps them, so that times
// stored in existing files and shown to users stay what they were.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Days since 30 December 1899; the fraction is the time of day. Before that
// day the whole part is negative while the fraction still counts from
// midnight: -1.25 is 29 December 1899, 6:00.
using TDateTime = double;

struct DateTimeParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool operator==(const DateTimeParts&) const = default;
};

// Proleptic Gregorian calendar, years 0 to 9999. Year 0 (a leap year) is
// allowed because the units store their two-digit year as the year itself.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
// 0:00:00.000 to 23:59:59.999.
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond);
std::optional<TDateTime> TryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int millisecond);
// Throw ConvertError (PascalConv.h) for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// The time of day is rounded to the millisecond. Values before 1 January of
// year 0 decode as that day at 0:00, values after the end of 9999 as its last
// millisecond, and NaN as 0 (30 December 1899).
DateTimeParts DecodeDateTime(TDateTime value);

// The local date and time.
TDateTime Now();

}  // namespace platform
