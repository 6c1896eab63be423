/*
 * Turns the unit list into INI text and reads it back. For writing, UnitListWriter goes through
 * the list in order. It builds each unit's own keys (kind, texts, code table, DevID, the Gatel
 * configuration from kGatelKeys, the 2015 groups and the device block) in a scratch TIniFile. It
 * then appends the numbered card and record keys directly, and hands the text out in pieces, so
 * SaveUnitListFile can stream into an atomic file and stop at the size limit. For reading,
 * ParseUnitList checks the text and keeps only the unit sections with IDs 1 to 255. It sorts them,
 * checks the counts before allocating, and ReadUnit mirrors the writer key by key; UnitList is
 * assigned only when everything succeeded.
 */
#include "data/UnitListFile.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "data/DeviceBlocks.h"
#include "data/FileReasons.h"
#include "data/UnitKindCodes.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"
#include "platform/TextLines.h"

namespace {

// A section name is this prefix, then "#n " for the n-th section of a repeated ID, then the
// decimal ID. Reading matches the prefix in any ASCII letter case.
constexpr std::string_view kSectionPrefix = "Zarizeni ";

// ---- Keys of the Gatel configuration -----------------------------------------

enum class Encoding { Integer, Text, HexBytes, SignedList, Nazev, CardCount, RecordCount };

// One key of the Gatel configuration. `encoding` chooses which Konfigurace field table holds the
// key and how its value is spelled. The default members are used only when a section read back
// lacks the key.
struct GatelKey {
  std::string_view key;
  Encoding encoding;
  std::int32_t number = 0;                           // default of an integer
  std::string_view text = {};                        // default of a text, hex bytes or a list
  // When set, a missing text key defaults to this member of the entry being read. "KPopis" falls
  // back to the unit's Popis, so ReadUnit must fill Popis and Heslo first.
  std::string TSeznamZarizeni::*textFrom = nullptr;  // a text defaulting to the unit's own
};

// Also read by CheckCounts, before any unit is built, to bound what a file may make the reader
// allocate.
constexpr char kCardCountKey[] = "PocetKaret";
constexpr char kRecordCountKey[] = "PocetPristupu";
// The default of both arrangement lists, in the comma-separated form that SignedListText writes
// and ParseSignedList reads.
constexpr std::string_view kArrangementDefault = "1,2,3,4,5,6,7,8";

// In the file's order; every key but the counts and "BTAddress" names a field
// of the Konfigurace tables.
constexpr GatelKey kGatelKeys[] = {
    {"Cas zamku", Encoding::Integer, 30},
    {"Cas priblizeni", Encoding::Integer, 20},
    {"Priblizeni on", Encoding::Integer, 15},
    {"Priblizeni off", Encoding::Integer, 5},
    {"Cas podsvetleni", Encoding::Integer, 30},
    {"Config1", Encoding::Integer, 123},
    {"Config2", Encoding::Integer, 3},
    {"OznamID", Encoding::Integer, 0},
    {"Nesmazatelnych", Encoding::Integer, 2},
    {"AutoOpen", Encoding::Integer, 0},
    {"AutoOpenSound", Encoding::Integer, 0},
    {"MasterModeTimeout", Encoding::Integer, 0},
    {"KPopis", Encoding::Text, 0, {}, &TSeznamZarizeni::Popis},
    {"KHeslo", Encoding::Text, 0, {}, &TSeznamZarizeni::Heslo},
    {"Pristup", Encoding::Integer, 0},
    {"Hlasitost", Encoding::Integer, 255},
    {"BadCardSound", Encoding::Integer, 22},
    {"OpenSound", Encoding::Integer, 21},
    {"TypCtecky1", Encoding::Integer, 2},
    {"TypCtecky2", Encoding::Integer, 2},
    {"BTPin", Encoding::Text, 0, "9385"},
    {"BTAddress", Encoding::Nazev},
    {"ZvukZakazanehoCasu", Encoding::Integer, 2},
    {"DisconnectBluetooth", Encoding::Integer, 60},
    {"CompareCount", Encoding::Integer, 0},
    {"OpenConfig", Encoding::Integer, 0},
    {"OpenFrom", Encoding::Integer, 1440},
    {"OpenTo", Encoding::Integer, 0},
    {"OpenDays", Encoding::Integer, 127},
    {"Usporadani1", Encoding::SignedList, 0, kArrangementDefault},
    {"Usporadani2", Encoding::SignedList, 0, kArrangementDefault},
    {"Maska", Encoding::Integer, 0},
    {"MemSize", Encoding::Integer, 0},
    {"ZpravaOtevreni", Encoding::HexBytes, 0, "00"},
    {"ZpravaZavreni", Encoding::HexBytes, 0, "00"},
    {"OteviraniZarizeni", Encoding::HexBytes, 0, "00"},
    {"OteviraniPrikazy", Encoding::HexBytes, 0, "00"},
    {"OTZarizeni", Encoding::HexBytes, 0, "00"},
    {"SifrovaneOtevreni", Encoding::Integer, 0},
    {"OpenByteID", Encoding::Integer, 6},
    {"OpenByteValue", Encoding::Integer, 1},
    {"ZarizeniHavarie", Encoding::Integer, 0},
    {kCardCountKey, Encoding::CardCount},
    {kRecordCountKey, Encoding::RecordCount},
    {"InfoAccept", Encoding::Integer, 0},
    {"InfoDeny", Encoding::Integer, 0},
};

// A linear search on each element's `key` member. It is constexpr, so the static_asserts below can
// run it at compile time.
template <typename Table>
constexpr auto FindField(const Table& table, std::string_view key) {
  return std::ranges::find(table, key, &Table::value_type::key);
}

// Every Integer, Text, HexBytes or SignedList key must have an entry in its field table. The
// writer and reader dereference FindField's result unchecked, and this assertion is what keeps
// that result inside the table.
constexpr bool EveryGatelKeyHasAField() {
  for (const GatelKey& k : kGatelKeys) {
    bool found = true;
    switch (k.encoding) {
      case Encoding::Integer:
        found = FindField(kKonfiguraceIntFields, k.key) != kKonfiguraceIntFields.end();
        break;
      case Encoding::Text:
        found = FindField(kKonfiguraceTextFields, k.key) != kKonfiguraceTextFields.end();
        break;
      case Encoding::HexBytes:
        found = FindField(kKonfiguraceBytesFields, k.key) != kKonfiguraceBytesFields.end();
        break;
      case Encoding::SignedList:
        found =
            FindField(kKonfiguraceSignedListFields, k.key) != kKonfiguraceSignedListFields.end();
        break;
      default:
        break;
    }
    if (!found) return false;
  }
  return true;
}
static_assert(EveryGatelKeyHasAField());

constexpr std::string_view kDevIdKey = "DevID";
// DevID is written and read for every kind, outside kGatelKeys, so its entry is checked on its
// own.
static_assert(FindField(kKonfiguraceIntFields, kDevIdKey) != kKonfiguraceIntFields.end());
// Default of each 2015 group's main key when a section lacks it; the group's from and to keys
// default to 0.
constexpr std::int32_t kSkupinaDefault = 1500;

// ---- Keys of cards and records -------------------------------------------------

constexpr char kCardRoleKey[] = "K_Typ";
// Every card key is followed by the card's index in the unit's list: "K_ID0", "K_ID1" and so on.
constexpr char kCardIdKey[] = "K_ID";
constexpr char kCardNameKey[] = "K_Jmeno";
constexpr char kCardTypeKey[] = "K_HW";
constexpr char kCardFromKey[] = "K_Od";
constexpr char kCardToKey[] = "K_Do";
constexpr char kCardDaysKey[] = "K_Dny";
// These defaults serve twice: for a blank 2015 card made from a count, and for a K_Do or K_Dny
// value that does not read as an integer.
constexpr std::int32_t kCardToDefault = 1440;
constexpr std::int32_t kCardDaysDefault = 127;

// Record keys, numbered per unit from 0 like the card keys.
constexpr char kRecordTimeKey[] = "P_Datum";
constexpr char kRecordTypeKey[] = "P_Typ";
constexpr char kRecordIdKey[] = "P_ID";
constexpr char kRecordNameKey[] = "P_Jmeno";

bool IsGatel(std::int32_t typ) {
  return typ == dtGatel || typ == dtGatel2015;
}

// ASCII-only and locale-free, so bytes of UTF-8 text are never altered by the case-insensitive
// comparisons.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// ---- Writing ---------------------------------------------------------------------

std::string SignedListText(const std::array<std::int8_t, kUsporadaniCount>& values) {
  // Comma-separated decimals with no blanks, for example "1,-2,3", the form ParseSignedList reads
  // back.
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values[i]);
  }
  return text;
}

