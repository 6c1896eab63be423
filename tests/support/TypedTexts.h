// Texts a user may type or paste into a card or records cell that a
// ";"-separated file could change on the way back: quotes at either end or
// alone, a section's brackets, the title line's first word, a byte-order mark,
// line breaks of every kind and place, and plain ones. Rows take them rotated,
// so that every text stands in every field and each is followed by the next
// ("\"Vstup" by "x\"", which could close its quote), so a split or lost row
// shows.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace testing_support {

// What is typed, and what a file gives back: the files hold one row a line, so
// each line break (CR LF, CR or LF) comes back as one space.
struct TypedTextCase {
  TypedTextCase(const char* same) : typed(same), back(same) {}
  TypedTextCase(const char* typed, const char* back) : typed(typed), back(back) {}
  std::string typed;
  std::string back;
};

inline const std::vector<TypedTextCase> kTypedTexts = {
    "\"Host\"",
    "\"\"",
    "\"\"\"\"\"\"",
    "\"[Seznam karet]\"",
    "\"Vstup",
    "x\"",
    "\"[\"",
    "\"",
    "x\"y",
    " \"mezera",
    "Jiří Novák",
    "",
    "[Seznam karet]",
    "[Zaznamy]",
    "Typ",
    "\xEF\xBB\xBF" "Eva",
    {"Jana\nNovák", "Jana Novák"},
    {"Eva\r\nDvořák", "Eva Dvořák"},
    {"Petr\rSvoboda", "Petr Svoboda"},
    {"\nZačátek", " Začátek"},
    {"Konec\r\n", "Konec "},
    {"Dva\n\nřádky", "Dva  řádky"},
    {"Tři\r\n\rřádky", "Tři  řádky"},
    {"\"\nVstup", "\" Vstup"},
    {"\"Jana\r\nNová\"", "\"Jana Nová\""},
    {"Oddíl\n[Seznam karet]", "Oddíl [Seznam karet]"},
    {"\r\n[Zaznamy]", " [Zaznamy]"},
    {"\n", " "},
    {"Typ\r\n", "Typ "},
};

// The text of field `field` in row `row`, as typed and as it comes back.
inline const TypedTextCase& TypedText(std::size_t row, std::size_t field) {
  return kTypedTexts[(row + field) % kTypedTexts.size()];
}

// One row per text, every field a typed text (or, with `back`, what a file
// gives back for it), and a plain row last, so that a line read as something
// else shows as a row lost.
template <std::size_t N>
std::vector<std::array<std::string, N>> TypedTextRows(bool back = false) {
  std::vector<std::array<std::string, N>> rows(kTypedTexts.size() + 1);
  for (std::size_t r = 0; r < kTypedTexts.size(); ++r) {
    for (std::size_t f = 0; f < N; ++f) {
      rows[r][f] = back ? TypedText(r, f).back : TypedText(r, f).typed;
    }
  }
  rows.back().fill("Eva Dvořáková");
  return rows;
}

template <std::size_t N>
std::vector<std::array<std::string, N>> SavedTextRows() {
  return TypedTextRows<N>(true);
}

}  // namespace testing_support
