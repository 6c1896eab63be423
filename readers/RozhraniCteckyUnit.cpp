/*
 * An editor window for one reader-interface unit. It moves a TRozhraniCtecky record between the
 * window's controls, the unit list entries and the unit's 96-byte EEPROM and 256-byte FLASH
 * images. The record's fields go to and from the controls through RozhraniFields, and the code
 * table is kept apart in shownTable_. Device reads and writes go through session_, whose login is
 * the challenge-response exchange in RequestAccess. List runs reach the unit through the static
 * ReadFromList and through WriteFromList, and ReadFromList uses the global window's session.
 * RozhraniCteckyKind registers these entry points, along with a reset that ends configuration.
 */
#include "readers/RozhraniCteckyUnit.h"

#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "comm/BusCommands.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "data/DeviceBlocks.h"
#include "data/FileReasons.h"
#include "data/ReaderImage.h"
#include "data/RozhraniCteckyImage.h"
#include "data/UnitList.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "editing/FieldForm.h"
#include "editing/FormValues.h"
#include "editing/Login.h"
#include "editing/WindowPlacement.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"
#include "readers/ReaderCommands.h"
#include "readers/ReaderKit.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "ui_RozhraniCteckyUnit.h"

// The single editor window; the destructor clears this pointer only when it still points at that
// window.
TRozhraniCteckyForm* RozhraniCteckyForm = nullptr;

namespace {

// The reader interface knows plain sessions only. It acknowledges its FLASH
// blocks with "done", writes its EEPROM through the old address in one go
// and takes its new settings with a reset.
constexpr ReaderImageTransfer kEditorTransfer{.eepromBlock = 8,
                                              .flashReadBlock = 16,
                                              .flashWriteBlock = 16,
                                              .flashAnswer = 7,
                                              .loginAtNewAddress = false,
                                              .closeAtStart = true,
                                              .resetAfterWrite = true};
// The EEPROM size appears twice, for the read and for the write, next to the 256-byte FLASH size
// and the editor's transfer settings.
constexpr ReaderImageSizes kEditorImages{kRozhraniEepromBytes, kRozhraniEepromBytes,
                                         kRozhraniFlashBytes, kEditorTransfer};
// The read run reads the FLASH in blocks of 8.
constexpr ReaderImageTransfer ListTransfer() {
  // A copy of the editor transfer that differs only in reading the FLASH 8 bytes at a time.
  ReaderImageTransfer transfer = kEditorTransfer;
  transfer.flashReadBlock = 8;
  return transfer;
}
constexpr ReaderImageSizes kListImages{kRozhraniEepromBytes, kRozhraniEepromBytes,
                                       kRozhraniFlashBytes, ListTransfer()};
// The bus address in "IDEdit": a bad one moves no focus.
constexpr UnitIdRule kIdRule{.focus = false};
constexpr char kCodeTableKey[] = "CodeTable";

using platform::ShowError;

// The list entry's record at `index`, viewed as a reader-interface record.
TRozhraniCtecky* RecordOf(std::int32_t index) {
  return UnitRecord<TRozhraniCtecky>(index);
}

}  // namespace

TRozhraniCteckyForm::TRozhraniCteckyForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui(std::make_unique<Ui::TRozhraniCteckyForm>()),
      session_([this](std::int32_t unit, const std::string& text) {
        // The session's own login hook: a silent RequestAccess that yields the plain level when
        // the unit grants access and 0 when it refuses.
        return RequestAccess(unit, text, false) ? kReaderPlainLevel : 0;
      }) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  ConnectButtons(this, {
                           {ui->ZmenitButton, &TRozhraniCteckyForm::ZmenitButtonClick},
                           {ui->ReadButton, &TRozhraniCteckyForm::ReadButtonClick},
                           {ui->WriteButton, &TRozhraniCteckyForm::WriteButtonClick},
                           {ui->ResetBtn, &TRozhraniCteckyForm::ResetBtnClick},
                           {ui->ExistButton, &TRozhraniCteckyForm::ExistButtonClick},
                           {ui->HWIDButton, &TRozhraniCteckyForm::HWIDButtonClick},
                           {ui->BitBtn2, &TRozhraniCteckyForm::BitBtn2Click},
                           {ui->BitBtn1, &TRozhraniCteckyForm::BitBtn1Click},
                           {ui->BitBtn3, &TRozhraniCteckyForm::BitBtn3Click},
                           {ui->SaveButton, &TRozhraniCteckyForm::SaveButtonClick},
                           {ui->OpenButton, &TRozhraniCteckyForm::OpenButtonClick},
                           {ui->HelpButton, &TRozhraniCteckyForm::HelpButtonClick},
                           {ui->ServisBtn, &TRozhraniCteckyForm::ServisBtnClick},
                       });
  // Each sound button is paired with the edit box whose value it uses.
  ConnectSoundButtons(this, {
                                {ui->sndAutoOpenSB, ui->sndAutoOpenEdit},
                                {ui->sndOpenSB, ui->sndOpenEdit},
                                {ui->sndDeniedSB, ui->sndDeniedEdit},
                            });
}

