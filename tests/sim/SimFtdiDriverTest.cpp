/*
 * Exercises the simulated USB serial driver through the program-wide accessor platform::Ftdi(),
 * while ScopedSimFtdi has it installed and a ScopedVirtualClock supplies time. The fixture plugs
 * two devices, at locations 0x11 and 0x22, each backed by a RecordingEndpoint that keeps the bytes
 * and purge masks the driver forwards to it. Tests check listing, opening, unplugging, line
 * settings and the per-call records kept on each SimFtdiDevice. Data for the PC to read is queued
 * on a SimPort with a delay in virtual milliseconds, so timing checks advance the clock instead of
 * sleeping. FailCall makes a chosen SimCall return a given status for a given number of calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/FtdiDriver.h"
#include "platform/VirtualClock.h"
#include "sim/SimFtdiDriver.h"

namespace sim {
namespace {

using platform::FtHandle;
using platform::FtStatus;
using Bytes = std::vector<std::uint8_t>;

// Keeps what the PC wrote and purged; answers nothing by itself.
class RecordingEndpoint : public SimEndpoint {
 public:
  // Appends each write in order, so the test can compare the whole stream with the device's own
  // Written() record.
  void OnWrite(const std::uint8_t* data, std::size_t count) override {
    received.insert(received.end(), data, data + count);
  }
  // Masks are kept in call order, so the list can be compared directly with
  // SimFtdiDevice::Purges().
  void OnPurge(std::uint32_t mask) override { purges.push_back(mask); }
  // port_ is a member of SimEndpoint and is not set here; tests use it to queue bytes for the PC
  // to read from this device.
  SimPort& Port() { return *port_; }

  Bytes received;
  std::vector<std::uint32_t> purges;
};

class SimFtdiDriverTest : public ::testing::Test {
 protected:
  // The devices are added in this order, so index 0 lists location 0x11 and index 1 lists 0x22,
  // which the index lookups below rely on.
  SimFtdiDriverTest() {
    driver->AddDevice("Vorlen configurator v2", 0x11, first);
    driver->AddDevice("USB RFID Reader", 0x22, second);
  }

  // EXPECT rather than ASSERT, so a failed open is reported but the handle is still returned; it
  // starts at 0.
  FtHandle Open(std::uint32_t location) {
    FtHandle handle = 0;
    EXPECT_EQ(platform::Ftdi().OpenByLocation(location, handle), platform::kFtOk);
    return handle;
  }

  // Declared first, so the virtual clock exists before the simulated driver and outlives it, since
  // members are destroyed in reverse order.
  platform::ScopedVirtualClock clock;
  ScopedSimFtdi driver;
  // Created during member initialisation, so they already exist when the constructor body passes
  // them to AddDevice. The test keeps its own pointers to inspect what reached each device.
  std::shared_ptr<RecordingEndpoint> first = std::make_shared<RecordingEndpoint>();
  std::shared_ptr<RecordingEndpoint> second = std::make_shared<RecordingEndpoint>();
};

// Only addresses are compared. The accessor returns the inner driver while its scope lives and
// something else once it ends.
TEST_F(SimFtdiDriverTest, InstallsItselfAsTheProgramsDriverForItsLifetime) {
  platform::FtdiDriver* inner = nullptr;
  {
    ScopedSimFtdi scoped;
    inner = &scoped.Driver();
    EXPECT_EQ(&platform::Ftdi(), inner);
  }
  // inner no longer points to a live driver here, but it is only compared and never dereferenced.
  EXPECT_NE(&platform::Ftdi(), inner);
}

// The fixture plugged two devices, so index 2 is one past the end and both lookups report
// kFtDeviceNotFound.
TEST_F(SimFtdiDriverTest, ListsPluggedDevicesByIndex) {
  auto& ftdi = platform::Ftdi();
  std::uint32_t count = 0;
  ASSERT_EQ(ftdi.CountDevices(count), platform::kFtOk);
  EXPECT_EQ(count, 2u);

  std::string description;
  std::uint32_t location = 0;
  ASSERT_EQ(ftdi.DescriptionByIndex(1, description), platform::kFtOk);
  ASSERT_EQ(ftdi.LocationByIndex(1, location), platform::kFtOk);
  EXPECT_EQ(description, "USB RFID Reader");
  EXPECT_EQ(location, 0x22u);

  EXPECT_EQ(ftdi.DescriptionByIndex(2, description), platform::kFtDeviceNotFound);
  EXPECT_EQ(ftdi.LocationByIndex(2, location), platform::kFtDeviceNotFound);
}

// After Unplug the device leaves the list, and the remaining device moves to index 0. The handle
// opened earlier is still known to the driver, so its calls fail with kFtIoError rather than
// kFtInvalidHandle.
TEST_F(SimFtdiDriverTest, UnpluggedDeviceVanishesAndItsHandleGivesIoErrors) {
  auto& ftdi = platform::Ftdi();
  const FtHandle handle = Open(0x11);
  driver->Unplug(0x11);

  std::uint32_t count = 0;
  ftdi.CountDevices(count);
  EXPECT_EQ(count, 1u);
  std::string description;
  ftdi.DescriptionByIndex(0, description);
  EXPECT_EQ(description, "USB RFID Reader");
  FtHandle again = 0;
  EXPECT_EQ(ftdi.OpenByLocation(0x11, again), platform::kFtDeviceNotFound);

  std::uint8_t buffer[4] = {1, 2, 3, 4};
  // Starts at 99, so the check below proves that the failed Write sets the count to 0 instead of
  // leaving it untouched.
  std::uint32_t done = 99;
  EXPECT_EQ(ftdi.Write(handle, buffer, 4, done), platform::kFtIoError);
  EXPECT_EQ(done, 0u);
  // The failed write never reached the endpoint.
  EXPECT_TRUE(first->received.empty());
  EXPECT_EQ(ftdi.Read(handle, buffer, 4, done), platform::kFtIoError);
  std::uint32_t rx, tx, events;
  EXPECT_EQ(ftdi.GetStatus(handle, rx, tx, events), platform::kFtIoError);
  // Closing still releases the handle.
  EXPECT_EQ(ftdi.Close(handle), platform::kFtIoError);
  // The first Close already released the handle, so the second one no longer finds it.
  EXPECT_EQ(ftdi.Close(handle), platform::kFtInvalidHandle);
}

// A location can be open through only one handle at a time, so a second open of 0x22 gets
// kFtDeviceNotOpened. Close clears IsOpen, and in this run the reopened handle differs from the
// closed one.
TEST_F(SimFtdiDriverTest, OpensOnlyKnownLocationsAndOnlyOnce) {
  auto& ftdi = platform::Ftdi();
  FtHandle handle = 0;
  EXPECT_EQ(ftdi.OpenByLocation(0x33, handle), platform::kFtDeviceNotFound);
  const FtHandle opened = Open(0x22);
  EXPECT_NE(opened, 0u);
  EXPECT_TRUE(driver->DeviceAt(0x22)->IsOpen());
  EXPECT_EQ(ftdi.OpenByLocation(0x22, handle), platform::kFtDeviceNotOpened);
  EXPECT_EQ(ftdi.Close(opened), platform::kFtOk);
  EXPECT_FALSE(driver->DeviceAt(0x22)->IsOpen());
  EXPECT_NE(Open(0x22), opened);
}

// Every call of the driver interface, run on a handle (ignored by the calls
// that take none).
struct CallCase {
  SimCall which;
  // When this is false the call ignores the handle it is given, and the invalid-handle test skips
  // it.
  bool takesHandle;
  std::function<FtStatus(FtHandle)> run;
};

// Holds one entry per SimCall; the failure test asserts the count against kSimCallCount. The
// outputs are left uninitialised because only the returned status is checked. In the failure test
// each entry runs twice on the same handle and must get kFtOk the second time. So a failed
// OpenByLocation of 0x22 must not open the device, and a failed Close must not release the handle.
std::vector<CallCase> AllCalls() {
  using platform::Ftdi;
  return {
      {SimCall::CountDevices, false,
       [](FtHandle) {
         std::uint32_t n;
         return Ftdi().CountDevices(n);
       }},
      {SimCall::DescriptionByIndex, false,
       [](FtHandle) {
         std::string d;
         return Ftdi().DescriptionByIndex(0, d);
       }},
      {SimCall::LocationByIndex, false,
       [](FtHandle) {
         std::uint32_t l;
         return Ftdi().LocationByIndex(0, l);
       }},
      {SimCall::OpenByLocation, false,
       [](FtHandle) {
         FtHandle h;
         return Ftdi().OpenByLocation(0x22, h);
       }},
      {SimCall::Read, true,
       [](FtHandle h) {
         std::uint8_t b[2];
         std::uint32_t n;
         return Ftdi().Read(h, b, 2, n);
       }},
      {SimCall::Write, true,
       [](FtHandle h) {
         const std::uint8_t b[2] = {2, 2};
         std::uint32_t n;
         return Ftdi().Write(h, b, 2, n);
       }},
      {SimCall::SetBaudRate, true, [](FtHandle h) { return Ftdi().SetBaudRate(h, 57600); }},
      {SimCall::SetDataCharacteristics, true,
       [](FtHandle h) { return Ftdi().SetDataCharacteristics(h, 8, 0, 0); }},
      {SimCall::SetFlowControl, true,
       [](FtHandle h) { return Ftdi().SetFlowControl(h, 0, 0x11, 0x13); }},
      {SimCall::Purge, true, [](FtHandle h) { return Ftdi().Purge(h, platform::kFtPurgeRx); }},
      {SimCall::SetTimeouts, true, [](FtHandle h) { return Ftdi().SetTimeouts(h, 1, 0); }},
      {SimCall::GetStatus, true,
       [](FtHandle h) {
         std::uint32_t rx, tx, ev;
         return Ftdi().GetStatus(h, rx, tx, ev);
       }},
      {SimCall::Close, true, [](FtHandle h) { return Ftdi().Close(h); }},
  };
}

// Two kinds of handle must be refused: handle 0, and a handle that was valid but is now closed.
// Every call that takes a handle must answer kFtInvalidHandle for both, Close included.
TEST_F(SimFtdiDriverTest, HandleThatIsNotOpenIsInvalidForEveryCall) {
  const FtHandle closed = Open(0x11);
  ASSERT_EQ(platform::Ftdi().Close(closed), platform::kFtOk);
  for (const CallCase& c : AllCalls()) {
    if (!c.takesHandle) continue;
    // The trace records the SimCall's integer value, so a failure shows which call broke.
    SCOPED_TRACE(static_cast<int>(c.which));
    EXPECT_EQ(c.run(0), platform::kFtInvalidHandle);
    EXPECT_EQ(c.run(closed), platform::kFtInvalidHandle);
  }
}

TEST_F(SimFtdiDriverTest, KeepsTheLineSettingsOfTheOpenHandle) {
  auto& ftdi = platform::Ftdi();
  const FtHandle handle = Open(0x11);
  ftdi.SetBaudRate(handle, 57600);
  ftdi.SetDataCharacteristics(handle, platform::kFtBits8, platform::kFtStopBits1,
                              platform::kFtParityNone);
  ftdi.SetFlowControl(handle, platform::kFtFlowNone, 0x11, 0x13);
  ftdi.SetTimeouts(handle, 1, 0);
  // Both purges are counted. They are also forwarded to the endpoint in the order they were made.
  ftdi.Purge(handle, platform::kFtPurgeTx);
  ftdi.Purge(handle, platform::kFtPurgeRx);

  const SimFtdiDevice& device = *driver->DeviceAt(0x11);
  EXPECT_EQ(device.BaudRate(), 57600u);
  EXPECT_EQ(device.DataBits(), 8);
  EXPECT_EQ(device.StopBits(), 0);
  EXPECT_EQ(device.Parity(), 0);
  EXPECT_EQ(device.FlowControl(), 0);
  EXPECT_EQ(device.Xon(), 0x11);
  EXPECT_EQ(device.Xoff(), 0x13);
  EXPECT_EQ(device.ReadTimeoutMs(), 1u);
  EXPECT_EQ(device.WriteTimeoutMs(), 0u);
  EXPECT_EQ(device.PurgeCount(), 2u);
  EXPECT_EQ(device.Purges(),
            (std::vector<std::uint32_t>{platform::kFtPurgeTx, platform::kFtPurgeRx}));
  // The endpoint saw the same masks in the same order as the device recorded them.
  EXPECT_EQ(first->purges, device.Purges());
  // The other device was not touched.
  EXPECT_EQ(driver->DeviceAt(0x22)->BaudRate(), 0u);
}

// Written() joins all writes into one stream, while Writes() keeps one entry per call, so the
// boundaries between chunks can be checked.
TEST_F(SimFtdiDriverTest, WritesReachTheEndpointAndAreRecordedPerCall) {
  auto& ftdi = platform::Ftdi();
  const FtHandle handle = Open(0x11);
  const std::uint8_t a[] = {4, 2};
  const std::uint8_t b[] = {20, 4, 16, 3};
  std::uint32_t written = 0;
  ASSERT_EQ(ftdi.Write(handle, a, 2, written), platform::kFtOk);
  EXPECT_EQ(written, 2u);
  ftdi.Write(handle, b, 4, written);

  const SimFtdiDevice& device = *driver->DeviceAt(0x11);
  EXPECT_EQ(device.Written(), (Bytes{4, 2, 20, 4, 16, 3}));
  EXPECT_EQ(device.Writes(), (std::vector<Bytes>{{4, 2}, {20, 4, 16, 3}}));
  EXPECT_EQ(first->received, device.Written());
  EXPECT_TRUE(second->received.empty());
}

TEST_F(SimFtdiDriverTest, ReadsHonourTheSendDelayAndTheReadTimeout) {
  auto& ftdi = platform::Ftdi();
  const FtHandle handle = Open(0x11);
  ftdi.SetTimeouts(handle, 5, 0);
  // The delay counts from this moment, so the three bytes become readable at start + 50.
  first->Port().Send({1, 2, 3}, 50);
  const std::uint32_t start = clock->Now();

  // rx and tx start at 99, so the zeros checked below prove GetStatus wrote them.
  std::uint32_t rx = 99, tx = 99, events;
  ASSERT_EQ(ftdi.GetStatus(handle, rx, tx, events), platform::kFtOk);
  EXPECT_EQ(rx, 0u);
  EXPECT_EQ(tx, 0u);

  // Nothing there: the read blocks for its time-out, like the real driver.
  std::uint8_t buffer[8] = {};
  std::uint32_t read = 99;
  ASSERT_EQ(ftdi.Read(handle, buffer, 3, read), platform::kFtOk);
  EXPECT_EQ(read, 0u);
  // With nothing to read, Read itself advances the virtual clock by the 5 ms read time-out: start
  // + 5.
  EXPECT_EQ(clock->Now(), start + 5);

  // The clock is now 5 + 44 = 49 ms past start, one millisecond before the bytes are due.
  clock->Advance(44);  // 49 ms after sending
  ftdi.GetStatus(handle, rx, tx, events);
  EXPECT_EQ(rx, 0u);
  clock->Advance(1);
  ftdi.GetStatus(handle, rx, tx, events);
  // At start + 50 all three bytes become readable at once.
  EXPECT_EQ(rx, 3u);

  // Enough bytes there: no waiting.
  ftdi.Read(handle, buffer, 2, read);
  EXPECT_EQ(read, 2u);
  // Two of the three bytes were readable, so the clock did not move.
  EXPECT_EQ(clock->Now(), start + 50);
  // Fewer than asked: the time-out passes, then what is there comes.
  ftdi.Read(handle, buffer + 2, 4, read);
  EXPECT_EQ(read, 1u);
  // Only one byte was left for the four asked, so the read waited the full 5 ms time-out (50 + 5 =
  // 55) and then returned that byte.
  EXPECT_EQ(clock->Now(), start + 55);
  EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{1, 2, 3}));

  ftdi.SetTimeouts(handle, 0, 0);
  ftdi.Read(handle, buffer, 4, read);
  // With a zero time-out, an empty read returns at once and the clock stays at start + 55.
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(clock->Now(), start + 55);
}

// The first Send has no delay and is readable at once; the second is due at 10 ms.
TEST_F(SimFtdiDriverTest, ReceivePurgeDropsWhatIsReadableButNotWhatIsStillComing) {
  auto& ftdi = platform::Ftdi();
  const FtHandle handle = Open(0x11);
  first->Port().Send({1, 2});
  first->Port().Send({3}, 10);
  ftdi.Purge(handle, platform::kFtPurgeTx);
  // A transmit purge leaves the receive side alone: both undelayed bytes are still readable.
  EXPECT_EQ(first->Port().Readable(), 2u);
  ftdi.Purge(handle, platform::kFtPurgeRx);
  // A receive purge dropped the two readable bytes, but the byte due at 10 ms survives and is read
  // after the clock advances.
  EXPECT_EQ(first->Port().Readable(), 0u);
  clock->Advance(10);
  std::uint8_t buffer[4];
  std::uint32_t read = 0;
  ftdi.Read(handle, buffer, 4, read);
  ASSERT_EQ(read, 1u);
  EXPECT_EQ(buffer[0], 3);
}

// A plain test that makes a fresh ScopedSimFtdi for each call, so injected failures and open
// handles do not carry over between calls. The devices have no endpoints because nothing here
// checks the data.
TEST(SimFtdiFailureTest, InjectedStatusIsReturnedOnceByEachCall) {
  platform::ScopedVirtualClock clock;
  const std::vector<CallCase> calls = AllCalls();
  ASSERT_EQ(calls.size(), kSimCallCount);
  for (const CallCase& c : calls) {
    SCOPED_TRACE(static_cast<int>(c.which));
    ScopedSimFtdi driver;
    driver->AddDevice("Vorlen configurator", 0x11, nullptr);
    driver->AddDevice("USB RFID Reader", 0x22, nullptr);
    FtHandle handle = 0;
    ASSERT_EQ(platform::Ftdi().OpenByLocation(0x11, handle), platform::kFtOk);
    // Above the codes the driver itself knows.
    driver->FailCall(c.which, 18);
    // Without a count, the injected status lasts one call; the same call on the same handle then
    // succeeds.
    EXPECT_EQ(c.run(handle), 18u);
    EXPECT_EQ(c.run(handle), platform::kFtOk);
  }
}

// A count of 2 fails exactly two calls. A count of -1 keeps failing until ClearFailures is called.
TEST_F(SimFtdiDriverTest, InjectedFailureLastsTheGivenNumberOfCalls) {
  auto& ftdi = platform::Ftdi();
  const FtHandle handle = Open(0x11);
  first->Port().Send({7});
  std::uint8_t byte = 0;
  std::uint32_t read = 99;

  driver->FailCall(SimCall::Read, platform::kFtIoError, 2);
  EXPECT_EQ(ftdi.Read(handle, &byte, 1, read), platform::kFtIoError);
  // A failed Read reports 0 bytes even though the variable started at 99.
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(ftdi.Read(handle, &byte, 1, read), platform::kFtIoError);
  ASSERT_EQ(ftdi.Read(handle, &byte, 1, read), platform::kFtOk);
  EXPECT_EQ(byte, 7);  // failed reads took nothing

  driver->FailCall(SimCall::GetStatus, 18, -1);
  std::uint32_t rx, tx, events;
  // Twenty calls stand for "many" to show that -1 does not run out.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(ftdi.GetStatus(handle, rx, tx, events), 18u);
  driver->ClearFailures();
  EXPECT_EQ(ftdi.GetStatus(handle, rx, tx, events), platform::kFtOk);
}

// Tests SimPort on its own, with time from a virtual clock.
class SimPortTest : public ::testing::Test {
 protected:
  // Takes exactly what is readable now; bytes whose time has not come stay queued.
  Bytes TakeAll() {
    Bytes out(port.Readable());
    port.Take(out.data(), out.size());
    return out;
  }
  platform::ScopedVirtualClock clock;
  SimPort port;
};

// The second argument of Send is a delay. Chunks come out by due time, and chunks due at the same
// time keep their send order: {4} at 0 ms, {2, 3} at 5 ms, {1, 1} at 20 ms.
TEST_F(SimPortTest, ChunksComeOutInOrderOfTheirTime) {
  port.Send({1, 1}, 20);
  port.Send({2}, 5);
  port.Send({3}, 5);
  port.Send({4}, 0);
  EXPECT_EQ(TakeAll(), (Bytes{4}));
  clock->Advance(5);
  EXPECT_EQ(TakeAll(), (Bytes{2, 3}));
  clock->Advance(15);
  EXPECT_EQ(TakeAll(), (Bytes{1, 1}));
}

// Taking 2 of 3 bytes leaves byte 3 ahead of the later chunk {4}, so 2 bytes are readable and they
// come out as 3, 4.
TEST_F(SimPortTest, PartlyReadChunkKeepsItsPlace) {
  port.Send({1, 2, 3});
  std::uint8_t b[2];
  ASSERT_EQ(port.Take(b, 2), 2u);
  port.Send({4});
  EXPECT_EQ(port.Readable(), 2u);
  EXPECT_EQ(TakeAll(), (Bytes{3, 4}));
}

// The third argument tags a stream. Cancelling stream 7 drops only {2}, which was not yet due. It
// keeps {1}, already deliverable, and {3}, which belongs to stream 8, so 1 and 3 come out after 10
// ms.
TEST_F(SimPortTest, CancelTakesBackOnlyTheStreamsUndeliveredBytes) {
  port.Send({1}, 0, 7);
  port.Send({2}, 10, 7);
  port.Send({3}, 10, 8);
  EXPECT_TRUE(port.HasPending(7));
  port.CancelPending(7);
  EXPECT_FALSE(port.HasPending(7));
  EXPECT_TRUE(port.HasPending(8));
  clock->Advance(10);
  EXPECT_EQ(TakeAll(), (Bytes{1, 3}));
}

}  // namespace
}  // namespace sim
