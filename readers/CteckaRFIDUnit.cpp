/*
 * Edits an RFID reader whose unit needs a login. The window keeps shown_, the last record it was
 * shown or read. "Změnit" merges the controls into a copy of shown_ and stores it in the entry, so
 * settings without a control and the code table survive the edit. Reads and writes go through
 * session_, which holds the login and moves the EEPROM and FLASH images sized by kImages. The
 * list-wide read uses the open window's session and does nothing without it. Settings files store
 * the controls, the bus address and the code table as hex.
 */
#include "readers/CteckaRFIDUnit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <utility>

#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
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
#include "editing/FieldForm.h"
#include "data/ReaderImage.h"
#include "readers/ReaderCommands.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaRFIDUnit.h"

TCteckaRFIDForm* CteckaRFIDForm = nullptr;

namespace {

// The readers' transfer: 32-byte blocks, the rest of the EEPROM after a new
// login at the new address, FLASH blocks answered 14, the closing block at 255.
constexpr ReaderImageSizes kImages{kRfidEepromBytes, kRfidEepromEncipheredBytes, kRfidFlashBytes};
// The code table's section in a settings file is separate from the controls' section.
constexpr char kCodeTableSection[] = "Ctecka";
constexpr char kCodeTableKey[] = "CodeTable";
constexpr char kIdKey[] = "IDEdit";

}  // namespace

TCteckaRFIDForm::TCteckaRFIDForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaRFIDForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  // The first login attempt uses the global AccessPassword until a read replaces it with the
  // unit's own password.
  session_.LoginPassword = AccessPassword;
  ConnectButtons(this, {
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
                       });
  // Each button is paired with the edit that holds its sound.
  ConnectSoundButtons(this, {
                                {ui->SpeedButton1, ui->sndOpenEdit},
                                {ui->SpeedButton2, ui->sndDeniedEdit},
                                {ui->sndAutoOpenSB, ui->sndAutoOpenEdit},
                            });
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
  // Stored before the controls are filled, so the table passed to ShowRecordTable and later edits
  // refer to this copy.
  shown_ = record;
  ShowFields(this, CteckaRFIDFields(), record);
  ShowRecordTable(record.CodeTable, shown_.CodeTable);
}

void TCteckaRFIDForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

void TCteckaRFIDForm::ZmenitButtonClick() {
  const auto change =
      BeginEntryChange(this, dtCteckaRFID, ui->IDEdit, UnitIdRule{}, ChangesAccepted);
  if (!change) return;
  // A list item without a value of its own ("Neznámý") and the option bits
  // no check box shows keep what the window was shown.
  TCteckaRFID record = shown_;
  if (!StoreFields(this, CteckaRFIDFields(), record)) return;
  // StoreFields writes whole fields, so option bits that have no check box are copied back from
  // shown_.
  KeepBitsWithoutBox(CteckaRFIDFields(), shown_, record);
  // The table comes from the window (loaded file or last read), not from the controls.
  record.CodeTable = shown_.CodeTable;
  // The next "Změnit" then starts from what was just stored.
  shown_ = record;
  FinishEntryChange(*change, std::move(record), EntryTexts::Take, ChangesAccepted);
}

// ---- The session ------------------------------------------------------------------------

bool TCteckaRFIDForm::ObtainAccess(int id) {
  return session_.ObtainAccess(id);
}

bool TCteckaRFIDForm::ReadDeviceMemory(int id, bool showProgress, TDevMemory& image) {
  // Silent(false) hides the step texts and, unlike the shown case, does not give the window back
  // on failure.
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
  // Set only on success; this method never clears it.
  OperationSucceeded = true;
  return true;
}

bool TCteckaRFIDForm::WriteEntry(std::int32_t index, std::int32_t startId) {
  return WriteEntryRecord<TCteckaRFID>(
      index, startId, [&](const TCteckaRFID& record, std::int32_t newId, bool* moved) {
        // Progress is always shown here, including for the list-wide write.
        return WriteDeviceMemory(startId, newId, true, record, moved);
      });
}

void TCteckaRFIDForm::ReadButtonClick() {
  ReadSelectedUnit(*this, dtCteckaRFID, [this](std::int32_t id, EditorCommand&) {
    // The login uses the typed password and shows its errors; 0 means refused, and nothing is
    // read.
    if (session_.RequestAccess(id, ui->HesloEdit->text().toStdString(), true, this) == 0) return;
    TDevMemory image;
    if (!ReadDeviceMemory(id, true, image)) return;
    TCteckaRFID record = NewCteckaRFID();
    UnpackImage(record, image);
    ShowRecord(record);
    // Later logins use the password the unit itself stores.
    session_.LoginPassword = record.Heslo;
  });
}