// Writes the keys of kGatelKeys in table order, each taken from the field table that its encoding
// names. The two counts come from the vector sizes, so they always match the numbered card and
// record keys that follow.
void WriteGatelKeys(platform::TIniFile& ini, const std::string& section, const TSeznamZarizeni& e) {
  const TKonfigurace& k = e.Konfigurace;
  for (const GatelKey& g : kGatelKeys) {
    const std::string key(g.key);
    switch (g.encoding) {
      case Encoding::Integer:
        ini.WriteInteger(section, key, FindField(kKonfiguraceIntFields, g.key)->Get(k));
        break;
      case Encoding::Text:
        ini.WriteString(section, key, k.*FindField(kKonfiguraceTextFields, g.key)->member);
        break;
      case Encoding::HexBytes:
        WriteHexBytes(ini, section, key, FindField(kKonfiguraceBytesFields, g.key)->Bytes(k));
        break;
      case Encoding::SignedList:
        ini.WriteString(section, key,
                        SignedListText(k.*FindField(kKonfiguraceSignedListFields, g.key)->member));
        break;
      case Encoding::Nazev:
        ini.WriteString(section, key, e.Nazev);
        break;
      case Encoding::CardCount:
        ini.WriteInteger(section, key, static_cast<std::int32_t>(e.Karty.size()));
        break;
      case Encoding::RecordCount:
        ini.WriteInteger(section, key, static_cast<std::int32_t>(e.Pristupy.size()));
        break;
    }
  }
}

