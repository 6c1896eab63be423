/*
 * Simulates the FTDI driver so that the program's serial code can run without hardware. Each
 * simulated device has a description, a location and an optional endpoint. The endpoint sends
 * bytes to the PC through the device's port, which holds chunks ordered by the tick they become
 * readable. The driver hands out handles for opened devices and can make chosen calls return set
 * failure statuses. Reads, status queries and purges first poll the endpoint so its timed events
 * catch up. ScopedSimFtdi installs the driver globally for its own lifetime.
 */
#include "sim/SimFtdiDriver.h"

#include <algorithm>

#include "platform/Clock.h"

namespace sim {

using platform::FtHandle;
using platform::FtStatus;

namespace {
// Every time in the port is measured on this tick count, so a test that steps the clock decides
// when chunks become readable.
std::uint32_t Now() {
  return platform::CurrentClock().PeekTickCount();
}
}  // namespace

// The signed difference keeps this right across the 32-bit wrap: with readyAt 0xFFFFFFF0 and now
// 0x10 the difference is 0x20, so the chunk is ready.
bool SimPort::IsReady(const Chunk& chunk, std::uint32_t now) const {
  return static_cast<std::int32_t>(now - chunk.readyAt) >= 0;
}

void SimPort::Send(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs,
                   std::uint32_t stream) {
  // An empty chunk would sit in the queue with nothing to take, so none is queued.
  if (bytes.empty()) return;
  const std::uint32_t readyAt = Now() + delayMs;
  // After every chunk due no later than this one, so equal times keep the
  // order of sending.
  auto it = std::find_if(chunks_.begin(), chunks_.end(), [&](const Chunk& c) {
    return static_cast<std::int32_t>(c.readyAt - readyAt) > 0;
  });
  chunks_.insert(it, Chunk{readyAt, stream, bytes});
}

// Chunks that are already due stay, even a partly taken one, because the PC may already have seen
// them.
void SimPort::CancelPending(std::uint32_t stream) {
  const std::uint32_t now = Now();
  std::erase_if(chunks_, [&](const Chunk& c) { return c.stream == stream && !IsReady(c, now); });
}

bool SimPort::HasPending(std::uint32_t stream) const {
  const std::uint32_t now = Now();
  return std::any_of(chunks_.begin(), chunks_.end(),
                     [&](const Chunk& c) { return c.stream == stream && !IsReady(c, now); });
}

// The queue is sorted by due time, so the first chunk not yet due ends the count. A partly taken
// chunk adds only its untaken bytes.
std::size_t SimPort::Readable() const {
  const std::uint32_t now = Now();
  std::size_t total = 0;
  for (const Chunk& c : chunks_) {
    if (!IsReady(c, now)) break;
    total += c.bytes.size() - c.taken;
  }
  return total;
}

// A chunk larger than the room left is split through its taken offset. For example, a 5-byte chunk
// read with count 3 gives 3 bytes and stays at the front, and the next Take gives the other 2.
std::size_t SimPort::Take(std::uint8_t* buffer, std::size_t count) {
  const std::uint32_t now = Now();
  std::size_t done = 0;
  while (done < count && !chunks_.empty() && IsReady(chunks_.front(), now)) {
    Chunk& c = chunks_.front();
    const std::size_t n = std::min(count - done, c.bytes.size() - c.taken);
    std::copy_n(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.taken), n, buffer + done);
    c.taken += n;
    done += n;
    if (c.taken == c.bytes.size()) chunks_.pop_front();
  }
  return done;
}

// Due chunks go whole, including a partly taken one; later chunks stay.
void SimPort::DiscardReadable() {
  const std::uint32_t now = Now();
  while (!chunks_.empty() && IsReady(chunks_.front(), now)) chunks_.pop_front();
}

SimFtdiDevice::SimFtdiDevice(std::string description, std::uint32_t location,
                             std::shared_ptr<SimEndpoint> endpoint)
    : description_(std::move(description)), location_(location), endpoint_(std::move(endpoint)) {
  // The endpoint gets this device's port, and every byte it sends to the PC goes through it.
  if (endpoint_) endpoint_->Attach(port_);
}

