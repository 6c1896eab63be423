#include "data/UnitListCsv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "data/CsvFiles.h"
#include "data/UnitKindCodes.h"
#include "data/UnitListFile.h"
#include "data/UnitTexts.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"
#include "platform/TextLines.h"

namespace {

constexpr std::string_view kCardHeader = "Karta[";
constexpr std::string_view kCard2015Header = "Karta2015[";
constexpr std::string_view kRecordHeader = "Pristup[";
constexpr std::int32_t kMinHeaderId = 1;
constexpr std::int32_t kMaxHeaderId = 254;
// 2015 record types the first-generation names do not know.
constexpr std::int32_t kFirst2015OnlyRecord = 16;
constexpr std::int32_t kLast2015OnlyRecord = 19;

std::string HeaderLine(std::string_view tag, const TSeznamZarizeni& e) {
  return std::string(tag) + std::to_string(e.ID) + " " + platform::OneLineText(e.Popis) + "]" +
         kCsvLineEnd;
}

// Hours and minutes, both truncated toward zero: -2 is "0:-2".
std::string TimeText(std::int32_t minutes) {
  return std::to_string(minutes / 60) + ":" + std::to_string(minutes % 60);
}

std::string RecordTypeText(std::int32_t typ, std::int32_t recordType) {
  if (typ == dtGatel2015 && recordType >= kFirst2015OnlyRecord &&
      recordType <= kLast2015OnlyRecord) {
    return RecordTypeName(recordType);
  }
  return EventTypeName(recordType);
}

// The first `most` pieces between `separator`, empty ones left out (a run of
// separators counts as one). The rest of the line is not looked at.
std::vector<std::string_view> Pieces(std::string_view line, char separator, std::size_t most) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= line.size() && pieces.size() < most) {
    std::size_t end = line.find(separator, start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) pieces.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The first `most` fields of a card line, a quoted one without its quotes:
// `placed` keeps the empty ones in their places, otherwise they are left out
// (a run of ";" counts as one separator). The rest of the line is not looked at.
std::vector<std::string> CardLineFields(std::string_view line, std::size_t most, bool placed) {
  std::vector<std::string> fields;
  std::string field;
  for (CsvFieldReader reader(line); fields.size() < most && reader.Next(field);) {
    if (placed || !field.empty()) fields.push_back(std::move(field));
  }
  return fields;
}

// Fields of a card line: the writer's seven of a 2015 card, each followed by
// ";", keep their places, so that an empty owner name or ID does not pull the
// type and times forward. Any other line skips its empty pieces.
constexpr std::size_t kCardFields = 3;
constexpr std::size_t kCard2015Fields = 7;

std::vector<std::string> CardFields(std::string_view line, bool gatel2015) {
  if (gatel2015) {
    const std::size_t fields = CsvFieldCount(line);
    if (fields == kCard2015Fields + 1 || (fields == kCard2015Fields && !line.ends_with(';'))) {
      return CardLineFields(line, kCard2015Fields, true);
    }
  }
  return CardLineFields(line, gatel2015 ? kCard2015Fields : kCardFields, false);
}

std::int32_t WholeNumber(std::string_view text) {
  return platform::StrToIntDef(std::string(text), 0);
}

std::int32_t MinutesOf(std::string_view text) {
  const std::vector<std::string_view> parts = Pieces(text, ':', 2);
  const std::int32_t hours = parts.size() > 0 ? WholeNumber(parts[0]) : 0;
  const std::int32_t minutes = parts.size() > 1 ? WholeNumber(parts[1]) : 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(hours) * 60 + minutes);
}

class CardImport {
 public:
  explicit CardImport(std::vector<TSeznamZarizeni>& list) : list_(list) {
    for (const TSeznamZarizeni& e : list_) cardsInList_ += e.Karty.size();
  }

  bool Full() const { return full_; }

  void Line(std::string_view line) {
    if (line.starts_with(kCardHeader)) {
      Header(line.substr(kCardHeader.size()), dtGatel, Mode::kCards);
    } else if (line.starts_with(kCard2015Header)) {
      Header(line.substr(kCard2015Header.size()), dtGatel2015, Mode::kCards2015);
    } else if (line.starts_with(kRecordHeader)) {
      mode_ = Mode::kRecords;
    } else if (mode_ == Mode::kCards || mode_ == Mode::kCards2015) {
      Card(line);
    }
  }

 private:
  enum class Mode { kNone, kCards, kCards2015, kRecords };

  // `rest` follows the tag: "12 Vchod]".
  void Header(std::string_view rest, std::int32_t typ, Mode mode) {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return;
    const std::optional<std::int32_t> id =
        platform::TryStrToInt(std::string(rest.substr(0, blank)));
    if (!id || *id < kMinHeaderId || *id > kMaxHeaderId) return;
    std::string_view description = rest.substr(blank + 1);
    if (!description.empty()) description.remove_suffix(1);

    unit_ = FindUnit(*id);
    if (unit_ == kNoUnit) {
      // A kind the editors, writers and files know, so that the cards are kept.
      list_.push_back(NewAddedUnit(*id, typ, std::string(description)));
      unit_ = list_.size() - 1;
    } else if (list_[unit_].Popis.empty()) {
      list_[unit_].Popis = description;
    }
    mode_ = mode;
  }

