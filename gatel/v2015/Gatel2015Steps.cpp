// The steps the unit commands of the Gatel 2015 editor (the "Příkazy" and
// "Servis" tabs, the clock) take before they talk to the unit.
#include "editing/EditorServices.h"
#include "editing/Login.h"
#include "data/UnitList.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Dialogs.h"

namespace {

constexpr std::int32_t kBusLoginLevelBits = 0x0F;

using platform::ShowError;

}  // namespace

bool TGatel2015Form::BusLogin(int index, bool silent) {
  if (!CurrentEditorServices()) return false;
  CurrentEditorServices()->ObtainAccess(index, kCommandLevel);
  if ((AccessStatus & kBusLoginLevelBits) >= kCommandLevel) return true;
  if (!silent) ShowError(kMsgCommandNoPermission);
  return false;
}

bool TGatel2015Form::DirectPreparation(int index) {
  SuperModeLogin(index);  // the unit may still open without super mode
  if (OpenUnit(UnitList[index].ID) == 0) return true;
  ShowError(kMsgConfigInitFailed);
  return false;
}
