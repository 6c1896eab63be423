// The first-generation editor's commands against the simulated units: the
// security regimes and the code table, the existence check, the clock,
// unlocking, door, reset and super mode, each on the link it is made for.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>

#include "GatelEditorFixture.h"
#include "NextDialog.h"
#include "gatel/v1/PodsvetleniUnit.h"
#include "dialogs/VlastnostiUnit.h"
#include "platform/DateTime.h"
#include "platform/SafeFile.h"
#include "data/ReaderImage.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;

// Shared tail of both incompatible-firmware messages, the one on USB and the one through the
// configurator, so the cases can compare whole texts.
constexpr char kIncompatible[] =
    "\r\nJsou možná dvě řešení:\r\na) Použijte starší ovládací program\r\nb) Proveďte upgrade "
    "firmwaru na verzi 13.8.2012 a novější";

// Reads 256 bytes of the simulated unit's flash from address 0 and copies them into a table, so a
// test can compare what the unit holds with the entry's table.
CodeTableArray FlashTable(sim::SimUnit& unit) {
  const Bytes bytes = unit.Memory().Read(sim::MemorySpace::Flash, 0, 256);
  CodeTableArray table{};
  std::copy(bytes.begin(), bytes.end(), table.begin());
  return table;
}

// One byte of the simulated unit's EEPROM; the tests look at bytes 6 and 7 as flag bytes and byte
// 8 as the announce address.
std::uint8_t Eeprom(sim::SimUnit& unit, std::uint32_t at) {
  return unit.Memory().Read(sim::MemorySpace::Eeprom, at, 1)[0];
}

class GatelCommandsTest : public GatelEditorTest {
 protected:
  // Selects the regime by its visible text. The assertion stops the test when the text is missing,
  // instead of setting index -1.
  void ChooseRegime(const char* name) {
    auto* box = Find<QComboBox>("RKCB");
    const int at = box->findText(QString::fromUtf8(name));
    ASSERT_GE(at, 0) << name;
    box->setCurrentIndex(at);
  }
  // Gives an empty string when the file cannot be read, so a missing file never compares equal to
  // a 256-byte table.
  std::string Saved(const std::string& path) const {
    return platform::ReadWholeFile(path).value_or("");
  }

  // The super-mode key file in the working folder, for as long as the test runs.
  void WithKeyFile() {
    // The previous working directory is kept so TearDown can return to it; the key file is then
    // written relative to the temporary folder.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(folder.Dir());
    std::ofstream("SuperMode.txt") << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
  }
  // saved_ is non-empty only after WithKeyFile ran, so the directory is changed back only in those
  // tests, before the base fixture tears down.
  void TearDown() override {
    if (!saved_.empty()) std::filesystem::current_path(saved_);
    GatelEditorTest::TearDown();
  }

  testing_support::TempFolder folder{"gatel-commands"};

 private:
  std::filesystem::path saved_;
};

// ---- Security regimes --------------------------------------------------------

