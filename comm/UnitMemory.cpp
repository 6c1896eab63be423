/*
 * Moves blocks of unit memory over the bus. It covers reads and writes by 16-bit address, the
 * 32-bit commands 23, 26 and 27, record-list reads that stop at an end mark, and following a
 * record erase. Most transfer entries start with Begin, which clears the shared lastResult,
 * lastStopped and line-short state; LastTransferResult and LastTransferStopped report that state
 * afterwards. Requests are built by Head, ShortRequest or LongRequest and sent with Send.
 * AwaitAnswer collects the replies and drops garbled ones, while Tried and the block loops retry,
 * move a Gauge and check for Stop after each block. Several entries first put the unit into
 * configuration mode through Entered.
 */
#include "comm/UnitMemory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "platform/Clock.h"

namespace {

using Answer = std::array<std::uint8_t, kFrameBufferSize>;
// A packet to a unit; the longest one is a command-3 block.
using Request = std::array<std::uint8_t, kMaxTransferBlock + 16>;

// Outcome of the latest transfer, reset by Begin and set where a step fails; LastTransferResult
// reads it, so it holds only until the next call that runs Begin.
BusResult lastResult = brOK;
// Set by StoppedByUser when the user cancelled, so a caller can tell a short count caused by Stop
// from one caused by a failure.
bool lastStopped = false;

// Keeps only the low 8 bits, so 0x1234 becomes 0x34; the request builders use it to split wider
// values into bytes.
std::uint8_t Byte(std::int64_t value) {
  return static_cast<std::uint8_t>(value);
}

// Clears all shared state at the start of a transfer, so that a line short or link error left over
// from an earlier call is not reported as this call's result.
void Begin() {
  lastResult = brOK;
  lastStopped = false;
  LineShortFlag = false;
  ClearLinkError();
}

// When the line-short flag was raised during the waits, a silent unit is reported as brLineShort
// rather than brNoAnswer.
BusResult NoAnswerResult() {
  return LineShortFlag ? brLineShort : brNoAnswer;
}

// On failure it keeps EnterConfigMode's own result in lastResult, so the caller sees why
// configuration mode was not reached.
bool Entered(std::int32_t unitId) {
  const BusResult result = EnterConfigMode(unitId);
  if (result == brOK) return true;
  lastResult = result;
  return false;
}

// The routines take blocks of 1 to kMaxTransferBlock bytes and never look
// past the caller's buffer.
bool Fits(std::int32_t start, std::int32_t total, std::int32_t blockSize, std::size_t buffer) {
  // Only the block size is checked against kMaxTransferBlock, and the caller's buffer only needs
  // to hold `total` bytes; `start` is only required to be non-negative.
  return start >= 0 && total >= 0 && blockSize > 0 && blockSize <= kMaxTransferBlock &&
         static_cast<std::size_t>(total) <= buffer;
}

// Blocks of the 16-bit commands: a total of 0 still makes one block of 0 bytes.
std::int32_t BlockCount(std::int32_t total, std::int32_t blockSize) {
  // For example, a total of 100 in blocks of 32 gives 99 / 32 + 1 = 4 blocks, the last one 100 -
  // 96 = 4 bytes long.
  return (total - 1) / blockSize + 1;
}

// [1, id, source, L, byte 4, command]; the checksum is set when it is sent.
Request Head(std::int32_t unitId, std::int32_t sourceId, std::size_t length, std::uint8_t command) {
  // Value-initialised, so every byte past the ones set here starts at zero; the write commands
  // depend on this for their padding.
  Request packet{};
  packet[kPktType] = kPtCommand;
  packet[kPktDest] = Byte(unitId);
  packet[kPktSource] = Byte(sourceId);
  packet[kPktLength] = Byte(length);
  packet[kPktCommand] = command;
  return packet;
}

// The 16-bit commands: [.., address low, address high, count, ...].
Request ShortRequest(std::int32_t unitId, std::int32_t sourceId, std::size_t length,
                     std::uint8_t command, std::int64_t address, std::int32_t count) {
  Request packet = Head(unitId, sourceId, length, command);
  // Only 16 address bits go out: 0x12345 is sent as 0x45, 0x23, and the bits above are dropped.
  packet[kPktData] = Byte(address);
  packet[kPktData + 1] = Byte(address >> 8);
  packet[kPktData + 2] = Byte(count);
  return packet;
}

// Commands 23, 26 and 27: [.., 4 address bytes low first, count, ...].
Request LongRequest(std::int32_t unitId, std::int32_t sourceId, std::size_t length,
                    std::uint8_t command, std::int64_t address, std::int32_t count) {
  Request packet = Head(unitId, sourceId, length, command);
  // Four bytes, low first: 0x00012345 goes out as 0x45, 0x23, 0x01, 0x00.
  for (int i = 0; i < 4; ++i) packet[kPktData + i] = Byte(address >> (8 * i));
  packet[kPktData + 4] = Byte(count);
  return packet;
}

void Send(Request& packet, std::int32_t mode) {
  // The length byte decides how much of the packet buffer goes onto the link, so it must be set
  // before the send.
  SendDataFrame(std::span(packet.data(), packet[kPktLength]), mode);
}

// A packet whose length byte and checksum disagree was garbled on the way and
// is not the unit's answer.
bool IsSound(const std::uint8_t* packet) {
  // The length must be at least kMinPacketLength and its last byte must equal the checksum of all
  // bytes before it; a length below the minimum is rejected before anything is indexed.
  const std::size_t length = packet[kPktLength];
  return length >= kMinPacketLength && packet[length - 1] == BusChecksum(packet, length - 1);
}

// Keeps waiting for a matching reply until a sound one arrives or the time runs out. After each
// garbled reply, the wait that remains is recomputed from the start tick, so garbled replies
// cannot stretch the total wait past timeoutMs.
bool AwaitAnswer(std::int32_t command, std::int32_t unitId, std::int32_t timeoutMs,
                 Answer& answer) {
  const std::uint32_t start = platform::TickCount();
  std::int32_t left = timeoutMs;
  while (WaitBusAck(command, unitId, left, answer.data(), true)) {
    if (IsSound(answer.data())) return true;
    left = timeoutMs - static_cast<std::int32_t>(platform::MillisecondsSince(start));
    if (left <= 0) break;
  }
  return false;
}

// The number of data bytes the answer carries from `first` up to its checksum.
std::size_t DataRoom(const Answer& answer, std::size_t first) {
  // Example: a packet of length 20 with data from byte 7 gives 20 - 1 - 7 = 12 bytes (7 to 18),
  // since byte 19 is the checksum. A packet that ends at or before `first` gives 0.
  const std::size_t length = answer[kPktLength];
  return length > first + 1 ? length - 1 - first : 0;
}

// Outcome of one attempt: Bad means a sound packet arrived but its contents were unusable, and
// NoAnswer means nothing usable arrived.
enum class Try { Ok, NoAnswer, Bad };

// Up to `tries` attempts; on failure the result says whether the unit was
// silent or answered nonsense.
template <typename Attempt>
bool Tried(std::int32_t tries, Attempt attempt) {
  // Once set, `bad` stays set through later tries, so a single nonsense answer followed by silence
  // is still reported as brBadAnswer.
  bool bad = false;
  for (std::int32_t t = 0; t < tries; ++t) {
    const Try outcome = attempt(t);
    if (outcome == Try::Ok) return true;
    bad = bad || outcome == Try::Bad;
  }
  lastResult = bad ? brBadAnswer : NoAnswerResult();
  return false;
}

// The bar in use: the second when the run shows it, else the first.
class Gauge {
 public:
  // The bar is chosen once at construction; the bar is placed at `offset` with `max` as its end,
  // so several runs can share one bar by passing growing offsets.
  Gauge(std::int32_t offset, std::int32_t max) : bar_(ProgressBarInUse()), offset_(offset) {
    ProgressChannel& progress = CurrentProgress();
    progress.SetPosition(bar_, offset);
    progress.SetMax(bar_, max);
    progress.Repaint(bar_);
  }
  void Show(std::int32_t done) {
    ProgressChannel& progress = CurrentProgress();
    // Progress is always shown relative to the constructor's offset, so `done` counts only this
    // run's bytes.
    progress.SetPosition(bar_, offset_ + done);
    progress.Repaint(bar_);
  }

