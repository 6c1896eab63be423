// A save that cannot be done, in every window that saves a file: one box says
// what was not saved into which file and why, and that the file stayed as it
// was; and so it does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "HubFixture.h"
#include "app/TextLogUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "data/UnitKindCodes.h"
#include "dialogs/NotaUnit.h"
#include "kinds/UnitKind.h"
#include "platform/SafeFile.h"
#include "support/FailingWrites.h"
#include "support/PermissionsBindRoot.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

// Which window holds the save button; WindowOf builds or shows each one, and only kMain takes a
// file item from the file dialog's answer.
enum class Window { kMain, kEditor, kChipList, kMelody, kTextLog };

// One save button to press; each row of kSaves is crossed with every FailureCase, so a save is
// tried against every kind of failure.
struct SaveCase {
  const char* name;
  Window window;
  // The editor's unit kind; for the main window the file item chosen.
  int kind;
  // Object name of the QPushButton that findChild looks up and clicks, so it must match the
  // window's button exactly.
  const char* button;
  // The box's first words: what was not saved.
  const char* what;
  // The line the box begins with, where the save has one of its own.
  const char* heading = "";
};

// Lets gtest print a case by its name alone rather than by its raw bytes.
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

// How the chosen path is made impossible to save to; the test's switch sets up each one inside a
// fresh temporary folder.
enum class Failure { kNoFolder, kNoPermission, kDiskFull, kFolder, kPipe };

struct FailureCase {
  const char* name;
  Failure failure;
  // The words after the path and its colon in the expected box: the cause as the save reports it.
  const char* reason;
};

void PrintTo(const FailureCase& f, std::ostream* os) {
  *os << f.name;
}

// Parameterized over every (save, failure) pair; HubTest supplies form, dialogs, List, ClickLine
// and FindUnitKind as they are used below.
class SaveFailureTest : public HubTest,
                        public ::testing::WithParamInterface<std::tuple<SaveCase, FailureCase>> {
 protected:
  // The window whose button saves; an editor shows the unit of its kind, the
  // main window lists one with cards and records to save.
  QWidget* WindowOf(const SaveCase& c) {
    switch (c.window) {
      case Window::kMain:
        // One unit is listed so that the main window has a list to save from.
        List({NewBareUnit(5, dtGatel2015)});
        return form.get();
      case Window::kEditor: {
        // The unit is listed with the case's kind and its line is clicked to bring up that kind's
        // editor; the EXPECT checks that the click really showed it.
        List({NewBareUnit(5, c.kind)});
        ClickLine(0);
        QWidget* editor = FindUnitKind(static_cast<std::uint16_t>(c.kind))->editor();
        EXPECT_TRUE(editor->isVisible());
        return editor;
      }
      case Window::kChipList:
        // Standalone windows are held in own_ so they live past the click and the checks, until
        // the fixture ends.
        own_ = std::make_unique<TSeznamCipuForm>();
        return own_.get();
      case Window::kMelody:
        own_ = std::make_unique<TNotaForm>();
        return own_.get();
      case Window::kTextLog:
        own_ = std::make_unique<TTextLogForm>();
        return own_.get();
    }
    // Reached only for a Window value outside the enum; the test's ASSERT_NE then stops.
    return nullptr;
  }

  // Holds the standalone window; each WindowOf call replaces it, and it is destroyed with the
  // fixture.
  std::unique_ptr<QWidget> own_;
};

TEST_P(SaveFailureTest, SaysWhatWasNotSavedAndWhyAndLeavesTheFile) {
  const auto& [c, f] = GetParam();
  Open();
  QWidget* window = WindowOf(c);
  ASSERT_NE(window, nullptr);
  testing_support::TempFolder folder("save");
  std::optional<testing_support::UnwrittenFifo> pipe;
  std::string path;
  switch (f.failure) {
    case Failure::kNoFolder:
      // The folder chybi is never created, so the file's directory does not exist.
      path = folder.PathOf("chybi/soubor.txt");
      break;
    case Failure::kNoPermission:
      // Mode 0500 gives the owner read and execute but no write, so nothing can be created inside;
      // the assert stops the test if the folder cannot be made.
      ASSERT_EQ(mkdir(folder.PathOf("zamcena").c_str(), 0500), 0);
      path = folder.PathOf("zamcena/soubor.txt");
      break;
    case Failure::kFolder:
      // A directory named like a file is the target, and the checks below require it to stay
      // empty.
      ASSERT_EQ(mkdir(folder.PathOf("slozka.txt").c_str(), 0700), 0);
      path = folder.PathOf("slozka.txt");
      break;
    case Failure::kDiskFull:
      // An existing file with known content, so the checks after the save can tell it was neither
      // truncated nor partly rewritten.
      path = folder.Write("stary.txt", "[A]\r\n");
      break;
    case Failure::kPipe:
      // A FIFO that nothing reads; the checks after the save confirm it is still a FIFO and that
      // no open waited on it.
      pipe.emplace(folder.PathOf("roura.txt"));
      path = pipe->Path();
      break;
  }
  // Snapshot taken after setup, so any file the failed save creates or any temporary file it
  // leaves shows up as a difference.
  const std::vector<std::string> entries = folder.Entries();

  // For the main window, c.kind is the file item that picks which list is saved; every other
  // window is answered with item 1.
  dialogs.AnswerNextFile(path, c.window == Window::kMain ? c.kind : 1);
  // One scripted OK for the next modal box, which the single error box is expected to take.
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  {
    // Both helpers live only inside this block, so writes and permissions are back to normal for
    // the checks after the click.
    std::optional<testing_support::FailingWrites> diskFull;
    if (f.failure == Failure::kDiskFull) diskFull.emplace();
    std::optional<testing_support::PermissionsBindRoot> bound;
    // Only the no-permission case holds PermissionsBindRoot, and only around the click.
    if (f.failure == Failure::kNoPermission) bound.emplace();
    window->findChild<QPushButton*>(c.button)->click();
  }

  // An empty heading adds nothing; a set one, such as kSaveFailed, gets its own line, giving e.g.
  // "Chyba při ukládání\nŠifrovací tabulku nelze uložit…".
  const std::string heading = *c.heading ? std::string(c.heading) + "\n" : "";
  const std::string says = heading + c.what + " nelze uložit do souboru \"" + path +
                           "\": " + f.reason + ".\nSoubor zůstal beze změny.";
  // Exactly one box with exactly this text; ASSERT stops the test before Boxes()[0] is read if no
  // box was shown.
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{says});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  EXPECT_EQ(folder.Entries(), entries) << "a file was made or a temporary one left";
  if (f.failure == Failure::kNoPermission) {
    // The locked folder must still hold no file of that name.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // Nothing may have been written into the directory that stands in the file's place.
  if (f.failure == Failure::kFolder) EXPECT_TRUE(std::filesystem::is_empty(path));
  // All five bytes of the old content are still there.
  if (f.failure == Failure::kDiskFull) EXPECT_EQ(platform::ReadWholeFile(path), "[A]\r\n");
  if (pipe) {
    struct stat status {};
    // lstat rather than stat examines the path itself, so it must still be the FIFO and not a
    // regular file or a link put in its place.
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_FALSE(pipe->FreedABlockedOpen()) << "the save waited for a reader";
  }
}