TEST_F(GatelCommandsTest, SecuredRegimeEnciphersUnderTheSavedTableAndTheNextLoginIsEnciphered) {
  // The cards are read once while the session is plain, both for comparison after securing and to
  // confirm that bit 7 of AccessStatus, which this test treats as the enciphered-session mark, is
  // still clear.
  const int index = ShowBusUnit(3, "Brana sever");
  Click("PrecistKartyBtn");
  const auto plainRows = Rows("KartySG");
  ASSERT_EQ(plainRows.size(), 4u);
  ASSERT_EQ(AccessStatus & 0x80, 0);

  ChooseRegime("Samostatný systém, zabezpečeno");
  const std::string path = folder.PathOf("brana.CodeTable");
  // The file dialog is answered with a path, so the table is saved and no warning or error box may
  // appear.
  dialogs.AnswerNextFile(path);
  Click("ProvestR");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  // Flag byte 1: Šifrovat (bit 2), Otevírat dveře (3), Vzdálený přístup (6),
  // "Vždy nutná autorizace" (0 in bits 4-5); byte 2: Ukládat do paměti; Oznamovat 0.
  EXPECT_EQ(Eeprom(*plain, 6), 0x4C);
  EXPECT_EQ(Eeprom(*plain, 7), 0x02);
  EXPECT_EQ(Eeprom(*plain, 8), 0x00);
  const CodeTableArray table = UnitList[index].CodeTable;
  // Differing from the default table shows that a new table was created rather than the old one
  // kept.
  EXPECT_NE(table, platform::DefaultCodeTableBytes());
  EXPECT_EQ(FlashTable(*plain), table);
  // The saved file must hold exactly the entry's 256 raw bytes, the same ones now in the unit's
  // flash.
  EXPECT_EQ(Saved(path), std::string(table.begin(), table.end()));
  EXPECT_TRUE(Find<QCheckBox>("CodedCB")->isChecked());
  EXPECT_EQ(Find<QComboBox>("AccessSelect")->currentIndex(), 0);

  // The next login enciphers under the new table, and the cards come as before.
  Grid().Fill({});
  Click("PrecistKartyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_NE(AccessStatus & 0x80, 0);
  EXPECT_EQ(Rows("KartySG"), plainRows);
}

// Two ways of stopping before enciphering: the save dialog is cancelled and the warning answered
// No, or the table is saved but the unit refuses the table write and the error box is answered
// Abort.
TEST_F(GatelCommandsTest, SecuredRegimeStoppedBeforeEncipheringLeavesTheUnitPlainAndTheOldTable) {
  struct Case {
    const char* what;
    bool saved;
    bool refuseTableWrite;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"save cancelled, No", false, false,
       {"Opravdu chcete pokračovat BEZ ULOŽENÍ nové tabulky?\r\nJesti ji neuložíte, můžete si "
        "zařízení úplně zablokovat!!!"}},
      {"table write failing", true, true,
       {"Chyba při zápisu kódovací tabulky, opakujte ještě jednou"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty list, a plain session and the refusal set or cleared, so the
    // first case cannot leave the unit enciphered for the second.
    UnitList.clear();
    plain->SetEncipheredSession(false);
    plain->SetCodeTableWriteRefused(c.refuseTableWrite);
    const int index = ShowBusUnit(3, "Brana sever");
    // The entry's table and the unit's flash table are captured before the run; both must be
    // unchanged afterwards.
    const CodeTableArray before = UnitList[index].CodeTable;
    const CodeTableArray unitTable = FlashTable(*plain);
    ChooseRegime("Závislá jednotka, zabezpečeno, logování");
    if (c.saved) {
      dialogs.AnswerNextFile(folder.PathOf("x.CodeTable"));
      dialogs.AnswerNext(ModalResult::mrAbort);
    } else {
      // nullopt cancels the file dialog, which leads to the "BEZ ULOŽENÍ" warning, answered No.
      dialogs.AnswerNextFile(std::nullopt);
      dialogs.AnswerNext(ModalResult::mrNo);
    }
    Click("ProvestR");
    EXPECT_EQ(dialogs.Texts(), c.boxes);
    EXPECT_EQ(UnitList[index].CodeTable, before);
    EXPECT_EQ(FlashTable(*plain), unitTable);
    // The regime's first write, unenciphered: Oznamovat ID and jméno, Vzdálený
    // přístup, "Úplný přístup"; Ukládat do paměti; "Oznamovat" still as read.
    EXPECT_EQ(Eeprom(*plain, 6), 0x73);
    EXPECT_EQ(Eeprom(*plain, 7), 0x02);
    EXPECT_FALSE(Find<QCheckBox>("CodedCB")->isChecked());
    // A fresh login at level 5 must still come out plain, with bit 7 clear.
    form->ObtainAccess(index, 5);
    EXPECT_EQ(AccessStatus & 0x80, 0);
    dialogs.Clear();
  }
}

// The announce byte is preset before the unit is shown. Per the cases, the announcing regime turns
// 0 into 254 but keeps 10, the plain standalone regime writes 0 and the dependent one writes 1.
TEST_F(GatelCommandsTest, UnsecuredRegimesSetTheirFlagsAndAnnounceAddress) {
  struct Case {
    const char* regime;
    const char* announceBefore;
    std::uint8_t flags1, flags2, announce;
  };
  const Case cases[] = {
      // Oznamovat ID and jméno, Otevírat, Vzdálený, "Úplný přístup"; Ukládat ID and do paměti.
      {"Samostatný systém, nezabezpečený, oznamující", "0", 0x7B, 0x03, 254},
      {"Samostatný systém, nezabezpečený, oznamující", "10", 0x7B, 0x03, 10},
      {"Samostatný systém, nezabezpečeno", "10", 0x78, 0x03, 0},
      {"Závislá jednotka, nezabezpečeno, bez logování", "0", 0x73, 0x00, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.regime) + " " + c.announceBefore);
    UnitList.clear();
    // The text is converted to a byte and written to EEPROM 8 before ShowBusUnit, so the editor
    // reads it as the unit's current value.
    const std::uint8_t announce[] = {static_cast<std::uint8_t>(std::stoi(c.announceBefore))};
    plain->Memory().Write(sim::MemorySpace::Eeprom, 8, announce);
    ShowBusUnit(3, "Brana sever");
    ChooseRegime(c.regime);
    Click("ProvestR");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    // An unsecured regime must not open a file dialog, since no table is created or saved.
    EXPECT_TRUE(dialogs.FileDialogs().empty());
    EXPECT_EQ(Eeprom(*plain, 6), c.flags1);
    EXPECT_EQ(Eeprom(*plain, 7), c.flags2);
    EXPECT_EQ(Eeprom(*plain, 8), c.announce);
    dialogs.Clear();
  }
}

// The first run answers the warning No, so the flag byte keeps the 0x39 the simulated unit starts
// with.
TEST_F(GatelCommandsTest, LockedRegimeAsksFirstAndStopsWithoutAMasterOrAccessCard) {
  const int index = ShowBusUnit(3, "Brana sever");
  ChooseRegime("Samostatný systém, nepřístupný");
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("ProvestR");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  EXPECT_EQ(Eeprom(*plain, 6), 0x39);  // nothing written

  // The entry has no cards yet: none can unlock the unit.
  dialogs.Clear();
  // The second run answers Yes and then Abort to the missing-card box: bit 2 stays clear, no file
  // dialog opens and the entry still has no cards.
  dialogs.AnswerNext(ModalResult::mrYes);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ProvestR");
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_EQ(dialogs.Boxes()[1].text,
            "Nemáte definovanou Access nebo Master kartu/iButton.\r\nDále nemůžete pokračovat, "
            "protože si zablokujete systém !!!");
  EXPECT_EQ(Eeprom(*plain, 6) & 0x04, 0);
  EXPECT_TRUE(dialogs.FileDialogs().empty());
  EXPECT_TRUE(UnitList[index].Karty.empty());
}

TEST_F(GatelCommandsTest, CodeTableCommandsNeedTheConfigurator) {
  ShowUsbUnit();
  // Each code-table button, on a USB unit, shows only the configurator-only box, answered Abort.
  for (const char* button : {"PrecistK", "ZapsatK", "ProvestR"}) {
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    Click(button);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{
                  "Tato funkce je určena jen pro přístup pomocí konfigurátoru Vorlen"})
        << button;
  }
}

