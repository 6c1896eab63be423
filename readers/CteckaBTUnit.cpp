#include "readers/CteckaBTUnit.h"

#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "ui_CteckaBTUnit.h"

TCteckaBTForm* CteckaBTForm = nullptr;

TCteckaBTForm::TCteckaBTForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaBTForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
}

TCteckaBTForm::~TCteckaBTForm() {
  if (CteckaBTForm == this) CteckaBTForm = nullptr;
}

// Filled by the editor's own work; until then the window shows nothing.
void TCteckaBTForm::ShowRecord(const TCteckaBT& /*record*/) {}

// Filled by the editor's own work; until then the window has no IDEdit.
void TCteckaBTForm::SetUnitId(int /*id*/) {}

// Filled by the editor's own work; until then nothing is written.
void TCteckaBTForm::WriteFromList(int /*index*/) {
  OperationSucceeded = false;
}

// Filled by the editor's own work; until then the unit is not read.
int TCteckaBTForm::RequestAccess(int /*id*/, const std::string& /*password*/, bool /*showErrors*/) {
  return 0;
}

// Filled by the editor's own work; until then the unit is not read.
bool TCteckaBTForm::ReadDeviceMemory(int /*id*/, bool /*windowHandling*/, TDevMemory& image) {
  image = TDevMemory{};
  return false;
}

// Filled by the editor's own work; until then the record keeps what it holds.
void TCteckaBTForm::UnpackImage(TCteckaBT& /*record*/, const TDevMemory& /*image*/) {}
