#include "readers/RozhraniCteckyUnit.h"

#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <variant>

#include "app/EditorCommand.h"
#include "app/FormValues.h"
#include "app/Login.h"
#include "app/MainUnit.h"
#include "app/UnitList.h"
#include "app/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "readers/DeviceBlocks.h"
#include "readers/FieldForm.h"
#include "readers/ReaderImage.h"
#include "readers/ReaderKit.h"
#include "readers/RozhraniCteckyImage.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "ui_RozhraniCteckyUnit.h"

TRozhraniCteckyForm* RozhraniCteckyForm = nullptr;

namespace {

constexpr std::int32_t kEepromBlock = 8;
constexpr std::int32_t kFlashBlock = 16;
constexpr std::int32_t kPcAddress = 255;
// The reader interface acknowledges its FLASH blocks with "done".
constexpr std::int32_t kFlashAnswer = 7;
constexpr char kCodeTableKey[] = "CodeTable";

void ShowError(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
}

TRozhraniCtecky* RecordOf(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return nullptr;
  return std::get_if<TRozhraniCtecky>(&UnitList[static_cast<std::size_t>(index)].DataZarizeni);
}

}  // namespace

TRozhraniCteckyForm::TRozhraniCteckyForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TRozhraniCteckyForm>()) {
  ui->setupUi(this);
  DesignPosition = FormDesignPosition(this);
  connect(ui->ZmenitButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::ZmenitButtonClick);
  connect(ui->ReadButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::ReadButtonClick);
  connect(ui->WriteButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::WriteButtonClick);
  connect(ui->ResetBtn, &QPushButton::clicked, this, &TRozhraniCteckyForm::ResetBtnClick);
  connect(ui->ExistButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::ExistButtonClick);
  connect(ui->HWIDButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::HWIDButtonClick);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &TRozhraniCteckyForm::BitBtn2Click);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TRozhraniCteckyForm::BitBtn1Click);
  connect(ui->BitBtn3, &QPushButton::clicked, this, &TRozhraniCteckyForm::BitBtn3Click);
  connect(ui->SaveButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::SaveButtonClick);
  connect(ui->OpenButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::OpenButtonClick);
  connect(ui->HelpButton, &QPushButton::clicked, this, &TRozhraniCteckyForm::HelpButtonClick);
  connect(ui->ServisBtn, &QPushButton::clicked, this, &TRozhraniCteckyForm::ServisBtnClick);
  const std::array<std::pair<QPushButton*, QLineEdit*>, 3> sounds{{
      {ui->sndAutoOpenSB, ui->sndAutoOpenEdit},
      {ui->sndOpenSB, ui->sndOpenEdit},
      {ui->sndDeniedSB, ui->sndDeniedEdit},
  }};
  for (const auto& [button, edit] : sounds) {
    QLineEdit* target = edit;
    connect(button, &QPushButton::clicked, this, [this, target] { ChooseSoundFor(this, target); });
  }
}

TRozhraniCteckyForm::~TRozhraniCteckyForm() {
  if (RozhraniCteckyForm == this) RozhraniCteckyForm = nullptr;
}

void TRozhraniCteckyForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceFormOnMainFormMonitor(this, DesignPosition);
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
  // The entry's table, not the one the record carries, is the unit's as far as
  // the list knows.
  const std::int32_t index = SelectedUnitIndex();
  if (index >= 0 && index < static_cast<std::int32_t>(UnitList.size())) {
    CurrentCodeTable = EntryCipherTable(UnitList[static_cast<std::size_t>(index)].CodeTable);
  }
}

void TRozhraniCteckyForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

bool TRozhraniCteckyForm::ReadControls(TRozhraniCtecky& record) {
  if (!StoreFields(this, RozhraniFields(), record)) return false;
  record.CodeTable = CurrentCodeTable;
  return true;
}

void TRozhraniCteckyForm::ZmenitButtonClick() {
  ZmenitOK = false;
  const auto index = SelectedEntryOfKind(this, dtRozhraniCtecky);
  if (!index) return;
  std::int32_t id = 0;
  if (!GetUnitId(ui->IDEdit, id)) return;
  if (CheckIDFree(*index, id)) return;
  // A list item without a value of its own keeps the entry's.
  TRozhraniCtecky record = *RecordOf(*index);
  if (!ReadControls(record)) return;
  TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(*index)];
  entry.Popis = record.Popis;
  entry.Heslo = record.Heslo;
  entry.ID = id;
  entry.DataZarizeni = std::move(record);
  ZmenitOK = true;
  if (MainForm) MainForm->RefreshUnitList();
  SelectUnitLine(*index);
}

