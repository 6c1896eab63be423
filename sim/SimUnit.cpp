/*
 * Simulates one unit on the bus. OnPacket checks a packet's length, checksum and destination and
 * lets a PN512 card reader take its packets first. It then dispatches by packet type to
 * configuration commands, short-command queries, login data blocks and the clock. Memory commands
 * pass through MemoryCommand, which applies the scheduled memory faults before MemoryAnswer reads
 * or writes the SimMemory image, enciphering under the session key when the session calls for it.
 * The login exchange (access, challenge, then the enciphered password block) sets the access
 * level, the session key and configuration mode, which most memory commands need. First-generation
 * units keep their password, name, cipher flag and code table in their memory image, so the
 * setters write through to it.
 */
#include "sim/SimUnit.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/FirmwareValues.h"
#include "comm/ReaderInterface.h"
#include "comm/ReaderLogin.h"
#include "comm/UnitMemory.h"

namespace sim {

namespace {

// Where a PN512 reader keeps its own bus address in its FLASH image.
constexpr std::uint32_t kPn512AddressByte = 256;

// Packs two decimal digits into nibbles, e.g. 47 becomes 0x47. Only values 0 to 99 fit: 123 gives
// (12 << 4) | 3, which truncates to 0xC3.
std::uint8_t Bcd(int value) {
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

// A packet counts only when it reaches the minimum length, its length byte equals its real size
// and its last byte is the checksum over all bytes before it.
bool Sound(const Packet& packet) {
  return packet.size() >= kMinPacketLength && packet[kPktLength] == packet.size() &&
         packet.back() == BusChecksum(packet.data(), packet.size() - 1);
}

// The firmware date MakeUnit gives a unit of each kind.
struct KindDefaults {
  std::uint16_t kind;
  int year;
  int month;
  int day;
};

// The first-generation unit's memory as its firmware lays it out.
constexpr std::uint32_t kGen1PasswordAt = 16;
constexpr std::uint32_t kGen1NameAt = 32;
constexpr std::size_t kGen1TextBytes = 16;
constexpr std::size_t kGen1ConfigBytes = 48;
constexpr std::size_t kGen1CodeTableBytes = 256;
// Bit 0x04 of EEPROM byte 6 says whether the first generation's session is enciphered; an access
// login rereads it.
constexpr std::size_t kGen1FlagByte = 6;
constexpr std::uint8_t kGen1CipherBit = 0x04;
constexpr std::uint8_t kGen1ReadClock = 16;  // short command
constexpr std::uint8_t kGen1SetClock = 15;   // byte 6 of a type-4 packet
constexpr std::size_t kGen1ClockBytes = 6;  // second, minute, hour, day, month, year
// The first generation follows a finished erase with code-29 progress answers, in this many steps.
constexpr std::uint8_t kEraseProgressCode = 29;
constexpr unsigned kEraseProgressSteps = 4;

// The kinds MakeUnit accepts; any other device type throws there.
constexpr KindDefaults kKinds[] = {
    {dtGatel, 2013, 2, 18},          {dtCteckaQuibo, 2017, 6, 12}, {dtGatel2015, 2016, 11, 7},
    {dtRozhraniCtecky, 2015, 4, 20}, {dtCteckaPN512, 2018, 1, 15}, {dtCteckaBluetooth, 2016, 3, 9},
    {dtCteckaRFID, 2019, 9, 30},     {dtHalvo, 2017, 10, 2},
};

}  // namespace

// EEPROM byte 0 mirrors the bus address, which ChangeAddress and EEPROM writes at address 0 keep
// in step. The code table starts as the identity (byte i maps to i), and only the PN512 kind gets
// a card reader, which OnPacket and OnTime consult first.
SimUnit::SimUnit(std::uint8_t address, std::uint16_t deviceType)
    : SimBusUnit(address, deviceType),
      memory_(SimMemory::ForKind(deviceType)),
      // The reader interface takes FLASH blocks with "done", the other kinds
      // with the command's own code.
      writeBlocksAnswer_(deviceType == dtRozhraniCtecky ? kAnswerDone : kBusCmdWriteBlocks) {
  auto& eeprom = memory_.Bytes(MemorySpace::Eeprom);
  if (!eeprom.empty()) eeprom[0] = address;
  presentedKind_ = deviceType == dtGatel ? 0xFF : 0;
  CodeTableArray identity{};
  for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<std::uint8_t>(i);
  SetCodeTable(identity);
  if (deviceType == dtCteckaPN512) cardReader_ = std::make_unique<SimPn512CardReader>(*this);
  // Bytes 1 to 47 are zeroed while byte 0 keeps the address; this also clears flag byte 6, so a
  // fresh first-generation unit starts with the cipher bit off.
  if (IsGen1()) {
    // A fresh unit has no password and no name: zero texts.
    std::fill(eeprom.begin() + 1, eeprom.begin() + kGen1ConfigBytes, 0);
  }
}

// For the first generation the flag bit must change too, because the next access login resets
// enciphered_ from that bit.
void SimUnit::SetEncipheredSession(bool enciphered) {
  enciphered_ = enciphered;
  if (!IsGen1()) return;
  auto& eeprom = memory_.Bytes(MemorySpace::Eeprom);
  eeprom[kGen1FlagByte] = static_cast<std::uint8_t>(
      enciphered ? eeprom[kGen1FlagByte] | kGen1CipherBit : eeprom[kGen1FlagByte] & ~kGen1CipherBit);
}

// A first-generation unit holds its table in FLASH 0 to 255, which MemoryAnswer copies back into
// codeTable_ after any flash write there.
void SimUnit::SetCodeTable(const CodeTableArray& table) {
  codeTable_ = table;
  if (IsGen1()) memory_.Write(MemorySpace::Flash, 0, table);
}

namespace {

// A first-generation text field: empty when it starts with 0xFF, else the
// bytes up to the first zero.
std::string Gen1Text(const SimMemory& memory, std::uint32_t at) {
  // A field without a zero byte yields all 16 bytes as the text.
  const auto field = memory.Read(MemorySpace::Eeprom, at, kGen1TextBytes);
  if (field.empty() || field[0] == kErasedByte) return {};
  return std::string(field.begin(), std::find(field.begin(), field.end(), 0));
}

// Text past 16 bytes is cut and shorter text is zero-padded; a 16-byte text has no ending zero,
// which Gen1Text copes with by taking the whole field.
void SetGen1Text(SimMemory& memory, std::uint32_t at, const std::string& text) {
  std::vector<std::uint8_t> field(kGen1TextBytes, 0);
  std::copy_n(text.begin(), std::min(text.size(), kGen1TextBytes), field.begin());
  memory.Write(MemorySpace::Eeprom, at, field);
}

}  // namespace

void SimUnit::SetPassword(std::string password) {
  if (IsGen1()) {
    SetGen1Text(memory_, kGen1PasswordAt, password);
  } else {
    password_ = std::move(password);
  }
}

std::string SimUnit::Password() const {
  return IsGen1() ? Gen1Text(memory_, kGen1PasswordAt) : password_;
}

void SimUnit::SetName(std::string name) {
  if (IsGen1()) {
    SetGen1Text(memory_, kGen1NameAt, name);
  } else {
    name_ = std::move(name);
  }
}

std::string SimUnit::Name() const {
  return IsGen1() ? Gen1Text(memory_, kGen1NameAt) : name_;
}

// Without a set date every part reads 0.
SimUnitClock SimUnit::FirmwareDate() const {
  SimUnitClock date{};
  date.year = firmware_ ? firmware_->year : 0;
  date.month = firmware_ ? firmware_->month : 0;
  date.day = firmware_ ? firmware_->day : 0;
  return date;
}

void SimUnit::SetFirmwareDate(int year, int month, int day) {
  firmware_ = Date{year, month, day};
}

// AnswerDelayMs is saved on entering Late and restored on a direct change from Late to None, so a
// 500 ms Late fault over a 20 ms delay returns to 20. A Late-to-Late change keeps the saved value.
void SimUnit::SetUnitFault(UnitFault fault, std::uint32_t value) {
  if (unitFault_ == UnitFault::None && fault == UnitFault::Late) onTimeDelayMs_ = AnswerDelayMs;
  if (unitFault_ == UnitFault::Late && fault == UnitFault::None) AnswerDelayMs = onTimeDelayMs_;
  unitFault_ = fault;
  if (fault == UnitFault::Late) {
    lateMs_ = value;
    AnswerDelayMs = value;
  }
}

// The checks run in order and the first that matches answers. query packs the value little-endian
// into four bytes: 0x12345 goes as 45 23 01 00.
std::vector<Packet> SimUnit::ShortCommandAnswer(std::uint8_t command) const {
  auto query = [&](std::uint32_t value) {
    return std::vector<Packet>{MakePacket(
        kPtQueryAnswer,
        {command, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
         static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)})};
  };
  // A silenced short command gets no answer at all, so OnPacket goes on to the clock and login
  // handlers.
  if (std::find(silenced_.begin(), silenced_.end(), command) != silenced_.end()) return {};
  if (command == kShortCmdMemorySize && IsGen1()) {
    // The first generation reports its card area.
    return query(static_cast<std::uint32_t>(memory_.Size(MemorySpace::Flash) - kGatelCardsAddress));
  }
  // A set card count (cardCount_ of 0 or more) bypasses this count for a Gatel 2015 and is
  // answered further down.
  if (DeviceType() == dtGatel2015 && (command == kShortCmdMemorySize ||
                                       (command == kShortCmdCardCount && cardCount_ < 0))) {
    // A Gatel 2015 unit reports its card area and the cards stored there.
    const auto& flash = memory_.Bytes(MemorySpace::Flash);
    if (flash.size() <= kGatel2015CardsAddress) return query(0);
    if (command == kShortCmdMemorySize) {
      return query(static_cast<std::uint32_t>(flash.size() - kGatel2015CardsAddress));
    }
    std::uint32_t count = 0;
    // Counts whole records from the card area up to the first one whose first byte is erased, or
    // up to one that would run past the end.
    for (std::size_t at = kGatel2015CardsAddress;
         at + kRecordSize <= flash.size() && flash[at] != kErasedByte; at += kRecordSize) {
      ++count;
    }
    return query(count);
  }
  // Kinds with a record area report its size; kinds without one fall through.
  if (command == kShortCmdMemorySize && memory_.Size(MemorySpace::Records) > 0) {
    return query(static_cast<std::uint32_t>(memory_.Size(MemorySpace::Records)));
  }
  if (command == kShortCmdLastCard && (IsGen1() || DeviceType() == dtGatel2015)) {
    return {LastCardAnswer()};
  }
  if (command == kShortCmdLastCard && DeviceType() == dtCteckaBluetooth) {
    return LastBTDeviceAnswer();
  }
  if (command == kShortCmdLastCard && DeviceType() == dtCteckaPN512) {
    return LastPn512ChipAnswer();
  }
  if (command == kShortCmdCardCount && cardCount_ >= 0) {
    return query(static_cast<std::uint32_t>(cardCount_));
  }
  if (command == kShortCmdCardCount && IsGen1()) {
    const auto& flash = memory_.Bytes(MemorySpace::Flash);
    std::uint32_t count = 0;
    // Unlike the Gatel 2015 count, a last record only partly inside FLASH still counts here if its
    // first byte is not erased.
    for (std::size_t at = kGatelCardsAddress; at < flash.size() && flash[at] != kErasedByte;
         at += kRecordSize) {
      ++count;
    }
    return query(count);
  }
  // No answer here lets OnPacket try the first generation's clock read and then the login
  // commands.
  return {};
}

Packet SimUnit::Answer(const std::vector<std::uint8_t>& body) const {
  return MakePacket(kPtAnswer, body);
}

SimUnit::~SimUnit() = default;

// The unit itself keeps no timed state; only a card reader has chips falling due.
void SimUnit::OnTime() {
  if (cardReader_) cardReader_->OnTime();
}

std::vector<Packet> SimUnit::OnPacket(const Packet& packet) {
  // Unsound packets and packets for other addresses are counted and left unanswered.
  if (!Sound(packet) || packet[kPktDest] != Address()) {
    ++ignored_;
    return {};
  }
  // After a StopAnswering fault every packet goes unanswered until SetMemoryFault clears the flag.
  if (stoppedAnswering_) return {};
  // The reader's answers replace the unit's, so neither the erase progress nor the Late busy
  // packet is added to them.
  if (cardReader_) {
    // What was laid on the reader by now counts for this packet.
    cardReader_->OnTime();
    if (auto answers = cardReader_->OnPacket(packet)) return *answers;
  }
  std::vector<Packet> answers;
  switch (packet[kPktType]) {
    case kPtCommand:
      answers = OnCommand(packet);
      break;
    case kPtShortCommand:
      // A short command needs its command byte and one data byte besides the checksum.
      if (packet.size() > kPktData + 1) {
        shortCommands_.push_back({packet[kPktCommand], packet[kPktData]});
        answers = ShortCommandAnswer(packet[kPktCommand]);
        if (answers.empty() && IsGen1() && packet[kPktCommand] == kGen1ReadClock) {
          answers.push_back(Gen1ClockAnswer());
        }
        if (answers.empty()) answers = LoginCommand(packet);
      }
      break;
    case kPtDataBlock:
      answers = LoginAnswer(packet);
      break;
    case kPtClock:
      if (packet[kPktCommand] == kBusCmdClock) answers.push_back(ClockAnswer());
      break;
    default:
      break;
  }
  // Progress follows only a single "done" answer to an erase. The left values are 255 - 255 * step
  // / 4 in integer steps: 192, 128, 64, 0.
  if (IsGen1() && packet[kPktType] == kPtCommand && packet[kPktCommand] == kBusCmdEraseRecords &&
      answers.size() == 1 && answers[0][kPktCommand] == kAnswerDone) {
    // The first generation reports the erase as it goes: code 29, then what is left.
    for (unsigned step = 1; step <= kEraseProgressSteps; ++step) {
      const unsigned left = 255 - 255 * step / kEraseProgressSteps;
      answers.push_back(Answer({kEraseProgressCode, static_cast<std::uint8_t>(left)}));
    }
  }
  // The busy packet goes ahead of the answers and carries lateMs_ capped at 255. A packet left
  // unanswered gets no busy packet either.
  if (unitFault_ == UnitFault::Late && !answers.empty()) {
    const auto busyMs = static_cast<std::uint8_t>(std::min<std::uint32_t>(lateMs_, 255));
    answers.insert(answers.begin(), MakePacket(kPtBusy, {busyMs}));
  }
  return answers;
}

// Every case that breaks out of the switch, and every unknown command, ends in the refused answer
// at the bottom.
std::vector<Packet> SimUnit::OnCommand(const Packet& packet) {
  switch (packet[kPktCommand]) {
    case kBusCmdStartConfig:
      return StartConfiguration(packet);
    case kBusCmdEndConfig:
      configMode_ = false;
      return {Answer({kAnswerDone})};
    case kBusCmdReadType:
      // The device type goes low byte first.
      return {Answer({kAnswerType, static_cast<std::uint8_t>(DeviceType()),
                      static_cast<std::uint8_t>(DeviceType() >> 8)})};
    case kBusCmdReset:
      // Outside configuration mode, or under the ResetUnanswered fault, the reset falls through to
      // the refused answer and resets_ stays unchanged.
      if (!configMode_ || unitFault_ == UnitFault::ResetUnanswered) break;
      return Restart();
    case kBusCmdKeyed:
      return Keyed(packet);
    case kBusCmdReadVersion:
      if (!firmware_) break;
      // The year goes as its offset from 2000, e.g. 2018 as 18.
      return {Answer({kAnswerVersion, 0, static_cast<std::uint8_t>(firmware_->year - 2000),
                      static_cast<std::uint8_t>(firmware_->month),
                      static_cast<std::uint8_t>(firmware_->day)})};
    case kBusCmdValue: {
      // Four value bytes and the checksum are needed. The value is little-endian: 01 02 00 00
      // gives 513.
      if (packet.size() < kPktData + 5) break;
      std::uint32_t value = 0;
      for (int i = 3; i >= 0; --i) value = value << 8 | packet[kPktData + i];
      values_.push_back(value);
      return {Answer({kBusCmdValue})};
    }
    case kBusCmdWriteMemory:
    case kBusCmdReadMemory:
    case kBusCmdWriteBlocks:
    case kBusCmdReadBlocks:
    case kBusCmdReadRecords:
    case kBusCmdEraseRecords:
    case kBusCmdWriteFlash:
    case kBusCmdReadFlash:
    case kBusCmdDataBlock:
      return MemoryCommand(packet);
    case kBusCmdReadName:
      // A unit without a name answers a lone zero byte instead of its code and a length.
      if (Name().empty()) return {Answer({0})};
      {
        const std::string name = Name();
        std::vector<std::uint8_t> body{kBusCmdReadName, static_cast<std::uint8_t>(name.size())};
        for (char c : name) body.push_back(static_cast<std::uint8_t>(c));
        return {Answer(body)};
      }
    case kBusCmdChangeAddress:
      return ChangeAddress(packet);
    case kBusCmdClearCodeTable:
      // Clearing needs both configuration mode and the address jumper; otherwise the command is
      // refused.
      if (!configMode_ || !addressJumper_) break;
      ++codeTableClears_;
      ClearLoginImage();
      SetPassword({});  // back to the default configuration, which has none
      return {Answer({kAnswerDone})};
    default:
      break;
  }
  return {Answer({kAnswerRefused})};
}

std::vector<Packet> SimUnit::ChangeAddress(const Packet& packet) {
  // Without the jumper, or without an address byte, the unit stays silent instead of refusing.
  if (!addressJumper_ || packet.size() < kPktData + 2) return {};
  const std::uint8_t address = packet[kPktData];
  // The confirmation still leaves from the old address.
  std::vector<Packet> answers{Answer({kAnswerDone})};
  SetAddress(address);
  auto& eeprom = memory_.Bytes(MemorySpace::Eeprom);
  if (!eeprom.empty()) eeprom[0] = address;
  // The Gatel 2015 also keeps its address in its FLASH configuration, which is updated so its
  // image matches.
  if (DeviceType() == dtGatel2015) {
    const std::uint8_t devId[] = {address};
    memory_.Write(MemorySpace::Flash, kGatel2015ConfigurationAddress, devId);
  }
  return answers;
}

std::vector<Packet> SimUnit::StartConfiguration(const Packet& packet) {
  constexpr std::size_t kGuard1 = kPktData;
  constexpr std::size_t kGuard2 = kPktData + 1;
  constexpr std::size_t kPasswordStart = kPktData + 2;
  // Both guard bytes must equal the firmware's; a wrong guard gets no answer at all.
  const auto guard = Firmware(kFwConfigGuard);
  if (packet.size() <= kPasswordStart || packet[kGuard1] != guard[0] ||
      packet[kGuard2] != guard[1]) {
    return {};
  }
  const auto first = packet.begin() + kPasswordStart;
  // The password runs up to the first zero byte or the checksum, whichever comes first: 'a', 'b',
  // 0 gives "ab".
  const auto last = std::find(first, packet.end() - 1, 0);
  const std::string given(first, last);
  // A unit already in configuration mode (after a login) takes a start
  // without its password, as the memory commands send it.
  const std::string password = Password();
  // A unit without a password takes any start.
  if (!configMode_ && !password.empty() && given != password) {
    return {Answer({kAnswerPasswordRequired})};
  }
  configMode_ = true;
  return {Answer({kAnswerDone})};
}

std::vector<Packet> SimUnit::Keyed(const Packet& packet) {
  std::vector<Cmd12Answer> script;
  // The sub-command is recorded before any script runs, so ServiceRequests counts silenced
  // requests too.
  if (packet.size() > kPktData + 1) serviceRequests_.push_back(packet[kPktData]);
  // An installed script overrides the kind's own answers; kinds without service answers echo the
  // request with command 12 in front.
  if (cmd12Script_) {
    script = cmd12Script_(packet);
  } else if (DeviceType() == dtRozhraniCtecky) {
    script = ReaderInterfaceService(packet);
  } else if (DeviceType() == dtCteckaPN512) {
    script = Pn512ServiceAnswers(packet);
  } else if (DeviceType() == dtCteckaBluetooth) {
    script = BTService(packet);
  } else {
    Cmd12Answer echo{packet[kPktByte4], {kBusCmdKeyed}};
    echo.body.insert(echo.body.end(), packet.begin() + kPktData, packet.end() - 1);
    script.push_back(std::move(echo));
  }
  std::vector<Packet> answers;
  for (const Cmd12Answer& answer : script) {
    // Each body must hold at least the command byte and fit in one packet; anything else is a
    // setup error and throws.
    if (answer.body.empty() || answer.body.size() > 255 - kPktData) {
      throw std::invalid_argument("SimUnit: command-12 answer of a bad length");
    }
    Packet reply = Answer(answer.body);
    // Byte 4 is overwritten after the packet is built, so the checksum has to be recomputed.
    reply[kPktByte4] = answer.byte4;
    SetBusChecksum(reply.data());
    answers.push_back(std::move(reply));
  }
  return answers;
}

// A reset leaves configuration mode, so further memory commands need a new start.
std::vector<Packet> SimUnit::Restart() {
  ++resets_;
  configMode_ = false;
  return {Answer({kAnswerDone})};
}

Packet SimUnit::ClockAnswer() const {
  // Seven BCD clock bytes follow the command and 0, with the year given as its offset from 2000.
  return MakePacket(kPtClock, {kBusCmdClock, 0, kClockByteCount, Bcd(clock_.seconds),
                               Bcd(clock_.minutes), Bcd(clock_.hours), Bcd(clock_.day),
                               Bcd(clock_.weekday), Bcd(clock_.month), Bcd(clock_.year - 2000)});
}

Packet SimUnit::Gen1ClockAnswer() const {
  // [4, 255, unit, 14, 0, 7, 16, second, minute, hour, day, month, year, sum]
  return MakePacket(kPtDataBlock,
                    {kGen1ClockBytes + 1, kGen1ReadClock, Bcd(clock_.seconds), Bcd(clock_.minutes),
                     Bcd(clock_.hours), Bcd(clock_.day), Bcd(clock_.month), Bcd(clock_.year - 2000)});
}

void SimUnit::Gen1SetClock(const Packet& packet) {
  // Inverts Bcd: 0x59 gives 59. Digits above 9 are not checked, and LoginAnswer has already
  // checked the packet length.
  const auto value = [&](std::size_t i) {
    const std::uint8_t b = packet[kPktData + 1 + i];
    return (b >> 4) * 10 + (b & 0x0F);
  };
  clock_.seconds = value(0);
  clock_.minutes = value(1);
  clock_.hours = value(2);
  clock_.day = value(3);
  clock_.month = value(4);
  clock_.year = 2000 + value(5);
}

void SimUnit::SetMemoryFault(MemoryFault fault, unsigned atRequest, unsigned times) {
  memoryFault_ = fault;
  faultFrom_ = atRequest;
  faultTimes_ = times;
  // A new fault schedule also lets a unit stopped by StopAnswering answer again.
  stoppedAnswering_ = false;
}

// Requests count from 1. With atRequest 3 and times 2, requests 3 and 4 get the fault and 5 does
// not. StopAnswering ignores times, and times 0 faults nothing else.
SimUnit::MemoryFault SimUnit::FaultAt(unsigned request) const {
  if (memoryFault_ == MemoryFault::None || request < faultFrom_) return MemoryFault::None;
  if (memoryFault_ == MemoryFault::StopAnswering || request - faultFrom_ < faultTimes_) {
    return memoryFault_;
  }
  return MemoryFault::None;
}

namespace {

std::uint32_t ShortAddress(const Packet& packet) {
  // Two address bytes, low first.
  return packet[kPktData] | packet[kPktData + 1] << 8;
}

std::uint32_t LongAddress(const Packet& packet) {
  // Four address bytes, low first: 00 01 00 00 gives 256.
  std::uint32_t address = 0;
  for (int i = 3; i >= 0; --i) address = address << 8 | packet[kPktData + i];
  return address;
}

// The data bytes a request carries from `first` on, when the packet holds them.
std::optional<std::span<const std::uint8_t>> Carried(const Packet& packet, std::size_t first,
                                                     std::size_t count) {
  // The one extra byte is the checksum, which the data must stop before. In a 12-byte packet, 2
  // bytes from 9 fit, but 3 do not.
  if (first + count + 1 > packet.size()) return std::nullopt;
  return std::span(packet).subspan(first, count);
}

// Applies the count faults to an answer body [code, ..., count, data...].
void Misshape(std::vector<std::uint8_t>& body, std::size_t countAt, SimUnit::MemoryFault fault) {
  using Fault = SimUnit::MemoryFault;
  // ShortAnswer drops one data byte only when there is one. BadCount raises the count by one and
  // adds an erased byte to match it. ZeroCount zeroes the count and drops all data.
  switch (fault) {
    case Fault::ShortAnswer:
      if (body.size() > countAt + 1) body.pop_back();
      break;
    case Fault::BadCount:
      body[countAt] = static_cast<std::uint8_t>(body[countAt] + 1);
      body.push_back(kErasedByte);
      break;
    case Fault::ZeroCount:
      body[countAt] = 0;
      body.resize(countAt + 1);
      break;
    default:
      break;
  }
}

// The longest body an answer packet can carry.
constexpr std::size_t kMaxAnswerBody = 255 - kPktCommand - 1;

}  // namespace

// Runs under the session's code table with three steps per byte, e.g. 120 steps for 40 bytes;
// Decipher below reverses it.
void SimUnit::Encipher(std::uint8_t* data, std::size_t length) const {
  const BorrowedCodeTable table(SessionCodeTable());
  const auto n = static_cast<std::int32_t>(length);
  EncryptBuffer(sessionKey_.data(), data, kSessionKeySize, n, 3 * n);
}

void SimUnit::Decipher(std::uint8_t* data, std::size_t length) const {
  const BorrowedCodeTable table(SessionCodeTable());
  const auto n = static_cast<std::int32_t>(length);
  DecryptBuffer(sessionKey_.data(), data, kSessionKeySize, n, 3 * n);
}

std::vector<Packet> SimUnit::MemoryCommand(const Packet& packet) {
  // Every memory command counts as a request, including ones refused later, so fault positions
  // count all of them.
  const MemoryFault fault = FaultAt(++memoryRequests_);
  if (fault == MemoryFault::StopAnswering) {
    stoppedAnswering_ = true;
    return {};
  }
  // DropBlock silences only this request, while StopAnswering keeps the unit silent for every
  // later packet.
  if (fault == MemoryFault::DropBlock) return {};
  std::optional<Packet> answer = MemoryAnswer(packet, fault);
  if (!answer) return {Answer({kAnswerRefused})};
  return {*answer};
}

std::optional<Packet> SimUnit::MemoryAnswer(const Packet& packet, MemoryFault fault) {
  const std::uint8_t command = packet[kPktCommand];
  // Block writes, block reads and data blocks work outside configuration mode; the other memory
  // commands are refused there.
  const bool needsConfigMode = command == kBusCmdWriteMemory || command == kBusCmdReadMemory ||
                               command == kBusCmdReadRecords || command == kBusCmdEraseRecords ||
                               command == kBusCmdWriteFlash;
  if (needsConfigMode && !configMode_) return std::nullopt;

  switch (command) {
    case kBusCmdReadMemory: {  // [address low, high, n]
      if (packet.size() < kPktData + 4) return std::nullopt;
      const std::uint32_t address = ShortAddress(packet);
      if (address >= memory_.Size(MemorySpace::Eeprom)) return std::nullopt;
      auto data = memory_.Read(MemorySpace::Eeprom, address, packet[kPktData + 2]);
      // The overlay comes before the block cipher. It changes the data only for the first
      // generation and block ciphering only for readers, so the two never apply to the same read.
      Gen1ConfigOverlay(address, data);
      if (BlocksEnciphered()) CipherBlocks(address, data, true);
      std::vector<std::uint8_t> body{command, packet[kPktData], packet[kPktData + 1],
                                     static_cast<std::uint8_t>(data.size())};
      body.insert(body.end(), data.begin(), data.end());
      Misshape(body, kCmd4Count - kPktCommand, fault);
      if (body.size() > kMaxAnswerBody) return std::nullopt;
      return Answer(body);
    }
    case kBusCmdWriteMemory: {  // [address low, high, n, data...]
      if (packet.size() < kPktData + 4) return std::nullopt;
      const std::uint32_t address = ShortAddress(packet);
      // An enciphered first-generation session writes in its 16-byte checked form. Byte 0 is
      // reread from EEPROM, because that form's data reach memory only after deciphering.
      if (IsGen1() && enciphered_) {
        if (!Gen1EncipheredWrite(packet)) return std::nullopt;
        Packet done = Answer({kAnswerDone});
        if (address == 0) SetAddress(memory_.Bytes(MemorySpace::Eeprom)[0]);
        return done;
      }
      const auto carried = Carried(packet, kPktData + 3, packet[kPktData + 2]);
      if (!carried) return std::nullopt;
      std::vector<std::uint8_t> data(carried->begin(), carried->end());
      if (BlocksEnciphered()) CipherBlocks(address, data, false);
      if (!memory_.Write(MemorySpace::Eeprom, address, data)) return std::nullopt;
      Packet done = Answer({kAnswerDone});
      // Byte 0 is the bus address; the unit answers this block where it was
      // asked and every later packet at its new address.
      if (address == 0 && !data.empty()) SetAddress(data[0]);
      return done;
    }
    case kBusCmdWriteBlocks: {  // [address low, high, n, data...]; no data closes the write
      if (packet.size() < kPktData + 4) return std::nullopt;
      const auto carried = Carried(packet, kPktData + 3, packet[kPktData + 2]);
      if (!carried) return std::nullopt;
      const std::uint32_t address = ShortAddress(packet);
      if (carried->empty()) {
        closingBlocks_.push_back(address);
        // A PN512 reader takes the bus address of its image (byte 256) with
        // the closing block and answers it from there.
        if (DeviceType() == dtCteckaPN512) {
          const auto taken = memory_.Read(MemorySpace::Flash, kPn512AddressByte, 1);
          if (!taken.empty() && taken[0] != 0 && taken[0] != kErasedByte) SetAddress(taken[0]);
        }
        return Answer({writeBlocksAnswer_});
      }
      std::vector<std::uint8_t> data(carried->begin(), carried->end());
      if (BlocksEnciphered()) CipherBlocks(address, data, false);
      if (!memory_.WriteFlashBlock(address, data)) return std::nullopt;
      return Answer({writeBlocksAnswer_});
    }
    case kBusCmdReadBlocks: {  // [address low, high, B]
      if (packet.size() < kPktData + 4) return std::nullopt;
      std::uint32_t address = ShortAddress(packet);
      const std::uint8_t size = packet[kPktData + 2];
      if (address >= memory_.Size(MemorySpace::Flash)) return std::nullopt;
      auto data = memory_.Read(MemorySpace::Flash, address, size);
      // Bytes inside the code-table range are swapped for the reported table before enciphering,
      // so a reader of FLASH 0 sees that table and not the image.
      if (reportedTable_) {
        for (std::size_t i = 0; i < data.size() && address + i < kCodeTableSize; ++i) {
          data[i] = (*reportedTable_)[address + i];
        }
      }
      if (BlocksEnciphered()) CipherBlocks(address, data, true);
      // The echoed address moves on by the block size: a read at 0x0100 of 32 bytes is answered as
      // from 0x0120.
      if (fault == MemoryFault::WrongAddress) address += size;
      std::vector<std::uint8_t> body{command, static_cast<std::uint8_t>(address),
                                     static_cast<std::uint8_t>(address >> 8),
                                     static_cast<std::uint8_t>(data.size())};
      body.insert(body.end(), data.begin(), data.end());
      Misshape(body, kCmd15Count - kPktCommand, fault);
      if (body.size() > kMaxAnswerBody) return std::nullopt;
      Packet reply = Answer(body);
      // A block read echoes the request's byte 4.
      reply[kPktByte4] = packet[kPktByte4];
      SetBusChecksum(reply.data());
      return reply;
    }
    case kBusCmdReadRecords:
    case kBusCmdReadFlash: {  // [address (4), n]
      if (packet.size() < kPktData + 6) return std::nullopt;
      const MemorySpace space =
          command == kBusCmdReadRecords ? MemorySpace::Records : MemorySpace::Flash;
      const std::uint32_t address = LongAddress(packet);
      if (address >= memory_.Size(space)) return std::nullopt;
      std::vector<std::uint8_t> data = memory_.Read(space, address, packet[kPktData + 4]);
      if (IsGen1() && enciphered_) {
        Gen1Records(data, true);
      } else if (enciphered_ && command == kBusCmdReadFlash) {
        // The check: a sum byte over the seven bytes after it; one byte more
        // keeps the enciphered length even, which the cipher needs.
        std::vector<std::uint8_t> tail(data.size() % 2 == 0 ? 7 : 8);
        for (std::size_t i = 0; i < tail.size(); ++i) {
          // Tail bytes depend only on the address and position: at address 0 they run 5, 36, 67,
          // and on.
          tail[i] = static_cast<std::uint8_t>(address * 7 + i * 31 + 5);
        }
        if (fault == MemoryFault::ShortCheck) tail.resize(3);
        auto check =
            static_cast<std::uint8_t>(SumBytes(tail.data(), std::min<std::size_t>(7, tail.size())));
        if (fault == MemoryFault::BadCheck) ++check;
        data.push_back(check);
        data.insert(data.end(), tail.begin(), tail.end());
      }
      // Data, check and tail are enciphered together as one buffer.
      if (enciphered_ && !IsGen1() && !data.empty()) Encipher(data.data(), data.size());
      std::vector<std::uint8_t> body{command};
      // The answer echoes the four address bytes unchanged.
      body.insert(body.end(), packet.begin() + kPktData, packet.begin() + kPktData + 4);
      body.push_back(static_cast<std::uint8_t>(data.size()));
      body.insert(body.end(), data.begin(), data.end());
      Misshape(body, kLongCount - kPktCommand, fault);
      if (body.size() > kMaxAnswerBody) return std::nullopt;
      return Answer(body);
    }
    case kBusCmdEraseRecords:
      memory_.EraseRecords();
      return Answer({kAnswerDone});  // the first generation's progress follows, see OnPacket
    case kBusCmdWriteFlash: {  // [address (4), 32, data...]; 0 commits the page
      if (packet.size() < kPktData + 6) return std::nullopt;
      const std::uint32_t address = LongAddress(packet);
      const std::uint8_t size = packet[kPktData + 4];
      // A write of length 0 carries no data and only commits the page at that address.
      if (size == 0) {
        if (!memory_.CommitFlashPage(address)) return std::nullopt;
        return Answer({kAnswerDone});
      }
      const auto carried = Carried(packet, kPktData + 5, size);
      // Only whole flash blocks are taken, and the first generation can be set to refuse writes
      // into its code table.
      if (!carried || size != kFlashBlockSize) return std::nullopt;
      if (IsGen1() && codeTableWriteRefused_ && address < kGen1CodeTableBytes) return std::nullopt;
      std::vector<std::uint8_t> data(carried->begin(), carried->end());
      if (IsGen1() && enciphered_) {
        Gen1Records(data, false);
      } else if (enciphered_) {
        // A 2015 unit enciphers written data under the challenge fetched last.
        if (DeviceType() == dtGatel2015) AdoptChallenge();
        Decipher(data.data(), data.size());
      }
      if (!memory_.WriteFlashBlock(address, data)) return std::nullopt;
      // Any first-generation write below 256 reloads the whole code table from FLASH, so later
      // ciphering uses it.
      if (IsGen1() && address < kGen1CodeTableBytes) {
        std::copy_n(memory_.Bytes(MemorySpace::Flash).begin(), kGen1CodeTableBytes,
                    codeTable_.begin());
      }
      return Answer({kAnswerDone});
    }
    case kBusCmdDataBlock: {  // [address low, high, B, data...]
      if (packet.size() < kPktData + 4) return std::nullopt;
      const auto carried = Carried(packet, kPktData + 3, packet[kPktData + 2]);
      if (!carried) return std::nullopt;
      std::vector<std::uint8_t> data(carried->begin(), carried->end());
      // A Gatel 2015 takes a pending challenge as its key before deciphering; the answer is the
      // command's own code, not "done".
      if (enciphered_ && DeviceType() == dtGatel2015) AdoptChallenge();
      if (enciphered_ && !data.empty()) Decipher(data.data(), data.size());
      if (!memory_.WriteFlashBlock(ShortAddress(packet), data)) return std::nullopt;
      return Answer({kBusCmdDataBlock});
    }
    default:
      return std::nullopt;
  }
}

std::vector<Packet> SimUnit::LoginCommand(const Packet& packet) {
  switch (packet[kPktCommand]) {
    case kBusCmdAccess: {
      if (IsGen1()) {
        // What the configuration says now holds from this login on.
        enciphered_ = (memory_.Bytes(MemorySpace::Eeprom)[kGen1FlagByte] & kGen1CipherBit) != 0;
      }
      // Granted access carries the fixed access level with the cipher bit added when enciphered.
      const int level = accessLevel_ | (enciphered_ ? kAccessEncipheredBit : 0);
      return {MakePacket(kPtShortCommand, {kAccessGranted, static_cast<std::uint8_t>(level)})};
    }
    case kBusCmdChallenge: {
      // A silent challenge fault leaves the request unanswered and keeps any earlier challenge
      // pending.
      if (challengeFault_ == ChallengeFault::Silent) return {};
      // A preset challenge is used once; later challenges are random again.
      if (nextChallenge_) {
        lastChallenge_ = *nextChallenge_;
        nextChallenge_.reset();
      } else {
        FillRandomBytes(lastChallenge_.data(), lastChallenge_.size());
      }
      // The challenge stays pending until AdoptChallenge makes it the session key at its first
      // use.
      challengePending_ = true;
      std::vector<std::uint8_t> body{kSessionKeySize + 1, kBusCmdChallenge};
      // Byte 6 of the answer echoes the command; this one names another.
      if (challengeFault_ == ChallengeFault::WrongEcho) body[1] = kBusCmdChallenge + 1;
      body.insert(body.end(), lastChallenge_.begin(), lastChallenge_.end());
      return {MakePacket(kPtDataBlock, body)};
    }
    case kBusCmdSessionCheck: {
      // Only a Gatel 2015 answers the session check. It sends a random 16-byte block both plain
      // and enciphered under the session key, which lets the program confirm its key.
      if (DeviceType() != dtGatel2015) return {};
      AdoptChallenge();
      std::vector<std::uint8_t> body{kCheckPacketLength - kMinPacketLength, kBusCmdSessionCheck};
      std::array<std::uint8_t, kCheckBlockSize> plain{};
      FillRandomBytes(plain.data(), plain.size());
      std::array<std::uint8_t, kCheckBlockSize> coded = plain;
      {
        const BorrowedCodeTable table(codeTable_);
        EncryptBuffer(sessionKey_.data(), coded.data(), kSessionKeySize, kCheckBlockSize,
                      kLoginAnswerSteps);
      }
      body.insert(body.end(), plain.begin(), plain.end());
      body.insert(body.end(), coded.begin(), coded.end());
      return {MakePacket(kPtDataBlock, body)};
    }
    default:
      return {};
  }
}

void SimUnit::SetLoginFault(LoginFault fault, unsigned atLogin, unsigned times) {
  loginFault_ = fault;
  loginFaultFrom_ = atLogin;
  loginFaultTimes_ = times;
}

// Login answers count from 1, the same way FaultAt counts memory requests, but no login fault
// lasts past its count.
SimUnit::LoginFault SimUnit::LoginFaultAt(unsigned answer) const {
  if (loginFault_ == LoginFault::None || answer < loginFaultFrom_) return LoginFault::None;
  return answer - loginFaultFrom_ < loginFaultTimes_ ? loginFault_ : LoginFault::None;
}

// A challenge becomes the key only once; later calls keep the key until a new challenge is
// fetched.
void SimUnit::AdoptChallenge() {
  if (!challengePending_) return;
  sessionKey_ = lastChallenge_;
  challengePending_ = false;
}

// The block is deciphered in place, under the pending challenge if there is one, else under the
// session key. With password "abc", a block starting 'a', 'b', 'c', 0 matches and one starting
// 'a', 'b', 'c', 'd' does not; a 16-byte password needs no zero.
bool SimUnit::PasswordMatches(std::uint8_t* block) const {
  {
    const BorrowedCodeTable table(LoginCodeTable());
    const SessionKeyArray& key = challengePending_ ? lastChallenge_ : sessionKey_;
    DecryptBuffer(key.data(), block, kSessionKeySize, kAnswerBlockSize, kLoginAnswerSteps);
  }
  // The password, then a zero unless it fills the block; what follows the
  // zero is not looked at.
  const std::string password = LoginPassword();
  const std::size_t n = std::min(password.size(), kAnswerBlockSize);
  if (!std::equal(password.begin(), password.begin() + static_cast<std::ptrdiff_t>(n), block)) {
    return false;
  }
  return n == kAnswerBlockSize || block[n] == 0;
}

void SimUnit::DecipherCommandBlock(std::uint8_t* block) {
  // Adopting first makes a pending challenge the key that deciphers the command.
  AdoptChallenge();
  const BorrowedCodeTable table(codeTable_);
  DecryptBuffer(sessionKey_.data(), block, kSessionKeySize, kAnswerBlockSize, kLoginAnswerSteps);
}

std::vector<Packet> SimUnit::OpenDoor(const Packet& packet) {
  // [4, unit, 255, 24, 0, 17, command, 16 bytes enciphered under the
  // challenge (160 steps): the firmware's mark, the action, its extra value,
  // 5 random bytes]; the answer [3, ..., command, 1 taken or 0 refused].
  // Command 17 is the first generation's open, 30 the Gatel 2015 extended open.
  const std::uint8_t command = packet[kPktData];
  std::array<std::uint8_t, kAnswerBlockSize> block{};
  std::copy_n(packet.begin() + kAnswerBlockFirst, kAnswerBlockSize, block.begin());
  DecipherCommandBlock(block.data());
  const std::string mark =
      Firmware(command == kOpenExtended2015 ? kFwOpenExtendedText2015 : kFwOpenDoorText);
  // The mark must fit with two bytes to spare, the action and its value, which are recorded
  // together with the memory request count at that moment.
  const bool good = !openRefused_ && mark.size() + 2 <= block.size() &&
                    std::equal(mark.begin(), mark.end(), block.begin());
  if (good) {
    openDoorModes_.push_back(block[mark.size()]);
    openCommands_.push_back({command, block[mark.size()], block[mark.size() + 1], memoryRequests_});
  }
  return {MakePacket(kPtShortCommand, {command, static_cast<std::uint8_t>(good ? 1 : 0)})};
}

// Data blocks are tried in order: Bluetooth pairing and open, door opening, the first generation's
// clock setting, and only then the password answer.
std::vector<Packet> SimUnit::LoginAnswer(const Packet& packet) {
  if (DeviceType() == dtCteckaBluetooth && packet.size() > kPktData + 1) {
    if (packet[kPktData] == kBTPairingCode) {
      TakeBTPairingAnswer(packet);
      return {};
    }
    if (packet.size() == kAnswerPacketLength && packet[kPktData] == kBTOpen) return BTOpen(packet);
  }
  if (packet.size() == kAnswerPacketLength &&
      ((IsGen1() && packet[kPktData] == kOpenGen1) ||
       (DeviceType() == dtGatel2015 && packet[kPktData] == kOpenExtended2015))) {
    return OpenDoor(packet);
  }
  // A clock setting is the command byte, six BCD bytes and the checksum after the header.
  if (IsGen1() && packet.size() == kPktData + 1 + kGen1ClockBytes + 1 &&
      packet[kPktData] == kGen1SetClock) {
    Gen1SetClock(packet);
    return {};
  }
  const bool shortForm = packet.size() == kAnswerPacketLength;
  const bool longForm = packet.size() == kLongAnswerPacketLength;
  // The length byte must equal the packet size less the minimum length, and the block must answer
  // an access request; anything else goes unanswered.
  if ((!shortForm && !longForm) || packet[kPktCommand] != packet.size() - kMinPacketLength ||
      packet[kPktData] != kBusCmdAccess) {
    return {};
  }
  const auto first = packet.begin() + kAnswerBlockFirst;
  std::array<std::uint8_t, kAnswerBlockSize> block{};
  std::copy_n(first, kAnswerBlockSize, block.begin());

  bool superMode = false;
  // A Gatel compares its super-mode key with the block as sent, and only in the short form; other
  // kinds need a pending challenge for the mixed check below.
  if (DeviceType() == dtGatel) {
    superMode = shortForm && std::equal(superModeKey_.begin(), superModeKey_.end(), block.begin());
  } else if (challengePending_) {
    // The unit's own check: block 1 is B(k) ^ A(c), block 2 is A(k8..15) + B(c).
    const auto a = static_cast<std::uint32_t>(Firmware(kFwMixRotateA));
    const auto b = static_cast<std::uint32_t>(Firmware(kFwMixRotateB));
    superMode = true;
    // Every byte pair must match for super mode; one mismatch leaves superMode false for the rest
    // of the loop.
    for (std::size_t i = 0; i < kSessionKeySize; ++i) {
      const std::uint8_t c = lastChallenge_[i];
      const auto second = static_cast<std::uint8_t>(
          RotateByteLeft(superModeKey_[kSessionKeySize + i], a) + RotateByteLeft(c, b));
      superMode = superMode &&
                  block[i] == (RotateByteLeft(superModeKey_[i], b) ^ RotateByteLeft(c, a)) &&
                  block[kSessionKeySize + i] == second;
    }
  }
  std::uint8_t level = 0;
  // Super mode does not use up a login answer, so scheduled login faults hit only password
  // answers.
  const LoginFault fault = superMode ? LoginFault::None : LoginFaultAt(++passwordAnswers_);
  if (superMode) {
    level = kSuperModeLevel;
  } else if (loginRefused_ || fault != LoginFault::None) {
    level = 0;
  } else if (shortForm && PasswordMatches(block.data())) {
    if (IsReader()) {
      level = enciphered_ ? kReaderEncipheredLevel : kReaderPlainLevel;
    } else {
      level = static_cast<std::uint8_t>(passwordLevel_ | (enciphered_ ? kAccessEncipheredBit : 0));
    }
  }
  if (level == 0) {
    ++refusedAnswers_;
    if (fault == LoginFault::Silent) return {};
    // The LevelZero fault answers "granted" but with level 0, unlike the plain refusal.
    const std::uint8_t code = fault == LoginFault::LevelZero ? kAccessGranted : kAccessRefused;
    return {MakePacket(kPtShortCommand, {code, 0})};
  }
  // A Gatel in super mode leaves the challenge pending; every other grant makes it the session
  // key.
  if (DeviceType() != dtGatel || !superMode) AdoptChallenge();
  // The table the password was checked against keys the whole session.
  if (IsReader()) sessionTable_ = LoginCodeTable();
  // Super mode lets the unit take configuration commands without its password.
  if (superMode) configMode_ = true;
  grantedLevel_ = level;
  return {MakePacket(kPtShortCommand, {kAccessGranted, level})};
}

void SimUnit::Gen1ConfigOverlay(std::uint32_t address, std::vector<std::uint8_t>& data) {
  // In an enciphered session the first generation sends its configuration
  // block as three 16-byte pieces, each enciphered under the session key.
  if (!IsGen1() || !enciphered_ || address >= kGen1ConfigBytes) return;
  AdoptChallenge();
  std::vector<std::uint8_t> block = memory_.Read(MemorySpace::Eeprom, 0, kGen1ConfigBytes);
  // A short EEPROM is padded with erased bytes, so all three pieces are whole.
  block.resize(kGen1ConfigBytes, kErasedByte);
  {
    const BorrowedCodeTable table(codeTable_);
    for (std::size_t piece = 0; piece < kGen1ConfigBytes; piece += kCheckBlockSize) {
      EncryptBuffer(sessionKey_.data(), block.data() + piece, kSessionKeySize, kCheckBlockSize,
                    kBlock16Steps);
    }
  }
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint32_t at = address + static_cast<std::uint32_t>(i);
    if (at < kGen1ConfigBytes) data[i] = block[at];
  }
}

