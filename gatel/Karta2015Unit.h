// The card dialog of the Gatel 2015 editor.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TKarta2015Form;
}

class TKarta2015Form : public QDialog {
  Q_OBJECT

 public:
  explicit TKarta2015Form(QWidget* parent = nullptr);
  ~TKarta2015Form() override;

 private:
  std::unique_ptr<Ui::TKarta2015Form> ui;
};

// Created at start with the other windows.
extern TKarta2015Form* Karta2015Form;
