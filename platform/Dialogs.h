// Message boxes, the input box and file dialogs. Nothing outside platform/
// calls a toolkit dialog directly: everything goes through Dialogs(), which the
// program points at real windows and tests at a scripted stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class MsgKind { Warning, Error, Information, Confirmation, None };

// Button sets are or-ed flags.
enum MsgButton : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};
using MsgButtons = unsigned;

// The button that closed a box; mrNone when it was closed otherwise.
enum class ModalResult { mrNone, mrYes, mrNo, mrOK, mrCancel, mrAbort, mrRetry, mrIgnore };

struct FileDialogOptions {
  std::string title;
  // "Description|*.ext|Other|*.a;*.b" pairs, as the windows declare them.
  std::string filter;
  // Without the dot: what a name typed without an extension gets in a save
  // dialog when the chosen filter item names no one extension of its own.
  std::string defaultExt;
  std::string initialDir;
  std::string fileName;  // proposed name
  int filterIndex = 1;   // the filter item shown first, counted from 1 over the pairs
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // `caption` is the box's title; empty gives the program's name.
  virtual ModalResult MessageBox(const std::string& text, MsgKind kind, MsgButtons buttons,
                                 const std::string& caption) = 0;
  // Single-line input; false when cancelled. `value` holds the default on entry.
  virtual bool InputBox(const std::string& caption, const std::string& prompt,
                        std::string& value) = 0;
  // False when cancelled; `path` is the chosen file and `chosenFilter` (when
  // given) the filter item the user had chosen, counted from 1 over the
  // "Name|pattern" pairs. A save dialog gives a name typed without an
  // extension the one of SaveExtension() before it asks whether to replace
  // the file, so that the question is about the file written.
  virtual bool OpenFile(const FileDialogOptions& options, std::string& path,
                        int* chosenFilter = nullptr) = 0;
  virtual bool SaveFile(const FileDialogOptions& options, std::string& path,
                        int* chosenFilter = nullptr) = 0;
};

// Until the program or a test installs one, boxes go to standard error and
// are answered with mrNone, file dialogs are cancelled.
Dialogs& CurrentDialogs();
void SetDialogs(Dialogs* dialogs);  // nullptr restores the fallback

// One "Name|pattern" pair of a filter: the name and its ";"-separated
// patterns, trimmed, empty ones left out.
struct FilterItem {
  std::string name;
  std::vector<std::string> patterns;
};
// The pairs of `filter` in order; a name left without its pattern at the end
// is no pair.
std::vector<FilterItem> FilterItems(const std::string& filter);

// The extension a name typed without one gets in a save dialog showing
// `filter` ("Name|pattern" pairs) with item `item` (from 1) chosen: the item's
// own when it names exactly one ("*.csv"), spelt as `defaultExt` when the two
// differ only in case; `defaultExt` for an item of several patterns or a
// wildcard.
std::string SaveExtension(const std::string& filter, int item, const std::string& defaultExt);

// `path` with "." and `ext` added when its file name has no dot, as a save
// dialog adds it.
std::string WithDefaultExt(const std::string& path, const std::string& ext);

enum class FileDialogMode { Open, Save };

// Every window's open or save dialog: its title (empty: none of its own),
// its "Name|pattern" filter pairs and the extension a name typed without one
// gets. False when cancelled; `path` is the chosen file and `chosenFilter`
// (when given) the filter item chosen, as Dialogs::OpenFile gives them.
bool ChooseFile(FileDialogMode mode, const std::string& title, const std::string& filter,
                const std::string& defaultExt, std::string& path, int* chosenFilter = nullptr);

ModalResult ShowMessage(const std::string& text, MsgKind kind, MsgButtons buttons,
                        const std::string& caption = {});
// How many boxes ShowMessage has shown so far: a command that must not end
// without a word sees whether it has said one.
std::uint64_t MessageBoxesShown();

// The error box that most failures show; Abort unless told otherwise.
inline void ShowError(const std::string& text, MsgButtons buttons = mbAbort,
                      const std::string& caption = {}) {
  ShowMessage(text, MsgKind::Error, buttons, caption);
}

}  // namespace platform
