/*
 * Implements the Halvo editor window. The window shows a device record in its controls, stores the
 * controls back into the selected list entry, and reads or writes the unit through its
 * ReaderSession. A record travels between window and unit as TDevMemory images, packed and
 * unpacked by the Halvo image helpers and sized by kHalvoImages. The button handlers fill the
 * shared command frames from ReaderCommands with Halvo steps. ReadFromList is static and works
 * through the global HalvoForm, so that window must exist for a list read to do anything. Field
 * values, the address and the shown code table are also saved to and loaded from ini-style
 * settings files.
 */
#include "readers/HalvoUnit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <variant>

#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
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
#include "editing/FieldForm.h"
#include "data/HalvoImage.h"
#include "data/ReaderImage.h"
#include "readers/ReaderCommands.h"
#include "readers/ReaderKit.h"
#include "ui_HalvoUnit.h"

// Set when the windows are created. The destructor clears it, so ReadFromList sees null instead of
// a destroyed window.
THalvoForm* HalvoForm = nullptr;

namespace {

// The Halvo moves its images in 32-byte blocks, acknowledges its FLASH blocks
// with kind 14 and answers at its new address after a new login there.
constexpr ReaderImageSizes kHalvoImages{kHalvoEepromBytes, kHalvoEncipheredEepromBytes,
                                        kHalvoFlashBytes};
// Key names inside the settings file; loading an older file looks for these same names.
constexpr char kCodeTableKey[] = "CodeTable";
constexpr char kIdKey[] = "IDEdit";

// Default progress, with giveBack following showProgress. WriteDeviceMemory always uses this,
// while ReadDeviceMemory switches to SessionProgress::Silent when no progress is wanted.
SessionProgress Steps(bool showProgress) {
  SessionProgress steps;
  steps.giveBack = showProgress;
  return steps;
}

}  // namespace

THalvoForm::THalvoForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::THalvoForm>()) {
  // setupUi must run first, because it creates the buttons that ConnectButtons reaches through ui.
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  ConnectButtons(this, {
                           {ui->ZmenitButton, &THalvoForm::ZmenitButtonClick},
                           {ui->ReadButton, &THalvoForm::ReadButtonClick},
                           {ui->WriteButton, &THalvoForm::WriteButtonClick},
                           {ui->OpenButton, &THalvoForm::OpenButtonClick},
                           {ui->SaveButton, &THalvoForm::SaveButtonClick},
                           {ui->LoadSTBtn, &THalvoForm::LoadSTBtnClick},
                           {ui->SaveSTBtn, &THalvoForm::SaveSTBtnClick},
                           {ui->PristupBtn, &THalvoForm::PristupBtnClick},
                           {ui->HWIDButton, &THalvoForm::HWIDButtonClick},
                           {ui->ExistButton, &THalvoForm::ExistButtonClick},
                           {ui->HelpButton, &THalvoForm::HelpButtonClick},
                       });
}

THalvoForm::~THalvoForm() {
  // Clears the global only when it points at this window, so destroying another instance leaves it
  // alone.
  if (HalvoForm == this) HalvoForm = nullptr;
}

// ---- Record and controls -------------------------------------------------------------

void THalvoForm::UnpackImage(THalvo& record, const TDevMemory& image) {
  UnpackHalvoImage(record, image);
}

void THalvoForm::PackImage(const THalvo& record, TDevMemory& image) {
  // Replaces the whole image rather than patching the old one.
  image = PackHalvoImage(record);
}

void THalvoForm::ShowRecord(const THalvo& record) {
  // Fields come first, then the table. ShowRecordTable also makes the selected entry's table
  // current, and it shows that table when the record's table has no non-zero byte.
  ShowFields(this, HalvoFields(), record);
  ShowRecordTable(record.CodeTable, shownTable_);
}

void THalvoForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

