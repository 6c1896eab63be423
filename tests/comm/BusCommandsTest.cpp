/*
 * Tests the bus command layer. It first checks the pure helpers: frame building, checksums, BCD
 * conversion and the device type tables. It then runs the commands through a simulated
 * configurator that records every bus packet with its mode byte and forwards it to simulated
 * units. ConfiguratorRigTest provides the rig, the virtual clock and the dialog recorder, and each
 * test adds SimUnits at an address, by default 12. Further groups cover retries and faults
 * (silence, line short, closed link, bad checksums), the ready handshake, answer matching for
 * command 12 and the dialogs shown by CheckUnitTypeAndVersion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "LinkFixture.h"
#include "support/ScopedSettings.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "data/UnitTexts.h"
#include "sim/Scenarios.h"
#include "sim/SimUnit.h"

namespace comm_test {
namespace {

using platform::ModalResult;
using platform::MsgKind;
using sim::SimConfigurator;
using sim::SimUnit;
using ConfiguratorFault = sim::SimConfigurator::Fault;
using UnitFault = sim::SimBusUnit::Fault;

// --- packet helpers and tables ---

TEST(BusPacketHelpers, ShortPacketChecksumIsTheLowByteOfTheSum) {
  // The sum is 3 + 5 + 255 + 8 + 5 + 5 + 0 = 281, and its low byte is 281 - 256 = 25.
  const std::uint8_t packet[] = {3, 5, 255, 8, 5, 5, 0};
  EXPECT_EQ(SumBytes(packet, 7), 281);
  EXPECT_EQ(SumBytes(packet, 7) & 0xFF, 25);

  std::array<std::uint8_t, 16> frame{};
  // The packet starts at offset 4 of the frame, behind the frame header.
  std::copy(std::begin(packet), std::end(packet), frame.begin() + 4);
  frame[7] = 0;  // the length is set by the builder
  // The frame length byte becomes 8 + 4 = 12, the mode 2 goes into byte 3, the packet length 8
  // counts the checksum byte, and the checksum 25 lands at index 11.
  ASSERT_TRUE(BuildBusFrame(frame, 2, 8));
  EXPECT_BYTES(Bytes({1, 12, 5, 2, 3, 5, 255, 8, 5, 5, 0, 25}),
               Bytes(frame.begin(), frame.begin() + 12));

  // Byte 10 was 0, so raising it to 7 makes the checksum 25 + 7 = 32.
  frame[10] = 7;  // a changed byte needs the checksum again
  ASSERT_TRUE(AddFrameChecksum(frame));
  EXPECT_EQ(frame[11], 32);
}

TEST(BusPacketHelpers, FrameBuildersRefuseLengthsThatDoNotFit) {
  std::array<std::uint8_t, 300> frame{};
  frame.fill(0xEE);
  EXPECT_FALSE(BuildBusFrame(frame, 0, 6)) << "shorter than a packet";
  EXPECT_FALSE(BuildBusFrame(frame, 0, 252)) << "the frame length would not fit its byte";
  // The frame needs 4 + 8 = 12 bytes, one more than the 11 offered.
  EXPECT_FALSE(BuildBusFrame(std::span(frame).first(11), 0, 8)) << "the buffer is too small";
  // Every refused call returns before writing, so the buffer still holds its fill value.
  for (std::uint8_t b : frame) ASSERT_EQ(b, 0xEE) << "nothing written";
  EXPECT_TRUE(BuildBusFrame(frame, 0, 251));
  EXPECT_EQ(frame[1], 255);

  std::array<std::uint8_t, 20> small{};
  // Byte 7 is the packet length; 4 + 200 bytes run past the 20-byte buffer, so no checksum is
  // written.
  small[7] = 200;  // a packet length that runs past the buffer
  EXPECT_FALSE(AddFrameChecksum(small));
  std::uint8_t packet[8] = {3, 5, 255, 200, 5, 5, 0, 0};
  // The length byte of this 8-byte packet claims 200 bytes, so the frame is refused and nothing is
  // sent.
  EXPECT_FALSE(SendDataFrame(packet, 2));
}

TEST(BusPacketHelpers, BcdBothWays) {
  struct Case {
    std::uint8_t bcd;
    std::int32_t value;
  };
  // The high nibble holds the tens: 0x59 is 59 and 0x99 is 99.
  for (const Case c :
       {Case{0x00, 0}, Case{0x07, 7}, Case{0x10, 10}, Case{0x59, 59}, Case{0x99, 99}}) {
    EXPECT_EQ(BcdToByte(c.bcd), c.value) << int(c.bcd);
    EXPECT_EQ(ByteToBcd(c.value), c.bcd) << c.value;
  }
}

TEST(DeviceTypes, HandledKindsKeepTheirIdentifiersAndNames) {
  struct Case {
    std::int32_t code;
    const char* id;
    const char* name;
  };
  for (const Case c : {
           Case{0, "0", "Neznámý"},
           Case{39, "dtGatel", "Přístupový systém"},
           Case{47, "dtCteckaQuibo", "Čtečka Quibo"},
           Case{50, "dtGatel2015", "Přístupový systém v.2"},
           Case{55, "dtRozhraniCtecky", "Rozhraní čtečky"},
           Case{57, "dtCteckaPN512", "Čtečka PN512"},
           Case{58, "dtCteckaBluetooth", "Čtečka Bluetooth"},
           Case{60, "dtCteckaRFID", "Čtečka RFID"},
           Case{61, "dtHalvo", "Halvo"},
       }) {
    // Both tables are indexed directly by the type code.
    EXPECT_EQ(DeviceTypeIds[c.code], c.id);
    EXPECT_EQ(DeviceTypeNames[c.code], c.name);
    EXPECT_EQ(DeviceTypeName(c.code), c.name);
  }
  // Codes past the table are shown as four uppercase hex digits, so 63 gives "003F".
  EXPECT_EQ(DeviceTypeName(63), "003F");
  EXPECT_EQ(DeviceTypeName(0x1234), "1234");
  // A code inside the table whose kind has no name of its own gets the numbered text instead.
  EXPECT_EQ(DeviceTypeName(62), "Zařízení 62");
  // 63 distinct identifiers mean no two kinds share one, including the unnamed ones.
  EXPECT_EQ(std::set<std::string>(DeviceTypeIds.begin(), DeviceTypeIds.end()).size(), 63u)
      << "every kind has its own identifier";
}

// --- commands against simulated units ---

class BusCommandsTest : public ConfiguratorRigTest {
 protected:
  SimConfigurator& Configurator() { return *rig.configurator; }
  // Address 12 is the default because most commands below are sent to 12.
  std::shared_ptr<SimUnit> AddUnit(std::uint16_t kind, std::uint8_t address = 12) {
    auto unit = sim::MakeUnit(kind, address);
    Configurator().AddUnit(unit);
    return unit;
  }
  std::size_t PacketsSent() { return Configurator().BusPackets().size(); }
  // Only the bus packets count; configurator-only frames such as mode or ready frames are not
  // included.
  Bytes LastPacket() { return Configurator().BusPackets().back().packet; }
};

// In each packet the length byte counts the whole packet including the checksum. For example "end"
// {1, 12, 255, 7, 0, 2} sums to 277, and 277 - 256 = 21 = 0x15. The password adds its bytes plus a
// 0 terminator, so "abc" makes 9 + 4 = 13.
TEST_F(BusCommandsTest, EveryCommandSendsItsPacketWithItsModeByte) {
  auto unit = AddUnit(dtGatel2015);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::uint8_t mode;
    Bytes packet;
  };
  const Case cases[] = {
      {"start", [] { EnterConfigMode(12); }, 7, {1, 12, 255, 9, 0, 1, 0x56, 0xC3, 0x2F}},
      {"start with password",
       [] { EnterConfigModeWithPassword(12, "abc"); },
       7,
       {1, 12, 255, 13, 0, 1, 0x56, 0xC3, 'a', 'b', 'c', 0, 0x59}},
      {"end", [] { LeaveConfigMode(12); }, 7, {1, 12, 255, 7, 0, 2, 0x15}},
      {"short", [] { SendBusCommand(5, 5, 0); }, 2, {3, 5, 255, 8, 5, 5, 0, 25}},
      {"type", [] { ReadUnitType(12); }, 7, {1, 12, 255, 7, 0, 9, 0x1C}},
      {"version",
       [] {
         std::int32_t d, m, y;
         ReadUnitVersion(12, d, m, y);
       },
       7,
       {1, 12, 255, 7, 0, 20, 0x27}},
      {"clock", [] { ReadUnitClock(12); }, 0, {15, 12, 255, 9, 0, 11, 0, 0, 0x2E}},
      {"reset", [] { ResetUnit(12); }, 7, {1, 12, 255, 7, 0, 11, 0x1E}},
      {"39",
       [] { SendCmd39(12, 0x12345678); },
       0,
       {1, 12, 255, 12, 0, 39, 0x78, 0x56, 0x34, 0x12, 0, 0x53}},
      {"46", [] { ClearUnitCodeTable(12); }, 7, {1, 12, 255, 7, 0, 46, 0x41}},
      {"12 keyed2",
       [] {
         // Bytes 8 onward of the frame become the packet from byte 4 on. The key2 5 lands in byte
         // 4 and the command 12 in byte 5, and frame bytes 10 and 11 (32 and 189) follow as packet
         // bytes 6 and 7.
         std::array<std::uint8_t, kFrameBufferSize> frame{};
         frame[7] = 9;
         frame[10] = 32;
         frame[11] = 189;
         SendCmd12Keyed2(frame, 12, 32, 100, 5);
       },
       0,
       {1, 12, 255, 9, 5, 12, 32, 189, 0x03}},
  };
  for (const Case& c : cases) {
    const std::size_t before = PacketsSent();
    c.call();
    ASSERT_GT(PacketsSent(), before) << c.name;
    // Only the first packet of each call is compared, because commands that retry may send more.
    const auto& sent = Configurator().BusPackets()[before];
    EXPECT_EQ(sent.mode, c.mode) << c.name;
    EXPECT_BYTES(c.packet, sent.packet) << c.name;
  }
}

// A unit without a password accepts any password, or none. A wrong password, even one that differs
// only by the accent, and a missing password both give brPasswordRequired.
TEST_F(BusCommandsTest, ConfigurationModeAndPasswords) {
  struct Case {
    const char* unitPassword;
    const char* given;  // nullptr: EnterConfigMode without a password
    BusResult result;
  };
  std::uint8_t address = 20;
  for (const Case c :
       {Case{"", nullptr, brOK}, Case{"", "cokoliv", brOK}, Case{"tajné", "tajné", brOK},
        Case{"tajné", "tajne", brPasswordRequired}, Case{"tajné", nullptr, brPasswordRequired}}) {
    // Each case gets a fresh address so the units of earlier cases do not answer too.
    ++address;
    auto unit = AddUnit(dtRozhraniCtecky, address);
    unit->SetPassword(c.unitPassword);
    const std::size_t before = PacketsSent();
    const BusResult result =
        c.given ? EnterConfigModeWithPassword(address, c.given) : EnterConfigMode(address);
    EXPECT_EQ(result, c.result) << c.unitPassword << "/" << (c.given ? c.given : "-");
    // A password refusal is final and is not retried like a missing answer.
    EXPECT_EQ(PacketsSent() - before, 1u) << "61 ends the command after one try";
    EXPECT_EQ(unit->InConfigMode(), c.result == brOK);
  }
  auto unit = AddUnit(dtGatel, 3);
  ASSERT_EQ(EnterConfigMode(3), brOK);
  EXPECT_EQ(LeaveConfigMode(3), brOK);
  EXPECT_FALSE(unit->InConfigMode());
}

// The guard bytes are the site's to set; the simulated unit reads the same
// setting, so the start still succeeds with them.
TEST_F(BusCommandsTest, GuardBytesComeFromTheFirmwareSettings) {
  auto unit = AddUnit(dtGatel, 3);
  {
    // The four hex digits become the two guard bytes, so the checksum changes too: 1 + 3 + 255 + 9
    // + 0 + 1 + 0xA1 + 0xB2 = 608, and 608 - 512 = 0x60.
    testing_support::ScopedSettings settings("[Firmware]\r\nConfigGuard=a1b2\r\n");
    ASSERT_EQ(EnterConfigMode(3), brOK);
    EXPECT_BYTES(Bytes({1, 3, 255, 9, 0, 1, 0xA1, 0xB2, 0x60}), LastPacket());
    unit->SetPassword("x");
    ASSERT_EQ(EnterConfigModeWithPassword(3, "x"), brOK);
    EXPECT_BYTES(Bytes({1, 3, 255, 11, 0, 1, 0xA1, 0xB2, 'x', 0, 0xDA}), LastPacket());
  }
  // Values that do not fit the pair are passed over.
  for (const char* value : {"A1B2C3", "A1", "A1G2", ""}) {
    // Any value that is not exactly four hex digits falls back to the default pair. The settings
    // object restores the earlier settings when it leaves scope.
    testing_support::ScopedSettings settings(std::string("[Firmware]\r\nConfigGuard=") + value +
                                             "\r\n");
    ASSERT_EQ(EnterConfigModeWithPassword(3, "x"), brOK) << value;
    EXPECT_BYTES(Bytes({1, 3, 255, 11, 0, 1, 0x56, 0xC3, 'x', 0, 0xA0}), LastPacket()) << value;
  }
}

// ---- the waits against a configurator that holds each unit packet until the
// PC says it is ready ----

class ReadyHandshakeTest : public BusCommandsTest {
 protected:
  // In this mode the configurator holds each unit answer until the PC sends the ready frame {2,
  // 2}.
  void SetUp() override {
    BusCommandsTest::SetUp();
    Configurator().SetReadyHandshake(true);
  }
  // The read-type command [1, 12, 255, 7, 0, 9, sum] on the bus, its "sent" taken.
  void SendReadType() {
    // The frame is built and sent by hand so the test controls when the wait for the answer
    // starts. Only the configurator's "sent" reply is taken here.
    std::array<std::uint8_t, kFrameBufferSize> frame{};
    const std::uint8_t packet[] = {1, 12, 255, 7, 0, 9, 0};
    std::copy(std::begin(packet), std::end(packet), frame.begin() + kFrameHeaderBusPacket);
    ASSERT_TRUE(BuildBusFrame(frame, kFrameModeAnswer, sizeof packet));
    SendFrame(frame.data());
    ASSERT_TRUE(WaitConfiguratorReply(kReplySent, 100, reply.data()));
  }
  // Counts the ready frames the configurator received during the test.
  std::size_t ReadyFrames() {
    return static_cast<std::size_t>(std::count(Configurator().Frames().begin(),
                                               Configurator().Frames().end(),
                                               std::vector<std::uint8_t>{2, 2}));
  }
  std::array<std::uint8_t, kFrameBufferSize> reply{};
};

TEST_F(ReadyHandshakeTest, UnitCommandsGoThroughTheHandshake) {
  auto unit = AddUnit(dtGatel2015);
  EXPECT_EQ(EnterConfigMode(12), brOK);
  EXPECT_TRUE(unit->InConfigMode());
  EXPECT_EQ(LeaveConfigMode(12), brOK);
  EXPECT_GE(ReadyFrames(), 2u);
}

// The answer waits in the configurator until WaitBusReply says it is ready,
// which it does at its start.
TEST_F(ReadyHandshakeTest, WaitBusReplySendsTheReadyFrameAtItsStart) {
  AddUnit(dtGatel2015);
  ASSERT_TRUE(SendBusCommand(12, kBusCmdChallenge, 0));
  // The answer exists but stays held, because nobody has sent a ready frame yet.
  EXPECT_FALSE(WaitConfiguratorReply(kReplyPacket, 100, reply.data())) << "held without a ready";
  const std::size_t frames = Configurator().Frames().size();
  EXPECT_TRUE(WaitBusReply(kPtDataBlock, 12, 100, reply.data()));
  ASSERT_GT(Configurator().Frames().size(), frames);
  // The ready frame is the very next frame after the command, so WaitBusReply sends it before it
  // waits.
  EXPECT_EQ(Configurator().Frames()[frames], (std::vector<std::uint8_t>{2, 2}));
  EXPECT_EQ(reply[6], kBusCmdChallenge);
}

// A wait that has not sent its ready frame sends it at the configurator's 4;
// a 4 in the last 10 ms gives the packet 20 ms more.
TEST_F(ReadyHandshakeTest, ALate4GivesTheArrivingPacketItsTime) {
  auto unit = AddUnit(dtGatel);
  struct Case {
    std::uint32_t answerMs;
    bool taken;
    std::uint32_t endsAt;
  };
  // Answers at 60 and 110 ms are taken when they arrive. The one at 130 ms is not, and the wait
  // ends at its 100 ms limit.
  for (const Case c : {Case{60, true, 60}, Case{110, true, 110}, Case{130, false, 100}}) {
    SCOPED_TRACE(c.answerMs);
    unit->AnswerDelayMs = c.answerMs;
    SendReadType();
    Configurator().Notify(6, 10);
    const std::uint32_t start = clock->Now();
    EXPECT_EQ(WaitBusAck(kAnswerType, 12, 100, reply.data(), false), c.taken);
    // Reading the replies takes the link a few milliseconds of its own.
    EXPECT_GE(clock->Now() - start, c.endsAt);
    // The upper bound allows the few milliseconds the link needs to read replies.
    EXPECT_LT(clock->Now() - start, c.endsAt + 5);
    if (!c.taken) {
      // The packet still waits in the configurator; the next ready fetches it.
      EXPECT_TRUE(WaitBusAck(kAnswerType, 12, 100, reply.data(), true));
    }
    EXPECT_EQ(reply[kPktCommand], kAnswerType);
  }
}

// 150 two-byte letters make 300 bytes. The cut keeps 120 whole letters (240 bytes) at packet bytes
// 8 to 247, then the 0 terminator at 248 and the checksum at 249, 250 bytes in all.
TEST_F(BusCommandsTest, PasswordIsCutToWholeCharactersThatFitTheFrame) {
  auto unit = AddUnit(dtGatel2015);
  std::string czech;
  for (int i = 0; i < 150; ++i) czech += "č";  // 300 bytes
  EnterConfigModeWithPassword(12, czech);
  Bytes packet = LastPacket();
  ASSERT_EQ(packet.size(), 250u) << "120 characters of 2 bytes; a 121st would pass 241 bytes";
  EXPECT_EQ(std::string(packet.begin() + 8, packet.end() - 2), czech.substr(0, 240));
  EXPECT_EQ(packet[248], 0);

  // Single-byte characters fit 241 bytes: 8 + 241 + 2 = 251, and the frame length is 251 + 4 =
  // 255.
  EnterConfigModeWithPassword(12, std::string(300, 'x'));
  EXPECT_EQ(LastPacket().size(), 251u);
  const auto& frames = Configurator().Frames();
  const auto last = std::find_if(frames.rbegin(), frames.rend(),
                                 [](const Bytes& f) { return f[0] == kFrameBusPacket; });
  ASSERT_NE(last, frames.rend());
  EXPECT_EQ((*last)[1], 255) << "the frame length still fits its byte";
}

// Against a silent unit, the configuration start, end and command 46 are each tried 5 times. Type
// and version queries are sent once, and reset and command 39 are sent once and report failure as
// 0.
TEST_F(BusCommandsTest, UnansweredCommandsAreTriedAsOftenAsTheyShould) {
  auto unit = AddUnit(dtGatel2015);
  unit->SetFault(UnitFault::Silent);
  struct Case {
    const char* name;
    std::function<std::int32_t()> call;
    std::int32_t result;
    std::size_t packets;
  };
  const Case cases[] = {
      {"start", [] { return EnterConfigMode(12); }, brNoAnswer, 5},
      {"start with password", [] { return EnterConfigModeWithPassword(12, "x"); }, brNoAnswer, 5},
      {"end", [] { return LeaveConfigMode(12); }, brNoAnswer, 5},
      {"46", [] { return ClearUnitCodeTable(12); }, brNoAnswer, 5},
      {"type", [] { return ReadUnitType(12); }, brNoAnswer, 1},
      {"version",
       [] {
         std::int32_t d, m, y;
         return std::int32_t(ReadUnitVersion(12, d, m, y));
       },
       brNoAnswer, 1},
      {"reset", [] { return std::int32_t(ResetUnit(12)); }, 0, 1},
      {"39", [] { return std::int32_t(SendCmd39(12, 1)); }, 0, 1},
  };
  for (const Case& c : cases) {
    const std::size_t before = PacketsSent();
    EXPECT_EQ(c.call(), c.result) << c.name;
    EXPECT_EQ(PacketsSent() - before, c.packets) << c.name;
  }
}

TEST_F(BusCommandsTest, ShortedLineIsReportedInsteadOfNoAnswer) {
  AddUnit(dtGatel2015);
  Configurator().SetFault(ConfiguratorFault::LineShort);
  EXPECT_EQ(EnterConfigMode(12), brLineShort);
  // A shorted line still costs the full 5 tries, but the result names the short rather than
  // brNoAnswer.
  EXPECT_EQ(PacketsSent(), 5u);
  EXPECT_EQ(LeaveConfigMode(12), brLineShort);
  EXPECT_EQ(ClearUnitCodeTable(12), brLineShort);
  EXPECT_EQ(ReadUnitType(12), brLineShort);
  std::int32_t d, m, y;
  EXPECT_EQ(ReadUnitVersion(12, d, m, y), brLineShort);
}

TEST_F(BusCommandsTest, ClosedLinkSendsNothing) {
  CloseLink();
  EXPECT_EQ(EnterConfigMode(12), brLinkClosed);
  EXPECT_EQ(EnterConfigModeWithPassword(12, "x"), brLinkClosed);
  EXPECT_EQ(LeaveConfigMode(12), brLinkClosed);
  EXPECT_EQ(ClearUnitCodeTable(12), brLinkClosed);
  EXPECT_FALSE(SendBusCommand(12, 5, 0));
  EXPECT_FALSE(SendBusCommandChecked(12, 5, 0));
  // None of the commands sent a frame of any kind.
  EXPECT_TRUE(Configurator().Frames().empty());
}

// The unit receives every try and answers each one, but an answer with a bad checksum is never
// taken.
TEST_F(BusCommandsTest, GarbledAnswersAreNotTakenForTheUnitsAnswer) {
  auto garbling = AddUnit(dtGatel2015);
  garbling->SetFault(UnitFault::BadChecksum);
  EXPECT_EQ(EnterConfigMode(12), brNoAnswer);
  EXPECT_EQ(PacketsSent(), 5u);
  // The count is of packets the unit itself received, so the silence is on the PC's side of the
  // check.
  EXPECT_EQ(garbling->Received().size(), 5u) << "the unit got every try and answered";
  EXPECT_EQ(ReadUnitType(12), brNoAnswer);
  const UnitClock silent = ReadUnitClock(12);
  EXPECT_EQ(silent.year, 0);

  // A sound answer behind a garbled one in the same wait still counts.
  AddUnit(dtGatel2015);
  // A second, sound unit now answers after the garbled one, so the first try succeeds.
  const std::size_t before = PacketsSent();
  EXPECT_EQ(EnterConfigMode(12), brOK);
  EXPECT_EQ(PacketsSent() - before, 1u);
}

// A plain short command succeeds once the configurator sends it, even with no unit at the address.
TEST_F(BusCommandsTest, ShortCommandsNeedOnlyTheConfigurator) {
  EXPECT_TRUE(SendBusCommand(5, 5, 0)) << "no unit at 5, but the configurator sent it";
  EXPECT_EQ(PacketsSent(), 1u);
  // Without a delivery confirmation the checked variant tries 5 times, which brings the total to 1
  // + 5 = 6.
  EXPECT_FALSE(SendBusCommandChecked(5, 5, 0)) << "nobody confirms delivery";
  EXPECT_EQ(PacketsSent(), 6u);

  Configurator().SetFault(ConfiguratorFault::DropReply, kFrameBusPacket);
  EXPECT_FALSE(SendBusCommand(5, 5, 0));
  // With the reply dropped, the plain send also tries 5 times: 1 + 5 + 5 = 11 bus-packet frames in
  // this test.
  EXPECT_EQ(Configurator().FramesReceived(kFrameBusPacket), 11u);
}

// With delivery confirmation on, one packet is enough, and the unit receives the command and
// parameter as given.
TEST_F(BusCommandsTest, CheckedShortCommandWaitsForTheDeliveryOfThisPacket) {
  auto unit = AddUnit(dtCteckaBluetooth, 5);
  Configurator().SetDeliveryConfirmation(true);
  EXPECT_TRUE(SendBusCommandChecked(5, 18, 3));
  EXPECT_EQ(PacketsSent(), 1u);
  ASSERT_EQ(unit->ShortCommands().size(), 1u);
  EXPECT_EQ(unit->ShortCommands()[0].command, 18);
  EXPECT_EQ(unit->ShortCommands()[0].parameter, 3);
}

TEST_F(BusCommandsTest, QueriesReadTypeVersionAndClock) {
  auto unit = AddUnit(dtGatel2015);
  EXPECT_EQ(ReadUnitType(12), 50);
  auto odd = std::make_shared<SimUnit>(30, 0x1234);
  Configurator().AddUnit(odd);
  // The two type bytes are read low byte first, so 0x1234 comes back whole.
  EXPECT_EQ(ReadUnitType(30), 0x1234) << "low byte first";

  unit->SetFirmwareDate(2016, 11, 7);
  std::int32_t day = 0, month = 0, year = 0;
  ASSERT_EQ(ReadUnitVersion(12, day, month, year), brOK);
  EXPECT_EQ(day, 7);
  EXPECT_EQ(month, 11);
  EXPECT_EQ(year, 2016);
  unit->RemoveFirmwareDate();
  // Without a firmware date the answer is refused, and all three outputs, which held the date from
  // before, are set back to 0.
  EXPECT_EQ(ReadUnitVersion(12, day, month, year), brBadAnswer);
  EXPECT_EQ(day + month + year, 0);

  unit->SetClock({59, 48, 23, 31, 7, 12, 2099});
  const UnitClock c = ReadUnitClock(12);
  EXPECT_EQ(c.seconds, 59);
  EXPECT_EQ(c.minutes, 48);
  EXPECT_EQ(c.hours, 23);
  EXPECT_EQ(c.day, 31);
  EXPECT_EQ(c.weekday, 7);
  EXPECT_EQ(c.month, 12);
  EXPECT_EQ(c.year, 2099);
}

TEST_F(BusCommandsTest, ClockOfASilentUnitStaysZeroAfterTheWait) {
  AddUnit(dtGatel2015)->SetFault(UnitFault::Silent);
  const std::uint32_t start = clock->Now();
  const UnitClock c = ReadUnitClock(12);
  // The clock query waits a bounded time of at least 200 ms and less than 400 ms, and leaves every
  // field 0.
  EXPECT_GE(clock->Now() - start, 200u);
  EXPECT_LT(clock->Now() - start, 400u);
  for (std::int32_t v : {c.seconds, c.minutes, c.hours, c.day, c.weekday, c.month, c.year}) {
    EXPECT_EQ(v, 0);
  }
}

TEST_F(BusCommandsTest, ResetClearAndCommand39) {
  auto unit = AddUnit(dtRozhraniCtecky);
  unit->SetPassword("heslo");
  ASSERT_EQ(EnterConfigModeWithPassword(12, "heslo"), brOK);
  // Clearing the code table needs the programming jumper; without it the unit refuses and nothing
  // is cleared.
  unit->SetAddressJumper(false);
  EXPECT_NE(ClearUnitCodeTable(12), brOK) << "without the programming jumper";
  EXPECT_EQ(unit->CodeTableClears(), 0u);
  unit->SetAddressJumper(true);
  EXPECT_EQ(ClearUnitCodeTable(12), brOK);
  EXPECT_EQ(unit->CodeTableClears(), 1u);
  EXPECT_TRUE(SendCmd39(12, 0xA1B2C3D4));
  EXPECT_EQ(unit->Values(), std::vector<std::uint32_t>{0xA1B2C3D4});
  EXPECT_TRUE(ResetUnit(12));
  EXPECT_EQ(unit->ResetCount(), 1u);
  // The unit leaves configuration mode after a reset, so a second reset is refused.
  EXPECT_FALSE(ResetUnit(12)) << "out of configuration mode the unit refuses";
}

TEST_F(BusCommandsTest, LateAnswerIsCaughtByTheNextTry) {
  auto unit = AddUnit(dtGatel2015);
  unit->SetUnitFault(SimUnit::UnitFault::Late, 300);
  EXPECT_EQ(EnterConfigMode(12), brOK);
  EXPECT_EQ(PacketsSent(), 2u);
  // The unit answers 300 ms late. The second try's wait catches the first try's answer, so two
  // packets are enough.
  clock->Advance(400);  // the second try's answer
  // Discards the second try's answer so it cannot be taken for the type query's reply.
  PurgeLink();
  // ReadUnitType sends once, and its wait ends before a 300 ms late answer arrives.
  EXPECT_EQ(ReadUnitType(12), brNoAnswer) << "sent once, the wait ends before the answer";
}

// --- command 12 ---

class Cmd12Test : public BusCommandsTest {
 protected:
  void SetUp() override {
    BusCommandsTest::SetUp();
    // A kind without a command-12 script of its own echoes the request.
    unit = AddUnit(dtGatel2015);
    // Frame bytes 10 and 11 are the sub-command and its byte.
    frame[7] = 9;  // packet length: sub-command and one byte
    frame[10] = 6;
    frame[11] = 1;
  }
  // The unit answers with these (byte 4, answer code, byte 6) packets.
  void Script(std::vector<std::array<std::uint8_t, 3>> answers) {
    // Each scripted answer carries byte 4, the answer code as byte 5 and byte 6, followed by 0xAB
    // as byte 7, so tests can tell which answer was copied into the frame.
    unit->SetCmd12Script([answers](const sim::Packet&) {
      std::vector<sim::Cmd12Answer> out;
      for (const auto& a : answers) out.push_back({a[0], {a[1], a[2], 0xAB}});
      return out;
    });
  }

  std::shared_ptr<SimUnit> unit;
  std::array<std::uint8_t, kFrameBufferSize> frame{};
};

TEST_F(Cmd12Test, AnswerReplacesTheRequestFromByteZero) {
  ASSERT_TRUE(SendCmd12(frame, 12, 12, 200));
  // The answer packet overwrites the frame from index 0, header bytes included, and is sent in
  // mode 0.
  EXPECT_BYTES(Bytes({7, 255, 12, 9, 0, 12, 6, 1, 0x2E}), Bytes(frame.begin(), frame.begin() + 9));
  EXPECT_EQ(Configurator().BusPackets().back().mode, 0);

  // The previous answer overwrote the length byte, so it must be set again before the frame is
  // reused.
  frame[7] = 9;
  // The call waits for an answer carrying 7. The echo carries 12, so it fails without a retry.
  EXPECT_FALSE(SendCmd12(frame, 12, 7, 200)) << "the unit echoes 12, not 7";
  EXPECT_EQ(PacketsSent(), 2u) << "sent once";
}

TEST_F(Cmd12Test, LengthThatDoesNotFitSendsNothing) {
  // A length of 3 is shorter than a packet.
  frame[7] = 3;
  EXPECT_FALSE(SendCmd12(frame, 12, 12, 200));
  // 4 + 9 bytes do not fit a 12-byte buffer, so the keyed variant also sends nothing.
  std::array<std::uint8_t, 12> tiny{};
  tiny[7] = 9;
  EXPECT_FALSE(SendCmd12Keyed(tiny, 12, 0, 100));
  EXPECT_EQ(PacketsSent(), 0u);
}

TEST_F(Cmd12Test, KeyedVariantsChooseTheirAnswer) {
  struct Case {
    const char* name;
    int variant;  // 1: Keyed, 2: Keyed2, 3: Keyed3
    std::int32_t key;
    std::int32_t key2;
    std::vector<std::array<std::uint8_t, 3>> answers;
    bool result;
    std::uint8_t byte6;  // of the answer taken
  };
  // Keyed matches byte 6, and key 0 takes any answer. Keyed2 needs byte 4 to equal key2 and byte 6
  // to equal the key, with 0 matched literally. Keyed3 needs byte 4 to match but takes key 0 as
  // any. Every variant needs answer code 12.
  const Case cases[] = {
      {"key skips others", 1, 6, 0, {{0, 12, 3}, {0, 12, 6}}, true, 6},
      {"key 0 takes the first", 1, 0, 0, {{0, 12, 3}, {0, 12, 6}}, true, 3},
      {"no such key", 1, 6, 0, {{0, 12, 3}}, false, 0},
      {"answer code 7 is not an answer to 12", 1, 0, 0, {{0, 7, 6}}, false, 0},
      {"keyed2 needs both", 2, 32, 5, {{4, 12, 32}, {5, 12, 32}}, true, 32},
      {"keyed2: key 0 is a value", 2, 0, 5, {{5, 12, 32}}, false, 0},
      {"keyed2: key 0 matches 0", 2, 0, 5, {{5, 12, 0}}, true, 0},
      {"keyed3: key 0 is any", 3, 0, 5, {{5, 12, 32}}, true, 32},
      {"keyed3: byte 4 must match", 3, 0, 5, {{4, 12, 32}}, false, 0},
  };
  for (const Case& c : cases) {
    Script(c.answers);
    // Clearing the frame keeps a previous case's answer from being mistaken for this case's
    // result.
    frame.fill(0);
    frame[7] = 9;
    const std::uint32_t start = clock->Now();
    bool result = false;
    switch (c.variant) {
      case 1:
        result = SendCmd12Keyed(frame, 12, c.key, 150);
        break;
      case 2:
        result = SendCmd12Keyed2(frame, 12, c.key, 150, c.key2);
        break;
      default:
        result = SendCmd12Keyed3(frame, 12, c.key, 150, c.key2);
        break;
    }
    EXPECT_EQ(result, c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(frame[6], c.byte6) << c.name;
      EXPECT_EQ(frame[7], 0xAB) << c.name;
    } else {
      // A wait without a matching answer runs its full 150 ms.
      EXPECT_GE(clock->Now() - start, 150u) << c.name;
    }
    // The clock is advanced and the link purged so that answers left over from this case cannot
    // reach the next one.
    clock->Advance(200);
    PurgeLink();
  }
}

// --- the "Existuje" check ---

struct CheckCase {
  const char* name;
  // Runs before the unit is added. It may replace the unit, reset it so there is none, add twins
  // or change the configurator or the clock.
  std::function<void(BusCommandsTest&, std::shared_ptr<SimUnit>&)> setUp;
  std::string text;
  MsgKind kind;
  platform::MsgButtons buttons;
  bool result;
};

// Lets gtest print a case by its name rather than by its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// Exposes the configurator and the clock so the setUp lambdas, which receive the fixture as
// BusCommandsTest&, can reach them.
class CheckUnitTest : public BusCommandsTest, public ::testing::WithParamInterface<CheckCase> {
 public:
  SimConfigurator& Config() { return Configurator(); }
  platform::VirtualClock& Clock() { return *clock; }
  // Units at the same address, added after the one under test.
  std::vector<std::shared_ptr<SimUnit>> twins;
};

TEST_P(CheckUnitTest, ShowsWhatItFound) {
  const CheckCase& c = GetParam();
  auto unit = sim::MakeUnit(dtGatel2015, 12);
  unit->SetFirmwareDate(2016, 11, 7);
  c.setUp(*this, unit);
  // The unit is added only after setUp, so a reset pointer means no unit answers at 12.
  if (unit) Configurator().AddUnit(unit);
  // Twins are added after the unit under test, so its type answer is listed first in the duplicate
  // texts.
  for (const auto& twin : twins) Configurator().AddUnit(twin);
  // The dialog recorder answers the single expected box with the button that box is meant to have.
  dialogs.AnswerNext(c.buttons == platform::mbOK ? ModalResult::mrOK : ModalResult::mrAbort);

  EXPECT_EQ(CheckUnitTypeAndVersion(12, dtGatel2015, "Přístupový systém v.2"), c.result);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, c.text);
  EXPECT_EQ(dialogs.Boxes()[0].kind, c.kind);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, c.buttons);
}

// The cast holds because AddTwin is called only from setUp lambdas that CheckUnitTest runs with
// itself.
void AddTwin(BusCommandsTest& t, std::uint16_t kind) {
  static_cast<CheckUnitTest&>(t).twins.push_back(std::make_shared<SimUnit>(12, kind));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CheckUnitTest,
    ::testing::Values(
        CheckCase{"success", [](auto&, auto&) {},
                  "Zařízení typu Přístupový systém v.2\r\nVerze: 7.11.2016", MsgKind::Information,
                  platform::mbOK, true},
        CheckCase{"no answer", [](auto&, auto& unit) { unit.reset(); },
                  "Zařízení s číslem 12 neodpovídá", MsgKind::Error, platform::mbAbort, false},
        CheckCase{"two at one address", [](auto& t, auto&) { AddTwin(t, dtRozhraniCtecky); },
                  "2 zařízení se stejným ID (12)\r\nPřístupový systém v.2\r\nRozhraní čtečky",
                  MsgKind::Error, platform::mbAbort, false},
        CheckCase{"shared address",
                  [](auto& t, auto&) {
                    AddTwin(t, dtRozhraniCtecky);
                    AddTwin(t, 0x012C);
                  },
                  "3 zařízení se stejným ID (12)\r\nPřístupový systém v.2\r\nRozhraní "
                  "čtečky\r\n012C",
                  MsgKind::Error, platform::mbAbort, false},
        CheckCase{"seventeen at one address, sixteen counted",
                  [](auto& t, auto&) {
                    // Seventeen units answer at address 12, yet the count stops at 16, so the text
                    // lists the unit itself and 15 twins.
                    for (int i = 0; i < 16; ++i) AddTwin(t, dtRozhraniCtecky);
                  },
                  [] {
                    std::string text = "16 zařízení se stejným ID (12)\r\nPřístupový systém v.2";
                    for (int i = 0; i < 15; ++i) text += "\r\nRozhraní čtečky";
                    return text;
                  }(),
                  MsgKind::Error, platform::mbAbort, false},
        CheckCase{"wrong type", [](auto&, auto& unit) { unit = sim::MakeUnit(dtHalvo, 12); },
                  "Zařízení není typ Přístupový systém v.2. DType=dtHalvo", MsgKind::Error,
                  platform::mbAbort, false},
        CheckCase{"type past the table",
                  [](auto&, auto& unit) { unit = std::make_shared<SimUnit>(12, 0x0100); },
                  "Zařízení není typ Přístupový systém v.2. DType=0100", MsgKind::Error,
                  platform::mbAbort, false},
        CheckCase{"version unsupported", [](auto&, auto& unit) { unit->RemoveFirmwareDate(); },
                  "Zařízení typu Přístupový systém v.2,\r\nNepodporuje verze nebo chyba",
                  MsgKind::Information, platform::mbOK, false},
        CheckCase{"line shorted after the type query",
                  [](auto& t, auto& unit) {
                    // The pump hook turns on the line short once the unit has received its first
                    // packet, after the type query was sent. It holds the unit only through a
                    // weak_ptr, so it does not keep the unit alive.
                    auto& check = static_cast<CheckUnitTest&>(t);
                    std::weak_ptr<SimUnit> seen = unit;
                    check.Clock().SetPumpHook([&check, seen] {
                      auto u = seen.lock();
                      if (u && !u->Received().empty()) {
                        check.Config().SetFault(ConfiguratorFault::LineShort);
                      }
                    });
                  },
                  "Zkrat na lince D", MsgKind::Information, platform::mbOK, false},
        CheckCase{"configurator silent",
                  [](auto& t, auto&) {
                    static_cast<CheckUnitTest&>(t).Config().SetFault(ConfiguratorFault::Silent);
                  },
                  "USB konfigurátor neodpovídá, zkuste to znovu", MsgKind::Error, platform::mbAbort,
                  false},
        CheckCase{"link closed", [](auto&, auto&) { CloseLink(); },
                  "Chyba při práci s konfiguračním zařízením\r\nZařízení může být "
                  "nepřipojeno\r\nZkuste prohledat USB zařízení",
                  MsgKind::Error, platform::mbAbort, false},
        CheckCase{"another hardware selected", [](auto&, auto&) { ConnectionMode = cmRfidReader; },
                  "Vybraný hardware není konfigurátor Vorlen.\r\nVyberte konfigurátor Vorlen.",
                  MsgKind::Error, platform::mbOK, false}),
    [](const ::testing::TestParamInfo<CheckCase>& info) {
      // gtest accepts only letters, digits and underscores in test names, so every other character
      // is replaced by '_'.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// A successful check sends exactly two mode frames, 165 before its query and 0 after it, and
// leaves the configurator's own address at 255.
TEST_F(BusCommandsTest, TypeCheckSwitchesTheConfiguratorModeAroundItsQuery) {
  AddUnit(dtGatel2015)->SetFirmwareDate(2016, 11, 7);
  dialogs.AnswerNext(ModalResult::mrOK);
  ASSERT_TRUE(CheckUnitTypeAndVersion(12, dtGatel2015, "Přístupový systém v.2"));
  std::vector<int> modes;
  for (const auto& frame : Configurator().Frames()) {
    if (frame[0] == kFrameMode) modes.push_back(frame[2]);
  }
  EXPECT_EQ(modes, (std::vector<int>{165, 0}));
  EXPECT_EQ(Configurator().OwnAddress(), 255);
  EXPECT_EQ(Configurator().Mode(), 0);
}

}  // namespace
}  // namespace comm_test