TEST_F(GatelCommandsTest, CodeTableReadFromAnEncipheringUnitTurnsEncipheringOffFirst) {
  CodeTableArray unitTable{};
  // A table of 255 - i runs from 255 at byte 0 down to 0 at byte 255, so it cannot be mistaken for
  // a default or zero table.
  for (std::size_t i = 0; i < unitTable.size(); ++i) unitTable[i] = static_cast<std::uint8_t>(255 - i);
  coded->SetCodeTable(unitTable);
  const int index = ShowBusUnit(4, "Brana jih");
  // The entry gets the unit's own table so that the enciphered login can succeed.
  UnitList[index].CodeTable = unitTable;
  // Reading the configuration first fills the tab, whose enciphering flag the code-table read then
  // checks.
  Click("PrecistButton");  // the tab holds the unit's configuration
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrYes);
  // Answering Yes must turn enciphering off (bit 2 clear, session plain) and still leave the entry
  // with the unit's table.
  Click("PrecistK");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{
                "Před čtením kódovací tabulky musíte zrušit kódování. Chcete toto provést"});
  EXPECT_EQ(Eeprom(*coded, 6) & 0x04, 0);
  EXPECT_EQ(AccessStatus & 0x80, 0);
  EXPECT_EQ(UnitList[index].CodeTable, unitTable);
}

