/*
 * Implements the Bluetooth interface on BlueZ. It converts between the 48-bit integer addresses
 * and bdaddr_t. An inquiry's answers are merged with the devices bluetoothd keeps in its storage
 * folders. SDP finds the serial-port channel before an RFCOMM connect. Sockets are handed out as
 * integer handles mapped to file descriptors under a mutex, and every call looks the descriptor up
 * first, then blocks without the lock.
 */
#include "BluezBluetooth.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "IniFile.h"

namespace platform {

namespace {

// The most answers hci_inquiry may return from one search.
constexpr int kMaxInquiryResponses = 255;
// A name request per answering device may block this long, on top of the inquiry length.
constexpr int kRemoteNameTimeoutMs = 5000;

// The installed implementation; nullptr selects the BlueZ one.
Bluetooth* g_bluetooth = nullptr;

// Address 0x0011223344AA gives b[0] = 0xAA up to b[5] = 0x00, and its text form is
// "00:11:22:33:44:AA".
bdaddr_t ToBdaddr(BluetoothAddress address) {
  bdaddr_t result{};
  // bdaddr_t holds the least significant byte first.
  for (int i = 0; i < 6; ++i) result.b[i] = static_cast<std::uint8_t>(address >> (8 * i));
  return result;
}

BluetoothAddress FromBdaddr(const bdaddr_t& address) {
  BluetoothAddress result = 0;
  // b[5] enters first and is shifted up furthest, so it ends in the top byte.
  for (int i = 5; i >= 0; --i) result = (result << 8) | address.b[i];
  return result;
}

std::string AddressText(const bdaddr_t& address) {
  // 17 characters plus the terminator.
  char text[18] = {};
  ba2str(&address, text);
  return text;
}

// True for the "XX:XX:XX:XX:XX:XX" names bluetoothd gives device folders.
bool ParseAddressText(const std::string& text, BluetoothAddress& address) {
  // 17 is six two-digit pairs joined by five colons.
  if (text.size() != 17) return false;
  BluetoothAddress value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Positions 2, 5, 8, 11 and 14 must be colons.
    if (i % 3 == 2) {
      if (c != ':') return false;
      continue;
    }
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // Each hex digit adds four bits, so twelve digits fill exactly 48 bits.
    value = (value << 4) | static_cast<BluetoothAddress>(digit);
  }
  address = value;
  return true;
}

// The RFCOMM channel of the device's serial-port service, 0 when its SDP
// records name none or the device does not answer.
int LookUpSerialPortChannel(const bdaddr_t& target) {
  bdaddr_t any{};
  sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
  if (session == nullptr) return 0;

  uuid_t serialPort;
  sdp_uuid16_create(&serialPort, kSerialPortServiceClass);
  sdp_list_t* search = sdp_list_append(nullptr, &serialPort);
  // Asks for every attribute id, 0 through 0xFFFF.
  std::uint32_t range = 0x0000FFFF;
  sdp_list_t* attributes = sdp_list_append(nullptr, &range);
  sdp_list_t* records = nullptr;

  int channel = 0;
  if (sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) == 0) {
    for (sdp_list_t* item = records; item != nullptr; item = item->next) {
      auto* record = static_cast<sdp_record_t*>(item->data);
      sdp_list_t* protocols = nullptr;
      // Only the first record that names a port sets the channel; later records are still walked
      // so they can be freed.
      if (channel == 0 && sdp_get_access_protos(record, &protocols) == 0) {
        const int port = sdp_get_proto_port(protocols, RFCOMM_UUID);
        if (port > 0) channel = port;
        // The access-protocol list holds inner lists; each inner list is freed before the outer
        // one.
        sdp_list_foreach(
            protocols,
            [](void* sequence, void*) {
              sdp_list_free(static_cast<sdp_list_t*>(sequence), nullptr);
            },
            nullptr);
        sdp_list_free(protocols, nullptr);
      }
      sdp_record_free(record);
    }
    sdp_list_free(records, nullptr);
  }
  sdp_list_free(search, nullptr);
  sdp_list_free(attributes, nullptr);
  sdp_close(session);
  return channel;
}

bool HasAclConnection(int hciSocket, const bdaddr_t& address) {
  // HCIGETCONNINFO takes the request followed by room for one hci_conn_info, so both share one
  // aligned buffer.
  alignas(hci_conn_info_req) unsigned char
      request[sizeof(hci_conn_info_req) + sizeof(hci_conn_info)] = {};
  auto* info = reinterpret_cast<hci_conn_info_req*>(request);
  info->bdaddr = address;
  info->type = ACL_LINK;
  // Any ioctl failure counts as no connection.
  return ioctl(hciSocket, HCIGETCONNINFO, reinterpret_cast<unsigned long>(info)) == 0;
}

