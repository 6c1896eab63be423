// What the card and record files have in common: UTF-8 text with a
// byte-order mark before the section line, CR LF line ends, one row a line,
// fields between ";" written as they stand unless the reader would take them
// otherwise, and the open dialog whose filter item chooses how the file joins
// the rows already shown.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr std::string_view kCsvBom = "\xEF\xBB\xBF";
inline constexpr char kCsvLineEnd[] = "\r\n";
inline constexpr std::string_view kCardSection = "[Seznam karet]";
inline constexpr std::string_view kRecordSection = "[Zaznamy]";
// What the title lines of card files begin with: a line that does is no row.
inline constexpr std::string_view kCardTitleStart = "Typ;";

// The open dialog's filter items, counted from 1.
enum CardFileMode : int {
  kCardFileReplace = 1,       // "Načíst soubor"
  kCardFileAddKeep = 2,       // "Přidat soubor (ponechat původní)"
  kCardFileAddOverwrite = 3,  // "Přidat soubor (přepsat novými)"
  kCardFileImport2011 = 4,    // "Importovat soubor verze 2011"
  kCardFileFromRecords = 5,   // "Importovat se záznamů" (Gatel 2015 only)
};

inline constexpr char kCardFileSaveTitle[] = "Uložit soubor";
inline constexpr char kCardFileOpenTitle[] = "Otevřít soubor";
inline constexpr char kCardFileSaveFilter[] = "Soubor oddělený středníky|*.csv";
inline constexpr char kCardFileExt[] = "csv";
inline constexpr char kMsgNoCardSection[] = "Soubor neobsahuje seznam karet";
inline constexpr char kMsgNoRecordSection[] = "Soubor neobsahuje záznamy";
inline constexpr char kMsgTooManyCards[] = "Příliš mnoho karet, nevejdou se do paměti";
inline constexpr char kMsgTooManyRecords[] = "Příliš mnoho záznamů, soubor nelze načíst";

// What reading a card or records file came to. Only kRead changes the rows.
enum class CardFileRead {
  kRead,
  kNoSection,  // not the section read (cards, or records)
  kTooMany,    // more rows than may be kept
};

// Nothing in these files is escaped: ";" is left out of a text so that it
// never ends its field when the file is read.
std::string WithoutSemicolons(std::string text);

// A field as it stands, unless CsvFieldReader would not give it back so: one
// that begins with a quote or holds ";" goes between quotes with its quotes
// doubled. A file whose texts need none of it quotes nothing.
std::string CsvFieldText(std::string_view field);

// One line of fields between ";", ending CR LF, each made one line by
// platform::OneLineText (a line break is a space: the files are read a line at
// a time) and written by CsvFieldText. The first is quoted too where the
// line would otherwise start a section, lose a leading byte-order mark or be
// taken for a title line.
std::string CsvLineText(std::span<const std::string_view> fields);
inline std::string CsvLineText(std::initializer_list<std::string_view> fields) {
  return CsvLineText(std::span(fields.begin(), fields.size()));
}

// The fields of a line one after another: the texts between ";", the first
// before the first ";". A field written between quotes (a quote first and,
// after its closing quote, ";" or the end of the line) loses them, its doubled
// quotes become single and a ";" inside it ends nothing, so what CsvFieldText
// writes comes back whole. Any other field is its text as it stands, so a file
// that quotes nothing reads as it always did. A CR inside a field (a line break
// the line reading left) is a space, as the writers write it.
class CsvFieldReader {
 public:
  explicit CsvFieldReader(std::string_view line) : line_(line) {}
  // The next field; false when the line has no more.
  bool Next(std::string& field);

 private:
  std::string_view line_;
  std::size_t start_ = 0;
  bool done_ = false;
};

// Field `number` (counted from 1) of a line as CsvFieldReader takes them; a
// missing one is empty. Only the line up to that field is looked at, so a line
// of a million ";" costs no more than its length.
std::string CsvField(std::string_view line, std::size_t number);
// How many fields the line has.
std::size_t CsvFieldCount(std::string_view line);
// A line whose fields are all empty carries no row: saved, a row of empty
// fields would be the title line, which opening skips.
bool CsvFieldsAllEmpty(std::string_view line);

