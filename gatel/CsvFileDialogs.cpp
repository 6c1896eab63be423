/*
 * Sets up the platform file dialogs for the editors' card files. The save dialog hands back the
 * chosen path. The open dialog hands back the file's text and the chosen filter item as the mode.
 */
#include "gatel/CsvFileDialogs.h"

#include "app/UnitListCsv.h"
#include "gatel/CsvFiles.h"
#include "platform/Dialogs.h"

bool ChooseCsvFileToSave(std::string& path) {
  platform::FileDialogOptions options;
  options.title = kCardFileSaveTitle;
  options.filter = kCardFileSaveFilter;
  options.defaultExt = kCardFileExt;
  return platform::CurrentDialogs().SaveFile(options, path);
}

bool ChooseCsvFileToOpen(const char* filter, int lastMode, std::string& text, int& mode) {
  platform::FileDialogOptions options;
  options.title = kCardFileOpenTitle;
  options.filter = filter;
  options.defaultExt = kCardFileExt;
  std::string path;
  // Preset so that Replace is the mode unless the dialog reports another filter item.
  mode = kCardFileReplace;
  if (!platform::CurrentDialogs().OpenFile(options, path, &mode)) return false;
  // Items past lastMode are refused, so callers only get modes they handle.
  if (mode < kCardFileReplace || mode > lastMode) return false;
  return ReadCardListFile(path, text);
}
