/*
 * Turns the units' codes and bytes into display texts and back. Fixed code tables give event,
 * record and card type names. Card IDs go from raw bytes to hex and then to decimal forms. Chip
 * labels split into a role and a rest. Minutes and day masks become text, and BCD clock bytes
 * become date-times. Helpers in the anonymous namespace do the lookups and the text slicing, which
 * the public functions combine; for example, CardIdToHex gets its byte count from CardIdByteCount
 * and its output feeds FormatCardId. No state is shared; only the argument-free FormatNowText
 * reads the clock.
 */
#include "data/UnitTexts.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/PascalConv.h"

// High nibble is tens and low nibble is units, so 0x59 gives 5*10+9 = 59. Nibbles above 9 are not
// rejected: 0x1A gives 1*10+10 = 20.
std::int32_t BcdToByte(std::uint8_t b) {
  return (b / 16) * 10 + b % 16;
}

// Inverse of BcdToByte for 0..99, so 47 gives 4*16+7 = 0x47.
std::int32_t ByteToBcd(std::int32_t v) {
  return (v / 10) * 16 + v % 10;
}

namespace {

struct CodeName {
  std::int32_t code;
  const char* name;
};

// Codes 0..15 in order. NameOf returns the first match, so each code must appear once.
constexpr CodeName kEventTypes[] = {
    {0, "Karta"},           {1, "Master karta"},       {2, "iButton"},
    {3, "Master iButton"},  {4, "Start systému"},      {5, "Delete karta"},
    {6, "Delete iButton"},  {7, "Read karta"},         {8, "Read iButton"},
    {9, "Access karta"},    {10, "Access iButton"},    {11, "USB přístup"},
    {12, "Vorlen přístup"}, {13, "Otevření zařízení"}, {14, "Odchod"},
    {15, "Firmware"},
};
// Names of codes 13..15 are shown, but EventTypeFromName turns them into -1.
constexpr std::int32_t kLastEventTypeFromName = 12;

// Codes missing here, such as 2 or 3, show as the unknown-code text.
constexpr CodeName kRecordTypes[] = {
    {0, "Uživatel"},  {1, "Master"},     {4, "Start"},   {5, "Delete"},    {7, "Čtení"},
    {9, "Přístup"},   {11, "USB"},       {12, "Vorlen"}, {13, "Otevření"}, {14, "Odchod"},
    {15, "Firmware"}, {16, "Bluetooth"}, {17, "Data"},   {18, "Text"},     {19, "Havárie"},
};

struct CardType {
  std::int32_t code;
  const char* name;
  // How many ID bytes follow the card-type byte in a card's byte list.
  std::int32_t idBytes;
};

constexpr CardType kCardTypes[] = {
    {1, "MiFare 1k", 4},    {2, "MiFare Pro", 7},    {3, "MiFare UL", 7},  {4, "MiFare 4k", 4},
    {5, "MiFare ProX", 7},  {6, "DesFire", 7},       {7, "MiFare 1k7", 7}, {8, "MiFare 4k7", 7},
    {10, "Jiná MiFare", 7}, {32, "RFID 125 kHz", 5}, {33, "Bluetooth", 6}, {34, "Wiegand26", 3},
    {35, "Wiegand34", 4},   {36, "- Jméno", 7},      {64, "iButton", 6},
};
// Raw Wiegand codes 48..63 carry their bit count in bytes as code - 48. Only 48..56 get a name.
constexpr std::int32_t kWiegandRawFirst = 48;
constexpr std::int32_t kWiegandRawLastNamed = 56;
constexpr std::int32_t kWiegandRawLast = 63;
constexpr const char* kWiegandRawName = "WiegandRaw";
// Listed in kCardTypes, yet CardTypeFromName maps it to -1 before the table is searched.
constexpr const char* kNamelessCardType = "- Jméno";
// Byte count for card types that are neither in the table nor raw Wiegand.
constexpr std::int32_t kDefaultIdBytes = 7;

constexpr const char* kUserRole = "Uživatel";
constexpr const char* kWholeDay = "24:00";
constexpr std::int32_t kMinutesPerDay = 1440;

std::string UnknownCodeText(std::int32_t code) {
  // A 32-bit code, as the units' records hold it.
  return "? (" + platform::IntToHex(static_cast<std::uint32_t>(code), 2) + ")";
}

template <std::size_t N>
std::string NameOf(const CodeName (&table)[N], std::int32_t code) {
  for (const auto& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return UnknownCodeText(code);
}

template <std::size_t N>
std::int32_t CodeOf(const CodeName (&table)[N], const std::string& name) {
  for (const auto& entry : table) {
    if (name == entry.name) return entry.code;
  }
  // The comparison is exact and case-sensitive, so a name with other case or spacing gives -1.
  return -1;
}

const CardType* FindCardType(std::int32_t code) {
  for (const auto& entry : kCardTypes) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Pascal's Copy: 1-based, a start before the text counts from its beginning,
// and nothing is read past its end.
std::string_view Copy(std::string_view text, std::int64_t index, std::int64_t count) {
  // Copy("ABCDEF", 0, 3) gives "ABC", and Copy("ABC", 5, 2) gives an empty view. substr cuts the
  // count at the end of the text.
  if (index < 1) index = 1;
  const auto start = static_cast<std::size_t>(index - 1);
  if (start >= text.size() || count <= 0) return {};
  return text.substr(start, static_cast<std::size_t>(count));
}

// At most 8 digits here, so the value cannot overflow.
std::optional<std::uint64_t> HexValue(std::string_view digits) {
  // An empty text, or any non-hex character, gives no value, and callers then fall back to the hex
  // text.
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return value;
}

std::string PadTen(std::uint64_t value) {
  std::string text = std::to_string(value);
  // 1234 becomes "0000001234"; values with more than ten digits are kept whole.
  if (text.size() < 10) text.insert(0, 10 - text.size(), '0');
  return text;
}

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// The characters of a UTF-8 text, each as its bytes, the first `most` of them
// at most; a byte that does not start a well-formed sequence is a character
// of its own.
std::vector<std::string_view> Characters(std::string_view text,
                                         std::size_t most = std::string_view::npos) {
  std::vector<std::string_view> chars;
  std::size_t i = 0;
  // Lead bytes C2..DF, E0..EF and F0..F4 claim 2, 3 or 4 bytes. If too few bytes remain, or a
  // follower is not 10xxxxxx, the lead byte stands alone.
  while (i < text.size() && chars.size() < most) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    }
    if (i + length > text.size()) length = 1;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    }
    chars.push_back(text.substr(i, length));
    i += length;
  }
  return chars;
}

