#include "readers/CteckaRFIDUnit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <string>
#include <utility>

#include "editing/EditorCommand.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "editing/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "data/CteckaRFIDImage.h"
#include "readers/FieldForm.h"
#include "data/ReaderImage.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaRFIDUnit.h"

TCteckaRFIDForm* CteckaRFIDForm = nullptr;

namespace {

// The readers' transfer: 32-byte blocks, the rest of the EEPROM after a new
// login at the new address, FLASH blocks answered 14, the closing block at 255.
constexpr ReaderImageSizes kImages{kRfidEepromBytes, kRfidEepromEncipheredBytes, kRfidFlashBytes};
constexpr char kCodeTableSection[] = "Ctecka";
constexpr char kCodeTableKey[] = "CodeTable";
constexpr char kIdKey[] = "IDEdit";

TCteckaRFID* RecordOf(std::int32_t index) {
  return UnitRecord<TCteckaRFID>(index);
}

}  // namespace

TCteckaRFIDForm::TCteckaRFIDForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaRFIDForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  session_.LoginPassword = AccessPassword;
  const std::array<std::pair<QPushButton*, void (TCteckaRFIDForm::*)()>, 11> buttons{{
      {ui->ZmenitButton, &TCteckaRFIDForm::ZmenitButtonClick},
      {ui->ReadButton, &TCteckaRFIDForm::ReadButtonClick},
      {ui->WriteButton, &TCteckaRFIDForm::WriteButtonClick},
      {ui->OpenButton, &TCteckaRFIDForm::OpenButtonClick},
      {ui->SaveButton, &TCteckaRFIDForm::SaveButtonClick},
      {ui->LoadSTBtn, &TCteckaRFIDForm::LoadSTBtnClick},
      {ui->SaveSTBtn, &TCteckaRFIDForm::SaveSTBtnClick},
      {ui->PristupBtn, &TCteckaRFIDForm::PristupBtnClick},
      {ui->HWIDButton, &TCteckaRFIDForm::HWIDButtonClick},
      {ui->ExistButton, &TCteckaRFIDForm::ExistButtonClick},
      {ui->HelpButton, &TCteckaRFIDForm::HelpButtonClick},
  }};
  for (const auto& [button, handler] : buttons)
    connect(button, &QPushButton::clicked, this, handler);
  const std::array<std::pair<QPushButton*, QLineEdit*>, 3> sounds{{
      {ui->SpeedButton1, ui->sndOpenEdit},
      {ui->SpeedButton2, ui->sndDeniedEdit},
      {ui->sndAutoOpenSB, ui->sndAutoOpenEdit},
  }};
  for (const auto& [button, edit] : sounds) {
    QLineEdit* target = edit;
    connect(button, &QPushButton::clicked, this, [this, target] { ChooseSoundFor(this, target); });
  }
}

TCteckaRFIDForm::~TCteckaRFIDForm() {
  if (CteckaRFIDForm == this) CteckaRFIDForm = nullptr;
}

// ---- Record and controls -------------------------------------------------------------

void TCteckaRFIDForm::UnpackImage(TCteckaRFID& record, const TDevMemory& image) {
  UnpackCteckaRFIDImage(record, image);
}

void TCteckaRFIDForm::PackImage(const TCteckaRFID& record, TDevMemory& image) {
  image = PackCteckaRFIDImage(record);
}

void TCteckaRFIDForm::ShowRecord(const TCteckaRFID& record) {
  shown_ = record;
  ShowFields(this, CteckaRFIDFields(), record);
  // The entry's table, not the one the record carries, is the unit's as far as
  // the list knows.
  if (const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex())) {
    CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  }
}

void TCteckaRFIDForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

void TCteckaRFIDForm::ZmenitButtonClick() {
  ChangesAccepted = false;
  const auto index = SelectedEntryOfKind(this, dtCteckaRFID);
  if (!index) return;
  std::int32_t id = 0;
  if (!ReadUnitIdField(ui->IDEdit, *index, UnitIdRule{}, id)) return;
  // A list item without a value of its own ("Neznámý") and the option bits
  // no check box shows keep what the window was shown.
  TCteckaRFID record = shown_;
  if (!StoreFields(this, CteckaRFIDFields(), record)) return;
  KeepBitsWithoutBox(CteckaRFIDFields(), shown_, record);
  record.CodeTable = CurrentCodeTable;
  TSeznamZarizeni& entry = *UnitEntry(*index);
  entry.Popis = record.Popis;
  entry.Heslo = record.Heslo;
  entry.ID = id;
  shown_ = record;
  entry.DataZarizeni = std::move(record);
  ChangesAccepted = true;
  RefreshUnitLine(*index);
}

// ---- The session ------------------------------------------------------------------------

bool TCteckaRFIDForm::ObtainAccess(int id) {
  return session_.ObtainAccess(id);
}

bool TCteckaRFIDForm::ReadDeviceMemory(int id, bool showProgress, TDevMemory& image) {
  const SessionProgress steps = showProgress ? SessionProgress{} : SessionProgress::Silent(false);
  return session_.ReadDeviceMemory(id, steps, this, kImages, image);
}

bool TCteckaRFIDForm::WriteDeviceMemory(int oldId, int newId, bool showProgress,
                                        const TCteckaRFID& record, bool* moved) {
  SessionProgress steps;
  steps.giveBack = showProgress;
  TDevMemory image;
  PackImage(record, image);
  if (!session_.WriteDeviceMemory(oldId, newId, steps, this, kImages, std::move(image), moved)) {
    return false;
  }
  OperationSucceeded = true;
  return true;
}

