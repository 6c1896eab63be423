// The Halvo editor, opened by a click in the real main window's list, against
// simulated Halvo units.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ReaderEditorFixture.h"
#include "comm/CipherUnit.h"
#include "data/HalvoImage.h"
#include "data/UnitListFile.h"
#include "dialogs/VlastnostiUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/IniFile.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

// The bus address of the simulated unit and of its list entry. UnitEeprom also writes it into byte
// 0, and a byte 0 that differs from it fails the read with "Chyba při dešifrování dat z EEPROM".
constexpr std::uint8_t kAddress = 61;

// Serves as both the unit's FLASH and the entry's CodeTable, so the tests compare against a fresh
// call each time. The settings-file test asserts that a new record shows a different table.
CodeTableArray UnitTable() {
  return PatternTable(53, 9);
}

// Copies the characters with no terminating zero. The caller must keep at + text.size() within the
// image. Here the image is resized to 168 zero bytes first, so each text is followed by zeros.
void PutText(Bytes& image, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// The unit's EEPROM as its firmware keeps it, written out by hand.
Bytes UnitEeprom(std::uint8_t address, std::uint8_t casReleA) {
  // The address lands in byte 0 and casReleA in byte 2. The read shows 25 as "2.5", and a write of
  // "3.0" leaves the image equal to UnitEeprom(62, 30), so byte 2 holds tenths. The six bytes of
  // message 1 are shown as "010203060506".
  Bytes e = {
      address, 7,    casReleA, 0x00, 0x2C, 0x01, 50,   0x02,  // 0-7
      1,       0,    0x31,     0x01, 0x40, 0x85, 12,   3,     // 8-15
      0x96,    0x00, 5,        10,   0x01, 0x02, 0x33, 0x22,  // 16-23
      9,       61,   30,       1,    2,    70,   3,    0,     // 24-31
      0,       1,    0x81,     0x05, 31,   32,   0x11, 0,     // 32-39
      0x10,    0x0E, 0x0A,     0x00, 0x05, 0x18, 14,   8,     // 40-47
      0,       18,   11,       12,   60,   0,    0,    0,     // 48-55
      201,     0,    0,        204,  0x10, 0,    0,    0x83,  // 56-63
      0xE9,    0x03, 0,        0,    0,    0,    0xFF, 0xFF,  // 64-71
      12,      40,   0,        0,    0,    0,    0,    0,     // 72-79
      1,       2,    3,        4,    5,    255,  0,    0,     // 80-87
      1,       2,    3,        6,    5,    6,                 // message 1
  };
  // Pads the 94 listed bytes with zeros to the 168 bytes that the tests read back and compare
  // whole.
  e.resize(168, 0);
  // Password at 120, description at 136 and alarm text at 152, each 16 bytes apart. Later tests
  // overwrite 16 bytes at 120 to make every password fail.
  PutText(e, 120, "tajne");
  PutText(e, 136, "Halvo sklad");
  PutText(e, 152, "Poplach!");
  return e;
}

// Every test below gets the unit, entry and tab helpers here. Each test opens a list through Open
// before it touches the window.
class HalvoTest : public ReaderEditorTest<THalvoForm, THalvo, HalvoForm> {
 protected:
  // An enciphering Halvo with its own image, password and code table.
  std::shared_ptr<sim::SimUnit> Unit(std::uint8_t address = kAddress) {
    // Byte 2 is 25, which the window shows as "2.5" before any edit.
    auto unit = Add(dtHalvo, address);
    unit->Memory().Write(MemorySpace::Eeprom, 0, UnitEeprom(address, 25));
    const CodeTableArray table = UnitTable();
    // The code table sits at FLASH 0; tests read 256 bytes there to compare it.
    unit->Memory().Write(MemorySpace::Flash, 0, Bytes(table.begin(), table.end()));
    // With this set, a successful login reports LoginLevel 2 ("an enciphered session").
    unit->SetEncipheredSession(true);
    return unit;
  }

  // An entry whose code table is the unit's.
  static TSeznamZarizeni Entry(std::int32_t id) {
    // An empty list password means logins come from the window, the record or AccessPassword.
    // Opening the entry makes its table current, as the first test asserts.
    TSeznamZarizeni e = NewAddedUnit(id, dtHalvo, "Halvo " + std::to_string(id));
    e.Heslo = "";
    e.CodeTable = UnitTable();
    return e;
  }

  // Gives the caption of the tab in front; validation cases compare it with the tab a refusal
  // should bring forward.
  std::string CurrentTab() {
    const auto* tabs = Find<QTabWidget>("PageControl1");
    return tabs->tabText(tabs->currentIndex()).toStdString();
  }
};

// ---- Reading and writing through the window --------------------------------------------

TEST_F(HalvoTest, EncipheredReadShowsTheUnitAndWriteMovesItToItsNewAddress) {
  auto unit = Unit();
  Open({Entry(kAddress)});
  // A copy taken before the read, to prove that reading changes only the window and not UnitList.
  const TSeznamZarizeni before = UnitList[0];
  // Opening the entry has made its code table the current one, which the enciphered login needs.
  ASSERT_EQ(CurrentCodeTable, UnitTable());
  // Matches the text "tajne" that UnitEeprom puts at EEPROM 120.
  Type("HesloEdit", "tajne");

  Click("ReadButton");

  // On failure, prints the texts of any boxes the read raised.
  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(editor->Session().LoginLevel, 2) << "an enciphered session";
  EXPECT_EQ(Text("OznamovatEdit"), "7");
  // Byte 2 = 25 in tenths, shown with one decimal.
  EXPECT_EQ(Text("CasReleAEdit"), "2.5");
  EXPECT_EQ(Text("CasReleBEdit"), "30.0");
  EXPECT_EQ(Text("CasZmenyEdit"), "15.0");
  EXPECT_EQ(Text("SifrovaniCB"), "Jednoduché QZR");
  EXPECT_EQ(Text("PristupZamkuCB"), "Úplný");
  EXPECT_EQ(Text("ReleCodeACB"), "Časované sepnutí");
  EXPECT_EQ(Text("ReleCodeBCB"), "Sepnutí");
  EXPECT_EQ(Text("ReleTelefonACB"), "Nic nedělat");
  EXPECT_EQ(Text("ReleTelefonBCB"), "Změna");
  EXPECT_EQ(Text("ReleCallACB"), "Časované, podle vstupu A");
  EXPECT_EQ(Text("ReleCallBCB"), "Podle vstupu B");
  EXPECT_EQ(Text("AkceACB"), "Šifrované otevření");
  EXPECT_EQ(Text("AkceBOffCB"), "Relé A a B vypnout");
  EXPECT_EQ(Text("AkceHavarie1CB"), "Havárie");
  EXPECT_EQ(Text("CasovacAEdit"), "3600");
  EXPECT_EQ(Text("Zprava1Edit"), "010203060506");
  EXPECT_EQ(Text("Zprava2Edit"), "");
  EXPECT_EQ(Text("PovolenaIDEdit"), "12,40,0,0,0,0,0,0");
  EXPECT_EQ(Text("DIDEdit4"), "204");
  EXPECT_EQ(Text("DVirtEdit1"), "1001");
  EXPECT_EQ(Text("DVirtEdit4"), "65535");
  EXPECT_EQ(Text("DReleACB1"), "Nic nedělat");
  EXPECT_EQ(Text("DReleBCB1"), "Časované sepnutí");
  EXPECT_EQ(Text("DReleACB4"), "Sepnutí");
  EXPECT_EQ(Text("DReleBCB4"), "Podle vstupu B");
  // Code bytes 1,2,3,4,5,255: any value above 9 is shown as "-".
  EXPECT_EQ(Text("CodeEdit"), "12345-");
  EXPECT_EQ(Text("HesloEdit"), "tajne");
  EXPECT_EQ(Text("PopisEdit"), "Halvo sklad");
  EXPECT_EQ(Text("TextAlarmuEdit"), "Poplach!");
  EXPECT_TRUE(Checked("VyzadovatOdpovedCB"));
  EXPECT_FALSE(Checked("NahodnyCasCB"));
  EXPECT_TRUE(Checked("PovolitHavarieCB"));
  EXPECT_FALSE(Checked("NegaceACB"));
  EXPECT_TRUE(Checked("NegaceBCB"));
  EXPECT_TRUE(Checked("Z1InputsA1CB"));
  EXPECT_TRUE(Checked("Z1InputsB1CB"));
  EXPECT_TRUE(Checked("Z2InputsA0CB"));
  // The timer A group's check boxes in child order; exactly five are expected.
  const auto timerA = Find<QGroupBox>("ParamCasovaceACG")->findChildren<QCheckBox*>();
  ASSERT_EQ(timerA.size(), 5);
  EXPECT_TRUE(timerA[0]->isChecked());
  EXPECT_FALSE(timerA[1]->isChecked());
  EXPECT_TRUE(timerA[2]->isChecked());
  EXPECT_EQ(UnitList[0], before) << "a read only fills the window";
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
  // One progress step for the configuration and one for the code table.
  EXPECT_EQ(progress.Texts(),
            (std::vector<std::string>{"Čtu konfiguraci", "Čtu šifrovací tabulku"}));

  // The filler an enciphered write lays over the image's end.
  unit->Memory().Write(MemorySpace::Eeprom, 168, Bytes(24, 0));
  // A new ID makes the write move the unit from 61 to 62.
  Type("IDEdit", "62");
  // "3.0" is stored as 30 tenths, so the expected image becomes UnitEeprom(62, 30).
  Type("CasReleAEdit", "3.0");
  dialogs.AnswerNext(ModalResult::mrYes);  // the code keeps its "-"
  // Cleared so that only the write's progress steps are compared.
  progress.Clear();
  // The "-" in the shown code triggers the invalid-password question answered above.
  Click("WriteButton");

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chcete povolit neplatné heslo?"});
  EXPECT_EQ(unit->Address(), 62);
  // The image equals the original except byte 0 (now 62) and byte 2 (now 30).
  EXPECT_BYTES(UnitEeprom(62, 30), unit->Memory().Read(MemorySpace::Eeprom, 0, 168));
  // The 24 zeros laid at 168 come back as 0xFF: 168 + 24 = 192 bytes are written in all.
  EXPECT_BYTES(Bytes(24, 0xFF), unit->Memory().Read(MemorySpace::Eeprom, 168, 24));
  const CodeTableArray table = UnitTable();
  EXPECT_BYTES(Bytes(table.begin(), table.end()), unit->Memory().Read(MemorySpace::Flash, 0, 256));
  // After the FLASH data, the write ends with one closing block at 255.
  EXPECT_EQ(unit->ClosingBlocks(), std::vector<std::uint32_t>{255});
  EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Zapisuji EEPROM", "Zapisuji FLASH"}));
  EXPECT_EQ(UnitList[0].ID, 62);
  EXPECT_EQ(Record().CasReleA, 30);
  EXPECT_EQ(Record().Code, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 255}));
  EXPECT_EQ(UnitList[0].CodeTable, UnitTable());
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  // rfind(prefix, 0) == 0 is a starts-with test: the list row now leads with the new ID.
  EXPECT_EQ(form->Vypis->item(0)->text().toStdString().rfind("62 ", 0), 0u);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

