// The first-generation editor's configuration: the 48-byte block read from and
// written to the unit on both links, the tab "Konfigurace" checked into the
// entry, and the tab's buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/GatelV1Direct.h"
#include "comm/GatelV1Memory.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/UnitMemory.h"
#include "gatel/shared/KonfiguraceForm.h"
#include "gatel/v1/GatelShared.h"
#include "gatel/v1/GatelUnit.h"
#include "platform/Clock.h"
#include "platform/PascalConv.h"
#include "platform/Utf8.h"
#include "ui_GatelUnit.h"

using namespace gatel1;

namespace {

// Access level needed to read or write the configuration over the configurator bus. Both bus paths
// ask for it through ObtainAccess and give up when AccessLevel() is still below it.
constexpr std::int32_t kConfigLevel = 5;
// Bytes per bus block. Six of them cover the 48-byte block, so the enciphered write addresses
// blocks 0..5 at 0, 8, …, 40, and the plain write splits the block into bytes 8..47 and bytes
// 0..7.
constexpr std::int32_t kConfigBlock = 8;
// How long each enciphered block write waits for the unit's answer in WaitBusReply.
constexpr std::int32_t kEncipheredBlockMs = 280;
// Size of the frame buffer for one enciphered block, and the length written into the packet header
// and passed to BuildBusFrame.
constexpr std::size_t kEncipheredFrameLength = 30;
constexpr std::size_t kEncipheredPacketLength = 26;
// The 8 data bytes followed by their 8 code-table images, encrypted together as one 16-byte
// payload.
constexpr std::size_t kBlockPayload = 16;
// Blocks 1..5 are written first and block 0 last, see WriteConfigurationBus.
constexpr int kEncipheredBlocks = 6;

inline constexpr char kMsgRetryConfigRead[] = "Nepodařilo se přečíst konfiguraci. Opakovat?";
inline constexpr char kMsgNoRightsMaster[] = "Nemáte oprávnění, přiložte master kartu";
inline constexpr char kMsgReadFailed[] = "Čtení dat selhalo";
inline constexpr char kMsgInsufficientRights[] = "Nemáte dostatečné oprávnění";
inline constexpr char kMsgBlockFailed[] = "Chyba při zápisu konfigurace (doporučuji vyhledat)";
inline constexpr char kMsgBlock0Failed[] = "Chyba při zápisu konfigurace (doporučuji prohledat)";
inline constexpr char kMsgPlainWriteFailed[] =
    "Došlo k chybě při zápisu konfigurace (doporučuji prohledat)";
inline constexpr char kMsgNotAllowed[] = "Operace není povolena";
inline constexpr char kMsgWriteFailed[] = "Chyba při zápisu paměti";
inline constexpr char kMsgPatternConfig[] =
    "Dojde k přepsání konfigurace ve všech zařízení. Pokračovat ?\r\nZměna je pouze v programu pro "
    "PC, pro fyzickou změnu je třeba zápis";

// Check boxes of the two flag bytes, by bit.
struct FlagBox {
  // Pointer to member of the generated form, so one table drives both StoreConfiguration and
  // ShowConfiguration.
  QCheckBox* Ui::TGatelForm::*box;
  int bit;
};
// Config1 uses bits 0-3, 6 and 7 here. Bits 4 and 5 hold the access choice (kAccessShift,
// kAccessMask), so the two never overlap.
constexpr FlagBox kConfig1Boxes[] = {
    {&Ui::TGatelForm::OznamIDCB, 0},      {&Ui::TGatelForm::OznamNameCB, 1},
    {&Ui::TGatelForm::CodedCB, 2},        {&Ui::TGatelForm::AutoOpenCB, 3},
    {&Ui::TGatelForm::EnableAccessCB, 6}, {&Ui::TGatelForm::InfoSenzorCB, 7},
};
// StoreConfiguration builds Config2 from zero, so any Config2 bit not listed here is cleared on
// every store.
constexpr FlagBox kConfig2Boxes[] = {
    {&Ui::TGatelForm::SaveIDCB, 0},
    {&Ui::TGatelForm::SaveExtCB, 1},
    {&Ui::TGatelForm::OdchodICB, 2},
    {&Ui::TGatelForm::OdchodCCB, 3},
};
// The access combo index sits in bits 4-5 of Config1: index 2 gives (2 & 3) << 4 = 0x20.
constexpr int kAccessShift = 4;
constexpr int kAccessMask = 3;

// The tab's number fields the table checks, in the order the tab checks them,
// around the proximity times (which check against each other) and the texts.
constexpr std::string_view kLockToSound[] = {"CasZamku", "OznamID", "Nesmazatelnych", "AutoOpen",
                                             "AutoOpenSound"};
// Checked after the proximity times, before the description and flags.
constexpr std::string_view kMasterMode[] = {"MasterModeTimeout"};

// Parses the edit as a decimal number for this generation. When KonfiguraceNumber gives no value,
// InRange later fails it.
std::optional<std::int64_t> UnsignedNumber(const QLineEdit* edit) {
  return KonfiguraceNumber(edit->text().toStdString(), kGen1, KonfiguraceNotation::Decimal);
}

// Both bounds are inclusive. A missing value is always out of range.
bool InRange(const std::optional<std::int64_t>& value, std::int64_t low, std::int64_t high) {
  return value && *value >= low && *value <= high;
}

void ValidationError(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbOK);
}

