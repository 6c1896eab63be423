// The PN512 editor's card operations: the block upload, the awaited
// operation and its result poll, the record builder, the chip and command
// tabs' handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <string_view>

#include "cards/CardWaits.h"
#include "cards/ChipFields.h"
#include "cards/CteckaPN512Unit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CardProtocol.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "data/KeyFields.h"
#include "data/UnitTexts.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "editing/EditorCommand.h"
#include "editing/FormValues.h"
#include "editing/KeyFieldForm.h"
#include "editing/WindowDisabling.h"
#include "editing/WindowPlacement.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaPN512Unit.h"

namespace {

using platform::ShowError;

// These are the waits after a block frame, in milliseconds: first for the configurator's "sent"
// reply, then for the unit's acknowledgement.
constexpr std::int32_t kBlockSentMs = 100;
constexpr std::int32_t kBlockAckMs = 200;
// Each poll tick listens this long for a result packet, then rearms its timer for the next tick.
constexpr std::int32_t kResultListenMs = 100;
constexpr std::int32_t kPollIntervalMs = 200;
constexpr std::int32_t kBlockFrameMode = 2;
// CheckKeyField uses this byte limit for the access, application and new key fields while the chip
// type is MIFARE; otherwise they get kKeyFieldBytes.
constexpr std::size_t kMifareKeyLimit = 6;

// The two prefixes differ only by a trailing space. The poll puts its timer's prefix in front of
// CardErrorText for a nonzero result code.
constexpr char kErrorPrefixTimer1[] = "Chyba při práci s kartou:";
constexpr char kErrorPrefixTimer2[] = "Chyba při práci s kartou: ";
constexpr char kMsgNoNamePacket[] = "Chyba při čtení jména karty";
constexpr char kMsgFormatQuestion[] =
    "Tento příkaz nefunguje správně z neznámých důvodů, může zablokovat kartu, chcete pokračovat";
constexpr char kMsgBadScheme[] = "Chybně zadané nové ověření karty (1-255)";
constexpr char kPermissionFilter[] = "Textový soubor|*.txt";
constexpr char kPermissionExt[] = "txt";
// A file too large to be a list of names is not read.
constexpr char kMsgNotPermissionFile[] = "Soubor neobsahuje jména povolení";
constexpr char kPermissionNamesUnchanged[] = "Jména povolení zůstala beze změny.";

// The chip operations of the command tab: what the start's failure and the
// success say.
struct CardOperationTexts {
  std::uint8_t code;
  const char* startFailed;
  const char* success;  // none: the result is shown on the chip tab
};
// Entries are looked up by operation code. The start-failure text is shown when the unit does not
// confirm the start, and the success text when Timer1's poll gets a zero result code.
constexpr CardOperationTexts kOperations[] = {
    {kOpReadRecord, "Nepotvrzen příkaz pro čtení čipu", nullptr},
    {kOpReadName, "Nepotvrzen příkaz pro čtení jména", nullptr},
    {kOpCreateRecord, "Nepotvrzen příkaz pro vytvoření záznamu", "Záznam vytvořen"},
    {kOpChangeRecord, "Nepotvrzen příkaz pro změnu záznamu", "Záznam změněn"},
    {kOpChangeName, "Nepotvrzen příkaz pro změnu jména", "Jméno změněno"},
    {kOpChangeCardKey, "Nepotvrzen příkaz pro změnu klíče karty", "Hlavní klíč je kartě změněn"},
    {kOpDeleteApplication, "Nepotvrzen příkaz pro smazání aplikace", "Aplikace odstraněna"},
    {kOpDeleteFile, "Nepotvrzen příkaz pro smazání souboru", "Soubor odstraněn"},
    {kOpFormatChip, "Nepotvrzen příkaz pro smazání aplikace", "Čip naformátován"},
};

// The search is linear. An unknown code falls back to the first entry, the record read.
const CardOperationTexts& Operation(std::uint8_t code) {
  for (const CardOperationTexts& operation : kOperations) {
    if (operation.code == code) return operation;
  }
  return kOperations[0];
}

// Gives one half of the record, kRecordHalfBytes long. The record goes to the unit as two blocks,
// at offset 0 and at kRecordHalfBytes.
std::span<const std::uint8_t> RecordHalf(const RecordBlockArray& record, std::size_t offset) {
  return std::span<const std::uint8_t>(record).subspan(offset, kRecordHalfBytes);
}

// The doubled DES keys of the record and name operations.
bool BasicDesKeys(const ParamBlockArray& param) {
  // Reads the two ParamBlock bytes that BuildCardRecord and the MIFARE helpers write: the scheme
  // byte and the card key type byte.
  return param[kParamAuthentication] == kAuthBasic && param[kParamCardKeyType] == 1;
}

}  // namespace

// ---- The protocol --------------------------------------------------------------------

