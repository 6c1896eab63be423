/*
 * TCardGridModel keeps each row as a card plus per-field override texts and serves them to the
 * QTableView through the policy's columns. A cell shows its override if one is set, otherwise the
 * policy's text for the card; the ID column shows the plain ID in the current view. Edits go from
 * the delegates through setData and SetText into SetFieldText, which keeps typed text as an
 * override whenever the card cannot give it back unchanged. TCardGrid wires up the view, search
 * box and pop-up menu, numbers rows from 1 for its callers, and builds the commands on the model.
 * It calls the owner's std::function hooks where it must ask or report.
 */
#include "gatel/shared/CardGrid.h"

#include <QAction>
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
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

#include "editing/GridCells.h"
#include "platform/OneLineEdits.h"
#include "platform/PascalConv.h"
#include "platform/TextLines.h"

namespace {

using platform::MsgKind;

// UpBtnClick and DownBtnClick use this step with `ten` and clamp it to the first or last row, so
// row 4 moved up lands on row 1.
constexpr int kRowsPerJump = 10;

// Texts for the message boxes, captions and input prompt used by the commands below; the count
// label shows kCountPrefix followed by the row count.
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
constexpr char kSumTitle[] = "Celkový součet karet (čipů) v systému";
constexpr char kSumCaption[] = "Počet karet";
constexpr char kMovePrompt[] = "Zadejte pozici";
constexpr char kMoveCaption[] = "Přesunout";
constexpr char kCountPrefix[] = "Počet:";

// A field's enum value is used directly as its index into CardGridRow::shown, so every field
// passed here must be below kCardFields.
std::size_t Slot(CardField field) {
  return static_cast<std::size_t>(field);
}

// The search box over the grid: Escape or leaving it hides it again. True
// when the event was the Escape that closed it.
bool HandleSearchEvent(QLineEdit* searchEdit, QWidget* grid, QEvent* event) {
  // Returning true makes eventFilter swallow the Escape, so the line edit never receives it.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    searchEdit->hide();
    grid->setFocus();
    return true;
  }
  // Returns false here, so the line edit still handles its own focus-out after being hidden.
  if (event->type() == QEvent::FocusOut) {
    // Left for another window, the box would stay the window's focus while
    // hidden, and the focus would land elsewhere on the way back.
    if (searchEdit->window()->focusWidget() == searchEdit) grid->setFocus();
    searchEdit->hide();
  }
  return false;
}

// The role column is edited with a pick list of the policy's role names.
class RoleDelegate : public QStyledItemDelegate {
 public:
  // The delegate keeps a reference to the policy, so the policy must outlive the view that owns
  // the delegate.
  RoleDelegate(const CardGridPolicy& policy, QObject* parent)
      : QStyledItemDelegate(parent), policy_(policy) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    // Items come in rolePickList order; when rolePickEditable is set the user can also type a name
    // that is not in the list.
    auto* box = new QComboBox(parent);
    for (const char* role : policy_.rolePickList) box->addItem(QString::fromUtf8(role));
    box->setEditable(policy_.rolePickEditable);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // In a non-editable box, setCurrentText only selects an item with exactly that text; a role
    // not in the list leaves the box on its first item.
    static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The chosen text is flattened by platform::OneLineQText and goes through setData into
    // SetText, so an unknown role ends up as the row's override.
    model->setData(index, platform::OneLineQText(static_cast<QComboBox*>(editor)->currentText()),
                   Qt::EditRole);
  }

 private:
  const CardGridPolicy& policy_;
};

}  // namespace

// ---- Model --------------------------------------------------------------------------

TCardGridModel::TCardGridModel(const CardGridPolicy& policy, QObject* parent)
    : QAbstractTableModel(parent), policy_(policy), idView_(policy.idViews.front().view) {}

// Only the invisible root has children, which keeps the model a flat table; the column set comes
// entirely from the policy.
int TCardGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TCardGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(policy_.columns.size());
}

// For the ID this returns the plain card.ID and ignores any override; only Text applies the ID
// column's override and view form.
std::string TCardGridModel::FieldText(const CardGridRow& row, CardField field) const {
  if (field == CardField::Id) return row.card.ID;
  const auto& shown = row.shown[Slot(field)];
  return shown ? *shown : policy_.fieldText(field, row.card);
}

