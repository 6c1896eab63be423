// The first-generation editor's commands: the tab "Příkazy" (clock, door,
// super mode, reset, unlock, backlight), and on the tab "Konfigurace" the
// existence check, the new bus address, the code table and the quick setting
// of a security regime; the help pages.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <array>
#include <optional>

#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/OpenLink.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/UnitMemory.h"
#include "data/UnitTexts.h"
#include "editing/WindowPlacement.h"
#include "gatel/v2015/Gatel2015CardList.h"
#include "gatel/shared/GatelCodeTable.h"
#include "gatel/v1/GatelShared.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v1/PodsvetleniUnit.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "ui_GatelUnit.h"

using namespace gatel1;

namespace {

// Access level that ObtainAccess must reach before the bus clock set and the code table commands.
constexpr std::int32_t kCommandLevel = 5;
// The code table is read from the unit in blocks of this many bytes.
constexpr std::int32_t kCodeTableBlock = 32;

// Bus: short commands 6 (door) and 16 (clock); the clock set is a type-4
// packet [4, unit, 255, 14, 0, 7, 15, second, minute, hour, day, month, year,
// sum] and the clock answer one of the same form whose byte 6 is 16.
constexpr std::int32_t kBusOpenDoor = 6;
constexpr std::int32_t kBusReadClock = 16;
constexpr std::uint8_t kClockSetMark = 15;
constexpr std::size_t kClockBytes = 6;
// The clock packet is the data start, the mark byte, the six clock bytes and one sum byte.
constexpr std::size_t kClockPacketLength = kPktData + 1 + kClockBytes + 1;
// The mark sits at the first data byte, and the six clock values follow it.
constexpr std::size_t kClockMarkAt = kPktData;
constexpr std::size_t kClockValues = kPktData + 1;
constexpr std::int32_t kClockSetReplyMs = 100;
constexpr std::int32_t kClockAnswerMs = 200;
constexpr std::size_t kResetPacketLength = kMinPacketLength;
constexpr std::uint8_t kFirmwareDatePauseMs = 2;
constexpr std::int32_t kUnlockPauseMs = 200;
// This top bit is cleared from the seconds byte of the USB clock answer before it is shown.
constexpr std::uint8_t kClockFlagBit = 0x80;

inline constexpr char kMsgTimeSet[] = "Čas nastaven";
inline constexpr char kMsgTimeSetFailedBus[] = "Nastavení času selhalo";
inline constexpr char kMsgTimeSetFailedUsb[] = "Chyba při nastavení času";
inline constexpr char kMsgTimeReadFailed[] = "Chyba při čtení času";
inline constexpr char kMsgConfiguratorOnly[] =
    "Tato funkce je určena jen pro přístup pomocí konfigurátoru Vorlen";
inline constexpr char kMsgUsbOnly[] = "Tato funkce je určena jen pro přístup do Gatel pomocí USB";
inline constexpr char kMsgBacklightUsbOnly[] = "Tato funkce lze použít jen u USB";
inline constexpr char kMsgVersionNotFound[] = "Verze nenalezena...";
inline constexpr char kMsgTableReadFailed[] = "Čtení kódovací tabulky selhalo na adrese ";
inline constexpr char kMsgTableWriteFailed[] =
    "Chyba při zápisu kódovací tabulky, opakujte ještě jednou";
inline constexpr char kMsgDropCipherForRead[] =
    "Před čtením kódovací tabulky musíte zrušit kódování. Chcete toto provést";
inline constexpr char kMsgDropCipherForWrite[] =
    "Pro zápis kódovací tabulky je nutno zrušit kódování.\r\nPřejete si zrušit kódování a "
    "zkusit to znovu?";
inline constexpr char kMsgLockedSystem[] =
    "Opravdu chcete zablokovaný systém?\r\nTento systém bude přístupný jen po přiložení "
    "opravněné karty,\r\na to musíte udělat u tohoto zařízení. Pokud to opravdu nepotřebujete, "
    "nedělejte to.";
inline constexpr char kMsgNoMasterCard[] =
    "Nemáte definovanou Access nebo Master kartu/iButton.\r\nDále nemůžete pokračovat, protože "
    "si zablokujete systém !!!";

inline constexpr char kHelpCommands[] = "Help\\Prikazy.html";
inline constexpr char kHelpConfiguration[] = "Help\\Konfigurace.html";
inline constexpr char kHelpCards[] = "Help\\Karty.html";
inline constexpr char kHelpFolder[] = "Help\\";

// Bit of Config1 that is cleared when the cipher is dropped for a code table write.
constexpr std::int32_t kConfig1CipherBit = 0x04;

// ---- The security regimes ---------------------------------------------------

// The "Oznamovat" field of a regime.
enum class Announce {
  Zero,            // "0"
  One,             // "1"
  // Only a "0" is replaced by "254"; any other value stays as it is.
  KeepOr254,       // "254" when it was "0"
};

// One regime: the checkbox values, the AccessSelect index, the announce rule, and whether it is
// secured, which decides whether the code table and cipher steps follow the configuration write.
struct Regime {
  const char* name;
  bool oznamId, oznamName, coded, autoOpen, enableAccess, infoSenzor, saveId, saveExt;
  int accessSelect;
  Announce announce;
  bool secured;
};

// ProvestRClick indexes this table with RKCB's current index, so entry i is applied for item i of
// that box.
constexpr Regime kRegimes[] = {
    {"Samostatný systém, nezabezpečeno", false, false, false, true, true, false, true, true, 3,
     Announce::Zero, false},
    {"Samostatný systém, zabezpečeno", false, false, false, true, true, false, false, true, 3,
     Announce::Zero, true},
    {"Samostatný systém, nepřístupný", false, false, false, true, true, false, false, true, 3,
     Announce::Zero, true},
    {"Samostatný systém, nezabezpečený, oznamující", true, true, false, true, true, false, true,
     true, 3, Announce::KeepOr254, false},
    {"Samostatný systém, zabezpečený, oznamující", false, false, false, true, true, false, false,
     true, 3, Announce::KeepOr254, true},
    {"Závislá jednotka, nezabezpečeno, bez logování", true, true, false, false, true, false, false,
     false, 3, Announce::One, false},
    {"Závislá jednotka, zabezpečeno, bez logování", true, true, false, false, true, false, false,
     false, 3, Announce::One, true},
    {"Závislá jednotka, nezabezpečeno, logování", true, true, false, false, true, false, true, true,
     3, Announce::One, false},
    {"Závislá jednotka, zabezpečeno, logování", true, true, false, false, true, false, false, true,
     3, Announce::One, true},
};
// The locked regime asks for confirmation, needs a master or access card, writes the cards first
// and clears EnableAccess when enciphering.
constexpr int kLockedRegime = 2;  // "Samostatný systém, nepřístupný"
// AccessSelect index set in the encipher step of every secured regime.
constexpr int kAlwaysAuthorize = 0;

std::uint8_t Bcd(int value) {
  // The unit takes clock values as BCD bytes.
  return static_cast<std::uint8_t>(ByteToBcd(value));
}

// "d.m.yyyy h:mm:ss", or with `padded` false every number without leading zeros.
std::string ClockText(const std::uint8_t* bcd, bool padded) {
  // Only minutes and seconds are padded. Example: BCD values 5 s, 7 min, 9 h, day 3, month 4, year
  // 24 give "3.4.2024 9:07:05" padded and "3.4.2024 9:7:5" unpadded.
  const auto two = [&](std::int32_t v) {
    return padded && v < 10 ? "0" + std::to_string(v) : std::to_string(v);
  };
  return std::to_string(BcdToByte(bcd[3])) + "." + std::to_string(BcdToByte(bcd[4])) + "." +
         std::to_string(2000 + BcdToByte(bcd[5])) + " " + std::to_string(BcdToByte(bcd[2])) + ":" +
         two(BcdToByte(bcd[1])) + ":" + two(BcdToByte(bcd[0]));
}

// The unit's clock through the configurator: second, minute, hour, day,
// month and year in BCD, or nothing when it did not answer.
std::optional<std::array<std::uint8_t, kClockBytes>> ReadClockBus(std::int32_t id) {
  // A command the bus did not take gives no clock.
  if (!SendBusCommand(id, kBusReadClock, 0)) return std::nullopt;
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  // Data-block replies whose mark is not the clock command are skipped; the wait goes on until a
  // clock answer arrives or a wait of kClockAnswerMs passes without one.
  while (WaitBusReply(kPtDataBlock, id, kClockAnswerMs, packet.data())) {
    if (packet[kClockMarkAt] != kBusReadClock) continue;
    std::array<std::uint8_t, kClockBytes> clock{};
    std::copy_n(packet.begin() + kClockValues, kClockBytes, clock.begin());
    return clock;
  }
  return std::nullopt;
}

void Information(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Information, platform::mbOK);
}

}  // namespace

