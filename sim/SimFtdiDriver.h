// A simulated FTDI device list: devices with a USB description and a location
// id, each wired to an endpoint that plays the device's part of a protocol.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FtdiDriver.h"

namespace sim {

// The device's receive queue towards the PC. Bytes become readable at a time
// of their own; chunks come out in order of that time (in order of sending
// when equal), so a reply sent now overtakes bytes promised for later.
class SimPort {
 public:
  // Bytes become readable by the PC `delayMs` after now. `stream` tags them so
  // that a device can take back what it has not delivered yet.
  void Send(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs = 0,
            std::uint32_t stream = 0);
  // Drops the bytes of `stream` that are not readable yet.
  void CancelPending(std::uint32_t stream);
  // True while bytes of `stream` are still to become readable.
  bool HasPending(std::uint32_t stream) const;

  std::size_t Readable() const;
  std::size_t Take(std::uint8_t* buffer, std::size_t count);
  // What a receive purge does: readable bytes are gone, later ones still come.
  void DiscardReadable();
  void Clear() { chunks_.clear(); }

 private:
  struct Chunk {
    std::uint32_t readyAt;
    std::uint32_t stream;
    std::vector<std::uint8_t> bytes;
    std::size_t taken = 0;
  };
  bool IsReady(const Chunk& chunk, std::uint32_t now) const;
  std::deque<Chunk> chunks_;
};

// What a device does with the bytes the PC writes to it.
class SimEndpoint {
 public:
  virtual ~SimEndpoint() = default;
  // The port to send bytes back through.
  virtual void Attach(SimPort& port) { port_ = &port; }
  virtual void OnWrite(const std::uint8_t* data, std::size_t count) = 0;
  virtual void OnPurge(std::uint32_t /*mask*/) {}
  // The PC looks at what the device sent (a read or a status query): a device
  // with events of its own in time sends what has fallen due.
  virtual void OnPoll() {}

 protected:
  SimPort* port_ = nullptr;
};

// Every call of the driver interface, for injected failures.
enum class SimCall {
  CountDevices,
  DescriptionByIndex,
  LocationByIndex,
  OpenByLocation,
  Close,
  Read,
  Write,
  SetBaudRate,
  SetDataCharacteristics,
  SetFlowControl,
  Purge,
  SetTimeouts,
  GetStatus,
};
constexpr std::size_t kSimCallCount = static_cast<std::size_t>(SimCall::GetStatus) + 1;

class SimFtdiDevice {
 public:
  SimFtdiDevice(std::string description, std::uint32_t location,
                std::shared_ptr<SimEndpoint> endpoint);

  const std::string& Description() const { return description_; }
  std::uint32_t Location() const { return location_; }
  SimEndpoint* Endpoint() const { return endpoint_.get(); }
  SimPort& Port() { return port_; }
  bool IsPlugged() const { return plugged_; }
  bool IsOpen() const { return open_; }

  // The line settings of the open (or last opened) handle.
  std::uint32_t BaudRate() const { return baud_; }
  std::uint8_t DataBits() const { return bits_; }
  std::uint8_t StopBits() const { return stopBits_; }
  std::uint8_t Parity() const { return parity_; }
  std::uint16_t FlowControl() const { return flow_; }
  std::uint8_t Xon() const { return xon_; }
  std::uint8_t Xoff() const { return xoff_; }
  std::uint32_t ReadTimeoutMs() const { return readTimeoutMs_; }
  std::uint32_t WriteTimeoutMs() const { return writeTimeoutMs_; }
  std::size_t PurgeCount() const { return purges_.size(); }
  // The mask of every purge, in order.
  const std::vector<std::uint32_t>& Purges() const { return purges_; }

  // Everything the PC wrote, and the same split by write call.
  const std::vector<std::uint8_t>& Written() const { return written_; }
  const std::vector<std::vector<std::uint8_t>>& Writes() const { return writes_; }
  void ClearWritten();

 private:
  friend class SimFtdiDriver;

