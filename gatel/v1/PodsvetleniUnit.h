// The backlight and proximity dialog of a first-generation Gatel unit on
// USB: the unit's live proximity value on a gauge, and the thresholds, the
// measuring time and the backlight time set directly in the unit and copied
// into the editor's configuration tab.
#pragma once

#include <QColor>
#include <QDialog>
#include <memory>

class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class TGauge3D;

namespace Ui {
class TPodsvetleniForm;
}

constexpr int kPodsvetleniTimerMs = 200;
// The gauge while the unit answers, and while it does not.
inline const QColor kProximityForeColor{0x00, 0xFF, 0x00};  // clLime
inline const QColor kProximityBackColor{0x00, 0x80, 0xFF};  // $FF8000
inline const QColor kProximityIdleFore{0x80, 0x80, 0x80};   // clGray
inline const QColor kProximityIdleBack{0xC0, 0xC0, 0xC0};   // clSilver

// A percentage as a track-bar position (0..255) and back, each to the nearest
// integer with an exact half going to the even neighbour.
int PercentToPosition(int percent);
int PositionToPercent(int position);
// A track-bar position in the scale of the measuring time, as the unit takes it.
int ThresholdForUnit(int measuringTime, int position);

class TPodsvetleniForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPodsvetleniForm(QWidget* parent = nullptr);
  ~TPodsvetleniForm() override;

  // Shown modally by the editor's "Podsvětlení". The caller holds no device
  // command while the dialog is open: each exchange takes its own.
  int Execute();

  void VypnutiEditChange();
  void ZapnutiEditChange();
  void VypnutiTBChange();
  void ZapnutiTBChange();
  void DobaEditChange();
  void DobaTBChange();
  void BitBtn3Click();
  void NastavitBtnClick();
  void Timer1Timer();

  TGauge3D* Gauge3D1 = nullptr;
  QSpinBox* VypnutiEdit = nullptr;
  QSlider* VypnutiTB = nullptr;
  QSpinBox* ZapnutiEdit = nullptr;
  QSlider* ZapnutiTB = nullptr;
  QSpinBox* DobaEdit = nullptr;
  QSlider* DobaTB = nullptr;
  QSpinBox* CasEdit = nullptr;
  QPushButton* NastavitBtn = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void ShowLive(int maximum, int value);
  void ShowIdle();

  std::unique_ptr<Ui::TPodsvetleniForm> ui;
  int DesignLeft = 0;
  int DesignTop = 0;
  bool busy_ = false;
};

// Created at start with the other windows.
extern TPodsvetleniForm* PodsvetleniForm;
