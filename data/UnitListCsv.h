// The main window's CSV files: the cards and the access records of every
// Gatel unit of the list, one block per unit, and the import that merges a
// card list back into the units it names.
#pragma once

#include <string>
#include <vector>

#include "data/UnitList.h"

// Texts of the whole files: UTF-8 without a byte-order mark, lines ending CR LF.
std::string CardCsvText(const std::vector<TSeznamZarizeni>& list);
std::string RecordCsvText(const std::vector<TSeznamZarizeni>& list);

// Merges the card lines of `text` into `list`: a header names the unit (the
// first entry with its ID, else a new one of the header's kind), a card line
// updates the unit's card of the same ID or appends one. What it does not
// understand it skips without a word. False when a unit, or the list, would
// get more cards than a unit-list file keeps: the import stopped there.
bool ImportCardCsv(const std::string& text, std::vector<TSeznamZarizeni>& list);

// The same on `UnitList` and a file. Writing replaces an old file only by a
// complete new one. False after an error box.
bool SaveCardCsv(const std::string& path);
bool SaveRecordCsv(const std::string& path);
// Too many cards leave `UnitList` as it was.
bool ImportCardCsvFile(const std::string& path);

// Shared with the editors' card files: at most kMaxUnitListFileBytes; the
// box of a file that cannot be read ends with `unchanged`.
bool ReadCardListFile(const std::string& path, const char* unchanged, std::string& text);
