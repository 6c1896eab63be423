// The Bluetooth reader's fields: its EEPROM image (136 bytes: settings,
// messages, password, name, PIN, targets), its FLASH image (the code table,
// then the device list, 16 bytes a device), its editor's controls and files,
// its ".seznam" keys and a new unit's values, one table row per field; the
// device list is a row with a codec of its own. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/UnitMemory.h"
#include "data/FieldTable.h"
#include "data/ReaderRecords.h"

constexpr std::int32_t kBTEepromBytes = 136;
// An enciphered session moves the EEPROM as five whole 32-byte blocks.
constexpr std::int32_t kBTEepromEncipheredBytes = 160;
constexpr std::int32_t kBTCodeTableBytes = 256;
constexpr std::size_t kBTDeviceListAddress = 256;
constexpr std::size_t kBTDeviceEntryBytes = 16;
constexpr std::size_t kBTFlashMaxBytes =
    kBTDeviceListAddress + kBTDeviceListMax * kBTDeviceEntryBytes;
// The list as the unit reads it back: at most this many bytes past the code table.
constexpr std::int32_t kBTDeviceListMaxBytes = kBTDeviceListMax * kBTDeviceEntryBytes;

const FieldTable<TCteckaBT>& BTFields();

// The record from the images. An EEPROM shorter than 136 bytes leaves the
// record as it is; the FLASH may be of any length (a code table only when it
// holds 256 bytes, the list up to its end mark or its last whole entry).
// The target descriptions and other fields the unit does not hold stay.
void UnpackBTImage(TCteckaBT& record, const TDevMemory& image);
// Fresh images: 136 bytes of EEPROM (byte 0 left 0) and the FLASH cut to
// the smallest multiple of 32 past the list's end mark, 0xFF from the mark on;
// a full list of 256 devices has no mark and 4352 bytes.
TDevMemory PackBTImage(const TCteckaBT& record);
// The FLASH length of a list of `devices` entries (at most 256).
std::size_t BTFlashLength(std::size_t devices);

// ---- The device list as the editor shows it ---------------------------------------

// Exactly 12 characters, each pair a hex number (either case).
bool IsHexDeviceId(const std::string& text);
// "1,3,8" is 0x85: the comma-separated numbers 1..8 set their bits; an empty
// field ends the list, a ninth field and later are not looked at; -1 when a
// field is not a number 1..8.
std::int32_t ParseNumberListMask(const std::string& text);
// The numbers of the set bits, increasing, comma-separated; empty for 0.
std::string MaskToNumberList(std::int32_t mask);
// Two IDs that stand for the same bytes.
bool SameDeviceId(const std::string& a, const std::string& b);