void TGatelForm::ConnectCommands() {
  // Each button's click is wired to the member handler of this form.
  const auto on = [this](QPushButton* button, void (TGatelForm::*handler)()) {
    connect(button, &QPushButton::clicked, this, handler);
  };
  on(ui->NastavitCasBtn1, &TGatelForm::NastavitCasBtn1Click);
  on(ui->ZjistitCasBtn, &TGatelForm::ZjistitCasBtnClick);
  on(ui->BitBtn1, &TGatelForm::BitBtn1Click);
  on(ui->SuperModeBtn, &TGatelForm::SuperModeBtnClick);
  on(ui->BitBtn2, &TGatelForm::BitBtn2Click);
  on(ui->UnlockButton, &TGatelForm::UnlockButtonClick);
  on(ui->PodsvetleniBtn, &TGatelForm::PodsvetleniBtnClick);
  on(ui->ExistujeButton, &TGatelForm::ExistujeButtonClick);
  on(ui->HWIDButton, &TGatelForm::HWIDButtonClick);
  on(ui->PrecistK, &TGatelForm::PrecistKClick);
  on(ui->ZapsatK, &TGatelForm::ZapsatKClick);
  on(ui->VytvoritK, &TGatelForm::VytvoritKClick);
  on(ui->OtevritK, &TGatelForm::OtevritKClick);
  on(ui->UlozitK, &TGatelForm::UlozitKClick);
  on(ui->ProvestR, &TGatelForm::ProvestRClick);
  on(ui->NapovedaR, &TGatelForm::NapovedaRClick);
  on(ui->NapovedaR1, &TGatelForm::NapovedaR1Click);
  on(ui->NapovedaR2, &TGatelForm::NapovedaR2Click);
  on(ui->NapovedaR3, &TGatelForm::NapovedaR3Click);
  // The filter lets a Ctrl+right-click on this button read the clock instead of setting it.
  ui->NastavitCasBtn1->installEventFilter(this);
}

