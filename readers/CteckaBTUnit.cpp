#include "readers/CteckaBTUnit.h"

#include "ui_CteckaBTUnit.h"

TCteckaBTForm* CteckaBTForm = nullptr;

TCteckaBTForm::TCteckaBTForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaBTForm>()) {
  ui->setupUi(this);
}

TCteckaBTForm::~TCteckaBTForm() {
  if (CteckaBTForm == this) CteckaBTForm = nullptr;
}
