// The PN512 reader's service window against a simulated reader on a bench:
// the live lines, the output buttons, the reset, closing, the self-test log
// with its formats, and the help pages its lines name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512ServisUnit.h"
#include "cards/CteckaPN512Unit.h"
#include "comm/Configurator.h"
#include "controls/Leds.h"
#include "sim/SimConfigurator.h"
#include "sim/SimPn512Service.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;
using sim::SimPn512Service;

// The bus address shared by the simulated bench reader, its unit-list entry and the service
// window's UnitAddress; every helper in this fixture works on this one unit.
constexpr std::uint8_t kAddress = 42;
// The command byte that ConfigStarts looks for at packet offset 5; tests count these packets
// before and after an action to tell whether configuration mode was entered again.
constexpr std::uint8_t kStartConfig = 1;

// Adds the service window to the editor fixture, with helpers that find its controls by object
// name and read the requests the simulated reader received.
class CteckaPN512ServisTest
    : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 protected:
  void TearDown() override {
    // The service window is destroyed before the base teardown runs.
    servis.reset();
    ReaderEditorTest::TearDown();
  }
  void EditorMade() override {
    // Made alongside each editor and published through the global CteckaPN512ServisForm. The first
    // test opens a window through ServisBtn and afterwards checks servis->Timer1, so that button
    // opens this very object.
    servis = std::make_unique<TCteckaPN512ServisForm>();
    CteckaPN512ServisForm = servis.get();
  }

  // The reader on a bench: D1 wired to BEEP, the red LED connected to +
  // after two polls and the green one after one, a chip laid on it.
  std::shared_ptr<sim::SimUnit> BenchReader() {
    // The calls after this one set the bench state that BenchLog describes; a SelfTestCase::setUp
    // may change it afterwards.
    auto unit = Add(dtCteckaPN512, kAddress);
    SimPn512Service& bench = unit->Pn512Service();
    bench.SetLines(0x00, 0x10);
    bench.WireD1ToBeep(true);
    // With these poll counts, neither "Připojte LED… na +" line in BenchLog carries a dot.
    // LedLitAfterTwelvePolls sets LED 0 to twelve and gets one dot; LedsNeverLit connects neither
    // LED and gets ten.
    bench.ConnectLedAfter(0, 2);
    bench.ConnectLedAfter(1, 1);
    // The chip's id bytes come back on the last BenchLog line as "[DEADBEEF]", in upper-case hex
    // with no spaces.
    unit->CardReader()->LayChip(sim::SimChip::Mifare4k({0xDE, 0xAD, 0xBE, 0xEF}));
    return unit;
  }
  // Opens the editor on a list holding only the bench entry.
  void OpenList() { Open({NewAddedUnit(kAddress, dtCteckaPN512, "PN512")}); }
  // As the editor's "Servis" opens it, but not modal.
  void ShowServis() {
    servis->UnitAddress = kAddress;
    // Runs the tab-change handler by hand for the first tab, which is shown. As the first test
    // shows, that tab starts Timer1, which later tests stop, tick by hand or check.
    servis->PageControl1Change();
    servis->show();
    // Drops any boxes raised while opening, so each test's dialog checks see only what its own
    // steps raised.
    dialogs.Clear();
  }

  template <typename T>
  T* Child(const char* name) {
    // findChild searches all descendants by object name; a missing name records a non-fatal
    // failure that names it.
    T* control = servis->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Press(const char* name) { Child<QPushButton>(name)->click(); }
  QTabWidget* Tabs() { return Child<QTabWidget>("PageControl1"); }
  // A tick sets the status to "OK" and lit, or to "Error" and unlit.
  std::string Status() { return Child<TLEDLabel>("StatusLED")->Caption().toStdString(); }
  bool StatusLit() { return Child<TLEDLabel>("StatusLED")->Lit(); }
  // Command-12 requests the reader got: packet bytes 3 to the checksum.
  static std::vector<std::string> Requests(const sim::SimUnit& unit) {
    std::vector<std::string> seen;
    for (const sim::Packet& p : unit.Received()) {
      // Keeps packets of at least seven bytes whose byte 0 is 1 and byte 5 is 12. The slice runs
      // from byte 3 to the byte before the last, so an n-byte packet shows n−4 bytes: the poll "08
      // 00 0C 02 " comes from an 8-byte packet whose byte 7, the checksum, is dropped.
      if (p.size() > 6 && p[0] == 1 && p[5] == 12) {
        seen.push_back(testing_support::Hex(Bytes(p.begin() + 3, p.end() - 1)));
      }
    }
    return seen;
  }
  static unsigned ConfigStarts(const sim::SimUnit& unit) {
    unsigned n = 0;
    // Counts every received packet longer than five bytes whose byte 5 is kStartConfig, whatever
    // its byte 0; each comparison adds 0 or 1.
    for (const sim::Packet& p : unit.Received()) n += p.size() > 5 && p[5] == kStartConfig;
    return n;
  }

  std::unique_ptr<TCteckaPN512ServisForm> servis;
};

