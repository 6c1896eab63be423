// The clock buttons of the Gatel 2015 editor through its real window, opened
// from the real main window, against a simulated unit on the bus, on USB and
// over Bluetooth.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Gatel2015CommandsFixture.h"
#include "comm/BusPacket.h"
#include "platform/DateTime.h"

namespace {

using namespace gatel2015_test;
using testing_support::ProgressCall;

// Runs each test on the bus, USB and Bluetooth routes against the fixture's simulated unit.
// minutePumps and minuteSlips are filled only once WatchTheMinute is called.
class Gatel2015ClockTest : public Gatel2015CommandsTest,
                           public ::testing::WithParamInterface<Route> {
 protected:
  // The editor shown, as a click in the main window's list shows it.
  void Open(Route route) {
    OpenOn(route);
    editor->show();
  }
  sim::SimGatel2015& Unit() { return Gatel2015CommandsTest::Unit(GetParam()); }
  // QPushButton::click gives no right click, so the press and release events are sent to the
  // button directly.
  void RightClick(const char* name) {
    auto* button = Find<QPushButton>(name);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
  }
  // The PC's local time from now on.
  void PcTime(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    // TryEncodeDateTime gives an optional, which is dereferenced here; every date the tests pass
    // must therefore encode.
    clock->SetLocalTime(*platform::TryEncodeDateTime(year, month, day, hour, minute, second, ms));
  }
  // Whether the editor stayed shown and disabled at every message pump while
  // the progress window showed `text`.
  void WatchTheMinute(const std::string& text) {
    // The hook runs at each pump of the simulated clock. Only pumps while the progress window is
    // visible with the given text count, and a slip is any such pump where the editor is hidden or
    // enabled.
    clock->SetPumpHook([this, text] {
      if (progress.Visible() && progress.Text() == text) {
        ++minutePumps;
        if (!editor->isVisible() || editor->isEnabled()) ++minuteSlips;
      }
    });
  }

  int minutePumps = 0;
  int minuteSlips = 0;
};

// Each instance is named after its route.
INSTANTIATE_TEST_SUITE_P(Routes, Gatel2015ClockTest,
                         ::testing::Values(Route::Bus, Route::Usb, Route::Bluetooth),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           return std::string(RouteName(info.param));
                         });

TEST_P(Gatel2015ClockTest, TheUnitsTimeIsShownWithItsDayName) {
  Open(GetParam());
  struct Case {
    sim::SimUnitClock clock;
    std::string text;
  };
  // SimUnitClock is listed as seconds, minutes, hours, day, weekday, month, year.
  // {3,5,7,2,1,3,2026} reads 7:05:03 on 2.3.2026, with weekday 1 shown as "Po", weekday 0 as "Ne",
  // and weekdays 7 and 9 as "?".
  const Case cases[] = {
      {{3, 5, 7, 2, 1, 3, 2026}, "Čas v jednotce je: Po 2.3.2026 7:05:03"},
      {{59, 0, 23, 31, 0, 12, 2023}, "Čas v jednotce je: Ne 31.12.2023 23:00:59"},
      {{10, 10, 10, 1, 7, 1, 2000}, "Čas v jednotce je: ? 1.1.2000 10:10:10"},
      {{0, 0, 0, 15, 9, 6, 2099}, "Čas v jednotce je: ? 15.6.2099 0:00:00"},
  };
  for (const Case& c : cases) {
    Unit().SetClock(c.clock);
    // Each box is answered OK and then cleared, so the next case sees exactly one box.
    dialogs.AnswerNext(ModalResult::mrOK);
    Click("ZjistitCasBtn");
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, c.text);
    EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::None);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
    dialogs.Clear();
  }
  EXPECT_TRUE(editor->isEnabled());
}

TEST_P(Gatel2015ClockTest, TheRightButtonShowsTheDifferenceInSecondsOfTheDay) {
  Open(GetParam());
  Unit().SetClock({3, 5, 7, 2, 1, 3, 2026});
  struct Case {
    int hour, minute, second;
    const char* text;
  };
  // The difference is the unit's second of the day minus the PC's. 7:05:03 is 25503 s and 7:00:00
  // is 25200 s, giving 303. Against 8:05:03, which is 29103 s, it gives -3600.
  const Case cases[] = {
      {7, 0, 0, "Rozdíl času (HMS) je: 303 sekund"},
      {8, 5, 3, "Rozdíl času (HMS) je: -3600 sekund"},
      {7, 5, 3, "Rozdíl času (HMS) je: 0 sekund"},
  };
  for (const Case& c : cases) {
    // Another day on the PC: dates are not compared.
    PcTime(2026, 4, 9, c.hour, c.minute, c.second);
    dialogs.AnswerNext(ModalResult::mrOK);
    RightClick("ZjistitCasBtn");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.text});
    dialogs.Clear();
  }
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("ZjistitCasBtn");  // the left button reads the time as usual
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čas v jednotce je: Po 2.3.2026 7:05:03"});
}

