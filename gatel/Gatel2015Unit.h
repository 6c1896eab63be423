// The editor window of a Gatel 2015 unit.
#pragma once

#include <QWidget>
#include <memory>

#include "gatel/Konfigurace.h"

namespace Ui {
class TGatel2015Form;
}

class TGatel2015Form : public QWidget {
  Q_OBJECT

 public:
  explicit TGatel2015Form(QWidget* parent = nullptr);
  ~TGatel2015Form() override;

  // Fills the window from UnitList[index] without talking to the unit.
  void ShowUnitData(int index);
  // The card reader the window's "Použít čtečku" spin edit names.
  void SetPouzitCtecku(int value);
  // The configuration the encoder writes: the main window's runs put the
  // entry's configuration here before they write a unit.
  void SetPrivateConfiguration(const TKonfigurace& configuration);

  // Logs in to UnitList[index] over USB or Bluetooth until the granted level
  // reaches `level` or the user gives up; the caller reads AccessStatus.
  void ObtainAccess(int index, int level);

  // The configuration read and the writes of UnitList[index]: each sets
  // OperationSucceeded and returns it.
  bool ReadConfiguration(int index);
  bool WriteConfiguration(int index);
  bool WriteCards(int index);
  bool WriteCodeTable(int index);
  // These replace the entry's card list, record list or code table and leave
  // OperationSucceeded alone; true when the entry was replaced.
  bool ReadCards(int index);
  bool ReadRecords(int index);
  bool ReadCodeTable(int index);

  // "Konec konfigurace": the selected unit leaves configuration mode.
  void ZapomenoutBtnClick();

 private:
  std::unique_ptr<Ui::TGatel2015Form> ui;
  // The editor's private configuration copy.
  TKonfigurace Konfigurace;
};

// Created at start with the other windows.
extern TGatel2015Form* Gatel2015Form;