// Keeps only the low 8 bits. StoreConfiguration calls it on the proximity times only after
// CheckProximity has held them within 1..255.
std::uint8_t Byte(std::int64_t value) {
  return static_cast<std::uint8_t>(value);
}

}  // namespace

// Checks in a fixed order because each bound depends on the value before it. With measuring 20 and
// on 10, on must lie in 6..20 and off in 5..9. With measuring 5 the range for on is 6..5, so no
// value passes. Each dereference is reached only after the earlier InRange proved that value
// present. Each failure shows its own message and stops the check.
bool gatel1::CheckProximity(const std::optional<std::int64_t>& measuring,
                            const std::optional<std::int64_t>& on,
                            const std::optional<std::int64_t>& off,
                            const std::optional<std::int64_t>& backlight) {
  if (!InRange(measuring, 5, 255)) {
    ValidationError("Nesprávně zadaný čas měření přiblízení (5 - 255)");
    return false;
  }
  if (!InRange(on, 6, *measuring)) {
    ValidationError("Nesprávně zadaný čas zapnutí podsvětlení (6 - Čas měření přiblížení)");
    return false;
  }
  if (!InRange(off, 5, *on - 1)) {
    ValidationError("Nesprávně zadaný čas vypnutí podsvětlení (5 - Čas zapnutí podsvětlení-1)");
    return false;
  }
  if (!InRange(backlight, 1, 255)) {
    ValidationError("Nesprávně zadaný čas podsvětlení (1 - 255)");
    return false;
  }
  return true;
}

// ---- Reading -----------------------------------------------------------------

bool TGatelForm::ReadConfiguration(int index) {
  // Cleared first, so an invalid entry or a connection mode other than these two leaves the result
  // false.
  OperationSucceeded = false;
  if (!ValidEntry(index)) return false;
  if (ConnectionMode == cmConfigurator) {
    OperationSucceeded = ReadConfigurationBus(index);
  } else if (ConnectionMode == cmGatelUsb) {
    OperationSucceeded = ReadConfigurationUsb(index);
  }
  return OperationSucceeded;
}

