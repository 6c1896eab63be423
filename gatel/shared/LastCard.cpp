/*
 * Reads the last presented card from either of two sources and builds the owner names of the rows
 * added for it. UsbRfidId checks the USB RFID reader's text message, and TakeUsbRfidLinkCard
 * drains the reader's queue and reports each failure in an error box before returning nothing.
 * ReadPresentedConfiguratorCard asks the configurator's reader for its frame and turns the type
 * and ID bytes into a ConfiguratorCard. The remaining helpers read the main window's editor
 * services: the selected hardware, the clock and whether a device command is running, with
 * fallbacks when there are no services.
 */
#include "gatel/shared/LastCard.h"

#include <QComboBox>
#include <array>
#include <vector>

#include "editing/EditorServices.h"
#include "comm/BusResult.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "data/UnitTexts.h"
#include "platform/Dialogs.h"

namespace {

// The returned ID is the first ten characters of the twelve-character message; the last two are
// the check.
constexpr std::size_t kUsbRfidIdChars = 10;
// [23, n, type, n ID bytes]
constexpr std::size_t kCardLength = 1;
constexpr std::size_t kCardType = 2;

// Upper-case hex digits only: the reader sends nothing else.
int StrictHexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> UsbRfidId(std::span<const std::uint8_t> received) {
  // Trailing CR and LF are dropped first, so that "…\r\n" does not shift the twelve-character
  // window onto the line end.
  while (!received.empty() && (received.back() == '\r' || received.back() == '\n')) {
    received = received.first(received.size() - 1);
  }
  if (received.size() < kUsbRfidMessageChars) return std::nullopt;
  // Only the last twelve characters count, so any noise the reader sent before them is ignored.
  const auto message = received.last(kUsbRfidMessageChars);
  std::array<std::uint8_t, kUsbRfidMessageChars / 2> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = StrictHexDigit(message[2 * i]);
    const int low = StrictHexDigit(message[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Example: "010203040501" gives the bytes 01 02 03 04 05 01.
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  std::uint8_t check = 0;
  // XOR of the five ID bytes. For 01 02 03 04 05 this is 01, which matches the sixth byte, so the
  // ID "0102030405" is returned.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) check ^= bytes[i];
  if (check != bytes.back()) return std::nullopt;
  return std::string(message.begin(), message.begin() + kUsbRfidIdChars);
}

ConfiguratorCard ReadPresentedConfiguratorCard() {
  std::array<std::uint8_t, kFrameBufferSize> buffer{};
  ConfiguratorCard card;
  // If the bus command fails, the card comes back with read false and no type or ID.
  if (ReadConfiguratorCard(buffer.data()) != brOK) return card;
  card.read = true;
  card.type = buffer[kCardType];
  // A type of 0 means no card has been seen yet, so the ID stays empty.
  if (card.type != 0) {
    const std::size_t idBytes = buffer[kCardLength];
    // The span starts at the type byte, so the hex text covers the type byte followed by the n ID
    // bytes.
    card.id = CardIdToHex(std::span<const std::uint8_t>(buffer).subspan(kCardType, idBytes + 1));
  }
  return card;
}

bool UsbRfidReaderSelected() {
  const EditorServices* services = CurrentEditorServices();
  return services && services->SelectedHardware().starts_with(kUsbRfidReaderName);
}

std::optional<std::string> TakeUsbRfidLinkCard() {
  if (ConnectionMode != cmRfidReader) {
    platform::ShowError(kMsgReaderNotReady, platform::mbOK);
    return std::nullopt;
  }
  // No more than kUsbRfidReadMax bytes are taken at once. The vector is then shrunk to the count
  // the read returns.
  const std::uint32_t waiting = std::min(GetFTRxQueueCount(FTHandle), kUsbRfidReadMax);
  std::vector<std::uint8_t> received(waiting);
  if (waiting > 0) received.resize(ReadFTDevice(FTHandle, waiting, received.data(), waiting));
  if (received.empty()) {
    platform::ShowError(kMsgPresentCardFirst, platform::mbOK);
    return std::nullopt;
  }
  // Some bytes arrived, but too few to hold a whole twelve-character message.
  if (received.size() < kUsbRfidMessageChars) {
    platform::ShowError(kMsgTooLittleData, platform::mbOK);
    return std::nullopt;
  }
  const auto id = UsbRfidId(received);
  if (!id) platform::ShowError(kMsgBadReaderData, platform::mbOK);
  return id;
}

std::string OwnerNameV1(const std::string& prefix, platform::TDateTime now) {
  const platform::DateTimeParts t = platform::DecodeDateTime(now);
  return prefix + " " + std::to_string(t.day) + "." + std::to_string(t.month) + " " +
         std::to_string(t.hour) + ":" + std::to_string(t.minute) + "." + std::to_string(t.second);
}

std::string OwnerName2015(const std::string& prefix, platform::TDateTime now) {
  return prefix + " " + FormatNowText(now);
}

platform::TDateTime LastCardNow() {
  // Falls back to the system clock when there are no editor services.
  return CurrentEditorServices() ? CurrentEditorServices()->LocalTime() : platform::Now();
}

bool AutoIButtonTickMayRun() {
  // Returns false when there are no editor services.
  return CurrentEditorServices() && !CurrentEditorServices()->DeviceCommandRunning();
}
