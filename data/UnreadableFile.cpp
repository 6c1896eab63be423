#include "data/UnreadableFile.h"

#include "platform/Dialogs.h"

void ShowUnreadableFile(const std::string& path, const std::string& error,
                        const std::string& unchanged) {
  platform::ShowMessage("Soubor \"" + path + "\" nelze přečíst.\n" + error + ".\n" + unchanged,
                        platform::MsgKind::Error, platform::mbOK);
}
