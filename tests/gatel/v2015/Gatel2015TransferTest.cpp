// The Gatel 2015 editor's card transfer, record tab and extended open through
// its real window, opened from the real main window, against simulated units
// on the bus, on USB and over Bluetooth.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Gatel2015CommandsFixture.h"
#include "app/MainFormFixture.h"
#include "gatel/v2015/Gatel2015CardGrid.h"
#include "comm/CipherUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Progress.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/SafeFile.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using namespace gatel2015_test;

// The routes each card and open test loops over. Some tests keep only the bus and USB routes.
constexpr Route kRoutes[] = {Route::Bus, Route::Usb, Route::Bluetooth};

// A table unlike the built-in one, as a unit whose table was changed holds it.
CodeTableArray OwnTable() {
  CodeTableArray table = DefaultCodeTable;
  std::reverse(table.begin(), table.end());
  return table;
}

// A card record written by hand: the 16 bytes before the name, then the
// name's bytes filled up with FF to 16.
Bytes CardRecord(Bytes head, const std::string& name) {
  // resize both pads with FF and cuts at 32, so a head of 16 bytes leaves room for 16 name bytes.
  // SampleCardBytes therefore passes names already cut to 16.
  Bytes record = std::move(head);
  record.insert(record.end(), name.begin(), name.end());
  record.resize(32, 0xFF);
  return record;
}

TKarta Card(int role, int type, int from, int to, std::uint8_t days, std::string id,
            std::string name) {
  // Only the fields the record bytes hold are set; the rest keep TKarta's defaults.
  TKarta card;
  card.Role = role;
  card.TypKarty = type;
  card.PlatnostOd = from;
  card.PlatnostDo = to;
  card.Dny = days;
  card.ID = std::move(id);
  card.Jmeno = std::move(name);
  return card;
}

// A raw Wiegand card, a card from a list file whose ID and name run too long,
// and a card whose times are left open.
std::vector<TKarta> SampleCards() {
  // The second card's 8-byte ID and 20-character name do not fit. Reading back gives 7 ID bytes
  // "11223344556677" and the first 16 characters of the name.
  return {Card(0, 48, 0, 1440, 0x7F, "0102030405", "Jan"),
          Card(1, 2, 480, 1020, 0x1F, "1122334455667788", "Abcdefghijklmnopqrst"),
          Card(9, 32, -2, -2, 0x01, "AABBCCDDEE", "Šárka")};
}

