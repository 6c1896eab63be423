#include "gatel/GatelUnit.h"

#include "ui_GatelUnit.h"

TGatelForm* GatelForm = nullptr;

TGatelForm::TGatelForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TGatelForm>()) {
  ui->setupUi(this);
}

TGatelForm::~TGatelForm() {
  if (GatelForm == this) GatelForm = nullptr;
}
