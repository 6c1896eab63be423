#include "Dialogs.h"

#include <cstdio>

namespace platform {

namespace {

class StderrDialogs : public Dialogs {
 public:
  ModalResult MessageBox(const std::string& text, MsgKind, MsgButtons,
                         const std::string& caption) override {
    if (caption.empty())
      std::fprintf(stderr, "%s\n", text.c_str());
    else
      std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return ModalResult::mrNone;
  }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  bool OpenFile(const FileDialogOptions&, std::string&, int*) override { return false; }
  bool SaveFile(const FileDialogOptions&, std::string&, int*) override { return false; }
};

Dialogs* g_dialogs = nullptr;

}  // namespace

Dialogs& CurrentDialogs() {
  static StderrDialogs fallback;
  return g_dialogs ? *g_dialogs : fallback;
}

void SetDialogs(Dialogs* dialogs) {
  g_dialogs = dialogs;
}

bool ChooseFile(FileDialogMode mode, const std::string& title, const std::string& filter,
                const std::string& defaultExt, std::string& path, int* chosenFilter) {
  FileDialogOptions options;
  options.title = title;
  options.filter = filter;
  options.defaultExt = defaultExt;
  Dialogs& dialogs = CurrentDialogs();
  return mode == FileDialogMode::Save ? dialogs.SaveFile(options, path, chosenFilter)
                                      : dialogs.OpenFile(options, path, chosenFilter);
}

}  // namespace platform
