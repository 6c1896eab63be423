// The kinds of unit by the code each reports, with their identifiers and
// display names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// DeviceTypeCode: the 16-bit type a unit reports. The kinds the program handles.
enum DeviceTypeCode : std::uint16_t {
  dtGatel = 39,
  dtCteckaQuibo = 47,
  dtGatel2015 = 50,
  dtRozhraniCtecky = 55,
  dtCteckaPN512 = 57,
  dtCteckaBluetooth = 58,
  dtCteckaRFID = 60,
  dtHalvo = 61,
};

constexpr std::int32_t kDeviceTypeCount = 63;
// Identifiers and display names by code 0 to 62.
extern const std::array<std::string, kDeviceTypeCount> DeviceTypeIds;
extern const std::array<std::string, kDeviceTypeCount> DeviceTypeNames;

// The display name of codes 0 to 62; any other code as four upper-case hex digits.
std::string DeviceTypeName(std::int32_t code);
