// The pop-ups a user opens while a device command runs, in the windows the
// command takes input from: each opens, takes its input and closes, and the
// window takes input again after it. A pop-up holds all input while it is
// open, so one the command's gate refused would keep every window from it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/CommandInputGate.h"
#include "support/Patience.h"
#include "support/TempFolder.h"
#include "support/WindowClicks.h"
#include "support/WindowSystem.h"

namespace {

using testing_support::ClickThroughWindowSystem;

// What one pop-up is opened from, in the window under test.
struct PopupHosts {
  QWidget* window = nullptr;
  QComboBox* combo = nullptr;
  QPushButton* menuButton = nullptr;  // null where the window has no menu
  QLineEdit* line = nullptr;          // with a context menu and suggestions
  QString suggestionPrefix;           // typed to bring the suggestions up
  QString suggestion;                 // what choosing the first one gives
  QWidget* tipped = nullptr;          // shows a tool tip when hovered
  QAbstractButton* probe = nullptr;   // a click on it tells the window takes input
  std::function<int()> probeClicks;
};

// A window of the program's kind: a combo box, a button with a menu, a line
// with suggestions and a button with a tool tip.
class OwnWidgets {
 public:
  explicit OwnWidgets(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    combo_ = new QComboBox(window);
    combo_->addItems(
        {QStringLiteral("USB"), QStringLiteral("Bluetooth"), QStringLiteral("Sběrnice")});
    layout->addWidget(combo_);
    menuButton_ = new QPushButton(QStringLiteral("Soubor"), window);
    auto* menu = new QMenu(menuButton_);
    menuAction_ = menu->addAction(QStringLiteral("Otevřít"));
    menuButton_->setMenu(menu);
    layout->addWidget(menuButton_);
    line_ = new QLineEdit(window);
    auto* completer = new QCompleter(
        QStringList{QStringLiteral("Vstup hlavní"), QStringLiteral("Vstup zadní")}, line_);
    line_->setCompleter(completer);
    layout->addWidget(line_);
    probe_ = new QPushButton(QStringLiteral("Přečíst"), window);
    probe_->setToolTip(QStringLiteral("Přečte konfiguraci"));
    layout->addWidget(probe_);
    QObject::connect(probe_, &QPushButton::clicked, [this] { ++clicks_; });
    QObject::connect(menuAction_, &QAction::triggered, [this] { ++menuTriggers; });
  }

  PopupHosts Hosts(QWidget* window) {
    return {window,
            combo_,
            menuButton_,
            line_,
            QStringLiteral("V"),
            QStringLiteral("Vstup hlavní"),
            probe_,
            probe_,
            [this] { return clicks_; }};
  }

  int menuTriggers = 0;

 private:
  QComboBox* combo_ = nullptr;
  QPushButton* menuButton_ = nullptr;
  QAction* menuAction_ = nullptr;
  QLineEdit* line_ = nullptr;
  QPushButton* probe_ = nullptr;
  int clicks_ = 0;
};

bool WaitShown(QWidget* popup) {
  return QTest::qWaitFor([popup] { return popup->isVisible(); }, testing_support::kPatienceMs) &&
         QTest::qWaitForWindowExposed(popup, testing_support::kPatienceMs);
}

// A pop-up that is deleted as it closes is watched through a QPointer.
template <typename Popup>
bool WaitGone(const Popup& popup) {
  return QTest::qWaitFor([&popup] { return !popup || !popup->isVisible(); },
                         testing_support::kPatienceMs);
}

// Keys go where the window system sends them: to the open pop-up, if any.
QWindow* KeyTarget(QWidget* window) {
  QWidget* popup = QApplication::activePopupWidget();
  return (popup ? popup : window)->windowHandle();
}

void TypeKey(QWidget* window, Qt::Key key) {
  QTest::keyClick(KeyTarget(window), key, Qt::NoModifier);
}

void TypeText(QWidget* window, const QString& text) {
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, KeyTarget(window), Qt::Key_unknown, c, Qt::NoModifier);
  }
}

struct Popup {
  const char* name;
  // Opens the pop-up as a user does, uses it and closes it; fails the test
  // where any of it does not happen.
  void (*openUseAndClose)(PopupHosts& hosts);
};

