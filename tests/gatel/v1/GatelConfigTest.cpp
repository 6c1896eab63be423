// The configuration tab of the first-generation editor against the simulated
// units: reading and writing the 48-byte block on the bus (plain and
// enciphered) and on USB, and the checks of "Potvrdit modifikace".
#include <algorithm>

#include "GatelEditorFixture.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/UnitMemory.h"
#include "comm/CipherUnit.h"
#include "gatel/shared/KonfiguraceForm.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the 48 bytes from the start of the unit's EEPROM space, which is the whole block that the
// tests compare against Block.
Bytes Eeprom(sim::SimUnit& unit) {
  return unit.Memory().Read(sim::MemorySpace::Eeprom, 0, 48);
}

// Flag byte 1 of the sample is 0x39; an enciphering unit has bit 2 set too.
Bytes Block(std::uint8_t devId, const std::string& heslo, const std::string& popis,
            std::uint8_t config1 = 0x39) {
  // The first 16 bytes start with the ID at byte 0, and config1 sits at byte 6. The times are kept
  // in tenths of a second: the lock time of 2.5 is the 25 at byte 1, as the rounding test shows
  // with 2.25 stored as 22.
  Bytes block{devId, 25, 20, 15, 10, 5, config1, 0x03, 0, 1, 30, 4, 10, 0, 0, 0};
  // The 32 text bytes start at zero, so a short password or description is padded with zeros. The
  // password fills bytes 16 to 31 and the description fills bytes 32 to 47, so each text must fit
  // in its own 16 bytes.
  Bytes text(32, 0);
  std::copy(heslo.begin(), heslo.end(), text.begin());
  std::copy(popis.begin(), popis.end(), text.begin() + 16);
  block.insert(block.end(), text.begin(), text.end());
  return block;
}

class GatelConfigTest : public GatelEditorTest {
 protected:
  // A tab that passes every check.
  void FillValid() {
    // These values are chosen to sit inside every range, including the limits that depend on other
    // fields. The on time of 20 does not exceed the approach time of 20, and the off time of 19
    // equals the on time minus one, so the validation cases at 21 and 20 go just past those
    // limits.
    const std::vector<std::pair<const char*, const char*>> valid = {
        {"DevIDEdit", "3"},       {"CasZamkuEdit", "2.5"},      {"OznamEdit", "0"},
        {"NesmazEdit", "1"},      {"AutoOpenEdit", "3"},        {"SoundAOEdit", "4"},
        {"PriblizeniEdit", "20"}, {"PriblizeniOnEdit", "20"},   {"PriblizeniOffEdit", "19"},
        {"PodsvetleniEdit", "5"}, {"MasterModeEdit", "10"}};
    for (const auto& [edit, text] : valid) SetText(edit, text);
  }

  // Checks the tab against the simulated sample after Přečíst; coded says whether CodedCB should
  // be ticked.
  void ExpectSampleShown(bool coded = false) {
    EXPECT_EQ(Text("CasZamkuEdit"), "2.5");
    EXPECT_EQ(Text("PriblizeniEdit"), "20");
    EXPECT_EQ(Text("PriblizeniOnEdit"), "15");
    EXPECT_EQ(Text("PriblizeniOffEdit"), "10");
    EXPECT_EQ(Text("PodsvetleniEdit"), "5");
    EXPECT_EQ(Text("NesmazEdit"), "1");
    EXPECT_EQ(Text("AutoOpenEdit"), "3.0");
    EXPECT_EQ(Text("SoundAOEdit"), "4");
    EXPECT_EQ(Text("MasterModeEdit"), "10");
    // The fixture loads both bus units with the platform's default password, so a successful read
    // shows that password.
    EXPECT_EQ(Text("HesloEdit"), platform::DefaultPassword());
    EXPECT_TRUE(Find<QCheckBox>("OznamIDCB")->isChecked());
    EXPECT_EQ(Find<QCheckBox>("CodedCB")->isChecked(), coded);
    EXPECT_TRUE(Find<QCheckBox>("AutoOpenCB")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("SaveExtCB")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("OdchodICB")->isChecked());
    // Flag byte 0x39 with mask 0x30 gives 0x30, which is regime 3, just as regime 1 is stored as
    // 0x10 in the files test.
    EXPECT_EQ(Find<QComboBox>("AccessSelect")->currentIndex(), 3);
  }

