// The stepwise search (TMainForm::StepwiseSearchAndRead): units found and read
// one at a time, over Bluetooth, on USB or through the configurator.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <array>
#include <string>

#include "app/BTWaitUnit.h"
#include "editing/Login.h"
#include "editing/WindowPlacement.h"
#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/DirectLinkUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "kinds/UnitKind.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

namespace {

using platform::MsgKind;

// Kapacita counts records, so a unit reporting 8192 bytes of memory holds 256.
constexpr std::int32_t kRecordBytes = 32;
// The bus scan tries addresses 1 to 254, one request each.
constexpr std::int32_t kLastBusAddress = 254;
constexpr std::int32_t kEndConfigCommand = 5;  // the short command that ends configuration mode

constexpr std::uint32_t kBtConnectSettleMs = 200;
constexpr std::uint32_t kBtBetweenDevicesMs = 200;
// Up to 20 firmware-date reads 10 ms apart before the unit is read anyway.
constexpr std::int32_t kBtReadyTries = 20;
constexpr std::uint32_t kBtReadyPauseMs = 10;

// The first-generation unit's answer to command 8: [8, day, month, year - 2000,
// capacity low, capacity high, x].
constexpr std::uint32_t kV1DatePauseMs = 20;
constexpr std::int32_t kV1DateAnswerMs = 50;

constexpr char kSearchingText[] = "Prohledávám systém";
constexpr char kReadingBluetoothText[] = "Čtu zařízení bluetooth";

using platform::ShowError;

bool IsCodeTableUnknown(const TSeznamZarizeni& entry) {
  return entry.CodeTable == CodeTableArray{};
}

// The kinds the address-by-address scan lists and reads.
bool IsListedKind(std::int32_t typ) {
  // Any type with a registered UnitKind is listed; a type without one, including a failed read, is
  // skipped.
  return FindUnitKind(typ) != nullptr;
}

// The editor of a Gatel 2015 unit keeps UnitList[index]'s configuration as
// the one it writes.
void KeepGatel2015Configuration(std::int32_t index) {
  const UnitKind* kind = FindUnitKind(dtGatel2015);
  // Does nothing when the kind is not registered or has no such hook.
  if (kind && kind->keepConfiguration) kind->keepConfiguration(index);
}

// "Konec konfig." of the first-generation unit on its own USB link.
void EndGatelUsbConfiguration() {
  const UnitKind* kind = FindUnitKind(dtGatel);
  if (kind && kind->endDirectConfiguration) kind->endDirectConfiguration();
}

}  // namespace

void TMainForm::StepwiseSearchAndRead() {
  // A second request while a device command runs is ignored without a message.
  if (DeviceCommandRunning()) return;
  // The search lists whichever unit it finds and reads it as that unit.
  const ForAnyUnit anyUnit;
  switch (ConnectionMode) {
    case cmBluetooth:
      StepwiseBluetooth();
      break;
    case cmConfigurator:
      // When the hardware cannot be opened, the search ends before it takes DeviceCommand or
      // touches the list.
      if (!OpenSelectedHardware() || !IsLinkOpen()) return;
      StepwiseConfigurator();
      break;
    case cmGatelUsb:
      if (!OpenSelectedHardware() || !IsLinkOpen()) return;
      StepwiseGatelUsb();
      break;
    case cmGatel2015Usb:
      if (!OpenSelectedHardware() || !IsLinkOpen()) return;
      StepwiseGatel2015Usb();
      break;
    default:
      // Other modes only open the hardware; they have no stepwise search.
      OpenSelectedHardware();
      break;
  }
}

void TMainForm::EmptyUnitList() {
  // The list data, its display and the editor windows are cleared together, so the display never
  // shows entries that no longer exist.
  UnitList.clear();
  Vypis->clear();
  CloseEditorForms();
}