TEST_F(GatelCommandsTest, CodeTableFilesHoldTheEntrysTableAndAShortOneIsRefused) {
  const int index = ShowBusUnit(3, "Brana sever");
  Click("VytvoritK");
  const CodeTableArray created = UnitList[index].CodeTable;
  // The created table must not be all zeros.
  EXPECT_NE(created, CodeTableArray{});
  const std::string path = folder.Write("old.CodeTable", "older contents");
  dialogs.AnswerNextFile(path);
  Click("UlozitK");
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_EQ(Saved(path), std::string(created.begin(), created.end()));
  // Saving over an existing file replaces its contents and leaves no other file in the folder.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.CodeTable"});

  // 255 bytes, one short of a table, is refused with the answered OK box, and the entry keeps its
  // table.
  const std::string shortFile = folder.Write("short.CodeTable", std::string(255, 'x'));
  dialogs.AnswerNextFile(shortFile);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("OtevritK");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCodeTableShort});
  EXPECT_EQ(UnitList[index].CodeTable, created);

  // A file too long to be a table is refused the same way.
  dialogs.Clear();
  const std::string longFile =
      folder.Write("long.CodeTable", std::string(kCodeTableFileLimit + 1, 'x'));
  dialogs.AnswerNextFile(longFile);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("OtevritK");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCodeTableShort});
  EXPECT_EQ(UnitList[index].CodeTable, created);

  // One that cannot be read says why.
  dialogs.Clear();
  // A folder path cannot be read, so the message names it and says the table is unchanged.
  const std::string dir = folder.Dir().string();
  dialogs.AnswerNextFile(dir);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("OtevritK");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Soubor \"" + dir + "\" nelze přečíst: je to složka.\n" +
                                     "Šifrovací tabulka zůstala beze změny."});
  EXPECT_EQ(UnitList[index].CodeTable, created);

  std::string other(256, '\0');
  // i ^ 0x5A gives byte 0 = 0x5A and byte 0x5A = 0, so a 256-byte file is taken over byte for
  // byte.
  for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<char>(i ^ 0x5A);
  dialogs.AnswerNextFile(folder.Write("other.CodeTable", other));
  Click("OtevritK");
  EXPECT_EQ(std::string(UnitList[index].CodeTable.begin(), UnitList[index].CodeTable.end()), other);
}

// ---- Existence check ---------------------------------------------------------

TEST_F(GatelCommandsTest, ExistsOnUsbComparesTheFirmwareDate) {
  struct Case {
    int year, month, day;
    std::string text;
    platform::MsgKind kind;
  };
  // 12.8.2012 is one day before the required 13.8.2012 and is refused, 13.8.2012 itself is
  // accepted, and 31.12.2011 is refused although its day and month are larger, so the comparison
  // goes by the whole date.
  const Case cases[] = {
      {2012, 8, 12, std::string("Nekompatibilní verze firmware (Verze:12.8.2012)!") + kIncompatible,
       platform::MsgKind::Warning},
      {2012, 8, 13, "Přístupový systém verze Verze:13.8.2012", platform::MsgKind::Information},
      {2011, 12, 31, std::string("Nekompatibilní verze firmware (Verze:31.12.2011)!") + kIncompatible,
       platform::MsgKind::Warning},
  };
  ShowUsbUnit();
  for (const Case& c : cases) {
    usbUnit->SetFirmwareDate(c.year, c.month, c.day);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrOK);
    Click("ExistujeButton");
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << c.text;
    EXPECT_EQ(dialogs.Boxes()[0].text, c.text);
    EXPECT_EQ(dialogs.Boxes()[0].kind, c.kind);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  }
}

// The USB unit is made silent on request 8. The read failure must empty the unit list and the
// Vypis list and hide the editor.
TEST_F(GatelCommandsTest, ExistsOnUsbWithoutAnAnswerEmptiesTheListAndHidesTheEditor) {
  ShowUsbUnit();
  ASSERT_TRUE(editor->isVisible());
  usb->SetFault(8, sim::SimGatelUsb::Fault::Silent, 1, 0);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ExistujeButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čtení dat selhalo"});
  EXPECT_TRUE(UnitList.empty());
  EXPECT_EQ(form->Vypis->count(), 0);
  EXPECT_FALSE(editor->isVisible());
}

