// A simulated Bluetooth radio: devices an inquiry finds (units and others),
// each with its serial-port service, and connections whose device end is an
// endpoint that plays the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bluetooth.h"

namespace sim {

// Classes of device for simulated devices that are not units.
constexpr std::uint32_t kSimPhoneClass = 0x5A020C;     // smartphone
constexpr std::uint32_t kSimComputerClass = 0x7A010C;  // laptop

// The device's end of its connection to the PC.
class SimBluetoothLink {
 public:
  bool IsOpen() const { return open_; }
  // The bytes become readable by the PC `delayMs` after now, never before
  // bytes sent earlier. Ignored while no connection is open.
  void Send(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs = 0);
  void SendText(const std::string& text, std::uint32_t delayMs = 0);
  // The device ends the connection at once: bytes already readable stay
  // readable, bytes still on their way are lost, then the PC reads 0.
  void Drop();

  // Bytes readable by the PC now.
  std::size_t Readable() const;
  // Bytes sent that have not become readable yet.
  std::size_t Pending() const;

 private:
  friend class SimBluetooth;
  friend class SimBluetoothDevice;

  struct Chunk {
    std::uint32_t readyAt;
    std::vector<std::uint8_t> bytes;
    std::size_t taken = 0;
  };
  void Open();
  void Reset();
  std::size_t Take(std::uint8_t* buffer, std::size_t size);
  // When the first chunk becomes readable; false when none waits.
  bool NextReadyAt(std::uint32_t& at) const;

  class SimBluetoothDevice* device_ = nullptr;
  std::uint32_t generation_ = 0;  // counts the connections, so an old socket sees its end
  bool open_ = false;
  std::deque<Chunk> chunks_;
};

// What a device does with a connection. Attach is called once, when the
// device is added; the other calls come for each connection.
class SimBluetoothEndpoint {
 public:
  virtual ~SimBluetoothEndpoint() = default;
  virtual void Attach(SimBluetoothLink& link) { link_ = &link; }
  virtual void OnConnect() {}
  // Bytes the PC sent, as one send delivered them.
  virtual void OnReceive(const std::uint8_t* data, std::size_t count) = 0;
  // The connection ended (either side); Send is ignored from now on.
  virtual void OnDisconnect() {}

 protected:
  SimBluetoothLink* link_ = nullptr;
};

class SimBluetoothDevice {
 public:
  enum class Fault {
    None,
    Refuse,     // every connection attempt fails
    DropAfter,  // the connection drops once the device took `value` bytes of it
  };

  SimBluetoothDevice(platform::BluetoothAddress address, std::string name,
                     std::uint32_t classOfDevice, std::shared_ptr<SimBluetoothEndpoint> endpoint);

  platform::BluetoothAddress Address() const { return record_.address; }
  // What an inquiry reports about the device.
  platform::BluetoothDeviceRecord& Record() { return record_; }
  SimBluetoothEndpoint* Endpoint() const { return endpoint_.get(); }
  SimBluetoothLink& Link() { return link_; }

  // The channel the serial-port SDP record names (0: the device has no such
  // record) and the channel that accepts connections (0: none does). Both 1
  // at first.
  void SetSdpChannel(std::int32_t channel) { sdpChannel_ = channel; }
  void SetListeningChannel(std::int32_t channel) { listeningChannel_ = channel; }
  std::int32_t SdpChannel() const { return sdpChannel_; }
  std::int32_t ListeningChannel() const { return listeningChannel_; }

  // Out of range: an inquiry does not hear it and connecting fails.
  void SetInRange(bool inRange) { inRange_ = inRange; }
  bool InRange() const { return inRange_; }

  void SetFault(Fault fault, std::uint32_t value = 0);
  Fault CurrentFault() const { return fault_; }

  // Connection attempts that reached the device, and the channel of the last
  // one (0 before the first).
  std::uint32_t ConnectAttempts() const { return connectAttempts_; }
  std::int32_t LastChannel() const { return lastChannel_; }
  bool IsConnected() const { return link_.IsOpen(); }

  // Everything the PC sent, and the same split by send call, across
  // connections.
  const std::vector<std::uint8_t>& Received() const { return received_; }
  const std::vector<std::vector<std::uint8_t>>& Sends() const { return sends_; }
  std::string ReceivedText() const;
  void ClearReceived();

