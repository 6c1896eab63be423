// The first-generation unit's direct USB protocol: the requests byte by byte,
// and the exchanges against the simulated unit on USB, faults included.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "comm/DirectLinkUnit.h"
#include "comm/BusCommands.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "platform/VirtualClock.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimGatelUsb.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each request is the command byte, its parameters, then one sum byte: the low eight bits of the
// sum of every byte before it. Offsets go out as four bytes, low byte first. For example, 0x140
// gives 0x40, 0x01, 0, 0, and the sum is 2 + 0x40 + 1 = 0x43. For the configuration write, 20 + 8
// + 9 + 25 + 20 + 15 + 10 + 5 + 0x49 + 0x03 = 188 = 0xBC.
TEST(GatelV1Requests, CarryTheirParametersAndTheSum) {
  struct Case {
    const char* what;
    Bytes actual;
    Bytes expected;
  };
  const std::array<std::uint8_t, 8> config = {9, 25, 20, 15, 10, 5, 0x49, 0x03};
  // writeConfig holds the command 20, the address 8 and the eight configuration bytes. The request
  // takes everything after the command byte as parameters, since V1Request puts the command in
  // front itself.
  Bytes writeConfig{20, 8};
  writeConfig.insert(writeConfig.end(), config.begin(), config.end());
  const Case cases[] = {
      {"record read at 0x20", V1OffsetRequest(kV1ReadRecord, 0x20), {1, 0x20, 0, 0, 0, 0x21}},
      {"card read at 0x140", V1OffsetRequest(kV1ReadCard, 0x140), {2, 0x40, 0x01, 0, 0, 0x43}},
      {"card read at 0x01020304", V1OffsetRequest(kV1ReadCard, 0x01020304),
       {2, 0x04, 0x03, 0x02, 0x01, 0x0C}},
      {"configuration read at 8", V1Request(kV1ReadConfig, Bytes{8}), {19, 8, 27}},
      {"configuration write at 8", V1Request(kV1WriteConfig, Bytes(writeConfig.begin() + 1, writeConfig.end())),
       {20, 8, 9, 25, 20, 15, 10, 5, 0x49, 0x03, 0xBC}},
      {"prepare", V1GuardedRequest(kV1PrepareCards), {4, 0xA5, 0x3C, 0xE5}},
      {"erase", V1GuardedRequest(kV1EraseRecords), {14, 0xA5, 0x3C, 0xEF}},
      {"end of configuration", V1Request(kV1EndConfig, Bytes{0}), {10, 0, 10}},
      {"clock read", V1Request(kV1ReadClock), {7, 7}},
      {"card count", V1Request(kV1CardCount), {22, 22}},
  };
  for (const Case& c : cases) EXPECT_BYTES(c.expected, c.actual) << c.what;

  // The password is padded with zeros to kV1KeyBytes, which the expected bytes show as sixteen.
  // Its sum is 21 + 'a' + 'b' + 'c' = 315, whose low byte is 0x3B.
  std::array<std::uint8_t, kV1KeyBytes> password{'a', 'b', 'c'};
  const Bytes expected{21, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3B};
  EXPECT_BYTES(expected, V1PasswordRequest(password));
}

// An answer checks when its last byte equals the low byte of the sum of all bytes before it, here
// 7 + 1 + ... + 6 = 28. An empty answer has no sum byte and does not match.
TEST(GatelV1Requests, SumCheckOfAnAnswer) {
  EXPECT_TRUE(V1SumMatches(Bytes{7, 1, 2, 3, 4, 5, 6, 28}));
  EXPECT_FALSE(V1SumMatches(Bytes{7, 1, 2, 3, 4, 5, 6, 29}));
  EXPECT_FALSE(V1SumMatches(Bytes{}));
}

// Each test gets a virtual clock and a simulated FTDI driver holding one simulated unit at
// location 0x3101, with the link opened in cmGatelUsb. TearDown closes the link and clears the
// mode, so the next test starts with none.
class GatelV1UsbTest : public ::testing::Test {
 protected:
  // The protocol is spoken with the one simulated unit on the link, whatever
  // its address.
  const ForAnyUnit anyUnit;
  static constexpr std::uint32_t kLocation = 0x3101;

  void SetUp() override {
    device = &ftdi->AddDevice(sim::kGatelUsbDescription, kLocation, unitUsb);
    ASSERT_EQ(OpenLink(cmGatelUsb, kLocation), 0u);
    ConnectionMode = cmGatelUsb;
  }
  void TearDown() override {
    CloseLink();
    ConnectionMode = cmNone;
  }
  // V1Exchange fills at most length bytes and returns how many came. The vector is cut to that
  // count, so a refusal, a short answer or silence shows up as a shorter or empty result.
  Bytes Exchange(const Bytes& request, std::size_t length, std::int32_t timeoutMs = kV1TransferMs) {
    Bytes answer(length, 0);
    answer.resize(static_cast<std::size_t>(V1Exchange(request, answer, timeoutMs)));
    return answer;
  }

