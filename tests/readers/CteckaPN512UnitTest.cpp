// The PN512 reader's window against simulated readers: the image read and
// written whole, the address moved by the closing block, the failures, the
// checks of "Změnit" and the ".Ctecka" file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "data/KeyFields.h"
#include "data/PN512Image.h"
#include "data/ReaderImage.h"
#include "dialogs/VlastnostiUnit.h"
#include "editing/Login.h"
#include "platform/BuiltInDefaults.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/FailingWrites.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

// Address of the simulated reader and of its entry; the address-change tests move it to 50.
constexpr std::uint8_t kAddress = 42;
// The command at packet byte 5 that FlashBlocks collects, one packet per FLASH block written.
constexpr std::uint8_t kWriteBlocks = 14;

CodeTableArray OtherTable() {
  CodeTableArray table{};
  // Byte i is i·7+3 kept to 8 bits, so the table starts 03 0A 11 18, and byte 255 is 1788 mod 256
  // = 0xFC, as the save test checks.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return table;
}

// A reader as a site has it: an enciphered one with the site's password and
// table, or a plain-session one with a password and table of its own.
struct ReaderSetUp {
  // Names the parameterised session-test case.
  const char* name;
  // The read test expects login level 2 for an enciphered session and 1 for a plain one.
  bool enciphered;
  std::string password;
  CodeTableArray table;
};

ReaderSetUp SiteReader() {
  return {"Enciphered", true, platform::DefaultPassword(), platform::DefaultCodeTableBytes()};
}
ReaderSetUp PlainReader() {
  // A password and code table of its own, so a read only works if the window uses the entry's
  // values.
  return {"Plain", false, "jine-heslo", OtherTable()};
}

// Editor fixture for the PN512 reader window, with helpers for its grids, its pop-up menu and the
// FLASH blocks sent on the bus.
class CteckaPN512Test : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 protected:
  std::shared_ptr<sim::SimUnit> Reader(const ReaderSetUp& setUp, std::uint8_t address = kAddress) {
    // Sets the session kind, then fills FLASH from offset 0 with an image built for this address,
    // password, table and the description "Vchod PN512", which a read shows in PopisEdit.
    auto unit = Add(dtCteckaPN512, address);
    unit->SetEncipheredSession(setUp.enciphered);
    unit->Memory().Write(MemorySpace::Flash, 0,
                         sim::Pn512Image(address, setUp.password, setUp.table, "Vchod PN512"));
    return unit;
  }
  static TSeznamZarizeni Entry(std::int32_t id, const ReaderSetUp& setUp) {
    // The password and code table go on both the entry and its PN512 record, so both match the
    // image that Reader writes.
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
    // PopupComponent names the grid the menu acts on. With nullptr, as one test sets it, the item
    // leaves MaskaSG as it was.
    editor->PopupComponent = Find<QTableWidget>(grid);
    editor->findChild<QAction*>(item)->trigger();
  }
  void ClickCell(const char* grid, int row, int column) {
    // Emits cellClicked as a mouse click would. On a cleared permission cell in column 1 this
    // turns the permission on, as the write test's byte 374 shows.
    emit Find<QTableWidget>(grid)->cellClicked(row, column);
  }
  std::string Cell(const char* grid, int row, int column) {
    const QTableWidgetItem* item = Find<QTableWidget>(grid)->item(row, column);
    // A cell with no item reads as empty text.
    return item ? item->text().toStdString() : "";
  }
  // Used to check which tab a refused check brings to the front.
  QWidget* FrontTab() { return Find<QTabWidget>("PageControl1")->currentWidget(); }

  // The command-14 blocks the PC sent: the unit each went to and its address.
  std::vector<std::pair<std::uint8_t, std::uint32_t>> FlashBlocks() const {
    std::vector<std::pair<std::uint8_t, std::uint32_t>> seen;
    for (const auto& sent : configurator->BusPackets()) {
      const sim::Packet& p = sent.packet;
      // Keeps packets of at least nine bytes whose byte 5 is 14. Byte 1 is the unit addressed and
      // bytes 6 and 7 the FLASH offset, low byte first, so 0x20 0x01 gives 0x120 = 288.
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
  // Kept to show that a read fills only the window and leaves the entry unchanged.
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
  // Row 119, the last of the 120 permissions, reads 1 from the image.
  EXPECT_EQ(Cell("PovoleniSG", 119, 1), "1");
  EXPECT_TRUE(Find<QCheckBox>("OdeslatIDCB")->isChecked());
  EXPECT_EQ(UnitList[0], before) << "a read only fills the window";
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Čtu data"});
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());

  // Each edit here is patched into the expected image below; every other byte stays as the image
  // was built.
  Type("CasReleEdit", "3.5");
  Type("PopisEdit", "Vchod");
  Type("ZpravaOtevreniEdit", "04 0A FF 08 00 01 02 03");
  // Clears every permission, then turns on only the first one.
  Menu("PovoleniSG", "ZrusitVechnaPovoleniMI");
  ClickCell("PovoleniSG", 0, 1);
  progress.Clear();

  Click("WriteButton");

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  Bytes expected = sim::Pn512Image(kAddress, setUp.password, setUp.table, "Vchod");
  // Relay time 3.5 is stored in tenths, 35 = 0x23, low byte first at offsets 260 and 261.
  expected[260] = 0x23;
  expected[261] = 0x00;
  const Bytes message = {0x04, 0x0A, 0xFF, 0x08, 0x00, 0x01, 0x02, 0x03};
  std::copy(message.begin(), message.end(), expected.begin() + 285);
  // The 120 permissions take 15 bytes from offset 374, one bit each. Only the first is on, so byte
  // 374 is 1 and bytes 375 to 388 are zero.
  expected[374] = 0x01;
  std::fill(expected.begin() + 375, expected.begin() + 389, 0);
  std::fill(expected.begin() + 462, expected.end(), 0);  // no setting: written as zeros
  // 480 bytes are compared, the fifteen 32-byte blocks that the address test sees sent.
  EXPECT_BYTES(expected, unit->Memory().Read(MemorySpace::Flash, 0, 480));
  EXPECT_EQ(unit->Address(), kAddress);
  TCteckaPN512 written;
  // Decodes the expected image into a record, so the entry is compared with what the reader now
  // holds.
  UnpackPN512Image(written, expected);
  EXPECT_EQ(Record(), written) << "the entry holds what the window shows";
  EXPECT_EQ(UnitList[0].Popis, "Vchod");
  EXPECT_EQ(UnitList[0].CodeTable, setUp.table);
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Zapisuji zařízení"});
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// Runs the read-and-write test for both session kinds.
INSTANTIATE_TEST_SUITE_P(Readers, CteckaPN512SessionTest,
                         ::testing::Values(SiteReader(), PlainReader()), kCaseName);

TEST_F(CteckaPN512Test, ANewAddressGoesInTheImageAndTheClosingBlockIsAnsweredFromIt) {
  auto unit = Reader(SiteReader());
  Open({Entry(kAddress, SiteReader())});
  // Every block, the closing one included, goes to unit 42. Only after the closing block does the
  // reader answer at 50.
  Type("IDEdit", "50");

  Click("WriteButton");

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const auto blocks = FlashBlocks();
  // Fifteen blocks at offsets 0, 32, …, 448 cover bytes 0 to 479, and the closing block goes to
  // offset 0 again.
  ASSERT_EQ(blocks.size(), 16u) << "15 blocks and the closing one";
  for (std::size_t k = 0; k < 15; ++k) {
    EXPECT_EQ(blocks[k], (std::pair<std::uint8_t, std::uint32_t>{kAddress, 32 * k}));
  }
  EXPECT_EQ(blocks.back(), (std::pair<std::uint8_t, std::uint32_t>{kAddress, 0}));
  // Byte 256, just past the 256-byte code table, holds the unit address.
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Flash, 256, 1), Bytes{50});
  EXPECT_EQ(unit->Address(), 50);
  EXPECT_EQ(UnitList[0].ID, 50);
  // The list keeps the line selected, and its text now names 50.
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  EXPECT_NE(form->Vypis->item(0)->text().indexOf("50"), -1);
}

