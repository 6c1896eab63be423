// A text-log window with a text area and a save button.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TTextLogForm;
}

class TTextLogForm : public QWidget {
  Q_OBJECT

 public:
  explicit TTextLogForm(QWidget* parent = nullptr);
  ~TTextLogForm() override;

 private:
  std::unique_ptr<Ui::TTextLogForm> ui;
};

// Created at start with the other windows.
extern TTextLogForm* TextLogForm;
