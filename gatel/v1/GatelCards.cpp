// The first-generation editor's cards: reading and writing the card list on
// both links, and the buttons that move it between the grid, the entry and
// the unit.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/D2XXUnit.h"
#include "comm/GatelV1Direct.h"
#include "comm/GatelV1Memory.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/UnitMemory.h"
#include "data/UnitTexts.h"
#include "data/CsvFiles.h"
#include "editing/WindowPlacement.h"
#include "gatel/v1/GatelCardGrid.h"
#include "gatel/v1/GatelShared.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v1/KartaUnit.h"
#include "platform/PascalConv.h"
#include "platform/Clock.h"
#include "ui_GatelUnit.h"

using namespace gatel1;

namespace {

// Access level that ObtainAccess must reach before the card memory is read or written over the
// bus; a lower AccessLevel() ends the operation with false.
constexpr std::int32_t kCardsLevel = 3;
// Attempts per record on the bus before that record counts as unread.
constexpr std::int32_t kCardTries = 5;
// Cards expected when neither the unit's count nor its capacity is known.
constexpr std::int32_t kUnknownCardCount = 3500;
// On USB the event loop is pumped once per this many cards kept, e.g. after the 16th, 32nd and
// 48th card.
constexpr std::uint32_t kPumpEveryCards = 16;

inline constexpr char kMsgPrepareFailed[] = "Chyba při přípravě čipu";
inline constexpr char kMsgCardWriteFailed[] = "Chyba při zápisu karet";
inline constexpr char kMsgBadRole[] = "Neplatný typ karty";
inline constexpr char kMsgPatternCards[] =
    "Dojde k přepsání karet ve všech zařízení. Pokračovat ?\r\nZměna je pouze v programu pro PC, "
    "pro fyzickou změnu je třeba zápis";

// A capacity of 0 or less is not known.
std::int32_t KnownCapacity(std::int32_t capacity) {
  // Example: a capacity of 0 or -1 gives 3500, a capacity of 1200 stays 1200.
  return capacity > 0 ? capacity : kUnknownCardCount;
}

// How many records a read expects, used as the progress maximum and, on the bus, as the read
// limit: the count the services report when it is 0 or more, else the capacity, else
// kUnknownCardCount.
std::int32_t ExpectedCards(int index) {
  const std::int32_t count = CurrentEditorServices()->ReadCardCount(index);
  if (count >= 0) return count;
  return KnownCapacity(UnitList[static_cast<std::size_t>(index)].Kapacita);
}

// Capacity in whole records: the unit's memory size divided by the record size, with any remainder
// dropped. A size smaller than one record gives 0, which KnownCapacity and the write checks treat
// as unknown.
void ReadCapacity(int index) {
  UnitList[static_cast<std::size_t>(index)].Kapacita =
      CurrentEditorServices()->ReadUnitMemorySize(index) /
      static_cast<std::int32_t>(kRecordBytesV1);
}

}  // namespace

// ---- Reading -------------------------------------------------------------------

bool TGatelForm::ReadCards(int index) {
  // Only the configurator and the USB link read cards; an invalid entry, a closed link or any
  // other mode gives false and leaves the entry's cards untouched.
  if (!ValidEntry(index) || !IsLinkOpen()) return false;
  if (ConnectionMode == cmConfigurator) return ReadCardsBus(index);
  if (ConnectionMode == cmGatelUsb) return ReadCardsUsb(index);
  return false;
}

bool TGatelForm::ReadCardsBus(int index) {
  // The capacity is refreshed first so that ExpectedCards can fall back on it when no count is
  // reported.
  ReadCapacity(index);
  CurrentEditorServices()->ObtainAccess(index, kCardsLevel);
  if (AccessLevel() < kCardsLevel) return false;
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Čtu karty");
  const std::int32_t expected = ExpectedCards(index);
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, expected);
  std::vector<TKarta> cards;
  std::int32_t offset = 0;
  // The product is taken in 64 bits so that a large count cannot overflow. Example: with 2
  // expected cards, records are read at offset 0 and at one record length, then the loop stops; an
  // end mark can stop it earlier.
  while (static_cast<std::int64_t>(expected) * static_cast<std::int64_t>(kRecordBytesV1) > offset) {
    if (ProgressCancelled()) return false;
    RecordV1 record{};
    bool read = false;
    // The unit's ID is taken from the entry on each try, and messages are processed between tries
    // so that the window stays responsive.
    for (int attempt = 0; attempt < kCardTries && !read; ++attempt) {
      const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
      read = ReadUnitBlockCmd27(id, kCardsStartV1 + offset, kRecordBytesV1, kRecordBytesV1, 0,
                                record) == static_cast<std::int32_t>(kRecordBytesV1);
      platform::ProcessMessages();
    }
    // When every try failed, a false StopOnError() ends the read; otherwise access is obtained
    // again and the same offset is read anew, since offset has not moved.
    if (!read) {
      if (!CurrentEditorServices()->StopOnError()) return false;
      CurrentEditorServices()->ObtainAccess(index, kCardsLevel);
      if (AccessLevel() < kCardsLevel) return false;
      continue;
    }
    // The record is deciphered before the end-mark test because the mark is compared in its plain
    // form.
    if (Enciphered()) DecipherRecordV1(record);
    if (record[0] == kCardEndMarkV1) break;
    cards.push_back(UnpackCardV1(record));
    offset += kRecordBytesV1;
    // The position counts cards, in step with the maximum set from `expected`.
    progress.SetPosition(bar, offset / static_cast<std::int32_t>(kRecordBytesV1));
  }
  // The entry's list is replaced only here, so a cancel or a failed read keeps the cards it had.
  UnitList[static_cast<std::size_t>(index)].Karty = std::move(cards);
  return true;
}