TEST_F(CteckaPN512Test, AWriteRunsUnderTheReadersTableAndGivesTheEntryTheTableWritten) {
  auto unit = Reader(SiteReader());
  Open({Entry(kAddress, SiteReader())});
  testing_support::TempFolder folder("pn512");
  const CodeTableArray table = OtherTable();
  // The open dialog is answered with a file holding OtherTable's 256 bytes, which LoadSTBtn shows
  // as the window's table.
  dialogs.AnswerNextFile(folder.Write("jina.CodeTable", std::string(table.begin(), table.end())));
  Click("LoadSTBtn");

  Click("WriteButton");

  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const Bytes other(table.begin(), table.end());
  // The written table fills FLASH bytes 0 to 255.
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
  // Value 4 is within the combo's items and shows that item's text. Value 5 is past them, so it
  // shows as plain text with no item selected.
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
  // The ID the entry holds after the failure: the old address while the reader cannot yet answer
  // at the new one, and the new one once it may.
  std::int32_t entryIdAfter;
};

class CteckaPN512FailureTest : public CteckaPN512Test,
                               public ::testing::WithParamInterface<Failure> {};

TEST_P(CteckaPN512FailureTest, SaysWhatWentWrongAndGivesTheWindowBack) {
  const Failure& f = GetParam();
  auto unit = Reader(SiteReader());
  Open({Entry(kAddress, SiteReader())});
  // Typed so that a failed read can be seen to leave the controls alone.
  Type("OznamovatEdit", "99");
  if (*f.newId) Type("IDEdit", f.newId);
  f.arrange(*unit);
  // Each failure raises one error box, which is answered with Abort.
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

// The fifth block starts at offset 4 × 32 = 128, which is the address the write error names.
const Failure kFailures[] = {
    // Four blocks were taken, the fifth not: no closing block, the reader is still at 42.
    {"SilentFromTheFifthBlock",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 5); }, "50",
     "WriteButton", "Chyba při zápisu do FLASH na adrese 128", kAddress},
    // The reader deciphers under a table its FLASH does not hold.
    {"AnotherSessionTable",
     [](sim::SimUnit& u) {
       // FLASH's first 256 bytes are overwritten with 0xFF while the reader keeps the default
       // table.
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
  // A level-0 login ends the read with no box and leaves the controls unchanged.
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
  // The second entry at 43 is what makes DuplicateId's ID already taken.
  Open({Entry(kAddress, SiteReader()), Entry(43, SiteReader())});
  const TSeznamZarizeni before = UnitList[0];
  Type(r.control, r.text);
  dialogs.AnswerNext(ModalResult::mrOK);

  Click("ZmenitButton");

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{r.message});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  if (*r.tab) {
    EXPECT_EQ(FrontTab()->objectName().toStdString(), r.tab);
    // Besides bringing its tab forward, the refusal puts focus on the refused control.
    EXPECT_EQ(editor->focusWidget(), editor->findChild<QWidget*>(r.control));
  }
  EXPECT_FALSE(editor->ChangesAccepted);
  EXPECT_EQ(UnitList[0], before);
}