using Stage = FailureStage;
using Failure = FailureCase;

// Each case first arranges a fault on a unit that has already been read, then clicks one button.
class HalvoFailureTest : public HalvoTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(HalvoFailureTest, SaysWhatWentWrongAndGivesTheWindowBack) {
  auto unit = Unit();
  Open({Entry(kAddress)});
  Type("HesloEdit", "tajne");
  // A six-digit code, so a write asks no invalid-password question that would take the Abort
  // answer meant for the error box.
  Type("CodeEdit", "123456");
  Click("ReadButton");  // the window's password is then the unit's
  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // The shown values, kept to prove that a failed operation does not refill the window.
  const std::vector<std::string> shown = {Text("OznamovatEdit"), Text("ReleCodeACB")};
  // Typed again because the read replaced the code with the unit's "12345-", which would make a
  // write ask about an invalid password.
  Type("CodeEdit", "123456");
  // Gives each case's arrange step the unit and the password field to spoil.
  Stage stage{*unit, Find<QLineEdit>("HesloEdit")};
  GetParam().arrange(stage);
  // The error box expects only Abort, as checked below.
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click(GetParam().button);

  ASSERT_FALSE(dialogs.Boxes().empty());
  EXPECT_EQ(dialogs.Boxes().back().text, GetParam().message);
  EXPECT_EQ(dialogs.Boxes().back().buttons, platform::mbAbort);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
  // A failure leaves the entry's code table as UnitTable.
  EXPECT_EQ(UnitList[0].CodeTable, UnitTable());
  EXPECT_EQ((std::vector<std::string>{Text("OznamovatEdit"), Text("ReleCodeACB")}), shown);
}

