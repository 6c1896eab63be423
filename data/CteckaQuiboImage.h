// The Quibo reader's fields: its 9-byte EEPROM image (byte 0 the unit's bus
// address, then one byte per setting), its editor's controls and ".Ctecka"
// keys, its ".seznam" keys and a new unit's values, one table row per field.
// Standard C++ only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "data/FieldTable.h"
#include "data/ReaderRecords.h"

constexpr std::int32_t kQuiboEepromBytes = 9;
// The unit's bus address, which the writer sets; no field of the record.
constexpr std::size_t kQuiboAddressByte = 0;

using QuiboImage = std::array<std::uint8_t, kQuiboEepromBytes>;

const FieldTable<TCteckaQuibo>& QuiboFields();

// The eight settings from bytes 1-8; bytes the image does not hold count as 0.
void UnpackQuiboImage(TCteckaQuibo& record, std::span<const std::uint8_t> image);
// The image of the record, with `address` in byte 0.
QuiboImage PackQuiboImage(const TCteckaQuibo& record, std::uint8_t address);
