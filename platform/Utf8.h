// Texts go into device memory and packets as their UTF-8 bytes, cut to the
// field's size without splitting a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The start of `text` that fits `limit` bytes without splitting a character.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The first `count` characters of `text`.
inline std::string_view Utf8FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; end < text.size() && taken < count; ++taken) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

}  // namespace platform
