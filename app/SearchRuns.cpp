// The main window's bus search, the read-all run and the read of one unit.
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstring>

#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "kinds/UnitKind.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui_MainUnit.h"

namespace {

using platform::MsgKind;

// The full address range a bus search walks.
constexpr std::int32_t kSearchFirst = 1;
constexpr std::int32_t kSearchLast = 255;
constexpr std::int32_t kOwnAddress = 255;
// Pause between resetting the configurator and giving it its own address.
constexpr std::uint32_t kResetToIdMs = 200;
// With no accepted answer or progress reply for this long, the search ends as an error.
constexpr std::uint32_t kSearchStallMs = 3000;
constexpr std::uint32_t kSearchToReadMs = 500;
constexpr std::uint32_t kBetweenUnitsMs = 50;

constexpr std::uint8_t kSearchAnswer = 10;  // byte 5 of a unit's search answer
constexpr std::int32_t kNameAnswerMs = 200;
constexpr std::size_t kNameLength = 6;  // the name's length byte; the name follows

// Offset of the little-endian 32-bit value in a query answer; an answer counts only when its
// length byte is at least kQueryValue + 5 = 11.
constexpr std::size_t kQueryValue = 6;
// Only ConfiguratorQuery repeats; DirectQuery asks once.
constexpr std::int32_t kQueryTries = 5;
constexpr std::int32_t kMemorySizeAnswerMs = 50;
constexpr std::int32_t kCardCountAnswerMs = 1000;

// The first-generation unit on USB answers these one-byte requests (and their sum).
constexpr std::uint8_t kUsbMemorySize = 8;
constexpr std::uint8_t kUsbCardCount = 22;
constexpr std::uint32_t kUsbMemorySizeSettleMs = 20;
constexpr std::uint32_t kUsbCardCountSettleMs = 200;
constexpr std::int32_t kUsbAnswerMs = 50;

// The memory-size answer on USB counts records; multiplied by this it becomes bytes.
constexpr std::int32_t kRecordBytes = 32;
// Firmware older than this date gets the warning of WarnIfFirmwareIncompatible.
constexpr std::int32_t kFirstCompatible[] = {13, 8, 2012};  // day, month, year

constexpr char kMsgNoConfigurator[] = "USB konfigurátor neodpovídá, zkuste to znovu";

using platform::ShowError;

// The configurator is the selected hardware and its link works; otherwise says why.
bool ConfiguratorUsable() {
  if (!CheckSelectedHardware(cmConfigurator)) return false;
  if (!IsLinkOk()) {
    ShowError(kMsgConfiguratorUnusable);
    return false;
  }
  return true;
}

bool ValidIndex(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(UnitList.size());
}

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  // The top byte is widened before its shift, so a set high bit lands in an unsigned value instead
  // of shifting through int. Bytes 00 40 00 00 give 16384.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Sends a one-byte request with its sum to the unit on USB and reads the answer.
bool UsbQuery(std::uint8_t request, std::uint32_t settleMs, std::uint8_t* answer,
              std::int32_t count) {
  // The sum of a single byte is the byte itself, so the request goes out twice.
  const std::uint8_t frame[] = {request, request};
  WriteLink(frame, 2);
  platform::Sleep(settleMs);
  // The answer holds only when all count bytes arrived and the first one echoes the request.
  return ReadLinkCount(answer, count, kUsbAnswerMs) == count && answer[0] == request;
}

// A short command over the configurator answered by a 32-bit value; -1 when none came.
std::int64_t ConfiguratorQuery(std::int32_t id, std::int32_t command, std::int32_t timeoutMs) {
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  // Each try sends the command again; a reply for another command, or one too short to hold the
  // value, counts as no reply.
  for (std::int32_t attempt = 0; attempt < kQueryTries; ++attempt) {
    SendBusCommand(id, command, 0);
    if (WaitBusReply(kPtQueryAnswer, id, timeoutMs, packet.data()) &&
        packet[kPktCommand] == command && packet[kPktLength] >= kQueryValue + 5) {
      return LittleEndian32(packet.data() + kQueryValue);
    }
  }
  // The 64-bit result keeps -1 apart from every 32-bit value the unit can report.
  return -1;
}

// The same through the direct link of a Gatel 2015 unit.
std::int64_t DirectQuery(std::int32_t id, std::int32_t command, std::int32_t timeoutMs) {
  SendCommandNoAnswer(id, command, 0);
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  if (WaitPacket(kPtQueryAnswer, timeoutMs, packet.data()) && packet[kPktCommand] == command &&
      packet[kPktLength] >= kQueryValue + 5) {
    return LittleEndian32(packet.data() + kQueryValue);
  }
  return -1;
}

// The Gatel kind whose editor reads a Gatel unit over the present
// connection; nullptr for none.
const UnitKind* GatelEditorFor(std::int32_t index) {
  // On the USB modes the editor follows the connected unit, whatever Typ the entry holds; over
  // Bluetooth only a Gatel 2015 entry has one, and the link is not checked.
  const std::int32_t typ = UnitList[index].Typ;
  const bool gatelKind = typ == dtGatel || typ == dtGatel2015;
  switch (ConnectionMode) {
    case cmConfigurator:
      return IsLinkOpen() && gatelKind ? FindUnitKind(typ) : nullptr;
    case cmGatelUsb:
      return IsLinkOpen() ? FindUnitKind(dtGatel) : nullptr;
    case cmGatel2015Usb:
      return IsLinkOpen() ? FindUnitKind(dtGatel2015) : nullptr;
    case cmBluetooth:
      return typ == dtGatel2015 ? FindUnitKind(dtGatel2015) : nullptr;
    default:
      return nullptr;
  }
}

// One read of a Gatel unit, done by the editor GatelEditorFor chooses.
template <auto Read>
void ReadInEditor(std::int32_t index) {
  if (!ValidIndex(index)) return;
  const UnitKind* kind = GatelEditorFor(index);
  // Read names a UnitKind member holding a function; a kind without that read leaves the call out.
  if (kind && kind->*Read) (kind->*Read)(index);
}

}  // namespace

