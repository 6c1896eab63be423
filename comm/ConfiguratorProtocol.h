// The frame protocol between the PC and the Vorlen configurator: frame kinds
// the PC sends, reply codes and their payloads. Shared by the program and the
// simulated configurator.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kFrameBufferSize = 1024;    // frames and replies never exceed this
constexpr std::size_t kFrameHeaderBusPacket = 4;  // [1, L+4, 5, mode] before the bus packet

// Frame kinds (byte 0 of a frame; byte 1 is the frame's total length).
constexpr std::uint8_t kFrameReset = 0;
constexpr std::uint8_t kFrameBusPacket = 1;
constexpr std::uint8_t kFrameReady = 2;
constexpr std::uint8_t kFrameAck = 3;
constexpr std::uint8_t kFrameVersion = 4;
constexpr std::uint8_t kFrameSetId = 5;
constexpr std::uint8_t kFrameContinueSearch = 8;
constexpr std::uint8_t kFrameMode = 9;
constexpr std::uint8_t kFrameSetValue = 18;
constexpr std::uint8_t kFrameReadData = 20;
constexpr std::uint8_t kFrameLineInfo = 22;
constexpr std::uint8_t kFrameLastCard = 23;
constexpr std::uint8_t kFrameSearch = 25;
constexpr std::uint8_t kFramePoll = 28;

constexpr std::uint8_t kBusPacketFrameTag = 5;  // byte 2 of every kind-1 frame
constexpr std::uint8_t kConfiguratorBusAddress = 255;

// The configurator v2's line setting: one byte of its data (frame kind 20),
// written with the setting frame (kind 18) whose value byte is the comparison
// voltage in 5/256 V and whose channel byte is the input divider.
constexpr std::uint8_t kLineSettingAddress = 2;
constexpr std::uint8_t kLineVoltageMask = 0x1F;  // bits 0-4: voltage code, 5/32 V each
constexpr unsigned kLineDividerShift = 5;        // bits 5-6: divider item
constexpr std::uint8_t kLineDividerMask = 0x03;
constexpr unsigned kSettingValuesPerVoltageCode = 8;  // (5/32 V) / (5/256 V)

// Reply codes (the first byte of every reply).
constexpr std::uint8_t kReplyDone = 1;             // set id, mode, value
constexpr std::uint8_t kReplySent = 2;             // bus packet sent
constexpr std::uint8_t kReplyPacket = 5;           // a bus packet follows
constexpr std::uint8_t kReplyBusFree = 6;          // ends a ready cycle in the waits
constexpr std::uint8_t kReplyVersion = 10;         // 3 bytes: year - 2000, month, day
constexpr std::uint8_t kReplyData = 15;            // length n, then n bytes
constexpr std::uint8_t kReplyLineInfo = 16;        // 3 bytes
constexpr std::uint8_t kReplyLineState = 17;       // length n, then n bytes; all 0: line D short
constexpr std::uint8_t kReplyCard = 23;            // n, card type t, then n ID bytes when t != 0
constexpr std::uint8_t kReplySearchProgress = 27;  // 2 bytes, byte 0 the address reached
constexpr std::uint8_t kReplyReset = 255;          // reset done; also the end of a bus search

// Payload shapes of the reply codes.
enum class ReplyPayload {
  None,            // nothing follows the code
  Packet,          // a bus packet whose byte 3 is its length
  Fixed,           // `length` bytes
  FixedDiscarded,  // `length` bytes read and thrown away
  FixedWithCode,   // `length` bytes, kept after the code byte
  Counted,         // a length byte n, then n bytes, kept after the code byte
  Card,            // n and t, then n bytes when t != 0, kept after the code byte
  Unknown,
};

struct ReplyShape {
  ReplyPayload payload;
  std::uint8_t length;            // fixed payload length
  std::uint32_t timeoutMs;        // time-out for the first part of the payload
  bool shortClearsError = false;  // a short payload must not latch the link error
};

constexpr std::uint32_t kPacketHeadTimeoutMs = 200;  // first 4 bytes of a bus packet

constexpr ReplyShape ReplyShapeOf(std::uint8_t code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 12:
    case 255:
      return {ReplyPayload::None, 0, 0, false};
    case 5:
      return {ReplyPayload::Packet, 4, kPacketHeadTimeoutMs};
    case 8:
      return {ReplyPayload::Fixed, 1, 10, true};
    case 9:
      return {ReplyPayload::Fixed, 6, 10, true};
    case 10:
      return {ReplyPayload::Fixed, 3, 10, true};
    case 11:
    case 15:
    case 17:
      return {ReplyPayload::Counted, 1, 20};
    case 13:
      return {ReplyPayload::FixedWithCode, 33, 20};
    case 16:
      return {ReplyPayload::Fixed, 3, 20};
    case 23:
      return {ReplyPayload::Card, 2, 20};
    case 24:
      return {ReplyPayload::Fixed, 4, 20};
    case 25:
      return {ReplyPayload::FixedDiscarded, 1, 10, true};
    case 26:
      return {ReplyPayload::FixedDiscarded, 2, 10, true};
    case 27:
      return {ReplyPayload::Fixed, 2, 20};
    default:
      return {ReplyPayload::Unknown, 0, 0, false};
  }
}