// Each pass asks for access again and rereads the whole block. On an enciphered link the
// deciphered description must match the entry's before the block is accepted. On a mismatch the
// user chooses between another pass and failure.
bool TGatelForm::ReadConfigurationBus(int index) {
  ConfigBlockV1 block{};
  for (;;) {
    CurrentEditorServices()->ObtainAccess(index, kConfigLevel);
    if (AccessLevel() < kConfigLevel) return false;
    CurrentProgress().SetText("Čtu konfiguraci");
    const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
    // A short read counts as failure, with no retry offered.
    if (ReadUnitMemoryCmd4(id, 0, kConfigBlockV1, kConfigBlock, block) <
        static_cast<std::int32_t>(kConfigBlockV1)) {
      return false;
    }
    // On a plain link the block is taken as read, without the description check.
    if (!Enciphered()) break;
    DecipherConfigurationV1(block);
    // The block holds 16 bytes of the description: a longer one is compared
    // as far as the block goes.
    const std::string& popis = UnitList[static_cast<std::size_t>(index)].Popis;
    const std::size_t n = std::min(popis.size(), kConfigTextBytesV1);
    if (std::equal(popis.begin(), popis.begin() + static_cast<std::ptrdiff_t>(n),
                   block.begin() + kConfigPopisV1,
                   [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; })) {
      break;
    }
    if (!AskYesNo(kMsgRetryConfigRead, platform::MsgKind::Confirmation)) return false;
  }
  TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  // Starting from the entry's configuration keeps any field UnpackConfigurationV1 does not set.
  // The description stays the entry's own, which on an enciphered link has just matched the block.
  TKonfigurace k = entry.Konfigurace;
  UnpackConfigurationV1(block, k);
  k.KHeslo = ConfiguratorTextV1(std::span(block).subspan(kConfigHesloV1, kConfigTextBytesV1));
  k.KPopis = entry.Popis;
  entry.Konfigurace = k;
  entry.Heslo = k.KHeslo;
  return true;
}

// Reads the first chunk, sends the login dialog's password once if the unit refuses, and reads the
// first chunk again. It then checks that the answering unit is the entry's and collects the
// remaining chunks.
bool TGatelForm::ReadConfigurationUsb(int index) {
  using Answer = std::array<std::uint8_t, kV1ConfigAnswerLength>;
  // Fewer bytes than an answer count as no answer.
  const auto read = [](std::uint8_t offset, std::int32_t timeoutMs) {
    Answer answer{};
    const std::array<std::uint8_t, 1> parameter{offset};
    // A short answer keeps a leading kV1Refused so the password path can still be taken. Any other
    // short answer gets its first byte cleared so it cannot pass as a data answer.
    if (V1Exchange(V1Request(kV1ReadConfig, parameter), answer, timeoutMs, 0, false) <
            static_cast<std::int32_t>(answer.size()) &&
        answer[0] != kV1Refused) {
      answer[0] = 0;
    }
    return answer;
  };
  PurgeLink();
  Answer answer = read(0, kV1ConfigReadMs);
  if (answer[0] == kV1Refused) {
    std::array<std::uint8_t, kV1KeyBytes> password{};
    const std::string given = LoginDialog().HesloEdit->text().toStdString();
    // The password is cut or zero-padded to kV1KeyBytes: "abc" gives 'a', 'b', 'c' and then zeros.
    std::copy_n(given.begin(), std::min(given.size(), password.size()), password.begin());
    std::array<std::uint8_t, kV1ShortAnswerLength> reply{};
    V1Exchange(V1PasswordRequest(password), reply, kV1PasswordMs, 0, false);
    // Only kV1Accepted lets the read go on. A missing or short reply leaves reply[0] at 0 and
    // fails too.
    if (reply[0] != kV1Accepted) {
      ErrorBox(kMsgNoRightsMaster);
      return false;
    }
  }
  // Read again even when no password was needed. This answer, not the first one, supplies chunk 0
  // below.
  answer = read(0, kV1ConfigReadAfterPasswordMs);
  if (answer[0] == kV1Refused) {
    ErrorBox(kMsgNoRightsMaster);
    return false;
  }
  // The password may have opened another unit than the entry's, which the
  // check before the command could not tell while it was locked: its address
  // is the block's first byte.
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  // An entry ID of 0 skips the comparison, so any unit on the link is read.
  if (answer[0] == kV1ReadConfig && id != 0 && answer[1] != id) {
    ErrorBox(AnotherUnitOnLinkText(answer[1], id));
    return false;
  }
  ConfigBlockV1 block{};
  // Byte 0 of each answer echoes the command and the chunk follows it. For offset 0 the answer
  // from the read above is reused; later offsets are read fresh.
  for (std::size_t offset = 0; offset < kConfigBlockV1; offset += kV1ConfigChunk) {
    if (offset > 0) answer = read(static_cast<std::uint8_t>(offset), kV1ConfigReadMs);
    if (answer[0] != kV1ReadConfig) {
      ErrorBox(kMsgReadFailed);
      return false;
    }
    std::copy_n(answer.begin() + 1, kV1ConfigChunk, block.begin() + offset);
  }
  // DevID, KHeslo and KPopis keep their values on this link.
  TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  TKonfigurace k = entry.Konfigurace;
  const auto devId = k.DevID;
  UnpackConfigurationV1(block, k);
  k.DevID = devId;
  entry.Konfigurace = k;
  // The entry takes the unit's address from the block, while Konfigurace.DevID keeps the value
  // saved above.
  entry.ID = block[0];
  entry.Heslo = UsbTextV1(std::span(block).subspan(kConfigHesloV1, kConfigTextBytesV1));
  entry.Popis = UsbTextV1(std::span(block).subspan(kConfigPopisV1, kConfigTextBytesV1));
  return true;
}