// ---- Opening, polling and the buttons ----------------------------------------------

TEST_F(CteckaPN512ServisTest, OpensFromTheEditorPollsTheLinesAndClosingResetsTheReader) {
  auto reader = BenchReader();
  // Replaces the bench lines. With these, the loop below expects exactly RLED, PiezoLED and BeepLL
  // lit after one tick.
  reader->Pn512Service().SetLines(0x05, 0x04);
  OpenList();
  // Counted before the window opens, because closing it must add exactly one reset.
  const unsigned resets = reader->ResetCount();
  bool seen = false;
  // The lambda runs while the window opened by ServisBtn is up, all before that click returns.
  // BitBtn1 at its end closes the window so the test can go on.
  NextDialog<TCteckaPN512ServisForm> act([&](TCteckaPN512ServisForm* window) {
    seen = true;
    EXPECT_EQ(window->UnitAddress, kAddress);
    // Opening alone has already put the reader into configuration mode and set the status, before
    // any tick.
    EXPECT_TRUE(reader->InConfigMode());
    EXPECT_EQ(Status(), "OK");
    EXPECT_TRUE(StatusLit());
    ASSERT_TRUE(window->Timer1->isActive());
    // The first tick comes after 1000 ms; running it shortens the interval to 300 ms for the ticks
    // that follow.
    EXPECT_EQ(window->Timer1->interval(), 1000);
    window->Timer1Timer();
    EXPECT_EQ(window->Timer1->interval(), 300);
    // Each tick asks for the line states with sub-command 2 and no parameters.
    EXPECT_EQ(Requests(*reader).back(), "08 00 0C 02 ");
    for (const char* name : {"RLED", "GLED", "PiezoLED", "D1LED", "ResetLED", "SCLKLED",
                             "MOSILED", "SSLED", "MISOLL", "IRQLL", "BeepLL", "PGCLL", "PGDLL"}) {
      const std::string led = name;
      EXPECT_EQ(Child<TLED>(name)->Lit(), led == "RLED" || led == "PiezoLED" || led == "BeepLL")
          << name;
    }
    // The second tab holds the self-test. Showing it stops the poll, and showing the first tab
    // starts it again.
    Tabs()->setCurrentIndex(1);
    EXPECT_FALSE(window->Timer1->isActive()) << "the Test tab stops the poll";
    Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(window->Timer1->isActive());
    Press("BitBtn1");
  });
  Click("ServisBtn");
  ASSERT_TRUE(seen);
  EXPECT_EQ(reader->ResetCount(), resets + 1);
  EXPECT_FALSE(servis->Timer1->isActive());
  // If any box came up while opening, polling or closing, the printed texts name it.
  EXPECT_TRUE(dialogs.Boxes().empty()) << testing::PrintToString(dialogs.Texts());
}

