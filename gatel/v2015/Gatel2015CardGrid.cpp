/*
 * Binds a QTableWidget to a list of card rows in the order role, type, ID, from, to, days and
 * owner name. The ID cell shows FormatIdForView of the plain ID, and the plain ID itself stays in
 * that cell's item data, so changing the view never loses it. The handlers read rows through RowAt
 * or Rows and write them through SetRow or ShowRows. After each change to the rows they call
 * SyncCardGridIds and UpdateCount, which keep CardGridIds and the count label in step. Pop-up menu
 * actions are found by object name and bound once in the constructor. The optional callbacks are
 * each tested before use, and an event filter adds Ctrl+F incremental search.
 */
#include "gatel/shared/CardGridSearch.h"
#include "gatel/v2015/Gatel2015CardGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <array>

#include "data/UnitListCsv.h"
#include "comm/UnitTexts.h"
#include "data/CardRecords.h"
#include "gatel/shared/CsvFileDialogs.h"
#include "gatel/v2015/Karta2015Rules.h"
#include "gatel/v2015/Karta2015Unit.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"

namespace {

// Item-data role of the ID cell that holds the plain ID. RowAt, SyncCardGridIds and
// RefreshIdColumn read it, and the shown text is only derived from it.
constexpr int kPlainIdRole = Qt::UserRole;
// How far Up/Down move the current row when `ten` is set; the target is clamped to the first or
// last row.
constexpr int kRowsPerJump = 10;

// Header title and pixel width of one column, indexed by column number in the same order SetRow
// fills the cells.
struct ColumnInfo {
  const char* title;
  int width;
};
constexpr std::array<ColumnInfo, kCardColumns> kColumns = {{
    {"Přístup", 100},
    {"Typ", 120},
    {"ID", 173},
    {"Od", 64},
    {"Do", 64},
    {"Dny", 80},
    {"Jméno majitele", 274},
}};

// The "Zobrazit jako" items of the window's pop-up menu.
struct IdViewItem {
  int view;
  const char* name;
};
// Object names of the checkable ID-view actions and the view each one selects; SetCardIdView
// checks exactly the one whose view matches.
constexpr std::array<IdViewItem, 5> kIdViews = {{
    {kCardIdHardware, "ZHardwaroveID"},
    {kCardIdTwoNumbers, "ZDveCisla"},
    {kCardIdDecimalLast, "ZDesitkoveCislo"},
    {kCardIdDecimalFirst, "ZDesitkoveCislo1"},
    {kCardIdDecimalReverse, "ZDesitkoveCislo2"},
}};

constexpr char kMsgCardExists[] = "Karta již existuje";
constexpr char kMsgCardListed[] = "Karta již v systému existuje, nebyla přidána";
constexpr char kMsgNoCardYet[] = "Žádná karta nebyla ještě načtena";
constexpr char kMsgBadData[] = "Neplatná data";
constexpr char kBadDataCaption[] = "Chyba";
constexpr char kMsgDeleteUndeletable[] =
    "Výběr je v nesmazatelných! Dojde k chybnému přepisu ostatních karet, pokud máte USB "
    "připojení!\r\nOpravdu chcete kartu smazat?";
constexpr char kMsgClearUndeletable[] =
    "Máte nakonfigurovány nesmazatelné karty! Dojde k chybnému přepisu ostatních karet, pokud "
    "máte USB připojení!\r\nPokud to uděláte s USB, doporučuji po vymazání seznamu zapsat karty a "
    "přečíst karty\r\nOpravdu chcete seznam smazat?";
constexpr char kSumCaption[] = "Počet karet";
constexpr char kMovePrompt[] = "Zadejte pozici";
constexpr char kMoveCaption[] = "Přesunout";
constexpr char kCountPrefix[] = "Počet:";
// Pasted rows: the seven cells and the plain ID, each cell followed by a tab.
constexpr qsizetype kPastedFields = 8;

// The access-kind column is edited with a pick list of the five roles.
class RoleDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The combo is editable, so a role outside the list can be typed; CheckCardRows refuses such a
  // text later rather than the editor.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    for (const char* role : kKarta2015Roles) box->addItem(QString::fromUtf8(role));
    box->setEditable(true);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // Stores the combo's current text as typed, whether or not it is one of kKarta2015Roles.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

std::string Std(const QString& text) {
  return text.toStdString();
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Only role, from, to and days can be filled down by the two "NastavitSloupec" actions; type and
// ID cells are made read-only in SetRow.
bool ColumnCanBeSet(int column) {
  return column == kColRole || column == kColFrom || column == kColTo || column == kColDays;
}

}  // namespace

TGatel2015CardGrid::TGatel2015CardGrid(QTableWidget* grid, QLabel* pocetLabel,
                                       QLineEdit* searchEdit,
                                       std::function<TKarta2015Form*()> dialog, QMenu* popupMenu,
                                       QObject* parent)
    : QObject(parent),
      grid_(grid),
      pocetLabel_(pocetLabel),
      searchEdit_(searchEdit),
      dialog_(std::move(dialog)),
      popupMenu_(popupMenu) {
  grid_->setColumnCount(kCardColumns);
  for (int c = 0; c < kCardColumns; ++c) {
    grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kColumns[c].title)));
    grid_->setColumnWidth(c, kColumns[c].width);
  }
  grid_->verticalHeader()->hide();
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // AnyKeyPressed starts editing on typing, but Ctrl+F never gets that far because the event
  // filter installed below takes it first.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->setItemDelegateForColumn(kColRole, new RoleDelegate(grid_));
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter sees the grid's key presses before the table does, which is what lets Ctrl+F open
  // the search field.
  grid_->installEventFilter(this);
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    popupMenu_->popup(grid_->viewport()->mapToGlobal(at));
  });

  // The search field stays hidden until ShowSearch; every change of its text runs SearchFor again
  // from the current cell.
  searchEdit_->hide();
  searchEdit_->installEventFilter(this);
  connect(searchEdit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { SearchFor(Std(text)); });

  AttachPopupMenu();
  UpdateCount();
}

