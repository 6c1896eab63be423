#include "editing/DirectUnit.h"

#include <cstddef>
#include <string>

#include "comm/BluetoothLink.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "data/UnitKindCodes.h"
#include "data/UnitList.h"
#include "editing/EditorCommand.h"
#include "editing/EditorServices.h"
#include "platform/Dialogs.h"

std::string AnotherUnitOnLinkText(std::int32_t found, std::int32_t wanted) {
  return "Vybraný hardware je spojen s jiným zařízením (č. " + std::to_string(found) +
         ") než se zvoleným (č. " + std::to_string(wanted) +
         ").\r\nNic nebylo přečteno ani zapsáno.";
}

namespace {

std::string WhyNotReached(LinkUnit unit, const TSeznamZarizeni& entry) {
  switch (unit) {
    case LinkUnit::kOther:
      return AnotherUnitOnLinkText(LinkUnitAddress(), entry.ID);
    case LinkUnit::kOtherDevice:
      // Only a device found by a search in this run can be connected.
      return BTInquiry().FindDevice(entry.Nazev) ? kMsgUnitDoesNotAnswer
                                                  : kMsgBluetoothDeviceNotFound;
    case LinkUnit::kLocked:
      return kMsgNotAllowedMaster;
    default:
      return kMsgCompatibleHardware;
  }
}

// Over Bluetooth the entry's unit is the device it names: a link left on
// another device (its line chosen without a click) is connected to the
// entry's, as a click on its line does. False when that failed.
bool OnOwnDevice(int index, const TSeznamZarizeni& entry) {
  if (ConnectionMode != cmBluetooth || entry.Typ != dtGatel2015 || entry.Nazev.empty() ||
      BTLink().Address() == entry.Nazev) {
    return true;
  }
  CloseBluetoothLink();
  if (!ConnectBluetooth(entry.Nazev, false)) return false;
  WaitUnitReady(index);
  return true;
}

}  // namespace

DirectUnit::DirectUnit(int index, EditorCommand* command, OtherUnit other, LockedUnit locked) {
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  scope_.emplace(entry.Typ, entry.ID, entry.Nazev);
  LinkUnit unit;
  {
    // Asking the unit talks to the device: the device-list timer is off meanwhile.
    const auto hold = HoldEditorDeviceCommand();
    unit = OnOwnDevice(index, entry) ? CheckLinkUnit() : LinkUnit::kOtherDevice;
  }
  // Only the bus and a direct link of the entry's own kind lead to its unit.
  if (unit == LinkUnit::kNotDirect && ConnectionMode != cmConfigurator) {
    unit = LinkUnit::kIncompatible;
  }
  const bool refused = unit == LinkUnit::kOther || unit == LinkUnit::kOtherDevice ||
                       unit == LinkUnit::kIncompatible ||
                       (unit == LinkUnit::kLocked && locked == LockedUnit::kRefuse);
  if (!refused) return;
  reached_ = false;
  if (other == OtherUnit::kQuiet) return;
  if (command) command->Restore();
  platform::ShowError(WhyNotReached(unit, entry));
}
