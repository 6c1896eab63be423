// The first-generation editor's files through its buttons: the ".cfg" file of
// the configuration tab, the card file of "Karty" and the records file of
// "Záznamy".
#include <fstream>

#include "GatelEditorFixture.h"
#include "gatel/shared/CfgFile.h"
#include "gatel/shared/ChipListFixture.h"
#include "gatel/v1/GatelCardFile.h"
#include "platform/SafeFile.h"
#include "support/TempFolder.h"

namespace {

class GatelFilesTest : public GatelEditorTest {
 protected:
  // Shortcuts for the tab's boxes and the regime combo.
  QCheckBox* Box(const char* name) { return Find<QCheckBox>(name); }
  QComboBox* Regime() { return Find<QComboBox>("AccessSelect"); }
  // An unreadable or missing file reads as empty, so a file that was never written compares as "".
  std::string File(const std::string& path) { return platform::ReadWholeFile(path).value_or(""); }

  // A temporary folder that holds each test's files.
  testing_support::TempFolder folder{"gatel1files"};
};

TEST_F(GatelFilesTest, CfgFileHoldsTheTabInItsKeyOrder) {
  ShowBusUnit(3, "Brana sever");
  const std::vector<std::pair<const char*, const char*>> texts = {
      {"DevIDEdit", "3"},         {"CasZamkuEdit", "2.5"},     {"OznamEdit", "0"},
      {"NesmazEdit", "1"},        {"HesloEdit", "heslo"},      {"PriblizeniEdit", "20"},
      {"PriblizeniOnEdit", "15"}, {"PriblizeniOffEdit", "10"}, {"PopisEdit", "Brana"},
      {"AutoOpenEdit", "3.0"},    {"SoundAOEdit", "4"},        {"PodsvetleniEdit", "7"},
      {"MasterModeEdit", "9"}};
  for (const auto& [edit, text] : texts) SetText(edit, text);
  const std::vector<std::pair<const char*, bool>> boxes = {
      {"OznamIDCB", true},     {"OznamNameCB", false}, {"CodedCB", false}, {"AutoOpenCB", true},
      {"EnableAccessCB", true}, {"InfoSenzorCB", false}, {"SaveIDCB", false}, {"SaveExtCB", true},
      {"OdchodICB", false},    {"OdchodCCB", true}};
  for (const auto& [box, ticked] : boxes) Box(box)->setChecked(ticked);
  // Regime 2 is written under the "Vzdaleny pristup" key, separate from the EnableAccessCB box.
  Regime()->setCurrentIndex(2);

  const std::string path = folder.PathOf("a.cfg");
  // Queues the path that the next file dialog returns.
  dialogs.AnswerNextFile(path);
  Click("UlozitButton");
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Konfigurace|*.cfg");
  EXPECT_EQ(dialogs.FileDialogs()[0].defaultExt, "cfg");
  // The regime stays under its old key for older programs; the box has its own.
  EXPECT_EQ(File(path),
            "[Gatel]\r\nID=3\r\nCas zamku=2.5\r\nOznamovat=0\r\nNesmazatelnych=1\r\nHeslo=heslo\r\n"
            "MereniPriblizeni=20\r\nPriblizeni on=15\r\nPriblizeni off=10\r\nPopis=Brana\r\n"
            "Oznamovat ID=1\r\nOznamovat jmeno=0\r\nKodovat=0\r\nOtevirat dvere=1\r\n"
            "Vzdaleny pristup=2\r\nInformace o senzoru=0\r\nUkladat ID=0\r\nUkladat do pameti=1\r\n"
            "Odchodové tlačítko místo iButton=0\r\nOdchodové tlačítko místo RFID=1\r\n"
            "AutoOpen=3.0\r\nAutoOpenSound=4\r\nVzdaleny pristup povolen=1\r\n");

  // Another unit's tab: everything but the bus address, the backlight time
  // and the master-mode time comes from the file.
  for (const auto& [edit, text] : texts) SetText(edit, "1");
  // Every box and the regime are flipped before opening, so any value the file does not restore
  // shows up as wrong.
  for (const auto& [box, ticked] : boxes) Box(box)->setChecked(!ticked);
  Regime()->setCurrentIndex(0);
  dialogs.AnswerNextFile(path);
  Click("OtevritButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  for (const auto& [edit, text] : texts) {
    // The file carries "ID=3", but opening does not apply it. The backlight and master-mode times
    // have no key in the file, so all three edits keep "1".
    const std::string kept = std::string(edit) == "DevIDEdit" || std::string(edit) == "PodsvetleniEdit" ||
                                     std::string(edit) == "MasterModeEdit"
                                 ? "1"
                                 : text;
    EXPECT_EQ(Text(edit), kept) << edit;
  }
  for (const auto& [box, ticked] : boxes) EXPECT_EQ(Box(box)->isChecked(), ticked) << box;
  EXPECT_EQ(Regime()->currentIndex(), 2);
}

TEST_F(GatelFilesTest, RegimeAndRemoteAccessBoxSurviveSaveAndOpen) {
  ShowBusUnit(3, "Brana sever");
  const std::string path = folder.PathOf("r.cfg");
  // All eight pairs of regime and box, so neither value can be taken from the other.
  const std::pair<int, bool> cases[] = {{0, false}, {0, true}, {1, false}, {1, true},
                                        {2, false}, {2, true}, {3, false}, {3, true}};
  for (const auto& [regime, box] : cases) {
    Regime()->setCurrentIndex(regime);
    Box("EnableAccessCB")->setChecked(box);
    dialogs.AnswerNextFile(path);
    Click("UlozitButton");
    // Changing both values before opening makes a value the file did not restore show up; regime 3
    // goes to 0.
    Regime()->setCurrentIndex((regime + 1) % 4);
    Box("EnableAccessCB")->setChecked(!box);
    dialogs.AnswerNextFile(path);
    Click("OtevritButton");
    EXPECT_EQ(Regime()->currentIndex(), regime) << regime << " " << box;
    EXPECT_EQ(Box("EnableAccessCB")->isChecked(), box) << regime << " " << box;
  }
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(GatelFilesTest, AnOlderFileGivesTheBoxFromTheRegimeKey) {
  ShowBusUnit(3, "Brana sever");
  SetText("CasZamkuEdit", "4.5");
  const std::string path = folder.PathOf("old.cfg");
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"2", false}, {"0", false}};
  for (const auto& [value, ticked] : cases) {
    // An older file without the box key takes the box from the regime: 1 ticks it, while 2 and 0
    // leave it unticked. Its "ID=99" is not applied.
    std::ofstream(path) << "[Gatel]\r\nID=99\r\nVzdaleny pristup=" << value << "\r\n";
    Box("EnableAccessCB")->setChecked(!ticked);
    dialogs.AnswerNextFile(path);
    Click("OtevritButton");
    EXPECT_EQ(Box("EnableAccessCB")->isChecked(), ticked) << value;
    // The regime itself is still read from the same key.
    EXPECT_EQ(Regime()->currentIndex(), std::stoi(value));
  }
  // Keys the file lacks leave their controls, and the shown unit stays.
  EXPECT_EQ(Text("CasZamkuEdit"), "4.5");
  EXPECT_EQ(Text("DevIDEdit"), "3");

