/*
 * Edits one Bluetooth reader entry. ShowRecord spreads a TCteckaBT record over the form's field
 * controls, two target grids and the device-list grid. ZmenitButtonClick gathers them back in
 * three field stages around the PIN check and the grid reads, then hands the record to
 * FinishEntryChange. Commands that talk to the unit are deferred past a relay pass and go through
 * session_, which logs in and reads or writes the packed image; the device list travels as extra
 * FLASH bytes after that image. Settings files store each control under its tab caption and the
 * grids row by row, and CteckaBTKind plugs the form's entry points into the unit kind table.
 */
#include "readers/CteckaBTUnit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <variant>

#include "editing/EditorCommand.h"
#include "editing/FormValues.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "editing/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "comm/SuperMode.h"
#include "data/UnitTexts.h"
#include "kinds/KindSteps.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "data/CteckaBTImage.h"
#include "readers/CteckaBTServisUnit.h"
#include "editing/FieldForm.h"
#include "data/ReaderImage.h"
#include "readers/ReaderCommands.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaBTUnit.h"

// The one open form, or null. The destructor clears it only while it still points to that form,
// and ReadFromList does nothing while it is null.
TCteckaBTForm* CteckaBTForm = nullptr;

namespace {

// Sizes for every session read: EEPROM, enciphered EEPROM and code table bytes. WriteDeviceMemory
// builds its own set, with the packed FLASH size as the third value.
constexpr ReaderImageSizes kReadImages{kBTEepromBytes, kBTEepromEncipheredBytes, kBTCodeTableBytes};
constexpr char kMsgReadingDeviceList[] = "Čtu seznam kódů";
// Step count passed to the deciphered list read when the login level is kReaderEncipheredLevel.
constexpr std::int32_t kCipherSteps = 96;
// How long FetchLastBTDevice waits for the data-block reply before it reports that no device was
// added.
constexpr std::int32_t kLastDeviceWaitMs = 200;
// Tick period of IdleTimer1, the timer that drives the pairing relay.
constexpr int kRelayIntervalMs = 500;

// Answers to the last-device query (byte 6): the ID as plain bytes from
// byte 7 (card, global card) or from byte 9 (data to confirm), or a card ID
// enciphered under the key the packet carries, and for the second also
// under the session key.
constexpr std::uint8_t kAnswerCard = 0x88;
constexpr std::uint8_t kAnswerGlobalCard = 0x96;
constexpr std::uint8_t kAnswerEnciphered = 0x97;
constexpr std::uint8_t kAnswerEncipheredTwice = 0x98;
constexpr std::uint8_t kAnswerConfirmData = 0x99;
// Offset of the payload length byte; plainId subtracts each answer's overhead from it to get the
// ID length.
constexpr std::size_t kAnswerPayloadLength = 5;
constexpr std::size_t kAnswerMessageType = 6;
constexpr std::size_t kAnswerCardFirst = 7;
constexpr std::size_t kAnswerDataFirst = 9;
// Where the 16-byte key starts in an enciphered answer. Deciphering works in place on the 16 bytes
// from kAnswerDataFirst, using 48 steps.
constexpr std::size_t kAnswerKeyFirst = 25;
constexpr std::size_t kAnswerCipherBytes = 16;
constexpr std::int32_t kAnswerCipherSteps = 48;

// Columns of the device list.
constexpr int kColNumber = 0;
constexpr int kColId = 1;
constexpr int kColVstup = 2;
constexpr int kColOdeslaniID = 3;
constexpr int kColPrikazOtevreni = 4;
constexpr int kColFirstOption = 5;  // "Relé" .. "Otevřít DZ", bits 0-5
// Option columns run from 5 to 10, and column n holds bit n-5 of Volby.
constexpr int kOptionColumns = 6;
constexpr int kColLastCopied = 9;  // "Přeposílat"
// Columns of the target grids.
constexpr int kColTarget = 1;
constexpr int kColTargetName = 2;

constexpr char kMsgBadDeviceId[] = "Chybně zadané ID v seznamu zařízení";
constexpr char kMsgBadVstup[] = "Chybně zadaný vstup v seznamu zařízení (0-255)";
constexpr char kMsgBadOdeslani[] =
    "Chybně zadané Odeslání ID v seznamu zařízení\r\n(max 8 čísel [1..8] oddělené čárkami)";
constexpr char kMsgBadPrikaz[] =
    "Chybně zadaný Příkaz otevření v seznamu zařízení\r\n(max 8 čísel [1..8] oddělené čárkami)";
// Shown by ReadDeviceList when the grid holds more than kBTDeviceListMax rows.
constexpr char kMsgTooManyDevices[] = "Seznam zařízení může mít nejvýše 256 položek";

// Settings file sections: one for each target grid, one for the device rows, and one for the code
// table.
constexpr char kSectionIdTargets[] = "OdesilaniID";
constexpr char kSectionOpenTargets[] = "PrikazOtevreni";
constexpr char kSectionDevices[] = "Zarizeni";
constexpr char kSectionReader[] = "Ctecka";
constexpr char kCodeTableKey[] = "CodeTable";
// LoadSettings rejects any file that lacks this section.
constexpr char kFirstTabSection[] = "Konfigurace";
// Cap on the scan for N1, N2, … keys in the device section.
constexpr int kMaxFileRows = 65534;

using platform::ShowError;

// Shows an error box, then moves focus to the control that failed the check.
void ShowCheckError(const std::string& text, QWidget* control) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbOK);
  FocusInvalidControl(control);
}

