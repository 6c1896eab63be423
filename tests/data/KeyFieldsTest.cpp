// The key fields' text and hex forms and the number fields' readers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/KeyFields.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(KeyFields, HexIsWrittenInPairsWithALineFeedAfterEveryEighthByte) {
  // Three bytes end with no trailing space or line feed. With 24 bytes, each eighth byte is
  // followed by a line feed, after its space except at the very end.
  EXPECT_EQ(KeyHexText(Bytes{1, 2, 255}), "01 02 FF");
  Bytes all(24);
  for (std::size_t i = 0; i < 24; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(KeyHexText(all),
            "00 01 02 03 04 05 06 07 \n08 09 0A 0B 0C 0D 0E 0F \n10 11 12 13 14 15 16 17\n");
}

TEST(KeyFields, HexIsReadWhateverTheGrouping) {
  struct Case {
    const char* text;
    Bytes bytes;
    bool valid;
  };
  // Spaces, CR and LF between digits are skipped, and case does not matter. A lone last digit
  // becomes its own byte (C gives 0x0C). An empty text is a valid read of no bytes, while a
  // non-hex letter or a tab makes the read invalid.
  const Case cases[] = {
      {"AB CD", {0xAB, 0xCD}, true},
      {"ABCD", {0xAB, 0xCD}, true},
      {"AB\r\nCD", {0xAB, 0xCD}, true},
      {"ab\ncd", {0xAB, 0xCD}, true},
      {"ABC", {0xAB, 0x0C}, true},
      {"", {}, true},
      {"AG", {}, false},
      {"AB\tCD", {0xAB}, false},
  };
  for (const Case& c : cases) {
    const KeyHexRead read = ReadKeyHex(c.text);
    EXPECT_EQ(read.valid, c.valid) << c.text;
    if (c.valid) EXPECT_EQ(read.bytes, c.bytes) << c.text;
  }
}

TEST(KeyFields, AValueIsShownAsTextOnlyWhenItCanStandAsText) {
  struct Case {
    Bytes bytes;
    bool hex;
    const char* text;
  };
  Bytes ab(24, 0);
  ab[0] = 0x41;
  ab[1] = 0x42;
  Bytes control(24, 0);
  control[0] = 0x1F;
  Bytes halfCharacter(24, 0);
  halfCharacter[0] = 0xC3;
  Bytes afterZero(24, 0);
  afterZero[0] = 0x41;
  afterZero[2] = 0x42;
  Bytes czech(24, 0);
  czech[0] = 0xC4;
  czech[1] = 0x8D;  // "č"
  // Text is shown only when the bytes before the first zero are whole UTF-8 characters without
  // control bytes and nothing nonzero follows. Otherwise the hex of all 24 bytes is shown.
  const Case cases[] = {
      {ab, false, "AB"},
      {Bytes(24, 0), false, ""},
      {czech, false, "č"},
      {control, true, nullptr},
      {halfCharacter, true, nullptr},
      // The text form would lose the byte after the zero.
      {afterZero, true, nullptr},
  };
  for (const Case& c : cases) {
    const KeyShown shown = ShowKeyForm(c.bytes);
    EXPECT_EQ(shown.hex, c.hex);
    if (c.text) EXPECT_EQ(shown.text, c.text);
    // In hex form the shown text is exactly KeyHexText of the whole buffer, zeros included.
    if (c.hex) EXPECT_EQ(shown.text, KeyHexText(c.bytes));
  }
}

TEST(KeyFields, SwitchingKeepsWhatCannotBeConverted) {
  // Text longer than 24 bytes is cut to 24 when switched to hex.
  EXPECT_EQ(KeyTextToHex(std::string(30, 'A')), KeyHexText(Bytes(24, 0x41)));
  EXPECT_EQ(KeyHexToText("41 42"), std::optional<std::string>("AB"));
  // Switching hex to text gives nullopt for a zero or control byte inside, an unfinished UTF-8
  // sequence, or bad hex.
  EXPECT_EQ(KeyHexToText("41 00 42"), std::nullopt);
  EXPECT_EQ(KeyHexToText("41 0A 42"), std::nullopt);
  EXPECT_EQ(KeyHexToText("C3"), std::nullopt);
  EXPECT_EQ(KeyHexToText("4G"), std::nullopt);
}

TEST(KeyFields, TheColourCheckFollowsTheLimit) {
  struct Case {
    std::string text;
    bool hex;
    std::size_t limit;
    bool error;
  };
  // Text is measured in UTF-8 bytes, so 12 letters č make 24 bytes and fit, while 13 do not. The
  // same digits count as 17 text bytes but only 6 hex bytes.
  const Case cases[] = {
      {std::string(24, 'a'), false, 24, false},
      {std::string(25, 'a'), false, 24, true},
      {"čččččččččččč", false, 24, false},  // 24 bytes
      {"ččččččččččččč", false, 24, true},  // 26 bytes
      {"01 02 03 04 05 06", false, 6, true},
      {"01 02 03 04 05 06", true, 6, false},
      {"01 02 03 04 05 06 07", true, 6, true},
      {"0G", true, 24, true},
      {"01\t02", true, 24, true},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFieldInError(c.text, c.hex, c.limit), c.error) << c.text;
}

// Each pair is followed by a space, so the reader must accept a trailing separator.
std::string Pairs(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "A5 ";
  return text;
}

