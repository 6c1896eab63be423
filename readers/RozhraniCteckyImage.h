// The reader interface's memory images: 96 bytes of EEPROM (settings, the
// byte arrangement, password and name) and 256 bytes of FLASH (its code
// table). Standard C++ only.
#pragma once

#include <cstdint>

#include "comm/UnitMemory.h"
#include "readers/ReaderRecords.h"

constexpr std::int32_t kRozhraniEepromBytes = 96;
constexpr std::int32_t kRozhraniFlashBytes = 256;
// EEPROM offsets; byte 0 is the unit's bus address, which the writer sets.
constexpr std::size_t kRozhraniAddressByte = 0;
constexpr std::size_t kRozhraniFirstSetting = 1;  // TargetID .. ZpravaZJednotky, one byte each
constexpr std::size_t kRozhraniBitrate = 19;      // hundreds of bit/s, low byte first
constexpr std::size_t kRozhraniDelkaKlavesnice = 21;
constexpr std::size_t kRozhraniCasKlavesnice = 22;
constexpr std::size_t kRozhraniCasLED = 23;
constexpr std::size_t kRozhraniUsporadani = 32;
constexpr std::size_t kRozhraniHeslo = 64;
constexpr std::size_t kRozhraniPopis = 80;
constexpr std::size_t kRozhraniTextBytes = 16;
constexpr std::int32_t kRozhraniBitrateUnit = 100;

// Every field from the images; bytes the images do not hold count as 0.
void UnpackRozhraniImage(TRozhraniCtecky& record, const TDevMemory& image);
// Fresh images of 96 and 256 bytes; byte 0 and bytes 24-31 stay 0.
TDevMemory PackRozhraniImage(const TRozhraniCtecky& record);
