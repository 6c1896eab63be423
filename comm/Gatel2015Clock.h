// The clock commands of a Gatel 2015 unit: the clock query on the direct link,
// setting the clock, the one-minute calibration, the clock-error measurement
// and the oscillator tests, each on the bus (ConnectionMode 1) or directly.
#pragma once

#include <cstdint>
#include <optional>

#include "comm/BusCommands.h"

// Command 15 in a type-4 packet sets the clock: [4, ID, 255, 15, 0, 8, 15,
// seconds, minutes, hours, day, month, year, day of week, sum], the first six
// in packed BCD, the day of week 0 (Sunday) to 6.
constexpr std::uint8_t kCmdSetClock = 15;
constexpr std::uint8_t kSetClockPayload = 8;
constexpr std::uint8_t kSetClockLength = 15;
// Sub-commands of command 12 (packet byte 6).
constexpr std::uint8_t kSubBluetoothSetup = 4;
constexpr std::uint8_t kSubCalibration = 5;  // byte 7: 0 starts, 1 stops
constexpr std::uint8_t kSubMainOscillator = 8;
constexpr std::uint8_t kSubClockOscillator = 9;
constexpr std::uint8_t kSubClockError = 10;
constexpr std::uint8_t kCalibrationStart = 0;
constexpr std::uint8_t kCalibrationStop = 1;
// Byte 6 of the answer to the calibration stop.
constexpr std::uint8_t kCalibrationResultKey = 6;
// Answers carrying a 16-bit result: high byte 7, low byte 8.
constexpr std::size_t kClockResultHigh = 7;
constexpr std::size_t kClockResultLow = 8;

constexpr std::int32_t kClockQueryMs = 200;
constexpr std::int32_t kSetClockMs = 100;
constexpr std::int32_t kCalibrationStartMs = 150;
constexpr std::int32_t kCalibrationStopMs = 500;
constexpr std::int32_t kClockAckMs = 150;
constexpr std::int32_t kClockErrorAnswerMs = 2000;

// The clock query on the direct link: year 0 when no answer or a wrong one came.
UnitClock ReadUnitClockDirect(std::int32_t id);
// `time` with its full year and day of week 0..6; true once the configurator
// reported the packet sent (bus) or the unit confirmed it (direct).
bool SetUnitClock(std::int32_t id, const UnitClock& time);
// True when the unit answered.
bool StartClockCalibration(std::int32_t id);
// The signed pulse difference the unit measured since the start.
std::optional<std::int16_t> StopClockCalibration(std::int32_t id);
// Sub-commands 8, 9 and 10, which the unit acknowledges; true when it did.
bool SendClockService(std::int32_t id, std::uint8_t subCommand);
// The clock-error result the unit sends a minute after sub-command 10.
std::optional<std::uint16_t> ReceiveClockError(std::int32_t id);
