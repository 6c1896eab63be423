/*
 * Adapts libftdi and libusb to an FT-style driver: it lists FTDI chips, opens one by a packed USB
 * location id, and serves reads, writes and settings through integer handles. Each listing runs
 * FindFtdiDevices, which does libftdi's default search and then vendor searches for extra
 * products, collecting referenced devices in a DeviceList without duplicates. Each open device
 * owns a libftdi context in Impl::devices under its handle, and every handle method first resolves
 * it with Impl::Find. Read and GetStatus call Poll to move bytes from the chip into the handle's
 * rx buffer, and Take drains that buffer in arrival order. StatusFromLibftdi maps libftdi and
 * libusb results to FtStatus, helped by ProbeDevice, which tells a vanished device apart from
 * other failures.
 */
#include "LibftdiDriver.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "Clock.h"

namespace platform {

namespace {

constexpr int kFtdiVendor = 0x0403;
// Chips that libftdi's default search (vendor and product 0) may not cover.
constexpr std::array<int, 4> kExtraFtdiProducts = {0x6015, 0x6014, 0x6010, 0x6011};

// DescriptionByIndex keeps at most 63 characters of the product string, leaving the last byte of
// the buffer unused.
constexpr std::size_t kDescriptionBytes = 64;  // terminating zero included
constexpr unsigned char kLatencyMs = 1;
// SetTimeouts falls back to this when it is given a write timeout of 0.
constexpr int kDefaultWriteTimeoutMs = 5000;  // libftdi's own default
// Bounds how long ProbeDevice can add to a failing call.
constexpr unsigned int kProbeTimeoutMs = 100;
constexpr std::uint8_t kStandardDeviceIn = 0x80;  // device to host, standard, to the device
// Bytes kept per handle before polling stops: the chip holds the rest, as a
// full receive queue would.
constexpr std::size_t kRxBufferLimit = 65536;
// GetStatus asks Poll for up to this many bytes on each call.
constexpr std::size_t kStatusPollBytes = 512;
// Size of Poll's stack chunk, so it caps any single read from libftdi.
constexpr std::size_t kMaxPollBytes = 4096;

// Mode values SetFlowControl maps to libftdi handshakes; any mode other than these three and
// kFtFlowNone is rejected as an invalid parameter.
constexpr std::uint16_t kFlowRtsCts = 0x0100;
constexpr std::uint16_t kFlowDtrDsr = 0x0200;
constexpr std::uint16_t kFlowXonXoff = 0x0400;

// Deleter that lets FtdiPtr release contexts made by ftdi_new through ftdi_free.
struct FtdiFree {
  void operator()(ftdi_context* ctx) const { ftdi_free(ctx); }
};
using FtdiPtr = std::unique_ptr<ftdi_context, FtdiFree>;

// Referenced libusb devices of one search, released with the list.
class DeviceList {
 public:
  DeviceList() = default;
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  // Drops exactly the references taken in Add; these keep each device alive after the search has
  // freed libftdi's own list.
  ~DeviceList() {
    for (libusb_device* dev : devices_) libusb_unref_device(dev);
  }

  // Adds the device unless the same bus address is already listed.
  void Add(libusb_device* dev) {
    // A linear scan, so a chip found by both the default search and a vendor search is listed
    // once.
    for (libusb_device* known : devices_) {
      if (libusb_get_bus_number(known) == libusb_get_bus_number(dev) &&
          libusb_get_device_address(known) == libusb_get_device_address(dev)) {
        return;
      }
    }
    // The stored pointer carries its own reference, which the destructor releases.
    devices_.push_back(libusb_ref_device(dev));
  }

  std::size_t size() const { return devices_.size(); }
  libusb_device* operator[](std::size_t i) const { return devices_[i]; }

