#include "readers/CteckaQuiboUnit.h"

#include "ui_CteckaQuiboUnit.h"

TCteckaQuiboForm* CteckaQuiboForm = nullptr;

TCteckaQuiboForm::TCteckaQuiboForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaQuiboForm>()) {
  ui->setupUi(this);
}

TCteckaQuiboForm::~TCteckaQuiboForm() {
  if (CteckaQuiboForm == this) CteckaQuiboForm = nullptr;
}
