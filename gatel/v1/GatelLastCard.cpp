// The last presented card in the first-generation editor: "Přidat poslední",
// "Nahradit" and the Auto iButton poll, with the card taken from the unit on
// the bus, from the configurator's reader, from the USB RFID reader or from
// the unit on USB.
#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <array>

#include "editing/DevicePoll.h"
#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "data/UnitTexts.h"
#include "gatel/v1/GatelCardGrid.h"
#include "gatel/v1/GatelShared.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/shared/LastCard.h"

using namespace gatel1;

namespace {

constexpr int kAutoIButtonMs = 500;
// The access level asked for before the bus command; TakeUnitBusCard sends the command only when
// AccessLevel() reaches it, and otherwise returns no card.
constexpr std::int32_t kLastCardLevel = 3;
constexpr std::int32_t kLastCardWaitMs = 200;
// The unit's answer: [4, 255, unit, L, x, x, status, kind, ID bytes ...].
constexpr std::size_t kStatus = 6;
// Positions in the bus answer: status at 6, kind at 7 and the ID from 8, so six iButton bytes need
// a length above 14.
constexpr std::size_t kKind = 7;
constexpr std::size_t kIdFirst = 8;
// Status 4 means the 16 bytes from the kind byte on are enciphered; once deciphered with 48 steps,
// the status is set to 0 so the plain check below handles both cases alike.
constexpr std::uint8_t kStatusPlain = 0;
constexpr std::uint8_t kStatusEnciphered = 4;
constexpr std::int32_t kEncipheredBytes = 16;
constexpr std::int32_t kLastCardSteps = 48;
// Card kinds of the unit: a contactless card (5 ID bytes) or an iButton (6).
constexpr std::uint8_t kKindCard = 0;
constexpr std::uint8_t kKindIButton = 2;
constexpr std::size_t kCardIdBytes = 5;
constexpr std::size_t kIButtonIdBytes = 6;
// The direct USB answer: [9, kind, ID bytes 2-16, sum].
constexpr std::size_t kUsbKind = 1;
// In the USB answer 0xFF in the kind byte means no card has been presented yet, and
// TakeUnitUsbCard returns nothing without a message.
constexpr std::size_t kUsbIdFirst = 2;
constexpr std::uint8_t kUsbNoCard = 0xFF;

// These texts are both the kind shown and the grid's role names, so ReplacedRoleV1 compares roles
// against them.
inline constexpr char kKindCardText[] = "Karta";
inline constexpr char kKindIButtonText[] = "iButton";
inline constexpr char kMsgRepeat[] = "Chyba komunikace, opakujte ještě jednou";

// The unit's kind byte and ID bytes as a taken card; nothing for other kinds.
std::optional<std::pair<std::string, std::string>> UnitCard(std::uint8_t kind,
                                                            const std::uint8_t* id) {
  // Kind 0 gives "Karta" with the hex text of 5 bytes, kind 2 gives "iButton" with 6 bytes; any
  // other kind gives no card, which callers report as no card yet.
  if (kind == kKindCard) return std::make_pair(std::string(kKindCardText), HexBytes(id, kCardIdBytes));
  if (kind == kKindIButton) {
    return std::make_pair(std::string(kKindIButtonText), HexBytes(id, kIButtonIdBytes));
  }
  return std::nullopt;
}

// The size test comes first so that text.size() - end.size() cannot wrap around for a shorter
// text.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Chooses the role after a card is replaced. A new "Karta" turns any role containing "iButton"
// (case-sensitive) into plain "Karta" and leaves other roles as they are; a new "iButton" changes
// "Karta" or a "... karta" role; every other pair keeps the role.
std::string ReplacedRoleV1(const std::string& role, const std::string& newKind) {
  if (newKind == kKindCardText) {
    return role.find(kKindIButtonText) != std::string::npos ? kKindCardText : role;
  }
  if (newKind == kKindIButtonText) {
    // A "... karta" role holds five ID bytes: an iButton takes the matching
    // iButton role, or the unit would be given six bytes and keep five.
    if (role == kKindCardText) return kKindIButtonText;
    // Cutting five characters keeps the space: "Master karta" (12 characters) becomes "Master "
    // plus "iButton", giving "Master iButton".
    if (EndsWith(role, " karta")) return role.substr(0, role.size() - 5) + kKindIButtonText;
  }
  return role;
}

// The timer is created here but not started; only MenuDataAutoiButtonClick starts it. If no
// "Odstranit" action is found, Qt's insertAction appends "Přidat poslední" at the end of the menu.
void TGatelForm::BuildLastCardCommands() {
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kAutoIButtonMs);
  connect(Timer1, &QTimer::timeout, this, &TGatelForm::Timer1Timer);
  TieDevicePoll(*Timer1, *this, [this] { MenuDataiButton->setChecked(true); });

