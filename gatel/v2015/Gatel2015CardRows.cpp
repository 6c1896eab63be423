/*
 * Converts between CardRow texts, TKarta records and the CSV card file. CardFileText writes a BOM,
 * the card section header, a title line, and then one line per row with a label made of a role
 * prefix and the type. ReadCardFile parses either the card section or the records section into an
 * IndexedRows keyed by IdKey. It hands rows back only when the section was found and the capacity
 * was not exceeded. IDs compare by IdKey everywhere, so letter case and blanks do not matter.
 */
#include "gatel/v2015/Gatel2015CardRows.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "data/UnitTexts.h"
#include "gatel/v2015/Karta2015Rules.h"
#include "platform/PascalConv.h"

namespace {

// Written after the section header; on reading, any line starting with kCardTitleStart is skipped
// instead.
constexpr std::string_view kCardTitle = "Typ;ID;Jméno majitele;Od;Do;Dny";
// An empty card line or empty record line is skipped on reading rather than turned into a row.
constexpr std::string_view kEmptyCardLine = ";;";
constexpr std::string_view kEmptyRecordLine = ";;;;";
constexpr char kLeftOpenText[] = "-";
constexpr char kRfidType[] = "RFID 125 kHz";
constexpr char kRfidLabel[] = "karta";

struct RolePrefix {
  const char* role;
  const char* prefix;
};
// Writing puts the role's prefix before the type label; example: role "Master" with type "RFID 125
// kHz" gives "Master karta".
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

// label ; ID ; owner name ; from ; to ; days
constexpr std::size_t kCardFileFields = 6;

// Example: "ab 12" and "AB12" give the same key, once blanks are removed by WithoutBlanks and the
// text is upper-cased.
std::string IdKey(const std::string& id) {
  return platform::UpperCase(WithoutBlanks(id));
}

using IndexedRows = CardFileRows<CardRow>;

ChipLabel RecordLabel(const std::string& text) {
  for (const char* role : kRecordRolePrefixes) {
    const std::string prefix = std::string(role) + " ";
    if (text.starts_with(prefix)) return {role, text.substr(prefix.size())};
  }
  return ParseChipLabel(text);
}

// An empty time is the start or the end of the day. Empty days are no day in
// a line of the six fields saving writes, and every day in any other line,
// from a file of another program.
void ReadCardLine(std::string_view line, int mode, IndexedRows& rows) {
  const auto orDefault = [](std::string text, const char* fallback) {
    return text.empty() ? std::string(fallback) : text;
  };
  // Field 6 is the days field; fields 1 to 5 give the label, ID, owner name, from and to, in the
  // order CardFileText writes them.
  std::string days = CsvField(line, 6);
  if (CsvFieldCount(line) != kCardFileFields) days = orDefault(std::move(days), kAllDays);
  const ChipLabel label = ParseChipLabel(CsvField(line, 1));
  rows.Add({label.role, label.rest, orDefault(CsvField(line, 4), kDayStart),
            orDefault(CsvField(line, 5), kDayEnd), std::move(days), CsvField(line, 3),
            CardFileId(CsvField(line, 2), mode == kCardFileImport2011)},
           mode);
}

// A time left empty in the grid is left open, as "-" is; an empty time in the
// file would be the whole day. Any other time keeps its text, so that one the
// row check refuses is refused again when the file is opened.
std::string TimeForFile(const std::string& text) {
  return text.empty() ? std::string(kLeftOpenText) : text;
}

void ReadRecordLine(std::string_view line, IndexedRows& rows) {
  const ChipLabel label = RecordLabel(CsvField(line, 2));
  if (std::find(kRecordsWithoutCard.begin(), kRecordsWithoutCard.end(), label.rest) !=
      kRecordsWithoutCard.end()) {
    return;
  }
  // A record whose ID is already listed is skipped. Others are appended with the whole day and
  // every day, since a record carries no times.
  const std::string id = CardFileId(CsvField(line, 3), false);
  if (rows.Listed(id)) return;
  rows.Append({label.role, label.rest, kDayStart, kDayEnd, kAllDays, CsvField(line, 4), id});
}

}  // namespace

bool SameCardId(const std::string& a, const std::string& b) {
  return IdKey(a) == IdKey(b);
}

