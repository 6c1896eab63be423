// The memory session of the readers and the Halvo unit against simulated
// units: whole reads and writes, plain and enciphered, and every way they
// fail.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "LinkFixture.h"
#include "editing/Login.h"
#include "comm/CipherUnit.h"
#include "comm/ReaderLogin.h"
#include "readers/ReaderSession.h"
#include "sim/SimMemory.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/RecordingProgress.h"

namespace {

using sim::MemorySpace;
using sim::SimUnit;
using Bytes = std::vector<std::uint8_t>;
using Fault = SimUnit::MemoryFault;

// Eeprom() writes this password into the image at kind.passwordAt, and Unit() logs in with it.
constexpr char kPassword[] = "tajne";

// A kind as the engine sees it, with the counts of its 32-byte blocks that
// place a fault: EEPROM blocks of a read, EEPROM blocks after the first of a
// write (the same plain and enciphered for these kinds).
struct Kind {
  const char* name;
  std::uint16_t type;
  // Used below as eeprom, eepromEnciphered and a third size: the plain image length, the
  // enciphered one (a whole number of 32-byte blocks) and the FLASH length.
  ReaderImageSizes sizes;
  std::uint32_t passwordAt;
  unsigned readEepromBlocks;
  unsigned writeRestBlocks;
};
// RFID: 128 enciphered bytes make 4 read blocks, and 115 plain bytes round up to 4 write blocks, 3
// after the first. Halvo: 192/32 = 6 read blocks, and 168 rounds up to 6 write blocks, 5 after the
// first.
const Kind kRfid{"RFID", 60, {115, 128, 256}, 80, 4, 3};
const Kind kHalvo{"Halvo", 61, {168, 192, 256}, 120, 6, 5};

CodeTableArray UnitTable() {
  CodeTableArray table;
  // A fixed pattern, so any byte can be checked against it. Byte 200 is (200*53+7) mod 256 = 111,
  // which is why the FlashTable case can change it to 0x00.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 53 + 7);
  return table;
}

Bytes TableBytes() {
  const CodeTableArray table = UnitTable();
  return Bytes(table.begin(), table.end());
}

// `n` bytes as a unit keeps them: its address, a pattern, the password.
Bytes Eeprom(const Kind& kind, std::uint8_t address, std::size_t n) {
  Bytes bytes(n);
  // Every byte holds i+0x20 unless overwritten, so a plain write's untouched byte after the image
  // can be predicted (see the write test). The precondition is passwordAt+16 <= n: RFID 96 <= 115,
  // Halvo 136 <= 168.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i + 0x20);
  bytes[0] = address;
  const std::string password = kPassword;
  for (std::size_t i = 0; i < 16; ++i) {
    // The 5 password characters, then zeros up to 16 bytes.
    bytes[kind.passwordAt + i] = i < password.size() ? static_cast<std::uint8_t>(password[i]) : 0;
  }
  return bytes;
}

class ReaderSessionEngineTest : public comm_test::ConfiguratorRigTest {
 protected:
  void SetUp() override {
    ConfiguratorRigTest::SetUp();
    // CurrentCodeTable and SessionKey are globals the session uses. They are saved here and
    // restored in TearDown, and the table is set to the one every unit holds so the logins match.
    savedTable = CurrentCodeTable;
    savedKey = SessionKey;
    CurrentCodeTable = UnitTable();
  }
  void TearDown() override {
    ConfiguratorRigTest::TearDown();
    CurrentCodeTable = savedTable;
    SessionKey = savedKey;
  }