bool TCteckaPN512Form::SendReaderBlock(std::uint8_t address, std::uint8_t block,
                                       std::uint8_t offset, std::span<const std::uint8_t> data) {
  // The check value is taken over the data as passed in. The unit's acknowledgement must carry the
  // same value in its data byte.
  const std::uint8_t check = BlockCheckValue(data);
  // The session's own key: between the ticks of a flow another window may
  // have logged in to another unit.
  const SessionKeyArray& key = Session.LoginSessionKey;
  // Random bytes are added only at the enciphered login level. At every other level the packet is
  // built without them.
  std::optional<std::array<std::uint8_t, kBlockRandomBytes>> random;
  if (LoginLevel == kReaderEncipheredLevel) random = BlockRandomBytes(data, key);
  std::vector<std::uint8_t> packet = BuildBlockPacket(address, block, offset, data, random, key);
  SendDataFrame(packet, kBlockFrameMode);
  // One buffer serves both waits. It is cleared in between, so a byte left from the configurator's
  // reply cannot pass for the unit's command or check value.
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  if (!WaitConfiguratorReply(kReplySent, kBlockSentMs, reply.data())) {
    ShowError("Zařízení neodpovídá");
    return false;
  }
  reply.fill(0);
  // The second wait is for the unit's own short-command reply from the same bus address.
  if (!WaitBusReply(kPtShortCommand, address, kBlockAckMs, reply.data())) {
    ShowError("Zařízení nepotvrdilo zápis pro " + std::to_string(block));
    return false;
  }
  // An acknowledgement of another command is rejected, and the message shows both the received and
  // the expected code.
  if (reply[kPktCommand] != kCmdReaderBlock) {
    ShowError("Zařízení odpovědělo chybně:" + std::to_string(reply[kPktCommand]) +
              " mělo být:" + std::to_string(kCmdReaderBlock));
    return false;
  }
  if (reply[kPktData] != check) {
    ShowError("Chyba kontrolního součtu (je " + std::to_string(reply[kPktData]) + " má být " +
              std::to_string(check) + ")");
    return false;
  }
  return true;
}

// Returns false only when a repeated login fails. If eight logins still give no session key that
// carries the block, it returns true and the upload goes ahead.
bool TCteckaPN512Form::EnsureSessionCarries(std::int32_t address,
                                            std::span<const std::uint8_t> parameters) {
  // Each login brings a new session key from the reader; one in six cannot
  // carry the parameter block, so after this many the reader's check value
  // is left to tell.
  constexpr int kLogins = 8;
  // Each pass logs in again with the stored session password and checks the new session key once
  // more.
  for (int login = 0; login < kLogins && LoginLevel == kReaderEncipheredLevel &&
                      !SessionCarriesBlock(parameters, Session.LoginSessionKey);
       ++login) {
    if (RequestAccess(address, Session.LoginPassword, true) == 0) return false;
  }
  return true;
}

// Every parameter block gets its session check before any block is sent, so a failed re-login
// stops the upload with nothing written. After that, the blocks go out in list order and the first
// failure ends the upload.
bool TCteckaPN512Form::SendReaderBlocks(std::int32_t address, std::span<const CardBlock> blocks) {
  for (const CardBlock& block : blocks) {
    if (block.number == kBlockParameters && !EnsureSessionCarries(address, block.data))
      return false;
  }
  for (const CardBlock& block : blocks) {
    if (!SendReaderBlock(static_cast<std::uint8_t>(address), block.number, block.offset,
                         block.data)) {
      return false;
    }
  }
  return true;
}

bool TCteckaPN512Form::StartReaderOperation(std::int32_t address, std::uint8_t code) {
  return SendBusCommand(address, kCmdStartOperation, code);
}

// Records what the poll has to match: the address, the operation and the start time. It takes the
// device-command hold, shows the chip progress and starts the given timer. The window then stays
// disabled until EndReaderWait.
void TCteckaPN512Form::AwaitReaderOperation(std::int32_t address, std::uint8_t code,
                                            QTimer* timer) {
  // A stopped operation's timer may still be listening.
  Timer1->stop();
  Timer2->stop();
  AwaitedAddress = address;
  AwaitedOperation = code;
  OperationStart = platform::TickCount();
  // The hold is taken only when none is held, so a second await keeps the first hold instead of
  // taking another.
  if (!readerWait_) readerWait_ = HoldEditorDeviceCommand(this);
  ShowChipOperationProgress(CurrentProgress());
  timer->start(kPollIntervalMs);
  DisableWindowOnly(*this);
}

// Clearing AwaitedOperation makes a later tick that finds the progress window hidden skip the Stop
// command.
void TCteckaPN512Form::EndReaderWait() {
  AwaitedAddress = 0;
  AwaitedOperation = 0;
  setEnabled(true);
  if (readerWaitFocus_) readerWaitFocus_->Restore();
  readerWaitFocus_.reset();
  readerWait_.reset();
}

// kind selects the message: silent, error, 0 for a warning, information, or a confirmation for any
// other value. The wait ends and both timers stop before any message appears, so no tick runs
// while the dialog is open.
void TCteckaPN512Form::FinishReaderOperation(int kind, const std::string& text) {
  EndReaderWait();
  Timer1->stop();
  Timer2->stop();
  CurrentProgress().Hide();
  switch (kind) {
    case kFinishSilent:
      return;
    case kFinishError:
      ShowError(text);
      return;
    case 0:
      platform::ShowMessage(text, platform::MsgKind::Warning, platform::mbOK);
      return;
    case kFinishInformation:
      platform::ShowMessage(text, platform::MsgKind::Information, platform::mbOK);
      return;
    default:
      platform::ShowMessage(text, platform::MsgKind::Confirmation, platform::mbOK);
      return;
  }
}

