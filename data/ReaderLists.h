// The lists of the reader, Halvo and PN512 editors whose items stand for
// numbers other than their own index: each item's text and the value it
// stands for, how a value that no item stands for is shown, and how a typed
// text is read back. Standard C++ only, so that the lists are checked
// without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// How a value that no item stands for is shown in a list, and how a typed
// text is read back. Every reader takes a "$" hex prefix too.
enum class TypedNumber { Decimal, Hex2, DollarHex2 };

// The value of an item that stands for none of its own.
inline constexpr std::int32_t kNoCode = -1;

struct CodedItem {
  std::string_view text;
  std::int32_t code;
};

struct CodedList {
  std::span<const CodedItem> items;
  TypedNumber typed;

  // The item that stands for `value`, none when no item does.
  std::optional<std::size_t> ItemOf(std::int32_t value) const;
  // The value item `index` stands for; none for an item without one and
  // past the last item.
  std::optional<std::int32_t> ValueOf(std::size_t index) const;
  // A value that no item stands for, as the list shows it.
  std::string NumberText(std::int32_t value) const;
  // What the list shows for `value`: its item's text, else NumberText.
  std::string Text(std::int32_t value) const;
  // A typed text read back as a number; none when it is not one. Range
  // checks are the caller's.
  std::optional<std::int32_t> ReadTyped(const std::string& text) const;
};

// What every reader's "Výchozí LED" says of a typed value it cannot take.
inline constexpr char kMsgBadDefaultLed[] = "Chybně zadaná výchozí LED (0-255)";

// Reader interface: "Výchozí LED" items stand for LED bit sets.
extern const CodedList kRozhraniLedList;
// Reader interface: "Náhrada typu karty", the card types without "Data" and
// with "Neznámý", which has no code of its own.
extern const CodedList kRozhraniNahradaList;
// "Typ zprávy z jednotky" of every reader: "Karta", "Globální karta",
// "Data pro potvrzení"; another message type is shown "$hh".
extern const CodedList kMessageTypeList;
// "Náhrada typu karty" of the Bluetooth, RFID and PN512 readers: the 17 card
// types, the last ("Neznámý") without a code.
extern const CodedList kCardTypeList;
// "Výchozí LED" of the Bluetooth reader.
extern const CodedList kBTLedList;
// "Výchozí LED" of the Quibo reader: the item index is the LED bit set.
extern const CodedList kQuiboLedList;
// "Výchozí LED" of the RFID and PN512 readers.
extern const CodedList kRfidLedList;
// "Způsob ověření" of the PN512 reader: "Základní" 10, "ISO" 26, "AES" 170;
// another value is shown "$hh".
extern const CodedList kAuthenticationSchemeList;
// "Typ klíče" of the PN512 reader: the key type plus one, "DES" 1 to "AES" 4.
extern const CodedList kAuthenticationKeyList;
