// The chip list's ".csv" file: written only, never read back by the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kChipListHeader[] = "Typ;ID;Jméno majitele";

struct ChipListLine {
  std::string type;
  std::string id;
  std::string name;
};

// A field holding ";", a quote, CR or LF goes between quotes with its quotes
// doubled; any other field stands as it is.
std::string CsvFieldText(std::string_view field);

// The byte-order mark and "[Seznam karet]", the header line, then one line a
// row; every line ends CR LF.
std::string ChipListText(const std::vector<ChipListLine>& lines);
