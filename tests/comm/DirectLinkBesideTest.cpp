// The direct link's gate guards the unit's link only: a device the program
// opens beside it (a card reader) and lends the link's writers gets what is
// written to it, whatever unit a scope names, and the unit on the link nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DirectRoutesRig.h"
#include "comm/D2XXUnit.h"
#include "comm/DirectLinkUnit.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "data/UnitKindCodes.h"
#include "sim/SimGatelUsb.h"
#include "sim/SimUnit.h"

namespace {

using comm_test::Bytes;
using comm_test::DirectRoute;
using comm_test::DirectRoutesRig;
using comm_test::RawEndpoint;
using comm_test::Route;

constexpr std::uint32_t kReaderLocation = 0x3160;

// A configurator frame carrying the type query to address 1, and the bytes of
// the same packet as the reader takes them in hex text.
const Bytes kTypeQueryFrame = {1, 11, 0, 0, 1, 1, 255, 7, 0, 9, 0x11};
const std::string kTypeQueryLine = "Message:0101FF07000911\n";
// The end of configuration to unit 7: [3, 7, 255, 8, 5, 5, 0, sum].
const Bytes kEndConfigOf7 = {3, 7, 255, 8, 5, 5, 0, 0x1B};

// The link's handle and hex mode lent to another device while this lives.
class Lent {
 public:
  Lent(platform::FtHandle handle, std::int32_t hexMode)
      : handle_(FTHandle), hexMode_(HexTextMode) {
    FTHandle = handle;
    HexTextMode = hexMode;
  }
  ~Lent() {
    FTHandle = handle_;
    HexTextMode = hexMode_;
  }

 private:
  platform::FtHandle handle_;
  std::int32_t hexMode_;
};

TEST(DirectLinkBeside, WritesOnADeviceOpenedBesideTheLinkGoOutAsTheyAre) {
  for (const DirectRoute link : comm_test::kDirectRoutes) {
    for (const bool scoped : {false, true}) {
      SCOPED_TRACE(std::string(comm_test::DirectRouteName(link)) +
                   (scoped ? ", a scope for unit 7" : ", no scope"));
      DirectRoutesRig rig(std::make_shared<sim::SimGatelUsb>(sim::MakeUnit(dtGatel, 5)));
      rig.Use(link);
      const auto readerEndpoint = std::make_shared<RawEndpoint>();
      sim::SimFtdiDevice& reader =
          rig.ftdi->AddDevice("Ctecka PN512", kReaderLocation, readerEndpoint);
      platform::FtHandle readerHandle = 0;
      ASSERT_EQ(Open_USB_Device_By_Device_Location(readerHandle, kReaderLocation), 0u);
      rig.ClearSentOnEveryRoute();
      std::optional<ForUnit> scope;
      if (scoped) scope.emplace(link == DirectRoute::kGatelV1Usb ? dtGatel : dtGatel2015, 7);

      {
        const Lent lent(readerHandle, 1);
        SendFrame(kTypeQueryFrame.data());
      }
      {
        const Lent lent(readerHandle, 0);
        EXPECT_EQ(WriteLink(kEndConfigOf7.data(), static_cast<std::int32_t>(kEndConfigOf7.size())),
                  static_cast<std::int32_t>(kEndConfigOf7.size()));
      }
      EXPECT_EQ(reader.Writes(),
                (std::vector<Bytes>{Bytes(kTypeQueryLine.begin(), kTypeQueryLine.end()),
                                    kEndConfigOf7}));
      EXPECT_TRUE(rig.v1->Writes().empty());
      rig.Watch(Route::Usb);
      EXPECT_TRUE(rig.Sent().empty());
      rig.Watch(Route::Bluetooth);
      EXPECT_TRUE(rig.Sent().empty());

      // On the unit's own link the same request for unit 7 does not go.
      if (link == DirectRoute::kBluetooth) {
        SendPacket(kEndConfigOf7.data(), static_cast<std::int32_t>(kEndConfigOf7.size()));
      } else {
        EXPECT_EQ(WriteLink(kEndConfigOf7.data(), static_cast<std::int32_t>(kEndConfigOf7.size())),
                  0);
      }
      const std::vector<Bytes> got = rig.SentTo(link);
      EXPECT_EQ(std::count(got.begin(), got.end(), kEndConfigOf7), 0);
      CloseFTDevice(readerHandle);
    }
  }
}

}  // namespace