 private:
  std::vector<libusb_device*> devices_;
};

// Runs the default search and then one search per extra product, stopping at the first failure;
// devices already found stay in `out` even then, and the status of the last search run is
// returned.
FtStatus FindFtdiDevices(ftdi_context* ctx, DeviceList& out) {
  const auto search = [&](int vendor, int product) -> FtStatus {
    ftdi_device_list* list = nullptr;
    const int found = ftdi_usb_find_all(ctx, &list, vendor, product);
    if (found >= 0) {
      for (ftdi_device_list* node = list; node != nullptr; node = node->next) out.Add(node->dev);
    }
    // Runs whatever the search returned; `list` starts null, so a failed search frees nothing.
    ftdi_list_free(&list);
    // A non-negative `found` is a device count and maps to kFtOk.
    return StatusFromLibftdi(LibftdiCall::kList, found, 0);
  };
  FtStatus status = search(0, 0);
  for (int product : kExtraFtdiProducts) {
    if (status != kFtOk) break;
    status = search(kFtdiVendor, product);
  }
  return status;
}

// A negative depth (a libusb error) gives an empty path, so the location is the bus plus the hash
// of the empty path.
std::uint32_t LocationOf(libusb_device* dev) {
  std::array<std::uint8_t, 8> ports{};  // USB allows at most 7 tiers
  const int depth = libusb_get_port_numbers(dev, ports.data(), static_cast<int>(ports.size()));
  return UsbLocationId(
      libusb_get_bus_number(dev),
      std::vector<std::uint8_t>(ports.begin(), ports.begin() + std::max(depth, 0)));
}

// libftdi reports most failures with its own codes; a standard request to the
// device tells whether it is still there.
int ProbeDevice(ftdi_context* ctx) {
  // With no open USB handle, the device counts as gone, which StatusFromLibftdi maps to
  // kFtIoError.
  if (ctx->usb_dev == nullptr) return LIBUSB_ERROR_NO_DEVICE;
  unsigned char status[2];
  const int result =
      libusb_control_transfer(ctx->usb_dev, kStandardDeviceIn, LIBUSB_REQUEST_GET_STATUS, 0, 0,
                              status, sizeof status, kProbeTimeoutMs);
  // Only a libusb error code is passed on; 0 means the device answered, and the caller's result
  // then decides the status.
  return result < 0 ? result : 0;
}

}  // namespace

// The bus fills bits 24 to 31 and the port path the low 24 bits. Example: bus 1 with ports {2, 3}
// takes the 4-bit layout, 2<<20 | 3<<16, which gives 0x01230000.
std::uint32_t UsbLocationId(std::uint8_t bus, const std::vector<std::uint8_t>& ports) {
  // Any port of 0 or above `highest` sends the path to the hash.
  const auto allIn = [&ports](std::uint8_t highest) {
    return std::all_of(ports.begin(), ports.end(),
                       [highest](std::uint8_t p) { return p >= 1 && p <= highest; });
  };
  // Packs the ports from bit 23 down, `width` bits each; the first field is
  // never 0, so each layout tells itself apart from the ones after it.
  const auto pack = [&ports](int width) {
    std::uint32_t fields = 0;
    // Starting at 24 puts the first field just below the bus byte; six 4-bit fields end exactly at
    // bit 0.
    int shift = 24;
    for (std::uint8_t port : ports) {
      shift -= width;
      fields |= std::uint32_t(port) << shift;
    }
    return fields;
  };
  const std::uint32_t busBits = std::uint32_t(bus) << 24;
  // Up to six ports of 1 to 15 fit the 4-bit layout, whose first field, in bits 20 to 23, is never
  // 0.
  if (!ports.empty() && ports.size() <= 6 && allIn(15)) return busBits | pack(4);
  // Root hubs with more than 15 ports are common; their paths are short.
  if (!ports.empty() && ports.size() <= 4 && allIn(31)) return busBits | (pack(5) >> 4);

  // FNV-1a over the path, folded to 15 bits.
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  // The path's length is mixed in first, then each port in order.
  mix(static_cast<std::uint8_t>(ports.size()));
  for (std::uint8_t port : ports) mix(port);
  // Folding lets the high hash bits reach the result, which stays below bit 15; a packed layout
  // always has a non-zero field at bit 15 or above, so the hash can never match one.
  std::uint32_t folded = (hash ^ (hash >> 15) ^ (hash >> 30)) & 0x7FFFu;
  // Keeps the low 24 bits non-zero, so a location never equals its bare bus bits.
  if (folded == 0) folded = 1;
  return busBits | folded;
}

FtStatus StatusFromLibftdi(LibftdiCall call, int result, int libusbError) {
  if (result >= 0) return kFtOk;
  // For these calls the result is already a libusb code, so it is used when no probe code was
  // passed.
  if (libusbError == 0 && (call == LibftdiCall::kRead || call == LibftdiCall::kDescription)) {
    libusbError = result;
  }
  // A device that is gone or failing I/O gives kFtIoError, whatever the call was.
  if (libusbError == LIBUSB_ERROR_NO_DEVICE || libusbError == LIBUSB_ERROR_IO) return kFtIoError;
  switch (call) {
    case LibftdiCall::kRead:
    case LibftdiCall::kWrite:
      if (result == -666) return kFtIoError;  // libftdi: "USB device unavailable"
      break;
    case LibftdiCall::kOpen:
      // Any other failure while opening means the device could not be opened.
      return kFtDeviceNotOpened;
    case LibftdiCall::kDescription:
      if (libusbError == LIBUSB_ERROR_ACCESS || libusbError == LIBUSB_ERROR_BUSY) {
        return kFtDeviceNotOpened;
      }
      break;
    case LibftdiCall::kBaudRate:
      // For this call, libftdi's -1 rejects the rate itself.
      if (result == -1) return kFtInvalidBaudRate;
      break;
    case LibftdiCall::kList:
    case LibftdiCall::kControl:
      break;
  }
  // Anything not matched above, including every kList and kControl failure that is not gone or
  // I/O.
  return kFtOtherError;
}

// Holds the enumeration context and the open devices; listing uses its own context, so it never
// touches an open device's context.
struct LibftdiDriver::Impl {
  struct Device {
    FtdiPtr ctx;
    // Poll keeps this at most kRxBufferLimit bytes.
    std::vector<std::uint8_t> rx;  // bytes polled from the chip, not yet read
    // 0 makes Read poll once at most and return what it has.
    std::uint32_t readTimeoutMs = 0;

