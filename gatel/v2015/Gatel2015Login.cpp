// Access to a Gatel 2015 unit over USB and Bluetooth, leaving configuration
// mode, unlocking, and the unit's code table: reading, writing, creating and
// its ".CodeTable" files.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "editing/EditorCommand.h"
#include "editing/OpenLink.h"
#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/EncipheredCommand.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "data/Gatel2015Block.h"
#include "editing/WindowPlacement.h"
#include "gatel/shared/GatelCodeTable.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Utf8.h"
#include "ui_Gatel2015Unit.h"

namespace {

constexpr std::int32_t kTableLevel = 5;
constexpr std::int32_t kBusLevelBits = 0x0F;
constexpr std::int32_t kLevelAnswerMs = 150;
constexpr std::int32_t kPasswordAnswerMs = 200;
constexpr std::int32_t kLeaveConfigParameter = 0;
constexpr std::int32_t kBusBlock = 32;
constexpr std::size_t kPasswordBytes = 16;
constexpr std::uint8_t kPasswordPayload = 17;  // the command byte and the password

constexpr char kMsgLeaveFailed[] = "Došlo k chybě při opuštění módu";
constexpr char kMsgUsbOnly[] = "Tato funkce je určena jen pro přístup do Gatel pomocí USB";
constexpr char kMsgUnlockFailed[] = "Chyba při odemykání pomocí hesla";
constexpr char kMsgIncompatible[] = "Nekompatibilní zařízení, nelze provést";
constexpr char kMsgTableReadFailed[] = "Čtení šifrovací tabulky selhalo na adrese ";
constexpr char kMsgDropCipherForRead[] =
    "Před čtením šifrovací tabulky musíte zrušit šifrování. Chcete toto provést";
constexpr char kMsgDropCipherForWrite[] =
    "Pro zápis šifrovací tabulky je nutno zrušit šifrování.\r\nPřejete si zrušit šifrování a "
    "zkusit to znovu?";
constexpr char kMsgNoCardPermission[] = "Nemáte oprávnění pro zápis karet";
constexpr char kMsgTableWriteFailed1[] = "Zápis šifrovací tabulky selhal (1)";
constexpr char kMsgTableWriteFailed2[] = "Zápis šifrovací tabulky selhal (2)";
constexpr char kMsgTableWriteFailed3[] = "Zápis šifrovací tabulky selhal (3)";

using Packet = std::array<std::uint8_t, kPacketBufferSize>;

using platform::ShowError;

bool StopOnError() {
  return CurrentEditorServices() && CurrentEditorServices()->StopOnError();
}

bool AskRetry(std::int32_t id, const char* ending) {
  return platform::ShowMessage("Zařízení " + std::to_string(id) + ending,
                               platform::MsgKind::Confirmation,
                               platform::mbAbort | platform::mbRetry) ==
         platform::ModalResult::mrRetry;
}

void ShowAccess() {
  if (CurrentEditorServices()) CurrentEditorServices()->ShowAccessLevel();
}

// A packet of `type` whose byte 5 is `code` (any code when negative); other
// packets are passed over until the time is up.
bool WaitAnswer(std::uint8_t type, int code, std::int32_t timeoutMs, Packet& packet) {
  const std::uint32_t start = platform::TickCount();
  for (;;) {
    const std::int32_t left = timeoutMs - static_cast<std::int32_t>(platform::MillisecondsSince(start));
    if (left <= 0 || !WaitPacket(type, left, packet.data())) return false;
    if (code < 0 || packet[kAccessCode] == code) return true;
  }
}

// [4, ID, 255, 24, 0, 17, 5, the password's first 16 bytes, sum], in clear.
void SendPasswordPacket(std::int32_t id, const std::string& password) {
  Packet packet{};
  packet[kPktType] = kPtDataBlock;
  packet[kPktDest] = static_cast<std::uint8_t>(id);
  packet[kPktSource] = kPcBusAddress;
  packet[kPktLength] = static_cast<std::uint8_t>(kPktData + 1 + kPasswordBytes + 1);
  packet[kPktCommand] = kPasswordPayload;
  packet[kPktData] = kBusCmdAccess;
  const std::string_view text = platform::Utf8Prefix(password, kPasswordBytes);
  std::copy(text.begin(), text.end(), packet.begin() + kPktData + 1);
  SendBusPacket(packet.data(), kFrameModeShort);
}

}  // namespace

