// The single commands of the Gatel 2015 editor: the existence check, the bus
// address, the door, the reader for adding cards, ping, reset, the Bluetooth
// module, the link test and the help pages.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <array>

#include "editing/EditorCommand.h"
#include "editing/OpenLink.h"
#include "editing/EditorServices.h"
#include "dialogs/KvalitaBTUnit.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/EncipheredCommand.h"
#include "comm/FirmwareValues.h"
#include "comm/Gatel2015Clock.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "ui_Gatel2015Unit.h"

namespace {

constexpr char kTypeName2015[] = "Přístupový systém v.2";
constexpr char kMsgVersionNotFound[] = "Verze nenalezena...";
constexpr char kMsgIncompatibleFirmware[] = "Nekompatibilní verze firmware zařízení!";
constexpr char kVersionPrefix[] = "Přístupový systém v.2, verze ";
constexpr char kMsgResetInitFailed[] = "Chyba inicializace cílového zařízení";
constexpr char kMsgResetFailed[] = "Chyba, reset neproveden";

constexpr char kHelpFolder[] = "Help2015\\";
constexpr char kCommandsHelpFile[] = "Help2015\\Prikazy.html";
constexpr char kHelpExtension[] = ".html";

constexpr char kMsgNoAnswer[] = "Zařízení neodpovídá";
// Both texts end in a retry question; DoorCommand passes them on as askNotSent and
// askNoSessionValue.
constexpr char kMsgNoSessionValueSent[] = "Zařízení neodpovídá (1). Opakovat?";
constexpr char kMsgNoSessionValue[] = "Zařízení neodpovídá (2). Opakovat?";
constexpr char kMsgGatelNoAnswer[] = "Gatel neodpovídá";
// The direct-link form of the no-answer text, shown when the ping answer does not come over a
// direct link.
constexpr char kMsgGatelNoAnswerDirect[] =
    "Gatel neodpovídá (Zkrat na sběrnici? Chybí pull UP rezistor?)";
constexpr char kMsgUnreachable[] = "Zařízení není dostupné";
// Shown before any link is opened when the description fails IsBluetoothName.
constexpr char kMsgBadBluetoothName[] =
    "Jméno smí obsahovat jen písmena,číslice a mezery\r\nZměnte jméno, dejte zapsat a potom "
    "proveďte konfiguraci BT modulu";
constexpr char kMsgBluetoothFailed[] = "Chyba konfigurace bluetooth modulu";
constexpr char kMsgBluetoothDone[] = "Konfigurace bluetooth modulu OK";

// [1, ID, 255, 7, 0, 11, sum]
constexpr std::size_t kResetPacketLength = 7;
// [1, ID, 255, 8, 0, 48, n, sum]; the answer: byte 5 = 10, bytes 6-7 the
// device type at n (low first), 0 when nothing answered there.
constexpr std::uint8_t kCmdPing = 48;
constexpr std::size_t kPingPacketLength = 8;
// The answer's command byte must equal this, or the ping answer is reported as wrong with that
// byte in hex.
constexpr std::uint8_t kPingAnswerCode = 10;
constexpr std::size_t kPingTypeLow = 6;
constexpr std::size_t kPingTypeHigh = 7;
// Both link paths wait this long for the ping answer.
constexpr std::int32_t kPingAnswerMs = 200;
// [1, ID, 255, 8, 0, 12, 4, sum]
constexpr std::size_t kBluetoothSetupLength = 8;
// The Bluetooth setup waits this long on the bus and on a direct link alike.
constexpr std::int32_t kBluetoothSetupMs = 5000;
// The door and the reader commands (packet byte 6).
constexpr std::uint8_t kCmdOpenDoor2015 = 17;
constexpr std::uint8_t kCmdSetReader2015 = 27;
// Answer wait given to each EncipheredCommand that DoorCommand builds.
constexpr std::int32_t kDoorAnswerMs = 100;

using Packet = std::array<std::uint8_t, kPacketBufferSize>;

using platform::ShowError;

// This and PlainMessage differ only in the message kind; both show a single OK button.
void InformationBox(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Information, platform::mbOK);
}

void PlainMessage(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::None, platform::mbOK);
}