void TGatel2015CardGrid::AttachPopupMenu() {
  // Looks an action up by object name. A missing action is skipped and nullptr returned, so
  // nastavitSloupec_ and nastavitSloupecSPristupem_ may stay null and are tested before use.
  const auto attach = [this](const char* name, void (TGatel2015CardGrid::*handler)()) {
    QAction* action = popupMenu_->findChild<QAction*>(QString::fromUtf8(name));
    if (action) connect(action, &QAction::triggered, this, handler);
    return action;
  };
  attach("Upravit", &TGatel2015CardGrid::UpravitMIClick);
  attach("Pridat", &TGatel2015CardGrid::PridatMIClick);
  attach("Odstranit", &TGatel2015CardGrid::OdstranitMIClick);
  attach("Vymazat", &TGatel2015CardGrid::VymazatMIClick);
  nastavitSloupec_ = attach("NastavitSloupec", &TGatel2015CardGrid::NastavitSloupecMIClick);
  nastavitSloupecSPristupem_ =
      attach("NastavitSloupecSPristupem", &TGatel2015CardGrid::NastavitSloupecSPristupemMIClick);
  attach("KopirovatRadek", &TGatel2015CardGrid::KopirovatRadekMIClick);
  attach("VlozitRadek", &TGatel2015CardGrid::VlozitRadekMIClick);
  attach("PresunoutNaZacatek", &TGatel2015CardGrid::PresunoutNaZacatekMIClick);
  attach("PresunoutNaKonec", &TGatel2015CardGrid::PresunoutNaKonecMIClick);
  attach("PresunoutNaPozici", &TGatel2015CardGrid::PresunoutNaPoziciMIClick);
  // Each view action captures its own view value, so one lambda per action calls SetCardIdView
  // with it.
  for (const IdViewItem& item : kIdViews) {
    if (QAction* action = popupMenu_->findChild<QAction*>(QString::fromUtf8(item.name))) {
      connect(action, &QAction::triggered, this, [this, view = item.view] { SetCardIdView(view); });
    }
  }
  // Before each showing, the two fill-column actions are enabled or disabled for the current
  // column.
  connect(popupMenu_, &QMenu::aboutToShow, this, &TGatel2015CardGrid::PopupMenu1Popup);
}

// ---- rows ----------------------------------------------------------------------

int TGatel2015CardGrid::CardRowCount() const {
  return grid_->rowCount();
}

// Counted from 1 for the window: current row index 4 gives 5, and no current row (-1) gives 0.
int TGatel2015CardGrid::CurrentCardRow() const {
  const int row = grid_->currentRow();
  return row >= 0 && row < grid_->rowCount() ? row + 1 : 0;
}

