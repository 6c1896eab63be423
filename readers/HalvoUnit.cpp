#include "readers/HalvoUnit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <variant>

#include "editing/EditorCommand.h"
#include "app/EditorServices.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "editing/WindowPlacement.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/ReaderLogin.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "readers/FieldForm.h"
#include "data/HalvoImage.h"
#include "data/ReaderImage.h"
#include "readers/ReaderKit.h"
#include "ui_HalvoUnit.h"

THalvoForm* HalvoForm = nullptr;

namespace {

// The Halvo moves its images in 32-byte blocks, acknowledges its FLASH blocks
// with kind 14 and answers at its new address after a new login there.
constexpr ReaderImageSizes kHalvoImages{kHalvoEepromBytes, kHalvoEncipheredEepromBytes,
                                        kHalvoFlashBytes};
constexpr char kCodeTableKey[] = "CodeTable";
constexpr char kIdKey[] = "IDEdit";

THalvo* RecordOf(std::int32_t index) {
  return UnitRecord<THalvo>(index);
}

SessionProgress Steps(bool showProgress) {
  SessionProgress steps;
  steps.giveBack = showProgress;
  return steps;
}

}  // namespace

THalvoForm::THalvoForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::THalvoForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  connect(ui->ZmenitButton, &QPushButton::clicked, this, &THalvoForm::ZmenitButtonClick);
  connect(ui->ReadButton, &QPushButton::clicked, this, &THalvoForm::ReadButtonClick);
  connect(ui->WriteButton, &QPushButton::clicked, this, &THalvoForm::WriteButtonClick);
  connect(ui->OpenButton, &QPushButton::clicked, this, &THalvoForm::OpenButtonClick);
  connect(ui->SaveButton, &QPushButton::clicked, this, &THalvoForm::SaveButtonClick);
  connect(ui->LoadSTBtn, &QPushButton::clicked, this, &THalvoForm::LoadSTBtnClick);
  connect(ui->SaveSTBtn, &QPushButton::clicked, this, &THalvoForm::SaveSTBtnClick);
  connect(ui->PristupBtn, &QPushButton::clicked, this, &THalvoForm::PristupBtnClick);
  connect(ui->HWIDButton, &QPushButton::clicked, this, &THalvoForm::HWIDButtonClick);
  connect(ui->ExistButton, &QPushButton::clicked, this, &THalvoForm::ExistButtonClick);
  connect(ui->HelpButton, &QPushButton::clicked, this, &THalvoForm::HelpButtonClick);
}

THalvoForm::~THalvoForm() {
  if (HalvoForm == this) HalvoForm = nullptr;
}

// ---- Record and controls -------------------------------------------------------------

void THalvoForm::UnpackImage(THalvo& record, const TDevMemory& image) {
  UnpackHalvoImage(record, image);
}

void THalvoForm::PackImage(const THalvo& record, TDevMemory& image) {
  image = PackHalvoImage(record);
}

void THalvoForm::ShowRecord(const THalvo& record) {
  ShowFields(this, HalvoFields(), record);
  // The entry's table, not the one the record carries, is the unit's as far as
  // the list knows.
  if (const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex())) {
    CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  }
}

void THalvoForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

void THalvoForm::ZmenitButtonClick() {
  ChangesAccepted = false;
  const auto index = SelectedEntryOfKind(this, dtHalvo);
  if (!index) return;
  std::int32_t id = 0;
  if (!ReadUnitIdField(ui->IDEdit, *index, UnitIdRule{}, id)) return;
  // Every field comes from the window: nothing of the old record survives.
  THalvo record;
  if (!StoreFields(this, HalvoFields(), record)) return;
  record.CodeTable = CurrentCodeTable;
  TSeznamZarizeni& entry = *UnitEntry(*index);
  entry.ID = id;
  entry.DataZarizeni = std::move(record);
  ChangesAccepted = true;
  RefreshUnitLine(*index);
}

// ---- The session -----------------------------------------------------------------------

bool THalvoForm::ObtainAccess(int id, const std::optional<std::string>& ownPassword,
                              int entryIndex) {
  return session_.ObtainAccess(id, ownPassword, entryIndex);
}

bool THalvoForm::ReadDeviceMemory(int id, bool showProgress, TDevMemory& image) {
  const SessionProgress steps = showProgress ? Steps(true) : SessionProgress::Silent(false);
  return session_.ReadDeviceMemory(id, steps, this, kHalvoImages, image);
}

bool THalvoForm::WriteDeviceMemory(int oldId, int newId, bool showProgress, const THalvo& record,
                                   QWidget* window, bool* moved) {
  TDevMemory image;
  PackImage(record, image);
  return session_.WriteDeviceMemory(oldId, newId, Steps(showProgress), window, kHalvoImages,
                                    std::move(image), moved);
}

// ---- Device commands ------------------------------------------------------------------

void THalvoForm::ReadButtonClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t id = entry->ID;
  std::string password = entry->Heslo;
  EditorCommand command(*this);
  if (!StartUnitConfiguration(this, id, dtHalvo, password)) return;
  if (session_.RequestAccess(id, ui->HesloEdit->text().toStdString(), true, this) == 0) return;
  TDevMemory image;
  if (!ReadDeviceMemory(id, true, image)) return;
  THalvo record = NewHalvo();
  UnpackImage(record, image);
  ShowRecord(record);
  session_.LoginPassword = record.Heslo;
  // The window now holds the unit's own table, read just now; "Změnit" keeps it.
  CurrentCodeTable = record.CodeTable;
}

