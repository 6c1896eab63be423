// What the reader interface (device type 55) understands beyond the common
// unit commands: its self-tests and its relay. Shared with the simulated unit.
#pragma once

#include <cstddef>
#include <cstdint>

// Sub-commands of bus command 12 (packet byte 6); the answer repeats it in
// byte 6 and carries its result in bytes 7 to 9.
constexpr std::uint8_t kServicePinTest = 3;  // byte 7 the pin, 8 the result kind, 9 a second pin
constexpr std::uint8_t kServiceSerial5V = 4;     // byte 7: 0 OK
constexpr std::uint8_t kServiceSerialRS232 = 5;  // byte 7: 0 OK
constexpr std::uint8_t kServicePiezo = 6;        // nothing to look at
constexpr std::size_t kServicePin = 7;
constexpr std::size_t kServiceResultKind = 8;
constexpr std::size_t kServiceSecondPin = 9;
constexpr std::size_t kServiceSerialResult = 7;

// Short command that switches the relay; parameter 1 switches it on.
constexpr std::uint8_t kBusCmdRelay = 128;
constexpr std::uint8_t kRelayOn = 1;
