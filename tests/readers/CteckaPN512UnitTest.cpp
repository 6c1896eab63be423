// The PN512 reader's window against simulated readers: the image read and
// written whole, the address moved by the closing block, the failures, the
// checks of "Změnit" and the ".Ctecka" file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "editing/Login.h"
#include "dialogs/VlastnostiUnit.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "data/KeyFields.h"
#include "data/PN512Image.h"
#include "platform/BuiltInDefaults.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "data/ReaderImage.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

constexpr std::uint8_t kAddress = 42;
constexpr std::uint8_t kWriteBlocks = 14;

CodeTableArray OtherTable() {
  CodeTableArray table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return table;
}

// A reader as a site has it: an enciphered one with the site's password and
// table, or a plain-session one with a password and table of its own.
struct ReaderSetUp {
  const char* name;
  bool enciphered;
  std::string password;
  CodeTableArray table;
};

ReaderSetUp SiteReader() {
  return {"Enciphered", true, platform::DefaultPassword(), platform::DefaultCodeTableBytes()};
}
ReaderSetUp PlainReader() {
  return {"Plain", false, "jine-heslo", OtherTable()};
}

class CteckaPN512Test : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 protected:
  std::shared_ptr<sim::SimUnit> Reader(const ReaderSetUp& setUp, std::uint8_t address = kAddress) {
    auto unit = Add(dtCteckaPN512, address);
    unit->SetEncipheredSession(setUp.enciphered);
    unit->Memory().Write(MemorySpace::Flash, 0,
                         sim::Pn512Image(address, setUp.password, setUp.table, "Vchod PN512"));
    return unit;
  }
  static TSeznamZarizeni Entry(std::int32_t id, const ReaderSetUp& setUp) {
    TSeznamZarizeni entry = NewAddedUnit(id, dtCteckaPN512, "PN512 " + std::to_string(id));
    entry.Heslo = setUp.password;
    entry.CodeTable = setUp.table;
    auto& record = std::get<TCteckaPN512>(entry.DataZarizeni);
    record.Heslo = setUp.password;
    record.CodeTable = setUp.table;
    return entry;
  }

  // The pop-up menu's item, as if the menu was opened on `grid`.
  void Menu(const char* grid, const char* item) {
    editor->PopupComponent = Find<QTableWidget>(grid);
    editor->findChild<QAction*>(item)->trigger();
  }
  void ClickCell(const char* grid, int row, int column) {
    emit Find<QTableWidget>(grid)->cellClicked(row, column);
  }
  std::string Cell(const char* grid, int row, int column) {
    const QTableWidgetItem* item = Find<QTableWidget>(grid)->item(row, column);
    return item ? item->text().toStdString() : "";
  }
  QWidget* FrontTab() { return Find<QTabWidget>("PageControl1")->currentWidget(); }

  // The command-14 blocks the PC sent: the unit each went to and its address.
  std::vector<std::pair<std::uint8_t, std::uint32_t>> FlashBlocks() const {
    std::vector<std::pair<std::uint8_t, std::uint32_t>> seen;
    for (const auto& sent : configurator->BusPackets()) {
      const sim::Packet& p = sent.packet;
      if (p.size() >= 9 && p[5] == kWriteBlocks) seen.emplace_back(p[1], p[6] | (p[7] << 8));
    }
    return seen;
  }
};

// ---- The image read and written ---------------------------------------------------------

class CteckaPN512SessionTest : public CteckaPN512Test,
                               public ::testing::WithParamInterface<ReaderSetUp> {};

