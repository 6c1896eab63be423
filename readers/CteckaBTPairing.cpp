// The Bluetooth reader editor's pairing relay (tab "Připojení"): the reader
// reports the code the user types on the phone, or asks for the code the
// phone shows, and the program relays it.
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <optional>
#include <string>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "editing/DevicePoll.h"
#include "platform/Dialogs.h"
#include "readers/CteckaBTUnit.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaBTUnit.h"

namespace {

// Shown once the reader is in configuration mode and the relay timer runs.
constexpr char kMsgWaiting[] = "Čekám na příkaz";
// Shown when the relay is off: after a tab change that fails to enter configuration mode, after a
// reset, and from the hook given to TieDevicePoll.
constexpr char kMsgInactive[] = "Neaktivní";
constexpr char kMsgInitFailed[] = "Chyba inicializace";
constexpr char kMsgResetFailed[] = "Chyba resetu";
constexpr char kMsgNoPermission[] = "Nemáte oprávnění";
constexpr char kMsgTypeCode[] = "Do zařízení (telefonu) zadejte kód ";
constexpr char kCodeCaption[] = "Kód";
constexpr char kCodePrompt[] = "Zde zadejte kód zobrazený na vašem zařízení (telefonu)";

// The pairing packets both ways: byte 5 the payload length L, 6 the command,
// 7 the mode, from 8 the code (L - 2 bytes) or, enciphered, a 16-byte block
// holding it, whose key lies at 24 to 31.
constexpr std::uint8_t kCmdShowCode = 45;
constexpr std::uint8_t kCmdAskCode = 46;
// The pairing packet reuses the bus packet's command position for its payload length and the first
// data position for its own command.
constexpr std::size_t kPayloadLength = kPktCommand;
constexpr std::size_t kCommand = kPktData;
constexpr std::size_t kMode = 7;
constexpr std::size_t kCode = 8;
constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kKey = 24;
// The last byte of the 16-byte block (8 to 23) holds the sum of bytes 8 to 22, and this sum is
// enciphered with the block.
constexpr std::size_t kCheck = 23;
// The length byte of every enciphered packet, whatever the length of the code.
constexpr std::size_t kEncipheredLength = 33;  // bytes 0-31 and the sum
constexpr std::int32_t kCodeSteps = kBlock16Steps;
constexpr std::uint8_t kModePlain = 0;
constexpr std::uint8_t kModeTwice = 2;
// The code the user types has fewer bytes than this.
constexpr std::size_t kCodeLimit = 15;
constexpr std::int32_t kAnswerFrameMode = 2;

using Packet = std::array<std::uint8_t, kFrameBufferSize>;

// The code a command-45 report carries, one character per byte; none when
// the packet cannot hold what its lengths say.
std::optional<QString> ReportedCode(const std::uint8_t* packet) {
  // The length byte counts the whole packet, while L counts the command byte, the mode byte and
  // the code, so the code has L - 2 bytes.
  const std::size_t length = packet[kPktLength];
  const std::size_t payload = packet[kPayloadLength];
  if (payload < 2) return std::nullopt;
  const std::size_t count = payload - 2;
  std::array<std::uint8_t, kBlockSize> block{};
  const std::uint8_t mode = packet[kMode];
  if (mode == kModePlain) {
    // For example, L = 6 gives a 4-byte code at 8 to 11 and the sum at 12, so the packet needs a
    // length of at least 13.
    if (kCode + count + 1 > length) return std::nullopt;
    return QString::fromLatin1(reinterpret_cast<const char*>(packet + kCode),
                               static_cast<qsizetype>(count));
  }
  // An enciphered report must be a full 33-byte packet, and its code must fit inside the block.
  if (mode > kModeTwice || length < kEncipheredLength || count > kBlockSize) return std::nullopt;
  std::copy_n(packet + kCode, kBlockSize, block.begin());
  // This undoes the encipherment of AnswerCodeRequest in reverse order: first the packet's own key
  // at 24, then, for mode 2, the session key.
  DecryptBuffer(packet + kKey, block.data(), kSessionKeySize, kBlockSize, kCodeSteps);
  if (mode == kModeTwice) {
    DecryptBuffer(SessionKey.data(), block.data(), kSessionKeySize, kBlockSize, kCodeSteps);
  }
  return QString::fromLatin1(reinterpret_cast<const char*>(block.data()),
                             static_cast<qsizetype>(count));
}

// Marks a pass of the relay for its length.
class PassScope {
 public:
  // Because the destructor clears the flag, any way out of the pass's scope releases it.
  explicit PassScope(bool& running) : running_(running) { running_ = true; }
  ~PassScope() { running_ = false; }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  bool& running_;
};

}  // namespace

