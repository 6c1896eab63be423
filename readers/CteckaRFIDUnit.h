// The editor window of an RFID reader.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TCteckaRFIDForm;
}

class TCteckaRFIDForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaRFIDForm(QWidget* parent = nullptr);
  ~TCteckaRFIDForm() override;

 private:
  std::unique_ptr<Ui::TCteckaRFIDForm> ui;
};

// Created at start with the other windows.
extern TCteckaRFIDForm* CteckaRFIDForm;