// The file's text goes out in pieces of about this size, so that saving
// holds no more than one piece beside the list.
constexpr std::size_t kPieceBytes = 64 * 1024;

// The text of a unit list, handed on piece by piece. A unit's own keys and
// its device block are written into an INI of their own, where a key written
// twice keeps its place and its last value; its cards and records, whose
// keys are all different, go straight into the text.
class UnitListWriter {
 public:
  // Only a reference to `out` is kept, so the writer must not outlive the function object it was
  // given.
  explicit UnitListWriter(const std::function<bool(std::string_view)>& out) : out_(out) {}

  bool Write(const std::vector<TSeznamZarizeni>& list) {
    // Looked up once per Write and used for every record's time in the file.
    const char separator = platform::LocaleDecimalSeparator();
    // Counts the sections already given to each ID, so a repeated ID 12 gets "Zarizeni 12", then
    // "Zarizeni #2 12", and so on. Names stay unique, and the reader's sort on ID and occurrence
    // brings back this order.
    std::map<std::int32_t, int> seen;
    bool first = true;
    for (const TSeznamZarizeni& e : list) {
      // A blank line separates units; none comes before the first.
      if (!first) text_ += kLineEnd;
      first = false;
      const std::string section = UnitSectionName(e.ID, ++seen[e.ID]);
      // A fresh INI per unit, so no key of one unit can land in another's section.
      platform::TIniFile keys = platform::TIniFile::FromText({});
      WriteUnit(keys, section, e);
      text_ += keys.ToText();
      // Returns false as soon as the sink refuses a piece; nothing more is built or passed.
      if (IsGatel(e.Typ) && !WriteCardsAndRecords(e, separator)) return false;
      if (!Pass(kPieceBytes)) return false;
    }
    // Pass(0) flushes whatever is left; an empty remainder is not passed at all.
    return Pass(0);
  }

 private:
  static constexpr std::string_view kLineEnd = "\r\n";

  // Hands the text on once it holds `atLeast` bytes.
  bool Pass(std::size_t atLeast) {
    // Example: with 10 KiB pending and atLeast 64 KiB nothing is passed. Once text is passed,
    // text_ is cleared whether the sink took it or not.
    if (text_.empty() || text_.size() < atLeast) return true;
    const bool taken = out_(text_);
    text_.clear();
    return taken;
  }

  // Example: ("K_ID", 3, "00A1") appends the line "K_ID3=00A1" ended by CR LF.
  void Key(std::string_view key, std::size_t j, std::string_view value) {
    text_ += key;
    text_ += std::to_string(j);
    text_ += '=';
    text_ += platform::OneLineText(value);
    text_ += kLineEnd;
  }

  // Cards first, then records, each numbered from 0 within the unit; the 2015 kind adds four keys
  // per card. The text may be passed on after each entry, so a long list never builds up more than
  // about one piece.
  bool WriteCardsAndRecords(const TSeznamZarizeni& e, char separator) {
    for (std::size_t j = 0; j < e.Karty.size(); ++j) {
      const TKarta& c = e.Karty[j];
      Key(kCardRoleKey, j, std::to_string(c.Role));
      Key(kCardIdKey, j, c.ID);
      Key(kCardNameKey, j, c.Jmeno);
      if (e.Typ == dtGatel2015) {
        Key(kCardTypeKey, j, std::to_string(c.TypKarty));
        Key(kCardFromKey, j, std::to_string(c.PlatnostOd));
        Key(kCardToKey, j, std::to_string(c.PlatnostDo));
        Key(kCardDaysKey, j, std::to_string(c.Dny));
      }
      if (!Pass(kPieceBytes)) return false;
    }
    for (std::size_t j = 0; j < e.Pristupy.size(); ++j) {
      const TPristup& p = e.Pristupy[j];
      // The separator is looked up once per file, not once per record.
      Key(kRecordTimeKey, j, platform::FloatToStr(p.Cas, separator));
      Key(kRecordTypeKey, j, std::to_string(p.TypZaznamu));
      Key(kRecordIdKey, j, p.ID);
      Key(kRecordNameKey, j, p.Jmeno);
      if (!Pass(kPieceBytes)) return false;
    }
    return true;
  }