// The head of a 2015 packet: type, unit, the PC, length, 0, command.
void PutHead(Packet& packet, std::uint8_t type, std::int32_t id, std::size_t length,
             std::uint8_t command) {
  // Only these five bytes are written. The zero before the command byte comes from the caller
  // starting with a value-initialised Packet, as every caller here does.
  packet[kPktType] = type;
  // Only the low byte of the ID goes into the packet.
  packet[kPktDest] = static_cast<std::uint8_t>(id);
  packet[kPktSource] = kPcBusAddress;
  packet[kPktLength] = static_cast<std::uint8_t>(length);
  packet[kPktCommand] = command;
}

// The door and the reader commands: the unit's answer is not looked at, but
// it must come.
EncipheredCommand DoorCommand(std::uint8_t command, const std::string& mark,
                              std::vector<std::uint8_t> clear) {
  EncipheredCommand door;
  door.command = command;
  door.clear = std::move(clear);
  // The lead bytes are the firmware text's characters, copied one by one.
  door.lead.assign(mark.begin(), mark.end());
  door.answerMs = kDoorAnswerMs;
  door.askNotSent = kMsgNoSessionValueSent;
  door.askNoSessionValue = kMsgNoSessionValue;
  door.sayNoAnswer = kMsgNoAnswer;
  return door;
}

// The module takes the description as its name: blanks, digits and ASCII
// letters only.
bool IsBluetoothName(const std::string& text) {
  // all_of on an empty range is true, so an empty description passes. Any byte outside plain
  // ASCII, such as one from an accented letter, fails.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

}  // namespace

void TGatel2015Form::ConnectUnitCommands() {
  connect(ui->ExistujeButton, &QPushButton::clicked, this, [this] { ExistujeButtonClick(); });
  connect(ui->HWIDButton, &QPushButton::clicked, this, [this] { HWIDButtonClick(); });
  connect(ui->ResetBtn, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  // Both reset buttons run the same handler.
  connect(ui->ResetBtn2, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  connect(ui->OtevritDvereBtn, &QPushButton::clicked, this, [this] { OtevritDvereBtnClick(); });
  connect(ui->PouzitCteckuBtn, &QPushButton::clicked, this, [this] { PouzitCteckuBtnClick(); });
  connect(ui->PingBtn, &QPushButton::clicked, this, [this] { PingBtnClick(); });
  connect(ui->ConfigBTBnt, &QPushButton::clicked, this, [this] { ConfigBTBntClick(); });
  connect(ui->ProvestR, &QPushButton::clicked, this, [this] { ProvestRClick(); });
  connect(ui->KvalitaSpojeniBtn, &QPushButton::clicked, this, [this] { KvalitaSpojeniBtnClick(); });
  connect(ui->NapovedaR1, &QPushButton::clicked, this, [this] { NapovedaR1Click(); });
  connect(ui->NapovedaR, &QPushButton::clicked, this, [this] { NapovedaRClick(); });
  // These three help buttons share one handler; it opens the page named after the current tab, so
  // the same click gives different pages on different tabs.
  for (QPushButton* button : {ui->NapovedaR2, ui->NapovedaR4, ui->NapovedaR5}) {
    connect(button, &QPushButton::clicked, this, [this] { NapovedaR2Click(); });
  }
}

void TGatel2015Form::ExistujeButtonClick() {
  // A negative index (nothing selected) ends the command without a message; the other unit
  // commands start the same way.
  const int index = SelectedIndex();
  if (index < 0) return;
  LeaveAutoIButton();
  const std::int32_t id = UnitList[index].ID;
  // The command object and the reached unit live until the handler returns; an early return from
  // ReachUnit leaves both scopes.
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  // There are two paths: the bus through the configurator, or a direct link from
  // DirectLink(index). When neither applies, nothing is shown.
  if (ConnectionMode == cmConfigurator) {
    if (!CheckUnitTypeAndVersion(id, dtGatel2015, kTypeName2015)) return;
    std::int32_t day = 0, month = 0, year = 0;
    // A failed version read ends the command after the message, so the firmware compatibility
    // warning is skipped.
    if (ReadUnitVersion(id, day, month, year) != brOK) {
      InformationBox(kMsgVersionNotFound);
      return;
    }
    WarnIfFirmwareIncompatible(kMsgIncompatibleFirmware, day, month, year);
  } else if (DirectLink(index)) {
    std::string date;
    ReadFirmwareDate(kGenerationGatel2015, date);
    // An empty date counts as a failed read.
    if (date.empty()) {
      ShowError(kMsgDataReadFailed);
    } else {
      InformationBox(kVersionPrefix + date);
    }
  }
}

void TGatel2015Form::HWIDButtonClick() {
  // Any integer the text parses to is passed on; the value is not range-checked here. Text that
  // does not parse, or no editor services, does nothing.
  const std::optional<std::int32_t> newId = platform::TryStrToInt(ui->DevIDEdit->text().toStdString());
  if (!newId || !CurrentEditorServices()) return;
  LeaveAutoIButton();
  CurrentEditorServices()->ChangeUnitID(*newId);
}

void TGatel2015Form::ResetBtnClick() {
  const int index = SelectedIndex();
  // The link must be open before the unit is reached; a closed link is reported to the user.
  if (index < 0 || !OpenLinkOrTell(LinkNeed::kFtdiConnections, LinkClosed::kTell)) return;
  const std::int32_t id = UnitList[index].ID;
  Packet packet{};
  // The packet is built once for both paths; the bus path copies its seven bytes behind the frame
  // header.
  PutHead(packet, kPtCommand, id, kResetPacketLength, kBusCmdReset);
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    // The unit must enter configuration mode first, or the reset is not sent at all.
    if (EnterConfigMode(id) != brOK) {
      PlainMessage(kMsgResetInitFailed);
      return;
    }
    // Nothing comes back: the unit starts afresh.
    std::array<std::uint8_t, kFrameHeaderBusPacket + kResetPacketLength> frame{};
    std::copy_n(packet.begin(), kResetPacketLength, frame.begin() + kFrameHeaderBusPacket);
    BuildBusFrame(frame, kFrameModeAnswer, kResetPacketLength);
    AddFrameChecksum(frame);
    SendFrame(frame.data());
  } else if (DirectLink(index)) {
    // Only the USB mode purges the link before sending.
    if (ConnectionMode == cmGatel2015Usb) PurgeLink();
    // The checksum is set after the head, because it covers the bytes written there.
    SetPacketChecksum(packet.data());
    SendPacket(packet.data(), kResetPacketLength);
    Packet answer{};
    // Waits for kAnswerDone from this unit's ID. Silence within kResetAnswerMs gives the failure
    // message.
    if (!ReceiveAnswer(kAnswerDone, id, kResetAnswerMs, answer.data())) PlainMessage(kMsgResetFailed);
  }
}

bool TGatel2015Form::SendEncipheredToUnit(int index, const EncipheredCommand& command) {
  // An index outside UnitList returns false before any link is touched.
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return false;
  const bool bus = ConnectionMode == cmConfigurator;
  if (!bus && !DirectLink(index)) return false;
  // Under the unit's own table, whatever table the last run left current.
  const TSeznamZarizeni& entry = UnitList[index];
  // Returns the send result; the door and reader handlers ignore it.
  return SendEncipheredCommand(index, entry.ID, EntryCipherTable(entry.CodeTable), command);
}

void TGatel2015Form::OtevritDvereBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  // The open-door command carries no clear bytes.
  SendEncipheredToUnit(index, DoorCommand(kCmdOpenDoor2015, Firmware(kFwOpenDoorText2015), {}));
}

