/*
 * Simulates a first-generation unit on USB. OnWrite cuts the byte stream into requests by each
 * command's fixed length, checks their trailing sums and passes them to Handle, which counts and
 * logs each one before answering from the unit's memory. Answers go through Reply, which applies
 * any fault set for that command at that request count. Short sends a bare two-byte answer that
 * bypasses the faults. superMode_ and unlocked_ gate most commands until end-config or reset
 * clears them, and cardWriteAt_ advances with each card written until a prepare resets it.
 */
#include "sim/SimGatelUsb.h"

#include <algorithm>
#include <numeric>

#include "comm/BusCommands.h"
#include "comm/GatelV1Direct.h"

namespace sim {

namespace {

// Request lengths by command byte, sum included.
std::size_t RequestLength(std::uint8_t command) {
  // Zero marks a byte that cannot start a request; OnWrite drops such bytes one at a time to find
  // the next request.
  switch (command) {
    case kV1ReadRecord:
    case kV1ReadCard:
      return 6;
    case kV1WriteCard:
    case kV1UnitText:
      return 34;
    case kV1PrepareCards:
    case kV1EraseRecords:
      return 4;
    case kV1SetClock:
      return 8;
    case kV1EndConfig:
    case kV1ReadConfig:
      return 3;
    case kV1SuperMode:
    case kV1Password:
      return 18;
    case kV1SetProximity:
      return 6;
    case kV1WriteConfig:
      return 11;
    case kV1ReadClock:
    case kV1FirmwareDate:
    case kV1LastCard:
    case kV1Proximity:
    case kV1CardCount:
    case kV1Reset:
    case kV1OpenDoor:
      return 2;
    default:
      return 0;
  }
}

// The low 8 bits of the byte sum; for example, 0x80 and 0x90 add to 0x110 and give 0x10.
std::uint8_t Sum(const std::uint8_t* bytes, std::size_t n) {
  return static_cast<std::uint8_t>(std::accumulate(bytes, bytes + n, 0u));
}

// Packed BCD for 0..99: 45 becomes 0x45.
std::uint8_t Bcd(int value) {
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

// The reverse of Bcd: 0x45 gives 45.
int FromBcd(std::uint8_t b) {
  return (b >> 4) * 10 + (b & 0x0F);
}

// Card records start at this FLASH offset, and card offsets in requests are counted from it.
constexpr std::uint32_t kCardArea = 256;
constexpr std::uint32_t kConfigBytes = 48;
constexpr std::uint32_t kPasswordAt = 16;
constexpr std::uint32_t kProximityAt = 2;
constexpr std::size_t kTextBytes = 16;
constexpr unsigned kEraseSteps = 4;
constexpr std::uint32_t kEraseStepMs = 40;

}  // namespace

// Makes its own unit of type dtGatel at address 1 and gives it the key that super mode must match.
SimGatelUsb::SimGatelUsb(const SuperModeKey& key) : unit_(MakeUnit(dtGatel, 1)) {
  unit_->SetSuperModeKey(key);
}

SimGatelUsb::SimGatelUsb(std::shared_ptr<SimUnit> unit) : unit_(std::move(unit)) {}

// Replaces any earlier fault for the command. `atRequest` is compared with that command's request
// count, which starts at 1, and a `times` of 0 keeps the fault for good.
void SimGatelUsb::SetFault(std::uint8_t command, Fault fault, unsigned atRequest, unsigned times) {
  faults_[command] = {fault, atRequest, times};
}

void SimGatelUsb::SetProximity(std::uint8_t maximum, std::uint8_t value) {
  proximityMax_ = maximum;
  proximityValue_ = value;
}

unsigned SimGatelUsb::Requests(std::uint8_t command) const {
  const auto it = requests_.find(command);
  return it == requests_.end() ? 0 : it->second;
}

// An empty stored password counts as unlocked, even before a password or super-mode request.
bool SimGatelUsb::Unlocked() const {
  return superMode_ || unlocked_ || unit_->Password().empty();
}

bool SimGatelUsb::Authorized() const {
  return Unlocked();
}

// The loop ends when the buffer is empty or holds only part of a request, which stays buffered for
// the next write. A request with a bad sum is dropped whole.
void SimGatelUsb::OnWrite(const std::uint8_t* data, std::size_t count) {
  incoming_.insert(incoming_.end(), data, data + count);
  while (!incoming_.empty()) {
    const std::size_t length = RequestLength(incoming_[0]);
    if (length == 0) {
      ++dropped_;
      incoming_.erase(incoming_.begin());
      continue;
    }
    if (incoming_.size() < length) return;
    std::vector<std::uint8_t> request(incoming_.begin(), incoming_.begin() + length);
    incoming_.erase(incoming_.begin(), incoming_.begin() + length);
    if (request.back() != Sum(request.data(), length - 1)) {
      ++dropped_;
      continue;
    }
    Handle(request);
  }
}

void SimGatelUsb::Short(std::uint8_t code, std::uint32_t delayMs) {
  if (port_) port_->Send({code, 0}, delayMs);
}

// `n` already includes this request, because Handle counts before answering. With from 2 and times
// 1, only the second request is faulted. Several Replies for one request, such as erase progress,
// all get the same fault.
void SimGatelUsb::Reply(std::uint8_t command, std::vector<std::uint8_t> answer,
                        std::uint32_t delayMs) {
  const unsigned n = requests_[command];
  const auto it = faults_.find(command);
  Fault fault = Fault::None;
  if (it != faults_.end() && n >= it->second.from &&
      (it->second.times == 0 || n - it->second.from < it->second.times)) {
    fault = it->second.fault;
  }
  switch (fault) {
    case Fault::None:
      break;
    case Fault::BadSum:
      // Only the last byte changes, so answers that end in a plain 0 rather than a sum are also
      // altered.
      answer.back() = static_cast<std::uint8_t>(answer.back() + 1);
      break;
    case Fault::Refuse:
      answer = {kV1Refused, 0};
      break;
    case Fault::Silent:
      return;
    case Fault::WrongFirstByte:
      answer[0] = 0;
      break;
    case Fault::ShortAnswer:
      // A 4-byte answer keeps only its first 2 bytes.
      answer.resize(answer.size() / 2);
      break;
  }
  if (port_) port_->Send(answer, delayMs);
}

std::vector<std::uint8_t> SimGatelUsb::Offset32Answer(std::uint8_t command,
                                                      const std::vector<std::uint8_t>& request) {
  // Little-endian offset in bytes 1 to 4: 20 00 00 00 reads the record 32 bytes on, which is FLASH
  // 288 for cards.
  const std::uint32_t offset = request[1] | request[2] << 8 | request[3] << 16 |
                               static_cast<std::uint32_t>(request[4]) << 24;
  const MemorySpace space = command == kV1ReadRecord ? MemorySpace::Records : MemorySpace::Flash;
  const std::uint32_t base = command == kV1ReadRecord ? 0 : kCardArea;
  std::vector<std::uint8_t> record = unit_->Memory().Read(space, base + offset, kRecordSize);
  // A read past the end of memory is padded with erased bytes, so the answer is always the
  // command, 32 record bytes and a sum.
  record.resize(kRecordSize, kErasedByte);
  std::vector<std::uint8_t> answer{command};
  answer.insert(answer.end(), record.begin(), record.end());
  answer.push_back(Sum(answer.data(), answer.size()));
  return answer;
}

void SimGatelUsb::Handle(const std::vector<std::uint8_t>& request) {
  const std::uint8_t command = request[0];
  // Counted and logged before any check, so refused and unanswered requests also count toward
  // fault windows.
  ++requests_[command];
  received_.push_back(request);
  SimMemory& memory = unit_->Memory();
  // A prepare or erase whose bytes 1 and 2 miss the guard gets no answer at all, not even a
  // refusal.
  const auto guardOk = [&] {
    const auto guard = V1GuardBytes();
    return request[1] == guard[0] && request[2] == guard[1];
  };
  switch (command) {
    case kV1ReadRecord:
    case kV1ReadCard:
      if (!Authorized()) return Reply(command, {kV1Refused, 0});
      return Reply(command, Offset32Answer(command, request));
    case kV1WriteCard: {
      if (!Authorized()) return Short(kV1Refused);
      const std::vector<std::uint8_t> record(request.begin() + 1, request.begin() + 33);
      // A failed write answers 0 and leaves the write position unchanged, so the next card is
      // written at the same offset.
      if (!memory.Write(MemorySpace::Flash, kCardArea + cardWriteAt_, record)) {
        return Reply(command, {0, 0});
      }
      cardWriteAt_ += kRecordSize;
      return Reply(command, {kV1Accepted, 0});
    }
    case kV1PrepareCards: {
      if (!guardOk()) return;
      if (!Authorized()) return Short(kV1Refused);
      auto& flash = memory.Bytes(MemorySpace::Flash);
      // Everything from the card area to the end of FLASH is erased, and the next card written
      // goes to the first record.
      std::fill(flash.begin() + kCardArea, flash.end(), kErasedByte);
      cardWriteAt_ = 0;
      return Reply(command, {kV1Accepted, 0}, prepareMs_);
    }
    case kV1SetClock: {
      if (!Authorized()) return Short(kV1Refused);
      SimUnitClock& clock = unit_->Clock();
      // Bytes 1 to 6 are BCD seconds, minutes, hours, day, month and two-digit year, and the year
      // is taken as 2000 plus that value.
      clock.seconds = FromBcd(request[1]);
      clock.minutes = FromBcd(request[2]);
      clock.hours = FromBcd(request[3]);
      clock.day = FromBcd(request[4]);
      clock.month = FromBcd(request[5]);
      clock.year = 2000 + FromBcd(request[6]);
      return Reply(command, {kV1Accepted, 0});
    }
    case kV1ReadClock: {
      const SimUnitClock& clock = unit_->Clock();
      // Bit 7 of the seconds is the unit's own flag, which readers ignore.
      std::vector<std::uint8_t> answer{command,          static_cast<std::uint8_t>(Bcd(clock.seconds) | 0x80),
                                       Bcd(clock.minutes), Bcd(clock.hours),
                                       Bcd(clock.day),   Bcd(clock.month),
                                       Bcd(clock.year - 2000)};
      answer.push_back(Sum(answer.data(), answer.size()));
      return Reply(command, answer);
    }
    case kV1FirmwareDate: {
      // Card records that fit after the card area. For example, FLASH of 65792 bytes gives (65792
      // − 256) / 32 = 2048, sent low byte first as 0x00, 0x08.
      const auto capacity =
          static_cast<std::uint32_t>((memory.Size(MemorySpace::Flash) - kCardArea) / kRecordSize);
      const SimUnitClock firmware = unit_->FirmwareDate();
      // The date bytes are plain binary, not BCD, and the final byte is 0 rather than a sum.
      return Reply(command, {command, static_cast<std::uint8_t>(firmware.day),
                             static_cast<std::uint8_t>(firmware.month),
                             static_cast<std::uint8_t>(firmware.year - 2000),
                             static_cast<std::uint8_t>(capacity),
                             static_cast<std::uint8_t>(capacity >> 8), 0});
    }
    case kV1LastCard: {
      // [9, kind, ID bytes 2-16, sum]: kind 0 a card, 2 an iButton, 0xFF none.
      if (!Authorized()) return Reply(command, {kV1Refused, 0});
      // The ID is zero-padded or cut to fit, and the appended sum makes the answer
      // kV1LastCardLength bytes long.
      std::vector<std::uint8_t> answer(kV1LastCardLength - 1, 0);
      answer[0] = command;
      answer[1] = unit_->PresentedKind();
      const auto& id = unit_->PresentedId();
      std::copy_n(id.begin(), std::min(id.size(), answer.size() - 2), answer.begin() + 2);
      answer.push_back(Sum(answer.data(), answer.size()));
      return Reply(command, answer);
    }
    case kV1EndConfig:
      superMode_ = false;
      unlocked_ = false;
      return Reply(command, {kV1Accepted, 0});
    case kV1SuperMode: {
      const SuperModeKey& key = unit_->SuperModeKeyValue();
      // Compares the key with the bytes after the command.
      const bool granted = std::equal(key.begin(), key.end(), request.begin() + 1);
      if (granted) {
        superMode_ = true;
        ++grants_;
      }
      return Reply(command, {granted ? kV1Accepted : kV1Refused, 0});
    }
    case kV1EraseRecords: {
      if (!guardOk()) return;
      if (!Authorized()) return Short(kV1Refused);
      memory.EraseRecords();
      const auto size = static_cast<std::uint32_t>(memory.Size(MemorySpace::Records));
      // Progress at 40, 80, 120 and 160 ms, then acceptance at 200 ms. For example, 8192 record
      // bytes report 2048, 4096, 6144 and 8192, low byte first and capped at 0xFFFF.
      for (unsigned step = 1; step <= kEraseSteps; ++step) {
        const std::uint32_t position = std::min<std::uint32_t>(size / kEraseSteps * step, 0xFFFF);
        Reply(command,
              {command, static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(position >> 8), 0},
              kEraseStepMs * step);
      }
      return Reply(command, {kV1Accepted, 0}, kEraseStepMs * (kEraseSteps + 1));
    }
    case kV1SetProximity:
      // Measuring time, on and off thresholds and backlight time are
      // configuration bytes 2 to 5.
      if (!Authorized()) return Reply(command, {kV1Refused, 0});
      memory.Write(MemorySpace::Eeprom, kProximityAt, std::span(request).subspan(1, 4));
      return Reply(command, {kV1Accepted, 0});
    case kV1Proximity: {
      const auto measuring = memory.Read(MemorySpace::Eeprom, kProximityAt, 1);
      // Unless set by SetProximity, the maximum is the stored measuring time at EEPROM byte 2, or
      // 0 when that byte cannot be read.
      const std::uint8_t maximum =
          proximityMax_.value_or(measuring.empty() ? std::uint8_t{0} : measuring[0]);
      return Reply(command, {command, maximum, proximityValue_, 0});
    }
    case kV1ReadConfig: {
      // The 11-byte request shape (command, offset, chunk, sum) means a chunk is 8 bytes; the
      // trailing 0 here is not a sum.
      if (!Unlocked()) return Reply(command, {kV1Refused, 0});
      const std::uint8_t offset = request[1];
      std::vector<std::uint8_t> answer{command};
      auto bytes = memory.Read(MemorySpace::Eeprom, offset, kV1ConfigChunk);
      bytes.resize(kV1ConfigChunk, kErasedByte);
      answer.insert(answer.end(), bytes.begin(), bytes.end());
      answer.push_back(0);
      return Reply(command, answer);
    }
    case kV1WriteConfig: {
      if (!Authorized()) return Reply(command, {kV1Refused, 0});
      const std::uint8_t offset = request[1];
      // With 8-byte chunks, offset 40 is the last one accepted in the 48-byte block; offset 41
      // gets [0, 0] and nothing is written.
      if (offset + kV1ConfigChunk > kConfigBytes) return Reply(command, {0, 0});
      memory.Write(MemorySpace::Eeprom, offset, std::span(request).subspan(2, kV1ConfigChunk));
      return Reply(command, {kV1Accepted, 0});
    }
    case kV1Password: {
      // The unit compares its stored password field with the 16 bytes sent.
      auto stored = memory.Read(MemorySpace::Eeprom, kPasswordAt, kTextBytes);
      // A password field starting with an erased byte counts as blank, so it matches 16 zero
      // bytes.
      if (!stored.empty() && stored[0] == kErasedByte) std::fill(stored.begin(), stored.end(), 0);
      const bool match = std::equal(stored.begin(), stored.end(), request.begin() + 1);
      if (match) unlocked_ = true;
      return Reply(command, {match ? kV1Accepted : kV1Refused, 0});
    }
    case kV1CardCount: {
      const auto& flash = memory.Bytes(MemorySpace::Flash);
      std::uint32_t count = 0;
      // Counting stops at the first record whose first byte is erased, or at the end of FLASH.
      for (std::size_t at = kCardArea; at < flash.size() && flash[at] != kErasedByte;
           at += kRecordSize) {
        ++count;
      }
      return Reply(command, {command, static_cast<std::uint8_t>(count),
                             static_cast<std::uint8_t>(count >> 8), 0, 0, 0});
    }
    case kV1Reset:
      superMode_ = false;
      unlocked_ = false;
      return Reply(command, {kV1Accepted, 0});
    case kV1UnitText: {
      // [24, code, 10 × 0, 16 text bytes, 5 × 0, sum]
      constexpr std::size_t kTextAt = 12;
      // All 16 text bytes are kept, including any zero padding; this needs no authorization.
      texts_.push_back({request[1], std::string(request.begin() + kTextAt,
                                                request.begin() + kTextAt + kTextBytes)});
      return Reply(command, {kV1Accepted, 0});
    }
    // Opening the door gets no answer.
    case kV1OpenDoor:
    default:
      return;
  }
}

}  // namespace sim