  static void WriteUnit(platform::TIniFile& ini, const std::string& section,
                        const TSeznamZarizeni& e) {
    // The key order here is the order in the file: kind and texts first, then the code table and
    // DevID.
    ini.WriteInteger(section, "Typ", e.Typ);
    ini.WriteString(section, "Popis", e.Popis);
    ini.WriteString(section, "Heslo", e.Heslo);
    WriteHexBytes(ini, section, "CodeTable", e.CodeTable);
    ini.WriteInteger(section, std::string(kDevIdKey), e.Konfigurace.DevID);
    if (IsGatel(e.Typ)) WriteGatelKeys(ini, section, e);
    // Three keys per group, named by kSkupinaKeys and written only for the 2015 kind.
    if (e.Typ == dtGatel2015) {
      for (std::size_t n = 0; n < kSkupinaCount; ++n) {
        ini.WriteInteger(section, std::string(kSkupinaKeys[n].skupina), e.Konfigurace.Skupina[n]);
        ini.WriteInteger(section, std::string(kSkupinaKeys[n].skupinaOd),
                         e.Konfigurace.SkupinaOd[n]);
        ini.WriteInteger(section, std::string(kSkupinaKeys[n].skupinaDo),
                         e.Konfigurace.SkupinaDo[n]);
      }
    }
    // Cards and records follow for the Gatel kinds, which have no device
    // block; a unit listed but never read has no record, and no block.
    if (HasDeviceRecord(e.Typ)) WriteDeviceBlock(ini, section, e.DataZarizeni);
  }

  // Borrowed from the caller of the constructor.
  const std::function<bool(std::string_view)>& out_;
  std::string text_;
};

// ---- Reading -------------------------------------------------------------------

constexpr std::int32_t kFirstFileId = 1;
// Only sections whose ID falls from kFirstFileId to kLastFileId are read back; ID 0 and anything
// larger are skipped.
constexpr std::int32_t kLastFileId = 255;

// A parsed section name. Occurrence is 1 when the name has no "#n" part.
struct UnitSection {
  std::string name;
  std::int32_t id = 0;
  int occurrence = 1;
};

// The canonical decimal form only, as the writer spells it: "Zarizeni 012"
// is no unit section.
std::optional<std::int32_t> CanonicalInteger(std::string_view text) {
  // Example: "12" passes, but "012" or "+12" fail because std::to_string gives "12" back, not the
  // text read.
  const auto value = platform::TryStrToInt(std::string(text));
  if (!value || std::to_string(*value) != text) return std::nullopt;
  return value;
}

std::optional<UnitSection> ParseUnitSectionName(std::string_view name) {
  // At least one character must follow the prefix, and the prefix itself may be in any letter
  // case.
  if (name.size() <= kSectionPrefix.size() ||
      Lower(name.substr(0, kSectionPrefix.size())) != Lower(kSectionPrefix)) {
    return std::nullopt;
  }
  std::string_view rest(name);
  rest.remove_prefix(kSectionPrefix.size());
  UnitSection section{std::string(name)};
  // Example: "Zarizeni #2 12" gives occurrence 2 and ID 12. "#1 12" and "#02 12" are refused, so
  // each (ID, occurrence) has just one spelling.
  if (rest.starts_with('#')) {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const auto occurrence = CanonicalInteger(rest.substr(1, blank - 1));
    if (!occurrence || *occurrence < 2) return std::nullopt;
    section.occurrence = *occurrence;
    rest.remove_prefix(blank + 1);
  }
  const auto id = CanonicalInteger(rest);
  if (!id) return std::nullopt;
  section.id = *id;
  return section;
}

// Fills up to kUsporadaniCount slots from comma-separated pieces. An empty piece uses no slot. A
// piece that is not an integer from -128 to 127 uses its slot but leaves 0 there, and unfilled
// slots stay 0. Example: "1,,x,300" gives 1, 0, 0, then zeros.
std::array<std::int8_t, kUsporadaniCount> ParseSignedList(const std::string& text) {
  std::array<std::int8_t, kUsporadaniCount> values{};
  std::size_t item = 0;
  std::size_t pos = 0;
  while (pos <= text.size() && item < values.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = text.substr(pos, comma - pos);
    pos = comma + 1;
    if (piece.empty()) continue;
    const auto number = platform::TryStrToInt(piece);
    if (number && *number >= -128 && *number <= 127)
      values[item] = static_cast<std::int8_t>(*number);
    ++item;
  }
  return values;
}