 private:
  friend class SimBluetooth;
  friend class SimBluetoothLink;

  void Disconnect();

  platform::BluetoothDeviceRecord record_;
  std::shared_ptr<SimBluetoothEndpoint> endpoint_;
  SimBluetoothLink link_;
  std::int32_t sdpChannel_ = 1;
  std::int32_t listeningChannel_ = 1;
  bool inRange_ = true;
  Fault fault_ = Fault::None;
  std::uint32_t faultValue_ = 0;
  std::uint32_t connectAttempts_ = 0;
  std::int32_t lastChannel_ = 0;
  std::size_t takenThisConnection_ = 0;
  std::vector<std::uint8_t> received_;
  std::vector<std::vector<std::uint8_t>> sends_;
};

class SimBluetooth : public platform::Bluetooth {
 public:
  SimBluetooth() = default;
  SimBluetooth(const SimBluetooth&) = delete;
  SimBluetooth& operator=(const SimBluetooth&) = delete;

  // The radio is there at first. Without it an inquiry fails and every
  // connection attempt fails.
  void SetRadioPresent(bool present) { radioPresent_ = present; }
  // The next `times` inquiries fail on a radio that is there (-1: all).
  void FailInquiry(int times = 1) { failInquiries_ = times; }
  // The next `times` sockets cannot be made (-1: none can).
  void FailSocketCreation(int times = 1) { failSockets_ = times; }
  // An inquiry blocks its thread for its units × `ms` (platform::Sleep). 0 at
  // first, so that a test's virtual clock is never touched from the search
  // thread.
  void SetInquiryUnitMs(std::uint32_t ms) { inquiryUnitMs_ = ms; }

  // A device is reported by an inquiry after the devices added before it.
  // The address must not be in use already.
  SimBluetoothDevice& AddDevice(platform::BluetoothAddress address, std::string name,
                                std::uint32_t classOfDevice,
                                std::shared_ptr<SimBluetoothEndpoint> endpoint = nullptr);
  SimBluetoothDevice* DeviceAt(platform::BluetoothAddress address);

  std::uint32_t Inquiries() const { return inquiries_; }
  // The units of the last inquiry.
  std::uint32_t LastInquiryUnits() const { return lastInquiryUnits_; }
  // Sockets made and not closed yet.
  std::size_t OpenSockets() const { return sockets_.size(); }

  bool RadioPresent() override;
  bool Inquire(std::uint32_t units, std::vector<platform::BluetoothDeviceRecord>& devices) override;
  platform::BtSocket CreateRfcommSocket() override;
  bool Connect(platform::BtSocket socket, platform::BluetoothAddress address,
               std::int32_t channel) override;
  std::int32_t Receive(platform::BtSocket socket, std::uint8_t* buffer, std::size_t size,
                       std::uint32_t timeoutMs) override;
  std::int32_t Send(platform::BtSocket socket, const std::uint8_t* buffer,
                    std::size_t count) override;
  void Close(platform::BtSocket socket) override;

 private:
  struct SocketState {
    SimBluetoothDevice* device = nullptr;  // set once connected
    std::uint32_t generation = 0;          // of the device's connection it holds
  };
  static bool Consume(int& counter);

  std::vector<std::unique_ptr<SimBluetoothDevice>> devices_;
  std::map<platform::BtSocket, SocketState> sockets_;
  platform::BtSocket nextSocket_ = 1;
  bool radioPresent_ = true;
  int failInquiries_ = 0;
  int failSockets_ = 0;
  std::uint32_t inquiryUnitMs_ = 0;
  std::uint32_t inquiries_ = 0;
  std::uint32_t lastInquiryUnits_ = 0;
};

// Installs a simulated radio as the program's Bluetooth stack for the
// lifetime of the object; BlueZ is back afterwards.
class ScopedSimBluetooth {
 public:
  ScopedSimBluetooth();
  ~ScopedSimBluetooth();
  ScopedSimBluetooth(const ScopedSimBluetooth&) = delete;
  ScopedSimBluetooth& operator=(const ScopedSimBluetooth&) = delete;

  SimBluetooth& Radio() { return radio_; }
  SimBluetooth* operator->() { return &radio_; }

 private:
  SimBluetooth radio_;
};

}  // namespace sim
