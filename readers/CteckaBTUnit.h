// The editor window of a Bluetooth reader.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "comm/UnitMemory.h"
#include "readers/ReaderRecords.h"

namespace Ui {
class TCteckaBTForm;
}

class TCteckaBTForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaBTForm(QWidget* parent = nullptr);
  ~TCteckaBTForm() override;

  // Shows a record in the window's controls; nothing is sent.
  void ShowRecord(const TCteckaBT& record);
  // The bus address the window's IDEdit shows.
  void SetUnitId(int id);
  // The write run's write of UnitList[index] into its unit; the outcome is
  // left in OperationSucceeded.
  void WriteFromList(int index);
  // The read run's read of UnitList[index] from its unit, login included;
  // works also while the window does not exist.
  static void ReadFromList(int index);

  // The login to the reader at bus address id: 1 a plain session, 2 an
  // enciphered one, 0 refused or failed.
  int RequestAccess(int id, const std::string& password, bool showErrors);
  // EEPROM, code table and code list of the reader; false (image emptied)
  // after a failure, which it reports itself.
  bool ReadDeviceMemory(int id, bool windowHandling, TDevMemory& image);
  static void UnpackImage(TCteckaBT& record, const TDevMemory& image);

  // The answer of the last login (RequestAccess).
  int LoginLevel = 0;

 private:
  std::unique_ptr<Ui::TCteckaBTForm> ui;
};

// Created at start with the other windows.
extern TCteckaBTForm* CteckaBTForm;

struct UnitKind;
// The Bluetooth reader's entry of the unit-kind registry.
const UnitKind& CteckaBTKind();
