#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "LinkFixture.h"
#include "comm/CipherUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/Settings.h"

namespace comm_test {
namespace {

CodeTableArray ZeroTable() {
  return CodeTableArray{};
}

// CT[x] = 7x + 3 (mod 256): easy to work out by hand, and not a XOR of x, so
// CT[a] xor CT[b] differs from a xor b and from CT[a xor b].
CodeTableArray AffineTable() {
  CodeTableArray table;
  for (std::size_t x = 0; x < table.size(); ++x) table[x] = static_cast<std::uint8_t>(7 * x + 3);
  return table;
}

class CipherTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CurrentCodeTable; }
  void TearDown() override { CurrentCodeTable = saved_; }

  static Bytes Encrypt(const Bytes& key, Bytes data, std::int32_t steps) {
    EncryptBuffer(key.data(), data.data(), static_cast<std::int32_t>(key.size()),
                  static_cast<std::int32_t>(data.size()), steps);
    return data;
  }
  static Bytes Decrypt(const Bytes& key, Bytes data, std::int32_t steps) {
    DecryptBuffer(key.data(), data.data(), static_cast<std::int32_t>(key.size()),
                  static_cast<std::int32_t>(data.size()), steps);
    return data;
  }

 private:
  CodeTableArray saved_{};
};

TEST(CipherBitOperations, RotateAndSwapTakeCountsModuloEight) {
  EXPECT_EQ(RotateByteLeft(0x81, 1), 0x03);
  EXPECT_EQ(RotateByteLeft(0x81, 9), 0x03);
  EXPECT_EQ(RotateByteLeft(0x1D, 8), 0x1D);
  EXPECT_EQ(RotateByteRight(0x81, 1), 0xC0);
  EXPECT_EQ(RotateByteRight(0x81, 250), 0x60);  // 250 mod 8 = 2
  EXPECT_EQ(SwapBits(0x01, 0, 7), 0x80);
  EXPECT_EQ(SwapBits(0x80, 15, 8), 0x01);  // bits 7 and 0
  EXPECT_EQ(SwapBits(0x81, 0, 7), 0x81);   // equal bits stay
  EXPECT_EQ(SwapBits(0x04, 2, 2), 0x04);
}

