// The dialog that adds a unit to the unit list by hand.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TAddForm;
}

// The device kind of each item of the dialog's type list, in order.
inline constexpr std::int32_t kAddFormKinds[] = {39, 50, 55, 57, 58, 47, 60, 61};

class TAddForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAddForm(QWidget* parent = nullptr);
  ~TAddForm() override;

  // OK: appends the unit when its ID is usable and closes; otherwise says
  // why and stays open.
  void BitBtn1Click();

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

 private:
  std::unique_ptr<Ui::TAddForm> ui;
};

// Created at start with the other windows.
extern TAddForm* AddForm;