bool SimUnit::Gen1EncipheredWrite(const Packet& packet) {
  // [address low, high, 16, 8 data bytes and their code-table bytes, enciphered]
  constexpr std::size_t kHalf = kCheckBlockSize / 2;
  // The write must carry exactly 16 bytes.
  if (packet[kPktData + 2] != kCheckBlockSize) return false;
  const auto carried = Carried(packet, kPktData + 3, kCheckBlockSize);
  if (!carried) return false;
  std::array<std::uint8_t, kCheckBlockSize> block{};
  std::copy(carried->begin(), carried->end(), block.begin());
  {
    const BorrowedCodeTable table(codeTable_);
    DecryptBuffer(sessionKey_.data(), block.data(), kSessionKeySize, kCheckBlockSize,
                  kBlock16Steps);
  }
  // After deciphering, each of the last 8 bytes must be the code-table image of the matching
  // first-half byte. One mismatch refuses the write, and only the first 8 bytes are stored.
  for (std::size_t i = 0; i < kHalf; ++i) {
    if (block[kHalf + i] != codeTable_[block[i]]) return false;
  }
  const std::uint32_t address = ShortAddress(packet);
  if (!memory_.Write(MemorySpace::Eeprom, address, std::span(block).first(kHalf))) return false;
  return true;
}