bool TGatelForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->NastavitCasBtn1 && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Only Ctrl with no other modifier counts; the event is then consumed so that the button does
    // not also act on it.
    if (mouse->button() == Qt::RightButton && mouse->modifiers() == Qt::ControlModifier) {
      NastavitCasBtn1MouseUp();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- The clock -------------------------------------------------------------

void TGatelForm::NastavitCasBtn1Click() {
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  if (!unit || !IsLinkOpen()) return;
  LeaveAutoIButton();
  const platform::DateTimeParts now =
      platform::DecodeDateTime(CurrentEditorServices()->LocalTime());
  // Second, minute, hour, day, month and two-digit year, in the order the unit takes them; e.g.
  // year 2024 becomes 24, sent as BCD.
  const std::array<std::uint8_t, kClockBytes> clock{Bcd(now.second), Bcd(now.minute),
                                                    Bcd(now.hour),   Bcd(now.day),
                                                    Bcd(now.month),  Bcd(now.year % 100)};
  if (ConnectionMode == cmConfigurator) {
    CurrentEditorServices()->ObtainAccess(index, kCommandLevel);
    if (AccessLevel() < kCommandLevel) return;
    const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
    std::array<std::uint8_t, kFrameHeaderBusPacket + kClockPacketLength> frame{};
    std::uint8_t* packet = frame.data() + kFrameHeaderBusPacket;
    // Packet head: data-block type, unit ID as one byte, the PC's bus address, packet length, 0,
    // the count of mark plus values (7), and the clock-set mark.
    const std::uint8_t head[] = {kPtDataBlock, static_cast<std::uint8_t>(id), kPcBusAddress,
                                 kClockPacketLength, 0, kClockBytes + 1, kClockSetMark};
    std::copy(std::begin(head), std::end(head), packet);
    std::copy(clock.begin(), clock.end(), packet + kClockValues);
    // The frame is built first and the checksum is added to it afterwards, then the link is purged
    // and the frame sent.
    BuildBusFrame(frame, kFrameModeShort, kClockPacketLength);
    AddFrameChecksum(frame);
    PurgeLink();
    SendFrame(frame.data());
    std::array<std::uint8_t, kFrameBufferSize> reply{};
    // The success shown is the configurator's report that the frame was sent, awaited up to
    // kClockSetReplyMs.
    const bool sent = WaitConfiguratorReply(kReplySent, kClockSetReplyMs, reply.data());
    // The command's state is restored before any message box opens.
    command.Restore();
    if (sent) {
      Information(kMsgTimeSet);
    } else {
      ErrorBox(kMsgTimeSetFailedBus);
    }
  } else if (ConnectionMode == cmGatelUsb) {
    // On USB the super-mode login comes before the clock request.
    SuperModeLogin();
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    V1Exchange(V1Request(kV1SetClock, clock), answer, kV1ShortMs);
    command.Restore();
    // Byte 0 of the answer decides: a refusal, an acceptance, or anything else (no answer
    // included) as a failure.
    if (answer[0] == kV1Refused) {
      ErrorBox(kMsgNotAllowedMaster);
    } else if (answer[0] == kV1Accepted) {
      Information(kMsgTimeSet);
    } else {
      ErrorBox(kMsgTimeSetFailedUsb);
    }
  }
}

void TGatelForm::NastavitCasBtn1MouseUp() {
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  // This form of the read works only through the configurator; on USB it does nothing.
  if (!unit || ConnectionMode != cmConfigurator || !IsLinkOpen()) return;
  LeaveAutoIButton();
  const auto clock = ReadClockBus(UnitList[static_cast<std::size_t>(index)].ID);
  command.Restore();
  // A unit that does not answer gives no message here, and the time is shown without padding.
  if (clock) PlainMessage("Čas systému je: " + ClockText(clock->data(), false));
}

void TGatelForm::ZjistitCasBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  if (!unit || !IsLinkOpen()) return;
  LeaveAutoIButton();
  if (ConnectionMode == cmConfigurator) {
    const auto clock = ReadClockBus(UnitList[static_cast<std::size_t>(index)].ID);
    command.Restore();
    // A unit that does not answer is said so, as on USB.
    if (!clock) {
      ErrorBox(kMsgTimeReadFailed);
      return;
    }
    PlainMessage("Čas v jednotce je: " + ClockText(clock->data(), true));
  } else if (ConnectionMode == cmGatelUsb) {
    ClearLinkError();
    std::array<std::uint8_t, kV1ClockAnswerLength> answer{};
    V1Exchange(V1Request(kV1ReadClock), answer, kV1ShortMs);
    command.Restore();
    // The answer counts only when its sum matches and the link reported no error.
    if (!V1SumMatches(answer) || !FTErrorText.empty()) {
      ErrorBox(kMsgTimeReadFailed);
      return;
    }
    // The seconds byte is answer[1], and its flag bit would spoil the BCD value.
    answer[1] &= static_cast<std::uint8_t>(~kClockFlagBit);
    PlainMessage("Čas v jednotce je: " + ClockText(answer.data() + 1, true));
  }
}

