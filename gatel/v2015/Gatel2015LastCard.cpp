// The last presented card in the Gatel 2015 editor: "Přidat poslední" and
// "Nahradit" over the unit on the bus, the configurator's reader, the USB
// RFID reader and the unit on USB or Bluetooth; the Auto iButton poll; and
// "Přidat z USB", which opens a card reader attached to the PC by itself.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <vector>

#include "editing/DevicePoll.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "editing/WindowDisabling.h"
#include "comm/CardProtocol.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "data/UnitTexts.h"
#include "gatel/shared/CardGrid.h"
#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v2015/Karta2015Rules.h"
#include "gatel/shared/LastCard.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui_Gatel2015Unit.h"

namespace {

// Takes the card most recently presented to a unit or reader and puts it into the card grid, as a
// new row or in place of the selected row. TakeLastCard picks the source from ConnectionMode and
// the Data menu: the USB RFID reader on its link, the unit over the bus through the configurator,
// the configurator's own reader, or the unit directly over USB or Bluetooth. Each source returns a
// TakenCard2015, which PlaceTakenCard turns into a row named from its prefix and the current time.
// Timer1 polls the configurator's reader while Auto iButton is checked. "Přidat z USB" opens the
// first matching reader in the FT device list and waits for a card while ReaderWait keeps the
// editor disabled.
constexpr std::int32_t kLastCardLevel = 3;
// Only the low four bits of AccessStatus are compared with kLastCardLevel. For example, 0x13 gives
// 3, which is enough, while 0x12 gives 2 and ends the configuration.
constexpr std::int32_t kLevelBits = 0x0F;
// How many milliseconds each wait for the unit's answer lasts.
constexpr std::int32_t kLastCardWaitMs = 200;
// The unit's answer: [4, 255, unit, L, x, x, status, x, card type, ID bytes,
// ..., key bytes 24-31]; status 4: bytes 8-23 are enciphered under the key.
constexpr std::size_t kStatus = 6;
constexpr std::size_t kCardFirst = 8;
constexpr std::size_t kKeyFirst = 24;
// Answers whose length byte is under 33 are refused. The card span then covers bytes 8 to 31, that
// is 33 - 1 - 8 = 24 bytes starting with the card type.
constexpr std::size_t kLastCardPacketLength = 33;
constexpr std::uint8_t kStatusPlain = 0;
// Enciphered answers are deciphered in place and then marked plain, so a single plain check
// accepts both.
constexpr std::uint8_t kStatusEnciphered = 4;
constexpr std::int32_t kEncipheredBytes = 16;
constexpr std::int32_t kLastCardSteps = 48;

// The readers "Přidat z USB" looks for.
inline constexpr char kUsbRfidDevice[] = "USB RFID Reader";
inline constexpr char kPn512Device[] = "Ctecka PN512";
// The USB RFID reader and the PN512 reader are opened at different baud rates.
constexpr std::uint32_t kUsbRfidBaud = 9600;
constexpr std::uint32_t kPn512Baud = 57600;
// The read timeout given to SetFTTimeouts when a reader is opened.
constexpr std::uint32_t kReaderReadTimeoutMs = 1;
// 50 steps of 100 ms give a wait of about five seconds, plus the time spent processing messages.
constexpr std::int32_t kReaderWaitSteps = 50;
constexpr std::int32_t kReaderStepMs = 100;
inline constexpr char kMsgPresentOnUsb[] = "Přiložte kartu na čtečku USB";
inline constexpr char kMsgNoUsbReader[] = "Čtečka USB nebyla nalezena";
inline constexpr char kMsgHardwareMissing[] = "Hardware nepřipojen";
inline constexpr char kMsgInitFailed[] = "Chyba inicializace";
// The PN512 reader on its own USB link answers at bus address 1.
constexpr std::int32_t kPn512Address = 1;
constexpr std::int32_t kPn512ReadCommand = 44;
constexpr std::int32_t kPn512ReadParameter = 1;
constexpr std::int32_t kPn512DoneCommand = 132;
constexpr std::int32_t kPn512DoneParameter = 5;

// The progress window while a USB reader waits for a card.
ProgressChannel& ShowReaderWait() {
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  // The bar's maximum equals the step count, so ReaderWait::Step fills it exactly when the wait
  // ends.
  progress.SetMax(ProgressBar::Gauge1, kReaderWaitSteps);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetText(kMsgPresentOnUsb);
  progress.Show();
  return progress;
}

// The link's handle and hex mode belong to the reader while this lives.
class BorrowedLink {
 public:
  // Saves the global FTHandle and HexTextMode, then points them at the reader, so bus calls such
  // as ReadUnitType go to it. The destructor puts the saved values back.
  explicit BorrowedLink(platform::FtHandle handle)
      : handle_(FTHandle), hexMode_(HexTextMode) {
    FTHandle = handle;
    HexTextMode = 1;
  }
  ~BorrowedLink() {
    FTHandle = handle_;
    HexTextMode = hexMode_;
  }
  // Copying is deleted so the saved link is restored exactly once.
  BorrowedLink(const BorrowedLink&) = delete;
  BorrowedLink& operator=(const BorrowedLink&) = delete;

