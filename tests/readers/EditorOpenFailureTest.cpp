// A file chosen in an editor's open dialog that cannot be read (settings,
// code table, card, records and permission-name files): one box says so and
// why, and the window keeps what it showed. A pipe nobody writes into is
// refused at once, not waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "HubFixture.h"
#include "kinds/UnitKind.h"
#include "platform/SafeFile.h"
#include "support/PermissionsBindRoot.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

// The box ends with the reason line, a newline, and then one of these sentences. Each open case
// picks the sentence that fits the kind of file its button loads.
constexpr char kSettingsUnchanged[] = "Nastavení zůstalo beze změny.";
constexpr char kTableUnchanged[] = "Šifrovací tabulka zůstala beze změny.";
constexpr char kCardsUnchanged[] = "Seznam karet zůstal beze změny.";
constexpr char kRecordsUnchanged[] = "Seznam záznamů zůstal beze změny.";
constexpr char kNamesUnchanged[] = "Jména povolení zůstala beze změny.";

// One open button and its matching save button in one editor. `kind` decides which editor the
// listed unit opens. `name` is used only to name and print the case.
struct OpenCase {
  const char* name;
  std::uint16_t kind;
  const char* open;
  // Saves what `open` would have replaced, to compare before and after.
  const char* save;
  // The sentence the error box must end with for this case.
  const char* unchanged;
  // A line edit typed into before the open.
  const char* typed = "IDEdit";
};

// Lets gtest print a case by its name in test names and failure messages, instead of dumping the
// struct's bytes.
void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

// Each value has its own setup branch in the test's switch, which produces a path that fails in
// that way.
enum class Unreadable { kFolder, kNoPermission, kReadError, kFifo };

struct UnreadableCase {
  const char* name;
  Unreadable what;
  // The text expected between the colon and the period in the box.
  const char* reason;
};

void PrintTo(const UnreadableCase& u, std::ostream* os) {
  *os << u.name;
}

class EditorOpenFailureTest
    : public HubTest,
      public ::testing::WithParamInterface<std::tuple<OpenCase, UnreadableCase>> {
 protected:
  // Every named control's value, the grids' cells included.
  static std::vector<std::string> Shown(const QWidget* window) {
    // Builds one "name=value" string per named control, in findChildren order, so two calls on an
    // unchanged widget tree give equal vectors. Children with names starting "qt_" are skipped, so
    // a spin box's inner line edit is counted only once, through the spin box.
    std::vector<std::string> shown;
    for (const QWidget* child : window->findChildren<QWidget*>()) {
      const QString name = child->objectName();
      if (name.isEmpty() || name.startsWith("qt_")) continue;
      QString value;
      if (const auto* edit = qobject_cast<const QLineEdit*>(child)) {
        value = edit->text();
      } else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(child)) {
        value = memo->toPlainText();
      } else if (const auto* combo = qobject_cast<const QComboBox*>(child)) {
        value = combo->currentText();
      } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(child)) {
        value = spin->text();
      } else if (const auto* button = qobject_cast<const QAbstractButton*>(child);
                 button && button->isCheckable()) {
        // Only checkable buttons reach this branch. Plain push buttons, such as the open and save
        // buttons, fall through to the continue and are left out.
        value = button->isChecked() ? "1" : "0";
      } else if (const auto* grid = qobject_cast<const QTableWidget*>(child)) {
        for (int row = 0; row < grid->rowCount(); ++row) {
          for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* item = grid->item(row, column);
            // A grid cell with no item counts as empty text. Every cell gets a trailing "|" and
            // every row a trailing newline. For example, a 2×2 grid holding "a", "b" / "c",
            // nothing gives "a|b|\nc||\n".
            value += (item ? item->text() : QString()) + "|";
          }
          value += "\n";
        }
      } else {
        continue;
      }
      shown.push_back((name + "=" + value).toStdString());
    }
    return shown;
  }

  // What the row's save button writes now.
  std::optional<std::string> Saved(QWidget* editor, const std::string& path) {
    // Queues the save dialog's answer before the click, because the click runs the dialog and
    // consumes the answer at once. A box during this save fails the test, and the printed texts
    // show what the box said.
    dialogs.AnswerNextFile(path);
    editor->findChild<QPushButton*>(std::get<0>(GetParam()).save)->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    return platform::ReadWholeFile(path);
  }
};

