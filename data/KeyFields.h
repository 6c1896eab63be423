// The rules of the PN512 editor's key fields (a byte string shown as text or
// as hex pairs) and of its number fields, apart from any window, so that
// they are checked by tables. The window side is editing/KeyFieldForm.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Every key, fixed part and similar value fits this many bytes.
inline constexpr std::size_t kKeyFieldBytes = 24;

// Two upper-case digits a byte, a space after every byte but the last, a
// line feed after bytes 8, 16 and 24.
std::string KeyHexText(std::span<const std::uint8_t> bytes);

// Spaces, carriage returns and line feeds removed, the rest read in pairs
// (a digit left over is a byte of its own). `valid` is false at the first
// character that is no hex digit; `bytes` holds the pairs before it.
struct KeyHexRead {
  std::vector<std::uint8_t> bytes;
  bool valid = true;
};
KeyHexRead ReadKeyHex(const std::string& text);

// What a key field shows for a value: its text, or its hex form when the
// bytes are no text (a byte below 32, a non-zero byte after a zero byte, or
// bytes that are not UTF-8).
struct KeyShown {
  std::string text;
  bool hex = false;
};
KeyShown ShowKeyForm(std::span<const std::uint8_t> bytes);

// The text switched to "Hex": its first 24 bytes as pairs.
std::string KeyTextToHex(const std::string& text);
// The hex content switched to "Text"; none when it is no hex or its bytes
// cannot stand as text (a byte below 32, not UTF-8), and the field stays.
std::optional<std::string> KeyHexToText(const std::string& hex);

// Whether the content is wrong for a field of `limit` bytes (the colour check).
bool KeyFieldInError(const std::string& text, bool hex, std::size_t limit);

enum class KeyReadError { None, Hex, Length };
// The content into `buffer` (zeroed first, at most 24 bytes used). With
// `lengthByte` the hex bytes start at the second byte and the first gets the
// count of used bytes including itself; text has no length byte.
KeyReadError ReadKeyBytes(const std::string& text, bool hex, bool lengthByte,
                          std::span<std::uint8_t> buffer);

// ---- Number fields ------------------------------------------------------------------

// A 32-bit whole number as Pascal reads it: leading blanks or tabs, a sign,
// then decimal digits, or hex after "$", "x" or "0x", binary after "%",
// octal after "&"; nothing after the last digit.
std::optional<std::int32_t> ReadPascalInt(const std::string& text);
// A decimal number with "." scaled by 10^decimals and rounded half to even
// exactly, from its digits; none for anything else or a value past 32 bits.
std::optional<std::int32_t> ReadScaledDecimal(const std::string& text, int decimals);
// Unsigned hex digits only, no prefix or sign.
std::optional<std::int32_t> ReadPlainHex(const std::string& text);
// A scaled value in fixed point with exactly `decimals` digits after ".".
std::string ScaledDecimalText(std::int64_t scaled, int decimals);

// "Chyba - caption (min-max)"; the range written as the field reads it.
std::string RangeMessage(const std::string& caption, const std::string& min,
                         const std::string& max);
