/*
 * Updates the firmware of a Gatel, a Gatel 2015 or a configurator through its boot loader over the
 * FTDI link. Each update makes the device enter the boot loader (an entry command or reset, a 2 ms
 * busy wait and the entry text), waits for the ready byte and checks the loader's type text. It
 * then sends FLASH pages, each acknowledged by an echo byte, and finally the leave command; the
 * Gatel also writes its EEPROM byte by byte. The page range is read from HexLowest, HexFlashEnd
 * and FlashImage, which must hold the target's file before an update starts. `message` ends empty
 * only on success; otherwise it holds the failure's text.
 */
#include "comm/FirmwareUnit.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "comm/BusPacket.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/D2XXUnit.h"
#include "comm/FirmwareValues.h"
#include "comm/Gatel2015Direct.h"
#include "comm/IntelHex.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "platform/Clock.h"
#include "platform/PascalConv.h"

namespace {

constexpr char kMsgNoFtdi[] = "FT nebyl nalezen (FT232)";
constexpr char kMsgNoConfigurator[] = "Konfigurátor nebyl nalezen (FT232)";
constexpr char kMsgFailed[] = "Došlo k chybě při update firmwaru";
constexpr char kMsgNoAnswer[] = "Bootloader neodpovídá";
constexpr char kMsgAbsent[] = "Bootloader není přítomen, proveďte update firmwaru pomocí ICD";
constexpr char kMsgBadReady[] = "Bootloader odpověděl chybně";
constexpr char kMsgNoType[] = "Bootloader nehlásí typ";
constexpr char kMsgNoMemoryInfo[] = "Bootloader nehlásí informace o paměti";
constexpr char kMsgBadBlockSize[] = "Bootloader hlásí chybnou informace o paměti BS=0x";
constexpr char kMsgGatelSilent[] = "Gatel neodpovídá při programování na adrese 0x";
constexpr char kMsgGatelEepromSilent[] = "Gatel neodpovídá při programování EEPROM na adrese 0x";
constexpr char kMsgConfiguratorSilent[] = "Konfigurátor neodpovídá při programování na adrese 0x";
constexpr char kMsgBadWriteAnswer[] = "Chybná odpověď při zápisu do paměti:";
constexpr char kMsgEraseSilent[] = "Konfigurátor neodpovídá - smazání paměti selhalo";
constexpr char kMsgBadEraseAnswer[] = "Chybná odpověď při smazání paměti:";
constexpr char kMsgStopped[] =
    "Firmware update přerušen\r\nZařízení nebude fungovat dokud se nenahraje firmware.";
constexpr char kTextActivating[] = "Aktivuji bootloader";
constexpr char kTextWriting[] = "Zapisuji nový firmware";

constexpr std::uint32_t kEntryPauseMs = 100;      // before the entry sequence
constexpr std::uint32_t kEntryBusyWait = 200000;  // 2 ms in units of 10 ns
constexpr std::int32_t kReadyPollMs = 100;        // one try of the Gatel polling
constexpr std::int32_t kGatelReadyTries = 100;
constexpr std::int32_t kGatel2015ReadyTries = 40;
constexpr std::int32_t kConfiguratorReadyMs = 200;
constexpr std::uint32_t kGatelTypeWaitMs = 20;
constexpr std::int32_t kGatel2015InfoMs = 20;
constexpr std::int32_t kConfiguratorTypeMs = 200;
constexpr std::uint32_t kConfiguratorTypeRestMs = 5;
constexpr std::int32_t kEraseAnswerMs = 1500;
constexpr std::int32_t kPageAnswerMs = 100;
constexpr std::int32_t kEntryAnswerMs = 100;  // the 2015 unit's answer to its reset command

constexpr std::size_t kGatelTypeMax = 100;
constexpr std::size_t kConfiguratorTypeMax = 1023;

constexpr std::uint8_t kGatel2015Address = 1;

// The file of each target, written at its most wasteful, is read whole.
constexpr bool HexFileFits(const FirmwareTarget& target) {
  // Widening to std::size_t before the sum keeps the bound from wrapping; the assert stops the
  // build if any target's worst-case file could exceed kHexFileLimit.
  return (std::size_t{target.flashSize} + target.eepromSize) * kHexCharsPerByteAtMost <=
         kHexFileLimit;
}
static_assert(HexFileFits(kFirmwareGatel) && HexFileFits(kFirmwareGatel2015) &&
              HexFileFits(kFirmwareConfiguratorV1) && HexFileFits(kFirmwareConfiguratorV2));

// The list is copied into a vector so that WriteLink gets a contiguous buffer.
void Send(std::initializer_list<std::uint8_t> bytes) {
  const std::vector<std::uint8_t> buffer(bytes);
  WriteLink(buffer.data(), static_cast<std::int32_t>(buffer.size()));
}

void SendAddress(std::uint64_t address) {
  // Only the low 32 bits go out, most significant first: 0x012345 is sent as 00 01 23 45 after the
  // command byte.
  const auto a = static_cast<std::uint32_t>(address);
  Send({kBootCmdAddress, static_cast<std::uint8_t>(a >> 24), static_cast<std::uint8_t>(a >> 16),
        static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)});
}