  // A unit of `kind` holding Eeprom() and UnitTable(), logged in, at an
  // address of its own (oldId), with the next one free (newId): the units of
  // earlier cases stay on the bus.
  SimUnit& Unit(const Kind& kind, bool enciphered) {
    // Each call takes two fresh addresses: 10/11, then 12/13, and so on. Units of earlier cases
    // stay on the bus, so reusing an address would reach two units.
    oldId = nextAddress;
    newId = static_cast<std::uint8_t>(nextAddress + 1);
    nextAddress = static_cast<std::uint8_t>(nextAddress + 2);
    unit = sim::MakeUnit(kind.type, oldId);
    rig.configurator->AddUnit(unit);
    // The memory is filled to the enciphered length, so both a plain read and an enciphered read
    // find bytes there.
    const auto length = static_cast<std::size_t>(kind.sizes.eepromEnciphered);
    unit->Memory().Write(MemorySpace::Eeprom, 0, Eeprom(kind, oldId, length));
    unit->Memory().Write(MemorySpace::Flash, 0, TableBytes());
    unit->SetEncipheredSession(enciphered);
    // Enciphered sessions are expected to grant level 2, plain ones level 1.
    const std::int32_t level = session.RequestAccess(oldId, kPassword, false, nullptr);
    EXPECT_EQ(level, enciphered ? 2 : 1);
    // The window is disabled and the progress shown, as a caller does before a session, and both
    // records are cleared. On failure the engine is expected to hand both back; on success it
    // leaves them as they are.
    progress.Show();
    window.setEnabled(false);
    progress.Clear();
    dialogs.Clear();
    return *unit;
  }

  bool Read(const Kind& kind, const SessionProgress& how = {}) {
    return session.ReadDeviceMemory(oldId, how, &window, kind.sizes, image);
  }

  // The unit's own image, packed as a caller would.
  bool Write(const Kind& kind, std::uint8_t to, const SessionProgress& how = {}) {
    // Byte 0 is left as 0; after a write the unit holds the target address there, as the write
    // test expects.
    TDevMemory packed;
    packed.EEPROM = Eeprom(kind, 0, static_cast<std::size_t>(kind.sizes.eeprom));
    packed.FLASH = TableBytes();
    // `moved` reports whether the unit ended up at `to`.
    return session.WriteDeviceMemory(oldId, to, how, &window, kind.sizes, packed, &moved);
  }

  // The failure's box, alone, and what the engine left behind.
  void ExpectFailure(const std::string& text) {
    // Exactly one error box with only Abort, the window enabled again and the progress hidden.
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, text);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(progress.Visible());
  }

  testing_support::RecordingProgress progress;
  QWidget window;
  ReaderSession session;
  std::shared_ptr<SimUnit> unit;
  TDevMemory image;
  bool moved = false;
  std::uint8_t nextAddress = 10;
  std::uint8_t oldId = 0;
  std::uint8_t newId = 0;
  CodeTableArray savedTable{};
  SessionKeyArray savedKey{};
};

TEST_F(ReaderSessionEngineTest, ReadsBothImagesPlainAndEnciphered) {
  for (const Kind& kind : {kRfid, kHalvo}) {
    for (bool enciphered : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (enciphered ? " enciphered" : " plain"));
      Unit(kind, enciphered);
      ASSERT_TRUE(Read(kind));
      // A plain read returns only the plain length (RFID 115), an enciphered one the whole block
      // length (RFID 128).
      const std::int32_t length = enciphered ? kind.sizes.eepromEnciphered : kind.sizes.eeprom;
      EXPECT_BYTES(Eeprom(kind, oldId, static_cast<std::size_t>(length)), image.EEPROM);
      EXPECT_BYTES(TableBytes(), image.FLASH);
      EXPECT_EQ(progress.Texts(),
                (std::vector<std::string>{"Čtu konfiguraci", "Čtu šifrovací tabulku"}));
      EXPECT_TRUE(dialogs.Boxes().empty());
      // On success the engine does not give the window back; that stays with the caller.
      EXPECT_FALSE(window.isEnabled());
      EXPECT_TRUE(progress.Visible());
    }
  }
}

TEST_F(ReaderSessionEngineTest, WritesTheImageAndMovesTheUnitPlainAndEnciphered) {
  for (const Kind& kind : {kRfid, kHalvo}) {
    for (bool enciphered : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (enciphered ? " enciphered" : " plain"));
      SimUnit& u = Unit(kind, enciphered);
      ASSERT_TRUE(Write(kind, newId));
      EXPECT_TRUE(moved);
      EXPECT_EQ(u.Address(), newId);
      // The session keeps the level it was logged in at, now at the new address.
      EXPECT_EQ(session.LoginLevel, enciphered ? 2 : 1);
      Bytes expected = Eeprom(kind, newId, static_cast<std::size_t>(kind.sizes.eeprom));
      // An enciphered session fills the image's last block with 0xFF; a
      // plain one leaves the unit's bytes there alone.
      const Bytes after =
          enciphered
              ? Bytes(static_cast<std::size_t>(kind.sizes.eepromEnciphered - kind.sizes.eeprom),
                      0xFF)
              : Bytes{static_cast<std::uint8_t>(kind.sizes.eeprom + 0x20)};
      expected.insert(expected.end(), after.begin(), after.end());
      EXPECT_BYTES(expected, u.Memory().Read(MemorySpace::Eeprom, 0, expected.size()));
      EXPECT_BYTES(TableBytes(), u.Memory().Read(MemorySpace::Flash, 0, 256));
      // One closing block, at address 255 (the end of the 256-byte table).
      EXPECT_EQ(u.ClosingBlocks(), (std::vector<std::uint32_t>{255}));
      EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Zapisuji EEPROM", "Zapisuji FLASH"}));
      EXPECT_TRUE(dialogs.Boxes().empty());
      EXPECT_FALSE(window.isEnabled());
    }
  }
}

