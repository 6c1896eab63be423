/*
 * Checks the functions that move cards between grid rows (CardRow) and a unit entry's stored
 * TKarta list. Card, Row and Entry build values that match each other: a card valid from minute 0
 * to 1440 on day mask 0x7F pairs with a row of "0:00", "24:00" and "1234567". StoreCardRows
 * replaces an entry's list, and CopyCardsToGatel2015Units copies one entry's cards to others of
 * the same kind. HasMasterOrAccessCard and UndeletableCardsChanged look only at the first
 * Konfigurace.Nesmazatelnych cards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/UnitList.h"
#include "gatel/v2015/Gatel2015CardList.h"

namespace {

// Builds a stored card valid the whole day, minutes 0 to 1440, with all seven bits of the day mask
// set, so it equals what a default Row stores.
TKarta Card(std::int32_t role, std::int32_t type, std::string id, std::string name = "") {
  TKarta card;
  card.Role = role;
  card.TypKarty = type;
  card.PlatnostOd = 0;
  card.PlatnostDo = 1440;
  card.Dny = 0x7F;
  card.ID = std::move(id);
  card.Jmeno = std::move(name);
  return card;
}

// The fields go in CardRow's own order: role, type, from, to, days, name, id.
CardRow Row(std::string role, std::string type, std::string id, std::string name = "") {
  return {std::move(role), std::move(type), "0:00", "24:00", "1234567", std::move(name),
          std::move(id)};
}

// undeletable sets how many leading cards count as protected.
TSeznamZarizeni Entry(std::int32_t typ, std::vector<TKarta> cards, std::uint8_t undeletable = 0) {
  TSeznamZarizeni entry;
  entry.Typ = typ;
  entry.Karty = std::move(cards);
  entry.Konfigurace.Nesmazatelnych = undeletable;
  return entry;
}

TEST(Gatel2015CardList, StoringRowsGivesTheExactListAndKeepsOptionBytesByPlace) {
  TKarta withOptions = Card(0, 1, "01020304");
  withOptions.Volba1 = 0x12;
  withOptions.Volba2 = 0x34;
  TSeznamZarizeni entry = Entry(50, {withOptions, Card(1, 1, "05060708"), Card(0, 1, "0A0B0C0D")});

  // The first row lands on place 0, so it keeps that place's Volba bytes although its ID differs.
  // The third stored card has no row and is dropped.
  StoreCardRows(entry, {Row("Přístup", "iButton", "0a0b0c0d0e0f", "Eva"),
                        {"Master", "WiegandRaw", "-", "7:30", "135", "", "ABCDEF01"}});
  // "Přístup" is stored as role 9 and iButton as type 64, as the expected cards show.
  TKarta first = Card(9, 64, "0a0b0c0d0e0f", "Eva");
  first.Volba1 = 0x12;
  first.Volba2 = 0x34;
  // "-" becomes kTimeLeftOpen, "7:30" becomes 7*60+30 = 450 minutes, and days "135" become bits 0,
  // 2 and 4, which is 0x15. The WiegandRaw type is stored as 48.
  TKarta second = Card(1, 48, "ABCDEF01");
  second.PlatnostOd = kTimeLeftOpen;
  second.PlatnostDo = 450;
  second.Dny = 0x15;
  EXPECT_EQ(entry.Karty, (std::vector<TKarta>{first, second}));

  // An empty row list empties the stored list.
  StoreCardRows(entry, {});
  EXPECT_TRUE(entry.Karty.empty());
}

TEST(Gatel2015CardList, PatternGoesOnlyToOtherGatel2015Entries) {
  std::vector<TSeznamZarizeni> list = {
      Entry(50, {Card(0, 1, "01")}),
      Entry(50, {Card(1, 1, "AA"), Card(0, 1, "BB")}),
      Entry(20, {Card(0, 0, "CC")}),
      Entry(50, {}),
  };
  // Popis is set on the pattern only so the test can see that it is not copied.
  list[1].Popis = "Brána";
  // Index 1 is the pattern. Entries 0 and 3 share its Typ 50 and get its cards, even entry 3,
  // which had none. Entry 2, with Typ 20, does not.
  CopyCardsToGatel2015Units(list, 1);
  EXPECT_EQ(list[0].Karty, list[1].Karty);
  EXPECT_EQ(list[3].Karty, list[1].Karty);
  EXPECT_EQ(list[2].Karty, (std::vector<TKarta>{Card(0, 0, "CC")})) << "another kind keeps its cards";
  EXPECT_EQ(list[0].Popis, "") << "only the cards are copied";
}

TEST(Gatel2015CardList, MasterOrAccessCardOnlyAmongTheUndeletable) {
  // Roles 0, 9 and 1 sit at places 0, 1 and 2.
  const std::vector<TKarta> cards = {Card(0, 1, "01"), Card(9, 1, "02"), Card(1, 1, "03")};
  // With 0 protected no card is looked at. With 1, only the role 0 card is, and it does not count.
  // With 2, the role 9 card at place 1 does.
  EXPECT_FALSE(HasMasterOrAccessCard(Entry(50, cards, 0)));
  EXPECT_FALSE(HasMasterOrAccessCard(Entry(50, cards, 1)));
  EXPECT_TRUE(HasMasterOrAccessCard(Entry(50, cards, 2)));
  EXPECT_TRUE(HasMasterOrAccessCard(Entry(50, {Card(10, 64, "01")}, 200)))
      << "bounded by the list's length";
  // Role 3 counts as well, while roles 5 and 7 do not.
  EXPECT_TRUE(HasMasterOrAccessCard(Entry(50, {Card(3, 64, "01")}, 1)));
  EXPECT_FALSE(HasMasterOrAccessCard(Entry(50, {Card(5, 64, "01"), Card(7, 64, "02")}, 2)));
}

TEST(Gatel2015CardList, UndeletableCardsChangedComparesTheProtectedRows) {
  TKarta raw = Card(1, 52, "ABCDEF01", "Sklad");
  // Two protected cards: a role 0 type 1 card and a raw Wiegand card stored with type 52.
  const TSeznamZarizeni entry = Entry(50, {Card(0, 1, "0A0B0C0D", "Eva"), raw}, 2);
  // The third row lies past the two protected places.
  const std::vector<CardRow> same = {Row("Uživatel", "MiFare 1k", "0a0b 0c0d", "Eva"),
                                     Row("Master", "WiegandRaw", "ABCDEF01", "Sklad"),
                                     Row("Uživatel", "iButton", "FFFFFFFFFFFF")};
  EXPECT_FALSE(UndeletableCardsChanged(entry, same))
      << "a raw Wiegand card read back and an ID in another case are the same card";

  std::vector<CardRow> renamed = same;
  renamed[1].name = "Jiný";
  EXPECT_TRUE(UndeletableCardsChanged(entry, renamed));
  // Swapping the two protected rows changes both places.
  std::vector<CardRow> moved = {same[1], same[0]};
  EXPECT_TRUE(UndeletableCardsChanged(entry, moved));
  std::vector<CardRow> pastTheProtected = same;
  pastTheProtected[2].name = "Nový";
  EXPECT_FALSE(UndeletableCardsChanged(entry, pastTheProtected));
  EXPECT_FALSE(UndeletableCardsChanged(entry, {same[0]})) << "only rows that exist are compared";
}

}  // namespace
