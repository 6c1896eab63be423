// Line breaks the user brings into a one-line field: the rule of a line edit,
// and the one-line fields of the program's own windows.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "NextDialog.h"
#include "app/AddUnit.h"
#include "app/Startup.h"
#include "data/UnitKindCodes.h"
#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v2015/Karta2015Rules.h"
#include "gatel/v2015/Karta2015Unit.h"
#include "platform/OneLineEdits.h"
#include "support/WindowClicks.h"

namespace {

using testing_support::PasteByKeys;

std::string Text(const QLineEdit* edit) {
  return edit->text().toStdString();
}

bool HasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// ---- The rule of a line edit ------------------------------------------------------------

constexpr char kLines[] = "x\r\ny\rz\nw";
constexpr char kOneLine[] = "x y z w";

// Where the line edit draws its cursor.
QPoint CursorPoint(const QLineEdit* edit) {
  return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
}

// The "Paste" of a line edit's own menu.
QAction* PasteIn(const QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->text().startsWith(QStringLiteral("&Paste"))) return action;
  }
  return nullptr;
}

// The ways text comes into a line edit at its cursor, as the user brings it.
void ByCtrlV(QLineEdit* edit, const QString& text) {
  PasteByKeys(edit, text);
}
void ByShiftInsert(QLineEdit* edit, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
}
void ByMenu(QLineEdit* edit, const QString& text) {
  QApplication::clipboard()->setText(text);
  const QPoint at = CursorPoint(edit);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &event);
  auto* menu = edit->findChild<QMenu*>(QStringLiteral("qt_edit_menu"));
  ASSERT_NE(menu, nullptr) << "no menu";
  QAction* paste = PasteIn(menu);
  ASSERT_NE(paste, nullptr) << "no Paste in the menu";
  paste->trigger();
  menu->close();
  delete menu;
}
void ByDrop(QLineEdit* edit, const QString& text) {
  QMimeData data;
  data.setText(text);
  QDragEnterEvent enter(CursorPoint(edit), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  ASSERT_TRUE(enter.isAccepted()) << "the drag was turned down";
  QDropEvent drop(CursorPoint(edit), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &drop);
  EXPECT_TRUE(drop.isAccepted());
}
void ByInputMethod(QLineEdit* edit, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(edit, &event);
}

struct Way {
  const char* name;
  std::function<void(QLineEdit*, const QString&)> bring;
};
const Way kWays[] = {
    {"Ctrl+V", ByCtrlV}, {"Shift+Insert", ByShiftInsert},    {"the menu's Paste", ByMenu},
    {"a drop", ByDrop},  {"an input method", ByInputMethod},
};

TEST(OneLineEdit, TakesALineBreakBroughtInAsASpaceWithTheCursorAfterIt) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    QLineEdit edit(QStringLiteral("ab"));
    edit.resize(200, 30);
    platform::KeepOneLine(&edit);
    edit.setCursorPosition(1);
    way.bring(&edit, QString::fromLatin1(kLines));
    EXPECT_EQ(Text(&edit), std::string("a") + kOneLine + "b");
    EXPECT_EQ(edit.cursorPosition(), 1 + static_cast<int>(std::strlen(kOneLine)));

    // Text without a break comes in as Qt brings it.
    way.bring(&edit, QStringLiteral("q"));
    EXPECT_EQ(Text(&edit), std::string("a") + kOneLine + "qb");
  }
}