TEST_P(EditorOpenFailureTest, SaysTheFileCannotBeReadAndWhyAndTheWindowKeepsItsValues) {
  const auto& [c, u] = GetParam();
  testing_support::TempFolder folder("open");
  std::string path;
  std::optional<testing_support::UnwrittenFifo> fifo;
  switch (u.what) {
    case Unreadable::kFolder:
      path = folder.PathOf("slozka");
      // The temp folder is new, so the directory cannot already exist and create_directory must
      // report that it made it.
      ASSERT_TRUE(std::filesystem::create_directory(path));
      break;
    case Unreadable::kNoPermission:
      // The file has real content, so a read that got through would have something to load, and
      // the Shown comparison after the click could catch it.
      path = folder.Write("zakazany", "[Konfigurace]\r\nIDEdit=9\r\n");
      // Mode 0 denies reading to everyone except root. That is why only this case runs the open
      // click with a PermissionsBindRoot in scope.
      ASSERT_EQ(chmod(path.c_str(), 0), 0);
      break;
    case Unreadable::kReadError: {
      // Opens, but reading its first page fails.
      path = "/proc/self/mem";
      std::string text;
      platform::FileFailure failure;
      // Probes with the platform's own bounded read first. Where that read succeeds, this failure
      // cannot be produced, so the case is skipped rather than failed.
      if (platform::ReadFileAtMost(path, 1000, text, failure) != platform::FileRead::kFailed) {
        GTEST_SKIP() << path << " can be read here";
      }
      break;
    }
    case Unreadable::kFifo:
      // Nothing ever opens this FIFO for writing, so a plain open for reading would block. The
      // check after the click tells whether the editor waited.
      fifo.emplace(folder.PathOf("roura"));
      path = fifo->Path();
      break;
  }

  Open();
  List({NewBareUnit(5, c.kind)});
  ClickLine(0);
  // Listing one unit of the case's kind and clicking its line must bring up that kind's editor.
  QWidget* editor = FindUnitKind(c.kind)->editor();
  ASSERT_TRUE(editor->isVisible());
  // Typed, not stored: a window that showed its record again would lose it.
  QLineEdit* typed = editor->findChild<QLineEdit*>(c.typed);
  ASSERT_NE(typed, nullptr) << c.typed;
  typed->setText("7");
  // These two snapshots are taken before the open: the shown values, which include the unstored
  // "7", and what saving writes. Both are compared after the failed open.
  const std::vector<std::string> shown = Shown(editor);
  const std::optional<std::string> saved = Saved(editor, folder.PathOf("pred.txt"));
  ASSERT_TRUE(saved.has_value());

  // Two answers are queued in the order the click will need them: first the file dialog returns
  // the unreadable path, then the single error box is answered OK.
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  {
    // `bound` lives only across the open click, so the later save in Saved runs without it.
    std::optional<testing_support::PermissionsBindRoot> bound;
    if (u.what == Unreadable::kNoPermission) bound.emplace();
    editor->findChild<QPushButton*>(c.open)->click();
  }
  // If FreedABlockedOpen returns true, the open blocked until the helper let it go.
  if (fifo) EXPECT_FALSE(fifo->FreedABlockedOpen()) << "the open waited for a writer";

  // Exactly one box is expected. For example, GatelCardsFolder expects `Soubor "<folder>/slozka"
  // nelze přečíst: je to složka.` followed by a newline and kCardsUnchanged.
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Soubor \"" + path + "\" nelze přečíst: " +
                                                      u.reason + ".\n" + c.unchanged});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  EXPECT_EQ(dialogs.Boxes()[0].caption, "");
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(Shown(editor), shown);
  // Clears the recorded box, so Saved's no-box check sees only what the second save raises.
  dialogs.Clear();
  // Byte-equal output shows that the record behind the window did not change either, not just the
  // controls.
  EXPECT_EQ(Saved(editor, folder.PathOf("po.txt")), saved);
}

// `typed` stays IDEdit unless a row names another edit. The Gatel and Gatel2015 rows use
// CasZamkuEdit.
const OpenCase kOpens[] = {
    {"ReaderInterfaceSettings", 55, "OpenButton", "SaveButton", kSettingsUnchanged},
    {"ReaderInterfaceCodeTable", 55, "BitBtn1", "BitBtn3", kTableUnchanged},
    {"PN512Settings", 57, "OpenButton", "SaveButton", kSettingsUnchanged},
    {"PN512CodeTable", 57, "LoadSTBtn", "SaveSTBtn", kTableUnchanged},
    {"BluetoothSettings", 58, "OpenButton", "SaveButton", kSettingsUnchanged},
    {"BluetoothCodeTable", 58, "LoadSTBtn", "SaveSTBtn", kTableUnchanged},
    {"QuiboSettings", 47, "OpenButton", "SaveButton", kSettingsUnchanged},
    {"RfidSettings", 60, "OpenButton", "SaveButton", kSettingsUnchanged},
    {"RfidCodeTable", 60, "LoadSTBtn", "SaveSTBtn", kTableUnchanged},
    {"HalvoSettings", 61, "OpenButton", "SaveButton", kSettingsUnchanged},
    {"HalvoCodeTable", 61, "LoadSTBtn", "SaveSTBtn", kTableUnchanged},
    {"PN512PermissionNames", 57, "NacitstPovoleniBtn", "UlozitPovoleniBtn", kNamesUnchanged},
    {"GatelSettings", 39, "OtevritButton", "UlozitButton", kSettingsUnchanged, "CasZamkuEdit"},
    {"GatelCodeTable", 39, "OtevritK", "UlozitK", kTableUnchanged, "CasZamkuEdit"},
    {"GatelCards", 39, "OpenButton", "SaveButton", kCardsUnchanged, "CasZamkuEdit"},
    {"GatelRecords", 39, "OpenButton1", "SaveButton1", kRecordsUnchanged, "CasZamkuEdit"},
    {"Gatel2015Settings", 50, "OtevritButton", "UlozitButton", kSettingsUnchanged, "CasZamkuEdit"},
    {"Gatel2015CodeTable", 50, "OtevritK", "UlozitK", kTableUnchanged, "CasZamkuEdit"},
    {"Gatel2015Cards", 50, "OpenButton", "SaveButton", kCardsUnchanged, "CasZamkuEdit"},
    {"Gatel2015Records", 50, "OtevritZaznamyBtn", "UlozitZaznamyBtn", kRecordsUnchanged,
     "CasZamkuEdit"},
};

const UnreadableCase kUnreadables[] = {
    {"Folder", Unreadable::kFolder, "je to složka"},
    {"NoPermission", Unreadable::kNoPermission, "přístup odepřen"},
    {"ReadError", Unreadable::kReadError, "chyba vstupu/výstupu"},
    {"Fifo", Unreadable::kFifo, "není to obyčejný soubor"},
};

INSTANTIATE_TEST_SUITE_P(Table, EditorOpenFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kOpens),
                                            ::testing::ValuesIn(kUnreadables)),
                         [](const auto& info) {
                           // Joins both case names into the test name, for example
                           // "RfidCodeTableFifo".
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
