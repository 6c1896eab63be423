// The Gatel kinds' entries of the unit-kind registry (kinds/UnitKind.h).
#pragma once

#include <cstdint>

struct UnitKind;

const UnitKind& GatelKind();
const UnitKind& Gatel2015Kind();

// A 2015 unit is written from the editor's private configuration: it gets the
// entry's own first. False (nothing to write, which counts as done) for an
// entry whose configuration was never read or set.
bool Prepare2015Configuration(std::int32_t index);
