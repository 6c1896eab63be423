/*
 * Checks the row table that maps record members to bytes of a device image with EEPROM and FLASH
 * parts, and to setting keys. One shared table built by Table() drives packing, unpacking and the
 * start values of a new record. Each row's place, bit slice, start value or codec is therefore
 * tested in both directions. Smaller tests cover the helpers the table rests on: number placement,
 * bit slices, key ordering, array elements, and the rule that keeps bits no check box shows.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/FieldTable.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A record with one member of every kind a row can name.
struct Sample {
  std::int32_t Number = 0;
  std::int32_t Options = 0;
  std::uint16_t Word = 0;
  // No row of Table() names Small, so the unpack test expects the 0x44 it held beforehand to
  // survive.
  std::uint8_t Small = 0;
  // Targets and Commands share EEPROM bytes 7-12, alternating. Targets sits at 7, 9 and 11, and
  // Commands at 8, 10 and 12, as the packed bytes in PacksEveryFormAtItsPlace show.
  std::array<std::uint8_t, 3> Targets{};
  std::array<std::uint8_t, 3> Commands{};
  std::array<std::int8_t, 2> Arrangement{};
  std::string Name;
  std::string Extra;  // packed by a codec of its own

  friend bool operator==(const Sample&, const Sample&) = default;
};

std::string Pin() {
  return "1234";
}

// The layout the tests below check by hand is a 16-byte EEPROM and a 4-byte FLASH. Options has
// three rows: its whole byte at 6, bit 1, and a 4-bit slice. In a new record their start values
// apply in row order.
FieldTable<Sample> Table() {
  return {
      .eepromBytes = 16,
      .flashBytes = 4,
      .rows = {
          {.member = &Sample::Number, .image = ImageScaled(1, 2, 100)},
          {.member = &Sample::Word, .image = ImageBigEndian(3, 3)},
          {.member = &Sample::Options, .image = ImageByte(6), .newUnit = 5},
          {.member = &Sample::Options, .bits = Bit(1)},
          {.member = &Sample::Options, .bits = {4, 4}, .newUnit = 0xA},
          {.member = &Sample::Targets, .image = ImageBytes(7, 2)},
          {.member = &Sample::Commands, .image = ImageBytes(8, 2), .newUnit = CountFromOne},
          {.member = &Sample::Name, .image = ImageText(13, 3), .newUnit = Pin},
          {.member = &Sample::Arrangement, .image = FlashBytes(0)},
          {.member = &Sample::Extra,
           .image = ImageCustom(),
           .codec = {[](const Sample& r, TDevMemory& image) {
                       // Writes only the length of Extra. The unpack side turns that count back
                       // into as many 'x' letters, so a round trip keeps the length and not the
                       // characters.
                       image.FLASH[3] = static_cast<std::uint8_t>(r.Extra.size());
                     },
                     [](Sample& r, const TDevMemory& image) {
                       // Reads the count from FLASH byte 3. The unpack test gives only 2 FLASH
                       // bytes and expects Extra to come back empty.
                       r.Extra.assign(image.FLASH[3], 'x');
                     }}},
      }};
}

TEST(FieldTable, NumberPlacesWithTheirWidthOrderAndScale) {
  struct Case {
    const char* name;
    ImagePlace place;
    std::int32_t value;
    Bytes stored;  // bytes 0-3
    std::int32_t back;
  };
  // A scaled place divides by the factor on the way in and multiplies on the way out. 9650 / 100 =
  // 96 (0x60) reads back as 9600, so the remainder is lost. 576000 / 100 = 5760 = 0x1680 is stored
  // low byte first.
  const std::vector<Case> cases = {
      {"byte keeps the low 8 bits", ImageByte(1), 300, {0x00, 0x2C, 0x00, 0x00}, 44},
      {"word, low byte first", ImageWord(0), 0x1234, {0x34, 0x12, 0x00, 0x00}, 0x1234},
      {"hundreds", ImageScaled(0, 2, 100), 576000, {0x80, 0x16, 0x00, 0x00}, 576000},
      {"hundreds lose the remainder", ImageScaled(0, 2, 100), 9650, {0x60, 0x00, 0x00, 0x00},
       9600},
      {"24-bit big-endian", ImageBigEndian(1, 3), 0x012345, {0x00, 0x01, 0x23, 0x45}, 0x012345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh zeroed buffer for each case means bytes outside the place must stay 0, and the
    // 4-byte expected rows check that.
    Bytes memory(4, 0);
    PutImageNumber(memory, c.place, c.value);
    EXPECT_BYTES(c.stored, memory);
    EXPECT_EQ(GetImageNumber(memory, c.place), c.back);
  }
}

TEST(FieldTable, SlicesOfANumberLeaveTheOtherBits) {
  // 0xA5 is 1010 0101 in binary, so bit 2 is set and bit 1 is clear. The {4, 4} slice of 0x35 is
  // its upper nibble 3, and an empty slice stands for the whole value.
  EXPECT_EQ(SliceOf(0xA5, Bit(2)), 1);
  EXPECT_EQ(SliceOf(0xA5, Bit(1)), 0);
  EXPECT_EQ(SliceOf(0x35, {4, 4}), 3);
  EXPECT_EQ(SliceOf(0x35, {}), 0x35);
  // Setting bit 1 of 0xA5 gives 0xA7, and clearing bit 0 gives 0xA4. All other bits stay as they
  // were.
  EXPECT_EQ(WithSlice(0xA5, Bit(1), 1), 0xA7);
  EXPECT_EQ(WithSlice(0xA5, Bit(0), 0), 0xA4);
  EXPECT_EQ(WithSlice(0x35, {4, 4}, 0x1A), 0xA5);  // only the slice's bits of the part
  // An empty slice replaces the whole value.
  EXPECT_EQ(WithSlice(0x35, {}, 7), 7);
}

TEST(FieldTable, PacksEveryFormAtItsPlace) {
  Sample r;
  r.Number = 1234;  // 12 hundreds
  r.Word = 0xBEEF;
  r.Options = 0x5A;
  r.Targets = {1, 2, 3};
  r.Commands = {7, 8, 9};
  r.Arrangement = {-1, 5};
  r.Name = "aščb";  // a, then two 2-byte letters: only "aš" fits 3 bytes
  r.Extra = "abc";
  // Expected EEPROM: 1234 / 100 = 12 at bytes 1-2 (0x0C, 0x00); 0xBEEF as 3 big-endian bytes at
  // 3-5 with a leading 0x00; the byte 0x5A at 6. Expected FLASH: -1 and 5 as 0xFF, 0x05, byte 2
  // left 0, and byte 3 the length 3 from Extra's codec.
  const TDevMemory image = PackFields(Table(), r);

  const Bytes eeprom = {0x00, 0x0C, 0x00, 0x00, 0xBE, 0xEF, 0x5A,  // 0-6
                        0x01, 0x07, 0x02, 0x08, 0x03, 0x09,        // pairs 7-12
                        0x61, 0xC5, 0xA1};                         // "aš"
  EXPECT_BYTES(eeprom, image.EEPROM);
  EXPECT_BYTES((Bytes{0xFF, 0x05, 0x00, 0x03}), image.FLASH);
}

TEST(FieldTable, UnpacksEveryFormAndCountsMissingBytesAsZero) {
  TDevMemory image;
  // Bytes 1-2 hold 0x60 = 96 hundreds, giving 9600. Bytes 3-5 hold 0x010203, of which the 16-bit
  // Word keeps 0x0203. Byte 6, 0xF3, is Options.
  image.EEPROM = {0xEE, 0x60, 0x00, 0x01, 0x02, 0x03, 0xF3,
                  0x0A, 0x0B, 0x14, 0x15, 0x1E, 0x1F,
                  0x68, 0x69};  // one byte short: the text ends there
  image.FLASH = {0x80, 0x7F};   // the codec's byte 3 is missing: 0
  Sample r;
  r.Small = 0x44;  // in no image
  r.Extra = "old";
  UnpackFields(Table(), r, image);

  Sample expected;
  expected.Number = 9600;
  expected.Word = 0x0203;  // 0x010203 kept in 16 bits
  expected.Options = 0xF3;
  expected.Targets = {0x0A, 0x14, 0x1E};
  expected.Commands = {0x0B, 0x15, 0x1F};
  // FLASH bytes 0x80 and 0x7F read back as the signed bytes -128 and 127.
  expected.Arrangement = {-128, 127};
  expected.Small = 0x44;
  expected.Name = "hi";
  expected.Extra = "";
  EXPECT_EQ(r, expected);
}

TEST(FieldTable, ANewRecordTakesTheRowsValuesInTheirOrder) {
  const Sample r = NewFieldRecord(Table());
  // The word's 5, then its high nibble set by the next row; the bit row
  // without a value of its own leaves bit 1 alone.
  EXPECT_EQ(r.Options, 0xA5);
  // CountFromOne numbers the elements 1, 2, 3. Pin gives Name all four characters even though its
  // image text is 3 bytes, so a start value is not cut to the image. Rows without a start value
  // leave zeros.
  EXPECT_EQ(r.Commands, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(r.Name, "1234");
  EXPECT_EQ(r.Targets, (std::array<std::uint8_t, 3>{}));
  EXPECT_EQ(r.Number, 0);
}

// Each key carries an order number, and RowsInKeyOrder sorts by it rather than by row position.
// Rows without that key are skipped: Word has no settings key and Name no list key.
TEST(FieldTable, KeysComeInTheirFilesOrderAndRowsWithoutAKeyAreLeftOut) {
  FieldTable<Sample> table;
  table.rows = {
      {.member = &Sample::Number, .settings = {"Third", 3}, .list = {"B", 2, 0}},
      {.member = &Sample::Word, .list = {"A", 1, 0}},
      {.member = &Sample::Name, .settings = {"First", 1}},
      {.member = &Sample::Small, .settings = {"Second", 2}, .list = {"C", 3, 0}},
  };
  std::vector<std::string> settings;
  // The member pointer picks which of a row's two keys to sort by, so one helper serves both.
  for (const auto* row : RowsInKeyOrder(table, &FieldRow<Sample>::settings)) {
    settings.push_back(row->settings.key);
  }
  std::vector<std::string> list;
  for (const auto* row : RowsInKeyOrder(table, &FieldRow<Sample>::list)) {
    list.push_back(row->list.key);
  }
  EXPECT_EQ(settings, (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(list, (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace

namespace {

TEST(FieldTable, AnArrayElementIsANumberOfItsOwn) {
  // Wraps element 1 of Targets as a member of its own. It reads and writes as a plain number, and
  // 300 is stored as its low 8 bits, 44.
  const ElementMember<Sample> second(&Sample::Targets, 1);
  Sample r;
  r.Targets = {7, 200, 9};
  EXPECT_EQ(MemberNumber(r, FieldMember<Sample>(second)), 200);
  SetMemberNumber(r, FieldMember<Sample>(second), 300);  // the low 8 bits
  EXPECT_EQ(r.Targets, (std::array<std::uint8_t, 3>{7, 44, 9}));
  // Not a byte list: shown and stored as one number.
  EXPECT_TRUE(MemberBytes(r, FieldMember<Sample>(second)).empty());
}

TEST(FieldTable, BitsWithoutACheckBoxKeepTheirStoredValue) {
  FieldTable<Sample> table{.rows = {
                               {.member = &Sample::Options, .bits = Bit(0),
                                .control = CheckBox("A")},
                               {.member = &Sample::Options, .bits = Bit(2),
                                .control = CheckBox("B")},
                               {.member = &Sample::Number, .bits = Bit(0)},
                           }};
  Sample stored;
  stored.Options = 0xF0F0 | 0x1;
  stored.Number = 0xFF;
  Sample edited;
  edited.Options = 0x4;  // the boxes: A off, B on
  // Number has a bit row but no check box, so its edited value 1 must survive.
  edited.Number = 1;
  // Only bits 0 and 2 of Options have boxes. Those two bits come from the edited record (0 and 1)
  // and every other bit from the stored 0xF0F1, giving 0xF0F0 | 0x4 = 0xF0F4.
  KeepBitsWithoutBox(table, stored, edited);
  EXPECT_EQ(edited.Options, 0xF0F0 | 0x4);
  EXPECT_EQ(edited.Number, 1) << "a number without boxes is left";
}

}  // namespace