// Each tick stops both timers first and rearms only its own. A tick that finishes or ends the wait
// therefore leaves no timer running.
void TCteckaPN512Form::PollReaderResult(QTimer* timer, const std::string& errorPrefix,
                                        const ResultHandler& success) {
  // Its exchange would fall between another command's frames.
  if (!readerWait_ && DeviceCommandBusy()) return;
  Timer2->stop();
  timer->stop();
  RunAsDeviceCommand(this, [&] {
    ProgressChannel& progress = CurrentProgress();
    if (!progress.Visible()) {
      // If the unit does not confirm the Stop, the progress window is shown again and the next
      // tick tries once more.
      if (AwaitedOperation != 0 && !SendBusCommand(AwaitedAddress, kCmdStopOperation, 0)) {
        progress.Show();
        timer->start(kPollIntervalMs);
        return;
      }
      EndReaderWait();
      // The Stop that hid the progress window came between two ticks, outside
      // any work that would give the screen back to this editor.
      if (isVisible()) ActivateWhenOnScreen(this);
    }
    std::array<std::uint8_t, kFrameBufferSize> packet{};
    // When no packet comes within kResultListenMs, or ParseOperationResult rejects the packet, the
    // tick falls through to the gauge.
    if (WaitBusReply(kPtDataBlock, AwaitedAddress, kResultListenMs, packet.data())) {
      if (const auto result = ParseOperationResult(packet)) {
        // A result for another operation ends the wait, and the message shows that operation's
        // code as two hex digits.
        if (result->operation != AwaitedOperation) {
          FinishReaderOperation(kFinishError,
                                "Nevyžádaná odpověď 0x" + platform::IntToHex(result->operation, 2));
          return;
        }
        // A nonzero result code ends the wait with the timer's prefix and the card's error text.
        if (result->code != 0) {
          FinishReaderOperation(kFinishError, errorPrefix + CardErrorText(result->code));
          return;
        }
        // A handler that returns true has already ended the wait. False, or no handler at all,
        // keeps polling as though no packet had come.
        if (success && success(*result)) return;
      }
    }
    // When the gauge gives false, the wait ends without a message and the progress window hides.
    if (!AdvanceChipOperationGauge(progress, OperationStart)) {
      EndReaderWait();
      progress.Hide();
      return;
    }
    timer->start(kPollIntervalMs);
  });
}

// Timer1 serves the command tab's operations and ends them through Timer1Success. Timer2 uses the
// handler installed in ConnectCardTools.
void TCteckaPN512Form::Timer1Timer() {
  PollReaderResult(Timer1, kErrorPrefixTimer1,
                   [this](const OperationResult& result) { return Timer1Success(result); });
}

void TCteckaPN512Form::Timer2Timer() {
  PollReaderResult(Timer2, kErrorPrefixTimer2, SimpleChipResult);
}

// Returning false keeps the poll running. Every case handled here ends the wait itself before
// returning true.
bool TCteckaPN512Form::Timer1Success(const OperationResult& result) {
  switch (result.operation) {
    case kOpReadRecord: {
      // A record that cannot be decoded returns false, so polling goes on as though no packet had
      // come.
      const auto record = ResultRecord(result, Session.LoginSessionKey);
      if (!record) return false;
      ShowCardRecord(*record);
      ui->JmenoUzivateleEdit->clear();
      // The name arrives in a separate packet from the same unit. If it does not come, the read
      // ends with an error, but the record already shown stays and the name field stays empty.
      const std::optional<std::string> name = AwaitNamePacket(AwaitedAddress);
      if (!name) {
        FinishReaderOperation(kFinishError, kMsgNoNamePacket);
        return true;
      }
      ui->JmenoUzivateleEdit->setText(QString::fromStdString(*name));
      FinishReaderOperation(kFinishSilent, {});
      ui->PageControl1->setCurrentWidget(ui->CipSheet);
      return true;
    }
    case kOpReadName:
      ui->JmenoUzivateleEdit->setText(QString::fromStdString(ResultName(result)));
      FinishReaderOperation(kFinishSilent, {});
      ui->PageControl1->setCurrentWidget(ui->CipSheet);
      ui->JmenoUzivateleEdit->setFocus();
      ui->JmenoUzivateleEdit->selectAll();
      return true;
    case kOpCreateRecord:
    case kOpDeleteApplication:
    case kOpDeleteFile:
    case kOpChangeCardKey:
    case kOpFormatChip:
    case kOpChangeRecord:
    case kOpChangeName:
      // The success text comes from the operation table, and every code in this group has a
      // success text there.
      FinishReaderOperation(kFinishInformation, Operation(result.operation).success);
      return true;
    default:
      return false;
  }
}

void TCteckaPN512Form::ShowCardRecord(std::span<const std::uint8_t, kRecordReadBytes> record) {
  const CardRecordValues values = UnpackCardRecord(record);
  ShowKeyBytes(ui->PevnaCipMemo, ui->PevnaCipGroup, values.fixed);
  for (int row = 0; row < ui->MaskaSG->rowCount(); ++row) {
    // Mask rows count from 1: grid row 0 reads mask row 1.
    const bool allowed = MaskRowAllowed(values.mask, static_cast<std::size_t>(row) + 1);
    SetPermissionCell(ui->MaskaSG, row, kPermissionAllowColumn,
                      allowed ? kPermissionTicked : kPermissionUnticked);
  }
  // The days are shown through DayMaskToText; BuildCardRecord reads the edit back through
  // DaysFromText.
  ui->PovoleneDnyEdit->setText(QString::fromStdString(DayMaskToText(values.days)));
  ui->OdHodEdit->setText(QString::number(values.fromHour));
  ui->OdMinEdit->setText(QString::number(values.fromMinute));
  ui->DoHodEdit->setText(QString::number(values.toHour));
  ui->DoMinEdit->setText(QString::number(values.toMinute));
  ui->RozsahOdEdit->setText(QString::number(values.rangeFrom));
  ui->RozsahDoEdit->setText(QString::number(values.rangeTo));
}

// ---- The record builder ---------------------------------------------------------------

bool TCteckaPN512Form::MifareChip() const {
  // Index 0 of the chip-type list counts as MIFARE, and every other entry is treated as the other
  // chip type.
  return ui->TypCipuCB->currentIndex() == 0;
}

// Moves the parameters from the record to the name: four blocks further on MIFARE, or the next
// file otherwise. Example: address 4 becomes 8. It adds to what BuildCardRecord last wrote, so it
// has to follow a build and run once for each build.
void TCteckaPN512Form::ApplyNameLocation() {
  if (MifareChip()) {
    ParamBlock[kParamAddress] = static_cast<std::uint8_t>(ParamBlock[kParamAddress] + 4);
  } else {
    ParamBlock[kParamFile] = static_cast<std::uint8_t>(ParamBlock[kParamFile] + 1);
  }
}

