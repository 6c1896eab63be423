#include "gatel/v1/GatelCardGrid.h"

#include <cctype>
#include <cstdint>

#include "data/UnitTexts.h"
#include "platform/PascalConv.h"

std::string LastAutoCardId;

namespace {

// The value of the hex digits s[first..first + count) that are there; a
// part that is not hexadecimal counts as 0.
std::uint32_t HexPart(const std::string& s, std::size_t first, std::size_t count) {
  if (first >= s.size()) return 0;
  const std::string part = s.substr(first, count);
  std::uint32_t value = 0;
  for (char c : part) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                  : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                                                             : -1;
    if (d < 0) return 0;
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

std::string FieldText(CardField field, const TKarta& card) {
  return field == CardField::Role ? EventTypeName(card.Role) : card.Jmeno;
}

bool SetField(CardField field, const std::string& text, TKarta& card) {
  if (field != CardField::Role) {
    card.Jmeno = text;
    return true;
  }
  const std::int32_t role = EventTypeFromName(text);
  if (role < 0) return false;
  card.Role = role;
  return true;
}

// The grid's IDs are compared in upper case with an ID the caller gives.
bool SameId(const std::string& listed, const std::string& wanted) {
  return platform::UpperCase(listed) == wanted;
}

CardGridFault CheckRow(const CardRow& row) {
  if (EventTypeFromName(row.role) < 0) return {0, "Neplatný typ karty"};
  if (!IsHexByteText(row.id)) return {1, "Neplatné ID karty"};
  return {};
}

std::string FormatId(int view, const std::string& id) {
  return FormatCardIdV1(id, static_cast<CardIdForm>(view));
}

}  // namespace

std::string FormatCardIdV1(const std::string& id, CardIdForm form) {
  switch (form) {
    case CardIdForm::HardwareId:
      return id;
    case CardIdForm::TwoNumbers:
      return std::to_string(HexPart(id, 4, 2)) + "," + std::to_string(HexPart(id, 6, 4));
    case CardIdForm::Decimal: {
      std::string digits = std::to_string(HexPart(id, 2, 8));
      if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
      return digits;
    }
  }
  return id;
}

const CardGridPolicy& GatelCardGridPolicy() {
  static const CardGridPolicy policy{
      .columns = {{"Typ", 170, CardField::Role, true},
                  {"ID", 250, CardField::Id, false},
                  {"Jméno majitele", 274, CardField::Name, true}},
      .numberedRows = true,
      .singleRange = false,
      .verticalScrollOnly = false,
      .rolePickList = {"Karta", "Master karta", "iButton", "Master iButton", "Delete karta",
                       "Delete iButton", "Read karta", "Read iButton", "Access karta",
                       "Access iButton"},
      .rolePickEditable = false,
      .idViews = {{"ZHardwaroveID", static_cast<int>(CardIdForm::HardwareId)},
                  {"ZDveCisla", static_cast<int>(CardIdForm::TwoNumbers)},
                  {"ZDesitkoveCislo", static_cast<int>(CardIdForm::Decimal)}},
      .formatId = FormatId,
      .fieldText = FieldText,
      .setField = SetField,
      .sameId = SameId,
      .checkRow = CheckRow,
      .sumLines = {{"Uživatel", {"Karta", "iButton"}},
                   {"Master", {"Master karta", "Master iButton"}},
                   {"Delete", {"Delete karta", "Delete iButton"}},
                   {"Čtení", {"Read karta", "Read iButton"}},
                   {"Přístup", {"Access karta", "Access iButton"}}},
      .copyAction = "KopirovatRadekMI",
      .pasteAction = "VlozitRadekMI",
      .listedButtons = platform::mbAbort,
      .badPasteButtons = platform::mbOK,
      .pasteKeepsShownId = true,
      .selectsAddedCard = false,
      .blockMoveMakesTopCurrent = false,
  };
  return policy;
}
