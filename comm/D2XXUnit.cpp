/*
 * Wraps the FTDI D2XX driver calls made through platform::Ftdi() with one error path. A failing
 * call goes through Checked and ReportFTError, which latch a text in FTErrorText and show it while
 * FTShowErrors is set. While FTErrorText is non-empty, the read, write and queue-count wrappers
 * return 0 without calling the driver, so one failure silences the link. Enumeration results land
 * in FTDeviceCount and FTDeviceLocation. Opening and closing also notify the link layer, via
 * NoteLinkChanged, NoteLinkOpened and NoteDeviceClosed.
 */
#include "comm/D2XXUnit.h"

#include <algorithm>
#include <array>

#include "comm/DirectLinkUnit.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

using platform::Ftdi;
using platform::FtHandle;
using platform::FtStatus;
using platform::kFtOk;

// The link's own handle; Open_USB_Device_By_Device_Location treats opening into this variable as
// opening the link.
FtHandle FTHandle = 0;
// Empty means no error is latched.
std::string FTErrorText;
bool FTShowErrors = true;
std::int32_t FTDeviceCount = 0;
std::int32_t FTDeviceLocation = 0;

namespace {

// Indexed by status − 1 for statuses 1–17: status 2 gives " - Device not found...". Status 0 and
// anything above 17 have no text.
constexpr std::array<const char*, 17> kStatusTexts = {
    " - Invalid handle...",
    " - Device not found...",
    " - Device not opened...",
    " - General IO error...",
    " - Insufficient resources...",
    " - Invalid parameter...",
    " - Invalid baud rate...",
    " Device not opened for erase...",
    " Device not opened for write...",
    " - Failed to write...",
    " - EEPROM read failed...",
    " - EEPROM write failed...",
    " - EEPROM erase failed...",
    " - EEPROM not present...",
    " - EEPROM not programmed...",
    " - Invalid arguments...",
    " - Other error ...",
};

constexpr std::size_t kDescriptionMax = 63;  // the driver's 64-byte buffer with its zero

// Passes the status through unchanged, so calls can be checked and tested inline.
FtStatus Checked(const char* operation, FtStatus status) {
  if (status != kFtOk) ReportFTError(operation, status);
  return status;
}

}  // namespace

std::string FTStatusText(FtStatus status) {
  // An empty text tells ReportFTError that there is nothing to report.
  if (status < 1 || status > kStatusTexts.size()) return {};
  return kStatusTexts[status - 1];
}

void ReportFTError(const std::string& operation, FtStatus status) {
  const std::string text = FTStatusText(status);
  if (text.empty()) return;
  // The operation name prefixes the text, as in "FT_Purge RX - Invalid handle...".
  FTErrorText = operation + text;
  if (FTShowErrors) platform::ShowMessage(FTErrorText, platform::MsgKind::Error, platform::mbOK);
}

FtStatus GetFTDeviceCount() {
  std::uint32_t count = 0;
  const FtStatus status = Checked("GetFTDeviceCount", Ftdi().CountDevices(count));
  if (status == kFtOk) FTDeviceCount = static_cast<std::int32_t>(count);
  return status;
}

FtStatus GetFTDeviceDescription(std::int32_t index, std::string& description) {
  description.clear();
  std::string text;
  const FtStatus status = Checked(
      "GetFTDeviceDescription", Ftdi().DescriptionByIndex(static_cast<std::uint32_t>(index), text));
  if (status == kFtOk) {
    // Cut at the first zero, or at 63 characters when none comes (find returns npos, so min picks
    // 63).
    description = text.substr(0, std::min(text.find('\0'), kDescriptionMax));
  }
  return status;
}

FtStatus GetFTDeviceLocation(std::int32_t index) {
  std::uint32_t location = 0;
  const FtStatus status = Checked(
      "GetFTDeviceLocation", Ftdi().LocationByIndex(static_cast<std::uint32_t>(index), location));
  if (status == kFtOk) FTDeviceLocation = static_cast<std::int32_t>(location);
  return status;
}

