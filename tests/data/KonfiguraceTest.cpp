#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "data/Konfigurace.h"

namespace {

const KonfiguraceIntField& IntField(std::string_view name) {
  auto it = std::ranges::find(kKonfiguraceIntFields, name, &KonfiguraceIntField::name);
  if (it == kKonfiguraceIntFields.end()) throw std::out_of_range(std::string(name));
  return *it;
}

TEST(TKonfigurace, FreshRecordIsAllZeroAndEmpty) {
  // Constructed over garbage so that a field without an initializer shows.
  alignas(TKonfigurace) unsigned char storage[sizeof(TKonfigurace)];
  std::memset(storage, 0xA5, sizeof storage);
  auto* k = new (storage) TKonfigurace;

  for (const auto& f : kKonfiguraceIntFields) EXPECT_EQ(f.Get(*k), 0) << f.name;
  for (const auto& f : kKonfiguraceTextFields) EXPECT_EQ(k->*f.member, "") << f.name;
  for (const auto& f : kKonfiguraceBytesFields) {
    EXPECT_TRUE(std::ranges::all_of(f.Bytes(*k), [](auto b) { return b == 0; })) << f.name;
  }
  for (const auto& f : kKonfiguraceSignedListFields) {
    EXPECT_TRUE(std::ranges::all_of(k->*f.member, [](auto v) { return v == 0; })) << f.name;
  }
  EXPECT_EQ(*k, TKonfigurace{});
  std::destroy_at(k);
}

TEST(TKonfigurace, CopyIsIndependentOfTheOriginal) {
  TKonfigurace a;
  a.DevID = 12;
  a.KPopis = "Vchod sever";
  a.KHeslo = "heslo";
  a.Usporadani1 = {1, 2, 3, 4, 5, 6, 7, 8};
  a.ZpravaOtevreni[3] = 6;
  a.Skupina[3] = 1500;

  TKonfigurace b = a;
  EXPECT_EQ(b, a);
  b.KPopis += " 2";
  b.Usporadani1[0] = -3;
  b.ZpravaOtevreni[3] = 0;
  b.Skupina[3] = 0;

  EXPECT_EQ(a.KPopis, "Vchod sever");
  EXPECT_EQ(a.Usporadani1[0], 1);
  EXPECT_EQ(a.ZpravaOtevreni[3], 6);
  EXPECT_EQ(a.Skupina[3], 1500);
  EXPECT_NE(b, a);
}

TEST(KonfiguraceIntField, SetKeepsTheBitsTheFieldHolds) {
  struct Case {
    std::string_view name;
    std::int32_t value;
    std::int32_t stored;
  };
  const Case cases[] = {
      {"Hlasitost", 300, 44},         {"CasZamku", 70000, 4464},
      {"CasZamku", 65535, 65535},     {"DevID", -1, 255},
      {"TypCtecky2", 256, 0},         {"ClockAdj", -128, -128},
      {"CompareCount", -5, -5},       {"Config1", 0x7FFF, 0x7FFF},
      {"OpenByteID", 0x1234, 0x1234},  // the whole value stays; only the block cuts it
  };
  for (const auto& c : cases) {
    TKonfigurace k;
    IntField(c.name).Set(k, c.value);
    EXPECT_EQ(IntField(c.name).Get(k), c.stored) << c.name << " = " << c.value;
  }
  TKonfigurace k;
  IntField("Hlasitost").Set(k, 300);
  EXPECT_EQ(k.Hlasitost, 44);
  IntField("CasZamku").Set(k, 70000);
  EXPECT_EQ(k.CasZamku, 4464);
}

// A table entry pointing at the wrong member would make two keys share a field.
TEST(KonfiguraceIntField, EachEntryReachesItsOwnFieldOnly) {
  for (const auto& f : kKonfiguraceIntFields) {
    TKonfigurace k;
    f.Set(k, 7);
    for (const auto& g : kKonfiguraceIntFields) {
      EXPECT_EQ(g.Get(k), &g == &f ? 7 : 0) << "set " << f.name << ", read " << g.name;
    }
  }
}

TEST(KonfiguraceIntField, FoundByItsExactKey) {
  std::set<std::string_view> keys;
  for (const auto& f : kKonfiguraceIntFields) {
    if (f.key.empty()) continue;
    EXPECT_TRUE(keys.insert(f.key).second) << "duplicate key " << f.key;
    EXPECT_EQ(FindKonfiguraceIntField(f.key), &f) << f.key;
  }
  EXPECT_EQ(FindKonfiguraceIntField("Cas zamku")->name, "CasZamku");
  EXPECT_EQ(FindKonfiguraceIntField(""), nullptr);  // ClockAdj has no key
  EXPECT_EQ(FindKonfiguraceIntField("ClockAdj"), nullptr);
  EXPECT_EQ(FindKonfiguraceIntField("KPopis"), nullptr);
  EXPECT_EQ(FindKonfiguraceIntField("Skupina1"), nullptr);
}

TEST(KonfiguraceBytesField, EachEntryReachesItsOwnBlockOnly) {
  for (const auto& f : kKonfiguraceBytesFields) {
    TKonfigurace k;
    auto bytes = f.Bytes(k);
    EXPECT_EQ(bytes.size(), f.name.starts_with("Zprava") ? kZpravaBytes : kOpenCommandCount)
        << f.name;
    std::ranges::fill(bytes, 0x5A);
    for (const auto& g : kKonfiguraceBytesFields) {
      const TKonfigurace& ck = k;
      const bool touched = std::ranges::any_of(g.Bytes(ck), [](auto b) { return b != 0; });
      EXPECT_EQ(touched, &g == &f) << "wrote " << f.name << ", read " << g.name;
    }
  }
  TKonfigurace k;
  std::ranges::find(kKonfiguraceBytesFields, "OTZarizeni", &KonfiguraceBytesField::key)
      ->Bytes(k)[7] = kOTZarizeniExitButton;
  EXPECT_EQ(k.OTZarizeni[7], kOTZarizeniExitButton);
}

TEST(RecordMemorySize, OnlyCodesOneToThreeLeave64KB) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 65536}, {1, 131072}, {2, 262144}, {3, 524288},
      {4, 65536}, {7, 65536},  {-1, 65536}, {256 + 1, 65536},
  };
  for (auto [code, bytes] : cases) EXPECT_EQ(RecordMemorySize(code), bytes) << code;
}