void TMainForm::ConnectSearchRuns() {
  connect(ProhledatBtn, &QPushButton::clicked, this, &TMainForm::ProhledatBtnClick);
  connect(ui->RychleProhledatMI, &QAction::triggered, this, &TMainForm::RychleProhledatMIClick);
  connect(ui->RychlePruhledatCistMI, &QAction::triggered, this,
          &TMainForm::RychlePruhledatCistMIClick);
  connect(ui->PrecistMI, &QAction::triggered, this, &TMainForm::PrecistMIClick);
  connect(ui->PostupneCistMI, &QAction::triggered, this, &TMainForm::StepwiseSearchAndRead);
}

bool WarnIfFirmwareIncompatible(const std::string& firstLine, std::int32_t day,
                                std::int32_t month, std::int32_t year,
                                platform::MsgButtons buttons) {
  const auto [firstDay, firstMonth, firstYear] = kFirstCompatible;
  // Example: firmware of 1.7.2012 packs to 2012·384 + 7·32 + 1 = 772833, below the 772877 of
  // 13.8.2012, so the warning shows.
  if (!TMainForm::IsDateBefore(firstDay, firstMonth, PackDate(day, month, year), firstYear)) {
    return false;
  }
  platform::ShowMessage(firstLine +
                            "\r\nJsou možná dvě řešení:\r\n"
                            "a) Použijte starší ovládací program\r\n"
                            "b) Proveďte upgrade firmwaru na verzi 13.8.2012 a novější",
                        MsgKind::Warning, buttons);
  // True means the warning was shown, whichever button the user pressed.
  return true;
}

// ---- Commands ---------------------------------------------------------------------------

void TMainForm::ProhledatBtnClick() {
  FTShowErrors = false;
  // With the configurator this is a search followed by a read of what was found; other hardware
  // goes stepwise. Both called commands do their own running-command check.
  if (ConnectionMode == cmConfigurator) {
    RychlePruhledatCistMIClick();
  } else {
    StepwiseSearchAndRead();
  }
}

void TMainForm::RychleProhledatMIClick() {
  // A click that arrives while another device command lets window messages run is ignored.
  if (DeviceCommandRunning()) return;
  DeviceCommand command(*this);
  SearchBus(kSearchFirst, kSearchLast);
}

void TMainForm::RychlePruhledatCistMIClick() {
  if (DeviceCommandRunning()) return;
  DeviceCommand command(*this);
  // A search the user stopped returns true, so the units found up to then are still read.
  if (!SearchBus(kSearchFirst, kSearchLast)) return;
  platform::Sleep(kSearchToReadMs);
  ReadAllUnits(false);
}