// ---- Device commands ------------------------------------------------------------------

bool TRozhraniCteckyForm::RequestAccess(int id, const std::string& password, bool showErrors) {
  const ReaderLoginOutcome outcome = ReaderLoginExchange(id, password).outcome;
  if (outcome == ReaderLoginOutcome::Granted) return true;
  if (showErrors) ShowReaderLoginFailure(outcome, this);
  return false;
}

void TRozhraniCteckyForm::ReadButtonClick() {
  const std::int32_t index = SelectedUnitIndex();
  if (!CheckSelectedHardware(cmConfigurator) || index < 0 || !MainForm) return;
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  std::string password = UnitList[static_cast<std::size_t>(index)].Heslo;
  EditorCommand command(*this);
  if (!MainForm->StartUnitConfiguration(this, id, dtRozhraniCtecky, password)) return;
  if (!RequestAccess(id, ui->HesloEdit->text().toStdString(), true)) return;
  CurrentProgress().SetText("Čtu data");
  TDevMemory image;
  image.EEPROM.assign(kRozhraniEepromBytes, 0);
  image.FLASH.assign(kRozhraniFlashBytes, 0);
  if (ReadUnitMemoryCmd4(id, 0, kRozhraniEepromBytes, kEepromBlock, image.EEPROM) <
      kRozhraniEepromBytes) {
    command.Restore();
    ShowError(kMsgEepromReadFailed);
    return;
  }
  if (!ReadUnitBlocksCmd15(kPcAddress, id, kRozhraniFlashBytes, 0, kFlashBlock, image.FLASH)) {
    command.Restore();
    ShowError(kMsgFlashReadFailed);
    return;
  }
  TRozhraniCtecky record;
  UnpackImage(record, image);
  ShowRecord(record);
  // The window now holds the unit's own table, read just now; "Změnit" keeps it.
  CurrentCodeTable = record.CodeTable;
}

bool TRozhraniCteckyForm::WriteEntry(std::int32_t index, std::int32_t startId, QWidget* window) {
  const auto fail = [&](const std::string& text) {
    window->setEnabled(true);
    CurrentProgress().Hide();
    ShowError(text);
    return false;
  };
  TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  const TRozhraniCtecky record = *RecordOf(index);
  CurrentProgress().SetText("Zapisuji zařízení");
  TDevMemory image;
  PackImage(record, image);
  image.EEPROM[kRozhraniAddressByte] = static_cast<std::uint8_t>(entry.ID);
  const std::int32_t newId = image.EEPROM[kRozhraniAddressByte];

  const std::int32_t written =
      WriteUnitMemoryCmd3(startId, 0, kRozhraniEepromBytes, kEepromBlock, image.EEPROM);
  if (written < kRozhraniEepromBytes) {
    // Without its first block the unit has not taken the new address.
    if (written == 0 && entry.ID != startId) {
      entry.ID = startId;
      if (MainForm) MainForm->RefreshUnitList();
      SelectUnitLine(index);
    }
    return fail(kMsgEepromWriteFailed + std::to_string(written));
  }
  std::int32_t count = WriteUnitBlocks(newId, kRozhraniFlashBytes, 0, 0, kRozhraniFlashBytes,
                                       kFlashBlock, kFlashAnswer, image.FLASH);
  if (count == kRozhraniFlashBytes &&
      !WriteUnitBlock(kPcAddress, newId, newId, kFlashAnswer, 0)) {
    count = kRozhraniFlashBytes - 1;
  }
  if (count != kRozhraniFlashBytes) return fail(kMsgFlashWriteFailed + std::to_string(count));
  // The unit answers at its new address from the second block on.
  ResetUnit(newId);
  entry.CodeTable = record.CodeTable;
  return true;
}

void TRozhraniCteckyForm::WriteButtonClick() {
  const std::int32_t index = SelectedUnitIndex();
  if (!CheckSelectedHardware(cmConfigurator) || index < 0 || !MainForm) return;
  const std::int32_t startId = UnitList[static_cast<std::size_t>(index)].ID;
  std::string password = UnitList[static_cast<std::size_t>(index)].Heslo;
  ZmenitButtonClick();
  if (!ZmenitOK) return;
  EditorCommand command(*this);
  if (!MainForm->StartUnitConfiguration(this, startId, dtRozhraniCtecky, password)) return;
  if (!RequestAccess(startId, ui->HesloEdit->text().toStdString(), true)) return;
  WriteEntry(index, startId, this);
}

