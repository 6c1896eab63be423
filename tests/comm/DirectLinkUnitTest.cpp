// The direct link's gate: a Gatel 2015 unit alone on USB (address 5) takes
// every packet as its own, so only what is for it, or asks who it is, goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gatel2015Rig.h"
#include "comm/BusResult.h"
#include "comm/DirectLinkUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "data/UnitKindCodes.h"

namespace {

using comm_test::Bytes;
using comm_test::Gatel2015Rig;
using comm_test::Route;

// The description read asked at address 1: the unit answers from its own.
const Bytes kWhoAreYou = {1, 1, 255, 7, 0, 28, 0x24};
const Bytes kFirmwareDate = {1, 0, 255, 7, 0, 20, 0x1B};
const Bytes kDeviceTypeOf5 = {1, 5, 255, 7, 0, 9, 0x15};

class DirectLinkUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Use(Route::Usb);
    rig.anyUnit.reset();
    rig.ClearSent();
  }
  Gatel2015Rig rig;
};

TEST_F(DirectLinkUnitTest, OutsideEveryScopeAPacketGoesOnlyToTheUnitItAddresses) {
  EXPECT_EQ(QueryUnitByte(5), dtGatel2015);
  EXPECT_EQ(QueryUnitByte(7), brNoAnswer);
  // Asked who it is, and again for another address (it may have been
  // renumbered since); the request for unit 7 never went.
  EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{kWhoAreYou, kDeviceTypeOf5, kWhoAreYou}));
}

TEST_F(DirectLinkUnitTest, AScopeForAnotherUnitOrKindSendsNothingButTheQuestions) {
  struct Case {
    const char* what;
    std::int32_t typ;
    std::int32_t id;
    LinkUnit expected;
  };
  const Case cases[] = {
      {"another address", dtGatel2015, 7, LinkUnit::kOther},
      {"a first-generation unit at its address", dtGatel, 5, LinkUnit::kIncompatible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.ClearSent();
    const ForUnit unit(c.typ, c.id);
    EXPECT_EQ(CheckLinkUnit(), c.expected);
    SendCommandNoAnswer(c.id, 5, 0);
    EXPECT_EQ(QueryUnitByte(5), brNoAnswer);
    std::string date;
    ReadFirmwareDate(kGenerationGatel2015, date);
    EXPECT_FALSE(date.empty()) << "the firmware date is asked of any unit";
    std::vector<Bytes> expected;
    if (c.expected == LinkUnit::kOther) expected = {kWhoAreYou, kWhoAreYou, kWhoAreYou};
    expected.push_back(kFirmwareDate);
    EXPECT_EQ(rig.Sent(), expected);
    if (c.expected == LinkUnit::kOther) EXPECT_EQ(LinkUnitAddress(), 5);
  }
}

TEST_F(DirectLinkUnitTest, TheUnitIsAskedOnceAScopeAndLinkAndAgainOnALinkOpenedAnew) {
  {
    const ForUnit unit(dtGatel2015, 5);
    EXPECT_EQ(CheckLinkUnit(), LinkUnit::kSame);
    EXPECT_EQ(QueryUnitByte(5), dtGatel2015);
    EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{kWhoAreYou, kDeviceTypeOf5}));

    rig.ClearSent();
    CloseLink();
    ASSERT_EQ(OpenLink(cmGatel2015Usb, comm_test::kUsbLocation), 0u);
    EXPECT_EQ(QueryUnitByte(5), dtGatel2015);
    EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{kWhoAreYou, kDeviceTypeOf5}));
  }
  // The next command asks again: the unit may have changed meanwhile.
  rig.ClearSent();
  const ForUnit unit(dtGatel2015, 5);
  EXPECT_EQ(QueryUnitByte(5), dtGatel2015);
  EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{kWhoAreYou, kDeviceTypeOf5}));
}

// Over Bluetooth a unit is the device its entry names: while the link is
// connected to another device, the unit there passes for no entry's unit but
// its own, whatever bus address it answers at.
TEST_F(DirectLinkUnitTest, OverBluetoothOnlyTheDeviceTheScopeNamesIsWritten) {
  struct Case {
    const char* what;
    std::string device;
    LinkUnit expected;
    std::int32_t answer;
    std::vector<Bytes> sent;
  };
  const Case cases[] = {
      {"the device on the link", comm_test::kBtAddressText, LinkUnit::kSame, dtGatel2015,
       {kWhoAreYou, kDeviceTypeOf5}},
      {"another device, its unit at the same bus address", "00:12:F3:D4:E5:F6",
       LinkUnit::kOtherDevice, brNoAnswer, {}},
  };
  rig.Use(Route::Bluetooth);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.ClearSent();
    const ForUnit unit(dtGatel2015, 5, c.device);
    EXPECT_EQ(CheckLinkUnit(), c.expected);
    EXPECT_EQ(QueryUnitByte(5), c.answer);
    EXPECT_EQ(rig.Sent(), c.sent);
  }
}

}  // namespace
