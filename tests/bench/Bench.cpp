// Timings of the program's heavy paths, each beside its target. Run by
// scripts/bench on a Release build; not part of the test suite.
//
//   gatel_bench <GatelReader> [--runs N] [--read-kb K]
//
// The binary also serves as the child processes it times: "bare" (a plain Qt
// window), "idle", "save <file>" and "open <file>".
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "app/Startup.h"
#include "data/UnitList.h"
#include "data/UnitListFile.h"
#include "comm/BusCommands.h"
#include "comm/Link.h"
#include "comm/UnitMemory.h"
#include "gatel/v2015/Gatel2015CardGrid.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v1/GatelCardGrid.h"
#include "gatel/v1/GatelUnit.h"
#include "platform/DateTime.h"
#include "platform/FtdiDriver.h"
#include "platform/VirtualClock.h"
#include "sim/Scenarios.h"
#include "sim/SimMemory.h"
#include "sim/SimUnit.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each card and each record is this size. The 2015 card count below and the record memory read in
// ReadRecordMemory are both measured in these units.
constexpr int kRecordBytes = 32;        // a record, and a card
// 16384 × 32 = 524288 bytes. That product is also the default and the ceiling of --read-kb in main
// (524288 / 1024 = 512).
constexpr int kRecordsPerUnit = 16384;  // a full 512 KB record memory
constexpr int kGen1Cards = 3500;        // the first generation's largest card list
// The number of 32-byte cards that fit from the card area's start to the end of the simulated
// FLASH. It is whole cards only, because the integer division drops any remainder.
constexpr int kCards2015 =              // the 2015 card area, to the end of its FLASH
    static_cast<int>((sim::kGatel2015FlashSize - sim::kGatel2015CardsAddress) / kRecordBytes);
// The save and open children each handle this many units. SaveOrOpen treats any other count after
// an open as a failure.
constexpr int kListUnits = 24;
// Transfer turns the bytes exchanged into line seconds as bytes × 10 / 57600. For example, 1024
// bytes take 10240 bits, or about 0.178 s.
constexpr double kLineBaud = 57600.0;
constexpr double kBitsPerByte = 10.0;

// Every figure is the median of this many runs. main lets --runs change it but never below 1, so
// Median always gets at least one value.
int runs = 5;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The vector is taken by value, so sorting leaves the caller's figures in their order. An odd
// count takes the middle value: {3, 1, 2} gives 2. An even count averages the two middle values:
// {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One line: the figure, its median, and the target it is held to.
void Report(const std::string& what, double value, const std::string& unit, double target,
            const std::string& targetText) {
  // A value exactly at the target still counts as ok. For example, 0.3 s against 0.2 s prints
  // "MISSED by 0.1 s (1.50x)".
  std::string verdict = "ok";
  if (value > target) {
    char by[64];
    std::snprintf(by, sizeof by, "MISSED by %.3g %s (%.2fx)", value - target, unit.c_str(),
                  value / target);
    verdict = by;
  }
  // Fixed column widths line up every Report and Info line into one table. The flush makes each
  // line appear as soon as its figure is known, even when stdout is a fully buffered pipe.
  std::printf("%-58s %10.4g %-3s  target %-22s %s\n", what.c_str(), value, unit.c_str(),
              targetText.c_str(), verdict.c_str());
  std::fflush(stdout);
}

// A figure the others are measured against.
void Info(const std::string& what, double value, const std::string& unit) {
  std::printf("%-58s %10.4g %s\n", what.c_str(), value, unit.c_str());
  std::fflush(stdout);
}

// ---- Child processes -------------------------------------------------------------------

struct ChildResult {
  // Measured from just before the fork to just after the child has been reaped, so it includes
  // exec and the child's start-up.
  double wallS = 0;
  // Taken from ru_maxrss, which Linux reports in kilobytes. Callers divide by 1024 to get MB.
  long maxRssKb = 0;
  // Everything the child wrote to its stdout. SaveOrOpen's timings reach the parent through this.
  std::string out;
};

