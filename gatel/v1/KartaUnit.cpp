/*
 * Card dialog of the first-generation editor: a combo box picks the role and a line edit takes the
 * card ID. Each change of either control reruns Edit1Change, which enables OK only when the
 * upper-cased text is all hex digits of the length the role needs. OK accepts and BitBtn2 rejects,
 * and the dialog is placed on the main window's monitor when shown.
 */
#include "gatel/v1/KartaUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cctype>

#include "editing/EditorServices.h"
#include "ui_KartaUnit.h"

TKartaForm* KartaForm = nullptr;

namespace {

constexpr int kCardDigits = 10;
constexpr int kIButtonDigits = 12;

}  // namespace

TKartaForm::TKartaForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TKartaForm>()) {
  ui->setupUi(this);
  VyberKarty = ui->VyberKarty;
  Edit1 = ui->Edit1;
  OKButton = ui->OKButton;
  BitBtn2 = ui->BitBtn2;
  DesignLeft = property("DesignLeft").toInt();
  DesignTop = property("DesignTop").toInt();
  // The dialog starts on the first role with OK disabled until a valid ID is typed.
  VyberKarty->setCurrentIndex(0);
  OKButton->setEnabled(false);
  connect(VyberKarty, &QComboBox::currentIndexChanged, this, [this] { Edit1Change(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TKartaForm::~TKartaForm() {
  if (KartaForm == this) KartaForm = nullptr;
}

const std::vector<std::string>& TKartaForm::RoleItems() {
  static const std::vector<std::string> items{
      "Karta",          "iButton",    "Master karta", "Master iButton", "Delete karta",
      "Delete iButton", "Read karta", "Read iButton", "Access karta",   "Access iButton"};
  return items;
}

// For example, "00a1b2c3d4" with "Karta" (index 0) is 10 hex digits and enables OK; with "iButton"
// (index 1) it needs 12 and disables it. Empty text passes the hex test but fails the length test.
void TKartaForm::Edit1Change() {
  const std::string s = Edit1->text().toUpper().toStdString();
  const int wanted = VyberKarty->currentIndex() % 2 == 0 ? kCardDigits : kIButtonDigits;
  const bool hex = std::all_of(s.begin(), s.end(),
                               [](unsigned char c) { return std::isxdigit(c) != 0; });
  OKButton->setEnabled(static_cast<int>(s.size()) == wanted && hex);
}

// Without editor services the dialog is shown where the ui file put it.
void TKartaForm::showEvent(QShowEvent* event) {
  if (CurrentEditorServices())
    CurrentEditorServices()->PlaceFormOnMainFormMonitor(this, DesignLeft, DesignTop);
  QDialog::showEvent(event);
}