// parts selects which fields are read and checked. The first invalid field focuses its control,
// with its page, and returns false. Fields read before it keep their new values in ParamBlock and
// the key blocks.
bool TCteckaPN512Form::BuildCardRecord(unsigned parts, FixedPartForm fixedPart) {
  constexpr auto kFocus = FieldFocus::WithPage;
  const bool create = parts & cpCreate;
  const bool mifare = MifareChip();
  CardRecordValues values;
  // Record values are gathered only when parts includes cpCreate.
  if (create) {
    if (!ReadKeyField(ui->PevnaCipMemo, ui->PevnaCipGroup, "Pevná část", values.fixed,
                      fixedPart == FixedPartForm::WithLengthByte, kFocus)) {
      return false;
    }
    // Each time field is range-checked and written through its reference into values. Hours may go
    // up to 24 and minutes up to 59.
    const struct {
      QLineEdit* edit;
      std::int32_t max;
      const char* caption;
      std::uint8_t& value;
    } times[] = {
        {ui->OdHodEdit, 24, "Časové omezení vstupu od (hodin)", values.fromHour},
        {ui->OdMinEdit, 59, "Časové omezení vstupu od (minut)", values.fromMinute},
        {ui->DoHodEdit, 24, "Časové omezení vstupu do (hodin)", values.toHour},
        {ui->DoMinEdit, 59, "Časové omezení vstupu do (minut)", values.toMinute},
    };
    for (const auto& time : times) {
      std::int32_t value = 0;
      if (!ReadIntField(time.edit, 0, time.max, time.caption, value, kFocus)) return false;
      time.value = static_cast<std::uint8_t>(value);
    }
    std::int32_t from = 0;
    std::int32_t to = 0;
    if (!ReadIntField(ui->RozsahOdEdit, 0, 65535, "Rozsah od", from, kFocus) ||
        !ReadIntField(ui->RozsahDoEdit, 0, 65535, "Rozsah do", to, kFocus)) {
      return false;
    }
    values.rangeFrom = static_cast<std::uint16_t>(from);
    values.rangeTo = static_cast<std::uint16_t>(to);
    // The days and the mask are taken without a field check here; an oversized grid is reported by
    // PermissionMask itself.
    values.days = DaysFromText(ui->PovoleneDnyEdit->text().toStdString());
    values.mask = PermissionMask(ui->MaskaSG);
  }
  // An empty key typed as text on a MIFARE chip is the transport key.
  auto readKey = [&](QPlainTextEdit* memo, QGroupBox* choice, const char* caption,
                     CardKeyBlock& key, bool mifareDefault) {
    if (!ReadKeyField(memo, choice, caption, key, false, kFocus)) return false;
    // Only when the choice is not index 1 does an empty field become the transport key. An empty
    // field at index 1 keeps what ReadKeyField read.
    if (mifareDefault && mifare && KeyChoiceIndex(choice) != 1 && memo->toPlainText().isEmpty()) {
      key = MifareDefaultKey();
    }
    return true;
  };
  if ((parts & (cpFormat | cpDelete | cpNewKey)) &&
      !readKey(ui->CipKlicMemo, ui->CipKlicGroup, "Přístupový klič ke kartě", AccessKeyBlock,
               false)) {
    return false;
  }
  // A MIFARE format authenticates with the application key, so it reads it too.
  if ((parts & (cpRead | cpCreate | cpDelete) || (parts & cpFormat && mifare)) &&
      !readKey(ui->AppKlicMemo, ui->AppKlicGroup, "Přístupový klič k aplikaci", AppKeyBlock,
               true)) {
    return false;
  }
  if ((parts & (cpCreate | cpNewKey)) &&
      !readKey(ui->NovyKlicMemo, ui->NovyKlicGroup, "Nový klič k aplikaci", NewKeyBlock, true)) {
    return false;
  }
  // List entries 0 to 2 map to the three schemes in order. Anything else has to be a typed number
  // from 1 to 255, which is stored as it is.
  static constexpr std::uint8_t kSchemes[] = {kAuthBasic, kAuthIso, kAuthAes};
  const int scheme = ComboItemIndex(ui->AuthenticationSchemeCipCB);
  if (scheme >= 0 && scheme < 3) {
    ParamBlock[kParamAuthentication] = kSchemes[scheme];
  } else {
    const auto typed = ReadPascalInt(ui->AuthenticationSchemeCipCB->currentText().toStdString());
    if (!typed || *typed < 1 || *typed > 255) {
      ShowError(kMsgBadScheme, platform::mbOK);
      FocusInvalidControl(ui->AuthenticationSchemeCipCB);
      return false;
    }
    ParamBlock[kParamAuthentication] = static_cast<std::uint8_t>(*typed);
  }
  // A typed key type of 255 would wrap to 0.
  std::int32_t keyType = 0;
  if (!GetComboValueInRange(ui->AuthenticationKeyCipCB, 1, 254, keyType, "Typ klíče karty")) {
    return false;
  }
  // The stored type is the list value plus one: a value of 1 is stored as 2, and 254 as 255.
  ParamBlock[kParamCardKeyType] = static_cast<std::uint8_t>(keyType + 1);
  // The changed key number and the new key type are kept in members, not in ParamBlock.
  // ZmenitKlicKartyBtnClick writes them into the block later.
  if (parts & (cpRead | cpCreate | cpNewKey)) {
    std::int32_t changed = 0;
    std::int32_t newType = 0;
    if (!ReadIntField(ui->MeneneCisloKliceEdit, 0, 255, "Měněné číslo klíče", changed, kFocus)) {
      return false;
    }
    ChangedKeyNo = changed;
    if (!GetComboValueInRange(ui->AuthenticationKeyNewCB, 1, 254, newType, "Typ klíče aplikace")) {
      return false;
    }
    NewKeyType = newType + 1;
  }
  if (parts & (cpRead | cpCreate | cpDelete)) {
    std::int32_t address = 0;
    std::int32_t application = 0;
    std::int32_t file = 0;
    if (!ReadIntField(ui->CipAddressEdit, 0, 255, "Adresa", address, kFocus)) return false;
    ParamBlock[kParamAddress] = static_cast<std::uint8_t>(address);
    if (!ReadIntField(ui->CisloAplikaceEdit, 1, 16777215, "Číslo aplikace", application, kFocus)) {
      return false;
    }
    // The application number takes three bytes, most significant first: 0x123456 is stored as
    // 0x12, 0x34, 0x56.
    ParamBlock[kParamApplication] = static_cast<std::uint8_t>(application >> 16);
    ParamBlock[kParamApplication + 1] = static_cast<std::uint8_t>(application >> 8);
    ParamBlock[kParamApplication + 2] = static_cast<std::uint8_t>(application);
    if (!ReadIntField(ui->FileCipEdit, 0, 255, "Soubor", file, kFocus)) return false;
    ParamBlock[kParamFile] = static_cast<std::uint8_t>(file);
  }
  if (parts & (cpRead | cpCreate | cpDelete | cpNewKey)) {
    std::int32_t keyNo = 0;
    if (!ReadIntField(ui->KeyCipEdit, 0, 255, "Číslo klíče", keyNo, kFocus)) return false;
    ParamBlock[kParamKeyNo] = static_cast<std::uint8_t>(keyNo);
    ParamBlock[kParamZero] = 0;
  }
  if (create) {
    std::int32_t keys = 0;
    if (!ReadIntField(ui->PocetKlicuCipEdit, 1, 16, "Počet klíčů", keys, kFocus)) return false;
    ParamBlock[kParamKeyCount] = static_cast<std::uint8_t>(keys);
    std::uint8_t settings = 0;
    const QCheckBox* settingBoxes[] = {ui->Cfg0CB, ui->Cfg1CB, ui->Cfg2CB, ui->Cfg3CB};
    // Checkbox i sets bit i, so ticking Cfg0 and Cfg2 gives 0x05.
    for (int bit = 0; bit < 4; ++bit) {
      if (settingBoxes[bit]->isChecked()) settings = static_cast<std::uint8_t>(settings | 1 << bit);
    }
    ParamBlock[kParamKeySettings] = settings;
    ParamBlock[kParamFileCommunication] = kRecordFileCommunication;
    ParamBlock[kParamFileRights] = 0;
    ParamBlock[kParamFileRights + 1] = 0;
    std::uint8_t options = 0;
    const QCheckBox* optionBoxes[] = {ui->VytvoritAplikaciCB, ui->VytvoritSouborCB,
                                      ui->ZmenitKlicCB};
    // Creating the application sets bit 0, creating the file sets bit 1, and changing the key sets
    // bit 2.
    for (int bit = 0; bit < 3; ++bit) {
      if (optionBoxes[bit]->isChecked()) options = static_cast<std::uint8_t>(options | 1 << bit);
    }
    ParamBlock[kParamOptions] = options;
    // NameBlock and RecordBlock are packed only when parts includes cpCreate.
    NameBlock = NameBlockFromText(ui->JmenoUzivateleEdit->text().toStdString());
    RecordBlock = PackCardRecord(values);
  }
  return true;
}

