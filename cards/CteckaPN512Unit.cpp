/*
 * Edits a PN512 reader entry: the controls show and collect a TCteckaPN512 record, which travels
 * to and from the reader as a flat image of kPN512ImageBytes bytes. Reading logs in, fetches the
 * image with command 15 and, at the enciphered level, deciphers it and checks that its first bytes
 * equal the expected code table before unpacking it into the controls. Writing first stores the
 * controls through ZmenitButtonClick, then packs the image, stamps in the new address, enciphers
 * it and writes it. Two permission grids share their row names and one context menu, which
 * remembers the grid that opened it. Settings files, code-table files and the unit-kind
 * description that plugs the editor into the device list complete the window.
 */
#include "cards/CteckaPN512Unit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "editing/WindowPlacement.h"
#include "cards/ChipFields.h"
#include "cards/CteckaPN512ServisUnit.h"
#include "editing/KeyFieldForm.h"
#include "data/KeyFields.h"
#include "data/PN512Image.h"
#include "comm/CipherUnit.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/UnitMemory.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "editing/FieldForm.h"
#include "data/ReaderImage.h"
#include "readers/ReaderCommands.h"
#include "readers/ReaderKit.h"
#include "readers/ReaderSession.h"
#include "ui_CteckaPN512Unit.h"

// The single editor instance. ReadFromList reaches its session through this pointer, so it reads
// nothing while the pointer is null.
TCteckaPN512Form* CteckaPN512Form = nullptr;

namespace {

// The whole image, as the int32 length that the block read and write calls take.
constexpr std::int32_t kFlashBytes = static_cast<std::int32_t>(kPN512ImageBytes);
// Command-14 blocks are acknowledged with this answer type.
constexpr std::int32_t kFlashAnswer = 14;

constexpr char kMsgNotWritten[] = "Není naprogramováno, dodělat!";

constexpr int kNameColumn = kPermissionNameColumn;
constexpr int kAllowColumn = kPermissionAllowColumn;
constexpr const char* kTicked = kPermissionTicked;
constexpr const char* kUnticked = kPermissionUnticked;
constexpr char kNameKey[] = "JmenoPovoleni";
constexpr char kBitKey[] = "BitPovoleni";

// A bad or taken address moves no focus.
constexpr UnitIdRule kIdRule{.focus = false};

using platform::ShowError;

TCteckaPN512* RecordOf(std::int32_t index) {
  return UnitRecord<TCteckaPN512>(index);
}

constexpr auto Cell = PermissionCell;
constexpr auto SetCell = SetPermissionCell;

// Each grid gets kPN512PermissionRows rows and a custom context menu, which the constructor's
// shared popup serves.
void SetUpGrid(QTableWidget* grid) {
  SetUpPermissionGrid(grid, static_cast<int>(kPN512PermissionRows));
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
}

}  // namespace

