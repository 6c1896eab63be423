#include "cards/SeznamCipuUnit.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <vector>

#include "app/WindowPlacement.h"
#include "cards/ChipListFile.h"
#include "comm/BusCommands.h"
#include "comm/UnitTexts.h"
#include "platform/Dialogs.h"
#include "platform/SafeFile.h"
#include "readers/ReaderKit.h"
#include "ui_SeznamCipuUnit.h"

TSeznamCipuForm* SeznamCipuForm = nullptr;

namespace {

enum Column { kTypeColumn, kIdColumn, kNameColumn, kHwidColumn, kColumnCount };

constexpr int kTickMs = 200;
constexpr std::int32_t kStopOperationCommand = 46;
constexpr char kFileFilter[] = "Soubory CSV|*.csv";
constexpr char kFileExt[] = "csv";

// The display modes by their menu items, in the menu's order.
struct DisplayMode {
  const char* name;
  const char* text;
  std::int32_t form;
};
constexpr DisplayMode kModes[] = {
    {"ZHardwaroveID", "Hardwarové ID", kCardIdHardware},
    {"ZDveCisla", "Dvě čísla (3 byty)", kCardIdTwoNumbers},
    {"ZDesitkoveCislo", "Desítkové číslo (4 byty)", kCardIdDecimalLast},
    {"ZDesitkoveCislo1", "Desítkové číslo (4 první byty)", kCardIdDecimalFirst},
};

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Text(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

void SetText(QTableWidget* grid, int row, int column, const std::string& text) {
  auto* item = new QTableWidgetItem(Utf8(text));
  if (column != kNameColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  grid->setItem(row, column, item);
}

}  // namespace

TSeznamCipuForm::TSeznamCipuForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSeznamCipuForm>()) {
  ui->setupUi(this);
  PlaceFormWhenShown(this);

  QTableWidget* grid = ui->SeznamSG;
  grid->setColumnCount(kColumnCount);
  grid->setHorizontalHeaderLabels({"Typ", "ID", "Jméno majitele", "HWID"});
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
  };
  for (const auto& [button, handler] : buttons) connect(button, &QPushButton::clicked, this, handler);
  connect(ui->KonecBtn, &QPushButton::clicked, this, &QDialog::close);
}

TSeznamCipuForm::~TSeznamCipuForm() {
  if (SeznamCipuForm == this) SeznamCipuForm = nullptr;
}

int TSeznamCipuForm::CardRowCount() const {
  return ui->SeznamSG->rowCount();
}

int TSeznamCipuForm::FindCardRow(const std::string& hwid) const {
  for (int row = 0; row < ui->SeznamSG->rowCount(); ++row) {
    if (Text(ui->SeznamSG, row, kHwidColumn) == hwid) return row + 1;
  }
  return 0;
}

void TSeznamCipuForm::AddCardRow(std::int32_t cardType, const std::string& hwid,
                                 const std::string& name) {
  QTableWidget* grid = ui->SeznamSG;
  int row = FindCardRow(hwid) - 1;
  if (row < 0) {
    row = grid->rowCount();
    grid->insertRow(row);
    SetText(grid, row, kTypeColumn, CardTypeName(cardType));
    SetText(grid, row, kIdColumn, FormatIdForView(hwid));
    SetText(grid, row, kNameColumn, name);
    SetText(grid, row, kHwidColumn, hwid);
  }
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
  item->setChecked(true);
  RefreshIdColumn();
}

void TSeznamCipuForm::RefreshIdColumn() {
  QTableWidget* grid = ui->SeznamSG;
  for (int row = 0; row < grid->rowCount(); ++row) {
    SetText(grid, row, kIdColumn, FormatIdForView(Text(grid, row, kHwidColumn)));
  }
}

void TSeznamCipuForm::SmazatRadekBtnClick() {
  const int row = ui->SeznamSG->currentRow();
  if (row >= 0) ui->SeznamSG->removeRow(row);
}

void TSeznamCipuForm::SmazatVseBtnClick() {
  ui->SeznamSG->setRowCount(0);
}

void TSeznamCipuForm::SaveBtnClick() {
  platform::FileDialogOptions options;
  options.filter = kFileFilter;
  options.defaultExt = kFileExt;
  std::string path;
  if (!platform::CurrentDialogs().SaveFile(options, path)) return;
  std::vector<ChipListLine> lines;
  const QTableWidget* grid = ui->SeznamSG;
  for (int row = 0; row < grid->rowCount(); ++row) {
    lines.push_back({Text(grid, row, kTypeColumn), Text(grid, row, kIdColumn),
                     Text(grid, row, kNameColumn)});
  }
  std::string error;
  if (!platform::WriteFileAtomically(path, ChipListText(lines), &error)) {
    platform::ShowMessage(error, platform::MsgKind::Error, platform::mbOK);
  }
}

bool TSeznamCipuForm::StopAdding() {
  Timer1->stop();
  AwaitedOperation = 0;
  if (AwaitedAddress == 0) return false;
  bool stopped = false;
  RunAsDeviceCommand([&] { stopped = SendBusCommand(AwaitedAddress, kStopOperationCommand, 0); });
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
  FormClose();
  QDialog::done(result);
}
