// A chip list as its window saves it, written by hand: a name holding ";" or
// beginning with a quote goes between quotes, its quotes doubled; a quote
// inside a name stands as it is. The Gatel editors open it as a card file.
#pragma once

#include <string>
#include <vector>

#include "cards/ChipListFile.h"

namespace testing_support {

inline const std::vector<ChipListLine> kChipListRows = {
    {"MiFare 1k", "0A0B0C0D", "Novák; Jiří"},
    {"DesFire", "04A1B2C3D4E5F6", "\"Kája\" Dvořák"},
    {"MiFare 1k", "11223344", "Eva \"Evička\""},
};

inline const std::string kChipListFile =
    "\xEF\xBB\xBF[Seznam karet]\r\n"
    "Typ;ID;Jméno majitele\r\n"
    "MiFare 1k;0A0B0C0D;\"Novák; Jiří\"\r\n"
    "DesFire;04A1B2C3D4E5F6;\"\"\"Kája\"\" Dvořák\"\r\n"
    "MiFare 1k;11223344;Eva \"Evička\"\r\n";

}  // namespace testing_support
