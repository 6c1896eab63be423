/*
 * Tests the libftdi-backed driver without needing a device. UsbLocationId packs a bus and a path
 * of hub ports into 32 bits, with the bus in the top byte. Below it go up to six 4-bit port
 * nibbles, or up to four 5-bit fields under a zero nibble, or a fallback that keeps bits 15 to 23
 * clear. The tests check these layouts and that ids never collide. StatusFromLibftdi maps a
 * libftdi result plus a libusb error to an FtStatus. The driver tests work with whatever is
 * plugged in and check only refusals: indexes past the list, unknown locations and handles that
 * are not open.
 */
#include <gtest/gtest.h>
#include <libusb.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LibftdiDriver.h"

namespace platform {
namespace {

using Path = std::vector<std::uint8_t>;

// Formats a bus and path as the bus, a colon, then the ports for failure messages; each value is
// cast to int so it prints as a number, not a character.
std::string Describe(std::uint8_t bus, const Path& ports) {
  std::ostringstream out;
  out << int(bus) << ":";
  for (std::uint8_t p : ports) out << " " << int(p);
  return out.str();
}

TEST(UsbLocationIdTest, PacksBusThenPortsInTheDocumentedLayout) {
  // Bus 3 fills the top byte and ports 1, 4, 2 fill nibbles from bit 20 down, giving 0x03142000.
  EXPECT_EQ(UsbLocationId(3, {1, 4, 2}), 0x03142000u);
  EXPECT_EQ(UsbLocationId(255, {2, 12}), 0xFF2C0000u);
  EXPECT_EQ(UsbLocationId(1, {1, 2, 3, 4, 5, 6}), 0x01123456u);
  // A port above 15 moves the path to five-bit fields below a zero nibble.
  EXPECT_EQ(UsbLocationId(1, {17, 3}), 0x01000000u | (17u << 15) | (3u << 10));
}

// Every path up to four tiers with ports up to 31, and up to six tiers with
// ports up to 15, has an id of its own: no nibble/field ambiguity ({1, 6} and
// {16}), no prefix clash ({1} and {1, 1}), no clash across buses.
TEST(UsbLocationIdTest, DistinctPortsAndBusesGiveDistinctIds) {
  std::vector<Path> paths;
  // Adds every path of exactly depth tiers with ports from choices, built one tier at a time as
  // each prefix times each choice; 31 choices at depth 2 give 961 paths.
  const auto addAll = [&paths](const std::vector<std::uint8_t>& choices, std::size_t depth) {
    std::vector<Path> level = {{}};
    for (std::size_t d = 0; d < depth; ++d) {
      std::vector<Path> next;
      for (const Path& prefix : level) {
        for (std::uint8_t port : choices) {
          Path path = prefix;
          path.push_back(port);
          next.push_back(path);
        }
      }
      level = std::move(next);
    }
    paths.insert(paths.end(), level.begin(), level.end());
  };
  std::vector<std::uint8_t> upTo31;
  for (std::uint8_t p = 1; p <= 31; ++p) upTo31.push_back(p);
  addAll(upTo31, 1);
  addAll(upTo31, 2);
  // In total 31 + 961 + 216 + 1296 + 243 + 729 = 3476 paths, checked on four buses for 13904 ids.
  addAll({1, 2, 7, 15, 16, 31}, 3);
  addAll({1, 2, 7, 15, 16, 31}, 4);
  addAll({1, 9, 15}, 5);
  addAll({1, 9, 15}, 6);

  std::map<std::uint32_t, std::string> seen;
  for (std::uint8_t bus : {1, 2, 16, 255}) {
    for (const Path& path : paths) {
      // emplace refuses an id already present, and the message names the path that took it first.
      const auto [it, added] = seen.emplace(UsbLocationId(bus, path), Describe(bus, path));
      ASSERT_TRUE(added) << Describe(bus, path) << " has the id of " << it->second << ": 0x"
                         << std::hex << it->first;
    }
  }
}

TEST(UsbLocationIdTest, PathsBeyondBothLayoutsKeepTheirBusAndStayApart) {
  const std::vector<std::pair<std::uint8_t, Path>> cases = {
      {1, {1, 2, 3, 4, 5, 6, 7}},  // seven tiers
      {1, {1, 2, 3, 4, 20}},       // five tiers, a port above 15
      {2, {32}},                   // a port above 31
      {2, {200, 1}},               //
      {9, {}},                     // the root hub itself
  };
  for (const auto& [bus, ports] : cases) {
    SCOPED_TRACE(Describe(bus, ports));
    const std::uint32_t id = UsbLocationId(bus, ports);
    // The fallback keeps the bus in the top byte, clears bits 15 to 23 that the packed layouts
    // use, and keeps a non-zero low part even for the empty root-hub path.
    EXPECT_EQ(id >> 24, bus);
    EXPECT_EQ((id >> 15) & 0x1FFu, 0u) << "would clash with the packed layouts";
    EXPECT_NE(id & 0x7FFFu, 0u);
  }

  std::set<std::uint32_t> lastPortApart;
  // Seven-tier paths that differ only in the last port still get 15 different ids.
  for (std::uint8_t last = 1; last <= 15; ++last) {
    lastPortApart.insert(UsbLocationId(1, {1, 2, 3, 4, 5, 6, last}));
  }
  EXPECT_EQ(lastPortApart.size(), 15u);
}

// result is the libftdi return value; libusbError is the libusb error given alongside it, 0 for
// none.
struct StatusCase {
  LibftdiCall call;
  int result;
  int libusbError;
  FtStatus expected;
  const char* what;
};

TEST(StatusFromLibftdiTest, MapsFailuresToDriverStatuses) {
  // Non-negative results are kFtOk. A device that is gone gives kFtIoError whether it shows in the
  // result or only in the libusb error, and the same libftdi code gives kFtOtherError when that
  // error is 0. Every open failure is kFtDeviceNotOpened, and a lone baud-rate -1 is
  // kFtInvalidBaudRate.
  const StatusCase cases[] = {
      {LibftdiCall::kRead, 5, 0, kFtOk, "bytes read"},
      {LibftdiCall::kRead, 0, 0, kFtOk, "nothing to read"},
      {LibftdiCall::kControl, 0, 0, kFtOk, "control request done"},
      // A vanished device, however it shows.
      {LibftdiCall::kRead, LIBUSB_ERROR_NO_DEVICE, 0, kFtIoError, "read: unplugged"},
      {LibftdiCall::kRead, LIBUSB_ERROR_IO, 0, kFtIoError, "read: I/O error"},
      {LibftdiCall::kRead, -666, 0, kFtIoError, "read: device unavailable"},
      {LibftdiCall::kWrite, -666, 0, kFtIoError, "write: device unavailable"},
      {LibftdiCall::kWrite, -1, LIBUSB_ERROR_NO_DEVICE, kFtIoError, "write failed, probe: gone"},
      {LibftdiCall::kControl, -1, LIBUSB_ERROR_NO_DEVICE, kFtIoError, "purge failed, gone"},
      {LibftdiCall::kBaudRate, -2, LIBUSB_ERROR_IO, kFtIoError, "baud request failed, I/O"},
      {LibftdiCall::kDescription, LIBUSB_ERROR_NO_DEVICE, 0, kFtIoError, "string: gone"},
      // libftdi's -1 from a write is its own code, not LIBUSB_ERROR_IO.
      {LibftdiCall::kWrite, -1, 0, kFtOtherError, "write failed, device still there"},
      {LibftdiCall::kControl, -1, 0, kFtOtherError, "control request refused"},
      {LibftdiCall::kRead, LIBUSB_ERROR_TIMEOUT, 0, kFtOtherError, "read timed out"},
      {LibftdiCall::kList, -5, 0, kFtOtherError, "device list failed"},
      // Opening.
      {LibftdiCall::kOpen, -4, 0, kFtDeviceNotOpened, "libusb_open failed"},
      {LibftdiCall::kOpen, -5, 0, kFtDeviceNotOpened, "claim failed: busy"},
      {LibftdiCall::kOpen, -8, 0, kFtDeviceNotOpened, "no permission"},
      {LibftdiCall::kDescription, LIBUSB_ERROR_ACCESS, 0, kFtDeviceNotOpened, "string: no access"},
      // Baud rate.
      {LibftdiCall::kBaudRate, -1, 0, kFtInvalidBaudRate, "unsupported baud rate"},
      {LibftdiCall::kBaudRate, -2, 0, kFtOtherError, "baud request failed"},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(StatusFromLibftdi(c.call, c.result, c.libusbError), c.expected) << c.what;
  }
}

// No FTDI device is needed below: whatever is plugged in, a location nobody
// has and handles nobody was given must be refused cleanly.
class LibftdiDriverTest : public ::testing::Test {
 protected:
  LibftdiDriver driver;
};

TEST_F(LibftdiDriverTest, IndexesPastTheDeviceCountAreNotFound) {
  std::uint32_t count = 0;
  const FtStatus status = driver.CountDevices(count);
  std::string description = "unchanged";
  std::uint32_t location = 0;
  // When the device list cannot be read, the index calls must report the same status as
  // CountDevices.
  if (status != kFtOk) {
    // USB not usable here: the other list calls fail the same way.
    EXPECT_EQ(driver.DescriptionByIndex(0, description), status);
    EXPECT_EQ(driver.LocationByIndex(0, location), status);
    return;
  }
  // Valid indexes run from 0 to count - 1, so count is the first index past the end.
  EXPECT_EQ(driver.DescriptionByIndex(count, description), kFtDeviceNotFound);
  EXPECT_EQ(driver.LocationByIndex(count, location), kFtDeviceNotFound);
}

TEST_F(LibftdiDriverTest, OpenByUnknownLocationIsDeviceNotFound) {
  std::uint32_t count = 0;
  if (driver.CountDevices(count) != kFtOk) GTEST_SKIP() << "USB cannot be listed here";
  std::set<std::uint32_t> present;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t location = 0;
    if (driver.LocationByIndex(i, location) == kFtOk) present.insert(location);
  }
  // Starting at the highest id and stepping down past any id a present device has gives a location
  // that no device has.
  std::uint32_t unknown = 0xFFFFFFFF;
  while (present.count(unknown) != 0) --unknown;