void SimFtdiDevice::ClearWritten() {
  written_.clear();
  writes_.clear();
}

SimFtdiDevice& SimFtdiDriver::AddDevice(std::string description, std::uint32_t location,
                                        std::shared_ptr<SimEndpoint> endpoint) {
  devices_.push_back(
      std::make_unique<SimFtdiDevice>(std::move(description), location, std::move(endpoint)));
  return *devices_.back();
}

// The device stays in the list, and any open handle then resolves to an I/O error. DeviceAt skips
// unplugged devices, so the location cannot be opened again.
void SimFtdiDriver::Unplug(std::uint32_t location) {
  if (SimFtdiDevice* device = DeviceAt(location)) device->plugged_ = false;
}

SimFtdiDevice* SimFtdiDriver::DeviceAt(std::uint32_t location) {
  for (auto& d : devices_) {
    if (d->plugged_ && d->location_ == location) return d.get();
  }
  return nullptr;
}

// A negative count fails every call until ClearFailures, zero fails none, and a positive count
// fails that many calls.
void SimFtdiDriver::FailCall(SimCall call, FtStatus status, int times) {
  failures_[static_cast<std::size_t>(call)] = Failure{status, times};
}

void SimFtdiDriver::ClearFailures() {
  failures_.fill(Failure{});
}

bool SimFtdiDriver::Injected(SimCall call, FtStatus& status) {
  Failure& f = failures_[static_cast<std::size_t>(call)];
  // A count above zero is used up one call at a time; a negative count never changes.
  if (f.remaining == 0) return false;
  if (f.remaining > 0) --f.remaining;
  status = f.status;
  return true;
}

// The index counts only plugged devices, in the order they were added, matching CountDevices.
SimFtdiDevice* SimFtdiDriver::PluggedAt(std::uint32_t index) {
  for (auto& d : devices_) {
    if (!d->plugged_) continue;
    if (index == 0) return d.get();
    --index;
  }
  return nullptr;
}

// An unknown handle is invalid, but a handle whose device was unplugged still yields that device
// along with an I/O error.
FtStatus SimFtdiDriver::Resolve(FtHandle handle, SimFtdiDevice*& device) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return platform::kFtInvalidHandle;
  device = it->second;
  return device->plugged_ ? platform::kFtOk : platform::kFtIoError;
}

