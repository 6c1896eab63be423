/*
 * Handles the code table of the selected UnitList entry: saving it to a file, loading one into it,
 * and running the secured-regime steps with a rollback. Each function checks the index first and
 * returns false for one outside the list.
 */
#include "gatel/shared/GatelCodeTable.h"

#include <string>

#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/CipherUnit.h"
#include "platform/Dialogs.h"
#include "data/FileReasons.h"
#include "data/ReaderImage.h"
#include "data/UnsavedFile.h"

namespace {

bool ValidIndex(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < UnitList.size();
}

}  // namespace

bool SaveEntryCodeTable(int index) {
  if (!ValidIndex(index)) return false;
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Save, {}, kCodeTableFilter, kCodeTableExt,
                            path)) {
    return false;
  }
  platform::FileFailure failure;
  // The table is written straight from the entry; a failure shows the unsaved-file box with the
  // reason taken from the FileFailure.
  if (!WriteCodeTableFile(path, UnitList[static_cast<std::size_t>(index)].CodeTable, &failure)) {
    ShowUnsavedFile(kSavedCodeTable, path, FileReason(failure));
    return false;
  }
  return true;
}

bool OpenEntryCodeTable(int index) {
  if (!ValidIndex(index)) return false;
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Open, {}, kCodeTableFilter, kCodeTableExt,
                            path)) {
    return false;
  }
  // The file is loaded into a local table, so the entry changes only when the load succeeds.
  CodeTableArray table{};
  if (!LoadChosenCodeTableFile(path, table)) return false;
  UnitList[static_cast<std::size_t>(index)].CodeTable = table;
  return true;
}

bool RunSecuredRegime(int index, const SecuredRegimeSteps& steps) {
  if (!ValidIndex(index)) return false;
  // A copy taken before createTable replaces the table; giveUp restores it.
  const CodeTableArray old = UnitList[static_cast<std::size_t>(index)].CodeTable;
  const auto giveUp = [&] {
    // The list may have been rebuilt on the way; the entry is looked up again.
    if (ValidIndex(index)) UnitList[static_cast<std::size_t>(index)].CodeTable = old;
    return false;
  };
  steps.createTable();
  // When the save fails or is declined, the run goes on only if the user answers Yes to the
  // warning; any other answer restores the old table.
  if (!steps.saveTable() &&
      platform::ShowMessage(kMsgContinueWithoutSaving, platform::MsgKind::Warning,
                            platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
    return giveUp();
  }
  // A failed write restores the old table as well, and encipher never runs.
  if (!steps.writeTable()) return giveUp();
  steps.encipher();
  return true;
}
