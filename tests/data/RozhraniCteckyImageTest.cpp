#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ReaderImage.h"
#include "data/RozhraniCteckyImage.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every field a value of its own, none of them 0, so that two fields that
// swap places or a field that slides onto a reserved byte show in the image.
TRozhraniCtecky SampleRecord() {
  TRozhraniCtecky r;
  r.TargetID = 7;
  r.TypCtecky = 3;
  r.Volby = 0x1A;
  r.AutoOpenTime = 25;
  r.CasRele = 30;
  r.sndAutoOpen = 17;
  r.sndOpen = 21;
  r.sndDenied = 22;
  r.DefaultLED = 2;
  r.DatoveLinky = 0xC4;
  r.PConfig = 5;
  r.CasLimitCtecky = 10;
  r.WiegandNextBit = 60;
  r.Nahrada = 34;
  r.ZmenaDelky = 12;
  r.Sifrovani = 6;
  r.PristupZamku = 8;
  r.ZpravaZJednotky = 136;
  r.Bitrate = 345600;
  r.DelkaKlavesnice = 4;
  r.CasKlavesnice = 40;
  r.CasLED = 20;
  r.Usporadani = {1,  2,  3,  -1, 5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, -32};
  r.Heslo = "tajne";
  r.Popis = "Hlavní vchod";
  for (std::size_t i = 0; i < r.CodeTable.size(); ++i) {
    r.CodeTable[i] = static_cast<std::uint8_t>(255 - i);
  }
  return r;
}

// The EEPROM image of SampleRecord, byte by byte.
Bytes SampleEeprom() {
  Bytes e = {0x00,                                                  // bus address
             0x07, 0x03, 0x1A, 0x19, 0x1E, 0x11, 0x15, 0x16, 0x02,  // 1-9
             0xC4, 0x05, 0x0A, 0x3C, 0x22, 0x0C, 0x06, 0x08, 0x88,  // 10-18
             0x80, 0x0D,                                            // 3456 hundreds
             0x04, 0x28, 0x14,                                      // 21-23
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // reserved
             0x01, 0x02, 0x03, 0xFF, 0x05, 0x06, 0x07, 0x08,        // arrangement
             0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
             0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0xE0};
  for (std::uint8_t b : {0x74, 0x61, 0x6A, 0x6E, 0x65}) e.push_back(b);  // "tajne"
  e.resize(80, 0x00);
  for (std::uint8_t b :
       {0x48, 0x6C, 0x61, 0x76, 0x6E, 0xC3, 0xAD, 0x20, 0x76, 0x63, 0x68, 0x6F, 0x64}) {
    e.push_back(b);  // "Hlavní vchod"
  }
  e.resize(96, 0x00);
  return e;
}

TEST(RozhraniCteckyImage, PacksEveryFieldAtItsOffset) {
  const TDevMemory image = PackRozhraniImage(SampleRecord());
  EXPECT_BYTES(SampleEeprom(), image.EEPROM);
  ASSERT_EQ(image.FLASH.size(), 256u);
  EXPECT_EQ(image.FLASH[0], 255);
  EXPECT_EQ(image.FLASH[255], 0);
}

TEST(RozhraniCteckyImage, UnpacksWhatItPacksIgnoringAddressAndReservedBytes) {
  TDevMemory image;
  image.EEPROM = SampleEeprom();
  image.EEPROM[0] = 40;
  for (std::size_t i = 24; i < 32; ++i) image.EEPROM[i] = 0xA5;
  image.FLASH = PackRozhraniImage(SampleRecord()).FLASH;
  TRozhraniCtecky record;
  UnpackRozhraniImage(record, image);
  EXPECT_EQ(record, SampleRecord());
}

TEST(RozhraniCteckyImage, ValuesThatDoNotFitTheirBytes) {
  TRozhraniCtecky r = SampleRecord();
  r.TargetID = 300;   // its low byte
  r.Bitrate = 9650;   // the remainder below 100 is lost
  r.Usporadani[31] = -128;
  const TDevMemory image = PackRozhraniImage(r);
  EXPECT_EQ(image.EEPROM[1], 44);
  EXPECT_EQ(image.EEPROM[19], 96);
  EXPECT_EQ(image.EEPROM[20], 0);
  EXPECT_EQ(image.EEPROM[63], 0x80);
  TRozhraniCtecky back;
  UnpackRozhraniImage(back, image);
  EXPECT_EQ(back.Bitrate, 9600);
  EXPECT_EQ(back.Usporadani[31], -128);
}

