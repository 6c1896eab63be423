// A command the user gives while a device command runs. The waits on the bus
// let window events run, so a click in another window comes while the running
// command's exchanges are under way: it must start nothing. No frame goes to
// the bus for it, no box comes, and the running command ends as it would have
// without it. Clicks go through the window system, as a user's do.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EditorWindowsFixture.h"
#include "app/ProgressUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/QtPlatform.h"
#include "readers/CteckaBTUnit.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "support/QueuedInput.h"

namespace {

using namespace editor_windows;

// The tab pages that hold `control` made current, so that the user sees it.
void BringIntoView(QWidget* control) {
  for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) tabs->setCurrentWidget(w);
  }
}

QAbstractButton* Button(QWidget* window, const char* name) {
  auto* button = window ? window->findChild<QAbstractButton*>(QString::fromUtf8(name)) : nullptr;
  EXPECT_NE(button, nullptr) << "no button " << name;
  if (button) BringIntoView(button);
  return button;
}

std::size_t FramesOnTheBus() {
  return ScenarioConfigurator()->Frames().size();
}

// The user's click on the unit's line in the main window's list.
void ClickLine(int address) {
  QListWidget* list = MainForm->Vypis;
  for (std::size_t line = 0; line < UnitList.size(); ++line) {
    if (UnitList[line].ID != address) continue;
    QListWidgetItem* item = list->item(static_cast<int>(line));
    ClickThroughWindowSystem(
        MainForm, list->viewport()->mapTo(MainForm, list->visualItemRect(item).center()));
    return;
  }
  ADD_FAILURE() << "no line of unit " << address;
}

// A command of every editor kind: one that reads from the unit.
struct EditorCommandRow {
  const char* name;
  int address;
  int kind;
  const char* control;  // the editor's button that reads from the unit
  // What the user types before the command, if anything.
  void (*prepare)(QWidget* editor) = nullptr;
};

void PrintTo(const EditorCommandRow& row, std::ostream* os) {
  *os << row.name;
}

const EditorCommandRow kEditorCommands[] = {
    {"Gatel", 3, dtGatel, "PrecistKartyBtn"},
    {"Gatel2015", 12, dtGatel2015, "PrecistKartyBtn"},
    {"Rozhrani", 40, dtRozhraniCtecky, "ReadButton",
     // Its read logs in with the password typed in the window.
     [](QWidget* editor) {
       editor->findChild<QLineEdit*>(QStringLiteral("HesloEdit"))
           ->setText(QString::fromStdString(platform::DefaultPassword()));
     }},
    {"Quibo", 41, dtCteckaQuibo, "ReadButton"},
    {"Pn512", 42, dtCteckaPN512, "ReadButton"},
    {"Bluetooth", 43, dtCteckaBluetooth, "ReadButton"},
    {"Rfid", 44, dtCteckaRFID, "ReadButton"},
    {"Halvo", 61, dtHalvo, "ReadButton"},
};

class CommandOverlapTest : public EditorWindowsTest {
 protected:
  // Starts `command` and, once it is under way (`moment` true at a wait on
  // the bus), the user clicks (`click`), once. The
  // frames the click itself sent; none when the moment never came.
  std::optional<std::size_t> ClickWhileRunning(const std::function<void()>& command,
                                               const std::function<void()>& click,
                                               const std::function<bool()>& moment) {
    std::optional<std::size_t> sent;
    bool clicked = false;
    clock->SetPumpHook([&] {
      if (clicked || !moment()) return;
      clicked = true;
      const std::size_t before = FramesOnTheBus();
      click();
      sent = FramesOnTheBus() - before;
    });
    command();
    clock->SetPumpHook(nullptr);
    return sent;
  }

  // The row's editor, opened by a click on its unit's line, ready for the
  // row's command; its button is returned in `command`.
  QWidget* OpenForCommand(const EditorCommandRow& row, QAbstractButton*& command) {
    ListUnit(row.address, row.kind);
    main->RefreshUnitList();
    QWidget* editor = OpenEditor(row.address);
    command = Button(editor, row.control);
    if (!editor || !command) return nullptr;
    EXPECT_TRUE(command->isEnabled());
    if (row.prepare) row.prepare(editor);
    return editor;
  }

