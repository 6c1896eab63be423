// The card protocol's bytes: the block packet, the reader's result, name,
// chip and card-read packets, the error texts and the record layouts.
#include "comm/CardProtocol.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/BuiltInDefaults.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Login key for these tests. The plain block packet's expected bytes do not depend on it, while
// the enciphered blocks, records and chip identities below are enciphered and deciphered under it.
constexpr SessionKeyArray kSession{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// A long packet from reader 42: the payload from byte 6, a checksum slot.
Bytes FromReader(const Bytes& payload) {
  // Header is 4, source 255, reader 42, then the whole length: six header bytes, the payload and
  // one checksum byte. Byte 5 holds the payload length alone. A ten-byte payload gives byte 3 = 17
  // and a 17-byte packet.
  Bytes packet{4, 255, 42, static_cast<std::uint8_t>(payload.size() + 7), 0,
               static_cast<std::uint8_t>(payload.size())};
  packet.insert(packet.end(), payload.begin(), payload.end());
  // The checksum stays zero, and the tests below expect the parsers to accept such packets.
  packet.push_back(0);
  return packet;
}

// A block packet runs the other way, 42 then 255. Its payload starts with operation 45, the block
// number, the enciphering flag (0 here) and the offset. For 15 data bytes, byte 5 is 15 + 4 = 19
// and byte 3 is 10 + 15 + 1 = 26, and the last byte is a zero checksum slot.
TEST(CardBlockPacket, PlainBlockCarriesItsNumberOffsetAndData) {
  const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const Bytes packet = BuildBlockPacket(42, 2, 0, data, std::nullopt, kSession);
  EXPECT_BYTES((Bytes{4, 42, 255, 26, 0, 19, 45, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                      13, 14, 15, 0}),
               packet);
  // Thirty-two bytes at offset 32 give 10 + 32 + 1 = 43 bytes, with the block number at byte 7 and
  // the offset at byte 9.
  const Bytes half(32, 0xAB);
  const Bytes second = BuildBlockPacket(42, 3, 32, half, std::nullopt, kSession);
  EXPECT_EQ(second.size(), 43u);
  EXPECT_EQ(second[7], 3);
  EXPECT_EQ(second[9], 32);
}

// With random bytes the flag at byte 8 becomes 2, and the eight random bytes follow the data in
// clear. So 24 data bytes give byte 5 = 24 + 4 + 8 = 36 and 43 bytes in all: data at 10..33,
// random bytes at 34..41, checksum at 42.
TEST(CardBlockPacket, EncipheredBlockIsTwiceEncipheredWithTheRandomKeyInClear) {
  Bytes data(24);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x30 + i);
  const std::array<std::uint8_t, 8> random{9, 8, 7, 6, 5, 4, 3, 254};
  const Bytes packet = BuildBlockPacket(42, 1, 0, data, random, kSession);
  ASSERT_EQ(packet.size(), 43u);
  EXPECT_BYTES((Bytes{4, 42, 255, 43, 0, 36, 45, 1, 2, 0}), Bytes(packet.begin(), packet.begin() + 10));
  EXPECT_BYTES(Bytes(random.begin(), random.end()), Bytes(packet.begin() + 34, packet.begin() + 42));
  // The deciphering calls pass the data length, 24, and three times that, 72. Every cipher call in
  // these tests keeps this pairing: 15 and 45, 16 and 48, 48 and 144.
  Bytes wire(packet.begin() + 10, packet.begin() + 34);
  EXPECT_NE(wire, data);
  // The reader takes the random layer off first, then the session's.
  DecryptBuffer(random.data(), wire.data(), 8, 24, 72);
  DecryptBuffer(kSession.data(), wire.data(), 8, 24, 72);
  EXPECT_BYTES(data, wire);
}

