// Thin wrappers over the FTDI driver with the link's error latch: the first
// failing call leaves its text in FTErrorText, and until somebody clears it
// every read, write and queue query refuses I/O.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FtdiDriver.h"

extern platform::FtHandle FTHandle;  // the one open device; 0 when none
extern std::string FTErrorText;      // text of the last driver failure; empty when none
extern bool FTShowErrors;            // show each failure in a box at once
extern std::int32_t FTDeviceCount;
extern std::int32_t FTDeviceLocation;

// Text for a driver status 1..17, empty otherwise.
std::string FTStatusText(platform::FtStatus status);
// Records a failure of `operation`; statuses the driver does not define
// (18 and above) leave FTErrorText as it was.
void ReportFTError(const std::string& operation, platform::FtStatus status);

platform::FtStatus GetFTDeviceCount();
platform::FtStatus GetFTDeviceDescription(std::int32_t index, std::string& description);
platform::FtStatus GetFTDeviceLocation(std::int32_t index);
platform::FtStatus Open_USB_Device_By_Device_Location(platform::FtHandle& handle,
                                                      std::uint32_t location);
platform::FtStatus CloseFTDevice(platform::FtHandle handle);
platform::FtStatus SetFTBaudRate(platform::FtHandle handle, std::uint32_t baud);
platform::FtStatus SetFTDataCharacteristics(platform::FtHandle handle, std::uint8_t bits,
                                            std::uint8_t stopBits, std::uint8_t parity);
platform::FtStatus SetFTFlowControl(platform::FtHandle handle, std::uint16_t mode);
platform::FtStatus PurgeFTRx(platform::FtHandle handle);
platform::FtStatus PurgeFTTx(platform::FtHandle handle);
platform::FtStatus SetFTTimeouts(platform::FtHandle handle, std::uint32_t readMs,
                                 std::uint32_t writeMs);
platform::FtStatus GetFTStatus(platform::FtHandle handle, std::uint32_t& rx, std::uint32_t& tx,
                               std::uint32_t& event);

// Byte counts; 0 without I/O while FTErrorText is set.
std::uint32_t ReadFTDevice(platform::FtHandle handle, std::uint32_t count, std::uint8_t* buffer,
                           std::uint32_t capacity);
std::uint32_t ReadFTDeviceBytes(platform::FtHandle handle, std::uint8_t* buffer,
                                std::uint32_t count);
// Returns once the bytes have left the PC (the transmit queue is empty).
std::uint32_t WriteFTDevice(platform::FtHandle handle, const std::uint8_t* buffer,
                            std::uint32_t count);
std::uint32_t GetFTRxQueueCount(platform::FtHandle handle);
std::uint32_t GetFTTxQueueCount(platform::FtHandle handle);
