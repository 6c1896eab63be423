/*
 * Turns reader card operations into bytes and back. BuildBlockPacket, SessionCarriesBlock and
 * BlockRandomBytes prepare the data blocks the PC uploads, optionally enciphered in two layers.
 * The Parse/Decode functions read the reader's long packets into OperationResult, names, chip
 * identities and card-read messages. Every payload offset goes through PayloadLength and
 * PayloadFrom, so reads stay within the payload length byte, the packet length byte and the
 * buffer. The lower half packs and unpacks the record, day, name and key block layouts.
 */
#include "comm/CardProtocol.h"

#include <algorithm>

#include "comm/BusPacket.h"
#include "comm/SuperMode.h"
#include "data/UnitTexts.h"
#include "platform/Utf8.h"

namespace {

constexpr std::size_t kPayloadLength = 5;
constexpr std::size_t kKind = 6;
// Result packets.
constexpr std::size_t kResultOperation = 7;
constexpr std::size_t kResultCode = 8;
constexpr std::size_t kResultCipher = 9;
constexpr std::size_t kResultData = 10;
constexpr std::uint8_t kEnciphered = 2;
// 144 = 3 x 48, the same three-steps-per-byte ratio the block packets use for their data.
constexpr std::int32_t kRecordSteps = 144;
// Operation-1 data.
constexpr std::size_t kChipType = 10;
constexpr std::size_t kChipIdLength = 11;
constexpr std::size_t kChipId = 12;
constexpr std::size_t kChipCipherBytes = 16;
// Name packets.
constexpr std::uint8_t kNamePacket = 1;
constexpr std::size_t kNameFirst = 8;
// Card-read messages.
constexpr std::size_t kMsgBlock = 9;
constexpr std::size_t kMsgBlockBytes = 16;
// 25 = kMsgBlock + kMsgBlockBytes: the packet carries its own key right after the 16-byte block.
constexpr std::size_t kMsgKey = 25;
constexpr std::uint8_t kRawDataType = 255;
// The key-expired notice.
constexpr std::uint8_t kNoticeCode = 8;
constexpr std::uint8_t kNoticeKeyExpired = 3;

struct ErrorText {
  std::int32_t code;
  const char* text;
};
// CardErrorText searches this table before the numbered ranges, so 255 gets its own text.
constexpr ErrorText kCardErrors[] = {
    {1, "Chyba RATS"},
    {2, "Aplikace nenalezena"},
    {3, "Chyba authentikace"},
    {4, "Špatný typ klíče"},
    {5, "Chyba změny klíče"},
    {6, "Nemohu odstranit aplikaci"},
    {7, "Nemohu odstranit soubor"},
    {8, "Chyba vytvoření aplikace"},
    {9, "Nová aplikace nenalezena"},
    {10, "Chyba autentikace aplikace"},
    {11, "Chyba vytvoření souboru"},
    {12, "Špatný typ karty"},
    {13, "Chyba vytvoření souboru se jménem"},
    {255, "Funkce není pro tento typ čipu definována"},
};
// Together with the next two constants these give the read-error codes 129-133 and the write-error
// codes 145-149.
constexpr std::int32_t kReadErrorBase = 128;
constexpr std::int32_t kWriteErrorBase = 144;
constexpr std::int32_t kNumberedErrors = 5;

// Bytes from `first` to the end of the payload, at most `limit` of them.
std::span<const std::uint8_t> PayloadFrom(std::span<const std::uint8_t> packet, std::size_t first) {
  // One past the last payload byte. Example: byte 5 = 10 and byte 3 = 20 in a 20-byte buffer give
  // held 19 and payload 10, so end = 16 and the payload is bytes 6-15.
  const std::size_t end = kKind + PayloadLength(packet);
  // A field the payload stops before yields an empty span, so optional fields read as absent and
  // never out of range.
  if (first >= end) return {};
  return packet.subspan(first, end - first);
}

// Bytes are copied as they are, without UTF-8 checks; with no zero byte the whole cut span becomes
// the text.
std::string TextToZero(std::span<const std::uint8_t> bytes, std::size_t limit) {
  bytes = bytes.first(std::min(bytes.size(), limit));
  const auto zero = std::find(bytes.begin(), bytes.end(), 0);
  return {bytes.begin(), zero};
}

// More than 6 bytes are required so that callers can read the kind byte 6 after this check.
bool LongPacket(std::span<const std::uint8_t> packet) {
  return packet.size() > kKind && packet[kPktType] == kPtDataBlock;
}

}  // namespace