// On a direct link a silent unit does not tell its address: the command's
// head says so, and nothing goes out after its question (the description, 28).
TEST_P(Gatel2015ClockTest, AUnitThatDoesNotAnswerIsReportedOnTheBusByTheCommandOnALinkByItsHead) {
  Open(GetParam());
  Unit().SetFault(sim::SimBusUnit::Fault::Silent);
  // Received() logs each packet the unit took, and before marks where this click's packets start.
  const std::size_t before = Unit().Received().size();
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ZjistitCasBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
  if (GetParam() == Route::Bus) {
    EXPECT_EQ(dialogs.Boxes()[0].text, "Došlo k chybě při zjištění času");
  } else {
    EXPECT_EQ(dialogs.Boxes()[0].text, "Zařízení neodpovídá");
    const auto& received = Unit().Received();
    ASSERT_GT(received.size(), before);
    EXPECT_EQ(received.back()[kPktCommand], 28) << "the description asked last: no time asked";
  }
  EXPECT_TRUE(editor->isEnabled());
}

TEST_P(Gatel2015ClockTest, SetThenReadGivesThePcsNextWholeSecond) {
  Open(GetParam());
  // Sunday 1 March 2026; the time is sent as the next second begins.
  PcTime(2026, 3, 1, 23, 59, 58, 400);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("NastavitCasBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Čas nastaven");
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Information);
  const sim::SimUnitClock set = Unit().Clock();
  EXPECT_EQ(std::vector<int>({set.year, set.month, set.day, set.weekday, set.hours, set.minutes,
                              set.seconds}),
            std::vector<int>({2026, 3, 1, 0, 23, 59, 59}));
  dialogs.Clear();

  dialogs.AnswerNext(ModalResult::mrOK);
  Click("ZjistitCasBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čas v jednotce je: Ne 1.3.2026 23:59:59"});
}

TEST_P(Gatel2015ClockTest, CalibrationAsksToSetTheCorrectionAndKeepsTheLink) {
  Open(GetParam());
  WatchTheMinute("Seřizuji hodiny");
  // The connect count before the runs, compared with the count after them on Bluetooth.
  const std::uint32_t connects = btDevice->ConnectAttempts();
  auto* adj = Find<QSpinBox>("ClockAdjEdit");
  // The correction starts at 9. Each case expects what the box holds after it, so the Cancel case
  // keeps the 0 left by the case before.
  adj->setValue(9);
  struct Case {
    std::int16_t pulses;
    ModalResult answer;
    const char* question;
    int correction;
    bool clamped;
  };
  // A pulse is 1/32768 s, so 100 pulses is 100/32.768 = 3.052 ms. The in-range corrections in the
  // table are a quarter of the pulses cut toward zero: -100 gives -25 and 3 gives 0. 600 and -1000
  // go past the signed byte range and end at 127 and -128, with an extra notice.
  const Case cases[] = {
      {-100, ModalResult::mrOK,
       "Rozdíl času na 1 minutě je: -100 pulsů, to odpovídá -3.052 ms. Nastavit parametr?", -25,
       false},
      {3, ModalResult::mrOK, "Rozdíl času na 1 minutě je: 3 pulsů, to odpovídá 0.092 ms. Nastavit parametr?",
       0, false},
      {40, ModalResult::mrCancel,
       "Rozdíl času na 1 minutě je: 40 pulsů, to odpovídá 1.221 ms. Nastavit parametr?", 0, false},
      {600, ModalResult::mrOK,
       "Rozdíl času na 1 minutě je: 600 pulsů, to odpovídá 18.311 ms. Nastavit parametr?", 127,
       true},
      {-1000, ModalResult::mrOK,
       "Rozdíl času na 1 minutě je: -1000 pulsů, to odpovídá -30.518 ms. Nastavit parametr?", -128,
       true},
  };
  for (const Case& c : cases) {
    Unit().SetCalibrationPulses(c.pulses);
    dialogs.AnswerNext(c.answer);
    // The notice on a clamped case needs its own OK.
    if (c.clamped) dialogs.AnswerNext(ModalResult::mrOK);
    Click("SerizeniHodinBtn");
    std::vector<std::string> texts{c.question};
    if (c.clamped) texts.push_back("Výsledek seřízení je mimo rozsah, použita mezní hodnota");
    EXPECT_EQ(dialogs.Texts(), texts) << c.pulses;
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK | platform::mbCancel);
    EXPECT_EQ(adj->value(), c.correction) << c.pulses;
    // The simulated unit reports how long it measured, which must lie between 61000 and 62000 ms.
    EXPECT_GE(Unit().CalibrationMs(), 61000u) << "the unit measured a whole minute";
    EXPECT_LT(Unit().CalibrationMs(), 62000u);
    dialogs.Clear();
  }
  // The window stayed shown (hiding it drops Bluetooth) but disabled.
  EXPECT_GT(minutePumps, 250);
  EXPECT_EQ(minuteSlips, 0);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
  if (GetParam() == Route::Bluetooth) {
    EXPECT_TRUE(btDevice->IsConnected());
    EXPECT_EQ(btDevice->ConnectAttempts(), connects) << "never connected again";
  }
  // Gauge1's maximum was set to 61000, the lower bound the measured time is checked against above.
  const auto& calls = progress.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      ProgressCall{ProgressCall::Kind::Max, ProgressBar::Gauge1, 61000}),
            calls.end());
}

