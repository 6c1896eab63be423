// The gate a running device command closes: what reaches which window, by
// every way a user gives a command (mouse, keys, shortcuts, wheel).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/CommandInputGate.h"
#include "app/ProgressUnit.h"
#include "platform/QtPlatform.h"
#include "support/Patience.h"
#include "support/QueuedInput.h"
#include "support/WindowClicks.h"

namespace {

using testing_support::ClickThroughWindowSystem;

// A window with a button that counts its clicks and an action with a shortcut.
struct CommandWindow {
  explicit CommandWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window)
      : window(std::make_unique<QWidget>(parent, flags)) {
    auto* layout = new QVBoxLayout(window.get());
    button = new QPushButton(QStringLiteral("Přečíst"), window.get());
    layout->addWidget(button);
    combo = new QComboBox(window.get());
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    layout->addWidget(combo);
    action = new QAction(window.get());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    window->addAction(action);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    QObject::connect(action, &QAction::triggered, [this] { ++triggers; });
  }
  void Show() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), testing_support::kPatienceMs));
  }

  std::unique_ptr<QWidget> window;
  QPushButton* button = nullptr;
  QComboBox* combo = nullptr;
  QAction* action = nullptr;
  int clicks = 0;
  int triggers = 0;
};

struct Way {
  const char* name;
  // Gives the window's command as a user does; true when it took.
  bool (*give)(CommandWindow&);
};

const Way kWays[] = {
    {"MouseClick",
     [](CommandWindow& w) {
       const int before = w.clicks;
       ClickThroughWindowSystem(w.button);
       return w.clicks > before;
     }},
    {"SpaceOnTheFocusedButton",
     [](CommandWindow& w) {
       const int before = w.clicks;
       w.window->activateWindow();
       w.button->setFocus();
       QTest::keyClick(w.window->windowHandle(), Qt::Key_Space);
       return w.clicks > before;
     }},
    {"Shortcut",
     [](CommandWindow& w) {
       const int before = w.triggers;
       w.window->activateWindow();
       QCoreApplication::processEvents();
       QTest::keyClick(w.window->windowHandle(), Qt::Key_R, Qt::ControlModifier);
       return w.triggers > before;
     }},
    {"WheelOverAComboBox",
     [](CommandWindow& w) {
       const int before = w.combo->currentIndex();
       const QPoint at = w.combo->mapTo(w.window.get(), w.combo->rect().center());
       QWheelEvent wheel(at, w.combo->mapToGlobal(w.combo->rect().center()), {}, {0, -120},
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
       QApplication::sendEvent(w.combo, &wheel);
       return w.combo->currentIndex() != before;
     }},
};

void PrintTo(const Way& way, std::ostream* os) {
  *os << way.name;
}

class CommandInputGateTest : public ::testing::TestWithParam<Way> {
 protected:
  CommandInputGate gate;
};

TEST_P(CommandInputGateTest, OnlyTheCommandsOwnWindowAndTheWindowsItOpensTakeInput) {
  const Way& way = GetParam();
  CommandWindow origin;
  CommandWindow other;
  origin.Show();
  other.Show();
  ASSERT_TRUE(way.give(other)) << "the window takes no input even without a command";

  gate.Close(origin.window.get());
  EXPECT_FALSE(way.give(other)) << "a window on the screen as the command began";
  EXPECT_TRUE(way.give(origin)) << "the command's own window";

  CommandWindow dialog(origin.window.get(), Qt::Dialog);
  dialog.window->setWindowModality(Qt::ApplicationModal);
  dialog.Show();
  EXPECT_TRUE(way.give(dialog)) << "a modal window the command opened";
  dialog.window->hide();

  CommandWindow shownLater;
  shownLater.Show();
  EXPECT_FALSE(way.give(shownLater)) << "a window the command showed, not modal";

  gate.Open();
  EXPECT_TRUE(way.give(other)) << "after the command";
}

INSTANTIATE_TEST_SUITE_P(Table, CommandInputGateTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// A command whose window neither disables itself nor queues a click takes
// that window's input too.
TEST(CommandInputGate, ACommandOfNoWindowOfItsOwnRefusesEveryWindow) {
  CommandInputGate gate;
  CommandWindow own;
  own.Show();
  gate.Close(nullptr);
  ClickThroughWindowSystem(own.button);
  EXPECT_EQ(own.clicks, 0);
  gate.Open();
  ClickThroughWindowSystem(own.button);
  EXPECT_EQ(own.clicks, 1);
}

TEST(CommandInputGate, AButtonPressedBeforeTheCommandIsNotLeftDown) {
  CommandInputGate gate;
  CommandWindow origin;
  CommandWindow other;
  origin.Show();
  other.Show();
  const QPoint at = other.button->mapTo(other.window.get(), other.button->rect().center());
  QTest::mousePress(other.window->windowHandle(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(other.button->isDown());
  gate.Close(origin.window.get());
  QTest::mouseRelease(other.window->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(other.button->isDown());
  EXPECT_EQ(other.clicks, 0);
  gate.Open();
}

// A pop-up holds all input while it is open: one open in a window the command
// refuses goes at the next input, and is not left to keep every window from it.
TEST(CommandInputGate, APopupOfARefusedWindowClosesAtTheNextInput) {
  CommandInputGate gate;
  CommandWindow origin;
  CommandWindow other;
  origin.Show();
  other.Show();
  const int index = other.combo->currentIndex();
  ClickThroughWindowSystem(other.combo);
  QWidget* list = other.combo->view()->window();
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, testing_support::kPatienceMs));
  gate.Close(origin.window.get());
  QTest::keyClick(list->windowHandle(), Qt::Key_Down);
  EXPECT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, testing_support::kPatienceMs))
      << "the refused list kept the input";
  EXPECT_EQ(other.combo->currentIndex(), index) << "the refused list took the key";
  ClickThroughWindowSystem(origin.button);
  EXPECT_EQ(origin.clicks, 1) << "the command's own window took no click";
  gate.Open();
}

// A command that begins without its progress window (a poll's tick) holds the
// user's input in its waits; one that then shows it lets that input go, for
// its Stop. What was typed before is no input for the command: it reaches the
// window it was typed into once the command is over, not a key of it lost.
TEST(CommandInputGate, KeysHeldUntilTheProgressWindowShowsReachTheirWindowAfterTheCommand) {
  TProgressForm progress;
  TProgressForm* const installed = std::exchange(ProgressForm, &progress);
  CommandInputGate gate;
  CommandWindow origin;
  CommandWindow other;
  auto* field = new QLineEdit(other.window.get());
  other.window->layout()->addWidget(field);
  origin.Show();
  other.Show();
  other.window->activateWindow();
  field->setFocus();
  QCoreApplication::processEvents();

  gate.Close(origin.window.get());
  testing_support::QueueText(field, QStringLiteral("abc"));
  platform::ProcessQtMessages();
  EXPECT_EQ(field->text(), QString()) << "the keys came into the command's wait";
  // The progress window comes up: the waits take the user's input now, all
  // the window system has queued.
  progress.show();
  platform::ProcessQtMessages();
  testing_support::TakeQueuedInput();
  EXPECT_EQ(field->text(), QString()) << "another window took keys during the command";
  progress.hide();
  gate.Open();
  testing_support::TakeQueuedInput();

  EXPECT_EQ(field->text(), QStringLiteral("abc"));
  ProgressForm = installed;
}

}  // namespace