bool TGatelForm::ReadCardsUsb(int index) {
  // The login comes before the capacity and count are read and before the first card request.
  SuperModeLogin();
  ReadCapacity(index);
  const std::int32_t expected = ExpectedCards(index);
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Čtu karty");
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, expected);
  std::vector<TKarta> cards;
  std::uint32_t offset = 0;
  // The loop has no limit from `expected`: it ends only at the end mark, a refusal, a declined
  // question, a cancel or a link error.
  for (;;) {
    std::array<std::uint8_t, kV1RecordAnswerLength> answer{};
    const std::int32_t n =
        V1Exchange(V1OffsetRequest(kV1ReadCard, offset), answer, kV1TransferMs, kV1TransferPauseMs);
    // On a refusal the main window is enabled again and the progress hidden before the error box,
    // because the read ends here.
    if (n >= 1 && answer[0] == kV1Refused) {
      CurrentEditorServices()->MainWindow()->setEnabled(true);
      progress.Hide();
      ErrorBox(kMsgNotAllowedMaster);
      return false;
    }
    // Fewer bytes than an answer is no answer, not the end of the list.
    if (n < static_cast<std::int32_t>(answer.size()) || answer[0] != kV1ReadCard) {
      // When the user goes on, offset is unchanged, so the next pass asks for the same record
      // again.
      if (!AskYesNo(kMsgContinueAfterReadError, platform::MsgKind::Warning)) return false;
    } else if (answer[1] == kCardEndMarkV1) {
      break;
    } else if (V1SumMatches(answer)) {
      cards.push_back(UnpackCardV1(std::span<const std::uint8_t, kRecordBytesV1>(answer.data() + 1,
                                                                              kRecordBytesV1)));
      offset += kRecordBytesV1;
      if (cards.size() % kPumpEveryCards == 0) platform::ProcessMessages();
    }
    progress.SetPosition(bar, static_cast<std::int32_t>(offset / kRecordBytesV1));
    // A non-empty FTErrorText means the link reported an error, which ends the read as a failure.
    if (ProgressCancelled() || !FTErrorText.empty()) return false;
  }
  UnitList[static_cast<std::size_t>(index)].Karty = std::move(cards);
  return true;
}

// ---- Writing -------------------------------------------------------------------

bool TGatelForm::WriteCards(int index) {
  // Cleared first so that a caller reading OperationSucceeded after any early return sees a
  // failure.
  OperationSucceeded = false;
  if (!ValidEntry(index)) return false;
  // Role 255 marks the end of the list in the unit and would hide every
  // card after it.
  if (HasEndRoleV1(UnitList[static_cast<std::size_t>(index)].Karty)) {
    PlainMessage(kMsgBadRole);
    return false;
  }
  if (!IsLinkOpen()) return false;
  if (ConnectionMode == cmConfigurator) {
    OperationSucceeded = WriteCardsBus(index);
  } else if (ConnectionMode == cmGatelUsb) {
    OperationSucceeded = WriteCardsUsb(index);
  }
  return OperationSucceeded;
}

