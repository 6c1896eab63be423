/*
 * Checks the text helpers for unit data against tables of inputs and expected outputs. They cover
 * the names of event, record and card type codes and their reverse lookups, card ID byte counts
 * with hex extraction and numeric display forms, and chip label parsing. They also cover minute
 * and weekday mask texts and the decoding of BCD clock bytes into platform::TDateTime. Date cases
 * are built with the At helper and compared either as raw values or through the record and device
 * formatters, so these tests also lean on platform::TryEncodeDateTime and DecodeDateTime.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/UnitTexts.h"
#include "platform/DateTime.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One row of a code-to-name table: the numeric code and the exact text expected for it, checked
// both ways where the name reads back.
struct NameCase {
  std::int32_t code;
  const char* name;
};

// The 32-bit extremes probe overflow handling: kMin32 shows as ? (80000000) among card types, and
// kMax32 clamps to 24:00 in MinutesToTimeText.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// ---- names of codes ----

TEST(EventTypeName, NamesEveryCodeAndOnlyTheFirstThirteenReadBack) {
  // Codes 0 to 15 all have event names, but the reverse lookup gives the code back only for 0 to
  // 12; the names of 13, 14 and 15 give -1, so those three events cannot be found by name.
  const NameCase cases[] = {
      {0, "Karta"},           {1, "Master karta"},       {2, "iButton"},
      {3, "Master iButton"},  {4, "Start systému"},      {5, "Delete karta"},
      {6, "Delete iButton"},  {7, "Read karta"},         {8, "Read iButton"},
      {9, "Access karta"},    {10, "Access iButton"},    {11, "USB přístup"},
      {12, "Vorlen přístup"}, {13, "Otevření zařízení"}, {14, "Odchod"},
      {15, "Firmware"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EventTypeName(c.code), c.name);
    EXPECT_EQ(EventTypeFromName(c.name), c.code <= 12 ? c.code : -1) << c.name;
  }
}

TEST(RecordTypeName, NamesEveryTypeAndReadsItBack) {
  // Only these fifteen record types have names; the gaps 2, 3, 6, 8 and 10 and codes from 20 up
  // fall back to the hex form checked below.
  const NameCase cases[] = {
      {0, "Uživatel"},  {1, "Master"},     {4, "Start"},   {5, "Delete"},    {7, "Čtení"},
      {9, "Přístup"},   {11, "USB"},       {12, "Vorlen"}, {13, "Otevření"}, {14, "Odchod"},
      {15, "Firmware"}, {16, "Bluetooth"}, {17, "Data"},   {18, "Text"},     {19, "Havárie"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordTypeName(c.code), c.name);
    EXPECT_EQ(RecordTypeFromName(c.name), c.code) << c.name;
  }
}

// Card types are sparse: MiFare kinds from 1 to 10 without 9, reader kinds from 32 to 36, raw
// Wiegand from 48 to 56 and iButton at 64; every other code shows in hex.
TEST(CardTypeName, NamesEveryTypeAndReadsItBack) {
  const NameCase cases[] = {
      {1, "MiFare 1k"},    {2, "MiFare Pro"},    {3, "MiFare UL"},  {4, "MiFare 4k"},
      {5, "MiFare ProX"},  {6, "DesFire"},       {7, "MiFare 1k7"}, {8, "MiFare 4k7"},
      {10, "Jiná MiFare"}, {32, "RFID 125 kHz"}, {33, "Bluetooth"}, {34, "Wiegand26"},
      {35, "Wiegand34"},   {64, "iButton"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CardTypeName(c.code), c.name);
    EXPECT_EQ(CardTypeFromName(c.name), c.code) << c.name;
  }
  // The name shown for the card without an ID does not read back.
  EXPECT_EQ(CardTypeName(36), "- Jméno");
  EXPECT_EQ(CardTypeFromName("- Jméno"), -1);
  // Every raw Wiegand length shares one name, which reads back as the first.
  for (std::int32_t code = 48; code <= 56; ++code) EXPECT_EQ(CardTypeName(code), "WiegandRaw");
  EXPECT_EQ(CardTypeFromName("WiegandRaw"), 48);
}

// Unnamed codes render as "? (" plus uppercase hex padded to at least two digits; negative codes
// print as their 32-bit two's complement, so -1 gives FFFFFFFF and kMin32 gives 80000000.
TEST(CodeNames, ShowCodesWithoutANameInHex) {
  const NameCase events[] = {
      {16, "? (10)"}, {255, "? (FF)"}, {256, "? (100)"}, {-1, "? (FFFFFFFF)"}};
  for (const auto& c : events) EXPECT_EQ(EventTypeName(c.code), c.name);

  const NameCase records[] = {{2, "? (02)"},  {3, "? (03)"},  {6, "? (06)"},  {8, "? (08)"},
                              {10, "? (0A)"}, {20, "? (14)"}, {255, "? (FF)"}};
  for (const auto& c : records) EXPECT_EQ(RecordTypeName(c.code), c.name);

  const NameCase cards[] = {{0, "? (00)"},  {9, "? (09)"},           {11, "? (0B)"}, {31, "? (1F)"},
                            {37, "? (25)"}, {47, "? (2F)"},          {57, "? (39)"}, {63, "? (3F)"},
                            {65, "? (41)"}, {kMin32, "? (80000000)"}};
  for (const auto& c : cards) EXPECT_EQ(CardTypeName(c.code), c.name);
}

// Reverse lookups compare the whole text exactly: a changed letter case, a missing diacritic, a
// leading or trailing space or the hex fallback text each give -1 from all three tables.
TEST(CodeNames, FromNameIsExactAndCaseSensitive) {
  const char* unknown[] = {"",          "karta",     "KARTA",      "Karta ",
                           " Karta",    "? (10)",    "Uzivatel",   "uživatel",
                           "mifare 1k", "MiFare 1K", "Wiegandraw", "iButton "};
  for (const char* name : unknown) {
    EXPECT_EQ(EventTypeFromName(name), -1) << name;
    EXPECT_EQ(RecordTypeFromName(name), -1) << name;
    EXPECT_EQ(CardTypeFromName(name), -1) << name;
  }
  // Each table has its own names.
  EXPECT_EQ(EventTypeFromName("Master"), -1);
  EXPECT_EQ(RecordTypeFromName("Master karta"), -1);
  EXPECT_EQ(CardTypeFromName("Karta"), -1);
  // The same name can sit in two tables with different codes, so a caller must use the lookup that
  // matches the field it parses: Bluetooth is record type 16 but card type 33.
  EXPECT_EQ(RecordTypeFromName("Bluetooth"), 16);
  EXPECT_EQ(CardTypeFromName("Bluetooth"), 33);
}

// In these cases record types 0, 1, 5, 7 and 9 get a space and the card type name appended,
// including the hex form for an unnamed card type. Other named record types ignore the card type,
// and an unnamed record type gives only its own hex form.
TEST(RecordTypeCardName, AddsTheCardTypeToCardRolesOnly) {
  struct Case {
    std::int32_t recordType, cardType;
    const char* expected;
  };
  const Case cases[] = {
      {0, 1, "Uživatel MiFare 1k"},
      {1, 64, "Master iButton"},
      {5, 52, "Delete WiegandRaw"},
      {7, 32, "Čtení RFID 125 kHz"},
      {9, 1, "Přístup MiFare 1k"},
      {9, 9, "Přístup ? (09)"},
      {13, 1, "Otevření"},
      {4, 33, "Start"},
      {17, 30, "Data"},
      {19, 0, "Havárie"},
      {2, 1, "? (02)"},
      {20, 1, "? (14)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordTypeCardName(c.recordType, c.cardType), c.expected)
        << c.recordType << "/" << c.cardType;
  }
}

// ---- card IDs ----

TEST(CardIdByteCount, FollowsTheCardType) {
  // Named card types have fixed counts, while every type from 48 to 63 uses type minus 48, so 48
  // gives 0, 52 gives 4 and 63 gives 15 even though 57 to 63 have no name. The card without an ID
  // (36), the gaps and negative codes get the default of 7.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {1, 4},  {2, 7},   {3, 7},  {4, 4},  {5, 7},  {6, 7},  {7, 7},   {8, 7},  {9, 7},
      {10, 7}, {32, 5},  {33, 6}, {34, 3}, {35, 4}, {36, 7}, {48, 0},  {52, 4}, {56, 8},
      {57, 9}, {63, 15}, {64, 6}, {0, 7},  {47, 7}, {65, 7}, {255, 7}, {-1, 7},
  };
  for (const auto& [type, count] : cases) EXPECT_EQ(CardIdByteCount(type), count) << type;
}

TEST(CardIdToHex, TakesAsManyBytesAsTheTypeHas) {
  struct Case {
    Bytes bytes;
    const char* expected;
  };
  // Byte 0 is the card type and the ID follows it. In the first row, 52 means 4 ID bytes, so AB CD
  // EF 01 are printed as uppercase hex and the trailing 99s are ignored. An empty vector or a type
  // byte alone gives an empty text.
  const Case cases[] = {
      {{52, 0xAB, 0xCD, 0xEF, 0x01, 0x99, 0x99, 0x99}, "ABCDEF01"},
      {{1, 0x21, 0x43, 0x65, 0x87, 0xFF, 0xFF, 0xFF}, "21436587"},
      {{2, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, "01020304050607"},
      {{34, 0xab, 0x0c, 0xd0, 0xFF}, "AB0CD0"},
      {{32, 1, 2, 3, 4, 5, 6}, "0102030405"},
      {{64, 1, 2, 3, 4, 5, 6, 7}, "010203040506"},
      {{48, 0x11, 0x22}, ""},
      {{9, 1, 2, 3, 4, 5, 6, 7, 8}, "01020304050607"},
      // Types with more ID bytes than were given stop at the last byte.
      {{56, 1, 2, 3, 4, 5, 6, 7}, "01020304050607"},
      {{63, 1, 2, 3, 4, 5, 6, 7}, "01020304050607"},
      {{1, 0xAB}, "AB"},
      {{1}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CardIdToHex(c.bytes), c.expected) << c.expected;
}

TEST(FormatCardId, ShowsEachFormForLongAndShortIds) {
  struct Case {
    std::int32_t form;
    const char* hex;
    const char* expected;
  };
  // Form 1 and every form outside 2 to 5 return the hex unchanged, as do texts with a non-hex
  // digit. Form 2 prints the first of the last three bytes in decimal and the other two as one
  // 16-bit number: A1B2C3 gives 161 and 0xB2C3 = 45763. Forms 3 to 5 print a 32-bit value
  // zero-padded to ten digits. For form 5, 0A1B2C3D4E read from byte 5 down to byte 2 is
  // 0x4E3D2C1B = 1312631835, and 12345678 lacks byte 5, so it gives 0x00785634 = 7886388.
  const Case cases[] = {
      // Hardware ID, and any form without a meaning.
      {1, "0A1B2C3D4E", "0A1B2C3D4E"},
      {0, "0A1B2C3D4E", "0A1B2C3D4E"},
      {6, "0A1B2C3D4E", "0A1B2C3D4E"},
      {-1, "0A1B2C3D4E", "0A1B2C3D4E"},
      {1, "xyz", "xyz"},
      // Two numbers from the last three bytes.
      {2, "00A1B2C3", "161,45763"},
      {2, "A1B2C3", "161,45763"},
      {2, "a1b2c3", "161,45763"},
      {2, "0A1B2C3D4E", "44,15694"},
      {2, "FFFFFF", "255,65535"},
      {2, "A1B2", "161,178"},
      {2, "A1B", "161,11"},
      {2, "A1", "A1"},
      {2, "", ""},
      {2, "A1B2ZZ", "A1B2ZZ"},
      // The last four bytes.
      {3, "0A1B2C3D4E", "0455884110"},
      {3, "21436587", "0558065031"},
      {3, "FFFFFFFF", "4294967295"},
      {3, "1B2C", "0000006956"},
      {3, "", ""},
      {3, "0A1B2C3D4G", "0A1B2C3D4G"},
      // The first four bytes.
      {4, "0A1B2C3D4E", "0169552957"},
      {4, "0A1B2C3D4E5F60", "0169552957"},
      {4, "0A1B", "0000002587"},
      {4, "", ""},
      // Bytes 5, 4, 3, 2; what a short ID lacks are the high bytes.
      {5, "0A1B2C3D4E", "1312631835"},
      {5, "0A1B2C3D4E5F60", "1312631835"},
      {5, "12345678", "0007886388"},
      {5, "123456789", "0158881332"},
      {5, "1234", "0000000052"},
      {5, "12", "12"},
      {5, "", ""},
  };
  // An odd trailing digit counts as a byte of its own: in form 5, 123456789 has bytes 12 34 56 78
  // 09 and gives 0x09785634 = 158881332, and in form 2, A1B gives 161 and 11; a single byte is
  // left unchanged in forms 2 and 5.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCardId(c.form, c.hex), c.expected) << "form " << c.form << " of " << c.hex;
  }
}

TEST(ParseChipLabel, SplitsTheRoleFromTheCardType) {
  struct Case {
    const char* label;
    const char* role;
    const char* rest;
  };
  // The prefixes Master, Delete, Access and Read match in any letter case and show as Master,
  // Delete, Přístup and Čtení; Uživatel matches in any case too, Ž included. A matched prefix and
  // the one character after it are dropped, which is why MASTERkarta leaves arta, yet Uživatelka
  // is kept whole. A rest equal to karta in any case becomes RFID 125 kHz, and a label without a
  // role prefix stays whole under Uživatel.
  const Case cases[] = {
      {"MASTER karta", "Master", "RFID 125 kHz"},
      {"Master MiFare 1k", "Master", "MiFare 1k"},
      {"Delete iButton", "Delete", "iButton"},
      {"ACCESS iButton", "Přístup", "iButton"},
      {"access KaRtA", "Přístup", "RFID 125 kHz"},
      {"Read karta", "Čtení", "RFID 125 kHz"},
      {"READ MiFare UL", "Čtení", "MiFare UL"},
      {"Uživatel MiFare 1k", "Uživatel", "MiFare 1k"},
      {"UŽIVATEL karta", "Uživatel", "RFID 125 kHz"},
      {"uživatel Wiegand26", "Uživatel", "Wiegand26"},
      // Counted in characters: "Ž" is two bytes.
      {"Uživatel X", "Uživatel", "X"},
      {"Uživatelka", "Uživatel", "Uživatelka"},
      {"Sklad", "Uživatel", "Sklad"},
      {"karta", "Uživatel", "RFID 125 kHz"},
      {"karta 1", "Uživatel", "karta 1"},
      // Only the four prefixes are roles.
      {"Čtení MiFare 1k", "Uživatel", "Čtení MiFare 1k"},
      {"Přístup MiFare 1k", "Uživatel", "Přístup MiFare 1k"},
      {"MASTER", "Master", ""},
      {"MASTERkarta", "Master", "arta"},
      {"", "Uživatel", ""},
  };
  for (const auto& c : cases) {
    const ChipLabel parsed = ParseChipLabel(c.label);
    EXPECT_EQ(parsed.role, c.role) << c.label;
    EXPECT_EQ(parsed.rest, c.rest) << c.label;
  }
}

// Both checks must agree on every row: an even number of ASCII hex digits and nothing else. The
// empty text passes, while an odd count, a space, a 0x prefix or a multi-byte UTF-8 character
// fails, whatever its byte count.
TEST(IsHexText, WantsPairsOfHexDigits) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"abcd", true},
      {"0123456789ABCDEFabcdef", true},
      {"1G", false},
      {"ABC", false},
      {"A", false},
      {"12 34", false},
      {" 12", false},
      {"0x12", false},
      {"\xC3\xA9\x31", false},  // "é1": two characters, three bytes
      {"\xC3\xA9\xC3\xA9", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(IsHexText(text), expected) << text;
    EXPECT_EQ(IsHexByteText(text), expected) << text;
  }
}

// ---- minutes and days ----

TEST(MinutesToTimeText, ShowsHoursAndTwoDigitMinutes) {
  // Minutes are clamped to 0..1440 before splitting. So 545 gives 9 hours and 5 minutes, shown as
  // 9:05, anything above a day shows 24:00 and any negative value 0:00. Hours are unpadded and
  // minutes take two digits.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0:00"},       {9, "0:09"},     {59, "0:59"},     {60, "1:00"},    {545, "9:05"},
      {600, "10:00"},    {1439, "23:59"}, {1440, "24:00"},  {1441, "24:00"}, {2000, "24:00"},
      {kMax32, "24:00"}, {-5, "0:00"},    {kMin32, "0:00"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(MinutesToTimeText(minutes), text) << minutes;
}

TEST(DayMask, ConvertsToDigitsAndBack) {
  // Bit n of the mask is day n+1, listed in ascending order, and bits above the seventh are
  // dropped: 0x15 (bits 0, 2 and 4) gives 135 and 0x180 gives an empty text.
  const std::pair<std::int32_t, const char*> toText[] = {
      {0x00, ""},    {0x01, "1"},       {0x40, "7"},       {0x41, "17"},
      {0x15, "135"}, {0x7F, "1234567"}, {0xFF, "1234567"}, {0x180, ""},
  };
  for (const auto& [mask, text] : toText) EXPECT_EQ(DayMaskToText(mask), text) << mask;

  // Parsing skips spaces, order and repeated digits and ORs in each day's bit. Any other
  // character, including 0, 8, a comma or a tab, makes the whole result -1, while an empty or
  // all-space text is the empty mask 0.
  const std::pair<const char*, std::int32_t> toMask[] = {
      {"", 0},      {"   ", 0},  {"1 3 5", 0x15}, {"135", 0x15}, {"7654321", 0x7F},
      {"11", 0x01}, {"7", 0x40}, {"18", -1},      {"0", -1},     {"1,2", -1},
      {"1\t2", -1}, {"Po", -1},  {"1 3 x", -1},
  };
  for (const auto& [text, mask] : toMask) EXPECT_EQ(DayTextToMask(text), mask) << text;

  // All 128 seven-bit masks survive the trip to text and back, so the two functions stay inverse
  // over every valid mask.
  for (std::int32_t mask = 0; mask <= 0x7F; ++mask) {
    EXPECT_EQ(DayTextToMask(DayMaskToText(mask)), mask);
  }
}

// ---- dates ----

platform::TDateTime At(int year, int month, int day, int hour, int minute, int second) {
  return *platform::TryEncodeDateTime(year, month, day, hour, minute, second, 0);
}

// Both formatters print day and month unpadded and drop the seconds. A year from 0 to 99 shows as
// 2000 plus the year, while a year of 100 or more is left out, leaving the dot after the month.
TEST(FormatRecordTime, ShowsTheTwoDigitYearIn2000s) {
  const std::pair<platform::TDateTime, const char*> cases[] = {
      {At(24, 3, 5, 9, 7, 0), "5.3.2024 9:07"},
      {At(9, 3, 5, 9, 7, 0), "5.3.2009 9:07"},
      {At(10, 3, 5, 9, 7, 0), "5.3.2010 9:07"},
      {At(0, 1, 1, 0, 0, 0), "1.1.2000 0:00"},
      {At(0, 2, 29, 12, 0, 0), "29.2.2000 12:00"},
      {At(99, 12, 31, 23, 59, 59), "31.12.2099 23:59"},
      // A full year is not a unit's year and is left out.
      {At(100, 3, 5, 9, 7, 0), "5.3. 9:07"},
      {At(2024, 3, 5, 9, 7, 0), "5.3. 9:07"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(FormatRecordTime(value), text);
    EXPECT_EQ(FormatDeviceDateTime(value), text);
  }
}

// The form is day.month without a year, then hours:minutes.seconds with two-digit minutes and
// seconds.
TEST(FormatNowText, ShowsDayMonthAndTimeWithSeconds) {
  EXPECT_EQ(FormatNowText(At(2024, 3, 5, 9, 7, 4)), "5.3 9:07.04");
  EXPECT_EQ(FormatNowText(At(2024, 12, 31, 23, 59, 59)), "31.12 23:59.59");
  EXPECT_EQ(FormatNowText(At(2025, 1, 1, 0, 0, 0)), "1.1 0:00.00");

  // The no-argument overload reads the clock itself, and the calls before and after bracket it, so
  // the check holds even if the clock ticks between them.
  const std::string before = FormatNowText(platform::Now());
  const std::string now = FormatNowText();
  const std::string after = FormatNowText(platform::Now());
  EXPECT_TRUE(now == before || now == after) << now;
}

TEST(RecordDateTime, DecodesBcdBytesTwoToSeven) {
  // Bytes 0 and 1 are skipped, and bytes 2 to 7 are BCD year, month, day, hour, minute and second,
  // so 0x24 gives 24; the trailing bytes are ignored.
  const Bytes record = {9, 0x99, 0x24, 0x03, 0x05, 0x09, 0x07, 0x04, 1, 0xAB};
  EXPECT_EQ(platform::DecodeDateTime(RecordDateTime(record)),
            (platform::DateTimeParts{24, 3, 5, 9, 7, 4, 0}));
  EXPECT_EQ(FormatRecordTime(RecordDateTime(record)), "5.3.2024 9:07");
}

TEST(DeviceClockToDateTime, DecodesBcdBytesOneToFive) {
  // Byte 0 is skipped and bytes 1 to 5 give year to minute; the second is set to 0, and 0x77 and
  // 0x88 do not affect the result.
  const Bytes record = {0, 0x23, 0x04, 0x05, 0x09, 0x30, 0x77, 0x88};
  EXPECT_EQ(platform::DecodeDateTime(DeviceClockToDateTime(record)),
            (platform::DateTimeParts{23, 4, 5, 9, 30, 0, 0}));
  EXPECT_EQ(FormatDeviceDateTime(DeviceClockToDateTime(record)), "5.4.2023 9:30");
}

TEST(BcdClockBytes, UncheckedDigitsAndImpossibleDates) {
  struct Case {
    Bytes clock;  // year, month, day, hour, minute, second
    platform::TDateTime expected2015;
    platform::TDateTime expectedV1;  // the first five bytes, second 0
  };
  // Each byte decodes as high nibble times ten plus low nibble, with no digit check: 0x0A gives
  // 10, 0x1A gives 20 and 0xA0 gives year 100. A decoded date or time that does not exist gives 0,
  // such as February 29 in year 1 or minute 0x5A = 60. Second 0x60 = 60 fails only the 2015
  // record, since the device clock does not read the second.
  const Case cases[] = {
      {{0x00, 0x02, 0x29, 0x23, 0x59, 0x59}, At(0, 2, 29, 23, 59, 59), At(0, 2, 29, 23, 59, 0)},
      // A digit above 9 still counts ten times its nibble.
      {{0x24, 0x03, 0x0A, 0x09, 0x07, 0x04}, At(24, 3, 10, 9, 7, 4), At(24, 3, 10, 9, 7, 0)},
      {{0x24, 0x03, 0x05, 0x1A, 0x07, 0x04}, At(24, 3, 5, 20, 7, 4), At(24, 3, 5, 20, 7, 0)},
      {{0xA0, 0x03, 0x05, 0x09, 0x07, 0x04}, At(100, 3, 5, 9, 7, 4), At(100, 3, 5, 9, 7, 0)},
      // No such date or time.
      {{0x01, 0x02, 0x29, 0x00, 0x00, 0x00}, 0, 0},
      {{0x24, 0x00, 0x05, 0x09, 0x07, 0x04}, 0, 0},
      {{0x24, 0x13, 0x05, 0x09, 0x07, 0x04}, 0, 0},
      {{0x24, 0x1A, 0x05, 0x09, 0x07, 0x04}, 0, 0},
      {{0x24, 0x03, 0x00, 0x09, 0x07, 0x04}, 0, 0},
      {{0x24, 0x04, 0x31, 0x09, 0x07, 0x04}, 0, 0},
      {{0x24, 0x03, 0x05, 0x24, 0x07, 0x04}, 0, 0},
      {{0x24, 0x03, 0x05, 0x09, 0x5A, 0x04}, 0, 0},
      {{0x24, 0x03, 0x05, 0x09, 0x07, 0x60}, 0, At(24, 3, 5, 9, 7, 0)},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0},
  };
  for (const auto& c : cases) {
    // The 2015 record puts the clock at byte 2 and the device clock at byte 1, so the same six
    // bytes get a two-byte or a one-byte prefix.
    Bytes record2015 = {0, 1};
    record2015.insert(record2015.end(), c.clock.begin(), c.clock.end());
    EXPECT_EQ(RecordDateTime(record2015), c.expected2015) << FormatRecordTime(c.expected2015);

    Bytes recordV1 = {0};
    recordV1.insert(recordV1.end(), c.clock.begin(), c.clock.end());
    EXPECT_EQ(DeviceClockToDateTime(recordV1), c.expectedV1) << FormatRecordTime(c.expectedV1);
  }
}

TEST(BcdClockBytes, ShortRecordsGiveZero) {
  // A 2015 record needs 8 bytes and a device clock 6; one byte short, or empty, gives 0.
  const Bytes full2015 = {0, 1, 0x24, 0x03, 0x05, 0x09, 0x07, 0x04};
  EXPECT_NE(RecordDateTime(full2015), 0);
  EXPECT_EQ(RecordDateTime(Bytes(full2015.begin(), full2015.end() - 1)), 0);
  EXPECT_EQ(RecordDateTime(Bytes{}), 0);

  const Bytes fullV1 = {0, 0x23, 0x04, 0x05, 0x09, 0x30};
  EXPECT_NE(DeviceClockToDateTime(fullV1), 0);
  EXPECT_EQ(DeviceClockToDateTime(Bytes(fullV1.begin(), fullV1.end() - 1)), 0);
  EXPECT_EQ(DeviceClockToDateTime(Bytes{}), 0);
}

}  // namespace