TEST_F(ReaderSessionEngineTest, TheLoginAtTheNewAddressIsTheKindsOwn) {
  std::vector<std::int32_t> attempts;
  // The login is replaced with a recording one, so every address it is asked for is seen; a Halvo
  // write must log in once, at newId only.
  session = ReaderSession([&attempts](std::int32_t id, const std::string& password) {
    attempts.push_back(id);
    std::string accepted;
    SessionKeyArray key{};
    return RequestReaderAccess(id, password, false, nullptr, accepted, key);
  });
  SimUnit& u = Unit(kHalvo, true);
  ASSERT_TRUE(Write(kHalvo, newId));
  EXPECT_EQ(attempts, std::vector<std::int32_t>{newId});
  EXPECT_EQ(u.Address(), newId);
  EXPECT_EQ(session.LoginPassword, kPassword);
}

TEST_F(ReaderSessionEngineTest, ReadFailuresSayWhereAndLeaveNoImage) {
  enum class Break { EepromDropped, EepromAddress, FlashDropped, FlashTable, Stop, StopInFlash };
  struct Case {
    const char* name;
    Break how;
    bool enciphered;
    const char* text;
  };
  const Case cases[] = {
      {"EEPROM block lost", Break::EepromDropped, false, "Chyba při načítání dat z EEPROM"},
      {"EEPROM block lost, enciphered", Break::EepromDropped, true,
       "Chyba při načítání dat z EEPROM"},
      {"byte 0 not the address", Break::EepromAddress, true, "Chyba při dešifrování dat z EEPROM"},
      {"FLASH block lost", Break::FlashDropped, false, "Chyba při načítání šifrovací tabulky"},
      {"FLASH block lost, enciphered", Break::FlashDropped, true,
       "Chyba při načítání šifrovací tabulky"},
      {"table differs in one byte", Break::FlashTable, true, "Chyba při dešifrování dat z FLASH"},
      {"Stop", Break::Stop, false, "Chyba při načítání dat z EEPROM"},
      {"Stop in the FLASH", Break::StopInFlash, true, "Chyba při načítání šifrovací tabulky"},
  };
  for (const Kind& kind : {kRfid, kHalvo}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      SimUnit& u = Unit(kind, c.enciphered);
      switch (c.how) {
        case Break::EepromDropped:
          // Memory requests are counted from 1 and the 2nd one is dropped, which is the 2nd EEPROM
          // block.
          u.SetMemoryFault(Fault::DropBlock, 2, 5);
          break;
        case Break::EepromAddress:
          // The stored byte 0 no longer matches the unit's address, so an enciphered read
          // deciphers to a wrong address.
          u.Memory().Write(MemorySpace::Eeprom, 0, Bytes{newId});
          break;
        case Break::FlashDropped:
          // EEPROM takes requests 1..readEepromBlocks, so readEepromBlocks+3 is the third FLASH
          // block.
          u.SetMemoryFault(Fault::DropBlock, kind.readEepromBlocks + 3, 5);
          break;
        case Break::FlashTable:
          // The unit keeps the table it logged in with, so this byte reads
          // back deciphered as it stands.
          u.Memory().Write(MemorySpace::Flash, 200, Bytes{0x00});
          ASSERT_NE(UnitTable()[200], 0x00);
          break;
        case Break::Stop:
          // Position 64 lies inside the EEPROM read of both kinds.
          progress.StopAtPosition(64);
          break;
        case Break::StopInFlash:
          // At a look at the window after a few FLASH blocks; the FLASH
          // read drives no bar to stop at.
          progress.StopAtCheck(progress.VisibilityChecks() +
                               static_cast<int>(kind.readEepromBlocks) + 3);
          break;
      }
      dialogs.AnswerNext(platform::ModalResult::mrAbort);
      // The image is filled with junk first, so that emptying it on failure can be seen.
      image.EEPROM.assign(3, 1);
      image.FLASH.assign(3, 1);
      EXPECT_FALSE(Read(kind));
      ExpectFailure(c.text);
      EXPECT_TRUE(image.EEPROM.empty());
      EXPECT_TRUE(image.FLASH.empty());
      if (c.how == Break::StopInFlash) {
        // The request count shows that the stop came a few blocks into the FLASH: past the EEPROM
        // blocks plus one, and before the end of a few more.
        EXPECT_GT(u.MemoryRequests(), kind.readEepromBlocks + 1);
        EXPECT_LT(u.MemoryRequests(), kind.readEepromBlocks + 8);
      }
    }
  }
}

