/*
 * Checks the fixed layout that packs a THalvo record into a 168-byte EEPROM image, with its
 * CodeTable in FLASH, and back again. SampleEeprom is the expected image written out by hand, so
 * packing is compared byte for byte. Unpacking must restore SampleRecord while ignoring byte 0,
 * reserved bytes and trailing filler. The last tests show that an image part too short leaves that
 * part of the record untouched, and that long texts are cut at a character boundary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/HalvoImage.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every field with a value of its own, none of them 0, so that a field in the
// wrong place shows, also on a reserved byte. The record holds any byte: the
// values need not be ones the window offers.
THalvo SampleRecord() {
  THalvo r;
  r.Oznamovat = 7;
  r.CasReleA = 0x1234;
  r.CasReleB = 0xFEDC;
  r.CasZakmitu = 50;
  r.Negace = 2;
  r.Sifrovani = 1;
  r.PristupZamku = 4;
  r.ReleCode = 0x31;
  r.ReleCodeOK = 0x13;
  r.ReleTelefon = 0x45;
  r.ReleCall = 0x86;
  r.PrideleniKodu = 21;
  r.Group = 22;
  r.CasZmeny = 0x0102;
  r.PocetOpakovani = 6;
  r.DobaOpakovani = 10;
  r.Volby = 0x3CE;
  r.ReleAlarm = 0x33;
  r.ReleAlarmDis = 0x22;
  r.PocetAlarmu = 25;
  r.IDRusiAlarm = 61;
  r.AktivaceAlarmu = 30;
  r.AlarmInputs = 3;
  r.EnterInputs = 0x1A;
  r.Sirena = 70;
  r.Z1Inputs1 = 0x0E;
  r.Z1Inputs0 = 0x0F;
  r.Z2Inputs1 = 0x17;
  r.Z2Inputs0 = 0x18;
  r.AkceByteID = 0x81;
  r.AkceByteValue = 0x82;
  r.AkceAKomu = 31;
  r.AkceBKomu = 32;
  r.ReleOpen = 0x11;
  r.HavarieDevice = 33;
  r.CasovacA = 3600;
  r.CasovacB = 50000;
  r.ParamCasovaceA = 0x1D;
  r.ParamCasovaceB = 0x05;
  r.AkceA = 18;
  r.AkceB = 16;
  r.AkceAOff = 8;
  r.AkceBOff = 9;
  r.AkceHavarie1 = 11;
  r.AkceHavarie0 = 12;
  r.ZapomenoutSirenu = 60;
  r.DID = {201, 202, 203, 204};
  r.DRele = {0x10, 0x02, 0x83, 0x44};
  // Four 16-bit words, low byte first, at 64-71: 0xABCD becomes CD AB and 256 becomes 00 01.
  r.DVirt = {0xABCD, 1, 256, 65535};
  r.PovolenaID = {1, 2, 3, 4, 5, 6, 7, 8};
  // Code takes bytes 80-85, and 86-87 stay 0 in the packed image.
  r.Code = {6, 0, 255, 4, 1, 7};
  r.Zprava1 = {0x01, 0x02, 0x03, 0x06, 0x05, 0x06};
  r.Zprava2 = {0xF1, 0xF2, 0xF3, 0x10, 0xF5, 0xF6, 0xF7, 0xF8,
               0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0xEE};
  r.Heslo = "tajne";
  r.Popis = "Dvůr sever";             // 11 bytes: zeros follow
  r.TextAlarmu = "Poplach v hale!!";  // 16 bytes: no zero
  // The pattern i * 7 + 3 wraps past 255 and differs from byte to byte, so a shifted FLASH table
  // shows.
  for (std::size_t i = 0; i < r.CodeTable.size(); ++i) {
    r.CodeTable[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  return r;
}

Bytes Text16(const Bytes& text) {
  // Pads a text to its 16-byte field with zeros. A 16-byte text such as TextAlarmu gets no padding
  // and no terminator.
  Bytes field = text;
  field.resize(16, 0);
  return field;
}

// The sample's EEPROM as the unit keeps it, written out by hand.
Bytes SampleEeprom() {
  // Multi-byte values go low byte first. CasReleA 0x1234 sits at 2-3 as 34 12, Volby 0x3CE at
  // 20-21 as CE 03, and CasovacB 50000 = 0xC350 at 42-43 as 50 C3. Byte 0 is packed as 0, and
  // 53-55 stay 0.
  Bytes e = {
      0x00, 0x07, 0x34, 0x12, 0xDC, 0xFE, 0x32, 0x02,  // 0-7
      0x01, 0x04, 0x31, 0x13, 0x45, 0x86, 0x15, 0x16,  // 8-15
      0x02, 0x01, 0x06, 0x0A, 0xCE, 0x03, 0x33, 0x22,  // 16-23
      0x19, 0x3D, 0x1E, 0x03, 0x1A, 0x46, 0x0E, 0x0F,  // 24-31
      0x17, 0x18, 0x81, 0x82, 0x1F, 0x20, 0x11, 0x21,  // 32-39
      0x10, 0x0E, 0x50, 0xC3, 0x1D, 0x05, 0x12, 0x10,  // 40-47
      0x08, 0x09, 0x0B, 0x0C, 0x3C, 0x00, 0x00, 0x00,  // 48-55
      0xC9, 0xCA, 0xCB, 0xCC, 0x10, 0x02, 0x83, 0x44,  // 56-63
      0xCD, 0xAB, 0x01, 0x00, 0x00, 0x01, 0xFF, 0xFF,  // 64-71
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 72-79
      0x06, 0x00, 0xFF, 0x04, 0x01, 0x07, 0x00, 0x00,  // 80-87
  };
  // From byte 88 come two 16-byte messages, then Heslo, Popis and TextAlarmu at 16 bytes each: 88
  // + 5 × 16 = 168.
  const Bytes zprava1 = Text16({0x01, 0x02, 0x03, 0x06, 0x05, 0x06});
  e.insert(e.end(), zprava1.begin(), zprava1.end());
  const Bytes zprava2 = {0xF1, 0xF2, 0xF3, 0x10, 0xF5, 0xF6, 0xF7, 0xF8,
                         0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0xEE};
  e.insert(e.end(), zprava2.begin(), zprava2.end());
  for (const Bytes& text :
       {Text16({'t', 'a', 'j', 'n', 'e'}),
        Text16({'D', 'v', 0xC5, 0xAF, 'r', ' ', 's', 'e', 'v', 'e', 'r'}),
        Bytes{'P', 'o', 'p', 'l', 'a', 'c', 'h', ' ', 'v', ' ', 'h', 'a', 'l', 'e', '!', '!'}}) {
    e.insert(e.end(), text.begin(), text.end());
  }
  return e;
}

TEST(HalvoImage, PacksEveryFieldToItsPlace) {
  const TDevMemory image = PackHalvoImage(SampleRecord());
  ASSERT_EQ(SampleEeprom().size(), 168u);
  EXPECT_BYTES(SampleEeprom(), image.EEPROM);
  const THalvo r = SampleRecord();
  EXPECT_BYTES(Bytes(r.CodeTable.begin(), r.CodeTable.end()), image.FLASH);
}

TEST(HalvoImage, UnpacksWhatThePackWrote) {
  TDevMemory image;
  image.EEPROM = SampleEeprom();
  image.EEPROM[0] = 61;     // the address is no field
  image.EEPROM[54] = 0x77;  // reserved
  image.EEPROM[87] = 0x77;
  // Bytes past 168 are ignored by the unpack.
  image.EEPROM.resize(192, 0xFF);  // an enciphered session's filler
  const THalvo sample = SampleRecord();
  image.FLASH.assign(sample.CodeTable.begin(), sample.CodeTable.end());
  THalvo read;
  UnpackHalvoImage(read, image);
  EXPECT_EQ(read, sample);
}

TEST(HalvoImage, ShortImagesLeaveWhatTheyDoNotHold) {
  const THalvo before = NewHalvo();
  TDevMemory image;
  image.EEPROM = SampleEeprom();
  // One byte short of 168, so no EEPROM field is read, not even those that would fit. The 256-byte
  // FLASH still fills CodeTable.
  image.EEPROM.resize(167);
  image.FLASH.assign(256, 0x5A);
  THalvo read = before;
  UnpackHalvoImage(read, image);
  THalvo expected = before;
  expected.CodeTable.fill(0x5A);
  EXPECT_EQ(read, expected);

  image.EEPROM = SampleEeprom();
  // Now FLASH is one byte short: the EEPROM fields are read and CodeTable keeps its old contents.
  image.FLASH.resize(255);
  read = before;
  UnpackHalvoImage(read, image);
  expected = SampleRecord();
  expected.CodeTable = before.CodeTable;
  EXPECT_EQ(read, expected);
}

TEST(HalvoImage, ALongTextIsCutAtAWholeCharacter) {
  THalvo r;
  // In bytes, P is 1, ř 2, í 2, zem 3, í 2, the space 1 and skla 4, which makes 15. The č would
  // need bytes 16-17 of a 16-byte field, so it and the rest are dropped.
  r.Popis = "Přízemí sklač 2";  // "č" would straddle the field's end
  const TDevMemory image = PackHalvoImage(r);
  THalvo read;
  UnpackHalvoImage(read, image);
  EXPECT_EQ(read.Popis, "Přízemí skla");
}

}  // namespace
