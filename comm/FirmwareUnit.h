// New firmware for the devices that carry a boot loader: the first-generation
// Gatel unit and the Gatel 2015 unit on USB, and the Vorlen configurator. The
// images come from the HEX reader (comm/IntelHex.h), loaded with the target's
// windows; each routine wakes the boot loader, feeds it the pages and reports
// through the progress window. The message is empty on success.
#pragma once

#include <cstdint>
#include <string>

#include "comm/BootLoaderProtocol.h"

// How the HEX file of a device is read, and the type its boot loader reports.
struct FirmwareTarget {
  const char* hexFile;
  std::uint32_t flashSize;
  std::uint32_t flashLimit;
  std::uint32_t eepromBase;
  std::uint32_t eepromSize;
  const char* expectedType;
};

inline constexpr FirmwareTarget kFirmwareGatel{
    "Firmware/Gatel.hex", 0x20000, 0x20000, 0xF00000, 256, kBootTypeGatel};
inline constexpr FirmwareTarget kFirmwareGatel2015{
    "Firmware/Gatel2015.hex", 0x2B000, 0x2AFF0, 0xFFFFFFFF, 0, kBootTypeGatel2015};
// USB description "Vorlen configurator v1".
inline constexpr FirmwareTarget kFirmwareConfiguratorV1{
    "Firmware/Konfigurator.hex", 0x8000, 0x8000, 0xF00000, 256, kBootTypeConfiguratorV1};
// USB description "Vorlen configurator v2".
inline constexpr FirmwareTarget kFirmwareConfiguratorV2{
    "Firmware/Konfigurator2.hex", 0x10000, 0x10000, 0xF00000, 256, kBootTypeConfiguratorV2};

// Sets the HEX reader's file and windows for `target`.
void SetHexTarget(const FirmwareTarget& target);

void UpdateFirmwareGatel(std::string& message);
void UpdateFirmwareGatel2015(std::string& message);
void UpdateFirmwareConfigurator(const std::string& expectedType, std::string& message);

// One received byte within `timeoutMs`, polling the receive queue every
// millisecond; -1 when none came.
std::int32_t ReadByteTimed(std::int32_t timeoutMs);
// Waits `n` units of 10 ns without sleeping.
void BusyWait(std::uint32_t n);