void TGatel2015Form::ConnectCommands() {
  connect(ui->PristupBtn, &QPushButton::clicked, this, [this] { PristupBtnClick(); });
  connect(ui->ZapomenoutBtn, &QPushButton::clicked, this, [this] { ZapomenoutBtnClick(); });
  connect(ui->UnlockButton, &QPushButton::clicked, this, [this] { UnlockButtonClick(); });
  connect(ui->SuperModeBtn, &QPushButton::clicked, this, [this] { SuperModeBtnClick(); });
  connect(ui->PrecistK, &QPushButton::clicked, this, [this] { PrecistKClick(); });
  connect(ui->ZapsatK, &QPushButton::clicked, this, [this] { ZapsatKClick(); });
  connect(ui->VytvoritK, &QPushButton::clicked, this, [this] { VytvoritKClick(); });
  connect(ui->UlozitK, &QPushButton::clicked, this, [this] { UlozitKClick(); });
  connect(ui->OtevritK, &QPushButton::clicked, this, [this] { OtevritKClick(); });
}

// ---- The direct login ---------------------------------------------------------------------

void TGatel2015Form::ObtainAccess(int index, int level) {
  // An index outside UnitList, or no editor services, returns before the link is opened and leaves
  // AccessStatus as it was.
  if (index < 0 || index >= static_cast<int>(UnitList.size()) || !CurrentEditorServices()) return;
  // The held command is kept in a local, so it lasts until the function returns on any path.
  const auto command = HoldEditorDeviceCommand(this);
  ProgressChannel& progress = CurrentProgress();
  // If the link cannot be opened, the progress display is hidden and the login ends without any
  // message.
  if (!OpenLinkOrTell(LinkNeed::kFtdiConnections, LinkClosed::kQuiet)) {
    progress.Hide();
    return;
  }
  // The login dialog's code-table option is enabled only in configurator mode.
  LoginDialog().SetCodeTableEnabled(ConnectionMode == cmConfigurator);
  progress.SetText("Získávám oprávnění");
  // AccessStatus is cleared before the unit is reached, so a return before any answer leaves level
  // 0 rather than a level from an earlier login.
  AccessStatus = 0;
  const std::int32_t id = UnitList[index].ID;

  // OpenUnit is retried while it returns nonzero. Without stop-on-error, the progress display is
  // hidden and the login ends quietly. Otherwise the user chooses between Retry and Abort.
  while (OpenUnit(id) != 0) {
    if (!StopOnError()) {
      progress.Hide();
      return;
    }
    if (!AskRetry(id, " neodpovídá (0). Opakovat?")) return;
  }

  // The entry takes the password and table only once the unit granted access.
  const TSeznamZarizeni& entry = UnitList[index];
  // An empty stored password keeps the AccessPassword already held instead of clearing it.
  if (!entry.Heslo.empty()) AccessPassword = entry.Heslo;
  CurrentCodeTable = EntryCipherTable(entry.CodeTable);
  // Compares the level part of AccessStatus with the asked level. On success it writes the
  // password that worked back into the entry, so the next login with this unit starts from it.
  const auto granted = [&] {
    if ((AccessStatus & kAccessLevelMask) < level) return false;
    UnitList[index].Heslo = AccessPassword;
    return true;
  };

  for (;;) {
    Packet packet{};
    // Each round first asks for the level with no password, so a unit that already grants the
    // level needs none.
    SendCommandNoAnswer(id, kBusCmdAccess, level);
    // Only an answer whose code is kAccessGranted ends this wait. Other short commands are passed
    // over until the 150 ms run out.
    if (!WaitAnswer(kPtShortCommand, kAccessGranted, kLevelAnswerMs, packet)) {
      if (!StopOnError() || !AskRetry(id, " neodpovídá(2). Opakovat?")) return;
      continue;
    }
    // The level is taken from the answer even when it is below the asked level, so the shown level
    // follows what the unit reports.
    AccessStatus = packet[kAccessLevel];
    ShowAccess();
    if (granted()) return;

    // The stored password is sent next. Any short command counts as the answer, but only a granted
    // one updates the level.
    SendPasswordPacket(id, AccessPassword);
    if (WaitAnswer(kPtShortCommand, -1, kPasswordAnswerMs, packet) &&
        packet[kAccessCode] == kAccessGranted) {
      AccessStatus = packet[kAccessLevel];
      ShowAccess();
      if (granted()) return;
    }

    // Pending events are processed before the modal dialog. Accepting it starts another round from
    // the level request. Cancelling it sets the shown level to 0.
    platform::ProcessMessages();
    if (ExecFor(LoginDialog(), this) != QDialog::Accepted) {
      AccessStatus = 0;
      ShowAccess();
      return;
    }
  }
}