std::function<void()> TCteckaBTForm::AfterRelayPass(std::function<void()> handler) {
  // While a pass runs, its input box lets clicks through; the wrapped handler is then only stored,
  // and a later click replaces it, to be run by RunQueuedCommand after the pass.
  return [this, handler = std::move(handler)] {
    if (relayPassRunning_) {
      queuedCommand_ = handler;
      return;
    }
    handler();
  };
}

void TCteckaBTForm::RunQueuedCommand() {
  while (queuedCommand_ && !relayPassRunning_) {
    const std::function<void()> command = std::move(queuedCommand_);
    // The moved-from function is set empty explicitly, so the loop condition sees nothing queued
    // unless the command itself queued something new.
    queuedCommand_ = nullptr;
    command();
  }
}

bool TCteckaBTForm::RelayTabActive() const {
  return ui->PageControl1->currentWidget() == ui->PripojeniSheet;
}

void TCteckaBTForm::SetRelay(bool on) {
  if (on) {
    // The relay is nothing more than IdleTimer1 ticking.
    IdleTimer1->start();
  } else {
    IdleTimer1->stop();
  }
}

void TCteckaBTForm::TieRelay() {
  TieDevicePoll(*IdleTimer1, *this, [this] { SetRelayLabel(kMsgInactive); });
}

void TCteckaBTForm::SetRelayLabel(const char* text) {
  ui->BTPrikazLabel->setText(QString::fromUtf8(text));
}

void TCteckaBTForm::IdleTimer1Timer() {
  if (!RelayTabActive()) {
    // When the user leaves the connection tab, the timer stops itself.
    IdleTimer1->stop();
    return;
  }
  // An input box or a login of the pass before is still open, or another
  // command holds the bus.
  if (relayPassRunning_ || DeviceCommandBusy()) return;
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry) return;
  const std::int32_t id = entry->ID;
  {
    const PassScope pass(relayPassRunning_);
    RunAsDeviceCommand(this, [&] {
      Packet packet{};
      // The loop reads every pending data block from the unit until none is left or RelayPacket
      // returns false, after a cancelled input box or a refused access.
      while (WaitBusReplyPolled(kPtDataBlock, id, packet.data())) {
        if (!RelayPacket(id, packet.data())) break;
      }
    });
  }
  RunQueuedCommand();
}

bool TCteckaBTForm::RelayPacket(std::int32_t id, const std::uint8_t* packet) {
  // The head, the command and the mode, then the sum.
  if (packet[kPktLength] <= kMode + 1) return true;
  switch (packet[kCommand]) {
    case kCmdShowCode:
      if (const auto code = ReportedCode(packet)) {
        ui->BTPrikazLabel->setText(QString::fromUtf8(kMsgTypeCode) + *code);
      }
      return true;
    case kCmdAskCode:
      // A false result ends the pass's read loop.
      return AnswerCodeRequest(id, packet[kMode]);
    default:
      return true;
  }
}

