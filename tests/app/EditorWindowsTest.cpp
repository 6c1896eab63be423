// The windows an editor opens and the progress window of its long work, as
// the user meets them: the program's own windows over the `default` scenario.
// Run under the window-manager runner (the ctest entry
// "EditorWindows.UnderWindowManager"), the window manager's own stacking,
// activation and owners are checked; offscreen, what Qt tells the window
// system and what it takes as active.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EditorWindowsFixture.h"
#include "NextDialog.h"
#include "app/MainUnit.h"
#include "app/NastaveniKonf2Unit.h"
#include "app/ProgressUnit.h"
#include "app/Startup.h"
#include "cards/CteckaPN512ServisUnit.h"
#include "cards/CteckaPN512Unit.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "comm/CipherUnit.h"
#include "comm/Link.h"
#include "controls/Gauges.h"
#include "data/DeviceBlocks.h"
#include "data/UnitKindCodes.h"
#include "data/UnitList.h"
#include "dialogs/MaskaUnit.h"
#include "dialogs/VlastnostiUnit.h"
#include "dialogs/VyberDnuUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v1/KartaUnit.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v2015/Karta2015Unit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/FtdiDriver.h"
#include "platform/QtDialogs.h"
#include "platform/QtPlatform.h"
#include "platform/VirtualClock.h"
#include "readers/CteckaBTServisUnit.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/Scenarios.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimPn512Chips.h"
#include "sim/SimUnit.h"
#include "support/QueuedInput.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowClicks.h"
#include "support/WindowSystem.h"

namespace {

using namespace editor_windows;

// ---- Windows opened from an editor ------------------------------------------------------

struct Opening {
  const char* name;
  int address;          // the unit whose editor opens the window
  const char* control;  // the editor's button or menu item that opens it
  QDialog* (*window)();
  const char* field = nullptr;  // the sound field the window is placed next to
};

void PrintTo(const Opening& opening, std::ostream* os) {
  *os << opening.name;
}

class EditorOpensTest : public EditorWindowsTest, public ::testing::WithParamInterface<Opening> {};

TEST_P(EditorOpensTest, TheWindowIsTheEditorsChildAndHandsTheScreenBackToIt) {
  const Opening& c = GetParam();
  QWidget* editor = OpenEditor(c.address);
  ASSERT_NE(editor, nullptr);
  QDialog* window = c.window();
  ASSERT_NE(window, nullptr);

  bool seen = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != window || !window->isVisible()) return;
    look.stop();
    seen = true;
    EXPECT_EQ(window->parentWidget(), editor) << "shown as the editor's child";
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), editor->windowHandle());
    if (c.field && !onScreen) {
      // The field's left and top added to the window's (on an X server the
      // window manager's frame may still be on its way to the editor's place).
      const QWidget* field = editor->findChild<QWidget*>(QString::fromUtf8(c.field));
      ASSERT_NE(field, nullptr);
      const QPoint expected = field->pos() + editor->pos();
      EXPECT_EQ(window->pos(), expected) << "at " << window->pos().x() << "," << window->pos().y()
                                         << " rather than " << expected.x() << "," << expected.y();
    }
    if (onScreen) {
      EXPECT_EQ(OwnerKnownToWindowManager(window, windows.forms), editor);
      EXPECT_TRUE(WaitUntilOnTopAndActive(window, windows.forms))
          << "bottom to top: " << Names(StackedBottomToTop(windows.forms));
    }
    window->reject();
  });
  look.start(5);
  QTimer::singleShot(0, editor, [&] { Trigger(editor, c.control); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen && !window->isVisible(); }, kPatienceMs))
      << (seen ? "the window did not close" : "the window never showed");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  EXPECT_EQ(window->parentWidget(), main) << "back with the main window it was made over";
  ExpectEditorHasTheScreen(editor);
}

template <typename Form, Form*& global>
QDialog* Global() {
  return global;
}

const Opening kOpenings[] = {
    {"GatelSound", 3, "sndAutoOpenSB", Global<TVyberZvukuForm, VyberZvukuForm>, "SoundAOEdit"},
    {"GatelCard", 3, "Pridat", Global<TKartaForm, KartaForm>},
    {"Gatel2015SoundOpen", 12, "sndSOpenB", Global<TVyberZvukuForm, VyberZvukuForm>, "SndOpenEdit"},
    {"Gatel2015SoundBadCard", 12, "sndBadCardSB", Global<TVyberZvukuForm, VyberZvukuForm>,
     "SndBadCardEdit"},
    {"Gatel2015SoundAutoOpen", 12, "sndSAOB", Global<TVyberZvukuForm, VyberZvukuForm>,
     "SoundAOEdit"},
    {"Gatel2015SoundBadTime", 12, "sndBadTimeSB", Global<TVyberZvukuForm, VyberZvukuForm>,
     "SndBadTimeEdit"},
    {"Gatel2015Mask", 12, "NastavMaskuBtn", Global<TMaskaForm, MaskaForm>},
    {"Gatel2015Days", 12, "NastavOtevDnyBtn", Global<TVyberDnuForm, VyberDnuForm>},
    {"Gatel2015Card", 12, "Pridat", Global<TKarta2015Form, Karta2015Form>},
    {"RozhraniSoundAutoOpen", 40, "sndAutoOpenSB", Global<TVyberZvukuForm, VyberZvukuForm>,
     "sndAutoOpenEdit"},
    {"RozhraniSoundOpen", 40, "sndOpenSB", Global<TVyberZvukuForm, VyberZvukuForm>, "sndOpenEdit"},
    {"RozhraniSoundDenied", 40, "sndDeniedSB", Global<TVyberZvukuForm, VyberZvukuForm>,
     "sndDeniedEdit"},
    {"RozhraniServis", 40, "ServisBtn",
     Global<TRozhraniCteckyServisForm, RozhraniCteckyServisForm>},
    {"Pn512SoundAutoOpen", 42, "sndAutoOpenSB", Global<TVyberZvukuForm, VyberZvukuForm>,
     "sndAutoOpenEdit"},
    {"Pn512SoundOpen", 42, "SpeedButton1", Global<TVyberZvukuForm, VyberZvukuForm>, "sndOpenEdit"},
    {"Pn512SoundDenied", 42, "SpeedButton2", Global<TVyberZvukuForm, VyberZvukuForm>,
     "sndDeniedEdit"},
    {"Pn512Servis", 42, "ServisBtn", Global<TCteckaPN512ServisForm, CteckaPN512ServisForm>},
    {"Pn512Days", 42, "NastavOtevDnyBtn", Global<TVyberDnuForm, VyberDnuForm>},
    {"Pn512ChipList", 42, "SeznamCipuBtn", Global<TSeznamCipuForm, SeznamCipuForm>},
    {"Pn512Wizard", 42, "PruvodceBtn",
     Global<TPruvodceVytvorenimKartyForm, PruvodceVytvorenimKartyForm>},
    {"BluetoothServis", 43, "ServisBtn", Global<TCteckaBTServisForm, CteckaBTServisForm>},
    {"RfidSoundOpen", 44, "SpeedButton1", Global<TVyberZvukuForm, VyberZvukuForm>, "sndOpenEdit"},
    {"RfidSoundDenied", 44, "SpeedButton2", Global<TVyberZvukuForm, VyberZvukuForm>,
     "sndDeniedEdit"},
    {"RfidSoundAutoOpen", 44, "sndAutoOpenSB", Global<TVyberZvukuForm, VyberZvukuForm>,
     "sndAutoOpenEdit"},
};

