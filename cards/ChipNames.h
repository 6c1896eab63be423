// The holder names the simple-chip flow gives one chip after another.
#pragma once

#include <string>

// The name for the next chip: a trailing run of digits counted up by one,
// keeping at least its width ("Karta 09" -> "Karta 10", "0099" -> "0100").
// A name without trailing digits, or whose number or its successor does not
// fit a signed 32-bit integer, stays as it is.
std::string NextChipName(const std::string& name);
