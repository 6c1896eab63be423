/*
 * Builds the chip list file's text: the byte-order mark, the card section, the header, then one
 * CSV line for each ChipListLine holding its type, ID and name.
 */
#include "cards/ChipListFile.h"

std::string ChipListText(const std::vector<ChipListLine>& lines) {
  std::string text;
  text.append(kCsvBom).append(kCardSection).append(kCsvLineEnd);
  text.append(kChipListHeader).append(kCsvLineEnd);
  for (const ChipListLine& line : lines) {
    text.append(CsvLineText({line.type, line.id, line.name}));
  }
  return text;
}
