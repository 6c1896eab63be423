// The card operations of the PN512 reader as bytes: the numbered data blocks
// the PC uploads, the operation codes, the result, name and card-read
// packets the reader sends, the card error texts, and the layouts of the
// card record and the parameter block. The reader talks to the card itself;
// the program never computes a card cipher. Standard C++ only, so the chip
// list, the wizard and the tests use it without a window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comm/CipherUnit.h"

// Bus commands to the reader.
inline constexpr std::uint8_t kCmdLastChip = 14;         // short: report the last chip
inline constexpr std::uint8_t kCmdStartOperation = 44;  // short: parameter = operation code
inline constexpr std::uint8_t kCmdReaderBlock = 45;     // long: one data block
inline constexpr std::uint8_t kCmdStopOperation = 46;   // short: stop the pending operation

// Block numbers (byte 7 of the block packet).
enum ReaderBlockNumber : std::uint8_t {
  kBlockAccessKey = 1,
  kBlockParameters = 2,
  kBlockRecord = 3,
  kBlockAppKey = 4,
  kBlockNewKey = 5,
  kBlockName = 6,
};

// Operation codes (the parameter of command 44).
enum CardOperationCode : std::uint8_t {
  kOpProbeChip = 1,
  kOpChangeCardKey = 51,
  kOpBlankCardKey = 52,
  kOpReadName = 176,
  kOpReadRecord = 187,
  kOpCreateRecord = 202,
  kOpDeleteApplication = 218,
  kOpDeleteFile = 223,
  kOpChangeRecord = 225,
  kOpChangeName = 226,
  kOpFormatChip = 252,
};

// Sizes of the blocks.
inline constexpr std::size_t kCardKeyBytes = 24;
inline constexpr std::size_t kParamBytes = 15;
inline constexpr std::size_t kRecordBytes = 64;
inline constexpr std::size_t kRecordHalfBytes = 32;
inline constexpr std::size_t kNameBytes = 32;
// What the reader returns of the record to a read.
inline constexpr std::size_t kRecordReadBytes = 48;
// The random bytes that key the second encipherment of a block.
inline constexpr std::size_t kBlockRandomBytes = 8;

using CardKeyBlock = std::array<std::uint8_t, kCardKeyBytes>;
using ParamBlockArray = std::array<std::uint8_t, kParamBytes>;
using RecordBlockArray = std::array<std::uint8_t, kRecordBytes>;
using NameBlockArray = std::array<std::uint8_t, kNameBytes>;

// A block of a chip operation, uploaded in its order.
struct CardBlock {
  std::uint8_t number;
  std::span<const std::uint8_t> data;
  std::uint8_t offset = 0;
};

// (sum of the plain data bytes + their count) mod 256: what the reader
// acknowledges a block with.
std::uint8_t BlockCheckValue(std::span<const std::uint8_t> data);

// The block packet from byte 0 to the checksum byte (left 0; the frame sets
// it). With `random` the data go enciphered: first under `sessionKey`, then
// under the random bytes, 3 x length steps each, the random bytes appended in
// clear. The cipher runs under CurrentCodeTable.
std::vector<std::uint8_t> BuildBlockPacket(std::uint8_t address, std::uint8_t block,
                                           std::uint8_t offset, std::span<const std::uint8_t> data,
                                           const std::optional<std::array<std::uint8_t, 8>>& random,
                                           const SessionKeyArray& sessionKey);

// Whether the reader, taking the session's encipherment off step by step,
// gets `data` back. Blocks of even length always pass; the 15-byte parameter
// block fails under about one session key in six.
bool SessionCarriesBlock(std::span<const std::uint8_t> data, const SessionKeyArray& sessionKey);

// Random bytes for the second encipherment of `data`, each 0-254, drawn
// again while the reader could not take that layer off either.
std::array<std::uint8_t, kBlockRandomBytes> BlockRandomBytes(std::span<const std::uint8_t> data,
                                                             const SessionKeyArray& sessionKey);

// The payload of a long packet: its length byte (byte 5) bounded by the
// bytes the packet holds before its checksum (byte 3 its length) and by the
// buffer. 0 when the packet is too short to have one.
std::size_t PayloadLength(std::span<const std::uint8_t> packet);

// A reader's result packet (long, byte 6 = 44).
struct OperationResult {
  std::uint8_t operation = 0;  // byte 7
  std::uint8_t code = 0;       // byte 8: 0 success
  bool enciphered = false;     // byte 9 = 2
  std::vector<std::uint8_t> data;  // bytes 10 onward, as many as the payload holds
};
std::optional<OperationResult> ParseOperationResult(std::span<const std::uint8_t> packet);

// Record bytes 0-47 of a successful read; deciphered with `key` (144 steps)
// when the result says so. None when fewer than 48 bytes came.
std::optional<std::array<std::uint8_t, kRecordReadBytes>> ResultRecord(
    const OperationResult& result, const SessionKeyArray& key);
// The holder name of a name read: at most payload - 4 bytes, ending at a 0.
std::string ResultName(const OperationResult& result);
// The name packet after a record read (long, byte 6 = 1): bytes 8 onward, at
// most payload - 2, ending at a 0. None for any other packet.
std::optional<std::string> ParseNamePacket(std::span<const std::uint8_t> packet);

