/*
 * Turns the first-generation editor's card and records grids into ";"-separated text and back.
 * Writing emits the BOM, the section line, the title and one line per row. Reading walks the lines
 * of the card section, skips the title lines that the open mode accepts as well as empty lines,
 * and passes each row to CardFileRows. CardFileRows handles duplicate IDs compared in upper case
 * and the capacity limit. Replacing modes start from no rows and adding modes start from the
 * existing ones, and `rows` is only assigned once the whole section has been read without
 * overflow.
 */
#include "gatel/v1/GatelCardFile.h"

#include <string_view>

#include "platform/PascalConv.h"

namespace {

constexpr char kCardTitle[] = "Typ;ID;Jméno majitele";
// The empty title cells of the grids joined by ";".
constexpr std::string_view kEmptyCardTitle = ";;";
// What the title lines of older files are.
constexpr std::string_view kTitle2011 = "Typ;ID;Jméno";
// The title line of a 2011 file whose first two title cells are empty.
constexpr std::string_view kEmptyTitle2011 = ";;Jméno";
constexpr char kMasterKarta[] = "Master karta";
constexpr char kMasterKartaUpper[] = "MASTER KARTA";

// Tells whether a line is a title line to skip. The empty title of the grids is skipped in every
// mode, and each other title only in the modes listed here. An unknown mode skips only the empty
// title.
bool TitleLine(std::string_view line, int mode) {
  if (line == kEmptyCardTitle) return true;
  switch (mode) {
    case kCardFileReplace:
      return line.starts_with(kCardTitleStart);
    case kCardFileAddKeep:
    case kCardFileAddOverwrite:
      return line == kCardTitle;
    case kCardFileImport2011:
      return line == kTitle2011 || line == kEmptyTitle2011;
    default:
      return false;
  }
}

// IDs are compared ignoring the case of hex letters.
std::string IdKey(const std::string& id) {
  return platform::UpperCase(id);
}

// The modes that discard the current rows; modes 2 and 3 append to them.
bool Replaces(int mode) {
  return mode == kCardFileReplace || mode == kCardFileImport2011;
}

// The role and the ID keep their ";": the row check judges them, and
// dropped, a refused row could come back as a valid one.
std::string Line(const CardFileRowV1& row) {
  return CsvLineText({row.role, row.id, WithoutSemicolons(row.name)});
}

}  // namespace

// The name loses its semicolons in Line; the role and the ID are written as they are.
std::string CardFileTextV1(const std::vector<CardFileRowV1>& rows) {
  std::string text = std::string(kCsvBom) + std::string(kCardSection) + kCsvLineEnd + kCardTitle +
                     kCsvLineEnd;
  for (const CardFileRowV1& row : rows) text += Line(row);
  return text;
}

CardFileRead ReadCardFileV1(const std::string& text, int mode, std::size_t capacity,
                            std::vector<CardFileRowV1>& rows) {
  // For replacing modes the reader starts from an empty list, otherwise from a copy of the current
  // rows, which are compared and deduplicated by their upper-cased ID.
  CardFileRows<CardFileRowV1> result(Replaces(mode) ? std::vector<CardFileRowV1>() : rows,
                                     &CardFileRowV1::id, IdKey, capacity);
  const bool found = ForEachSectionLine(text, kCardSection, [&](std::string_view line) {
    if (TitleLine(line, mode) || CsvFieldsAllEmpty(line)) return;
    std::string role = CsvField(line, 1);
    // The master role is matched in any case and rewritten to the grid's spelling, so "MASTER
    // KARTA" becomes "Master karta".
    if (platform::UpperCase(role) == kMasterKartaUpper) role = kMasterKarta;
    result.Add({std::move(role), CardFileId(CsvField(line, 2), mode == kCardFileImport2011),
                CsvField(line, 3)},
               mode);
  });
  // No section means the file is not a card file, and `rows` is left untouched.
  if (!found) return CardFileRead::kNoSection;
  if (result.Overflowed()) return CardFileRead::kTooMany;
  // Reached only when nothing overflowed.
  rows = result.Take();
  return CardFileRead::kRead;
}

std::string RecordFileTextV1(const std::vector<RecordFileRowV1>& rows) {
  return RecordFileText(rows);
}

CardFileRead ReadRecordFileV1(const std::string& text, int mode, std::size_t capacity,
                              std::vector<RecordFileRowV1>& rows) {
  return ReadRecordFile(text, mode, capacity, rows);
}
