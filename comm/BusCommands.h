// Unit commands on the Vorlen bus: configuration mode, short commands, the
// type, version and clock queries, reset, the command-12 exchanges, commands
// 39 and 46, the device-kind tables and the packet helpers. Each command is a
// bus packet in a kind-1 configurator frame; the answer comes back through
// the configurator's waits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "comm/BusPacket.h"
#include "comm/BusResult.h"
#include "comm/ConfiguratorProtocol.h"
#include "data/UnitKindCodes.h"

// Mode byte of the kind-1 frame (byte 3), which tells the configurator what
// the packet is waiting for.
constexpr std::int32_t kFrameModeAnswer = 7;  // commands 1, 2, 9, 11, 20 and 46
constexpr std::int32_t kFrameModeShort = 2;   // short commands
constexpr std::int32_t kFrameModePlain = 0;   // clock query, commands 12 and 39

// Configurator modes around the type check's query.
constexpr std::int32_t kConfiguratorModeTypeCheck = 165;
constexpr std::int32_t kConfiguratorModeNormal = 0;

constexpr std::int32_t kBusCommandTries = 5;
constexpr std::int32_t kUnitAnswerMs = 200;
constexpr std::int32_t kPacketSentMs =
    100;  // the configurator's "sent" or the delivery confirmation
constexpr std::int32_t kResetAnswerMs = 100;
constexpr std::int32_t kValueAnswerMs = 300;  // command 39
constexpr std::int32_t kKeyedSliceMs = 10;    // command-12 answers are looked for in slices
// Further units answering the type check's query at the same address.
constexpr std::int32_t kSharedAnswerMs = 100;
constexpr std::int32_t kMaxSharedAnswers = 16;
// Answers of the wrong kind that the version and clock queries skip before
// they give up, so that a chattering unit cannot hold the program.
constexpr std::int32_t kMaxSkippedAnswers = 32;

// The longest packet a frame carries: the frame's length is one byte.
constexpr std::size_t kMaxFramedPacketLength = 255 - kFrameHeaderBusPacket;
// The password bytes of the start command, whose packet is P + 10 bytes long.
constexpr std::size_t kMaxPasswordBytes = kMaxFramedPacketLength - 10;

constexpr std::int32_t kUnitYearBase = 2000;

// Start configuration mode: brOK, brPasswordRequired (after the first such
// answer), brNoAnswer or brLineShort after 5 tries, brLinkClosed.
BusResult EnterConfigMode(std::int32_t unitId);
// The same with the UTF-8 bytes of `password`, cut to kMaxPasswordBytes
// without splitting a character.
BusResult EnterConfigModeWithPassword(std::int32_t unitId, const std::string& password);
BusResult LeaveConfigMode(std::int32_t unitId);

// A short command (type 3); true once the configurator reports it sent. It
// does not wait for the unit.
bool SendBusCommand(std::int32_t unitId, std::int32_t command, std::int32_t parameter);
// The same, waiting for the unit's delivery confirmation of this packet.
bool SendBusCommandChecked(std::int32_t unitId, std::int32_t command, std::int32_t parameter);

// The device type the unit reports, else brNoAnswer, brLineShort or
// brBadAnswer.
std::int32_t ReadUnitType(std::int32_t unitId);
// The firmware date; the outputs are 0 unless brOK.
BusResult ReadUnitVersion(std::int32_t unitId, std::int32_t& day, std::int32_t& month,
                          std::int32_t& year);

struct UnitClock {
  std::int32_t seconds = 0;
  std::int32_t minutes = 0;
  std::int32_t hours = 0;
  std::int32_t day = 0;
  std::int32_t weekday = 0;
  std::int32_t month = 0;
  std::int32_t year = 0;  // full year; 0 when the unit did not answer
};
UnitClock ReadUnitClock(std::int32_t unitId);
// The seven BCD bytes of a clock answer, seconds first, the year past 2000.
UnitClock UnitClockFromBcd(const std::uint8_t* bcd);

// The "Existuje" check of the editors; shows its findings itself.
bool CheckUnitTypeAndVersion(std::int32_t unitId, std::int32_t expectedType,
                             const std::string& typeName);

// Callers enter configuration mode first.
bool ResetUnit(std::int32_t unitId);
// Command 24: the unit at oldId takes bus address newId. True once it has
// confirmed (type 7, code 7) from its old address within
// kAddressChangeAnswerMs.
constexpr std::int32_t kAddressChangeAnswerMs = 1000;
bool ChangeUnitAddress(std::int32_t oldId, std::int32_t newId);

// Command 12. `frame` holds a configurator frame whose packet (from byte 4)
// has its length in packet byte 3 and its data from packet byte 6 on; the
// rest of the packet and the frame head are filled here and the packet goes
// once. The unit's answer is copied over `frame` from byte 0. False, with
// nothing sent, when the length does not fit the frame.
bool SendCmd12(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t answerCode,
               std::int32_t timeoutMs);
// Waits for the answer whose byte 6 is `key` (0: any).
bool SendCmd12Keyed(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t key,
                    std::int32_t timeoutMs);
// Packet byte 4 is `key2`; the answer must carry `key` in byte 6 (0 is no
// wildcard here) and `key2` in byte 4.
bool SendCmd12Keyed2(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t key,
                     std::int32_t timeoutMs, std::int32_t key2);
// As SendCmd12Keyed2, but key 0 accepts any byte 6.
bool SendCmd12Keyed3(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t key,
                     std::int32_t timeoutMs, std::int32_t key2);

bool SendCmd39(std::int32_t unitId, std::uint32_t value);
// The unit deletes its code table and returns to its default configuration.
BusResult ClearUnitCodeTable(std::int32_t unitId);

// The plain sum of the first `count` bytes; callers keep the low byte.
std::int32_t SumBytes(const std::uint8_t* buffer, std::size_t count);

// Frame head [1, L + 4, 5, mode], packet byte 3 = L and the packet's checksum.
// False, with the frame untouched, when L is below kMinPacketLength or the
// frame cannot hold it.
bool BuildBusFrame(std::span<std::uint8_t> frame, std::int32_t mode, std::size_t length);
// The packet's checksum, its length taken from packet byte 3.
bool AddFrameChecksum(std::span<std::uint8_t> frame);
// Sends a prepared packet (its length in byte 3) in a fresh frame without
// waiting; the packet's own checksum byte is set too. False when the length is
// bad or the write failed.
bool SendDataFrame(std::span<std::uint8_t> packet, std::int32_t mode);
