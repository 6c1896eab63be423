#include "readers/CteckaBTServisUnit.h"

#include "ui_CteckaBTServisUnit.h"

TCteckaBTServisForm* CteckaBTServisForm = nullptr;

TCteckaBTServisForm::TCteckaBTServisForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCteckaBTServisForm>()) {
  ui->setupUi(this);
}

TCteckaBTServisForm::~TCteckaBTServisForm() {
  if (CteckaBTServisForm == this) CteckaBTServisForm = nullptr;
}