void SimUnit::Gen1Records(std::vector<std::uint8_t>& data, bool encipher) const {
  constexpr std::size_t kHalf = kRecordSize / 2;
  const BorrowedCodeTable table(codeTable_);
  // Each whole record is treated alone, and a partial record at the end stays as it is.
  // Enciphering ciphers the first half and then XORs it into the second; deciphering undoes the
  // XOR while the first half is still enciphered, then deciphers.
  for (std::size_t at = 0; at + kRecordSize <= data.size(); at += kRecordSize) {
    std::uint8_t* record = data.data() + at;
    if (encipher) {
      EncryptBuffer(sessionKey_.data(), record, kSessionKeySize, kHalf, kBlock16Steps);
      for (std::size_t k = 0; k < kHalf; ++k) record[kHalf + k] ^= record[k];
    } else {
      for (std::size_t k = 0; k < kHalf; ++k) record[kHalf + k] ^= record[k];
      DecryptBuffer(sessionKey_.data(), record, kSessionKeySize, kHalf, kBlock16Steps);
    }
  }
}

namespace {

struct ImageField {
  MemorySpace space;
  std::uint32_t address;
};

// Where a reader kind keeps its login password (16 bytes, ended by a zero
// byte when shorter); every reader kind keeps its code table at FLASH 0.
std::optional<ImageField> PasswordField(std::uint16_t kind) {
  switch (kind) {
    case dtRozhraniCtecky:
      return ImageField{MemorySpace::Eeprom, 64};
    case dtCteckaBluetooth:
      return ImageField{MemorySpace::Eeprom, 56};
    case dtCteckaRFID:
      return ImageField{MemorySpace::Eeprom, 80};
    case dtHalvo:
      return ImageField{MemorySpace::Eeprom, 120};
    case dtCteckaPN512:
      return ImageField{MemorySpace::Flash, 392};
    default:
      return std::nullopt;
  }
}

constexpr std::uint32_t kReaderCodeTableAddress = 0;
constexpr std::size_t kReaderPasswordBytes = 16;
constexpr std::size_t kReaderCipherBlock = 32;

}  // namespace

