#include "readers/CteckaQuiboUnit.h"

#include <QPushButton>
#include <variant>

#include "editing/EditorCommand.h"
#include "app/EditorServices.h"
#include "data/UnitList.h"
#include "editing/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/UnitMemory.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "readers/FieldForm.h"
#include "readers/ReaderKit.h"
#include "readers/ReaderSession.h"
#include "ui_CteckaQuiboUnit.h"

TCteckaQuiboForm* CteckaQuiboForm = nullptr;

namespace {

constexpr std::int32_t kEepromBlock = 8;

using platform::ShowError;

TCteckaQuibo* RecordOf(std::int32_t index) {
  return UnitRecord<TCteckaQuibo>(index);
}

platform::FileDialogOptions SettingsFileDialog() {
  platform::FileDialogOptions options;
  options.filter = kQuiboFileFilter;
  options.defaultExt = kQuiboFileExt;
  return options;
}

}  // namespace

TCteckaQuiboForm::TCteckaQuiboForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaQuiboForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  connect(ui->ZmenitButton, &QPushButton::clicked, this, &TCteckaQuiboForm::ZmenitButtonClick);
  connect(ui->ReadButton, &QPushButton::clicked, this, &TCteckaQuiboForm::ReadButtonClick);
  connect(ui->WriteButton, &QPushButton::clicked, this, &TCteckaQuiboForm::WriteButtonClick);
  connect(ui->OpenButton, &QPushButton::clicked, this, &TCteckaQuiboForm::OpenButtonClick);
  connect(ui->SaveButton, &QPushButton::clicked, this, &TCteckaQuiboForm::SaveButtonClick);
  connect(ui->HWIDButton, &QPushButton::clicked, this, &TCteckaQuiboForm::HWIDButtonClick);
  connect(ui->ExistButton, &QPushButton::clicked, this, &TCteckaQuiboForm::ExistButtonClick);
  connect(ui->HelpButton, &QPushButton::clicked, this, &TCteckaQuiboForm::HelpButtonClick);
  // "Servis" and the four sound buttons are on the window but do nothing.
}

TCteckaQuiboForm::~TCteckaQuiboForm() {
  if (CteckaQuiboForm == this) CteckaQuiboForm = nullptr;
}


// ---- Record and controls -------------------------------------------------------------

void TCteckaQuiboForm::UnpackImage(TCteckaQuibo& record, std::span<const std::uint8_t> image) {
  UnpackQuiboImage(record, image);
}

QuiboImage TCteckaQuiboForm::PackImage(const TCteckaQuibo& record, std::uint8_t address) {
  return PackQuiboImage(record, address);
}

void TCteckaQuiboForm::ShowRecord(const TCteckaQuibo& record) {
  ShowFields(this, QuiboFields(), record);
}

void TCteckaQuiboForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

void TCteckaQuiboForm::ZmenitButtonClick() {
  ChangesAccepted = false;
  const auto index = SelectedEntryOfKind(this, dtCteckaQuibo);
  if (!index) return;
  // 255 is the PC's own bus address, and the address must be free in the list.
  std::int32_t id = 0;
  if (!ReadUnitIdField(ui->IDEdit, *index, UnitIdRule{}, id)) return;
  TCteckaQuibo record = *RecordOf(*index);
  if (!StoreFields(this, QuiboFields(), record)) return;
  TSeznamZarizeni& entry = *UnitEntry(*index);
  entry.ID = id;
  entry.DataZarizeni = record;
  ChangesAccepted = true;
  RefreshUnitLine(*index);
}

// ---- Device commands ------------------------------------------------------------------

void TCteckaQuiboForm::ReadButtonClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t id = entry->ID;
  std::string password = entry->Heslo;
  EditorCommand command(*this);
  if (!StartUnitConfiguration(this, id, dtCteckaQuibo, password)) return;
  CurrentProgress().SetText(kMsgReadingData);
  QuiboImage image{};
  if (ReadUnitMemoryCmd4(id, 0, kQuiboEepromBytes, kEepromBlock, image) < kQuiboEepromBytes) {
    command.Restore();
    ShowError(kMsgEepromReadFailed);
    return;
  }
  // Only the window shows what was read; "Změnit" stores it.
  TCteckaQuibo record = NewCteckaQuibo();
  UnpackImage(record, image);
  ShowRecord(record);
}