// The check value adds every byte and then the byte count, modulo 256. For example, 1 + 2 + 255 +
// 3 = 261 gives 5, and 32 bytes of 0xFF give 8160 + 32 = 8192, which wraps to 0.
TEST(CardBlockPacket, CheckValueIsThePlainSumAndLength) {
  EXPECT_EQ(BlockCheckValue(Bytes{0x01, 0x02, 0xFF}), 0x05);
  EXPECT_EQ(BlockCheckValue(Bytes(24, 0)), 24);
  EXPECT_EQ(BlockCheckValue(Bytes(32, 0xFF)), (32 * 0xFF + 32) % 256);
}

// A parameter block as the chip tab builds it, and session keys under which
// the reader, undoing the cipher step by step, gets it back or not (the
// middle byte of an odd block can lose an exchange). Under the site's table;
// the keys are inputs, picked by trying keys until one of each kind came up.
const Bytes kParameterBlock{4, 0x0F, 1, 0, 5, 0, 0, 0, 1, 1, 0, 0, 0, 0, 3};
// Under the site's table, an encipher-then-decipher round trip with this key gives the 15-byte
// parameter block back unchanged.
constexpr SessionKeyArray kCarryingSession{0x3C, 0x16, 0x4C, 0x1A, 0x85, 0x0C, 0x89, 0xB3};
// Under this key the same round trip changes the 15-byte block, while 24- and 32-byte blocks still
// come back.
constexpr SessionKeyArray kLosingSession{0xE5, 0xFB, 0x9F, 0x5C, 0x89, 0x3D, 0x9A, 0xDA};

// Swaps the global CurrentCodeTable for the platform's default table before each test and restores
// the previous table afterwards. This way the tests that depend on the table all see the same one,
// and the rest of the suite keeps whatever table it had.
class SiteCodeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentCodeTable;
    CurrentCodeTable = platform::DefaultCodeTableBytes();
  }
  void TearDown() override { CurrentCodeTable = saved_; }

 private:
  // The table in force before SetUp, restored by TearDown.
  CodeTableArray saved_{};
};

TEST_F(SiteCodeTable, OnlySomeSessionKeysCarryTheOddParameterBlock) {
  EXPECT_TRUE(SessionCarriesBlock(kParameterBlock, kCarryingSession));
  EXPECT_FALSE(SessionCarriesBlock(kParameterBlock, kLosingSession));
  // A round trip by hand under the losing key shows what SessionCarriesBlock reports: the odd
  // block does not survive it.
  Bytes lost = kParameterBlock;
  EncryptBuffer(kLosingSession.data(), lost.data(), 8, 15, 45);
  DecryptBuffer(kLosingSession.data(), lost.data(), 8, 15, 45);
  EXPECT_NE(lost, kParameterBlock);
  // Even lengths are always undone.
  EXPECT_TRUE(SessionCarriesBlock(Bytes(24, 0x5A), kLosingSession));
  EXPECT_TRUE(SessionCarriesBlock(Bytes(32, 0xA5), kLosingSession));
}

// Three hundred draws check two things: BlockRandomBytes never yields 255, and it always picks
// bytes under which the reader recovers the block by removing the random layer and then the
// session's. For 15 bytes the packet is 10 + 15 + 8 + 1 = 34 bytes, so the data sits at 10..24 and
// the random bytes at 25..32. The first decipher reads those random bytes straight from the
// packet.
TEST_F(SiteCodeTable, RandomBytesAreDrawnSoTheReaderDeciphersTheOddBlock) {
  for (int i = 0; i < 300; ++i) {
    const auto random = BlockRandomBytes(kParameterBlock, kCarryingSession);
    for (std::uint8_t byte : random) ASSERT_NE(byte, 255);
    const Bytes packet = BuildBlockPacket(42, 2, 0, kParameterBlock, random, kCarryingSession);
    Bytes wire(packet.begin() + 10, packet.begin() + 25);
    DecryptBuffer(packet.data() + 25, wire.data(), 8, 15, 45);
    DecryptBuffer(kCarryingSession.data(), wire.data(), 8, 15, 45);
    ASSERT_EQ(wire, kParameterBlock) << "draw " << i;
  }
}

