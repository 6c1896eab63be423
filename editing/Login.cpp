// The logins the editors share: the login dialog and the code table chosen in
// it, the readers' login and its failure boxes, the super-mode login.
#include "editing/Login.h"

#include <QDialog>
#include <QWidget>

#include "editing/EditorServices.h"
#include "comm/BusCommands.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "comm/SuperMode.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "editing/WindowPlacement.h"
#include "platform/Dialogs.h"

// The shared dialog runs through ExecFor against the work window, which gives the dialog that
// window as its parent for the run.
bool LoginDialogAccepted(bool codeTableControls) {
  TVlastnostiForm& dialog = LoginDialog();
  dialog.SetCodeTableEnabled(codeTableControls);
  return ExecFor(dialog, WorkWindow()) == QDialog::Accepted;
}

// An index outside UnitList leaves CurrentCodeTable unchanged.
void LoginCodeTable::Load() const {
  if (index_ >= 0 && static_cast<std::size_t>(index_) < UnitList.size()) {
    CurrentCodeTable = EntryCipherTable(UnitList[static_cast<std::size_t>(index_)].CodeTable);
  }
}

bool LoginCodeTable::AskDialog(bool codeTableControls) {
  // A cancelled dialog returns false and leaves chosen_ alone. Once any confirmed dialog has
  // changed the table, chosen_ stays true even if a later one changes nothing.
  const CodeTableArray before = CurrentCodeTable;
  if (!LoginDialogAccepted(codeTableControls)) return false;
  chosen_ = chosen_ || CurrentCodeTable != before;
  return true;
}

void LoginCodeTable::Granted() const {
  if (chosen_) StoreUnitCodeTable(index_);
}

// kMsgAccessRefused is the default text, and only NoChallenge and NoAnswer get their own texts.
void ShowReaderLoginFailure(ReaderLoginOutcome outcome, QWidget* window) {
  const char* text = kMsgAccessRefused;
  if (outcome == ReaderLoginOutcome::NoChallenge) text = kMsgChallengeFailed;
  if (outcome == ReaderLoginOutcome::NoAnswer) text = kMsgAccessNoAnswer;
  if (window) window->setEnabled(true);
  CurrentProgress().Hide();
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
}

std::int32_t RequestReaderAccess(std::int32_t id, const std::string& password, bool showErrors,
                                 QWidget* window, std::string& outPassword,
                                 SessionKeyArray& outKey) {
  const ReaderLoginAnswer answer = ReaderLoginExchange(id, password);
  // Every outcome other than Granted returns 0 and leaves outPassword and outKey untouched.
  if (answer.outcome != ReaderLoginOutcome::Granted) {
    if (showErrors) ShowReaderLoginFailure(answer.outcome, window);
    return 0;
  }
  // Level 0 grants nothing, so the caller's password and key stay.
  if (answer.level == 0) return 0;
  outPassword = password;
  // The global SessionKey is copied as it stands after the exchange.
  outKey = SessionKey;
  return answer.level;
}

bool SuperModeLogin(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return false;
  const TSeznamZarizeni& entry = UnitList[static_cast<std::size_t>(index)];
  bool granted = false;
  // For cmConfigurator, a dtGatel entry takes the first-generation bus route and every other kind
  // takes the 2015 route. Bluetooth works only for dtGatel2015. Any other mode fails.
  switch (ConnectionMode) {
    case cmConfigurator:
      granted = entry.Typ == dtGatel ? SuperModeBusGen1(entry.ID) : SuperModeBus2015(entry.ID);
      break;
    case cmGatelUsb:
      // This route reports the grant by its result only.
      return SuperModeUsbGen1();
    case cmGatel2015Usb:
      granted = SuperModeDirect2015(entry.ID);
      break;
    case cmBluetooth:
      if (entry.Typ != dtGatel2015) return false;
      granted = SuperModeDirect2015(entry.ID);
      break;
    default:
      return false;
  }
  if (granted) {
    AccessStatus = kSuperModeLevel;
    if (EditorServices* services = CurrentEditorServices()) services->ShowAccessLevel();
  }
  return granted;
}