// ---- The command tab -------------------------------------------------------------------

void TCteckaPN512Form::RunCardOperation(unsigned parts, const std::function<void()>& variants,
                                        const std::function<std::vector<CardBlock>()>& blocks,
                                        std::uint8_t code) {
  // A failed field check stops the operation here, before any login or bus traffic. Timer1 polls
  // every operation of the command tab.
  if (!BuildCardRecord(parts)) return;
  StartCardOperation(variants, blocks, code, Operation(code).startFailed, Timer1);
}

void TCteckaPN512Form::StartCardOperation(const std::function<void()>& prepare,
                                          const std::function<std::vector<CardBlock>()>& blocks,
                                          std::uint8_t code, const char* startFailed,
                                          QTimer* timer) {
  // The steps run in order: hardware check, login, prepare, block upload, start. Prepare runs only
  // after a successful login, so its ParamBlock changes happen only for a run that goes ahead.
  if (!CheckSelectedHardware(cmConfigurator)) return;
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry) return;
  const std::int32_t address = entry->ID;
  EditorCommand command(*this);
  LoginLevel = CardToolsLogin(address, true);
  // A login level of 0 means no access. The login was asked to show its own errors.
  if (LoginLevel == 0) return;
  if (prepare) prepare();
  // SendReaderBlock shows its own message when it fails, so none is added here.
  if (blocks && !SendReaderBlocks(address, blocks())) return;
  if (!StartReaderOperation(address, code)) {
    // A failed start restores the command at once. A successful start hands it over to the wait,
    // and EndReaderWait restores the focus.
    command.Restore();
    ShowError(startFailed);
    return;
  }
  // Started within the command, the wait's progress window stays over this
  // editor, in front of it, until the ticks end the wait.
  readerWaitFocus_ = command.HandOver();
  AwaitReaderOperation(address, code, timer);
}

// Only the application and new keys are doubled; the access key stays single.
void TCteckaPN512Form::DoubleBasicDesKeys() {
  if (!BasicDesKeys(ParamBlock)) return;
  DoubleDesKey(AppKeyBlock);
  DoubleDesKey(NewKeyBlock);
}

