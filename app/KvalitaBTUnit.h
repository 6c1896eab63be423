// The link-quality test of a Gatel 2015 unit.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TKvalitaBTForm;
}

class TKvalitaBTForm : public QDialog {
  Q_OBJECT

 public:
  explicit TKvalitaBTForm(QWidget* parent = nullptr);
  ~TKvalitaBTForm() override;

 private:
  std::unique_ptr<Ui::TKvalitaBTForm> ui;
};

// Created at start with the other windows.
extern TKvalitaBTForm* KvalitaBTForm;
