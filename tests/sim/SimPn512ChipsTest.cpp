// The PN512 reader's card side: the probe's result on the bus and on USB,
// chips laid over time, and block acknowledgements that misbehave.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "platform/VirtualClock.h"
#include "sim/SimCardReaders.h"
#include "sim/SimPn512Chips.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"

namespace sim {
namespace {

using testing_support::Hex;

Packet ToReader(Packet bytes) {
  bytes[kPktLength] = static_cast<std::uint8_t>(bytes.size() + 1);
  bytes.push_back(BusChecksum(bytes.data(), bytes.size()));
  return bytes;
}

// What the reader sent unasked, with each packet's delay.
struct Unasked {
  Packet packet;
  std::uint32_t delayMs;
};

class Pn512CardSideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reader->ConnectUnasked([this](const Packet& packet, std::uint32_t delayMs) {
      sent.push_back({packet, delayMs});
    });
  }
  void StartOperation(std::uint8_t code) {
    reader->Deliver(ToReader({3, 42, 255, 0, 0, 44, code}));
  }
  Packet Block(std::uint8_t number, std::vector<std::uint8_t> data) {
    Packet block{4, 42, 255, 0, 0, static_cast<std::uint8_t>(data.size() + 4), 45, number, 0, 0};
    block.insert(block.end(), data.begin(), data.end());
    return ToReader(block);
  }

  platform::ScopedVirtualClock clock{5000};
  std::shared_ptr<SimUnit> reader = MakeUnit(dtCteckaPN512, 42);
  std::vector<Unasked> sent;
};

// The chip 7B 55 21 0A of type 1 as the probe reports it, from byte 5:
// payload length 10, 44, operation 1, result 0, plain, type 1, 4 ID bytes.
TEST_F(Pn512CardSideTest, TheProbeReportsTypeAndIdAlikeOnTheBusAndOnUsb) {
  reader->CardReader()->LayChip(SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A}));
  StartOperation(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Hex(sent[0].packet),
            Hex(Packet{4, 255, 42, 17, 0, 10, 44, 1, 0, 0, 1, 4, 0x7B, 0x55, 0x21, 0x0A, 0x75}));
  EXPECT_EQ(sent[0].delayMs, 300u);

  SimPn512Usb usb;
  SimPort port;
  usb.Attach(port);
  usb.SetLineEnd("\n");
  usb.PresentCard(1, {0x7B, 0x55, 0x21, 0x0A}, 0);
  const std::string read = "Message:0301FF08002C0138\n";
  usb.OnWrite(reinterpret_cast<const std::uint8_t*>(read.data()), read.size());
  std::string text(port.Readable(), '\0');
  port.Take(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(text,
            "Message:02FF010800033845\n"
            "Message:04FF0111000A2C01000001047B55210A4C\n");
}

TEST_F(Pn512CardSideTest, InAnEncipheredSessionTheProbeEnciphersTheIdUnderTheSessionKey) {
  CodeTableArray table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 3);
  reader->SetCodeTable(table);
  reader->SetEncipheredSession(true);
  const SessionKeyArray key{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  reader->SetSessionKey(key);
  reader->CardReader()->LayChip(
      SimChip::Desfire({0x04, 0x5A, 0x31, 0x82, 0xC2, 0x6B, 0x80}, {}, 1));
  StartOperation(1);
  ASSERT_EQ(sent.size(), 1u);
  const Packet& packet = sent[0].packet;
  ASSERT_EQ(packet.size(), 29u);
  EXPECT_EQ(Hex(Packet(packet.begin(), packet.begin() + 12)),
            Hex(Packet{4, 255, 42, 29, 0, 22, 44, 1, 0, 2, 6, 7}));
  Packet id(packet.begin() + 12, packet.begin() + 28);
  const CodeTableArray saved = CurrentCodeTable;
  CurrentCodeTable = table;
  DecryptBuffer(key.data(), id.data(), 8, 16, 48);
  CurrentCodeTable = saved;
  EXPECT_EQ(Hex(id),
            Hex(Packet{0x04, 0x5A, 0x31, 0x82, 0xC2, 0x6B, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A waiting operation runs as its chip comes, its result as late after that
// as after a start; a chip taken away leaves the field empty, and command 14
// still reports the chip laid last.
TEST_F(Pn512CardSideTest, ChipsComeAndGoAtTheirTimes) {
  const std::vector<std::uint8_t> a{0xA1, 0xA2, 0xA3, 0xA4};
  const std::vector<std::uint8_t> b{0xB1, 0xB2, 0xB3, 0xB4};
  reader->CardReader()->PresentChips(
      {{500, SimChip::Other(10, a)}, {1500, std::nullopt}, {2000, SimChip::Other(32, b)}});
  StartOperation(1);
  clock->Advance(499);
  reader->OnTime();
  EXPECT_TRUE(sent.empty());
  clock->Advance(101);  // 100 ms after A came
  reader->OnTime();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].delayMs, 200u);
  EXPECT_EQ(Hex(Packet(sent[0].packet.begin() + 10, sent[0].packet.end() - 1)),
            Hex(Packet{10, 4, 0xA1, 0xA2, 0xA3, 0xA4}));

  clock->Advance(1000);  // 1600: the field is empty
  StartOperation(1);
  EXPECT_EQ(sent.size(), 1u);
  const Packet ask = ToReader({3, 42, 255, 0, 0, 14, 0});
  EXPECT_EQ(Hex(reader->Deliver(ask).at(0)),
            Hex(Packet{4, 255, 42, 14, 0, 7, 0x99, 0, 10, 0xA1, 0xA2, 0xA3, 0xA4, 0x6F}));

  clock->Advance(400);  // 2000: B, found by the next packet
  EXPECT_EQ(Hex(reader->Deliver(ask).at(0)),
            Hex(Packet{4, 255, 42, 14, 0, 7, 0x99, 0, 32, 0xB1, 0xB2, 0xB3, 0xB4, 0xC5}));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].delayMs, 300u);
  EXPECT_EQ(sent[1].packet[10], 32);
}

TEST_F(Pn512CardSideTest, ABlockFaultHitsItsBlocksOnly) {
  using Fault = SimPn512CardReader::BlockFault;
  // The acknowledgements of a block [1]: check (1 + 1) = 2.
  const Packet ok{3, 255, 42, 8, 0, 45, 2, 0x63};
  const Packet wrongCheck{3, 255, 42, 8, 0, 45, 3, 0x64};
  const Packet wrongCommand{3, 255, 42, 8, 0, 44, 2, 0x62};
  const Packet none;
  const struct {
    const char* name;
    Fault fault;
    unsigned at;
    unsigned times;
    std::vector<Packet> acks;  // of four blocks
  } cases[] = {
      {"only the second", Fault::NoAck, 2, 1, {ok, none, ok, ok}},
      {"second and third", Fault::WrongCheck, 2, 2, {ok, wrongCheck, wrongCheck, ok}},
      {"from the third on",
       Fault::WrongCommand,
       3,
       SimPn512CardReader::kEveryBlock,
       {ok, ok, wrongCommand, wrongCommand}},
  };
  for (const auto& c : cases) {
    auto unit = MakeUnit(dtCteckaPN512, 42);
    unit->CardReader()->SetBlockFault(c.fault, c.at, c.times);
    for (std::size_t i = 0; i < c.acks.size(); ++i) {
      const auto answers = unit->Deliver(Block(2, {1}));
      EXPECT_EQ(Hex(answers.empty() ? none : answers.at(0)), Hex(c.acks[i]))
          << c.name << ", block " << i + 1;
    }
  }
}

}  // namespace
}  // namespace sim