void TGatel2015Form::PouzitCteckuBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  // The spin box value is cut to one byte; that byte is the command's only clear byte.
  const auto reader = static_cast<std::uint8_t>(ui->PouzitCteckuEdit->value());
  SendEncipheredToUnit(index,
                       DoorCommand(kCmdSetReader2015, Firmware(kFwSetReaderText2015), {reader}));
}

void TGatel2015Form::PingBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  const bool bus = ConnectionMode == cmConfigurator;
  // Ping needs the configurator bus or a direct link to the unit; otherwise it returns silently.
  if (!unit || (!bus && !DirectLink(index))) return;
  const std::int32_t id = UnitList[index].ID;
  Packet packet{};
  PutHead(packet, kPtCommand, id, kPingPacketLength, kCmdPing);
  // The data byte is the address n being asked about, taken from PingEdit and cut to one byte.
  packet[kPktData] = static_cast<std::uint8_t>(ui->PingEdit->value());
  Packet answer{};
  if (bus) {
    // The bus path hands the packet to SendDataFrame without setting a checksum here; the direct
    // path sets it itself.
    SendDataFrame(std::span(packet.data(), kPingPacketLength), kFrameModeShort);
    // The bus wait filters on this unit's ID, while the direct WaitPacket filters only on the
    // answer type.
    if (!WaitBusReply(kPtAnswer, id, kPingAnswerMs, answer.data())) {
      ShowError(kMsgGatelNoAnswer);
      return;
    }
  } else {
    SetPacketChecksum(packet.data());
    SendPacket(packet.data(), kPingPacketLength);
    if (!WaitPacket(kPtAnswer, kPingAnswerMs, answer.data())) {
      ShowError(kMsgGatelNoAnswerDirect);
      return;
    }
  }
  // An answer too short to carry the type is a wrong one too.
  if (answer[kPktCommand] != kPingAnswerCode || !PacketHolds(answer.data(), kPingTypeHigh)) {
    ShowError("Chybná odpověď (0x" + platform::IntToHex(answer[kPktCommand], 2) + ")");
    return;
  }
  // The two type bytes go low byte first; for example 0x05 at byte 6 and 0x01 at byte 7 give
  // 0x0105 = 261.
  const std::int32_t type = answer[kPingTypeLow] | answer[kPingTypeHigh] << 8;
  if (type == 0) {
    ShowError(kMsgUnreachable);
    return;
  }
  // Names the answer's source byte and the type's name, in a box with an Abort button.
  platform::ShowMessage("Odpověď od zařízení " + std::to_string(answer[kPktSource]) +
                            ", typ zařízení je " + DeviceTypeName(type),
                        platform::MsgKind::Information, platform::mbAbort);
}

