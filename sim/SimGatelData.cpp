/*
 * Lays a first-generation sample into a unit's memory: a 48-byte EEPROM block, four 32-byte cards
 * in FLASH from 256 with an all-0xFF record at 384 after them, and access records at Records
 * offsets 0, 64 and 96. Field and Record build each record as a head padded with 0xFF up to the
 * name's position, then the name padded with 0xFF to 32 bytes.
 */
#include "sim/SimGatelData.h"

#include <algorithm>
#include <vector>

namespace sim {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A `size`-byte field starting with the text, filled with `fill` after it; text longer than `size`
// is cut to `size` bytes.
Bytes Field(const std::string& text, std::size_t size, std::uint8_t fill) {
  Bytes field(size, fill);
  std::copy_n(text.begin(), std::min(text.size(), size), field.begin());
  return field;
}

// The head is padded with 0xFF, or cut, to `nameAt` bytes. For example, a 6-byte head with
// `nameAt` 16 gets ten 0xFF bytes and a 16-byte name field, making 32 bytes.
Bytes Record(Bytes head, const std::string& name, std::size_t nameAt) {
  head.resize(nameAt, 0xFF);
  const Bytes text = Field(name, 32 - nameAt, 0xFF);
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

}  // namespace

void LoadGen1Sample(SimUnit& unit, const std::string& name, const std::string& password) {
  SimMemory& memory = unit.Memory();
  // Sixteen setting bytes, then the password and the name as 16 zero-padded bytes each: 48 bytes
  // in all, with the password at offset 16.
  Bytes config{unit.Address(), 25, 20, 15, 10, 5, 0x39, 0x03, 0, 1, 30, 4, 10, 0, 0, 0};
  const Bytes heslo = Field(password, 16, 0);
  const Bytes popis = Field(name, 16, 0);
  config.insert(config.end(), heslo.begin(), heslo.end());
  config.insert(config.end(), popis.begin(), popis.end());
  memory.Write(MemorySpace::Eeprom, 0, config);

  const Bytes cards[] = {
      Record({1, 0x01, 0x02, 0x03, 0x04, 0x05}, "Master", 16),
      Record({0, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, "Jan Nov\xC3\xA1k", 16),
      Record({2, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, "Petr", 16),
      Record({7, 0x00, 0x11, 0x22, 0x33, 0x44}, "\xC4\x8Cte\xC4\x8Dka", 16),
  };
  // Cards start at FLASH 256, one record every 32 bytes.
  std::uint32_t at = 256;
  for (const Bytes& card : cards) {
    memory.Write(MemorySpace::Flash, at, card);
    at += 32;
  }
  // An all-0xFF record after the last card, so the card list ends at the fifth record.
  memory.Write(MemorySpace::Flash, at, Bytes(32, 0xFF));

  // Slot 1 is empty.
  memory.Write(MemorySpace::Records, 0,
               Record({0, 0x23, 0x04, 0x05, 0x09, 0x30, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E},
                      "Jan Nov\xC3\xA1k", 16));
  // The empty name becomes sixteen 0xFF bytes.
  memory.Write(MemorySpace::Records, 64,
               Record({4, 0x23, 0x04, 0x05, 0x08, 0x00, 0x00, 0x01}, "", 16));
  memory.Write(MemorySpace::Records, 96,
               Record({2, 0x23, 0x04, 0x06, 0x07, 0x15, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
                      "Petr", 16));
}

}  // namespace sim