// ---- Door, super mode, reset, unlock, backlight ------------------------------

void TGatelForm::BitBtn1Click() {
  LeaveAutoIButton();
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    // The door opens without a word, so a command that no unit confirmed
    // must say so: the configurator reports it sent even to an address where
    // no unit is.
    if (!SendBusCommandChecked(UnitList[static_cast<std::size_t>(index)].ID, kBusOpenDoor, 0)) {
      command.Restore();
      ErrorBox(kMsgUnitDoesNotAnswer);
    }
  } else if (ConnectionMode == cmGatelUsb) {
    // On USB the open request is sent without waiting for an answer.
    SendV1(V1Request(kV1OpenDoor));
  }
}

void TGatelForm::SuperModeBtnClick() {
  LeaveAutoIButton();
  EditorCommand command(*this);
  if (!OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kTell, &command)) return;
  const DirectUnit unit(SelectedIndex(), &command);
  if (!unit) return;
  // The login is tried only on the two links that support it; any other mode counts as refused.
  const bool granted =
      (ConnectionMode == cmConfigurator || ConnectionMode == cmGatelUsb) && SuperModeLogin();
  command.Restore();
  if (!granted) ErrorBox(kMsgNoRights);
}

void TGatelForm::BitBtn2Click() {
  LeaveAutoIButton();
  EditorCommand command(*this);
  if (!OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kTell, &command)) return;
  const DirectUnit unit(SelectedIndex(), &command);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    const int index = SelectedIndex();
    if (index < 0) return;
    const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
    // The unit must enter configuration mode before the reset packet is sent.
    if (EnterConfigMode(id) != brOK) {
      command.Restore();
      PlainMessage(kMsgInitFailed);
      return;
    }
    std::array<std::uint8_t, kFrameHeaderBusPacket + kResetPacketLength> frame{};
    std::uint8_t* packet = frame.data() + kFrameHeaderBusPacket;
    // Command packet: command type, unit ID, the PC's bus address, packet length, 0 and the reset
    // command.
    const std::uint8_t head[] = {kPtCommand, static_cast<std::uint8_t>(id), kPcBusAddress,
                                 kResetPacketLength, 0, kBusCmdReset};
    std::copy(std::begin(head), std::end(head), packet);
    BuildBusFrame(frame, kFrameModeAnswer, kResetPacketLength);
    // No reply is awaited after the reset.
    SendFrame(frame.data());
  } else if (ConnectionMode == cmGatelUsb) {
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    // The reset's answer is read but not examined.
    V1Exchange(V1Request(kV1Reset), answer, kV1ShortMs);
  }
}

