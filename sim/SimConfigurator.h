// The simulated Vorlen configurator: takes the PC's frames, answers them with
// coded replies, carries bus packets to the simulated units and runs the bus
// search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sim/SimBusUnit.h"
#include "sim/SimFtdiDriver.h"

namespace sim {

// Time the configurator spends on each address of a bus search.
constexpr std::uint32_t kSearchProbeMs = 4;
// A search reports its progress after every address divisible by this.
constexpr unsigned kSearchProgressEvery = 16;
// The code the UnknownReplyCode fault sends, and the bytes after it.
constexpr std::uint8_t kSimUnknownReplyCode = 19;
// With the ready handshake: a unit's packet is announced (code 4) this long
// before it is whole.
constexpr std::uint32_t kSimReceiveMs = 15;

class SimConfigurator : public SimEndpoint {
 public:
  enum class Fault {
    None,
    Silent,            // nothing reaches the PC; frames are still taken in
    LateMs,            // every byte to the PC comes `value` ms later
    UnknownReplyCode,  // the next reply is replaced by kSimUnknownReplyCode and three bytes
    LineShort,         // line D shorted: bus packets and searches get the code-17 report
    ShortPayload,      // the next reply that has a payload loses its last byte
    DropReply,         // frames of kind `value` get no reply of their own
    DropCommandReply,  // short bus packets of command `value` go unconfirmed
  };

  // A bus packet the PC sent, with the frame's mode byte.
  struct SentPacket {
    std::uint8_t mode;
    Packet packet;
  };

  SimConfigurator();
  ~SimConfigurator() override;

  void OnWrite(const std::uint8_t* data, std::size_t count) override;
  // The units' own events in time catch up.
  void OnPoll() override {
    for (const auto& unit : units_) unit->OnTime();
    if (pollHook_) pollHook_();
  }
  // Runs whenever the PC looks at what the configurator sent, as it does
  // while it waits for an answer: a test's moment inside an exchange.
  void SetPollHook(std::function<void()> hook) { pollHook_ = std::move(hook); }

  // Set-up.
  void AddUnit(std::shared_ptr<SimBusUnit> unit);
  // The unit at `address` on the bus, or none.
  SimBusUnit* UnitAt(std::uint8_t address) const;
  void SetVersionDate(int year, int month, int day);
  // The memory that frame kind 20 reads; addresses wrap at 256.
  std::array<std::uint8_t, 256>& DataMemory() { return data_; }
  void SetLineValues(std::uint8_t a, std::uint8_t b, std::uint8_t c) { lineValues_ = {a, b, c}; }
  // The card last presented: its type (0: no card) and ID bytes.
  void SetLastCard(std::uint8_t type, std::vector<std::uint8_t> id);
  // Each addressed unit confirms delivery (a type-2 packet) before it answers.
  void SetDeliveryConfirmation(bool on) { confirmDelivery_ = on; }
  // Each addressed unit sends a busy notice of `ms` before it answers.
  void SetBusyNotice(std::optional<std::uint8_t> ms) { busyMs_ = ms; }
  // `value`: the delay of LateMs, the frame kind of DropReply, the bus
  // command of DropCommandReply.
  void SetFault(Fault fault, std::uint32_t value = 0);
  // The ready handshake: a unit's answer reaches the PC only once the PC has
  // said it is ready ([2, 2], or a poll [28, 2]); until then the configurator
  // holds it. An arriving answer is announced with code 4 kSimReceiveMs before
  // it is whole, each answer let through uses the ready up and is followed by
  // code 6, and the acknowledge frame [3, 2] is answered with code 3. Delivery
  // confirmations and busy notices are not held. Off: packets go to the PC as
  // they come.
  void SetReadyHandshake(bool on) { handshake_ = on; }
  // A bare reply code to the PC `delayMs` from now, such as a 6 or a 7 that
  // the configurator sends of its own.
  void Notify(std::uint8_t code, std::uint32_t delayMs) { Output({code}, delayMs, kNotifyStream); }
  Fault CurrentFault() const { return fault_; }

  // What the PC has set.
  std::uint8_t OwnAddress() const { return ownAddress_; }
  std::uint8_t Mode() const { return mode_; }
  std::optional<std::uint8_t> Setting(std::uint8_t channel) const;

  // What the PC has sent.
  std::uint32_t FramesReceived(std::uint8_t kind) const { return frameCounts_[kind]; }
  const std::vector<std::vector<std::uint8_t>>& Frames() const { return frames_; }
  const std::vector<SentPacket>& BusPackets() const { return busPackets_; }
  bool SearchRunning() const { return search_.running; }

 private:
  struct Search {
    bool running = false;
    bool awaitingContinue = false;
    unsigned next = 0;  // next address to probe
    unsigned last = 0;
    std::deque<Packet> answers;  // answers from the address reached, not yet sent
  };

  struct HeldPacket {
    Packet packet;
    std::uint32_t dueAt;  // when it is whole
  };
  static constexpr std::uint32_t kNotifyStream = 3;

  void HandleFrame(const std::vector<std::uint8_t>& frame);
  // A unit's packet on its way to the PC, whole `delayMs` from now.
  void PassToPc(const Packet& packet, std::uint32_t delayMs);
  void LetThrough(const Packet& packet, std::uint32_t delayMs);
  void LetThroughHeld();
  void StoreSetting(std::uint8_t channel, std::uint8_t value);
  void HandleBusPacket(const std::vector<std::uint8_t>& frame);
  void RelayToBus(const Packet& packet);
  void StartSearch(std::uint8_t first, std::uint8_t last);
  void StopSearch();
  void ContinueSearch();
  void ScanOn(std::uint32_t delayMs);
  void SendSearchAnswer(std::uint32_t delayMs);

  // The reply of the configurator to a frame of `kind`.
  void Reply(std::uint8_t kind, std::vector<std::uint8_t> bytes);
  // Every byte to the PC passes here, where the faults act.
  void Output(std::vector<std::uint8_t> bytes, std::uint32_t delayMs, std::uint32_t stream);

  std::vector<std::shared_ptr<SimBusUnit>> units_;
  std::vector<std::uint8_t> incoming_;
  std::array<std::uint8_t, 3> version_{};
  std::array<std::uint8_t, 256> data_{};
  std::array<std::uint8_t, 3> lineValues_{170, 120, 60};
  std::uint8_t cardType_ = 0;
  std::vector<std::uint8_t> cardId_;
  bool confirmDelivery_ = false;
  bool handshake_ = false;
  bool pcReady_ = false;
  std::deque<HeldPacket> held_;
  std::optional<std::uint8_t> busyMs_;
  Fault fault_ = Fault::None;
  std::uint32_t faultValue_ = 0;

  std::uint8_t ownAddress_;
  std::uint8_t mode_ = 0;
  std::map<std::uint8_t, std::uint8_t> settings_;
  Search search_;

  std::array<std::uint32_t, 256> frameCounts_{};
  std::vector<std::vector<std::uint8_t>> frames_;
  std::vector<SentPacket> busPackets_;
  std::function<void()> pollHook_;
};

}  // namespace sim
