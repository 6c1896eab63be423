/*
 * Simulates one kind of access-control unit on the bus and on two direct links (USB bytes and
 * Bluetooth text lines), on top of the common SimUnit. The unit's configuration lives in simulated
 * FLASH: a block is built by SimConfigBlock2015, written, and read back by
 * TakeConfigurationFromFlash, which sets address, password, description and encipherment. OnPacket
 * offers each sound packet addressed to the unit to Own first; Own's handlers claim a packet by
 * setting delays_, and only an unclaimed packet goes on to the common unit. The USB and Bluetooth
 * endpoints frame incoming data into packets, draw an injected link fault, pass the packet through
 * OnDirectPacket and send the answers back with their delays.
 */
#include "sim/SimGatel2015.h"

#include <algorithm>
#include <cctype>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/FirmwareValues.h"
#include "comm/Gatel2015Commands.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "sim/SimMemory.h"

namespace sim {

namespace {

// The text packet: [4, A, 255, L, 0, L - 7, 19, code, 8 reserved bytes, text, sum].
constexpr std::size_t kTextCommand = kPktData;
constexpr std::size_t kTextCode = kPktData + 1;
// Text bytes start after the command byte, the code byte and the reserved bytes; the last byte of
// the packet is the checksum.
constexpr std::size_t kTextStart = kPktData + 2 + kUnitTextReserved;
constexpr std::size_t kLinePrefixLength = 8;
// Every Bluetooth line begins with this prefix; kLinePrefixLength counts its characters without
// the terminating zero.
constexpr char kLinePrefix[] = "Message:";
// Bytes held without a line end beyond this count are dropped as one bad line.
constexpr std::size_t kMaxLineBuffer = 4096;

// A packet is sound when it is at least the minimum length, its length byte equals its real size,
// and its last byte is the bus checksum of all bytes before it.
bool Sound(const Packet& packet) {
  return packet.size() >= kMinPacketLength && packet[kPktLength] == packet.size() &&
         packet.back() == BusChecksum(packet.data(), packet.size() - 1);
}

// Keeps the low 8 bits: 0x1234 gives 0x34.
std::uint8_t Byte(std::uint32_t value) {
  return static_cast<std::uint8_t>(value);
}

// Only digits and upper-case A..F count; a lower-case digit gives -1, so HandleLine refuses a line
// written in lower-case hex.
std::int32_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The configuration block as the unit keeps it (FLASH 256..449).
constexpr std::size_t kBlockBytes = 194;
constexpr std::size_t kBlockAt = kGatel2015ConfigurationAddress;
// TakeConfigurationFromFlash takes the first this many bytes of FLASH as the code table, and a
// locked code table refuses block writes to addresses below it.
constexpr std::size_t kCodeTableBytes = 256;
constexpr std::size_t kAtAddress = 0;
constexpr std::size_t kAtFlags = 11;
// Bit 2 of the 32-bit flags word, stored little-endian from byte kAtFlags of the block.
constexpr std::uint32_t kCipherFlag = 1u << 2;
constexpr std::size_t kAtPassword = 20;
constexpr std::size_t kPasswordBytes = 16;
constexpr std::size_t kAtDescription = 36;
constexpr std::size_t kDescriptionBytes = 32;
// The password packet of the direct login: [4, A, 255, 24, 0, 17, 5, password, sum].
constexpr std::size_t kPasswordPacketLength = 24;
// The byte at kPktCommand of a data block carries the payload length, size minus 7: 24 - 7 = 17
// here.
constexpr std::uint8_t kPasswordPayload = 17;
constexpr std::uint8_t kAccessCommand = 5;
// Answer codes of the direct login, sent as a short command with the level or 0 after them.
constexpr std::uint8_t kGranted = 5;
constexpr std::uint8_t kRefused = 8;

// Little-endian: 0x1234 stores 0x34 at `at` and 0x12 at `at + 1`.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Copies at most `size` bytes; the rest of the field keeps the zeros the block starts with, and a
// text that fills the field has no terminator.
void PutText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t size,
             const std::string& text) {
  std::copy_n(text.begin(), std::min(size, text.size()), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Bytes from `at` up to the first one below 32.
std::string TextAt(const std::vector<std::uint8_t>& flash, std::size_t at, std::size_t size) {
  // Stops at the first control byte, so the zero fill ends the text: "ab" followed by zeros gives
  // "ab".
  std::string text;
  for (std::size_t i = at; i < at + size && flash[i] >= 32; ++i) text += static_cast<char>(flash[i]);
  return text;
}

// The clock and service commands as the unit knows them.
constexpr std::uint8_t kServiceCommand = 12;
constexpr std::uint8_t kServiceBluetooth = 4;
constexpr std::uint8_t kServiceCalibration = 5;
constexpr std::uint8_t kServiceMainOscillator = 8;
constexpr std::uint8_t kServiceClockOscillator = 9;
constexpr std::uint8_t kServiceClockError = 10;
// Answer codes of the calibration result and of a finished service step.
constexpr std::uint8_t kCalibrationResult = 6;
constexpr std::uint8_t kServiceDone = 7;
// [4, A, 255, 15, 0, 8, 15, s, min, h, day, month, year, day of week, sum].
constexpr std::uint8_t kSetClock = 15;
// 7 bytes of frame plus the 8 payload bytes: command, seconds, minutes, hours, day, month, year
// and day of week.
constexpr std::size_t kSetClockPacketLength = 15;
constexpr std::uint8_t kSetClockPayload = 8;
constexpr std::uint8_t kClockQuery = 11;
// RunningClockAnswer turns elapsed ticks into fractions of a day and counts midnights with this.
constexpr std::uint32_t kMsPerDay = 86400000;
// The enciphered door and reader commands: packet byte 6, where the block
// starts, and the packet's length.
constexpr std::uint8_t kOpenDoor = 17;
constexpr std::uint8_t kSetReader = 27;
// An open-door packet is 7 + 16 + 1 = 24 bytes long; a set-reader packet carries the reader number
// at byte 7 first and is 25 bytes long.
constexpr std::size_t kDoorBlockAt = 7;
constexpr std::size_t kReaderNumberAt = 7;
constexpr std::size_t kReaderBlockAt = 8;
constexpr std::size_t kCommandBlockBytes = 16;
// [1, A, 255, 8, 0, 48, n, sum]; the answer [7, 255, A, 9, 0, code, type low, type high, sum].
constexpr std::size_t kPingPacketLength = 8;
// Bytes after the command that only a write carrying data has.
constexpr std::size_t kLockedWriteMinData = 8;

// Packs two decimal digits into one byte: 59 gives 0x59 (5 * 16 + 9 = 89); only values 0..99 fit.
std::uint8_t ToBcd(int value) {
  return static_cast<std::uint8_t>(value / 10 * 16 + value % 10);
}

// Reverse of ToBcd: 0x59 gives 5 * 10 + 9 = 59.
int FromBcd(std::uint8_t b) {
  return b / 16 * 10 + b % 16;
}

// The Bluetooth form of a packet: the prefix, two hex digits per byte, high nibble first (0xA5
// gives "A5", or "a5" in lower case), and the line end.
std::string LineOf(const Packet& packet, bool lowerCase) {
  const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string line = kLinePrefix;
  for (std::uint8_t b : packet) {
    line += digits[b >> 4];
    line += digits[b & 0x0F];
  }
  line += kSimLineEnd;
  return line;
}

}  // namespace

// Builds the 194-byte block with zeros wherever no field is set; the flags word gets the cipher
// bit ORed in when `enciphered` is set, so either source can turn encipherment on.
std::vector<std::uint8_t> SimConfigBlock2015(const SimConfig2015& c) {
  std::vector<std::uint8_t> b(kBlockBytes, 0);
  b[0] = c.devId;
  b[1] = c.announceTo;
  Put16(b, 2, c.lockTenths);
  b[4] = c.undeletable;
  b[5] = c.emergencyTenths;
  b[6] = c.knownSound;
  b[7] = c.unknownSound;
  b[8] = c.emergencySound;
  b[9] = c.masterMinutes;
  b[10] = c.volume;
  const std::uint32_t flags = c.flags | (c.enciphered ? kCipherFlag : 0);
  // Four flag bytes, lowest byte first.
  for (std::size_t i = 0; i < 4; ++i) b[kAtFlags + i] = static_cast<std::uint8_t>(flags >> (8 * i));
  b[19] = c.remoteAccess;
  PutText(b, kAtPassword, kPasswordBytes, c.password);
  PutText(b, kAtDescription, kDescriptionBytes, c.description);
  b[68] = c.innerReader;
  b[69] = c.outerReader;
  PutText(b, 70, 8, c.btPin);
  b[79] = c.badTimeSound;
  b[80] = static_cast<std::uint8_t>(c.clockAdj);
  Put16(b, 81, c.btDisconnectSeconds);
  b[83] = c.compareCount;
  Put16(b, 85, c.openFrom);
  Put16(b, 87, c.openTo);
  b[89] = c.openDays;
  for (std::size_t i = 0; i < 8; ++i) b[90 + i] = static_cast<std::uint8_t>(c.innerOrder[i]);
  b[106] = c.mask;
  b[107] = c.memSize;
  // Three tables of four 16-bit entries: group at 168, start at 176 and end at 184, two bytes per
  // entry.
  for (std::size_t i = 0; i < 4; ++i) {
    Put16(b, 168 + 2 * i, c.groups[i]);
    Put16(b, 176 + 2 * i, c.groupFrom[i]);
    Put16(b, 184 + 2 * i, c.groupTo[i]);
  }
  return b;
}

SimGatel2015::SimGatel2015(std::uint8_t address, std::uint16_t deviceType)
    : SimUnit(address, deviceType) {
  // The code table must be in FLASH before SetConfiguration, because TakeConfigurationFromFlash
  // reads it back from there.
  SetFirmwareDate(2016, 11, 7);
  // The packet the ForeignPacket link fault sends ahead of a real answer, until SetForeignPacket
  // replaces it.
  foreign_ = MakePacket(kPtAnswer, {kSimForeignAnswerCode});
  const CodeTableArray& table = CodeTable();
  Memory().Write(MemorySpace::Flash, kGatel2015CodeTableAddress, table);
  SimConfig2015 config;
  config.devId = address;
  // The block gets the description member's value from its initialiser, so
  // TakeConfigurationFromFlash reads the same text back.
  config.description = description_;
  SetConfiguration(config);
}

// Writing the block alone is not enough: reading it back is what moves address, password,
// description and encipherment into the unit.
void SimGatel2015::SetConfiguration(const SimConfig2015& config) {
  Memory().Write(MemorySpace::Flash, kBlockAt, SimConfigBlock2015(config));
  TakeConfigurationFromFlash();
}

void SimGatel2015::StoreCodeTable(const CodeTableArray& table) {
  Memory().Write(MemorySpace::Flash, kGatel2015CodeTableAddress, table);
  TakeConfigurationFromFlash();
}

// Only the 32-byte field is rewritten, zero-filled and cut at 32 bytes, while description_ keeps
// the whole text; the rest of the configuration is not read back.
void SimGatel2015::SetDescription(std::string text) {
  std::vector<std::uint8_t> field(kDescriptionBytes, 0);
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  Memory().Write(MemorySpace::Flash, kBlockAt + kAtDescription, field);
  description_ = std::move(text);
}

void SimGatel2015::TakeConfigurationFromFlash() {
  const auto& flash = Memory().Bytes(MemorySpace::Flash);
  // With FLASH too small to hold the block, nothing changes.
  if (flash.size() < kBlockAt + kBlockBytes) return;
  CodeTableArray table{};
  std::copy_n(flash.begin(), kCodeTableBytes, table.begin());
  SetCodeTable(table);
  const std::uint8_t address = flash[kBlockAt + kAtAddress];
  // An address byte outside 1..254 keeps the current address.
  if (address >= 1 && address <= 254) SetAddress(address);
  loginPassword_ = TextAt(flash, kBlockAt + kAtPassword, kPasswordBytes);
  SetPassword(loginPassword_);
  description_ = TextAt(flash, kBlockAt + kAtDescription, kDescriptionBytes);
  encipheredBus_ = (flash[kBlockAt + kAtFlags] & kCipherFlag) != 0;
  // The flag is kept in encipheredBus_ so that OnDirectPacket can restore the bus session after a
  // direct packet.
  SetEncipheredSession(encipheredBus_);
}

// Clearing with LinkFault::None also zeroes both counts, so TakeLinkFault then reports no fault.
void SimGatel2015::SetLinkFault(LinkFault fault, int times, int after) {
  linkFault_ = fault;
  linkFaultTimes_ = fault == LinkFault::None ? 0 : times;
  linkFaultAfter_ = fault == LinkFault::None ? 0 : after;
}

// Each call is one packet on a link: `after` packets pass untouched, then `times` packets get the
// fault. With times 2 and after 1: None, fault, fault, then None. A negative `times` never counts
// down to zero, so the fault stays.
SimGatel2015::LinkFault SimGatel2015::TakeLinkFault() {
  if (linkFaultTimes_ == 0) return LinkFault::None;
  if (linkFaultAfter_ > 0) {
    --linkFaultAfter_;
    return LinkFault::None;
  }
  if (linkFaultTimes_ > 0) --linkFaultTimes_;
  return linkFault_;
}

void SimGatel2015::SetForeignPacket(Packet packet) {
  // A packet shorter than the minimum or longer than the length byte can hold is ignored and the
  // previous foreign packet stays.
  if (packet.size() < kMinPacketLength || packet.size() > 255) return;
  // Source, length byte and checksum are rewritten so the packet passes as coming from this unit.
  packet[kPktSource] = Address();
  packet[kPktLength] = Byte(packet.size());
  SetBusChecksum(packet.data());
  foreign_ = std::move(packet);
}

std::size_t SimGatel2015::CardCapacity() const {
  const std::size_t flash = Memory().Size(MemorySpace::Flash);
  // Whole records from the cards address to the end of FLASH; 0 when FLASH ends before that
  // address.
  return flash > kGatel2015CardsAddress ? (flash - kGatel2015CardsAddress) / kRecordSize : 0;
}

// Returns false without writing when the list does not fit. When room is left, one erased record
// follows the cards as the end mark that Cards stops at; older cards after it stay in FLASH but
// are no longer listed.
bool SimGatel2015::SetCards(const std::vector<Record>& cards) {
  if (cards.size() > CardCapacity()) return false;
  std::vector<std::uint8_t> bytes;
  for (const Record& card : cards) bytes.insert(bytes.end(), card.begin(), card.end());
  if (cards.size() < CardCapacity()) bytes.insert(bytes.end(), kRecordSize, kErasedByte);
  return Memory().Write(MemorySpace::Flash, kGatel2015CardsAddress, bytes);
}

std::vector<SimGatel2015::Record> SimGatel2015::Cards() const {
  std::vector<Record> cards;
  const auto& flash = Memory().Bytes(MemorySpace::Flash);
  for (std::size_t i = 0; i < CardCapacity(); ++i) {
    const auto at = flash.begin() + kGatel2015CardsAddress + i * kRecordSize;
    // A record whose first byte is erased ends the list.
    if (*at == kErasedByte) break;
    Record& card = cards.emplace_back();
    std::copy_n(at, kRecordSize, card.begin());
  }
  return cards;
}

void SimGatel2015::SetRecordMemory(int memSizeCode) {
  Memory().ResizeRecords(RecordMemoryBytes(memSizeCode));
}

std::size_t SimGatel2015::RecordCapacity() const {
  return Memory().Size(MemorySpace::Records) / kRecordSize;
}

bool SimGatel2015::SetRecord(std::size_t index, const Record& record) {
  if (index >= RecordCapacity()) return false;
  return Memory().Write(MemorySpace::Records, static_cast<std::uint32_t>(index * kRecordSize),
                        record);
}

// The record starts filled with erased bytes, and whatever Read returns is copied over it, so any
// part that Read does not fill stays erased.
SimGatel2015::Record SimGatel2015::RecordAt(std::size_t index) const {
  Record record;
  record.fill(kErasedByte);
  const std::vector<std::uint8_t> bytes = Memory().Read(
      MemorySpace::Records, static_cast<std::uint32_t>(index * kRecordSize), kRecordSize);
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return record;
}

// delays_ has two roles: the delay of each answer, and the sign that Own took the packet. Own sets
// it even when it answers nothing, and only when it stays empty does the common unit handle the
// packet.
std::vector<Packet> SimGatel2015::OnPacket(const Packet& packet) {
  delays_.clear();
  std::vector<Packet> answers;
  if (Sound(packet) && packet[kPktDest] == Address()) answers = Own(packet);
  if (delays_.empty()) {
    // The commit of page 0 stores a new block: the unit takes what it says
    // and answers from its new address.
    const bool commitsPage0 = Sound(packet) && packet[kPktDest] == Address() &&
                              packet[kPktType] == kPtCommand && packet.size() > kPktData + 5 &&
                              packet[kPktCommand] == kCmdWriteMemory &&
                              packet[kPktData + 4] == 0 &&
                              std::all_of(packet.begin() + kPktData, packet.begin() + kPktData + 4,
                                          [](std::uint8_t b) { return b == 0; });
    answers = SimUnit::OnPacket(packet);
    // Command 5 with parameter 0 ends configuration mode; nothing answers it.
    if (Sound(packet) && packet[kPktDest] == Address() && packet[kPktType] == kPtShortCommand &&
        packet.size() > kPktData + 1 && packet[kPktCommand] == kAccessCommand &&
        packet[kPktData] == 0) {
      ++configurationEnds_;
      answers.clear();
    }
    // An empty answer means the common unit did not take the commit, so the configuration is not
    // read back.
    if (commitsPage0 && !answers.empty()) {
      TakeConfigurationFromFlash();
      // A new block with the cipher flag set does not encipher the direct session that is still
      // running.
      if (direct_) SetEncipheredSession(false);
      for (Packet& answer : answers) {
        answer[kPktSource] = Address();
        SetBusChecksum(answer.data());
      }
    }
    // Answers of the common unit all get the same delay.
    delays_.assign(answers.size(), AnswerDelayMs);
  }
  return answers;
}

std::vector<SimGatel2015::TimedPacket> SimGatel2015::OnDirectPacket(const Packet& packet) {
  Packet taken = packet;
  // On the direct link a sound packet is taken whatever address it names: the destination becomes
  // the unit's own and the checksum is redone. An unsound packet is passed on as it came.
  if (Sound(taken) && taken[kPktDest] != Address()) {
    taken[kPktDest] = Address();
    SetBusChecksum(taken.data());
  }
  // Nothing is enciphered on the direct link.
  direct_ = true;
  SetEncipheredSession(false);
  std::vector<Packet> answers = Deliver(taken);
  direct_ = false;
  // The bus session gets back the encipherment of the stored configuration.
  SetEncipheredSession(encipheredBus_);
  std::vector<TimedPacket> timed;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Each answer is paired with the delay recorded while Deliver ran; answers beyond that list
    // get AnswerDelayMs.
    timed.push_back({AnswerDelay(i), std::move(answers[i])});
  }
  return timed;
}

std::uint32_t SimGatel2015::AnswerDelay(std::size_t index) const {
  return index < delays_.size() ? delays_[index] : AnswerDelayMs;
}

// The commands this kind adds to the common ones; nothing (and no delays) for
// the rest.
std::vector<Packet> SimGatel2015::Own(const Packet& packet) {
  // Before a clock has been set with SetClockCommand, the clock query goes to the common unit.
  if (packet[kPktType] == kPtClock && packet[kPktCommand] == kClockQuery && clockSetAt_) {
    delays_ = {AnswerDelayMs};
    return {RunningClockAnswer()};
  }
  // Data blocks are told apart by the command byte at kTextCommand; door and reader commands also
  // need their exact length, and an unmatched block on the bus goes to the common unit.
  if (packet[kPktType] == kPtDataBlock) {
    if (packet.size() > kTextCommand && packet[kTextCommand] == kCmdUnitText) return Text(packet);
    if (packet.size() > kTextCommand && packet[kTextCommand] == kSetClock) {
      return SetClockCommand(packet);
    }
    if (packet.size() == kDoorBlockAt + kCommandBlockBytes + 1 &&
        packet[kTextCommand] == kOpenDoor) {
      return DoorCommand(packet);
    }
    if (packet.size() == kReaderBlockAt + kCommandBlockBytes + 1 &&
        packet[kTextCommand] == kSetReader) {
      return DoorCommand(packet);
    }
    // On the direct link a remaining data block is offered as a password; a non-matching one still
    // falls through, because DirectPassword then leaves delays_ empty.
    if (direct_) return DirectPassword(packet);
    return {};
  }
  if (packet[kPktType] != kPtCommand) return {};
  // A silenced command is taken with no answer at all.
  if (std::find(silenced_.begin(), silenced_.end(), packet[kPktCommand]) != silenced_.end()) {
    delays_ = {AnswerDelayMs};  // taken here, so the common commands do not answer it
    return {};
  }
  // A block write (not a commit) whose address lies in the code table.
  if (codeTableLocked_ && packet[kPktCommand] == kCmdWriteMemory &&
      packet.size() > kPktData + kLockedWriteMinData &&
      static_cast<std::size_t>(packet[kPktData] | packet[kPktData + 1] << 8) < kCodeTableBytes) {
    delays_ = {AnswerDelayMs};
    return {};
  }
  switch (packet[kPktCommand]) {
    case kCmdDescription: {
      // The body is the command, the length n and the text, with n capped at 255 -
      // kDescriptionText - 1.
      const std::size_t n = std::min<std::size_t>(description_.size(), 255 - kDescriptionText - 1);
      std::vector<std::uint8_t> body(2 + n);
      body[0] = kCmdDescription;
      body[1] = Byte(n);
      std::copy_n(description_.begin(), n, body.begin() + 2);
      delays_ = {AnswerDelayMs};
      return {MakePacket(kPtAnswer, body)};
    }
    case kCmdEraseRecords:
      return Erase(packet);
    case kCmdOperationState:
      return Operation(packet);
    case kCmdEcho:
      return Echo(packet);
    case kServiceCommand:
      return Service(packet);
    case kPingCommand:
      return Ping(packet);
    case kBusCmdReset:
      // On the direct link the unit takes a reset without configuration mode.
      if (!direct_) return {};
      delays_ = {AnswerDelayMs};
      return Restart();
    default:
      return {};
  }
}

// Adds kSimProgressSteps progress answers counting down from 256 and spread over `ms`. With 4
// steps and ms 1000: countdowns 192, 128, 64, 0 at AnswerDelayMs plus 250, 500, 750 and 1000 ms.
void SimGatel2015::AddProgress(std::vector<Packet>& answers, std::uint32_t ms) {
  for (unsigned step = 1; step <= kSimProgressSteps; ++step) {
    const unsigned countdown = 256 - 256 / kSimProgressSteps * step;
    answers.push_back(MakePacket(kPtAnswer, {kAnswerProgress, Byte(countdown)}));
    delays_.push_back(AnswerDelayMs + ms * step / kSimProgressSteps);
  }
}

// The record memory is cleared at once; the unit reports the time a real
// chip takes as progress.
std::vector<Packet> SimGatel2015::Erase(const Packet& /*packet*/) {
  ++erases_;
  Memory().EraseRecords();
  // The done answer comes first, at the plain delay, and the progress answers follow it.
  std::vector<Packet> answers{MakePacket(kPtAnswer, {kAnswerDone})};
  delays_ = {AnswerDelayMs};
  if (eraseProgress_) AddProgress(answers, eraseMs_);
  return answers;
}

std::vector<Packet> SimGatel2015::Operation(const Packet& packet) {
  const bool prepare = packet.size() > kPktData + 1 && packet[kPktData] == 1;
  // Only parameter 1 prepares the operation; any other value, or operationFails_, answers with a
  // failure and changes nothing.
  if (!prepare || operationFails_) {
    delays_ = {AnswerDelayMs};
    return {MakePacket(kPtAnswer, {kAnswerOperationFailed})};
  }
  ++preparations_;
  auto& flash = Memory().Bytes(MemorySpace::Flash);
  if (flash.size() > kGatel2015CardsAddress) {
    // Preparing erases every card in FLASH, from the cards address to the end.
    std::fill(flash.begin() + kGatel2015CardsAddress, flash.end(), kErasedByte);
  }
  std::vector<Packet> answers;
  AddProgress(answers, operationMs_);
  answers.push_back(MakePacket(kPtAnswer, {kAnswerOperationDone}));
  // Done is due at the same time as the last progress answer; being sent after it, it is read
  // after it.
  delays_.push_back(AnswerDelayMs + operationMs_);
  return answers;
}

std::vector<Packet> SimGatel2015::Echo(const Packet& packet) {
  ++echoes_;
  std::vector<std::uint8_t> body{kCmdEcho};
  // Each data byte before the checksum comes back one higher, wrapping: 0x01, 0xFF give 0x02,
  // 0x00.
  for (std::size_t i = kPktData; i + 1 < packet.size(); ++i) body.push_back(Byte(packet[i] + 1u));
  // Injected echo faults: one byte short, or the first data byte one higher still.
  if (echoFault_ == EchoFault::WrongLength && body.size() > 1) body.pop_back();
  if (echoFault_ == EchoFault::WrongData && body.size() > 1) body[1] = Byte(body[1] + 1u);
  delays_ = {echoDelayMs_ != 0 ? echoDelayMs_ : AnswerDelayMs};
  return {MakePacket(kPtAnswer, body)};
}

std::vector<Packet> SimGatel2015::Text(const Packet& packet) {
  const std::size_t length = packet.size();
  // The payload-length byte must equal the size minus 7; a packet with no text bytes is still
  // taken.
  if (length < kTextStart + 1 || packet[kPktCommand] != length - kMinPacketLength) return {};
  texts_.push_back({packet[kTextCode], std::string(packet.begin() + kTextStart, packet.end() - 1)});
  delays_ = {AnswerDelayMs};
  // The confirmation names the data-block type and repeats the received packet's checksum.
  return {MakePacket(kPtConfirmation, {kPtDataBlock, packet.back()})};
}

// The direct login's password comes in clear: the password's bytes, filled up
// with zeros.
std::vector<Packet> SimGatel2015::DirectPassword(const Packet& packet) {
  if (packet.size() != kPasswordPacketLength || packet[kPktCommand] != kPasswordPayload ||
      packet[kPktData] != kAccessCommand) {
    return {};
  }
  // The super-mode answer to a challenge has the same form.
  std::vector<Packet> superMode = SimUnit::OnPacket(packet);
  if (!superMode.empty() && superMode.back()[kPktCommand] == kGranted) {
    delays_.assign(superMode.size(), AnswerDelayMs);
    return superMode;
  }
  ++directPasswords_;
  const auto first = packet.begin() + kPktData + 1;
  std::string given(first, first + kPasswordBytes);
  // The password ends at its first zero byte: "1234" followed by 12 zeros gives "1234", compared
  // with at most the first 16 characters of the stored password.
  given.erase(std::find(given.begin(), given.end(), '\0'), given.end());
  delays_ = {AnswerDelayMs};
  if (given != loginPassword_.substr(0, kPasswordBytes)) {
    ++directRefusals_;
    return {MakePacket(kPtShortCommand, {kRefused, 0})};
  }
  return {MakePacket(kPtShortCommand, {kGranted, PasswordLevel()})};
}

// ---- The clock and the service commands ----------------------------------------------------

// Command 12 by its sub-command; what this kind does not know (or a test's own
// script) is left to the common unit.
std::vector<Packet> SimGatel2015::Service(const Packet& packet) {
  // With a test script for command 12, or no sub-command byte, delays_ stays empty and the common
  // unit handles the packet.
  if (HasCmd12Script() || packet.size() <= kPktData + 1) return {};
  const std::uint8_t sub = packet[kPktData];
  const std::uint32_t now = platform::CurrentClock().PeekTickCount();
  const Packet done = MakePacket(kPtAnswer, {kServiceDone});
  std::vector<Packet> answers;
  switch (sub) {
    case kServiceBluetooth:
      ++bluetoothSetups_;
      bluetoothModuleName_ = description_;
      answers = {done};
      delays_ = {AnswerDelayMs + bluetoothSetupMs_};
      break;
    case kServiceCalibration:
      // Calibration takes exactly one parameter: 0 starts timing, 1 stops it and answers with the
      // pulse count, high byte first.
      if (packet.size() != kPktData + 3 || packet[kPktData + 1] > 1) return {};
      if (packet[kPktData + 1] == 0) {
        calibrationStartedAt_ = now;
        answers = {MakePacket(kPtAnswer, {kServiceCommand, kServiceCalibration, 0})};
      } else {
        // The time between start and stop is kept in calibrationMs_; a stop without a start gives
        // 0.
        calibrationMs_ = calibrationStartedAt_ ? now - *calibrationStartedAt_ : 0;
        calibrationStartedAt_.reset();
        const auto pulses = static_cast<std::uint16_t>(calibrationPulses_);
        answers = {MakePacket(kPtAnswer, {kServiceCommand, kCalibrationResult, Byte(pulses >> 8),
                                          Byte(pulses)})};
      }
      delays_ = {AnswerDelayMs};
      break;
    case kServiceMainOscillator:
    case kServiceClockOscillator:
      oscillator_ = sub;
      answers = {done};
      delays_ = {AnswerDelayMs};
      break;
    case kServiceClockError:
      ++clockErrorRequests_;
      // Done comes first, then the clock error, high byte first, clockErrorDelayMs_ later.
      answers = {done, MakePacket(kPtAnswer, {kServiceCommand, kServiceClockError,
                                              Byte(clockError_ >> 8u), Byte(clockError_)})};
      delays_ = {AnswerDelayMs, AnswerDelayMs + clockErrorDelayMs_};
      break;
    default:
      return {};
  }
  // A silenced sub-command has already had its effect and counters; only its answers are dropped.
  if (std::find(silencedServices_.begin(), silencedServices_.end(), sub) !=
      silencedServices_.end()) {
    answers.clear();
    delays_ = {AnswerDelayMs};  // taken here, so the common unit does not echo it
  }
  return answers;
}

std::vector<Packet> SimGatel2015::DoorCommand(const Packet& packet) {
  const std::uint8_t command = packet[kTextCommand];
  const bool door = command == kOpenDoor;
  std::array<std::uint8_t, kCommandBlockBytes> block{};
  std::copy_n(packet.begin() + static_cast<std::ptrdiff_t>(door ? kDoorBlockAt : kReaderBlockAt),
              block.size(), block.begin());
  // The block is taken when, once deciphered, it begins with the firmware's mark text for that
  // command.
  DecipherCommandBlock(block.data());
  const std::string mark = Firmware(door ? kFwOpenDoorText2015 : kFwSetReaderText2015);
  const bool taken = mark.size() <= block.size() && std::equal(mark.begin(), mark.end(), block.begin());
  if (!taken) {
    ++refusedDoorCommands_;
  } else if (door) {
    ++doorOpenings_;
  } else {
    // A set-reader command that is taken stores the reader number from byte 7.
    allowedReader_ = packet[kReaderNumberAt];
  }
  delays_ = {AnswerDelayMs};
  // With answers lost, the command has still been counted or applied.
  if (doorAnswersLost_) return {};
  return {MakePacket(kPtShortCommand, {command, Byte(taken ? 1 : 0)})};
}

void SimGatel2015::SetNeighbour(std::uint8_t address, std::uint16_t deviceType) {
  neighbours_[address] = deviceType;
}

std::vector<Packet> SimGatel2015::Ping(const Packet& packet) {
  if (packet.size() != kPingPacketLength) return {};
  const auto found = neighbours_.find(packet[kPktData]);
  // An address not in neighbours_ answers type 0; the type goes out low byte first.
  const std::uint16_t type = found == neighbours_.end() ? 0 : found->second;
  delays_ = {AnswerDelayMs};
  return {MakePacket(kPtAnswer, {pingAnswerCode_, Byte(type), Byte(type >> 8u)})};
}

// The clock takes what it is sent and runs on from there; the unit confirms
// the packet as it confirms its other data packets.
std::vector<Packet> SimGatel2015::SetClockCommand(const Packet& packet) {
  if (packet.size() != kSetClockPacketLength || packet[kPktCommand] != kSetClockPayload) return {};
  SimUnitClock& clock = Clock();
  const std::uint8_t* at = packet.data() + kPktData + 1;
  // The fields come as BCD, except the day of week, which is stored as sent; the two-digit year is
  // taken as 2000 onwards.
  clock.seconds = FromBcd(at[0]);
  clock.minutes = FromBcd(at[1]);
  clock.hours = FromBcd(at[2]);
  clock.day = FromBcd(at[3]);
  clock.month = FromBcd(at[4]);
  clock.year = 2000 + FromBcd(at[5]);
  clock.weekday = at[6];
  // The tick of setting is what RunningClockAnswer counts elapsed time from.
  clockSetAt_ = platform::CurrentClock().PeekTickCount();
  delays_ = {AnswerDelayMs};
  return {MakePacket(kPtConfirmation, {kPtDataBlock, packet.back()})};
}

Packet SimGatel2015::RunningClockAnswer() {
  SimUnitClock c = Clock();
  // Milliseconds since the clock was set; Own calls this only once clockSetAt_ holds a value.
  const std::uint64_t gone = platform::CurrentClock().PeekTickCount() - clockSetAt_.value_or(0);
  // A date that cannot be encoded is answered as stored, without running on.
  if (const auto set = platform::TryEncodeDateTime(c.year, c.month, c.day, c.hours, c.minutes,
                                                   c.seconds, 0)) {
    const platform::DateTimeParts now =
        platform::DecodeDateTime(*set + static_cast<double>(gone) / kMsPerDay);
    const std::uint64_t sinceMidnight = (c.hours * 3600ull + c.minutes * 60ull + c.seconds) * 1000;
    // Counts the midnights passed. Set at 23:59:00 with 120000 ms gone: (86340000 + 120000) /
    // 86400000 = 1, so the day of week moves on by one.
    const std::uint64_t days = (sinceMidnight + gone) / kMsPerDay;
    if (days > 0) c.weekday = static_cast<int>((c.weekday + days) % 7);
    c = {now.second, now.minute, now.hour, now.day, c.weekday, now.month, now.year};
  }
  // Every field goes out as BCD, the year as its last two digits.
  return MakePacket(kPtClock, {kClockQuery, 0, 7, ToBcd(c.seconds), ToBcd(c.minutes),
                               ToBcd(c.hours), ToBcd(c.day), ToBcd(c.weekday), ToBcd(c.month),
                               ToBcd(c.year - 2000)});
}

void SimGatel2015Usb::OnWrite(const std::uint8_t* data, std::size_t count) {
  const std::uint32_t now = platform::CurrentClock().PeekTickCount();
  // A gap longer than kSimUsbPacketGapMs since the last byte drops any partial packet, so a new
  // packet starts from fresh bytes.
  if (!incoming_.empty() && now - lastByteAt_ > kSimUsbPacketGapMs) incoming_.clear();
  lastByteAt_ = now;
  incoming_.insert(incoming_.end(), data, data + count);
  // A packet's size is known once its length byte has arrived; one write may carry several
  // packets, handled in order.
  while (incoming_.size() > kPktLength) {
    const std::size_t length = incoming_[kPktLength];
    // A length below the minimum can never frame a packet, so all buffered bytes are dropped.
    if (length < kMinPacketLength) {
      ++badPackets_;
      incoming_.clear();
      break;
    }
    if (incoming_.size() < length) break;
    Packet packet(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(length));
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(length));
    Handle(packet);
  }
}

