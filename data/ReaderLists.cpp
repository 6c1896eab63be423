/*
 * Holds the item tables behind each coded list and the lookups every list shares. Items pair
 * display text with a code. ItemOf and ValueOf translate between an item's index and its code by
 * linear search, with kNoCode marking an item that stands for no value. Text shows an unlisted
 * value through NumberText in the list's number style, and ReadTyped reads typed text back in that
 * same style.
 */
#include "data/ReaderLists.h"

#include <array>
#include <cctype>

#include "platform/PascalConv.h"

namespace {

// The codes are not contiguous (9 is absent, and 10 follows 8), so an item's index differs from
// its code. The last item carries kNoCode, so ValueOf(16) gives none.
constexpr std::array<CodedItem, 17> kCardTypeItems{{
    {"Nenahrazovat", 0},
    {"MiFare 1k", 1},
    {"MiFare Pro", 2},
    {"MiFare UL", 3},
    {"MiFare 4k", 4},
    {"MiFare Pro X", 5},
    {"DesFire", 6},
    {"MiFare 1k 7bit", 7},
    {"MiFare 4k 7bit", 8},
    {"MiFare Ostatní", 10},
    {"RFID 125kHz", 32},
    {"Bluetooth", 33},
    {"Wiegand26", 34},
    {"Wiegand34", 35},
    {"iButton", 64},
    {"Data", 65},
    {"Neznámý", kNoCode},
}};

// The reader interface lists the card types up to "iButton", then "Neznámý".
constexpr std::size_t kRozhraniCardTypes = 15;
// Built at compile time from the first 15 items, codes 0 to 64 ending at "iButton", then the
// kNoCode item. "Data" (65) is therefore left out, and index 15 has no value.
constexpr auto kRozhraniNahradaItems = [] {
  std::array<CodedItem, kRozhraniCardTypes + 1> items{};
  for (std::size_t i = 0; i < kRozhraniCardTypes; ++i) items[i] = kCardTypeItems[i];
  items.back() = kCardTypeItems.back();
  return items;
}();

constexpr std::array<CodedItem, 5> kRozhraniLedItems{{
    {"Žádná", 0},
    {"Červená", 1},
    {"Zelená", 2},
    {"Modrá", 4},
    {"+5V na svorce LED", 8},
}};

constexpr std::array<CodedItem, 3> kMessageTypeItems{{
    {"Karta", 136},
    {"Globální karta", 150},
    {"Data pro potvrzení", 153},
}};

constexpr std::array<CodedItem, 3> kBTLedItems{{
    {"Žádná", 0},
    {"Červená", 1},
    {"Zelená", 2},
}};

constexpr std::array<CodedItem, 8> kQuiboLedItems{{
    {"Žádná", 0},
    {"Červená", 1},
    {"Modrá", 2},
    {"Modrá+Červená", 3},
    {"Zelená", 4},
    {"Zelená+Červená", 5},
    {"Zelená+Modrá", 6},
    {"RGB", 7},
}};

constexpr std::array<CodedItem, 4> kRfidLedItems{{
    {"Žádná", 0},
    {"Červená", 1},
    {"Zelená", 4},
    {"Modrá", 16},
}};

}  // namespace

const CodedList kRozhraniLedList{kRozhraniLedItems, TypedNumber::Hex2};
const CodedList kRozhraniNahradaList{kRozhraniNahradaItems, TypedNumber::Decimal};
const CodedList kMessageTypeList{kMessageTypeItems, TypedNumber::DollarHex2};
const CodedList kCardTypeList{kCardTypeItems, TypedNumber::Decimal};
const CodedList kBTLedList{kBTLedItems, TypedNumber::Hex2};
const CodedList kQuiboLedList{kQuiboLedItems, TypedNumber::Hex2};
const CodedList kRfidLedList{kRfidLedItems, TypedNumber::Hex2};

// kNoCode is tested first because the "Neznámý" items hold it as their code, so a value of -1
// would otherwise select them.
std::optional<std::size_t> CodedList::ItemOf(std::int32_t value) const {
  if (value == kNoCode) return std::nullopt;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].code == value) return i;
  }
  return std::nullopt;
}

std::optional<std::int32_t> CodedList::ValueOf(std::size_t index) const {
  if (index >= items.size() || items[index].code == kNoCode) return std::nullopt;
  return items[index].code;
}

// For example, 200 shows as "C8" in a Hex2 list, as "$C8" in a DollarHex2 list, and as "200" in a
// Decimal list, which falls out of the switch.
std::string CodedList::NumberText(std::int32_t value) const {
  switch (typed) {
    case TypedNumber::Hex2:
      return platform::IntToHex(value, 2);
    case TypedNumber::DollarHex2:
      return "$" + platform::IntToHex(value, 2);
    case TypedNumber::Decimal:
      break;
  }
  return std::to_string(value);
}

std::string CodedList::Text(std::int32_t value) const {
  if (const auto item = ItemOf(value)) return std::string(items[*item].text);
  return NumberText(value);
}

std::optional<std::int32_t> CodedList::ReadTyped(const std::string& text) const {
  // A Hex2 list shows bare hex, so text without "$" gets one added and "1F" reads as 31. Other
  // lists pass the text to TryStrToInt unchanged.
  if (typed == TypedNumber::Hex2 && (text.empty() || text[0] != '$')) {
    // Hex digits as shown; a leading blank or sign is no hex digit.
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    return platform::TryStrToInt("$" + text);
  }
  return platform::TryStrToInt(text);
}

namespace {

constexpr std::array<CodedItem, 3> kAuthenticationSchemeItems{{
    {"Základní", 10},
    {"ISO", 26},
    {"AES", 170},
}};

constexpr std::array<CodedItem, 4> kAuthenticationKeyItems{{
    {"DES", 1},
    {"3DES", 2},
    {"3K3DES", 3},
    {"AES", 4},
}};

}  // namespace

const CodedList kAuthenticationSchemeList{kAuthenticationSchemeItems, TypedNumber::DollarHex2};
const CodedList kAuthenticationKeyList{kAuthenticationKeyItems, TypedNumber::Decimal};
