/*
 * A dialog that lists the chips presented to a PN512 reader. "Přidávat" logs in to the reader of
 * the entry selected in the main window, uploads the PN512 editor's parameter block, starts the
 * read-name operation and starts a 200 ms timer. Each tick listens for an operation result, asks
 * the reader for its last chip and adds a row unless that HWID is already listed, and restarts the
 * operation every few ticks. Button clicks and closing during a tick are queued by AfterTick and
 * run by RunAfterTick once the tick ends. Each row keeps the raw HWID in a hidden column, so the
 * ID column can be rebuilt whenever the display mode changes.
 */
#include "cards/SeznamCipuUnit.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "editing/DevicePoll.h"
#include "editing/GridCells.h"
#include "editing/Login.h"
#include "editing/WindowPlacement.h"
#include "comm/CardProtocol.h"
#include "cards/CardWaits.h"
#include "cards/ChipListFile.h"
#include "cards/CteckaPN512Unit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/Link.h"
#include "platform/Clock.h"
#include "data/UnitTexts.h"
#include "data/UnsavedFile.h"
#include "platform/Dialogs.h"
#include "readers/ReaderKit.h"
#include "ui_SeznamCipuUnit.h"

// The destructor clears this pointer, but only when it points at the instance being destroyed.
TSeznamCipuForm* SeznamCipuForm = nullptr;

namespace {

// The enumerators are the grid's column indexes. kHwidColumn is hidden and holds the raw HWID,
// from which the ID column is always rebuilt.
enum Column { kTypeColumn, kIdColumn, kNameColumn, kHwidColumn, kColumnCount };

constexpr int kTickMs = 200;
// Each tick waits at most this long for the reader's result packet, well inside the 200 ms tick.
constexpr std::int32_t kListenMs = 100;
// The read-name operation is started again after this many ticks, and a
// chip added starts the count from kTicksAfterChip.
constexpr std::int32_t kRestartTicks = 10;
// For example, after a chip is added PollTicks is 5 and reaches 10 after five more ticks (about 1
// s). With no chip, the operation is restarted about every 2 s.
constexpr std::int32_t kTicksAfterChip = 5;
// Sent after a chip whose name could not be read.
constexpr std::int32_t kNameFailedCommand = 132;
constexpr std::int32_t kNameFailedParameter = 5;
constexpr char kFileFilter[] = "Soubory CSV|*.csv";
constexpr char kFileExt[] = "csv";

// The display modes by their menu items, in the menu's order.
struct DisplayMode {
  const char* name;
  const char* text;
  std::int32_t form;
};
// The order matches modes_ by index. The first entry is the mode checked at start.
constexpr DisplayMode kModes[] = {
    {"ZHardwaroveID", "Hardwarové ID", kCardIdHardware},
    {"ZDveCisla", "Dvě čísla (3 byty)", kCardIdTwoNumbers},
    {"ZDesitkoveCislo", "Desítkové číslo (4 byty)", kCardIdDecimalLast},
    {"ZDesitkoveCislo1", "Desítkové číslo (4 první byty)", kCardIdDecimalFirst},
};

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A missing cell reads as an empty string, so searching and saving treat it the same as empty
// text.
std::string Text(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

void SetText(QTableWidget* grid, int row, int column, const std::string& text) {
  auto* item = new QTableWidgetItem(Utf8(text));
  // Only the holder-name column stays editable, so the user can correct names before saving.
  if (column != kNameColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  grid->setItem(row, column, item);
}

// An ID is read whole in every view: the column follows the longest one
// shown, and is never narrower than it starts.
void FitIdColumn(QTableWidget* grid) {
  // The default section width is the floor, so a short ID never shrinks the column below its
  // starting width.
  const int least = grid->horizontalHeader()->defaultSectionSize();
  grid->resizeColumnToContents(kIdColumn);
  if (grid->columnWidth(kIdColumn) < least) grid->setColumnWidth(kIdColumn, least);
}

}  // namespace

TSeznamCipuForm::TSeznamCipuForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSeznamCipuForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);

