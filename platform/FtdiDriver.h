// The FTDI USB-serial driver as the link layer uses it: the D2XX-style calls,
// their status codes, and the one driver instance the program talks through.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using FtStatus = std::uint32_t;
using FtHandle = std::uint32_t;  // 0 is never a valid handle

// D2XX status codes; the link layer turns codes 1..17 into its error texts.
enum : FtStatus {
  kFtOk = 0,
  kFtInvalidHandle = 1,
  kFtDeviceNotFound = 2,
  kFtDeviceNotOpened = 3,
  kFtIoError = 4,
  kFtInsufficientResources = 5,
  kFtInvalidParameter = 6,
  kFtInvalidBaudRate = 7,
  kFtDeviceNotOpenedForErase = 8,
  kFtDeviceNotOpenedForWrite = 9,
  kFtFailedToWriteDevice = 10,
  kFtEepromReadFailed = 11,
  kFtEepromWriteFailed = 12,
  kFtEepromEraseFailed = 13,
  kFtEepromNotPresent = 14,
  kFtEepromNotProgrammed = 15,
  kFtInvalidArgs = 16,
  kFtOtherError = 17,
};

constexpr std::uint32_t kFtPurgeRx = 1;
constexpr std::uint32_t kFtPurgeTx = 2;

constexpr std::uint8_t kFtBits8 = 8;
constexpr std::uint8_t kFtStopBits1 = 0;
constexpr std::uint8_t kFtParityNone = 0;
constexpr std::uint16_t kFtFlowNone = 0;

class FtdiDriver {
 public:
  virtual ~FtdiDriver() = default;

  virtual FtStatus CountDevices(std::uint32_t& count) = 0;
  // The USB product description of the device at index (0-based).
  virtual FtStatus DescriptionByIndex(std::uint32_t index, std::string& description) = 0;
  // A location id that stays the same while the device stays in its port.
  virtual FtStatus LocationByIndex(std::uint32_t index, std::uint32_t& location) = 0;
  virtual FtStatus OpenByLocation(std::uint32_t location, FtHandle& handle) = 0;
  virtual FtStatus Close(FtHandle handle) = 0;
  // Waits at most the read time-out for `count` bytes; `read` tells how many came.
  virtual FtStatus Read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                        std::uint32_t& read) = 0;
  virtual FtStatus Write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                         std::uint32_t& written) = 0;
  virtual FtStatus SetBaudRate(FtHandle handle, std::uint32_t baud) = 0;
  virtual FtStatus SetDataCharacteristics(FtHandle handle, std::uint8_t bits, std::uint8_t stopBits,
                                          std::uint8_t parity) = 0;
  virtual FtStatus SetFlowControl(FtHandle handle, std::uint16_t mode, std::uint8_t xon,
                                  std::uint8_t xoff) = 0;
  // mask: kFtPurgeRx and/or kFtPurgeTx
  virtual FtStatus Purge(FtHandle handle, std::uint32_t mask) = 0;
  virtual FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
  virtual FtStatus GetStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                             std::uint32_t& eventStatus) = 0;
};

// The driver every link call goes through. Until one is installed this is the
// libftdi1 driver.
FtdiDriver& Ftdi();
// Installs another driver (the simulator, a test's); nullptr restores libftdi1.
// The caller keeps ownership and must outlive its use.
void SetFtdiDriver(FtdiDriver* driver);

}  // namespace platform