TEST_P(Gatel2015ClockTest, CalibrationFailuresSayWhichStepFailed) {
  Open(GetParam());
  Find<QSpinBox>("ClockAdjEdit")->setValue(9);
  // The stop goes unanswered: the unit falls silent during the minute.
  clock->ScheduleAt(clock->Now() + 30000, [this] { Unit().SilenceService(5); });
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("SerizeniHodinBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba seřízení hodin (2)"});
  EXPECT_FALSE(progress.Visible());
  dialogs.Clear();

  const std::size_t progressCalls = progress.Calls().size();
  dialogs.AnswerNext(ModalResult::mrAbort);
  // The second run fails at its start with (1). Progress calls after progressCalls must not show
  // the minute's text, and the correction stays at 9.
  Click("SerizeniHodinBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba seřízení hodin (1)"});
  for (std::size_t i = progressCalls; i < progress.Calls().size(); ++i) {
    EXPECT_NE(progress.Calls()[i].text, "Seřizuji hodiny") << "no minute after a failed start";
  }
  EXPECT_EQ(Find<QSpinBox>("ClockAdjEdit")->value(), 9);
  EXPECT_TRUE(editor->isEnabled());
}

TEST_P(Gatel2015ClockTest, ClockErrorShowsTheMagnitudeAndTheYearsDrift) {
  Open(GetParam());
  WatchTheMinute("Zjišťuji rozdíl hodin");
  struct Case {
    std::uint16_t answer;
    const char* text;
  };
  // 0xFC18 is -1000 as a signed 16-bit value and 0x03E8 is 1000, so both show 1000 us. 1000 us a
  // minute over 525600 minutes is 525.6 s, shown as 525. 1 us gives 0.5256, shown as 0, and 0x8000
  // shows 32768 us and 17222 s.
  const Case cases[] = {
      {0xFC18, "Rozdíl času na 1 minutě je: 1000 us.\r\nTo je 525 s za rok"},
      {0x03E8, "Rozdíl času na 1 minutě je: 1000 us.\r\nTo je 525 s za rok"},
      {0x0001, "Rozdíl času na 1 minutě je: 1 us.\r\nTo je 0 s za rok"},
      {0x8000, "Rozdíl času na 1 minutě je: 32768 us.\r\nTo je 17222 s za rok"},
  };
  for (const Case& c : cases) {
    Unit().SetClockErrorResult(c.answer);
    dialogs.AnswerNext(ModalResult::mrOK);
    Click("ChybaHodinBtn");
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, c.text);
    EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Information);
    dialogs.Clear();
  }
  EXPECT_GT(minutePumps, 250);
  EXPECT_EQ(minuteSlips, 0);
  if (GetParam() == Route::Bluetooth) {
    EXPECT_TRUE(btDevice->IsConnected());
  }

  // A result later than the wait allows.
  Unit().SetClockErrorDelayMs(70000);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ChybaHodinBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba 2"});
}