    // This body runs before `ctx` is destroyed, so the USB close always comes before ftdi_free.
    ~Device() {
      // A vanished device cannot release its interface; the handle goes anyway.
      if (ctx) ftdi_usb_close(ctx.get());
    }
  };

  FtdiPtr listCtx;
  // Erasing an entry closes that device through the Device destructor.
  std::map<FtHandle, std::unique_ptr<Device>> devices;
  FtHandle nextHandle = 1;

  ftdi_context* ListContext() {
    // Created on the first listing and kept; if ftdi_new fails it stays null and is tried again on
    // the next call.
    if (!listCtx) listCtx.reset(ftdi_new());
    return listCtx.get();
  }

  FtStatus List(DeviceList& out) {
    ftdi_context* ctx = ListContext();
    if (ctx == nullptr) return kFtOtherError;
    return FindFtdiDevices(ctx, out);
  }

  // Handles are handed out in increasing order, so one below nextHandle that is
  // not open any more was closed; 0 is what a caller holds after closing.
  FtStatus Find(FtHandle handle, Device*& device) {
    const auto it = devices.find(handle);
    if (it != devices.end()) {
      device = it->second.get();
      return kFtOk;
    }
    return handle < nextHandle ? kFtDeviceNotOpened : kFtInvalidHandle;
  }

  // Hands out the next free handle, skipping 0 and any handle still open, and wraps from the
  // largest value back to 1.
  FtHandle NewHandle() {
    FtHandle handle;
    do {
      handle = nextHandle++;
      if (nextHandle == 0) nextHandle = 1;
    } while (handle == 0 || devices.count(handle) != 0);
    return handle;
  }

  static FtStatus Failure(Device& device, LibftdiCall call, int result) {
    // Adds the probe's libusb code, so a vanished device reports kFtIoError whatever code libftdi
    // itself gave.
    return StatusFromLibftdi(call, result, ProbeDevice(device.ctx.get()));
  }