// Forks, points the child's stdout at a pipe and runs args[0] with the extra environment. The
// parent collects the output, the wall time and the peak memory. Any failure to exit with 0 ends
// the whole benchmark with status 1, so no figure is ever built on a broken child.
ChildResult RunChild(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env) {
  int pipeFd[2];
  // Without a pipe there is no way to read the child's figures, so the benchmark stops at once.
  if (pipe(pipeFd) != 0) std::abort();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only the child's environment changes. The parent's own environment is left as it was for the
    // runs that follow.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    dup2(pipeFd[1], STDOUT_FILENO);
    // The child's stderr is discarded when /dev/null opens, so its messages cannot interleave with
    // the table.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    // Both pipe ends are closed once stdout has been duplicated onto the write end, so the child
    // holds only the one copy it writes through.
    close(pipeFd[0]);
    close(pipeFd[1]);
    std::vector<char*> argv;
    // execv wants non-const char pointers. The strings in `args` outlive the call, so the pointers
    // stay valid until exec replaces the process.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so args[0] must be a path. That is why callers pass the program
    // as given or this binary's own path from /proc/self/exe.
    execv(argv[0], argv.data());
    // Reached only if exec failed. _exit skips the copied stdio buffers and exit handlers, and
    // status 127 is then caught by the parent's status check.
    _exit(127);
  }
  // The parent must drop its write end. Otherwise read would never see end-of-file after the child
  // exits.
  close(pipeFd[1]);
  ChildResult result;
  char buffer[256];
  // The output is read to the end before waiting. A child whose output filled the pipe would
  // otherwise block while the parent waited for it.
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  // wait4 rather than waitpid, because it also returns the child's resource usage, which holds the
  // peak memory.
  wait4(pid, &status, 0, &usage);
  result.wallS = Seconds(Clock::now() - start);
  result.maxRssKb = usage.ru_maxrss;
  // A signal or a nonzero exit code, including 127 from a failed exec, stops the benchmark.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), status);
    std::exit(1);
  }
  return result;
}

// The baseline for StartUp: a QApplication and one shown 800×600 window. It returns without
// entering an event loop, so the child's time covers only start-up to the first show.
int BareWindow(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(800, 600);
  window.show();
  return 0;
}

// Builds an access record that differs with `i`. A multiplicative scramble of `i` gives `h`, and
// separate bit slices of `h` pick month 1–12, day 1–28, hour, minute and second. Capping days at
// 28 keeps every month valid. For example, i = 0 gives h = 0: 1 January, 00:00:00, ID
// "0000000000".
TPristup Record(int i) {
  TPristup p;
  p.TypZaznamu = i % 20;
  p.TypKarty = 48;
  p.Ctecka = i % 4;
  // Scattered over a year, so that a sort has work to do.
  const unsigned h = static_cast<unsigned>(i) * 2654435761u;
  p.Cas = *platform::TryEncodeDateTime(23, 1 + h % 12, 1 + (h >> 4) % 28, (h >> 9) % 24,
                                       (h >> 14) % 60, (h >> 20) % 60, 0);
  char id[16];
  // `h` fits in eight hex digits, so "%010X" always zero-pads it to ten characters within the
  // 16-byte buffer.
  std::snprintf(id, sizeof id, "%010X", h);
  p.ID = id;
  // Names repeat every 5000 records, so a name sort meets duplicates.
  p.Jmeno = "Zaměstnanec " + std::to_string(i % 5000);
  return p;
}

// Each card's ID is 0x1000000 + i in ten hex digits, unique per `i`. For example, i = 0 gives
// "0001000000". The name "Karta i" is also unique, so searching for the last card's name in Grids
// can only land on that card.
TKarta Card(int i) {
  TKarta k;
  k.Role = 0;
  k.TypKarty = 48;
  k.PlatnostOd = 480;
  k.PlatnostDo = 1020;
  k.Dny = 0x1F;
  char id[16];
  std::snprintf(id, sizeof id, "%010X", 0x1000000u + static_cast<unsigned>(i));
  k.ID = id;
  k.Jmeno = "Karta " + std::to_string(i);
  return k;
}

// Reserves first because the record lists built here reach 16384 entries.
std::vector<TPristup> Records(int count) {
  std::vector<TPristup> records;
  records.reserve(count);
  for (int i = 0; i < count; ++i) records.push_back(Record(i));
  return records;
}

std::vector<TKarta> Cards(int count) {
  std::vector<TKarta> cards;
  for (int i = 0; i < count; ++i) cards.push_back(Card(i));
  return cards;
}

