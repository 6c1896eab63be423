// The FTDI driver on Linux: libftdi1 over libusb.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FtdiDriver.h"

namespace platform {

class LibftdiDriver : public FtdiDriver {
 public:
  LibftdiDriver();
  ~LibftdiDriver() override;

  FtStatus CountDevices(std::uint32_t& count) override;
  FtStatus DescriptionByIndex(std::uint32_t index, std::string& description) override;
  FtStatus LocationByIndex(std::uint32_t index, std::uint32_t& location) override;
  FtStatus OpenByLocation(std::uint32_t location, FtHandle& handle) override;
  FtStatus Close(FtHandle handle) override;
  FtStatus Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                std::uint32_t& read) override;
  FtStatus Write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                 std::uint32_t& written) override;
  FtStatus SetBaudRate(FtHandle handle, std::uint32_t baud) override;
  FtStatus SetDataCharacteristics(FtHandle handle, std::uint8_t bits, std::uint8_t stopBits,
                                  std::uint8_t parity) override;
  FtStatus SetFlowControl(FtHandle handle, std::uint16_t mode, std::uint8_t xon,
                          std::uint8_t xoff) override;
  FtStatus Purge(FtHandle handle, std::uint32_t mask) override;
  FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
  FtStatus GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                     std::uint32_t& eventStatus) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A location id from a USB bus number and port path, unique while the device
// stays plugged into the same port. The bus is the high byte; below it the
// ports one nibble each (up to six tiers, ports up to 15), else a zero nibble
// and five bits a port (up to four tiers, ports up to 31), else nine zero bits
// and a non-zero 15-bit hash of the path.
std::uint32_t UsbLocationId(std::uint8_t bus, const std::vector<std::uint8_t>& ports);

// The libftdi/libusb calls whose failures are told apart.
enum class LibftdiCall {
  kList,         // ftdi_usb_find_all
  kDescription,  // reading the product string: the result is a libusb code
  kOpen,         // ftdi_usb_open_dev and the set-up that follows it
  kBaudRate,     // ftdi_set_baudrate
  kRead,         // ftdi_read_data: the result is a libusb code or -666
  kWrite,        // ftdi_write_data
  kControl,      // the other control requests (line, flow, purge, latency)
};

// The driver status for a failed libftdi call (its negative return code);
// `libusbError` is what libusb said about the device afterwards (0 when it
// said nothing wrong or was not asked). A vanished device gives kFtIoError.
FtStatus StatusFromLibftdi(LibftdiCall call, int result, int libusbError);

}  // namespace platform