TRozhraniCteckyForm::~TRozhraniCteckyForm() {
  if (RozhraniCteckyForm == this) RozhraniCteckyForm = nullptr;
}

// ---- Record and controls -------------------------------------------------------------

void TRozhraniCteckyForm::UnpackImage(TRozhraniCtecky& record, const TDevMemory& image) {
  UnpackRozhraniImage(record, image);
}

void TRozhraniCteckyForm::PackImage(const TRozhraniCtecky& record, TDevMemory& image) {
  image = PackRozhraniImage(record);
}

void TRozhraniCteckyForm::ShowRecord(const TRozhraniCtecky& record) {
  ShowFields(this, RozhraniFields(), record);
  // Replaces shownTable_ with the record's table, so a later "Změnit" stores the table that was
  // shown.
  ShowRecordTable(record.CodeTable, shownTable_);
}

void TRozhraniCteckyForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

bool TRozhraniCteckyForm::ReadControls(TRozhraniCtecky& record) {
  // StoreFields stops at the first bad control. In that case the table is not copied, and the
  // caller drops its working copy.
  if (!StoreFields(this, RozhraniFields(), record)) return false;
  record.CodeTable = shownTable_;
  return true;
}

void TRozhraniCteckyForm::ZmenitButtonClick() {
  // The ID in IDEdit is checked by kIdRule, so a bad address leaves the focus where it is. An
  // empty result means there is no entry to change.
  const auto change = BeginEntryChange(this, dtRozhraniCtecky, ui->IDEdit, kIdRule, ZmenitOK);
  if (!change) return;
  // A list item without a value of its own keeps the entry's.
  TRozhraniCtecky record = *RecordOf(change->index);
  if (!ReadControls(record)) return;
  FinishEntryChange(*change, std::move(record), EntryTexts::Take, ZmenitOK);
}

// ---- Device commands ------------------------------------------------------------------

bool TRozhraniCteckyForm::RequestAccess(int id, const std::string& password, bool showErrors) {
  const ReaderLoginOutcome outcome = ReaderLoginExchange(id, password).outcome;
  // The level is set on every call, so a refused login clears any earlier grant. The password is
  // stored only when access is granted.
  session_.LoginLevel = outcome == ReaderLoginOutcome::Granted ? kReaderPlainLevel : 0;
  if (session_.LoginLevel > 0) {
    session_.LoginPassword = password;
    return true;
  }
  if (showErrors) ShowReaderLoginFailure(outcome, this);
  return false;
}

void TRozhraniCteckyForm::ReadButtonClick() {
  ReadSelectedUnit(*this, dtRozhraniCtecky, [this](std::int32_t id, EditorCommand&) {
    // The password comes from HesloEdit, and a refusal is reported to the user.
    if (!RequestAccess(id, ui->HesloEdit->text().toStdString(), true)) return;
    SessionProgress steps = SessionProgress::Silent(true);
    steps.reading = kMsgReadingData;
    steps.flashReadFailed = kMsgFlashReadFailed;
    TDevMemory image;
    // A failed read leaves the controls as they were.
    if (!session_.ReadDeviceMemory(id, steps, this, kEditorImages, image)) return;
    TRozhraniCtecky record;
    UnpackImage(record, image);
    ShowRecord(record);
  });
}

