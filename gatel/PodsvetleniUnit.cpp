/*
 * Builds the backlight dialog from its generated form, and clears the global pointer when the
 * dialog it names is destroyed.
 */
#include "gatel/PodsvetleniUnit.h"

#include "ui_PodsvetleniUnit.h"

TPodsvetleniForm* PodsvetleniForm = nullptr;

TPodsvetleniForm::TPodsvetleniForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPodsvetleniForm>()) {
  ui->setupUi(this);
}

TPodsvetleniForm::~TPodsvetleniForm() {
  if (PodsvetleniForm == this) PodsvetleniForm = nullptr;
}
