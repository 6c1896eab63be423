// The editor window of a Bluetooth reader.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TCteckaBTForm;
}

class TCteckaBTForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaBTForm(QWidget* parent = nullptr);
  ~TCteckaBTForm() override;

 private:
  std::unique_ptr<Ui::TCteckaBTForm> ui;
};

// Created at start with the other windows.
extern TCteckaBTForm* CteckaBTForm;
