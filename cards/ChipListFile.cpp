#include "cards/ChipListFile.h"

#include "data/CsvFiles.h"

std::string CsvFieldText(std::string_view field) {
  if (field.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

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