  std::string description_;
  std::uint32_t location_;
  std::shared_ptr<SimEndpoint> endpoint_;
  SimPort port_;
  bool plugged_ = true;
  bool open_ = false;
  std::uint32_t baud_ = 0;
  std::uint8_t bits_ = 0;
  std::uint8_t stopBits_ = 0;
  std::uint8_t parity_ = 0;
  std::uint16_t flow_ = 0;
  std::uint8_t xon_ = 0;
  std::uint8_t xoff_ = 0;
  std::uint32_t readTimeoutMs_ = 0;
  std::uint32_t writeTimeoutMs_ = 0;
  std::vector<std::uint32_t> purges_;
  std::vector<std::uint8_t> written_;
  std::vector<std::vector<std::uint8_t>> writes_;
};

class SimFtdiDriver : public platform::FtdiDriver {
 public:
  SimFtdiDriver() = default;
  SimFtdiDriver(const SimFtdiDriver&) = delete;
  SimFtdiDriver& operator=(const SimFtdiDriver&) = delete;

  // Plugs in a device; it is listed after the devices already plugged.
  SimFtdiDevice& AddDevice(std::string description, std::uint32_t location,
                           std::shared_ptr<SimEndpoint> endpoint);
  // The device vanishes: it is no longer counted or listed, and every call on
  // its open handle gives kFtIoError.
  void Unplug(std::uint32_t location);
  // The plugged device at `location`, or nullptr.
  SimFtdiDevice* DeviceAt(std::uint32_t location);

  // The next `times` calls of `call` return `status` and do nothing else
  // (times -1: every call from now on). Read and Write report 0 bytes.
  void FailCall(SimCall call, platform::FtStatus status, int times = 1);
  void ClearFailures();

  platform::FtStatus CountDevices(std::uint32_t& count) override;
  platform::FtStatus DescriptionByIndex(std::uint32_t index, std::string& description) override;
  platform::FtStatus LocationByIndex(std::uint32_t index, std::uint32_t& location) override;
  platform::FtStatus OpenByLocation(std::uint32_t location, platform::FtHandle& handle) override;
  platform::FtStatus Close(platform::FtHandle handle) override;
  platform::FtStatus Read(platform::FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& read) override;
  platform::FtStatus Write(platform::FtHandle handle, const std::uint8_t* buffer,
                           std::uint32_t count, std::uint32_t& written) override;
  platform::FtStatus SetBaudRate(platform::FtHandle handle, std::uint32_t baud) override;
  platform::FtStatus SetDataCharacteristics(platform::FtHandle handle, std::uint8_t bits,
                                            std::uint8_t stopBits, std::uint8_t parity) override;
  platform::FtStatus SetFlowControl(platform::FtHandle handle, std::uint16_t mode, std::uint8_t xon,
                                    std::uint8_t xoff) override;
  platform::FtStatus Purge(platform::FtHandle handle, std::uint32_t mask) override;
  platform::FtStatus SetTimeouts(platform::FtHandle handle, std::uint32_t readMs,
                                 std::uint32_t writeMs) override;
  platform::FtStatus GetStatus(platform::FtHandle handle, std::uint32_t& rxQueue,
                               std::uint32_t& txQueue, std::uint32_t& eventStatus) override;

 private:
  struct Failure {
    platform::FtStatus status = platform::kFtOk;
    int remaining = 0;
  };
  // True (and the failure's status in `status`) when this call is to fail.
  bool Injected(SimCall call, platform::FtStatus& status);
  SimFtdiDevice* PluggedAt(std::uint32_t index);
  // The device behind an open handle; the status to give when there is none
  // or it is gone.
  platform::FtStatus Resolve(platform::FtHandle handle, SimFtdiDevice*& device);

  std::vector<std::unique_ptr<SimFtdiDevice>> devices_;
  std::map<platform::FtHandle, SimFtdiDevice*> handles_;
  platform::FtHandle nextHandle_ = 1;
  std::array<Failure, kSimCallCount> failures_{};
};

// Installs a simulated driver as the program's FTDI driver for the lifetime of
// the object; the libftdi1 driver is back afterwards.
class ScopedSimFtdi {
 public:
  ScopedSimFtdi();
  ~ScopedSimFtdi();
  ScopedSimFtdi(const ScopedSimFtdi&) = delete;
  ScopedSimFtdi& operator=(const ScopedSimFtdi&) = delete;

  SimFtdiDriver& Driver() { return driver_; }
  SimFtdiDriver* operator->() { return &driver_; }

 private:
  SimFtdiDriver driver_;
};

}  // namespace sim
