#include "readers/CteckaRFIDUnit.h"

#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "ui_CteckaRFIDUnit.h"

TCteckaRFIDForm* CteckaRFIDForm = nullptr;

TCteckaRFIDForm::TCteckaRFIDForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaRFIDForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
}

TCteckaRFIDForm::~TCteckaRFIDForm() {
  if (CteckaRFIDForm == this) CteckaRFIDForm = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void TCteckaRFIDForm::ShowRecord(const TCteckaRFID& /*record*/) {}

// Filled by the editor's own work; until then the window has no IDEdit.
void TCteckaRFIDForm::SetUnitId(int /*id*/) {}

// Filled by the editor's own work; until then nothing is written.
void TCteckaRFIDForm::WriteFromList(int /*index*/) {
  OperationSucceeded = false;
}

// Filled by the editor's own work; until then the unit is not read.
bool TCteckaRFIDForm::ObtainAccess(int /*id*/) {
  return false;
}

// Filled by the editor's own work; until then the unit is not read.
bool TCteckaRFIDForm::ReadDeviceMemory(int /*id*/, bool /*windowHandling*/, TDevMemory& image) {
  image = TDevMemory{};
  return false;
}

// Filled by the editor's own work; until then the record keeps what it holds.
void TCteckaRFIDForm::UnpackImage(TCteckaRFID& /*record*/, const TDevMemory& /*image*/) {}