// A cell with no item reads as an empty string, so partly filled rows never fail here.
std::string TGatel2015CardGrid::Cell(int row, int column) const {
  const QTableWidgetItem* item = grid_->item(row, column);
  return item ? Std(item->text()) : std::string();
}

// The ID is taken from the item data, not the shown text, so the row carries the plain ID whatever
// view is active. Note that CardRow's order (role, type, from, to, days, name, id) differs from
// the column order.
CardRow TGatel2015CardGrid::RowAt(int row) const {
  const QTableWidgetItem* idItem = grid_->item(row, kColId);
  return {Cell(row, kColRole), Cell(row, kColType), Cell(row, kColFrom), Cell(row, kColTo),
          Cell(row, kColDays), Cell(row, kColName),
          idItem ? Std(idItem->data(kPlainIdRole).toString()) : std::string()};
}

std::vector<CardRow> TGatel2015CardGrid::Rows() const {
  std::vector<CardRow> rows;
  rows.reserve(static_cast<std::size_t>(grid_->rowCount()));
  for (int r = 0; r < grid_->rowCount(); ++r) rows.push_back(RowAt(r));
  return rows;
}

// Missing items are created; only newly created type and ID items lose the editable flag. Existing
// items keep their flags and just get new text.
void TGatel2015CardGrid::SetRow(int row, const CardRow& card) {
  const std::array<std::string, kCardColumns> texts = {
      card.role, card.type, FormatIdForView(card.id), card.from, card.to, card.days, card.name};
  for (int c = 0; c < kCardColumns; ++c) {
    QTableWidgetItem* item = grid_->item(row, c);
    if (!item) {
      item = new QTableWidgetItem;
      if (c == kColType || c == kColId) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid_->setItem(row, c, item);
    }
    item->setText(Q(texts[static_cast<std::size_t>(c)]));
  }
  // The ID item surely exists here because the loop above created it if needed.
  grid_->item(row, kColId)->setData(kPlainIdRole, Q(card.id));
}

// Repainting is off and grid signals are blocked while every cell is written, so no per-cell
// change signals fire. The ID list and count are refreshed once at the end; an empty vector
// empties the grid.
void TGatel2015CardGrid::ShowRows(const std::vector<CardRow>& rows) {
  grid_->setUpdatesEnabled(false);
  {
    const QSignalBlocker blocker(grid_);
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) SetRow(static_cast<int>(r), rows[r]);
  }
  grid_->setUpdatesEnabled(true);
  SyncCardGridIds();
  UpdateCount();
}

// Rebuilt from scratch in row order from the plain IDs; a row without an ID item contributes an
// empty string so indices still line up with rows.
void TGatel2015CardGrid::SyncCardGridIds() {
  CardGridIds.clear();
  CardGridIds.reserve(static_cast<std::size_t>(grid_->rowCount()));
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const QTableWidgetItem* item = grid_->item(r, kColId);
    CardGridIds.push_back(item ? Std(item->data(kPlainIdRole).toString()) : std::string());
  }
}

void TGatel2015CardGrid::UpdateCount() {
  pocetLabel_->setText(QString::fromUtf8(kCountPrefix) + QString::number(grid_->rowCount()));
}

void TGatel2015CardGrid::MakeCurrent(int row, int column) {
  grid_->setCurrentCell(row, column);
  if (QTableWidgetItem* item = grid_->item(row, column)) grid_->scrollToItem(item);
}

// Selects rows top..bottom in one column and makes the top cell current, so a moved block stays
// selected and a further move finds it again through SelectedRows.
void TGatel2015CardGrid::SelectRows(int top, int bottom, int column) {
  grid_->setCurrentCell(top, column);
  grid_->clearSelection();
  grid_->setRangeSelected(QTableWidgetSelectionRange(top, column, bottom, column), true);
}

// Returns the selected range that contains the current row, else the current row alone, else
// {-1,-1}. Example: rows 3..6 selected with current row 5 gives {3,6}.
TGatel2015CardGrid::Selection TGatel2015CardGrid::SelectedRows() const {
  const int current = grid_->currentRow();
  if (current < 0 || current >= grid_->rowCount()) return {};
  for (const QTableWidgetSelectionRange& range : grid_->selectedRanges()) {
    if (range.topRow() <= current && current <= range.bottomRow()) {
      return {range.topRow(), range.bottomRow()};
    }
  }
  return {current, current};
}

