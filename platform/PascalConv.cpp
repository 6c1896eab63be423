/*
 * Parses and formats numbers by hand. Integers are built digit by digit in 64 bits against a
 * limit. Floats are checked character by character, rebuilt with '.' and handed to
 * std::from_chars. Doubles are written by reshaping std::to_chars scientific output. Each throwing
 * or defaulting form wraps its optional-returning Try form, so all three accept exactly the same
 * texts.
 */
#include "PascalConv.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace platform {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Examples: "$FFFFFFFF" gives value 0xFFFFFFFF, which is read back as -1. "-2147483648" reaches
// exactly the decimal limit 2^31 and is accepted. "2147483648" passes the limit but fails the
// positive check further down.
std::optional<std::int32_t> TryStrToInt(const std::string& text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A text with no digits after the sign and prefix is refused: "", "-", "$" and "0x".
  if (i == n) return std::nullopt;

  // Decimal may reach 2^31 for the sake of -2147483648.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : 0x80000000ull;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    const int d = DigitValue(text[i], hex);
    // Any other character refuses the whole text, a trailing blank included.
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
    // Checking after every digit keeps value at most 0xFFFFFFFF before each multiply, so the
    // 64-bit sum never overflows.
    if (value > limit) return std::nullopt;
  }

  if (hex) {
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    // Unsigned negation wraps, so "-$1" becomes 0xFFFFFFFF, which reads as -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  // Here value is at most 2^31, so the negated 64-bit result fits in int32; 2^31 gives INT32_MIN.
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t StrToInt(const std::string& text) {
  if (auto value = TryStrToInt(text)) return *value;
  throw ConvertError("\"" + text + "\" is not a valid integer value");
}

std::int32_t StrToIntDef(const std::string& text, std::int32_t def) {
  return TryStrToInt(text).value_or(def);
}

std::optional<double> TryStrToFloat(const std::string& text, char decimalSeparator) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;

  // The number is checked here and rebuilt with '.', since from_chars knows
  // no other separator and would also take "inf", "nan" and hex floats.
  std::string normalized;
  std::size_t i = begin;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    if (negative) normalized += '-';
    ++i;
  }
  const std::size_t intStart = i;
  while (i < end && DigitValue(text[i], false) >= 0) normalized += text[i++];
  const std::size_t intDigits = i - intStart;
  std::size_t fracDigits = 0;
  std::size_t fracStart = i;
  if (i < end && text[i] == decimalSeparator) {
    normalized += '.';
    fracStart = ++i;
    while (i < end && DigitValue(text[i], false) >= 0) normalized += text[i++];
    fracDigits = i - fracStart;
  }
  // One side of the separator may be empty: ".5" and "5." pass, while "." and "e5" fail.
  if (intDigits + fracDigits == 0) return std::nullopt;
  long long exponent = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    normalized += 'e';
    ++i;
    bool expNegative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      normalized += text[i++];
    }
    const std::size_t expStart = i;
    while (i < end && DigitValue(text[i], false) >= 0) {
      // Accumulation stops growing past 10^6, so the exponent stays below 10^7 and cannot
      // overflow. Only its sign and rough size matter, and only in the out-of-range branch.
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
      normalized += text[i++];
    }
    if (i == expStart) return std::nullopt;
    if (expNegative) exponent = -exponent;
  }
  // Leftovers such as a second separator, a letter or an inner blank refuse the text.
  if (i != end) return std::nullopt;

  double value = 0;
  const char* first = normalized.data();
  const char* last = first + normalized.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc() && ptr == last) {
    if (std::isfinite(value)) return value;
    return std::nullopt;
  }
  // Any from_chars error other than out-of-range is refused. The out-of-range case is left for the
  // magnitude check below.
  if (ec != std::errc::result_out_of_range) return std::nullopt;

  // Out of range: too small reads as zero, too large is refused.
  long long magnitude = 0;
  std::size_t k = intStart;
  while (k < intStart + intDigits && text[k] == '0') ++k;
  // The magnitude is the decimal exponent of the first non-zero digit. "0.000123e-400" has three
  // leading fraction zeros, so magnitude is -4; -4 + -400 < 0, and the result reads as zero.
  if (k < intStart + intDigits) {
    magnitude = static_cast<long long>(intStart + intDigits - k) - 1;
  } else {
    k = fracStart;
    while (k < fracStart + fracDigits && text[k] == '0') ++k;
    magnitude = -static_cast<long long>(k - fracStart) - 1;
  }
  // "12e400" has magnitude 1 + 400 > 0 and is refused. The sign is kept, so "-1e-999" gives -0.0.
  if (magnitude + exponent < 0) return negative ? -0.0 : 0.0;
  return std::nullopt;
}

