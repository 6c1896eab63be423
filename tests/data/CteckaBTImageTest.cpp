/*
 * Tests how PackBTImage lays a TCteckaBT record out as a TDevMemory image and how UnpackBTImage
 * reads one back, plus the number-list and device-ID helpers. The EEPROM part is a fixed 136-byte
 * layout compared byte for byte against SampleEeprom. The FLASH part is a 256-byte code table
 * followed by 16-byte device entries, an end mark of 0xFF bytes and padding. Unpacking fills the
 * target record in place, keeping fields the image does not hold and refusing short images.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/CteckaBTImage.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every field a value of its own, none of them 0, so that two fields that
// swap places or a field that slides onto the reserved byte show in the image.
TCteckaBT SampleRecord() {
  TCteckaBT r;
  r.Oznamovat = 7;
  r.Sifrovani = 1;
  r.Volby = 0x25;
  r.Volby2 = 0x42;
  r.AutoOpen = 25;
  r.CasRele = 50;
  r.DefaultLED = 2;
  r.BTAuth = 4;
  r.BTFeatures = 0x2A5B;
  r.BTServices = 0x80;
  r.BTPower = 3;
  r.Nahrada = 33;
  r.PristupZamku = 5;
  r.ZpravaZJednotky = 153;
  r.SifrovaneOtevreni = 9;
  r.Preposilat = 18;
  r.SifrovaniSeznamu = 13;
  r.OpenCommand = 0x0B;
  r.OpenParam = 0x17;
  r.ZmenaDelky = 6;
  r.CasBT = 30;
  r.ZpravaOtevreni = {0x04, 0x05, 0xFF, 0x06, 0x00, 0x11};
  r.ZpravaZavreni = {0x04, 0x06, 0xFF, 0x07, 0x00, 0x12, 0x34};
  r.DefinovanaZprava = {0x01, 0x02, 0x03, 0x06, 0x04, 0x05};
  r.Heslo = "tajne";
  r.Popis = "Vrátnice";
  r.BTPin = "123456";
  r.CilOdesilaniID = {1, 2, 3, 4, 5, 6, 7, 8};
  r.CilPrikazOtevreni = {10, 20, 40, 50, 60, 70, 80, 30};
  // Every table byte differs, 255 down to 0, so a table shifted by one shows in the FLASH check.
  for (std::size_t i = 0; i < r.CodeTable.size(); ++i) {
    r.CodeTable[i] = static_cast<std::uint8_t>(255 - i);
  }
  return r;
}

// The EEPROM image of SampleRecord, byte by byte.
Bytes SampleEeprom() {
  // Offsets 1 to 22 hold one byte per setting, except BTFeatures, whose 0x2A5B is stored low byte
  // first as 5B 2A; byte 23 is reserved and the opening message starts at 24.
  Bytes e = {0x00,                                      // bus address
             0x07, 0x01, 0x25, 0x42, 0x19, 0x32, 0x02,  // 1-7
             0x04, 0x5B, 0x2A, 0x80, 0x03, 0x21, 0x05,  // 8-14
             0x99, 0x09, 0x12, 0x0D, 0x0B, 0x17, 0x06,  // 15-21
             0x1E, 0x00,                                // 22, reserved
             0x04, 0x05, 0xFF, 0x06, 0x00, 0x11};       // opening message
  // Each zero resize pads to where the next field begins: closing message at 40, password at 56,
  // description at 72, PIN at 96, the two eight-byte target lists at 104 and 112, the defined
  // message at 120, 136 bytes in all.
  e.resize(40, 0);
  for (std::uint8_t b : {0x04, 0x06, 0xFF, 0x07, 0x00, 0x12, 0x34}) e.push_back(b);
  e.resize(56, 0);
  for (std::uint8_t b : {0x74, 0x61, 0x6A, 0x6E, 0x65}) e.push_back(b);  // "tajne"
  e.resize(72, 0);
  for (std::uint8_t b : {0x56, 0x72, 0xC3, 0xA1, 0x74, 0x6E, 0x69, 0x63, 0x65}) {
    e.push_back(b);  // "Vrátnice"
  }
  e.resize(96, 0);
  for (std::uint8_t b : {0x31, 0x32, 0x33, 0x34, 0x35, 0x36}) e.push_back(b);  // "123456"
  e.resize(104, 0);
  for (std::uint8_t b : {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 40, 50, 60, 70, 80, 30}) e.push_back(b);
  for (std::uint8_t b : {0x01, 0x02, 0x03, 0x06, 0x04, 0x05}) e.push_back(b);
  e.resize(136, 0);
  return e;
}

TKartaCteckyBT Device(const std::string& id) {
  return {
      .Vstup = 2, .OdeslaniID = 0x85, .PrikazOtevreni = 0x03, .Typ = 33, .Volby = 0x21, .ID = id};
}

TEST(CteckaBTImage, TheSettingsPackToTheirBytesAndBack) {
  const TDevMemory image = PackBTImage(SampleRecord());
  EXPECT_BYTES(SampleEeprom(), image.EEPROM);

  TCteckaBT read;
  UnpackBTImage(read, image);
  EXPECT_EQ(read, SampleRecord());
}

TEST(CteckaBTImage, TheFlashLengthFollowsTheListsEndMark) {
  struct Case {
    std::size_t devices;
    std::size_t length;
    std::size_t endMark;  // where the 0xFF bytes start; the length when none
  };
  // The length is the table, the entries and one 16-byte 0xFF end mark, rounded up to a multiple
  // of 32: two devices give 256 + 32 + 16 = 304, padded to 320 with 0xFF from 288. With 256
  // devices the entries alone reach 4352 and no end mark is written.
  for (const Case& c : {Case{0, 288, 256}, Case{1, 288, 272}, Case{2, 320, 288}, Case{3, 320, 304},
                        Case{12, 480, 448}, Case{255, 4352, 4336}, Case{256, 4352, 4352}}) {
    SCOPED_TRACE(c.devices);
    TCteckaBT record = SampleRecord();
    record.Zarizeni.assign(c.devices, Device("A1B2C3D4E5F6"));
    const TDevMemory image = PackBTImage(record);
    ASSERT_EQ(image.FLASH.size(), c.length);
    for (std::size_t at = 0; at < 256; ++at) ASSERT_EQ(image.FLASH[at], 255 - at) << at;
    for (std::size_t at = c.endMark; at < c.length; ++at) ASSERT_EQ(image.FLASH[at], 0xFF) << at;
    if (c.devices > 0) {
      // The last entry's input byte, not an end mark.
      EXPECT_EQ(image.FLASH[256 + 16 * (c.devices - 1)], 2);
    }
    // SampleRecord holds no devices, so the count read back can come only from the FLASH list.
    TCteckaBT read = SampleRecord();
    UnpackBTImage(read, image);
    EXPECT_EQ(read.Zarizeni.size(), c.devices);
  }
}

TEST(CteckaBTImage, AnEntryIsSixteenBytesWithItsIdPaddedWithF) {
  for (const char* id : {"A1B2C3D4E5F6", "a1b2c3d4e5f6"}) {
    SCOPED_TRACE(id);
    TCteckaBT record = SampleRecord();
    record.Zarizeni = {Device(id)};
    const TDevMemory image = PackBTImage(record);
    const Bytes entry(image.FLASH.begin() + 256, image.FLASH.begin() + 272);
    // The first three bytes are Vstup, OdeslaniID and PrikazOtevreni; the twelve hex digits pack
    // into six bytes, a lowercase ID packs the same and reads back uppercase.
    EXPECT_EQ(entry, (Bytes{0x02, 0x85, 0x03, 0x21, 0, 0, 0, 0, 0x21, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5,
                            0xF6, 0xFF}));
    TCteckaBT read;
    UnpackBTImage(read, image);
    ASSERT_EQ(read.Zarizeni.size(), 1u);
    EXPECT_EQ(read.Zarizeni[0], Device("A1B2C3D4E5F6"));
  }
}

TEST(CteckaBTImage, TextsAreCutAtTheirFieldsAndKeepAFullPassword) {
  TCteckaBT record = SampleRecord();
  record.Heslo = "0123456789ABCDEFGHIJ";
  TDevMemory image = PackBTImage(record);
  // The 20-character password keeps its first 16 bytes, filling its field with no terminator, and
  // the description at 72 is not overwritten.
  EXPECT_EQ(
      Bytes(image.EEPROM.begin() + 56, image.EEPROM.begin() + 72),
      Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'}));
  EXPECT_EQ(image.EEPROM[72], 0x56);  // the description follows unharmed
  TCteckaBT read;
  UnpackBTImage(read, image);
  EXPECT_EQ(read.Heslo, "0123456789ABCDEF");
}

TEST(CteckaBTImage, UnpackingKeepsWhatTheUnitDoesNotHold) {
  TCteckaBT record;
  record.PopisOdesilaniID[0] = "Recepce";
  record.PopisPrikazOtevreni[7] = "Závora";
  record.CodeTable.fill(0x5A);
  record.Zarizeni = {Device("000000000001")};
  // 200 bytes of FLASH is shorter than the code table.
  TDevMemory image{SampleEeprom(), Bytes(200, 0x11)};
  UnpackBTImage(record, image);
  // The descriptions have no place in the image, so unpacking leaves them as they were, while
  // Oznamovat is read from byte 1.
  EXPECT_EQ(record.PopisOdesilaniID[0], "Recepce");
  EXPECT_EQ(record.PopisPrikazOtevreni[7], "Závora");
  EXPECT_EQ(record.Oznamovat, 7);
  // A FLASH shorter than a code table keeps the table and gives no list.
  EXPECT_EQ(record.CodeTable[0], 0x5A);
  EXPECT_TRUE(record.Zarizeni.empty());
}

TEST(CteckaBTImage, AShortImageIsNotReadPastItsEnd) {
  // 256 bytes of table and 8 of an entry: no whole entry.
  Bytes flash(264, 0x00);
  TCteckaBT record;
  UnpackBTImage(record, TDevMemory{SampleEeprom(), flash});
  EXPECT_TRUE(record.Zarizeni.empty());
  EXPECT_EQ(record.CodeTable[5], 0x00);

  // An EEPROM short of 136 bytes leaves the record as it was.
  TCteckaBT kept = SampleRecord();
  Bytes eeprom = SampleEeprom();
  eeprom.resize(135);
  // Byte 1 is changed so that any read of this short image would show in Oznamovat; the equality
  // below proves nothing was taken.
  eeprom[1] = 99;
  UnpackBTImage(kept, TDevMemory{eeprom, flash});
  EXPECT_EQ(kept, SampleRecord());

  // The deciphered 160-byte image reads as the 136 bytes.
  eeprom = SampleEeprom();
  eeprom.resize(160, 0xFF);
  TCteckaBT read;
  UnpackBTImage(read, TDevMemory{eeprom, {}});
  EXPECT_EQ(read.Oznamovat, 7);
  EXPECT_EQ(read.DefinovanaZprava[3], 0x06);
}

TEST(CteckaBTImage, OptionBytesTravelWhole) {
  Bytes eeprom = SampleEeprom();
  // All eight bits of Volby survive the trip both ways, and the next byte, Volby2, keeps 0x42.
  eeprom[3] = 0xFF;
  TCteckaBT read;
  UnpackBTImage(read, TDevMemory{eeprom, {}});
  EXPECT_EQ(read.Volby, 0xFF);
  EXPECT_EQ(PackBTImage(read).EEPROM[3], 0xFF);
  EXPECT_EQ(PackBTImage(read).EEPROM[4], 0x42);
}

TEST(CteckaBTDeviceList, NumberListsAndIds) {
  struct MaskCase {
    const char* text;
    std::int32_t mask;
  };
  // Numbers 1 to 8 set bits 0 to 7: "1,3,8" gives 1 + 4 + 128 = 0x85; a number out of range or an
  // unreadable item such as "x" gives -1.
  for (const MaskCase& c :
       {MaskCase{"1,3,8", 0x85}, MaskCase{"", 0}, MaskCase{"1,,3", 1}, MaskCase{"0", -1},
        MaskCase{"9", -1}, MaskCase{"1,2,3,4,5,6,7,8,9", 0xFF}, MaskCase{"3 ", -1},
        MaskCase{" 3", 0x04}, MaskCase{"2,2", 0x02}, MaskCase{"x", -1}, MaskCase{"$8", 0x80}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumberListMask(c.text), c.mask);
  }
  // MaskToNumberList writes the set bits back as ascending numbers joined by commas, and an empty
  // text for 0.
  EXPECT_EQ(MaskToNumberList(0x85), "1,3,8");
  EXPECT_EQ(MaskToNumberList(0), "");
  EXPECT_EQ(MaskToNumberList(0xFF), "1,2,3,4,5,6,7,8");

  struct IdCase {
    const char* text;
    bool valid;
  };
  // A device ID is exactly twelve hex digits, in either case.
  for (const IdCase& c :
       {IdCase{"00112233AABB", true}, IdCase{"00112233aabb", true}, IdCase{"00112233AAB", false},
        IdCase{"00112233AABG", false}, IdCase{"00112233AABBC", false}, IdCase{"", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsHexDeviceId(c.text), c.valid);
  }
  // IDs compare without regard to letter case.
  EXPECT_TRUE(SameDeviceId("00112233aabb", "00112233AABB"));
  EXPECT_FALSE(SameDeviceId("00112233AABB", "00112233AABC"));
}

}  // namespace
