// The Text/Hex choice of every key field of the PN512 editor and the card
// wizard, clicked as the user clicks it: a choice is always made, picking
// the item already chosen keeps the content, and a conversion is checked as
// if the user had typed the new content.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <memory>
#include <string>

#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"

namespace {

using Wizard = TPruvodceVytvorenimKartyForm;

constexpr std::uint8_t kAddress = 42;

struct KeyField {
  const char* memo;
  const char* group;
};

constexpr KeyField kEditorFields[] = {
    {"CardKeyMemo", "CardKeyType"},    {"PevnaCastMemo", "PevnaCastType"},
    {"PevnaCipMemo", "PevnaCipGroup"}, {"CipKlicMemo", "CipKlicGroup"},
    {"AppKlicMemo", "AppKlicGroup"},   {"NovyKlicMemo", "NovyKlicGroup"},
};

constexpr KeyField kWizardFields[] = {
    {"CipKlicMemo", "CipKlicGroup"},
    {"AppKlicMemo", "AppKlicGroup"},
    {"NovyKlicMemo", "NovyKlicGroup"},
    {"PevnaCipMemo", "PevnaCipGroup"},
    {"NovyKlicKartyMemo", "NovyKlicKartyGroup"},
};

// The field's "Text" or "Hex" button.
QRadioButton* Item(QWidget* window, const KeyField& field, const char* item) {
  auto* button = window->findChild<QRadioButton*>(QString(field.group) + item);
  EXPECT_NE(button, nullptr) << field.group << item;
  return button;
}

// Empties the field and picks `item`, then types `text`.
void Enter(QWidget* window, const KeyField& field, const char* item, const std::string& text) {
  auto* memo = window->findChild<QPlainTextEdit*>(field.memo);
  memo->clear();
  Item(window, field, item)->click();
  memo->setPlainText(QString::fromStdString(text));
}

// The rules every key field keeps, on `window` where 24 bytes are its limit.
void ExpectChoiceRules(QWidget* window, const KeyField& field) {
  SCOPED_TRACE(field.memo);
  auto* memo = window->findChild<QPlainTextEdit*>(field.memo);
  auto* group = window->findChild<QGroupBox*>(field.group);
  ASSERT_NE(memo, nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_NE(KeyChoiceIndex(group), -1) << "neither Text nor Hex chosen";

  // The item already chosen, clicked again, converts nothing.
  Enter(window, field, "Hex", "01 02");
  Item(window, field, "Hex")->click();
  EXPECT_EQ(memo->toPlainText().toStdString(), "01 02");
  EXPECT_EQ(KeyChoiceIndex(group), 1);
  Enter(window, field, "Text", "1234");
  Item(window, field, "Text")->click();
  EXPECT_EQ(memo->toPlainText().toStdString(), "1234");
  EXPECT_EQ(KeyChoiceIndex(group), 0);

  // A text past the limit is coloured; in hex only its first 24 bytes stay,
  // which fit, and the colour goes with the conversion.
  Enter(window, field, "Text", std::string(30, 'k'));
  EXPECT_TRUE(KeyFieldShowsError(memo));
  Item(window, field, "Hex")->click();
  EXPECT_EQ(memo->toPlainText().toStdString(),
            "6B 6B 6B 6B 6B 6B 6B 6B \n6B 6B 6B 6B 6B 6B 6B 6B \n6B 6B 6B 6B 6B 6B 6B 6B\n");
  EXPECT_FALSE(KeyFieldShowsError(memo));
}

class KeyFieldChoiceTest
    : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 protected:
  void SetUp() override {
    ReaderEditorTest::SetUp();
    wizard = std::make_unique<Wizard>();
    PruvodceVytvorenimKartyForm = wizard.get();
    Add(dtCteckaPN512, kAddress);
    Open({NewAddedUnit(kAddress, dtCteckaPN512, "PN512")});
  }
  void TearDown() override {
    PruvodceVytvorenimKartyForm = nullptr;
    wizard.reset();
    ReaderEditorTest::TearDown();
  }

  std::unique_ptr<Wizard> wizard;
};

TEST_F(KeyFieldChoiceTest, EveryFieldOfTheEditorKeepsTheRules) {
  Find<QComboBox>("TypCipuCB")->setCurrentText("Desfire");
  for (const KeyField& field : kEditorFields) ExpectChoiceRules(editor.get(), field);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// The editor gives the wizard its chip tab's choices as they are.
TEST_F(KeyFieldChoiceTest, EveryFieldOfTheWizardOpenedFromTheEditorKeepsTheRules) {
  bool seen = false;
  NextDialog<Wizard> act([&](Wizard* shown) {
    seen = true;
    shown->findChild<QRadioButton*>("TypDesfireRB")->click();
    for (const KeyField& field : kWizardFields) ExpectChoiceRules(shown, field);
    shown->findChild<QPushButton*>("ZrustiBtn")->click();
  });
  Click("Pruvodce2Btn");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// The data length follows the fixed part's text also when a conversion
// brings the text.
TEST_F(KeyFieldChoiceTest, TheFixedPartsConversionToTextSetsTheDataLength) {
  const KeyField fixed{"PevnaCastMemo", "PevnaCastType"};
  Enter(editor.get(), fixed, "Hex", "41 42 C4 8D");
  Type("DelkaDatEdit", "0");
  Item(editor.get(), fixed, "Text")->click();
  EXPECT_EQ(Text("PevnaCastMemo"), "ABč");
  EXPECT_EQ(Text("DelkaDatEdit"), "4");
  // Back to hex leaves the length as the text gave it.
  Item(editor.get(), fixed, "Hex")->click();
  EXPECT_EQ(Text("PevnaCastMemo"), "41 42 C4 8D");
  EXPECT_EQ(Text("DelkaDatEdit"), "4");
}

}  // namespace
