// The dialogs as real Qt windows.
#pragma once

#include <string>

#include "Dialogs.h"

namespace platform {

// The windows declare filters as "Description|*.a;*.b|Other|*.*"; Qt wants
// "Description (*.a *.b);;Other (*.*)".
std::string QtFileFilter(const std::string& filter);

// `path` with ".defaultExt" added when its file name has no extension.
std::string WithDefaultExt(const std::string& path, const std::string& defaultExt);

class QtDialogs : public Dialogs {
 public:
  ModalResult MessageBox(const std::string& text, MsgKind kind, MsgButtons buttons) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFile(const FileDialogOptions& options, std::string& path) override;
  bool SaveFile(const FileDialogOptions& options, std::string& path) override;
};

}  // namespace platform
