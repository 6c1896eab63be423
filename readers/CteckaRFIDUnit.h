// The editor window of an RFID reader.
#pragma once

#include <QWidget>
#include <memory>

#include "comm/UnitMemory.h"
#include "readers/ReaderRecords.h"

namespace Ui {
class TCteckaRFIDForm;
}

class TCteckaRFIDForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaRFIDForm(QWidget* parent = nullptr);
  ~TCteckaRFIDForm() override;

  // Shows a record in the window's controls; nothing is sent.
  void ShowRecord(const TCteckaRFID& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);

  // The login to the unit at bus address id; true when it was accepted.
  bool ObtainAccess(int id);
  // EEPROM and code table of the unit; false (image emptied) after a
  // failure, which it reports itself.
  bool ReadDeviceMemory(int id, bool windowHandling, TDevMemory& image);
  static void UnpackImage(TCteckaRFID& record, const TDevMemory& image);

 private:
  std::unique_ptr<Ui::TCteckaRFIDForm> ui;
};

// Created at start with the other windows.
extern TCteckaRFIDForm* CteckaRFIDForm;

struct UnitKind;
// The RFID reader's entry of the unit-kind registry.
const UnitKind& CteckaRFIDKind();
