// What the Gatel 2015 cards tab does with the unit list's card lists: storing
// the grid's rows, the undeletable-card test, "Vzor" and the test the security
// regime needs.
#pragma once

#include <cstddef>
#include <vector>

#include "data/UnitList.h"
#include "gatel/v2015/Gatel2015CardRows.h"

// Replaces the entry's cards by the rows, in their order; card i keeps the
// option bytes the entry's card i held. The rows must have passed the row check.
void StoreCardRows(TSeznamZarizeni& entry, const std::vector<CardRow>& rows);

// True when one of the first `Nesmazatelnych` rows differs from the stored card
// at its place (role, type, ID, from, to, days, name). Only rows and stored
// cards that both exist are compared.
bool UndeletableCardsChanged(const TSeznamZarizeni& entry, const std::vector<CardRow>& rows);

// "Vzor": every other Gatel 2015 entry gets a copy of list[index]'s cards.
// Entries of other kinds keep theirs.
void CopyCardsToGatel2015Units(std::vector<TSeznamZarizeni>& list, std::size_t index);

// One of the entry's first `Nesmazatelnych` stored cards is a master or access
// card (role 1, 3, 9 or 10).
bool HasMasterOrAccessCard(const TSeznamZarizeni& entry);
