// The editor window of a Halvo unit.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class THalvoForm;
}

class THalvoForm : public QWidget {
  Q_OBJECT

 public:
  explicit THalvoForm(QWidget* parent = nullptr);
  ~THalvoForm() override;

 private:
  std::unique_ptr<Ui::THalvoForm> ui;
};

// Created at start with the other windows.
extern THalvoForm* HalvoForm;
