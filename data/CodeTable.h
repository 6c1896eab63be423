// The code table: the 256 bytes the program's cipher works under. Each unit
// has its own; the program has a default one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kCodeTableSize = 256;

using CodeTableArray = std::array<std::uint8_t, kCodeTableSize>;

// The table of the unit being worked on, and the program's default.
extern CodeTableArray CurrentCodeTable;
extern CodeTableArray DefaultCodeTable;