bool TGatelForm::WriteCardsBus(int index) {
  // The cards are copied out of the entry, so the image is built from a fixed list.
  const std::vector<TKarta> cards = UnitList[static_cast<std::size_t>(index)].Karty;
  std::vector<std::uint8_t> image;
  // One record per card plus the end record; e.g. 3 cards make an image of 4 records.
  image.reserve((cards.size() + 1) * kRecordBytesV1);
  for (const TKarta& card : cards) {
    const RecordV1 record = PackCardV1(card);
    image.insert(image.end(), record.begin(), record.end());
  }
  // The end record is the end mark repeated through a whole record.
  image.insert(image.end(), kRecordBytesV1, kCardEndMarkV1);

  CurrentEditorServices()->ObtainAccess(index, kCardsLevel);
  if (AccessLevel() < kCardsLevel) return false;
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Zapisuji karty");
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, static_cast<std::int32_t>(cards.size()));
  // Each record, the end record included, is enciphered on its own at its record boundary.
  if (Enciphered()) {
    for (std::size_t at = 0; at < image.size(); at += kRecordBytesV1) {
      EncipherRecordV1(std::span<std::uint8_t, kRecordBytesV1>(image.data() + at, kRecordBytesV1));
    }
  }
  const auto total = static_cast<std::int32_t>(image.size());
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  // Success only when the write reports every byte of the image, end record included.
  return WriteUnitBlocksCmd26(id, kCardsStartV1, total, image) == total;
}

bool TGatelForm::WriteCardsUsb(int index) {
  const std::vector<TKarta> cards = UnitList[static_cast<std::size_t>(index)].Karty;
  const std::int32_t capacity = UnitList[static_cast<std::size_t>(index)].Kapacita;
  // A capacity of 0 or less is unknown and refuses no list.
  if (capacity > 0 && static_cast<std::int64_t>(cards.size()) > capacity) {
    ErrorBox(kMsgTooManyCards);
    return false;
  }
  SuperModeLogin();
  // Bytes left on the link are purged before the prepare request, so that an old byte is not read
  // as its answer.
  PurgeLink();
  SendV1(V1GuardedRequest(kV1PrepareCards));
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Příprava paměti čipu");
  // Milliseconds each wait for the prepare answer may take, 2.5 per record: capacity 1000 gives
  // 2500 ms, an unknown capacity 3500 * 5 / 2 = 8750 ms. The gauge shows the milliseconds since
  // the request was sent, counted across retries.
  const std::int32_t limit = KnownCapacity(capacity) * 5 / 2;
  progress.SetMax(ProgressBar::Gauge1, limit);
  const std::uint32_t sent = platform::TickCount();
  for (bool prepared = false; !prepared;) {
    const std::uint32_t start = platform::TickCount();
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    std::int32_t got = 0;
    // Gathers the two-byte answer in short reads; a complete answer that is neither a refusal nor
    // an acceptance is dropped and the wait goes on.
    while (platform::MillisecondsSince(start) < static_cast<std::uint32_t>(limit)) {
      got += ReadLinkCount(answer.data() + got, 2 - got, kV1PreparePollMs);
      progress.SetPosition(ProgressBar::Gauge1,
                           static_cast<std::int32_t>(platform::MillisecondsSince(sent)));
      platform::ProcessMessages();
      if (got == 2) {
        if (answer[0] == kV1Refused) {
          ErrorBox(kMsgNotAllowedMaster);
          return false;
        }
        if (answer[0] == kV1Accepted) {
          prepared = true;
          break;
        }
        got = 0;
      }
      if (ProgressCancelled() || !FTErrorText.empty()) return false;
    }
    if (prepared) break;
    // After a timeout, Ignore goes on to write the cards anyway, Retry waits again without sending
    // the prepare request anew, and any other choice fails the write.
    const auto choice = platform::ShowMessage(kMsgPrepareFailed, platform::MsgKind::Error,
                                              platform::mbAbort | platform::mbRetry | platform::mbIgnore);
    if (choice == platform::ModalResult::mrIgnore) break;
    if (choice != platform::ModalResult::mrRetry) return false;
  }
  progress.SetText("Zápis karet");
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetMax(ProgressBar::Gauge1, static_cast<std::int32_t>(cards.size()));
  platform::ProcessMessages();
  // One card per request, and each answer is awaited before the next card is sent.
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const RecordV1 record = PackCardUsbV1(cards[i]);
    PurgeLink();
    SendV1(V1Request(kV1WriteCard, record));
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    std::int32_t got = 0;
    // At most kV1CardWritePolls polls with a pause between them, each read returning at once with
    // what has arrived.
    for (int poll = 0; poll < kV1CardWritePolls && got < 2; ++poll) {
      platform::ProcessMessages();
      got += ReadLinkCount(answer.data() + got, 2 - got, 0);
      platform::Sleep(kV1PollPauseMs);
    }
    if (answer[0] != kV1Accepted) {
      ErrorBox(kMsgCardWriteFailed);
      return false;
    }
    progress.SetPosition(ProgressBar::Gauge1, static_cast<std::int32_t>(i + 1));
    // After each card a cancel, a closed link or a link error ends the write as a failure.
    if (ProgressCancelled() || !IsLinkOpen() || !FTErrorText.empty()) return false;
  }
  return true;
}

