/*
 * Tests of the firmware command, driven by clicking the main form's firmware button against
 * simulated USB devices and boot loaders. Each test writes an Intel HEX file into a Firmware
 * folder and builds the windows with Open, which runs startup and selects the device at index 0.
 * It then queues the answers to the message boxes in the order they will appear, clicks the button
 * and checks the boxes shown, the stamp sent to the unit, the flashed bytes and the unit list.
 * HexText builds a file and records the bytes it should flash in one pass.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "comm/Progress.h"
#include "app/FirmwareCommand.h"
#include "app/Startup.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "sim/SimBootLoader.h"
#include "sim/SimGatel2015.h"
#include "sim/SimGatelUsb.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;
using platform::MsgKind;

// Error text expected when the Firmware folder has no file for the selected device.
constexpr char kNoFirmware[] =
    "V adresáři firmware musí být firmware pro vybranou jednotku.\r\n"
    "Propojte jednotku Gatel USB kabelem a vyberte ji v zařízení.";
// Confirmation asked before a Gatel unit is updated; any answer but yes ends the command.
constexpr char kAskGatel[] =
    "Opravdu provést update firmwaru přístupového systému?\r\n"
    "Dojde k vymazání všech karet, zabezpečení i konfigurace!";
// Asked instead of kAskGatel when the device is a configurator.
constexpr char kAskConfigurator[] = "Opravdu provést update firmwaru konfigurátoru Vorlen?";
// Information box that ends a successful update.
constexpr char kDone[] = "Firmware update proveden";

// One Intel HEX data record, its checksum worked out here.
std::string DataRecord(std::uint16_t address, const Bytes& data) {
  // Record header: length, address high byte, address low byte and record type 0 (data). For 16
  // bytes at 0x1000 this gives 10 10 00 00.
  Bytes bytes{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
              static_cast<std::uint8_t>(address), 0};
  bytes.insert(bytes.end(), data.begin(), data.end());
  // The checksum is the two's complement of the low byte of the sum, so all bytes sum to 0 mod
  // 256. For kEnd, 00+00+00+01 = 1 and 0x100 - 1 = 0xFF. When the low byte is 0, the cast turns
  // 0x100 into 0.
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
  std::string line = ":";
  // Two hex digits and the terminating NUL.
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    line += digits;
  }
  return line + "\r\n";
}

// `count` bytes from `address` on, 16 a record, each byte its own value.
std::string HexText(std::uint16_t address, std::size_t count, Bytes& data) {
  std::string text;
  for (std::size_t at = 0; at < count; at += 16) {
    Bytes piece;
    for (std::size_t i = 0; i < 16 && at + i < count; ++i) {
      // Each value is offset × 7 + 3, cut to 8 bits: offset 0 gives 3 and offset 40 gives 283,
      // stored as 27. Neighbouring bytes differ, so a shifted copy shows.
      piece.push_back(static_cast<std::uint8_t>((at + i) * 7 + 3));
    }
    // Appends to the caller's vector, so separate vectors keep two ranges apart. For example,
    // 0x800 bytes make 128 full records, and 4 bytes make a single short record.
    data.insert(data.end(), piece.begin(), piece.end());
    text += DataRecord(static_cast<std::uint16_t>(address + at), piece);
  }
  return text;
}

// End-of-file record; a file without it is rejected as cut short.
const std::string kEnd = ":00000001FF\r\n";

class FirmwareCommandTest : public MainFormTest {
 protected:
  // The working directory moves into the temporary folder, which holds the Firmware subfolder.
  // saved_ keeps the old directory for TearDown.
  void SetUp() override {
    radio->SetRadioPresent(false);
    saved_ = std::filesystem::current_path();
    std::filesystem::create_directories(folder_.Dir() / "Firmware");
    std::filesystem::current_path(folder_.Dir());
  }
  void TearDown() override {
    // The main form goes before the base teardown, and the working directory is restored last.
    windows_.mainForm.reset();
    MainFormTest::TearDown();
    std::filesystem::current_path(saved_);
  }

  void WriteFile(const std::string& name, const std::string& text) {
    folder_.Write("Firmware/" + name, text);
  }

  // Every window of the program, the device at index 0 selected and opened.
  void Open() {
    // The queued mrIgnore answers the first box that startup raises.
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(ModalResult::mrIgnore);
    windows_ = CreateProgramWindows(QStringList{QStringLiteral("GatelReader")});
    main_ = windows_.mainForm.get();
    // Fixed clock, 5.3.2024 9:07:41. It yields the stamp "F 5.3.24 9:7    " checked below.
    main_->CurrentTime = [] { return platform::EncodeDate(2024, 3, 5) + platform::EncodeTime(9, 7, 41, 0); };
    // Calls the device-list timer handler directly, so the devices are found before a selection is
    // made.
    main_->DeviceListTimerTimer();
    main_->DeviceSelect->setCurrentIndex(0);
    // Forgets the boxes and progress from startup, so checks see only the command's.
    dialogs.Clear();
    progress.Clear();
  }

  // ID 20 matches the simulated unit made by MakeGatel2015(20).
  void ListOneUnit() {
    TSeznamZarizeni entry;
    entry.ID = 20;
    entry.Typ = 50;
    entry.Popis = "Vstup USB";
    UnitList.push_back(entry);
    main_->RefreshUnitList();
  }

  std::shared_ptr<sim::SimGatel2015> unit2015_ = sim::MakeGatel2015(20);
  std::shared_ptr<sim::SimBootLoader> loader2015_ = sim::SimBootLoader::Gatel2015();
  void Add2015() {
    unit2015_->SetFirmwareDate(2019, 1, 10);
    // Registered under 0x51, the key that Unplug and DeviceAt use later.
    ftdi->AddDevice(sim::kGatel2015UsbDescription, 0x51,
                    std::make_shared<sim::SimBootableUnit>(
                        std::make_shared<sim::SimGatel2015Usb>(unit2015_), loader2015_));
  }

  testing_support::TempFolder folder_{"firmware-command"};
  std::filesystem::path saved_;
  ProgramWindows windows_;
  TMainForm* main_ = nullptr;
};

// Day, month, two-digit year, hour and minute, without leading zeros; seconds are dropped and the
// text is padded to 16. "F 5.3.24 9:7" has 12 characters plus four spaces, and the year 2000
// prints as 0.
TEST(UpdateStampTextTest, DayMonthYearHourMinuteWithoutLeadingZerosFilledTo16) {
  struct Case {
    int year, month, day, hour, minute;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {2024, 3, 5, 9, 7, "F 5.3.24 9:7    "},
           {2099, 12, 31, 23, 59, "F 31.12.99 23:59"},
           {2000, 1, 1, 0, 0, "F 1.1.0 0:0     "},
       }) {
    EXPECT_EQ(UpdateStampText(platform::EncodeDate(c.year, c.month, c.day) +
                              platform::EncodeTime(c.hour, c.minute, 30, 0)),
              c.text);
  }
}

TEST_F(FirmwareCommandTest, Gatel2015UpdateStampsTheUnitUploadsTheFileAndEmptiesTheList) {
  // A jump at 0 that the boot loader keeps for itself, and the program in its range.
  Bytes jump;
  Bytes program;
  // Four bytes at 0 and 0x800 bytes at 0x1000. Only the second range should reach flash; below
  // 0x1000 stays erased as 0xFF.
  WriteFile("Gatel2015.hex", HexText(0, 4, jump) + HexText(0x1000, 0x800, program) + kEnd);
  Add2015();
  Open();
  ASSERT_EQ(ConnectionMode, cmGatel2015Usb);
  ListOneUnit();
  Gatel2015Form->show();
  // Yes answers the confirmation and OK answers the closing information box.
  dialogs.AnswerNext(ModalResult::mrYes);
  dialogs.AnswerNext(ModalResult::mrOK);

  main_->FirmwareBtn->click();

  ASSERT_EQ(dialogs.Texts(), (std::vector<std::string>{kAskGatel, kDone}));
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Confirmation);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
  EXPECT_EQ(dialogs.Boxes()[1].kind, MsgKind::Information);
  ASSERT_EQ(unit2015_->Texts().size(), 1u);
  // Exactly one text is sent to the unit: code 15 carrying the stamp.
  EXPECT_EQ(unit2015_->Texts()[0].code, 15);
  EXPECT_EQ(unit2015_->Texts()[0].text, "F 5.3.24 9:7    ");
  const Bytes& flash = loader2015_->Flash();
  ASSERT_GE(flash.size(), 0x1800u);
  EXPECT_BYTES(program, Bytes(flash.begin() + 0x1000, flash.begin() + 0x1800));
  EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 0x1000,
                          [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(loader2015_->GetState(), sim::SimBootLoader::State::Application);
  // A Gatel 2015 update empties the unit list and the on-screen list.
  // ConfiguratorUpdateKeepsTheList shows the opposite.
  EXPECT_TRUE(UnitList.empty());
  EXPECT_EQ(main_->Vypis->count(), 0);
  EXPECT_FALSE(Gatel2015Form->isVisible());
  EXPECT_FALSE(progress.Visible());
  EXPECT_EQ(ConnectionMode, cmGatel2015Usb);
  EXPECT_TRUE(IsLinkOpen());
  EXPECT_TRUE(main_->FirmwareBtn->isEnabled());
}

// The file is read and checked before the unit is marked: a bad file leaves no
// stamp and wakes no boot loader.
TEST_F(FirmwareCommandTest, ABadFileSendsNoStampAndKeepsTheList) {
  struct Case {
    const char* what;
    std::string file;
    std::string message;
  };
  Bytes data;
  const std::string good = HexText(0x1000, 32, data);
  std::string damaged = good + kEnd;
  // Index 10 is the second digit of the first data byte. That index is reached after ':', two
  // length digits, four address digits, two type digits and one digit of the byte. Here that digit
  // is '3', since the first byte is 03.
  damaged[10] = damaged[10] == 'A' ? 'B' : 'A';  // a data digit: the checksum no longer fits
  for (const Case& c : std::vector<Case>{
           {"damaged", damaged, "Chyba formátu HEX souboru"},
           {"cut short", good, "Chyba formátu HEX souboru"},
           {"no data", kEnd, "Žádný záznam v HEX souboru"},
       }) {
    SCOPED_TRACE(c.what);
    // Fresh simulations for each case. The old device is unplugged before a new one takes the same
    // key.
    unit2015_ = sim::MakeGatel2015(20);
    loader2015_ = sim::SimBootLoader::Gatel2015();
    ftdi->Unplug(0x51);
    Add2015();
    WriteFile("Gatel2015.hex", c.file);
    Open();
    ListOneUnit();
    dialogs.AnswerNext(ModalResult::mrYes);
    // mrAbort answers the error box.
    dialogs.AnswerNext(ModalResult::mrAbort);

    main_->FirmwareBtn->click();

    ASSERT_EQ(dialogs.Texts(), (std::vector<std::string>{kAskGatel, c.message}));
    EXPECT_EQ(dialogs.Boxes()[1].kind, MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[1].buttons, platform::mbAbort);
    EXPECT_TRUE(unit2015_->Texts().empty());
    EXPECT_EQ(loader2015_->GetState(), sim::SimBootLoader::State::Application);
    EXPECT_TRUE(loader2015_->Pages().empty());
    EXPECT_EQ(UnitList.size(), 1u);
    // Cleans up inside the loop, so the next case's Open starts with no form, an empty list and a
    // closed link.
    windows_.mainForm.reset();
    UnitList.clear();
    if (IsLinkOpen()) CloseLink();
  }
}

TEST_F(FirmwareCommandTest, WithoutTheDevicesFileNothingIsOpened) {
  Add2015();
  WriteFile("Gatel.hex", kEnd);  // another device's file does not count
  Open();
  ListOneUnit();
  // Counted before the click. An equal count afterwards shows nothing was written to the device.
  const int opens = static_cast<int>(ftdi->DeviceAt(0x51)->Writes().size());
  dialogs.AnswerNext(ModalResult::mrAbort);

  main_->FirmwareBtn->click();

  ASSERT_EQ(dialogs.Texts(), (std::vector<std::string>{kNoFirmware}));
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_EQ(static_cast<int>(ftdi->DeviceAt(0x51)->Writes().size()), opens);
  EXPECT_EQ(UnitList.size(), 1u);
}

TEST_F(FirmwareCommandTest, DecliningLeavesUnitAndListAlone) {
  Bytes data;
  WriteFile("Gatel2015.hex", HexText(0x1000, 32, data) + kEnd);
  Add2015();
  Open();
  ListOneUnit();
  dialogs.AnswerNext(ModalResult::mrNo);

  main_->FirmwareBtn->click();

  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kAskGatel}));
  EXPECT_TRUE(unit2015_->Texts().empty());
  EXPECT_EQ(loader2015_->GetState(), sim::SimBootLoader::State::Application);
  EXPECT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(main_->Vypis->count(), 1);
  // The device stays open for the next try.
  EXPECT_EQ(ConnectionMode, cmGatel2015Usb);
}

TEST_F(FirmwareCommandTest, FirstGenerationGetsTheStampPacketThenItsFirmware) {
  auto application = std::make_shared<sim::SimGatelUsb>();
  auto loader = sim::SimBootLoader::Gatel();
  auto& device = ftdi->AddDevice(sim::kGatelUsbDescription, 0x41,
                                 std::make_shared<sim::SimBootableUnit>(application, loader));
  Bytes program;
  WriteFile("Gatel.hex", HexText(0, 128, program) + kEnd);
  Open();
  ASSERT_EQ(ConnectionMode, cmGatelUsb);
  // Clears earlier traffic, so Writes()[0] is the first packet of the command.
  device.ClearWritten();
  dialogs.AnswerNext(ModalResult::mrYes);
  dialogs.AnswerNext(ModalResult::mrOK);

  main_->FirmwareBtn->click();

  ASSERT_EQ(dialogs.Texts(), (std::vector<std::string>{kAskGatel, kDone}));
  // [24, 15, 10 × 0, "F 5.3.24 9:7    ", 5 × 0, sum]
  const Bytes stamp{24,  15,  0,   0,   0,   0,   0,   0,   0,   0,   0,  0,
                    'F', ' ', '5', '.', '3', '.', '2', '4', ' ', '9', ':', '7',
                    ' ', ' ', ' ', ' ', 0,   0,   0,   0,   0,   0x01};
  // The stamp must be the first packet written, before any firmware traffic.
  ASSERT_FALSE(device.Writes().empty());
  EXPECT_BYTES(stamp, device.Writes()[0]);
  ASSERT_EQ(application->Texts().size(), 1u);
  EXPECT_EQ(application->Texts()[0].text, "F 5.3.24 9:7    ");
  EXPECT_BYTES(program, Bytes(loader->Flash().begin(), loader->Flash().begin() + 128));
  EXPECT_EQ(loader->GetState(), sim::SimBootLoader::State::Application);
}

TEST_F(FirmwareCommandTest, ConfiguratorUpdateKeepsTheList) {
  // The boot loader itself is the device here, with no application unit in front. Its file name
  // carries the same 2.
  auto loader = sim::SimBootLoader::Configurator(2);
  ftdi->AddDevice(loader->Description(), 0x21, loader);
  Bytes program;
  WriteFile("Konfigurator2.hex", HexText(0, 64, program) + kEnd);
  Open();
  ListOneUnit();
  dialogs.AnswerNext(ModalResult::mrYes);
  dialogs.AnswerNext(ModalResult::mrOK);

  main_->FirmwareBtn->click();

  ASSERT_EQ(dialogs.Texts(), (std::vector<std::string>{kAskConfigurator, kDone}));
  EXPECT_BYTES(program, Bytes(loader->Flash().begin(), loader->Flash().begin() + 64));
  EXPECT_EQ(ConnectionMode, cmConfigurator);
  // The configurator update leaves the unit list and the on-screen list as they were.
  EXPECT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(main_->Vypis->count(), 1);
}

}  // namespace
