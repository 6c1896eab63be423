#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HexFiles.h"
#include "comm/FirmwareUnit.h"
#include "comm/IntelHex.h"
#include "support/UnwrittenFifo.h"

namespace comm_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kFormatError[] = "Chyba formátu HEX souboru";
constexpr char kNoRecord[] = "Žádný záznam v HEX souboru";

class IntelHexTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHexTarget(kFirmwareGatel); }
  void TearDown() override { FreeHexImages(); }

  std::string Load(const std::string& text) {
    HexFileName = folder.Write("test.hex", text);
    std::string message = "not set";
    LoadHexFile(message);
    return message;
  }

  static Bytes Blank(std::size_t size) { return Bytes(size, 0xFF); }

  HexFolder folder;
};

// objcopy picks the record types by address: none below 64 KiB, segment
// records below 1 MiB, linear records above.
TEST_F(IntelHexTest, ObjcopyFilesLoadToTheirBinary) {
  struct Case {
    const char* what;
    std::size_t size;
    std::uint32_t offset;
    std::uint32_t flashEnd;
  };
  for (const Case c : {Case{"no extended records", 0x1000, 0, 0x1000},
                       Case{"odd size and offset", 0x2345, 0x123, 0x2468},
                       Case{"segment records across 64 KiB", 0x1A000, 0x4000, 0x1E000},
                       Case{"segment base 0x1000 and a start record", 100, 0x12345, 0x123A9},
                       Case{"a record split at 64 KiB", 100, 0xFFF8, 0x1005C},
                       // The last record ends at the limit and does not count.
                       Case{"the whole window", 0x20000, 0, 0x1FFF0}}) {
    SCOPED_TRACE(c.what);
    const Bytes binary = RandomBytes(c.size, c.offset + 7);
    ASSERT_EQ(Load(folder.Objcopy(binary, c.offset)), "");
    Bytes expected = Blank(0x20000);
    std::copy(binary.begin(), binary.end(), expected.begin() + c.offset);
    EXPECT_TRUE(FlashImage == expected);
    EXPECT_EQ(HexLowest, c.offset);
    EXPECT_EQ(HexFlashEnd, c.flashEnd);
    EXPECT_EQ(HexEepromLow, kHexNoData);
    EXPECT_EQ(HexEepromEnd, 0u);
    EXPECT_EQ(EepromImage, Bytes(256, 0));
  }
}

TEST_F(IntelHexTest, FlashEepromAndDataBeyondBothWindowsInOneFile) {
  const Bytes flash = RandomBytes(0x1234, 1);
  const Bytes eeprom = RandomBytes(200, 2);
  const Bytes beyond = RandomBytes(64, 3);
  // Linear base 0x8000 and above was taken as a negative address and passed
  // the window check.
  const std::string text =
      WithoutEnd(folder.Objcopy(flash, 0x800)) + WithoutEnd(folder.Objcopy(eeprom, 0xF00020)) +
      WithoutEnd(folder.Objcopy(beyond, 0x80000000)) +
      WithoutEnd(folder.Objcopy(beyond, 0xFFFFFFC0)) +
      WithoutEnd(folder.Objcopy(beyond, 0xF00100)) +
      // Ends past 4 GiB: wrapped, it would land at 0x10.
      Record(4, 0, {0xFF, 0xFF}) + Record(0, 0xFFF0, Bytes(32, 1)) + kEndRecord;
  ASSERT_EQ(Load(text), "");

  Bytes expectedFlash = Blank(0x20000);
  std::copy(flash.begin(), flash.end(), expectedFlash.begin() + 0x800);
  EXPECT_TRUE(FlashImage == expectedFlash);
  Bytes expectedEeprom(256, 0);
  std::copy(eeprom.begin(), eeprom.end(), expectedEeprom.begin() + 0x20);
  EXPECT_EQ(EepromImage, expectedEeprom);
  EXPECT_EQ(HexLowest, 0x800u);
  EXPECT_EQ(HexFlashEnd, 0x800u + 0x1234u);
  EXPECT_EQ(HexEepromLow, 0x20u);
  EXPECT_EQ(HexEepromEnd, 0x20u + 200u);
}