bool TRozhraniCteckyForm::WriteEntry(std::int32_t index, std::int32_t startId, QWidget* window) {
  return WriteEntryRecord<TRozhraniCtecky>(
      index, startId, [&](const TRozhraniCtecky& record, std::int32_t newId, bool* moved) {
        TDevMemory image;
        PackImage(record, image);
        SessionProgress steps = SessionProgress::Silent(true);
        steps.writingEeprom = kMsgWritingUnit;
        // The session logs in at startId and may give the unit newId; `moved` receives the
        // session's report of whether the address changed.
        return session_.WriteDeviceMemory(startId, static_cast<std::uint8_t>(newId), steps, window,
                                          kEditorImages, image, moved);
      });
}

void TRozhraniCteckyForm::WriteButtonClick() {
  WriteSelectedUnit(
      *this, dtRozhraniCtecky,
      [this] {
        // The write first stores the controls into the entry through "Změnit", and it goes no
        // further when that fails.
        ZmenitButtonClick();
        return ZmenitOK;
      },
      [this](std::int32_t startId) {
        return RequestAccess(startId, ui->HesloEdit->text().toStdString(), true);
      },
      [this](std::int32_t index, std::int32_t startId, EditorCommand&) {
        WriteEntry(index, startId, this);
      });
}

// The login the loop accepted is the one the write runs under.
void TRozhraniCteckyForm::WriteFromList(int index) {
  WriteListEntry<TRozhraniCtecky>(
      index, dtRozhraniCtecky, session_, {.entryPasswordAsAccess = true},
      [&](std::int32_t id, QWidget& main) { return WriteEntry(index, id, &main); });
}

void TRozhraniCteckyForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable(index).Load();
  // A unit that was only found gets its kind's defaults, which no failed
  // read below replaces.
  if (std::holds_alternative<std::monostate>(entry.DataZarizeni)) {
    entry.DataZarizeni = NewRozhraniCtecky();
  }
  // The login gives the entry a table chosen in its dialog.
  const bool granted =
      RozhraniCteckyForm && RozhraniCteckyForm->session_.ObtainAccess(id, std::nullopt, index);
  // 1 marks a granted login and -1 a refused or abandoned one.
  AccessStatus = granted ? 1 : -1;
  // An abandoned login leaves the entry as it was, a short read its record.
  if (!granted) return;
  entry.Heslo = RozhraniCteckyForm->session_.LoginPassword;
  SessionProgress steps = SessionProgress::Silent(false);
  steps.reading = "Čtu EEPROM";
  steps.readingCodeTable = "Čtu FLASH";
  steps.flashReadFailed = kMsgFlashReadFailed;
  TDevMemory image;
  // The read runs without a progress window and uses the list images, which read the FLASH 8 bytes
  // at a time.
  if (!RozhraniCteckyForm->session_.ReadDeviceMemory(id, steps, nullptr, kListImages, image)) {
    return;
  }
  // The record starts from the defaults, so any bytes the image does not hold fall back to 0
  // through the unpack.
  TRozhraniCtecky record = NewRozhraniCtecky();
  UnpackImage(record, image);
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

void TRozhraniCteckyForm::ResetBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  // Without a selected entry nothing is sent.
  if (!entry) return;
  const std::int32_t id = entry->ID;
  // The ID is captured by value, so the command does not depend on the entry still existing when
  // it runs.
  RunAsDeviceCommand(this, [id] {
    // A failure to enter configuration mode stops the command before the reset is attempted.
    if (EnterConfigMode(id) != brOK) {
      ShowError("Chyba při inicializaci");
      return;
    }
    if (!ResetUnit(id)) ShowError("Chyba při resetu");
  });
}

void TRozhraniCteckyForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtRozhraniCtecky);
}

void TRozhraniCteckyForm::HWIDButtonClick() {
  AssignTypedUnitId(ui->IDEdit, dtRozhraniCtecky, [this] { ZmenitButtonClick(); });
}

void TRozhraniCteckyForm::BitBtn2Click() {
  ClearSelectedUnitCodeTable(this, dtRozhraniCtecky);
}