void TGatel2015Form::ConfigBTBntClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  // The description is checked before any link is opened, so a bad name costs no bus traffic.
  if (!IsBluetoothName(ui->PopisEdit->text().toStdString())) {
    ShowError(kMsgBadBluetoothName);
    return;
  }
  if (!OpenLinkOrTell(LinkNeed::kFtdiConnections, LinkClosed::kTell)) return;
  const std::int32_t id = UnitList[index].ID;
  // The window stays shown (disabled) while the module is set up: hiding it
  // would drop the Bluetooth link the answer comes back on.
  bool done = false;
  // Not const, because Restore is called on it before the result message.
  EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    // A failed bus login returns without a result message and without Restore.
    if (!BusLogin(index)) return;
    std::array<std::uint8_t, kFrameBufferSize> frame{};
    // Only the length and the sub-command are written into the zeroed frame before it goes to
    // SendCmd12.
    frame[kFrameHeaderBusPacket + kPktLength] = kBluetoothSetupLength;
    frame[kFrameHeaderBusPacket + kPktData] = kSubBluetoothSetup;
    done = SendCmd12(frame, id, kAnswerDone, kBluetoothSetupMs);
  } else if (DirectLink(index)) {
    // The result of ObtainAccess is judged from the low four bits of AccessStatus afterwards;
    // below kCommandLevel the command is refused.
    ObtainAccess(index, kCommandLevel);
    if ((AccessStatus & 0x0F) < kCommandLevel) {
      ShowError(kMsgCommandNoPermission);
      return;
    }
    Packet packet{};
    // Sent as a keyed bus command, with the Bluetooth sub-command in the data byte.
    PutHead(packet, kPtCommand, id, kBluetoothSetupLength, kBusCmdKeyed);
    packet[kPktData] = kSubBluetoothSetup;
    SetPacketChecksum(packet.data());
    SendPacket(packet.data(), kBluetoothSetupLength);
    Packet answer{};
    done = ReceiveAnswer(kAnswerDone, id, kBluetoothSetupMs, answer.data());
  } else {
    // Without a link the handler returns with no message and no Restore.
    return;
  }
  // The restore comes before the result message, so the message is not shown while the window is
  // still in its command state.
  command.Restore();
  PlainMessage(done ? kMsgBluetoothDone : kMsgBluetoothFailed);
}

void TGatel2015Form::KvalitaSpojeniBtnClick() {
  // Does nothing when no link-quality form exists.
  if (KvalitaBTForm) KvalitaBTForm->OpenForSelectedUnit(this);
}

void TGatel2015Form::NapovedaR1Click() {
  OpenHelpFile(this, kCommandsHelpFile);
}

void TGatel2015Form::NapovedaRClick() {
  // The page path is the folder, the selected combo text and ".html"; a choice "Vstupy" gives
  // "Help2015\Vstupy.html".
  OpenHelpFile(this, kHelpFolder + ui->RKCB->currentText().toStdString() + kHelpExtension);
}

void TGatel2015Form::NapovedaR2Click() {
  const int tab = ui->PageControl1->currentIndex();
  // The tab's title is used as it stands, so renaming a tab changes which help file it opens.
  OpenHelpFile(this, kHelpFolder + ui->PageControl1->tabText(tab).toStdString() + kHelpExtension);
}