// ---- Writing -----------------------------------------------------------------

bool TGatelForm::WriteConfiguration(int index) {
  // Both early returns set OperationSucceeded as well as returning it.
  if (!ValidEntry(index)) return OperationSucceeded = false;
  if (UnitList[static_cast<std::size_t>(index)].Konfigurace.DevID == 0) {
    return OperationSucceeded = true;  // never read or set: nothing to write
  }
  OperationSucceeded = false;
  // A closed link fails without a message.
  if (!IsLinkOpen()) return false;
  if (ConnectionMode == cmConfigurator) {
    OperationSucceeded = WriteConfigurationBus(index);
  } else if (ConnectionMode == cmGatelUsb) {
    OperationSucceeded = WriteConfigurationUsb(index);
  }
  return OperationSucceeded;
}

bool TGatelForm::WriteConfigurationBus(int index) {
  CurrentEditorServices()->ObtainAccess(index, kConfigLevel);
  if (AccessLevel() < kConfigLevel) {
    PlainMessage(kMsgInsufficientRights);
    return false;
  }
  // The enciphered blocks move the bar whose range is set here; the plain
  // write sets its own range on it.
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, kConfigBlockV1);
  progress.SetText("Zapisuji konfiguraci");
  TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  const std::int32_t id = entry.ID;
  // Configuration mode must be entered before either write path sends anything.
  if (EnterConfigMode(id) != brOK) {
    PlainMessage(kMsgInitFailed);
    return false;
  }
  const ConfigBlockV1 block = PackConfigurationV1(entry.Konfigurace, ConfigTextForm::Configurator);
  // Block 0 is sent last because the unit takes its new address with it. Until then blocks 1..5
  // still reach the unit at its old id.
  if (Enciphered()) {
    for (int b = 1; b < kEncipheredBlocks; ++b) {
      if (!WriteConfigBlockEnciphered(id, b, block.data() + kConfigBlock * b)) {
        ErrorBox(kMsgBlockFailed);
        return false;
      }
      progress.SetPosition(bar, kConfigBlock * b);
    }
    if (!WriteConfigBlockEnciphered(id, 0, block.data())) {
      ErrorBox(kMsgBlock0Failed);
      return false;
    }
    // Only after block 0 is accepted does the entry follow the new address.
    entry.ID = entry.Konfigurace.DevID;
  } else {
    // rest is 48 - 8 = 40 bytes written from address 8, then bytes 0..7. If the tail writes 40 and
    // block 0 writes 8, the sum is 48 and the write succeeds. If block 0 falls short, the entry
    // keeps its old ID.
    const auto rest = static_cast<std::int32_t>(kConfigBlockV1) - kConfigBlock;
    const std::int32_t written =
        WriteUnitMemoryCmd3(id, kConfigBlock, rest, kConfigBlock, std::span(block).subspan(kConfigBlock));
    const std::int32_t first = WriteUnitMemoryCmd3(id, 0, kConfigBlock, kConfigBlock, block);
    // The unit takes its new address with block 0 only.
    if (first == kConfigBlock) entry.ID = entry.Konfigurace.DevID;
    if (written + first != static_cast<std::int32_t>(kConfigBlockV1)) {
      PlainMessage(kMsgPlainWriteFailed);
      return false;
    }
  }
  entry.Popis = entry.Konfigurace.KPopis;
  entry.Heslo = entry.Konfigurace.KHeslo;
  return true;
}

