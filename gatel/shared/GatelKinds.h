// The Gatel kinds' entries of the unit-kind registry (kinds/UnitKind.h).
#pragma once

#include <cstdint>

struct UnitKind;

const UnitKind& GatelKind();
const UnitKind& Gatel2015Kind();