bool SimUnit::IsReader() const {
  return PasswordField(DeviceType()).has_value();
}

bool SimUnit::BlocksEnciphered() const {
  // The reader interface's images travel plain.
  return enciphered_ && IsReader() && DeviceType() != dtRozhraniCtecky;
}

std::string SimUnit::LoginPassword() const {
  const auto field = PasswordField(DeviceType());
  // A kind without a field, or one whose field starts erased, logs in with the unit's own
  // password.
  if (!field) return Password();
  const auto bytes = memory_.Read(field->space, field->address, kReaderPasswordBytes);
  if (bytes.empty() || bytes[0] == kErasedByte) return Password();
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

CodeTableArray SimUnit::LoginCodeTable() const {
  if (!IsReader()) return codeTable_;
  const auto bytes = memory_.Read(MemorySpace::Flash, kReaderCodeTableAddress, kCodeTableSize);
  // An image table that is short or fully erased falls back to the unit's code table.
  if (bytes.size() < kCodeTableSize ||
      std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == kErasedByte; })) {
    return codeTable_;
  }
  CodeTableArray table{};
  std::copy(bytes.begin(), bytes.end(), table.begin());
  return table;
}

CodeTableArray SimUnit::SessionCodeTable() const {
  if (!IsReader()) return codeTable_;
  // A reader keeps the table fixed at its last granted login; before any, the current login table
  // applies.
  return sessionTable_ ? *sessionTable_ : LoginCodeTable();
}