  // A moment some frames into the command begun now.
  static std::function<bool()> SomeFramesIn() {
    const std::size_t start = FramesOnTheBus();
    return [start] { return ProgressForm->isVisible() && FramesOnTheBus() >= start + 3; };
  }
};

// ---- An editor's command during a run of the main window --------------------------------

struct MainRun {
  const char* name;
  void (*start)(TMainForm*);
  std::vector<std::string> boxes;  // the run's own, over the listed units
};

const MainRun kMainRuns[] = {
    {"Write", [](TMainForm* main) { main->ZapsatBtn->click(); }, {"Není naprogramováno, dodělat!"}},
    // It clears the list's selection as it begins, which alone keeps most
    // editor commands from finding a unit.
    {"Read",
     [](TMainForm* main) { main->findChild<QAction*>(QStringLiteral("PrecistMI"))->trigger(); },
     {}},
};

void PrintTo(const MainRun& run, std::ostream* os) {
  *os << run.name;
}

class EditorCommandDuringRunTest
    : public CommandOverlapTest,
      public ::testing::WithParamInterface<std::tuple<EditorCommandRow, MainRun>> {};

TEST_P(EditorCommandDuringRunTest, StartsNothing) {
  const auto& [row, run] = GetParam();
  QAbstractButton* command = nullptr;
  QWidget* editor = OpenForCommand(row, command);
  ASSERT_NE(editor, nullptr);

  for (std::size_t i = 0; i < run.boxes.size(); ++i) dialogs.AnswerNext(ModalResult::mrOK);
  const auto sent = ClickWhileRunning([&] { run.start(main); },
                                      [&] { ClickThroughWindowSystem(command); }, SomeFramesIn());

  ASSERT_TRUE(sent.has_value()) << "the run never came to the click";
  EXPECT_EQ(*sent, 0u) << "the editor's command sent frames inside the run";
  EXPECT_EQ(dialogs.Texts(), run.boxes);
  EXPECT_FALSE(ProgressForm->isVisible());
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_TRUE(main->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, EditorCommandDuringRunTest,
                         ::testing::Combine(::testing::ValuesIn(kEditorCommands),
                                            ::testing::ValuesIn(kMainRuns)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "During" +
                                  std::get<1>(info.param).name;
                         });

// ---- The main window's commands and another editor's during an editor's command --------

struct MainControl {
  const char* name;
  // Clicks, as the user does, what would start a command of the main window.
  void (*click)(TMainForm*);
};

const MainControl kMainControls[] = {
    {"Zapsat", [](TMainForm* main) { ClickThroughWindowSystem(main->ZapsatBtn); }},
    {"Prohledat", [](TMainForm* main) { ClickThroughWindowSystem(main->ProhledatBtn); }},
    // Another unit's line would show that unit in its editor.
    {"UnitLine",
     [](TMainForm* main) {
       const TSeznamZarizeni& other = UnitList[main->Vypis->currentRow() == 0 ? 1 : 0];
       ClickLine(other.ID);
     }},
};

void PrintTo(const MainControl& control, std::ostream* os) {
  *os << control.name;
}

class MainCommandDuringEditorCommandTest
    : public CommandOverlapTest,
      public ::testing::WithParamInterface<std::tuple<EditorCommandRow, MainControl>> {};

TEST_P(MainCommandDuringEditorCommandTest, StartsNothing) {
  const auto& [row, control] = GetParam();
  QAbstractButton* command = nullptr;
  QWidget* editor = OpenForCommand(row, command);
  ASSERT_NE(editor, nullptr);
  const int selected = main->Vypis->currentRow();

  const auto sent = ClickWhileRunning([&] { ClickThroughWindowSystem(command); },
                                      [&] { control.click(main); }, SomeFramesIn());

  ASSERT_TRUE(sent.has_value()) << "the editor's command never came to the click";
  EXPECT_EQ(*sent, 0u) << "the click sent frames inside the editor's command";
  EXPECT_EQ(main->Vypis->currentRow(), selected) << "the line changed under the command";
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
  EXPECT_FALSE(main->DeviceCommandRunning());
  EXPECT_TRUE(main->ZapsatBtn->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, MainCommandDuringEditorCommandTest,
                         ::testing::Combine(::testing::ValuesIn(kEditorCommands),
                                            ::testing::ValuesIn(kMainControls)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) + "During" +
                                  std::get<0>(info.param).name;
                         });

// A click the window system queues while an editor's command shows its
// progress window comes in the command's waits, for Stop to work: one into
// the main window is refused then, not kept for after the command.
TEST_F(CommandOverlapTest, AQueuedClickIntoTheMainWindowDuringAnEditorsCommandIsNotTakenAfter) {
  QAbstractButton* command = nullptr;
  ASSERT_NE(OpenForCommand(kEditorCommands[1], command), nullptr);
  const auto moment = SomeFramesIn();
  bool queued = false;
  clock->SetPumpHook([&] {
    if (!queued && moment()) {
      queued = true;
      QueueClick(main->ZapsatBtn);
    }
    platform::ProcessQtMessages();
  });
  ClickThroughWindowSystem(command);
  clock->SetPumpHook(nullptr);
  ASSERT_TRUE(queued) << "the editor's command never came to the click";
  ASSERT_FALSE(main->DeviceCommandRunning());
  const std::size_t frames = FramesOnTheBus();
  QCoreApplication::processEvents();

  EXPECT_EQ(FramesOnTheBus(), frames) << "the click started a command after the editor's";
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

// ---- The main window's hardware list during a poll ---------------------------------------

// The list, opened by the user as a tick of the Bluetooth reader's relay
// begins, stays open through the tick; the pick the user makes in it meanwhile
// is taken once the tick is over, and ends the relay, which needs the
// configurator.
TEST_F(CommandOverlapTest, TheHardwareListOpenDuringAPollsTickStaysOpenAndTakesThePick) {
  auto* editor = static_cast<TCteckaBTForm*>(OpenEditor(43));
  ASSERT_NE(editor, nullptr);
  auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  tabs->setCurrentWidget(editor->findChild<QWidget*>(QStringLiteral("PripojeniSheet")));
  ASSERT_TRUE(editor->IdleTimer1->isActive()) << "the relay did not start";
  ASSERT_TRUE(GoTo(main));
  QComboBox* hardware = main->DeviceSelect;
  const int pick = hardware->findText(QStringLiteral("Ctecka PN512"));
  ASSERT_GE(pick, 0);
  ClickThroughWindowSystem(hardware);
  QAbstractItemView* items = hardware->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return items->window()->isVisible(); }, kPatienceMs))
      << "the list did not open";

  bool queued = false;
  bool closedInTick = false;
  const std::size_t frames = FramesOnTheBus();
  ScenarioConfigurator()->SetPollHook([&] {
    if (!MainForm->DeviceCommandRunning()) return;
    if (!items->window()->isVisible()) closedInTick = true;
    if (!queued) {
      queued = true;
      QueueClick(items->viewport(), items->visualRect(hardware->model()->index(pick, 0)).center());
    }
  });
  editor->IdleTimer1Timer();
  ScenarioConfigurator()->SetPollHook(nullptr);
  ASSERT_TRUE(queued) << "the tick never waited on the bus";
  ASSERT_GT(FramesOnTheBus(), frames) << "the tick did not poll";
  EXPECT_FALSE(closedInTick) << "the tick closed the list";
  EXPECT_TRUE(items->window()->isVisible()) << "the list did not stay open";
  TakeQueuedInput();

  EXPECT_EQ(hardware->currentIndex(), pick) << "the pick was not taken";
  EXPECT_FALSE(items->window()->isVisible());
  EXPECT_EQ(ConnectionMode, cmNone);
  EXPECT_FALSE(editor->IdleTimer1->isActive()) << "the relay went on without its hardware";
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