// Sends one page from FlashImage; a page reaching past the image is filled
// with 0xFF there, never read from beyond it.
void SendPage(std::uint64_t offset, std::uint32_t size) {
  // Example: with an image of 1000 bytes, offset 960 and size 64, 40 image bytes are copied and
  // the last 24 stay 0xFF. An offset at or past the image's end sends a page of 0xFF.
  std::vector<std::uint8_t> command(1 + size, 0xFF);
  command[0] = kBootCmdPage;
  if (offset < FlashImage.size()) {
    const std::size_t available =
        std::min<std::size_t>(size, FlashImage.size() - static_cast<std::size_t>(offset));
    const auto from = FlashImage.begin() + static_cast<std::ptrdiff_t>(offset);
    std::copy(from, from + static_cast<std::ptrdiff_t>(available), command.begin() + 1);
  }
  WriteLink(command.data(), static_cast<std::int32_t>(command.size()));
}

// Reads what has arrived, at most `max` bytes.
std::size_t ReadArrived(std::uint8_t* buffer, std::size_t max) {
  // Does not wait: an empty receive queue, or one reported as 0 while the driver's error latch is
  // set, gives 0.
  const std::size_t waiting = std::min<std::size_t>(GetFTRxQueueCount(FTHandle), max);
  if (waiting == 0) return 0;
  return static_cast<std::size_t>(ReadLink(buffer, static_cast<std::int32_t>(waiting)));
}

void SendEntryText() {
  const std::string text = Firmware(kFwBootEntryText);
  WriteLink(reinterpret_cast<const std::uint8_t*>(text.data()),
            static_cast<std::int32_t>(text.size()));
}

ProgressChannel& Progress() {
  return CurrentProgress();
}

// A bar's maximum never below 0, however the range came out.
void SetBarRange(std::int64_t max) {
  // The position is reset first. A negative range, such as last - first = -1 for the Gatel 2015,
  // becomes 0.
  Progress().SetPosition(ProgressBar::Gauge1, 0);
  Progress().SetMax(ProgressBar::Gauge1, static_cast<std::int32_t>(std::max<std::int64_t>(max, 0)));
}

void SetBar(std::int64_t position) {
  Progress().SetPosition(ProgressBar::Gauge1, static_cast<std::int32_t>(position));
}

void ShowProgress(const char* text, std::int64_t max) {
  Progress().SetText(text);
  Progress().SetBarVisible(ProgressBar::Gauge2, false);
  SetBarRange(max);
  Progress().Show();
  // Lets the window draw before the blocking polls that follow.
  platform::ProcessMessages();
}

enum class Ready { Yes, NoAnswer, Absent, Wrong, Stopped };

// The Gatel units' polling for the ready byte, `tries` waits of 100 ms.
Ready PollReady(std::int32_t tries) {
  // `left` runs from tries - 1 down to 0, so the bar counts down. A timeout (negative answer)
  // polls again. A cancel is checked before the answer, so it wins even over a ready byte.
  for (std::int32_t left = tries - 1; left >= 0; --left) {
    const std::int32_t answer = ReadByteTimed(kReadyPollMs);
    SetBar(left);
    platform::ProcessMessages();
    if (ProgressCancelled()) return Ready::Stopped;
    if (answer == kBootReady) return Ready::Yes;
    if (answer == kBootAbsent) return Ready::Absent;
    if (answer >= 0) return Ready::Wrong;
  }
  return Ready::NoAnswer;
}

Ready ClassifyReady(std::int32_t answer) {
  if (answer < 0) return Ready::NoAnswer;
  if (answer == kBootReady) return Ready::Yes;
  if (answer == kBootAbsent) return Ready::Absent;
  return Ready::Wrong;
}

