/*
 * Checks the built-in sound table and the dialog that picks a sound. The first two tests walk
 * `kBuiltInSounds` as packed entries: a number, a repeat flag of 0 or 1, a tone count, then two
 * bytes per tone. They compare each entry with what `FindBuiltInSound` returns. The form tests
 * drive `TVyberZvukuForm` through its combo box: mapping text to sound with `SetSound`/`GetSound`,
 * OK and Cancel through `NextDialog`, typing key by key, and where the window opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <vector>

#include "NextDialog.h"
#include "dialogs/VyberZvukuUnit.h"
#include "support/ScriptedDialogs.h"

namespace {

using testing_support::ScriptedDialogs;

// Each entry takes 3 + 2 × count bytes, so an entry of 2 tones moves `at` on by 7. The walk must
// land exactly on the table's end after sound 24.
TEST(BuiltInSounds, TableHoldsTheSoundsOneToTwentyFourBackToBack) {
  std::size_t at = 0;
  int expected = 1;
  while (at < kBuiltInSounds.size()) {
    // Guards the three header reads below, so a table cut short fails here instead of reading past
    // its end.
    ASSERT_LE(at + 3, kBuiltInSounds.size());
    EXPECT_EQ(kBuiltInSounds[at], expected) << "at byte " << at;
    EXPECT_LE(kBuiltInSounds[at + 1], 1);
    const auto sound = FindBuiltInSound(expected);
    ASSERT_TRUE(sound.has_value()) << "sound " << expected;
    EXPECT_EQ(sound->melody.size(), kBuiltInSounds[at + 2]);
    at += 3 + 2 * kBuiltInSounds[at + 2];
    ++expected;
  }
  EXPECT_EQ(at, kBuiltInSounds.size());
  EXPECT_EQ(expected, 25);
  // Numbers outside 1 to 24 find nothing, including the 0 that the dialog lists as "no sound".
  for (int missing : {0, 25, 255, -1}) EXPECT_FALSE(FindBuiltInSound(missing)) << missing;
}

TEST(BuiltInSounds, EntriesCarryTheirRepeatFlagAndTones) {
  struct Case {
    int number;
    bool repeat;
    std::size_t count;
    TTon first, last;
  };
  // `first` and `last` are {timerValue, duration}. For a one-tone sound such as 7, front and back
  // are the same tone.
  const std::vector<Case> cases = {
      {1, true, 2, {40, 20}, {0, 20}},      {2, true, 2, {131, 100}, {0, 200}},
      {3, false, 4, {144, 10}, {240, 10}},  {7, true, 1, {255, 200}, {255, 200}},
      {9, false, 9, {64, 25}, {48, 50}},    {12, false, 40, {88, 2}, {10, 2}},
      {13, false, 40, {12, 2}, {90, 2}},    {16, false, 8, {144, 7}, {32, 7}},
      {17, false, 7, {160, 20}, {240, 40}}, {24, true, 2, {30, 50}, {50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sound " + std::to_string(c.number));
    const auto sound = FindBuiltInSound(c.number);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->repeat, c.repeat);
    ASSERT_EQ(sound->melody.size(), c.count);
    EXPECT_EQ(sound->melody.front().timerValue, c.first.timerValue);
    EXPECT_EQ(sound->melody.front().duration, c.first.duration);
    EXPECT_EQ(sound->melody.back().timerValue, c.last.timerValue);
    EXPECT_EQ(sound->melody.back().duration, c.last.duration);
  }
  // The alarm falls by 2 from tone to tone.
  const auto alarm = FindBuiltInSound(12);
  // For the 40 tones of sound 12 this agrees with its first value 88 and last value 10: 88 − 2 ×
  // 39 = 10.
  for (std::size_t i = 1; i < alarm->melody.size(); ++i) {
    EXPECT_EQ(alarm->melody[i - 1].timerValue - alarm->melody[i].timerValue, 2);
  }
}

// `dialogs` is declared before `form`, so it is constructed first and destroyed last, spanning the
// form's whole life.
class VyberZvukuFormTest : public ::testing::Test {
 protected:
  QComboBox* Combo() { return form.findChild<QComboBox*>(QStringLiteral("VyberZvukuCB")); }
  void ClickButton(const char* name) {
    QAbstractButton* button = form.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  // Replaces the edit field's text key by key, as the user types it.
  void TypeIntoCombo(const QString& text) {
    QLineEdit* edit = Combo()->lineEdit();
    edit->setFocus();
    // Selecting everything before the Backspace makes the typed text replace the old text instead
    // of being added to it.
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (const QChar ch : text) {
      // The key code takes the upper-case character, as Qt's letter keys do, while the event text
      // carries the character as typed.
      QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
      QApplication::sendEvent(edit, &press);
    }
  }

  ScriptedDialogs dialogs;
  TVyberZvukuForm form;
};

TEST_F(VyberZvukuFormTest, ListsNoSoundAndTheBuiltInSoundsByNumber) {
  EXPECT_EQ(form.windowTitle().toStdString(), "Výběr zvuku");
  // 25 items: index 0 for no sound, then sounds 1 to 24, so an item's index is its sound number.
  ASSERT_EQ(Combo()->count(), 25);
  EXPECT_EQ(Combo()->itemText(0).toStdString(), "Není");
  EXPECT_EQ(Combo()->itemText(1).toStdString(), "Obsazeno");
  EXPECT_EQ(Combo()->itemText(19).toStdString(), "Smazání/Odstranění");
  EXPECT_EQ(Combo()->itemText(24).toStdString(), "Havárie");
}

TEST_F(VyberZvukuFormTest, SetSoundSelectsANumberedItemOrKeepsTheText) {
  struct Case {
    std::string text;
    int index;
    std::string shown;
    int sound;
  };
  // A number from 0 to 24 selects its item. Any other text leaves the index at -1 with the text
  // shown as given. `GetSound` reads that text as a number and gives 0 when it is not one, e.g.
  // "abc" → 0 but "-2" → -2.
  const std::vector<Case> cases = {
      {"3", 3, "Selhalo", 3}, {"0", 0, "Není", 0},  {"24", 24, "Havárie", 24}, {"30", -1, "30", 30},
      {"25", -1, "25", 25},   {"-2", -1, "-2", -2}, {"abc", -1, "abc", 0},     {"", -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    form.SetSound(QStringLiteral("5"));  // a previous choice must not linger
    form.SetSound(QString::fromStdString(c.text));
    EXPECT_EQ(Combo()->currentIndex(), c.index);
    EXPECT_EQ(Combo()->currentText().toStdString(), c.shown);
    EXPECT_EQ(form.GetSound(), c.sound);
  }
}

TEST_F(VyberZvukuFormTest, OkHandsBackTheChosenSoundAndCancelCloses) {
  form.SetSound(QStringLiteral("3"));
  // The callback runs while `exec` shows the form modally. Item 14 then OK (`BitBtn1`) accepts
  // with sound 14.
  NextDialog<TVyberZvukuForm> choose([this](TVyberZvukuForm*) {
    Combo()->setCurrentIndex(14);
    ClickButton("BitBtn1");
  });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_TRUE(choose.Seen());
  EXPECT_EQ(form.GetSound(), 14);

  NextDialog<TVyberZvukuForm> type([this](TVyberZvukuForm*) {
    TypeIntoCombo(QStringLiteral("30"));
    ClickButton("BitBtn1");
  });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  // "30" is past the last item, so nothing is selected, yet the typed number is still the result.
  EXPECT_EQ(Combo()->currentIndex(), -1);
  EXPECT_EQ(form.GetSound(), 30);

  // `BitBtn2` rejects the dialog, and neither path shows a message box.
  NextDialog<TVyberZvukuForm> cancel([this](TVyberZvukuForm*) { ClickButton("BitBtn2"); });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  EXPECT_TRUE(cancel.Seen());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(VyberZvukuFormTest, TypingAnItemsNameSelectsIt) {
  form.SetSound(QStringLiteral("1"));
  // "Ano" is an item's name, and typing it selects that item, sound 10. "Anon" matches none, so
  // the text stays, the index is -1, and the non-numeric text gives sound 0.
  TypeIntoCombo(QStringLiteral("Ano"));
  EXPECT_EQ(form.GetSound(), 10);
  TypeIntoCombo(QStringLiteral("Anon"));
  EXPECT_EQ(Combo()->currentIndex(), -1);
  EXPECT_EQ(Combo()->currentText().toStdString(), "Anon");
  EXPECT_EQ(form.GetSound(), 0);
}

// Shown on its own it takes its design place on the main window's monitor;
// an editor may place it next to its field for one showing.
TEST_F(VyberZvukuFormTest, OpensAtItsDesignPlaceOrWhereTheEditorPutsIt) {
  form.show();
  const QPoint design = form.pos();
  EXPECT_EQ(design, QPoint(560, 300));
  form.hide();
  // Moving the hidden form does not stick: the next showing returns to the design place.
  form.move(design + QPoint(40, 40));
  form.show();
  EXPECT_EQ(form.pos(), design);
  form.hide();

  form.PlaceNextTo(QPoint(120, 210));
  form.show();
  // The place from `PlaceNextTo` holds for this showing only; the one after goes back to the
  // design place.
  EXPECT_EQ(form.pos(), QPoint(120, 210));
  form.hide();
  form.show();
  EXPECT_EQ(form.pos(), design) << "only for the one showing";
  form.hide();
}

}  // namespace
