#include "app/BTWaitUnit.h"

#include "ui_BTWaitUnit.h"

TBTWaitForm* BTWaitForm = nullptr;

TBTWaitForm::TBTWaitForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TBTWaitForm>()) {
  ui->setupUi(this);
}

TBTWaitForm::~TBTWaitForm() {
  if (BTWaitForm == this) BTWaitForm = nullptr;
}
