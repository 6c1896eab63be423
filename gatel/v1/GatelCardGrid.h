// The card grid of the first-generation editor ("Karty"): the rows the user
// edits before they are confirmed into the unit-list entry, with CardGridIds
// kept in step, the card dialog, the pop-up menu, moving rows, the clipboard,
// the count box and the search field. Rows are counted as the editor counts
// them: row 1 is the first card (the title row is row 0).
#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "data/CardRecords.h"
#include "gatel/v1/GatelCardFile.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;

// Display forms of a card ID ("Zobrazit jako").
enum class CardIdForm { HardwareId, TwoNumbers, Decimal };
std::string FormatCardIdV1(const std::string& id, CardIdForm form);

// The ten role names of the grid's pick list, in the grid's order.
const std::vector<std::string>& GatelRoleNames();

class TGatelCardModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  struct Row {
    std::string role;
    std::string id;  // as shown
    std::string name;
  };

  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  std::vector<Row>& Rows() { return rows_; }
  const std::vector<Row>& Rows() const { return rows_; }
  // Tell the views after the rows were changed in place.
  void Reset(std::vector<Row> rows);
  void Append(Row row);
  // Rows first..last (model rows, from 0).
  void Remove(int first, int last);
  void Changed();

 private:
  std::vector<Row> rows_;
};

class TGatelCardGrid : public QObject {
  Q_OBJECT

 public:
  // `nesmazEdit` is the configuration tab's count of undeletable cards.
  TGatelCardGrid(QTableView* grid, QLineEdit* searchEdit, QLabel* pocetLabel,
                 QLineEdit* nesmazEdit, QWidget* dialogParent);

  QTableView* Grid() const { return grid_; }
  TGatelCardModel& Model() { return model_; }
  QMenu* PopupMenu1() const { return menu_; }

  // Rows and CardGridIds from a card list; the ID column in the display form.
  void Fill(const std::vector<TKarta>& cards);
  // The rows with their plain IDs, and the same back into the grid (with
  // CardGridIds, the display form and the count).
  std::vector<CardFileRowV1> FileRows() const;
  void ShowFileRows(const std::vector<CardFileRowV1>& rows);
  int RowCount() const { return static_cast<int>(model_.Rows().size()); }
  // Cell of logic row r (1..RowCount) and column c (0..2).
  std::string Cell(int r, int c) const;
  void SetCell(int r, int c, const std::string& text);
  void AppendRow(const std::string& role, const std::string& shownId, const std::string& name,
                 const std::string& id);
  // Current cell as logic row (0 when none) and column.
  int CurrentRow() const;
  int CurrentColumn() const;
  void Select(int r, int c);
  // Rewrites column 1 of every row that has its CardGridIds element.
  void RefreshCardIdColumn();
  CardIdForm IdForm() const { return form_; }
  void SetIdForm(CardIdForm form);
  void UpdateCount();
  // The row (1..) whose CardGridIds element, in upper case, is `id`; 0 when none.
  int FindId(const std::string& id) const;

  void UpravitClick();
  void PridatClick();
  void OdstranitClick();
  void VymazatClick();
  void UpBtnClick();
  void DownBtnClick();
  void KopirovatRadekMIClick();
  void VlozitRadekMIClick();
  void SumBtnClick();
  void ZHardwaroveIDClick() { SetIdForm(CardIdForm::HardwareId); }
  void ZDveCislaClick() { SetIdForm(CardIdForm::TwoNumbers); }
  void ZDesitkoveCisloClick() { SetIdForm(CardIdForm::Decimal); }
  void SearchEditChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // First and last selected logic rows (0, 0 when nothing is selected).
  std::pair<int, int> SelectedRows() const;
  void MoveBlock(int top, int bottom, int by);
  void ShowSearch();

  QTableView* grid_;
  QLineEdit* searchEdit_;
  QLabel* pocetLabel_;
  QLineEdit* nesmazEdit_;
  QWidget* dialogParent_;
  TGatelCardModel model_;
  QMenu* menu_ = nullptr;
  QAction* formActions_[3] = {};
  CardIdForm form_ = CardIdForm::HardwareId;
  int savedEditTriggers_ = 0;
};

// The card of the last "Přidat poslední" or Auto iButton addition; cleared
// with the list.
extern std::string LastAutoCardId;
