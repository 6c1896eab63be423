// Number conversions that behave like the Pascal run-time library's, so that
// texts typed by users and values in existing files read as they always did.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Leading blanks, an optional sign, then decimal digits or hex digits after
// "$", "0x" or "0X". Hex takes up to 32 bits and wraps ("$FFFFFFFF" is -1);
// decimal must fit a signed 32-bit value. Trailing blanks are refused.
std::optional<std::int32_t> TryStrToInt(const std::string& text);
// Throws ConvertError.
std::int32_t StrToInt(const std::string& text);
std::int32_t StrToIntDef(const std::string& text, std::int32_t def);

// Blanks around, an optional sign, digits with `decimalSeparator`, an optional
// exponent ("E5", "e-3"). No thousands separators, no "INF" or "NAN".
std::optional<double> TryStrToFloat(const std::string& text, char decimalSeparator);
// Throws ConvertError.
double StrToFloat(const std::string& text, char decimalSeparator);
double StrToFloatDef(const std::string& text, double def, char decimalSeparator);

// General format with 15 significant digits: "0.1", "12", "1E20", "1.5E-7".
std::string FloatToStr(double value, char decimalSeparator);

// Upper case, padded with zeros to `digits`; negative values as 64-bit two's
// complement.
std::string IntToHex(std::int64_t value, int digits);

// Only the ASCII letters a-z change; every other byte stays.
std::string UpperCase(std::string text);

// Half to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0. Values beyond the
// 64-bit range are clamped to it, NaN gives 0.
std::int64_t Round(double value);

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG);
// '.' when the locale is unknown or its separator is not a single byte.
// The process-wide locale is neither used nor changed.
char LocaleDecimalSeparator();

}  // namespace platform
