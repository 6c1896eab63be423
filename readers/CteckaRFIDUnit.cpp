#include "readers/CteckaRFIDUnit.h"

#include "ui_CteckaRFIDUnit.h"

TCteckaRFIDForm* CteckaRFIDForm = nullptr;

TCteckaRFIDForm::TCteckaRFIDForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaRFIDForm>()) {
  ui->setupUi(this);
}

TCteckaRFIDForm::~TCteckaRFIDForm() {
  if (CteckaRFIDForm == this) CteckaRFIDForm = nullptr;
}
