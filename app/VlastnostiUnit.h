// The login dialog: the password a unit asks for.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TVlastnostiForm;
}

class TVlastnostiForm : public QDialog {
  Q_OBJECT

 public:
  explicit TVlastnostiForm(QWidget* parent = nullptr);
  ~TVlastnostiForm() override;

 private:
  std::unique_ptr<Ui::TVlastnostiForm> ui;
};

// Created at start with the other windows.
extern TVlastnostiForm* VlastnostiForm;