// Each row's text breaks one check. SeventeenPairs has 34 digits, one pair past the 16 a message
// holds. FourPairsSayingSix has four pairs while its byte 3 says six. KeyTooLong has 25 bytes, one
// past 24.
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
    {"LedNotHex", "DefaultLEDCB", "G1", "Chybně zadaná výchozí LED (0-255)", "KonfiguraceSheet"},
    {"ReplacementNotANumber", "NahradaCB", "x", "Chybně zadaná náhrada (0-255)",
     "KonfiguraceSheet"},
    {"MessageTypeNotANumber", "ZpravaZJednotkyCB", "x",
     "Chybně zadaný typ zprávy z jednotky (0-255)", "KonfiguraceSheet"},
    {"CardCheckNotANumber", "AuthenticationSchemeCB", "x", "Chybně zadaný způsob ověření (0-255)",
     "PorovnavaniSheet"},
    {"KeyTypePastTheRange", "AuthenticationKeyCB", "256", "Chyba - Typ klíče (0-255)",
     "PorovnavaniSheet"},
    {"OpeningMessageNotHex", "ZpravaOtevreniEdit", "04 0A FF 06 0G 01",
     "Chybně zadaná zpráva pro otevření (hex)", "OteviraniSheet"},
    {"ClosingMessageNotHex", "ZpravaZavreniEdit", "040AFF06000X",
     "Chybně zadaná zpráva pro otevření (hex)", "OteviraniSheet"},
    {"FourPairsSayingSix", "ZpravaOtevreniEdit", "040AFF06",
     "Chybně zadaná zpráva pro otevření (délka)", "OteviraniSheet"},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaPN512RefusalTest, ::testing::ValuesIn(kRefusals), kCaseName);

TEST_F(CteckaPN512Test, ChangeKeepsWhatNoControlSetsAndTheShownCodeTable) {
  Open({Entry(kAddress, SiteReader())});
  // Fields that no control sets are written straight into the record, and VypisClick shows it
  // again.
  std::get<TCteckaPN512>(UnitList[0].DataZarizeni).Rezerva = 0x5A;
  std::get<TCteckaPN512>(UnitList[0].DataZarizeni).Nahrada = 77;
  form->VypisClick();
  // Item 16 is "Neznámý"; with it chosen, the stored Nahrada keeps the 77 the record held.
  Find<QComboBox>("NahradaCB")->setCurrentIndex(16);  // "Neznámý"
  Find<QComboBox>("ZpravaZJednotkyCB")->setCurrentIndex(-1);
  // A $ prefix marks hex, so "$20" is stored as 0x20.
  Find<QComboBox>("ZpravaZJednotkyCB")->setEditText("$20");
  Type("ZmenaLEDEdit", "3,2,255");
  // Stored in hundredths with the rest dropped: 0.545 gives 54, which shows back as 0.54.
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
  // The record takes the code table the window shows.
  EXPECT_EQ(Record().CodeTable, editor->ShownCodeTable());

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
  // The data length counts bytes: a and b take one each and č takes two, giving 4.
  fixed->setPlainText("abč");
  EXPECT_EQ(Text("DelkaDatEdit"), "4");
  // Switching to hex converts; switching back converts again.
  Find<QRadioButton>("PevnaCastTypeHex")->click();
  // In hex the same four bytes show as pairs, with č as C4 8D.
  EXPECT_EQ(Text("PevnaCastMemo"), "61 62 C4 8D");
  fixed->setPlainText("41 00 42");
  Find<QRadioButton>("PevnaCastTypeText")->click();
  EXPECT_EQ(Text("PevnaCastMemo"), "41 00 42");
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("PevnaCastType")), 1);
  // The colour check follows the limit.
  auto* key = Find<QPlainTextEdit>("CardKeyMemo");
  // 24 bytes are within the key field's limit; 25 turn on the error colour.
  key->setPlainText(std::string(24, 'k').c_str());
  EXPECT_FALSE(KeyFieldShowsError(key));
  key->setPlainText(std::string(25, 'k').c_str());
  EXPECT_TRUE(KeyFieldShowsError(key));

  // A simple chip sets its DESFire values; unticking changes nothing.
  Type("DesfireAppIDEdit", "7");
  // Ticking overwrites the typed 7 with application 1 and AES; unticking leaves a typed value
  // alone.
  Find<QCheckBox>("JednoduchyCipCB")->click();
  EXPECT_EQ(Text("DesfireAppIDEdit"), "1");
  EXPECT_EQ(Text("AuthenticationSchemeCB"), "AES");
  Type("DesfireAppIDEdit", "7");
  Find<QCheckBox>("JednoduchyCipCB")->click();
  EXPECT_EQ(Text("DesfireAppIDEdit"), "7");
}

// A record shown and stored again: what the control shows, and what
// "Změnit" stores from it or from the text typed over it.
struct ShownAndStored {
  const char* name;
  std::function<void(TCteckaPN512&)> record;  // the entry's record, before it is shown
  const char* control;
  const char* shown;                                // none: not looked at
  const char* typed;                                // none: stored as shown
  std::function<void(const TCteckaPN512&)> stored;  // none: not stored
};

using Message = std::array<std::uint8_t, 16>;

