// The direct link's gate: a Gatel unit alone on its direct link takes every
// request as its own, so only what is for it, or asks who it is, goes out.
// A Gatel 2015 unit at address 5 on USB and over Bluetooth, a first-generation
// unit at address 1 on USB.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DirectRoutesRig.h"
#include "Gatel2015Rig.h"
#include "comm/BusResult.h"
#include "comm/DirectLinkUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "data/UnitKindCodes.h"
#include "sim/SimGatelUsb.h"
#include "support/TempFolder.h"

namespace {

using comm_test::Bytes;
using comm_test::DirectRoute;
using comm_test::Gatel2015Rig;
using comm_test::Hex;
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

// ---- The writers, each on each direct route, with no command around them ----

enum class Writer { Frame, Raw, Packet };

const char* Name(Writer writer) {
  switch (writer) {
    case Writer::Frame:
      return "frame";
    case Writer::Raw:
      break;
    case Writer::Packet:
      return "packet";
  }
  return "raw write";
}

// The device-type question for unit 7: as a configurator frame, and as the
// bus packet it carries.
const Bytes kFrameFor7 = {1, 11, 5, 2, 1, 7, 255, 7, 0, 9, 0x17};
const Bytes kPacketFor7 = {1, 7, 255, 7, 0, 9, 0x17};
// A first-generation configuration write at offset 8.
const Bytes kV1WriteAt8 = {20, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0x40};

class DirectLinkWritersTest : public ::testing::Test {
 protected:
  comm_test::DirectRoutesRig rig;
};

// Each writer asks the gate itself: a request for a unit that is not the one
// on the link goes nowhere, whoever wrote it. The unit gets nothing but the
// gate's question who it is (a unit that answered as another is asked again
// at each request: it may have been renumbered). The frame and raw writers
// reach an FTDI device only, which a Bluetooth unit is not.
TEST_F(DirectLinkWritersTest, NoWriterSendsARequestForAUnitThatIsNotOnTheLink) {
  struct Scope {
    const char* what;
    std::int32_t typ;  // 0: outside every scope
    std::int32_t id;
    LinkUnit unit;
  };
  struct Case {
    DirectRoute route;
    std::vector<Writer> writers;
    std::vector<Scope> scopes;
  };
  const std::vector<Writer> all = {Writer::Frame, Writer::Raw, Writer::Packet};
  const Case cases[] = {
      {DirectRoute::kGatelV1Usb,
       all,
       {{"another address", dtGatel, 7, LinkUnit::kOther},
        {"another kind", dtGatel2015, 1, LinkUnit::kIncompatible},
        {"outside every scope", 0, 0, LinkUnit::kNotDirect}}},
      {DirectRoute::kGatel2015Usb,
       all,
       {{"another address", dtGatel2015, 7, LinkUnit::kOther},
        {"another kind", dtGatel, 5, LinkUnit::kIncompatible}}},
      {DirectRoute::kBluetooth,
       {Writer::Packet},
       {{"another address", dtGatel2015, 7, LinkUnit::kOther},
        {"another kind", dtGatel, 5, LinkUnit::kIncompatible}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(comm_test::DirectRouteName(c.route));
    rig.Use(c.route);
    const Bytes raw = c.route == DirectRoute::kGatelV1Usb ? kV1WriteAt8 : kPacketFor7;
    const Bytes question = c.route == DirectRoute::kGatelV1Usb ? Bytes{19, 0, 19} : kWhoAreYou;
    for (const Scope& s : c.scopes) {
      SCOPED_TRACE(s.what);
      std::optional<ForUnit> unit;
      if (s.typ != 0) unit.emplace(s.typ, s.id);
      // What the gate asks of the unit is no request for another.
      EXPECT_EQ(CheckLinkUnit(), s.unit);
      for (Writer writer : c.writers) {
        SCOPED_TRACE(Name(writer));
        rig.ClearSentOnEveryRoute();
        switch (writer) {
          case Writer::Frame:
            SendFrame(kFrameFor7.data());
            break;
          case Writer::Raw:
            EXPECT_EQ(WriteLink(raw.data(), static_cast<std::int32_t>(raw.size())), 0);
            break;
          case Writer::Packet:
            SendPacket(kPacketFor7.data(), static_cast<std::int32_t>(kPacketFor7.size()));
            break;
        }
        const std::vector<Bytes> sent = rig.SentTo(c.route);
        if (s.unit != LinkUnit::kOther) EXPECT_EQ(sent.size(), 0u) << "nothing to ask";
        for (const Bytes& bytes : sent) EXPECT_EQ(Hex(bytes), Hex(question));
      }
    }
  }
  EXPECT_EQ(rig.v1Unit->Requests(kV1WriteConfig), 0u);
  EXPECT_TRUE(rig.dialogs.Boxes().empty()) << ::testing::PrintToString(rig.dialogs.Texts());
}

// ---- The gate's own question to a first-generation unit that keeps its address locked ----

// The key the simulated unit holds, as a key file writes it.
constexpr char kFactoryKeyLine[] = "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219";

class FirstGenerationQuestionTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kLocation = 0x3153;

  void SetUp() override {
    comm_test::ResetLinkGlobals();
    std::filesystem::current_path(folder.Dir());
    device = &ftdi->AddDevice(sim::kGatelUsbDescription, kLocation, unit);
    ASSERT_EQ(OpenLink(cmGatelUsb, kLocation), 0u);
    ConnectionMode = cmGatelUsb;
  }
  void TearDown() override {
    if (FTHandle != 0) CloseLink();
    comm_test::ResetLinkGlobals();
    std::filesystem::current_path(saved);
  }
  void KeyFile(const std::string& line) {
    std::ofstream(kSuperModeKeyFileName, std::ios::binary) << line << "\r\n";
  }
  // The command bytes of the requests the unit took, in order.
  std::vector<int> Commands() const {
    std::vector<int> commands;
    for (const auto& request : unit->Received()) commands.push_back(request.front());
    return commands;
  }

  const std::filesystem::path saved = std::filesystem::current_path();
  testing_support::TempFolder folder{"gate-question"};
  platform::ScopedVirtualClock clock;
  sim::ScopedSimFtdi ftdi;
  testing_support::ScriptedDialogs dialogs;
  // Address 1, the factory key.
  std::shared_ptr<sim::SimGatelUsb> unit = std::make_shared<sim::SimGatelUsb>();
  sim::SimFtdiDevice* device = nullptr;
};

// To tell its address a locked unit is opened by super mode; when it is not
// the one named it is closed again with the end of configuration, so that
// each command leaves it as it found it.
TEST_F(FirstGenerationQuestionTest, AUnitThatTurnsOutAnotherIsLockedAgain) {
  KeyFile(kFactoryKeyLine);
  unit->Unit().SetPassword("tajne");
  for (int command = 1; command <= 2; ++command) {
    SCOPED_TRACE(command);
    const ForUnit scope(dtGatel, 7);
    EXPECT_EQ(CheckLinkUnit(), LinkUnit::kOther);
    EXPECT_EQ(LinkUnitAddress(), 1);
    EXPECT_FALSE(unit->SuperMode()) << "unit 1 was left open";
  }
  // Address, super mode, address, end of configuration: twice.
  EXPECT_EQ(Commands(), (std::vector<int>{19, 12, 19, 10, 19, 12, 19, 10}));
  EXPECT_EQ(unit->Grants(), 2u);

  // The unit named is left open for its command.
  const ForUnit scope(dtGatel, 1);
  EXPECT_EQ(CheckLinkUnit(), LinkUnit::kSame);
  EXPECT_TRUE(unit->SuperMode());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// A key file that gives no key is not told of from inside the question: it
// would come at each tick of a poll, and while it shows, whatever the
// program writes meanwhile would pass as the gate's own question.
TEST_F(FirstGenerationQuestionTest, TheQuestionShowsNoBoxAndLetsNothingElseThrough) {
  KeyFile("90,19,199");
  unit->Unit().SetPassword("tajne");
  dialogs.OnBox = [](const testing_support::ShownBox&) {
    WriteLink(kV1WriteAt8.data(), static_cast<std::int32_t>(kV1WriteAt8.size()));
  };
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    const ForUnit scope(dtGatel, 7);
    EXPECT_EQ(CheckLinkUnit(), LinkUnit::kLocked);
  }
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(unit->Requests(kV1WriteConfig), 0u);
  EXPECT_EQ(unit->Requests(kV1SuperMode), 0u) << "no key, no super mode";
  EXPECT_FALSE(unit->SuperMode());
}

// Once another unit has answered, the requests that would open it (super
// mode, the password) do not go out either: each would make the gate forget
// what it saw and ask anew.
TEST_F(FirstGenerationQuestionTest, UnlockingRequestsToAUnitKnownToBeAnotherAreRefused) {
  KeyFile(kFactoryKeyLine);
  const ForUnit scope(dtGatel, 7);
  ASSERT_EQ(CheckLinkUnit(), LinkUnit::kOther);
  device->ClearWritten();
  EXPECT_FALSE(SuperModeUsbGen1());
  const std::array<std::uint8_t, kV1KeyBytes> password{};
  SendV1(V1PasswordRequest(password));
  EXPECT_EQ(Hex(device->Written()), "");
  EXPECT_EQ(CheckLinkUnit(), LinkUnit::kOther);
  EXPECT_EQ(unit->Requests(kV1SuperMode), 0u);
  EXPECT_EQ(unit->Requests(kV1Password), 0u);
  EXPECT_FALSE(unit->SuperMode());
}

}  // namespace
