// The cards tab of the first-generation editor: reading and writing the card
// list on the bus (plain and enciphered) and on USB, the grid's editing
// commands and the card dialog.
#include <QApplication>
#include <QClipboard>

#include "GatelEditorFixture.h"
#include "NextDialog.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<std::vector<std::string>>;

const Rows kSampleRows = {{"Master karta", "0102030405", "Master"},
                          {"Karta", "0A1B2C3D4E", "Jan Novák"},
                          {"iButton", "123456789ABC", "Petr"},
                          {"Read karta", "0011223344", "Čtečka"}};

// Builds one 32-byte card record as the flash check expects it: the head (role byte, then ID
// bytes) is padded to 16 bytes with 0xFF, then the name's bytes, as the std::string holds them,
// are padded to 16 more with 0xFF. The name must fit in 16 bytes; "Jan Novák" takes 10.
Bytes CardRecord(Bytes head, const std::string& name) {
  head.resize(16, 0xFF);
  Bytes text(16, 0xFF);
  std::copy(name.begin(), name.end(), text.begin());
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

class GatelCardsTest : public GatelEditorTest {
 protected:
  // Adds a card through the card dialog.
  void AddCard(int item, const char* id) {
    // Armed before PridatClick, because the card dialog opens inside that click: it picks the list
    // item, types the ID, requires OK to be enabled and then presses it.
    NextDialog<TKartaForm> answer([&](TKartaForm* dialog) {
      dialog->VyberKarty->setCurrentIndex(item);
      dialog->Edit1->setText(QString::fromLatin1(id));
      ASSERT_TRUE(dialog->OKButton->isEnabled());
      dialog->OKButton->click();
    });
    Grid().PridatClick();
    // Without this, a click that never opened the dialog would pass unnoticed.
    EXPECT_TRUE(answer.Seen());
  }
};

// Each case starts from an empty unit list and a freshly shown unit, so the only difference
// between cases is which short commands the enciphered unit leaves unanswered.
TEST_F(GatelCardsTest, EncipheredUnitsCardsAreReadAlsoWithoutTheSizeQueries) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> silenced;
  };
  const Case cases[] = {{"both queries", {}},
                        {"size query silenced", {kShortCmdMemorySize}},
                        {"size and count silenced", {kShortCmdMemorySize, kShortCmdCardCount}}};
  for (const Case& c : cases) {
    for (std::uint8_t command : c.silenced) coded->SilenceShortCommand(command);
    UnitList.clear();
    ShowBusUnit(4, "Brana jih");
    Click("PrecistKartyBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Rows("KartySG"), kSampleRows) << c.what;
    // The entry and the count label must both agree with the four sample rows, not only the grid.
    EXPECT_EQ(UnitList[0].Karty.size(), 4u) << c.what;
    EXPECT_EQ(Find<QLabel>("PocetLabel")->text().toStdString(), "Počet:4");
  }
}