// Where the window system has a selection clipboard (X11), the middle button
// and Ctrl+Shift+Insert paste from it.
TEST(OneLineEdit, TakesTheSelectionClipboardsLineBreakAsASpace) {
  if (!QApplication::clipboard()->supportsSelection()) {
    GTEST_SKIP() << "no selection clipboard on " << QGuiApplication::platformName().toStdString();
  }
  const Way ways[] = {
      {"the middle button",
       [](QLineEdit* edit, const QString&) {
         QTest::mouseClick(edit, Qt::MiddleButton, {}, CursorPoint(edit));
       }},
      {"Ctrl+Shift+Insert",
       [](QLineEdit* edit, const QString&) {
         QTest::keyClick(edit, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QLineEdit edit(QStringLiteral("ab"));
    edit.resize(200, 30);
    platform::KeepOneLine(&edit);
    edit.setCursorPosition(1);
    QApplication::clipboard()->setText(QString::fromLatin1(kLines), QClipboard::Selection);
    QApplication::clipboard()->setText(QStringLiteral("not\nthis"));
    way.bring(&edit, {});
    EXPECT_EQ(Text(&edit), std::string("a") + kOneLine + "b");
  }
}

TEST(OneLineEdit, APasteStaysOneUndoStep) {
  QLineEdit edit;
  platform::KeepOneLine(&edit);
  QTest::keyClicks(&edit, QStringLiteral("ab"));
  PasteByKeys(&edit, QStringLiteral("c\nd"));
  QTest::keyClicks(&edit, QStringLiteral("e"));
  EXPECT_EQ(Text(&edit), "abc de");
  edit.undo();
  EXPECT_EQ(Text(&edit), "abc d");
  edit.undo();
  EXPECT_EQ(Text(&edit), "ab");
  edit.redo();
  EXPECT_EQ(Text(&edit), "abc d");
  EXPECT_TRUE(edit.isModified());
}

TEST(OneLineEdit, TheValidatorJudgesTheTextOnOneLine) {
  QLineEdit edit;
  edit.setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-z ]*")), &edit));
  platform::KeepOneLine(&edit);
  PasteByKeys(&edit, QStringLiteral("ab\r\ncd"));
  EXPECT_EQ(Text(&edit), "ab cd");
  PasteByKeys(&edit, QStringLiteral("1\n2"));
  EXPECT_EQ(Text(&edit), "ab cd") << "the validator still turns down what it does not take";
}

TEST(OneLineEdit, LeavesTheTextTheProgramSetsAndTheFieldsLeftToTheirOwner) {
  QLineEdit edit;
  platform::KeepOneLine(&edit);
  edit.setText(QStringLiteral("Jan\nNovák"));
  EXPECT_EQ(Text(&edit), "Jan\nNovák");

  QLineEdit bytes;
  platform::LeaveLineBreaks(&bytes);
  platform::KeepOneLine(&bytes);
  PasteByKeys(&bytes, QStringLiteral("a\rb"));
  EXPECT_EQ(Text(&bytes), "a\rb");
}

TEST(OneLineEdit, AnEditableComboBoxTakesALineBreakAsASpaceByItsKeysAndItsMenu) {
  QComboBox combo;
  combo.setEditable(true);
  combo.resize(200, 30);
  platform::KeepOneLine(combo.lineEdit());
  QApplication::clipboard()->setText(QString::fromLatin1(kLines));
  QTest::keyClick(&combo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(combo.currentText().toStdString(), kOneLine);

  combo.lineEdit()->selectAll();
  QApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
  const QPoint at = combo.rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, combo.mapToGlobal(at));
  QApplication::sendEvent(&combo, &event);
  auto* menu = combo.lineEdit()->findChild<QMenu*>(QStringLiteral("qt_edit_menu"));
  ASSERT_NE(menu, nullptr) << "no menu";
  QAction* paste = PasteIn(menu);
  ASSERT_NE(paste, nullptr) << "no Paste in the menu";
  paste->trigger();
  delete menu;
  EXPECT_EQ(combo.currentText().toStdString(), "p q");
}

// ---- The program's windows --------------------------------------------------------------

// "Form/Group/Edit": where a control sits on its window, by the names that
// have one (an editable combo box's own line edit has none).
std::string PathOf(const QWidget* control) {
  std::string path;
  for (const QWidget* at = control; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
    if (at->objectName().isEmpty() || (at != control && at->objectName().startsWith("qt_"))) {
      continue;
    }
    path = at->objectName().toStdString() + (path.empty() ? "" : "/" + path);
  }
  return path;
}

// `window` on the screen while this lives, as the user opens it.
class ShownWindow {
 public:
  ShownWindow(QWidget* window, testing_support::ScriptedDialogs& dialogs) : window_(window) {
    // The backlight dialog, shown without a link, says so.
    if (window->objectName() == QLatin1String("PodsvetleniForm")) {
      dialogs.AnswerNext(platform::ModalResult::mrAbort);
    }
    window->show();
    QCoreApplication::processEvents();
  }
  ~ShownWindow() { window_->hide(); }
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;

 private:
  QWidget* window_;
};

class OneLineFieldsTest : public MainFormTest {
 protected:
  void SetUp() override {
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(platform::ModalResult::mrIgnore);
    windows_ = CreateProgramWindows({QStringLiteral("GatelReader")});
    dialogs.Clear();
    main_ = windows_.mainForm.get();
  }
  void TearDown() override {
    windows_ = {};
    MainFormTest::TearDown();
  }

  ProgramWindows windows_;
  TMainForm* main_ = nullptr;
};

TEST_F(OneLineFieldsTest, APopisPastedIntoTheAddDialogIsOneLineOfTheList) {
  NextDialog<TAddForm> add([](TAddForm* d) {
    PasteByKeys(d->Edit2, QStringLiteral("Vrátnice\r\nsever\nvchod\rA"));
    d->BitBtn1->click();
  });
  main_->AddBtn->click();
  ASSERT_TRUE(add.Seen());
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(UnitList[0].Popis, "Vrátnice sever vchod A");
  ASSERT_EQ(main_->Vypis->count(), 1);
  EXPECT_EQ(main_->Vypis->item(0)->text().toStdString(), "1 Vrátnice sever vchod A");
}

TEST_F(OneLineFieldsTest, NamesPastedIntoTheCardDialogAndTheCardGridAreOneLineOfTheGrid) {
  UnitList = {NewFoundUnit(12, dtGatel2015)};
  main_->RefreshUnitList();
  main_->Vypis->setCurrentRow(0);
  main_->VypisClick();
  ASSERT_TRUE(Gatel2015Form->isVisible());
  auto* grid = Gatel2015Form->findChild<QTableView*>(QStringLiteral("KartySG"));
  ASSERT_NE(grid, nullptr);

  NextDialog<TKarta2015Form> card([](TKarta2015Form* d) {
    d->SetIdForm(kIdFormTwoNumbers);
    QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("IDEdit")), QStringLiteral("0,12"));
    PasteByKeys(d->findChild<QLineEdit*>(QStringLiteral("JmenoEdit")),
                QStringLiteral("Jan\r\nNovák"));
    d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  });
  Gatel2015Form->PopupMenu1->findChild<QAction*>(QStringLiteral("Pridat"))->trigger();
  ASSERT_TRUE(card.Seen());
  ASSERT_EQ(grid->model()->rowCount(), 1);
  const QModelIndex name = grid->model()->index(0, kColName);
  EXPECT_EQ(name.data().toString().toStdString(), "Jan Novák");

  // The grid's own cell editors, a line edit and a pick list one can type
  // into, show a pasted text on one line already.
  struct Cell {
    int column;
    const char* pasted;
    const char* shown;
  };
  const Cell cells[] = {{kColName, "Eva\nMalá", "Eva Malá"},
                        {kColRole, "Access\r\nkarta", "Access karta"}};
  for (const Cell& c : cells) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column);
    const QModelIndex cell = grid->model()->index(0, c.column);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget* editor = grid->indexWidget(cell);
    auto* pickList = qobject_cast<QComboBox*>(editor);
    QLineEdit* line = pickList ? pickList->lineEdit() : qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr) << "no line editor in the cell";
    line->selectAll();
    PasteByKeys(line, QString::fromUtf8(c.pasted));
    EXPECT_EQ(Text(line), c.shown);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits an edit ended by Return once the editor has had the key.
    QCoreApplication::processEvents();
    EXPECT_EQ(cell.data().toString().toStdString(), c.shown);
  }
}

