// A settings or code-table file that cannot be written, in every reader
// editor: one box says so and why, and the file that was there stays as it was.
#include <gtest/gtest.h>

#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "HubFixture.h"
#include "kinds/UnitKind.h"
#include "platform/SafeFile.h"
#include "support/FailingWrites.h"
#include "support/TempFolder.h"

namespace {

struct SaveCase {
  const char* name;
  // Selects which editor the listed unit opens. `button` is the object name of that editor's save
  // button.
  std::uint16_t kind;
  const char* button;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

class EditorSaveFailureTest : public HubTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(EditorSaveFailureTest, SaysSoOnceWithTheReasonAndLeavesTheOldFile) {
  const SaveCase& c = GetParam();
  Open();
  List({NewBareUnit(5, c.kind)});
  ClickLine(0);
  QWidget* editor = FindUnitKind(c.kind)->editor();
  ASSERT_TRUE(editor->isVisible());
  testing_support::TempFolder folder("save");
  // The existing file that both failed saves aim at, directly or beneath it. Its content must
  // survive unchanged.
  const std::string old = folder.Write("old", "[A]");
  // Both fail for root too.
  const struct {
    std::string path;
    bool diskFull;
    std::string reason;
  } failures[] = {
      {old, true, "write failed: File too large"},
      {old + "/x", false, "cannot create a temporary file: Not a directory"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.path);
    // Each pass expects exactly one box, so the previous pass's box and its queued answer must not
    // carry over.
    dialogs.Clear();
    dialogs.AnswerNextFile(f.path);
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    {
      std::optional<testing_support::FailingWrites> diskFull;
      // Only the disk-full entry runs the click with FailingWrites in scope. The wrapping block
      // ends it before the next pass.
      if (f.diskFull) diskFull.emplace();
      editor->findChild<QPushButton*>(c.button)->click();
    }
    ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při ukládání\nCannot save \"" +
                                                        f.path + "\": " + f.reason});
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  }
  EXPECT_EQ(platform::ReadWholeFile(old), "[A]");
  // After both failures, the folder must hold only the original file, with no leftover temporary
  // file beside it.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old"}) << "no temporary file left";
}

// Only settings and code-table save buttons are covered here. Card, record and permission-name
// saves are not in this table.
const SaveCase kSaves[] = {
    {"ReaderInterfaceSettings", 55, "SaveButton"},
    {"ReaderInterfaceCodeTable", 55, "BitBtn3"},
    {"PN512Settings", 57, "SaveButton"},
    {"PN512CodeTable", 57, "SaveSTBtn"},
    {"BluetoothSettings", 58, "SaveButton"},
    {"BluetoothCodeTable", 58, "SaveSTBtn"},
    {"QuiboSettings", 47, "SaveButton"},
    {"RfidSettings", 60, "SaveButton"},
    {"RfidCodeTable", 60, "SaveSTBtn"},
    {"HalvoSettings", 61, "SaveButton"},
    {"HalvoCodeTable", 61, "SaveSTBtn"},
};

INSTANTIATE_TEST_SUITE_P(Table, EditorSaveFailureTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
