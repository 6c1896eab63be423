/*
 * Checks the codec for the 194-byte ConfigBlock2015 and the text helpers around it.
 * SampleKonfigurace gives every mapped field a distinct value, and SampleBlock spells out the
 * bytes expected at each offset. Encoding is compared byte for byte, and decoding must rebuild the
 * same entry. Further cases cover text cutting, control bytes, signed and 16-bit values, and the
 * reading and writing of tenths, times, day masks, signed lists and message hex.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Gatel2015Block.h"
#include "support/Hex.h"

namespace {

TKonfigurace SampleKonfigurace() {
  TKonfigurace k;
  k.DevID = 13;
  k.OznamID = 254;
  // Two bytes, low byte first: 0x34, 0x12 at offsets 2-3.
  k.CasZamku = 0x1234;
  k.Nesmazatelnych = 5;
  k.AutoOpen = 25;
  k.OpenSound = 1;
  k.BadCardSound = 2;
  k.AutoOpenSound = 3;
  k.MasterModeTimeout = 10;
  k.Hlasitost = 200;
  k.Config1 = 0x4A0D;
  k.Config2 = 0x01020304;
  k.Pristup = 3;
  k.KHeslo = "heslo";
  k.KPopis = "Vstup A";
  k.TypCtecky1 = 1;
  k.TypCtecky2 = 8;
  k.BTPin = "1234";
  k.ZvukZakazanehoCasu = 4;
  // -1 travels as the single byte 0xFF at offset 80, followed by 65535 as 0xFF, 0xFF at 81-82.
  k.ClockAdj = -1;
  k.DisconnectBluetooth = 65535;
  k.CompareCount = 255;
  k.OpenConfig = 2;
  k.OpenFrom = 480;
  k.OpenTo = 1020;
  k.OpenDays = 0x1F;
  k.Usporadani1 = {1, 2, 3, 4, -5, 0, 0, 0};
  k.Usporadani2 = {-128, 127, 0, 0, 0, 0, 0, 8};
  k.Maska = 0xA5;
  k.MemSize = 3;
  // Byte 3 of a message is its length counted from byte 0, so 7 covers bytes 0-6 of this 16-byte
  // field.
  k.ZpravaOtevreni = {1, 2, 255, 7, 0, 9, 0xAB};
  k.ZpravaZavreni = {1, 3, 255, 6, 0, 5};
  // These two arrays are stored interleaved from offset 140. Element i of OteviraniZarizeni sits
  // at 140 + 2i and of OteviraniPrikazy at 141 + 2i, so element 7 lands at 154-155 as 200, 1.
  k.OteviraniZarizeni = {10, 11, 0, 0, 0, 0, 0, 200};
  k.OteviraniPrikazy = {7, 8, 0, 0, 0, 0, 0, 1};
  k.SifrovaneOtevreni = 0x1FE;  // only the low byte reaches the unit
  k.OpenByteID = 0x20;
  k.OpenByteValue = 0x21;
  k.ZarizeniHavarie = 99;
  k.OTZarizeni = {255, 254, 253, 252, 0, 0, 0, 40};
  k.Skupina = {600, 5940, 0, 0};
  k.SkupinaOd = {0, 60, 0, 0};
  k.SkupinaDo = {1440, 3660, 0, 0};
  k.InfoAccept = 10;
  k.InfoDeny = 1;
  return k;
}

// Written from the block's offset table.
std::vector<std::uint8_t> SampleBlock() {
  std::vector<std::uint8_t> b(194, 0);
  const auto put = [&b](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t v : bytes) b[at++] = v;
  };
  put(0, {13, 254, 0x34, 0x12, 5, 25, 1, 2, 3, 10, 200});
  put(11, {0x0D, 0x4A, 0x00, 0x00});
  put(15, {0x04, 0x03, 0x02, 0x01});
  put(19, {3});
  put(20, {'h', 'e', 's', 'l', 'o'});
  put(36, {'V', 's', 't', 'u', 'p', ' ', 'A'});
  put(68, {1, 8});
  put(70, {'1', '2', '3', '4'});
  put(79, {4, 0xFF, 0xFF, 0xFF, 0xFF, 2});
  // 480 = 0x01E0 and 1020 = 0x03FC go low byte first at 85-88, then OpenDays at 89.
  put(85, {0xE0, 0x01, 0xFC, 0x03, 0x1F});
  put(90, {1, 2, 3, 4, 0xFB, 0, 0, 0});
  put(98, {0x80, 0x7F, 0, 0, 0, 0, 0, 8});
  put(106, {0xA5, 3});
  put(108, {1, 2, 255, 7, 0, 9, 0xAB});
  put(124, {1, 3, 255, 6, 0, 5});
  put(140, {10, 7, 11, 8});
  put(154, {200, 1});
  put(156, {0xFE, 0x20, 0x21, 99});
  put(160, {255, 254, 253, 252, 0, 0, 0, 40});
  // 16-bit words, low byte first: 600 = 0x0258, 5940 = 0x1734, and below 60 = 0x003C, 1440 =
  // 0x05A0 and 3660 = 0x0E4C.
  put(168, {0x58, 0x02, 0x34, 0x17, 0, 0, 0, 0});
  put(176, {0, 0, 60, 0, 0, 0, 0, 0});
  put(184, {0xA0, 0x05, 0x4C, 0x0E, 0, 0, 0, 0});
  put(192, {10, 1});
  return b;
}

std::vector<std::uint8_t> Encoded(const TKonfigurace& k) {
  ConfigBlock2015 block;
  // Filling with 0xEE first makes any byte the encoder leaves unwritten show up, since SampleBlock
  // expects 0 in all text and message padding.
  block.fill(0xEE);
  EncodeConfigBlock2015(k, block);
  return {block.begin(), block.end()};
}

TEST(Gatel2015Block, EncodesEveryByteByTheOffsetTable) {
  EXPECT_BYTES(SampleBlock(), Encoded(SampleKonfigurace()));
}

TEST(Gatel2015Block, DecodesTheBlockBackIntoTheEntry) {
  const std::vector<std::uint8_t> bytes = SampleBlock();
  ConfigBlock2015 block;
  std::copy(bytes.begin(), bytes.end(), block.begin());
  TKonfigurace k;
  k.CasPriblizeni = 7;  // a first-generation field stays as it was
  // Decode writes the mapped fields into k in place and also returns heslo and popis in the entry.
  const DecodedEntry2015 entry = DecodeConfigBlock2015(block, k);

  TKonfigurace expected = SampleKonfigurace();
  // Only the low byte 0xFE of 0x1FE was stored, so that is what comes back.
  expected.SifrovaneOtevreni = 0xFE;
  expected.CasPriblizeni = 7;
  EXPECT_EQ(k, expected);
  EXPECT_EQ(entry.heslo, "heslo");
  EXPECT_EQ(entry.popis, "Vstup A");
}

TEST(Gatel2015Block, TextsAreCutAtTheirFieldAndCharacterBoundary) {
  TKonfigurace k;
  // 19 characters for the 16-byte field at 20: only the first 16 are kept.
  k.KHeslo = "0123456789abcdefXYZ";
  // 31 ASCII bytes and a two-byte character that would cross byte 32.
  k.KPopis = std::string(31, 'p') + "č";
  // Nine characters for the field at 70-78: eight are kept and byte 78 stays 0.
  k.BTPin = "123456789";
  const std::vector<std::uint8_t> b = Encoded(k);
  EXPECT_EQ(std::string(b.begin() + 20, b.begin() + 36), "0123456789abcdef");
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 67), std::string(31, 'p'));
  // Byte 67 is the last of the 32-byte field at 36. The two-byte letter is dropped whole, so that
  // byte stays 0.
  EXPECT_EQ(b[67], 0);
  EXPECT_EQ(std::string(b.begin() + 70, b.begin() + 78), "12345678");
  EXPECT_EQ(b[78], 0);
}

TEST(Gatel2015Block, DescriptionOfTwentyCharactersComesBackWhole) {
  TKonfigurace k;
  k.KPopis = "Hlavní vchod budovy";  // 20 characters, 21 bytes
  k.KHeslo = "he\x01slo";
  // The literal is split so that \x05 ends its escape; written as one, \x0534 would be read as a
  // single hex escape.
  k.BTPin = "12\x05" "34";
  ConfigBlock2015 block;
  EncodeConfigBlock2015(k, block);
  TKonfigurace back;
  const DecodedEntry2015 entry = DecodeConfigBlock2015(block, back);
  EXPECT_EQ(entry.popis, "Hlavní vchod budovy");
  EXPECT_EQ(back.KPopis, "Hlavní vchod budovy");
  // Control bytes are skipped in the password, while the PIN ends at one.
  EXPECT_EQ(entry.heslo, "heslo");
  EXPECT_EQ(back.BTPin, "12");
}

TEST(Gatel2015Block, SignedAndWideValuesTravelAsTheirLowBits) {
  // Each ClockAdj in the signed byte range comes back unchanged through its one stored byte. 65535
  // fills both bytes of CasZamku.
  for (const std::int32_t adj : {-128, -1, 0, 127}) {
    TKonfigurace k;
    k.ClockAdj = adj;
    k.CasZamku = 65535;
    ConfigBlock2015 block;
    EncodeConfigBlock2015(k, block);
    EXPECT_EQ(block[block2015::kCasZamku], 0xFF);
    EXPECT_EQ(block[block2015::kCasZamku + 1], 0xFF);
    TKonfigurace back;
    DecodeConfigBlock2015(block, back);
    EXPECT_EQ(back.ClockAdj, adj);
    EXPECT_EQ(back.CasZamku, 65535);
  }
}

TEST(Gatel2015Texts, TenthsUseAPointWhateverTheLocale) {
  // Tenths are written with one decimal and a point: 65535 becomes 6553.5.
  EXPECT_EQ(TenthsText(65535), "6553.5");
  EXPECT_EQ(TenthsText(30), "3.0");
  EXPECT_EQ(TenthsText(0), "0.0");
  struct Case {
    const char* text;
    std::optional<std::int32_t> tenths;
  };
  // Half a tenth rounds to the even neighbour: 0.05 is 0.5 tenths, giving 0, and 0.15 is 1.5
  // tenths, giving 2. A comma, an empty text, a trailing point, a letter and a sign all expect
  // nullopt.
  for (const Case& c : std::vector<Case>{{"6553.5", 65535},
                                         {"0.05", 0},  // half rounds to even
                                         {"0.15", 2},
                                         {"0.151", 2},
                                         {"3", 30},
                                         {".5", 5},
                                         {"3,5", std::nullopt},
                                         {"", std::nullopt},
                                         {"1.", std::nullopt},
                                         {"a", std::nullopt},
                                         {"-1", std::nullopt}}) {
    EXPECT_EQ(ParseTenths(c.text), c.tenths) << c.text;
  }
}

TEST(Gatel2015Texts, TimesGroupsDaysListsAndMessages) {
  // A time at or past 1440 minutes shows as 24:00, so 1499 (24:59) loses its minutes. 485 = 8 × 60
  // + 5 gives 8:05.
  EXPECT_EQ(OpenTimeText(1499), "24:00");
  EXPECT_EQ(OpenTimeText(1440), "24:00");
  EXPECT_EQ(OpenTimeText(485), "8:05");
  struct GroupCase {
    std::int32_t minutes;
    std::int32_t maxHours;
    std::string text;
  };
  // GroupTimeText caps at maxHours:60, that is maxHours × 60 + 60 minutes: 6000 for 99 and 3660
  // for 60. Larger values show the same cap, and 5941 = 99 × 60 + 1 gives 99:01.
  for (const GroupCase& c : std::vector<GroupCase>{{0, 99, "0:00"},
                                                   {485, 60, "8:05"},
                                                   {5941, 99, "99:01"},
                                                   {6000, 99, "99:60"},
                                                   {6001, 99, "99:60"},
                                                   {65535, 99, "99:60"},
                                                   {3659, 60, "60:59"},
                                                   {3660, 60, "60:60"},
                                                   {3661, 60, "60:60"}}) {
    EXPECT_EQ(GroupTimeText(c.minutes, c.maxHours), c.text) << c.minutes;
  }
  // Parsing accepts the capped form itself and nothing past it: with a limit of 60, both 61:00 and
  // 60:61 fail.
  EXPECT_EQ(ParseGroupTime("99:60", 99), 6000);
  EXPECT_EQ(ParseGroupTime("60:60", 60), 3660);
  EXPECT_EQ(ParseGroupTime("61:00", 60), std::nullopt);
  EXPECT_EQ(ParseGroupTime("60:61", 60), std::nullopt);
  // Hours and minutes are checked against the two given limits, and both sides of a colon need
  // digits.
  EXPECT_EQ(ParseHoursMinutes("24:59", 24, 59), 1499);
  EXPECT_EQ(ParseHoursMinutes("60:60", 60, 60), 3660);
  EXPECT_EQ(ParseHoursMinutes("100:00", 99, 60), std::nullopt);
  EXPECT_EQ(ParseHoursMinutes("1200", 24, 59), std::nullopt);
  EXPECT_EQ(ParseHoursMinutes("8:", 24, 59), std::nullopt);

  // Each digit 1 to 7 sets bit (digit − 1) and other characters are ignored. Here 7 and 1 give
  // bits 6 and 0, which is 0x41.
  EXPECT_EQ(OpenDaysFromText("x7-a1"), 0x41);
  EXPECT_EQ(OpenDaysFromText(""), 0);

  EXPECT_EQ(ParseSignedList("3,2,1"), (std::array<std::int8_t, 8>{3, 2, 1, 0, 0, 0, 0, 0}));
  // An empty item counts as 0, and anything after the eighth value is ignored. A bad item before
  // that, or 128 outside the signed byte range, fails the whole list.
  EXPECT_EQ(ParseSignedList("1,,-5,1,1,1,1,1,garbage"),
            (std::array<std::int8_t, 8>{1, 0, -5, 1, 1, 1, 1, 1}));
  EXPECT_EQ(ParseSignedList(""), std::nullopt);
  EXPECT_EQ(ParseSignedList("1,x"), std::nullopt);
  EXPECT_EQ(ParseSignedList("128"), std::nullopt);
  const std::array<std::int8_t, 8> values{3, 2, 1, 0, 0, 0, 0, -128};
  EXPECT_EQ(SignedListText(values), "3,2,1,0,0,0,0,-128");

  std::array<std::uint8_t, 16> message{1, 2, 255, 7, 0, 9, 0xAB, 0x55};
  // A length of 7 shows bytes 0-6 and leaves 0x55 out; the next case shows that a length of 5
  // gives no text.
  EXPECT_EQ(MessageHexText(message), "0102FF070009AB");
  message[3] = 5;
  EXPECT_EQ(MessageHexText(message), "");
  message[3] = 200;  // at most the 16 bytes the field holds
  EXPECT_EQ(MessageHexText(message).size(), 32u);
}

}  // namespace
