// The editor window of a Quibo reader.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TCteckaQuiboForm;
}

class TCteckaQuiboForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCteckaQuiboForm(QWidget* parent = nullptr);
  ~TCteckaQuiboForm() override;

 private:
  std::unique_ptr<Ui::TCteckaQuiboForm> ui;
};

// Created at start with the other windows.
extern TCteckaQuiboForm* CteckaQuiboForm;