// The card memory after SampleCards was written.
Bytes SampleCardBytes() {
  // Three records of 32 bytes, 96 bytes in all, in the order of SampleCards.
  Bytes bytes;
  for (const Bytes& record :
       {CardRecord({0x00, 0x7F, 0x00, 0x00, 0xA0, 0x05, 0x35, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF,
                    0xFF, 0x00, 0x00},
                   "Jan"),
        CardRecord({0x01, 0x1F, 0xE0, 0x01, 0xFC, 0x03, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                    0x77, 0x00, 0x00},
                   "Abcdefghijklmnop"),
        CardRecord({0x09, 0x01, 0xFE, 0xFF, 0xFE, 0xFF, 0x20, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                    0xFF, 0x00, 0x00},
                   "\xC5\xA0\xC3\xA1rka")}) {
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

sim::SimGatel2015::Record AsRecord(const Bytes& bytes) {
  // Copies record.size() bytes from the front of `bytes`, so `bytes` must be at least that long. A
  // longer input, such as all 96 bytes, gives only its first record.
  sim::SimGatel2015::Record record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  return record;
}

class Gatel2015TransferTest : public Gatel2015CommandsTest {
 protected:
  void SetUp() override {
    Gatel2015CommandsTest::SetUp();
    // This fixture turns the radio on, which the Bluetooth route's inquiry and connect need.
    radio->SetRadioPresent(true);
  }

  sim::SimGatel2015& UnitOn(Route route) { return Unit(route); }

  // The main window on the route's hardware with the unit listed and selected,
  // and the editor showing it as a click in the list does.
  void Open(Route route, TSeznamZarizeni entry = {}) {
    // The form and the editor are made once per test and kept across the routes of a loop. Later
    // calls only switch the device and the entry.
    if (!form) {
      CreateForm();
      editor = std::make_unique<TGatel2015Form>();
      Gatel2015Form = editor.get();
      form->DeviceListTimerTimer();
    }
    // The link of the previous route is closed before another device is selected, so the next
    // route opens its own link.
    if (IsLinkOpen()) CloseLink();
    switch (route) {
      case Route::Bus:
        form->DeviceSelect->setCurrentIndex(form->DeviceSelect->findText(kConfigurator));
        // An entry whose ID is 0, as the default argument gives, is replaced by the route's own
        // unit.
        if (entry.ID == 0) entry = NewAddedUnit(12, dtGatel2015, "Vstup A");
        break;
      case Route::Usb:
        form->DeviceSelect->setCurrentIndex(form->DeviceSelect->findText(kGatelV2));
        if (entry.ID == 0) entry = NewGatel2015UsbUnit(20, "Vstup USB");
        break;
      case Route::Bluetooth:
        ConnectionMode = cmBluetooth;
        form->BTInquiry.Inquire();
        for (TDevice& device : form->BTInquiry.Devices) device.Channel = 1;
        if (entry.ID == 0) entry = NewBluetoothUnit(21, kBtAddressText, "Vstup BT");
        ConnectBluetooth(kBtAddressText);
        break;
    }
    // Bluetooth connects through ConnectBluetooth and not through the selected device, so only the
    // other routes must have an open link here.
    ASSERT_TRUE(route == Route::Bluetooth || IsLinkOpen()) << RouteName(route);
    // The table the unit holds, as a read run leaves it in the entry.
    entry.CodeTable = UnitOn(route).CodeTable();
    // The list holds this single entry, shown and selected, and ShowUnitData(0) fills the editor
    // as a click on it would.
    UnitList = {entry};
    form->Vypis->clear();
    form->Vypis->addItem(QString::fromStdString(UnitListText(UnitList[0])));
    form->Vypis->setCurrentRow(0);
    editor->ShowUnitData(0);
    dialogs.Clear();
  }

  Bytes CardMemory(sim::SimGatel2015& unit, std::size_t n) {
    // The card area starts at flash address 1024, so n bytes from there cover n / 32 card records.
    return unit.Memory().Read(sim::MemorySpace::Flash, 1024, n);
  }

  testing_support::TempFolder folder{"gatel2015transfer"};
};

// ---- The extended open -------------------------------------------------------

TEST_F(Gatel2015TransferTest, ExtendedOpenGoesUnderTheEntrysTableOnEveryRoute) {
  for (Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    unit.StoreCodeTable(OwnTable());
    Open(route);
    // The entry's table now matches the unit's own table, while CurrentCodeTable holds another
    // one. The open must go under the entry's table and then put the current one back.
    UnitList[0].CodeTable = OwnTable();
    // Another unit's table is current, as after a run over the list.
    CurrentCodeTable = DefaultCodeTable;

    // Entry 0, action 1, extra 7, as the unit's recorded open command shows. Command 30 is what
    // the editor sends for it.
    editor->OpenExtended(0, 1, 7);

    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    ASSERT_EQ(unit.OpenCommands().size(), 1u);
    EXPECT_EQ(unit.OpenCommands()[0].command, 30);
    EXPECT_EQ(unit.OpenCommands()[0].action, 1);
    EXPECT_EQ(unit.OpenCommands()[0].extra, 7);
    EXPECT_EQ(CurrentCodeTable, DefaultCodeTable);
    // The fresh session value the unit gave is the session key now.
    EXPECT_EQ(SessionKey, unit.LastChallenge());
  }
}

TEST_F(Gatel2015TransferTest, ARefusedExtendedOpenAsksAgainUntilAbort) {
  for (Route route : {Route::Bus, Route::Usb}) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    Open(route);
    unit.SetOpenRefused(true);
    // One retry and then abort: the refusal shows twice and no open command is ever recorded.
    dialogs.AnswerNext(ModalResult::mrRetry);
    dialogs.AnswerNext(ModalResult::mrAbort);
    editor->OpenExtended(0, 8, 0);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>(2, "Nemáte oprávnění (OpenExt 4). Opakovat?"));
    EXPECT_TRUE(unit.OpenCommands().empty());

    // Cleared, because the unit object is the same for the next route's pass.
    unit.SetOpenRefused(false);
  }
}