bool TCteckaRFIDForm::WriteEntry(std::int32_t index, std::int32_t startId) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const TCteckaRFID record = *RecordOf(index);
  bool moved = false;
  if (!WriteDeviceMemory(startId, entry.ID, true, record, &moved)) {
    KeepUnmovedAddress(index, startId, moved);
    return false;
  }
  entry.CodeTable = record.CodeTable;
  return true;
}

void TCteckaRFIDForm::ReadButtonClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t id = entry->ID;
  std::string password = entry->Heslo;
  EditorCommand command(*this);
  if (!StartUnitConfiguration(this, id, dtCteckaRFID, password)) return;
  if (session_.RequestAccess(id, ui->HesloEdit->text().toStdString(), true, this) == 0) return;
  TDevMemory image;
  if (!ReadDeviceMemory(id, true, image)) return;
  TCteckaRFID record = NewCteckaRFID();
  UnpackImage(record, image);
  ShowRecord(record);
  // The window now holds the unit's own table, read just now; "Změnit" keeps it.
  CurrentCodeTable = record.CodeTable;
  session_.LoginPassword = record.Heslo;
}

void TCteckaRFIDForm::WriteButtonClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t index = SelectedUnitIndex();
  const std::int32_t startId = entry->ID;
  std::string password = entry->Heslo;
  ZmenitButtonClick();
  if (!ChangesAccepted) return;
  EditorCommand command(*this);
  if (!StartUnitConfiguration(this, startId, dtCteckaRFID, password)) return;
  if (session_.RequestAccess(startId, session_.LoginPassword, false, nullptr) == 0 &&
      session_.RequestAccess(startId, ui->HesloEdit->text().toStdString(), true, this) == 0) {
    return;
  }
  WriteEntry(index, startId);
}

void TCteckaRFIDForm::WriteFromList(int index) {
  OperationSucceeded = false;
  QWidget* main = MainWindow();
  const TSeznamZarizeni* entry = UnitEntry(index);
  const TCteckaRFID* record = RecordOf(index);
  if (!CheckSelectedHardware(cmConfigurator) || !record || !main) return;
  const std::int32_t id = entry->ID;
  const std::string ownPassword = record->Heslo;
  std::string password = entry->Heslo;
  EditorCommand command(*main);
  if (!StartUnitConfiguration(main, id, dtCteckaRFID, password)) return;
  CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  // The unit's own password first; a cancelled login loop ends the write.
  if (!session_.ObtainAccess(id, ownPassword, index)) return;
  WriteEntry(index, id);
}

void TCteckaRFIDForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable(index).Load();
  // The login gives the entry a table chosen in its dialog.
  if (!CteckaRFIDForm || !CteckaRFIDForm->session_.ObtainAccess(id, {}, index)) return;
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
    // The typed password reaches the entry only through a read that succeeds.
    password = VlastnostiForm->Password();
  }
  TDevMemory image;
  if (!CteckaRFIDForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  CteckaRFIDForm->session_.LoginPassword = record.Heslo;
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

void TCteckaRFIDForm::PristupBtnClick() {
  ClearSelectedUnitCodeTable(this, dtCteckaRFID);
}

void TCteckaRFIDForm::HWIDButtonClick() {
  AssignTypedUnitId(ui->IDEdit, dtCteckaRFID, [this] { ZmenitButtonClick(); });
}

void TCteckaRFIDForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtCteckaRFID);
}

// ---- Files ------------------------------------------------------------------------------

void TCteckaRFIDForm::LoadSTBtnClick() {
  LoadCodeTableFile("Načíst šifrovací tabulku");
}

void TCteckaRFIDForm::SaveSTBtnClick() {
  SaveCodeTableFile("Uložit šifrovací tabulku");
}

void TCteckaRFIDForm::SaveButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kRfidFileFilter;
  options.defaultExt = kRfidFileExt;
  std::string path;
  if (platform::CurrentDialogs().SaveFile(options, path)) SaveSettings(path);
}

void TCteckaRFIDForm::OpenButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kRfidFileFilter;
  options.defaultExt = kRfidFileExt;
  std::string path;
  if (platform::CurrentDialogs().OpenFile(options, path)) LoadSettings(path);
}

void TCteckaRFIDForm::SaveSettings(const std::string& path) {
  // Written fresh: the readers that share the extension keep other layouts.
  platform::TIniFile ini(path);
  for (const std::string& section : ini.ReadSections()) ini.EraseSection(section);
  WriteFieldSetting(ini, kRfidConfigSection, kIdKey, ui->IDEdit);
  WriteFieldSettings(this, CteckaRFIDFields(), ini, kRfidConfigSection);
  ini.WriteString(kCodeTableSection, kCodeTableKey, CodeTableToHex(CurrentCodeTable));
  if (!ini.UpdateFile()) {
    platform::ShowMessage(kMsgSaveFailed, platform::MsgKind::Error, platform::mbOK);
  }
}

void TCteckaRFIDForm::LoadSettings(const std::string& path) {
  // A file of another reader's layout gives only the keys it shares.
  const platform::TIniFile ini(path);
  ReadFieldSetting(ini, kRfidConfigSection, kIdKey, ui->IDEdit);
  ReadFieldSettings(this, CteckaRFIDFields(), ini, kRfidConfigSection);
  ReadCodeTableKey(ini, kCodeTableSection, kCodeTableKey, CurrentCodeTable);
}

void TCteckaRFIDForm::HelpButtonClick() {
  OpenEditorHelp(this, kRfidHelpFolder,
                 ui->PageControl1->tabText(ui->PageControl1->currentIndex()).toStdString());
}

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
