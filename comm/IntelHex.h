// Reads an Intel HEX firmware file into a FLASH image and an EEPROM image and
// records which address ranges the file filled. The caller sets the file and
// the two windows, calls LoadHexFile, and releases the images afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Settings, set before LoadHexFile.
extern std::string HexFileName;
extern std::uint32_t FlashSize;   // the FLASH window covers file addresses 0 .. FlashSize - 1
extern std::uint32_t FlashLimit;  // data ending at or above this does not move HexFlashEnd
extern std::uint32_t EepromBase;  // file address of EEPROM byte 0
extern std::uint32_t EepromSize;  // 0: no EEPROM window

// Results.
extern std::vector<std::uint8_t> FlashImage;   // FlashSize bytes, 0xFF where the file has nothing
extern std::vector<std::uint8_t> EepromImage;  // EepromSize bytes, 0 where the file has nothing

// No firmware file of a device comes near this: the largest window, the Gatel
// 2015 unit's 0x2B000 bytes of FLASH, written one data byte a record with
// CR LF line ends (15 characters a byte) takes 2.6 MB. A larger file is not read.
inline constexpr std::size_t kHexFileLimit = 8 << 20;
// Characters a data byte takes in a file written one byte a record, CR LF.
inline constexpr std::size_t kHexCharsPerByteAtMost = 15;

// HexLowest and HexEepromLow when the file had no such data.
constexpr std::uint32_t kHexNoData = 2147483647;
// A file without data the device can take.
inline constexpr char kMsgHexNoRecord[] = "Žádný záznam v HEX souboru";

extern std::uint32_t HexLowest;     // lowest address of any data record
extern std::uint32_t HexFlashEnd;   // highest end of FLASH data ending below FlashLimit; 0: none
extern std::uint32_t HexEepromLow;  // lowest EEPROM offset written
extern std::uint32_t HexEepromEnd;  // highest EEPROM offset written + 1; 0: none

// Reads HexFileName into the images; `message` is empty on success, else the
// text to show (for a file that cannot be read, the system's reason with it).
void LoadHexFile(std::string& message);
void FreeHexImages();
