/*
 * Drives simulated bus units through `Deliver`, which takes one request packet and returns its
 * answer packets, an empty list when the unit stays silent. Helpers fill in each request's length
 * byte and checksum and print whole answer lists as one hex string, so a missing, extra or
 * reordered answer fails a comparison. The tests cover common commands, dropped packets,
 * configuration mode with its password and jumper, address changes, scripted and late answers,
 * card and chip reports, the PN512 service bench, and two runs of the default scenario through the
 * program's link functions. `ReaderSession` plays the program's side of an enciphered reader login
 * and block transfer. It swaps the global CurrentCodeTable in and out around each cipher call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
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

// Each packet is followed by "| ", so an empty list prints as an empty string.
std::string Hex(const std::vector<Packet>& packets) {
  std::string text;
  for (const Packet& packet : packets) text += Hex(packet) + "| ";
  return text;
}

// A packet to a unit; its length byte and checksum are filled in here.
Packet ToUnit(Packet bytes) {
  // The length byte counts the checksum appended next, so six bytes given become a seven-byte
  // packet with 7 at kPktLength.
  bytes[kPktLength] = static_cast<std::uint8_t>(bytes.size() + 1);
  bytes.push_back(BusChecksum(bytes.data(), bytes.size()));
  return bytes;
}

// The guard bytes 0x56 and `guard2` come before the password, which is sent zero-terminated. With
// a null password no password bytes and no terminator are sent, which the "missing" case relies
// on.
Packet StartConfig(std::uint8_t address, const std::string* password,
                   std::uint8_t guard2 = 0xC3) {
  Packet bytes{kPtCommand, address, 255, 0, 0, kBusCmdStartConfig, 0x56, guard2};
  if (password) {
    bytes.insert(bytes.end(), password->begin(), password->end());
    bytes.push_back(0);
  }
  return ToUnit(bytes);
}

// The values set here come back in the version answer as the bytes 0, 16, 11, 7.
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
  // Index 5 holds the command in requests and the answer code in answers. The byte at index 4 is
  // copied into the answer, as "12 echoed" shows with 4. An unknown command is answered with code
  // 0. The short command (type 3) and the data block (type 4) get no answer. Command 39's bytes 04
  // 03 02 01 are stored lowest first, giving the value 0x01020304 checked below.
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
  // The unanswered short command is recorded rather than ignored, so no case counts as ignored.
  ASSERT_EQ(unit->ShortCommands().size(), 1u);
  EXPECT_EQ(unit->ShortCommands()[0].command, 6);
  EXPECT_EQ(unit->ShortCommands()[0].parameter, 9);
  EXPECT_EQ(unit->IgnoredPackets(), 0u);
}

TEST(SimUnit, IgnoresPacketsThatAreGarbledOrForAnotherUnit) {
  auto unit = Gatel2015At12();
  const Packet good = ToUnit({1, 12, 255, 0, 0, 9});
  Packet badSum = good;
  // Flipping the low bit spoils only the checksum.
  badSum.back() ^= 0x01;
  Packet badLength = good;
  // The length byte says 8 for a 7-byte packet.
  badLength[kPktLength] = 8;
  Packet tooShort = {1, 12, 255, 6, 0, 9};
  // The sum over the first five bytes replaces the command byte, so the packet is consistent but
  // ends before any command.
  tooShort.back() = BusChecksum(tooShort.data(), 5);
  const Packet otherUnit = ToUnit({1, 13, 255, 0, 0, 9});
  for (const Packet& p : {badSum, badLength, tooShort, otherUnit}) {
    EXPECT_TRUE(unit->Deliver(p).empty()) << Hex({p});
  }
  // Each of the four drops is counted, and the good packet is still answered afterwards.
  EXPECT_EQ(unit->IgnoredPackets(), 4u);
  EXPECT_EQ(unit->Deliver(good).size(), 1u);
}

TEST(SimUnit, ConfigurationModeAndPassword) {
  // The two passwords differ in a single character, so only an exact match may be granted.
  const std::string right = "tajné";
  const std::string wrong = "tajne";
  struct Case {
    const char* name;
    std::string unitPassword;
    const std::string* given;
    std::uint8_t guard2;
    int code;  // -1: no answer
  };
  // A unit without a password accepts any password given. Without the second guard byte the
  // request is dropped unanswered, which code -1 stands for.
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
    // Only a done answer enters configuration mode. A password-required answer leaves the unit
    // outside it.
    EXPECT_EQ(unit->InConfigMode(), c.code == kAnswerDone) << c.name;
  }

  auto unit = Gatel2015At12();
  unit->Deliver(StartConfig(12, nullptr));
  ASSERT_TRUE(unit->InConfigMode());
  // Command 2 is answered and ends configuration mode.
  const auto answers = unit->Deliver(ToUnit({1, 12, 255, 0, 0, 2}));
  EXPECT_EQ(Hex(answers), Hex(std::vector<Packet>{{7, 255, 12, 7, 0, 7, 0x20}}));
  EXPECT_FALSE(unit->InConfigMode());
}

TEST(SimUnit, ResetAndCodeTableClearingNeedConfigurationMode) {
  auto unit = Gatel2015At12();
  unit->SetPassword("heslo");
  const Packet reset = ToUnit({1, 12, 255, 0, 0, 11});
  const Packet clear = ToUnit({1, 12, 255, 0, 0, 46});
  // Both commands are refused outside configuration mode, and neither counter moves.
  EXPECT_EQ(unit->Deliver(reset)[0][kPktCommand], kAnswerRefused);
  EXPECT_EQ(unit->Deliver(clear)[0][kPktCommand], kAnswerRefused);
  EXPECT_EQ(unit->ResetCount() + unit->CodeTableClears(), 0u);

  const std::string password = "heslo";
  unit->Deliver(StartConfig(12, &password));
  unit->SetAddressJumper(false);
  // Even in configuration mode, clearing needs the address jumper.
  EXPECT_EQ(unit->Deliver(clear)[0][kPktCommand], kAnswerRefused) << "no programming jumper";
  unit->SetAddressJumper(true);
  EXPECT_EQ(unit->Deliver(clear)[0][kPktCommand], kAnswerDone);
  EXPECT_EQ(unit->CodeTableClears(), 1u);
  // Clearing the code table also returns the unit to a configuration without the password set
  // above.
  EXPECT_EQ(unit->Password(), "") << "the default configuration has no password";
  // A reset counts once and ends configuration mode.
  EXPECT_EQ(unit->Deliver(reset)[0][kPktCommand], kAnswerDone);
  EXPECT_EQ(unit->ResetCount(), 1u);
  EXPECT_FALSE(unit->InConfigMode()) << "a reset unit starts afresh";
}

TEST(SimUnit, AnAddressChangeConfirmsFromTheOldAddressAndMovesTheUnit) {
  auto unit = Gatel2015At12();
  // [1, 12, 255, 8, 0, 24, 30, sum]; the confirmation [7, 255, 12, 7, 0, 7, sum].
  EXPECT_EQ(Hex(unit->Deliver(Packet{1, 12, 255, 8, 0, 24, 30, 74})),
            "07 FF 0C 07 00 07 20 | ");
  // The checksum 74 written above is the byte sum 1+12+255+8+0+24+30 = 330 taken modulo 256.
  // Command 24 moves the unit to 30, and the confirmation still leaves from 12.
  EXPECT_EQ(unit->Address(), 30);
  // The Gatel2015 keeps its new address in FLASH byte 256.
  EXPECT_EQ(unit->Memory().Bytes(MemorySpace::Flash)[256], 30);
  EXPECT_TRUE(unit->Deliver(Packet{1, 12, 255, 7, 0, 9, 28}).empty()) << "no longer at 12";
  EXPECT_EQ(unit->Deliver(Packet{1, 30, 255, 7, 0, 9, 46}).size(), 1u);

  // The older Gatel moves only while the address jumper is set, and keeps its address in EEPROM
  // byte 0.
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
  // The script sees the request unchanged and returns the answers in order. Each answer's first
  // value becomes byte 4 of its packet and its bytes follow from index 5, with the type,
  // addresses, length and checksum added.
  unit->SetCmd12Script([&seen](const Packet& request) {
    seen = request;
    return std::vector<Cmd12Answer>{{0, {12, 3}}, {5, {12, 6, 0xAA}}};
  });
  const Packet request = ToUnit({1, 12, 255, 0, 5, 12, 6});
  EXPECT_EQ(Hex(unit->Deliver(request)),
            Hex({{7, 255, 12, 8, 0, 12, 3, 0x29}, {7, 255, 12, 9, 5, 12, 6, 0xAA, 0xDC}}));
  EXPECT_EQ(seen, request);

  // An answer with no bytes makes Deliver throw std::invalid_argument.
  unit->SetCmd12Script([](const Packet&) { return std::vector<Cmd12Answer>{{0, {}}}; });
  EXPECT_THROW(unit->Deliver(request), std::invalid_argument);
}

TEST(SimUnit, LateUnitLeadsItsAnswersWithABusyNotice) {
  auto unit = Gatel2015At12();
  unit->AnswerDelayMs = 10;
  // The Late fault replaces AnswerDelayMs, and clearing the fault brings the earlier 10 ms back.
  unit->SetUnitFault(SimUnit::UnitFault::Late, 200);
  EXPECT_EQ(unit->AnswerDelayMs, 200u);
  const Packet query = ToUnit({1, 12, 255, 0, 0, 9});
  // An answer is preceded by a type 10 notice whose byte 5 holds the delay, here 200.
  EXPECT_EQ(Hex(unit->Deliver(query)),
            Hex({{10, 255, 12, 7, 0, 200, 0xE4}, {7, 255, 12, 9, 0, 10, 0x32, 0, 0x57}}));
  EXPECT_TRUE(unit->Deliver(ToUnit({3, 12, 255, 0, 6, 6, 0})).empty())
      << "what is not answered gets no notice";

  unit->SetUnitFault(SimUnit::UnitFault::Late, 400);
  // 400 does not fit in a byte, so the notice holds 255.
  EXPECT_EQ(unit->Deliver(query)[0][kPktCommand], 255) << "the notice says at most 255 ms";
  unit->SetUnitFault(SimUnit::UnitFault::None);
  EXPECT_EQ(unit->AnswerDelayMs, 10u);
  EXPECT_EQ(unit->Deliver(query).size(), 1u);
}

TEST(SimUnit, FactoryMakesTheHandledKinds) {
  // Each kind builds, keeps the address given and answers command 20. Kind 17 makes MakeUnit
  // throw.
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

// Reader 42 carries one chip: command 14 reports the blank DESFire chip in
// its field, and the probe finds the same chip.
TEST(SimUnit, DefaultScenarioPn512ReportsTheChipInItsField) {
  platform::ScopedVirtualClock clock;
  ASSERT_TRUE(InstallScenario("default", nullptr));
  // The scenario is reached through the program's own link functions, so the link globals are
  // reset first. Afterwards they and the FTDI driver are cleared, so later tests start without a
  // link.
  FTHandle = 0;
  FTErrorText.clear();
  ASSERT_EQ(OpenLink(cmConfigurator, 0x2011), 0u);
  ConnectionMode = cmConfigurator;
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  // Command 14 is answered as a data block from 42: payload 10 is 0x99, 0, type 6 and 7 ID bytes.
  ASSERT_TRUE(SendBusCommand(42, 14, 0));
  ASSERT_TRUE(WaitBusReply(kPtDataBlock, 42, 500, packet.data()));
  EXPECT_EQ(Hex(Packet(packet.begin(), packet.begin() + 17)),
            Hex(Packet{4, 255, 42, 17, 0, 10, 0x99, 0, 6, 0x04, 0x5A, 0x31, 0x82, 0xC2, 0x6B, 0x80,
                       0xA5}));
  ASSERT_TRUE(SendBusCommand(42, 44, 1));
  ASSERT_TRUE(WaitBusReply(kPtDataBlock, 42, 500, packet.data()));
  // Its session is enciphered: the ID goes under the session key.
  EXPECT_EQ(Hex(Packet(packet.begin() + 6, packet.begin() + 12)), Hex(Packet{44, 1, 0, 2, 6, 7}));
  CloseLink();
  ConnectionMode = cmNone;
  platform::SetFtdiDriver(nullptr);
}

TEST(SimUnit, DefaultScenarioUnitsAnswerTheProgram) {
  platform::ScopedVirtualClock clock;
  ASSERT_TRUE(InstallScenario("default", nullptr));
  FTHandle = 0;
  FTErrorText.clear();
  ASSERT_EQ(OpenLink(cmConfigurator, 0x2011), 0u);
  ConnectionMode = cmConfigurator;
  // Unit types and the version come back through the program's reading functions.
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
  // With no card presented, the first-generation Gatel answers status 0xFF and zeros, 24 bytes in
  // all.
  const Packet ask1 = ToUnit({3, 3, 255, 0, 14, 14, 0});
  EXPECT_EQ(Hex(gen1->Deliver(ask1)),
            Hex(std::vector<Packet>{{4, 255, 3, 24, 0, 14, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0x2B}}));
  // After a card is presented, the status is 0, then type 0 and the five ID bytes, padded with
  // zeros.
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
  // DecryptBuffer uses the global CurrentCodeTable, so the unit's table is swapped in for the call
  // and the old one put back. The 16 bytes are deciphered with the 8-byte key in 48 steps.
  const CodeTableArray saved = CurrentCodeTable;
  CurrentCodeTable = gen1->CodeTable();
  DecryptBuffer(key.data(), plain.data() + 7, 8, 16, 48);
  CurrentCodeTable = saved;
  // Deciphered, the block starts with type 0 and the ID.
  EXPECT_EQ(Hex(Packet(plain.begin() + 7, plain.begin() + 13)),
            Hex(Packet{0, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));

  auto unit2015 = Gatel2015At12();
  unit2015->PresentCard(1, {0xA1, 0xB2, 0xC3, 0xD4});
  const Packet answer = unit2015->Deliver(ToUnit({3, 12, 255, 0, 14, 14, 0})).at(0);
  // The Gatel2015 answer is 33 bytes: status 0, type 1, the four ID bytes, padding and a checksum
  // over the first 32.
  ASSERT_EQ(answer.size(), 33u);
  EXPECT_EQ(Hex(Packet(answer.begin(), answer.begin() + 13)),
            Hex(Packet{4, 255, 12, 33, 0, 14, 0, 0, 1, 0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(answer[32], BusChecksum(answer.data(), 32));
}

TEST(SimUnit, Pn512ReaderReportsTheChipLaidOnItLast) {
  auto reader = MakeUnit(dtCteckaPN512, 42);
  const Packet ask = ToUnit({3, 42, 255, 0, 0, 14, 0});
  EXPECT_TRUE(reader->Deliver(ask).empty()) << "no chip laid yet";

  struct Case {
    const char* name;
    Pn512ChipReport report;
    SimChip chip;
    Packet answer;
  };
  // Plain reports 0x99, 0, the type and the ID. Raw reports 0x88 and the ID without a type, so its
  // payload is 4. KeyExpired is a short packet with 8 and 3. Each is asked twice to show that
  // reading a report leaves it unchanged.
  const Case cases[] = {
      {"plain",
       Pn512ChipReport::Plain,
       SimChip::Mifare4k({0xDE, 0xAD, 0xBE, 0xEF}),
       {4, 255, 42, 14, 0, 7, 0x99, 0, 4, 0xDE, 0xAD, 0xBE, 0xEF, 0x17}},
      {"raw",
       Pn512ChipReport::Raw,
       SimChip::Other(9, {1, 2, 3}),
       {4, 255, 42, 11, 0, 4, 0x88, 1, 2, 3, 0xCA}},
      {"key expired",
       Pn512ChipReport::KeyExpired,
       SimChip::Other(0, {}),
       {3, 255, 42, 8, 0, 8, 3, 0x3F}},
  };
  for (const Case& c : cases) {
    reader->CardReader()->LayChip(c.chip);
    reader->CardReader()->SetChipReport(c.report);
    EXPECT_EQ(Hex(reader->Deliver(ask)), Hex(std::vector<Packet>{c.answer})) << c.name;
    EXPECT_EQ(Hex(reader->Deliver(ask)), Hex(std::vector<Packet>{c.answer})) << c.name << " again";
  }
  // The chip laid last is still reported once it has left the field.
  reader->CardReader()->SetChipReport(Pn512ChipReport::Plain);
  reader->CardReader()->LayChip(std::nullopt);
  // Type 0 and no ID appear because the chip laid last in the loop was SimChip::Other(0, {}).
  // Payload 3 is 0x99, 0, 0.
  EXPECT_EQ(Hex(reader->Deliver(ask)),
            Hex(std::vector<Packet>{{4, 255, 42, 10, 0, 3, 0x99, 0, 0, 0xD3}}));

  // The given bytes make up the packet verbatim from index 5, so 20 stands where a payload length
  // would be, under type 4.
  reader->SetPn512ChipAnswer(4, {20, 0x99, 0, 1, 0xAA});
  EXPECT_EQ(Hex(reader->Deliver(ask)),
            Hex(std::vector<Packet>{{4, 255, 42, 11, 0, 20, 0x99, 0, 1, 0xAA, 0x90}}));
}

TEST(SimUnit, Pn512EncipheredChipMessagesCarryTheirKey) {
  auto reader = MakeUnit(dtCteckaPN512, 42);
  CodeTableArray table{};
  // A reversed table, unlike the identity.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(255 - i);
  reader->SetCodeTable(table);
  const SessionKeyArray session{9, 8, 7, 6, 5, 4, 3, 2};
  reader->SetSessionKey(session);
  const Packet ask = ToUnit({3, 42, 255, 0, 0, 14, 0});
  for (const bool twice : {false, true}) {
    reader->CardReader()->LayChip(SimChip::Other(0x21, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    reader->CardReader()->SetChipReport(twice ? Pn512ChipReport::EncipheredTwice
                                              : Pn512ChipReport::Enciphered);
    const Packet answer = reader->Deliver(ask).at(0);
    // Payload 27 is the 0x97 or 0x98 code, two zero bytes, the 16-byte enciphered block at 9 to 24
    // and the 8-byte key it was enciphered under at 25 to 32.
    ASSERT_EQ(answer.size(), 34u);
    EXPECT_EQ(Hex(Packet(answer.begin(), answer.begin() + 9)),
              Hex(Packet{4, 255, 42, 34, 0, 27, static_cast<std::uint8_t>(twice ? 0x98 : 0x97), 0,
                         0}));
    EXPECT_EQ(answer[33], BusChecksum(answer.data(), 33));
    Packet block(answer.begin() + 9, answer.begin() + 25);
    const CodeTableArray saved = CurrentCodeTable;
    CurrentCodeTable = table;
    // The block is first deciphered under the key it carries. The twice form needs a second pass
    // under the session key.
    DecryptBuffer(answer.data() + 25, block.data(), 8, 16, 48);
    if (twice) DecryptBuffer(session.data(), block.data(), 8, 16, 48);
    CurrentCodeTable = saved;
    EXPECT_EQ(Hex(block), Hex(Packet{0x21, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0, 0, 0, 0,
                                     0, 0, 0, 0}))
        << (twice ? "twice" : "once");
  }
}

// A self-test's exchanges on a bench: D1 wired to BEEP, the red LED
// connected to + after two polls and the green one after one.
TEST(SimUnit, Pn512ServiceExchangesOnABench) {
  auto reader = MakeUnit(dtCteckaPN512, 42);
  SimPn512Service& bench = reader->Pn512Service();
  // Sub-command 2 reads back the two line bytes as they were set.
  bench.SetLines(0x05, 0x04);
  EXPECT_EQ(Hex(reader->Deliver(ToUnit({1, 42, 255, 0, 0, 12, 2}))),
            Hex(std::vector<Packet>{{7, 255, 42, 10, 0, 12, 2, 0x05, 0x04, 0x51}}));

  bench.SetLines(0x00, 0x10);
  // With D1 wired to BEEP, the second line's 0x04 bit is set while D1 is off (0x14) and clear once
  // output 8 is on (0x10). Answers to the I/O state read with sequence byte 10 are dropped.
  bench.WireD1ToBeep(true);
  bench.ConnectLedAfter(0, 2);
  bench.ConnectLedAfter(1, 1);
  bench.Silence(SimPn512Service::kIoState, 10);
  struct Step {
    const char* name;
    Packet request;
    std::vector<Packet> answers;
  };
  // Byte 4 is a sequence number copied into each answer. In these steps sub-command 3 records a
  // beep, 5 takes over (81) or releases (0) the outputs, 1 sets them and 4 reports a version. The
  // first line shows red as bit 0 and green as bit 1.
  const Step steps[] = {
      {"version", {1, 42, 255, 0, 1, 12, 4}, {{7, 255, 42, 11, 1, 12, 4, 0x82, 64, 0, 14}}},
      {"beep", {1, 42, 255, 0, 2, 12, 3, 30, 50}, {{7, 255, 42, 8, 2, 12, 3, 0x49}}},
      {"take over", {1, 42, 255, 0, 3, 12, 5, 81}, {{7, 255, 42, 8, 3, 12, 5, 0x4C}}},
      {"outputs off", {1, 42, 255, 0, 4, 12, 1, 0}, {{7, 255, 42, 8, 4, 12, 1, 0x49}}},
      {"D1 off: Beep set", {1, 42, 255, 0, 5, 12, 2}, {{7, 255, 42, 10, 5, 12, 2, 0, 0x14, 0x61}}},
      {"D1 on", {1, 42, 255, 0, 6, 12, 1, 8}, {{7, 255, 42, 8, 6, 12, 1, 0x4B}}},
      {"D1 on: Beep clear", {1, 42, 255, 0, 7, 12, 2}, {{7, 255, 42, 10, 7, 12, 2, 8, 0x10, 0x67}}},
      {"release", {1, 42, 255, 0, 8, 12, 5, 0}, {{7, 255, 42, 8, 8, 12, 5, 0x51}}},
      {"red at rest", {1, 42, 255, 0, 9, 12, 2}, {{7, 255, 42, 10, 9, 12, 2, 0, 0x10, 0x61}}},
      {"red not yet", {1, 42, 255, 0, 9, 12, 2}, {{7, 255, 42, 10, 9, 12, 2, 0, 0x10, 0x61}}},
      {"red connected", {1, 42, 255, 0, 9, 12, 2}, {{7, 255, 42, 10, 9, 12, 2, 1, 0x10, 0x62}}},
      {"green at rest", {1, 42, 255, 0, 9, 12, 2}, {{7, 255, 42, 10, 9, 12, 2, 1, 0x10, 0x62}}},
      {"green connected", {1, 42, 255, 0, 9, 12, 2}, {{7, 255, 42, 10, 9, 12, 2, 3, 0x10, 0x64}}},
      {"silenced sequence", {1, 42, 255, 0, 10, 12, 2}, {}},
      {"unknown sub-command", {1, 42, 255, 0, 11, 12, 9}, {}},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Hex(reader->Deliver(ToUnit(step.request))), Hex(step.answers)) << step.name;
  }
  EXPECT_EQ(bench.OutputsSet(), (std::vector<std::uint8_t>{0, 8}));
  EXPECT_EQ(bench.Beeps(), (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{30, 50}}));
  EXPECT_FALSE(bench.TakenOver());

  // Outputs set without the take-over stay the firmware's.
  reader->Deliver(ToUnit({1, 42, 255, 0, 0, 12, 1, 0xFF}));
  EXPECT_EQ(bench.Outputs(), 0x03);
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

// The program's side of a reader session, played by hand: the login and the
// 32-byte blocks enciphered under the table the program holds.
class ReaderSession {
 public:
  ReaderSession(std::uint16_t kind, std::uint8_t address) : address_(address) {
    unit = MakeUnit(kind, address);
    struct Field {
      std::uint16_t kind;
      MemorySpace space;
      std::uint32_t at;
    };
    // The password "tajne" lies at a place that depends on the kind, and other kinds get none. The
    // code table is the first 256 FLASH bytes.
    for (const Field f : {Field{55, MemorySpace::Eeprom, 64}, Field{57, MemorySpace::Flash, 392},
                          Field{58, MemorySpace::Eeprom, 56}, Field{60, MemorySpace::Eeprom, 80},
                          Field{61, MemorySpace::Eeprom, 120}}) {
      if (f.kind == kind) unit->Memory().Write(f.space, f.at, Packet{'t', 'a', 'j', 'n', 'e', 0});
    }
    unit->Memory().Write(MemorySpace::Flash, 0, Table(3));
  }

  // A table unlike the identity and unlike the table of another `seed`.
  static Packet Table(std::uint8_t seed) {
    // The multiplier 2·seed+1 is odd, so every byte value appears once. For seed 3, entry i is
    // 7i+3 modulo 256, so entry 1 is 10.
    Packet table(256);
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = static_cast<std::uint8_t>(i * (2 * seed + 1) + seed);
    }
    return table;
  }

  // Challenge, then the password block under it and `table`; gives the
  // unit's answer to the block. The challenge becomes the session key.
  Packet Login(const Packet& table, std::uint8_t challengeSeed) {
    SessionKeyArray challenge{};
    // Challenge bytes step by 17 from the seed: 0x10 gives 0x10, 0x21, 0x32 and so on.
    for (std::size_t i = 0; i < challenge.size(); ++i) {
      challenge[i] = static_cast<std::uint8_t>(challengeSeed + 17 * i);
    }
    unit->SetNextChallenge(challenge);
    const auto asked = unit->Deliver(ToUnit({3, address_, 255, 0, 3, 3, 0}));
    EXPECT_EQ(asked.size(), 1u);
    // The challenge becomes the key for every later cipher call of the session, granted or not.
    key_ = challenge;
    // The zero-terminated password padded to 16 bytes, enciphered in 160 steps.
    Packet block{'t', 'a', 'j', 'n', 'e', 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    Cipher(table, block.data(), block.size(), 160, true);
    // Payload length 17 is command 5 plus the 16 block bytes.
    Packet answer{4, address_, 255, 0, 0, 17, 5};
    answer.insert(answer.end(), block.begin(), block.end());
    const auto answers = unit->Deliver(ToUnit(answer));
    return answers.size() == 1 ? answers[0] : Packet{};
  }

  // Command 14 (FLASH) or 3 (EEPROM): one 32-byte block enciphered under
  // `table`; gives the answer's code.
  int Write(std::uint8_t command, std::uint32_t at, Packet data, const Packet& table) {
    // Blocks are enciphered in 96 steps. The address goes low byte first, then the length.
    Cipher(table, data.data(), data.size(), 96, true);
    Packet request{1, address_, 255, 0, 0, command};
    request.push_back(static_cast<std::uint8_t>(at));
    request.push_back(static_cast<std::uint8_t>(at >> 8));
    request.push_back(static_cast<std::uint8_t>(data.size()));
    request.insert(request.end(), data.begin(), data.end());
    const auto answers = unit->Deliver(ToUnit(request));
    // Byte 5 of the answer: 14 for an accepted FLASH write and 7 for an EEPROM write in the tests
    // below, or -1 when there is not exactly one answer.
    return answers.size() == 1 ? answers[0][5] : -1;
  }

  // Command 15: the 32 FLASH bytes at `at`, deciphered under `table`.
  Packet ReadFlash(std::uint32_t at, const Packet& table) {
    const auto answers =
        unit->Deliver(ToUnit({1, address_, 255, 0, 0, 15, static_cast<std::uint8_t>(at),
                              static_cast<std::uint8_t>(at >> 8), 32}));
    // A 32-byte answer is 9 header bytes, the data and the checksum, 42 in all. Anything else
    // gives an empty packet.
    if (answers.size() != 1 || answers[0].size() != 10 + 32) return {};
    Packet data(answers[0].begin() + 9, answers[0].begin() + 9 + 32);
    Cipher(table, data.data(), data.size(), 96, false);
    return data;
  }

  std::shared_ptr<SimUnit> unit;

 private:
  void Cipher(const Packet& table, std::uint8_t* data, std::size_t n, int steps, bool encipher) {
    // The cipher functions read the global CurrentCodeTable, so `table` is copied in for the call
    // and the previous table put back.
    const CodeTableArray saved = CurrentCodeTable;
    std::copy(table.begin(), table.end(), CurrentCodeTable.begin());
    const auto length = static_cast<std::int32_t>(n);
    if (encipher) {
      EncryptBuffer(key_.data(), data, 8, length, steps);
    } else {
      DecryptBuffer(key_.data(), data, 8, length, steps);
    }
    CurrentCodeTable = saved;
  }

  std::uint8_t address_;
  SessionKeyArray key_{};
};

// `at + n` must not pass the end of `bytes`.
Packet Slice(const Packet& bytes, std::size_t at, std::size_t n) {
  return Packet(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(SimReader, KeepsTheCodeTableItLoggedInWithUntilTheNextLogin) {
  const Packet oldTable = ReaderSession::Table(3);
  const Packet newTable = ReaderSession::Table(11);
  Packet eeprom(32);
  for (std::size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<std::uint8_t>(5 * i + 1);
  eeprom[0] = 42;  // the unit's bus address stays
  const Packet list(32, 0x5A);
  for (std::uint16_t kind : {57, 58, 60, 61}) {
    SCOPED_TRACE(kind);
    ReaderSession session(kind, 42);
    SimUnit& unit = *session.unit;
    unit.SetEncipheredSession(true);
    ASSERT_EQ(Hex(session.Login(oldTable, 0x10)), Hex(Packet{3, 255, 42, 8, 0, 5, 2, 0x3B}));

    // The new table goes in block by block, enciphered under the old one as
    // the program does; the rest of the session stays under the old one.
    for (std::uint32_t at = 0; at < 256; at += 32) {
      ASSERT_EQ(session.Write(14, at, Slice(newTable, at, 32), oldTable), 14) << at;
    }
    // Only a FLASH longer than the 256-byte table has room for the list at 256.
    const bool longFlash = unit.Memory().Size(MemorySpace::Flash) > 256;
    if (longFlash) {
      EXPECT_EQ(session.Write(14, 256, list, oldTable), 14);
    }
    // The EEPROM write needs configuration mode, entered without a password. It is still
    // enciphered under the old table.
    ASSERT_EQ(unit.Deliver(StartConfig(42, nullptr)).size(), 1u);
    EXPECT_EQ(session.Write(3, 0, eeprom, oldTable), 7);

    EXPECT_BYTES(newTable, unit.Memory().Read(MemorySpace::Flash, 0, 256));
    if (longFlash) {
      EXPECT_BYTES(list, unit.Memory().Read(MemorySpace::Flash, 256, 32));
    }
    EXPECT_BYTES(eeprom, unit.Memory().Read(MemorySpace::Eeprom, 0, 32));
    // The new table's last block deciphers under the old table, so the session kept it.
    EXPECT_BYTES(Slice(newTable, 224, 32), session.ReadFlash(224, oldTable));

    // From the next login on the new table holds.
    EXPECT_EQ(Hex(session.Login(oldTable, 0x20)), Hex(Packet{3, 255, 42, 8, 0, 8, 0, 0x3C}));
    // The login under the old table is refused with code 8, and the new table is granted.
    ASSERT_EQ(Hex(session.Login(newTable, 0x30)), Hex(Packet{3, 255, 42, 8, 0, 5, 2, 0x3B}));
    EXPECT_BYTES(Slice(newTable, 0, 32), session.ReadFlash(0, newTable));
  }
}

TEST(SimReader, LoginFaultsHitTheAnswersTheyAreSetFor) {
  using Fault = SimUnit::LoginFault;
  struct Case {
    const char* name;
    Fault fault;
    unsigned at;
    unsigned times;
    std::vector<Packet> answers;  // to four logins with the right password
  };
  // These kinds grant level 1. Level zero answers code 5 with 0, and a refusal is code 8.
  const Packet granted{3, 255, 42, 8, 0, 5, 1, 0x3A};
  const Packet refused{3, 255, 42, 8, 0, 8, 0, 0x3C};
  const Packet levelZero{3, 255, 42, 8, 0, 5, 0, 0x39};
  // `at` counts logins from 1, and `times` counts how many logins are hit, with kEveryLogin
  // hitting every one from `at` on.
  const Case cases[] = {
      {"only the second login refused", Fault::Refuse, 2, 1, {granted, refused, granted, granted}},
      {"level 0 granted every time",
       Fault::LevelZero,
       1,
       SimUnit::kEveryLogin,
       {levelZero, levelZero, levelZero, levelZero}},
      {"level 0 at the third login only",
       Fault::LevelZero,
       3,
       1,
       {granted, granted, levelZero, granted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint16_t kind : {55, 57}) {
      SCOPED_TRACE(kind);
      ReaderSession session(kind, 42);
      SimUnit& unit = *session.unit;
      unit.SetLoginFault(c.fault, c.at, c.times);
      // The key before any login, which a login that is not granted must leave in place.
      SessionKeyArray key = unit.SessionKey();
      for (std::size_t i = 0; i < c.answers.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Each login uses a new challenge seed (0, 16, 32, 48), so a granted login visibly changes
        // the key.
        EXPECT_EQ(Hex(session.Login(ReaderSession::Table(3), static_cast<std::uint8_t>(i * 16))),
                  Hex(c.answers[i]));
        // Only a granted login starts a session under its challenge.
        if (c.answers[i] == granted) key = unit.LastChallenge();
        EXPECT_EQ(unit.SessionKey(), key);
      }
      // Every login is answered, refused ones included.
      EXPECT_EQ(unit.PasswordAnswers(), 4u);
    }
  }
}

TEST(SimReader, AReportedCodeTableChangesTheFlashReadOnly) {
  ReaderSession session(60, 42);
  SimUnit& unit = *session.unit;
  unit.SetEncipheredSession(true);
  const Packet held = ReaderSession::Table(3);
  const Packet reported = ReaderSession::Table(5);
  CodeTableArray table{};
  std::copy(reported.begin(), reported.end(), table.begin());
  // The reported table changes only what FLASH reads return. The login and the stored FLASH keep
  // the held table.
  unit.SetReportedCodeTable(table);
  ASSERT_EQ(Hex(session.Login(held, 0x10)), Hex(Packet{3, 255, 42, 8, 0, 5, 2, 0x3B}))
      << "the login checks the table the reader holds";
  // FLASH bytes 32 to 63 come back as the reported table's, deciphered under the held one.
  EXPECT_BYTES(Slice(reported, 32, 32), session.ReadFlash(32, held));
  EXPECT_BYTES(held, unit.Memory().Read(MemorySpace::Flash, 0, 256));

  // Without a reported table, reads return the held FLASH again.
  unit.SetReportedCodeTable(std::nullopt);
  EXPECT_BYTES(Slice(held, 32, 32), session.ReadFlash(32, held));
}

}  // namespace
}  // namespace sim