TEST(RozhraniCteckyImage, TextsFillTheirFieldAndAreCutAtAWholeCharacter) {
  struct Case {
    std::string text;
    Bytes field;
    std::string back;
  };
  const std::vector<Case> cases = {
      {"", Bytes(16, 0), ""},
      {"0123456789abcdef", Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c',
                                 'd', 'e', 'f'},
       "0123456789abcdef"},
      {"0123456789abcdefGHIJ", Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                     'c', 'd', 'e', 'f'},
       "0123456789abcdef"},
      // "č" would take bytes 15 and 16: it is left out whole.
      {"aaaaaaaaaaaaaaač",
       Bytes{'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 0},
       "aaaaaaaaaaaaaaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TRozhraniCtecky r;
    r.Heslo = c.text;
    r.Popis = c.text;
    const TDevMemory image = PackRozhraniImage(r);
    EXPECT_BYTES(c.field, Bytes(image.EEPROM.begin() + 64, image.EEPROM.begin() + 80));
    EXPECT_BYTES(c.field, Bytes(image.EEPROM.begin() + 80, image.EEPROM.end()));
    TRozhraniCtecky back;
    UnpackRozhraniImage(back, image);
    EXPECT_EQ(back.Heslo, c.back);
    EXPECT_EQ(back.Popis, c.back);
  }
}

TEST(RozhraniCteckyImage, ShortOrErasedImagesUnpackWithoutError) {
  TDevMemory erased;
  erased.EEPROM.assign(96, 0xFF);
  erased.FLASH.assign(256, 0xFF);
  TRozhraniCtecky record;
  UnpackRozhraniImage(record, erased);
  EXPECT_EQ(record.CasRele, 255);
  EXPECT_EQ(record.Usporadani[0], -1);
  EXPECT_EQ(record.Heslo.size(), 16u);

  TDevMemory shortImage;
  shortImage.EEPROM = {0, 9};
  UnpackRozhraniImage(record, shortImage);
  EXPECT_EQ(record.TargetID, 9);
  EXPECT_EQ(record.CasRele, 0);
  EXPECT_EQ(record.CodeTable, CodeTableArray{});
}

TEST(CodeTableFiles, AShortFileIsRefusedAndLeavesTheTable) {
  testing_support::TempFolder folder("codetable");
  CodeTableArray table{};
  table.fill(0x5A);
  const CodeTableArray before = table;

  EXPECT_EQ(ReadCodeTableFile(folder.Write("short.CodeTable", std::string(255, 'x')), table),
            CodeTableFile::kShort);
  EXPECT_EQ(table, before);
  EXPECT_EQ(ReadCodeTableFile(folder.PathOf("missing.CodeTable"), table), CodeTableFile::kFailed);
  EXPECT_EQ(table, before);
  const std::string overLimit = folder.Write("over.CodeTable", std::string(300, 'x'));
  EXPECT_EQ(ReadCodeTableFile(overLimit, table, 299), CodeTableFile::kTooLarge);
  EXPECT_EQ(table, before);
  EXPECT_EQ(ReadCodeTableFile(overLimit, table, 300), CodeTableFile::kRead);
  EXPECT_EQ(table[0], 'x');
  table = before;

  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 3));
  EXPECT_EQ(ReadCodeTableFile(folder.Write("long.CodeTable", bytes), table), CodeTableFile::kRead);
  EXPECT_EQ(table[1], 3);
  EXPECT_EQ(table[255], static_cast<std::uint8_t>(255 * 3));

  ASSERT_TRUE(WriteCodeTableFile(folder.PathOf("saved.CodeTable"), table, nullptr));
  CodeTableArray again{};
  EXPECT_EQ(ReadCodeTableFile(folder.PathOf("saved.CodeTable"), again), CodeTableFile::kRead);
  EXPECT_EQ(again, table);
}

TEST(CodeTableKey, PaddedWithZerosAndLeftAloneWhenMissingOrEmpty) {
  CodeTableArray table{};
  table.fill(7);
  const auto ini =
      platform::TIniFile::FromText("[A]\r\nCodeTable=0A1bZZ\r\nEmpty=\r\n[B]\r\nX=1\r\n");
  EXPECT_FALSE(ReadCodeTableKey(ini, "A", "Empty", table));
  EXPECT_FALSE(ReadCodeTableKey(ini, "B", "CodeTable", table));
  EXPECT_EQ(table[0], 7);
  EXPECT_TRUE(ReadCodeTableKey(ini, "A", "CodeTable", table));
  EXPECT_EQ(table[0], 0x0A);
  EXPECT_EQ(table[1], 0x1B);
  EXPECT_EQ(table[2], 0);  // not hex
  EXPECT_EQ(table[3], 0);  // padding
  EXPECT_EQ(CodeTableToHex(table).substr(0, 8), "0A1B0000");
  EXPECT_EQ(CodeTableToHex(table).size(), 512u);
}

}  // namespace