void SimUnit::ClearLoginImage() {
  const auto field = PasswordField(DeviceType());
  if (!field) return;
  // The zeroed password field reads as an empty password, not as erased, so LoginPassword does not
  // fall back to the unit's password. The erased table makes LoginCodeTable fall back to
  // codeTable_.
  const std::vector<std::uint8_t> zeros(kReaderPasswordBytes, 0);
  memory_.Write(field->space, field->address, zeros);
  const std::vector<std::uint8_t> erased(kCodeTableSize, kErasedByte);
  memory_.Write(MemorySpace::Flash, kReaderCodeTableAddress, erased);
}

void SimUnit::CipherBlocks(std::uint32_t address, std::vector<std::uint8_t>& data,
                           bool encipher) const {
  const BorrowedCodeTable table(SessionCodeTable());
  // Only whole blocks at 32-byte boundaries are enciphered; the program moves
  // the images in such blocks.
  std::size_t first = (kReaderCipherBlock - address % kReaderCipherBlock) % kReaderCipherBlock;
  for (; first + kReaderCipherBlock <= data.size(); first += kReaderCipherBlock) {
    if (encipher) {
      EncryptBuffer(sessionKey_.data(), data.data() + first, kSessionKeySize, kReaderCipherBlock,
                    kBlock32Steps);
    } else {
      DecryptBuffer(sessionKey_.data(), data.data() + first, kSessionKeySize, kReaderCipherBlock,
                    kBlock32Steps);
    }
  }
}

