// The player against the real PortAudio, and what happens without it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/NotaUnit.h"
#include "dialogs/VyberZvukuUnit.h"
#include "platform/PortAudioLibrary.h"
#include "support/ScriptedDialogs.h"

namespace {

using platform::ModalResult;
using testing_support::ScriptedDialogs;

constexpr char kMissingLibrary[] = "libgatelreader-no-such-audio.so.2";

void Click(QWidget& window, const char* name) {
  auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

void ChooseSound(TVyberZvukuForm& form, int number) {
  form.findChild<QComboBox*>(QStringLiteral("VyberZvukuCB"))->setCurrentIndex(number);
}

void FillValidGrid(TNotaForm& form) {
  auto* grid = form.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  for (int col = 1; col <= TNotaForm::kNotes; ++col) {
    grid->item(TNotaForm::kMemoryRow, col)->setText(QStringLiteral("60"));
    grid->item(TNotaForm::kLengthRow, col)->setText(QStringLiteral("0.5"));
  }
}

bool WaitUntilStopped(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!IsMelodyStopped() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return IsMelodyStopped();
}

// Load fails in two ways here, and both leave the library unloaded with a reason that the caller
// can show: a name the loader cannot find, and a real library that lacks the entry points.
TEST(PortAudioLibrary, ReportsWhyItCouldNotLoad) {
  platform::PortAudioLibrary library;
  std::string reason;
  EXPECT_FALSE(library.Load(kMissingLibrary, &reason));
  EXPECT_FALSE(library.Loaded());
  EXPECT_NE(reason.find(kMissingLibrary), std::string::npos) << reason;

  // A real library that is not PortAudio.
  reason.clear();
  // libm loads as a file but has no Pa_Initialize, so the failure must also leave the function
  // pointers null, not half filled, and Loaded() false.
  EXPECT_FALSE(library.Load("libm.so.6", &reason));
  EXPECT_FALSE(library.Loaded());
  EXPECT_EQ(library.Pa_Initialize, nullptr);
  EXPECT_NE(reason.find("Missing entry point Pa_Initialize"), std::string::npos) << reason;
}

// EndAudio in TearDown undoes whatever StartAudio did in a test, so AudioState and the shared
// PortAudio object do not carry over to the next test; dir holds the broken library file.
class WithoutSoundLibrary : public ::testing::Test {
 protected:
  void TearDown() override { EndAudio(); }
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
};

TEST_F(WithoutSoundLibrary, StartUpGetsTheTextOfItsBoxAndTheAudioState) {
  // A file with the library's name that holds text, so the path exists but cannot be loaded as a
  // library.
  const std::string broken = dir.filePath(QStringLiteral("libportaudio.so.2")).toStdString();
  std::ofstream(broken) << "not a library";
  struct Case {
    std::string library;
    int audioState;
    std::string text;
  };
  // A path that does not exist gives AudioState 0 and the "Nemohu nalézt" text; a name the loader
  // cannot find and a file that is not a library both give AudioState 1 and the "Nemohu načíst"
  // text.
  const std::vector<Case> cases = {
      {"/nonexistent/lib/libportaudio.so.2", 0,
       "Nemohu nalézt audio knihovnu /nonexistent/lib/libportaudio.so.2"},
      {kMissingLibrary, 1,
       std::string("Nemohu načíst knihovnu ") + kMissingLibrary +
           ", nebudou fungovat audio funkce"},
      {broken, 1, "Nemohu načíst knihovnu " + broken + ", nebudou fungovat audio funkce"},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_FALSE(StartAudio(c.library, &text)) << c.library;
    EXPECT_EQ(AudioState, c.audioState) << c.library;
    EXPECT_EQ(text, c.text);
    // Whatever the failure, the shared PortAudio object stays unloaded.
    EXPECT_FALSE(platform::PortAudio().Loaded());
  }
}

// After a failed start, the play buttons of both windows must leave the player stopped without
// showing any box.
TEST_F(WithoutSoundLibrary, NothingPlays) {
  std::string text;
  ASSERT_FALSE(StartAudio(kMissingLibrary, &text));
  TVyberZvukuForm form;
  ChooseSound(form, 1);
  Click(form, "PlayBtn");
  EXPECT_TRUE(IsMelodyStopped());

  TNotaForm editor;
  FillValidGrid(editor);
  Click(editor, "PlayBtn");
  EXPECT_TRUE(IsMelodyStopped());
  EXPECT_TRUE(dialogs.Boxes().empty());  // ScriptedDialogs also fails on any box
}

// On a machine without a sound device ALSA and JACK used to print some sixty
// lines of their probing while PortAudio started.
TEST(QuietStart, StartingPortAudioPrintsNothingOfTheSoundStack) {
  // stderr is swapped at descriptor 2 with dup/dup2, not only through stdio, so text that native
  // libraries write straight to the descriptor is captured too; the fflush calls keep buffered
  // stdio text on the right side of each swap.
  std::FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  std::fflush(stderr);
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  dup2(fileno(capture), 2);
  std::string text;
  const bool started = StartAudio(platform::kPortAudioLibraryName, &text);
  std::fflush(stderr);
  // stderr is restored before any assertion, so gtest's own messages go back to the terminal.
  dup2(saved, 2);
  close(saved);
  if (started) EndAudio();
  std::rewind(capture);
  std::string printed;
  for (int c; (c = std::fgetc(capture)) != EOF;) printed += static_cast<char>(c);
  std::fclose(capture);
  // A failure with AudioState 1 means the library could not be loaded, so there was nothing to
  // start and the test is skipped; other outcomes still have to print nothing.
  if (!started && AudioState == 1) GTEST_SKIP() << "no PortAudio here: " << text;
  EXPECT_EQ(printed, "");
}

// PortAudio loaded and initialised, as the start-up leaves it.
class WithPortAudio : public ::testing::Test {
 protected:
  // The fixture needs StartAudio to succeed and leave AudioState at 2, or the test is skipped;
  // hasOutput_ decides which of the tests below run on this machine.
  void SetUp() override {
    std::string text;
    if (!StartAudio(platform::kPortAudioLibraryName, &text)) {
      GTEST_SKIP() << "PortAudio is not usable here: " << text;
    }
    ASSERT_EQ(AudioState, 2);
    hasOutput_ = platform::PortAudio().Pa_GetDefaultOutputDevice() != paNoDevice;
  }
  void TearDown() override { EndAudio(); }

  bool hasOutput_ = false;
  ScriptedDialogs dialogs;
};

// The box text for a stream that does not open, with the numeric paInvalidDevice code appended.
const std::string kOpenError =
    "Chyba při otevření zvukového zařízení: " + std::to_string(paInvalidDevice);

TEST_F(WithPortAudio, WithoutAnOutputDeviceTheOpenErrorIsShown) {
  if (hasOutput_) GTEST_SKIP() << "this machine has a sound output";

  // The answer is scripted before the call, because the box is shown inside PlayMelody.
  dialogs.AnswerNext(ModalResult::mrCancel);
  PlayMelody({{40, 20}, {0, 20}}, true);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, kOpenError);
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbCancel);
  EXPECT_TRUE(IsMelodyStopped());