// ---- Buttons ---------------------------------------------------------------------

bool TGatelForm::StoreCardRows(int index) {
  // Nothing is stored unless the grid's rows pass its checks.
  if (!cardGrid_->CheckCardRows()) return false;
  std::vector<TKarta> cards;
  for (const TKarta& row : cardGrid_->Cards()) {
    // The first generation keeps the role, the ID and the owner's name.
    TKarta card;
    card.Role = row.Role;
    card.ID = row.ID;
    card.Jmeno = row.Jmeno;
    cards.push_back(std::move(card));
  }
  // Only the entry changes here; the unit keeps its cards until they are written.
  UnitList[static_cast<std::size_t>(index)].Karty = std::move(cards);
  return true;
}

void TGatelForm::PrecistKartyBtnClick() {
  LeaveAutoIButton();
  // A negative index means no entry fits this editor, and nothing is read.
  const int index = CompatibleSelection();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  if (!unit) return;
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetText("Přečíst karty");
  progress.Show();
  // The capacity is read first so that the "Maximum:" label shows it.
  ReadCapacity(index);
  CurrentEditorServices()->ReadUnitCards(index);
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  // The grid is refilled from the entry as it stands after the read.
  cardGrid_->Fill(entry.Karty);
  ui->MaxKaret->setText(QString::fromUtf8("Maximum:") + QString::number(entry.Kapacita));
  if (AutoKonec()) ZapomenoutBtnClick();
  command.Restore();
  cardGrid_->UpdateCount();
}

void TGatelForm::ZapsatKartyBtnClick() {
  LeaveAutoIButton();
  const int index = CompatibleSelection();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  if (!unit) return;
  // The capacity comes fresh from the unit before the grid is compared with it.
  ReadCapacity(index);
  // An unknown capacity (0) refuses nothing.
  const std::int32_t capacity = UnitList[static_cast<std::size_t>(index)].Kapacita;
  // The check comes before StoreCardRows, so a list that is too long leaves the entry unchanged.
  if (capacity > 0 && cardGrid_->RowCount() > capacity) {
    command.Restore();
    ErrorBox(kMsgTooManyCards);
    return;
  }
  if (!StoreCardRows(index)) return;
  CurrentProgress().SetBarVisible(ProgressBar::Gauge2, false);
  CurrentProgress().Show();
  const bool openDoor = ui->OPZCB->isChecked();
  // When OPZCB is checked, OpenDoorEnciphered is called with 1 before the write and with 8 after
  // it.
  if (openDoor) OpenDoorEnciphered(index, 1, 0);
  WriteCards(index);
  // WriteCards clears OperationSucceeded first, so any refusal inside it also shows this box.
  if (!OperationSucceeded) ErrorBox(kMsgCardWriteFailed);
  if (openDoor) OpenDoorEnciphered(index, 8, 0);
  if (AutoKonec()) ZapomenoutBtnClick();
}

void TGatelForm::PotvrditBtnClick() {
  const int index = SelectedIndex();
  // Confirming stores the grid rows into the entry only; nothing is sent to the unit.
  if (index >= 0) StoreCardRows(index);
}

void TGatelForm::VzorBtnClick() {
  const int index = SelectedIndex();
  if (index < 0 || !AskYesNo(kMsgPatternCards, platform::MsgKind::Confirmation)) return;
  if (!StoreCardRows(index)) return;
  const std::vector<TKarta>& pattern = UnitList[static_cast<std::size_t>(index)].Karty;
  // Only units of the same kind take the pattern.
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    // The source entry and entries of other types keep their own cards.
    if (static_cast<int>(i) != index && UnitList[i].Typ == dtGatel) UnitList[i].Karty = pattern;
  }
}

// ---- The grid ---------------------------------------------------------------------

