/*
 * Tests the helpers around the global unit list: the text shown for an entry, the duplicate-ID
 * check with its error box, the constructors for entries found on the bus, listed bare, over
 * Bluetooth or USB, or added by hand, and the copying of a 256-byte code table between an entry
 * and CurrentCodeTable. Each fixture saves the global it changes (UnitList, DefaultCodeTable or
 * CurrentCodeTable) in SetUp and restores it in TearDown, so every test starts from a known state
 * and leaves the globals as it found them. ScriptedDialogs queues answers for message boxes and
 * records each box that is shown.
 */
#include <gtest/gtest.h>

#include <utility>
#include <variant>

#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "platform/BuiltInDefaults.h"
#include "support/ScriptedDialogs.h"

namespace {

using platform::ModalResult;

// Sets only the ID, Nazev and Popis; every other field keeps its default.
TSeznamZarizeni Entry(std::int32_t id, std::string nazev, std::string popis) {
  TSeznamZarizeni e;
  e.ID = id;
  e.Nazev = std::move(nazev);
  e.Popis = std::move(popis);
  return e;
}

// A non-empty Nazev replaces the ID. The description always follows a single space, even when it
// is empty, as in "7 ".
TEST(UnitListTextTest, AddressOrIdThenDescription) {
  const struct {
    TSeznamZarizeni entry;
    const char* text;
  } cases[] = {
      {Entry(12, "", "Gatel 2015"), "12 Gatel 2015"},
      {Entry(1, "00:1A:7D:DA:71:13", "Vchod A"), "00:1A:7D:DA:71:13 Vchod A"},
      {Entry(0, "", "Gatel"), "0 Gatel"},
      {Entry(7, "", ""), "7 "},
      {Entry(3, "00:1A:7D:DA:71:14", ""), "00:1A:7D:DA:71:14 "},
  };
  for (const auto& c : cases) EXPECT_EQ(UnitListText(c.entry), c.text);
}

class CheckIDFreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::move(UnitList);
    // IDs 5, 7 and 9 sit at indices 0, 1 and 2.
    UnitList = {Entry(5, "", "a"), Entry(7, "", "b"), Entry(9, "", "c")};
  }
  void TearDown() override { UnitList = std::move(saved_); }

  testing_support::ScriptedDialogs dialogs_;

 private:
  std::vector<TSeznamZarizeni> saved_;
};

TEST_F(CheckIDFreeTest, AnIdHeldByAnotherEntryIsRefusedWithAnErrorBox) {
  dialogs_.AnswerNext(ModalResult::mrOK);
  // The first argument is the index to skip. ID 7 belongs to index 1, not index 0, so CheckIDFree
  // returns true and shows one error box with only an OK button.
  EXPECT_TRUE(CheckIDFree(0, 7));
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text, "Zařízení s tímto číslem již existuje");
  EXPECT_EQ(dialogs_.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs_.Boxes()[0].buttons, platform::mbOK);
}

TEST_F(CheckIDFreeTest, TheSkippedEntryAndUnusedIdsPassSilently) {
  // An index of -1 skips nothing; IDs 8 and 255 are held by no entry.
  EXPECT_FALSE(CheckIDFree(1, 7));  // the entry keeping its own ID
  EXPECT_FALSE(CheckIDFree(-1, 8));
  EXPECT_FALSE(CheckIDFree(2, 255));
  EXPECT_TRUE(dialogs_.Boxes().empty());
}

TEST_F(CheckIDFreeTest, WithoutASkippedEntryEveryEntryCounts) {
  dialogs_.AnswerNext(ModalResult::mrOK);
  // ID 9 belongs to index 2, and no entry is skipped.
  EXPECT_TRUE(CheckIDFree(-1, 9));
  EXPECT_EQ(dialogs_.Boxes().size(), 1u);
}

class NewEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DefaultCodeTable;
    for (std::size_t i = 0; i < DefaultCodeTable.size(); ++i) {
      // Filling the table with 255, 254 and so on makes a copy of the default table differ from an
      // all-zero one.
      DefaultCodeTable[i] = static_cast<std::uint8_t>(255 - i);
    }
  }
  void TearDown() override { DefaultCodeTable = saved_; }

  // A value-initialized CodeTableArray is all zero bytes.
  static bool CodeTableIsZero(const TSeznamZarizeni& e) { return e.CodeTable == CodeTableArray{}; }

 private:
  CodeTableArray saved_;
};

TEST_F(NewEntryTest, AUnitFoundOnTheBusGetsTheDefaultsToLogInWith) {
  const TSeznamZarizeni e = NewFoundUnit(12, dtGatel2015);
  EXPECT_EQ(e.ID, 12);
  EXPECT_EQ(e.Typ, dtGatel2015);
  EXPECT_EQ(e.Popis, DeviceTypeName(dtGatel2015));
  EXPECT_EQ(e.Heslo, platform::DefaultPassword());
  EXPECT_EQ(e.CodeTable, DefaultCodeTable);
  EXPECT_TRUE(e.Nazev.empty());
  EXPECT_TRUE(e.Karty.empty());
  EXPECT_TRUE(e.Pristupy.empty());
  EXPECT_EQ(e.Kapacita, 0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(e.DataZarizeni));
}

