/*
 * Edits a Quibo reader. The window shows one unit-list entry's record in its controls, and
 * "Změnit" stores the controls back into that entry. The read and write buttons move the record
 * between the window or entry and the unit's EEPROM over the bus, in blocks of kEepromBlock bytes,
 * through image helpers that put the unit's bus address in front of the settings. ReadFromList and
 * WriteFromList serve the list-wide runs and work on the entry directly, and CteckaQuiboKind
 * registers them under dtCteckaQuibo. Settings files hold only the controls' values.
 */
#include "readers/CteckaQuiboUnit.h"

#include <QPushButton>
#include <variant>

#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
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
#include "editing/FieldForm.h"
#include "readers/ReaderCommands.h"
#include "readers/ReaderKit.h"
#include "readers/ReaderSession.h"
#include "ui_CteckaQuiboUnit.h"

// Points at the one window; the destructor resets it, so other code can test it for null once the
// window is gone.
TCteckaQuiboForm* CteckaQuiboForm = nullptr;

namespace {

// The bus transfer's block size in bytes, for both reads and writes.
constexpr std::int32_t kEepromBlock = 8;

using platform::ShowError;

// Can be null: WriteFromList checks it before writing.
TCteckaQuibo* RecordOf(std::int32_t index) {
  return UnitRecord<TCteckaQuibo>(index);
}

}  // namespace

TCteckaQuiboForm::TCteckaQuiboForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaQuiboForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  ConnectButtons(this, {
                           {ui->ZmenitButton, &TCteckaQuiboForm::ZmenitButtonClick},
                           {ui->ReadButton, &TCteckaQuiboForm::ReadButtonClick},
                           {ui->WriteButton, &TCteckaQuiboForm::WriteButtonClick},
                           {ui->OpenButton, &TCteckaQuiboForm::OpenButtonClick},
                           {ui->SaveButton, &TCteckaQuiboForm::SaveButtonClick},
                           {ui->HWIDButton, &TCteckaQuiboForm::HWIDButtonClick},
                           {ui->ExistButton, &TCteckaQuiboForm::ExistButtonClick},
                           {ui->HelpButton, &TCteckaQuiboForm::HelpButtonClick},
                       });
  // "Servis" and the four sound buttons are on the window but do nothing.
}

TCteckaQuiboForm::~TCteckaQuiboForm() {
  // Cleared only when it still points at this window, so destroying some other instance leaves the
  // live window registered.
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
  // 255 is the PC's own bus address, and the address must be free in the list.
  const auto change =
      BeginEntryChange(this, dtCteckaQuibo, ui->IDEdit, UnitIdRule{}, ChangesAccepted);
  if (!change) return;
  // The change starts from the entry's stored record rather than from what was last shown, so
  // values no control holds keep the entry's own values.
  TCteckaQuibo record = *RecordOf(change->index);
  if (!StoreFields(this, QuiboFields(), record)) return;
  // EntryTexts::Keep is passed here, unlike the RFID window, which passes Take.
  FinishEntryChange(*change, std::move(record), EntryTexts::Keep, ChangesAccepted);
}

// ---- Device commands ------------------------------------------------------------------

void TCteckaQuiboForm::ReadButtonClick() {
  ReadSelectedUnit(*this, dtCteckaQuibo, [this](std::int32_t id, EditorCommand& command) {
    CurrentProgress().SetText(kMsgReadingData);
    QuiboImage image{};
    // The call returns the number of bytes it got; anything short of the full image counts as a
    // failure, and nothing is shown.
    if (ReadUnitMemoryCmd4(id, 0, kQuiboEepromBytes, kEepromBlock, image) < kQuiboEepromBytes) {
      command.Restore();
      ShowError(kMsgEepromReadFailed);
      return;
    }
    // Only the window shows what was read; "Změnit" stores it.
    TCteckaQuibo record = NewCteckaQuibo();
    UnpackImage(record, image);
    ShowRecord(record);
  });
}

