/*
 * Tests the card grid of a real Gatel 2015 editor window. The fixture finds the table, the count
 * label, the search edit and the undeletable-count edit by object name, and drives the TCardGrid
 * behind them. Rows go in through ShowRows and come back through Rows, Order and the model's
 * cells. After a change, ExpectIdsInStep checks that the ID column still shows each row's plain ID
 * in the current view and that the count label agrees. ScriptedDialogs must be given its answers
 * before the call that shows a box, input or file dialog; it records every box shown for reading
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "app/NextDialog.h"
#include "data/UnitTexts.h"
#include "data/CardRecords.h"
#include "gatel/shared/CardGrid.h"
#include "gatel/shared/ChipListFixture.h"
#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v2015/Karta2015Rules.h"
#include "gatel/v2015/Karta2015Unit.h"
#include "platform/SafeFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "support/WindowClicks.h"

namespace {

using platform::ModalResult;
using testing_support::ScriptedDialogs;

// Builds a row in CardRow field order: role, type, from, to, days, name, ID. From, to and days are
// fixed at 0:00, 24:00 and 1234567.
CardRow Row(std::string id, std::string name = "", std::string role = "Uživatel",
            std::string type = "MiFare 1k") {
  return {std::move(role), std::move(type), "0:00", "24:00", "1234567", std::move(name),
          std::move(id)};
}

// Cards 1 to n, named by their place.
std::vector<CardRow> Numbered(int n) {
  // IDs are eight hex digits, A0000001 for card 1 upwards, and names run K1 to Kn, so Order reads
  // the place each row started in.
  std::vector<CardRow> rows;
  for (int i = 1; i <= n; ++i) {
    char id[9];
    std::snprintf(id, sizeof id, "%08X", 0xA0000000 + i);
    rows.push_back(Row(id, "K" + std::to_string(i)));
  }
  return rows;
}

std::vector<std::string> Names(const std::vector<CardRow>& rows) {
  std::vector<std::string> names;
  for (const CardRow& row : rows) names.push_back(row.name);
  return names;
}

// The card grid of a real Gatel 2015 window.
class CardGridTest : public ::testing::Test {
 protected:
  // The widgets are looked up by object name, and cards refers to the editor's own grid. Clearing
  // the undeletable field means no deletion asks a question unless a test sets it.
  CardGridTest()
      : grid(editor.findChild<QTableView*>(QStringLiteral("KartySG"))),
        count(editor.findChild<QLabel*>(QStringLiteral("PocetLabel"))),
        search(editor.findChild<QLineEdit*>(QStringLiteral("SearchEdit"))),
        undeletable(editor.findChild<QLineEdit*>(QStringLiteral("NesmazEdit"))),
        cards(*editor.CardGrid()) {
    editor.show();
    undeletable->clear();
  }

  // The ID column shows each row's plain ID in the current view.
  void ExpectIdsInStep() {
    // Model rows are 0-based. The grid's Id, SetId, SetRow and ReplaceCardRow take 1-based rows,
    // as Id(1) returning the first card shows.
    const std::vector<CardRow> rows = cards.Rows();
    ASSERT_EQ(grid->model()->rowCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(Text(static_cast<int>(i), kColId).toStdString(),
                cards.FormatIdForView(rows[i].id))
          << i;
    }
    EXPECT_EQ(count->text().toStdString(), "Počet:" + std::to_string(rows.size()));
  }
  std::vector<std::string> Order() { return Names(cards.Rows()); }
  std::vector<std::string> FirstFive() {
    const std::vector<std::string> order = Order();
    return {order.begin(), order.begin() + 5};
  }
  // Cells, the current cell and the selection by model rows (0 is the first card).
  QString Text(int row, int column) { return grid->model()->index(row, column).data().toString(); }
  void Type(int row, int column, const char* text) {
    grid->model()->setData(grid->model()->index(row, column), QString::fromUtf8(text));
  }
  void SetCurrentCell(int row, int column) {
    grid->setCurrentIndex(grid->model()->index(row, column));
  }
  int CurrentRow() { return grid->currentIndex().row(); }
  int CurrentColumn() { return grid->currentIndex().column(); }
  // The current cell goes on the top row first, then the selection is replaced by one range in a
  // single column.
  void Select(int top, int bottom, int column = kColName) {
    SetCurrentCell(top, column);
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(top, column), grid->model()->index(bottom, column)),
        QItemSelectionModel::ClearAndSelect);
  }
  QAction* Action(const char* name) {
    // Actions are found by name in the popup menu. A missing one fails the test but still returns
    // null to the caller.
    QAction* action = editor.PopupMenu1->findChild<QAction*>(QString::fromUtf8(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }

  ScriptedDialogs dialogs;
  TGatel2015Form editor;
  QTableView* grid;
  QLabel* count;
  QLineEdit* search;
  QLineEdit* undeletable;
  TCardGrid& cards;
};

TEST_F(CardGridTest, ShownRowsKeepTheirPlainIdsUnderEveryView) {
  cards.ShowRows({Row("000C0159", "A"), Row("0a1b2c3d", "B"), Row("0102030405", "C", "Master",
                                                                  "RFID 125 kHz")});
  ExpectIdsInStep();
  EXPECT_EQ(Text(1, kColId), QStringLiteral("0a1b2c3d")) << "typed case is kept";

  Action("ZDveCisla")->trigger();
  EXPECT_EQ(cards.CardIdView(), kCardIdTwoNumbers);
  // In the two-number view, 000C0159 shows as 0x000C and 0x0159 in decimal, "12,345". Id still
  // returns the stored text.
  EXPECT_EQ(Text(0, kColId), QStringLiteral("12,345"));
  EXPECT_EQ(cards.Id(1), "000C0159");
  ExpectIdsInStep();
  EXPECT_TRUE(Action("ZDveCisla")->isChecked());
  EXPECT_FALSE(Action("ZHardwaroveID")->isChecked());
}

TEST_F(CardGridTest, MovesCarryTheRowsAndTheirIds) {
  cards.ShowRows(Numbered(14));
  SetCurrentCell(0, kColName);
  // Moving up, or to the top, from the first row leaves the order as it is.
  cards.UpBtnClick(false);
  cards.PresunoutNaZacatekMIClick();
  EXPECT_EQ(Order()[0], "K1") << "row 1 stays where it is";

  Select(2, 3);
  // Rows 3 and 4 move up together past K2. The current row and the selected range follow them, to
  // rows 1 to 2.
  cards.UpBtnClick(false);
  EXPECT_EQ(FirstFive(),
            (std::vector<std::string>{"K1", "K3", "K4", "K2", "K5"}));
  EXPECT_EQ(CurrentRow(), 1);
  const QItemSelection ranges = grid->selectionModel()->selection();
  ASSERT_EQ(ranges.size(), 1);
  EXPECT_EQ(ranges[0].top(), 1);
  EXPECT_EQ(ranges[0].bottom(), 2);
  ExpectIdsInStep();

  cards.DownBtnClick(false);
  EXPECT_EQ(FirstFive(),
            (std::vector<std::string>{"K1", "K2", "K3", "K4", "K5"}));

  Select(3, 3);
  // With Ctrl, Up jumps to the first row and Down moves 10 rows.
  cards.UpBtnClick(true);
  EXPECT_EQ(Order()[0], "K4") << "Ctrl: row 4 goes to row 1";
  EXPECT_EQ(CurrentRow(), 0);
  cards.DownBtnClick(true);
  EXPECT_EQ(Order()[10], "K4") << "and 10 rows down";
  EXPECT_EQ(CurrentRow(), 10);
  cards.PresunoutNaKonecMIClick();
  EXPECT_EQ(Order().back(), "K4");
  cards.DownBtnClick(false);
  EXPECT_EQ(Order().back(), "K4") << "the last row cannot go down";
  ExpectIdsInStep();

  dialogs.AnswerNextInput("2");
  // The answer is a 1-based position, so "2" moves K4 to model row 1.
  cards.PresunoutNaPoziciMIClick();
  EXPECT_EQ(Order()[1], "K4");
  EXPECT_EQ(CurrentRow(), 1);
  const std::vector<std::string> before = Order();
  // With 14 rows, 0 and 15 are out of range, "x" is not a number and "2" is where K4 already is.
  // Each leaves the order unchanged, and so does cancelling.
  for (const char* answer : {"0", "15", "x", "2"}) {
    dialogs.AnswerNextInput(std::string(answer));
    cards.PresunoutNaPoziciMIClick();
    EXPECT_EQ(Order(), before) << answer;
  }
  dialogs.AnswerNextInput(std::nullopt);
  cards.PresunoutNaPoziciMIClick();
  EXPECT_EQ(Order(), before);
  ASSERT_FALSE(dialogs.InputPrompts().empty());
  EXPECT_EQ(dialogs.InputPrompts().back(), "Zadejte pozici");
  ExpectIdsInStep();
}

TEST_F(CardGridTest, DeletingAsksOnlyWithinTheUndeletable) {
  const std::string question =
      "Výběr je v nesmazatelných! Dojde k chybnému přepisu ostatních karet, pokud máte USB "
      "připojení!\r\nOpravdu chcete kartu smazat?";
  cards.ShowRows(Numbered(6));
  // An undeletable count of 2 protects the first two rows. Rows 3 to 4 go without a question, and
  // the current row stays at 2.
  undeletable->setText("2");
  Select(2, 3);
  cards.OdstranitMIClick();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(Order(), (std::vector<std::string>{"K1", "K2", "K5", "K6"}));
  EXPECT_EQ(CurrentRow(), 2);
  ExpectIdsInStep();

  // This selection reaches row 2, inside the protected rows, so a Yes/No question comes first. No
  // keeps all four rows; Yes removes K2 and K5.
  Select(1, 2);
  dialogs.AnswerNext(ModalResult::mrNo);
  cards.OdstranitMIClick();
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, question);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
  EXPECT_EQ(Order().size(), 4u);

  Select(1, 2);
  dialogs.AnswerNext(ModalResult::mrYes);
  cards.OdstranitMIClick();
  EXPECT_EQ(Order(), (std::vector<std::string>{"K1", "K6"}));
  ExpectIdsInStep();

  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrNo);
  // Clearing the whole grid also asks first while undeletable rows are configured. Each of the two
  // clicks shows one box.
  cards.VymazatMIClick();
  EXPECT_EQ(Order().size(), 2u);
  dialogs.AnswerNext(ModalResult::mrYes);
  cards.VymazatMIClick();
  EXPECT_TRUE(Order().empty());
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_TRUE(dialogs.Boxes()[0].text.starts_with("Máte nakonfigurovány nesmazatelné karty!"));
  ExpectIdsInStep();
  EXPECT_EQ(count->text(), QStringLiteral("Počet:0"));
}

TEST_F(CardGridTest, SettingAColumnFillsTheSelectionOrTheWholeColumn) {
  cards.ShowRows(Numbered(6));
  Type(2, kColFrom, "6:00");
  Select(2, 4, kColFrom);
  // With several rows selected, the current cell's value ("6:00" in row 2) fills only the
  // selection.
  cards.NastavitSloupecMIClick();
  std::vector<std::string> from;
  for (const CardRow& row : cards.Rows()) from.push_back(row.from);
  EXPECT_EQ(from, (std::vector<std::string>{"0:00", "0:00", "6:00", "6:00", "6:00", "0:00"}));

  Select(3, 3, kColFrom);
  Type(3, kColFrom, "7:00");
  // With a single cell selected, the value fills the whole column.
  cards.NastavitSloupecMIClick();
  for (const CardRow& row : cards.Rows()) EXPECT_EQ(row.from, "7:00");

  Type(1, kColRole, "Master");
  Type(4, kColRole, "Master");
  Type(4, kColDays, "12");
  Select(4, 4, kColDays);
  // The access variant gives "12" only to rows 1 and 4, the two Master rows, like the current row;
  // the other rows keep 1234567.
  cards.NastavitSloupecSPristupemMIClick();
  std::vector<std::string> days;
  for (const CardRow& row : cards.Rows()) days.push_back(row.days);
  EXPECT_EQ(days, (std::vector<std::string>{"1234567", "12", "1234567", "1234567", "12", "1234567"}));

  Select(1, 1, kColName);
  // For the name column, the popup disables both column actions, and calling the handler directly
  // changes nothing.
  cards.PopupMenu1Popup();
  EXPECT_FALSE(Action("NastavitSloupec")->isEnabled());
  EXPECT_FALSE(Action("NastavitSloupecSPristupem")->isEnabled());
  cards.NastavitSloupecMIClick();
  EXPECT_EQ(cards.Rows()[0].name, "K1") << "not for the name column";
  Select(1, 1, kColTo);
  cards.PopupMenu1Popup();
  EXPECT_TRUE(Action("NastavitSloupec")->isEnabled());
}

TEST_F(CardGridTest, SearchGoesOnFromTheCurrentCellAndWrapsToTheTop) {
  cards.ShowRows({Row("01010101", "Jana"), Row("02020202", "Petr"), Row("03030303", "Jana"),
                  Row("04040404", "Eva")});
  SetCurrentCell(1, kColName);
  // The search looks from the current cell onwards, so it skips row 1's own "Petr" and finds Jana
  // in row 2.
  cards.SearchFor("Jana");
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_EQ(CurrentColumn(), kColName);
  // "Jan" is matched as part of a cell, so the current cell, which holds "Jana", matches itself.
  cards.SearchFor("Jan");
  EXPECT_EQ(CurrentRow(), 2) << "the current cell itself still matches";
  SetCurrentCell(3, kColType);
  cards.SearchFor("Jana");
  EXPECT_EQ(CurrentRow(), 0) << "wraps to the first row";
  cards.SearchFor("jana");
  EXPECT_EQ(CurrentRow(), 0) << "case counts; nothing found leaves the cell";
  SetCurrentCell(3, kColRole);
  cards.SearchFor("Uživatel");
  EXPECT_EQ(CurrentRow(), 0) << "from column 0 the search starts at the top";
  EXPECT_EQ(CurrentColumn(), kColRole);

  grid->setFocus();
  QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
  // Ctrl+F on the grid shows the search edit. Typing searches at once, and Escape hides the edit
  // again.
  QApplication::sendEvent(grid, &ctrlF);
  EXPECT_TRUE(search->isVisible());
  search->setText("Eva");
  EXPECT_EQ(CurrentRow(), 3);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(search, &escape);
  EXPECT_FALSE(search->isVisible());
}

TEST_F(CardGridTest, CountShowsEveryRole) {
  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrOK);
  // Run on an empty grid first, the count gives all zeros.
  cards.SumBtnClick();
  cards.ShowRows({Row("01", "", "Master"), Row("02", "", "Master"), Row("03"),
                  Row("04", "", "Přístup"), Row("05", "", "Start")});
  // The Start row is counted in Celkem only: 1 + 2 + 0 + 0 + 1 is 4 by role, but the total is 5.
  cards.SumBtnClick();
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_EQ(dialogs.Boxes()[0].text,
            "Celkový součet karet (čipů) v systému\r\nUživatel = 0\r\nMaster = 0\r\nDelete = "
            "0\r\nČtení = 0\r\nPřístup = 0\r\nCelkem = 0");
  EXPECT_EQ(dialogs.Boxes()[1].text,
            "Celkový součet karet (čipů) v systému\r\nUživatel = 1\r\nMaster = 2\r\nDelete = "
            "0\r\nČtení = 0\r\nPřístup = 1\r\nCelkem = 5");
  EXPECT_EQ(dialogs.Boxes()[1].caption, "Počet karet");
  EXPECT_EQ(dialogs.Boxes()[1].kind, platform::MsgKind::Information);
}

TEST_F(CardGridTest, PresentedCardsAreRefusedOnlyWhenIdAndTypeAreListed) {
  int ended = 0;
  cards.endConfiguration = [&] { ++ended; };
  cards.ShowRows({Row("0A0B0C0D", "A")});

  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrAbort);
  // A duplicate needs both the same ID and the same type. IDs are compared ignoring case and
  // spaces, so "0a0b 0c0d" as MiFare 4k is a new card.
  EXPECT_TRUE(cards.AddCardRow(Row("0a0b 0c0d", "B", "Uživatel", "MiFare 4k")))
      << "the same ID with another type is another card";
  // A listed ID with the same type is refused, and the current row moves to the existing card. An
  // empty ID reports that no card has been read. endConfiguration runs twice over these three
  // calls.
  EXPECT_FALSE(cards.AddCardRow(Row("0a0b0c0d", "C")));
  EXPECT_EQ(CurrentRow(), 0);
  EXPECT_FALSE(cards.AddCardRow(Row("", "", "Uživatel", CardTypeName(0))));
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Karta již v systému existuje, nebyla přidána",
                                                        "Žádná karta nebyla ještě načtena"}));
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B"}));

  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrOK);
  EXPECT_FALSE(cards.ReplaceCardRow(2, Row("0A0B0C0D", "D", "Uživatel", "iButton")))
      << "a replacement's ID may be in no row, its own included";
  EXPECT_TRUE(cards.ReplaceCardRow(2, Row("11223344", "E")));
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "E"}));
  EXPECT_EQ(dialogs.Texts().size(), 1u);
  ExpectIdsInStep();
}

TEST_F(CardGridTest, CopiedRowsPasteAsPresentedCards) {
  cards.ShowRows({Row("0A0B0C0D", "Jana")});
  cards.SetCardIdView(kCardIdDecimalLast);
  SetCurrentCell(0, kColName);
  cards.KopirovatRadekMIClick();
  // A copied row puts the ID in the current view as the third field and the plain ID last. In the
  // decimal view, 0x0A0B0C0D is 168496141, padded to ten digits.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "Uživatel\tMiFare 1k\t0168496141\t0:00\t24:00\t1234567\tJana\t0A0B0C0D");

  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrAbort);
  cards.VlozitRadekMIClick();
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{"Karta již v systému existuje, nebyla přidána"}));
  QApplication::clipboard()->setText("Master\tiButton\tx\t1:00\t2:00\t67\tPetr\t0102030405AB");
  // On paste the plain ID is taken from the last field, so the "x" in the view field does no harm.
  // A line of three fields is refused as "Neplatná data".
  cards.VlozitRadekMIClick();
  EXPECT_EQ(cards.Rows().back(),
            (CardRow{"Master", "iButton", "1:00", "2:00", "67", "Petr", "0102030405AB"}));
  QApplication::clipboard()->setText("Master\tiButton\t0102030405AB");
  cards.VlozitRadekMIClick();
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_EQ(dialogs.Boxes()[1].text, "Neplatná data");
  EXPECT_EQ(dialogs.Boxes()[1].caption, "Chyba");
  ExpectIdsInStep();
}

TEST_F(CardGridTest, RowCheckStopsAtTheFirstBadRowAndShowsTheHardwareId) {
  cards.ShowRows({Row("0A0B0C0D", "", "Start"), Row("0A0B0C0D0E0F0102"), Row("01", "", "Kdo")});
  cards.SetCardIdView(kCardIdTwoNumbers);
  dialogs.AnswerNext(ModalResult::mrOK);
  // The check stops at the 16-digit ID in model row 1, never reaching the unknown role in row 2.
  // It shows a box with no icon, puts the current cell on that ID, and switches the view to
  // hardware IDs.
  EXPECT_FALSE(cards.CheckCardRows());
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Neplatné ID karty"}));
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::None);
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(CurrentColumn(), kColId);
  EXPECT_EQ(cards.CardIdView(), kCardIdHardware);
  EXPECT_EQ(Text(0, kColId), QStringLiteral("0A0B0C0D"));

  // A 14-digit ID and a known role make all three rows pass.
  cards.SetId(2, "0A0B0C0D0E0F01");
  Type(2, kColRole, "Delete");
  EXPECT_TRUE(cards.CheckCardRows()) << "\"Start\" is a record-type name too";
}

TEST_F(CardGridTest, AddingAndEditingGoThroughTheCardDialog) {
  cards.ShowRows({Row("000C0159", "Jana")});
  {
    NextDialog<TKarta2015Form> answer([](TKarta2015Form* d) {
      // Two numbers "0,12" become the plain ID 0000000C. The new row is appended, and its ID cell
      // becomes current.
      d->SetIdForm(kIdFormTwoNumbers);
      auto* id = d->findChild<QLineEdit*>(QStringLiteral("IDEdit"));
      auto* name = d->findChild<QLineEdit*>(QStringLiteral("JmenoEdit"));
      EXPECT_TRUE(id->text().isEmpty());
      EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("DoEdit"))->text(), QStringLiteral("24:00"));
      id->setText(QStringLiteral("0,12"));
      name->setText(QStringLiteral("Petr"));
      d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    editor.PridatMIClick();
    EXPECT_TRUE(answer.Seen());
  }
  EXPECT_EQ(cards.Rows().back(), Row("0000000C", "Petr"));
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(CurrentColumn(), kColId);
  dialogs.AnswerNext(ModalResult::mrAbort);
  {
    NextDialog<TKarta2015Form> answer([](TKarta2015Form* d) {
      // "12, 345" is the same card as row 0's 000C0159. It is refused with "Karta již existuje",
      // the current cell moves to row 0's type column, and the row count stays 2.
      d->findChild<QLineEdit*>(QStringLiteral("IDEdit"))->setText(QStringLiteral("12, 345"));
      d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    editor.PridatMIClick();
  }
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Karta již existuje"}));
  EXPECT_EQ(CurrentRow(), 0);
  EXPECT_EQ(CurrentColumn(), kColType);
  EXPECT_EQ(cards.RowCount(), 2);

  SetCurrentCell(1, kColName);
  {
    NextDialog<TKarta2015Form> answer([](TKarta2015Form* d) {
      auto* id = d->findChild<QLineEdit*>(QStringLiteral("IDEdit"));
      EXPECT_EQ(id->text(), QStringLiteral("0000000C")) << "the plain ID in the hardware form";
      // The edit dialog shows the plain ID in hardware form. Typing an ID that another row has is
      // still accepted.
      id->setText(QStringLiteral("000c0159"));
      d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    editor.UpravitMIClick();
    EXPECT_TRUE(answer.Seen());
  }
  EXPECT_EQ(cards.Rows()[1], Row("000c0159", "Petr")) << "editing makes no duplicate test";
  ExpectIdsInStep();
}

TEST_F(CardGridTest, CardFilesSaveTheGridAndOpenByTheChosenFilterItem) {
  testing_support::TempFolder folder("cardfiles");
  const std::string path = folder.PathOf("karty.csv");
  cards.ShowRows({Row("0A0B0C0D", "Novák; Jan"), Row("0102030405", "", "Master", "RFID 125 kHz")});
  cards.SetCardIdView(kCardIdDecimalLast);
  dialogs.AnswerNextFile(path);
  // The file starts with a UTF-8 BOM and a section line. A Master row writes "Master karta" in the
  // type column, and a name loses its ";".
  editor.SaveButtonClick();
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].title, "Uložit soubor");
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Soubor oddělený středníky|*.csv");
  EXPECT_EQ(platform::ReadWholeFile(path),
            "\xEF\xBB\xBF[Seznam karet]\r\n"
            "Typ;ID;Jméno majitele;Od;Do;Dny\r\n"
            "MiFare 1k;0A0B0C0D;Novák Jan;0:00;24:00;1234567\r\n"
            "Master karta;0102030405;;0:00;24:00;1234567\r\n")
      << "plain IDs whatever the view; no \";\" in a name";

  cards.ShowRows({Row("11111111", "Jiný")});
  dialogs.AnswerNextFile(path, kCardFileAddKeep);
  // Adding keeps the current rows and appends the file's rows. Replacing drops the current rows
  // first. Cancelling the file dialog changes nothing and shows no box.
  editor.OpenButtonClick();
  EXPECT_EQ(Order(), (std::vector<std::string>{"Jiný", "Novák Jan", ""}));
  EXPECT_EQ(dialogs.FileDialogs()[1].title, "Otevřít soubor");
  EXPECT_EQ(dialogs.FileDialogs()[1].filter,
            "Načíst soubor|*.csv|Přidat soubor (ponechat původní)|*.csv|"
            "Přidat soubor (přepsat novými)|*.csv|Importovat soubor verze 2011|*.csv|"
            "Importovat se záznamů|*.csv");
  ExpectIdsInStep();

  dialogs.AnswerNextFile(path, kCardFileReplace);
  editor.OpenButtonClick();
  EXPECT_EQ(Order(), (std::vector<std::string>{"Novák Jan", ""}));
  ExpectIdsInStep();

  dialogs.AnswerNextFile(std::nullopt, kCardFileReplace);
  editor.OpenButtonClick();
  EXPECT_EQ(Order().size(), 2u);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(CardGridTest, AChipListOpensWithItsQuotedNamesWhole) {
  ASSERT_EQ(ChipListText(testing_support::kChipListRows), testing_support::kChipListFile);
  testing_support::TempFolder folder("cardfiles");
  const std::string path = folder.Write("cipy.csv", testing_support::kChipListFile);
  cards.ShowRows({Row("11111111", "Jiný")});
  dialogs.AnswerNextFile(path, kCardFileReplace);
  editor.OpenButtonClick();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // Quoted fields in the chip list keep their semicolons, and doubled quotes inside them come back
  // as single quotes.
  EXPECT_EQ(cards.Rows(), (std::vector<CardRow>{
                              Row("0A0B0C0D", "Novák; Jiří"),
                              Row("04A1B2C3D4E5F6", "\"Kája\" Dvořák", "Uživatel", "DesFire"),
                              Row("11223344", "Eva \"Evička\"")}));
  ExpectIdsInStep();
}

TEST_F(CardGridTest, TextsNoCardFieldHoldsAreShownSavedAndRefusedAsTheyAre) {
  testing_support::TempFolder folder("cardfiles");
  const std::string path = folder.PathOf("karty.csv");
  // Texts the card record cannot hold are shown and saved exactly as given; only the row check
  // refuses them, here at the type column.
  cards.ShowRows({{"Uživatel", "Data", "8:5", "24:00", "7531", "Eva", "0A0B0C0D"}});
  EXPECT_EQ(Text(0, kColType), QStringLiteral("Data"));
  EXPECT_EQ(Text(0, kColFrom), QStringLiteral("8:5")) << "a time stays as typed";
  EXPECT_EQ(Text(0, kColDays), QStringLiteral("7531"));
  dialogs.AnswerNextFile(path);
  editor.SaveButtonClick();
  EXPECT_EQ(platform::ReadWholeFile(path),
            "\xEF\xBB\xBF[Seznam karet]\r\n"
            "Typ;ID;Jméno majitele;Od;Do;Dny\r\n"
            "Data;0A0B0C0D;Eva;8:5;24:00;7531\r\n");

  dialogs.AnswerNext(ModalResult::mrOK);
  EXPECT_FALSE(cards.CheckCardRows());
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Neplatný typ"}));
  EXPECT_EQ(CurrentColumn(), kColType);

  // A typed time and days are stored by their values.
  cards.SetRow(1, {"Uživatel", "MiFare 1k", "8:5", "24:00", "7531", "Eva", "0A0B0C0D"});
  EXPECT_TRUE(cards.CheckCardRows());
  const TKarta card = cards.Cards()[0];
  // "8:5" is stored as minutes, 8 × 60 + 5 = 485. The days "7531" are stored as 0x55, which is
  // bits 0, 2, 4 and 6.
  EXPECT_EQ(card.PlatnostOd, 8 * 60 + 5);
  EXPECT_EQ(card.Dny, 0x55);
}

// A cell holds one line: a pasted line break is a space, so the grid shows
// what the file gives back. A time the row check refuses is refused again
// once the file is opened.
TEST_F(CardGridTest, WhatIsPastedOrTypedComesBackFromTheFileAsTheGridShowsIt) {
  testing_support::TempFolder folder("cardfiles");
  const std::string path = folder.PathOf("karty.csv");
  cards.ShowRows({Row("0A0B0C0D", "Eva"), Row("11223344", "Petr")});

  const auto paste = [this](int row, int column, const char* text) {
    testing_support::PasteIntoCell(grid, grid->model()->index(row, column),
                                   QString::fromUtf8(text));
  };
  // Each CR, LF or CRLF in a pasted cell becomes one space. "Jana\r\nNová" becomes "Jana Nová",
  // and a trailing "\r" becomes a trailing space.
  paste(0, kColName, "\"Jana\r\nNová\"");
  paste(1, kColName, "Petr\nSvoboda\r");
  paste(1, kColFrom, ";8:00");
  paste(0, kColTo, "16:00\r\n");
  EXPECT_EQ(Text(0, kColName), QStringLiteral("\"Jana Nová\""));
  EXPECT_EQ(Text(1, kColName), QStringLiteral("Petr Svoboda "));
  EXPECT_EQ(Text(1, kColFrom), QStringLiteral(";8:00"));
  EXPECT_EQ(Text(0, kColTo), QStringLiteral("16:00 "));

  dialogs.AnswerNextFile(path);
  editor.SaveButtonClick();
  // A field with a quote or ";" is written in quotes with its inner quotes doubled. Opening the
  // file gives back what the grid showed.
  EXPECT_EQ(platform::ReadWholeFile(path),
            "\xEF\xBB\xBF[Seznam karet]\r\n"
            "Typ;ID;Jméno majitele;Od;Do;Dny\r\n"
            "MiFare 1k;0A0B0C0D;\"\"\"Jana Nová\"\"\";0:00;16:00 ;1234567\r\n"
            "MiFare 1k;11223344;Petr Svoboda ;\";8:00\";24:00;1234567\r\n");

  cards.ShowRows({Row("55555555", "Jiný")});
  dialogs.AnswerNextFile(path, kCardFileReplace);
  editor.OpenButtonClick();
  EXPECT_EQ(Names(cards.Rows()), (std::vector<std::string>{"\"Jana Nová\"", "Petr Svoboda "}));
  EXPECT_EQ(Text(1, kColFrom), QStringLiteral(";8:00"));
  EXPECT_EQ(Text(0, kColTo), QStringLiteral("16:00 "));
  // Both times are refused again, each in its turn.
  for (const auto [row, column] : {std::pair{0, kColTo}, std::pair{1, kColFrom}}) {
    dialogs.AnswerNext(ModalResult::mrOK);
    EXPECT_FALSE(cards.CheckCardRows());
    EXPECT_EQ(dialogs.Texts().back(), "Neplatné datum");
    EXPECT_EQ(CurrentRow(), row);
    EXPECT_EQ(CurrentColumn(), column);
    Type(row, column, "16:00");
  }

  // A copied row with a line break in a field pastes as one row; the line
  // break a spreadsheet ends a copied row with is no part of it.
  QApplication::clipboard()->setText(
      "Master\tiButton\tx\t1:00\t2:00\t67\tPetr\r\nNovák\t0102030405AB\r\n");
  cards.VlozitRadekMIClick();
  EXPECT_EQ(cards.Rows().back(),
            (CardRow{"Master", "iButton", "1:00", "2:00", "67", "Petr Novák", "0102030405AB"}));
}

TEST_F(CardGridTest, AFileOfTheWrongKindSaysSoAndLeavesTheGrid) {
  testing_support::TempFolder folder("cardfiles");
  const std::string records = folder.Write(
      "zaznamy.csv", "\xEF\xBB\xBF[Zaznamy]\r\n;;;;\r\n5.3.2024 9:07;Čtení MiFare 1k;21436587;Jana;1\r\n");
  const std::string cardFile =
      folder.Write("karty.csv", "\xEF\xBB\xBF[Seznam karet]\r\nMiFare 1k;01020304;Eva\r\n");
  cards.ShowRows({Row("11111111", "Jiný")});

  // A records file opened as a card list, and a card list opened as records, are each refused with
  // one OK box, and the grid keeps its row.
  dialogs.AnswerNextFile(records, kCardFileReplace);
  dialogs.AnswerNext(ModalResult::mrOK);
  editor.OpenButtonClick();
  dialogs.AnswerNextFile(cardFile, kCardFileFromRecords);
  dialogs.AnswerNext(ModalResult::mrOK);
  editor.OpenButtonClick();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Soubor neobsahuje seznam karet",
                                                        "Soubor neobsahuje záznamy"}));
  EXPECT_EQ(Order(), (std::vector<std::string>{"Jiný"}));

  dialogs.AnswerNextFile(records, kCardFileFromRecords);
  editor.OpenButtonClick();
  // Opening from records takes the ID and name from the record line, with the role "Čtení", and
  // the type stays MiFare 1k.
  EXPECT_EQ(cards.Rows(), (std::vector<CardRow>{Row("21436587", "Jana", "Čtení")}));
  ExpectIdsInStep();
}

}  // namespace
