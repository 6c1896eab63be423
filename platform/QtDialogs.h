// The dialogs as real Qt windows.
#pragma once

#include <string>

#include "Dialogs.h"

class QWidget;

namespace platform {

// The window the boxes and dialogs are shown over, as the program chooses it
// (the window its work under way runs in); nullptr leaves them no owner.
// Until the program installs a choice, the active window is taken.
using DialogOwnerSource = QWidget* (*)();
void SetDialogOwnerSource(DialogOwnerSource source);  // nullptr: the active window
QWidget* DialogOwner();

// The windows declare filters as "Description|*.a;*.b|Other|*.*"; Qt wants
// "Description (*.a *.b);;Other (*.*)".
std::string QtFileFilter(const std::string& filter);

// The item of `filter` (counted from 1 over its pairs) whose Qt name filter or
// description is `qtSelected`; 0 when none is.
int FilterItemOf(const std::string& filter, const std::string& qtSelected);

class QtDialogs : public Dialogs {
 public:
  ModalResult MessageBox(const std::string& text, MsgKind kind, MsgButtons buttons,
                         const std::string& caption) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFile(const FileDialogOptions& options, std::string& path,
                int* chosenFilter = nullptr) override;
  bool SaveFile(const FileDialogOptions& options, std::string& path,
                int* chosenFilter = nullptr) override;
};

}  // namespace platform