TEST_F(CteckaPN512ServisTest, OutputButtonsSendTheirRequestsAndWarnWithoutAnAnswer) {
  auto reader = BenchReader();
  OpenList();
  ShowServis();
  // These three ticks make up the parameter 0x85 of NastavButton's request, which the simulation
  // records as the one output setting it received.
  Child<QCheckBox>("LEDRCB")->setChecked(true);
  Child<QCheckBox>("PiezoCB")->setChecked(true);
  Child<QCheckBox>("SSCB")->setChecked(true);
  struct Case {
    const char* button;
    const char* request;  // length, sequence, 12, sub-command, parameters
  };
  // Sub-command 05 carries 51 for InitButton and 00 for DeInitBtn. 01 carries the outputs for
  // NastavButton, and 03 carries two bytes for BeepButton; the length byte grows by one for each
  // parameter.
  const Case cases[] = {
      {"InitButton", "09 00 0C 05 51 "},
      {"NastavButton", "09 00 0C 01 85 "},
      {"BeepButton", "0A 00 0C 03 28 C8 "},
      {"DeInitBtn", "09 00 0C 05 00 "},
  };
  for (const Case& c : cases) {
    // Stopped before each press, so the check after it shows that the press itself restarts the
    // poll.
    servis->Timer1->stop();
    Press(c.button);
    EXPECT_EQ(Requests(*reader).back(), c.request) << c.button;
    EXPECT_TRUE(servis->Timer1->isActive()) << c.button;
  }
  EXPECT_TRUE(dialogs.Boxes().empty()) << testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(reader->Pn512Service().OutputsSet(), Bytes{0x85});

  // From here on the reader ignores beep requests, so the next press gets no answer.
  reader->Pn512Service().Silence(SimPn512Service::kBeep);
  // Answers the expected warning so its modal box returns; the warning leaves the poll running.
  dialogs.AnswerNext(ModalResult::mrOK);
  Press("BeepButton");
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Nepodařilo se odeslat požadavek"});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  EXPECT_TRUE(servis->Timer1->isActive());
}

TEST_F(CteckaPN512ServisTest, AFailedPollShowsErrorAndEntersConfigurationModeOnce) {
  auto reader = BenchReader();
  OpenList();
  ShowServis();
  // A good tick comes first, so the status change below is caused by the failure alone.
  servis->Timer1Timer();
  EXPECT_EQ(Status(), "OK");
  reader->Pn512Service().Silence(SimPn512Service::kIoState);
  const unsigned starts = ConfigStarts(*reader);
  servis->Timer1Timer();
  EXPECT_EQ(Status(), "Error");
  EXPECT_FALSE(StatusLit());
  // One failed tick sends one configuration start; the poll keeps running and no box appears.
  EXPECT_EQ(ConfigStarts(*reader), starts + 1);
  EXPECT_TRUE(servis->Timer1->isActive());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(CteckaPN512ServisTest, AButtonCannotStartWhileATickWaitsForTheReader) {
  auto reader = BenchReader();
  OpenList();
  ShowServis();
  const unsigned starts = ConfigStarts(*reader);
  std::vector<bool> enabledDuringTick;
  // Scheduled 20 ms ahead on the simulated clock, so it runs while the Timer1Timer call below
  // waits for its answer.
  clock->ScheduleAt(clock->Now() + 20, [&] {
    // Seven buttons plus the tab bar give the eight flags compared below, all of which must be
    // false during the tick.
    for (const char* name : {"InitButton", "NastavButton", "DeInitBtn", "BeepButton", "ResetBtn",
                             "TestBtn", "BitBtn1"}) {
      enabledDuringTick.push_back(Child<QPushButton>(name)->isEnabled());
    }
    enabledDuringTick.push_back(Tabs()->tabBar()->isEnabled());
    // A press during the tick must send nothing: afterwards the only request seen is the tick's
    // poll.
    Press("InitButton");
    // The close is requested during the tick, but the window stays visible until the event loop
    // runs after the tick.
    servis->reject();
  });
  servis->Timer1Timer();
  EXPECT_EQ(enabledDuringTick, std::vector<bool>(8, false));
  EXPECT_EQ(Requests(*reader), std::vector<std::string>{"08 00 0C 02 "}) << "only the tick's request";
  EXPECT_EQ(Status(), "OK");
  // The tick got its answer, so no configuration start went out.
  EXPECT_EQ(ConfigStarts(*reader), starts);
  EXPECT_TRUE(Child<QPushButton>("InitButton")->isEnabled());
  // The close asked for during the tick comes after it.
  EXPECT_TRUE(servis->isVisible());
  QCoreApplication::processEvents();
  EXPECT_FALSE(servis->isVisible());
}

TEST_F(CteckaPN512ServisTest, ResetRestartsTheReaderAndEntersConfigurationModeAgain) {
  auto reader = BenchReader();
  OpenList();
  ShowServis();
  const unsigned resets = reader->ResetCount();
  const unsigned starts = ConfigStarts(*reader);
  // Stopped first, so the last check shows that the reset restarts the poll itself.
  servis->Timer1->stop();
  Press("ResetBtn");
  EXPECT_EQ(reader->ResetCount(), resets + 1);
  EXPECT_EQ(ConfigStarts(*reader), starts + 2);
  EXPECT_TRUE(reader->InConfigMode());
  EXPECT_EQ(Status(), "OK");
  EXPECT_TRUE(servis->Timer1->isActive());
}

TEST_F(CteckaPN512ServisTest, ALostLinkStopsThePollWithItsBoxAndClosingSendsNoReset) {
  auto reader = BenchReader();
  OpenList();
  ShowServis();
  const unsigned resets = reader->ResetCount();
  ftdi->Unplug(0x11);
  servis->Timer1Timer();  // the first exchange finds the device gone
  EXPECT_EQ(Status(), "Error");
  // The second failed tick raises the configurator's error box; answering it with Abort leaves the
  // poll stopped.
  dialogs.AnswerNext(ModalResult::mrAbort);
  servis->Timer1Timer();
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgConfiguratorUnusable});
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_FALSE(servis->Timer1->isActive());
  // With the link lost, closing the window sends no reset.
  Press("BitBtn1");
  EXPECT_EQ(reader->ResetCount(), resets);
}

