// The memory of a first-generation Gatel unit as the program reads and writes
// it: the 48-byte configuration block at address 0, the 32-byte card records
// from address 256 and the 32-byte access records of the record memory, in
// plain and in the enciphered form of an enciphered configurator session.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "data/CardRecords.h"
#include "data/Konfigurace.h"

constexpr std::size_t kConfigBlockV1 = 48;
using ConfigBlockV1 = std::array<std::uint8_t, kConfigBlockV1>;
constexpr std::size_t kConfigTextBytesV1 = 16;
constexpr std::size_t kConfigHesloV1 = 16;  // KHeslo
constexpr std::size_t kConfigPopisV1 = 32;  // KPopis

constexpr std::size_t kRecordBytesV1 = 32;
using RecordV1 = std::array<std::uint8_t, kRecordBytesV1>;
constexpr std::int32_t kCardsStartV1 = 256;
constexpr std::int32_t kRecordMemoryV1 = 64 * 1024;
constexpr std::uint8_t kCardEndMarkV1 = 0xFF;
constexpr std::size_t kCardIdFieldV1 = 15;    // bytes 1-15
constexpr std::size_t kCardNameV1 = 16;       // bytes 16-31
constexpr std::size_t kRecordIdV1 = 6;        // access record: bytes 6-15
constexpr std::size_t kRecordNameV1 = 16;

// The role that marks the end of a card list; a list holding it is refused.
constexpr std::int32_t kEndRoleV1 = 0xFF;

// ---- Configuration block ----------------------------------------------------

// How the block's two texts travel: zero-filled through the configurator; on
// USB an empty text is 0xFF followed by zeros.
enum class ConfigTextForm { Configurator, Usb };

// The block from the configuration (bytes 13-15 zero, texts KHeslo and KPopis).
ConfigBlockV1 PackConfigurationV1(const TKonfigurace& k, ConfigTextForm form);
// Bytes 0-12 into the fields (DevID included).
void UnpackConfigurationV1(std::span<const std::uint8_t, kConfigBlockV1> block, TKonfigurace& k);
// The text field as the configurator read takes it: every byte of 32 or above.
std::string ConfiguratorTextV1(std::span<const std::uint8_t> field);
// On USB: empty when the first byte is 0xFF, else the bytes up to the first zero.
std::string UsbTextV1(std::span<const std::uint8_t> field);

// ---- Cards ---------------------------------------------------------------------

// ID bytes of a card record for a role: 5 for the card roles, 6 for iButtons, 15 for others.
std::size_t CardIdBytesV1(std::int32_t role);
// Through the configurator: the ID extended with "F" to 30 digits.
RecordV1 PackCardV1(const TKarta& card);
// On USB: the first 15 digits, two a byte, a single trailing digit its own byte.
RecordV1 PackCardUsbV1(const TKarta& card);
TKarta UnpackCardV1(std::span<const std::uint8_t, kRecordBytesV1> record);
// True when a card of the list has the end-of-list role.
bool HasEndRoleV1(std::span<const TKarta> cards);

// ---- Access records ------------------------------------------------------------

std::size_t RecordIdBytesV1(std::int32_t eventCode);
// First four bytes 0xFF.
bool IsEmptyRecordV1(std::span<const std::uint8_t, kRecordBytesV1> record);
TPristup UnpackRecordV1(std::span<const std::uint8_t, kRecordBytesV1> record);

// ---- Enciphered form -----------------------------------------------------------

// Bytes 0-15 enciphered under SessionKey, then bytes 16-31 XORed with them.
void EncipherRecordV1(std::span<std::uint8_t, kRecordBytesV1> record);
void DecipherRecordV1(std::span<std::uint8_t, kRecordBytesV1> record);
// The configuration block read in an enciphered session: three 16-byte pieces.
void DecipherConfigurationV1(std::span<std::uint8_t, kConfigBlockV1> block);
