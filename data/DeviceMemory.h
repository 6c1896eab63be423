// A unit's memory image: its EEPROM and its FLASH.
#pragma once

#include <cstdint>
#include <vector>

struct TDevMemory {
  std::vector<std::uint8_t> EEPROM;
  std::vector<std::uint8_t> FLASH;
};