// Each window's line edits the user can type into, editable combo boxes'
// included, as they stand after the start.
TEST_F(OneLineFieldsTest, EveryLineEditOfEveryWindowTakesAPastedLineBreakAsASpace) {
  std::vector<std::string> broken;
  std::vector<std::string> notTaken;
  for (QWidget* form : windows_.forms) {
    // A field reaches the user once its window is on the screen.
    const ShownWindow shown(form, dialogs);
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
      // The main window holds the other windows: each is swept as its own.
      if (edit->window() != form || !edit->isEnabled() || edit->isReadOnly()) continue;
      edit->selectAll();
      PasteByKeys(edit, QStringLiteral("A\r\nB\rC\nD"));
      if (HasLineBreak(edit->text())) broken.push_back(PathOf(edit));
      // A number box's validator turns the text down; any other field takes it.
      if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) &&
          !edit->text().contains(QStringLiteral("A B C D"))) {
        notTaken.push_back(PathOf(edit) + " \"" + Text(edit) + "\"");
      }
    }
  }
  EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
  EXPECT_TRUE(notTaken.empty()) << ::testing::PrintToString(notTaken);
}

// Each window's grids whose cells the user can type into: a cell editor that
// Qt makes as the edit begins keeps one line too.
TEST_F(OneLineFieldsTest, EveryGridCellOfEveryWindowTakesAPastedLineBreakAsASpace) {
  std::vector<std::string> broken;
  std::vector<std::string> edited;
  for (QWidget* form : windows_.forms) {
    const ShownWindow shown(form, dialogs);
    for (QTableView* grid : form->findChildren<QTableView*>()) {
      if (grid->window() != form || grid->editTriggers() == QAbstractItemView::NoEditTriggers) {
        continue;
      }
      // The grid's page brought to the front, as the user picks its tab.
      for (QWidget* w = grid; w && w != form; w = w->parentWidget()) {
        if (auto* pages = qobject_cast<QStackedWidget*>(w->parentWidget())) {
          pages->setCurrentWidget(w);
        }
      }
      QCoreApplication::processEvents();
      QAbstractItemModel* model = grid->model();
      if (!grid->isVisible() || model->rowCount() == 0) continue;
      // The first cell of the grid that takes a typed text.
      QModelIndex cell;
      for (int column = 0; column < model->columnCount() && !cell.isValid(); ++column) {
        const QModelIndex at = model->index(0, column);
        if (grid->isColumnHidden(column) || !(model->flags(at) & Qt::ItemIsEditable)) continue;
        grid->setCurrentIndex(at);
        grid->edit(at);
        if (qobject_cast<QLineEdit*>(grid->indexWidget(at))) cell = at;
      }
      if (!cell.isValid()) continue;
      auto* line = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
      line->selectAll();
      PasteByKeys(line, QStringLiteral("A\r\nB"));
      QTest::keyClick(line, Qt::Key_Return);
      QCoreApplication::processEvents();
      edited.push_back(PathOf(grid));
      if (HasLineBreak(cell.data().toString())) broken.push_back(PathOf(grid));
    }
  }
  EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
  // The sweep reached the grids the user types names and numbers into.
  const std::pair<std::string, std::string> expected[] = {{"CteckaBTForm/", "/OpenDevicesSG"},
                                                          {"CteckaPN512Form/", "/PovoleniSG"},
                                                          {"CteckaPN512Form/", "/MaskaSG"}};
  for (const auto& [form, grid] : expected) {
    EXPECT_NE(std::find_if(edited.begin(), edited.end(),
                           [&](const std::string& path) {
                             return path.starts_with(form) && path.ends_with(grid);
                           }),
              edited.end())
        << form << grid << " not edited; edited: " << ::testing::PrintToString(edited);
  }
}

}  // namespace
