#include "cards/CteckaPN512Unit.h"

#include "ui_CteckaPN512Unit.h"

TCteckaPN512Form* CteckaPN512Form = nullptr;

TCteckaPN512Form::TCteckaPN512Form(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaPN512Form>()) {
  ui->setupUi(this);
}

TCteckaPN512Form::~TCteckaPN512Form() {
  if (CteckaPN512Form == this) CteckaPN512Form = nullptr;
}