 private:
  platform::FtHandle handle_;
  std::int32_t hexMode_;
};

// The editor disabled and the progress window up while a USB reader waits;
// both given back on every way out, the editor with its focus.
class ReaderWait {
 public:
  // Members are initialised in declaration order: the focus is kept and the progress window shown
  // before the editor is disabled.
  explicit ReaderWait(QWidget& editor)
      : editor_(editor), focus_(editor), progress_(ShowReaderWait()) {
    DisableWindowOnly(editor_);
  }
  // Callers may call Finish early so an error box appears over an enabled editor; the destructor
  // then repeats it.
  ~ReaderWait() { Finish(); }
  ReaderWait(const ReaderWait&) = delete;
  ReaderWait& operator=(const ReaderWait&) = delete;

  ProgressChannel& Progress() { return progress_; }
  // One 100 ms step; false once the bar is full or the user pressed Stop.
  bool Step(std::int32_t& step) {
    platform::ProcessMessages();
    platform::Sleep(kReaderStepMs);
    progress_.SetPosition(ProgressBar::Gauge1, ++step);
    platform::ProcessMessages();
    // Starting from 0, the first call sets position 1, and the fiftieth sets 50 and returns false.
    return step < kReaderWaitSteps && !ProgressCancelled();
  }
  void Finish() {
    editor_.setEnabled(true);
    focus_.Restore();
    progress_.Hide();
  }

 private:
  QWidget& editor_;
  KeptFocus focus_;
  ProgressChannel& progress_;
};

}  // namespace

void TGatel2015Form::ConnectLastCard() {
  // Clearing the grid forgets the last auto-polled card, so the same card can be placed again.
  Cards->listCleared = [this] { LastAutoCardId.clear(); };
  connect(Timer1, &QTimer::timeout, this, &TGatel2015Form::Timer1Timer);
  TieDevicePoll(*Timer1, *this, [this] { MenuDataiButton->setChecked(true); });
  connect(MenuDataVorlen, &QAction::triggered, this, [this] { MenuDataVorlen->setChecked(true); });
  connect(MenuDataiButton, &QAction::triggered, this,
          [this] { MenuDataiButton->setChecked(true); });
  connect(MenuDataAutoiButton, &QAction::triggered, this,
          &TGatel2015Form::MenuDataAutoiButtonClick);
  if (QAction* item = PopupMenu1->findChild<QAction*>("PridatPosledni")) {
    connect(item, &QAction::triggered, this, &TGatel2015Form::PridatPosledniBtnClick);
  }
  connect(ui->PridatPosledniBtn, &QPushButton::clicked, this,
          &TGatel2015Form::PridatPosledniBtnClick);
  connect(ui->NahraditBtn, &QPushButton::clicked, this, &TGatel2015Form::NahraditBtnClick);
  connect(ui->PridatZUSB, &QPushButton::clicked, this, &TGatel2015Form::PridatZUSBClick);
}

// Forgets the last polled card, so even a card placed earlier is taken on the first tick, and
// starts polling.
void TGatel2015Form::MenuDataAutoiButtonClick() {
  LastAutoCardId.clear();
  MenuDataAutoiButton->setChecked(true);
  Timer1->start();
}