TEST_F(IntelHexTest, RecordsLandByTheirBases) {
  const Bytes a{1, 2, 3, 4};
  const Bytes b{5, 6};
  // Lower-case digits read like upper-case ones.
  std::string lower = Record(0, 0x0100, {0xAB, 0xCD, 0xEF});
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  const std::string text = lower + Record(2, 0, {0x10, 0x00}) + Record(0, 0x0010, a) +
                           Record(4, 0, {0x00, 0xF0}) + Record(0, 0x0010, b) +
                           Record(0, 0x0100, {9}) +      // 0xF00100: past the EEPROM
                           Record(5, 0, {0, 0, 0, 0}) +  // resets the bases
                           Record(0, 0x0200, {7}) + kEndRecord;
  ASSERT_EQ(Load(text), "");
  EXPECT_EQ(Bytes(FlashImage.begin() + 0x100, FlashImage.begin() + 0x103),
            Bytes({0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(Bytes(FlashImage.begin() + 0x10010, FlashImage.begin() + 0x10014), a);
  EXPECT_EQ(FlashImage[0x200], 7);
  EXPECT_EQ(Bytes(EepromImage.begin() + 16, EepromImage.begin() + 18), b);
  EXPECT_EQ(std::count(EepromImage.begin(), EepromImage.end(), 0), 254);
  EXPECT_EQ(HexLowest, 0x100u);
  EXPECT_EQ(HexFlashEnd, 0x10014u);
  EXPECT_EQ(HexEepromLow, 16u);
  EXPECT_EQ(HexEepromEnd, 18u);
}

TEST_F(IntelHexTest, FlashLimitKeepsDataButNotItsEnd) {
  SetHexTarget(kFirmwareGatel2015);
  const std::string text = Record(2, 0, {0x2A, 0xF0}) + Record(0, 0x00E0, Bytes(16, 0x11)) +
                           Record(0, 0x00F0, Bytes(16, 0x22)) + Record(0, 0x00D0, Bytes(16, 3)) +
                           Record(4, 0, {0x00, 0x00}) + Record(0, 0x1000, {1}) + kEndRecord;
  ASSERT_EQ(Load(text), "");
  EXPECT_EQ(FlashImage.size(), 0x2B000u);
  EXPECT_EQ(EepromImage.size(), 0u);
  EXPECT_EQ(FlashImage[0x2AFF0], 0x22);  // ends at 0x2B000: stored
  EXPECT_EQ(FlashImage[0x2AFE0], 0x11);  // ends at 0x2AFF0, the limit: stored
  EXPECT_EQ(FlashImage[0x2AFD0], 3);
  EXPECT_EQ(HexFlashEnd, 0x2AFE0u);
  EXPECT_EQ(HexLowest, 0x1000u);
}

TEST_F(IntelHexTest, NoFlashDataIsNoRecord) {
  EXPECT_EQ(Load(kEndRecord), kNoRecord);
  EXPECT_EQ(Load(""), kNoRecord);
  EXPECT_EQ(Load("\n\r\n"), kNoRecord);
  EXPECT_EQ(Load(Record(4, 0, {0x00, 0xF0}) + Record(0, 0, {1, 2}) + kEndRecord), kNoRecord);
  EXPECT_EQ(EepromImage[0], 1);
}

// A line without digits used to apply the previous record again; before the
// first record that was an empty record at address 0, which moved HexLowest.
TEST_F(IntelHexTest, LinesWithoutDigitsAreSkipped) {
  const std::string text =
      "\r\n:\n" + Record(0, 0x1000, {1, 2}) + "\n" + Record(0, 0x1002, {3}) + "   \n" + kEndRecord;
  ASSERT_EQ(Load(text), "");
  EXPECT_EQ(HexLowest, 0x1000u);
  EXPECT_EQ(HexFlashEnd, 0x1003u);
  EXPECT_EQ(FlashImage[0x1002], 3);
}

// Data at 0x100, a linear base of 0x10000, then data at 0x10010. A line with
// anything before its mark used to be skipped, which put the last byte at 0x10.
TEST_F(IntelHexTest, LineStartsAndEndsAndTheByteOrderMark) {
  const auto file = [](const std::string& bom, const std::string& beforeMark,
                       const std::string& eol, const std::string& bomBeforeSecond = "") {
    return bom + ":020100000102FA" + eol + bomBeforeSecond + beforeMark + ":020000040001F9" + eol +
           " \t" + eol + ":0100100003EC" + eol + ":00000001FF" + eol;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"LF", file("", "", "\n"), ""},
      {"CR LF", file("", "", "\r\n"), ""},
      {"CR alone", file("", "", "\r"), ""},
      {"byte-order mark", file(bom, "", "\r\n"), ""},
      {"byte-order mark on the second line", file("", "", "\n", bom), kFormatError},
      {"space before the mark", file("", " ", "\n"), kFormatError},
      {"tab before the mark", file("", "\t", "\r\n"), kFormatError},
      {"NUL before the mark", file("", std::string(1, '\0'), "\n"), kFormatError},
      {"letter before the mark", file("", "x", "\n"), kFormatError},
      {"a blank in place of the mark", file("", "", "\n").replace(16, 1, " "), kFormatError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.text), c.message);
    EXPECT_EQ(FlashImage[0x100], 1);
    EXPECT_EQ(FlashImage[0x101], 2);
    EXPECT_EQ(FlashImage[0x10], 0xFF) << "nothing at an address the file does not give";
    EXPECT_EQ(FlashImage[0x10010], c.message[0] == '\0' ? 3 : 0xFF);
    if (c.message[0] == '\0') {
      EXPECT_EQ(HexLowest, 0x100u);
      EXPECT_EQ(HexFlashEnd, 0x10011u);
    }
  }
}

TEST_F(IntelHexTest, MalformedFilesAreRejected) {
  const std::string good = Record(0, 0x0000, {1, 2, 3, 4});
  std::string badChecksum = good;
  badChecksum[badChecksum.size() - 2] = badChecksum[badChecksum.size() - 2] == '0' ? '1' : '0';
  // Characters between '0' and 'f' that are no hex digits used to count as digits.
  std::string notDigit = good;
  notDigit[9] = '@';
  std::string beyondF = good;
  beyondF[11] = 'G';
  std::string shortLine = good;
  shortLine.erase(shortLine.size() - 3, 2);  // one byte less than the count says
  const std::string longLine = good.substr(0, good.size() - 1) + "00\n";
  const std::string oddDigits = good.substr(0, good.size() - 1) + "0\n";

  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"bad checksum", Record(0, 0x40, {9}) + badChecksum + kEndRecord, kFormatError},
      {"'@' as a digit", notDigit + kEndRecord, kFormatError},
      {"'G' as a digit", beyondF + kEndRecord, kFormatError},
      {"line shorter than its count", shortLine + kEndRecord, kFormatError},
      {"line longer than its count", longLine + kEndRecord, kFormatError},
      {"odd number of digits", oddDigits + kEndRecord, kFormatError},
      {"only a count", ":10\n" + kEndRecord, kFormatError},
      {"FLASH data past the window",
       Record(2, 0, {0x10, 0x00}) + Record(0, 0xFFF0, Bytes(32, 1)) + kEndRecord, kFormatError},
      {"segment record with one byte", Record(2, 0, {0x10}) + good + kEndRecord, kFormatError},
      {"linear record with three bytes", Record(4, 0, {0, 0, 0}) + good + kEndRecord, kFormatError},
      {"missing end record", good, kFormatError},
      {"binary garbage", std::string(1, '\0') + "12\xFF:\x01\n\x7F", kFormatError},
      {"empty file", "", kNoRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.text), c.message);
  }
}