TEST_P(Gatel2015ClockTest, AMissingAcknowledgementIsToldAndTheMinuteGoesOn) {
  Open(GetParam());
  // This unit sends its result at once and no acknowledgement.
  Unit().SetCmd12Script([](const sim::Packet&) {
    return std::vector<sim::Cmd12Answer>{{0, {12, 10, 0x00, 0x10}}};
  });
  // One Abort is queued for each of the two error boxes this click raises.
  dialogs.AnswerNext(ModalResult::mrAbort);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ChybaHodinBtn");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Chyba 1", "Chyba 2"}));
  EXPECT_NE(std::find(progress.Texts().begin(), progress.Texts().end(), "Zjišťuji rozdíl hodin"),
            progress.Texts().end());
}

TEST_P(Gatel2015ClockTest, OscillatorTestsPutTheirOscillatorOnTheOutput) {
  Open(GetParam());
  // The main oscillator test leaves 8 on the output and the first secondary one leaves 9. Neither
  // opens a box.
  Click("TestMainOsc");
  EXPECT_EQ(Unit().OscillatorOnOutput(), 8);
  Click("TestSecOsc1");
  EXPECT_EQ(Unit().OscillatorOnOutput(), 9);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  // With service 8 silenced, the main test ends in a plain "Chyba" error.
  Unit().SilenceService(8);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("TestMainOsc");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Chyba");
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
}

TEST_P(Gatel2015ClockTest, SettingTheClockOfASilentUnitFailsOrOnTheBusEndsQuietly) {
  Open(GetParam());
  PcTime(2026, 3, 1, 12, 0, 0);
  Unit().SetFault(sim::SimBusUnit::Fault::Silent);
  const std::size_t before = Unit().Received().size();
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("NastavitCasBtn");
  // On the bus, the login asks to retry for unit 12. Abort ends it, and the command adds nothing.
  if (GetParam() == Route::Bus) {
    // The login gives up; the command itself ends without a word.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zařízení 12 neodpovídá (0). Opakovat?"});
  } else {
    // The unit does not tell its address: the head says so once.
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(dialogs.Boxes()[0].text, "Zařízení neodpovídá");
    EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
  }
  // Only packets after before are checked. None may be a data block, so no time went out.
  const auto& received = Unit().Received();
  EXPECT_TRUE(std::none_of(received.begin() + static_cast<std::ptrdiff_t>(before), received.end(),
                           [](const sim::Packet& p) { return p[kPktType] == kPtDataBlock; }))
      << "no time sent";
  EXPECT_TRUE(editor->isEnabled());
}

// A unit that tells its address but does not answer the time: the command's
// own box.
// On USB the description is the first packet the unit takes, so the unit can
// be told to fall silent right after it.
class Gatel2015ClockOnUsbTest : public Gatel2015ClockTest {};
INSTANTIATE_TEST_SUITE_P(Usb, Gatel2015ClockOnUsbTest, ::testing::Values(Route::Usb));

TEST_P(Gatel2015ClockOnUsbTest, SettingTheClockOfAUnitThatStopsAnsweringAfterItsAddressFails) {
  Open(GetParam());
  PcTime(2026, 3, 1, 12, 0, 0);
  Unit().SetLinkFault(sim::SimGatel2015::LinkFault::NoAnswer, -1, 1);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("NastavitCasBtn");
  // The command's own failure text, shown once.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nastavení času selhalo"});
  EXPECT_TRUE(editor->isEnabled());
}

TEST_P(Gatel2015ClockTest, TheMinuteCommandsLeaveAutoIButtonTheOscillatorTestsDoNot) {
  Open(GetParam());
  // Checks the auto iButton menu item and starts Timer1; this is the state each command below is
  // checked against.
  const auto autoIButton = [this] {
    editor->MenuDataAutoiButton->setChecked(true);
    editor->Timer1->start();
  };
  autoIButton();
  // The oscillator test leaves both the menu item and the timer as they were.
  Click("TestMainOsc");
  EXPECT_TRUE(editor->MenuDataAutoiButton->isChecked());
  EXPECT_TRUE(editor->Timer1->isActive());

  // Each minute command switches to the plain iButton item and stops Timer1.
  for (const char* button : {"SerizeniHodinBtn", "ChybaHodinBtn"}) {
    autoIButton();
    dialogs.AnswerNext(ModalResult::mrOK);
    Click(button);
    EXPECT_TRUE(editor->MenuDataiButton->isChecked()) << button;
    EXPECT_FALSE(editor->Timer1->isActive()) << button;
    dialogs.Clear();
  }
}

}  // namespace
