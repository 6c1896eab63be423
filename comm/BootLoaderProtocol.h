// The boot loaders' byte protocol on the FTDI link, shared by the firmware
// upload and the simulated boot loaders. Every answer is one byte unless said
// otherwise; the boot loader echoes the command code to say it has done it.
#pragma once

#include <cstddef>
#include <cstdint>

// After the device's own entry command the boot loader waits for the entry
// text, kFwBootEntryText of comm/FirmwareValues.h.

// Answers to the entry text.
constexpr std::uint8_t kBootReady = 1;
constexpr std::uint8_t kBootAbsent = 255;  // the application answers: no boot loader

// Commands.
constexpr std::uint8_t kBootCmdMemoryInfo = 2;  // Gatel 2015 only
constexpr std::uint8_t kBootCmdType = 3;
constexpr std::uint8_t kBootCmdAddress = 4;  // followed by the address, 32-bit, high byte first
constexpr std::uint8_t kBootCmdPage = 5;     // followed by one page; the address moves on
constexpr std::uint8_t kBootCmdErase = 7;    // configurator only
constexpr std::uint8_t kBootCmdEeprom = 8;   // followed by one byte; first-generation Gatel only
constexpr std::uint8_t kBootCmdLeave = 255;  // no answer

constexpr std::size_t kBootAddressCommandLength = 5;

// The type answer: this byte, the type text, and on the configurator one
// closing byte.
constexpr std::uint8_t kBootTypeLead = kBootCmdType;
constexpr std::uint8_t kBootTypeEnd = 0;

// Gatel 2015 memory information: 13 bytes, bytes 3-4 the block size, 5-8 the
// first and 9-12 the last program address (all high byte first). Program
// addresses count 16-bit words: one 256-byte page of the HEX image is 128 of them.
constexpr std::size_t kBootMemoryInfoLength = 13;
constexpr std::size_t kBootInfoBlockSize = 3;
constexpr std::size_t kBootInfoFirst = 5;
constexpr std::size_t kBootInfoLast = 9;

// Page sizes in bytes of the HEX image.
constexpr std::uint32_t kGatelPageSize = 64;
constexpr std::uint32_t kGatel2015PageSize = 256;
constexpr std::uint32_t kConfiguratorPageSize = 64;
constexpr std::uint32_t kGatel2015BlockSize = 256;  // the only block size the upload accepts

// Raw command of the first-generation application that starts its boot loader.
constexpr std::uint8_t kGatelCmdEnterBoot = 0x17;

// Type texts the boot loaders report.
inline constexpr char kBootTypeGatel[] = "Zadaverovo dadaza 2011";
inline constexpr char kBootTypeGatel2015[] = "Zorerizado vozire 2015";
inline constexpr char kBootTypeConfiguratorV1[] = "Vorlen configurator v.1";
inline constexpr char kBootTypeConfiguratorV2[] = "Vorlen configurator v.2";
