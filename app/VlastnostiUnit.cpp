/*
 * The dialog is built from its designed UI. The global is cleared only when it names the destroyed
 * instance.
 */
#include "app/VlastnostiUnit.h"

#include "ui_VlastnostiUnit.h"

TVlastnostiForm* VlastnostiForm = nullptr;

TVlastnostiForm::TVlastnostiForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVlastnostiForm>()) {
  ui->setupUi(this);
}

TVlastnostiForm::~TVlastnostiForm() {
  if (VlastnostiForm == this) VlastnostiForm = nullptr;
}
