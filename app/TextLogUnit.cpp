#include "app/TextLogUnit.h"

#include "ui_TextLogUnit.h"

TTextLogForm* TextLogForm = nullptr;

TTextLogForm::TTextLogForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TTextLogForm>()) {
  ui->setupUi(this);
}

TTextLogForm::~TTextLogForm() {
  if (TextLogForm == this) TextLogForm = nullptr;
}