// ---- The wait for a chip ------------------------------------------------------------

// The PN512 editor waits for a chip in timed steps, between which nothing of
// its own runs: the wait is a device command all the same.
TEST_F(CommandOverlapTest, NoCommandStartsWhileAReaderWaitsForAChip) {
  ASSERT_NE(OpenEditor(42), nullptr);
  sim::SimUnit* reader = ScenarioBusUnit(42);
  ASSERT_NE(reader, nullptr);
  reader->CardReader()->LayChip(std::nullopt);
  QAbstractButton* format = Button(CteckaPN512Form, "FormatCipuBtn");
  ASSERT_NE(format, nullptr);
  CteckaPN512Form->findChild<QComboBox*>(QStringLiteral("TypCipuCB"))->setCurrentIndex(1);
  dialogs.AnswerNext(ModalResult::mrYes);  // the format command's warning
  format->click();
  ASSERT_TRUE(ProgressForm->isVisible());
  ASSERT_EQ(ProgressForm->windowTitle(), QStringLiteral("Přiložte čip"));

  struct Click {
    const char* name;
    QWidget* control;
  };
  for (const Click& click :
       {Click{"Zapsat", main->ZapsatBtn}, Click{"Prohledat", main->ProhledatBtn}}) {
    SCOPED_TRACE(click.name);
    CteckaPN512Form->Timer1Timer();  // a tick of the wait comes and goes
    ASSERT_TRUE(CteckaPN512Form->Timer1->isActive()) << "the wait ended at its tick";
    const std::size_t listed = UnitList.size();
    // The wait's own ticks talk to the reader meanwhile: what shows a command
    // started is its progress in place of the wait's, and its list.
    ClickThroughWindowSystem(click.control);
    EXPECT_TRUE(ProgressForm->isVisible() &&
                ProgressForm->windowTitle() == QStringLiteral("Přiložte čip"))
        << "a command started during the wait: \"" << ProgressForm->windowTitle().toStdString()
        << "\"";
    EXPECT_EQ(UnitList.size(), listed);
  }
  ClickThroughWindowSystem(ProgressForm->BitBtn1);
  ASSERT_TRUE(QTest::qWaitFor([] { return !MainForm->DeviceCommandRunning(); }, kPatienceMs))
      << "the wait never ended";
  EXPECT_TRUE(CteckaPN512Form->isEnabled());
  EXPECT_TRUE(main->ZapsatBtn->isEnabled());
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Tento příkaz nefunguje správně z neznámých důvodů, může "
                                     "zablokovat kartu, chcete pokračovat"});
}

