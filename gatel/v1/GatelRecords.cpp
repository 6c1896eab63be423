// The first-generation editor's access records: reading the record memory on
// both links, the records grid, and erasing the memory.
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "editing/DirectUnit.h"
#include "editing/EditorCommand.h"
#include "editing/OpenLink.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/GatelV1Direct.h"
#include "comm/GatelV1Memory.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "data/UnitTexts.h"
#include "gatel/v1/GatelRecordsModel.h"
#include "gatel/v1/GatelShared.h"
#include "gatel/v1/GatelUnit.h"
#include "platform/Clock.h"
#include "ui_GatelUnit.h"

using namespace gatel1;

namespace {

constexpr std::int32_t kRecordsLevel = 1;
constexpr std::int32_t kRecordTries = 5;
constexpr std::int32_t kEraseMsPerStep = 50;
// Events are processed only when the byte offset reaches a multiple of 256.
constexpr std::uint32_t kPumpEvery = 256;

inline constexpr char kMsgEraseFailed[] = "Chyba při vymazání paměti";
inline constexpr char kMsgNoAnswer[] = "Zařízení neodpovídá";
inline constexpr char kMsgNotAllowed[] = "Operace není povolena";

}  // namespace

// ---- The grid ------------------------------------------------------------------

std::string TGatelRecordsModel::RecordText(const TPristup& p, std::size_t column) const {
  // Columns are time, event type and ID; any further column shows the name.
  switch (column) {
    case 0:
      return FormatDeviceDateTime(p.Cas);
    case 1:
      return EventTypeName(p.TypZaznamu);
    case 2:
      return p.ID;
    default:
      return p.Jmeno;
  }
}

// ---- Reading -------------------------------------------------------------------

bool TGatelForm::ReadRecords(int index) {
  // Modes other than the configurator and Gatel USB read nothing and report failure.
  if (!ValidEntry(index)) return false;
  if (ConnectionMode == cmConfigurator) return ReadRecordsBus(index);
  if (ConnectionMode == cmGatelUsb) return ReadRecordsUsb(index);
  return false;
}

bool TGatelForm::ReadRecordsBus(int index) {
  CurrentEditorServices()->ObtainAccess(index, kRecordsLevel);
  // Access level 0 means access was refused, so nothing is read and the old list stays.
  if (AccessLevel() == 0) return false;
  CurrentProgress().SetText("Čtu přístupy");
  std::vector<std::uint8_t> memory(kRecordMemoryV1);
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  const std::int32_t read =
      ReadUnitBlocksCmd23(id, 0, kRecordMemoryV1, kRecordBytesV1, kRecordTries, memory);
  // Only a whole memory replaces the list.
  if (read < kRecordMemoryV1) return false;
  std::vector<TPristup> records;
  // Only whole records are walked; each is deciphered in place before the empty test, so emptiness
  // is judged on the plain bytes.
  for (std::size_t at = 0; at + kRecordBytesV1 <= memory.size(); at += kRecordBytesV1) {
    const std::span<std::uint8_t, kRecordBytesV1> record(memory.data() + at, kRecordBytesV1);
    if (Enciphered()) DecipherRecordV1(record);
    if (!IsEmptyRecordV1(record)) records.push_back(UnpackRecordV1(record));
  }
  UnitList[static_cast<std::size_t>(index)].Pristupy = std::move(records);
  return true;
}

bool TGatelForm::ReadRecordsUsb(int index) {
  SuperModeLogin();
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Čtu přístupy");
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, kRecordMemoryV1);
  std::vector<TPristup> records;
  std::uint32_t offset = 0;
  // The offset advances only on a valid answer, so any retry asks for the same record again.
  while (offset < static_cast<std::uint32_t>(kRecordMemoryV1)) {
    std::array<std::uint8_t, kV1RecordAnswerLength> answer{};
    const std::int32_t n =
        V1Exchange(V1OffsetRequest(kV1ReadRecord, offset), answer, kV1TransferMs, kV1TransferPauseMs);
    // A refusal is recognised from the first byte even in a short answer.
    if (n >= 1 && answer[0] == kV1Refused) {
      progress.Hide();
      ErrorBox(kMsgNotAllowedMaster);
      return false;
    }
    // Fewer bytes than an answer is no answer.
    if (n < static_cast<std::int32_t>(answer.size()) || answer[0] != kV1ReadRecord) {
      // Answering no abandons the read and keeps the unit's old list; yes asks for the same offset
      // again.
      if (!AskYesNo(kMsgContinueAfterReadError, platform::MsgKind::Warning)) return false;
      continue;
    }
    if (!V1SumMatches(answer)) continue;  // asked for again
    // The record follows the command byte at index 0.
    const std::span<const std::uint8_t, kRecordBytesV1> record(answer.data() + 1, kRecordBytesV1);
    if (!IsEmptyRecordV1(record)) records.push_back(UnpackRecordV1(record));
    offset += kRecordBytesV1;
    progress.SetPosition(bar, static_cast<std::int32_t>(offset));
    if (offset % kPumpEvery == 0) platform::ProcessMessages();
    // Cancelling or an FTDI error abandons the read, keeping the old list.
    if (ProgressCancelled()) return false;
    if (!FTErrorText.empty()) {
      ErrorBox("Chyba FTDI:" + FTErrorText);
      return false;
    }
  }
  UnitList[static_cast<std::size_t>(index)].Pristupy = std::move(records);
  return true;
}