void TGatelForm::UnlockButtonClick() {
  LeaveAutoIButton();
  {
    EditorCommand command(*this);
    if (!OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kTell, &command)) return;
    const DirectUnit unit(SelectedIndex(), &command);
    if (!unit) return;
  }
  if (ConnectionMode != cmGatelUsb) {
    ErrorBox(kMsgUsbOnly);
    return;
  }
  for (;;) {
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    {
      // Each try takes the command and the unit anew, so both are released before any dialog
      // opens.
      EditorCommand command(*this);
      const DirectUnit unit(SelectedIndex(), &command);
      if (!unit) return;
      std::array<std::uint8_t, kV1KeyBytes> password{};
      const std::string text = ui->HesloEdit->text().toStdString();
      // The password text is cut to kV1KeyBytes bytes.
      std::copy_n(text.begin(), std::min(text.size(), password.size()), password.begin());
      V1Exchange(V1PasswordRequest(password), answer, kV1ShortMs, kUnlockPauseMs);
    }
    // An accepted password ends the loop; an answer that is neither acceptance nor refusal ends it
    // with an error.
    if (answer[0] == kV1Accepted) return;
    if (answer[0] != kV1Refused) {
      ErrorBox("Chyba");
      return;
    }
    std::string text = ui->HesloEdit->text().toStdString();
    // After a refusal the user may enter the password again; a cancel ends the loop, and the new
    // text goes into HesloEdit so that the next try reads it.
    if (!platform::CurrentDialogs().InputBox("Špatné heslo", "Zadejte správné heslo", text)) return;
    ui->HesloEdit->setText(QString::fromStdString(text));
  }
}

void TGatelForm::PodsvetleniBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  LeaveAutoIButton();
  // An open link other than USB is refused; a closed link passes, as the dialog handles the link
  // itself.
  if (IsLinkOpen() && ConnectionMode != cmGatelUsb) {
    platform::ShowMessage(kMsgBacklightUsbOnly, platform::MsgKind::Error, platform::mbOK);
    return;
  }
  const DirectUnit unit(index);
  if (!unit) return;
  // The dialog takes the device for each of its own exchanges.
  if (PodsvetleniForm) ExecFor(*PodsvetleniForm, this);
}

// ---- Existence, address ------------------------------------------------------

