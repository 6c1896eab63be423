#include "sim/SimConfigurator.h"

#include <algorithm>

#include "comm/BusPacket.h"
#include "comm/ConfiguratorProtocol.h"
#include "platform/Clock.h"

namespace sim {

namespace {

// Streams of the port, so that a stopped search can take back what it has not
// delivered and a poll can tell whether unit packets are still coming.
constexpr std::uint32_t kStreamReply = 0;
constexpr std::uint32_t kStreamBus = 1;
// The handshake's own codes, as the waits treat them: an acknowledge taken,
// a unit's packet arriving (the PC is to say it is ready).
constexpr std::uint8_t kReplyAckTaken = 3;
constexpr std::uint8_t kReplyPacketComing = 4;
constexpr std::uint32_t kStreamSearch = 2;

constexpr std::size_t kShortReportLength = 5;  // zero bytes of the line-D report
constexpr std::uint8_t kMaxReadCount = 254;    // so that count + 1 fits the length byte

// The smallest frame of each kind that carries all its fields.
std::size_t MinimumFrameLength(std::uint8_t kind) {
  switch (kind) {
    case kFrameBusPacket:
      return kFrameHeaderBusPacket;
    case kFrameSetId:
    case kFrameMode:
      return 3;
    case kFrameSetValue:
    case kFrameReadData:
    case kFrameSearch:
      return 4;
    default:
      return 2;
  }
}

bool WellFormed(const Packet& packet) {
  return packet.size() >= kMinPacketLength && packet[kPktLength] == packet.size() &&
         packet.back() == BusChecksum(packet.data(), packet.size() - 1);
}

std::vector<std::uint8_t> WithCode(std::uint8_t code, const Packet& packet) {
  std::vector<std::uint8_t> bytes(packet.size() + 1);
  bytes[0] = code;
  std::copy(packet.begin(), packet.end(), bytes.begin() + 1);
  return bytes;
}

std::vector<std::uint8_t> LineShortReport() {
  std::vector<std::uint8_t> bytes{kReplyLineState, kShortReportLength};
  bytes.resize(bytes.size() + kShortReportLength, 0);
  return bytes;
}

}  // namespace

SimConfigurator::SimConfigurator() : ownAddress_(kConfiguratorBusAddress) {
  SetVersionDate(2016, 3, 15);
}

SimConfigurator::~SimConfigurator() {
  // A unit a test still holds must not reach a configurator that is gone.
  for (const auto& unit : units_) unit->ConnectUnasked(nullptr);
}

void SimConfigurator::AddUnit(std::shared_ptr<SimBusUnit> unit) {
  unit->ConnectUnasked(
      [this](const Packet& packet, std::uint32_t delayMs) { PassToPc(packet, delayMs); });
  units_.push_back(std::move(unit));
}

SimBusUnit* SimConfigurator::UnitAt(std::uint8_t address) const {
  for (const auto& unit : units_) {
    if (unit->Address() == address) return unit.get();
  }
  return nullptr;
}

void SimConfigurator::SetVersionDate(int year, int month, int day) {
  version_ = {static_cast<std::uint8_t>(year - 2000), static_cast<std::uint8_t>(month),
              static_cast<std::uint8_t>(day)};
}

void SimConfigurator::SetLastCard(std::uint8_t type, std::vector<std::uint8_t> id) {
  cardType_ = type;
  cardId_ = std::move(id);
}

void SimConfigurator::SetFault(Fault fault, std::uint32_t value) {
  fault_ = fault;
  faultValue_ = value;
}

std::optional<std::uint8_t> SimConfigurator::Setting(std::uint8_t channel) const {
  const auto it = settings_.find(channel);
  if (it == settings_.end()) return std::nullopt;
  return it->second;
}

void SimConfigurator::OnWrite(const std::uint8_t* data, std::size_t count) {
  incoming_.insert(incoming_.end(), data, data + count);
  while (incoming_.size() >= 2) {
    // A length below 2 cannot be meant; the frame is then its kind and length.
    const std::size_t length = std::max<std::size_t>(incoming_[1], 2);
    if (incoming_.size() < length) break;
    std::vector<std::uint8_t> frame(incoming_.begin(),
                                    incoming_.begin() + static_cast<std::ptrdiff_t>(length));
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(length));
    HandleFrame(frame);
  }
}

