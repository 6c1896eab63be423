#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/ReaderLists.h"

namespace {

struct Item {
  std::string text;
  std::optional<std::int32_t> value;  // none: the item stands for no value
};

struct ListCase {
  const char* name;
  const CodedList* list;
  std::vector<Item> items;
};

const std::vector<ListCase>& ListCases() {
  static const std::vector<ListCase> cases = {
      {"RozhraniLed",
       &kRozhraniLedList,
       {{"Žádná", 0}, {"Červená", 1}, {"Zelená", 2}, {"Modrá", 4}, {"+5V na svorce LED", 8}}},
      {"RozhraniNahrada",
       &kRozhraniNahradaList,
       {{"Nenahrazovat", 0},
        {"MiFare 1k", 1},
        {"MiFare Pro", 2},
        {"MiFare UL", 3},
        {"MiFare 4k", 4},
        {"MiFare Pro X", 5},
        {"DesFire", 6},
        {"MiFare 1k 7bit", 7},
        {"MiFare 4k 7bit", 8},
        {"MiFare Ostatní", 10},
        {"RFID 125kHz", 32},
        {"Bluetooth", 33},
        {"Wiegand26", 34},
        {"Wiegand34", 35},
        {"iButton", 64},
        {"Neznámý", std::nullopt}}},
      {"MessageType",
       &kMessageTypeList,
       {{"Karta", 136}, {"Globální karta", 150}, {"Data pro potvrzení", 153}}},
      {"CardType",
       &kCardTypeList,
       {{"Nenahrazovat", 0},
        {"MiFare 1k", 1},
        {"MiFare Pro", 2},
        {"MiFare UL", 3},
        {"MiFare 4k", 4},
        {"MiFare Pro X", 5},
        {"DesFire", 6},
        {"MiFare 1k 7bit", 7},
        {"MiFare 4k 7bit", 8},
        {"MiFare Ostatní", 10},
        {"RFID 125kHz", 32},
        {"Bluetooth", 33},
        {"Wiegand26", 34},
        {"Wiegand34", 35},
        {"iButton", 64},
        {"Data", 65},
        {"Neznámý", std::nullopt}}},
      {"BTLed", &kBTLedList, {{"Žádná", 0}, {"Červená", 1}, {"Zelená", 2}}},
      {"QuiboLed",
       &kQuiboLedList,
       {{"Žádná", 0},
        {"Červená", 1},
        {"Modrá", 2},
        {"Modrá+Červená", 3},
        {"Zelená", 4},
        {"Zelená+Červená", 5},
        {"Zelená+Modrá", 6},
        {"RGB", 7}}},
      {"RfidLed", &kRfidLedList, {{"Žádná", 0}, {"Červená", 1}, {"Zelená", 4}, {"Modrá", 16}}},
  };
  return cases;
}

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class CodedListItems : public ::testing::TestWithParam<ListCase> {};

// Every item's text and value, and the way back from each value to its item.
TEST_P(CodedListItems, HoldItsItemsAndMapsBothWays) {
  const ListCase& c = GetParam();
  const CodedList& list = *c.list;
  ASSERT_EQ(list.items.size(), c.items.size());
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    SCOPED_TRACE(c.items[i].text);
    EXPECT_EQ(list.items[i].text, c.items[i].text);
    EXPECT_EQ(list.ValueOf(i), c.items[i].value);
    if (c.items[i].value) {
      EXPECT_EQ(list.ItemOf(*c.items[i].value), i);
      EXPECT_EQ(list.Text(*c.items[i].value), c.items[i].text);
    }
  }
  EXPECT_EQ(list.ValueOf(c.items.size()), std::nullopt);
  // The item without a value of its own is never chosen for a value.
  EXPECT_EQ(list.ItemOf(-1), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(ReaderLists, CodedListItems, ::testing::ValuesIn(ListCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
  const CodedList* list;
  std::int32_t value;
  const char* shown;
};

// Values that no item stands for, shown as each list shows them.
TEST(ReaderLists, ShowValuesWithoutAnItemAsTheListDoes) {
  const TextCase cases[] = {
      {&kRozhraniLedList, 3, "03"},
      {&kRozhraniLedList, 12, "0C"},
      {&kRozhraniLedList, 255, "FF"},
      {&kRozhraniNahradaList, 65, "65"},  // no "Data" in the interface's list
      {&kRozhraniNahradaList, 9, "9"},
      {&kCardTypeList, 9, "9"},
      {&kCardTypeList, 200, "200"},
      {&kMessageTypeList, 32, "$20"},
      {&kMessageTypeList, 5, "$05"},
      {&kMessageTypeList, 255, "$FF"},
      {&kBTLedList, 4, "04"},
      {&kQuiboLedList, 16, "10"},
      {&kQuiboLedList, 8, "08"},
      {&kRfidLedList, 2, "02"},
      {&kRfidLedList, 8, "08"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.list->ItemOf(c.value), std::nullopt);
    EXPECT_EQ(c.list->NumberText(c.value), c.shown);
    EXPECT_EQ(c.list->Text(c.value), c.shown);
  }
}

struct TypedCase {
  const CodedList* list;
  const char* typed;
  std::optional<std::int32_t> read;
};

// A typed text: hexadecimal for the LED lists, decimal for the card types and
// message types; "$" hex everywhere. Ranges are the caller's.
TEST(ReaderLists, ReadTypedTextsInTheListsBase) {
  const TypedCase cases[] = {
      {&kRozhraniLedList, "0C", 12},
      {&kRozhraniLedList, "G", std::nullopt},
      {&kRfidLedList, "02", 2},
      {&kRfidLedList, "G1", std::nullopt},
      {&kQuiboLedList, "FF", 255},
      {&kQuiboLedList, "100", 256},
      {&kQuiboLedList, "10", 16},
      {&kBTLedList, "$1f", 31},
      {&kBTLedList, " 1", std::nullopt},
      {&kBTLedList, "-1", std::nullopt},
      {&kBTLedList, "", std::nullopt},
      {&kCardTypeList, "9", 9},
      {&kCardTypeList, "10", 10},
      {&kCardTypeList, "$41", 65},
      {&kCardTypeList, "0C", std::nullopt},
      {&kCardTypeList, "", std::nullopt},
      {&kRozhraniNahradaList, " 12", 12},
      {&kMessageTypeList, "136", 136},
      {&kMessageTypeList, "$99", 153},
      {&kMessageTypeList, "99x", std::nullopt},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.list->ReadTyped(c.typed), c.read);
  }
}

}  // namespace