TEST_P(CteckaPN512SessionTest, ReadShowsTheImageAndWriteLeavesTheHandWrittenImage) {
  const ReaderSetUp& setUp = GetParam();
  auto unit = Reader(setUp);
  Open({Entry(kAddress, setUp), Entry(43, setUp)});
  const TSeznamZarizeni before = UnitList[0];

  Click("ReadButton");

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(editor->LoginLevel, setUp.enciphered ? 2 : 1);
  EXPECT_EQ(Text("OznamovatEdit"), "7");
  EXPECT_EQ(Text("TypOznameniCB"), "Data");
  EXPECT_EQ(Text("ZpravaZJednotkyCB"), "Data pro potvrzení");
  EXPECT_EQ(Text("CasReleEdit"), "5.0");
  EXPECT_EQ(Text("HlasitostEdit"), "255");
  EXPECT_EQ(Text("AutoBeepEdit"), "0.00");
  EXPECT_EQ(Text("DefaultLEDCB"), "Zelená");
  EXPECT_EQ(Text("UsporadaniEdit"), "1,2,3,4,5,6,7,8");
  EXPECT_EQ(Text("ZmenaLEDEdit"), "1,2,3");
  EXPECT_EQ(Text("HesloEdit"), setUp.password);
  EXPECT_EQ(Text("PopisEdit"), "Vchod PN512");
  EXPECT_EQ(Text("ZarizeniEdit1"), "12");
  EXPECT_EQ(Text("PrikazCB1"), "brControl (1)");
  EXPECT_EQ(Text("OpenByteIDEdit"), "03");
  EXPECT_EQ(Text("AutoOpenEdit"), "0.0");
  EXPECT_EQ(Text("DesfireAppIDEdit"), "1");
  EXPECT_EQ(Text("AuthenticationSchemeCB"), "AES");
  EXPECT_EQ(Text("AuthenticationKeyCB"), "AES");
  EXPECT_EQ(Text("PevnaCastMemo"), "Prumyslova");
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("PevnaCastType")), 0);
  EXPECT_EQ(Text("O_CisloEdit"), "12");
  EXPECT_EQ(Cell("PovoleniSG", 119, 1), "1");
  EXPECT_TRUE(Find<QCheckBox>("OdeslatIDCB")->isChecked());
  EXPECT_EQ(UnitList[0], before) << "a read only fills the window";
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Čtu data"});
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());

  Type("CasReleEdit", "3.5");
  Type("PopisEdit", "Vchod");
  Type("ZpravaOtevreniEdit", "04 0A FF 08 00 01 02 03");
  Menu("PovoleniSG", "ZrusitVechnaPovoleniMI");
  ClickCell("PovoleniSG", 0, 1);
  progress.Clear();

  Click("WriteButton");

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  Bytes expected = sim::Pn512Image(kAddress, setUp.password, setUp.table, "Vchod");
  expected[260] = 0x23;
  expected[261] = 0x00;
  const Bytes message = {0x04, 0x0A, 0xFF, 0x08, 0x00, 0x01, 0x02, 0x03};
  std::copy(message.begin(), message.end(), expected.begin() + 285);
  expected[374] = 0x01;
  std::fill(expected.begin() + 375, expected.begin() + 389, 0);
  std::fill(expected.begin() + 462, expected.end(), 0);  // no setting: written as zeros
  EXPECT_BYTES(expected, unit->Memory().Read(MemorySpace::Flash, 0, 480));
  EXPECT_EQ(unit->Address(), kAddress);
  TCteckaPN512 written;
  UnpackPN512Image(written, expected);
  EXPECT_EQ(Record(), written) << "the entry holds what the window shows";
  EXPECT_EQ(UnitList[0].Popis, "Vchod");
  EXPECT_EQ(UnitList[0].CodeTable, setUp.table);
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Zapisuji zařízení"});
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

INSTANTIATE_TEST_SUITE_P(Readers, CteckaPN512SessionTest,
                         ::testing::Values(SiteReader(), PlainReader()), kCaseName);

TEST_F(CteckaPN512Test, ANewAddressGoesInTheImageAndTheClosingBlockIsAnsweredFromIt) {
  auto unit = Reader(SiteReader());
  Open({Entry(kAddress, SiteReader())});
  Type("IDEdit", "50");

  Click("WriteButton");

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const auto blocks = FlashBlocks();
  ASSERT_EQ(blocks.size(), 16u) << "15 blocks and the closing one";
  for (std::size_t k = 0; k < 15; ++k) {
    EXPECT_EQ(blocks[k], (std::pair<std::uint8_t, std::uint32_t>{kAddress, 32 * k}));
  }
  EXPECT_EQ(blocks.back(), (std::pair<std::uint8_t, std::uint32_t>{kAddress, 0}));
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Flash, 256, 1), Bytes{50});
  EXPECT_EQ(unit->Address(), 50);
  EXPECT_EQ(UnitList[0].ID, 50);
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  EXPECT_NE(form->Vypis->item(0)->text().indexOf("50"), -1);
}

