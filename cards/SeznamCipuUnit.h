// The list of chips presented to a PN512 reader.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TSeznamCipuForm;
}

class TSeznamCipuForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSeznamCipuForm(QWidget* parent = nullptr);
  ~TSeznamCipuForm() override;

 private:
  std::unique_ptr<Ui::TSeznamCipuForm> ui;
};

// Created at start with the other windows.
extern TSeznamCipuForm* SeznamCipuForm;
