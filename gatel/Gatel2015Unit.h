// The editor window of a Gatel 2015 unit.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TGatel2015Form;
}

class TGatel2015Form : public QWidget {
  Q_OBJECT

 public:
  explicit TGatel2015Form(QWidget* parent = nullptr);
  ~TGatel2015Form() override;

  // Reads of the unit at UnitList[index] into its entry; each sets
  // OperationSucceeded and returns it.
  bool ReadConfiguration(int index);
  bool ReadCards(int index);
  bool ReadRecords(int index);
  bool ReadCodeTable(int index);

 private:
  std::unique_ptr<Ui::TGatel2015Form> ui;
};

// Created at start with the other windows.
extern TGatel2015Form* Gatel2015Form;