// ---- Cards -----------------------------------------------------------------------

TEST_F(Gatel2015TransferTest, WrittenCardsAreTheCardRecordsOnEveryRoute) {
  for (Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    Open(route);
    UnitList[0].Karty = SampleCards();
    // As the write run calls it: the entry's list, not the grid, with the
    // progress window shown.
    CurrentProgress().Show();
    EXPECT_TRUE(editor->WriteCards(0));
    EXPECT_TRUE(OperationSucceeded);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    Bytes expected = SampleCardBytes();
    // 96 bytes of cards plus 32 bytes of FF right after them, so the check also catches a write
    // that runs past the last card.
    expected.resize(expected.size() + 32, 0xFF);  // the prepared memory after them
    EXPECT_BYTES(expected, CardMemory(unit, expected.size()));
    EXPECT_EQ(UnitList[0].Kapacita, 2016) << "the card area, not the record memory";
  }
}

TEST_F(Gatel2015TransferTest, OpenWhileWritingBracketsTheWriteWithActionsOneAndEight) {
  for (Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    Open(route);
    // The first and the third card only. The expected bytes drop record bytes 32 to 63, the second
    // card.
    UnitList[0].Karty = {SampleCards()[0], SampleCards()[2]};
    editor->ShowCardList(0);
    Find<QCheckBox>("OPZCB")->setChecked(true);
    const unsigned before = unit.MemoryRequests();
    Click("ZapsatKartyBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_TRUE(OperationSucceeded);
    ASSERT_EQ(unit.OpenCommands().size(), 2u);
    EXPECT_EQ(unit.OpenCommands()[0].action, 1);
    EXPECT_EQ(unit.OpenCommands()[1].action, 8);
    // Action 1 goes before the write's first memory request, and action 8 goes after its last one.
    EXPECT_EQ(unit.OpenCommands()[0].memoryRequestsBefore, before);
    EXPECT_GT(unit.MemoryRequests(), before);
    EXPECT_EQ(unit.OpenCommands()[1].memoryRequestsBefore, unit.MemoryRequests());
    Bytes expected = SampleCardBytes();
    expected.erase(expected.begin() + 32, expected.begin() + 64);
    EXPECT_BYTES(expected, CardMemory(unit, expected.size()));
    // The form is shared across routes, so the box is unchecked before the next pass.
    Find<QCheckBox>("OPZCB")->setChecked(false);
  }
}

TEST_F(Gatel2015TransferTest, TooManyCardsAreRefusedBeforeTheUnitIsTouched) {
  for (Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    const Bytes old = SampleCardBytes();
    // Puts the first sample record in the unit, which must survive the refused write.
    ASSERT_TRUE(unit.SetCards({AsRecord(old)}));
    Open(route);
    // 2017 cards is one more than the capacity of 2016 that the write test reports.
    UnitList[0].Karty.assign(2017, SampleCards()[0]);
    CurrentProgress().Show();
    dialogs.AnswerNext(ModalResult::mrAbort);
    EXPECT_FALSE(editor->WriteCards(0));
    EXPECT_FALSE(OperationSucceeded);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Příliš mnoho karet, nevejdou se do paměti"});
    // No preparation ran and the old first record is unchanged, so the count is checked before
    // anything goes to the unit.
    EXPECT_EQ(unit.Preparations(), 0u);
    EXPECT_BYTES(Bytes(old.begin(), old.begin() + 32), CardMemory(unit, 32));

    // "Zapsat karty" refuses the grid's rows the same way.
    editor->ShowCardList(0);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    Click("ZapsatKartyBtn");
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Příliš mnoho karet, nevejdou se do paměti"});
    EXPECT_EQ(unit.Preparations(), 0u);
  }
}

TEST_F(Gatel2015TransferTest, ReadCardsFillTheListOnEveryRoute) {
  const Bytes bytes = SampleCardBytes();
  std::vector<sim::SimGatel2015::Record> stored;
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    stored.push_back(AsRecord(Bytes(bytes.begin() + at, bytes.begin() + at + 32)));
  }
  std::vector<TKarta> expected = SampleCards();
  // The raw Wiegand card written with type 48 reads back with type 0x35, the byte stored in its
  // record.
  expected[0].TypKarty = 0x35;  // a raw Wiegand card keeps its length in its type
  expected[1].ID = "11223344556677";
  expected[1].Jmeno = "Abcdefghijklmnop";
  for (Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    ASSERT_TRUE(unit.SetCards(stored));
    Open(route);
    Click("PrecistKartyBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(UnitList[0].Karty, expected);
    EXPECT_EQ(editor->CardGrid()->Rows().size(), 3u);
  }
}

TEST_F(Gatel2015TransferTest, ABusUnitReportingNoCardsIsReadUpToItsCapacity) {
  ASSERT_TRUE(busUnit->SetCards({AsRecord(SampleCardBytes())}));
  // The unit reports zero cards, yet the editor reads up to its capacity of 2016 and finds the
  // stored record.
  busUnit->SetCardCount(0);
  // An entry from a list file: its capacity was never read.
  Open(Route::Bus);
  ASSERT_EQ(UnitList[0].Kapacita, 0);
  CurrentProgress().Show();
  editor->ReadCards(0);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(UnitList[0].Karty.size(), 1u);
  EXPECT_EQ(UnitList[0].Karty[0].ID, "0102030405");
  EXPECT_EQ(UnitList[0].Kapacita, 2016);
}

TEST_F(Gatel2015TransferTest, AFailedCardReadLeavesTheListAndSaysSo) {
  for (Route route : {Route::Bus, Route::Usb}) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    const Bytes bytes = SampleCardBytes();
    ASSERT_TRUE(unit.SetCards({AsRecord(bytes), AsRecord(Bytes(bytes.begin() + 32, bytes.end()))}));
    Open(route);
    CurrentProgress().Show();
    // A whole read first: its requests are the login's and the two cards'.
    unsigned before = unit.MemoryRequests();
    ASSERT_TRUE(editor->ReadCards(0));
    ASSERT_EQ(UnitList[0].Karty.size(), 2u);
    // The whole read costs the login's requests plus one request per card, so subtracting 2 leaves
    // the login's share.
    const unsigned loginRequests = unit.MemoryRequests() - before - 2;

    // The second card never comes: the configurator gives up after its
    // tries (no new login without "Stop při chybě"), on USB the user
    // declines to go on.
    form->StopCB->setChecked(false);
    // A marker list, so the test can see that a failed read leaves the entry as it was.
    UnitList[0].Karty = {SampleCards()[2]};
    before = unit.MemoryRequests();
    unit.SetMemoryFault(sim::SimUnit::MemoryFault::DropBlock, before + loginRequests + 2, 1000);
    if (route == Route::Usb) dialogs.AnswerNext(ModalResult::mrNo);
    dialogs.AnswerNext(ModalResult::mrAbort);
    EXPECT_FALSE(editor->ReadCards(0));
    EXPECT_EQ(dialogs.Texts().back(), "Čtení dat selhalo") << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(UnitList[0].Karty, std::vector<TKarta>{SampleCards()[2]});
    // Cleared, because the next route's pass uses another unit but the same kind of setup.
    unit.SetMemoryFault(sim::SimUnit::MemoryFault::None);
  }
}

