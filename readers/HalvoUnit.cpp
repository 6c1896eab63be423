#include "readers/HalvoUnit.h"

#include "ui_HalvoUnit.h"

THalvoForm* HalvoForm = nullptr;

THalvoForm::THalvoForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::THalvoForm>()) {
  ui->setupUi(this);
}

THalvoForm::~THalvoForm() {
  if (HalvoForm == this) HalvoForm = nullptr;
}