unsigned SimUnit::ServiceRequests(std::uint8_t subCommand) const {
  // Counts every recorded request of that sub-command, answered or not.
  return static_cast<unsigned>(
      std::count(serviceRequests_.begin(), serviceRequests_.end(), subCommand));
}

// Answers [12, sub-command, byte 7, byte 8, byte 9] of the self-tests.
std::vector<Cmd12Answer> SimUnit::ReaderInterfaceService(const Packet& request) const {
  // Answers go with byte 4 set to 0; a request without a sub-command, or with an unknown one, gets
  // no answer.
  if (request.size() < kPktData + 2) return {};
  const std::uint8_t sub = request[kPktData];
  switch (sub) {
    case kServicePinTest:
      return {{0, {kBusCmdKeyed, sub, service_.pin, service_.pinResult, service_.secondPin}}};
    case kServiceSerial5V:
      return {{0, {kBusCmdKeyed, sub, service_.serial5V, 0, 0}}};
    case kServiceSerialRS232:
      return {{0, {kBusCmdKeyed, sub, service_.serialRS232, 0, 0}}};
    case kServicePiezo:
      return {{0, {kBusCmdKeyed, sub, 0, 0, 0}}};
    default:
      return {};
  }
}

std::shared_ptr<SimUnit> MakeUnit(std::uint16_t kind, std::uint8_t address) {
  // A unit gets its kind's firmware date; an unknown kind throws instead of making a unit without
  // one.
  for (const KindDefaults& defaults : kKinds) {
    if (defaults.kind != kind) continue;
    auto unit = std::make_shared<SimUnit>(address, kind);
    unit->SetFirmwareDate(defaults.year, defaults.month, defaults.day);
    return unit;
  }
  throw std::invalid_argument("MakeUnit: the program does not handle device type " +
                              std::to_string(kind));
}

