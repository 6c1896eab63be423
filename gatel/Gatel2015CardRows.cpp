#include "gatel/Gatel2015CardRows.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "comm/UnitTexts.h"
#include "gatel/Karta2015Rules.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kCardSection = "[Seznam karet]";
constexpr std::string_view kRecordSection = "[Zaznamy]";
constexpr std::string_view kCardTitle = "Typ;ID;Jméno majitele;Od;Do;Dny";
// Also the title lines "Typ;ID;Jméno majitele;Od;Do;Dny" and "Typ;ID;Jméno".
constexpr std::string_view kTitlePrefix = "Typ;";
constexpr std::string_view kEmptyCardLine = ";;";
constexpr std::string_view kEmptyRecordLine = ";;;;";
constexpr char kLineEnd[] = "\r\n";
constexpr char kLeftOpenText[] = "-";
constexpr char kRfidType[] = "RFID 125 kHz";
constexpr char kRfidLabel[] = "karta";
// An ID written with a filler character after every digit.
constexpr std::size_t kSpreadIdLength = 20;

struct RolePrefix {
  const char* role;
  const char* prefix;
};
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

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string WithoutSemicolons(std::string text) {
  std::erase(text, ';');
  return text;
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(';', start);
    fields.emplace_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

std::string Field(const std::vector<std::string>& fields, std::size_t number) {
  return number <= fields.size() ? fields[number - 1] : std::string();
}

// The characters at the even positions (counted from 1).
std::string EvenPositions(const std::string& id) {
  std::string result;
  for (std::size_t i = 1; i < id.size(); i += 2) result += id[i];
  return result;
}

std::string FileId(const std::string& id, int mode) {
  if (mode == kCardFileImport2011) return EvenPositions(id);
  return id.size() == kSpreadIdLength ? EvenPositions(id) : id;
}

std::string OrDefault(const std::string& text, const char* fallback) {
  return text.empty() ? fallback : text;
}

std::string IdKey(const std::string& id) {
  return Upper(WithoutBlanks(id));
}

// The rows being read with their IDs looked up by key: a long list stays quick.
class IndexedRows {
 public:
  explicit IndexedRows(std::vector<CardRow> rows) : rows_(std::move(rows)) {
    for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(IdKey(rows_[i].id), i);
  }
  bool Listed(const std::string& id) const { return index_.contains(IdKey(id)); }
  // Overwrites every row with the row's ID; false when none has it.
  bool Overwrite(const CardRow& row) {
    const auto [first, last] = index_.equal_range(IdKey(row.id));
    for (auto it = first; it != last; ++it) rows_[it->second] = row;
    return first != last;
  }
  void Append(CardRow row) {
    index_.emplace(IdKey(row.id), rows_.size());
    rows_.push_back(std::move(row));
  }
  std::vector<CardRow> Take() { return std::move(rows_); }

 private:
  std::vector<CardRow> rows_;
  std::unordered_multimap<std::string, std::size_t> index_;
};

ChipLabel RecordLabel(const std::string& text) {
  for (const char* role : kRecordRolePrefixes) {
    const std::string prefix = std::string(role) + " ";
    if (text.starts_with(prefix)) return {role, text.substr(prefix.size())};
  }
  return ParseChipLabel(text);
}

void ReadCardLine(const std::vector<std::string>& fields, int mode, IndexedRows& rows) {
  const ChipLabel label = ParseChipLabel(Field(fields, 1));
  CardRow row{label.role,
              label.rest,
              OrDefault(Field(fields, 4), kDayStart),
              OrDefault(Field(fields, 5), kDayEnd),
              OrDefault(Field(fields, 6), kAllDays),
              Field(fields, 3),
              FileId(Field(fields, 2), mode)};
  if (mode == kCardFileAddKeep && rows.Listed(row.id)) return;
  if (mode == kCardFileAddOverwrite && rows.Overwrite(row)) return;
  rows.Append(std::move(row));
}

void ReadRecordLine(const std::vector<std::string>& fields, IndexedRows& rows) {
  const ChipLabel label = RecordLabel(Field(fields, 2));
  if (std::find(kRecordsWithoutCard.begin(), kRecordsWithoutCard.end(), label.rest) !=
      kRecordsWithoutCard.end()) {
    return;
  }
  const std::string id = FileId(Field(fields, 3), kCardFileFromRecords);
  if (rows.Listed(id)) return;
  rows.Append({label.role, label.rest, kDayStart, kDayEnd, kAllDays, Field(fields, 4), id});
}

}  // namespace

bool SameCardId(const std::string& a, const std::string& b) {
  return IdKey(a) == IdKey(b);
}

CardRow CardRowFromKarta(const TKarta& card) {
  const auto time = [](std::int32_t minutes) {
    return minutes == kTimeLeftOpen ? std::string(kLeftOpenText) : MinutesToTimeText(minutes);
  };
  return {RecordTypeName(card.Role), CardTypeName(card.TypKarty), time(card.PlatnostOd),
          time(card.PlatnostDo),     DayMaskToText(card.Dny),     card.Jmeno,
          card.ID};
}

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
  std::string text = std::string(kBom) + std::string(kCardSection) + kLineEnd +
                     std::string(kCardTitle) + kLineEnd;
  for (const CardRow& row : rows) {
    std::string label = row.type == kRfidType ? kRfidLabel : row.type;
    for (const RolePrefix& p : kLabelPrefixes) {
      if (row.role == p.role) label.insert(0, p.prefix);
    }
    text += WithoutSemicolons(label) + ";" + WithoutSemicolons(row.id) + ";" +
            WithoutSemicolons(row.name) + ";" + WithoutSemicolons(row.from) + ";" +
            WithoutSemicolons(row.to) + ";" + WithoutSemicolons(row.days) + kLineEnd;
  }
  return text;
}

bool ReadCardFile(const std::string& text, int mode, std::vector<CardRow>& rows) {
  const bool records = mode == kCardFileFromRecords;
  const bool replace =
      mode == kCardFileReplace || mode == kCardFileImport2011 || mode == kCardFileFromRecords;
  const std::string_view wanted = records ? kRecordSection : kCardSection;
  IndexedRows result(replace ? std::vector<CardRow>() : rows);
  bool found = false;
  bool inside = false;

  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kBom)) line.remove_prefix(kBom.size());
    if (line.starts_with('[')) {
      inside = line.starts_with(wanted);
      found = found || inside;
      continue;
    }
    if (!inside || line.empty() || line.starts_with(kTitlePrefix)) continue;
    if (line == (records ? kEmptyRecordLine : kEmptyCardLine)) continue;
    const std::vector<std::string> fields = Fields(line);
    if (records) {
      ReadRecordLine(fields, result);
    } else {
      ReadCardLine(fields, mode, result);
    }
  }
  if (!found) return false;
  rows = result.Take();
  return true;
}
