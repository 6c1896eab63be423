/*
 * Drives the single FTDI handle FTHandle. OpenLink takes the kind's baud rate and read time-out
 * from kLinkSettings and applies the line settings in order. The send calls clear FTErrorText and
 * pass DirectLinkAdmits first, so a later check sees only that call's error. Reads go through
 * ReadLink, and its two timed variants share one polling loop. ConnectionMode and HexTextMode are
 * global state set elsewhere; HexTextMode 1 turns each carried packet into a hex text line.
 * CheckSelectedHardware compares the mode with what an action needs.
 */
#include "comm/Link.h"

#include <algorithm>
#include <array>

#include "comm/D2XXUnit.h"
#include "comm/DirectLinkUnit.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

std::int32_t ConnectionMode = cmNone;
std::int32_t HexTextMode = 0;

namespace {

// Only the four wired kinds are listed, so cmNone and cmBluetooth get nullptr from
// LinkSettingsFor; only the configurator is matched by the beginning of its description.
constexpr std::array<LinkSettings, 4> kLinkSettings = {{
    {cmConfigurator, "Vorlen configurator", true, 57600, 1},
    {cmRfidReader, "USB RFID Reader", false, 9600, 1},
    {cmGatelUsb, "Pristupovy system v.1", false, 115200, 100},
    {cmGatel2015Usb, "Pristupovy system v.2", false, 115200, 100},
}};

constexpr char kHexLinePrefix[] = "Message:";
constexpr std::size_t kFrameCarriedPacket = 4;  // kind-1 frames carry the bus packet from here
constexpr std::size_t kFramePacketLength = 7;   // the carried packet's own length byte

// Unsigned subtraction stays right across a tick wrap: start 0xFFFFFFF0 and now 0x10 give 32 ms.
std::int32_t ElapsedSince(std::uint32_t start) {
  return static_cast<std::int32_t>(platform::TickCount() - start);
}

}  // namespace

const LinkSettings* LinkSettingsFor(std::int32_t kind) {
  for (const auto& s : kLinkSettings) {
    if (s.kind == kind) return &s;
  }
  return nullptr;
}

bool DescriptionMatches(const LinkSettings& settings, const std::string& description) {
  return settings.descriptionIsPrefix ? description.starts_with(settings.description)
                                      : description == settings.description;
}

std::uint32_t OpenLink(std::int32_t kind, std::uint32_t location) {
  const LinkSettings* settings = LinkSettingsFor(kind);
  // An unknown kind fails before any driver call.
  if (!settings) return platform::kFtInvalidParameter;
  platform::FtStatus status = Open_USB_Device_By_Device_Location(FTHandle, location);
  // Each later setting runs only while the status is still OK, so the first failing call's status
  // is returned.
  if (status == platform::kFtOk) status = SetFTBaudRate(FTHandle, settings->baud);
  if (status == platform::kFtOk) {
    status = SetFTDataCharacteristics(FTHandle, platform::kFtBits8, platform::kFtStopBits1,
                                      platform::kFtParityNone);
  }
  if (status == platform::kFtOk) status = SetFTFlowControl(FTHandle, platform::kFtFlowNone);
  if (status == platform::kFtOk) status = SetFTTimeouts(FTHandle, settings->readTimeoutMs, 0);
  return status;
}

void SendFrame(const std::uint8_t* frame) {
  ClearLinkError();
  // Byte 1 of a frame is its whole length.
  if (!DirectLinkAdmits(FTHandle, frame, frame[1])) return;
  if (HexTextMode != 1) {
    WriteFTDevice(FTHandle, frame, frame[1]);
    return;
  }
  // In hex text mode, frames of any other kind are dropped without a word.
  if (frame[0] != 1) return;  // only carried bus packets reach a unit directly
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = kHexLinePrefix;
  const std::uint8_t* packet = frame + kFrameCarriedPacket;
  // The length comes from the carried packet's own byte 3, frame byte 7. Packet bytes 0x04 0x1A
  // become "Message:041A" followed by a line feed.
  for (std::size_t i = 0; i < frame[kFramePacketLength]; ++i) {
    line += kDigits[packet[i] >> 4];
    line += kDigits[packet[i] & 0x0F];
  }
  line += '\n';
  WriteFTDevice(FTHandle, reinterpret_cast<const std::uint8_t*>(line.data()),
                static_cast<std::uint32_t>(line.size()));
}

