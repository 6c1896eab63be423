// What a Gatel unit stores about people: its cards and the access events it
// logged. Both generations, the unit-list file and the card and record files
// share these records; fields a generation does not use stay 0 or empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A validity time left open ("" or "-" in the card dialog).
constexpr std::int32_t kTimeLeftOpen = -2;

// One card of a unit.
struct TKarta {
  // 2015: the access kind (0 user, 1 master, 5 delete, 7 read, 9 access).
  // First generation: the card kind code.
  std::int32_t Role = 0;
  std::int32_t TypKarty = 0;    // CardTypeCode of the medium (2015)
  std::int32_t PlatnostOd = 0;  // minutes after midnight, 0..1440 or kTimeLeftOpen (2015)
  std::int32_t PlatnostDo = 0;  // same
  std::uint8_t Dny = 0;         // bit 0 Monday .. bit 6 Sunday (2015)
  // Bytes 14 and 15 of the 2015 card record, kept as read.
  std::uint8_t Volba1 = 0;
  std::uint8_t Volba2 = 0;
  std::string ID;  // hex digits, two per byte, in the unit's byte order
  std::string Jmeno;

  friend bool operator==(const TKarta&, const TKarta&) = default;
};

// One access record (event) of a unit.
struct TPristup {
  // 2015: RecordTypeCode 0..19. First generation: the event code.
  std::int32_t TypZaznamu = 0;
  std::int32_t TypKarty = 0;  // CardTypeCode (2015); the data length of a "Data" record
  std::int32_t Ctecka = 0;    // reader number (2015)
  // Days since 30 December 1899, the fraction being the time of day. 2015
  // records keep the unit's two-digit year as the year.
  double Cas = 0.0;
  std::string ID;     // upper-case hex; empty for events without a card
  std::string Jmeno;  // owner's name, or the content of a data or text record

  friend bool operator==(const TPristup&, const TPristup&) = default;
};

// Plain hex ID of the card in row i + 1 of whichever Gatel editor's card grid
// is shown (row 0 is the title row); the cell itself shows the display form.
extern std::vector<std::string> CardGridIds;