// Worked out by hand from the step rules. Key length 2, buffer length 4.
//
// Zero table: the XOR of the step's first half is always 0, so only the
// operations act. Input {81, 00, 1D, c} with 4 steps: step 1 (c = 00, rotate
// by 0) and step 2 (c = 1D, operation 13, rotate by 1D shr 5 = 0) change
// nothing, and step 3 applies op[c] to d = 1D at position j = 2, with i = 3,
// k = 1, kb = key[1] and the mirror of i at 4 - 3 - 1 = 0 (holding 81).
// 1D is 00011101.
//
// Affine table CT[x] = 7x + 3, key[0] = 0: step 0 makes b0 ^= CT[0] ^ CT[CT[0]]
// = 03 ^ CT[03] = 03 ^ 18 = 1B; the chaining value becomes CT[1] = 0A. Step 1
// makes b1 ^= CT[key[1]] ^ CT[0A] = CT[key[1]] ^ 49, and that byte chooses the
// operation on b0.
TEST_F(CipherTest, HandWorkedVectorsPinEveryOperation) {
  struct Vector {
    const char* what;
    CodeTableArray table;
    Bytes key;
    Bytes plain;
    std::int32_t steps;
    Bytes cipher;
  };
  const Vector vectors[] = {
      {"op 0: rotate left by c shr 4 = 3",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x30},
       4,
       {0x81, 0x00, 0xE8, 0x30}},
      {"op 2: xor with the byte at the mirror of i, 1D ^ 81",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x02},
       4,
       {0x81, 0x00, 0x9C, 0x02}},
      {"op 3: xor with k = 1",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x03},
       4,
       {0x81, 0x00, 0x1C, 0x03}},
      {"op 4: exchange with the mirror of i",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x04},
       4,
       {0x1D, 0x00, 0x81, 0x04}},
      {"op 5: xor with i = 3",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x05},
       4,
       {0x81, 0x00, 0x1E, 0x05}},
      {"op 6: rotate left by k = 1",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x06},
       4,
       {0x81, 0x00, 0x3A, 0x06}},
      {"op 7: rotate left by i = 3",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x07},
       4,
       {0x81, 0x00, 0xE8, 0x07}},
      {"op 9: swap bits k = 1 and i = 3, 00011101 -> 00010111",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x09},
       4,
       {0x81, 0x00, 0x17, 0x09}},
      {"op 10: rotate left by k + i = 4",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x0A},
       4,
       {0x81, 0x00, 0xD1, 0x0A}},
      {"op 11: rotate left by kb shr 4 = 25 shr 4 = 2",
       ZeroTable(),
       {0x00, 0x25},
       {0x81, 0x00, 0x1D, 0x0B},
       4,
       {0x81, 0x00, 0x74, 0x0B}},
      {"op 13: rotate left by c shr 5 = 6D shr 5 = 3",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x00, 0x1D, 0x6D},
       4,
       {0x81, 0x00, 0xE8, 0x6D}},
      {"op 14: swap bits kb shr 4 = 2 and c shr 4 = 7, 00011101 -> 10011001",
       ZeroTable(),
       {0x00, 0x25},
       {0x81, 0x00, 0x1D, 0x7E},
       4,
       {0x81, 0x00, 0x99, 0x7E}},
      {"op 15: swap bits E5 shr 3 = 28 (bit 4) and 3F shr 5 = 1, 00011101 -> 00001111",
       ZeroTable(),
       {0x00, 0xE5},
       {0x81, 0x00, 0x1D, 0x3F},
       4,
       {0x81, 0x00, 0x0F, 0x3F}},
      // Step 2: c = 02 at i = 2, mirror 4 - 2 - 1 = 1 is d's own position.
      {"op 2 leaves d alone when the mirror is d's place (i = N/2)",
       ZeroTable(),
       {0x00, 0x00},
       {0x81, 0x1D, 0x02, 0x00},
       3,
       {0x81, 0x1D, 0x02, 0x00}},
      // Steps 1 to 3 rotate by 0; step 4: c = 02 at i = 0, mirror 3 = j.
      {"op 2 leaves d alone when the mirror is d's place (i = 0)",
       ZeroTable(),
       {0x00, 0x00},
       {0x02, 0x00, 0x00, 0x1D},
       5,
       {0x02, 0x00, 0x00, 0x1D}},
      // b1 = 62 ^ CT[01] ^ 49 = 62 ^ 0A ^ 49 = 21; 1B ^ CT[21] = 1B ^ EA = F1.
      {"op 1: xor with CT[c]",
       AffineTable(),
       {0x00, 0x01},
       {0x00, 0x62, 0x33, 0x44},
       2,
       {0xF1, 0x21, 0x33, 0x44}},
      // b1 = 4F ^ 43 = 0C; rotate 1B left by CT[01] = 0A, mod 8 = 2.
      {"op 12: rotate left by CT[kb]",
       AffineTable(),
       {0x00, 0x01},
       {0x00, 0x4F, 0x33, 0x44},
       2,
       {0x6C, 0x0C, 0x33, 0x44}},
      // b1 = BD ^ CT[FF] ^ 49 = BD ^ FC ^ 49 = 08; the indexes FF + 1 and FF + 2
      // wrap to 0 and 1: swap bits CT[0] = 3 and CT[1] = 0A (bit 2) of 00011011.
      {"op 8 with key byte 255: swap bits CT[0] and CT[1]",
       AffineTable(),
       {0x00, 0xFF},
       {0x00, 0xBD, 0x33, 0x44},
       2,
       {0x17, 0x08, 0x33, 0x44}},
      // b0 = 08 ^ 1B = 13; b1 = B4 ^ CT[FE] ^ 49 = B4 ^ F5 ^ 49 = 08; swap bits
      // CT[FF] = FC (bit 4) and CT[0] = 3 of 00010011.
      {"op 8 with key byte 254: swap bits CT[255] and CT[0]",
       AffineTable(),
       {0x00, 0xFE},
       {0x08, 0xB4, 0x33, 0x44},
       2,
       {0x0B, 0x08, 0x33, 0x44}},
      // As op 1, then step 2 chains on the d of step 1: b2 ^= CT[0] ^ CT[F1] =
      // 03 ^ 9A = 99, giving 00, which rotates b1 by 0.
      {"the chaining value is the byte the previous step wrote",
       AffineTable(),
       {0x00, 0x01},
       {0x00, 0x62, 0x99, 0x44},
       3,
       {0xF1, 0x21, 0x00, 0x44}},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.what);
    CurrentCodeTable = v.table;
    EXPECT_BYTES(v.cipher, Encrypt(v.key, v.plain, v.steps));
    EXPECT_BYTES(v.plain, Decrypt(v.key, v.cipher, v.steps));
  }
}

