// The card dialog of the first-generation Gatel editor ("Vlastnosti karty"):
// a role and a card ID of 10 (cards) or 12 (iButtons) hex digits.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TKartaForm;
}

class TKartaForm : public QDialog {
  Q_OBJECT

 public:
  explicit TKartaForm(QWidget* parent = nullptr);
  ~TKartaForm() override;

  // The combo's items in their order: the card kinds at even, iButtons at odd indexes.
  static const std::vector<std::string>& RoleItems();
  // OK is enabled for 10 hex digits with a card kind and 12 with an iButton kind.
  void Edit1Change();

  QComboBox* VyberKarty = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* BitBtn2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TKartaForm> ui;
  int DesignLeft = 0;
  int DesignTop = 0;
};

// Created at start with the other windows.
extern TKartaForm* KartaForm;