// Record held by the unit list entry at index. ReadButtonClick treats a null result as "no record
// yet".
TCteckaBT* RecordOf(std::int32_t index) {
  return UnitRecord<TCteckaBT>(index);
}

// A cell that was never filled has no item and reads as an empty string.
std::string CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// Items are created on first write. Only items created in column 0 lose the editable flag;
// existing items keep their flags.
void SetCell(QTableWidget* grid, int row, int column, const std::string& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    // The row number is the grid's own.
    if (column == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    grid->setItem(row, column, item);
  }
  item->setText(QString::fromStdString(text));
}

void SelectCell(QTableWidget* grid, int row, int column) {
  grid->setCurrentCell(row, column);
  FocusInvalidControl(grid);
}

// Rewrites column 0 as 1, 2, 3 … so the numbers follow the rows after a removal.
void Renumber(QTableWidget* grid) {
  for (int row = 0; row < grid->rowCount(); ++row) {
    SetCell(grid, row, kColNumber, std::to_string(row + 1));
  }
}

// The tab a control sits on directly, as the settings file names its section.
std::string SectionOf(QWidget* control) {
  // The control's parent is the tab page. The walk starts above it and stops at the first
  // QTabWidget; if that widget does not hold the page, the section is empty.
  QWidget* sheet = control->parentWidget();
  for (QWidget* up = sheet ? sheet->parentWidget() : nullptr; up; up = up->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
      const int index = tabs->indexOf(sheet);
      return index >= 0 ? tabs->tabText(index).toStdString() : std::string();
    }
  }
  return {};
}

// The rows "Změnit" reads before the PIN check, between it and the target
// grids, and after them.
struct StoreSteps {
  FieldTable<TCteckaBT> beforePin;
  FieldTable<TCteckaBT> beforeTargets;
  FieldTable<TCteckaBT> afterTargets;
};

// Splits BTFields() once, on first use. beforePin runs up to and including the BTPinEdit row, and
// afterTargets starts at the SifrovaniSezCB row. Every part copies the table's eepromBytes, so
// StoreFields sees the same sizes in each stage.
const StoreSteps& Steps() {
  static const StoreSteps steps = [] {
    const FieldTable<TCteckaBT>& table = BTFields();
    const auto named = [&](const char* name) {
      return std::find_if(table.rows.begin(), table.rows.end(), [name](const auto& row) {
        return row.control.name && std::string(row.control.name) == name;
      });
    };
    const auto pin = named("BTPinEdit") + 1;
    const auto targets = named("SifrovaniSezCB");
    StoreSteps s;
    for (FieldTable<TCteckaBT>* part : {&s.beforePin, &s.beforeTargets, &s.afterTargets}) {
      part->eepromBytes = table.eepromBytes;
    }
    s.beforePin.rows.assign(table.rows.begin(), pin);
    s.beforeTargets.rows.assign(pin, targets);
    s.afterTargets.rows.assign(targets, table.rows.end());
    return s;
  }();
  return steps;
}

// 4 or 6 digits; 4 only after the user allowed them.
bool CheckPin(QLineEdit* edit) {
  // Checks run in this order: more than 6 characters, then any non-digit, then a length other than
  // 4 or 6. An empty PIN passes the digit loop and fails on length.
  const QString pin = edit->text();
  if (pin.size() > 6) {
    ShowCheckError("Příliš dlouhý PIN", edit);
    return false;
  }
  for (const QChar c : pin) {
    if (c < '0' || c > '9') {
      ShowCheckError("PIN neobsahuje číslice", edit);
      return false;
    }
  }
  if (pin.size() != 4 && pin.size() != 6) {
    ShowCheckError("PIN musí být mít 4 nebo 6 číslic", edit);
    return false;
  }
  // A 4-digit PIN is accepted only when the user answers Yes; No rejects it, with focus left on
  // the edit.
  if (pin.size() == 4) {
    FocusInvalidControl(edit);
    return platform::ShowMessage("Povolit 4 číselný pin pro speciální přístup",
                                 platform::MsgKind::Warning,
                                 platform::mbYes | platform::mbNo) == platform::ModalResult::mrYes;
  }
  return true;
}

// Typed as the editors read numbers: decimal or "$" hex, leading spaces allowed.
std::optional<std::int32_t> CellNumber(const std::string& text) {
  return platform::TryStrToInt(text);
}

// Looks up the main window's AutoKonecCB checkbox by object name. Returns false when there is no
// main window or no such box.
bool AutoEndConfiguration() {
  QWidget* main = MainWindow();
  const auto* box = main ? main->findChild<QCheckBox*>("AutoKonecCB") : nullptr;
  return box && box->isChecked();
}

}  // namespace

