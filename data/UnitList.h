// The program's working set of units: one entry per unit that a search
// found, the user added or a unit-list file brought in. Every window names a
// unit by its index here, which is also its line in the main window's list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm/CipherUnit.h"
#include "data/CardRecords.h"
#include "data/Konfigurace.h"
#include "data/DeviceBlocks.h"

struct TSeznamZarizeni {
  std::int32_t ID = 0;   // bus address; 0 for a first-generation unit reached over USB
  std::int32_t Typ = 0;  // DeviceTypeCode
  std::string Nazev;     // Bluetooth address text of a unit found over Bluetooth, else empty
  std::string Popis;
  std::string Heslo;           // empty until the first login fills it
  CodeTableArray CodeTable{};  // all zero until the first login or a read fills it
  std::vector<TKarta> Karty;
  std::vector<TPristup> Pristupy;
  TKonfigurace Konfigurace;
  std::int32_t Kapacita = 0;  // card capacity in 32-byte cards, 0 until read
  // Only the reader and Halvo kinds have one; it goes with the entry.
  DeviceRecord DataZarizeni;

  friend bool operator==(const TSeznamZarizeni&, const TSeznamZarizeni&) = default;
};

extern std::vector<TSeznamZarizeni> UnitList;
// Access byte of the last login: bits 0-6 the level (90 super mode), bit 7 an
// enciphered session; for a reader interface 1 logged in, -1 given up.
extern std::int32_t AccessStatus;
// Result of the last read or write routine of an editor.
extern bool OperationSucceeded;

// ---- New entries, by the road that lists the unit ---------------------------

// Found by a bus search: the kind's name, the default password and code table.
TSeznamZarizeni NewFoundUnit(std::int32_t id, std::int32_t typ);
// Listed by the ID-by-ID scan, or given a new bus address and added: nothing
// known but the address and the kind.
TSeznamZarizeni NewBareUnit(std::int32_t id, std::int32_t typ);
// A Gatel 2015 unit found over Bluetooth.
TSeznamZarizeni NewBluetoothUnit(std::int32_t id, const std::string& btAddress,
                                 const std::string& popis);
// The first-generation Gatel unit connected over USB (its address is never read).
TSeznamZarizeni NewGatelUsbUnit();
// The Gatel 2015 unit connected over USB; address 1 when its answer gave none.
TSeznamZarizeni NewGatel2015UsbUnit(std::optional<std::int32_t> id, const std::string& popis);
// Added by hand; the reader and Halvo kinds get a new record with its defaults.
TSeznamZarizeni NewAddedUnit(std::int32_t id, std::int32_t typ, const std::string& popis);

// ---- The list box ------------------------------------------------------------

// The line of `Vypis` that shows the entry: Bluetooth address or decimal ID,
// one blank, the description.
std::string UnitListText(const TSeznamZarizeni& entry);

// ---- The unit's code table ---------------------------------------------------
// An index outside the list names no entry: the first answers false, the
// other two do nothing.

// True when all 256 bytes of the entry's code table are 0 (none known yet).
bool IsCodeTableEmpty(std::int32_t index);
// The entry's code table := CurrentCodeTable.
void StoreUnitCodeTable(std::int32_t index);
// CurrentCodeTable := the entry's code table.
void LoadUnitCodeTable(std::int32_t index);

// True when an entry other than the one at `skipIndex` already has `id`, after
// telling the user so. The name says the opposite of what it answers; callers
// refuse the ID when it returns true.
bool CheckIDFree(int skipIndex, std::int32_t id);