// Each row starts from the same base record. A message shows only as many bytes as its byte 3
// gives, from 6 to 16: a byte 3 of 5 shows nothing and stores zeros, 6 shows six bytes and stores
// zeros after them, and 0x20 shows all sixteen.
const ShownAndStored kShownAndStored[] = {
    {"OpeningMessageOfByte3FiveIsEmpty",
     [](TCteckaPN512& r) {
       r.ZpravaOtevreni = {4, 0x0A, 0xFF, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
     },
     "ZpravaOtevreniEdit", "", nullptr,
     [](const TCteckaPN512& r) { EXPECT_EQ(r.ZpravaOtevreni, Message{}); }},
    {"OpeningMessageOfByte3Six",
     [](TCteckaPN512& r) {
       r.ZpravaOtevreni = {4, 0x0A, 0xFF, 6, 0xAA, 0xBB, 0xCC, 0xDD, 9, 9, 9, 9, 9, 9, 9, 9};
     },
     "ZpravaOtevreniEdit", "040AFF06AABB", nullptr,
     [](const TCteckaPN512& r) {
       EXPECT_EQ(r.ZpravaOtevreni, (Message{4, 0x0A, 0xFF, 6, 0xAA, 0xBB}));
     }},
    {"ClosingMessageOfByte3Sixteen",
     [](TCteckaPN512& r) {
       r.ZpravaZavreni = {4, 0x0A, 0xFF, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB};
     },
     "ZpravaZavreniEdit", "040AFF10000102030405060708090A0B", nullptr,
     [](const TCteckaPN512& r) {
       EXPECT_EQ(r.ZpravaZavreni,
                 (Message{4, 0x0A, 0xFF, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB}));
     }},
    {"ClosingMessageOfByte3PastSixteenShowsSixteen",
     [](TCteckaPN512& r) {
       r.ZpravaZavreni = {4, 0x0A, 0xFF, 0x20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB};
     },
     "ZpravaZavreniEdit", "040AFF20000102030405060708090A0B", nullptr, nullptr},
    {"SpacedPairs", nullptr, "ZpravaOtevreniEdit", nullptr, "04 0A FF 08 00 01 02 03",
     [](const TCteckaPN512& r) {
       EXPECT_EQ(r.ZpravaOtevreni, (Message{4, 0x0A, 0xFF, 8, 0, 1, 2, 3}));
     }},
    {"ArrangementTwoCommasThenThree", nullptr, "UsporadaniEdit", nullptr, ",,3",
     [](const TCteckaPN512& r) {
       EXPECT_EQ(r.Usporadani, (std::array<std::int8_t, 8>{0, 0, 3, 0, 0, 0, 0, 0}));
     }},
    {"ArrangementOneTwo", nullptr, "UsporadaniEdit", nullptr, "1,2",
     [](const TCteckaPN512& r) {
       EXPECT_EQ(r.Usporadani, (std::array<std::int8_t, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
     }},
    {"LedBlue", [](TCteckaPN512& r) { r.DefaultLED = 16; }, "DefaultLEDCB", "Modrá", nullptr,
     [](const TCteckaPN512& r) { EXPECT_EQ(r.DefaultLED, 16); }},
    {"LedPastTheListInHex", [](TCteckaPN512& r) { r.DefaultLED = 0x20; }, "DefaultLEDCB", "20",
     nullptr, [](const TCteckaPN512& r) { EXPECT_EQ(r.DefaultLED, 32); }},
    {"LedOfOneDigitShowsTwo", [](TCteckaPN512& r) { r.DefaultLED = 5; }, "DefaultLEDCB", "05",
     nullptr, [](const TCteckaPN512& r) { EXPECT_EQ(r.DefaultLED, 5); }},
    {"KeyTypeAes", [](TCteckaPN512& r) { r.AuthenticationKey = 4; }, "AuthenticationKeyCB", "AES",
     nullptr, [](const TCteckaPN512& r) { EXPECT_EQ(r.AuthenticationKey, 4); }},
    {"SchemeIso", [](TCteckaPN512& r) { r.AuthenticationScheme = 26; }, "AuthenticationSchemeCB",
     "ISO", nullptr, [](const TCteckaPN512& r) { EXPECT_EQ(r.AuthenticationScheme, 26); }},
    {"MessageTypeGlobalCard", [](TCteckaPN512& r) { r.ZpravaZJednotky = 150; }, "ZpravaZJednotkyCB",
     "Globální karta", nullptr, [](const TCteckaPN512& r) { EXPECT_EQ(r.ZpravaZJednotky, 150); }},
    {"ReplacementData", [](TCteckaPN512& r) { r.Nahrada = 65; }, "NahradaCB", "Data", nullptr,
     [](const TCteckaPN512& r) { EXPECT_EQ(r.Nahrada, 65); }},
    {"ReplacementPastTheListInDecimal", [](TCteckaPN512& r) { r.Nahrada = 9; }, "NahradaCB", "9",
     nullptr, [](const TCteckaPN512& r) { EXPECT_EQ(r.Nahrada, 9); }},
    {"RelayTimeInTenths", [](TCteckaPN512& r) { r.CasRele = 35; }, "CasReleEdit", "3.5", nullptr,
     [](const TCteckaPN512& r) { EXPECT_EQ(r.CasRele, 35); }},
};

TEST_F(CteckaPN512Test, EdgeValuesShowAndStoreAsTheyShould) {
  Open({Entry(kAddress, SiteReader())});
  const TCteckaPN512 base = Record();
  for (const ShownAndStored& c : kShownAndStored) {
    SCOPED_TRACE(c.name);
    // Record() is the entry's own record; it is reset to the base each round and shown again by
    // VypisClick.
    Record() = base;
    if (c.record) c.record(Record());
    form->VypisClick();
    if (c.shown) EXPECT_EQ(Text(c.control), c.shown);
    if (c.typed) Type(c.control, c.typed);
    // Rows without a stored check only look at what is shown.
    if (!c.stored) continue;
    dialogs.Clear();
    Click("ZmenitButton");
    ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
    c.stored(Record());
  }
}

TEST_F(CteckaPN512Test, ChangeOnAnEntryOfAnotherKindOrWithoutItsRecordClosesTheWindow) {
  TSeznamZarizeni bare = Entry(44, SiteReader());
  // An entry of the reader's kind whose record has been emptied.
  bare.DataZarizeni = std::monostate{};
  Open({Entry(kAddress, SiteReader()), NewAddedUnit(43, dtCteckaRFID, "RFID"), bare});
  for (const int line : {1, 2}) {
    SCOPED_TRACE(line);
    const std::vector<TSeznamZarizeni> before = UnitList;
    dialogs.Clear();
    // Shown again, because the previous round hid it.
    editor->show();
    form->Vypis->setCurrentRow(line);
    dialogs.AnswerNext(ModalResult::mrAbort);
    Click("ZmenitButton");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{
                                   "Došlo k neočekávané chybě:Ztráta pointeru nebo neplatný typ"});
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->ChangesAccepted);
    EXPECT_EQ(UnitList, before);
  }
}

// ---- Range ends of "Změnit" ------------------------------------------------------------

using Stored = std::function<std::int64_t(const TSeznamZarizeni&)>;

Stored Of(std::int32_t TCteckaPN512::*field) {
  // Reads an int32 field of the entry's PN512 record through the member pointer.
  return
      [field](const TSeznamZarizeni& e) { return std::get<TCteckaPN512>(e.DataZarizeni).*field; };
}
template <typename F>
Stored Element(F pick) {
  // Wraps any picker of a record value, such as one array element, widening the value to int64.
  return [pick](const TSeznamZarizeni& e) {
    return static_cast<std::int64_t>(pick(std::get<TCteckaPN512>(e.DataZarizeni)));
  };
}

// A checked control: its first and last values are stored as `firstValue`
// and `lastValue`; one past each end is refused with `message` (no `below`:
// nothing can be typed below the first).
struct RangeEnds {
  const char* name;
  const char* control;
  std::string first;
  std::int64_t firstValue;
  std::string last;
  std::int64_t lastValue;
  const char* below;
  std::string above;
  const char* message;
  Stored stored;
};

void PrintTo(const RangeEnds& r, std::ostream* os) {
  *os << r.name;
}

class CteckaPN512RangeTest : public CteckaPN512Test,
                             public ::testing::WithParamInterface<RangeEnds> {};

TEST_P(CteckaPN512RangeTest, TakesBothEndsAndRefusesOnePastEach) {
  const RangeEnds& r = GetParam();
  Open({Entry(kAddress, SiteReader())});
  for (const auto& [text, value] :
       {std::pair{r.first, r.firstValue}, std::pair{r.last, r.lastValue}}) {
    SCOPED_TRACE(text);
    dialogs.Clear();
    Type(r.control, text);
    Click("ZmenitButton");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_TRUE(editor->ChangesAccepted);
    EXPECT_EQ(r.stored(UnitList[0]), value);
  }
  // Taken after the accepted ends; each refused text must leave the entry exactly like this.
  const TSeznamZarizeni before = UnitList[0];
  std::vector<std::string> refused{r.above};
  // When the row has a value below the first end, it is tried before the one above the last.
  if (r.below) refused.insert(refused.begin(), r.below);
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    dialogs.Clear();
    Type(r.control, text);
    dialogs.AnswerNext(ModalResult::mrOK);
    Click("ZmenitButton");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{r.message});
    EXPECT_FALSE(editor->ChangesAccepted);
    EXPECT_EQ(UnitList[0], before);
  }
}