bool TCteckaQuiboForm::WriteEntry(std::int32_t index, std::int32_t startId,
                                  EditorCommand& command) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  CurrentProgress().SetText(kMsgWritingUnit);
  // The image carries the entry's (possibly new) ID, while the transfer goes to startId, where the
  // unit still answers.
  const QuiboImage image = PackImage(*RecordOf(index), static_cast<std::uint8_t>(entry.ID));
  // The first block carries the new address; the rest goes there.
  const std::int32_t written =
      WriteUnitMemoryCmd3(startId, 0, kQuiboEepromBytes, kEepromBlock, image);
  if (written < kQuiboEepromBytes) {
    // The third argument tells whether the first block got through. With blocks of 8, a count of 8
    // or more means the unit already took the new address; a count below 8 means it still answers
    // at startId.
    KeepUnmovedAddress(index, startId, written >= kEepromBlock);
    command.Restore();
    ShowError(kMsgEepromWriteFailed + std::to_string(written));
    return false;
  }
  // The reset goes to the new address, since after a full write the unit answers there.
  ResetUnit(entry.ID);
  return true;
}

void TCteckaQuiboForm::WriteButtonClick() {
  // The reader asks for no login.
  WriteSelectedUnit(
      *this, dtCteckaQuibo,
      [this] {
        ZmenitButtonClick();
        return ChangesAccepted;
      },
      [](std::int32_t) { return true; },
      [this](std::int32_t index, std::int32_t startId, EditorCommand& command) {
        // Its result is dropped; on failure WriteEntry has already restored the command and shown
        // the error.
        WriteEntry(index, startId, command);
      });
}

// The entry's own record is written, whatever the window shows.
void TCteckaQuiboForm::WriteFromList(int index) {
  // Set false first, so every early return below reports a failed write.
  OperationSucceeded = false;
  QWidget* main = MainWindow();
  if (!CheckSelectedHardware(cmConfigurator) || !RecordOf(index) || !main) return;
  EditorCommand command(*main);
  const std::int32_t id = UnitEntry(index)->ID;
  std::string password = UnitEntry(index)->Heslo;
  if (!StartUnitConfiguration(main, id, dtCteckaQuibo, password)) return;
  // The start address is the entry's own ID, so the unit does not move to another address.
  OperationSucceeded = WriteEntry(index, id, command);
}

void TCteckaQuiboForm::ReadFromList(int index) {
  // Needs no login and no window. The entry is changed only after the full EEPROM was read.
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
  // The entry's description is replaced with this fixed text on each successful read.
  entry.Popis = "Čtečka Quibo";
}

void TCteckaQuiboForm::HWIDButtonClick() {
  // The callback runs "Změnit", so the assigned ID goes straight into the entry.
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
  SaveSettingsFile(kQuiboFileFilter, kQuiboFileExt,
                   [this](const auto& path) { SaveSettings(path); });
}

void TCteckaQuiboForm::OpenButtonClick() {
  OpenSettingsFile(kQuiboFileFilter, kQuiboFileExt,
                   [this](const auto& path) { LoadSettings(path); });
}

// Written fresh: a file of another reader's layout is replaced, not merged into.
void TCteckaQuiboForm::SaveSettings(const std::string& path) {
  // Starts from an empty file, so no keys are carried over from a file already at that path.
  platform::TIniFile ini = platform::TIniFile::FromText({});
  WriteFieldSettings(this, QuiboFields(), ini, kQuiboSection);
  WriteSettingsFile(path, ini);
}

// A file of another reader's layout sets the controls whose keys it has, and
// says nothing.
void TCteckaQuiboForm::LoadSettings(const std::string& path) {
  const std::optional<platform::TIniFile> ini = ReadSettingsFile(path, kMsgNotQuiboFile);
  // An empty optional means ReadSettingsFile refused the file and reported it, so the controls
  // stay as they were.
  if (ini) ReadFieldSettings(this, QuiboFields(), *ini, kQuiboSection);
}

const UnitKind& CteckaQuiboKind() {
  // Built once, on the first call. Reads use the static ReadFromList; writes go through the window
  // via WriteFromListIn.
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