// The message for a ready answer other than Yes; the preset one when stopped.
std::string ReadyMessage(Ready ready, const std::string& preset) {
  // Yes and Stopped fall to the default and keep the preset; for the Gatel updates that preset is
  // the general failure text set by StartGatelUpdate.
  switch (ready) {
    case Ready::NoAnswer:
      return kMsgNoAnswer;
    case Ready::Absent:
      return kMsgAbsent;
    case Ready::Wrong:
      return kMsgBadReady;
    default:
      return preset;
  }
}

std::string WrongTypeMessage(const std::string& expected, const std::string& received,
                             bool quoted) {
  // `quoted` only decides whether the expected type appears in double quotes.
  return quoted ? "Zařízení není \"" + expected + "\", odpověď:" + received
                : "Zařízení není " + expected + ", odpověď:" + received;
}

std::string Hex(std::uint64_t value, int digits) {
  return platform::IntToHex(static_cast<std::int64_t>(value), digits);
}

// Checks the one-byte answer to a page; an empty text when it was right.
std::string PageAnswerMessage(const char* silentText, std::uint64_t address) {
  // A silent loader gives the silent text followed by the image offset as six hex digits. A wrong
  // byte gives a message naming the expected echo value, not the byte received.
  const std::int32_t answer = ReadByteTimed(kPageAnswerMs);
  if (answer < 0) return silentText + Hex(address, 6);
  if (answer != kBootCmdPage) return kMsgBadWriteAnswer + std::to_string(kBootCmdPage);
  return {};
}

// The opening of the Gatel updates; false when there is no link.
bool StartGatelUpdate(std::string& message) {
  // The general failure text is set before anything goes out, so a later return that sets no text
  // of its own, such as a cancel, still reports failure. The purge drops stale bytes before the
  // entry.
  if (!IsLinkOpen()) {
    message = kMsgNoFtdi;
    return false;
  }
  message = kMsgFailed;
  PurgeLink();
  platform::Sleep(kEntryPauseMs);
  return true;
}

// Polls for the Gatel boot loader's ready byte with the bar counting down.
bool AwaitGatelBootLoader(std::int32_t tries, std::string& message) {
  // The bar's maximum is the number of tries, so it empties as the polling runs out: 100 tries
  // allow about 10 s.
  ShowProgress(kTextActivating, tries);
  const Ready ready = PollReady(tries);
  if (ready == Ready::Yes) return true;
  message = ReadyMessage(ready, message);
  return false;
}

// A boot loader of another device is left at once.
bool TypeMatches(const std::string& type, const std::string& expected, bool quoted,
                 std::string& message) {
  // A type that differs gets the leave command, so that another device's loader is exited rather
  // than written to.
  if (type == expected) return true;
  Send({kBootCmdLeave});
  message = WrongTypeMessage(expected, type, quoted);
  return false;
}

enum class Pages { Written, Failed, Stopped };

// Sends pages first..last after one address, each checked by its answer; the
// bar shows page p as p - barBase.
Pages WritePages(std::int64_t first, std::int64_t last, std::uint32_t pageSize,
                 const char* silentText, std::int64_t barBase, std::string& message) {
  // Offsets are page numbers times the page size, in image bytes. The first failed answer ends the
  // run, and a cancel is seen only after a page was acknowledged. With barBase = first - 1, the
  // first page shows as 1.
  for (std::int64_t p = first; p <= last; ++p) {
    const auto offset = static_cast<std::uint64_t>(p) * pageSize;
    SendPage(offset, pageSize);
    const std::string failure = PageAnswerMessage(silentText, offset);
    if (!failure.empty()) {
      message = failure;
      return Pages::Failed;
    }
    SetBar(p - barBase);
    platform::ProcessMessages();
    if (ProgressCancelled()) return Pages::Stopped;
  }
  return Pages::Written;
}

}  // namespace

// Copies the target's file name and memory figures into globals, where they stay until the next
// call.
void SetHexTarget(const FirmwareTarget& target) {
  HexFileName = target.hexFile;
  FlashSize = target.flashSize;
  FlashLimit = target.flashLimit;
  EepromBase = target.eepromBase;
  EepromSize = target.eepromSize;
}