// A write moves the first EEPROM block, logs in again, moves five more
// blocks, the FLASH in eight and then closes it: fifteen memory requests.
const Failure kFailures[] = {
    {"WrongPassword", [](Stage& s) { s.password->setText("jine"); }, "ReadButton",
     "Přístup zamítnut"},
    {"ByteZeroIsNotTheAddress",
     [](Stage& s) { s.unit.Memory().Write(MemorySpace::Eeprom, 0, Bytes{60}); }, "ReadButton",
     "Chyba při dešifrování dat z EEPROM"},
    // An erased FLASH: the unit logs in with its own table but reads back 0xFF.
    {"FlashIsNotTheCodeTable",
     [](Stage& s) {
       // The unit's own login table stays right, so only the FLASH content is wrong.
       s.unit.SetCodeTable(UnitTable());
       s.unit.Memory().Write(MemorySpace::Flash, 0, Bytes(256, 0xFF));
     },
     "ReadButton", "Chyba při dešifrování dat z FLASH"},
    {"EepromReadCut",
     [](Stage& s) {
       // The fault counts memory requests from now: the read's third request goes unanswered.
       s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, s.unit.MemoryRequests() + 3);
     },
     "ReadButton", "Chyba při načítání dat z EEPROM"},
    {"SecondLoginRefused",
     [](Stage& s) {
       // Counting from now, the first login passes and the second one, made after the first EEPROM
       // block, is refused.
       s.unit.SetLoginFault(sim::SimUnit::LoginFault::Refuse, s.unit.PasswordAnswers() + 2);
     },
     "WriteButton", "Chyba přístupu"},
    {"SecondLoginAtLevelZero",
     [](Stage& s) {
       // A login granted at level zero ends the write with the same message as a refusal.
       s.unit.SetLoginFault(sim::SimUnit::LoginFault::LevelZero, s.unit.PasswordAnswers() + 2);
     },
     "WriteButton", "Chyba přístupu"},
    {"EepromWriteCut",
     [](Stage& s) {
       // Blocks are 32 bytes (192 EEPROM bytes in six, 256 FLASH bytes in eight), so the third
       // request writes at 0, 32, 64: address 64.
       s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, s.unit.MemoryRequests() + 3);
     },
     "WriteButton", "Chyba při zápisu do EEPROM na adrese 64"},
    {"ClosingBlockUnanswered",
     [](Stage& s) {
       // Request 15 is the closing block after six EEPROM and eight FLASH blocks, hence "adrese
       // 255".
       s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering,
                             s.unit.MemoryRequests() + 15);
     },
     "WriteButton", "Chyba při zápisu do FLASH na adrese 255"},
};

// kCaseName names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Table, HalvoFailureTest, ::testing::ValuesIn(kFailures), kCaseName);

// The first write has no kept password, so its silent try is refused once and the typed "tajne"
// then logs in and is kept. The second write logs in with the kept one and never tries "jine".
TEST_F(HalvoTest, WriteTriesTheKeptPasswordSilentlyThenTheTypedOne) {
  auto unit = Unit();
  Open({Entry(kAddress)});
  Type("CodeEdit", "123456");
  // No password kept yet: the silent attempt fails without a word.
  Type("HesloEdit", "tajne");
  Click("WriteButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // One refusal: the silent attempt alone; the typed password succeeded.
  EXPECT_EQ(unit->RefusedAnswers(), 1u);
  EXPECT_EQ(editor->Session().LoginPassword, "tajne");

  // Kept now: a wrong typed one is never tried.
  Type("HesloEdit", "jine");
  Click("WriteButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // Still one: the kept "tajne" succeeded, so "jine" was never sent as a login.
  EXPECT_EQ(unit->RefusedAnswers(), 1u);
  // The record took the typed password, which the unit then holds.
  EXPECT_EQ(unit->LoginPassword(), "jine");
}

// Byte 0, which holds the address, is in the first EEPROM block. When that block fails, the unit,
// the entry and the list row all keep 61.
TEST_F(HalvoTest, AFailedWriteOfTheFirstBlockKeepsTheOldAddress) {
  auto unit = Unit();
  Open({Entry(kAddress)});
  Type("HesloEdit", "tajne");
  Type("CodeEdit", "123456");
  Type("IDEdit", "70");
  // The very next memory request, the first EEPROM block at address 0, goes unanswered.
  unit->SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, unit->MemoryRequests() + 1);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("WriteButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při zápisu do EEPROM na adrese 0"});
  EXPECT_EQ(UnitList[0].ID, kAddress);
  EXPECT_EQ(unit->Address(), kAddress);
  EXPECT_EQ(form->Vypis->item(0)->text().toStdString().rfind("61 ", 0), 0u);
}

// ---- The main window's runs --------------------------------------------------------------

TEST_F(HalvoTest, TheReadRunFillsTheRecordAndTheListWriteWritesItBack) {
  auto unit = Unit();
  TSeznamZarizeni entry = Entry(kAddress);
  Open({entry});
  // The password the main window's run logs in with, since the entry has none.
  AccessPassword = "tajne";
  CurrentCodeTable = DefaultCodeTable;  // left by another unit

  // Reading makes the entry take the password that succeeded and the texts and table from the
  // unit.
  form->PrecistMIClick();

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(UnitList[0].Heslo, "tajne");
  EXPECT_EQ(UnitList[0].Popis, "Halvo sklad");
  EXPECT_EQ(Record().ReleCall, 0x85);
  EXPECT_EQ(Record().DVirt, (std::array<std::uint16_t, 4>{1001, 0, 0, 65535}));
  EXPECT_EQ(Record().Code, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 255}));
  EXPECT_EQ(Record().TextAlarmu, "Poplach!");
  EXPECT_EQ(Record().CodeTable, UnitTable());

  // Saved to a list file and opened again, the entry writes the unit unchanged.
  testing_support::TempFolder folder("halvo");
  const std::string path = folder.PathOf("units.seznam");
  ASSERT_TRUE(SaveUnitListFile(path));
  // Both the list and the current table are reset, so only the file can restore them.
  UnitList.clear();
  CurrentCodeTable = DefaultCodeTable;
  ASSERT_TRUE(OpenUnitListFile(path));
  ASSERT_EQ(UnitList.size(), 1u);
  // Everything after the address byte is spoiled, so only a full write restores UnitEeprom.
  unit->Memory().Write(MemorySpace::Eeprom, 1, Bytes(167, 0x5A));
  // The password text is put back so that the entry's saved "tajne" logs in while AccessPassword
  // does not.
  unit->Memory().Write(MemorySpace::Eeprom, 120, Bytes{'t', 'a', 'j', 'n', 'e', 0});
  AccessPassword = "cizi";

  // Writes entry 0 as it came from the file, without the window's controls.
  editor->WriteFromList(0);

  EXPECT_TRUE(OperationSucceeded) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_BYTES(UnitEeprom(kAddress, 25), unit->Memory().Read(MemorySpace::Eeprom, 0, 168));
  const CodeTableArray table = UnitTable();
  EXPECT_BYTES(Bytes(table.begin(), table.end()), unit->Memory().Read(MemorySpace::Flash, 0, 256));
}