 private:
  ProgressBar bar_;
  std::int32_t offset_;
};

// Cancellation is only noticed between blocks. The flag is recorded so that a short result can be
// told apart from a failure.
bool StoppedByUser() {
  if (!ProgressCancelled()) return false;
  lastStopped = true;
  return true;
}

// The block loop of the 16-bit commands: `block(offset, n)` moves one block
// and says whether it went through.
template <typename Block>
std::int32_t RunShortBlocks(std::int32_t total, std::int32_t blockSize, Gauge& gauge, Block block) {
  std::int32_t done = 0;
  // `blocks` is computed once from the totals. Each block's offset is its index times blockSize,
  // and only the last block may be shorter.
  for (std::int32_t i = 0, blocks = BlockCount(total, blockSize); i < blocks; ++i) {
    const std::int32_t offset = i * blockSize;
    const std::int32_t n = std::min(blockSize, total - offset);
    // A failed block ends the loop at once; the bytes reported as moved are those of the blocks
    // before it.
    if (!block(offset, n)) return done;
    done += n;
    gauge.Show(done);
    // Stop is checked only after a block has been counted, so the returned count includes the
    // block that was in flight.
    if (StoppedByUser()) return done;
  }
  return done;
}

// What a command-23 or command-27 answer gives for a request of n bytes.
struct LongAnswer {
  // Ok, NoAnswer or Bad as in Try; only Ok carries a usable `used`.
  Try outcome;
  bool checkFailed = false;  // the unit's check disagrees: the read ends
  // Bytes actually copied to the caller, which may be fewer than the count the unit sent.
  std::int32_t used = 0;
};

// Command 27 may bring more than asked: the rest is cut off, and when the
// session is enciphered it carries the check.
LongAnswer TakeFlashAnswer(Answer& answer, std::int32_t n, bool enciphered, std::uint8_t* into) {
  // The count the unit claims to have sent, checked below against the bytes the packet really
  // holds.
  const std::size_t m = answer[kLongCount];
  // A zero count would never advance the read; a count past the packet would
  // copy what the unit never sent.
  if (DataRoom(answer, kLongCount) == 0 || m == 0 || m > DataRoom(answer, kLongData)) {
    return {Try::Bad};
  }
  std::uint8_t* data = answer.data() + kLongData;
  if (enciphered) {
    // Decrypts the m data bytes in place with the current SessionKey before they are checked or
    // copied, so the check byte below is compared in plain form.
    DecryptBuffer(SessionKey.data(), data, kSessionKeySize, static_cast<std::int32_t>(m),
                  3 * static_cast<std::int32_t>(m));
  }
  std::size_t used = m;
  // Extra bytes beyond the n asked for are never copied. Example: n = 32 with m = 40 copies 32
  // bytes, and when enciphered, data[32] must equal the low byte of the sum of data[33] to
  // data[39].
  if (m > static_cast<std::size_t>(n)) {
    used = n;
    if (enciphered) {
      // The check is data byte n over bytes n+1 to n+7; a shorter tail
      // cannot carry it.
      if (m < static_cast<std::size_t>(n) + kCipherCheckBytes) return {Try::Bad, true};
      const std::uint8_t sum = static_cast<std::uint8_t>(SumBytes(data + n + 1, 7));
      if (data[n] != sum) return {Try::Bad, true};
    }
  }
  std::memcpy(into, data, used);
  return {Try::Ok, false, static_cast<std::int32_t>(used)};
}

// Command 23 must not bring more than asked: it would run past the caller's
// buffer.
LongAnswer TakeRecordAnswer(const Answer& answer, std::int32_t n, std::uint8_t* into) {
  // Unlike command 27, a count above n is rejected rather than cut, because the unit may not send
  // more than asked.
  const std::size_t m = answer[kLongCount];
  // A zero count would read the same block for ever.
  if (DataRoom(answer, kLongCount) == 0 || m == 0 || m > static_cast<std::size_t>(n) ||
      m > DataRoom(answer, kLongData)) {
    return {Try::Bad};
  }
  // A count below n is accepted: the loop then asks again from the new `done`, so short answers
  // just mean more round trips.
  std::memcpy(into, answer.data() + kLongData, m);
  return {Try::Ok, false, static_cast<std::int32_t>(m)};
}

// The block loop of the command-23 and command-27 reads; `limit` failures in
// a row end it. `take(answer, n, into)` checks an answer for n bytes and
// copies what it carries.
template <typename Take>
std::int32_t RunLongReads(std::uint8_t command, std::int32_t unitId, std::int32_t start,
                          std::int32_t total, std::int32_t blockSize, std::int32_t limit,
                          std::uint8_t* destination, Gauge* gauge, Take take) {
  // `failures` counts consecutive failed attempts and `bad` remembers whether any of them was a
  // nonsense answer; both are reset by a good block.
  std::int32_t done = 0;
  std::int32_t failures = 0;
  bool bad = false;
  Answer answer{};
  // The loop advances by what each answer carried, not by blockSize, so it keeps requesting until
  // the whole total has been received.
  while (done < total) {
    const std::int32_t n = std::min(blockSize, total - done);
    Request packet =
        LongRequest(unitId, kPcBusAddress, 12, command, static_cast<std::int64_t>(start) + done, n);
    Send(packet, kFrameModeAnswer);
    LongAnswer taken{Try::NoAnswer};
    if (AwaitAnswer(command, unitId, kReadBlockMs, answer)) {
      taken = take(answer, n, destination + done);
    }
    // A failed check on an enciphered read ends the run at once, whatever the retry limit.
    if (taken.checkFailed) {
      lastResult = brBadAnswer;
      return done;
    }
    if (taken.outcome != Try::Ok) {
      bad = bad || taken.outcome == Try::Bad;
      // Up to `limit` failures in a row are allowed; with a limit of 3, the third consecutive
      // failure on the same block ends the read.
      if (++failures >= limit) {
        lastResult = bad ? brBadAnswer : NoAnswerResult();
        return done;
      }
      continue;
    }
    failures = 0;
    bad = false;
    // Progress follows the bytes taken, which may be fewer than n.
    done += taken.used;
    if (gauge) gauge->Show(done);
    if (StoppedByUser()) return done;
  }
  return done;
}

std::int32_t ReadFlashBlocks(std::int32_t unitId, std::int32_t start, std::int32_t total,
                             std::int32_t blockSize, std::int32_t cipherMode,
                             std::span<std::uint8_t> destination, Gauge* gauge) {
  // Only cipherMode kCipherModeEnciphered turns on in-place decryption and the check; any other
  // value reads plain.
  const bool enciphered = cipherMode == kCipherModeEnciphered;
  return RunLongReads(kBusCmdReadFlash, unitId, start, total, blockSize, kMemoryTries,
                      destination.data(), gauge,
                      [enciphered](Answer& answer, std::int32_t n, std::uint8_t* into) {
                        return TakeFlashAnswer(answer, n, enciphered, into);
                      });
}

// One command-26 block of 32 bytes; one try.
bool WriteFlashBlock(std::int32_t unitId, std::int64_t address, const std::uint8_t* data) {
  // Length 12 + kFlashBlockSize: the head, four address bytes and the count are followed by the
  // block's data.
  Request packet = LongRequest(unitId, kPcBusAddress, 12 + kFlashBlockSize, kBusCmdWriteFlash,
                               address, kFlashBlockSize);
  // The data starts after the four address bytes and the count byte at kPktData + 4.
  std::memcpy(packet.data() + kPktData + 5, data, kFlashBlockSize);
  Send(packet, kFrameModePlain);
  Answer answer{};
  // One try only; a silent unit ends the whole write at this block.
  if (AwaitAnswer(kAnswerDone, unitId, kWriteMemoryMs, answer)) return true;
  lastResult = NoAnswerResult();
  return false;
}

bool CommitPage(std::int32_t sourceId, std::int32_t unitId, std::int32_t answerId,
                std::int64_t pageAddress) {
  // The link is cleared and purged first, so a stale reply cannot be taken for the commit's
  // answer.
  ClearLinkError();
  PurgeLink();
  // A command 26 with a count of 0 and no data, addressed to the page start, is the commit.
  Request packet = LongRequest(unitId, sourceId, 12, kBusCmdWriteFlash, pageAddress, 0);
  Send(packet, kFrameModePlain);
  Answer answer{};
  // The reply is awaited from `answerId`, which may differ from the unit the request was sent to.
  if (AwaitAnswer(kAnswerDone, answerId, kWriteBlocksMs, answer)) return true;
  lastResult = NoAnswerResult();
  return false;
}

bool FlashArgumentsFit(std::int32_t start, std::int32_t total, std::size_t source) {
  // A total of zero, or one that is not a whole number of flash blocks, is refused before anything
  // is sent.
  return start >= 0 && total > 0 && total % kFlashBlockSize == 0 &&
         static_cast<std::size_t>(total) <= source;
}

// Command 26 in 32-byte blocks from configuration mode on. With `answerId`
// each 1 KB page is committed after its last block and after the last block
// of all, and only bytes of committed pages count as written.
std::int32_t WriteFlashRun(std::int32_t unitId, std::int32_t start, std::int32_t total,
                           std::span<const std::uint8_t> source,
                           std::optional<std::int32_t> answerId) {
  Begin();
  if (!FlashArgumentsFit(start, total, source.size())) return 0;
  PurgeLink();
  if (!Entered(unitId)) return 0;
  Gauge gauge(0, total);
  std::int32_t done = 0;
  std::int32_t kept = 0;
  // Each step writes one whole block; the address is absolute, so `start` sets where pages begin
  // and end.
  for (std::int32_t offset = 0; offset < total; offset += kFlashBlockSize) {
    const std::int64_t address = static_cast<std::int64_t>(start) + offset;
    // On failure the count returned is `kept`, so bytes of an uncommitted page are not reported as
    // written.
    if (!WriteFlashBlock(unitId, address, source.data() + offset)) return kept;
    done += kFlashBlockSize;
    gauge.Show(done);
    if (!answerId) {
      kept = done;
      continue;
    }
    // A block is the last of its page when its offset within the page is page size minus block
    // size, for example 992 for 1024-byte pages of 32-byte blocks.
    const bool lastOfPage = address % kFlashPageSize == kFlashPageSize - kFlashBlockSize;
    if (lastOfPage || done == total) {
      // The page address is the block address rounded down to its page. The final block of the run
      // also commits its page even if the page is not full.
      if (!CommitPage(kPcBusAddress, unitId, *answerId, address - address % kFlashPageSize)) {
        return kept;
      }
      kept = done;
    }
  }
  return kept;
}

bool RecordListArgumentsFit(std::int32_t start, std::int32_t total, std::int32_t recordSize,
                            std::int32_t markOffset, std::int32_t blockSize) {
  // The buffer bound is the total itself, so only the sign and size checks of Fits apply; the mark
  // must also lie inside a record.
  return Fits(start, total, blockSize, static_cast<std::size_t>(std::max(total, 0))) &&
         recordSize > 0 && markOffset >= 0 && markOffset < recordSize;
}

// The record-list reads. `decipher` is applied to each block before it is
// appended.
template <typename Decipher>
bool ReadRecordList(std::int32_t unitId, std::int32_t start, std::int32_t total,
                    std::int32_t recordSize, std::int32_t markOffset, std::int32_t endMark,
                    std::int32_t blockSize, DPole& list, Decipher decipher) {
  Begin();
  if (!RecordListArgumentsFit(start, total, recordSize, markOffset, blockSize)) return false;
  // Blocks are appended after whatever the list already held; the mark checks below index from
  // `base`.
  const std::size_t base = list.size();
  const std::size_t b = blockSize;
  const std::size_t r = recordSize;
  const std::size_t o = markOffset;
  Gauge gauge(0, total);
  std::int32_t done = 0;
  Answer answer{};
  while (done < total) {
    Request packet = ShortRequest(unitId, kPcBusAddress, 10, kBusCmdReadBlocks,
                                  static_cast<std::int64_t>(start) + done, blockSize);
    const bool taken = Tried(kMemoryTries, [&](std::int32_t) {
      Send(packet, kFrameModeAnswer);
      if (!AwaitAnswer(kBusCmdReadBlocks, unitId, kReadBlockMs, answer)) return Try::NoAnswer;
      // An answer is taken only when it carries at least a full block.
      return DataRoom(answer, kCmd15Data) >= b ? Try::Ok : Try::Bad;
    });
    if (!taken) return false;
    std::uint8_t* data = answer.data() + kCmd15Data;
    // The hook receives a pointer to the block inside the answer buffer and changes it in place
    // before it is copied.
    decipher(data);
    list.insert(list.end(), data, data + b);
    // `done` always grows by a whole block, so the list may hold up to one block more than
    // `total`.
    done += blockSize;
    gauge.Show(done);

    const std::size_t blockStart = base + done - b;
    // When a block holds several records, each record in the block is checked. For example, b =
    // 64, r = 16 and o = 0 checks bytes 0, 16, 32 and 48 of the block.
    if (b > r) {
      for (std::size_t k = 0; k < b / r; ++k) {
        if (list[blockStart + k * r + o] == endMark) {
          // Bytes of records that follow the end record in the same block are dropped as well.
          list.resize(blockStart + k * r);  // the end record and what follows go
          return true;
        }
      }
    } else if (done % recordSize == 0 && list[base + done - r + o] == endMark) {
      return true;
    }
    // A list cut short by Stop is not a list: it must not be taken for the
    // unit's whole list and written back.
    if (done < total && StoppedByUser()) return false;
  }
  return true;
}

}  // namespace