// Polls the receive queue every millisecond. A byte comes back as 0..255 and a timeout as -1, so
// callers test for a negative value. A negative timeout is treated as 0, so the queue is checked
// once. A read that fails while bytes are waiting keeps polling until the limit.
std::int32_t ReadByteTimed(std::int32_t timeoutMs) {
  const std::uint32_t limit = static_cast<std::uint32_t>(std::max(timeoutMs, 0));
  const std::uint32_t start = platform::TickCount();
  for (;;) {
    if (GetFTRxQueueCount(FTHandle) > 0) {
      std::uint8_t byte = 0;
      if (ReadLink(&byte, 1) == 1) return byte;
    }
    if (platform::MillisecondsSince(start) >= limit) return -1;
    platform::Sleep(1);
  }
}

// `n` counts 10 ns units: 200000 gives ms = 2, and with a 10 MHz counter ticks = 20000 * 10000000
// / 10000000 = 20000, i.e. 2 ms. It spins rather than sleeps; without a high-resolution counter it
// spins on the millisecond tick count alone.
void BusyWait(std::uint32_t n) {
  platform::Clock& clock = platform::CurrentClock();
  const std::uint32_t ms = n / 100000;
  const std::uint32_t tickStart = platform::TickCount();
  const std::uint64_t frequency = clock.HighResFrequency();
  if (frequency == 0) {
    while (platform::MillisecondsSince(tickStart) < ms) {
    }
    return;
  }
  // n / 10 turns the count into 100 ns units, of which a second holds 10000000.
  const std::uint64_t ticks = std::uint64_t{n / 10} * frequency / 10000000;
  const std::uint64_t start = clock.HighResCounter();
  // The tick count bounds the loop should the counter stand still.
  while (clock.HighResCounter() - start < ticks && platform::MillisecondsSince(tickStart) <= ms) {
  }
}

void UpdateFirmwareGatel(std::string& message) {
  if (!StartGatelUpdate(message)) return;
  std::array<std::uint8_t, 2> enter{kGatelCmdEnterBoot, 0};
  // Byte 1 carries the checksum of the command byte alone.
  enter[1] = Checksum(enter.data(), 1);
  WriteLink(enter.data(), static_cast<std::int32_t>(enter.size()));
  BusyWait(kEntryBusyWait);
  // After the busy wait, the purge drops whatever arrived in reply to the entry command before the
  // entry text goes out.
  PurgeLink();
  SendEntryText();

  if (!AwaitGatelBootLoader(kGatelReadyTries, message)) return;

  Send({kBootCmdType});
  // The type is read after a fixed 20 ms from whatever has arrived by then. Its first byte is
  // skipped, so a single byte gives an empty type that cannot match.
  platform::Sleep(kGatelTypeWaitMs);
  std::array<std::uint8_t, kGatelTypeMax> answer{};
  const std::size_t got = ReadArrived(answer.data(), answer.size());
  if (got == 0) {
    message = kMsgNoType;
    return;
  }
  const std::string type(answer.begin() + 1, answer.begin() + static_cast<std::ptrdiff_t>(got));
  if (!TypeMatches(type, kBootTypeGatel, true, message)) return;

  // Both ends are page numbers, and the page that holds HexFlashEnd is included: with 64-byte
  // pages, HexLowest 0 and HexFlashEnd 1000 give pages 0..15 and a bar of 16.
  const std::uint64_t first = HexLowest / kGatelPageSize;
  const std::uint64_t last = HexFlashEnd / kGatelPageSize;
  Progress().SetText(kTextWriting);
  SetBarRange(static_cast<std::int64_t>(last) - static_cast<std::int64_t>(first) + 1);
  SendAddress(first * kGatelPageSize);
  if (WritePages(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last), kGatelPageSize,
                 kMsgGatelSilent, static_cast<std::int64_t>(first) - 1,
                 message) != Pages::Written) {
    return;
  }

  // The address goes out even without EEPROM data; the bar then has nothing to show.
  SetBarRange(std::int64_t{HexEepromEnd} - std::int64_t{HexEepromLow} + 1);
  SendAddress(HexEepromLow);
  // Each EEPROM byte at offsets HexEepromLow..HexEepromEnd - 1 is sent with its own command and
  // must be echoed; offsets past EepromImage send 0. With HexEepromLow = HexEepromEnd the loop
  // sends nothing.
  for (std::uint32_t offset = HexEepromLow; offset < HexEepromEnd; ++offset) {
    const std::uint8_t value = offset < EepromImage.size() ? EepromImage[offset] : 0;
    Send({kBootCmdEeprom, value});
    const std::int32_t answer8 = ReadByteTimed(kPageAnswerMs);
    if (answer8 < 0) {
      message = kMsgGatelEepromSilent + Hex(offset, 2);
      return;
    }
    if (answer8 != kBootCmdEeprom) {
      message = kMsgBadWriteAnswer + std::to_string(kBootCmdEeprom);
      return;
    }
    SetBar(std::int64_t{offset} - std::int64_t{HexEepromLow} + 1);
    platform::ProcessMessages();
    // A cancel returns without the leave command and with the general failure text.
    if (ProgressCancelled()) return;
  }

  Send({kBootCmdLeave});
  // Only here does the message become empty, which tells the caller the update succeeded.
  message.clear();
}

