// The card dialog of the first-generation Gatel editor.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TKartaForm;
}

class TKartaForm : public QDialog {
  Q_OBJECT

 public:
  explicit TKartaForm(QWidget* parent = nullptr);
  ~TKartaForm() override;

 private:
  std::unique_ptr<Ui::TKartaForm> ui;
};

// Created at start with the other windows.
extern TKartaForm* KartaForm;