// The resident set now, in MB.
double ResidentMb() {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    long size = 0;
    if (std::fscanf(statm, "%ld %ld", &size, &pages) != 2) pages = 0;
    std::fclose(statm);
  }
  return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Prints the seconds the save or open took (a save also the memory the list
// held before); the parent reads the peak memory.
int SaveOrOpen(const std::string& what, const std::string& path) {
  // The save child builds 24 units with 16384 records each (IDs 10 to 33). It notes the resident
  // memory, times only SaveUnitListFile, and prints "seconds heldMB". The open child times
  // OpenUnitListFile and also fails on a wrong unit count. A nonzero return makes RunChild end the
  // benchmark.
  if (what == "save") {
    for (int u = 0; u < kListUnits; ++u) {
      TSeznamZarizeni entry = NewAddedUnit(10 + u, dtGatel2015, "Vstup " + std::to_string(u));
      entry.Pristupy = Records(kRecordsPerUnit);
      UnitList.push_back(std::move(entry));
    }
    const double held = ResidentMb();
    const auto start = Clock::now();
    if (!SaveUnitListFile(path)) return 1;
    std::printf("%.6f %.3f\n", Seconds(Clock::now() - start), held);
  } else {
    const auto start = Clock::now();
    if (!OpenUnitListFile(path) || UnitList.size() != kListUnits) return 1;
    std::printf("%.6f\n", Seconds(Clock::now() - start));
  }
  return 0;
}

// ---- Figures -----------------------------------------------------------------------------

void StartUp(const std::string& self, const std::string& program) {
  // The program and the bare window alternate within each run, so any drift over the runs touches
  // both medians alike. The program's target is five times the bare window's median.
  std::vector<double> app, bare;
  for (int r = 0; r < runs; ++r) {
    app.push_back(RunChild({program}, {{"QT_QPA_PLATFORM", "offscreen"},
                                       {"GATELREADER_SIMULATOR", "empty"},
                                       {"GATELREADER_QUIT_AT_SHOW", "1"}})
                      .wallS);
    bare.push_back(RunChild({self, "bare"}, {{"QT_QPA_PLATFORM", "offscreen"}}).wallS);
  }
  const double a = Median(app), b = Median(bare);
  Report("start-up to the main window's first show", a, "s", 5 * b, "5 x bare window");
  Info("start-up of a bare Qt window, timed the same way", b, "s");
}

void UnitListFile() {
  // The directory is named with the process ID, so two benchmarks running at once do not share a
  // list file.
  const auto dir =
      std::filesystem::temp_directory_path() / ("gatel-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "list.seznam").string();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<double> save, open, saveMem, openMem, idleMem, heldMem;
  double size = 0;
  // Each run starts with an empty child whose peak memory is the baseline. Then the save child
  // writes the list file and the open child reads that same file back. Both peaks are later
  // reported less the baseline's median.
  for (int r = 0; r < runs; ++r) {
    idleMem.push_back(RunChild({self, "idle"}, {}).maxRssKb / 1024.0);
    const ChildResult s = RunChild({self, "save", path}, {});
    double seconds = 0, held = 0;
    // The save child must print both numbers. Otherwise its timing cannot be trusted and the
    // benchmark stops.
    if (std::sscanf(s.out.c_str(), "%lf %lf", &seconds, &held) != 2) std::exit(1);
    save.push_back(seconds);
    heldMem.push_back(held);
    saveMem.push_back(s.maxRssKb / 1024.0);
    // The file size from the last run sets the label and the memory targets: 3 × size for the save
    // and 10 × size for the open.
    size = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
    const ChildResult o = RunChild({self, "open", path}, {});
    open.push_back(std::atof(o.out.c_str()));
    openMem.push_back(o.maxRssKb / 1024.0);
  }
  std::filesystem::remove_all(dir);
  const double idle = Median(idleMem);
  char what[128];
  std::snprintf(what, sizeof what, "\".seznam\" of %d units, %.1f MB: save", kListUnits, size);
  Report(what, Median(save), "s", 3, "3 s");
  Report("  its peak memory less the idle process's", Median(saveMem) - idle, "MB", 3 * size,
         "3 x the file");
  Info("    of which the list held before saving, less idle", Median(heldMem) - idle, "MB");
  std::snprintf(what, sizeof what, "\".seznam\" of %d units, %.1f MB: open", kListUnits, size);
  Report(what, Median(open), "s", 3, "3 s");
  Report("  its peak memory less the idle process's", Median(openMem) - idle, "MB", 10 * size,
         "10 x the file");
}

// Notes the first paint of a view after it changed.
class PaintWatch : public QObject {
 public:
  // Set by the filter on any paint event. TimeToPaint clears it before each timed act.
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    // Returning false lets the paint go on to the view, so watching does not change what is drawn.
    return false;
  }
};

// The figure is worth nothing unless the view shows the whole list.
void ExpectRows(QAbstractItemView* view, int rows) {
  // The timing would flatter a view that showed fewer rows, so a short count stops the benchmark.
  if (view->model()->rowCount() != rows) {
    std::fprintf(stderr, "%s shows %d rows, not %d\n", qPrintable(view->objectName()),
                 view->model()->rowCount(), rows);
    std::exit(1);
  }
}

void Expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
  }
}

