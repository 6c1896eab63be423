/*
 * Builds two tables, indexed by device-type code 0 to 62, once at static initialization: one holds
 * identifiers and the other display names. Every code first gets a generic entry made from its
 * number, and then the handled kinds overwrite their own. DeviceTypeName reads the name table and
 * falls back to hex for codes outside it.
 */
#include "data/UnitKindCodes.h"

#include "platform/PascalConv.h"

namespace {

// One kind with an entry of its own. Code 0 is listed too, so the unknown code gets a real name
// instead of a generic one.
struct HandledKind {
  std::int32_t code;
  const char* id;
  const char* name;
};

constexpr HandledKind kHandledKinds[] = {
    {0, "0", "Neznámý"},
    {dtGatel, "dtGatel", "Přístupový systém"},
    {dtCteckaQuibo, "dtCteckaQuibo", "Čtečka Quibo"},
    {dtGatel2015, "dtGatel2015", "Přístupový systém v.2"},
    {dtRozhraniCtecky, "dtRozhraniCtecky", "Rozhraní čtečky"},
    {dtCteckaPN512, "dtCteckaPN512", "Čtečka PN512"},
    {dtCteckaBluetooth, "dtCteckaBluetooth", "Čtečka Bluetooth"},
    {dtCteckaRFID, "dtCteckaRFID", "Čtečka RFID"},
    {dtHalvo, "dtHalvo", "Halvo"},
};

// Kinds the program lists but does not handle get a neutral entry.
std::array<std::string, kDeviceTypeCount> KindTable(bool names) {
  std::array<std::string, kDeviceTypeCount> table;
  for (std::int32_t code = 0; code < kDeviceTypeCount; ++code) {
    // Example: code 12 gets the identifier "dt12", and its name is the generic prefix followed by
    // 12.
    table[code] = (names ? "Zařízení " : "dt") + std::to_string(code);
  }
  // This runs after the generic fill, so the handled entries win. Every code listed must be below
  // kDeviceTypeCount to stay inside the array.
  for (const HandledKind& kind : kHandledKinds) table[kind.code] = names ? kind.name : kind.id;
  return table;
}

}  // namespace

const std::array<std::string, kDeviceTypeCount> DeviceTypeIds = KindTable(false);
const std::array<std::string, kDeviceTypeCount> DeviceTypeNames = KindTable(true);

std::string DeviceTypeName(std::int32_t code) {
  if (code >= 0 && code < kDeviceTypeCount) return DeviceTypeNames[code];
  // Example: 63 is past the table, so it comes back as four hex digits, "003F".
  return platform::IntToHex(code, 4);
}