// Fills the grids in FormCreate before any grid signal is connected, then wires the buttons, key
// fields, sound buttons and the shared grid popup.
TCteckaPN512Form::TCteckaPN512Form(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaPN512Form>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  FormCreate();
  ConnectCardControls();

  ConnectButtons(this, {
                           {ui->ZmenitButton, &TCteckaPN512Form::ZmenitButtonClick},
                           {ui->ReadButton, &TCteckaPN512Form::ReadButtonClick},
                           {ui->WriteButton, &TCteckaPN512Form::WriteButtonClick},
                           {ui->ExistButton, &TCteckaPN512Form::ExistButtonClick},
                           {ui->HWIDButton, &TCteckaPN512Form::HWIDButtonClick},
                           {ui->PristupBtn, &TCteckaPN512Form::PristupBtnClick},
                           {ui->OpenButton, &TCteckaPN512Form::OpenButtonClick},
                           {ui->SaveButton, &TCteckaPN512Form::SaveButtonClick},
                           {ui->LoadSTBtn, &TCteckaPN512Form::LoadSTBtnClick},
                           {ui->SaveSTBtn, &TCteckaPN512Form::SaveSTBtnClick},
                           {ui->HelpButton, &TCteckaPN512Form::HelpButtonClick},
                           {ui->ServisBtn, &TCteckaPN512Form::ServisBtnClick},
                       });
  ConnectCardTools();

  // Only the user's pick converts a key field; code sets the choice quietly.
  const std::pair<QPlainTextEdit*, QGroupBox*> keyFields[] = {
      {ui->CardKeyMemo, ui->CardKeyType},
      {ui->PevnaCastMemo, ui->PevnaCastType},
  };
  ConnectKeyFieldToggles(this, keyFields);
  connect(ui->CardKeyMemo, &QPlainTextEdit::textChanged, this,
          [this] { CheckKeyField(ui->CardKeyMemo, ui->CardKeyType, kKeyFieldBytes); });
  connect(ui->PevnaCastMemo, &QPlainTextEdit::textChanged, this,
          &TCteckaPN512Form::PevnaCastMemoChange);
  connect(ui->JednoduchyCipCB, &QCheckBox::clicked, this, &TCteckaPN512Form::JednoduchyCipCBChange);
  connect(ui->PageControl1, &QTabWidget::currentChanged, this,
          [this] { ui->ZaznamVytvorenLabel->hide(); });

  ConnectSoundButtons(this, {
                                {ui->sndAutoOpenSB, ui->sndAutoOpenEdit},
                                {ui->SpeedButton1, ui->sndOpenEdit},
                                {ui->SpeedButton2, ui->sndDeniedEdit},
                            });

  // Renaming a permission renames it on the chip tab too.
  connect(ui->PovoleniSG, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only the name column is mirrored; the tick columns of the two grids stay independent.
    if (item->column() == kNameColumn) SetCell(ui->MaskaSG, item->row(), kNameColumn, item->text());
  });
  for (QTableWidget* grid : {ui->PovoleniSG, ui->MaskaSG}) ToggleOnAllowClick(grid);
  auto* menu = new QMenu(this);
  menu->setObjectName("PopupMenu1");
  QAction* none = menu->addAction("Zrušit vše");
  none->setObjectName("ZrusitVechnaPovoleniMI");
  QAction* all = menu->addAction("Povolit vše");
  all->setObjectName("PovolitVsechnaPovoleniMI");
  connect(none, &QAction::triggered, this, &TCteckaPN512Form::ZrusitVechnaPovoleniMIClick);
  connect(all, &QAction::triggered, this, &TCteckaPN512Form::PovolitVsechnaPovoleniMIClick);
  for (QTableWidget* grid : {ui->PovoleniSG, ui->MaskaSG}) {
    // PopupComponent records the grid, so the menu actions shared by both grids know which one to
    // change.
    connect(grid, &QTableWidget::customContextMenuRequested, this, [this, grid, menu](QPoint at) {
      PopupComponent = grid;
      menu->popup(grid->viewport()->mapToGlobal(at));
    });
  }
}

TCteckaPN512Form::~TCteckaPN512Form() {
  // Clears the global only when it points to this instance.
  if (CteckaPN512Form == this) CteckaPN512Form = nullptr;
}


// Rows are named 1 to N in both grids; comparison permissions start unticked and the chip mask
// starts fully ticked. The defaults below give every day (1234567), 0:00 to 23:59 and the whole
// range.
void TCteckaPN512Form::FormCreate() {
  SetUpGrid(ui->PovoleniSG);
  SetUpGrid(ui->MaskaSG);
  const QSignalBlocker block(ui->PovoleniSG);
  for (int row = 0; row < static_cast<int>(kPN512PermissionRows); ++row) {
    const QString name = QString::number(row + 1);
    SetCell(ui->PovoleniSG, row, kNameColumn, name);
    SetCell(ui->PovoleniSG, row, kAllowColumn, "");
    SetCell(ui->MaskaSG, row, kNameColumn, name);
    SetCell(ui->MaskaSG, row, kAllowColumn, kTicked);
  }
  // Entry from 0:00 to 23:59 on every day, the whole range.
  const std::pair<QLineEdit*, const char*> chipDefaults[] = {
      {ui->OdHodEdit, "0"},
      {ui->OdMinEdit, "0"},
      {ui->DoHodEdit, "23"},
      {ui->DoMinEdit, "59"},
      {ui->RozsahOdEdit, "0"},
      {ui->RozsahDoEdit, "65535"},
      {ui->PovoleneDnyEdit, "1234567"},
      {ui->CipAddressEdit, "0"},
      {ui->CisloAplikaceEdit, "1"},
      {ui->FileCipEdit, "1"},
      {ui->KeyCipEdit, "0"},
      {ui->PocetKlicuCipEdit, "1"},
      {ui->MeneneCisloKliceEdit, "0"},
  };
  for (const auto& [edit, text] : chipDefaults) edit->setText(text);
}