TEST_F(CteckaPN512Test, AWriteRunsUnderTheReadersTableAndGivesTheEntryTheTableWritten) {
  auto unit = Reader(SiteReader());
  Open({Entry(kAddress, SiteReader())});
  // A table loaded in the window ("Šifrovací tabulka", a settings file).
  CurrentCodeTable = OtherTable();

  Click("WriteButton");

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const CodeTableArray table = OtherTable();
  const Bytes other(table.begin(), table.end());
  EXPECT_BYTES(other, unit->Memory().Read(MemorySpace::Flash, 0, 256));
  EXPECT_EQ(UnitList[0].CodeTable, OtherTable());
  EXPECT_EQ(Record().CodeTable, OtherTable());

  // The next read logs in and deciphers under the table the reader now holds.
  Type("OznamovatEdit", "99");
  Click("ReadButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("OznamovatEdit"), "7");
}

TEST_F(CteckaPN512Test, ChangeWithoutASelectedLineSaysSoAndClosesTheWindow) {
  Open({Entry(kAddress, SiteReader())});

  ChangeWithoutSelection();

  EXPECT_FALSE(editor->ChangesAccepted);
}

TEST_F(CteckaPN512Test, AComboShowsANumberPastItsItemsAsText) {
  Open({Entry(kAddress, SiteReader())});
  auto* combo = Find<QComboBox>("SifrovaniCB");
  ShowComboValue(combo, 4);
  EXPECT_EQ(combo->currentText().toStdString(), "Konfigurace");
  ShowComboValue(combo, 5);
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(combo->currentText().toStdString(), "5");
}

// ---- Failures -----------------------------------------------------------------------------

struct Failure {
  const char* name;
  std::function<void(sim::SimUnit&)> arrange;
  const char* newId;  // typed before the button; empty: the entry's own
  const char* button;
  const char* message;
  std::int32_t entryIdAfter;
};

class CteckaPN512FailureTest : public CteckaPN512Test,
                               public ::testing::WithParamInterface<Failure> {};

TEST_P(CteckaPN512FailureTest, SaysWhatWentWrongAndGivesTheWindowBack) {
  const Failure& f = GetParam();
  auto unit = Reader(SiteReader());
  Open({Entry(kAddress, SiteReader())});
  Type("OznamovatEdit", "99");
  if (*f.newId) Type("IDEdit", f.newId);
  f.arrange(*unit);
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click(f.button);

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{f.message});
  EXPECT_EQ(dialogs.Boxes().back().buttons, platform::mbAbort);
  EXPECT_EQ(UnitList[0].ID, f.entryIdAfter);
  if (std::string(f.button) == "ReadButton") {
    EXPECT_EQ(Text("OznamovatEdit"), "99") << "a failed read leaves the controls";
  }
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

const Failure kFailures[] = {
    // Four blocks were taken, the fifth not: no closing block, the reader is still at 42.
    {"SilentFromTheFifthBlock",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 5); }, "50",
     "WriteButton", "Chyba při zápisu do FLASH na adrese 128", kAddress},
    // The reader deciphers under a table its FLASH does not hold.
    {"AnotherSessionTable",
     [](sim::SimUnit& u) {
       u.Memory().Write(MemorySpace::Flash, 0, Bytes(256, 0xFF));
       u.SetCodeTable(platform::DefaultCodeTableBytes());
     },
     "", "ReadButton", "Chyba při dešifrování dat z FLASH", kAddress},
    {"ShortRead",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 3); }, "",
     "ReadButton", "Chyba při načítání dat z FLASH", kAddress},
    {"LoginRefused", [](sim::SimUnit& u) { u.SetLoginRefused(true); }, "", "ReadButton",
     "Přístup zamítnut", kAddress},
    {"NoChallenge",
     [](sim::SimUnit& u) { u.SetChallengeFault(sim::SimUnit::ChallengeFault::Silent); }, "",
     "ReadButton", "Chyba při inicializaci náhodného čísla", kAddress},
    {"ChallengeOfAnotherCommand",
     [](sim::SimUnit& u) { u.SetChallengeFault(sim::SimUnit::ChallengeFault::WrongEcho); }, "",
     "ReadButton", "Chyba při inicializaci náhodného čísla", kAddress},
    // "Zapsat" first tries the last password quietly, then the window's with messages.
    // Nothing was written: the entry keeps the address the reader answers at.
    {"WriteLoginRefused", [](sim::SimUnit& u) { u.SetLoginRefused(true); }, "50", "WriteButton",
     "Přístup zamítnut", kAddress},
    // The closing block went out unanswered: the reader may answer at 50 already.
    {"ClosingBlockUnanswered",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 16); }, "50",
     "WriteButton", "Chyba při zápisu do FLASH na adrese 479", 50},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaPN512FailureTest, ::testing::ValuesIn(kFailures), kCaseName);

