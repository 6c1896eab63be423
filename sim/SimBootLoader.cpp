/*
 * Simulates a device's boot loader as a serial endpoint, and SimBootableUnit pairs it with an
 * application endpoint on one port. Bytes written by the PC collect in pending_. Process then
 * walks a three-state machine over them: first the kind's wake sequence, then the entry text, then
 * fixed-length commands cut by CommandLength and carried out by Execute. Execute counts each
 * command before acting, so silence or wrong answers injected by (code, nth) take effect ahead of
 * any real work. Answers go out through the attached port after a delay.
 */
#include "sim/SimBootLoader.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "comm/BootLoaderProtocol.h"
#include "comm/BusPacket.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/FirmwareValues.h"

namespace sim {

namespace {

// The bus address the 2015 reset command is sent to and its answer comes from.
constexpr std::uint8_t kGatel2015UnitAddress = 1;

// Adds with 8-bit wraparound, so bytes summing to 0x1A3 give 0xA3; the packets below append it as
// their trailing checksum.
std::uint8_t Sum(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// The 2015 application's reset command and its answer, which take it into
// the boot loader.
std::vector<std::uint8_t> Gatel2015Reset() {
  // Six header and command bytes from the PC to unit 1, then their sum; in the 2015 kind Process
  // must see exactly these bytes before the entry text.
  std::vector<std::uint8_t> packet{
      kPtCommand, kGatel2015UnitAddress, kPcBusAddress, kMinPacketLength, 0, kBusCmdReset};
  packet.push_back(Sum(packet));
  return packet;
}

// Same layout with source and destination swapped, sent back when the 2015 loader is woken so the
// PC sees its reset acknowledged.
std::vector<std::uint8_t> Gatel2015ResetAnswer() {
  std::vector<std::uint8_t> packet{
      kPtAnswer, kPcBusAddress, kGatel2015UnitAddress, kMinPacketLength, 0, kAnswerDone};
  packet.push_back(Sum(packet));
  return packet;
}

// Appends the four bytes most significant first: 0x800 gives 00 00 08 00.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// Flash starts all 0xFF, as if erased. Only Kind::Gatel gets kEepromSize bytes of EEPROM; the
// others get an empty one.
SimBootLoader::SimBootLoader(Kind kind, std::uint32_t flashSize, int model)
    : kind_(kind),
      readyAnswer_(kBootReady),
      blockSize_(kGatel2015BlockSize),
      flash_(flashSize, 0xFF),
      eeprom_(kind == Kind::Gatel ? kEepromSize : 0, 0xFF) {
  switch (kind) {
    case Kind::Gatel:
      description_ = "Pristupovy system v.1";
      typeText_ = kBootTypeGatel;
      pageSize_ = kGatelPageSize;
      wake_ = {kGatelCmdEnterBoot, kGatelCmdEnterBoot};  // the command and its checksum
      break;
    case Kind::Gatel2015:
      description_ = "Pristupovy system v.2";
      typeText_ = kBootTypeGatel2015;
      pageSize_ = kGatel2015PageSize;
      wake_ = Gatel2015Reset();
      break;
    case Kind::Configurator:
      // Checked here rather than in the factory, so a direct construction with a bad model also
      // throws.
      if (model != 1 && model != 2) throw std::invalid_argument("configurator model 1 or 2");
      description_ = model == 1 ? "Vorlen configurator v1" : "Vorlen configurator v2";
      typeText_ = model == 1 ? kBootTypeConfiguratorV1 : kBootTypeConfiguratorV2;
      pageSize_ = kConfiguratorPageSize;
      wake_ = {kFrameReset, 2};
      break;
  }
}

std::shared_ptr<SimBootLoader> SimBootLoader::Gatel(std::uint32_t flashSize) {
  return std::make_shared<SimBootLoader>(Kind::Gatel, flashSize);
}

std::shared_ptr<SimBootLoader> SimBootLoader::Gatel2015(std::uint32_t flashSize) {
  return std::make_shared<SimBootLoader>(Kind::Gatel2015, flashSize);
}

std::shared_ptr<SimBootLoader> SimBootLoader::Configurator(int model) {
  // Model 1 gets 0x8000 bytes of flash and any other value 0x10000; a model other than 1 or 2
  // still throws in the constructor.
  return std::make_shared<SimBootLoader>(Kind::Configurator, model == 1 ? 0x8000u : 0x10000u,
                                         model);
}

// Only the memory-information answer reads these; where pages may land is limited by flash_.size()
// alone.
void SimBootLoader::SetMemoryInfo(std::uint16_t blockSize, std::uint32_t firstWord,
                                  std::uint32_t lastWord) {
  blockSize_ = blockSize;
  firstWord_ = firstWord;
  lastWord_ = lastWord;
}

// A later call for the same code and nth replaces the earlier answer.
void SimBootLoader::AnswerWrongly(std::uint8_t code, std::size_t nth, std::uint8_t answer) {
  wrongAnswers_[{code, nth}] = answer;
}

void SimBootLoader::FallSilentAt(std::uint8_t code, std::size_t nth) {
  // Only one hang point is kept; a second call replaces the first.
  silentAt_ = std::make_pair(code, nth);
}

std::size_t SimBootLoader::Count(std::uint8_t code) const {
  const auto it = counts_.find(code);
  return it == counts_.end() ? 0 : it->second;
}

void SimBootLoader::OnWrite(const std::uint8_t* data, std::size_t count) {
  // Once silent, bytes are dropped before buffering, so nothing is replayed later.
  if (silent_) return;
  pending_.insert(pending_.end(), data, data + count);
  Process();
}

int SimBootLoader::Expect(const std::vector<std::uint8_t>& sequence) {
  const std::size_t n = std::min(pending_.size(), sequence.size());
  // Compares only the bytes present so far, so a sequence split over several writes can still
  // match.
  if (!std::equal(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(n),
                  pending_.begin())) {
    // Drops just the first byte, so a match starting one byte later is still found on the next
    // pass of Process's loop.
    pending_.erase(pending_.begin());
    ++ignored_;
    return -1;
  }
  // Leaves pending_ untouched until the rest of the sequence arrives.
  if (n < sequence.size()) return 0;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  return 1;
}

void SimBootLoader::Process() {
  // The entry text is fetched afresh on each write and compared as raw bytes.
  const std::string text = Firmware(kFwBootEntryText);
  const std::vector<std::uint8_t> entry(text.begin(), text.end());
  // Each pass either consumes at least one byte or returns to wait for more, so the loop cannot
  // spin.
  while (!pending_.empty() && !silent_) {
    switch (state_) {
      case State::Application: {
        const int found = Expect(wake_);
        if (found == 0) return;
        if (found > 0) {
          state_ = State::Woken;
          if (kind_ == Kind::Gatel2015) Answer(Gatel2015ResetAnswer());
        }
        break;
      }
      case State::Woken: {
        const int found = Expect(entry);
        if (found == 0) return;
        // With no ready answer set, the loader stays Woken and swallows further entry texts
        // without answering.
        if (found > 0 && readyAnswer_) {
          Answer({*readyAnswer_});
          // Any answer other than kBootReady, such as kBootAbsent, sends the device back to
          // waiting for the wake sequence.
          state_ = *readyAnswer_ == kBootReady ? State::BootLoader : State::Application;
        }
        break;
      }
      case State::BootLoader: {
        const std::size_t length = CommandLength(pending_[0]);
        // An unknown code, including one valid only for another kind, is dropped one byte at a
        // time and counted in ignored_. It never reaches Execute or counts_.
        if (length == 0) {
          pending_.erase(pending_.begin());
          ++ignored_;
          break;
        }
        // A partial command waits for more bytes.
        if (pending_.size() < length) return;
        const std::vector<std::uint8_t> command(
            pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
        Execute(command);
        break;
      }
    }
  }
  // Bytes after the command that made it fall silent are discarded, not executed.
  if (silent_) pending_.clear();
}

std::size_t SimBootLoader::CommandLength(std::uint8_t code) const {
  switch (code) {
    case kBootCmdType:
    case kBootCmdLeave:
      return 1;
    case kBootCmdAddress:
      return kBootAddressCommandLength;
    case kBootCmdPage:
      return 1 + pageSize_;
    case kBootCmdMemoryInfo:
      // These three commands each exist on only one kind; returning 0 makes Process drop them on
      // the others.
      return kind_ == Kind::Gatel2015 ? 1 : 0;
    case kBootCmdErase:
      return kind_ == Kind::Configurator ? 1 : 0;
    case kBootCmdEeprom:
      return kind_ == Kind::Gatel ? 2 : 0;
    default:
      return 0;
  }
}

std::uint32_t SimBootLoader::AddressToOffset(std::uint32_t address) const {
  // The 2015 counts 16-bit words; outside any memory when it does not fit.
  if (kind_ != Kind::Gatel2015) return address;
  // Word address 0x800 becomes byte offset 0x1000. An address above UINT32_MAX/2 maps to
  // UINT32_MAX, so the page check in Execute rejects it.
  return address > UINT32_MAX / 2 ? UINT32_MAX : address * 2;
}

void SimBootLoader::Execute(const std::vector<std::uint8_t>& command) {
  const std::uint8_t code = command[0];
  // Post-increment makes the first command of a code nth 0, matching AnswerWrongly and
  // FallSilentAt; counting before the fault checks means faulted commands still count.
  const std::size_t nth = counts_[code]++;
  // Checked before wrong answers, so a hang wins when both target the same command.
  if (silentAt_ && silentAt_->first == code && silentAt_->second == nth) {
    silent_ = true;
    return;
  }
  if (const auto wrong = wrongAnswers_.find({code, nth}); wrong != wrongAnswers_.end()) {
    // The command is not carried out: a wrongly answered address command leaves address_
    // unchanged, and a wrongly answered page writes nothing.
    Answer({wrong->second});
    return;
  }
  switch (code) {
    case kBootCmdType: {
      // Filled with the lead byte, then overwritten from index 1 by the text, so only byte 0 keeps
      // the lead.
      std::vector<std::uint8_t> answer(1 + typeText_.size(), kBootTypeLead);
      std::copy(typeText_.begin(), typeText_.end(), answer.begin() + 1);
      if (kind_ == Kind::Configurator) answer.push_back(kBootTypeEnd);
      Answer(answer);
      break;
    }
    case kBootCmdMemoryInfo: {
      // 13 bytes in all: the code, two zero bytes, blockSize_ high and low, then the first and
      // last word in four big-endian bytes each.
      std::vector<std::uint8_t> answer{kBootCmdMemoryInfo, 0, 0,
                                       static_cast<std::uint8_t>(blockSize_ >> 8),
                                       static_cast<std::uint8_t>(blockSize_)};
      PutBigEndian(answer, firstWord_);
      PutBigEndian(answer, lastWord_);
      Answer(answer);
      break;
    }
    case kBootCmdAddress:
      // Big-endian from bytes 1 to 4. No answer is sent, and the value serves both page and EEPROM
      // writes.
      address_ = (std::uint32_t{command[1]} << 24) | (std::uint32_t{command[2]} << 16) |
                 (std::uint32_t{command[3]} << 8) | command[4];
      break;
    case kBootCmdPage: {
      const std::uint64_t offset = AddressToOffset(address_);
      // Computed in 64 bits so offset plus page size cannot wrap. A page that would pass the end
      // of flash is answered 0, writes nothing and leaves address_ as it was.
      if (offset + pageSize_ > flash_.size()) {
        Answer({0});  // outside the memory
        break;
      }
      std::copy(command.begin() + 1, command.end(),
                flash_.begin() + static_cast<std::ptrdiff_t>(offset));
      pages_.push_back({address_, static_cast<std::uint32_t>(offset),
                        std::vector<std::uint8_t>(command.begin() + 1, command.end())});
      // The 2015 counts words, so a page advances the address by half its byte size; the other
      // kinds advance by bytes.
      address_ += kind_ == Kind::Gatel2015 ? pageSize_ / 2 : pageSize_;
      Answer({kBootCmdPage});
      break;
    }
    case kBootCmdErase:
      std::fill(flash_.begin(), flash_.end(), 0xFF);
      // Answered after eraseMs_ instead of the usual short delay.
      Answer({kBootCmdErase}, eraseMs_);
      break;
    case kBootCmdEeprom:
      // EEPROM writes reuse address_ as a byte index and advance it by one per byte; with an empty
      // EEPROM every write is answered 0.
      if (address_ >= eeprom_.size()) {
        Answer({0});
        break;
      }
      eeprom_[address_++] = command[1];
      Answer({kBootCmdEeprom});
      break;
    case kBootCmdLeave:
      // No answer is sent; bytes still pending are then searched for the wake sequence again.
      state_ = State::Application;
      break;
  }
}

void SimBootLoader::Answer(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs) {
  // Without an attached port, the answer is dropped.
  if (port_) port_->Send(bytes, delayMs);
}

void SimBootableUnit::Attach(SimPort& port) {
  // Both inner endpoints attach to the same port, so either can send answers on it.
  SimEndpoint::Attach(port);
  application_->Attach(port);
  loader_->Attach(port);
}

// The boot loader watches every byte for its entry command; the application
// does not see the bytes that woke it, nor any while it runs.
void SimBootableUnit::OnWrite(const std::uint8_t* data, std::size_t count) {
  // Sampled before the loader sees the write. A write that wakes the loader is withheld from the
  // application as a whole, including any bytes ahead of the wake sequence in it. Earlier writes
  // that held only part of the sequence did reach the application.
  const bool wasRunning = loader_->GetState() == SimBootLoader::State::Application;
  loader_->OnWrite(data, count);
  if (wasRunning && loader_->GetState() == SimBootLoader::State::Application) {
    application_->OnWrite(data, count);
  }
}

void SimBootableUnit::OnPurge(std::uint32_t mask) {
  // A purge goes to both endpoints, whichever one is active.
  application_->OnPurge(mask);
  loader_->OnPurge(mask);
}

}  // namespace sim
