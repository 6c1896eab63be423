// The save and open dialogs of the editors' card and records files.
#pragma once

#include <string>

// The path chosen in the save dialog; false when cancelled.
bool ChooseCsvFileToSave(std::string& path);

// The text of the file chosen in the open dialog showing `filter`, and the
// chosen filter item as the open mode (1 to `lastMode`). False when the
// dialog was cancelled, the item is out of range or the file can't be read
// (which has been said).
bool ChooseCsvFileToOpen(const char* filter, int lastMode, std::string& text, int& mode);
