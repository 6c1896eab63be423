/*
 * Tests the Quibo reader's editor against a simulated bus unit that holds a nine-byte EEPROM
 * image. It covers reading the image into the controls, storing it with "Změnit", writing it back,
 * the failure messages, field validation and range ends, the main window's list write and the
 * ".Ctecka" settings files. The fixture adds the simulated reader, builds list entries and turns
 * the PC's sent packets into BusRequest values, so a test can compare the exact order of reads,
 * writes and resets. Most tests add the unit, open the window on a list of entries, click buttons,
 * then check the controls, the list entry and the unit's memory.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "comm/BusCommands.h"
#include "data/CteckaQuiboImage.h"
#include "data/ReaderLists.h"
#include "data/UnitListFile.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "readers/CteckaQuiboUnit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

// The reader's bus address. kImage starts with the same value, since byte 0 of the image holds the
// unit's own address.
constexpr std::uint8_t kAddress = 20;
// Bus commands as the unit sees them.
constexpr std::uint8_t kWriteCommand = 3;
// MemoryTraffic compares these with byte 5 of each sent packet.
constexpr std::uint8_t kReadCommand = 4;
constexpr std::uint8_t kResetCommand = 11;

// Address 20; reports to 3; debounce 5; A is an input, automatic opening by
// A, global card; automatic opening 2.5 s; relay 5.0 s; sounds 7 and 9;
// green LED.
const Bytes kImage = {20, 3, 5, 21, 25, 50, 7, 9, 4};

// A memory command seen on the bus: the unit it went to, its command, the
// memory address, the count and the data bytes.
struct BusRequest {
  std::uint8_t unit;
  std::uint8_t command;
  std::uint32_t address;
  std::uint8_t count;
  // Filled only for writes. Reads and resets keep it empty, which is why expectations list them
  // with {}.
  Bytes data;

  // The defaulted equality compares all five fields, so comparing vectors of requests checks
  // order, units, addresses, counts and payloads at once. PrintTo lets gtest show a differing
  // request field by field.
  friend bool operator==(const BusRequest&, const BusRequest&) = default;
  friend void PrintTo(const BusRequest& r, std::ostream* os) {
    *os << "{unit " << int(r.unit) << ", command " << int(r.command) << ", address " << r.address
        << ", count " << int(r.count) << ", data " << ::testing::PrintToString(r.data) << "}";
  }
};

class CteckaQuiboTest : public ReaderEditorTest<TCteckaQuiboForm, TCteckaQuibo, CteckaQuiboForm> {
 protected:
  // The reader the test reads and writes, holding kImage.
  std::shared_ptr<sim::SimUnit> Reader() {
    // The unit answers at kAddress with kImage from EEPROM offset 0, so a read returns exactly
    // those nine bytes.
    auto unit = Add(dtCteckaQuibo, kAddress);
    unit->Memory().Write(MemorySpace::Eeprom, 0, kImage);
    return unit;
  }

  static TSeznamZarizeni Entry(std::int32_t id) {
    // Entry(30), for example, gives a Quibo entry with ID 30 described as "Quibo 30".
    return NewAddedUnit(id, dtCteckaQuibo, "Quibo " + std::to_string(id));
  }

  // The memory commands and resets the PC sent, in order.
  std::vector<BusRequest> MemoryTraffic() const {
    std::vector<BusRequest> seen;
    // Every packet the configurator saw is scanned; byte 1 is the unit it went to and byte 5 its
    // command.
    for (const auto& sent : configurator->BusPackets()) {
      const sim::Packet& p = sent.packet;
      // Packets too short to carry a command are skipped, and a read or write shorter than nine
      // bytes, without its address and count, is dropped too.
      if (p.size() < 6) continue;
      const std::uint8_t command = p[5];
      if (command == kResetCommand) {
        seen.push_back({p[1], command, 0, 0, {}});
      } else if ((command == kWriteCommand || command == kReadCommand) && p.size() >= 9) {
        // The memory address is little-endian in bytes 6 and 7, so bytes 8 and 0 give address 8;
        // byte 8 is the count.
        BusRequest r{p[1], command, static_cast<std::uint32_t>(p[6] | (p[7] << 8)), p[8], {}};
        // A write's data is the count bytes from byte 9 on, so a count of 8 copies bytes 9 to 16.
        if (command == kWriteCommand) r.data.assign(p.begin() + 9, p.begin() + 9 + p[8]);
        seen.push_back(r);
      }
    }
    return seen;
  }
};

TEST_F(CteckaQuiboTest, ReadShowsTheImageAndChangeStoresItBack) {
  Reader();
  TSeznamZarizeni other = Entry(30);
  Open({Entry(kAddress), other});
  const TSeznamZarizeni before = UnitList[0];

  Click("ReadButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // The nine-byte image is read as an 8-byte block at address 0 followed by the single remaining
  // byte at address 8.
  EXPECT_EQ(MemoryTraffic(), (std::vector<BusRequest>{{kAddress, kReadCommand, 0, 8, {}},
                                                      {kAddress, kReadCommand, 8, 1, {}}}));
  EXPECT_EQ(Text("TargetIDEdit"), "3");
  EXPECT_EQ(Text("CasZakmituEdit"), "5");
  // AutoOpen byte 25 and relay byte 50 are tenths of a second, so they show as "2.5" and "5.0".
  EXPECT_EQ(Text("AutoOpenEdit"), "2.5");
  EXPECT_EQ(Text("CasReleEdit"), "5.0");
  EXPECT_EQ(Text("sndAutoOpenEdit"), "7");
  EXPECT_EQ(Text("sndOpenEdit"), "9");
  EXPECT_EQ(Text("DefaultLEDCB"), "Zelená");
  // Volby 21 is bits 0, 2 and 4, which check the A input, automatic opening by A and the global
  // card; B's two boxes stay clear.
  EXPECT_TRUE(Checked("AjeVstupCB"));
  EXPECT_FALSE(Checked("BjeVstupCB"));
  EXPECT_TRUE(Checked("AutoOpenACB"));
  EXPECT_FALSE(Checked("AutoOpenBCB"));
  EXPECT_TRUE(Checked("GlobalniKartaCB"));
  EXPECT_EQ(Text("IDEdit"), "20");
  EXPECT_EQ(UnitList[0], before) << "a read only fills the window";
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Čtu data"});
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());

  Click("ZmenitButton");

  ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
  // "Změnit" stores the controls back into the record with the image's values unchanged.
  EXPECT_EQ(Record(), (TCteckaQuibo{.TargetID = 3, .CasZakmitu = 5, .Volby = 21, .AutoOpen = 25,
                                    .CasRele = 50, .sndAutoOpen = 7, .sndOpen = 9,
                                    .DefaultLED = 4}));
  // Packing the stored record with address 20 reproduces kImage byte for byte, so the round trip
  // loses nothing.
  const QuiboImage packed = TCteckaQuiboForm::PackImage(Record(), kAddress);
  EXPECT_BYTES(kImage, Bytes(packed.begin(), packed.end()));
}

TEST_F(CteckaQuiboTest, AnAddressChangeWritesTheFirstBlockToTheOldAddressAndTheRestToTheNew) {
  auto unit = Reader();
  unit->SetPassword("tajne");
  TSeznamZarizeni entry = Entry(kAddress);
  entry.Heslo = "tajne";
  Open({entry});
  Click("ReadButton");
  ASSERT_EQ(Text("CasReleEdit"), "5.0");
  progress.Clear();
  // The new address and a relay time of 3.0 s, stored as 30 tenths in byte 5, go into the write.
  Type("IDEdit", "46");
  Type("CasReleEdit", "3.0");

  Click("WriteButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  std::vector<BusRequest> traffic = MemoryTraffic();
  // The first two requests are the read's two blocks, so dropping them leaves only the write.
  traffic.erase(traffic.begin(), traffic.begin() + 2);  // the read's
  // The first block carries the new address 46 in byte 0 but goes to the old address 20. From then
  // on the unit answers at 46, so the last byte and the reset go there.
  EXPECT_EQ(traffic, (std::vector<BusRequest>{
                         {kAddress, kWriteCommand, 0, 8, {46, 3, 5, 21, 25, 30, 7, 9}},
                         {46, kWriteCommand, 8, 1, {4}},
                         {46, kResetCommand, 0, 0, {}},
                     }));
  EXPECT_EQ(unit->Address(), 46);
  EXPECT_BYTES((Bytes{46, 3, 5, 21, 25, 30, 7, 9, 4}),
               unit->Memory().Read(MemorySpace::Eeprom, 0, 9));
  EXPECT_EQ(unit->ResetCount(), 1u);
  // After a full write the list entry follows the unit to 46 and keeps its row.
  EXPECT_EQ(UnitList[0].ID, 46);
  EXPECT_EQ(Record().CasRele, 30);
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Zapisuji zařízení"});
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(CteckaQuiboTest, AnAddressAnotherEntryHasIsRefusedAndNothingIsWritten) {
  auto unit = Reader();
  Open({Entry(kAddress), Entry(30)});
  const TSeznamZarizeni before = UnitList[0];
  // 30 is the second entry's ID, so the write must stop before any bus traffic.
  Type("IDEdit", "30");
  Type("CasReleEdit", "3.0");
  // Answers the error box the refusal shows.
  dialogs.AnswerNext(ModalResult::mrOK);

  Click("WriteButton");

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zařízení s tímto číslem již existuje"});
  EXPECT_FALSE(editor->ChangesAccepted);
  // Focus returns to the address field so it can be corrected.
  EXPECT_EQ(editor->focusWidget(), Find<QLineEdit>("IDEdit"));
  EXPECT_EQ(UnitList[0], before);
  EXPECT_TRUE(MemoryTraffic().empty());
  EXPECT_EQ(unit->Address(), kAddress);
}

// ---- Failures of the window's commands ------------------------------------------------

struct Failure {
  const char* name;
  std::function<void(sim::SimUnit&)> arrange;
  const char* newId;  // typed before the button; empty: the entry's own
  const char* button;
  const char* message;
  // The entry's ID and the unit's address expected once the failure is shown. They leave kAddress
  // only when a write got past its first block.
  std::int32_t entryIdAfter;
  std::uint8_t unitAddressAfter;
};

class CteckaQuiboFailureTest : public CteckaQuiboTest,
                               public ::testing::WithParamInterface<Failure> {};

TEST_P(CteckaQuiboFailureTest, SaysWhatWentWrongAndGivesTheWindowBack) {
  const Failure& f = GetParam();
  auto unit = Reader();
  Open({Entry(kAddress)});
  // TargetID 0 lets the end check that a failed read never filled the controls ("0", not the
  // image's 3). CasZakmitu 1 is the lowest debounce the range 1-255 accepts.
  editor->ShowRecord(TCteckaQuibo{.CasZakmitu = 1});
  if (*f.newId) Type("IDEdit", f.newId);
  // The fault is armed after typing and just before the click, so only the command under test
  // counts against it.
  f.arrange(*unit);
  // The error box is answered with Abort, the only button it shows.
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click(f.button);

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{f.message});
  EXPECT_EQ(dialogs.Boxes().back().buttons, platform::mbAbort);
  EXPECT_EQ(UnitList[0].ID, f.entryIdAfter);
  EXPECT_EQ(unit->Address(), f.unitAddressAfter);
  // No failure ends with a reset.
  EXPECT_EQ(unit->ResetCount(), 0u);
  EXPECT_EQ(Text("TargetIDEdit"), "0") << "a failed read leaves the controls";
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// StopAnswering with n makes the unit silent at its nth memory request. With 2, a read gets its
// first block but not the byte at 8. With 1, a write's first block is refused. With 2 on a write,
// the first block, new address included, gets through before the block at 8 fails.
const Failure kFailures[] = {
    {"ShortRead",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 2); }, "",
     "ReadButton", "Chyba při načítání dat z EEPROM", kAddress, kAddress},
    // Without its first block the unit stays where it was, and so does its entry.
    {"FirstBlockRefused",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 1); }, "46",
     "WriteButton", "Chyba při zápisu do EEPROM na adrese 0", kAddress, kAddress},
    {"SecondBlockRefused",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 2); }, "46",
     "WriteButton", "Chyba při zápisu do EEPROM na adrese 8", 46, 46},
    {"NoAnswer", [](sim::SimUnit& u) { u.SetFault(sim::SimBusUnit::Fault::Silent); },
     "", "ReadButton", "Zařízení s číslem 20 neodpovídá", kAddress, kAddress},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaQuiboFailureTest, ::testing::ValuesIn(kFailures), kCaseName);

// ---- "Změnit" -------------------------------------------------------------------------

using Validation = FieldCase<TCteckaQuibo>;

class CteckaQuiboValidationTest : public CteckaQuiboTest,
                                  public ::testing::WithParamInterface<Validation> {};

TEST_P(CteckaQuiboValidationTest, ChecksTheFieldAndStoresOnlyWhenAllAreGood) {
  Open({Entry(kAddress), Entry(41)});
  const TSeznamZarizeni before = UnitList[0];
  const Validation& v = GetParam();

  // The refused branch expects focus on the offending control, no accepted change and an unchanged
  // entry. The accepted branch runs the case's own check on the stored record.
  if (!ChangeWith(v.control, v.text, v.message)) {
    EXPECT_EQ(editor->focusWidget(), editor->findChild<QWidget*>(v.control));
    EXPECT_FALSE(editor->ChangesAccepted);
    EXPECT_EQ(UnitList[0], before);
  } else {
    EXPECT_TRUE(editor->ChangesAccepted);
    v.check(Record());
  }
}

// Times are typed in seconds and stored in tenths, so "25.5" gives 255 and "0.1" gives 1. The LED
// is typed in hex, so "FF" is 255 and "100" (256) is refused. 254 is the highest ID the bus takes.
const Validation kValidations[] = {
    {"IdAboveTheBus", "IDEdit", "255", "Chybně zadané ID (1-254)", {}},
    {"IdZero", "IDEdit", "0", "Chybně zadané ID (1-254)", {}},
    {"IdOfAnotherEntry", "IDEdit", "41", "Zařízení s tímto číslem již existuje", {}},
    {"HighestId", "IDEdit", "254", "",
     [](const TCteckaQuibo&) { EXPECT_EQ(UnitList[0].ID, 254); }},
    {"TargetOutOfRange", "TargetIDEdit", "256", "Chyba - Oznamovat (0-255)", {}},
    {"NoDebounce", "CasZakmituEdit", "0", "Chyba - Čas zákmitů vstupů (1-255)", {}},
    {"LongestAutoOpen", "AutoOpenEdit", "25.5", "",
     [](const TCteckaQuibo& r) { EXPECT_EQ(r.AutoOpen, 255); }},
    {"AutoOpenBelowZero", "AutoOpenEdit", "-0.1", "Chyba - Automatické otevření (0.0-25.5)", {}},
    {"ShortestRelayTime", "CasReleEdit", "0.1", "",
     [](const TCteckaQuibo& r) { EXPECT_EQ(r.CasRele, 1); }},
    {"RelayTimeAboveTheRange", "CasReleEdit", "25.6", "Chyba - Čas relé (0.0-25.5)", {}},
    {"SoundOutOfRange", "sndAutoOpenEdit", "256", "Chyba - Zvuk auto otevření (0-255)", {}},
    {"OpenSoundNotANumber", "sndOpenEdit", "x", "Chyba - Zvuk otevření (0-255)", {}},
    {"LedTypedInHex", "DefaultLEDCB", "FF", "",
     [](const TCteckaQuibo& r) { EXPECT_EQ(r.DefaultLED, 255); }},
    {"LedAboveAByte", "DefaultLEDCB", "100", "Chybně zadaná výchozí LED (0-255)", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaQuiboValidationTest, ::testing::ValuesIn(kValidations),
                         kCaseName);

// Each row names a control, its lowest and highest text with the values they store, the texts just
// below and above, and the message refusing them. The LED row gives no text below "00".
const RangeEnd kRangeEnds[] = {
    {"IDEdit", "1", 1, "254", 254, "0", "255", "Chybně zadané ID (1-254)"},
    {"TargetIDEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Oznamovat (0-255)"},
    {"CasZakmituEdit", "1", 1, "255", 255, "0", "256", "Chyba - Čas zákmitů vstupů (1-255)"},
    {"AutoOpenEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6",
     "Chyba - Automatické otevření (0.0-25.5)"},
    {"CasReleEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6", "Chyba - Čas relé (0.0-25.5)"},
    {"sndAutoOpenEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk auto otevření (0-255)"},
    {"sndOpenEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk otevření (0-255)"},
    {"DefaultLEDCB", "00", 0, "FF", 255, nullptr, "100", "Chybně zadaná výchozí LED (0-255)"},
};

TEST_F(CteckaQuiboTest, EveryRangedFieldTakesItsEndsAndRefusesPastThem) {
  Open({Entry(kAddress)});
  ExpectRangeEnds(QuiboFields(), kRangeEnds);
}

TEST_F(CteckaQuiboTest, ValuesWithoutAnItemAndOptionBitsWithoutABox) {
  TSeznamZarizeni entry = Entry(kAddress);
  auto& record = std::get<TCteckaQuibo>(entry.DataZarizeni);
  // LED 16 has no item in the list, so the combo shows it as hex "10".
  record.DefaultLED = 16;
  // Of these bits only 1 and 3 have boxes.
  record.Volby = 0xEA;  // bits 1, 3, 5, 6, 7
  Open({entry});
  EXPECT_EQ(Text("DefaultLEDCB"), "10");
  EXPECT_FALSE(Checked("AjeVstupCB"));
  EXPECT_TRUE(Checked("BjeVstupCB"));
  EXPECT_FALSE(Checked("AutoOpenACB"));
  EXPECT_TRUE(Checked("AutoOpenBCB"));
  EXPECT_FALSE(Checked("GlobalniKartaCB"));

  Click("ZmenitButton");

  ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
  // The shown "10" is read back as hex, so the value 16 survives the store.
  EXPECT_EQ(Record().DefaultLED, 16);
  EXPECT_EQ(Record().Volby, 0x0A) << "the bits without a box are written as 0";
}

TEST_F(CteckaQuiboTest, TheLedListHoldsTheKitsItemsInItsOrder) {
  Open({Entry(kAddress)});
  // The combo's items must be the kit list's texts in the same order. It is editable so that
  // values without an item can be typed in hex.
  EXPECT_EQ(Items("DefaultLEDCB"), KitTexts(kQuiboLedList));
  EXPECT_TRUE(Find<QComboBox>("DefaultLEDCB")->isEditable());
}

TEST_F(CteckaQuiboTest, TheOtherButtons) {
  // The unit at kAddress is an RFID reader, so "Existuje" reports the wrong type.
  Add(dtCteckaRFID, kAddress);
  Open({Entry(kAddress)});

  ExpectExistSays("Zařízení není typ Čtečka Quibo. DType=dtCteckaRFID");

  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("HelpButton");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Není soubor s nápovědou:Devices/Čtečka Quibo.htm"});

  // Shown, but without an action of their own.
  dialogs.Clear();
  // Counting the packets before the clicks proves these buttons send nothing.
  const std::size_t packets = configurator->BusPackets().size();
  for (const char* button :
       {"ServisBtn", "SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"}) {
    Click(button);
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(configurator->BusPackets().size(), packets);
}

TEST_F(CteckaQuiboTest, HwIdChangesTheUnitThatTookTheNewAddress) {
  auto unit = Reader();
  Open({Entry(kAddress)});

  AssignIdFromWindow(*unit);

  // A fatal assertion inside the helper only returns from the helper, so this check stops the test
  // too.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(editor->ChangesAccepted);
  // The entry added at index 1 holds a Quibo record.
  EXPECT_TRUE(std::holds_alternative<TCteckaQuibo>(UnitList[1].DataZarizeni));
}

// ---- The list write -----------------------------------------------------------------------

// The unit holds kImage; the list file says otherwise, and the editor has never
// stored anything.
TEST_F(CteckaQuiboTest, AnEntryOpenedFromAListFileIsWrittenByTheMainWindow) {
  auto unit = Reader();
  testing_support::TempFolder folder("quibo");
  // The file's values all differ from kImage, so every written byte shows where it came from.
  const std::string path = folder.Write("units.seznam",
                                        "[Zarizeni 20]\r\n"
                                        "ID=20\r\n"
                                        "Typ=47\r\n"
                                        "Popis=Dvůr\r\n"
                                        "TargetID=9\r\n"
                                        "CasZakmitu=60\r\n"
                                        "Config1=6\r\n"
                                        "AutoOpen=0\r\n"
                                        "CasRele=45\r\n"
                                        "sndAutoOpen=11\r\n"
                                        "sndOpen=12\r\n"
                                        "DefaultLED=3\r\n");
  // Opens the window with no entries, so the list comes only from the file.
  Open({}, -1);
  ASSERT_TRUE(OpenUnitListFile(path));
  form->RefreshUnitList();
  ASSERT_EQ(UnitList.size(), 1u);
  // The editor has stored nothing, so the write can only use the entry read from the file.
  ASSERT_FALSE(editor->ChangesAccepted);
  // Only the configuration is written; the card and stop parts are turned off.
  form->ConfigCB->setChecked(true);
  form->CardCB->setChecked(false);
  form->StopCB->setChecked(false);

  form->ZapsatBtn->click();

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // The image takes the file's keys in order: ID, TargetID, CasZakmitu, Config1 as the option
  // byte, AutoOpen, CasRele, the two sounds and DefaultLED.
  EXPECT_BYTES((Bytes{20, 9, 60, 6, 0, 45, 11, 12, 3}),
               unit->Memory().Read(MemorySpace::Eeprom, 0, 9));
  EXPECT_EQ(unit->ResetCount(), 1u);
  EXPECT_FALSE(progress.Visible());
  EXPECT_TRUE(form->isEnabled());
}

TEST_F(CteckaQuiboTest, AListWriteThatStopsIsNoSuccess) {
  auto unit = Reader();
  Open({Entry(kAddress)});
  // The second block, at address 8, gets no answer.
  unit->SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 2);
  dialogs.AnswerNext(ModalResult::mrAbort);
  // Set beforehand so the check below proves the failed write cleared it.
  OperationSucceeded = true;

  editor->WriteFromList(0);

  EXPECT_FALSE(OperationSucceeded);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při zápisu do EEPROM na adrese 8"});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_EQ(unit->ResetCount(), 0u);
  EXPECT_TRUE(form->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// ---- ".Ctecka" -------------------------------------------------------------------------------

TEST_F(CteckaQuiboTest, SettingsFileIsWrittenFreshAndOpensToTheSameFields) {
  testing_support::TempFolder folder("quibo");
  // The file starts with a section the Quibo never writes. The exact comparison below shows the
  // file is replaced, not merged.
  const std::string path = folder.Write("a.Ctecka", "[Otevírání]\r\nZarizeni1=5\r\n");
  TSeznamZarizeni entry = Entry(kAddress);
  const TCteckaQuibo record{.TargetID = 3, .CasZakmitu = 5, .Volby = 21, .AutoOpen = 25,
                            .CasRele = 50, .sndAutoOpen = 7, .sndOpen = 9, .DefaultLED = 4};
  entry.DataZarizeni = record;
  Open({entry});
  dialogs.AnswerNextFile(path);
  Click("SaveButton");

  // Keys are control names under one section. The LED is saved as its item text, the times as
  // seconds with one decimal, and IDEdit is not saved.
  EXPECT_EQ(platform::ReadWholeFile(path),
            "[Konfigurace]\r\n"
            "TargetIDEdit=3\r\n"
            "CasZakmituEdit=5\r\n"
            "sndAutoOpenEdit=7\r\n"
            "sndOpenEdit=9\r\n"
            "AjeVstupCB=1\r\n"
            "BjeVstupCB=0\r\n"
            "AutoOpenACB=1\r\n"
            "AutoOpenBCB=0\r\n"
            "GlobalniKartaCB=1\r\n"
            "DefaultLEDCB=Zelená\r\n"
            "AutoOpenEdit=2.5\r\n"
            "CasReleEdit=5.0\r\n");

  // Resetting the controls to a new record before opening shows that the file alone restores them.
  editor->ShowRecord(NewCteckaQuibo());
  Type("IDEdit", "7");
  dialogs.AnswerNextFile(path);
  Click("OpenButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("IDEdit"), "7") << "the file carries no address";
  Type("IDEdit", "20");
  Click("ZmenitButton");
  ASSERT_TRUE(editor->ChangesAccepted);
  // With the address typed back, "Změnit" rebuilds the exact record that was saved.
  EXPECT_EQ(Record(), record);
}

TEST_F(CteckaQuiboTest, AFileOfAnotherReaderSetsOnlyTheControlsWhoseKeysItHas) {
  testing_support::TempFolder folder("quibo");
  const std::string rfid = folder.Write("rfid.Ctecka",
                                        "[Konfigurace]\r\n"
                                        "OznamovatEdit=5\r\n"
                                        "CasReleEdit=4.5\r\n"
                                        "sndOpenEdit=12\r\n"
                                        "DefaultLEDCB=Modrá\r\n"
                                        "ZpravaZJednotkyCB=Karta\r\n"
                                        "\r\n"
                                        "[Otevírání]\r\n"
                                        "TargetIDEdit=99\r\n");
  // Its only key lies in a section the Quibo does not read.
  const std::string pn512 = folder.Write("pn512.Ctecka", "[Nastaveni]\r\nTargetIDEdit=98\r\n");
  Open({Entry(kAddress)});
  editor->ShowRecord(NewCteckaQuibo());

  dialogs.AnswerNextFile(rfid);
  Click("OpenButton");
  dialogs.AnswerNextFile(pn512);
  Click("OpenButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // Only keys under [Konfigurace] that name a Quibo control are taken: the relay time, the open
  // sound and the LED text.
  EXPECT_EQ(Text("CasReleEdit"), "4.5");
  EXPECT_EQ(Text("sndOpenEdit"), "12");
  EXPECT_EQ(Text("DefaultLEDCB"), "Modrá");
  // TargetIDEdit appears only under [Otevírání] and [Nastaveni]. So it, like the controls no file
  // names, keeps the value of the new record shown before the opens.
  EXPECT_EQ(Text("TargetIDEdit"), "1");
  EXPECT_EQ(Text("CasZakmituEdit"), "50");
  EXPECT_EQ(Text("sndAutoOpenEdit"), "17");
}

}  // namespace