  // Přečíst, then Zapsat with DevID 9 and a password of 20 bytes.
  void ReadWriteAndReadAgain(sim::SimUnit& unit, const std::string& popis, bool coded) {
    // Reading first puts the unit's own block into the tab, so the later write differs from it
    // only in DevID and password.
    Click("PrecistButton");
    EXPECT_TRUE(OperationSucceeded);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    ExpectSampleShown(coded);

    SetText("DevIDEdit", "9");
    // This password has 20 bytes, but the block has room for 16, so only "abcdefghijklmnop"
    // reaches the unit and the entry.
    SetText("HesloEdit", "abcdefghijklmnopqrst");
    Click("ZapsatButton");
    EXPECT_TRUE(OperationSucceeded);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    // Everything but the ID and the password must come back as it was read. The flag byte stays
    // 0x3D (0x39 with bit 2, 0x04) on the enciphering unit, so writing does not switch enciphering
    // off.
    EXPECT_BYTES(Block(9, "abcdefghijklmnop", popis, coded ? 0x3D : 0x39), Eeprom(unit));
    // The unit's bus address, the list entry and the window title all follow the new ID 9.
    EXPECT_EQ(unit.Address(), 9);
    EXPECT_EQ(UnitList[0].ID, 9);
    EXPECT_EQ(UnitList[0].Heslo, "abcdefghijklmnop");
    EXPECT_EQ(editor->windowTitle().toStdString(), "Jednotka Gatel: 9 " + popis);

    // The unit now wants the new password, which the entry holds.
    OperationSucceeded = false;
    // Clearing the flag first means the second read has to set it again by itself. That read only
    // succeeds if the entry's address and password now match the unit.
    Click("PrecistButton");
    EXPECT_TRUE(OperationSucceeded);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Text("DevIDEdit"), "9");
    EXPECT_EQ(Text("HesloEdit"), "abcdefghijklmnop");
  }
};

TEST_F(GatelConfigTest, PlainUnitIsReadWrittenAndAnswersAtItsNewAddress) {
  ShowBusUnit(3, "Brana sever");
  ReadWriteAndReadAgain(*plain, "Brana sever", false);
}

TEST_F(GatelConfigTest, EncipheredUnitIsReadWrittenAndAnswersAtItsNewAddress) {
  ShowBusUnit(4, "Brana jih");
  ReadWriteAndReadAgain(*coded, "Brana jih", true);
  // Still enciphering: the block it holds says so.
  EXPECT_NE(AccessStatus & 0x80, 0);
}

// A bus write that loses a block of the configuration: the unit takes its new
// address with block 0 only, so the entry keeps the old one unless block 0
// went through.
struct WriteFailure {
  // The case name is printed by PrintTo and used as the test's suffix.
  const char* name;
  int unit;              // 3 plain, 4 enciphered
  unsigned lostRequest;  // the memory request, counted from the click, that is lost
  unsigned lostTimes;    // and how many after it (all tries of the block)
  // This is the only message box the failed write may show.
  const char* message;
  // The kind also decides the answer queued for that box: Abort for an error, OK for anything
  // else.
  platform::MsgKind kind;
  // The ID that both the list entry and the unit's address must hold afterwards.
  int idAfter;
};

// Lets gtest print a case by its name rather than by its raw bytes.
void PrintTo(const WriteFailure& f, std::ostream* os) {
  *os << f.name;
}

