/*
 * Simulates the platform Bluetooth stack. SimBluetooth owns the devices and maps socket handles to
 * the device and connection generation they hold. Connect opens a device's link and bumps its
 * generation. The PC's Send appends to the device's logs and hands the bytes to its endpoint. The
 * endpoint answers through SimBluetoothLink::Send, which queues time-stamped chunks. Receive takes
 * those chunks only once the platform clock reaches their time. A socket whose generation no
 * longer matches sees its connection as ended, and ScopedSimBluetooth installs the radio for its
 * own lifetime.
 */
#include "sim/SimBluetooth.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/Clock.h"

namespace sim {

namespace {

// Readiness follows the platform clock, so a test's clock decides when bytes arrive.
std::uint32_t Now() {
  return platform::CurrentClock().PeekTickCount();
}

// `a` lies before `b`, across the 32-bit wrap.
bool Before(std::uint32_t a, std::uint32_t b) {
  // The signed difference handles the wrap: a = 0xFFFFFFF0 and b = 0x10 give −32, so a counts as
  // before b.
  return static_cast<std::int32_t>(a - b) < 0;
}

}  // namespace

void SimBluetoothLink::Send(const std::vector<std::uint8_t>& bytes, std::uint32_t delayMs) {
  if (!open_ || bytes.empty()) return;
  std::uint32_t readyAt = Now() + delayMs;
  // A stream: nothing overtakes what was sent before it.
  if (!chunks_.empty() && Before(readyAt, chunks_.back().readyAt)) readyAt = chunks_.back().readyAt;
  chunks_.push_back({readyAt, bytes});
}

void SimBluetoothLink::SendText(const std::string& text, std::uint32_t delayMs) {
  Send(std::vector<std::uint8_t>(text.begin(), text.end()), delayMs);
}

void SimBluetoothLink::Drop() {
  if (!open_) return;
  open_ = false;
  const std::uint32_t now = Now();
  // Only chunks still on their way are erased. Ready and partly read chunks stay readable.
  std::erase_if(chunks_, [&](const Chunk& chunk) { return Before(now, chunk.readyAt); });
  if (device_ && device_->endpoint_) device_->endpoint_->OnDisconnect();
}

std::size_t SimBluetoothLink::Readable() const {
  const std::uint32_t now = Now();
  std::size_t count = 0;
  for (const Chunk& chunk : chunks_) {
    // Send keeps readyAt non-decreasing, so counting stops at the first chunk that is not ready. A
    // partly taken chunk counts only its remainder.
    if (Before(now, chunk.readyAt)) break;
    count += chunk.bytes.size() - chunk.taken;
  }
  return count;
}

std::size_t SimBluetoothLink::Pending() const {
  const std::uint32_t now = Now();
  std::size_t count = 0;
  for (const Chunk& chunk : chunks_) {
    if (Before(now, chunk.readyAt)) count += chunk.bytes.size();
  }
  return count;
}

void SimBluetoothLink::Open() {
  // Bumping the generation ends sockets held from earlier connections. Clearing the chunks keeps
  // old bytes out of the new connection.
  ++generation_;
  open_ = true;
  chunks_.clear();
}

// Reset neither bumps the generation nor tells the endpoint. Disconnect does that.
void SimBluetoothLink::Reset() {
  open_ = false;
  chunks_.clear();
}

std::size_t SimBluetoothLink::Take(std::uint8_t* buffer, std::size_t size) {
  const std::uint32_t now = Now();
  std::size_t taken = 0;
  // Taking crosses chunk boundaries. With chunks of 3 and 5 bytes and a size of 4, all 3 bytes and
  // 1 byte are taken, and the second chunk stays at the front with taken = 1.
  while (taken < size && !chunks_.empty() && !Before(now, chunks_.front().readyAt)) {
    Chunk& chunk = chunks_.front();
    const std::size_t n = std::min(size - taken, chunk.bytes.size() - chunk.taken);
    std::copy_n(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.taken), n, buffer + taken);
    chunk.taken += n;
    taken += n;
    if (chunk.taken == chunk.bytes.size()) chunks_.pop_front();
  }
  return taken;
}

bool SimBluetoothLink::NextReadyAt(std::uint32_t& at) const {
  if (chunks_.empty()) return false;
  at = chunks_.front().readyAt;
  return true;
}

