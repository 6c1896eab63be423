// A first-generation unit's memory laid out by hand: a configuration block,
// four cards and three access records with an empty slot between the first
// two, for the scenarios and the tests.
#pragma once

#include <cstdint>
#include <string>

#include "sim/SimUnit.h"

namespace sim {

// Bytes of the sample; the tests compare what the program shows with them.
// Lock time 2.5 s (25), proximity 20/15/10, backlight 5 s, flag bytes 0x39
// and 0x03, announce to 0, one undeletable card, emergency opening 3.0 s with
// sound 4, master mode 10 min; the password and the name in the block's
// texts.
void LoadGen1Sample(SimUnit& unit, const std::string& name, const std::string& password);

}  // namespace sim