TEST_F(CipherTest, DecryptUndoesEncryptForEvenLengths) {
  struct Params {
    std::int32_t length;
    std::int32_t steps;
    std::int32_t keyLength;
  };
  const Params params[] = {
      {16, 160, 8},  {16, 48, 8}, {32, 96, 8}, {4, 12, 8},  {6, 18, 8},    {24, 72, 8},
      {254, 762, 8}, {16, 48, 3}, {32, 7, 8},  {10, 30, 1}, {64, 192, 20},
  };
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const auto& p : params) {
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE(::testing::Message() << "length " << p.length << ", steps " << p.steps
                                        << ", key length " << p.keyLength << ", round " << round);
      for (auto& value : CurrentCodeTable) value = static_cast<std::uint8_t>(byte(rng));
      Bytes key(p.keyLength);
      Bytes plain(p.length);
      for (auto& value : key) value = static_cast<std::uint8_t>(byte(rng));
      for (auto& value : plain) value = static_cast<std::uint8_t>(byte(rng));
      const Bytes cipher = Encrypt(key, plain, p.steps);
      ASSERT_NE(cipher, plain);
      ASSERT_EQ(Decrypt(key, cipher, p.steps), plain);
    }
  }
}

// In an odd buffer the middle byte is its own mirror, so operation 4 there
// moves the byte that chose it: the step cannot be undone. Zero table, 3
// bytes, 2 steps: step 1 has c = 04 at i = 1 = 3 - 1 - 1, so buffer[1] takes
// d = 00 and d takes the old buffer[1] = 04. Deciphering then reads c = 00.
TEST_F(CipherTest, OddLengthMiddleByteIsItsOwnMirror) {
  CurrentCodeTable = ZeroTable();
  const Bytes key{0x00};
  const Bytes cipher = Encrypt(key, {0x00, 0x04, 0x55}, 2);
  EXPECT_BYTES((Bytes{0x04, 0x00, 0x55}), cipher);
  EXPECT_BYTES((Bytes{0x04, 0x00, 0x55}), Decrypt(key, cipher, 2));
}

// The round-trip check compares every byte: an odd block that loses only its
// first or only its last byte fails it. Zero table, key {00}, 3 bytes, 5 steps,
// so only the operations act (the mirror of i is 2 - i):
// - 02 42 40: op 2 makes b0 = 02 ^ 42 = 40, op 0 rotates b1 to 24 and b2 to
//   04, then c = 24 (op 4, i = 1, its own mirror) puts b0 in b1 and c in b0:
//   24 40 04. Back: c = 40 rotates b0 to 42, op 2 at i = 0 leaves b2, c = 04
//   (op 4, i = 2) exchanges b1 with b0 (40 42), op 2 makes b0 = 40 ^ 42 = 02:
//   02 42 04, only the last byte lost.
// - 00 05 02: op 5 makes b0 = 01, op 2 makes b1 = 05 ^ 01 = 04, c = 04 (op 4,
//   i = 1) exchanges: 04 01 02. Back: op 1 leaves b0, op 4 at i = 0 leaves b2,
//   op 2 makes b1 = 01 ^ 04 = 05, op 5 makes b0 = 04 ^ 1 = 05: only the first.
// - 02 42 41: op 2, op 1 (CT is zero), op 0 rotates b2 to 14, op 2 makes b0
//   = 40 ^ 42: 02 42 14, and every step is undone.
TEST_F(CipherTest, RoundTripCheckComparesEveryByte) {
  struct Case {
    Bytes plain;
    Bytes cipher;
    Bytes back;
    bool roundTrips;
  };
  const Case cases[] = {
      {{0x02, 0x42, 0x40}, {0x24, 0x40, 0x04}, {0x02, 0x42, 0x04}, false},
      {{0x00, 0x05, 0x02}, {0x04, 0x01, 0x02}, {0x05, 0x05, 0x02}, false},
      {{0x02, 0x42, 0x41}, {0x02, 0x42, 0x14}, {0x02, 0x42, 0x41}, true},
  };
  CurrentCodeTable = ZeroTable();
  const Bytes key{0x00};
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.plain));
    EXPECT_BYTES(c.cipher, Encrypt(key, c.plain, 5));
    EXPECT_BYTES(c.back, Decrypt(key, c.cipher, 5));
    EXPECT_EQ(CipherRoundTrips(key.data(), c.plain.data(), 1, 3, 5), c.roundTrips);
  }
}