// ---- Files ------------------------------------------------------------------------------

void TRozhraniCteckyForm::BitBtn1Click() {
  LoadCodeTableFile(shownTable_);
}

void TRozhraniCteckyForm::BitBtn3Click() {
  SaveCodeTableFile(shownTable_);
}

void TRozhraniCteckyForm::SaveButtonClick() {
  SaveSettingsFile(kRozhraniFileFilter, kRozhraniFileExt,
                   [this](const auto& path) { SaveSettings(path); });
}

void TRozhraniCteckyForm::OpenButtonClick() {
  OpenSettingsFile(kRozhraniFileFilter, kRozhraniFileExt,
                   [this](const auto& path) { LoadSettings(path); });
}

void TRozhraniCteckyForm::SaveSettings(const std::string& path) {
  // An existing file keeps its other sections and keys; one too large to
  // be a settings file, or one that cannot be read, is not replaced.
  std::string text;
  platform::FileFailure failure;
  switch (platform::ReadFileAtMost(path, SettingsFileLimit(), text, failure)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kTooLarge:
      ShowUnsavedFile(
          kSavedSettings, path,
          "soubor je na soubor nastavení příliš velký a jeho další obsah by se ztratil");
      return;
    case platform::FileRead::kFailed:
      // A missing file is not an error: the settings go into a new file.
      if (failure.Missing()) break;
      ShowUnsavedFile(kSavedSettings, path, FileReason(failure));
      return;
  }
  // The INI text is built from the file's existing contents, so the rewrite keeps sections and
  // keys it does not touch.
  platform::TIniFile ini = platform::TIniFile::FromText(std::move(text));
  WriteFieldSettings(this, RozhraniFields(), ini, kRozhraniSection);
  // The shown code table is saved as hex text under the CodeTable key.
  ini.WriteString(kRozhraniSection, kCodeTableKey, CodeTableToHex(shownTable_));
  WriteSettingsFile(path, ini);
}

void TRozhraniCteckyForm::LoadSettings(const std::string& path) {
  const std::optional<platform::TIniFile> file = ReadSettingsFile(path, kMsgNotRozhraniFile);
  if (!file) return;
  const platform::TIniFile& ini = *file;
  // A file that reads as INI but lacks the reader-interface section is rejected with the same
  // message as an unreadable one.
  if (!ini.SectionExists(kRozhraniSection)) {
    platform::ShowMessage(kMsgNotRozhraniFile, platform::MsgKind::Error, platform::mbOK);
    return;
  }
  ReadFieldSettings(this, RozhraniFields(), ini, kRozhraniSection);
  // The code table loaded from the file replaces the shown one; the list entry is not changed
  // until "Změnit".
  ReadCodeTableKey(ini, kRozhraniSection, kCodeTableKey, shownTable_);
}

void TRozhraniCteckyForm::HelpButtonClick() {
  OpenEditorHelp(this, kRozhraniHelpFolder, "RozhraniCtecky");
}

void TRozhraniCteckyForm::ServisBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  // Nothing opens without a selected entry or without the service window.
  if (!entry || !RozhraniCteckyServisForm) return;
  // The address is set before the dialog is shown, as the service window requires.
  RozhraniCteckyServisForm->SetUnitAddress(entry->ID);
  ExecFor(*RozhraniCteckyServisForm, this);
}

const UnitKind& RozhraniCteckyKind() {
  // Built once, on the first call, and then shared by every caller.
  static const UnitKind kind{
      .typ = dtRozhraniCtecky,
      .record = FindDeviceKind(dtRozhraniCtecky),
      .editor = EditorWindow<RozhraniCteckyForm>,
      .show = ShowReaderEditor<RozhraniCteckyForm, TRozhraniCtecky>,
      .addressChanged = ShowReaderUnitId<RozhraniCteckyForm>,
      .read = TRozhraniCteckyForm::ReadFromList,
      .write = WriteFromListIn<RozhraniCteckyForm>,
      .endConfiguration =
          [](std::int32_t id) {
            // Ending configuration resets the unit and reports success whatever the reset
            // returned.
            ResetUnit(id);
            return true;
          },
  };
  return kind;
}