// Upper case for ASCII and the Latin letters of two-byte UTF-8 (Czech and its
// neighbours); other characters stay as they are.
std::string UpperChar(std::string_view ch) {
  if (ch.size() == 1) {
    const char c = ch[0];
    return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (ch.size() != 2) return std::string(ch);
  // Decodes the two-byte sequence. Every result stays below 0x800, so it is always re-encoded in
  // two bytes.
  char32_t cp = (static_cast<unsigned char>(ch[0]) & 0x1Fu) << 6 |
                (static_cast<unsigned char>(ch[1]) & 0x3Fu);
  // Latin-1 lower case à..þ sits 0x20 above its capital; ÷ (0xF7) is excluded.
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
    cp -= 0x20;
  } else if (cp == 0xFF) {
    // ÿ's capital Ÿ lives in Latin Extended-A at U+0178.
    cp = 0x178;
  } else if ((cp >= 0x100 && cp <= 0x12F) || (cp >= 0x132 && cp <= 0x137) ||
             (cp >= 0x14A && cp <= 0x177)) {
    // In these ranges the capital is even and the small letter odd, so č U+010D becomes Č U+010C.
    cp &= ~char32_t{1};
  } else if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) {
    // Here the order is reversed, so ž U+017E becomes Ž U+017D.
    if (cp % 2 == 0) --cp;
  }
  std::string upper(2, '\0');
  upper[0] = static_cast<char>(0xC0 | (cp >> 6));
  upper[1] = static_cast<char>(0x80 | (cp & 0x3F));
  return upper;
}

std::string UpperText(const std::vector<std::string_view>& chars, std::size_t count) {
  std::string upper;
  for (std::size_t i = 0; i < count && i < chars.size(); ++i) upper += UpperChar(chars[i]);
  return upper;
}

platform::TDateTime ClockBytesToDateTime(std::span<const std::uint8_t> record, std::size_t first,
                                         bool withSeconds) {
  const std::size_t count = withSeconds ? 6 : 5;
  // A record too short for the clock bytes, or bytes that make no valid date, gives 0.
  if (record.size() < first + count) return 0;
  const auto* b = record.data() + first;
  // The BCD bytes are passed in record order to TryEncodeDateTime. Without seconds, the seconds
  // argument is 0.
  const auto value = platform::TryEncodeDateTime(BcdToByte(b[0]), BcdToByte(b[1]), BcdToByte(b[2]),
                                                 BcdToByte(b[3]), BcdToByte(b[4]),
                                                 withSeconds ? BcdToByte(b[5]) : 0, 0);
  return value.value_or(0);
}

}  // namespace