// A result payload starts with 44, the operation, the result code and the enciphering flag, then
// the data. ResultName stops at the first zero, so the trailing 'x' is dropped.
TEST(CardResultPacket, ResultCarriesOperationCodeAndDataBoundedByThePacket) {
  const auto result = ParseOperationResult(FromReader({44, 176, 0, 0, 'A', 'n', 'n', 'a', 0, 'x'}));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->operation, 176);
  EXPECT_EQ(result->code, 0);
  EXPECT_FALSE(result->enciphered);
  EXPECT_EQ(ResultName(*result), "Anna");

  // A payload length past the packet reads only what the packet holds.
  Bytes packet = FromReader({44, 176, 0, 0, 'E', 'v', 'a'});
  // Byte 5 claims 200 payload bytes where the packet holds only 7.
  packet[5] = 200;
  const auto bounded = ParseOperationResult(packet);
  ASSERT_TRUE(bounded);
  EXPECT_EQ(ResultName(*bounded), "Eva");

  // These are rejected: a first payload byte other than 44, and a payload with no code or flag. A
  // plain record result with only two data bytes parses as a result but yields no record; the full
  // record read further down is 48 bytes.
  EXPECT_FALSE(ParseOperationResult(FromReader({45, 187, 0})));
  EXPECT_FALSE(ParseOperationResult(FromReader({44, 187})));
  EXPECT_FALSE(ResultRecord(*ParseOperationResult(FromReader({44, 187, 0, 0, 1, 2})), kSession));
}

// Packets of reader 42 as they come off the bus, their checksum (the sum of
// the bytes before it) a letter or a digit: the payload counts from byte 6
// and ends before the checksum, also when byte 5 says more.
TEST(CardResultPacket, PayloadEndsBeforeTheChecksum) {
  // 44, B0, result 0, plain, "Eva"; L = 7, checksum ':'.
  const Bytes name{0x04, 0xFF, 0x2A, 0x0E, 0x00, 0x07, 0x2C, 0xB0, 0x00, 0x00, 'E', 'v', 'a', 0x3A};
  // The same with L = 0x40; checksum 's'.
  const Bytes nameLong{0x04, 0xFF, 0x2A, 0x0E, 0x00, 0x40, 0x2C,
                       0xB0, 0x00, 0x00, 'E',  'v',  'a',  0x73};
  // Both packets end in a real checksum. The parsed data stops before it whether byte 5 says 7 or
  // 0x40, so the checksum character never joins the name.
  const auto result = ParseOperationResult(name);
  ASSERT_TRUE(result);
  EXPECT_BYTES((Bytes{'E', 'v', 'a'}), result->data);
  EXPECT_EQ(ResultName(*result), "Eva");
  const auto bounded = ParseOperationResult(nameLong);
  ASSERT_TRUE(bounded);
  EXPECT_BYTES((Bytes{'E', 'v', 'a'}), bounded->data);
  EXPECT_EQ(ResultName(*bounded), "Eva");

  // The name packet after a record: 1, 0, "Ola"; L = 5, checksum '['.
  EXPECT_EQ(
      ParseNamePacket(Bytes{0x04, 0xFF, 0x2A, 0x0C, 0x00, 0x05, 0x01, 0x00, 'O', 'l', 'a', 0x5B}),
      "Ola");

  // Card-read messages: 0x99 of type 6 and ID 04 7B (L = 5, checksum 5C);
  // raw data 12 AB with L = 0x20 (checksum 9C).
  const auto plain = DecodeCardReadMessage(
      Bytes{0x04, 0xFF, 0x2A, 0x0C, 0x00, 0x05, 0x99, 0x00, 0x06, 0x04, 0x7B, 0x5C}, kSession);
  // Kind 0x99 carries a zero, the chip type, then the ID bytes, which come back as upper-case hex.
  // Kind 0x88 has the ID bytes straight after the kind.
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->type, 6);
  EXPECT_EQ(plain->id, "047B");
  const auto raw = DecodeCardReadMessage(
      Bytes{0x04, 0xFF, 0x2A, 0x0A, 0x00, 0x20, 0x88, 0x12, 0xAB, 0x9C}, kSession);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->id, "12AB");
}

