/*
 * Runs the first-generation card grid: a table model of role, shown ID and owner name, and a
 * controller that drives the QTableView, its context menu, the search edit and the count label.
 * The raw hex ID of each row is kept in CardGridIds, index for index with the model's rows. The ID
 * column shows that raw ID in the form form_ selects, so every add, remove, move and clear changes
 * both lists together. Grid methods count rows from 1 and use 0 for none, while the model counts
 * from 0. Edits go through the KartaForm dialog, the clipboard and the role combo delegate.
 */
#include "gatel/shared/CardGridSearch.h"
#include "gatel/v1/GatelCardGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cctype>

#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/Link.h"
#include "comm/UnitTexts.h"
#include "gatel/v1/GatelShared.h"
#include "gatel/v1/KartaUnit.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"

// Cleared by VymazatClick whenever the whole list is wiped.
std::string LastAutoCardId;

namespace {

using platform::MsgKind;

constexpr int kColumns = 3;
// Pixel widths of the role, ID and name columns.
constexpr int kColumnWidths[kColumns] = {170, 250, 274};

inline constexpr char kMsgCardExists[] = "Karta již existuje";
inline constexpr char kMsgDeleteUndeletable[] =
    "Výběr je v nesmazatelných! Dojde k chybnému přepisu ostatních karet, pokud máte USB "
    "připojení!\r\nOpravdu chcete kartu smazat?";
inline constexpr char kMsgClearUndeletable[] =
    "Máte nakonfigurovány nesmazatelné karty! Dojde k chybnému přepisu ostatních karet, pokud "
    "máte USB připojení!\r\nPokud to uděláte s USB, doporučuji po vymazání seznamu zapsat karty a "
    "přečíst karty\r\nOpravdu chcete seznam smazat?";
inline constexpr char kMsgBadPaste[] = "Neplatná data";
inline constexpr char kMsgPastedExists[] = "Karta již v systému existuje, nebyla přidána";

// The value of the hex digits s[first..first + count) that are there; a
// part that is not hexadecimal counts as 0.
std::uint32_t HexPart(const std::string& s, std::size_t first, std::size_t count) {
  // Example: "0012AB34CD" as two numbers takes "AB" at 4 for 171 and "34CD" at 6 for 13517, giving
  // "171,13517".
  if (first >= s.size()) return 0;
  // substr stops at the end of the string, so a short ID gives fewer digits rather than failing.
  const std::string part = s.substr(first, count);
  std::uint32_t value = 0;
  for (char c : part) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                  : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                                                             : -1;
    // A single non-hex character makes the whole part 0, not just that digit.
    if (d < 0) return 0;
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

// The role column's pick list.
class RoleDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Each editor lists GatelRoleNames in their fixed order.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    for (const std::string& name : GatelRoleNames()) box->addItem(QString::fromStdString(name));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }
};

int SelectedUnit() {
  // -1 when the main window or its unit list is not there.
  return MainForm && MainForm->Vypis ? MainForm->Vypis->currentRow() : -1;
}

}  // namespace

std::string FormatCardIdV1(const std::string& id, CardIdForm form) {
  switch (form) {
    case CardIdForm::HardwareId:
      return id;
    case CardIdForm::TwoNumbers:
      // The ID's hex digits 4–5 and 6–9 as two decimal numbers.
      return std::to_string(HexPart(id, 4, 2)) + "," + std::to_string(HexPart(id, 6, 4));
    case CardIdForm::Decimal: {
      // Digits 2–9 as one 32-bit number, left-padded to ten digits. Example: "0012AB34CD" gives
      // 0x12AB34CD = 313210061, shown as "0313210061".
      std::string digits = std::to_string(HexPart(id, 2, 8));
      if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
      return digits;
    }
  }
  return id;
}

const std::vector<std::string>& GatelRoleNames() {
  // Built once on first use; its order is also the order of the role combo.
  static const std::vector<std::string> names{
      "Karta",        "Master karta",   "iButton",    "Master iButton", "Delete karta",
      "Delete iButton", "Read karta", "Read iButton", "Access karta",   "Access iButton"};
  return names;
}

// ---- Model --------------------------------------------------------------------

int TGatelCardModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TGatelCardModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TGatelCardModel::data(const QModelIndex& index, int role) const {
  // The display and edit roles return the same text. Column 0 is the role, column 1 the shown ID
  // and column 2 the name.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  const std::string& text = index.column() == 0 ? row.role : index.column() == 1 ? row.id : row.name;
  return QString::fromStdString(text);
}

bool TGatelCardModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The shown ID cannot be edited here because it is derived from CardGridIds. SetCell writes it
  // directly instead.
  if (!index.isValid() || role != Qt::EditRole || index.column() == 1) return false;
  Row& row = rows_[static_cast<std::size_t>(index.row())];
  (index.column() == 0 ? row.role : row.name) = value.toString().toStdString();
  emit dataChanged(index, index);
  return true;
}

QVariant TGatelCardModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  static const char* const kTitles[kColumns] = {"Typ", "ID", "Jméno majitele"};
  return section >= 0 && section < kColumns ? QString::fromUtf8(kTitles[section]) : QVariant();
}

// The ID column is the only one without ItemIsEditable, which matches setData.
Qt::ItemFlags TGatelCardModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() != 1) f |= Qt::ItemIsEditable;
  return f;
}

void TGatelCardModel::Reset(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TGatelCardModel::Append(Row row) {
  const int at = static_cast<int>(rows_.size());
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

// first and last are 0-based and both are removed.
void TGatelCardModel::Remove(int first, int last) {
  beginRemoveRows({}, first, last);
  rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
  endRemoveRows();
}

// A full reset, used after rows have been reordered in place (MoveBlock), so the views reread
// every row.
void TGatelCardModel::Changed() {
  beginResetModel();
  endResetModel();
}

// ---- Grid ---------------------------------------------------------------------

TGatelCardGrid::TGatelCardGrid(QTableView* grid, QLineEdit* searchEdit, QLabel* pocetLabel,
                               QLineEdit* nesmazEdit, QWidget* dialogParent)
    : QObject(grid),
      grid_(grid),
      searchEdit_(searchEdit),
      pocetLabel_(pocetLabel),
      nesmazEdit_(nesmazEdit),
      dialogParent_(dialogParent),
      model_(this) {
  grid_->setModel(&model_);
  grid_->setItemDelegateForColumn(0, new RoleDelegate(grid_));
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // AnyKeyPressed means typing in the role or name cell starts editing it straight away.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  for (int c = 0; c < kColumns; ++c) grid_->setColumnWidth(c, kColumnWidths[c]);
  // The grid catches Ctrl+F, the viewport catches Shift+click, and the search edit gets its keys
  // handled by HandleCardSearchEvent.
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);
  searchEdit_->installEventFilter(this);
  // Hidden until Ctrl+F calls ShowSearch.
  searchEdit_->hide();
  connect(searchEdit_, &QLineEdit::textChanged, this, [this] { SearchEditChange(); });

  menu_ = new QMenu(grid_);
  menu_->setObjectName("PopupMenu1");
  // Adds a named menu action wired to a handler; the action's object name is the name given here.
  const auto add = [this](const char* name, const char* text, auto handler) {
    QAction* action = menu_->addAction(QString::fromUtf8(text));
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add("Upravit", "Upravit", [this] { UpravitClick(); });
  add("Pridat", "Přidat", [this] { PridatClick(); });
  add("Odstranit", "Odstranit", [this] { OdstranitClick(); });
  add("Vymazat", "Vymazat seznam", [this] { VymazatClick(); });
  menu_->addSeparator();
  add("KopirovatRadekMI", "Kopírovat řádek", [this] { KopirovatRadekMIClick(); });
  add("VlozitRadekMI", "Vložit řádek na konec", [this] { VlozitRadekMIClick(); });
  QMenu* zobrazit = menu_->addMenu(QString::fromUtf8("Zobrazit jako"));
  zobrazit->setObjectName("ZobrazitJako");
  auto* group = new QActionGroup(zobrazit);
  const char* names[3] = {"ZHardwaroveID", "ZDveCisla", "ZDesitkoveCislo"};
  const char* texts[3] = {"Hardwarové ID", "Dvě čísla (3 byty)", "Desítkové číslo (4 byty)"};
  // Action i is stored at formActions_[i] and selects CardIdForm value i, so SetIdForm can check
  // the action by the form's value.
  for (int i = 0; i < 3; ++i) {
    QAction* action = zobrazit->addAction(QString::fromUtf8(texts[i]));
    action->setObjectName(names[i]);
    action->setCheckable(true);
    group->addAction(action);
    formActions_[i] = action;
    connect(action, &QAction::triggered, this, [this, i] { SetIdForm(static_cast<CardIdForm>(i)); });
  }
  // Only the action's check mark is set here; form_ is not changed.
  formActions_[0]->setChecked(true);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); });
}