TEST_F(CteckaPN512Test, ALoginGrantedAtLevelZeroEndsTheReadSilently) {
  auto unit = Reader(SiteReader());
  Open({Entry(kAddress, SiteReader())});
  Type("OznamovatEdit", "99");
  unit->SetLoginFault(sim::SimUnit::LoginFault::LevelZero, 1, sim::SimUnit::kEveryLogin);

  Click("ReadButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(editor->LoginLevel, 0);
  EXPECT_EQ(Text("OznamovatEdit"), "99");
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// ---- "Změnit" -------------------------------------------------------------------------

struct Refusal {
  const char* name;
  const char* control;
  std::string text;
  const char* message;
  const char* tab;  // the tab brought to the front; empty: none moves
};

class CteckaPN512RefusalTest : public CteckaPN512Test,
                               public ::testing::WithParamInterface<Refusal> {};

TEST_P(CteckaPN512RefusalTest, NamesTheFieldShowsItsTabAndStoresNothing) {
  const Refusal& r = GetParam();
  Open({Entry(kAddress, SiteReader()), Entry(43, SiteReader())});
  const TSeznamZarizeni before = UnitList[0];
  Type(r.control, r.text);
  dialogs.AnswerNext(ModalResult::mrOK);

  Click("ZmenitButton");

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{r.message});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  if (*r.tab) {
    EXPECT_EQ(FrontTab()->objectName().toStdString(), r.tab);
    EXPECT_EQ(editor->focusWidget(), editor->findChild<QWidget*>(r.control));
  }
  EXPECT_FALSE(editor->ChangesAccepted);
  EXPECT_EQ(UnitList[0], before);
}

const Refusal kRefusals[] = {
    {"SeventeenPairs", "ZpravaOtevreniEdit", std::string(34, '1'),
     "Chybně zadaná zpráva pro otevření (délka)", "OteviraniSheet"},
    {"ArrangementOutOfRange", "UsporadaniEdit", "200",
     "Chybně zadané uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)", "KonfiguraceSheet"},
    {"NoRelayTime", "CasReleEdit", "0", "Chyba - Čas relé (0.1-6553.5)", "KonfiguraceSheet"},
    {"ComparisonNumberPastSixteenBits", "O_CisloEdit", "65536",
     "Chyba - Číslo pro porovnávání (0-65535)", "PorovnavaniSheet"},
    {"NegativeAutoOpen", "AutoOpenEdit", "-5", "Chyba - Automatické otevření (0.0-25.5)",
     "OteviraniSheet"},
    {"DuplicateId", "IDEdit", "43", "Zařízení s tímto číslem již existuje", ""},
    {"KeyTooLong", "CardKeyMemo", std::string(25, 'k'), "Chyba - Přístupový klíč (délka)",
     "PorovnavaniSheet"},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaPN512RefusalTest, ::testing::ValuesIn(kRefusals), kCaseName);

TEST_F(CteckaPN512Test, ChangeKeepsWhatNoControlSetsAndTheShownCodeTable) {
  Open({Entry(kAddress, SiteReader())});
  std::get<TCteckaPN512>(UnitList[0].DataZarizeni).Rezerva = 0x5A;
  std::get<TCteckaPN512>(UnitList[0].DataZarizeni).Nahrada = 77;
  form->VypisClick();
  Find<QComboBox>("NahradaCB")->setCurrentIndex(16);  // "Neznámý"
  Find<QComboBox>("ZpravaZJednotkyCB")->setCurrentIndex(-1);
  Find<QComboBox>("ZpravaZJednotkyCB")->setEditText("$20");
  Type("ZmenaLEDEdit", "3,2,255");
  Type("AutoBeepEdit", "0.545");
  Menu("PovoleniSG", "PovolitVsechnaPovoleniMI");

  Click("ZmenitButton");

  ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Record().Rezerva, 0x5A);
  EXPECT_EQ(Record().Nahrada, 77);
  EXPECT_EQ(Record().ZpravaZJednotky, 0x20);
  EXPECT_EQ(Record().ZmenaLED, (std::array<std::uint8_t, 3>{3, 2, 255}));
  EXPECT_EQ(Record().AutoBeep, 54);
  EXPECT_EQ(Record().Povoleni,
            (std::array<std::uint8_t, 15>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Record().CodeTable, CurrentCodeTable);

  // What is stored shows again as it was typed.
  editor->ShowRecord(Record());
  EXPECT_EQ(Text("ZpravaZJednotkyCB"), "$20");
  EXPECT_EQ(Text("ZmenaLEDEdit"), "3,2,255");
  EXPECT_EQ(Text("AutoBeepEdit"), "0.54");
}

TEST_F(CteckaPN512Test, SmallHandlersOfTheComparisonTab) {
  Open({Entry(kAddress, SiteReader())});
  // One grid on the comparison tab, one on the chip tab.
  ASSERT_EQ(editor->findChildren<QTableWidget*>().size(), 2);
  EXPECT_EQ(Find<QTableWidget>("PovoleniSG")->parentWidget()->objectName(), "PorovnavaniSheet");
  EXPECT_EQ(Find<QTableWidget>("MaskaSG")->parentWidget()->objectName(), "CipSheet");
  // Renaming a permission renames it on the chip tab.
  Find<QTableWidget>("PovoleniSG")->item(6, 0)->setText("Sklad");
  EXPECT_EQ(Cell("MaskaSG", 6, 0), "Sklad");
  // The menu acts on the grid it was opened on, and on nothing else.
  Menu("MaskaSG", "ZrusitVechnaPovoleniMI");
  EXPECT_EQ(Cell("MaskaSG", 0, 1), "0");
  EXPECT_EQ(Cell("PovoleniSG", 0, 1), "1");
  editor->PopupComponent = nullptr;
  editor->findChild<QAction*>("PovolitVsechnaPovoleniMI")->trigger();
  EXPECT_EQ(Cell("MaskaSG", 0, 1), "0");

  // The fixed part's text sets the data length, a letter with a diacritic counting two.
  auto* fixed = Find<QPlainTextEdit>("PevnaCastMemo");
  fixed->setPlainText("abč");
  EXPECT_EQ(Text("DelkaDatEdit"), "4");
  // Switching to hex converts; switching back converts again.
  Find<QRadioButton>("PevnaCastTypeHex")->click();
  EXPECT_EQ(Text("PevnaCastMemo"), "61 62 C4 8D");
  fixed->setPlainText("41 00 42");
  Find<QRadioButton>("PevnaCastTypeText")->click();
  EXPECT_EQ(Text("PevnaCastMemo"), "41 00 42");
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("PevnaCastType")), 1);
  // The colour check follows the limit.
  auto* key = Find<QPlainTextEdit>("CardKeyMemo");
  key->setPlainText(std::string(24, 'k').c_str());
  EXPECT_FALSE(KeyFieldShowsError(key));
  key->setPlainText(std::string(25, 'k').c_str());
  EXPECT_TRUE(KeyFieldShowsError(key));

  // A simple chip sets its DESFire values; unticking changes nothing.
  Type("DesfireAppIDEdit", "7");
  Find<QCheckBox>("JednoduchyCipCB")->click();
  EXPECT_EQ(Text("DesfireAppIDEdit"), "1");
  EXPECT_EQ(Text("AuthenticationSchemeCB"), "AES");
  Type("DesfireAppIDEdit", "7");
  Find<QCheckBox>("JednoduchyCipCB")->click();
  EXPECT_EQ(Text("DesfireAppIDEdit"), "7");
}