  QTableWidget* grid = ui->SeznamSG;
  grid->setItemDelegate(new OneLineCellDelegate(grid));
  grid->setColumnCount(kColumnCount);
  grid->setHorizontalHeaderLabels({"Typ", "ID", "Jméno majitele", "HWID"});
  // The HWID column stays in the model for lookups and reformatting but is never shown.
  grid->setColumnHidden(kHwidColumn, true);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* menu = new QMenu(this);
  menu->setObjectName("PopupMenu1");
  QMenu* view = menu->addMenu("Zobrazit jako");
  auto* group = new QActionGroup(this);
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    QAction* item = view->addAction(kModes[i].text);
    item->setObjectName(kModes[i].name);
    item->setCheckable(true);
    group->addAction(item);
    modes_[i] = item;
  }
  modes_[0]->setChecked(true);
  // Every item in the group reports through one slot, which receives the action that was
  // triggered.
  connect(group, &QActionGroup::triggered, this, &TSeznamCipuForm::ZHardwaroveIDClick);
  connect(grid, &QTableWidget::customContextMenuRequested, this,
          [grid, menu](QPoint at) { menu->popup(grid->viewport()->mapToGlobal(at)); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTickMs);

  const std::pair<QPushButton*, void (TSeznamCipuForm::*)()> buttons[] = {
      {ui->SaveBtn, &TSeznamCipuForm::SaveBtnClick},
      {ui->SmazatRadekBtn, &TSeznamCipuForm::SmazatRadekBtnClick},
      {ui->SmazatVseBtn, &TSeznamCipuForm::SmazatVseBtnClick},
      {ui->ZastavitBtn, &TSeznamCipuForm::ZastavitBtnClick},
      {ui->PridavatBtn, &TSeznamCipuForm::PridavatBtnClick},
  };
  for (const auto& [button, handler] : buttons) {
    // These clicks go through AfterTick, so a click during a tick waits until the tick ends.
    // KonecBtn closes directly because done() defers itself.
    connect(button, &QPushButton::clicked, this, [this, handler = handler] { AfterTick(handler); });
  }
  connect(Timer1, &QTimer::timeout, this, &TSeznamCipuForm::Timer1Timer);
  TieDevicePoll(*Timer1, *this);
  connect(ui->KonecBtn, &QPushButton::clicked, this, &QDialog::close);
}

TSeznamCipuForm::~TSeznamCipuForm() {
  // The check keeps a later instance that was assigned to the global from being cleared by an
  // older one.
  if (SeznamCipuForm == this) SeznamCipuForm = nullptr;
}

int TSeznamCipuForm::CardRowCount() const {
  return ui->SeznamSG->rowCount();
}

int TSeznamCipuForm::FindCardRow(const std::string& hwid) const {
  for (int row = 0; row < ui->SeznamSG->rowCount(); ++row) {
    // The result is offset by one so that 0 can mean not found.
    if (Text(ui->SeznamSG, row, kHwidColumn) == hwid) return row + 1;
  }
  return 0;
}

void TSeznamCipuForm::AddCardRow(std::int32_t cardType, const std::string& hwid,
                                 const std::string& name) {
  QTableWidget* grid = ui->SeznamSG;
  // Subtracting one turns the 1-based result back into a row index; "not found" becomes -1.
  int row = FindCardRow(hwid) - 1;
  if (row < 0) {
    row = grid->rowCount();
    grid->insertRow(row);
    SetText(grid, row, kTypeColumn, CardTypeName(cardType));
    SetText(grid, row, kIdColumn, FormatIdForView(hwid));
    SetText(grid, row, kNameColumn, name);
    SetText(grid, row, kHwidColumn, hwid);
    // The column is refitted only when a new ID appears; the existing-row path changes no text.
    FitIdColumn(grid);
  }
  // An already listed chip is selected rather than duplicated, which shows the user where it is.
  grid->selectRow(row);
}

std::string TSeznamCipuForm::FormatIdForView(const std::string& hwid) const {
  // The last of the items in menu order wins, as several could be ticked.
  std::int32_t form = kCardIdHardware;
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (modes_[i]->isChecked()) form = kModes[i].form;
  }
  return FormatCardId(form, hwid);
}