// The most entries a file may name, in 488 bytes: eight units with 65536
// cards and 65536 records each. Nearly all of it is the first touch of the
// entries' memory.
void TinyListOfTheMostEntries() {
  // Eight sections each declare 65536 cards and 65536 records. That is 8 × 131072 = 1048576
  // entries from text a few hundred bytes long.
  std::string text;
  for (int id = 1; id <= 8; ++id) {
    text += "[Zarizeni " + std::to_string(id) +
            "]\r\nTyp=50\r\nPocetKaret=65536\r\nPocetPristupu=65536\r\n";
  }
  std::vector<double> open;
  for (int r = 0; r < runs; ++r) {
    std::vector<TSeznamZarizeni> list;
    std::string reason;
    const auto start = Clock::now();
    const bool parsed = ParseUnitListFile(text, list, reason);
    open.push_back(Seconds(Clock::now() - start));
    // Only the last unit's card count is checked, alongside the unit count, as proof that the
    // parse was not cut short.
    Expect(parsed && list.size() == 8 && list.back().Karty.size() == 65536,
           "the tiny list was not opened whole");
  }
  char what[128];
  std::snprintf(what, sizeof what, "\".seznam\" of %zu bytes naming 1 048 576 entries: open",
                text.size());
  Report(what, Median(open), "s", 0.5, "0.5 s");
}

// Seconds from `act` to the next paint of `view`, the median of the runs;
// `before` runs untimed ahead of each.
double TimeToPaint(QAbstractItemView* view, const std::function<void()>& before,
                   const std::function<void()>& act) {
  // The filter sits on the viewport because that is the widget an item view paints.
  PaintWatch watch;
  view->viewport()->installEventFilter(&watch);
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    // `before` and the event pass that follows run untimed. Any paint they queue is handled before
    // the flag is cleared, so it cannot end the timing early.
    before();
    QApplication::processEvents();
    watch.painted = false;
    const auto start = Clock::now();
    act();
    // This forces a repaint even when `act` queued none, so the loop always has a paint to wait
    // for.
    view->viewport()->update();
    while (!watch.painted) {
      QApplication::processEvents();
      // A view that never paints ends the benchmark after 60 s instead of hanging the loop.
      if (Clock::now() - start > std::chrono::seconds(60)) {
        std::fprintf(stderr, "the view was never painted\n");
        std::exit(1);
      }
    }
    times.push_back(Seconds(Clock::now() - start));
  }
  view->viewport()->removeEventFilter(&watch);
  return Median(times);
}

template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (!child) {
    std::fprintf(stderr, "no %s\n", name);
    std::exit(1);
  }
  return child;
}

void ShowTab(QWidget* editor, const char* tab) {
  Child<QTabWidget>(editor, "PageControl1")->setCurrentWidget(Child<QWidget>(editor, tab));
  editor->show();
}