TEST_F(NewEntryTest, UnitsListedWithoutALoginKnowNoPasswordOrCodeTable) {
  const TSeznamZarizeni bare = NewBareUnit(40, dtHalvo);
  EXPECT_EQ(bare.ID, 40);
  EXPECT_EQ(bare.Typ, dtHalvo);
  EXPECT_TRUE(bare.Popis.empty());
  EXPECT_TRUE(bare.Heslo.empty());
  EXPECT_TRUE(CodeTableIsZero(bare));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(bare.DataZarizeni));

  const TSeznamZarizeni bt = NewBluetoothUnit(17, "00:1A:7D:DA:71:13", "Vchod");
  EXPECT_EQ(bt.Typ, dtGatel2015);
  EXPECT_EQ(bt.Nazev, "00:1A:7D:DA:71:13");
  EXPECT_EQ(bt.Popis, "Vchod");
  EXPECT_EQ(bt.Konfigurace.DevID, 17);
  EXPECT_TRUE(bt.Heslo.empty());
  EXPECT_TRUE(CodeTableIsZero(bt));

  const TSeznamZarizeni v1 = NewGatelUsbUnit();
  EXPECT_EQ(v1.ID, 0);
  EXPECT_EQ(v1.Typ, dtGatel);

  // Without an ID, the USB Gatel 2015 entry gets ID 1.
  EXPECT_EQ(NewGatel2015UsbUnit(std::nullopt, "Brána").ID, 1);
  const TSeznamZarizeni usb = NewGatel2015UsbUnit(33, "Brána");
  EXPECT_EQ(usb.ID, 33);
  EXPECT_EQ(usb.Typ, dtGatel2015);
  EXPECT_EQ(usb.Popis, "Brána");
  EXPECT_TRUE(CodeTableIsZero(usb));
}

TEST_F(NewEntryTest, AUnitAddedByHandGetsANewRecordOfItsKind) {
  // Each reader type and Halvo gets NewDeviceRecord(typ) rather than an empty monostate; the two
  // Gatel types below keep monostate.
  for (const int typ :
       {dtRozhraniCtecky, dtCteckaPN512, dtCteckaBluetooth, dtCteckaQuibo, dtCteckaRFID, dtHalvo}) {
    const TSeznamZarizeni e = NewAddedUnit(20, typ, "Dveře");
    EXPECT_EQ(e.DataZarizeni, NewDeviceRecord(typ)) << typ;
    EXPECT_FALSE(std::holds_alternative<std::monostate>(e.DataZarizeni)) << typ;
    EXPECT_EQ(e.Popis, "Dveře");
    EXPECT_TRUE(e.Heslo.empty());
    EXPECT_TRUE(CodeTableIsZero(e));
  }
  for (const int typ : {dtGatel, dtGatel2015}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(NewAddedUnit(20, typ, "").DataZarizeni));
  }
}

class UnitCodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedList_ = std::move(UnitList);
    savedCurrent_ = CurrentCodeTable;
    UnitList = {Entry(1, "", "a"), Entry(2, "", "b")};
  }
  void TearDown() override {
    UnitList = std::move(savedList_);
    CurrentCodeTable = savedCurrent_;
  }

  static CodeTableArray Table(std::uint8_t first) {
    CodeTableArray table{};
    // Bytes run first, first+1, and so on, wrapping through the uint8_t cast; Table(7)[255] is 262
    // mod 256, which is 6.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(first + i);
    return table;
  }

 private:
  std::vector<TSeznamZarizeni> savedList_;
  CodeTableArray savedCurrent_;
};

TEST_F(UnitCodeTableTest, EmptyMeansAllTwoHundredFiftySixBytesZero) {
  EXPECT_TRUE(IsCodeTableEmpty(0));
  // Changing only the last byte is enough to make the table count as not empty.
  UnitList[0].CodeTable[255] = 1;
  EXPECT_FALSE(IsCodeTableEmpty(0));
  EXPECT_TRUE(IsCodeTableEmpty(1));
  // No entry there: nothing to fill.
  EXPECT_FALSE(IsCodeTableEmpty(-1));
  EXPECT_FALSE(IsCodeTableEmpty(2));
}

TEST_F(UnitCodeTableTest, StoreAndLoadCopyBetweenTheEntryAndTheActiveTable) {
  CurrentCodeTable = Table(7);
  StoreUnitCodeTable(1);
  EXPECT_EQ(UnitList[1].CodeTable, Table(7));
  EXPECT_TRUE(IsCodeTableEmpty(0));

  UnitList[0].CodeTable = Table(100);
  LoadUnitCodeTable(0);
  EXPECT_EQ(CurrentCodeTable, Table(100));
  EXPECT_EQ(UnitList[1].CodeTable, Table(7));

  // Indices 2 and -1 lie outside the two-entry list. Both calls leave CurrentCodeTable and the
  // list unchanged and append no entry.
  StoreUnitCodeTable(2);
  LoadUnitCodeTable(-1);
  EXPECT_EQ(CurrentCodeTable, Table(100));
  EXPECT_EQ(UnitList.size(), 2u);
}

}  // namespace
