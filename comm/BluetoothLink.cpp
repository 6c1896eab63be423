/*
 * Bluetooth helpers built on platform::TheBluetooth(). Addresses convert between a 48-bit value
 * and six colon-separated hex bytes. The device search turns the platform's device records into
 * TDevice entries. BTSerialPortBinding wraps one RFCOMM socket whose handle is 0 while closed;
 * Connect and Close call NoteLinkChanged. BTInquiry and BTLink return the objects installed by
 * SetBluetoothObjects, or built-in ones when none are installed.
 */
#include "BluetoothLink.h"

#include <limits>

#include "comm/DirectLinkUnit.h"
#include "platform/Utf8.h"

namespace {

// These stay null until SetBluetoothObjects installs objects, and while they are null the
// accessors use static built-in objects.
TDeviceINQ* g_inquiry = nullptr;
BTSerialPortBinding* g_link = nullptr;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::uint8_t ParseAddressField(const std::string& field) {
  // An empty field, a field longer than two characters, or any non-hex character yields 0, the
  // same value as "00". For example, "1F" gives 1·16+15 = 31.
  if (field.empty() || field.size() > 2) return 0;
  int value = 0;
  for (char c : field) {
    const int digit = HexDigit(c);
    if (digit < 0) return 0;
    value = value * 16 + digit;
  }
  return static_cast<std::uint8_t>(value);
}

TDevice DeviceFromRecord(const platform::BluetoothDeviceRecord& record) {
  TDevice device;
  device.Address = FormatBluetoothAddress(record.address);
  // Channel stays 0 here, as set by TDevice's initializer.
  device.Name = std::string(platform::Utf8Prefix(record.name, kBtMaxNameLength));
  device.LastSeen = record.lastSeen;
  device.LastUsed = record.lastUsed;
  device.Connected = record.connected;
  device.Remembered = record.remembered;
  device.Authenticated = record.authenticated;
  // For example, class 0x5A020C gives DeviceClass 0x020C, MajorClass 0x0200 and ServiceClasses
  // 0x2D0.
  device.DeviceClass = record.classOfDevice & kBtDeviceClassMask;
  device.MajorClass = record.classOfDevice & kBtMajorClassMask;
  device.ServiceClasses = record.classOfDevice >> kBtServiceClassShift;
  return device;
}

}  // namespace

std::string FormatBluetoothAddress(platform::BluetoothAddress address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Bytes are emitted from bits 47–40 down to bits 7–0.
  for (int i = 5; i >= 0; --i) {
    const auto byte = static_cast<std::uint8_t>(address >> (8 * i));
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
    if (i > 0) text += ':';
  }
  return text;
}

platform::BluetoothAddress ParseBluetoothAddress(const std::string& text) {
  platform::BluetoothAddress address = 0;
  std::size_t start = 0;
  for (int field = 0; field < 6; ++field) {
    std::uint8_t value = 0;
    // Once start passes the end of the text, the remaining fields are 0. For example, "12:34"
    // parses to 0x123400000000.
    if (start <= text.size()) {
      std::size_t end = text.find(':', start);
      if (end == std::string::npos) end = text.size();
      value = ParseAddressField(text.substr(start, end - start));
      start = end + 1;
    }
    address = (address << 8) | value;
  }
  return address;
}

bool IsBluetoothRadioPresent() {
  return platform::TheBluetooth().RadioPresent();
}

void TDeviceINQ::Inquire() {
  ErrorText.clear();
  platform::Bluetooth& bluetooth = platform::TheBluetooth();
  if (!bluetooth.RadioPresent()) {
    ErrorText = kBtNoRadioText;
    return;
  }
  std::vector<platform::BluetoothDeviceRecord> found;
  const bool searched = bluetooth.Inquire(kBtInquiryUnits, found);
  // The list is cleared only after the radio check, so with no radio the previous results remain.
  // It is cleared before the failure check, so a failed search leaves an empty list.
  Devices.clear();
  if (!searched) {
    ErrorText = kBtInquiryFailedText;
    return;
  }
  for (const platform::BluetoothDeviceRecord& record : found) {
    Devices.push_back(DeviceFromRecord(record));
  }
}

std::int32_t TDeviceINQ::FindChannel(const std::string& /*address*/) const {
  return -1;
}

TDevice* TDeviceINQ::FindDevice(const std::string& address) {
  for (TDevice& device : Devices) {
    if (device.Address == address) return &device;
  }
  return nullptr;
}

BTSerialPortBinding::BTSerialPortBinding(const std::string& address, std::int32_t channel) {
  Create(address, channel);
}

BTSerialPortBinding::~BTSerialPortBinding() {
  Close();
}

void BTSerialPortBinding::Create(const std::string& address, std::int32_t channel) {
  Close();
  address_ = address;
  channel_ = channel;
  errorText_.clear();
  // Only the error text is set. The address and channel are still stored.
  if (channel < 1) errorText_ = kBtBadChannelText;
}

void BTSerialPortBinding::Connect() {
  Close();
  // NoteLinkChanged fires here even when Close found nothing open, and Close fires it again when
  // it does close a socket.
  NoteLinkChanged();
  platform::Bluetooth& bluetooth = platform::TheBluetooth();
  socket_ = bluetooth.CreateRfcommSocket();
  if (socket_ == 0) {
    errorText_ = kBtCannotCreateSocketText;
    return;
  }
  if (!bluetooth.Connect(socket_, ParseBluetoothAddress(address_),
                         platform::kLookUpRfcommChannel)) {
    bluetooth.Close(socket_);
    socket_ = 0;
    errorText_ = kBtCannotConnectText;
  }
}

std::int32_t BTSerialPortBinding::Read(std::uint8_t* buffer, std::int32_t size) {
  if (socket_ == 0) {
    errorText_ = kBtCannotConnectText;
    return -1;
  }
  // A non-positive size returns -1 without calling Receive.
  if (size <= 0) return -1;
  return platform::TheBluetooth().Receive(socket_, buffer, static_cast<std::size_t>(size),
                                          kBtReadTimeoutMs);
}

std::int32_t BTSerialPortBinding::Write(const std::uint8_t* buffer, std::int32_t length) {
  if (socket_ == 0) {
    errorText_ = kBtCannotConnectText;
    return -1;
  }
  // A zero length is still passed to Send; only a negative length is refused.
  if (length < 0) return -1;
  return platform::TheBluetooth().Send(socket_, buffer, static_cast<std::size_t>(length));
}

void BTSerialPortBinding::Close() {
  if (socket_ == 0) return;
  platform::TheBluetooth().Close(socket_);
  socket_ = 0;
  NoteLinkChanged();
}

TDeviceINQ& BTInquiry() {
  static TDeviceINQ builtIn;
  // Each built-in object is created on the first call and lives until the program ends.
  return g_inquiry ? *g_inquiry : builtIn;
}

BTSerialPortBinding& BTLink() {
  static BTSerialPortBinding builtIn;
  return g_link ? *g_link : builtIn;
}

void SetBluetoothObjects(TDeviceINQ* inquiry, BTSerialPortBinding* link) {
  g_inquiry = inquiry;
  g_link = link;
}