// Builds one bus frame: a 9-byte header (target, sender, length, write-memory command,
// little-endian address, payload size) followed by the 16-byte payload encrypted with SessionKey.
// It then sends the frame and waits for the unit's answer.
bool TGatelForm::WriteConfigBlockEnciphered(int unitId, int block, const std::uint8_t* data) {
  std::array<std::uint8_t, kEncipheredFrameLength> frame{};
  std::uint8_t* packet = frame.data() + kFrameHeaderBusPacket;
  const std::int32_t address = kConfigBlock * block;
  const std::uint8_t head[] = {kPtCommand,
                               static_cast<std::uint8_t>(unitId),
                               kPcBusAddress,
                               kEncipheredPacketLength,
                               0,
                               kBusCmdWriteMemory,
                               static_cast<std::uint8_t>(address),
                               static_cast<std::uint8_t>(address >> 8),
                               kBlockPayload};
  std::copy(std::begin(head), std::end(head), packet);
  std::uint8_t* payload = packet + sizeof head;
  // Data byte x at position i also lands at position 8 + i as CurrentCodeTable[x].
  for (int i = 0; i < kConfigBlock; ++i) {
    payload[i] = data[i];
    payload[kConfigBlock + i] = CurrentCodeTable[data[i]];
  }
  EncryptBuffer(SessionKey.data(), payload, kSessionKeySize, kBlockPayload, kBlock16Steps);
  BuildBusFrame(frame, kFrameModeAnswer, kEncipheredPacketLength);
  AddFrameChecksum(frame);
  SendFrame(frame.data());
  std::array<std::uint8_t, kFrameBufferSize> answer{};
  // Success needs both an answer within kEncipheredBlockMs and kAnswerDone in its command byte.
  return WaitBusReply(kPtAnswer, unitId, kEncipheredBlockMs, answer.data()) &&
         answer[kPktCommand] == kAnswerDone;
}

// Logs into super mode, packs the block for USB and sends it chunk by chunk in address order. It
// stops at the first refusal or the first answer other than kV1Accepted.
bool TGatelForm::WriteConfigurationUsb(int index) {
  ProgressChannel& progress = CurrentProgress();
  progress.SetPosition(ProgressBar::Gauge2, 0);
  progress.SetMax(ProgressBar::Gauge2, kConfigBlockV1);
  progress.SetText("Zapisuji konfiguraci");
  platform::ProcessMessages();
  SuperModeLogin();
  TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  const ConfigBlockV1 block = PackConfigurationV1(entry.Konfigurace, ConfigTextForm::Usb);
  for (std::size_t offset = 0; offset < kConfigBlockV1; offset += kV1ConfigChunk) {
    // Byte 0 is the chunk's offset in the block, and the chunk's bytes follow.
    std::array<std::uint8_t, 1 + kV1ConfigChunk> parameters{static_cast<std::uint8_t>(offset)};
    std::copy_n(block.begin() + offset, kV1ConfigChunk, parameters.begin() + 1);
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    V1Exchange(V1Request(kV1WriteConfig, parameters), answer, kV1ConfigWriteMs);
    if (answer[0] == kV1Refused) {
      ErrorBox(kMsgNotAllowed);
      return false;
    }
    if (answer[0] != kV1Accepted) {
      ErrorBox(kMsgWriteFailed);
      return false;
    }
    progress.SetPosition(ProgressBar::Gauge2, static_cast<std::int32_t>(offset + kV1ConfigChunk));
    platform::ProcessMessages();
    // Chunk 0 carries the address, the byte ReadConfigurationUsb takes as the ID, so the entry
    // follows DevID once that chunk is accepted.
    if (offset == 0) entry.ID = entry.Konfigurace.DevID;
  }
  return true;
}

// ---- The tab -----------------------------------------------------------------

