/*
 * Converts card rows between three forms: the grid's text row, the TKarta record, and lines of the
 * editors' CSV card file. CardFileText writes a card section whose first column joins an optional
 * role prefix to the card type. ReadCardFile reads back either that card section or a records
 * file's records section, skipping title and empty lines. Rows are indexed by IdKey, so IDs that
 * differ only in letter case count as one. CheckCardRowFields names the first field
 * KartaFromCardRow could not convert.
 */
#include "gatel/Gatel2015CardRows.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "comm/UnitTexts.h"
#include "gatel/Karta2015Rules.h"
#include "platform/PascalConv.h"

namespace {

// Column order matches each row CardFileText writes: label, ID, name, from, to, days.
constexpr std::string_view kCardTitle = "Typ;ID;Jméno majitele;Od;Do;Dny";
// Also the title lines "Typ;ID;Jméno majitele;Od;Do;Dny" and "Typ;ID;Jméno".
constexpr std::string_view kTitlePrefix = "Typ;";
// Lines holding only separators are skipped when read; records lines have more columns, hence more
// semicolons.
constexpr std::string_view kEmptyCardLine = ";;";
constexpr std::string_view kEmptyRecordLine = ";;;;";
// Written in place of a time whose minutes equal kTimeLeftOpen.
constexpr char kLeftOpenText[] = "-";
// CardFileText writes this type under the shorter label "karta"; every other type is written by
// its own name.
constexpr char kRfidType[] = "RFID 125 kHz";
constexpr char kRfidLabel[] = "karta";

struct RolePrefix {
  const char* role;
  const char* prefix;
};
// Prefix put before the type label for a matching role, e.g. role "Master" with type "RFID 125
// kHz" gives "Master karta"; "Čtení" is written as "Read ". Roles not listed get no prefix.
constexpr std::array<RolePrefix, 4> kLabelPrefixes = {{
    {"Master", "Master "},
    {"Delete", "Delete "},
    {"Čtení", "Read "},
    {"Přístup", "Access "},
}};

// The records export writes these roles by their own names.
constexpr std::array<const char*, 2> kRecordRolePrefixes = {"Čtení", "Přístup"};
// Records that carry no card.
constexpr std::array<std::string_view, 9> kRecordsWithoutCard = {
    "Start", "USB", "Vorlen", "Otevření", "Odchod", "Firmware", "Data", "Text", "Havárie"};

// Empty file fields fall back to the whole-day defaults.
std::string OrDefault(const std::string& text, const char* fallback) {
  return text.empty() ? fallback : text;
}

// Key for comparing IDs: the ID through WithoutBlanks, then upper-cased, so "ab12" and "AB12"
// match.
std::string IdKey(const std::string& id) {
  return platform::UpperCase(WithoutBlanks(id));
}

using IndexedRows = CardFileRows<CardRow>;

// Tries the records export's own role names first, e.g. "Přístup karta" gives role "Přístup" and
// rest "karta". Anything else goes to ParseChipLabel.
ChipLabel RecordLabel(const std::string& text) {
  for (const char* role : kRecordRolePrefixes) {
    const std::string prefix = std::string(role) + " ";
    if (text.starts_with(prefix)) return {role, text.substr(prefix.size())};
  }
  return ParseChipLabel(text);
}

// Fields 1 to 6 are label, ID, name, from, to and days. The ID goes through CardFileId with the
// 2011 flag set only in import-2011 mode.
void ReadCardLine(const std::vector<std::string>& fields, int mode, IndexedRows& rows) {
  const ChipLabel label = ParseChipLabel(CsvField(fields, 1));
  rows.Add({label.role, label.rest, OrDefault(CsvField(fields, 4), kDayStart),
            OrDefault(CsvField(fields, 5), kDayEnd), OrDefault(CsvField(fields, 6), kAllDays),
            CsvField(fields, 3), CardFileId(CsvField(fields, 2), mode == kCardFileImport2011)},
           mode);
}

// Fields 2, 3 and 4 are label, ID and name; times and days are always the whole-day defaults.
// Events without a card are dropped. The first line with a given ID wins; later ones are ignored.
void ReadRecordLine(const std::vector<std::string>& fields, IndexedRows& rows) {
  const ChipLabel label = RecordLabel(CsvField(fields, 2));
  if (std::find(kRecordsWithoutCard.begin(), kRecordsWithoutCard.end(), label.rest) !=
      kRecordsWithoutCard.end()) {
    return;
  }
  const std::string id = CardFileId(CsvField(fields, 3), false);
  if (rows.Listed(id)) return;
  rows.Append({label.role, label.rest, kDayStart, kDayEnd, kAllDays, CsvField(fields, 4), id});
}

}  // namespace