// First generation: [4, 255, unit, 24, 0, 14, status, kind, ID bytes padded
// with 0 to byte 22, sum]; in an enciphered session status 4 and bytes 7-22
// enciphered under the session key (48 steps).
// Gatel 2015: [4, 255, unit, 33, 0, 14, status, 0, card type, ID bytes padded
// with 0 to byte 23, 8 key bytes, sum]; in an enciphered session status 4
// and bytes 8-23 enciphered under those key bytes.
std::vector<Packet> SimUnit::LastBTDeviceAnswer() const {
  constexpr std::uint8_t kCard = 0x88;
  constexpr std::uint8_t kGlobalCard = 0x96;
  constexpr std::uint8_t kEnciphered = 0x97;
  constexpr std::uint8_t kEncipheredTwice = 0x98;
  constexpr std::uint8_t kConfirmData = 0x99;
  constexpr std::size_t kCipherBytes = 16;
  constexpr int kSteps = 48;
  // A preset body replaces the built answer; no device, or type 0, means no answer.
  if (btAnswer_) return {MakePacket(kPtDataBlock, *btAnswer_)};
  if (!btDevice_ || btDevice_->type == 0) return {};
  const BTDevice& device = *btDevice_;
  const auto count = static_cast<std::uint8_t>(device.id.size());
  std::vector<std::uint8_t> body;
  switch (device.type) {
    case kCard:
    case kGlobalCard:
      // The length byte counts the ID bytes plus two.
      body = {static_cast<std::uint8_t>(count + 2), device.type};
      body.insert(body.end(), device.id.begin(), device.id.end());
      break;
    case kConfirmData:
      body = {static_cast<std::uint8_t>(count + 4), device.type, 0, 0};
      body.insert(body.end(), device.id.begin(), device.id.end());
      break;
    case kEnciphered:
    case kEncipheredTwice: {
      // Type, two bytes, the 16 enciphered bytes and the key: from byte 6 to 32.
      std::vector<std::uint8_t> block{device.cardType};
      block.insert(block.end(), device.id.begin(), device.id.end());
      block.resize(kCipherBytes, 0);
      SessionKeyArray key{};
      FillRandomBytes(key.data(), key.size());
      const BorrowedCodeTable table(SessionCodeTable());
      if (device.type == kEncipheredTwice) {
        EncryptBuffer(sessionKey_.data(), block.data(), kSessionKeySize, kCipherBytes, kSteps);
      }
      EncryptBuffer(key.data(), block.data(), kSessionKeySize, kCipherBytes, kSteps);
      body = {27, device.type, 0, 0};
      body.insert(body.end(), block.begin(), block.end());
      body.insert(body.end(), key.begin(), key.end());
      break;
    }
    default:
      body = {2, device.type};
      break;
  }
  return {MakePacket(kPtDataBlock, body)};
}