void TGatelForm::ExistujeButtonClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  LeaveAutoIButton();
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    // A unit of the wrong type or version ends the check here.
    if (!CheckUnitTypeAndVersion(UnitList[static_cast<std::size_t>(index)].ID, dtGatel,
                                 "Přístupový systém Vorlen")) {
      return;
    }
    const BusResult version =
        ReadUnitVersion(UnitList[static_cast<std::size_t>(index)].ID, day, month, year);
    command.Restore();
    if (version != brOK) {
      Information(kMsgVersionNotFound);
      return;
    }
    WarnIfFirmwareIncompatible("Nekompatibilní verze firmware zařízení!", day, month, year);
  } else if (ConnectionMode == cmGatelUsb) {
    std::array<std::uint8_t, kV1FirmwareDateLength> answer{};
    V1Exchange(V1Request(kV1FirmwareDate), answer, kV1ShortMs, kFirmwareDatePauseMs);
    command.Restore();
    // A valid answer repeats the request code in byte 0.
    if (answer[0] != kV1FirmwareDate) {
      ErrorBox("Čtení dat selhalo");
      // The list is emptied: no line may stay without its entry, and no
      // editor may go on showing one.
      UnitList.clear();
      CurrentEditorServices()->RefreshUnitList();
      CloseEditorForms();
      return;
    }
    // Bytes 1 to 3 are day, month and two-digit year; e.g. 15, 3, 24 give "Verze:15.3.2024".
    const std::int32_t day = answer[1];
    const std::int32_t month = answer[2];
    const std::int32_t year = 2000 + answer[3];
    const std::string version = "Verze:" + std::to_string(day) + "." + std::to_string(month) +
                                "." + std::to_string(year);
    // The version is shown as information only when no incompatibility warning was shown.
    if (!WarnIfFirmwareIncompatible("Nekompatibilní verze firmware (" + version + ")!", day,
                                    month, year, platform::mbOK)) {
      Information("Přístupový systém verze " + version);
    }
  }
}

void TGatelForm::HWIDButtonClick() {
  bool number = false;
  const int id = ui->DevIDEdit->text().toInt(&number);
  // Text that is not a number is ignored without a message.
  if (!number) return;
  LeaveAutoIButton();
  CurrentEditorServices()->ChangeUnitID(id);
}

// ---- The code table ----------------------------------------------------------

int TGatelForm::ConfiguratorCommandStart() {
  // Gives -1 when no entry is selected or the link is not the configurator, telling the user in
  // the second case.
  const int index = SelectedIndex();
  if (index < 0) return -1;
  LeaveAutoIButton();
  if (ConnectionMode != cmConfigurator) {
    ErrorBox(kMsgConfiguratorOnly);
    return -1;
  }
  return index;
}

void TGatelForm::AutoEndOnBus(int index) {
  // The end of configuration mode is sent only when AutoKonec is on and the entry is valid.
  if (AutoKonec() && ValidEntry(index)) {
    SendBusCommand(UnitList[static_cast<std::size_t>(index)].ID, kEndConfigModeCommand,
                   kEndConfigModeLevel);
  }
}

bool TGatelForm::ReadCodeTable(int index) {
  // Reading is refused when the cipher is on or the link is not the configurator.
  if (!ValidEntry(index) || ConnectionMode != cmConfigurator || Enciphered()) return false;
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, true);
  progress.SetText("Čtu kódovací tabulku");
  progress.Show();
  CodeTableArray table{};
  // The read is repeated until the whole table arrives or the user declines; the message gives the
  // number of bytes read.
  for (;;) {
    const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
    const std::int32_t read =
        ReadUnitBlocksCmd27(id, 0, kCodeTableSize, kCodeTableBlock, 0, table);
    if (read >= static_cast<std::int32_t>(kCodeTableSize)) break;
    if (platform::ShowMessage(kMsgTableReadFailed + std::to_string(read) + ". Opakovat?",
                              platform::MsgKind::Confirmation,
                              platform::mbRetry | platform::mbAbort) !=
        platform::ModalResult::mrRetry) {
      return false;
    }
  }
  // The entry's table changes only after a full read.
  UnitList[static_cast<std::size_t>(index)].CodeTable = table;
  return true;
}

bool TGatelForm::WriteCodeTable(int index) {
  OperationSucceeded = false;
  if (!ValidEntry(index)) return false;
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Zapisuji kódovací tabulku");
  progress.Show();
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  const std::int32_t written =
      WriteUnitBlocksCmd26(entry.ID, 0, kCodeTableSize, entry.CodeTable);
  // Success only when the full table size was written; the progress is hidden either way.
  if (written >= static_cast<std::int32_t>(kCodeTableSize)) {
    OperationSucceeded = true;
  } else {
    ErrorBox(kMsgTableWriteFailed);
  }
  progress.Hide();
  return OperationSucceeded;
}