// For the ID, the text becomes card.ID and any override is dropped. For other fields, the override
// is cleared only if setField accepts the text and fieldText reproduces it exactly. If "8:5" is
// accepted but formats back as "08:05", the row keeps showing "8:5" for the row check to judge. A
// rejected text is kept the same way.
void TCardGridModel::SetFieldText(CardGridRow& row, CardField field,
                                  const std::string& text) const {
  auto& shown = row.shown[Slot(field)];
  if (field == CardField::Id) {
    row.card.ID = text;
    shown.reset();
    return;
  }
  const bool stored = policy_.setField(field, text, row.card);
  if (stored && policy_.fieldText(field, row.card) == text) {
    shown.reset();
  } else {
    shown = text;
  }
}

// Out-of-range coordinates give an empty string, so callers may probe freely; ColumnOf returning
// -1 reads as "".
std::string TCardGridModel::Text(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
  const CardGridRow& r = rows_[static_cast<std::size_t>(row)];
  const CardField field = policy_.columns[static_cast<std::size_t>(column)].field;
  if (field != CardField::Id) return FieldText(r, field);
  const auto& shown = r.shown[Slot(CardField::Id)];
  return shown ? *shown : policy_.formatId(idView_, r.card.ID);
}

// Text typed in the ID column is stored only as its override: card.ID is left unchanged, and the
// next SetIdView drops the typed text.
void TCardGridModel::SetText(int row, int column, const std::string& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  CardGridRow& r = rows_[static_cast<std::size_t>(row)];
  const CardField field = policy_.columns[static_cast<std::size_t>(column)].field;
  if (field == CardField::Id) {
    r.shown[Slot(CardField::Id)] = text;
  } else {
    SetFieldText(r, field, text);
  }
  // Only this single cell is announced as changed, which is enough for the view to repaint it.
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at);
}

// Display and edit roles return the same text, so an editor opens on exactly what the cell shows.
QVariant TCardGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return QString::fromStdString(Text(index.row(), index.column()));
}

// Columns the policy marks read-only are refused here as well, whoever calls. An accepted edit
// always returns true, even when the text only becomes an override.
bool TCardGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
    return false;
  }
  SetText(index.row(), index.column(), value.toString().toStdString());
  return true;
}

QVariant TCardGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Numbers start at 1, matching the editors' row numbering; without numberedRows the header gets
  // no text and the grid also hides it.
  if (orientation == Qt::Vertical) return policy_.numberedRows ? QVariant(section + 1) : QVariant();
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromUtf8(policy_.columns[static_cast<std::size_t>(section)].title);
}

Qt::ItemFlags TCardGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && policy_.columns[static_cast<std::size_t>(index.column())].editable) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

// Every row's ID override is dropped so that all IDs are redrawn in the new view. An empty table
// returns early because index(-1, c) would be invalid. Every column showing the ID is then
// refreshed over all rows.
void TCardGridModel::SetIdView(int view) {
  idView_ = view;
  for (CardGridRow& row : rows_) row.shown[Slot(CardField::Id)].reset();
  if (rows_.empty()) return;
  for (int c = 0; c < columnCount(); ++c) {
    if (policy_.columns[static_cast<std::size_t>(c)].field == CardField::Id) {
      emit dataChanged(index(0, c), index(rowCount() - 1, c));
    }
  }
}

