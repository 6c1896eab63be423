// The chip list: its rows, the four ID views, deleting and the ".csv" file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <string>
#include <vector>

#include "cards/ChipListFile.h"
#include "cards/SeznamCipuUnit.h"
#include "platform/SafeFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "support/WindowClicks.h"

namespace {

// Bytes that every chip-list text begins with, before the header line.
constexpr char kBom[] = "\xEF\xBB\xBF";

// The cases show that a field is quoted only when it holds ';' or begins with a quote, that quotes
// inside a quoted field are doubled, and that CR LF, a lone CR or a lone LF each become one space
// before quoting is decided.
TEST(ChipListFile, QuotesOnlyTheFieldsThatNeedIt) {
  const struct {
    const char* field;
    const char* written;
  } cases[] = {
      {"Jiří Novák", "Jiří Novák"},
      {"", ""},
      {"Novák; Jiří", "\"Novák; Jiří\""},
      {"Karta \"A\"", "Karta \"A\""},
      {"\"A\" karta", "\"\"\"A\"\" karta\""},
      {"\"", "\"\"\"\""},
      {"dva\r\nřádky", "dva řádky"},
      {"konec\n", "konec "},
      {"\"A\"\rB", "\"\"\"A\"\" B\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CsvLineText({"MiFare 1k", c.field}), std::string("MiFare 1k;") + c.written + "\r\n")
        << c.field;
  }
}

TEST(ChipListFile, TwoChipsGiveFourLines) {
  const std::string text = ChipListText({{"DesFire", "04A1B2C3D4E5F6", "Karta 09"},
                                         {"MiFare 1k", "212,58870", "Novák; Jiří"}});
  EXPECT_EQ(text, std::string(kBom) +
                      "[Seznam karet]\r\n"
                      "Typ;ID;Jméno majitele\r\n"
                      "DesFire;04A1B2C3D4E5F6;Karta 09\r\n"
                      "MiFare 1k;212,58870;\"Novák; Jiří\"\r\n");
  // With no chips, the two header lines are still written.
  EXPECT_EQ(ChipListText({}), std::string(kBom) + "[Seznam karet]\r\nTyp;ID;Jméno majitele\r\n");
}

class SeznamCipuTest : public ::testing::Test {
 protected:
  QTableWidget* Grid() { return list.findChild<QTableWidget*>("SeznamSG"); }
  int SelectedRow() { return Grid()->currentRow(); }
  // Reads only the three visible columns; a cell with no item reads as empty.
  std::vector<std::string> Row(int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < 3; ++column) {
      const QTableWidgetItem* item = Grid()->item(row, column);
      cells.push_back(item ? item->text().toStdString() : "");
    }
    return cells;
  }
  // Each view is a QAction named after its mode, triggered here as a menu click would.
  void View(const char* mode) { list.findChild<QAction*>(mode)->trigger(); }
  void Click(const char* button) { list.findChild<QPushButton*>(button)->click(); }

  testing_support::ScriptedDialogs dialogs;
  TSeznamCipuForm list;
};

TEST_F(SeznamCipuTest, AChipIsListedOnceAndSelectedWhenItComesAgain) {
  list.AddCardRow(6, "04A1B2C3D4E5F6", "Karta 09");
  list.AddCardRow(1, "0A0B0C0D", "?");
  // A newly added row becomes the selected one.
  EXPECT_EQ(SelectedRow(), 1);
  // An ID already in the list adds no row: its existing row is selected and keeps its old name.
  list.AddCardRow(6, "04A1B2C3D4E5F6", "Jiné jméno");
  EXPECT_EQ(list.CardRowCount(), 2);
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"DesFire", "04A1B2C3D4E5F6", "Karta 09"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"MiFare 1k", "0A0B0C0D", "?"}));
  // FindCardRow returns the row index plus one, and 0 when the ID is absent; a prefix of an ID
  // does not match.
  EXPECT_EQ(list.FindCardRow("0A0B0C0D"), 2);
  EXPECT_EQ(list.FindCardRow("0A0B0C"), 0);
  // A fourth column exists but stays hidden.
  EXPECT_TRUE(Grid()->isColumnHidden(3));
}

TEST_F(SeznamCipuTest, ARawChipShowsTheUnknownTypeText) {
  // Type code 255 has no name, so it is shown as "?" with the code in hex.
  list.AddCardRow(255, "0102030405", "");
  EXPECT_EQ(Row(0)[0], "? (FF)");
}

TEST_F(SeznamCipuTest, OnlyTheNameIsEditable) {
  list.AddCardRow(6, "04A1B2C3D4E5F6", "Karta");
  // Of the four columns, only the name column (2) may be edited.
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(Grid()->item(0, column)->flags().testFlag(Qt::ItemIsEditable), column == 2) << column;
  }
}