  void Card(std::string_view line) {
    const std::vector<std::string> fields = CardFields(line, mode_ == Mode::kCards2015);
    const std::int32_t role = EventTypeFromName(fields.empty() ? std::string() : fields[0]);
    if (role < 0) {
      if (line.find(';') == std::string_view::npos && line.find('[') != std::string_view::npos &&
          line.find(']') != std::string_view::npos) {
        mode_ = Mode::kNone;
      }
      return;
    }
    // Lines before any valid header belong to no unit.
    if (unit_ == kNoUnit || full_) return;
    const auto field = [&fields](std::size_t i) {
      return i < fields.size() ? fields[i] : std::string();
    };
    TKarta* found = CardWithId(field(1));
    if (found == nullptr) return;
    TKarta& card = *found;
    card.Role = role;
    card.Jmeno = field(2);
    if (mode_ == Mode::kCards2015) {
      card.TypKarty = WholeNumber(field(3));
      card.PlatnostOd = MinutesOf(field(4));
      card.PlatnostDo = MinutesOf(field(5));
      card.Dny = static_cast<std::uint8_t>(WholeNumber(field(6)));
    }
  }

  std::size_t FindUnit(std::int32_t id) const {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (list_[i].ID == id) return i;
    }
    return kNoUnit;
  }

  // The unit's first card with this ID text, appended when there is none;
  // none when the unit or the list would hold more than a list file keeps.
  TKarta* CardWithId(const std::string& id) {
    std::vector<TKarta>& cards = list_[unit_].Karty;
    auto [known, built] = cardIndex_.try_emplace(unit_);
    if (built) {
      for (std::size_t i = cards.size(); i-- > 0;) known->second[cards[i].ID] = i;
    }
    if (const auto at = known->second.find(id); at != known->second.end()) {
      return &cards[at->second];
    }
    if (cards.size() >= static_cast<std::size_t>(kMaxUnitListEntries) ||
        cardsInList_ >= kMaxUnitListFileEntries) {
      full_ = true;
      return nullptr;
    }
    known->second.emplace(id, cards.size());
    ++cardsInList_;
    cards.emplace_back();
    cards.back().ID = id;
    return &cards.back();
  }

  static constexpr std::size_t kNoUnit = static_cast<std::size_t>(-1);

  std::vector<TSeznamZarizeni>& list_;
  bool full_ = false;
  std::size_t cardsInList_ = 0;
  Mode mode_ = Mode::kNone;
  std::size_t unit_ = kNoUnit;
  // Per unit, the first card of each ID text: a long list stays quick.
  std::unordered_map<std::size_t, std::unordered_map<std::string, std::size_t>> cardIndex_;
};

}  // namespace

std::string CardCsvText(const std::vector<TSeznamZarizeni>& list) {
  std::string text;
  for (const TSeznamZarizeni& e : list) {
    if (e.Typ == dtGatel) {
      text += HeaderLine(kCardHeader, e);
      for (const TKarta& k : e.Karty) {
        text += CsvLineText({EventTypeName(k.Role), k.ID, WithoutSemicolons(k.Jmeno)});
      }
    } else if (e.Typ == dtGatel2015) {
      text += HeaderLine(kCard2015Header, e);
      for (const TKarta& k : e.Karty) {
        // The line ends with ";", an empty eighth field.
        text += CsvLineText({EventTypeName(k.Role), k.ID, WithoutSemicolons(k.Jmeno),
                             std::to_string(k.TypKarty), TimeText(k.PlatnostOd),
                             TimeText(k.PlatnostDo), std::to_string(k.Dny), ""});
      }
    }
  }
  return text;
}

std::string RecordCsvText(const std::vector<TSeznamZarizeni>& list) {
  std::string text;
  for (const TSeznamZarizeni& e : list) {
    if (e.Typ != dtGatel && e.Typ != dtGatel2015) continue;
    text += HeaderLine(kRecordHeader, e);
    for (const TPristup& p : e.Pristupy) {
      text += CsvLineText({FormatDeviceDateTime(p.Cas), RecordTypeText(e.Typ, p.TypZaznamu), p.ID,
                           WithoutSemicolons(p.Jmeno)});
    }
  }
  return text;
}

bool ImportCardCsv(const std::string& text, std::vector<TSeznamZarizeni>& list) {
  CardImport import(list);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    import.Line(std::string_view(text).substr(start, end - start));
    // CR LF, LF or CR ends a line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (import.Full()) return false;
  }
  return true;
}

bool SaveCardCsv(const std::string& path) {
  return SaveWholeFile(kSavedCardList, path, CardCsvText(UnitList));
}

bool SaveRecordCsv(const std::string& path) {
  return SaveWholeFile(kSavedAccessList, path, RecordCsvText(UnitList));
}

bool ReadCardListFile(const std::string& path, const char* unchanged, std::string& text) {
  platform::FileFailure failure;
  switch (platform::ReadFileAtMost(path, kMaxUnitListFileBytes, text, failure)) {
    case platform::FileRead::kFailed:
      ShowUnreadableFile(path, failure, unchanged);
      return false;
    case platform::FileRead::kTooLarge:
      platform::ShowMessage("Soubor \"" + path + "\" je větší než " +
                                std::to_string(kMaxUnitListFileBytes / (1024 * 1024)) +
                                " MB, karty nebyly načteny.",
                            platform::MsgKind::Error, platform::mbOK);
      return false;
    case platform::FileRead::kRead:
      break;
  }
  return true;
}

bool ImportCardCsvFile(const std::string& path) {
  std::string text;
  if (!ReadCardListFile(path, kUnitListUnchanged, text)) return false;
  std::vector<TSeznamZarizeni> list = UnitList;
  if (!ImportCardCsv(text, list)) {
    platform::ShowMessage(kMsgTooManyCards, platform::MsgKind::Error, platform::mbOK);
    return false;
  }
  UnitList = std::move(list);
  return true;
}