// The data count is added to the bus checksum and the sum wraps to 8 bits. Example: a checksum of
// 250 over 10 bytes gives 260 mod 256 = 4.
std::uint8_t BlockCheckValue(std::span<const std::uint8_t> data) {
  return static_cast<std::uint8_t>(BusChecksum(data.data(), data.size()) + data.size());
}

std::vector<std::uint8_t> BuildBlockPacket(std::uint8_t address, std::uint8_t block,
                                           std::uint8_t offset, std::span<const std::uint8_t> data,
                                           const std::optional<std::array<std::uint8_t, 8>>& random,
                                           const SessionKeyArray& sessionKey) {
  const std::size_t extra = random ? kBlockRandomBytes : 0;
  // 4 covers bytes 6-9 (command, block, cipher flag, offset). Example: a 15-byte parameter block
  // with random bytes has payload 27.
  const std::size_t payload = data.size() + 4 + extra;
  std::vector<std::uint8_t> packet(payload + kMinPacketLength, 0);
  packet[kPktType] = kPtDataBlock;
  packet[kPktDest] = address;
  packet[kPktSource] = kPcBusAddress;
  // The length byte counts the whole packet, checksum byte included.
  packet[kPktLength] = static_cast<std::uint8_t>(packet.size());
  packet[kPayloadLength] = static_cast<std::uint8_t>(payload);
  packet[6] = kCmdReaderBlock;
  packet[7] = block;
  packet[8] = random ? kEnciphered : 0;
  packet[9] = offset;
  std::uint8_t* bytes = packet.data() + 10;
  std::copy(data.begin(), data.end(), bytes);
  if (random) {
    const auto n = static_cast<std::int32_t>(data.size());
    // The session-key layer goes on first and the random-byte layer over it, each with 3 x length
    // steps (45 for 15 bytes). SessionCarriesBlock and BlockRandomBytes test exactly these two
    // layers.
    EncryptBuffer(sessionKey.data(), bytes, kSessionKeySize, n, 3 * n);
    EncryptBuffer(random->data(), bytes, kBlockRandomBytes, n, 3 * n);
    // The random bytes are appended after both layers, so they travel unenciphered.
    std::copy(random->begin(), random->end(), bytes + data.size());
  }
  return packet;
}

bool SessionCarriesBlock(std::span<const std::uint8_t> data, const SessionKeyArray& sessionKey) {
  const auto n = static_cast<std::int32_t>(data.size());
  // Same step count as BuildBlockPacket, so the test matches what is sent.
  return CipherRoundTrips(sessionKey.data(), data.data(), kSessionKeySize, n, 3 * n);
}

std::array<std::uint8_t, kBlockRandomBytes> BlockRandomBytes(std::span<const std::uint8_t> data,
                                                             const SessionKeyArray& sessionKey) {
  // One draw in six fails for an odd length: after this many the chance that
  // none passed is nil.
  constexpr int kDraws = 64;
  // The second layer is tested on the data as they stand after the session layer, which is what
  // the reader unwraps.
  std::vector<std::uint8_t> layer(data.begin(), data.end());
  const auto n = static_cast<std::int32_t>(layer.size());
  EncryptBuffer(sessionKey.data(), layer.data(), kSessionKeySize, n, 3 * n);
  std::array<std::uint8_t, kBlockRandomBytes> random{};
  for (int draw = 0; draw < kDraws; ++draw) {
    FillRandomBytes(random.data(), random.size());
    // Keeps each byte in 0-254.
    for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(byte % 255);
    // Stops at the first passing draw. If all 64 draws fail, the last draw is returned unchecked.
    if (CipherRoundTrips(random.data(), layer.data(), kBlockRandomBytes, n, 3 * n)) break;
  }
  return random;
}