  // One read from the chip into the handle's buffer, of at most `want` bytes.
  static FtStatus Poll(Device& device, std::size_t want) {
    // A full buffer reads nothing and counts as success.
    if (device.rx.size() >= kRxBufferLimit) return kFtOk;
    // A request of 0 becomes 1. Example: with 64000 bytes buffered and a request of 4096, the read
    // is capped at 1536.
    want = std::clamp<std::size_t>(want, 1,
                                   std::min(kMaxPollBytes, kRxBufferLimit - device.rx.size()));
    std::array<std::uint8_t, kMaxPollBytes> chunk;
    const int got = ftdi_read_data(device.ctx.get(), chunk.data(), static_cast<int>(want));
    // Bytes already buffered are kept when a read fails.
    if (got < 0) return Failure(device, LibftdiCall::kRead, got);
    device.rx.insert(device.rx.end(), chunk.begin(), chunk.begin() + got);
    // A transfer larger than `want` leaves its tail in libftdi's own buffer,
    // where the receive queue count would not see it; take it over (no USB
    // traffic: libftdi serves these reads from that buffer).
    ftdi_context* ctx = device.ctx.get();
    while (ctx->readbuffer_remaining > 0 && device.rx.size() < kRxBufferLimit) {
      const std::size_t rest = std::min<std::size_t>(
          {ctx->readbuffer_remaining, kMaxPollBytes, kRxBufferLimit - device.rx.size()});
      const int moved = ftdi_read_data(ctx, chunk.data(), static_cast<int>(rest));
      if (moved <= 0) break;
      device.rx.insert(device.rx.end(), chunk.begin(), chunk.begin() + moved);
    }
    return kFtOk;
  }

  // Copies the oldest bytes first and removes them from the front, so later reads continue in
  // arrival order.
  static std::uint32_t Take(Device& device, std::uint8_t* buffer, std::uint32_t count) {
    const std::size_t n = std::min<std::size_t>(count, device.rx.size());
    std::copy_n(device.rx.begin(), n, buffer);
    device.rx.erase(device.rx.begin(), device.rx.begin() + n);
    return static_cast<std::uint32_t>(n);
  }
};

LibftdiDriver::LibftdiDriver() : impl_(std::make_unique<Impl>()) {}

LibftdiDriver::~LibftdiDriver() = default;

// Each call enumerates again, so the count reflects the devices present right now.
FtStatus LibftdiDriver::CountDevices(std::uint32_t& count) {
  DeviceList list;
  const FtStatus status = impl_->List(list);
  if (status == kFtOk) count = static_cast<std::uint32_t>(list.size());
  return status;
}

// `index` refers to the order of this call's fresh enumeration.
FtStatus LibftdiDriver::DescriptionByIndex(std::uint32_t index, std::string& description) {
  DeviceList list;
  if (const FtStatus status = impl_->List(list); status != kFtOk) return status;
  if (index >= list.size()) return kFtDeviceNotFound;

  libusb_device* dev = list[index];
  libusb_device_descriptor desc;
  if (const int r = libusb_get_device_descriptor(dev, &desc); r < 0) {
    return StatusFromLibftdi(LibftdiCall::kDescription, r, 0);
  }
  // A device with no product string gets an empty description and is never opened.
  if (desc.iProduct == 0) {
    description.clear();
    return kFtOk;
  }
  libusb_device_handle* usb = nullptr;
  // Opening may be refused; StatusFromLibftdi turns access or busy errors into kFtDeviceNotOpened.
  if (const int r = libusb_open(dev, &usb); r < 0) {
    return StatusFromLibftdi(LibftdiCall::kDescription, r, 0);
  }
  std::array<unsigned char, kDescriptionBytes> text{};
  const int length = libusb_get_string_descriptor_ascii(usb, desc.iProduct, text.data(),
                                                        static_cast<int>(text.size()));
  libusb_close(usb);
  if (length < 0) return StatusFromLibftdi(LibftdiCall::kDescription, length, 0);
  const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1);
  description.assign(reinterpret_cast<const char*>(text.data()), used);
  // Cuts the description at the first zero byte, if the string holds one.
  if (const auto zero = description.find('\0'); zero != std::string::npos) description.resize(zero);
  return kFtOk;
}

