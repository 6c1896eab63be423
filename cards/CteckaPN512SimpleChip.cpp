// The simple chip: blank chips made, one after another, into chips that pass
// the reader's comparison, and a chip verified against it. Timer2 chains the
// steps: the probe (1), the DESFire card key (52), the record (202), the
// verification (187).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <vector>

#include "cards/CardWaits.h"
#include "cards/ChipNames.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "editing/WindowDisabling.h"
#include "cards/SeznamCipuUnit.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/Link.h"
#include "platform/Dialogs.h"
#include "platform/Utf8.h"
#include "readers/ReaderKit.h"
#include "ui_CteckaPN512Unit.h"

namespace {

// The fixed parameter blocks of the simple chip.
constexpr ParamBlockArray kDesfireKeyParams{0, 0, 0, kAuthBasic, 1, 4, 0, 0, 1, 9, 1, 3, 0, 0, 7};
// The DESFire record block differs from the card-key block above only in its auth scheme and in
// two fields, so the two DESFire steps send distinct parameters.
constexpr ParamBlockArray kDesfireRecordParams{0, 0, 0, kAuthAes, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 7};
constexpr ParamBlockArray kMifareRecordParams{4, 0, 0, kAuthAes, 0, 0, 0, 1, 1, 9, 1, 3, 0, 0, 4};
constexpr ParamBlockArray kVerifyParams{0, 0, 0, kAuthAes, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 0};
// Written over kVerifyParams' address field, and only when the chip being verified is MIFARE.
constexpr std::uint8_t kVerifyMifareAddress = 4;

// Type code the probe reports for DESFire; together with MifareType it is the only type the simple
// chip accepts.
constexpr std::int32_t kDesfireType = 6;
constexpr std::uint16_t kWholeRange = 65535;
// Bits 0 to 6 set, one for each day of the week.
constexpr std::uint8_t kAllDays = 0x7F;
constexpr std::uint8_t kWholeDayHour = 24;
// The chip list keeps 31 bytes of the name.
constexpr std::size_t kListNameBytes = 31;

constexpr char kCaptionKey[] = "Nový klič k aplikaci";
constexpr char kCaptionFixed[] = "Pevná část";
constexpr char kMsgSetKeyFirst[] = "Nastavte nejdříve přístupový klíč";
constexpr char kMsgReadStart[] = "Nepotvrzen příkaz pro čtení čipu";
constexpr char kMsgKeyStart[] = "Nepotvrzen příkaz pro změnu klíče karty";
constexpr char kMsgRecordStart[] = "Nepotvrzen příkaz pro vytvoření záznamu";

// Codes 1 to 5, 7 and 8 are MIFARE. Code 6 is DESFire, so 0 (an empty probe answer) and any code
// of 9 or more fall through to the type error.
bool MifareType(std::int32_t type) {
  return (type >= 1 && type <= 5) || type == 7 || type == 8;
}

// The record goes out in two halves, at offset 0 and at kRecordHalfBytes, so the record array must
// hold at least offset + kRecordHalfBytes bytes.
std::span<const std::uint8_t> RecordHalf(const RecordBlockArray& record, std::size_t offset) {
  return std::span<const std::uint8_t>(record).subspan(offset, kRecordHalfBytes);
}

}  // namespace

// Beyond ReadKeyField, the key must be non-empty. An empty field switches to the comparison tab,
// turns the memo red and shows the message, then restores the old style sheet once the modal box
// closes.
bool TCteckaPN512Form::ReadSimpleChipKey(CardKeyBlock& key) {
  if (!ReadKeyField(ui->CardKeyMemo, ui->CardKeyType, kCaptionKey, key, false, FieldFocus::WithPage)) {
    return false;
  }
  if (!ui->CardKeyMemo->toPlainText().isEmpty()) return true;
  ui->PageControl1->setCurrentWidget(ui->PorovnavaniSheet);
  ui->CardKeyMemo->setFocus();
  const QString colour = ui->CardKeyMemo->styleSheet();
  ui->CardKeyMemo->setStyleSheet("background-color: red;");
  // Paints now so the red background is visible while the modal message waits.
  repaint();
  platform::ShowError(kMsgSetKeyFirst);
  ui->CardKeyMemo->setStyleSheet(colour);
  return false;
}

// Starts a simple-chip run: it reads the key and the fixed part, opens every other record field as
// wide as it goes, then starts the probe on Timer2.
void TCteckaPN512Form::JednoduchyBtnClick() {
  Timer1->stop();
  ui->ZaznamVytvorenLabel->hide();
  CardKeyBlock key{};
  CardRecordValues values;
  if (!ReadKeyField(ui->CardKeyMemo, ui->CardKeyType, kCaptionKey, key, false, FieldFocus::WithPage) ||
      !ReadKeyField(ui->PevnaCastMemo, ui->PevnaCastType, kCaptionFixed, values.fixed, true,
                    FieldFocus::WithPage)) {
    return;
  }
  // These are exactly the values SimpleChipVerified later demands: all mask bytes 0xFF, range 0 to
  // 65535. Days and hours are set here but never compared.
  values.mask.fill(0xFF);
  values.days = kAllDays;
  values.toHour = kWholeDayHour;
  values.rangeTo = kWholeRange;
  if (!ReadSimpleChipKey(key)) return;
  // Kept in members because the later steps, run from Timer2 after this method returns, send them.
  NewKeyBlock = key;
  RecordBlock = PackCardRecord(values);
  NameBlock = NameBlockFromText(ui->JCCardNameEdit->text().toStdString());
  // The probe needs no setup and no blocks; its answer reaches SimpleChipProbed.
  StartCardOperation(nullptr, nullptr, kOpProbeChip, kMsgReadStart, Timer2);
}

