#include "cards/CteckaPN512ServisUnit.h"

#include "ui_CteckaPN512ServisUnit.h"

TCteckaPN512ServisForm* CteckaPN512ServisForm = nullptr;

TCteckaPN512ServisForm::TCteckaPN512ServisForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCteckaPN512ServisForm>()) {
  ui->setupUi(this);
}

TCteckaPN512ServisForm::~TCteckaPN512ServisForm() {
  if (CteckaPN512ServisForm == this) CteckaPN512ServisForm = nullptr;
}