TEST_F(SeznamCipuTest, TheDisplayModesReformatEveryRowAndKeepTheHwid) {
  list.AddCardRow(6, "04A1B2C3D4E5F6", "A");
  list.AddCardRow(6, "11223344556677", "B");
  const struct {
    const char* mode;
    const char* first;
    const char* second;
  } views[] = {
      {"ZDveCisla", "212,58870", "85,26231"},
      {"ZDesitkoveCislo", "3285509622", "1146447479"},
      {"ZDesitkoveCislo1", "0077705923", "0287454020"},
      {"ZHardwaroveID", "04A1B2C3D4E5F6", "11223344556677"},
  };
  // Each view rewrites column 1 in every row, and ZHardwaroveID brings the original IDs back.
  for (const auto& view : views) {
    View(view.mode);
    EXPECT_EQ(Row(0)[1], view.first) << view.mode;
    EXPECT_EQ(Row(1)[1], view.second) << view.mode;
  }
  // A chip added in a view is shown in it and still found by its HWID.
  View("ZDveCisla");
  // Adding the same HWID again while another view is shown still matches the existing row, so the
  // count stays at 2.
  list.AddCardRow(6, "04A1B2C3D4E5F6", "A");
  EXPECT_EQ(list.CardRowCount(), 2);
  EXPECT_EQ(list.FormatIdForView("04A1B2C3D4E5F6"), "212,58870");
}

// The ID column, in the window as shown, holds each chip's whole ID beside
// the type and leaves the name in view.
TEST_F(SeznamCipuTest, TheIdColumnShowsEveryIdWhole) {
  // Showing the window and processing events makes the column widths real before they are
  // measured.
  list.show();
  list.AddCardRow(6, "045A3182C26B80", "Karta 09");
  list.AddCardRow(1, "0A0B0C0D", "");
  list.AddCardRow(4, "00112233445566778899", "Karta 10");
  QApplication::processEvents();
  QTableWidget* grid = Grid();
  // Room a cell takes beside its text: the focus frame's margin plus one pixel, on each side.
  const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  const auto expectWhole = [&](const char* view) {
    for (int row = 0; row < grid->rowCount(); ++row) {
      const QString id = grid->item(row, 1)->text();
      EXPECT_LE(grid->fontMetrics().horizontalAdvance(id) + margins, grid->columnWidth(1))
          << view << " " << id.toStdString();
    }
    const QHeaderView* header = grid->horizontalHeader();
    // The start of the name column plus the width of a name must lie inside the viewport, so
    // widening the ID column must not push the names out of view.
    EXPECT_LT(
        header->sectionViewportPosition(2) + grid->fontMetrics().horizontalAdvance("Karta 10"),
        grid->viewport()->width())
        << view;
  };
  expectWhole("hardware");
  View("ZDesitkoveCislo");
  expectWhole("decimal");
  View("ZHardwaroveID");
  expectWhole("hardware again");
}

TEST_F(SeznamCipuTest, DeletingRows) {
  // Deleting with no rows must do nothing.
  Click("SmazatRadekBtn");  // nothing to delete
  list.AddCardRow(6, "01", "A");
  list.AddCardRow(6, "02", "B");
  list.AddCardRow(6, "03", "C");
  Grid()->selectRow(1);
  Click("SmazatRadekBtn");
  EXPECT_EQ(list.CardRowCount(), 2);
  // After the middle row is deleted, 02 is gone and 03 moves from row 3 to row 2, counted as
  // FindCardRow counts.
  EXPECT_EQ(list.FindCardRow("02"), 0);
  EXPECT_EQ(list.FindCardRow("03"), 2);
  Click("SmazatVseBtn");
  EXPECT_EQ(list.CardRowCount(), 0);
  // Delete all removes the rows but keeps all four columns.
  EXPECT_EQ(Grid()->columnCount(), 4);
}

// A name pasted over a cell, or read from a chip, is saved on its row's one
// line: a line break in it is a space.
TEST_F(SeznamCipuTest, SaveWritesTheIdsAsShownAndQuotesANameWithASemicolon) {
  testing_support::TempFolder folder("seznam-cipu");
  const std::string path = folder.PathOf("cipy.csv");
  list.AddCardRow(6, "04A1B2C3D4E5F6", "Novák; Jiří");
  list.AddCardRow(1, "0A0B0C0D", "Karta 09");
  list.AddCardRow(1, "11223344", "Eva\nNová");
  // Pasting turns the CR LF into a space inside the cell, so the saved line stays whole.
  testing_support::PasteIntoCell(Grid(), Grid()->model()->index(1, 2), "Karta\r\n10");
  EXPECT_EQ(Row(1)[2], "Karta 10");
  // The file takes the IDs in the form shown by the current view, not the hardware IDs.
  View("ZDveCisla");
  dialogs.AnswerNextFile(path);
  Click("SaveBtn");
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Soubory CSV|*.csv");
  EXPECT_EQ(dialogs.FileDialogs()[0].defaultExt, "csv");
  EXPECT_EQ(platform::ReadWholeFile(path).value_or("missing"),
            std::string(kBom) +
                "[Seznam karet]\r\n"
                "Typ;ID;Jméno majitele\r\n"
                "DesFire;212,58870;\"Novák; Jiří\"\r\n"
                "MiFare 1k;11,3085;Karta 10\r\n"
                "MiFare 1k;34,13124;Eva Nová\r\n");
}

TEST_F(SeznamCipuTest, ACancelledSaveWritesNothing) {
  testing_support::TempFolder folder("seznam-cipu");
  list.AddCardRow(6, "04A1B2C3D4E5F6", "A");
  // A cancelled file dialog must neither create a file nor show a box.
  dialogs.AnswerNextFile(std::nullopt);
  Click("SaveBtn");
  EXPECT_TRUE(folder.Entries().empty());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
