#include "readers/CteckaRFIDUnit.h"

#include <string>

#include "app/Login.h"
#include "app/UnitList.h"
#include "app/VlastnostiUnit.h"
#include "app/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "readers/ReaderKit.h"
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

void TCteckaRFIDForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  // The editor's login gives the entry a table chosen in its dialog.
  LoginCodeTable(index).Load();
  if (!CteckaRFIDForm || !CteckaRFIDForm->ObtainAccess(id)) return;
  TCteckaRFID record = FreshReaderRecord(NewCteckaRFID(), entry);
  // Without configuration mode the read still goes on.
  std::string password = entry.Heslo;
  BusResult mode = EnterConfigMode(id);
  while (mode == brPasswordRequired) {
    mode = EnterConfigModeWithPassword(id, password);
    if (mode != brPasswordRequired) break;
    if (!VlastnostiForm) break;
    VlastnostiForm->SetCodeTableEnabled(false);
    if (VlastnostiForm->exec() != QDialog::Accepted) break;
    password = VlastnostiForm->Password();
    entry.Heslo = password;
  }
  TDevMemory image;
  if (!CteckaRFIDForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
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

const UnitKind& CteckaRFIDKind() {
  static const UnitKind kind{
      .typ = dtCteckaRFID,
      .record = FindDeviceKind(dtCteckaRFID),
      .editor = EditorWindow<CteckaRFIDForm>,
      .show = ShowReaderEditor<CteckaRFIDForm, TCteckaRFID>,
      .addressChanged = ShowReaderUnitId<CteckaRFIDForm>,
      .read = TCteckaRFIDForm::ReadFromList,
      .write = WriteFromListIn<CteckaRFIDForm>,
  };
  return kind;
}
