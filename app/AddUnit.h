// The dialog that adds a unit to the unit list by hand.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAddForm;
}

class TAddForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAddForm(QWidget* parent = nullptr);
  ~TAddForm() override;

 private:
  std::unique_ptr<Ui::TAddForm> ui;
};

// Created at start with the other windows.
extern TAddForm* AddForm;