// Roles are shown by their event type name. The IDs are first copied raw into both lists and then
// reformatted into the current form. The count label is not updated here.
void TGatelCardGrid::Fill(const std::vector<TKarta>& cards) {
  std::vector<TGatelCardModel::Row> rows;
  rows.reserve(cards.size());
  CardGridIds.clear();
  for (const TKarta& card : cards) {
    rows.push_back({EventTypeName(card.Role), card.ID, card.Jmeno});
    CardGridIds.push_back(card.ID);
  }
  model_.Reset(std::move(rows));
  RefreshCardIdColumn();
}

// Takes the raw IDs from CardGridIds rather than the shown column. A row that has no entry there
// gets an empty ID.
std::vector<CardFileRowV1> TGatelCardGrid::FileRows() const {
  std::vector<CardFileRowV1> rows;
  rows.reserve(model_.Rows().size());
  for (std::size_t i = 0; i < model_.Rows().size(); ++i) {
    const TGatelCardModel::Row& row = model_.Rows()[i];
    rows.push_back({row.role, i < CardGridIds.size() ? CardGridIds[i] : std::string(), row.name});
  }
  return rows;
}

// Unlike Fill, formats each ID as it goes and updates the count.
void TGatelCardGrid::ShowFileRows(const std::vector<CardFileRowV1>& rows) {
  std::vector<TGatelCardModel::Row> shown;
  shown.reserve(rows.size());
  CardGridIds.clear();
  for (const CardFileRowV1& row : rows) {
    shown.push_back({row.role, FormatCardIdV1(row.id, form_), row.name});
    CardGridIds.push_back(row.id);
  }
  model_.Reset(std::move(shown));
  UpdateCount();
}

std::string TGatelCardGrid::Cell(int r, int c) const {
  // Rows count from 1; rows out of range give empty text. Column 1 gives the ID as shown, not the
  // raw one.
  if (r < 1 || r > RowCount()) return {};
  const auto& row = model_.Rows()[static_cast<std::size_t>(r - 1)];
  return c == 0 ? row.role : c == 1 ? row.id : row.name;
}

void TGatelCardGrid::SetCell(int r, int c, const std::string& text) {
  if (r < 1 || r > RowCount()) return;
  if (c != 1) {
    model_.setData(model_.index(r - 1, c), QString::fromStdString(text), Qt::EditRole);
  } else {
    model_.Rows()[static_cast<std::size_t>(r - 1)].id = text;
    const QModelIndex at = model_.index(r - 1, 1);
    emit model_.dataChanged(at, at);
  }
}

void TGatelCardGrid::AppendRow(const std::string& role, const std::string& shownId,
                               const std::string& name, const std::string& id) {
  model_.Append({role, shownId, name});
  // Keeps CardGridIds aligned with the row just appended.
  CardGridIds.push_back(id);
}

int TGatelCardGrid::CurrentRow() const {
  const QModelIndex current = grid_->currentIndex();
  // 1-based row number, or 0 when there is no current cell.
  return current.isValid() ? current.row() + 1 : 0;
}

int TGatelCardGrid::CurrentColumn() const {
  const QModelIndex current = grid_->currentIndex();
  return current.isValid() ? current.column() : 0;
}

void TGatelCardGrid::Select(int r, int c) {
  if (r < 1 || r > RowCount()) return;
  const QModelIndex at = model_.index(r - 1, c);
  grid_->setCurrentIndex(at);
  grid_->scrollTo(at);
}

void TGatelCardGrid::RefreshCardIdColumn() {
  auto& rows = model_.Rows();
  // Only rows that have a raw ID are reformatted, and a single dataChanged covers the whole column
  // range.
  const std::size_t n = std::min(rows.size(), CardGridIds.size());
  for (std::size_t i = 0; i < n; ++i) rows[i].id = FormatCardIdV1(CardGridIds[i], form_);
  if (n > 0) emit model_.dataChanged(model_.index(0, 1), model_.index(static_cast<int>(n) - 1, 1));
}