INSTANTIATE_TEST_SUITE_P(Table, EditorOpensTest, ::testing::ValuesIn(kOpenings),
                         [](const auto& info) { return std::string(info.param.name); });

// The login dialog of a command that runs while the editor waits for it.
TEST_F(EditorWindowsTest, TheLoginDialogOfAnEditorsCommandIsTheEditorsChild) {
  QWidget* editor = OpenEditor(3);
  ASSERT_NE(editor, nullptr);
  UnitList[0].Heslo = "nespravne";  // the unit refuses it
  main->StopCB->setChecked(true);   // and the login asks the user
  QWidget* owner = nullptr;
  bool ownerKnown = false;
  NextDialog<TVlastnostiForm> cancel([&](TVlastnostiForm* dialog) {
    owner = dialog->parentWidget();
    ownerKnown = dialog->windowHandle()->transientParent() == editor->windowHandle();
    if (onScreen) {
      EXPECT_EQ(OwnerKnownToWindowManager(dialog, windows.forms), editor);
      EXPECT_TRUE(WaitUntilOnTopAndActive(dialog, windows.forms))
          << "bottom to top: " << Names(StackedBottomToTop(windows.forms));
    }
    dialog->reject();
  });
  dialogs.AnswerNext(ModalResult::mrAbort);
  Trigger(editor, "PrecistButton");
  ASSERT_TRUE(cancel.Seen());
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Chyba při inicializaci konfiguračního režimu"});
  EXPECT_EQ(owner, editor);
  EXPECT_TRUE(ownerKnown);
  EXPECT_EQ(LoginDialog().parentWidget(), main);
  ExpectEditorHasTheScreen(editor);
}

// ---- The progress window of the editor's long work --------------------------------------

TEST_F(EditorWindowsTest, TheProgressWindowStaysInFrontOfTheEditorWhateverTheUserClicks) {
  QWidget* editor = OpenEditor(12);
  ASSERT_NE(editor, nullptr);
  constexpr int kLooks = 10;
  bool clicked = false;
  int looks = 0;
  std::vector<std::string> behind;  // the stacking at each look that had it behind
  clock->SetPumpHook([&] {
    if (looks == kLooks) return;
    QCoreApplication::processEvents();
    const bool reading =
        ProgressForm->isVisible() && ProgressForm->windowTitle() == QStringLiteral("Čtu záznamy") &&
        (ProgressForm->Gauge1->Progress() > 0 || ProgressForm->Gauge2->Progress() > 0);
    if (!reading) return;
    if (!clicked) {
      clicked = true;
      EXPECT_EQ(ProgressForm->parentWidget(), editor);
      EXPECT_EQ(ProgressForm->windowHandle()->transientParent(), editor->windowHandle());
      if (!onScreen) {
        editor->activateWindow();
        looks = kLooks;
        ClickThroughWindowSystem(ProgressForm->BitBtn1);
        return;
      }
      EXPECT_EQ(OwnerKnownToWindowManager(ProgressForm, windows.forms), editor)
          << "the window manager was not told whose the progress window is";
      // The user clicks into the editor while the read goes on.
      ActivateAsTheUserDoes(editor);
      EXPECT_TRUE(QTest::qWaitFor([&] { return WindowManagersActive(windows.forms) == editor; },
                                  kPatienceMs));
      return;
    }
    // A look at the screen now and then for the rest of the read.
    QTest::qWait(20);
    const std::vector<QWidget*> stacked = StackedBottomToTop(windows.forms);
    if (stacked.empty() || stacked.back() != ProgressForm) behind.push_back(Names(stacked));
    if (++looks == kLooks) ClickThroughWindowSystem(ProgressForm->BitBtn1);  // Stop in reach
  });
  dialogs.AnswerNext(ModalResult::mrOK);
  Trigger(editor, "PrecistZaznamyBtn");
  clock->SetPumpHook(nullptr);

  ASSERT_TRUE(clicked) << "the progress window never showed the read";
  EXPECT_EQ(looks, kLooks) << "the read ended before the user was done";
  EXPECT_TRUE(behind.empty()) << behind.size() << " of " << kLooks
                              << " looks had the progress window behind, bottom to top: "
                              << behind.front();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čtení dat selhalo"}) << "stopped";
  EXPECT_FALSE(ProgressForm->isVisible());
  ExpectEditorHasTheScreen(editor);
}

// Job after job from the same editor, each progress window comes up active as
// the first one did, also right after a job so short that its window was gone
// before it was on the screen (shown again before the window manager has let
// it go, it would stay off the screen); once it is gone, nothing of the
// program's wait for it is left on it.
TEST_F(EditorWindowsTest, TheProgressWindowOfEachJobInARowComesUpActive) {
  QWidget* editor = OpenEditor(12);
  ASSERT_NE(editor, nullptr);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QObjectList before = ProgressForm->children();
  for (int job = 1; job <= 3; ++job) {
    SCOPED_TRACE(job);
    // Work so short that its window is gone before it is on the screen.
    BeginProgressWork(editor);
    ProgressForm->ShowInFront();
    ProgressForm->hide();
    EndProgressWork();
    BeginProgressWork(editor);
    ProgressForm->ShowInFront();
    if (onScreen) {
      EXPECT_TRUE(WaitUntilOnTopAndActive(ProgressForm, windows.forms)) << ScreenState();
    } else {
      // Offscreen a window takes the focus as it is shown: given back to the
      // editor at once, only the program's own request at the map counts.
      editor->activateWindow();
      QCoreApplication::processEvents();
      EXPECT_EQ(QApplication::activeWindow(), ProgressForm)
          << "for the program: " << Names({QApplication::activeWindow()});
    }
    ProgressForm->hide();
    EndProgressWork();
    ExpectEditorHasTheScreen(editor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QObjectList left;
    for (QObject* child : ProgressForm->children()) {
      if (!before.contains(child)) left.append(child);
    }
    EXPECT_TRUE(left.isEmpty()) << left.size() << " objects of the wait left on the window";
  }
}

// What the program has read of a window's map and unmap, from its exposes.
class MapReadings : public QObject {
 public:
  explicit MapReadings(QWindow* window) { window->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      if (static_cast<QWindow*>(watched)->isExposed()) {
        mapRead = true;
      } else if (mapRead) {
        unmapRead = true;
      }
    }
    return false;
  }

  bool mapRead = false;
  bool unmapRead = false;
};