TEST_F(ReaderSessionEngineTest, WriteFailuresSayHowFarItGotAndWhereTheUnitIs) {
  enum class Break { FirstBlock, RestBlock, Relogin, FlashBlock, Closing, Stop };
  struct Case {
    const char* name;
    Break how;
    const char* plainText;
    const char* encipheredText;  // null: as plain
    bool moved;
  };
  const Case cases[] = {
      {"first block refused", Break::FirstBlock, "Chyba při zápisu do EEPROM na adrese 0", nullptr,
       false},
      {"third EEPROM block lost", Break::RestBlock, "Chyba při zápisu do EEPROM na adrese 64",
       nullptr, true},
      {"re-login granted level 0", Break::Relogin, "Chyba přístupu", nullptr, true},
      {"third FLASH block lost", Break::FlashBlock, "Chyba při zápisu do FLASH na adrese 64",
       nullptr, true},
      {"closing block unanswered", Break::Closing, "Chyba při zápisu do FLASH na adrese 255",
       nullptr, true},
      {"Stop in the FLASH", Break::Stop, "Chyba při zápisu do FLASH na adrese 224", nullptr, true},
  };
  for (const Kind& kind : {kRfid, kHalvo}) {
    for (bool enciphered : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kind.name) + (enciphered ? " enciphered: " : " plain: ") + c.name);
        SimUnit& u = Unit(kind, enciphered);
        // Request numbers: 1 is the first EEPROM block, 2..1+writeRestBlocks are the rest, so the
        // FLASH starts at 2+writeRestBlocks. For RFID that is 5.
        const unsigned flashFirst = 1 + kind.writeRestBlocks + 1;
        switch (c.how) {
          case Break::FirstBlock:
            // Once the first block is taken, the unit is at the address it carries. So only a
            // refusal of block 1 leaves moved false and the EEPROM as it was.
            u.SetMemoryFault(Fault::DropBlock, 1, 5);
            break;
          case Break::RestBlock:
            // The third EEPROM block starts at 2*32 = 64, which the message reports.
            u.SetMemoryFault(Fault::DropBlock, 3, 5);
            break;
          case Break::Relogin:
            // Login 1 was the one in Unit(); login 2 is the one after the move.
            u.SetLoginFault(SimUnit::LoginFault::LevelZero, 2);
            break;
          case Break::FlashBlock:
            u.SetMemoryFault(Fault::DropBlock, flashFirst + 2, 5);
            break;
          case Break::Closing:
            // The 8 table blocks cover 0..255, so the 9th FLASH request is the closing block at
            // 255.
            u.SetMemoryFault(Fault::DropBlock, flashFirst + 8, 5);
            break;
          case Break::Stop:
            // Past every EEPROM position of these kinds.
            progress.StopAtPosition(224);
            break;
        }
        dialogs.AnswerNext(platform::ModalResult::mrAbort);
        // Only the first block is compared: when it is refused, nothing may have reached the unit.
        const Bytes eepromBefore = u.Memory().Read(MemorySpace::Eeprom, 0, 32);
        EXPECT_FALSE(Write(kind, newId));
        ExpectFailure(enciphered && c.encipheredText ? c.encipheredText : c.plainText);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(u.Address(), c.moved ? newId : oldId);
        if (!c.moved) {
          EXPECT_BYTES(eepromBefore, u.Memory().Read(MemorySpace::Eeprom, 0, 32));
        }
      }
    }
  }
}

