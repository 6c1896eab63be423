// Unit-list entries and cards for tests, built field by field.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "app/UnitList.h"

namespace testing_support {

inline TSeznamZarizeni Unit(std::int32_t id, std::int32_t typ, std::string popis,
                            std::string nazev = {}) {
  TSeznamZarizeni e;
  e.ID = id;
  e.Typ = typ;
  e.Popis = std::move(popis);
  e.Nazev = std::move(nazev);
  return e;
}

inline TKarta Card(std::int32_t role, std::string id, std::string jmeno) {
  TKarta k;
  k.Role = role;
  k.ID = std::move(id);
  k.Jmeno = std::move(jmeno);
  return k;
}

}  // namespace testing_support
