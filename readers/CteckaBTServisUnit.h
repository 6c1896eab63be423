// The service console of a Bluetooth reader.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TCteckaBTServisForm;
}

class TCteckaBTServisForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCteckaBTServisForm(QWidget* parent = nullptr);
  ~TCteckaBTServisForm() override;

 private:
  std::unique_ptr<Ui::TCteckaBTServisForm> ui;
};

// Created at start with the other windows.
extern TCteckaBTServisForm* CteckaBTServisForm;