BusResult LastTransferResult() {
  return lastResult;
}

bool LastTransferStopped() {
  return lastStopped;
}

std::int32_t ReadUnitMemoryCmd4(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                std::int32_t blockSize, std::span<std::uint8_t> destination) {
  Begin();
  if (!Fits(start, total, blockSize, destination.size())) return 0;
  if (!Entered(unitId)) return 0;
  Gauge gauge(0, total);
  Answer answer{};
  // Command 4 reads one block per request. Each block is retried up to kMemoryTries times, and the
  // block loop ends at the first block that fails all its tries.
  return RunShortBlocks(total, blockSize, gauge, [&](std::int32_t offset, std::int32_t n) {
    Request packet = ShortRequest(unitId, kPcBusAddress, 10, kBusCmdReadMemory,
                                  static_cast<std::int64_t>(start) + offset, n);
    return Tried(kMemoryTries, [&](std::int32_t) {
      Send(packet, kFrameModeAnswer);
      if (!AwaitAnswer(kBusCmdReadMemory, unitId, kReadBlockMs, answer)) return Try::NoAnswer;
      // The count must be the one asked for: more would run past the block,
      // fewer would leave a hole that looks like data.
      const std::size_t count = answer[kCmd4Count];
      if (DataRoom(answer, kCmd4Count) == 0 || count != static_cast<std::size_t>(n) ||
          count > DataRoom(answer, kCmd4Data)) {
        return Try::Bad;
      }
      // Copied straight into the caller's buffer at the block's offset; Fits has already made sure
      // total fits.
      std::memcpy(destination.data() + offset, answer.data() + kCmd4Data, count);
      return Try::Ok;
    });
  });
}