SimBluetoothDevice::SimBluetoothDevice(platform::BluetoothAddress address, std::string name,
                                       std::uint32_t classOfDevice,
                                       std::shared_ptr<SimBluetoothEndpoint> endpoint)
    : endpoint_(std::move(endpoint)) {
  record_.address = address;
  record_.name = std::move(name);
  record_.classOfDevice = classOfDevice;
  // The back pointer lets Drop reach the device's endpoint.
  link_.device_ = this;
}

void SimBluetoothDevice::SetFault(Fault fault, std::uint32_t value) {
  fault_ = fault;
  faultValue_ = value;
}

std::string SimBluetoothDevice::ReceivedText() const {
  return std::string(received_.begin(), received_.end());
}

void SimBluetoothDevice::ClearReceived() {
  received_.clear();
  sends_.clear();
}

void SimBluetoothDevice::Disconnect() {
  // The endpoint is told only when a connection was open, so a second disconnect sends no second
  // OnDisconnect.
  const bool wasOpen = link_.IsOpen();
  link_.Reset();
  if (wasOpen && endpoint_) endpoint_->OnDisconnect();
}

SimBluetoothDevice& SimBluetooth::AddDevice(platform::BluetoothAddress address, std::string name,
                                            std::uint32_t classOfDevice,
                                            std::shared_ptr<SimBluetoothEndpoint> endpoint) {
  // A duplicate address throws before anything is added.
  if (DeviceAt(address)) throw std::invalid_argument("Bluetooth address already in use");
  devices_.push_back(std::make_unique<SimBluetoothDevice>(address, std::move(name), classOfDevice,
                                                          std::move(endpoint)));
  SimBluetoothDevice& device = *devices_.back();
  // Attach runs once, here, and not for each connection.
  if (device.endpoint_) device.endpoint_->Attach(device.link_);
  return device;
}

SimBluetoothDevice* SimBluetooth::DeviceAt(platform::BluetoothAddress address) {
  for (const auto& device : devices_) {
    if (device->Address() == address) return device.get();
  }
  return nullptr;
}

// A counter of 0 means no failure. A positive counter fails and counts down, so FailInquiry(2)
// fails two inquiries and lets the third through. A negative counter fails every time.
bool SimBluetooth::Consume(int& counter) {
  if (counter == 0) return false;
  if (counter > 0) --counter;
  return true;
}

bool SimBluetooth::RadioPresent() {
  return radioPresent_;
}

bool SimBluetooth::Inquire(std::uint32_t units,
                           std::vector<platform::BluetoothDeviceRecord>& devices) {
  devices.clear();
  // Counts and units are recorded even for inquiries that fail.
  ++inquiries_;
  lastInquiryUnits_ = units;
  if (!radioPresent_ || Consume(failInquiries_)) return false;
  // For example, 8 units at 100 ms sleep for 800 ms.
  if (inquiryUnitMs_ != 0) platform::Sleep(units * inquiryUnitMs_);
  for (const auto& device : devices_) {
    // Remembered devices are reported although out of range, as the stacks do.
    if (device->InRange() || device->record_.remembered) devices.push_back(device->record_);
  }
  return true;
}

platform::BtSocket SimBluetooth::CreateRfcommSocket() {
  // A failure returns 0. Handles count up from 1 and are never reused.
  if (Consume(failSockets_)) return 0;
  const platform::BtSocket socket = nextSocket_++;
  sockets_[socket] = SocketState{};
  return socket;
}

bool SimBluetooth::Connect(platform::BtSocket socket, platform::BluetoothAddress address,
                           std::int32_t channel) {
  const auto it = sockets_.find(socket);
  // An unknown socket fails, and so does a socket that is already connected.
  if (it == sockets_.end() || it->second.device != nullptr) return false;
  if (!radioPresent_) return false;
  SimBluetoothDevice* device = DeviceAt(address);
  if (device == nullptr || !device->InRange()) return false;

  // Attempts are counted once a device in range is found, so refusals and wrong channels still
  // count.
  ++device->connectAttempts_;
  if (channel == platform::kLookUpRfcommChannel) {
    // A lookup takes the SDP record's channel, or the fallback channel when the device has no
    // record.
    channel = device->sdpChannel_ > 0 ? device->sdpChannel_ : platform::kFallbackRfcommChannel;
  }
  device->lastChannel_ = channel;
  if (device->fault_ == SimBluetoothDevice::Fault::Refuse) return false;
  if (device->listeningChannel_ == 0 || channel != device->listeningChannel_) return false;
  // One connection per serial-port service.
  if (device->link_.IsOpen()) return false;

  device->link_.Open();
  // The DropAfter byte count restarts with each connection.
  device->takenThisConnection_ = 0;
  it->second.device = device;
  it->second.generation = device->link_.generation_;
  if (device->endpoint_) device->endpoint_->OnConnect();
  // With DropAfter and a value of 0, Connect still succeeds, but the endpoint sees OnConnect
  // followed at once by OnDisconnect.
  if (device->fault_ == SimBluetoothDevice::Fault::DropAfter && device->faultValue_ == 0) {
    device->link_.Drop();
  }
  return true;
}

