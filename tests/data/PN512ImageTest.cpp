// The PN512 reader's 480-byte image against offsets written from its layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "data/PN512Image.h"
#include "support/Hex.h"

namespace {

using Image = std::array<std::uint8_t, 480>;

// Every field's bytes differ from its neighbours' and from each other, so a
// field moved, cut short or turned round leaves a byte out of place.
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
  r.Usporadani = {1, -2, 3, -127, 5, -6, 7, 127};
  r.Volby = 0x0155;
  r.VolbyRezerva = {0xA1, 0xA2};
  r.ZpravaOtevreni = {0x04, 0x0A, 0xFF, 0x10, 0x20, 0x21, 0x22, 0x23,
                      0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B};
  r.ZpravaZavreni = {0x05, 0x0B, 0xFE, 0x10, 0x30, 0x31, 0x32, 0x33,
                     0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B};
  r.CardAddress = 0x40;
  r.DesfireAppID = 0x0A1B2C;
  r.DesfireFileNo = 0x41;
  r.AuthenticationScheme = 170;
  r.AuthenticationKey = 4;
  r.KeyNo = 0x42;
  r.DelkaDat = 0x43;
  for (std::size_t i = 0; i < 24; ++i) r.CardKey[i] = static_cast<std::uint8_t>(0x50 + i);
  for (std::size_t i = 0; i < 24; ++i) r.PevnaCast[i] = static_cast<std::uint8_t>(0x70 + i);
  for (std::size_t i = 0; i < 15; ++i) r.Povoleni[i] = static_cast<std::uint8_t>(0x90 + i);
  r.Rezerva = 0x5A;
  r.O_Cislo = 1000;
  r.Heslo = "0123456789abcdef";                  // exactly 16 bytes
  r.Popis = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";  // exactly 32 bytes
  r.Zarizeni = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8};
  r.Prikaz = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
  r.OpenByteID = 0x61;
  r.OpenByteValue = 0x62;
  r.ZmenaLED = {0xD1, 0xD2, 0xD3};
  r.AutoOpen = 0x63;
  return r;
}

// The sample's image by hand: bytes 0-255 the code table (255 - i), then
// 256-479 as the layout places each field; 0xEE where nothing is written.
Image SampleImage() {
  Image image;
  for (std::size_t i = 0; i < 256; ++i) image[i] = static_cast<std::uint8_t>(255 - i);
  const std::uint8_t rest[] = {
      0xEE,                                            // 256 the address
      0x11, 0x12, 0x13,                                // 257-259
      0x2C, 0x01,                                      // 260 CasRele 300
      0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,  // 262-269
      0x1C, 0x1D, 0x1E,                                // 270-272 sounds
      0x01, 0xFE, 0x03, 0x81, 0x05, 0xFA, 0x07, 0x7F,  // 273 Usporadani
      0x55, 0x01, 0xA1, 0xA2,                          // 281 Volby, 283 reserved
      0x04, 0x0A, 0xFF, 0x10, 0x20, 0x21, 0x22, 0x23,  // 285 ZpravaOtevreni
      0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B,  //
      0x05, 0x0B, 0xFE, 0x10, 0x30, 0x31, 0x32, 0x33,  // 301 ZpravaZavreni
      0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B,  //
      0x40,                                            // 317 CardAddress
      0x0A, 0x1B, 0x2C,                                // 318 DesfireAppID, high first
      0x41, 0xAA, 0x04, 0x42, 0x43,                    // 321-325
      0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,  // 326 CardKey
      0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  //
      0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,  //
      0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77,  // 350 PevnaCast
      0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,  //
      0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,  //
      0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,  // 374 Povoleni
      0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E,        //
      0x5A,                                            // 389 Rezerva
      0xE8, 0x03,                                      // 390 O_Cislo 1000
      '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',   // 392 Heslo
      '8',  '9',  'a',  'b',  'c',  'd',  'e',  'f',   //
      'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',   // 408 Popis
      'I',  'J',  'K',  'L',  'M',  'N',  'O',  'P',   //
      'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',   //
      'Y',  'Z',  'a',  'b',  'c',  'd',  'e',  'f',   //
      0xB1, 0xC1, 0xB2, 0xC2, 0xB3, 0xC3, 0xB4, 0xC4,  // 440 targets: ID, command
      0xB5, 0xC5, 0xB6, 0xC6, 0xB7, 0xC7, 0xB8, 0xC8,  //
      0x61, 0x62,                                      // 456 open byte ID, value
      0xD1, 0xD2, 0xD3,                                // 458 ZmenaLED
      0x63,                                            // 461 AutoOpen
  };
  static_assert(sizeof rest == 462 - 256);
  std::copy(std::begin(rest), std::end(rest), image.begin() + 256);
  std::fill(image.begin() + 462, image.end(), 0xEE);
  return image;
}

TEST(PN512Image, EveryFieldLandsOnItsOffset) {
  Image image;
  image.fill(0xEE);
  PackPN512Image(Sample(), image);
  const Image expected = SampleImage();
  EXPECT_BYTES(std::vector<std::uint8_t>(expected.begin(), expected.end()),
               std::vector<std::uint8_t>(image.begin(), image.end()));
}

TEST(PN512Image, UnpacksTheImageAndIgnoresTheAddressAndTheTail) {
  Image image = SampleImage();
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

  // An empty description is 32 zero bytes.
  image.fill(0xEE);
  PackPN512Image(TCteckaPN512{}, image);
  EXPECT_BYTES(std::vector<std::uint8_t>(32, 0),
               std::vector<std::uint8_t>(image.begin() + 408, image.begin() + 440));
}

}  // namespace