void SimGatel2015Usb::Handle(const Packet& packet) {
  // The fault is drawn before the unit sees the packet, so every packet counts towards
  // SetLinkFault's `after` and `times`; the unit takes the packet even when its answer is then
  // lost.
  const SimGatel2015::LinkFault fault = unit_->TakeLinkFault();
  const auto answers = unit_->OnDirectPacket(packet);
  if (!port_ || answers.empty() || fault == SimGatel2015::LinkFault::NoAnswer ||
      fault == SimGatel2015::LinkFault::DropConnection) {
    return;
  }
  if (fault == SimGatel2015::LinkFault::ForeignPacket) {
    // The foreign packet is due with the first answer and, being sent before it, is read first.
    port_->Send(unit_->ForeignPacket(), answers.front().delayMs);
  }
  for (const auto& answer : answers) port_->Send(answer.packet, answer.delayMs);
}

void SimGatel2015Bluetooth::OnReceive(const std::uint8_t* data, std::size_t count) {
  incoming_.append(reinterpret_cast<const char*>(data), count);
  // Each complete line is handled, with a trailing carriage return removed; the rest waits for its
  // line end.
  for (std::size_t end; (end = incoming_.find('\n')) != std::string::npos;) {
    std::string line = incoming_.substr(0, end);
    incoming_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    HandleLine(line);
  }
  // Only the unfinished tail is checked, so a long run of complete lines is never counted as bad.
  if (incoming_.size() > kMaxLineBuffer) {
    ++badLines_;
    incoming_.clear();
  }
}

