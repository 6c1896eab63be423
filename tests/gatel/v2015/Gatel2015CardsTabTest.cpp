// The "Karty" tab of the real Gatel 2015 window with the real main window's
// list: what the tab stores into the unit list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "app/MainFormFixture.h"
#include "comm/BusCommands.h"
#include "data/CardRecords.h"
#include "gatel/v2015/Gatel2015CardGrid.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "support/TempFolder.h"

namespace {

using platform::ModalResult;

// Builds a stored card with every validity field given, unlike a whole-day helper.
TKarta Card(std::int32_t role, std::int32_t type, std::int32_t from, std::int32_t to,
            std::uint8_t days, std::string id, std::string name) {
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

// Popis is "Jednotka " followed by the ID. SetUp also puts it into the main window's list.
TSeznamZarizeni Unit(std::int32_t id, std::int32_t typ, std::vector<TKarta> cards) {
  TSeznamZarizeni entry;
  entry.ID = id;
  entry.Typ = typ;
  entry.Popis = "Jednotka " + std::to_string(id);
  entry.Karty = std::move(cards);
  return entry;
}

class CardsTabTest : public MainFormTest {
 protected:
  // Three units are set up. 12 and 13 are Gatel 2015 units, with 12 holding the three stored cards
  // and 13 none; 14 is a reader with one card. Row 0 is selected in the main list before
  // ShowUnitData(0) fills the grid.
  void SetUp() override {
    CreateForm();
    TKarta master = Card(1, 1, 0, 1440, 0x7F, "0A0B0C0D", "Vrátný");
    master.Volba1 = 0x12;
    master.Volba2 = 0x34;
    // The second card starts open and ends at 1020 = 17:00 on mask 0x1F, days 12345. The third is
    // a raw Wiegand card stored as type 52, from 480 = 8:00 with an open end, on mask 0x60, days
    // 67.
    stored = {master, Card(0, 64, kTimeLeftOpen, 1020, 0x1F, "0102030405ab", "Jana Nováková"),
              Card(9, 52, 480, kTimeLeftOpen, 0x60, "ABCDEF01", "Sklad")};
    UnitList = {Unit(12, dtGatel2015, stored), Unit(13, dtGatel2015, {}),
                Unit(14, dtCteckaRFID, {Card(0, 0, 0, 0, 0, "01", "")})};
    for (const TSeznamZarizeni& entry : UnitList) {
      form->Vypis->addItem(QString::fromStdString(entry.Popis));
    }
    form->Vypis->setCurrentRow(0);
    editor.ShowUnitData(0);
    // AccessStatus is global state. It is set to 3 here, and TearDown puts it back to 0 so it does
    // not carry into other tests.
    AccessStatus = 3;
  }
  void TearDown() override {
    AccessStatus = 0;
    MainFormTest::TearDown();
  }
  // The grid and the buttons are found by object name on each call.
  QTableWidget* Grid() { return editor.findChild<QTableWidget*>(QStringLiteral("KartySG")); }
  QString CellText(int row, int column) { return Grid()->item(row, column)->text(); }
  void Click(const char* name) { editor.findChild<QPushButton*>(QString::fromUtf8(name))->click(); }

  std::vector<TKarta> stored;
  TGatel2015Form editor;
};

TEST_F(CardsTabTest, AUnitsCardsAreShownWithTheirPlainIds) {
  ASSERT_EQ(Grid()->rowCount(), 3);
  EXPECT_EQ(CellText(1, kColRole), QStringLiteral("Uživatel"));
  EXPECT_EQ(CellText(1, kColType), QStringLiteral("iButton"));
  EXPECT_EQ(CellText(1, kColFrom), QStringLiteral("-")) << "a time left open";
  EXPECT_EQ(CellText(1, kColTo), QStringLiteral("17:00"));
  EXPECT_EQ(CellText(1, kColDays), QStringLiteral("12345"));
  EXPECT_EQ(CellText(2, kColType), QStringLiteral("WiegandRaw"));
  // CardGridIds holds the plain IDs in grid order, each in the case it was stored.
  EXPECT_EQ(CardGridIds, (std::vector<std::string>{"0A0B0C0D", "0102030405ab", "ABCDEF01"}));
  EXPECT_EQ(editor.findChild<QLabel*>(QStringLiteral("PocetLabel"))->text(), QStringLiteral("Počet:3"));
}

TEST_F(CardsTabTest, ConfirmingStoresTheExactCardList) {
  // With nothing edited, confirming opens no box.
  Click("PotvrditBtn");
  EXPECT_TRUE(dialogs.Boxes().empty());
  std::vector<TKarta> expected = stored;
  expected[2].TypKarty = 48;  // the writer gives a raw Wiegand card its ID's bytes again
  EXPECT_EQ(UnitList[0].Karty, expected) << "open times and option bytes survive";

  // With the current cell on row 2, UpBtnClick(false) swaps it with row 1. ABCDEF01 moves to place
  // 1 and the iButton card to place 2, whose name is then edited.
  Grid()->setCurrentCell(2, kColName);
  editor.CardGrid()->UpBtnClick(false);
  Grid()->item(2, kColName)->setText("Petr");
  Click("PotvrditBtn");
  ASSERT_EQ(UnitList[0].Karty.size(), 3u);
  EXPECT_EQ(UnitList[0].Karty[1].ID, "ABCDEF01");
  EXPECT_EQ(UnitList[0].Karty[2].ID, "0102030405ab");
  EXPECT_EQ(UnitList[0].Karty[2].Jmeno, "Petr");
  EXPECT_EQ(UnitList[0].Karty[0].Volba1, 0x12) << "option bytes stay with the place";
}

TEST_F(CardsTabTest, ACardFileThatWouldOverfillTheUnitLeavesTheGrid) {
  testing_support::TempFolder folder("cardstab");
  // The file has only the section and two new cards. 3 listed + 2 new = 5, which exceeds Kapacita
  // 4, so the read is refused with one box and the grid is untouched.
  const std::string file = folder.Write("karty.csv",
                                        "\xEF\xBB\xBF[Seznam karet]\r\n"
                                        "MiFare 1k;11111111;Eva;0:00;24:00;1234567\r\n"
                                        "MiFare 1k;22222222;Petr;0:00;24:00;1234567\r\n");
  UnitList[0].Kapacita = 4;
  dialogs.AnswerNextFile(file, kCardFileAddKeep);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("OpenButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Příliš mnoho karet, nevejdou se do paměti"});
  EXPECT_EQ(Grid()->rowCount(), 3);
  EXPECT_EQ(CardGridIds, (std::vector<std::string>{"0A0B0C0D", "0102030405ab", "ABCDEF01"}));

  // Replacing the rows they fit; an unknown capacity refuses nothing a list keeps.
  dialogs.Clear();
  // Replacing leaves 2 rows, which fit within 4. No OK is queued because no box is expected.
  dialogs.AnswerNextFile(file, kCardFileReplace);
  Click("OpenButton");
  EXPECT_EQ(Grid()->rowCount(), 2);
  // With Kapacita 0, both IDs are already in the grid, so AddKeep adds nothing and no box appears.
  UnitList[0].Kapacita = 0;
  dialogs.AnswerNextFile(file, kCardFileAddKeep);
  Click("OpenButton");
  EXPECT_EQ(Grid()->rowCount(), 2) << "both listed already";
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(CardsTabTest, AnInvalidRowStoresNothing) {
  // Day 8 fails the row check. OK closes the box, and Karty stays as SetUp left it.
  Grid()->item(1, kColDays)->setText("8");
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("PotvrditBtn");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Neplatné dny"}));
  EXPECT_EQ(UnitList[0].Karty, stored);
}

TEST_F(CardsTabTest, ChangedUndeletableCardsNeedIgnoreExceptInSuperMode) {
  const std::string warning =
      "Nesmazatelné karty byly upravovány.\r\nJestliže budete pokračovat, nesmazatelné karty se "
      "nepřepíšou.\r\nNastavte počet nesmazatelných na 0 a zapište konfiguraci.\r\nPotom můžete "
      "uložit karty včetně nesmazatelých.";
  // One protected card, at place 0, so the edit of row 2 below raises no question.
  UnitList[0].Konfigurace.Nesmazatelnych = 1;
  Grid()->item(2, kColName)->setText("Mimo");
  Click("PotvrditBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << "only the first card is protected";
  EXPECT_EQ(UnitList[0].Karty[2].Jmeno, "Mimo");

  // Editing place 0 raises the warning. Abort stores nothing, so Karty[0] keeps "Vrátný".
  Grid()->item(0, kColName)->setText("Jiný");
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("PotvrditBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, warning);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort | platform::mbIgnore);
  EXPECT_EQ(UnitList[0].Karty[0].Jmeno, "Vrátný");
  // With the same edit still in the grid, Ignore stores it.
  dialogs.AnswerNext(ModalResult::mrIgnore);
  Click("PotvrditBtn");
  EXPECT_EQ(UnitList[0].Karty[0].Jmeno, "Jiný");

  // The two earlier boxes are not cleared. A count still at 2 therefore shows that AccessStatus 90
  // added no box.
  Grid()->item(0, kColName)->setText("Super");
  AccessStatus = 90;
  Click("PotvrditBtn");
  EXPECT_EQ(dialogs.Boxes().size(), 2u) << "super mode never asks";
  EXPECT_EQ(UnitList[0].Karty[0].Jmeno, "Super");
}

TEST_F(CardsTabTest, PatternChangesOnlyGatel2015Entries) {
  // The edited name lives only in the grid until something stores it.
  Grid()->item(0, kColName)->setText("Vzor");
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("VzorBtn");
  EXPECT_TRUE(UnitList[1].Karty.empty());
  EXPECT_EQ(UnitList[0].Karty, stored) << "No stores nothing";

  // Boxes()[0] is the first question, answered No; Boxes()[1] is this one. Yes stores the grid
  // into unit 12 and copies it to unit 13.
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("VzorBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_EQ(dialogs.Boxes()[1].text,
            "Dojde k přepsání karet ve všech zařízení. Pokračovat ?\r\nZměna je pouze v programu "
            "pro PC, pro fyzickou změnu je třeba zápis");
  EXPECT_EQ(dialogs.Boxes()[1].buttons, platform::mbYes | platform::mbNo);
  EXPECT_EQ(UnitList[0].Karty[0].Jmeno, "Vzor");
  EXPECT_EQ(UnitList[1].Karty, UnitList[0].Karty);
  EXPECT_EQ(UnitList[2].Karty, (std::vector<TKarta>{Card(0, 0, 0, 0, 0, "01", "")}))
      << "a reader interface keeps its cards";
}

TEST_F(CardsTabTest, MasterOrAccessCardAmongTheUndeletable) {
  // Nesmazatelnych starts at 0, so no card is looked at. With 1, the role 1 card at place 0
  // counts. Unit 13 has no cards and index 7 is past the list, and both give false.
  EXPECT_FALSE(editor.HasMasterOrAccessCard(0));
  UnitList[0].Konfigurace.Nesmazatelnych = 1;
  EXPECT_TRUE(editor.HasMasterOrAccessCard(0));
  EXPECT_FALSE(editor.HasMasterOrAccessCard(1));
  EXPECT_FALSE(editor.HasMasterOrAccessCard(7));
}

}  // namespace