void TGatelForm::PrecistKClick() {
  const int index = ConfiguratorCommandStart();
  if (index < 0) return;
  EditorCommand command(*this);
  // Access must reach kCommandLevel before anything else; without it only the end of configuration
  // is sent.
  CurrentEditorServices()->ObtainAccess(index, kCommandLevel);
  bool read = AccessLevel() >= kCommandLevel;
  // While the cipher is on, each round asks to drop it, writes the configuration with the cipher
  // box cleared and obtains access again; declining ends without a read.
  while (read && Enciphered()) {
    if (!AskYesNo(kMsgDropCipherForRead, platform::MsgKind::Confirmation)) {
      read = false;
      break;
    }
    ui->CodedCB->setChecked(false);
    ZapsatButtonClick();
    CurrentEditorServices()->ObtainAccess(index, kCommandLevel);
    read = AccessLevel() >= kCommandLevel;
  }
  if (read) {
    ProgressChannel& progress = CurrentProgress();
    progress.SetBarVisible(ProgressBar::Gauge2, false);
    progress.SetText("Přečíst kódovací tabulku");
    progress.Show();
    CodeTableArray table{};
    // Unlike ReadCodeTable, this read is tried once, and a short read only reports how many bytes
    // arrived.
    const std::int32_t n = ReadUnitBlocksCmd27(UnitList[static_cast<std::size_t>(index)].ID, 0,
                                               kCodeTableSize, kCodeTableBlock, 0, table);
    progress.Hide();
    if (n >= static_cast<std::int32_t>(kCodeTableSize)) {
      UnitList[static_cast<std::size_t>(index)].CodeTable = table;
    } else {
      PlainMessage(kMsgTableReadFailed + std::to_string(n));
    }
  }
  // The end of configuration is sent whether or not the table was read.
  AutoEndOnBus(index);
}

void TGatelForm::ZapsatKClick() {
  const int index = ConfiguratorCommandStart();
  if (index < 0) return;
  WriteCodeTableToUnit(index);
}

bool TGatelForm::WriteCodeTableToUnit(int index) {
  EditorCommand command(*this);
  OperationSucceeded = false;
  // The entry's table is kept here because the login may replace it.
  const CodeTableArray kept = UnitList[static_cast<std::size_t>(index)].CodeTable;
  bool written = false;
  // Each pass obtains access and checks the cipher; with the cipher off the kept table is written,
  // otherwise the cipher is dropped and the pass repeats.
  for (;;) {
    CurrentEditorServices()->ObtainAccess(index, kCommandLevel);
    if (AccessLevel() < kCommandLevel) {
      ErrorBox(kMsgNoRights);
      break;
    }
    if (!Enciphered()) {
      // The login may have put the table it found into the entry.
      UnitList[static_cast<std::size_t>(index)].CodeTable = kept;
      written = WriteCodeTable(index);
      break;
    }
    if (!AskYesNo(kMsgDropCipherForWrite, platform::MsgKind::Warning)) return false;
    OperationSucceeded = false;
    // The configuration is read from the unit first; its success comes back in OperationSucceeded.
    PrecistButtonClick();
    if (!OperationSucceeded) break;
    ui->CodedCB->setChecked(false);
    // The cipher bit is cleared in the entry as well as in the box before the configuration is
    // written.
    UnitList[static_cast<std::size_t>(index)].Konfigurace.Config1 &= ~kConfig1CipherBit;
    if (!WriteConfiguration(index)) break;
  }
  AutoEndOnBus(index);
  return written;
}

void TGatelForm::VytvoritKClick() {
  // A code table is generated only for a selected entry.
  if (SelectedIndex() >= 0) CurrentEditorServices()->GenerateCodeTable();
}

void TGatelForm::OtevritKClick() {
  OpenEntryCodeTable(SelectedIndex());
}

void TGatelForm::UlozitKClick() {
  // The result is left in OperationSucceeded so that the secured-regime step can read it.
  OperationSucceeded = SaveEntryCodeTable(SelectedIndex());
}

// ---- The security regimes ----------------------------------------------------

