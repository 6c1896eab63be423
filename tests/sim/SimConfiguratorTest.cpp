/*
 * Tests the simulated configurator from the PC's end of its serial link. A ConfiguratorRig places
 * it behind the driver interface, PcLink opens it by location and reads while stepping the virtual
 * clock one ms at a time, and SimFixedUnit instances answer the bus packets it forwards. In the
 * PC's frames the first byte is the kind and the second is the frame's total length, as the cases
 * show. Tests check the exact bytes returned, the frames and state the configurator records, and
 * the timing of unit answers, confirmations, busy notices and the ready handshake. Later groups
 * cover the bus search, injected configurator faults and the installable scenarios.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FtdiDriver.h"
#include "platform/VirtualClock.h"
#include "sim/Scenarios.h"
#include "sim/SimBusUnit.h"
#include "sim/SimConfigurator.h"
#include "support/Hex.h"

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing_support::Hex;

// The PC's end of the link: raw bytes through the driver interface.
class PcLink {
 public:
  PcLink(platform::VirtualClock& clock, std::uint32_t location = ConfiguratorRig::kLocation)
      : clock_(clock) {
    // A failed open is reported but does not stop the constructor, and it leaves handle_ at 0.
    EXPECT_EQ(platform::Ftdi().OpenByLocation(location, handle_), platform::kFtOk);
    platform::Ftdi().SetTimeouts(handle_, 1, 0);
  }

  void Write(const Bytes& bytes) {
    std::uint32_t written = 0;
    // ASSERT in this void helper returns only from Write; the test goes on.
    ASSERT_EQ(platform::Ftdi().Write(handle_, bytes.data(), bytes.size(), written),
              platform::kFtOk);
  }

  // Asks the status for the queued count and reads exactly that many bytes, never waiting. It
  // skips Read when nothing is queued and trims the result to the count actually read.
  Bytes ReadNow() {
    std::uint32_t rx = 0, tx = 0, events = 0;
    platform::Ftdi().GetStatus(handle_, rx, tx, events);
    Bytes bytes(rx);
    std::uint32_t read = 0;
    if (rx > 0) platform::Ftdi().Read(handle_, bytes.data(), rx, read);
    bytes.resize(read);
    return bytes;
  }

  // Everything that arrives from now until `ms` later.
  Bytes ReadFor(std::uint32_t ms) {
    Bytes all = ReadNow();
    for (std::uint32_t i = 0; i < ms; ++i) {
      clock_.Advance(1);
      const Bytes more = ReadNow();
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  }

 private:
  platform::VirtualClock& clock_;
  platform::FtHandle handle_ = 0;
};

// The length byte counts the 4 header bytes plus the packet. A 7-byte packet gives {1, 11, 5,
// mode, ...}: 11 bytes in all, with tag 5 third.
Bytes BusFrame(std::uint8_t mode, const Bytes& packet) {
  Bytes frame{1, static_cast<std::uint8_t>(packet.size() + 4), 5, mode};
  frame.insert(frame.end(), packet.begin(), packet.end());
  return frame;
}

// Type query to unit 5, and the fixed unit's plain answer.
const Bytes kQueryTo5 = {1, 5, 255, 7, 0, 9, 0x15};
const Bytes kDoneFrom5 = {7, 255, 5, 7, 0, 7, 0x19};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class ConfiguratorTest : public ::testing::Test {
 protected:
  // Returns the unit so tests can set its delay, faults or unasked sends after it is added.
  std::shared_ptr<SimFixedUnit> AddUnit(std::uint8_t address, std::uint16_t type) {
    auto unit = std::make_shared<SimFixedUnit>(address, type);
    cfg.AddUnit(unit);
    return unit;
  }

  platform::ScopedVirtualClock clock;
  ConfiguratorRig rig;
  // cfg and pc depend on rig and clock being built first, which their declaration order
  // guarantees. pc opens the device the rig installed.
  SimConfigurator& cfg = *rig.configurator;
  PcLink pc{*clock};
};

// An empty expected reply means the frame gets no answer within 100 ms. Reading 2 bytes at 0xFF
// wraps to address 0x00, so that reply carries 0x99 and then 0x77.
TEST_F(ConfiguratorTest, AnswersEachFrameKindWithItsReply) {
  cfg.SetVersionDate(2024, 7, 31);
  cfg.SetLineValues(1, 2, 3);
  auto& memory = cfg.DataMemory();
  memory[0x10] = 0xA1;
  memory[0x11] = 0xB2;
  memory[0x12] = 0xC3;
  memory[0xFF] = 0x99;
  memory[0x00] = 0x77;
  const struct {
    const char* name;
    Bytes frame;
    Bytes reply;
  } cases[] = {
      {"reset", {0, 2}, {255}},
      {"version", {4, 2}, {10, 24, 7, 31}},
      {"own address", {5, 3, 255}, {1}},
      {"mode", {9, 3, 165}, {1}},
      {"setting", {18, 4, 51, 2}, {1}},
      {"read data", {20, 4, 0x10, 3}, {15, 4, 0x10, 0xA1, 0xB2, 0xC3}},
      {"read data across the end", {20, 4, 0xFF, 2}, {15, 3, 0xFF, 0x99, 0x77}},
      {"line values", {22, 2}, {16, 1, 2, 3}},
      {"no card", {23, 2}, {23, 0, 0}},
      {"poll, nothing waiting", {28, 2}, {6}},
      {"ready", {2, 2}, {}},
      {"acknowledge", {3, 2}, {}},
      {"continue without a search", {8, 2}, {}},
      {"unknown kind", {7, 2}, {}},
      {"own address without the address", {5, 2}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc.Write(c.frame);
    EXPECT_EQ(Hex(pc.ReadFor(100)), Hex(c.reply));
  }
}

// Card type 0 means no card, so the stored id bytes are left out of the reply.
TEST_F(ConfiguratorTest, CardReplyCarriesIdBytesOnlyWhenACardIsThere) {
  const struct {
    std::uint8_t type;
    Bytes id;
    Bytes reply;
  } cases[] = {
      {1, {0x12, 0x34, 0x56, 0x78}, {23, 4, 1, 0x12, 0x34, 0x56, 0x78}},
      {0, {9, 9}, {23, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    cfg.SetLastCard(c.type, c.id);
    pc.Write({23, 2});
    EXPECT_EQ(Hex(pc.ReadFor(50)), Hex(c.reply));
  }
}

// Settings are keyed by the frame's last byte. The second write to index 2 replaces 51 with 60,
// and index 1 was never set, so it reads back as nullopt. FramesReceived counts frames by kind.
TEST_F(ConfiguratorTest, KeepsWhatThePcSets) {
  EXPECT_EQ(cfg.OwnAddress(), 255);
  pc.Write(Concat({{5, 3, 17}, {9, 3, 165}, {18, 4, 51, 2}, {18, 4, 60, 2}, {18, 4, 7, 0}}));
  EXPECT_EQ(cfg.OwnAddress(), 17);
  EXPECT_EQ(cfg.Mode(), 165);
  EXPECT_EQ(cfg.Setting(2), 60);
  EXPECT_EQ(cfg.Setting(0), 7);
  EXPECT_EQ(cfg.Setting(1), std::nullopt);
  EXPECT_EQ(cfg.FramesReceived(18), 3u);
  EXPECT_EQ(cfg.FramesReceived(5), 1u);
}

// {20} and {4, 0x10} are incomplete, so no reply yet. The 1 at the start of the next write
// completes the read frame and the reset that follows, giving two replies. A lone {4} then waits
// for its length byte in the last write.
TEST_F(ConfiguratorTest, FramesMaySplitAcrossWritesOrShareOne) {
  cfg.DataMemory()[0x10] = 0xA1;
  pc.Write({20});
  pc.Write({4, 0x10});
  EXPECT_EQ(Hex(pc.ReadFor(50)), "");
  pc.Write({1, 0, 2, 4});
  EXPECT_EQ(Hex(pc.ReadFor(50)), Hex({15, 2, 0x10, 0xA1, 255}));
  pc.Write({2});
  EXPECT_EQ(Hex(pc.ReadFor(50)), Hex({10, 16, 3, 15}));
  EXPECT_EQ(cfg.Frames(), (std::vector<Bytes>{{20, 4, 0x10, 1}, {0, 2}, {4, 2}}));
}

TEST_F(ConfiguratorTest, BusPacketIsSentAndTheUnitAnswersAfterItsDelay) {
  auto unit = AddUnit(5, 39);
  unit->AnswerDelayMs = 30;
  // The {2} comes at once when the packet goes out, and the unit's answer, led by 5, comes at
  // exactly 30 ms.
  pc.Write(BusFrame(7, kQueryTo5));
  EXPECT_EQ(Hex(pc.ReadNow()), Hex({2}));
  EXPECT_EQ(Hex(pc.ReadFor(29)), "");
  EXPECT_EQ(Hex(pc.ReadFor(1)), Hex(Concat({{5}, kDoneFrom5})));

  ASSERT_EQ(cfg.BusPackets().size(), 1u);
  EXPECT_EQ(cfg.BusPackets()[0].mode, 7);
  EXPECT_EQ(cfg.BusPackets()[0].packet, kQueryTo5);
  EXPECT_EQ(unit->Received(), (std::vector<Bytes>{kQueryTo5}));
}

TEST_F(ConfiguratorTest, AUnitSendsOfItsOwnAtTheTimeItChooses) {
  auto unit = AddUnit(5, 39);
  // Type 4 from unit 5: command 45, then the checksum.
  const Bytes report = {4, 255, 5, 7, 0, 45, 0x3c};
  // Delay 20 makes the unasked packet arrive at 20 ms, led by 5 like an answer.
  unit->SendUnasked(report, 20);
  EXPECT_EQ(Hex(pc.ReadFor(19)), "");
  EXPECT_EQ(Hex(pc.ReadFor(1)), Hex(Concat({{5}, report})));

  // Held by the handshake like an answer until the PC is ready.
  cfg.SetReadyHandshake(true);
  unit->SendUnasked(report);
  // Under the handshake only 4 arrives at first. The held packet and a closing 6 follow once the
  // PC sends the ready frame {2, 2}.
  EXPECT_EQ(Hex(pc.ReadFor(50)), Hex({4}));
  pc.Write({2, 2});
  EXPECT_EQ(Hex(pc.ReadNow()), Hex(Concat({{5}, report, {6}})));

  // A silent unit sends nothing, unasked packets included.
  unit->SetFault(SimBusUnit::Fault::Silent);
  unit->SendUnasked(report);
  EXPECT_EQ(Hex(pc.ReadFor(50)), "");
}

TEST_F(ConfiguratorTest, PacketsThatReachNoUnit) {
  auto unit = AddUnit(5, 39);
  const struct {
    const char* name;
    Bytes frame;
    Bytes reply;
    std::size_t recorded;
  } cases[] = {
      {"no unit at the address", BusFrame(7, {1, 6, 255, 7, 0, 9, 0x16}), {2}, 1},
      {"wrong checksum", BusFrame(7, {1, 5, 255, 7, 0, 9, 0x16}), {2}, 2},
      {"length byte not the packet's", BusFrame(7, {1, 5, 255, 8, 0, 9, 0x16}), {2}, 3},
      {"frame without the bus tag", {1, 11, 4, 7, 1, 5, 255, 7, 0, 9, 0x15}, {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc.Write(c.frame);
    EXPECT_EQ(Hex(pc.ReadFor(100)), Hex(c.reply));
    EXPECT_EQ(cfg.BusPackets().size(), c.recorded);
  }
  EXPECT_TRUE(unit->Received().empty());
}

TEST_F(ConfiguratorTest, ConfirmationAndBusyNoticeComeBeforeTheAnswer) {
  AddUnit(5, 39)->AnswerDelayMs = 100;
  cfg.SetDeliveryConfirmation(true);
  // The busy notice carries the value given here (150). Both the confirmation and the notice
  // arrive before the answer at 100 ms.
  cfg.SetBusyNotice(150);
  pc.Write(BusFrame(7, kQueryTo5));
  EXPECT_EQ(Hex(pc.ReadFor(99)), Hex({2,                                  //
                                      5, 2, 255, 5, 8, 0, 1, 0x15, 0x24,  //
                                      5, 10, 255, 5, 7, 0, 150, 0xAB}));
  EXPECT_EQ(Hex(pc.ReadFor(1)), Hex(Concat({{5}, kDoneFrom5})));
}

TEST_F(ConfiguratorTest, ASettingIsReadBackAsTheLineSetting) {
  // Value in 5/256 V, channel the divider; the line setting keeps the voltage
  // in 5/32 V in bits 0-4 and the divider in bits 5-6.
  const struct {
    const char* name;
    Bytes frame;
    std::uint8_t lineSetting;
  } cases[] = {
      {"Kalmo: 2.03125 V, 50%", {18, 4, 104, 1}, 0x2D},
      {"Digital: 2.5 V, 100%", {18, 4, 128, 0}, 0x10},
      {"to the nearest code", {18, 4, 110, 2}, 0x4E},
      {"the highest code", {18, 4, 255, 3}, 0x7F},
      {"a channel beyond the divider's bits", {18, 4, 40, 4}, 0x7F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc.Write(c.frame);
    EXPECT_EQ(Hex(pc.ReadFor(10)), Hex({1}));
    // The line setting is read back as one byte of data memory at address 2.
    pc.Write({20, 4, 2, 1});
    EXPECT_EQ(Hex(pc.ReadFor(10)), Hex({15, 2, 2, c.lineSetting}));
    EXPECT_EQ(cfg.Setting(c.frame[3]), std::optional<std::uint8_t>(c.frame[2]));
  }
}

TEST_F(ConfiguratorTest, TheHandshakeHoldsAnswersButNotConfirmations) {
  AddUnit(5, 39)->AnswerDelayMs = 40;
  cfg.SetReadyHandshake(true);
  cfg.SetDeliveryConfirmation(true);
  cfg.SetBusyNotice(60);
  pc.Write(BusFrame(7, kQueryTo5));
  // Sent, the confirmation and the busy notice at once, the answer announced
  // 15 ms before it is whole, and then held.
  EXPECT_EQ(Hex(pc.ReadFor(24)), Hex({2,                                  //
                                      5, 2, 255, 5, 8, 0, 1, 0x15, 0x24,  //
                                      5, 10, 255, 5, 7, 0, 60, 0x51}));
  // The held answer shows only as 4 until the PC sends ready. Then the answer and 6 follow, and
  // the acknowledge frame {3, 2} is answered with 3.
  EXPECT_EQ(Hex(pc.ReadFor(200)), Hex({4}));
  pc.Write({2, 2});
  EXPECT_EQ(Hex(pc.ReadNow()), Hex(Concat({{5}, kDoneFrom5, {6}})));
  pc.Write({3, 2});
  EXPECT_EQ(Hex(pc.ReadNow()), Hex({3}));

  // A ready given before the answer lets it through as it comes.
  pc.Write({2, 2});
  pc.Write(BusFrame(7, kQueryTo5));
  EXPECT_EQ(Hex(pc.ReadFor(39)), Hex({2,                                  //
                                      5, 2, 255, 5, 8, 0, 1, 0x15, 0x24,  //
                                      5, 10, 255, 5, 7, 0, 60, 0x51, 4}));
  EXPECT_EQ(Hex(pc.ReadFor(1)), Hex(Concat({{5}, kDoneFrom5, {6}})));
}

TEST_F(ConfiguratorTest, WithTheHandshakeAPollTakesTheHeldAnswer) {
  AddUnit(5, 39);
  cfg.SetReadyHandshake(true);
  pc.Write(BusFrame(7, kQueryTo5));
  EXPECT_EQ(Hex(pc.ReadFor(100)), Hex({2, 4}));
  // A poll releases the held answer like a ready does. A poll with nothing held gets just 6.
  pc.Write({28, 2});
  EXPECT_EQ(Hex(pc.ReadNow()), Hex(Concat({{5}, kDoneFrom5, {6}})));
  pc.Write({28, 2});
  EXPECT_EQ(Hex(pc.ReadNow()), Hex({6}));
}

TEST_F(ConfiguratorTest, EveryUnitAtTheAddressAnswers) {
  AddUnit(5, 39);
  // Source, length and checksum are the unit's to put right.
  cfg.AddUnit(std::make_shared<SimFixedUnit>(5, 50, Bytes{7, 255, 0, 0, 0, 7, 0x42, 0}));
  pc.Write(BusFrame(7, kQueryTo5));
  EXPECT_EQ(Hex(pc.ReadFor(100)),
            Hex(Concat({{2, 5}, kDoneFrom5, {5, 7, 255, 5, 8, 0, 7, 0x42, 0x5C}})));
}

TEST_F(ConfiguratorTest, UnitFaults) {
  const struct {
    SimBusUnit::Fault fault;
    Bytes reply;
  } cases[] = {
      {SimBusUnit::Fault::Silent, {2}},
      {SimBusUnit::Fault::BadChecksum, {2, 5, 7, 255, 5, 7, 0, 7, 0x1A}},
  };
  // The same unit serves both cases, so Received counts both packets: a silent unit still
  // receives, it only never answers. The BadChecksum answer differs from kDoneFrom5 only in its
  // last byte.
  auto unit = AddUnit(5, 39);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    unit->SetFault(c.fault);
    pc.Write(BusFrame(7, kQueryTo5));
    EXPECT_EQ(Hex(pc.ReadFor(100)), Hex(c.reply));
  }
  EXPECT_EQ(unit->Received().size(), 2u);
}

// --- bus search ---

TEST_F(ConfiguratorTest, SearchAnswersOneUnitAtATimeAndEndsWithTheRange) {
  // The range 1-50 leaves the unit at 60 out. Each continue {8, 2} resumes the search, progress
  // frames (27) come every 16 addresses, and the search ends with the range's last address (50)
  // and then 255.
  AddUnit(3, 39);
  AddUnit(40, 0x0137);
  AddUnit(60, 50);  // outside the range
  pc.Write({25, 4, 1, 50});
  EXPECT_EQ(Hex(pc.ReadFor(1000)), Hex({5, 7, 255, 3, 9, 0, 10, 39, 0, 0x43}));
  EXPECT_TRUE(cfg.SearchRunning());
  pc.Write({8, 2});
  EXPECT_EQ(Hex(pc.ReadFor(1000)),
            Hex({27, 16, 0, 27, 32, 0, 5, 7, 255, 40, 9, 0, 10, 0x37, 0x01, 0x79}));
  pc.Write({8, 2});
  EXPECT_EQ(Hex(pc.ReadFor(1000)), Hex({27, 48, 0, 27, 50, 0, 255}));
  EXPECT_FALSE(cfg.SearchRunning());
  EXPECT_EQ(cfg.FramesReceived(8), 2u);
}

TEST_F(ConfiguratorTest, SearchOverTheWholeRangeReportsProgressWellWithinTheStallLimit) {
  // With no units, progress comes at 16, 32, ... 240, then 255, then the end marker 255. The
  // longest gap between arrivals must stay under 3000 ms.
  pc.Write({25, 4, 1, 255});
  Bytes all;
  std::uint32_t last = clock->Now();
  std::uint32_t longestGap = 0;
  for (int ms = 0; ms < 5000; ++ms) {
    clock->Advance(1);
    const Bytes got = pc.ReadNow();
    if (got.empty()) continue;
    longestGap = std::max(longestGap, clock->Now() - last);
    last = clock->Now();
    all.insert(all.end(), got.begin(), got.end());
  }
  Bytes expected;
  for (int address = 16; address < 255; address += 16) {
    expected.insert(expected.end(), {27, static_cast<std::uint8_t>(address), 0});
  }
  expected.insert(expected.end(), {27, 255, 0, 255});
  EXPECT_EQ(Hex(all), Hex(expected));
  EXPECT_LT(longestGap, 3000u) << "the PC gives up after 3 s without progress";
}

TEST_F(ConfiguratorTest, UnitsSharingAnAddressAnswerTheSearchInTurn) {
  AddUnit(7, 50);
  AddUnit(7, 55);
  // Units sharing address 7 are reported one per continue, and the search ends after the second.
  pc.Write({25, 4, 7, 7});
  EXPECT_EQ(Hex(pc.ReadFor(500)), Hex({5, 7, 255, 7, 9, 0, 10, 50, 0, 0x52}));
  pc.Write({8, 2});
  EXPECT_EQ(Hex(pc.ReadFor(500)), Hex({5, 7, 255, 7, 9, 0, 10, 55, 0, 0x57}));
  pc.Write({8, 2});
  EXPECT_EQ(Hex(pc.ReadFor(500)), Hex({27, 7, 0, 255}));
}

TEST_F(ConfiguratorTest, StoppedOrResetSearchSaysNothingMore) {
  AddUnit(200, 39);
  const struct {
    const char* name;
    Bytes frame;
    Bytes reply;
  } cases[] = {
      {"stop", {25, 4, 0, 0}, {}},
      {"reset", {0, 2}, {255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The unit at 200 would be found later, so silence after the stop or reset proves the search
    // has ended. Reset still gets its own 255 reply.
    pc.Write({25, 4, 1, 255});
    EXPECT_EQ(Hex(pc.ReadFor(100)), Hex({27, 16, 0}));
    pc.Write(c.frame);
    pc.Write({8, 2});
    EXPECT_EQ(Hex(pc.ReadFor(3000)), Hex(c.reply));
    EXPECT_FALSE(cfg.SearchRunning());
  }
}

TEST_F(ConfiguratorTest, SilentUnitIsNotFound) {
  // Range 1-5 ends before 16, so the only progress frame is 5, followed by the end marker.
  AddUnit(3, 39)->SetFault(SimBusUnit::Fault::Silent);
  pc.Write({25, 4, 1, 5});
  EXPECT_EQ(Hex(pc.ReadFor(500)), Hex({27, 5, 0, 255}));
}

// --- configurator faults ---

TEST(ConfiguratorFaultTest, EachFaultChangesWhatReachesThePc) {
  using F = SimConfigurator::Fault;
  // Each case builds its own rig and unit so faults don't carry over. Frames must match every
  // frame written, even when replies change. "Once" faults alter only the first reply: the second
  // reset still gets 255. For DropReply the value names the frame kind whose reply is dropped: 4
  // for version, 1 for a bus frame, whose unit answer still arrives. LineShort keeps the packet
  // from reaching the unit.
  const struct {
    const char* name;
    F fault;
    std::uint32_t value;
    std::vector<Bytes> frames;
    Bytes reply;
    bool unitGetsPacket;
  } cases[] = {
      {"silent", F::Silent, 0, {{0, 2}, {4, 2}, BusFrame(7, kQueryTo5)}, {}, true},
      {"unknown reply code once",
       F::UnknownReplyCode,
       0,
       {{0, 2}, {0, 2}},
       {19, 0xA5, 0x5A, 0x01, 255},
       false},
      {"short payload once",
       F::ShortPayload,
       0,
       {{0, 2}, {4, 2}, {4, 2}},
       {255, 10, 16, 3, 10, 16, 3, 15},
       false},
      {"drop the version reply", F::DropReply, 4, {{4, 2}, {0, 2}}, {255}, false},
      {"drop the sent reply",
       F::DropReply,
       1,
       {BusFrame(7, kQueryTo5)},
       Concat({{5}, kDoneFrom5}),
       true},
      {"line short on a packet",
       F::LineShort,
       0,
       {BusFrame(7, kQueryTo5)},
       {2, 17, 5, 0, 0, 0, 0, 0},
       false},
      {"line short on a search",
       F::LineShort,
       0,
       {{25, 4, 1, 10}, {8, 2}},
       {17, 5, 0, 0, 0, 0, 0},
       false},
  };
  // One clock serves every case, and each case opens its own PcLink on that case's rig.
  platform::ScopedVirtualClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfiguratorRig rig;
    auto unit = std::make_shared<SimFixedUnit>(5, 39);
    rig.configurator->AddUnit(unit);
    rig.configurator->SetFault(c.fault, c.value);
    PcLink pc(*clock);
    for (const Bytes& frame : c.frames) pc.Write(frame);
    EXPECT_EQ(Hex(pc.ReadFor(500)), Hex(c.reply));
    EXPECT_EQ(rig.configurator->Frames(), c.frames);
    EXPECT_EQ(unit->Received().size(), c.unitGetsPacket ? 1u : 0u);
  }
}

TEST_F(ConfiguratorTest, LateRepliesComeTheGivenTimeLater) {
  AddUnit(5, 39)->AnswerDelayMs = 10;
  // Replies come 300 ms late. The unit's 10 ms answer delay counts from the late 2, so the answer
  // lands at 310 ms.
  cfg.SetFault(SimConfigurator::Fault::LateMs, 300);
  pc.Write({0, 2});
  EXPECT_EQ(Hex(pc.ReadFor(299)), "");
  EXPECT_EQ(Hex(pc.ReadFor(1)), Hex({255}));
  pc.Write(BusFrame(7, kQueryTo5));
  EXPECT_EQ(Hex(pc.ReadFor(299)), "");
  EXPECT_EQ(Hex(pc.ReadFor(1)), Hex({2}));
  EXPECT_EQ(Hex(pc.ReadFor(10)), Hex(Concat({{5}, kDoneFrom5})));
}

TEST_F(ConfiguratorTest, PollIsAnsweredOnlyWhenNoUnitPacketIsOnItsWay) {
  AddUnit(5, 39)->AnswerDelayMs = 50;
  pc.Write(BusFrame(7, kQueryTo5));
  EXPECT_EQ(Hex(pc.ReadNow()), Hex({2}));
  // A poll made while the answer is on its way gets no 6. The answer arrives at 50 ms, and only
  // the next poll is answered with 6.
  pc.Write({28, 2});
  EXPECT_EQ(Hex(pc.ReadFor(50)), Hex(Concat({{5}, kDoneFrom5})));
  pc.Write({28, 2});
  EXPECT_EQ(Hex(pc.ReadNow()), Hex({6}));
}

// --- scenarios ---

class ScenarioTest : public ::testing::Test {
 protected:
  // Resets the driver so a scenario installed here does not stay in place for later tests.
  ~ScenarioTest() override { platform::SetFtdiDriver(nullptr); }
  platform::ScopedVirtualClock clock;
};

// A failed install keeps the driver installed before it and names the bad scenario in the error.
// The empty scenario lists no devices.
TEST_F(ScenarioTest, KnowsItsNamesAndRefusesOthers) {
  EXPECT_EQ(ScenarioNames(), (std::vector<std::string>{"default", "empty"}));
  ASSERT_TRUE(InstallScenario("empty", nullptr));
  platform::FtdiDriver* installed = &platform::Ftdi();
  std::string error;
  EXPECT_FALSE(InstallScenario("nonsense", &error));
  EXPECT_NE(error.find("nonsense"), std::string::npos);
  EXPECT_EQ(&platform::Ftdi(), installed);
  std::uint32_t count = 99;
  ASSERT_EQ(platform::Ftdi().CountDevices(count), platform::kFtOk);
  EXPECT_EQ(count, 0u);
}

TEST_F(ScenarioTest, DefaultConfiguratorFindsItsUnitsOnTheBus) {
  ASSERT_TRUE(InstallScenario("default", nullptr));
  std::uint32_t count = 0, location = 0;
  platform::Ftdi().CountDevices(count);
  bool configuratorListed = false;
  // The configurator is found by its description and opened at its location.
  for (std::uint32_t i = 0; i < count && !configuratorListed; ++i) {
    std::string description;
    platform::Ftdi().DescriptionByIndex(i, description);
    if (description == "Vorlen configurator v2") {
      platform::Ftdi().LocationByIndex(i, location);
      configuratorListed = true;
    }
  }
  ASSERT_TRUE(configuratorListed);

  PcLink pc(*clock, location);
  pc.Write({25, 4, 1, 255});
  std::vector<std::pair<int, int>> found;
  Bytes in;
  bool ended = false;
  for (int ms = 0; ms < 5000 && !ended; ++ms) {
    const Bytes got = pc.ReadFor(1);
    in.insert(in.end(), got.begin(), got.end());
    // Parses whole messages only: 255 ends the search, 27 is a 3-byte progress frame, and 5 leads
    // a packet whose length sits at in[4]. The type is read as in[7] + 256 * in[8]; for
    // {5,7,255,40,9,0,10,0x37,0x01,...} that is unit 40, type 0x137, 10 bytes consumed. A partial
    // message breaks the loop until more bytes arrive.
    while (!in.empty()) {
      if (in[0] == 255) {
        ended = true;
        in.erase(in.begin());
      } else if (in[0] == 27 && in.size() >= 3) {
        in.erase(in.begin(), in.begin() + 3);
      } else if (in[0] == 5 && in.size() >= 5 && in.size() >= 1u + in[4]) {
        found.emplace_back(in[3], in[7] + 256 * in[8]);
        in.erase(in.begin(), in.begin() + 1 + in[4]);
        // Each found unit is followed by a continue, or the search would stop there.
        pc.Write({8, 2});
      } else {
        break;
      }
    }
  }
  EXPECT_TRUE(ended);
  // The Halvo at 61 keeps silent only after the search.
  EXPECT_EQ(found,
            (std::vector<std::pair<int, int>>{
                {3, 39}, {4, 39}, {12, 50}, {40, 55}, {41, 47}, {42, 57}, {43, 58}, {44, 60},
                {61, 61}}));
}

}  // namespace
}  // namespace sim
