// Bluetooth on Linux: BlueZ's HCI library for the radio and the inquiry, SDP
// for the serial-port channel, RFCOMM sockets for the connection.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Bluetooth.h"

namespace platform {

// Where bluetoothd keeps what it knows about devices:
// <dir>/<adapter address>/<device address>/info.
inline constexpr const char* kBluezStorageDir = "/var/lib/bluetooth";

class BluezBluetooth : public Bluetooth {
 public:
  explicit BluezBluetooth(std::string storageDir = kBluezStorageDir);
  ~BluezBluetooth() override;
  BluezBluetooth(const BluezBluetooth&) = delete;
  BluezBluetooth& operator=(const BluezBluetooth&) = delete;

  bool RadioPresent() override;
  bool Inquire(std::uint32_t units, std::vector<BluetoothDeviceRecord>& devices) override;
  BtSocket CreateRfcommSocket() override;
  bool Connect(BtSocket socket, BluetoothAddress address, std::int32_t channel) override;
  std::int32_t Receive(BtSocket socket, std::uint8_t* buffer, std::size_t size,
                       std::uint32_t timeoutMs) override;
  std::int32_t Send(BtSocket socket, const std::uint8_t* buffer, std::size_t count) override;
  void Close(BtSocket socket) override;

 private:
  // The file descriptor behind a handle, -1 for an unknown handle.
  int Descriptor(BtSocket socket);

  std::string storageDir_;
  std::mutex mutex_;  // guards the handle table only, never held while blocking
  std::map<BtSocket, int> sockets_;
  BtSocket nextSocket_ = 1;
};

// The devices bluetoothd remembers for the adapter (its address in the
// "XX:XX:XX:XX:XX:XX" form), from the storage folder: name and class from
// [General], authenticated when a [LinkKey] is stored. A folder that is
// missing or not readable gives none.
std::vector<BluetoothDeviceRecord> ReadBluezStoredDevices(const std::string& storageDir,
                                                          const std::string& adapterAddress);

}  // namespace platform