// ---- the ID column -------------------------------------------------------------

void TGatel2015CardGrid::SetCardIdView(int view) {
  // The chosen view's action is checked and every other view action unchecked, then the shown IDs
  // are rewritten.
  cardIdView_ = view;
  for (const IdViewItem& item : kIdViews) {
    if (QAction* action = popupMenu_->findChild<QAction*>(QString::fromUtf8(item.name))) {
      action->setChecked(item.view == view);
    }
  }
  RefreshIdColumn();
}

std::string TGatel2015CardGrid::FormatIdForView(const std::string& plainId) const {
  return FormatCardId(cardIdView_, plainId);
}

// Only the shown text changes; the plain IDs in item data are untouched, and signals are blocked
// so the rewrite does not look like an edit.
void TGatel2015CardGrid::RefreshIdColumn() {
  const QSignalBlocker blocker(grid_);
  for (int r = 0; r < grid_->rowCount(); ++r) {
    if (QTableWidgetItem* item = grid_->item(r, kColId)) {
      item->setText(Q(FormatIdForView(Std(item->data(kPlainIdRole).toString()))));
    }
  }
}

// ---- adding, replacing, checking ---------------------------------------------

bool TGatel2015CardGrid::PresentedCardAccepted(const CardRow& card, bool typeMustMatch) {
  // A type starting with '?' means no card was read yet. endConfiguration runs before the modal
  // message in both refusal paths.
  if (card.type.starts_with('?')) {
    if (endConfiguration) endConfiguration();
    platform::ShowMessage(kMsgNoCardYet, platform::MsgKind::Error, platform::mbAbort);
    return false;
  }
  for (int r = 0; r < grid_->rowCount(); ++r) {
    // IDs compare through SameCardId, which ignores case and blanks. With typeMustMatch false any
    // matching ID refuses, including the row that ReplaceCardRow is about to overwrite.
    if (SameCardId(RowAt(r).id, card.id) && (!typeMustMatch || Cell(r, kColType) == card.type)) {
      MakeCurrent(r, kColId);
      if (endConfiguration) endConfiguration();
      platform::ShowMessage(kMsgCardListed, platform::MsgKind::Warning, platform::mbOK);
      return false;
    }
  }
  return true;
}

// Accepted cards go to a new last row, which becomes current in the ID column.
bool TGatel2015CardGrid::AddCardRow(const CardRow& row) {
  if (!PresentedCardAccepted(row, true)) return false;
  const int added = grid_->rowCount();
  grid_->setRowCount(added + 1);
  SetRow(added, row);
  SyncCardGridIds();
  UpdateCount();
  MakeCurrent(added, kColId);
  return true;
}

// The bounds test comes first, so a bad index is refused without any message or endConfiguration
// call.
bool TGatel2015CardGrid::ReplaceCardRow(int row, const CardRow& card) {
  if (row < 0 || row >= grid_->rowCount() || !PresentedCardAccepted(card, false)) return false;
  SetRow(row, card);
  SyncCardGridIds();
  return true;
}

// Stops at the first faulty row; a negative fault column means the row passed every check.
bool TGatel2015CardGrid::CheckCardRows() {
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const CardRowFault fault = CheckCardRowFields(RowAt(r));
    if (fault.column < 0) continue;
    // For an ID fault, the ID column is switched to kCardIdHardware before the faulty cell is made
    // current and the message shown.
    if (fault.column == kColId) SetCardIdView(kCardIdHardware);
    MakeCurrent(r, fault.column);
    platform::ShowMessage(fault.message, platform::MsgKind::None, platform::mbOK);
    grid_->setFocus();
    return false;
  }
  return true;
}

// ---- the handlers ----------------------------------------------------------------

void TGatel2015CardGrid::PridatMIClick() {
  // The dialog starts from the first role and first type, the whole day, every day, and an empty
  // name and ID.
  TKarta2015Form* dialog = dialog_();
  dialog->SetEntries({kKarta2015Roles[0], kKarta2015Types[0], kDayStart, kDayEnd, kAllDays, "", ""});
  if (dialog->exec() != QDialog::Accepted) return;
  const CardRow entered = dialog->Entries();
  for (int r = 0; r < grid_->rowCount(); ++r) {
    // Here a duplicate is any listed row with the same ID, whatever its type; the existing row's
    // type cell becomes current.
    if (SameCardId(RowAt(r).id, entered.id)) {
      platform::ShowMessage(kMsgCardExists, platform::MsgKind::Error, platform::mbAbort);
      MakeCurrent(r, kColType);
      grid_->setFocus();
      return;
    }
  }
  const int added = grid_->rowCount();
  grid_->setRowCount(added + 1);
  SetRow(added, entered);
  SyncCardGridIds();
  UpdateCount();
  MakeCurrent(added, kColId);
}

