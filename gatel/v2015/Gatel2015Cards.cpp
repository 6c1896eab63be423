// The "Karty" tab of the Gatel 2015 editor: the card grid and what the
// window's routines and buttons do with it and with the unit list.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "comm/SuperMode.h"
#include "data/UnitList.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "editing/EditorServices.h"
#include "editing/WindowPlacement.h"
#include "gatel/shared/CsvFileDialogs.h"
#include "gatel/v2015/Gatel2015CardGrid.h"
#include "gatel/v2015/Gatel2015CardList.h"
#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v2015/Karta2015Rules.h"
#include "gatel/v2015/Karta2015Unit.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "ui_Gatel2015Unit.h"

namespace {

// Masks AccessStatus down to the level that is compared with kSuperModeLevel.
constexpr std::int32_t kLevelBits = 0x7F;
constexpr char kCardsHelpFile[] = "Help2015/Karty.html";
// Warning shown when undeletable cards were edited. Only the Ignore button lets the store go on.
constexpr char kMsgUndeletableChanged[] =
    "Nesmazatelné karty byly upravovány.\r\nJestliže budete pokračovat, nesmazatelné karty se "
    "nepřepíšou.\r\nNastavte počet nesmazatelných na 0 a zapište konfiguraci.\r\nPotom můžete "
    "uložit karty včetně nesmazatelých.";
// Confirmation before the selected unit's cards are copied to every unit in the PC's list.
constexpr char kMsgPatternToAll[] =
    "Dojde k přepsání karet ve všech zařízení. Pokračovat ?\r\nZměna je pouze v programu pro PC, "
    "pro fyzickou změnu je třeba zápis";

// Guards UnitList access; the -1 that a missing selection gives is refused.
bool ValidIndex(int index) {
  return index >= 0 && index < static_cast<int>(UnitList.size());
}

}  // namespace

// The dialog created at start; a window made on its own makes its own.
TKarta2015Form* TGatel2015Form::CardDialog() {
  // The shared dialog is used when it exists. Otherwise one is made once and kept; it is parented
  // to this window, so Qt deletes it together with the window.
  if (Karta2015Form) return Karta2015Form;
  if (!ownCardDialog_) ownCardDialog_ = new TKarta2015Form(this);
  return ownCardDialog_;
}

void TGatel2015Form::ConnectCards() {
  // The grid object ties the table, the count label, the search box and the popup menu together,
  // and this window owns it.
  Cards = new TCardGrid(Gatel2015CardGridPolicy(), ui->KartySG, ui->PocetLabel, ui->SearchEdit,
                        PopupMenu1, this);
  // Menu actions are looked up by object name; an action that is not found is skipped without a
  // message.
  for (const auto& [name, handler] : {std::pair{"Pridat", &TGatel2015Form::PridatMIClick},
                                      {"Upravit", &TGatel2015Form::UpravitMIClick}}) {
    if (QAction* action = PopupMenu1->findChild<QAction*>(QString::fromUtf8(name))) {
      connect(action, &QAction::triggered, this, handler);
    }
  }
  // The grid asks the window to end configuration, always for the currently selected unit.
  Cards->endConfiguration = [this] {
    const int index = SelectedIndex();
    if (index >= 0) AutoEndConfiguration(index);
  };
  // Gives nullopt when the undeletable-count box does not hold an integer.
  Cards->undeletableCount = [this]() -> std::optional<int> {
    const auto value = platform::TryStrToInt(ui->NesmazEdit->text().toStdString());
    return value ? std::optional<int>(*value) : std::nullopt;
  };
  // Ctrl alone with the button moves the current row by 10.
  const auto ctrlOnly = [] { return QApplication::keyboardModifiers() == Qt::ControlModifier; };
  // The modifiers are read at click time and must equal Ctrl exactly, so Ctrl+Shift moves by one
  // row only.
  connect(ui->UpBtn, &QPushButton::clicked, this,
          [this, ctrlOnly] { Cards->UpBtnClick(ctrlOnly()); });
  connect(ui->DownBtn, &QPushButton::clicked, this,
          [this, ctrlOnly] { Cards->DownBtnClick(ctrlOnly()); });
  connect(ui->SumBtn, &QPushButton::clicked, Cards, &TCardGrid::SumBtnClick);
  connect(ui->SaveButton, &QPushButton::clicked, this, &TGatel2015Form::SaveButtonClick);
  connect(ui->OpenButton, &QPushButton::clicked, this, &TGatel2015Form::OpenButtonClick);
  connect(ui->PotvrditBtn, &QPushButton::clicked, this, &TGatel2015Form::PotvrditBtnClick);
  connect(ui->VzorBtn, &QPushButton::clicked, this, &TGatel2015Form::VzorBtnClick);
  connect(ui->NapovedaR3, &QPushButton::clicked, this,
          [this] { OpenHelpFile(this, kCardsHelpFile); });
}

void TGatel2015Form::ShowCardList(int index) {
  // An invalid index leaves the grid unchanged.
  if (!ValidIndex(index)) return;
  Cards->Fill(UnitList[index].Karty);
}

