/*
 * Tests the simulated Bluetooth stack entirely through platform::TheBluetooth(), the same way the
 * program reaches it. The fixture installs a virtual clock and a ScopedSimBluetooth, then adds a
 * serial-port unit whose endpoint logs every event, and a phone with no serial service. The tests
 * cover inquiry order and failures, RFCOMM channel lookup with its fallback, the one-connection
 * rule, and delivery of endpoint bytes timed against receive timeouts on the virtual clock. They
 * also cover how Drop, the DropAfter fault and Close end a connection. Receive returns -1 on a
 * timeout and 0 once the connection has ended, and several tests tell the two apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bluetooth.h"
#include "platform/VirtualClock.h"
#include "sim/Scenarios.h"
#include "sim/SimBluetooth.h"

namespace sim {
namespace {

using platform::BtSocket;
using Bytes = std::vector<std::uint8_t>;

// Tests pick the device by these addresses when they call Connect and when they check Inquire
// results.
constexpr platform::BluetoothAddress kUnit = 0x001F00A1B2C3;
constexpr platform::BluetoothAddress kPhone = 0x5C0A3E112233;

// Records what happens to it; answers nothing by itself.
class RecordingEndpoint : public SimBluetoothEndpoint {
 public:
  // The base Attach runs before the event is logged, so the base class's handling of the link,
  // which Link() reads through link_, is kept.
  void Attach(SimBluetoothLink& link) override {
    SimBluetoothEndpoint::Attach(link);
    events.push_back("attach");
  }
  void OnConnect() override { events.push_back("connect"); }
  void OnReceive(const std::uint8_t* data, std::size_t count) override {
    // Stores the bytes as text so the log compares against literals such as "receive Message:01".
    events.push_back("receive " + std::string(data, data + count));
  }
  void OnDisconnect() override { events.push_back("disconnect"); }
  // Dereferences link_, so it may only be called after an attach. Tests call it after Connected()
  // to queue bytes for the program's socket.
  SimBluetoothLink& Link() { return *link_; }

  // The log is in arrival order and tests compare it whole, so any extra or repeated event fails
  // them.
  std::vector<std::string> events;
};

class SimBluetoothTest : public ::testing::Test {
 protected:
  // The phone gets SDP channel 0 and listening channel 0, so nothing on it accepts a serial
  // connection. The "no serial port" case relies on this.
  SimBluetoothTest()
      : unit(radio->AddDevice(kUnit, "Gatel 2015", 0x001F00, endpoint)),
        phone(radio->AddDevice(kPhone, "Telefon", kSimPhoneClass)) {
    phone.SetSdpChannel(0);
    phone.SetListeningChannel(0);
  }

  platform::Bluetooth& Stack() { return platform::TheBluetooth(); }

  // EXPECT failures are reported but the socket is still returned, so a test that follows goes on
  // and fails at its own checks.
  BtSocket Connected(platform::BluetoothAddress address = kUnit) {
    const BtSocket socket = Stack().CreateRfcommSocket();
    EXPECT_NE(socket, 0);
    EXPECT_TRUE(Stack().Connect(socket, address, platform::kLookUpRfcommChannel));
    return socket;
  }

  // Receive once into a string; `result` gets what Receive returned.
  std::string ReceiveText(BtSocket socket, std::size_t size, std::uint32_t timeoutMs,
                          std::int32_t& result) {
    std::string buffer(size, '\0');
    result =
        Stack().Receive(socket, reinterpret_cast<std::uint8_t*>(buffer.data()), size, timeoutMs);
    // On -1 (timeout) or 0 (ended) the string is empty, so callers read `result` to tell those
    // cases apart.
    buffer.resize(result > 0 ? static_cast<std::size_t>(result) : 0);
    return buffer;
  }

  std::int32_t SendText(BtSocket socket, const std::string& text) {
    // Returns the stack's Send result: the byte count, or -1 once the socket is closed or the
    // connection has ended.
    return Stack().Send(socket, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }

  platform::ScopedVirtualClock clock;
  ScopedSimBluetooth radio;
  // Members initialize in declaration order. unit's initializer uses endpoint and radio, so
  // endpoint must stay declared before unit and phone.
  std::shared_ptr<RecordingEndpoint> endpoint = std::make_shared<RecordingEndpoint>();
  SimBluetoothDevice& unit;
  SimBluetoothDevice& phone;
};

// The fixture's radio is the current stack. A nested ScopedSimBluetooth takes over while it lives,
// and after it is destroyed the global no longer points at it.
TEST_F(SimBluetoothTest, InstallsItselfAsTheProgramsStackForItsLifetime) {
  EXPECT_EQ(&platform::TheBluetooth(), &radio.Radio());
  platform::Bluetooth* inner = nullptr;
  {
    ScopedSimBluetooth scoped;
    inner = &scoped.Radio();
    EXPECT_EQ(&platform::TheBluetooth(), inner);
  }
  EXPECT_NE(&platform::TheBluetooth(), inner);
}

// Expected order: unit, then phone, both in range and in the order they were added, then the
// out-of-range but remembered device. The laptop is out of range and not remembered, so it is left
// out.
TEST_F(SimBluetoothTest, InquiryReportsDevicesInRangeAndRememberedOnesInOrder) {
  auto& laptop = radio->AddDevice(0x3C9D4A445566, "Notebook", kSimComputerClass);
  laptop.SetInRange(false);
  auto& paired = radio->AddDevice(0x0A0B0C0D0E0F, "Paired", 0x001F00);
  paired.SetInRange(false);
  paired.Record().remembered = true;
  paired.Record().authenticated = true;

  std::vector<platform::BluetoothDeviceRecord> found;
  ASSERT_TRUE(Stack().Inquire(3, found));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], unit.Record());
  EXPECT_EQ(found[0].name, "Gatel 2015");
  EXPECT_EQ(found[0].classOfDevice, 0x001F00u);
  EXPECT_EQ(found[1].address, kPhone);
  EXPECT_EQ(found[1].classOfDevice, kSimPhoneClass);
  EXPECT_EQ(found[2], paired.Record());
  EXPECT_EQ(radio->Inquiries(), 1u);
  EXPECT_EQ(radio->LastInquiryUnits(), 3u);
}

TEST_F(SimBluetoothTest, InquiryFailsWithoutRadioOrWhenToldAndLeavesNoDevices) {
  // found starts non-empty to show that a failed Inquire clears it.
  std::vector<platform::BluetoothDeviceRecord> found(1);
  radio->SetRadioPresent(false);
  EXPECT_FALSE(Stack().RadioPresent());
  EXPECT_FALSE(Stack().Inquire(1, found));
  EXPECT_TRUE(found.empty());

  radio->SetRadioPresent(true);
  // FailInquiry affects only the next inquiry. The third call succeeds and finds the two in-range
  // devices.
  radio->FailInquiry();
  found.resize(1);
  EXPECT_FALSE(Stack().Inquire(1, found));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(Stack().Inquire(1, found));
  EXPECT_EQ(found.size(), 2u);
}

TEST_F(SimBluetoothTest, InquiryTakesItsUnitsOnTheClockOnlyWhenAsked) {
  std::vector<platform::BluetoothDeviceRecord> found;
  // By default an inquiry costs no clock time. After SetInquiryUnitMs, Inquire(2) advances the
  // clock by 2 * kInquiryUnitMs.
  const std::uint32_t start = clock->Now();
  Stack().Inquire(2, found);
  EXPECT_EQ(clock->Now(), start);
  radio->SetInquiryUnitMs(platform::kInquiryUnitMs);
  Stack().Inquire(2, found);
  EXPECT_EQ(clock->Now() - start, 2 * platform::kInquiryUnitMs);
}

// sdpChannel 0 means the unit has no SDP record. channelUsed is the channel the unit saw last,
// whether or not the connect succeeded.
struct ChannelCase {
  std::int32_t sdpChannel;
  std::int32_t listeningChannel;
  std::int32_t askedChannel;
  bool connects;
  std::int32_t channelUsed;
};

TEST_F(SimBluetoothTest, ConnectFindsTheSerialPortChannelOrFallsBackToOne) {
  const ChannelCase cases[] = {
      {3, 3, platform::kLookUpRfcommChannel, true, 3},   // the SDP record's channel
      {0, 1, platform::kLookUpRfcommChannel, true, 1},   // no record: channel 1
      {0, 5, platform::kLookUpRfcommChannel, false, 1},  // no record, service elsewhere
      {3, 1, platform::kLookUpRfcommChannel, false, 3},  // record points to a dead channel
      {1, 0, platform::kLookUpRfcommChannel, false, 1},  // nothing listens
      {3, 5, 5, true, 5},                                // an explicit channel is used as is
  };
  // The same unit is reused across cases, so each case must Close and leave it disconnected before
  // the next one starts. For example, with sdp 0 and listening 5, the lookup falls back to channel
  // 1, which has no listener, so the connect fails.
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sdp " << c.sdpChannel << ", listening "
                                      << c.listeningChannel << ", asked " << c.askedChannel);
    unit.SetSdpChannel(c.sdpChannel);
    unit.SetListeningChannel(c.listeningChannel);
    const BtSocket socket = Stack().CreateRfcommSocket();
    EXPECT_EQ(Stack().Connect(socket, kUnit, c.askedChannel), c.connects);
    EXPECT_EQ(unit.LastChannel(), c.channelUsed);
    EXPECT_EQ(unit.IsConnected(), c.connects);
    Stack().Close(socket);
    EXPECT_FALSE(unit.IsConnected());
  }
}

// Each attempt gets its own socket and closes it, so no case leaves a connection behind for the
// next.
TEST_F(SimBluetoothTest, ConnectionsThatCannotBeMade) {
  const auto tryConnect = [&](platform::BluetoothAddress address) {
    const BtSocket socket = Stack().CreateRfcommSocket();
    const bool connected = Stack().Connect(socket, address, platform::kLookUpRfcommChannel);
    Stack().Close(socket);
    return connected;
  };
  EXPECT_FALSE(tryConnect(0x112233445566)) << "unknown address";
  EXPECT_FALSE(tryConnect(kPhone)) << "no serial port";

  // ConnectAttempts counts only attempts that reach the unit: the refused one (1) and the final
  // success (2). The attempts made out of range and without a radio leave the count unchanged.
  unit.SetFault(SimBluetoothDevice::Fault::Refuse);
  EXPECT_FALSE(tryConnect(kUnit)) << "refusing";
  EXPECT_EQ(unit.ConnectAttempts(), 1u);
  unit.SetFault(SimBluetoothDevice::Fault::None);

  unit.SetInRange(false);
  EXPECT_FALSE(tryConnect(kUnit)) << "out of range";
  unit.SetInRange(true);

  radio->SetRadioPresent(false);
  EXPECT_FALSE(tryConnect(kUnit)) << "no radio";
  radio->SetRadioPresent(true);

  EXPECT_TRUE(tryConnect(kUnit));
  EXPECT_EQ(unit.ConnectAttempts(), 2u);
  EXPECT_EQ(radio->OpenSockets(), 0u);
  // Only the final successful connection reaches the endpoint, which logs connect, then disconnect
  // on Close.
  EXPECT_EQ(endpoint->events, (std::vector<std::string>{"attach", "connect", "disconnect"}));
}

TEST_F(SimBluetoothTest, TheServiceTakesOneConnectionAtATime) {
  const BtSocket first = Connected();
  const BtSocket second = Stack().CreateRfcommSocket();
  EXPECT_FALSE(Stack().Connect(second, kUnit, platform::kLookUpRfcommChannel));
  // Nor can a connected socket connect again.
  EXPECT_FALSE(Stack().Connect(first, kUnit, platform::kLookUpRfcommChannel));
  Stack().Close(first);
  // A failed Connect leaves the socket usable, so the same second socket connects once the first
  // is closed.
  EXPECT_TRUE(Stack().Connect(second, kUnit, platform::kLookUpRfcommChannel));
  Stack().Close(second);
}

TEST_F(SimBluetoothTest, SocketCreationFailsAsOftenAsTold) {
  // The next two creations return 0, and the third returns a real socket. OpenSockets counts only
  // that one.
  radio->FailSocketCreation(2);
  EXPECT_EQ(Stack().CreateRfcommSocket(), 0);
  EXPECT_EQ(Stack().CreateRfcommSocket(), 0);
  const BtSocket socket = Stack().CreateRfcommSocket();
  EXPECT_NE(socket, 0);
  EXPECT_EQ(radio->OpenSockets(), 1u);
  Stack().Close(socket);
}

TEST_F(SimBluetoothTest, BytesSentReachTheEndpointAndAreRecorded) {
  const BtSocket socket = Connected();
  EXPECT_EQ(SendText(socket, "Message:01"), 10);
  EXPECT_EQ(SendText(socket, "FF\r\n"), 4);
  // ReceivedText joins all the bytes, while Sends keeps each Send call as its own entry.
  EXPECT_EQ(unit.ReceivedText(), "Message:01FF\r\n");
  ASSERT_EQ(unit.Sends().size(), 2u);
  EXPECT_EQ(unit.Sends()[1], (Bytes{'F', 'F', '\r', '\n'}));
  EXPECT_EQ(endpoint->events, (std::vector<std::string>{"attach", "connect", "receive Message:01",
                                                        "receive FF\r\n"}));
  Stack().Close(socket);
  EXPECT_EQ(SendText(socket, "x"), -1);
}

TEST_F(SimBluetoothTest, ReceiveWaitsForBytesDueWithinTheTimeOut) {
  const BtSocket socket = Connected();
  std::int32_t result = 0;

  // SendText with a delay schedules the bytes that many ms ahead. The receive returns them as soon
  // as they are due (120 ms), without using the full 300 ms timeout.
  endpoint->Link().SendText("late", 120);
  std::uint32_t start = clock->Now();
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "late");
  EXPECT_EQ(clock->Now() - start, 120u);

  // At 301 ms "too late" misses the 300 ms timeout, so the first receive returns -1 after 300 ms.
  // The next receive needs only 1 more ms, reaching 301 from start.
  endpoint->Link().SendText("too late", 301);
  start = clock->Now();
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(clock->Now() - start, 300u);
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "too late");
  EXPECT_EQ(clock->Now() - start, 301u);

  // With nothing scheduled, a receive waits out the full timeout and returns -1.
  start = clock->Now();
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(clock->Now() - start, 300u);
  Stack().Close(socket);
}

TEST_F(SimBluetoothTest, ReceiveTakesWhatIsDueInSendingOrderAndNoMoreThanAsked) {
  const BtSocket socket = Connected();
  SimBluetoothLink& link = endpoint->Link();
  link.SendText("ab");
  link.SendText("cd");
  link.SendText("ef", 50);
  link.SendText("gh", 10);  // cannot overtake "ef"
  // Readable counts "abcd", which is due now. Pending counts "efgh", which is scheduled. "gh" at
  // 10 ms queues behind "ef" at 50 ms, so both arrive together in one receive after 50 ms.
  EXPECT_EQ(link.Readable(), 4u);
  EXPECT_EQ(link.Pending(), 4u);

  std::int32_t result = 0;
  // A 3-byte buffer takes "abc" and leaves "d" for the next receive.
  EXPECT_EQ(ReceiveText(socket, 3, 300, result), "abc");
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "d");
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "efgh");
  Stack().Close(socket);
}

TEST_F(SimBluetoothTest, ADroppedConnectionDeliversWhatArrivedThenEnds) {
  const BtSocket socket = Connected();
  SimBluetoothLink& link = endpoint->Link();
  link.SendText("here");
  link.SendText("lost", 20);
  // Drop ends the connection at once. The due "here" stays readable, while the scheduled "lost"
  // and the later "ignored" are discarded.
  link.Drop();
  EXPECT_FALSE(unit.IsConnected());
  EXPECT_EQ(endpoint->events.back(), "disconnect");
  link.SendText("ignored");

  std::int32_t result = 0;
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "here");
  const std::uint32_t start = clock->Now();
  EXPECT_EQ(ReceiveText(socket, 16, 300, result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(clock->Now(), start) << "the end of a connection is seen at once";
  EXPECT_EQ(SendText(socket, "x"), -1);
  EXPECT_EQ(unit.ReceivedText(), "");

  Stack().Close(socket);
  // Close after a drop does not call OnDisconnect a second time.
  EXPECT_EQ(std::count(endpoint->events.begin(), endpoint->events.end(), "disconnect"), 1);
}

TEST_F(SimBluetoothTest, DropAfterCutsTheConnectionAtTheGivenByte) {
  // DropAfter counts the bytes sent on each connection. "Mess" (4) passes. "age:01" takes the
  // total to 10, beyond 6, so the unit keeps only "Messag" and disconnects, while Send still
  // reports all 6 bytes taken.
  unit.SetFault(SimBluetoothDevice::Fault::DropAfter, 6);
  const BtSocket socket = Connected();
  EXPECT_EQ(SendText(socket, "Mess"), 4);
  EXPECT_TRUE(unit.IsConnected());
  EXPECT_EQ(SendText(socket, "age:01"), 6) << "the stack took the bytes";
  EXPECT_FALSE(unit.IsConnected());
  EXPECT_EQ(unit.ReceivedText(), "Messag");
  std::int32_t result = 0;
  ReceiveText(socket, 16, 300, result);
  EXPECT_EQ(result, 0);
  Stack().Close(socket);

  // The count starts again with each connection.
  const BtSocket again = Connected();
  EXPECT_EQ(SendText(again, "12345"), 5);
  EXPECT_TRUE(unit.IsConnected());
  Stack().Close(again);
}

TEST_F(SimBluetoothTest, DropAfterNothingAcceptsAndHangsUpAtOnce) {
  // With a limit of 0 the connect still succeeds, but the unit disconnects straight away. The
  // endpoint sees connect and then disconnect.
  unit.SetFault(SimBluetoothDevice::Fault::DropAfter, 0);
  const BtSocket socket = Connected();
  EXPECT_FALSE(unit.IsConnected());
  std::int32_t result = 0;
  ReceiveText(socket, 16, 300, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SendText(socket, "x"), -1);
  EXPECT_EQ(endpoint->events, (std::vector<std::string>{"attach", "connect", "disconnect"}));
  Stack().Close(socket);
}

// The old socket keeps its ended state even after a new connection is made, and bytes sent on the
// new link never reach it.
TEST_F(SimBluetoothTest, AnOldSocketSeesItsConnectionEndedWhenANewOneIsMade) {
  const BtSocket old = Connected();
  endpoint->Link().Drop();
  const BtSocket fresh = Connected();
  endpoint->Link().SendText("for the new one");
  std::int32_t result = 0;
  ReceiveText(old, 32, 300, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SendText(old, "x"), -1);
  Stack().Close(old);
  EXPECT_TRUE(unit.IsConnected()) << "closing the old socket leaves the new connection";
  EXPECT_EQ(ReceiveText(fresh, 32, 300, result), "for the new one");
  Stack().Close(fresh);
}

// Close discards the unread bytes (Readable becomes 0), so a later connection's receive times out
// with -1 rather than getting "unread".
TEST_F(SimBluetoothTest, ClosingDropsWhatTheDeviceHadSentAndTellsIt) {
  const BtSocket socket = Connected();
  endpoint->Link().SendText("unread");
  Stack().Close(socket);
  EXPECT_EQ(endpoint->events.back(), "disconnect");
  EXPECT_EQ(endpoint->Link().Readable(), 0u);
  const BtSocket again = Connected();
  std::int32_t result = 0;
  EXPECT_EQ(ReceiveText(again, 16, 300, result), "");
  EXPECT_EQ(result, -1);
  Stack().Close(again);
}

// This test has no fixture, so it installs the default scenario globally and must reset it with
// SetBluetooth(nullptr) to keep it from reaching other tests.
TEST(SimBluetoothScenarioTest, DefaultScenarioHasARadioWithDevicesOfOtherClasses) {
  ASSERT_TRUE(InstallScenario("default", nullptr));
  platform::Bluetooth& stack = platform::TheBluetooth();
  ASSERT_NE(dynamic_cast<SimBluetooth*>(&stack), nullptr);
  EXPECT_TRUE(stack.RadioPresent());

  platform::ScopedVirtualClock clock;  // the scenario's search takes 1.28 s
  std::vector<platform::BluetoothDeviceRecord> found;
  ASSERT_TRUE(stack.Inquire(1, found));
  int others = 0;
  for (const auto& device : found) {
    // Only phone- and computer-class devices are tried. There must be two of them, and neither may
    // accept a serial connection.
    if (device.classOfDevice != kSimPhoneClass && device.classOfDevice != kSimComputerClass) {
      continue;
    }
    ++others;
    const BtSocket socket = stack.CreateRfcommSocket();
    EXPECT_FALSE(stack.Connect(socket, device.address, platform::kLookUpRfcommChannel))
        << device.name;
    stack.Close(socket);
  }
  EXPECT_EQ(others, 2);
  platform::SetBluetooth(nullptr);
}

}  // namespace
}  // namespace sim
