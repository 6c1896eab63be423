// The waiting window shown while the Bluetooth search runs.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TBTWaitForm;
}

class TBTWaitForm : public QWidget {
  Q_OBJECT

 public:
  explicit TBTWaitForm(QWidget* parent = nullptr);
  ~TBTWaitForm() override;

 private:
  std::unique_ptr<Ui::TBTWaitForm> ui;
};

// Created at start with the other windows.
extern TBTWaitForm* BTWaitForm;