class GatelConfigWriteFailureTest : public GatelConfigTest,
                                    public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(GatelConfigWriteFailureTest, SaysSoAndMovesTheEntryOnlyWithBlockZero) {
  const WriteFailure& f = GetParam();
  sim::SimUnit& unit = f.unit == 3 ? *plain : *coded;
  ShowBusUnit(f.unit, f.unit == 3 ? "Brana sever" : "Brana jih");
  Click("PrecistButton");
  ASSERT_TRUE(OperationSucceeded);
  // Keeps the password read from the unit, because no failed write may put "nove-heslo" into the
  // entry.
  const std::string heslo = UnitList[0].Heslo;
  SetText("DevIDEdit", "9");
  SetText("HesloEdit", "nove-heslo");
  // The fault is placed after the requests already counted, so lostRequest counts from the click.
  // On the plain unit, blocks 1 to 5 are requests 1 to 5 and block 0 is request 6. On the
  // enciphered unit, the two session reads come first, so block 2 is request 4 and block 0 is
  // request 8.
  unit.SetMemoryFault(sim::SimUnit::MemoryFault::DropBlock, unit.MemoryRequests() + f.lostRequest,
                      f.lostTimes);
  dialogs.AnswerNext(f.kind == platform::MsgKind::Error ? platform::ModalResult::mrAbort
                                                        : platform::ModalResult::mrOK);

  Click("ZapsatButton");

  EXPECT_FALSE(OperationSucceeded);
  ASSERT_EQ(dialogs.Boxes().size(), 1u) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(dialogs.Boxes()[0].text, f.message);
  EXPECT_EQ(dialogs.Boxes()[0].kind, f.kind);
  // On the plain unit, losing block 2 still leaves ID 9, because block 0 went through. On the
  // enciphered unit, both losses leave ID 4.
  EXPECT_EQ(UnitList[0].ID, f.idAfter);
  EXPECT_EQ(unit.Address(), f.idAfter);
  EXPECT_EQ(UnitList[0].Heslo, heslo);
}

