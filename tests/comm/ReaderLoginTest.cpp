/*
 * Tests the reader login against a simulated configurator rig. It covers the 16-byte password
 * block, the challenge-then-password exchange for each reader kind and its outcomes, the session
 * key the login leaves, and how an enciphered session changes memory transfers. It also covers
 * configuration mode, clearing the code table, and the service self-tests. The fixture saves and
 * restores the CurrentCodeTable and SessionKey globals, because Reader() and each login overwrite
 * them. It also shows the recording progress, because a hidden one reports a cancel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/ReaderInterface.h"
#include "comm/ReaderLogin.h"
#include "comm/UnitMemory.h"
#include "sim/SimMemory.h"
#include "sim/SimUnit.h"
#include "support/RecordingProgress.h"

namespace comm_test {
namespace {

using sim::MemorySpace;
using sim::SimUnit;

constexpr std::uint8_t kUnit = 40;

// Gives a fixed table the program and the simulated unit can share: entry i is (i * 37 + 11) mod
// 256, so 11, 48, 85 and so on.
CodeTableArray UnitTable() {
  CodeTableArray table;
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return table;
}

// Pads the text with zeros up to width, or cuts longer text down to width.
Bytes Text(const std::string& text, std::size_t width) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(width, 0);
  return bytes;
}

class ReaderLoginTest : public ConfiguratorRigTest {
 protected:
  void SetUp() override {
    ConfiguratorRigTest::SetUp();
    savedTable = CurrentCodeTable;
    savedKey = SessionKey;
    progress.Show();
  }
  void TearDown() override {
    ConfiguratorRigTest::TearDown();
    CurrentCodeTable = savedTable;
    SessionKey = savedKey;
  }

  // Puts the unit on the rig's bus at address.
  std::shared_ptr<SimUnit> AddUnit(std::uint16_t kind, std::uint8_t address) {
    auto unit = sim::MakeUnit(kind, address);
    rig.configurator->AddUnit(unit);
    return unit;
  }

  // A reader of `kind` whose image holds `password` and UnitTable().
  std::shared_ptr<SimUnit> Reader(std::uint16_t kind, const std::string& password,
                                  std::uint8_t address = kUnit) {
    auto unit = AddUnit(kind, address);
    struct Field {
      std::uint16_t kind;
      MemorySpace space;
      std::uint32_t address;
    };
    // A kind whose number is listed gets the password, zero-padded to 16 bytes, in its own space
    // and address. The table goes to flash 0 and into CurrentCodeTable, so both sides encipher
    // with the same table.
    for (const Field f : {Field{55, MemorySpace::Eeprom, 64}, Field{58, MemorySpace::Eeprom, 56},
                          Field{60, MemorySpace::Eeprom, 80}, Field{61, MemorySpace::Eeprom, 120},
                          Field{57, MemorySpace::Flash, 392}}) {
      if (f.kind == kind) unit->Memory().Write(f.space, f.address, Text(password, 16));
    }
    const CodeTableArray table = UnitTable();
    unit->Memory().Write(MemorySpace::Flash, 0, Bytes(table.begin(), table.end()));
    CurrentCodeTable = table;
    return unit;
  }

  testing_support::RecordingProgress progress;
  CodeTableArray savedTable{};
  SessionKeyArray savedKey{};
};

// The block is the password cut to 16 bytes, then up to two zeros, then random bytes. "abc" gives
// 3 + 2 + 11 random bytes, while 15 characters give 15 + 1 and no random byte. So only blocks with
// room left differ between two calls.
TEST(ReaderPasswordBlock, PasswordThenTwoZerosThenRandomBytes) {
  struct Case {
    std::string password;
    std::size_t kept;   // password bytes in the block
    std::size_t zeros;  // zero bytes after them
  };
  for (const Case& c : {Case{"abc", 3, 2}, Case{std::string(15, 'p'), 15, 1},
                        Case{std::string(16, 'p'), 16, 0}, Case{std::string(20, 'p'), 16, 0},
                        Case{"", 0, 2}}) {
    SCOPED_TRACE(c.password);
    const auto first = ReaderPasswordBlock(c.password);
    const auto second = ReaderPasswordBlock(c.password);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + c.kept, c.password.begin()));
    for (std::size_t i = c.kept; i < c.kept + c.zeros; ++i) EXPECT_EQ(first[i], 0) << i;
    if (c.kept + c.zeros < 16) {
      EXPECT_NE(first, second) << "random filling";
    } else {
      EXPECT_EQ(first, second);
    }
  }
}

// Each kind sits at the address equal to its number. A granted login is level 1 and leaves the
// unit's last challenge in SessionKey; an enciphered session raises the level to 2. The unit
// checks whatever its image holds at login time. Once CurrentCodeTable is changed by one in every
// entry, even the right password is refused.
TEST_F(ReaderLoginTest, EveryReaderKindChecksThePasswordItsImageHolds) {
  for (std::uint16_t kind : {55, 57, 58, 60, 61}) {
    SCOPED_TRACE(kind);
    const auto id = static_cast<std::uint8_t>(kind);
    auto unit = Reader(kind, "tajne", id);
    const ReaderLoginAnswer granted = ReaderLoginExchange(id, "tajne");
    EXPECT_EQ(granted.outcome, ReaderLoginOutcome::Granted);
    EXPECT_EQ(granted.level, 1);
    EXPECT_EQ(SessionKey, unit->LastChallenge());

    EXPECT_EQ(ReaderLoginExchange(id, "tajn").outcome, ReaderLoginOutcome::Refused);
    unit->SetEncipheredSession(true);
    EXPECT_EQ(ReaderLoginExchange(id, "tajne").level, 2);

    // What the program writes into the image counts at the next login.
    unit->Memory().Write(kind == 57 ? MemorySpace::Flash : MemorySpace::Eeprom,
                         kind == 55 ? 64 : kind == 58 ? 56 : kind == 60 ? 80 : kind == 61 ? 120 : 392,
                         Text("nove", 16));
    EXPECT_EQ(ReaderLoginExchange(id, "tajne").outcome, ReaderLoginOutcome::Refused);
    EXPECT_EQ(ReaderLoginExchange(id, "nove").outcome, ReaderLoginOutcome::Granted);
    for (std::uint8_t& b : CurrentCodeTable) b = static_cast<std::uint8_t>(b + 1);
    EXPECT_EQ(ReaderLoginExchange(id, "nove").outcome, ReaderLoginOutcome::Refused)
        << "another code table";
  }
}

// A unit set to refuse gives Refused, and a silent unit gives NoChallenge because no challenge
// ever came.
TEST_F(ReaderLoginTest, FailuresOfTheExchange) {
  auto unit = Reader(dtRozhraniCtecky, "tajne");
  unit->SetLoginRefused(true);
  EXPECT_EQ(ReaderLoginExchange(kUnit, "tajne").outcome, ReaderLoginOutcome::Refused);
  unit->SetLoginRefused(false);
  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  EXPECT_EQ(ReaderLoginExchange(kUnit, "tajne").outcome, ReaderLoginOutcome::NoChallenge);
}

// The two packets of a login as the unit gets them, written out by hand.
TEST_F(ReaderLoginTest, TheChallengeRequestAndThePasswordPacket) {
  auto unit = Reader(dtRozhraniCtecky, "tajne");
  const SessionKeyArray challenge = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  unit->SetNextChallenge(challenge);
  const std::size_t before = rig.configurator->BusPackets().size();

  ASSERT_EQ(ReaderLoginExchange(kUnit, "tajne").outcome, ReaderLoginOutcome::Granted);

  const auto& sent = rig.configurator->BusPackets();
  // The first new packet is the challenge request. Its last byte 0x38 is the low byte of 3 + 40 +
  // 255 + 8 + 3 + 3 + 0 = 312.
  ASSERT_EQ(sent.size(), before + 2);
  // Short command 3 with parameter 0.
  EXPECT_BYTES((Bytes{3, kUnit, 255, 8, 3, 3, 0, 0x38}), sent[before].packet);
  const Bytes& packet = sent[before + 1].packet;
  // The packet is 24 bytes: a seven-byte head, the 16-byte enciphered block, and a checksum that
  // is the byte sum of the first 23.
  ASSERT_EQ(packet.size(), 24u);
  EXPECT_EQ(sent[before + 1].mode, 0);
  EXPECT_BYTES((Bytes{4, kUnit, 255, 24, 0, 17, 5}), Bytes(packet.begin(), packet.begin() + 7));
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 23; ++i) sum = static_cast<std::uint8_t>(sum + packet[i]);
  EXPECT_EQ(packet[23], sum);
  // The block enciphered under the challenge and the unit's table, 160 steps.
  Bytes block(packet.begin() + 7, packet.begin() + 23);
  // Deciphering with a copy of the challenge as the 8-byte key, over the 16-byte block in 160
  // steps, must give back the password and its two zeros. The random tail is not checked.
  SessionKeyArray key = challenge;
  DecryptBuffer(key.data(), block.data(), 8, 16, 160);
  EXPECT_BYTES((Bytes{'t', 'a', 'j', 'n', 'e', 0, 0}), Bytes(block.begin(), block.begin() + 7));
}

// A unit that goes silent after the password gives NoAnswer, not Refused.
TEST_F(ReaderLoginTest, APasswordWithoutAnAnswerIsNoRefusal) {
  auto unit = Reader(dtRozhraniCtecky, "tajne");
  unit->SetLoginFault(SimUnit::LoginFault::Silent);
  EXPECT_EQ(ReaderLoginExchange(kUnit, "tajne").outcome, ReaderLoginOutcome::NoAnswer);
  // The next password is answered again.
  EXPECT_EQ(ReaderLoginExchange(kUnit, "tajne").outcome, ReaderLoginOutcome::Granted);
}

// After a level-2 login, memory reads from this kind come back enciphered under SessionKey in
// 32-byte blocks, each deciphered on its own. The caller enciphers a write before sending it, and
// the unit stores the bytes plain. A WriteUnitBlock with 255 is recorded by the unit as a closing
// block.
TEST_F(ReaderLoginTest, EncipheredReadersMoveTheirImagesInEncipheredBlocks) {
  auto unit = Reader(dtCteckaRFID, "tajne");
  unit->SetEncipheredSession(true);
  Bytes plain(64);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i + 100);
  unit->Memory().Write(MemorySpace::Eeprom, 0, plain);
  ASSERT_EQ(ReaderLoginExchange(kUnit, "tajne").level, 2);

  Bytes read(64);
  ASSERT_EQ(ReadUnitMemoryCmd4(kUnit, 0, 64, 32, read), 64);
  EXPECT_NE(read, plain);
  for (std::size_t at : {0u, 32u}) {
    DecryptBuffer(SessionKey.data(), read.data() + at, kSessionKeySize, 32, kBlock32Steps);
  }
  EXPECT_BYTES(plain, read);

  Bytes written(32, 0x42);
  Bytes sent = written;
  EncryptBuffer(SessionKey.data(), sent.data(), kSessionKeySize, 32, kBlock32Steps);
  ASSERT_EQ(WriteUnitBlocks(kUnit, 32, 64, 0, 32, 32, kBusCmdWriteBlocks, sent), 32);
  EXPECT_BYTES(written, unit->Memory().Read(MemorySpace::Flash, 64, 32));
  ASSERT_TRUE(WriteUnitBlock(255, kUnit, kUnit, kBusCmdWriteBlocks, 255));
  EXPECT_EQ(unit->ClosingBlocks(), std::vector<std::uint32_t>{255});
}

// The reader interface kind sends its image plain even at level 2; here it is the password field
// at 64, read in 8-byte blocks.
TEST_F(ReaderLoginTest, TheReaderInterfaceMovesItsImagesPlain) {
  auto unit = Reader(dtRozhraniCtecky, "tajne");
  unit->SetEncipheredSession(true);
  ASSERT_EQ(ReaderLoginExchange(kUnit, "tajne").level, 2);
  Bytes read(16);
  ASSERT_EQ(ReadUnitMemoryCmd4(kUnit, 64, 16, 8, read), 16);
  EXPECT_BYTES(Text("tajne", 16), read);
}

// Entering config mode needs the password once; while the unit stays in config mode, a later start
// needs none.
TEST_F(ReaderLoginTest, AUnitInConfigurationModeTakesAStartWithoutItsPassword) {
  auto unit = AddUnit(dtRozhraniCtecky, kUnit);
  unit->SetPassword("heslo");
  EXPECT_EQ(EnterConfigMode(kUnit), brPasswordRequired);
  EXPECT_EQ(EnterConfigModeWithPassword(kUnit, "heslo"), brOK);
  EXPECT_EQ(EnterConfigMode(kUnit), brOK);
}

// With the address jumper set, the unit enters config mode without its password. Clearing then
// empties the login password and leaves flash 0 erased to 0xFF.
TEST_F(ReaderLoginTest, ClearingTheCodeTableEmptiesTheImagePasswordAndTable) {
  auto unit = Reader(dtRozhraniCtecky, "tajne");
  unit->SetAddressJumper(true);
  ASSERT_EQ(EnterConfigMode(kUnit), brOK);
  ASSERT_EQ(ClearUnitCodeTable(kUnit), brOK);
  EXPECT_EQ(unit->LoginPassword(), "");
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Flash, 0, 1), Bytes{0xFF});
}

// The frame carries 8 at index 7 and the service code at index 10. SendCmd12Keyed overwrites the
// frame with the unit's answer, addressed from kUnit to 255 with length 11. The serial test leaves
// 1, the last of the set results, at kServiceSerialResult, and each service is requested once.
TEST_F(ReaderLoginTest, TheReaderInterfaceAnswersItsSelfTests) {
  auto unit = AddUnit(dtRozhraniCtecky, kUnit);
  unit->SetServiceResults({4, 3, 7, 0, 1});
  std::array<std::uint8_t, kFrameBufferSize> frame{};
  frame[7] = 8;
  frame[10] = kServicePinTest;
  ASSERT_TRUE(SendCmd12Keyed(frame, kUnit, kServicePinTest, 200));
  EXPECT_BYTES((Bytes{7, 255, kUnit, 11, 0, 12, 3, 4, 3, 7}), Bytes(frame.begin(), frame.begin() + 10));
  frame = {};
  frame[7] = 8;
  frame[10] = kServiceSerialRS232;
  ASSERT_TRUE(SendCmd12Keyed(frame, kUnit, kServiceSerialRS232, 200));
  EXPECT_EQ(frame[kServiceSerialResult], 1);
  EXPECT_EQ(unit->ServiceRequests(kServicePinTest), 1u);
  EXPECT_EQ(unit->ServiceRequests(kServiceSerialRS232), 1u);
}

}  // namespace
}  // namespace comm_test
