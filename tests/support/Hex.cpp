/*
 * Turns bytes into hex text, high digit first: Hex adds a space after each byte, HexOf writes the
 * digits alone; an empty input gives an empty string.
 */
#include "support/Hex.h"

namespace testing_support {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    // 0x3C gives index 3 above and 12 here, so "3C ".
    text += kDigits[b & 15];
    text += ' ';
  }
  return text;
}

std::string HexOf(std::span<const std::uint8_t> bytes, HexCase letters) {
  const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace testing_support
