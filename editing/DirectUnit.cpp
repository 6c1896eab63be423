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

std::string WhyUnitNotReached(LinkUnit unit, std::int32_t wanted, const std::string& device) {
  switch (unit) {
    case LinkUnit::kOther:
      return AnotherUnitOnLinkText(LinkUnitAddress(), wanted);
    case LinkUnit::kOtherDevice:
      // Only a device found by a search in this run can be connected.
      return BTInquiry().FindDevice(device) ? kMsgUnitDoesNotAnswer : kMsgBluetoothDeviceNotFound;
    case LinkUnit::kLocked:
      return kMsgNotAllowedMaster;
    case LinkUnit::kUnknown:
      return kMsgUnitDoesNotAnswer;
    default:
      return kMsgCompatibleHardware;
  }
}

namespace {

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

DirectUnit::DirectUnit(int index, EditorCommand* command, OtherUnit other, LockedUnit locked)
    : command_(command), other_(other), boxesBefore_(platform::MessageBoxesShown()) {
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  wanted_ = entry.ID;
  device_ = entry.Nazev;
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
  // A unit that does not tell its address is not known to be the entry's:
  // the gate would refuse the command's every request without a word. On a
  // link still closed it was not asked: the command opens the link, and a
  // request the gate then refuses is said at the end.
  const bool refused = unit == LinkUnit::kOther || unit == LinkUnit::kOtherDevice ||
                       unit == LinkUnit::kIncompatible ||
                       (unit == LinkUnit::kUnknown && DirectLinkUp()) ||
                       (unit == LinkUnit::kLocked && locked == LockedUnit::kRefuse);
  if (!refused) return;
  reached_ = false;
  OperationSucceeded = false;
  if (other == OtherUnit::kQuiet) return;
  if (command) command->Restore();
  platform::ShowError(WhyUnitNotReached(unit, entry.ID, entry.Nazev));
}

DirectUnit::~DirectUnit() {
  if (!scope_ || other_ == OtherUnit::kQuiet) return;
  const std::optional<LinkUnit> refusal = LinkRefusal();
  // The command's own box has said that it failed.
  if (!refusal) return;
  OperationSucceeded = false;
  if (platform::MessageBoxesShown() != boxesBefore_) return;
  if (command_) command_->Restore();
  platform::ShowError(WhyUnitNotReached(*refusal, wanted_, device_));
}