// The test data is built once. `use` replaces the unit list with a single entry at index 0
// (address 12), and every ShowUnitData(0) call reads that entry. Each step uses a 0.2 s target.
void Grids() {
  const std::vector<TPristup> records = Records(kRecordsPerUnit);
  const std::vector<TKarta> gen1Cards = Cards(kGen1Cards);
  const std::vector<TKarta> cards2015 = Cards(kCards2015);
  const auto use = [](std::int32_t typ, const std::vector<TPristup>& r,
                      const std::vector<TKarta>& k) {
    UnitList.clear();
    TSeznamZarizeni entry = NewAddedUnit(12, typ, "Vstup A");
    entry.Pristupy = r;
    entry.Karty = k;
    UnitList.push_back(std::move(entry));
  };
  const auto noop = [] {};
  const double limit = 0.2;
  const std::string target = "0.2 s";

  // The 2015 editor.
  QWidget* editor2015 = Gatel2015Form;
  auto* records2015 = Child<QTableView>(editor2015, "PristupSG");
  use(dtGatel2015, records, {});
  ShowTab(editor2015, "ZaznamySht");
  Report("2015 records tab, 16 384 records: filled",
         TimeToPaint(records2015, noop, [] { Gatel2015Form->ShowUnitData(0); }), "s", limit,
         target);
  ExpectRows(records2015, kRecordsPerUnit);
  // Before each run the record list is shown again untimed, so every header click sorts from the
  // same unsorted state.
  Report("  sorted by date",
         TimeToPaint(
             records2015, [] { Gatel2015Form->ShowRecordList(0); },
             [] { Gatel2015Form->PristupSGHeaderClick(0); }),
         "s", limit, target);
  Report("  sorted by ID",
         TimeToPaint(
             records2015, [] { Gatel2015Form->ShowRecordList(0); },
             [] { Gatel2015Form->PristupSGHeaderClick(3); }),
         "s", limit, target);
  const QAbstractItemModel* shown = records2015->model();
  // Column 3 of the first row must be below that of the last, which confirms the ID click gave an
  // ascending order.
  Expect(
      shown->index(0, 3).data().toString() < shown->index(kRecordsPerUnit - 1, 3).data().toString(),
      "the records were not sorted by ID");

  auto* cardGrid2015 = Child<QTableView>(editor2015, "KartySG");
  use(dtGatel2015, {}, cards2015);
  ShowTab(editor2015, "KartySht");
  Report("2015 card grid, " + std::to_string(kCards2015) + " cards: filled",
         TimeToPaint(cardGrid2015, noop, [] { Gatel2015Form->ShowUnitData(0); }), "s", limit,
         target);
  ExpectRows(cardGrid2015, kCards2015);
  const std::string lastName = cards2015.back().Jmeno;
  // From the first cell, as the search box starts on a freshly filled grid.
  Report(
      "  searched for the last card's name",
      TimeToPaint(
          cardGrid2015, [&] { cardGrid2015->setCurrentIndex(cardGrid2015->model()->index(0, 0)); },
          [&] { Gatel2015Form->CardGrid()->SearchFor(lastName); }),
      "s", limit, target);
  // The search must end on row kCards2015 for the figure to count.
  Expect(Gatel2015Form->CardGrid()->CurrentRow() == kCards2015,
         "the 2015 search missed the card");
  editor2015->hide();

  // The first-generation editor.
  QWidget* editor1 = GatelForm;
  auto* records1 = Child<QTableView>(editor1, "PristupSG");
  use(dtGatel, records, {});
  ShowTab(editor1, "ZaznamySht");
  Report("first-generation records grid, 16 384 records: filled",
         TimeToPaint(records1, noop, [] { GatelForm->ShowUnitData(0); }), "s", limit, target);
  ExpectRows(records1, kRecordsPerUnit);

  auto* cardGrid1 = Child<QTableView>(editor1, "KartySG");
  auto* search1 = Child<QLineEdit>(editor1, "SearchEdit");
  use(dtGatel, {}, gen1Cards);
  ShowTab(editor1, "KartySht");
  Report("first-generation card grid, 3 500 cards: filled",
         TimeToPaint(cardGrid1, noop, [] { GatelForm->ShowUnitData(0); }), "s", limit, target);
  ExpectRows(cardGrid1, kGen1Cards);
  const QString lastName1 = QString::fromStdString(gen1Cards.back().Jmeno);
  Report("  searched for the last card's name",
         TimeToPaint(
             cardGrid1,
             [&] {
               // The box is cleared with its signals blocked, so clearing it does not itself set
               // off the search being timed.
               search1->blockSignals(true);
               search1->clear();
               search1->blockSignals(false);
               // Select(1, 0) runs in the untimed step, so every search starts from the same grid
               // state.
               GatelForm->CardGrid()->Select(1, 0);
             },
             [&] { search1->setText(lastName1); }),
         "s", limit, target);
  Expect(GatelForm->CardGrid()->CurrentRow() == kGen1Cards, "the search missed the card");
  editor1->hide();
}

