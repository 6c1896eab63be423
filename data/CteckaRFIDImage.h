// The RFID reader's fields: its memory images, 115 bytes of EEPROM (settings,
// the byte arrangement, messages, open-command targets, password, name and
// the LED order) and 256 bytes of FLASH (its code table), its editor's
// controls and settings file, its ".seznam" block and a new unit's values,
// one table row per field. Standard C++ only.
#pragma once

#include <cstdint>

#include "comm/UnitMemory.h"
#include "data/FieldTable.h"
#include "data/ReaderRecords.h"

constexpr std::int32_t kRfidEepromBytes = 115;
// An enciphered session moves the EEPROM in whole 32-byte blocks.
constexpr std::int32_t kRfidEepromEncipheredBytes = 128;
constexpr std::int32_t kRfidFlashBytes = 256;

// The two tabs of the editor, which are the sections of its ".Ctecka" file.
inline constexpr char kRfidConfigSection[] = "Konfigurace";
inline constexpr char kRfidOpeningSection[] = "Otevírání";

const FieldTable<TCteckaRFID>& CteckaRFIDFields();

// The fields from an EEPROM of at least 115 bytes (a shorter one touches
// none) and the code table from a FLASH of at least 256 bytes.
void UnpackCteckaRFIDImage(TCteckaRFID& record, const TDevMemory& image);
// Fresh images of 115 and 256 bytes; byte 0 and bytes 22-23 stay 0.
TDevMemory PackCteckaRFIDImage(const TCteckaRFID& record);
