/*
 * Backlight and proximity dialog on the direct link. While shown, Timer1 polls the unit every 200
 * ms and draws its proximity value on the gauge, or idle colours when no matching answer comes.
 * Each threshold has a spin box in percent and a slider in 0..255 that follow each other.
 * NastavitBtnClick scales the sliders to the measuring time, checks the values as the
 * configuration does, sends them, and on acceptance copies them into GatelForm's configuration
 * tab. busy_ and the running-command check keep ticks and the set from overlapping each other and
 * other device commands.
 */
#include "gatel/v1/PodsvetleniUnit.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <array>
#include <optional>

#include "editing/DevicePoll.h"
#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/OpenLink.h"
#include "editing/EditorServices.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "controls/Gauges.h"
#include "gatel/v1/GatelShared.h"
#include "gatel/v1/GatelUnit.h"
#include "platform/PascalConv.h"
#include "ui_PodsvetleniUnit.h"

using namespace gatel1;

TPodsvetleniForm* PodsvetleniForm = nullptr;

namespace {

constexpr int kPositionMax = 255;
constexpr int kPercentMax = 100;
// The unit answers the proximity setting after it stored it.
constexpr std::int32_t kSetPauseMs = 100;
// One read, bounded by the link driver's read time-out.
constexpr std::int32_t kReadMs = 100;
constexpr int kStandardOffPercent = 25;
constexpr int kStandardOnPercent = 75;
constexpr int kStandardMeasuringMs = 20;
constexpr int kStandardBacklightS = 20;

inline constexpr char kMsgSetFailed[] = "Chyba při nastavení přiblížení";

// Computed in double and rounded once. For the standard values: 75% gives position 191 (191.25)
// and 25% gives 64 (63.75). With measuring time 20, the on threshold is 20*191/255 = 14.98, so 15,
// and the off threshold is 20*64/255 = 5.02, so 5. Both pass CheckProximity.
int RoundedRatio(int value, int times, int by) {
  return static_cast<int>(platform::Round(static_cast<double>(value) * times / by));
}

// Sets a control from its twin without the twin hearing of it again.
template <typename Control>
void SetQuietly(Control* control, int value) {
  // The blocker lasts until the function returns, so the twin's valueChanged, and with it the
  // other handler, does not fire.
  const QSignalBlocker blocker(control);
  control->setValue(value);
}

}  // namespace

int PercentToPosition(int percent) {
  return RoundedRatio(percent, kPositionMax, kPercentMax);
}

int PositionToPercent(int position) {
  return RoundedRatio(position, kPercentMax, kPositionMax);
}

int ThresholdForUnit(int measuringTime, int position) {
  return RoundedRatio(measuringTime, position, kPositionMax);
}

TPodsvetleniForm::TPodsvetleniForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPodsvetleniForm>()) {
  ui->setupUi(this);
  Gauge3D1 = ui->Gauge3D1;
  VypnutiEdit = ui->VypnutiEdit;
  VypnutiTB = ui->VypnutiTB;
  ZapnutiEdit = ui->ZapnutiEdit;
  ZapnutiTB = ui->ZapnutiTB;
  DobaEdit = ui->DobaEdit;
  DobaTB = ui->DobaTB;
  CasEdit = ui->CasEdit;
  NastavitBtn = ui->NastavitBtn;
  BitBtn3 = ui->BitBtn3;
  BitBtn1 = ui->BitBtn1;
  // Created stopped; FormShow starts it only once the link is open.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kPodsvetleniTimerMs);

  // The gauge starts as a 0..100 scale at zero; ShowLive later replaces the maximum with the
  // unit's own.
  Gauge3D1->SetMinValue(0);
  Gauge3D1->SetMaxValue(kPercentMax);
  Gauge3D1->SetProgress(0);
  Gauge3D1->SetForeColor(kProximityForeColor);
  Gauge3D1->SetBackColor(kProximityBackColor);

  const auto onValue = [this](auto* control, void (TPodsvetleniForm::*handler)()) {
    connect(control, qOverload<int>(&std::remove_pointer_t<decltype(control)>::valueChanged), this,
            [this, handler] { (this->*handler)(); });
  };
  onValue(VypnutiEdit, &TPodsvetleniForm::VypnutiEditChange);
  onValue(ZapnutiEdit, &TPodsvetleniForm::ZapnutiEditChange);
  onValue(DobaEdit, &TPodsvetleniForm::DobaEditChange);
  onValue(VypnutiTB, &TPodsvetleniForm::VypnutiTBChange);
  onValue(ZapnutiTB, &TPodsvetleniForm::ZapnutiTBChange);
  onValue(DobaTB, &TPodsvetleniForm::DobaTBChange);
  connect(BitBtn3, &QPushButton::clicked, this, &TPodsvetleniForm::BitBtn3Click);
  connect(NastavitBtn, &QPushButton::clicked, this, &TPodsvetleniForm::NastavitBtnClick);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer1, &QTimer::timeout, this, &TPodsvetleniForm::Timer1Timer);
  TieDevicePoll(*Timer1, *this);
  FormCreate();
}

TPodsvetleniForm::~TPodsvetleniForm() {
  if (PodsvetleniForm == this) PodsvetleniForm = nullptr;
}

void TPodsvetleniForm::FormCreate() {
  DesignLeft = property("DesignLeft").toInt();
  DesignTop = property("DesignTop").toInt();
}

int TPodsvetleniForm::Execute() {
  return exec();
}

void TPodsvetleniForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Without editor services the dialog neither places itself nor polls.
void TPodsvetleniForm::FormShow() {
  if (!CurrentEditorServices()) return;
  CurrentEditorServices()->PlaceFormOnMainFormMonitor(this, DesignLeft, DesignTop);
  // Shown while another device command runs, the dialog leaves that command's
  // link as it is.
  const bool open = CurrentEditorServices()->DeviceCommandRunning()
                        ? IsLinkOpen()
                        : OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kQuiet);
  // When the link stays closed the timer is not started, so the gauge keeps its initial look.
  if (open) {
    Timer1->start();
  } else {
    ErrorBox(kMsgUsbInterface);
  }
}

void TPodsvetleniForm::VypnutiEditChange() {
  SetQuietly(VypnutiTB, PercentToPosition(VypnutiEdit->value()));
}

void TPodsvetleniForm::ZapnutiEditChange() {
  SetQuietly(ZapnutiTB, PercentToPosition(ZapnutiEdit->value()));
}

void TPodsvetleniForm::VypnutiTBChange() {
  SetQuietly(VypnutiEdit, PositionToPercent(VypnutiTB->value()));
}

void TPodsvetleniForm::ZapnutiTBChange() {
  SetQuietly(ZapnutiEdit, PositionToPercent(ZapnutiTB->value()));
}

void TPodsvetleniForm::DobaEditChange() {
  SetQuietly(DobaTB, DobaEdit->value());
}

void TPodsvetleniForm::DobaTBChange() {
  SetQuietly(DobaEdit, DobaTB->value());
}

// The quiet sets emit nothing, so the change handlers are called afterwards to move the sliders.
// CasEdit has no slider.
void TPodsvetleniForm::BitBtn3Click() {
  SetQuietly(VypnutiEdit, kStandardOffPercent);
  SetQuietly(ZapnutiEdit, kStandardOnPercent);
  SetQuietly(DobaEdit, kStandardMeasuringMs);
  SetQuietly(CasEdit, kStandardBacklightS);
  VypnutiEditChange();
  ZapnutiEditChange();
  DobaEditChange();
}

// Both colours are reset because ShowIdle may have greyed the gauge on an earlier tick.
void TPodsvetleniForm::ShowLive(int maximum, int value) {
  Gauge3D1->SetBackColor(kProximityBackColor);
  Gauge3D1->SetForeColor(kProximityForeColor);
  Gauge3D1->SetMaxValue(maximum);
  Gauge3D1->SetProgress(value);
}

void TPodsvetleniForm::ShowIdle() {
  Gauge3D1->SetBackColor(kProximityIdleBack);
  Gauge3D1->SetForeColor(kProximityIdleFore);
}

// busy_ also blocks NastavitBtnClick during a tick.
void TPodsvetleniForm::Timer1Timer() {
  // A tick never runs inside another exchange, its own or a command's.
  if (busy_ || !CurrentEditorServices() || CurrentEditorServices()->DeviceCommandRunning()) return;
  busy_ = true;
  // The zero-filled answer means a skipped exchange shows idle colours rather than the previous
  // tick's values.
  std::array<std::uint8_t, kV1ProximityLength> answer{};
  {
    // The command and the unit are held only inside this block and are released before the gauge
    // is drawn.
    const auto command = HoldEditorDeviceCommand(this);
    const DirectUnit unit(CurrentEditorServices()->SelectedLine(), nullptr, OtherUnit::kQuiet);
    if (unit && IsLinkOpen()) V1Exchange(V1Request(kV1Proximity), answer, kReadMs);
  }
  if (answer[0] == kV1Proximity) {
    // The gauge's maximum is the answer's second byte and its progress is the third.
    ShowLive(answer[1], answer[2]);
  } else {
    ShowIdle();
  }
  busy_ = false;
}

void TPodsvetleniForm::NastavitBtnClick() {
  if (busy_ || !CurrentEditorServices() || CurrentEditorServices()->DeviceCommandRunning()) return;
  const int measuring = DobaEdit->value();
  // The thresholds come from the slider positions, not the percent boxes. The ranges
  // CheckProximity enforces keep each value within 0..255, so the byte casts below keep every
  // value.
  const int on = ThresholdForUnit(measuring, ZapnutiTB->value());
  const int off = ThresholdForUnit(measuring, VypnutiTB->value());
  const int backlight = CasEdit->value();
  // What the configuration would refuse is not sent either.
  if (!CheckProximity(measuring, on, off, backlight)) return;

  // Stopping the timer keeps polls from running between the login and the set.
  Timer1->stop();
  ShowIdle();
  std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
  {
    EditorCommand command(*this);
    if (!OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kTell, &command)) return;
    const DirectUnit unit(CurrentEditorServices()->SelectedLine(), &command);
    if (!unit) return;
    // The login result is not checked; the unit's answer below decides what the user sees.
    if (GatelForm) GatelForm->SuperModeLogin();
    const std::array<std::uint8_t, 4> values{
        static_cast<std::uint8_t>(measuring), static_cast<std::uint8_t>(on),
        static_cast<std::uint8_t>(off), static_cast<std::uint8_t>(backlight)};
    V1Exchange(V1Request(kV1SetProximity, values), answer, kReadMs, kSetPauseMs);
  }
  // Anything other than refusal or acceptance counts as failure, including a zero-filled answer
  // from a failed exchange.
  if (answer[0] == kV1Refused) {
    ErrorBox(kMsgNotAllowedMaster);
  } else if (answer[0] == kV1Accepted) {
    if (GatelForm) GatelForm->ShowProximity(measuring, on, off, backlight);
  } else {
    ErrorBox(kMsgSetFailed);
  }
  // Polling resumes only while the dialog is still visible.
  if (isVisible()) Timer1->start();
}
