#include "data/UnsavedFile.h"

#include "data/UnreadableFile.h"
#include "platform/Dialogs.h"
#include "platform/SafeFile.h"

void ShowUnsavedFile(const std::string& what, const std::string& path, const std::string& reason,
                     const std::string& heading) {
  const std::string head = heading.empty() ? std::string() : heading + "\n";
  platform::ShowMessage(
      head + what + " nelze uložit do souboru \"" + path + "\": " + reason + ".\n" + kFileUnchanged,
      platform::MsgKind::Error, platform::mbOK);
}

std::string WriteFailure(const std::string& error) {
  return "zápis do souboru selhal.\n" + error;
}

bool SaveWholeFile(const std::string& what, const std::string& path, const std::string& bytes) {
  std::string error;
  if (platform::WriteFileAtomically(path, bytes, &error)) return true;
  ShowUnsavedFile(what, path, WriteFailure(error));
  return false;
}