bool TGatelForm::StoreConfiguration() {
  // Fields go into EditedConfiguration as they pass, and the entry is updated only at the end. A
  // failing field therefore leaves the entry untouched but EditedConfiguration partly changed.
  const int index = SelectedIndex();
  if (index < 0) return false;
  TKonfigurace& k = EditedConfiguration;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];

  // The address must also be free in the unit list.
  std::int32_t devId = k.DevID;
  if (!ReadKonfiguraceField(this, kGen1, KonfiguraceIntFieldNamed("DevID"), devId)) return false;
  // An unchanged address skips the search. Otherwise any other entry already holding that ID
  // rejects it.
  if (devId != entry.ID) {
    for (std::size_t i = 0; i < UnitList.size(); ++i) {
      if (static_cast<int>(i) != index && UnitList[i].ID == devId) {
        ValidationError("DevID " + std::to_string(devId) + " již v systému existuje");
        return false;
      }
    }
  }
  k.DevID = Byte(devId);
  if (!StoreKonfiguraceFields(this, kGen1, kLockToSound, k)) return false;
  // The unit keeps 16 bytes of the password and the description: the entry
  // and the files keep the same.
  k.KHeslo = std::string(platform::Utf8Prefix(ui->HesloEdit->text().toStdString(), kConfigTextBytesV1));
  const auto priblizeni = UnsignedNumber(ui->PriblizeniEdit);
  const auto on = UnsignedNumber(ui->PriblizeniOnEdit);
  const auto off = UnsignedNumber(ui->PriblizeniOffEdit);
  const auto podsvetleni = UnsignedNumber(ui->PodsvetleniEdit);
  if (!CheckProximity(priblizeni, on, off, podsvetleni)) return false;
  // Already held within 1..255 by CheckProximity, so Byte keeps each value whole.
  k.CasPriblizeni = Byte(*priblizeni);
  k.PriblizeniOn = Byte(*on);
  k.PriblizeniOff = Byte(*off);
  k.CasPodsvetleni = Byte(*podsvetleni);
  if (!StoreKonfiguraceFields(this, kGen1, kMasterMode, k)) return false;
  k.KPopis = std::string(platform::Utf8Prefix(ui->PopisEdit->text().toStdString(), kConfigTextBytesV1));
  // An empty box (a file's bad number) must not become "Úplný přístup".
  const int access = ui->AccessSelect->currentIndex();
  // With no selection (index -1), bits 4-5 come from the entry's current Config1. Otherwise index
  // 3 gives 0x30. The flag bits are then ORed in.
  std::int32_t config1 = access >= 0 ? (access & kAccessMask) << kAccessShift
                                     : entry.Konfigurace.Config1 & (kAccessMask << kAccessShift);
  for (const FlagBox& flag : kConfig1Boxes) {
    if ((ui.get()->*flag.box)->isChecked()) config1 |= 1 << flag.bit;
  }
  std::int32_t config2 = 0;
  for (const FlagBox& flag : kConfig2Boxes) {
    if ((ui.get()->*flag.box)->isChecked()) config2 |= 1 << flag.bit;
  }
  k.Config1 = config1;
  k.Config2 = config2;

  // Every field of this generation goes into the entry; the 2015 ones stay.
  TKonfigurace& target = UnitList[static_cast<std::size_t>(index)].Konfigurace;
  // Only fields marked for this generation are copied, so the entry's fields of other generations
  // keep their values.
  for (const KonfiguraceIntField& field : kKonfiguraceIntFields) {
    if (field.generations & kGen1) field.Set(target, field.Get(k));
  }
  for (const KonfiguraceTextField& field : kKonfiguraceTextFields) {
    if (field.generations & kGen1) target.*field.member = k.*field.member;
  }
  return true;
}

