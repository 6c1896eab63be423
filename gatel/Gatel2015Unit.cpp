#include "gatel/Gatel2015Unit.h"

#include "app/UnitList.h"
#include "ui_Gatel2015Unit.h"

TGatel2015Form* Gatel2015Form = nullptr;

TGatel2015Form::TGatel2015Form(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TGatel2015Form>()) {
  ui->setupUi(this);
}

TGatel2015Form::~TGatel2015Form() {
  if (Gatel2015Form == this) Gatel2015Form = nullptr;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadConfiguration(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadCards(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadRecords(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadCodeTable(int /*index*/) {
  OperationSucceeded = false;
  return false;
}