// Work so short that its progress window is gone again before the program
// has read that the window manager put it on the screen: the editor is the
// active window still, for the program as for the window manager.
TEST_F(EditorWindowsTest, AProgressWindowGoneBeforeTheProgramSawItOnTheScreenTakesNothing) {
  QWidget* editor = OpenEditor(12);
  ASSERT_NE(editor, nullptr);
  BeginProgressWork(editor);
  ProgressForm->ShowInFront();
  ASSERT_NE(ProgressForm->windowHandle(), nullptr);
  MapReadings readings(ProgressForm->windowHandle());
  if (onScreen) {
    // The window manager maps it; the program runs on without reading events.
    QDeadlineTimer deadline(kPatienceMs);
    while (StackedBottomToTop({ProgressForm}).empty() && !deadline.hasExpired()) {
      QThread::msleep(5);
    }
    ASSERT_FALSE(StackedBottomToTop({ProgressForm}).empty()) << "never mapped";
  }
  ProgressForm->hide();
  EndProgressWork();
  EXPECT_FALSE(ProgressForm->isVisible());
  if (onScreen) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings.unmapRead; }, kPatienceMs))
        << "the program never read the map and the unmap";
  }
  ExpectEditorHasTheScreen(editor);
  // And it stays so (the window's focus while it was mapped is read by now).
  EXPECT_FALSE(QTest::qWaitFor([&] { return QApplication::activeWindow() != editor; }, 500))
      << "for the program: " << Names({QApplication::activeWindow()});
  if (onScreen) {
    EXPECT_EQ(WindowManagersActive(windows.forms), editor);
  }
}

// ---- The bars of the progress window -----------------------------------------------------

// "Zapsat" right after "Prohledat" over the scenario's bus, as the user first
// meets it: at every look, each bar the window shows stands within its range.
TEST_F(EditorWindowsTest, NoBarShowsMoreThanItsRangeWhenZapsatFollowsProhledat) {
  main->ProhledatBtn->click();
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{});
  main->ConfigCB->setChecked(true);
  main->CardCB->setChecked(true);
  std::vector<std::string> outside;
  clock->SetPumpHook([&] {
    if (!ProgressForm->isVisible()) return;
    for (const TGauge* bar : {ProgressForm->Gauge1, ProgressForm->Gauge2}) {
      if (bar->isHidden() || (bar->Progress() >= 0 && bar->Progress() <= bar->MaxValue())) {
        continue;
      }
      const std::string look =
          ProgressForm->windowTitle().toStdString() + ": " + bar->objectName().toStdString() + " " +
          std::to_string(bar->Progress()) + " of " + std::to_string(bar->MaxValue());
      if (outside.empty() || outside.back() != look) outside.push_back(look);
    }
  });
  dialogs.AnswerNext(ModalResult::mrOK);  // the PN512 reader is not written
  ClickThroughWindowSystem(main->ZapsatBtn);
  clock->SetPumpHook(nullptr);

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Není naprogramováno, dodělat!"});
  EXPECT_EQ(outside, std::vector<std::string>{});
}

// ---- A run disables its own window, no other --------------------------------------------

// How the user's click on Stop reaches the program while a run waits on the
// bus: at once, or queued by the window system for the run's message pump.
struct StopClick {
  const char* name;
  void (*click)(QWidget* stop);
};

void PrintTo(const StopClick& click, std::ostream* os) {
  *os << click.name;
}

class StopClickTest : public EditorWindowsTest, public ::testing::WithParamInterface<StopClick> {};

// The read run reads a Gatel 2015 unit's records with the main window
// disabled: the progress window over it keeps its Stop in reach, and the
// user's click on Stop ends the run.
TEST_P(StopClickTest, StopEndsTheReadRunWhileTheMainWindowWaitsForAGatel2015UnitsRecords) {
  // Far more than a stopped read takes to end, far fewer than the whole read.
  constexpr int kPumpsToEnd = 400;
  main->RecordCB->setChecked(true);
  bool clicked = false;
  bool mainWasDisabled = false;
  int pumpsAfterClick = 0;
  clock->SetPumpHook([&] {
    platform::ProcessQtMessages();
    if (!ProgressForm->isVisible()) return;
    if (clicked) {
      // The click did not take: the run is ended for it, so the test ends.
      if (++pumpsAfterClick == kPumpsToEnd) ProgressForm->hide();
      return;
    }
    const bool reading2015Records =
        ProgressForm->windowTitle() == QStringLiteral("Čtu záznamy") && !main->isEnabled() &&
        (ProgressForm->Gauge1->Progress() > 0 || ProgressForm->Gauge2->Progress() > 0);
    if (!reading2015Records) return;
    clicked = true;
    mainWasDisabled = !main->isEnabled();
    EXPECT_TRUE(ProgressForm->isEnabled()) << "Stop turned grey with the main window";
    GetParam().click(ProgressForm->BitBtn1);
  });
  dialogs.AnswerNext(ModalResult::mrOK);
  main->ProhledatBtn->click();
  clock->SetPumpHook(nullptr);

  ASSERT_TRUE(clicked) << "the run never read the Gatel 2015 unit's records";
  EXPECT_TRUE(mainWasDisabled);
  EXPECT_LT(pumpsAfterClick, kPumpsToEnd) << "the click on Stop did not end the read";
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čtení dat selhalo"});
  for (const TSeznamZarizeni& entry : UnitList) {
    if (entry.Typ == dtGatel2015) {
      EXPECT_TRUE(entry.Pristupy.empty()) << "a stopped read kept";
    }
  }
  EXPECT_FALSE(ProgressForm->isVisible());
  EXPECT_TRUE(main->isEnabled());
}

const StopClick kStopClicks[] = {
    {"AtOnce", [](QWidget* stop) { ClickThroughWindowSystem(stop); }},
    {"Queued", [](QWidget* stop) { QueueClick(stop); }},
};