// Through the configurator, the default firmware 18.2.2013 gives one information box. An old date
// gives that box and then a warning with only Abort.
TEST_F(GatelCommandsTest, ExistsThroughTheConfiguratorChecksTypeAndVersion) {
  ShowBusUnit(3, "Brana sever");
  const std::string found = "Zařízení typu Přístupový systém Vorlen\r\nVerze: ";
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("ExistujeButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{found + "18.2.2013"});

  plain->SetFirmwareDate(2012, 8, 12);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ExistujeButton");
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_EQ(dialogs.Boxes()[0].text, found + "12.8.2012");
  EXPECT_EQ(dialogs.Boxes()[1].text,
            std::string("Nekompatibilní verze firmware zařízení!") + kIncompatible);
  EXPECT_EQ(dialogs.Boxes()[1].kind, platform::MsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes()[1].buttons, platform::mbAbort);
}

// ---- Clock -------------------------------------------------------------------

TEST_F(GatelCommandsTest, ClockReadOnBothLinksShowsTwoDigitMinutesAndSeconds) {
  for (const bool usbLink : {false, true}) {
    SCOPED_TRACE(usbLink ? "USB" : "bus");
    UnitList.clear();
    // The same clock is set on whichever unit the link reaches.
    sim::SimUnit& unit = usbLink ? *usbUnit : *plain;
    unit.SetClock({});  // 14:32:05 on 17.5.2024
    if (usbLink) {
      // Although the USB unit sets bit 7 of its seconds, the text must still read 05, so that bit
      // has to be dropped before display.
      ShowUsbUnit();  // the unit sets bit 7 of its seconds
    } else {
      ShowBusUnit(3, "Brana sever");
    }
    dialogs.AnswerNext(ModalResult::mrOK);
    Click("ZjistitCasBtn");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čas v jednotce je: 17.5.2024 14:32:05"});
    dialogs.Clear();
  }

  // A bad checksum on the next answer to request 7 must give the clock read error.
  usb->SetFault(7, sim::SimGatelUsb::Fault::BadSum, usb->Requests(7) + 1);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ZjistitCasBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při čtení času"});
}

TEST_F(GatelCommandsTest, ClockSetOnTheBusSendsTheHandWrittenPacketAndCtrlRightClickReadsIt) {
  ShowBusUnit(3, "Brana sever");
  // CurrentTime is fixed at 9.3.2024 8:07:06, so the packet sent is always the same.
  form->CurrentTime = [] { return platform::EncodeDate(2024, 3, 9) + platform::EncodeTime(8, 7, 6, 0); };
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("NastavitCasBtn1");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čas nastaven"});
  const Bytes expected = {1,    18,   5,    2,    4,    3,    255,  14,   0,
                          7,    15,   0x06, 0x07, 0x08, 0x09, 0x03, 0x24, 0x6F};
  bool seen = false;
  // Other frames go out around the set command, so the test looks through all of them for one
  // equal to the expected packet.
  for (const Bytes& frame : configurator->Frames()) seen = seen || frame == expected;
  EXPECT_TRUE(seen) << ::testing::PrintToString(configurator->Frames().back());

  // Ctrl + right button release reads the clock back instead of setting it.
  form->CurrentTime = [] { return platform::EncodeDate(2030, 1, 1); };
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrOK);
  auto* button = Find<QPushButton>("NastavitCasBtn1");
  const QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::ControlModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::RightButton,
                      Qt::NoButton, Qt::ControlModifier);
  QApplication::sendEvent(button, &press);
  QApplication::sendEvent(button, &release);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čas systému je: 9.3.2024 8:7:6"});
  EXPECT_EQ(plain->Clock().year, 2024);
}

TEST_F(GatelCommandsTest, ClockSetOnUsbTakesSuperModeAndReportsARefusal) {
  // The key file lets the USB set take super mode, and Grants counts that as one grant.
  WithKeyFile();
  ShowUsbUnit();
  form->CurrentTime = [] { return platform::EncodeDate(2025, 12, 31) + platform::EncodeTime(23, 59, 58, 0); };
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("NastavitCasBtn1");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Čas nastaven"});
  EXPECT_EQ(usbUnit->Clock().year, 2025);
  EXPECT_EQ(usbUnit->Clock().day, 31);
  EXPECT_EQ(usbUnit->Clock().seconds, 58);
  EXPECT_EQ(usb->Grants(), 1u);

  for (const auto& [fault, text] :
       {std::pair{sim::SimGatelUsb::Fault::Refuse, "Operace není povolena - přiložte master kartu"},
        std::pair{sim::SimGatelUsb::Fault::Silent, "Chyba při nastavení času"}}) {
    // Refuse and Silent are set on the next request 6, each giving its own message.
    usb->SetFault(6, fault, usb->Requests(6) + 1);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    Click("NastavitCasBtn1");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{text});
  }
}

