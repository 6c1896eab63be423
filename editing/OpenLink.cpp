/*
 * Before a unit command, this reopens a closed link once: when NeedsLink asks for it, the main
 * window reopens the selected hardware while the device command is held.
 */
#include "editing/OpenLink.h"

#include "editing/EditorServices.h"
#include "comm/Link.h"
#include "editing/EditorCommand.h"
#include "platform/Dialogs.h"

namespace {

bool NeedsLink(LinkNeed need) {
  if (need == LinkNeed::kAnyConnection) return true;
  return ConnectionMode == cmConfigurator || ConnectionMode == cmGatelUsb ||
         ConnectionMode == cmGatel2015Usb;
}

}  // namespace

bool OpenLinkOrTell(LinkNeed need, LinkClosed closed, EditorCommand* command) {
  if (!NeedsLink(need) || IsLinkOpen()) return true;
  if (EditorServices* services = CurrentEditorServices()) {
    // Opening talks to the device: the device-list timer is off meanwhile.
    const auto hold = HoldEditorDeviceCommand();
    services->OpenSelectedHardware();
  }
  // The link is checked again because the reopening may have failed or no services were available.
  if (IsLinkOpen()) return true;
  if (command) command->Restore();
  if (closed == LinkClosed::kTell) platform::ShowError(kMsgUsbInterface);
  return false;
}
