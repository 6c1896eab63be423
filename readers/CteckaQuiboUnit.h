// The editor window of a Quibo reader.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>

#include "readers/ReaderRecords.h"

namespace Ui {
class TCteckaQuiboForm;
}

class TCteckaQuiboForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaQuiboForm(QWidget* parent = nullptr);
  ~TCteckaQuiboForm() override;

  // Shows a record in the window's controls; nothing is sent.
  void ShowRecord(const TCteckaQuibo& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);

  // The eight settings from bytes 1 to 8 of the unit's 9-byte EEPROM image
  // (byte 0 is its bus address); bytes the image does not hold count as 0.
  static void UnpackImage(TCteckaQuibo& record, std::span<const std::uint8_t> image);

 private:
  std::unique_ptr<Ui::TCteckaQuiboForm> ui;
};

// Created at start with the other windows.
extern TCteckaQuiboForm* CteckaQuiboForm;

struct UnitKind;
// The Quibo reader's entry of the unit-kind registry.
const UnitKind& CteckaQuiboKind();
