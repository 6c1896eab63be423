// The single commands of the Gatel 2015 editor: the existence check, the bus
// address, reset, the link test and the help pages.
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QComboBox>
#include <array>

#include "app/EditorCommand.h"
#include "app/KvalitaBTUnit.h"
#include "app/MainUnit.h"
#include "app/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "gatel/Gatel2015Unit.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "ui_Gatel2015Unit.h"

namespace {

// Passed with dtGatel2015 to CheckUnitTypeAndVersion in the bus existence check.
constexpr char kTypeName2015[] = "Přístupový systém v.2";
constexpr char kMsgVersionNotFound[] = "Verze nenalezena...";
constexpr char kMsgIncompatibleFirmware[] = "Nekompatibilní verze firmware zařízení!";
// Joined with the firmware date read over the direct link to make the shown version line.
constexpr char kVersionPrefix[] = "Přístupový systém v.2, verze ";
constexpr char kMsgResetInitFailed[] = "Chyba inicializace cílového zařízení";
constexpr char kMsgResetFailed[] = "Chyba, reset neproveden";

// A help page's file name is this folder plus a combo text or tab caption plus kHelpExtension. For
// example, the caption "Karty" gives "Help2015\Karty.html".
constexpr char kHelpFolder[] = "Help2015\\";
// Fixed page opened by NapovedaR1.
constexpr char kCommandsHelpFile[] = "Help2015\\Prikazy.html";
constexpr char kHelpExtension[] = ".html";

// [1, ID, 255, 7, 0, 11, sum]
constexpr std::size_t kResetPacketLength = 7;

using Packet = std::array<std::uint8_t, kPacketBufferSize>;

// The three boxes differ only in icon and buttons; their results are ignored.
void ErrorBox(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
}

void InformationBox(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Information, platform::mbOK);
}

void PlainMessage(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::None, platform::mbOK);
}

// The head of a 2015 packet: type, unit, the PC, length, 0, command.
void PutHead(Packet& packet, std::uint8_t type, std::int32_t id, std::size_t length,
             std::uint8_t command) {
  // Byte 4 stays 0 from the zeroed Packet, and the sum is added later. The cast keeps only the low
  // 8 bits of id, so 300 becomes 44.
  packet[kPktType] = type;
  packet[kPktDest] = static_cast<std::uint8_t>(id);
  packet[kPktSource] = kPcBusAddress;
  packet[kPktLength] = static_cast<std::uint8_t>(length);
  packet[kPktCommand] = command;
}

}  // namespace