TEST(KeyFields, ReadingFillsTheBufferOrSaysWhy) {
  struct Case {
    std::string text;
    bool hex;
    bool lengthByte;
    KeyReadError error;
    Bytes start;  // the buffer's first bytes after a good read; the rest is 0
  };
  // 23 hex bytes plus a length byte fill all 24, since the length byte counts itself: 23 + 1 = 24.
  Bytes lengthAnd23(24, 0xA5);
  lengthAnd23[0] = 24;
  // In hex mode the length byte goes first and counts itself, so three bytes give {4, 1, 2, 3},
  // and 24 pairs need 25 bytes and fail. The text cases with lengthByte set expect no such byte.
  const Case cases[] = {
      {"", false, false, KeyReadError::None, {}},
      {"", false, true, KeyReadError::None, {}},
      {"AB", false, true, KeyReadError::None, {'A', 'B'}},
      {std::string(24, 'x'), false, false, KeyReadError::None, Bytes(24, 'x')},
      {"ččččččččččččč", false, false, KeyReadError::Length, {}},
      {"AB CD", true, false, KeyReadError::None, {0xAB, 0xCD}},
      {"01 02 03", true, true, KeyReadError::None, {4, 1, 2, 3}},
      {Pairs(24), true, false, KeyReadError::None, Bytes(24, 0xA5)},
      {Pairs(25), true, false, KeyReadError::Length, {}},
      {Pairs(23), true, true, KeyReadError::None, lengthAnd23},
      {Pairs(24), true, true, KeyReadError::Length, {}},
      {"0G", true, false, KeyReadError::Hex, {}},
      {"01\t02", true, false, KeyReadError::Hex, {}},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 24> buffer;
    // 0x99 appears in no expected buffer, so any byte the reader fails to set, including the zero
    // tail, shows up.
    buffer.fill(0x99);
    EXPECT_EQ(ReadKeyBytes(c.text, c.hex, c.lengthByte, buffer), c.error) << c.text;
    if (c.error != KeyReadError::None) continue;
    Bytes expected = c.start;
    expected.resize(24, 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), expected) << c.text;
  }
}

TEST(NumberFields, WholeNumbersReadAsPascalReadsThem) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Leading spaces or tabs are skipped but trailing ones are not. $, x and 0x mark hex, % binary
  // and & octal, with a sign allowed before the prefix. Hex may use all 32 bits, so $FFFFFFFF is
  // -1, while decimal 2147483648 overflows and fails.
  const Case cases[] = {
      {"12", 12},
      {" 12", 12},
      {"\t-12", -12},
      {"+7", 7},
      {"$1F", 31},
      {"x1F", 31},
      {"0x1F", 31},
      {"-$10", -16},
      {"%101", 5},
      {"&17", 15},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"12 ", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"2147483648", std::nullopt},
      {"%102", std::nullopt},
      {"&8", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPascalInt(c.text), c.value) << c.text;
}

TEST(NumberFields, DecimalsRoundExactlyHalfToEven) {
  struct Case {
    const char* text;
    int decimals;
    std::optional<std::int32_t> value;
  };
  // The value is scaled by 10^decimals and rounded. 0.25 gives 2.5 and rounds to 2, 0.75 gives 7.5
  // and rounds to 8, and 1.015 gives 101.5 and rounds to 102. 0.5451 gives 54.51, past half, so
  // 55. 300000000 × 10 exceeds the 32-bit range and fails.
  const Case cases[] = {
      {"0.25", 1, 2},
      {"0.75", 1, 8},
      {"0.35", 1, 4},
      {"3.5", 1, 35},
      {"0.545", 2, 54},
      {"1.015", 2, 102},
      {"0.5451", 2, 55},
      {"2", 1, 20},
      {".5", 1, 5},
      {"6553.5", 1, 65535},
      {"-0.25", 1, -2},
      {"2,5", 1, std::nullopt},
      {"12 ", 1, std::nullopt},
      {"", 1, std::nullopt},
      {".", 1, std::nullopt},
      {"1e2", 1, std::nullopt},
      {"300000000", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadScaledDecimal(c.text, c.decimals), c.value) << c.text;
  }
}

TEST(NumberFields, HexWithoutPrefixAndFixedPointTexts) {
  // Digits only: a prefix or a sign makes it fail.
  EXPECT_EQ(ReadPlainHex("0A"), 10);
  EXPECT_EQ(ReadPlainHex("ff"), 255);
  EXPECT_EQ(ReadPlainHex("$0A"), std::nullopt);
  EXPECT_EQ(ReadPlainHex("0x0A"), std::nullopt);
  EXPECT_EQ(ReadPlainHex("-1"), std::nullopt);
  EXPECT_EQ(ReadPlainHex(""), std::nullopt);

  // The number is divided by 10^decimals and written with exactly that many digits after the
  // point, padded with zeros, so 5 at 2 places is 0.05. Zero places gives no point.
  EXPECT_EQ(ScaledDecimalText(35, 1), "3.5");
  EXPECT_EQ(ScaledDecimalText(1, 1), "0.1");
  EXPECT_EQ(ScaledDecimalText(65535, 1), "6553.5");
  EXPECT_EQ(ScaledDecimalText(5, 2), "0.05");
  EXPECT_EQ(ScaledDecimalText(0, 1), "0.0");
  EXPECT_EQ(ScaledDecimalText(42, 0), "42");
  // RangeMessage takes the limits as text already formatted, so the caller chooses their decimal
  // form.
  EXPECT_EQ(RangeMessage("Čas relé", ScaledDecimalText(1, 1), ScaledDecimalText(65535, 1)),
            "Chyba - Čas relé (0.1-6553.5)");
}

}  // namespace
