#include "cards/ChipListFile.h"

std::string ChipListText(const std::vector<ChipListLine>& lines) {
  std::string text;
  text.append(kCsvBom).append(kCardSection).append(kCsvLineEnd);
  text.append(kChipListHeader).append(kCsvLineEnd);
  for (const ChipListLine& line : lines) {
    text.append(CsvFieldText(line.type)).append(";");
    text.append(CsvFieldText(line.id)).append(";");
    text.append(CsvFieldText(line.name)).append(kCsvLineEnd);
  }
  return text;
}