const Popup kPopups[] = {
    {"ComboList",
     [](PopupHosts& h) {
       const int before = h.combo->currentIndex();
       ClickThroughWindowSystem(h.combo);
       QWidget* list = h.combo->view()->window();
       ASSERT_TRUE(WaitShown(list)) << "the list did not open";
       TypeKey(h.window, before + 1 < h.combo->count() ? Qt::Key_Down : Qt::Key_Up);
       TypeKey(h.window, Qt::Key_Return);
       EXPECT_TRUE(WaitGone(list)) << "the list did not close";
       EXPECT_NE(h.combo->currentIndex(), before) << "the choice in the list was not taken";
     }},
    {"Menu",
     [](PopupHosts& h) {
       QMenu* menu = h.menuButton->menu();
       int triggered = 0;
       bool shown = false;
       QObject::connect(menu->actions().front(), &QAction::triggered, [&] { ++triggered; });
       // The button runs its menu until the menu closes: the user's choice
       // comes from within.
       QTimer::singleShot(0, menu, [menu, &shown] {
         shown = WaitShown(menu);
         if (!shown) {
           menu->close();
           return;
         }
         const QRect item = menu->actionGeometry(menu->actions().front());
         QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, item.center());
       });
       ClickThroughWindowSystem(h.menuButton);
       ASSERT_TRUE(shown) << "the menu did not open";
       EXPECT_TRUE(WaitGone(menu)) << "the menu did not close";
       EXPECT_EQ(triggered, 1) << "the menu's item did not run";
     }},
    {"ContextMenu",
     [](PopupHosts& h) {
       h.line->setText(QStringLiteral("Vstup"));
       h.line->deselect();
       const QPoint at = h.line->mapTo(h.window, h.line->rect().center());
       QTest::mouseClick(h.window->windowHandle(), Qt::RightButton, {}, at);
       QPointer<QMenu> menu;
       ASSERT_TRUE(QTest::qWaitFor(
           [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
           testing_support::kPatienceMs))
           << "the context menu did not open";
       ASSERT_TRUE(WaitShown(menu));
       // The line's own menu names each item's key after a tab.
       const QString selectAllKey =
           QLatin1Char('\t') +
           QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText);
       QAction* selectAll = nullptr;
       for (QAction* action : menu->actions()) {
         if (action->text().endsWith(selectAllKey)) selectAll = action;
       }
       ASSERT_NE(selectAll, nullptr) << "no select-all item in the context menu";
       QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                         menu->actionGeometry(selectAll).center());
       EXPECT_TRUE(WaitGone(menu)) << "the context menu did not close";
       EXPECT_EQ(h.line->selectedText(), QStringLiteral("Vstup")) << "its item did not run";
     }},
    {"SuggestionList",
     [](PopupHosts& h) {
       h.line->clear();
       h.line->setFocus();
       TypeText(h.window, h.suggestionPrefix);
       QWidget* list = h.line->completer()->popup();
       ASSERT_TRUE(WaitShown(list)) << "the suggestions did not come up";
       // Chosen with the mouse: a file dialog takes Return for its own button too.
       auto* view = qobject_cast<QAbstractItemView*>(list);
       ASSERT_NE(view, nullptr);
       const QRect first = view->visualRect(view->model()->index(0, 0));
       QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {},
                         view->viewport()->mapTo(list, first.center()));
       EXPECT_TRUE(WaitGone(list)) << "the suggestions did not close";
       EXPECT_EQ(h.line->text(), h.suggestion) << "the suggestion was not taken";
       // Opened again, the list goes with Escape.
       h.line->clear();
       TypeText(h.window, h.suggestionPrefix);
       ASSERT_TRUE(WaitShown(list));
       TypeKey(h.window, Qt::Key_Escape);
       EXPECT_TRUE(WaitGone(list)) << "Escape did not close the suggestions";
     }},
    {"ToolTip",
     [](PopupHosts& h) {
       const QPoint at = h.tipped->mapTo(h.window, h.tipped->rect().center());
       // The pointer comes from elsewhere in the window, so that it enters the control.
       QTest::mouseMove(h.window->windowHandle(), QPoint(1, 1));
       QTest::mouseMove(h.window->windowHandle(), at);
       // The window system's hover: the tip comes after the pointer rests.
       ASSERT_TRUE(QTest::qWaitFor(
           [&] {
             QTest::mouseMove(h.window->windowHandle(), at);
             return QToolTip::isVisible();
           },
           testing_support::kPatienceMs))
           << "the tool tip did not come up";
       EXPECT_EQ(QToolTip::text(), h.tipped->toolTip());
       // A click beside it in the window takes it away.
       QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
       EXPECT_TRUE(
           QTest::qWaitFor([] { return !QToolTip::isVisible(); }, testing_support::kPatienceMs))
           << "a click did not close the tool tip";
     }},
};

void PrintTo(const Popup& p, std::ostream* os) {
  *os << p.name;
}

enum class Admitted { kOwnWindow, kModalDialog, kFileDialogFromTheDialog };

struct WindowCase {
  const char* name;
  Admitted which;
};

