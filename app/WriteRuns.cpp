// The main window's write run ("Zapsat") and end of configuration ("Konec
// konfig.").
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/SuperMode.h"
#include "editing/DirectUnit.h"
#include "kinds/UnitKind.h"
#include "platform/Dialogs.h"

namespace {

using platform::MsgKind;
using platform::ModalResult;

constexpr std::int32_t kLeaveParameter = 0;

constexpr char kAskConfiguration[] = "Chyba při zápisu konfigurace. Opakovat";
constexpr char kAskCards[] = "Chyba při zápisu karet. Opakovat";
constexpr char kAskEeprom[] = "Chyba při zápisu EEPROM. Opakovat";
constexpr char kAskFlash[] = "Chyba při zápisu FLASH. Opakovat";
constexpr char kAskConfiguration2015[] = "Chyba při zápisu konfigurace. Opakovat?";
constexpr char kAskCards2015[] = "Chyba při zápisu karet. Opakovat?";

// A row index is valid only inside the current list. Qt's -1 for "no row" fails the check.
bool ValidIndex(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(UnitList.size());
}

// The unit at `id` leaves configuration mode (short command 5, parameter 0).
void LeaveOnBus(std::int32_t id) {
  SendBusCommand(id, kBusCmdAccess, kLeaveParameter);
}

void LeaveDirect(std::int32_t id) {
  // Sends the same leave command without waiting for an answer. It is used for units on their own
  // USB or Bluetooth link.
  SendCommandNoAnswer(id, kBusCmdAccess, kLeaveParameter);
}

// The configuration write of one entry through the configurator.
void WriteConfigurationOnBus(std::int32_t index) {
  const UnitKind* kind = FindUnitKind(UnitList[index].Typ);
  if (kind) {
    // After this returns, WriteUntilDone judges the attempt by OperationSucceeded.
    kind->write(index);
  } else {
    // Nothing to write for a kind without an editor.
    OperationSucceeded = true;
  }
}

// The kind of the unit on its own USB link, with its editor; nullptr while
// the editor does not exist.
const UnitKind* DirectUsbKind(std::int32_t typ) {
  const UnitKind* kind = FindUnitKind(typ);
  // A write needs both the kind and its editor. With either one missing, the USB write runs return
  // before showing anything.
  return kind && kind->editor() ? kind : nullptr;
}

// A Gatel 2015 unit that a Bluetooth search found (its radio's address is
// its name): the only units reached over Bluetooth.
bool ReachedOverBluetooth(const TSeznamZarizeni& entry) {
  return entry.Typ == dtGatel2015 && !entry.Nazev.empty();
}

// "Konec konfig." of the unit of kind `typ` on its own USB link.
void EndDirectConfiguration(std::int32_t typ) {
  const UnitKind* kind = FindUnitKind(typ);
  if (kind && kind->endDirectConfiguration) kind->endDirectConfiguration();
}

}  // namespace

// ---- "Zapsat" --------------------------------------------------------------------

void TMainForm::ZapsatBtnClick() {
  // A click while another device command is running is ignored.
  if (DeviceCommandRunning()) return;
  switch (ConnectionMode) {
    case cmConfigurator:
      WriteThroughConfigurator();
      break;
    case cmGatelUsb:
      WriteGatelUsb();
      break;
    case cmGatel2015Usb:
      WriteGatel2015Usb();
      break;
    case cmBluetooth: {
      // Only the Gatel 2015 editor's own write button writes over Bluetooth;
      // an entry whose unit it does not reach at all is told so.
      const int selected = Vypis->currentRow();
      // With no valid selection the first entry is checked. An empty list shows nothing.
      const std::int32_t index = ValidIndex(selected) ? selected : 0;
      if (ValidIndex(index) && !ReachedOverBluetooth(UnitList[index])) {
        platform::ShowError(kMsgCompatibleHardware);
      }
      break;
    }
    default:
      break;
  }
}

// Repeats `write` until it succeeds or the user decides. Yes retries, No counts the step as done,
// and anything else (Abort, or a closed box) returns false so the caller ends the run. With StopCB
// unticked, a failure is not asked about: OperationSucceeded is forced true and the run goes on.
bool TMainForm::WriteUntilDone(const std::function<void()>& write, const std::string& question) {
  for (;;) {
    write();
    // The window is enabled again after every attempt, before any question box appears.
    setEnabled(true);
    if (OperationSucceeded || !StopCB->isChecked()) {
      OperationSucceeded = true;
      return true;
    }
    switch (platform::ShowMessage(question, MsgKind::Warning,
                                  platform::mbYes | platform::mbNo | platform::mbAbort)) {
      case ModalResult::mrYes:
        continue;
      case ModalResult::mrNo:
        OperationSucceeded = true;
        return true;
      default:
        return false;
    }
  }
}