void SimConfigurator::HandleFrame(const std::vector<std::uint8_t>& frame) {
  const std::uint8_t kind = frame[0];
  ++frameCounts_[kind];
  frames_.push_back(frame);
  if (frame.size() < MinimumFrameLength(kind)) return;

  switch (kind) {
    case kFrameReset:
      StopSearch();
      held_.clear();
      pcReady_ = false;
      Reply(kind, {kReplyReset});
      break;
    case kFrameBusPacket:
      HandleBusPacket(frame);
      break;
    case kFrameVersion:
      Reply(kind, {kReplyVersion, version_[0], version_[1], version_[2]});
      break;
    case kFrameSetId:
      ownAddress_ = frame[2];
      Reply(kind, {kReplyDone});
      break;
    case kFrameContinueSearch:
      ContinueSearch();
      break;
    case kFrameMode:
      mode_ = frame[2];
      Reply(kind, {kReplyDone});
      break;
    case kFrameSetValue:
      StoreSetting(frame[3], frame[2]);
      Reply(kind, {kReplyDone});
      break;
    case kFrameReadData: {
      const std::uint8_t address = frame[2];
      const std::uint8_t count = std::min(frame[3], kMaxReadCount);
      std::vector<std::uint8_t> bytes{kReplyData, static_cast<std::uint8_t>(count + 1), address};
      for (unsigned i = 0; i < count; ++i) bytes.push_back(data_[(address + i) & 0xFF]);
      Reply(kind, std::move(bytes));
      break;
    }
    case kFrameLineInfo:
      Reply(kind, {kReplyLineInfo, lineValues_[0], lineValues_[1], lineValues_[2]});
      break;
    case kFrameLastCard: {
      std::vector<std::uint8_t> bytes{kReplyCard, static_cast<std::uint8_t>(cardId_.size()),
                                      cardType_};
      if (cardType_ != 0) bytes.insert(bytes.end(), cardId_.begin(), cardId_.end());
      Reply(kind, std::move(bytes));
      break;
    }
    case kFrameSearch:
      if (frame[2] == 0 && frame[3] == 0) {
        StopSearch();
      } else {
        StartSearch(frame[2], frame[3]);
      }
      break;
    case kFramePoll:
      // A poll is a ready that wants to hear when nothing is waiting.
      if (handshake_ && !held_.empty()) {
        LetThroughHeld();
      } else if (!port_ || !port_->HasPending(kStreamBus)) {
        Reply(kind, {kReplyBusFree});
      }
      break;
    case kFrameReady:
      if (!handshake_) break;
      if (held_.empty()) {
        pcReady_ = true;
      } else {
        LetThroughHeld();
      }
      break;
    case kFrameAck:
      if (handshake_) Output({kReplyAckTaken}, 0, kStreamBus);
      break;
    default:
      // Kinds the configurator does not know: taken in, no reply.
      break;
  }
}

void SimConfigurator::HandleBusPacket(const std::vector<std::uint8_t>& frame) {
  if (frame[2] != kBusPacketFrameTag) return;
  Packet packet(frame.begin() + kFrameHeaderBusPacket, frame.end());
  busPackets_.push_back({frame[3], packet});
  const bool unconfirmed = fault_ == Fault::DropCommandReply && packet.size() > kPktCommand &&
                           packet[kPktType] == kPtShortCommand &&
                           packet[kPktCommand] == faultValue_;
  if (!unconfirmed) Reply(kFrameBusPacket, {kReplySent});
  if (fault_ == Fault::LineShort) {
    Output(LineShortReport(), 0, kStreamBus);
    return;
  }
  RelayToBus(packet);
}

void SimConfigurator::RelayToBus(const Packet& packet) {
  // A garbled packet reaches no unit.
  if (!WellFormed(packet)) return;
  for (const auto& unit : units_) {
    if (unit->Address() != packet[kPktDest]) continue;
    std::vector<Packet> answers = unit->Deliver(packet);
    if (unit->CurrentFault() == SimBusUnit::Fault::Silent ||
        unit->CurrentFault() == SimBusUnit::Fault::SilentAfterSearch) {
      continue;
    }
    if (confirmDelivery_) {
      PassToPc(MakeUnitPacket(kPtConfirmation, unit->Address(), {packet[kPktType], packet.back()}),
               0);
    }
    if (answers.empty()) continue;
    if (busyMs_) PassToPc(MakeUnitPacket(kPtBusy, unit->Address(), {*busyMs_}), 0);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      // A unit's busy notice goes out at once; only its real answer takes time.
      const bool busy = !answers[i].empty() && answers[i][kPktType] == kPtBusy;
      PassToPc(answers[i], busy ? 0 : unit->AnswerDelay(i));
    }
  }
}

void SimConfigurator::StoreSetting(std::uint8_t channel, std::uint8_t value) {
  settings_[channel] = value;
  // The channel is the divider, which has two bits in the line setting.
  if (channel > kLineDividerMask) return;
  const unsigned code = std::min<unsigned>(
      (value + kSettingValuesPerVoltageCode / 2) / kSettingValuesPerVoltageCode, kLineVoltageMask);
  data_[kLineSettingAddress] = static_cast<std::uint8_t>(code | channel << kLineDividerShift);
}