void UpdateFirmwareGatel2015(std::string& message) {
  if (!StartGatelUpdate(message)) return;
  std::array<std::uint8_t, kPacketBufferSize> packet{};
  // The boot entry here is a reset command packet to unit address 1. Its answer is awaited for up
  // to 100 ms, then the busy wait and the entry text follow with no purge in between.
  packet[kPktType] = kPtCommand;
  packet[kPktDest] = kGatel2015Address;
  packet[kPktSource] = kPcBusAddress;
  packet[kPktLength] = kMinPacketLength;
  packet[kPktCommand] = kBusCmdReset;
  SetPacketChecksum(packet.data());
  SendPacket(packet.data(), kMinPacketLength);
  ReceiveAnswer(kAnswerDone, kGatel2015Address, kEntryAnswerMs, packet.data());
  BusyWait(kEntryBusyWait);
  SendEntryText();

  // Fewer tries than the Gatel: 40 × 100 ms, about 4 s.
  if (!AwaitGatelBootLoader(kGatel2015ReadyTries, message)) return;

  std::array<std::uint8_t, kGatelTypeMax> answer{};
  Send({kBootCmdType});
  // ReadLinkCount waits up to 20 ms for up to 100 bytes; as on the Gatel, the first byte is not
  // part of the type.
  const std::int32_t got = ReadLinkCount(answer.data(), kGatelTypeMax, kGatelTypeWaitMs);
  if (got <= 0) {
    message = kMsgNoType;
    return;
  }
  const std::string type(answer.begin() + 1, answer.begin() + got);
  if (!TypeMatches(type, kBootTypeGatel2015, true, message)) return;

  Send({kBootCmdMemoryInfo});
  // The memory information must arrive whole. The block size is a big-endian 16-bit value; the
  // first and last program words are big-endian 32-bit values read by be32.
  if (ReadLinkCount(answer.data(), kBootMemoryInfoLength, kGatel2015InfoMs) <
      static_cast<std::int32_t>(kBootMemoryInfoLength)) {
    message = kMsgNoMemoryInfo;
    return;
  }
  auto be32 = [&answer](std::size_t at) {
    return (std::uint32_t{answer[at]} << 24) | (std::uint32_t{answer[at + 1]} << 16) |
           (std::uint32_t{answer[at + 2]} << 8) | answer[at + 3];
  };
  const std::uint32_t blockSize =
      (std::uint32_t{answer[kBootInfoBlockSize]} << 8) | answer[kBootInfoBlockSize + 1];
  // A block size other than kGatel2015BlockSize ends the update before any page is written.
  if (blockSize != kGatel2015BlockSize) {
    message = kMsgBadBlockSize + Hex(blockSize, 2);
    return;
  }
  // Program addresses count words, two image bytes each; the range is taken
  // in image bytes: from the loader's first byte or the file's lowest, to the
  // end of the loader's last word or of the file's FLASH data.
  const std::uint64_t lowest = std::max<std::uint64_t>(HexLowest, 2ull * be32(kBootInfoFirst));
  // If the loader's first word is 0x400 and the file starts at 0, lowest is 0x800. A last word of
  // 0x7FFF gives an end of 0x10000, cut down to the file's FLASH end or the image size when either
  // is smaller.
  const std::uint64_t end = std::min<std::uint64_t>(
      {HexFlashEnd, 2ull * (std::uint64_t{be32(kBootInfoLast)} + 1), FlashImage.size()});
  if (lowest >= end) {
    Send({kBootCmdLeave});  // nothing was written: the application is still whole
    message = kMsgHexNoRecord;
    return;
  }
  // The page holding the lowest byte goes last, so that a broken upload never
  // leaves a start to jump to.
  const auto first = static_cast<std::int64_t>(lowest / kGatel2015PageSize + 1);
  // first is the page after the one holding lowest, and last is the page holding end - 1: for
  // 256-byte pages, lowest 0x800 and end 0x1000 give first 9 and last 15. When all the data lies
  // in lowest's own page, first exceeds last, the loop writes nothing and the bar range of -1
  // becomes 0.
  const auto last = static_cast<std::int64_t>((end - 1) / kGatel2015PageSize);
  constexpr std::uint32_t kWordsPerPage = kGatel2015PageSize / 2;

  Progress().SetText(kTextWriting);
  SetBarRange(last - first);
  // The loader takes word addresses: page 9 of 256-byte pages starts at word 9 * 128 = 1152.
  SendAddress(static_cast<std::uint64_t>(first) * kWordsPerPage);
  if (WritePages(first, last, kGatel2015PageSize, kMsgGatelSilent, first + 1, message) !=
      Pages::Written) {
    return;
  }

  const auto startPage = static_cast<std::uint64_t>(first - 1);
  SendAddress(startPage * kWordsPerPage);
  // The start page is sent whole from the image, including any bytes before lowest, and is checked
  // like the others. It needs its own address because the run above ended past it.
  SendPage(startPage * kGatel2015PageSize, kGatel2015PageSize);
  const std::string failure = PageAnswerMessage(kMsgGatelSilent, startPage * kGatel2015PageSize);
  if (!failure.empty()) {
    message = failure;
    return;
  }
  // The bar is filled outright; a cancel at this point still returns before the leave command.
  SetBar(Progress().Max(ProgressBar::Gauge1));
  platform::ProcessMessages();
  if (ProgressCancelled()) return;
  Send({kBootCmdLeave});
  message.clear();
}