// Item 7 of the dialog adds a card whose typed lower-case ID is kept upper-case. The grid's row
// and column numbers start at 1, so cell (5, 2) is the new card's name.
TEST_F(GatelCardsTest, ACardAddedThroughTheDialogIsWrittenWithTheEndRecord) {
  ShowBusUnit(4, "Brana jih");
  Click("PrecistKartyBtn");
  AddCard(7, "a1b2c3d4e5f6");  // "Read iButton"
  ASSERT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(CardGridIds.back(), "A1B2C3D4E5F6");
  Grid().SetCell(5, 2, "Nový");
  Click("ZapsatKartyBtn");
  ASSERT_TRUE(OperationSucceeded);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  Bytes expected;
  // The expected flash from address 256 is five records, each a role byte (Karta 0, Master karta
  // 1, iButton 2, Read karta 7, Read iButton 8) followed by the ID bytes, then one record of 32
  // bytes of 0xFF: 192 bytes in all.
  for (const Bytes& record :
       {CardRecord({1, 1, 2, 3, 4, 5}, "Master"), CardRecord({0, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, "Jan Novák"),
        CardRecord({2, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, "Petr"),
        CardRecord({7, 0, 0x11, 0x22, 0x33, 0x44}, "Čtečka"),
        CardRecord({8, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, "Nový"), Bytes(32, 0xFF)}) {
    expected.insert(expected.end(), record.begin(), record.end());
  }
  EXPECT_BYTES(expected, coded->Memory().Read(sim::MemorySpace::Flash, 256, expected.size()));

  // The same list written to the unit on USB reads back equal.
  const std::vector<TKarta> written = UnitList[0].Karty;
  UnitList.clear();
  ShowUsbUnit();
  UnitList[0].Karty = written;
  editor->ShowUnitData(0);
  Click("ZapsatKartyBtn");
  ASSERT_TRUE(OperationSucceeded);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  UnitList[0].Karty.clear();
  Click("PrecistKartyBtn");
  EXPECT_EQ(UnitList[0].Karty, written);
}

TEST_F(GatelCardsTest, OpenWhileWritingSendsTheEncipheredOpenBeforeAndAfter) {
  ShowBusUnit(3, "Brana sever");
  Click("PrecistKartyBtn");
  Find<QCheckBox>("OPZCB")->setChecked(true);
  Click("ZapsatKartyBtn");
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // With OPZCB checked, the plain-bus simulator sees open-door mode 1 and then mode 8 around the
  // write, in that order.
  EXPECT_EQ(plain->OpenDoorModes(), (std::vector<std::uint8_t>{1, 8}));
}

TEST_F(GatelCardsTest, UsbCardReadAsksAgainOnAWrongSumAndAsksToGoOnWhenSilent) {
  ShowUsbUnit();
  // The first read meets a wrong checksum and must be asked again without any message. The later
  // faults are aimed at the next request by counting the requests so far and adding one.
  usb->SetFault(kV1ReadCard, sim::SimGatelUsb::Fault::BadSum, 2, 1);
  Click("PrecistKartyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Rows("KartySG"), kSampleRows);

  // A unit that falls silent is not an empty list: the question comes, and
  // No keeps the list.
  usb->SetFault(kV1ReadCard, sim::SimGatelUsb::Fault::Silent, usb->Requests(kV1ReadCard) + 1, 0);
  // Answering No to the warning must leave both the four stored cards and the grid as they were.
  dialogs.AnswerNext(platform::ModalResult::mrNo);
  Click("PrecistKartyBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Chyba při čtení dat. Pokračovat?");
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  EXPECT_EQ(UnitList[0].Karty.size(), 4u);
  EXPECT_EQ(Rows("KartySG"), kSampleRows);

  // Refused: the unit wants a master card.
  dialogs.Clear();
  usb->SetFault(kV1ReadCard, sim::SimGatelUsb::Fault::Refuse, usb->Requests(kV1ReadCard) + 1, 0);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  Click("PrecistKartyBtn");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Operace není povolena - přiložte master kartu"});
}

// Role 255 is refused in the list itself, so no command reaches the unit: the received count and
// the three 32-byte records at flash address 256 stay unchanged.
TEST_F(GatelCardsTest, AListWithTheEndRoleIsRefusedBeforeAnythingIsSent) {
  ShowBusUnit(3, "Brana sever");
  TKarta end;
  end.Role = 255;
  end.ID = "0102030405";
  UnitList[0].Karty = {TKarta{0, 0, 0, 0, 0, 0, 0, "0A0B0C0D0E", "A"}, end};
  const Bytes before = plain->Memory().Read(sim::MemorySpace::Flash, 256, 96);
  const auto received = plain->Received().size();
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  EXPECT_FALSE(editor->WriteCards(0));
  EXPECT_FALSE(OperationSucceeded);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Neplatný typ karty"});
  EXPECT_EQ(plain->Received().size(), received);
  EXPECT_EQ(plain->Memory().Read(sim::MemorySpace::Flash, 256, 96), before);
}

// Confirming checks every row before the entry is touched. On the first bad field it shows one
// message, moves the cursor to that cell and leaves Karty equal to the copy taken here.
TEST_F(GatelCardsTest, RowsAreCheckedBeforeTheyReachTheEntry) {
  ShowBusUnit(3, "Brana sever");
  UnitList[0].Karty = {TKarta{0, 0, 0, 0, 0, 0, 0, "0A0B0C0D0E", "A"},
                       TKarta{2, 0, 0, 0, 0, 0, 0, "0102030405", "B"}};
  editor->ShowUnitData(0);
  const auto cards = UnitList[0].Karty;

  Grid().SetCell(2, 0, "Neznámá");
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("PotvrditBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Neplatný typ karty"});
  EXPECT_EQ(Grid().CurrentRow(), 2);
  EXPECT_EQ(Grid().CurrentColumn(), 0);
  EXPECT_EQ(UnitList[0].Karty, cards);

  dialogs.Clear();
  Grid().SetCell(2, 0, "Master iButton");
  // The bad ID is refused even while the decimal form is shown: the grid goes back to the hardware
  // form and puts the cursor in the ID column.
  CardGridIds[1] = "0102X3";
  Grid().ZDesitkoveCisloClick();
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("PotvrditBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Neplatné ID karty"});
  EXPECT_EQ(Grid().IdForm(), CardIdForm::HardwareId);
  EXPECT_EQ(Grid().CurrentColumn(), 1);
  EXPECT_EQ(UnitList[0].Karty, cards);

  dialogs.Clear();
  CardGridIds[1] = "0102030405";
  Click("PotvrditBtn");
  EXPECT_TRUE(dialogs.Boxes().empty());
  // Once the ID is valid, the typed role name "Master iButton" is stored as role 3.
  EXPECT_EQ(UnitList[0].Karty[1].Role, 3);
}

// ShowBusUnit appends the shown unit after the two found ones, at index 2. Answering Yes copies
// its cards to the dtGatel entry, while the dtGatel2015 entry keeps its own.
TEST_F(GatelCardsTest, CardPatternGoesOnlyToFirstGenerationEntries) {
  TSeznamZarizeni same = NewFoundUnit(8, dtGatel);
  TSeznamZarizeni other = NewFoundUnit(12, dtGatel2015);
  other.Karty = {TKarta{1, 1, 0, 0, 0, 0, 0, "01020304050607", "X"}};
  UnitList = {same, other};
  ShowBusUnit(3, "Brana sever");
  UnitList[2].Karty = {TKarta{0, 0, 0, 0, 0, 0, 0, "0A0B0C0D0E", "A"}};
  editor->ShowUnitData(2);
  dialogs.AnswerNext(platform::ModalResult::mrYes);
  Click("VzorBtn");
  EXPECT_EQ(UnitList[0].Karty, UnitList[2].Karty);
  EXPECT_EQ(UnitList[1].Karty, other.Karty);
}

// ---- The grid -----------------------------------------------------------------------

class GatelGridTest : public GatelCardsTest {
 protected:
  // Five cards of role 0 with IDs 0000000001 to 0000000005 and names "Karta 1" to "Karta 5", so a
  // row's number can be read from its name and its ID.
  void SetUp() override {
    GatelCardsTest::SetUp();
    ShowBusUnit(3, "Brana sever");
    for (int i = 1; i <= 5; ++i) {
      UnitList[0].Karty.push_back(TKarta{0, 0, 0, 0, 0, 0, 0, "000000000" + std::to_string(i),
                                          "Karta " + std::to_string(i)});
    }
    editor->ShowUnitData(0);
  }
  // Takes grid rows counted from 1 and turns them into model rows counted from 0. It selects the
  // name and ID columns as well and puts the current cell at the top row.
  void SelectRows(int top, int bottom) {
    QTableView* grid = Grid().Grid();
    grid->setCurrentIndex(grid->model()->index(top - 1, 0));
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(top - 1, 0), grid->model()->index(bottom - 1, 2)),
        QItemSelectionModel::ClearAndSelect);
  }
  // The name column of the grid, the easiest way to follow rows as they move.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& row : Rows("KartySG")) names.push_back(row[2]);
    return names;
  }
};