void THalvoForm::ZmenitButtonClick() {
  // Checks the typed address and that the selected entry is a Halvo holding a Halvo record. On any
  // failure ChangesAccepted stays false, which stops WriteButtonClick.
  const auto change = BeginEntryChange(this, dtHalvo, ui->IDEdit, UnitIdRule{}, ChangesAccepted);
  if (!change) return;
  // Every field comes from the window: nothing of the old record survives.
  THalvo record;
  // If any field fails its check, the change ends before the entry is touched.
  if (!StoreFields(this, HalvoFields(), record)) return;
  // The table comes from shownTable_, not from the controls, so a table that was loaded or read is
  // the one stored.
  record.CodeTable = shownTable_;
  // Keep leaves the entry's description and password alone; only the address and the record
  // change.
  FinishEntryChange(*change, std::move(record), EntryTexts::Keep, ChangesAccepted);
}

// ---- The session -----------------------------------------------------------------------

bool THalvoForm::ObtainAccess(int id, const std::optional<std::string>& ownPassword,
                              int entryIndex) {
  return session_.ObtainAccess(id, ownPassword, entryIndex);
}

bool THalvoForm::ReadDeviceMemory(int id, bool showProgress, TDevMemory& image) {
  // List reads pass showProgress false and so run with silent progress.
  const SessionProgress steps = showProgress ? Steps(true) : SessionProgress::Silent(false);
  return session_.ReadDeviceMemory(id, steps, this, kHalvoImages, image);
}

bool THalvoForm::WriteDeviceMemory(int oldId, int newId, bool showProgress, const THalvo& record,
                                   QWidget* window, bool* moved) {
  TDevMemory image;
  PackImage(record, image);
  // The packed image is moved into the session and not used here again.
  return session_.WriteDeviceMemory(oldId, newId, Steps(showProgress), window, kHalvoImages,
                                    std::move(image), moved);
}

// ---- Device commands ------------------------------------------------------------------

void THalvoForm::ReadButtonClick() {
  // Runs inside ReadSelectedUnit's frame, which has already opened the unit under the entry's
  // table.
  ReadSelectedUnit(*this, dtHalvo, [this](std::int32_t id, EditorCommand&) {
    // A zero answer to the login with the typed password ends the read.
    if (session_.RequestAccess(id, ui->HesloEdit->text().toStdString(), true, this) == 0) return;
    TDevMemory image;
    if (!ReadDeviceMemory(id, true, image)) return;
    // Starts from NewHalvo, so fields that a shorter image does not cover keep their defaults.
    THalvo record = NewHalvo();
    UnpackImage(record, image);
    ShowRecord(record);
    // Remembers the unit's password from the image, which WriteButtonClick tries first without
    // asking the user.
    session_.LoginPassword = record.Heslo;
  });
}

bool THalvoForm::WriteEntry(std::int32_t index, std::int32_t startId, QWidget* window) {
  // The record comes from the list entry. The entry's ID is the address the unit is to take, while
  // startId is where the unit answers now.
  return WriteEntryRecord<THalvo>(
      index, startId, [&](const THalvo& record, std::int32_t newId, bool* moved) {
        return WriteDeviceMemory(startId, newId, true, record, window, moved);
      });
}

void THalvoForm::WriteButtonClick() {
  WriteSelectedUnit(
      *this, dtHalvo,
      [this] {
        // Změnit runs first, and its verdict in ChangesAccepted decides whether the write goes on.
        ZmenitButtonClick();
        return ChangesAccepted;
      },
      [this](std::int32_t startId) {
        const std::string typed = ui->HesloEdit->text().toStdString();
        // Tries the password remembered from the last read first, then the typed one. Only a
        // positive answer counts, so zero and negative answers both fail.
        return session_.RequestAccess(startId, session_.LoginPassword, false, this) > 0 ||
               session_.RequestAccess(startId, typed, true, this) > 0;
      },
      [this](std::int32_t index, std::int32_t startId, EditorCommand&) {
        // The list line is refreshed only after a successful write, so it shows the address and
        // table the entry now holds.
        if (WriteEntry(index, startId, this)) RefreshUnitLine(index);
      });
}

void THalvoForm::WriteFromList(int index) {
  // Uses the default ListWriteLogin, so the entry's password is not copied into AccessPassword.
  // The write reports into the main window rather than this one.
  WriteListEntry<THalvo>(index, dtHalvo, session_, {}, [&](std::int32_t id, QWidget& main) {
    return WriteEntry(index, id, &main);
  });
}