// ---- Records ---------------------------------------------------------------------

// An event record: type 1 at reader `reader`, its time in packed BCD, card
// type 1 and a 4-byte ID, the name filled up with zeros.
sim::SimGatel2015::Record Event(std::uint8_t reader, std::array<std::uint8_t, 6> bcd,
                                std::array<std::uint8_t, 4> id, const std::string& name) {
  sim::SimGatel2015::Record r{};
  r[0] = 1;
  r[1] = reader;
  std::copy(bcd.begin(), bcd.end(), r.begin() + 2);
  r[8] = 1;
  std::copy(id.begin(), id.end(), r.begin() + 9);
  std::copy(name.begin(), name.end(), r.begin() + 16);
  return r;
}

// Reads the display text of every row in the given column, in the view's current order.
std::vector<std::string> GridColumn(QTableView* view, int column) {
  std::vector<std::string> texts;
  for (int r = 0; r < view->model()->rowCount(); ++r) {
    texts.push_back(view->model()->index(r, column).data().toString().toStdString());
  }
  return texts;
}

TEST_F(Gatel2015TransferTest, A64KbUnitGivesOneRowPerWrittenRecord) {
  for (Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    unit.SetRecordMemory(0);
    // The packed BCD bytes 24 03 10 07 45 03 show as "10.3.2024 7:45": the year 24, then the
    // month, the day, the hour and the minute; the last byte does not appear. Record 700 keeps the
    // second place even though its date is earlier, so rows follow the memory order.
    unit.SetRecord(0, Event(1, {0x24, 0x03, 0x10, 0x07, 0x45, 0x03}, {0x04, 0x7B, 0x55, 0x21}, "Jana"));
    unit.SetRecord(700, Event(2, {0x24, 0x03, 0x09, 0x16, 0x30, 0x00}, {0x04, 0xA2, 0x19, 0x3C}, "Petr"));
    unit.SetRecord(2047, Event(1, {0x24, 0x05, 0x17, 0x08, 0x02, 0x11}, {0x01, 0x02, 0x03, 0x04}, ""));
    Open(route);
    // A read configuration makes the editor take the record memory as 64 KB, so records 0, 700 and
    // 2047 are all reached.
    UnitList[0].Konfigurace.DevID = UnitList[0].ID;  // the configuration was read: 64 KB
    Click("PrecistZaznamyBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    ASSERT_EQ(UnitList[0].Pristupy.size(), 3u);
    auto* grid = Find<QTableView>("PristupSG");
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(GridColumn(grid, 0),
              (std::vector<std::string>{"10.3.2024 7:45", "9.3.2024 16:30", "17.5.2024 8:02"}));
    EXPECT_EQ(GridColumn(grid, 2), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(GridColumn(grid, 3), (std::vector<std::string>{"047B5521", "04A2193C", "01020304"}));
    EXPECT_EQ(GridColumn(grid, 4), (std::vector<std::string>{"Jana", "Petr", ""}));
  }
}

TEST_F(Gatel2015TransferTest, A512KbUnitReadRightAfterASearchGivesAllItsRecords) {
  for (Route route : {Route::Bus, Route::Usb}) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    sim::SimConfig2015 config;
    config.devId = unit.Address();
    // Memory size code 3, the same code SetRecordMemory gets. The read must reach record 16383
    // although the entry's configuration was never read.
    config.memSize = 3;
    unit.SetConfiguration(config);
    unit.SetRecordMemory(3);
    unit.SetRecord(0, Event(1, {0x24, 0x03, 0x10, 0x07, 0x45, 0x03}, {0x04, 0x7B, 0x55, 0x21}, "Jana"));
    unit.SetRecord(16383, Event(1, {0x24, 0x06, 0x01, 0x06, 0x00, 0x05}, {0x04, 0x7B, 0x55, 0x21}, "Jana"));
    Open(route);
    ASSERT_EQ(UnitList[0].Konfigurace.DevID, 0);  // listed by a search, configuration unread
    CurrentProgress().Show();
    EXPECT_TRUE(editor->ReadRecords(0));
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(UnitList[0].Pristupy.size(), 2u);
  }
}

TEST_F(Gatel2015TransferTest, AFailedRecordReadKeepsTheListAndSaysSo) {
  for (Route route : {Route::Bus, Route::Usb}) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    unit.SetRecordMemory(0);
    unit.SetRecord(0, Event(1, {0x24, 0x03, 0x10, 0x07, 0x45, 0x03}, {0x04, 0x7B, 0x55, 0x21}, "Jana"));
    Open(route);
    UnitList[0].Konfigurace.DevID = UnitList[0].ID;
    // Two default records stand in the entry; a failed read must leave exactly them.
    const std::vector<TPristup> before(2);
    UnitList[0].Pristupy = before;
    form->StopCB->setChecked(false);
    // The record memory stops answering part-way.
    unit.SetMemoryFault(sim::SimUnit::MemoryFault::DropBlock, unit.MemoryRequests() + 40, 100000);
    if (route == Route::Usb) dialogs.AnswerNext(ModalResult::mrNo);
    dialogs.AnswerNext(ModalResult::mrAbort);
    CurrentProgress().Show();
    EXPECT_FALSE(editor->ReadRecords(0));
    EXPECT_EQ(dialogs.Texts().back(), "Čtení dat selhalo");
    EXPECT_EQ(UnitList[0].Pristupy, before);
    unit.SetMemoryFault(sim::SimUnit::MemoryFault::None);
  }
}