bool THalvoForm::WriteEntry(std::int32_t index, std::int32_t startId, QWidget* window) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const THalvo record = *RecordOf(index);
  bool moved = false;
  if (!WriteDeviceMemory(startId, entry.ID, true, record, window, &moved)) {
    KeepUnmovedAddress(index, startId, moved);
    return false;
  }
  entry.CodeTable = record.CodeTable;
  return true;
}

void THalvoForm::WriteButtonClick() {
  const std::int32_t index = SelectedUnitIndex();
  const TSeznamZarizeni* entry = UnitEntry(index);
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t startId = entry->ID;
  std::string password = entry->Heslo;
  ZmenitButtonClick();
  if (!ChangesAccepted) return;
  EditorCommand command(*this);
  if (!StartUnitConfiguration(this, startId, dtHalvo, password)) return;
  if (session_.RequestAccess(startId, session_.LoginPassword, false, this) == 0 &&
      session_.RequestAccess(startId, ui->HesloEdit->text().toStdString(), true, this) == 0) {
    return;
  }
  if (WriteEntry(index, startId, this)) RefreshUnitLine(index);
}

void THalvoForm::WriteFromList(int index) {
  OperationSucceeded = false;
  QWidget* main = MainWindow();
  const TSeznamZarizeni* entry = UnitEntry(index);
  if (!CheckSelectedHardware(cmConfigurator) || !RecordOf(index) || !main) return;
  const std::int32_t id = entry->ID;
  const std::string ownPassword = RecordOf(index)->Heslo;
  std::string password = entry->Heslo;
  EditorCommand command(*main);
  if (!StartUnitConfiguration(main, id, dtHalvo, password)) return;
  CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  if (!ObtainAccess(id, ownPassword, index)) return;
  OperationSucceeded = WriteEntry(index, id, main);
}

void THalvoForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable(index).Load();
  if (!HalvoForm || !HalvoForm->ObtainAccess(id, std::nullopt, index)) return;
  THalvo record = FreshReaderRecord(NewHalvo(), entry);
  TDevMemory image;
  if (!HalvoForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  HalvoForm->session_.LoginPassword = record.Heslo;
  CurrentCodeTable = record.CodeTable;
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

void THalvoForm::PristupBtnClick() {
  ClearSelectedUnitCodeTable(this, dtHalvo);
}

void THalvoForm::HWIDButtonClick() {
  AssignTypedUnitId(ui->IDEdit, dtHalvo, [this] { ZmenitButtonClick(); });
}

void THalvoForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtHalvo);
}

// ---- Files ------------------------------------------------------------------------------

void THalvoForm::LoadSTBtnClick() {
  LoadCodeTableFile("Načíst šifrovací tabulku");
}

void THalvoForm::SaveSTBtnClick() {
  SaveCodeTableFile("Uložit šifrovací tabulku");
}

void THalvoForm::SaveButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kHalvoFileFilter;
  options.defaultExt = kHalvoFileExt;
  std::string path;
  if (platform::CurrentDialogs().SaveFile(options, path)) SaveSettings(path);
}

void THalvoForm::OpenButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kHalvoFileFilter;
  options.defaultExt = kHalvoFileExt;
  std::string path;
  if (platform::CurrentDialogs().OpenFile(options, path)) LoadSettings(path);
}

void THalvoForm::SaveSettings(const std::string& path) {
  // Written fresh: nothing of an older file stays.
  platform::TIniFile ini(path);
  for (const std::string& section : ini.ReadSections()) ini.EraseSection(section);
  ini.WriteString(SheetCaptionOf(ui->IDEdit), kIdKey, ui->IDEdit->text().toStdString());
  WriteFieldSettingsByTab(this, HalvoFields(), ini);
  ini.WriteString(kHalvoSection, kCodeTableKey, CodeTableToHex(CurrentCodeTable));
  if (!ini.UpdateFile()) {
    platform::ShowMessage(kMsgSaveFailed, platform::MsgKind::Error, platform::mbOK);
  }
}

void THalvoForm::LoadSettings(const std::string& path) {
  const platform::TIniFile ini(path);
  bool known = ini.SectionExists(kHalvoSection);
  for (int i = 0; i < ui->PageControl1->count(); ++i) {
    known = known || ini.SectionExists(ui->PageControl1->tabText(i).toStdString());
  }
  if (!known) {
    platform::ShowMessage(kMsgNotHalvoFile, platform::MsgKind::Error, platform::mbOK);
    return;
  }
  ReadFieldSetting(ini, SheetCaptionOf(ui->IDEdit), kIdKey, ui->IDEdit);
  ReadFieldSettingsByTab(this, HalvoFields(), ini);
  ReadCodeTableKey(ini, kHalvoSection, kCodeTableKey, CurrentCodeTable);
}

void THalvoForm::HelpButtonClick() {
  OpenEditorHelp(this, kHalvoHelpFolder,
                 ui->PageControl1->tabText(ui->PageControl1->currentIndex()).toStdString());
}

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
