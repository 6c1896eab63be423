// The program's built-in secrets. Each is read through the [Defaults] section
// of GatelReader.ini, so a site can replace it without a new build; without
// the file or the key the built-in value below is used.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr char kDefaultPasswordKey[] = "DefaultPassword";
// 512 hex digits; a value of any other length is ignored.
inline constexpr char kDefaultCodeTableKey[] = "DefaultCodeTable";
// The PIN a new Bluetooth reader is given.
inline constexpr char kDefaultBluetoothPinKey[] = "DefaultBluetoothPin";

std::string DefaultPassword();
std::array<std::uint8_t, 256> DefaultCodeTableBytes();
std::string DefaultBluetoothPin();

}  // namespace platform