  // Members are built in declaration order, so unit exists before unitUsb wraps it, and the driver
  // exists before SetUp adds the device.
  platform::ScopedVirtualClock clock;
  sim::ScopedSimFtdi ftdi;
  std::shared_ptr<sim::SimUnit> unit = sim::MakeUnit(dtGatel, 5);
  std::shared_ptr<sim::SimGatelUsb> unitUsb = std::make_shared<sim::SimGatelUsb>(unit);
  sim::SimFtdiDevice* device = nullptr;
};

// Card offsets count from FLASH address 256, and record offsets count from the start of record
// memory. Each answer is the command echoed, the stored bytes and a sum byte. Byte 7 of the card
// answer comes from unwritten FLASH, which reads 0xFF.
TEST_F(GatelV1UsbTest, CardAndRecordAnswersCarryTheMemoryAndTheirSum) {
  const Bytes card{0, 0x11, 0x22, 0x33, 0x44, 0x55};
  unit->Memory().Write(sim::MemorySpace::Flash, 256 + 32, card);
  const Bytes record{4, 0x23, 0x04, 0x05, 0x09, 0x30};
  unit->Memory().Write(sim::MemorySpace::Records, 64, record);

  Bytes answer = Exchange(V1OffsetRequest(kV1ReadCard, 32), kV1RecordAnswerLength);
  ASSERT_EQ(answer.size(), kV1RecordAnswerLength);
  EXPECT_EQ(answer[0], kV1ReadCard);
  EXPECT_BYTES(card, Bytes(answer.begin() + 1, answer.begin() + 7));
  EXPECT_EQ(answer[7], 0xFF);
  EXPECT_TRUE(V1SumMatches(answer));

  answer = Exchange(V1OffsetRequest(kV1ReadRecord, 64), kV1RecordAnswerLength);
  ASSERT_EQ(answer.size(), kV1RecordAnswerLength);
  EXPECT_EQ(answer[0], kV1ReadRecord);
  EXPECT_BYTES(record, Bytes(answer.begin() + 1, answer.begin() + 7));
  EXPECT_TRUE(V1SumMatches(answer));
}

// While a password is set, a configuration read and a wrong password both get the two bytes
// kV1Refused, 0, fewer than asked for. After the right password, a read at offset 16 returns the
// password field.
TEST_F(GatelV1UsbTest, APasswordedUnitRefusesTheConfigurationUntilThePasswordCame) {
  unit->SetPassword("tajne");
  EXPECT_BYTES((Bytes{kV1Refused, 0}), Exchange(V1Request(kV1ReadConfig, Bytes{0}), 10, 100));

  std::array<std::uint8_t, kV1KeyBytes> wrong{'x'};
  EXPECT_BYTES((Bytes{kV1Refused, 0}), Exchange(V1PasswordRequest(wrong), 2, 200));
  std::array<std::uint8_t, kV1KeyBytes> right{'t', 'a', 'j', 'n', 'e'};
  EXPECT_BYTES((Bytes{kV1Accepted, 0}), Exchange(V1PasswordRequest(right), 2, 200));

  const Bytes answer = Exchange(V1Request(kV1ReadConfig, Bytes{16}), 10, 200);
  EXPECT_BYTES((Bytes{19, 't', 'a', 'j', 'n', 'e', 0, 0, 0, 0}), answer);
}

// The unit needs 400 virtual ms to prepare: nothing has come after 300 ms, and the acceptance
// arrives within the next 200. Afterwards the three 32-byte card slots from 256 read 0xFF. Each
// written card takes the next slot, 256 and then 288, leaving 320 blank.
TEST_F(GatelV1UsbTest, PrepareEmptiesTheCardAreaAndCardsFollowOneAnother) {
  unit->Memory().Write(sim::MemorySpace::Flash, 256, Bytes(96, 0x00));
  unitUsb->SetPrepareMs(400);
  PurgeLink();
  SendV1(V1GuardedRequest(kV1PrepareCards));
  Bytes answer(2, 0);
  EXPECT_EQ(ReadLinkCount(answer.data(), 2, 300), 0) << "the unit is still preparing";
  EXPECT_EQ(ReadLinkCount(answer.data(), 2, 200), 2);
  EXPECT_BYTES((Bytes{kV1Accepted, 0}), answer);
  EXPECT_EQ(unit->Memory().Read(sim::MemorySpace::Flash, 256, 96), Bytes(96, 0xFF));

  for (std::uint8_t role : {std::uint8_t{1}, std::uint8_t{2}}) {
    Bytes record(32, 0xFF);
    record[0] = role;
    EXPECT_BYTES((Bytes{kV1Accepted, 0}), Exchange(V1Request(kV1WriteCard, record), 2));
  }
  EXPECT_EQ(unit->Memory().Read(sim::MemorySpace::Flash, 256, 1)[0], 1);
  EXPECT_EQ(unit->Memory().Read(sim::MemorySpace::Flash, 288, 1)[0], 2);
  EXPECT_EQ(unit->Memory().Read(sim::MemorySpace::Flash, 320, 1)[0], 0xFF);
}

