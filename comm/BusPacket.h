// Layout of a Vorlen bus packet, the same on every transport:
// [type, destination, source, length L, byte 4, command/answer, data..., checksum].
// Shared by the program and the simulated units.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte offsets inside a packet.
constexpr std::size_t kPktType = 0;
constexpr std::size_t kPktDest = 1;
constexpr std::size_t kPktSource = 2;
constexpr std::size_t kPktLength = 3;
constexpr std::size_t kPktByte4 = 4;
constexpr std::size_t kPktCommand = 5;  // the answer code in packets from a unit
constexpr std::size_t kPktData = 6;

constexpr std::size_t kMinPacketLength = 7;  // header, command and checksum
constexpr std::uint8_t kPcBusAddress = 255;

// Packet types.
constexpr std::uint8_t kPtCommand = 1;
constexpr std::uint8_t kPtConfirmation = 2;  // byte 5 type, byte 6 checksum of the confirmed packet
constexpr std::uint8_t kPtShortCommand = 3;
constexpr std::uint8_t kPtDataBlock = 4;
constexpr std::uint8_t kPtAnswer = 7;
constexpr std::uint8_t kPtBusy = 10;  // byte 5: milliseconds the unit still needs
constexpr std::uint8_t kPtClock = 15;

// Answer code of a unit's reply to the configurator's bus search.
constexpr std::uint8_t kAnswerSearch = 10;
// Answer code of a unit that has done what it was told.
constexpr std::uint8_t kAnswerDone = 7;

// Low 8 bits of the sum of the first `count` bytes.
inline std::uint8_t BusChecksum(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return sum;
}

// Writes the checksum into the last byte of a packet whose byte 3 is its length.
inline void SetBusChecksum(std::uint8_t* packet) {
  const std::uint8_t length = packet[kPktLength];
  if (length > 0) packet[length - 1] = BusChecksum(packet, length - 1u);
}
