#include "sim/SimUnit.h"

#include <algorithm>
#include <stdexcept>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"

namespace sim {

namespace {

std::uint8_t Bcd(int value) {
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

bool Sound(const Packet& packet) {
  return packet.size() >= kMinPacketLength && packet[kPktLength] == packet.size() &&
         packet.back() == BusChecksum(packet.data(), packet.size() - 1);
}

struct KindDefaults {
  std::uint16_t kind;
  int year;
  int month;
  int day;
};

constexpr KindDefaults kKinds[] = {
    {dtGatel, 2013, 2, 18},          {dtCteckaQuibo, 2017, 6, 12}, {dtGatel2015, 2016, 11, 7},
    {dtRozhraniCtecky, 2015, 4, 20}, {dtCteckaPN512, 2018, 1, 15}, {dtCteckaBluetooth, 2016, 3, 9},
    {dtCteckaRFID, 2019, 9, 30},     {dtHalvo, 2017, 10, 2},
};

}  // namespace

SimUnit::SimUnit(std::uint8_t address, std::uint16_t deviceType)
    : SimBusUnit(address, deviceType) {}

void SimUnit::SetFirmwareDate(int year, int month, int day) {
  firmware_ = Date{year, month, day};
}

void SimUnit::SetUnitFault(UnitFault fault, std::uint32_t value) {
  if (unitFault_ == UnitFault::None && fault == UnitFault::Late) onTimeDelayMs_ = AnswerDelayMs;
  if (unitFault_ == UnitFault::Late && fault == UnitFault::None) AnswerDelayMs = onTimeDelayMs_;
  unitFault_ = fault;
  if (fault == UnitFault::Late) {
    lateMs_ = value;
    AnswerDelayMs = value;
  }
}

Packet SimUnit::Answer(const std::vector<std::uint8_t>& body) const {
  return MakePacket(kPtAnswer, body);
}

std::vector<Packet> SimUnit::OnPacket(const Packet& packet) {
  if (!Sound(packet) || packet[kPktDest] != Address()) {
    ++ignored_;
    return {};
  }
  std::vector<Packet> answers;
  switch (packet[kPktType]) {
    case kPtCommand:
      answers = OnCommand(packet);
      break;
    case kPtShortCommand:
      if (packet.size() > kPktData + 1) {
        shortCommands_.push_back({packet[kPktCommand], packet[kPktData]});
      }
      break;
    case kPtClock:
      if (packet[kPktCommand] == kBusCmdClock) answers.push_back(ClockAnswer());
      break;
    default:
      break;
  }
  if (unitFault_ == UnitFault::Late && !answers.empty()) {
    const auto busyMs = static_cast<std::uint8_t>(std::min<std::uint32_t>(lateMs_, 255));
    answers.insert(answers.begin(), MakePacket(kPtBusy, {busyMs}));
  }
  return answers;
}

std::vector<Packet> SimUnit::OnCommand(const Packet& packet) {
  switch (packet[kPktCommand]) {
    case kBusCmdStartConfig:
      return StartConfiguration(packet);
    case kBusCmdEndConfig:
      configMode_ = false;
      return {Answer({kAnswerDone})};
    case kBusCmdReadType:
      return {Answer({kAnswerType, static_cast<std::uint8_t>(DeviceType()),
                      static_cast<std::uint8_t>(DeviceType() >> 8)})};
    case kBusCmdReset:
      if (!configMode_) break;
      ++resets_;
      configMode_ = false;  // the unit starts afresh
      return {Answer({kAnswerDone})};
    case kBusCmdKeyed:
      return Keyed(packet);
    case kBusCmdReadVersion:
      if (!firmware_) break;
      return {Answer({kAnswerVersion, 0, static_cast<std::uint8_t>(firmware_->year - 2000),
                      static_cast<std::uint8_t>(firmware_->month),
                      static_cast<std::uint8_t>(firmware_->day)})};
    case kBusCmdValue: {
      if (packet.size() < kPktData + 5) break;
      std::uint32_t value = 0;
      for (int i = 3; i >= 0; --i) value = value << 8 | packet[kPktData + i];
      values_.push_back(value);
      return {Answer({kBusCmdValue})};
    }
    case kBusCmdClearCodeTable:
      if (!configMode_) break;
      ++codeTableClears_;
      password_.clear();  // back to the default configuration, which has none
      return {Answer({kAnswerDone})};
    default:
      break;
  }
  return {Answer({kAnswerRefused})};
}

std::vector<Packet> SimUnit::StartConfiguration(const Packet& packet) {
  constexpr std::size_t kGuard1 = kPktData;
  constexpr std::size_t kGuard2 = kPktData + 1;
  constexpr std::size_t kPasswordStart = kPktData + 2;
  if (packet.size() <= kPasswordStart || packet[kGuard1] != kConfigGuard1 ||
      packet[kGuard2] != kConfigGuard2) {
    return {};
  }
  const auto first = packet.begin() + kPasswordStart;
  const auto last = std::find(first, packet.end() - 1, 0);
  const std::string given(first, last);
  if (!password_.empty() && given != password_) return {Answer({kAnswerPasswordRequired})};
  configMode_ = true;
  return {Answer({kAnswerDone})};
}

std::vector<Packet> SimUnit::Keyed(const Packet& packet) {
  std::vector<Cmd12Answer> script;
  if (cmd12Script_) {
    script = cmd12Script_(packet);
  } else {
    Cmd12Answer echo{packet[kPktByte4], {kBusCmdKeyed}};
    echo.body.insert(echo.body.end(), packet.begin() + kPktData, packet.end() - 1);
    script.push_back(std::move(echo));
  }
  std::vector<Packet> answers;
  for (const Cmd12Answer& answer : script) {
    if (answer.body.empty() || answer.body.size() > 255 - kPktData) {
      throw std::invalid_argument("SimUnit: command-12 answer of a bad length");
    }
    Packet reply = Answer(answer.body);
    reply[kPktByte4] = answer.byte4;
    SetBusChecksum(reply.data());
    answers.push_back(std::move(reply));
  }
  return answers;
}

Packet SimUnit::ClockAnswer() const {
  return MakePacket(kPtClock, {kBusCmdClock, 0, kClockByteCount, Bcd(clock_.seconds),
                               Bcd(clock_.minutes), Bcd(clock_.hours), Bcd(clock_.day),
                               Bcd(clock_.weekday), Bcd(clock_.month), Bcd(clock_.year - 2000)});
}

std::shared_ptr<SimUnit> MakeUnit(std::uint16_t kind, std::uint8_t address) {
  for (const KindDefaults& defaults : kKinds) {
    if (defaults.kind != kind) continue;
    auto unit = std::make_shared<SimUnit>(address, kind);
    unit->SetFirmwareDate(defaults.year, defaults.month, defaults.day);
    return unit;
  }
  throw std::invalid_argument("MakeUnit: the program does not handle device type " +
                              std::to_string(kind));
}

}  // namespace sim
