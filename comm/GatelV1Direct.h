// The first-generation Gatel unit connected directly on USB speaks no bus
// packets: each request is a command byte, its parameters and the 8-bit sum
// of the bytes before it; each answer has a fixed length and starts with the
// command byte, or is a short answer [5 accepted | 13 refused, x]. The
// simulated unit uses the same constants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Commands.
constexpr std::uint8_t kV1ReadRecord = 1;    // [1, offset (4), sum] -> 34 bytes
constexpr std::uint8_t kV1ReadCard = 2;      // [2, offset (4), sum] -> 34 bytes
constexpr std::uint8_t kV1WriteCard = 3;     // [3, 32-byte card record, sum] -> short
constexpr std::uint8_t kV1PrepareCards = 4;  // [4, guard, guard, sum] -> short, when done
constexpr std::uint8_t kV1SetClock = 6;      // [6, s, m, h, day, month, year, sum] BCD -> short
constexpr std::uint8_t kV1ReadClock = 7;     // -> 8 bytes
constexpr std::uint8_t kV1FirmwareDate = 8;  // -> 7 bytes
constexpr std::uint8_t kV1LastCard = 9;      // -> 18 bytes
constexpr std::uint8_t kV1EndConfig = 10;    // [10, 0, sum] -> short
constexpr std::uint8_t kV1SuperMode = 12;    // [12, 16 key bytes, sum] -> short
constexpr std::uint8_t kV1EraseRecords = 14;  // [14, guard, guard, sum] -> progress, then short
constexpr std::uint8_t kV1SetProximity = 16;  // [16, 4 values, sum] -> short
constexpr std::uint8_t kV1Proximity = 17;     // -> 4 bytes
constexpr std::uint8_t kV1ReadConfig = 19;    // [19, offset, sum] -> 10 bytes
constexpr std::uint8_t kV1WriteConfig = 20;   // [20, offset, 8 bytes, sum] -> short
constexpr std::uint8_t kV1Password = 21;      // [21, 16 bytes, sum] -> short
constexpr std::uint8_t kV1CardCount = 22;     // -> 6 bytes
constexpr std::uint8_t kV1Reset = 23;         // -> 2 bytes
constexpr std::uint8_t kV1UnitText = 24;      // [24, code, 10 × 0, 16 bytes, 5 × 0, sum] -> short
constexpr std::uint8_t kV1OpenDoor = 25;      // no answer

// Short answers.
constexpr std::uint8_t kV1Accepted = 5;
constexpr std::uint8_t kV1Refused = 13;
constexpr std::size_t kV1ShortAnswerLength = 2;

// Answer lengths.
constexpr std::size_t kV1RecordAnswerLength = 34;  // [command, 32 bytes, sum of bytes 0-32]
constexpr std::size_t kV1ConfigAnswerLength = 10;  // [19, 8 bytes, x]
constexpr std::size_t kV1ClockAnswerLength = 8;
constexpr std::size_t kV1FirmwareDateLength = 7;  // [8, day, month, year - 2000, size (2), x]
constexpr std::size_t kV1LastCardLength = 18;
constexpr std::size_t kV1ProximityLength = 4;
constexpr std::size_t kV1CardCountLength = 6;  // [22, count (2), x, x, x]
constexpr std::size_t kV1ProgressLength = 4;   // [14, position (2), x]

constexpr std::size_t kV1RecordBytes = 32;  // a card or an access record
constexpr std::size_t kV1ConfigChunk = 8;   // configuration bytes per read or write
constexpr std::size_t kV1KeyBytes = 16;     // password and super-mode key

// Time limits of the callers (ms).
constexpr std::int32_t kV1ConfigReadMs = 100;
constexpr std::int32_t kV1ConfigReadAfterPasswordMs = 200;
constexpr std::int32_t kV1ConfigWriteMs = 200;
constexpr std::int32_t kV1PasswordMs = 200;
constexpr std::int32_t kV1TransferPauseMs = 2;  // card and record reads
constexpr std::int32_t kV1TransferMs = 50;
constexpr std::int32_t kV1ShortMs = 50;  // end of configuration, clock, reset
constexpr std::int32_t kV1CardWritePolls = 50;
constexpr std::int32_t kV1PollPauseMs = 1;
constexpr std::int32_t kV1PreparePollMs = 10;
constexpr std::int32_t kV1ErasePolls = 1000;

// The two guard bytes of the prepare and erase commands ([Firmware] UsbGuard).
std::array<std::uint8_t, 2> V1GuardBytes();
// The 9-byte text that leads the enciphered open command a first-generation
// unit takes through the configurator ([Firmware] OpenDoorText).
constexpr std::size_t kOpenDoorMarkBytes = 9;
std::string OpenDoorMark();

// [command, params..., sum].
std::vector<std::uint8_t> V1Request(std::uint8_t command, std::span<const std::uint8_t> params = {});
// Commands 1 and 2: the offset as 4 bytes, low first.
std::vector<std::uint8_t> V1OffsetRequest(std::uint8_t command, std::uint32_t offset);
// Commands 4 and 14 with the guard bytes.
std::vector<std::uint8_t> V1GuardedRequest(std::uint8_t command);
// Command 21 (and the unlock): the first 16 bytes of the password, zero-filled.
std::vector<std::uint8_t> V1PasswordRequest(std::span<const std::uint8_t, kV1KeyBytes> password);

// The unit's answers carry no address: it keeps its bus address as the first
// byte of its configuration, which this reads (command 19 at offset 0). The
// address, or one of these.
constexpr std::int32_t kV1AddressNone = -1;    // no answer of the configuration's length
constexpr std::int32_t kV1AddressLocked = -2;  // 13: locked until super mode or the password
std::int32_t ReadV1UnitAddress();

// True when the last byte of the answer is the sum of the bytes before it.
bool V1SumMatches(std::span<const std::uint8_t> answer);

// Writes the request raw on the link.
void SendV1(const std::vector<std::uint8_t>& request);
// Sends the request, waits `pauseMs`, and reads up to answer.size() bytes
// within `timeoutMs`; the number of bytes read. With `purge` the link is
// purged before sending.
std::int32_t V1Exchange(const std::vector<std::uint8_t>& request, std::span<std::uint8_t> answer,
                        std::int32_t timeoutMs, std::int32_t pauseMs = 0, bool purge = true);