bool SameCardId(const std::string& a, const std::string& b) {
  return IdKey(a) == IdKey(b);
}

// A time equal to kTimeLeftOpen becomes "-"; any other minute count goes through
// MinutesToTimeText.
CardRow CardRowFromKarta(const TKarta& card) {
  const auto time = [](std::int32_t minutes) {
    return minutes == kTimeLeftOpen ? std::string(kLeftOpenText) : MinutesToTimeText(minutes);
  };
  return {RecordTypeName(card.Role), CardTypeName(card.TypKarty), time(card.PlatnostOd),
          time(card.PlatnostDo),     DayMaskToText(card.Dny),     card.Jmeno,
          card.ID};
}

// Run CheckCardRowFields first. Invalid texts pass on the converters' failure values:
// DayTextToMask's -1 becomes 255 after the 8-bit cast.
TKarta KartaFromCardRow(const CardRow& row) {
  TKarta card;
  card.Role = RecordTypeFromName(row.role);
  card.TypKarty = CardTypeFromName(row.type);
  card.PlatnostOd = TimeTextToMinutes(row.from);
  card.PlatnostDo = TimeTextToMinutes(row.to);
  card.Dny = static_cast<std::uint8_t>(DayTextToMask(row.days));
  card.ID = row.id;
  card.Jmeno = row.name;
  return card;
}

// Checks the fields in the order role, type, ID, from, to, days and reports only the first
// failure. A default-built fault means every field converts.
CardRowFault CheckCardRowFields(const CardRow& row) {
  if (RecordTypeFromName(row.role) < 0) return {kColRole, "Neplatný přístup"};
  if (CardTypeFromName(row.type) < 0) return {kColType, "Neplatný typ"};
  if (!IsStorableCardId(row.id)) return {kColId, "Neplatné ID karty"};
  if (TimeTextToMinutes(row.from) == -1) return {kColFrom, "Neplatné datum"};
  if (TimeTextToMinutes(row.to) == -1) return {kColTo, "Neplatné datum"};
  if (DayTextToMask(row.days) == -1) return {kColDays, "Neplatné dny"};
  return {};
}

// Starts with the BOM, the section line and the title. Each field goes through WithoutSemicolons,
// since ';' separates the columns.
std::string CardFileText(const std::vector<CardRow>& rows) {
  std::string text = std::string(kCsvBom) + std::string(kCardSection) + kCsvLineEnd +
                     std::string(kCardTitle) + kCsvLineEnd;
  for (const CardRow& row : rows) {
    std::string label = row.type == kRfidType ? kRfidLabel : row.type;
    for (const RolePrefix& p : kLabelPrefixes) {
      // The listed roles differ, so at most one prefix is inserted.
      if (row.role == p.role) label.insert(0, p.prefix);
    }
    text += WithoutSemicolons(label) + ";" + WithoutSemicolons(row.id) + ";" +
            WithoutSemicolons(row.name) + ";" + WithoutSemicolons(row.from) + ";" +
            WithoutSemicolons(row.to) + ";" + WithoutSemicolons(row.days) + kCsvLineEnd;
  }
  return text;
}

// Replace, import-2011 and from-records start from an empty list; any other mode starts from a
// copy of the current rows. From-records reads the records section; every other mode reads the
// card section.
bool ReadCardFile(const std::string& text, int mode, std::vector<CardRow>& rows) {
  const bool records = mode == kCardFileFromRecords;
  const bool replace =
      mode == kCardFileReplace || mode == kCardFileImport2011 || mode == kCardFileFromRecords;
  const std::string_view wanted = records ? kRecordSection : kCardSection;
  IndexedRows result(replace ? std::vector<CardRow>() : rows, &CardRow::id, IdKey);
  const bool found = ForEachSectionLine(text, wanted, [&](std::string_view line) {
    // One prefix covers both title forms, the card title and "Typ;ID;Jméno".
    if (line.starts_with(kTitlePrefix)) return;
    if (line == (records ? kEmptyRecordLine : kEmptyCardLine)) return;
    const std::vector<std::string> fields = CsvFields(line);
    if (records) {
      ReadRecordLine(fields, result);
    } else {
      ReadCardLine(fields, mode, result);
    }
  });
  // When the section is missing, rows stay as they were.
  if (!found) return false;
  rows = result.Take();
  return true;
}