// ---- Files ----------------------------------------------------------------------------

TEST_F(CteckaPN512Test, ASettingsFileBringsBackEveryTabWithoutConvertingTheKeys) {
  testing_support::TempFolder folder("pn512");
  const std::string path = folder.PathOf("vchod.Ctecka");
  Open({Entry(kAddress, SiteReader())});
  Type("CasReleEdit", "3.5");
  Type("ZpravaOtevreniEdit", "040AFF0800010203");
  Type("AutoOpenEdit", "2.5");
  Find<QPlainTextEdit>("CardKeyMemo")->setPlainText("01 02 03 04 05 06 07 08 \n09");
  SetKeyChoiceIndex(Find<QGroupBox>("CardKeyType"), 1);
  Find<QPlainTextEdit>("PevnaCastMemo")->setPlainText("41 42");
  SetKeyChoiceIndex(Find<QGroupBox>("PevnaCastType"), 0);  // hex-looking text, Text chosen
  Find<QTableWidget>("PovoleniSG")->item(4, 0)->setText("Garáž");
  Menu("PovoleniSG", "ZrusitVechnaPovoleniMI");
  ClickCell("PovoleniSG", 4, 1);
  Type("JmenoUzivateleEdit", "Novák");
  CurrentCodeTable = OtherTable();
  dialogs.AnswerNextFile(path);

  Click("SaveButton");

  const platform::TIniFile ini(path);
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::string>{"Konfigurace", "Otevírání", "Porovnávání", "Přístupový čip",
                                      "Jednoduchý čip", "Ctecka"}));
  std::vector<std::string> konfigurace = ini.ReadSection("Konfigurace");
  EXPECT_EQ(konfigurace.front(), "OznamovatEdit");
  EXPECT_EQ(konfigurace.back(), "PovolitHavarieCB");
  EXPECT_EQ(konfigurace.size(), 24u);
  const std::vector<std::string> porovnavani = ini.ReadSection("Porovnávání");
  ASSERT_EQ(porovnavani.size(), 13u + 240u);
  EXPECT_EQ(porovnavani[12], "JednoduchyCipCB");
  EXPECT_EQ(porovnavani[13], "JmenoPovoleni1");
  EXPECT_EQ(porovnavani[14], "BitPovoleni1");
  EXPECT_EQ(porovnavani.back(), "BitPovoleni120");
  EXPECT_EQ(ini.ReadSection("Otevírání").size(), 22u);
  EXPECT_EQ(ini.ReadSection("Přístupový čip").size(), 29u);
  EXPECT_EQ(ini.ReadString("Ctecka", "CodeTable", ""), CodeTableToHex(OtherTable()));
  EXPECT_EQ(ini.ReadString("Konfigurace", "IDEdit", "none"), "none");

  // Everything changed, then the file opened again.
  editor.reset();
  editor = std::make_unique<TCteckaPN512Form>();
  CteckaPN512Form = editor.get();
  CurrentCodeTable = savedTable;
  dialogs.AnswerNextFile(path);

  Click("OpenButton");

  EXPECT_EQ(Text("CasReleEdit"), "3.5");
  EXPECT_EQ(Text("ZpravaOtevreniEdit"), "040AFF0800010203");
  EXPECT_EQ(Text("AutoOpenEdit"), "2.5");
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("CardKeyType")), 1);
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("PevnaCastType")), 0);
  EXPECT_EQ(Text("PevnaCastMemo"), "41 42") << "not converted on loading";
  std::array<std::uint8_t, 24> key{};
  EXPECT_EQ(ReadKeyBytes(Text("CardKeyMemo"), true, false, key), KeyReadError::None);
  EXPECT_EQ(key[8], 9);
  EXPECT_EQ(Cell("PovoleniSG", 4, 0), "Garáž");
  EXPECT_EQ(Cell("PovoleniSG", 4, 1), "1");
  EXPECT_EQ(Cell("PovoleniSG", 5, 1), "0");
  EXPECT_EQ(Cell("MaskaSG", 4, 0), "Garáž");
  EXPECT_EQ(Cell("MaskaSG", 5, 1), "0");
  EXPECT_EQ(Text("JmenoUzivateleEdit"), "Novák");
  EXPECT_EQ(CurrentCodeTable, OtherTable());
  EXPECT_EQ(Record().CasRele, NewCteckaPN512().CasRele) << "the entry waits for \"Změnit\"";
}

