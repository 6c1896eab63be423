#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CteckaBTFixture.h"
#include "platform/QtPlatform.h"
#include "support/Hex.h"
#include "support/Patience.h"
#include "support/QueuedInput.h"
#include "support/WindowClicks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;

constexpr char kTypeCode[] = "Do zařízení (telefonu) zadejte kód 123456";

class CteckaBTPairingTest : public CteckaBTWindowTest {
 protected:
  // The editor open on the reader with tab "Připojení" shown, which switches
  // the relay on.
  std::shared_ptr<sim::SimUnit> OpenRelay(bool enciphered = false) {
    auto unit = Reader(enciphered);
    Open({Entry()});
    ShowTab("PripojeniSheet");
    return unit;
  }
  std::string Label() { return Find<QLabel>("BTPrikazLabel")->text().toStdString(); }
  bool RelayOn() { return editor->IdleTimer1->isActive(); }
};

TEST_F(CteckaBTPairingTest, TheTabSwitchesTheRelayAndAnotherTabsTickStopsIt) {
  auto unit = OpenRelay();
  EXPECT_TRUE(unit->InConfigMode());
  EXPECT_EQ(Label(), "Čekám na příkaz");
  EXPECT_TRUE(RelayOn());

  ShowTab("ZarizeniSheet");
  EXPECT_FALSE(RelayOn());
  editor->IdleTimer1->start();
  editor->IdleTimer1Timer();
  EXPECT_FALSE(RelayOn());

  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  ShowTab("PripojeniSheet");
  EXPECT_EQ(Label(), "Neaktivní");
  EXPECT_FALSE(RelayOn());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// Closed by the user, the editor takes its relay with it; opened again on the
// same tab, it shows the relay off, not the wait of a relay that is gone.
TEST_F(CteckaBTPairingTest, ClosingTheEditorEndsTheRelayAndReopenedItSaysSo) {
  OpenRelay();
  ASSERT_TRUE(RelayOn());
  ASSERT_EQ(Label(), "Čekám na příkaz");

  editor->close();
  EXPECT_FALSE(RelayOn());

  Select(0);
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(),
            QStringLiteral("PripojeniSheet"));
  EXPECT_EQ(Label(), "Neaktivní");
  EXPECT_FALSE(RelayOn());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

class CteckaBTReportedCodeTest : public CteckaBTPairingTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(CteckaBTReportedCodeTest, IsShown) {
  auto unit = OpenRelay(true);
  // Mode 2 is enciphered under the session key of a login too.
  Type("HesloEdit", kPassword);
  Click("PristupBtn");
  ASSERT_EQ(Label(), "Čekám na příkaz");
  unit->ShowBTPairingCode(static_cast<std::uint8_t>(GetParam()), "123456");

  editor->IdleTimer1Timer();

  EXPECT_EQ(Label(), kTypeCode);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, CteckaBTReportedCodeTest, ::testing::Values(0, 1, 2));

TEST_F(CteckaBTPairingTest, AReportLongerThanItsPacketShowsNothing) {
  auto unit = OpenRelay();
  // Payload length 9 would put a 7-byte code past the packet's 12 bytes.
  unit->SendUnasked(sim::MakeUnitPacket(kPtDataBlock, kAddress, {9, 45, 0, '1', '2', '3'}));
  editor->IdleTimer1Timer();
  EXPECT_EQ(Label(), "Čekám na příkaz");
}

struct CodeRequest {
  const char* name;
  std::uint8_t mode;
};

class CteckaBTCodeRequestTest : public CteckaBTPairingTest,
                                public ::testing::WithParamInterface<CodeRequest> {};

TEST_P(CteckaBTCodeRequestTest, TheTypedCodeReachesTheUnitWithAValidCheckByte) {
  auto unit = OpenRelay(true);
  unit->AskBTPairingCode(GetParam().mode);
  dialogs.AnswerNextInput("4711");

  editor->IdleTimer1Timer();

  ASSERT_EQ(dialogs.InputPrompts(),
            std::vector<std::string>{"Zde zadejte kód zobrazený na vašem zařízení (telefonu)"});
  ASSERT_EQ(unit->BTPairingAnswers().size(), 1u);
  const auto& answer = unit->BTPairingAnswers()[0];
  EXPECT_EQ(answer.mode, GetParam().mode);
  EXPECT_EQ(answer.code, "4711");
  EXPECT_TRUE(answer.checkOk);
  // The login came first; the answer is 33 bytes in a frame of mode 2.
  const auto& sent = configurator->BusPackets();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent.back().mode, 2);
  EXPECT_EQ(sent.back().packet.size(), 33u);
  EXPECT_EQ(sent.back().packet[3], 33);
  EXPECT_GT(unit->GrantedLevel(), 0);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, CteckaBTCodeRequestTest,
                         ::testing::Values(CodeRequest{"Enciphered", 1},
                                           CodeRequest{"EncipheredTwice", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CteckaBTPairingTest, APlainAnswerIsTheCodeAfterItsLengths) {
  auto unit = OpenRelay();
  unit->AskBTPairingCode(0);
  dialogs.AnswerNextInput("4711");
  const std::size_t before = configurator->BusPackets().size();

  editor->IdleTimer1Timer();

  // No login for a plain answer.
  ASSERT_EQ(configurator->BusPackets().size(), before + 1);
  EXPECT_EQ(configurator->BusPackets().back().mode, 2);
  EXPECT_BYTES((Bytes{4, 43, 255, 13, 0, 6, 45, 0, '4', '7', '1', '1', 0x3B}),
               configurator->BusPackets().back().packet);
  ASSERT_EQ(unit->BTPairingAnswers().size(), 1u);
  EXPECT_EQ(unit->BTPairingAnswers()[0].code, "4711");
}

TEST_F(CteckaBTPairingTest, ALongCodeIsAskedForAgainAndAnEmptyOneEndsThePass) {
  auto unit = OpenRelay();
  unit->AskBTPairingCode(0);
  unit->AskBTPairingCode(0);
  dialogs.AnswerNextInput("123456789012345");  // 15 characters
  dialogs.AnswerNextInput("");
  const std::size_t before = configurator->BusPackets().size();

  editor->IdleTimer1Timer();

  // The second request waits for the next pass.
  EXPECT_EQ(dialogs.InputPrompts().size(), 2u);
  EXPECT_EQ(configurator->BusPackets().size(), before);
  EXPECT_TRUE(unit->BTPairingAnswers().empty());

  dialogs.AnswerNextInput("12345678901234");  // 14 characters
  editor->IdleTimer1Timer();
  ASSERT_EQ(unit->BTPairingAnswers().size(), 1u);
  EXPECT_EQ(unit->BTPairingAnswers()[0].code, "12345678901234");

  // Cancel ends the pass as an empty answer does.
  unit->AskBTPairingCode(0);
  dialogs.AnswerNextInput(std::nullopt);
  editor->IdleTimer1Timer();
  EXPECT_EQ(unit->BTPairingAnswers().size(), 1u);
  EXPECT_TRUE(RelayOn());
}

TEST_F(CteckaBTPairingTest, ARefusedLoginEndsThePassWithoutAnAnswer) {
  auto unit = OpenRelay(true);
  unit->SetLoginRefused(true);
  unit->AskBTPairingCode(1);
  dialogs.AnswerNextInput("4711");
  LoginDialogCanceller canceller;

  editor->IdleTimer1Timer();

  EXPECT_EQ(canceller.Shown(), 1);
  EXPECT_TRUE(unit->BTPairingAnswers().empty());
  EXPECT_EQ(CountSent(kPtDataBlock, 10), 0u);  // no 33-byte answer (payload length 10)
}

// ---- The tab's buttons --------------------------------------------------------------------

TEST_F(CteckaBTPairingTest, ButtonsShowTheirStateAndSwitchTheRelay) {
  auto unit = OpenRelay(true);

  Click("ResetBtn");
  EXPECT_EQ(unit->ResetCount(), 1u);
  EXPECT_EQ(Label(), "Neaktivní");
  EXPECT_FALSE(RelayOn());

  Click("InitBtn");
  EXPECT_EQ(Label(), "Čekám na příkaz");
  EXPECT_TRUE(RelayOn());

  unit->SetLoginRefused(true);
  Type("HesloEdit", kPassword);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("PristupBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Přístup zamítnut"});
  EXPECT_EQ(Label(), "Nemáte oprávnění");
  EXPECT_FALSE(RelayOn());

  unit->SetLoginRefused(false);
  Click("PristupBtn");
  EXPECT_EQ(Label(), "Čekám na příkaz");
  EXPECT_EQ(editor->Session().LoginLevel, 2);
  EXPECT_TRUE(RelayOn());

  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  const bool relayBefore = RelayOn();
  Click("ResetBtn");
  EXPECT_EQ(Label(), "Chyba inicializace");
  EXPECT_EQ(RelayOn(), relayBefore);
  Click("InitBtn");
  EXPECT_EQ(Label(), "Chyba inicializace");
  EXPECT_FALSE(RelayOn());
  Click("PristupBtn");
  EXPECT_EQ(Label(), "Chyba inicializace");
  EXPECT_EQ(dialogs.Texts().size(), 1u);
}

// ---- One exchange at a time -----------------------------------------------------------------

// Dialogs whose first input box lets a relay tick through, as the timer does
// while the box is open.
class TickDuringInput : public platform::Dialogs {
 public:
  // `meanwhile` runs as the box opens, before the tick, `afterTick` after it.
  TickDuringInput(platform::Dialogs& inner, TCteckaBTForm& editor, std::function<void()> meanwhile,
                  std::function<void()> afterTick)
      : inner_(inner),
        editor_(editor),
        meanwhile_(std::move(meanwhile)),
        afterTick_(std::move(afterTick)) {
    platform::SetDialogs(this);
  }
  ~TickDuringInput() override { platform::SetDialogs(&inner_); }

  platform::ModalResult MessageBox(const std::string& text, platform::MsgKind kind,
                                   platform::MsgButtons buttons,
                                   const std::string& caption) override {
    return inner_.MessageBox(text, kind, buttons, caption);
  }
  bool InputBox(const std::string& caption, const std::string& prompt,
                std::string& value) override {
    if (!ticked_) {
      ticked_ = true;
      meanwhile_();
      editor_.IdleTimer1Timer();
      afterTick_();
    }
    return inner_.InputBox(caption, prompt, value);
  }
  bool OpenFile(const platform::FileDialogOptions& options, std::string& path,
                int* chosenFilter) override {
    return inner_.OpenFile(options, path, chosenFilter);
  }
  bool SaveFile(const platform::FileDialogOptions& options, std::string& path,
                int* chosenFilter) override {
    return inner_.SaveFile(options, path, chosenFilter);
  }

 private:
  platform::Dialogs& inner_;
  TCteckaBTForm& editor_;
  std::function<void()> meanwhile_;
  std::function<void()> afterTick_;
  bool ticked_ = false;
};

TEST_F(CteckaBTPairingTest, ATickWhileTheCodeIsAskedForWaitsForThePass) {
  auto unit = OpenRelay(true);
  unit->AskBTPairingCode(0);
  dialogs.AnswerNextInput("11");
  dialogs.AnswerNextInput("22");
  const std::size_t before = configurator->BusPackets().size();

  // A second request comes while the first one's box is open, and a tick
  // then sends nothing at all.
  std::size_t framesBefore = 0;
  std::size_t framesAfter = 0;
  {
    TickDuringInput ticking(
        dialogs, *editor,
        [&] {
          unit->AskBTPairingCode(1, 20);
          framesBefore = configurator->Frames().size();
        },
        [&] { framesAfter = configurator->Frames().size(); });
    editor->IdleTimer1Timer();
  }
  EXPECT_EQ(framesAfter, framesBefore);
  clock->Advance(500);
  editor->IdleTimer1Timer();

  // Each request got its own code, in order: the plain answer, then the
  // login for the enciphered one (challenge and the access password; no
  // session before it, so no last password is tried) and its answer.
  ASSERT_EQ(unit->BTPairingAnswers().size(), 2u);
  EXPECT_EQ(unit->BTPairingAnswers()[0].mode, 0);
  EXPECT_EQ(unit->BTPairingAnswers()[0].code, "11");
  EXPECT_EQ(unit->BTPairingAnswers()[1].mode, 1);
  EXPECT_EQ(unit->BTPairingAnswers()[1].code, "22");
  std::vector<std::pair<int, int>> kinds;
  for (const auto& p : PacketsSince(before)) kinds.emplace_back(p[0], p[6]);
  EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{4, 45}, {3, 0}, {4, 5}, {4, 45}}));
}

