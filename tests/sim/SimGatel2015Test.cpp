/*
 * Tests the simulated unit's packet handling directly and then through its two transports.
 * OnDirectPacket returns answers with delays and accepts any target address, while Deliver acts
 * like the bus and accepts only the unit's own address. SimGatel2015Usb cuts a byte stream written
 * by the PC into packets and puts the answers on a SimPort. SimGatel2015Bluetooth exchanges
 * "Message:" text lines over a simulated Bluetooth stack. Link faults set on the unit shape what
 * each transport sends back. The last test installs the default scenario, drives it through the
 * program's own link functions and globals, and resets them at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comm/BluetoothLink.h"
#include "comm/BusPacket.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "platform/Bluetooth.h"
#include "platform/VirtualClock.h"
#include "sim/Scenarios.h"
#include "sim/SimGatel2015.h"
#include "support/Hex.h"

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using LinkFault = SimGatel2015::LinkFault;

constexpr std::uint8_t kAddress = 5;
constexpr platform::BluetoothAddress kBtAddress = 0x0012F3A1B2C3;

using testing_support::Hex;

// A request with its length and checksum filled in.
Packet Request(Bytes bytes) {
  // The appended byte is counted in the length at kPktLength, and SetBusChecksum then fills the
  // packet in place.
  bytes.push_back(0);
  bytes[kPktLength] = static_cast<std::uint8_t>(bytes.size());
  SetBusChecksum(bytes.data());
  return bytes;
}

// The type query sent to this unit. kTypeAnswer is the exact reply, reused by the USB and
// Bluetooth tests.
const Packet kTypeQuery = Request({1, kAddress, 255, 0, 0, 9});
// [7, 255, 5, 9, 0, 10, 50, 0, sum]
const Packet kTypeAnswer = {7, 255, 5, 9, 0, 10, 50, 0, 0x50};

class SimGatel2015Test : public ::testing::Test {
 protected:
  platform::ScopedVirtualClock clock;
  std::shared_ptr<SimGatel2015> unit = MakeGatel2015(kAddress);
};

// Byte 1 holds 9 rather than the unit's address. A direct link still answers, while Deliver drops
// the packet and counts it in IgnoredPackets.
TEST_F(SimGatel2015Test, ADirectLinkTakesAnyAddressTheBusOnlyItsOwn) {
  const auto answers = unit->OnDirectPacket(Request({1, 9, 255, 0, 0, 9}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_BYTES(kTypeAnswer, answers[0].packet) << "answered from its own address";
  EXPECT_EQ(answers[0].delayMs, unit->AnswerDelayMs);

  EXPECT_TRUE(unit->Deliver(Request({1, 9, 255, 0, 0, 9})).empty());
  EXPECT_EQ(unit->IgnoredPackets(), 1u);
  // Written raw without Request, so the checksum byte is not recomputed.
  EXPECT_TRUE(unit->OnDirectPacket({1, 9, 255, 7, 0, 9, 0x33}).empty()) << "a bad checksum";
  EXPECT_BYTES(kTypeAnswer, unit->Deliver(kTypeQuery).at(0));
}

// The text is sent as UTF-8: "á" takes the two bytes 0xC3 0xA1, so the length byte before it is 6,
// counting bytes rather than the 5 characters.
TEST_F(SimGatel2015Test, DescriptionFirmwareDateAndText) {
  unit->SetDescription("Brána");
  auto answers = unit->OnDirectPacket(Request({1, 1, 255, 0, 0, 28}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_BYTES(Request({7, 255, 5, 0, 0, 28, 6, 'B', 'r', 0xC3, 0xA1, 'n', 'a'}),
               answers[0].packet);

  answers = unit->OnDirectPacket(Request({1, 0, 255, 0, 0, 20}));
  ASSERT_EQ(answers.size(), 1u);
  // Command 20 is answered with command byte 21.
  EXPECT_BYTES(Request({7, 255, 5, 0, 0, 21, 0, 16, 11, 7}), answers[0].packet);

  // The byte after the header (12) matches the 12 payload bytes that follow: 19, 15, eight zeros,
  // 'O' and 'K'. Changing it to 11 below makes the unit answer nothing.
  const Packet text = Request({4, 5, 255, 0, 0, 12, 19, 15, 0, 0, 0, 0, 0, 0, 0, 0, 'O', 'K'});
  answers = unit->OnDirectPacket(text);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_BYTES(Request({2, 255, 5, 0, 0, 4, text.back()}), answers[0].packet);
  ASSERT_EQ(unit->Texts().size(), 1u);
  EXPECT_EQ(unit->Texts()[0].code, 15);
  EXPECT_EQ(unit->Texts()[0].text, "OK");
  EXPECT_TRUE(
      unit->OnDirectPacket(Request({4, 5, 255, 0, 0, 11, 19, 15, 0, 0, 0, 0, 0, 0, 0, 0, 'O', 'K'}))
          .empty())
      << "a payload length that does not match the packet";
}

// The first answer comes at 10 ms and is followed by kSimProgressSteps progress answers. With 1600
// ms these are 100 ms apart: step k comes at 10 + 100k ms carrying 256 - 16k, so step 1 comes at
// 110 ms with 240.
TEST_F(SimGatel2015Test, EraseAnswersAtOnceThenReportsProgressToZero) {
  unit->Memory().Write(MemorySpace::Records, 32, Bytes(32, 0x12));
  unit->SetEraseDurationMs(1600);
  const auto answers = unit->OnDirectPacket(Request({1, 5, 255, 0, 0, 25}));
  ASSERT_EQ(answers.size(), 1u + kSimProgressSteps);
  EXPECT_BYTES(Request({7, 255, 5, 0, 0, 7}), answers[0].packet);
  EXPECT_EQ(answers[0].delayMs, 10u);
  for (unsigned k = 1; k <= kSimProgressSteps; ++k) {
    EXPECT_BYTES(Request({7, 255, 5, 0, 0, 29, static_cast<std::uint8_t>(256 - 16 * k)}),
                 answers[k].packet)
        << k;
    EXPECT_EQ(answers[k].delayMs, 10 + 100 * k) << k;
  }
  // Erased record memory reads back as 0xFF.
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Records, 32, 32), Bytes(32, 0xFF));
  EXPECT_EQ(unit->Erases(), 1u);
}

// The final answer comes at 10 + 800 = 810 ms, and the answer before it reports progress 0. Flash
// below 1024 is kept and flash from 1024 on is cleared.
TEST_F(SimGatel2015Test, PreparationClearsTheCardMemoryAndEndsDone) {
  unit->Memory().Write(MemorySpace::Flash, 1000, Bytes(48, 0x21));
  unit->SetOperationDurationMs(800);
  auto answers = unit->OnDirectPacket(Request({1, 5, 255, 0, 0, 13, 1}));
  ASSERT_EQ(answers.size(), kSimProgressSteps + 1);
  EXPECT_BYTES(Request({7, 255, 5, 0, 0, 29, 0}), answers[kSimProgressSteps - 1].packet);
  EXPECT_BYTES(Request({7, 255, 5, 0, 0, 13}), answers.back().packet);
  EXPECT_EQ(answers.back().delayMs, 810u);
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Flash, 1000, 24), Bytes(24, 0x21)) << "below 1024";
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Flash, 1024, 24), Bytes(24, 0xFF));

  // Sub-command 2, or no sub-command at all, gets a single answer with command byte 0.
  for (const Packet& request :
       {Request({1, 5, 255, 0, 0, 13, 2}), Request({1, 5, 255, 0, 0, 13})}) {
    answers = unit->OnDirectPacket(request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_BYTES(Request({7, 255, 5, 0, 0, 0}), answers[0].packet);
  }
  unit->SetOperationFails(true);
  answers = unit->OnDirectPacket(Request({1, 5, 255, 0, 0, 13, 1}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].packet[kPktCommand], 0);
  // Only the one successful preparation is counted; the rejected and failed requests are not.
  EXPECT_EQ(unit->Preparations(), 1u);
}

// Each payload byte comes back one higher, and 0xFF wraps to 0x00. WrongLength drops the last
// byte, and WrongData adds one more to the first byte.
TEST_F(SimGatel2015Test, EchoAddsOneToEachByteUnlessTold) {
  const Packet echo = Request({1, 5, 255, 0, 0, 47, 0x00, 0xFE, 0xFF});
  struct Case {
    SimGatel2015::EchoFault fault;
    Packet expected;
  };
  for (const Case& c : {
           Case{SimGatel2015::EchoFault::None, Request({7, 255, 5, 0, 0, 47, 0x01, 0xFF, 0x00})},
           Case{SimGatel2015::EchoFault::WrongLength, Request({7, 255, 5, 0, 0, 47, 0x01, 0xFF})},
           Case{SimGatel2015::EchoFault::WrongData,
                Request({7, 255, 5, 0, 0, 47, 0x02, 0xFF, 0x00})},
       }) {
    unit->SetEchoFault(c.fault);
    const auto answers = unit->OnDirectPacket(echo);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_BYTES(c.expected, answers[0].packet);
  }
}

// A count of 2 gives two faults and then None. A count of -1 never runs out, and setting None
// without a count clears it.
TEST_F(SimGatel2015Test, LinkFaultsLastTheirCount) {
  unit->SetLinkFault(LinkFault::NoAnswer, 2);
  EXPECT_EQ(unit->TakeLinkFault(), LinkFault::NoAnswer);
  EXPECT_EQ(unit->TakeLinkFault(), LinkFault::NoAnswer);
  EXPECT_EQ(unit->TakeLinkFault(), LinkFault::None);
  unit->SetLinkFault(LinkFault::ForeignPacket, -1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(unit->TakeLinkFault(), LinkFault::ForeignPacket);
  unit->SetLinkFault(LinkFault::None);
  EXPECT_EQ(unit->TakeLinkFault(), LinkFault::None);
}

// --- USB ---

class SimGatel2015UsbTest : public SimGatel2015Test {
 protected:
  // The endpoint is attached to the test's port, which is where its answers become readable.
  SimGatel2015UsbTest() { usb->Attach(port); }
  void Write(const Bytes& bytes) { usb->OnWrite(bytes.data(), bytes.size()); }
  // What the PC can read after `ms` more.
  Bytes ReadAfter(std::uint32_t ms) {
    clock->Advance(ms);
    Bytes bytes(port.Readable());
    port.Take(bytes.data(), bytes.size());
    return bytes;
  }

  SimPort port;
  std::shared_ptr<SimGatel2015Usb> usb = std::make_shared<SimGatel2015Usb>(unit);
};

// The packet is split after 3 bytes and rebuilt from its length byte. Its answer is due 10 ms
// later, so nothing is readable after 9 ms. Two packets in one write get two answers.
TEST_F(SimGatel2015UsbTest, PacketsAreCutByTheirLengthByte) {
  Write(Bytes(kTypeQuery.begin(), kTypeQuery.begin() + 3));
  Write(Bytes(kTypeQuery.begin() + 3, kTypeQuery.end()));
  EXPECT_TRUE(ReadAfter(9).empty()) << "the answer takes its time";
  EXPECT_BYTES(kTypeAnswer, ReadAfter(1));

  Bytes two = kTypeQuery;
  two.insert(two.end(), kTypeQuery.begin(), kTypeQuery.end());
  Write(two);
  Bytes expected = kTypeAnswer;
  expected.insert(expected.end(), kTypeAnswer.begin(), kTypeAnswer.end());
  EXPECT_BYTES(expected, ReadAfter(10));
}

// The changed byte spoils the checksum, so the packet is counted in BadPackets and gets no answer.
// An unfinished packet is dropped after kSimUsbPacketGapMs, so only the two whole queries reach
// Received.
TEST_F(SimGatel2015UsbTest, GarbageAndStaleBytesAreDropped) {
  Write({1, 5, 255, 3, 0, 9, 0});
  Write(kTypeQuery);
  EXPECT_EQ(usb->BadPackets(), 1u);
  EXPECT_BYTES(kTypeAnswer, ReadAfter(10)) << "the next packet is understood";

  Write({1, 5, 255});  // a packet that never ends
  clock->Advance(kSimUsbPacketGapMs + 1);
  Write(kTypeQuery);
  EXPECT_BYTES(kTypeAnswer, ReadAfter(10));
  EXPECT_EQ(unit->Received().size(), 2u);
}

TEST_F(SimGatel2015UsbTest, LinkFaults) {
  unit->SetLinkFault(LinkFault::ForeignPacket);
  Write(kTypeQuery);
  // Without SetForeignPacket, the extra packet has command kSimForeignAnswerCode and comes before
  // the real answer.
  Bytes expected = Request({7, 255, 5, 0, 0, kSimForeignAnswerCode});
  expected.insert(expected.end(), kTypeAnswer.begin(), kTypeAnswer.end());
  EXPECT_BYTES(expected, ReadAfter(10));

  unit->SetForeignPacket({15, 1, 99, 0, 0, 11, 0});
  unit->SetLinkFault(LinkFault::ForeignPacket);
  Write(kTypeQuery);
  // The stored 99 at index 2 is replaced by the unit's address 5. The trailing 0 was the checksum
  // byte, which Request fills again.
  expected = Request({15, 1, 5, 0, 0, 11});
  expected.insert(expected.end(), kTypeAnswer.begin(), kTypeAnswer.end());
  EXPECT_BYTES(expected, ReadAfter(10)) << "its source and checksum made right";

  unit->SetLinkFault(LinkFault::NoAnswer);
  // NoAnswer suppresses only the reply; the command is still carried out.
  Write(Request({1, 5, 255, 0, 0, 1, 0x56, 0xC3, 0}));
  EXPECT_TRUE(ReadAfter(100).empty());
  EXPECT_TRUE(unit->InConfigMode()) << "carried out all the same";
}

// --- Bluetooth ---

class SimGatel2015BluetoothTest : public SimGatel2015Test {
 protected:
  // device is declared after radio and endpoint, so both exist when the initialiser list uses
  // them.
  SimGatel2015BluetoothTest()
      : device(radio->AddDevice(kBtAddress, "Gatel 2015", kGatel2015BluetoothClass, endpoint)) {
    socket = Stack().CreateRfcommSocket();
    EXPECT_TRUE(Stack().Connect(socket, kBtAddress, platform::kLookUpRfcommChannel));
  }
  // The destructor body runs before the members are destroyed, so the socket closes while the
  // simulated radio still exists.
  ~SimGatel2015BluetoothTest() override { Stack().Close(socket); }

  platform::Bluetooth& Stack() { return platform::TheBluetooth(); }
  void Say(const std::string& text) {
    Stack().Send(socket, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  // Everything that comes within `ms`.
  std::string Hear(std::uint32_t ms) {
    std::string heard;
    const std::uint32_t end = clock->Now() + ms;
    while (clock->Now() < end) {
      char buffer[600];
      const std::int32_t got = Stack().Receive(socket, reinterpret_cast<std::uint8_t*>(buffer),
                                               sizeof buffer, end - clock->Now());
      if (got <= 0) break;
      heard.append(buffer, static_cast<std::size_t>(got));
    }
    return heard;
  }

  ScopedSimBluetooth radio;
  std::shared_ptr<SimGatel2015Bluetooth> endpoint = std::make_shared<SimGatel2015Bluetooth>(unit);
  SimBluetoothDevice& device;
  platform::BtSocket socket = 0;
};

// A request line may end in CR LF or LF alone and may arrive in pieces. The answer is uppercase
// hex ended by a single LF.
TEST_F(SimGatel2015BluetoothTest, OneLinePerPacketEndedByOneCharacter) {
  Say("Message:0105FF07000915\r\n");
  EXPECT_EQ(Hear(100), "Message:07FF0509000A320050\n");
  Say("Message:0105FF070009");
  Say("15\n");
  EXPECT_EQ(Hear(100), "Message:07FF0509000A320050\n") << "LF alone, and a line in pieces";
}

// Each line is rejected and counted in BadLines, and no packet reaches the unit.
TEST_F(SimGatel2015BluetoothTest, LinesThatAreNoPacketGetNoAnswer) {
  for (const char* line :
       {"Message:0105ff07000915\r\n", "Message:0105FF0700091\r\n", "Message:0105FF08000915\r\n",
        "Massage:0105FF07000915\r\n", "Message:0105FF\r\n"}) {
    Say(line);
  }
  EXPECT_EQ(Hear(100), "");
  EXPECT_EQ(endpoint->BadLines(), 5u);
  EXPECT_TRUE(unit->Received().empty());
}

TEST_F(SimGatel2015BluetoothTest, LinkFaultsShapeTheAnswerLine) {
  struct Case {
    LinkFault fault;
    const char* heard;
  };
  // Each fault is set for one answer at a time. ForeignPacket sends its extra line before the real
  // answer.
  for (const Case c : {
           Case{LinkFault::LowerCaseHex, "Message:07ff0509000a320050\n"},
           Case{LinkFault::TruncatedLine, "Message:07FF0509000A"},
           Case{LinkFault::ForeignPacket, "Message:07FF0507003D4F\nMessage:07FF0509000A320050\n"},
           Case{LinkFault::NoAnswer, ""},
       }) {
    unit->SetLinkFault(c.fault);
    Say("Message:0105FF07000915\r\n");
    EXPECT_EQ(Hear(100), c.heard);
  }

  unit->SetLinkFault(LinkFault::DropConnection);
  Say("Message:0105FF07000915\r\n");
  std::uint8_t byte = 0;
  // Once the unit drops the connection, Receive returns 0 and the device reports it is not
  // connected.
  EXPECT_EQ(Stack().Receive(socket, &byte, 1, 100), 0) << "the unit ended the connection";
  EXPECT_FALSE(device.IsConnected());
}

// --- the default scenario ---

TEST(SimGatel2015Scenario, DefaultHasAUnitOnUsbAndOneOverBluetooth) {
  platform::ScopedVirtualClock clock;
  ASSERT_TRUE(InstallScenario("default", nullptr));
  // Program globals are reset so nothing left over from earlier work changes this run.
  FTHandle = 0;
  FTErrorText.clear();

  std::uint32_t count = 0;
  platform::Ftdi().CountDevices(count);
  std::uint32_t location = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string description;
    platform::Ftdi().DescriptionByIndex(i, description);
    // The USB unit is found by its description, not by assuming its index.
    if (description == kGatel2015UsbDescription) platform::Ftdi().LocationByIndex(i, location);
  }
  ASSERT_NE(location, 0u);
  ASSERT_EQ(OpenLink(cmGatel2015Usb, location), 0u);
  ConnectionMode = cmGatel2015Usb;
  std::int32_t address = 0;
  std::string text;
  ReadUnitDescription(address, text);
  EXPECT_EQ(address, 20);
  EXPECT_EQ(text, "Vstup USB");
  CloseLink();

  ConnectionMode = cmBluetooth;
  BTInquiry().Inquire();
  TDevice* unit = nullptr;
  for (TDevice& device : BTInquiry().Devices) {
    if (device.DeviceClass == kGatel2015BluetoothClass) unit = &device;
  }
  ASSERT_NE(unit, nullptr);
  // Channel is set by hand before connecting.
  unit->Channel = 1;
  ASSERT_TRUE(ConnectBluetooth(unit->Address));
  address = 0;
  ReadUnitDescription(address, text);
  EXPECT_EQ(address, 21);
  EXPECT_EQ(text, "Vstup Bluetooth");
  CloseBluetoothLink();

  // Clears the found devices and the mode, and uninstalls the simulated USB driver and Bluetooth
  // stack, so later tests start without them.
  BTInquiry().Devices.clear();
  ConnectionMode = cmNone;
  platform::SetFtdiDriver(nullptr);
  platform::SetBluetooth(nullptr);
}

}  // namespace
}  // namespace sim