// Chooses the login by connection. Configurator and cmGatelUsb use the editor's shared
// ObtainAccess. Gatel 2015 USB, or Bluetooth to a dtGatel2015 entry, uses this form's
// ObtainAccess. Any other mode does nothing once the unit is reached.
void TGatel2015Form::PristupBtnClick() {
  const int index = SelectedIndex();
  if (index < 0 || !CurrentEditorServices()) return;
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator || ConnectionMode == cmGatelUsb) {
    CurrentEditorServices()->ObtainAccess(index, kTableLevel);
  } else if (ConnectionMode == cmGatel2015Usb ||
             (ConnectionMode == cmBluetooth && UnitList[index].Typ == dtGatel2015)) {
    ObtainAccess(index, kTableLevel);
  }
}

// Sends kBusCmdAccess with parameter 0. On the bus the command is answered and a failure is
// reported. On a direct link it is sent without waiting for an answer.
void TGatel2015Form::ZapomenoutBtnClick() {
  const int index = SelectedIndex();
  if (index < 0 || !CurrentEditorServices() ||
      !OpenLinkOrTell(LinkNeed::kFtdiConnections, LinkClosed::kQuiet)) {
    return;
  }
  EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  const std::int32_t id = UnitList[index].ID;
  if (ConnectionMode == cmConfigurator) {
    if (!SendBusCommand(id, kBusCmdAccess, kLeaveConfigParameter)) ShowError(kMsgLeaveFailed);
  } else if (DirectLink(index)) {
    // Over Gatel 2015 USB the link is purged before the command is sent. Over Bluetooth it is not.
    if (ConnectionMode == cmGatel2015Usb) PurgeLink();
    SendCommandNoAnswer(id, kBusCmdAccess, kLeaveConfigParameter);
  }
  // The level goes to 0 whenever the unit was reached, even if the bus command failed.
  AccessStatus = 0;
  ShowAccess();
}