// The user's click on a button of the editor while a tick waits on the bus:
// the window system keeps it queued, nothing of it reaches the editor inside
// the tick, and the button's command runs once the tick is over.
TEST_F(CteckaBTPairingTest, AButtonPressedDuringAPollRunsAfterIt) {
  auto unit = OpenRelay(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  unit->AskBTPairingCode(1);
  dialogs.AnswerNextInput("4711");
  const std::size_t starts = CountSent(kPtCommand, kBusCmdStartConfig);
  bool clicked = false;
  const testing_support::PressesReaching presses(editor.get());
  clock->SetPumpHook([&] {
    if (!clicked) {
      clicked = true;
      testing_support::QueueClick(Find<QPushButton>("InitBtn"));
    }
    platform::ProcessQtMessages();
  });

  editor->IdleTimer1Timer();
  clock->SetPumpHook(nullptr);
  ASSERT_TRUE(clicked) << "the tick never waited on the bus";
  EXPECT_EQ(presses.Count(), 0) << "the click reached the editor inside the tick";
  EXPECT_EQ(CountSent(kPtCommand, kBusCmdStartConfig), starts);
  ASSERT_EQ(unit->BTPairingAnswers().size(), 1u);
  EXPECT_TRUE(unit->BTPairingAnswers()[0].checkOk);
  testing_support::TakeQueuedInput();

  EXPECT_EQ(presses.Count(), 1);
  EXPECT_EQ(CountSent(kPtCommand, kBusCmdStartConfig), starts + 1);
  // The answer went out before the queued command's start.
  const auto& sent = configurator->BusPackets();
  EXPECT_EQ(sent.back().packet[0], kPtCommand);
  EXPECT_EQ(sent.back().packet[5], kBusCmdStartConfig);
}

// The main window's menu, open as a tick of the relay begins: the user's
// click on its item during the tick is the menu's once the tick is over; the
// menu does not close without taking it.
TEST_F(CteckaBTPairingTest, AClickIntoTheMainWindowsOpenMenuDuringATickTakesTheItem) {
  auto unit = OpenRelay(true);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), testing_support::kPatienceMs));
  // "Nápověda" stands in the main menu's right corner.
  auto* bar = qobject_cast<QMenuBar*>(
      form->findChild<QMenuBar*>("MainMenu")->cornerWidget(Qt::TopRightCorner));
  auto* menu = form->findChild<QMenu*>("NapovedaMenu");
  auto* changes = form->findChild<QAction*>("ZmenyProgMI");
  ASSERT_TRUE(bar && menu && changes);
  const QRect title = bar->actionGeometry(menu->menuAction());
  testing_support::ClickThroughWindowSystem(form.get(), bar->mapTo(form.get(), title.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, testing_support::kPatienceMs))
      << "the menu did not open";
  int triggered = 0;
  QObject counter;
  QObject::connect(changes, &QAction::triggered, &counter, [&] { ++triggered; });
  // The reader asks for the phone's code: the tick logs in and answers.
  unit->AskBTPairingCode(1);
  dialogs.AnswerNextInput("4711");
  bool clicked = false;
  clock->SetPumpHook([&] {
    if (!clicked) {
      clicked = true;
      testing_support::QueueClick(menu, menu->actionGeometry(changes).center());
    }
    platform::ProcessQtMessages();
  });
  dialogs.AnswerNext(ModalResult::mrOK);
  editor->IdleTimer1Timer();
  clock->SetPumpHook(nullptr);
  ASSERT_TRUE(clicked) << "the tick never waited on the bus";
  ASSERT_EQ(unit->BTPairingAnswers().size(), 1u);
  EXPECT_EQ(unit->BTPairingAnswers()[0].code, "4711");
  QCoreApplication::processEvents();

  EXPECT_EQ(triggered, 1) << "the menu's item did not run";
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Není soubor s nápovědou:Help/Changelog.html"});
}

}  // namespace
