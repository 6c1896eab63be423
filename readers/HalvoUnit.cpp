#include "readers/HalvoUnit.h"

#include <algorithm>

#include "app/Login.h"
#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "readers/ReaderKit.h"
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

void THalvoForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable(index).Load();
  if (!HalvoForm || !HalvoForm->ObtainAccess(id)) return;
  THalvo record = FreshReaderRecord(NewHalvo(), entry);
  TDevMemory image;
  if (!HalvoForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  if (image.FLASH.size() >= kCodeTableSize) {
    std::copy_n(image.FLASH.begin(), kCodeTableSize, record.CodeTable.begin());
    CurrentCodeTable = record.CodeTable;
  }
  entry.Heslo = record.Heslo;
  entry.Popis = record.Popis;
  entry.DataZarizeni = std::move(record);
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

const UnitKind& HalvoKind() {
  static const UnitKind kind{
      .typ = dtHalvo,
      .record = FindDeviceKind(dtHalvo),
      .editor = EditorWindow<HalvoForm>,
      .show = ShowReaderEditor<HalvoForm, THalvo>,
      .addressChanged = ShowReaderUnitId<HalvoForm>,
      .read = THalvoForm::ReadFromList,
      .write = WriteFromListIn<HalvoForm>,
  };
  return kind;
}
