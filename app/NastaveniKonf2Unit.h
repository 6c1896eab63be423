// The settings window of the second configurator model: the comparison voltage
// and the input divider of the bus line it listens to, and the check that the
// hardware selection runs on a configurator v2 it has just opened.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "comm/ConfiguratorProtocol.h"

class QComboBox;
class QDoubleSpinBox;

namespace Ui {
class TVorlenKonfigurator2SetForm;
}

inline constexpr double kVoltageStep = 5 * 0.03125;  // volts per voltage code
// The setting frame carries round(value × 256 / 5) in one byte: at most this.
inline constexpr double kMaxComparisonVoltage = 255.0 * 5 / 256;

// The two kinds of line the program knows (`RychleCB` items).
inline constexpr int kQuickDigital = 0;  // "Digitál - Vorlen"
inline constexpr int kQuickKalmo = 1;    // "Kalmo"
inline constexpr double kDigitalVoltage = 2.5;
inline constexpr double kKalmoVoltage = 2.03125;
inline constexpr int kDigitalDivider = 0;  // "100%"
inline constexpr int kKalmoDivider = 1;    // "50%"

// The line setting byte taken apart.
struct LineSetting {
  double voltage;  // comparison voltage in volts
  int divider;     // `DelickaCB` item
};
LineSetting DecodeLineSetting(std::uint8_t byte);

class TVorlenKonfigurator2SetForm : public QDialog {
  Q_OBJECT

 public:
  explicit TVorlenKonfigurator2SetForm(QWidget* parent = nullptr);
  ~TVorlenKonfigurator2SetForm() override;

  QDoubleSpinBox* RefEdit = nullptr;
  QComboBox* DelickaCB = nullptr;
  QComboBox* RychleCB = nullptr;

  // Puts the settings of the quick choice `item` into the controls.
  void ApplyQuickSetting(int item);

  void RychleCBChange();
  void BitBtn1Click();
  void BitBtn3Click();

  std::int32_t DesignLeft = 0;
  std::int32_t DesignTop = 0;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();

  std::unique_ptr<Ui::TVorlenKonfigurator2SetForm> ui;
};

// Created at start with the other windows.
extern TVorlenKonfigurator2SetForm* VorlenKonfigurator2SetForm;

// True when the settings of the open configurator do not suit the line it
// measures; false also when the settings cannot be read or the line stays
// below 3 V.
bool CheckConfiguratorLine();
// Measures the line and puts the suitable settings into the window's controls;
// nothing is sent.
void AdjustConfiguratorLine(TVorlenKonfigurator2SetForm* window);
