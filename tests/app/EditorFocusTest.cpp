// The keyboard focus across an editor's device command and a switch between
// windows: the control the user was in has it again afterwards, in the editor
// and in the main window. Offscreen Qt is told which window is active; under
// the window-manager runner the window manager decides, as for the user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "EditorWindowsFixture.h"
#include "platform/BuiltInDefaults.h"

namespace {

using namespace editor_windows;

std::string Name(const QWidget* widget) {
  if (!widget) return "none";
  return widget->objectName().toStdString() + " (" + widget->metaObject()->className() + ")";
}

// The tab pages that hold `control` made current, so that the user sees it.
void BringIntoView(QWidget* control) {
  for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) tabs->setCurrentWidget(w);
  }
}

// A control the user sees in `window` and types into, a text field if there
// is one.
QWidget* VisibleField(QWidget* window) {
  QWidget* field = nullptr;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (!control->isVisible() || !control->isEnabled() ||
        (control->focusPolicy() & Qt::TabFocus) == 0 || control->focusProxy() ||
        qobject_cast<QAbstractButton*>(control) || qobject_cast<QTabBar*>(control)) {
      continue;
    }
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit && !edit->isReadOnly()) return edit;
    if (!field) field = control;
  }
  return field;
}

struct FocusRow {
  const char* name;
  int address;
  int kind;
  const char* command;  // the editor's button that reads from the unit
  // What the user types before the command, if anything.
  void (*prepare)(QWidget* editor) = nullptr;
};

void PrintTo(const FocusRow& row, std::ostream* os) {
  *os << row.name;
}

const FocusRow kFocusRows[] = {
    {"Gatel", 3, dtGatel, "PrecistKartyBtn"},
    {"Gatel2015Cards", 12, dtGatel2015, "PrecistKartyBtn"},
    // The records read disables the main window as well.
    {"Gatel2015Records", 12, dtGatel2015, "PrecistZaznamyBtn"},
    // A card from the USB reader on the computer.
    {"Gatel2015CardFromUsb", 12, dtGatel2015, "PridatZUSB"},
    {"Rozhrani", 40, dtRozhraniCtecky, "ReadButton",
     [](QWidget* editor) {
       editor->findChild<QLineEdit*>(QStringLiteral("HesloEdit"))
           ->setText(QString::fromStdString(platform::DefaultPassword()));
     }},
    {"Rfid", 44, dtCteckaRFID, "ReadButton"},
    {"Halvo", 61, dtHalvo, "ReadButton"},
};

class EditorFocusTest : public EditorWindowsTest {
 protected:
  // Waits, letting events run, until `control` has the keyboard focus of the
  // program; false when it does not come.
  bool HasTheFocusSoon(QWidget* control) {
    return QTest::qWaitFor([control] { return QApplication::focusWidget() == control; },
                           onScreen ? kPatienceMs : 0);
  }
};

class EditorCommandFocusTest : public EditorFocusTest,
                               public ::testing::WithParamInterface<FocusRow> {};

