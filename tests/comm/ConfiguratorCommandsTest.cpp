/*
 * Runs each configurator command against a simulated configurator and checks three things: the
 * frame the configurator received, the result code or data returned, and any message box shown.
 * Faults set on the simulator drive the failure paths: silence, late or dropped replies, a shorted
 * line and unknown reply codes. Dialog answers are queued with AnswerNext before a command that
 * asks the user, so the command can finish. The second fixture writes raw device replies by hand
 * for replies the simulator never sends.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "LinkFixture.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "sim/Scenarios.h"
#include "sim/SimBusUnit.h"

namespace comm_test {
namespace {

using platform::ModalResult;
using platform::MsgKind;
using sim::SimConfigurator;
using Fault = sim::SimConfigurator::Fault;

class ConfiguratorCommandsTest : public ConfiguratorRigTest {
 protected:
  SimConfigurator& Configurator() { return *rig.configurator; }
  // The last frame the configurator received.
  Bytes LastFrame() { return Configurator().Frames().back(); }
  // The ASSERT returns only from this helper, so a wrong box count skips the three field checks
  // but the calling test goes on.
  void ExpectOneBox(const std::string& text, MsgKind kind, platform::MsgButtons buttons) {
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, text);
    EXPECT_EQ(dialogs.Boxes()[0].kind, kind);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, buttons);
  }

  // Zero-filled at the start of each test and reused for card and search replies; each test
  // compares only the leading bytes the reply fills.
  std::array<std::uint8_t, kFrameBufferSize> buffer{};
};

// The second byte of each frame is its total length: {5, 3, 255} is three bytes and {0, 2} is two.
TEST_F(ConfiguratorCommandsTest, ResetAndOwnAddress) {
  EXPECT_EQ(ResetConfigurator(), brOK);
  EXPECT_BYTES(Bytes({0, 2}), LastFrame());
  EXPECT_EQ(SetConfiguratorID(255), brOK);
  EXPECT_BYTES(Bytes({5, 3, 255}), LastFrame());
  EXPECT_EQ(Configurator().OwnAddress(), 255);
}

TEST_F(ConfiguratorCommandsTest, ResetFailuresAreTold) {
  struct Case {
    Fault fault;
    std::uint32_t value;
    BusResult result;
  };
  // A reply 40 ms late still counts and one 60 ms late does not, so the reset's wait ends between
  // those two marks of the virtual clock.
  for (const Case c :
       {Case{Fault::Silent, 0, brNoAnswer}, Case{Fault::LateMs, 40, brOK},
        Case{Fault::LateMs, 60, brNoAnswer}, Case{Fault::DropReply, kFrameReset, brNoAnswer}}) {
    Configurator().SetFault(c.fault, c.value);
    EXPECT_EQ(ResetConfigurator(), c.result) << int(c.fault) << "/" << c.value;
    clock->Advance(100);  // let late replies drain before the next case
    PurgeLink();
  }
  Configurator().SetFault(Fault::None);
  // With the link closed, every command fails with brLinkClosed before sending anything; the bus
  // search reports this as -1.
  CloseLink();
  EXPECT_EQ(ResetConfigurator(), brLinkClosed);
  EXPECT_EQ(SetConfiguratorID(255), brLinkClosed);
  EXPECT_EQ(ReadConfiguratorCard(buffer.data()), brLinkClosed);
  EXPECT_EQ(StartBusSearch(1, 255), -1);
}

// The bus packet is sent, but its answer never comes on the shorted line, which sets
// LineShortFlag. The flag then outlives that wait: a later reset that gets no reply reports
// brLineShort instead of brNoAnswer.
TEST_F(ConfiguratorCommandsTest, ShortedLineMakesAnUnansweredCommandReportIt) {
  Configurator().AddUnit(std::make_shared<sim::SimFixedUnit>(12, 50));
  Configurator().SetFault(Fault::LineShort);
  std::uint8_t packet[] = {1, 12, 255, 7, 0, 9, 0};
  ASSERT_TRUE(SendConfiguratorFrame(packet, 7));
  std::array<std::uint8_t, 256> answer{};
  EXPECT_FALSE(WaitBusReply(kPtAnswer, 12, 100, answer.data()));
  EXPECT_TRUE(LineShortFlag);
  Configurator().SetFault(Fault::Silent);
  EXPECT_EQ(ResetConfigurator(), brLineShort);
}

TEST_F(ConfiguratorCommandsTest, UnknownReplyIsShownAndTheWaitGoesOn) {
  Configurator().SetFault(Fault::UnknownReplyCode);
  dialogs.AnswerNext(ModalResult::mrOK);
  EXPECT_EQ(ResetConfigurator(), brNoAnswer);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  // rfind at position 0 tests that the box text starts with this prefix, whatever follows the
  // reply code.
  EXPECT_EQ(dialogs.Boxes()[0].text.rfind(
                "Neznámá odpověď (vnitřní chyba):Hardware/PrectiPrikaz: 13 ", 0),
            0u)
      << dialogs.Boxes()[0].text;
  EXPECT_EQ(ResetConfigurator(), brOK) << "the fault was for one reply";
}

TEST_F(ConfiguratorCommandsTest, ModeSwitch) {
  SwitchConfiguratorMode(3, true);
  EXPECT_EQ(Configurator().Mode(), 3);
  EXPECT_BYTES(Bytes({9, 3, 3}), LastFrame());
  EXPECT_TRUE(dialogs.Boxes().empty());

  // With the mode reply dropped, the second argument decides the outcome. False fails silently;
  // true shows an error box with only Abort.
  Configurator().SetFault(Fault::DropReply, kFrameMode);
  SwitchConfiguratorMode(4, false);
  EXPECT_TRUE(dialogs.Boxes().empty()) << "unreported";
  dialogs.AnswerNext(ModalResult::mrAbort);
  SwitchConfiguratorMode(4, true);
  ExpectOneBox("Nemohu nastavit požadovaný mód", MsgKind::Error, platform::mbAbort);

  // Cleared so that ExpectOneBox counts only the box from the write failure, which carries the
  // FTDI error text and an OK button.
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrOK);
  rig.ftdi->FailCall(sim::SimCall::Write, platform::kFtIoError);
  SwitchConfiguratorMode(4, true);
  ExpectOneBox("FT_Write  - General IO error...", MsgKind::Error, platform::mbOK);
}

TEST_F(ConfiguratorCommandsTest, ReadDataCopiesTheEchoedBlock) {
  // Each byte is its address xor 0x5A, so a block read from the wrong place would differ: address
  // 0x30 holds 0x6A.
  for (int i = 0; i < 256; ++i)
    Configurator().DataMemory()[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  std::uint8_t data[8] = {};
  ASSERT_TRUE(ReadConfiguratorData(0x30, 8, data));
  EXPECT_BYTES(Bytes({20, 4, 0x30, 8}), LastFrame());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(data[i], (0x30 + i) ^ 0x5A);
  // A purge is recorded before the read, so stale bytes on the link cannot be taken for the echoed
  // block.
  EXPECT_FALSE(rig.device.Purges().empty()) << "the link is purged first";

  Configurator().SetFault(Fault::DropReply, kFrameReadData);
  EXPECT_FALSE(ReadConfiguratorData(0x30, 8, data));
  EXPECT_TRUE(dialogs.Boxes().empty()) << "a missing reply is not shown";
}

TEST_F(ConfiguratorCommandsTest, CommandsWithoutALinkSayTheConfiguratorMayBeUnplugged) {
  CloseLink();
  std::uint8_t data[4];
  double a, b, c;
  // One Abort is queued per command; each of the three shows the same unplugged-device box.
  for (int i = 0; i < 3; ++i) dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(ReadConfiguratorData(0, 4, data));
  EXPECT_FALSE(ReadLineInfo(a, b, c));
  EXPECT_FALSE(SetConfiguratorValue(1, 2.0));
  ASSERT_EQ(dialogs.Boxes().size(), 3u);
  for (const auto& box : dialogs.Boxes()) {
    EXPECT_EQ(box.text,
              "Chyba při práci s konfiguračním zařízením\r\nZařízení může být nepřipojeno\r\n"
              "Zkuste prohledat USB zařízení");
    EXPECT_EQ(box.buttons, platform::mbAbort);
  }
}

// Raw bytes become volts as value * 30 / 256, so 170 gives 19.921875 V. In this first case c is
// below b, and b comes back unchanged.
TEST_F(ConfiguratorCommandsTest, LineValuesInVolts) {
  double a, b, c;
  Configurator().SetLineValues(170, 120, 60);
  ASSERT_TRUE(ReadLineInfo(a, b, c));
  EXPECT_BYTES(Bytes({22, 2}), LastFrame());
  EXPECT_DOUBLE_EQ(a, 170 * 30.0 / 256);
  EXPECT_DOUBLE_EQ(b, 120 * 30.0 / 256);
  EXPECT_DOUBLE_EQ(c, 60 * 30.0 / 256);

  Configurator().SetLineValues(0, 60, 120);
  ASSERT_TRUE(ReadLineInfo(a, b, c));
  const double plainB = 60 * 30.0 / 256;
  // 60 gives 7.03125 V; c above b adds 0.66 / 12 of it, 0.38671875, for 7.41796875 V.
  EXPECT_DOUBLE_EQ(b, plainB + plainB * 0.66 / 12) << "a higher c raises b";

  Configurator().SetFault(Fault::DropReply, kFrameLineInfo);
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(ReadLineInfo(a, b, c));
  ExpectOneBox("Chyba při čtení údajů o lince", MsgKind::Error, platform::mbAbort);
}

// The volts are scaled by 256 / 5 and rounded to one byte, which is sent before the setting's
// index.
TEST_F(ConfiguratorCommandsTest, SettingIsSentAsAByteOfFifthsOfTheReference) {
  ASSERT_TRUE(SetConfiguratorValue(2, 3.0));
  EXPECT_BYTES(Bytes({18, 4, 154, 2}), LastFrame());  // 3 * 256 / 5 = 153.6
  EXPECT_EQ(Configurator().Setting(2), 154);
  ASSERT_TRUE(SetConfiguratorValue(1, 2.5 * 5 / 256));
  EXPECT_EQ(Configurator().Setting(1), 2) << "halves round to even";

  Configurator().SetFault(Fault::DropReply, kFrameSetValue);
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(SetConfiguratorValue(2, 1.0));
  ExpectOneBox("Chyba při nastavení", MsgKind::Error, platform::mbAbort);
}

TEST_F(ConfiguratorCommandsTest, LastPresentedCard) {
  // With no card presented, the reply is {23, 0, 0}. After SetLastCard the same header is followed
  // by the card's bytes.
  ASSERT_EQ(ReadConfiguratorCard(buffer.data()), brOK);
  EXPECT_BYTES(Bytes({23, 0, 0}), Bytes(buffer.begin(), buffer.begin() + 3));
  Configurator().SetLastCard(1, {0xA1, 0xB2, 0xC3, 0xD4});
  ASSERT_EQ(ReadConfiguratorCard(buffer.data()), brOK);
  EXPECT_BYTES(Bytes({23, 4, 1, 0xA1, 0xB2, 0xC3, 0xD4}),
               Bytes(buffer.begin(), buffer.begin() + 7));
  Configurator().SetFault(Fault::Silent);
  EXPECT_EQ(ReadConfiguratorCard(buffer.data()), brNoAnswer);
}

// The frame wraps the seven packet bytes behind a four-byte header, eleven bytes in all. The
// checksum is rewritten in the caller's array before sending.
TEST_F(ConfiguratorCommandsTest, BusPacketFrameAndTheUnitsAnswer) {
  Configurator().AddUnit(std::make_shared<sim::SimFixedUnit>(12, 50));
  std::uint8_t packet[] = {1, 12, 255, 7, 0, 9, 0x99};  // wrong checksum, made right on sending
  ASSERT_TRUE(SendConfiguratorFrame(packet, 7));
  EXPECT_EQ(packet[6], BusChecksum(packet, 6));
  EXPECT_BYTES(Bytes({1, 11, 5, 7, 1, 12, 255, 7, 0, 9, packet[6]}), LastFrame());
  ASSERT_EQ(Configurator().BusPackets().size(), 1u);
  EXPECT_EQ(Configurator().BusPackets()[0].mode, 7);

  std::array<std::uint8_t, 256> answer{};
  ASSERT_TRUE(WaitBusReply(kPtAnswer, 12, 100, answer.data()));
  EXPECT_EQ(answer[kPktSource], 12);
  EXPECT_EQ(answer[kPktCommand], 7);
}

// Every bus-packet reply is dropped, so the sender tries exactly five times and then gives up with
// false.
TEST_F(ConfiguratorCommandsTest, BusPacketIsTriedFiveTimes) {
  Configurator().SetFault(Fault::DropReply, kFrameBusPacket);
  std::uint8_t packet[] = {1, 12, 255, 7, 0, 9, 0};
  EXPECT_FALSE(SendConfiguratorFrame(packet, 7));
  EXPECT_EQ(Configurator().FramesReceived(kFrameBusPacket), 5u);
  CloseLink();
  EXPECT_FALSE(SendConfiguratorFrame(packet, 7));
}

TEST_F(ConfiguratorCommandsTest, BusyUnitAndDeliveryConfirmation) {
  auto unit = std::make_shared<sim::SimFixedUnit>(12, 50);
  // The answer comes 140 ms after the packet, past the 100 ms wait. Only the busy notice lets that
  // wait see it.
  unit->AnswerDelayMs = 140;
  Configurator().AddUnit(unit);
  Configurator().SetBusyNotice(200);
  Configurator().SetDeliveryConfirmation(true);
  std::uint8_t packet[] = {1, 12, 255, 7, 0, 9, 0};
  ASSERT_TRUE(SendConfiguratorFrame(packet, 7));
  // Delivery confirmation is on, so a checked reply echoing the packet must be taken before the
  // unit's own answer.
  ASSERT_TRUE(WaitCheckedReply(100, packet));
  std::array<std::uint8_t, 256> answer{};
  EXPECT_TRUE(WaitBusReply(kPtAnswer, 12, 100, answer.data()))
      << "the busy notice keeps the 100 ms wait open for the late answer";
}

// Units at 3, 40 and 200 with a search range of 1 to 100: only 3 and 40 should answer.
TEST_F(ConfiguratorCommandsTest, BusSearchFindsTheUnitsInRange) {
  for (std::uint8_t address : {3, 40, 200}) {
    Configurator().AddUnit(std::make_shared<sim::SimFixedUnit>(address, 55));
  }
  ASSERT_EQ(StartBusSearch(1, 100), 0);
  EXPECT_BYTES(Bytes({25, 4, 1, 100}), LastFrame());
  std::set<int> found;
  bool ended = false;
  const std::uint32_t start = clock->Now();
  // Each packet received is followed by a continue-search frame. A reset reply ends the search,
  // and 5000 ms of clock bounds the loop if that reply never comes.
  while (!ended && clock->Now() - start < 5000) {
    const std::int32_t code = ReadReply(buffer.data());
    if (code == kReplyPacket) {
      if (buffer[kPktType] == kPtAnswer && buffer[kPktCommand] == kAnswerSearch) {
        found.insert(buffer[kPktSource]);
        // The two data bytes are read low byte first, so 55 arrives as 55, 0.
        EXPECT_EQ(buffer[kPktData] + 256 * buffer[kPktData + 1], 55);
      }
      const std::uint8_t next[] = {kFrameContinueSearch, 2};
      SendFrame(next);
    } else if (code == kReplyReset) {
      ended = true;
    } else {
      platform::Sleep(1);
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(found, (std::set<int>{3, 40}));
}

// Replies the simulated configurator never gives, scripted by hand.
class ScriptedConfiguratorTest : public LinkTest {};

TEST_F(ScriptedConfiguratorTest, ReadDataRefusesABlockForAnotherAddress) {
  device->onWrite = [&](const Bytes& w) {
    // The echoed block starts at 0x31, not the 0x30 asked for, so the read is refused with a box
    // and data is left untouched.
    if (w[0] == kFrameReadData) device->Reply({15, 3, 0x31, 0xAA, 0xBB});
  };
  std::uint8_t data[2] = {};
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(ReadConfiguratorData(0x30, 2, data));
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Chyba při práci čtení dat");
  EXPECT_EQ(data[0], 0);

  device->onWrite = [&](const Bytes& w) {
    if (w[0] == kFrameReadData) device->Reply({15, 4, 0x30, 0xAA, 0xBB, 0xCC});
  };
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(ReadConfiguratorData(0x30, 2, data)) << "a length that does not fit the count";
}

TEST_F(ScriptedConfiguratorTest, ShortedLineAnswersAResetWithItsReport) {
  // A reply coded 17 to the reset is reported as a shorted line rather than as a reset answer.
  device->onWrite = [&](const Bytes& w) {
    if (w[0] == kFrameReset) device->Reply({17, 5, 0, 0, 0, 0, 0});
  };
  EXPECT_EQ(ResetConfigurator(), brLineShort);
}

}  // namespace
}  // namespace comm_test
