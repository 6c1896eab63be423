// The chip list's ".csv" file: the window only writes it; the Gatel editors
// open it as a card file.
#pragma once

#include <string>
#include <vector>

#include "data/CsvFiles.h"

inline constexpr char kChipListHeader[] = "Typ;ID;Jméno majitele";

struct ChipListLine {
  std::string type;
  std::string id;
  std::string name;
};

// The byte-order mark and "[Seznam karet]", the header line, then one line a
// row; every line ends CR LF.
std::string ChipListText(const std::vector<ChipListLine>& lines);