// ---- Record and controls -------------------------------------------------------------

void TCteckaPN512Form::UnpackImage(TCteckaPN512& record, const std::vector<std::uint8_t>& image) {
  UnpackPN512Image(record, image);
}

void TCteckaPN512Form::PackImage(const TCteckaPN512& record, std::vector<std::uint8_t>& image) {
  // A shorter image is padded with zeros to the full size before packing; a longer one keeps its
  // extra bytes untouched.
  if (image.size() < kPN512ImageBytes) image.resize(kPN512ImageBytes, 0);
  PackPN512Image(record, image);
}

void TCteckaPN512Form::ShowPermissions(const TCteckaPN512& record) {
  for (int row = 0; row < static_cast<int>(kPN512PermissionRows); ++row) {
    // Permission row r is bit r%8 of byte r/8; for example, row 10 is bit 2 of Povoleni[1].
    const bool set = (record.Povoleni[static_cast<std::size_t>(row / 8)] >> (row % 8)) & 1;
    SetCell(ui->PovoleniSG, row, kAllowColumn, set ? kTicked : kUnticked);
  }
}

void TCteckaPN512Form::ShowRecord(const TCteckaPN512& record) {
  ShowFields(this, PN512Fields(), record);
  ShowPermissions(record);
  ShowRecordTable(record.CodeTable, shownTable_);
}

void TCteckaPN512Form::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

void TCteckaPN512Form::ZmenitButtonClick() {
  // Returns nothing when the ID edit fails kIdRule or the entry cannot be changed; the editor then
  // stays as it is.
  const auto change = BeginEntryChange(this, dtCteckaPN512, ui->IDEdit, kIdRule, ChangesAccepted);
  if (!change) return;
  // Built aside from the entry's record: a list item without a code of its
  // own ("Neznámý") and the byte no control shows keep the entry's values.
  TCteckaPN512 record = *RecordOf(change->index);
  // The record is a copy, so a field that fails to store leaves the entry unchanged.
  if (!StoreFields(this, PN512Fields(), record)) return;
  // Rebuilds the bits from zero, so unticked rows end up cleared; a ticked row 10 sets 1<<2 in
  // byte 1.
  record.Povoleni.fill(0);
  for (int row = 0; row < static_cast<int>(kPN512PermissionRows); ++row) {
    if (Cell(ui->PovoleniSG, row, kAllowColumn) == kTicked) {
      record.Povoleni[static_cast<std::size_t>(row / 8)] |=
          static_cast<std::uint8_t>(1 << (row % 8));
    }
  }
  record.VolbyRezerva = {};
  // The code table comes from shownTable_, the one loaded or saved through the table-file buttons.
  record.CodeTable = shownTable_;
  FinishEntryChange(*change, std::move(record), EntryTexts::Take, ChangesAccepted);
}

void TCteckaPN512Form::PevnaCastMemoChange() {
  // With choice 0 the data length is the memo's UTF-8 byte count; for example, "čip" gives 4.
  if (KeyChoiceIndex(ui->PevnaCastType) == 0) {
    ui->DelkaDatEdit->setText(QString::number(ui->PevnaCastMemo->toPlainText().toUtf8().size()));
  }
  CheckKeyField(ui->PevnaCastMemo, ui->PevnaCastType, kKeyFieldBytes);
}

void TCteckaPN512Form::JednoduchyCipCBChange() {
  // Only ticking sets the DESFire defaults; unticking leaves the fields as they are.
  if (!ui->JednoduchyCipCB->isChecked()) return;
  ui->DesfireAppIDEdit->setText("1");
  ui->DesfireFileNoEdit->setText("1");
  ui->AuthenticationSchemeCB->setCurrentIndex(ui->AuthenticationSchemeCB->findText("AES"));
  ui->AuthenticationKeyCB->setCurrentIndex(ui->AuthenticationKeyCB->findText("AES"));
  ui->KeyNoEdit->setText("0");
}