std::size_t PayloadLength(std::span<const std::uint8_t> packet) {
  // A length byte of 6 or less leaves no room for a payload after the kind byte.
  if (packet.size() <= kKind || packet[kPktLength] <= kKind) return 0;
  // The bytes before the checksum.
  const std::size_t held = std::min<std::size_t>(packet[kPktLength] - 1u, packet.size());
  // Example: byte 5 = 40, byte 3 = 20 and a 30-byte buffer give held 19 and a payload of min(40,
  // 13) = 13.
  return std::min<std::size_t>(packet[kPayloadLength], held - kKind);
}

std::optional<OperationResult> ParseOperationResult(std::span<const std::uint8_t> packet) {
  if (!LongPacket(packet) || packet[kKind] != kCmdStartOperation) return std::nullopt;
  // The payload must reach byte 8, the code, so at least 3 payload bytes are needed.
  if (kKind + PayloadLength(packet) <= kResultCode) return std::nullopt;
  OperationResult result;
  result.operation = packet[kResultOperation];
  result.code = packet[kResultCode];
  const auto rest = PayloadFrom(packet, kResultCipher);
  // A payload that ends before byte 9 counts as plain.
  result.enciphered = !rest.empty() && rest[0] == kEnciphered;
  const auto data = PayloadFrom(packet, kResultData);
  result.data.assign(data.begin(), data.end());
  return result;
}

std::optional<std::array<std::uint8_t, kRecordReadBytes>> ResultRecord(
    const OperationResult& result, const SessionKeyArray& key) {
  // Bytes past 48 are ignored.
  if (result.data.size() < kRecordReadBytes) return std::nullopt;
  std::array<std::uint8_t, kRecordReadBytes> record{};
  std::copy_n(result.data.begin(), kRecordReadBytes, record.begin());
  if (result.enciphered) {
    // Only the copy is deciphered; result.data keeps the bytes as received.
    DecryptBuffer(key.data(), record.data(), kSessionKeySize, kRecordReadBytes, kRecordSteps);
  }
  return record;
}

std::string ResultName(const OperationResult& result) {
  return TextToZero(result.data, result.data.size());
}

std::optional<std::string> ParseNamePacket(std::span<const std::uint8_t> packet) {
  if (!LongPacket(packet) || packet[kKind] != kNamePacket) return std::nullopt;
  // With the payload ending before byte 8 the name is empty, not absent.
  const auto name = PayloadFrom(packet, kNameFirst);
  return TextToZero(name, name.size());
}

std::optional<ChipIdentity> ParseChipIdentity(std::span<const std::uint8_t> packet,
                                              const SessionKeyArray& sessionKey) {
  const auto result = ParseOperationResult(packet);
  if (!result) return std::nullopt;
  return ResultChipIdentity(*result, sessionKey);
}

std::optional<ChipIdentity> ResultChipIdentity(const OperationResult& result,
                                               const SessionKeyArray& sessionKey) {
  // Packet offsets become indexes into result.data: type 0, count 1, ID from 2.
  constexpr std::size_t kType = kChipType - kResultData;
  constexpr std::size_t kCount = kChipIdLength - kResultData;
  constexpr std::size_t kId = kChipId - kResultData;
  const std::vector<std::uint8_t>& data = result.data;
  if (data.size() <= kCount) return std::nullopt;
  const std::size_t count = data[kCount];
  // A zero-length ID, or one that runs past the data, gives none.
  if (count == 0 || kId + count > data.size()) return std::nullopt;
  std::vector<std::uint8_t> id(data.begin() + kId, data.begin() + kId + count);
  if (result.enciphered) {
    // The cipher works on a whole 16-byte block even for a shorter ID, so 16 bytes must be present
    // and count must not exceed 16. The first count deciphered bytes then replace the ID.
    if (count > kChipCipherBytes || kId + kChipCipherBytes > data.size()) return std::nullopt;
    std::array<std::uint8_t, kChipCipherBytes> block{};
    std::copy_n(data.begin() + kId, kChipCipherBytes, block.begin());
    DecryptBuffer(sessionKey.data(), block.data(), kSessionKeySize, kChipCipherBytes, kBlock16Steps);
    id.assign(block.begin(), block.begin() + count);
  }
  return ChipIdentity{data[kType], HexBytes(id.data(), id.size())};
}