TEST_F(CteckaPN512ServisTest, HelpOpensThePageOfTheShownTab) {
  BenchReader();
  OpenList();
  ShowServis();
  dialogs.AnswerNext(ModalResult::mrOK);
  // With no help file present, the box names the page it looked for: CteckaPN512/Servis/, then the
  // shown tab's caption, then .html.
  Press("HelpBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{
                                 "Není soubor s nápovědou:CteckaPN512/Servis/Vstupy a výstupy.html"});
  Tabs()->setCurrentIndex(1);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrOK);
  Press("HelpBtn");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Není soubor s nápovědou:CteckaPN512/Servis/Test.html"});
}

// ---- The self-test ------------------------------------------------------------------

// One piece of a log line in its format: N title, C failed request, I info,
// S failed result, K passed result.
struct Run {
  // The text of one stretch of equal formatting within a log line.
  std::string text;
  // One of the letters FormatOf returns, or '?' for a format that matches none of them.
  char format;
  bool operator==(const Run&) const = default;
};
using Line = std::vector<Run>;

// gtest prints a mismatched Run as its letter followed by its quoted text, for example K"[OK]".
void PrintTo(const Run& run, std::ostream* os) {
  *os << run.format << "\"" << run.text << "\"";
}

char FormatOf(const QTextCharFormat& f) {
  const QColor c = f.foreground().color();
  const bool bold = f.fontWeight() == QFont::Bold;
  const bool italic = f.fontItalic();
  if (c == QColor(0, 0, 255) && bold && !italic) return 'N';
  if (c == QColor(255, 0, 255) && !bold && italic) return 'C';
  if (c == QColor(0, 0, 0) && !bold && !italic) return 'I';
  if (c == QColor(255, 0, 0) && bold && !italic) return 'S';
  if (c == QColor(0, 128, 0) && bold && !italic) return 'K';
  return '?';
}

