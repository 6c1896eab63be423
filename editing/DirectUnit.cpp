#include "editing/DirectUnit.h"

#include <cstddef>
#include <string>

#include "comm/Link.h"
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

std::string WhyNotReached(LinkUnit unit, std::int32_t wanted) {
  switch (unit) {
    case LinkUnit::kOther:
      return AnotherUnitOnLinkText(LinkUnitAddress(), wanted);
    case LinkUnit::kLocked:
      return kMsgNotAllowedMaster;
    default:
      return kMsgCompatibleHardware;
  }
}

}  // namespace

DirectUnit::DirectUnit(int index, EditorCommand* command, OtherUnit other, LockedUnit locked) {
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  scope_.emplace(entry.Typ, entry.ID);
  LinkUnit unit;
  {
    // Asking the unit talks to the device: the device-list timer is off meanwhile.
    const auto hold = HoldEditorDeviceCommand();
    unit = CheckLinkUnit();
  }
  // Only the bus and a direct link of the entry's own kind lead to its unit.
  if (unit == LinkUnit::kNotDirect && ConnectionMode != cmConfigurator) {
    unit = LinkUnit::kIncompatible;
  }
  const bool refused = unit == LinkUnit::kOther || unit == LinkUnit::kIncompatible ||
                       (unit == LinkUnit::kLocked && locked == LockedUnit::kRefuse);
  if (!refused) return;
  reached_ = false;
  if (other == OtherUnit::kQuiet) return;
  if (command) command->Restore();
  platform::ShowError(WhyNotReached(unit, entry.ID));
}
