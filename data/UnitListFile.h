// The ".seznam" unit-list file: the whole unit list kept between runs, one
// INI section per unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/UnitList.h"

inline constexpr char kUnitListSaveFilter[] =
    "Seznam jednotek|*.seznam|Seznam karet|*.csv|Výpis přístupů|*.csv";
inline constexpr char kUnitListOpenFilter[] = "Seznam jednotek|*.seznam|Seznam karet|*.csv";
inline constexpr char kUnitListDefaultExt[] = "seznam";

// What a unit list may hold. The writer refuses a list beyond these and the
// reader a file beyond them, so that a list the program saves it opens again.
// A unit's card list is bounded by its 16-bit capacity and its record memory
// holds 16384 records, so no list read from real units comes near these.
// Unit sections: a bare "[Zarizeni n]" with one key becomes a whole list
// entry, so without a bound a file of such lines would ask for gigabytes.
constexpr std::size_t kMaxUnitListSections = 4096;
constexpr std::int32_t kMaxUnitListEntries = 65536;  // cards, or records, of one unit
// Cards, records and Bluetooth devices of all units.
constexpr std::size_t kMaxUnitListFileEntries = 1 << 20;
// The file's size follows from the counts: a unit's own keys take at most
// kUnitSectionBytes, each card, record or device at most kUnitEntryBytes.
constexpr std::size_t kUnitSectionBytes = 16 * 1024;
constexpr std::size_t kUnitEntryBytes = 256;
constexpr std::size_t kMaxUnitListFileBytes =
    kMaxUnitListSections * kUnitSectionBytes + kMaxUnitListFileEntries * kUnitEntryBytes;

// "Zarizeni 12". The section carries the ID, so a second unit with the same ID
// gets "Zarizeni #2 12", the third "Zarizeni #3 12" and so on; older versions
// of the program skip those sections instead of merging them into the first.
std::string UnitSectionName(std::int32_t id, int occurrence);

// The exact bytes of the file for `list`.
std::string UnitListFileText(const std::vector<TSeznamZarizeni>& list);
// The same bytes handed to `out` piece by piece, unit by unit, so that they
// are never held whole; false as soon as `out` refuses a piece.
bool WriteUnitListText(const std::vector<TSeznamZarizeni>& list,
                       const std::function<bool(std::string_view)>& out);
// Reads a whole file's text into `list`, units in ascending ID. On false
// `reason` says what is wrong with the text and `list` is left as it was.
bool ParseUnitListFile(const std::string& text, std::vector<TSeznamZarizeni>& list,
                       std::string& reason);

// Why `list` is beyond what the file may hold (see above); empty when it fits.
std::string UnitListTooLarge(const std::vector<TSeznamZarizeni>& list);

// Writes `UnitList` to `path`. The old file is replaced only by a complete
// new one; a list beyond the file's bounds leaves it untouched. False after
// an error box.
bool SaveUnitListFile(const std::string& path);
// Replaces `UnitList` with the units of the file; the caller refreshes the
// list box. False after an error box, `UnitList` then being unchanged.
bool OpenUnitListFile(const std::string& path);

// What the user chose in the main window's "Uložit" or "Otevřít" dialog: the
// file and the filter item it was chosen with (the file kind), 0 when the
// dialog was cancelled. The two ".csv" items are told apart by the item alone.
inline constexpr int kUnitListItem = 1;       // the ".seznam" file
inline constexpr int kCardCsvItem = 2;        // "Seznam karet"
inline constexpr int kRecordCsvItem = 3;      // "Výpis přístupů", save dialog only
struct UnitListFileChoice {
  std::string path;
  int filterItem = 0;
};
UnitListFileChoice ChooseUnitListSaveFile();
UnitListFileChoice ChooseUnitListOpenFile();
