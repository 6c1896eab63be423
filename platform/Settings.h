// Built-in defaults (passwords, code tables, PINs) that a site may override in
// the [Defaults] section of GatelReader.ini in the user's configuration folder
// (and the firmware's values, in its [Firmware] section).
// Each caller names its key and its built-in value; without the file or the
// key the built-in value is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr char kSettingsSection[] = "Defaults";

// A missing or unreadable file leaves the built-in values everywhere. May be
// called again; the file read last counts.
void LoadSettings(const std::string& iniPath);
// Empty until LoadSettings() is called.
const std::string& SettingsFilePath();

// Each reader takes the key from `section`, [Defaults] unless told otherwise.
// A present key counts even with an empty value.
std::string SettingText(const std::string& key, const std::string& builtin,
                        const char* section = kSettingsSection);
// A value that is not an integer gives the built-in.
std::int32_t SettingInteger(const std::string& key, std::int32_t builtin,
                            const char* section = kSettingsSection);
// Two hex digits per byte; a value of another length than the built-in's, or
// with a non-hex digit, gives the built-in.
std::vector<std::uint8_t> SettingBytes(const std::string& key,
                                       const std::vector<std::uint8_t>& builtin,
                                       const char* section = kSettingsSection);

}  // namespace platform