// Counts the bytes the PC reads from the devices.
class CountingFtdi : public platform::FtdiDriver {
 public:
  // Every call is forwarded to `inner_`, which must outlive this wrapper. Only Read adds anything:
  // it tallies the bytes.
  explicit CountingFtdi(platform::FtdiDriver& inner) : inner_(inner) {}
  std::uint64_t bytesRead = 0;

  platform::FtStatus CountDevices(std::uint32_t& count) override {
    return inner_.CountDevices(count);
  }
  platform::FtStatus DescriptionByIndex(std::uint32_t i, std::string& d) override {
    return inner_.DescriptionByIndex(i, d);
  }
  platform::FtStatus LocationByIndex(std::uint32_t i, std::uint32_t& l) override {
    return inner_.LocationByIndex(i, l);
  }
  platform::FtStatus OpenByLocation(std::uint32_t l, platform::FtHandle& h) override {
    return inner_.OpenByLocation(l, h);
  }
  platform::FtStatus Close(platform::FtHandle h) override { return inner_.Close(h); }
  platform::FtStatus Read(platform::FtHandle h, std::uint8_t* b, std::uint32_t c,
                          std::uint32_t& read) override {
    const platform::FtStatus status = inner_.Read(h, b, c, read);
    // The tally adds whatever the inner driver reported as read, whatever status it returned.
    bytesRead += read;
    return status;
  }
  platform::FtStatus Write(platform::FtHandle h, const std::uint8_t* b, std::uint32_t c,
                           std::uint32_t& w) override {
    return inner_.Write(h, b, c, w);
  }
  platform::FtStatus SetBaudRate(platform::FtHandle h, std::uint32_t b) override {
    return inner_.SetBaudRate(h, b);
  }
  platform::FtStatus SetDataCharacteristics(platform::FtHandle h, std::uint8_t b, std::uint8_t s,
                                            std::uint8_t p) override {
    return inner_.SetDataCharacteristics(h, b, s, p);
  }
  platform::FtStatus SetFlowControl(platform::FtHandle h, std::uint16_t m, std::uint8_t on,
                                    std::uint8_t off) override {
    return inner_.SetFlowControl(h, m, on, off);
  }
  platform::FtStatus Purge(platform::FtHandle h, std::uint32_t m) override {
    return inner_.Purge(h, m);
  }
  platform::FtStatus SetTimeouts(platform::FtHandle h, std::uint32_t r, std::uint32_t w) override {
    return inner_.SetTimeouts(h, r, w);
  }
  platform::FtStatus GetStatus(platform::FtHandle h, std::uint32_t& rx, std::uint32_t& tx,
                               std::uint32_t& e) override {
    return inner_.GetStatus(h, rx, tx, e);
  }

 private:
  platform::FtdiDriver& inner_;
};

struct ReadResult {
  // Process CPU time, which leaves out time spent waiting for answers.
  double cpuS = 0;
  double wallS = 0;
  std::uint64_t bytesBothWays = 0;
  // The total delay the simulated unit added before its answers: packets received × AnswerDelayMs
  // / 1000. For example, 1000 packets at 2 ms is 2 s.
  double answerDelaysS = 0;
};