std::int32_t WriteUnitMemoryCmd3(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                 std::int32_t blockSize, std::span<const std::uint8_t> source) {
  Begin();
  if (!Fits(start, total, blockSize, source.size())) return 0;
  if (!Entered(unitId)) return 0;
  Gauge gauge(0, total);
  // The unit's address can change while this write is running, so the target is kept apart from
  // unitId.
  std::int32_t target = unitId;
  Answer answer{};
  return RunShortBlocks(total, blockSize, gauge, [&](std::int32_t offset, std::int32_t n) {
    const std::int64_t address = static_cast<std::int64_t>(start) + offset;
    // Every block has a full block's length; the unit takes the count from
    // byte 8, and the bytes after the last one stay zero.
    Request packet =
        ShortRequest(target, kPcBusAddress, blockSize + 10, kBusCmdWriteMemory, address, n);
    std::copy_n(source.begin() + offset, n, packet.begin() + kPktData + 3);
    const bool taken = Tried(kMemoryTries, [&](std::int32_t) {
      Send(packet, kFrameModePlain);
      // Only a reply is required; a write that is not answered within kWriteMemoryMs is tried
      // again with the same packet.
      return AwaitAnswer(kAnswerDone, target, kWriteMemoryMs, answer) ? Try::Ok : Try::NoAnswer;
    });
    // Byte 0 is the unit's bus address: from now on it answers there.
    if (taken && address == 0 && n > 0) target = source[offset];
    return taken;
  });
}