// The record's own password is tried first, before the window's and
// AccessPassword; the login dialog comes only when all fail.
TEST_F(HalvoTest, ListWriteLogsInWithTheRecordsPasswordFirst) {
  // With the entry's password empty and AccessPassword wrong, only the record's "tajne" can log
  // in. Zero refusals show it was tried first.
  auto unit = Unit();
  TSeznamZarizeni entry = Entry(kAddress);
  // The record's own password, separate from the entry's empty Heslo.
  std::get<THalvo>(entry.DataZarizeni).Heslo = "tajne";
  Open({entry});
  AccessPassword = "cizi";

  editor->WriteFromList(0);
  EXPECT_TRUE(OperationSucceeded) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(unit->RefusedAnswers(), 0u);

  // Neither the record's password nor any other fits: the dialog is cancelled.
  unit->Memory().Write(MemorySpace::Eeprom, 120, Bytes(16, 'z'));
  // A wrong kept password too, so every candidate fails.
  editor->Session().LoginPassword = "x";
  LoginDialog();
  // Cancels the login dialog when it appears.
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });
  editor->WriteFromList(0);
  EXPECT_TRUE(cancel.Seen());
  EXPECT_FALSE(OperationSucceeded);
  // A cancelled login ends the write with no message box.
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// ---- Showing a record ----------------------------------------------------------------------

struct ShowCase {
  // Case name used by PrintTo and kCaseName.
  const char* name;
  // Changes one field of a fresh record.
  std::function<void(THalvo&)> set;
  // Object name of the control whose text is checked.
  const char* control;
  // Text the control must show.
  const char* shown;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ShowCase& c, std::ostream* os) {
  *os << c.name;
}

class HalvoShowTest : public HalvoTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(HalvoShowTest, ShowsTheFieldAsTheWindowWritesIt) {
  // Only showing a record: no simulated unit is needed.
  Open({Entry(kAddress)});
  // A fresh record, so each case differs from it in one field alone.
  THalvo record = NewHalvo();
  GetParam().set(record);
  editor->ShowRecord(record);
  EXPECT_EQ(Text(GetParam().control), GetParam().shown);
}

// Relay bytes keep relay A in the low nibble and relay B in the high one: 0x31 gives A = 1 and B =
// 3. Relay combos hold 9 items (0-8) and action combos 19 (0-18), so 9 and 19 have no item and are
// shown as numbers.
const ShowCase kShown[] = {
    {"RelayA", [](THalvo& r) { r.ReleAlarmDis = 0x31; }, "ReleAlarmDisACB", "Časované sepnutí"},
    {"RelayB", [](THalvo& r) { r.ReleAlarmDis = 0x31; }, "ReleAlarmDisBCB", "Sepnutí"},
    {"RelayWithoutAnItem", [](THalvo& r) { r.ReleOpen = 0xF9; }, "ReleOpenACB", "9"},
    {"ExtraRelayB", [](THalvo& r) { r.DRele[2] = 0x70; }, "DReleBCB3", "Podle vstupu A"},
    {"ActionWithoutAnItem", [](THalvo& r) { r.AkceB = 19; }, "AkceBCB", "19"},
    {"CodeNotDigits", [](THalvo& r) { r.Code = {255, 1, 10, 2, 9, 0}; }, "CodeEdit", "-1-290"},
    {"CodeAllZero", [](THalvo& r) { r.Code = {}; }, "CodeEdit", "000000"},
    {"MessageOfTwentyBytes",
     [](THalvo& r) {
       // Sixteen bytes A0..AF; byte 3 is then set to 20 (0x14), and all sixteen are still shown.
       for (std::size_t i = 0; i < 16; ++i) r.Zprava2[i] = static_cast<std::uint8_t>(0xA0 + i);
       r.Zprava2[3] = 20;
     },
     "Zprava2Edit", "A0A1A214A4A5A6A7A8A9AAABACADAEAF"},
    {"MessageTooShort",
     [](THalvo& r) {
       // Five bytes set, rest left as in the array; the control is left empty.
       r.Zprava1 = {1, 2, 3, 5, 5};
     },
     "Zprava1Edit", ""},
    {"NoAllowedIds", [](THalvo& r) { r.PovolenaID = {}; }, "PovolenaIDEdit", "0,0,0,0,0,0,0,0"},
    {"RelayTimeInTenths", [](THalvo& r) { r.CasReleB = 65535; }, "CasReleBEdit", "6553.5"},
    {"FourthVirtualNumber", [](THalvo& r) { r.DVirt[3] = 40000; }, "DVirtEdit4", "40000"},
};

INSTANTIATE_TEST_SUITE_P(Table, HalvoShowTest, ::testing::ValuesIn(kShown), kCaseName);

// ---- "Změnit" --------------------------------------------------------------------------------

struct Validation {
  // Case name used by PrintTo and kCaseName.
  const char* name;
  // Object name of the control given the text.
  const char* control;
  // Text typed into that control before Změnit.
  const char* text;
  const char* message;  // empty: stored
  const char* tab;      // the tab in front after a refusal
  // Checks the stored record when the case is accepted; empty for refused cases.
  std::function<void(const THalvo&)> check;
};

// Lets gtest print a case by its name.
void PrintTo(const Validation& v, std::ostream* os) {
  *os << v.name;
}

class HalvoValidationTest : public HalvoTest, public ::testing::WithParamInterface<Validation> {};

TEST_P(HalvoValidationTest, ChecksTheFieldAndStoresOnlyWhenAllAreGood) {
  // A second entry, so that typing its ID 41 must be refused as a duplicate.
  TSeznamZarizeni other = Entry(41);
  Open({Entry(kAddress), other});
  // The record before the change, which a refusal must leave as it is.
  const THalvo before = Record();
  const Validation& v = GetParam();
  // A valid six-digit code, so only the case's own field can cause a refusal.
  Type("CodeEdit", "123456");
  // Puts Volání (index 4) in front, so a refusal must bring its field's tab forward.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(4);

  // The false branch is the refused case: an error box, no change to the record or the ID.
  if (!ChangeWith(v.control, v.text, v.message)) {
    ASSERT_FALSE(dialogs.Boxes().empty());
    // The first box raised is an error, not a question.
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_FALSE(editor->ChangesAccepted);
    EXPECT_EQ(Record(), before);
    EXPECT_EQ(UnitList[0].ID, kAddress);
    EXPECT_EQ(CurrentTab(), v.tab);
  } else {
    EXPECT_TRUE(editor->ChangesAccepted);
    v.check(Record());
  }
}

