// The steps the unit commands of the Gatel 2015 editor (the "Příkazy" and
// "Servis" tabs, the clock) take before they talk to the unit.
#include "app/Login.h"
#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Dialogs.h"

namespace {

constexpr std::int32_t kBusLoginLevelBits = 0x0F;

void ErrorBox(const char* text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
}

}  // namespace

bool TGatel2015Form::ReopenLinkOr(const char* failureMessage) {
  if (ReopenLink()) return true;
  ErrorBox(failureMessage);
  return false;
}

bool TGatel2015Form::BusLogin(int index, bool silent) {
  if (!MainForm) return false;
  MainForm->ObtainAccess(index, kCommandLevel);
  if ((AccessStatus & kBusLoginLevelBits) >= kCommandLevel) return true;
  if (!silent) ErrorBox(kMsgCommandNoPermission);
  return false;
}

bool TGatel2015Form::DirectPreparation(int index) {
  ReconnectBluetooth(index);
  SuperModeLogin(index);  // the unit may still open without super mode
  if (OpenUnit(UnitList[index].ID) == 0) return true;
  ErrorBox(kMsgConfigInitFailed);
  return false;
}