// First line of the box for the code-table saves that have a heading of their own.
constexpr char kSaveFailed[] = "Chyba při ukládání";

// One row per save button; a unit kind appears once per button its editor offers, e.g. kind 57
// three times for settings, code table and permission names.
const SaveCase kSaves[] = {
    {"UnitList", Window::kMain, 1, "SaveBtn", "Seznam jednotek"},
    {"CardList", Window::kMain, 2, "SaveBtn", "Seznam karet"},
    {"RecordList", Window::kMain, 3, "SaveBtn", "Výpis přístupů"},
    {"ReaderInterfaceSettings", Window::kEditor, 55, "SaveButton", "Nastavení"},
    {"ReaderInterfaceCodeTable", Window::kEditor, 55, "BitBtn3", "Šifrovací tabulku", kSaveFailed},
    {"PN512Settings", Window::kEditor, 57, "SaveButton", "Nastavení"},
    {"PN512CodeTable", Window::kEditor, 57, "SaveSTBtn", "Šifrovací tabulku", kSaveFailed},
    {"PN512PermissionNames", Window::kEditor, 57, "UlozitPovoleniBtn", "Jména povolení"},
    {"BluetoothSettings", Window::kEditor, 58, "SaveButton", "Nastavení"},
    {"BluetoothCodeTable", Window::kEditor, 58, "SaveSTBtn", "Šifrovací tabulku", kSaveFailed},
    {"QuiboSettings", Window::kEditor, 47, "SaveButton", "Nastavení"},
    {"RfidSettings", Window::kEditor, 60, "SaveButton", "Nastavení"},
    {"RfidCodeTable", Window::kEditor, 60, "SaveSTBtn", "Šifrovací tabulku", kSaveFailed},
    {"HalvoSettings", Window::kEditor, 61, "SaveButton", "Nastavení"},
    {"HalvoCodeTable", Window::kEditor, 61, "SaveSTBtn", "Šifrovací tabulku", kSaveFailed},
    {"GatelSettings", Window::kEditor, 39, "UlozitButton", "Nastavení"},
    {"GatelCodeTable", Window::kEditor, 39, "UlozitK", "Šifrovací tabulku"},
    {"GatelCards", Window::kEditor, 39, "SaveButton", "Seznam karet"},
    {"GatelRecords", Window::kEditor, 39, "SaveButton1", "Seznam záznamů"},
    {"Gatel2015Settings", Window::kEditor, 50, "UlozitButton", "Nastavení"},
    {"Gatel2015CodeTable", Window::kEditor, 50, "UlozitK", "Šifrovací tabulku"},
    {"Gatel2015Cards", Window::kEditor, 50, "SaveButton", "Seznam karet"},
    {"Gatel2015Records", Window::kEditor, 50, "UlozitZaznamyBtn", "Seznam záznamů"},
    {"ChipList", Window::kChipList, 0, "SaveBtn", "Seznam čipů"},
    {"Melody", Window::kMelody, 0, "SaveBtn", "Melodii"},
    {"TextLog", Window::kTextLog, 0, "SaveBtn", "Záznamy"},
};

// Each fails for root too. A save into what the file holds, which reads it
// first, fails as the others do: what cannot be read is not saved into.
const FailureCase kFailures[] = {
    {"NoFolder", Failure::kNoFolder, "soubor nebo složka neexistuje"},
    {"NoPermission", Failure::kNoPermission, "přístup odepřen"},
    {"DiskFull", Failure::kDiskFull, "soubor je příliš velký"},
    {"Folder", Failure::kFolder, "je to složka"},
    {"Pipe", Failure::kPipe, "není to obyčejný soubor"},
};

// 26 saves times 5 failures gives 130 tests, each named by its save followed by its failure, e.g.
// UnitListNoFolder.
INSTANTIATE_TEST_SUITE_P(Table, SaveFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kSaves),
                                            ::testing::ValuesIn(kFailures)),
                         [](const auto& info) {
                           // The names are joined with no separator, since gtest accepts only
                           // letters, digits and underscores in test names.
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
