// The backlight and proximity dialog of a first-generation Gatel unit.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPodsvetleniForm;
}

class TPodsvetleniForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPodsvetleniForm(QWidget* parent = nullptr);
  ~TPodsvetleniForm() override;

 private:
  std::unique_ptr<Ui::TPodsvetleniForm> ui;
};

// Created at start with the other windows.
extern TPodsvetleniForm* PodsvetleniForm;
