// The card wizard: its paths forward and back, the readers of its pages, its
// buttons, and the PN512 editor giving it the chip tab and taking it back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "dialogs/VyberDnuUnit.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"

namespace {

using platform::ModalResult;
using Wizard = TPruvodceVytvorenimKartyForm;
using Key = Wizard::KeyBlock;

constexpr std::uint8_t kAddress = 42;

// Copies the bytes into a zeroed KeyBlock, so KeyOf({7}) is 7 followed by zeros; it must not be
// given more bytes than a KeyBlock holds.
Key KeyOf(std::vector<std::uint8_t> bytes) {
  Key key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// Both dialogs are installed as globals in SetUp; the editor is opened only by tests that call
// OpenEditor.
class PruvodceTest : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 protected:
  void SetUp() override {
    ReaderEditorTest::SetUp();
    wizard = std::make_unique<Wizard>();
    PruvodceVytvorenimKartyForm = wizard.get();
    days = std::make_unique<TVyberDnuForm>();
    VyberDnuForm = days.get();
  }
  void TearDown() override {
    // The globals are cleared before the forms they point to are destroyed.
    PruvodceVytvorenimKartyForm = nullptr;
    VyberDnuForm = nullptr;
    wizard.reset();
    days.reset();
    ReaderEditorTest::TearDown();
  }

  // The editor on a listed PN512 reader.
  void OpenEditor() {
    Add(dtCteckaPN512, kAddress);
    Open({NewAddedUnit(kAddress, dtCteckaPN512, "PN512")});
  }

  template <typename T>
  T* W(const char* name) {
    T* control = wizard->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // A multi-line field is tried first, then a line edit.
  void WType(const char* name, const std::string& text) {
    if (auto* memo = wizard->findChild<QPlainTextEdit*>(name)) {
      memo->setPlainText(QString::fromStdString(text));
    } else {
      W<QLineEdit>(name)->setText(QString::fromStdString(text));
    }
  }
  std::string WText(const char* name) {
    if (auto* memo = wizard->findChild<QPlainTextEdit*>(name)) return memo->toPlainText().toStdString();
    return W<QLineEdit>(name)->text().toStdString();
  }
  void WClick(const char* button) { W<QPushButton>(button)->click(); }
  void Choose(const char* radio) { W<QRadioButton>(radio)->click(); }
  // The values a chip tab gives the wizard, so that every page reads.
  void FillNumbers() {
    // Every number is inside its range, with hours and range at their ends, and the days "1234567"
    // allow all seven days, so every page reads without a message.
    const std::pair<const char*, const char*> values[] = {
        {"CisloAplikaceEdit", "1"}, {"OdHodEdit", "0"},    {"OdMinEdit", "0"},
        {"DoHodEdit", "23"},        {"DoMinEdit", "59"},   {"RozsahOdEdit", "0"},
        {"RozsahDoEdit", "65535"},  {"PovoleneDnyEdit", "1234567"},
    };
    for (const auto& [name, text] : values) WType(name, text);
  }
  // A click on a page tab, as the user makes it.
  void ClickTab(int page) { W<QTabWidget>("PageControl1")->setCurrentIndex(page - 1); }

  std::unique_ptr<Wizard> wizard;
  std::unique_ptr<TVyberDnuForm> days;
};

// ---- Paths -----------------------------------------------------------------------------------

TEST_F(PruvodceTest, EachChipTypeHasItsPathForwardAndBack) {
  // Mifare skips pages 2 and 8, and Desfire visits all ten.
  const struct {
    const char* type;
    std::vector<int> path;
  } cases[] = {
      {"TypMifareRB", {1, 3, 4, 5, 6, 7, 9, 10}},
      {"TypDesfireRB", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    FillNumbers();
    Choose(c.type);
    wizard->ShowPage(Wizard::kTypCipu);
    std::vector<int> forward{wizard->CurrentPage()};
    // Walking stops when "Další" leaves the page unchanged; the bound of 12 ends the loop if it
    // never stops.
    for (int step = 0; step < 12; ++step) {
      WClick("DalsiBtn");
      if (wizard->CurrentPage() == forward.back()) break;
      forward.push_back(wizard->CurrentPage());
    }
    EXPECT_EQ(forward, c.path) << c.type;
    std::vector<int> back{wizard->CurrentPage()};
    for (int step = 0; step < 12; ++step) {
      WClick("ZpetBtn");
      if (wizard->CurrentPage() == back.back()) break;
      back.push_back(wizard->CurrentPage());
    }
    // Walking back by "Zpět" must visit the same pages in reverse order.
    EXPECT_EQ(back, std::vector<int>(c.path.rbegin(), c.path.rend())) << c.type;
  }
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(PruvodceTest, WithoutAChipTypeThePageStaysAndNextIsDisabled) {
  FillNumbers();
  // With no type, "Další" is disabled and a one-second timer runs; choosing a type enables it
  // again and stops the timer.
  Choose("NevimTypRB");
  EXPECT_FALSE(W<QPushButton>("DalsiBtn")->isEnabled());
  EXPECT_TRUE(wizard->Timer1->isActive());
  EXPECT_EQ(wizard->Timer1->interval(), 1000);
  WClick("DalsiBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kTypCipu);
  // Pages whose neighbours depend on the type go nowhere either.
  wizard->ShowPage(Wizard::kPovoleni);
  // The button is enabled by force, to show that the page itself refuses to move while no type is
  // chosen.
  W<QPushButton>("DalsiBtn")->setEnabled(true);
  WClick("DalsiBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kPovoleni);
  wizard->ShowPage(Wizard::kKlicAplikace);
  WClick("ZpetBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kKlicAplikace);

  Choose("TypDesfireRB");
  EXPECT_TRUE(W<QPushButton>("DalsiBtn")->isEnabled());
  EXPECT_FALSE(wizard->Timer1->isActive());
}

TEST_F(PruvodceTest, ATabClickHidesTheLabelsAndTheLastPageCompletes) {
  // ShowPage leaves both labels as they are; only a tab click hides them, and reaching the last
  // page by tab sets Completed.
  W<QLabel>("KlicZmenenLabel")->show();
  W<QLabel>("ZaznamVytvorenLabel")->show();
  wizard->ShowPage(Wizard::kJmeno);  // as "Další" or "Zpět" shows a page
  EXPECT_FALSE(W<QLabel>("KlicZmenenLabel")->isHidden());
  EXPECT_FALSE(wizard->Completed);
  ClickTab(Wizard::kOmezeni);
  EXPECT_TRUE(W<QLabel>("KlicZmenenLabel")->isHidden());
  EXPECT_TRUE(W<QLabel>("ZaznamVytvorenLabel")->isHidden());
  EXPECT_FALSE(wizard->Completed);
  ClickTab(Wizard::kVytvoreni);
  EXPECT_TRUE(wizard->Completed);
}

TEST_F(PruvodceTest, NextOnTheNamePageCompletes) {
  Choose("TypMifareRB");
  wizard->ShowPage(Wizard::kJmeno);
  WClick("DalsiBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kVytvoreni);
  EXPECT_TRUE(wizard->Completed);
}

// ---- Readers of the pages ----------------------------------------------------------------

TEST_F(PruvodceTest, EmptyApplicationKeysReadByChipTypeAndChoice) {
  // An empty Mifare key read as Text becomes the six-FF transport key, while Hex, or any Desfire
  // key, reads as all zeros.
  const Key transport = KeyOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const struct {
    const char* type;
    int choice;  // 0 Text, 1 Hex
    Key read;
  } cases[] = {
      {"TypMifareRB", 0, transport},
      {"TypMifareRB", 1, Key{}},
      {"TypDesfireRB", 0, Key{}},
  };
  for (const auto& c : cases) {
    FillNumbers();
    Choose(c.type);
    // The 9 placed in both keys beforehand shows that reading overwrites them.
    wizard->AppKey = wizard->NewAppKey = KeyOf({9});
    for (const char* group : {"AppKlicGroup", "NovyKlicGroup"}) {
      SetKeyChoiceIndex(W<QGroupBox>(group), c.choice);
    }
    WType("AppKlicMemo", "");
    WType("NovyKlicMemo", "");
    wizard->ShowPage(Wizard::kKlicAplikace);
    // Two clicks read page 3 and then the new application key page, ending on the fixed part page.
    WClick("DalsiBtn");
    WClick("DalsiBtn");
    EXPECT_EQ(wizard->CurrentPage(), Wizard::kPevnaCast) << c.type << c.choice;
    EXPECT_EQ(wizard->AppKey, c.read) << c.type << c.choice;
    EXPECT_EQ(wizard->NewAppKey, c.read) << c.type << c.choice;
  }
}

TEST_F(PruvodceTest, ABadApplicationNumberKeepsPageThreeEvenWithAGoodKey) {
  FillNumbers();
  Choose("TypMifareRB");
  SetKeyChoiceIndex(W<QGroupBox>("AppKlicGroup"), 1);
  WType("AppKlicMemo", "A1 A2 A3 A4 A5 A6");
  // 16777216 is one past 2^24 - 1, so the page stays, AppNumber keeps 5, and only the number's
  // message is shown, even though the key reads.
  WType("CisloAplikaceEdit", "16777216");
  wizard->AppNumber = 5;
  wizard->ShowPage(Wizard::kKlicAplikace);
  dialogs.AnswerNext(ModalResult::mrOK);
  WClick("DalsiBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kKlicAplikace);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba - Čislo aplikace (0-16777215)"});
  EXPECT_EQ(wizard->AppNumber, 5);

  dialogs.Clear();
  // A leading $ reads as hex, so "$0A1B2C" gives 0x0A1B2C, and the key is read as the page goes
  // on.
  WType("CisloAplikaceEdit", "$0A1B2C");
  WClick("DalsiBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kNovyKlicApp);
  EXPECT_EQ(wizard->AppNumber, 0x0A1B2C);
  EXPECT_EQ(wizard->AppKey, KeyOf({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
}

TEST_F(PruvodceTest, AKeyThatDoesNotReadKeepsThePageAndTheOldValue) {
  FillNumbers();
  Choose("TypDesfireRB");
  wizard->CardKey = KeyOf({7});
  SetKeyChoiceIndex(W<QGroupBox>("CipKlicGroup"), 1);
  // "0G" is not hex, so CardKey keeps the 7 it held before.
  WType("CipKlicMemo", "01 0G");
  wizard->ShowPage(Wizard::kKlicCipu);
  dialogs.AnswerNext(ModalResult::mrOK);
  WClick("DalsiBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kKlicCipu);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba - Přístupový klíč ke kartě (hex)"});
  EXPECT_EQ(wizard->CardKey, KeyOf({7}));
}

TEST_F(PruvodceTest, TheLimitsPageReadsInOrderAndTheDaysFromAnyText) {
  Choose("TypMifareRB");
  const struct {
    const char* days;
    std::int32_t mask;
  } cases[] = {{"1357", 0x55}, {"", 0}, {"x7 1", 0x41}, {"1234567", 0x7F}};
  for (const auto& c : cases) {
    FillNumbers();
    WType("PovoleneDnyEdit", c.days);
    wizard->ShowPage(Wizard::kOmezeni);
    WClick("DalsiBtn");
    EXPECT_EQ(wizard->CurrentPage(), Wizard::kPovoleni) << c.days;
    EXPECT_EQ(wizard->DaysMask, c.mask) << c.days;
  }
  EXPECT_EQ(wizard->ToHour, 23);
  EXPECT_EQ(wizard->RangeTo, 65535);

  // The first bad field stops the page.
  WType("OdMinEdit", "60");
  WType("RozsahDoEdit", "65536");
  wizard->ShowPage(Wizard::kOmezeni);
  dialogs.AnswerNext(ModalResult::mrOK);
  WClick("DalsiBtn");
  EXPECT_EQ(wizard->CurrentPage(), Wizard::kOmezeni);
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Chyba - Časové omezení vstupu od (minut) (0-59)"});
}

// Each number a page reads: its first and last values go on, one past each
// end keeps the page with the field's message.
TEST_F(PruvodceTest, EachNumberTakesBothEndsAndRefusesOnePastEach) {
  Choose("TypMifareRB");
  const struct {
    const char* edit;
    int page;
    const char* first;
    const char* last;
    std::int32_t lastValue;
    const char* below;
    const char* above;
    const char* message;
    // A pointer to the wizard member that the field is read into.
    std::int32_t Wizard::*field;
  } cases[] = {
      {"CisloAplikaceEdit", Wizard::kKlicAplikace, "0", "16777215", 16777215, "-1", "16777216",
       "Chyba - Čislo aplikace (0-16777215)", &Wizard::AppNumber},
      {"OdHodEdit", Wizard::kOmezeni, "0", "24", 24, "-1", "25",
       "Chyba - Časové omezení vstupu od (hodin) (0-24)", &Wizard::FromHour},
      {"OdMinEdit", Wizard::kOmezeni, "0", "59", 59, "-1", "60",
       "Chyba - Časové omezení vstupu od (minut) (0-59)", &Wizard::FromMinute},
      {"DoHodEdit", Wizard::kOmezeni, "0", "24", 24, "-1", "25",
       "Chyba - Časové omezení vstupu do (hodin) (0-24)", &Wizard::ToHour},
      {"DoMinEdit", Wizard::kOmezeni, "0", "59", 59, "-1", "60",
       "Chyba - Časové omezení vstupu do (minut) (0-59)", &Wizard::ToMinute},
      {"RozsahOdEdit", Wizard::kOmezeni, "0", "65535", 65535, "-1", "65536",
       "Chyba - Rozsah od (0-65535)", &Wizard::RangeFrom},
      {"RozsahDoEdit", Wizard::kOmezeni, "0", "65535", 65535, "-1", "65536",
       "Chyba - Rozsah do (0-65535)", &Wizard::RangeTo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    // The limits page goes on to the permissions page, and the application number page goes on to
    // the new application key page.
    const int next = c.page == Wizard::kOmezeni ? Wizard::kPovoleni : Wizard::kNovyKlicApp;
    for (const auto& [text, value] : {std::pair{c.first, 0}, std::pair{c.last, c.lastValue}}) {
      FillNumbers();
      WType(c.edit, text);
      // -5 is outside every range, so a value found afterwards can only have been written by the
      // read.
      wizard.get()->*c.field = -5;
      dialogs.Clear();
      wizard->ShowPage(c.page);
      WClick("DalsiBtn");
      EXPECT_TRUE(dialogs.Boxes().empty()) << text << ::testing::PrintToString(dialogs.Texts());
      EXPECT_EQ(wizard->CurrentPage(), next) << text;
      EXPECT_EQ(wizard.get()->*c.field, value) << text;
    }
    for (const char* text : {c.below, c.above}) {
      FillNumbers();
      WType(c.edit, text);
      dialogs.Clear();
      dialogs.AnswerNext(ModalResult::mrOK);
      wizard->ShowPage(c.page);
      WClick("DalsiBtn");
      EXPECT_EQ(wizard->CurrentPage(), c.page) << text;
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message}) << text;
    }
  }
}

// ---- Buttons -------------------------------------------------------------------------------

TEST_F(PruvodceTest, IHaveABlankChipEmptiesTheKeyAsText) {
  SetKeyChoiceIndex(W<QGroupBox>("CipKlicGroup"), 1);
  WType("CipKlicMemo", "01 02");
  W<QComboBox>("AuthenticationSchemeCipCB")->setCurrentIndex(2);
  W<QComboBox>("AuthenticationKeyCipCB")->setCurrentIndex(3);
  // The button empties the card key, switches it to Text, and resets scheme and key to "Základní"
  // and "DES".
  WClick("MamPrazdnyCipBtn");
  EXPECT_EQ(WText("CipKlicMemo"), "");
  EXPECT_EQ(KeyChoiceIndex(W<QGroupBox>("CipKlicGroup")), 0);
  EXPECT_EQ(W<QComboBox>("AuthenticationSchemeCipCB")->currentText(), "Základní");
  EXPECT_EQ(W<QComboBox>("AuthenticationKeyCipCB")->currentText(), "DES");

  SetKeyChoiceIndex(W<QGroupBox>("AppKlicGroup"), 1);
  WType("AppKlicMemo", "01 02");
  WClick("MamPrazdnyCipBtn1");
  EXPECT_EQ(WText("AppKlicMemo"), "");
  EXPECT_EQ(KeyChoiceIndex(W<QGroupBox>("AppKlicGroup")), 0);
}

// The editor's card key, Hex "41 42 43", arrives as the same text with Hex chosen, and the Text
// fixed part arrives as "AABB" with Text chosen; neither is converted to the wizard's earlier
// choice.
TEST_F(PruvodceTest, SameAsTheReaderCopiesTheComparisonFieldsWithoutConverting) {
  OpenEditor();
  SetKeyChoiceIndex(Find<QGroupBox>("CardKeyType"), 1);
  Type("CardKeyMemo", "41 42 43");
  SetKeyChoiceIndex(Find<QGroupBox>("PevnaCastType"), 0);
  Type("PevnaCastMemo", "AABB");
  SetKeyChoiceIndex(W<QGroupBox>("NovyKlicGroup"), 0);
  SetKeyChoiceIndex(W<QGroupBox>("PevnaCipGroup"), 1);
  WClick("StejneJakoVeCtecceBtn");
  WClick("StejneJakoVeCtecceBtn1");
  EXPECT_EQ(WText("NovyKlicMemo"), "41 42 43");
  EXPECT_EQ(KeyChoiceIndex(W<QGroupBox>("NovyKlicGroup")), 1);
  EXPECT_EQ(WText("PevnaCipMemo"), "AABB");
  EXPECT_EQ(KeyChoiceIndex(W<QGroupBox>("PevnaCipGroup")), 0);
}

TEST_F(PruvodceTest, TheCardKeyChoiceConvertsOnlyItsOwnField) {
  SetKeyChoiceIndex(W<QGroupBox>("NovyKlicKartyGroup"), 0);
  SetKeyChoiceIndex(W<QGroupBox>("NovyKlicGroup"), 0);
  WType("NovyKlicKartyMemo", "ABC");
  WType("NovyKlicMemo", "ABC");
  // Converting "ABC" to hex gives "41 42 43"; the similarly named NovyKlicMemo keeps its text.
  W<QRadioButton>("NovyKlicKartyGroupHex")->click();
  EXPECT_EQ(WText("NovyKlicKartyMemo"), "41 42 43");
  EXPECT_EQ(WText("NovyKlicMemo"), "ABC");
}

TEST_F(PruvodceTest, TheDaysButtonWritesTheDaysTickedInOrder) {
  WType("PovoleneDnyEdit", "7 1");
  std::array<bool, 7> offered{};
  // The dialog is offered the days 7 and 1 from the edit; after days 2, 5 and 7 are ticked, they
  // are written back in ascending order as "257".
  NextDialog<TVyberDnuForm> answer([&](TVyberDnuForm* dialog) {
    for (int day = 1; day <= 7; ++day) {
      auto* box = dialog->findChild<QCheckBox*>(QString("CheckBox%1").arg(day));
      offered[static_cast<std::size_t>(day - 1)] = box->isChecked();
      box->setChecked(day == 2 || day == 5 || day == 7);
    }
    dialog->findChild<QPushButton*>("BitBtn1")->click();
  });
  WClick("NastavOtevDnyBtn");
  EXPECT_TRUE(answer.Seen());
  EXPECT_EQ(offered, (std::array<bool, 7>{true, false, false, false, false, false, true}));
  EXPECT_EQ(WText("PovoleneDnyEdit"), "257");
}

TEST_F(PruvodceTest, HelpOpensThePageOfTheTabShown) {
  // Both clicks find no help file; the message names the page shown, first the chip type page and
  // then the card key page.
  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrOK);
  WClick("HelpBtn");
  wizard->ShowPage(Wizard::kKlicCipu);
  WClick("HelpBtn");
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{"Není soubor s nápovědou:CteckaPN512/Pruvodce/Typ čipu.html",
                                      "Není soubor s nápovědou:CteckaPN512/Pruvodce/Klíč k čipu.html"}));
}

// ---- The editor's "Průvodce" -----------------------------------------------------------------

TEST_F(PruvodceTest, TheEditorFillsTheWizardAndTakesBackWhatACompletedWizardHolds) {
  OpenEditor();
  SetKeyChoiceIndex(Find<QGroupBox>("CipKlicGroup"), 1);
  Type("CipKlicMemo", "01 02 03");
  SetKeyChoiceIndex(Find<QGroupBox>("PevnaCipGroup"), 0);
  Type("PevnaCipMemo", "Pevná");
  Find<QComboBox>("AuthenticationKeyCipCB")->setCurrentIndex(3);
  Find<QComboBox>("AuthenticationSchemeCipCB")->setCurrentIndex(1);
  Find<QComboBox>("AuthenticationKeyNewCB")->setCurrentIndex(2);
  Type("CisloAplikaceEdit", "77");
  Type("RozsahOdEdit", "5");
  Type("JmenoUzivateleEdit", "Jiří Novák");
  auto* mask = Find<QTableWidget>("MaskaSG");
  mask->item(4, 0)->setText("Sklad");
  mask->item(4, 1)->setText("0");
  // A wizard left on a later page and marked completed is reset by the editor to the first page
  // and to not completed.
  wizard->ShowPage(Wizard::kOmezeni);
  wizard->Completed = true;

  bool checked = false;
  NextDialog<Wizard> act([&](Wizard* shown) {
    checked = true;
    EXPECT_EQ(shown->CurrentPage(), Wizard::kTypCipu);
    EXPECT_EQ(shown->ReaderAddress, kAddress);
    EXPECT_FALSE(shown->Completed);
    EXPECT_EQ(WText("CipKlicMemo"), "01 02 03");
    EXPECT_EQ(KeyChoiceIndex(W<QGroupBox>("CipKlicGroup")), 1);
    EXPECT_EQ(WText("PevnaCipMemo"), "Pevná");
    EXPECT_EQ(KeyChoiceIndex(W<QGroupBox>("PevnaCipGroup")), 0);
    EXPECT_EQ(W<QComboBox>("AuthenticationKeyCipCB")->currentIndex(), 3);
    EXPECT_EQ(W<QComboBox>("AuthenticationSchemeCipCB")->currentIndex(), 1);
    EXPECT_EQ(W<QComboBox>("AuthenticationKeyNewCB")->currentIndex(), 2);
    EXPECT_EQ(WText("CisloAplikaceEdit"), "77");
    EXPECT_EQ(WText("RozsahOdEdit"), "5");
    // 23 is the editor's value for the field, which was not typed here.
    EXPECT_EQ(WText("DoHodEdit"), "23");
    EXPECT_EQ(WText("JmenoEdit"), "Jiří Novák");
    auto* grid = W<QTableWidget>("MaskaSG");
    EXPECT_EQ(grid->item(4, 0)->text(), "Sklad");
    EXPECT_EQ(grid->item(4, 1)->text(), "0");
    EXPECT_EQ(grid->item(5, 1)->text(), "1");

    Choose("TypDesfireRB");
    WType("PevnaCipMemo", "Jiná");
    WType("OdHodEdit", "7");
    WType("CisloAplikaceEdit", "99");
    W<QComboBox>("AuthenticationKeyNewCB")->setCurrentIndex(0);
    WType("JmenoEdit", "Karta 09");
    grid->item(4, 1)->setText("1");
    ClickTab(Wizard::kVytvoreni);
    WClick("ZrustiBtn");
  });
  Click("Pruvodce2Btn");
  ASSERT_TRUE(checked);
  // The fixed part, hour, name and mask come back from the completed wizard.
  EXPECT_EQ(Text("PevnaCipMemo"), "Jiná");
  EXPECT_EQ(Text("CipKlicMemo"), "01 02 03");
  EXPECT_EQ(Text("OdHodEdit"), "7");
  EXPECT_EQ(Text("JmenoUzivateleEdit"), "Karta 09");
  EXPECT_EQ(mask->item(4, 1)->text(), "1");
  // Not taken back.
  EXPECT_EQ(Text("CisloAplikaceEdit"), "77");
  EXPECT_EQ(Find<QComboBox>("AuthenticationKeyNewCB")->currentIndex(), 2);
  // Set by the chip type.
  EXPECT_EQ(Text("TypCipuCB"), "Desfire");
  // Choosing Desfire sets these chip fields in the editor.
  const std::pair<const char*, const char*> set[] = {{"CipAddressEdit", "0"},
                                                     {"FileCipEdit", "1"},
                                                     {"KeyCipEdit", "0"},
                                                     {"PocetKlicuCipEdit", "1"},
                                                     {"MeneneCisloKliceEdit", "0"}};
  for (const auto& [edit, text] : set) EXPECT_EQ(Text(edit), text) << edit;
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(PruvodceTest, AMifareWizardSetsAddressFourAndAnUnfinishedOneGivesNothingBack) {
  OpenEditor();
  Type("JmenoUzivateleEdit", "Původní");
  // Cancelling before the last page counts as unfinished, so the name typed in the wizard does not
  // reach the editor.
  NextDialog<Wizard> unfinished([&](Wizard*) {
    WType("JmenoEdit", "Jiné");
    WClick("ZrustiBtn");
  });
  Click("PruvodceBtn");
  ASSERT_TRUE(unfinished.Seen());
  EXPECT_EQ(Text("JmenoUzivateleEdit"), "Původní");

  // Mifare replaces the typed chip address 9 with 4.
  Type("CipAddressEdit", "9");
  NextDialog<Wizard> finished([&](Wizard*) {
    Choose("TypMifareRB");
    ClickTab(Wizard::kVytvoreni);
    WClick("ZrustiBtn");
  });
  Click("Pruvodce2Btn");
  ASSERT_TRUE(finished.Seen());
  EXPECT_EQ(Text("TypCipuCB"), "Mifare");
  EXPECT_EQ(Text("CipAddressEdit"), "4");
}

TEST_F(PruvodceTest, GridsOfDifferentSizesOpenNoWizard) {
  OpenEditor();
  // A mask of 119 rows does not match the editor's mask, so a warning appears and the wizard does
  // not open.
  W<QTableWidget>("MaskaSG")->setRowCount(119);
  dialogs.AnswerNext(ModalResult::mrOK);
  NextDialog<Wizard> never([](Wizard* shown) { shown->reject(); });
  Click("Pruvodce2Btn");
  EXPECT_FALSE(never.Seen());
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "neshodné masky");
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Chyba programátora");
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
}

TEST_F(PruvodceTest, WithoutASelectedLineTheWizardStaysClosed) {
  Add(dtCteckaPN512, kAddress);
  // With -1, no line is selected in the list, so the wizard stays closed without a message.
  Open({NewAddedUnit(kAddress, dtCteckaPN512, "PN512")}, -1);
  NextDialog<Wizard> never([](Wizard* shown) { shown->reject(); });
  Click("Pruvodce2Btn");
  EXPECT_FALSE(never.Seen());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