std::int32_t WriteUnitBlocks(std::int32_t unitId, std::int32_t total, std::int32_t start,
                             std::int32_t gaugeOffset, std::int32_t gaugeMax,
                             std::int32_t blockSize, std::int32_t answerCode,
                             std::span<const std::uint8_t> source) {
  Begin();
  if (!Fits(start, total, blockSize, source.size())) return 0;
  Gauge gauge(gaugeOffset, gaugeMax);
  Answer answer{};
  return RunShortBlocks(total, blockSize, gauge, [&](std::int32_t offset, std::int32_t n) {
    // Unlike command 3, the packet length here follows the block's own size n.
    Request packet = ShortRequest(unitId, kPcBusAddress, n + 10, kBusCmdWriteBlocks,
                                  static_cast<std::int64_t>(start) + offset, n);
    std::copy_n(source.begin() + offset, n, packet.begin() + kPktData + 3);
    return Tried(kMemoryTries, [&](std::int32_t) {
      Send(packet, kFrameModePlain);
      // The caller chooses which answer code confirms a block, and the unit must send it within
      // kWriteBlocksMs.
      return AwaitAnswer(answerCode, unitId, kWriteBlocksMs, answer) ? Try::Ok : Try::NoAnswer;
    });
  });
}

bool WriteUnitBlock(std::int32_t sourceId, std::int32_t unitId, std::int32_t answerId,
                    std::int32_t answerCode, std::int32_t address) {
  Begin();
  Answer answer{};
  return Tried(kMemoryTries, [&](std::int32_t attempt) {
    // Count 0 and no data: the request only names the address.
    Request packet = ShortRequest(unitId, sourceId, 10, kBusCmdWriteBlocks, address, 0);
    // Byte 4 carries the attempt number, so that each retry differs from the last.
    packet[kPktByte4] = Byte(attempt);
    Send(packet, kFrameModePlain);
    return AwaitAnswer(answerCode, answerId, kWriteBlocksMs, answer) ? Try::Ok : Try::NoAnswer;
  });
}