std::string RemoteName(int hciSocket, const bdaddr_t& address) {
  // The extra byte keeps a terminator. strnlen caps the length even when the device fills the
  // whole buffer; a failure or time-out gives an empty name.
  char name[HCI_MAX_NAME_LENGTH + 1] = {};
  if (hci_read_remote_name(hciSocket, &address, HCI_MAX_NAME_LENGTH, name, kRemoteNameTimeoutMs) <
      0) {
    return {};
  }
  return std::string(name, strnlen(name, HCI_MAX_NAME_LENGTH));
}

}  // namespace

Bluetooth& TheBluetooth() {
  // Checked on each call, so SetBluetooth takes effect at once.
  if (g_bluetooth) return *g_bluetooth;
  // Never destroyed: connection objects that live to the end of the program
  // still close their sockets through it.
  static BluezBluetooth* const bluez = new BluezBluetooth;
  return *bluez;
}

void SetBluetooth(Bluetooth* bluetooth) {
  g_bluetooth = bluetooth;
}

std::vector<BluetoothDeviceRecord> ReadBluezStoredDevices(const std::string& storageDir,
                                                          const std::string& adapterAddress) {
  namespace fs = std::filesystem;
  std::vector<BluetoothDeviceRecord> devices;
  std::error_code error;
  // Opens <storageDir>/<adapterAddress>. An error here returns the empty list.
  fs::directory_iterator it(fs::path(storageDir) / adapterAddress, error);
  if (error) return devices;
  // The error_code form of increment throws nothing. An error stops the listing and keeps what was
  // already read.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    BluetoothDeviceRecord record;
    // Entries not named like a device address are skipped.
    if (!ParseAddressText(it->path().filename().string(), record.address)) continue;
    const fs::path infoPath = it->path() / "info";
    if (!fs::is_regular_file(infoPath, error)) continue;
    const TIniFile info(infoPath.string());
    if (!info.Loaded()) continue;
    record.name = info.ReadString("General", "Name", "");
    const std::string classText = info.ReadString("General", "Class", "");
    if (!classText.empty()) {
      // Parsed as hex, and anything above 24 bits is dropped. A text strtoul cannot read gives 0.
      record.classOfDevice =
          static_cast<std::uint32_t>(std::strtoul(classText.c_str(), nullptr, 16)) & 0xFFFFFF;
    }
    record.remembered = true;
    // Only the presence of a [LinkKey] section counts, not its content.
    record.authenticated = info.SectionExists("LinkKey");
    devices.push_back(std::move(record));
  }
  // The folder lists in no particular order; keep searches repeatable.
  std::sort(devices.begin(), devices.end(),
            [](const auto& a, const auto& b) { return a.address < b.address; });
  return devices;
}

BluezBluetooth::BluezBluetooth(std::string storageDir) : storageDir_(std::move(storageDir)) {}

BluezBluetooth::~BluezBluetooth() {
  for (const auto& [handle, fd] : sockets_) ::close(fd);
}

// hci_get_route gives the id of a usable adapter, or a negative value when there is none.
bool BluezBluetooth::RadioPresent() {
  // Only radios that are up are routed to; a radio switched off counts as none.
  return hci_get_route(nullptr) >= 0;
}

bool BluezBluetooth::Inquire(std::uint32_t units, std::vector<BluetoothDeviceRecord>& devices) {
  devices.clear();
  const int devId = hci_get_route(nullptr);
  if (devId < 0) return false;
  const int hciSocket = hci_open_dev(devId);
  if (hciSocket < 0) return false;

  inquiry_info* responses = nullptr;
  // Example: 0 units become 1 (1.28 s), and 100 become 48 (about 61 s).
  const int length = static_cast<int>(std::clamp<std::uint32_t>(units, 1, 48));
  const int count =
      hci_inquiry(devId, length, kMaxInquiryResponses, nullptr, &responses, IREQ_CACHE_FLUSH);
  // devices was cleared above, so a failed inquiry leaves it empty.
  if (count < 0) {
    hci_close_dev(hciSocket);
    return false;
  }

  bdaddr_t adapter{};
  std::vector<BluetoothDeviceRecord> stored;
  // Without the adapter's address the stored devices cannot be found; only the devices that
  // answered are reported.
  if (hci_devba(devId, &adapter) == 0)
    stored = ReadBluezStoredDevices(storageDir_, AddressText(adapter));

  // Every device of this inquiry gets the same lastSeen.
  const TDateTime now = Now();
  for (int i = 0; i < count; ++i) {
    const inquiry_info& response = responses[i];
    BluetoothDeviceRecord record;
    record.address = FromBdaddr(response.bdaddr);
    // A repeated answer for an address keeps the first.
    if (std::any_of(devices.begin(), devices.end(),
                    [&](const auto& d) { return d.address == record.address; })) {
      continue;
    }
    record.classOfDevice =
        response.dev_class[0] | (response.dev_class[1] << 8) | (response.dev_class[2] << 16);
    // This blocks up to kRemoteNameTimeoutMs for each device.
    record.name = RemoteName(hciSocket, response.bdaddr);
    record.lastSeen = now;
    record.connected = HasAclConnection(hciSocket, response.bdaddr);
    for (const BluetoothDeviceRecord& known : stored) {
      if (known.address != record.address) continue;
      record.remembered = true;
      record.authenticated = known.authenticated;
      // The stored name is used only when the device gave none.
      if (record.name.empty()) record.name = known.name;
    }
    devices.push_back(std::move(record));
  }
  // The responses are freed here; only the copies in devices remain.
  bt_free(responses);

  // Remembered devices are reported although they did not answer this time.
  for (BluetoothDeviceRecord& known : stored) {
    // Stored devices that did not answer follow the answering ones, in their address order, with
    // lastSeen left at 0.
    if (std::any_of(devices.begin(), devices.end(),
                    [&](const auto& d) { return d.address == known.address; })) {
      continue;
    }
    // The HCI socket is still open for this check and is closed only afterwards.
    known.connected = HasAclConnection(hciSocket, ToBdaddr(known.address));
    devices.push_back(std::move(known));
  }
  hci_close_dev(hciSocket);
  return true;
}

