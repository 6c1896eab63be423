// The 194-byte configuration block of a Gatel 2015 unit (unit memory 256 to
// 449) and the texts its editor shows the fields in. Standard C++ only, so
// that the block can be checked byte by byte without a window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "data/Konfigurace.h"

constexpr std::size_t kConfigBlockBytes2015 = 194;
// Where the block lies in the unit's memory, after the code table.
constexpr std::int32_t kCodeTableAddress2015 = 0;
constexpr std::int32_t kConfigAddress2015 = 256;
// The memory the configuration and code-table writes rewrite as a whole.
constexpr std::int32_t kConfigAreaBytes2015 = 256;
constexpr std::int32_t kConfigImageBytes2015 = 512;

// Offsets in the block; numbers wider than a byte are little-endian.
namespace block2015 {
constexpr std::size_t kDevID = 0;
constexpr std::size_t kOznamID = 1;
constexpr std::size_t kCasZamku = 2;  // 16 bits
constexpr std::size_t kNesmazatelnych = 4;
constexpr std::size_t kAutoOpen = 5;
constexpr std::size_t kOpenSound = 6;
constexpr std::size_t kBadCardSound = 7;
constexpr std::size_t kAutoOpenSound = 8;
constexpr std::size_t kMasterModeTimeout = 9;
constexpr std::size_t kHlasitost = 10;
constexpr std::size_t kConfig1 = 11;  // 32 bits
constexpr std::size_t kConfig2 = 15;  // 32 bits
constexpr std::size_t kPristup = 19;
constexpr std::size_t kKHeslo = 20;  // 16 bytes
constexpr std::size_t kKPopis = 36;  // 32 bytes
constexpr std::size_t kTypCtecky1 = 68;
constexpr std::size_t kTypCtecky2 = 69;
constexpr std::size_t kBTPin = 70;  // 9 bytes, the last always 0
constexpr std::size_t kBTPinBytes = 9;
constexpr std::size_t kZvukZakazanehoCasu = 79;
constexpr std::size_t kClockAdj = 80;  // signed
constexpr std::size_t kDisconnectBluetooth = 81;  // 16 bits
constexpr std::size_t kCompareCount = 83;
constexpr std::size_t kOpenConfig = 84;
constexpr std::size_t kOpenFrom = 85;  // 16 bits
constexpr std::size_t kOpenTo = 87;    // 16 bits
constexpr std::size_t kOpenDays = 89;
constexpr std::size_t kUsporadani1 = 90;  // 8 signed bytes
constexpr std::size_t kUsporadani2 = 98;
constexpr std::size_t kMaska = 106;
constexpr std::size_t kMemSize = 107;
constexpr std::size_t kZpravaOtevreni = 108;  // 16 bytes
constexpr std::size_t kZpravaZavreni = 124;
constexpr std::size_t kOpenCommands = 140;  // 8 pairs: device, command kind
constexpr std::size_t kSifrovaneOtevreni = 156;
constexpr std::size_t kOpenByteID = 157;
constexpr std::size_t kOpenByteValue = 158;
constexpr std::size_t kZarizeniHavarie = 159;
constexpr std::size_t kOTZarizeni = 160;  // 8 bytes
constexpr std::size_t kSkupina = 168;     // 4 × 16 bits
constexpr std::size_t kSkupinaOd = 176;
constexpr std::size_t kSkupinaDo = 184;
constexpr std::size_t kInfoAccept = 192;
constexpr std::size_t kInfoDeny = 193;
}  // namespace block2015

using ConfigBlock2015 = std::array<std::uint8_t, kConfigBlockBytes2015>;

// Fills all 194 bytes from `k`. Texts go as their UTF-8 bytes, cut to the
// field without splitting a character, the rest of the field 0.
void EncodeConfigBlock2015(const TKonfigurace& k, std::span<std::uint8_t, kConfigBlockBytes2015> block);

// What a read gives a unit-list entry: its 2015 fields (the first-generation
// fields of `k` stay as they are), its password and its description.
// Passwords and descriptions skip every byte below 32; the PIN ends at the
// first one.
struct DecodedEntry2015 {
  std::string heslo;
  std::string popis;
};
DecodedEntry2015 DecodeConfigBlock2015(std::span<const std::uint8_t, kConfigBlockBytes2015> block,
                                       TKonfigurace& k);

// ---- Texts of the editor's controls ----------------------------------------

// A tenths value as seconds with one decimal and a point: 65535 "6553.5".
std::string TenthsText(std::int32_t tenths);
// Seconds typed with a point (a comma is refused), times 10 and rounded;
// nullopt when the text is no number.
std::optional<std::int32_t> ParseTenths(const std::string& text);
// "H:MM"; above 1440 minutes "24:00".
std::string OpenTimeText(std::int32_t minutes);
// Time-permission groups: the key's hours, the start's and end's hours, and
// the minutes of all three, which may reach 60.
constexpr std::int32_t kGroupKeyMaxHours = 99;
constexpr std::int32_t kGroupTimeMaxHours = 60;
constexpr std::int32_t kGroupMaxMinutes = 60;
// "H:MM" of a group value as its field reads it back: the hours never pass
// maxHours, so maxHours × 60 + 60 is "maxHours:60"; a larger value shows as
// that largest one.
std::string GroupTimeText(std::int32_t minutes, std::int32_t maxHours);
// A group field's text: "h:m" with hours 0..maxHours and minutes 0..60.
std::optional<std::int32_t> ParseGroupTime(const std::string& text, std::int32_t maxHours);
// "h:m" with hours 0..maxHours and minutes 0..maxMinutes: hours × 60 + minutes.
std::optional<std::int32_t> ParseHoursMinutes(const std::string& text, std::int32_t maxHours,
                                              std::int32_t maxMinutes);
// Every digit 1..7 anywhere in the text sets its day; other characters do not count.
std::int32_t OpenDaysFromText(const std::string& text);
// Eight values in decimal, comma-separated, no blanks.
std::string SignedListText(std::span<const std::int8_t, kUsporadaniCount> values);
// An empty text fails; up to eight comma-separated signed bytes, an empty or
// missing part 0, parts after the eighth ignored.
std::optional<std::array<std::int8_t, kUsporadaniCount>> ParseSignedList(const std::string& text);
// The message as upper-case hex pairs, as many bytes as byte 3 says (at most
// 16) when that is above 5; otherwise empty.
std::string MessageHexText(std::span<const std::uint8_t, kZpravaBytes> message);