INSTANTIATE_TEST_SUITE_P(Table, StopClickTest, ::testing::ValuesIn(kStopClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// A read of a unit's parts (records, cards, configuration) ends where the
// user pressed Stop: the parts after it are not tried, so no box of theirs
// follows the Stop, and a Stop before the first part leaves the entry as it was.
struct StopInARead {
  const char* name;
  const char* command;  // the main window's menu item that starts the read
  const char* stopAt;   // the progress window's caption when Stop is pressed
  std::vector<std::string> boxes;
};

void PrintTo(const StopInARead& read, std::ostream* os) {
  *os << read.name;
}

class StopInAReadTest : public EditorWindowsTest,
                        public ::testing::WithParamInterface<StopInARead> {};

TEST_P(StopInAReadTest, ThePartsAfterTheStopAreNotTried) {
  const StopInARead& c = GetParam();
  std::erase_if(UnitList, [](const TSeznamZarizeni& e) { return e.Typ != dtGatel2015; });
  main->RefreshUnitList();
  for (QCheckBox* part : {main->RecordCB, main->CardCB, main->ConfigCB}) part->setChecked(true);
  main->SearchCB->setChecked(false);
  main->AutoKonecCB->setChecked(false);
  const TSeznamZarizeni before = UnitList.front();
  bool clicked = false;
  clock->SetPumpHook([&] {
    if (clicked || !ProgressForm->isVisible() ||
        ProgressForm->windowTitle() != QString::fromUtf8(c.stopAt)) {
      return;
    }
    clicked = true;
    ClickThroughWindowSystem(ProgressForm->BitBtn1);
  });
  for (std::size_t i = 0; i < c.boxes.size(); ++i) dialogs.AnswerNext(ModalResult::mrOK);
  Trigger(main, c.command);
  clock->SetPumpHook(nullptr);

  ASSERT_TRUE(clicked) << "the read never came to " << c.stopAt;
  EXPECT_EQ(dialogs.Texts(), c.boxes);
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_TRUE(UnitList.front().Pristupy.empty()) << "a stopped read kept";
  EXPECT_EQ(UnitList.front().Karty, before.Karty);
  EXPECT_EQ(UnitList.front().Konfigurace, before.Konfigurace);
  EXPECT_FALSE(ProgressForm->isVisible());
  EXPECT_TRUE(main->isEnabled());
}

const StopInARead kStopsInARead[] = {
    // Stopped while the unit is asked for its name, before any part.
    {"ReadBeforeTheParts", "PrecistMI", "Čtu zařízení", {}},
    {"ReadInTheRecords", "PrecistMI", "Čtu záznamy", {"Čtení dat selhalo"}},
    {"StepwiseInTheRecords", "PostupneCistMI", "Čtu záznamy", {"Čtení dat selhalo"}},
};

INSTANTIATE_TEST_SUITE_P(Table, StopInAReadTest, ::testing::ValuesIn(kStopsInARead),
                         [](const auto& info) { return std::string(info.param.name); });

// What the user can still reach while a run goes on: at each look, every
// window on the screen that the run has not disabled itself is enabled, the
// progress window with its Stop among them.
class ReachableWindows {
 public:
  explicit ReachableWindows(std::vector<QWidget*> runWindows)
      : runWindows_(std::move(runWindows)) {}

  // True when the run had its window disabled, and so the look was taken.
  bool Look() {
    const bool running = std::any_of(runWindows_.begin(), runWindows_.end(),
                                     [](const QWidget* w) { return !w->isEnabled(); });
    if (!running) return false;
    if (ProgressForm->isVisible()) captions_.insert(ProgressForm->windowTitle().toStdString());
    ++looks_;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->isEnabled() ||
          std::find(runWindows_.begin(), runWindows_.end(), window) != runWindows_.end()) {
        continue;
      }
      greyed_.insert(window->objectName().toStdString());
    }
    return true;
  }
  // Looks taken while the run had its window disabled.
  int Looks() const { return looks_; }
  // The windows seen disabled by the run though it had not disabled them.
  const std::set<std::string>& Greyed() const { return greyed_; }
  // The progress window's captions at those looks that had it shown.
  const std::set<std::string>& Captions() const { return captions_; }

 private:
  std::vector<QWidget*> runWindows_;
  int looks_ = 0;
  std::set<std::string> greyed_;
  std::set<std::string> captions_;
};

struct RunPlace {
  const char* name;
  std::vector<int> editors;  // opened in turn; the run starts from the last one shown
  void (*start)();
  std::vector<QWidget* (*)()> runWindows;  // the windows the run disables
  // The progress window's caption when Stop is pressed; none: the run shows
  // no progress window and ends by itself.
  const char* stopAt;
  // What the run asks and says, and the user's answers, Stop pressed.
  std::vector<std::pair<std::string, ModalResult>> boxes;
  // A run begun in the modal window `start` opens: the user's command in it,
  // given in the window's own loop, which is closed once the run has ended.
  void (*inModalWindow)(QDialog*) = nullptr;
  // What the user does as a box shows, before answering it.
  void (*atBox)(const ShownBox&) = nullptr;
  // How many of the boxes come before Stop is pressed.
  std::size_t boxesBeforeStop = 0;
};

void PrintTo(const RunPlace& place, std::ostream* os) {
  *os << place.name;
}

class RunPlaceTest : public EditorWindowsTest, public ::testing::WithParamInterface<RunPlace> {};

// Each place that disables a whole window for a run: the other windows stay
// as they were, and the progress window's Stop, clicked as the user clicks
// it, ends the run.
TEST_P(RunPlaceTest, TheRunDisablesItsOwnWindowOnlyAndStopEndsIt) {
  const RunPlace& c = GetParam();
  for (const int address : c.editors) ASSERT_NE(OpenEditor(address), nullptr);
  std::vector<QWidget*> runWindows;
  for (QWidget* (*window)() : c.runWindows) runWindows.push_back(window());
  ReachableWindows reachable(runWindows);
  constexpr int kLooksBeforeStop = 5;
  // A click on Stop hides the progress window at once, a click on a grey Stop
  // is lost: the run is then ended for the test to end, before a wait would
  // run out by itself.
  constexpr int kLooksAfterStop = 40;
  int looksAfterStop = 0;
  int looksAtStopCaption = 0;
  const auto look = [&] {
    const bool running = reachable.Look();
    if (!c.stopAt || dialogs.Boxes().size() < c.boxesBeforeStop || !ProgressForm->isVisible() ||
        ProgressForm->windowTitle() != QString::fromUtf8(c.stopAt)) {
      return;
    }
    if (looksAtStopCaption < kLooksBeforeStop) {
      // Stop is pressed while the run has its window disabled.
      if (running && ++looksAtStopCaption == kLooksBeforeStop) {
        ClickThroughWindowSystem(ProgressForm->BitBtn1);
      }
    } else if (++looksAfterStop == kLooksAfterStop) {
      ProgressForm->hide();
    }
  };
  // Work that goes on in timed steps ends at a later step.
  const auto awaitEnd = [&] {
    return QTest::qWaitFor(
        [&] {
          look();
          return !ProgressForm->isVisible() &&
                 std::all_of(runWindows.begin(), runWindows.end(),
                             [](const QWidget* w) { return w->isEnabled(); });
        },
        kPatienceMs);
  };
  clock->SetPumpHook(look);
  dialogs.OnBox = c.atBox;
  std::vector<std::string> texts;
  for (const auto& [text, answer] : c.boxes) {
    texts.push_back(text);
    dialogs.AnswerNext(answer);
  }
  bool ended = false;
  std::optional<NextDialog<QDialog>> modalWindow;
  if (c.inModalWindow) {
    modalWindow.emplace([&](QDialog* window) {
      EXPECT_EQ(window, runWindows.front()) << "another window came up modal";
      c.inModalWindow(window);
      ended = awaitEnd();
      window->reject();
    });
  }
  c.start();
  if (!c.inModalWindow) ended = awaitEnd();
  clock->SetPumpHook(nullptr);
  dialogs.OnBox = nullptr;

  if (modalWindow) ASSERT_TRUE(modalWindow->Seen()) << "the run's window never came up";
  ASSERT_TRUE(ended) << "the run did not end";
  std::string captions;
  for (const std::string& caption : reachable.Captions()) captions += " \"" + caption + "\"";
  SCOPED_TRACE("progress captions:" + captions);
  if (c.stopAt) {
    EXPECT_EQ(looksAtStopCaption, kLooksBeforeStop)
        << "the run never came to the Stop with its window disabled";
  }
  EXPECT_GE(reachable.Looks(), kLooksBeforeStop) << "the run never had its window disabled";
  std::string greyed;
  for (const std::string& name : reachable.Greyed()) greyed += " " + name;
  EXPECT_TRUE(reachable.Greyed().empty()) << "disabled with the run's window:" << greyed;
  EXPECT_LT(looksAfterStop, kLooksAfterStop) << "Stop did not end the run";
  EXPECT_EQ(dialogs.Texts(), texts);
}

