// A unit on the simulated Vorlen bus: it gets the packets addressed to it and
// answers with packets of its own, which the configurator passes to the PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

using Packet = std::vector<std::uint8_t>;

// A packet from the unit at `source` to the PC: header, `body` from byte 5 on,
// and the checksum.
Packet MakeUnitPacket(std::uint8_t type, std::uint8_t source,
                      const std::vector<std::uint8_t>& body);

class SimBusUnit {
 public:
  // Ways every unit can misbehave; units add their own.
  enum class Fault {
    None,
    Silent,             // takes packets in but never answers, not even the bus search
    BadChecksum,        // every answer leaves with a wrong checksum
    SilentAfterSearch,  // answers the bus search, then nothing (and no confirmation)
  };

  SimBusUnit(std::uint8_t address, std::uint16_t deviceType)
      : address_(address), deviceType_(deviceType) {}
  virtual ~SimBusUnit();
  SimBusUnit(const SimBusUnit&) = delete;
  SimBusUnit& operator=(const SimBusUnit&) = delete;

  std::uint8_t Address() const { return address_; }
  std::uint16_t DeviceType() const { return deviceType_; }

  // The unit's own reaction to a well-formed packet addressed to it: its
  // answer packets, in order (none: no answer).
  virtual std::vector<Packet> OnPacket(const Packet& packet) = 0;

  // What the bus calls: records the packet, asks OnPacket and applies the fault.
  std::vector<Packet> Deliver(const Packet& packet);
  // The answer to the configurator's bus search (type 7, code 10, device type
  // low and high); empty when the unit keeps silent.
  Packet SearchAnswer() const;

  void SetFault(Fault fault) { fault_ = fault; }
  Fault CurrentFault() const { return fault_; }
  // Every packet delivered to the unit, in order.
  const std::vector<Packet>& Received() const { return received_; }

  // A packet the unit sends of its own, not as an answer: a reader reporting a
  // chip or a pairing request. It reaches the PC `delayMs` from now, through
  // the configurator the unit is on; a unit on no bus sends nothing. Faults
  // apply as to answers.
  void SendUnasked(const Packet& packet, std::uint32_t delayMs = 0);
  using UnaskedSink = std::function<void(const Packet&, std::uint32_t)>;
  void ConnectUnasked(UnaskedSink sink) { unasked_ = std::move(sink); }

  // Time has passed (the PC looked at the bus): a unit with events of its own
  // in time sends what has fallen due, each as late as it was due.
  virtual void OnTime() {}

  // Time from the packet on the bus to the unit's answer.
  std::uint32_t AnswerDelayMs = 10;
  // When answer `index` of those OnPacket gave last leaves, counted from the
  // packet; a unit whose answers take different times says so here.
  virtual std::uint32_t AnswerDelay(std::size_t /*index*/) const { return AnswerDelayMs; }

 protected:
  Packet MakePacket(std::uint8_t type, const std::vector<std::uint8_t>& body) const {
    return MakeUnitPacket(type, address_, body);
  }
  // A unit whose configuration gives it a new bus address answers there.
  void SetAddress(std::uint8_t address) { address_ = address; }

 private:
  Packet Finish(Packet packet) const;

  std::uint8_t address_;
  std::uint16_t deviceType_;
  Fault fault_ = Fault::None;
  std::vector<Packet> received_;
  UnaskedSink unasked_;
};

// Answers every packet addressed to it with one fixed packet; its source byte
// is the unit's address and its checksum is made right.
class SimFixedUnit : public SimBusUnit {
 public:
  // By default the answer is the plain "done" answer [7, 255, address, 7, 0, 7, sum].
  SimFixedUnit(std::uint8_t address, std::uint16_t deviceType);
  SimFixedUnit(std::uint8_t address, std::uint16_t deviceType, Packet answer);

  std::vector<Packet> OnPacket(const Packet& packet) override;

  const Packet& Answer() const { return answer_; }

 private:
  Packet answer_;
};

}  // namespace sim