// For example, "RelayTypedFifteen" stores 15 in relay B's high nibble of ReleCall, giving 0xF0.
// "AllowedIdsMissingAreZero" fills the six missing IDs with 0.
const Validation kValidations[] = {
    {"IdAboveTheBus", "IDEdit", "255", "Chybně zadané ID (1-254)", "Základní", {}},
    {"IdOfAnotherEntry", "IDEdit", "41", "Zařízení s tímto číslem již existuje", "Základní", {}},
    {"IdUpTo254", "IDEdit", "254", "", "", [](const THalvo&) { EXPECT_EQ(UnitList[0].ID, 254); }},
    {"RelayTimeAboveTheRange",
     "CasReleAEdit",
     "6553.6",
     "Chyba - Čas relé A (0.0-6553.5)",
     "Základní",
     {}},
    {"LongestRelayTime", "CasReleAEdit", "6553.5", "", "",
     [](const THalvo& r) { EXPECT_EQ(r.CasReleA, 65535); }},
    {"ChangePeriodNotANumber",
     "CasZmenyEdit",
     "x",
     "Chyba - Čas změny vstupů (0.0-6553.5)",
     "Vstupy",
     {}},
    {"ReportTargetOutOfRange", "OznamovatEdit", "256", "Chyba - Oznamovat (0-255)", "Základní", {}},
    {"RelayAboveFifteen", "ReleCodeACB", "16", "Chyba - Zadání kódu A (0-15)", "Výstupy", {}},
    {"RelayBAboveFifteen", "ReleOpenBCB", "16", "Chyba - Příkaz otevření B (0-15)", "Výstupy", {}},
    {"RelayTypedFifteen", "ReleCallBCB", "15", "", "",
     [](const THalvo& r) { EXPECT_EQ(r.ReleCall, 0xF0); }},
    {"ExtraRelayAboveFifteen",
     "DReleBCB2",
     "16",
     "Chyba - Doplňková ID/Relé B/2 (0-15)",
     "Volání",
     {}},
    {"ActionNotANumber", "AkceACB", "abc", "Chyba - Akce A (0-255)", "Akce", {}},
    {"ActionAboveAByte", "AkceHavarie0CB", "256", "Chyba - Akce konec havárie (0-255)", "Akce", {}},
    {"ActionTypedFifteen", "AkceBOffCB", "15", "", "",
     [](const THalvo& r) { EXPECT_EQ(r.AkceBOff, 15); }},
    {"EncryptionNotANumber",
     "SifrovaniCB",
     "x",
     "Chyba - Šifrování komunikace (0-255)",
     "Základní",
     {}},
    {"TimerAboveSixteenBits",
     "CasovacBEdit",
     "65536",
     "Chyba - Časovač vstupu B (0-65535)",
     "Akce",
     {}},
    {"EmptyMessage", "Zprava1Edit", "", "", "",
     [](const THalvo& r) { EXPECT_EQ(r.Zprava1, decltype(r.Zprava1){}); }},
    {"SixBytesMessage", "Zprava1Edit", "01 02 03 06 05 06", "", "",
     [](const THalvo& r) {
       EXPECT_EQ(r.Zprava1, (decltype(r.Zprava1){1, 2, 3, 6, 5, 6}));
     }},
    {"ThreeBytesMessage", "Zprava1Edit", "01 02 03", "Chyba Zpráva 1 (délka)", "Akce", {}},
    {"NotHexMessage", "Zprava2Edit", "0G0203060506", "Chyba Zpráva 2 (hex)", "Akce", {}},
    {"MessageLongerThanItsField",
     "Zprava2Edit",
     "01020311050607080910111213141516FF",
     "Chyba Zpráva 2 (délka)",
     "Akce",
     {}},
    {"AllowedIdsMissingAreZero", "PovolenaIDEdit", "5,7", "", "",
     [](const THalvo& r) {
       EXPECT_EQ(r.PovolenaID, (decltype(r.PovolenaID){5, 7, 0, 0, 0, 0, 0, 0}));
     }},
    {"AllowedIdAboveAByte",
     "PovolenaIDEdit",
     "5,300",
     "Chyba Povolená ID pro volání (max 8 hodnot 0 až 255 oddělených čárkami)",
     "Volání",
     {}},
    {"NoAllowedIds",
     "PovolenaIDEdit",
     "",
     "Chyba Povolená ID pro volání (max 8 hodnot 0 až 255 oddělených čárkami)",
     "Volání",
     {}},
    {"FourthVirtualNumberInItsElement", "DVirtEdit4", "65535", "", "",
     [](const THalvo& r) {
       EXPECT_EQ(r.DVirt, (decltype(r.DVirt){0, 0, 0, 65535}));
     }},
    {"FourthVirtualNumberAboveItsRange",
     "DVirtEdit4",
     "65536",
     "Chyba - Doplňková ID/Virtuální/4 (0-65535)",
     "Volání",
     {}},
    {"ExtraIdAboveAByte", "DIDEdit3", "256", "Chyba - Doplňková ID/ID/3 (0-255)", "Volání", {}},
    {"CodeOfFiveDigits", "CodeEdit", "60417", "Číselný kód musí mít 6 znaků", "Volání", {}},
};

// kCaseName names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Table, HalvoValidationTest, ::testing::ValuesIn(kValidations), kCaseName);

