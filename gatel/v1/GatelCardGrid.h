// What the first-generation editor's card grid shows ("Karty"): its three
// columns, its ten role names, its three ID display forms and its rules for
// the shared card grid.
#pragma once

#include <string>

#include "gatel/shared/CardGrid.h"

// Display forms of a card ID ("Zobrazit jako"); the grid's ID views.
enum class CardIdForm { HardwareId, TwoNumbers, Decimal };
std::string FormatCardIdV1(const std::string& id, CardIdForm form);

const CardGridPolicy& GatelCardGridPolicy();

// The card of the last "Přidat poslední" or Auto iButton addition; cleared
// with the list.
extern std::string LastAutoCardId;