TEST_F(Gatel2015TransferTest, AnUnreadableMemorySizeIsSaidNotGuessed) {
  busUnit->SetRecordMemory(3);
  Open(Route::Bus);
  UnitList[0].Pristupy.resize(1);
  // Every memory read fails: the memory-size byte cannot be read.
  busUnit->SetMemoryFault(sim::SimUnit::MemoryFault::DropBlock, 1, 100000);
  dialogs.AnswerNext(ModalResult::mrAbort);
  CurrentProgress().Show();
  EXPECT_FALSE(editor->ReadRecords(0));
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čtení dat selhalo"});
  EXPECT_EQ(UnitList[0].Pristupy.size(), 1u);
}

TEST_F(Gatel2015TransferTest, SortingByDateOrdersDatesAndTheOtherColumnsByText) {
  Open(Route::Usb);
  const std::string path = folder.PathOf("in.csv");
  // A records file: BOM, the section line, an empty field line, then one line per record. Its rows
  // are deliberately not in date order.
  std::ofstream(path, std::ios::binary)
      << "\xEF\xBB\xBF[Zaznamy]\r\n;;;;\r\n"
         "10.3.2024 7:45;Průchod;B1;Jana;1\r\n"
         "9.3.2024 16:30;Průchod;A2;Petr;2\r\n"
         "1.12.2023 8:00;Průchod;C3;Eva;1\r\n";
  dialogs.AnswerNextFile(path, 1);
  Click("OtevritZaznamyBtn");
  auto* grid = Find<QTableView>("PristupSG");
  // By date the order is 1.12.2023, 9.3.2024, 10.3.2024. As text, "10.3" would come before "9.3",
  // so this check tells the two sorts apart. Every column moves with its row, as the name column
  // shows.
  grid->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(GridColumn(grid, 0),
            (std::vector<std::string>{"1.12.2023 8:00", "9.3.2024 16:30", "10.3.2024 7:45"}));
  EXPECT_EQ(GridColumn(grid, 4), (std::vector<std::string>{"Eva", "Petr", "Jana"}));
  // Column 3 sorts by text: A2, B1, C3. Column 2 follows the rows.
  grid->horizontalHeader()->sectionClicked(3);
  EXPECT_EQ(GridColumn(grid, 3), (std::vector<std::string>{"A2", "B1", "C3"}));
  EXPECT_EQ(GridColumn(grid, 2), (std::vector<std::string>{"2", "1", "1"}));
}

