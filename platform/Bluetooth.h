// The Bluetooth services the program uses: is there a radio, which devices
// are around, and RFCOMM connections to a device's serial-port service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DateTime.h"

namespace platform {

// A 48-bit device address in the low bits; the most significant byte is the
// first one of the text form.
using BluetoothAddress = std::uint64_t;

// A connection handle; 0 is never a valid one.
using BtSocket = std::int32_t;

constexpr std::uint16_t kSerialPortServiceClass = 0x1101;
// Used when the device's SDP records name no serial-port channel.
constexpr std::int32_t kFallbackRfcommChannel = 1;
// Channel 0 asks Connect to look the serial-port channel up itself.
constexpr std::int32_t kLookUpRfcommChannel = 0;
constexpr std::uint32_t kInquiryUnitMs = 1280;  // one unit of the inquiry length

// One device reported by an inquiry.
struct BluetoothDeviceRecord {
  BluetoothAddress address = 0;
  std::string name;                 // UTF-8, as the device gave it
  std::uint32_t classOfDevice = 0;  // the 24-bit class of device as the device sends it
  TDateTime lastSeen = 0;           // 0: not known
  TDateTime lastUsed = 0;           // 0: not known
  bool connected = false;           // a baseband connection to it is up now
  bool remembered = false;          // the system has it stored
  bool authenticated = false;       // paired: the system holds a link key for it

  bool operator==(const BluetoothDeviceRecord&) const = default;
};

class Bluetooth {
 public:
  virtual ~Bluetooth() = default;

  // Whether a local radio is there and switched on.
  virtual bool RadioPresent() = 0;
  // Searches for devices for `units` × kInquiryUnitMs, blocking the calling
  // thread (the search runs on a thread of its own; nothing else of this
  // interface is used meanwhile). Gives every device heard, plus the devices
  // the system remembers. False when there is no radio or the search failed;
  // `devices` is then empty.
  virtual bool Inquire(std::uint32_t units, std::vector<BluetoothDeviceRecord>& devices) = 0;

  // An RFCOMM stream socket, not yet connected; 0 when none can be made.
  virtual BtSocket CreateRfcommSocket() = 0;
  // Connects to `channel` of the device; with kLookUpRfcommChannel the
  // channel of the device's serial-port service (SDP), else
  // kFallbackRfcommChannel. Blocks until connected or refused.
  virtual bool Connect(BtSocket socket, BluetoothAddress address, std::int32_t channel) = 0;
  // Waits at most `timeoutMs` for bytes and receives once: the number of
  // bytes received, 0 when the peer closed the connection, -1 on time-out or
  // error.
  virtual std::int32_t Receive(BtSocket socket, std::uint8_t* buffer, std::size_t size,
                               std::uint32_t timeoutMs) = 0;
  // One send: the bytes sent, or -1 on error (a dropped connection too).
  virtual std::int32_t Send(BtSocket socket, const std::uint8_t* buffer, std::size_t count) = 0;
  // Releases the socket; an unknown socket is ignored.
  virtual void Close(BtSocket socket) = 0;
};

// The Bluetooth stack every call goes through. Until one is installed this is
// BlueZ.
Bluetooth& TheBluetooth();
// Installs another implementation (the simulator, a test's); nullptr restores
// BlueZ. The caller keeps ownership and must outlive its use.
void SetBluetooth(Bluetooth* bluetooth);

}  // namespace platform