// ---- Buttons ---------------------------------------------------------------------

void TGatelForm::PrecistZaznamyBtnClick() {
  // The Auto iButton poll is stopped first so it does not use the link during the read.
  LeaveAutoIButton();
  const int index = CompatibleSelection();
  if (index < 0) return;
  EditorCommand command(*this);
  const DirectUnit unit(index, &command);
  if (!unit) return;
  CurrentProgress().SetBarVisible(ProgressBar::Gauge2, false);
  CurrentProgress().Show();
  CurrentEditorServices()->ReadUnitRecords(index);
  ShowRecords(index);
  // When AutoKonec() is set, ZapomenoutBtnClick follows the read.
  if (AutoKonec()) ZapomenoutBtnClick();
}

void TGatelForm::SmazatZaznamyBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  EditorCommand command(*this);
  // The link must be open before DirectUnit is taken for the erase.
  if (!OpenLinkOrTell(LinkNeed::kAnyConnection, LinkClosed::kTell, &command)) return;
  const DirectUnit unit(index, &command);
  if (!unit) return;
  if (ConnectionMode == cmConfigurator) {
    EraseRecordsBus(index);
  } else if (ConnectionMode == cmGatelUsb) {
    EraseRecordsUsb();
  }
}

void TGatelForm::EraseRecordsBus(int index) {
  ProgressChannel& progress = CurrentProgress();
  if (!SuperModeLogin()) {
    progress.Hide();
    ErrorBox(kMsgNoRights);
    return;
  }
  const std::int32_t id = UnitList[static_cast<std::size_t>(index)].ID;
  if (!EraseUnitRecords(id, kPtAnswer)) {
    progress.Hide();
    ErrorBox(kMsgEraseFailed);
    return;
  }
  // Erasing was only started here; FollowRecordErase gets the unit, a 50 ms step and 0.
  FollowRecordErase(id, kEraseMsPerStep, 0);
}

void TGatelForm::EraseRecordsUsb() {
  // Without the super-mode key file the erase is skipped with no message.
  if (!std::filesystem::exists(kSuperModeKeyFileName)) return;
  SuperModeLogin();
  // Purging first keeps old bytes on the link from being read as the erase answer.
  PurgeLink();
  SendV1(V1GuardedRequest(kV1EraseRecords));
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Smazání záznamů");
  progress.SetMax(ProgressBar::Gauge1, kRecordMemoryV1);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  for (;;) {
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    std::int32_t got = 0;
    // Each answer is two bytes gathered over partial reads; the poll count restarts per answer,
    // and kV1ErasePolls polls without two bytes counts as no answer.
    for (std::int32_t polls = 0; got < 2; ++polls) {
      if (ProgressCancelled()) return;
      if (polls >= kV1ErasePolls) {
        CurrentEditorServices()->MainWindow()->setEnabled(true);
        progress.Hide();
        ErrorBox(kMsgNoAnswer);
        return;
      }
      got += ReadLinkCount(answer.data() + got, 2 - got, kV1PollPauseMs);
      platform::ProcessMessages();
    }
    if (answer[0] == kV1Refused) {
      progress.Hide();
      ErrorBox(kMsgNotAllowed);
      return;
    }
    if (answer[0] == kV1EraseRecords) {
      platform::Sleep(kV1PollPauseMs);
      std::array<std::uint8_t, 2> rest{};
      ReadLinkCount(rest.data(), 2, kV1TransferMs);
      // The progress byte pair is low then high: answer[1] = 16 and rest[0] = 2 give 16 + 512 =
      // 528. Codes other than progress, accept or refusal just wait for the next answer.
      progress.SetPosition(ProgressBar::Gauge1, answer[1] + 256 * rest[0]);
    } else if (answer[0] == kV1Accepted) {
      progress.Hide();
      return;
    }
  }
}