const WindowCase kWindows[] = {
    {"OwnWindow", Admitted::kOwnWindow},
    {"ModalDialog", Admitted::kModalDialog},
    {"FileDialogFromTheDialog", Admitted::kFileDialogFromTheDialog},
};

void PrintTo(const WindowCase& w, std::ostream* os) {
  *os << w.name;
}

class CommandPopupsTest : public ::testing::TestWithParam<std::tuple<WindowCase, Popup>> {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      ASSERT_TRUE(testing_support::WindowManagerRunning()) << "no window manager";
    }
  }

  void TearDown() override {
    gate.Open();
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QToolTip::hideText();
  }

  // The file dialog of a save: a few files whose names begin alike, two
  // filters, and the one-line name field the suggestions come from.
  PopupHosts FileDialogHosts(QFileDialog& dialog) {
    for (const char* name : {"vstup.seznam", "vstup-zadni.seznam", "jine.seznam"}) {
      folder.Write(name, "");
    }
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("Seznam zařízení (*.seznam)"), QStringLiteral("Seznam karet (*.csv)")});
    dialog.setDirectory(QString::fromStdString(folder.Dir().string()));
    auto* model = dialog.findChild<QFileSystemModel*>();
    EXPECT_NE(model, nullptr);
    // The folder is read in the background; suggestions come from what it read.
    QTest::qWaitFor(
        [&] {
          const QModelIndex root = model->index(dialog.directory().absolutePath());
          return model->rowCount(root) >= 3;
        },
        testing_support::kPatienceMs);
    PopupHosts hosts;
    hosts.window = &dialog;
    hosts.combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    hosts.line = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    hosts.suggestionPrefix = QStringLiteral("vstup-");
    hosts.suggestion = QStringLiteral("vstup-zadni.seznam");
    hosts.tipped = dialog.findChild<QToolButton*>(QStringLiteral("toParentButton"));
    EXPECT_NE(hosts.combo, nullptr);
    EXPECT_NE(hosts.line, nullptr);
    EXPECT_NE(hosts.tipped, nullptr);
    return hosts;
  }

  CommandInputGate gate;
  testing_support::TempFolder folder{"popups"};
};

TEST_P(CommandPopupsTest, OpensTakesItsInputAndClosesDuringACommand) {
  const auto& [windowCase, popup] = GetParam();
  QWidget main;
  OwnWidgets mainWidgets(&main);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, testing_support::kPatienceMs));

  // The command runs for `main`: its own window takes input, and so do the
  // modal windows it opens.
  gate.Close(&main);
  PopupHosts hosts = mainWidgets.Hosts(&main);
  QDialog dialog(&main);
  OwnWidgets dialogWidgets(&dialog);
  QFileDialog fileDialog(&dialog);
  QPushButton* cancel = nullptr;
  if (windowCase.which != Admitted::kOwnWindow) {
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kPatienceMs));
    hosts = dialogWidgets.Hosts(&dialog);
  }
  if (windowCase.which == Admitted::kFileDialogFromTheDialog) {
    fileDialog.setWindowModality(Qt::ApplicationModal);
    hosts = FileDialogHosts(fileDialog);
    fileDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fileDialog, testing_support::kPatienceMs));
    for (auto* button : fileDialog.findChildren<QPushButton*>()) {
      if (button->text().contains(QStringLiteral("Cancel")) ||
          button->text().contains(QStringLiteral("Zrušit"))) {
        cancel = button;
      }
    }
    ASSERT_NE(cancel, nullptr);
  }
  hosts.window->activateWindow();
  QTest::qWaitFor([&] { return QApplication::activeWindow() == hosts.window; },
                  testing_support::kPatienceMs);

  popup.openUseAndClose(hosts);
  if (::testing::Test::HasFatalFailure()) return;

  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a pop-up still holds the input";
  if (hosts.probe) {
    const int before = hosts.probeClicks();
    ClickThroughWindowSystem(hosts.probe);
    EXPECT_EQ(hosts.probeClicks(), before + 1) << "the window takes no click after the pop-up";
  } else {
    ClickThroughWindowSystem(cancel);
    EXPECT_TRUE(WaitGone(&fileDialog)) << "the file dialog's cancel took no click after the pop-up";
  }
}

// Every pop-up in every window that has it: the file dialog has no menu button.
std::vector<std::tuple<WindowCase, Popup>> Cases() {
  std::vector<std::tuple<WindowCase, Popup>> cases;
  for (const WindowCase& window : kWindows) {
    for (const Popup& popup : kPopups) {
      if (window.which == Admitted::kFileDialogFromTheDialog && popup.name == std::string("Menu")) {
        continue;
      }
      cases.emplace_back(window, popup);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandPopupsTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