// The chip the reader reports with the data of operation 1: byte 10 its type,
// byte 11 the ID length, the ID from byte 12 as two upper-case hex digits a
// byte. When byte 9 is 2, bytes 12-27 are deciphered first with `sessionKey`
// (48 steps). None for another packet, no ID, or an ID past the packet.
struct ChipIdentity {
  std::int32_t type = 0;
  std::string id;
};
std::optional<ChipIdentity> ParseChipIdentity(std::span<const std::uint8_t> packet,
                                              const SessionKeyArray& sessionKey);

// The same chip from the data of a parsed operation-1 result (data byte 0
// its type, byte 1 the ID length, the ID from byte 2).
std::optional<ChipIdentity> ResultChipIdentity(const OperationResult& result,
                                               const SessionKeyArray& sessionKey);

// The kinds (byte 6) of the reader's reports of a presented card.
enum CardReadKind : std::uint8_t {
  kCardReadPlainId = 0x99,
  kCardReadRawData = 0x88,
  kCardReadEnciphered = 0x97,
  kCardReadTwiceEnciphered = 0x98,
};
// The reader's report of a presented card (long packets of the kinds above);
// none for other packets and for messages too short for their kind.
struct CardReadMessage {
  std::int32_t type = 0;
  std::string id;
};
std::optional<CardReadMessage> DecodeCardReadMessage(std::span<const std::uint8_t> packet,
                                                     const SessionKeyArray& sessionKey);
// The short notice [3, …, 8, 3, …] of a reader whose key has expired.
bool IsKeyExpiredNotice(std::span<const std::uint8_t> packet);

// The reader's card error texts by result code.
std::string CardErrorText(std::int32_t code);

// ---- Block layouts ----------------------------------------------------------------------

// Parameter block bytes.
enum ParamByte : std::size_t {
  kParamAddress = 0,
  kParamKeyNo = 1,
  kParamZero = 2,
  kParamAuthentication = 3,
  kParamCardKeyType = 4,
  kParamApplication = 5,  // 5-7, high byte first
  kParamFile = 8,
  kParamKeySettings = 9,
  kParamKeyCount = 10,
  kParamFileCommunication = 11,
  kParamFileRights = 12,  // 12-13
  kParamOptions = 14,
};
// The card-key change puts these over the application number.
inline constexpr std::size_t kParamNewKeyType = 5;
inline constexpr std::size_t kParamChangedKeyNo = 6;
// Authentication byte values of "Základní", "ISO", "AES".
inline constexpr std::uint8_t kAuthBasic = 0x0A;
inline constexpr std::uint8_t kAuthIso = 0x1A;
inline constexpr std::uint8_t kAuthAes = 0xAA;
// The record file's communication setting (fully enciphered).
inline constexpr std::uint8_t kRecordFileCommunication = 3;

// Record bytes 0-47.
inline constexpr std::size_t kRecordFixedBytes = 24;
inline constexpr std::size_t kRecordMaskFirst = 24;
inline constexpr std::size_t kRecordMaskBytes = 15;
inline constexpr std::size_t kRecordPermissionRows = kRecordMaskBytes * 8;
inline constexpr std::size_t kRecordDays = 39;
inline constexpr std::size_t kRecordFromHour = 40;
inline constexpr std::size_t kRecordFromMinute = 41;
inline constexpr std::size_t kRecordToHour = 42;
inline constexpr std::size_t kRecordToMinute = 43;
inline constexpr std::size_t kRecordRangeFrom = 44;  // 44-45, low byte first
inline constexpr std::size_t kRecordRangeTo = 46;    // 46-47

struct CardRecordValues {
  std::array<std::uint8_t, kRecordFixedBytes> fixed{};
  std::array<std::uint8_t, kRecordMaskBytes> mask{};
  std::uint8_t days = 0;
  std::uint8_t fromHour = 0;
  std::uint8_t fromMinute = 0;
  std::uint8_t toHour = 0;
  std::uint8_t toMinute = 0;
  std::uint16_t rangeFrom = 0;
  std::uint16_t rangeTo = 0;
};
// Bytes 0-47 from the values; 48-63 are 0.
RecordBlockArray PackCardRecord(const CardRecordValues& values);
CardRecordValues UnpackCardRecord(std::span<const std::uint8_t, kRecordReadBytes> bytes);

// Permission row r (1-120) in the mask.
bool MaskRowAllowed(std::span<const std::uint8_t> mask, std::size_t row);
// Bit d - 1 for every digit d of 1-7 anywhere in the text.
std::uint8_t DaysFromText(const std::string& text);

// The UTF-8 name cut to 32 bytes at a whole character, zero-filled.
NameBlockArray NameBlockFromText(const std::string& name);

// A MIFARE key as its sector trailer: key A (bytes 0-5), FF 07 80 FF, key B
// (what were bytes 6-11); bytes 16-23 stay.
void MakeSectorTrailer(CardKeyBlock& key);
// A DES key doubled: bytes 8-15 := bytes 0-7.
void DoubleDesKey(CardKeyBlock& key);
// An empty MIFARE key: FF x 6, then zeros.
CardKeyBlock MifareDefaultKey();