void TGatelCardGrid::SetIdForm(CardIdForm form) {
  form_ = form;
  formActions_[static_cast<int>(form)]->setChecked(true);
  RefreshCardIdColumn();
}

void TGatelCardGrid::UpdateCount() {
  // Shown as "Počet:" followed by the number, with no space.
  pocetLabel_->setText(QString::fromUtf8("Počet:") + QString::number(RowCount()));
}

std::pair<int, int> TGatelCardGrid::SelectedRows() const {
  // Returns the first and last selected rows (1-based). With nothing selected, both are the
  // current row.
  const QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) {
    const int current = CurrentRow();
    return {current, current};
  }
  int top = INT32_MAX;
  int bottom = 0;
  // Only the outermost rows count. Cells selected in rows 3 and 5 give {3, 5}, and row 4 is
  // included in a delete or move even if it was not selected.
  for (const QModelIndex& index : selected) {
    top = std::min(top, index.row() + 1);
    bottom = std::max(bottom, index.row() + 1);
  }
  return {top, bottom};
}

int TGatelCardGrid::FindId(const std::string& id) const {
  for (std::size_t i = 0; i < CardGridIds.size(); ++i) {
    // Upper-cases the stored ID but not `id`, so callers pass it already in the case to compare.
    // Returns the 1-based row, or 0 when not found.
    if (platform::UpperCase(CardGridIds[i]) == id) return static_cast<int>(i) + 1;
  }
  return 0;
}

void TGatelCardGrid::UpravitClick() {
  const int r = CurrentRow();
  if (r < 1 || !KartaForm) return;
  const auto& names = KartaForm->RoleItems();
  const auto it = std::find(names.begin(), names.end(), Cell(r, 0));
  // The combo is preselected only when the row's role text is one of the dialog's items.
  if (it != names.end()) KartaForm->VyberKarty->setCurrentIndex(static_cast<int>(it - names.begin()));
  KartaForm->Edit1->setText(QString::fromStdString(CardGridIds[static_cast<std::size_t>(r - 1)]));
  KartaForm->Edit1Change();
  if (KartaForm->exec() != QDialog::Accepted) return;
  const std::string typed = KartaForm->Edit1->text().toStdString();
  // The raw ID is stored as typed, while the shown column is built from its upper-cased form.
  CardGridIds[static_cast<std::size_t>(r - 1)] = typed;
  SetCell(r, 1, FormatCardIdV1(platform::UpperCase(typed), form_));
  SetCell(r, 0, KartaForm->VyberKarty->currentText().toStdString());
}

void TGatelCardGrid::PridatClick() {
  if (!KartaForm) return;
  KartaForm->Edit1->clear();
  KartaForm->Edit1Change();
  if (KartaForm->exec() != QDialog::Accepted) return;
  const std::string id = platform::UpperCase(KartaForm->Edit1->text().toStdString());
  // An ID that is already listed is not added. Its ID cell is selected instead, after an error
  // box.
  if (const int existing = FindId(id); existing > 0) {
    platform::ShowMessage(kMsgCardExists, MsgKind::Error, platform::mbAbort);
    Select(existing, 1);
    grid_->setFocus();
    return;
  }
  AppendRow(KartaForm->VyberKarty->currentText().toStdString(), FormatCardIdV1(id, form_), "", id);
  // Puts the cursor on the new row's empty name cell.
  Select(RowCount(), 2);
  grid_->setFocus();
  UpdateCount();
}

void TGatelCardGrid::OdstranitClick() {
  const auto [top, bottom] = SelectedRows();
  if (CurrentRow() == 0 || top < 1) return;
  const auto undeletable = platform::TryStrToInt(nesmazEdit_->text().toStdString());
  // The edit holds a row count. Deleting a block that starts within it asks first: with 5 there,
  // deleting from row 3 asks, and deleting from row 6 does not. Text that is not a number never
  // asks.
  if (undeletable && *undeletable >= top &&
      platform::ShowMessage(kMsgDeleteUndeletable, MsgKind::Warning, platform::mbYes | platform::mbNo) !=
          platform::ModalResult::mrYes) {
    return;
  }
  model_.Remove(top - 1, bottom - 1);
  const auto first = static_cast<std::size_t>(top - 1);
  // The end is clamped, so a block reaching past the last raw ID erases only what exists.
  const auto last = std::min(CardGridIds.size(), static_cast<std::size_t>(bottom));
  if (first < last) CardGridIds.erase(CardGridIds.begin() + first, CardGridIds.begin() + last);
  UpdateCount();
  // Reselects the row that moved up into the deleted block's place, if rows remain after it.
  if (top < RowCount()) Select(top, CurrentColumn());
}