// The decimal form reads the last four ID bytes: 0x02030405 = 33752069, padded to ten digits. Two
// numbers gives byte 03 = 3 and bytes 0405 = 4*256+5 = 1029. An ID that is not hex formats as
// zeros.
TEST_F(GatelGridTest, IdDisplayForms) {
  EXPECT_EQ(FormatCardIdV1("0102030405", CardIdForm::TwoNumbers), "3,1029");
  EXPECT_EQ(FormatCardIdV1("0102030405", CardIdForm::Decimal), "0033752069");
  EXPECT_EQ(FormatCardIdV1("010203", CardIdForm::TwoNumbers), "3,0");
  EXPECT_EQ(FormatCardIdV1("0102", CardIdForm::Decimal), "0000000002");
  EXPECT_EQ(FormatCardIdV1("01XY030405", CardIdForm::Decimal), "0000000000");
  Grid().ZDveCislaClick();
  // Switching the form changes only the text shown; CardGridIds keeps the stored ID.
  EXPECT_EQ(Rows("KartySG")[0][1], "0,1");
  EXPECT_EQ(CardGridIds[0], "0000000001");
}

// A duplicate ID adds no row and moves the cursor to the ID cell of the card already present (row
// 3).
TEST_F(GatelGridTest, AddingAKnownCardSelectsItsRow) {
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  AddCard(0, "0000000003");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Karta již existuje"});
  EXPECT_EQ(Grid().CurrentRow(), 3);
  EXPECT_EQ(Grid().CurrentColumn(), 1);
  EXPECT_EQ(Grid().RowCount(), 5);
}

