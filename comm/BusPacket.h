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

// Bus commands (byte 5 of a packet to a unit).
constexpr std::uint8_t kBusCmdStartConfig = 1;  // followed by the guard bytes, then a password
constexpr std::uint8_t kBusCmdEndConfig = 2;
constexpr std::uint8_t kBusCmdReadType = 9;
constexpr std::uint8_t kBusCmdReset = 11;  // in a command packet (type 1)
constexpr std::uint8_t kBusCmdClock = 11;  // in a clock query (type 15)
constexpr std::uint8_t kBusCmdKeyed = 12;
constexpr std::uint8_t kBusCmdReadVersion = 20;
constexpr std::uint8_t kBusCmdValue = 39;  // a 32-bit value, low byte first
constexpr std::uint8_t kBusCmdClearCodeTable = 46;
constexpr std::uint8_t kBusCmdChangeAddress = 24;  // the new bus address follows
constexpr std::uint8_t kBusCmdReadName = 28;  // answered with a length byte at 6, then the name

// Short commands (type 3) that a unit answers with a type-13 packet carrying a
// 32-bit value in bytes 6 to 9.
constexpr std::uint8_t kShortCmdMemorySize = 11;
constexpr std::uint8_t kShortCmdCardCount = 18;
// The card presented last, answered with a data block (type 4).
constexpr std::uint8_t kShortCmdLastCard = 14;
constexpr std::uint8_t kPtQueryAnswer = 13;

// Answer codes (byte 5 of a type-7 answer) besides the command's own number.
constexpr std::uint8_t kAnswerRefused = 0;  // a command the unit does not know or support
constexpr std::uint8_t kAnswerType = kBusCmdReadType + 1;  // device type, low byte first
constexpr std::uint8_t kAnswerVersion = kBusCmdReadVersion + 1;
constexpr std::uint8_t kAnswerPasswordRequired = 61;

// Answer to the type query: [7, 255, unit, 9, 0, 10, type low, type high, sum].
constexpr std::size_t kTypeAnswerLow = 6;
constexpr std::size_t kTypeAnswerHigh = 7;
// Answer to the version query: code 21, then year - 2000, month, day in bytes 7 to 9.
constexpr std::size_t kVersionYear = 7;
constexpr std::size_t kVersionMonth = 8;
constexpr std::size_t kVersionDay = 9;
// Clock answer (type 15): byte 5 the command, byte 6 0, byte 7 the count of
// packed BCD bytes from byte 8 on: seconds, minutes, hours, day, weekday,
// month, year - 2000.
constexpr std::size_t kClockCount = 7;
constexpr std::size_t kClockFirst = 8;
constexpr std::uint8_t kClockByteCount = 7;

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