void TGatelForm::BuildCardGrid() {
  // The menu is a child of the grid widget.
  PopupMenu1 = new QMenu(ui->KartySG);
  PopupMenu1->setObjectName("PopupMenu1");
  const auto item = [](QMenu* menu, const char* name, const char* text) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(name);
    return action;
  };
  connect(item(PopupMenu1, "Upravit", "Upravit"), &QAction::triggered, this,
          &TGatelForm::UpravitClick);
  connect(item(PopupMenu1, "Pridat", "Přidat"), &QAction::triggered, this,
          &TGatelForm::PridatClick);
  item(PopupMenu1, "Odstranit", "Odstranit");
  item(PopupMenu1, "Vymazat", "Vymazat seznam");
  PopupMenu1->addSeparator();
  item(PopupMenu1, "KopirovatRadekMI", "Kopírovat řádek");
  item(PopupMenu1, "VlozitRadekMI", "Vložit řádek na konec");
  QMenu* views = PopupMenu1->addMenu(QString::fromUtf8("Zobrazit jako"));
  views->setObjectName("ZobrazitJako");
  auto* group = new QActionGroup(views);
  // The three display forms are checkable in one group, and the first of them is checked at the
  // start.
  for (QAction* view : {item(views, "ZHardwaroveID", "Hardwarové ID"),
                        item(views, "ZDveCisla", "Dvě čísla (3 byty)"),
                        item(views, "ZDesitkoveCislo", "Desítkové číslo (4 byty)")}) {
    view->setCheckable(true);
    group->addAction(view);
  }
  group->actions().front()->setChecked(true);

  cardGrid_ = new TCardGrid(GatelCardGridPolicy(), ui->KartySG, ui->PocetLabel, ui->SearchEdit,
                            PopupMenu1, this);
  // The count of undeletable cards is parsed from NesmazEdit each time it is asked for; text that
  // is not a number gives nullopt.
  cardGrid_->undeletableCount = [this]() -> std::optional<int> {
    const auto value = platform::TryStrToInt(ui->NesmazEdit->text().toStdString());
    return value ? std::optional<int>(*value) : std::nullopt;
  };
  // Clearing the list also forgets the last card added by the automatic addition.
  cardGrid_->listCleared = [] { LastAutoCardId.clear(); };
  // Pasting a row needs a selected entry.
  cardGrid_->pasteAllowed = [this] { return SelectedIndex() >= 0; };
  // On the bus, with AutoKonec on, the end of configuration mode is sent to the selected unit; on
  // other links nothing is sent.
  cardGrid_->endConfiguration = [this] {
    const int index = SelectedIndex();
    if (index >= 0 && AutoKonec() && ConnectionMode == cmConfigurator) {
      SendBusCommand(UnitList[static_cast<std::size_t>(index)].ID, kEndConfigModeCommand,
                     kEndConfigModeLevel);
    }
  };
  connect(ui->UpBtn, &QPushButton::clicked, cardGrid_, [this] { cardGrid_->UpBtnClick(); });
  connect(ui->DownBtn, &QPushButton::clicked, cardGrid_, [this] { cardGrid_->DownBtnClick(); });
  connect(ui->SumBtn, &QPushButton::clicked, cardGrid_, &TCardGrid::SumBtnClick);
}

void TGatelForm::UpravitClick() {
  const int r = cardGrid_->CurrentRow();
  // A current row below 1 means no card row (row 0 is the title or nothing), and no dialog opens.
  if (r < 1 || !KartaForm) return;
  const auto& names = KartaForm->RoleItems();
  // The role is matched by its exact text; a role not in the dialog's list leaves its choice as it
  // was.
  const auto it = std::find(names.begin(), names.end(), cardGrid_->Cell(r, 0));
  if (it != names.end()) KartaForm->VyberKarty->setCurrentIndex(static_cast<int>(it - names.begin()));
  KartaForm->Edit1->setText(QString::fromStdString(cardGrid_->Id(r)));
  KartaForm->Edit1Change();
  if (ExecFor(*KartaForm, this) != QDialog::Accepted) return;
  // The ID is kept as typed and shown in upper case.
  const std::string typed = KartaForm->Edit1->text().toStdString();
  // The ID is stored as typed and shown from its upper-case form: typed "ab12" is kept as "ab12"
  // and shown formatted from "AB12".
  cardGrid_->SetId(r, typed, cardGrid_->FormatIdForView(platform::UpperCase(typed)));
  cardGrid_->SetCell(r, 0, KartaForm->VyberKarty->currentText().toStdString());
}

void TGatelForm::PridatClick() {
  if (!KartaForm) return;
  KartaForm->Edit1->clear();
  KartaForm->Edit1Change();
  if (ExecFor(*KartaForm, this) != QDialog::Accepted) return;
  CardRow row;
  row.role = KartaForm->VyberKarty->currentText().toStdString();
  // A new ID is stored in upper case; when AddDialogRow refuses the row, the focus is not moved.
  row.id = platform::UpperCase(KartaForm->Edit1->text().toStdString());
  if (cardGrid_->AddDialogRow(row)) cardGrid_->Grid()->setFocus();
}