// Produces one Line per document block, in order; an empty block gives an empty Line, which
// matches BenchLog's tenth entry.
std::vector<Line> LogLines(const QPlainTextEdit* log) {
  std::vector<Line> lines;
  for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
    Line line;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const Run run{fragment.text().toStdString(), FormatOf(fragment.charFormat())};
      // Adjacent fragments of the same format merge into one Run, so the result does not depend on
      // how the text was split into fragments.
      if (!line.empty() && line.back().format == run.format) {
        line.back().text += run.text;
      } else {
        line.push_back(run);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<Line> BenchLog() {
  return {
      {{"Komunikace s PN512", 'N'}},
      {{"Verze PN512 = 0x82 ", 'I'}, {"[OK]", 'K'}},
      {{"Délka selftestu = 64 ", 'I'}, {"[OK]", 'K'}},
      {{"Výsledek selftestu = 0 ", 'I'}, {"[OK]", 'K'}},
      {{"Piezo", 'N'}},
      {{"Piezo ", 'I'}, {"[OK]", 'K'}},
      {{"D1 a komparátor", 'N'}},
      {{"Spojte D1/TX a BEEP : ", 'I'}, {"[OK]", 'K'}},
      {{"Test D1/TX a BEEP ", 'I'}, {"[OK]", 'K'}},
      {},
      {{"LED", 'N'}},
      {{"LED1 R v klidu ", 'I'}, {"[OK]", 'K'}},
      {{"Připojte LED1 R na + : ", 'I'}, {"[OK]", 'K'}},
      {{"LED2 G v klidu ", 'I'}, {"[OK]", 'K'}},
      {{"Připojte LED2 G na + : ", 'I'}, {"[OK]", 'K'}},
      {{"Reset ", 'I'}, {"[OK]", 'K'}},
      {{"Přiložte kartu : ", 'I'}, {"[DEADBEEF]", 'K'}},
  };
}

// Ten dots appear where a wait ran out: on the "Připojte" and "Přiložte kartu" lines ending in
// [Selhalo], and for ChipOfAnotherKind.
const std::string kTenDots = "..........";

struct SelfTestCase {
  const char* name;
  // Runs on the bench reader after BenchReader and before the editor opens.
  std::function<void(sim::SimUnit&)> setUp;
  // When true, the test answers the "Píplo piezo?" question with Yes; when false, no box may
  // appear at all.
  bool piezoAsked;
  // Lines of the bench log replaced, by index.
  std::vector<std::pair<std::size_t, Line>> changes;
};

// Names each row by its name in gtest's output.
void PrintTo(const SelfTestCase& c, std::ostream* os) {
  *os << c.name;
}

const SelfTestCase kSelfTests[] = {
    {"Bench", [](sim::SimUnit&) {}, true, {}},
    {"OtherVersion",
     [](sim::SimUnit& u) { u.Pn512Service().SetVersion(0x80, 64, 0); },
     true,
     {{1, {{"Verze PN512 = 0x80 ", 'I'}, {"[Chyba]", 'S'}}}}},
    {"SelfTestFailed",
     [](sim::SimUnit& u) { u.Pn512Service().SetVersion(0x82, 63, 5); },
     true,
     {{2, {{"Délka selftestu = 63 ", 'I'}, {"[Chyba]", 'S'}}},
      {3, {{"Výsledek selftestu = 5 ", 'I'}, {"[Chyba]", 'S'}}}}},
    {"UnansweredBeep",
     [](sim::SimUnit& u) { u.Pn512Service().Silence(SimPn512Service::kBeep); },
     false,
     {{5, {{"<Nepodařilo se odeslat požadavek>", 'C'}}}}},
    {"LedsNeverLit",
     [](sim::SimUnit& u) {
       // Replaces the whole service simulation with a default one, which drops the bench's lines
       // and LED connections. D1 is then wired to BEEP again, so only the LED lines change.
       u.Pn512Service() = SimPn512Service();
       u.Pn512Service().WireD1ToBeep(true);
     },
     true,
     {{12, {{"Připojte LED1 R na + : " + kTenDots, 'I'}, {"[Selhalo]", 'S'}}},
      {14, {{"Připojte LED2 G na + : " + kTenDots, 'I'}, {"[Selhalo]", 'S'}}}}},
    {"LedLitAfterTwelvePolls",
     [](sim::SimUnit& u) {
       // The same reset, with the red LED connected only after twelve polls; its line then shows a
       // single dot before [OK].
       u.Pn512Service() = SimPn512Service();
       u.Pn512Service().WireD1ToBeep(true);
       u.Pn512Service().ConnectLedAfter(0, 12);
       u.Pn512Service().ConnectLedAfter(1, 1);
     },
     true,
     {{12, {{"Připojte LED1 R na + : .", 'I'}, {"[OK]", 'K'}}}}},
    {"ReaderStopsAnsweringInTheLedPasses",
     [](sim::SimUnit& u) { u.Pn512Service().Silence(SimPn512Service::kIoState, 10); },
     true,
     {{12, {{"Připojte LED1 R na + : " + kTenDots, 'I'}, {"[Selhalo]", 'S'}}},
      {14, {{"Připojte LED2 G na + : " + kTenDots, 'I'}, {"[Selhalo]", 'S'}}}}},
    {"EncipheredChip",
     [](sim::SimUnit& u) {
       u.CardReader()->LayChip(sim::SimChip::Desfire({1, 2, 3, 4, 5, 6, 7}, {}, 1));
       u.CardReader()->SetChipReport(sim::Pn512ChipReport::Enciphered);
     },
     true,
     {{16, {{"Přiložte kartu : ", 'I'}, {"[Šifrované spojení]", 'S'}}}}},
    {"KeyExpired",
     [](sim::SimUnit& u) { u.CardReader()->SetChipReport(sim::Pn512ChipReport::KeyExpired); },
     true,
     {{16, {{"Přiložte kartu : ", 'I'}, {"[Šifrované spojení]", 'S'}}}}},
    {"RawChip",
     [](sim::SimUnit& u) {
       u.CardReader()->LayChip(sim::SimChip::Other(0, {0x12, 0xAB, 0x05}));
       u.CardReader()->SetChipReport(sim::Pn512ChipReport::Raw);
     },
     true,
     {{16, {{"Přiložte kartu : ", 'I'}, {"[12AB05]", 'K'}}}}},
    {"NoChip",
     [](sim::SimUnit& u) { u.SetPn512ChipAnswer(7, {12}); },
     true,
     {{16, {{"Přiložte kartu : " + kTenDots, 'I'}, {"[Selhalo]", 'S'}}}}},
    {"ChipIdPastItsPacket",
     [](sim::SimUnit& u) { u.SetPn512ChipAnswer(4, {20, 0x99, 0, 1, 0xAA, 0xBB}); },
     true,
     {{16, {{"Přiložte kartu : ", 'I'}, {"[Selhalo]", 'S'}}}}},
    {"ChipOfAnotherKind",
     [](sim::SimUnit& u) { u.SetPn512ChipAnswer(4, {5, 0x77, 1, 2, 3, 4}); },
     true,
     {{16, {{"Přiložte kartu : " + kTenDots, 'I'}, {"[Šifrované spojení]", 'S'}}}}},
};

class SelfTest : public CteckaPN512ServisTest,
                 public ::testing::WithParamInterface<SelfTestCase> {};

TEST_P(SelfTest, LogEqualsTheExpectedLinesInTheirFormats) {
  const SelfTestCase& c = GetParam();
  auto reader = BenchReader();
  // Applied before the editor and service window open, so the window meets the changed reader from
  // its first exchange.
  c.setUp(*reader);
  OpenList();
  ShowServis();
  // TestBtn sits on the second tab.
  Tabs()->setCurrentIndex(1);
  if (c.piezoAsked) dialogs.AnswerNext(ModalResult::mrYes);
  Press("TestBtn");

  std::vector<Line> expected = BenchLog();
  // Overwrites the bench log's lines at the row's indices with the row's lines.
  for (const auto& [index, line] : c.changes) expected[index] = line;
  EXPECT_EQ(LogLines(Child<QPlainTextEdit>("Vysledky")), expected);
  if (c.piezoAsked) {
    ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{"Píplo piezo?"});
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Confirmation);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
  } else {
    EXPECT_TRUE(dialogs.Boxes().empty());
  }
  EXPECT_TRUE(servis->isEnabled());
  EXPECT_FALSE(reader->Pn512Service().TakenOver()) << "the test leaves normal operation";
}

