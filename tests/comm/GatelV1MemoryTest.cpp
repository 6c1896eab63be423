// The first-generation unit's configuration block, card and access records,
// against bytes written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comm/CipherUnit.h"
#include "comm/GatelV1Memory.h"
#include "data/UnitTexts.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Takes the string's bytes as they are, so a non-ASCII character stays as its several encoded
// bytes.
Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The password is 21 bytes, five more than its 16-byte field holds, so packing must cut it.
// AutoOpenSound is set before AutoOpen here, yet it lands after it in the block.
TKonfigurace SampleConfiguration() {
  TKonfigurace k;
  k.DevID = 9;
  k.CasZamku = 25;
  k.CasPriblizeni = 20;
  k.PriblizeniOn = 15;
  k.PriblizeniOff = 10;
  k.CasPodsvetleni = 5;
  k.Config1 = 0x49;
  k.Config2 = 0x03;
  k.OznamID = 254;
  k.Nesmazatelnych = 2;
  k.AutoOpenSound = 7;
  k.AutoOpen = 30;
  k.MasterModeTimeout = 10;
  k.KHeslo = "heslo-dlouhe-20-bajtu";  // 21 bytes
  k.KPopis = "Brana";
  return k;
}

// The 48-byte block is 16 bytes of settings, 16 of password and 16 of description, with the texts
// padded with zeros. Byte 10 holds AutoOpen (30) and byte 11 holds AutoOpenSound (7). An empty
// password is sixteen zeros in the configurator form, but a leading 0xFF and then zeros in the USB
// form.
TEST(GatelV1Configuration, BlockInBothTextForms) {
  const Bytes head{9, 25, 20, 15, 10, 5, 0x49, 0x03, 254, 2, 30, 7, 10, 0, 0, 0};
  const Bytes heslo = Text("heslo-dlouhe-20-");
  const Bytes popis = Concat({Text("Brana"), Bytes(11, 0)});
  EXPECT_BYTES(Concat({head, heslo, popis}),
               ToBytes(PackConfigurationV1(SampleConfiguration(), ConfigTextForm::Configurator)));

  TKonfigurace empty = SampleConfiguration();
  empty.KHeslo.clear();
  EXPECT_BYTES(Concat({head, Bytes(16, 0), popis}),
               ToBytes(PackConfigurationV1(empty, ConfigTextForm::Configurator)));
  EXPECT_BYTES(Concat({head, Bytes{0xFF}, Bytes(15, 0), popis}),
               ToBytes(PackConfigurationV1(empty, ConfigTextForm::Usb)));
}

// Fifteen letters fill bytes 0 to 14 of the description. The two-byte character would spill past
// byte 15, so it is dropped whole and the last byte is 0.
TEST(GatelV1Configuration, ATextIsCutAtACharacterBoundary) {
  TKonfigurace k;
  k.KPopis = "abcdefghijklmnoš";  // "š" would need bytes 15 and 16
  const auto block = PackConfigurationV1(k, ConfigTextForm::Configurator);
  EXPECT_BYTES(Concat({Text("abcdefghijklmno"), Bytes{0}}),
               Bytes(block.begin() + 32, block.end()));
}

// The same head the packer writes reads back into the same fields, so both directions agree on the
// order of bytes 10 to 12.
TEST(GatelV1Configuration, DecodingTakesBytesTenAndElevenInBlockOrder) {
  Bytes block{9, 25, 20, 15, 10, 5, 0x49, 0x03, 254, 2, 30, 7, 10, 0, 0, 0};
  block.resize(48, 0);
  TKonfigurace k;
  UnpackConfigurationV1(std::span<const std::uint8_t, 48>(block.data(), 48), k);
  EXPECT_EQ(k.DevID, 9);
  EXPECT_EQ(k.CasZamku, 25);
  EXPECT_EQ(k.AutoOpen, 30);
  EXPECT_EQ(k.AutoOpenSound, 7);
  EXPECT_EQ(k.MasterModeTimeout, 10);
  EXPECT_EQ(k.Config1, 0x49);
  EXPECT_EQ(k.Nesmazatelnych, 2);
}

// The configurator reading skips the byte 0x05 and the zeros but keeps 0xFF. The USB reading takes
// a leading 0xFF as an empty text and ends at the first zero. When no zero comes, it takes all 16
// bytes.
TEST(GatelV1Configuration, TextReadRulesOfTheTwoLinks) {
  EXPECT_EQ(ConfiguratorTextV1(Bytes{'a', 'b', 0x05, 'c', 0, 0, 0xFF}), "abc\xFF");
  EXPECT_EQ(UsbTextV1(Bytes{0xFF, 'a', 'b', 0}), "");
  EXPECT_EQ(UsbTextV1(Bytes{'a', 'b', 0, 'c'}), "ab");
  EXPECT_EQ(UsbTextV1(Text("0123456789abcdef")), "0123456789abcdef");
}

