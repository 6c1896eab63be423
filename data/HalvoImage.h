// The Halvo's fields: its memory images, 168 bytes of EEPROM (settings,
// extra IDs, code, messages and three texts) and 256 bytes of FLASH (its
// code table), its editor's controls and files, and a new unit's values,
// one table row per field. Standard C++ only.
#pragma once

#include <cstdint>

#include "comm/UnitMemory.h"
#include "data/FieldTable.h"
#include "data/ReaderRecords.h"

constexpr std::int32_t kHalvoEepromBytes = 168;
// An enciphered session moves the EEPROM in whole 32-byte blocks.
constexpr std::int32_t kHalvoEncipheredEepromBytes = 192;
constexpr std::int32_t kHalvoFlashBytes = 256;

const FieldTable<THalvo>& HalvoFields();

// The record from the images. A shorter EEPROM image leaves every setting
// as it was, a shorter FLASH image the code table.
void UnpackHalvoImage(THalvo& record, const TDevMemory& image);
// Fresh images of 168 and 256 bytes; byte 0 (the bus address) and the
// reserved bytes 53-55 and 86-87 stay 0.
TDevMemory PackHalvoImage(const THalvo& record);