// Byte 3 is 0x10: sixteen pairs, 32 hex digits.
const std::string kSixteenPairMessage = "040AFF10000102030405060708090A0B";
// Byte 3 is 0x11, and the text holds seventeen pairs, one past the limit.
const std::string kSeventeenPairMessage =
    "040AFF1100010203040506070809"
    "0A0B0C";

const RangeEnds kRangeEnds[] = {
    {"Id", "IDEdit", "1", 1, "254", 254, "0", "255", "Chybně zadané ID (1-254)",
     [](const TSeznamZarizeni& e) { return e.ID; }},
    {"ReportTo", "OznamovatEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Oznamovat (0-255)",
     Of(&TCteckaPN512::Oznamovat)},
    {"ReportKind", "TypOznameniCB", "0", 0, "255", 255, "-1", "256", "Chyba - Typ oznámení (0-255)",
     Of(&TCteckaPN512::TypOznameni)},
    {"RelayTime", "CasReleEdit", "0.1", 1, "6553.5", 65535, "0.0", "6553.6",
     "Chyba - Čas relé (0.1-6553.5)", Of(&TCteckaPN512::CasRele)},
    {"DefaultLed", "DefaultLEDCB", "00", 0, "FF", 255, "-1", "100",
     "Chybně zadaná výchozí LED (0-255)", Of(&TCteckaPN512::DefaultLED)},
    {"AutoOpenSound", "sndAutoOpenEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba - Zvuk auto otevření (0-255)", Of(&TCteckaPN512::sndAutoOpen)},
    {"OpenSound", "sndOpenEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk otevření (0-255)",
     Of(&TCteckaPN512::sndOpen)},
    {"DeniedSound", "sndDeniedEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba - Zvuk zamítnutí (0-255)", Of(&TCteckaPN512::sndDenied)},
    {"Volume", "HlasitostEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Hlasitost (0-255)",
     Of(&TCteckaPN512::Hlasitost)},
    {"AutoBeep", "AutoBeepEdit", "0.00", 0, "2.55", 255, "-0.01", "2.56",
     "Chyba - Automatické pípnutí (0.00-2.55)", Of(&TCteckaPN512::AutoBeep)},
    {"LedOrder", "ZmenaLEDEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba Změna LED (max 3 hodnot 0 až 255 oddělených čárkami)",
     Element([](const TCteckaPN512& r) { return r.ZmenaLED[0]; })},
    {"Replacement", "NahradaCB", "0", 0, "255", 255, "-1", "256", "Chybně zadaná náhrada (0-255)",
     Of(&TCteckaPN512::Nahrada)},
    {"LengthChange", "ZmenaDelkyEdit", "0", 0, "32", 32, "-1", "33", "Chyba - Změna délky (0-32)",
     Of(&TCteckaPN512::ZmenaDelky)},
    {"BusEncryption", "SifrovaniCB", "0", 0, "255", 255, "-1", "256",
     "Chyba - Šifrování komunikace (0-255)", Of(&TCteckaPN512::Sifrovani)},
    {"LockAccess", "PristupZamkuCB", "0", 0, "255", 255, "-1", "256",
     "Chyba - Přístup k zámku (0-255)", Of(&TCteckaPN512::PristupZamku)},
    {"MessageType", "ZpravaZJednotkyCB", "0", 0, "255", 255, "-1", "256",
     "Chybně zadaný typ zprávy z jednotky (0-255)", Of(&TCteckaPN512::ZpravaZJednotky)},
    {"Arrangement", "UsporadaniEdit", "-127", -127, "127", 127, "-128", "128",
     "Chybně zadané uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)",
     Element([](const TCteckaPN512& r) { return r.Usporadani[0]; })},
    {"EncipheredOpenTarget", "SifrovaneOtevreniEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba - Cíl šifrovaného otevření (0-255)", Of(&TCteckaPN512::SifrovaneOtevreni)},
    // The message's length is its byte 3: 6 to 16 pairs.
    {"OpeningMessageLength", "ZpravaOtevreniEdit", "040AFF06AABB", 6, kSixteenPairMessage, 16,
     "040AFF05AA", kSeventeenPairMessage, "Chybně zadaná zpráva pro otevření (délka)",
     Element([](const TCteckaPN512& r) { return r.ZpravaOtevreni[3]; })},
    {"ClosingMessageLength", "ZpravaZavreniEdit", "040AFF06AABB", 6, kSixteenPairMessage, 16,
     "040AFF05AA", kSeventeenPairMessage, "Chybně zadaná zpráva pro otevření (délka)",
     Element([](const TCteckaPN512& r) { return r.ZpravaZavreni[3]; })},
    {"FirstTarget", "ZarizeniEdit1", "0", 0, "255", 255, "-1", "256",
     "Chyba - Zařízení 1 ID (0-255)", Element([](const TCteckaPN512& r) { return r.Zarizeni[0]; })},
    {"EighthTarget", "ZarizeniEdit8", "0", 0, "255", 255, "-1", "256",
     "Chyba - Zařízení 8 ID (0-255)", Element([](const TCteckaPN512& r) { return r.Zarizeni[7]; })},
    {"FirstCommand", "PrikazCB1", "0", 0, "255", 255, "-1", "256",
     "Chyba - Zařízení 1 příkaz (0-255)",
     Element([](const TCteckaPN512& r) { return r.Prikaz[0]; })},
    {"EighthCommand", "PrikazCB8", "0", 0, "255", 255, "-1", "256",
     "Chyba - Zařízení 8 příkaz (0-255)",
     Element([](const TCteckaPN512& r) { return r.Prikaz[7]; })},
    {"AutoOpen", "AutoOpenEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6",
     "Chyba - Automatické otevření (0.0-25.5)", Of(&TCteckaPN512::AutoOpen)},
    {"OpenByteId", "OpenByteIDEdit", "00", 0, "FF", 255, nullptr, "100",
     "Chyba - Byte ID pro otevření (0-255)", Of(&TCteckaPN512::OpenByteID)},
    {"OpenByteValue", "OpenByteValueEdit", "00", 0, "FF", 255, nullptr, "100",
     "Chyba - Byte parametr pro otevření (0-255)", Of(&TCteckaPN512::OpenByteValue)},
    {"CardAddress", "CardAddressEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Adresa (0-255)",
     Of(&TCteckaPN512::CardAddress)},
    {"Application", "DesfireAppIDEdit", "1", 1, "16777215", 16777215, "0", "16777216",
     "Chyba - Aplikace (1-16777215)", Of(&TCteckaPN512::DesfireAppID)},
    {"File", "DesfireFileNoEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Soubor (0-255)",
     Of(&TCteckaPN512::DesfireFileNo)},
    {"CardCheckMethod", "AuthenticationSchemeCB", "0", 0, "255", 255, "-1", "256",
     "Chybně zadaný způsob ověření (0-255)", Of(&TCteckaPN512::AuthenticationScheme)},
    {"KeyNumber", "KeyNoEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Číslo klíče (0-255)",
     Of(&TCteckaPN512::KeyNo)},
    {"DataLength", "DelkaDatEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Délka dat (0-255)",
     Of(&TCteckaPN512::DelkaDat)},
    {"ComparisonNumber", "O_CisloEdit", "0", 0, "65535", 65535, "-1", "65536",
     "Chyba - Číslo pro porovnávání (0-65535)", Of(&TCteckaPN512::O_Cislo)},
    // Text chosen: the field holds up to 24 bytes.
    {"CardKeyBytes", "CardKeyMemo", "", 0, std::string(24, 'k'), 'k', nullptr, std::string(25, 'k'),
     "Chyba - Přístupový klíč (délka)",
     Element([](const TCteckaPN512& r) { return r.CardKey[23]; })},
    {"FixedPartBytes", "PevnaCastMemo", "", 0, std::string(24, 'p'), 'p', nullptr,
     std::string(25, 'p'), "Chyba - Pevná část (délka)",
     Element([](const TCteckaPN512& r) { return r.PevnaCast[23]; })},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaPN512RangeTest, ::testing::ValuesIn(kRangeEnds), kCaseName);