// Each list item accepts only IDs of its own length: item 6 takes 10 hex digits but not 8, item 7
// takes 12 but not 10. A character that is not hex keeps OK disabled.
TEST_F(GatelGridTest, TheDialogsOkRule) {
  struct Case {
    int item;
    const char* id;
    bool ok;
  };
  const Case cases[] = {{6, "0102030405", true},    {6, "01020304", false},
                        {7, "0102030405", false},   {7, "a1b2c3d4e5f6", true},
                        {0, "01020304G5", false},   {3, "A1B2C3D4E5F6", true}};
  for (const Case& c : cases) {
    KartaForm->VyberKarty->setCurrentIndex(c.item);
    KartaForm->Edit1->setText(QString::fromLatin1(c.id));
    EXPECT_EQ(KartaForm->OKButton->isEnabled(), c.ok) << c.item << " " << c.id;
  }
}

// With one undeletable card, rows 2 and 3 lie outside it, so they go without a question and their
// IDs go with them. With two, the selection reaches into the protected rows: No keeps all three,
// Yes deletes.
TEST_F(GatelGridTest, DeletingInsideTheUndeletableCardsAsksFirst) {
  SetText("NesmazEdit", "1");
  SelectRows(2, 3);
  Grid().OdstranitClick();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Karta 1", "Karta 4", "Karta 5"}));
  EXPECT_EQ(CardGridIds, (std::vector<std::string>{"0000000001", "0000000004", "0000000005"}));
  EXPECT_EQ(Find<QLabel>("PocetLabel")->text().toStdString(), "Počet:3");

  SetText("NesmazEdit", "2");
  SelectRows(2, 3);
  dialogs.AnswerNext(platform::ModalResult::mrNo);
  Grid().OdstranitClick();
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  EXPECT_EQ(Grid().RowCount(), 3);
  dialogs.AnswerNext(platform::ModalResult::mrYes);
  Grid().OdstranitClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Karta 1"}));
}

