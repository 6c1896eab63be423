/*
 * Drives the Bluetooth reader's service console through its buttons, its command line and its poll
 * timer, against a simulated unit and configurator. Each test checks the bus packets sent, the
 * coloured monitor lines and the status LED. The fixture opens the console on the reader's address
 * with the poll stopped, so a test either starts Timer1 or calls Timer1Timer itself after moving
 * the fake clock on. Message boxes get their answers queued in advance on the dialogs double and
 * are read back afterwards. The tests also cover a lost link, refused commands, the "Otevřít"
 * challenge with its retry question, and a command clicked while a poll's exchange is still
 * waiting.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <string>
#include <vector>

#include "CteckaBTFixture.h"
#include "controls/Leds.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;

// Extends the reader window fixture with lookups of the console's controls by object name. The
// console lives in `servis`, and the bus traffic is recorded by `configurator`.
class CteckaBTServisTest : public CteckaBTWindowTest {
 protected:
  // The console shown for the reader, its poll not yet started.
  std::shared_ptr<sim::SimUnit> OpenConsole() {
    // The simulated unit is made before Open, so the list entry has a device to talk to. The
    // caller keeps the pointer to queue reports and set faults.
    auto unit = Reader();
    Open({Entry()});
    servis->SetUnitAddress(kAddress);
    servis->show();
    return unit;
  }
  // findChild returns null for an unknown name, so every name passed here must exist on the
  // console's form. The click runs its handler synchronously.
  void Press(const char* name) { servis->findChild<QPushButton*>(name)->click(); }
  void TypeCommand(const std::string& text) {
    servis->findChild<QLineEdit*>("BTCommandEdit")->setText(QString::fromStdString(text));
  }
  // The monitor is read through its QTextDocument, not its plain text, so that colour and weight
  // can be checked.
  QPlainTextEdit* Monitor() { return servis->findChild<QPlainTextEdit*>("DebugResults"); }
  TLEDLabel* Led() { return servis->findChild<TLEDLabel*>("StatusLED"); }
  // The monitor's lines with the colour and weight of each line's text.
  // An empty line has no colour.
  struct Line {
    std::string text;
    std::string colour;
    bool bold;
    bool operator==(const Line&) const = default;
  };
  // Walks every text block of the monitor. Colour and weight come from each block's first fragment
  // only, so a line that changes format partway is reported by its start. Expected lists end with
  // an empty entry, which is the block after the last line break.
  std::vector<Line> Lines() {
    std::vector<Line> lines;
    for (QTextBlock b = Monitor()->document()->begin(); b.isValid(); b = b.next()) {
      if (b.text().isEmpty()) {
        lines.push_back({"", "", false});
        continue;
      }
      // begin() of a non-empty block gives its first fragment. Empty blocks were handled above, so
      // the fragment is valid here.
      const QTextCharFormat format = b.begin().fragment().charFormat();
      // QColor::name() gives lowercase "#rrggbb", which is why the expectations read "#ff0000" and
      // "#0000ff".
      lines.push_back({b.text().toStdString(), format.foreground().color().name().toStdString(),
                       format.fontWeight() == QFont::Bold});
    }
    return lines;
  }
};

// Start switches on the unit's BT reports and arms Timer1. Each later tick shows the reports on
// the monitor, with kind 33 in bold red and kind 32 in bold blue.
TEST_F(CteckaBTServisTest, StartShowsTheReportedTrafficOnColouredLines) {
  auto unit = OpenConsole();
  // The CR LF is dropped on the monitor, so "AT+NAME?\r\n" shows as "AT+NAME?".
  unit->QueueBTReport(33, "AT+NAME?\r\n");
  unit->QueueBTReport(32, "OK");
  // Counting first lets PacketsSince return only what Start sends.
  const std::size_t before = configurator->BusPackets().size();

  Press("StartBtn");

  EXPECT_TRUE(unit->BTReportsOn());
  const auto sent = PacketsSince(before);
  ASSERT_FALSE(sent.empty());
  // The whole of Start's last packet is compared. Stop's packet, checked further down, differs in
  // its last two bytes.
  EXPECT_BYTES((Bytes{1, 43, 255, 9, 0, 12, 32, 189, 0x1D}), sent.back());
  EXPECT_EQ(configurator->BusPackets().back().mode, 0);
  EXPECT_TRUE(servis->Timer1->isActive());

  // Fake time moves on as the timer would have waited, and the tick is then called directly rather
  // than through the event loop.
  clock->Advance(100);
  servis->Timer1Timer();
  const Line red{"AT+NAME?", "#ff0000", true};
  const Line blue{"OK", "#0000ff", true};
  // The two queued reports come out in queue order, followed by the empty final block.
  EXPECT_EQ(Lines(), (std::vector<Line>{red, blue, {"", "", false}}));
  EXPECT_TRUE(Led()->Lit());
  EXPECT_EQ(Led()->Caption(), "OK");

  // What the console sends goes on the monitor, and the reader reports it
  // and the module's answer too.
  TypeCommand("AT");
  // The typed "AT" is shown at once in red. The tick then adds the reader's own kind-33 report of
  // the command and the module's blue "OK", so "AT" appears twice.
  Press("OdeslatBTBtn");
  clock->Advance(100);
  servis->Timer1Timer();
  const Line at{"AT", "#ff0000", true};
  const Line ok{"OK", "#0000ff", true};
  EXPECT_EQ(Lines(), (std::vector<Line>{red, blue, at, at, ok, {"", "", false}}));

  // Clear empties the monitor before Stop, so any line found later came after the stop.
  Press("ClearDebugBtn");
  Press("StopBtn");
  EXPECT_BYTES((Bytes{1, 43, 255, 9, 0, 12, 32, 0, 0x60}), configurator->BusPackets().back().packet);
  EXPECT_FALSE(unit->BTReportsOn());
  // A report queued while reports are off is not shown by the next tick.
  unit->QueueBTReport(32, "ERROR");
  clock->Advance(100);
  servis->Timer1Timer();
  EXPECT_EQ(Lines(), (std::vector<Line>{{"", "", false}}));

  // After a restart, the "ERROR" queued while stopped does appear: the unit held it rather than
  // dropping it.
  Press("StartBtn");
  clock->Advance(100);
  servis->Timer1Timer();
  EXPECT_EQ(Lines(), (std::vector<Line>{{"ERROR", "#0000ff", true}, {"", "", false}}));
  // None of the start, send, stop and clear steps raised a message box.
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// Two unasked reports arrive. The first one's leading length byte, 20, runs past its packet, so
// the whole report is dropped.
TEST_F(CteckaBTServisTest, AReportRunningPastItsPacketIsNotShown) {
  auto unit = OpenConsole();
  // Payload length 20 in a packet of 11 bytes.
  unit->SendUnasked(sim::MakeUnitPacket(kPtDataBlock, kAddress, {20, 32, 'O', 'K'}));
  // Here the length byte 3 covers exactly the three bytes after it, so this report is shown.
  unit->SendUnasked(sim::MakeUnitPacket(kPtDataBlock, kAddress, {3, 32, 'O', 'K'}));
  // No Start is pressed: a tick still reads whatever the unit sent unasked.
  servis->Timer1Timer();
  // Only "OK" and the empty final block remain. Nothing of the overlong report leaks onto the
  // monitor.
  EXPECT_EQ(Lines().front().text, "OK");
  EXPECT_EQ(Lines().size(), 2u);
}

// Only the bytes below the space are left out: the spaces stay.
TEST_F(CteckaBTServisTest, AReportShowsItsSpaces) {
  // The leading space and the inner spaces survive, while the trailing CR LF, being below the
  // space, is left out.
  auto unit = OpenConsole();
  unit->QueueBTReport(32, " +BTNAME: Vrata 2\r\n");
  Press("StartBtn");
  clock->Advance(100);
  servis->Timer1Timer();
  EXPECT_EQ(Lines().front().text, " +BTNAME: Vrata 2");
}

// A link that went away is told once, and the poll stops.
TEST_F(CteckaBTServisTest, ALostLinkStopsThePollWithItsBox) {
  auto unit = OpenConsole();
  // The timer is started by hand so the test can see the failure stop it.
  servis->Timer1->start();
  ftdi->Unplug(0x11);
  servis->Timer1Timer();  // the first exchange finds the device gone
  // Abort is queued only after the first tick, yet after two ticks exactly one box has been shown.
  // The loss is told once, and the timer and LED both end off.
  dialogs.AnswerNext(ModalResult::mrAbort);
  servis->Timer1Timer();
  ASSERT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Chyba při práci s konfiguračním zařízením\r\nZařízení "
                                     "může být nepřipojeno\r\nZkuste prohledat USB zařízení"});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_FALSE(servis->Timer1->isActive());
  EXPECT_FALSE(Led()->Lit());
  // MonitorIdle stays true: no exchange is left marked as running.
  EXPECT_TRUE(MonitorIdle);
}

// "Reset" needs the configurator and a usable link; without them it sends
// nothing and the poll stays off.
TEST_F(CteckaBTServisTest, ResetIsRefusedWithoutTheConfiguratorOrItsLink) {
  auto unit = OpenConsole();
  servis->Timer1->start();
  // With a plain RFID reader selected as the connection, Reset only shows the refusal and stops
  // the poll. The unit's reset count stays at 0.
  ConnectionMode = cmRfidReader;
  dialogs.AnswerNext(ModalResult::mrOK);
  Press("ResetBtn");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Vybraný hardware není konfigurátor Vorlen.\r\nVyberte "
                                     "konfigurátor Vorlen."});
  EXPECT_FALSE(servis->Timer1->isActive());
  EXPECT_EQ(unit->ResetCount(), 0u);

  // Second half: the configurator again, but its link has already been found gone by a tick.
  ConnectionMode = cmConfigurator;
  dialogs.Clear();
  servis->Timer1->start();
  ftdi->Unplug(0x11);
  servis->Timer1Timer();  // the exchange that finds the device gone
  const std::size_t packets = configurator->BusPackets().size();
  servis->Timer1->start();
  // The LED state is captured before the press, to prove that Reset left it untouched.
  const bool lit = Led()->Lit();
  // With the link lost, Reset is silent: no box, no new packet, and the poll is stopped.
  Press("ResetBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_FALSE(servis->Timer1->isActive());
  EXPECT_EQ(Led()->Lit(), lit) << "no reset was tried";
  EXPECT_EQ(configurator->BusPackets().size(), packets);
}

TEST_F(CteckaBTServisTest, OdeslatSendsTheTextWithItsZeroByteAndEnterDoesToo) {
  auto unit = OpenConsole();
  servis->Timer1->start();
  // An empty command sends nothing and leaves the poll running.
  TypeCommand("");
  Press("OdeslatBTBtn");
  EXPECT_TRUE(configurator->BusPackets().empty());
  EXPECT_TRUE(servis->Timer1->isActive());

  TypeCommand("AT");
  Press("OdeslatBTBtn");
  // Two text bytes and their zero terminator travel in an 11-byte packet, and byte 3 holds that
  // 11.
  EXPECT_BYTES((Bytes{1, 43, 255, 11, 0, 12, 33, 'A', 'T', 0, 0xF8}),
               configurator->BusPackets().back().packet);
  TypeCommand("AT+RESET");
  // Enter in the edit emits returnPressed, which the console handles as the same send as the
  // button.
  emit servis->findChild<QLineEdit*>("BTCommandEdit")->returnPressed();
  EXPECT_EQ(unit->BTModuleCommands(), (std::vector<std::string>{"AT", "AT+RESET"}));
  // Both sent commands are already on the monitor without any tick, the first in bold red.
  EXPECT_EQ(Lines()[0], (Line{"AT", "#ff0000", true}));
  EXPECT_EQ(Lines()[1].text, "AT+RESET");
  EXPECT_TRUE(servis->Timer1->isActive());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(CteckaBTServisTest, ACommandThatDoesNotFitAPacketIsRefused) {
  auto unit = OpenConsole();
  // 242 bytes, its zero and 8 more fill the longest packet a frame carries.
  TypeCommand(std::string(242, 'x'));
  // 242 characters plus the zero plus 8 make 251, the largest packet the frame carries, so this
  // one is still sent.
  Press("OdeslatBTBtn");
  ASSERT_EQ(unit->BTModuleCommands().size(), 1u);
  // Byte 3 of the packet holds its length, 242 + 1 + 8 = 251.
  EXPECT_EQ(configurator->BusPackets().back().packet[3], 251);

  // 243 is one past the limit and 247 is further past it. Each is refused with a warning and puts
  // nothing on the bus.
  for (const std::size_t length : {243u, 247u}) {
    const std::size_t before = configurator->BusPackets().size();
    // Each refusal shows a box, so an answer is queued before each press.
    dialogs.AnswerNext(ModalResult::mrOK);
    TypeCommand(std::string(length, 'x'));
    Press("OdeslatBTBtn");
    EXPECT_EQ(configurator->BusPackets().size(), before);
    ASSERT_EQ(dialogs.Texts().back(), "Příkaz je příliš dlouhý");
    EXPECT_EQ(dialogs.Boxes().back().kind, platform::MsgKind::Warning);
  }
  // Only the 242-character command ever reached the module.
  EXPECT_EQ(unit->BTModuleCommands().size(), 1u);
}

TEST_F(CteckaBTServisTest, ModeRefusedAndUnacknowledgedCommandsAreWarned) {
  auto unit = OpenConsole();
  // The script gives no answer to command 12, so Start's request fails after it was sent.
  unit->SetCmd12Script([](const sim::Packet&) { return std::vector<sim::Cmd12Answer>{}; });
  dialogs.AnswerNext(ModalResult::mrOK);
  Press("StartBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nepodařilo se odeslat požadavek"});
  // The command got that far: the poll goes on.
  EXPECT_TRUE(servis->Timer1->isActive());

  dialogs.Clear();
  // A silent unit fails before any request is sent. Each of the three buttons then warns about
  // initialisation and stops the poll.
  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  for (const char* button : {"StartBtn", "StopBtn", "OdeslatBTBtn"}) {
    SCOPED_TRACE(button);
    TypeCommand("AT");
    // The timer is restarted on every pass, so each press is seen to stop it on its own.
    servis->Timer1->start();
    dialogs.AnswerNext(ModalResult::mrOK);
    Press(button);
    EXPECT_EQ(dialogs.Texts().back(), "Nepodařilo se inicializovat konfiguraci");
    EXPECT_EQ(dialogs.Boxes().back().kind, platform::MsgKind::Warning);
    EXPECT_FALSE(servis->Timer1->isActive());
  }
  // None of the three attempts reached the module.
  EXPECT_TRUE(unit->BTModuleCommands().empty());
}

TEST_F(CteckaBTServisTest, ResetLightsTheLedAndAHiddenConsoleStopsPolling) {
  auto unit = OpenConsole();
  // A successful reset lights the LED with "OK" and starts the poll.
  Press("ResetBtn");
  EXPECT_EQ(unit->ResetCount(), 1u);
  EXPECT_TRUE(Led()->Lit());
  EXPECT_EQ(Led()->Caption(), "OK");
  EXPECT_TRUE(servis->Timer1->isActive());

  // Once the unit is silent, Reset turns the LED off and sets the caption to "Error".
  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  Press("ResetBtn");
  EXPECT_FALSE(Led()->Lit());
  EXPECT_EQ(Led()->Caption(), "Error");

  // A tick on a hidden console stops the timer and leaves no exchange running.
  servis->hide();
  servis->Timer1Timer();
  EXPECT_FALSE(servis->Timer1->isActive());
  EXPECT_TRUE(MonitorIdle);
}

TEST_F(CteckaBTServisTest, ServisOpensTheConsoleOnTheSelectedReaderAndStopsItsPollOnClose) {
  auto unit = Reader();
  Open({Entry()});
  // The console is hidden first, so it is the Servis button that shows it.
  servis->hide();
  bool pollingWhileShown = false;
  // Clicking Servis runs the console modally. This zero-delay shot fires inside that loop, records
  // whether the poll runs while the console is visible, and then closes it with reject.
  QTimer::singleShot(0, servis.get(), [&] {
    pollingWhileShown = servis->Timer1->isActive() && servis->isVisible();
    servis->reject();
  });
  Click("ServisBtn");
  // The console was given the selected entry's address, and the unit was put into configuration
  // mode.
  EXPECT_EQ(servis->UnitAddress(), kAddress);
  EXPECT_TRUE(unit->InConfigMode());
  EXPECT_TRUE(pollingWhileShown);
  // Closing the console stopped its poll.
  EXPECT_FALSE(servis->Timer1->isActive());
}

TEST_F(CteckaBTServisTest, HelpOpensTheDebugPage) {
  OpenConsole();
  dialogs.AnswerNext(ModalResult::mrOK);
  // Help opens its page through a box whose text holds the page's path.
  Press("HelpBtn");
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_NE(dialogs.Texts()[0].find("CteckaBT/Servis/Debug.html"), std::string::npos)
      << dialogs.Texts()[0];
}

// ---- "Otevřít" ----------------------------------------------------------------------------

TEST_F(CteckaBTServisTest, OpenIsTakenByTheReader) {
  auto unit = OpenConsole();
  servis->Timer1->start();
  // The unit takes exactly one open command, 30, sent in mode 2 as a 24-byte packet, of which the
  // first seven bytes are compared.
  Press("OtevritBtn");
  ASSERT_EQ(unit->OpenCommands().size(), 1u);
  EXPECT_EQ(unit->OpenCommands()[0].command, 30);
  const auto& open = configurator->BusPackets().back();
  EXPECT_EQ(open.mode, 2);
  ASSERT_EQ(open.packet.size(), 24u);
  EXPECT_BYTES((Bytes{4, 43, 255, 24, 0, 17, 30}), Bytes(open.packet.begin(), open.packet.begin() + 7));
  // Opening leaves the poll running and shows no box.
  EXPECT_TRUE(servis->Timer1->isActive());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// One way the challenge can go unanswered, and the question the console asks when it does.
struct OpenNoAnswer {
  // Becomes the instantiated test's name.
  const char* name;
  // Sets the fault on the unit or the configurator before the press.
  std::function<void(sim::SimUnit&, sim::SimConfigurator&)> arrange;
  // Both attempts must show exactly this text.
  const char* question;
  std::size_t challengesEachTry;  // the bus command goes up to 5 times unconfirmed
};

// Parametrised over kOpenNoAnswers through GetParam.
class CteckaBTOpenNoAnswerTest : public CteckaBTServisTest,
                                 public ::testing::WithParamInterface<OpenNoAnswer> {};

TEST_P(CteckaBTOpenNoAnswerTest, IsAskedAboutAndRetrySendsANewChallenge) {
  const OpenNoAnswer& c = GetParam();
  auto unit = OpenConsole();
  c.arrange(*unit, *configurator);
  // Retry answers the first question and Abort the second, so the open is tried twice.
  dialogs.AnswerNext(ModalResult::mrRetry);
  dialogs.AnswerNext(ModalResult::mrAbort);

  Press("OtevritBtn");

  // Each attempt asks the same question, using the button set and kind that the first box is
  // checked for.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{c.question, c.question}));
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort | platform::mbRetry);
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Confirmation);
  // Retry sends a fresh challenge. With a dropped reply the bus command goes 5 times per try,
  // giving 10 in all, and with a silent unit it goes once per try, giving 2.
  EXPECT_EQ(CountSent(kPtShortCommand, 3), 2 * c.challengesEachTry);
  // No data block with command 17 was sent, so the open itself never went out.
  EXPECT_EQ(CountSent(kPtDataBlock, 17), 0u);
  EXPECT_TRUE(unit->OpenCommands().empty());
}

// Each failure carries its own number in the question, (1) or (2), which lets the two cases be
// told apart.
const OpenNoAnswer kOpenNoAnswers[] = {
    {"ChallengeNotConfirmed",
     [](sim::SimUnit&, sim::SimConfigurator& c) {
       c.SetFault(sim::SimConfigurator::Fault::DropReply, 1);
     },
     "Zařízení neodpovídá (1). Opakovat?", 5},
    {"NoChallenge",
     [](sim::SimUnit& u, sim::SimConfigurator&) { u.SetFault(sim::SimBusUnit::Fault::Silent); },
     "Zařízení neodpovídá (2). Opakovat?", 1},
};

// The last lambda turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Table, CteckaBTOpenNoAnswerTest, ::testing::ValuesIn(kOpenNoAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CteckaBTServisTest, AReportBeforeTheChallengeDoesNotBreakTheOpen) {
  auto unit = OpenConsole();
  bool reported = false;
  // The pump hook runs while the clock waits. On the first wait after a short command has gone
  // out, it makes the unit push an unasked report, which arrives before the challenge answer.
  clock->SetPumpHook([&] {
    const auto& sent = configurator->BusPackets();
    // `reported` keeps the injection to a single report.
    if (reported || sent.empty() || sent.back().packet[0] != kPtShortCommand) return;
    reported = true;
    unit->SendUnasked(sim::MakeUnitPacket(kPtDataBlock, kAddress, {3, 32, 'O', 'K'}));
  });
  Press("OtevritBtn");
  // The hook captures locals by reference, so it is cleared before they go out of scope.
  clock->SetPumpHook(nullptr);
  ASSERT_TRUE(reported);
  // The stray report neither broke the open nor raised a box, and it still reached the monitor in
  // blue.
  EXPECT_EQ(unit->OpenCommands().size(), 1u);
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(Lines().front(), (Line{"OK", "#0000ff", true}));
}

// ---- One exchange at a time -----------------------------------------------------------------

TEST_F(CteckaBTServisTest, ACommandClickedDuringAPollRunsAfterIt) {
  auto unit = OpenConsole();
  // Start puts the console in polling mode before the overlapping click.
  Press("StartBtn");
  // Due while the poll waits for it.
  unit->SendUnasked(sim::MakeUnitPacket(kPtDataBlock, kAddress, {3, 32, 'O', 'K'}), 200);
  // The command is typed ahead, so the click inside the hook only has to press the button.
  TypeCommand("AT");
  bool clicked = false;
  std::size_t commandsAtClick = 0;
  // The hook clicks "Odeslat" while the tick's exchange is waiting for the report due at 200. At
  // that moment no command has reached the module yet.
  clock->SetPumpHook([&] {
    if (clicked) return;
    clicked = true;
    Press("OdeslatBTBtn");
    commandsAtClick = unit->BTModuleCommands().size();
  });
  // The tick runs the poll's exchange, and the deferred command goes out once the exchange is
  // over.
  servis->Timer1Timer();
  clock->SetPumpHook(nullptr);

  ASSERT_TRUE(clicked);
  EXPECT_EQ(commandsAtClick, 0u);
  EXPECT_EQ(unit->BTModuleCommands(), std::vector<std::string>{"AT"});
  EXPECT_TRUE(dialogs.Boxes().empty());

  // A tick while a command's exchange runs leaves the bus alone.
  MonitorIdle = false;
  const std::size_t frames = configurator->Frames().size();
  servis->Timer1Timer();
  EXPECT_EQ(configurator->Frames().size(), frames);
  EXPECT_EQ(Led()->Caption(), "Error");
  // Restored, so later code finds no exchange marked as running.
  MonitorIdle = true;
}

}  // namespace