// The chip tab names the key settings and the fields by what they mean to the reader.
TEST_F(CteckaPN512Test, TheChipTabsCaptions) {
  Open({Entry(kAddress, SiteReader())});
  const std::pair<const char*, const char*> boxes[] = {
      {"Cfg0CB", "Pov. změnu klíče"},
      {"Cfg1CB", "Viditelná aplikace"},
      {"Cfg2CB", "Záznam bez klíče"},
      {"Cfg3CB", "Povolit konfiguraci"},
  };
  for (const auto& [name, caption] : boxes) {
    EXPECT_EQ(Find<QCheckBox>(name)->text().toStdString(), caption) << name;
  }
  const std::pair<const char*, const char*> labels[] = {
      {"CipAddressLabel", "Adresa (sektor) MIFARE (typicky 4)"},
      {"RozsahOdLabel", "Omezení rozsahu"},
  };
  for (const auto& [name, caption] : labels) {
    EXPECT_EQ(Find<QLabel>(name)->text().toStdString(), caption) << name;
  }
}

// ---- Files ----------------------------------------------------------------------------

TEST_F(CteckaPN512Test, ASettingsFileBringsBackEveryTabWithoutConvertingTheKeys) {
  testing_support::TempFolder folder("pn512");
  const std::string path = folder.PathOf("vchod.Ctecka");
  Open({Entry(kAddress, SiteReader())});
  Type("CasReleEdit", "3.5");
  Type("ZpravaOtevreniEdit", "040AFF0800010203");
  Type("AutoOpenEdit", "2.5");
  // The key text has a newline before 09, which reads back later as key byte 8 = 9.
  Find<QPlainTextEdit>("CardKeyMemo")->setPlainText("01 02 03 04 05 06 07 08 \n09");
  SetKeyChoiceIndex(Find<QGroupBox>("CardKeyType"), 1);
  Find<QPlainTextEdit>("PevnaCastMemo")->setPlainText("41 42");
  SetKeyChoiceIndex(Find<QGroupBox>("PevnaCastType"), 0);  // hex-looking text, Text chosen
  Find<QTableWidget>("PovoleniSG")->item(4, 0)->setText("Garáž");
  Menu("PovoleniSG", "ZrusitVechnaPovoleniMI");
  ClickCell("PovoleniSG", 4, 1);
  Type("JmenoUzivateleEdit", "Novák");
  const CodeTableArray other = OtherTable();
  dialogs.AnswerNextFile(folder.Write("jina.CodeTable", std::string(other.begin(), other.end())));
  Click("LoadSTBtn");
  // The path answers the save dialog.
  dialogs.AnswerNextFile(path);

  Click("SaveButton");

  const platform::TIniFile ini(path);
  EXPECT_EQ(ini.ReadSections(),
            (std::vector<std::string>{"Konfigurace", "Otevírání", "Porovnávání", "Přístupový čip",
                                      "Jednoduchý čip", "Ctecka"}));
  std::vector<std::string> konfigurace = ini.ReadSection("Konfigurace");
  EXPECT_EQ(konfigurace.front(), "OznamovatEdit");
  EXPECT_EQ(konfigurace.back(), "PovolitHavarieCB");
  // Konfigurace holds 24 keys, from OznamovatEdit to PovolitHavarieCB.
  EXPECT_EQ(konfigurace.size(), 24u);
  const std::vector<std::string> porovnavani = ini.ReadSection("Porovnávání");
  // Thirteen control keys, followed by a name key and a bit key for each of the 120 permissions,
  // 240 in all.
  ASSERT_EQ(porovnavani.size(), 13u + 240u);
  EXPECT_EQ(porovnavani[12], "JednoduchyCipCB");
  EXPECT_EQ(porovnavani[13], "JmenoPovoleni1");
  EXPECT_EQ(porovnavani[14], "BitPovoleni1");
  EXPECT_EQ(porovnavani.back(), "BitPovoleni120");
  EXPECT_EQ(ini.ReadSection("Otevírání").size(), 22u);
  EXPECT_EQ(ini.ReadSection("Přístupový čip").size(), 29u);
  EXPECT_EQ(ini.ReadString("Ctecka", "CodeTable", ""), CodeTableToHex(OtherTable()));
  // IDEdit is not saved, so the default "none" comes back.
  EXPECT_EQ(ini.ReadString("Konfigurace", "IDEdit", "none"), "none");

  // Everything changed, then the file opened again.
  editor.reset();
  // A fresh window, so whatever OpenButton shows can only come from the file.
  editor = std::make_unique<TCteckaPN512Form>();
  CteckaPN512Form = editor.get();
  dialogs.AnswerNextFile(path);

  Click("OpenButton");

  EXPECT_EQ(Text("CasReleEdit"), "3.5");
  EXPECT_EQ(Text("ZpravaOtevreniEdit"), "040AFF0800010203");
  EXPECT_EQ(Text("AutoOpenEdit"), "2.5");
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("CardKeyType")), 1);
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("PevnaCastType")), 0);
  EXPECT_EQ(Text("PevnaCastMemo"), "41 42") << "not converted on loading";
  std::array<std::uint8_t, 24> key{};
  // ReadKeyBytes parses the loaded text, and key byte 8 is the 09 typed after the newline.
  EXPECT_EQ(ReadKeyBytes(Text("CardKeyMemo"), true, false, key), KeyReadError::None);
  EXPECT_EQ(key[8], 9);
  EXPECT_EQ(Cell("PovoleniSG", 4, 0), "Garáž");
  EXPECT_EQ(Cell("PovoleniSG", 4, 1), "1");
  EXPECT_EQ(Cell("PovoleniSG", 5, 1), "0");
  // The loaded permission names reach the chip tab too.
  EXPECT_EQ(Cell("MaskaSG", 4, 0), "Garáž");
  EXPECT_EQ(Cell("MaskaSG", 5, 1), "0");
  EXPECT_EQ(Text("JmenoUzivateleEdit"), "Novák");
  EXPECT_EQ(editor->ShownCodeTable(), OtherTable());
  EXPECT_EQ(Record().CasRele, NewCteckaPN512().CasRele) << "the entry waits for \"Změnit\"";
}

