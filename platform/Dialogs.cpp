/*
 * Sends message boxes and file dialogs to the installed Dialogs object, or to a fallback that
 * prints boxes to standard error and cancels everything else. It also counts the boxes that
 * ShowMessage asks for. Filter strings of "Name|pattern" pairs are split into items, SaveExtension
 * picks from them the extension a save dialog adds, and WithDefaultExt appends that extension to a
 * path.
 */
#include "Dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

namespace platform {

namespace {

// This is used while no Dialogs is installed. Kind and buttons are ignored, so every box answers
// mrNone, and the input and file dialogs report cancel.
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
std::uint64_t g_boxesShown = 0;

}  // namespace

Dialogs& CurrentDialogs() {
  // It is built on first use, and SetDialogs only changes the pointer in front of it.
  static StderrDialogs fallback;
  return g_dialogs ? *g_dialogs : fallback;
}

void SetDialogs(Dialogs* dialogs) {
  g_dialogs = dialogs;
}

ModalResult ShowMessage(const std::string& text, MsgKind kind, MsgButtons buttons,
                        const std::string& caption) {
  // The count goes up before the box is shown, so boxes printed by the fallback count too.
  ++g_boxesShown;
  return CurrentDialogs().MessageBox(text, kind, buttons, caption);
}

std::uint64_t MessageBoxesShown() {
  return g_boxesShown;
}

namespace {

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = s.find(separator, start);
    // When no separator is found, end is npos and substr takes the rest. So "a|b|" yields "a", "b"
    // and "", and an empty string yields one empty part.
    parts.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

std::vector<FilterItem> FilterItems(const std::string& filter) {
  std::vector<FilterItem> items;
  if (filter.empty()) return items;
  const std::vector<std::string> parts = Split(filter, '|');
  // Parts are taken in pairs, so an odd last name has no pattern and is dropped: "Text|*.txt|All"
  // gives one item.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FilterItem item{Trimmed(parts[i]), {}};
    for (const std::string& pattern : Split(parts[i + 1], ';')) {
      if (std::string p = Trimmed(pattern); !p.empty()) item.patterns.push_back(std::move(p));
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string SaveExtension(const std::string& filter, int item, const std::string& defaultExt) {
  const std::vector<FilterItem> items = FilterItems(filter);
  if (item < 1 || static_cast<std::size_t>(item) > items.size()) return defaultExt;
  const std::vector<std::string>& patterns = items[static_cast<std::size_t>(item) - 1].patterns;
  // Only a single "*.ext" pattern names an extension, so "*.csv;*.txt" or "*" give defaultExt.
  if (patterns.size() != 1 || patterns[0].rfind("*.", 0) != 0) return defaultExt;
  const std::string ext = patterns[0].substr(2);
  if (ext.empty() || ext.find_first_of("*?[") != std::string::npos) return defaultExt;
  // For example, the item "*.CSV" with defaultExt "csv" gives "csv", and "*.tar.gz" gives
  // "tar.gz".
  return SameIgnoringCase(ext, defaultExt) ? defaultExt : ext;
}

std::string WithDefaultExt(const std::string& path, const std::string& ext) {
  if (ext.empty()) return path;
  // Only '/' separates directories, so a dot in a directory does not count: "dir.d/name" becomes
  // "dir.d/name.csv".
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in '/' has an empty name and comes back unchanged.
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + ext;
}

bool ChooseFile(FileDialogMode mode, const std::string& title, const std::string& filter,
                const std::string& defaultExt, std::string& path, int* chosenFilter) {
  // initialDir, fileName and filterIndex keep their default values.
  FileDialogOptions options;
  options.title = title;
  options.filter = filter;
  options.defaultExt = defaultExt;
  Dialogs& dialogs = CurrentDialogs();
  return mode == FileDialogMode::Save ? dialogs.SaveFile(options, path, chosenFilter)
                                      : dialogs.OpenFile(options, path, chosenFilter);
}

}  // namespace platform
