/*
 * Checks and converts what the card dialog's fields hold. Time texts become minutes after
 * midnight. An ID typed as hardware hex, as two decimal numbers or as one decimal number becomes a
 * plain hex string sized to the card type's byte count. ConvertEnteredId strips blanks, gets the
 * digit count from IdByteCount, builds the hex with DecimalValue and FitTo, and then requires
 * IsStorableCardId. CardEntriesValid runs that conversion and both time checks, and throws away
 * the converted ID.
 */
#include "gatel/v2015/Karta2015Rules.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "comm/UnitTexts.h"
#include "data/CardRecords.h"
#include "platform/PascalConv.h"

namespace {

constexpr std::int32_t kMinutesPerDay = 1440;
constexpr std::int32_t kMaxHour = 24;
constexpr std::int32_t kMaxMinute = 59;
constexpr std::uint64_t kMaxFirstNumber = 255;
constexpr std::uint64_t kMaxSecondNumber = 65535;
// The largest 32-bit unsigned value, which is the most that eight hex digits hold.
constexpr std::uint64_t kMaxDecimal = 4294967295u;
// More digits than any accepted number has: the value cannot overflow.
constexpr std::size_t kMaxDecimalDigits = 12;

// Decimal digits only, no sign and no blanks.
std::optional<std::uint64_t> DecimalValue(std::string_view text) {
  // An empty part is rejected, so ":30" and "8:" are no times.
  if (text.empty() || text.size() > kMaxDecimalDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "0" in front up to `digits` characters, then only the first `digits`.
std::string FitTo(std::string hex, std::size_t digits) {
  // FitTo pads on the left and cuts on the right: "1A" to 4 digits gives "001A", "00FF1234" to 6
  // gives "00FF12".
  if (hex.size() < digits) hex.insert(0, digits - hex.size(), '0');
  hex.resize(digits);
  return hex;
}

}  // namespace

std::int32_t TimeTextToMinutes(const std::string& text) {
  if (text.empty() || text == "-") return kTimeLeftOpen;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return -1;
  // Text after a second colon is ignored: "7:30:15" reads as 7:30, which is 450.
  const std::size_t next = text.find(':', colon + 1);
  const std::string_view view = text;
  const auto hour = DecimalValue(view.substr(0, colon));
  const auto minute = DecimalValue(
      view.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1));
  if (!hour || !minute || *hour > kMaxHour || *minute > kMaxMinute) return -1;
  // "8:05" gives 485. "24:59" gives 1499, which is capped to 1440.
  return std::min(static_cast<std::int32_t>(*hour * 60 + *minute), kMinutesPerDay);
}

std::int32_t IdByteCount(int typeIndex, const std::string& idText) {
  // An index outside the list is returned unchanged, so -1 stays -1.
  if (typeIndex < 0 || typeIndex >= static_cast<int>(kKarta2015Types.size())) return typeIndex;
  // Half the text length, rounded down: 7 characters give 3 bytes.
  if (typeIndex == kKarta2015WiegandRaw) return static_cast<std::int32_t>(idText.size() / 2);
  return CardIdByteCount(CardTypeFromName(kKarta2015Types[typeIndex]));
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

bool IsStorableCardId(const std::string& plainId) {
  return plainId.size() >= 2 && plainId.size() <= kMaxCardIdDigits && plainId.size() % 2 == 0 &&
         std::all_of(plainId.begin(), plainId.end(), IsHexDigit);
}

bool ConvertEnteredId(int typeIndex, int idForm, const std::string& idText, std::string& plainId) {
  if (typeIndex < 0 || typeIndex >= static_cast<int>(kKarta2015Types.size())) return false;
  const std::string text = WithoutBlanks(idText);
  // Two hex digits per ID byte.
  const auto digits = static_cast<std::size_t>(2 * IdByteCount(typeIndex, text));
  std::string result;
  switch (idForm) {
    case kIdFormHardware:
      // Raw Wiegand skips the length match; its length is left to IsStorableCardId.
      if (typeIndex != kKarta2015WiegandRaw && text.size() != digits) return false;
      result = text;
      break;
    case kIdFormTwoNumbers: {
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos) return false;
      const auto first = DecimalValue(std::string_view(text).substr(0, comma));
      const auto second = DecimalValue(std::string_view(text).substr(comma + 1));
      if (!first || !second || *first > kMaxFirstNumber || *second > kMaxSecondNumber) {
        return false;
      }
      // "12,3456" gives 0x0C and 0x0D80, joined as "0C0D80", then fitted to the type's digit
      // count.
      result = FitTo(platform::IntToHex(static_cast<std::int64_t>(*first), 2) +
                         platform::IntToHex(static_cast<std::int64_t>(*second), 4),
                     digits);
      break;
    }
    case kIdFormDecimal: {
      const auto value = DecimalValue(text);
      if (!value || *value > kMaxDecimal) return false;
      std::string hex = platform::IntToHex(static_cast<std::int64_t>(*value), 8);
      // Wiegand26 drops the two leading hex digits: 1000000 gives "000F4240" and then "0F4240".
      if (typeIndex == kKarta2015Wiegand26) hex = hex.substr(2);
      result = FitTo(hex, digits);
      break;
    }
    default:
      return false;
  }
  // Also the raw Wiegand card: the unit holds 1 to 7 ID bytes, nothing else.
  if (!IsStorableCardId(result)) return false;
  plainId = result;
  return true;
}

bool CardEntriesValid(int typeIndex, int idForm, const std::string& idText,
                      const std::string& fromText, const std::string& toText) {
  // The converted ID is used only to learn whether conversion succeeds.
  std::string plainId;
  return ConvertEnteredId(typeIndex, idForm, idText, plainId) &&
         TimeTextToMinutes(fromText) != -1 && TimeTextToMinutes(toText) != -1;
}
