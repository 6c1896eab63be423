// The card-creation wizard.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TPruvodceVytvorenimKartyForm;
}

class TPruvodceVytvorenimKartyForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPruvodceVytvorenimKartyForm(QWidget* parent = nullptr);
  ~TPruvodceVytvorenimKartyForm() override;

 private:
  std::unique_ptr<Ui::TPruvodceVytvorenimKartyForm> ui;
};

// Created at start with the other windows.
extern TPruvodceVytvorenimKartyForm* PruvodceVytvorenimKartyForm;
