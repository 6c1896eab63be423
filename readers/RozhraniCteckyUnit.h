// The editor window of a reader interface.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "comm/UnitMemory.h"
#include "readers/ReaderRecords.h"

namespace Ui {
class TRozhraniCteckyForm;
}

class TRozhraniCteckyForm : public QWidget {
  Q_OBJECT

 public:
  explicit TRozhraniCteckyForm(QWidget* parent = nullptr);
  ~TRozhraniCteckyForm() override;

  // Shows a record in the window's controls; nothing is sent.
  void ShowRecord(const TRozhraniCtecky& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);

  // The challenge-response login to the reader interface at bus address id;
  // true when the unit accepted the password.
  bool RequestAccess(int id, const std::string& password, bool showErrors);
  // The record from a memory image (EEPROM 96 bytes, FLASH 256 bytes); bytes
  // the image does not hold count as 0.
  static void UnpackImage(TRozhraniCtecky& record, const TDevMemory& image);

 private:
  std::unique_ptr<Ui::TRozhraniCteckyForm> ui;
};

// Created at start with the other windows.
extern TRozhraniCteckyForm* RozhraniCteckyForm;