std::int32_t ReadUnitBlockCmd27(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                std::int32_t blockSize, std::int32_t cipherMode,
                                std::span<std::uint8_t> destination) {
  Begin();
  // Unlike ReadUnitBlocksCmd27, this single-read entry neither enters configuration mode nor shows
  // progress.
  if (!Fits(start, total, blockSize, destination.size())) return 0;
  PurgeLink();
  return ReadFlashBlocks(unitId, start, total, blockSize, cipherMode, destination, nullptr);
}

std::int32_t ReadUnitBlocksCmd27(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                 std::int32_t blockSize, std::int32_t cipherMode,
                                 std::span<std::uint8_t> destination) {
  Begin();
  if (!Fits(start, total, blockSize, destination.size())) return 0;
  PurgeLink();
  if (!Entered(unitId)) return 0;
  Gauge gauge(0, total);
  return ReadFlashBlocks(unitId, start, total, blockSize, cipherMode, destination, &gauge);
}

std::int32_t WriteUnitBlocksCmd26(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                  std::span<const std::uint8_t> source) {
  return WriteFlashRun(unitId, start, total, source, std::nullopt);
}

std::int32_t WriteUnitFlash(std::int32_t unitId, std::int32_t answerId, std::int32_t start,
                            std::span<const std::uint8_t> source, std::int32_t total) {
  return WriteFlashRun(unitId, start, total, source, answerId);
}