// Both reset buttons share one handler. The three tab help buttons share NapovedaR2Click, which
// picks the page from the current tab. Calling this twice would run each handler twice per click.
void TGatel2015Form::ConnectUnitCommands() {
  connect(ui->ExistujeButton, &QPushButton::clicked, this, [this] { ExistujeButtonClick(); });
  connect(ui->HWIDButton, &QPushButton::clicked, this, [this] { HWIDButtonClick(); });
  connect(ui->ResetBtn, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  connect(ui->ResetBtn2, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  connect(ui->KvalitaSpojeniBtn, &QPushButton::clicked, this, [this] { KvalitaSpojeniBtnClick(); });
  connect(ui->NapovedaR1, &QPushButton::clicked, this, [this] { NapovedaR1Click(); });
  connect(ui->NapovedaR, &QPushButton::clicked, this, [this] { NapovedaRClick(); });
  for (QPushButton* button : {ui->NapovedaR2, ui->NapovedaR4, ui->NapovedaR5}) {
    connect(button, &QPushButton::clicked, this, [this] { NapovedaR2Click(); });
  }
}

// With no selected entry nothing happens, and nothing happens when the link is neither the bus nor
// direct. On the bus the unit's type and name are checked before its version date is read. On a
// direct link an empty date means the read failed.
void TGatel2015Form::ExistujeButtonClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  LeaveAutoIButton();
  const std::int32_t id = UnitList[index].ID;
  if (ConnectionMode == cmConfigurator) {
    // Held until the end of the branch, so it spans the whole exchange.
    const EditorCommand command(*this);
    if (!CheckUnitTypeAndVersion(id, dtGatel2015, kTypeName2015)) return;
    std::int32_t day = 0, month = 0, year = 0;
    if (ReadUnitVersion(id, day, month, year) != brOK) {
      InformationBox(kMsgVersionNotFound);
      return;
    }
    WarnIfFirmwareIncompatible(kMsgIncompatibleFirmware, day, month, year);
  } else if (DirectLink(index)) {
    const EditorCommand command(*this);
    ReconnectBluetooth(index);
    std::string date;
    ReadFirmwareDate(kGenerationGatel2015, date);
    if (date.empty()) {
      ErrorBox(kMsgDataReadFailed);
    } else {
      InformationBox(kVersionPrefix + date);
    }
  }
}

void TGatel2015Form::HWIDButtonClick() {
  // A text that isn't a whole number, or a missing main window, leaves the ID as it was.
  const std::optional<std::int32_t> newId = platform::TryStrToInt(ui->DevIDEdit->text().toStdString());
  if (!newId || !MainForm) return;
  LeaveAutoIButton();
  MainForm->ChangeUnitID(*newId);
}

void TGatel2015Form::ResetBtnClick() {
  const int index = SelectedIndex();
  // Needs both a selected entry and ReopenLinkOr's success.
  if (index < 0 || !ReopenLinkOr(kMsgUsbInterfaceError)) return;
  const std::int32_t id = UnitList[index].ID;
  Packet packet{};
  // One head serves both paths: type, ID, PC address, length 7 and the reset command.
  PutHead(packet, kPtCommand, id, kResetPacketLength, kBusCmdReset);
  if (ConnectionMode == cmConfigurator) {
    const EditorCommand command(*this);
    if (EnterConfigMode(id) != brOK) {
      PlainMessage(kMsgResetInitFailed);
      return;
    }
    // Nothing comes back: the unit starts afresh.
    std::array<std::uint8_t, kFrameHeaderBusPacket + kResetPacketLength> frame{};
    // Only the 7 packet bytes follow the kFrameHeaderBusPacket header bytes; the rest of the
    // 64-byte-style buffer is not sent.
    std::copy_n(packet.begin(), kResetPacketLength, frame.begin() + kFrameHeaderBusPacket);
    BuildBusFrame(frame, kFrameModeAnswer, kResetPacketLength);
    AddFrameChecksum(frame);
    SendFrame(frame.data());
  } else if (DirectLink(index)) {
    const EditorCommand command(*this);
    ReconnectBluetooth(index);
    if (ConnectionMode == cmGatel2015Usb) PurgeLink();
    // Must come after PutHead so the sum covers the finished head.
    SetPacketChecksum(packet.data());
    SendPacket(packet.data(), kResetPacketLength);
    Packet answer{};
    // False when no done answer arrives within kResetAnswerMs.
    if (!ReceiveAnswer(kAnswerDone, id, kResetAnswerMs, answer.data())) PlainMessage(kMsgResetFailed);
  }
}

void TGatel2015Form::KvalitaSpojeniBtnClick() {
  // Does nothing when KvalitaBTForm is not there.
  if (KvalitaBTForm) KvalitaBTForm->OpenForSelectedUnit();
}

void TGatel2015Form::NapovedaR1Click() {
  OpenHelpFile(this, kCommandsHelpFile);
}

void TGatel2015Form::NapovedaRClick() {
  // The page is named after RKCB's current text.
  OpenHelpFile(this, kHelpFolder + ui->RKCB->currentText().toStdString() + kHelpExtension);
}

void TGatel2015Form::NapovedaR2Click() {
  // The page is named after the current tab's caption.
  const int tab = ui->PageControl1->currentIndex();
  OpenHelpFile(this, kHelpFolder + ui->PageControl1->tabText(tab).toStdString() + kHelpExtension);
}