TCteckaBTForm::TCteckaBTForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TCteckaBTForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);
  // All three grids show their own number column, so the row headers are hidden.
  for (QTableWidget* grid : {ui->IDDevicesSG, ui->OpenDevicesSG, ui->KartySG}) {
    grid->verticalHeader()->hide();
    grid->setColumnWidth(kColNumber, 32);
  }
  // Only the target grids get numbers here; the device list is numbered when rows are filled.
  for (QTableWidget* grid : {ui->IDDevicesSG, ui->OpenDevicesSG}) Renumber(grid);
  ui->KartySG->setColumnWidth(kColId, 110);
  for (int column = kColVstup; column < ui->KartySG->columnCount(); ++column) {
    ui->KartySG->resizeColumnToContents(column);
  }
  ConnectButtons(this, {
                           {ui->ZmenitButton, &TCteckaBTForm::ZmenitButtonClick},
                           {ui->LoadSTBtn, &TCteckaBTForm::LoadSTBtnClick},
                           {ui->SaveSTBtn, &TCteckaBTForm::SaveSTBtnClick},
                           {ui->OpenButton, &TCteckaBTForm::OpenButtonClick},
                           {ui->SaveButton, &TCteckaBTForm::SaveButtonClick},
                           {ui->HelpButton, &TCteckaBTForm::HelpButtonClick},
                           {ui->UpBtn, &TCteckaBTForm::UpBtnClick},
                           {ui->DownBtn, &TCteckaBTForm::DownBtnClick},
                           {ui->OdstranitBtn, &TCteckaBTForm::OdstranitBtnClick},
                           {ui->SmazatBtn, &TCteckaBTForm::SmazatBtnClick},
                       });
  // Commands that talk to the unit wait for a pass of the pairing relay.
  const auto device = [this](void (TCteckaBTForm::*handler)()) {
    return AfterRelayPass([this, handler] { (this->*handler)(); });
  };
  connect(ui->ReadButton, &QPushButton::clicked, this, device(&TCteckaBTForm::ReadButtonClick));
  connect(ui->WriteButton, &QPushButton::clicked, this, device(&TCteckaBTForm::WriteButtonClick));
  connect(ui->HWIDButton, &QPushButton::clicked, this, device(&TCteckaBTForm::HWIDButtonClick));
  connect(ui->ExistButton, &QPushButton::clicked, this, device(&TCteckaBTForm::ExistButtonClick));
  connect(ui->ClrPristupBtn, &QPushButton::clicked, this,
          device(&TCteckaBTForm::ClrPristupBtnClick));
  connect(ui->ServisBtn, &QPushButton::clicked, this, device(&TCteckaBTForm::ServisBtnClick));
  connect(ui->PridatPosledniBtn, &QPushButton::clicked, this,
          device(&TCteckaBTForm::PridatPosledniBtnClick));
  connect(ui->NahraditBtn, &QPushButton::clicked, this, device(&TCteckaBTForm::NahraditBtnClick));
  connect(ui->InitBtn, &QPushButton::clicked, this, device(&TCteckaBTForm::InitBtnClick));
  connect(ui->ResetBtn, &QPushButton::clicked, this, device(&TCteckaBTForm::ResetBtnClick));
  connect(ui->PristupBtn, &QPushButton::clicked, this, device(&TCteckaBTForm::PristupBtnClick));
  connect(ui->PageControl1, &QTabWidget::currentChanged, this,
          AfterRelayPass([this] { PageControl1Change(ui->PageControl1->currentIndex()); }));
  // The list's own "Otevřít" and "Uložit" do nothing.
  IdleTimer1 = new QTimer(this);
  IdleTimer1->setObjectName("IdleTimer1");
  IdleTimer1->setInterval(kRelayIntervalMs);
  connect(IdleTimer1, &QTimer::timeout, this, &TCteckaBTForm::IdleTimer1Timer);
  TieRelay();
  // The first tick switches the relay off unless "Připojení" is shown.
  IdleTimer1->start();
}

// The global is cleared only when it points to this form, so a newer form stays registered.
TCteckaBTForm::~TCteckaBTForm() {
  if (CteckaBTForm == this) CteckaBTForm = nullptr;
}


// ---- Record and controls -------------------------------------------------------------

void TCteckaBTForm::UnpackImage(TCteckaBT& record, const TDevMemory& image) {
  UnpackBTImage(record, image);
}

// The image is replaced as a whole, not merged with what it held before.
void TCteckaBTForm::PackImage(const TCteckaBT& record, TDevMemory& image) {
  image = PackBTImage(record);
}

void TCteckaBTForm::ShowRecord(const TCteckaBT& record) {
  ShowFields(this, BTFields(), record);
  // Row t of each target grid shows target t and its description.
  for (std::size_t t = 0; t < kReaderOpenTargetCount; ++t) {
    const int row = static_cast<int>(t);
    SetCell(ui->IDDevicesSG, row, kColTarget, std::to_string(record.CilOdesilaniID[t]));
    SetCell(ui->IDDevicesSG, row, kColTargetName, record.PopisOdesilaniID[t]);
    SetCell(ui->OpenDevicesSG, row, kColTarget, std::to_string(record.CilPrikazOtevreni[t]));
    SetCell(ui->OpenDevicesSG, row, kColTargetName, record.PopisPrikazOtevreni[t]);
  }
  QTableWidget* grid = ui->KartySG;
  // Signals are blocked and repaints are off, so the grid is refilled without cell-change signals
  // and redrawn once. Setting the row count to 0 first drops every old item.
  const QSignalBlocker quiet(grid);
  grid->setUpdatesEnabled(false);
  grid->setRowCount(0);
  grid->setRowCount(static_cast<int>(record.Zarizeni.size()));
  for (int row = 0; row < grid->rowCount(); ++row) {
    const TKartaCteckyBT& device = record.Zarizeni[static_cast<std::size_t>(row)];
    SetCell(grid, row, kColNumber, std::to_string(row + 1));
    SetCell(grid, row, kColId, device.ID);
    SetCell(grid, row, kColVstup, std::to_string(device.Vstup));
    SetCell(grid, row, kColOdeslaniID, MaskToNumberList(device.OdeslaniID));
    SetCell(grid, row, kColPrikazOtevreni, MaskToNumberList(device.PrikazOtevreni));
    // Each option bit becomes "1" or "0". For example, Volby 0x05 shows "1" in columns 5 and 7.
    for (int bit = 0; bit < kOptionColumns; ++bit) {
      SetCell(grid, row, kColFirstOption + bit, (device.Volby >> bit) & 1 ? "1" : "0");
    }
  }
  grid->setUpdatesEnabled(true);
  ShowRecordTable(record.CodeTable, shownTable_);
}