double StrToFloat(const std::string& text, char decimalSeparator) {
  if (auto value = TryStrToFloat(text, decimalSeparator)) return *value;
  throw ConvertError("\"" + text + "\" is not a valid floating point value");
}

double StrToFloatDef(const std::string& text, double def, char decimalSeparator) {
  return TryStrToFloat(text, decimalSeparator).value_or(def);
}

std::string FloatToStr(double value, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Both +0.0 and -0.0 compare equal to 0, so both print as "0".
  if (value == 0) return "0";

  constexpr int kPrecision = 15;
  char buffer[64];
  // A precision of 14 after the point gives 15 significant digits. Sign, digits, point and an
  // exponent like "e-308" fit well within 64 bytes.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, kPrecision - 1);
  const std::string sci(buffer, result.ptr);  // "-d.ddddddddddddddde+XX"

  std::string out;
  std::size_t i = 0;
  if (sci[i] == '-') {
    out += '-';
    ++i;
  }
  const std::size_t ePos = sci.find('e');
  std::string digits;
  for (; i < ePos; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  // atoi takes the exponent's sign and leading zeros, as in "+01" or "-07".
  const int exponent = std::atoi(sci.c_str() + ePos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // Example: 1e20 gives digits "1" and exponent 20, so it prints as "1E20". 1.5e-7 prints as
  // "1.5E-7".
  if (exponent < -4 || exponent >= kPrecision) {
    out += digits[0];
    if (digits.size() > 1) {
      out += decimalSeparator;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent >= 0) {
    const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intLen) {
      out += digits;
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen);
      out += decimalSeparator;
      out.append(digits, intLen);
    }
  } else {
    out += '0';
    out += decimalSeparator;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

std::string IntToHex(std::int64_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto bits = static_cast<std::uint64_t>(value);
  std::string reversed;
  // The do-while writes at least one digit, so 0 gives "0". Padding only widens the result: -1
  // with digits 4 still gives sixteen F's.
  do {
    reversed += kHex[bits & 0xF];
    bits >>= 4;
  } while (bits != 0);
  while (static_cast<int>(reversed.size()) < digits) reversed += '0';
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::int64_t Round(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // 2^63 and beyond cannot be cast to int64, so such values are clamped first.
  if (value >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (value < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  // Not nearbyint: that depends on the floating-point rounding mode in force.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  double rounded = floor;
  // An exact half goes up only from an odd floor. 2.5 has floor 2 and stays at 2. 3.5 has floor 3
  // and goes to 4. -0.5 has floor -1, fmod gives -1, so it rounds to 0.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0)) rounded = floor + 1;
  if (rounded >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(rounded);
}

char LocaleDecimalSeparator() {
  // A private locale object: setlocale() would change the whole process,
  // and std::locale("") throws for an unknown name.
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  // When the locale cannot be created, for example from an unknown name in LANG, the separator
  // falls back to '.'.
  if (locale == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  const char separator =
      (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
  // radix points into the locale's own storage, so its byte is copied out before the locale is
  // freed.
  freelocale(locale);
  return separator;
}

}  // namespace platform
