/*
 * Shows the unreadable-file error box: the quoted path, FileReason()'s clause for the failure,
 * then the caller's unchanged sentence, with OK only.
 */
#include "data/UnreadableFile.h"

#include "data/FileReasons.h"
#include "platform/Dialogs.h"

void ShowUnreadableFile(const std::string& path, const platform::FileFailure& failure,
                        const std::string& unchanged) {
  platform::ShowMessage(
      "Soubor \"" + path + "\" nelze přečíst: " + FileReason(failure) + ".\n" + unchanged,
      platform::MsgKind::Error, platform::mbOK);
}