// Mirrors WriteGatelKeys in the same table order, and each missing key takes the default from its
// table entry. The counts go out through the parameters so the caller can size the card and record
// vectors.
void ReadGatelKeys(const platform::TIniFile& ini, const std::string& section, TSeznamZarizeni& e,
                   std::int32_t& cardCount, std::int32_t& recordCount) {
  TKonfigurace& k = e.Konfigurace;
  for (const GatelKey& g : kGatelKeys) {
    const std::string key(g.key);
    switch (g.encoding) {
      case Encoding::Integer:
        FindField(kKonfiguraceIntFields, g.key)->Set(k, ini.ReadInteger(section, key, g.number));
        break;
      case Encoding::Text:
        k.*FindField(kKonfiguraceTextFields, g.key)->member = ini.ReadString(
            section, key, g.textFrom != nullptr ? e.*g.textFrom : std::string(g.text));
        break;
      case Encoding::HexBytes:
        ReadHexBytes(ini, section, key, std::string(g.text),
                     FindField(kKonfiguraceBytesFields, g.key)->Bytes(k));
        break;
      case Encoding::SignedList:
        k.*FindField(kKonfiguraceSignedListFields, g.key)->member =
            ParseSignedList(ini.ReadString(section, key, std::string(g.text)));
        break;
      case Encoding::Nazev:
        e.Nazev = ini.ReadString(section, key, "");
        break;
      case Encoding::CardCount:
        cardCount = ini.ReadInteger(section, key, 0);
        break;
      case Encoding::RecordCount:
        recordCount = ini.ReadInteger(section, key, 0);
        break;
    }
  }
}

// Accepts 0 to kMaxUnitListEntries inclusive; otherwise it puts the section, the count's name and
// its value in `reason`.
bool CountInRange(std::int32_t count, const char* what, const std::string& section,
                  std::string& reason) {
  if (count >= 0 && count <= kMaxUnitListEntries) return true;
  reason = "[" + section + "]: " + what + " " + std::to_string(count) + " není v rozsahu 0 až " +
           std::to_string(kMaxUnitListEntries);
  return false;
}

// Records a unit of the kind can hold: its largest record memory.
std::size_t RecordsOfKind(std::int32_t typ) {
  constexpr std::int32_t kLargestMemSize2015 = 3;
  // For the first-generation kind, the record memory divided by the size of one record.
  if (typ == dtGatel) return static_cast<std::size_t>(kRecordMemoryV1) / kRecordBytesV1;
  if (typ == dtGatel2015) return static_cast<std::size_t>(RecordCount2015(kLargestMemSize2015));
  return static_cast<std::size_t>(kMaxUnitListEntries);
}

// The key names of a card's and a record's fields; the entry's number follows.
constexpr std::array<std::string_view, 7> kCardKeys = {
    kCardRoleKey, kCardIdKey, kCardNameKey, kCardTypeKey, kCardFromKey, kCardToKey, kCardDaysKey};
// A first-generation card has the first three; other kinds keep no cards.
std::size_t CardKeyCount(std::int32_t typ) {
  // The first three entries of kCardKeys are role, ID and name; the 2015 kind uses all seven.
  constexpr std::size_t kCardKeysV1 = 3;
  if (typ == dtGatel2015) return kCardKeys.size();
  return typ == dtGatel ? kCardKeysV1 : 0;
}
constexpr std::array<std::string_view, 4> kRecordKeys = {kRecordTimeKey, kRecordTypeKey,
                                                         kRecordIdKey, kRecordNameKey};

// "K_Typ12": field 0 of entry 12, when spelled as a lookup of that key would
// find it (any letter case, the number in its canonical form).
struct EntryKey {
  std::size_t field = 0;
  std::size_t entry = 0;
};
// Takes the first name that prefixes `key`, compared ASCII case-insensitively, with a canonical
// non-negative number after it. Example: "k_id5" gives field 1, entry 5; "K_ID05" and "K_ID-1"
// give nothing.
std::optional<EntryKey> ParseEntryKey(std::string_view key,
                                      std::span<const std::string_view> names) {
  for (std::size_t f = 0; f < names.size(); ++f) {
    const std::string_view name(names[f]);
    // The key must be longer than the name, so at least one character is left for the number.
    if (key.size() <= name.size() ||
        !std::ranges::equal(key.substr(0, name.size()), name, {}, AsciiLower, AsciiLower)) {
      continue;
    }
    const auto number = CanonicalInteger(key.substr(name.size()));
    if (number && *number >= 0) return EntryKey{f, static_cast<std::size_t>(*number)};
  }
  return std::nullopt;
}

// Cards a unit of the kind can hold: as many as a list keeps of one unit for
// the Gatel kinds, none for the others.
std::size_t CardsOfKind(std::int32_t typ) {
  return IsGatel(typ) ? static_cast<std::size_t>(kMaxUnitListEntries) : 0;
}

