/*
 * Converts key fields between their stored bytes and the text or hex-pair form an editor shows,
 * and parses and formats the number fields. ShowKeyForm picks the shown form from stored bytes,
 * and KeyTextToHex and KeyHexToText switch a field between forms. KeyFieldInError checks content
 * as it is typed, and ReadKeyBytes turns content back into a zero-padded buffer; all hex reading
 * goes through ReadKeyHex. The number readers give nullopt for malformed or out-of-range text, and
 * ScaledDecimalText writes the form ReadScaledDecimal reads.
 */
#include "data/KeyFields.h"

#include <algorithm>
#include <limits>

namespace {

// Line feeds break the hex form into rows of this many bytes.
constexpr std::size_t kBytesPerLine = 8;
// Bytes below this, control codes and zero among them, force a key into hex form.
constexpr std::uint8_t kFirstTextByte = 32;

// Value of one digit for a base up to 36, letters in either case; -1 when it is no digit or too
// large for the base, e.g. 'F' gives 15 in base 16 but -1 in base 8.
int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
  if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
  return d >= 0 && d < base ? d : -1;
}

// Whole characters only, no overlong forms or surrogates.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // A lead byte whose continuation bytes would run past the end makes the text invalid.
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      code = (code << 6) | (n & 0x3F);
    }
    // Smallest code point each sequence length may carry, e.g. C0 80 decodes to 0 with one extra
    // byte, below 0x80, so that overlong form is rejected; values past 0x10FFFF and surrogates
    // fail too.
    constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += more + 1;
  }
  return true;
}

bool CanStandAsText(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= kFirstTextByte; }) &&
         IsUtf8(text);
}

}  // namespace

// The space is written before the line feed, so 9 bytes give "... 77 \n88"; no line feed is added
// after byte 24.
std::string KeyHexText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
    if (i + 1 < bytes.size()) text += ' ';
    if ((i + 1) % kBytesPerLine == 0 && i + 1 <= kKeyFieldBytes) text += '\n';
  }
  return text;
}

KeyHexRead ReadKeyHex(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != '\r' && c != '\n') digits += c;
  }
  KeyHexRead read;
  // Pairs are read in order; low is -2 when the high digit is the last one, so "ABC" gives the
  // bytes AB and 0C.
  for (std::size_t at = 0; at < digits.size(); at += 2) {
    const int high = DigitValue(digits[at], 16);
    const int low = at + 1 < digits.size() ? DigitValue(digits[at + 1], 16) : -2;
    // A bad digit stops reading; the bytes already pushed stay in read.bytes.
    if (high < 0 || low == -1) {
      read.valid = false;
      return read;
    }
    read.bytes.push_back(static_cast<std::uint8_t>(low == -2 ? high : high * 16 + low));
  }
  return read;
}

KeyShown ShowKeyForm(std::span<const std::uint8_t> bytes) {
  // Text is the bytes up to the first zero, e.g. 41 42 00 00 shows "AB", while 41 00 42 shows hex.
  const auto zero = std::find(bytes.begin(), bytes.end(), 0);
  const std::string text(bytes.begin(), zero);
  // Bytes after the first zero would be lost in the text form.
  const bool restAllZero = std::all_of(zero, bytes.end(), [](std::uint8_t b) { return b == 0; });
  if (restAllZero && CanStandAsText(text)) return {text, false};
  return {KeyHexText(bytes), true};
}

std::string KeyTextToHex(const std::string& text) {
  // Characters past 24 bytes are dropped; the count is in bytes, not characters.
  const std::size_t count = std::min(text.size(), kKeyFieldBytes);
  return KeyHexText(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), count));
}

// Fails for malformed hex and for bytes that are no text, e.g. "41 00", whose zero byte is below
// 32.
std::optional<std::string> KeyHexToText(const std::string& hex) {
  const KeyHexRead read = ReadKeyHex(hex);
  if (!read.valid) return std::nullopt;
  std::string text(read.bytes.begin(), read.bytes.end());
  if (!CanStandAsText(text)) return std::nullopt;
  return text;
}

bool KeyFieldInError(const std::string& text, bool hex, std::size_t limit) {
  // Text content is measured in bytes, so a two-byte UTF-8 character counts twice against the
  // limit.
  if (!hex) return text.size() > limit;
  const KeyHexRead read = ReadKeyHex(text);
  return !read.valid || read.bytes.size() > limit;
}