// A positive replaceRow overwrites that row, and 0 adds a row. Both use the first role, all days
// and the same day bounds.
void TGatel2015Form::PlaceTakenCard(const TakenCard2015& card, int replaceRow) {
  const std::string name = OwnerName2015(card.prefix, LastCardNow());
  const int index = SelectedIndex();
  if (replaceRow > 0) {
    ReplaceCardRow(index, replaceRow, kKarta2015Roles[0], name, kAllDays, kDayEnd, kDayStart, card.id,
                   card.typeText);
  } else {
    AddCardRow(index, kKarta2015Roles[0], name, kAllDays, kDayEnd, kDayStart, card.id, card.typeText);
  }
}

// Bus command 14 to the unit through the configurator.
std::optional<TGatel2015Form::TakenCard2015> TGatel2015Form::TakeUnitBusCard(int index) {
  const std::int32_t id = UnitList[index].ID;
  // If the level granted after the access request is below 3, configuration ends and nothing is
  // taken.
  CurrentEditorServices()->ObtainAccess(index, kLastCardLevel);
  if ((AccessStatus & kLevelBits) < kLastCardLevel) {
    AutoEndConfiguration(index);
    return std::nullopt;
  }
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  // Any of three failures ends configuration with the same error: the send fails, no data block
  // arrives within 200 ms, or the answer is too short.
  if (!SendBusCommand(id, kShortCmdLastCard, 0) ||
      !WaitBusReply(kPtDataBlock, id, kLastCardWaitMs, packet.data()) ||
      packet[kPktLength] < kLastCardPacketLength) {
    AutoEndConfiguration(index);
    platform::ShowError(kMsgCardNotAdded);
    return std::nullopt;
  }
  if (packet[kStatus] == kStatusEnciphered) {
    DecryptBuffer(packet.data() + kKeyFirst, packet.data() + kCardFirst, kSessionKeySize,
                  kEncipheredBytes, kLastCardSteps);
    packet[kStatus] = kStatusPlain;
  }
  // Any status other than plain or enciphered is refused.
  if (packet[kStatus] != kStatusPlain) {
    AutoEndConfiguration(index);
    platform::ShowError(kMsgCardNotAdded);
    return std::nullopt;
  }
  const std::span<const std::uint8_t> card(packet.data() + kCardFirst,
                                           kLastCardPacketLength - 1 - kCardFirst);
  // The unit stays in configuration, so endAfter makes the caller end it after placing the card.
  return TakenCard2015{CardTypeName(card[0]), CardIdToHex(card), "I", true};
}

std::optional<TGatel2015Form::TakenCard2015> TGatel2015Form::TakeUnitDirectCard(int index,
                                                                                 bool replace) {
  const std::int32_t id = UnitList[index].ID;
  SuperModeLogin(index);
  SendCommandNoAnswer(id, kShortCmdLastCard, 0);
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  if (!WaitPacket(kPtDataBlock, kLastCardWaitMs, packet.data())) {
    platform::ShowError(kMsgNotAllowedMaster);
    return std::nullopt;
  }
  // The length byte is clamped to the buffer, and end is at least kCardFirst + 1, so card[0]
  // always exists. For example, length 0 gives end 9 and a one-byte span, and length 33 gives 24
  // bytes as on the bus.
  const std::size_t length = std::min<std::size_t>(packet[kPktLength], packet.size());
  const std::size_t end = std::max(length, kCardFirst + 2) - 1;
  const std::span<const std::uint8_t> card(packet.data() + kCardFirst, end - kCardFirst);
  return TakenCard2015{CardTypeName(card[0]), CardIdToHex(card), replace ? "I" : "U", true};
}