// A count makes its entries, up to what the kind holds, with the defaults of
// their keys. The keys are then taken from those the section has rather than
// looked up one by one for every entry, so a count far beyond what the file
// holds costs only the entries.
void ReadCardsAndRecords(const platform::TIniFile& ini, const std::string& section,
                         std::int32_t cardCount, std::int32_t recordCount, TSeznamZarizeni& e) {
  // Cleared even when both counts are 0, so an entry reused for reading keeps nothing from before.
  e.Karty.clear();
  e.Pristupy.clear();
  if (cardCount == 0 && recordCount == 0) return;
  const std::span<const std::string_view> cardKeys(kCardKeys.data(), CardKeyCount(e.Typ));
  // The counts are capped by kind: other kinds keep no cards, and records stop at the kind's
  // largest memory. Example: a first-generation unit claiming more records than fit gets only as
  // many as the memory holds.
  const std::size_t cards = std::min(static_cast<std::size_t>(cardCount), CardsOfKind(e.Typ));
  const std::size_t records = std::min(static_cast<std::size_t>(recordCount), RecordsOfKind(e.Typ));
  // A 2015 card gets the K_Do and K_Dny defaults, so an entry whose keys are missing still has
  // them.
  TKarta blank;
  if (e.Typ == dtGatel2015) {
    blank.PlatnostDo = kCardToDefault;
    blank.Dny = kCardDaysDefault;
  }
  e.Karty.assign(cards, blank);
  e.Pristupy.assign(records, TPristup{});

  // One pass over the keys the section has; a key whose number is not below the capped count is
  // ignored.
  ini.ForEachKey(section, [&](std::string_view key, std::string_view value) {
    using platform::TIniFile;
    // For kinds without cards the span is empty, so no card key can match and such keys fall
    // through to the record test.
    if (const auto k = ParseEntryKey(key, cardKeys); k && k->entry < cards) {
      TKarta& c = e.Karty[k->entry];
      switch (k->field) {
        case 0:
          c.Role = TIniFile::IntegerValue(value, 0);
          break;
        case 1:
          c.ID = value;
          break;
        case 2:
          c.Jmeno = value;
          break;
        case 3:
          c.TypKarty = TIniFile::IntegerValue(value, 0);
          break;
        case 4:
          c.PlatnostOd = TIniFile::IntegerValue(value, 0);
          break;
        case 5:
          c.PlatnostDo = TIniFile::IntegerValue(value, kCardToDefault);
          break;
        case 6:
          // The value is cut to one byte.
          c.Dny = static_cast<std::uint8_t>(TIniFile::IntegerValue(value, kCardDaysDefault));
          break;
      }
    } else if (const auto r = ParseEntryKey(key, kRecordKeys); r && r->entry < records) {
      TPristup& p = e.Pristupy[r->entry];
      switch (r->field) {
        case 0:
          p.Cas = TIniFile::FloatValue(value, 0.0);
          break;
        case 1:
          p.TypZaznamu = TIniFile::IntegerValue(value, 0);
          break;
        case 2:
          p.ID = value;
          break;
        case 3:
          p.Jmeno = value;
          break;
      }
    }
  });
}

// The order matters: Popis and Heslo come before the Gatel keys, which default to them. Typ comes
// before every step that depends on the kind, and the counts before the cards and records.
void ReadUnit(const platform::TIniFile& ini, const UnitSection& s, TSeznamZarizeni& e) {
  const std::string& section = s.name;
  e.ID = s.id;
  e.Typ = ini.ReadInteger(section, "Typ", 0);
  e.Popis = ini.ReadString(section, "Popis", "");
  e.Heslo = ini.ReadString(section, "Heslo", "");
  e.CodeTable = ReadCodeTable(ini, section, "CodeTable");
  // A section without DevID takes its section's ID.
  FindField(kKonfiguraceIntFields, kDevIdKey)
      ->Set(e.Konfigurace, ini.ReadInteger(section, std::string(kDevIdKey), s.id));
  std::int32_t cardCount = 0;
  std::int32_t recordCount = 0;
  ReadGatelKeys(ini, section, e, cardCount, recordCount);

  if (e.Typ == dtGatel2015) {
    for (std::size_t n = 0; n < kSkupinaCount; ++n) {
      e.Konfigurace.Skupina[n] =
          ini.ReadInteger(section, std::string(kSkupinaKeys[n].skupina), kSkupinaDefault);
      e.Konfigurace.SkupinaOd[n] =
          ini.ReadInteger(section, std::string(kSkupinaKeys[n].skupinaOd), 0);
      e.Konfigurace.SkupinaDo[n] =
          ini.ReadInteger(section, std::string(kSkupinaKeys[n].skupinaDo), 0);
    }
  }
  // Needs Typ and both counts, so it runs after ReadGatelKeys.
  ReadCardsAndRecords(ini, section, cardCount, recordCount, e);

  if (HasDeviceRecord(e.Typ)) ReadDeviceBlock(ini, section, e.Typ, e.DataZarizeni);
}

