/*
 * Drives the real card-properties dialog through its named child widgets. It checks the fixed
 * lists and captions, the font of the ID field, how the OK button's enabled state follows each
 * edit, and what Entries() hands back. The fixture finds widgets by object name, so renaming a
 * widget in the form breaks these tests. Entries() must return the ID already converted to plain
 * hex, and a row given to SetEntries() must come back unchanged.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include "gatel/v2015/Karta2015Rules.h"
#include "gatel/v2015/Karta2015Unit.h"

namespace {

class Karta2015UnitTest : public ::testing::Test {
 protected:
  // Looks a widget up by object name anywhere below the dialog. A missing one is recorded as a
  // failure and comes back null.
  template <typename T>
  T* Find(const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  bool OkEnabled() { return Find<QPushButton>("OKButton")->isEnabled(); }
  // Chooses a type by its visible text. findText gives -1 for an unknown name, which the assertion
  // catches.
  void Type(const char* name) {
    auto* box = Find<QComboBox>("TypCB");
    box->setCurrentIndex(box->findText(QString::fromUtf8(name)));
    ASSERT_GE(box->currentIndex(), 0) << name;
  }
  void Id(const char* text) { Find<QLineEdit>("IDEdit")->setText(QString::fromUtf8(text)); }
  // The form combo's index is the form constant itself, so the kIdForm constants must match the
  // item order.
  void Form(int form) { Find<QComboBox>("IDTypeCB")->setCurrentIndex(form); }

  // gtest builds a new fixture for each test, so every test starts from a fresh dialog.
  TKarta2015Form dialog;
};

TEST_F(Karta2015UnitTest, ListsAndCaptionsAreTheDialogs) {
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Vlastnosti karty"));
  auto* roles = Find<QComboBox>("PristupCB");
  // The type positions checked here are the same ones the rules test uses as type numbers.
  ASSERT_EQ(roles->count(), 5);
  EXPECT_EQ(roles->itemText(3), QString::fromUtf8("Čtení"));
  auto* types = Find<QComboBox>("TypCB");
  ASSERT_EQ(types->count(), 15);
  EXPECT_EQ(types->itemText(9), QString::fromUtf8("RFID 125 kHz"));
  EXPECT_EQ(types->itemText(14), QString::fromUtf8("WiegandRaw"));
  auto* forms = Find<QComboBox>("IDTypeCB");
  ASSERT_EQ(forms->count(), 3);
  EXPECT_EQ(forms->itemText(2), QString::fromUtf8("Desítkové číslo (4 byty)"));
  EXPECT_EQ(Find<QCheckBox>("DayCB2")->text(), QString::fromUtf8("Út"));
  EXPECT_EQ(Find<QPushButton>("BitBtn2")->text(), QString::fromUtf8("Storno"));
}

// The design's "Courier New" must come out fixed-pitch on a system without it,
// so that the ID's digits line up.
TEST_F(Karta2015UnitTest, TheIdIsShownInABoldFixedPitchFace) {
  const QFont font = Find<QLineEdit>("IDEdit")->font();
  const QFontMetrics metrics(font);
  const QString family = QFontInfo(font).family();
  EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')),
            metrics.horizontalAdvance(QLatin1Char('W')))
      << family.toStdString();
  EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('1')),
            metrics.horizontalAdvance(QLatin1Char('0')))
      << family.toStdString();
  EXPECT_TRUE(QFontInfo(font).bold());
}

// Each step edits one widget and expects OK to update at once, so the dialog must recheck on every
// text and selection change.
TEST_F(Karta2015UnitTest, OkFollowsTypeIdFormAndTimes) {
  dialog.SetIdForm(kIdFormHardware);
  dialog.SetEntries({"Uživatel", "MiFare 1k", "0:00", "24:00", "1234567", "", ""});
  EXPECT_FALSE(OkEnabled()) << "no ID yet";
  Id("0a1b 2c3d");
  EXPECT_TRUE(OkEnabled());
  Type("Wiegand26");
  EXPECT_FALSE(OkEnabled()) << "a Wiegand26 ID has 6 digits";
  Id("0A1B2C");
  EXPECT_TRUE(OkEnabled());
  Find<QLineEdit>("OdEdit")->setText("7");
  EXPECT_FALSE(OkEnabled());
  Find<QLineEdit>("OdEdit")->setText("");
  EXPECT_TRUE(OkEnabled()) << "an empty time is left open";
  Find<QLineEdit>("DoEdit")->setText("24:60");
  EXPECT_FALSE(OkEnabled());
  Find<QLineEdit>("DoEdit")->setText("-");
  // Restores an open end time so that only the ID decides the next checks.
  Type("WiegandRaw");
  Id("");
  EXPECT_FALSE(OkEnabled()) << "a card needs an ID";
  Id("0102030405060708");
  EXPECT_FALSE(OkEnabled()) << "a card record holds 7 ID bytes";
  Id("01020304050607");
  EXPECT_TRUE(OkEnabled());
  // Changing only the form re-reads the same text. Fourteen hex digits are not a pair of numbers,
  // so OK stays off until the text becomes "12,345".
  Form(kIdFormTwoNumbers);
  EXPECT_FALSE(OkEnabled());
  Id("12,345");
  EXPECT_TRUE(OkEnabled());
}

TEST_F(Karta2015UnitTest, EntriesCarryTheConvertedId) {
  const struct {
    const char* type;
    int form;
    const char* typed;
    const char* plain;
  } cases[] = {
      {"MiFare 1k", kIdFormTwoNumbers, "12,345", "000C0159"},
      {"Wiegand26", kIdFormTwoNumbers, "12,345", "0C0159"},
      {"Wiegand26", kIdFormDecimal, "3000000000", "D05E00"},
      {"RFID 125 kHz", kIdFormDecimal, "3000000000", "00B2D05E00"},
      {"MiFare 1k", kIdFormHardware, "0a1b 2c3d", "0a1b2c3d"},
  };
  for (const auto& c : cases) {
    Type(c.type);
    Form(c.form);
    Id(c.typed);
    EXPECT_TRUE(OkEnabled()) << c.typed;
    // The ID read back is the converted plain form, not the typed text.
    EXPECT_EQ(dialog.Entries().id, c.plain) << c.type << " " << c.typed;
  }
}

TEST_F(Karta2015UnitTest, EntriesComeBackAsTheyWereSet) {
  dialog.SetIdForm(kIdFormHardware);
  const CardRow row{"Přístup", "iButton", "7:30", "-", "1357", "Jana Nováková", "0102030405AB"};
  // Day digits 1 to 7 map to DayCB1 to DayCB7, so "1357" ticks 1, 3, 5 and 7.
  dialog.SetEntries(row);
  EXPECT_TRUE(Find<QCheckBox>("DayCB3")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("DayCB2")->isChecked());
  EXPECT_EQ(dialog.Entries(), row);

  Find<QCheckBox>("DayCB2")->setChecked(true);
  Find<QCheckBox>("DayCB7")->setChecked(true);
  EXPECT_EQ(dialog.Entries().days, "12357") << "ticked days in ascending order";
}

}  // namespace