// The user was in a field of the editor, and in the unit's line in the main
// window before that; the command started from the keyboard (its button's
// own action) and ended. Each window has its control back: the editor at
// once, the main window once the user goes there.
TEST_P(EditorCommandFocusTest, TheControlThatHadTheFocusHasItAgainAfterTheCommand) {
  const FocusRow& row = GetParam();
  ListUnit(row.address, row.kind);
  main->RefreshUnitList();
  main->Vypis->setFocus();
  QWidget* editor = OpenEditor(row.address);
  ASSERT_NE(editor, nullptr);
  auto* command = editor->findChild<QAbstractButton*>(QString::fromUtf8(row.command));
  ASSERT_NE(command, nullptr) << row.command;
  BringIntoView(command);
  if (row.prepare) row.prepare(editor);
  QWidget* field = VisibleField(editor);
  ASSERT_NE(field, nullptr) << "no field in view";
  field->setFocus();
  ASSERT_TRUE(HasTheFocusSoon(field))
      << Name(field) << " took no focus; has it: " << Name(QApplication::focusWidget());
  ASSERT_EQ(main->focusWidget(), main->Vypis);

  command->click();

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
  ExpectEditorHasTheScreen(editor);
  EXPECT_EQ(editor->focusWidget(), field) << "the editor's: " << Name(editor->focusWidget());
  EXPECT_TRUE(HasTheFocusSoon(field)) << "has the focus: " << Name(QApplication::focusWidget());
  EXPECT_EQ(main->focusWidget(), main->Vypis) << "the main window's: " << Name(main->focusWidget());

  ASSERT_TRUE(GoTo(main)) << ScreenState();
  EXPECT_TRUE(HasTheFocusSoon(main->Vypis))
      << "in the main window: " << Name(QApplication::focusWidget());
  ASSERT_TRUE(GoTo(editor)) << ScreenState();
  EXPECT_TRUE(HasTheFocusSoon(field)) << "back: " << Name(QApplication::focusWidget());
}

INSTANTIATE_TEST_SUITE_P(Table, EditorCommandFocusTest, ::testing::ValuesIn(kFocusRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The PN512 editor's chip work goes on in timed steps after its command: the
// button the user started it with has the focus again once the work has ended.
TEST_F(EditorFocusTest, ThePn512EditorsButtonHasTheFocusAgainOnceItsChipWorkHasEnded) {
  QWidget* editor = OpenEditor(42);
  ASSERT_NE(editor, nullptr);
  editor->findChild<QComboBox*>(QStringLiteral("TypCipuCB"))->setCurrentIndex(1);  // DESFire
  auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(editor->findChild<QWidget*>(QStringLiteral("PrikazySheet")));
  auto* command = editor->findChild<QAbstractButton*>(QStringLiteral("FormatCipuBtn"));
  ASSERT_NE(command, nullptr);
  command->setFocus();
  ASSERT_TRUE(HasTheFocusSoon(command)) << "has the focus: " << Name(QApplication::focusWidget());

  dialogs.AnswerNext(ModalResult::mrYes);  // the warning before the work
  dialogs.AnswerNext(ModalResult::mrOK);
  command->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.Boxes().size() == 2; }, kPatienceMs))
      << dialogs.Boxes().size() << " box(es) seen";

  EXPECT_EQ(dialogs.Texts().back(), "Čip naformátován");
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_EQ(editor->focusWidget(), command) << "the editor's: " << Name(editor->focusWidget());
  ExpectEditorHasTheScreen(editor);
  EXPECT_TRUE(HasTheFocusSoon(command)) << "has the focus: " << Name(QApplication::focusWidget());
}

// The card search (Ctrl+F over the grid) hides when the user leaves it, for
// another window as well: back in the editor, the grid it searched has the
// focus, as after Escape.
TEST_F(EditorFocusTest, BackFromAnotherWindowTheGridTheCardSearchLeftHasTheFocus) {
  for (const int address : {3, 12}) {
    SCOPED_TRACE(address);
    QWidget* editor = OpenEditor(address);
    ASSERT_NE(editor, nullptr);
    auto* grid = editor->findChild<QWidget*>(QStringLiteral("KartySG"));
    auto* search = editor->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(search, nullptr);
    BringIntoView(grid);
    grid->setFocus();
    ASSERT_TRUE(HasTheFocusSoon(grid));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(HasTheFocusSoon(search)) << "the search did not open";

    ASSERT_TRUE(GoTo(main)) << ScreenState();
    EXPECT_FALSE(search->isVisible());
    ASSERT_TRUE(GoTo(editor)) << ScreenState();
    EXPECT_TRUE(HasTheFocusSoon(grid)) << "back: " << Name(QApplication::focusWidget());
    editor->hide();
  }
}

}  // namespace