TEST_F(CteckaPN512Test, ASettingsFileOfAnotherKindLoadsOnlyItsKeys) {
  testing_support::TempFolder folder("pn512");
  const std::string path = folder.PathOf("jiny.Ctecka");
  // A file whose only other key, TargetIDEdit, is not one of this window's, with a two-byte code
  // table.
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
  // A short table fills its first bytes and leaves the rest zero.
  EXPECT_EQ(editor->ShownCodeTable(), expected);
  EXPECT_EQ(Cell("PovoleniSG", 4, 1), "1") << "rows without keys keep their cells";
}

TEST_F(CteckaPN512Test, AShortCodeTableFileIsRefused) {
  testing_support::TempFolder folder("pn512");
  const std::string path = folder.PathOf("kratka.CodeTable");
  // 100 bytes, short of the 256 a table needs.
  ASSERT_TRUE(platform::WriteFileAtomically(path, std::string(100, 'x'), nullptr));
  Open({Entry(kAddress, SiteReader())});
  const CodeTableArray before = editor->ShownCodeTable();
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(ModalResult::mrOK);

  Click("LoadSTBtn");

  // One box refuses the file.
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(editor->ShownCodeTable(), before);
}

TEST_F(CteckaPN512Test, TheCodeTableIsSavedAsItsBytesAndAFailedSaveKeepsTheOldFile) {
  testing_support::TempFolder folder("pn512");
  const std::string path = folder.PathOf("vchod.CodeTable");
  // The plain reader's entry carries OtherTable, which the window shows.
  Open({Entry(kAddress, PlainReader())});
  dialogs.AnswerNextFile(path);

  Click("SaveSTBtn");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].title, "Uložit šifrovací tabulku");
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Šifrovací tabulka|*.CodeTable");
  // Byte i of the table is i * 7 + 3: 03 0A 11 18 ... FC.
  const auto saved = platform::ReadWholeFile(path);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 256u);
  EXPECT_BYTES((Bytes{0x03, 0x0A, 0x11, 0x18}), Bytes(saved->begin(), saved->begin() + 4));
  EXPECT_EQ(static_cast<std::uint8_t>(saved->back()), 0xFC);
  const CodeTableArray table = OtherTable();
  EXPECT_EQ(*saved, std::string(table.begin(), table.end()));

  // Another table shown, so that a save that got through would show.
  const std::string other = folder.PathOf("jina.CodeTable");
  // A table different from the saved one, shown before the failing save so that any write that got
  // through would change the file.
  const CodeTableArray pattern = PatternTable(5, 1);
  ASSERT_TRUE(
      platform::WriteFileAtomically(other, std::string(pattern.begin(), pattern.end()), nullptr));
  dialogs.AnswerNextFile(other);
  Click("LoadSTBtn");
  ASSERT_EQ(editor->ShownCodeTable(), pattern);
  dialogs.Clear();
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(ModalResult::mrOK);
  {
    // While this object lives, writes fail, and the save reports the file as too big.
    testing_support::FailingWrites full;
    Click("SaveSTBtn");
  }
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{
                                 "Chyba při ukládání\nŠifrovací tabulku nelze uložit do "
                                 "souboru \"" +
                                 path + "\": soubor je příliš velký.\nSoubor zůstal beze změny."});
  ASSERT_FALSE(dialogs.Boxes().empty());
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  // The old file stays whole.
  EXPECT_EQ(platform::ReadWholeFile(path), saved) << "the old file stays";
  EXPECT_EQ(editor->ShownCodeTable(), pattern);
}

