// The direct link's gate: a Gatel 2015 unit alone on USB (address 5) takes
// every packet as its own, so only what is for it, or asks who it is, goes out.
#include <gtest/gtest.h>

#include <optional>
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

// A refused request is kept as the refusal of its scope, with why, so that
// the command it belongs to cannot end as if it had been done.
TEST_F(DirectLinkUnitTest, ARefusedRequestIsKeptAsItsScopesRefusal) {
  struct Case {
    const char* what;
    std::int32_t typ;
    std::int32_t id;
    std::optional<LinkUnit> refusal;
  };
  const Case cases[] = {
      {"the unit on the link", dtGatel2015, 5, std::nullopt},
      {"another address", dtGatel2015, 7, LinkUnit::kOther},
      {"a first-generation unit at its address", dtGatel, 5, LinkUnit::kIncompatible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForUnit unit(c.typ, c.id);
    EXPECT_EQ(LinkRefusal(), std::nullopt);
    // What the unit is asked to tell passes for any unit, refusing nothing.
    std::string date;
    ReadFirmwareDate(kGenerationGatel2015, date);
    EXPECT_EQ(LinkRefusal(), std::nullopt);
    SendCommandNoAnswer(c.id, 5, 0);
    EXPECT_EQ(LinkRefusal(), c.refusal);
    {
      // A scope inside has a refusal of its own; a search's none.
      const ForUnit inner(dtGatel2015, 5);
      EXPECT_EQ(LinkRefusal(), std::nullopt);
      const ForAnyUnit any;
      SendCommandNoAnswer(9, 5, 0);
      EXPECT_EQ(LinkRefusal(), std::nullopt);
    }
    EXPECT_EQ(LinkRefusal(), c.refusal);
  }
  EXPECT_EQ(LinkRefusal(), std::nullopt) << "outside every scope";
}

// A unit that does not answer who it is: a request for it is refused as
// for a unit that does not tell its address.
TEST_F(DirectLinkUnitTest, ARequestForAUnitThatDoesNotAnswerIsRefusedForThat) {
  rig.unit->SilenceCommand(kCmdDescription);
  const ForUnit unit(dtGatel2015, 5);
  EXPECT_EQ(CheckLinkUnit(), LinkUnit::kUnknown);
  rig.ClearSent();
  SendCommandNoAnswer(5, 5, 0);
  EXPECT_EQ(LinkRefusal(), LinkUnit::kUnknown);
  EXPECT_EQ(rig.Sent(), std::vector<Bytes>{kWhoAreYou});
}

}  // namespace