TEST_F(Gatel2015TransferTest, TheRecordsFileHoldsTheGridInItsFieldOrder) {
  usbUnit->SetRecordMemory(0);
  // The name holds the field separator ';'. The saved file and the reopened grid both show
  // "Novák", so the separator is dropped from the name.
  usbUnit->SetRecord(0, Event(3, {0x24, 0x03, 0x10, 0x07, 0x45, 0x03}, {0x04, 0x7B, 0x55, 0x21}, "Nová;k"));
  Open(Route::Usb);
  UnitList[0].Konfigurace.DevID = 20;
  Click("PrecistZaznamyBtn");
  ASSERT_EQ(UnitList[0].Pristupy.size(), 1u);
  auto* grid = Find<QTableView>("PristupSG");
  // The type column's text is taken from the grid, so the expected file line does not depend on
  // how the editor words it.
  const std::string type = grid->model()->index(0, 1).data().toString().toStdString();

  const std::string path = folder.PathOf("out.csv");
  dialogs.AnswerNextFile(path);
  Click("UlozitZaznamyBtn");
  const std::string expected = "\xEF\xBB\xBF[Zaznamy]\r\n;;;;\r\n10.3.2024 7:45;" + type +
                               ";047B5521;Novák;3\r\n";
  EXPECT_EQ(platform::ReadWholeFile(path).value_or(""), expected);

  // Mode 2 adds the file's rows, mode 1 puts them in place of the grid's.
  dialogs.AnswerNextFile(path, 2);
  Click("OtevritZaznamyBtn");
  // Mode 2 appends the file's single row to the grid's one, so there are two rows.
  EXPECT_EQ(GridColumn(grid, 2), (std::vector<std::string>{"3", "3"}));
  dialogs.AnswerNextFile(path, 1);
  Click("OtevritZaznamyBtn");
  EXPECT_EQ(GridColumn(grid, 4), (std::vector<std::string>{"Novák"}));
  EXPECT_EQ(UnitList[0].Pristupy.size(), 1u) << "a file fills only the grid";

  // A card file has no records: the grid stays as it is.
  const std::string cards = folder.PathOf("cards.csv");
  // A card list file with no records section; mode 1 must not empty the grid.
  std::ofstream(cards, std::ios::binary) << "\xEF\xBB\xBF[Seznam karet]\r\nUživatel;;;;;;\r\n";
  dialogs.AnswerNextFile(cards, 1);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("OtevritZaznamyBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Soubor neobsahuje záznamy"});
  EXPECT_EQ(GridColumn(grid, 4), (std::vector<std::string>{"Novák"}));
}

TEST_F(Gatel2015TransferTest, EraseNeedsTheKeyFileOverUsb) {
  const auto saved = std::filesystem::current_path();
  // The working directory moves to the temp folder, so SuperMode.txt is looked up and created
  // there.
  std::filesystem::current_path(folder.Dir());
  Open(Route::Usb);
  // With no key file, nothing is erased over USB and no box is shown.
  Click("SmazatZaznamyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(usbUnit->Erases(), 0u);

  std::ofstream("SuperMode.txt") << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
  Click("SmazatZaznamyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(usbUnit->Erases(), 1u);
  EXPECT_FALSE(progress.Visible());

  // On the bus as well.
  Open(Route::Bus);
  Click("SmazatZaznamyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(busUnit->Erases(), 1u);
  // Puts back the working directory for the tests that follow.
  std::filesystem::current_path(saved);
}

}  // namespace