// A card record is 32 bytes: the role, up to 15 ID bytes made from hex digit pairs with 0xFF after
// them, and 16 name bytes padded with 0xFF. A longer name is cut to 16. A pair that is not hex
// gives 0x00. The two packings differ on an odd digit count: the configurator puts the last digit
// in the high nibble ('3' gives 0x3F), while USB puts it in the low one (0x03). They also differ
// on an empty ID.
TEST(GatelV1Cards, RecordsAsTheUnitKeepsThem) {
  struct Case {
    const char* what;
    TKarta card;
    Bytes configurator;
    Bytes usb;
  };
  const Case cases[] = {
      {"Read karta, 10 digits", {7, 0, 0, 0, 0, 0, 0, "0102030405", "Novak"},
       Concat({Bytes{7, 1, 2, 3, 4, 5}, Bytes(10, 0xFF), Text("Novak"), Bytes(11, 0xFF)}),
       Concat({Bytes{7, 1, 2, 3, 4, 5}, Bytes(10, 0xFF), Text("Novak"), Bytes(11, 0xFF)})},
      {"iButton, 12 digits, a name of 20 bytes", {2, 0, 0, 0, 0, 0, 0, "A1B2C3D4E5F6", "Dvacet bajtu jmeno"},
       Concat({Bytes{2, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, Bytes(9, 0xFF), Text("Dvacet bajtu jme")}),
       Concat({Bytes{2, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, Bytes(9, 0xFF), Text("Dvacet bajtu jme")})},
      {"odd digit count", {0, 0, 0, 0, 0, 0, 0, "123", ""},
       Concat({Bytes{0, 0x12, 0x3F}, Bytes(13, 0xFF), Bytes(16, 0xFF)}),
       Concat({Bytes{0, 0x12, 0x03}, Bytes(13, 0xFF), Bytes(16, 0xFF)})},
      {"a pair that is not hex", {0, 0, 0, 0, 0, 0, 0, "01XY03", "A"},
       Concat({Bytes{0, 0x01, 0x00, 0x03}, Bytes(12, 0xFF), Text("A"), Bytes(15, 0xFF)}),
       Concat({Bytes{0, 0x01, 0x00, 0x03}, Bytes(12, 0xFF), Text("A"), Bytes(15, 0xFF)})},
      // The row check lets an empty ID through; USB still gives it its one byte.
      {"empty ID", {0, 0, 0, 0, 0, 0, 0, "", "A"},
       Concat({Bytes{0}, Bytes(15, 0xFF), Text("A"), Bytes(15, 0xFF)}),
       Concat({Bytes{0, 0x00}, Bytes(14, 0xFF), Text("A"), Bytes(15, 0xFF)})},
  };
  for (const Case& c : cases) {
    EXPECT_BYTES(c.configurator, ToBytes(PackCardV1(c.card))) << c.what;
    EXPECT_BYTES(c.usb, ToBytes(PackCardUsbV1(c.card))) << c.what;
  }
}

// The role decides how many ID bytes come back as upper-case hex: 5 for role 7, 6 for role 8, and
// all 15 for role 4. The name ends at a 0x1F or a 0xFF, or after 16 bytes.
TEST(GatelV1Cards, ReadingTakesTheIdBytesOfTheRole) {
  struct Case {
    Bytes record;
    std::int32_t role;
    std::string id;
    std::string name;
  };
  const Case cases[] = {
      {Concat({Bytes{7, 1, 2, 3, 4, 5}, Bytes(10, 0xFF), Text("Novak"), Bytes(11, 0xFF)}), 7,
       "0102030405", "Novak"},
      {Concat({Bytes{8, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, Bytes(9, 0xFF), Text("Eva"), Bytes{0x1F},
               Text("x"), Bytes(11, 0xFF)}),
       8, "A1B2C3D4E5F6", "Eva"},
      {Concat({Bytes{4}, Bytes(15, 0xAB), Text("0123456789abcdef")}), 4,
       "ABABABABABABABABABABABABABABAB", "0123456789abcdef"},
  };
  for (const Case& c : cases) {
    const TKarta card = UnpackCardV1(std::span<const std::uint8_t, 32>(c.record.data(), 32));
    EXPECT_EQ(card.Role, c.role);
    EXPECT_EQ(card.ID, c.id);
    EXPECT_EQ(card.Jmeno, c.name);
  }
}

// Roles 0, 1, 5, 7 and 9 read 5 ID bytes, and roles 2, 3, 6, 8 and 10 read 6. Roles 4 and 11 read
// all 15, and so does 0x20, a role outside that range. The 0xFF after "Jan" ends the name.
TEST(GatelV1Cards, EveryRoleTakesItsIdLength) {
  const std::string card = "0102030405";
  const std::string iButton = "010203040506";
  const std::string whole = "0102030405060708090A0B0C0D0E0F";
  const std::pair<std::uint8_t, std::string> roles[] = {
      {0, card}, {1, card},    {2, iButton}, {3, iButton},  {4, whole},  {5, card},    {6, iButton},
      {7, card}, {8, iButton}, {9, card},    {10, iButton}, {11, whole}, {0x20, whole}};
  for (const auto& [role, id] : roles) {
    const Bytes record = Concat({Bytes{role, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                 Text("Jan"), Bytes(13, 0xFF)});
    const TKarta read = UnpackCardV1(std::span<const std::uint8_t, 32>(record.data(), 32));
    EXPECT_EQ(read.ID, id) << int(role);
    EXPECT_EQ(read.Jmeno, "Jan") << int(role);
  }
}

// Three default cards hold no role 255. Setting it on any one card makes the list count as ended.
TEST(GatelV1Cards, TheEndRoleIsFound) {
  std::vector<TKarta> cards(3);
  EXPECT_FALSE(HasEndRoleV1(cards));
  cards[1].Role = 255;
  EXPECT_TRUE(HasEndRoleV1(cards));
}

// An access record is the event code, five time bytes, ten ID bytes and a name from byte 16. The
// time bytes are BCD year, month, day, hour and minute, so 0x23, 0x04, 0x05, 0x09, 0x30 reads as
// 5.4.2023 9:30. The code decides how many ID bytes count: 1 for code 14, 2 for codes 4, 11 and
// 12, 5 or 6 for the card codes, and all 10 for the rest shown.
TEST(GatelV1Records, DecodedByEventCode) {
  struct Case {
    std::uint8_t code;
    std::string id;
  };
  const Case cases[] = {{0, "0102030405"},
                        {1, "0102030405"},
                        {5, "0102030405"},
                        {9, "0102030405"},
                        {2, "010203040506"},
                        {3, "010203040506"},
                        {6, "010203040506"},
                        {10, "010203040506"},
                        {14, "01"},
                        {4, "0102"},
                        {11, "0102"},
                        {12, "0102"},
                        {7, "0102030405060708090A"},
                        {8, "0102030405060708090A"},
                        {13, "0102030405060708090A"},
                        {15, "0102030405060708090A"},
                        {0x20, "0102030405060708090A"}};
  for (const Case& c : cases) {
    const Bytes record = Concat({Bytes{c.code, 0x23, 0x04, 0x05, 0x09, 0x30},
                                 Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, Text("Karel"), Bytes{0xFF},
                                 Bytes(10, 0)});
    const auto view = std::span<const std::uint8_t, 32>(record.data(), 32);
    EXPECT_FALSE(IsEmptyRecordV1(view));
    const TPristup p = UnpackRecordV1(view);
    EXPECT_EQ(p.TypZaznamu, c.code);
    EXPECT_EQ(p.ID, c.id) << int(c.code);
    EXPECT_EQ(p.Jmeno, "Karel");
    EXPECT_EQ(FormatDeviceDateTime(p.Cas), "5.4.2023 9:30");
  }
  // An all-0xFF record still counts as empty with a zero at byte 5, but a zero at byte 3 makes it
  // a real record.
  Bytes empty(32, 0xFF);
  empty[5] = 0;
  EXPECT_TRUE(IsEmptyRecordV1(std::span<const std::uint8_t, 32>(empty.data(), 32)));
  empty[3] = 0;
  EXPECT_FALSE(IsEmptyRecordV1(std::span<const std::uint8_t, 32>(empty.data(), 32)));
}

// The two cards differ only in the last ID digit, yet their enciphered name bytes must differ. So
// the name's encipherment depends on bytes 0 to 15.
TEST(GatelV1Enciphered, RecordFormHidesTheNameBehindTheId) {
  SessionKey = {1, 2, 3, 4, 5, 6, 7, 8};
  TKarta card{0, 0, 0, 0, 0, 0, 0, "0102030405", "Novak"};
  RecordV1 a = PackCardV1(card);
  card.ID = "0102030406";
  RecordV1 b = PackCardV1(card);
  EncipherRecordV1(a);
  EncipherRecordV1(b);
  EXPECT_FALSE(std::equal(a.begin() + 16, a.end(), b.begin() + 16))
      << "the name bytes change with the ID bytes";
  // Undone: the name comes back XORed with what the unit sent for bytes 0-15.
  RecordV1 plain = a;
  DecipherRecordV1(plain);
  // Deciphering gives back exactly the plain packed card, byte for byte.
  EXPECT_BYTES(ToBytes(PackCardV1({0, 0, 0, 0, 0, 0, 0, "0102030405", "Novak"})), ToBytes(plain));
  Bytes xored(a.begin() + 16, a.end());
  for (std::size_t k = 0; k < 16; ++k) xored[k] ^= a[k];
  EXPECT_BYTES(Bytes(plain.begin() + 16, plain.end()), xored);
}

}  // namespace