std::string EventTypeName(std::int32_t code) {
  return NameOf(kEventTypes, code);
}

std::int32_t EventTypeFromName(const std::string& name) {
  const std::int32_t code = CodeOf(kEventTypes, name);
  // -1 from CodeOf also passes this test, so it is returned as is.
  return code <= kLastEventTypeFromName ? code : -1;
}

std::string RecordTypeName(std::int32_t code) {
  return NameOf(kRecordTypes, code);
}

std::int32_t RecordTypeFromName(const std::string& name) {
  return CodeOf(kRecordTypes, name);
}

// User, master, delete, read and access records name the card type too. For example, 9 with 33
// gives "Přístup Bluetooth".
std::string RecordTypeCardName(std::int32_t recordType, std::int32_t cardType) {
  switch (recordType) {
    case 0:
    case 1:
    case 5:
    case 7:
    case 9:
      return RecordTypeName(recordType) + " " + CardTypeName(cardType);
    default:
      return RecordTypeName(recordType);
  }
}

std::string CardTypeName(std::int32_t code) {
  if (const CardType* type = FindCardType(code)) return type->name;
  if (code >= kWiegandRawFirst && code <= kWiegandRawLastNamed) return kWiegandRawName;
  return UnknownCodeText(code);
}

std::int32_t CardTypeFromName(const std::string& name) {
  // The name stands for the whole raw range, so it maps back to its first code, 48.
  if (name == kWiegandRawName) return kWiegandRawFirst;
  if (name == kNamelessCardType) return -1;
  for (const auto& entry : kCardTypes) {
    if (name == entry.name) return entry.code;
  }
  return -1;
}

std::int32_t CardIdByteCount(std::int32_t cardType) {
  if (const CardType* type = FindCardType(cardType)) return type->idBytes;
  if (cardType >= kWiegandRawFirst && cardType <= kWiegandRawLast) {
    // For example, 50 gives 2 bytes and 48 gives 0.
    return cardType - kWiegandRawFirst;
  }
  return kDefaultIdBytes;
}

std::string CardIdToHex(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  // bytes[0] is the card type. The count is capped by the bytes that follow, so type 1 with bytes
  // {1,a,b,c,d,e} yields four bytes as eight hex digits.
  const auto count =
      std::min<std::size_t>(static_cast<std::size_t>(CardIdByteCount(bytes[0])), bytes.size() - 1);
  std::string hex;
  for (std::size_t i = 1; i <= count; ++i) hex += platform::IntToHex(bytes[i], 2);
  return hex;
}

// Upper-case digits, two per byte, with no separators.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string FormatCardId(std::int32_t form, const std::string& hexText) {
  const std::string_view h = hexText;
  const auto length = static_cast<std::int64_t>(h.size());
  switch (form) {
    case kCardIdTwoNumbers: {
      // For "0012AB34CD", the last six digits are "AB34CD": "AB" gives 171 and "34CD" gives 13517,
      // so the text is "171,13517". A text shorter than six digits is read from its start.
      const std::string_view last = Copy(h, length - 5, 6);
      const auto high = HexValue(Copy(last, 1, 2));
      const auto low = HexValue(Copy(last, 3, 4));
      if (!high || !low) return hexText;
      return std::to_string(*high) + "," + std::to_string(*low);
    }
    case kCardIdDecimalLast:
    case kCardIdDecimalFirst: {
      // The last or the first eight hex digits (four bytes) as one number, padded to ten digits.
      const auto value =
          HexValue(form == kCardIdDecimalLast ? Copy(h, length - 7, 8) : Copy(h, 1, 8));
      return value ? PadTen(*value) : hexText;
    }
    case kCardIdDecimalReverse: {
      std::string digits;
      // Takes the bytes at hex positions 3, 5, 7 and 9 in reverse order. "00112233445566" gives
      // "44332211", read as one number.
      for (const std::int64_t position : {9, 7, 5, 3}) digits += Copy(h, position, 2);
      const auto value = HexValue(digits);
      return value ? PadTen(*value) : hexText;
    }
    default:
      return hexText;
  }
}

