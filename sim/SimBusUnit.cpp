/*
 * Builds unit-to-PC packets and runs the base unit's delivery path. Deliver records each packet,
 * asks the subclass through OnPacket, then drops or corrupts the answers according to the fault.
 * SimFixedUnit answers every packet with one prepared packet.
 */
#include "sim/SimBusUnit.h"

#include <algorithm>
#include <stdexcept>

#include "comm/BusPacket.h"

namespace sim {

Packet MakeUnitPacket(std::uint8_t type, std::uint8_t source,
                      const std::vector<std::uint8_t>& body) {
  // Header up to kPktCommand, then the body, then one checksum byte; the length byte holds the
  // whole size, checksum included.
  Packet packet(kPktCommand + body.size() + 1, 0);
  packet[kPktType] = type;
  packet[kPktDest] = kPcBusAddress;
  packet[kPktSource] = source;
  std::copy(body.begin(), body.end(), packet.begin() + kPktCommand);
  packet[kPktLength] = static_cast<std::uint8_t>(packet.size());
  SetBusChecksum(packet.data());
  return packet;
}

SimBusUnit::~SimBusUnit() = default;

std::vector<Packet> SimBusUnit::Deliver(const Packet& packet) {
  received_.push_back(packet);
  std::vector<Packet> answers = OnPacket(packet);
  // OnPacket still runs and the packet is still recorded, so a silent unit keeps its state
  // changes; only its answers are lost.
  if (fault_ == Fault::Silent || fault_ == Fault::SilentAfterSearch) return {};
  for (Packet& answer : answers) answer = Finish(std::move(answer));
  return answers;
}

void SimBusUnit::SendUnasked(const Packet& packet, std::uint32_t delayMs) {
  if (!unasked_ || fault_ == Fault::Silent || fault_ == Fault::SilentAfterSearch) return;
  unasked_(Finish(packet), delayMs);
}

Packet SimBusUnit::SearchAnswer() const {
  // SilentAfterSearch still answers here; only Silent returns an empty packet.
  if (fault_ == Fault::Silent) return {};
  return Finish(MakePacket(kPtAnswer, {kAnswerSearch, static_cast<std::uint8_t>(deviceType_),
                                       static_cast<std::uint8_t>(deviceType_ >> 8)}));
}

Packet SimBusUnit::Finish(Packet packet) const {
  if (fault_ == Fault::BadChecksum && !packet.empty()) {
    // Corrupts the checksum by adding 1, so 0xFF wraps to 0x00.
    packet.back() = static_cast<std::uint8_t>(packet.back() + 1);
  }
  return packet;
}

SimFixedUnit::SimFixedUnit(std::uint8_t address, std::uint16_t deviceType)
    : SimBusUnit(address, deviceType), answer_(MakePacket(kPtAnswer, {kAnswerDone})) {}

SimFixedUnit::SimFixedUnit(std::uint8_t address, std::uint16_t deviceType, Packet answer)
    : SimBusUnit(address, deviceType), answer_(std::move(answer)) {
  // Source, length and checksum are rewritten below, so the caller's values for them do not
  // matter; type, destination and body are kept.
  if (answer_.size() < kMinPacketLength || answer_.size() > 255) {
    throw std::invalid_argument("SimFixedUnit: answer packet of a bad length");
  }
  answer_[kPktSource] = address;
  answer_[kPktLength] = static_cast<std::uint8_t>(answer_.size());
  SetBusChecksum(answer_.data());
}

std::vector<Packet> SimFixedUnit::OnPacket(const Packet& /*packet*/) {
  return {answer_};
}

}  // namespace sim