// On MIFARE the new key becomes a sector trailer and the card key type byte is cleared. On other
// chips it returns false, so the caller can take its own path.
bool TCteckaPN512Form::MifareNewKeyAsTrailer() {
  if (!MifareChip()) return false;
  MakeSectorTrailer(NewKeyBlock);
  ParamBlock[kParamCardKeyType] = 0;
  return true;
}

// On MIFARE the application key is copied into the access key slot, and the card key type byte is
// cleared.
void TCteckaPN512Form::MifareAccessByAppKey() {
  if (!MifareChip()) return;
  AccessKeyBlock = AppKeyBlock;
  ParamBlock[kParamCardKeyType] = 0;
}

namespace {
using Blocks = std::vector<CardBlock>;
}

void TCteckaPN512Form::PrecistCipBtnClick() {
  RunCardOperation(
      cpRead, nullptr,
      [this] {
        // The parameters go first, and the application key goes in the access-key slot.
        return Blocks{{kBlockParameters, ParamBlock}, {kBlockAccessKey, AppKeyBlock}};
      },
      kOpReadRecord);
}

// Prepare runs after BuildCardRecord, so the name offset is applied once to the values just built.
void TCteckaPN512Form::PrecitstJmenoBtnClick() {
  RunCardOperation(
      cpRead, [this] { ApplyNameLocation(); },
      [this] {
        return Blocks{{kBlockParameters, ParamBlock}};
      },
      kOpReadName);
}

void TCteckaPN512Form::VytvoritZaznamBtnClick() {
  RunCardOperation(
      cpAll,
      [this] {
        // The trailer conversion clears the card key type, so on MIFARE BasicDesKeys is false and
        // no doubling follows.
        MifareNewKeyAsTrailer();
        DoubleBasicDesKeys();
      },
      [this] {
        // The access key goes before the parameters here. The record goes as two halves under one
        // block number, at offset 0 and at kRecordHalfBytes.
        return Blocks{{kBlockAccessKey, AccessKeyBlock},
                      {kBlockParameters, ParamBlock},
                      {kBlockRecord, RecordHalf(RecordBlock, 0), 0},
                      {kBlockRecord, RecordHalf(RecordBlock, kRecordHalfBytes), kRecordHalfBytes},
                      {kBlockAppKey, AppKeyBlock},
                      {kBlockNewKey, NewKeyBlock},
                      {kBlockName, NameBlock}};
      },
      kOpCreateRecord);
}

void TCteckaPN512Form::ZmenitZaznamBtnClick() {
  RunCardOperation(
      cpAll, [this] { DoubleBasicDesKeys(); },
      [this] {
        return Blocks{{kBlockParameters, ParamBlock},
                      {kBlockAccessKey, AppKeyBlock},
                      {kBlockRecord, RecordHalf(RecordBlock, 0), 0},
                      {kBlockRecord, RecordHalf(RecordBlock, kRecordHalfBytes), kRecordHalfBytes}};
      },
      kOpChangeRecord);
}

void TCteckaPN512Form::ZmenitJmenoBtnClick() {
  RunCardOperation(
      cpAll,
      [this] {
        DoubleBasicDesKeys();
        ApplyNameLocation();
      },
      [this] {
        return Blocks{{kBlockParameters, ParamBlock},
                      {kBlockAccessKey, AppKeyBlock},
                      {kBlockName, NameBlock}};
      },
      kOpChangeName);
}

void TCteckaPN512Form::ZmenitKlicKartyBtnClick() {
  RunCardOperation(
      cpNewKey,
      [this] {
        // On MIFARE the new key becomes a trailer; on other chips a new key type of 1 doubles it.
        // The changed key number and type that the cpNewKey build stored are written into
        // ParamBlock after that.
        if (!MifareNewKeyAsTrailer() && NewKeyType == 1) DoubleDesKey(NewKeyBlock);
        ParamBlock[kParamChangedKeyNo] = static_cast<std::uint8_t>(ChangedKeyNo);
        ParamBlock[kParamNewKeyType] = static_cast<std::uint8_t>(NewKeyType);
      },
      [this] {
        return Blocks{{kBlockAccessKey, AccessKeyBlock},
                      {kBlockParameters, ParamBlock},
                      {kBlockNewKey, NewKeyBlock}};
      },
      kOpChangeCardKey);
}

// Deleting the application goes through the MIFARE swap to the application key.
void TCteckaPN512Form::VymazatAppBtnClick() {
  RunCardOperation(
      cpDelete, [this] { MifareAccessByAppKey(); },
      [this] {
        return Blocks{{kBlockAccessKey, AccessKeyBlock}, {kBlockParameters, ParamBlock}};
      },
      kOpDeleteApplication);
}

void TCteckaPN512Form::VymazatSouborBtnClick() {
  RunCardOperation(
      cpDelete, nullptr,
      [this] {
        // Deleting a file sends the application key in the access-key slot on every chip type,
        // without the swap.
        return Blocks{{kBlockAccessKey, AppKeyBlock}, {kBlockParameters, ParamBlock}};
      },
      kOpDeleteFile);
}