void SimGatel2015Bluetooth::HandleLine(const std::string& line) {
  // The number of characters after the prefix; they must form whole bytes and reach past the
  // length byte.
  const std::size_t digits = line.size() - std::min(line.size(), kLinePrefixLength);
  if (line.compare(0, kLinePrefixLength, kLinePrefix) != 0 || digits % 2 != 0 ||
      digits / 2 <= kPktLength) {
    ++badLines_;
    return;
  }
  Packet packet(digits / 2);
  for (std::size_t i = 0; i < packet.size(); ++i) {
    const std::int32_t high = DigitValue(line[kLinePrefixLength + 2 * i]);
    const std::int32_t low = DigitValue(line[kLinePrefixLength + 2 * i + 1]);
    if (high < 0 || low < 0) {
      ++badLines_;
      return;
    }
    packet[i] = Byte(static_cast<std::uint32_t>(high << 4 | low));
  }
  // The length byte must match the decoded size; the checksum is left to OnDirectPacket and the
  // unit.
  if (packet[kPktLength] != packet.size()) {
    ++badLines_;
    return;
  }

  using LinkFault = SimGatel2015::LinkFault;
  const LinkFault fault = unit_->TakeLinkFault();
  const auto answers = unit_->OnDirectPacket(packet);
  // Without a link the unit has still taken the packet; only the answers are lost.
  if (!link_) return;
  // Dropping the connection replaces every answer, including one the packet had.
  if (fault == LinkFault::DropConnection) {
    link_->Drop();
    return;
  }
  if (answers.empty() || fault == LinkFault::NoAnswer) return;
  if (fault == LinkFault::ForeignPacket) {
    link_->SendText(LineOf(unit_->ForeignPacket(), false), answers.front().delayMs);
  }
  for (const auto& answer : answers) {
    std::string text = LineOf(answer.packet, fault == LinkFault::LowerCaseHex);
    // A truncated line is cut to kSimTruncatedLineChars characters, so the line end is lost.
    if (fault == LinkFault::TruncatedLine) text.resize(kSimTruncatedLineChars);
    link_->SendText(text, answer.delayMs);
  }
}

// The unit is built with the constructor's default device type.
std::shared_ptr<SimGatel2015> MakeGatel2015(std::uint8_t address) {
  return std::make_shared<SimGatel2015>(address);
}

}  // namespace sim