Packet SimUnit::LastCardAnswer() const {
  constexpr std::size_t kCipherBytes = 16;
  constexpr int kSteps = 48;
  constexpr std::uint8_t kEncipheredStatus = 4;
  // The first generation has no extra zero byte and no key bytes. The card area is the kind and
  // ID, padded or cut to 16 bytes and enciphered under the session key (first generation) or a
  // random key sent after it, with status 4. A set status overrides either.
  std::vector<std::uint8_t> body{kShortCmdLastCard, 0};
  if (!IsGen1()) body.push_back(0);
  const std::size_t cardAt = body.size();
  body.push_back(presentedKind_);
  body.insert(body.end(), presentedId_.begin(), presentedId_.end());
  body.resize(cardAt + kCipherBytes, 0);
  SessionKeyArray key = sessionKey_;
  if (!IsGen1()) {
    FillRandomBytes(key.data(), key.size());
    body.insert(body.end(), key.begin(), key.end());
  }
  if (enciphered_) {
    const BorrowedCodeTable table(codeTable_);
    EncryptBuffer(key.data(), body.data() + cardAt, kSessionKeySize, kCipherBytes, kSteps);
    body[1] = kEncipheredStatus;
  }
  if (lastCardStatus_) body[1] = *lastCardStatus_;
  return MakePacket(kPtDataBlock, body);
}

std::vector<Cmd12Answer> SimUnit::Pn512ServiceAnswers(const Packet& request) {
  // The request's data lie between byte 6 and the checksum.
  const std::vector<std::uint8_t> data(request.begin() + kPktData, request.end() - 1);
  // The answer is sent with the request's byte 4 as its sequence number, command 12 first.
  const auto answer = pn512Service_.Take(request[kPktByte4], data);
  if (!answer) return {};
  Cmd12Answer reply{answer->sequence, {kBusCmdKeyed}};
  reply.body.insert(reply.body.end(), answer->data.begin(), answer->data.end());
  return {reply};
}

std::vector<Packet> SimUnit::LastPn512ChipAnswer() const {
  // A preset packet type and body override the reader's report; the PN512 kind always has a card
  // reader from its constructor.
  if (pn512ChipAnswer_) return {MakePacket(pn512ChipAnswer_->first, pn512ChipAnswer_->second)};
  return cardReader_->ChipReport();
}

}  // namespace sim
