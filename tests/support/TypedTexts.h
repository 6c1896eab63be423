// Texts a user may type into a card or records cell that a ";"-separated file
// could change on the way back: quotes at either end or alone, a section's
// brackets, the title line's first word, a byte-order mark, and plain ones.
// Rows take them rotated, so that every text stands in every field and each
// is followed by the next ("\"Vstup" by "x\"", which could close its quote).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace testing_support {

inline const std::vector<std::string> kTypedTexts = {
    "\"Host\"",      "\"\"",           "\"\"\"\"\"\"", "\"[Seznam karet]\"",
    "\"Vstup",       "x\"",            "\"[\"",        "\"",
    "x\"y",          " \"mezera",      "Jiří Novák",   "",
    "[Seznam karet]", "[Zaznamy]",     "Typ",          "\xEF\xBB\xBF" "Eva",
};

// The text of field `field` in row `row`.
inline const std::string& TypedText(std::size_t row, std::size_t field) {
  return kTypedTexts[(row + field) % kTypedTexts.size()];
}

// One row per text, every field a typed text, and a plain row last, so that a
// line read as something else shows as a row lost.
template <std::size_t N>
std::vector<std::array<std::string, N>> TypedTextRows() {
  std::vector<std::array<std::string, N>> rows(kTypedTexts.size() + 1);
  for (std::size_t r = 0; r < kTypedTexts.size(); ++r) {
    for (std::size_t f = 0; f < N; ++f) rows[r][f] = TypedText(r, f);
  }
  rows.back().fill("Eva Dvořáková");
  return rows;
}

}  // namespace testing_support