std::optional<CardReadMessage> DecodeCardReadMessage(std::span<const std::uint8_t> packet,
                                                     const SessionKeyArray& sessionKey) {
  if (!LongPacket(packet)) return std::nullopt;
  const std::size_t length = PayloadLength(packet);
  switch (packet[kKind]) {
    case kCardReadPlainId: {
      // Byte 7 is not used; the type and the ID may be missing.
      if (length < 2) return std::nullopt;
      CardReadMessage message;
      message.type = length > 2 ? packet[8] : 0;
      const auto id = PayloadFrom(packet, 9);
      message.id = HexBytes(id.data(), id.size());
      return message;
    }
    case kCardReadRawData: {
      // Everything from byte 7 to the payload end, reported with type 255.
      const auto raw = PayloadFrom(packet, 7);
      return CardReadMessage{kRawDataType, HexBytes(raw.data(), raw.size())};
    }
    case kCardReadEnciphered:
    case kCardReadTwiceEnciphered: {
      // The payload must reach the end of the key carried at bytes 25 onward.
      if (kKind + length < kMsgKey + kSessionKeySize) return std::nullopt;
      std::array<std::uint8_t, kMsgBlockBytes> block{};
      std::copy_n(packet.begin() + kMsgBlock, kMsgBlockBytes, block.begin());
      // The outer layer is removed with the packet's own key. For the twice-enciphered kind the
      // session-key layer comes off after it, in that order.
      DecryptBuffer(packet.data() + kMsgKey, block.data(), kSessionKeySize, kMsgBlockBytes,
                    kBlock16Steps);
      if (packet[kKind] == kCardReadTwiceEnciphered) {
        DecryptBuffer(sessionKey.data(), block.data(), kSessionKeySize, kMsgBlockBytes,
                      kBlock16Steps);
      }
      // The type is the first deciphered byte.
      return CardReadMessage{block[0], CardIdToHex(block)};
    }
    default:
      return std::nullopt;
  }
}

bool IsKeyExpiredNotice(std::span<const std::uint8_t> packet) {
  // The kind position, byte 6, is also read on this short packet, hence the size check.
  return packet.size() > kKind && packet[kPktType] == kPtShortCommand &&
         packet[kPktCommand] == kNoticeCode && packet[kKind] == kNoticeKeyExpired;
}

std::string CardErrorText(std::int32_t code) {
  for (const ErrorText& error : kCardErrors) {
    if (error.code == code) return error.text;
  }
  // Example: 131 gives "Chyba čtení 3". 128 and 134 fall through to the unknown text.
  if (code > kReadErrorBase && code <= kReadErrorBase + kNumberedErrors) {
    return "Chyba čtení " + std::to_string(code - kReadErrorBase);
  }
  if (code > kWriteErrorBase && code <= kWriteErrorBase + kNumberedErrors) {
    return "Chyba zápisu " + std::to_string(code - kWriteErrorBase);
  }
  return "Neznámá chyba " + std::to_string(code);
}

// ---- Block layouts ----------------------------------------------------------------------