// Before anything is allocated for them.
bool CheckCounts(const platform::TIniFile& ini, const std::vector<UnitSection>& sections,
                 std::string& reason) {
  // Reads each section's counts alone, without building a unit. Each count must pass CountInRange,
  // and their sum over all sections must not pass kMaxUnitListFileEntries.
  std::size_t entries = 0;
  for (const UnitSection& s : sections) {
    const std::int32_t cards = ini.ReadInteger(s.name, kCardCountKey, 0);
    const std::int32_t records = ini.ReadInteger(s.name, kRecordCountKey, 0);
    if (!CountInRange(cards, "počet karet", s.name, reason) ||
        !CountInRange(records, "počet přístupů", s.name, reason)) {
      return false;
    }
    entries += static_cast<std::size_t>(cards) + static_cast<std::size_t>(records);
  }
  if (entries > kMaxUnitListFileEntries) {
    reason = "karet a přístupů je v souboru více než " + std::to_string(kMaxUnitListFileEntries);
    return false;
  }
  return true;
}

std::string TooLargeReason() {
  return "soubor je větší než " + std::to_string(kMaxUnitListFileBytes / (1024 * 1024)) + " MB";
}

// What no program writes, checked before the INI object spends time and
// memory on it.
bool CheckText(const std::string& text, std::string& reason) {
  // Checked before parsing, so an oversized text never reaches the INI object.
  if (text.size() > kMaxUnitListFileBytes) {
    reason = TooLargeReason();
    return false;
  }
  // A NUL byte marks the text as not a text file.
  if (text.find('\0') != std::string::npos) {
    reason = "soubor není textový";
    return false;
  }
  return true;
}

// True for text holding only blanks, tabs and line ends after an optional UTF-8 byte-order mark.
// Such a file opens as an empty list instead of being refused.
bool IsBlank(const std::string& text) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  const std::size_t start = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  return text.find_first_not_of(" \t\r\n", start) == std::string::npos;
}

void ShowUnusableFile(const std::string& path, const std::string& reason) {
  platform::ShowMessage("Soubor \"" + path + "\" není použitelný seznam jednotek: " + reason +
                            ".\nSeznam jednotek zůstal beze změny.",
                        platform::MsgKind::Error, platform::mbOK);
}

// The INI object keeps `text` as its own, so the file is never held twice.
bool ParseUnitList(std::string text, std::vector<TSeznamZarizeni>& list, std::string& reason) {
  if (!CheckText(text, reason)) return false;
  const bool blank = IsBlank(text);
  // Only the sections of units on the bus are kept: the others are never read.
  bool anyUnit = false;
  // A section is kept only when its name parses and its ID is from 1 to 255. `anyUnit` records any
  // unit section, even one out of range, so a file holding only USB units opens as an empty list.
  const platform::TIniFile ini =
      platform::TIniFile::KeysFromText(std::move(text), [&anyUnit](std::string_view name) {
        const auto section = ParseUnitSectionName(name);
        anyUnit = anyUnit || section.has_value();
        // Units off the bus (a unit on USB has ID 0) are written but not read back.
        return section && section->id >= kFirstFileId && section->id <= kLastFileId;
      });
  // Refused only when the text is neither blank nor has any unit section.
  if (!anyUnit && !blank) {
    reason = "soubor neobsahuje žádné zařízení";
    return false;
  }
  std::size_t count = 0;
  // Counts the sections kept by the filter, before anything is stored for them.
  ini.ForEachSection([&count](std::string_view) { ++count; });
  if (count > kMaxUnitListSections) {
    reason = "soubor má více než " + std::to_string(kMaxUnitListSections) + " oddílů zařízení";
    return false;
  }
  std::vector<UnitSection> sections;
  sections.reserve(count);
  ini.ForEachSection(
      [&sections](std::string_view name) { sections.push_back(*ParseUnitSectionName(name)); });
  // Example: "Zarizeni #2 5" comes after "Zarizeni 5" and before "Zarizeni 7", whatever their
  // order in the file.
  std::ranges::sort(sections, [](const UnitSection& a, const UnitSection& b) {
    return std::pair(a.id, a.occurrence) < std::pair(b.id, b.occurrence);
  });

  if (!CheckCounts(ini, sections, reason)) return false;

  // Built in a local vector and moved into `list` last, so no earlier refusal has touched the
  // caller's list.
  std::vector<TSeznamZarizeni> units(sections.size());
  for (std::size_t i = 0; i < sections.size(); ++i) ReadUnit(ini, sections[i], units[i]);
  list = std::move(units);
  return true;
}

}  // namespace

// Example: (12, 1) gives "Zarizeni 12" and (12, 2) gives "Zarizeni #2 12". Occurrence 1 or less
// adds nothing.
std::string UnitSectionName(std::int32_t id, int occurrence) {
  std::string name(kSectionPrefix);
  if (occurrence > 1) name += "#" + std::to_string(occurrence) + " ";
  return name + std::to_string(id);
}

