// The card grid of both Gatel editors ("Karty", KartySG): the working copy of
// a unit's cards that the user edits before they are stored into the
// unit-list entry. Each row holds its card; the ID column shows the card's
// plain ID in the chosen display form. What differs between the generations
// (columns, roles, ID views, the boxes' buttons) is the grid's policy.
// Rows are counted as the editors count them: row 1 is the first card (the
// title row is row 0), 0 is no row.
#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/CardRecords.h"
#include "gatel/shared/CardRow.h"
#include "platform/Dialogs.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;

// One row. `shown` holds, per field, a text the card's field cannot give back
// as it stands (an unknown role, a time typed as "8:5", the display form of a
// pasted ID): it is shown and saved as it is, and the row check judges it.
struct CardGridRow {
  TKarta card;
  std::array<std::optional<std::string>, kCardFields> shown;
};

struct CardGridColumn {
  const char* title;
  int width;
  CardField field;
  bool editable;
};

// An item of "Zobrazit jako": the action's name and the view it marks.
struct CardIdViewItem {
  const char* action;
  int view;
};

// A line of the count box: its label and the role names it counts.
struct CardSumLine {
  const char* label;
  std::vector<const char*> roles;
};

struct CardGridFault {
  int column = -1;  // -1: the row is valid
  std::string message;
};

struct CardGridPolicy {
  std::vector<CardGridColumn> columns;
  bool numberedRows;      // the row header shows the card numbers
  bool singleRange;       // one contiguous range can be selected
  bool verticalScrollOnly;
  std::vector<const char*> rolePickList;
  bool rolePickEditable;
  std::vector<CardIdViewItem> idViews;  // the first is the hardware ID
  std::string (*formatId)(int view, const std::string& plainId);
  // A field's text for the card, and the card's field for a text (false when
  // the text holds no value of the field). Not for the ID.
  std::string (*fieldText)(CardField field, const TKarta& card);
  bool (*setField)(CardField field, const std::string& text, TKarta& card);
  // A listed ID and a wanted one name the same card.
  bool (*sameId)(const std::string& listed, const std::string& wanted);
  CardGridFault (*checkRow)(const CardRow& row);
  std::vector<CardSumLine> sumLines;
  // The item names of the pop-up menu's copy and paste.
  const char* copyAction;
  const char* pasteAction;
  // The buttons of the box that refuses a presented or pasted card already
  // listed, and of the one that refuses a clipboard text of the wrong shape.
  platform::MsgButtons listedButtons;
  platform::MsgButtons badPasteButtons;
  // A pasted row keeps the ID's display form it was copied with.
  bool pasteKeepsShownId;
  // A presented or pasted card, once added, becomes the current row.
  bool selectsAddedCard;
  // A moved block makes its top row current (else the current row moves with it).
  bool blockMoveMakesTopCurrent;
};

class TCardGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  TCardGridModel(const CardGridPolicy& policy, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const std::vector<CardGridRow>& Rows() const { return rows_; }
  // The text of model row `row`, column `column`, as shown.
  std::string Text(int row, int column) const;
  // Sets the field the column shows from a text (not the ID column).
  void SetText(int row, int column, const std::string& text);
  std::string FieldText(const CardGridRow& row, CardField field) const;
  void SetFieldText(CardGridRow& row, CardField field, const std::string& text) const;

  int IdView() const { return idView_; }
  void SetIdView(int view);

  void Reset(std::vector<CardGridRow> rows);
  void Append(CardGridRow row);
  void Replace(int row, CardGridRow value);
  void Remove(int first, int last);
  void Move(std::vector<CardGridRow> rows);

 private:
  const CardGridPolicy& policy_;
  std::vector<CardGridRow> rows_;
  int idView_;
};

class TCardGrid : public QObject {
  Q_OBJECT

 public:
  // The items of `popupMenu` the grid serves are found by their names.
  TCardGrid(const CardGridPolicy& policy, QTableView* grid, QLabel* pocetLabel,
            QLineEdit* searchEdit, QMenu* popupMenu, QObject* parent);