void TCteckaBTForm::SetUnitId(int id) {
  ui->IDEdit->setText(QString::number(id));
}

// Fills targets and names row by row and stops at the first bad row. Rows read before it are
// already written into the arrays.
bool TCteckaBTForm::ReadTargets(QTableWidget* grid, const char* message,
                                std::array<std::uint8_t, kReaderOpenTargetCount>& targets,
                                std::array<std::string, kReaderOpenTargetCount>& names) {
  for (std::size_t t = 0; t < kReaderOpenTargetCount; ++t) {
    const int row = static_cast<int>(t);
    std::string text = CellText(grid, row, kColTarget);
    // An empty target cell counts as target 0.
    if (text.empty()) text = "0";
    const auto target = CellNumber(text);
    if (!target || *target < 0 || *target > 255) {
      platform::ShowMessage(message, platform::MsgKind::Error, platform::mbOK);
      SelectCell(grid, row, kColTarget);
      return false;
    }
    targets[t] = static_cast<std::uint8_t>(*target);
    names[t] = CellText(grid, row, kColTargetName);
  }
  return true;
}

bool TCteckaBTForm::ReadDeviceList(std::vector<TKartaCteckyBT>& devices) {
  QTableWidget* grid = ui->KartySG;
  devices.clear();
  // Every failure empties devices, so the caller never gets a partial list.
  const auto fail = [&](const char* message, int row, int column) {
    platform::ShowMessage(message, platform::MsgKind::Error, platform::mbOK);
    SelectCell(grid, row, column);
    devices.clear();
    return false;
  };
  // The unit's FLASH holds no more.
  if (grid->rowCount() > static_cast<int>(kBTDeviceListMax)) {
    // Selects the first row past the limit.
    return fail(kMsgTooManyDevices, static_cast<int>(kBTDeviceListMax), kColId);
  }
  for (int row = 0; row < grid->rowCount(); ++row) {
    TKartaCteckyBT& device = devices.emplace_back();
    const std::string id = CellText(grid, row, kColId);
    if (!IsHexDeviceId(id)) return fail(kMsgBadDeviceId, row, kColId);
    device.Typ = kBTCardType;
    device.ID = id;
    const auto vstup = CellNumber(CellText(grid, row, kColVstup));
    if (!vstup || *vstup < 0 || *vstup > 255) return fail(kMsgBadVstup, row, kColVstup);
    device.Vstup = static_cast<std::uint8_t>(*vstup);
    // ParseNumberListMask returns a negative value for bad text; otherwise its result is stored as
    // the mask byte.
    const std::int32_t odeslani = ParseNumberListMask(CellText(grid, row, kColOdeslaniID));
    if (odeslani < 0) return fail(kMsgBadOdeslani, row, kColOdeslaniID);
    device.OdeslaniID = static_cast<std::uint8_t>(odeslani);
    const std::int32_t prikaz = ParseNumberListMask(CellText(grid, row, kColPrikazOtevreni));
    if (prikaz < 0) return fail(kMsgBadPrikaz, row, kColPrikazOtevreni);
    device.PrikazOtevreni = static_cast<std::uint8_t>(prikaz);
    for (int bit = 0; bit < kOptionColumns; ++bit) {
      // Only an exact "1" sets a bit; any other text leaves it unset.
      if (CellText(grid, row, kColFirstOption + bit) == "1") device.Volby |= 1 << bit;
    }
  }
  return true;
}

// Stores the form into the selected entry. Any failed step returns before FinishEntryChange, so
// the entry keeps its old record. WriteButtonClick reads ChangesAccepted after calling this.
void TCteckaBTForm::ZmenitButtonClick() {
  const auto change =
      BeginEntryChange(this, dtCteckaBluetooth, ui->IDEdit, UnitIdRule{}, ChangesAccepted);
  if (!change) return;
  // Fields no control shows (Volby2, an item without a code) keep the entry's values.
  TCteckaBT record = *RecordOf(change->index);
  const StoreSteps& steps = Steps();
  if (!StoreFields(this, steps.beforePin, record) || !CheckPin(ui->BTPinEdit)) return;
  // The PIN is taken from the edit only after CheckPin accepts it, and it overrides whatever the
  // first stage stored.
  record.BTPin = ui->BTPinEdit->text().toStdString();
  if (!StoreFields(this, steps.beforeTargets, record)) return;
  if (!ReadTargets(ui->IDDevicesSG, "Chybně zadané odesílání ID karty", record.CilOdesilaniID,
                   record.PopisOdesilaniID) ||
      !ReadTargets(ui->OpenDevicesSG, "Chybně zadaný příkaz otevření", record.CilPrikazOtevreni,
                   record.PopisPrikazOtevreni)) {
    return;
  }
  if (!StoreFields(this, steps.afterTargets, record)) return;
  if (!ReadDeviceList(record.Zarizeni)) return;
  // The code table comes from shownTable_, which the read, load and code-table file buttons fill.
  record.CodeTable = shownTable_;
  FinishEntryChange(*change, std::move(record), EntryTexts::Take, ChangesAccepted);
}