TEST_F(ReaderSessionEngineTest, FlashTailOf224BytesGoesWithoutClosingBlock) {
  const Kind bluetooth{"Bluetooth", 58, {136, 160, 288}, 56, 5, 4};
  struct Case {
    std::size_t length;
    std::vector<std::uint32_t> closing;
  };
  // These cases show no closing block when the FLASH length modulo 256 is 224 (480, 736).
  // Otherwise the closing block sits at length-1: 288 gives 287, and 512 gives 511.
  const Case cases[] = {{288, {287}}, {480, {}}, {512, {511}}, {736, {}}};
  for (bool enciphered : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.length) + (enciphered ? " enciphered" : " plain"));
      SimUnit& u = Unit(bluetooth, enciphered);
      TDevMemory packed;
      packed.EEPROM = Eeprom(bluetooth, 0, 136);
      packed.FLASH = TableBytes();
      for (std::size_t i = 256; i < c.length; ++i) {
        // Bytes beyond the 256-byte table follow a pattern that has 1 at each 16-byte boundary.
        packed.FLASH.push_back(static_cast<std::uint8_t>(i % 16 == 0 ? 1 : i));
      }
      const Bytes flash = packed.FLASH;
      // Written to its own address, so no move is involved.
      ASSERT_TRUE(
          session.WriteDeviceMemory(oldId, oldId, {}, &window, bluetooth.sizes, packed, &moved));
      EXPECT_TRUE(dialogs.Boxes().empty());
      EXPECT_EQ(u.ClosingBlocks(), c.closing);
      EXPECT_BYTES(flash, u.Memory().Read(MemorySpace::Flash, 0, c.length));
    }
  }
}

