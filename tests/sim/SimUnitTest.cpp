#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "platform/FtdiDriver.h"
#include "platform/VirtualClock.h"
#include "sim/Scenarios.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"

namespace sim {
namespace {

using testing_support::Hex;

std::string Hex(const std::vector<Packet>& packets) {
  std::string text;
  for (const Packet& packet : packets) text += Hex(packet) + "| ";
  return text;
}

// A packet to a unit; its length byte and checksum are filled in here.
Packet ToUnit(Packet bytes) {
  bytes[kPktLength] = static_cast<std::uint8_t>(bytes.size() + 1);
  bytes.push_back(BusChecksum(bytes.data(), bytes.size()));
  return bytes;
}

Packet StartConfig(std::uint8_t address, const std::string* password,
                   std::uint8_t guard2 = 0xC3) {
  Packet bytes{kPtCommand, address, 255, 0, 0, kBusCmdStartConfig, 0x56, guard2};
  if (password) {
    bytes.insert(bytes.end(), password->begin(), password->end());
    bytes.push_back(0);
  }
  return ToUnit(bytes);
}

std::shared_ptr<SimUnit> Gatel2015At12() {
  auto unit = MakeUnit(dtGatel2015, 12);
  unit->SetFirmwareDate(2016, 11, 7);
  return unit;
}

TEST(SimUnit, AnswersTheCommonCommands) {
  auto unit = Gatel2015At12();
  struct Case {
    const char* name;
    Packet request;
    std::vector<Packet> answers;
  };
  const Case cases[] = {
      {"type", ToUnit({1, 12, 255, 0, 0, 9}), {{7, 255, 12, 9, 0, 10, 0x32, 0, 0x57}}},
      {"version", ToUnit({1, 12, 255, 0, 0, 20}), {{7, 255, 12, 11, 0, 21, 0, 16, 11, 7, 0x54}}},
      {"clock",
       ToUnit({15, 12, 255, 0, 0, 11, 0, 0}),
       {{15, 255, 12, 16, 0, 11, 0, 7, 0x05, 0x32, 0x14, 0x17, 0x05, 0x05, 0x24, 0xCC}}},
      {"unknown command", ToUnit({1, 12, 255, 0, 0, 77}), {{7, 255, 12, 7, 0, 0, 0x19}}},
      {"39",
       ToUnit({1, 12, 255, 0, 0, 39, 0x04, 0x03, 0x02, 0x01, 0}),
       {{7, 255, 12, 7, 0, 39, 0x40}}},
      {"12 echoed",
       ToUnit({1, 12, 255, 0, 4, 12, 1, 2, 3}),
       {{7, 255, 12, 10, 4, 12, 1, 2, 3, 0x32}}},
      {"short command", ToUnit({3, 12, 255, 0, 6, 6, 9}), {}},
      {"data block", ToUnit({4, 12, 255, 0, 0, 17, 5}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(unit->Deliver(c.request)), Hex(c.answers)) << c.name;
  }
  EXPECT_EQ(unit->Values(), std::vector<std::uint32_t>{0x01020304});
  ASSERT_EQ(unit->ShortCommands().size(), 1u);
  EXPECT_EQ(unit->ShortCommands()[0].command, 6);
  EXPECT_EQ(unit->ShortCommands()[0].parameter, 9);
  EXPECT_EQ(unit->IgnoredPackets(), 0u);
}

TEST(SimUnit, IgnoresPacketsThatAreGarbledOrForAnotherUnit) {
  auto unit = Gatel2015At12();
  const Packet good = ToUnit({1, 12, 255, 0, 0, 9});
  Packet badSum = good;
  badSum.back() ^= 0x01;
  Packet badLength = good;
  badLength[kPktLength] = 8;
  Packet tooShort = {1, 12, 255, 6, 0, 9};
  tooShort.back() = BusChecksum(tooShort.data(), 5);
  const Packet otherUnit = ToUnit({1, 13, 255, 0, 0, 9});
  for (const Packet& p : {badSum, badLength, tooShort, otherUnit}) {
    EXPECT_TRUE(unit->Deliver(p).empty()) << Hex({p});
  }
  EXPECT_EQ(unit->IgnoredPackets(), 4u);
  EXPECT_EQ(unit->Deliver(good).size(), 1u);
}

TEST(SimUnit, ConfigurationModeAndPassword) {
  const std::string right = "tajné";
  const std::string wrong = "tajne";
  struct Case {
    const char* name;
    std::string unitPassword;
    const std::string* given;
    std::uint8_t guard2;
    int code;  // -1: no answer
  };
  const Case cases[] = {
      {"none needed", "", nullptr, 0xC3, kAnswerDone},
      {"none needed, one given", "", &wrong, 0xC3, kAnswerDone},
      {"right", right, &right, 0xC3, kAnswerDone},
      {"wrong", right, &wrong, 0xC3, kAnswerPasswordRequired},
      {"missing", right, nullptr, 0xC3, kAnswerPasswordRequired},
      {"without the guard", "", nullptr, 0x00, -1},
  };
  for (const Case& c : cases) {
    auto unit = Gatel2015At12();
    unit->SetPassword(c.unitPassword);
    const std::vector<Packet> answers = unit->Deliver(StartConfig(12, c.given, c.guard2));
    if (c.code < 0) {
      EXPECT_TRUE(answers.empty()) << c.name;
    } else {
      ASSERT_EQ(answers.size(), 1u) << c.name;
      EXPECT_EQ(answers[0][kPktCommand], c.code) << c.name;
    }
    EXPECT_EQ(unit->InConfigMode(), c.code == kAnswerDone) << c.name;
  }

  auto unit = Gatel2015At12();
  unit->Deliver(StartConfig(12, nullptr));
  ASSERT_TRUE(unit->InConfigMode());
  const auto answers = unit->Deliver(ToUnit({1, 12, 255, 0, 0, 2}));
  EXPECT_EQ(Hex(answers), Hex(std::vector<Packet>{{7, 255, 12, 7, 0, 7, 0x20}}));
  EXPECT_FALSE(unit->InConfigMode());
}

TEST(SimUnit, ResetAndCodeTableClearingNeedConfigurationMode) {
  auto unit = Gatel2015At12();
  unit->SetPassword("heslo");
  const Packet reset = ToUnit({1, 12, 255, 0, 0, 11});
  const Packet clear = ToUnit({1, 12, 255, 0, 0, 46});
  EXPECT_EQ(unit->Deliver(reset)[0][kPktCommand], kAnswerRefused);
  EXPECT_EQ(unit->Deliver(clear)[0][kPktCommand], kAnswerRefused);
  EXPECT_EQ(unit->ResetCount() + unit->CodeTableClears(), 0u);

  const std::string password = "heslo";
  unit->Deliver(StartConfig(12, &password));
  unit->SetAddressJumper(false);
  EXPECT_EQ(unit->Deliver(clear)[0][kPktCommand], kAnswerRefused) << "no programming jumper";
  unit->SetAddressJumper(true);
  EXPECT_EQ(unit->Deliver(clear)[0][kPktCommand], kAnswerDone);
  EXPECT_EQ(unit->CodeTableClears(), 1u);
  EXPECT_EQ(unit->Password(), "") << "the default configuration has no password";
  EXPECT_EQ(unit->Deliver(reset)[0][kPktCommand], kAnswerDone);
  EXPECT_EQ(unit->ResetCount(), 1u);
  EXPECT_FALSE(unit->InConfigMode()) << "a reset unit starts afresh";
}

TEST(SimUnit, AnAddressChangeConfirmsFromTheOldAddressAndMovesTheUnit) {
  auto unit = Gatel2015At12();
  // [1, 12, 255, 8, 0, 24, 30, sum]; the confirmation [7, 255, 12, 7, 0, 7, sum].
  EXPECT_EQ(Hex(unit->Deliver(Packet{1, 12, 255, 8, 0, 24, 30, 74})),
            "07 FF 0C 07 00 07 20 | ");
  EXPECT_EQ(unit->Address(), 30);
  EXPECT_EQ(unit->Memory().Bytes(MemorySpace::Flash)[256], 30);
  EXPECT_TRUE(unit->Deliver(Packet{1, 12, 255, 7, 0, 9, 28}).empty()) << "no longer at 12";
  EXPECT_EQ(unit->Deliver(Packet{1, 30, 255, 7, 0, 9, 46}).size(), 1u);

  auto gatel = MakeUnit(dtGatel, 3);
  gatel->SetAddressJumper(false);
  EXPECT_TRUE(gatel->Deliver(Packet{1, 3, 255, 8, 0, 24, 9, 44}).empty());
  EXPECT_EQ(gatel->Address(), 3);
  gatel->SetAddressJumper(true);
  EXPECT_EQ(gatel->Deliver(Packet{1, 3, 255, 8, 0, 24, 9, 44}).size(), 1u);
  EXPECT_EQ(gatel->Memory().Bytes(MemorySpace::Eeprom)[0], 9);
}

TEST(SimUnit, Command12AnswersAsScripted) {
  auto unit = Gatel2015At12();
  Packet seen;
  unit->SetCmd12Script([&seen](const Packet& request) {
    seen = request;
    return std::vector<Cmd12Answer>{{0, {12, 3}}, {5, {12, 6, 0xAA}}};
  });
  const Packet request = ToUnit({1, 12, 255, 0, 5, 12, 6});
  EXPECT_EQ(Hex(unit->Deliver(request)),
            Hex({{7, 255, 12, 8, 0, 12, 3, 0x29}, {7, 255, 12, 9, 5, 12, 6, 0xAA, 0xDC}}));
  EXPECT_EQ(seen, request);

  unit->SetCmd12Script([](const Packet&) { return std::vector<Cmd12Answer>{{0, {}}}; });
  EXPECT_THROW(unit->Deliver(request), std::invalid_argument);
}

TEST(SimUnit, LateUnitLeadsItsAnswersWithABusyNotice) {
  auto unit = Gatel2015At12();
  unit->AnswerDelayMs = 10;
  unit->SetUnitFault(SimUnit::UnitFault::Late, 200);
  EXPECT_EQ(unit->AnswerDelayMs, 200u);
  const Packet query = ToUnit({1, 12, 255, 0, 0, 9});
  EXPECT_EQ(Hex(unit->Deliver(query)),
            Hex({{10, 255, 12, 7, 0, 200, 0xE4}, {7, 255, 12, 9, 0, 10, 0x32, 0, 0x57}}));
  EXPECT_TRUE(unit->Deliver(ToUnit({3, 12, 255, 0, 6, 6, 0})).empty())
      << "what is not answered gets no notice";

  unit->SetUnitFault(SimUnit::UnitFault::Late, 400);
  EXPECT_EQ(unit->Deliver(query)[0][kPktCommand], 255) << "the notice says at most 255 ms";
  unit->SetUnitFault(SimUnit::UnitFault::None);
  EXPECT_EQ(unit->AnswerDelayMs, 10u);
  EXPECT_EQ(unit->Deliver(query).size(), 1u);
}

TEST(SimUnit, FactoryMakesTheHandledKinds) {
  for (std::uint16_t kind : {39, 47, 50, 55, 57, 58, 60, 61}) {
    auto unit = MakeUnit(kind, 7);
    EXPECT_EQ(unit->DeviceType(), kind);
    EXPECT_EQ(unit->Address(), 7);
    const auto answers = unit->Deliver(ToUnit({1, 7, 255, 0, 0, 20}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][kPktCommand], kAnswerVersion) << kind << " has a firmware date";
  }
  EXPECT_THROW(MakeUnit(17, 7), std::invalid_argument);
}

TEST(SimUnit, DefaultScenarioUnitsAnswerTheProgram) {
  platform::ScopedVirtualClock clock;
  ASSERT_TRUE(InstallScenario("default", nullptr));
  FTHandle = 0;
  FTErrorText.clear();
  ASSERT_EQ(OpenLink(cmConfigurator, 0x2011), 0u);
  ConnectionMode = cmConfigurator;
  EXPECT_EQ(ReadUnitType(3), dtGatel);
  EXPECT_EQ(ReadUnitType(12), dtGatel2015);
  EXPECT_EQ(ReadUnitType(40), dtRozhraniCtecky);
  std::int32_t day = 0, month = 0, year = 0;
  EXPECT_EQ(ReadUnitVersion(12, day, month, year), brOK);
  EXPECT_GT(year, 2000);
  EXPECT_EQ(EnterConfigMode(40), brOK);
  CloseLink();
  ConnectionMode = cmNone;
  platform::SetFtdiDriver(nullptr);
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

TEST(SimUnit, ShortCommand14AnswersTheCardPresentedLast) {
  auto gen1 = MakeUnit(dtGatel, 3);
  const Packet ask1 = ToUnit({3, 3, 255, 0, 14, 14, 0});
  EXPECT_EQ(Hex(gen1->Deliver(ask1)),
            Hex(std::vector<Packet>{{4, 255, 3, 24, 0, 14, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0x2B}}));
  gen1->PresentCard(0, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E});
  EXPECT_EQ(Hex(gen1->Deliver(ask1)),
            Hex(std::vector<Packet>{{4, 255, 3, 24, 0, 14, 0, 0, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 0, 0x08}}));

  // Enciphered: status 4, bytes 7-22 under the session key and the unit's table.
  gen1->SetEncipheredSession(true);
  gen1->SetSessionKey({1, 2, 3, 4, 5, 6, 7, 8});
  const Packet coded = gen1->Deliver(ask1).at(0);
  ASSERT_EQ(coded.size(), 24u);
  EXPECT_EQ(coded[6], 4);
  Packet plain = coded;
  const SessionKeyArray key{1, 2, 3, 4, 5, 6, 7, 8};
  const CodeTableArray saved = CurrentCodeTable;
  CurrentCodeTable = gen1->CodeTable();
  DecryptBuffer(key.data(), plain.data() + 7, 8, 16, 48);
  CurrentCodeTable = saved;
  EXPECT_EQ(Hex(Packet(plain.begin() + 7, plain.begin() + 13)),
            Hex(Packet{0, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));

  auto unit2015 = Gatel2015At12();
  unit2015->PresentCard(1, {0xA1, 0xB2, 0xC3, 0xD4});
  const Packet answer = unit2015->Deliver(ToUnit({3, 12, 255, 0, 14, 14, 0})).at(0);
  ASSERT_EQ(answer.size(), 33u);
  EXPECT_EQ(Hex(Packet(answer.begin(), answer.begin() + 13)),
            Hex(Packet{4, 255, 12, 33, 0, 14, 0, 0, 1, 0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(answer[32], BusChecksum(answer.data(), 32));
}

}  // namespace
}  // namespace sim
