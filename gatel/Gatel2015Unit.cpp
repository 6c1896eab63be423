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

// Filled by the editor's own work; until then the window shows nothing.
void TGatel2015Form::ShowUnitData(int /*index*/) {}

// Filled by the editor's own work; until then the window has no such edit.
void TGatel2015Form::SetPouzitCtecku(int /*value*/) {}

void TGatel2015Form::SetPrivateConfiguration(const TKonfigurace& configuration) {
  Konfigurace = configuration;
}

// Filled by the editor's own work; until then no access is granted.
void TGatel2015Form::ObtainAccess(int /*index*/, int /*level*/) {
  AccessStatus = 0;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadConfiguration(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is written.
bool TGatel2015Form::WriteConfiguration(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is written.
bool TGatel2015Form::WriteCards(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is written.
bool TGatel2015Form::WriteCodeTable(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadCards(int /*index*/) {
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadRecords(int /*index*/) {
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatel2015Form::ReadCodeTable(int /*index*/) {
  return false;
}

// Filled by the editor's own work; until then nothing is sent.
void TGatel2015Form::ZapomenoutBtnClick() {}
