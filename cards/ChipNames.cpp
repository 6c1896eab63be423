/*
 * Counts up the trailing number of a holder name and keeps the zero-padded width of the digits.
 */
#include "cards/ChipNames.h"

#include <cstdint>
#include <limits>

std::string NextChipName(const std::string& name) {
  std::size_t start = name.size();
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  const std::size_t width = name.size() - start;
  if (width == 0) return name;
  std::int64_t value = 0;
  for (std::size_t i = start; i < name.size(); ++i) {
    value = value * 10 + (name[i] - '0');
    // The check runs on every digit, so a long run of digits stops before the 64-bit value can
    // overflow. A value at the 32-bit maximum has no successor that fits, so the name comes back
    // unchanged.
    if (value >= std::numeric_limits<std::int32_t>::max()) return name;
  }
  std::string digits = std::to_string(value + 1);
  // Example: "0099" gives 99, and its successor "100" is padded to width 4 as "0100".
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return name.substr(0, start) + digits;
}
