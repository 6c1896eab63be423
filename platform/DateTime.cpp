/*
 * Converts between calendar dates and times and TDateTime day counts, and reads the local time.
 * The Try encoders check ranges and give nullopt on bad input, and EncodeDate and EncodeTime turn
 * that nullopt into a ConvertError. Both directions go through DaysFromCivil and CivilFromDays,
 * which count days from 1 January 1970, shifted by kUnixEpochDay. Decoding keeps its results
 * between kFirstDay and kLastDay.
 */
#include "DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "Clock.h"
#include "PascalConv.h"

namespace platform {

namespace {

constexpr std::int64_t kUnixEpochDay = 25569;  // 1 January 1970
constexpr std::int64_t kFirstDay = -693959;    // 1 January of year 0
constexpr std::int64_t kLastDay = 2958465;     // 31 December 9999
constexpr std::int64_t kMsPerDay = 86400000;

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 (civil-date arithmetic on 400-year eras).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that a leap day is the last day of its year. For 1970-01-01, y
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives
  // 0.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// This is the inverse of DaysFromCivil, so z = 0 gives 1970-01-01. mp counts months from March, so
// mp 10 and 11 are January and February of the next year, which is why a year is added for m <= 2.
void CivilFromDays(std::int64_t z, DateTimeParts& parts) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  parts.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
  parts.month = static_cast<int>(m);
  parts.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

}  // namespace

// The day is checked against its own month, so 29 February passes only in leap years, year 0
// included. For example, 1970-01-01 gives 0 + 25569 = 25569.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return static_cast<TDateTime>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
      kUnixEpochDay);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  // For example, 6:00:00.000 is 21600000 ms, and dividing by 86400000 gives 0.25.
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<TDateTime>(ms) / kMsPerDay;
}

std::optional<TDateTime> TryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int millisecond) {
  const auto date = TryEncodeDate(year, month, day);
  const auto time = TryEncodeTime(hour, minute, second, millisecond);
  // Both parts are checked before they are combined. Day -1 at 6:00 gives -1 - 0.25 = -1.25.
  if (!date || !time) return std::nullopt;
  // The fraction is the time of day on either side of day 0.
  return *date < 0 ? *date - *time : *date + *time;
}

TDateTime EncodeDate(int year, int month, int day) {
  if (const auto date = TryEncodeDate(year, month, day)) return *date;
  throw ConvertError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                     std::to_string(day));
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (const auto time = TryEncodeTime(hour, minute, second, millisecond)) return *time;
  throw ConvertError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                     std::to_string(second) + "." + std::to_string(millisecond));
}

DateTimeParts DecodeDateTime(TDateTime value) {
  DateTimeParts parts;
  // NaN compares false in every test below, so it is mapped to day 0 first.
  if (std::isnan(value)) value = 0;
  // Values here give 1 January of year 0 with every time field left at 0.
  if (value <= static_cast<TDateTime>(kFirstDay - 1)) {
    CivilFromDays(kFirstDay - kUnixEpochDay, parts);
    return parts;
  }
  std::int64_t day = 0;
  std::int64_t ms = 0;
  if (value < static_cast<TDateTime>(kLastDay + 1)) {
    const double whole = std::trunc(value);
    day = static_cast<std::int64_t>(whole);
    // fabs makes the fraction count from midnight on negative days as well, so -1.25 gives day -1
    // and 21600000 ms.
    ms = Round(std::fabs(value - whole) * kMsPerDay);
    // Rounding can reach a whole day, as with a fraction of 0.9999999999, and that becomes
    // midnight of the next day.
    if (ms >= kMsPerDay) {
      ms -= kMsPerDay;
      ++day;
    }
  } else {
    day = kLastDay + 1;
  }
  // This also catches a carry past kLastDay, giving 31 December 9999 at 23:59:59.999.
  if (day > kLastDay) {
    day = kLastDay;
    ms = kMsPerDay - 1;
  }
  CivilFromDays(day - kUnixEpochDay, parts);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  return parts;
}

TDateTime Now() {
  // A time kept by CurrentClock is used instead of the system clock.
  if (const std::optional<double> kept = CurrentClock().LocalTime()) return *kept;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // to_time_t may round rather than truncate, so this difference can fall outside 0..999. The
  // clamp below stops TryEncodeTime from refusing it.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      now - std::chrono::system_clock::from_time_t(seconds))
                      .count();
  std::tm local{};
  localtime_r(&seconds, &local);
  // A leap second is shown as the last second of its minute.
  const auto value =
      TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                        static_cast<int>(ms < 0     ? 0
                                         : ms > 999 ? 999
                                                    : ms));
  // Gives 0 (30 December 1899) when the local year lies outside 0..9999.
  return value.value_or(0);
}

}  // namespace platform