bool TCteckaQuiboForm::WriteEntry(std::int32_t index, std::int32_t startId, QWidget& window) {
  EditorCommand command(window);
  std::string password = UnitEntry(index)->Heslo;
  if (!StartUnitConfiguration(&window, startId, dtCteckaQuibo, password)) return false;
  TSeznamZarizeni& entry = *UnitEntry(index);
  CurrentProgress().SetText(kMsgWritingUnit);
  const QuiboImage image = PackImage(*RecordOf(index), static_cast<std::uint8_t>(entry.ID));
  // The first block carries the new address; the rest goes there.
  const std::int32_t written =
      WriteUnitMemoryCmd3(startId, 0, kQuiboEepromBytes, kEepromBlock, image);
  if (written < kQuiboEepromBytes) {
    KeepUnmovedAddress(index, startId, written >= kEepromBlock);
    command.Restore();
    ShowError(kMsgEepromWriteFailed + std::to_string(written));
    return false;
  }
  ResetUnit(entry.ID);
  return true;
}

void TCteckaQuiboForm::WriteButtonClick() {
  const std::int32_t index = SelectedUnitIndex();
  const TSeznamZarizeni* entry = UnitEntry(index);
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  // The unit still answers at the address the entry had before the change.
  const std::int32_t startId = entry->ID;
  ZmenitButtonClick();
  if (!ChangesAccepted) return;
  WriteEntry(index, startId, *this);
}

// The entry's own record is written, whatever the window shows.
void TCteckaQuiboForm::WriteFromList(int index) {
  OperationSucceeded = false;
  QWidget* main = MainWindow();
  if (!CheckSelectedHardware(cmConfigurator) || !RecordOf(index) || !main) return;
  OperationSucceeded = WriteEntry(index, UnitEntry(index)->ID, *main);
}

void TCteckaQuiboForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  QuiboImage eeprom{};
  if (ReadUnitMemoryCmd4(id, 0, kQuiboEepromBytes, kEepromBlock, eeprom) < kQuiboEepromBytes) {
    ShowError(kMsgEepromReadFailed);
    return;  // the entry keeps its record
  }
  TCteckaQuibo record = NewCteckaQuibo();
  UnpackImage(record, eeprom);
  entry.DataZarizeni = std::move(record);
  entry.Popis = "Čtečka Quibo";
}

void TCteckaQuiboForm::HWIDButtonClick() {
  AssignTypedUnitId(ui->IDEdit, dtCteckaQuibo, [this] { ZmenitButtonClick(); });
}

void TCteckaQuiboForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtCteckaQuibo);
}

void TCteckaQuiboForm::HelpButtonClick() {
  OpenHelpFile(this, kQuiboHelpFile);
}

// ---- Files ------------------------------------------------------------------------------

void TCteckaQuiboForm::SaveButtonClick() {
  std::string path;
  if (platform::CurrentDialogs().SaveFile(SettingsFileDialog(), path)) SaveSettings(path);
}

void TCteckaQuiboForm::OpenButtonClick() {
  std::string path;
  if (platform::CurrentDialogs().OpenFile(SettingsFileDialog(), path)) LoadSettings(path);
}

// Written fresh: a file of another reader's layout is replaced, not merged into.
void TCteckaQuiboForm::SaveSettings(const std::string& path) {
  platform::TIniFile ini = platform::TIniFile::FromText({});
  WriteFieldSettings(this, QuiboFields(), ini, kQuiboSection);
  std::string error;
  if (!platform::WriteFileAtomically(path, ini.ToText(), &error)) {
    platform::ShowMessage(kMsgSaveFailed, platform::MsgKind::Error, platform::mbOK);
  }
}

// A file of another reader's layout sets the controls whose keys it has, and
// says nothing.
void TCteckaQuiboForm::LoadSettings(const std::string& path) {
  const platform::TIniFile ini(path);
  ReadFieldSettings(this, QuiboFields(), ini, kQuiboSection);
}

const UnitKind& CteckaQuiboKind() {
  static const UnitKind kind{
      .typ = dtCteckaQuibo,
      .record = FindDeviceKind(dtCteckaQuibo),
      .editor = EditorWindow<CteckaQuiboForm>,
      .show = ShowReaderEditor<CteckaQuiboForm, TCteckaQuibo>,
      .addressChanged = ShowReaderUnitId<CteckaQuiboForm>,
      .read = TCteckaQuiboForm::ReadFromList,
      .write = WriteFromListIn<CteckaQuiboForm>,
  };
  return kind;
}
