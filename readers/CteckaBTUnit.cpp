#include "readers/CteckaBTUnit.h"

#include "app/Login.h"
#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "readers/ReaderKit.h"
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

void TCteckaBTForm::ReadFromList(int index) {
  if (!CteckaBTForm) return;
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable table(index);
  table.Load();
  int access = 0;
  bool abandoned = false;
  do {
    access = CteckaBTForm->RequestAccess(id, AccessPassword, false);
    CteckaBTForm->LoginLevel = access;
    if (access == 0 && !table.AskDialog(true)) abandoned = true;
  } while (access <= 0 && !abandoned);
  if (abandoned) return;
  table.Granted();
  TCteckaBT record = FreshReaderRecord(NewCteckaBT(), entry);
  TDevMemory image;
  if (!CteckaBTForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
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

const UnitKind& CteckaBTKind() {
  static const UnitKind kind{
      .typ = dtCteckaBluetooth,
      .record = FindDeviceKind(dtCteckaBluetooth),
      .editor = EditorWindow<CteckaBTForm>,
      .show = ShowReaderEditor<CteckaBTForm, TCteckaBT>,
      .addressChanged = ShowReaderUnitId<CteckaBTForm>,
      .read = TCteckaBTForm::ReadFromList,
      .write = WriteFromListIn<CteckaBTForm>,
      .endConfiguration = [](std::int32_t id) { return LeaveConfigMode(id) == brOK; },
  };
  return kind;
}
