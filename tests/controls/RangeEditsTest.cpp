/*
 * Checks how TRangeEdit (decimal or hex) and TFloatRangeEdit read their text into a value and
 * choose one of three colours: normal for an in-range number, range for a number outside min..max,
 * and err for text that is not a number. Most tests are tables run through fresh edits, and
 * Expected reads the colour for a state from the edit under test, so the checks follow any colour
 * the edit holds. Later tests cover writing values back as text, recolouring after each setter,
 * when OnChange sees the new colour, and the TRangeInput wrappers, which forward to an embedded
 * label and edit and lay them out by label position.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "controls/RangeEdits.h"

namespace {

// Normal is the only state in which IsOK is true.
enum class Shown { Normal, Range, Err };

// NormalColor starts invalid, so a comparison against it checks the edit's state rather than a
// fixed colour.
QColor Expected(const TRangeEditBase& edit, Shown shown) {
  switch (shown) {
    case Shown::Range:
      return edit.RangeColor();
    case Shown::Err:
      return edit.ErrColor();
    case Shown::Normal:
      break;
  }
  return edit.NormalColor();
}

struct IntReading {
  std::string text;
  bool isHex;
  std::int32_t min, max;
  std::int32_t value;
  Shown shown;
};

// The default minimum is one above INT32_MIN, so INT32_MIN itself parses but is out of range.
constexpr std::int32_t kMin = -2147483647;
constexpr std::int32_t kMax = 2147483647;
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

TEST(TRangeEdit, ReadsTheTextAndColoursIt) {
  // Spaces are skipped, a leading "$" reads hex even when IsHex is off, a value past 32 bits is
  // err with value 0, hex wraps into the sign bit, so "FFFFFFFF" is -1 and "80000000" is INT32_MIN
  // and out of range, and a leading zero does not count towards overflow.
  const std::vector<IntReading> cases = {
      {"123", false, kMin, kMax, 123, Shown::Normal},
      {"-2147483647", false, kMin, kMax, -2147483647, Shown::Normal},
      {"2147483647", false, kMin, kMax, 2147483647, Shown::Normal},
      // A number, but below the default range.
      {"-2147483648", false, kMin, kMax, kInt32Min, Shown::Range},
      {"2147483648", false, kMin, kMax, 0, Shown::Err},
      {"56 78", false, kMin, kMax, 5678, Shown::Normal},
      {"abc", false, kMin, kMax, 0, Shown::Err},
      {"", false, kMin, kMax, 0, Shown::Err},
      {"12x", false, kMin, kMax, 0, Shown::Err},
      {"$1F", false, kMin, kMax, 31, Shown::Normal},
      {"1f", true, kMin, kMax, 31, Shown::Normal},
      {"$1F", true, kMin, kMax, 31, Shown::Normal},
      {"1f", false, kMin, kMax, 0, Shown::Err},
      {"-1", true, kMin, kMax, 0, Shown::Err},
      {"FFFFFFFF", true, kMin, kMax, -1, Shown::Normal},
      {"80000000", true, kMin, kMax, kInt32Min, Shown::Range},
      {"100000000", true, kMin, kMax, 0, Shown::Err},
      {"0FFFFFFFF", true, kMin, kMax, -1, Shown::Normal},
      {"0", false, 0, 255, 0, Shown::Normal},
      {"255", false, 0, 255, 255, Shown::Normal},
      {"256", false, 0, 255, 256, Shown::Range},
      {"-1", false, 0, 255, -1, Shown::Range},
      {"FF", true, 0, 255, 255, Shown::Normal},
      {"1 00", true, 0, 255, 256, Shown::Range},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"" + (c.isHex ? " hex" : ""));
    TRangeEdit edit;
    edit.SetIsHex(c.isHex);
    edit.SetMinRange(c.min);
    edit.SetMaxRange(c.max);
    // The text is set last, so it is read with the hex flag and range already in place.
    edit.setText(QString::fromStdString(c.text));
    EXPECT_EQ(edit.Value(), c.value);
    EXPECT_EQ(edit.IsOK(), c.shown == Shown::Normal);
    EXPECT_EQ(edit.Color(), Expected(edit, c.shown));
  }
}

TEST(TRangeEdit, StartsWithTheDefaultColoursAndRange) {
  TRangeEdit edit;
  EXPECT_EQ(edit.MinRange(), -2147483647);
  EXPECT_EQ(edit.MaxRange(), 2147483647);
  EXPECT_EQ(edit.RangeColor(), QColor(255, 255, 136));
  EXPECT_EQ(edit.ErrColor(), QColor(255, 185, 185));
  // The normal colour is invalid by default, while an empty text is err, and that err colour is
  // already in the palette's Base role.
  EXPECT_FALSE(edit.NormalColor().isValid());
  EXPECT_FALSE(edit.IsHex());
  EXPECT_EQ(edit.HexDigits(), 2);
  // An empty text is not a number.
  EXPECT_EQ(edit.Color(), edit.ErrColor());
  EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 185, 185));
}

TEST(TRangeEdit, SetValueWritesDecimalOrPaddedHex) {
  struct Case {
    bool isHex;
    int hexDigits;
    std::int32_t value;
    const char* text;
  };
  // Hex is written in upper case and padded to HexDigits without truncation, so 300 gives "12C" at
  // two digits; -1 becomes eight F digits, zero digits means no padding, and decimal ignores
  // HexDigits.
  const Case cases[] = {
      {true, 2, 300, "12C"},     {true, 4, 300, "012C"}, {true, 2, 10, "0A"},
      {true, 2, -1, "FFFFFFFF"}, {true, 0, 5, "5"},      {false, 2, -42, "-42"},
      {false, 4, 300, "300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TRangeEdit edit;
    edit.SetIsHex(c.isHex);
    edit.SetHexDigits(c.hexDigits);
    edit.SetValue(c.value);
    EXPECT_EQ(edit.text().toStdString(), c.text);
    EXPECT_EQ(edit.Value(), c.value);
  }
}

TEST(TRangeEdit, ColourFollowsEverySetting) {
  TRangeEdit edit;
  // Each range, hex or colour setter recolours at once; switching to hex rereads the existing "50"
  // as 80.
  edit.setText("50");
  EXPECT_EQ(edit.Color(), edit.NormalColor());
  edit.SetMaxRange(40);
  EXPECT_EQ(edit.Color(), edit.RangeColor());
  edit.SetMaxRange(100);
  edit.SetMinRange(60);
  EXPECT_EQ(edit.Color(), edit.RangeColor());
  edit.SetMinRange(0);
  EXPECT_EQ(edit.Color(), edit.NormalColor());
  // "50" in hex is 80, outside 0..70.
  edit.SetMaxRange(70);
  edit.SetIsHex(true);
  EXPECT_EQ(edit.Value(), 80);
  EXPECT_EQ(edit.Color(), edit.RangeColor());
  edit.SetRangeColor(Qt::green);
  EXPECT_EQ(edit.Color(), QColor(Qt::green));
  EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::green));
  edit.setText("xyz");
  edit.SetErrColor(Qt::red);
  EXPECT_EQ(edit.Color(), QColor(Qt::red));
  edit.setText("10");
  edit.SetNormalColor(Qt::blue);
  EXPECT_EQ(edit.Color(), QColor(Qt::blue));
}

// SetHexDigits only affects later writes, so the text stays "0A" and the range colour stays.
TEST(TRangeEdit, HexDigitsNeitherReformatsNorRecolours) {
  TRangeEdit edit;
  edit.SetIsHex(true);
  edit.SetValue(10);
  edit.SetMaxRange(5);
  edit.SetRangeColor(Qt::green);
  ASSERT_EQ(edit.Color(), QColor(Qt::green));
  edit.SetHexDigits(4);
  EXPECT_EQ(edit.text().toStdString(), "0A");
  EXPECT_EQ(edit.Color(), QColor(Qt::green));
}

// The integer edit is coloured before its change event, the decimal one after.
TEST(RangeEdits, ChangeEventSeesTheColourOnlyOfTheIntegerEdit) {
  // The integer edit recolours before emitting OnChange, so the handler already sees the err
  // colour.
  TRangeEdit intEdit;
  intEdit.setText("1");
  QColor seenInt;
  QObject::connect(&intEdit, &TRangeEditBase::OnChange, [&] { seenInt = intEdit.Color(); });
  intEdit.setText("x");
  EXPECT_EQ(seenInt, intEdit.ErrColor());

  TFloatRangeEdit floatEdit;
  floatEdit.setText("1.0");
  QColor seenFloat = Qt::black;
  int changes = 0;
  // The decimal edit emits OnChange once per setText while still showing the old normal colour,
  // and turns err only afterwards.
  QObject::connect(&floatEdit, &TRangeEditBase::OnChange, [&] {
    seenFloat = floatEdit.Color();
    ++changes;
  });
  floatEdit.setText("x");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seenFloat, floatEdit.NormalColor());
  EXPECT_EQ(floatEdit.Color(), floatEdit.ErrColor());
}

struct FloatReading {
  std::string text;
  int decimals;
  double value;
  std::int32_t intValue;
  Shown shown;
};

TEST(TFloatRangeEdit, ReadsTheTextWithAPointWhateverTheLocale) {
  // Only a point separates decimals, so "2,5" is err; spaces are skipped; the default range of
  // -1000..1000 is inclusive. IntValue is the value times 10 to the power Decimals, with halves
  // rounded to the even neighbour: 0.25 at one decimal is 2.5, which rounds to 2, and 0.75 gives
  // 8.
  const std::vector<FloatReading> cases = {
      {"2.5", 1, 2.5, 25, Shown::Normal},
      {"2.5", 2, 2.5, 250, Shown::Normal},
      {"2,5", 1, 0.0, 0, Shown::Err},
      {"", 1, 0.0, 0, Shown::Err},
      {"x", 1, 0.0, 0, Shown::Err},
      {"-1000", 1, -1000.0, -10000, Shown::Normal},
      {"1 000.5", 1, 1000.5, 10005, Shown::Range},
      {"-1000.1", 1, -1000.1, -10001, Shown::Range},
      // Halves go to the even neighbour.
      {"0.25", 1, 0.25, 2, Shown::Normal},
      {"0.75", 1, 0.75, 8, Shown::Normal},
      {"7", 0, 7.0, 7, Shown::Normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    TFloatRangeEdit edit;
    edit.SetDecimals(c.decimals);
    edit.setText(QString::fromStdString(c.text));
    EXPECT_DOUBLE_EQ(edit.Value(), c.value);
    EXPECT_EQ(edit.IntValue(), c.intValue);
    EXPECT_EQ(edit.IsOK(), c.shown == Shown::Normal);
    EXPECT_EQ(edit.Color(), Expected(edit, c.shown));
  }
}

TEST(TFloatRangeEdit, WritesFixedPointWithItsDecimals) {
  struct Case {
    int decimals;
    bool scaled;  // SetIntValue instead of SetValue
    double value;
    const char* text;
  };
  // Text always has exactly Decimals digits after the point, and SetIntValue divides by 10 to that
  // power, so 65535 at three decimals writes "65.535" and -5 at two writes "-0.05".
  const Case cases[] = {
      {1, false, 2.5, "2.5"}, {2, false, 2.5, "2.50"},    {0, false, 2.25, "2"},
      {1, false, 0, "0.0"},   {1, true, 25, "2.5"},       {2, true, -5, "-0.05"},
      {0, true, 123, "123"},  {3, true, 65535, "65.535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TFloatRangeEdit edit;
    edit.SetDecimals(c.decimals);
    if (c.scaled) {
      edit.SetIntValue(static_cast<std::int32_t>(c.value));
      EXPECT_EQ(edit.IntValue(), static_cast<std::int32_t>(c.value));
    } else {
      edit.SetValue(c.value);
    }
    EXPECT_EQ(edit.text().toStdString(), c.text);
    EXPECT_EQ(edit.Color(), edit.NormalColor());
  }
}

TEST(TFloatRangeEdit, DecimalsRewriteANumberButNotOtherText) {
  TFloatRangeEdit edit;
  EXPECT_EQ(edit.Decimals(), 1);
  EXPECT_EQ(edit.MinRange(), -1000.0);
  EXPECT_EQ(edit.MaxRange(), 1000.0);
  edit.setText("2.5");
  // A changed Decimals rewrites a valid number with the new digit count.
  edit.SetDecimals(2);
  EXPECT_EQ(edit.text().toStdString(), "2.50");

  edit.setText("x");
  edit.SetNormalColor(Qt::blue);
  // Text that is not a number is left as it is and stays in the err colour.
  edit.SetDecimals(3);
  EXPECT_EQ(edit.text().toStdString(), "x");
  EXPECT_EQ(edit.Color(), edit.ErrColor());
}

TEST(TFloatRangeEdit, RangeIsInclusive) {
  TFloatRangeEdit edit;
  edit.SetMinRange(0.5);
  edit.SetMaxRange(25.0);
  for (const auto& [text, ok] : std::vector<std::pair<QString, bool>>{
           {"0.5", true}, {"25.0", true}, {"0.4", false}, {"25.1", false}}) {
    edit.setText(text);
    EXPECT_EQ(edit.IsOK(), ok) << text.toStdString();
    EXPECT_EQ(edit.Color(), ok ? edit.NormalColor() : edit.RangeColor());
  }
}

TEST(TRangeInput, ForwardsToItsEmbeddedEdit) {
  TRangeInput input;
  // Setters on the input reach its label or edit, Text reads the edit, and the hint becomes the
  // label's tooltip until SetShowHint(false) clears it.
  input.SetCaption("Čas relé");
  input.SetIsHex(true);
  input.SetHexDigits(4);
  input.SetValue(300);
  EXPECT_EQ(input.EmbeddedLabel()->text().toStdString(), "Čas relé");
  EXPECT_EQ(input.EmbeddedEdit()->text().toStdString(), "012C");
  EXPECT_EQ(input.Text().toStdString(), "012C");
  input.SetMaxRange(255);
  EXPECT_FALSE(input.IsOK());
  EXPECT_EQ(input.EmbeddedEdit()->Color(), input.RangeColor());

  TFloatRangeInput floatInput;
  floatInput.SetDecimals(2);
  floatInput.SetIntValue(250);
  EXPECT_EQ(floatInput.Text().toStdString(), "2.50");
  EXPECT_DOUBLE_EQ(floatInput.Value(), 2.5);

  input.SetHint("nápověda");
  EXPECT_EQ(input.EmbeddedLabel()->toolTip().toStdString(), "nápověda");
  input.SetShowHint(false);
  EXPECT_TRUE(input.EmbeddedLabel()->toolTip().isEmpty());
}

TEST(TRangeInput, PlacesLabelAndEditByLabelPosition) {
  TRangeInput input;
  input.SetCaption("Délka");
  input.show();
  input.resize(300, input.height());
  const QLabel* label = input.EmbeddedLabel();
  const TRangeEdit* edit = input.EmbeddedEdit();
  const int editHeight = edit->height();
  const int labelHeight = label->height();

  // Above is the default.
  EXPECT_EQ(label->pos(), QPoint(0, 0));
  EXPECT_EQ(edit->pos(), QPoint(0, labelHeight + 2));
  EXPECT_EQ(input.height(), labelHeight + 2 + editHeight);

  // The spacing set here takes effect in the next layout, with 5 pixels replacing the default 2.
  input.SetLabelSpacing(5);
  input.SetLabelPosition(TLabelPosition::lpBelow);
  EXPECT_EQ(edit->pos(), QPoint(0, 0));
  EXPECT_EQ(label->pos(), QPoint(0, editHeight + 5));
  EXPECT_EQ(input.height(), editHeight + 5 + labelHeight);

  input.SetEditWidth(120);
  input.SetLabelPosition(TLabelPosition::lpLeft);
  // With the label on the left, the edit is EditWidth wide and pinned to the right edge, also
  // after a resize, and the label's centre is within a pixel of the edit's height.
  EXPECT_EQ(edit->geometry(), QRect(300 - 120, 0, 120, editHeight));
  EXPECT_EQ(label->x(), 0);
  EXPECT_NEAR(label->geometry().center().y(), edit->geometry().center().y(), 1);
  input.resize(400, input.height());
  EXPECT_EQ(edit->x(), 400 - 120);

  input.SetLabelPosition(TLabelPosition::lpRight);
  EXPECT_EQ(edit->geometry(), QRect(0, 0, 120, editHeight));
  // With the label on the right, the edit starts at x 0 and the label follows after EditWidth plus
  // the spacing.
  EXPECT_EQ(label->x(), 120 + 5);
  EXPECT_NEAR(label->geometry().center().y(), edit->geometry().center().y(), 1);
}

}  // namespace
