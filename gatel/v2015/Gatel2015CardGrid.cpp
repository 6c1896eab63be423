#include "gatel/v2015/Gatel2015CardGrid.h"

#include "data/UnitTexts.h"
#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v2015/Karta2015Rules.h"

namespace {

std::string FieldText(CardField field, const TKarta& card) {
  return FieldOf(CardRowFromKarta(card), field);
}

bool SetField(CardField field, const std::string& text, TKarta& card) {
  return SetCardField(card, field, text);
}

CardGridFault CheckRow(const CardRow& row) {
  const CardRowFault fault = CheckCardRowFields(row);
  return {fault.column, fault.message};
}

std::string FormatId(int view, const std::string& id) {
  return FormatCardId(view, id);
}

std::vector<CardSumLine> SumLines() {
  std::vector<CardSumLine> lines;
  for (const char* role : kKarta2015Roles) lines.push_back({role, {role}});
  return lines;
}

}  // namespace

const CardGridPolicy& Gatel2015CardGridPolicy() {
  static const CardGridPolicy policy{
      .columns = {{"Přístup", 100, CardField::Role, true},
                  {"Typ", 120, CardField::Type, false},
                  {"ID", 173, CardField::Id, false},
                  {"Od", 64, CardField::From, true},
                  {"Do", 64, CardField::To, true},
                  {"Dny", 80, CardField::Days, true},
                  {"Jméno majitele", 274, CardField::Name, true}},
      .numberedRows = false,
      .singleRange = true,
      .verticalScrollOnly = true,
      .rolePickList = {kKarta2015Roles.begin(), kKarta2015Roles.end()},
      .rolePickEditable = true,
      .idViews = {{"ZHardwaroveID", kCardIdHardware},
                  {"ZDveCisla", kCardIdTwoNumbers},
                  {"ZDesitkoveCislo", kCardIdDecimalLast},
                  {"ZDesitkoveCislo1", kCardIdDecimalFirst},
                  {"ZDesitkoveCislo2", kCardIdDecimalReverse}},
      .formatId = FormatId,
      .fieldText = FieldText,
      .setField = SetField,
      .sameId = SameCardId,
      .checkRow = CheckRow,
      .sumLines = SumLines(),
      .copyAction = "KopirovatRadek",
      .pasteAction = "VlozitRadek",
      .listedButtons = platform::mbOK,
      .badPasteButtons = platform::mbAbort,
      .pasteKeepsShownId = false,
      .selectsAddedCard = true,
      .blockMoveMakesTopCurrent = true,
  };
  return policy;
}
