/*
 * Runs the three firmware-update routines (first generation, Gatel 2015 and configurator) against
 * a simulated boot loader that sits on a simulated FTDI device. Each test follows the same steps.
 * LoadFile builds the global hex images from a generated file. A Bench registers the loader and
 * opens the link the way the firmware command does. The test then calls the update routine and
 * checks the loader's flash, EEPROM and page log, the writes sent after the entry text, the
 * returned message and the progress calls. The failure tables pair an arrangement of the loader or
 * progress window with the exact message expected and with whether the leave byte was still sent.
 * The fixture resets the link globals before each test and frees the images after it, and a
 * virtual clock lets tests measure how long polling and waiting took.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HexFiles.h"
#include "LinkFixture.h"
#include "comm/DirectLinkUnit.h"
#include "comm/D2XXUnit.h"
#include "comm/FirmwareUnit.h"
#include "comm/IntelHex.h"
#include "comm/Link.h"
#include "platform/VirtualClock.h"
#include "sim/SimBootLoader.h"
#include "sim/SimFtdiDriver.h"
#include "support/RecordingProgress.h"
#include "support/ScopedSettings.h"
#include "support/ScriptedDialogs.h"

namespace comm_test {
namespace {

using sim::SimBootLoader;
using testing_support::ProgressCall;
using testing_support::RecordingProgress;

// kPreset is the message expected when the progress window reports a stop during a
// first-generation or Gatel 2015 update. kAbsent is expected whenever the loader answers
// kBootAbsent to the ready poll.
constexpr char kPreset[] = "Došlo k chybě při update firmwaru";
constexpr char kAbsent[] = "Bootloader není přítomen, proveďte update firmwaru pomocí ICD";

// The default entry text. It is seven bytes and always appears as the second write. AfterEntry
// splits the write log at its first occurrence.
const Bytes kEntry{'G', 't', 'B', 'o', 'o', 't', '!'};

// Builds an address write: byte 4, then the 32-bit address with the most significant byte first.
// For example, Address(0x800) gives {4, 0, 0, 8, 0}.
Bytes Address(std::uint32_t a) {
  return {4, std::uint8_t(a >> 24), std::uint8_t(a >> 16), std::uint8_t(a >> 8), std::uint8_t(a)};
}

// One device with its boot loader, opened as the firmware command opens it,
// with a progress window of its own.
struct Bench {
  // The protocol is spoken with the one simulated unit on the link, whatever
  // its address.
  const ForAnyUnit anyUnit;
  // The location where the simulated device is registered and where the link is opened, so
  // OpenLink finds exactly this loader.
  static constexpr std::uint32_t kLocation = 0x3101;

  // Registers the loader under its own description, then clears the handle and error text so
  // nothing left from an earlier link counts. It then opens the link as `kind` and records that
  // kind as the connection mode. EXPECT rather than ASSERT keeps a failed open from returning out
  // of a half-built constructor.
  Bench(std::shared_ptr<SimBootLoader> loader, std::int32_t kind) : boot(std::move(loader)) {
    usb = &ftdi->AddDevice(boot->Description(), kLocation, boot);
    FTHandle = 0;
    FTErrorText.clear();
    EXPECT_EQ(OpenLink(kind, kLocation), 0u);
    ConnectionMode = kind;
  }
  // Closes the link only if one is still open, then clears the mode so the next Bench or test
  // starts with no connection.
  ~Bench() {
    if (FTHandle != 0) CloseLink();
    ConnectionMode = cmNone;
  }

  // What the program wrote after the entry text, write by write.
  std::vector<Bytes> AfterEntry() const {
    // A reference to the device's own log, so the find below works on the live list without
    // copying it.
    const auto& writes = usb->Writes();
    // Finds the first write equal to the entry text. If it is missing, the test fails and an empty
    // list is returned, so callers that check sizes do not index past the end.
    const auto entry = std::find(writes.begin(), writes.end(), kEntry);
    EXPECT_NE(entry, writes.end());
    return entry == writes.end() ? std::vector<Bytes>{}
                                 : std::vector<Bytes>(entry + 1, writes.end());
  }
  // True only when the last write after the entry text is the single byte 255. The end-to-end
  // tests show that write is followed by the loader reaching State::Application. An empty tail, as
  // when the loader reports itself absent, gives false.
  bool Left() const {
    const auto writes = AfterEntry();
    return !writes.empty() && writes.back() == Bytes{255};
  }
  // Collects, in call order, each maximum set on Gauge1. For a first-generation run this gives
  // {100, 65, 257}: 100 polling tries, 65 flash pages, and 257 over the 256 EEPROM bytes.
  std::vector<std::int32_t> Maxima() const {
    std::vector<std::int32_t> maxima;
    for (const ProgressCall& call : progress.Calls()) {
      if (call.kind == ProgressCall::Kind::Max && call.bar == ProgressBar::Gauge1) {
        maxima.push_back(call.value);
      }
    }
    return maxima;
  }

  // Declared before boot and usb, so it outlives them during destruction. The destructor body
  // closes the link before any member goes away.
  sim::ScopedSimFtdi ftdi;
  std::shared_ptr<SimBootLoader> boot;
  // Points into the device list held by ftdi, so it stays valid only for as long as the Bench
  // lives.
  sim::SimFtdiDevice* usb = nullptr;
  // Records every progress call the update makes. StopAtCheck makes the window report a stop at
  // the given check.
  RecordingProgress progress;
};

// A way the device fails and what the routine then says.
struct Failure {
  // The label shown through SCOPED_TRACE, so a failing row can be told apart from the others.
  const char* what;
  // Applied to a fresh Bench before the update runs.
  std::function<void(Bench&)> arrange;
  // Compared exactly. An empty string means the update is expected to succeed.
  std::string message;
  // Defaults to false because most failures end before the 255 byte is written. It is true for the
  // wrong-type row and for the configurator's slow erase that still finishes in time.
  bool leavesBootLoader = false;
};

class FirmwareTest : public ::testing::Test {
 protected:
  // Each test starts without a link. WithoutALinkNothingIsSent depends on this.
  void SetUp() override { ResetLinkGlobals(); }
  void TearDown() override {
    // Drops the images that LoadFile built, so no image carries over into the next test.
    FreeHexImages();
    ConnectionMode = cmNone;
  }

  // Sets the target, writes the text to firmware.hex in the temp folder, and loads it into the
  // global images. A non-empty message fails the test, but an ASSERT inside a helper only returns
  // from the helper.
  void LoadFile(const FirmwareTarget& target, const std::string& text) {
    SetHexTarget(target);
    HexFileName = folder.Write("firmware.hex", text);
    std::string message;
    LoadHexFile(message);
    ASSERT_EQ(message, "");
  }

  // True only when both the flash and the image hold at least `to` bytes and the bytes in [from,
  // to) match. The size checks keep std::equal from reading past either end.
  bool FlashEqualsImage(const SimBootLoader& boot, std::size_t from, std::size_t to) {
    return boot.Flash().size() >= to && FlashImage.size() >= to &&
           std::equal(FlashImage.begin() + from, FlashImage.begin() + to,
                      boot.Flash().begin() + from);
  }

  // The tests read clock->Now() to check how much virtual time polling and waiting took.
  platform::ScopedVirtualClock clock;
  testing_support::ScriptedDialogs dialogs;
  HexFolder folder;
};

// --- first generation ---

TEST_F(FirmwareTest, GatelReceivesTheFileEndToEnd) {
  // The file puts 0x1000 flash bytes at 0 and 256 EEPROM bytes at 0xF00000. Eeprom() below shows
  // that the load routes the second part to EEPROM.
  const Bytes flash = RandomBytes(0x1000, 21);
  const Bytes eeprom = RandomBytes(256, 22);
  LoadFile(kFirmwareGatel, WithoutEnd(folder.Objcopy(flash, 0)) + folder.Objcopy(eeprom, 0xF00000));
  // The load found flash spanning 0 to 0x1000, which gives the 64 pages of 64 bytes counted below.
  ASSERT_EQ(HexLowest, 0u);
  ASSERT_EQ(HexFlashEnd, 0x1000u);
  Bench bench(SimBootLoader::Gatel(), cmGatelUsb);
  const SimBootLoader& boot = *bench.boot;

  std::string message = "unset";
  UpdateFirmwareGatel(message);
  EXPECT_EQ(message, "");

  EXPECT_TRUE(boot.Flash() == FlashImage);
  EXPECT_TRUE(std::equal(flash.begin(), flash.end(), boot.Flash().begin()));
  EXPECT_EQ(boot.Eeprom(), eeprom);
  // Pages 0 to 64: the end is a page of its own, all 0xFF.
  ASSERT_EQ(boot.Pages().size(), 65u);
  EXPECT_EQ(boot.Pages().back().offset, 0x1000u);
  EXPECT_EQ(boot.Pages().back().bytes, Bytes(64, 0xFF));
  // One EEPROM command is sent per byte, so 256 bytes give 256 commands.
  EXPECT_EQ(boot.Count(kBootCmdEeprom), 256u);
  EXPECT_EQ(boot.Ignored(), 0u);
  EXPECT_EQ(boot.GetState(), SimBootLoader::State::Application);

  const auto& writes = bench.usb->Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_BYTES(Bytes({0x17, 0x17}), writes[0]);
  EXPECT_BYTES(kEntry, writes[1]);
  // Purges are counted by the simulated device, independent of the write log.
  EXPECT_EQ(bench.usb->PurgeCount(), 4u);  // before and after the entry command
  const auto after = bench.AfterEntry();
  // The tail holds 325 writes. There is one command write, one address, 65 pages, a second
  // address, 256 EEPROM writes and the leave byte. That puts the EEPROM address at index 2 + 65 =
  // 67 and the first EEPROM write at index 68.
  ASSERT_EQ(after.size(), 1 + 1 + 65 + 1 + 256 + 1u);
  EXPECT_BYTES(Bytes({3}), after[0]);
  EXPECT_BYTES(Address(0), after[1]);
  // Each page write is one byte longer than the 64-byte page.
  EXPECT_EQ(after[2].size(), 65u);
  EXPECT_BYTES(Address(0), after[67]);
  EXPECT_BYTES(Bytes({8, eeprom[0]}), after[68]);
  EXPECT_BYTES(Bytes({255}), after.back());

  EXPECT_EQ(bench.progress.Texts(),
            (std::vector<std::string>{"Aktivuji bootloader", "Zapisuji nový firmware"}));
  EXPECT_FALSE(bench.progress.BarVisible(ProgressBar::Gauge2));
  EXPECT_EQ(bench.Maxima(), (std::vector<std::int32_t>{100, 65, 257}));
}

// The flash data is 0x345 bytes starting at 0x4C0, which is page 19 at 64 bytes per page, and the
// file has no EEPROM part.
TEST_F(FirmwareTest, GatelWithoutEepromDataStillSendsTheEepromAddress) {
  const Bytes flash = RandomBytes(0x345, 23);
  LoadFile(kFirmwareGatel, folder.Objcopy(flash, 0x4C0));
  Bench bench(SimBootLoader::Gatel(), cmGatelUsb);

  std::string message;
  UpdateFirmwareGatel(message);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(bench.boot->Flash() == FlashImage);
  // Pages start at the data's first address, not at 0.
  EXPECT_EQ(bench.boot->Pages().front().offset, 0x4C0u);
  EXPECT_EQ(bench.boot->Count(kBootCmdEeprom), 0u);
  const auto after = bench.AfterEntry();
  ASSERT_GE(after.size(), 2u);
  // The second-to-last write is still the EEPROM address write, here 0x7FFFFFFF. Only the leave
  // byte follows it.
  EXPECT_BYTES(Address(0x7FFFFFFF), after[after.size() - 2]);
  // The EEPROM bar used to get a maximum of about minus two thousand million.
  EXPECT_EQ(bench.Maxima().back(), 0);
}

// The EEPROM data starts at 0xF00010, so the EEPROM offset begins at 0x10. The page-3 failure
// therefore names 0x0000C0 (3 × 64), and the EEPROM-byte-5 failure names 0x15 (0x10 + 5).
TEST_F(FirmwareTest, GatelFailuresAreReported) {
  const Bytes flash = RandomBytes(0x1000, 24);
  LoadFile(kFirmwareGatel,
           WithoutEnd(folder.Objcopy(flash, 0)) + folder.Objcopy(RandomBytes(16, 25), 0xF00010));
  const Failure failures[] = {
      {"no boot loader", [](Bench& b) { b.boot->SetReadyAnswer(kBootAbsent); }, kAbsent},
      {"no ready byte", [](Bench& b) { b.boot->SetReadyAnswer(std::nullopt); },
       "Bootloader neodpovídá"},
      {"wrong ready byte", [](Bench& b) { b.boot->SetReadyAnswer(2); },
       "Bootloader odpověděl chybně"},
      {"no type", [](Bench& b) { b.boot->FallSilentAt(kBootCmdType); }, "Bootloader nehlásí typ"},
      {"wrong type", [](Bench& b) { b.boot->SetTypeText(kBootTypeGatel2015); },
       "Zařízení není \"Zadaverovo dadaza 2011\", odpověď:Zorerizado vozire 2015", true},
      {"page 3 unanswered", [](Bench& b) { b.boot->FallSilentAt(kBootCmdPage, 3); },
       "Gatel neodpovídá při programování na adrese 0x0000C0"},
      {"page 2 refused", [](Bench& b) { b.boot->AnswerWrongly(kBootCmdPage, 2, 0); },
       "Chybná odpověď při zápisu do paměti:5"},
      {"EEPROM byte 5 unanswered", [](Bench& b) { b.boot->FallSilentAt(kBootCmdEeprom, 5); },
       "Gatel neodpovídá při programování EEPROM na adrese 0x15"},
      {"EEPROM byte refused", [](Bench& b) { b.boot->AnswerWrongly(kBootCmdEeprom, 0, 9); },
       "Chybná odpověď při zápisu do paměti:8"},
      {"stopped while waking",
       [](Bench& b) {
         b.boot->SetReadyAnswer(std::nullopt);
         b.progress.StopAtCheck(3);
       },
       kPreset},
      {"stopped while writing", [](Bench& b) { b.progress.StopAtCheck(4); }, kPreset},
  };
  // Every row gets a fresh Bench and loader, so no arrangement leaks into the next row. Only the
  // wrong-type row expects the leave byte.
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    Bench bench(SimBootLoader::Gatel(), cmGatelUsb);
    f.arrange(bench);
    std::string message;
    UpdateFirmwareGatel(message);
    EXPECT_EQ(message, f.message);
    EXPECT_EQ(bench.Left(), f.leavesBootLoader);
  }
  {
    // When the loader reports itself absent, no command follows the entry text.
    SCOPED_TRACE("absent boot loader: nothing more is sent");
    Bench bench(SimBootLoader::Gatel(), cmGatelUsb);
    bench.boot->SetReadyAnswer(kBootAbsent);
    std::string message;
    UpdateFirmwareGatel(message);
    EXPECT_TRUE(bench.AfterEntry().empty());
  }
}

// A BootEntryText under [Firmware] replaces the entry text only when it has the seven-byte length
// of the default.
TEST_F(FirmwareTest, EntryTextComesFromTheFirmwareSettings) {
  LoadFile(kFirmwareGatel, folder.Objcopy(RandomBytes(0x100, 26), 0));
  {
    testing_support::ScopedSettings settings("[Firmware]\r\nBootEntryText=Wake-Up\r\n");
    Bench bench(SimBootLoader::Gatel(), cmGatelUsb);
    std::string message;
    UpdateFirmwareGatel(message);
    EXPECT_EQ(message, "") << "the simulated boot loader waits for the same text";
    ASSERT_GE(bench.usb->Writes().size(), 2u);
    EXPECT_BYTES(Bytes({'W', 'a', 'k', 'e', '-', 'U', 'p'}), bench.usb->Writes()[1]);
  }
  {
    // "Wake" is four bytes long, so it is ignored and kEntry is sent.
    testing_support::ScopedSettings settings("[Firmware]\r\nBootEntryText=Wake\r\n");
    Bench bench(SimBootLoader::Gatel(), cmGatelUsb);
    std::string message;
    UpdateFirmwareGatel(message);
    EXPECT_EQ(message, "");
    ASSERT_GE(bench.usb->Writes().size(), 2u);
    EXPECT_BYTES(kEntry, bench.usb->Writes()[1]) << "a text of another length is passed over";
  }
}

// No Bench exists, so no device is registered and no link is open. Each routine fails before
// writing and returns its own not-found message, and both Gatel routines give the same one.
TEST_F(FirmwareTest, WithoutALinkNothingIsSent) {
  std::string message;
  UpdateFirmwareGatel(message);
  EXPECT_EQ(message, "FT nebyl nalezen (FT232)");
  UpdateFirmwareGatel2015(message);
  EXPECT_EQ(message, "FT nebyl nalezen (FT232)");
  UpdateFirmwareConfigurator(kBootTypeConfiguratorV2, message);
  EXPECT_EQ(message, "Konfigurátor nebyl nalezen (FT232)");
}

// The loader never answers the ready poll. Gauge1 is first shown at 0 and then counts down from
// tries − 1 to 0. For 40 tries that is 41 positions: 0, 39, 38, …, 0. The clock must advance by at
// least tries × 100, which is 4000 for the Gatel 2015 routine.
TEST_F(FirmwareTest, PollingCountsDownTheTries) {
  struct Case {
    std::function<void(std::string&)> update;
    std::shared_ptr<SimBootLoader> boot;
    std::int32_t kind;
    std::int32_t tries;
  };
  for (const Case& c :
       {Case{UpdateFirmwareGatel, SimBootLoader::Gatel(), cmGatelUsb, 100},
        Case{UpdateFirmwareGatel2015, SimBootLoader::Gatel2015(), cmGatel2015Usb, 40}}) {
    // Each Case builds its own loader through the factory, so the two runs share no simulated
    // state.
    Bench bench(c.boot, c.kind);
    bench.boot->SetReadyAnswer(std::nullopt);
    const std::uint32_t start = clock->Now();
    std::string message;
    c.update(message);
    EXPECT_EQ(message, "Bootloader neodpovídá");
    std::vector<std::int32_t> expected{0};  // the bar as it is shown
    for (std::int32_t left = c.tries - 1; left >= 0; --left) expected.push_back(left);
    EXPECT_EQ(bench.progress.Positions(ProgressBar::Gauge1), expected);
    EXPECT_GE(clock->Now() - start, std::uint32_t(c.tries) * 100);
  }
}

// --- Gatel 2015 ---

TEST_F(FirmwareTest, Gatel2015ReceivesTheFileEndToEnd) {
  // The flash is 0x3000 bytes at 0. Pages hold 256 bytes, and a page's address is half its byte
  // offset. For example, page 17 sits at offset 4352 and address 2176.
  const Bytes flash = RandomBytes(0x3000, 31);
  LoadFile(kFirmwareGatel2015, folder.Objcopy(flash, 0));
  Bench bench(SimBootLoader::Gatel2015(), cmGatel2015Usb);
  const SimBootLoader& boot = *bench.boot;

  std::string message = "unset";
  UpdateFirmwareGatel2015(message);
  EXPECT_EQ(message, "");

  // The boot loader keeps the words below 0x800 (image bytes below 0x1000):
  // page 17 goes first, page 16 last; the range ends with the file's data.
  ASSERT_EQ(boot.Pages().size(), 32u);
  EXPECT_EQ(boot.Pages().front().offset, 17u * 256);
  EXPECT_EQ(boot.Pages().front().address, 17u * 128);
  EXPECT_EQ(boot.Pages()[30].offset, 47u * 256);
  EXPECT_EQ(boot.Pages().back().offset, 16u * 256);
  EXPECT_EQ(boot.Pages().back().address, 0x800u);
  EXPECT_TRUE(FlashEqualsImage(boot, 0x1000, 0x3000));
  EXPECT_TRUE(std::equal(flash.begin() + 0x1000, flash.end(), boot.Flash().begin() + 0x1000));
  // Image bytes below 0x1000 are never sent, so the simulated flash keeps 0xFF there.
  EXPECT_TRUE(std::all_of(boot.Flash().begin(), boot.Flash().begin() + 0x1000,
                          [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(boot.GetState(), SimBootLoader::State::Application);

  const auto& writes = bench.usb->Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_BYTES(Bytes({1, 1, 255, 7, 0, 11, 19}), writes[0]);
  EXPECT_BYTES(kEntry, writes[1]);
  const auto after = bench.AfterEntry();
  // The tail holds 37 writes. There are three writes before the pages: the two one-byte commands
  // and the address of page 17. Then come 31 pages, then the address 0x800 and the start page,
  // then the leave byte.
  ASSERT_EQ(after.size(), 3 + 31 + 2 + 1u);
  EXPECT_BYTES(Bytes({3}), after[0]);
  EXPECT_BYTES(Bytes({2}), after[1]);
  EXPECT_BYTES(Address(17 * 128), after[2]);
  // Each page write is 257 bytes long, one more than the 256-byte page.
  EXPECT_EQ(after[3].size(), 257u);
  EXPECT_BYTES(Address(0x800), after[after.size() - 3]);
  EXPECT_BYTES(Bytes({255}), after.back());

  EXPECT_EQ(bench.Maxima(), (std::vector<std::int32_t>{40, 30}));
  EXPECT_EQ(bench.progress.Position(ProgressBar::Gauge1), 30);
}

// The range compared the file's byte addresses with the loader's word
// addresses: a file whose data lay only at 0x1800-0x2FFF got no byte of it
// written and was reported done.
TEST_F(FirmwareTest, Gatel2015WritesEveryByteInsideTheLoadersRange) {
  // The data covers 0x1800 to 0x2FFF, which is pages 24 to 47. Page 25 is written first and page
  // 24, at address 24 × 128, is written last.
  const Bytes flash = RandomBytes(0x1800, 34);
  LoadFile(kFirmwareGatel2015, folder.Objcopy(flash, 0x1800));
  Bench bench(SimBootLoader::Gatel2015(), cmGatel2015Usb);
  std::string message = "unset";
  UpdateFirmwareGatel2015(message);
  EXPECT_EQ(message, "");
  const SimBootLoader& boot = *bench.boot;
  ASSERT_GE(boot.Flash().size(), 0x3000u);
  EXPECT_TRUE(std::equal(flash.begin(), flash.end(), boot.Flash().begin() + 0x1800));
  ASSERT_EQ(boot.Pages().size(), 24u);
  EXPECT_EQ(boot.Pages().front().offset, 25u * 256);
  EXPECT_EQ(boot.Pages().back().offset, 24u * 256);
  EXPECT_EQ(boot.Pages().back().address, 24u * 128);

  // A loader whose range ends inside the data gets the data up to its last word.
  Bench shorter(SimBootLoader::Gatel2015(), cmGatel2015Usb);
  // The loader's range ends at word 0x10FF. Only 0xA00 bytes of data, from 0x1800 to 0x21FF, fall
  // inside it.
  shorter.boot->SetMemoryInfo(256, 0x800, 0x10FF);  // last byte 0x21FF
  UpdateFirmwareGatel2015(message);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 0xA00,
                         shorter.boot->Flash().begin() + 0x1800));
  std::uint32_t end = 0;
  // The highest page end must be 0x2200, one past the loader's last byte.
  for (const auto& page : shorter.boot->Pages()) end = std::max(end, page.offset + 256);
  EXPECT_EQ(end, 0x2200u);
}

// A boot loader reporting more memory than the image holds gets no page
// from beyond the file's data.
TEST_F(FirmwareTest, Gatel2015PagesStayInsideTheImage) {
  // The image ends at 0x2A000, while the loader reports words up to 0x1FFFF. Pages stop where the
  // image ends, and everything from byte 0x1000 up must match.
  LoadFile(kFirmwareGatel2015, folder.Objcopy(RandomBytes(0x2A000, 32), 0));
  Bench bench(SimBootLoader::Gatel2015(0x2B000), cmGatel2015Usb);
  bench.boot->SetMemoryInfo(256, 0x800, 0x1FFFF);

  std::string message;
  UpdateFirmwareGatel2015(message);
  EXPECT_EQ(message, "");
  std::uint32_t end = 0;
  for (const auto& page : bench.boot->Pages()) end = std::max(end, page.offset + 256);
  EXPECT_EQ(end, 0x2A000u);
  EXPECT_TRUE(FlashEqualsImage(*bench.boot, 0x1000, 0x2A000));
}

TEST_F(FirmwareTest, Gatel2015RefusesAFileWithNoDataInsideTheLoadersRange) {
  // The data sits at 0x400 to 0xBFF, entirely below byte 0x1000, which is word 0x800. No page
  // falls inside the range, yet the leave byte is still sent.
  LoadFile(kFirmwareGatel2015, folder.Objcopy(RandomBytes(0x800, 35), 0x400));
  Bench bench(SimBootLoader::Gatel2015(), cmGatel2015Usb);
  std::string message;
  UpdateFirmwareGatel2015(message);
  EXPECT_EQ(message, "Žádný záznam v HEX souboru");
  EXPECT_TRUE(bench.boot->Pages().empty());
  EXPECT_TRUE(bench.Left()) << "nothing was written, the application runs on";
}

// The messages give byte offsets. The first page written is page 17, at 0x001100 (17 × 256). The
// 32nd page command, index 31, carries start page 16 at 0x001000. A loader reporting a block size
// of 128 is refused.
TEST_F(FirmwareTest, Gatel2015FailuresAreReported) {
  LoadFile(kFirmwareGatel2015, folder.Objcopy(RandomBytes(0x3000, 33), 0));
  const Failure failures[] = {
      {"no boot loader", [](Bench& b) { b.boot->SetReadyAnswer(kBootAbsent); }, kAbsent},
      {"wrong ready byte", [](Bench& b) { b.boot->SetReadyAnswer(0); },
       "Bootloader odpověděl chybně"},
      {"no type", [](Bench& b) { b.boot->FallSilentAt(kBootCmdType); }, "Bootloader nehlásí typ"},
      {"wrong type", [](Bench& b) { b.boot->SetTypeText(kBootTypeGatel); },
       "Zařízení není \"Zorerizado vozire 2015\", odpověď:Zadaverovo dadaza 2011", true},
      {"no memory information", [](Bench& b) { b.boot->FallSilentAt(kBootCmdMemoryInfo); },
       "Bootloader nehlásí informace o paměti"},
      {"block size 128", [](Bench& b) { b.boot->SetMemoryInfo(128, 0x800, 0x157FF); },
       "Bootloader hlásí chybnou informace o paměti BS=0x80"},
      {"first page unanswered", [](Bench& b) { b.boot->FallSilentAt(kBootCmdPage, 0); },
       "Gatel neodpovídá při programování na adrese 0x001100"},
      {"start page unanswered", [](Bench& b) { b.boot->FallSilentAt(kBootCmdPage, 31); },
       "Gatel neodpovídá při programování na adrese 0x001000"},
      {"start page refused", [](Bench& b) { b.boot->AnswerWrongly(kBootCmdPage, 31, 0); },
       "Chybná odpověď při zápisu do paměti:5"},
      {"stopped while writing", [](Bench& b) { b.progress.StopAtCheck(3); }, kPreset},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    Bench bench(SimBootLoader::Gatel2015(), cmGatel2015Usb);
    f.arrange(bench);
    std::string message;
    UpdateFirmwareGatel2015(message);
    EXPECT_EQ(message, f.message);
    EXPECT_EQ(bench.Left(), f.leavesBootLoader);
  }
  {
    // When the upload is stopped at the third check, only pages 17 and 18 have gone out. Start
    // page 16 is never written.
    SCOPED_TRACE("a stopped upload does not write the start page");
    Bench bench(SimBootLoader::Gatel2015(), cmGatel2015Usb);
    bench.progress.StopAtCheck(3);
    std::string message;
    UpdateFirmwareGatel2015(message);
    EXPECT_EQ(bench.boot->Pages().size(), 2u);
    EXPECT_EQ(bench.boot->Pages().back().offset, 18u * 256);
  }
}

// --- configurator ---

TEST_F(FirmwareTest, ConfiguratorReceivesTheFileEndToEnd) {
  struct Case {
    int model;
    const FirmwareTarget* target;
  };
  // Both models run the same file layout. The seeds, 41 and 42, differ per model.
  for (const Case c : {Case{1, &kFirmwareConfiguratorV1}, Case{2, &kFirmwareConfiguratorV2}}) {
    SCOPED_TRACE(c.model);
    // 0x2345 bytes starting at 0x100 span 64-byte pages 4 through 145, which is 142 pages.
    const Bytes flash = RandomBytes(0x2345, 40 + c.model);
    LoadFile(*c.target, WithoutEnd(folder.Objcopy(flash, 0x100)) +
                            folder.Objcopy(RandomBytes(32, 43), 0xF00000));
    Bench bench(SimBootLoader::Configurator(c.model), cmConfigurator);
    const SimBootLoader& boot = *bench.boot;

    std::string message = "unset";
    UpdateFirmwareConfigurator(c.target->expectedType, message);
    EXPECT_EQ(message, "");

    EXPECT_TRUE(boot.Flash() == FlashImage);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), boot.Flash().begin() + 0x100));
    EXPECT_EQ(boot.Count(kBootCmdErase), 1u);
    // The 32 bytes placed at 0xF00000 never reach the loader.
    EXPECT_EQ(boot.Ignored(), 0u);  // no EEPROM bytes
    EXPECT_EQ(boot.Pages().size(), 142u);
    EXPECT_EQ(boot.GetState(), SimBootLoader::State::Application);

    const auto& writes = bench.usb->Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_BYTES(Bytes({0, 2}), writes[0]);
    EXPECT_BYTES(kEntry, writes[1]);
    EXPECT_EQ(bench.usb->PurgeCount(), 4u);
    const auto after = bench.AfterEntry();
    // Two one-byte commands and one address come before the pages. There is a single erase and no
    // EEPROM address write.
    ASSERT_EQ(after.size(), 3 + 142 + 1u);
    EXPECT_BYTES(Bytes({3}), after[0]);
    EXPECT_BYTES(Bytes({7}), after[1]);
    EXPECT_BYTES(Address(0x100), after[2]);
    EXPECT_BYTES(Bytes({255}), after.back());
    EXPECT_EQ(bench.progress.Texts(), std::vector<std::string>{"Zapisuji nový firmware"});
    EXPECT_EQ(bench.Maxima(), std::vector<std::int32_t>{142});
    // Frees the images so the second model loads a fresh file.
    FreeHexImages();
  }
}

// Page 5 names 0x000140, which is 5 × 64. The configurator's erase wait lies between 1400 and
// 1600. A slow erase that finishes in time ends normally with the leave byte, and a stop gets a
// message of its own rather than kPreset.
TEST_F(FirmwareTest, ConfiguratorFailuresAreReported) {
  LoadFile(kFirmwareConfiguratorV2, folder.Objcopy(RandomBytes(0x400, 44), 0));
  const Failure failures[] = {
      {"no boot loader", [](Bench& b) { b.boot->SetReadyAnswer(kBootAbsent); }, kAbsent},
      {"no ready byte", [](Bench& b) { b.boot->SetReadyAnswer(std::nullopt); },
       "Bootloader neodpovídá"},
      {"wrong ready byte", [](Bench& b) { b.boot->SetReadyAnswer(7); },
       "Bootloader odpověděl chybně"},
      {"no type", [](Bench& b) { b.boot->FallSilentAt(kBootCmdType); }, "Bootloader nehlásí typ"},
      {"the other model", [](Bench& b) { b.boot->SetTypeText(kBootTypeConfiguratorV1); },
       "Zařízení není Vorlen configurator v.2, odpověď:Vorlen configurator v.1", true},
      {"erase unanswered", [](Bench& b) { b.boot->FallSilentAt(kBootCmdErase); },
       "Konfigurátor neodpovídá - smazání paměti selhalo"},
      {"erase too slow", [](Bench& b) { b.boot->SetEraseMs(1600); },
       "Konfigurátor neodpovídá - smazání paměti selhalo"},
      {"erase slow but in time", [](Bench& b) { b.boot->SetEraseMs(1400); }, "", true},
      {"erase refused", [](Bench& b) { b.boot->AnswerWrongly(kBootCmdErase, 0, 0); },
       "Chybná odpověď při smazání paměti:7"},
      {"page 5 unanswered", [](Bench& b) { b.boot->FallSilentAt(kBootCmdPage, 5); },
       "Konfigurátor neodpovídá při programování na adrese 0x000140"},
      {"page refused", [](Bench& b) { b.boot->AnswerWrongly(kBootCmdPage, 1, 0); },
       "Chybná odpověď při zápisu do paměti:5"},
      {"stopped while writing", [](Bench& b) { b.progress.StopAtCheck(2); },
       "Firmware update přerušen\r\nZařízení nebude fungovat dokud se nenahraje firmware."},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    Bench bench(SimBootLoader::Configurator(2), cmConfigurator);
    f.arrange(bench);
    std::string message;
    UpdateFirmwareConfigurator(kBootTypeConfiguratorV2, message);
    EXPECT_EQ(message, f.message);
    EXPECT_EQ(bench.Left(), f.leavesBootLoader);
  }
}

// BusyWait(200000) must move the virtual clock by between 2 and 4, even though the counter only
// advances with the ticks.
TEST_F(FirmwareTest, BusyWaitEndsOnAClockWhoseCounterOnlyMovesWithTheTicks) {
  const std::uint32_t start = clock->Now();
  BusyWait(200000);
  EXPECT_GE(clock->Now() - start, 2u);
  EXPECT_LE(clock->Now() - start, 4u);
}

}  // namespace
}  // namespace comm_test