// A relay takes 0-15 only: more would spill into the other relay's bits.
const RangeEnd kRangeEnds[] = {
    {"IDEdit", "1", 1, "254", 254, "0", "255", "Chybně zadané ID (1-254)"},
    {"OznamovatEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Oznamovat (0-255)"},
    {"SifrovaniCB", "0", 0, "255", 255, "-1", "256", "Chyba - Šifrování komunikace (0-255)"},
    {"PristupZamkuCB", "0", 0, "255", 255, "-1", "256", "Chyba - Přístup k zámku (0-255)"},
    {"CasReleAEdit", "0.0", 0, "6553.5", 65535, "-0.1", "6553.6",
     "Chyba - Čas relé A (0.0-6553.5)"},
    {"CasReleBEdit", "0.0", 0, "6553.5", 65535, "-0.1", "6553.6",
     "Chyba - Čas relé B (0.0-6553.5)"},
    {"PrideleniKoduEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Přidělené ID kódu (0-255)"},
    {"GroupEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Skupina (0-255)"},
    {"HavarieDeviceEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení havárie (0-255)"},
    {"SirenaEdit", "0", 0, "255", 255, "-1", "256", "Chyba - ID sirény (0-255)"},
    {"CasZakmituEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Čas zákmitů (0-255)"},
    {"PocetAlarmuEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Max. počet alarmů (0-255)"},
    {"IDRusiAlarmEdit", "0", 0, "255", 255, "-1", "256", "Chyba - ID pro zrušení alarmu (0-255)"},
    {"AktivaceAlarmuEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Aktivace alarmu (0-255)"},
    {"CasZmenyEdit", "0.0", 0, "6553.5", 65535, "-0.1", "6553.6",
     "Chyba - Čas změny vstupů (0.0-6553.5)"},
    {"PocetOpakovaniEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Počet opakování (0-255)"},
    {"DobaOpakovaniEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Doba opakování (0-255)"},
    {"ZapomenoutSirenuEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zapomenout sirénu (0-255)"},
    {"ReleCodeACB", "0", 0, "15", 15, "-1", "16", "Chyba - Zadání kódu A (0-15)"},
    {"ReleCodeBCB", "0", 0, "15", 15, "-1", "16", "Chyba - Zadání kódu B (0-15)"},
    {"ReleCodeOKACB", "0", 0, "15", 15, "-1", "16", "Chyba - Potvrzení kódu A (0-15)"},
    {"ReleCodeOKBCB", "0", 0, "15", 15, "-1", "16", "Chyba - Potvrzení kódu B (0-15)"},
    {"ReleTelefonACB", "0", 0, "15", 15, "-1", "16", "Chyba - Volání z telefonu A (0-15)"},
    {"ReleTelefonBCB", "0", 0, "15", 15, "-1", "16", "Chyba - Volání z telefonu B (0-15)"},
    {"ReleCallACB", "0", 0, "15", 15, "-1", "16", "Chyba - Volání A (0-15)"},
    {"ReleCallBCB", "0", 0, "15", 15, "-1", "16", "Chyba - Volání B (0-15)"},
    {"ReleAlarmACB", "0", 0, "15", 15, "-1", "16", "Chyba - Alarm A (0-15)"},
    {"ReleAlarmBCB", "0", 0, "15", 15, "-1", "16", "Chyba - Alarm B (0-15)"},
    {"ReleAlarmDisACB", "0", 0, "15", 15, "-1", "16", "Chyba - Ukončení alarmu A (0-15)"},
    {"ReleAlarmDisBCB", "0", 0, "15", 15, "-1", "16", "Chyba - Ukončení alarmu B (0-15)"},
    {"ReleOpenACB", "0", 0, "15", 15, "-1", "16", "Chyba - Příkaz otevření A (0-15)"},
    {"ReleOpenBCB", "0", 0, "15", 15, "-1", "16", "Chyba - Příkaz otevření B (0-15)"},
    {"AkceAKomuEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Cíl akce A (0-255)"},
    {"AkceBKomuEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Cíl akce B (0-255)"},
    {"AkceACB", "0", 0, "255", 255, "-1", "256", "Chyba - Akce A (0-255)"},
    {"AkceBCB", "0", 0, "255", 255, "-1", "256", "Chyba - Akce B (0-255)"},
    {"AkceAOffCB", "0", 0, "255", 255, "-1", "256", "Chyba - Akce A0 (0-255)"},
    {"AkceBOffCB", "0", 0, "255", 255, "-1", "256", "Chyba - Akce B0 (0-255)"},
    {"CasovacAEdit", "0", 0, "65535", 65535, "-1", "65536", "Chyba - Časovač vstupu A (0-65535)"},
    {"CasovacBEdit", "0", 0, "65535", 65535, "-1", "65536", "Chyba - Časovač vstupu B (0-65535)"},
    {"AkceByteIDEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Byte ID (0-255)"},
    {"AkceByteValueEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Byte value (0-255)"},
    {"AkceHavarie1CB", "0", 0, "255", 255, "-1", "256", "Chyba - Akce havárie (0-255)"},
    {"AkceHavarie0CB", "0", 0, "255", 255, "-1", "256", "Chyba - Akce konec havárie (0-255)"},
    {"PovolenaIDEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba Povolená ID pro volání (max 8 hodnot 0 až 255 oddělených čárkami)"},
    {"DIDEdit1", "0", 0, "255", 255, "-1", "256", "Chyba - Doplňková ID/ID/1 (0-255)"},
    {"DIDEdit2", "0", 0, "255", 255, "-1", "256", "Chyba - Doplňková ID/ID/2 (0-255)"},
    {"DIDEdit3", "0", 0, "255", 255, "-1", "256", "Chyba - Doplňková ID/ID/3 (0-255)"},
    {"DIDEdit4", "0", 0, "255", 255, "-1", "256", "Chyba - Doplňková ID/ID/4 (0-255)"},
    {"DVirtEdit1", "0", 0, "65535", 65535, "-1", "65536",
     "Chyba - Doplňková ID/Virtuální/1 (0-65535)"},
    {"DVirtEdit2", "0", 0, "65535", 65535, "-1", "65536",
     "Chyba - Doplňková ID/Virtuální/2 (0-65535)"},
    {"DVirtEdit3", "0", 0, "65535", 65535, "-1", "65536",
     "Chyba - Doplňková ID/Virtuální/3 (0-65535)"},
    {"DVirtEdit4", "0", 0, "65535", 65535, "-1", "65536",
     "Chyba - Doplňková ID/Virtuální/4 (0-65535)"},
    {"DReleACB1", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé A/1 (0-15)"},
    {"DReleBCB1", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé B/1 (0-15)"},
    {"DReleACB2", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé A/2 (0-15)"},
    {"DReleBCB2", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé B/2 (0-15)"},
    {"DReleACB3", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé A/3 (0-15)"},
    {"DReleBCB3", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé B/3 (0-15)"},
    {"DReleACB4", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé A/4 (0-15)"},
    {"DReleBCB4", "0", 0, "15", 15, "-1", "16", "Chyba - Doplňková ID/Relé B/4 (0-15)"},
};

// Each row gives a control, its lowest text and stored value, its highest text and value, the
// texts just past both ends and the refusal message. For example, CasReleAEdit stores "6553.5" as
// 65535 and refuses "6553.6".
TEST_F(HalvoTest, EveryRangedFieldTakesItsEndsAndRefusesPastThem) {
  Open({Entry(kAddress)});
  // A valid code keeps the invalid-password question from answering for a field.
  Type("CodeEdit", "123456");
  ExpectRangeEnds(HalvoFields(), kRangeEnds);
}

TEST_F(HalvoTest, ACodeWithOtherCharactersIsStoredOnlyWhenAllowed) {
  Open({Entry(kAddress)});
  const THalvo before = Record();
  // Holds a letter, so Změnit first asks whether an invalid password may be used.
  Type("CodeEdit", "60a417");
  // No: nothing is stored.
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("ZmenitButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chcete povolit neplatné heslo?"});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
  EXPECT_FALSE(editor->ChangesAccepted);
  EXPECT_EQ(Record(), before);

  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("ZmenitButton");
  EXPECT_TRUE(editor->ChangesAccepted);
  // Digits are kept and the letter becomes 255: "60a417" gives 6,0,255,4,1,7.
  EXPECT_EQ(Record().Code, (std::array<std::uint8_t, 6>{6, 0, 255, 4, 1, 7}));

  dialogs.Clear();
  // Every "-" is stored as 255.
  Type("CodeEdit", "------");
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("ZmenitButton");
  EXPECT_EQ(Record().Code, (std::array<std::uint8_t, 6>{255, 255, 255, 255, 255, 255}));
}

// The store replaces the record whole and takes the window's code table; the
// entry keeps its own password and description.
TEST_F(HalvoTest, ChangeStoresEveryControlAndTheShownTable) {
  TSeznamZarizeni entry = Entry(kAddress);
  // The entry's own password, which Změnit must not replace.
  entry.Heslo = "seznam";
  THalvo& shown = std::get<THalvo>(entry.DataZarizeni);
  // 0x3FF sets every bit, so unchecking VolaniIDsCB is seen as 0x3FF to 0x3F7, clearing bit 0x08.
  shown.Volby = 0x3FF;
  shown.ReleCode = 0x87;
  shown.DRele = {0x10, 0x21, 0x32, 0x43};
  shown.ParamCasovaceB = 0x1F;
  shown.Code = {1, 2, 3, 4, 5, 6};
  shown.Heslo = "tajne";
  CodeTableArray table = UnitTable();
  // One byte flipped, so the stored table must come from the window and not from UnitTable.
  table[0] ^= 0xFF;
  shown.CodeTable = table;
  Open({entry});
  Find<QCheckBox>("VolaniIDsCB")->setChecked(false);
  // Checking EnterInputsBCB is expected to store EnterInputs as 2.
  Find<QCheckBox>("EnterInputsBCB")->setChecked(true);

  Click("ZmenitButton");

  ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
  THalvo expected = shown;
  expected.Volby = 0x3F7;
  expected.EnterInputs = 2;
  expected.CodeTable = table;
  EXPECT_EQ(Record(), expected);
  EXPECT_EQ(UnitList[0].Heslo, "seznam");
  // Popis stays the name Entry gave, not the record's.
  EXPECT_EQ(UnitList[0].Popis, "Halvo 61");
}

TEST_F(HalvoTest, ChangeWithoutASelectedEntryClosesTheWindow) {
  Open({Entry(kAddress)});
  // The shared check for Změnit when no list entry is selected.
  ChangeWithoutSelection();
}

// ---- Files and the other commands ----------------------------------------------------------

TEST_F(HalvoTest, SettingsFileRoundTripRestoresEveryControlAndTheTable) {
  testing_support::TempFolder folder("halvo");
  // A file already holding another section, to show the save writes the file fresh.
  const std::string path = folder.Write("a.Halvo", "[Jine]\r\nKlic=1\r\n");
  TSeznamZarizeni entry = Entry(kAddress);
  THalvo& record = std::get<THalvo>(entry.DataZarizeni);
  {
    TDevMemory image;
    image.EEPROM = UnitEeprom(kAddress, 25);
    // Fills the record from the same image the unit holds, so every control shows a known value.
    THalvoForm::UnpackImage(record, image);
  }
  record.ReleOpen = 0x0F;  // a relay shown as a number
  record.AkceA = 19;       // an action shown as a number
  record.CodeTable = UnitTable();
  Open({entry});
  // The saved ID must come from the window, not from the record.
  Type("IDEdit", "7");
  dialogs.AnswerNextFile(path);
  Click("SaveButton");
  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  const platform::TIniFile ini(path);
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::string>{"Základní", "Vstupy", "Výstupy", "Akce", "Volání", "Halvo"}));
  const std::vector<std::string> basic = ini.ReadSection("Základní");
  // Základní holds 22 keys, IDEdit first.
  ASSERT_EQ(basic.size(), 22u);
  EXPECT_EQ(basic.front(), "IDEdit");
  EXPECT_EQ(ini.ReadString("Základní", "IDEdit", ""), "7");
  EXPECT_EQ(ini.ReadString("Základní", "CasReleBEdit", ""), "30.0");
  EXPECT_EQ(ini.ReadString("Základní", "PovolitHavarieCB", ""), "1");
  EXPECT_EQ(ini.ReadSection("Vstupy").size(), 22u);
  EXPECT_EQ(ini.ReadSection("Výstupy").size(), 14u);
  EXPECT_EQ(ini.ReadString("Výstupy", "ReleCodeACB", ""), "Časované sepnutí");
  EXPECT_EQ(ini.ReadString("Výstupy", "ReleOpenACB", ""), "15");
  EXPECT_EQ(ini.ReadSection("Akce").size(), 17u);
  // The check-box group is saved as one number.
  EXPECT_EQ(ini.ReadString("Akce", "ParamCasovaceBCG", ""), "24");
  EXPECT_EQ(ini.ReadString("Akce", "AkceACB", ""), "19");
  EXPECT_EQ(ini.ReadSection("Volání").size(), 18u);
  EXPECT_EQ(ini.ReadString("Volání", "CodeEdit", ""), "12345-");
  // The table is saved as hex under the Halvo section.
  EXPECT_EQ(ini.ReadString("Halvo", "CodeTable", ""),
            testing_support::HexOf(std::span<const std::uint8_t>(UnitTable())));
  EXPECT_FALSE(ini.SectionExists("Jine")) << "the file is written fresh";

  // Showing a new record and ID 1 changes the controls, so the load is seen to restore them.
  editor->ShowRecord(NewHalvo());
  Type("IDEdit", "1");
  // The tables must differ, or restoring the table would prove nothing.
  ASSERT_NE(editor->ShownCodeTable(), UnitTable());
  dialogs.AnswerNextFile(path);
  Click("OpenButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("IDEdit"), "7");
  EXPECT_EQ(editor->ShownCodeTable(), UnitTable());
  EXPECT_EQ(Record(), record) << "the entry changes only through Změnit";
  // Back to ID 61, since ID 7 would move the entry.
  Type("IDEdit", std::to_string(kAddress));
  // "12345-" from the file would make Změnit ask about an invalid password.
  Type("CodeEdit", "123456");
  Click("ZmenitButton");
  THalvo expected = record;
  expected.Code = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Record(), expected);
}

TEST_F(HalvoTest, SettingsFileCodeTableKeyAndOtherFiles) {
  testing_support::TempFolder folder("halvo");
  Open({Entry(kAddress)});
  // A shorter value is padded with "0"; the rest of the file is read as well.
  dialogs.AnswerNextFile(
      folder.Write("short.Halvo", "[Vstupy]\r\nCasZakmituEdit=99\r\n[Halvo]\r\nCodeTable=ABC\r\n"));
  Click("OpenButton");
  // "ABC" is padded to "ABC0", giving 0xAB, 0xC0, then zeros.
  CodeTableArray padded{};
  padded[0] = 0xAB;
  padded[1] = 0xC0;
  EXPECT_EQ(editor->ShownCodeTable(), padded);
  EXPECT_EQ(Text("CasZakmituEdit"), "99");

  // A file of another kind changes nothing and says so.
  dialogs.AnswerNextFile(folder.Write("other.Halvo", "[RozhraniCtecky]\r\nCasRele=3\r\n"));
  // Acknowledges the message that the file is of another kind.
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("OpenButton");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Soubor neobsahuje nastavení jednotky Halvo"});
  // The refused file left the previous table in place.
  EXPECT_EQ(editor->ShownCodeTable(), padded);

  // Code-table files hold the bare table.
  dialogs.Clear();
  const std::string saved = folder.PathOf("saved.CodeTable");
  dialogs.AnswerNextFile(saved);
  // Saves the table now shown, which is the padded one.
  Click("SaveSTBtn");
  const CodeTableArray unit = UnitTable();
  // A file made of the 256 raw table bytes.
  dialogs.AnswerNextFile(folder.Write("unit.CodeTable", std::string(unit.begin(), unit.end())));
  Click("LoadSTBtn");
  EXPECT_EQ(editor->ShownCodeTable(), UnitTable());
  dialogs.AnswerNextFile(saved);
  // Loading the saved file gives back the padded table, so the save wrote it unchanged.
  Click("LoadSTBtn");
  EXPECT_EQ(editor->ShownCodeTable(), padded);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(HalvoTest, HelpOpensThePageOfTheActiveTab) {
  Open({Entry(kAddress)});
  // Tab index 1 is Vstupy, so help looks for Halvo/Vstupy.html; no help file exists here, so a
  // message reports it.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("HelpButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Není soubor s nápovědou:Halvo/Vstupy.html"});
}

TEST_F(HalvoTest, AccessWithTheJumperClearsTheTableAndEndsConfiguration) {
  auto unit = Unit();
  Open({Entry(kAddress)});
  // Confirms the question box that the button shows.
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("PristupBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Zpřístupnit");
  // After access is granted, the unit's FLASH table reads back as all 0xFF.
  EXPECT_BYTES(Bytes(256, 0xFF), unit->Memory().Read(MemorySpace::Flash, 0, 256));
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(HalvoTest, ExistsChecksTheTypeByItsName) {
  // A unit of another type at the entry's address.
  configurator->AddUnit(sim::MakeUnit(dtCteckaRFID, kAddress));
  Open({Entry(kAddress)});
  // The message names the type the unit reported.
  ExpectExistSays("Zařízení není typ Halvo. DType=dtCteckaRFID");
}

TEST_F(HalvoTest, HwIdStoresTheWindowIntoTheUnitThatTookTheNewAddress) {
  auto unit = Unit();
  Open({Entry(kAddress)});
  // Shown first, to check that assigning the ID keeps the window visible.
  editor->show();
  Type("CasReleBEdit", "7.5");
  Type("CodeEdit", "123456");

  // Runs the ID assignment with the values now in the window.
  AssignIdFromWindow(*unit);

  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(editor->ChangesAccepted);
  // The entry at index 1 holds the window's "7.5" stored as 75 tenths.
  EXPECT_EQ(Record(1).CasReleB, 75);
  EXPECT_TRUE(editor->isVisible());
}

// Every control sits directly on its tab sheet, as the file's sections and
// the focus of a refused field assume.
TEST_F(HalvoTest, TheWindowHasItsFiveTabsAndButtons) {
  Open({Entry(kAddress)});
  EXPECT_EQ(editor->windowTitle().toStdString(), "Halvo");
  const auto* tabs = Find<QTabWidget>("PageControl1");
  std::vector<std::string> captions;
  int controls = 0;
  // Counts the non-label widgets directly on each sheet; a control nested deeper would be missed.
  for (int i = 0; i < tabs->count(); ++i) {
    captions.push_back(tabs->tabText(i).toStdString());
    for (QWidget* child : tabs->widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->inherits("QLabel")) ++controls;
    }
  }
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Základní", "Vstupy", "Výstupy", "Akce", "Volání"}));
  EXPECT_EQ(controls, 93);
  // Nine relay items, values 0-8; higher values are shown as numbers.
  EXPECT_EQ(Find<QComboBox>("ReleCodeACB")->count(), 9);
  // Nineteen action items, values 0-18.
  EXPECT_EQ(Find<QComboBox>("AkceHavarie0CB")->count(), 19);
  EXPECT_EQ(Find<QComboBox>("AkceHavarie0CB")->itemText(18).toStdString(), "Relé A a B vypnout");
  EXPECT_EQ(Find<QPushButton>("HWIDButton")->toolTip().toStdString(),
            "Změní ID pokud je propojka programovacího konektoru v pozici 3 a 4");
}

// ---- The default scenario ------------------------------------------------------------------

using HalvoDefaultScenarioTest = ReaderScenarioTest;

TEST_F(HalvoDefaultScenarioTest, SearchReadsTheHalvoWithoutALoginDialog) {
  ASSERT_NO_FATAL_FAILURE(ConnectScenario());
  // The search reaches the editors through these globals; they are reset at the end because the
  // objects live on the stack.
  THalvoForm editor;
  HalvoForm = &editor;
  TRozhraniCteckyForm readerInterface;
  RozhraniCteckyForm = &readerInterface;
  SiteLogin();
  // Counts login dialogs and cancels any that appear.
  LoginDialogCanceller canceller;

  form->ProhledatBtn->click();

  // No reader asks: the PN512 reader at 42 has no editor here to log in
  // with, and its read is passed over.
  EXPECT_EQ(canceller.Shown(), 0);
  const auto found = std::find_if(UnitList.begin(), UnitList.end(),
                                  [](const TSeznamZarizeni& e) { return e.ID == 61; });
  ASSERT_NE(found, UnitList.end());
  const auto* record = std::get_if<THalvo>(&found->DataZarizeni);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Popis, "Halvo sklad");
  // The scenario's unit has its own values, unlike UnitEeprom.
  EXPECT_EQ(record->CasReleB, 50);
  EXPECT_EQ(record->Code, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(found->Popis, "Halvo sklad");
  // The search stored the default password that logged in.
  EXPECT_EQ(found->Heslo, platform::DefaultPassword());
  // The table the unit holds, which the entry found by the search did not know.
  EXPECT_EQ(found->CodeTable, platform::DefaultCodeTableBytes());
  // Reset so the globals do not point at the destroyed stack objects.
  HalvoForm = nullptr;
  RozhraniCteckyForm = nullptr;
}

}  // namespace
