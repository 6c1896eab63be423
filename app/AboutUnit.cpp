#include "app/AboutUnit.h"

#include "ui_AboutUnit.h"

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutForm>()) {
  ui->setupUi(this);
}

TAboutForm::~TAboutForm() {
  if (AboutForm == this) AboutForm = nullptr;
}