void TMainForm::PrecistMIClick() {
  if (DeviceCommandRunning()) return;
  DeviceCommand command(*this);
  // Reads the list as it stands, resetting the configurator first.
  ReadAllUnits(true);
}

// ---- The search -------------------------------------------------------------------------

void TMainForm::AddFoundUnit(std::int32_t id, std::int32_t typ) {
  TSeznamZarizeni entry = NewFoundUnit(id, typ);
  // Later code takes every reader and Halvo entry's record for granted.
  entry.DataZarizeni = NewDeviceRecord(typ);
  UnitList.push_back(std::move(entry));
  // The list box shows each unit as soon as it is found.
  RefreshUnitList();
}

bool TMainForm::SearchBus(std::int32_t first, std::int32_t last) {
  // Also when another window starts the run: a click on the list must not
  // change it under the run.
  const DeviceCommand command(*this);
  if (!ConfiguratorUsable()) return false;
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Získávám seznam");
  progress.SetPosition(ProgressBar::Gauge1, 0);
  // The gauge follows bus addresses: the positions set below are source addresses taken from the
  // answers.
  progress.SetMax(ProgressBar::Gauge1, last - first);
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.Show();

  // The list is emptied before the configurator is tried, so any failure below leaves it empty.
  UnitList.clear();
  Vypis->clear();
  Vypis->setCurrentRow(-1);

  // Stale bytes are dropped, so the reset's reply is not mixed with old ones.
  PurgeLink();
  if (ResetConfigurator() != brOK) {
    progress.Hide();
    ShowError(kMsgNoConfigurator);
    return false;
  }
  platform::Sleep(kResetToIdMs);
  if (SetConfiguratorID(kOwnAddress) != brOK) {
    progress.Hide();
    ShowError(kMsgNoConfigurator);
    return false;
  }
  ClearLinkError();
  // A nonzero result is a failure to start the search.
  if (StartBusSearch(first, last) != 0) {
    progress.Hide();
    ShowError("Chyba hledání");
    return false;
  }

  const std::uint8_t continueFrame[] = {kFrameContinueSearch, 2};
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  bool error = false;
  // For reply codes 4 and 7, at most one continue frame goes out until the bus is reported free
  // again.
  bool continuePending = false;
  std::uint32_t progressTime = platform::TickCount();
  std::int32_t position = first;
  while (position < last) {
    const std::int32_t code = ReadReply(reply.data());
    // A line-state reply whose bytes 2 to 6 are all zero sets LineShortFlag and ends the run at
    // once with the Abort box.
    if (code == kReplyLineState &&
        std::all_of(reply.begin() + 2, reply.begin() + 7, [](std::uint8_t b) { return b == 0; })) {
      LineShortFlag = true;
      progress.Hide();
      Vypis->setCurrentRow(-1);
      ShowError("Zkrat na lince D", platform::mbAbort, "Chyba");
      return false;
    }
    // Any other real reply except bus-free clears the flag; a code below 0 means nothing arrived.
    if (code != kReplyBusFree && code >= 0) LineShortFlag = false;
    if (code == kReplyPacket) {
      const std::uint8_t* packet = reply.data();
      // The answer must carry two type bytes after the data offset and come from an address inside
      // the searched range.
      if (packet[kPktType] == kPtAnswer && packet[kPktLength] > kPktData + 1 &&
          packet[kPktCommand] == kSearchAnswer && packet[kPktSource] >= first &&
          packet[kPktSource] <= last) {
        position = packet[kPktSource];
        // The type bytes are little-endian: 05 01 give 261.
        const std::int32_t typ = packet[kPktData] + 256 * packet[kPktData + 1];
        // A type without a UnitKind is not listed, but it still moves the position on, so the
        // search does not stall there.
        if (FindUnitKind(typ)) AddFoundUnit(position, typ);
        progress.SetPosition(ProgressBar::Gauge1, position);
        progress.Repaint(ProgressBar::Gauge1);
        progressTime = platform::TickCount();
      }
      // Every packet, accepted or not, is followed by a continue frame so that the search goes on.
      SendFrame(continueFrame);
    } else if (code == 4 || code == 7) {
      if (!continuePending) {
        SendFrame(continueFrame);
        continuePending = true;
      }
    } else if (code == kReplyBusFree) {
      continuePending = false;
    } else if (code == kReplySearchProgress) {
      // The progress reply carries the address reached in its first byte.
      position = reply[0];
      progress.SetPosition(ProgressBar::Gauge1, position);
      progressTime = platform::TickCount();
    } else if (code == kReplyReset) {
      error = true;
      break;
    }
    // Unsigned subtraction keeps the stall test right when the tick counter wraps.
    if (platform::TickCount() - progressTime > kSearchStallMs) {
      error = true;
      break;
    }
    // Window messages run only while no reply is waiting, so the user's Stop gets through without
    // slowing a busy search.
    if (code < 0) platform::ProcessMessages();
    if (ProgressCancelled()) {
      // Searching 0..0 stops the search under way; a stopped search is not an error.
      StartBusSearch(0, 0);
      break;
    }
    platform::Sleep(1);
  }

  // The gauge is filled whether the search ended, failed or was stopped.
  progress.SetPosition(ProgressBar::Gauge1, progress.Max(ProgressBar::Gauge1));
  platform::ProcessMessages();
  progress.Hide();
  Vypis->setCurrentRow(-1);
  if (error) {
    ShowError("Došlo k chybě při hledání, seznam nemusí být úplný, zkuste hledání zopakovat");
    return false;
  }
  return true;
}

