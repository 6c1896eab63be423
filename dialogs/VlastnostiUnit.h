// The login dialog: the password a unit asks for and, through the
// configurator, the code-table file that goes with it. It is created once and
// keeps what was typed between uses.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/ReaderImage.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TVlastnostiForm;
}

inline constexpr char kCodeTableFilter[] = "Kódové tabulky|*.CodeTable";
inline constexpr char kCodeTableExt[] = "CodeTable";

class TVlastnostiForm : public QDialog {
  Q_OBJECT

 public:
  explicit TVlastnostiForm(QWidget* parent = nullptr);
  ~TVlastnostiForm() override;

  void SelectBtnClick();
  void OKBtnClick();

  std::string Password() const;
  // The code-table controls, which only a login through the configurator
  // uses: shown and enabled, or hidden and disabled.
  void SetCodeTableEnabled(bool enabled);

  QLabel* Label3 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* HesloEdit = nullptr;
  QLabel* STLabel = nullptr;
  QLineEdit* CodeTableEdit = nullptr;
  QPushButton* SelectBtn = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QLabel* Image1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();

  std::unique_ptr<Ui::TVlastnostiForm> ui;
  // None: the dialog opens centred over the main window.
  std::optional<QPoint> DesignPosition;
};

// Created at start with the other windows.
extern TVlastnostiForm* VlastnostiForm;
// VlastnostiForm, made now when the program has not made it yet.
TVlastnostiForm& LoginDialog();
