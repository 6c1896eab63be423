/*
 * Moves card lists between the grid's rows and a unit entry's stored TKarta records, and compares
 * the two. StoreCardRows converts rows back and keeps each position's option bytes.
 * UndeletableCardsChanged and HasMasterOrAccessCard look only at the leading Nesmazatelnych cards.
 */
#include "gatel/v2015/Gatel2015CardList.h"

#include <algorithm>

#include "comm/BusCommands.h"

namespace {

// Types 48..63 all compare as 48, so a stored type 52 matches a row whose type name converts to
// 48.
constexpr std::int32_t kWiegandRawFirst = 48;
constexpr std::int32_t kWiegandRawLast = 63;

// A raw Wiegand card reads back with its ID's bytes added to the type, while
// the grid names every one of them "WiegandRaw".
std::int32_t ComparableType(std::int32_t type) {
  return type >= kWiegandRawFirst && type <= kWiegandRawLast ? kWiegandRawFirst : type;
}

bool SameCard(const TKarta& a, const TKarta& b) {
  return a.Role == b.Role && ComparableType(a.TypKarty) == ComparableType(b.TypKarty) &&
         SameCardId(a.ID, b.ID) && a.PlatnostOd == b.PlatnostOd &&
         a.PlatnostDo == b.PlatnostDo && a.Dny == b.Dny && a.Jmeno == b.Jmeno;
}

}  // namespace

// Option bytes go by position, not by ID: after a move, card i takes the Volba1/Volba2 of whatever
// card was at i. Rows beyond the old list keep KartaFromCardRow's defaults.
void StoreCardRows(TSeznamZarizeni& entry, const std::vector<CardRow>& rows) {
  std::vector<TKarta> cards;
  cards.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TKarta card = KartaFromCardRow(rows[i]);
    if (i < entry.Karty.size()) {
      card.Volba1 = entry.Karty[i].Volba1;
      card.Volba2 = entry.Karty[i].Volba2;
    }
    cards.push_back(std::move(card));
  }
  entry.Karty = std::move(cards);
}

bool UndeletableCardsChanged(const TSeznamZarizeni& entry, const std::vector<CardRow>& rows) {
  // Example: Nesmazatelnych 5, 3 rows and 8 stored cards compare only the first 3.
  const std::size_t n = std::min<std::size_t>(
      {entry.Konfigurace.Nesmazatelnych, rows.size(), entry.Karty.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!SameCard(KartaFromCardRow(rows[i]), entry.Karty[i])) return true;
  }
  return false;
}

// An index out of range does nothing, and the source entry itself is skipped.
void CopyCardsToGatel2015Units(std::vector<TSeznamZarizeni>& list, std::size_t index) {
  if (index >= list.size()) return;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != index && list[i].Typ == dtGatel2015) list[i].Karty = list[index].Karty;
  }
}

bool HasMasterOrAccessCard(const TSeznamZarizeni& entry) {
  const std::size_t n =
      std::min<std::size_t>(entry.Konfigurace.Nesmazatelnych, entry.Karty.size());
  return std::any_of(entry.Karty.begin(), entry.Karty.begin() + static_cast<std::ptrdiff_t>(n),
                     [](const TKarta& card) {
                       return card.Role == 1 || card.Role == 3 || card.Role == 9 ||
                              card.Role == 10;
                     });
}