double CpuSeconds() {
  timespec t{};
  // This clock counts only CPU time used by this process, so sleeping or waiting on the link adds
  // nothing.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A Gatel 2015 unit's record memory read block by block through the simulated
// configurator, on whichever clock is installed.
ReadResult ReadRecordMemory(int bytes) {
  // The counting driver is installed around the rig's driver before the link opens, so every read
  // during the transfer passes through it. The rig's own driver is put back at the end, and the
  // link is closed, so the next call starts fresh.
  sim::ConfiguratorRig rig;
  CountingFtdi counting(rig.ftdi.Driver());
  platform::SetFtdiDriver(&counting);
  constexpr std::uint8_t kUnit = 12;
  auto unit = sim::MakeUnit(dtGatel2015, kUnit);
  unit->Memory().ResizeRecords(static_cast<std::size_t>(kRecordsPerUnit) * kRecordBytes);
  auto& memory = unit->Memory().Bytes(sim::MemorySpace::Records);
  // The byte pattern i × 7 + 3 (mod 256) shifts from block to block. A block read from the wrong
  // place therefore fails the comparison below. For example, byte 37 holds 262 mod 256 = 6.
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
  rig.configurator->AddUnit(unit);
  if (OpenLink(cmConfigurator, sim::ConfiguratorRig::kLocation) != 0) std::exit(1);
  ConnectionMode = cmConfigurator;

  std::vector<std::uint8_t> read(static_cast<std::size_t>(bytes));
  ReadResult result;
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  const std::int32_t got = ReadUnitBlocksCmd23(kUnit, 0, bytes, kRecordBytes, 5, read);
  result.wallS = Seconds(Clock::now() - start);
  result.cpuS = CpuSeconds() - cpu;
  if (got != bytes || !std::equal(read.begin(), read.end(), memory.begin())) {
    std::fprintf(stderr, "the record memory was not read whole (%d of %d bytes)\n", got, bytes);
    std::exit(1);
  }
  // Bytes sent to the device plus bytes read from it. Transfer turns this total into line time.
  result.bytesBothWays = rig.device.Written().size() + counting.bytesRead;
  result.answerDelaysS =
      static_cast<double>(unit->Received().size()) * unit->AnswerDelayMs / 1000.0;
  CloseLink();
  ConnectionMode = cmNone;
  platform::SetFtdiDriver(&rig.ftdi.Driver());
  return result;
}

void Transfer(int wallReadBytes) {
  const int full = kRecordsPerUnit * kRecordBytes;
  std::vector<double> cpuPerKb, linePerKb;
  for (int r = 0; r < runs; ++r) {
    // The virtual clock lasts one run, so each full read of this loop runs on it.
    platform::ScopedVirtualClock clock;
    const ReadResult read = ReadRecordMemory(full);
    cpuPerKb.push_back(read.cpuS / (full / 1024.0));
    // Line time per KB: bytes × 10 / 57600, divided by 512 KB.
    linePerKb.push_back(read.bytesBothWays * kBitsPerByte / kLineBaud / (full / 1024.0));
  }
  const double line = Median(linePerKb);
  // The line time is in seconds, and 1 % of it in milliseconds is line × 1000 / 100, which is line
  // × 10. For example, 0.2 s of line time per KB allows 2 ms of CPU.
  Report("read of 512 KB records, virtual clock: CPU per KB", Median(cpuPerKb) * 1000, "ms",
         line * 10, "1 % of the line time");
  Info("  line time per KB at 57 600 Bd, both ways", line * 1000, "ms");

  std::vector<double> wall, own;
  for (int r = 0; r < runs; ++r) {
    const ReadResult read = ReadRecordMemory(wallReadBytes);
    wall.push_back(read.wallS);
    // The wall time minus the unit's own answer delays leaves the time the program spent waiting
    // on its own account.
    own.push_back(read.wallS - read.answerDelaysS);
  }
  const double w = Median(wall);
  char what[128];
  std::snprintf(what, sizeof what, "read of %d KB records, real clock: wall time",
                wallReadBytes / 1024);
  Info(what, w, "s");
  Report("  the program's own waiting (wall less answer delays)", Median(own), "s", w * 0.1,
         "10 % of the wall time");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "bare") return BareWindow(argc, argv);
  if (mode == "idle") return 0;
  if ((mode == "save" || mode == "open") && argc > 2) return SaveOrOpen(mode, argv[2]);

  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <GatelReader> [--runs N] [--read-kb K]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  int readKb = kRecordsPerUnit * kRecordBytes / 1024;
  // Options are read in name/value pairs from argv[2] on. Unknown names are skipped, and an option
  // left without a value at the end is ignored.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--read-kb") == 0) {
      // Clamped to 1–512 KB, the size of the record memory ReadRecordMemory fills.
      readKb = std::clamp(std::atoi(argv[i + 1]), 1, kRecordsPerUnit * kRecordBytes / 1024);
    }
  }
  std::printf("medians of %d runs\n", runs);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  StartUp(self, program);
  UnitListFile();
  TinyListOfTheMostEntries();
  Transfer(readKb * 1024);

  // The offscreen platform's notes would break up the table.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Only critical and fatal messages get through; all other Qt messages are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  // Set in this process before the QApplication is built, so the offscreen platform and the
  // simulator settings apply to it.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("GATELREADER_SIMULATOR", "empty", 1);
  QApplication application(argc, argv);
  std::string error;
  if (!SetUpSimulatorFromEnvironment(&error)) return 2;
  ProgramWindows windows = CreateProgramWindows({QStringLiteral("gatel_bench")});
  windows.mainForm->show();
  // The grid figures come last, after the program's windows exist and the main window is shown,
  // because they drive the editors inside this process.
  Grids();
  return 0;
}
