// The rows of the Gatel 2015 card grid as texts, and the card file that saves
// and opens them ("[Seznam karet]", ";" between fields). Pure functions: the
// grid widget and the file dialogs are the window's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/CardRecords.h"
#include "gatel/shared/CardRow.h"
#include "data/CsvFiles.h"

// Grid columns.
enum CardColumn : int {
  kColRole = 0,
  kColType = 1,
  kColId = 2,
  kColFrom = 3,
  kColTo = 4,
  kColDays = 5,
  kColName = 6,
  kCardColumns = 7,
};

inline constexpr char kAllDays[] = "1234567";
inline constexpr char kDayStart[] = "0:00";
inline constexpr char kDayEnd[] = "24:00";

// Two IDs name the same card when they are equal ignoring blanks and the case
// of hex letters (a typed ID keeps its lower case).
bool SameCardId(const std::string& a, const std::string& b);

// A stored card as a row: a time left open shows as "-", which gives it back.
CardRow CardRowFromKarta(const TKarta& card);
// The card a checked row stores; the option bytes are the caller's.
TKarta KartaFromCardRow(const CardRow& row);
// Sets the card's field from its text; false (the card unchanged) when the text
// holds no value of the field.
bool SetCardField(TKarta& card, CardField field, const std::string& text);

// What is wrong with a row, in the order the row check looks.
struct CardRowFault {
  int column = -1;  // -1: the row is valid
  std::string message;
};
CardRowFault CheckCardRowFields(const CardRow& row);

// ---- Card file ----------------------------------------------------------------

inline constexpr char kCardFileOpenFilter[] =
    "Načíst soubor|*.csv|Přidat soubor (ponechat původní)|*.csv|"
    "Přidat soubor (přepsat novými)|*.csv|Importovat soubor verze 2011|*.csv|"
    "Importovat se záznamů|*.csv";

// The whole file for the rows, in their order. ";" is left out of the texts
// so that a field never splits; an empty time is written as "-" (left open).
std::string CardFileText(const std::vector<CardRow>& rows);

// Reads `text` into `rows` as `mode` says, to at most `capacity` rows. Unless
// kRead, `rows` is left as it was.
CardFileRead ReadCardFile(const std::string& text, int mode, std::size_t capacity,
                          std::vector<CardRow>& rows);
