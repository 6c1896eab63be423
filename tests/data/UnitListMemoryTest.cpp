// The memory opening a unit list takes at its peak, counted by this test
// program's allocator: the file's text, what is read from it and the list
// made, beside the file's size. A file of any shape opens in less than ten
// times its size.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "data/UnitListFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

// Bytes held right now, counted as malloc_usable_size of each block rather than the size asked
// for, so the count matches what the heap really reserves and Release can subtract the very same
// amount.
std::atomic<std::size_t> allocated{0};
// Highest value `allocated` has reached since the test last set it; the test resets it to the
// current count just before opening a file.
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t size) {
  // A request for zero bytes still gets a one-byte block, so operator new returns a distinct
  // non-null pointer as the language requires.
  void* block = std::malloc(size > 0 ? size : 1);
  if (block == nullptr) return nullptr;
  const std::size_t now = allocated += malloc_usable_size(block);
  // Raises `peak` only while `now` is above it. A failed compare_exchange_weak reloads `seen`, and
  // the loop stops once the stored peak is at least `now`, so concurrent allocations cannot lower
  // it.
  for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  return block;
}

void Release(void* block) {
  // Deleting null must do nothing, and null was never counted.
  if (block == nullptr) return;
  allocated -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

// Replacing the global operators sends every allocation in the test program, including gtest's and
// the code under test, through the counter.
void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
// The nothrow forms pass a failed malloc on as null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
// The size argument is ignored; the amount subtracted is read from the block itself, so it always
// equals what Allocate added.
void operator delete(void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block);
}

namespace {

constexpr double kMostTimesTheFile = 10.0;
// 3 MiB, that is 3,145,728 bytes, for each shape.
constexpr std::size_t kFileBytes = 3 * 1024 * 1024;

// Lines from `line` until the text holds `bytes`.
std::string Filled(std::string text, std::size_t bytes,
                   const std::function<std::string(int)>& line) {
  // Only whole calls of `line` are appended, so the text can exceed `bytes` by up to one call's
  // output. For this reason the test divides by the text's real size.
  for (int n = 0; text.size() < bytes; ++n) text += line(n);
  return text;
}

struct Shape {
  const char* name;
  std::string text;
  bool opens;  // else refused, which must not cost more either
};

std::vector<Shape> Shapes() {
  return {
      {"records of 2015 units, as the program writes them",
       Filled("", kFileBytes,
              [](int unit) {
                // One unit section holding 16384 numbered access records of four keys each, so a
                // single call adds a large block of text.
                std::string text = "[Zarizeni " + std::to_string(unit + 1) +
                                   "]\r\nTyp=50\r\nPocetPristupu=16384\r\n";
                for (int j = 0; j < 16384; ++j) {
                  const std::string n = std::to_string(j);
                  text += "P_Datum" + n + "=45123.3752314815\r\nP_Typ" + n + "=9\r\nP_ID" + n +
                          "=04A1B2C3D4\r\nP_Jmeno" + n + "=Zaměstnanec " + n + "\r\n";
                }
                return text;
              }),
       true},
      {"many small sections besides the units",
       Filled("[Zarizeni 1]\r\nTyp=39\r\n", kFileBytes,
              [](int n) { return "[S" + std::to_string(n) + "]\r\na=\r\n"; }),
       true},
      {"many short keys in a unit's section",
       Filled("[Zarizeni 1]\r\nTyp=50\r\nPocetKaret=1\r\n", kFileBytes,
              [](int n) { return "k" + std::to_string(n) + "=\r\n"; }),
       true},
      {"more unit sections than a list holds",
       Filled("", kFileBytes,
              [](int n) { return "[Zarizeni #" + std::to_string(n + 2) + " 1]\r\nT=\r\n"; }),
       false},
      {"one key over and over",
       Filled("[Zarizeni 1]\r\nTyp=47\r\n", kFileBytes, [](int) { return "K=1\r\n"; }), true},
  };
}

TEST(UnitListMemory, OpeningTakesLessThanTenTimesTheFileWhateverItsShape) {
  testing_support::TempFolder folder("unitlist-memory");
  testing_support::ScriptedDialogs dialogs;
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    const std::string path = folder.Write("list.seznam", shape.text);
    const double size = static_cast<double>(shape.text.size());
    // Emptying the list and releasing its buffer before `before` is read stops the previous
    // shape's list from being counted or from lending spare capacity to this one.
    UnitList.clear();
    UnitList.shrink_to_fit();
    dialogs.Clear();
    // The refused shape gets an mrOK answer queued for the dialog its refusal shows.
    if (!shape.opens) dialogs.AnswerNext(platform::ModalResult::mrOK);
    const std::size_t before = allocated;
    // The file text and path are already allocated by now, so `peak - before` counts only what
    // opening adds. For example, a rise of 6 MiB over a 3 MiB file gives 2.0.
    peak = before;
    EXPECT_EQ(OpenUnitListFile(path), shape.opens);
    const double times = static_cast<double>(peak - before) / size;
    EXPECT_LT(times, kMostTimesTheFile) << "peak " << (peak - before) << " bytes";
    // The ratio is printed for every shape, even a passing one.
    std::printf("%-45s %5.2f x its %zu bytes\n", shape.name, times, shape.text.size());
  }
  // Leaves the global list empty so the last shape's entries are freed before the program ends.
  UnitList.clear();
}

}  // namespace