bool TGatelForm::HasMasterOrAccessCard(int index) const {
  // The global function is reached with ::, not this member of the same name.
  return ValidEntry(index) && ::HasMasterOrAccessCard(UnitList[static_cast<std::size_t>(index)]);
}

void TGatelForm::ProvestRClick() {
  const int index = ConfiguratorCommandStart();
  if (index < 0) return;
  const int chosen = ui->RKCB->currentIndex();
  // An index outside kRegimes, including -1 for no choice, does nothing.
  if (chosen < 0 || chosen >= static_cast<int>(std::size(kRegimes))) return;
  const Regime& regime = kRegimes[chosen];
  if (chosen == kLockedRegime && !AskYesNo(kMsgLockedSystem, platform::MsgKind::Warning)) return;

  OperationSucceeded = false;
  // The configuration is read from the unit first, and the regime stops when that read did not
  // succeed.
  PrecistButtonClick();
  if (!OperationSucceeded) return;

  // Sets OznamEdit by the regime's announce rule.
  const auto setAnnounce = [&] {
    switch (regime.announce) {
      case Announce::Zero:
        ui->OznamEdit->setText("0");
        break;
      case Announce::One:
        ui->OznamEdit->setText("1");
        break;
      case Announce::KeepOr254:
        if (ui->OznamEdit->text() == "0") ui->OznamEdit->setText("254");
        break;
    }
  };
  // A write that fails (or a tab that does not pass its checks) stops the
  // regime before anything is enciphered.
  const auto writeConfiguration = [&] {
    // The flag is cleared so that only this write's own result is returned.
    OperationSucceeded = false;
    ZapsatButtonClick();
    return OperationSucceeded;
  };
  ui->OznamIDCB->setChecked(regime.oznamId);
  ui->OznamNameCB->setChecked(regime.oznamName);
  ui->CodedCB->setChecked(regime.coded);
  ui->AutoOpenCB->setChecked(regime.autoOpen);
  ui->EnableAccessCB->setChecked(regime.enableAccess);
  ui->InfoSenzorCB->setChecked(regime.infoSenzor);
  ui->SaveIDCB->setChecked(regime.saveId);
  ui->SaveExtCB->setChecked(regime.saveExt);
  ui->AccessSelect->setCurrentIndex(regime.accessSelect);
  // Unsecured regimes set the announce field now; secured ones set it in the encipher step after
  // the code table.
  if (!regime.secured) setAnnounce();
  // Unsecured regimes end after this write.
  if (!writeConfiguration() || !regime.secured) return;

  if (chosen == kLockedRegime) {
    // Without a master or access card the locked regime stops, and its cards are written to the
    // unit before enciphering.
    if (!HasMasterOrAccessCard(index)) {
      ErrorBox(kMsgNoMasterCard);
      return;
    }
    if (!WriteCards(index)) return;
  }

  // The secured steps are passed as callbacks: create, save and write the code table, then
  // encipher.
  RunSecuredRegime(index, {.createTable = [this] { VytvoritKClick(); },
                           .saveTable =
                               [this] {
                                 UlozitKClick();
                                 return OperationSucceeded;
                               },
                           .writeTable = [this, index] { return WriteCodeTableToUnit(index); },
                           .encipher =
                               [&] {
                                 // Enciphering sets AccessSelect to kAlwaysAuthorize, turns the
                                 // cipher on, clears EnableAccess for the locked regime, sets the
                                 // announce field and writes the configuration again.
                                 ui->AccessSelect->setCurrentIndex(kAlwaysAuthorize);
                                 ui->CodedCB->setChecked(true);
                                 if (chosen == kLockedRegime) ui->EnableAccessCB->setChecked(false);
                                 setAnnounce();
                                 writeConfiguration();
                               }});
}

// ---- Help --------------------------------------------------------------------

void TGatelForm::NapovedaRClick() {
  // The help page is named after the regime's text, e.g. "Help\Samostatný systém,
  // zabezpečeno.html".
  OpenHelpFile(this, kHelpFolder + ui->RKCB->currentText().toStdString() + ".html");
}

void TGatelForm::NapovedaR1Click() {
  OpenHelpFile(this, kHelpCommands);
}

void TGatelForm::NapovedaR2Click() {
  OpenHelpFile(this, kHelpConfiguration);
}

void TGatelForm::NapovedaR3Click() {
  OpenHelpFile(this, kHelpCards);
}