// Over a direct link only, sends the password typed into HesloEdit. A grant ends quietly, and a
// timeout shows the unlock error. A refusal asks for another password, puts it into the field and
// sends it again.
void TGatel2015Form::UnlockButtonClick() {
  if (!OpenLinkOrTell(LinkNeed::kFtdiConnections, LinkClosed::kTell)) return;
  const int index = SelectedIndex();
  if (index < 0 || !CurrentEditorServices()) return;
  if (!DirectLink(index)) {
    ShowError(kMsgUsbOnly);
    return;
  }
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  const std::int32_t id = UnitList[index].ID;
  for (;;) {
    SendPasswordPacket(id, ui->HesloEdit->text().toStdString());
    Packet packet{};
    // The inner loop passes over answers that are neither granted nor refused. Each wait gets its
    // own 200 ms.
    for (;;) {
      if (!WaitAnswer(kPtShortCommand, -1, kPasswordAnswerMs, packet)) {
        ShowError(kMsgUnlockFailed);
        return;
      }
      if (packet[kAccessCode] == kAccessGranted) return;
      if (packet[kAccessCode] == kAccessRefused) break;
    }
    // The input box starts with the password that was just refused.
    std::string password = ui->HesloEdit->text().toStdString();
    if (!platform::CurrentDialogs().InputBox("Špatné heslo", "Zadejte správné heslo", password)) {
      return;
    }
    ui->HesloEdit->setText(QString::fromStdString(password));
  }
}

// A successful SuperModeLogin ends quietly. A failed login on the bus or a direct link falls
// through to the no-permission error. So does a mode that is neither, once the index and services
// check passes.
void TGatel2015Form::SuperModeBtnClick() {
  if (!OpenLinkOrTell(LinkNeed::kFtdiConnections, LinkClosed::kTell)) return;
  const int index = SelectedIndex();
  if (index < 0 || !CurrentEditorServices()) return;
  const EditorCommand command(*this);
  if (ConnectionMode == cmConfigurator) {
    if (SuperModeLogin(index)) return;
  } else if (DirectLink(index)) {
    const DirectUnit unit = ReachUnit(index);
    if (!unit) return;
    if (ConnectionMode == cmGatel2015Usb) PurgeLink();
    if (SuperModeLogin(index)) return;
  }
  ShowError(kMsgCommandNoPermission);
}

// ---- The code table -----------------------------------------------------------------------

