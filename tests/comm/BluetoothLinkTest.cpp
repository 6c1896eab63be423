/*
 * Tests the Bluetooth serial link and the device inquiry against a simulated radio driven by a
 * virtual clock. The fixture installs the clock and the radio, then registers one unit at kUnit
 * whose EchoEndpoint answers each write with "ok:" plus the received text. Each test therefore
 * starts with one discoverable unit. The tests cover converting addresses to and from text, how
 * inquiry fills TDevice records, which channel Connect really uses and the error texts left after
 * failures. They also cover the read wait of kBtReadTimeoutMs and how BTInquiry and BTLink reach
 * whatever objects SetBluetoothObjects installed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/BluetoothLink.h"
#include "platform/VirtualClock.h"
#include "sim/SimBluetooth.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The same address as kUnit in text form; results of the link code are compared with this text,
// while the simulated radio registers the device by the number.
constexpr const char* kUnitAddress = "00:1F:00:A1:B2:C3";
// Numeric form of kUnitAddress, with the first text field in the most significant of the six
// bytes.
constexpr platform::BluetoothAddress kUnit = 0x001F00A1B2C3;

// Answers every send with "ok:" and what it got, and counts connections.
class EchoEndpoint : public sim::SimBluetoothEndpoint {
 public:
  // Counted so tests can prove a second Connect or a Close really ended the previous connection.
  void OnConnect() override { ++connects; }
  void OnReceive(const std::uint8_t* data, std::size_t count) override {
    // The answer goes back over the simulated link after answerDelayMs, so a test can place the
    // reply before or after the link's read timeout.
    link_->SendText("ok:" + std::string(data, data + count), answerDelayMs);
  }
  void OnDisconnect() override { ++disconnects; }

  // Set by a test before it writes; WriteSendsOnceAndReadWaitsAtMost300Ms uses 250 and
  // kBtReadTimeoutMs + 1 to land on either side of the timeout.
  std::uint32_t answerDelayMs = 0;
  int connects = 0;
  int disconnects = 0;
};

TEST(BluetoothAddressTest, TextFormIsMostSignificantByteFirst) {
  const platform::BluetoothAddress address = ParseBluetoothAddress("00:11:22:33:44:55");
  Bytes memoryOrder;
  // Bytes are taken least significant first: for "00:11:22:33:44:55" the value is 0x001122334455,
  // so byte 0 is 0x55 and the first text field ends up in the highest byte.
  for (int i = 0; i < 6; ++i) memoryOrder.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
  EXPECT_EQ(memoryOrder, (Bytes{0x55, 0x44, 0x33, 0x22, 0x11, 0x00}));
  EXPECT_EQ(FormatBluetoothAddress(address), "00:11:22:33:44:55");
  EXPECT_EQ(FormatBluetoothAddress(0xF099B60A0B0C), "F0:99:B6:0A:0B:0C");
}

// Each colon-separated field is read as hex. A field that is not hex ("zz") or is longer than a
// byte ("123") gives 0 in its place, an empty or missing field gives 0, a seventh field is
// ignored, and "" gives 0.
TEST(BluetoothAddressTest, ParsingTakesEachFieldAsHexAndZeroForWhatIsNot) {
  const struct {
    const char* text;
    platform::BluetoothAddress address;
  } cases[] = {
      {"f0:99:b6:0a:0b:0c", 0xF099B60A0B0C},  // lower case is hex as well
      {"1:2:3:4:5:6", 0x010203040506},          {"zz:11:22:33:44:55", 0x001122334455},
      {"123:11:22:33:44:55", 0x001122334455},                                  // more than a byte
      {"AA::BB:CC:DD:EE", 0xAA00BBCCDDEE},      {"AA:BB:CC", 0xAABBCC000000},  // missing fields
      {"AA:BB:CC:DD:EE:FF:11", 0xAABBCCDDEEFF}, {"", 0},
  };
  // The streamed text names the failing case, because the expected values alone do not show which
  // input went wrong.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseBluetoothAddress(c.text), c.address) << c.text;
  }
}

class BluetoothLinkTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so radio and endpoint already exist when unit is bound
  // here; moving unit above them would use them before they are constructed.
  BluetoothLinkTest() : unit(radio->AddDevice(kUnit, "Gatel 2015", 0x001F00, endpoint)) {}

  // The buffer is sized to the request and then trimmed to what Read returned. A zero or negative
  // result gives an empty string, so callers check the out-parameter to tell a closed link from a
  // timeout.
  std::string ReadText(BTSerialPortBinding& link, std::int32_t size, std::int32_t& result) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    result = link.Read(reinterpret_cast<std::uint8_t*>(buffer.data()), size);
    buffer.resize(result > 0 ? static_cast<std::size_t>(result) : 0);
    return buffer;
  }
  // Returns Write's own count, for example 2 for "hi" or -1 on an object that never connected.
  std::int32_t WriteText(BTSerialPortBinding& link, const std::string& text) {
    return link.Write(reinterpret_cast<const std::uint8_t*>(text.data()),
                      static_cast<std::int32_t>(text.size()));
  }

  // Declared first so the virtual clock exists before the radio and is torn down after it.
  platform::ScopedVirtualClock clock;
  sim::ScopedSimBluetooth radio;
  std::shared_ptr<EchoEndpoint> endpoint = std::make_shared<EchoEndpoint>();
  sim::SimBluetoothDevice& unit;
};

TEST_F(BluetoothLinkTest, RadioPresenceFollowsTheStack) {
  EXPECT_TRUE(IsBluetoothRadioPresent());
  radio->SetRadioPresent(false);
  EXPECT_FALSE(IsBluetoothRadioPresent());
}

// Devices come back in the order they were added, so the fixture unit is at index 0 and the phone
// at index 1. A successful search clears the old ErrorText.
TEST_F(BluetoothLinkTest, InquiryFillsTheDevicesWithAddressTextsAndClasses) {
  auto& phone = radio->AddDevice(0x5C0A3E112233, "Telefon", sim::kSimPhoneClass);
  phone.Record().connected = true;
  phone.Record().remembered = true;
  phone.Record().authenticated = true;
  phone.Record().lastSeen = 45000.5;
  phone.Record().lastUsed = 44999.25;

  TDeviceINQ inquiry;
  inquiry.ErrorText = "old";
  inquiry.Inquire();
  EXPECT_EQ(inquiry.ErrorText, "");
  EXPECT_EQ(radio->LastInquiryUnits(), 1u);
  ASSERT_EQ(inquiry.Devices.size(), 2u);

  const TDevice& gatel = inquiry.Devices[0];
  EXPECT_EQ(gatel.Address, kUnitAddress);
  EXPECT_EQ(gatel.Name, "Gatel 2015");
  // Inquiry does not look up channels, so every device reports channel 0.
  EXPECT_EQ(gatel.Channel, 0);
  EXPECT_EQ(gatel.DeviceClass, kBtUncategorizedClass);
  EXPECT_EQ(gatel.MajorClass, kBtUncategorizedClass);
  EXPECT_EQ(gatel.ServiceClasses, 0u);
  EXPECT_FALSE(gatel.Connected || gatel.Remembered || gatel.Authenticated);

  const TDevice& other = inquiry.Devices[1];
  EXPECT_EQ(other.Address, "5C:0A:3E:11:22:33");
  // The service bits are the class shifted right by 13 (0x5A020C >> 13 = 0x2D0). The device class
  // keeps the low 13 bits (0x020C), and the major class keeps only bits 8 to 12 (0x0200).
  EXPECT_EQ(other.DeviceClass, 0x020Cu);  // 0x5A020C: phone, smartphone
  EXPECT_EQ(other.MajorClass, 0x0200u);
  EXPECT_EQ(other.ServiceClasses, 0x2D0u);
  EXPECT_TRUE(other.Connected && other.Remembered && other.Authenticated);
  EXPECT_EQ(other.LastSeen, 45000.5);
  EXPECT_EQ(other.LastUsed, 44999.25);
}

// Names are limited to 247 bytes. The cut moves back to a character boundary, so the two-byte
// letter is dropped whole rather than split, while the plain-ASCII name loses only its last byte.
TEST_F(BluetoothLinkTest, InquiryCutsLongNamesWithoutSplittingACharacter) {
  // 246 ASCII bytes and a two-byte letter: 248 bytes, one too many.
  radio->AddDevice(0x010203040506, std::string(246, 'n') + "č", 0x001F00);
  radio->AddDevice(0x010203040507, std::string(247, 'n') + "x", 0x001F00);
  TDeviceINQ inquiry;
  inquiry.Inquire();
  ASSERT_EQ(inquiry.Devices.size(), 3u);
  // Index 0 is the fixture's own unit, so the two added devices are at 1 and 2.
  EXPECT_EQ(inquiry.Devices[1].Name, std::string(246, 'n'));
  EXPECT_EQ(inquiry.Devices[2].Name, std::string(247, 'n'));
}

// Without a radio, Inquire sets its error text but leaves Devices as the last search filled it,
// and no search reaches the radio at all.
TEST_F(BluetoothLinkTest, WithoutARadioTheDevicesOfTheLastSearchStay) {
  TDeviceINQ inquiry;
  inquiry.Inquire();
  ASSERT_EQ(inquiry.Devices.size(), 1u);
  radio->SetRadioPresent(false);
  inquiry.Inquire();
  EXPECT_EQ(inquiry.ErrorText, "cannot find bluetooth RF device");
  ASSERT_EQ(inquiry.Devices.size(), 1u);
  EXPECT_EQ(inquiry.Devices[0].Address, kUnitAddress);
  EXPECT_EQ(radio->Inquiries(), 1u) << "no search without a radio";
}

// A search that fails, unlike a missing radio, empties Devices, so FindDevice can no longer return
// a stale record.
TEST_F(BluetoothLinkTest, AFailedSearchLeavesNoDeviceToConnectTo) {
  TDeviceINQ inquiry;
  inquiry.Inquire();
  radio->FailInquiry();
  inquiry.Inquire();
  EXPECT_EQ(inquiry.ErrorText, kBtInquiryFailedText);
  EXPECT_TRUE(inquiry.Devices.empty());
  EXPECT_EQ(inquiry.FindDevice(kUnitAddress), nullptr);
}

// FindDevice compares the address text exactly and is case-sensitive, and it returns a pointer
// into Devices. FindChannel gives -1 because inquiry never fills channels.
TEST_F(BluetoothLinkTest, DevicesAreFoundByAddressTextButChannelsAreNotLookedUp) {
  TDeviceINQ inquiry;
  inquiry.Inquire();
  TDevice* device = inquiry.FindDevice(kUnitAddress);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device, &inquiry.Devices[0]);
  EXPECT_EQ(inquiry.FindDevice("00:1f:00:a1:b2:c3"), nullptr);
  EXPECT_EQ(inquiry.FindChannel(kUnitAddress), -1);
}

// The constructor only stores the address and channel (Socket stays 0). Connect then uses the
// channel from the unit's SDP record, 4, not the 7 it was given.
TEST_F(BluetoothLinkTest, ConnectReachesTheSerialPortServiceWhateverTheChannelGiven) {
  unit.SetSdpChannel(4);
  unit.SetListeningChannel(4);
  BTSerialPortBinding link(kUnitAddress, 7);
  EXPECT_EQ(link.Address(), kUnitAddress);
  EXPECT_EQ(link.Channel(), 7);
  EXPECT_EQ(link.Socket(), 0);
  link.Connect();
  EXPECT_TRUE(link.IsConnected());
  EXPECT_EQ(link.ErrorText(), "");
  EXPECT_EQ(unit.LastChannel(), 4);
  EXPECT_EQ(endpoint->connects, 1);
}

// When the SDP record gives channel 0, Connect uses channel 1 rather than the 3 it was given.
TEST_F(BluetoothLinkTest, ConnectFallsBackToChannelOneWithoutAnSdpRecord) {
  unit.SetSdpChannel(0);
  BTSerialPortBinding link(kUnitAddress, 3);
  link.Connect();
  EXPECT_TRUE(link.IsConnected());
  EXPECT_EQ(unit.LastChannel(), 1);
}

// The constructor checks the channel and stores an error text, but Connect ignores the stored
// channel and still succeeds.
TEST_F(BluetoothLinkTest, ABadChannelIsReportedButDoesNotStopTheConnection) {
  BTSerialPortBinding link(kUnitAddress, 0);
  EXPECT_EQ(link.ErrorText(), "ChannelID should be a positive int value");
  EXPECT_EQ(link.Socket(), 0);
  link.Connect();
  EXPECT_TRUE(link.IsConnected());
  EXPECT_EQ(WriteText(link, "hi"), 2);
  EXPECT_EQ(unit.ReceivedText(), "hi");
}

// After a refusal, the socket that was created is closed again and Socket returns to 0. Later
// reads and writes fail with -1 and nothing reaches the unit.
TEST_F(BluetoothLinkTest, ARefusedConnectionLeavesTheObjectClosed) {
  unit.SetFault(sim::SimBluetoothDevice::Fault::Refuse);
  BTSerialPortBinding link(kUnitAddress, 1);
  link.Connect();
  EXPECT_EQ(link.Socket(), 0);
  EXPECT_EQ(link.ErrorText(), "Cannot connect");
  EXPECT_EQ(radio->OpenSockets(), 0u) << "the failed socket is closed";
  std::int32_t result = 0;
  EXPECT_EQ(WriteText(link, "x"), -1);
  ReadText(link, 4, result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(unit.ReceivedText(), "");
}

// "11:22:33:44:55:66" parses but no device has it; the other two texts parse to an address no
// device has. All three end with the same cannot-connect text and no socket.
TEST_F(BluetoothLinkTest, AnUnknownOrUnparsableAddressCannotConnect) {
  for (const char* address : {"11:22:33:44:55:66", "no address", ""}) {
    BTSerialPortBinding link(address, 1);
    link.Connect();
    EXPECT_EQ(link.Socket(), 0) << address;
    EXPECT_EQ(link.ErrorText(), kBtCannotConnectText) << address;
  }
}

// When socket creation fails, Connect stops before any connection attempt reaches the unit.
TEST_F(BluetoothLinkTest, NoSocketMeansCannotCreateSocket) {
  radio->FailSocketCreation();
  BTSerialPortBinding link(kUnitAddress, 1);
  link.Connect();
  EXPECT_EQ(link.Socket(), 0);
  EXPECT_EQ(link.ErrorText(), "Cannot create socket");
  EXPECT_EQ(unit.ConnectAttempts(), 0u);
}

TEST_F(BluetoothLinkTest, ReadAndWriteOnAClosedObjectSayCannotConnect) {
  BTSerialPortBinding link(kUnitAddress, 1);
  std::int32_t result = 0;
  ReadText(link, 8, result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(link.ErrorText(), "Cannot connect");

  // A second object is used so that the error text left by the read cannot satisfy the write's
  // check.
  BTSerialPortBinding other(kUnitAddress, 1);
  EXPECT_EQ(WriteText(other, "x"), -1);
  EXPECT_EQ(other.ErrorText(), "Cannot connect");
}

// Write sends the whole text in one send. The echo "ok:Message:01\r\n" is 15 bytes: the first read
// of 7 waits the 250 ms delay, and the next read returns the remaining 8 bytes.
TEST_F(BluetoothLinkTest, WriteSendsOnceAndReadWaitsAtMost300Ms) {
  BTSerialPortBinding link(kUnitAddress, 1);
  link.Connect();
  endpoint->answerDelayMs = 250;
  EXPECT_EQ(WriteText(link, "Message:01\r\n"), 12);
  ASSERT_EQ(unit.Sends().size(), 1u);

  std::int32_t result = 0;
  std::uint32_t start = clock->Now();
  EXPECT_EQ(ReadText(link, 7, result), "ok:Mess");
  EXPECT_EQ(clock->Now() - start, 250u);
  EXPECT_EQ(ReadText(link, 64, result), "age:01\r\n");

  // With nothing pending, the read waits exactly kBtReadTimeoutMs and returns a negative result.
  start = clock->Now();
  ReadText(link, 64, result);
  EXPECT_LT(result, 0);
  EXPECT_EQ(clock->Now() - start, kBtReadTimeoutMs);

  // The answer lands 1 ms after the timeout, so the first read gives up and the next read, which
  // waits again, receives it.
  endpoint->answerDelayMs = kBtReadTimeoutMs + 1;
  WriteText(link, "x");
  ReadText(link, 64, result);
  EXPECT_LT(result, 0) << "an answer after 300 ms is not waited for";
  EXPECT_EQ(ReadText(link, 64, result), "ok:x");
}

TEST_F(BluetoothLinkTest, ADroppedConnectionReadsZeroAndWritesFail) {
  BTSerialPortBinding link(kUnitAddress, 1);
  link.Connect();
  // The remote end drops the connection; the object itself is not told.
  unit.Link().Drop();
  std::int32_t result = 1;
  ReadText(link, 8, result);
  EXPECT_EQ(result, 0);
  EXPECT_LT(WriteText(link, "x"), 0);
  // IsConnected reflects only whether the socket is open, not the state of the remote end.
  EXPECT_TRUE(link.IsConnected()) << "the object finds out only by its results";
  link.Close();
  EXPECT_FALSE(link.IsConnected());
}

// A second Connect first closes the open socket. The endpoint sees two connects and one
// disconnect, and only one socket is left open.
TEST_F(BluetoothLinkTest, ConnectAndCreateCloseAnOpenSocketFirst) {
  BTSerialPortBinding link(kUnitAddress, 1);
  link.Connect();
  link.Connect();
  EXPECT_TRUE(link.IsConnected());
  EXPECT_EQ(endpoint->connects, 2);
  EXPECT_EQ(endpoint->disconnects, 1);
  EXPECT_EQ(radio->OpenSockets(), 1u);

  WriteText(link, "x");
  // Create closes the open socket, resets Socket to 0 and stores the new channel without
  // connecting.
  link.Create(kUnitAddress, 2);
  EXPECT_EQ(link.Socket(), 0);
  EXPECT_EQ(endpoint->disconnects, 2);
  EXPECT_EQ(radio->OpenSockets(), 0u);
  EXPECT_EQ(link.Channel(), 2);

  // Create also starts the error text over.
  link.Create(kUnitAddress, -1);
  // A negative channel is rejected the same way 0 was in the constructor.
  EXPECT_EQ(link.ErrorText(), kBtBadChannelText);
  link.Create(kUnitAddress, 1);
  EXPECT_EQ(link.ErrorText(), "");
}

TEST_F(BluetoothLinkTest, CloseMayBeRepeatedAndDestroyCloses) {
  {
    BTSerialPortBinding link(kUnitAddress, 1);
    link.Connect();
    link.Close();
    link.Close();
    // The second Close finds no socket and causes no further disconnect.
    EXPECT_EQ(endpoint->disconnects, 1);
    link.Connect();
  }
  // The destructor closed the socket opened by the second Connect.
  EXPECT_EQ(endpoint->disconnects, 2);
  EXPECT_EQ(radio->OpenSockets(), 0u);
}

// BTInquiry and BTLink return the installed objects while they are set. Passing nullptr for both
// brings back the built-in ones whose addresses were taken first.
TEST_F(BluetoothLinkTest, TheRoutinesReachTheObjectsTheMainWindowInstalled) {
  TDeviceINQ* builtInInquiry = &BTInquiry();
  BTSerialPortBinding* builtInLink = &BTLink();
  TDeviceINQ inquiry;
  BTSerialPortBinding link;
  SetBluetoothObjects(&inquiry, &link);
  EXPECT_EQ(&BTInquiry(), &inquiry);
  EXPECT_EQ(&BTLink(), &link);

  BTInquiry().Inquire();
  EXPECT_EQ(inquiry.Devices.size(), 1u);
  BTLink().Create(kUnitAddress, 1);
  BTLink().Connect();
  EXPECT_TRUE(link.IsConnected());
  link.Close();

  // Restored here so later tests again use the built-in objects and not these locals, which go out
  // of scope at the end of the test.
  SetBluetoothObjects(nullptr, nullptr);
  EXPECT_EQ(&BTInquiry(), builtInInquiry);
  EXPECT_EQ(&BTLink(), builtInLink);
}

}  // namespace