  QMenu* menu = PopupMenu1;
  auto* pridatPosledni = new QAction(QString::fromUtf8("Přidat poslední"), menu);
  pridatPosledni->setObjectName("PridatPosledni");
  QAction* before = menu->findChild<QAction*>("Odstranit");
  menu->insertAction(before, pridatPosledni);
  connect(pridatPosledni, &QAction::triggered, this, &TGatelForm::PridatPosledniBtnClick);

  QMenu* source = menu->addMenu(QString::fromUtf8("Data z konfigurátoru"));
  source->setObjectName("DataZKonfiguratoru");
  // The group is exclusive by Qt's default, so checking one source unchecks the other two;
  // LeaveAutoIButton and Timer1Timer rely on this when they check iButton to leave Auto iButton.
  auto* group = new QActionGroup(source);
  const auto item = [&](const char* name, const char* text, void (TGatelForm::*handler)()) {
    QAction* action = source->addAction(QString::fromUtf8(text));
    action->setObjectName(name);
    action->setCheckable(true);
    group->addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  MenuDataVorlen = item("MenuDataVorlen", "Vorlen", &TGatelForm::MenuDataVorlenClick);
  MenuDataiButton = item("MenuDataiButton", "iButton", &TGatelForm::MenuDataiButtonClick);
  MenuDataAutoiButton =
      item("MenuDataAutoiButton", "Auto iButton", &TGatelForm::MenuDataAutoiButtonClick);
  // Vorlen, the card from the unit on the bus, is the starting source.
  MenuDataVorlen->setChecked(true);
}

void TGatelForm::MenuDataVorlenClick() {
  MenuDataVorlen->setChecked(true);
}

void TGatelForm::MenuDataiButtonClick() {
  MenuDataiButton->setChecked(true);
}

void TGatelForm::MenuDataAutoiButtonClick() {
  // Clearing the remembered ID lets the first card read after switching on be handled even if it
  // was the last one seen before.
  LastAutoCardId.clear();
  MenuDataAutoiButton->setChecked(true);
  Timer1->start();
}

// Does nothing unless Auto iButton is the source; otherwise it falls back to iButton and stops the
// poll, so other commands don't run alongside it.
void TGatelForm::LeaveAutoIButton() {
  if (!MenuDataAutoiButton->isChecked()) return;
  MenuDataiButton->setChecked(true);
  Timer1->stop();
}

// Bus command 14 to the unit; the end of configuration follows whatever came.
std::optional<TGatelForm::TakenCard> TGatelForm::TakeUnitBusCard(int index) {
  // The index is not checked here; TakeLastCard refuses a negative one before calling.
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  CurrentEditorServices()->ObtainAccess(index, kLastCardLevel);
  std::optional<TakenCard> card;
  if (AccessLevel() >= kLastCardLevel) {
    std::array<std::uint8_t, kFrameBufferSize> packet{};
    if (!SendBusCommand(id, kShortCmdLastCard, 0) ||
        !WaitBusReply(kPtDataBlock, id, kLastCardWaitMs, packet.data())) {
      // A failed send or reply leaves a zeroed packet; setting the status to 0xFF makes the check
      // below report "card not added".
      packet[kStatus] = 0xFF;
    }
    // The claimed length is clamped to the buffer size so the length checks never allow reading
    // past it.
    const std::size_t length = std::min<std::size_t>(packet[kPktLength], packet.size());
    if (packet[kStatus] == kStatusEnciphered && length > kKind + kEncipheredBytes) {
      DecryptBuffer(SessionKey.data(), packet.data() + kKind, kSessionKeySize, kEncipheredBytes,
                    kLastCardSteps);
      packet[kStatus] = kStatusPlain;
    }
    // Example: with status 0 and length 15, bytes 8 to 13 exist, so a kind 2 answer yields six
    // iButton ID bytes.
    if (packet[kStatus] != kStatusPlain || length <= kIdFirst + kIButtonIdBytes) {
      platform::ShowError(kMsgCardNotAdded);
    } else if (auto taken = UnitCard(packet[kKind], packet.data() + kIdFirst)) {
      card = TakenCard{taken->first, taken->second, false};
    } else {
      platform::ShowError(kMsgNoCardYet);
    }
  }
  // The end of configuration is sent when AutoKonec() is set, even when access was refused or no
  // card came.
  if (AutoKonec()) SendBusCommand(id, kEndConfigModeCommand, kEndConfigModeLevel);
  return card;
}

std::optional<TGatelForm::TakenCard> TGatelForm::TakeConfiguratorCard(bool quietWithoutCard) {
  const ConfiguratorCard card = ReadPresentedConfiguratorCard();
  if (!card.read) {
    platform::ShowError(kMsgCardNotAdded);
    return std::nullopt;
  }
  // Type 0 means the reader has no card; the Auto iButton poll passes quietWithoutCard so its
  // every empty tick stays silent.
  if (card.type == 0) {
    if (!quietWithoutCard) platform::ShowError(kMsgNoCardYet);
    return std::nullopt;
  }
  return TakenCard{CardTypeName(card.type), card.id, false};
}

// endAfter is set only when a card is taken, so the caller ends configuration after the card is
// stored; an unknown kind ends it here at once.
std::optional<TGatelForm::TakenCard> TGatelForm::TakeUnitUsbCard(bool& endAfter) {
  SuperModeLogin();
  std::array<std::uint8_t, kV1LastCardLength> answer{};
  V1Exchange(V1Request(kV1LastCard), answer, kV1ShortMs);
  if (answer[0] == kV1Refused) {
    platform::ShowError(kMsgNotAllowedMaster);
    return std::nullopt;
  }
  if (answer[0] != kV1LastCard || answer[kUsbKind] == kUsbNoCard) return std::nullopt;
  if (!V1SumMatches(answer)) {
    platform::ShowMessage(kMsgRepeat, platform::MsgKind::Warning, platform::mbAbort);
    return std::nullopt;
  }
  if (auto taken = UnitCard(answer[kUsbKind], answer.data() + kUsbIdFirst)) {
    endAfter = AutoKonec();
    return TakenCard{taken->first, taken->second, false};
  }
  if (AutoKonec()) EndConfiguration();
  platform::ShowError(kMsgNoCardYet);
  return std::nullopt;
}

int TGatelForm::LastCardUnit() const {
  // -1 when the USB RFID reader is the source outside configurator mode, otherwise the selected
  // unit; the result goes to DirectUnit.
  return ConnectionMode != cmConfigurator && UsbRfidReaderSelected() ? -1 : SelectedIndex();
}

std::optional<TGatelForm::TakenCard> TGatelForm::TakeLastCard(int index, bool& endAfter) {
  endAfter = false;
  // In configurator mode Vorlen reads from the unit and iButton from the configurator's reader;
  // with Auto iButton checked both buttons take nothing, since the timer does that work.
  if (ConnectionMode == cmConfigurator) {
    if (index < 0) return std::nullopt;
    if (MenuDataVorlen->isChecked()) return TakeUnitBusCard(index);
    if (MenuDataiButton->isChecked()) return TakeConfiguratorCard(false);
    return std::nullopt;
  }
  if (UsbRfidReaderSelected()) {
    const auto id = TakeUsbRfidLinkCard();
    if (!id) return std::nullopt;
    // Only this source marks the card as read by the USB reader, which changes the owner name
    // AppendTakenCard builds.
    return TakenCard{kKindCardText, *id, true};
  }
  if (ConnectionMode == cmGatelUsb) return TakeUnitUsbCard(endAfter);
  return std::nullopt;
}

// The duplicate rule of both commands: the listed card's row becomes current.
bool TGatelForm::RefuseListedCard(const std::string& id) {
  const int listed = cardGrid_->FindId(id);
  // FindId gives 0 for an ID not in the grid; card rows are numbered from 1.
  if (listed == 0) return false;
  cardGrid_->Select(listed, 1);
  platform::ShowMessage(kMsgCardAlreadyListed, platform::MsgKind::Warning, platform::mbAbort);
  return true;
}

void TGatelForm::AppendTakenCard(const TakenCard& card) {
  CardRow row;
  row.role = card.kind;
  row.name = OwnerNameV1(card.usbReader ? "U" : "I", LastCardNow());
  row.id = card.id;
  cardGrid_->AppendRow(row);
  // The count is updated after each append so it matches the grid.
  cardGrid_->UpdateCount();
}

void TGatelForm::PridatPosledniBtnClick() {
  if (!CurrentEditorServices()) return;
  // The progress window shown keeps the unit's waits from counting as stopped.
  EditorCommand command(*this);
  const DirectUnit unit(LastCardUnit(), &command);
  if (!unit || !IsLinkOpen()) return;
  bool endAfter = false;
  const auto card = TakeLastCard(SelectedIndex(), endAfter);
  if (!card) return;
  if (!RefuseListedCard(card->id)) AppendTakenCard(*card);
  // Configuration is ended even when the card was refused as a duplicate.
  if (endAfter) EndConfiguration();
}

void TGatelForm::NahraditBtnClick() {
  const int r = cardGrid_->CurrentRow();
  // r below 1 means no card row is current; nothing is asked of the unit then.
  if (!CurrentEditorServices() || r < 1) return;
  // The progress window shown keeps the unit's waits from counting as stopped.
  EditorCommand command(*this);
  const DirectUnit unit(LastCardUnit(), &command);
  if (!unit || !IsLinkOpen()) return;
  bool endAfter = false;
  const auto card = TakeLastCard(SelectedIndex(), endAfter);
  if (!card) return;
  // The row is checked against RowCount again before writing, and the role is adjusted so its ID
  // length matches the new kind.
  if (!RefuseListedCard(card->id) && r <= cardGrid_->RowCount()) {
    cardGrid_->SetId(r, card->id);
    cardGrid_->SetCell(r, 0, ReplacedRoleV1(cardGrid_->Cell(r, 0), card->kind));
  }
  if (endAfter) EndConfiguration();
}

void TGatelForm::Timer1Timer() {
  // A hidden form stops its own poll rather than querying the reader unseen.
  if (!isVisible()) {
    Timer1->stop();
    return;
  }
  if (!AutoIButtonTickMayRun()) return;
  if (!MenuDataAutoiButton->isChecked() || ConnectionMode != cmConfigurator) return;
  // With no unit selected, the poll falls back to iButton and stops, as LeaveAutoIButton does.
  if (SelectedIndex() < 0) {
    MenuDataiButton->setChecked(true);
    Timer1->stop();
    return;
  }
  // Its exchange is short and the editor stays as it is: a click in it waits
  // for the next moment rather than running inside.
  const auto command = HoldEditorDeviceCommand(this, EditorServices::OriginInput::kRefused);
  const auto card = TakeConfiguratorCard(true);
  // A card left on the reader is handled once: the same ID is ignored until a different card
  // comes, and a tick with no card does not reset it.
  if (!card || card->id == LastAutoCardId) return;
  LastAutoCardId = card->id;
  // Unlike the buttons, an already listed card is only selected, with no warning.
  if (const int listed = cardGrid_->FindId(card->id); listed > 0) {
    cardGrid_->Select(listed, 1);
  } else {
    AppendTakenCard(*card);
  }
}
