#include "readers/HalvoUnit.h"

#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "ui_HalvoUnit.h"

THalvoForm* HalvoForm = nullptr;

THalvoForm::THalvoForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::THalvoForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
}

THalvoForm::~THalvoForm() {
  if (HalvoForm == this) HalvoForm = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void THalvoForm::ShowRecord(const THalvo& /*record*/) {}

// Filled by the editor's own work; until then the window has no IDEdit.
void THalvoForm::SetUnitId(int /*id*/) {}

// Filled by the editor's own work; until then nothing is written.
void THalvoForm::WriteFromList(int /*index*/) {
  OperationSucceeded = false;
}

// Filled by the editor's own work; until then the unit is not read.
bool THalvoForm::ObtainAccess(int /*id*/) {
  return false;
}

// Filled by the editor's own work; until then the unit is not read.
bool THalvoForm::ReadDeviceMemory(int /*id*/, bool /*windowHandling*/, TDevMemory& image) {
  image = TDevMemory{};
  return false;
}

// Filled by the editor's own work; until then the record keeps what it holds.
void THalvoForm::UnpackImage(THalvo& /*record*/, const TDevMemory& /*image*/) {}