void TSeznamCipuForm::ZHardwaroveIDClick(QAction* item) {
  // The triggered item is checked again so that FormatIdForView finds it ticked.
  item->setChecked(true);
  RefreshIdColumn();
}

void TSeznamCipuForm::RefreshIdColumn() {
  QTableWidget* grid = ui->SeznamSG;
  for (int row = 0; row < grid->rowCount(); ++row) {
    // The text is rebuilt from the hidden HWID, not from the shown ID, so switching modes back and
    // forth loses nothing.
    SetText(grid, row, kIdColumn, FormatIdForView(Text(grid, row, kHwidColumn)));
  }
  FitIdColumn(grid);
}

void TSeznamCipuForm::SmazatRadekBtnClick() {
  const int row = ui->SeznamSG->currentRow();
  // currentRow() is -1 when there is no current row, and then nothing is removed.
  if (row >= 0) ui->SeznamSG->removeRow(row);
}

void TSeznamCipuForm::SmazatVseBtnClick() {
  ui->SeznamSG->setRowCount(0);
}

void TSeznamCipuForm::SaveBtnClick() {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Save, {}, kFileFilter, kFileExt, path)) {
    return;
  }
  std::vector<ChipListLine> lines;
  const QTableWidget* grid = ui->SeznamSG;
  for (int row = 0; row < grid->rowCount(); ++row) {
    // The file gets the ID as currently displayed (not the HWID) and the holder name as possibly
    // edited.
    lines.push_back({Text(grid, row, kTypeColumn), Text(grid, row, kIdColumn),
                     Text(grid, row, kNameColumn)});
  }
  SaveWholeFile(kSavedChipList, path, ChipListText(lines));
}

bool TSeznamCipuForm::StopAdding() {
  // Clearing AwaitedOperation makes any further tick stop the timer instead of polling.
  Timer1->stop();
  AwaitedOperation = 0;
  // The reader address is kept when the stop is not confirmed, so ZastavitBtnClick can send the
  // stop again on its next click. FormClose clears the address regardless of the result.
  if (AwaitedAddress == 0) return false;
  bool stopped = false;
  RunAsDeviceCommand(this, [&] { stopped = SendBusCommand(AwaitedAddress, kCmdStopOperation, 0); });
  return stopped;
}

void TSeznamCipuForm::ZastavitBtnClick() {
  if (StopAdding()) AwaitedAddress = 0;
}

void TSeznamCipuForm::FormClose() {
  StopAdding();
  AwaitedAddress = 0;
}

void TSeznamCipuForm::done(int result) {
  // During a tick, the close result is stored and the actual close is performed by RunAfterTick.
  if (tickRunning_) {
    closeAfterTick_ = result;
    return;
  }
  FormClose();
  QDialog::done(result);
}

void TSeznamCipuForm::AfterTick(void (TSeznamCipuForm::*handler)()) {
  if (!tickRunning_) {
    (this->*handler)();
    return;
  }
  // A handler already queued is not added a second time.
  if (std::find(afterTick_.begin(), afterTick_.end(), handler) == afterTick_.end()) {
    afterTick_.push_back(handler);
  }
}

void TSeznamCipuForm::RunAfterTick() {
  // A pending close wins: any queued button handlers are dropped.
  if (closeAfterTick_) {
    afterTick_.clear();
    done(*std::exchange(closeAfterTick_, std::nullopt));
    return;
  }
  while (!afterTick_.empty() && !tickRunning_) {
    const auto handler = afterTick_.front();
    // Each handler is removed before it runs, so a handler may queue itself again.
    afterTick_.erase(afterTick_.begin());
    (this->*handler)();
  }
}

namespace {

// The reader of the entry selected in the main window, logged in to through
// the PN512 editor's session; the accepted password becomes AccessPassword.
std::optional<std::int32_t> LoggedInReader() {
  // The result is empty when the PN512 editor does not exist, the hardware check fails, there is
  // no selected entry, or the login returns 0.
  if (!CteckaPN512Form || !CheckSelectedHardware(cmConfigurator)) return std::nullopt;
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry) return std::nullopt;
  if (CteckaPN512Form->CardToolsLogin(entry->ID, true) == 0) return std::nullopt;
  AccessPassword = CteckaPN512Form->Session.LoginPassword;
  return entry->ID;
}

}  // namespace