bool CommitUnitPage(std::int32_t sourceId, std::int32_t unitId, std::int32_t answerId,
                    std::int32_t pageAddress) {
  Begin();
  return CommitPage(sourceId, unitId, answerId, pageAddress);
}

std::int32_t ReadUnitBlocksCmd23(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                 std::int32_t blockSize, std::int32_t failureLimit,
                                 std::span<std::uint8_t> destination) {
  Begin();
  if (!Fits(start, total, blockSize, destination.size())) return 0;
  if (!Entered(unitId)) return 0;
  Gauge gauge(0, total);
  // A failure limit of zero or less is raised to 1, so the first failed block ends the read.
  return RunLongReads(kBusCmdReadRecords, unitId, start, total, blockSize,
                      std::max(failureLimit, 1), destination.data(), &gauge, TakeRecordAnswer);
}

bool EraseUnitRecords(std::int32_t unitId, std::int32_t answerType) {
  Begin();
  if (!Entered(unitId)) return false;
  Answer answer{};
  return Tried(kMemoryTries, [&](std::int32_t) {
    Request packet = Head(unitId, kPcBusAddress, 7, kBusCmdEraseRecords);
    Send(packet, kFrameModePlain);
    // With answerType 0, the confirmation is the configurator's kReplySent reply and not an answer
    // from the unit.
    const bool answered = answerType == 0
                              ? WaitConfiguratorReply(kReplySent, kReadBlockMs, answer.data())
                              : AwaitAnswer(answerType, unitId, kReadBlockMs, answer);
    return answered ? Try::Ok : Try::NoAnswer;
  });
}

bool ReadUnitBlocksCmd15(std::int32_t sourceId, std::int32_t unitId, std::int32_t total,
                         std::int32_t start, std::int32_t blockSize,
                         std::span<std::uint8_t> destination) {
  Begin();
  if (!Fits(start, total, blockSize, destination.size())) return false;
  const std::size_t b = blockSize;
  // Rounded up by one block, so the last block can be copied in whole. On failure the caller's
  // buffer is left as it was.
  std::vector<std::uint8_t> scratch((total / blockSize + 1) * b);
  const auto deliver = [&] { std::copy_n(scratch.begin(), total, destination.begin()); };
  Answer answer{};
  for (std::int32_t i = 0, blocks = BlockCount(total, blockSize); i < blocks; ++i) {
    // Blocks are addressed from `start` in whole steps of the block size; only the first `total`
    // bytes are handed over at the end.
    const std::int64_t address = static_cast<std::int64_t>(start) + i * b;
    Request packet = ShortRequest(unitId, sourceId, 10, kBusCmdReadBlocks, address, blockSize);
    // Byte 4 carries the block index.
    packet[kPktByte4] = Byte(i);
    const bool taken = Tried(kMemoryTries, [&](std::int32_t) {
      Send(packet, kFrameModeAnswer);
      if (!AwaitAnswer(kBusCmdReadBlocks, unitId, kReadBlockMs, answer)) return Try::NoAnswer;
      // An answer for another block is a late one of an earlier try.
      if (DataRoom(answer, kCmd15AddressHigh) == 0 ||
          answer[kCmd15AddressLow] != packet[kPktData] ||
          answer[kCmd15AddressHigh] != packet[kPktData + 1]) {
        return Try::NoAnswer;
      }
      return DataRoom(answer, kCmd15Data) >= b ? Try::Ok : Try::Bad;
    });
    if (!taken) return false;
    std::copy_n(answer.begin() + kCmd15Data, b, scratch.begin() + i * b);
    if (StoppedByUser()) {
      // On Stop the blocks read so far are handed over, with zeros where blocks were not read, and
      // the result is still false.
      deliver();
      return false;
    }
  }
  deliver();
  return true;
}

