/*
 * Tests the super mode login: how the key file's first line is parsed, how the response mixes key
 * and challenge, and the four routes to a unit. The fixture gives each test its own temporary
 * working folder holding the key file, and simulated FTDI devices and a Bluetooth radio that share
 * one simulated 2015 unit and one first-generation unit. The route tests open a link, call a super
 * mode function and then check the bytes the simulated unit received. They also check the session
 * key on both sides and any dialog texts shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/DirectLinkUnit.h"
#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "platform/VirtualClock.h"
#include "sim/SimBluetooth.h"
#include "sim/SimConfigurator.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimGatel2015.h"
#include "sim/SimGatelUsb.h"
#include "sim/SimUnit.h"
#include "support/ScopedSettings.h"
#include "support/ScriptedDialogs.h"
#include "support/UnwrittenFifo.h"

namespace {

// FTDI locations that tell the simulated devices apart, and a radio address whose text form
// kBtAddressText is what ConnectBluetooth is given.
constexpr std::uint8_t kGen1Address = 3;
constexpr std::uint8_t kUnitAddress = 12;
constexpr std::uint32_t kConfiguratorLocation = 0x4101;
constexpr std::uint32_t kUsb2015Location = 0x4102;
constexpr std::uint32_t kUsbGen1Location = 0x4103;
constexpr platform::BluetoothAddress kBtAddress = 0x0012F3A1B2C4;
constexpr char kBtAddressText[] = "00:12:F3:A1:B2:C4";

// Renders the key as decimal values joined by separator, with no trailing separator and no line
// end; with "," and the key 1..16 it gives "1,2,...,16", and with ",," the parser must skip the
// empty fields.
std::string KeyLine(const SuperModeKey& key, const char* separator = ",") {
  std::string line;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) line += separator;
    line += std::to_string(key[i]);
  }
  return line;
}

TEST(SuperModeKeyFile, ParsesTheFirstLine) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<SuperModeKey> expected;
  };
  // The expected key for the "low byte" case keeps the factory bytes except the first two, which
  // the line below supplies as 300 and $FF.
  const SuperModeKey k = kFactorySuperModeKey;
  SuperModeKey low = k;
  low[0] = 44;
  low[1] = 0xFF;
  std::string withLow = KeyLine(k);
  // The inner find gives the first comma and the outer find the second, so everything before the
  // second comma, the first two values, becomes "300,$FF": 300 keeps its low byte 44 (300 - 256),
  // and $FF is read as hex.
  withLow.replace(0, withLow.find(',', withLow.find(',') + 1), "300,$FF");
  // A cut at the last comma drops value 16, and "x," replaces value 1; both must give no key at
  // all rather than a partial one.
  const Case cases[] = {
      {"plain", KeyLine(k), k},
      {"doubled commas", KeyLine(k, ",,"), k},
      {"low byte of 300, hex", withLow, low},
      {"15 values", KeyLine(k).substr(0, KeyLine(k).rfind(',')), std::nullopt},
      {"a value that is no number", "x," + KeyLine(k).substr(KeyLine(k).find(',') + 1),
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSuperModeKey(c.line), c.expected) << c.name;
}

// Block 1: B(k) ^ A(c); block 2: A(k8..15) + B(c); A rotates left by 3, B by 5
// unless the firmware settings say otherwise.
TEST(SuperModeKeyFile, ResponseMixesKeyAndChallenge) {
  // Block 1 uses key bytes 0..7 and block 2 key bytes 8..15, each against challenge bytes 0..7:
  // byte 0 is rol5(0x01)=0x20 ^ rol3(0x02)=0x10 = 0x30, and byte 8 is rol3(0x80)=0x04 +
  // rol5(0x02)=0x40 = 0x44.
  const SuperModeKey key = {0x01, 0x00, 0xFF, 0x81, 0x10, 0x00, 0x00, 0x00,
                            0x80, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00};
  const SessionKeyArray challenge = {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  const std::array<std::uint8_t, 16> builtIn = {0x30, 0x00, 0xF7, 0x30, 0x02, 0x00, 0x00, 0x00,
                                                0x44, 0x08, 0xA7, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(SuperModeResponse(key, challenge), builtIn);

  // The settings stay in force until the end of the test. With A = rotate left 2 and B = rotate
  // left 7, byte 0 becomes rol7(0x01)=0x80 ^ rol2(0x02)=0x08 = 0x88, and byte 8 becomes
  // rol2(0x80)=0x02 + rol7(0x02)=0x01 = 0x03.
  testing_support::ScopedSettings settings("[Firmware]\r\nMixRotateA=2\r\nMixRotateB=7\r\n");
  const std::array<std::uint8_t, 16> overridden = {0x88, 0x00, 0xFB, 0xC0, 0x08, 0x00, 0x00, 0x00,
                                                   0x03, 0x04, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(SuperModeResponse(key, challenge), overridden);
}

// All four routes to units holding the factory key, on a virtual clock, in a
// working folder of the test's own.
class SuperModeRoutes : public ::testing::Test {
 protected:
  // The protocol is spoken with the one simulated unit on the link, whatever
  // its address.
  const ForAnyUnit anyUnit;
  // The folder name joins the process id and the test name, so parallel processes and tests do not
  // share a key file. The test then changes into that folder, because WriteKey and the removal in
  // the tests use the bare file name.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("supermode-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    WriteKey(KeyLine(kFactorySuperModeKey));

    // Both simulated units sit on the configurator's bus. The 2015 unit object is also wrapped by
    // its own USB device and by the radio, so a session key set on one route is the same object
    // seen on the others.
    configurator->AddUnit(gen1);
    configurator->AddUnit(unit);
    ftdi->AddDevice("Vorlen configurator", kConfiguratorLocation, configurator);
    ftdi->AddDevice(sim::kGatel2015UsbDescription, kUsb2015Location,
                    std::make_shared<sim::SimGatel2015Usb>(unit));
    gen1Usb = std::make_shared<sim::SimGatelUsb>();
    ftdi->AddDevice(sim::kGatelUsbDescription, kUsbGen1Location, gen1Usb);
    radio->AddDevice(kBtAddress, "Gatel 2015", sim::kGatel2015BluetoothClass,
                     std::make_shared<sim::SimGatel2015Bluetooth>(unit));
    // The global session key starts at a known value, so the failure tests can prove that it was
    // left unchanged.
    SessionKey = kGoodSession;
  }
  // The link and the radio are closed before the folder goes, and the process leaves the folder
  // before remove_all deletes it.
  void TearDown() override {
    if (IsLinkOpen()) CloseLink();
    BTLink().Close();
    ConnectionMode = cmNone;
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(folder_);
  }

  void WriteKey(const std::string& line) {
    // Binary mode keeps the "\r\n" line end exactly as written.
    std::ofstream(kSuperModeKeyFileName, std::ios::binary) << line << "\r\n";
  }
  // OpenLink must return 0. ConnectionMode is set only after the link is open, and TearDown resets
  // it; an ASSERT failure here returns only from this helper.
  void Open(std::int32_t kind, std::uint32_t location) {
    ASSERT_EQ(OpenLink(kind, location), 0u);
    ConnectionMode = kind;
  }
  // Every device found by the inquiry gets channel 1 before ConnectBluetooth is given the address
  // text.
  void ConnectRadio() {
    ConnectionMode = cmBluetooth;
    BTInquiry().Inquire();
    for (TDevice& device : BTInquiry().Devices) device.Channel = 1;
    ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
  }

  static constexpr SessionKeyArray kGoodSession = {1, 2, 3, 4, 5, 6, 7, 8};
  static constexpr SessionKeyArray kChallenge = {0x9A, 0x11, 0x42, 0xE7, 0x05, 0x6C, 0xD3, 0x28};

  // These members are built in declaration order for each test and destroyed in reverse order
  // after TearDown.
  platform::ScopedVirtualClock clock;
  testing_support::ScriptedDialogs dialogs;
  sim::ScopedSimFtdi ftdi;
  sim::ScopedSimBluetooth radio;
  std::shared_ptr<sim::SimConfigurator> configurator = std::make_shared<sim::SimConfigurator>();
  std::shared_ptr<sim::SimUnit> gen1 = sim::MakeUnit(dtGatel, kGen1Address);
  std::shared_ptr<sim::SimGatel2015> unit = sim::MakeGatel2015(kUnitAddress);
  std::shared_ptr<sim::SimGatelUsb> gen1Usb;

 private:
  std::filesystem::path folder_;
  std::filesystem::path saved_;
};

// The key 1..16 and the challenge kChallenge; every byte below is written
// out from the protocol, the response with A = rotate left 3, B = left 5.
constexpr SuperModeKey kCountingKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const sim::Packet kResponse = {0xF4, 0xC8, 0x72, 0xBF, 0x88, 0xA3, 0x7E, 0x40,
                               0x9B, 0x72, 0xA0, 0x5C, 0x08, 0xFD, 0xF2, 0x85};

// Walks the configurator's frames from newest to oldest for the first one of kind 1. If none is
// found it returns a reference to a static empty packet, so a comparison fails instead of reading
// past the end.
const sim::Packet& LastBusFrame(const sim::SimConfigurator& configurator) {
  const auto& frames = configurator.Frames();
  const auto found =
      std::find_if(frames.rbegin(), frames.rend(), [](const auto& frame) { return frame[0] == 1; });
  static const sim::Packet none;
  return found == frames.rend() ? none : *found;
}

// Takes head by value and appends middle and then tail to it.
sim::Packet Joined(sim::Packet head, const sim::Packet& middle, const sim::Packet& tail) {
  head.insert(head.end(), middle.begin(), middle.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(SuperModeRoutes, EveryRouteSendsItsGoldenBytes) {
  // The file, the first-generation unit and the 2015 unit all hold the key 1..16, so every route's
  // answer is computable.
  WriteKey("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
  gen1->SetSuperModeKey(kCountingKey);
  unit->SetSuperModeKey(kCountingKey);
  const sim::Packet key(kCountingKey.begin(), kCountingKey.end());

  // Route 1: the key as it is, in a kind-1 frame with mode 2.
  Open(cmConfigurator, kConfiguratorLocation);
  EXPECT_TRUE(SuperModeBusGen1(kGen1Address));
  // The unit packet is 7 header bytes, 16 key bytes and 1 check byte = 24, which is its byte 3.
  // The configurator frame prefixes {1, 28, 5, 2}, where 28 = 24 + 4.
  EXPECT_EQ(gen1->Received().back(), Joined({4, kGen1Address, 255, 24, 0, 17, 5}, key, {0xBC}));
  EXPECT_EQ(LastBusFrame(*configurator),
            Joined({1, 28, 5, 2, 4, kGen1Address, 255, 24, 0, 17, 5}, key, {0xBC}));

  // Route 3: the challenge asked by a short command, the 32-byte answer.
  unit->SetNextChallenge(kChallenge);
  const std::size_t before = unit->Received().size();
  EXPECT_TRUE(SuperModeBus2015(kUnitAddress));
  // Exactly two packets: the 8-byte challenge request and the answer.
  ASSERT_EQ(unit->Received().size(), before + 2);
  EXPECT_EQ(unit->Received()[before], (sim::Packet{3, kUnitAddress, 255, 8, 3, 3, 0, 0x1C}));
  // The answer is 7 + 16 response bytes + 8 zero bytes + check byte = 32, and the configurator
  // frame length is 36 = 32 + 4.
  EXPECT_EQ(unit->Received().back(), Joined({4, kUnitAddress, 255, 32, 0, 25, 5}, kResponse,
                                            {0, 0, 0, 0, 0, 0, 0, 0, 0xA8}));
  EXPECT_EQ(LastBusFrame(*configurator), Joined({1, 36, 5, 2, 4, kUnitAddress, 255, 32, 0, 25, 5},
                                                kResponse, {0, 0, 0, 0, 0, 0, 0, 0, 0xA8}));
  // The bus link is closed before a USB link is opened.
  CloseLink();

  // Route 2: the raw command on the first generation's USB link.
  constexpr std::uint32_t kCountingUsbLocation = 0x4104;
  // A separate USB device that holds the counting key. The fixture's gen1Usb is left with its own
  // key.
  sim::SimFtdiDevice& port = ftdi->AddDevice(sim::kGatelUsbDescription, kCountingUsbLocation,
                                             std::make_shared<sim::SimGatelUsb>(kCountingKey));
  Open(cmGatelUsb, kCountingUsbLocation);
  EXPECT_TRUE(SuperModeUsbGen1());
  // The raw command is code 12, the 16 key bytes as they are, and a check byte: 18 bytes in all.
  EXPECT_EQ(port.Writes().back(), Joined({12}, key, {0x94}));
  CloseLink();

  // Route 4: the same answer in a 24-byte packet on the direct link.
  Open(cmGatel2015Usb, kUsb2015Location);
  unit->SetNextChallenge(kChallenge);
  const std::size_t direct = unit->Received().size();
  EXPECT_TRUE(SuperModeDirect2015(kUnitAddress));
  ASSERT_EQ(unit->Received().size(), direct + 2);
  // The same challenge request as on the bus route except byte 4, 0 here against 3 there, and its
  // check byte.
  EXPECT_EQ(unit->Received()[direct], (sim::Packet{3, kUnitAddress, 255, 8, 0, 3, 0, 0x19}));
  // 7 + 16 + 1 = 24 bytes. The response is the same one that route 3 padded with eight zeros.
  EXPECT_EQ(unit->Received().back(),
            Joined({4, kUnitAddress, 255, 24, 0, 17, 5}, kResponse, {0x98}));
  // On success the direct route takes the unit's challenge as the new session key.
  EXPECT_EQ(SessionKey, kChallenge);
}

TEST_F(SuperModeRoutes, Gen1ThroughTheConfiguratorNeedsTheUnitsKey) {
  Open(cmConfigurator, kConfiguratorLocation);
  EXPECT_TRUE(SuperModeBusGen1(kGen1Address));
  EXPECT_EQ(gen1->GrantedLevel(), kSuperModeLevel);
  SuperModeKey other = kFactorySuperModeKey;
  // Flipping one bit of the unit's last key byte is enough to make it refuse the same file.
  other[15] ^= 1;
  gen1->SetSuperModeKey(other);
  EXPECT_FALSE(SuperModeBusGen1(kGen1Address));
}

TEST_F(SuperModeRoutes, Gen1OnUsb) {
  Open(cmGatelUsb, kUsbGen1Location);
  EXPECT_TRUE(SuperModeUsbGen1());
  EXPECT_EQ(gen1Usb->Grants(), 1u);
  // The file now holds a key other than the one the device holds, so the second login is refused.
  WriteKey(KeyLine(SuperModeKey{}));
  EXPECT_FALSE(SuperModeUsbGen1());
}

TEST_F(SuperModeRoutes, Gatel2015ThroughTheConfiguratorTakesTheChallengeAsSessionKey) {
  Open(cmConfigurator, kConfiguratorLocation);
  unit->SetNextChallenge(kChallenge);
  EXPECT_TRUE(SuperModeBus2015(kUnitAddress));
  EXPECT_EQ(SessionKey, kChallenge);
  EXPECT_EQ(unit->SessionKey(), kChallenge);
  // On the bus route the 2015 answer is the padded 32-byte packet.
  EXPECT_EQ(unit->Received().back().size(), 32u);
}

TEST_F(SuperModeRoutes, Gatel2015DirectOnUsbAndBluetooth) {
  Open(cmGatel2015Usb, kUsb2015Location);
  unit->SetNextChallenge(kChallenge);
  EXPECT_TRUE(SuperModeDirect2015(kUnitAddress));
  EXPECT_EQ(SessionKey, kChallenge);
  CloseLink();

  ConnectRadio();
  // A second challenge that differs from the first shows that the session key follows each new
  // login, over the radio as well.
  const SessionKeyArray second = {7, 7, 7, 7, 1, 1, 1, 1};
  unit->SetNextChallenge(second);
  EXPECT_TRUE(SuperModeDirect2015(kUnitAddress));
  EXPECT_EQ(SessionKey, second);
}

// A failed attempt must not cost a working session its key, on either side.
TEST_F(SuperModeRoutes, FailureKeepsTheSessionKey) {
  SuperModeKey wrong = kFactorySuperModeKey;
  // The unit's key differs from the file's key in one bit, so the answer is sent but refused;
  // RefusedAnswers counts it.
  wrong[3] ^= 0x40;
  unit->SetSuperModeKey(wrong);
  unit->SetSessionKey(kGoodSession);

  Open(cmConfigurator, kConfiguratorLocation);
  unit->SetNextChallenge(kChallenge);
  EXPECT_FALSE(SuperModeBus2015(kUnitAddress));
  EXPECT_EQ(SessionKey, kGoodSession);
  EXPECT_EQ(unit->SessionKey(), kGoodSession);
  EXPECT_EQ(unit->RefusedAnswers(), 1u);
  CloseLink();

  Open(cmGatel2015Usb, kUsb2015Location);
  EXPECT_FALSE(SuperModeDirect2015(kUnitAddress));
  // The direct route gets no new challenge here and must still leave the global key alone.
  EXPECT_EQ(SessionKey, kGoodSession);
}

// Without the key file there is no super mode, and nothing is said.
TEST_F(SuperModeRoutes, NoKeyFileSendsNothing) {
  Open(cmConfigurator, kConfiguratorLocation);
  const std::size_t before = unit->Received().size();
  // The file is removed after the link opens, so only the missing file can stop the bytes.
  std::filesystem::remove(kSuperModeKeyFileName);
  EXPECT_FALSE(SuperModeBus2015(kUnitAddress));
  EXPECT_FALSE(SuperModeBusGen1(kGen1Address));
  EXPECT_EQ(unit->Received().size(), before);
  EXPECT_EQ(SessionKey, kGoodSession);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

// A key file that is there but holds no key says why, once for each login
// that reads it, and nothing goes to the unit. A pipe nobody writes into is
// not waited on, and a file far larger than a key is not read.
TEST_F(SuperModeRoutes, AKeyFileThatHoldsNoKeySaysWhyAndSendsNothing) {
  Open(cmConfigurator, kConfiguratorLocation);
  const std::string key = KeyLine(kFactorySuperModeKey);
  // These build the expected dialog texts, one for a file that cannot be read and one for a file
  // with no valid key, each followed by the same closing sentence.
  const auto unreadable = [](const std::string& reason) {
    return "Soubor \"SuperMode.txt\" nelze přečíst: " + reason + ".\nOprávnění zůstalo beze změny.";
  };
  const auto noKey = [](const std::string& reason) {
    return "Soubor \"SuperMode.txt\" neobsahuje platný klíč: " + reason +
           ".\nOprávnění zůstalo beze změny.";
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string box;
  };
  // The pipe object lives outside the case table, so that each case can create it and the loop can
  // destroy it again.
  std::optional<testing_support::UnwrittenFifo> fifo;
  const Case cases[] = {
      {"15 values", [&] { WriteKey(key.substr(0, key.rfind(','))); }, noKey("hodnota 16 chybí")},
      {"a value that is no number",
       [&] { WriteKey("1,2,x" + key.substr(key.find(',', key.find(',') + 1))); },
       noKey("hodnota 3 není číslo")},
      {"an empty first line", [&] { WriteKey("\r\n" + key); }, noKey("první řádek je prázdný")},
      {"far larger than a key",
       [&] {
         WriteKey(key);
         // Padding the file with zeros to 4097 bytes puts it one byte over 4096.
         std::filesystem::resize_file(kSuperModeKeyFileName, 4097);
       },
       noKey("soubor je větší než 4 KB")},
      {"a folder", [] { std::filesystem::create_directory(kSuperModeKeyFileName); },
       unreadable("je to složka")},
      {"a link to a device",
       [] { std::filesystem::create_symlink("/dev/zero", kSuperModeKeyFileName); },
       unreadable("není to obyčejný soubor")},
      {"a pipe", [&] { fifo.emplace(kSuperModeKeyFileName); },
       unreadable("není to obyčejný soubor")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's pipe is dropped and any file, folder, link or pipe at the name is
    // removed before the next one is made.
    fifo.reset();
    std::filesystem::remove_all(kSuperModeKeyFileName);
    c.make();
    dialogs.Clear();
    SessionKey = kGoodSession;
    const std::size_t before = unit->Received().size();
    // Two queued OK answers, one for each of the two logins below, since each login that reads the
    // file shows its own box.
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    EXPECT_FALSE(SuperModeBus2015(kUnitAddress));
    EXPECT_FALSE(SuperModeBusGen1(kGen1Address));
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{c.box, c.box}));
    if (!dialogs.Boxes().empty()) {
      EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    }
    EXPECT_EQ(unit->Received().size(), before);
    EXPECT_EQ(SessionKey, kGoodSession);
    // FreedABlockedOpen reports whether an open of the pipe had to be released from blocking.
    if (fifo) {
      EXPECT_FALSE(fifo->FreedABlockedOpen()) << "the open waited for a writer";
    }
  }
  // Cleans up the last case, so TearDown does not have to remove a live pipe.
  fifo.reset();
  std::filesystem::remove_all(kSuperModeKeyFileName);
}

}  // namespace
