/*
 * Tests for the melody editor: note names and timer values converted both ways, square-wave
 * samples built from tones and rests, audio buffers filled from them, and the editor window with
 * its grid, checks, melody files and error messages. The fixture's ScriptedDialogs takes queued
 * answers for the message boxes and file dialogs the code opens, and records each one shown. Tests
 * queue exactly the answers they expect to use, click a named button, then compare the recorded
 * boxes and the grid cells. Grid cells are addressed by column then row.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/NotaUnit.h"
#include "support/PermissionsBindRoot.h"
#include "support/ScriptedDialogs.h"
#include "support/UnwrittenFifo.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;
using testing_support::ScriptedDialogs;

// Names are read without regard to case, and characters after the octave digit are ignored. B and
// H give the same value (B4 and h4 are both 115). An unknown letter, a missing digit, or an octave
// outside 3 to 8 gives 0.
TEST(NoteToTimerValue, ReadsNoteNamesOfOctavesThreeToEight) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"A4", 130},  {"C3", 435}, {"a4", 130}, {"H8", 6}, {"B4", 115}, {"h4", 115},
      {"A4x", 130}, {"X4", 0},   {"A", 0},    {"a9", 0}, {"C2", 0},   {"", 0},
  };
  for (const auto& [note, value] : cases) {
    EXPECT_EQ(NoteToTimerValue(note), value) << "note \"" << note << "\"";
  }
}

TEST(TimerValueToNote, NamesTheNearestNote) {
  const std::vector<std::pair<int, std::string>> cases = {
      {130, "A4"},
      {40, "F6"},
      {435, "C3"},
      {6, "H8"},
      {115, "H4"},
      {255, "A3"},
      // 57 600 Hz lies above every octave: octave 8 with its bound 8448 Hz.
      {0, "H8"},
      // C6 is 54 by its name, but 54 sounds nearer the H of octave 5.
      {54, "H5"},
      // v + 1 would be the divisor: no frequency, no name.
      {-1, ""},
      {-7, ""},
  };
  for (const auto& [value, note] : cases) {
    EXPECT_EQ(TimerValueToNote(value), note) << "timer value " << value;
  }
}

// Each pair fixes one rounding case. One unit is 220.5 samples and rounds down to the even 220,
// while 3 units are 661.5 and round up to the even 662. Plain round-half-up would fail the case
// for 1.
TEST(MelodySamples, ToneLengthsAndHalfPeriodsRoundHalfToEven) {
  EXPECT_EQ(ToneSampleCount(20), 4410u);
  EXPECT_EQ(ToneSampleCount(1), 220u);  // 220.5
  EXPECT_EQ(ToneSampleCount(3), 662u);  // 661.5
  EXPECT_EQ(ToneSampleCount(255), 56228u);
  EXPECT_EQ(HalfPeriodSamples(40), 8);
  EXPECT_EQ(HalfPeriodSamples(127), 24);  // exactly 24.5
  EXPECT_EQ(HalfPeriodSamples(255), 49);
}

// For v = 40 the half period is 8 samples. Samples 0 to 7 are low, 8 to 15 are high, and so on for
// all 4410 samples of the 20 units.
TEST(MelodySamples, ASoundingToneIsASquareWaveStartingLow) {
  const std::vector<std::uint8_t> samples = MelodySamples({{40, 20}});
  ASSERT_EQ(samples.size(), 4410u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i], (i / 8) % 2 == 0 ? kLevelLow : kLevelHigh) << "sample " << i;
  }
}

TEST(MelodySamples, RestsAreSilentAndTheLevelRunsOnAcrossTones) {
  // Lengths of 10 and 3 units give 2205 and 662 rest samples.
  const std::vector<std::uint8_t> rests = MelodySamples({{0, 10}, {0, 3}});
  EXPECT_EQ(rests, std::vector<std::uint8_t>(2205 + 662, kLevelRest));

  // v = 10 has a half period of 2 samples; each tone restarts the count but
  // not the level, and a rest leaves the level alone.
  ASSERT_EQ(HalfPeriodSamples(10), 2);
  constexpr std::uint8_t L = kLevelLow, H = kLevelHigh, R = kLevelRest;
  // BuildSamples takes sample counts, not units. The first tone starts low: L, L, then H after two
  // samples. The rest adds R, R and keeps the level at high. The second tone restarts its count at
  // high: H, H, then L. The last tone restarts again and gives one L.
  EXPECT_EQ(BuildSamples({{10, 3}, {0, 2}, {10, 3}, {10, 1}}),
            (std::vector<std::uint8_t>{L, L, H, R, R, H, H, L, L}));
}

// Fields: the melody's samples, the start position, the repeat flag, the expected buffer bytes,
// the expected return value, and the position after the call.
struct FillCase {
  std::vector<std::uint8_t> samples;
  std::uint32_t position;
  bool repeat;
  std::vector<std::uint8_t> buffer;
  bool complete;
  std::uint32_t positionAfter;
};

// Without repeat, the part past the end is filled with 128. With repeat, the read wraps: from
// position 3 it copies 4 and 5, then 1 to 5, then 1, and leaves the position at 1. An empty melody
// with repeat fills the whole buffer with 128 and reports complete instead of looping on nothing.
TEST(FillBuffer, CopiesLoopsOrEndsWithSilence) {
  const std::vector<FillCase> cases = {
      {{1, 2, 3, 4, 5}, 0, false, {1, 2, 3}, false, 3},
      {{1, 2, 3, 4, 5}, 3, false, {4, 5, 128}, true, 5},
      // The melody ends exactly with the buffer: complete now, not one buffer later.
      {{1, 2, 3, 4}, 1, false, {2, 3, 4}, true, 4},
      {{1, 2, 3, 4, 5}, 3, true, {4, 5, 1, 2, 3, 4, 5, 1}, false, 1},
      {{}, 0, true, {128, 128}, true, 0},
  };
  for (const FillCase& c : cases) {
    TPaData data{c.samples, c.position};
    // The buffer starts zeroed, so any byte FillBuffer leaves unwritten shows up as 0.
    std::vector<std::uint8_t> buffer(c.buffer.size(), 0);
    EXPECT_EQ(FillBuffer(data, c.repeat, buffer.data(), buffer.size()), c.complete);
    EXPECT_EQ(buffer, c.buffer);
    EXPECT_EQ(data.position, c.positionAfter);
  }
}

// With audio shut down, playing must return at once: no box and no running melody.
TEST(PlayMelody, DoesNothingWithoutPortAudio) {
  ScriptedDialogs dialogs;  // no box may appear
  EndAudio();
  PlayMelody({{40, 20}}, true);
  EXPECT_TRUE(IsMelodyStopped());
}

// ---------------------------------------------------------------------------
// The melody editor window.

class NotaFormTest : public ::testing::Test {
 protected:
  QTableWidget* Grid() { return form.findChild<QTableWidget*>(QStringLiteral("StringGrid1")); }
  std::string Cell(int col, int row) { return Grid()->item(row, col)->text().toStdString(); }
  // As the user's edit reaches the grid: through the model.
  void Type(int col, int row, const std::string& text) {
    QAbstractItemModel* model = Grid()->model();
    model->setData(model->index(row, col), QString::fromStdString(text), Qt::EditRole);
  }
  // A failed ASSERT here only leaves Click; the calling test goes on.
  void Click(const char* name) {
    QPushButton* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  // A melody every check accepts.
  void FillValid() {
    // Memory values 10 to 160 and length 0.1 lie inside the ranges the OK test accepts.
    for (int col = 1; col <= TNotaForm::kNotes; ++col) {
      Type(col, TNotaForm::kMemoryRow, std::to_string(col * 10));
      Type(col, TNotaForm::kLengthRow, "0.1");
    }
  }
  // Binary mode keeps the \r\n bytes exactly as given. The file lives in the fixture's temporary
  // directory.
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Members are built in order of declaration, so dialogs and dir exist before form and are
  // destroyed after it.
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
  TNotaForm form;
};

TEST_F(NotaFormTest, GridHasTitlesAndColumnNumbers) {
  EXPECT_EQ(form.windowTitle().toStdString(), "NotaForm");
  // Column 0 holds the row titles and columns 1 to 16 the notes. Row 0 holds the column numbers,
  // and rows 1 to 3 hold note, length and memory.
  ASSERT_EQ(Grid()->columnCount(), 17);
  ASSERT_EQ(Grid()->rowCount(), 4);
  EXPECT_EQ(Cell(0, 1), "Nota");
  EXPECT_EQ(Cell(0, 2), "Délka");
  EXPECT_EQ(Cell(0, 3), "Paměť");
  EXPECT_EQ(Cell(1, 0), "1");
  EXPECT_EQ(Cell(16, 0), "16");
  EXPECT_EQ(Grid()->columnWidth(0), 80);
  EXPECT_FALSE(Grid()->item(1, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(Grid()->item(1, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(NotaFormTest, TypingANoteOrATimerValueFillsTheOtherRow) {
  Type(1, TNotaForm::kNoteRow, "A4");
  EXPECT_EQ(Cell(1, TNotaForm::kMemoryRow), "130");

  // The written value must not come back and rewrite what the user typed.
  Type(2, TNotaForm::kNoteRow, "b4");
  EXPECT_EQ(Cell(2, TNotaForm::kMemoryRow), "115");
  EXPECT_EQ(Cell(2, TNotaForm::kNoteRow), "b4");

  Type(3, TNotaForm::kMemoryRow, "40");
  EXPECT_EQ(Cell(3, TNotaForm::kNoteRow), "F6");

  // An unknown name writes 0. A memory text that is not a number leaves the name alone, while -1
  // clears it.
  Type(4, TNotaForm::kNoteRow, "Q7");
  EXPECT_EQ(Cell(4, TNotaForm::kMemoryRow), "0");
  Type(4, TNotaForm::kMemoryRow, "abc");
  EXPECT_EQ(Cell(4, TNotaForm::kNoteRow), "Q7");
  Type(4, TNotaForm::kMemoryRow, "-1");
  EXPECT_EQ(Cell(4, TNotaForm::kNoteRow), "");
}

TEST_F(NotaFormTest, OkClosesOnlyWhenEveryColumnIsValid) {
  struct Case {
    int col;
    std::string memory, length, box;
  };
  // Memory must be a number from 0 to 255, and length must be above 0 and at most 2.55; a decimal
  // comma is accepted. When both are wrong ("x" and "9"), the tones error is the one reported.
  const std::vector<Case> cases = {
      {16, "256", "0.1", "Špatně zadané tóny"},
      {5, "-1", "0.1", "Špatně zadané tóny"},
      {5, "x", "0.1", "Špatně zadané tóny"},
      {5, "", "0.1", "Špatně zadané tóny"},
      {5, "20", "0", "Špatně zadané délky"},
      {5, "20", "2.56", "Špatně zadané délky"},
      {5, "20", "", "Špatně zadané délky"},
      {5, "x", "9", "Špatně zadané tóny"},
      {1, "0", "2.55", ""},
      {1, "255", "0,01", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.col) + ": " + c.memory + " / " + c.length);
    FillValid();
    Type(c.col, TNotaForm::kMemoryRow, c.memory);
    Type(c.col, TNotaForm::kLengthRow, c.length);
    // A result of -1 that survives the click shows the form did not close.
    form.setResult(-1);
    if (!c.box.empty()) dialogs.AnswerNext(ModalResult::mrAbort);
    Click("BitBtn2");
    if (c.box.empty()) {
      EXPECT_TRUE(dialogs.Boxes().empty());
      EXPECT_EQ(form.result(), QDialog::Accepted);
    } else {
      ASSERT_EQ(dialogs.Boxes().size(), 1u);
      EXPECT_EQ(dialogs.Boxes()[0].text, c.box);
      EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
      EXPECT_EQ(form.result(), -1);
    }
    dialogs.Clear();
  }
}

TEST_F(NotaFormTest, StornoClosesWithCancel) {
  form.setResult(-1);
  Click("BitBtn3");
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(NotaFormTest, PlayRefusesAWrongMelodyWithTheSameChecks) {
  FillValid();
  Type(7, TNotaForm::kLengthRow, "3");
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("PlayBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Špatně zadané délky"});
  EXPECT_TRUE(IsMelodyStopped());
}

// Sixteen notes whose names and timer values agree, so that reading and
// writing the file again gives the same bytes.
constexpr char kMelodyFile[] =
    "[Melodie]\r\n"
    "Noty=C4,D4,E4,F4,G4,A4,H4,C5,D5,E5,F5,G5,A5,H5,F6,H8\r\n"
    "Delky=0.1,0.2,0.15,0.3,0.01,2.55,0.5,0.5,0.1,0.1,0.1,0.1,0.2,0.2,0.25,1\r\n"
    "Pamet=217,193,174,163,144,130,115,108,96,86,81,72,64,57,40,6\r\n";

// Round trip: the file is opened into the grid and saved again, and the saved bytes must equal the
// original. Both file dialogs share the filter and extension; only the save dialog's title is
// checked.
TEST_F(NotaFormTest, MelodyFileReadsAndWritesBackUnchanged) {
  const std::string path = WriteFile("melodie.mel", kMelodyFile);
  dialogs.AnswerNextFile(path);
  Click("OpenBtn");
  EXPECT_EQ(Cell(1, TNotaForm::kNoteRow), "C4");
  EXPECT_EQ(Cell(6, TNotaForm::kLengthRow), "2.55");
  EXPECT_EQ(Cell(16, TNotaForm::kMemoryRow), "6");

  const std::string saved = dir.filePath(QStringLiteral("kopie.mel")).toStdString();
  dialogs.AnswerNextFile(saved);
  Click("SaveBtn");
  EXPECT_EQ(ReadFile(saved), kMelodyFile);
  EXPECT_TRUE(dialogs.Boxes().empty());

  ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
  for (const platform::FileDialogOptions& options : dialogs.FileDialogs()) {
    EXPECT_EQ(options.filter, "Melodie|*.mel");
    EXPECT_EQ(options.defaultExt, "mel");
  }
  EXPECT_EQ(dialogs.FileDialogs()[1].title, "Uložit melodii");
}

// Section and key names match regardless of case. Noty fills the note row first; Pamet is read
// afterwards and rewrites both rows where its value is a number. So column 1 becomes 40 and F6,
// and column 4's -1 clears C5. An empty memory or "abc" keeps the note from Noty (x9, b4). The G5
// typed earlier in column 10 is gone, because opening empties the grid.
TEST_F(NotaFormTest, OpeningEmptiesTheGridAndReadsEachKeyInTurn) {
  Type(10, TNotaForm::kNoteRow, "G5");
  Type(10, TNotaForm::kLengthRow, "0.3");
  const std::string path = WriteFile("melodie.mel",
                                     "[melodie]\n"
                                     // A trailing comma makes one more, empty piece.
                                     "noty=A4,x9,b4,C5,\n"
                                     // Only 16 pieces count.
                                     "Pamet=40,,abc,-1,5,6,7,8,9,10,11,12,13,14,15,16,17,18\n");
  dialogs.AnswerNextFile(path);
  Click("OpenBtn");

  const std::vector<std::string> notes = {"F6", "x9", "b4", "",   "D8", "H8", "A8", "G8",
                                          "F8", "E8", "D8", "C8", "H7", "H7", "A7", "A7"};
  const std::vector<std::string> memory = {"40", "",   "abc", "-1", "5",  "6",  "7",  "8",
                                           "9",  "10", "11",  "12", "13", "14", "15", "16"};
  for (int col = 1; col <= TNotaForm::kNotes; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    EXPECT_EQ(Cell(col, TNotaForm::kNoteRow), notes[col - 1]);
    EXPECT_EQ(Cell(col, TNotaForm::kMemoryRow), memory[col - 1]);
    EXPECT_EQ(Cell(col, TNotaForm::kLengthRow), "");  // no "Delky"
  }
}

// The empty second piece still fills column 2, and its name converts to 0. Column 3 gets no piece
// and stays empty.
TEST_F(NotaFormTest, TrailingCommaGivesAnEmptyNoteOfValueZero) {
  const std::string path = WriteFile("melodie.mel", "[Melodie]\r\nNoty=A4,\r\n");
  dialogs.AnswerNextFile(path);
  Click("OpenBtn");
  EXPECT_EQ(Cell(1, TNotaForm::kMemoryRow), "130");
  EXPECT_EQ(Cell(2, TNotaForm::kNoteRow), "");
  EXPECT_EQ(Cell(2, TNotaForm::kMemoryRow), "0");
  EXPECT_EQ(Cell(3, TNotaForm::kMemoryRow), "");
}

TEST_F(NotaFormTest, CancelledFileDialogsChangeNothing) {
  Type(1, TNotaForm::kNoteRow, "A4");
  // std::nullopt answers the file dialog as cancelled.
  dialogs.AnswerNextFile(std::nullopt);
  Click("OpenBtn");
  dialogs.AnswerNextFile(std::nullopt);
  Click("SaveBtn");
  EXPECT_EQ(Cell(1, TNotaForm::kMemoryRow), "130");
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(NotaFormTest, AFailedSaveIsReported) {
  // The subfolder does not exist, so the write fails. The box must name the path.
  const std::string path = dir.filePath(QStringLiteral("missing/melodie.mel")).toStdString();
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("SaveBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_NE(dialogs.Boxes()[0].text.find(path), std::string::npos) << dialogs.Boxes()[0].text;
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
}

// A melody file that cannot be read is said so, with the reason, and neither
// the grid nor (on saving, which keeps the file's other sections) the file
// changes: an open says it cannot read the file, a save that it did not save
// into it. A pipe nobody writes into is not waited on.
TEST_F(NotaFormTest, AMelodyFileThatCannotBeReadChangesNothing) {
  // The extra [Jine] section must survive the failed saves byte for byte.
  const std::string kept = std::string(kMelodyFile) + "\r\n[Jine]\r\nKlic=1\r\n";
  const std::string locked = WriteFile("zakazana.mel", kept);
  // Mode 0 removes every permission, so both the open and the save are refused access.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const testing_support::UnwrittenFifo fifo(
      dir.filePath(QStringLiteral("roura.mel")).toStdString());
  const std::string folder = dir.filePath(QStringLiteral("slozka.mel")).toStdString();
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  Type(3, TNotaForm::kNoteRow, "A4");
  Type(3, TNotaForm::kLengthRow, "0.5");
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {locked, "přístup odepřen"},
      {fifo.Path(), "není to obyčejný soubor"},
      {folder, "je to složka"},
  };
  // Each button is tried against all three paths. After every attempt, column 3 must still hold
  // A4, 130 and 0.5.
  for (const char* button : {"OpenBtn", "SaveBtn"}) {
    const bool saving = std::string(button) == "SaveBtn";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(button) + " " + c.path);
      dialogs.Clear();
      dialogs.AnswerNextFile(c.path);
      // The single error box is expected to offer only OK, and this answers it.
      dialogs.AnswerNext(ModalResult::mrOK);
      {
        const testing_support::PermissionsBindRoot bound;
        Click(button);
      }
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{
                                     saving ? "Melodii nelze uložit do souboru \"" + c.path +
                                                  "\": " + c.says + ".\nSoubor zůstal beze změny."
                                            : "Soubor \"" + c.path + "\" nelze přečíst: " + c.says +
                                                  ".\nMelodie zůstala beze změny."});
      for (const testing_support::ShownBox& box : dialogs.Boxes()) {
        EXPECT_EQ(box.kind, MsgKind::Error);
        EXPECT_EQ(box.buttons, platform::mbOK);
      }
      EXPECT_EQ(Cell(3, TNotaForm::kNoteRow), "A4");
      EXPECT_EQ(Cell(3, TNotaForm::kMemoryRow), "130");
      EXPECT_EQ(Cell(3, TNotaForm::kLengthRow), "0.5");
    }
  }
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "an open waited for a writer";
  // Permissions are restored so that ReadFile can compare the bytes.
  ASSERT_EQ(chmod(locked.c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(locked), kept);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo.Path()));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The form is shown again at 350, 200 even after being moved while hidden.
TEST_F(NotaFormTest, OpensAtItsDesignPlace) {
  form.show();
  EXPECT_EQ(form.pos(), QPoint(350, 200));
  form.hide();
  form.move(10, 10);
  form.show();
  EXPECT_EQ(form.pos(), QPoint(350, 200));
  form.hide();
}

}  // namespace
