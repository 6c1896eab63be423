#include "gatel/GatelUnit.h"

#include "app/UnitList.h"
#include "ui_GatelUnit.h"

TGatelForm* GatelForm = nullptr;

TGatelForm::TGatelForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TGatelForm>()) {
  ui->setupUi(this);
}

TGatelForm::~TGatelForm() {
  if (GatelForm == this) GatelForm = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void TGatelForm::ShowUnitData(int /*index*/) {}

// Filled by the editor's own work; until then nothing is read.
bool TGatelForm::ReadConfiguration(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is written.
bool TGatelForm::WriteConfiguration(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is written.
bool TGatelForm::WriteCards(int /*index*/) {
  OperationSucceeded = false;
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatelForm::ReadCards(int /*index*/) {
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatelForm::ReadRecords(int /*index*/) {
  return false;
}

// Filled by the editor's own work; until then nothing is read.
bool TGatelForm::ReadCodeTable(int /*index*/) {
  return false;
}

// Filled by the editor's own work; until then nothing is sent.
int TGatelForm::EndConfiguration() {
  return 0;
}