// Recognises a role prefix in the upper-cased first nine characters. start is the 1-based
// character where the rest begins, after the prefix and one separator. "Master Karta" gives role
// Master; its rest "Karta" is five bytes and upper-cases to KARTA, so it becomes "RFID 125 kHz".
ChipLabel ParseChipLabel(const std::string& label) {
  // Only the first nine characters decide; a long label is not taken apart.
  constexpr std::size_t kDecidingChars = 9;
  const auto chars = Characters(label, kDecidingChars);
  const std::string upper = UpperText(chars, chars.size());
  ChipLabel parsed{kUserRole, {}};
  std::size_t start = 1;
  const auto startsWith = [&](std::string_view prefix) { return upper.starts_with(prefix); };
  if (startsWith("MASTER")) {
    parsed.role = "Master";
    start = 8;
  }
  if (startsWith("DELETE")) {
    parsed.role = "Delete";
    start = 8;
  }
  if (startsWith("ACCESS")) {
    parsed.role = "Přístup";
    start = 8;
  }
  if (startsWith("READ")) {
    parsed.role = "Čtení";
    start = 6;
  }
  // The comparison is with the first nine characters only, so any label beginning with "uživatel "
  // drops those nine characters.
  if (upper == "UŽIVATEL ") start = 10;
  std::size_t restAt = 0;
  // restAt counts bytes, not characters, so a multi-byte letter in the prefix is skipped whole. A
  // label shorter than the prefix leaves an empty rest.
  for (std::size_t i = 0; i + 1 < start && i < chars.size(); ++i) restAt += chars[i].size();
  parsed.rest = label.substr(std::min(restAt, label.size()));
  // Upper case keeps a character's byte length, so only a five-byte rest can be "KARTA".
  constexpr std::string_view kKarta = "KARTA";
  if (parsed.rest.size() == kKarta.size() &&
      UpperText(Characters(parsed.rest), kKarta.size()) == kKarta) {
    parsed.rest = "RFID 125 kHz";
  }
  return parsed;
}

// Negative values count as 0, and 1440 or more gives "24:00". For example, 605 gives "10:05".
std::string MinutesToTimeText(std::int32_t minutes) {
  if (minutes < 0) minutes = 0;
  if (minutes >= kMinutesPerDay) return kWholeDay;
  return std::to_string(minutes / 60) + ":" + TwoDigits(minutes % 60);
}

std::string DayMaskToText(std::int32_t mask) {
  std::string text;
  for (int day = 1; day <= 7; ++day) {
    // Bit day-1 gives the digit day, so mask 0b101 gives "13". Bits above the seventh are ignored.
    if (mask & (1 << (day - 1))) text += static_cast<char>('0' + day);
  }
  return text;
}

// Spaces are skipped, repeated digits are harmless and any other character gives -1. "1 3" gives
// 5, and an empty text gives 0.
std::int32_t DayTextToMask(const std::string& text) {
  std::int32_t mask = 0;
  for (const char c : text) {
    if (c >= '1' && c <= '7') {
      mask |= 1 << (c - '1');
    } else if (c != ' ') {
      return -1;
    }
  }
  return mask;
}

std::string FormatRecordTime(platform::TDateTime dateTime) {
  const platform::DateTimeParts t = platform::DecodeDateTime(dateTime);
  std::string text = std::to_string(t.day) + "." + std::to_string(t.month) + ".";
  // A one-digit year gets "200" in front and a two-digit year gets "20".
  if (t.year < 10) {
    text += "200" + std::to_string(t.year);
  } else if (t.year < 100) {
    text += "20" + std::to_string(t.year);
  }
  return text + " " + std::to_string(t.hour) + ":" + TwoDigits(t.minute);
}

std::string FormatDeviceDateTime(platform::TDateTime dateTime) {
  return FormatRecordTime(dateTime);
}

std::string FormatNowText() {
  return FormatNowText(platform::Now());
}

std::string FormatNowText(platform::TDateTime now) {
  const platform::DateTimeParts t = platform::DecodeDateTime(now);
  // Gives day.month hour:mm.ss, with no year.
  return std::to_string(t.day) + "." + std::to_string(t.month) + " " + std::to_string(t.hour) +
         ":" + TwoDigits(t.minute) + "." + TwoDigits(t.second);
}

bool IsHexText(const std::string& text) {
  // An even number of hex digits in either case; an empty text passes.
  return text.size() % 2 == 0 &&
         std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

bool IsHexByteText(const std::string& text) {
  return IsHexText(text);
}

platform::TDateTime RecordDateTime(std::span<const std::uint8_t> record) {
  // A record's clock starts at byte 2 and includes seconds.
  return ClockBytesToDateTime(record, 2, true);
}

platform::TDateTime DeviceClockToDateTime(std::span<const std::uint8_t> record) {
  // The unit's clock starts at byte 1, with five bytes and no seconds.
  return ClockBytesToDateTime(record, 1, false);
}