void TMainForm::StepwiseBluetooth() {
  if (!IsBluetoothRadioPresent()) {
    InfoLabel->setText(QStringLiteral("Hardware nenalezen"));
    return;
  }
  // Held across the search thread too: nothing may end configuration, close
  // the window or start another search while the thread fills BTInquiry.
  const DeviceCommand command(*this);
  ProgressChannel& progress = CurrentProgress();
  EmptyUnitList();
  progress.Hide();
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetPosition(ProgressBar::Gauge2, 0);
  progress.SetBarVisible(ProgressBar::Gauge2, false);

  if (BTWaitForm) {
    BTWaitForm->setWindowTitle(QString::fromUtf8("Vyhledávám bluetooth"));
    ShowActive(BTWaitForm);
  }
  platform::ProcessMessages();
  CloseBluetoothLink();
  if (BTWaitForm) {
    // The wait form runs the inquiry while it is shown; without it, the inquiry runs here
    // directly.
    BTWaitForm->WaitForBluetoothSearch(BTInquiry);
  } else {
    BTInquiry.Inquire();
  }
  progress.SetPosition(ProgressBar::Gauge1, 0);
  // An inquiry error ends the search after the list was emptied, so the list stays empty.
  if (!BTInquiry.ErrorText.empty()) {
    ShowError(BTInquiry.ErrorText);
    return;
  }

  const auto n = static_cast<std::int32_t>(BTInquiry.Devices.size());
  progress.SetText(kReadingBluetoothText);
  progress.SetMax(ProgressBar::Gauge1, n);
  progress.Show();
  platform::ProcessMessages();
  // Hiding the progress window stops the loop at the next device.
  for (std::int32_t i = 0; i < n && progress.Visible(); ++i) {
    TDevice& device = BTInquiry.Devices[static_cast<std::size_t>(i)];
    // Only devices of the uncategorised class are tried; all others are passed over.
    if (device.DeviceClass != kBtUncategorizedClass) continue;
    // A channel lookup that gives 0 or less is raised to 1.
    device.Channel = std::max(BTInquiry.FindChannel(device.Address), 1);
    const std::string address = device.Address;
    BTLink.Create(address, device.Channel);
    if (!BTLink.ErrorText().empty()) {
      ShowError(BTLink.ErrorText());
    } else {
      progress.SetText(kReadingBluetoothText + std::string(" ") + address);
      platform::ProcessMessages();
      BTLink.Connect();
      platform::Sleep(kBtConnectSettleMs);
      if (!BTLink.ErrorText().empty()) {
        // A plain cannot-connect is skipped without a message, and in both cases the link is still
        // closed below.
        if (BTLink.ErrorText() != kBtCannotConnectText) ShowError(BTLink.ErrorText());
      } else {
        ReadBluetoothUnit(address, n);
      }
      BTLink.Close();
    }
    platform::Sleep(kBtBetweenDevicesMs);
    progress.SetPosition(ProgressBar::Gauge1, i + 1);
    platform::ProcessMessages();
  }
  RefreshUnitList();
  progress.Hide();
}

void TMainForm::ReadBluetoothUnit(const std::string& deviceAddress, std::int32_t devices) {
  ProgressChannel& progress = CurrentProgress();
  // Gauge1 is borrowed for the readiness wait, so its device position and maximum are restored
  // afterwards.
  const std::int32_t position = progress.Position(ProgressBar::Gauge1);
  // A unit just connected needs a moment before it answers.
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetMax(ProgressBar::Gauge1, kBtReadyTries + 1);
  for (std::int32_t attempt = 0; attempt < kBtReadyTries && progress.Visible(); ++attempt) {
    std::string date;
    ReadFirmwareDate2015(date);
    // A non-empty firmware date means the unit answers, so the wait ends early.
    if (!date.empty()) break;
    platform::Sleep(kBtReadyPauseMs);
    progress.SetPosition(ProgressBar::Gauge1, progress.Position(ProgressBar::Gauge1) + 1);
    platform::ProcessMessages();
  }
  progress.SetMax(ProgressBar::Gauge1, devices);
  progress.SetPosition(ProgressBar::Gauge1, position);

  std::int32_t address = 1;
  std::string description;
  // address is in and out: 0 afterwards means the description read failed.
  ReadUnitDescription(address, description);
  // Only a Gatel 2015 unit is added; anything else leaves the list unchanged.
  if (address == 0 || QueryUnitByte(address) != dtGatel2015) return;

  // No password and no code table known yet: the reads below learn the unit's own.
  TSeznamZarizeni entry = NewBluetoothUnit(address, deviceAddress, description);
  UnitList.push_back(std::move(entry));
  const auto index = static_cast<std::int32_t>(UnitList.size()) - 1;
  RefreshUnitList();
  const RunStop stop;
  SuperModeLogin(index);
  UnitList[static_cast<std::size_t>(index)].Kapacita = ReadUnitMemorySize(index) / kRecordBytes;
  // Each later read is skipped once stop is pressed; the end-configuration command at the end is
  // not.
  if (ConfigCB->isChecked() && !stop.Pressed()) {
    ReadUnitConfiguration(index);
    // The code table is read only when the configuration did not supply one.
    if (IsCodeTableUnknown(UnitList[static_cast<std::size_t>(index)]) && !stop.Pressed()) {
      ReadUnitCodeTable(index);
    }
  }
  KeepGatel2015Configuration(index);
  if (RecordCB->isChecked() && !stop.Pressed()) ReadUnitRecords(index);
  if (CardCB->isChecked() && !stop.Pressed()) ReadUnitCards(index);
  if (AutoKonecCB->isChecked()) SendCommandNoAnswer(address, kEndConfigCommand, 0);
}