  // A file of another kind changes nothing and says so.
  std::ofstream(path) << "[Jine]\r\nVzdaleny pristup=3\r\n";
  dialogs.AnswerNextFile(path);
  // Answers the box that says the file holds no configuration.
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Soubor neobsahuje konfiguraci jednotky Gatel"});
  EXPECT_EQ(Regime()->currentIndex(), 0);

  // So does a file far longer than any configuration, unread.
  std::ofstream(path) << "[Gatel]\r\nVzdaleny pristup=3\r\n" << std::string(kCfgFileLimit, ';');
  // The file is over kCfgFileLimit long and is refused whole, so even its valid regime key is not
  // applied.
  dialogs.Clear();
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritButton");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Soubor neobsahuje konfiguraci jednotky Gatel"});
  EXPECT_EQ(Regime()->currentIndex(), 0);

  // One that cannot be read says why.
  const std::string dir = folder.Dir().string();
  dialogs.Clear();
  dialogs.AnswerNextFile(dir);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritButton");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Soubor \"" + dir + "\" nelze přečíst: je to složka.\n" +
                                     "Nastavení zůstalo beze změny."});
  EXPECT_EQ(Regime()->currentIndex(), 0);
}

TEST_F(GatelFilesTest, ARegimeNumberNoItemStandsForNeverWidensAccess) {
  const int index = ShowBusUnit(3, "Brana sever");
  // Reading the unit fills the tab before the regime is changed and stored.
  Click("PrecistButton");
  Regime()->setCurrentIndex(1);
  Click("PotvrditCfgBtn");
  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // Regime 1 is stored as 0x10 in bits 4 and 5 of Config1.
  ASSERT_EQ(UnitList[index].Konfigurace.Config1 & 0x30, 0x10);

  const std::string path = folder.PathOf("bad.cfg");
  // These are out-of-range, negative, non-numeric and empty values. Each one is refused with a
  // warning while the file's other keys, such as the 4.5 lock time, are still applied.
  for (const char* value : {"9", "4", "-2", "tri", ""}) {
    std::ofstream(path) << "[Gatel]\r\nCas zamku=4.5\r\nVzdaleny pristup=" << value << "\r\n";
    SetText("CasZamkuEdit", "2.5");
    dialogs.Clear();
    dialogs.AnswerNextFile(path);
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    Click("OtevritButton");
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << value;
    EXPECT_EQ(dialogs.Boxes()[0].text,
              "Nesprávná hodnota klíče \"Vzdaleny pristup\" v souboru (0 - 3), ponechána "
              "původní hodnota");
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
    EXPECT_EQ(Regime()->currentIndex(), 1) << value;
    EXPECT_EQ(Text("CasZamkuEdit"), "4.5") << value;
  }
  dialogs.Clear();
  Click("PotvrditCfgBtn");
  // Storing after the refused files keeps regime 1.
  EXPECT_EQ(UnitList[index].Konfigurace.Config1 & 0x30, 0x10);

  // A file saved from an empty box empties it; storing then keeps the entry's regime.
  std::ofstream(path) << "[Gatel]\r\nVzdaleny pristup=-1\r\n";
  dialogs.AnswerNextFile(path);
  Click("OtevritButton");
  // A regime of -1 in the file leaves the combo with no item, which is index -1.
  EXPECT_EQ(Regime()->currentIndex(), -1);
  Click("PotvrditCfgBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // With no item selected, storing keeps the regime bits the entry already had, 0x10.
  EXPECT_EQ(UnitList[index].Konfigurace.Config1 & 0x30, 0x10);
}

TEST_F(GatelFilesTest, CardFileIsSavedAndOpenedByTheChosenFilterItem) {
  TSeznamZarizeni entry = NewFoundUnit(3, dtGatel);
  // The names contain ";", which the saved file drops, giving "Novák Jan". Role 0 is saved as
  // "Karta" and role 3 as "Master iButton".
  entry.Karty = {TKarta{.Role = 0, .ID = "0102030405", .Jmeno = "Novák; Jan"},
                 TKarta{.Role = 3, .ID = "0A0B0C0D0E0F", .Jmeno = "Eva"}};
  Select("Vorlen configurator", cmConfigurator);
  const int index = Show(entry);
  const std::string path = folder.PathOf("karty.csv");
  dialogs.AnswerNextFile(path);
  Click("SaveButton");
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].title, "Uložit soubor");
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Soubor oddělený středníky|*.csv");
  EXPECT_EQ(File(path),
            "\xEF\xBB\xBF[Seznam karet]\r\nTyp;ID;Jméno majitele\r\n"
            "Karta;0102030405;Novák Jan\r\nMaster iButton;0A0B0C0D0E0F;Eva\r\n");

  // Mode 3 over a grid that holds one of the cards under another name.
  Grid().ShowRows({{"Karta", "", "", "", "", "Stary", "0a0b0c0d0e0f"},
                   {"Karta", "", "", "", "", "Ivo", "1122334455"}});
  dialogs.Clear();
  // The second argument picks the item of the dialog's filter, here "add and overwrite with the
  // new".
  dialogs.AnswerNextFile(path, kCardFileAddOverwrite);
  Click("OpenButton");
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].title, "Otevřít soubor");
  EXPECT_EQ(dialogs.FileDialogs()[0].filter,
            "Načíst soubor|*.csv|Přidat soubor (ponechat původní)|*.csv|"
            "Přidat soubor (přepsat novými)|*.csv|Importovat soubor verze 2011|*.csv");
  // The file's card replaces the row that has the same ID in lower case and stays in that row's
  // place. "Ivo" stays, and the new card is added at the end.
  EXPECT_EQ(Rows("KartySG"), (std::vector<std::vector<std::string>>{
                                 {"Master iButton", "0A0B0C0D0E0F", "Eva"},
                                 {"Karta", "1122334455", "Ivo"},
                                 {"Karta", "0102030405", "Novák Jan"}}));
  // The grid's IDs stay in their plain upper-case form whatever the grid shows.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"0A0B0C0D0E0F", "1122334455", "0102030405"}));
  EXPECT_EQ(Find<QLabel>("PocetLabel")->text().toStdString(), "Počet:3");

  // Mode 1 in the display form "Dvě čísla": the file's cards alone.
  View("ZDveCisla");
  dialogs.AnswerNextFile(path, kCardFileReplace);
  Click("OpenButton");
  EXPECT_EQ(Rows("KartySG"), (std::vector<std::vector<std::string>>{
                                 {"Karta", "3,1029", "Novák Jan"},
                                 {"Master iButton", "12,3342", "Eva"}}));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"0102030405", "0A0B0C0D0E0F"}));
  EXPECT_EQ(Find<QLabel>("PocetLabel")->text().toStdString(), "Počet:2");
  // Only the grid changed.
  EXPECT_EQ(UnitList[static_cast<std::size_t>(index)].Karty, entry.Karty);

  // A records file holds no cards: nothing changes and the user is told.
  const std::string records = folder.Write("zaznamy.csv", "\xEF\xBB\xBF[Zaznamy]\r\n;;;\r\n");
  // The records file has a different section, so it is refused as a card list.
  dialogs.Clear();
  dialogs.AnswerNextFile(records, kCardFileReplace);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OpenButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Soubor neobsahuje seznam karet"});
  EXPECT_EQ(Ids().size(), 2u);

  // More cards than the unit holds: said, and the grid stays.
  UnitList[static_cast<std::size_t>(index)].Kapacita = 1;
  // Capacity 1 is smaller than the file's two cards, so the whole file is refused.
  dialogs.Clear();
  dialogs.AnswerNextFile(path, kCardFileReplace);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OpenButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Příliš mnoho karet, nevejdou se do paměti"});
  EXPECT_EQ(Ids(), (std::vector<std::string>{"0102030405", "0A0B0C0D0E0F"}));
}