// The Gatel 2015 editor waits for a card on the USB reader, the progress
// window's Stop in reach: neither its own command nor the main window's,
// clicked meanwhile, starts.
TEST_F(CommandOverlapTest, NoCommandStartsWhileAnEditorWaitsForACardOnTheUsbReader) {
  QWidget* gatel2015 = OpenEditor(12);
  ASSERT_NE(gatel2015, nullptr);
  QAbstractButton* fromUsb = Button(gatel2015, "PridatZUSB");
  QAbstractButton* readCards = Button(gatel2015, "PrecistKartyBtn");
  ASSERT_NE(fromUsb, nullptr);
  ASSERT_NE(readCards, nullptr);
  // The USB RFID reader with no card on it.
  dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi()).DeviceAt(0x2014)->Port().Clear();

  const auto sent = ClickWhileRunning([&] { ClickThroughWindowSystem(fromUsb); },
                                      [&] {
                                        ClickThroughWindowSystem(readCards);
                                        ClickThroughWindowSystem(MainForm->ZapsatBtn);
                                        ClickThroughWindowSystem(ProgressForm->BitBtn1);
                                      },
                                      [] {
                                        return ProgressForm->isVisible() &&
                                               ProgressForm->windowTitle() ==
                                                   QStringLiteral("Přiložte kartu na čtečku USB");
                                      });

  ASSERT_TRUE(sent.has_value()) << "the editor never waited for the card";
  EXPECT_EQ(*sent, 0u) << "a command started during the wait";
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
  EXPECT_FALSE(MainForm->DeviceCommandRunning());
  EXPECT_TRUE(gatel2015->isEnabled());
}

// ---- A click in the window of a short command ---------------------------------------

// Windows whose short command neither disables them nor queues a click: the
// Gatel editors' tick that takes a presented card by itself, and the reader
// interface's service tests. A click that reaches the window while the PC
// waits for the configurator's answer is not taken: nothing starts inside the
// command.
struct OwnWindowCommand {
  const char* name;
  int address;
  // The window the command runs for, as the user comes to it from the unit's
  // editor; `use` runs while it is open.
  void (*open)(QWidget* editor, const std::function<void(QWidget*)>& use);
  // Runs the command and returns at its end.
  void (*run)(QWidget* window);
  const char* click;  // a button of the window that starts a command of its own
};

void PrintTo(const OwnWindowCommand& row, std::ostream* os) {
  *os << row.name;
}

void UseEditor(QWidget* editor, const std::function<void(QWidget*)>& use) {
  use(editor);
}

template <typename Editor>
void AutoIButtonTick(QWidget* window) {
  auto* editor = static_cast<Editor*>(window);
  editor->MenuDataAutoiButton->trigger();
  editor->Timer1Timer();
}