class CteckaPN512DefaultScenarioTest : public ReaderScenarioTest {
 protected:
  void TearDown() override {
    // The global points at the test's stack form, so it is cleared before the base teardown.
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
  // Cancels every login dialog raised during the search.
  LoginDialogCanceller canceller;

  form->ProhledatBtn->click();

  const auto found = std::find_if(UnitList.begin(), UnitList.end(),
                                  [](const TSeznamZarizeni& e) { return e.ID == kAddress; });
  ASSERT_NE(found, UnitList.end());
  const auto* record = std::get_if<TCteckaPN512>(&found->DataZarizeni);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Popis, "Vchod PN512");
  // The relay time is in tenths; the read below shows 50 as 5.0.
  EXPECT_EQ(record->CasRele, 50);
  EXPECT_EQ(found->Popis, "Vchod PN512");
  // Level 2 was reached even though every login dialog was cancelled.
  EXPECT_EQ(editor.LoginLevel, 2);

  // Its line shows the record in the window, and "Přečíst" shows the same.
  form->Vypis->setCurrentRow(static_cast<int>(found - UnitList.begin()));
  form->VypisClick();
  EXPECT_EQ(editor.findChild<QLineEdit*>("PopisEdit")->text().toStdString(), "Vchod PN512");
  // Typed so that the 5.0 after the read can only have come from the reader.
  editor.findChild<QLineEdit*>("CasReleEdit")->setText("9.9");
  dialogs.Clear();
  editor.findChild<QPushButton*>("ReadButton")->click();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(editor.findChild<QLineEdit*>("CasReleEdit")->text().toStdString(), "5.0");
}

}  // namespace