// ---- Reading ----------------------------------------------------------------------------

void TMainForm::ReadAllUnits(bool prepare) {
  const DeviceCommand command(*this);
  ProgressChannel& progress = CurrentProgress();
  // Without prepare, the caller has already reset the configurator because a search just ran.
  if (prepare) {
    if (!ConfiguratorUsable()) return;
    Vypis->setCurrentRow(-1);
    PurgeLink();
    if (ResetConfigurator() != brOK || SetConfiguratorID(kOwnAddress) != brOK) {
      progress.Hide();
      ShowError(kMsgNoConfigurator);
      return;
    }
  }
  progress.SetText("Čtu zařízení");
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetMax(ProgressBar::Gauge1, static_cast<std::int32_t>(UnitList.size()));
  progress.SetBarVisible(ProgressBar::Gauge2, true);
  progress.Show();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(UnitList.size()); ++i) {
    ReadUnit(i);
    // A stop has hidden the progress window already, so the run returns without hiding it.
    if (ProgressCancelled()) return;
    progress.SetPosition(ProgressBar::Gauge1, i + 1);
    platform::Sleep(kBetweenUnitsMs);
  }
  progress.Hide();
}

void TMainForm::ReadUnit(std::int32_t index) {
  if (!ValidIndex(index)) return;
  // The entry is addressed by its index across every wait below.
  const DeviceCommand command(*this);
  const std::int32_t id = UnitList[index].ID;
  const std::int32_t typ = UnitList[index].Typ;
  // The read changes the unit's line, not which unit the user picked.
  const int selected = Vypis->currentRow();
  // RefreshUnitList drops the selection, so each refresh puts the user's line back.
  const auto refresh = [this, selected] {
    RefreshUnitList();
    Vypis->setCurrentRow(selected);
  };

  const RunStop stop;
  const std::string name = ReadUnitName(id);
  // Stopped while it asked for the name: the entry stays as it was.
  if (stop.Pressed()) return;
  // A unit that gives no name keeps its old description; the other fields are emptied so that a
  // failed read shows nothing stale.
  if (!name.empty()) UnitList[index].Popis = name;
  UnitList[index].Nazev.clear();
  UnitList[index].Kapacita = 0;
  UnitList[index].Karty.clear();
  UnitList[index].Pristupy.clear();
  refresh();

  // An unknown type leaves the emptied fields as they are.
  if (const UnitKind* kind = FindUnitKind(typ)) kind->read(index);
  refresh();
}

// ---- Dispatchers ------------------------------------------------------------------------

void TMainForm::ReadUnitRecords(std::int32_t index) {
  ReadInEditor<&UnitKind::readRecords>(index);
}

void TMainForm::ReadUnitCards(std::int32_t index) {
  ReadInEditor<&UnitKind::readCards>(index);
}

void TMainForm::ReadUnitConfiguration(std::int32_t index) {
  ReadInEditor<&UnitKind::readConfiguration>(index);
}

