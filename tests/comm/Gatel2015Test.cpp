/*
 * Drives the Gatel 2015 communication layer against simulated USB, Bluetooth and configurator
 * devices, checking the exact bytes each command puts on the wire and how each one reacts to
 * silence, stray packets and broken lines. Most tests build a Gatel2015Rig, pick a route with Use,
 * call a free command function, then read back what the simulated unit received and what the
 * progress window and dialogs showed. Parameterised suites run the same command checks over all
 * three routes and a table of link faults. Connection state lives in globals such as
 * ConnectionMode, so fixtures reset them and set the mode themselves before each command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Gatel2015Rig.h"
#include "LinkFixture.h"
#include "support/ScopedSettings.h"
#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "sim/SimBluetooth.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "sim/SimMemory.h"
#include "support/RecordingProgress.h"

namespace comm_test {
namespace {

using platform::ModalResult;
using platform::MsgKind;
using sim::MemorySpace;
using sim::SimGatel2015;
using LinkFault = sim::SimGatel2015::LinkFault;

// Fills count bytes with seed + 7*i, wrapping at 256, so neighbouring bytes always differ: seed
// 0x31 gives 0x31, 0x38, 0x3F and so on.
Bytes Pattern(std::size_t count, std::uint8_t seed) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return bytes;
}

// Reads the little-endian 32-bit address at bytes 6 to 9 of a memory request; bytes 00 04 00 00
// there give 1024.
std::uint32_t AddressOf(const Bytes& packet) {
  return packet[6] | packet[7] << 8 | packet[8] << 16 | static_cast<std::uint32_t>(packet[9]) << 24;
}

// --- the packet layer ---

TEST(Gatel2015Packets, ChecksumsAndHexDigits) {
  // The length byte at index 3 is 7, so the checksum covers the first six bytes and goes to index
  // 6: 1+1+255+7+0+20 = 284, and 284 mod 256 = 28 = 0x1C.
  std::uint8_t packet[8] = {1, 1, 255, 7, 0, 20, 0xEE, 0xEE};
  SetPacketChecksum(packet);
  EXPECT_EQ(packet[6], 0x1C);
  EXPECT_EQ(packet[7], 0xEE) << "nothing past the length";
  const std::uint8_t raw[] = {8, 200, 100};
  // Checksum sums the first n bytes modulo 256; with three bytes, 308 wraps to 52.
  EXPECT_EQ(Checksum(raw, 1), 8);
  EXPECT_EQ(Checksum(raw, 3), (8 + 200 + 100) % 256);

  // Only digits and upper-case A to F are accepted; every lower-case letter, other letter,
  // punctuation or control character yields -1.
  for (char c : std::string("0123456789ABCDEF")) {
    EXPECT_EQ(HexDigitValue(c), c <= '9' ? c - '0' : c - 'A' + 10) << c;
  }
  for (char c : std::string("abcdefG:/ @\r")) EXPECT_EQ(HexDigitValue(c), -1) << c;
}

// The rig is built but no route is chosen, which the last test relies on to find the USB link
// unusable.
class Gatel2015LinkTest : public ::testing::Test {
 protected:
  Gatel2015Rig rig;
};

// Over Bluetooth a packet goes out as the text Message: followed by two upper-case hex digits per
// byte and CR LF, all in a single write.
TEST_F(Gatel2015LinkTest, BluetoothSendsOneUpperCaseLineEndedCrLf) {
  rig.Use(Route::Bluetooth);
  rig.ClearSent();
  const std::uint8_t packet[] = {1, 1, 255, 7, 0, 20, 0x1C};
  SendPacket(packet, 7);
  ASSERT_EQ(rig.bt->Sends().size(), 1u) << "one write call";
  EXPECT_EQ(rig.bt->ReceivedText(),
            "Message:0101FF070014"
            "1C\r\n");
}

// The same packet is sent raw on a Gatel 2015 USB link, not at all in cmGatelUsb mode, and wrapped
// in a configurator frame otherwise.
TEST_F(Gatel2015LinkTest, SendBusPacketRoutesByConnectionMode) {
  std::uint8_t packet[16] = {1, 5, 255, 7, 0, 9, 0};
  rig.Use(Route::Usb);
  SendBusPacket(packet, kFrameModeAnswer);
  // 1+5+255+7+0+9 = 277, which wraps to 21 = 0x15, the checksum written into the caller's buffer
  // before sending.
  EXPECT_BYTES(Bytes({1, 5, 255, 7, 0, 9, 0x15}), rig.usb->Written()) << "raw, checksum set";

  rig.usb->ClearWritten();
  // Switching the mode without reopening keeps the USB link open, so an empty write log shows the
  // send was refused by mode alone.
  ConnectionMode = cmGatelUsb;
  SendBusPacket(packet, kFrameModeAnswer);
  EXPECT_TRUE(rig.usb->Written().empty()) << "a first-generation unit speaks no bus packets";
  CloseLink();

  rig.Use(Route::Configurator);
  SendBusPacket(packet, kFrameModeAnswer);
  ASSERT_FALSE(rig.configurator->Frames().empty());
  // The configurator frame puts a four-byte head before the whole checksummed packet; its second
  // byte, 11, is the packet's length 7 plus those 4 bytes.
  EXPECT_BYTES(Bytes({1, 11, 5, 7, 1, 5, 255, 7, 0, 9, 0x15}), rig.configurator->Frames().back());
}

// A device whose lines the test writes by hand.
class ScriptedLine : public sim::SimBluetoothEndpoint {
 public:
  // Incoming bytes are ignored; the tests here only check how the host parses what Say sends.
  void OnReceive(const std::uint8_t*, std::size_t) override {}
  // Queues text on the simulated link, delivered after delayMs of virtual time.
  void Say(const std::string& text, std::uint32_t delayMs = 0) { link_->SendText(text, delayMs); }
};

class PacketLineTest : public ::testing::Test {
 protected:
  // Connects the scripted endpoint as the only Bluetooth device and sets Bluetooth mode, so
  // ReadPacketLine and ReadPacket read from it.
  void SetUp() override {
    Gatel2015Rig::ResetGlobals();
    radio->AddDevice(kBtAddress, "Gatel 2015", sim::kGatel2015BluetoothClass, line);
    BTLink().Create(kBtAddressText, 1);
    BTLink().Connect();
    ASSERT_TRUE(BTLink().IsConnected());
    ConnectionMode = cmBluetooth;
  }
  // Globals are reset again so a link left open here cannot leak into the next test.
  void TearDown() override { Gatel2015Rig::ResetGlobals(); }

  platform::ScopedVirtualClock clock;
  sim::ScopedSimBluetooth radio;
  std::shared_ptr<ScriptedLine> line = std::make_shared<ScriptedLine>();
  // Each test reads into this buffer; tests that check clearing fill it first.
  std::array<std::uint8_t, kPacketBufferSize> packet{};
};

TEST_F(PacketLineTest, AValidLineGivesThePacketAndTheTimeLeft) {
  // The hex after the prefix is the nine bytes 07 FF 05 09 00 0A 32 00 50; the length byte 09
  // tells the parser how many pairs to expect.
  line->Say("Message:07FF0509000A320050\n", 30);
  const std::uint32_t start = clock->Now();
  const std::int32_t left = ReadPacketLine(packet.data(), 200);
  EXPECT_BYTES(Bytes({7, 255, 5, 9, 0, 10, 50, 0, 0x50}),
               Bytes(packet.begin(), packet.begin() + 9));
  EXPECT_GT(left, 0);
  // The result is the time still left, including the extra kPacketLineExtraMs the reader grants
  // each line: 200 + extra minus what the 30 ms delay and parsing used.
  EXPECT_NEAR(left, 200 + kPacketLineExtraMs - static_cast<std::int32_t>(clock->Now() - start), 3);
}

TEST_F(PacketLineTest, BadLinesAreRejectedWithAClearedHead) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Each case spoils one part of an otherwise valid line: a digit, the head, the prefix or a blank
  // among the digits.
  for (const Case c : {
           Case{"lower-case digit", "Message:07FF0509000a320050\n"},
           Case{"lower-case head", "Message:07ff0509000A320050\n"},
           Case{"no prefix", "Massage:07FF0509000A320050\n"},
           Case{"blank in the head", "Message:07FF 509000A320050\n"},
       }) {
    packet.fill(0xAA);
    line->Say(c.text);
    // A rejected line yields 0, and the first four bytes are set to zero so a caller never sees a
    // stale type or length.
    EXPECT_EQ(ReadPacketLine(packet.data(), 200), 0) << c.name;
    EXPECT_BYTES(Bytes({0, 0, 0, 0}), Bytes(packet.begin(), packet.begin() + 4)) << c.name;
    // A zero-time read consumes the rest of the bad line so the next case starts on a fresh one.
    ReadPacketLine(packet.data(), 0);  // whatever is left of the line
  }
}

TEST_F(PacketLineTest, ATruncatedLineFailsWhenTheTimeIncludingTheExtraRunsOut) {
  // The head says 12 bytes; only 20 characters come.
  line->Say("Message:07FF050C000A");
  const std::uint32_t start = clock->Now();
  EXPECT_EQ(ReadPacketLine(packet.data(), 200), 0);
  // The failure comes only after the full 200 ms plus the extra, and less than one further
  // Bluetooth read timeout later.
  EXPECT_GE(clock->Now() - start, 200u + kPacketLineExtraMs);
  EXPECT_LT(clock->Now() - start, 200u + kPacketLineExtraMs + kBtReadTimeoutMs + 10);
  EXPECT_BYTES(Bytes({0, 0, 0, 0}), Bytes(packet.begin(), packet.begin() + 4));
}

TEST_F(PacketLineTest, ADroppedConnectionEndsTheReadAtOnce) {
  line->Say("Message:07FF05");
  // Dropping the link after half a head must end the read at once instead of spending the 200 ms.
  radio->DeviceAt(kBtAddress)->Link().Drop();
  const std::uint32_t start = clock->Now();
  EXPECT_EQ(ReadPacketLine(packet.data(), 200), 0);
  EXPECT_LT(clock->Now() - start, 50u) << "no wait for bytes that cannot come";

  BTLink().Close();
  // With the link closed, ReadPacket fails and the link reports the same text as a refused
  // connection.
  EXPECT_FALSE(ReadPacket(packet.data(), 200)) << "not connected at all";
  EXPECT_EQ(BTLink().ErrorText(), kBtCannotConnectText);
}

TEST_F(PacketLineTest, ReceiveAnswerSkipsOtherPacketsAndEachReadAddsTheExtra) {
  // Answer 7 and the type-2 packet do not match command 27 (0x1B) and are skipped; the third line,
  // arriving at 300 ms, is taken because each packet read restarts the time with a fresh extra.
  line->Say("Message:07FF0507000719\n");                   // answer 7
  line->Say("Message:02FF050800010E1D\n", 100);            // a confirmation
  line->Say("Message:07FF050D001B0001000001FF34\n", 300);  // answer 27
  EXPECT_TRUE(ReceiveAnswer(27, 5, 200, packet.data()));
  EXPECT_EQ(packet[5], 27);
  EXPECT_EQ(packet[11], 0xFF);

  // Each packet read brings a fresh extra, but a unit that never stops
  // talking is given up on.
  for (int i = 0; i <= kMaxForeignPackets + 5; ++i) line->Say("Message:07FF0507000719\n", 50 * i);
  EXPECT_FALSE(ReceiveAnswer(27, 5, 200, packet.data()));
}

TEST_F(PacketLineTest, WaitPacketWaitsForItsType) {
  // The type-7 packet is skipped and the type-3 packet that follows 50 ms later is returned.
  line->Say("Message:07FF0507000719\n");
  line->Say("Message:03FF050800050519\n", 50);
  EXPECT_TRUE(WaitPacket(3, 150, packet.data()));
  EXPECT_EQ(packet[6], 5);
  EXPECT_FALSE(WaitPacket(3, 150, packet.data())) << "nothing more comes";
}

// Raw packets on USB, scripted by hand.
class UsbPacketTest : public LinkTest {
 protected:
  // A raw endpoint replies only with what each test queues, and the link is opened in Gatel 2015
  // USB mode.
  void SetUp() override {
    ResetLinkGlobals();
    device = std::make_shared<RawEndpoint>();
    usb = &ftdi->AddDevice(sim::kGatel2015UsbDescription, kLocation, device);
    ASSERT_EQ(OpenLink(cmGatel2015Usb, kLocation), 0u);
    ConnectionMode = cmGatel2015Usb;
  }
  std::array<std::uint8_t, kPacketBufferSize> packet{};
};

TEST_F(UsbPacketTest, AHeadWithAShortLengthIsAPacketOfFourBytes) {
  // A length byte of 2 is below the four-byte head, so ReadPacket takes only the head, leaves
  // packet[4] untouched and leaves 0x55 0x66 queued.
  device->Reply({7, 255, 5, 2, 0x55, 0x66});
  packet.fill(0xAA);
  EXPECT_TRUE(ReadPacket(packet.data(), 200));
  EXPECT_BYTES(Bytes({7, 255, 5, 2, 0xAA}), Bytes(packet.begin(), packet.begin() + 5));
  EXPECT_EQ(GetFTRxQueueCount(FTHandle), 2u) << "the rest is not read";
}

TEST_F(UsbPacketTest, APacketMustCompleteInTheTimeLeft) {
  // The six-byte head announces 8 bytes; the last two arrive after 300 ms, past the 200 ms the
  // read allows.
  device->Reply({7, 255, 5, 8, 0, 13});
  device->Reply({1, 0x22}, 300);
  EXPECT_FALSE(ReadPacket(packet.data(), 200));
  // The second read sees only the two-byte tail, which is no valid head.
  EXPECT_FALSE(ReadPacket(packet.data(), 200)) << "nothing but the late tail";

  device->Reply({7, 255, 5, 8, 0, 13});
  // Here the tail comes at 150 ms, inside the time left, so the eight bytes form one packet.
  device->Reply({1, 0x22}, 150);
  EXPECT_TRUE(ReadPacket(packet.data(), 200));
  EXPECT_EQ(packet[7], 0x22);
}

TEST_F(UsbPacketTest, ReceiveAnswerMatchesTypeAndCommandOnly) {
  // Answer 7 is not the answer to command 27; a short type-7 packet has no
  // command byte to match.
  device->Reply({7, 255, 5, 7, 0, 7, 0x18});
  // The type-7 packet with length 4 has no command byte and is passed over rather than read past
  // its end.
  device->Reply({7, 255, 5, 4});
  device->Reply({7, 255, 9, 13, 0, 27, 0, 1, 0, 0, 1, 0xAB, 0});
  EXPECT_TRUE(ReceiveAnswer(27, 5, 200, packet.data()));
  // The third answer comes from address 9, not 5, and is still accepted.
  EXPECT_EQ(packet[2], 9) << "the answering address is not checked";
  EXPECT_EQ(packet[11], 0xAB);
}

TEST_F(UsbPacketTest, FirstGenerationFirmwareDateIsRaw) {
  // A first-generation unit is asked with the two bytes 8 8 and answers with a raw date; reply
  // bytes 5, 12 and 11 become 5.12.2011.
  device->onWrite = [&](const Bytes& bytes) {
    if (bytes == Bytes({8, 8})) device->Reply({8, 5, 12, 11, 0, 0, 0}, 5);
  };
  std::string text = "old";
  ReadFirmwareDate(kGenerationGatel, text);
  EXPECT_EQ(text, "5.12.2011");
  EXPECT_BYTES(Bytes({8, 8}), Written());

  // An answer of type 13 is not a date answer, so the text is cleared, as it is when nothing
  // answers.
  device->onWrite = [&](const Bytes&) { device->Reply({13, 0, 0, 0, 0, 0, 0}, 5); };
  ReadFirmwareDate(kGenerationGatel, text);
  EXPECT_EQ(text, "") << "an answer that is not the date";
  device->onWrite = nullptr;
  ReadFirmwareDate(kGenerationGatel, text);
  EXPECT_EQ(text, "") << "no answer";

  usb->ClearWritten();
  text = "old";
  // For generation 6 nothing is sent and the text is still cleared.
  ReadFirmwareDate(6, text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(Written().empty());
}

TEST_F(UsbPacketTest, AnswersTooShortForTheirFieldsAreNotTaken) {
  // Each reply is cut short of a field it announces, keyed on the command byte at index 5 of the
  // request.
  device->onWrite = [&](const Bytes& bytes) {
    switch (bytes[5]) {
      case kCmdDeviceType:
        device->Reply({7, 255, 5, 8, 0, 10, 50, 0});  // the high byte missing
        break;
      case kCmdDescription:
        device->Reply({7, 255, 5, 10, 0, 28, 5, 'A', 'B', 0});  // 5 characters announced, 2 sent
        break;
      case kCmdFirmwareDate:
        device->Reply({7, 255, 5, 10, 0, 21, 0, 16, 11, 0});  // no day
        break;
    }
  };
  EXPECT_EQ(QueryUnitByte(5), brBadAnswer);
  std::int32_t address = 5;
  std::string text = "old";
  ReadUnitDescription(address, text);
  // A description answer that fails the length check clears both the address and the text.
  EXPECT_EQ(address, 0);
  EXPECT_EQ(text, "");
  ReadFirmwareDate(kGenerationGatel2015, text);
  EXPECT_EQ(text, "");
}

// --- commands on each route ---

class Gatel2015CommandTest : public ::testing::TestWithParam<Route> {
 protected:
  // Each test runs once per route: USB, Bluetooth and the configurator.
  void SetUp() override { rig.Use(GetParam()); }
  Gatel2015Rig rig;
};

INSTANTIATE_TEST_SUITE_P(Routes, Gatel2015CommandTest,
                         ::testing::Values(Route::Usb, Route::Bluetooth, Route::Configurator),
                         ::testing::PrintToStringParamName());

TEST_P(Gatel2015CommandTest, RequestsCarryTheirGoldenBytes) {
  struct Case {
    const char* name;
    std::function<void()> run;
    Bytes expected;
  };
  std::string text;
  std::int32_t address = 0;
  // Golden bytes per command; the last byte of each is the checksum, and the same bytes are
  // expected on all three routes because the rig records the packet inside any wrapping.
  const Case cases[] = {
      {"open, address 0 sent as 1", [] { OpenUnit(0); }, {1, 1, 255, 9, 0, 1, 0x56, 0xC3, 0x24}},
      {"short command", [] { SendCommandNoAnswer(0, 5, 0); }, {3, 1, 255, 8, 0, 5, 0, 0x10}},
      {"firmware date, always address 0",
       [&] { ReadFirmwareDate(kGenerationGatel2015, text); },
       {1, 0, 255, 7, 0, 20, 0x1B}},
      {"device type", [] { QueryUnitByte(5); }, {1, 5, 255, 7, 0, 9, 0x15}},
      {"description",
       [&] {
         address = 0;
         ReadUnitDescription(address, text);
       },
       {1, 1, 255, 7, 0, 28, 0x24}},
      {"page commit",
       [] { CommitUnitPage2015(5, 1024); },
       {1, 5, 255, 12, 0, 26, 0, 4, 0, 0, 0, 0x2F}},
      {"text",
       [] { SendUnitText(5, kUnitTextFirmware, "Firmware"); },
       {4, 5, 255, 25,  0,   18,  19,  15,  0,   0,   0,   0,   0,
        0, 0, 0,   'F', 'i', 'r', 'm', 'w', 'a', 'r', 'e', 0x92}},
  };
  for (const Case& c : cases) {
    // Clearing first makes the single new packet the last one recorded.
    rig.ClearSent();
    const std::size_t before = rig.Sent().size();
    c.run();
    const auto sent = rig.Sent();
    // Each command must send exactly one packet.
    ASSERT_EQ(sent.size(), before + 1) << c.name;
    EXPECT_BYTES(c.expected, sent.back()) << c.name;
  }
}

TEST_P(Gatel2015CommandTest, OpenCarriesTheGuardBytesOfTheFirmwareSettings) {
  // The guard pair comes from the [Firmware] section of the settings; with ConfigGuard=0F1E the
  // open request carries 0x0F, 0x1E before its checksum.
  testing_support::ScopedSettings settings("[Firmware]\r\nConfigGuard=0F1E\r\n");
  rig.ClearSent();
  EXPECT_EQ(OpenUnit(kUnitAddress), 0);
  EXPECT_TRUE(rig.unit->InConfigMode()) << "the simulated unit expects the same pair";
  ASSERT_FALSE(rig.Sent().empty());
  EXPECT_BYTES(Bytes({1, kUnitAddress, 255, 9, 0, 1, 0x0F, 0x1E, 0x3C}), rig.Sent().front());
}

TEST_P(Gatel2015CommandTest, UnitQueries) {
  EXPECT_EQ(OpenUnit(kUnitAddress), 0);
  EXPECT_TRUE(rig.unit->InConfigMode());
  EXPECT_EQ(QueryUnitByte(kUnitAddress), dtGatel2015);

  std::int32_t address = kUnitAddress;
  std::string text;
  ReadUnitDescription(address, text);
  EXPECT_EQ(address, kUnitAddress);
  EXPECT_EQ(text, kDescription);

  SendCommandNoAnswer(kUnitAddress, 5, 0);
  ASSERT_EQ(rig.unit->ShortCommands().size(), 1u);
  EXPECT_EQ(rig.unit->ShortCommands()[0].command, 5);
  EXPECT_EQ(rig.unit->ShortCommands()[0].parameter, 0);

  // A unit text is cut to its first 16 bytes, so the date is cut after 2.4.
  SendUnitText(kUnitAddress, kUnitTextFirmware, "Aktualizace 2.4.2024 15:30");
  ASSERT_EQ(rig.unit->Texts().size(), 1u);
  EXPECT_EQ(rig.unit->Texts()[0].code, kUnitTextFirmware);
  EXPECT_EQ(rig.unit->Texts()[0].text, "Aktualizace 2.4.") << "the first 16 bytes";
  // In UTF-8 Vrátnice hlavn is 15 bytes; adding the two-byte í would make 17, so the whole
  // character is dropped instead of split.
  SendUnitText(kUnitAddress, 3, "Vrátnice hlavní");
  ASSERT_EQ(rig.unit->Texts().size(), 2u);
  EXPECT_EQ(rig.unit->Texts()[1].text, "Vrátnice hlavn") << "no character split";

  // The configurator route carries at most 244 echo bytes, the direct routes kMaxEchoBytes; one
  // byte more is refused and not sent.
  const std::int32_t most = GetParam() == Route::Configurator ? 244 : kMaxEchoBytes;
  EXPECT_EQ(LinkEchoTest(kUnitAddress, 16, dtGatel2015), kEchoPassed);
  EXPECT_EQ(LinkEchoTest(kUnitAddress, most, dtGatel2015), kEchoPassed);
  EXPECT_EQ(LinkEchoTest(kUnitAddress, most + 1, dtGatel2015), kEchoNotSent);
  const auto echoes = rig.SentWith(kCmdEcho);
  ASSERT_EQ(echoes.size(), 2u);
  // An echo request is its payload plus 7 bytes of head and checksum.
  EXPECT_EQ(echoes[0].size(), 16u + 7);
  EXPECT_EQ(echoes[1].size(), most + 7u);
}

TEST_P(Gatel2015CommandTest, FirmwareDateGoesToAddressZero) {
  std::string text;
  ReadFirmwareDate(kGenerationGatel2015, text);
  if (GetParam() == Route::Configurator) {
    // Over the configurator the date request to address 0 finds no unit and the text stays empty.
    EXPECT_EQ(text, "") << "no unit has address 0 on the bus";
  } else {
    EXPECT_EQ(text, "7.11.2016") << "the unit alone on the link answers";
  }
}

TEST_P(Gatel2015CommandTest, MemoryReadsInBlocksOf32) {
  // 194 bytes at 256 are read as six blocks of 32 and one of 2, so seven requests.
  const Bytes configuration = Pattern(194, 0x31);
  rig.unit->Memory().Write(MemorySpace::Flash, 256, configuration);
  std::vector<std::uint8_t> read(194, 0);
  EXPECT_EQ(ReadUnitMemory(kUnitAddress, 256, 194, read), 194);
  EXPECT_BYTES(configuration, read);

  const auto requests = rig.SentWith(kCmdReadMemory);
  ASSERT_EQ(requests.size(), 7u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(AddressOf(requests[i]), 256 + 32 * i) << i;
    // The byte count sits at index 10 of each 12-byte request, after the four address bytes.
    EXPECT_EQ(requests[i][10], i < 6 ? 32 : 2) << i;
    EXPECT_EQ(requests[i].size(), 12u);
  }
  // The first gauge counts bytes: its maximum is the total 194 and it ends there.
  EXPECT_EQ(rig.progress.Max(ProgressBar::Gauge1), 194);
  EXPECT_EQ(rig.progress.Positions(ProgressBar::Gauge1).back(), 194);
}

TEST_P(Gatel2015CommandTest, MemoryWritesCommitEachPageAfterItsLastPiece) {
  // 2048 bytes span two 1024-byte pages, written in 32-byte pieces.
  Bytes image = Pattern(2048, 0x90);
  // The unit takes its address and cipher flag from the block at 256 when
  // page 0 is committed: the image keeps the unit's own block.
  const Bytes block = rig.Flash(256, 194);
  // Without the unit's own block the commit of page 0 would change the unit's address and break
  // the rest of the write.
  std::copy(block.begin(), block.end(), image.begin() + 256);
  EXPECT_EQ(WriteUnitMemory(kUnitAddress, 2048, 0, 0, 2048, image), 2048);
  EXPECT_BYTES(image, rig.Flash(0, 2048));

  std::vector<std::uint32_t> commitsAfter;  // the piece each commit follows
  std::uint32_t lastPiece = 0;
  for (const Bytes& packet : rig.SentWith(kCmdWriteMemory)) {
    // A piece carries 32 data bytes (44 in all); a commit carries count 0 and no data (12 in all).
    if (packet[10] == 32) {
      EXPECT_EQ(packet.size(), 44u);
      lastPiece = AddressOf(packet);
    } else {
      EXPECT_EQ(packet.size(), 12u);
      commitsAfter.push_back(lastPiece);
      // A commit names the start of the page its last piece belongs to: after piece 992 it names
      // 0.
      EXPECT_EQ(AddressOf(packet), lastPiece - lastPiece % 1024);
    }
  }
  // One commit after the last piece of each page: 992 ends page 0 and 2016 ends page 1.
  EXPECT_EQ(commitsAfter, (std::vector<std::uint32_t>{992, 2016}));
}

TEST_P(Gatel2015CommandTest, AShortWriteCommitsOnceAndFillsItsLastPiece) {
  // The flash at 1024 is zeroed first so that the 0xFF fill checked below can only come from the
  // write.
  rig.unit->Memory().Write(MemorySpace::Flash, 1024, Bytes(64, 0x00));
  const Bytes cards = Pattern(40, 0x11);
  // 40 bytes go out as a full piece and a piece of 8 padded with 0xFF to 32, so flash 1064 to 1087
  // reads 0xFF.
  EXPECT_EQ(WriteUnitMemory(kUnitAddress, 40, 1024, 0, 40, cards), 40);
  EXPECT_BYTES(cards, rig.Flash(1024, 40));
  EXPECT_BYTES(Bytes(24, 0xFF), rig.Flash(1064, 24));
  const auto packets = rig.SentWith(kCmdWriteMemory);
  ASSERT_EQ(packets.size(), 3u) << "two pieces and one commit";
  EXPECT_EQ(packets[2][10], 0);
  EXPECT_EQ(AddressOf(packets[2]), 1024u);
}

TEST_P(Gatel2015CommandTest, EraseFollowsTheUnitsProgressToItsEnd) {
  // Erase clears the records memory, seen as 0xFF, and drives the first gauge from the unit's
  // progress to 255 of 256.
  rig.unit->Memory().Write(MemorySpace::Records, 0, Pattern(64, 1));
  EXPECT_TRUE(EraseUnitRecordsDirect(kUnitAddress, 0));
  EXPECT_EQ(rig.unit->Erases(), 1u);
  EXPECT_BYTES(Bytes(64, 0xFF), Bytes(rig.unit->Memory().Bytes(MemorySpace::Records).begin(),
                                      rig.unit->Memory().Bytes(MemorySpace::Records).begin() + 64));
  EXPECT_EQ(rig.progress.Position(ProgressBar::Gauge1), 255);
  EXPECT_EQ(rig.progress.Max(ProgressBar::Gauge1), 256);
}

TEST_P(Gatel2015CommandTest, OperationIsFollowedUntilDone) {
  rig.unit->Memory().Write(MemorySpace::Flash, 1024, Pattern(32, 7));
  rig.unit->Memory().Write(MemorySpace::Flash, 0, Pattern(32, 9));
  // The unit prepares the card memory at 1024 and leaves the code table at 0 alone.
  EXPECT_TRUE(WaitUnitOperation(kUnitAddress));
  EXPECT_EQ(rig.unit->Preparations(), 1u);
  EXPECT_BYTES(Bytes(32, 0xFF), rig.Flash(1024, 32)) << "the card memory is ready";
  EXPECT_BYTES(Pattern(32, 9), rig.Flash(0, 32)) << "the code table stays";
  const auto positions = rig.progress.Positions(ProgressBar::Gauge1);
  // 127 is one of the progress values the simulated unit reports, showing the gauge follows the
  // unit rather than a timer.
  EXPECT_GT(std::count(positions.begin(), positions.end(), 255 - 128), 0) << "the unit's progress";

  rig.unit->SetOperationFails(true);
  // A failing operation makes the wait return false.
  EXPECT_FALSE(WaitUnitOperation(kUnitAddress));
}

TEST_P(Gatel2015CommandTest, EchoFaultsAreTold) {
  // Each echo fault maps to its own result: wrong length, wrong data, and no answer from a silent
  // unit.
  rig.unit->SetEchoFault(SimGatel2015::EchoFault::WrongLength);
  EXPECT_EQ(LinkEchoTest(kUnitAddress, 10, dtGatel2015), kEchoWrongLength);
  rig.unit->SetEchoFault(SimGatel2015::EchoFault::WrongData);
  EXPECT_EQ(LinkEchoTest(kUnitAddress, 10, dtGatel2015), kEchoWrongData);
  rig.unit->SetEchoFault(SimGatel2015::EchoFault::None);
  rig.unit->SetFault(sim::SimBusUnit::Fault::Silent);
  EXPECT_EQ(LinkEchoTest(kUnitAddress, 10, dtGatel2015), kEchoNoAnswer);
}

TEST_P(Gatel2015CommandTest, APasswordDemandIsNoOpenAnswer) {
  // A unit that wants a password does not give the open answer, and the later read stops before
  // sending any read request.
  rig.unit->SetPassword("heslo");
  EXPECT_EQ(OpenUnit(kUnitAddress), kOpenNoAnswer);
  std::vector<std::uint8_t> read(32);
  EXPECT_EQ(ReadUnitMemory(kUnitAddress, 0, 32, read), 0);
  EXPECT_TRUE(rig.SentWith(kCmdReadMemory).empty());
}

TEST_P(Gatel2015CommandTest, MalformedReadAnswersEndTheRead) {
  using MemoryFault = sim::SimUnit::MemoryFault;
  struct Case {
    const char* name;
    MemoryFault fault;
    std::int32_t expected;
  };
  const Bytes memory = Pattern(128, 3);
  rig.unit->Memory().Write(MemorySpace::Flash, 0, memory);
  // The fault hits the third memory request of this read, counted from the requests the unit has
  // already seen.
  for (const Case c : {
           Case{"count 0", MemoryFault::ZeroCount, 64},
           Case{"count past the packet", MemoryFault::ShortAnswer, 64},
       }) {
    // The third block of this read.
    rig.unit->SetMemoryFault(c.fault, rig.unit->MemoryRequests() + 3);
    std::vector<std::uint8_t> read(128, 0);
    // 128 bytes read in 32-byte blocks: the first two blocks, 64 bytes, are kept and returned, and
    // the read ends at the bad answer.
    EXPECT_EQ(ReadUnitMemory(kUnitAddress, 0, 128, read), c.expected) << c.name;
    EXPECT_BYTES(Bytes(memory.begin(), memory.begin() + c.expected),
                 Bytes(read.begin(), read.begin() + c.expected))
        << c.name;
    // Clearing the fault keeps it from hitting the next case or test.
    rig.unit->SetMemoryFault(MemoryFault::None);
  }
}

TEST_P(Gatel2015CommandTest, StopEndsTransfersKeepingWhatWasDone) {
  rig.unit->Memory().Write(MemorySpace::Flash, 0, Pattern(256, 5));
  std::vector<std::uint8_t> read(256, 0);
  // The progress stub reports a stop once the gauge reaches 96, after three 32-byte blocks; the
  // read returns what it got.
  rig.progress.StopAtPosition(96);
  EXPECT_EQ(ReadUnitMemory(kUnitAddress, 0, 256, read), 96);
  EXPECT_EQ(rig.SentWith(kCmdReadMemory).size(), 3u);

  // The stop is reset by showing the window again before the write is stopped at 64 bytes.
  rig.progress.Show();
  rig.progress.StopAtPosition(64);
  EXPECT_EQ(WriteUnitMemory(kUnitAddress, 256, 1024, 0, 256, Pattern(256, 6)), 64);
}

// Every command that waits for the unit, against every fault its link can
// have: only a foreign packet in between still lets it succeed.
struct FaultCase {
  Route route;
  // The index of the fault picks its printed name, so None prints as Silent.
  LinkFault fault;  // None: the unit is silent (the bus has no link faults)
};

// Gives each parameter a test name made of the route and the fault.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
  const char* names[] = {"Silent",       "NoAnswer",      "ForeignPacket",
                         "LowerCaseHex", "TruncatedLine", "DropConnection"};
  return out << c.route << names[static_cast<int>(c.fault)];
}

class Gatel2015FaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    rig.Use(GetParam().route);
    // The configurator route has no link faults, so a silent unit stands in for a failing answer
    // there.
    if (GetParam().fault == LinkFault::None) {
      rig.unit->SetFault(sim::SimBusUnit::Fault::Silent);
    } else {
      // -1 keeps the fault on for every answer.
      rig.unit->SetLinkFault(GetParam().fault, -1);
    }
    rig.unit->Memory().Write(MemorySpace::Flash, 0, Pattern(64, 8));
  }
  Gatel2015Rig rig;
};

INSTANTIATE_TEST_SUITE_P(Links, Gatel2015FaultTest,
                         ::testing::Values(FaultCase{Route::Usb, LinkFault::NoAnswer},
                                           FaultCase{Route::Usb, LinkFault::ForeignPacket},
                                           FaultCase{Route::Bluetooth, LinkFault::NoAnswer},
                                           FaultCase{Route::Bluetooth, LinkFault::ForeignPacket},
                                           FaultCase{Route::Bluetooth, LinkFault::LowerCaseHex},
                                           FaultCase{Route::Bluetooth, LinkFault::TruncatedLine},
                                           FaultCase{Route::Bluetooth, LinkFault::DropConnection},
                                           FaultCase{Route::Configurator, LinkFault::None}),
                         ::testing::PrintToStringParamName());

TEST_P(Gatel2015FaultTest, CommandsSucceedOnlyWhenTheAnswerGetsThrough) {
  struct Command {
    const char* name;
    std::function<bool()> succeeds;
    // Commands marked direct skip the configurator route.
    bool direct = false;  // the route through the configurator does not apply
  };
  std::string text;
  const Command commands[] = {
      {"open", [] { return OpenUnit(kUnitAddress) == 0; }},
      {"type", [] { return QueryUnitByte(kUnitAddress) == dtGatel2015; }},
      {"description",
       [&] {
         std::int32_t address = kUnitAddress;
         ReadUnitDescription(address, text);
         return address == kUnitAddress && text == kDescription;
       }},
      {"firmware date",
       [&] {
         ReadFirmwareDate(kGenerationGatel2015, text);
         return text == "7.11.2016";
       },
       true},
      {"memory read",
       [] {
         std::vector<std::uint8_t> read(64);
         return ReadUnitMemory(kUnitAddress, 0, 64, read) == 64 && read == Pattern(64, 8);
       }},
      {"memory write",
       [] { return WriteUnitMemory(kUnitAddress, 64, 2048, 0, 64, Pattern(64, 2)) == 64; }},
      {"page commit", [] { return CommitUnitPage2015(kUnitAddress, 0); }},
      {"operation", [] { return WaitUnitOperation(kUnitAddress); }},
      {"echo", [] { return LinkEchoTest(kUnitAddress, 16, dtGatel2015) == kEchoPassed; }},
  };
  // A foreign packet before the real answer is skipped, so commands still succeed; every other
  // fault makes each one fail.
  const bool getsThrough = GetParam().fault == LinkFault::ForeignPacket;
  for (const Command& c : commands) {
    if (c.direct && GetParam().route == Route::Configurator) continue;
    EXPECT_EQ(c.succeeds(), getsThrough) << c.name;
  }

  // The erase tells the user when its command is not answered.
  if (!getsThrough) rig.dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_EQ(EraseUnitRecordsDirect(kUnitAddress, 0), getsThrough);
  if (!getsThrough) {
    ASSERT_EQ(rig.dialogs.Boxes().size(), 1u);
    EXPECT_EQ(rig.dialogs.Boxes()[0].text, "Chyba při vymazání paměti");
    EXPECT_EQ(rig.dialogs.Boxes()[0].kind, MsgKind::Error);
    EXPECT_EQ(rig.dialogs.Boxes()[0].buttons, platform::mbAbort);
    // After the error the progress window is hidden.
    EXPECT_FALSE(rig.progress.Visible());
  }
}

// --- the erase's own wait ---

class EraseWaitTest : public ::testing::Test {
 protected:
  // All tests here use the USB route.
  void SetUp() override { rig.Use(Route::Usb); }
  Gatel2015Rig rig;
};

// A unit that sends no progress, which units may do, used to make every erase
// a failure.
TEST_F(EraseWaitTest, WithoutProgressTheWaitIsSizedByTheMemoryAndTheEraseSucceeds) {
  struct Case {
    std::int32_t code;
    std::uint32_t ms;
  };
  rig.unit->SetEraseProgress(false);
  // With no progress from the unit the wait is set by the code alone: 12750 ms at 0, doubling
  // through 3, and code 7 waits as long as 0; the erase is still counted a success.
  for (const Case c :
       {Case{0, 12750}, Case{1, 25500}, Case{2, 51000}, Case{3, 102000}, Case{7, 12750}}) {
    const std::uint32_t start = rig.clock->Now();
    const unsigned erases = rig.unit->Erases();
    EXPECT_TRUE(EraseUnitRecordsDirect(kUnitAddress, c.code)) << c.code;
    EXPECT_EQ(rig.unit->Erases(), erases + 1);
    const std::uint32_t took = rig.clock->Now() - start;
    EXPECT_GE(took, c.ms) << c.code;
    // The wait ends within 300 ms of its size, and the gauge is set to its end.
    EXPECT_LT(took, c.ms + 300) << c.code;
    EXPECT_EQ(rig.progress.Position(ProgressBar::Gauge1), 255) << c.code;
  }
}

TEST_F(EraseWaitTest, StopEndsTheWaitOfTheAnsweredErase) {
  // A 20-second erase is stopped at gauge position 10; the erase was answered, so it counts as
  // success with no dialog.
  rig.unit->SetEraseDurationMs(20000);
  rig.progress.StopAtPosition(10);
  const std::uint32_t start = rig.clock->Now();
  EXPECT_TRUE(EraseUnitRecordsDirect(kUnitAddress, 0));
  EXPECT_LT(rig.clock->Now() - start, 1000u);
  EXPECT_TRUE(rig.dialogs.Boxes().empty());
}

TEST_F(EraseWaitTest, OperationWithoutARouteAndStoppedByTheUser) {
  // cmGatelUsb has no route for the operation, so the wait returns true without writing.
  ConnectionMode = cmGatelUsb;
  EXPECT_TRUE(WaitUnitOperation(kUnitAddress)) << "no route: nothing to wait for";
  EXPECT_TRUE(rig.usb->Writes().empty());

  ConnectionMode = cmGatel2015Usb;
  // Stopped by the user, the wait fails after the unit has already started one preparation.
  rig.progress.StopAtPosition(100);
  EXPECT_FALSE(WaitUnitOperation(kUnitAddress));
  EXPECT_EQ(rig.unit->Preparations(), 1u);
}

// --- the Bluetooth link ---

class Gatel2015BluetoothTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only entry 0 of the unit list is a Gatel 2015; every other index looks up as a
    // first-generation unit.
    ConnectionMode = cmBluetooth;
    rig.Watch(Route::Bluetooth);
    rig.SearchBluetooth();
    SetUnitTypeLookup([](std::int32_t index) { return index == 0 ? dtGatel2015 : dtGatel; });
  }
  Gatel2015Rig rig;
};

TEST_F(Gatel2015BluetoothTest, ConnectReportsWhatHappened) {
  // An empty address fails without any connect attempt.
  EXPECT_FALSE(ConnectBluetooth(""));
  EXPECT_EQ(rig.bt->ConnectAttempts(), 0u);

  rig.dialogs.AnswerNext(ModalResult::mrOK);
  // The address not found by the search gets the first box with just OK, and a channel of 0 gets
  // an error box; neither tries to connect.
  EXPECT_FALSE(ConnectBluetooth("00:11:22:33:44:55"));
  rig.dialogs.AnswerNext(ModalResult::mrAbort);
  BTInquiry().FindDevice(kBtAddressText)->Channel = 0;
  EXPECT_FALSE(ConnectBluetooth(kBtAddressText));
  ASSERT_EQ(rig.dialogs.Boxes().size(), 2u);
  EXPECT_EQ(rig.dialogs.Boxes()[0].text, "Zařízení nenalezeno");
  EXPECT_EQ(rig.dialogs.Boxes()[0].buttons, platform::mbOK);
  EXPECT_EQ(rig.dialogs.Boxes()[1].text, "ChannelID should be a positive int value");
  EXPECT_EQ(rig.dialogs.Boxes()[1].kind, MsgKind::Error);
  EXPECT_EQ(rig.bt->ConnectAttempts(), 0u);

  BTInquiry().FindDevice(kBtAddressText)->Channel = 1;
  // A refused connection fails and leaves the link's cannot-connect text.
  rig.bt->SetFault(sim::SimBluetoothDevice::Fault::Refuse);
  EXPECT_FALSE(ConnectBluetooth(kBtAddressText)) << "a refused connection is told";
  EXPECT_EQ(BTLink().ErrorText(), kBtCannotConnectText);
  rig.bt->SetFault(sim::SimBluetoothDevice::Fault::None);
  const std::uint32_t start = rig.clock->Now();
  EXPECT_TRUE(ConnectBluetooth(kBtAddressText));
  // A good connection takes at least 200 ms of virtual time.
  EXPECT_GE(rig.clock->Now() - start, 200u);

  CloseBluetoothLink();
  EXPECT_FALSE(rig.bt->IsConnected());
}

TEST_F(Gatel2015BluetoothTest, WaitUnitReadyAsksUntilTheUnitAnswers) {
  ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
  rig.progress.Hide();
  rig.progress.Clear();
  // Three unanswered tries, then an answer: four firmware date requests in all.
  rig.unit->SetLinkFault(LinkFault::NoAnswer, 3);
  EXPECT_TRUE(WaitUnitReady(0));
  EXPECT_EQ(rig.SentWith(kCmdFirmwareDate).size(), 4u);
  // The wait shows Init with a gauge of 100, no second gauge, and hides the window again because
  // it was hidden before.
  EXPECT_EQ(rig.progress.Texts(), std::vector<std::string>{"Init"});
  EXPECT_FALSE(rig.progress.Visible()) << "hidden again, as it was";
  EXPECT_EQ(rig.progress.Max(ProgressBar::Gauge1), 100);
  EXPECT_FALSE(rig.progress.BarVisible(ProgressBar::Gauge2));
}

TEST_F(Gatel2015BluetoothTest, WaitUnitReadyGivesUpAndReconnectingHelps) {
  ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
  // A dropped link makes every try fail at once, so all kReadyTries tries finish in under two
  // seconds.
  rig.unit->SetLinkFault(LinkFault::DropConnection);
  const std::uint32_t start = rig.clock->Now();
  EXPECT_FALSE(WaitUnitReady(0));
  EXPECT_LT(rig.clock->Now() - start, 2000u) << "a dead link fails fast";
  EXPECT_EQ(rig.progress.Position(ProgressBar::Gauge1), kReadyTries);

  CloseBluetoothLink();
  // A fresh connection makes the wait succeed, and a window the caller had visible stays so.
  ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
  EXPECT_TRUE(WaitUnitReady(0));
  EXPECT_TRUE(rig.progress.Visible()) << "a window shown by the caller stays";
}

TEST_F(Gatel2015BluetoothTest, WaitUnitReadyOnlyForAGatel2015OverBluetooth) {
  ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
  // Index -1, a first-generation entry, no lookup, and USB mode each fail without sending
  // anything.
  EXPECT_FALSE(WaitUnitReady(-1));
  EXPECT_FALSE(WaitUnitReady(1)) << "a first-generation entry";
  SetUnitTypeLookup(nullptr);
  EXPECT_FALSE(WaitUnitReady(0)) << "no unit list";
  SetUnitTypeLookup([](std::int32_t) { return dtGatel2015; });
  ConnectionMode = cmGatel2015Usb;
  EXPECT_FALSE(WaitUnitReady(0));
  EXPECT_TRUE(rig.bt->Sends().empty());
}

TEST_F(Gatel2015BluetoothTest, EchoNeedsARoute) {
  ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
  // Bluetooth is connected, but the unit type, the length and then the mode each stop the echo
  // before it is sent.
  EXPECT_EQ(LinkEchoTest(kUnitAddress, 16, dtGatel), kEchoNotSent) << "not a Gatel 2015";
  EXPECT_EQ(LinkEchoTest(kUnitAddress, kMaxEchoBytes + 1, dtGatel2015), kEchoNotSent);
  ConnectionMode = cmGatel2015Usb;
  EXPECT_EQ(LinkEchoTest(kUnitAddress, 16, dtGatel2015), kEchoNotSent) << "the USB link is closed";
  ConnectionMode = cmNone;
  EXPECT_EQ(LinkEchoTest(kUnitAddress, 16, dtGatel2015), kEchoNotSent);
  EXPECT_TRUE(rig.bt->Sends().empty());
  EXPECT_EQ(rig.unit->Echoes(), 0u);
}

TEST_F(Gatel2015LinkTest, UsbCommandsRefuseAnUnusableLink) {
  // The rig never opened a link here, so in Gatel 2015 USB mode the open reports the link unusable
  // and no command reaches the unit.
  ConnectionMode = cmGatel2015Usb;
  EXPECT_EQ(OpenUnit(kUnitAddress), kOpenLinkUnusable);
  SendCommandNoAnswer(kUnitAddress, 5, 0);
  std::vector<std::uint8_t> read(32);
  EXPECT_EQ(ReadUnitMemory(kUnitAddress, 0, 32, read), 0);
  EXPECT_TRUE(rig.unit->Received().empty());
}

}  // namespace
}  // namespace comm_test