// A full reset: views drop their current index and selection, which is why the callers refresh the
// count afterwards.
void TCardGridModel::Reset(std::vector<CardGridRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TCardGridModel::Append(CardGridRow row) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

// Has no bounds check, so callers pass only existing rows; the whole row is announced because
// every column may have changed.
void TCardGridModel::Replace(int row, CardGridRow value) {
  rows_[static_cast<std::size_t>(row)] = std::move(value);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// first and last are 0-based and inclusive; callers must pass first <= last within the table.
void TCardGridModel::Remove(int first, int last) {
  beginRemoveRows({}, first, last);
  rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
  endRemoveRows();
}

// Swaps in a reordered vector of the same length without move signals. Selection and the current
// index stay at their old positions rather than following the rows, so MoveRow and MoveBlock set
// them again afterwards.
void TCardGridModel::Move(std::vector<CardGridRow> rows) {
  rows_ = std::move(rows);
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- Grid ---------------------------------------------------------------------------

TCardGrid::TCardGrid(const CardGridPolicy& policy, QTableView* grid, QLabel* pocetLabel,
                     QLineEdit* searchEdit, QMenu* popupMenu, QObject* parent)
    : QObject(parent),
      policy_(policy),
      grid_(grid),
      pocetLabel_(pocetLabel),
      searchEdit_(searchEdit),
      popupMenu_(popupMenu),
      model_(policy, this) {
  // The model is a member of this object, so the view only borrows it.
  grid_->setModel(&model_);
  // A one-line delegate edits every column; the role column gets its pick list below instead. The
  // grid view owns both delegates.
  grid_->setItemDelegate(new OneLineCellDelegate(grid_));
  for (int c = 0; c < static_cast<int>(policy_.columns.size()); ++c) {
    grid_->setColumnWidth(c, policy_.columns[static_cast<std::size_t>(c)].width);
  }
  // The pick list is installed only when the policy has a role column.
  if (const int roles = ColumnOf(CardField::Role); roles >= 0) {
    grid_->setItemDelegateForColumn(roles, new RoleDelegate(policy_, grid_));
  }
  if (!policy_.numberedRows) grid_->verticalHeader()->hide();
  if (policy_.verticalScrollOnly) grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With an extended selection, SelectedRows still spans from the lowest to the highest selected
  // row: cells in rows 2 and 5 make commands act on rows 2 to 5.
  grid_->setSelectionMode(policy_.singleRange ? QAbstractItemView::ContiguousSelection
                                              : QAbstractItemView::ExtendedSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // AnyKeyPressed starts editing as soon as the user types; eventFilter suspends these triggers
  // during a Shift+click.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // customContextMenuRequested gives viewport coordinates, hence the mapping through the viewport.
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    popupMenu_->popup(grid_->viewport()->mapToGlobal(at));
  });
  // Keys reach the view itself, but mouse presses land on its viewport, so both are filtered.
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);

  searchEdit_->hide();
  searchEdit_->installEventFilter(this);
  // Every change of the search text searches again, starting at the current cell.
  connect(searchEdit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { SearchFor(text.toStdString()); });

  AttachPopupMenu();
  // Shows the starting count, which is 0 because the model begins empty.
  UpdateCount();
}

void TCardGrid::AttachPopupMenu() {
  // Looks up an action by object name among the menu's children. A missing action is skipped and
  // yields nullptr, so a policy may leave out any item.
  const auto attach = [this](const char* name, auto handler) {
    QAction* action = popupMenu_->findChild<QAction*>(QString::fromUtf8(name));
    if (action) connect(action, &QAction::triggered, this, handler);
    return action;
  };
  attach("Odstranit", [this] { OdstranitMIClick(); });
  attach("Vymazat", [this] { VymazatMIClick(); });
  attach(policy_.copyAction, [this] { KopirovatRadekMIClick(); });
  attach(policy_.pasteAction, [this] { VlozitRadekMIClick(); });
  // Only these two actions are kept, so that PopupMenu1Popup can enable or disable them.
  nastavitSloupec_ = attach("NastavitSloupec", [this] { NastavitSloupecMIClick(); });
  nastavitSloupecSPristupem_ =
      attach("NastavitSloupecSPristupem", [this] { NastavitSloupecSPristupemMIClick(); });
  attach("PresunoutNaZacatek", [this] { PresunoutNaZacatekMIClick(); });
  attach("PresunoutNaKonec", [this] { PresunoutNaKonecMIClick(); });
  attach("PresunoutNaPozici", [this] { PresunoutNaPoziciMIClick(); });
  for (const CardIdViewItem& item : policy_.idViews) {
    // Each ID-view item carries its own view number into its handler.
    attach(item.action, [this, view = item.view] { SetCardIdView(view); });
  }
  connect(popupMenu_, &QMenu::aboutToShow, this, &TCardGrid::PopupMenu1Popup);
}

// ---- rows ---------------------------------------------------------------------------

CardGridRow TCardGrid::MakeRow(const CardRow& row) const {
  // Each column's text goes through SetFieldText, so unparsable texts become overrides. card.ID is
  // set last, so row.id wins over whatever the ID column's text gave.
  CardGridRow made;
  for (const CardGridColumn& column : policy_.columns) {
    model_.SetFieldText(made, column.field, FieldOf(row, column.field));
  }
  made.card.ID = row.id;
  return made;
}

void TCardGrid::Fill(const std::vector<TKarta>& cards) {
  // A card holds what its texts give back, as if its row had been typed in.
  std::vector<CardGridRow> rows(cards.size());
  // Fields without a column keep the values from the given card, and the ID is copied unchanged.
  for (std::size_t i = 0; i < cards.size(); ++i) {
    rows[i].card = cards[i];
    for (const CardGridColumn& column : policy_.columns) {
      if (column.field == CardField::Id) continue;
      model_.SetFieldText(rows[i], column.field, policy_.fieldText(column.field, cards[i]));
    }
  }
  model_.Reset(std::move(rows));
  UpdateCount();
}

// Replaces all rows from texts, through the same parsing as typed cells.
void TCardGrid::ShowRows(const std::vector<CardRow>& rows) {
  std::vector<CardGridRow> made;
  made.reserve(rows.size());
  for (const CardRow& row : rows) made.push_back(MakeRow(row));
  model_.Reset(std::move(made));
  UpdateCount();
}

// Row r is 1-based; an out-of-range r returns an empty CardRow. Field texts include overrides, and
// the ID column's field holds the plain ID.
CardRow TCardGrid::RowAt(int r) const {
  CardRow row;
  if (r < 1 || r > RowCount()) return row;
  const CardGridRow& at = model_.Rows()[static_cast<std::size_t>(r - 1)];
  for (const CardGridColumn& column : policy_.columns) {
    FieldOf(row, column.field) = model_.FieldText(at, column.field);
  }
  row.id = at.card.ID;
  return row;
}

std::vector<CardRow> TCardGrid::Rows() const {
  std::vector<CardRow> rows;
  rows.reserve(model_.Rows().size());
  for (int r = 1; r <= RowCount(); ++r) rows.push_back(RowAt(r));
  return rows;
}

// Returns the card values only, so a text that setField refused, which lives only as an override,
// does not appear here.
std::vector<TKarta> TCardGrid::Cards() const {
  std::vector<TKarta> cards;
  cards.reserve(model_.Rows().size());
  for (const CardGridRow& row : model_.Rows()) cards.push_back(row.card);
  return cards;
}

int TCardGrid::RowCount() const {
  return model_.rowCount();
}

// The row is 1-based and the column 0-based; the result is the text as shown, so the ID column
// gives its view form.
std::string TCardGrid::Cell(int r, int c) const {
  return model_.Text(r - 1, c);
}

void TCardGrid::SetCell(int r, int c, const std::string& text) {
  model_.SetText(r - 1, c, text);
}

std::string TCardGrid::Id(int r) const {
  return r >= 1 && r <= RowCount() ? model_.Rows()[static_cast<std::size_t>(r - 1)].card.ID
                                   : std::string();
}

// Out-of-range rows are ignored; the row is copied, changed and handed back whole through Replace.
void TCardGrid::SetId(int r, const std::string& id, std::optional<std::string> shown) {
  if (r < 1 || r > RowCount()) return;
  CardGridRow row = model_.Rows()[static_cast<std::size_t>(r - 1)];
  row.card.ID = id;
  row.shown[Slot(CardField::Id)] = std::move(shown);
  model_.Replace(r - 1, std::move(row));
}

// Checks nothing and leaves the count label alone; AddDialogRow and AddCardRow do both.
void TCardGrid::AppendRow(const CardRow& row, std::optional<std::string> shownId) {
  CardGridRow made = MakeRow(row);
  made.shown[Slot(CardField::Id)] = std::move(shownId);
  model_.Append(std::move(made));
}

// MakeRow also rebuilds the overrides, so any old override of row r is lost.
void TCardGrid::SetRow(int r, const CardRow& row) {
  if (r >= 1 && r <= RowCount()) model_.Replace(r - 1, MakeRow(row));
}

int TCardGrid::CurrentRow() const {
  const QModelIndex current = grid_->currentIndex();
  // Returns 0 with no current cell; CurrentColumn then also gives 0, which SearchFor treats as
  // "start at row 1".
  return current.isValid() ? current.row() + 1 : 0;
}

int TCardGrid::CurrentColumn() const {
  const QModelIndex current = grid_->currentIndex();
  return current.isValid() ? current.column() : 0;
}

// The row is 1-based and the column 0-based; rows outside the table are ignored, and the chosen
// cell is scrolled into view.
void TCardGrid::Select(int r, int c) {
  if (r < 1 || r > RowCount()) return;
  const QModelIndex at = model_.index(r - 1, c);
  grid_->setCurrentIndex(at);
  grid_->scrollTo(at);
}

int TCardGrid::FindId(const std::string& id) const {
  // A linear scan that compares with the policy's sameId, listed ID first, and returns the first
  // match.
  for (int r = 1; r <= RowCount(); ++r) {
    if (policy_.sameId(Id(r), id)) return r;
  }
  return 0;
}

// Returns -1 when the policy has no column for the field; callers such as
// NastavitSloupecSPristupemMIClick check for this.
int TCardGrid::ColumnOf(CardField field) const {
  for (std::size_t c = 0; c < policy_.columns.size(); ++c) {
    if (policy_.columns[c].field == field) return static_cast<int>(c);
  }
  return -1;
}

int TCardGrid::IdColumn() const {
  return ColumnOf(CardField::Id);
}

// Takes the lowest and highest rows among the selected cells, 1-based: cells in rows 3, 4 and 7
// give (3, 7). With a current cell but no selection, the current row is both ends.
std::pair<int, int> TCardGrid::SelectedRows() const {
  const int current = CurrentRow();
  if (current == 0) return {0, 0};
  const QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return {current, current};
  int top = RowCount();
  int bottom = 1;
  for (const QModelIndex& index : selected) {
    top = std::min(top, index.row() + 1);
    bottom = std::max(bottom, index.row() + 1);
  }
  return {top, bottom};
}

// ---- the ID column ------------------------------------------------------------------

void TCardGrid::SetCardIdView(int view) {
  // Checks the chosen view's action and unchecks the others; items without a matching action are
  // skipped.
  for (const CardIdViewItem& item : policy_.idViews) {
    if (QAction* action = popupMenu_->findChild<QAction*>(QString::fromUtf8(item.action))) {
      action->setChecked(item.view == view);
    }
  }
  // This also drops any pasted or given ID display texts, since SetIdView clears every ID
  // override.
  model_.SetIdView(view);
}

std::string TCardGrid::FormatIdForView(const std::string& plainId) const {
  return policy_.formatId(model_.IdView(), plainId);
}

void TCardGrid::RefreshIdColumn() {
  // Reapplying the current view clears the ID overrides and repaints the ID column.
  model_.SetIdView(model_.IdView());
}

void TCardGrid::UpdateCount() {
  pocetLabel_->setText(QString::fromUtf8(kCountPrefix) + QString::number(RowCount()));
}

// ---- adding, replacing, checking ----------------------------------------------------

bool TCardGrid::AddDialogRow(const CardRow& row) {
  // Duplicates are found with the policy's sameId; the listed row is shown at column 1, while a
  // newly added row is selected at column 2.
  if (const int listed = FindId(row.id); listed > 0) {
    platform::ShowMessage(kMsgCardExists, MsgKind::Error, platform::mbAbort);
    Select(listed, 1);
    grid_->setFocus();
    return false;
  }
  AppendRow(row);
  Select(RowCount(), 2);
  UpdateCount();
  return true;
}

bool TCardGrid::PresentedCardAccepted(const CardRow& card, bool typeMustMatch) {
  // The "?" test runs only when the grid has a type column, and is done before the duplicate
  // search.
  const int types = ColumnOf(CardField::Type);
  if (types >= 0 && card.type.starts_with('?')) {
    // The owner is told before the modal box opens.
    if (endConfiguration) endConfiguration();
    platform::ShowMessage(kMsgNoCardYet, MsgKind::Error, platform::mbAbort);
    return false;
  }
  for (int r = 1; r <= RowCount(); ++r) {
    if (!policy_.sameId(Id(r), card.id)) continue;
    // With typeMustMatch, a listed ID whose type cell differs does not count as a duplicate.
    // ReplaceCardRow passes false, so replacing row 3 with its own ID is refused too.
    if (typeMustMatch && types >= 0 && Cell(r, types) != card.type) continue;
    Select(r, IdColumn());
    if (endConfiguration) endConfiguration();
    platform::ShowMessage(kMsgCardListed, MsgKind::Warning, policy_.listedButtons);
    return false;
  }
  return true;
}

bool TCardGrid::AddCardRow(const CardRow& row, std::optional<std::string> shownId) {
  if (!PresentedCardAccepted(row, true)) return false;
  AppendRow(row, std::move(shownId));
  UpdateCount();
  // The count is updated before selecting, so the label is right whether or not the new row
  // becomes current.
  if (policy_.selectsAddedCard) Select(RowCount(), IdColumn());
  return true;
}

bool TCardGrid::ReplaceCardRow(int r, const CardRow& row) {
  if (r < 1 || r > RowCount() || !PresentedCardAccepted(row, false)) return false;
  SetRow(r, row);
  return true;
}

// Each row is checked as RowAt gives it, overrides included, and the first fault stops the check.
bool TCardGrid::CheckCardRows() {
  for (int r = 1; r <= RowCount(); ++r) {
    const CardGridFault fault = policy_.checkRow(RowAt(r));
    if (fault.column < 0) continue;
    // A fault in the ID column switches back to the first, hardware view, so the ID the message
    // refers to is shown that way.
    if (fault.column == IdColumn()) SetCardIdView(policy_.idViews.front().view);
    Select(r, fault.column);
    platform::ShowMessage(fault.message, MsgKind::None, platform::mbOK);
    grid_->setFocus();
    return false;
  }
  return true;
}

// ---- the commands -------------------------------------------------------------------

void TCardGrid::OdstranitMIClick() {
  // Deletes the whole selected row span, including unselected rows inside it.
  const auto [top, bottom] = SelectedRows();
  if (top < 1) return;
  const std::optional<int> undeletable = undeletableCount ? undeletableCount() : std::nullopt;
  // Asks only when the span starts within the undeletable count: with 5 undeletable cards, a
  // selection from row 3 asks and one from row 6 does not. Anything but Yes cancels.
  if (undeletable && *undeletable >= top &&
      platform::ShowMessage(kMsgDeleteUndeletable, MsgKind::Warning,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return;
  }
  model_.Remove(top - 1, bottom - 1);
  UpdateCount();
  // A row is made current only when top is below the new count: deleting rows 4 to 6 of 10 leaves
  // 7 rows and selects row 4.
  if (top < RowCount()) Select(top, CurrentColumn());
}

void TCardGrid::VymazatMIClick() {
  const std::optional<int> undeletable = undeletableCount ? undeletableCount() : std::nullopt;
  // Asks whenever the configuration holds a positive undeletable count; anything but Yes cancels.
  if (undeletable && *undeletable >= 1 &&
      platform::ShowMessage(kMsgClearUndeletable, MsgKind::Warning,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return;
  }
  model_.Reset({});
  UpdateCount();
  // Called only after the list is empty and the count is updated.
  if (listCleared) listCleared();
}

void TCardGrid::KopirovatRadekMIClick() {
  const int r = CurrentRow();
  if (r < 1) return;
  std::string text;
  // Every cell as shown is followed by a tab, then the plain ID is added. With 3 columns this
  // gives "a\tb\tc\tID", that is as many tabs as columns, which is the shape VlozitRadekMIClick
  // expects.
  for (int c = 0; c < model_.columnCount(); ++c) text += Cell(r, c) + "\t";
  text += Id(r);
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TCardGrid::VlozitRadekMIClick() {
  if (pasteAllowed && !pasteAllowed()) return;
  // Only one trailing "\n" and then one "\r" are removed, before the text is flattened to a single
  // line.
  std::string text = QApplication::clipboard()->text().toStdString();
  // A row copied from a spreadsheet ends with its line break.
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  text = platform::OneLineText(text);
  const auto columns = static_cast<std::ptrdiff_t>(policy_.columns.size());
  // The text needs exactly one tab per column; anything else is refused before any field is
  // parsed.
  if (std::count(text.begin(), text.end(), '\t') != columns) {
    platform::ShowMessage(kMsgBadData, MsgKind::Error, policy_.badPasteButtons, kBadDataCaption);
    return;
  }
  // Starting with one empty field and opening a new one at each tab gives columns+1 fields, so
  // fields[c] and fields.back() are always in range.
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  CardRow row;
  for (std::size_t c = 0; c < policy_.columns.size(); ++c) {
    // The ID column's text is the view form that was copied; the plain ID is taken from the last
    // field.
    if (policy_.columns[c].field != CardField::Id) FieldOf(row, policy_.columns[c].field) = fields[c];
  }
  row.id = fields.back();
  std::optional<std::string> shownId;
  if (policy_.pasteKeepsShownId) shownId = fields[static_cast<std::size_t>(IdColumn())];
  // AddCardRow applies the "?" and duplicate checks, so a pasted copy of a listed card is refused.
  AddCardRow(row, std::move(shownId));
}

bool TCardGrid::ColumnCanBeSet(int column) const {
  if (column < 0 || column >= static_cast<int>(policy_.columns.size())) return false;
  const CardField field = policy_.columns[static_cast<std::size_t>(column)].field;
  // Only role, time-from, time-to and days columns can be set in bulk; PopupMenu1Popup uses the
  // same test.
  return field == CardField::Role || field == CardField::From || field == CardField::To ||
         field == CardField::Days;
}

void TCardGrid::NastavitSloupecMIClick() {
  const int column = CurrentColumn();
  const auto [top, bottom] = SelectedRows();
  if (!ColumnCanBeSet(column) || top < 1) return;
  // The top row's cell is the source. A one-row selection fills the whole column, so rows 4 to 4
  // write rows 1 to the last, while rows 4 to 8 write only 4 to 8. Each write goes through
  // SetCell, so every row parses the text on its own.
  const std::string text = Cell(top, column);
  const bool whole = top == bottom;
  const int first = whole ? 1 : top;
  const int last = whole ? RowCount() : bottom;
  for (int r = first; r <= last; ++r) SetCell(r, column, text);
}

void TCardGrid::NastavitSloupecSPristupemMIClick() {
  const int column = CurrentColumn();
  const int row = CurrentRow();
  const int roles = ColumnOf(CardField::Role);
  if (!ColumnCanBeSet(column) || row < 1 || roles < 0) return;
  const std::string text = Cell(row, column);
  const std::string role = Cell(row, roles);
  // The current row's cell is copied to every row whose role text matches it exactly, the current
  // row included.
  for (int r = 1; r <= RowCount(); ++r) {
    if (Cell(r, roles) == role) SetCell(r, column, text);
  }
}

void TCardGrid::PopupMenu1Popup() {
  // Recomputed each time the menu opens, from the current cell only.
  const bool enabled = CurrentRow() > 0 && ColumnCanBeSet(CurrentColumn());
  if (nastavitSloupec_) nastavitSloupec_->setEnabled(enabled);
  if (nastavitSloupecSPristupem_) nastavitSloupecSPristupem_->setEnabled(enabled);
}

// ---- moving -------------------------------------------------------------------------

void TCardGrid::MoveRow(int from, int to) {
  const int column = CurrentColumn();
  std::vector<CardGridRow> rows = model_.Rows();
  // from and to are 1-based. The insert position applies to the vector after the erase: with 5
  // rows, moving 2 to 5 erases index 1 and inserts at index 4, which is the end.
  CardGridRow moved = std::move(rows[static_cast<std::size_t>(from - 1)]);
  rows.erase(rows.begin() + (from - 1));
  rows.insert(rows.begin() + (to - 1), std::move(moved));
  model_.Move(std::move(rows));
  // The selection is cleared because Move leaves it at the old positions.
  grid_->clearSelection();
  Select(to, column);
}

void TCardGrid::MoveBlock(int top, int bottom, int by) {
  const int column = CurrentColumn();
  const int current = CurrentRow();
  std::vector<CardGridRow> rows = model_.Rows();
  const auto first = rows.begin() + (top - 1);
  const auto end = rows.begin() + bottom;
  // by is -1 or +1. Moving up rotates the row above the block to the block's bottom: with A B C D
  // and block B-C, up gives B C A D. Moving down brings the row below to the top: A D B C. Callers
  // guarantee that such a neighbour row exists.
  if (by < 0) {
    std::rotate(first - 1, first, end);
  } else {
    std::rotate(first, end, end + 1);
  }
  model_.Move(std::move(rows));
  // The new current row is the block's new top, or the old current row shifted by one, depending
  // on the policy.
  const int made = policy_.blockMoveMakesTopCurrent ? top + by : current + by;
  grid_->setCurrentIndex(model_.index(made - 1, column));
  // The moved block is selected again across all columns, replacing the old selection.
  grid_->selectionModel()->select(
      QItemSelection(model_.index(top - 1 + by, 0),
                     model_.index(bottom - 1 + by, model_.columnCount() - 1)),
      QItemSelectionModel::ClearAndSelect);
}

void TCardGrid::UpBtnClick(bool ten) {
  if (ten) {
    const int row = CurrentRow();
    // A jump is clamped to row 1: row 15 goes to 5, row 4 goes to 1.
    if (row > 1) MoveRow(row, std::max(row - kRowsPerJump, 1));
    return;
  }
  const auto [top, bottom] = SelectedRows();
  // The block can move up only when it does not already start at row 1.
  if (top > 1) MoveBlock(top, bottom, -1);
}

void TCardGrid::DownBtnClick(bool ten) {
  const int last = RowCount();
  if (ten) {
    const int row = CurrentRow();
    // A jump is clamped to the last row, and needs a current row that is not already last.
    if (row >= 1 && row < last) MoveRow(row, std::min(row + kRowsPerJump, last));
    return;
  }
  const auto [top, bottom] = SelectedRows();
  // top > 0 rules out the case with no current row; the block must end above the last row.
  if (top > 0 && bottom < last) MoveBlock(top, bottom, 1);
}

void TCardGrid::PresunoutNaZacatekMIClick() {
  const int row = CurrentRow();
  if (row > 1) MoveRow(row, 1);
}

void TCardGrid::PresunoutNaKonecMIClick() {
  const int row = CurrentRow();
  // Does nothing without a current row or when it is already last.
  if (row >= 1 && row < RowCount()) MoveRow(row, RowCount());
}

void TCardGrid::PresunoutNaPoziciMIClick() {
  const int row = CurrentRow();
  if (row < 1) return;
  std::string text;
  if (!platform::CurrentDialogs().InputBox(kMoveCaption, kMovePrompt, text)) return;
  const std::optional<std::int32_t> position = platform::TryStrToInt(text);
  // Unparsable input, a position outside 1 to RowCount, or the row's own position leaves the list
  // unchanged.
  if (!position || *position < 1 || *position > RowCount() || *position == row) return;
  MoveRow(row, *position);
}

// ---- counting and searching ---------------------------------------------------------

void TCardGrid::SumBtnClick() {
  const int roles = ColumnOf(CardField::Role);
  std::string text = kSumTitle;
  // For each line, counts the rows whose role text matches a name in the line. With roles {A, B}
  // and rows A, B, C the line shows 2. The total is all rows.
  for (const CardSumLine& line : policy_.sumLines) {
    int count = 0;
    for (int r = 1; r <= RowCount(); ++r) {
      const std::string role = Cell(r, roles);
      count += static_cast<int>(std::count(line.roles.begin(), line.roles.end(), role));
    }
    text += std::string("\r\n") + line.label + " = " + std::to_string(count);
  }
  text += "\r\nCelkem = " + std::to_string(RowCount());
  platform::ShowMessage(text, MsgKind::Information, platform::mbOK, kSumCaption);
}

void TCardGrid::ShowSearch() {
  searchEdit_->show();
  // Shows the box and focuses it; Escape or leaving it hides it again through eventFilter.
  searchEdit_->setFocus();
}

// Empty text or an empty grid does nothing. Matching is a case-sensitive substring test on the
// shown texts.
void TCardGrid::SearchFor(const std::string& wanted) {
  if (wanted.empty() || RowCount() == 0) return;
  int startRow = CurrentRow();
  int startColumn = CurrentColumn();
  if (startColumn == 0 || startRow == 0) {
    // The title row, from column 1: its cells are not cards, so the search
    // goes on with the first card.
    startRow = 1;
    startColumn = 0;
  }
  const int columns = model_.columnCount();
  const auto matches = [&](int r, int c) { return Cell(r, c).find(wanted) != std::string::npos; };
  // The current cell is tested first, so typing further letters stays on the same cell while it
  // still matches.
  for (int r = startRow; r <= RowCount(); ++r) {
    for (int c = r == startRow ? startColumn : 0; c < columns; ++c) {
      if (matches(r, c)) return Select(r, c);
    }
  }
  // After the last row, the search wraps around to the rows above the start row.
  for (int r = 1; r < startRow; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (matches(r, c)) return Select(r, c);
    }
  }
}

bool TCardGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Ctrl exactly, without other modifiers, opens the search; the key is then swallowed.
    if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
      ShowSearch();
      return true;
    }
  } else if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
    // Shift with the left button selects a range instead of editing a cell.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->modifiers() == Qt::ShiftModifier && mouse->buttons() == Qt::LeftButton) {
      // Saves the triggers only while they are not already off, so a second Shift+click does not
      // overwrite them with NoEditTriggers.
      if (grid_->editTriggers() != QAbstractItemView::NoEditTriggers) {
        savedEditTriggers_ = static_cast<int>(grid_->editTriggers());
      }
      grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
  } else if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A plain release restores the saved triggers. A release with Shift still held leaves editing
    // off until a later plain release.
    if (mouse->modifiers() == Qt::NoModifier && savedEditTriggers_ != 0) {
      grid_->setEditTriggers(QAbstractItemView::EditTriggers(savedEditTriggers_));
    }
  } else if (watched == searchEdit_) {
    if (HandleSearchEvent(searchEdit_, grid_, event)) return true;
  }
  // Every event not swallowed above is passed on unchanged.
  return QObject::eventFilter(watched, event);
}
