/*
 * Wraps the file dialogs and error boxes for card and records files, and gives the row limits the
 * readers apply. In the open dialog, the chosen filter item also serves as the open mode.
 */
#include "gatel/shared/CsvFileDialogs.h"

#include "data/CsvFiles.h"
#include "data/UnitList.h"
#include "data/UnitListCsv.h"
#include "data/UnitListFile.h"
#include "platform/Dialogs.h"

bool ChooseCsvFileToSave(std::string& path) {
  return platform::ChooseFile(platform::FileDialogMode::Save, kCardFileSaveTitle,
                              kCardFileSaveFilter, kCardFileExt, path);
}

bool ChooseCsvFileToOpen(const char* filter, int lastMode, const char* unchanged, std::string& text,
                         int& mode) {
  std::string path;
  // The mode is preset to replace before the dialog may set it from the chosen filter item.
  mode = kCardFileReplace;
  if (!platform::ChooseFile(platform::FileDialogMode::Open, kCardFileOpenTitle, filter,
                            kCardFileExt, path, &mode)) {
    return false;
  }
  // An item past lastMode is refused before the file is read.
  if (mode < kCardFileReplace || mode > lastMode) return false;
  return ReadCardListFile(path, unchanged, text);
}

// An invalid index, or a capacity of zero or less, falls back to kMaxUnitListEntries; a unit with
// Kapacita 500 gives 500.
std::size_t CardFileCapacity(int index) {
  std::int32_t capacity = 0;
  if (index >= 0 && static_cast<std::size_t>(index) < UnitList.size()) {
    capacity = UnitList[static_cast<std::size_t>(index)].Kapacita;
  }
  return static_cast<std::size_t>(capacity > 0 ? capacity : kMaxUnitListEntries);
}

void ShowCardFileFault(CardFileRead result, bool fromRecords) {
  switch (result) {
    case CardFileRead::kRead:
      return;
    case CardFileRead::kNoSection:
      // fromRecords picks the records-section message, for a records file taken as a card source.
      platform::ShowMessage(fromRecords ? kMsgNoRecordSection : kMsgNoCardSection,
                            platform::MsgKind::Error, platform::mbOK);
      return;
    case CardFileRead::kTooMany:
      platform::ShowMessage(kMsgTooManyCards, platform::MsgKind::Error, platform::mbOK);
      return;
  }
}

std::size_t RecordFileCapacity() {
  return static_cast<std::size_t>(kMaxUnitListEntries);
}

// Every fault other than kTooMany is reported as a missing section.
void ShowRecordFileFault(CardFileRead result) {
  if (result == CardFileRead::kRead) return;
  platform::ShowMessage(result == CardFileRead::kTooMany ? kMsgTooManyRecords : kMsgNoRecordSection,
                        platform::MsgKind::Error, platform::mbOK);
}
