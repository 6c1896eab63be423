// The PN512 reader's 480-byte image against offsets written from its layout.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/PN512Image.h"

namespace {

using Image = std::array<std::uint8_t, 480>;

TCteckaPN512 Sample() {
  TCteckaPN512 r;
  for (std::size_t i = 0; i < 256; ++i) r.CodeTable[i] = static_cast<std::uint8_t>(255 - i);
  r.Oznamovat = 0x11;
  r.TypOznameni = 0x12;
  r.ZpravaZJednotky = 0x13;
  r.CasRele = 300;
  r.PristupZamku = 0x14;
  r.Hlasitost = 0x15;
  r.AutoBeep = 0x16;
  r.ZmenaDelky = 0x17;
  r.Nahrada = 0x18;
  r.Sifrovani = 0x19;
  r.SifrovaneOtevreni = 0x1A;
  r.DefaultLED = 0x1B;
  r.sndAutoOpen = 0x1C;
  r.sndOpen = 0x1D;
  r.sndDenied = 0x1E;
  r.Usporadani = {1, -1, 3, -127, 5, 6, 7, 127};
  r.Volby = 0x0155;
  r.VolbyRezerva = {0xA1, 0xA2};
  r.ZpravaOtevreni = {0x04, 0x0A, 0xFF, 0x08, 0x00, 0x01, 0x02, 0x03};
  r.ZpravaZavreni[0] = 0x31;
  r.ZpravaZavreni[15] = 0x3F;
  r.CardAddress = 0x20;
  r.DesfireAppID = 0x0A1B2C;
  r.DesfireFileNo = 0x21;
  r.AuthenticationScheme = 170;
  r.AuthenticationKey = 4;
  r.KeyNo = 0x22;
  r.DelkaDat = 0x23;
  r.CardKey[0] = 0x41;
  r.CardKey[23] = 0x42;
  r.PevnaCast[0] = 0x51;
  r.PevnaCast[23] = 0x52;
  r.Povoleni[0] = 0x01;   // row 1
  r.Povoleni[1] = 0x01;   // row 9
  r.Povoleni[14] = 0x80;  // row 120
  r.Rezerva = 0x5A;
  r.O_Cislo = 1000;
  r.Heslo = "0123456789abcdef";  // exactly 16 bytes
  r.Popis = "";
  r.Zarizeni = {1, 2, 3, 4, 5, 6, 7, 8};
  r.Prikaz = {10, 9, 8, 7, 6, 5, 4, 3};
  r.OpenByteID = 0x61;
  r.OpenByteValue = 0x62;
  r.ZmenaLED = {3, 1, 2};
  r.AutoOpen = 0x63;
  return r;
}

TEST(PN512Image, EveryFieldLandsOnItsOffset) {
  Image image;
  image.fill(0xEE);
  PackPN512Image(Sample(), image);

  struct Place {
    std::size_t at;
    std::uint8_t value;
  };
  const Place places[] = {
      {0, 0xFF},   {255, 0x00}, {257, 0x11}, {258, 0x12}, {259, 0x13}, {260, 0x2C}, {261, 0x01},
      {262, 0x14}, {263, 0x15}, {264, 0x16}, {265, 0x17}, {266, 0x18}, {267, 0x19}, {268, 0x1A},
      {269, 0x1B}, {270, 0x1C}, {271, 0x1D}, {272, 0x1E}, {273, 0x01}, {274, 0xFF}, {276, 0x81},
      {280, 0x7F}, {281, 0x55}, {282, 0x01}, {283, 0xA1}, {284, 0xA2}, {285, 0x04}, {288, 0x08},
      {292, 0x03}, {293, 0x00}, {301, 0x31}, {316, 0x3F}, {317, 0x20}, {318, 0x0A}, {319, 0x1B},
      {320, 0x2C}, {321, 0x21}, {322, 0xAA}, {323, 0x04}, {324, 0x22}, {325, 0x23}, {326, 0x41},
      {349, 0x42}, {350, 0x51}, {373, 0x52}, {374, 0x01}, {375, 0x01}, {376, 0x00}, {388, 0x80},
      {389, 0x5A}, {390, 0xE8}, {391, 0x03}, {392, '0'},  {407, 'f'},  {408, 0x00}, {439, 0x00},
      {440, 1},    {441, 10},   {445, 8},    {454, 8},    {455, 3},    {456, 0x61}, {457, 0x62},
      {458, 3},    {459, 1},    {460, 2},    {461, 0x63},
  };
  for (const Place& p : places) {
    EXPECT_EQ(image[p.at], p.value) << "byte " << p.at;
  }
  // The address and the bytes past the settings are not the record's.
  EXPECT_EQ(image[256], 0xEE);
  for (std::size_t i = 462; i < 480; ++i) EXPECT_EQ(image[i], 0xEE) << "byte " << i;
}

TEST(PN512Image, UnpacksWhatItPackedAndIgnoresTheAddressAndTheTail) {
  Image image{};
  PackPN512Image(Sample(), image);
  image[256] = 99;
  for (std::size_t i = 462; i < 480; ++i) image[i] = 0x77;
  TCteckaPN512 read;
  read.Heslo = "old";
  UnpackPN512Image(read, image);
  EXPECT_EQ(read, Sample());

  // Neither byte 256 nor the tail changes anything.
  image[256] = 0;
  for (std::size_t i = 462; i < 480; ++i) image[i] = 0;
  TCteckaPN512 again;
  UnpackPN512Image(again, image);
  EXPECT_EQ(again, read);
}

TEST(PN512Image, TextsAreCutToTheirFieldsAtAWholeCharacter) {
  TCteckaPN512 r;
  r.Heslo = "abcdefghijklmnopqrst";      // 20 bytes
  r.Popis = std::string(31, 'x') + "č";  // "č" would straddle byte 32
  Image image{};
  PackPN512Image(r, image);
  EXPECT_EQ(std::string(image.begin() + 392, image.begin() + 408), "abcdefghijklmnop");
  EXPECT_EQ(image[408 + 30], 'x');
  EXPECT_EQ(image[408 + 31], 0);

  TCteckaPN512 read;
  UnpackPN512Image(read, image);
  EXPECT_EQ(read.Heslo, "abcdefghijklmnop");
  EXPECT_EQ(read.Popis, std::string(31, 'x'));
}

}  // namespace