void SimConfigurator::PassToPc(const Packet& packet, std::uint32_t delayMs) {
  // Delivery confirmations and busy notices are the bus's own reports, which
  // the waits for "sent" and for a confirmation read without saying they are
  // ready: the handshake holds back only the units' answers.
  const bool report =
      !packet.empty() && (packet[kPktType] == kPtConfirmation || packet[kPktType] == kPtBusy);
  if (!handshake_ || report) {
    Output(WithCode(kReplyPacket, packet), delayMs, kStreamBus);
    return;
  }
  Output({kReplyPacketComing}, delayMs > kSimReceiveMs ? delayMs - kSimReceiveMs : 0, kStreamBus);
  if (pcReady_ && held_.empty()) {
    LetThrough(packet, delayMs);
  } else {
    held_.push_back({packet, platform::CurrentClock().PeekTickCount() + delayMs});
  }
}

void SimConfigurator::LetThroughHeld() {
  const HeldPacket next = held_.front();
  held_.pop_front();
  const std::uint32_t now = platform::CurrentClock().PeekTickCount();
  const auto left = static_cast<std::int32_t>(next.dueAt - now);
  LetThrough(next.packet, left > 0 ? static_cast<std::uint32_t>(left) : 0);
}

void SimConfigurator::LetThrough(const Packet& packet, std::uint32_t delayMs) {
  pcReady_ = false;
  Output(WithCode(kReplyPacket, packet), delayMs, kStreamBus);
  Output({kReplyBusFree}, delayMs, kStreamBus);
}

void SimConfigurator::StartSearch(std::uint8_t first, std::uint8_t last) {
  StopSearch();
  if (fault_ == Fault::LineShort) {
    Output(LineShortReport(), kSearchProbeMs, kStreamSearch);
    return;
  }
  search_.running = true;
  search_.next = first;
  search_.last = last;
  ScanOn(0);
}

void SimConfigurator::StopSearch() {
  if (port_) port_->CancelPending(kStreamSearch);
  search_ = Search{};
}

void SimConfigurator::ContinueSearch() {
  if (!search_.running || !search_.awaitingContinue) return;
  search_.awaitingContinue = false;
  if (!search_.answers.empty()) {
    SendSearchAnswer(kSearchProbeMs);
  } else {
    ScanOn(0);
  }
}

void SimConfigurator::ScanOn(std::uint32_t delayMs) {
  while (search_.next <= search_.last) {
    const unsigned address = search_.next++;
    delayMs += kSearchProbeMs;
    for (const auto& unit : units_) {
      if (unit->Address() != address) continue;
      Packet answer = unit->SearchAnswer();
      if (!answer.empty()) search_.answers.push_back(std::move(answer));
    }
    if (!search_.answers.empty()) {
      SendSearchAnswer(delayMs);
      return;
    }
    if (address % kSearchProgressEvery == 0 && address != search_.last) {
      Output({kReplySearchProgress, static_cast<std::uint8_t>(address), 0}, delayMs, kStreamSearch);
    }
  }
  // The end of the range is reported as progress first, so that the PC sees
  // the whole range covered before the end code.
  Output({kReplySearchProgress, static_cast<std::uint8_t>(search_.last), 0}, delayMs,
         kStreamSearch);
  Output({kReplyReset}, delayMs, kStreamSearch);
  search_ = Search{};
}

void SimConfigurator::SendSearchAnswer(std::uint32_t delayMs) {
  Output(WithCode(kReplyPacket, search_.answers.front()), delayMs, kStreamSearch);
  search_.answers.pop_front();
  search_.awaitingContinue = true;
}

void SimConfigurator::Reply(std::uint8_t kind, std::vector<std::uint8_t> bytes) {
  if (fault_ == Fault::DropReply && faultValue_ == kind) return;
  Output(std::move(bytes), 0, kStreamReply);
}

void SimConfigurator::Output(std::vector<std::uint8_t> bytes, std::uint32_t delayMs,
                             std::uint32_t stream) {
  if (!port_ || fault_ == Fault::Silent) return;
  if (fault_ == Fault::UnknownReplyCode) {
    bytes = {kSimUnknownReplyCode, 0xA5, 0x5A, 0x01};
    fault_ = Fault::None;
  } else if (fault_ == Fault::ShortPayload && bytes.size() > 1) {
    bytes.pop_back();
    fault_ = Fault::None;
  } else if (fault_ == Fault::LateMs) {
    delayMs += faultValue_;
  }
  port_->Send(bytes, delayMs, stream);
}

}  // namespace sim