// The index is unused. The parameters are reordered into the row's field order: role, type, from,
// to, days, name, id.
bool TGatel2015Form::AddCardRow(int /*index*/, const std::string& role, const std::string& name,
                                const std::string& days, const std::string& to,
                                const std::string& from, const std::string& id,
                                const std::string& type) {
  return Cards->AddCardRow({role, type, from, to, days, name, id});
}

bool TGatel2015Form::ReplaceCardRow(int /*index*/, int row, const std::string& role,
                                    const std::string& name, const std::string& days,
                                    const std::string& to, const std::string& from,
                                    const std::string& id, const std::string& type) {
  return Cards->ReplaceCardRow(row, {role, type, from, to, days, name, id});
}

bool TGatel2015Form::CheckCardRows() {
  return Cards->CheckCardRows();
}

void TGatel2015Form::StoreCardRows(int index) {
  // Rows are stored only into the PC-side entry; nothing is sent to the unit.
  if (ValidIndex(index)) ::StoreCardRows(UnitList[index], Cards->Cards());
}

bool TGatel2015Form::CheckUndeletableCards(int index) {
  if (!ValidIndex(index)) return false;
  const TSeznamZarizeni& entry = UnitList[index];
  // The check is skipped when the unit keeps no undeletable cards or when the user is in super
  // mode.
  if (entry.Konfigurace.Nesmazatelnych == 0 || (AccessStatus & kLevelBits) == kSuperModeLevel) {
    return true;
  }
  if (!UndeletableCardsChanged(entry, Cards->Cards())) return true;
  // Returns true only when the user chooses Ignore; Abort stops the store.
  return platform::ShowMessage(kMsgUndeletableChanged, platform::MsgKind::Warning,
                               platform::mbAbort | platform::mbIgnore) ==
         platform::ModalResult::mrIgnore;
}

bool TGatel2015Form::HasMasterOrAccessCard(int index) const {
  return ValidIndex(index) && ::HasMasterOrAccessCard(UnitList[index]);
}

std::string TGatel2015Form::FormatIdForView(const std::string& plainId) const {
  return Cards->FormatIdForView(plainId);
}

void TGatel2015Form::RefreshIdColumn() {
  Cards->RefreshIdColumn();
}

void TGatel2015Form::PotvrditBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  // The same checks as a write, but the rows go only into the unit's entry in the list.
  if (!CheckCardRows() || !CheckUndeletableCards(index)) return;
  StoreCardRows(index);
}

void TGatel2015Form::VzorBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  if (platform::ShowMessage(kMsgPatternToAll, platform::MsgKind::Confirmation,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return;
  }
  // This path does not run the undeletable-card check before copying.
  if (!CheckCardRows()) return;
  StoreCardRows(index);
  // The selected unit's stored cards are copied over the other units in the list, in the PC only.
  CopyCardsToGatel2015Units(UnitList, static_cast<std::size_t>(index));
}

void TGatel2015Form::PridatMIClick() {
  TKarta2015Form* dialog = CardDialog();
  // A new card starts with the first role and type, the whole day from 0:00 to 24:00, all seven
  // days, and an empty name and ID.
  dialog->SetEntries(
      {kKarta2015Roles[0], kKarta2015Types[0], kDayStart, kDayEnd, kAllDays, "", ""});
  if (ExecFor(*dialog, this) != QDialog::Accepted) return;
  Cards->AddDialogRow(dialog->Entries());
}

void TGatel2015Form::UpravitMIClick() {
  const int row = Cards->CurrentRow();
  // Rows below 1, including -1 when no row is current, are not edited.
  if (row < 1) return;
  TKarta2015Form* dialog = CardDialog();
  dialog->SetIdForm(kIdFormHardware);
  dialog->SetEntries(Cards->RowAt(row));
  if (ExecFor(*dialog, this) != QDialog::Accepted) return;
  Cards->SetRow(row, dialog->Entries());
}

void TGatel2015Form::SaveButtonClick() {
  std::string path;
  // A cancelled save dialog writes nothing.
  if (!ChooseCsvFileToSave(path)) return;
  SaveWholeFile(kSavedCardList, path, CardFileText(Cards->Rows()));
}

void TGatel2015Form::OpenButtonClick() {
  std::string text;
  int mode = 0;
  // Besides the text, the dialog reports which filter was chosen as the read mode; the
  // from-records mode has its own fault messages.
  if (!ChooseCsvFileToOpen(kCardFileOpenFilter, kCardFileFromRecords, kCardListUnchanged, text,
                           mode)) {
    return;
  }
  // The rows are read into a copy that ReadCardFile changes only on success, so a bad file leaves
  // the grid as it was.
  std::vector<CardRow> rows = Cards->Rows();
  const CardFileRead read = ReadCardFile(text, mode, CardFileCapacity(SelectedIndex()), rows);
  // Any result other than a full read shows its fault and stops before the grid is touched.
  if (read != CardFileRead::kRead) return ShowCardFileFault(read, mode == kCardFileFromRecords);
  Cards->ShowRows(rows);
}
