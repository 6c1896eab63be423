// The one link to the hardware: which kind of device is selected, opening it,
// raw and timed reads, frames (binary or as hex text lines).
#pragma once

#include <cstdint>
#include <string>

// ConnectionMode values.
constexpr std::int32_t cmNone = 0;
constexpr std::int32_t cmConfigurator = 1;  // Vorlen configurator on the bus
constexpr std::int32_t cmRfidReader = 2;    // USB RFID reader
constexpr std::int32_t cmGatelUsb = 4;      // first-generation Gatel unit on USB
constexpr std::int32_t cmGatel2015Usb = 5;  // Gatel 2015 unit on USB
constexpr std::int32_t cmBluetooth = 6;

extern std::int32_t ConnectionMode;
// 1: frames travel as "Message:" hex text lines (a Gatel 2015 unit answering
// through the USB RFID reader).
extern std::int32_t HexTextMode;

// How each wired kind is opened.
struct LinkSettings {
  std::int32_t kind;
  const char* description;  // USB description, or its beginning for the configurator
  bool descriptionIsPrefix;
  std::uint32_t baud;
  std::uint32_t readTimeoutMs;
};
// nullptr for kinds that are not an FTDI device (none, Bluetooth).
const LinkSettings* LinkSettingsFor(std::int32_t kind);
bool DescriptionMatches(const LinkSettings& settings, const std::string& description);
// Opens the device at `location` into FTHandle with the kind's line settings;
// the status of the first failing driver call, else 0.
std::uint32_t OpenLink(std::int32_t kind, std::uint32_t location);

// Sends a configurator frame whose byte 1 is its length.
void SendFrame(const std::uint8_t* frame);
std::int32_t WriteLink(const std::uint8_t* buffer, std::int32_t count);
std::int32_t ReadLink(std::uint8_t* buffer, std::int32_t count);
// Reads until `count` bytes are there or the time-out has passed; returns the
// milliseconds left, for the next read of the same reply.
std::int32_t ReadLinkTimed(std::uint8_t* buffer, std::int32_t count, std::int32_t timeoutMs);
// The same loop; returns the number of bytes read.
std::int32_t ReadLinkCount(std::uint8_t* buffer, std::int32_t count, std::int32_t timeoutMs);
void PurgeLink();
void CloseLink();
void ClearLinkError();
bool IsLinkOk();
bool IsLinkOpen();

// Two upper-case hex digits to their value, -1 for anything else.
std::int32_t HexPairToByte(char high, char low);

// True when the selected hardware is of the kind asked for (1 configurator,
// 2 RFID reader); otherwise tells the user which hardware to choose.
bool CheckSelectedHardware(std::int32_t kind);
