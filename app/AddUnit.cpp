#include "app/AddUnit.h"

#include "ui_AddUnit.h"

TAddForm* AddForm = nullptr;

TAddForm::TAddForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAddForm>()) {
  ui->setupUi(this);
}

TAddForm::~TAddForm() {
  if (AddForm == this) AddForm = nullptr;
}
