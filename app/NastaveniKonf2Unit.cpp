/*
 * Sets up the second configurator's bus-line input. A quick choice or a measurement only fills the
 * comparison voltage and divider controls, and the OK button alone sends them with
 * SetConfiguratorValue. CheckConfiguratorLine reads the stored setting byte, measures the line
 * with MeasureLine and reports a mismatch. AdjustConfiguratorLine measures and proposes through
 * the same ProposeFor that the measure button uses.
 */
#include "app/NastaveniKonf2Unit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <optional>

#include "editing/WindowPlacement.h"
#include "comm/Configurator.h"
#include "platform/Clock.h"
#include "ui_NastaveniKonf2Unit.h"

// The destructor clears this only while it still points at the window being destroyed.
TVorlenKonfigurator2SetForm* VorlenKonfigurator2SetForm = nullptr;

namespace {

constexpr int kMeasureTries = 6;  // the sixth measurement gives up
constexpr double kMinLineVolts = 3.0;
constexpr double kKalmoLineVolts = 6.0;
constexpr std::uint32_t kMeasurePauseMs = 50;

// A level of at least 3 V, measured up to five times. A measurement that fails
// has shown its own error box; asking again would only repeat it, so it ends
// the loop.
std::optional<double> MeasureLine() {
  for (int count = 1;; ++count) {
    double a = 0, b = 0, c = 0;
    if (!ReadLineInfo(a, b, c)) return std::nullopt;
    // This is checked before the level, so the sixth reading is taken but never judged: at most
    // five readings can return a value.
    if (count == kMeasureTries) return std::nullopt;
    if (a >= kMinLineVolts) return a;
    platform::Sleep(kMeasurePauseMs);
  }
}

// The signal blocker keeps the index change from running RychleCBChange, which would apply the
// same settings a second time. A 12 V line picks Kalmo: 2.03125 V and divider item 1.
void ProposeFor(TVorlenKonfigurator2SetForm* window, double level) {
  const int item = level > kKalmoLineVolts ? kQuickKalmo : kQuickDigital;
  window->ApplyQuickSetting(item);
  const QSignalBlocker quiet(window->RychleCB);
  window->RychleCB->setCurrentIndex(item);
}

}  // namespace

LineSetting DecodeLineSetting(std::uint8_t byte) {
  // Each voltage code step is 0.15625 V, so a masked code of 13 reads as 2.03125 V.
  return {(byte & kLineVoltageMask) * kVoltageStep, (byte >> kLineDividerShift) & kLineDividerMask};
}

TVorlenKonfigurator2SetForm::TVorlenKonfigurator2SetForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVorlenKonfigurator2SetForm>()) {
  ui->setupUi(this);
  RefEdit = ui->RefEdit;
  DelickaCB = ui->DelickaCB;
  RychleCB = ui->RychleCB;
  RefEdit->setMaximum(kMaxComparisonVoltage);
  // No quick choice shows at first; this is set before the connect, so it applies nothing.
  RychleCB->setCurrentIndex(-1);
  connect(RychleCB, &QComboBox::currentIndexChanged, this,
          &TVorlenKonfigurator2SetForm::RychleCBChange);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TVorlenKonfigurator2SetForm::BitBtn1Click);
  connect(ui->BitBtn3, &QPushButton::clicked, this, &TVorlenKonfigurator2SetForm::BitBtn3Click);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TVorlenKonfigurator2SetForm::~TVorlenKonfigurator2SetForm() {
  if (VorlenKonfigurator2SetForm == this) VorlenKonfigurator2SetForm = nullptr;
}

void TVorlenKonfigurator2SetForm::ApplyQuickSetting(int item) {
  if (item == kQuickDigital) {
    RefEdit->setValue(kDigitalVoltage);
    DelickaCB->setCurrentIndex(kDigitalDivider);
  } else if (item == kQuickKalmo) {
    RefEdit->setValue(kKalmoVoltage);
    DelickaCB->setCurrentIndex(kKalmoDivider);
  }
}

void TVorlenKonfigurator2SetForm::RychleCBChange() {
  ApplyQuickSetting(RychleCB->currentIndex());
}

void TVorlenKonfigurator2SetForm::BitBtn1Click() {
  // The dialog stays open when sending fails.
  if (SetConfiguratorValue(DelickaCB->currentIndex(), RefEdit->value())) accept();
}

void TVorlenKonfigurator2SetForm::BitBtn3Click() {
  double a = 0, b = 0, c = 0;
  // A single reading, without MeasureLine's 3 V minimum or its retries.
  if (!ReadLineInfo(a, b, c)) return;
  ProposeFor(this, a);
}

void TVorlenKonfigurator2SetForm::FormCreate() {
  DesignLeft = property("DesignLeft").toInt();
  DesignTop = property("DesignTop").toInt();
}

void TVorlenKonfigurator2SetForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TVorlenKonfigurator2SetForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, {DesignLeft, DesignTop});
}

bool CheckConfiguratorLine() {
  std::uint8_t byte = 0;
  // A failed read counts as suiting, like a failed measurement.
  if (!ReadConfiguratorData(kLineSettingAddress, 1, &byte)) return false;
  const LineSetting setting = DecodeLineSetting(byte);
  const std::optional<double> level = MeasureLine();
  if (!level) return false;
  const double v = setting.voltage;
  // Example: a 12 V line with a stored 2.5 V and divider item 0 gives 2.5 > 2.2, a mismatch; a 5 V
  // line with the same setting suits.
  if (*level >= kKalmoLineVolts) return v > 2.2 || v < 1.8 || setting.divider != kKalmoDivider;
  return v < 2.3 || v > 2.7 || setting.divider != kDigitalDivider;
}

void AdjustConfiguratorLine(TVorlenKonfigurator2SetForm* window) {
  const std::optional<double> level = MeasureLine();
  if (level) ProposeFor(window, *level);
}