FtStatus LibftdiDriver::LocationByIndex(std::uint32_t index, std::uint32_t& location) {
  DeviceList list;
  if (const FtStatus status = impl_->List(list); status != kFtOk) return status;
  if (index >= list.size()) return kFtDeviceNotFound;
  location = LocationOf(list[index]);
  return kFtOk;
}

FtStatus LibftdiDriver::OpenByLocation(std::uint32_t location, FtHandle& handle) {
  // Each open device has its own context: a libftdi context drives one device.
  FtdiPtr ctx(ftdi_new());
  if (!ctx) return kFtOtherError;
  {
    // The list is scoped so its references are dropped once the open has succeeded or failed.
    DeviceList list;
    if (const FtStatus status = FindFtdiDevices(ctx.get(), list); status != kFtOk) return status;
    libusb_device* dev = nullptr;
    // The first device with a matching location wins.
    for (std::size_t i = 0; i < list.size() && dev == nullptr; ++i) {
      if (LocationOf(list[i]) == location) dev = list[i];
    }
    if (dev == nullptr) return kFtDeviceNotFound;

    // ftdi_sio holds the chip as a tty until detached; opening also resets it.
    ctx->module_detach_mode = AUTO_DETACH_SIO_MODULE;
    if (const int r = ftdi_usb_open_dev(ctx.get(), dev); r < 0) {
      // Releases whatever a partial open set up; the context itself is freed by `ctx`.
      ftdi_usb_close(ctx.get());
      return StatusFromLibftdi(LibftdiCall::kOpen, r, 0);
    }
  }
  // The chip's default 16 ms latency would make every short read wait for it.
  if (const int r = ftdi_set_latency_timer(ctx.get(), kLatencyMs); r < 0) {
    // The probe lets a device that vanished here report kFtIoError rather than kFtDeviceNotOpened.
    const FtStatus status = StatusFromLibftdi(LibftdiCall::kOpen, r, ProbeDevice(ctx.get()));
    ftdi_usb_close(ctx.get());
    return status;
  }
  auto device = std::make_unique<Impl::Device>();
  device->ctx = std::move(ctx);
  // A handle is taken only after every step has succeeded, so a failed open uses none.
  handle = impl_->NewHandle();
  impl_->devices.emplace(handle, std::move(device));
  return kFtOk;
}

FtStatus LibftdiDriver::Close(FtHandle handle) {
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  impl_->devices.erase(handle);
  return kFtOk;
}

FtStatus LibftdiDriver::Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                             std::uint32_t& read) {
  // `read` is 0 on every early return.
  read = 0;
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  if (count == 0) return kFtOk;
  if (buffer == nullptr) return kFtInvalidParameter;

  // The timeout runs from entry, so time spent on the first Take counts too.
  const std::uint32_t start = TickCount();
  read = Impl::Take(*device, buffer, count);
  // Each pass polls for no more than is still missing and then drains. Bytes polled beyond `count`
  // stay in rx for the next Read.
  while (read < count) {
    if (const FtStatus status = Impl::Poll(*device, count - read); status != kFtOk) return status;
    read += Impl::Take(*device, buffer + read, count - read);
    // Checked after a poll, so at least one poll happens even when the timeout is 0.
    if (MillisecondsSince(start) >= device->readTimeoutMs) break;
  }
  return kFtOk;
}

FtStatus LibftdiDriver::Write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                              std::uint32_t& written) {
  written = 0;
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  if (count == 0) return kFtOk;
  // ftdi_write_data takes an int count, so larger requests are refused rather than truncated.
  if (buffer == nullptr || count > INT_MAX) return kFtInvalidParameter;
  const int r = ftdi_write_data(device->ctx.get(), buffer, static_cast<int>(count));
  if (r < 0) return Impl::Failure(*device, LibftdiCall::kWrite, r);
  written = static_cast<std::uint32_t>(r);
  return kFtOk;
}

