// What the user types while a device command holds input back, before the
// command has a window for it: it belongs to the window it was typed into.
// Run offscreen and again on an X server, where Qt keeps the held keys in its
// own queue of X events and gives each to the window with the focus only when
// it takes them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandInputGate.h"
#include "app/ProgressUnit.h"
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"
#include "platform/QtPlatform.h"
#include "support/Patience.h"
#include "support/QueuedInput.h"
#include "support/WindowSystem.h"

namespace {

using testing_support::KeyStroke;
using testing_support::kPatienceMs;

// Counts the presses of one key that reach a widget.
class KeyPressesSeen : public QObject {
 public:
  KeyPressesSeen(QWidget* widget, Qt::Key key) : widget_(widget), key_(key) {
    widget->installEventFilter(this);
  }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == key_) {
      ++count_;
    }
    return false;
  }

 private:
  QWidget* widget_;
  Qt::Key key_;
  int count_ = 0;
};

// A window with a field that has the focus, made active as the user makes it.
struct FieldWindow {
  FieldWindow() : window(std::make_unique<QWidget>()) {
    auto* layout = new QVBoxLayout(window.get());
    field = new QLineEdit(window.get());
    layout->addWidget(field);
  }
  void ShowActive() {
    window->show();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      testing_support::ActivateAsTheUserDoes(window.get());
      ASSERT_TRUE(testing_support::WaitUntilOnTopAndActive(window.get(), {window.get()}))
          << "the window did not come up";
    } else {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kPatienceMs));
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); },
                                  kPatienceMs))
          << "the window did not become active";
    }
    field->setFocus();
    QCoreApplication::processEvents();
  }

  std::unique_ptr<QWidget> window;
  QLineEdit* field = nullptr;
};

class HeldInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      ASSERT_TRUE(testing_support::WindowManagerRunning()) << "no window manager";
    }
  }
  void TearDown() override { gate.Open(); }

  CommandInputGate gate;
};

struct KeyCase {
  const char* name;
  KeyStroke key;
};

const KeyCase kKeys[] = {
    {"Escape", {Qt::Key_Escape, {}, testing_support::kKeysymEscape}},
    {"Letter", {Qt::Key_X, QStringLiteral("x"), 'x'}},
};

void PrintTo(const KeyCase& k, std::ostream* os) {
  *os << k.name;
}

class BoxAfterHeldKeyTest : public HeldInputTest, public ::testing::WithParamInterface<KeyCase> {};

// The user presses a key in the command's own window while the command works
// and before its box comes up: the key is the window's. It neither answers
// nor closes the box, which stays for the user to read.
TEST_P(BoxAfterHeldKeyTest, AKeyPressedBeforeTheCommandsBoxIsNotTheBoxs) {
  const KeyStroke& key = GetParam().key;
  FieldWindow own;
  own.ShowActive();
  if (HasFatalFailure()) return;
  const KeyPressesSeen inField(own.field, key.key);

  gate.Close(own.window.get());
  ASSERT_TRUE(
      testing_support::PressKeysAsTheUserDoes(own.window.get(), {key}, platform::ProcessQtMessages))
      << "the key never came to the program";
  platform::ProcessQtMessages();
  ASSERT_EQ(inField.Count(), 0) << "the key was not held during the command";

  // Once the box is up and the key has gone where it went, the user closes
  // the box with its button.
  bool boxUpAfterTheKey = false;
  bool boxSeen = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    watcher.stop();
    boxSeen = true;
    static_cast<void>(QTest::qWaitFor(
        [&] { return inField.Count() > 0 || !box->isVisible(); }, kPatienceMs));
    boxUpAfterTheKey = box->isVisible();
    if (box->isVisible()) box->button(QMessageBox::Ok)->click();
  });
  watcher.start(0);
  platform::QtDialogs dialogs;
  dialogs.MessageBox("Zařízení neodpovídá", platform::MsgKind::Error, platform::mbOK, "");
  watcher.stop();
  gate.Open();
  QCoreApplication::processEvents();

  EXPECT_TRUE(boxSeen && boxUpAfterTheKey) << "the key closed the box before the user saw it";
  EXPECT_EQ(inField.Count(), 1) << "the key did not reach the field it was pressed in";
  if (!key.text.isEmpty()) {
    EXPECT_EQ(own.field->text(), key.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BoxAfterHeldKeyTest, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys typed into another window while a command without its progress window
// holds input, then the progress window comes up: they are no input for the
// command, and reach the field they were typed into once it is over.
TEST_F(HeldInputTest, KeysHeldUntilTheProgressWindowShowsReachTheirFieldAfterTheCommand) {
  FieldWindow origin;
  FieldWindow other;
  origin.ShowActive();
  if (HasFatalFailure()) return;
  other.ShowActive();
  if (HasFatalFailure()) return;
  TProgressForm progress;
  TProgressForm* const installed = std::exchange(ProgressForm, &progress);

  gate.Close(origin.window.get());
  ASSERT_TRUE(testing_support::PressKeysAsTheUserDoes(
      other.window.get(),
      {{Qt::Key_A, QStringLiteral("a"), 'a'},
       {Qt::Key_B, QStringLiteral("b"), 'b'},
       {Qt::Key_C, QStringLiteral("c"), 'c'}},
      platform::ProcessQtMessages))
      << "the keys never came to the program";
  platform::ProcessQtMessages();
  EXPECT_EQ(other.field->text(), QString()) << "the keys came into the command's wait";
  progress.show();
  platform::ProcessQtMessages();
  testing_support::TakeQueuedInput();
  EXPECT_EQ(other.field->text(), QString()) << "another window took keys during the command";
  progress.hide();
  gate.Open();
  static_cast<void>(
      QTest::qWaitFor([&] { return !other.field->text().isEmpty(); }, kPatienceMs));

  EXPECT_EQ(other.field->text(), QStringLiteral("abc"));
  ProgressForm = installed;
}

}  // namespace
