/*
 * Reads site overrides of firmware values from the settings section and falls back to each value's
 * built-in whenever the override does not fit its form.
 */
#include "comm/FirmwareValues.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Settings.h"

std::string Firmware(const FirmwareText& value) {
  const std::string text = platform::SettingText(value.key, value.builtin, kFirmwareSection);
  // An override counts only when its byte length equals the built-in's; a 6-byte override of a
  // 7-byte built-in yields the built-in.
  return text.size() == std::strlen(value.builtin) ? text : std::string(value.builtin);
}

std::int32_t Firmware(const FirmwareNumber& value) {
  const std::int32_t number = platform::SettingInteger(value.key, value.builtin, kFirmwareSection);
  // Out-of-range numbers fall back: MixRotateA set to 9 against [1, 7] yields 3.
  return number >= value.min && number <= value.max ? number : value.builtin;
}

namespace firmware_detail {

void ReadBytes(const char* key, std::uint8_t* bytes, std::size_t size) {
  // The current bytes go to SettingBytes as its default.
  const std::vector<std::uint8_t> builtin(bytes, bytes + size);
  const std::vector<std::uint8_t> read = platform::SettingBytes(key, builtin, kFirmwareSection);
  std::copy(read.begin(), read.end(), bytes);
}

}  // namespace firmware_detail
