// Byte arrays as hex text, for comparing them in tests with a readable message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

// "0A FF 10 ": each byte followed by a space.
std::string Hex(const std::vector<std::uint8_t>& bytes);

enum class HexCase { Upper, Lower };

// "0AFF10": the digits only, as the program's files hold tables.
std::string HexOf(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Upper);

}  // namespace testing_support

// Compares byte arrays and prints both as hex on a mismatch.
#define EXPECT_BYTES(expected, actual) \
  EXPECT_EQ(::testing_support::Hex(expected), ::testing_support::Hex(actual))
