// Settings files far larger than any settings file are not read: each editor
// says the file is none of its kind and changes nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/CteckaPN512Unit.h"
#include "platform/SafeFile.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/ReaderKit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

// Files are written at kLimit and kLimit + 1 bytes, that is 200 and 201, on either side of the
// limit.
constexpr std::size_t kLimit = 200;

// The limit lowered for the test, so that no file need be megabytes long.
class SettingsFileLimitTest : public ::testing::Test {
 protected:
  // TearDown puts kSettingsFileLimit back, so later tests read with the usual limit.
  void SetUp() override { SetSettingsFileLimit(kLimit); }
  void TearDown() override { SetSettingsFileLimit(kSettingsFileLimit); }

  // `keys` followed by a comment line, `size` bytes in all.
  static std::string PaddedTo(const std::string& keys, std::size_t size) {
    // The ';' begins the comment line and the x padding follows it; e.g. keys "[A]\r\n" padded to
    // 10 bytes gives "[A]\r\n;xxxx".
    const std::string head = keys + ";";
    // The keys and the ';' must fit below size, or size - head.size() would wrap around to a huge
    // count.
    EXPECT_LT(head.size(), size);
    return head + std::string(size - head.size(), 'x');
  }

  // Reads a line edit's text if one has that name, otherwise a combo box's current text; if
  // neither exists it reports a failure and returns an empty string.
  static std::string Shown(const QWidget* window, const char* control) {
    if (const auto* edit = window->findChild<QLineEdit*>(control)) {
      return edit->text().toStdString();
    }
    const auto* combo = window->findChild<QComboBox*>(control);
    EXPECT_NE(combo, nullptr) << control;
    return combo ? combo->currentText().toStdString() : std::string();
  }

  testing_support::ScriptedDialogs dialogs;
  testing_support::TempFolder folder{"settings-limit"};
};

// One editor: how to make it, a small file of its kind, the control that file changes, the value
// it sets there, and the error text for an oversized file.
struct Kind {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
  std::string keys;  // a file of the kind that sets `control` to `value`
  const char* control;
  const char* value;
  const char* says;
};

// Wraps a form type in a factory so that editors of different types fit in one array.
template <typename Form>
std::function<std::unique_ptr<QWidget>()> Make() {
  return [] { return std::make_unique<Form>(); };
}

TEST_F(SettingsFileLimitTest, EveryEditorRefusesAFileOverTheLimitAndReadsOneAtIt) {
  const Kind kinds[] = {
      {"reader interface", Make<TRozhraniCteckyForm>(), "[RozhraniCtecky]\r\nPopis=Sklad\r\n",
       "PopisEdit", "Sklad", "Soubor neobsahuje nastavení rozhraní čtečky"},
      {"Bluetooth reader", Make<TCteckaBTForm>(), "[Konfigurace]\r\nOznamovatEdit=12\r\n",
       "OznamovatEdit", "12", "Soubor neobsahuje nastavení čtečky Bluetooth"},
      {"Quibo reader", Make<TCteckaQuiboForm>(), "[Konfigurace]\r\nsndOpenEdit=12\r\n",
       "sndOpenEdit", "12", "Soubor neobsahuje nastavení čtečky Quibo"},
      {"RFID reader", Make<TCteckaRFIDForm>(), "[Konfigurace]\r\nOznamovatEdit=9\r\n",
       "OznamovatEdit", "9", "Soubor neobsahuje nastavení čtečky RFID"},
      {"Halvo", Make<THalvoForm>(), "[Vstupy]\r\nCasZakmituEdit=99\r\n", "CasZakmituEdit", "99",
       "Soubor neobsahuje nastavení jednotky Halvo"},
      {"PN512 reader", Make<TCteckaPN512Form>(), "[Konfigurace]\r\nHlasitostEdit=100\r\n",
       "HlasitostEdit", "100", "Soubor neobsahuje nastavení čtečky PN512"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::unique_ptr<QWidget> window = kind.make();
    auto* open = window->findChild<QPushButton*>("OpenButton");
    ASSERT_NE(open, nullptr);
    const std::string before = Shown(window.get(), kind.control);
    // The control must start at some other value, or the later check that nothing changed would
    // prove nothing.
    ASSERT_NE(before, kind.value);

    // Clearing before each kind means every kind's answers and boxes are checked on their own.
    dialogs.Clear();
    // 201 bytes of valid keys, so the file's size is the only reason left for the editor to refuse
    // it.
    dialogs.AnswerNextFile(folder.Write("over", PaddedTo(kind.keys, kLimit + 1)));
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    open->click();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kind.says});
    // Guarded because Boxes()[0] would be out of range if no box appeared; the text check above
    // already reports that mismatch.
    if (!dialogs.Boxes().empty()) {
      EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
    }
    EXPECT_EQ(Shown(window.get(), kind.control), before);

    dialogs.Clear();
    // Exactly 200 bytes is read, so the limit itself is allowed; no OK is queued because no box is
    // expected.
    dialogs.AnswerNextFile(folder.Write("at", PaddedTo(kind.keys, kLimit)));
    open->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Shown(window.get(), kind.control), kind.value);
  }
}

// The reader interface's file keeps what else an existing file holds, so a
// file too large to be read is not replaced either.
TEST_F(SettingsFileLimitTest, TheReaderInterfaceLeavesAnExistingFileOverTheLimitAlone) {
  TRozhraniCteckyForm window;
  // Over the limit and holding another section's keys, which rewriting the file would lose.
  const std::string big = PaddedTo("[Jine]\r\nKlic=1\r\n", kLimit + 1);
  const std::string path = folder.Write("big.RozhraniCtecky", big);
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  window.findChild<QPushButton*>("SaveButton")->click();
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Nastavení nelze uložit do souboru \"" + path +
                                     "\": soubor je na soubor nastavení příliš velký a jeho "
                                     "další obsah by se ztratil.\nSoubor zůstal beze změny."});
  if (!dialogs.Boxes().empty()) {
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  }
  // The save refused instead of rewriting, so all 201 bytes remain.
  EXPECT_EQ(platform::ReadWholeFile(path), big);
}

}  // namespace
