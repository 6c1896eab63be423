// What the Gatel 2015 card dialog accepts and how it turns what was typed into
// the plain hex ID the unit receives. Pure functions, shared with the card
// grid, its row check and the card files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Minutes after midnight of an "h:mm" text: kTimeLeftOpen (-2) for "" and
// "-", -1 for a text that is no time; 1440 for 24:00 and anything beyond.
std::int32_t TimeTextToMinutes(const std::string& text);

// The dialog's lists, in their order.
inline constexpr std::array<const char*, 5> kKarta2015Roles = {"Uživatel", "Master", "Delete",
                                                              "Čtení", "Přístup"};
inline constexpr std::array<const char*, 15> kKarta2015Types = {
    "MiFare 1k",   "MiFare Pro", "MiFare UL", "MiFare 4k",    "MiFare ProX",
    "DesFire",     "MiFare 1k7", "MiFare 4k7", "Jiná MiFare", "RFID 125 kHz",
    "iButton",     "Bluetooth",  "Wiegand26", "Wiegand34",   "WiegandRaw"};
inline constexpr int kKarta2015WiegandRaw = 14;
inline constexpr int kKarta2015Wiegand26 = 12;

// How the ID is typed (IDTypeCB).
enum Karta2015IdForm : int {
  kIdFormHardware = 0,    // "Hardwarové ID"
  kIdFormTwoNumbers = 1,  // "Dvě čísla (3 byty)"
  kIdFormDecimal = 2,     // "Desítkové číslo (4 byty)"
};

// A card record holds 7 ID bytes.
inline constexpr std::size_t kMaxCardIdDigits = 14;

// ID bytes of the type at `typeIndex` of the dialog's list; "WiegandRaw" has
// half the length of `idText`. An index outside the list comes back as it is.
std::int32_t IdByteCount(int typeIndex, const std::string& idText);

std::string WithoutBlanks(std::string text);

// The plain ID the entered text gives (blanks removed first); false when the
// text is not acceptable in that form for that type. An accepted ID has 2 to
// 14 hex digits; the hardware form keeps the letters' case.
bool ConvertEnteredId(int typeIndex, int idForm, const std::string& idText, std::string& plainId);

// The dialog's OK state: a type chosen, an ID the form accepts, and both
// times readable ("" and "-" are).
bool CardEntriesValid(int typeIndex, int idForm, const std::string& idText,
                      const std::string& fromText, const std::string& toText);

// What the row check wants of a plain ID: hex pairs, 2 to 14 digits.
bool IsStorableCardId(const std::string& plainId);
