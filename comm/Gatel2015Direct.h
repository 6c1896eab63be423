// Packets to a Gatel unit connected directly: raw bytes on USB, one
// "Message:" hex text line per packet over Bluetooth, and, when the
// configurator is selected, the same packets in its frames. The layout is that
// of a bus packet (comm/BusPacket.h); answers on the direct link are matched
// by their type and command byte only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// A packet buffer as the callers keep it. The routines below touch only its
// first kMaxPacketLength bytes (the packet's length is one byte), except
// SendPacket and Checksum, which take a count up to the whole buffer.
constexpr std::size_t kPacketBufferSize = 1024;
constexpr std::size_t kMaxPacketLength = 255;
constexpr std::size_t kPacketHeadLength = 4;  // type, destination, source, length

// The Bluetooth text line: the prefix, two hex digits a byte and, from the
// unit, one end character that is not examined; the PC ends its lines CR LF.
inline constexpr char kPacketLinePrefix[] = "Message:";
constexpr std::size_t kPacketLinePrefixLength = 8;
constexpr std::size_t kMaxPacketLineLength = kPacketLinePrefixLength + 2 * kMaxPacketLength + 1;
// A line read over Bluetooth gets this much beyond the caller's time-out.
constexpr std::int32_t kPacketLineExtraMs = 1200;
// The first-generation unit's raw answers.
constexpr std::int32_t kRawAnswerMs = 50;
// Packets of the wrong kind a wait reads and drops before it gives up, so that
// a chattering unit cannot hold the program.
constexpr std::int32_t kMaxForeignPackets = 32;

// The first `count` bytes as they are: with ConnectionMode 6 as one text line
// through the Bluetooth connection, otherwise raw on the FTDI link. No
// checksum is added.
void SendPacket(const std::uint8_t* packet, std::int32_t count);
// 0-15 for '0'-'9' and 'A'-'F', -1 for any other character.
std::int32_t HexDigitValue(char c);
// The checksum into byte L-1, L being byte 3.
void SetPacketChecksum(std::uint8_t* packet);
// The sum of the first `n` bytes (at most kPacketBufferSize) modulo 256.
std::uint8_t Checksum(const std::uint8_t* buffer, std::int32_t n);
// Sends a prepared packet (its length in byte 3) by ConnectionMode: 1 in a
// configurator frame with `replyKind` as its mode byte, 5 and 6 directly with
// its checksum set; any other kind sends nothing.
void SendBusPacket(std::uint8_t* packet, std::int32_t replyKind);

// Reads `n` raw answer bytes of a first-generation unit on USB within
// kRawAnswerMs; the time left, 0 when they did not all arrive.
std::int32_t ReadRawBytes(std::uint8_t* buffer, std::int32_t n);
// One packet from the Bluetooth link within `timeoutMs` + kPacketLineExtraMs:
// the time left (above 0), or 0 when no valid line came; bytes 0-3 are then 0.
std::int32_t ReadPacketLine(std::uint8_t* packet, std::int32_t timeoutMs);
// One packet of any type from the direct link.
bool ReadPacket(std::uint8_t* packet, std::int32_t timeoutMs);
// Reads packets until one of `type` arrives; each read gets the time left.
bool WaitPacket(std::int32_t type, std::int32_t timeoutMs, std::uint8_t* packet);
// The unit's answer (type 7) to `command`; through the configurator also from
// `address` only. Other packets are dropped.
bool ReceiveAnswer(std::int32_t command, std::int32_t address, std::int32_t timeoutMs,
                   std::uint8_t* packet);

// The unit list belongs to the main window; it tells this layer the device
// type of entry `index` (-1 when there is no such entry).
using UnitTypeLookup = std::function<std::int32_t(std::int32_t index)>;
void SetUnitTypeLookup(UnitTypeLookup lookup);

// After the Bluetooth link to a Gatel 2015 unit was opened: asks for its
// firmware date until it answers, at most kReadyTries times; true when it did.
// False at once unless ConnectionMode is 6 and entry `index` is a Gatel 2015.
bool WaitUnitReady(std::int32_t index);
constexpr std::int32_t kReadyTries = 20;
constexpr std::int32_t kReadyPauseMs = 10;
inline constexpr char kReadyProgressText[] = "Init";
