// The program's own byte cipher ("QZR") and the cipher state that every login
// and editor works with. The state belongs to the unit being worked on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/CodeTable.h"

constexpr std::size_t kSessionKeySize = 8;

using SessionKeyArray = std::array<std::uint8_t, kSessionKeySize>;

// Step counts of the enciphered exchanges (all with the 8-byte SessionKey).
constexpr std::int32_t kLoginAnswerSteps = 160;  // 16-byte login answers
constexpr std::int32_t kBlock16Steps = 48;       // 16-byte card and check blocks
constexpr std::int32_t kBlock32Steps = 96;       // 32-byte memory blocks

extern std::string AccessPassword;
extern SessionKeyArray SessionKey;

// Start-up: DefaultCodeTable and AccessPassword from the built-in defaults (or
// the site's overrides), and CurrentCodeTable := DefaultCodeTable. Call after
// the settings file has been loaded.
void InitCipherDefaults();

std::uint8_t RotateByteLeft(std::uint8_t x, std::uint32_t s);
std::uint8_t RotateByteRight(std::uint8_t x, std::uint32_t s);
// Exchanges bits p mod 8 and q mod 8 of x.
std::uint8_t SwapBits(std::uint8_t x, std::uint32_t p, std::uint32_t q);

// Enciphers `length` bytes in place with `steps` steps under CurrentCodeTable.
// Only lengths of at least 4 and even are always undone by DecryptBuffer: in an
// odd buffer the middle byte is its own mirror, and an exchange there takes
// away the byte that chose it (see CipherRoundTrips). Length at most 255.
void EncryptBuffer(const std::uint8_t* key, std::uint8_t* buffer, std::int32_t keyLength,
                   std::int32_t length, std::int32_t steps);
// The inverse of EncryptBuffer with the same arguments.
void DecryptBuffer(const std::uint8_t* key, std::uint8_t* buffer, std::int32_t keyLength,
                   std::int32_t length, std::int32_t steps);

// Whether DecryptBuffer gives `length` bytes back after EncryptBuffer with
// the same arguments; a unit can only read what passes this.
bool CipherRoundTrips(const std::uint8_t* key, const std::uint8_t* buffer, std::int32_t keyLength,
                      std::int32_t length, std::int32_t steps);
