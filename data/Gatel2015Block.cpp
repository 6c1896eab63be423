/*
 * Converts between the editor's TKonfigurace record and the fixed 194-byte 2015 configuration
 * block, field by field at the block2015 offsets, with wider numbers stored little-endian.
 * Alongside this, it formats and parses the texts the editor's controls show: tenths of seconds,
 * H:MM times, day masks, signed-byte lists and hex messages. Encoding clears the whole block
 * before writing, so every byte it does not set is 0. Decoding writes the mapped fields into the
 * caller's record and also returns the password and description it read. Each parser returns
 * nullopt on bad text instead of guessing a value.
 */
#include "data/Gatel2015Block.h"

#include <algorithm>
#include <string_view>

#include "platform/Utf8.h"

namespace {

using namespace block2015;

// Bytes below this are control bytes or 0: PrintableText drops them and TextToControlByte stops at
// the first one.
constexpr std::uint8_t kFirstPrintable = 32;
// 24 hours; OpenTimeText never shows more than this.
constexpr std::int32_t kMinutesPerDay = 1440;
constexpr std::size_t kMessageLengthByte = 3;
// The header's length byte must exceed this before MessageHexText shows anything.
constexpr std::size_t kShortestMessage = 5;  // a message this long or shorter is not shown

// Writes the low 16 bits, low byte first; higher bits are lost, so 0x12345 is stored as 0x45,
// 0x23.
void Put16(std::span<std::uint8_t> block, std::size_t at, std::int32_t value) {
  block[at] = static_cast<std::uint8_t>(value);
  block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Byte i receives bits 8i to 8i+7, so 0x01020304 is stored as 04 03 02 01.
void Put32(std::span<std::uint8_t> block, std::size_t at, std::int32_t value) {
  for (std::size_t i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Relies on Utf8Prefix returning at most `size` bytes that end on a character boundary. The whole
// field is zeroed first, so the bytes after a shorter text are 0.
void PutText(std::span<std::uint8_t> block, std::size_t at, std::size_t size,
             const std::string& text) {
  const std::string_view cut = platform::Utf8Prefix(text, size);
  std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
  std::copy(cut.begin(), cut.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
}

// The bytes are promoted to int before the shift, so the result is always 0..65535.
std::int32_t Get16(std::span<const std::uint8_t> block, std::size_t at) {
  return block[at] | block[at + 1] << 8;
}

// Assembles from the highest byte down, so 04 03 02 01 reads back as 0x01020304. The unsigned
// result is then reinterpreted as signed, so a negative value written by Put32 comes back
// negative.
std::int32_t Get32(std::span<const std::uint8_t> block, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | block[at + i];
  return static_cast<std::int32_t>(value);
}

// Skips control bytes but keeps scanning, so "AB\0C" gives "ABC". Bytes of 128 and above are kept,
// which lets UTF-8 text survive.
std::string PrintableText(std::span<const std::uint8_t> block, std::size_t at, std::size_t size) {
  std::string text;
  for (std::size_t i = at; i < at + size; ++i) {
    if (block[i] >= kFirstPrintable) text += static_cast<char>(block[i]);
  }
  return text;
}

// Stops at the first control byte, so "12\0 34" gives "12".
std::string TextToControlByte(std::span<const std::uint8_t> block, std::size_t at,
                              std::size_t size) {
  std::string text;
  for (std::size_t i = at; i < at + size && block[i] >= kFirstPrintable; ++i) {
    text += static_cast<char>(block[i]);
  }
  return text;
}

// Nine digits at most keeps the value below 10^9, inside int32. Signs, blanks and empty text are
// refused, while leading zeros are accepted.
std::optional<std::int32_t> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Negative input is treated as 0. Minutes are padded to two digits but hours are not: 75 gives
// "1:15" and 5 gives "0:05".
std::string HoursMinutes(std::int32_t minutes) {
  if (minutes < 0) minutes = 0;
  const std::int32_t m = minutes % 60;
  return std::to_string(minutes / 60) + (m < 10 ? ":0" : ":") + std::to_string(m);
}

}  // namespace

// The initial fill means text tails, the PIN's last byte and any unmapped byte are all 0. Each
// single-byte field is narrowed to uint8_t, which keeps only its value modulo 256.
void EncodeConfigBlock2015(const TKonfigurace& k,
                           std::span<std::uint8_t, kConfigBlockBytes2015> block) {
  std::ranges::fill(block, 0);
  block[kDevID] = k.DevID;
  block[kOznamID] = k.OznamID;
  Put16(block, kCasZamku, k.CasZamku);
  block[kNesmazatelnych] = k.Nesmazatelnych;
  block[kAutoOpen] = k.AutoOpen;
  block[kOpenSound] = k.OpenSound;
  block[kBadCardSound] = k.BadCardSound;
  block[kAutoOpenSound] = k.AutoOpenSound;
  block[kMasterModeTimeout] = k.MasterModeTimeout;
  block[kHlasitost] = k.Hlasitost;
  Put32(block, kConfig1, k.Config1);
  Put32(block, kConfig2, k.Config2);
  block[kPristup] = k.Pristup;
  PutText(block, kKHeslo, kKHesloBytes, k.KHeslo);
  PutText(block, kKPopis, kKPopisBytes2015, k.KPopis);
  block[kTypCtecky1] = k.TypCtecky1;
  block[kTypCtecky2] = k.TypCtecky2;
  // The PIN's ninth byte stays 0 whatever the text holds.
  PutText(block, kBTPin, kBTPinBytes - 1, k.BTPin);
  block[kZvukZakazanehoCasu] = k.ZvukZakazanehoCasu;
  // A signed adjustment is stored as its two's-complement byte, so -1 becomes 255; decoding casts
  // it back to int8_t.
  block[kClockAdj] = static_cast<std::uint8_t>(k.ClockAdj);
  Put16(block, kDisconnectBluetooth, k.DisconnectBluetooth);
  block[kCompareCount] = static_cast<std::uint8_t>(k.CompareCount);
  block[kOpenConfig] = static_cast<std::uint8_t>(k.OpenConfig);
  Put16(block, kOpenFrom, k.OpenFrom);
  Put16(block, kOpenTo, k.OpenTo);
  block[kOpenDays] = static_cast<std::uint8_t>(k.OpenDays);
  for (std::size_t i = 0; i < kUsporadaniCount; ++i) {
    block[kUsporadani1 + i] = static_cast<std::uint8_t>(k.Usporadani1[i]);
    block[kUsporadani2 + i] = static_cast<std::uint8_t>(k.Usporadani2[i]);
  }
  block[kMaska] = static_cast<std::uint8_t>(k.Maska);
  block[kMemSize] = static_cast<std::uint8_t>(k.MemSize);
  std::ranges::copy(k.ZpravaOtevreni, block.begin() + kZpravaOtevreni);
  std::ranges::copy(k.ZpravaZavreni, block.begin() + kZpravaZavreni);
  // The pairs are interleaved: device at the even offset and command kind right after it, so pair
  // 2 sits at 144 and 145.
  for (std::size_t i = 0; i < kOpenCommandCount; ++i) {
    block[kOpenCommands + 2 * i] = k.OteviraniZarizeni[i];
    block[kOpenCommands + 2 * i + 1] = k.OteviraniPrikazy[i];
  }
  block[kSifrovaneOtevreni] = static_cast<std::uint8_t>(k.SifrovaneOtevreni);
  block[kOpenByteID] = static_cast<std::uint8_t>(k.OpenByteID);
  block[kOpenByteValue] = static_cast<std::uint8_t>(k.OpenByteValue);
  block[kZarizeniHavarie] = static_cast<std::uint8_t>(k.ZarizeniHavarie);
  std::ranges::copy(k.OTZarizeni, block.begin() + kOTZarizeni);
  // Three runs of 16-bit words, one per array, each kSkupinaCount words long; group 1's start is
  // at kSkupinaOd + 2, that is 178.
  for (std::size_t i = 0; i < kSkupinaCount; ++i) {
    Put16(block, kSkupina + 2 * i, k.Skupina[i]);
    Put16(block, kSkupinaOd + 2 * i, k.SkupinaOd[i]);
    Put16(block, kSkupinaDo + 2 * i, k.SkupinaDo[i]);
  }
  block[kInfoAccept] = static_cast<std::uint8_t>(k.InfoAccept);
  block[kInfoDeny] = static_cast<std::uint8_t>(k.InfoDeny);
}

// Numbers are read before texts, and every mapped field of `k` is overwritten. CasZamku goes
// through uint16_t, while the other 16-bit fields take Get16's 0..65535 directly.
DecodedEntry2015 DecodeConfigBlock2015(std::span<const std::uint8_t, kConfigBlockBytes2015> block,
                                       TKonfigurace& k) {
  k.DevID = block[kDevID];
  k.OznamID = block[kOznamID];
  k.CasZamku = static_cast<std::uint16_t>(Get16(block, kCasZamku));
  k.Nesmazatelnych = block[kNesmazatelnych];
  k.AutoOpen = block[kAutoOpen];
  k.OpenSound = block[kOpenSound];
  k.BadCardSound = block[kBadCardSound];
  k.AutoOpenSound = block[kAutoOpenSound];
  k.MasterModeTimeout = block[kMasterModeTimeout];
  k.Hlasitost = block[kHlasitost];
  k.Config1 = Get32(block, kConfig1);
  k.Config2 = Get32(block, kConfig2);
  k.Pristup = block[kPristup];
  k.TypCtecky1 = block[kTypCtecky1];
  k.TypCtecky2 = block[kTypCtecky2];
  k.ZvukZakazanehoCasu = block[kZvukZakazanehoCasu];
  k.ClockAdj = static_cast<std::int8_t>(block[kClockAdj]);
  k.DisconnectBluetooth = Get16(block, kDisconnectBluetooth);
  k.CompareCount = block[kCompareCount];
  k.OpenConfig = block[kOpenConfig];
  k.OpenFrom = Get16(block, kOpenFrom);
  k.OpenTo = Get16(block, kOpenTo);
  k.OpenDays = block[kOpenDays];
  for (std::size_t i = 0; i < kUsporadaniCount; ++i) {
    k.Usporadani1[i] = static_cast<std::int8_t>(block[kUsporadani1 + i]);
    k.Usporadani2[i] = static_cast<std::int8_t>(block[kUsporadani2 + i]);
  }
  k.Maska = block[kMaska];
  k.MemSize = block[kMemSize];
  std::copy_n(block.begin() + kZpravaOtevreni, kZpravaBytes, k.ZpravaOtevreni.begin());
  std::copy_n(block.begin() + kZpravaZavreni, kZpravaBytes, k.ZpravaZavreni.begin());
  for (std::size_t i = 0; i < kOpenCommandCount; ++i) {
    k.OteviraniZarizeni[i] = block[kOpenCommands + 2 * i];
    k.OteviraniPrikazy[i] = block[kOpenCommands + 2 * i + 1];
  }
  k.SifrovaneOtevreni = block[kSifrovaneOtevreni];
  k.OpenByteID = block[kOpenByteID];
  k.OpenByteValue = block[kOpenByteValue];
  k.ZarizeniHavarie = block[kZarizeniHavarie];
  std::copy_n(block.begin() + kOTZarizeni, kOpenCommandCount, k.OTZarizeni.begin());
  for (std::size_t i = 0; i < kSkupinaCount; ++i) {
    k.Skupina[i] = Get16(block, kSkupina + 2 * i);
    k.SkupinaOd[i] = Get16(block, kSkupinaOd + 2 * i);
    k.SkupinaDo[i] = Get16(block, kSkupinaDo + 2 * i);
  }
  k.InfoAccept = block[kInfoAccept];
  k.InfoDeny = block[kInfoDeny];

  k.KHeslo = PrintableText(block, kKHeslo, kKHesloBytes);
  // The PIN stops at its first control byte, unlike the password, which only skips control bytes,
  // and reads at most kBTPinMaxDigits bytes.
  k.BTPin = TextToControlByte(block, kBTPin, kBTPinMaxDigits);
  // The description is read once and then copied into both the returned entry and k.KPopis.
  DecodedEntry2015 entry{k.KHeslo, PrintableText(block, kKPopis, kKPopisBytes2015)};
  k.KPopis = entry.popis;
  return entry;
}

// The value is widened to 64 bits before negating so that the most negative int32 cannot overflow.
// For example, -5 gives "-0.5" and 65535 gives "6553.5".
std::string TenthsText(std::int32_t tenths) {
  const bool negative = tenths < 0;
  const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(tenths) : tenths;
  return (negative ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

// Splits at the first point. The whole part may be empty (".5" gives 5) but not together with an
// empty fraction. A point needs at least one digit after it, so "3." is refused, and a second
// point fails the digit test. A comma fails WholeNumber.
std::optional<std::int32_t> ParseTenths(const std::string& text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = std::string_view(text).substr(0, point);
  const std::string_view fraction =
      point == std::string::npos ? std::string_view() : std::string_view(text).substr(point + 1);
  const auto w = whole.empty() ? std::optional<std::int32_t>(0) : WholeNumber(whole);
  if (!w || (whole.empty() && fraction.empty())) return std::nullopt;
  if (point != std::string::npos &&
      (fraction.empty() || !std::ranges::all_of(fraction, [](char c) { return c >= '0' && c <= '9'; }))) {
    return std::nullopt;
  }
  // Exact decimal rounding, half to even, as the conversion the values were
  // always read with rounds.
  std::int64_t tenths = static_cast<std::int64_t>(*w) * 10 + (fraction.empty() ? 0 : fraction[0] - '0');
  // Digits beyond the first decimal only round. "1.25" gives 12 and a rest of "5": that is exactly
  // half and 12 is even, so 12 stays. "1.35" gives 13, which is odd, so it becomes 14. "1.251" is
  // above half, so 12 becomes 13.
  const std::string_view rest = fraction.size() > 1 ? fraction.substr(1) : std::string_view();
  if (!rest.empty()) {
    const bool half = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos;
    if (rest[0] > '5' || (rest[0] == '5' && !half) || (half && tenths % 2 != 0)) ++tenths;
  }
  // Nine whole digits times 10 can pass int32 even though int64 holds it, so such values are
  // refused rather than wrapped.
  if (tenths > 2147483647) return std::nullopt;
  return static_cast<std::int32_t>(tenths);
}

// 1500 shows as "24:00"; negative values show as "0:00" through HoursMinutes.
std::string OpenTimeText(std::int32_t minutes) {
  return HoursMinutes(minutes > kMinutesPerDay ? kMinutesPerDay : minutes);
}

// The largest value, maxHours × 60 + 60, has an hour part of maxHours + 1, so it takes the second
// branch. With maxHours 60, 3660 shows as "60:60" instead of "61:00", while 3659 shows as "60:59".
// Larger values are first cut down to 3660.
std::string GroupTimeText(std::int32_t minutes, std::int32_t maxHours) {
  const std::int32_t largest = maxHours * 60 + kGroupMaxMinutes;
  if (minutes > largest) minutes = largest;
  if (minutes / 60 <= maxHours) return HoursMinutes(minutes);
  return std::to_string(maxHours) + ":" + std::to_string(minutes - maxHours * 60);
}

// With minutes allowed up to 60, "60:60" parses back to 3660, the same value GroupTimeText shows
// that way.
std::optional<std::int32_t> ParseGroupTime(const std::string& text, std::int32_t maxHours) {
  return ParseHoursMinutes(text, maxHours, kGroupMaxMinutes);
}

// Splits at the first colon. Both sides must be one to nine digits, so a second colon, a sign or a
// blank fails. "1:5" and "1:05" both give 65. Hours are checked against maxHours before the
// multiplication.
std::optional<std::int32_t> ParseHoursMinutes(const std::string& text, std::int32_t maxHours,
                                              std::int32_t maxMinutes) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto hours = WholeNumber(std::string_view(text).substr(0, colon));
  const auto minutes = WholeNumber(std::string_view(text).substr(colon + 1));
  if (!hours || !minutes || *hours > maxHours || *minutes > maxMinutes) return std::nullopt;
  return *hours * 60 + *minutes;
}

// '1' sets bit 0 and '7' sets bit 6, and repeated digits change nothing. For example, "135" gives
// 1 + 4 + 16 = 21.
std::int32_t OpenDaysFromText(const std::string& text) {
  std::int32_t mask = 0;
  for (char c : text) {
    if (c >= '1' && c <= '7') mask |= 1 << (c - '1');
  }
  return mask;
}

// std::to_string promotes each int8_t to int, so the values print as numbers, not as characters.
std::string SignedListText(std::span<const std::int8_t, kUsporadaniCount> values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values[i]);
  }
  return text;
}

// Walks the parts between commas. Once `start` passes the end of the text the loop stops, so
// missing parts keep the 0 from initialisation. "1,,-3" gives 1, 0, -3 and five zeros. A lone sign
// leaves an empty part, which WholeNumber refuses. The loop reads no more than eight parts.
std::optional<std::array<std::int8_t, kUsporadaniCount>> ParseSignedList(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::array<std::int8_t, kUsporadaniCount> values{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < kUsporadaniCount && start <= text.size(); ++i) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string_view part = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const bool negative = part.front() == '-';
    if (negative || part.front() == '+') part.remove_prefix(1);
    const auto magnitude = WholeNumber(part);
    if (!magnitude) return std::nullopt;
    const std::int32_t value = negative ? -*magnitude : *magnitude;
    if (value < -128 || value > 127) return std::nullopt;
    values[i] = static_cast<std::int8_t>(value);
  }
  return values;
}

// The count comes from byte 3 and is capped at kZpravaBytes. A count of 5 or less gives an empty
// text. Otherwise bytes 0 to n-1, the length byte among them, each become two hex digits, high
// nibble first.
std::string MessageHexText(std::span<const std::uint8_t, kZpravaBytes> message) {
  const std::size_t n = std::min<std::size_t>(message[kMessageLengthByte], kZpravaBytes);
  if (n <= kShortestMessage) return {};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += kDigits[message[i] >> 4];
    text += kDigits[message[i] & 0x0F];
  }
  return text;
}