void TMainForm::StepwiseConfigurator() {
  const DeviceCommand command(*this);
  ProgressChannel& progress = CurrentProgress();
  // Without the search box and with a non-empty list, the units already listed are re-read by
  // their IDs instead of the bus being scanned.
  if (!SearchCB->isChecked() && !UnitList.empty()) {
    const auto last = static_cast<std::int32_t>(UnitList.size()) - 1;
    progress.SetPosition(ProgressBar::Gauge1, 0);
    // The maximum is the last index and the position is set to i, so the bar is full after the
    // last entry.
    progress.SetMax(ProgressBar::Gauge1, last);
    progress.SetPosition(ProgressBar::Gauge2, 0);
    progress.SetBarVisible(ProgressBar::Gauge2, true);
    progress.Show();
    // RefreshUnitList rebuilds the display, so the row selected before is restored after each
    // refresh.
    const int selected = Vypis->currentRow();
    const RunStop stop;
    for (std::int32_t i = 0; i <= last && progress.Visible(); ++i) {
      progress.SetText(kSearchingText);
      const std::int32_t id = UnitList[static_cast<std::size_t>(i)].ID;
      const std::int32_t typ = ReadUnitType(id);
      // Entries whose unit does not answer as either Gatel kind are passed over unchanged.
      if (typ == dtGatel || typ == dtGatel2015) {
        // A unit that gives no name keeps the description it had.
        const std::string name = ReadUnitName(id);
        if (!name.empty()) UnitList[static_cast<std::size_t>(i)].Popis = name;
        RefreshUnitList();
        Vypis->setCurrentRow(selected);
        std::int32_t day = 0, month = 0, year = 0;
        if (ReadUnitVersion(id, day, month, year) == brOK) {
          WarnIfFirmwareIncompatible(
              "Nekompatibilní verze firmware zařízení č." + std::to_string(id) + "!", day, month,
              year);
        }
        // The memory size and the reads below take the list index i, while the bus commands above
        // take the unit ID.
        UnitList[static_cast<std::size_t>(i)].Kapacita = ReadUnitMemorySize(i) / kRecordBytes;
        if (RecordCB->isChecked() && !stop.Pressed()) ReadUnitRecords(i);
        if (CardCB->isChecked() && !stop.Pressed()) ReadUnitCards(i);
        if (ConfigCB->isChecked() && !stop.Pressed()) ReadUnitConfiguration(i);
        if (AutoKonecCB->isChecked()) SendBusCommand(id, kEndConfigCommand, 0);
      }
      progress.SetPosition(ProgressBar::Gauge1, i);
      platform::ProcessMessages();
    }
    progress.Hide();
    return;
  }

  // The scan replaces the whole list with the units found on the bus.
  EmptyUnitList();
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetMax(ProgressBar::Gauge1, kLastBusAddress);
  progress.SetPosition(ProgressBar::Gauge2, 0);
  progress.SetBarVisible(ProgressBar::Gauge2, true);
  progress.Show();
  for (std::int32_t address = 1; address <= kLastBusAddress && progress.Visible(); ++address) {
    progress.SetText(kSearchingText);
    const std::int32_t typ = ReadUnitType(address);
    if (IsListedKind(typ)) {
      AddFoundUnit(address, typ);
      // AddFoundUnit appends, so the unit just found is always the last entry.
      ReadUnit(static_cast<std::int32_t>(UnitList.size()) - 1);
    }
    progress.SetPosition(ProgressBar::Gauge1, address);
    platform::ProcessMessages();
  }
  progress.Hide();
}