// ---- The device session ---------------------------------------------------------------

int TCteckaBTForm::RequestAccess(int id, const std::string& password, bool showErrors) {
  return session_.RequestAccess(id, password, showErrors, this);
}

bool TCteckaBTForm::ObtainAccess(int id) {
  return session_.ObtainAccess(id, std::nullopt, SelectedUnitIndex());
}

// Reads the image through the session, then reads the device list on its own. The list is read
// deciphered with the session key at the enciphered login level, and as plain blocks otherwise.
// The list bytes are appended to image.FLASH.
bool TCteckaBTForm::ReadDeviceMemory(int id, bool windowHandling, TDevMemory& image) {
  SessionProgress steps;
  steps.giveBack = windowHandling;
  if (!session_.ReadDeviceMemory(id, steps, this, kReadImages, image)) return false;
  CurrentProgress().SetText(kMsgReadingDeviceList);
  DPole list;
  constexpr auto kListStart = static_cast<std::int32_t>(kBTDeviceListAddress);
  constexpr auto kEntry = static_cast<std::int32_t>(kBTDeviceEntryBytes);
  // A list cut short by Stop is a failed read, never a shorter list.
  const bool read =
      session_.LoginLevel == kReaderEncipheredLevel
          ? ReadUnitBlocksCmd15Decrypted(id, kListStart, kBTDeviceListMaxBytes, kEntry, 0,
                                         kBTDeviceListEnd, kReaderImageBlock, SessionKey.data(),
                                         kSessionKeySize, kCipherSteps, list)
          : ReadUnitBlocksCmd15Multi(id, kListStart, kBTDeviceListMaxBytes, kEntry, 0,
                                     kBTDeviceListEnd, kReaderImageBlock, list);
  if (!read || ProgressCancelled()) {
    image = TDevMemory{};
    // The window is re-enabled and the progress box hidden only when this call owns the window;
    // otherwise the caller restores them.
    if (windowHandling) {
      setEnabled(true);
      CurrentProgress().Hide();
    }
    ShowError(kMsgDeviceListReadFailed);
    return false;
  }
  image.FLASH.insert(image.FLASH.end(), list.begin(), list.end());
  return true;
}

bool TCteckaBTForm::WriteDeviceMemory(int oldId, int newId, const TCteckaBT& record,
                                      bool windowHandling, bool* moved) {
  TDevMemory image;
  PackImage(record, image);
  SessionProgress steps;
  steps.giveBack = windowHandling;
  // The FLASH count is the packed size, so the whole device list is written.
  const ReaderImageSizes sizes{kBTEepromBytes, kBTEepromEncipheredBytes,
                               static_cast<std::int32_t>(image.FLASH.size())};
  return session_.WriteDeviceMemory(oldId, newId, steps, this, sizes, std::move(image), moved);
}

// Writes with window handling on. The session may report through moved that the unit's address
// changed.
bool TCteckaBTForm::WriteEntry(std::int32_t index, std::int32_t startId) {
  return WriteEntryRecord<TCteckaBT>(
      index, startId, [&](const TCteckaBT& record, std::int32_t newId, bool* moved) {
        return WriteDeviceMemory(startId, newId, record, true, moved);
      });
}

void TCteckaBTForm::WriteFromList(int index) {
  WriteListEntry<TCteckaBT>(index, dtCteckaBluetooth, session_, {},
                            [&](std::int32_t id, QWidget&) { return WriteEntry(index, id); });
}

// Static, so it reads through the global form. Any failure returns before the last line, leaving
// entry.DataZarizeni as it was.
void TCteckaBTForm::ReadFromList(int index) {
  if (!CteckaBTForm) return;
  TSeznamZarizeni& entry = *UnitEntry(index);
  const std::int32_t id = entry.ID;
  LoginCodeTable(index).Load();
  // The login gives the entry a table chosen in its dialog.
  if (!CteckaBTForm->session_.ObtainAccess(id, std::nullopt, index)) return;
  // Starts from a fresh record built from the entry, reads without window handling, and only then
  // copies the identity into the entry.
  TCteckaBT record = FreshReaderRecord(NewCteckaBT(), entry);
  TDevMemory image;
  if (!CteckaBTForm->ReadDeviceMemory(id, false, image)) return;
  UnpackImage(record, image);
  TakeReaderIdentity(entry, record);
  entry.DataZarizeni = std::move(record);
}

