// The editor window of a first-generation Gatel unit.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TGatelForm;
}

class TGatelForm : public QWidget {
  Q_OBJECT

 public:
  explicit TGatelForm(QWidget* parent = nullptr);
  ~TGatelForm() override;

  // Fills the window from UnitList[index] without talking to the unit.
  void ShowUnitData(int index);

  // The configuration read and the writes of UnitList[index]: each sets
  // OperationSucceeded and returns it.
  bool ReadConfiguration(int index);
  bool WriteConfiguration(int index);
  bool WriteCards(int index);
  // These replace the entry's card list, record list or code table and leave
  // OperationSucceeded alone; true when the entry was replaced.
  bool ReadCards(int index);
  bool ReadRecords(int index);
  bool ReadCodeTable(int index);
  // Ends configuration mode on the direct USB link; the time left of the
  // answer wait, which callers ignore.
  int EndConfiguration();

 private:
  std::unique_ptr<Ui::TGatelForm> ui;
};

// Created at start with the other windows.
extern TGatelForm* GatelForm;
