/*
 * Converts first-generation configuration blocks, card records and access records between unit
 * bytes and TKonfigurace, TKarta and TPristup values. Text fields are written as a UTF-8 prefix,
 * filled with 0 or 0xFF, and read back up to a control byte, 0xFF or 0 depending on the field. IDs
 * travel as uppercase hex pairs. Records and configuration blocks are enciphered or deciphered in
 * place with the session key.
 */
#include "comm/GatelV1Memory.h"

#include <algorithm>

#include "comm/CipherUnit.h"
#include "data/UnitTexts.h"
#include "platform/Utf8.h"

namespace {

constexpr std::uint8_t kPad = 0xFF;

void PutText(std::span<std::uint8_t> field, const std::string& text, ConfigTextForm form) {
  std::fill(field.begin(), field.end(), 0);
  const std::string_view cut = platform::Utf8Prefix(text, field.size());
  std::copy(cut.begin(), cut.end(), field.begin());
  // In the USB form empty text is marked by 0xFF in byte 0, which UsbTextV1 reads back as empty.
  if (cut.empty() && form == ConfigTextForm::Usb) field[0] = kPad;
}

std::string NameText(std::span<const std::uint8_t> field) {
  std::string text;
  for (std::uint8_t b : field) {
    if (b < 32 || b == kPad) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

void PutName(std::span<std::uint8_t> field, const std::string& name) {
  // Filled with 0xFF first, so NameText stops right after a short name.
  std::fill(field.begin(), field.end(), kPad);
  const std::string_view cut = platform::Utf8Prefix(name, field.size());
  std::copy(cut.begin(), cut.end(), field.begin());
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

std::int32_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// '3' and 'c' give 0x3C; a pair such as "G1" gives 0.
std::uint8_t PairValue(char high, char low) {
  const std::int32_t h = HexDigit(high);
  const std::int32_t l = HexDigit(low);
  return h < 0 || l < 0 ? 0 : static_cast<std::uint8_t>(h << 4 | l);
}

}  // namespace

ConfigBlockV1 PackConfigurationV1(const TKonfigurace& k, ConfigTextForm form) {
  ConfigBlockV1 block{};
  PackKonfiguraceFields(k, kGen1, block);
  PutText(std::span(block).subspan(kConfigHesloV1, kConfigTextBytesV1), k.KHeslo, form);
  PutText(std::span(block).subspan(kConfigPopisV1, kConfigTextBytesV1), k.KPopis, form);
  return block;
}

void UnpackConfigurationV1(std::span<const std::uint8_t, kConfigBlockV1> block, TKonfigurace& k) {
  UnpackKonfiguraceFields(block, kGen1, k);
}

// Keeps every byte of 32 or above, 0xFF included, and skips control bytes without stopping.
std::string ConfiguratorTextV1(std::span<const std::uint8_t> field) {
  std::string text;
  for (std::uint8_t b : field) {
    if (b >= 32) text.push_back(static_cast<char>(b));
  }
  return text;
}

std::string UsbTextV1(std::span<const std::uint8_t> field) {
  // Text runs to the first zero byte, or to the field's end if none.
  if (field.empty() || field[0] == kPad) return {};
  const auto end = std::find(field.begin(), field.end(), 0);
  return std::string(field.begin(), end);
}

std::size_t CardIdBytesV1(std::int32_t role) {
  switch (role) {
    case 0:
    case 1:
    case 5:
    case 7:
    case 9:
      return 5;
    case 2:
    case 3:
    case 6:
    case 8:
    case 10:
      return 6;
    default:
      // Roles not listed show the whole ID field.
      return kCardIdFieldV1;
  }
}

RecordV1 PackCardV1(const TKarta& card) {
  RecordV1 record{};
  record[0] = static_cast<std::uint8_t>(card.Role);
  // Cut to two digits per field byte and padded with F, like the 2015 card record.
  std::string id = card.ID.substr(0, 2 * kCardIdFieldV1);
  id.resize(2 * kCardIdFieldV1, 'F');
  for (std::size_t i = 0; i < kCardIdFieldV1; ++i) record[1 + i] = PairValue(id[2 * i], id[2 * i + 1]);
  PutName(std::span(record).subspan(kCardNameV1), card.Jmeno);
  return record;
}

RecordV1 PackCardUsbV1(const TKarta& card) {
  RecordV1 record{};
  record.fill(kPad);
  record[0] = static_cast<std::uint8_t>(card.Role);
  const std::string id = card.ID.substr(0, kCardIdFieldV1);
  // (length - 1) div 2 + 1 bytes: an empty ID, which the grid's check lets
  // through, still takes one byte, 0.
  const std::size_t count = id.empty() ? 1 : (id.size() + 1) / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 2 * i;
    if (at + 1 < id.size()) {
      record[1 + i] = PairValue(id[at], id[at + 1]);
    } else {
      // A lone last digit is stored as its own value; a non-hex one gives 0.
      record[1 + i] = at < id.size() ? static_cast<std::uint8_t>(std::max(0, HexDigit(id[at]))) : 0;
    }
  }
  PutName(std::span(record).subspan(kCardNameV1), card.Jmeno);
  return record;
}

TKarta UnpackCardV1(std::span<const std::uint8_t, kRecordBytesV1> record) {
  TKarta card;
  card.Role = record[0];
  // Only the role's share of the ID field is shown as hex.
  card.ID = HexBytes(record.subspan(1, CardIdBytesV1(card.Role)));
  card.Jmeno = NameText(record.subspan(kCardNameV1));
  return card;
}

bool HasEndRoleV1(std::span<const TKarta> cards) {
  // Only the role's low byte is compared.
  return std::any_of(cards.begin(), cards.end(),
                     [](const TKarta& card) { return (card.Role & 0xFF) == kEndRoleV1; });
}

std::size_t RecordIdBytesV1(std::int32_t eventCode) {
  switch (eventCode) {
    case 0:
    case 1:
    case 5:
    case 9:
      return 5;
    case 2:
    case 3:
    case 6:
    case 10:
      return 6;
    case 4:
    case 11:
    case 12:
      return 2;
    case 14:
      return 1;
    default:
      return 10;
  }
}

bool IsEmptyRecordV1(std::span<const std::uint8_t, kRecordBytesV1> record) {
  // A record whose first four bytes are all 0xFF counts as empty.
  return std::all_of(record.begin(), record.begin() + 4, [](std::uint8_t b) { return b == kPad; });
}

TPristup UnpackRecordV1(std::span<const std::uint8_t, kRecordBytesV1> record) {
  TPristup pristup;
  pristup.TypZaznamu = record[0];
  pristup.Cas = DeviceClockToDateTime(record);
  pristup.ID = HexBytes(record.subspan(kRecordIdV1, RecordIdBytesV1(pristup.TypZaznamu)));
  pristup.Jmeno = NameText(record.subspan(kRecordNameV1));
  return pristup;
}

void EncipherRecordV1(std::span<std::uint8_t, kRecordBytesV1> record) {
  EncryptBuffer(SessionKey.data(), record.data(), kSessionKeySize, 16, kBlock16Steps);
  // The XOR is applied after encryption, and DecipherRecordV1 undoes it before decryption; the two
  // orders must mirror each other.
  for (std::size_t k = 0; k < 16; ++k) record[16 + k] ^= record[k];
}

void DecipherRecordV1(std::span<std::uint8_t, kRecordBytesV1> record) {
  for (std::size_t k = 0; k < 16; ++k) record[16 + k] ^= record[k];
  DecryptBuffer(SessionKey.data(), record.data(), kSessionKeySize, 16, kBlock16Steps);
}

void DecipherConfigurationV1(std::span<std::uint8_t, kConfigBlockV1> block) {
  // Each 16-byte piece of the block is deciphered on its own.
  for (std::size_t piece = 0; piece < kConfigBlockV1; piece += 16) {
    DecryptBuffer(SessionKey.data(), block.data() + piece, kSessionKeySize, 16, kBlock16Steps);
  }
}