RecordBlockArray PackCardRecord(const CardRecordValues& values) {
  // Zero-initialised, so bytes 48-63 stay 0.
  RecordBlockArray record{};
  std::copy(values.fixed.begin(), values.fixed.end(), record.begin());
  std::copy(values.mask.begin(), values.mask.end(), record.begin() + kRecordMaskFirst);
  record[kRecordDays] = values.days;
  record[kRecordFromHour] = values.fromHour;
  record[kRecordFromMinute] = values.fromMinute;
  record[kRecordToHour] = values.toHour;
  record[kRecordToMinute] = values.toMinute;
  // Low byte first. Example: rangeFrom 300 = 0x012C puts 0x2C in byte 44 and 0x01 in byte 45.
  record[kRecordRangeFrom] = static_cast<std::uint8_t>(values.rangeFrom);
  record[kRecordRangeFrom + 1] = static_cast<std::uint8_t>(values.rangeFrom >> 8);
  record[kRecordRangeTo] = static_cast<std::uint8_t>(values.rangeTo);
  record[kRecordRangeTo + 1] = static_cast<std::uint8_t>(values.rangeTo >> 8);
  return record;
}

CardRecordValues UnpackCardRecord(std::span<const std::uint8_t, kRecordReadBytes> bytes) {
  CardRecordValues values;
  std::copy_n(bytes.begin(), kRecordFixedBytes, values.fixed.begin());
  std::copy_n(bytes.begin() + kRecordMaskFirst, kRecordMaskBytes, values.mask.begin());
  values.days = bytes[kRecordDays];
  values.fromHour = bytes[kRecordFromHour];
  values.fromMinute = bytes[kRecordFromMinute];
  values.toHour = bytes[kRecordToHour];
  values.toMinute = bytes[kRecordToMinute];
  values.rangeFrom = static_cast<std::uint16_t>(bytes[kRecordRangeFrom] |
                                                bytes[kRecordRangeFrom + 1] << 8);
  values.rangeTo = static_cast<std::uint16_t>(bytes[kRecordRangeTo] | bytes[kRecordRangeTo + 1] << 8);
  return values;
}

bool MaskRowAllowed(std::span<const std::uint8_t> mask, std::size_t row) {
  // Rows are 1-based. Row r is bit (r-1) % 8 of byte (r-1) / 8, counting from the low bit.
  // Example: row 10 is byte 1, bit 1. Row 0 and rows past the mask are false.
  if (row == 0 || (row - 1) / 8 >= mask.size()) return false;
  return (mask[(row - 1) / 8] >> ((row - 1) % 8)) & 1;
}

std::uint8_t DaysFromText(const std::string& text) {
  std::uint8_t days = 0;
  // Only the digits themselves count; ranges are not expanded. Example: "1,3-5" sets bits 0, 2 and
  // 4 (0x15) and leaves day 4 unset. 0, 8 and 9 are ignored.
  for (int day = 1; day <= 7; ++day) {
    if (text.find(static_cast<char>('0' + day)) != std::string::npos) {
      days = static_cast<std::uint8_t>(days | 1 << (day - 1));
    }
  }
  return days;
}

NameBlockArray NameBlockFromText(const std::string& name) {
  NameBlockArray block{};
  const std::string_view cut = platform::Utf8Prefix(name, kNameBytes);
  // The bytes after the copied prefix stay 0.
  std::copy(cut.begin(), cut.end(), block.begin());
  return block;
}

void MakeSectorTrailer(CardKeyBlock& key) {
  // Moves bytes 6-11 to 10-15 before the access bits overwrite 6-9. The ranges overlap, so the
  // copy has to run backward.
  std::copy_backward(key.begin() + 6, key.begin() + 12, key.begin() + 16);
  constexpr std::uint8_t kAccessBits[] = {0xFF, 0x07, 0x80, 0xFF};
  std::copy(std::begin(kAccessBits), std::end(kAccessBits), key.begin() + 6);
}

void DoubleDesKey(CardKeyBlock& key) {
  // Bytes 16-23 are left as they are.
  std::copy_n(key.begin(), 8, key.begin() + 8);
}

CardKeyBlock MifareDefaultKey() {
  CardKeyBlock key{};
  std::fill_n(key.begin(), 6, 0xFF);
  return key;
}