// The steps run in order: login, parameter upload, then operation start. Any failure returns with
// AwaitedAddress and AwaitedOperation unchanged and the timer not started.
void TSeznamCipuForm::PridavatBtnClick() {
  RunAsDeviceCommand(this, [this] {
    const auto address = LoggedInReader();
    if (!address) return;
    const CardBlock parameters[] = {{kBlockParameters, CteckaPN512Form->ParamBlock}};
    if (!CteckaPN512Form->SendReaderBlocks(*address, parameters)) return;
    if (!SendBusCommand(*address, kCmdStartOperation, kOpReadName)) return;
    AwaitedAddress = *address;
    AwaitedOperation = kOpReadName;
    // Resetting PollTicks starts the restart count from zero, so the first restart comes after ten
    // ticks.
    PollTicks = 0;
    Timer1->start(kTickMs);
  });
}

void TSeznamCipuForm::Timer1Timer() {
  // Its exchange would fall between another command's frames.
  if (DeviceCommandBusy()) return;
  // The timer is not stopped on the busy return above, so the repeating timer retries the tick 200
  // ms later.
  if (AwaitedOperation != kOpReadName) {
    Timer1->stop();
    return;
  }
  // The timer is stopped for the duration of the tick and started again at its end, so no tick can
  // begin while this one waits on the bus.
  Timer1->stop();
  RunAsDeviceCommand(this, [this] {
    // tickRunning_ is true only inside this lambda and is restored on exit, which makes AfterTick
    // and done() queue their work.
    const QScopedValueRollback<bool> running(tickRunning_, true);
    // One box, and adding ends; the stop is sent again at "Zastavit" or closing.
    if (!CheckSelectedHardware(cmConfigurator)) {
      AwaitedOperation = 0;
      if (SendBusCommand(AwaitedAddress, kCmdStopOperation, 0)) AwaitedAddress = 0;
      return;
    }
    std::array<std::uint8_t, kFrameBufferSize> packet{};
    if (WaitBusReply(kPtDataBlock, AwaitedAddress, kListenMs, packet.data())) {
      if (const auto result = ParseOperationResult(packet)) {
        // A nonzero result code means the name could not be read, and the row then shows "?".
        const std::string name = result->code != 0 ? "?" : ResultName(*result);
        std::int32_t cardType = 0;
        std::string hwid;
        // ReadCardMessage performs its own login and last-chip query. If it fails, no row is added
        // and no failure command is sent.
        if (ReadCardMessage(cardType, hwid)) {
          if (result->code != 0) {
            SendBusCommand(AwaitedAddress, kNameFailedCommand, kNameFailedParameter);
          }
          PollTicks = kTicksAfterChip;
          AddCardRow(cardType, hwid, name);
        }
      }
    }
    // A restart that fails to send leaves PollTicks climbing, so the restart is attempted again on
    // every following tick.
    if (PollTicks >= kRestartTicks && SendBusCommand(AwaitedAddress, kCmdStartOperation, kOpReadName)) {
      PollTicks = 0;
    }
    ++PollTicks;
    Timer1->start(kTickMs);
  });
  // This runs after the lambda has returned, so tickRunning_ is already false and queued clicks or
  // closing can proceed.
  RunAfterTick();
}

bool TSeznamCipuForm::ReadCardMessage(std::int32_t& cardType, std::string& hwid) {
  // hwid is cleared before the query, so a failure leaves it empty while cardType keeps its
  // previous value.
  hwid.clear();
  bool read = false;
  RunAsDeviceCommand(this, [&] {
    const auto address = LoggedInReader();
    // Every call logs in again through LoggedInReader, which also refreshes AccessPassword.
    if (!address || !SendBusCommand(*address, kCmdLastChip, 0)) return;
    const LastChipAnswer answer =
        ListenForLastChip(*address, CteckaPN512Form->Session.LoginSessionKey);
    if (!answer.chip) return;
    cardType = answer.chip->type;
    hwid = answer.chip->id;
    read = true;
  });
  return read;
}
