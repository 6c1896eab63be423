// Values the units' firmware defines and that the unit's firmware
// documentation leaves open. The program and the simulated units read them
// here, at each use, so one setting changes both sides. Each has a built-in
// value and a key in the [Firmware] section of GatelReader.ini, where a site
// sets what its units use without a rebuild; an override that does not fit
// the value's form (length, range) is ignored and the built-in counts.
//
// Adding a value: declare it below with its key, its built-in value and a
// comment saying what it is, read it with Firmware(...), and list it in the
// README's table of values to confirm against the unit firmware.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kFirmwareSection[] = "Firmware";

// A fixed run of bytes; overridden by as many bytes in hex digits ("56C3").
template <std::size_t N>
struct FirmwareBytes {
  const char* key;
  std::array<std::uint8_t, N> builtin;
};

// A fixed text; overridden by a text of the same length in bytes.
struct FirmwareText {
  const char* key;
  const char* builtin;
};

// A number; overridden by an integer within [min, max] ("$" for hex).
struct FirmwareNumber {
  const char* key;
  std::int32_t builtin;
  std::int32_t min;
  std::int32_t max;
};

std::string Firmware(const FirmwareText& value);
std::int32_t Firmware(const FirmwareNumber& value);
template <std::size_t N>
std::array<std::uint8_t, N> Firmware(const FirmwareBytes<N>& value);

// --- The values -------------------------------------------------------------

// The two guard bytes that follow command 1 (start configuration) on the bus
// and the Gatel 2015 open command on the direct link; units ignore a start
// without them. Left open by the unit's firmware documentation.
inline constexpr FirmwareBytes<2> kFwConfigGuard{"ConfigGuard", {0x56, 0xC3}};

// The 7-character text that wakes the boot loaders of the Gatel units and the
// configurator. Left open by the unit's firmware documentation.
inline constexpr FirmwareText kFwBootEntryText{"BootEntryText", "GtBoot!"};

// The two bit rotations with which the units mix the super-mode key and their
// challenge (two different counts). Left open by the unit's firmware
// documentation.
inline constexpr FirmwareNumber kFwMixRotateA{"MixRotateA", 3, 1, 7};
inline constexpr FirmwareNumber kFwMixRotateB{"MixRotateB", 5, 1, 7};

// The two guard bytes of the first-generation unit's direct-USB commands 4
// (prepare the card memory) and 14 (erase the records); the unit ignores
// those commands without them. Left open by the unit's firmware documentation.
inline constexpr FirmwareBytes<2> kFwUsbGuard{"UsbGuard", {0xA5, 0x3C}};

// The 9-byte text that leads the enciphered open command (17) a
// first-generation unit takes through the configurator. Left open by the
// unit's firmware documentation.
inline constexpr FirmwareText kFwOpenDoorText{"OpenDoorText", "GtOpenExt"};

// The 9-byte mark that leads the block of a Gatel 2015 unit's enciphered
// extended open command (30). Left open by the unit's firmware documentation.
inline constexpr FirmwareText kFwOpenExtendedText2015{"OpenExtendedText2015", "G2OpenExt"};

// The 9-byte mark that leads the block of a Gatel 2015 unit's enciphered
// open-door command (17), and the 10-byte mark of its set-reader command (27).
// Left open by the unit's firmware documentation.
inline constexpr FirmwareText kFwOpenDoorText2015{"OpenDoorText2015", "G2OpenDvr"};
inline constexpr FirmwareText kFwSetReaderText2015{"SetReaderText2015", "G2SetRdrOK"};

// The 9-byte text that leads the block of a Bluetooth reader's enciphered
// open command (30). Left open by the unit's firmware documentation.
inline constexpr FirmwareText kFwBTOpenText{"BTOpenText", "BtOpenRel"};

// --- Implementation ---------------------------------------------------------

namespace firmware_detail {
// Replaces the `size` bytes at `bytes` (the built-in) by the override of `key`.
void ReadBytes(const char* key, std::uint8_t* bytes, std::size_t size);
}  // namespace firmware_detail

template <std::size_t N>
std::array<std::uint8_t, N> Firmware(const FirmwareBytes<N>& value) {
  std::array<std::uint8_t, N> bytes = value.builtin;
  firmware_detail::ReadBytes(value.key, bytes.data(), N);
  return bytes;
}
