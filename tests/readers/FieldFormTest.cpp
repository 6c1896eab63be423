/*
 * Checks the field-table layer that moves values between a record, its window's controls and an
 * INI section. First, every reader kind's table is held against its real window: each named
 * control must exist with the expected class, and each file's keys must be unique ignoring case,
 * with unique places. Then a small hand-built window and a Sample record drive ShowFields,
 * StoreFields, WriteFieldSettings and ReadFieldSettings directly. StoreFields is all-or-nothing:
 * it reports the first bad row in one box and leaves the record untouched. Check-box rows each own
 * one bit of a shared integer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cards/CteckaPN512Unit.h"
#include "data/PN512Image.h"
#include "data/CteckaBTImage.h"
#include "data/CteckaQuiboImage.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "data/CteckaRFIDImage.h"
#include "readers/CteckaRFIDUnit.h"
#include "editing/FieldForm.h"
#include "data/HalvoImage.h"
#include "readers/HalvoUnit.h"
#include "data/RozhraniCteckyImage.h"
#include "readers/RozhraniCteckyUnit.h"
#include "support/ScriptedDialogs.h"

namespace {

// ---- Every table against its window -------------------------------------------------

// What the walk needs of one kind's table, whatever its record.
struct TableUnderTest {
  // `name` is only used for the scoped trace. `window` builds a fresh window each time it is
  // called, so each test owns its own copy.
  std::string name;
  std::function<std::unique_ptr<QWidget>()> window;
  std::vector<FieldControl> controls;
  std::vector<SettingsKey> settingsKeys;
  std::vector<ListKey> listKeys;
};

template <typename R>
TableUnderTest Describe(std::string name, const FieldTable<R>& table,
                        std::function<std::unique_ptr<QWidget>()> window) {
  // Flattens the table's rows into the three lists. A row is added to a list only when it sets
  // that list's name or key, and one row can land in several lists.
  TableUnderTest t{std::move(name), std::move(window), {}, {}, {}};
  for (const FieldRow<R>& row : table.rows) {
    if (row.control.name) t.controls.push_back(row.control);
    if (row.settings.key) t.settingsKeys.push_back(row.settings);
    if (row.list.key) t.listKeys.push_back(row.list);
  }
  return t;
}

// One line per kind.
std::vector<TableUnderTest> Tables() {
  return {
      Describe("RozhraniCtecky", RozhraniFields(),
               [] { return std::make_unique<TRozhraniCteckyForm>(); }),
      Describe("CteckaQuibo", QuiboFields(), [] { return std::make_unique<TCteckaQuiboForm>(); }),
      Describe("Halvo", HalvoFields(), [] { return std::make_unique<THalvoForm>(); }),
      Describe("CteckaRFID", CteckaRFIDFields(),
               [] { return std::make_unique<TCteckaRFIDForm>(); }),
      Describe("CteckaPN512", PN512Fields(), [] { return std::make_unique<TCteckaPN512Form>(); }),
      Describe("CteckaBT", BTFields(), [] { return std::make_unique<TCteckaBTForm>(); }),
  };
}

// Lowercases byte by byte with the C locale's tolower. The unsigned char cast keeps bytes of
// multibyte UTF-8 letters out of undefined behaviour; such letters are left as they are.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A file's keys are found ignoring case, and each has its own place.
template <typename Key>
void ExpectDistinctKeysAndPlaces(const std::vector<Key>& keys) {
  // Compares key names lowercased, so "Name" and "name" count as the same key. `order` values must
  // also be unique within one file.
  std::set<std::string> names;
  std::set<int> places;
  for (const Key& k : keys) {
    EXPECT_TRUE(names.insert(Lower(k.key)).second) << "key twice: " << k.key;
    EXPECT_TRUE(places.insert(k.order).second) << "place twice: " << k.order << " " << k.key;
  }
}

TEST(FieldTables, EveryControlIsInItsWindowAsTheClassItsRowExpects) {
  for (const TableUnderTest& table : Tables()) {
    SCOPED_TRACE(table.name);
    const std::unique_ptr<QWidget> window = table.window();
    for (const FieldControl& control : table.controls) {
      // An empty string means the control was found with the expected class. Any other text
      // describes the problem and appears in the failure message.
      EXPECT_EQ(FieldControlProblem(window.get(), control), "");
    }
  }
}

TEST(FieldTables, EachFilesKeysAreDistinctAndHaveTheirOwnPlaces) {
  for (const TableUnderTest& table : Tables()) {
    SCOPED_TRACE(table.name);
    // Settings keys and list keys are checked separately, so one key name may appear in both.
    ExpectDistinctKeysAndPlaces(table.settingsKeys);
    ExpectDistinctKeysAndPlaces(table.listKeys);
  }
}

// ---- The layer on a small window ---------------------------------------------------

struct Sample {
  std::int32_t Number = 0;
  // Shared by the two check-box rows, which cover bits 0 and 2 of it.
  std::int32_t Options = 0;
  std::array<std::int8_t, 3> Arrangement{};
  std::array<std::uint8_t, 8> Message{};
  std::string Name;

  friend bool operator==(const Sample&, const Sample&) = default;
};

// The list row's own box text, which the store test expects word for word.
constexpr char kBadList[] = "Bad list";

FieldTable<Sample> SampleTable() {
  // The Message row has no settings key, so it never appears in the INI section. Row order, and
  // the places 1 to 5, decide both which error is reported first and the order of keys in the
  // file.
  return {.rows = {
              {.member = &Sample::Number, .control = NumberEdit("NumberEdit"),
               .check = Range(0, 99, "number"), .settings = {"Number", 1}},
              {.member = &Sample::Name, .control = TextEdit("NameEdit"), .settings = {"Name", 2}},
              {.member = &Sample::Arrangement, .control = ByteListEdit("ListEdit"),
               .check = OwnMessage(kBadList), .settings = {"List", 3}},
              {.member = &Sample::Message, .control = BusMessageEdit("MessageEdit"),
               .check = Range(0, 0, "zpráva")},
              {.member = &Sample::Options, .bits = Bit(0), .control = CheckBox("Bit0CB"),
               .settings = {"Bit0", 4}},
              {.member = &Sample::Options, .bits = Bit(2), .control = CheckBox("Bit2CB"),
               .settings = {"Bit2", 5}},
          }};
}

class SampleWindow : public ::testing::Test {
 protected:
  SampleWindow() {
    for (const char* name : {"NumberEdit", "NameEdit", "ListEdit", "MessageEdit"}) {
      // Each control is parented to `window`, so the window deletes them. The object names must
      // match the table's control names for lookups to succeed.
      auto* edit = new QLineEdit(&window);
      edit->setObjectName(name);
    }
    for (const char* name : {"Bit0CB", "Bit2CB"}) {
      auto* box = new QCheckBox(&window);
      box->setObjectName(name);
    }
  }

  QString Text(const char* name) { return window.findChild<QLineEdit*>(name)->text(); }
  void SetText(const char* name, const QString& text) {
    window.findChild<QLineEdit*>(name)->setText(text);
  }
  QCheckBox* Box(const char* name) { return window.findChild<QCheckBox*>(name); }

  // Answers the boxes that StoreFields raises. Each expected box needs one queued answer.
  testing_support::ScriptedDialogs dialogs;
  QWidget window;
  const FieldTable<Sample> table = SampleTable();
};

TEST_F(SampleWindow, ShowsEveryControlAndStoresItBack) {
  Sample r;
  r.Number = 42;
  r.Options = 0x05;
  r.Arrangement = {1, -1, 0};
  // The array holds 8 bytes, so the last two are zero. The 12 hex digits expected below show those
  // trailing zero bytes are not displayed, and the equal round trip shows reading puts them back.
  r.Message = {0x01, 0x02, 0x03, 0x06, 0x05, 0xAB};
  r.Name = "Brána";
  ShowFields(&window, table, r);
  EXPECT_EQ(Text("NumberEdit"), "42");
  EXPECT_EQ(Text("ListEdit"), "1,-1,0");
  EXPECT_EQ(Text("MessageEdit"), "0102030605AB");
  EXPECT_EQ(window.findChild<QLineEdit*>("ListEdit")->cursorPosition(), 0);
  EXPECT_EQ(Text("NameEdit"), "Brána");
  // Options 0x05 has bits 0 and 2 set, so both boxes show checked.
  EXPECT_TRUE(Box("Bit0CB")->isChecked());
  EXPECT_TRUE(Box("Bit2CB")->isChecked());

  Sample back;
  ASSERT_TRUE(StoreFields(&window, table, back));
  EXPECT_EQ(back, r);
}

TEST_F(SampleWindow, AWordShownByCheckBoxesIsBuiltFromThemAlone) {
  Sample r;
  r.Options = 0xF0;
  SetText("NumberEdit", "1");
  SetText("ListEdit", "1");
  Box("Bit0CB")->setChecked(true);
  Box("Bit2CB")->setChecked(false);
  ASSERT_TRUE(StoreFields(&window, table, r));
  // The 0xF0 bits have no box of their own and are cleared rather than kept. Only bit 0's box is
  // checked, so the result is exactly 0x01.
  EXPECT_EQ(r.Options, 0x01);
}

TEST_F(SampleWindow, TheFirstBadFieldIsReportedAndTheRecordStaysAsItWas) {
  Sample r;
  r.Number = 5;
  r.Name = "old";
  r.Arrangement = {3, 3, 3};
  r.Options = 0x04;
  const Sample before = r;
  // The number row comes before the list row, so its good value of 12 is parsed first. The record
  // still stays as `before`, because nothing is written until every row passes.
  SetText("NumberEdit", "12");  // good, read before the list fails
  SetText("NameEdit", "new");
  SetText("ListEdit", "1,x");
  Box("Bit0CB")->setChecked(true);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  EXPECT_FALSE(StoreFields(&window, table, r));
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kBadList}));
  EXPECT_EQ(r, before);

  dialogs.Clear();
  SetText("ListEdit", "1");
  // The spaces make the text fail the message row's length check.
  SetText("MessageEdit", "01 02 03");
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  EXPECT_FALSE(StoreFields(&window, table, r));
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Chyba zpráva (délka)"}));
  EXPECT_EQ(r, before);

  dialogs.Clear();
  // MessageEdit still holds "01 02 03" here. Because the number row comes first in the table, only
  // the number's range error is shown.
  SetText("NumberEdit", "100");
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  EXPECT_FALSE(StoreFields(&window, table, r));
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Chyba - number (0-99)"}));
  EXPECT_EQ(r, before);
}

TEST_F(SampleWindow, SettingsKeepTheirOrderAndAMissingKeyLeavesItsControl) {
  // Aggregate order: Number 7, Options 0x04 (bit 2 only), Arrangement {1,2,3}, Message all zero,
  // Name "Vchod". That is why Bit0 is written as "0" and Bit2 as "1".
  const Sample r{7, 0x04, {1, 2, 3}, {}, "Vchod"};
  ShowFields(&window, table, r);
  platform::TIniFile ini = platform::TIniFile::FromText("");
  WriteFieldSettings(&window, table, ini, "S");
  EXPECT_EQ(ini.ReadString("S", "Number", ""), "7");
  EXPECT_EQ(ini.ReadString("S", "List", ""), "1,2,3");
  EXPECT_EQ(ini.ReadString("S", "Bit0", ""), "0");
  EXPECT_EQ(ini.ReadString("S", "Bit2", ""), "1");
  // Keys follow the rows' places 1 to 5, and Message is missing because its row has no settings
  // key.
  EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"Number", "Name", "List", "Bit0", "Bit2"}));

  platform::TIniFile partial = platform::TIniFile::FromText("");
  partial.WriteString("S", "Name", "Jiný");
  partial.WriteBool("S", "Bit0", true);
  ReadFieldSettings(&window, table, partial, "S");
  EXPECT_EQ(Text("NameEdit"), "Jiný");
  EXPECT_TRUE(Box("Bit0CB")->isChecked());
  // Number, List and Bit2 are absent from `partial`, so their controls keep what ShowFields put
  // there.
  EXPECT_EQ(Text("NumberEdit"), "7");
  EXPECT_TRUE(Box("Bit2CB")->isChecked());
}

}  // namespace