// The address, password and description boxes show the entry's own ID, Heslo and Popis rather than
// those in its Konfigurace.
void TGatelForm::ShowConfiguration(int index) {
  if (!ValidEntry(index)) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  const TKonfigurace& k = entry.Konfigurace;
  ShowKonfiguraceFields(this, kGen1, k);
  ui->DevIDEdit->setText(QString::number(entry.ID));
  ui->HesloEdit->setText(QString::fromStdString(entry.Heslo));
  ui->PopisEdit->setText(QString::fromStdString(entry.Popis));
  for (const FlagBox& flag : kConfig1Boxes) {
    (ui.get()->*flag.box)->setChecked((k.Config1 >> flag.bit & 1) != 0);
  }
  for (const FlagBox& flag : kConfig2Boxes) {
    (ui.get()->*flag.box)->setChecked((k.Config2 >> flag.bit & 1) != 0);
  }
  // The combo index comes from bits 4-5: Config1 0x2B gives (0x2B >> 4) & 3 = 2, while bits 0, 1
  // and 3 tick their boxes above.
  ui->AccessSelect->setCurrentIndex(k.Config1 >> kAccessShift & kAccessMask);
}

void TGatelForm::ShowProximity(int measuring, int on, int off, int backlight) {
  ui->PriblizeniEdit->setText(QString::number(measuring));
  ui->PriblizeniOnEdit->setText(QString::number(on));
  ui->PriblizeniOffEdit->setText(QString::number(off));
  ui->PodsvetleniEdit->setText(QString::number(backlight));
}

// Opens the unit through DirectUnit, which tells about another unit on the link and may open a
// locked one with the password. It then reads through the editor services and shows the result. On
// the bus, AutoEndOnBus runs before the tab is refilled.
void TGatelForm::PrecistButtonClick() {
  LeaveAutoIButton();
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command, OtherUnit::kTell, LockedUnit::kOpenWithPassword);
  if (!unit) return;
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  platform::ProcessMessages();
  CurrentEditorServices()->ReadUnitConfiguration(index);
  if (ConnectionMode == cmConfigurator) AutoEndOnBus(index);
  ShowConfiguration(index);
}

void TGatelForm::ZapsatButtonClick() {
  LeaveAutoIButton();
  const int index = SelectedIndex();
  // The tab is stored and checked first. An invalid field stops the click before anything is sent.
  if (index < 0 || !StoreConfiguration()) return;
  {
    EditorCommand command(*this);
    const DirectUnit unit(index, &command);
    if (!unit) return;
    CurrentProgress().SetBarVisible(ProgressBar::Gauge2, false);
    CurrentProgress().Show();
    if (WriteConfiguration(index)) {
      // The entry's password follows the edited one only when the write succeeded.
      UnitList[static_cast<std::size_t>(index)].Heslo = EditedConfiguration.KHeslo;
    }
    CurrentEditorServices()->RefreshUnitList();
    // Back at once: the end of configuration below works on the selected line.
    CurrentEditorServices()->SelectLine(index);
    SetCaption(index);
    if (AutoKonec()) ZapomenoutBtnClick();
  }
}

void TGatelForm::PotvrditCfgBtnClick() {
  StoreConfiguration();
}

// After confirmation and a successful store, the selected entry's configuration is copied into
// every other entry of type dtGatel. Each keeps its own DevID and KPopis, and nothing is sent to
// the units.
void TGatelForm::VzorCfgBtnClick() {
  const int index = SelectedIndex();
  if (index < 0 || !AskYesNo(kMsgPatternConfig, platform::MsgKind::Confirmation) ||
      !StoreConfiguration()) {
    return;
  }
  const TKonfigurace& pattern = UnitList[static_cast<std::size_t>(index)].Konfigurace;
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    // Only units of the same kind take the pattern, each keeping its own
    // address and description.
    if (static_cast<int>(i) == index || UnitList[i].Typ != dtGatel) continue;
    TKonfigurace& k = UnitList[i].Konfigurace;
    const auto devId = k.DevID;
    std::string popis = k.KPopis;
    k = pattern;
    k.DevID = devId;
    k.KPopis = std::move(popis);
  }
}

// The edit changes only when ChooseSound returns a sound number.
void TGatelForm::sndAutoOpenSBClick() {
  QLineEdit* edit = ui->SoundAOEdit;
  if (const auto sound = ChooseSound(edit, edit->text())) edit->setText(QString::number(*sound));
}
