// The clock of a Gatel 2015 unit: reading it and its difference from the PC's
// time, setting it, the one-minute calibration, the clock error and the two
// oscillator tests.
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "editing/EditorCommand.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/Gatel2015Clock.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "ui_Gatel2015Unit.h"

namespace {

// Messages for clock failures. The numbered ones tell which step failed: (1) the start, (2) the
// answer.
constexpr char kMsgClockReadFailed[] = "Došlo k chybě při zjištění času";
constexpr char kMsgClockSetFailed[] = "Nastavení času selhalo";
constexpr char kMsgClockSet[] = "Čas nastaven";
constexpr char kMsgCalibrationFailed1[] = "Chyba seřízení hodin (1)";
constexpr char kMsgCalibrationFailed2[] = "Chyba seřízení hodin (2)";
constexpr char kMsgCalibrationClamped[] = "Výsledek seřízení je mimo rozsah, použita mezní hodnota";
constexpr char kMsgClockErrorFailed1[] = "Chyba 1";
constexpr char kMsgClockErrorFailed2[] = "Chyba 2";
constexpr char kMsgOscillatorFailed[] = "Chyba";
constexpr char kCalibrationText[] = "Seřizuji hodiny";
constexpr char kClockErrorText[] = "Zjišťuji rozdíl hodin";

// The calibration's bar runs over 61 s, the clock error's minute ends at 60 s.
constexpr std::int32_t kMinuteBarMax = 61000;
// The calibration waits the whole 61 s of the bar; the clock error stops at 60 s, when the bar is
// at 60000 of 61000.
constexpr std::int32_t kCalibrationMs = 61000;
constexpr std::int32_t kClockErrorMs = 60000;
// Both the sleep and the bar update run in 200 ms steps.
constexpr std::int32_t kMinuteStepMs = 200;
// Pulses of the 32768 Hz clock per millisecond.
constexpr double kPulsesPerMs = 32.768;
// The correction counts in steps of 4 pulses.
constexpr int kPulsesPerCorrectionStep = 4;
// The top bit of the unit's 16-bit clock-error answer is its sign.
constexpr std::uint16_t kSignBit = 0x8000;
// 365 × 24 × 60 = 525600 minutes in a year, used to scale a per-minute error to a yearly one.
constexpr std::int64_t kMinutesPerYear = 525600;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

using platform::ShowError;

// Shows an information box with only an OK button.
void Information(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Information, platform::mbOK);
}

// On the bus only while the configurator's link is open.
bool OnBus() {
  return ConnectionMode == cmConfigurator && IsLinkOpen();
}

// Pads 0 to 9 with a leading zero, so 5 becomes "05".
std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// Index 0 is Sunday. Values outside 0 to 6 show as "?".
std::string DayName(int weekday) {
  static const char* const kNames[] = {"Ne", "Po", "Út", "St", "Čt", "Pá", "So"};
  return weekday >= 0 && weekday < 7 ? kNames[weekday] : "?";
}

// Hours are not padded but minutes and seconds are, so the time shows as 9:05:07.
std::string UnitTimeText(const UnitClock& c) {
  return "Čas v jednotce je: " + DayName(c.weekday) + " " + std::to_string(c.day) + "." +
         std::to_string(c.month) + "." + std::to_string(c.year) + " " + std::to_string(c.hours) +
         ":" + TwoDigits(c.minutes) + ":" + TwoDigits(c.seconds);
}

// 1:02:03 gives 3723 seconds.
int SecondsOfDay(int hours, int minutes, int seconds) {
  return hours * 3600 + minutes * 60 + seconds;
}

// 0 Sunday to 6 Saturday.
int DayOfWeek(const platform::DateTimeParts& t) {
  using namespace std::chrono;
  // c_encoding numbers the days 0 for Sunday to 6 for Saturday, matching DayName.
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                            day{static_cast<unsigned>(t.day)}};
  return static_cast<int>(weekday{sys_days{date}}.c_encoding());
}

// The first reading of the PC clock in a new second.
platform::DateTimeParts NextWholeSecond() {
  // Polls every millisecond until the PC's second changes. The result is the start of a new
  // second, up to one second later.
  const int second = platform::DecodeDateTime(platform::Now()).second;
  for (;;) {
    platform::Sleep(1);
    const platform::DateTimeParts now = platform::DecodeDateTime(platform::Now());
    if (now.second != second) return now;
  }
}

