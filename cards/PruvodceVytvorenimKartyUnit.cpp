#include "cards/PruvodceVytvorenimKartyUnit.h"

#include "ui_PruvodceVytvorenimKartyUnit.h"

TPruvodceVytvorenimKartyForm* PruvodceVytvorenimKartyForm = nullptr;

TPruvodceVytvorenimKartyForm::TPruvodceVytvorenimKartyForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPruvodceVytvorenimKartyForm>()) {
  ui->setupUi(this);
}

TPruvodceVytvorenimKartyForm::~TPruvodceVytvorenimKartyForm() {
  if (PruvodceVytvorenimKartyForm == this) PruvodceVytvorenimKartyForm = nullptr;
}