bool ReadUnitBlocksCmd15Multi(std::int32_t unitId, std::int32_t start, std::int32_t total,
                              std::int32_t recordSize, std::int32_t markOffset,
                              std::int32_t endMark, std::int32_t blockSize, DPole& list) {
  // The hook does nothing, so blocks are appended as they arrive.
  return ReadRecordList(unitId, start, total, recordSize, markOffset, endMark, blockSize, list,
                        [](std::uint8_t*) {});
}

bool ReadUnitBlocksCmd15Decrypted(std::int32_t unitId, std::int32_t start, std::int32_t total,
                                  std::int32_t recordSize, std::int32_t markOffset,
                                  std::int32_t endMark, std::int32_t blockSize,
                                  const std::uint8_t* key, std::int32_t keyLength,
                                  std::int32_t cipherParameter, DPole& list) {
  return ReadRecordList(unitId, start, total, recordSize, markOffset, endMark, blockSize, list,
                        [&](std::uint8_t* block) {
                          // Each block is decrypted in place with the caller's key and parameter
                          // before the end-mark check, so the mark is read from plain data.
                          DecryptBuffer(key, block, keyLength, blockSize, cipherParameter);
                        });
}

std::int32_t SendCmd40Data(std::int32_t unitId, std::int32_t total, std::int32_t start,
                           std::int32_t blockSize, std::span<const std::uint8_t> source) {
  Begin();
  if (!Fits(start, total, blockSize, source.size())) return 0;
  Gauge gauge(0, total);
  Answer answer{};
  return RunShortBlocks(total, blockSize, gauge, [&](std::int32_t offset, std::int32_t n) {
    // Always a whole block; past the end of the data it is zero.
    Request packet = ShortRequest(unitId, kPcBusAddress, blockSize + 10, kBusCmdDataBlock,
                                  static_cast<std::int64_t>(start) + offset, blockSize);
    std::copy_n(source.begin() + offset, n, packet.begin() + kPktData + 3);
    Send(packet, kFrameModePlain);
    // One try per block, with no retry.
    if (AwaitAnswer(kBusCmdDataBlock, unitId, kReadBlockMs, answer)) return true;
    lastResult = NoAnswerResult();
    return false;
  });
}

void FollowRecordErase(std::int32_t unitId, std::int32_t msPerStep, std::int32_t slowdown) {
  constexpr std::int32_t kBarMax = 255;
  constexpr std::int32_t kWaitMs = 100;
  constexpr std::uint8_t kProgressCode = 29;
  ProgressChannel& progress = CurrentProgress();
  progress.SetText("Smazat záznamy");
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetMax(ProgressBar::Gauge1, kBarMax);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.Show();
  const std::uint32_t start = platform::TickCount();
  std::int32_t position = 0;
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  // The loop runs until the bar is full or the user cancels; no answer from the unit is needed for
  // it to end.
  while (position < kBarMax && !ProgressCancelled()) {
    if (WaitBusReply(kPtAnswer, unitId, kWaitMs, packet.data()) &&
        packet[kPktCommand] == kProgressCode) {
      // The unit reports how much is left, and the bar shows the rest of 255: a reported 55 puts
      // the bar at 200.
      position = kBarMax - packet[kPktData];
    }
    // A time-based floor: elapsed milliseconds divided by msPerStep, shifted right by slowdown and
    // capped at 255. For example, 2000 ms with msPerStep 10 and slowdown 2 gives 200 >> 2 = 50.
    const auto step = static_cast<std::int32_t>(std::min<std::uint32_t>(
        (platform::MillisecondsSince(start) / static_cast<std::uint32_t>(msPerStep)) >> slowdown,
        kBarMax));
    // The bar shows the larger of the unit's report and the time estimate, so it keeps moving
    // while the unit is silent.
    position = std::max(position, step);
    progress.SetPosition(ProgressBar::Gauge1, position);
  }
  progress.Hide();
}