KeyReadError ReadKeyBytes(const std::string& text, bool hex, bool lengthByte,
                          std::span<std::uint8_t> buffer) {
  // Zeroing first leaves every byte after a short value at 0.
  std::fill(buffer.begin(), buffer.end(), 0);
  // At most 24 bytes of the buffer are written, even when it is longer.
  const std::size_t room = std::min(buffer.size(), kKeyFieldBytes);
  if (!hex) {
    // Text longer than 24 bytes fails whole and copies nothing.
    if (text.size() > kKeyFieldBytes) return KeyReadError::Length;
    std::copy_n(text.begin(), std::min(text.size(), room), buffer.begin());
    return KeyReadError::None;
  }
  const KeyHexRead read = ReadKeyHex(text);
  const std::size_t first = lengthByte ? 1 : 0;
  // The bytes that fit are copied before the checks, so after a Length or Hex error the buffer
  // already holds part of the value.
  const std::size_t fits = std::min(read.bytes.size(), room > first ? room - first : 0);
  std::copy_n(read.bytes.begin(), fits, buffer.begin() + static_cast<std::ptrdiff_t>(first));
  // Length is tested before validity, so content that is both too long and malformed reports
  // Length.
  if (first + read.bytes.size() > kKeyFieldBytes) return KeyReadError::Length;
  if (!read.valid) return KeyReadError::Hex;
  // e.g. hex "AA BB" with a length byte gives 03 AA BB, since the count includes the length byte
  // itself.
  if (lengthByte && !buffer.empty()) buffer[0] = static_cast<std::uint8_t>(first + fits);
  return KeyReadError::None;
}

std::optional<std::int32_t> ReadPascalInt(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  if (at < text.size()) {
    const char c = text[at];
    // "$1F", "x1F" and "0x1F" all read 31 in base 16.
    if (c == '$' || c == 'x' || c == 'X') {
      base = 16;
      ++at;
    } else if (c == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
      base = 16;
      at += 2;
    } else if (c == '%') {
      base = 2;
      ++at;
    } else if (c == '&') {
      base = 8;
      ++at;
    }
  }
  // A sign or prefix with no digits after it is no number.
  if (at >= text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const int d = DigitValue(text[at], base);
    if (d < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // A value past 32 bits fails as soon as it appears, before the sign is applied.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 10) {
    // Decimal keeps the signed range, one larger on the negative side, so "-2147483648" reads but
    // "2147483648" does not.
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (value > limit) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                              : static_cast<std::int64_t>(value));
  }
  // Prefixed digits take all 32 bits, as Pascal reads them.
  const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  // Negating the raw bits wraps, so both "$FFFFFFFF" and "-$1" read -1.
  return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bits)) : bits;
}

std::optional<std::int32_t> ReadScaledDecimal(const std::string& text, int decimals) {
  std::size_t at = 0;
  bool negative = false;
  // No leading blanks here, only an optional sign; a second "." fails like any other character.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::string whole;
  std::string fraction;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      (point ? fraction : whole) += c;
    } else {
      return std::nullopt;
    }
  }
  // A lone sign or "." has no digits and fails.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // value = digits kept / 10^decimals; the digits cut off decide the rounding.
  std::string kept = whole + fraction.substr(0, std::min<std::size_t>(fraction.size(), decimals));
  // The fraction is padded with zeros to `decimals` digits, e.g. "1.5" with 2 decimals keeps
  // "150".
  kept.append(static_cast<std::size_t>(decimals) -
                  std::min<std::size_t>(fraction.size(), static_cast<std::size_t>(decimals)),
              '0');
  const std::string cut = fraction.size() > static_cast<std::size_t>(decimals)
                              ? fraction.substr(static_cast<std::size_t>(decimals))
                              : std::string();
  std::uint64_t value = 0;
  for (char c : kept) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The cap of 0x80000000 leaves room for the most negative value; the exact range is tested
    // after rounding.
    if (value > 0x80000000ull) return std::nullopt;
  }
  if (!cut.empty()) {
    // With 1 decimal, "1.25" keeps 12 and its cut "5" is exactly half, so it stays 12 (even);
    // "1.35" rounds to 14 and "1.251" is above half and gives 13.
    const bool aboveHalf =
        cut[0] > '5' || (cut[0] == '5' && cut.find_first_not_of('0', 1) != std::string::npos);
    const bool half = cut[0] == '5' && !aboveHalf;
    if (aboveHalf || (half && value % 2 == 1)) ++value;
  }
  const std::int64_t signedValue =
      negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  if (signedValue < std::numeric_limits<std::int32_t>::min() ||
      signedValue > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(signedValue);
}

std::optional<std::int32_t> ReadPlainHex(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const int d = DigitValue(c, 16);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(d);
    // The cap keeps the result non-negative, so "80000000" fails.
    if (value > 0x7FFFFFFFull) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::string ScaledDecimalText(std::int64_t scaled, int decimals) {
  const bool negative = scaled < 0;
  std::string digits = std::to_string(negative ? -scaled : scaled);
  if (decimals > 0) {
    // Short values gain leading zeros so one digit stays before the point, e.g. 5 with 2 decimals
    // becomes "005" and then "0.05".
    if (digits.size() <= static_cast<std::size_t>(decimals)) {
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  }
  return (negative ? "-" : "") + digits;
}

std::string RangeMessage(const std::string& caption, const std::string& min,
                         const std::string& max) {
  return "Chyba - " + caption + " (" + min + "-" + max + ")";
}