std::int32_t WriteLink(const std::uint8_t* buffer, std::int32_t count) {
  ClearLinkError();
  if (!DirectLinkAdmits(FTHandle, buffer, count)) return 0;
  const auto written = WriteFTDevice(FTHandle, buffer, static_cast<std::uint32_t>(count));
  // Returns 0 when the driver reported an error during the write, whatever count it gave.
  return FTErrorText.empty() ? static_cast<std::int32_t>(written) : 0;
}

std::int32_t ReadLink(std::uint8_t* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  // count serves as both the bytes asked for and the buffer size.
  return static_cast<std::int32_t>(ReadFTDevice(FTHandle, static_cast<std::uint32_t>(count), buffer,
                                                static_cast<std::uint32_t>(count)));
}

namespace {

// Polls the receive queue until `count` bytes are in `buffer` or the time is
// up; at least one look even with a zero time-out.
std::int32_t FillTimed(std::uint8_t* buffer, std::int32_t count, std::int32_t timeoutMs,
                       std::int32_t& elapsed) {
  const std::uint32_t start = platform::TickCount();
  std::int32_t filled = 0;
  do {
    // Reads only when bytes are queued, and asks for just the part still missing.
    if (GetFTRxQueueCount(FTHandle) > 0) filled += ReadLink(buffer + filled, count - filled);
    elapsed = ElapsedSince(start);
  } while (filled < count && elapsed < timeoutMs);
  return filled;
}

}  // namespace

std::int32_t ReadLinkTimed(std::uint8_t* buffer, std::int32_t count, std::int32_t timeoutMs) {
  std::int32_t elapsed = 0;
  FillTimed(buffer, count, timeoutMs, elapsed);
  // Clamped so that overrunning the time-out gives 0 rather than a negative value.
  return std::max(0, timeoutMs - elapsed);
}

std::int32_t ReadLinkCount(std::uint8_t* buffer, std::int32_t count, std::int32_t timeoutMs) {
  std::int32_t elapsed = 0;
  return FillTimed(buffer, count, timeoutMs, elapsed);
}

void PurgeLink() {
  PurgeFTTx(FTHandle);
  PurgeFTRx(FTHandle);
}

void CloseLink() {
  CloseFTDevice(FTHandle);
  ClearLinkError();
  // Zeroing the handle makes IsLinkOpen and IsLinkOk false.
  FTHandle = 0;
}

void ClearLinkError() {
  FTErrorText.clear();
}

bool IsLinkOk() {
  // Only the driver's general IO error text marks an open link as broken; other errors leave it
  // OK.
  return FTHandle != 0 && FTErrorText.find("General IO error...") == std::string::npos;
}

bool IsLinkOpen() {
  return FTHandle != 0;
}

// Lower-case digits give -1 here: 'A','F' gives 175, while 'a','f' gives -1.
std::int32_t HexPairToByte(char high, char low) {
  auto digit = [](char c) -> std::int32_t {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const std::int32_t h = digit(high);
  const std::int32_t l = digit(low);
  return (h < 0 || l < 0) ? -1 : h * 16 + l;
}

bool CheckSelectedHardware(std::int32_t kind) {
  // With no hardware selected it returns false without a message box.
  if (ConnectionMode == cmNone) return false;
  if (ConnectionMode == kind) return true;
  const char* text;
  switch (kind) {
    case cmConfigurator:
      text = "Vybraný hardware není konfigurátor Vorlen.\r\nVyberte konfigurátor Vorlen.";
      break;
    case cmRfidReader:
      text = "Vybraný hardware není RFID čtečka.\r\nVyberte RFID čtečku.";
      break;
    default:
      text = "Vybraný hardware není podporován pro tuto akci.\r\nVyberte správný hardware.";
      break;
  }
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbOK);
  return false;
}