void TCteckaPN512Form::SetAllPermissions(const char* value) {
  // Does nothing unless the popup was opened from one of the two grids.
  if (PopupComponent != ui->PovoleniSG && PopupComponent != ui->MaskaSG) return;
  for (int row = 0; row < static_cast<int>(kPN512PermissionRows); ++row) {
    SetCell(PopupComponent, row, kAllowColumn, value);
  }
}

void TCteckaPN512Form::PovolitVsechnaPovoleniMIClick() {
  SetAllPermissions(kTicked);
}

void TCteckaPN512Form::ZrusitVechnaPovoleniMIClick() {
  SetAllPermissions(kUnticked);
}

// ---- Device commands ------------------------------------------------------------------

int TCteckaPN512Form::RequestAccess(int id, const std::string& password, bool showErrors) {
  return Session.RequestAccess(id, password, showErrors, this);
}

void TCteckaPN512Form::ReadButtonClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  // Needs the hardware check, a selected entry and the main window before any bus traffic.
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t id = entry->ID;
  AccessPassword = entry->Heslo;
  std::string password = AccessPassword;
  EditorCommand command(*this);
  // The reader deciphers under the table it holds, the entry's as far as the list knows.
  CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  if (!StartUnitConfiguration(this, id, dtCteckaPN512, password)) return;
  LoginLevel = RequestAccess(id, ui->HesloEdit->text().toStdString(), true);
  // Level 0 means refused; RequestAccess has already shown why, since showErrors is true.
  if (LoginLevel == 0) return;
  CurrentProgress().SetText(kMsgReadingData);
  std::vector<std::uint8_t> image(kPN512ImageBytes, 0);
  if (!ReadUnitBlocksCmd15(kPcBusAddress, id, kFlashBytes, 0, kReaderImageBlock, image)) {
    command.Restore();
    ShowError(kMsgFlashReadFailed);
    return;
  }
  // At the enciphered level the image is deciphered in place, and its first bytes must equal
  // CurrentCodeTable. On a mismatch the error shows and the controls keep what they had.
  if (LoginLevel == kReaderEncipheredLevel) {
    CipherImageBlocks(image, false);
    if (!std::equal(CurrentCodeTable.begin(), CurrentCodeTable.end(), image.begin())) {
      command.Restore();
      ShowError(kMsgFlashDecipherFailed);
      return;
    }
  }
  // Only the window shows what was read; "Změnit" stores it.
  TCteckaPN512 record;
  UnpackImage(record, image);
  ShowRecord(record);
}

void TCteckaPN512Form::WriteButtonClick() {
  // The callbacks store the controls (the run stops if ZmenitButtonClick refuses), log in (first
  // quietly with the session password, then with the edit's password and errors shown), then write
  // the entry's record.
  WriteSelectedUnit(
      *this, dtCteckaPN512,
      [this] {
        ZmenitButtonClick();
        return ChangesAccepted;
      },
      [this](std::int32_t startId) {
        LoginLevel = RequestAccess(startId, Session.LoginPassword, false);
        if (LoginLevel == 0) {
          LoginLevel = RequestAccess(startId, ui->HesloEdit->text().toStdString(), true);
        }
        return LoginLevel != 0;
      },
      [this](std::int32_t index, std::int32_t startId, EditorCommand& command) {
        WriteEntryRecord<TCteckaPN512>(
            index, startId, [&](const TCteckaPN512& record, std::int32_t newId, bool* moved) {
              CurrentProgress().SetText(kMsgWritingUnit);
              std::vector<std::uint8_t> image(kPN512ImageBytes, 0);
              PackImage(record, image);
              // The image carries newId in its address byte, so the reader moves to it once the
              // write completes.
              image[kPN512AddressByte] = static_cast<std::uint8_t>(newId);
              if (LoginLevel == kReaderEncipheredLevel) CipherImageBlocks(image, true);
              std::int32_t count = WriteUnitBlocks(startId, kFlashBytes, 0, 0, kFlashBytes,
                                                   kReaderImageBlock, kFlashAnswer, image);
              // Until the closing block goes out the reader answers at its old
              // address; sent but unacknowledged, it may answer at the new one.
              *moved = count == kFlashBytes;
              // If the closing block fails, count drops to one short of the whole image, so the
              // write is reported as failed with that count.
              if (*moved && !WriteUnitBlock(kPcBusAddress, startId, newId, kFlashAnswer, 0)) {
                count = kFlashBytes - 1;
              }
              if (count == kFlashBytes) return true;
              command.Restore();
              ShowError(kMsgFlashWriteFailed + std::to_string(count));
              return false;
            });
      });
}