  FtHandle handle = 0;
  EXPECT_EQ(driver.OpenByLocation(unknown, handle), kFtDeviceNotFound);
  // A failed open leaves the handle at 0.
  EXPECT_EQ(handle, 0u);
}

// Every call on a handle: handle 0 (what a caller holds once it closed) is a
// device not opened; a handle never given out is invalid.
TEST_F(LibftdiDriverTest, CallsOnHandlesNotOpenAreRefused) {
  std::uint8_t buffer[8] = {};
  std::uint32_t n = 0, rx = 0, tx = 0, event = 0;
  const std::vector<std::pair<const char*, std::function<FtStatus(FtHandle)>>> calls = {
      {"Close", [&](FtHandle h) { return driver.Close(h); }},
      {"Read", [&](FtHandle h) { return driver.Read(h, buffer, sizeof buffer, n); }},
      {"Write", [&](FtHandle h) { return driver.Write(h, buffer, sizeof buffer, n); }},
      {"SetBaudRate", [&](FtHandle h) { return driver.SetBaudRate(h, 57600); }},
      {"SetDataCharacteristics",
       [&](FtHandle h) {
         return driver.SetDataCharacteristics(h, kFtBits8, kFtStopBits1, kFtParityNone);
       }},
      {"SetFlowControl",
       [&](FtHandle h) { return driver.SetFlowControl(h, kFtFlowNone, 0x11, 0x13); }},
      {"Purge", [&](FtHandle h) { return driver.Purge(h, kFtPurgeRx | kFtPurgeTx); }},
      {"SetTimeouts", [&](FtHandle h) { return driver.SetTimeouts(h, 1, 0); }},
      {"GetStatus", [&](FtHandle h) { return driver.GetStatus(h, rx, tx, event); }},
  };
  for (const auto& [name, call] : calls) {
    // This fresh driver never opened anything, so 12345 is an invalid handle rather than a closed
    // one.
    EXPECT_EQ(call(12345), kFtInvalidHandle) << name;
    EXPECT_EQ(call(0), kFtDeviceNotOpened) << name;
  }
}

TEST_F(LibftdiDriverTest, ReadAndWriteOnHandlesNotOpenMoveNoBytes) {
  std::uint8_t buffer[4] = {1, 2, 3, 4};
  for (FtHandle handle : {FtHandle(0), FtHandle(12345)}) {
    std::uint32_t read = 77, written = 77;
    // The counts start at 77, so a call that never set them fails the checks below; buffer[0]
    // still being 1 shows Read put nothing in the buffer.
    driver.Read(handle, buffer, sizeof buffer, read);
    driver.Write(handle, buffer, sizeof buffer, written);
    EXPECT_EQ(read, 0u) << handle;
    EXPECT_EQ(written, 0u) << handle;
  }
  EXPECT_EQ(buffer[0], 1);
}

}  // namespace
}  // namespace platform
