#pragma once

#include <cstdint>

// Result of a unit or configurator command.
enum BusResult : std::int32_t {
  brOK = 0,
  brLinkClosed = -1,  // the link is not usable
  brNoAnswer = -2,
  brBadAnswer = -4,  // an answer of the wrong form
  brLineShort = -5,  // no answer while the configurator reports bus line D shorted
  brPasswordRequired = -6,
};