void TMainForm::StartDirectUsbSearch() {
  ProgressChannel& progress = CurrentProgress();
  progress.SetText(kSearchingText);
  EmptyUnitList();
  // A single blank entry at index 0 stands for the unit on the USB link; the login and every read
  // after it use that index.
  UnitList.emplace_back();
  // cmGatelUsb selects the first-generation kind; the other caller, cmGatel2015Usb, selects the
  // 2015 kind.
  const UnitKind* kind = FindUnitKind(ConnectionMode == cmGatelUsb ? dtGatel : dtGatel2015);
  if (kind && kind->directLogin) {
    kind->directLogin();
  } else {
    // Used when the kind is not registered or has no direct login of its own.
    SuperModeLogin(0);
  }
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetMax(ProgressBar::Gauge1, kLastBusAddress);
  progress.SetPosition(ProgressBar::Gauge2, 0);
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();
  platform::ProcessMessages();
}

void TMainForm::StepwiseGatelUsb() {
  const DeviceCommand command(*this);
  StartDirectUsbSearch();
  const RunStop stop;
  if (ConfigCB->isChecked() && !stop.Pressed()) ReadUnitConfiguration(0);
  if (RecordCB->isChecked() && !stop.Pressed()) ReadUnitRecords(0);
  if (CardCB->isChecked() && !stop.Pressed()) ReadUnitCards(0);
  if (AutoKonecCB->isChecked()) EndGatelUsbConfiguration();
  CurrentProgress().Hide();

  std::array<std::uint8_t, kV1FirmwareDateLength> answer{};
  V1Exchange(V1Request(kV1FirmwareDate), answer, kV1DateAnswerMs, kV1DatePauseMs, false);
  // A valid answer starts with the command byte; anything else empties the list, so the unit is
  // not left listed.
  if (answer[0] != kV1FirmwareDate) {
    ShowError("Čtení dat selhalo");
    EmptyUnitList();
    return;
  }
  // The year byte counts from 2000, as the answer layout above gives it.
  WarnIfFirmwareIncompatible("Nekompatibilní verze firmware!", answer[1], answer[2],
                             2000 + answer[3]);
  if (UnitList.empty()) return;
  TSeznamZarizeni& entry = UnitList[0];
  // Capacity is two bytes, low then high; 0 and 2 give 512.
  entry.Kapacita = answer[4] + 256 * answer[5];
  entry.Typ = dtGatel;
  entry.Nazev.clear();
  RefreshUnitList();
}

void TMainForm::StepwiseGatel2015Usb() {
  const DeviceCommand command(*this);
  StartDirectUsbSearch();
  ProgressChannel& progress = CurrentProgress();
  const RunStop stop;
  // Set to 0 by ReadUnitDescription when the description cannot be read.
  std::int32_t address = 1;
  {
    TSeznamZarizeni& entry = UnitList[0];
    entry.Typ = dtGatel2015;
    entry.Nazev.clear();
    ReadUnitDescription(address, entry.Popis);
  }
  if (address == 0) {
    ShowError("Zjištění popisu selhalo");
    // After the error the search goes on with address 1.
    address = 1;
  }
  UnitList[0].ID = address;
  UnitList[0].Kapacita = ReadUnitMemorySize(0) / kRecordBytes;
  if (ConfigCB->isChecked() && !stop.Pressed()) {
    ReadUnitConfiguration(0);
    // A failed configuration read ends the search before the records, the cards and the
    // end-configuration command.
    if (!OperationSucceeded) {
      progress.Hide();
      RefreshUnitList();
      return;
    }
    if (!UnitList.empty() && IsCodeTableUnknown(UnitList[0]) && !stop.Pressed()) {
      ReadUnitCodeTable(0);
    }
  }
  // The reads above can empty the list, and the steps below assume entry 0 exists.
  if (UnitList.empty()) return;
  KeepGatel2015Configuration(0);
  if (RecordCB->isChecked() && !stop.Pressed()) ReadUnitRecords(0);
  if (CardCB->isChecked() && !stop.Pressed()) ReadUnitCards(0);
  // Sent to the address the description read reported, or to 1 after a failed read.
  if (AutoKonecCB->isChecked()) SendCommandNoAnswer(address, kEndConfigCommand, 0);
  progress.Hide();
  RefreshUnitList();
}