void TMainForm::ReadUnitCodeTable(std::int32_t index) {
  // The first-generation unit on USB has no code-table read.
  if (ConnectionMode == cmGatelUsb) return;
  ReadInEditor<&UnitKind::readCodeTable>(index);
}

// ---- Unit queries -----------------------------------------------------------------------

std::string TMainForm::ReadUnitName(std::int32_t id) {
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  // The request bytes go into the same buffer that later receives the answer.
  const std::uint8_t request[] = {
      kPtCommand, static_cast<std::uint8_t>(id), kPcBusAddress, 7, 0, kBusCmdReadName, 0};
  std::copy(std::begin(request), std::end(request), packet.begin());
  if (!SendDataFrame(std::span(packet.data(), sizeof request), kFrameModeAnswer)) return {};
  if (!WaitBusAck(kBusCmdReadName, id, kNameAnswerMs, packet.data(), false)) return {};
  if (packet[kPktCommand] != kBusCmdReadName) return {};
  // The name lies between its length byte and the checksum.
  const std::size_t length = packet[kPktLength];
  // A packet shorter than the length byte plus the checksum has no name.
  if (length < kNameLength + 2) return {};
  // The name's own length is cut to what the packet holds: a packet length of 14 with a length
  // byte of 10 gives min(10, 14 − 6 − 2) = 6 characters, read from index 7.
  const std::size_t n = std::min<std::size_t>(packet[kNameLength], length - kNameLength - 2);
  return std::string(packet.begin() + kNameLength + 1, packet.begin() + kNameLength + 1 + n);
}

std::int32_t TMainForm::ReadUnitMemorySize(std::int32_t index) {
  if (!ValidIndex(index)) return 0;
  const std::int32_t id = UnitList[index].ID;
  std::int64_t size = -1;
  // Each connection mode has its own query; a link that is not open, or any other mode, leaves -1
  // and so returns 0.
  if (ConnectionMode == cmConfigurator && IsLinkOpen()) {
    size = ConfiguratorQuery(id, kShortCmdMemorySize, kMemorySizeAnswerMs);
  } else if (ConnectionMode == cmGatelUsb && IsLinkOpen()) {
    std::array<std::uint8_t, 7> answer{};
    if (UsbQuery(kUsbMemorySize, kUsbMemorySizeSettleMs, answer.data(), answer.size())) {
      // Bytes 4 and 5 hold a little-endian record count: 10 02 give 528 records, which is 16896
      // bytes.
      size = (answer[4] + 256 * answer[5]) * kRecordBytes;
    }
  } else if ((ConnectionMode == cmGatel2015Usb && IsLinkOpen()) ||
             (ConnectionMode == cmBluetooth && UnitList[index].Typ == dtGatel2015)) {
    size = DirectQuery(id, kShortCmdMemorySize, kMemorySizeAnswerMs);
  }
  // A zero, failed or oversized answer is reported as 0, meaning unknown.
  return size > 0 && size <= INT32_MAX ? static_cast<std::int32_t>(size) : 0;
}

std::int32_t TMainForm::ReadCardCount(std::int32_t index) {
  if (!ValidIndex(index)) return -1;
  CurrentProgress().SetText("Zjišťuji počet karet");
  const std::int32_t id = UnitList[index].ID;
  std::int64_t count = -1;
  if (ConnectionMode == cmConfigurator && IsLinkOpen()) {
    count = ConfiguratorQuery(id, kShortCmdCardCount, kCardCountAnswerMs);
  } else if (ConnectionMode == cmGatelUsb && IsLinkOpen()) {
    std::array<std::uint8_t, 6> answer{};
    if (UsbQuery(kUsbCardCount, kUsbCardCountSettleMs, answer.data(), answer.size())) {
      // Here the count sits in bytes 1 and 2, little-endian.
      count = answer[1] + 256 * answer[2];
    }
  } else if ((ConnectionMode == cmGatel2015Usb && IsLinkOpen()) ||
             (ConnectionMode == cmBluetooth && UnitList[index].Typ == dtGatel2015)) {
    count = DirectQuery(id, kShortCmdCardCount, kCardCountAnswerMs);
  }
  // Unlike the memory size, 0 cards is a real count; only a failed or oversized answer gives -1.
  return count >= 0 && count <= INT32_MAX ? static_cast<std::int32_t>(count) : -1;
}
