// The card grid of the Gatel 2015 editor's "Karty" tab (KartySG): the working
// copy of a unit's card list. Each row keeps its plain hex ID in the ID cell's
// item data, so a row carries its ID through every move; CardGridIds is taken
// from the rows after each change. The window owns the widgets and the unit
// list; this class edits only the grid.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gatel/v2015/Gatel2015CardRows.h"

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTableWidget;
class TKarta2015Form;

class TGatel2015CardGrid : public QObject {
  Q_OBJECT

 public:
  // `dialog` gives the card dialog "Přidat" and "Upravit" show; the items of
  // the window's `popupMenu` are found by their names.
  TGatel2015CardGrid(QTableWidget* grid, QLabel* pocetLabel, QLineEdit* searchEdit,
                     std::function<TKarta2015Form*()> dialog, QMenu* popupMenu,
                     QObject* parent = nullptr);

  // Told before a presented or pasted card is refused, so that the window can
  // end the unit's configuration when "Auto konec konfig" asks for it.
  std::function<void()> endConfiguration;
  // How many rows a card file may leave in the grid (CardFileCapacity).
  std::function<std::size_t()> cardCapacity;
  // The configuration tab's "Nesmazatelných karet" when it holds a number.
  std::function<std::optional<int>()> undeletableCount;

  // Replaces every row (ShowCardList with the unit's cards as rows).
  void ShowRows(const std::vector<CardRow>& rows);
  std::vector<CardRow> Rows() const;
  int CardRowCount() const;
  // The current card row, counted from 1; 0 when none.
  int CurrentCardRow() const;
  // Told when "Vymazat seznam" has emptied the list.
  std::function<void()> listCleared;

  // The ID column's display form (kCardIdHardware ... kCardIdDecimalReverse).
  int CardIdView() const { return cardIdView_; }
  void SetCardIdView(int view);
  std::string FormatIdForView(const std::string& plainId) const;
  void RefreshIdColumn();

  // A presented or pasted card: refused (false) when no card was presented
  // (a type "?...") or when its ID is listed with the same type.
  bool AddCardRow(const CardRow& row);
  // Overwrites card row `row` (counted from 0); refused when its ID is listed
  // in any row, the replaced one included.
  bool ReplaceCardRow(int row, const CardRow& card);
  // Every row valid; the first bad one is made current and its message shown.
  bool CheckCardRows();

  // The handlers of the tab and of the grid's pop-up menu.
  void PridatMIClick();
  void UpravitMIClick();
  void OdstranitMIClick();
  void VymazatMIClick();
  void KopirovatRadekMIClick();
  void VlozitRadekMIClick();
  void NastavitSloupecMIClick();
  void NastavitSloupecSPristupemMIClick();
  void PopupMenu1Popup();
  // With `ten` (Ctrl held) the current row moves by 10 instead of the block by 1.
  void UpBtnClick(bool ten);
  void DownBtnClick(bool ten);
  void PresunoutNaZacatekMIClick();
  void PresunoutNaKonecMIClick();
  void PresunoutNaPoziciMIClick();
  void SumBtnClick();
  // "Uložit" and "Otevřít": the card file; its open mode is the filter item
  // chosen in the dialog.
  void SaveButtonClick();
  void OpenButtonClick();
  // Ctrl+F: shows the search field; each change of its text searches.
  void ShowSearch();
  void SearchFor(const std::string& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Selection {
    int top = -1;
    int bottom = -1;
  };
  Selection SelectedRows() const;
  // No card presented yet, or its ID (with its type) listed: a box, and the
  // unit is told to end configuration when the window asks for it.
  bool PresentedCardAccepted(const CardRow& card, bool typeMustMatch);
  void AttachPopupMenu();
  void SetRow(int row, const CardRow& card);
  CardRow RowAt(int row) const;
  std::string Cell(int row, int column) const;
  void MakeCurrent(int row, int column);
  void SelectRows(int top, int bottom, int column);
  void UpdateCount();
  void SyncCardGridIds();
  void MoveRow(int from, int to);
  void MoveBlock(Selection block, int by);

  QTableWidget* grid_;
  QLabel* pocetLabel_;
  QLineEdit* searchEdit_;
  std::function<TKarta2015Form*()> dialog_;
  QMenu* popupMenu_;
  QAction* nastavitSloupec_ = nullptr;
  QAction* nastavitSloupecSPristupem_ = nullptr;
  int cardIdView_ = 1;
};