CardRow CardRowFromKarta(const TKarta& card) {
  // kTimeLeftOpen is shown as "-", and any other value as time text.
  const auto time = [](std::int32_t minutes) {
    return minutes == kTimeLeftOpen ? std::string(kLeftOpenText) : MinutesToTimeText(minutes);
  };
  return {RecordTypeName(card.Role), CardTypeName(card.TypKarty), time(card.PlatnostOd),
          time(card.PlatnostDo),     DayMaskToText(card.Dny),     card.Jmeno,
          card.ID};
}

// Text that does not parse leaves the card unchanged and returns false: a negative role or type,
// or -1 for a time or days. ID and name are always accepted.
bool SetCardField(TKarta& card, CardField field, const std::string& text) {
  std::int32_t value = 0;
  switch (field) {
    case CardField::Role:
      value = RecordTypeFromName(text);
      if (value >= 0) card.Role = value;
      return value >= 0;
    case CardField::Type:
      value = CardTypeFromName(text);
      if (value >= 0) card.TypKarty = value;
      return value >= 0;
    case CardField::From:
    case CardField::To:
      value = TimeTextToMinutes(text);
      if (value != -1) (field == CardField::From ? card.PlatnostOd : card.PlatnostDo) = value;
      return value != -1;
    case CardField::Days:
      value = DayTextToMask(text);
      if (value != -1) card.Dny = static_cast<std::uint8_t>(value);
      return value != -1;
    case CardField::Id:
      card.ID = text;
      return true;
    case CardField::Name:
      card.Jmeno = text;
      return true;
  }
  return false;
}

// No check is done here, so callers pass rows that CheckCardRowFields accepted; a failed
// conversion would be stored as its failure value.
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

// Checks in the fixed order role, type, ID, from, to, days, and returns the first failure. A
// default fault means every field passed.
CardRowFault CheckCardRowFields(const CardRow& row) {
  if (RecordTypeFromName(row.role) < 0) return {kColRole, "Neplatný přístup"};
  if (CardTypeFromName(row.type) < 0) return {kColType, "Neplatný typ"};
  if (!IsStorableCardId(row.id)) return {kColId, "Neplatné ID karty"};
  if (TimeTextToMinutes(row.from) == -1) return {kColFrom, "Neplatné datum"};
  if (TimeTextToMinutes(row.to) == -1) return {kColTo, "Neplatné datum"};
  if (DayTextToMask(row.days) == -1) return {kColDays, "Neplatné dny"};
  return {};
}

std::string CardFileText(const std::vector<CardRow>& rows) {
  std::string text = std::string(kCsvBom) + std::string(kCardSection) + kCsvLineEnd +
                     std::string(kCardTitle) + kCsvLineEnd;
  for (const CardRow& row : rows) {
    // The RFID type is written with the short label kRfidLabel; every other type keeps its own
    // name.
    std::string label = row.type == kRfidType ? kRfidLabel : row.type;
    for (const RolePrefix& p : kLabelPrefixes) {
      if (row.role == p.role) label.insert(0, p.prefix);
    }
    // The fields the row check judges keep their ";": dropped, a refused
    // row could come back as a valid one.
    text += CsvLineText({label, row.id, WithoutSemicolons(row.name), TimeForFile(row.from),
                         TimeForFile(row.to), row.days});
  }
  return text;
}

CardFileRead ReadCardFile(const std::string& text, int mode, std::size_t capacity,
                          std::vector<CardRow>& rows) {
  const bool records = mode == kCardFileFromRecords;
  // Replacing modes start from an empty list. Any other mode adds the file's rows to the grid's
  // current rows.
  const bool replace =
      mode == kCardFileReplace || mode == kCardFileImport2011 || mode == kCardFileFromRecords;
  const std::string_view wanted = records ? kRecordSection : kCardSection;
  IndexedRows result(replace ? std::vector<CardRow>() : rows, &CardRow::id, IdKey, capacity);
  const bool found = ForEachSectionLine(text, wanted, [&](std::string_view line) {
    if (line.starts_with(kCardTitleStart)) return;
    if (line == (records ? kEmptyRecordLine : kEmptyCardLine)) return;
    if (records) {
      ReadRecordLine(line, result);
    } else {
      ReadCardLine(line, mode, result);
    }
  });
  // Both failures return before Take, so the caller's rows are never touched unless the whole file
  // was read.
  if (!found) return CardFileRead::kNoSection;
  if (result.Overflowed()) return CardFileRead::kTooMany;
  rows = result.Take();
  return CardFileRead::kRead;
}