FtStatus Open_USB_Device_By_Device_Location(FtHandle& handle, std::uint32_t location) {
  NoteLinkChanged();
  const FtStatus status =
      Checked("Open_USB_Device_By_Device_Location", Ftdi().OpenByLocation(location, handle));
  // Opened into the link's handle the device is the link; a device opened
  // into a handle of its own (a card reader) is not.
  if (&handle == &FTHandle) NoteLinkOpened(status == kFtOk ? handle : 0);
  return status;
}

FtStatus CloseFTDevice(FtHandle handle) {
  // The link layer is told before the driver closes the handle.
  NoteLinkChanged();
  NoteDeviceClosed(handle);
  return Checked("FT_Close", Ftdi().Close(handle));
}

FtStatus SetFTBaudRate(FtHandle handle, std::uint32_t baud) {
  return Checked("FT_SetBaudRate", Ftdi().SetBaudRate(handle, baud));
}

FtStatus SetFTDataCharacteristics(FtHandle handle, std::uint8_t bits, std::uint8_t stopBits,
                                  std::uint8_t parity) {
  return Checked("FT_SetDataCharacteristics",
                 Ftdi().SetDataCharacteristics(handle, bits, stopBits, parity));
}

FtStatus SetFTFlowControl(FtHandle handle, std::uint16_t mode) {
  constexpr std::uint8_t kXon = 0x11;
  constexpr std::uint8_t kXoff = 0x13;
  // The two standard XON/XOFF characters, used when `mode` selects software flow control.
  return Checked("FT_SetFlowControl", Ftdi().SetFlowControl(handle, mode, kXon, kXoff));
}

FtStatus PurgeFTRx(FtHandle handle) {
  return Checked("FT_Purge RX", Ftdi().Purge(handle, platform::kFtPurgeRx));
}

FtStatus PurgeFTTx(FtHandle handle) {
  return Checked("FT_Purge TX", Ftdi().Purge(handle, platform::kFtPurgeTx));
}

FtStatus SetFTTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
  return Checked("FT_SetTimeouts", Ftdi().SetTimeouts(handle, readMs, writeMs));
}

FtStatus GetFTStatus(FtHandle handle, std::uint32_t& rx, std::uint32_t& tx, std::uint32_t& event) {
  return Checked("FT_GetStatus", Ftdi().GetStatus(handle, rx, tx, event));
}

std::uint32_t ReadFTDevice(FtHandle handle, std::uint32_t count, std::uint8_t* buffer,
                           std::uint32_t capacity) {
  if (!FTErrorText.empty()) return 0;
  std::uint32_t read = 0;
  // Never asks for more than `capacity`; the count returned may be below `count`, and it is 0 on a
  // latched or new error.
  if (Checked("FT_Read", Ftdi().Read(handle, buffer, std::min(count, capacity), read)) != kFtOk) {
    return 0;
  }
  return read;
}

std::uint32_t ReadFTDeviceBytes(FtHandle handle, std::uint8_t* buffer, std::uint32_t count) {
  return ReadFTDevice(handle, count, buffer, count);
}

std::uint32_t WriteFTDevice(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count) {
  if (!FTErrorText.empty()) return 0;
  std::uint32_t written = 0;
  if (Checked("FT_Write ", Ftdi().Write(handle, buffer, count, written)) != kFtOk) return 0;
  while (FTErrorText.empty() && GetFTTxQueueCount(handle) > 0) platform::Sleep(1);
  return written;
}

std::uint32_t GetFTRxQueueCount(FtHandle handle) {
  if (!FTErrorText.empty()) return 0;
  std::uint32_t rx = 0, tx = 0, event = 0;
  // Errors read as an empty queue, so the polling loops end or see nothing waiting.
  return GetFTStatus(handle, rx, tx, event) == kFtOk ? rx : 0;
}

std::uint32_t GetFTTxQueueCount(FtHandle handle) {
  if (!FTErrorText.empty()) return 0;
  std::uint32_t rx = 0, tx = 0, event = 0;
  return GetFTStatus(handle, rx, tx, event) == kFtOk ? tx : 0;
}