  // Both windows reach the player with a melody.
  TVyberZvukuForm form;
  ChooseSound(form, 0);
  Click(form, "PlayBtn");  // "Není": no melody, no box
  ChooseSound(form, 1);
  dialogs.AnswerNext(ModalResult::mrCancel);
  Click(form, "PlayBtn");
  TNotaForm editor;
  FillValidGrid(editor);
  dialogs.AnswerNext(ModalResult::mrCancel);
  Click(editor, "PlayBtn");
  // Three texts: one from the direct PlayMelody call above, one from the sound chooser and one
  // from the editor; index 0 adds none.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kOpenError, kOpenError, kOpenError}));
  EXPECT_TRUE(IsMelodyStopped());
}

TEST_F(WithPortAudio, PlaysUntilStoppedOrToTheEnd) {
  if (!hasOutput_) GTEST_SKIP() << "no sound output device on this machine";

  PlayMelody({{40, 20}, {0, 20}}, true);
  EXPECT_FALSE(IsMelodyStopped());
  PlayMelody({{40, 20}}, false);  // the same call stops it
  EXPECT_TRUE(IsMelodyStopped());

  PlayMelody({{16, 5}}, false);
  EXPECT_TRUE(WaitUntilStopped(3000)) << "a 50 ms melody did not end by itself";
  // The finished stream was closed, so the next one opens.
  PlayMelody({{16, 5}}, true);
  EXPECT_FALSE(IsMelodyStopped());
  StopMelody();
  EXPECT_TRUE(IsMelodyStopped());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// Each press of PlayBtn toggles the preview, and closing a window by reject() or accept() stops a
// melody that is still playing.
TEST_F(WithPortAudio, WindowsToggleThePreviewAndStopItWhenClosed) {
  if (!hasOutput_) GTEST_SKIP() << "no sound output device on this machine";

  TVyberZvukuForm form;
  ChooseSound(form, 1);  // "Obsazeno" repeats until stopped
  Click(form, "PlayBtn");
  EXPECT_FALSE(IsMelodyStopped());
  Click(form, "PlayBtn");
  EXPECT_TRUE(IsMelodyStopped());
  Click(form, "PlayBtn");
  form.reject();
  EXPECT_TRUE(IsMelodyStopped());

  TNotaForm editor;
  FillValidGrid(editor);
  // With OpakovatCB ticked the editor's melody is still playing when accept() is called, so the
  // stop comes from closing the window.
  Click(editor, "OpakovatCB");
  Click(editor, "PlayBtn");
  EXPECT_FALSE(IsMelodyStopped());
  editor.accept();
  EXPECT_TRUE(IsMelodyStopped());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