// Serves the device list's read run through the global editor's session, so it returns with the
// entry untouched when no editor exists or access is refused.
void TCteckaPN512Form::ReadFromList(int index) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable(index).Load();
  TCteckaPN512 record = NewCteckaPN512();
  record.Popis = entry.Popis;
  std::vector<std::uint8_t> flash(kPN512ImageBytes, 0);
  // The login gives the entry a table chosen in its dialog.
  const bool granted =
      CteckaPN512Form && CteckaPN512Form->Session.ObtainAccess(id, std::nullopt, index);
  const int access = granted ? CteckaPN512Form->Session.LoginLevel : 0;
  bool read = false;
  if (granted) {
    std::string password = CteckaPN512Form->Session.LoginPassword;
    entry.Heslo = record.Heslo = password;
    record.CodeTable = CurrentCodeTable;
    if (!StartConfigWithPassword(id, password)) {
      ShowError("Chyba při inicializaci, data nebudou načtena");
    } else {
      entry.Heslo = record.Heslo = password;
      CurrentProgress().SetText("Čtu FLASH");
      read = ReadUnitBlocksCmd15(kPcBusAddress, id, kFlashBytes, 0, kReaderImageBlock, flash);
      if (!read) {
        ShowError("Chyba při načítání dat z FLASH, data nebudou načtena");
        // The zeroed buffer is never used: read is false, so the method returns at the next check.
        std::fill(flash.begin(), flash.end(), 0);
      } else if (access == kReaderEncipheredLevel) {
        CipherImageBlocks(flash, false);
        if (!std::equal(CurrentCodeTable.begin(), CurrentCodeTable.end(), flash.begin())) {
          ShowError("Chyba při dešifrování dat z FLASH");
          std::fill(flash.begin(), flash.end(), 0);
          read = false;
        }
      }
    }
  }
  if (!read) return;  // the entry keeps its record
  UnpackImage(record, flash);
  // The entry takes its identity fields from the read record and then holds the record as its
  // data.
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

void TCteckaPN512Form::ExistButtonClick() {
  CheckSelectedUnitExists(dtCteckaPN512);
}

void TCteckaPN512Form::HWIDButtonClick() {
  AssignTypedUnitId(ui->IDEdit, dtCteckaPN512, [this] { ZmenitButtonClick(); });
}

void TCteckaPN512Form::PristupBtnClick() {
  ClearSelectedUnitCodeTable(this, dtCteckaPN512);
}

void TCteckaPN512Form::HelpButtonClick() {
  OpenTabHelp(this, ui->PageControl1, kPN512HelpFolder);
}

void TCteckaPN512Form::ServisBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry || !CteckaPN512ServisForm) return;
  CteckaPN512ServisForm->UnitAddress = entry->ID;
  // PageControl1Change runs once before the window is shown, as the service window requires; its
  // address is the selected entry's ID.
  CteckaPN512ServisForm->PageControl1Change();
  ExecFor(*CteckaPN512ServisForm, this);
}

// ---- Files ------------------------------------------------------------------------------

void TCteckaPN512Form::SaveButtonClick() {
  SaveSettingsFile(kPN512FileFilter, kPN512FileExt,
                   [this](const auto& path) { SaveSettings(path); });
}

void TCteckaPN512Form::OpenButtonClick() {
  OpenSettingsFile(kPN512FileFilter, kPN512FileExt,
                   [this](const auto& path) { LoadSettings(path); });
}

