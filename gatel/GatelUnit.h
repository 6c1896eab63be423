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

  // Reads of the unit at UnitList[index] into its entry; each sets
  // OperationSucceeded and returns it.
  bool ReadConfiguration(int index);
  bool ReadCards(int index);
  bool ReadRecords(int index);
  bool ReadCodeTable(int index);

 private:
  std::unique_ptr<Ui::TGatelForm> ui;
};

// Created at start with the other windows.
extern TGatelForm* GatelForm;
