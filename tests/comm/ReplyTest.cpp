/*
 * Tests ReadReply, which reads one reply code and the payload that code carries. It also tests the
 * waits built on it: WaitConfiguratorReply, WaitBusReply, WaitBusAck, WaitCheckedReply and
 * WaitBusReplyPolled. The buffer starts filled with 0xEE so untouched bytes show, and Packet gives
 * each built packet a correct length and checksum. The virtual clock lets delayed replies test
 * time-outs and busy notices to the millisecond.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "LinkFixture.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"

namespace comm_test {
namespace {

using platform::ModalResult;

class ReplyTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    buffer.fill(0xEE);
  }
  Bytes Buffer(std::size_t count) const { return Bytes(buffer.begin(), buffer.begin() + count); }
  // A bus packet with its length and checksum filled in.
  static Bytes Packet(Bytes bytes) {
    // The length goes in at kPktLength and the last byte becomes the checksum of all bytes before
    // it, so callers leave a placeholder in both places.
    bytes[kPktLength] = static_cast<std::uint8_t>(bytes.size());
    bytes.back() = BusChecksum(bytes.data(), bytes.size() - 1);
    return bytes;
  }
  static Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  std::array<std::uint8_t, kFrameBufferSize> buffer{};
};

// With nothing queued, ReadReply gives -1 and writes nothing.
TEST_F(ReplyTest, EmptyQueueGivesMinusOneAndLeavesTheBuffer) {
  EXPECT_EQ(ReadReply(buffer.data()), -1);
  EXPECT_BYTES(Bytes(8, 0xEE), Buffer(8));
}

TEST_F(ReplyTest, EachCodeLeavesItsPayloadInTheBuffer) {
  struct Case {
    Bytes incoming;
    std::int32_t code;
    Bytes left;  // the buffer's first bytes afterwards (0xEE: untouched)
  };
  // Codes 1, 255, 25 and 26 keep nothing, even though 25 and 26 consume their payload. Codes 8, 9,
  // 10, 16, 24 and 27 keep just their payload, while 11, 15 and 23 keep the code as well. For 23,
  // {23, 2, 1, 0xC1, 0xC2} reads two id bytes.
  const Case cases[] = {
      {{1}, 1, {0xEE, 0xEE}},
      {{255}, 255, {0xEE}},
      {{8, 0x44}, 8, {0x44, 0xEE}},
      {{9, 1, 2, 3, 4, 5, 6}, 9, {1, 2, 3, 4, 5, 6, 0xEE}},
      {{10, 24, 3, 15}, 10, {24, 3, 15, 0xEE}},
      {{15, 3, 0x20, 0xA1, 0xA2}, 15, {15, 3, 0x20, 0xA1, 0xA2}},
      {{11, 0}, 11, {11, 0}},
      {{16, 100, 120, 140}, 16, {100, 120, 140, 0xEE}},
      {{23, 2, 1, 0xC1, 0xC2}, 23, {23, 2, 1, 0xC1, 0xC2, 0xEE}},
      {{24, 1, 2, 3, 4}, 24, {1, 2, 3, 4, 0xEE}},
      {{25, 9}, 25, {0xEE}},
      {{26, 9, 9}, 26, {0xEE}},
      {{27, 40, 0}, 27, {40, 0, 0xEE}},
  };
  for (const auto& c : cases) {
    buffer.fill(0xEE);
    device->Reply(c.incoming);
    EXPECT_EQ(ReadReply(buffer.data()), c.code) << Hex(c.incoming);
    EXPECT_BYTES(c.left, Buffer(c.left.size()));
    // Each reply must be drained exactly, so the next ReadReply starts on a code.
    EXPECT_EQ(usb->Port().Readable(), 0u) << "whole reply consumed: " << Hex(c.incoming);
  }
}

// Code 13 keeps the code and 33 bytes, 34 bytes in all.
TEST_F(ReplyTest, Code13KeepsTheCodeAnd33Bytes) {
  Bytes incoming{13};
  for (int i = 0; i < 33; ++i) incoming.push_back(static_cast<std::uint8_t>(i + 1));
  device->Reply(incoming);
  EXPECT_EQ(ReadReply(buffer.data()), 13);
  EXPECT_BYTES(incoming, Buffer(34));
}

// The 0 in the third byte means no card, so the id bytes are not read and stay queued.
TEST_F(ReplyTest, CardReplyWithoutCardReadsNoIdBytes) {
  device->Reply({23, 4, 0, 0x11, 0x22});
  EXPECT_EQ(ReadReply(buffer.data()), 23);
  EXPECT_BYTES(Bytes({23, 4, 0, 0xEE}), Buffer(4));
  EXPECT_EQ(usb->Port().Readable(), 2u) << "the two bytes after the reply stay unread";
}

// Code 5 is followed by a bus packet whose length byte says how much to read. The packet lands at
// the start of the buffer without the code.
TEST_F(ReplyTest, BusPacketIsReadWhole) {
  const Bytes packet = Packet({7, 255, 12, 0, 0, 9, 50, 0, 0});
  device->Reply(Concat({5}, packet));
  EXPECT_EQ(ReadReply(buffer.data()), 5);
  EXPECT_BYTES(packet, Buffer(packet.size()));
}

// Only three bytes come at first and the rest 150 ms later; ReadReply waits for them rather than
// returning a short packet.
TEST_F(ReplyTest, BusPacketArrivingSlowlyIsWaitedFor) {
  const Bytes packet = Packet({7, 255, 12, 0, 0, 9, 50, 0, 0});
  device->Reply({5, packet[0], packet[1]});
  device->Reply(Bytes(packet.begin() + 2, packet.end()), 150);
  EXPECT_EQ(ReadReply(buffer.data()), 5);
  EXPECT_BYTES(packet, Buffer(packet.size()));
}

// Lengths 0, 1 and 3 are too short for a packet, so ReadReply gives -1 and drains the rest of the
// reply.
TEST_F(ReplyTest, PacketWithImpossibleLengthIsNotAPacket) {
  for (std::uint8_t length : {0, 1, 3}) {
    device->Reply({5, 7, 255, length, 0, 1, 2, 3, 4, 5});
    EXPECT_EQ(ReadReply(buffer.data()), -1) << int(length);
    EXPECT_EQ(usb->Port().Readable(), 0u);
  }
}

// Fewer bytes than a packet head give -1.
TEST_F(ReplyTest, PacketWhoseHeadNeverCameIsNotAPacket) {
  device->Reply({5, 7, 255});
  EXPECT_EQ(ReadReply(buffer.data()), -1);
}

// Code 10 with only one of its three bytes keeps that byte, returns the code, and sets no error
// text.
TEST_F(ReplyTest, ShortFixedPayloadKeepsWhatCame) {
  device->Reply({10, 24});
  EXPECT_EQ(ReadReply(buffer.data()), 10);
  EXPECT_EQ(buffer[0], 24);
  EXPECT_EQ(FTErrorText, "");
}

// An unknown code is still returned. The box lists the code and what followed in hex (19 is 0x13),
// including the byte that arrived 50 ms later. The box has no kind, the buffer holds the same
// bytes, and the link is purged.
TEST_F(ReplyTest, UnknownCodeIsShownWithWhatFollowedAndTheLinkPurged) {
  dialogs.AnswerNext(ModalResult::mrOK);
  device->Reply({19, 0xAB, 0x01});
  device->Reply({0x02}, 50);
  EXPECT_EQ(ReadReply(buffer.data()), 19);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text,
            "Neznámá odpověď (vnitřní chyba):Hardware/PrectiPrikaz: 13 AB 01 02");
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::None);
  EXPECT_BYTES(Bytes({19, 0xAB, 0x01, 0x02}), Buffer(4));
  ASSERT_FALSE(usb->Purges().empty());
}

// In hex-text mode a reply is one line of "Message:" followed by the packet bytes as upper-case
// hex, and it is read as code 5. A misspelt prefix, a non-hex or lower-case digit, or a packet too
// short gives -1. The line end is not consumed, so Clear drops it between cases.
TEST_F(ReplyTest, HexLineRepliesOfAUnitOnTheRfidReader) {
  HexTextMode = 1;
  auto line = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    std::string text;
    std::int32_t code;
  };
  const Case cases[] = {
      {"Message:0732FF0700143B\r", 5},  {"Massage:0732FF0700143B\r", -1},
      {"Message:0732FF04\r", -1},  // a packet of 4 bytes has no room for anything
      {"Message:0732FF07001G3B\r", -1}, {"Message:0732ff0700143b\r", -1},
  };
  for (const auto& c : cases) {
    buffer.fill(0xEE);
    device->Reply(line(c.text));
    EXPECT_EQ(ReadReply(buffer.data()), c.code) << c.text;
    usb->Port().Clear();
  }
  device->Reply(line("Message:0732FF0700143B\r"));
  ASSERT_EQ(ReadReply(buffer.data()), 5);
  EXPECT_BYTES(Bytes({0x07, 0x32, 0xFF, 0x07, 0x00, 0x14, 0x3B}), Buffer(7));
  EXPECT_EQ(usb->Port().Readable(), 1u) << "the line end is left for later";
}

// Two lines back to back, with any line end or none, give two packets in order. The destination is
// hex byte 1 and the source hex byte 2.
TEST_F(ReplyTest, HexLinesOneAfterAnotherWhateverEndsThem) {
  HexTextMode = 1;
  for (const std::string end : {"", "\r", "\n", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    const std::string text = "Message:0732FF0700143B" + end + "Message:0733FF0700143C" + end;
    device->Reply(Bytes(text.begin(), text.end()));
    ASSERT_EQ(ReadReply(buffer.data()), 5);
    EXPECT_EQ(buffer[kPktSource], 0xFF);
    EXPECT_EQ(buffer[kPktDest], 0x32);
    ASSERT_EQ(ReadReply(buffer.data()), 5);
    EXPECT_EQ(buffer[kPktDest], 0x33);
    usb->Port().Clear();
  }
}

// In code 17 reports, an all-zero report sets LineShortFlag and the report holding a 3 clears it.
// Code 1 also clears it, and code 6 leaves it as it was.
TEST_F(ReplyTest, LineShortFlagFollowsTheLineReports) {
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  auto wait = [&](const Bytes& incoming) {
    device->Reply(incoming);
    WaitConfiguratorReply(255, 5, reply.data());
  };
  wait({17, 5, 0, 0, 0, 0, 0});
  EXPECT_TRUE(LineShortFlag);
  wait({6});
  EXPECT_TRUE(LineShortFlag) << "the bus-free notice leaves it";
  wait({1});
  EXPECT_FALSE(LineShortFlag);
  wait({17, 2, 0, 0});
  EXPECT_TRUE(LineShortFlag) << "bytes a short report does not fill count as zero";
  wait({17, 5, 0, 0, 3, 0, 0});
  EXPECT_FALSE(LineShortFlag);
}

// In hex-text mode the wait returns true at once, without the clock moving.
TEST_F(ReplyTest, ConfiguratorWaitInHexModeNeedsNoConfigurator) {
  HexTextMode = 1;
  const std::uint32_t before = clock->Now();
  EXPECT_TRUE(WaitConfiguratorReply(1, 50, buffer.data()));
  EXPECT_EQ(clock->Now(), before);
}

// A busy packet gives its time in byte 5. Arriving at 20 ms and asking for 150, it holds the wait
// open until 170 ms, so code 2 at 120 ms is accepted while code 2 at 200 ms is too late.
TEST_F(ReplyTest, ConfiguratorWaitIsExtendedByABusyUnit) {
  const Bytes busy = Packet({10, 255, 12, 0, 0, 150, 0});
  device->Reply(Concat({5}, busy), 20);
  device->Reply({2}, 120);
  EXPECT_TRUE(WaitConfiguratorReply(2, 50, buffer.data()));
  device->Reply(Concat({5}, busy), 20);
  device->Reply({2}, 200);
  EXPECT_FALSE(WaitConfiguratorReply(2, 50, buffer.data()));
}

class BusWaitTest : public ReplyTest {
 protected:
  // Builds a packet of the given type from source to 255, with code at byte 5 and 0x32 after it;
  // Packet fills in the length and checksum.
  Bytes Answer(std::uint8_t source, std::uint8_t type = kPtAnswer, std::uint8_t code = 9) {
    return Packet({type, 255, source, 0, 0, code, 0x32, 0});
  }
  // Frames the program wrote, as (kind, length) pairs of short frames.
  std::vector<std::uint8_t> ShortFrameKinds() const {
    // Only two-byte writes whose second byte is 2 count as short frames, and each one's first byte
    // is kept as its kind.
    std::vector<std::uint8_t> kinds;
    for (const auto& w : usb->Writes()) {
      if (w.size() == 2 && w[1] == 2) kinds.push_back(w[0]);
    }
    return kinds;
  }
  std::array<std::uint8_t, 256> packet{};
};

// Source 13 and the busy notice are refused and source 12 is taken. The writes are a ready frame 2
// first, then an acknowledgement 3 for each packet, and a new 2 after each refused one.
TEST_F(BusWaitTest, ReplyIsAcceptedByTypeAndSource) {
  device->Reply(Concat({5}, Answer(13)));
  device->Reply(Concat({5}, Answer(12, kPtBusy, 5)));
  device->Reply(Concat({5}, Answer(12)));
  ASSERT_TRUE(WaitBusReply(0, 12, 100, packet.data()));
  EXPECT_EQ(packet[kPktSource], 12);
  EXPECT_EQ(packet[kPktType], kPtAnswer);
  // ready first, then an acknowledgement of each packet and a new ready
  // after each packet refused
  EXPECT_EQ(ShortFrameKinds(), (std::vector<std::uint8_t>{2, 3, 2, 3, 2, 3}));

  device->Reply(Concat({5}, Answer(99)));
  EXPECT_TRUE(WaitBusReply(0, 0, 100, packet.data())) << "id 0 takes any source";
  device->Reply(Concat({5}, Answer(12, kPtBusy, 5)));
  EXPECT_FALSE(WaitBusReply(0, 0, 100, packet.data())) << "type 0 never takes a busy notice";
  device->Reply(Concat({5}, Answer(12, kPtBusy, 5)));
  EXPECT_TRUE(WaitBusReply(kPtBusy, 0, 100, packet.data()));
}

TEST_F(BusWaitTest, BusyNoticeRestartsTheClockWithItsTime) {
  // 70 ms into a 100 ms wait the unit asks for 150 ms more.
  device->Reply(Concat({5}, Answer(12, kPtBusy, 150)), 70);
  // The notice at 70 ms restarts the wait with 150 ms, so it runs to 220 ms and the answer at 200
  // ms is in time. Without a notice, an answer at 150 ms misses the 100 ms wait.
  device->Reply(Concat({5}, Answer(12)), 200);
  EXPECT_TRUE(WaitBusReply(kPtAnswer, 12, 100, packet.data()));

  device->Reply(Concat({5}, Answer(12)), 150);
  EXPECT_FALSE(WaitBusReply(kPtAnswer, 12, 100, packet.data()));
}

// A 5 ms wait sends no ready frame. In hex mode nothing is written at all, and the packet is taken
// even though its source is not 55.
TEST_F(BusWaitTest, ShortWaitAnnouncesNoReadinessAndHexModeSendsNothing) {
  EXPECT_FALSE(WaitBusReply(0, 0, 5, packet.data()));
  EXPECT_TRUE(usb->Writes().empty());
  HexTextMode = 1;
  device->Reply({'M', 'e', 's', 's', 'a', 'g', 'e', ':', '0', '7', 'F', 'F',
                 '0', 'C', '0', '7', '0', '0', '0', '9', '2', '4', '\r'});
  EXPECT_TRUE(WaitBusReply(kPtAnswer, 55, 100, packet.data())) << "no source check in hex mode";
  EXPECT_TRUE(usb->Writes().empty());
}

// Only an answer-type packet with command 9 matches, so the answer with 7 and the command-type
// packet are refused. A ready frame is sent only when the last argument is true, and a 20 ms wait
// with nothing coming writes just that frame.
TEST_F(BusWaitTest, AckWaitMatchesTheCommandOfAnAnswer) {
  device->Reply(Concat({5}, Answer(12, kPtAnswer, 7)));
  device->Reply(Concat({5}, Answer(12, kPtCommand, 9)));
  device->Reply(Concat({5}, Answer(12, kPtAnswer, 9)));
  ASSERT_TRUE(WaitBusAck(9, 12, 100, packet.data(), false));
  EXPECT_EQ(packet[kPktCommand], 9);
  EXPECT_EQ(ShortFrameKinds().front(), 3) << "no ready frame unless asked";

  usb->ClearWritten();
  EXPECT_FALSE(WaitBusAck(9, 12, 20, packet.data(), true));
  EXPECT_EQ(ShortFrameKinds(), (std::vector<std::uint8_t>{2}));
}

// A short-line report during the wait makes it fail and sets the flag.
TEST_F(BusWaitTest, LineShortDuringAWaitIsRemembered) {
  device->Reply({17, 5, 0, 0, 0, 0, 0});
  EXPECT_FALSE(WaitBusReply(0, 12, 50, packet.data()));
  EXPECT_TRUE(LineShortFlag);
}

// A failing status query ends the wait before the ready frame is written.
TEST_F(BusWaitTest, LinkErrorBeforeTheWaitEndsIt) {
  ftdi->FailCall(sim::SimCall::GetStatus, platform::kFtIoError);
  EXPECT_FALSE(WaitBusReply(0, 0, 100, packet.data()));
  EXPECT_TRUE(usb->Writes().empty());
}

// The confirmation must carry command 1 and the sent packet's checksum at byte 6, so a wrong sum
// or command 3 is passed over. The wait writes nothing.
TEST_F(BusWaitTest, CheckedReplyNeedsTheConfirmationOfThatPacket) {
  const Bytes sent = Packet({1, 12, 255, 0, 0, 2, 0x55, 0x55, 0});
  const std::uint8_t sum = sent.back();
  device->Reply(Concat({5}, Packet({2, 255, 12, 0, 0, 1, static_cast<std::uint8_t>(sum + 1), 0})));
  device->Reply(Concat({5}, Packet({2, 255, 12, 0, 0, 3, sum, 0})));
  device->Reply(Concat({5}, Packet({2, 255, 12, 0, 0, 1, sum, 0})));
  EXPECT_TRUE(WaitCheckedReply(100, sent.data()));
  EXPECT_TRUE(usb->Writes().empty()) << "sends neither ready nor acknowledgements";

  device->Reply(Concat({5}, Packet({2, 255, 12, 0, 0, 3, sum, 0})));
  EXPECT_FALSE(WaitCheckedReply(100, sent.data()));
}

// A poll sends frame 28 and gives up when nothing is queued yet, well before the reply due at 10
// ms.
TEST_F(BusWaitTest, PolledWaitGivesUpAtOnceWhenNothingCame) {
  device->Reply(Concat({5}, Answer(12)), 10);
  const std::uint32_t before = clock->Now();
  EXPECT_FALSE(WaitBusReplyPolled(0, 12, packet.data()));
  EXPECT_LT(clock->Now() - before, 10u);
  EXPECT_EQ(ShortFrameKinds(), (std::vector<std::uint8_t>{28}));
}

// Each poll that brings a reply, even a refused one or a busy notice, leads to another poll, three
// in all. A lone code 6 ends the wait with false.
TEST_F(BusWaitTest, PolledWaitGoesOnWhileRepliesKeepComing) {
  device->Reply(Concat({5}, Answer(13)));
  device->Reply(Concat({5}, Answer(12, kPtBusy, 40)));
  device->Reply(Concat({5}, Answer(12)), 30);
  ASSERT_TRUE(WaitBusReplyPolled(kPtAnswer, 12, packet.data()));
  EXPECT_EQ(packet[kPktSource], 12);
  EXPECT_EQ(ShortFrameKinds(), (std::vector<std::uint8_t>{28, 28, 28}));

  device->Reply({6});
  EXPECT_FALSE(WaitBusReplyPolled(kPtAnswer, 12, packet.data()));
}

}  // namespace
}  // namespace comm_test