// Every way out of a write run hides the progress window and shows the list
// as it now stands; the device command gives the timer back.
class TMainForm::WriteRunEnd {
 public:
  WriteRunEnd(TMainForm& form, int selected) : form_(form), selected_(selected) {}
  ~WriteRunEnd() {
    CurrentProgress().Hide();
    form_.RefreshUnitList();
    // The row selected at the start is selected again after the refresh, if it still exists in the
    // list.
    if (ValidIndex(selected_)) form_.Vypis->setCurrentRow(selected_);
  }

 private:
  TMainForm& form_;
  int selected_;
};

void TMainForm::WriteThroughConfigurator() {
  DeviceCommand command(*this);
  // The end object is made only after the hardware opened, so a failed open neither hides the
  // progress nor refreshes the list.
  if (!OpenSelectedHardware() || !IsLinkOpen()) return;
  WriteRunEnd end(*this, Vypis->currentRow());
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, true);
  progress.Show();
  // The checkbox is read once, so changing it during the run has no effect on this run.
  const bool autoEnd = AutoKonecCB->isChecked();

  for (std::int32_t index = 0; index < static_cast<std::int32_t>(UnitList.size()); ++index) {
    const std::int32_t id = UnitList[index].ID;
    const std::int32_t typ = UnitList[index].Typ;
    const UnitKind* kind = FindUnitKind(typ);
    LoadUnitCodeTable(index);
    if (ConfigCB->isChecked() &&
        !WriteUntilDone([&] { WriteConfigurationOnBus(index); }, kAskConfiguration)) {
      return;
    }
    // A progress window no longer visible after the configuration step ends the run. The unit is
    // still told to leave when autoEnd is set.
    if (!progress.Visible()) {
      if (autoEnd) LeaveOnBus(id);
      return;
    }
    if (CardCB->isChecked()) {
      const bool done = WriteUntilDone(
          [&] {
            // Success is set first, so a kind without a card write counts as done and never
            // prompts.
            OperationSucceeded = true;
            if (kind && kind->writeCards) kind->writeCards(index);
          },
          kAskCards);
      if (!done) {
        if (autoEnd) LeaveOnBus(id);
        return;
      }
    }
    if (autoEnd) {
      // Only Gatel and Gatel 2015 units also get the leave command on the bus. Every kind gets
      // LeaveConfigMode.
      if (typ == dtGatel || typ == dtGatel2015) LeaveOnBus(id);
      LeaveConfigMode(id);
    }
    // The visibility is checked again after each entry, so hiding the progress stops the run
    // before the next unit.
    if (!progress.Visible()) return;
  }
}

void TMainForm::WriteGatelUsb() {
  DeviceCommand command(*this);
  if (!OpenSelectedHardware() || !IsLinkOpen() || UnitList.empty()) return;
  const UnitKind* kind = DirectUsbKind(dtGatel);
  if (!kind) return;
  // The list's first entry is the unit on USB, as its search left it.
  const DirectUnit unit(0);
  // A unit that tests false ends the write before the progress window appears.
  if (!unit) return;
  WriteRunEnd end(*this, Vypis->currentRow());
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  const bool autoEnd = AutoKonecCB->isChecked();

  // For this unit the configuration step asks the EEPROM question and the card step asks the FLASH
  // one, both on entry 0.
  if (ConfigCB->isChecked() && !WriteUntilDone([&] { kind->write(0); }, kAskEeprom)) {
    return;
  }
  if (!progress.Visible()) {
    if (autoEnd) kind->endDirectConfiguration();
    return;
  }
  if (CardCB->isChecked() && !WriteUntilDone([&] { kind->writeCards(0); }, kAskFlash)) {
    // Aborting the card step still ends configuration when autoEnd is set.
    if (autoEnd) kind->endDirectConfiguration();
    return;
  }
  if (autoEnd) kind->endDirectConfiguration();
}

void TMainForm::WriteGatel2015Usb() {
  DeviceCommand command(*this);
  if (!OpenSelectedHardware() || !IsLinkOpen() || UnitList.empty()) return;
  const UnitKind* kind = DirectUsbKind(dtGatel2015);
  if (!kind) return;
  const int selected = Vypis->currentRow();
  // Unlike the Gatel USB write, this writes the selected entry, falling back to entry 0. That same
  // index is selected again when the run ends.
  const std::int32_t index = ValidIndex(selected) ? selected : 0;
  const DirectUnit unit(index);
  if (!unit) return;
  WriteRunEnd end(*this, index);
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  const bool autoEnd = AutoKonecCB->isChecked();
  // The bus address is taken before the writes, for the leave command on every way out.
  const std::int32_t id = UnitList[index].ID;

  if (ConfigCB->isChecked() &&
      !WriteUntilDone([&] { kind->write(index); }, kAskConfiguration2015)) {
    return;
  }
  if (!progress.Visible()) {
    if (autoEnd) LeaveDirect(id);
    return;
  }
  if (CardCB->isChecked() && !WriteUntilDone([&] { kind->writeCards(index); }, kAskCards2015)) {
    if (autoEnd) LeaveDirect(id);
    return;
  }
  if (autoEnd) LeaveDirect(id);
}

