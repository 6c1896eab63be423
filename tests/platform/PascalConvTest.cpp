/*
 * Tests for the Pascal-style conversions: integer parsing with decimal, `$` and `0x` hex forms,
 * float parsing with a caller-chosen decimal separator, general-format float output at 15
 * significant digits, hex output and half-to-even rounding. Most tests run a table of cases
 * through one function and print the input on failure. The Try functions return nullopt for
 * refused text, the plain ones throw ConvertError quoting the text, and the Def ones fall back to
 * the given default.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/PascalConv.h"

namespace {

using platform::ConvertError;

// The integer parser must reach both ends of the 32-bit range exactly, from decimal and from hex
// text alike.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct IntCase {
  const char* text;
  std::optional<std::int32_t> expected;
};

// Hex text is taken as 32 bits, so $80000000 gives kMin32 and $FFFFFFFF gives -1, while decimal
// text must fit the signed range; leading blanks, a sign and leading zeros are accepted.
TEST(TryStrToInt, AcceptsPascalIntegerForms) {
  const IntCase cases[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"+7", 7},
      {"007", 7},
      {"   42", 42},
      {"\t5", 5},
      {"$FF", 255},
      {"$ff", 255},
      {"0x1A", 26},
      {"0X1a", 26},
      {"-$10", -16},
      {" $7FFFFFFF", kMax32},
      {"$80000000", kMin32},
      {"$FFFFFFFF", -1},
      {"$0000000001", 1},
      {"2147483647", kMax32},
      {"-2147483648", kMin32},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TryStrToInt(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Trailing or inner blanks, a sign after `$`, group separators, fractions and exponents are
// refused, as is anything past 32 bits: 2147483648 is one above kMax32 and $100000000 needs nine
// hex digits.
TEST(TryStrToInt, RefusesWhatPascalRefuses) {
  const char* cases[] = {
      "",    " ",   "+",     "-",          "$",           "0x",         "12 ",
      "1 2", "- 5", "--1",   "12a",        "1.0",         "1e3",        "$G",
      "x10", "$-1", "1,000", "2147483648", "-2147483649", "$100000000", "99999999999999999999",
  };
  for (const char* text : cases) {
    EXPECT_EQ(platform::TryStrToInt(text), std::nullopt) << '"' << text << '"';
  }
}

// The hex form with a leading blank and sign parses here too; a bad text's message quotes it
// exactly.
TEST(StrToInt, ThrowsWithTheTextInTheMessage) {
  EXPECT_EQ(platform::StrToInt(" -$1F"), -31);
  try {
    platform::StrToInt("12x");
    FAIL() << "no exception";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "\"12x\" is not a valid integer value");
  }
}

// A text that parses to 0 gives 0, not the default.
TEST(StrToIntDef, GivesTheDefaultOnlyForBadText) {
  EXPECT_EQ(platform::StrToIntDef("", 9), 9);
  EXPECT_EQ(platform::StrToIntDef("abc", -4), -4);
  EXPECT_EQ(platform::StrToIntDef("0", 9), 0);
  EXPECT_EQ(platform::StrToIntDef("$A", 9), 10);
}

struct FloatCase {
  const char* text;
  char separator;
  std::optional<double> expected;
};

// Only the given separator counts as the decimal point; underflow such as 1e-400 gives 0, while
// overflow (1e400), inf, nan and hex text are refused.
TEST(TryStrToFloat, ParsesWithTheGivenSeparator) {
  const FloatCase cases[] = {
      {"1.5", '.', 1.5},
      {"1,5", ',', 1.5},
      {"  -2.25  ", '.', -2.25},
      {"+.5", '.', 0.5},
      {"5.", '.', 5.0},
      {"42", ',', 42.0},
      {"1E3", '.', 1000.0},
      {"2,5e-2", ',', 0.025},
      {"-1.5E+2", '.', -150.0},
      {"1e-400", '.', 0.0},
      {"0.000e999", '.', 0.0},
      {"1.5", ',', std::nullopt},
      {"1,5", '.', std::nullopt},
      {"1,000.5", '.', std::nullopt},
      {"1 000", '.', std::nullopt},
      {"", '.', std::nullopt},
      {"  ", '.', std::nullopt},
      {".", '.', std::nullopt},
      {"-", '.', std::nullopt},
      {"1e", '.', std::nullopt},
      {"e5", '.', std::nullopt},
      {"1e400", '.', std::nullopt},
      {"inf", '.', std::nullopt},
      {"nan", '.', std::nullopt},
      {"0x10", '.', std::nullopt},
      {"1.5x", '.', std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TryStrToFloat(c.text, c.separator), c.expected)
        << '"' << c.text << "\" with '" << c.separator << "'";
  }
}

TEST(StrToFloat, ThrowsOnBadTextAndDefaultsInTheDefVariant) {
  EXPECT_DOUBLE_EQ(platform::StrToFloat("3,75", ','), 3.75);
  try {
    platform::StrToFloat("3.75", ',');
    FAIL() << "no exception";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "\"3.75\" is not a valid floating point value");
  }
  EXPECT_DOUBLE_EQ(platform::StrToFloatDef("x", 2.5, '.'), 2.5);
  EXPECT_DOUBLE_EQ(platform::StrToFloatDef("0.5", 2.5, '.'), 0.5);
}

// Past 15 digits the value is rounded, so 0.1 + 0.2 prints 0.3 and 999999999999999.9 becomes 1E15;
// exponent form begins below 0.0001 and at 1E15, with no plus sign and no leading zeros in the
// exponent.
TEST(FloatToStr, WritesTheGeneralFormatWith15Digits) {
  const struct {
    double value;
    char separator;
    const char* expected;
  } cases[] = {
      {0.0, '.', "0"},
      {12.0, '.', "12"},
      {100.0, '.', "100"},
      {0.1, '.', "0.1"},
      {0.1 + 0.2, '.', "0.3"},
      {-2.5, '.', "-2.5"},
      {1234.5, ',', "1234,5"},
      {1.0 / 3.0, '.', "0.333333333333333"},
      {2.0 / 3.0, '.', "0.666666666666667"},
      {0.0001, '.', "0.0001"},
      {0.00001, '.', "1E-5"},
      {1.5e-7, '.', "1.5E-7"},
      {1.5e-7, ',', "1,5E-7"},
      {-1e-10, '.', "-1E-10"},
      {123456789012345.0, '.', "123456789012345"},
      {1e15, '.', "1E15"},
      {1.25e15, '.', "1.25E15"},
      {999999999999999.9, '.', "1E15"},
      {1e20, '.', "1E20"},
      {std::numeric_limits<double>::infinity(), '.', "INF"},
      {-std::numeric_limits<double>::infinity(), '.', "-INF"},
      {std::nan(""), '.', "NAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FloatToStr(c.value, c.separator), c.expected) << c.value;
  }
}

// Fifteen digits keep a value to about one part in 1e14, so the tolerance scales with the value's
// size.
TEST(FloatToStr, ReadsBackThroughStrToFloat) {
  for (double value : {0.1, -123.456, 6553.5, 1e-9, 3.14159265358979, 1e100}) {
    const auto text = platform::FloatToStr(value, ',');
    const auto back = platform::TryStrToFloat(text, ',');
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_NEAR(*back, value, std::abs(value) * 1e-14) << text;
  }
}

// The width only pads and never cuts, as 4096 with 2 digits gives 1000; a negative value always
// prints all 16 digits of its 64-bit form.
TEST(IntToHex, PadsAndShowsNegativesAs64BitTwosComplement) {
  const struct {
    std::int64_t value;
    int digits;
    const char* expected;
  } cases[] = {
      {255, 2, "FF"},
      {255, 4, "00FF"},
      {0, 0, "0"},
      {0, 3, "000"},
      {0x1a2b, 0, "1A2B"},
      {4096, 2, "1000"},
      {-1, 2, "FFFFFFFFFFFFFFFF"},
      {-2, 4, "FFFFFFFFFFFFFFFE"},
      {std::numeric_limits<std::int64_t>::min(), 0, "8000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IntToHex(c.value, c.digits), c.expected) << c.value;
  }
}

// Exact ties go to the even neighbour on both signs; values beyond int64 clamp to its limits and
// NaN gives 0, and a large odd integer that a double holds exactly must pass through unchanged.
TEST(Round, RoundsHalfToEven) {
  const struct {
    double value;
    std::int64_t expected;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {0.49999, 0},
      {0.500001, 1},
      {2.6, 3},
      {-2.6, -3},
      {-2.4, -2},
      {7.0, 7},
      {4503599627370497.0, 4503599627370497},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Round(c.value), c.expected) << c.value;
  }
}

}  // namespace