TEST_F(GatelFilesTest, AChipListOpensWithItsQuotedNamesWhole) {
  // The shared file text must match what ChipListText builds from the rows, or the expected rows
  // below would not fit the file.
  ASSERT_EQ(ChipListText(testing_support::kChipListRows), testing_support::kChipListFile);
  ShowBusUnit(3, "Brana sever");
  const std::string path = folder.Write("cipy.csv", testing_support::kChipListFile);
  dialogs.AnswerNextFile(path, kCardFileReplace);
  Click("OpenButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // Names that contain ";" and quotes come through whole, without being split or stripped.
  EXPECT_EQ(Rows("KartySG"), (std::vector<std::vector<std::string>>{
                                 {"MiFare 1k", "0A0B0C0D", "Novák; Jiří"},
                                 {"DesFire", "04A1B2C3D4E5F6", "\"Kája\" Dvořák"},
                                 {"MiFare 1k", "11223344", "Eva \"Evička\""}}));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"0A0B0C0D", "04A1B2C3D4E5F6", "11223344"}));
}

TEST_F(GatelFilesTest, RecordsFileFillsOnlyTheGrid) {
  TSeznamZarizeni entry = NewFoundUnit(3, dtGatel);
  TPristup record;
  record.TypZaznamu = 0;
  record.Cas = 45021.0 + 9.5 / 24;  // 5.4.2023 9:30
  record.ID = "0102030405";
  record.Jmeno = "Novák; Jan";
  entry.Pristupy = {record};
  Select("Vorlen configurator", cmConfigurator);
  const int index = Show(entry);
  // The row as the grid shows it. Its first cell gives the time text that the saved file must
  // repeat.
  const std::vector<std::string> shown = Rows("PristupSG").at(0);

  const std::string path = folder.PathOf("zaznamy.csv");
  dialogs.AnswerNextFile(path);
  Click("SaveButton1");
  // Each record line holds the shown time, the type text, the ID, and the name with ";" dropped.
  EXPECT_EQ(File(path), "\xEF\xBB\xBF[Zaznamy]\r\n;;;\r\n" + shown[0] + ";Karta;0102030405;Novák Jan\r\n");

  // Adding while keeping the originals puts the file's record after the shown one. Only the name
  // differs, because the file holds the name without ";".
  dialogs.AnswerNextFile(path, kCardFileAddKeep);
  Click("OpenButton1");
  std::vector<std::string> opened = shown;
  opened[3] = "Novák Jan";
  EXPECT_EQ(Rows("PristupSG"), (std::vector<std::vector<std::string>>{shown, opened}));

  // The 2011 import replaces the grid with the file's record alone.
  dialogs.AnswerNextFile(path, kCardFileImport2011);
  Click("OpenButton1");
  EXPECT_EQ(Rows("PristupSG"), std::vector<std::vector<std::string>>{opened});
  // Opening a records file never changes the entry's stored records.
  EXPECT_EQ(UnitList[static_cast<std::size_t>(index)].Pristupy, entry.Pristupy);

  // Showing the unit again gives its own records back.
  editor->ShowUnitData(index);
  // Showing the unit again rebuilds the grid from the entry, which drops what the files added.
  EXPECT_EQ(Rows("PristupSG"), std::vector<std::vector<std::string>>{shown});
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(GatelFilesTest, ASaveThatFailsLeavesTheOldFileAndShowsOneBox) {
  ShowBusUnit(3, "Brana sever");
  // A plain file named "blocked" makes any path under it impossible to create.
  const std::string blocked = folder.Write("blocked", "old");
  const std::string path = blocked + "/soubor";
  // All three save buttons must fail the same way, with one error box each.
  for (const char* button : {"UlozitButton", "SaveButton", "SaveButton1"}) {
    dialogs.Clear();
    dialogs.AnswerNextFile(path);
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    Click(button);
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << button;
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error) << button;
    // The error text must name the path that could not be written.
    EXPECT_NE(dialogs.Boxes()[0].text.find(path), std::string::npos) << dialogs.Boxes()[0].text;
  }
  // The old content stays and no other file is left in the folder.
  EXPECT_EQ(File(blocked), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"blocked"});

  // A cancelled dialog does nothing.
  dialogs.Clear();
  for (const char* button : {"OtevritButton", "OpenButton", "OpenButton1"}) {
    // A null path stands for a cancelled dialog; no box may follow it.
    dialogs.AnswerNextFile(std::nullopt);
    Click(button);
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