void TCteckaPN512Form::LoadSTBtnClick() {
  LoadCodeTableFile(shownTable_);
}

void TCteckaPN512Form::SaveSTBtnClick() {
  SaveCodeTableFile(shownTable_);
}

// Written fresh: a file of another reader's layout is replaced, not merged into.
void TCteckaPN512Form::SaveSettings(const std::string& path) {
  // Starts from empty text, so keys of any other layout in an existing file are dropped.
  platform::TIniFile ini = platform::TIniFile::FromText({});
  WriteSectionedFieldSettings(this, PN512Fields(), ini);
  for (int row = 0; row < static_cast<int>(kPN512PermissionRows); ++row) {
    const std::string r = std::to_string(row + 1);
    // The keys are numbered from 1, as JmenoPovoleni1, BitPovoleni1 and so on.
    ini.WriteString(kPN512TabPorovnavani, kNameKey + r,
                    Cell(ui->PovoleniSG, row, kNameColumn).toStdString());
    ini.WriteString(kPN512TabPorovnavani, kBitKey + r,
                    Cell(ui->PovoleniSG, row, kAllowColumn).toStdString());
  }
  ini.WriteString(kPN512CodeTableSection, kPN512CodeTableKey, CodeTableToHex(shownTable_));
  WriteSettingsFile(path, ini);
}

// A file of another reader's layout sets the controls whose keys it has.
void TCteckaPN512Form::LoadSettings(const std::string& path) {
  const std::optional<platform::TIniFile> file = ReadSettingsFile(path, kMsgNotPN512File);
  if (!file) return;
  const platform::TIniFile& ini = *file;
  ReadSectionedFieldSettings(this, PN512Fields(), ini);
  const QSignalBlocker block(ui->PovoleniSG);
  for (int row = 0; row < static_cast<int>(kPN512PermissionRows); ++row) {
    const std::string r = std::to_string(row + 1);
    // A missing key keeps the cell's current value, because that value is the read's default.
    const std::string name = ini.ReadString(kPN512TabPorovnavani, kNameKey + r,
                                            Cell(ui->PovoleniSG, row, kNameColumn).toStdString());
    const std::string bit = ini.ReadString(kPN512TabPorovnavani, kBitKey + r,
                                           Cell(ui->PovoleniSG, row, kAllowColumn).toStdString());
    SetCell(ui->PovoleniSG, row, kNameColumn, QString::fromStdString(name));
    SetCell(ui->PovoleniSG, row, kAllowColumn, QString::fromStdString(bit));
    // The chip tab's grid reads the same keys, the comparison grid's cells as defaults.
    SetCell(ui->MaskaSG, row, kNameColumn, QString::fromStdString(name));
    SetCell(ui->MaskaSG, row, kAllowColumn, QString::fromStdString(bit));
  }
  ReadCodeTableKey(ini, kPN512CodeTableSection, kPN512CodeTableKey, shownTable_);
  // The key fields are checked again after loading.
  CheckKeyField(ui->CardKeyMemo, ui->CardKeyType, kKeyFieldBytes);
  CheckKeyField(ui->PevnaCastMemo, ui->PevnaCastType, kKeyFieldBytes);
}

// Describes the PN512 reader to the device list: its editor, display, address update, read through
// ReadFromList and end of configuration, and a write that only shows a message.
const UnitKind& CteckaPN512Kind() {
  static const UnitKind kind{
      .typ = dtCteckaPN512,
      .record = FindDeviceKind(dtCteckaPN512),
      .editor = EditorWindow<CteckaPN512Form>,
      .show = ShowReaderEditor<CteckaPN512Form, TCteckaPN512>,
      .addressChanged = ShowReaderUnitId<CteckaPN512Form>,
      .read = TCteckaPN512Form::ReadFromList,
      .write =
          [](std::int32_t) {
            // The write run does not write PN512 readers; the entry counts as done.
            platform::ShowMessage(kMsgNotWritten, platform::MsgKind::None, platform::mbOK);
            OperationSucceeded = true;
          },
      .endConfiguration = EndAccessOnBus,
  };
  return kind;
}
