// The program's text files (card, records and unit lists, settings) hold one
// row or one value a line and are read a line at a time.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with each line break in it (CR LF, CR or LF) one space, so that it
// stays on its line of a file.
inline std::string OneLineText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return line;
}

}  // namespace platform