const OwnWindowCommand kOwnWindowCommands[] = {
    {"GatelAutoIButton", 3, UseEditor, AutoIButtonTick<TGatelForm>, "PrecistKartyBtn"},
    {"Gatel2015AutoIButton", 12, UseEditor, AutoIButtonTick<TGatel2015Form>, "PrecistKartyBtn"},
    {"RozhraniServiceTest", 40,
     [](QWidget* editor, const std::function<void(QWidget*)>& use) {
       NextDialog<TRozhraniCteckyServisForm> service([&](TRozhraniCteckyServisForm* window) {
         use(window);
         window->reject();
       });
       if (QAbstractButton* open = Button(editor, "ServisBtn")) ClickThroughWindowSystem(open);
       EXPECT_TRUE(service.Seen()) << "the service window did not open";
     },
     [](QWidget* window) {
       if (QAbstractButton* test = Button(window, "TestHWBtn")) ClickThroughWindowSystem(test);
     },
     "ReleBtn"},
};

class OwnWindowCommandTest : public CommandOverlapTest,
                             public ::testing::WithParamInterface<OwnWindowCommand> {};

TEST_P(OwnWindowCommandTest, AClickInItsWindowStartsNothingInside) {
  const OwnWindowCommand& row = GetParam();
  QWidget* editor = OpenEditor(row.address);
  ASSERT_NE(editor, nullptr);
  sim::SimConfigurator* configurator = ScenarioConfigurator();
  ASSERT_NE(configurator, nullptr);
  bool used = false;
  row.open(editor, [&](QWidget* window) {
    used = true;
    QAbstractButton* other = Button(window, row.click);
    if (!other) return;
    const std::size_t start = FramesOnTheBus();
    std::optional<std::size_t> sent;
    configurator->SetPollHook([&] {
      if (sent || !MainForm->DeviceCommandRunning() || FramesOnTheBus() == start) return;
      sent = 0;
      const std::size_t before = FramesOnTheBus();
      ClickThroughWindowSystem(other);
      sent = FramesOnTheBus() - before;
    });
    row.run(window);
    configurator->SetPollHook(nullptr);

    ASSERT_TRUE(sent.has_value()) << "the command never asked the configurator";
    EXPECT_EQ(*sent, 0u) << "the click started a command inside";
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
    EXPECT_FALSE(MainForm->DeviceCommandRunning());
    EXPECT_TRUE(window->isEnabled());
  });
  EXPECT_TRUE(used);
}

INSTANTIATE_TEST_SUITE_P(Table, OwnWindowCommandTest, ::testing::ValuesIn(kOwnWindowCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- As the user met it ----------------------------------------------------------------

// "Přečíst karty" of the Gatel 2015 editor clicked while "Zapsat" prepares the
// unit's card memory: the write goes on alone and the unit keeps its cards.
TEST_F(CommandOverlapTest, AGatel2015UnitKeepsItsCardsWhenItsEditorReadsThemDuringTheWriteRun) {
  std::erase_if(UnitList, [](const TSeznamZarizeni& e) { return e.ID != 12; });
  main->RefreshUnitList();
  QWidget* editor = OpenEditor(12);
  ASSERT_NE(editor, nullptr);
  QAbstractButton* readCards = Button(editor, "PrecistKartyBtn");
  ASSERT_NE(readCards, nullptr);
  ClickThroughWindowSystem(readCards);
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{});
  const std::vector<TKarta> cards = UnitList.front().Karty;
  ASSERT_FALSE(cards.empty()) << "the scenario's unit 12 holds no cards";

  const auto sent =
      ClickWhileRunning([&] { ClickThroughWindowSystem(main->ZapsatBtn); },
                        [&] { ClickThroughWindowSystem(readCards); },
                        [] {
                          return ProgressForm->isVisible() &&
                                 ProgressForm->windowTitle() == QStringLiteral("Příprava paměti");
                        });

  ASSERT_TRUE(sent.has_value()) << "the write never came to \"Příprava paměti\"";
  EXPECT_EQ(*sent, 0u);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
  EXPECT_EQ(UnitList.front().Karty, cards) << "the list's cards";
  ClickThroughWindowSystem(readCards);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
  EXPECT_EQ(UnitList.front().Karty, cards) << "the cards read back from the unit";
}

}  // namespace
