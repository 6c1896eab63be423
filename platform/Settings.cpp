/*
 * Keeps one loaded INI file in file-scope state and answers each setting lookup from it, or from
 * the caller's built-in value. LoadSettings replaces both the path and the parsed file. Each
 * reader goes through Override, which gives a value only when a file was loaded and the key exists
 * in the section. Before LoadSettings is called, every reader returns its built-in.
 */
#include "Settings.h"

#include <optional>

#include "IniFile.h"
#include "PascalConv.h"

namespace platform {

namespace {

std::string g_path;
std::optional<TIniFile> g_ini;

// The key's presence is what is asked, so an empty value still overrides the built-in.
std::optional<std::string> Override(const char* section, const std::string& key) {
  if (!g_ini || !g_ini->ValueExists(section, key)) return std::nullopt;
  return g_ini->ReadString(section, key, "");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void LoadSettings(const std::string& iniPath) {
  g_path = iniPath;
  g_ini.emplace(iniPath);
}

const std::string& SettingsFilePath() {
  return g_path;
}

std::string SettingText(const std::string& key, const std::string& builtin,
                        const char* section) {
  return Override(section, key).value_or(builtin);
}

std::int32_t SettingInteger(const std::string& key, std::int32_t builtin, const char* section) {
  const auto text = Override(section, key);
  return text ? StrToIntDef(*text, builtin) : builtin;
}

std::vector<std::uint8_t> SettingBytes(const std::string& key,
                                       const std::vector<std::uint8_t>& builtin,
                                       const char* section) {
  const auto text = Override(section, key);
  // The length must match the built-in exactly. For example, a 2-byte built-in needs 4 characters,
  // and "0A1b" gives {0x0A, 0x1B}, since either case is taken.
  if (!text || text->size() != 2 * builtin.size()) return builtin;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(builtin.size());
  for (std::size_t i = 0; i < text->size(); i += 2) {
    const int high = HexDigit((*text)[i]);
    const int low = HexDigit((*text)[i + 1]);
    // One bad digit discards the whole value, never just a part of it.
    if (high < 0 || low < 0) return builtin;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace platform