void TRozhraniCteckyForm::WriteFromList(int index) {
  OperationSucceeded = false;
  if (!CheckSelectedHardware(cmConfigurator) || !RecordOf(index) || !MainForm) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  const std::int32_t id = entry.ID;
  const std::string ownPassword = RecordOf(index)->Heslo;
  AccessPassword = entry.Heslo;
  std::string password = AccessPassword;
  EditorCommand command(*MainForm);
  if (!MainForm->StartUnitConfiguration(MainForm, id, dtRozhraniCtecky, password)) return;
  CurrentCodeTable = EntryCipherTable(entry.CodeTable);
  // The login the loop accepted is the one the write runs under; a cancelled
  // loop ends the write.
  ReaderSession session([this](std::int32_t unit, const std::string& text) {
    return RequestAccess(unit, text, false) ? kReaderPlainLevel : 0;
  });
  if (!session.ObtainAccess(id, ownPassword, index)) return;
  OperationSucceeded = WriteEntry(index, id, MainForm);
}

void TRozhraniCteckyForm::ResetBtnClick() {
  const std::int32_t index = SelectedUnitIndex();
  if (index < 0 || !MainForm) return;
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  const TMainForm::DeviceCommand command(*MainForm);
  if (EnterConfigMode(id) != brOK) {
    ShowError("Chyba při inicializaci");
    return;
  }
  if (!ResetUnit(id)) ShowError("Chyba při resetu");
}

void TRozhraniCteckyForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtRozhraniCtecky);
}

void TRozhraniCteckyForm::HWIDButtonClick() {
  const std::int32_t id = platform::StrToIntDef(ui->IDEdit->text().toStdString(), 0);
  if (!MainForm || !MainForm->AssignNewUnitID(id, dtRozhraniCtecky)) return;
  // The unit that took the address is the entry just appended.
  const auto last = static_cast<std::int32_t>(UnitList.size()) - 1;
  if (last < 0) return;
  TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(last)];
  if (std::holds_alternative<std::monostate>(entry.DataZarizeni)) {
    entry.DataZarizeni = NewDeviceRecord(dtRozhraniCtecky);
  }
  SelectUnitLine(last);
  ZmenitButtonClick();
}

void TRozhraniCteckyForm::BitBtn2Click() {
  ClearSelectedUnitCodeTable(this, dtRozhraniCtecky);
}

// ---- Files ------------------------------------------------------------------------------

void TRozhraniCteckyForm::BitBtn1Click() {
  LoadCodeTableFile("Načíst šifrovací tabulku");
}

void TRozhraniCteckyForm::BitBtn3Click() {
  SaveCodeTableFile("Uložit šifrovací tabulku");
}

void TRozhraniCteckyForm::SaveButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kRozhraniFileFilter;
  options.defaultExt = kRozhraniFileExt;
  std::string path;
  if (platform::CurrentDialogs().SaveFile(options, path)) SaveSettings(path);
}

void TRozhraniCteckyForm::OpenButtonClick() {
  platform::FileDialogOptions options;
  options.filter = kRozhraniFileFilter;
  options.defaultExt = kRozhraniFileExt;
  std::string path;
  if (platform::CurrentDialogs().OpenFile(options, path)) LoadSettings(path);
}

void TRozhraniCteckyForm::SaveSettings(const std::string& path) {
  // An existing file keeps its other sections and keys.
  platform::TIniFile ini(path);
  WriteFieldSettings(this, RozhraniFields(), ini, kRozhraniSection);
  ini.WriteString(kRozhraniSection, kCodeTableKey, CodeTableToHex(CurrentCodeTable));
  if (!ini.UpdateFile()) {
    platform::ShowMessage(kMsgSaveFailed, platform::MsgKind::Error, platform::mbOK);
  }
}

void TRozhraniCteckyForm::LoadSettings(const std::string& path) {
  const platform::TIniFile ini(path);
  if (!ini.SectionExists(kRozhraniSection)) {
    platform::ShowMessage("Soubor neobsahuje nastavení rozhraní čtečky", platform::MsgKind::Error,
                          platform::mbOK);
    return;
  }
  ReadFieldSettings(this, RozhraniFields(), ini, kRozhraniSection);
  ReadCodeTableKey(ini, kRozhraniSection, kCodeTableKey, CurrentCodeTable);
}

void TRozhraniCteckyForm::HelpButtonClick() {
  OpenEditorHelp(this, kRozhraniHelpFolder, "RozhraniCtecky");
}

void TRozhraniCteckyForm::ServisBtnClick() {
  const std::int32_t index = SelectedUnitIndex();
  if (index < 0 || !RozhraniCteckyServisForm) return;
  RozhraniCteckyServisForm->SetUnitAddress(UnitList[static_cast<std::size_t>(index)].ID);
  RozhraniCteckyServisForm->exec();
}