std::optional<TGatel2015Form::TakenCard2015> TGatel2015Form::TakeLastCard(int index, bool replace) {
  // The USB reader's card asks nothing of the unit.
  if (ConnectionMode != cmConfigurator && UsbRfidReaderSelected()) {
    const auto id = TakeUsbRfidLinkCard();
    if (!id) return std::nullopt;
    // The unit is not contacted, so there is no configuration to end afterwards.
    return TakenCard2015{CardTypeName(kRfid125CardType), *id, replace ? "U" : "C", false};
  }
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return std::nullopt;
  if (ConnectionMode == cmConfigurator && IsLinkOpen()) {
    // The Vorlen item uses the bus command, and the iButton item uses the configurator's reader.
    // With neither checked, nothing is taken and no message is shown.
    if (MenuDataVorlen->isChecked()) return TakeUnitBusCard(index);
    if (!MenuDataiButton->isChecked()) return std::nullopt;
    const ConfiguratorCard card = ReadPresentedConfiguratorCard();
    if (!card.read) {
      platform::ShowError(kMsgCardNotAdded);
      return std::nullopt;
    }
    return TakenCard2015{CardTypeName(card.type), card.id, "I", false};
  }
  // The direct path needs an open USB link, or a Bluetooth connection to a Gatel 2015 entry.
  if ((ConnectionMode == cmGatel2015Usb && IsLinkOpen()) ||
      (ConnectionMode == cmBluetooth && UnitList[index].Typ == dtGatel2015)) {
    return TakeUnitDirectCard(index, replace);
  }
  return std::nullopt;
}

void TGatel2015Form::PridatPosledniBtnClick() {
  const int index = SelectedIndex();
  if (index < 0 || !CurrentEditorServices()) return;
  // The progress window shown keeps the unit's waits from counting as stopped.
  EditorCommand command(*this);
  const auto card = TakeLastCard(index, false);
  if (!card) return;
  PlaceTakenCard(*card, 0);
  // Configuration is ended only for the sources that left the unit in it.
  if (card->endAfter) AutoEndConfiguration(index);
}

void TGatel2015Form::NahraditBtnClick() {
  const int index = SelectedIndex();
  const int row = Cards->CurrentRow();
  // Row 0 is never replaced; with no row below it selected, the button does nothing.
  if (index < 0 || !CurrentEditorServices() || row < 1) return;
  // The progress window shown keeps the unit's waits from counting as stopped.
  EditorCommand command(*this);
  const auto card = TakeLastCard(index, true);
  if (!card) return;
  PlaceTakenCard(*card, row);
  if (card->endAfter) AutoEndConfiguration(index);
}

void TGatel2015Form::Timer1Timer() {
  // Hiding the editor stops polling, and only the Auto iButton menu item starts it again.
  if (!isVisible()) {
    Timer1->stop();
    return;
  }
  if (!AutoIButtonTickMayRun()) return;
  const int index = SelectedIndex();
  // Polling works only with Auto iButton checked, over the configurator, with a unit selected.
  if (!MenuDataAutoiButton->isChecked() || ConnectionMode != cmConfigurator || index < 0) return;
  // Its exchange is short and the editor stays as it is: a click in it waits
  // for the next moment rather than running inside.
  const auto command = HoldEditorDeviceCommand(this, EditorServices::OriginInput::kRefused);
  const ConfiguratorCard card = ReadPresentedConfiguratorCard();
  if (!card.read) {
    platform::ShowError(kMsgCardNotAdded);
    return;
  }
  // A card of type 0, or the one placed last, is skipped, so a card held on the reader is added
  // once.
  if (card.type == 0 || card.id == LastAutoCardId) return;
  LastAutoCardId = card.id;
  PlaceTakenCard({CardTypeName(card.type), card.id, "I", false}, 0);
}

std::string TGatel2015Form::ReadUsbRfidCard(platform::FtHandle handle) {
  std::vector<std::uint8_t> received;
  {
    // The inner scope ends the wait before parsing, so any error box appears over an enabled
    // editor.
    ReaderWait wait(*this);
    PurgeFTTx(handle);
    std::int32_t step = 0;
    // Waits until a full message is queued, 50 steps pass or the user presses Stop.
    while (GetFTRxQueueCount(handle) < kUsbRfidMessageChars && wait.Step(step)) {
    }
    const std::uint32_t waiting = std::min(GetFTRxQueueCount(handle), kUsbRfidReadMax);
    received.resize(waiting);
    // The buffer shrinks to the number of bytes ReadFTDevice reports.
    if (waiting > 0) received.resize(ReadFTDevice(handle, waiting, received.data(), waiting));
  }
  // A short read, from a timeout or Stop, returns an empty ID without a message.
  if (received.size() < kUsbRfidMessageChars) return {};
  const auto id = UsbRfidId(received);
  if (!id) platform::ShowError(kMsgBadReaderData, platform::mbOK);
  return id.value_or("");
}