// A 48-byte record is enciphered under the login key, with flag 2 at payload byte 3. ResultRecord
// deciphers it with the key it is given and returns all 48 bytes.
TEST(CardResultPacket, EncipheredRecordIsDecipheredWithTheLoginKey) {
  Bytes record(48);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 5);
  Bytes wire = record;
  EncryptBuffer(kSession.data(), wire.data(), 8, 48, 144);
  Bytes payload{44, 187, 0, 2};
  payload.insert(payload.end(), wire.begin(), wire.end());
  const auto result = ParseOperationResult(FromReader(payload));
  ASSERT_TRUE(result);
  const auto read = ResultRecord(*result, kSession);
  ASSERT_TRUE(read);
  EXPECT_BYTES(record, Bytes(read->begin(), read->end()));
}

// A name packet starts with 1 and 0. The name's UTF-8 bytes pass through unchanged up to a zero or
// the end of the payload. Any other first byte gives no name.
TEST(CardResultPacket, NamePacketEndsAtZeroOrItsLength) {
  EXPECT_EQ(ParseNamePacket(FromReader({1, 0, 'J', 'i', 0xC5, 0x99, 0xC3, 0xAD, 0, 'x'})),
            "Jiří");
  EXPECT_EQ(ParseNamePacket(FromReader({1, 0, 'O', 'l', 'a'})), "Ola");
  EXPECT_FALSE(ParseNamePacket(FromReader({44, 0, 'O'})));
}

// After the result header come the chip type and the ID byte count, so seven ID bytes give 14 hex
// digits.
TEST(CardResultPacket, ChipIdentityIsBoundedByThePacket) {
  const auto chip = ParseChipIdentity(FromReader({44, 1, 0, 0, 6, 7, 4, 0x7B, 0x55, 0x21, 0x0A,
                                                  0xB0, 0xC1}),
                                      kSession);
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->type, 6);
  EXPECT_EQ(chip->id, "047B55210AB0C1");
  // The count says more than the packet holds, or nothing.
  EXPECT_FALSE(ParseChipIdentity(FromReader({44, 1, 0, 0, 6, 7, 4, 0x7B}), kSession));
  EXPECT_FALSE(ParseChipIdentity(FromReader({44, 1, 0, 0, 6, 0}), kSession));

  // In the enciphered case, flag 2 is followed by type 1 and count 4, then a 16-byte block
  // deciphered under the login key. The first four bytes of that block are the ID.
  Bytes block{0x04, 0x7B, 0x55, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EncryptBuffer(kSession.data(), block.data(), 8, 16, 48);
  Bytes payload{44, 1, 0, 2, 1, 4};
  payload.insert(payload.end(), block.begin(), block.end());
  const auto enciphered = ParseChipIdentity(FromReader(payload), kSession);
  ASSERT_TRUE(enciphered);
  EXPECT_EQ(enciphered->type, 1);
  EXPECT_EQ(enciphered->id, "047B5521");
}