std::string UnitListFileText(const std::vector<TSeznamZarizeni>& list) {
  std::string text;
  // A sink that takes every piece, so the whole text is collected.
  WriteUnitListText(list, [&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

bool WriteUnitListText(const std::vector<TSeznamZarizeni>& list,
                       const std::function<bool(std::string_view)>& out) {
  return UnitListWriter(out).Write(list);
}

bool ParseUnitListFile(const std::string& text, std::vector<TSeznamZarizeni>& list,
                       std::string& reason) {
  // ParseUnitList takes its text by value, so a copy of `text` is made here.
  return ParseUnitList(text, list, reason);
}

// Empty when the list fits, otherwise the first limit passed, as a message text. The limits are:
// too many units, too many cards or records in one unit, a Bluetooth reader's device list, or the
// list-wide total of all of these.
std::string UnitListTooLarge(const std::vector<TSeznamZarizeni>& list) {
  if (list.size() > kMaxUnitListSections) {
    return "seznam má více než " + std::to_string(kMaxUnitListSections) + " jednotek";
  }
  std::size_t entries = 0;
  for (const TSeznamZarizeni& e : list) {
    const std::string unit = "jednotka č. " + std::to_string(e.ID) + " má více než ";
    const auto most = static_cast<std::size_t>(kMaxUnitListEntries);
    if (e.Karty.size() > most) return unit + std::to_string(most) + " karet";
    if (e.Pristupy.size() > most) return unit + std::to_string(most) + " přístupů";
    entries += e.Karty.size() + e.Pristupy.size();
    if (const auto* bt = std::get_if<TCteckaBT>(&e.DataZarizeni)) {
      if (bt->Zarizeni.size() > kBTDeviceListFileMax) {
        return unit + std::to_string(kBTDeviceListFileMax) + " zařízení v seznamu";
      }
      entries += bt->Zarizeni.size();
    }
  }
  if (entries > kMaxUnitListFileEntries) {
    return "karet, přístupů a zařízení je v seznamu více než " +
           std::to_string(kMaxUnitListFileEntries);
  }
  return {};
}

bool SaveUnitListFile(const std::string& path) {
  const auto refuse = [&path](const std::string& reason) {
    ShowUnsavedFile(kSavedUnitList, path, reason);
    return false;
  };
  // Checked before the file is opened, so a list too large to save never starts a write.
  if (const std::string reason = UnitListTooLarge(UnitList); !reason.empty()) {
    return refuse(reason);
  }
  platform::AtomicFileWriter file(path);
  std::size_t size = 0;
  bool tooLarge = false;
  WriteUnitListText(UnitList, [&](std::string_view piece) {
    size += piece.size();
    // The size is counted before writing, so the piece that would cross the limit is never written
    // and returning false stops the writer.
    tooLarge = size > kMaxUnitListFileBytes;
    return !tooLarge && file.Write(piece);
  });
  // Dropped uncommitted, the file leaves the old one as it was.
  if (tooLarge) {
    return refuse("soubor by byl větší než " +
                  std::to_string(kMaxUnitListFileBytes / (1024 * 1024)) + " MB");
  }
  // A piece the writer refused fails the Commit too, which then says why.
  platform::FileFailure failure;
  if (!file.Commit(&failure)) return refuse(FileReason(failure));
  return true;
}

bool OpenUnitListFile(const std::string& path) {
  std::string text;
  platform::FileFailure failure;
  // At most kMaxUnitListFileBytes are read, so a larger file is refused without being loaded.
  switch (platform::ReadFileAtMost(path, kMaxUnitListFileBytes, text, failure)) {
    case platform::FileRead::kFailed:
      ShowUnreadableFile(path, failure, kUnitListUnchanged);
      return false;
    case platform::FileRead::kTooLarge:
      ShowUnusableFile(path, TooLargeReason());
      return false;
    case platform::FileRead::kRead:
      break;
  }
  std::string reason;
  // ParseUnitList assigns UnitList only on success, so the unusable-file box can say the list is
  // unchanged.
  if (!ParseUnitList(std::move(text), UnitList, reason)) {
    ShowUnusableFile(path, reason);
    return false;
  }
  return true;
}

namespace {

// An empty choice means the dialog was cancelled. The filter item starts at kUnitListItem and
// comes back as the one the user picked.
UnitListFileChoice ChooseUnitListFile(bool save) {
  UnitListFileChoice choice;
  int item = kUnitListItem;
  if (!platform::ChooseFile(save ? platform::FileDialogMode::Save : platform::FileDialogMode::Open,
                            {}, save ? kUnitListSaveFilter : kUnitListOpenFilter,
                            kUnitListDefaultExt, choice.path, &item)) {
    return {};
  }
  choice.filterItem = item;
  return choice;
}

}  // namespace

UnitListFileChoice ChooseUnitListSaveFile() {
  return ChooseUnitListFile(true);
}

UnitListFileChoice ChooseUnitListOpenFile() {
  return ChooseUnitListFile(false);
}
