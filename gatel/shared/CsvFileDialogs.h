// The save and open dialogs of the editors' card and records files.
#pragma once

#include <cstddef>
#include <string>

#include "data/CsvFiles.h"

// The path chosen in the save dialog; false when cancelled.
bool ChooseCsvFileToSave(std::string& path);

// The text of the file chosen in the open dialog showing `filter`, and the
// chosen filter item as the open mode (1 to `lastMode`). False when the
// dialog was cancelled, the item is out of range or the file can't be read
// (which has been said, ending with `unchanged`).
bool ChooseCsvFileToOpen(const char* filter, int lastMode, const char* unchanged, std::string& text,
                         int& mode);

// How many card rows a card file may leave in the grid of entry `index`: the
// unit's capacity when it is known, else as many as a unit list keeps of one
// unit.
std::size_t CardFileCapacity(int index);

// How many rows a records file may leave in a records grid: as many as a
// unit list keeps of one unit.
std::size_t RecordFileCapacity();

// The box for a card file that could not be taken; nothing for kRead.
void ShowCardFileFault(CardFileRead result, bool fromRecords);
// The same for a records file.
void ShowRecordFileFault(CardFileRead result);