template <typename Form, Form*& global>
QWidget* Window() {
  return global;
}

QWidget* MainWindow() {
  return MainForm;
}

const RunPlace kRunPlaces[] = {
    {"ReadRunGatel2015Records",
     {12},
     [] {
       // The Gatel 2015 unit alone, its records alone.
       std::erase_if(UnitList, [](const TSeznamZarizeni& e) { return e.Typ != dtGatel2015; });
       MainForm->RefreshUnitList();
       MainForm->RecordCB->setChecked(true);
       MainForm->CardCB->setChecked(false);
       MainForm->ConfigCB->setChecked(false);
       MainForm->ReadAllUnits(false);
     },
     {MainWindow},
     "Čtu záznamy",
     {{"Čtení dat selhalo", ModalResult::mrOK}}},
    {"UsbEnumerationWait",
     {12},
     [] {
       dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi()).Unplug(0x2013);  // the Gatel on USB
       MainForm->DeviceListTimerTimer();
     },
     {MainWindow, Window<TGatelForm, GatelForm>},
     "Probíhá vyčíslování USB",
     {}},
    {"Gatel2015EditorRecords",
     {12},
     [] { Gatel2015Form->findChild<QPushButton*>(QStringLiteral("PrecistZaznamyBtn"))->click(); },
     {Window<TGatel2015Form, Gatel2015Form>, MainWindow},
     "Čtu záznamy",
     {{"Čtení dat selhalo", ModalResult::mrOK}}},
    {"ReaderConfigurationStartAfterItsLogin",
     {44},
     [] {
       // Its configuration mode asks for a password the entry does not hold.
       ScenarioBusUnit(44)->SetPassword("tajne");
       UnitList[static_cast<std::size_t>(MainForm->Vypis->currentRow())].Heslo = "nespravne";
       NextDialog<TVlastnostiForm> login([](TVlastnostiForm* dialog) {
         dialog->HesloEdit->setText(QStringLiteral("tajne"));
         dialog->OKBtn->click();
       });
       CteckaRFIDForm->findChild<QPushButton*>(QStringLiteral("ReadButton"))->click();
       EXPECT_TRUE(login.Seen());
     },
     {Window<TCteckaRFIDForm, CteckaRFIDForm>},
     "Čtu konfiguraci",
     {{"Chyba při načítání dat z EEPROM", ModalResult::mrAbort}}},
    {"Pn512ChipWait",
     {42},
     [] {
       sim::SimUnit* reader = ScenarioBusUnit(42);
       ASSERT_NE(reader, nullptr);
       reader->CardReader()->LayChip(std::nullopt);
       auto* tabs = CteckaPN512Form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
       tabs->setCurrentWidget(CteckaPN512Form->findChild<QWidget*>(QStringLiteral("PrikazySheet")));
       CteckaPN512Form->findChild<QComboBox*>(QStringLiteral("TypCipuCB"))->setCurrentIndex(1);
       CteckaPN512Form->findChild<QPushButton*>(QStringLiteral("FormatCipuBtn"))->click();
     },
     {Window<TCteckaPN512Form, CteckaPN512Form>},
     "Přiložte čip",
     {{"Tento příkaz nefunguje správně z neznámých důvodů, může zablokovat kartu, chcete "
       "pokračovat",
       ModalResult::mrYes}}},
    {"Pn512ServiceSelfTest",
     {42},
     [] { CteckaPN512Form->findChild<QPushButton*>(QStringLiteral("ServisBtn"))->click(); },
     {Window<TCteckaPN512ServisForm, CteckaPN512ServisForm>},
     nullptr,
     {{"Píplo piezo?", ModalResult::mrYes}},
     [](QDialog* service) {
       service->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
       service->findChild<QPushButton*>(QStringLiteral("TestBtn"))->click();
     }},
    {"Pn512WizardChipWait",
     {42},
     [] {
       ScenarioBusUnit(42)->CardReader()->LayChip(std::nullopt);
       CteckaPN512Form->findChild<QPushButton*>(QStringLiteral("PruvodceBtn"))->click();
     },
     {Window<TPruvodceVytvorenimKartyForm, PruvodceVytvorenimKartyForm>},
     "Přiložte čip",
     {},
     [](QDialog* wizard) {
       wizard->findChild<QRadioButton*>(QStringLiteral("TypDesfireRB"))->click();
       const std::pair<const char*, const char*> values[] = {
           {"CisloAplikaceEdit", "$0A1B2C"},
           {"OdHodEdit", "0"},
           {"OdMinEdit", "0"},
           {"DoHodEdit", "24"},
           {"DoMinEdit", "0"},
           {"RozsahOdEdit", "0"},
           {"RozsahDoEdit", "65535"},
       };
       for (const auto& [name, text] : values) {
         wizard->findChild<QLineEdit*>(QString::fromUtf8(name))->setText(QString::fromUtf8(text));
       }
       wizard->findChild<QPushButton*>(QStringLiteral("VytvoritZaznamBtn"))->click();
     }},
    {"Pn512SimpleChipUploadRepeated",
     {42},
     [] {
       sim::SimPn512CardReader* reader = ScenarioBusUnit(42)->CardReader();
       // The record's first block, after the three of the card key change,
       // goes unconfirmed once.
       reader->SetBlockFault(sim::SimPn512CardReader::BlockFault::NoAck,
                             static_cast<unsigned>(reader->Blocks().size()) + 4, 1);
       auto* tabs = CteckaPN512Form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
       tabs->setCurrentWidget(
           CteckaPN512Form->findChild<QWidget*>(QStringLiteral("PorovnavaniSheet")));
       CteckaPN512Form->findChild<QRadioButton*>(QStringLiteral("CardKeyTypeHex"))->click();
       CteckaPN512Form->findChild<QPlainTextEdit*>(QStringLiteral("CardKeyMemo"))
           ->setPlainText(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
       CteckaPN512Form->findChild<QPlainTextEdit*>(QStringLiteral("PevnaCastMemo"))
           ->setPlainText(QStringLiteral("AB"));
       CteckaPN512Form->findChild<QPushButton*>(QStringLiteral("JednoduchyBtn"))->click();
     },
     {Window<TCteckaPN512Form, CteckaPN512Form>},
     "Přiložte čip",
     {{"Zařízení nepotvrdilo zápis pro 1", ModalResult::mrOK},
      {"Chyba nahrávání dat 1. Opakovat?", ModalResult::mrYes}},
     nullptr,
     // The user takes the chip off the reader while the boxes are up: the
     // record, uploaded again, waits for one.
     [](const ShownBox&) { ScenarioBusUnit(42)->CardReader()->LayChip(std::nullopt); },
     2},
    {"Gatel2015UsbReaderWait",
     {12},
     [] {
       // The USB RFID reader with no card on it.
       dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi()).DeviceAt(0x2014)->Port().Clear();
       Gatel2015Form->findChild<QPushButton*>(QStringLiteral("PridatZUSB"))->click();
     },
     {Window<TGatel2015Form, Gatel2015Form>},
     "Přiložte kartu na čtečku USB",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, RunPlaceTest, ::testing::ValuesIn(kRunPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The box that ends an editor's chip work --------------------------------------------

struct ChipWorkEnd {
  const char* name;
  int chipType;     // "Typ čipu": 0 MIFARE, 1 DESFire (the scenario's chip)
  const char* box;  // the box the work ends with
};

void PrintTo(const ChipWorkEnd& end, std::ostream* os) {
  *os << end.name;
}

class ChipWorkEndTest : public EditorWindowsTest,
                        public ::testing::WithParamInterface<ChipWorkEnd> {};

// The work's progress window is gone and the editor was disabled while the
// reader worked, so no window of the program is active when the box comes:
// it is the editor's all the same, and the editor has the screen after it.
TEST_P(ChipWorkEndTest, TheBoxIsTheEditorsAndTheEditorHasTheScreenAfterIt) {
  const ChipWorkEnd& c = GetParam();
  QWidget* editor = OpenEditor(42);
  ASSERT_NE(editor, nullptr);
  auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(editor->findChild<QWidget*>(QStringLiteral("PrikazySheet")));
  editor->findChild<QComboBox*>(QStringLiteral("TypCipuCB"))->setCurrentIndex(c.chipType);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, kPatienceMs));

  // The boxes as the user meets them.
  platform::QtDialogs realDialogs;
  platform::SetDialogs(&realDialogs);
  struct Seen {
    std::string text;
    QWidget* owner;
    QWidget* ownerKnownToWindowManager;
  };
  std::vector<Seen> seen;
  bool answering = false;
  EveryDialog<QMessageBox> answer([&](QMessageBox* box) {
    if (answering) return;
    const QScopedValueRollback<bool> busy(answering, true);
    std::vector<QWidget*> windowsAndBox = windows.forms;
    windowsAndBox.push_back(box);
    QWidget* known = nullptr;
    if (onScreen) {
      EXPECT_TRUE(WaitUntilOnTopAndActive(box, windowsAndBox))
          << "bottom to top: " << Names(StackedBottomToTop(windowsAndBox));
      known = OwnerKnownToWindowManager(box, windows.forms);
    }
    seen.push_back({box->text().toStdString(), box->parentWidget(), known});
    // Yes to the question; the one button of the box that ends the work.
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    ASSERT_FALSE(box->buttons().isEmpty());
    (yes ? yes : box->buttons().front())->click();
  });
  Trigger(editor, "FormatCipuBtn");
  const bool ended = QTest::qWaitFor(
      [&] { return seen.size() == 2 && !CteckaPN512Form->Timer1->isActive(); }, kPatienceMs);
  platform::SetDialogs(&dialogs);
  ASSERT_TRUE(ended) << seen.size() << " box(es) seen";

  EXPECT_EQ(seen[0].text, "Tento příkaz nefunguje správně z neznámých důvodů, může zablokovat "
                          "kartu, chcete pokračovat");
  EXPECT_EQ(seen[1].text, c.box);
  for (const Seen& box : seen) {
    EXPECT_EQ(box.owner, editor) << box.text;
    if (onScreen) {
      EXPECT_EQ(box.ownerKnownToWindowManager, editor) << box.text;
    }
  }
  EXPECT_FALSE(ProgressForm->isVisible());
  EXPECT_TRUE(editor->isEnabled());
  ExpectEditorHasTheScreen(editor);
}