// Calls `line` for every non-empty line of `section`: a line beginning with
// "[" ends a section and starts the one it names. A leading byte-order mark
// is dropped; lines may end in CR LF or LF. True when the section was there.
bool ForEachSectionLine(std::string_view text, std::string_view section,
                        const std::function<void(std::string_view)>& line);

// A records file: the section line, the grid's title row (which holds no
// texts, so N - 1 separators) and one line per row, fields in row order.
template <std::size_t N>
std::string RecordFileText(const std::vector<std::array<std::string, N>>& rows) {
  const std::string title(N - 1, ';');
  std::string text =
      std::string(kCsvBom) + std::string(kRecordSection) + kCsvLineEnd + title + kCsvLineEnd;
  for (const auto& row : rows) {
    std::array<std::string, N> kept;
    std::array<std::string_view, N> fields;
    for (std::size_t i = 0; i < N; ++i) fields[i] = kept[i] = WithoutSemicolons(row[i]);
    text += CsvLineText(fields);
  }
  return text;
}

// The rows of a records file: modes 1 and 4 replace `rows`, 2 and 3 append to
// them, to at most `capacity` rows. The title row, like any line of empty
// fields, brings none. Unless kRead (kNoSection: no records section), `rows`
// is left as it was.
template <std::size_t N>
CardFileRead ReadRecordFile(std::string_view text, int mode, std::size_t capacity,
                            std::vector<std::array<std::string, N>>& rows) {
  const bool replace = mode == kCardFileReplace || mode == kCardFileImport2011;
  std::vector<std::array<std::string, N>> result = replace ? decltype(result)() : rows;
  bool overflowed = false;
  const bool found = ForEachSectionLine(text, kRecordSection, [&](std::string_view line) {
    if (CsvFieldsAllEmpty(line) || overflowed) return;
    if (result.size() >= capacity) {
      overflowed = true;
      return;
    }
    auto& row = result.emplace_back();
    for (std::size_t i = 0; i < N; ++i) row[i] = CsvField(line, i + 1);
  });
  if (!found) return CardFileRead::kNoSection;
  if (overflowed) return CardFileRead::kTooMany;
  rows = std::move(result);
  return CardFileRead::kRead;
}

// A card ID as a card file holds it. A 2011 file puts one filler character
// before every digit; a 20-character ID of a later file was written so too.
std::string CardFileId(const std::string& id, bool import2011);

// Rows read from a card file into rows already shown, with their IDs looked
// up by key so that a long list stays quick. No more than `capacity` rows are
// kept: a file that would bring more says so (Overflowed) and costs no more.
template <typename Row>
class CardFileRows {
 public:
  using Key = std::string (*)(const std::string&);
  CardFileRows(std::vector<Row> rows, std::string Row::*id, Key key, std::size_t capacity)
      : rows_(std::move(rows)), id_(id), key_(key), capacity_(capacity) {
    for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(key_(rows_[i].*id_), i);
  }
  bool Listed(const std::string& id) const { return index_.contains(key_(id)); }
  // Overwrites every row with the row's ID; false when none has it.
  bool Overwrite(const Row& row) {
    const auto [first, last] = index_.equal_range(key_(row.*id_));
    for (auto it = first; it != last; ++it) rows_[it->second] = row;
    return first != last;
  }
  void Append(Row row) {
    if (rows_.size() >= capacity_) {
      overflowed_ = true;
      return;
    }
    index_.emplace(key_(row.*id_), rows_.size());
    rows_.push_back(std::move(row));
  }
  // Mode 2 skips a listed card, mode 3 overwrites it; a new one is appended.
  void Add(Row row, int mode) {
    if (mode == kCardFileAddKeep && Listed(row.*id_)) return;
    if (mode == kCardFileAddOverwrite && Overwrite(row)) return;
    Append(std::move(row));
  }
  bool Overflowed() const { return overflowed_; }
  std::vector<Row> Take() { return std::move(rows_); }

 private:
  std::vector<Row> rows_;
  std::string Row::*id_;
  Key key_;
  std::size_t capacity_;
  bool overflowed_ = false;
  std::unordered_multimap<std::string, std::size_t> index_;
};