void TCteckaPN512Form::OveritCipBtnClick() {
  ui->ZaznamVytvorenLabel->hide();
  Timer1->stop();
  CardKeyBlock key{};
  if (!ReadSimpleChipKey(key)) return;
  AppKeyBlock = key;
  // The parameter block starts as kVerifyParams and gets the MIFARE address only for a MIFARE
  // chip; the second callback lists the parameter and access-key blocks.
  StartCardOperation(
      [this] {
        ParamBlock = kVerifyParams;
        if (MifareChip()) ParamBlock[kParamAddress] = kVerifyMifareAddress;
      },
      [this] {
        return std::vector<CardBlock>{{kBlockParameters, ParamBlock},
                                      {kBlockAccessKey, AppKeyBlock}};
      },
      kOpReadRecord, kMsgReadStart, Timer2);
}

// Returns false for a code outside the chain, or when SimpleChipVerified cannot read a record;
// returns true whenever the step handled the answer, even by ending with an error.
bool TCteckaPN512Form::SimpleChipStep(const OperationResult& result) {
  switch (result.operation) {
    case kOpProbeChip:
      return SimpleChipProbed(result);
    case kOpBlankCardKey:
      return SimpleChipKeyChanged();
    case kOpCreateRecord:
      return SimpleChipCreated();
    case kOpReadRecord:
      return SimpleChipVerified(result);
    default:
      return false;
  }
}

bool TCteckaPN512Form::SimpleChipProbed(const OperationResult& result) {
  // An empty answer counts as type 0, which neither check accepts, so the run ends with the type
  // error.
  const std::int32_t type = result.data.empty() ? 0 : result.data[0];
  ChipType = type;
  if (!MifareType(type) && type != kDesfireType) {
    FinishReaderOperation(kFinishError, "Chybný typ čipu");
    return true;
  }
  const auto chip = ResultChipIdentity(result, Session.LoginSessionKey);
  // The chip identity is kept for the list row that SimpleChipCreated may add; it is empty when
  // the answer has none.
  ChipId = chip ? chip->id : std::string();
  // DESFire needs two operations: first the card key changes from the blank all-zero key to
  // NewKeyBlock (52), then SimpleChipKeyChanged creates the record. MIFARE goes straight to the
  // record (202), opened with the all-0xFF transport key.
  if (type == kDesfireType) {
    ParamBlock = kDesfireKeyParams;
    AccessKeyBlock.fill(0);  // a blank chip's key
    const CardBlock blocks[] = {{kBlockAccessKey, AccessKeyBlock},
                                {kBlockParameters, ParamBlock},
                                {kBlockNewKey, NewKeyBlock}};
    ContinueSimpleChip(blocks, kOpBlankCardKey, kMsgKeyStart);
    return true;
  }
  ParamBlock = kMifareRecordParams;
  // For MIFARE the new key is sent in sector-trailer form.
  MakeSectorTrailer(NewKeyBlock);
  AppKeyBlock.fill(0xFF);  // the transport key
  const CardBlock blocks[] = {
      {kBlockAppKey, AppKeyBlock},
      {kBlockParameters, ParamBlock},
      {kBlockRecord, RecordHalf(RecordBlock, 0), 0},
      {kBlockRecord, RecordHalf(RecordBlock, kRecordHalfBytes), kRecordHalfBytes},
      {kBlockNewKey, NewKeyBlock},
      {kBlockName, NameBlock},
  };
  ContinueSimpleChip(blocks, kOpCreateRecord, kMsgRecordStart);
  return true;
}

void TCteckaPN512Form::ContinueSimpleChip(std::span<const CardBlock> blocks, std::uint8_t code,
                                          const char* startFailed) {
  const std::int32_t address = AwaitedAddress;
  // A failed block send ends the run with no message of its own; a failed start ends it with the
  // caller's startFailed text.
  if (!SendReaderBlocks(address, blocks)) {
    FinishReaderOperation(kFinishSilent, {});
    return;
  }
  if (!StartReaderOperation(address, code)) {
    FinishReaderOperation(kFinishError, startFailed);
    return;
  }
  // The next answer is awaited from the same reader, under the new code.
  AwaitReaderOperation(address, code, Timer2);
}

