// The reader interface's fields: its memory images, 96 bytes of EEPROM
// (settings, the byte arrangement, password and name) and 256 bytes of FLASH
// (its code table), its editor's controls and files, and a new unit's
// values, one table row per field. Standard C++ only.
#pragma once

#include <cstdint>

#include "comm/UnitMemory.h"
#include "data/FieldTable.h"
#include "data/ReaderRecords.h"

constexpr std::int32_t kRozhraniEepromBytes = 96;
constexpr std::int32_t kRozhraniFlashBytes = 256;
// The unit's bus address, which the writer sets; no field of the record.
constexpr std::size_t kRozhraniAddressByte = 0;

const FieldTable<TRozhraniCtecky>& RozhraniFields();

// Every field from the images; bytes the images do not hold count as 0.
void UnpackRozhraniImage(TRozhraniCtecky& record, const TDevMemory& image);
// Fresh images of 96 and 256 bytes; byte 0 and bytes 24-31 stay 0.
TDevMemory PackRozhraniImage(const TRozhraniCtecky& record);
