/*
 * Builds the card dialog's generated form; destroying the dialog the global names resets that
 * global.
 */
#include "gatel/KartaUnit.h"

#include "ui_KartaUnit.h"

TKartaForm* KartaForm = nullptr;

TKartaForm::TKartaForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TKartaForm>()) {
  ui->setupUi(this);
}

TKartaForm::~TKartaForm() {
  if (KartaForm == this) KartaForm = nullptr;
}
