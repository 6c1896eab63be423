/*
 * Drives the reader-interface editor TRozhraniCteckyForm and its service window against a
 * simulated bus unit whose EEPROM holds a hand-written image and whose FLASH holds a patterned
 * code table. The tests read the unit into the window and write it back, also from the unit list
 * and from a saved list file. They check the message box shown and the re-enabled window when the
 * simulated unit stops answering at a chosen memory request, refuses a login or is the wrong kind.
 * Parametrised tables cover validation on "Změnit" and the ends of every ranged field; other tests
 * cover settings and code-table files and each service-window button. A last scenario checks that
 * search and list read take the interface without a login dialog.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ReaderEditorFixture.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/ReaderInterface.h"
#include "data/ReaderImage.h"
#include "data/ReaderLists.h"
#include "data/RozhraniCteckyImage.h"
#include "data/UnitListFile.h"
#include "dialogs/VlastnostiUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/SafeFile.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/PermissionsBindRoot.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

// Bus address of the simulated interface and of the entry that names it in most tests.
constexpr std::uint8_t kAddress = 40;

CodeTableArray UnitTable() {
  return PatternTable(91, 17);
}

// The unit's EEPROM as its firmware keeps it, written out by hand.
Bytes UnitEeprom(std::uint8_t address, std::uint8_t casRele) {
  Bytes e = {address, 0x01, 0x04, 0x01, 0x00, casRele, 0x11, 0x15, 0x16, 0x02,  // 1-9
             0xC0,    0x00, 0x05, 0x1E, 0x00, 0x00,    0x00, 0x00, 0x20,        // 10-18
             0x80,    0x16,                                                     // 576000 bit/s
             0x04,    0x1E, 0x14,                                               // 21-23
             0,       0,    0,    0,    0,    0,       0,    0,                 // reserved
             0x01,    0x02, 0xFF, 0x04};                                        // arrangement
  e.resize(64, 0);
  for (std::uint8_t b : {'t', 'a', 'j', 'n', 'e'}) e.push_back(b);
  e.resize(80, 0);
  for (std::uint8_t b :
       {0x48, 0x6C, 0x61, 0x76, 0x6E, 0xC3, 0xAD, 0x20, 0x76, 0x63, 0x68, 0x6F, 0x64}) {
    e.push_back(b);  // "Hlavní vchod"
  }
  e.resize(96, 0);
  return e;
}

class RozhraniCteckyTest
    : public ReaderEditorTest<TRozhraniCteckyForm, TRozhraniCtecky, RozhraniCteckyForm> {
 protected:
  void TearDown() override {
    editor.reset();
    servis.reset();
    ReaderEditorTest::TearDown();
  }

  // The reader interface the test reads and writes, with its own image.
  std::shared_ptr<sim::SimUnit> Interface() {
    // The unit starts at address 40 with relay byte 25, shown as 2.5. FLASH holds from address 0
    // the same table KnownEntry gives its entry, so the entry's table and the unit agree.
    auto unit = Add(dtRozhraniCtecky, kAddress);
    unit->Memory().Write(MemorySpace::Eeprom, 0, UnitEeprom(kAddress, 25));
    const CodeTableArray table = UnitTable();
    unit->Memory().Write(MemorySpace::Flash, 0, Bytes(table.begin(), table.end()));
    return unit;
  }

  // The interface's service window beside its editor.
  void EditorMade() override {
    // The fixture owns the service window and points the global RozhraniCteckyServisForm at it, so
    // the editor's "Servis" button shows this very instance, which ServisTest then inspects.
    servis = std::make_unique<TRozhraniCteckyServisForm>();
    RozhraniCteckyServisForm = servis.get();
  }

  static TSeznamZarizeni Entry(std::int32_t id) {
    TSeznamZarizeni e = NewAddedUnit(id, dtRozhraniCtecky, "Rozhraní " + std::to_string(id));
    // Entries start with no password of their own; tests that need one set Heslo on the entry or
    // on its record.
    e.Heslo = "";
    return e;
  }

  // An entry that knows the unit's table, which its logins run under.
  static TSeznamZarizeni KnownEntry(std::int32_t id) {
    TSeznamZarizeni e = Entry(id);
    e.CodeTable = UnitTable();
    return e;
  }

  std::unique_ptr<TRozhraniCteckyServisForm> servis;
};

TEST_F(RozhraniCteckyTest, ReadShowsTheUnitAndWriteMovesItToItsNewAddress) {
  auto unit = Interface();
  Open({KnownEntry(kAddress)});
  const TSeznamZarizeni before = UnitList[0];
  // Opening a known entry already makes its table current, before any read.
  ASSERT_EQ(CurrentCodeTable, UnitTable());
  Type("HesloEdit", "tajne");

  Click("ReadButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("CasReleEdit"), "2.5");
  EXPECT_EQ(Text("AutoOpenEdit"), "0.0");
  EXPECT_EQ(Text("CasLedEdit"), "2.0");
  EXPECT_EQ(Text("UsporadaniEdit"),
            "1,2,-1,4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(Text("BitRateEdit"), "576000");
  EXPECT_EQ(Text("TypCteckyCB"), "Serial");
  EXPECT_EQ(Text("DefaultLEDCB"), "Zelená");
  EXPECT_EQ(Text("ZpravaZJednotkyCB"), "$20");
  EXPECT_EQ(Text("PopisEdit"), "Hlavní vchod");
  EXPECT_TRUE(Find<QCheckBox>("AutoOpenCB")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("RS232RXCB")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("PullUpTxD1CB")->isChecked());
  EXPECT_EQ(editor->ShownCodeTable(), UnitTable());
  EXPECT_EQ(CurrentCodeTable, UnitTable());
  EXPECT_EQ(UnitList[0], before) << "a read only fills the window";
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());

  // The new ID and relay time make the write move the unit: the expected image carries address 45
  // and relay byte 30, while FLASH gets the same table back.
  Type("IDEdit", "45");
  Type("CasReleEdit", "3.0");
  Click("WriteButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(unit->Address(), 45);
  EXPECT_BYTES(UnitEeprom(45, 30), unit->Memory().Read(MemorySpace::Eeprom, 0, 96));
  const CodeTableArray table = UnitTable();
  EXPECT_BYTES(Bytes(table.begin(), table.end()), unit->Memory().Read(MemorySpace::Flash, 0, 256));
  EXPECT_EQ(unit->ClosingBlocks(), std::vector<std::uint32_t>{0});
  EXPECT_EQ(unit->ResetCount(), 1u) << "the reset goes to the new address";
  // The write also updates the entry with the new ID, the password typed in the window and the
  // description that came from the unit.
  EXPECT_EQ(UnitList[0].ID, 45);
  EXPECT_EQ(UnitList[0].Heslo, "tajne");
  EXPECT_EQ(UnitList[0].Popis, "Hlavní vchod");
  EXPECT_EQ(UnitList[0].CodeTable, UnitTable());
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// What a failure case can change before its button is pressed.
struct Stage {
  sim::SimUnit& unit;
  testing_support::RecordingProgress& progress;
  testing_support::ScriptedDialogs& dialogs;
  // The HesloEdit field, so a case can replace the password the fixture typed before the click.
  QLineEdit* password;
};

// One row per failure: the button pressed after arrange runs, and the text and buttons expected on
// the last box the editor shows.
struct Failure {
  const char* name;
  std::function<void(Stage&)> arrange;
  const char* button;
  const char* message;
  platform::MsgButtons buttons;
};

class RozhraniCteckyFailureTest : public RozhraniCteckyTest,
                                  public ::testing::WithParamInterface<Failure> {};

TEST_P(RozhraniCteckyFailureTest, SaysWhatWentWrongAndGivesTheWindowBack) {
  auto unit = Interface();
  Open({KnownEntry(kAddress)});
  const TSeznamZarizeni before = UnitList[0];
  Type("HesloEdit", "tajne");
  Stage stage{*unit, progress, dialogs, Find<QLineEdit>("HesloEdit")};
  GetParam().arrange(stage);
  // The Abort answer is queued after anything arrange queued, so a case whose button first asks a
  // question gets its own answer to that question first.
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click(GetParam().button);

  ASSERT_FALSE(dialogs.Boxes().empty());
  EXPECT_EQ(dialogs.Boxes().back().text, GetParam().message);
  EXPECT_EQ(dialogs.Boxes().back().buttons, GetParam().buttons);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
  // No failure may change the entry's code table.
  EXPECT_EQ(UnitList[0].CodeTable, before.CodeTable);
}

// Memory requests count from 1. Twelve EEPROM requests over its 96 bytes make 8-byte blocks, so
// request 4 starts at 24. Sixteen FLASH requests over 256 bytes make 16-byte blocks, so request 15
// is the third FLASH block at 32. Request 29 = 12 + 16 + 1 is the closing block, reported at 255.
const Failure kFailures[] = {
    {"WrongPassword", [](Stage& s) { s.password->setText("jine"); }, "ReadButton",
     "Přístup zamítnut", platform::mbAbort},
    {"SilentFromTheFourthEepromBlock",
     [](Stage& s) { s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 4); },
     "WriteButton", "Chyba při zápisu do EEPROM na adrese 24", platform::mbAbort},
    // The EEPROM takes 12 requests, the FLASH 16 after them, then the closing block.
    {"SilentFromTheThirdFlashBlock",
     [](Stage& s) { s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 15); },
     "WriteButton", "Chyba při zápisu do FLASH na adrese 32", platform::mbAbort},
    {"ClosingFlashBlockUnanswered",
     [](Stage& s) { s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 29); },
     "WriteButton", "Chyba při zápisu do FLASH na adrese 255", platform::mbAbort},
    {"NoChallenge",
     [](Stage& s) { s.unit.SetChallengeFault(sim::SimUnit::ChallengeFault::Silent); }, "ReadButton",
     "Chyba při inicializaci náhodného čísla", platform::mbAbort},
    {"NoAnswerToThePassword",
     [](Stage& s) {
       // The login goes silent from the next password answer on, however many the unit gave
       // before.
       s.unit.SetLoginFault(sim::SimUnit::LoginFault::Silent, s.unit.PasswordAnswers() + 1);
     },
     "ReadButton", "Chyba při pokusu o přístup", platform::mbAbort},
    {"AccessWithoutTheJumper",
     [](Stage& s) {
       // Without the jumper the access fails after the question BitBtn2 asks, which the Yes
       // answers; the failure box has OK, not Abort.
       s.unit.SetAddressJumper(false);
       s.dialogs.AnswerNext(ModalResult::mrYes);
     },
     "BitBtn2", "Chyba při nastavení výchozí konfigurace", platform::mbOK},
};

INSTANTIATE_TEST_SUITE_P(Table, RozhraniCteckyFailureTest, ::testing::ValuesIn(kFailures),
                         kCaseName);

// The record inside DataZarizeni carries a reversed table, so a selection that took the record's
// table instead of the entry's would match neither expected value.
TEST_F(RozhraniCteckyTest, AClickMakesTheEntrysTableCurrentNotTheRecords) {
  CodeTableArray recordTable = UnitTable();
  std::reverse(recordTable.begin(), recordTable.end());
  TSeznamZarizeni known = Entry(kAddress);
  known.CodeTable = UnitTable();
  std::get<TRozhraniCtecky>(known.DataZarizeni).CodeTable = recordTable;
  TSeznamZarizeni unknown = Entry(50);
  unknown.CodeTable = {};
  std::get<TRozhraniCtecky>(unknown.DataZarizeni).CodeTable = recordTable;
  Open({known, unknown});
  EXPECT_EQ(CurrentCodeTable, UnitTable());
  // A table not known yet: the default one enciphers, and the entry stays without one.
  Select(1);
  EXPECT_EQ(CurrentCodeTable, DefaultCodeTable);
  EXPECT_EQ(UnitList[1].CodeTable, CodeTableArray{});
}

TEST_F(RozhraniCteckyTest, StopDuringTheFlashReadLeavesTheControls) {
  Interface();
  Open({KnownEntry(kAddress)});
  Type("HesloEdit", "tajne");
  Click("ReadButton");
  ASSERT_EQ(Text("CasReleEdit"), "2.5");
  // The FLASH read looks at the Stop button after each of its 16 blocks, last
  // of all the looks of a read.
  const int checks = progress.VisibilityChecks();
  Type("CasReleEdit", "9.9");
  progress.StopAtCheck(checks + checks - 4);
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click("ReadButton");

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při načítání dat z FLASH"});
  // The stopped read fills nothing in, so the typed 9.9 stays.
  EXPECT_EQ(Text("CasReleEdit"), "9.9");
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// The entry knows no table here. With the jumper fitted, the access asks "Zpřístupnit" first, then
// clears the unit's code table once and takes the unit out of configuration mode.
TEST_F(RozhraniCteckyTest, AccessWithTheJumperClearsTheTableAndEndsConfiguration) {
  auto unit = Interface();
  unit->SetAddressJumper(true);
  Open({Entry(kAddress)});
  dialogs.AnswerNext(ModalResult::mrYes);

  Click("BitBtn2");

  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Zpřístupnit");
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
  EXPECT_EQ(unit->CodeTableClears(), 1u);
  EXPECT_FALSE(unit->InConfigMode());
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// Exist names the kind by its enum name, while the read's refusal in kNotAnInterface shows it as a
// hex code.
TEST_F(RozhraniCteckyTest, ExistsChecksTheTypeByItsName) {
  Add(dtCteckaRFID, kAddress);
  Open({Entry(kAddress)});
  ExpectExistSays("Zařízení není typ Rozhraní čtečky. DType=dtCteckaRFID");
}

TEST_F(RozhraniCteckyTest, ResetAndItsFailures) {
  auto unit = Interface();
  Open({Entry(kAddress)});
  Click("ResetBtn");
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(unit->ResetCount(), 1u);

  // A silent unit fails before any reset is sent, so the box carries the initialisation message,
  // not the reset one.
  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ResetBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při inicializaci"});
}

TEST_F(RozhraniCteckyTest, AResetTheUnitDoesNotAnswerSaysSo) {
  auto unit = Interface();
  // The unit goes into configuration mode but leaves the reset unanswered, so it stays in that
  // mode and counts no reset.
  unit->SetUnitFault(sim::SimUnit::UnitFault::ResetUnanswered);
  Open({Entry(kAddress)});
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ResetBtn");
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při resetu"});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_TRUE(unit->InConfigMode());
  EXPECT_EQ(unit->ResetCount(), 0u);
}

// Another hardware than the configurator, or another kind of unit at the
// address: "Přečíst" and the list write say so and read or write nothing.
struct Refusal {
  const char* name;
  bool otherHardware;
  bool listWrite;
  const char* message;
};

class RozhraniCteckyRefusalTest : public RozhraniCteckyTest,
                                  public ::testing::WithParamInterface<Refusal> {};

TEST_P(RozhraniCteckyRefusalTest, SaysWhyAndTouchesNothing) {
  const Refusal& c = GetParam();
  // In the hardware cases the unit is of the right kind and only ConnectionMode is wrong; in the
  // others an RFID reader sits at the address.
  auto unit = Add(c.otherHardware ? dtRozhraniCtecky : dtCteckaRFID, kAddress);
  TSeznamZarizeni entry = Entry(kAddress);
  std::get<TRozhraniCtecky>(entry.DataZarizeni).Heslo = "tajne";
  Open({entry});
  Type("CasReleEdit", "9.9");
  if (c.otherHardware) ConnectionMode = cmRfidReader;
  dialogs.AnswerNext(ModalResult::mrAbort);
  // Set first, so a false after the list write shows the write itself cleared it.
  OperationSucceeded = true;

  if (c.listWrite) {
    editor->WriteFromList(0);
    EXPECT_FALSE(OperationSucceeded);
    EXPECT_TRUE(form->isEnabled());
  } else {
    Click("ReadButton");
    EXPECT_EQ(Text("CasReleEdit"), "9.9");
  }

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
  // The refusal comes before any memory request or login reaches the unit.
  EXPECT_EQ(unit->MemoryRequests(), 0u);
  EXPECT_EQ(unit->PasswordAnswers(), 0u);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

constexpr char kNotTheConfigurator[] =
    "Vybraný hardware není konfigurátor Vorlen.\r\nVyberte konfigurátor Vorlen.";
constexpr char kNotAnInterface[] = "Zařízení není typ Rozhraní čtečky. DType=003C";

const Refusal kRefusals[] = {
    {"ReadOnAnotherHardware", true, false, kNotTheConfigurator},
    {"ListWriteOnAnotherHardware", true, true, kNotTheConfigurator},
    {"ReadOfAnotherKind", false, false, kNotAnInterface},
    {"ListWriteOfAnotherKind", false, true, kNotAnInterface},
};

INSTANTIATE_TEST_SUITE_P(Table, RozhraniCteckyRefusalTest, ::testing::ValuesIn(kRefusals),
                         kCaseName);

// ---- "Změnit" -------------------------------------------------------------------------

using Validation = FieldCase<TRozhraniCtecky>;

class RozhraniCteckyValidationTest : public RozhraniCteckyTest,
                                     public ::testing::WithParamInterface<Validation> {};

TEST_P(RozhraniCteckyValidationTest, ChecksTheFieldAndStoresOnlyWhenAllAreGood) {
  // Entry 41 is in the list so that typing 41 into IDEdit hits an ID that is already taken.
  TSeznamZarizeni other = Entry(41);
  Open({Entry(kAddress), other});
  const TRozhraniCtecky before = Record();
  const Validation& v = GetParam();

  // Rows with a message must leave the record and the entry's ID untouched; rows with an empty
  // message must store the record and pass their check.
  if (!ChangeWith(v.control, v.text, v.message)) {
    EXPECT_FALSE(editor->ZmenitOK);
    EXPECT_EQ(Record(), before);
    EXPECT_EQ(UnitList[0].ID, kAddress);
  } else {
    EXPECT_TRUE(editor->ZmenitOK);
    v.check(Record());
  }
}

// Times are kept in tenths: 2.54 rounds to 25 and 2.56 to 26, 25.5 gives the top value 255, and 0
// is refused because the relay range starts at 0.1. An empty arrangement piece counts as 0, and
// positions not given stay 0. TargetIDEdit takes a $-prefixed hex number, so "$1F" is 31;
// DefaultLEDCB takes bare hex, so "0C" is 12.
const Validation kValidations[] = {
    {"CommaIsNoDecimalPoint", "CasReleEdit", "2,5", "Chyba - Čas relé (0.1-25.5)", {}},
    {"TenthsAreRounded", "CasReleEdit", "2.54", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.CasRele, 25); }},
    {"TenthsAreRoundedUp", "CasReleEdit", "2.56", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.CasRele, 26); }},
    {"LongestRelayTime", "CasReleEdit", "25.5", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.CasRele, 255); }},
    {"RelayTimeAboveTheRange", "CasReleEdit", "25.6", "Chyba - Čas relé (0.1-25.5)", {}},
    {"ShortestRelayTime", "CasReleEdit", "0.1", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.CasRele, 1); }},
    {"ZeroRelayTime", "CasReleEdit", "0", "Chyba - Čas relé (0.1-25.5)", {}},
    {"EmptyArrangementPieceIsZero", "UsporadaniEdit", "1,,3", "",
     [](const TRozhraniCtecky& r) {
       EXPECT_EQ(r.Usporadani[0], 1);
       EXPECT_EQ(r.Usporadani[1], 0);
       EXPECT_EQ(r.Usporadani[2], 3);
       EXPECT_EQ(r.Usporadani[3], 0);
     }},
    {"ArrangementOutOfRange",
     "UsporadaniEdit",
     "1,200",
     "Chybně zadané uspořádání (max 32 hodnot -127 až 127 oddělených čárkami)",
     {}},
    {"EmptyArrangement",
     "UsporadaniEdit",
     "",
     "Chybně zadané uspořádání (max 32 hodnot -127 až 127 oddělených čárkami)",
     {}},
    {"IdAboveTheBus", "IDEdit", "255", "Chybně zadané ID (1-254)", {}},
    {"IdOfAnotherEntry", "IDEdit", "41", "Zařízení s tímto číslem již existuje", {}},
    {"TargetAsDollarHex", "TargetIDEdit", "$1F", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.TargetID, 31); }},
    {"TargetOutOfRange", "TargetIDEdit", "256", "Chyba - Oznamovat (0-255)", {}},
    {"LedTypedInHex", "DefaultLEDCB", "0C", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.DefaultLED, 12); }},
    {"LedNotHex", "DefaultLEDCB", "G", "Chybně zadaná výchozí LED (0-255)", {}},
    {"MessageTypeTyped", "ZpravaZJednotkyCB", "$20", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.ZpravaZJednotky, 32); }},
    {"ReaderKindTyped", "TypCteckyCB", "9", "",
     [](const TRozhraniCtecky& r) { EXPECT_EQ(r.TypCtecky, 9); }},
    {"ReaderKindNotANumber", "TypCteckyCB", "x", "Chyba - typ čtečky (0-255)", {}},
    {"BitRateTooHigh", "BitRateEdit", "576001", "Chyba - serial bitrate (0-576000)", {}},
    {"KeypadDigits", "DelkaKlavesniceEdit", "9", "Chyba - počet číslic klávesnice (0-8)", {}},
    {"SubstitutionTyped", "NahradaCB", "300", "Chybně zadaná náhrada (0-255)", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, RozhraniCteckyValidationTest, ::testing::ValuesIn(kValidations),
                         kCaseName);

// Each row gives a control, its lowest accepted text and stored value, its highest, the texts just
// below and just above, and the message those two get. Tenth fields store ten times the shown
// value, so 25.5 is 255. DefaultLEDCB is typed in hex: its ends are 00 and FF, "100" is 256, and
// it has no text below its low end.
const RangeEnd kRangeEnds[] = {
    {"IDEdit", "1", 1, "254", 254, "0", "255", "Chybně zadané ID (1-254)"},
    {"TargetIDEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Oznamovat (0-255)"},
    {"TypCteckyCB", "0", 0, "255", 255, "-1", "256", "Chyba - typ čtečky (0-255)"},
    {"AutoOpenEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6",
     "Chyba - Automatické otevření (0.0-25.5)"},
    {"CasReleEdit", "0.1", 1, "25.5", 255, "0.0", "25.6", "Chyba - Čas relé (0.1-25.5)"},
    {"sndAutoOpenEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk auto otevření (0-255)"},
    {"sndOpenEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk otevření (0-255)"},
    {"sndDeniedEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk zamítnutí (0-255)"},
    {"DefaultLEDCB", "00", 0, "FF", 255, nullptr, "100", "Chybně zadaná výchozí LED (0-255)"},
    {"PConfigCB", "0", 0, "255", 255, "-1", "256", "Chyba - svorka P (0-255)"},
    {"CasLimitCteckyEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Časový limit čtečky (0-255)"},
    {"WiegandNextBitEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Časový dalšího bitu (0-255)"},
    {"NahradaCB", "0", 0, "255", 255, "-1", "256", "Chybně zadaná náhrada (0-255)"},
    {"ZmenaDelkyEdit", "0", 0, "32", 32, "-1", "33", "Chyba - změna délky (0-32)"},
    {"SifrovaniCB", "0", 0, "255", 255, "-1", "256", "Chyba - šifrování komunikace (0-255)"},
    {"PristupZamkuCB", "0", 0, "255", 255, "-1", "256", "Chyba - přístup k zámku (0-255)"},
    {"ZpravaZJednotkyCB", "0", 0, "255", 255, "-1", "256",
     "Chybně zadaný typ zprávy z jednotky (0-255)"},
    {"UsporadaniEdit", "-127", -127, "127", 127, "-128", "128",
     "Chybně zadané uspořádání (max 32 hodnot -127 až 127 oddělených čárkami)"},
    {"BitRateEdit", "0", 0, "576000", 576000, "-1", "576001", "Chyba - serial bitrate (0-576000)"},
    {"DelkaKlavesniceEdit", "0", 0, "8", 8, "-1", "9", "Chyba - počet číslic klávesnice (0-8)"},
    {"CasKlavesniceEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6",
     "Chyba - čas klávesnice (0.0-25.5)"},
    {"CasLedEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6", "Chyba - čas LED (0.0-25.5)"},
};

TEST_F(RozhraniCteckyTest, EveryRangedFieldTakesItsEndsAndRefusesPastThem) {
  Open({Entry(kAddress)});
  ExpectRangeEnds(RozhraniFields(), kRangeEnds);
}

TEST_F(RozhraniCteckyTest, ValuesWithoutAnItemAreShownAndReadBackUnchanged) {
  TSeznamZarizeni entry = Entry(kAddress);
  auto& record = std::get<TRozhraniCtecky>(entry.DataZarizeni);
  // None of these values has an item in its combo box. They must be shown as typed numbers (32 as
  // $20, LED 3 as 03) and come back unchanged from "Změnit".
  record.ZpravaZJednotky = 32;
  record.DefaultLED = 3;
  record.TypCtecky = 9;
  record.PConfig = 7;
  record.Nahrada = 99;
  Open({entry});
  EXPECT_EQ(Text("ZpravaZJednotkyCB"), "$20");
  EXPECT_EQ(Text("DefaultLEDCB"), "03");
  EXPECT_EQ(Text("TypCteckyCB"), "9");
  EXPECT_EQ(Text("NahradaCB"), "99");

  Click("ZmenitButton");

  ASSERT_TRUE(editor->ZmenitOK) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Record().ZpravaZJednotky, 32);
  EXPECT_EQ(Record().DefaultLED, 3);
  EXPECT_EQ(Record().TypCtecky, 9);
  EXPECT_EQ(Record().PConfig, 7);
  EXPECT_EQ(Record().Nahrada, 99);

  // "Neznámý" stands for no card type: the entry's value stays.
  Find<QComboBox>("NahradaCB")->setCurrentIndex(15);
  Click("ZmenitButton");
  EXPECT_EQ(Record().Nahrada, 99);
  // Item 10, unlike item 15, does replace the stored value, here with 32.
  Find<QComboBox>("NahradaCB")->setCurrentIndex(10);
  Click("ZmenitButton");
  EXPECT_EQ(Record().Nahrada, 32);
}

TEST_F(RozhraniCteckyTest, CodedListsShowTheKitsItems) {
  Open({Entry(kAddress)});
  ExpectKitLists({
      {"DefaultLEDCB", &kRozhraniLedList},
      {"NahradaCB", &kRozhraniNahradaList},
      {"ZpravaZJednotkyCB", &kMessageTypeList},
  });
}

TEST_F(RozhraniCteckyTest, HwIdChangesTheUnitThatTookTheNewAddress) {
  auto unit = Interface();
  Open({Entry(kAddress)});
  ASSERT_TRUE(editor->isVisible());

  // The unit takes a new address through the window. The list then gains a second entry holding an
  // interface record, and the editor stays open.
  AssignIdFromWindow(*unit);

  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(editor->ZmenitOK);
  EXPECT_TRUE(std::holds_alternative<TRozhraniCtecky>(UnitList[1].DataZarizeni));
  EXPECT_TRUE(editor->isVisible());
}

TEST_F(RozhraniCteckyTest, ChangeWithoutASelectedEntryClosesTheWindow) {
  Open({Entry(kAddress)});
  ASSERT_TRUE(editor->isVisible());
  ChangeWithoutSelection();
}

// ---- Files -------------------------------------------------------------------------------

TEST_F(RozhraniCteckyTest, SettingsFileRoundTripKeepsOtherSections) {
  testing_support::TempFolder folder("rozhrani");
  // The file already has a foreign section, [Jine], which the save must keep beside
  // [RozhraniCtecky].
  const std::string path = folder.Write("a.RozhraniCtecky", "[Jine]\r\nKlic=1\r\n");
  TSeznamZarizeni entry = Entry(kAddress);
  auto& record = std::get<TRozhraniCtecky>(entry.DataZarizeni);
  record.Volby = 0x1F;
  record.DatoveLinky = 0x10;  // InvertTxD1
  record.ZpravaZJednotky = 32;
  record.Heslo = "tajne";
  record.CodeTable = UnitTable();
  entry.CodeTable = UnitTable();
  Open({entry});
  Type("IDEdit", "7");
  dialogs.AnswerNextFile(path);
  Click("SaveButton");

  const platform::TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Jine", "Klic", ""), "1");
  EXPECT_EQ(ini.ReadString("RozhraniCtecky", "ZpravaZJednotky", ""), "$20");
  EXPECT_EQ(ini.ReadString("RozhraniCtecky", "InvertTxD1", ""), "1");
  // The 256-byte table takes 512 characters, two per byte; the ID typed in the window is not
  // written under the key IDEdit.
  EXPECT_EQ(ini.ReadString("RozhraniCtecky", "CodeTable", "").size(), 512u);
  EXPECT_FALSE(ini.ValueExists("RozhraniCtecky", "IDEdit"));

  // Showing a new record first makes the password, message type, checkboxes and table come back
  // from the file, not stay from before the save.
  editor->ShowRecord(NewRozhraniCtecky());
  dialogs.AnswerNextFile(path);
  Click("OpenButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("IDEdit"), "7");
  EXPECT_EQ(Text("HesloEdit"), "tajne");
  EXPECT_EQ(Text("ZpravaZJednotkyCB"), "$20");
  EXPECT_TRUE(Find<QCheckBox>("InvertTxD1CB")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("OdchodNemeniLEDCB")->isChecked());
  EXPECT_EQ(editor->ShownCodeTable(), UnitTable());
  EXPECT_EQ(Find<QLineEdit>("UsporadaniEdit")->cursorPosition(), 0);
  // With the ID set back to 40, storing must give back exactly the record that was saved.
  Type("IDEdit", "40");
  Click("ZmenitButton");
  EXPECT_EQ(Record(), record);
}

// The save keeps an existing file's other sections, so a file it cannot read
// is not replaced (its sections would be lost): the box of a failed save says
// it was not saved and why, and the file stays as it was. A pipe nobody writes into is not waited
// on.
TEST_F(RozhraniCteckyTest, SaveIntoAFileThatCannotBeReadLeavesItAsItWas) {
  testing_support::TempFolder folder("rozhrani");
  const std::string kept = "[Jine]\r\nKlic=1\r\n\r\n[RozhraniCtecky]\r\nIDEdit=9\r\n";
  const std::string locked = folder.Write("zakazany.RozhraniCtecky", kept);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const testing_support::UnwrittenFifo fifo(folder.PathOf("roura.RozhraniCtecky"));
  const std::string dir = folder.PathOf("slozka.RozhraniCtecky");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  Open({Entry(kAddress)});
  // Each path is one way the save can fail to read the existing file: no permission, a pipe and a
  // folder. Each must name its own reason in the same error box.
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {locked, "přístup odepřen"},
      {fifo.Path(), "není to obyčejný soubor"},
      {dir, "je to složka"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    dialogs.Clear();
    dialogs.AnswerNextFile(c.path);
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    {
      const testing_support::PermissionsBindRoot bound;
      Click("SaveButton");
    }
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Nastavení nelze uložit do souboru \"" + c.path +
                                       "\": " + c.says + ".\nSoubor zůstal beze změny."});
    for (const testing_support::ShownBox& box : dialogs.Boxes()) {
      EXPECT_EQ(box.kind, platform::MsgKind::Error);
      EXPECT_EQ(box.buttons, platform::mbOK);
    }
  }
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "the save waited for a writer";
  // Read permission is given back only so the text can be compared with what was written.
  ASSERT_EQ(chmod(locked.c_str(), 0600), 0);
  EXPECT_EQ(platform::ReadWholeFile(locked), kept);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo.Path()));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // The folder must hold only the three targets, so a failed save leaves no other file behind.
  EXPECT_EQ(folder.Entries(),
            (std::vector<std::string>{"roura.RozhraniCtecky", "slozka.RozhraniCtecky",
                                      "zakazany.RozhraniCtecky"}));
}

// The 32 positions do not fit the field; it shows where they begin.
TEST_F(RozhraniCteckyTest, TheArrangementIsShownFromItsFirstPosition) {
  Open({Entry(kAddress)});
  editor->ShowRecord(NewRozhraniCtecky());
  const QLineEdit* edit = Find<QLineEdit>("UsporadaniEdit");
  EXPECT_TRUE(edit->text().startsWith(QStringLiteral("1,2,3,")));
  // The text must be wider than the field, or a cursor at 0 would show no more than any other
  // position.
  EXPECT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
  EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(RozhraniCteckyTest, AShortCodeTableFileIsRefused) {
  testing_support::TempFolder folder("rozhrani");
  Open({Entry(kAddress)});
  const CodeTableArray before = editor->ShownCodeTable();
  // A 255-byte file is refused without changing the shown table.
  dialogs.AnswerNextFile(folder.Write("short.CodeTable", std::string(255, 'x')));
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("BitBtn1");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCodeTableShort});
  EXPECT_EQ(editor->ShownCodeTable(), before);

  // A file too long to be a table gets the same message.
  dialogs.Clear();
  const std::string longFile =
      folder.Write("long.CodeTable", std::string(kCodeTableFileLimit + 1, 'x'));
  dialogs.AnswerNextFile(longFile);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("BitBtn1");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCodeTableShort});
  EXPECT_EQ(editor->ShownCodeTable(), before);

  // BitBtn3 saves the shown table as raw bytes, so the file equals the table byte for byte.
  const std::string saved = folder.PathOf("saved.CodeTable");
  dialogs.AnswerNextFile(saved);
  Click("BitBtn3");
  EXPECT_EQ(platform::ReadWholeFile(saved), std::string(before.begin(), before.end()));
}

TEST_F(RozhraniCteckyTest, AListFileSavedAndOpenedWritesTheUnitUnchanged) {
  auto unit = Interface();
  testing_support::TempFolder folder("rozhrani");
  Open({KnownEntry(kAddress)});
  Type("HesloEdit", "tajne");
  Click("ReadButton");
  Click("ZmenitButton");
  ASSERT_TRUE(editor->ZmenitOK);
  // The entry's table is set by hand so that the saved list carries it.
  UnitList[0].CodeTable = UnitTable();
  const Bytes eeprom = unit->Memory().Read(MemorySpace::Eeprom, 0, 96);
  const std::string path = folder.PathOf("units.seznam");
  ASSERT_TRUE(SaveUnitListFile(path));
  UnitList.clear();
  // The current table is reset so that only opening the list can bring the unit's table back.
  CurrentCodeTable = DefaultCodeTable;
  ASSERT_TRUE(OpenUnitListFile(path));
  ASSERT_EQ(UnitList.size(), 1u);

  // Writing from the reopened list must leave the unit's EEPROM and FLASH exactly as they were
  // read.
  editor->WriteFromList(0);

  EXPECT_TRUE(OperationSucceeded) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_BYTES(eeprom, unit->Memory().Read(MemorySpace::Eeprom, 0, 96));
  const CodeTableArray table = UnitTable();
  EXPECT_BYTES(Bytes(table.begin(), table.end()), unit->Memory().Read(MemorySpace::Flash, 0, 256));
}

TEST_F(RozhraniCteckyTest, ListWriteUsesThePasswordItsLoginAcceptedAndFailsWhenCancelled) {
  auto unit = Interface();
  TSeznamZarizeni entry = Entry(kAddress);
  std::get<TRozhraniCtecky>(entry.DataZarizeni).Heslo = "tajne";
  entry.CodeTable = UnitTable();
  TSeznamZarizeni other = Entry(50);
  // Selecting index 1 puts the other entry in the window, so the password typed there belongs to
  // another unit.
  Open({entry, other}, 1);
  Type("HesloEdit", "cizi");  // another unit's password in the window

  // The list write logs in with the record's "tajne", not the window's "cizi", so the unit refuses
  // no answer.
  editor->WriteFromList(0);
  EXPECT_TRUE(OperationSucceeded) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(unit->RefusedAnswers(), 0u);

  // The 16 bytes at 64, where UnitEeprom keeps "tajne", are overwritten, so the record's password
  // no longer opens the unit. The login dialog comes up, and cancelling it fails the write without
  // an error box.
  unit->Memory().Write(MemorySpace::Eeprom, 64, Bytes(16, 'z'));
  AccessPassword = "x";
  LoginDialog();
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });
  editor->WriteFromList(0);
  EXPECT_TRUE(cancel.Seen());
  EXPECT_FALSE(OperationSucceeded);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// The record's own password refused, the entry's is the one tried next,
// before any login dialog.
TEST_F(RozhraniCteckyTest, ListWriteTriesTheEntrysPasswordAfterTheRecordsOwn) {
  Interface();
  TSeznamZarizeni entry = Entry(kAddress);
  entry.Heslo = "tajne";
  std::get<TRozhraniCtecky>(entry.DataZarizeni).Heslo = "stare";
  entry.CodeTable = UnitTable();
  Open({entry});
  // The current AccessPassword "x" would fail too, and the canceller would close and count any
  // login dialog.
  AccessPassword = "x";
  LoginDialog();
  LoginDialogCanceller cancel;

  editor->WriteFromList(0);

  EXPECT_TRUE(OperationSucceeded) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(cancel.Shown(), 0);
  EXPECT_EQ(AccessPassword, "tajne");
}

struct ListWriteFailure {
  const char* name;
  unsigned silentFrom;  // the memory request from which the unit keeps silent
  const char* message;
};

class RozhraniCteckyListWriteFailureTest : public RozhraniCteckyTest,
                                           public ::testing::WithParamInterface<ListWriteFailure> {
};

TEST_P(RozhraniCteckyListWriteFailureTest, IsNoSuccess) {
  auto unit = Interface();
  TSeznamZarizeni entry = Entry(kAddress);
  std::get<TRozhraniCtecky>(entry.DataZarizeni).Heslo = "tajne";
  std::get<TRozhraniCtecky>(entry.DataZarizeni).CodeTable = UnitTable();
  entry.CodeTable = UnitTable();
  Open({entry});
  Type("HesloEdit", "tajne");
  // The fault counts from the requests already made, so silentFrom 5 is this write's fifth
  // request: the EEPROM block at 4 × 8 = 32. silentFrom 20 is the eighth FLASH block, at 7 × 16 =
  // 112, and 29 is the closing block.
  unit->SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering,
                       unit->MemoryRequests() + GetParam().silentFrom);
  dialogs.AnswerNext(ModalResult::mrAbort);
  OperationSucceeded = true;

  editor->WriteFromList(0);

  EXPECT_FALSE(OperationSucceeded);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{GetParam().message});
  // A failed list write does not reach the reset.
  EXPECT_EQ(unit->ResetCount(), 0u);
  EXPECT_TRUE(form->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// The EEPROM takes 12 requests, the FLASH 16 after them, then the closing block.
const ListWriteFailure kListWriteFailures[] = {
    {"EepromBlock", 5, "Chyba při zápisu do EEPROM na adrese 32"},
    {"FlashBlock", 20, "Chyba při zápisu do FLASH na adrese 112"},
    {"ClosingFlashBlock", 29, "Chyba při zápisu do FLASH na adrese 255"},
};

INSTANTIATE_TEST_SUITE_P(Table, RozhraniCteckyListWriteFailureTest,
                         ::testing::ValuesIn(kListWriteFailures), kCaseName);

// ---- The service window ---------------------------------------------------------------

class ServisTest : public RozhraniCteckyTest {
 protected:
  // Both helpers look the widget up by object name in the service window, not in the editor.
  QLabel* Label(const char* name) { return servis->findChild<QLabel*>(name); }
  void Press(const char* name) { servis->findChild<QPushButton*>(name)->click(); }
};

TEST_F(ServisTest, PinTestTextsAndSerialResults) {
  auto unit = Interface();
  Open({Entry(kAddress)});
  servis->SetUnitAddress(kAddress);
  unit->SetServiceResults({4, 3, 7, 0, 1});
  Press("TestHWBtn");
  EXPECT_EQ(Label("VysledekTestuLabel")->text(), "Vývod 4 má zkrat na vývod 7");
  Press("SerialTest1Btn");
  Press("SerialTest2Btn");
  EXPECT_EQ(Label("Test1Label")->text(), "OK");
  EXPECT_EQ(Label("Test2Label")->text(), "Chyba");

  unit->SetServiceResults({9, 9, 0, 0, 0});  // a kind without a text
  Press("TestHWBtn");
  // A result of a kind without a text leaves the previous label as it was and shows no box.
  EXPECT_EQ(Label("VysledekTestuLabel")->text(), "Vývod 4 má zkrat na vývod 7");
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// "Servis" of the editor gives the window the selected unit; the results it
// shows stay until the next test of their kind, whichever unit it is opened for.
TEST_F(ServisTest, ResultsStayWhenTheWindowIsReopenedForAnotherUnit) {
  auto unit = Interface();
  Open({Entry(kAddress), Entry(kAddress + 1)});
  // Before any test the label shows its placeholder text.
  EXPECT_EQ(Label("VysledekTestuLabel")->text(), "Výsledek testu =?");
  unit->SetServiceResults({4, 3, 7, 0, 1});
  // The callback runs while "Servis" shows the window modally; reject closes it so Click can
  // return.
  NextDialog<TRozhraniCteckyServisForm> test([&](TRozhraniCteckyServisForm* window) {
    EXPECT_EQ(window->UnitAddress(), kAddress);
    Press("TestHWBtn");
    Press("SerialTest1Btn");
    Press("SerialTest2Btn");
    window->reject();
  });
  Click("ServisBtn");
  ASSERT_TRUE(test.Seen());

  // After the selection moves to the next entry, the reopened window gets that entry's address but
  // keeps the earlier results.
  Select(1);
  NextDialog<TRozhraniCteckyServisForm> look([&](TRozhraniCteckyServisForm* window) {
    EXPECT_EQ(window->UnitAddress(), kAddress + 1);
    EXPECT_EQ(Label("VysledekTestuLabel")->text(), "Vývod 4 má zkrat na vývod 7");
    EXPECT_EQ(Label("Test1Label")->text(), "OK");
    EXPECT_EQ(Label("Test2Label")->text(), "Chyba");
    window->reject();
  });
  Click("ServisBtn");
  ASSERT_TRUE(look.Seen());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// A click on the pin test's result opens the page named after it; the name
// opened goes no further than 255 characters.
TEST_F(ServisTest, TheResultOpensItsHelpPageWithTheNameCutTo255Characters) {
  Open({Entry(kAddress)});
  // No help pages here: the box names the page that was to open.
  const std::string prefix = "RozhraniCtecky/Servis/";
  struct Case {
    std::string caption;
    std::string opened;
  };
  // The cut falls inside the caption, so the ".html" ending is dropped as well.
  const std::string longCaption = std::string(200, 'a') + std::string(30, 'x') + "čččččččččččč";
  // 22 + 200 + 30 = 252 characters, then three of the "č".
  const Case cases[] = {
      {"Výsledek testu =?", prefix + "Výsledek testu =?.html"},
      {longCaption, prefix + std::string(200, 'a') + std::string(30, 'x') + "ččč"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    dialogs.Clear();
    Label("VysledekTestuLabel")->setText(QString::fromStdString(c.caption));
    dialogs.AnswerNext(ModalResult::mrOK);
    QTest::mouseClick(Label("VysledekTestuLabel"), Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Není soubor s nápovědou:" + c.opened});
  }
}

TEST_F(ServisTest, NoAnswerIsShownAndWarned) {
  auto unit = Interface();
  // An empty script gives the unit no answer to send, so the pin test gets no reply.
  unit->SetCmd12Script([](const sim::Packet&) { return std::vector<sim::Cmd12Answer>{}; });
  Open({Entry(kAddress)});
  servis->SetUnitAddress(kAddress);
  dialogs.AnswerNext(ModalResult::mrOK);
  Press("TestHWBtn");
  EXPECT_EQ(Label("VysledekTestuLabel")->text(), "Nepodařilo se odeslat požadavek");
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Nepodařilo se odeslat požadavek"});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
}

TEST_F(ServisTest, PiezoTestTakesAnyAnswerAndWarnsWithoutOne) {
  auto unit = Interface();
  Open({Entry(kAddress)});
  servis->SetUnitAddress(kAddress);
  // The answer's sub-command is not looked at: any answer to command 12 will do.
  unit->SetCmd12Script([](const sim::Packet& request) {
    return std::vector<sim::Cmd12Answer>{{request[4], {12, 0x63}}};
  });
  Press("PiezoTestBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // After the piezo test the unit is still in configuration mode.
  EXPECT_TRUE(unit->InConfigMode());

  unit->SetCmd12Script([](const sim::Packet&) { return std::vector<sim::Cmd12Answer>{}; });
  dialogs.AnswerNext(ModalResult::mrOK);
  Press("PiezoTestBtn");
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Nepodařilo se odeslat požadavek"});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  // The piezo has no result label.
  EXPECT_EQ(Label("VysledekTestuLabel")->text(), "Výsledek testu =?");

  dialogs.Clear();
  // A silent unit fails at the initialisation, with an Abort box instead of the Warning.
  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Press("PiezoTestBtn");
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při inicializaci"});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
}

TEST_F(ServisTest, ResetGoesEvenWithoutConfigurationModeAndAnUnansweredOneSaysSo) {
  auto unit = Interface();
  Open({Entry(kAddress)});
  servis->SetUnitAddress(kAddress);
  Press("ResetBtn");
  EXPECT_EQ(unit->ResetCount(), 1u);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  // A unit that wants a password stays out of configuration mode: the reset
  // still goes, and goes unanswered.
  unit->SetPassword("heslo");
  // Counts every packet the unit received with 11 at byte 5, so a reset that was sent but got no
  // answer still shows up, while ResetCount stays at 1.
  const auto resets = [&] {
    return std::count_if(unit->Received().begin(), unit->Received().end(),
                         [](const sim::Packet& p) { return p.size() > 5 && p[5] == 11; });
  };
  const auto before = resets();
  dialogs.AnswerNext(ModalResult::mrAbort);
  Press("ResetBtn");
  EXPECT_EQ(resets(), before + 1);
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při resetu"});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_EQ(unit->ResetCount(), 1u);
}

TEST_F(ServisTest, HelpAndTheResultLabelOpenTheirPages) {
  auto unit = Interface();
  Open({Entry(kAddress)});
  servis->SetUnitAddress(kAddress);
  const auto click = [this] { QTest::mouseClick(Label("VysledekTestuLabel"), Qt::LeftButton); };
  // Two OK answers, one for the help page and one for the first label click. The third is queued
  // after the pin test has set the label to its OK text, whose page the last click opens.
  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrOK);
  Press("HelpBtn");
  click();
  unit->SetServiceResults({4, 0, 0, 0, 0});
  Press("TestHWBtn");
  dialogs.AnswerNext(ModalResult::mrOK);
  click();
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{
                "Není soubor s nápovědou:RozhraniCtecky/Servis.html",
                "Není soubor s nápovědou:RozhraniCtecky/Servis/Výsledek testu =?.html",
                "Není soubor s nápovědou:RozhraniCtecky/Servis/Výsledek testu OK.html"}));
}

// "Servis" gives the window the selected entry's address and shows it
// modally; "Nápověda" opens the editor's one page.
TEST_F(ServisTest, TheEditorsServisAndHelpButtons) {
  Interface();
  Open({Entry(kAddress), Entry(47)}, 1);
  bool modal = false;
  // The zero-time timer fires inside the modal loop that Click starts. It records whether the
  // window is visible and modal, then rejects it so Click returns.
  QTimer::singleShot(0, servis.get(), [&] {
    modal = servis->isVisible() && servis->isModal();
    servis->reject();
  });
  Click("ServisBtn");
  EXPECT_TRUE(modal);
  EXPECT_EQ(servis->UnitAddress(), 47);

  dialogs.AnswerNext(ModalResult::mrOK);
  Click("HelpButton");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Není soubor s nápovědou:RozhraniCtecky/RozhraniCtecky.html"});
}

TEST_F(ServisTest, RelaySendsItsCommandWithoutConfigurationMode) {
  auto unit = Interface();
  Open({Entry(kAddress)});
  servis->SetUnitAddress(kAddress);
  Press("ReleBtn");
  // The relay goes out as a short command and leaves the unit out of configuration mode.
  ASSERT_FALSE(unit->ShortCommands().empty());
  EXPECT_EQ(unit->ShortCommands().back().command, kBusCmdRelay);
  EXPECT_EQ(unit->ShortCommands().back().parameter, kRelayOn);
  EXPECT_FALSE(unit->InConfigMode());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace

namespace {

using DefaultScenarioTest = ReaderScenarioTest;

TEST_F(DefaultScenarioTest, SearchAndReadTakeTheReaderInterfaceWithoutALoginDialog) {
  ASSERT_NO_FATAL_FAILURE(ConnectScenario());
  TRozhraniCteckyForm editor;
  // The global editor pointer points at this local window only for the test and is cleared at the
  // end, before the window is destroyed.
  RozhraniCteckyForm = &editor;
  SiteLogin();

  for (const bool search : {true, false}) {
    SCOPED_TRACE(search ? "Prohledat" : "Přečíst prvky v seznamu");
    LoginDialogCanceller canceller;
    if (search) {
      form->ProhledatBtn->click();
    } else {
      UnitList[2].DataZarizeni = std::monostate{};
      form->PrecistMIClick();
    }
    // No reader asks: the PN512 reader at 42 has no editor here to log in
    // with, and its read is passed over.
    EXPECT_EQ(canceller.Shown(), 0);
    // Whether found by search or by list read, the interface at 40 gets its record read from the
    // unit, its description copied to the entry, and the default password.
    const auto found = std::find_if(UnitList.begin(), UnitList.end(),
                                    [](const TSeznamZarizeni& e) { return e.ID == 40; });
    ASSERT_NE(found, UnitList.end());
    const auto* record = std::get_if<TRozhraniCtecky>(&found->DataZarizeni);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Popis, "Vchod A");
    EXPECT_EQ(record->Bitrate, 9600);
    EXPECT_EQ(found->Popis, "Vchod A");
    EXPECT_EQ(found->Heslo, platform::DefaultPassword());
  }
  RozhraniCteckyForm = nullptr;
}

}  // namespace