void TGatel2015CardGrid::UpravitMIClick() {
  const int row = grid_->currentRow();
  if (row < 0 || row >= grid_->rowCount()) return;
  TKarta2015Form* dialog = dialog_();
  // The dialog's ID form is set to kIdFormHardware before the row is loaded; an accepted result
  // overwrites the same row in place.
  dialog->SetIdForm(kIdFormHardware);
  dialog->SetEntries(RowAt(row));
  if (dialog->exec() != QDialog::Accepted) return;
  SetRow(row, dialog->Entries());
  SyncCardGridIds();
}

void TGatel2015CardGrid::OdstranitMIClick() {
  const Selection selection = SelectedRows();
  if (selection.top < 0) return;
  // The warning applies when the block's first row, counted from 1, is within the undeletable
  // count. Example: count 3 and selection 2..5 gives 3 >= 3, so the user is asked.
  const std::optional<int> undeletable = undeletableCount ? undeletableCount() : std::nullopt;
  if (undeletable && *undeletable >= selection.top + 1 &&
      platform::ShowMessage(kMsgDeleteUndeletable, platform::MsgKind::Warning,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return;
  }
  // Removing from the bottom up keeps the indices of the rows still to be removed valid.
  for (int r = selection.bottom; r >= selection.top; --r) grid_->removeRow(r);
  SyncCardGridIds();
  UpdateCount();
  // The row that followed the block now sits at selection.top and becomes current, when such a row
  // exists.
  if (grid_->rowCount() > selection.top) MakeCurrent(selection.top, std::max(grid_->currentColumn(), 0));
}

void TGatel2015CardGrid::VymazatMIClick() {
  // The user is asked only when the undeletable count is known and positive. ShowRows({}) then
  // empties the grid and listCleared is told.
  const std::optional<int> undeletable = undeletableCount ? undeletableCount() : std::nullopt;
  if (undeletable && *undeletable > 0 &&
      platform::ShowMessage(kMsgClearUndeletable, platform::MsgKind::Warning,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return;
  }
  ShowRows({});
  if (listCleared) listCleared();
}

void TGatel2015CardGrid::KopirovatRadekMIClick() {
  const int row = grid_->currentRow();
  if (row < 0 || row >= grid_->rowCount()) return;
  QString text;
  // Writes the seven shown texts, each followed by a tab, then the plain ID, so splitting on tabs
  // gives the eight fields that pasting expects. Field 2 holds the ID in the current view form.
  for (int c = 0; c < kCardColumns; ++c) text += Q(Cell(row, c)) + QLatin1Char('\t');
  text += Q(RowAt(row).id);
  QApplication::clipboard()->setText(text);
}

void TGatel2015CardGrid::VlozitRadekMIClick() {
  const QStringList fields = QApplication::clipboard()->text().split(QLatin1Char('\t'));
  // Any other field count is refused. A name containing a tab also makes more than eight fields.
  if (fields.size() != kPastedFields) {
    platform::ShowMessage(kMsgBadData, platform::MsgKind::Error, platform::mbAbort,
                          kBadDataCaption);
    return;
  }
  // Field 2, the shown ID, is skipped and the plain ID from field 7 is used. Going through
  // AddCardRow applies the same '?' and duplicate checks as a presented card.
  AddCardRow({Std(fields[0]), Std(fields[1]), Std(fields[3]), Std(fields[4]), Std(fields[5]),
              Std(fields[6]), Std(fields[7])});
}

// The top row's text is copied down. Example: a selection of rows 2..4 in Od fills only rows 2..4,
// while a single cell in row 5 fills every row with row 5's text.
void TGatel2015CardGrid::NastavitSloupecMIClick() {
  const int column = grid_->currentColumn();
  const Selection selection = SelectedRows();
  if (!ColumnCanBeSet(column) || selection.top < 0) return;
  const QString text = Q(Cell(selection.top, column));
  const bool whole = selection.top == selection.bottom;
  const int first = whole ? 0 : selection.top;
  const int last = whole ? grid_->rowCount() - 1 : selection.bottom;
  for (int r = first; r <= last; ++r) grid_->item(r, column)->setText(text);
}

// Copies the current cell's text into the same column of every row whose role text equals the
// current row's role, the current row included.
void TGatel2015CardGrid::NastavitSloupecSPristupemMIClick() {
  const int column = grid_->currentColumn();
  const int row = grid_->currentRow();
  if (!ColumnCanBeSet(column) || row < 0 || row >= grid_->rowCount()) return;
  const QString text = Q(Cell(row, column));
  const std::string role = Cell(row, kColRole);
  for (int r = 0; r < grid_->rowCount(); ++r) {
    if (Cell(r, kColRole) == role) grid_->item(r, column)->setText(text);
  }
}

void TGatel2015CardGrid::PopupMenu1Popup() {
  const bool enabled = ColumnCanBeSet(grid_->currentColumn());
  if (nastavitSloupec_) nastavitSloupec_->setEnabled(enabled);
  if (nastavitSloupecSPristupem_) nastavitSloupecSPristupem_->setEnabled(enabled);
}

// ---- moving ------------------------------------------------------------------------

void TGatel2015CardGrid::MoveRow(int from, int to) {
  // Every row is rebuilt through ShowRows, so plain IDs and CardGridIds follow the move. Example:
  // from 12 to 2 puts row 12 at index 2 and shifts rows 2..11 down by one. Callers keep both
  // indices in range.
  const int column = std::max(grid_->currentColumn(), 0);
  std::vector<CardRow> rows = Rows();
  const CardRow moved = rows[static_cast<std::size_t>(from)];
  rows.erase(rows.begin() + from);
  rows.insert(rows.begin() + to, moved);
  ShowRows(rows);
  grid_->clearSelection();
  MakeCurrent(to, column);
}

// by is -1 or +1, and the block swaps places with the single row just above or below it. Example:
// block 3..5 with by -1 rotates rows 2..5 into 3,4,5,2, and rows 2..4 are then selected.
void TGatel2015CardGrid::MoveBlock(Selection block, int by) {
  const int column = std::max(grid_->currentColumn(), 0);
  std::vector<CardRow> rows = Rows();
  const auto first = rows.begin() + block.top;
  const auto last = rows.begin() + block.bottom + 1;
  if (by < 0) {
    std::rotate(first - 1, first, last);
  } else {
    std::rotate(first, last, last + 1);
  }
  ShowRows(rows);
  SelectRows(block.top + by, block.bottom + by, column);
}

void TGatel2015CardGrid::UpBtnClick(bool ten) {
  if (ten) {
    const int row = grid_->currentRow();
    // Row 0 cannot move up. Example: row 7 with ten goes to max(7-10, 0) = 0.
    if (row > 0 && row < grid_->rowCount()) MoveRow(row, std::max(row - kRowsPerJump, 0));
    return;
  }
  const Selection block = SelectedRows();
  // A block already at the top (top 0) or with no current row (top -1) stays put.
  if (block.top > 0) MoveBlock(block, -1);
}

void TGatel2015CardGrid::DownBtnClick(bool ten) {
  const int last = grid_->rowCount() - 1;
  if (ten) {
    const int row = grid_->currentRow();
    // Example with 100 rows (last 99): row 95 goes to min(105, 99) = 99, and the last row itself
    // cannot move.
    if (row >= 0 && row < last) MoveRow(row, std::min(row + kRowsPerJump, last));
    return;
  }
  const Selection block = SelectedRows();
  if (block.top >= 0 && block.bottom < last) MoveBlock(block, 1);
}

void TGatel2015CardGrid::PresunoutNaZacatekMIClick() {
  const int row = grid_->currentRow();
  if (row > 0 && row < grid_->rowCount()) MoveRow(row, 0);
}

void TGatel2015CardGrid::PresunoutNaKonecMIClick() {
  const int row = grid_->currentRow();
  const int last = grid_->rowCount() - 1;
  if (row >= 0 && row < last) MoveRow(row, last);
}

void TGatel2015CardGrid::PresunoutNaPoziciMIClick() {
  const int row = grid_->currentRow();
  if (row < 0 || row >= grid_->rowCount()) return;
  std::string text;
  // The position is counted from 1. Text that is not a number, is out of 1..rowCount, or names the
  // current row is ignored without a message. Example: current index 4 and input "1" gives
  // MoveRow(4, 0).
  if (!platform::CurrentDialogs().InputBox(kMoveCaption, kMovePrompt, text)) return;
  const std::optional<std::int32_t> position = platform::TryStrToInt(text);
  if (!position || *position < 1 || *position > grid_->rowCount() || *position - 1 == row) return;
  MoveRow(row, *position - 1);
}

// ---- the card file -----------------------------------------------------------------

void TGatel2015CardGrid::SaveButtonClick() {
  std::string path;
  if (!ChooseCsvFileToSave(path)) return;
  // Saves the rows as shown in the grid, with plain IDs, in CardFileText's format.
  SaveCsvFile(path, CardFileText(Rows()));
}

void TGatel2015CardGrid::OpenButtonClick() {
  std::string text;
  int mode = 0;
  if (!ChooseCsvFileToOpen(kCardFileOpenFilter, kCardFileFromRecords, text, mode)) return;
  std::vector<CardRow> rows = Rows();
  // Without a cardCapacity callback, the limit is CardFileCapacity(-1).
  const std::size_t capacity = cardCapacity ? cardCapacity() : CardFileCapacity(-1);
  // ReadCardFile works on a copy of the current rows, so on a fault the grid is left exactly as it
  // was.
  const CardFileRead read = ReadCardFile(text, mode, capacity, rows);
  if (read != CardFileRead::kRead) return ShowCardFileFault(read, mode == kCardFileFromRecords);
  ShowRows(rows);
}

// ---- counting and searching --------------------------------------------------------

void TGatel2015CardGrid::SumBtnClick() {
  // Roles are counted by exact text match, so a role outside kKarta2015Roles counts only toward
  // the total line.
  std::array<int, kKarta2015Roles.size()> counts{};
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const std::string role = Cell(r, kColRole);
    for (std::size_t k = 0; k < kKarta2015Roles.size(); ++k) {
      if (role == kKarta2015Roles[k]) ++counts[k];
    }
  }
  std::string text = "Celkový součet karet (čipů) v systému";
  for (std::size_t k = 0; k < kKarta2015Roles.size(); ++k) {
    text += std::string("\r\n") + kKarta2015Roles[k] + " = " + std::to_string(counts[k]);
  }
  text += "\r\nCelkem = " + std::to_string(grid_->rowCount());
  platform::ShowMessage(text, platform::MsgKind::Information, platform::mbOK, kSumCaption);
}

void TGatel2015CardGrid::ShowSearch() {
  searchEdit_->show();
  searchEdit_->setFocus();
}

void TGatel2015CardGrid::SearchFor(const std::string& text) {
  const QString wanted = Q(text);
  const int rows = grid_->rowCount();
  int startRow = grid_->currentRow();
  int startColumn = grid_->currentColumn();
  // From column 0 or from no cell the search starts before the first card row.
  if (startColumn <= 0 || startRow < 0) {
    startRow = -1;
    startColumn = 0;
  }
  // Match test is a case-sensitive substring search; the first match becomes current and scrolled
  // into view.
  const auto found = [&](int r, int c) {
    const QTableWidgetItem* item = grid_->item(r, c);
    if (!item || !item->text().contains(wanted, Qt::CaseSensitive)) return false;
    MakeCurrent(r, c);
    return true;
  };
  if (startRow >= 0) {
    // The current cell itself is tested first, so typing more letters keeps a match in place as
    // long as it still matches. After that the search wraps through later rows, then earlier ones.
    for (int c = startColumn; c < kCardColumns; ++c) {
      if (found(startRow, c)) return;
    }
  }
  for (int r = startRow + 1; r < rows; ++r) {
    for (int c = 0; c < kCardColumns; ++c) {
      if (found(r, c)) return;
    }
  }
  for (int r = 0; r < startRow; ++r) {
    for (int c = 0; c < kCardColumns; ++c) {
      if (found(r, c)) return;
    }
  }
}

bool TGatel2015CardGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Ctrl+F with no other modifier is taken; the table never sees it.
    if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
      ShowSearch();
      return true;
    }
  }
  if (watched == searchEdit_) {
    // Events for the search field are offered to HandleCardSearchEvent, and whatever it does not
    // consume goes to the default handling.
    if (HandleCardSearchEvent(searchEdit_, grid_, event)) return true;
  }
  return QObject::eventFilter(watched, event);
}
