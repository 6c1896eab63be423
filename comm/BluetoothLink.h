// The Bluetooth link to Gatel 2015 units: the RFCOMM connection object
// (BTSerialPortBinding) and the device search (TDeviceINQ, DeviceINQunit).
// Errors are kept as texts in the objects; nothing here shows a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bluetooth.h"
#include "platform/DateTime.h"

// The objects' error texts, as the callers compare and show them.
inline constexpr const char* kBtBadChannelText = "ChannelID should be a positive int value";
inline constexpr const char* kBtCannotCreateSocketText = "Cannot create socket";
inline constexpr const char* kBtCannotConnectText = "Cannot connect";
inline constexpr const char* kBtNoRadioText = "cannot find bluetooth RF device";
// The search itself failed on a radio that is there.
inline constexpr const char* kBtInquiryFailedText = "bluetooth device inquiry failed";

constexpr std::uint32_t kBtReadTimeoutMs = 300;  // each Read waits at most this long
constexpr std::uint32_t kBtInquiryUnits = 1;     // × 1.28 s
constexpr std::uint32_t kBtDeviceClassMask = 0x1FFC;
constexpr std::uint32_t kBtMajorClassMask = 0x1F00;
constexpr std::uint32_t kBtServiceClassShift = 13;
constexpr std::uint32_t kBtUncategorizedClass = 0x1F00;  // what a Gatel 2015 unit reports
constexpr std::size_t kBtMaxNameLength = 247;

// One device found by a search.
struct TDevice {
  std::string Address;  // FormatBluetoothAddress form
  std::string Name;
  std::int32_t Channel = 0;          // 0 after the search; the search run stores the channel to use
  platform::TDateTime LastSeen = 0;  // 0: not known
  platform::TDateTime LastUsed = 0;  // 0: not known
  bool Connected = false;
  bool Remembered = false;
  bool Authenticated = false;
  std::uint32_t DeviceClass = 0;     // class of device AND 0x1FFC
  std::uint32_t MajorClass = 0;      // class of device AND 0x1F00
  std::uint32_t ServiceClasses = 0;  // class of device >> 13

  bool operator==(const TDevice&) const = default;
};

// Most significant byte first, two upper-case hex digits each, ":" between.
std::string FormatBluetoothAddress(platform::BluetoothAddress address);
// The six ":"-separated fields, the first one into the most significant byte.
// A field that is not one or two hex digits, and a missing field, give 0.
platform::BluetoothAddress ParseBluetoothAddress(const std::string& text);

// Whether a local radio exists (and is switched on).
bool IsBluetoothRadioPresent();

class TDeviceINQ {
 public:
  // The device search: blocks for the inquiry time. Without a radio it sets
  // kBtNoRadioText and keeps the devices of the last search; when the search
  // fails it sets kBtInquiryFailedText and no device is left.
  void Inquire();
  // There is no channel lookup of its own: always -1 (Connect lets the stack
  // find the serial-port channel).
  std::int32_t FindChannel(const std::string& address) const;
  // The device of the last search with this address text, or nullptr.
  TDevice* FindDevice(const std::string& address);

  std::string ErrorText;         // empty when the last search worked
  std::vector<TDevice> Devices;  // the devices found by the last search
};

// An RFCOMM client connection to a device's serial-port service. Closed
// (Socket() 0) or connected; Close() may be called any number of times.
class BTSerialPortBinding {
 public:
  BTSerialPortBinding() = default;
  // Create.
  BTSerialPortBinding(const std::string& address, std::int32_t channel);
  // Destroy: closes the socket.
  ~BTSerialPortBinding();
  BTSerialPortBinding(const BTSerialPortBinding&) = delete;
  BTSerialPortBinding& operator=(const BTSerialPortBinding&) = delete;

  // Starts the object over for another device: closes an open socket, stores
  // the address and the channel, clears the error text. A channel below 1
  // sets kBtBadChannelText, yet the object can still connect: the channel is
  // kept but not used.
  void Create(const std::string& address, std::int32_t channel);
  // Closes an open socket, then connects to the device's serial-port service
  // (the stack looks the channel up). On failure the socket is 0 and the error
  // text says why; success leaves the error text as it was.
  void Connect();
  // Receives once, waiting at most kBtReadTimeoutMs: the bytes received, 0
  // when the device closed the connection, negative on time-out or error.
  // Not connected: kBtCannotConnectText and -1.
  std::int32_t Read(std::uint8_t* buffer, std::int32_t size);
  // One send: what the send gives. Not connected: kBtCannotConnectText and -1.
  std::int32_t Write(const std::uint8_t* buffer, std::int32_t length);
  void Close();

  const std::string& Address() const { return address_; }
  std::int32_t Channel() const { return channel_; }
  const std::string& ErrorText() const { return errorText_; }
  platform::BtSocket Socket() const { return socket_; }
  bool IsConnected() const { return socket_ != 0; }

 private:
  std::int32_t channel_ = 0;
  std::string address_;
  std::string errorText_;
  platform::BtSocket socket_ = 0;
};

// The main window holds the search object (BTInquiry) and the connection
// object (BTLink); the device routines (sending and reading packets,
// ConnectBluetooth) reach them through these accessors. The window installs
// its own objects with SetBluetoothObjects; until then, and after it installs
// nullptr, the accessors give a pair of built-in objects.
TDeviceINQ& BTInquiry();
BTSerialPortBinding& BTLink();
// The caller keeps ownership; each pointer may be nullptr.
void SetBluetoothObjects(TDeviceINQ* inquiry, BTSerialPortBinding* link);