FtStatus LibftdiDriver::SetBaudRate(FtHandle handle, std::uint32_t baud) {
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  // ftdi_set_baudrate takes an int.
  if (baud == 0 || baud > INT_MAX) return kFtInvalidBaudRate;
  const int r = ftdi_set_baudrate(device->ctx.get(), static_cast<int>(baud));
  return r < 0 ? Impl::Failure(*device, LibftdiCall::kBaudRate, r) : kFtOk;
}

FtStatus LibftdiDriver::SetDataCharacteristics(FtHandle handle, std::uint8_t bits,
                                               std::uint8_t stopBits, std::uint8_t parity) {
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  // The driver's stop-bit and parity codes are libftdi's enum values.
  if ((bits != BITS_7 && bits != BITS_8) || (stopBits != STOP_BIT_1 && stopBits != STOP_BIT_2) ||
      parity > SPACE) {
    return kFtInvalidParameter;
  }
  const int r = ftdi_set_line_property(device->ctx.get(), static_cast<ftdi_bits_type>(bits),
                                       static_cast<ftdi_stopbits_type>(stopBits),
                                       static_cast<ftdi_parity_type>(parity));
  return r < 0 ? Impl::Failure(*device, LibftdiCall::kControl, r) : kFtOk;
}

FtStatus LibftdiDriver::SetFlowControl(FtHandle handle, std::uint16_t mode, std::uint8_t xon,
                                       std::uint8_t xoff) {
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  // Every accepted mode sets `r`; any other mode returns before `r` is read.
  int r;
  switch (mode) {
    case kFtFlowNone:
      r = ftdi_setflowctrl(device->ctx.get(), SIO_DISABLE_FLOW_CTRL);
      break;
    case kFlowRtsCts:
      r = ftdi_setflowctrl(device->ctx.get(), SIO_RTS_CTS_HS);
      break;
    case kFlowDtrDsr:
      r = ftdi_setflowctrl(device->ctx.get(), SIO_DTR_DSR_HS);
      break;
    case kFlowXonXoff:
      r = ftdi_setflowctrl_xonxoff(device->ctx.get(), xon, xoff);
      break;
    default:
      return kFtInvalidParameter;
  }
  return r < 0 ? Impl::Failure(*device, LibftdiCall::kControl, r) : kFtOk;
}

FtStatus LibftdiDriver::Purge(FtHandle handle, std::uint32_t mask) {
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  if (mask & kFtPurgeRx) {
    // The local buffer is cleared first, so bytes polled earlier are dropped along with the chip's
    // receive data.
    device->rx.clear();
    if (const int r = ftdi_tciflush(device->ctx.get()); r < 0) {
      return Impl::Failure(*device, LibftdiCall::kControl, r);
    }
  }
  if (mask & kFtPurgeTx) {
    if (const int r = ftdi_tcoflush(device->ctx.get()); r < 0) {
      return Impl::Failure(*device, LibftdiCall::kControl, r);
    }
  }
  return kFtOk;
}

FtStatus LibftdiDriver::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  // Stored only for Read's loop; libftdi's own read timeout is left as it is.
  device->readTimeoutMs = readMs;
  // 0 restores libftdi's default; values above INT_MAX are clamped.
  device->ctx->usb_write_timeout =
      writeMs == 0 ? kDefaultWriteTimeoutMs
                   : static_cast<int>(std::min<std::uint32_t>(writeMs, INT_MAX));
  return kFtOk;
}

FtStatus LibftdiDriver::GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                                  std::uint32_t& eventStatus) {
  Impl::Device* device = nullptr;
  if (const FtStatus status = impl_->Find(handle, device); status != kFtOk) return status;
  // Polling first lets rxQueue count bytes still held by the chip, as long as the buffer has room.
  if (const FtStatus status = Impl::Poll(*device, kStatusPollBytes); status != kFtOk) {
    return status;
  }
  rxQueue = static_cast<std::uint32_t>(device->rx.size());
  txQueue = 0;  // ftdi_write_data returns once the bulk transfer is done
  // Events are not reported: this is always 0.
  eventStatus = 0;
  return kFtOk;
}

}  // namespace platform