void TGatelCardGrid::VymazatClick() {
  const auto undeletable = platform::TryStrToInt(nesmazEdit_->text().toStdString());
  // Any undeletable count of 1 or more asks before the whole list is wiped.
  if (undeletable && *undeletable >= 1 &&
      platform::ShowMessage(kMsgClearUndeletable, MsgKind::Warning, platform::mbYes | platform::mbNo) !=
          platform::ModalResult::mrYes) {
    return;
  }
  model_.Reset({});
  CardGridIds.clear();
  UpdateCount();
  LastAutoCardId.clear();
}

// Moves rows top..bottom (1-based) by one, with callers ensuring a neighbour exists. Up rotates
// the row above to just after the block, so [1,2,3] with 2..3 moving up becomes [2,3,1]. Down
// rotates the row below to just before it. The same rotation on CardGridIds keeps the IDs with
// their rows.
void TGatelCardGrid::MoveBlock(int top, int bottom, int by) {
  auto& rows = model_.Rows();
  const auto first = rows.begin() + (top - 1);
  const auto end = rows.begin() + bottom;
  const auto firstId = CardGridIds.begin() + (top - 1);
  const auto endId = CardGridIds.begin() + bottom;
  if (by < 0) {
    std::rotate(first - 1, first, end);
    std::rotate(firstId - 1, firstId, endId);
  } else {
    std::rotate(first, end, end + 1);
    std::rotate(firstId, endId, endId + 1);
  }
  const int column = CurrentColumn();
  const int current = CurrentRow();
  model_.Changed();
  // The current cell and the selection are both shifted by `by`, so the moved block stays selected
  // for the next click.
  grid_->setCurrentIndex(model_.index(current - 1 + by, column));
  grid_->selectionModel()->select(
      QItemSelection(model_.index(top - 1 + by, 0), model_.index(bottom - 1 + by, kColumns - 1)),
      QItemSelectionModel::ClearAndSelect);
}

void TGatelCardGrid::UpBtnClick() {
  const auto [top, bottom] = SelectedRows();
  // top > 1 ensures there is a row above the block, and bottom must have a raw ID to rotate.
  if (top > 1 && static_cast<std::size_t>(bottom) <= CardGridIds.size()) MoveBlock(top, bottom, -1);
}

void TGatelCardGrid::DownBtnClick() {
  const auto [top, bottom] = SelectedRows();
  // bottom < RowCount ensures there is a row below, and its raw ID must exist too.
  if (top > 0 && bottom < RowCount() && static_cast<std::size_t>(bottom) < CardGridIds.size()) {
    MoveBlock(top, bottom, 1);
  }
}