TEST_F(CteckaPN512Test, ASettingsFileOfAnotherKindLoadsOnlyItsKeys) {
  testing_support::TempFolder folder("pn512");
  const std::string path = folder.PathOf("jiny.Ctecka");
  ASSERT_TRUE(platform::WriteFileAtomically(
      path,
      "[Konfigurace]\r\nHlasitostEdit=100\r\nTargetIDEdit=5\r\n[Ctecka]\r\nCodeTable=0A0B\r\n",
      nullptr));
  Open({Entry(kAddress, SiteReader())});
  const std::string oznamovat = Text("OznamovatEdit");
  dialogs.AnswerNextFile(path);

  Click("OpenButton");

  EXPECT_EQ(Text("HlasitostEdit"), "100");
  EXPECT_EQ(Text("OznamovatEdit"), oznamovat);
  CodeTableArray expected{};
  expected[0] = 0x0A;
  expected[1] = 0x0B;
  EXPECT_EQ(CurrentCodeTable, expected);
  EXPECT_EQ(Cell("PovoleniSG", 4, 1), "1") << "rows without keys keep their cells";
}

TEST_F(CteckaPN512Test, AShortCodeTableFileIsRefused) {
  testing_support::TempFolder folder("pn512");
  const std::string path = folder.PathOf("kratka.CodeTable");
  ASSERT_TRUE(platform::WriteFileAtomically(path, std::string(100, 'x'), nullptr));
  Open({Entry(kAddress, SiteReader())});
  const CodeTableArray before = CurrentCodeTable;
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(ModalResult::mrOK);

  Click("LoadSTBtn");

  EXPECT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(CurrentCodeTable, before);
}

