/*
 * Shows the box for a failed save, and wraps an atomic whole-file write that ends in that box,
 * with FileReason()'s text, when the write fails.
 */
#include "data/UnsavedFile.h"

#include "data/FileReasons.h"
#include "data/UnreadableFile.h"
#include "platform/Dialogs.h"
#include "platform/SafeFile.h"

void ShowUnsavedFile(const std::string& what, const std::string& path, const std::string& reason,
                     const std::string& heading) {
  // An empty heading adds no line, so the box then begins with `what`.
  const std::string head = heading.empty() ? std::string() : heading + "\n";
  platform::ShowMessage(
      head + what + " nelze uložit do souboru \"" + path + "\": " + reason + ".\n" + kFileUnchanged,
      platform::MsgKind::Error, platform::mbOK);
}

bool SaveWholeFile(const std::string& what, const std::string& path, const std::string& bytes) {
  platform::FileFailure failure;
  if (platform::WriteFileAtomically(path, bytes, &failure)) return true;
  ShowUnsavedFile(what, path, FileReason(failure));
  return false;
}