struct NamedList {
  const char* what;
  std::span<const CodeName> list;
  std::int32_t firstCode;  // code of combo item 0 when the item index is the code
};

const NamedList kIndexedLists[] = {
    {"Pristup", kPristupLevels, 0},          {"ReaderTypeCode", kReaderTypeCodes, 1},
    {"OpenConfigCode", kOpenConfigCodes, 0}, {"OpenCommandKind", kOpenCommandKinds, 0},
    {"InfoOutputMode", kInfoOutputModes, 0}, {"MemSize", kMemSizeCodes, 0},
};

// The editors fill combo boxes from these lists and take the item index as the
// code (the reader types shifted by one), and find the code of a typed text.
TEST(ValueLists, ItemIndexGivesTheCodeAndNamesLeadBack) {
  for (const auto& l : kIndexedLists) {
    for (std::size_t i = 0; i < l.list.size(); ++i) {
      const auto& item = l.list[i];
      EXPECT_EQ(item.code, l.firstCode + static_cast<std::int32_t>(i)) << l.what << " " << i;
      EXPECT_EQ(CodeNameOf(l.list, item.code), item.name) << l.what;
      EXPECT_EQ(CodeFromName(l.list, item.name), item.code) << l.what << " " << item.name;
    }
  }
  for (const auto& item : kCompareCountCodes) {
    EXPECT_EQ(CodeFromName(kCompareCountCodes, CodeNameOf(kCompareCountCodes, item.code).value()),
              item.code);
  }
}

TEST(ValueLists, LookupsAreExact) {
  EXPECT_EQ(CodeFromName(kCompareCountCodes, "Nepoužívat"), 255);
  EXPECT_EQ(CodeNameOf(kCompareCountCodes, 7), "Mifare 7 byte");
  EXPECT_EQ(CodeNameOf(kCompareCountCodes, 9), std::nullopt);
  EXPECT_EQ(CodeFromName(kCompareCountCodes, "9"), -1);
  EXPECT_EQ(CodeFromName(kCompareCountCodes, "automaticky"), -1);
  EXPECT_EQ(CodeFromName(kCompareCountCodes, "Automaticky "), -1);
  EXPECT_EQ(CodeNameOf(kReaderTypeCodes, 0), std::nullopt);
  EXPECT_EQ(CodeNameOf(kReaderTypeCodes, 7), "Čtečka PN512 (UART)");
  EXPECT_EQ(CodeFromName(kInfoOutputModes, "Po 2s  krátké sepnutí 0.1s"), 10);
  EXPECT_EQ(CodeFromName(kInfoOutputModes, "Po 2s krátké sepnutí 0.1s"), -1);
  EXPECT_EQ(CodeNameOf(kMemSizeCodes, 5), std::nullopt);
}

TEST(Config1Flags, OneCheckBoxPerBitZeroToFourteen) {
  std::int32_t mask = 0;
  std::set<std::string_view> boxes;
  for (std::size_t i = 0; i < kConfig1Flags.size(); ++i) {
    const auto& flag = kConfig1Flags[i];
    EXPECT_EQ(flag.bit, static_cast<int>(i)) << flag.checkBox;
    EXPECT_TRUE(boxes.insert(flag.checkBox).second) << flag.checkBox;
    mask |= 1 << flag.bit;
  }
  EXPECT_EQ(mask, 0x7FFF);
}

}  // namespace