FtStatus SimFtdiDriver::CountDevices(std::uint32_t& count) {
  FtStatus status;
  if (Injected(SimCall::CountDevices, status)) return status;
  count = static_cast<std::uint32_t>(
      std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d->plugged_; }));
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::DescriptionByIndex(std::uint32_t index, std::string& description) {
  FtStatus status;
  if (Injected(SimCall::DescriptionByIndex, status)) return status;
  SimFtdiDevice* device = PluggedAt(index);
  if (!device) return platform::kFtDeviceNotFound;
  description = device->description_;
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::LocationByIndex(std::uint32_t index, std::uint32_t& location) {
  FtStatus status;
  if (Injected(SimCall::LocationByIndex, status)) return status;
  SimFtdiDevice* device = PluggedAt(index);
  if (!device) return platform::kFtDeviceNotFound;
  location = device->location_;
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::OpenByLocation(std::uint32_t location, FtHandle& handle) {
  FtStatus status;
  if (Injected(SimCall::OpenByLocation, status)) return status;
  SimFtdiDevice* device = DeviceAt(location);
  if (!device) return platform::kFtDeviceNotFound;
  // One handle per device, as with the real driver.
  if (device->open_) return platform::kFtDeviceNotOpened;
  device->open_ = true;
  handle = nextHandle_++;
  handles_[handle] = device;
  return platform::kFtOk;
}

// An unplugged device's handle is still closed, and the caller gets the I/O error.
FtStatus SimFtdiDriver::Close(FtHandle handle) {
  FtStatus status;
  if (Injected(SimCall::Close, status)) return status;
  SimFtdiDevice* device = nullptr;
  status = Resolve(handle, device);
  if (status == platform::kFtInvalidHandle) return status;
  // The handle is released even when its device is gone.
  device->open_ = false;
  handles_.erase(handle);
  return status;
}

FtStatus SimFtdiDriver::Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                             std::uint32_t& read) {
  // Zeroed first, so every failing path reports no bytes read.
  read = 0;
  FtStatus status;
  if (Injected(SimCall::Read, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  // The endpoint's timed events run before the count is checked, so replies due by now are queued.
  if (device->endpoint_) device->endpoint_->OnPoll();
  // When too few bytes are ready, the whole timeout is slept once, then the endpoint is polled
  // again. Whatever is ready then is returned with success, even if it is short of the count.
  if (device->port_.Readable() < count && device->readTimeoutMs_ > 0) {
    platform::Sleep(device->readTimeoutMs_);
    if (device->endpoint_) device->endpoint_->OnPoll();
  }
  read = static_cast<std::uint32_t>(device->port_.Take(buffer, count));
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::Write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                              std::uint32_t& written) {
  written = 0;
  FtStatus status;
  if (Injected(SimCall::Write, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  std::vector<std::uint8_t> bytes(buffer, buffer + count);
  // Each write is kept both as one running byte stream and as a separate block, so tests can check
  // either the content or how it was split.
  device->written_.insert(device->written_.end(), bytes.begin(), bytes.end());
  device->writes_.push_back(std::move(bytes));
  written = count;
  // The endpoint sees only nonempty writes, and only after they are recorded.
  if (device->endpoint_ && count > 0) device->endpoint_->OnWrite(buffer, count);
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::SetBaudRate(FtHandle handle, std::uint32_t baud) {
  FtStatus status;
  if (Injected(SimCall::SetBaudRate, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  device->baud_ = baud;
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::SetDataCharacteristics(FtHandle handle, std::uint8_t bits,
                                               std::uint8_t stopBits, std::uint8_t parity) {
  FtStatus status;
  if (Injected(SimCall::SetDataCharacteristics, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  device->bits_ = bits;
  device->stopBits_ = stopBits;
  device->parity_ = parity;
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::SetFlowControl(FtHandle handle, std::uint16_t mode, std::uint8_t xon,
                                       std::uint8_t xoff) {
  FtStatus status;
  if (Injected(SimCall::SetFlowControl, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  device->flow_ = mode;
  device->xon_ = xon;
  device->xoff_ = xoff;
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::Purge(FtHandle handle, std::uint32_t mask) {
  FtStatus status;
  if (Injected(SimCall::Purge, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  // Every purge mask is logged, even one that clears nothing.
  device->purges_.push_back(mask);
  // What fell due before the purge was sent before it, and goes with it.
  if (device->endpoint_) device->endpoint_->OnPoll();
  // Only receive purges touch the port; chunks not yet due survive and arrive later.
  if (mask & platform::kFtPurgeRx) device->port_.DiscardReadable();
  if (device->endpoint_) device->endpoint_->OnPurge(mask);
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
  FtStatus status;
  if (Injected(SimCall::SetTimeouts, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  device->readTimeoutMs_ = readMs;
  device->writeTimeoutMs_ = writeMs;
  return platform::kFtOk;
}

FtStatus SimFtdiDriver::GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                                  std::uint32_t& eventStatus) {
  FtStatus status;
  if (Injected(SimCall::GetStatus, status)) return status;
  SimFtdiDevice* device = nullptr;
  if ((status = Resolve(handle, device)) != platform::kFtOk) return status;
  // Polled first so rxQueue counts bytes that fell due by now. The transmit queue and event status
  // are always reported as zero.
  if (device->endpoint_) device->endpoint_->OnPoll();
  rxQueue = static_cast<std::uint32_t>(device->port_.Readable());
  txQueue = 0;
  eventStatus = 0;
  return platform::kFtOk;
}

ScopedSimFtdi::ScopedSimFtdi() {
  // The platform's FTDI calls reach this driver until the scope ends and the destructor clears it.
  platform::SetFtdiDriver(&driver_);
}

ScopedSimFtdi::~ScopedSimFtdi() {
  platform::SetFtdiDriver(nullptr);
}

}  // namespace sim
