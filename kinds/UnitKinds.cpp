/*
 * Keeps a fixed table of the unit kinds, each taken from its module's accessor. Looks a kind up by
 * its type code with a linear scan that returns the first match.
 */
#include "kinds/UnitKind.h"

#include "cards/CteckaPN512Unit.h"
#include "gatel/shared/GatelKinds.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyUnit.h"

std::span<const UnitKind* const> UnitKinds() {
  // Built once on first call. The span points at this static array, so it stays valid for the rest
  // of the program.
  static const UnitKind* const kinds[] = {
      &GatelKind(),    &Gatel2015Kind(),   &RozhraniCteckyKind(), &CteckaPN512Kind(),
      &CteckaBTKind(), &CteckaQuiboKind(), &CteckaRFIDKind(),     &HalvoKind(),
  };
  return kinds;
}

const UnitKind* FindUnitKind(std::int32_t typ) {
  for (const UnitKind* kind : UnitKinds()) {
    if (kind->typ == typ) return kind;
  }
  return nullptr;
}