  // Told before a presented or pasted card is refused.
  std::function<void()> endConfiguration;
  // The configuration tab's count of undeletable cards when it holds a number.
  std::function<std::optional<int>()> undeletableCount;
  // Told when "Vymazat seznam" has emptied the list.
  std::function<void()> listCleared;
  // Whether a row may be pasted now.
  std::function<bool()> pasteAllowed;

  QTableView* Grid() const { return grid_; }
  TCardGridModel& Model() { return model_; }

  // ---- rows
  void Fill(const std::vector<TKarta>& cards);
  void ShowRows(const std::vector<CardRow>& rows);
  std::vector<CardRow> Rows() const;
  // The cards of the rows, in their order.
  std::vector<TKarta> Cards() const;
  CardRow RowAt(int r) const;
  int RowCount() const;
  std::string Cell(int r, int c) const;
  void SetCell(int r, int c, const std::string& text);
  // The plain ID of row r.
  std::string Id(int r) const;
  // `shown` is what the ID column shows until the view changes; without it,
  // the ID in the current view.
  void SetId(int r, const std::string& id, std::optional<std::string> shown = std::nullopt);
  void AppendRow(const CardRow& row, std::optional<std::string> shownId = std::nullopt);
  void SetRow(int r, const CardRow& row);
  int CurrentRow() const;
  int CurrentColumn() const;
  void Select(int r, int c);
  // The first row whose ID names the same card as `id`; 0 when none.
  int FindId(const std::string& id) const;
  int IdColumn() const;
  int ColumnOf(CardField field) const;

  // ---- the ID column
  int CardIdView() const { return model_.IdView(); }
  void SetCardIdView(int view);
  std::string FormatIdForView(const std::string& plainId) const;
  void RefreshIdColumn();
  void UpdateCount();

  // ---- adding and checking
  // A card from the card dialog: refused ("Karta již existuje") when its ID
  // is listed, that row being made current at column 1.
  bool AddDialogRow(const CardRow& row);
  // A presented or pasted card: refused when no card was presented (a type
  // "?...") or when its ID is listed (with the same type, where there is one).
  bool AddCardRow(const CardRow& row, std::optional<std::string> shownId = std::nullopt);
  // Overwrites row r; refused when its ID is listed in any row, r included.
  bool ReplaceCardRow(int r, const CardRow& row);
  // Every row valid; the first bad one is made current and its message shown.
  bool CheckCardRows();

  // ---- the commands of the grid and its menu
  void OdstranitMIClick();
  void VymazatMIClick();
  void KopirovatRadekMIClick();
  void VlozitRadekMIClick();
  void NastavitSloupecMIClick();
  void NastavitSloupecSPristupemMIClick();
  void PopupMenu1Popup();
  // With `ten` the current row moves by 10 instead of the block by 1.
  void UpBtnClick(bool ten = false);
  void DownBtnClick(bool ten = false);
  void PresunoutNaZacatekMIClick();
  void PresunoutNaKonecMIClick();
  void PresunoutNaPoziciMIClick();
  void SumBtnClick();
  void ShowSearch();
  void SearchFor(const std::string& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CardGridRow MakeRow(const CardRow& row) const;
  // First and last selected rows; both 0 without a current row.
  std::pair<int, int> SelectedRows() const;
  bool PresentedCardAccepted(const CardRow& card, bool typeMustMatch);
  void AttachPopupMenu();
  void MoveRow(int from, int to);
  void MoveBlock(int top, int bottom, int by);
  bool ColumnCanBeSet(int column) const;

  const CardGridPolicy& policy_;
  QTableView* grid_;
  QLabel* pocetLabel_;
  QLineEdit* searchEdit_;
  QMenu* popupMenu_;
  TCardGridModel model_;
  QAction* nastavitSloupec_ = nullptr;
  QAction* nastavitSloupecSPristupem_ = nullptr;
  int savedEditTriggers_ = 0;
};