const ChipWorkEnd kChipWorkEnds[] = {
    {"Formatted", 1, "Čip naformátován"},
    // MIFARE chosen for the DESFire chip on the reader.
    {"CardError", 0, "Chyba při práci s kartou:Špatný typ klíče"},
};

INSTANTIATE_TEST_SUITE_P(Table, ChipWorkEndTest, ::testing::ValuesIn(kChipWorkEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// While the reader waits for a chip the editor is disabled, and the progress
// window with its Stop is the one thing the user can reach: it is the
// editor's, stays in front of it whatever the user clicks, and its Stop gives
// the editor back.
TEST_F(EditorWindowsTest, TheWaitForAChipIsTheEditorsAndItsStopGivesTheEditorBack) {
  sim::SimUnit* reader = ScenarioBusUnit(42);
  ASSERT_NE(reader, nullptr);
  reader->CardReader()->LayChip(std::nullopt);
  QWidget* editor = OpenEditor(42);
  ASSERT_NE(editor, nullptr);
  auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(editor->findChild<QWidget*>(QStringLiteral("PrikazySheet")));
  editor->findChild<QComboBox*>(QStringLiteral("TypCipuCB"))->setCurrentIndex(1);  // DESFire
  dialogs.AnswerNext(ModalResult::mrYes);
  Trigger(editor, "FormatCipuBtn");

  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return ProgressForm->isVisible() && CteckaPN512Form->Timer1->isActive(); },
      kPatienceMs));
  EXPECT_EQ(ProgressForm->windowTitle(), QStringLiteral("Přiložte čip"));
  EXPECT_FALSE(editor->isEnabled());
  EXPECT_EQ(ProgressForm->parentWidget(), editor);
  EXPECT_EQ(ProgressForm->windowHandle()->transientParent(), editor->windowHandle());
  if (onScreen) {
    EXPECT_EQ(OwnerKnownToWindowManager(ProgressForm, windows.forms), editor)
        << "the window manager was not told whose the progress window is";
    EXPECT_TRUE(WaitUntilOnTopAndActive(ProgressForm, windows.forms)) << ScreenState();
    // The user clicks into the editor while the reader waits.
    ActivateAsTheUserDoes(editor);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return WindowManagersActive(windows.forms) == editor; }, kPatienceMs))
        << ScreenState();
    const std::vector<QWidget*> stacked = StackedBottomToTop(windows.forms);
    EXPECT_TRUE(!stacked.empty() && stacked.back() == ProgressForm) << ScreenState();
  }
  ASSERT_TRUE(CteckaPN512Form->Timer1->isActive()) << "the wait ended by itself";
  ClickThroughWindowSystem(ProgressForm->BitBtn1);
  // The next tick stops the reader and gives the editor back; the ticks listen
  // on for a late answer until the time window has run out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isEnabled(); }, kPatienceMs));

  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Tento příkaz nefunguje správně z neznámých důvodů, může "
                                     "zablokovat kartu, chcete pokračovat"});
  EXPECT_FALSE(ProgressForm->isVisible());
  ExpectEditorHasTheScreen(editor);
}

