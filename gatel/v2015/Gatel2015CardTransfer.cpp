// Moving cards between the Gatel 2015 editor and the unit: reading the card
// list, writing it (with the door held open meanwhile when asked), and the
// extended open command that does the holding.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/EncipheredCommand.h"
#include "comm/FirmwareValues.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Memory.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "gatel/shared/CardGrid.h"
#include "data/CsvFiles.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui_Gatel2015Unit.h"

namespace {

// These texts reach the user through ShowError when a card read or write stops early.
inline constexpr char kMsgNoCardPermission[] = "Nemáte oprávnění pro čtení karet";
inline constexpr char kMsgReadInitFailed[] = "Chyba při inicializaci čtení dat";
inline constexpr char kMsgConfigModeEntryFailed[] = "Chyba vstupu do konfiguračního režimu";
inline constexpr char kMsgPrepareFailed[] = "Chyba při smazávání paměti";
inline constexpr char kMsgNoAnswer[] = "Zařízení neodpovídá";
inline constexpr char kMsgCardWriteFailed[] = "Chyba při zápisu karet";

// Card reads and writes need access level 3. It is compared against the low four bits of
// AccessStatus, so 0x25 gives level 5 and passes, while 0x12 gives level 2 and is refused.
constexpr std::int32_t kCardLevel = 3;
constexpr std::int32_t kBusLevelBits = 0x0F;
// Pause before the bus write starts preparing the unit's memory.
constexpr std::uint32_t kBeforePrepareMs = 300;
// Action codes for OpenExtended: the open action is sent before the cards are written and the
// close action after, when the hold-open box is checked.
constexpr int kOpenAction = 1;
constexpr int kCloseAction = 8;

using platform::ShowError;

// Guards every UnitList[index] access below; the -1 that a missing selection gives is refused
// here.
bool ValidIndex(int index) {
  return index >= 0 && index < static_cast<int>(UnitList.size());
}

// Packs the list position, the unit's ID and its name into the entry that both card read routines
// take.
Gatel2015Entry EntryOf(int index) {
  const TSeznamZarizeni& entry = UnitList[index];
  return {index, entry.ID, entry.Nazev};
}

}  // namespace

void TGatel2015Form::ConnectCardTransfer() {
  connect(ui->PrecistKartyBtn, &QPushButton::clicked, this, [this] { PrecistKartyBtnClick(); });
  connect(ui->ZapsatKartyBtn, &QPushButton::clicked, this, [this] { ZapsatKartyBtnClick(); });
}

// ---- Reading ---------------------------------------------------------------------------

bool TGatel2015Form::ReadCards(int index) {
  // The configurator mode always takes the bus path. Otherwise the direct path is used only when
  // DirectLink succeeds. Any other case returns false and leaves the stored cards as they were.
  if (!ValidIndex(index)) return false;
  if (ConnectionMode == cmConfigurator) return ReadCardsBus(index);
  if (DirectLink(index)) return ReadCardsDirect(index);
  return false;
}

bool TGatel2015Form::ReadCardsBus(int index) {
  // ObtainAccess reports through the shared AccessStatus, not through a return value, so the
  // status is checked only after the call.
  CurrentEditorServices()->ObtainAccess(index, kCardLevel);
  if ((AccessStatus & kBusLevelBits) < kCardLevel) {
    ShowError(kMsgNoCardPermission);
    return false;
  }
  std::int32_t count = CurrentEditorServices()->ReadCardCount(index);
  // A unit that reports no cards is read up to its capacity, asked for here:
  // an entry from a list file has none stored.
  if (count == 0) count = ReadCardCapacity(index);
  // A negative count from the unit, or a capacity of zero when the count was zero, ends the read
  // here.
  if (count <= 0) {
    ShowError(kMsgReadInitFailed);
    return false;
  }
  CurrentProgress().SetText("Čtu karty");
  CardReadAccess access;
  access.accessStatus = AccessStatus;
  access.stopOnError = CurrentEditorServices()->StopOnError();
  // The read routine can ask for access again while it runs; each call refreshes AccessStatus and
  // hands it back.
  access.obtainAccess = [index] {
    CurrentEditorServices()->ObtainAccess(index, kCardLevel);
    return AccessStatus;
  };
  std::vector<TKarta> cards;
  if (!ReadCardsViaConfigurator(EntryOf(index), count, cards, access)) {
    ShowError(kMsgDataReadFailed);
    return false;
  }
  // The unit's card list is replaced only after a full read; a failed read keeps the old list.
  UnitList[index].Karty = std::move(cards);
  return true;
}

