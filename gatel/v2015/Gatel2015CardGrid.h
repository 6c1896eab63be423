// What the Gatel 2015 editor's card grid shows ("Karty"): its seven columns,
// its five roles, its five ID views and its rules for the shared card grid.
#pragma once

#include "gatel/shared/CardGrid.h"

const CardGridPolicy& Gatel2015CardGridPolicy();
