/*
 * Builds the card dialog from its generated form, and clears the global pointer only when that
 * pointer names this dialog.
 */
#include "gatel/Karta2015Unit.h"

#include "ui_Karta2015Unit.h"

TKarta2015Form* Karta2015Form = nullptr;

TKarta2015Form::TKarta2015Form(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TKarta2015Form>()) {
  ui->setupUi(this);
}

TKarta2015Form::~TKarta2015Form() {
  if (Karta2015Form == this) Karta2015Form = nullptr;
}