void TCteckaPN512Form::FormatCipuBtnClick() {
  // Anything but Yes cancels before the fields are read.
  if (platform::ShowMessage(kMsgFormatQuestion, platform::MsgKind::Confirmation,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return;
  }
  RunCardOperation(
      cpFormat, [this] { MifareAccessByAppKey(); },
      [this] {
        return Blocks{{kBlockAccessKey, AccessKeyBlock}, {kBlockParameters, ParamBlock}};
      },
      kOpFormatChip);
}

// This query logs in with the password field and listens in place instead of through a poll timer.
// It decodes the answer with SessionKey.
void TCteckaPN512Form::PosledniIDBtnClick() {
  if (!CheckSelectedHardware(cmConfigurator)) return;
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  if (!entry) return;
  const std::int32_t address = entry->ID;
  EditorCommand command(*this);
  LoginLevel = RequestAccess(address, ui->HesloEdit->text().toStdString(), true);
  if (LoginLevel == 0) return;
  if (!SendBusCommand(address, kCmdLastChip, 0)) {
    command.Restore();
    ShowError("Nepotvrzen příkaz pro zjištění čipu");
    return;
  }
  const LastChipAnswer answer = ListenForLastChip(address, SessionKey);
  // The command is restored before any message is shown. An expired key is reported ahead of a
  // missing answer.
  command.Restore();
  if (answer.keyExpired) {
    ShowError("Vypršela platnost klíče");
  } else if (!answer.chip) {
    ShowError("Nepřišla odpověď čipu");
  } else {
    platform::ShowMessage("Typ=" + CardTypeName(answer.chip->type) + "\r\nID=" + answer.chip->id,
                          platform::MsgKind::Information, platform::mbOK, "Poslední přiložený čip");
  }
}

// ---- The chip tab ----------------------------------------------------------------------

void TCteckaPN512Form::PorvovnavaniCipBtnClick() {
  // The target's choice is set before its text, so the key is copied as it is, without conversion.
  auto copyKey = [](QPlainTextEdit* from, QGroupBox* fromChoice, QPlainTextEdit* to,
                    QGroupBox* toChoice) {
    to->clear();
    SetKeyChoiceIndex(toChoice, KeyChoiceIndex(fromChoice));
    to->setPlainText(from->toPlainText());
  };
  // Editable lists also get the typed text, which an index alone would not carry.
  auto copyCombo = [](const QComboBox* from, QComboBox* to) {
    to->setCurrentIndex(from->currentIndex());
    if (to->isEditable()) to->setEditText(from->currentText());
  };
  // Copies towards the tab being shown; any other page does nothing. The directions are not mirror
  // images: the new key is filled from the comparison tab's card key, but that card key is filled
  // from the application key. The scheme list is copied only towards the comparison tab.
  QWidget* page = ui->PageControl1->currentWidget();
  if (page == ui->CipSheet) {
    copyKey(ui->PevnaCastMemo, ui->PevnaCastType, ui->PevnaCipMemo, ui->PevnaCipGroup);
    copyKey(ui->CardKeyMemo, ui->CardKeyType, ui->NovyKlicMemo, ui->NovyKlicGroup);
    copyCombo(ui->AuthenticationKeyCB, ui->AuthenticationKeyNewCB);
    ui->CipAddressEdit->setText(ui->CardAddressEdit->text());
    ui->CisloAplikaceEdit->setText(ui->DesfireAppIDEdit->text());
    ui->FileCipEdit->setText(ui->DesfireFileNoEdit->text());
    ui->KeyCipEdit->setText(ui->KeyNoEdit->text());
  } else if (page == ui->PorovnavaniSheet) {
    copyKey(ui->PevnaCipMemo, ui->PevnaCipGroup, ui->PevnaCastMemo, ui->PevnaCastType);
    copyKey(ui->AppKlicMemo, ui->AppKlicGroup, ui->CardKeyMemo, ui->CardKeyType);
    copyCombo(ui->AuthenticationKeyNewCB, ui->AuthenticationKeyCB);
    copyCombo(ui->AuthenticationSchemeCipCB, ui->AuthenticationSchemeCB);
    ui->CardAddressEdit->setText(ui->CipAddressEdit->text());
    ui->DesfireAppIDEdit->setText(ui->CisloAplikaceEdit->text());
    ui->DesfireFileNoEdit->setText(ui->FileCipEdit->text());
    ui->KeyNoEdit->setText(ui->KeyCipEdit->text());
  }
}

void TCteckaPN512Form::NacitstPovoleniBtnClick() {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Open, "Načíst jména povolení",
                            kPermissionFilter, kPermissionExt, path)) {
    return;
  }
  std::string text;
  platform::FileFailure failure;
  // The file is read whole up to the settings size limit. An oversized file is rejected as not
  // being a list of names, and a failed read leaves the names unchanged.
  switch (platform::ReadFileAtMost(path, SettingsFileLimit(), text, failure)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kTooLarge:
      ShowError(kMsgNotPermissionFile, platform::mbOK);
      return;
    case platform::FileRead::kFailed:
      ShowUnreadableFile(path, failure, kPermissionNamesUnchanged);
      return;
  }
  // Only the lines the rows take are made names; past the end of the file a
  // row's name is empty.
  std::string_view rest(text);
  const QSignalBlocker block(ui->PovoleniSG);
  for (int row = 0; row < ui->PovoleniSG->rowCount(); ++row) {
    // Example: "A\r\nB" on three rows gives "A", "B" and an empty name. The CR is trimmed from
    // each line, and the bytes are read as UTF-8.
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (line.ends_with('\r')) line.remove_suffix(1);
    const QString name = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    SetPermissionCell(ui->PovoleniSG, row, kPermissionNameColumn, name);
    SetPermissionCell(ui->MaskaSG, row, kPermissionNameColumn, name);
  }
}

void TCteckaPN512Form::UlozitPovoleniBtnClick() {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Save, "Uložit jména povolení",
                            kPermissionFilter, kPermissionExt, path)) {
    return;
  }
  std::string text;
  // Every row ends with CR LF, so an empty name gives an empty line and the file has exactly one
  // line for each row.
  for (int row = 0; row < ui->PovoleniSG->rowCount(); ++row) {
    text += PermissionCell(ui->PovoleniSG, row, kPermissionNameColumn).toStdString() + "\r\n";
  }
  SaveWholeFile(kSavedPermissionNames, path, text);
}