std::pair<std::int32_t, std::string> TGatel2015Form::ReadPn512Card(platform::FtHandle handle) {
  ReaderWait wait(*this);
  // Declared after the wait, so the link is restored before the editor is enabled again.
  BorrowedLink link(handle);
  // The reader must answer as a PN512 at bus address 1 before it is told to read.
  if (ReadUnitType(kPn512Address) != dtCteckaPN512) {
    wait.Finish();
    platform::ShowError(kMsgHardwareMissing, platform::mbOK);
    return {0, {}};
  }
  if (!SendBusCommandChecked(kPn512Address, kPn512ReadCommand, kPn512ReadParameter)) {
    wait.Finish();
    platform::ShowError(kMsgInitFailed, platform::mbOK);
    return {0, {}};
  }
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  std::int32_t step = 0;
  do {
    packet.fill(0);
    // Each pass waits up to 100 ms for a reply, then Step sleeps another 100 ms.
    if (WaitBusReply(kPtDataBlock, 0, kReaderStepMs, packet.data())) {
      if (const auto chip = ParseChipIdentity(packet, SessionKey)) {
        // The answer to this command is not checked; the parsed identity is returned either way.
        SendBusCommandChecked(kPn512Address, kPn512DoneCommand, kPn512DoneParameter);
        return {chip->type, chip->id};
      }
    }
  } while (wait.Step(step));
  // On a timeout or Stop, the ID is empty and the caller places nothing.
  return {0, {}};
}

void TGatel2015Form::PridatZUSBClick() {
  const int index = SelectedIndex();
  if (!CurrentEditorServices() || index < 0) return;
  const auto command = HoldEditorDeviceCommand(this);
  bool opened = false;
  // The status is compared with kFtOk, and the count is then read from FTDeviceCount.
  if (GetFTDeviceCount() == platform::kFtOk) {
    for (std::int32_t device = 0; device < FTDeviceCount; ++device) {
      std::string description;
      if (GetFTDeviceDescription(device, description) != platform::kFtOk) continue;
      const bool rfid = description == kUsbRfidDevice;
      // Only devices whose description exactly matches one of the two readers are tried.
      if (!rfid && description != kPn512Device) continue;
      platform::FtHandle handle = 0;
      // A device that cannot be located or opened shows an error, and the scan moves on to the
      // next one.
      if (GetFTDeviceLocation(device) != platform::kFtOk ||
          Open_USB_Device_By_Device_Location(handle, static_cast<std::uint32_t>(FTDeviceLocation)) !=
              platform::kFtOk) {
        platform::ShowMessage("Chyba", platform::MsgKind::None, platform::mbOK);
        continue;
      }
      opened = true;
      // Cleared so only errors from the four setup calls below count.
      FTErrorText.clear();
      SetFTBaudRate(handle, rfid ? kUsbRfidBaud : kPn512Baud);
      SetFTDataCharacteristics(handle, platform::kFtBits8, platform::kFtStopBits1,
                               platform::kFtParityNone);
      SetFTFlowControl(handle, platform::kFtFlowNone);
      SetFTTimeouts(handle, kReaderReadTimeoutMs, 0);
      // A setup error closes the device and ends the scan. Since opened is already true, the "not
      // found" message is not added.
      if (!FTErrorText.empty()) {
        const std::string error = FTErrorText;
        CloseFTDevice(handle);
        platform::ShowMessage("Chyba - " + error, platform::MsgKind::None, platform::mbOK);
        break;
      }
      // The USB RFID path keeps this type, while the PN512 path takes the chip's type.
      std::int32_t type = kRfid125CardType;
      std::string id;
      if (rfid) {
        id = ReadUsbRfidCard(handle);
      } else {
        std::tie(type, id) = ReadPn512Card(handle);
      }
      CloseFTDevice(handle);
      if (!id.empty()) PlaceTakenCard({CardTypeName(type), id, "C", false}, 0);
      // Only the first reader opened and set up is used.
      break;
    }
  }
  if (!opened) {
    platform::ShowMessage(kMsgNoUsbReader, platform::MsgKind::Error, platform::mbOK, "Chyba");
  }
}