// The minute the unit measures: the first bar follows it in 200 ms steps,
// and nothing cancels it.
void WaitTheMinute(const char* text, std::int32_t endMs) {
  // The minute is timed from here; the first bar is reset to 0 of 61000 and the second bar is
  // hidden.
  ProgressChannel& progress = CurrentProgress();
  progress.SetText(text);
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetMax(ProgressBar::Gauge1, kMinuteBarMax);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.Show();
  platform::ProcessMessages();
  const std::uint32_t start = platform::TickCount();
  std::uint32_t nextStep = kMinuteStepMs;
  for (;;) {
    platform::Sleep(kMinuteStepMs);
    // The wait ends as soon as the elapsed time reaches endMs, leaving the progress window shown.
    const std::uint32_t elapsed = platform::MillisecondsSince(start);
    if (elapsed >= static_cast<std::uint32_t>(endMs)) return;
    if (elapsed >= nextStep) {
      progress.SetPosition(ProgressBar::Gauge1, static_cast<std::int32_t>(elapsed));
      platform::ProcessMessages();
      // The next update is the following 200 ms mark: after 1030 ms elapsed, the bar next moves at
      // 1200 ms.
      nextStep = elapsed - elapsed % kMinuteStepMs + kMinuteStepMs;
    }
  }
}

// Pulses over 32.768 with three decimals, so 100 pulses give "3.052".
std::string Milliseconds(int pulses) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", pulses / kPulsesPerMs);
  return text;
}

// Calls `action` when the right mouse button is released over the watched button.
class RightButtonRelease : public QObject {
 public:
  RightButtonRelease(QObject* parent, std::function<void()> action)
      : QObject(parent), action_(std::move(action)) {}

 protected:
  // A right-button release is used up here; every other event passes on unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      action_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void TGatel2015Form::ConnectClock() {
  connect(ui->ZjistitCasBtn, &QPushButton::clicked, this, [this] { ZjistitCasBtnClick(); });
  // The filter is parented to this window, which owns it.
  ui->ZjistitCasBtn->installEventFilter(
      new RightButtonRelease(this, [this] { ZjistitCasBtnMouseUp(Qt::RightButton); }));
  connect(ui->NastavitCasBtn, &QPushButton::clicked, this, [this] { NastavitCasBtnClick(); });
  connect(ui->SerizeniHodinBtn, &QPushButton::clicked, this, [this] { SerizeniHodinBtnClick(); });
  connect(ui->ChybaHodinBtn, &QPushButton::clicked, this, [this] { ChybaHodinBtnClick(); });
  connect(ui->TestMainOsc, &QPushButton::clicked, this, [this] { TestMainOscClick(); });
  connect(ui->TestSecOsc1, &QPushButton::clicked, this, [this] { TestSecOsc1Click(); });
}

void TGatel2015Form::ZjistitCasBtnClick() {
  ShowUnitTime(false);
}

void TGatel2015Form::ZjistitCasBtnMouseUp(Qt::MouseButton button) {
  if (button == Qt::RightButton) ShowUnitTime(true);
}

// The index is -1 when nothing is selected. The bus is chosen when the configurator link is open;
// the direct route is used only off the bus, when DirectLink succeeds.
TGatel2015Form::ClockRoute TGatel2015Form::ClockTarget(bool leaveAutoIButton) {
  const int index = SelectedIndex();
  if (index < 0) return {};
  if (leaveAutoIButton) LeaveAutoIButton();
  const bool bus = OnBus();
  return {index, bus, !bus && DirectLink(index)};
}

// The bus needs a login. The direct route needs its preparation step, and a route that is neither
// gets no access.
bool TGatel2015Form::ClockAccess(const ClockRoute& route) {
  if (route.bus) return BusLogin(route.index);
  return route.direct && DirectPreparation(route.index);
}

void TGatel2015Form::ShowUnitTime(bool difference) {
  const ClockRoute route = ClockTarget(false);
  if (route.index < 0) return;
  EditorCommand command(*this);
  const std::int32_t id = UnitList[route.index].ID;
  const DirectUnit reached = ReachUnit(route.index);
  if (!reached || !(route.bus || route.direct)) return;
  // The PC's time is read just before the unit's clock.
  const platform::DateTimeParts pc = platform::DecodeDateTime(platform::Now());
  const UnitClock unit = route.bus ? ReadUnitClock(id) : ReadUnitClockDirect(id);
  // Restored before any message box appears.
  command.Restore();
  // A year of 0 means the unit did not answer.
  if (unit.year == 0) {
    // The direct link says nothing when the unit does not answer.
    if (route.bus) ShowError(kMsgClockReadFailed);
    return;
  }
  // Only the time of day is compared, unit minus PC: a unit at 10:00:05 and a PC at 10:00:02 give
  // 3 seconds.
  const std::string text =
      difference ? "Rozdíl času (HMS) je: " +
                       std::to_string(SecondsOfDay(unit.hours, unit.minutes, unit.seconds) -
                                      SecondsOfDay(pc.hour, pc.minute, pc.second)) +
                       " sekund"
                 : UnitTimeText(unit);
  platform::ShowMessage(text, platform::MsgKind::None, platform::mbOK);
}