void TGatelCardGrid::KopirovatRadekMIClick() {
  const int r = CurrentRow();
  if (r < 1) return;
  // Four tab-separated fields: role, shown ID, name and raw ID. These three tabs are what the
  // paste check expects.
  const std::string text = Cell(r, 0) + "\t" + Cell(r, 1) + "\t" + Cell(r, 2) + "\t" +
                           CardGridIds[static_cast<std::size_t>(r - 1)];
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TGatelCardGrid::VlozitRadekMIClick() {
  const int unit = SelectedUnit();
  // Pasting does nothing unless a unit is selected in the unit list.
  if (unit < 0) return;
  const std::string text = QApplication::clipboard()->text().toStdString();
  // Exactly three tabs, that is four fields, as KopirovatRadekMIClick writes them.
  if (std::count(text.begin(), text.end(), '\t') != kColumns) {
    platform::ShowMessage(kMsgBadPaste, MsgKind::Error, platform::mbOK, "Chyba");
    return;
  }
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  // Duplicates are looked up by the fourth field, the raw ID, compared as pasted.
  const std::string& id = fields[3];
  if (const int existing = FindId(id); existing > 0) {
    Select(existing, 1);
    // With a duplicate, if "auto end" is checked and the link is the configurator, the selected
    // unit is told to leave configuration mode before the warning is shown.
    if (MainForm->AutoKonecCB->isChecked() && ConnectionMode == cmConfigurator &&
        static_cast<std::size_t>(unit) < UnitList.size()) {
      SendBusCommand(UnitList[static_cast<std::size_t>(unit)].ID, gatel1::kEndConfigModeCommand,
                     gatel1::kEndConfigModeLevel);
    }
    platform::ShowMessage(kMsgPastedExists, MsgKind::Warning, platform::mbAbort);
    return;
  }
  // The shown ID is taken as pasted, not reformatted into the current form.
  AppendRow(fields[0], fields[1], fields[2], id);
  UpdateCount();
}

void TGatelCardGrid::SumBtnClick() {
  int users = 0, master = 0, del = 0, reading = 0, access = 0;
  for (const auto& row : model_.Rows()) {
    const std::string& r = row.role;
    // Counts by exact role text. Rows with any other role appear only in the total.
    if (r == "Karta" || r == "iButton") ++users;
    if (r == "Master karta" || r == "Master iButton") ++master;
    if (r == "Delete karta" || r == "Delete iButton") ++del;
    if (r == "Read karta" || r == "Read iButton") ++reading;
    if (r == "Access karta" || r == "Access iButton") ++access;
  }
  const std::string text = "Celkový součet karet (čipů) v systému\r\nUživatel = " +
                           std::to_string(users) + "\r\nMaster = " + std::to_string(master) +
                           "\r\nDelete = " + std::to_string(del) + "\r\nČtení = " +
                           std::to_string(reading) + "\r\nPřístup = " + std::to_string(access) +
                           "\r\nCelkem = " + std::to_string(RowCount());
  platform::ShowMessage(text, MsgKind::Information, platform::mbOK, "Počet karet");
}

void TGatelCardGrid::ShowSearch() {
  searchEdit_->show();
  searchEdit_->setFocus();
}

void TGatelCardGrid::SearchEditChange() {
  const std::string wanted = searchEdit_->text().toStdString();
  if (wanted.empty() || RowCount() == 0) return;
  int startRow = CurrentRow();
  int startColumn = CurrentColumn();
  if (startColumn == 0 || startRow == 0) {
    // The title row, from column 1: its cells are not cards, so the search
    // goes on with the first card.
    startRow = 1;
    startColumn = 0;
  }
  const auto matches = [&](int r, int c) { return Cell(r, c).find(wanted) != std::string::npos; };
  // The current cell is checked first, so typing more letters keeps the match where it is. The
  // search is a case-sensitive substring match over the shown texts.
  for (int r = startRow; r <= RowCount(); ++r) {
    for (int c = r == startRow ? startColumn : 0; c < kColumns; ++c) {
      if (matches(r, c)) return Select(r, c);
    }
  }
  // Wraps to the rows above the start. Earlier columns of the start row itself are not searched
  // again.
  for (int r = 1; r < startRow; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (matches(r, c)) return Select(r, c);
    }
  }
}

bool TGatelCardGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+F opens the search edit and the key press is consumed.
    if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
      ShowSearch();
      return true;
    }
  } else if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Shift+left-click turns editing off so that extending the selection does not open an editor.
    // The triggers are saved only while editing is still on, so repeated clicks keep the original
    // set.
    if (mouse->modifiers() == Qt::ShiftModifier && mouse->buttons() == Qt::LeftButton) {
      if (grid_->editTriggers() != QAbstractItemView::NoEditTriggers) {
        savedEditTriggers_ = static_cast<int>(grid_->editTriggers());
      }
      grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
  } else if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A release without modifiers restores the saved triggers. Zero means nothing has been saved
    // yet.
    if (mouse->modifiers() == Qt::NoModifier && savedEditTriggers_ != 0) {
      grid_->setEditTriggers(QAbstractItemView::EditTriggers(savedEditTriggers_));
    }
  } else if (watched == searchEdit_) {
    if (HandleCardSearchEvent(searchEdit_, grid_, event)) return true;
  }
  return QObject::eventFilter(watched, event);
}