class CteckaPN512DefaultScenarioTest : public ReaderScenarioTest {
 protected:
  void TearDown() override {
    CteckaPN512Form = nullptr;
    ReaderScenarioTest::TearDown();
  }
};

// Every login dialog is cancelled: the reader at 42 is read only when its
// login needs none.
TEST_F(CteckaPN512DefaultScenarioTest, SearchReadsTheReaderAt42WithoutALogin) {
  ASSERT_NO_FATAL_FAILURE(ConnectScenario());
  TCteckaPN512Form editor;
  CteckaPN512Form = &editor;
  SiteLogin();
  LoginDialogCanceller canceller;

  form->ProhledatBtn->click();

  const auto found = std::find_if(UnitList.begin(), UnitList.end(),
                                  [](const TSeznamZarizeni& e) { return e.ID == kAddress; });
  ASSERT_NE(found, UnitList.end());
  const auto* record = std::get_if<TCteckaPN512>(&found->DataZarizeni);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Popis, "Vchod PN512");
  EXPECT_EQ(record->CasRele, 50);
  EXPECT_EQ(found->Popis, "Vchod PN512");
  EXPECT_EQ(editor.LoginLevel, 2);

  // Its line shows the record in the window, and "Přečíst" shows the same.
  form->Vypis->setCurrentRow(static_cast<int>(found - UnitList.begin()));
  form->VypisClick();
  EXPECT_EQ(editor.findChild<QLineEdit*>("PopisEdit")->text().toStdString(), "Vchod PN512");
  editor.findChild<QLineEdit*>("CasReleEdit")->setText("9.9");
  dialogs.Clear();
  editor.findChild<QPushButton*>("ReadButton")->click();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(editor.findChild<QLineEdit*>("CasReleEdit")->text().toStdString(), "5.0");
}

}  // namespace
