// Unit-list entries, cards and access records for tests, built field by field.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "data/UnitList.h"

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

inline TPristup Record(double cas, std::int32_t typ, std::string id, std::string jmeno) {
  TPristup p;
  p.Cas = cas;
  p.TypZaznamu = typ;
  p.ID = std::move(id);
  p.Jmeno = std::move(jmeno);
  return p;
}

}  // namespace testing_support