void TCteckaBTForm::FetchLastBTDevice(int id, std::string& idText) {
  // Cleared first, so every early return leaves idText empty.
  idText.clear();
  if (!ObtainAccess(id)) return;
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  if (!SendBusCommand(id, kShortCmdLastCard, 0) ||
      !WaitBusReply(kPtDataBlock, id, kLastDeviceWaitMs, packet.data())) {
    // After a failed query, the access command is sent only when AutoKonecCB is checked.
    if (AutoEndConfiguration()) SendBusCommand(id, kBusCmdAccess, 0);
    ShowError(kMsgDeviceNotAdded);
    return;
  }
  // Every count is bound by the packet: its bytes end before the checksum.
  const std::size_t end = std::min<std::size_t>(packet[kPktLength], packet.size());
  const std::size_t payload = packet[kAnswerPayloadLength];
  // Gives an empty string when the payload is no longer than the overhead or the bytes would reach
  // end. For example, with a card answer of payload 6, count = 6 - 2 = 4 bytes starting at byte 7;
  // this needs 7 + 4 + 1 = 12 ≤ end.
  const auto plainId = [&](std::size_t first, std::size_t overhead) {
    if (payload <= overhead) return std::string();
    const std::size_t count = payload - overhead;
    if (first + count + 1 > end) return std::string();
    return HexBytes(packet.data() + first, count);
  };
  std::string found;
  switch (packet[kAnswerMessageType]) {
    case kAnswerCard:
    case kAnswerGlobalCard:
      found = plainId(kAnswerCardFirst, 2);
      break;
    case kAnswerConfirmData:
      found = plainId(kAnswerDataFirst, 4);
      break;
    case kAnswerEnciphered:
    case kAnswerEncipheredTwice: {
      // Breaking here leaves found empty, so the answer is reported as no device yet.
      if (kAnswerKeyFirst + kSessionKeySize + 1 > end) break;
      std::uint8_t* block = packet.data() + kAnswerDataFirst;
      // Deciphers in place with the key carried by the packet; a doubly enciphered answer then
      // takes a second pass with the session key.
      DecryptBuffer(packet.data() + kAnswerKeyFirst, block, kSessionKeySize, kAnswerCipherBytes,
                    kAnswerCipherSteps);
      if (packet[kAnswerMessageType] == kAnswerEncipheredTwice) {
        DecryptBuffer(SessionKey.data(), block, kSessionKeySize, kAnswerCipherBytes,
                      kAnswerCipherSteps);
      }
      found = CardIdToHex(std::span<const std::uint8_t>(block, kAnswerCipherBytes));
      break;
    }
    // An unknown answer type leaves found empty.
    default:
      break;
  }
  if (found.empty()) {
    ShowError(kMsgNoDeviceYet);
    return;
  }
  idText = found;
}

// ---- Device commands ------------------------------------------------------------------

void TCteckaBTForm::ReadButtonClick() {
  const std::int32_t index = SelectedUnitIndex();
  ReadSelectedUnit(*this, dtCteckaBluetooth, [this, index](std::int32_t id, EditorCommand&) {
    // RequestAccess returns 0 when access is refused, and the read stops there.
    if (RequestAccess(id, ui->HesloEdit->text().toStdString(), true) == 0) return;
    TDevMemory image;
    if (!ReadDeviceMemory(id, true, image)) return;
    // Only the window shows what was read; "Změnit" stores it. The target
    // descriptions, which the unit does not hold, stay the entry's.
    TCteckaBT record = RecordOf(index) ? *RecordOf(index) : NewCteckaBT();
    UnpackImage(record, image);
    ShowRecord(record);
  });
}

void TCteckaBTForm::WriteButtonClick() {
  WriteSelectedUnit(
      *this, dtCteckaBluetooth,
      [this] {
        ZmenitButtonClick();
        return ChangesAccepted;
      },
      [this](std::int32_t startId) {
        // Tries the session's saved password silently first, then the typed one with errors shown.
        return RequestAccess(startId, session_.LoginPassword, false) != 0 ||
               RequestAccess(startId, ui->HesloEdit->text().toStdString(), true) != 0;
      },
      [this](std::int32_t index, std::int32_t startId, EditorCommand&) {
        // Runs only after the first step reported ChangesAccepted and access was granted.
        WriteEntry(index, startId);
      });
}

void TCteckaBTForm::HWIDButtonClick() {
  // The callback stores the form through ZmenitButtonClick.
  AssignTypedUnitId(ui->IDEdit, dtCteckaBluetooth, [this] { ZmenitButtonClick(); });
}

void TCteckaBTForm::ExistButtonClick() {
  CheckSelectedUnitExists(dtCteckaBluetooth);
}

void TCteckaBTForm::ClrPristupBtnClick() {
  ClearSelectedUnitCodeTable(this, dtCteckaBluetooth);
}

// Opens the service window for the selected entry. Config mode is entered only when the hardware
// check passes, but the window opens either way.
void TCteckaBTForm::ServisBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry || !CteckaBTServisForm) return;
  const std::int32_t id = entry->ID;
  CteckaBTServisForm->SetUnitAddress(id);
  if (CheckSelectedHardware(cmConfigurator)) {
    RunAsDeviceCommand(this, [id] { EnterConfigMode(id); });
  }
  // The relay would take the console's reports: it rests while the console polls.
  const bool relayOn = IdleTimer1->isActive();
  IdleTimer1->stop();
  // The console's timer runs only while ExecFor runs. The relay restarts only if it was running
  // before.
  CteckaBTServisForm->Timer1->start();
  ExecFor(*CteckaBTServisForm, this);
  CteckaBTServisForm->Timer1->stop();
  if (relayOn) IdleTimer1->start();
}

