// How a PN512 reader on the bus reports the chip laid on it last for short
// command 14: a card-read message of one of four kinds, or the key-expired
// notice.
#pragma once

#include <cstdint>

namespace sim {

// How the reader reports the chip; the value is the message's kind (byte 6).
enum class Pn512ChipReport : std::uint8_t {
  Plain = 0x99,            // [L, 0x99, 0, type, ID]
  Raw = 0x88,              // [L, 0x88, data]: the ID bytes as they came
  Enciphered = 0x97,       // [27, 0x97, 0, 0, 16 bytes under the key that follows, key]
  EncipheredTwice = 0x98,  // as 0x97, the block enciphered first under the session key
  KeyExpired = 0x03,       // no chip: the short notice [8, 3]
};

}  // namespace sim