BtSocket BluezBluetooth::CreateRfcommSocket() {
  // SOCK_CLOEXEC keeps the descriptor from being inherited by child processes.
  const int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
  if (fd < 0) return 0;
  // The socket is made outside the lock; only the table insert is guarded.
  std::lock_guard lock(mutex_);
  // Handles count up from 1 and are never reused, so 0 is never handed out.
  const BtSocket handle = nextSocket_++;
  sockets_[handle] = fd;
  return handle;
}

bool BluezBluetooth::Connect(BtSocket socket, BluetoothAddress address, std::int32_t channel) {
  const int fd = Descriptor(socket);
  if (fd < 0) return false;
  // Without a radio nothing can be reached; do not wait for the stack to say so.
  if (!RadioPresent()) return false;
  const bdaddr_t target = ToBdaddr(address);
  if (channel == kLookUpRfcommChannel) {
    channel = LookUpSerialPortChannel(target);
    if (channel <= 0) channel = kFallbackRfcommChannel;
  }
  // RFCOMM channels run from 1 to 30; any other value fails without a connect.
  if (channel < 1 || channel > 30) return false;

  sockaddr_rc remote{};
  remote.rc_family = AF_BLUETOOTH;
  remote.rc_bdaddr = target;
  remote.rc_channel = static_cast<std::uint8_t>(channel);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) == 0) return true;
  // Any failure other than an interruption fails at once.
  if (errno != EINTR) return false;
  // An interrupted connect goes on in the background; calling connect again
  // would only say EALREADY. Wait for it to finish and ask how it ended.
  pollfd waitFor{fd, POLLOUT, 0};
  int ready;
  do {
    // No time limit; the wait is retried after each signal.
    ready = ::poll(&waitFor, 1, -1);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds how the background connect ended; 0 means connected.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

std::int32_t BluezBluetooth::Receive(BtSocket socket, std::uint8_t* buffer, std::size_t size,
                                     std::uint32_t timeoutMs) {
  const int fd = Descriptor(socket);
  if (fd < 0) return -1;
  // A signal must not cut the wait short: the caller would take it for a time-out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd waitFor{fd, POLLIN, 0};
  int ready;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remaining time is rounded up and clamped to poll's int range; 0 makes poll only check.
    const int waitMs = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    ready = ::poll(&waitFor, 1, waitMs);
    if (ready >= 0 || errno != EINTR) break;
  }
  // A time-out (0) and an error (negative) both give -1.
  if (ready <= 0) return -1;
  // Poll has reported data, so the receive must not block. The size is capped so the count fits
  // the int32 result.
  const ssize_t received = ::recv(fd, buffer, std::min<std::size_t>(size, INT32_MAX), MSG_DONTWAIT);
  return received < 0 ? -1 : static_cast<std::int32_t>(received);
}

std::int32_t BluezBluetooth::Send(BtSocket socket, const std::uint8_t* buffer, std::size_t count) {
  const int fd = Descriptor(socket);
  if (fd < 0) return -1;
  // A dropped connection must give an error, not end the program by SIGPIPE.
  const ssize_t sent = ::send(fd, buffer, std::min<std::size_t>(count, INT32_MAX), MSG_NOSIGNAL);
  return sent < 0 ? -1 : static_cast<std::int32_t>(sent);
}

void BluezBluetooth::Close(BtSocket socket) {
  int fd;
  {
    std::lock_guard lock(mutex_);
    const auto it = sockets_.find(socket);
    if (it == sockets_.end()) return;
    fd = it->second;
    sockets_.erase(it);
  }
  ::close(fd);
}

int BluezBluetooth::Descriptor(BtSocket socket) {
  std::lock_guard lock(mutex_);
  const auto it = sockets_.find(socket);
  return it == sockets_.end() ? -1 : it->second;
}

}  // namespace platform