void TCteckaBTForm::HelpButtonClick() {
  OpenTabHelp(this, ui->PageControl1, kBTHelpFolder);
}

// ---- The device list --------------------------------------------------------------------

bool TCteckaBTForm::CheckDuplicateDeviceId(const std::string& id) {
  QTableWidget* grid = ui->KartySG;
  for (int row = 0; row < grid->rowCount(); ++row) {
    // Either case packs to the same bytes.
    if (!SameDeviceId(CellText(grid, row, kColId), id)) continue;
    ShowError(kMsgDuplicateDeviceId);
    SelectCell(grid, row, kColId);
    return true;
  }
  return false;
}

// Returns an empty string when the hardware check fails, no entry is selected, no main window
// exists, the fetch fails, or the ID is already listed.
std::string TCteckaBTForm::NewDeviceId() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return {};
  std::string id;
  {
    // The command object lives only across the fetch, so it ends before the duplicate check shows
    // any message.
    EditorCommand command(*this);
    FetchLastBTDevice(entry->ID, id);
  }
  if (id.empty() || CheckDuplicateDeviceId(id)) return {};
  return id;
}

void TCteckaBTForm::PridatPosledniBtnClick() {
  const std::string id = NewDeviceId();
  if (id.empty()) return;
  QTableWidget* grid = ui->KartySG;
  const int row = grid->rowCount();
  grid->setRowCount(row + 1);
  SetCell(grid, row, kColNumber, std::to_string(row + 1));
  SetCell(grid, row, kColId, id);
  SetCell(grid, row, kColVstup, "0");
  // Columns 3 to 9 are copied from the row above. The first row gets "" in columns 3 and 4 and "0"
  // in columns 5 to 9.
  for (int column = kColOdeslaniID; column <= kColLastCopied; ++column) {
    const bool option = column >= kColFirstOption;
    SetCell(grid, row, column, row > 0 ? CellText(grid, row - 1, column) : (option ? "0" : ""));
  }
  // Column 10, the last option column, is left empty, so ReadDeviceList reads its bit as unset.
  SetCell(grid, row, kColFirstOption + kOptionColumns - 1, "");
}

void TCteckaBTForm::NahraditBtnClick() {
  // Only the ID of the current row changes; nothing happens when no row is current.
  const int row = ui->KartySG->currentRow();
  if (row < 0) return;
  const std::string id = NewDeviceId();
  if (!id.empty()) SetCell(ui->KartySG, row, kColId, id);
}

namespace {

void SwapRows(QTableWidget* grid, int a, int b) {
  for (int column = 0; column < grid->columnCount(); ++column) {
    // takeItem removes each item from its cell, so setItem can place it elsewhere without deleting
    // the other item.
    QTableWidgetItem* first = grid->takeItem(a, column);
    QTableWidgetItem* second = grid->takeItem(b, column);
    grid->setItem(a, column, second);
    grid->setItem(b, column, first);
  }
}

}  // namespace

void TCteckaBTForm::UpBtnClick() {
  QTableWidget* grid = ui->KartySG;
  const int row = grid->currentRow();
  if (row < 1) return;
  SwapRows(grid, row, row - 1);
  // The selection follows the moved row, so repeated clicks keep moving the same device.
  grid->setCurrentCell(row - 1, grid->currentColumn());
}

void TCteckaBTForm::DownBtnClick() {
  QTableWidget* grid = ui->KartySG;
  const int row = grid->currentRow();
  if (row < 0 || row + 1 >= grid->rowCount()) return;
  SwapRows(grid, row, row + 1);
  grid->setCurrentCell(row + 1, grid->currentColumn());
}

void TCteckaBTForm::OdstranitBtnClick() {
  QTableWidget* grid = ui->KartySG;
  const int row = grid->currentRow();
  if (row < 0) return;
  // Numbers are rewritten after the removal, so later rows close up the gap.
  grid->removeRow(row);
  Renumber(grid);
}

void TCteckaBTForm::SmazatBtnClick() {
  // The list is cleared only after the user answers Yes.
  if (platform::ShowMessage("Opravdu vymazat seznam", platform::MsgKind::Confirmation,
                            platform::mbYes | platform::mbNo) == platform::ModalResult::mrYes) {
    ui->KartySG->setRowCount(0);
  }
}

// ---- Files ------------------------------------------------------------------------------

namespace {

// For example, ("Cil", 3) gives "Cil3".
std::string Numbered(const std::string& key, int n) {
  return key + std::to_string(n);
}

// Writes the cell texts as they stand, without checking them; an empty cell is written as an empty
// value.
void WriteTargets(platform::TIniFile& ini, const char* section, const QTableWidget* grid) {
  for (int row = 0; row < static_cast<int>(kReaderOpenTargetCount); ++row) {
    ini.WriteString(section, Numbered("Cil", row + 1), CellText(grid, row, kColTarget));
    ini.WriteString(section, Numbered("Popis", row + 1), CellText(grid, row, kColTargetName));
  }
}

void ReadTargetsFromFile(const platform::TIniFile& ini, const char* section, QTableWidget* grid) {
  for (int row = 0; row < static_cast<int>(kReaderOpenTargetCount); ++row) {
    for (const auto& [key, column] : {std::pair{"Cil", kColTarget}, {"Popis", kColTargetName}}) {
      const std::string name = Numbered(key, row + 1);
      // Only keys present in the file are read; other cells keep the grid's text.
      if (ini.ValueExists(section, name)) {
        SetCell(grid, row, column, ini.ReadString(section, name, ""));
      }
    }
  }
}

// Header captions serve as key stems, so the device keys follow the grid's column titles.
std::string ColumnTitle(const QTableWidget* grid, int column) {
  const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
  return header ? header->text().toStdString() : std::string();
}

}  // namespace