// ---- Unlock, door, reset, super mode -----------------------------------------

TEST_F(GatelCommandsTest, UnlockAsksUntilTheRightPasswordOrCancel) {
  usbUnit->SetPassword("tajne");
  ShowUsbUnit();
  // The wrong password in the edit and one wrong typed answer mean three password requests before
  // "tajne" is accepted and copied into the edit.
  SetText("HesloEdit", "spatne");
  dialogs.AnswerNextInput("jine");
  dialogs.AnswerNextInput("tajne");
  Click("UnlockButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(dialogs.InputPrompts(), (std::vector<std::string>{"Zadejte správné heslo", "Zadejte správné heslo"}));
  EXPECT_EQ(Text("HesloEdit"), "tajne");
  EXPECT_EQ(usb->Requests(21), 3u);

  SetText("HesloEdit", "spatne");
  // Cancelling the prompt after one failed request leaves the edit as typed.
  dialogs.AnswerNextInput(std::nullopt);
  Click("UnlockButton");
  EXPECT_EQ(usb->Requests(21), 4u);
  EXPECT_EQ(Text("HesloEdit"), "spatne");

  // A wrong first byte in the answer gives the plain "Chyba" box.
  usb->SetFault(21, sim::SimGatelUsb::Fault::WrongFirstByte, usb->Requests(21) + 1);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("UnlockButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba"});
}

TEST_F(GatelCommandsTest, UsbOnlyCommandsRefuseTheConfigurator) {
  // Through the configurator, Unlock and Podsvetleni each refuse, with different texts and
  // buttons.
  ShowBusUnit(3, "Brana sever");
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("UnlockButton");
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("PodsvetleniBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Tato funkce je určena jen pro přístup do Gatel pomocí USB");
  EXPECT_EQ(dialogs.Boxes()[1].text, "Tato funkce lze použít jen u USB");
  EXPECT_EQ(dialogs.Boxes()[1].buttons, platform::mbOK);
}