void TGatel2015Form::NastavitCasBtnClick() {
  const ClockRoute route = ClockTarget(false);
  if (route.index < 0) return;
  EditorCommand command(*this);
  const int index = route.index;
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  if (route.bus) {
    if (!BusLogin(index, true)) return;
  } else if (route.direct) {
    SuperModeLogin(index);  // the unit may take the time without it
  } else {
    return;
  }
  // Waiting for a new second means the unit gets a time that has only just begun.
  const platform::DateTimeParts now = NextWholeSecond();
  // The fields run from seconds up to the year, with the weekday between the day and the month.
  const UnitClock time{now.second, now.minute, now.hour,   now.day,
                       DayOfWeek(now), now.month, now.year};
  const bool set = SetUnitClock(UnitList[index].ID, time);
  command.Restore();
  if (set) {
    Information(kMsgClockSet);
  } else {
    ShowError(kMsgClockSetFailed);
  }
}

// The window is disabled, not hidden, for the minute: hiding it would drop
// the Bluetooth link the unit answers on.
void TGatel2015Form::SerizeniHodinBtnClick() {
  // The calibration starts, the unit is left to measure for 61 s, and stopping it returns the
  // pulse difference over the minute.
  const ClockRoute route = ClockTarget(true);
  if (route.index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(route.index);
  if (!unit || !ClockAccess(route)) return;
  const std::int32_t id = UnitList[route.index].ID;
  if (!StartClockCalibration(id)) {
    command.Restore();
    ShowError(kMsgCalibrationFailed1);
    return;
  }
  WaitTheMinute(kCalibrationText, kCalibrationMs);
  const std::optional<std::int16_t> pulses = StopClockCalibration(id);
  command.Restore();
  if (!pulses) {
    ShowError(kMsgCalibrationFailed2);
    return;
  }
  const int p = *pulses;
  if (platform::ShowMessage("Rozdíl času na 1 minutě je: " + std::to_string(p) +
                                " pulsů, to odpovídá " + Milliseconds(p) +
                                " ms. Nastavit parametr?",
                            platform::MsgKind::Confirmation, platform::mbOK | platform::mbCancel) !=
      platform::ModalResult::mrOK) {
    return;
  }
  // The largest correction the unit has is used, and the user is told so.
  const int wanted = p / kPulsesPerCorrectionStep;
  const int used = std::clamp(wanted, ui->ClockAdjEdit->minimum(), ui->ClockAdjEdit->maximum());
  ui->ClockAdjEdit->setValue(used);
  if (used != wanted) {
    platform::ShowMessage(kMsgCalibrationClamped, platform::MsgKind::Warning, platform::mbOK);
  }
}

void TGatel2015Form::ChybaHodinBtnClick() {
  const ClockRoute route = ClockTarget(true);
  if (route.index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(route.index);
  if (!unit || !ClockAccess(route)) return;
  const std::int32_t id = UnitList[route.index].ID;
  // A failed send is reported, but the minute is still waited and the answer is still asked for.
  if (!SendClockService(id, kSubClockError)) ShowError(kMsgClockErrorFailed1);
  WaitTheMinute(kClockErrorText, kClockErrorMs);
  CurrentProgress().Hide();
  const std::optional<std::uint16_t> answer = ReceiveClockError(id);
  command.Restore();
  if (!answer) {
    ShowError(kMsgClockErrorFailed2);
    return;
  }
  // The unit's sign is not shown: the magnitude only.
  std::int64_t v = *answer;
  // With the sign bit set, the value is taken as two's complement, so 0xFFF6 (65526) becomes 10.
  if ((*answer & kSignBit) != 0) v = 65536 - v;
  // 10 µs a minute is 10 × 525600 / 1000000 = 5.256 s a year, shown as 5 after integer division.
  Information("Rozdíl času na 1 minutě je: " + std::to_string(v) + " us.\r\nTo je " +
              std::to_string(v * kMinutesPerYear / kMicrosecondsPerSecond) + " s za rok");
}

void TGatel2015Form::TestMainOscClick() {
  OscillatorTest(kSubMainOscillator);
}

void TGatel2015Form::TestSecOsc1Click() {
  OscillatorTest(kSubClockOscillator);
}

// A test that is sent successfully shows nothing. Only a failed send restores the command and
// shows an error.
void TGatel2015Form::OscillatorTest(std::uint8_t subCommand) {
  const ClockRoute route = ClockTarget(false);
  if (route.index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(route.index);
  if (!unit || !ClockAccess(route)) return;
  if (SendClockService(UnitList[route.index].ID, subCommand)) return;
  command.Restore();
  ShowError(kMsgOscillatorFailed);
}