void TCteckaBTForm::SaveButtonClick() {
  SaveSettingsFile(kBTFileFilter, kBTFileExt, [this](const auto& path) { SaveSettings(path); });
}

void TCteckaBTForm::OpenButtonClick() {
  OpenSettingsFile(kBTFileFilter, kBTFileExt, [this](const auto& path) { LoadSettings(path); });
}

void TCteckaBTForm::LoadSTBtnClick() {
  LoadCodeTableFile(shownTable_);
}

void TCteckaBTForm::SaveSTBtnClick() {
  SaveCodeTableFile(shownTable_);
}

// Written fresh: each control under its tab's caption, the grids by rows.
void TCteckaBTForm::SaveSettings(const std::string& path) {
  // Starts from empty text, so nothing from an existing file at that path survives.
  platform::TIniFile ini = platform::TIniFile::FromText({});
  bool idWritten = false;
  for (const FieldRow<TCteckaBT>* row :
       RowsInKeyOrder(BTFields(), &FieldRow<TCteckaBT>::settings)) {
    QWidget* widget = FieldControlWidget(this, row->control);
    if (!widget) continue;
    // IDEdit is no field of the record; the file has it second.
    if (!idWritten && row->settings.order > 1) {
      WriteFieldSetting(ini, SectionOf(ui->IDEdit), "IDEdit", ui->IDEdit);
      idWritten = true;
    }
    WriteFieldSetting(ini, SectionOf(widget), row->settings.key, widget);
  }
  WriteTargets(ini, kSectionIdTargets, ui->IDDevicesSG);
  WriteTargets(ini, kSectionOpenTargets, ui->OpenDevicesSG);
  const QTableWidget* grid = ui->KartySG;
  for (int row = 0; row < grid->rowCount(); ++row) {
    // The N key marks the row. LoadSettings counts rows by these keys and stops at the first one
    // that is missing or 0.
    ini.WriteInteger(kSectionDevices, Numbered("N", row + 1), row + 1);
    for (int column = 1; column < grid->columnCount(); ++column) {
      ini.WriteString(kSectionDevices, Numbered(ColumnTitle(grid, column), row + 1),
                      CellText(grid, row, column));
    }
  }
  // The code table is stored as hex under the reader section.
  ini.WriteString(kSectionReader, kCodeTableKey, CodeTableToHex(shownTable_));
  WriteSettingsFile(path, ini);
}

void TCteckaBTForm::LoadSettings(const std::string& path) {
  // An empty result means the file could not be read, and loading stops.
  const std::optional<platform::TIniFile> file = ReadSettingsFile(path, kMsgNotBTFile);
  if (!file) return;
  const platform::TIniFile& ini = *file;
  if (!ini.SectionExists(kFirstTabSection)) {
    platform::ShowMessage(kMsgNotBTFile, platform::MsgKind::Error, platform::mbOK);
    return;
  }
  // IDEdit is read first, as it is not in the field table.
  ReadFieldSetting(ini, SectionOf(ui->IDEdit), "IDEdit", ui->IDEdit);
  for (const FieldRow<TCteckaBT>* row :
       RowsInKeyOrder(BTFields(), &FieldRow<TCteckaBT>::settings)) {
    if (QWidget* widget = FieldControlWidget(this, row->control)) {
      ReadFieldSetting(ini, SectionOf(widget), row->settings.key, widget);
    }
  }
  ReadTargetsFromFile(ini, kSectionIdTargets, ui->IDDevicesSG);
  ReadTargetsFromFile(ini, kSectionOpenTargets, ui->OpenDevicesSG);
  QTableWidget* grid = ui->KartySG;
  int rows = 0;
  // A gap in the N keys ends the list; rows after it are ignored.
  while (rows < kMaxFileRows && ini.ReadInteger(kSectionDevices, Numbered("N", rows + 1), 0) != 0) {
    ++rows;
  }
  // A file without a list leaves the window's.
  if (rows > 0) {
    const QSignalBlocker quiet(grid);
    grid->setUpdatesEnabled(false);
    grid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
      SetCell(grid, row, kColNumber, std::to_string(row + 1));
      // Column 0 is rebuilt from the row index, and the other columns take only the keys the file
      // holds.
      for (int column = 1; column < grid->columnCount(); ++column) {
        const std::string key = Numbered(ColumnTitle(grid, column), row + 1);
        if (ini.ValueExists(kSectionDevices, key)) {
          SetCell(grid, row, column, ini.ReadString(kSectionDevices, key, ""));
        }
      }
    }
    grid->setUpdatesEnabled(true);
  }
  // Fills shownTable_ from the reader section's CodeTable key.
  ReadCodeTableKey(ini, kSectionReader, kCodeTableKey, shownTable_);
}

// Built once on first use. Ending configuration counts as success only when LeaveConfigMode
// returns brOK.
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
