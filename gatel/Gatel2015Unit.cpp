#include "gatel/Gatel2015Unit.h"

#include "ui_Gatel2015Unit.h"

TGatel2015Form* Gatel2015Form = nullptr;

TGatel2015Form::TGatel2015Form(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TGatel2015Form>()) {
  ui->setupUi(this);
}

TGatel2015Form::~TGatel2015Form() {
  if (Gatel2015Form == this) Gatel2015Form = nullptr;
}