bool TCteckaBTForm::AnswerCodeRequest(std::int32_t id, std::uint8_t mode) {
  // An unknown mode is ignored and reading goes on.
  if (mode > kModeTwice) return true;
  std::string code;
  do {
    code.clear();
    // Cancelling the box or giving an empty code ends the pass without an answer.
    if (!platform::CurrentDialogs().InputBox(kCodeCaption, kCodePrompt, code) || code.empty()) {
      return false;
    }
  } while (code.size() >= kCodeLimit);
  // The enciphered modes need access to the unit first.
  if (mode != kModePlain && !ObtainAccess(id)) return false;

  Packet packet{};
  const std::size_t count = code.size();
  packet[kPktType] = kPtDataBlock;
  packet[kPktDest] = static_cast<std::uint8_t>(id);
  packet[kPktSource] = kPcBusAddress;
  packet[kPktLength] =
      static_cast<std::uint8_t>(mode == kModePlain ? count + kCode + 1 : kEncipheredLength);
  packet[kPayloadLength] = static_cast<std::uint8_t>(count + 2);
  // The answer goes back as command 45, carrying the code the user typed.
  packet[kCommand] = kCmdShowCode;
  packet[kMode] = mode;
  std::copy(code.begin(), code.end(), packet.begin() + kCode);
  if (mode != kModePlain) {
    // For "1234", this fills bytes 12 to 31 with random bytes, the key at 24 included; byte 23 is
    // then overwritten with the sum of bytes 8 to 22.
    FillRandomBytes(packet.data() + kCode + count, kEncipheredLength - 1 - (kCode + count));
    packet[kCheck] = static_cast<std::uint8_t>(SumBytes(packet.data() + kCode, kCheck - kCode));
    std::uint8_t* block = packet.data() + kCode;
    if (mode == kModeTwice) {
      // In mode 2 the session key is applied before the packet's key, the reverse of the order in
      // which ReportedCode deciphers.
      EncryptBuffer(SessionKey.data(), block, kSessionKeySize, kBlockSize, kCodeSteps);
    }
    EncryptBuffer(packet.data() + kKey, block, kSessionKeySize, kBlockSize, kCodeSteps);
  }
  SendConfiguratorFrame(packet.data(), kAnswerFrameMode);
  return true;
}

// ---- What switches the relay -------------------------------------------------------

void TCteckaBTForm::PageControl1Change(int /*tab*/) {
  // Every tab change stops the relay, which starts again only on the connection tab and only after
  // the unit enters configuration mode.
  SetRelay(false);
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!RelayTabActive() || !entry) return;
  const std::int32_t id = entry->ID;
  RunAsDeviceCommand(this, [&] {
    const bool entered = EnterConfigMode(id) == brOK;
    SetRelayLabel(entered ? kMsgWaiting : kMsgInactive);
    SetRelay(entered);
  });
}

void TCteckaBTForm::InitBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry) return;
  const std::int32_t id = entry->ID;
  RunAsDeviceCommand(this, [&] {
    const bool entered = EnterConfigMode(id) == brOK;
    // The same as a tab change, but a failure shows its own message.
    SetRelayLabel(entered ? kMsgWaiting : kMsgInitFailed);
    SetRelay(entered);
  });
}

void TCteckaBTForm::ResetBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry) return;
  const std::int32_t id = entry->ID;
  RunAsDeviceCommand(this, [&] {
    if (EnterConfigMode(id) != brOK) {
      SetRelayLabel(kMsgInitFailed);
      return;
    }
    // A failed reset leaves the relay as it was; only a successful one turns it off.
    if (!ResetUnit(id)) {
      SetRelayLabel(kMsgResetFailed);
      return;
    }
    SetRelayLabel(kMsgInactive);
    SetRelay(false);
  });
}

void TCteckaBTForm::PristupBtnClick() {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  // The password is only sent when the selected hardware is the configurator.
  if (!entry || !CheckSelectedHardware(cmConfigurator)) return;
  const std::int32_t id = entry->ID;
  RunAsDeviceCommand(this, [&] {
    if (EnterConfigMode(id) != brOK) {
      SetRelayLabel(kMsgInitFailed);
      SetRelay(false);
      return;
    }
    // The password comes from HesloEdit, and a nonzero answer means access is granted and the
    // relay starts.
    const bool granted = RequestAccess(id, ui->HesloEdit->text().toStdString(), true) != 0;
    SetRelayLabel(granted ? kMsgWaiting : kMsgNoPermission);
    SetRelay(granted);
  });
}