INSTANTIATE_TEST_SUITE_P(CteckaPN512Servis, SelfTest, ::testing::ValuesIn(kSelfTests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CteckaPN512ServisTest, ANoAtThePiezoAndARefusedStartAreLogged) {
  auto reader = BenchReader();
  OpenList();
  ShowServis();
  Tabs()->setCurrentIndex(1);
  dialogs.AnswerNext(ModalResult::mrNo);
  Press("TestBtn");
  EXPECT_EQ(LogLines(Child<QPlainTextEdit>("Vysledky"))[5],
            (Line{{"Piezo ", 'I'}, {"[Selhalo]", 'S'}}));

  // A silent reader refuses the start. The whole log is then this one C line, so each run starts
  // from an empty log.
  reader->SetFault(sim::SimBusUnit::Fault::Silent);
  dialogs.Clear();
  Press("TestBtn");
  EXPECT_EQ(LogLines(Child<QPlainTextEdit>("Vysledky")),
            (std::vector<Line>{{{"Nelze inicializovat jednotku - konec", 'C'}}}));
  EXPECT_TRUE(servis->isEnabled());
}

TEST_F(CteckaPN512ServisTest, AClickOnALogLineOpensThePageItNames) {
  auto reader = BenchReader();
  reader->Pn512Service().Silence(SimPn512Service::kBeep);
  OpenList();
  ShowServis();
  Tabs()->setCurrentIndex(1);
  Press("TestBtn");
  auto* log = Child<QPlainTextEdit>("Vysledky");
  struct Case {
    int line;
    const char* page;  // none: nothing opens
  };
  const Case cases[] = {
      {1, "Verze PN512"},
      {5, "Nepodařilo se odeslat požadavek"},
      {7, "Spojte D1/TX a BEEP"},
      {6, "D1 a komparátor"},
      {9, nullptr},
  };
  for (const Case& c : cases) {
    dialogs.Clear();
    // Puts the cursor at the start of the chosen block; VysledkyClick picks its page from that
    // line.
    QTextCursor cursor(log->document()->findBlockByNumber(c.line));
    log->setTextCursor(cursor);
    // A page that cannot be found raises one box, which is answered with OK.
    if (c.page) dialogs.AnswerNext(ModalResult::mrOK);
    servis->VysledkyClick();
    const std::vector<std::string> expected =
        c.page ? std::vector<std::string>{std::string("Není soubor s nápovědou:CteckaPN512/Servis/") +
                                          c.page + ".html"}
               : std::vector<std::string>{};
    EXPECT_EQ(dialogs.Texts(), expected) << c.line;
  }
}

// ---- On the default scenario ----------------------------------------------------

class CteckaPN512ServisScenarioTest : public ReaderScenarioTest {
 protected:
  void TearDown() override {
    // Both globals point at forms held on the test body's stack, so they are cleared before the
    // base teardown.
    CteckaPN512ServisForm = nullptr;
    CteckaPN512Form = nullptr;
    ReaderScenarioTest::TearDown();
  }
};

// The site's reader at 42 holds a DESFire chip that "Poslední ID čipu" finds
// at once; the self-test started from the editor's "Servis" names it too.
TEST_F(CteckaPN512ServisScenarioTest, TheSelfTestNamesTheChipOnTheSitesReader) {
  ASSERT_NO_FATAL_FAILURE(ConnectScenario());
  TCteckaPN512Form editor;
  CteckaPN512Form = &editor;
  TCteckaPN512ServisForm servis;
  CteckaPN512ServisForm = &servis;
  SiteLogin();
  // A single entry at kAddress, shown by RefreshUnitList and then selected so that ServisBtn acts
  // on it.
  UnitList = {NewAddedUnit(kAddress, dtCteckaPN512, "Vchod PN512")};
  form->RefreshUnitList();
  form->Vypis->setCurrentRow(0);
  form->VypisClick();
  // Drops the boxes raised while showing the entry, so only the piezo question is left to check.
  dialogs.Clear();

  std::vector<Line> log;
  NextDialog<TCteckaPN512ServisForm> act([&](TCteckaPN512ServisForm* window) {
    // Inside the window: switch to the second tab, queue Yes for the piezo question, run the
    // self-test, and keep the log before BitBtn1 closes the window.
    window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
    dialogs.AnswerNext(ModalResult::mrYes);
    window->findChild<QPushButton*>("TestBtn")->click();
    log = LogLines(window->findChild<QPlainTextEdit*>("Vysledky"));
    window->findChild<QPushButton*>("BitBtn1")->click();
  });
  editor.findChild<QPushButton*>("ServisBtn")->click();

  ASSERT_TRUE(act.Seen());
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Píplo piezo?"});
  ASSERT_FALSE(log.empty());
  // The last line names, in upper-case hex, the chip held by the scenario's reader at 42.
  EXPECT_EQ(log.back(), (Line{{"Přiložte kartu : ", 'I'}, {"[045A3182C26B80]", 'K'}}));
}

}  // namespace