// The reader interface moves its EEPROM in blocks of 8 and its FLASH in
// blocks of 16: a memory moved in the other's blocks shows on the bus.
TEST_F(ReaderSessionEngineTest, TheReaderInterfaceMovesEachMemoryInItsOwnBlocks) {
  // The reader interface uses blocks of 8 for EEPROM and 16 for FLASH: 96/8 = 12 EEPROM read
  // blocks, 11 after the first on write.
  const Kind interface {
    "reader interface", 55,
        {96,
         96,
         256,
         {.eepromBlock = 8,
          .flashReadBlock = 16,
          .flashWriteBlock = 16,
          .flashAnswer = 7,
          .loginAtNewAddress = false,
          .closeAtStart = true,
          .resetAfterWrite = true}},
        64, 12, 11
  };
  // The memory commands on the bus from `from` on: unit, command, address, count.
  using Request = std::tuple<int, int, int, int>;
  const auto requests = [this](std::size_t from) {
    std::vector<Request> seen;
    const auto& sent = rig.configurator->BusPackets();
    for (std::size_t i = from; i < sent.size(); ++i) {
      const sim::Packet& p = sent[i].packet;
      // Only packets of at least 9 bytes whose first byte is 1 are kept. As the expectations below
      // show, commands 4 and 15 read EEPROM and FLASH, 3 and 14 write them. The address is
      // little-endian in bytes 6-7 and the count is in byte 8.
      if (p.size() < 9 || p[0] != 1) continue;
      if (p[5] == 3 || p[5] == 4 || p[5] == 14 || p[5] == 15) {
        seen.emplace_back(p[1], p[5], p[6] | p[7] << 8, p[8]);
      }
    }
    return seen;
  };

  SimUnit& u = Unit(interface, false);
  std::size_t from = rig.configurator->BusPackets().size();
  ASSERT_TRUE(Read(interface));
  EXPECT_BYTES(Eeprom(interface, oldId, 96), image.EEPROM);
  EXPECT_BYTES(TableBytes(), image.FLASH);
  std::vector<Request> expected;
  for (int at = 0; at < 96; at += 8) expected.emplace_back(oldId, 4, at, 8);
  for (int at = 0; at < 256; at += 16) expected.emplace_back(oldId, 15, at, 16);
  EXPECT_EQ(requests(from), expected);

  from = rig.configurator->BusPackets().size();
  ASSERT_TRUE(Write(interface, newId));
  expected.clear();
  // After the first block the configurator follows the address it carries.
  expected.emplace_back(oldId, 3, 0, 8);
  for (int at = 8; at < 96; at += 8) expected.emplace_back(newId, 3, at, 8);
  for (int at = 0; at < 256; at += 16) expected.emplace_back(newId, 14, at, 16);
  // The closing FLASH write goes at address 0 with count 0, and only this kind is reset after the
  // write.
  expected.emplace_back(newId, 14, 0, 0);
  EXPECT_EQ(requests(from), expected);
  EXPECT_BYTES(Eeprom(interface, newId, 96), u.Memory().Read(MemorySpace::Eeprom, 0, 96));
  EXPECT_BYTES(TableBytes(), u.Memory().Read(MemorySpace::Flash, 0, 256));
  EXPECT_EQ(u.ResetCount(), 1u);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(ReaderSessionEngineTest, CaptionsAreTheCallersChoiceApartFromTheWindows) {
  // Silent(true) shows no captions, either for reading or for writing.
  SessionProgress silent = SessionProgress::Silent(true);
  Unit(kRfid, false);
  ASSERT_TRUE(Read(kRfid, silent));
  EXPECT_TRUE(progress.Texts().empty());

  SessionProgress own;
  own.reading = "Čtu seznam";
  // An empty caption drops that step's text only.
  own.readingCodeTable = "";
  ASSERT_TRUE(Read(kRfid, own));
  EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Čtu seznam"}));

  // Without the window handling a failure is still told, the windows stay.
  SessionProgress keep;
  // With giveBack off, a failure still shows its box, but the window stays disabled and the
  // progress visible.
  keep.giveBack = false;
  progress.Clear();
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  // The next memory request is the first EEPROM block of this read.
  unit->SetMemoryFault(Fault::DropBlock, unit->MemoryRequests() + 1, 5);
  EXPECT_FALSE(Read(kRfid, keep));
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Chyba při načítání dat z EEPROM"}));
  EXPECT_FALSE(window.isEnabled());
  EXPECT_TRUE(progress.Visible());
  EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Čtu konfiguraci"}));

  // A fresh unit and login, free of the fault set above.
  Unit(kRfid, false);
  progress.Clear();
  ASSERT_TRUE(session.WriteDeviceMemory(oldId, oldId, SessionProgress::Silent(true), &window,
                                        kRfid.sizes,
                                        TDevMemory{Eeprom(kRfid, 0, 115), TableBytes()}, &moved));
  EXPECT_TRUE(progress.Texts().empty());
}

TEST(CipherImageBlocks, EachWholeBlockByItselfAndBackAgain) {
  const CodeTableArray savedTable = CurrentCodeTable;
  const SessionKeyArray savedKey = SessionKey;
  CurrentCodeTable = UnitTable();
  SessionKey = {1, 2, 3, 4, 5, 6, 7, 8};
  // 70 bytes are two whole 32-byte blocks plus a 6-byte tail.
  Bytes bytes(70);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 3);
  const Bytes plain = bytes;

  CipherImageBlocks(bytes, true);
  // Block 1 alone enciphered the same way: blocks do not chain.
  Bytes second(plain.begin() + 32, plain.begin() + 64);
  // Block 1 enciphered on its own with EncryptBuffer matches, so no block depends on the one
  // before.
  EncryptBuffer(SessionKey.data(), second.data(), 8, 32, 96);
  EXPECT_BYTES(second, Bytes(bytes.begin() + 32, bytes.begin() + 64));
  EXPECT_NE(Bytes(bytes.begin(), bytes.begin() + 32), Bytes(plain.begin(), plain.begin() + 32));
  // The 6 bytes past the last whole block stay as they are.
  EXPECT_BYTES(Bytes(plain.begin() + 64, plain.end()), Bytes(bytes.begin() + 64, bytes.end()));

  // Deciphering with the same key and table gives back the plain bytes.
  CipherImageBlocks(bytes, false);
  EXPECT_BYTES(plain, bytes);
  // The globals are restored for the tests that follow; EXPECT failures above do not stop the test
  // before this point.
  CurrentCodeTable = savedTable;
  SessionKey = savedKey;
}

}  // namespace