void TCteckaRFIDForm::WriteButtonClick() {
  WriteSelectedUnit(
      *this, dtCteckaRFID,
      [this] {
        ZmenitButtonClick();
        return ChangesAccepted;
      },
      [this](std::int32_t startId) {
        const std::string typed = ui->HesloEdit->text().toStdString();
        // The stored password is tried first without messages; only when it is refused is the
        // typed one tried, with errors shown. The || skips the second login when the first
        // succeeds.
        return session_.RequestAccess(startId, session_.LoginPassword, false, nullptr) > 0 ||
               session_.RequestAccess(startId, typed, true, this) > 0;
      },
      [this](std::int32_t index, std::int32_t startId, EditorCommand&) {
        WriteEntry(index, startId);
      });
}

void TCteckaRFIDForm::WriteFromList(int index) {
  WriteListEntry<TCteckaRFID>(index, dtCteckaRFID, session_, {},
                              [&](std::int32_t id, QWidget&) { return WriteEntry(index, id); });
}

void TCteckaRFIDForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  // The entry's code table is loaded before the login, which runs under it.
  LoginCodeTable(index).Load();
  // The login gives the entry a table chosen in its dialog.
  if (!CteckaRFIDForm || !CteckaRFIDForm->session_.ObtainAccess(id, {}, index)) return;
  // The record starts from defaults merged with the entry.
  TCteckaRFID record = FreshReaderRecord(NewCteckaRFID(), entry);
  // Without configuration mode the read still goes on.
  std::string password = entry.Heslo;
  BusResult mode = EnterConfigMode(id);
  // The loop ends on any result other than brPasswordRequired, when the dialog is missing or
  // cancelled, or when the same password is refused twice in a row. Its final result is not
  // checked.
  while (mode == brPasswordRequired) {
    mode = EnterConfigModeWithPassword(id, password);
    if (mode != brPasswordRequired) break;
    if (!VlastnostiForm) break;
    // The dialog asks only for a password here; its code-table part is disabled.
    VlastnostiForm->SetCodeTableEnabled(false);
    if (ExecFor(*VlastnostiForm, WorkWindow()) != QDialog::Accepted) break;
    // The typed password reaches the entry only through a read that succeeds.
    password = VlastnostiForm->Password();
  }
  TDevMemory image;
  // The read is silent; on failure the entry keeps its old record.
  if (!CteckaRFIDForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  CteckaRFIDForm->session_.LoginPassword = record.Heslo;
  // TakeReaderIdentity runs before the record moves into the entry, since after the move the
  // record must no longer be used.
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
  // Only the window's table changes; the entry gets it with the next "Změnit".
  LoadCodeTableFile(shown_.CodeTable);
}

void TCteckaRFIDForm::SaveSTBtnClick() {
  SaveCodeTableFile(shown_.CodeTable);
}

void TCteckaRFIDForm::SaveButtonClick() {
  SaveSettingsFile(kRfidFileFilter, kRfidFileExt, [this](const auto& path) { SaveSettings(path); });
}

void TCteckaRFIDForm::OpenButtonClick() {
  OpenSettingsFile(kRfidFileFilter, kRfidFileExt, [this](const auto& path) { LoadSettings(path); });
}

void TCteckaRFIDForm::SaveSettings(const std::string& path) {
  // Written fresh: the readers that share the extension keep other layouts.
  platform::TIniFile ini = platform::TIniFile::FromText({});
  // The bus address is saved as well, unlike in the Quibo file, so loading the file also sets
  // IDEdit.
  WriteFieldSetting(ini, kRfidConfigSection, kIdKey, ui->IDEdit);
  WriteFieldSettings(this, CteckaRFIDFields(), ini, kRfidConfigSection);
  // The table is saved as one hex string under its own section.
  ini.WriteString(kCodeTableSection, kCodeTableKey, CodeTableToHex(shown_.CodeTable));
  WriteSettingsFile(path, ini);
}

void TCteckaRFIDForm::LoadSettings(const std::string& path) {
  // A file of another reader's layout gives only the keys it shares.
  const std::optional<platform::TIniFile> file = ReadSettingsFile(path, kMsgNotRfidFile);
  if (!file) return;
  const platform::TIniFile& ini = *file;
  ReadFieldSetting(ini, kRfidConfigSection, kIdKey, ui->IDEdit);
  ReadFieldSettings(this, CteckaRFIDFields(), ini, kRfidConfigSection);
  // The table goes into shown_, so a loaded table is stored only by the next "Změnit".
  ReadCodeTableKey(ini, kCodeTableSection, kCodeTableKey, shown_.CodeTable);
}

void TCteckaRFIDForm::HelpButtonClick() {
  // The help page depends on which tab of PageControl1 is active.
  OpenTabHelp(this, ui->PageControl1, kRfidHelpFolder);
}

const UnitKind& CteckaRFIDKind() {
  // Built once, on the first call. Reads use the static ReadFromList; writes go through the window
  // via WriteFromListIn.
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