// ---- A box of work whose window has gone -----------------------------------------------

// The editor the work began in is closed while the work's progress window
// stays up, and the progress window is the active window when the work shows
// a box: the box has no owner, rather than the progress window, which goes
// with the work.
TEST_F(EditorWindowsTest, ABoxOfWorkWhoseWindowHasGoneHasNoOwner) {
  QWidget* editor = OpenEditor(12);
  ASSERT_NE(editor, nullptr);
  BeginProgressWork(editor);
  ProgressForm->ShowInFront();
  if (onScreen) {
    ASSERT_TRUE(WaitUntilOnTopAndActive(ProgressForm, windows.forms)) << ScreenState();
  }
  editor->close();
  ASSERT_FALSE(editor->isVisible());
  ASSERT_TRUE(ProgressForm->isVisible());
  ASSERT_TRUE(GoTo(ProgressForm)) << ScreenState();

  platform::QtDialogs realDialogs;
  platform::SetDialogs(&realDialogs);
  QWidget* owner = nullptr;
  const QWindow* ownerForWindowSystem = nullptr;
  QWidget* ownerKnownToWindowManager = nullptr;
  NextDialog<QMessageBox> answer([&](QMessageBox* box) {
    owner = box->parentWidget();
    ownerForWindowSystem = box->windowHandle()->transientParent();
    if (onScreen) {
      std::vector<QWidget*> windowsAndBox = windows.forms;
      windowsAndBox.push_back(box);
      EXPECT_TRUE(WaitUntilOnTopAndActive(box, windowsAndBox))
          << "bottom to top: " << Names(StackedBottomToTop(windowsAndBox));
      ownerKnownToWindowManager = OwnerKnownToWindowManager(box, windows.forms);
    }
    box->buttons().front()->click();
  });
  platform::ShowError("Čtení dat selhalo");
  platform::SetDialogs(&dialogs);
  ASSERT_TRUE(answer.Seen());
  EXPECT_EQ(owner, nullptr) << "the box is " << Names({owner}) << "'s";
  EXPECT_EQ(ownerForWindowSystem, nullptr) << "the window system is told of an owner";
  if (onScreen) {
    EXPECT_EQ(ownerKnownToWindowManager, nullptr)
        << "the window manager keeps the box in front of " << Names({ownerKnownToWindowManager});
  }
  ProgressForm->hide();
  EndProgressWork();
}

// ---- A click on the line of a unit whose editor is open -----------------------------

struct UnitClick {
  const char* name;
  int kind;
  int opened;   // the unit whose line opened the editor
  int clicked;  // the line of the same kind clicked once the user is in the main window
  QWidget* (*editor)();
};

void PrintTo(const UnitClick& click, std::ostream* os) {
  *os << click.name;
}

class UnitClickTest : public EditorWindowsTest, public ::testing::WithParamInterface<UnitClick> {
 protected:
  void SetUp() override {
    EditorWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    ListUnit(GetParam().opened, GetParam().kind);
    ListUnit(GetParam().clicked, GetParam().kind);
    main->RefreshUnitList();
  }

  // The user minimises `window` with its frame's button: on the screen the
  // window manager iconifies it and the program learns of it from there.
  // False when it does not end up minimised.
  bool Minimise(QWidget* window) {
    if (onScreen) {
      MinimiseAsTheUserDoes(window);
      return QTest::qWaitFor(
          [&] { return IconifiedByWindowManager(window) && window->isMinimized(); }, kPatienceMs);
    }
    window->showMinimized();
    QCoreApplication::processEvents();
    return window->isMinimized();
  }

  // Whether `window` is back from minimised, maximised or not as `maximised`
  // says, and stays so: on the screen the state passes through others on the
  // way, for the program and for the window manager alike.
  bool StaysBack(QWidget* window, bool maximised) const {
    const auto back = [&] {
      return !window->isMinimized() && window->isMaximized() == maximised &&
             (!onScreen ||
              (!IconifiedByWindowManager(window) && MaximisedByWindowManager(window) == maximised));
    };
    if (!onScreen) {
      QCoreApplication::processEvents();
      return back();
    }
    // Back, and still back once the program and the window manager have
    // answered all that each asked of the other then.
    bool wasBack = false;
    return QTest::qWaitFor(
        [&] {
          if (!SettleWithWindowManager(window)) return false;
          const bool now = back();
          const bool stays = wasBack && now;
          wasBack = now;
          return stays;
        },
        kPatienceMs);
  }

  // The window's state, the program's and the window manager's, for a failure
  // message.
  std::string StateOf(QWidget* window) const {
    const auto named = [](bool minimised, bool maximised) {
      return minimised ? "minimised" : maximised ? "maximised" : "normal";
    };
    std::string state =
        std::string("for the program ") + named(window->isMinimized(), window->isMaximized());
    if (onScreen) {
      state += std::string(", for the window manager ") +
               named(IconifiedByWindowManager(window), MaximisedByWindowManager(window));
    }
    return state;
  }

  // The user maximises `window` with its frame's button.
  bool Maximise(QWidget* window) {
    if (onScreen) {
      MaximiseAsTheUserDoes(window);
      return QTest::qWaitFor(
          [&] { return MaximisedByWindowManager(window) && window->isMaximized(); }, kPatienceMs);
    }
    window->showMaximized();
    QCoreApplication::processEvents();
    return window->isMaximized();
  }
};