// The selected block moves together with its IDs. It does not move when it is already at the top,
// or when it holds the last row and is moved down.
TEST_F(GatelGridTest, BlocksMoveWithTheirIds) {
  SelectRows(2, 3);
  Grid().UpBtnClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Karta 2", "Karta 3", "Karta 1", "Karta 4", "Karta 5"}));
  EXPECT_EQ(CardGridIds[0], "0000000002");
  Grid().UpBtnClick();  // the block is at the top: nothing
  EXPECT_EQ(Names()[0], "Karta 2");
  SelectRows(4, 5);
  Grid().DownBtnClick();  // the last card cannot go down
  EXPECT_EQ(Names()[4], "Karta 5");
  Grid().UpBtnClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Karta 2", "Karta 3", "Karta 4", "Karta 5", "Karta 1"}));
  EXPECT_EQ(CardGridIds[4], "0000000001");
}

// A copied row has four tab-separated fields: role, displayed ID, name and stored ID. A paste
// takes the stored ID from the fourth field and shows the second as given.
TEST_F(GatelGridTest, CopyAndPasteARow) {
  SelectRows(2, 2);
  Grid().KopirovatRadekMIClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "Karta\t0000000002\tKarta 2\t0000000002");
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  Grid().VlozitRadekMIClick();
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Karta již v systému existuje, nebyla přidána"});
  EXPECT_EQ(Grid().RowCount(), 5);

  dialogs.Clear();
  QApplication::clipboard()->setText(QString::fromUtf8("iButton\tX\tNová\tA1B2C3D4E5F6"));
  Grid().VlozitRadekMIClick();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(Rows("KartySG").back(), (std::vector<std::string>{"iButton", "X", "Nová"}));
  EXPECT_EQ(CardGridIds.back(), "A1B2C3D4E5F6");

  // A clipboard text with only three fields is refused as an error and adds no row.
  QApplication::clipboard()->setText(QString::fromUtf8("iButton\tX\tA1B2C3D4E5F7"));
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Grid().VlozitRadekMIClick();
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Neplatná data");
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Chyba");
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(Grid().RowCount(), 6);
}

// The search starts after the current row and wraps around to the top. It matches names and IDs
// alike, and with no match the cursor stays where it was.
TEST_F(GatelGridTest, SearchWrapsAndStopsBeforeItsStartRow) {
  Grid().Select(4, 2);
  QLineEdit* search = Find<QLineEdit>("SearchEdit");
  search->setText("Karta 2");
  EXPECT_EQ(Grid().CurrentRow(), 2);
  EXPECT_EQ(Grid().CurrentColumn(), 2);
  Grid().Select(3, 2);
  search->setText("Karta 3x");
  EXPECT_EQ(Grid().CurrentRow(), 3) << "no match leaves the current cell";
  search->setText("0000000005");
  EXPECT_EQ(Grid().CurrentRow(), 5);
  EXPECT_EQ(Grid().CurrentColumn(), 1);
}

// After two roles are changed, the box counts Read iButton under Čtení and the three plain cards
// under Uživatel, for a total of 5.
TEST_F(GatelGridTest, TheCountBox) {
  Grid().SetCell(1, 0, "Master karta");
  Grid().SetCell(2, 0, "Read iButton");
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("SumBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Počet karet");
  EXPECT_EQ(dialogs.Boxes()[0].text,
            "Celkový součet karet (čipů) v systému\r\nUživatel = 3\r\nMaster = 1\r\nDelete = 0\r\n"
            "Čtení = 1\r\nPřístup = 0\r\nCelkem = 5");
}

// Clearing also asks while an undeletable count is set. No keeps all five rows; Yes empties both
// the grid and its stored IDs.
TEST_F(GatelGridTest, ClearingWithUndeletableCardsAsks) {
  SetText("NesmazEdit", "1");
  dialogs.AnswerNext(platform::ModalResult::mrNo);
  Grid().VymazatClick();
  EXPECT_EQ(Grid().RowCount(), 5);
  dialogs.AnswerNext(platform::ModalResult::mrYes);
  Grid().VymazatClick();
  EXPECT_EQ(Grid().RowCount(), 0);
  EXPECT_TRUE(CardGridIds.empty());
}

}  // namespace
