// Texts for what the Gatel units store as codes, masks, minutes and BCD clock
// bytes: shared by the unit-list files, both Gatel editors and the record
// decoders. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/DateTime.h"

// The units' BCD bytes (clock, dates): 0x59 is 59.
std::int32_t BcdToByte(std::uint8_t b);
// For 0 to 99.
std::int32_t ByteToBcd(std::int32_t v);

// First-generation event types 0-15. The inverse knows codes 0-12 only.
std::string EventTypeName(std::int32_t code);
std::int32_t EventTypeFromName(const std::string& name);  // -1 when unknown

// Gatel 2015 record types; 0, 1, 5, 7 and 9 are also the card roles.
std::string RecordTypeName(std::int32_t code);
std::int32_t RecordTypeFromName(const std::string& name);  // -1 when unknown
// A card role with its card type ("Přístup MiFare 1k"); other types by name.
std::string RecordTypeCardName(std::int32_t recordType, std::int32_t cardType);

// CardTypeCode values; 48 + n is a raw Wiegand card of n ID bytes.
std::string CardTypeName(std::int32_t code);
// 48 for "WiegandRaw"; "- Jméno" and unknown texts give -1.
std::int32_t CardTypeFromName(const std::string& name);
std::int32_t CardIdByteCount(std::int32_t cardType);
// `bytes` begins with the card type; its ID bytes follow as upper-case hex.
// Only the bytes present are used when there are fewer than the type has.
std::string CardIdToHex(std::span<const std::uint8_t> bytes);
// Two upper-case hex digits a byte.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

// Display forms of a card ID (the "Zobrazit jako" menu); any other value
// shows the hardware ID.
constexpr std::int32_t kCardIdHardware = 1;
constexpr std::int32_t kCardIdTwoNumbers = 2;      // "161,45763" from the last 3 bytes
constexpr std::int32_t kCardIdDecimalLast = 3;     // last 4 bytes, 10 digits
constexpr std::int32_t kCardIdDecimalFirst = 4;    // first 4 bytes, 10 digits
constexpr std::int32_t kCardIdDecimalReverse = 5;  // bytes 5, 4, 3, 2, 10 digits
// An ID that leaves a form no digit to read, or that is not hex, is shown
// unchanged.
std::string FormatCardId(std::int32_t form, const std::string& hexText);

struct ChipLabel {
  std::string role;
  std::string rest;
};
// "MASTER karta" -> "Master", "RFID 125 kHz"; a label without a known role
// prefix is a user card ("Uživatel").
ChipLabel ParseChipLabel(const std::string& label);

// "H:MM"; negative counts as 0, 1440 and more is "24:00".
std::string MinutesToTimeText(std::int32_t minutes);
// Day digits 1 (Monday) to 7 for bits 0 to 6.
std::string DayMaskToText(std::int32_t mask);
// Digits 1-7 and blanks; -1 for any other character.
std::int32_t DayTextToMask(const std::string& text);

// "5.3.2024 9:07" for a value holding the unit's two-digit year.
std::string FormatRecordTime(platform::TDateTime dateTime);
std::string FormatDeviceDateTime(platform::TDateTime dateTime);
// "5.3 9:07.04": no year, with seconds.
std::string FormatNowText();
std::string FormatNowText(platform::TDateTime now);

// Pairs of hex digits in either case; the empty text passes.
bool IsHexText(const std::string& text);
bool IsHexByteText(const std::string& text);

// Clock bytes in packed BCD, digits not checked; no century is added. Bytes
// that do not form a date and time, or a record too short to hold them, give 0.
// Gatel 2015 event record: bytes 2-7 year, month, day, hour, minute, second.
platform::TDateTime RecordDateTime(std::span<const std::uint8_t> record);
// First-generation access record: bytes 1-5 year, month, day, hour, minute.
platform::TDateTime DeviceClockToDateTime(std::span<const std::uint8_t> record);
