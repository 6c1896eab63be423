// The service window of a PN512 reader.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TCteckaPN512ServisForm;
}

class TCteckaPN512ServisForm : public QDialog {
  Q_OBJECT

 public:
  explicit TCteckaPN512ServisForm(QWidget* parent = nullptr);
  ~TCteckaPN512ServisForm() override;

 private:
  std::unique_ptr<Ui::TCteckaPN512ServisForm> ui;
};

// Created at start with the other windows.
extern TCteckaPN512ServisForm* CteckaPN512ServisForm;