TEST_P(UnitClickTest, BringsTheOpenEditorToTheFrontActive) {
  const UnitClick& c = GetParam();
  QWidget* editor = c.editor();
  ASSERT_NE(editor, nullptr);
  ClickUnit(c.opened);
  ASSERT_TRUE(editor->isVisible());
  {
    SCOPED_TRACE("opened");
    ExpectEditorHasTheScreen(editor);
  }
  // The user clicks into the main window, then on the line.
  ASSERT_TRUE(GoTo(main)) << ScreenState();
  ClickUnit(c.clicked);
  SCOPED_TRACE("the line clicked with the main window active");
  ExpectEditorHasTheScreen(editor);
}

// Without a task bar the line is the user's one way back to a minimised
// editor: it comes back as it was, maximised or not.
TEST_P(UnitClickTest, BringsTheMinimisedEditorBackAsItWas) {
  const UnitClick& c = GetParam();
  QWidget* editor = c.editor();
  ASSERT_NE(editor, nullptr);
  ClickUnit(c.opened);
  ASSERT_TRUE(GoTo(editor)) << "the editor did not come up: " << ScreenState();
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised, then minimised" : "minimised");
    if (maximised) {
      ASSERT_TRUE(Maximise(editor)) << ScreenState();
    }
    ASSERT_TRUE(Minimise(editor)) << ScreenState();
    ASSERT_TRUE(GoTo(main)) << ScreenState();
    ClickUnit(c.clicked);
    ExpectEditorHasTheScreen(editor);
    EXPECT_TRUE(StaysBack(editor, maximised)) << StateOf(editor);
  }
}

// A window manager that activates a window need not raise it, and none
// activates a window that takes no focus: the line puts the open editor in
// front by itself. Here the editor takes no focus, so that the raise this
// window manager gives an activated window cannot stand in for the program's.
TEST_P(UnitClickTest, PutsTheOpenEditorInFrontApartFromActivatingIt) {
  if (!onScreen) GTEST_SKIP() << "the stacking is the window manager's";
  const UnitClick& c = GetParam();
  QWidget* editor = c.editor();
  ASSERT_NE(editor, nullptr);
  editor->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  ClickUnit(c.opened);
  ASSERT_TRUE(editor->isVisible());
  // The user goes to the main window once the editor stands in front: a raise
  // of the editor's that the window manager carries out late would put it
  // back over the main window.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<QWidget*> stacked = StackedBottomToTop(windows.forms);
        return !stacked.empty() && stacked.back() == editor;
      },
      kPatienceMs))
      << "the editor never came in front: " << ScreenState();
  ASSERT_TRUE(GoTo(main)) << ScreenState();
  ClickUnit(c.clicked);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<QWidget*> stacked = StackedBottomToTop(windows.forms);
        return !stacked.empty() && stacked.back() == editor;
      },
      kPatienceMs))
      << "the editor is not in front: " << ScreenState();
  EXPECT_EQ(WindowManagersActive(windows.forms), main)
      << "the window manager activated the editor, which takes no focus: " << ScreenState();
}

const UnitClick kUnitClicks[] = {
    {"Gatel", dtGatel, 3, 3, []() -> QWidget* { return GatelForm; }},
    {"GatelOtherUnit", dtGatel, 3, 4, []() -> QWidget* { return GatelForm; }},
    {"Gatel2015", dtGatel2015, 12, 12, []() -> QWidget* { return Gatel2015Form; }},
    {"Rozhrani", dtRozhraniCtecky, 40, 40, []() -> QWidget* { return RozhraniCteckyForm; }},
    {"Quibo", dtCteckaQuibo, 41, 41, []() -> QWidget* { return CteckaQuiboForm; }},
    {"Pn512", dtCteckaPN512, 42, 42, []() -> QWidget* { return CteckaPN512Form; }},
    {"Bluetooth", dtCteckaBluetooth, 43, 43, []() -> QWidget* { return CteckaBTForm; }},
    {"Rfid", dtCteckaRFID, 44, 44, []() -> QWidget* { return CteckaRFIDForm; }},
    {"Halvo", dtHalvo, 61, 61, []() -> QWidget* { return HalvoForm; }},
};

INSTANTIATE_TEST_SUITE_P(Table, UnitClickTest, ::testing::ValuesIn(kUnitClicks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- An editor's place on its first showing ---------------------------------------------

std::string Described(QPoint place) {
  return std::to_string(place.x()) + "," + std::to_string(place.y());
}

std::string Described(const QRect& frame) {
  return std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " at " +
         Described(frame.topLeft());
}

struct EditorPlace {
  const char* name;
  int address;
  std::optional<QPoint> designPlace;  // none: centred over the main window
};

void PrintTo(const EditorPlace& place, std::ostream* os) {
  *os << place.name;
}

class EditorPlaceTest : public EditorWindowsTest,
                        public ::testing::WithParamInterface<EditorPlace> {
 protected:
  // The editor's frame once it stands still on the screen: the window
  // manager's, the same once the program and the window manager have answered
  // all that each asked of the other; offscreen the one Qt gives it.
  QRect ShownFrame(QWidget* editor) const {
    if (!onScreen) {
      QCoreApplication::processEvents();
      return editor->frameGeometry();
    }
    QRect frame;
    const bool settled = QTest::qWaitFor(
        [&] {
          if (!SettleWithWindowManager(editor)) return false;
          const QRect now = FrameOnScreen(editor);
          const bool still = now == frame;
          frame = now;
          return still && !frame.isEmpty() && !StackedBottomToTop({editor}).empty();
        },
        kPatienceMs);
    return settled ? frame : QRect();
  }
};

TEST_P(EditorPlaceTest, TheFirstShowingLandsWhereALaterOneDoes) {
  const EditorPlace& c = GetParam();
  QWidget* editor = EditorFor(c.address);
  ASSERT_NE(editor, nullptr);
  ClickUnit(c.address);
  const QRect first = ShownFrame(editor);
  ASSERT_FALSE(first.isEmpty()) << "the editor never stood on the screen";
  editor->close();
  if (onScreen) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return StackedBottomToTop({editor}).empty(); }, kPatienceMs));
  }
  ClickUnit(c.address);
  const QRect later = ShownFrame(editor);
  EXPECT_EQ(Described(first), Described(later)) << "the first showing, then a later one";
  if (c.designPlace) {
    EXPECT_EQ(Described(first.topLeft()), Described(*c.designPlace)) << "the first showing";
  }
}

const EditorPlace kEditorPlaces[] = {
    {"Gatel", 3, QPoint(120, 80)},
    {"Gatel2015", 12, std::nullopt},
    {"Pn512", 42, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, EditorPlaceTest, ::testing::ValuesIn(kEditorPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
