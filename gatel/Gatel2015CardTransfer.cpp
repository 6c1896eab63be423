// Moving cards between the Gatel 2015 editor and the unit: reading the card
// list, writing it (with the door held open meanwhile when asked), and the
// extended open command that does the holding.
#include "app/MainUnit.h"
#include "app/UnitList.h"
#include "comm/EncipheredCommand.h"
#include "comm/FirmwareValues.h"
#include "comm/Link.h"
#include "gatel/Gatel2015Unit.h"

void TGatel2015Form::OpenExtended(int index, int action, int extra) {
  if (index < 0 || index >= static_cast<int>(UnitList.size())) return;
  const bool bus = ConnectionMode == cmConfigurator;
  if (!bus && !DirectLink(index)) return;
  if (!bus) ReconnectBluetooth(index);
  const TSeznamZarizeni& entry = UnitList[index];
  SendEncipheredCommand(index, entry.ID, EntryCipherTable(entry.CodeTable),
                        ExtendedOpenCommand(kCmdExtendedOpen2015, Firmware(kFwOpenExtendedText2015),
                                            action, extra));
}
