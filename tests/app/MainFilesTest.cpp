/*
 * Tests the main form's "Uložit" and "Otevřít" for unit lists, card lists and record lists, plus
 * the list-refresh and editor-closing helpers, using the scripted dialog service and a temporary
 * folder. The filter item answered to the file dialog picks the file kind: 1 is the unit list, 2
 * the card list, 3 the record list. The first test shows that the item, not the extension,
 * decides. ThreeUnits builds the fixed list whose card and record files must equal kCardFile and
 * kRecordFile byte for byte. Failure cases check for one error box naming the file and the reason,
 * the old file unchanged, no stray folder entries, and the list, selection and open editor left as
 * they were.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MainFormFixture.h"
#include "app/Startup.h"
#include "cards/CteckaPN512Unit.h"
#include "comm/BusCommands.h"
#include "data/UnitFixtures.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/DateTime.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

using testing_support::Card;
using testing_support::Record;
using testing_support::Unit;

class MainFilesTest : public MainFormTest {
 protected:
  // Points the audio library at one that is missing and queues Ignore for a box the startup may
  // show about it. It then clears the dialog record so tests see only their own boxes.
  ProgramWindows CreateWindows() {
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(platform::ModalResult::mrIgnore);
    ProgramWindows windows = CreateProgramWindows(QStringList{QStringLiteral("GatelReader")});
    dialogs.Clear();
    return windows;
  }

  // Collects the list's item texts in row order.
  static QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }

  // Reads in binary so CRLF line ends are compared as written; a file that cannot be opened yields
  // an empty string.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // A fresh temporary folder for each test; Entries() lists its names for the leftover checks.
  testing_support::TempFolder folder_{"mainfiles"};
};

// ---- The files of "Uložit" and "Otevřít" ------------------------------------------------

// Units keep their clock's two-digit year as the year.
platform::TDateTime At(int year, int month, int day, int hour, int minute) {
  // The optional is dereferenced unchecked. At(24, 3, 5, 9, 7) is written to kRecordFile as
  // "5.3.2024 9:07".
  return *platform::TryEncodeDateTime(year, month, day, hour, minute, 0, 0);
}

// The reader interface at 7 has no cards or records, so it has no section in either file; only
// units 3 and 12 appear.
std::vector<TSeznamZarizeni> ThreeUnits() {
  TSeznamZarizeni first = Unit(3, dtGatel, "Vchod");
  first.Karty = {Card(0, "0A1B2C3D", "Novák"), Card(1, "00FF", "Jan Dvořák")};
  first.Pristupy = {Record(At(24, 3, 5, 9, 7), 13, "", "")};
  TSeznamZarizeni reader = Unit(7, dtRozhraniCtecky, "Čtečka");
  reader.DataZarizeni = NewDeviceRecord(dtRozhraniCtecky);
  TSeznamZarizeni second = Unit(12, dtGatel2015, "Brána");
  TKarta card = Card(9, "04A1B2C3D4E5F6", "Eva Malá");
  card.TypKarty = 2;
  // The validity fields appear in the card line as "0:-2" and "17:0": 1020 minutes is 17 hours 0
  // minutes, and -2 is 0 hours -2 minutes.
  card.PlatnostOd = -2;
  card.PlatnostDo = 1020;
  card.Dny = 31;
  second.Karty = {card};
  second.Pristupy = {Record(At(25, 12, 1, 23, 59), 19, "", ""),
                     Record(At(24, 3, 5, 9, 7), 9, "04A1B2C3D4E5F6", "Eva Malá")};
  return {first, reader, second};
}

// One header per unit that has cards, "Karta" or "Karta2015" depending on its kind, followed by
// the ID and description, then one line per card.
constexpr char kCardFile[] =
    "Karta[3 Vchod]\r\n"
    "Karta;0A1B2C3D;Novák\r\n"
    "Master karta;00FF;Jan Dvořák\r\n"
    "Karta2015[12 Brána]\r\n"
    "Access karta;04A1B2C3D4E5F6;Eva Malá;2;0:-2;17:0;31;\r\n";

// Each unit's records appear under its own header in list order, with an empty card and name where
// the record has none.
constexpr char kRecordFile[] =
    "Pristup[3 Vchod]\r\n"
    "5.3.2024 9:07;Otevření zařízení;;\r\n"
    "Pristup[12 Brána]\r\n"
    "1.12.2025 23:59;Havárie;;\r\n"
    "5.3.2024 9:07;Access karta;04A1B2C3D4E5F6;Eva Malá\r\n";

TEST_F(MainFilesTest, UlozitWritesTheCardAndTheRecordListByTheFilterItem) {
  TMainForm& main = CreateForm();
  UnitList = ThreeUnits();
  const std::string cards = folder_.PathOf("karty.csv");
  // A file named .csv is saved as a card list because item 2 was chosen.
  dialogs.AnswerNextFile(cards, 2);
  main.SaveBtn->click();
  EXPECT_EQ(ReadFile(cards), kCardFile);
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  EXPECT_EQ(dialogs.FileDialogs()[0].filter,
            "Seznam jednotek|*.seznam|Seznam karet|*.csv|Výpis přístupů|*.csv");
  EXPECT_EQ(dialogs.FileDialogs()[0].defaultExt, "seznam");

  // The menu item does what the button does; the item, not the name, decides.
  const std::string records = folder_.PathOf("pristupy.seznam");
  // A .seznam name with item 3 still receives the record list.
  dialogs.AnswerNextFile(records, 3);
  main.findChild<QAction*>(QStringLiteral("UlozitMI"))->trigger();
  EXPECT_EQ(ReadFile(records), kRecordFile);

  // A cancelled dialog writes nothing, shows no box and leaves UnitList as it was.
  dialogs.AnswerNextFile(std::nullopt, 2);
  main.SaveBtn->click();
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"karty.csv", "pristupy.seznam"}));
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(UnitList, ThreeUnits());
}

// Whatever the file kind, the one box names the file and the system's reason.
TEST_F(MainFilesTest, AFailedSaveKeepsTheOldFileAndSaysWhyInOneBox) {
  TMainForm& main = CreateForm();
  UnitList = ThreeUnits();
  // Each file kind is tried against the same old file, rewritten at the start of every round.
  for (const int item : {1, 2, 3}) {
    SCOPED_TRACE(item);
    dialogs.Clear();
    const std::string path = folder_.Write("old.csv", "Karta[1 Staré]\r\n");
    dialogs.AnswerNextFile(path, item);
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    {
      // The scope limits the failing writes to this click. The old content stays, and no temporary
      // file is left beside it.
      const testing_support::FailingWrites diskFull;
      main.SaveBtn->click();
    }
    EXPECT_EQ(ReadFile(path), "Karta[1 Staré]\r\n");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"old.csv"});
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_NE(dialogs.Boxes()[0].text.find(path), std::string::npos);
    EXPECT_NE(dialogs.Boxes()[0].text.find("\": soubor je příliš velký.\n"), std::string::npos)
        << dialogs.Boxes()[0].text;
  }
}

// A name typed without an extension is saved under the chosen file kind's,
// and the dialog asks before replacing the file of that name.
TEST_F(MainFilesTest, UlozitGivesATypedNameTheExtensionOfTheChosenKind) {
  TMainForm& main = CreateForm();
  UnitList = ThreeUnits();
  const std::string units = folder_.Write("jednotky.seznam", "staré");
  // Only jednotky.seznam exists, so only that save asks before replacing; item 3 turns "pristupy"
  // into pristupy.csv.
  const struct {
    int item;
    const char* typed;
    std::vector<std::string> asked;
  } cases[] = {
      {1, "jednotky", {units}},
      {2, "karty", {}},
      {3, "pristupy", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.Clear();
    dialogs.AnswerNextFile(folder_.PathOf(c.typed), c.item);
    main.SaveBtn->click();
    EXPECT_EQ(dialogs.ReplaceQuestions(), c.asked);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  }
  EXPECT_EQ(folder_.Entries(),
            (std::vector<std::string>{"jednotky.seznam", "karty.csv", "pristupy.csv"}));
  // rfind with position 0 checks that the unit list starts with the first unit's section.
  EXPECT_EQ(ReadFile(units).rfind("[Zarizeni 3]\r\n", 0), 0u) << ReadFile(units);
  EXPECT_EQ(ReadFile(folder_.PathOf("karty.csv")), kCardFile);
  EXPECT_EQ(ReadFile(folder_.PathOf("pristupy.csv")), kRecordFile);
}

// Saved through a link to a pipe, each file kind leaves the pipe as it was
// and says so and why.
TEST_F(MainFilesTest, UlozitThroughALinkToAPipeLeavesThePipeAndSaysWhy) {
  TMainForm& main = CreateForm();
  UnitList = ThreeUnits();
  const testing_support::UnwrittenFifo pipe(folder_.PathOf("roura"));
  const std::string link = folder_.PathOf("odkaz.seznam");
  // The relative target makes the link point at the pipe in the same folder.
  std::filesystem::create_symlink("roura", link);
  const struct {
    int item;
    const char* what;
  } kinds[] = {{1, "Seznam jednotek"}, {2, "Seznam karet"}, {3, "Výpis přístupů"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    dialogs.Clear();
    dialogs.AnswerNextFile(link, kind.item);
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    main.SaveBtn->click();
    const std::string says = std::string(kind.what) + " nelze uložit do souboru \"" + link +
                             "\": není to obyčejný soubor.\nSoubor zůstal beze změny.";
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{says});
    EXPECT_TRUE(std::filesystem::is_fifo(pipe.Path()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"odkaz.seznam", "roura"}));
  }
  // The pipe recorded no open that blocked and had to be freed.
  EXPECT_FALSE(pipe.FreedABlockedOpen()) << "the save waited for a reader";
}

// A link whose file was moved away is saved through as any other: each file
// kind is written where the link points, and the link stays.
TEST_F(MainFilesTest, UlozitThroughALinkWhoseFileWasMovedAwaySavesWhereItPoints) {
  TMainForm& main = CreateForm();
  UnitList = ThreeUnits();
  ASSERT_TRUE(std::filesystem::create_directory(folder_.PathOf("jinam")));
  const std::string link = folder_.PathOf("odkaz.seznam");
  // The target is removed at the start of each round, so each kind creates the file through the
  // link.
  std::filesystem::create_symlink("jinam/seznam", link);
  const std::string moved = folder_.PathOf("jinam/seznam");
  for (const int item : {1, 2, 3}) {
    SCOPED_TRACE(item);
    dialogs.Clear();
    std::filesystem::remove(moved);
    dialogs.AnswerNextFile(link, item);
    main.SaveBtn->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(std::filesystem::read_symlink(link), "jinam/seznam");
    const std::string saved = ReadFile(moved);
    if (item == 1) {
      EXPECT_EQ(saved.rfind("[Zarizeni 3]\r\n", 0), 0u) << saved;
    } else {
      EXPECT_EQ(saved, item == 2 ? kCardFile : kRecordFile);
    }
  }
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"jinam", "odkaz.seznam"}));
}

// Each file kind saves under any name the file system takes, up to its
// longest (255 bytes, a Czech letter being two).
TEST_F(MainFilesTest, UlozitSavesUnderTheLongestNameTheFileSystemTakes) {
  TMainForm& main = CreateForm();
  UnitList = ThreeUnits();
  std::string czech;
  // "ř" is two bytes in UTF-8, so 125 of them make 250 bytes; ".csv" brings that to 254, and an
  // extra "k" to 255.
  for (int i = 0; i < 125; ++i) czech += "ř";
  const struct {
    int item;
    std::string name;
    std::size_t bytes;
  } cases[] = {
      {1, std::string(233, 'j') + ".seznam", 240},
      {1, std::string(248, 'j') + ".seznam", 255},
      {2, czech + ".csv", 254},
      {2, czech + "k.csv", 255},
      {3, std::string(251, 'p') + ".csv", 255},
  };
  std::vector<std::string> saved;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + ", " + std::to_string(c.bytes) + " bytes");
    ASSERT_EQ(c.name.size(), c.bytes);
    dialogs.Clear();
    const std::string path = folder_.PathOf(c.name);
    dialogs.AnswerNextFile(path, c.item);
    main.SaveBtn->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    const std::string bytes = ReadFile(path);
    if (c.item == 1) {
      EXPECT_EQ(bytes.rfind("[Zarizeni 3]\r\n", 0), 0u) << bytes;
    } else {
      EXPECT_EQ(bytes, c.item == 2 ? kCardFile : kRecordFile);
    }
    saved.push_back(c.name);
  }
  // The saved names are sorted to match the order Entries() is compared in.
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(folder_.Entries(), saved);
}

TEST_F(MainFilesTest, OtevritImportsCardsIntoTheListOrAsNewUnitsOfTheirKind) {
  TMainForm& main = CreateForm();
  const std::string path = folder_.Write("karty.csv", kCardFile);

  UnitList = ThreeUnits();
  main.RefreshUnitList();
  dialogs.AnswerNextFile(path, 2);
  // Units 3 and 12 already hold these cards, so the import leaves the list unchanged. The open
  // dialog offers only the two kinds it can read.
  main.OpenButton->click();
  EXPECT_EQ(UnitList, ThreeUnits());
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Seznam jednotek|*.seznam|Seznam karet|*.csv");

  UnitList.clear();
  main.RefreshUnitList();
  dialogs.AnswerNextFile(path, 2);
  // With an empty list, each header becomes a new unit of its kind carrying its cards, with no
  // password, a cleared table and DevID 0.
  main.findChild<QAction*>(QStringLiteral("OtevritMI"))->trigger();
  ASSERT_EQ(UnitList.size(), 2u);
  const std::vector<TSeznamZarizeni> original = ThreeUnits();
  EXPECT_EQ(UnitList[0].ID, 3);
  EXPECT_EQ(UnitList[0].Typ, dtGatel);
  EXPECT_EQ(UnitList[0].Karty, original[0].Karty);
  EXPECT_EQ(UnitList[1].ID, 12);
  EXPECT_EQ(UnitList[1].Typ, dtGatel2015);
  EXPECT_EQ(UnitList[1].Karty, original[2].Karty);
  EXPECT_TRUE(UnitList[1].Heslo.empty());
  EXPECT_EQ(UnitList[1].CodeTable, CodeTableArray{});
  EXPECT_EQ(UnitList[1].Konfigurace.DevID, 0);
  EXPECT_EQ(Lines(main.Vypis), (QStringList{"3 Vchod", "12 Brána"}));

  // Saved again, the new units give the same file.
  const std::string again = folder_.PathOf("znovu.csv");
  dialogs.AnswerNextFile(again, 2);
  main.SaveBtn->click();
  EXPECT_EQ(ReadFile(again), kCardFile);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(MainFilesTest, AUnitListSavedAndOpenedThroughTheButtonsComesBack) {
  const ProgramWindows windows = CreateWindows();
  TMainForm& main = *windows.mainForm;
  UnitList = ThreeUnits();
  const std::string path = folder_.PathOf("jednotky.seznam");
  dialogs.AnswerNextFile(path, 1);
  main.SaveBtn->click();

  UnitList = {Unit(40, dtGatel2015, "Jiná")};
  main.RefreshUnitList();
  main.Vypis->setCurrentRow(0);
  Gatel2015Form->show();
  dialogs.AnswerNextFile(path, 1);
  main.OpenButton->click();

  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_FALSE(Gatel2015Form->isVisible());
  const std::vector<TSeznamZarizeni> original = ThreeUnits();
  ASSERT_EQ(UnitList.size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(UnitList[i].ID, original[i].ID);
    EXPECT_EQ(UnitList[i].Typ, original[i].Typ);
    EXPECT_EQ(UnitList[i].Popis, original[i].Popis);
    EXPECT_EQ(UnitList[i].Karty, original[i].Karty);
    // Records are compared by count and device data by variant index only.
    EXPECT_EQ(UnitList[i].Pristupy.size(), original[i].Pristupy.size());
    EXPECT_EQ(UnitList[i].DataZarizeni.index(), original[i].DataZarizeni.index());
  }
  EXPECT_EQ(Lines(main.Vypis), (QStringList{"3 Vchod", "7 Čtečka", "12 Brána"}));
  EXPECT_EQ(main.Vypis->currentRow(), -1);
}

TEST_F(MainFilesTest, AnUnusableUnitListLeavesTheListAndTheEditorsAsTheyWere) {
  const ProgramWindows windows = CreateWindows();
  TMainForm& main = *windows.mainForm;
  UnitList = ThreeUnits();
  main.RefreshUnitList();
  main.Vypis->setCurrentRow(2);
  Gatel2015Form->show();

  // The file is read but holds no unit list, giving one box answered OK. The cancelled open after
  // it adds none.
  dialogs.AnswerNextFile(folder_.Write("ne.seznam", "tohle není seznam\r\n"), 1);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  main.OpenButton->click();
  EXPECT_EQ(dialogs.Boxes().size(), 1u);

  dialogs.AnswerNextFile(std::nullopt, 1);
  main.OpenButton->click();

  EXPECT_EQ(UnitList, ThreeUnits());
  EXPECT_TRUE(Gatel2015Form->isVisible());
  EXPECT_EQ(main.Vypis->currentRow(), 2);
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
  Gatel2015Form->hide();
}

// A file "Otevřít" cannot read, taken as a unit list or as a card list to
// import, says so and why in one box, and the list and the editors stay as
// they were; a pipe nobody writes into is refused at once, not waited on.
TEST_F(MainFilesTest, AFileOtevritCannotReadLeavesTheListAndTheEditorsAndSaysWhy) {
  const ProgramWindows windows = CreateWindows();
  TMainForm& main = *windows.mainForm;
  UnitList = ThreeUnits();
  main.RefreshUnitList();
  main.Vypis->setCurrentRow(2);
  Gatel2015Form->show();
  const QStringList lines = Lines(main.Vypis);

  const testing_support::UnwrittenFifo fifo(folder_.PathOf("roura"));
  const std::string dir = folder_.PathOf("slozka");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const struct {
    const char* name;
    int item;
  } opens[] = {{"unit list", 1}, {"card list", 2}};
  const struct {
    std::string path;
    const char* says;
  } files[] = {{fifo.Path(), "není to obyčejný soubor"}, {dir, "je to složka"}};
  // Both kinds that can be opened are tried on a pipe and on a folder, four rounds in all.
  for (const auto& open : opens) {
    for (const auto& file : files) {
      SCOPED_TRACE(std::string(open.name) + " " + file.path);
      dialogs.Clear();
      dialogs.AnswerNextFile(file.path, open.item);
      dialogs.AnswerNext(platform::ModalResult::mrOK);

      main.OpenButton->click();

      ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Soubor \"" + file.path +
                                                          "\" nelze přečíst: " + file.says +
                                                          ".\nSeznam jednotek zůstal beze změny."});
      EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
      EXPECT_EQ(UnitList, ThreeUnits());
      EXPECT_EQ(Lines(main.Vypis), lines);
      EXPECT_EQ(main.Vypis->currentRow(), 2);
      EXPECT_TRUE(Gatel2015Form->isVisible());
    }
  }
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "an open waited for a writer";
  Gatel2015Form->hide();
}

// ---- The list helpers --------------------------------------------------------------------

TEST_F(MainFilesTest, RefreshShowsOneLinePerEntryAndDropsTheSelection) {
  TMainForm& main = CreateForm();
  // A line is the ID, or the address where one is given, then a space and the description; an
  // empty description leaves "7 ".
  UnitList = {Unit(12, 50, "Vchod"), Unit(3, 50, "Brána", "00:1A:7D:DA:71:13"), Unit(7, 55, "")};
  main.RefreshUnitList();
  EXPECT_EQ(Lines(main.Vypis), (QStringList{"12 Vchod", "00:1A:7D:DA:71:13 Brána", "7 "}));
  main.Vypis->setCurrentRow(1);

  UnitList.erase(UnitList.begin());
  main.RefreshUnitList();
  EXPECT_EQ(Lines(main.Vypis), (QStringList{"00:1A:7D:DA:71:13 Brána", "7 "}));
  // Refreshing drops the selection even though the selected entry still exists.
  EXPECT_EQ(main.Vypis->currentRow(), -1);

  UnitList.clear();
  main.RefreshUnitList();
  EXPECT_EQ(main.Vypis->count(), 0);
}

TEST_F(MainFilesTest, CloseEditorFormsHidesTheEightEditorsAndNothingElse) {
  const ProgramWindows windows = CreateWindows();
  // The eight editor globals exist once the program windows are built.
  const std::vector<QWidget*> editors = {GatelForm,       Gatel2015Form, RozhraniCteckyForm,
                                         CteckaPN512Form, CteckaBTForm,  CteckaQuiboForm,
                                         CteckaRFIDForm,  HalvoForm};
  for (QWidget* editor : editors) {
    ASSERT_NE(editor, nullptr);
    editor->show();
  }
  windows.mainForm->show();

  CloseEditorForms();

  for (QWidget* editor : editors)
    EXPECT_FALSE(editor->isVisible()) << editor->objectName().toStdString();
  EXPECT_TRUE(windows.mainForm->isVisible());
  // Calling it again on hidden editors is expected to pass without error.
  CloseEditorForms();  // already hidden: nothing changes
}

}  // namespace