// A guarded erase with other guard bytes gets no answer, and record byte 0 keeps its value 1.
TEST_F(GatelV1UsbTest, GuardBytesOtherThanTheUnitsAreIgnored) {
  unit->Memory().Write(sim::MemorySpace::Records, 0, Bytes{1, 2, 3, 4});
  EXPECT_TRUE(Exchange({14, 0x56, 0xC3, 0x2D}, 2).empty());
  EXPECT_EQ(unit->Memory().Read(sim::MemorySpace::Records, 0, 1)[0], 1);
}

// Erasing first sends four bytes: the command and a count, low byte first, here 16384. The
// remaining 14 bytes carry the acceptance at their index 12, and record memory then reads 0xFF.
TEST_F(GatelV1UsbTest, EraseReportsItsProgressThenAccepts) {
  unit->Memory().Write(sim::MemorySpace::Records, 0, Bytes{1, 2, 3, 4});
  PurgeLink();
  SendV1(V1GuardedRequest(kV1EraseRecords));
  Bytes progress(4, 0);
  ASSERT_EQ(ReadLinkCount(progress.data(), 4, 100), 4);
  EXPECT_EQ(progress[0], kV1EraseRecords);
  EXPECT_EQ(progress[1] + 256 * progress[2], 16384);
  Bytes rest(14, 0);
  ASSERT_EQ(ReadLinkCount(rest.data(), 14, 500), 14);
  EXPECT_EQ(rest[12], kV1Accepted);
  EXPECT_EQ(unit->Memory().Read(sim::MemorySpace::Records, 0, 1)[0], 0xFF);
}

TEST_F(GatelV1UsbTest, FaultsHitTheChosenRequests) {
  struct Case {
    sim::SimGatelUsb::Fault fault;
    std::size_t length;
    bool sumMatches;
    std::uint8_t first;
  };
  const Case cases[] = {
      {sim::SimGatelUsb::Fault::BadSum, 34, false, kV1ReadCard},
      {sim::SimGatelUsb::Fault::Refuse, 2, false, kV1Refused},
      {sim::SimGatelUsb::Fault::Silent, 0, false, 0},
      {sim::SimGatelUsb::Fault::WrongFirstByte, 34, false, 0},
      {sim::SimGatelUsb::Fault::ShortAnswer, 17, false, kV1ReadCard},
  };
  // The counter advances once per card read sent, so each case arms its fault for the read about
  // to go out. Only a full 34-byte answer has its sum checked.
  unsigned request = 1;
  for (const Case& c : cases) {
    unitUsb->SetFault(kV1ReadCard, c.fault, request, 1);
    const Bytes answer = Exchange(V1OffsetRequest(kV1ReadCard, 0), 34);
    EXPECT_EQ(answer.size(), c.length) << static_cast<int>(c.fault);
    if (!answer.empty()) {
      EXPECT_EQ(answer[0], c.first) << static_cast<int>(c.fault);
    }
    if (answer.size() == 34) {
      EXPECT_EQ(V1SumMatches(answer), c.sumMatches);
    }
    ++request;
    // The request after the fault is answered soundly.
    const Bytes good = Exchange(V1OffsetRequest(kV1ReadCard, 0), 34);
    ASSERT_EQ(good.size(), 34u);
    EXPECT_TRUE(V1SumMatches(good));
    ++request;
  }
}

TEST_F(GatelV1UsbTest, FirmwareDateCarriesTheCardCapacity) {
  unit->SetFirmwareDate(2012, 8, 13);
  // The answer is the command 8, the day, the month and the two-digit year, then the capacity low
  // byte first: 0xF8 + 3 × 256 = 1016.
  const Bytes answer = Exchange(V1Request(kV1FirmwareDate), 7);
  // 32 KB of FLASH from 256 on: 1016 records.
  EXPECT_BYTES((Bytes{8, 13, 8, 12, 0xF8, 0x03, 0}), answer);
}

}  // namespace
