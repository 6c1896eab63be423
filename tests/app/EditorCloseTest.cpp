// An editor closed while a command of its own runs, as the user closes it: by
// the window manager (the frame's close button, Alt+F4) or by the program's
// own close. The command must not go on for a window that is gone: the window
// stays until the command has ended, the command is stopped as the progress
// window's Stop stops it and says what it says then, and the window goes once
// the command is over.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EditorWindowsFixture.h"
#include "app/NastaveniKonf2Unit.h"
#include "app/ProgressUnit.h"
#include "cards/CteckaPN512ServisUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "dialogs/KvalitaBTUnit.h"
#include "gatel/v1/PodsvetleniUnit.h"
#include "platform/BuiltInDefaults.h"
#include "readers/CteckaBTServisUnit.h"
#include "platform/FtdiDriver.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimGatelUsb.h"

namespace {

using namespace editor_windows;

// The first-generation unit alone on its USB link.
constexpr char kGatelUsb[] = "Pristupovy system v.1";

struct CloseWay {
  const char* name;
  // Asks `window` to close; false when the request never reached it.
  bool (*close)(QWidget* window);
};

void PrintTo(const CloseWay& way, std::ostream* os) {
  *os << way.name;
}

const CloseWay kCloseWays[] = {
    {"ByTheWindowManager", [](QWidget* window) { return CloseAsTheUserDoes(window); }},
    {"ByTheProgram",
     [](QWidget* window) {
       window->close();
       return true;
     }},
};

// The long command of every editor kind: a read from its unit.
struct EditorRead {
  const char* name;
  int address;
  int kind;
  const char* control;  // the editor's button that reads from the unit
  const char* closeAt;  // the progress window's caption when the user closes the editor
  // What the read, stopped, says, and the user's answers.
  std::vector<std::pair<std::string, ModalResult>> boxes;
  // What the user types before the read, if anything.
  void (*prepare)(QWidget* editor) = nullptr;
  // The direct link the unit is alone on; none: the configurator's bus.
  const char* link = nullptr;
};

// The frames the unit's link has taken, counted at the simulated device.
std::size_t FramesOnTheBus() {
  return ScenarioConfigurator()->Frames().size();
}

std::size_t FramesSent(const EditorRead& read) {
  if (!read.link) return ScenarioConfigurator()->Frames().size();
  return ScenarioDevice<sim::SimGatelUsb>(read.link)->Received().size();
}

void PrintTo(const EditorRead& read, std::ostream* os) {
  *os << read.name;
}

const EditorRead kEditorReads[] = {
    // Its read through the configurator or on USB ends without a word at a
    // Stop.
    {"Gatel", 3, dtGatel, "PrecistZaznamyBtn", "Čtu přístupy", {}},
    {"GatelOnUsb", 5, dtGatel, "PrecistZaznamyBtn", "Čtu přístupy", {}, nullptr, kGatelUsb},
    {"Gatel2015",
     12,
     dtGatel2015,
     "PrecistZaznamyBtn",
     "Čtu záznamy",
     {{"Čtení dat selhalo", ModalResult::mrOK}}},
    {"Rozhrani",
     40,
     dtRozhraniCtecky,
     "ReadButton",
     "Čtu data",
     {{"Chyba při načítání dat z EEPROM", ModalResult::mrAbort}},
     // Its read logs in with the password typed in the window.
     [](QWidget* editor) {
       editor->findChild<QLineEdit*>(QStringLiteral("HesloEdit"))
           ->setText(QString::fromStdString(platform::DefaultPassword()));
     }},
    {"Quibo",
     41,
     dtCteckaQuibo,
     "ReadButton",
     "Čtu data",
     {{"Chyba při načítání dat z EEPROM", ModalResult::mrAbort}}},
    // Some blocks in, it reads the FLASH.
    {"Pn512",
     42,
     dtCteckaPN512,
     "ReadButton",
     "Čtu data",
     {{"Chyba při načítání dat z FLASH", ModalResult::mrAbort}}},
    {"Bluetooth",
     43,
     dtCteckaBluetooth,
     "ReadButton",
     "Čtu konfiguraci",
     {{"Chyba při načítání dat z EEPROM", ModalResult::mrAbort}}},
    {"Rfid",
     44,
     dtCteckaRFID,
     "ReadButton",
     "Čtu konfiguraci",
     {{"Chyba při načítání dat z EEPROM", ModalResult::mrAbort}}},
    {"Halvo",
     61,
     dtHalvo,
     "ReadButton",
     "Čtu konfiguraci",
     {{"Chyba při načítání dat z EEPROM", ModalResult::mrAbort}}},
};

class EditorClosedDuringItsReadTest
    : public EditorWindowsTest,
      public ::testing::WithParamInterface<std::tuple<EditorRead, CloseWay>> {};

TEST_P(EditorClosedDuringItsReadTest, TheReadStopsAndTheEditorGoesAfterIt) {
  const auto& [read, way] = GetParam();
  if (read.link) {
    main->DeviceSelect->setCurrentIndex(main->DeviceSelect->findText(QString::fromUtf8(read.link)));
    ASSERT_EQ(ConnectionMode, cmGatelUsb);
    ASSERT_NE(ScenarioDevice<sim::SimGatelUsb>(read.link), nullptr);
  }
  ListUnit(read.address, read.kind);
  main->RefreshUnitList();
  QWidget* editor = OpenEditor(read.address);
  ASSERT_NE(editor, nullptr);
  if (read.prepare) read.prepare(editor);

  // The whole read, with nothing closed, as the measure of a read that goes
  // on regardless.
  std::size_t framesBefore = FramesSent(read);
  Trigger(editor, read.control);
  const std::size_t wholeRead = FramesSent(read) - framesBefore;
  ASSERT_TRUE(editor->isVisible());
  dialogs.Clear();

  std::vector<std::string> texts;
  for (const auto& [text, answer] : read.boxes) {
    texts.push_back(text);
    dialogs.AnswerNext(answer);
  }
  bool asked = false;
  bool reached = false;
  std::optional<std::size_t> framesAtCaption;
  // The frames on the link when the editor was first seen gone.
  std::optional<std::size_t> framesAtGone;
  std::set<std::string> captions;
  clock->SetPumpHook([&] {
    if (ProgressForm->isVisible()) captions.insert(ProgressForm->windowTitle().toStdString());
    if (asked) {
      if (!framesAtGone && !editor->isVisible()) framesAtGone = FramesSent(read);
      return;
    }
    if (!ProgressForm->isVisible() ||
        ProgressForm->windowTitle() != QString::fromUtf8(read.closeAt)) {
      return;
    }
    // Some blocks into the read.
    if (!framesAtCaption) framesAtCaption = FramesSent(read);
    if (FramesSent(read) < *framesAtCaption + 3) return;
    asked = true;
    reached = way.close(editor);
    if (!editor->isVisible()) framesAtGone = FramesSent(read);
  });
  framesBefore = FramesSent(read);
  Trigger(editor, read.control);
  const std::size_t framesAtEnd = FramesSent(read);
  const bool thereAtTheEnd = editor->isVisible();
  clock->SetPumpHook(nullptr);

  ASSERT_TRUE(asked) << "the read never came to \"" << read.closeAt
                     << "\"; its captions: " << ::testing::PrintToString(captions);
  ASSERT_TRUE(reached) << "the close never reached the editor";
  EXPECT_LT(framesAtEnd - framesBefore, wholeRead) << "the read went on to its end after the close";
  EXPECT_EQ(framesAtGone ? framesAtEnd - *framesAtGone : 0u, 0u)
      << "frames the read sent for an editor that was gone";
  EXPECT_TRUE(thereAtTheEnd) << "the editor went before its read ended";
  EXPECT_EQ(dialogs.Texts(), texts) << "what the user was told";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, kPatienceMs))
      << "the editor stayed after its read had ended";
  EXPECT_FALSE(main->DeviceCommandRunning());
  EXPECT_FALSE(ProgressForm->isVisible());
  EXPECT_TRUE(main->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, EditorClosedDuringItsReadTest,
                         ::testing::Combine(::testing::ValuesIn(kEditorReads),
                                            ::testing::ValuesIn(kCloseWays)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

// ---- Windows that poll their unit ------------------------------------------------------

// A window whose timer talks to the unit: each tick is a command of its own.
// Closed during a tick, the window stays until the tick is over and goes then;
// closed between ticks, it goes at once.
struct PollWindow {
  const char* name;
  int address;
  // The window, as the user comes to it from the unit's editor; `use` runs
  // while it is open.
  void (*open)(QWidget* editor, const std::function<void(QWidget*)>& use);
  // One tick of its timer, to its end.
  void (*tick)(QWidget* window);
};

void PrintTo(const PollWindow& row, std::ostream* os) {
  *os << row.name;
}

// The user's click on a button of the window.
void Click(QWidget* window, const char* button) {
  auto* control = window->findChild<QAbstractButton*>(QString::fromUtf8(button));
  ASSERT_NE(control, nullptr) << "no button " << button;
  control->click();
}

void UseEditor(QWidget* editor, const std::function<void(QWidget*)>& use) {
  use(editor);
}

// The modal window the editor's `button` opens.
template <typename Window>
void UseModal(QWidget* editor, const char* button, const std::function<void(QWidget*)>& use) {
  NextDialog<Window> window([&](Window* shown) { use(shown); });
  Click(editor, button);
  EXPECT_TRUE(window.Seen()) << button << " opened no window";
}

template <typename Editor>
void AutoIButtonTick(QWidget* window) {
  auto* editor = static_cast<Editor*>(window);
  editor->MenuDataAutoiButton->trigger();
  editor->Timer1Timer();
}

void ShowTab(QWidget* window, const char* page) {
  auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  tabs->setCurrentWidget(window->findChild<QWidget*>(QString::fromUtf8(page)));
}

const PollWindow kPollWindows[] = {
    {"GatelAutoIButton", 3, UseEditor, AutoIButtonTick<TGatelForm>},
    {"Gatel2015AutoIButton", 12, UseEditor, AutoIButtonTick<TGatel2015Form>},
    {"Gatel2015LinkQuality", 12,
     [](QWidget* editor, const std::function<void(QWidget*)>& use) {
       UseModal<TKvalitaBTForm>(editor, "KvalitaSpojeniBtn", use);
     },
     [](QWidget* window) { static_cast<TKvalitaBTForm*>(window)->Timer1Timer(); }},
    {"BluetoothPairingRelay", 43,
     [](QWidget* editor, const std::function<void(QWidget*)>& use) {
       ShowTab(editor, "PripojeniSheet");
       use(editor);
     },
     [](QWidget* window) { static_cast<TCteckaBTForm*>(window)->IdleTimer1Timer(); }},
    {"BluetoothConsole", 43,
     [](QWidget* editor, const std::function<void(QWidget*)>& use) {
       UseModal<TCteckaBTServisForm>(editor, "ServisBtn", use);
     },
     [](QWidget* window) { static_cast<TCteckaBTServisForm*>(window)->Timer1Timer(); }},
    {"Pn512Service", 42,
     [](QWidget* editor, const std::function<void(QWidget*)>& use) {
       UseModal<TCteckaPN512ServisForm>(editor, "ServisBtn", use);
     },
     [](QWidget* window) { static_cast<TCteckaPN512ServisForm*>(window)->Timer1Timer(); }},
    {"Pn512ChipList", 42,
     [](QWidget* editor, const std::function<void(QWidget*)>& use) {
       UseModal<TSeznamCipuForm>(editor, "SeznamCipuBtn", [&](QWidget* list) {
         // Adding chips: the list listens for the reader's names.
         Click(list, "PridavatBtn");
         use(list);
       });
     },
     [](QWidget* window) { static_cast<TSeznamCipuForm*>(window)->Timer1Timer(); }},
};

class PollWindowClosedTest
    : public EditorWindowsTest,
      public ::testing::WithParamInterface<std::tuple<PollWindow, CloseWay>> {};

TEST_P(PollWindowClosedTest, DuringATickItGoesWhenTheTickIsOver) {
  const auto& [row, way] = GetParam();
  QWidget* editor = OpenEditor(row.address);
  ASSERT_NE(editor, nullptr);
  sim::SimConfigurator* configurator = ScenarioConfigurator();
  ASSERT_NE(configurator, nullptr);
  bool used = false;
  row.open(editor, [&](QWidget* window) {
    used = true;
    bool asked = false;
    bool reached = false;
    bool goneDuringTheTick = false;
    configurator->SetPollHook([&] {
      if (!MainForm->DeviceCommandRunning()) return;
      if (!asked) {
        asked = true;
        reached = way.close(window);
      }
      if (!window->isVisible()) goneDuringTheTick = true;
    });
    row.tick(window);
    configurator->SetPollHook(nullptr);

    ASSERT_TRUE(asked) << "the tick never asked the configurator";
    ASSERT_TRUE(reached) << "the close never reached the window";
    EXPECT_FALSE(goneDuringTheTick) << "the window went while its tick ran";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kPatienceMs))
        << "the close was refused";
    EXPECT_FALSE(MainForm->DeviceCommandRunning());
  });
  EXPECT_TRUE(used);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

TEST_P(PollWindowClosedTest, BetweenTicksItGoesAtOnce) {
  const auto& [row, way] = GetParam();
  QWidget* editor = OpenEditor(row.address);
  ASSERT_NE(editor, nullptr);
  bool used = false;
  row.open(editor, [&](QWidget* window) {
    used = true;
    row.tick(window);
    ASSERT_FALSE(MainForm->DeviceCommandRunning());
    ASSERT_TRUE(way.close(window)) << "the close never reached the window";
    EXPECT_FALSE(window->isVisible()) << "the window stayed";
  });
  EXPECT_TRUE(used);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

// One tick of each timer of `windows` that still runs, as the end of its
// interval gives it.
void TickRunningTimers(std::initializer_list<QWidget*> windows) {
  for (QWidget* window : windows) {
    if (!window) continue;
    for (QTimer* timer : window->findChildren<QTimer*>()) {
      if (!timer->isActive()) continue;
      QTimerEvent tick(timer->timerId());
      QCoreApplication::sendEvent(timer, &tick);
    }
  }
}

// Gone, the window polls its unit no more: no timer of it, nor of the editor
// it came from, sends a frame to the bus.
TEST_P(PollWindowClosedTest, OnceGoneItPollsNoMore) {
  const auto& [row, way] = GetParam();
  QWidget* editor = OpenEditor(row.address);
  ASSERT_NE(editor, nullptr);
  QPointer<QWidget> gone;
  row.open(editor, [&](QWidget* window) {
    gone = window;
    row.tick(window);
    ASSERT_FALSE(MainForm->DeviceCommandRunning());
    ASSERT_TRUE(way.close(window)) << "the close never reached the window";
    ASSERT_FALSE(window->isVisible()) << "the window stayed";
  });
  ASSERT_TRUE(gone) << "the window never opened";
  const std::size_t frames = FramesOnTheBus();

  TickRunningTimers({gone, editor});

  EXPECT_EQ(FramesOnTheBus(), frames) << "a timer polled the unit after the window had gone";
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, PollWindowClosedTest,
                         ::testing::Combine(::testing::ValuesIn(kPollWindows),
                                            ::testing::ValuesIn(kCloseWays)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

// The polls that run in an editor, beside the main window: the user may
// choose other hardware meanwhile.
const PollWindow kEditorPolls[] = {kPollWindows[0], kPollWindows[1], kPollWindows[3]};

// A poll's window as the user comes to it, while the hardware its poll began
// on goes away.
class PollEndTest : public EditorWindowsTest, public ::testing::WithParamInterface<PollWindow> {
 protected:
  // The user's pick in the main window's hardware list.
  void ChooseHardware(const char* entry) {
    const int index = main->DeviceSelect->findText(QString::fromUtf8(entry));
    ASSERT_GE(index, 0) << "no entry " << entry;
    EveryDialog<TVorlenKonfigurator2SetForm> settings([](TVorlenKonfigurator2SetForm* window) {
      window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    });
    main->DeviceSelect->setCurrentIndex(index);
  }

  // The row's window polls once, `takeAway` takes its hardware away, and each
  // timer of the window that still runs ticks: the poll has ended, without a
  // word. A modal window is closed after, as the user closes it.
  void ExpectThePollEndsWhen(const std::function<void()>& takeAway) {
    const PollWindow& row = GetParam();
    QWidget* editor = OpenEditor(row.address);
    ASSERT_NE(editor, nullptr);
    bool used = false;
    row.open(editor, [&](QWidget* window) {
      used = true;
      row.tick(window);
      takeAway();
      const std::size_t frames = FramesOnTheBus();

      TickRunningTimers({window});

      EXPECT_EQ(FramesOnTheBus(), frames) << "the poll went on";
      if (window->isModal()) window->close();
    });
    EXPECT_TRUE(used);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
  }
};

class EditorPollTest : public PollEndTest {};

// A poll needs the hardware it began on: another chosen, the poll ends, and
// it does not come back with the first hardware chosen again.
TEST_P(EditorPollTest, EndsWhenOtherHardwareIsChosen) {
  ExpectThePollEndsWhen([&] {
    ChooseHardware("Ctecka PN512");
    ChooseHardware("Vorlen configurator v2");
    ASSERT_EQ(ConnectionMode, cmConfigurator);
  });
}

INSTANTIATE_TEST_SUITE_P(Table, EditorPollTest, ::testing::ValuesIn(kEditorPolls),
                         [](const auto& info) { return std::string(info.param.name); });

// The polls of the windows an editor opens over itself, which keep the main
// window from the user while they are open: the devices plugged in can still
// change under them.
const PollWindow kModalPolls[] = {kPollWindows[2], kPollWindows[4], kPollWindows[5],
                                  kPollWindows[6]};

class ModalPollTest : public PollEndTest {};

// A device unplugged while the window polls: the hardware the poll began on
// is gone, and the poll ends without a word, as an editor's does.
TEST_P(ModalPollTest, EndsWhenThePluggedDevicesChange) {
  ExpectThePollEndsWhen([&] {
    dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi()).Unplug(0x2013);  // the Gatel on USB
    main->DeviceListTimerTimer();
  });
}

INSTANTIATE_TEST_SUITE_P(Table, ModalPollTest, ::testing::ValuesIn(kModalPolls),
                         [](const auto& info) { return std::string(info.param.name); });

// The backlight window of the first-generation unit on USB polls over that
// unit's own link: a change of the plugged devices ends its poll too.
TEST_F(EditorWindowsTest, TheBacklightPollEndsWhenThePluggedDevicesChange) {
  ListUnit(5, dtGatel);
  main->RefreshUnitList();
  main->DeviceSelect->setCurrentIndex(
      main->DeviceSelect->findText(QStringLiteral("Pristupovy system v.1")));
  ASSERT_EQ(ConnectionMode, cmGatelUsb);
  QWidget* editor = OpenEditor(5);
  ASSERT_NE(editor, nullptr);
  auto& driver = dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi());
  bool used = false;
  UseModal<TPodsvetleniForm>(editor, "PodsvetleniBtn", [&](QWidget* window) {
    used = true;
    static_cast<TPodsvetleniForm*>(window)->Timer1Timer();
    driver.Unplug(0x2014);  // the USB RFID reader
    main->DeviceListTimerTimer();
    const std::size_t written = driver.DeviceAt(0x2013)->Written().size();

    TickRunningTimers({window});

    EXPECT_EQ(driver.DeviceAt(0x2013)->Written().size(), written) << "the poll went on";
    window->close();
  });
  EXPECT_TRUE(used);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

}  // namespace