TEST_F(CipherTest, OneStepChangesOnlyTheFirstByte) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 100; ++round) {
    for (auto& value : CurrentCodeTable) value = static_cast<std::uint8_t>(byte(rng));
    Bytes key(8);
    Bytes plain(16);
    for (auto& value : key) value = static_cast<std::uint8_t>(byte(rng));
    for (auto& value : plain) value = static_cast<std::uint8_t>(byte(rng));
    Bytes expected = plain;
    expected[0] ^= CurrentCodeTable[key[0]] ^ CurrentCodeTable[CurrentCodeTable[0]];
    EXPECT_BYTES(expected, Encrypt(key, plain, 1));
    EXPECT_BYTES(plain, Decrypt(key, expected, 1));
  }
}

TEST_F(CipherTest, ZeroTableStillMixes) {
  CurrentCodeTable = ZeroTable();
  const Bytes key{0x3C, 0x11, 0xA0, 0x07, 0x5E, 0xF2, 0x99, 0x40};
  const char text[] = "mordune\0\0heslo12";  // a login block: password, two zeros, more
  const Bytes plain(text, text + 16);
  const Bytes cipher = Encrypt(key, plain, kLoginAnswerSteps);
  int changed = 0;
  for (std::size_t n = 0; n < plain.size(); ++n) changed += cipher[n] != plain[n];
  EXPECT_GE(changed, 8) << Hex(cipher);
  EXPECT_EQ(Decrypt(key, cipher, kLoginAnswerSteps), plain);
}

class CipherDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "cipher-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    platform::LoadSettings((dir_ / "none.ini").string());
  }

  std::filesystem::path dir_;
};

TEST_F(CipherDefaultsTest, StartUpTakesTheSiteDefaultsOrTheBuiltIns) {
  std::string hex;
  CodeTableArray site;
  for (int x = 0; x < 256; ++x) {
    site[x] = static_cast<std::uint8_t>(x);
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", x);
    hex += pair;
  }
  const std::string path = (dir_ / "GatelReader.ini").string();
  std::ofstream(path, std::ios::binary) << "[Defaults]\r\nDefaultPassword=mistni\r\n"
                                        << "DefaultCodeTable=" << hex << "\r\n";
  platform::LoadSettings(path);
  CurrentCodeTable.fill(0xEE);
  AccessPassword = "jine";
  InitCipherDefaults();
  EXPECT_EQ(AccessPassword, "mistni");
  EXPECT_EQ(DefaultCodeTable, site);
  EXPECT_EQ(CurrentCodeTable, site);

  platform::LoadSettings((dir_ / "none.ini").string());
  InitCipherDefaults();
  EXPECT_EQ(AccessPassword, "mordune");
  EXPECT_EQ(DefaultCodeTable, platform::DefaultCodeTableBytes());
  EXPECT_NE(DefaultCodeTable, site);
  EXPECT_EQ(CurrentCodeTable, DefaultCodeTable);
}

}  // namespace
}  // namespace comm_test