std::int32_t SimBluetooth::Receive(platform::BtSocket socket, std::uint8_t* buffer,
                                   std::size_t size, std::uint32_t timeoutMs) {
  const auto it = sockets_.find(socket);
  // −1 reports an error or timeout, and 0 reports a connection that has ended.
  if (it == sockets_.end() || it->second.device == nullptr || size == 0) return -1;
  SimBluetoothLink& link = it->second.device->link_;
  // A later connection to the device means this one has ended.
  if (it->second.generation != link.generation_) return 0;

  std::size_t taken = link.Take(buffer, size);
  // After a drop, bytes that are already ready are still read before 0 is returned.
  if (taken == 0 && !link.IsOpen()) return 0;
  if (taken == 0) {
    std::uint32_t readyAt = 0;
    // With a timeout of 100 ms, a chunk due in 40 ms sleeps 40 ms and is taken, while a chunk due
    // in 150 ms sleeps 100 ms and returns −1. With no chunk, the wait is set past the timeout.
    const std::uint32_t wait = link.NextReadyAt(readyAt) ? readyAt - Now() : timeoutMs + 1;
    if (wait > timeoutMs) {
      platform::Sleep(timeoutMs);
      return -1;
    }
    platform::Sleep(wait);
    taken = link.Take(buffer, size);
  }
  return static_cast<std::int32_t>(taken);
}

std::int32_t SimBluetooth::Send(platform::BtSocket socket, const std::uint8_t* buffer,
                                std::size_t count) {
  const auto it = sockets_.find(socket);
  if (it == sockets_.end() || it->second.device == nullptr) return -1;
  SimBluetoothDevice& device = *it->second.device;
  if (it->second.generation != device.link_.generation_ || !device.link_.IsOpen()) return -1;

  const bool drops = device.fault_ == SimBluetoothDevice::Fault::DropAfter;
  std::size_t taken = count;
  if (drops) {
    // With a value of 10 and 7 bytes taken so far, a 5-byte send delivers 3 bytes, and the link
    // then drops.
    const std::size_t room = device.faultValue_ > device.takenThisConnection_
                                 ? device.faultValue_ - device.takenThisConnection_
                                 : 0;
    taken = std::min(count, room);
  }
  // The logs and the endpoint see only the delivered part.
  if (taken > 0) {
    std::vector<std::uint8_t> bytes(buffer, buffer + taken);
    device.received_.insert(device.received_.end(), bytes.begin(), bytes.end());
    device.sends_.push_back(bytes);
    device.takenThisConnection_ += taken;
    if (device.endpoint_) device.endpoint_->OnReceive(bytes.data(), bytes.size());
  }
  if (drops && device.takenThisConnection_ >= device.faultValue_) device.link_.Drop();
  // The stack took every byte; what the device does with them is its own affair.
  return static_cast<std::int32_t>(count);
}

void SimBluetooth::Close(platform::BtSocket socket) {
  const auto it = sockets_.find(socket);
  if (it == sockets_.end()) return;
  SimBluetoothDevice* device = it->second.device;
  const std::uint32_t generation = it->second.generation;
  sockets_.erase(it);
  // Only a socket that holds the current connection disconnects the device. Closing an older
  // socket leaves a newer connection alone.
  if (device && generation == device->link_.generation_) device->Disconnect();
}

ScopedSimBluetooth::ScopedSimBluetooth() {
  // The destructor installs nullptr in its place.
  platform::SetBluetooth(&radio_);
}

ScopedSimBluetooth::~ScopedSimBluetooth() {
  platform::SetBluetooth(nullptr);
}

}  // namespace sim
