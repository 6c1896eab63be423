/*
 * Checks the pure rules behind the card dialog without any widgets. These rules turn a time of day
 * into minutes, give the ID length each card type needs, turn an ID typed in one of three forms
 * into the plain hexadecimal ID, and decide whether OK may be pressed. Each table row pairs an
 * input with its expected result. A null expectation means the input must be refused and the
 * output string left untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/CardRecords.h"
#include "gatel/v2015/Karta2015Rules.h"

namespace {

// These are positions in the dialog's card-type list. The unit test shows item 9 reading "RFID 125
// kHz" and item 14 reading "WiegandRaw".
constexpr int kMiFare1k = 0;
constexpr int kMiFarePro = 1;
constexpr int kRfid = 9;
constexpr int kIButton = 10;
constexpr int kWiegand26 = 12;
constexpr int kWiegandRaw = 14;

TEST(Karta2015Rules, TimeTextToMinutes) {
  const struct {
    const char* text;
    std::int32_t minutes;
  } cases[] = {
      {"", kTimeLeftOpen}, {"-", kTimeLeftOpen}, {"0:00", 0},  {"7:05", 425},  {"24:00", 1440},
      {"24:30", 1440},     {"25:00", -1},        {"7:60", -1}, {"7", -1},      {":30", -1},
      {"7:", -1},          {"7:30:15", 450},     {"x:10", -1}, {"7:3a", -1},   {"-1:00", -1},
      {" 7:00", -1},       {"23:59", 1439},
  };
  // "7:05" gives 7*60+5 = 425, and "24:30" is capped at 1440. "7:30:15" uses only hours and
  // minutes, giving 450. An empty text or "-" leaves the time open rather than failing, and a
  // leading space or a missing part is refused as -1.
  for (const auto& c : cases) EXPECT_EQ(TimeTextToMinutes(c.text), c.minutes) << '"' << c.text << '"';
}

TEST(Karta2015Rules, IdByteCountFollowsTheTypeList) {
  EXPECT_EQ(IdByteCount(kMiFare1k, ""), 4);
  EXPECT_EQ(IdByteCount(kMiFarePro, ""), 7);
  EXPECT_EQ(IdByteCount(kRfid, ""), 5);
  EXPECT_EQ(IdByteCount(kIButton, ""), 6);
  EXPECT_EQ(IdByteCount(kWiegand26, ""), 3);
  EXPECT_EQ(IdByteCount(13, ""), 4);
  EXPECT_EQ(IdByteCount(kWiegandRaw, "ABCDE"), 2) << "half the text's length, whole part";
  EXPECT_EQ(IdByteCount(-1, "AB"), -1) << "no type chosen comes back as it is";
}

TEST(Karta2015Rules, EnteredIdsConvertToThePlainId) {
  const struct {
    int type;
    int form;
    const char* text;
    const char* plain;  // nullptr: refused
  } cases[] = {
      {kMiFare1k, kIdFormTwoNumbers, "12,345", "000C0159"},
      {kWiegand26, kIdFormTwoNumbers, "12,345", "0C0159"},
      {kMiFarePro, kIdFormTwoNumbers, "12,345", "000000000C0159"},
      {kMiFare1k, kIdFormTwoNumbers, "12, 345", "000C0159"},
      {kMiFare1k, kIdFormTwoNumbers, "256,1", nullptr},
      {kMiFare1k, kIdFormTwoNumbers, "1,65536", nullptr},
      {kMiFare1k, kIdFormTwoNumbers, "12", nullptr},
      {kMiFare1k, kIdFormTwoNumbers, ",5", nullptr},
      {kMiFare1k, kIdFormTwoNumbers, "1,2,3", nullptr},
      {kMiFare1k, kIdFormTwoNumbers, "-1,5", nullptr},
      {kWiegand26, kIdFormDecimal, "3000000000", "D05E00"},
      {kRfid, kIdFormDecimal, "3000000000", "00B2D05E00"},
      {kMiFare1k, kIdFormDecimal, "4294967295", "FFFFFFFF"},
      {kMiFare1k, kIdFormDecimal, "4294967296", nullptr},
      {kMiFare1k, kIdFormDecimal, "12a", nullptr},
      {kMiFare1k, kIdFormHardware, "0a1b 2c3d", "0a1b2c3d"},
      {kMiFare1k, kIdFormHardware, "0A1B2C", nullptr},
      {kMiFare1k, kIdFormHardware, "0A1B2C3G", nullptr},
      {kIButton, kIdFormHardware, "0102030405AB", "0102030405AB"},
      {kWiegandRaw, kIdFormHardware, "AB", "AB"},
      {kWiegandRaw, kIdFormHardware, "0102030405060A", "0102030405060A"},
      // A card record holds 7 ID bytes, and an ID of none is no card.
      {kWiegandRaw, kIdFormHardware, "", nullptr},
      {kWiegandRaw, kIdFormHardware, "0102030405060708", nullptr},
      {kWiegandRaw, kIdFormHardware, "ABC", nullptr},
      {kWiegandRaw, kIdFormDecimal, "7", nullptr},
      {-1, kIdFormHardware, "01020304", nullptr},
  };
  // With two numbers, 12 becomes byte 0C and 345 becomes 0159. The result is then padded on the
  // left with zeros to the type's byte count: 8 digits for MiFare 1k, 6 for Wiegand26 and 14 for
  // MiFare Pro. A decimal number keeps only its low bytes, so 3000000000 = B2D05E00 keeps D05E00
  // for three bytes and gains a leading 00 for five.
  for (const auto& c : cases) {
    // This sentinel shows that a refused ID leaves the output string as it was.
    std::string plain = "unchanged";
    const bool accepted = ConvertEnteredId(c.type, c.form, c.text, plain);
    // The hardware form drops spaces, keeps letter case and needs exactly two hex digits per byte.
    // WiegandRaw accepts any even digit count from 2 to 14, but not the decimal form.
    EXPECT_EQ(accepted, c.plain != nullptr) << c.type << " / " << c.form << " / " << c.text;
    EXPECT_EQ(plain, c.plain ? c.plain : "unchanged") << c.text;
  }
}

TEST(Karta2015Rules, OkNeedsATypeAnIdAndReadableTimes) {
  // OK needs all checks at once: a chosen type, an ID of the right length for it, and both times
  // readable or left open.
  EXPECT_TRUE(CardEntriesValid(kMiFare1k, kIdFormHardware, "01020304", "0:00", "24:00"));
  EXPECT_TRUE(CardEntriesValid(kMiFare1k, kIdFormHardware, "01020304", "", "-"));
  EXPECT_FALSE(CardEntriesValid(-1, kIdFormHardware, "01020304", "0:00", "24:00"));
  EXPECT_FALSE(CardEntriesValid(kMiFare1k, kIdFormHardware, "010203", "0:00", "24:00"));
  EXPECT_FALSE(CardEntriesValid(kMiFare1k, kIdFormHardware, "01020304", "7", "24:00"));
  EXPECT_FALSE(CardEntriesValid(kMiFare1k, kIdFormHardware, "01020304", "0:00", "25:00"));
}

}  // namespace
