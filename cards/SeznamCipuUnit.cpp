#include "cards/SeznamCipuUnit.h"

#include "ui_SeznamCipuUnit.h"

TSeznamCipuForm* SeznamCipuForm = nullptr;

TSeznamCipuForm::TSeznamCipuForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSeznamCipuForm>()) {
  ui->setupUi(this);
}

TSeznamCipuForm::~TSeznamCipuForm() {
  if (SeznamCipuForm == this) SeznamCipuForm = nullptr;
}
