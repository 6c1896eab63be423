/*
 * Tests the link layer over the simulated FTDI driver: the line settings for each wired kind, the
 * error text each driver status leaves, and how a latched error blocks further I/O. It also covers
 * the device list wrappers, frame sending in binary and hex-text modes, timed reads on the virtual
 * clock, and the hardware check boxes. Each LinkTest starts with the link already open to the
 * fixture's device at kLocation, so a test that reopens it must close it first. Injected failures
 * and scripted dialog answers must be queued before the call that meets them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LinkFixture.h"

namespace comm_test {
namespace {

using platform::ModalResult;
using platform::MsgKind;

// The configurator and the RFID reader get a 1 ms read time-out and the two USB kinds get 100 ms.
// All four share 8 data bits, stop-bit code 0, no parity, no flow control and XON 0x11 / XOFF
// 0x13.
TEST_F(LinkTest, OpenSetsTheLineOfEachWiredKind) {
  struct Case {
    std::int32_t kind;
    std::uint32_t baud;
    std::uint32_t readTimeout;
  };
  for (const Case c : {Case{cmConfigurator, 57600, 1}, Case{cmRfidReader, 9600, 1},
                       Case{cmGatelUsb, 115200, 100}, Case{cmGatel2015Usb, 115200, 100}}) {
    // The fixture left the link open, so each case reopens it and the settings checked belong to
    // c.kind alone.
    CloseLink();
    ASSERT_EQ(OpenLink(c.kind, kLocation), 0u) << c.kind;
    EXPECT_EQ(usb->BaudRate(), c.baud) << c.kind;
    EXPECT_EQ(usb->ReadTimeoutMs(), c.readTimeout) << c.kind;
    EXPECT_EQ(usb->WriteTimeoutMs(), 0u);
    EXPECT_EQ(usb->DataBits(), 8);
    EXPECT_EQ(usb->StopBits(), 0);
    EXPECT_EQ(usb->Parity(), 0);
    EXPECT_EQ(usb->FlowControl(), 0);
    EXPECT_EQ(usb->Xon(), 0x11);
    EXPECT_EQ(usb->Xoff(), 0x13);
  }
}

TEST(LinkSettings, DescriptionsPickTheDeviceKind) {
  const auto* configurator = LinkSettingsFor(cmConfigurator);
  ASSERT_NE(configurator, nullptr);
  EXPECT_TRUE(DescriptionMatches(*configurator, "Vorlen configurator"));
  EXPECT_TRUE(DescriptionMatches(*configurator, "Vorlen configurator v2"));
  EXPECT_FALSE(DescriptionMatches(*configurator, "USB RFID Reader"));
  EXPECT_TRUE(DescriptionMatches(*LinkSettingsFor(cmGatelUsb), "Pristupovy system v.1"));
  EXPECT_FALSE(DescriptionMatches(*LinkSettingsFor(cmGatelUsb), "Pristupovy system v.2"));
  EXPECT_FALSE(DescriptionMatches(*LinkSettingsFor(cmRfidReader), "USB RFID Reader 2"));
  EXPECT_EQ(LinkSettingsFor(cmBluetooth), nullptr);
  EXPECT_EQ(LinkSettingsFor(cmNone), nullptr);
}

TEST_F(LinkTest, EachDriverStatusLeavesItsTextAfterTheOperation) {
  struct Case {
    platform::FtStatus status;
    const char* text;
  };
  // Each status listed leaves exactly its own text, prefixed by the failing call, and the read
  // returns 0 bytes.
  const Case cases[] = {
      {1, "FT_Read - Invalid handle..."},
      {3, "FT_Read - Device not opened..."},
      {4, "FT_Read - General IO error..."},
      {8, "FT_Read Device not opened for erase..."},
      {9, "FT_Read Device not opened for write..."},
      {17, "FT_Read - Other error ..."},
  };
  device->Reply({1, 2, 3});
  for (const auto& c : cases) {
    // The text is cleared before each case because a latched error would refuse the read before
    // the injected status is reached.
    ClearLinkError();
    ftdi->FailCall(sim::SimCall::Read, c.status);
    std::uint8_t buffer[3];
    EXPECT_EQ(ReadLink(buffer, 3), 0);
    EXPECT_EQ(FTErrorText, c.text);
  }
}

// Status 18 has no text, so ReportFTError keeps the text already there. A read failing with 42
// returns 0 but leaves the cleared text empty.
TEST_F(LinkTest, UndefinedStatusLeavesTheErrorTextAlone) {
  FTErrorText = "FT_Write  - Failed to write...";
  ReportFTError("FT_Read", 18);
  EXPECT_EQ(FTErrorText, "FT_Write  - Failed to write...");
  ClearLinkError();
  ftdi->FailCall(sim::SimCall::Read, 42);
  device->Reply({7});
  std::uint8_t b;
  EXPECT_EQ(ReadLink(&b, 1), 0);
  EXPECT_EQ(FTErrorText, "");
}

// While FTErrorText is non-empty, every I/O entry point returns 0 at once without reaching the
// device. Nothing is written and the two queued bytes stay in the port, so after ClearLinkError
// both can still be read.
TEST_F(LinkTest, LatchedErrorRefusesAllIoUntilCleared) {
  device->Reply({0xAA, 0xBB});
  FTErrorText = "FT_Read - Device not opened...";
  std::uint8_t buffer[4] = {};
  const std::uint8_t frame[] = {4, 2};
  EXPECT_EQ(ReadLink(buffer, 2), 0);
  EXPECT_EQ(ReadFTDeviceBytes(FTHandle, buffer, 2), 0u);
  EXPECT_EQ(GetFTRxQueueCount(FTHandle), 0u);
  EXPECT_EQ(WriteFTDevice(FTHandle, frame, 2), 0u);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(usb->Port().Readable(), 2u) << "a refused read must not consume bytes";

  ClearLinkError();
  EXPECT_EQ(GetFTRxQueueCount(FTHandle), 2u);
  EXPECT_EQ(ReadLink(buffer, 2), 2);
  EXPECT_EQ(buffer[0], 0xAA);
}

// The first write returns 3 despite the stale text, so WriteLink clears it before writing. The
// injected failure then sets the write text, whose two spaces before the dash are part of it.
TEST_F(LinkTest, WriteLinkClearsAnOldErrorAndReportsANewOne) {
  FTErrorText = "FT_Purge RX - Other error ...";
  const std::uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(WriteLink(bytes, 3), 3);
  ftdi->FailCall(sim::SimCall::Write, platform::kFtFailedToWriteDevice);
  EXPECT_EQ(WriteLink(bytes, 3), 0);
  EXPECT_EQ(FTErrorText, "FT_Write  - Failed to write...");
}

// With FTShowErrors set, a report also opens a modal error box with a single OK button. Its answer
// must be queued before the purge shows it.
TEST_F(LinkTest, ShownErrorsGoToAnErrorBoxWithOk) {
  FTShowErrors = true;
  dialogs.AnswerNext(ModalResult::mrOK);
  ftdi->FailCall(sim::SimCall::Purge, platform::kFtIoError);
  PurgeLink();
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  // The failing purge is reported as the TX purge.
  EXPECT_EQ(dialogs.Boxes()[0].text, "FT_Purge TX - General IO error...");
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
}

// Unplugging makes the status query inside ReadLinkCount fail, which latches the error. IsLinkOk
// turns false, but the handle stays open until CloseLink zeroes it and empties the text.
TEST_F(LinkTest, UnpluggedDeviceMakesTheLinkUnusable) {
  EXPECT_TRUE(IsLinkOk());
  ftdi->Unplug(kLocation);
  std::uint8_t b;
  ReadLinkCount(&b, 1, 5);
  EXPECT_EQ(FTErrorText, "FT_GetStatus - General IO error...");
  EXPECT_FALSE(IsLinkOk());
  EXPECT_TRUE(IsLinkOpen());
  CloseLink();
  EXPECT_FALSE(IsLinkOpen());
  EXPECT_EQ(FTHandle, 0u);
  EXPECT_EQ(FTErrorText, "") << "closing clears the error";
}

// The fixture's device is index 0, so the added one is index 1 and the count becomes 2. Its
// 70-character description comes back cut to 63. Asking for index 5 fails, still empties the
// output string, and sets a text that starts with the wrapper's name.
TEST_F(LinkTest, DeviceListWrappersFillTheirGlobals) {
  ftdi->AddDevice(std::string(70, 'x'), 0x77, std::make_shared<RawEndpoint>());
  ASSERT_EQ(GetFTDeviceCount(), 0u);
  EXPECT_EQ(FTDeviceCount, 2);
  std::string description = "old";
  ASSERT_EQ(GetFTDeviceDescription(1, description), 0u);
  EXPECT_EQ(description, std::string(63, 'x')) << "the driver gives at most 63 characters";
  ASSERT_EQ(GetFTDeviceLocation(1), 0u);
  EXPECT_EQ(FTDeviceLocation, 0x77);

  description = "old";
  EXPECT_NE(GetFTDeviceDescription(5, description), 0u);
  EXPECT_EQ(description, "") << "emptied even when the call fails";
  EXPECT_EQ(FTErrorText.rfind("GetFTDeviceDescription - ", 0), 0u) << FTErrorText;
}

// Byte 1 of the frame is the count to send, so {5, 3, 255, 99, 99} writes only the first three
// bytes. A successful send also drops the stale text.
TEST_F(LinkTest, BinaryFrameSendsItsLengthInBytes) {
  FTErrorText = "stale";
  const std::uint8_t frame[] = {5, 3, 255, 99, 99};
  SendFrame(frame);
  EXPECT_BYTES(Bytes({5, 3, 255}), Written());
  EXPECT_EQ(FTErrorText, "");
}

// In hex-text mode the {0, 2} frame sends nothing. The bus frame of length 11 is written as
// "Message:", then its bytes 4 to 10 as fourteen upper-case hex digits, then "\n": 8 + 14 + 1 = 23
// bytes.
TEST_F(LinkTest, HexTextModeSendsOnlyBusPacketsAsMessageLines) {
  HexTextMode = 1;
  const std::uint8_t reset[] = {0, 2};
  SendFrame(reset);
  EXPECT_TRUE(Written().empty());

  const std::uint8_t frame[] = {1, 11, 5, 7, 0x01, 0x32, 0xFF, 0x07, 0x00, 0x14, 0x4D};
  SendFrame(frame);
  const Bytes written = Written();
  EXPECT_EQ(written.size(), 23u);
  EXPECT_EQ(std::string(written.begin(), written.end()), "Message:0132FF0700144D\n");
}

// Only 0-9 and A-F are accepted: "A5" gives 10 * 16 + 5 = 165. A lower-case, out-of-range or
// non-hex character in either place gives -1.
TEST(HexPairToByte, AcceptsOnlyUpperCaseHexDigits) {
  struct Case {
    const char* pair;
    std::int32_t value;
  };
  for (const Case c : {Case{"00", 0}, Case{"FF", 255}, Case{"A5", 165}, Case{"9F", 159},
                       Case{"0f", -1}, Case{"G0", -1}, Case{" 1", -1}, Case{"1:", -1}}) {
    EXPECT_EQ(HexPairToByte(c.pair[0], c.pair[1]), c.value) << c.pair;
  }
}

// ReadLinkTimed returns the time left, here 0, yet still takes the byte already waiting.
// ReadLinkCount returns the number of bytes read, which is 0 once the queue is empty.
TEST_F(LinkTest, TimedReadWithZeroTimeoutStillLooksOnce) {
  device->Reply({0x42});
  std::uint8_t buffer[4] = {};
  EXPECT_EQ(ReadLinkTimed(buffer, 1, 0), 0);
  EXPECT_EQ(buffer[0], 0x42);
  EXPECT_EQ(ReadLinkCount(buffer, 1, 0), 0) << "nothing more is waiting";
}

// Two bytes come at once and the third after 30 ms, so the 100 ms read ends with at most 70 ms
// left. A byte due at 500 ms misses a 50 ms wait: the count read gets nothing and the timed read
// uses up all its time.
TEST_F(LinkTest, TimedReadGathersBytesArrivingOverTimeAndReturnsTimeLeft) {
  device->Reply({1, 2}, 0);
  device->Reply({3}, 30);
  std::uint8_t buffer[3] = {};
  const std::int32_t left = ReadLinkTimed(buffer, 3, 100);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 70);

  device->Reply({9}, 500);
  EXPECT_EQ(ReadLinkCount(buffer, 2, 50), 0) << "the byte comes after the time-out";
  EXPECT_EQ(ReadLinkTimed(buffer, 2, 50), 0);
}

// With ConnectionMode cmNone the check fails without a box, and a matching mode passes silently. A
// mismatch shows one OK error box whose text names the kind asked for; for cmGatelUsb the text is
// generic.
TEST_F(LinkTest, CheckSelectedHardwareNamesTheRightDevice) {
  struct Case {
    std::int32_t mode;
    std::int32_t kind;
    bool result;
    const char* message;  // nullptr: no box
  };
  const Case cases[] = {
      {cmNone, cmConfigurator, false, nullptr},
      {cmConfigurator, cmConfigurator, true, nullptr},
      {cmRfidReader, cmRfidReader, true, nullptr},
      {cmGatel2015Usb, cmConfigurator, false,
       "Vybraný hardware není konfigurátor Vorlen.\r\nVyberte konfigurátor Vorlen."},
      {cmConfigurator, cmRfidReader, false,
       "Vybraný hardware není RFID čtečka.\r\nVyberte RFID čtečku."},
      {cmConfigurator, cmGatelUsb, false,
       "Vybraný hardware není podporován pro tuto akci.\r\nVyberte správný hardware."},
  };
  for (const auto& c : cases) {
    dialogs.Clear();
    // An answer is queued only for the cases expected to show a box, so an unexpected box finds no
    // scripted answer.
    if (c.message) dialogs.AnswerNext(ModalResult::mrOK);
    ConnectionMode = c.mode;
    EXPECT_EQ(CheckSelectedHardware(c.kind), c.result) << c.mode << "/" << c.kind;
    if (c.message) {
      ASSERT_EQ(dialogs.Boxes().size(), 1u);
      EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
      EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
    } else {
      EXPECT_TRUE(dialogs.Boxes().empty());
    }
  }
}

}  // namespace
}  // namespace comm_test