bool TGatel2015Form::ReadCardsDirect(int index) {
  SuperModeLogin(index);  // the read goes on whatever it brings
  const std::int32_t count = CurrentEditorServices()->ReadCardCount(index);
  // Only a negative count is refused. Unlike the bus path, a count of zero is not replaced by the
  // capacity, so zero cards are read.
  if (count < 0) {
    ShowError(kMsgNoCardPermission);
    return false;
  }
  // OpenUnit signals failure with any nonzero result.
  if (OpenUnit(UnitList[index].ID) != 0) {
    ShowError(kMsgReadInitFailed);
    return false;
  }
  CurrentProgress().SetText("Čtu karty");
  std::vector<TKarta> cards;
  // Only the stopped result counts as a failure; any other result stores the cards that were read.
  if (ReadCards2015(EntryOf(index), count, cards) == kReadCardsStopped) {
    ShowError(kMsgDataReadFailed);
    return false;
  }
  UnitList[index].Karty = std::move(cards);
  return true;
}

std::int32_t TGatel2015Form::ReadCardCapacity(int index) {
  // Integer division drops a partial record. With N-byte records, a memory of 10·N+5 bytes gives a
  // capacity of 10.
  const std::int32_t capacity =
      CurrentEditorServices()->ReadUnitMemorySize(index) / kRecordBytes2015;
  // The capacity is kept in the unit's entry, but the Maximum label changes only when this unit is
  // the one shown.
  UnitList[index].Kapacita = capacity;
  if (index == SelectedIndex()) {
    ui->MaxKaret->setText(QString::fromStdString("Maximum:" + std::to_string(capacity)));
  }
  return capacity;
}

// The capacity is asked from the unit again on every call. A capacity of zero or less is taken as
// no answer.
bool TGatel2015Form::CardsFitUnit(int index, std::size_t cards) {
  const std::int32_t capacity = ReadCardCapacity(index);
  if (capacity <= 0) {
    ShowError(kMsgNoAnswer);
    return false;
  }
  // A list exactly as long as the capacity fits.
  if (cards > static_cast<std::size_t>(capacity)) {
    ShowError(kMsgTooManyCards);
    return false;
  }
  return true;
}

// ---- Writing ---------------------------------------------------------------------------

bool TGatel2015Form::WriteCards(int index) {
  // Cleared first so that every early return leaves it false; ZapsatKartyBtnClick reads it after
  // WriteCards returns.
  OperationSucceeded = false;
  if (!ValidIndex(index)) return false;
  const bool bus = ConnectionMode == cmConfigurator;
  // Both the bus and a direct USB connection need an open link before anything is sent.
  if ((bus || IsDirectUsb()) && !IsLinkOpen()) return false;
  if (!bus && !DirectLink(index)) return false;
  // The unit's card memory is emptied before the cards go in: a list that
  // cannot fit is refused while the unit still holds its old one.
  const std::vector<TKarta>& cards = UnitList[index].Karty;
  if (!CardsFitUnit(index, cards.size())) return false;

  // Records are packed back to back in list order, so card k starts at k times kRecordBytes2015 in
  // the image.
  std::vector<std::uint8_t> image;
  image.reserve(cards.size() * kRecordBytes2015);
  for (const TKarta& card : cards) {
    const Record2015 record = PackCard2015(card);
    image.insert(image.end(), record.begin(), record.end());
  }
  // The image is the same for both routes; the bus route may encipher it in place first.
  OperationSucceeded = bus ? WriteCardsBus(index, image) : WriteCardsDirect(index, image);
  return OperationSucceeded;
}