void TCteckaPN512Form::NastavOtevDnyBtnClick() {
  ChooseDaysFor(ui->PovoleneDnyEdit);
}

// The timers are created here, and each tick stops both of them, so this has to run before any
// operation starts.
void TCteckaPN512Form::ConnectCardControls() {
  Timer1 = new QTimer(this);
  Timer2 = new QTimer(this);
  Timer1->setInterval(kPollIntervalMs);
  Timer2->setInterval(kPollIntervalMs);
  connect(Timer1, &QTimer::timeout, this, &TCteckaPN512Form::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TCteckaPN512Form::Timer2Timer);

  // Buttons that appear on two tabs share one handler.
  const std::pair<QAbstractButton*, void (TCteckaPN512Form::*)()> buttons[] = {
      {ui->PrecitstCip2Btn, &TCteckaPN512Form::PrecistCipBtnClick},
      {ui->PrecistCipBtn, &TCteckaPN512Form::PrecistCipBtnClick},
      {ui->PrecitstJmenoBtn, &TCteckaPN512Form::PrecitstJmenoBtnClick},
      {ui->VytvoritZaznam2Btn, &TCteckaPN512Form::VytvoritZaznamBtnClick},
      {ui->VytvoritZaznamBtn, &TCteckaPN512Form::VytvoritZaznamBtnClick},
      {ui->ZmenitZaznamBtn, &TCteckaPN512Form::ZmenitZaznamBtnClick},
      {ui->ZmenitJmenoBtn, &TCteckaPN512Form::ZmenitJmenoBtnClick},
      {ui->Zmenti, &TCteckaPN512Form::ZmenitJmenoBtnClick},
      {ui->ZmenitKlicKartyBtn, &TCteckaPN512Form::ZmenitKlicKartyBtnClick},
      {ui->VymazatAppBtn, &TCteckaPN512Form::VymazatAppBtnClick},
      {ui->VymazatSouborBtn, &TCteckaPN512Form::VymazatSouborBtnClick},
      {ui->FormatCipuBtn, &TCteckaPN512Form::FormatCipuBtnClick},
      {ui->PosledniIDBtn, &TCteckaPN512Form::PosledniIDBtnClick},
      {ui->PorvovnavaniCipBtn, &TCteckaPN512Form::PorvovnavaniCipBtnClick},
      {ui->NacitstPovoleniBtn, &TCteckaPN512Form::NacitstPovoleniBtnClick},
      {ui->UlozitPovoleniBtn, &TCteckaPN512Form::UlozitPovoleniBtnClick},
      {ui->NastavOtevDnyBtn, &TCteckaPN512Form::NastavOtevDnyBtnClick},
  };
  for (const auto& [button, handler] : buttons) {
    connect(button, &QAbstractButton::clicked, this, handler);
  }

  // Only the user's pick converts a key field.
  const std::pair<QPlainTextEdit*, QGroupBox*> keyFields[] = {
      {ui->PevnaCipMemo, ui->PevnaCipGroup},
      {ui->CipKlicMemo, ui->CipKlicGroup},
      {ui->AppKlicMemo, ui->AppKlicGroup},
      {ui->NovyKlicMemo, ui->NovyKlicGroup},
  };
  ConnectKeyFieldToggles(this, keyFields);
  // The limit for the access, application and new key fields depends on the chip type when the
  // text changes. A change of chip type is checked only at the next edit. The fixed part always
  // allows kKeyFieldBytes.
  for (const auto& [memo, choice] : {keyFields[1], keyFields[2], keyFields[3]}) {
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo = memo, choice = choice] {
      CheckKeyField(memo, choice, MifareChip() ? kMifareKeyLimit : kKeyFieldBytes);
    });
  }
  connect(ui->PevnaCipMemo, &QPlainTextEdit::textChanged, this,
          [this] { CheckKeyField(ui->PevnaCipMemo, ui->PevnaCipGroup, kKeyFieldBytes); });

  // A permission renamed on the chip tab is renamed on the comparison tab.
  connect(ui->MaskaSG, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only name edits are mirrored; ticking "Povolit" changes the other column and is ignored. The
    // blocker keeps PovoleniSG from signalling the copy.
    if (item->column() != kPermissionNameColumn) return;
    const QSignalBlocker block(ui->PovoleniSG);
    SetPermissionCell(ui->PovoleniSG, item->row(), kPermissionNameColumn, item->text());
  });
  // The chip tab's holder name is mirrored live into the simple-chip name field.
  connect(ui->JmenoUzivateleEdit, &QLineEdit::textChanged, ui->JCCardNameEdit, &QLineEdit::setText);
  connect(ui->PridatDoSeznamuCB, &QCheckBox::stateChanged, ui->ZaznamVytvorenLabel, &QWidget::hide);
  // Together with eventFilter, focusing that field or clicking the simple-chip page hides the
  // "record created" label.
  ui->JCCardNameEdit->installEventFilter(this);
  ui->JednoduchyCipSheet->installEventFilter(this);
  for (QComboBox* typed :
       {ui->AuthenticationSchemeCipCB, ui->AuthenticationKeyCipCB, ui->AuthenticationKeyNewCB}) {
    // Made editable so that a value outside the list can be typed. BuildCardRecord reads a typed
    // scheme when ComboItemIndex gives no entry from 0 to 2.
    typed->setEditable(true);
  }
}

bool TCteckaPN512Form::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ui->JCCardNameEdit && event->type() == QEvent::FocusIn) ||
      (watched == ui->JednoduchyCipSheet && event->type() == QEvent::MouseButtonPress)) {
    ui->ZaznamVytvorenLabel->hide();
  }
  // The filter only hides the label and hands every event on to the base class, so no event is
  // consumed.
  return QWidget::eventFilter(watched, event);
}