void UpdateFirmwareConfigurator(const std::string& expectedType, std::string& message) {
  // Unlike the Gatel updates, `message` is not preset here: a failed ready answer always brings
  // its own text, and a cancel becomes kMsgStopped.
  if (!IsLinkOk()) {
    message = kMsgNoConfigurator;
    return;
  }
  const std::uint64_t first = HexLowest / kConfiguratorPageSize;
  const std::uint64_t last = HexFlashEnd / kConfiguratorPageSize;
  ShowProgress(kTextWriting,
               static_cast<std::int64_t>(last) - static_cast<std::int64_t>(first) + 1);

  // The link is purged twice around the pause, then the reset frame, the 2 ms busy wait and the
  // entry text follow. The ready byte gets one wait of 200 ms rather than the Gatel polling.
  PurgeLink();
  platform::Sleep(kEntryPauseMs);
  PurgeLink();
  const std::array<std::uint8_t, 2> reset{kFrameReset, 2};
  SendFrame(reset.data());
  BusyWait(kEntryBusyWait);
  SendEntryText();

  const Ready ready = ClassifyReady(ReadByteTimed(kConfiguratorReadyMs));
  if (ready != Ready::Yes) {
    message = ReadyMessage(ready, message);
    return;
  }

  Send({kBootCmdType});
  std::vector<std::uint8_t> answer(kConfiguratorTypeMax);
  // ReadByteTimed waits up to 200 ms for the first byte and consumes it. After 5 ms more, whatever
  // has arrived is read, so without that first byte nothing is read at all.
  const bool lead = ReadByteTimed(kConfiguratorTypeMs) >= 0;
  platform::Sleep(kConfiguratorTypeRestMs);
  const std::size_t got = lead ? ReadArrived(answer.data(), answer.size()) : 0;
  if (got == 0) {
    message = kMsgNoType;
    return;
  }
  // The last byte closes the text.
  const std::string type(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(got - 1));
  if (!TypeMatches(type, expectedType, false, message)) return;

  // The erase must be echoed within 1500 ms; no page is sent before it.
  Send({kBootCmdErase});
  const std::int32_t erased = ReadByteTimed(kEraseAnswerMs);
  if (erased < 0) {
    message = kMsgEraseSilent;
    return;
  }
  if (erased != kBootCmdErase) {
    message = kMsgBadEraseAnswer + std::to_string(kBootCmdErase);
    return;
  }

  SendAddress(first * kConfiguratorPageSize);
  const Pages pages = WritePages(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last),
                                 kConfiguratorPageSize, kMsgConfiguratorSilent,
                                 static_cast<std::int64_t>(first) - 1, message);
  // Only a cancel gets kMsgStopped, because the memory is already erased by then; a failed page
  // keeps its own text.
  if (pages == Pages::Stopped) message = kMsgStopped;
  if (pages != Pages::Written) return;

  Send({kBootCmdLeave});
  message.clear();
}