void THalvoForm::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  // The entry's login table is loaded before the login is tried.
  LoginCodeTable(index).Load();
  if (!HalvoForm || !HalvoForm->ObtainAccess(id, std::nullopt, index)) return;
  // The record starts from the entry's data, and the image read from the unit is then laid over
  // it.
  THalvo record = FreshReaderRecord(NewHalvo(), entry);
  TDevMemory image;
  if (!HalvoForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  HalvoForm->session_.LoginPassword = record.Heslo;
  CurrentCodeTable = record.CodeTable;
  // The entry takes its identity from the record before the record is moved into the entry.
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

void THalvoForm::PristupBtnClick() {
  ClearSelectedUnitCodeTable(this, dtHalvo);
}

void THalvoForm::HWIDButtonClick() {
  // The typed address goes to a new unit. Změnit then stores the window into the entry that was
  // appended and selected.
  AssignTypedUnitId(ui->IDEdit, dtHalvo, [this] { ZmenitButtonClick(); });
}

void THalvoForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtHalvo);
}

// ---- Files ------------------------------------------------------------------------------

void THalvoForm::LoadSTBtnClick() {
  LoadCodeTableFile(shownTable_);
}

void THalvoForm::SaveSTBtnClick() {
  SaveCodeTableFile(shownTable_);
}

void THalvoForm::SaveButtonClick() {
  // SaveSettings runs only when the dialog returns a path.
  SaveSettingsFile(kHalvoFileFilter, kHalvoFileExt,
                   [this](const auto& path) { SaveSettings(path); });
}

void THalvoForm::OpenButtonClick() {
  OpenSettingsFile(kHalvoFileFilter, kHalvoFileExt,
                   [this](const auto& path) { LoadSettings(path); });
}

void THalvoForm::SaveSettings(const std::string& path) {
  // Written fresh: nothing of an older file stays.
  platform::TIniFile ini = platform::TIniFile::FromText({});
  // The address is stored under the caption of the tab that holds IDEdit, like the other fields.
  ini.WriteString(SheetCaptionOf(ui->IDEdit), kIdKey, ui->IDEdit->text().toStdString());
  WriteFieldSettingsByTab(this, HalvoFields(), ini);
  // The table is written as hex text in the Halvo section.
  ini.WriteString(kHalvoSection, kCodeTableKey, CodeTableToHex(shownTable_));
  WriteSettingsFile(path, ini);
}

void THalvoForm::LoadSettings(const std::string& path) {
  const std::optional<platform::TIniFile> file = ReadSettingsFile(path, kMsgNotHalvoFile);
  if (!file) return;
  const platform::TIniFile& ini = *file;
  // A file counts as a Halvo file when it has the Halvo section or a section named after any
  // current tab. A file holding only one tab's section is therefore still accepted.
  bool known = ini.SectionExists(kHalvoSection);
  for (int i = 0; i < ui->PageControl1->count(); ++i) {
    known = known || ini.SectionExists(ui->PageControl1->tabText(i).toStdString());
  }
  // Nothing in the window changes when the file is rejected.
  if (!known) {
    platform::ShowMessage(kMsgNotHalvoFile, platform::MsgKind::Error, platform::mbOK);
    return;
  }
  ReadFieldSetting(ini, SheetCaptionOf(ui->IDEdit), kIdKey, ui->IDEdit);
  // A missing key leaves its control unchanged, because each reader uses the widget's current
  // state as its default.
  ReadFieldSettingsByTab(this, HalvoFields(), ini);
  ReadCodeTableKey(ini, kHalvoSection, kCodeTableKey, shownTable_);
}

void THalvoForm::HelpButtonClick() {
  // The help page is chosen by the current tab's text.
  OpenTabHelp(this, ui->PageControl1, kHalvoHelpFolder);
}

const UnitKind& HalvoKind() {
  // Built once, on the first call. The entry ties dtHalvo to the HalvoForm global and to the
  // static list read.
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