void TGatel2015Form::PrecistKClick() {
  // On the bus, the unit must grant level 5 and be unenciphered. While it is enciphered, the user
  // may agree to read the configuration, clear CodedCB and write it back, after which the login is
  // repeated and checked again.
  const int index = SelectedIndex();
  if (index < 0 || !CurrentEditorServices()) return;
  LeaveAutoIButton();
  const EditorCommand command(*this);
  ProgressChannel& progress = CurrentProgress();
  const std::int32_t id = UnitList[index].ID;
  CodeTableArray table{};
  if (ConnectionMode == cmConfigurator) {
    for (;;) {
      CurrentEditorServices()->ObtainAccess(index, kTableLevel);
      // Too low a level ends the configuration and returns without a message.
      if ((AccessStatus & kBusLevelBits) < kTableLevel) {
        AutoEndConfiguration(index);
        return;
      }
      if ((AccessStatus & kAccessEncipheredBit) == 0) break;
      if (platform::ShowMessage(kMsgDropCipherForRead, platform::MsgKind::Confirmation,
                                platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
        AutoEndConfiguration(index);
        return;
      }
      // What the controls hold may not be what the unit holds: the unit's
      // own configuration is read first, so that only the cipher changes.
      PrecistButtonClick();
      // A failed configuration read or write returns here, before the table is read.
      if (!OperationSucceeded) return;
      ui->CodedCB->setChecked(false);
      ZapsatButtonClick();
      if (!OperationSucceeded) return;
    }
  } else if (!DirectLink(index)) {
    ShowError(kMsgIncompatible);
    return;
  }
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetText("Přečíst šifrovací tabulku");
  progress.SetMax(ProgressBar::Gauge1, 100);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.Show();
  // n is compared with kCodeTableSize. A shorter result is shown by appending the number, so a
  // read that stops at 96 ends the message with "96".
  std::int32_t n = 0;
  if (ConnectionMode == cmConfigurator) {
    // The bus read passes mode 0 and blocks of 32 bytes.
    n = ReadUnitBlocksCmd27(id, kCodeTableAddress2015, kCodeTableSize, kBusBlock, 0, table);
  } else {
    const DirectUnit unit = ReachUnit(index);
    if (!unit) return;
    SuperModeLogin(index);  // the read goes on whatever it brings
    n = ReadUnitMemory(id, kCodeTableAddress2015, kCodeTableSize, table);
  }
  if (n < static_cast<std::int32_t>(kCodeTableSize)) {
    platform::ShowMessage(kMsgTableReadFailed + std::to_string(n), platform::MsgKind::None,
                          platform::mbOK);
  } else {
    // The entry's table is replaced only by a complete read. After a short read the old table
    // stays.
    UnitList[index].CodeTable = table;
  }
  progress.Hide();
  // The configuration is ended after both outcomes, on the direct path as well.
  AutoEndConfiguration(index);
}

// Reads the table without logging in at the configurator level. On the bus an enciphered unit is
// refused at once, because the read passes mode 0. On a direct link each try reconnects Bluetooth
// and enters super mode. A short read asks whether to retry. The result is true only when the
// entry received a complete table.
bool TGatel2015Form::ReadCodeTable(int index) {
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return false;
  const bool bus = ConnectionMode == cmConfigurator;
  if (bus && (AccessStatus & kAccessEncipheredBit) != 0) return false;
  if (!bus && !DirectLink(index)) return false;
  const std::int32_t id = UnitList[index].ID;
  ProgressChannel& progress = CurrentProgress();
  for (;;) {
    progress.SetText("Čtu šifrovací tabulku");
    progress.SetBarVisible(ProgressBar::Gauge2, true);
    CodeTableArray table{};
    std::int32_t n = 0;
    if (bus) {
      n = ReadUnitBlocksCmd27(id, kCodeTableAddress2015, kCodeTableSize, kBusBlock, 0, table);
    } else {
      ReconnectBluetooth(index);
      SuperModeLogin(index);
      n = ReadUnitMemory(id, kCodeTableAddress2015, kCodeTableSize, table);
    }
    // Only a complete table reaches the entry. Abort after a short read leaves the old table and
    // returns false.
    if (n >= static_cast<std::int32_t>(kCodeTableSize)) {
      UnitList[index].CodeTable = table;
      return true;
    }
    if (platform::ShowMessage(kMsgTableReadFailed + std::to_string(n) + ". Opakovat?",
                              platform::MsgKind::Confirmation,
                              platform::mbAbort | platform::mbRetry) !=
        platform::ModalResult::mrRetry) {
      return false;
    }
  }
}

// Writes the entry's table. On the bus, level and cipher are handled as in PrecistKClick. The
// table as it stood at the click is kept aside and restored before writing, whatever the loop's
// configuration read and write left in the entry.
void TGatel2015Form::ZapsatKClick() {
  const int index = SelectedIndex();
  if (index < 0 || !CurrentEditorServices()) return;
  LeaveAutoIButton();
  const EditorCommand command(*this);
  const DirectUnit unit = ReachUnit(index);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    const CodeTableArray kept = UnitList[index].CodeTable;
    for (;;) {
      CurrentEditorServices()->ObtainAccess(index, kTableLevel);
      // Too low a level shows the card-permission error and ends the configuration.
      if ((AccessStatus & kBusLevelBits) < kTableLevel) {
        ShowError(kMsgNoCardPermission);
        AutoEndConfiguration(index);
        return;
      }
      if ((AccessStatus & kAccessEncipheredBit) == 0) break;
      if (platform::ShowMessage(kMsgDropCipherForWrite, platform::MsgKind::Warning,
                                platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
        return;
      }
      PrecistButtonClick();
      if (!OperationSucceeded) {
        AutoEndConfiguration(index);
        return;
      }
      ui->CodedCB->setChecked(false);
      ZapsatButtonClick();
      if (!OperationSucceeded) {
        AutoEndConfiguration(index);
        return;
      }
    }
    UnitList[index].CodeTable = kept;
    WriteCodeTable(index);
    AutoEndConfiguration(index);
  } else if (DirectLink(index)) {
    // On a direct link no login happens here, because WriteCodeTable enters super mode itself. The
    // progress display is set up before it.
    ProgressChannel& progress = CurrentProgress();
    progress.SetBarVisible(ProgressBar::Gauge2, false);
    progress.SetText("Zapsat šifrovací tabulku");
    progress.SetMax(ProgressBar::Gauge1, 100);
    progress.SetPosition(ProgressBar::Gauge1, 0);
    progress.Show();
    WriteCodeTable(index);
  }
}

// The configuration area is read into a zeroed image at offset kConfigAddress2015, and the entry's
// table is copied over the image's start. The whole image is then written from
// kCodeTableAddress2015, and on the bus the page is committed. Failures show message 1 for the
// read, 2 for the write and 3 for the commit.
bool TGatel2015Form::WriteCodeTable(int index) {
  // OperationSucceeded stays false on every return except the last one.
  OperationSucceeded = false;
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return false;
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  const std::int32_t id = UnitList[index].ID;
  std::array<std::uint8_t, kConfigImageBytes2015> image{};
  // Every failure hides the progress display before showing its message, and yields false.
  const auto fail = [&](const char* text) {
    progress.Hide();
    ShowError(text);
    return false;
  };
  if (ConnectionMode == cmConfigurator) {
    progress.SetText("Čtu konfiguraci");
    if (ReadUnitBlocksCmd27(id, kConfigAddress2015, kConfigAreaBytes2015, kBusBlock, 0,
                            std::span(image).subspan(kConfigAddress2015)) < kConfigAreaBytes2015) {
      return fail(kMsgTableWriteFailed1);
    }
    // The whole CodeTable is copied over the start of the image, in front of the configuration
    // just read.
    std::ranges::copy(UnitList[index].CodeTable, image.begin());
    progress.SetText("Zapisuji šifrovací tabulku");
    if (WriteUnitBlocksCmd26(id, kCodeTableAddress2015, kConfigImageBytes2015, image) <
        kConfigImageBytes2015) {
      return fail(kMsgTableWriteFailed2);
    }
    // A write that completes is still reported as failure 3 if the unit's page is not committed.
    if (!CommitUnitPage(kPcBusAddress, id, id, 0)) return fail(kMsgTableWriteFailed3);
  } else if (DirectLink(index)) {
    // The login's result is not checked. A refused login shows up as a short read or write.
    SuperModeLogin(index);
    progress.SetText("Čtu šifrovací tabulku");
    if (ReadUnitMemory(id, kConfigAddress2015, kConfigAreaBytes2015,
                       std::span(image).subspan(kConfigAddress2015)) < kConfigAreaBytes2015) {
      return fail(kMsgTableWriteFailed1);
    }
    std::ranges::copy(UnitList[index].CodeTable, image.begin());
    progress.SetText("Zapisuji šifrovací tabulku");
    if (WriteUnitMemory(id, kConfigImageBytes2015, kCodeTableAddress2015, 0, kConfigImageBytes2015,
                        image) < kConfigImageBytes2015) {
      return fail(kMsgTableWriteFailed2);
    }
  } else {
    // Neither bus nor direct link: returns false with no message, and OperationSucceeded is false.
    progress.Hide();
    return false;
  }
  OperationSucceeded = true;
  progress.Hide();
  return true;
}

void TGatel2015Form::VytvoritKClick() {
  // Only delegates when a row is selected and editor services exist.
  if (SelectedIndex() >= 0 && CurrentEditorServices()) CurrentEditorServices()->GenerateCodeTable();
}

void TGatel2015Form::UlozitKClick() {
  // OperationSucceeded follows the save's result, so a caller can check it after the click.
  OperationSucceeded = SaveEntryCodeTable(SelectedIndex());
}

void TGatel2015Form::OtevritKClick() {
  // The result of opening is not used here.
  OpenEntryCodeTable(SelectedIndex());
}