TEST_F(IntelHexTest, ReadingStopsAtTheFirstBadRecord) {
  std::string bad = Record(0, 0x20, {5, 6});
  bad[10] = '4';  // the data no longer matches the checksum
  const std::string text = Record(0, 0x10, {1, 2}) + bad + Record(0, 0x30, {7}) + kEndRecord;
  EXPECT_EQ(Load(text), kFormatError);
  EXPECT_EQ(FlashImage[0x10], 1);
  EXPECT_EQ(FlashImage[0x11], 2);
  EXPECT_EQ(FlashImage[0x20], 0xFF);
  EXPECT_EQ(FlashImage[0x30], 0xFF);
}

TEST_F(IntelHexTest, OnlyTheFirst255CharactersOfALineCount) {
  // 123 data bytes need 257 characters: the record is cut and no longer whole.
  EXPECT_EQ(Load(Record(0, 0, Bytes(123, 1)) + kEndRecord), kFormatError);
  EXPECT_EQ(Load(Record(0, 0, Bytes(122, 1)) + kEndRecord), "");
}

// The message says why. Nor is a pipe nobody writes into waited on, nor a
// file larger than any firmware read at all.
TEST_F(IntelHexTest, AFileThatCannotBeOpenedGivesAMessageWithTheReason) {
  const testing_support::UnwrittenFifo fifo(folder.Path("roura.hex"));
  std::filesystem::create_directory(folder.Path("slozka.hex"));
  const std::string large = folder.Path("velky.hex");
  std::filesystem::resize_file(folder.Write("velky.hex", ""), 8 * 1024 * 1024 + 1);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {folder.Path("missing.hex"), ": soubor nebo složka neexistuje."},
      {folder.Path("slozka.hex"), ": je to složka."},
      {fifo.Path(), ": není to obyčejný soubor."},
      {"/dev/zero", ": není to obyčejný soubor."},
      {large, "\nSoubor je větší než 8 MB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HexFileName = c.path;
    std::string message;
    EXPECT_NO_THROW(LoadHexFile(message));
    EXPECT_EQ(message, "Nelze otevřít soubor " + c.path + c.reason);
  }
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "the open waited for a writer";
}

// The largest window a device has, filled by a file written one byte a record
// with CR LF line ends, the most a real firmware file takes for it.
TEST_F(IntelHexTest, TheLargestImageWrittenAtItsMostWastefulIsRead) {
  SetHexTarget(kFirmwareGatel2015);
  const Bytes binary = RandomBytes(kFirmwareGatel2015.flashSize, 11);
  std::string text;
  const auto add = [&text](std::string line) {
    line.insert(line.size() - 1, 1, '\r');
    text += line;
  };
  for (std::uint32_t address = 0; address < binary.size(); ++address) {
    if (address % 0x10000 == 0) add(Record(4, 0, {0, static_cast<std::uint8_t>(address >> 16)}));
    add(Record(0, static_cast<std::uint16_t>(address), {binary[address]}));
  }
  add(kEndRecord);
  EXPECT_EQ(Load(text), "");
  EXPECT_TRUE(FlashImage == binary);
}

TEST_F(IntelHexTest, FreeHexImagesEmptiesBoth) {
  ASSERT_EQ(Load(Record(0, 0, {1}) + kEndRecord), "");
  ASSERT_FALSE(FlashImage.empty());
  FreeHexImages();
  EXPECT_TRUE(FlashImage.empty());
  EXPECT_TRUE(EepromImage.empty());
}

}  // namespace
}  // namespace comm_test