// ---- "Konec konfig." ---------------------------------------------------------------

void TMainForm::KonecKonfBtnClick() {
  if (DeviceCommandRunning()) return;
  // The device command is held across the whole switch and the access-level reset below.
  DeviceCommand command(*this);
  switch (ConnectionMode) {
    case cmConfigurator:
      // An abort in the bus loop returns here, so the access level stays as it was.
      if (!EndConfigurationOnBus()) return;
      break;
    case cmGatelUsb: {
      const DirectUnit unit(0);
      if (!unit) return;
      EndDirectConfiguration(dtGatel);
      break;
    }
    case cmGatel2015Usb: {
      if (UnitList.empty()) return;
      // An invalid selection is first moved to row 0, so the unit tested is the row the list shows
      // selected.
      if (!ValidIndex(Vypis->currentRow())) Vypis->setCurrentRow(0);
      const DirectUnit unit(Vypis->currentRow());
      if (!unit) return;
      EndDirectConfiguration(dtGatel2015);
      break;
    }
    case cmBluetooth:
      EndConfigurationOverBluetooth();
      break;
    default:
      break;
  }
  // This is reached after every branch that did not return early, including modes with no branch:
  // the access status drops to 0 and is shown.
  AccessStatus = 0;
  ShowAccessLevel();
}

bool TMainForm::EndConfigurationOnBus() {
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  // Gauge1 counts entries. With 3 entries the maximum is 3, and the position goes 1, 2, 3 as each
  // entry finishes.
  progress.SetMax(ProgressBar::Gauge1, static_cast<std::int32_t>(UnitList.size()));
  progress.SetPosition(ProgressBar::Gauge1, 0);
  for (std::int32_t index = 0; index < static_cast<std::int32_t>(UnitList.size()); ++index) {
    const std::int32_t id = UnitList[index].ID;
    const UnitKind* kind = FindUnitKind(UnitList[index].Typ);
    for (;;) {
      // A missing kind, a kind without endConfiguration, or a true result moves on. On false the
      // user is asked: Yes retries, No skips this unit, and anything else aborts the whole loop
      // with false.
      if (!kind || !kind->endConfiguration || kind->endConfiguration(id)) break;
      const ModalResult answer = platform::ShowMessage(
          "Chyba příkazu ukončení konfigurace pro zařízení ID=" + std::to_string(id) +
              ".\r\nOpakovat?",
          MsgKind::Confirmation, platform::mbYes | platform::mbNo | platform::mbAbort);
      if (answer != ModalResult::mrYes && answer != ModalResult::mrNo) return false;
      if (answer == ModalResult::mrNo) break;
    }
    progress.SetPosition(ProgressBar::Gauge1, index + 1);
  }
  return true;
}

void TMainForm::EndConfigurationOverBluetooth() {
  // Any open link is closed first, so each entry connects afresh.
  CloseBluetoothLink();
  ProgressChannel& progress = CurrentProgress();
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetMax(ProgressBar::Gauge1, static_cast<std::int32_t>(UnitList.size()));
  progress.SetPosition(ProgressBar::Gauge1, 0);
  // A connection that fails is not reported; an entry whose unit was not
  // reached (another kind, another unit at its radio) is, once for the list.
  std::string unreached;
  for (std::int32_t index = 0; index < static_cast<std::int32_t>(UnitList.size()); ++index) {
    const TSeznamZarizeni& entry = UnitList[index];
    const ForUnit unit(entry.Typ, entry.ID, entry.Nazev);
    if (!ReachedOverBluetooth(entry)) {
      if (unreached.empty()) unreached = kMsgCompatibleHardware;
    } else if (ConnectBluetooth(entry.Nazev, false)) {
      WaitUnitReady(index);
      LeaveDirect(entry.ID);
      const std::optional<LinkUnit> refusal = LinkRefusal();
      // A refusal is recorded only when no earlier entry left a message, so the first problem
      // found is the one shown.
      if (refusal && unreached.empty()) unreached = WhyUnitNotReached(*refusal, entry.ID, entry.Nazev);
    }
    CloseBluetoothLink();
    progress.SetPosition(ProgressBar::Gauge1, index + 1);
  }
  if (!unreached.empty()) platform::ShowError(unreached);
}
