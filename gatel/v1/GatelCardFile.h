// The first-generation editor's card and records files: the rows of its two
// grids as ";"-separated text. Pure functions: the grids and the file dialogs
// are the window's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/CsvFiles.h"

// A card row: role name, the plain hex ID (not its display form), owner name.
struct CardFileRowV1 {
  std::string role;
  std::string id;
  std::string name;

  friend bool operator==(const CardFileRowV1&, const CardFileRowV1&) = default;
};

// A records row: date, type, ID and name as the grid shows them.
using RecordFileRowV1 = std::array<std::string, 4>;

inline constexpr char kCardFileOpenFilterV1[] =
    "Načíst soubor|*.csv|Přidat soubor (ponechat původní)|*.csv|"
    "Přidat soubor (přepsat novými)|*.csv|Importovat soubor verze 2011|*.csv";

std::string CardFileTextV1(const std::vector<CardFileRowV1>& rows);
// Reads the cards of `text` into `rows` as the open dialog's `mode` (1-4)
// says, to at most `capacity` rows. Unless kRead, `rows` is left as it was.
CardFileRead ReadCardFileV1(const std::string& text, int mode, std::size_t capacity,
                            std::vector<CardFileRowV1>& rows);

// The section line, the grid's empty title row and one line per row.
std::string RecordFileTextV1(const std::vector<RecordFileRowV1>& rows);
// Modes 1 and 4 replace the rows, 2 and 3 append to them, to at most
// `capacity` rows. Unless kRead, `rows` is left as it was.
CardFileRead ReadRecordFileV1(const std::string& text, int mode, std::size_t capacity,
                              std::vector<RecordFileRowV1>& rows);