TEST(CardReadMessages, EachKindGivesTypeAndId) {
  // The enciphered kinds carry their own eight-byte key after the 16-byte block. The lambda
  // enciphers under that key, and for 0x98 first under the login key as well, so decoding must
  // remove both layers in turn. The block's first byte is the type, and the expected ID is the
  // next four bytes, without the 0xEE.
  const std::array<std::uint8_t, 8> key{1, 2, 3, 4, 5, 6, 7, 9};
  auto enciphered = [&](std::uint8_t kind) {
    Bytes block{1, 0xA1, 0xB2, 0xC3, 0xD4, 0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (kind == 0x98) EncryptBuffer(kSession.data(), block.data(), 8, 16, 48);
    EncryptBuffer(key.data(), block.data(), 8, 16, 48);
    Bytes payload{kind, 0, 0};
    payload.insert(payload.end(), block.begin(), block.end());
    payload.insert(payload.end(), key.begin(), key.end());
    return FromReader(payload);
  };
  struct Case {
    const char* name;
    Bytes packet;
    std::int32_t type;
    const char* id;
  };
  // A 0x99 message with nothing after the zero still decodes, to type 0 and an empty ID. A raw
  // 0x88 message reports type 255.
  const Case cases[] = {
      {"0x99 without type or ID", FromReader({0x99, 0}), 0, ""},
      {"0x99", FromReader({0x99, 0, 6, 0x04, 0x7B, 0x55}), 6, "047B55"},
      {"0x88 raw", FromReader({0x88, 0x12, 0xAB}), 255, "12AB"},
      {"0x97", enciphered(0x97), 1, "A1B2C3D4"},
      {"0x98", enciphered(0x98), 1, "A1B2C3D4"},
  };
  for (const Case& c : cases) {
    const auto message = DecodeCardReadMessage(c.packet, kSession);
    ASSERT_TRUE(message) << c.name;
    EXPECT_EQ(message->type, c.type) << c.name;
    EXPECT_EQ(message->id, c.id) << c.name;
  }
  // Too short for its kind, or another kind.
  Bytes cut = enciphered(0x97);
  // Byte 5 now claims 20 payload bytes, fewer than the 3 + 16 + 8 = 27 that a 0x97 message needs.
  cut[5] = 20;
  EXPECT_FALSE(DecodeCardReadMessage(cut, kSession));
  EXPECT_FALSE(DecodeCardReadMessage(FromReader({0x99}), kSession));
  EXPECT_FALSE(DecodeCardReadMessage(FromReader({44, 1, 0}), kSession));

  // A key-expired notice has 3 as the packet's first byte and 3 at byte 6. Changing either byte
  // gives false.
  EXPECT_TRUE(IsKeyExpiredNotice(Bytes{3, 255, 42, 8, 0, 8, 3, 0}));
  EXPECT_FALSE(IsKeyExpiredNotice(Bytes{3, 255, 42, 8, 0, 8, 2, 0}));
  EXPECT_FALSE(IsKeyExpiredNotice(Bytes{4, 255, 42, 8, 0, 8, 3, 0}));
}

// Read texts count from code 128 (129 is 1, 133 is 5), and write texts count from 144 (145 is 1,
// 149 is 5). The codes just outside those runs (128, 134, 144 and 150) and the codes 0 and 14 get
// the unknown-error text with the number appended.
TEST(CardErrors, TextsByCode) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {1, "Chyba RATS"},
      {3, "Chyba authentikace"},
      {10, "Chyba autentikace aplikace"},
      {13, "Chyba vytvoření souboru se jménem"},
      {129, "Chyba čtení 1"},
      {130, "Chyba čtení 2"},
      {133, "Chyba čtení 5"},
      {145, "Chyba zápisu 1"},
      {149, "Chyba zápisu 5"},
      {255, "Funkce není pro tento typ čipu definována"},
      {14, "Neznámá chyba 14"},
      {128, "Neznámá chyba 128"},
      {134, "Neznámá chyba 134"},
      {144, "Neznámá chyba 144"},
      {150, "Neznámá chyba 150"},
      {0, "Neznámá chyba 0"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(CardErrorText(code), text) << code;
}

// The record holds 24 fixed bytes, the 15-byte mask at 24..38, days at 39, the from and to hour
// and minute at 40..43, then rangeFrom and rangeTo little-endian (0x1234 is stored as 34 12).
// PackCardRecord pads these 48 bytes with zeros to 64.
TEST(CardRecordLayout, PackedRecordAndBack) {
  CardRecordValues values;
  values.fixed[0] = 3;
  values.fixed[1] = 0xAA;
  values.fixed[2] = 0xBB;
  values.mask[0] = 0x81;
  values.mask[14] = 0x80;
  values.days = 0x55;
  values.fromHour = 6;
  values.fromMinute = 30;
  values.toHour = 24;
  values.toMinute = 0;
  values.rangeFrom = 0x1234;
  values.rangeTo = 0xFFFE;
  const RecordBlockArray record = PackCardRecord(values);
  Bytes expected{3, 0xAA, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80,
                 0x55, 6, 30, 24, 0, 0x34, 0x12, 0xFE, 0xFF};
  expected.resize(64, 0);
  EXPECT_BYTES(expected, Bytes(record.begin(), record.end()));

  const CardRecordValues back = UnpackCardRecord(std::span<const std::uint8_t, 48>(record.data(), 48));
  EXPECT_EQ(back.rangeFrom, 0x1234);
  EXPECT_EQ(back.rangeTo, 0xFFFE);
  EXPECT_EQ(back.days, 0x55);
  // MaskRowAllowed counts rows from 1. Row 1 is bit 0 of byte 0, row 8 is bit 7, row 120 is bit 7
  // of byte 14 (0x80), and row 121 lies past the 15-byte mask.
  EXPECT_TRUE(MaskRowAllowed(back.mask, 1));
  EXPECT_TRUE(MaskRowAllowed(back.mask, 8));
  EXPECT_FALSE(MaskRowAllowed(back.mask, 2));
  EXPECT_TRUE(MaskRowAllowed(back.mask, 120));
  EXPECT_FALSE(MaskRowAllowed(back.mask, 121));
}

TEST(CardRecordLayout, DaysFromAnyDigits) {
  // Each digit 1 to 7 sets bit (digit − 1), so "1357" gives 0x55 and "7 1" gives 0x41. Other
  // characters and the digit 9 are ignored.
  EXPECT_EQ(DaysFromText("1357"), 0x55);
  EXPECT_EQ(DaysFromText("7 1"), 0x41);
  EXPECT_EQ(DaysFromText(""), 0);
  EXPECT_EQ(DaysFromText("x9, 2"), 0x02);
}

TEST(CardRecordLayout, NameIsCutAtAWholeCharacter) {
  // The name block is 32 bytes, and a 40-letter name fills it with no terminating zero.
  const std::string forty(40, 'n');
  const NameBlockArray cut = NameBlockFromText(forty);
  EXPECT_EQ(std::string(cut.begin(), cut.end()), std::string(32, 'n'));
  // 31 letters and "ř" (two bytes): the "ř" does not fit and goes whole.
  const NameBlockArray whole = NameBlockFromText(std::string(31, 'a') + "ř");
  EXPECT_EQ(whole[30], 'a');
  EXPECT_EQ(whole[31], 0);
  const NameBlockArray short_ = NameBlockFromText("Jiří Novák");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(short_.data())), "Jiří Novák");
}

