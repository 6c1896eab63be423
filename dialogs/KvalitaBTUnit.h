// The link-quality test of a Gatel 2015 unit: the link echo test as fast as
// the timer allows, its time, a running average and the worst value on three
// bars, and the failures counted.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class TGauge;

namespace Ui {
class TKvalitaBTForm;
}

// Bytes each echo test carries.
constexpr std::int32_t kQualityEchoBytes = 16;
constexpr int kQualityTimerMs = 5;
// Bar maxima in ms: over Bluetooth, and over the other links.
constexpr int kQualityMaxBluetoothMs = 900;
constexpr int kQualityMaxWiredMs = 200;
// The running average weighs each new speed one sixteenth.
constexpr std::int32_t kQualityAverageCount = 16;
constexpr std::uint32_t kQualityReconnectPauseMs = 1000;

class TKvalitaBTForm : public QDialog {
  Q_OBJECT

 public:
  explicit TKvalitaBTForm(QWidget* parent = nullptr);
  ~TKvalitaBTForm() override;

  // "Kvalita spojení" of the Gatel 2015 editor: tests the unit selected in
  // the main window's list; nothing without a selection. The caller holds no
  // device command while the window is open: each test takes its own. The
  // window shows over `opener`'s window (ExecFor).
  void OpenForSelectedUnit(QWidget* opener = nullptr);
  // One test.
  void Timer1Timer();
  void EndBtnClick();

  TGauge* Gauge1 = nullptr;
  TGauge* Gauge2 = nullptr;
  TGauge* Gauge3 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* EndBtn = nullptr;
  QTimer* Timer1 = nullptr;
  // The tested entry of UnitList, set by the opener.
  std::int32_t UnitIndex = -1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // After an unanswered test over Bluetooth.
  void Reconnect(const std::string& address);

  std::unique_ptr<Ui::TKvalitaBTForm> ui;
  std::int32_t DesignLeft = 0;
  std::int32_t DesignTop = 0;
  bool Busy = false;
  std::int32_t ErrorCount = 0;
  std::int32_t SpeedSum = 0;
  std::int32_t SpeedCount = 0;
  // A unit missing from the last search is reported once per opening.
  bool missingReported_ = false;
};

// Created at start with the other windows.
extern TKvalitaBTForm* KvalitaBTForm;