// The plain write sends bytes 8-47 in five blocks and then block 0; the
// enciphered one logs in (its session check reads two blocks), writes blocks
// 1 to 5 and then block 0.
INSTANTIATE_TEST_SUITE_P(
    Bus, GatelConfigWriteFailureTest,
    ::testing::Values(WriteFailure{"plain_block_0_lost", 3, 6, kMemoryTries,
                                   "Došlo k chybě při zápisu konfigurace (doporučuji prohledat)",
                                   platform::MsgKind::None, 3},
                      WriteFailure{"plain_block_2_lost", 3, 2, kMemoryTries,
                                   "Došlo k chybě při zápisu konfigurace (doporučuji prohledat)",
                                   platform::MsgKind::None, 9},
                      WriteFailure{"enciphered_block_2_lost", 4, 4, 1,
                                   "Chyba při zápisu konfigurace (doporučuji vyhledat)",
                                   platform::MsgKind::Error, 4},
                      WriteFailure{"enciphered_block_0_lost", 4, 8, 1,
                                   "Chyba při zápisu konfigurace (doporučuji prohledat)",
                                   platform::MsgKind::Error, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatelConfigTest, WriteRefreshesTheListKeepsTheLineAndEndsConfigurationOnBothRoads) {
  ShowBusUnit(3, "Brana sever");
  // With this box ticked, a successful write ends configuration mode, which is checked here on
  // both the bus and USB.
  form->AutoKonecCB->setChecked(true);
  Click("PrecistButton");
  ASSERT_TRUE(OperationSucceeded);
  SetText("DevIDEdit", "9");
  // The number of commands before the write, so that the check below only looks at commands the
  // write sent.
  const std::size_t sent = plain->ShortCommands().size();
  Click("ZapsatButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // The list row shows the new ID and keeps the selection on the same line.
  EXPECT_EQ(form->Vypis->item(0)->text().toStdString(), "9 Brana sever");
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  ASSERT_GT(plain->ShortCommands().size(), sent);
  EXPECT_EQ(plain->ShortCommands().back().command, 5);  // end of configuration mode
  EXPECT_EQ(plain->ShortCommands().back().parameter, 0);

  // Emptying the list makes the USB entry row 0 again, so the same row check applies to it.
  UnitList.clear();
  form->RefreshUnitList();
  ShowUsbUnit();
  Click("PrecistButton");
  ASSERT_TRUE(OperationSucceeded);
  // The count of end-of-configuration requests before the write; exactly one more must follow it.
  const std::size_t ends = usb->Requests(kV1EndConfig);
  Click("ZapsatButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  EXPECT_EQ(usb->Requests(kV1EndConfig), ends + 1);
}

TEST_F(GatelConfigTest, UsbUnitIsReadAndWrittenWithItsTextForm) {
  ShowUsbUnit();
  Click("PrecistButton");
  EXPECT_TRUE(OperationSucceeded);
  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("CasZamkuEdit"), "2.5");
  // The USB read fills the entry from the unit, giving ID 5, the description and the unit's empty
  // password.
  EXPECT_EQ(UnitList[0].ID, 5);
  EXPECT_EQ(UnitList[0].Popis, "Brana USB");
  EXPECT_EQ(UnitList[0].Heslo, "");

  // DevID was never read on this link: nothing is written until it is set.
  Click("ZapsatButton");
  EXPECT_TRUE(OperationSucceeded);
  // Byte 0 still holds 5 after the first write, because it was not written while DevIDEdit was
  // empty.
  EXPECT_EQ(Eeprom(*usbUnit)[0], 5);

  SetText("DevIDEdit", "6");
  SetText("HesloEdit", "");
  Click("ZapsatButton");
  EXPECT_TRUE(OperationSucceeded);
  Bytes expected = Block(6, "", "Brana USB");
  // Byte 16 is the first password byte. An empty password on USB is stored there as 0xFF instead
  // of the zero that Block puts there.
  expected[16] = 0xFF;  // an empty text on USB
  EXPECT_BYTES(expected, Eeprom(*usbUnit));
  EXPECT_EQ(UnitList[0].ID, 6);
}

TEST_F(GatelConfigTest, UsbPasswordGate) {
  usbUnit->SetPassword("tajne");
  ShowUsbUnit();
  // The login dialog supplies the password for the next read, so a wrong one must be refused.
  LoginDialog().HesloEdit->setText("spatne");
  // Answers the error box that the refused read shows.
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  Click("PrecistButton");
  EXPECT_FALSE(OperationSucceeded);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Nemáte oprávnění, přiložte master kartu");
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);

  dialogs.Clear();
  LoginDialog().HesloEdit->setText("tajne");
  Click("PrecistButton");
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_TRUE(dialogs.Boxes().empty());
  // After a read that succeeds, the entry keeps the password that unlocked the unit.
  EXPECT_EQ(UnitList[0].Heslo, "tajne");

  // A unit that stops answering, its address too: the read fails and says so.
  dialogs.Clear();
  usb->SetFault(19, sim::SimGatelUsb::Fault::Silent, usb->Requests(19) + 1, 0);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  Click("PrecistButton");
  EXPECT_FALSE(OperationSucceeded);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zařízení neodpovídá"});
}

TEST_F(GatelConfigTest, ValidationRefusesWithTheFieldsMessageAndLeavesTheEntry) {
  // A second entry with ID 7 makes "7" a duplicate DevID. Because it was pushed first, the shown
  // unit is UnitList[1].
  TSeznamZarizeni other = NewFoundUnit(7, dtGatel);
  UnitList.push_back(other);
  ShowBusUnit(3, "Brana sever");
  struct Case {
    const char* edit;
    const char* text;
    const char* message;  // nullptr: accepted
  };
  // A null message marks a value that is accepted. The pairs 25.5/25.56 and 0/25.6 show that the
  // time fields take one decimal at most and stop at 25.5.
  const Case cases[] = {
      {"DevIDEdit", "300", "Nesprávně zadané DevID (1 - 254)"},
      {"DevIDEdit", "0", "Nesprávně zadané DevID (1 - 254)"},
      {"DevIDEdit", "x", "Nesprávně zadané DevID (1 - 254)"},
      {"DevIDEdit", "7", "DevID 7 již v systému existuje"},
      {"DevIDEdit", "3", nullptr},
      {"CasZamkuEdit", "0.04", "Nesprávně zadaný čas zámku (0.1 - 25.5)"},
      {"CasZamkuEdit", "25.56", "Nesprávně zadaný čas zámku (0.1 - 25.5)"},
      {"CasZamkuEdit", "25.5", nullptr},
      {"OznamEdit", "256", "Nesprávně zadané oznamování (0 - 255)"},
      {"NesmazEdit", "-1", "Nesprávně zadaný počet nesmazatelných karet (0 - 255)"},
      {"AutoOpenEdit", "25.6", "Nesprávně zadaná doba nouzového otevření (0 - 25.5)"},
      {"AutoOpenEdit", "0", nullptr},
      {"SoundAOEdit", "256", "Nesprávně zadaný zvuk pro nouzové otevření (0 - 255)"},
      {"PriblizeniEdit", "4", "Nesprávně zadaný čas měření přiblízení (5 - 255)"},
      {"PriblizeniOnEdit", "21",
       "Nesprávně zadaný čas zapnutí podsvětlení (6 - Čas měření přiblížení)"},
      {"PriblizeniOffEdit", "20",
       "Nesprávně zadaný čas vypnutí podsvětlení (5 - Čas zapnutí podsvětlení-1)"},
      {"PriblizeniOffEdit", "4",
       "Nesprávně zadaný čas vypnutí podsvětlení (5 - Čas zapnutí podsvětlení-1)"},
      {"PodsvetleniEdit", "0", "Nesprávně zadaný čas podsvětlení (1 - 255)"},
      {"MasterModeEdit", "256", "Nesprávně zadaný čas konce master módu (0 - 255)"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fully valid tab, so only the one field under test can be refused.
    FillValid();
    SetText(c.edit, c.text);
    dialogs.Clear();
    // Resetting the shown entry's configuration to its default lets a refused case prove that
    // nothing was stored.
    UnitList[1].Konfigurace = TKonfigurace{};
    // A box is answered only when one is expected; an unexpected box would have no queued answer.
    if (c.message) dialogs.AnswerNext(platform::ModalResult::mrOK);
    Click("PotvrditCfgBtn");
    if (c.message) {
      ASSERT_EQ(dialogs.Boxes().size(), 1u) << c.edit << " " << c.text;
      EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
      EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
      EXPECT_EQ(UnitList[1].Konfigurace, TKonfigurace{}) << c.edit << " " << c.text;
    } else {
      EXPECT_TRUE(dialogs.Boxes().empty()) << c.edit << " " << c.text;
      // An accepted case stores the whole tab, which includes DevID 3 from FillValid.
      EXPECT_EQ(UnitList[1].Konfigurace.DevID, 3);
    }
  }
}

// The configuration table finds its controls by name and passes over one the
// window lacks, so a renamed control would go unshown and unchecked.
TEST_F(GatelConfigTest, EveryConfigurationFieldOfTheTableHasItsControl) {
  for (const KonfiguraceIntField& field : kKonfiguraceIntFields) {
    // Skips fields that do not belong to the first generation and fields that have no control
    // name.
    if ((field.generations & kGen1) == 0 || field.control.empty()) continue;
    EXPECT_NE(KonfiguraceControl(editor.get(), field), nullptr) << field.name;
  }
}

TEST_F(GatelConfigTest, TimesRoundHalfToEvenAndTextsAreCutToTheBlock) {
  ShowBusUnit(3, "Brana sever");
  FillValid();
  Find<QCheckBox>("OznamIDCB")->setChecked(true);
  Find<QCheckBox>("AutoOpenCB")->setChecked(true);
  Find<QCheckBox>("SaveIDCB")->setChecked(true);
  Find<QCheckBox>("SaveExtCB")->setChecked(true);
  Find<QComboBox>("AccessSelect")->setCurrentIndex(3);
  // The times are rounded to tenths with half to even. 2.25 gives 22.5 tenths and so 22, while
  // 0.35 gives 3.5 tenths and so 4.
  SetText("CasZamkuEdit", "2.25");
  SetText("AutoOpenEdit", "0.35");
  SetText("HesloEdit", "abcdefghijklmnoš");  // "š" would take bytes 16 and 17
  SetText("PopisEdit", "Přední bránaš");  // 15 bytes, then "š" across byte 16
  Click("PotvrditCfgBtn");
  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const TKonfigurace& k = UnitList[0].Konfigurace;
  EXPECT_EQ(k.CasZamku, 22);
  EXPECT_EQ(k.AutoOpen, 4);
  // The two-byte "š" would not fit within 16 bytes, so the text is cut before it rather than
  // split.
  EXPECT_EQ(k.KHeslo, "abcdefghijklmno");
  // "Přední brána" takes 15 bytes, so the final "š" would need bytes 16 and 17 and is dropped
  // whole.
  EXPECT_EQ(k.KPopis, "Přední brána");
  // The ticked boxes and regime 3 give back the sample's flag bytes, 0x39 and 0x03.
  EXPECT_EQ(k.Config1, 0x39);
  EXPECT_EQ(k.Config2, 0x03);
}

TEST_F(GatelConfigTest, ShowingAnEntryMakesItsTableCurrentAndTheDefaultForAnUnknownOne) {
  // Reversing the default table gives a table that can be told apart from it.
  CodeTableArray own = DefaultCodeTable;
  std::reverse(own.begin(), own.end());
  TSeznamZarizeni known = NewFoundUnit(3, dtGatel);
  known.CodeTable = own;
  TSeznamZarizeni unknown = NewFoundUnit(4, dtGatel);
  unknown.CodeTable = {};
  Select("Vorlen configurator", cmConfigurator);
  Show(known);
  EXPECT_EQ(CurrentCodeTable, own);
  Show(unknown);
  EXPECT_EQ(CurrentCodeTable, DefaultCodeTable);
  // Only the current table falls back to the default; the entry's own empty table is left as it
  // is.
  EXPECT_EQ(UnitList[1].CodeTable, CodeTableArray{});
}

TEST_F(GatelConfigTest, PatternGoesOnlyToFirstGenerationEntriesKeepingTheirOwn) {
  TSeznamZarizeni same = NewFoundUnit(8, dtGatel);
  same.Konfigurace.DevID = 8;
  same.Konfigurace.KPopis = "Druha";
  // A second-generation entry with a lock time of 700 must come through the pattern unchanged.
  TSeznamZarizeni other = NewFoundUnit(12, dtGatel2015);
  other.Konfigurace.DevID = 12;
  other.Konfigurace.CasZamku = 700;
  UnitList = {same, other};
  ShowBusUnit(3, "Brana sever");
  FillValid();
  SetText("CasZamkuEdit", "1.5");
  // Answers Yes to the question asked before all entries are overwritten.
  dialogs.AnswerNext(platform::ModalResult::mrYes);
  Click("VzorCfgBtn");
  EXPECT_EQ(dialogs.Boxes()[0].text,
            "Dojde k přepsání konfigurace ve všech zařízení. Pokračovat ?\r\nZměna je pouze v "
            "programu pro PC, pro fyzickou změnu je třeba zápis");
  // 1.5 is stored as 15 tenths, while the entry keeps its own DevID and description.
  EXPECT_EQ(UnitList[0].Konfigurace.CasZamku, 15);
  EXPECT_EQ(UnitList[0].Konfigurace.DevID, 8);
  EXPECT_EQ(UnitList[0].Konfigurace.KPopis, "Druha");
  // Entries of other generations are compared whole, so any change to them would fail here.
  EXPECT_EQ(UnitList[1].Konfigurace, other.Konfigurace);
}

}  // namespace