// Second DESFire step: the chip now opens with NewKeyBlock, so that key goes first as the access
// key. The record halves, the new application's zero key, the new key and the name follow.
bool TCteckaPN512Form::SimpleChipKeyChanged() {
  ParamBlock = kDesfireRecordParams;
  AppKeyBlock.fill(0);  // a new application's key
  const std::int32_t address = AwaitedAddress;
  const auto reader = static_cast<std::uint8_t>(address);
  const CardBlock steps[] = {
      {kBlockAccessKey, NewKeyBlock},
      {kBlockParameters, ParamBlock},
      {kBlockRecord, RecordHalf(RecordBlock, 0), 0},
      {kBlockRecord, RecordHalf(RecordBlock, kRecordHalfBytes), kRecordHalfBytes},
      {kBlockAppKey, AppKeyBlock},
      {kBlockNewKey, NewKeyBlock},
      {kBlockName, NameBlock},
  };
  if (!EnsureSessionCarries(address, ParamBlock)) {
    FinishReaderOperation(kFinishSilent, {});
    return true;
  }
  // Each step, and the start after them, may be repeated on the user's Yes.
  const std::size_t count = std::size(steps);
  // The loop runs to count inclusive, and the last pass starts the create command instead of
  // sending a block. A failure asks before going on: Yes repeats the same pass, e.g. "dat 3" for
  // the second record half; No leaves with the run already finished.
  for (std::size_t step = 0; step <= count; ++step) {
    for (;;) {
      const bool done = step < count ? SendReaderBlock(reader, steps[step].number, steps[step].offset,
                                                       steps[step].data)
                                     : StartReaderOperation(address, kOpCreateRecord);
      if (done) break;
      FinishReaderOperation(kFinishSilent, {});
      const std::string question = step < count
                                       ? "Chyba nahrávání dat " + std::to_string(step + 1) + ". Opakovat?"
                                       : std::string(kMsgRecordStart) + ". Opakovat?";
      if (platform::ShowMessage(question, platform::MsgKind::Confirmation,
                                platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
        return true;
      }
      // The repeated attempt runs with the window disabled again.
      DisableWindowOnly(*this);
    }
  }
  AwaitReaderOperation(address, kOpCreateRecord, Timer2);
  return true;
}

bool TCteckaPN512Form::SimpleChipCreated() {
  const std::string name = ui->JCCardNameEdit->text().toStdString();
  // The name edit advances to NextChipName, ready for the next blank chip.
  ui->JCCardNameEdit->setText(QString::fromStdString(NextChipName(name)));
  ui->ZaznamVytvorenLabel->show();
  FinishReaderOperation(kFinishSilent, {});
  // The list row uses the name the chip was written with, cut to 31 UTF-8 bytes.
  if (ui->PridatDoSeznamuCB->isChecked() && SeznamCipuForm) {
    SeznamCipuForm->AddCardRow(ChipType, ChipId,
                               std::string(platform::Utf8Prefix(name, kListNameBytes)));
  }
  return true;
}

// Compares the read record with the simple-chip values in this order: fixed part equal to the
// field, every mask byte 0xFF, range from 0, range to 65535. The first mismatch ends the run with
// its message.
bool TCteckaPN512Form::SimpleChipVerified(const OperationResult& result) {
  const auto record = ResultRecord(result, Session.LoginSessionKey);
  if (!record) return false;
  std::array<std::uint8_t, kRecordFixedBytes> fixed{};
  if (!ReadKeyField(ui->PevnaCastMemo, ui->PevnaCastType, kCaptionFixed, fixed, true,
                    FieldFocus::WithPage)) {
    FinishReaderOperation(kFinishError, "Chybně vyplněná pevná část");
    return true;
  }
  const CardRecordValues values = UnpackCardRecord(*record);
  if (values.fixed != fixed) {
    FinishReaderOperation(kFinishError, "Pevná část se neshoduje");
    return true;
  }
  if (!std::all_of(values.mask.begin(), values.mask.end(), [](std::uint8_t b) { return b == 0xFF; })) {
    FinishReaderOperation(kFinishError, "Povolení není úplné");
    return true;
  }
  if (values.rangeFrom != 0) {
    FinishReaderOperation(kFinishError, "Rozsah od je " + std::to_string(values.rangeFrom) + ", má být 0");
    return true;
  }
  if (values.rangeTo != kWholeRange) {
    FinishReaderOperation(kFinishError,
                          "Rozsah do je " + std::to_string(values.rangeTo) + ", má být 65535");
    return true;
  }
  {
    // The simple chip's running name stays for the next chip.
    const QSignalBlocker keep(ui->JmenoUzivateleEdit);
    ui->JmenoUzivateleEdit->clear();
  }
  // The name arrives as a separate packet after the record and is shown with the match message.
  const std::optional<std::string> name = AwaitNamePacket(AwaitedAddress);
  if (!name) {
    FinishReaderOperation(kFinishError, "Chyba při čtení jména");
    return true;
  }
  FinishReaderOperation(kFinishInformation, "Data souhlasí\r\n" + *name);
  return true;
}
