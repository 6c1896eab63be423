/*
 * Holds the program's global unit list and the status flags of the last login and editor
 * operation. It also builds a list entry for each way a unit reaches the list. Every builder
 * starts from NewBareUnit and fills only what that way of finding the unit knows. The code-table
 * helpers copy between an entry and CurrentCodeTable and ignore an index outside the list.
 */
#include "data/UnitList.h"

#include <algorithm>
#include <cstddef>

#include "comm/BusCommands.h"
#include "platform/BuiltInDefaults.h"
#include "platform/Dialogs.h"

std::vector<TSeznamZarizeni> UnitList;
std::int32_t AccessStatus = 0;
bool OperationSucceeded = false;

namespace {

// CheckIDFree shows this in an error box before it answers true.
constexpr char kMsgIdTaken[] = "Zařízení s tímto číslem již existuje";
// Units connected over USB answer without an address.
constexpr std::int32_t kUsbUnitDefaultId = 1;

// The size_t cast comes only after the sign test, so a negative index cannot wrap to a huge value
// and pass.
bool ValidIndex(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < UnitList.size();
}

}  // namespace

TSeznamZarizeni NewFoundUnit(std::int32_t id, std::int32_t typ) {
  TSeznamZarizeni entry = NewBareUnit(id, typ);
  entry.Popis = DeviceTypeName(typ);
  // A unit found on the bus gets the default password and code table, so a login can be tried
  // before anything has been read from it.
  entry.Heslo = platform::DefaultPassword();
  entry.CodeTable = DefaultCodeTable;
  return entry;
}

TSeznamZarizeni NewBareUnit(std::int32_t id, std::int32_t typ) {
  TSeznamZarizeni entry;
  entry.ID = id;
  entry.Typ = typ;
  return entry;
}

TSeznamZarizeni NewBluetoothUnit(std::int32_t id, const std::string& btAddress,
                                 const std::string& popis) {
  TSeznamZarizeni entry = NewBareUnit(id, dtGatel2015);
  entry.Nazev = btAddress;
  entry.Popis = popis;
  // DevID is one byte, so an id above 255 keeps only its low eight bits.
  entry.Konfigurace.DevID = static_cast<std::uint8_t>(id);
  return entry;
}

TSeznamZarizeni NewGatelUsbUnit() {
  return NewBareUnit(0, dtGatel);
}

TSeznamZarizeni NewGatel2015UsbUnit(std::optional<std::int32_t> id, const std::string& popis) {
  TSeznamZarizeni entry = NewBareUnit(id.value_or(kUsbUnitDefaultId), dtGatel2015);
  entry.Popis = popis;
  return entry;
}

TSeznamZarizeni NewAddedUnit(std::int32_t id, std::int32_t typ, const std::string& popis) {
  TSeznamZarizeni entry = NewBareUnit(id, typ);
  entry.Popis = popis;
  entry.DataZarizeni = NewDeviceRecord(typ);
  return entry;
}

std::string UnitListText(const TSeznamZarizeni& entry) {
  // Example: ID 12, no Bluetooth address and description "Vchod" give "12 Vchod". With an address,
  // the address replaces the number.
  const std::string head = entry.Nazev.empty() ? std::to_string(entry.ID) : entry.Nazev;
  return head + " " + entry.Popis;
}

bool CheckIDFree(int skipIndex, std::int32_t id) {
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    // A skipIndex of -1, or any value that is not an index of the list, skips nothing, so every
    // entry is compared.
    if (static_cast<int>(i) == skipIndex) continue;
    if (UnitList[i].ID == id) {
      platform::ShowMessage(kMsgIdTaken, platform::MsgKind::Error, platform::mbOK);
      return true;
    }
  }
  return false;
}

bool IsCodeTableEmpty(std::int32_t index) {
  if (!ValidIndex(index)) return false;
  const CodeTableArray& table = UnitList[index].CodeTable;
  return std::all_of(table.begin(), table.end(), [](std::uint8_t b) { return b == 0; });
}

void StoreUnitCodeTable(std::int32_t index) {
  if (ValidIndex(index)) UnitList[index].CodeTable = CurrentCodeTable;
}

void LoadUnitCodeTable(std::int32_t index) {
  if (ValidIndex(index)) CurrentCodeTable = UnitList[index].CodeTable;
}