TEST_F(GatelCommandsTest, DoorResetAndSuperModeReachTheUnitOnEitherLink) {
  WithKeyFile();
  const int index = ShowBusUnit(3, "Brana sever");
  Click("BitBtn1");
  // The unit wants its password for configuration mode: a login comes first.
  dialogs.AnswerNext(ModalResult::mrOK);
  // Without a login, the reset fails with the initialisation error and the unit counts no reset.
  Click("BitBtn2");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba inicializace cílového zařízení"});
  EXPECT_EQ(plain->ResetCount(), 0u);
  dialogs.Clear();
  // After a level-5 login, the reset and super mode go through; a short command 6 appears among
  // those sent.
  form->ObtainAccess(index, 5);
  Click("BitBtn2");
  Click("SuperModeBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const auto& shortCommands = plain->ShortCommands();
  EXPECT_TRUE(std::any_of(shortCommands.begin(), shortCommands.end(),
                          [](const auto& c) { return c.command == 6; }));
  EXPECT_EQ(plain->ResetCount(), 1u);
  EXPECT_EQ(plain->GrantedLevel(), kSuperModeLevel);

  UnitList.clear();
  // On USB the same buttons send requests 25 and 23 once each, and super mode takes one grant.
  ShowUsbUnit();
  Click("BitBtn1");
  Click("BitBtn2");
  Click("SuperModeBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(usb->Requests(25), 1u);
  EXPECT_EQ(usb->Requests(23), 1u);
  EXPECT_EQ(usb->Grants(), 1u);

  // With the unit's key replaced, the key file no longer grants super mode.
  usbUnit->SetSuperModeKey(SuperModeKey{});
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("SuperModeBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nemáte oprávnění"});
}

// The unit on USB after its link was closed: each command opens the selected
// hardware again and goes on to the unit. When the device will not open, the
// command says so with the editor usable again, but "Konec konfigurace" ends
// without a word.
TEST_F(GatelCommandsTest, CommandsOpenAClosedLinkAgainOrSayTheyCannot) {
  WithKeyFile();
  ShowUsbUnit();
  struct Case {
    const char* button;
    std::uint8_t firstRequest;  // what the command sends once the link is open
    bool tells;
  };
  const Case cases[] = {
      {"SmazatZaznamyBtn", kV1SuperMode, true},
      {"SuperModeBtn", kV1SuperMode, true},
      {"BitBtn2", kV1Reset, true},
      {"UnlockButton", kV1Password, true},
      {"ZapomenoutBtn", kV1EndConfig, false},
  };
  // For each button, a closed link is opened again and the button's first request is sent exactly
  // once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    CloseLink();
    dialogs.Clear();
    const unsigned before = usb->Requests(c.firstRequest);
    Click(c.button);
    EXPECT_TRUE(IsLinkOpen());
    EXPECT_EQ(usb->Requests(c.firstRequest), before + 1);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

    CloseLink();
    dialogs.Clear();
    // Opening by location now fails, so nothing reaches the unit and the request count stays at
    // before + 1.
    ftdi->FailCall(sim::SimCall::OpenByLocation, platform::kFtDeviceNotOpened, -1);
    if (c.tells) dialogs.AnswerNext(ModalResult::mrAbort);
    // The window is given back before the box, not after it.
    bool enabledAtBox = false;
    bool progressAtBox = true;
    // The hook records the editor's state at the moment the box appears, which shows the editor is
    // enabled and the progress hidden before the box.
    dialogs.OnBox = [&](const testing_support::ShownBox&) {
      enabledAtBox = editor->isEnabled();
      progressAtBox = progress.Visible();
    };
    Click(c.button);
    // The hook and the failure are removed so the next case opens the link normally.
    dialogs.OnBox = nullptr;
    ftdi->ClearFailures();
    if (c.tells) {
      EXPECT_TRUE(enabledAtBox);
      EXPECT_FALSE(progressAtBox);
    }
    const std::vector<std::string> expected =
        c.tells ? std::vector<std::string>{"Chyba USB rozhraní"} : std::vector<std::string>{};
    EXPECT_EQ(dialogs.Texts(), expected);
    if (c.tells && !dialogs.Boxes().empty()) {
      EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    }
    EXPECT_EQ(usb->Requests(c.firstRequest), before + 1);
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_FALSE(progress.Visible());
  }
}

}  // namespace

namespace {

TEST_F(GatelCommandsTest, CommandsLeaveAutoIButtonFirst) {
  ShowBusUnit(3, "Brana sever");
  // Each with the number of boxes it shows.
  for (const auto& [button, boxes] : {std::pair{"ZjistitCasBtn", 1}, std::pair{"BitBtn1", 0},
                                      std::pair{"ExistujeButton", 1}, std::pair{"PrecistK", 0}}) {
    // Triggering auto iButton starts Timer1; every command must switch back to plain iButton and
    // stop the timer.
    editor->MenuDataAutoiButton->trigger();
    ASSERT_TRUE(editor->Timer1->isActive());
    dialogs.Clear();
    for (int i = 0; i < boxes; ++i) dialogs.AnswerNext(ModalResult::mrOK);
    Click(button);
    EXPECT_EQ(dialogs.Boxes().size(), static_cast<std::size_t>(boxes)) << button;
    EXPECT_TRUE(editor->MenuDataiButton->isChecked()) << button;
    EXPECT_FALSE(editor->Timer1->isActive()) << button;
  }
}

// The form compiler drops a top-level window's own x and y, so the design
// place must come from the form's properties.
TEST_F(GatelCommandsTest, EditorAndCardDialogShowAtTheirDesignPlaces) {
  // The places are compared relative to the primary screen's top-left corner.
  const QPoint monitor = QGuiApplication::primaryScreen()->geometry().topLeft();
  editor->show();
  EXPECT_EQ(editor->pos(), monitor + QPoint(120, 80));
  karta->show();
  EXPECT_EQ(karta->pos(), monitor + QPoint(300, 200));
  karta->hide();
}

}  // namespace