// The sector trailer keeps key A in bytes 0..5, inserts the fixed bytes FF 07 80 FF at 6..9 and
// moves key B from 6..11 to 10..15. Bytes 16..23 are left alone.
TEST(CardKeyTransforms, SectorTrailerAndDoubledDes) {
  CardKeyBlock key{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
                   0, 0, 0, 0, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58};
  MakeSectorTrailer(key);
  EXPECT_BYTES((Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF, 0x07, 0x80, 0xFF, 0xA1, 0xA2,
                      0xA3, 0xA4, 0xA5, 0xA6, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58}),
               Bytes(key.begin(), key.end()));

  CardKeyBlock des{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 7, 7, 7, 7, 7, 7, 7, 7};
  // DoubleDesKey copies the first eight bytes over the second eight and leaves the last eight as
  // they were.
  DoubleDesKey(des);
  EXPECT_BYTES((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 7, 7, 7, 7, 7, 7, 7, 7}),
               Bytes(des.begin(), des.end()));

  // The default key is six 0xFF bytes followed by 18 zeros.
  const CardKeyBlock mifare = MifareDefaultKey();
  Bytes expected(24, 0);
  std::fill_n(expected.begin(), 6, 0xFF);
  EXPECT_BYTES(expected, Bytes(mifare.begin(), mifare.end()));
}

}  // namespace
