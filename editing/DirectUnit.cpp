#include "editing/DirectUnit.h"

#include <cstddef>
#include <string>

#include "comm/Gatel2015Commands.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "data/UnitKindCodes.h"
#include "data/UnitList.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "platform/Dialogs.h"

namespace {

// The first-generation unit's answers carry no address: it tells its address
// only as the first byte of its configuration, which it keeps locked until
// super mode or its password opens it. False only when it tells another.
bool GatelUsbUnitMayBe(std::int32_t id) {
  // Listed by the search on USB, its address never read: the unit on USB.
  if (id == 0) return true;
  std::int32_t address = ReadV1UnitAddress();
  // Super mode is what the commands would open it with first.
  if (address == kV1AddressLocked && SuperModeUsbGen1()) address = ReadV1UnitAddress();
  // Still locked, it refuses what the commands ask of it; the configuration
  // read, which may open it with the password, looks at the address itself.
  return address < 0 || address == id;
}

// A Gatel 2015 unit answers from its own address; it is learned as the
// searches learn it, by the description read asked at address 1. False only
// when another address answers: a unit silent to it meets the command's own
// failure.
bool Gatel2015UnitMayBe(std::int32_t id) {
  std::int32_t address = 0;
  std::string description;
  ReadUnitDescription(address, description);
  return address == 0 || address == id;
}

}  // namespace

bool DirectUnitOrTell(int index, EditorCommand* command) {
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return true;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  bool reached = true;
  {
    const auto hold = HoldEditorDeviceCommand();
    if (ConnectionMode == cmGatelUsb && entry.Typ == dtGatel && IsLinkOpen()) {
      ClearLinkError();
      reached = GatelUsbUnitMayBe(entry.ID);
    } else if (ConnectionMode == cmGatel2015Usb && entry.Typ == dtGatel2015 && IsLinkOpen()) {
      ClearLinkError();
      reached = Gatel2015UnitMayBe(entry.ID);
    } else if (ConnectionMode == cmBluetooth && entry.Typ == dtGatel2015) {
      reached = Gatel2015UnitMayBe(entry.ID);
    }
  }
  if (reached) return true;
  if (command) command->Restore();
  platform::ShowError(kMsgUnitDoesNotAnswer);
  return false;
}