namespace {

TEST_F(GatelCommandsTest, CodeTableWriteToAnEncipheringUnitTurnsEncipheringOffOnYesOnly) {
  CodeTableArray table{};
  // i * 7 + 3 wraps modulo 256, e.g. i = 37 gives 262, stored as 6.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 3);
  coded->SetCodeTable(table);
  const int index = ShowBusUnit(4, "Brana jih");
  UnitList[index].CodeTable = table;  // the login needs the unit's own table
  // Counts bus packets with byte 1 equal to 4 and byte 5 equal to 26, which the test treats as
  // code-table blocks.
  const auto tableBlocks = [&] {
    return std::count_if(configurator->BusPackets().begin(), configurator->BusPackets().end(),
                         [](const sim::SimConfigurator::SentPacket& sent) {
                           return sent.packet[1] == 4 && sent.packet[5] == 26;
                         });
  };
  const char* question =
      "Pro zápis kódovací tabulky je nutno zrušit kódování.\r\nPřejete si zrušit kódování a "
      "zkusit to znovu?";

  // No: no block is sent, bit 2 stays set and the operation is not reported as succeeded.
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("ZapsatK");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{question});
  EXPECT_EQ(tableBlocks(), 0);
  EXPECT_NE(Eeprom(*coded, 6) & 0x04, 0);
  EXPECT_FALSE(OperationSucceeded);

  // Yes: the unit's configuration is read, written back without enciphering,
  // and the table goes in, in 32-byte blocks, under a plain login.
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("ZapsatK");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{question});
  EXPECT_EQ(Eeprom(*coded, 6), 0x39);  // the rest of the block as the unit had it
  EXPECT_EQ(Eeprom(*coded, 9), 1);
  // 256 bytes in 32-byte blocks makes 8 blocks.
  EXPECT_EQ(tableBlocks(), 8);
  EXPECT_EQ(FlashTable(*coded), table);
  EXPECT_EQ(UnitList[index].CodeTable, table);
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_EQ(AccessStatus & 0x80, 0);
}

}  // namespace

namespace {

TEST_F(GatelCommandsTest, HelpButtonsOpenTheirPages) {
  // The temporary folder has no Help directory, so each button reports its missing page;
  // NapovedaR's page is named after the chosen regime.
  WithKeyFile();  // a working folder without help pages
  ShowBusUnit(3, "Brana sever");
  ChooseRegime("Závislá jednotka, zabezpečeno, logování");
  for (const auto& [button, page] :
       {std::pair{"NapovedaR1", "Help/Prikazy.html"}, std::pair{"NapovedaR2", "Help/Konfigurace.html"},
        std::pair{"NapovedaR3", "Help/Karty.html"},
        std::pair{"NapovedaR", "Help/Závislá jednotka, zabezpečeno, logování.html"}}) {
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrOK);
    Click(button);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{std::string("Není soubor s nápovědou:") + page});
  }
}

TEST_F(GatelCommandsTest, BacklightShowsItsDialogModallyOnUsb) {
  auto dialog = std::make_unique<TPodsvetleniForm>();
  // The global points at a dialog owned by this test, so Click shows this instance.
  PodsvetleniForm = dialog.get();
  ShowUsbUnit();
  // The dialog is checked for modality and rejected as soon as it is shown; Seen proves it
  // appeared.
  NextDialog<TPodsvetleniForm> answer([](TPodsvetleniForm* shown) {
    EXPECT_TRUE(shown->isModal());
    shown->reject();
  });
  Click("PodsvetleniBtn");
  EXPECT_TRUE(answer.Seen());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

}  // namespace

namespace {

TEST_F(GatelCommandsTest, HwIdGivesTheUnitTheTypedAddress) {
  ShowBusUnit(3, "Brana sever");
  SetText("DevIDEdit", "x9");
  // Text that is not a number is ignored silently, and the address stays 3.
  Click("HWIDButton");  // not a number: nothing
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(plain->Address(), 3);

  SetText("DevIDEdit", "9");
  dialogs.AnswerNext(ModalResult::mrOK);
  // A number changes both the unit's address and the entry's ID.
  Click("HWIDButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nové ID zařízení úspěšně změněno"});
  EXPECT_EQ(plain->Address(), 9);
  EXPECT_EQ(UnitList[0].ID, 9);
}

}  // namespace