bool TGatel2015Form::WriteCardsBus(int index, std::vector<std::uint8_t>& image) {
  // A successful super-mode login needs no level check. Otherwise card-level access is asked for
  // and must reach level 3.
  if (!SuperModeLogin(index)) {
    CurrentEditorServices()->ObtainAccess(index, kCardLevel);
    if ((AccessStatus & kBusLevelBits) < kCardLevel) return false;
  }
  const std::int32_t id = UnitList[index].ID;
  ProgressChannel& progress = CurrentProgress();
  platform::Sleep(kBeforePrepareMs);
  progress.SetText("Příprava paměti");
  platform::ProcessMessages();
  // The unit must enter configuration mode and then finish its memory preparation before any card
  // is written.
  if (EnterConfigMode(id) != brOK) {
    ShowError(kMsgConfigModeEntryFailed);
    return false;
  }
  if (!WaitUnitOperation(id)) {
    ShowError(kMsgPrepareFailed);
    return false;
  }
  progress.SetText("Zapisuji karty");
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  // The second bar's maximum is the number of records.
  progress.SetMax(bar, static_cast<std::int32_t>(image.size() / kRecordBytes2015));
  // When the session is enciphered, each record is enciphered separately with the session key, in
  // place. Records are whole, so the loop covers the image exactly.
  if ((AccessStatus & kAccessEncipheredBit) != 0) {
    for (std::size_t at = 0; at + kRecordBytes2015 <= image.size(); at += kRecordBytes2015) {
      EncryptBuffer(SessionKey.data(), image.data() + at, kSessionKeySize, kRecordBytes2015,
                    kBlock32Steps);
    }
  }
  // An empty list succeeds once the memory has been prepared, because nothing is left to write.
  if (image.empty()) return true;
  const auto length = static_cast<std::int32_t>(image.size());
  // The write counts as done only when the returned count reaches the full image length.
  return WriteUnitFlash(id, id, kCardsStart2015, image, length) >= length;
}

bool TGatel2015Form::WriteCardsDirect(int index, const std::vector<std::uint8_t>& image) {
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Získávám oprávnění");
  platform::ProcessMessages();
  SuperModeLogin(index);  // the write goes on whatever it brings
  const std::int32_t id = UnitList[index].ID;
  progress.SetText("Příprava paměti");
  platform::ProcessMessages();
  // The direct route skips configuration mode and only waits for the unit's memory preparation.
  if (!WaitUnitOperation(id)) return false;
  progress.SetText("Zapisuji karty");
  platform::ProcessMessages();
  if (image.empty()) return true;
  const auto length = static_cast<std::int32_t>(image.size());
  return WriteUnitMemory(id, length, kCardsStart2015, 0, length, image) >= length;
}

// ---- Buttons ---------------------------------------------------------------------------

void TGatel2015Form::PrecistKartyBtnClick() {
  // CommonStart returns a negative value when there is no unit to work on.
  const int index = CommonStart();
  if (index < 0) return;
  // The command object lives until the handler returns.
  const EditorCommand command(*this);
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetMax(ProgressBar::Gauge1, 100);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.Show();
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  // The read goes through the editor services. The grid is then refilled from the unit's stored
  // list.
  CurrentEditorServices()->ReadUnitCards(index);
  ShowCardList(index);
  progress.Hide();
}

void TGatel2015Form::ZapsatKartyBtnClick() {
  const int index = CommonStart();
  if (index < 0) return;
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  // The grid's row count is checked against the unit's capacity before the rows are checked and
  // stored, so an oversized grid leaves UnitList untouched.
  if (!CardsFitUnit(index, static_cast<std::size_t>(Cards->RowCount()))) return;
  // The field check comes first, then the undeletable-card check. Only then are the rows stored
  // into the unit's entry.
  if (!CheckCardRows() || !CheckUndeletableCards(index)) return;
  StoreCardRows(index);
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  // The close action is sent after the write whether or not the write succeeded.
  const bool holdOpen = ui->OPZCB->isChecked();
  if (holdOpen) OpenExtended(index, kOpenAction, 0);
  WriteCards(index);
  if (holdOpen) OpenExtended(index, kCloseAction, 0);
  if (!OperationSucceeded) ShowError(kMsgCardWriteFailed);
  // With automatic end of configuration on, the window's forget handler runs after every write
  // attempt.
  if (CurrentEditorServices()->AutoEndConfiguration()) ZapomenoutBtnClick();
  progress.Hide();
}

// ---- The extended open -----------------------------------------------------------------

void TGatel2015Form::OpenExtended(int index, int action, int extra) {
  // The enciphered command carries the command code, a firmware text value, the action and the
  // extra value.
  SendEncipheredToUnit(index, ExtendedOpenCommand(kCmdExtendedOpen2015,
                                                  Firmware(kFwOpenExtendedText2015), action, extra));
}
