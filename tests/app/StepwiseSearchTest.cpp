/*
 * Drives the main window's device search against simulated hardware: a Bluetooth radio with Gatel
 * 2015 units, first-generation and 2015 units behind the simulated FTDI driver, and a configurator
 * with bus units. Open builds every program window, selects one device entry and unticks the read
 * options, then clears the recorded boxes and progress so each test sees only what its search
 * does. The search starts from ProhledatBtn or the PostupneCistMI action. The tests then check the
 * Vypis lines, UnitList, the boxes shown, how many commands each simulated unit received, and that
 * progress, sockets and the Bluetooth link end closed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "comm/Progress.h"
#include "app/BTWaitUnit.h"
#include "app/Startup.h"
#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/Gatel2015Commands.h"
#include "comm/GatelV1Direct.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/v1/GatelUnit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "sim/SimGatelUsb.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;

constexpr platform::BluetoothAddress kUnitAddress = 0x0012F3A1B2C3;
// Appended to the warning for first-generation firmware older than 13.8.2012; the test compares
// the whole box text.
constexpr char kIncompatibleAdvice[] =
    "\r\nJsou možná dvě řešení:\r\n"
    "a) Použijte starší ovládací program\r\n"
    "b) Proveďte upgrade firmwaru na verzi 13.8.2012 a novější";

class StepwiseSearchTest : public MainFormTest {
 protected:
  // The windows are destroyed before the Bluetooth link is closed and before the base fixture's
  // teardown runs.
  void TearDown() override {
    windows_.mainForm.reset();
    BTLink().Close();
    MainFormTest::TearDown();
  }

  // Every window of the program, the device `entry` selected; the read
  // options off unless a test ticks them.
  void Open(const QString& entry) {
    // Start-up is given a missing audio library, and the first box it shows is answered with
    // Ignore.
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(ModalResult::mrIgnore);
    windows_ = CreateProgramWindows(QStringList{QStringLiteral("GatelReader")});
    main_ = windows_.mainForm.get();
    // The timer handler is called directly, so the device list is filled before an entry is picked
    // by text; an entry that is not there gives findText -1, which leaves nothing selected.
    main_->DeviceListTimerTimer();
    main_->DeviceSelect->setCurrentIndex(main_->DeviceSelect->findText(entry));
    for (QCheckBox* box : {main_->SearchCB, main_->RecordCB, main_->CardCB, main_->ConfigCB,
                           main_->AutoKonecCB}) {
      box->setChecked(false);
    }
    dialogs.Clear();
    progress.Clear();
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < main_->Vypis->count(); ++i) {
      lines.push_back(main_->Vypis->item(i)->text().toStdString());
    }
    return lines;
  }

  // Registers the unit under `address` with the Gatel 2015 name and class, wrapped for Bluetooth;
  // the returned device lets a test set faults and read connect attempts.
  sim::SimBluetoothDevice& AddBluetoothUnit(platform::BluetoothAddress address,
                                            std::shared_ptr<sim::SimGatel2015> unit) {
    return radio->AddDevice(address, "Gatel 2015", sim::kGatel2015BluetoothClass,
                            std::make_shared<sim::SimGatel2015Bluetooth>(std::move(unit)));
  }

  // `unit` alone over Bluetooth, or on USB with no radio, chosen as the hardware.
  void ChooseGatel2015(std::shared_ptr<sim::SimGatel2015> unit, bool bluetooth) {
    if (bluetooth) {
      AddBluetoothUnit(kUnitAddress, std::move(unit));
      Open(QString::fromLatin1(kBluetoothEntry));
      return;
    }
    // On the USB route the radio is switched off, so the FTDI device's entry is the hardware that
    // Open selects.
    radio->SetRadioPresent(false);
    ftdi->AddDevice(sim::kGatel2015UsbDescription, 0x51,
                    std::make_shared<sim::SimGatel2015Usb>(std::move(unit)));
    Open(QString::fromLatin1(sim::kGatel2015UsbDescription));
  }

  // The unit of the default scenario, a phone and a notebook.
  std::shared_ptr<sim::SimGatel2015> AddDefaultBluetooth() {
    // Unit 21, described "Vstup Bluetooth", plus a phone and a notebook whose SDP and listening
    // channels are set to 0; the search is expected never to connect to those two.
    auto unit = sim::MakeGatel2015(21);
    unit->SetDescription("Vstup Bluetooth");
    AddBluetoothUnit(kUnitAddress, unit);
    for (sim::SimBluetoothDevice* device :
         {&radio->AddDevice(0x5C0A3E112233, "Telefon", sim::kSimPhoneClass),
          &radio->AddDevice(0x3C9D4A445566, "Notebook", sim::kSimComputerClass)}) {
      device->SetSdpChannel(0);
      device->SetListeningChannel(0);
    }
    return unit;
  }

  // Counts the packets whose byte 5 equals `command`; packets of five bytes or fewer are not
  // counted.
  static std::size_t Count(const sim::SimBusUnit& unit, std::uint8_t command) {
    std::size_t n = 0;
    for (const sim::Packet& packet : unit.Received()) {
      if (packet.size() > 5 && packet[5] == command) ++n;
    }
    return n;
  }

  ProgramWindows windows_;
  TMainForm* main_ = nullptr;
};

// --- Bluetooth ---

TEST_F(StepwiseSearchTest, BluetoothListsTheGatelUnitsAndPassesOverTheRest) {
  // Five devices: unit 21, the phone, the notebook, a device of the Gatel 2015 class that refuses
  // connections, and reader 22 of type dtCteckaBluetooth. Only unit 21 is listed. The refusing
  // device and the reader are each tried once and passed over, and the reader is asked its device
  // type once.
  auto unit = AddDefaultBluetooth();
  sim::SimBluetoothDevice& refusing =
      radio->AddDevice(0x0012F3000001, "Jiny", sim::kGatel2015BluetoothClass);
  refusing.SetFault(sim::SimBluetoothDevice::Fault::Refuse);
  auto reader = std::make_shared<sim::SimGatel2015>(22, dtCteckaBluetooth);
  reader->SetDescription("Ctecka");
  sim::SimBluetoothDevice& other = AddBluetoothUnit(0x0012F3000002, reader);
  Open(QString::fromLatin1(kBluetoothEntry));
  ASSERT_EQ(ConnectionMode, cmBluetooth);
  bool commandsEnabledMeanwhile = false;
  // The hook runs while the clock pumps during the search and records whether ProhledatBtn,
  // KonecKonfBtn or Vypis was enabled while a device command ran; the test expects none was.
  clock->SetPumpHook([&] {
    if (main_->DeviceCommandRunning()) {
      commandsEnabledMeanwhile |= main_->ProhledatBtn->isEnabled() ||
                                  main_->KonecKonfBtn->isEnabled() || main_->Vypis->isEnabled();
    }
  });

  main_->ProhledatBtn->click();
  clock->SetPumpHook(nullptr);

  // A Bluetooth entry is the address with colons followed by the description, and Nazev keeps that
  // address for a later connect.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"00:12:F3:A1:B2:C3 Vstup Bluetooth"}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(UnitList[0].ID, 21);
  EXPECT_EQ(UnitList[0].Typ, dtGatel2015);
  EXPECT_EQ(UnitList[0].Konfigurace.DevID, 21);
  EXPECT_EQ(UnitList[0].Nazev, "00:12:F3:A1:B2:C3");
  EXPECT_EQ(radio->DeviceAt(0x5C0A3E112233)->ConnectAttempts(), 0u);
  EXPECT_EQ(radio->DeviceAt(0x3C9D4A445566)->ConnectAttempts(), 0u);
  EXPECT_EQ(refusing.ConnectAttempts(), 1u);
  EXPECT_EQ(other.ConnectAttempts(), 1u);
  EXPECT_EQ(Count(*reader, kCmdDeviceType), 1u);
  // The search stores the channel it connected on; the units are left closed.
  EXPECT_EQ(main_->BTInquiry.FindDevice("00:12:F3:A1:B2:C3")->Channel, 1);
  EXPECT_FALSE(BTLink().IsConnected());
  EXPECT_EQ(radio->OpenSockets(), 0u);
  EXPECT_FALSE(commandsEnabledMeanwhile);
  EXPECT_TRUE(main_->ProhledatBtn->isEnabled());
  EXPECT_FALSE(BTWaitForm->isVisible());
  EXPECT_FALSE(progress.Visible());
  EXPECT_EQ(Count(*unit, kCmdDescription), 1u);
}

TEST_F(StepwiseSearchTest, AUnitSilentToTheDateQueryIsStillAskedForItsDescription) {
  auto unit = sim::MakeGatel2015(21);
  unit->SetDescription("Tichy");
  unit->SilenceCommand(kCmdFirmwareDate);
  AddBluetoothUnit(kUnitAddress, unit);
  Open(QString::fromLatin1(kBluetoothEntry));

  main_->findChild<QAction*>(QStringLiteral("PostupneCistMI"))->trigger();

  // With the date query unanswered, the search sends it 20 times, then still asks for the
  // description and lists the unit without a box.
  EXPECT_EQ(Count(*unit, kCmdFirmwareDate), 20u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"00:12:F3:A1:B2:C3 Tichy"}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(StepwiseSearchTest, BluetoothSearchFailuresLeaveTheListEmpty) {
  struct Case {
    const char* what;
    bool fail;
    std::vector<std::string> texts;
  };
  // A failed inquiry shows an error box with Abort, and a search that finds nothing shows no box.
  // Either way the entry listed before and the Gatel 2015 editor shown for it are gone afterwards.
  for (const Case& c : {Case{"inquiry fails", true, {kBtInquiryFailedText}},
                        Case{"nothing found", false, {}}}) {
    SCOPED_TRACE(c.what);
    Open(QString::fromLatin1(kBluetoothEntry));
    UnitList.push_back(NewFoundUnit(5, dtGatel2015));
    main_->RefreshUnitList();
    Gatel2015Form->show();
    if (c.fail) {
      radio->FailInquiry();
      dialogs.AnswerNext(ModalResult::mrAbort);
    }

    main_->ProhledatBtn->click();

    EXPECT_EQ(dialogs.Texts(), c.texts);
    if (c.fail) {
      EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    }
    EXPECT_TRUE(UnitList.empty());
    EXPECT_EQ(main_->Vypis->count(), 0);
    EXPECT_FALSE(Gatel2015Form->isVisible());
    EXPECT_FALSE(progress.Visible());
    EXPECT_FALSE(main_->DeviceCommandRunning());
    // Each case destroys its windows, so the next Open builds new ones.
    windows_.mainForm.reset();
  }
}

// Without a radio the search only sets InfoLabel: no box, no inquiry, and the unit listed before
// stays in UnitList.
TEST_F(StepwiseSearchTest, WithoutARadioNowOnlyTheLabelSays) {
  Open(QString::fromLatin1(kBluetoothEntry));
  UnitList.push_back(NewFoundUnit(5, dtGatel2015));
  radio->SetRadioPresent(false);

  main_->ProhledatBtn->click();

  EXPECT_EQ(main_->InfoLabel->text().toStdString(), "Hardware nenalezen");
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(radio->Inquiries(), 0u);
}

// --- USB ---

TEST_F(StepwiseSearchTest, FirstGenerationOnUsbIsOneEntryWithItsCapacity) {
  radio->SetRadioPresent(false);
  auto usb = std::make_shared<sim::SimGatelUsb>();
  usb->Unit().SetFirmwareDate(2012, 8, 12);
  ftdi->AddDevice(sim::kGatelUsbDescription, 0x41, usb);
  Open(QString::fromLatin1(sim::kGatelUsbDescription));
  ASSERT_EQ(ConnectionMode, cmGatelUsb);
  // A firmware date of 12.8.2012 is one day older than the date the advice asks for, so the search
  // warns and the scripted Abort answers that box.
  dialogs.AnswerNext(ModalResult::mrAbort);

  main_->ProhledatBtn->click();

  ASSERT_EQ(dialogs.Texts(),
            (std::vector<std::string>{std::string("Nekompatibilní verze firmware!") +
                                      kIncompatibleAdvice}));
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  // Entry "0 ": the unit's ID 0 and an empty description.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0 "}));
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(UnitList[0].Typ, dtGatel);
  EXPECT_EQ(UnitList[0].ID, 0);
  // FLASH from 256 to 32 KB in 32-byte cards, as the unit reports it.
  EXPECT_EQ(UnitList[0].Kapacita, (32 * 1024 - 256) / 32);
  EXPECT_FALSE(progress.Visible());
}

TEST_F(StepwiseSearchTest, ASilentFirstGenerationUnitEmptiesTheList) {
  radio->SetRadioPresent(false);
  auto usb = std::make_shared<sim::SimGatelUsb>();
  ftdi->AddDevice(sim::kGatelUsbDescription, 0x41, usb);
  Open(QString::fromLatin1(sim::kGatelUsbDescription));
  ASSERT_EQ(ConnectionMode, cmGatelUsb);
  // The date queries of the openings are answered, the run's is not.
  usb->SetFault(kV1FirmwareDate, sim::SimGatelUsb::Fault::Silent, 3, 0);
  UnitList.push_back(NewFoundUnit(5, dtGatel));
  main_->RefreshUnitList();
  GatelForm->show();
  dialogs.AnswerNext(ModalResult::mrAbort);

  main_->ProhledatBtn->click();

  // A run whose date query gets no answer shows "Čtení dat selhalo", empties UnitList and Vypis,
  // hides GatelForm and enables the search button again.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Čtení dat selhalo"}));
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
  EXPECT_TRUE(UnitList.empty());
  EXPECT_EQ(main_->Vypis->count(), 0);
  EXPECT_FALSE(GatelForm->isVisible());
  EXPECT_TRUE(main_->ProhledatBtn->isEnabled());
}

TEST_F(StepwiseSearchTest, Gatel2015OnUsbListsItsDescriptionAndCapacity) {
  radio->SetRadioPresent(false);
  auto unit = sim::MakeGatel2015(20);
  unit->SetFirmwareDate(2019, 1, 10);
  unit->SetDescription("Vstup USB");
  ftdi->AddDevice(sim::kGatel2015UsbDescription, 0x51,
                  std::make_shared<sim::SimGatel2015Usb>(unit));
  Open(QString::fromLatin1(sim::kGatel2015UsbDescription));
  ASSERT_EQ(ConnectionMode, cmGatel2015Usb);

  main_->ProhledatBtn->click();

  EXPECT_EQ(Lines(), (std::vector<std::string>{"20 Vstup USB"}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(UnitList[0].Typ, dtGatel2015);
  EXPECT_GT(UnitList[0].Kapacita, 0);
  // The card capacity: the unit's card area in 32-byte cards.
  EXPECT_EQ(UnitList[0].Kapacita, static_cast<std::int32_t>(unit->CardCapacity()));
  // (65536 - 1024) / 32 = 2016 cards.
  EXPECT_EQ(UnitList[0].Kapacita, (64 * 1024 - 1024) / 32);
  EXPECT_FALSE(progress.Visible());

  // A description that does not come only warns; the entry takes address 1.
  unit->SilenceCommand(kCmdDescription);
  dialogs.AnswerNext(ModalResult::mrAbort);
  main_->ProhledatBtn->click();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Zjištění popisu selhalo"}));
  // With no description the entry takes address 1 and shows an empty description.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 "}));
}

// The editor's configuration is what a later write gives the unit: after the
// search it is the unit's just read, not the one it held before.
TEST_F(StepwiseSearchTest, TheGatel2015EditorWritesTheConfigurationTheSearchRead) {
  // `block` must equal the 194 flash bytes from offset 256, that is up to offset 449, after the
  // write.
  sim::SimConfig2015 found;
  found.devId = 21;
  found.description = "Vstup B";
  found.lockTenths = 73;
  found.volume = 200;
  found.flags = 0x0178;
  // The block of `found`, by hand from the block table.
  std::vector<std::uint8_t> block(194, 0);
  block[0] = 21;
  block[2] = 73;  // lock time 7.3 s
  block[5] = 30;  // emergency opening 3.0 s
  block[6] = 1;
  block[7] = 2;
  block[8] = 3;
  block[9] = 5;
  block[10] = 200;
  block[11] = 0x78;
  block[12] = 0x01;
  block[19] = 3;
  // The description takes bytes 36 to 42 without a terminator; all bytes not set stay 0.
  for (std::size_t i = 0; i < 7; ++i) block[36 + i] = static_cast<std::uint8_t>("Vstup B"[i]);
  block[68] = 1;
  block[79] = 4;

  struct Route {
    const char* what;
    bool bluetooth;
  };
  // Each route builds its own unit and windows and destroys them at the end of the pass, so the
  // USB pass starts fresh.
  for (const Route& route : {Route{"Bluetooth", true}, Route{"USB", false}}) {
    SCOPED_TRACE(route.what);
    auto unit = sim::MakeGatel2015(21);
    unit->SetFirmwareDate(2019, 1, 10);
    unit->SetConfiguration(found);
    ChooseGatel2015(unit, route.bluetooth);
    main_->ConfigCB->setChecked(true);
    // What the editor held from the unit it showed before.
    TKonfigurace before;
    before.DevID = 21;
    before.CasZamku = 20;
    before.Hlasitost = 10;
    before.KPopis = "Stara";
    // A stale configuration in the editor, so the test shows that the search replaces it with the
    // one it reads.
    Gatel2015Form->SetPrivateConfiguration(before);

    main_->ProhledatBtn->click();
    ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    ASSERT_EQ(UnitList.size(), 1u);

    // Someone else changes the unit meanwhile; the write puts back what was read.
    sim::SimConfig2015 changed = found;
    changed.lockTenths = 11;
    changed.volume = 50;
    unit->SetConfiguration(changed);
    // The search leaves Bluetooth units closed, so that route has to connect before it writes.
    if (route.bluetooth) ASSERT_TRUE(ConnectBluetooth(UnitList[0].Nazev));
    // As a write run shows it: a hidden progress window stops the transfer.
    CurrentProgress().Show();
    Gatel2015Form->WriteConfiguration(0);

    EXPECT_TRUE(OperationSucceeded);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_BYTES(block, unit->Memory().Read(sim::MemorySpace::Flash, 256, 194));
    BTLink().Close();
    windows_.mainForm.reset();
  }
}

// Listed by either search, the unit's own code table is read with its
// configuration, so that the editor's enciphered commands are the unit's to
// take: "Otevřít dveře" opens its door, asking nothing.
TEST_F(StepwiseSearchTest, TheUnitEitherSearchListedTakesItsEditorsDoorCommand) {
  for (const bool bluetooth : {true, false}) {
    SCOPED_TRACE(bluetooth ? "Bluetooth" : "USB");
    auto unit = sim::MakeGatel2015(21);
    unit->SetDescription("Vstup B");
    unit->SetFirmwareDate(2019, 1, 10);
    ChooseGatel2015(unit, bluetooth);
    main_->ConfigCB->setChecked(true);
    main_->ProhledatBtn->click();
    ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    ASSERT_EQ(UnitList.size(), 1u);
    EXPECT_EQ(UnitList[0].Heslo, "");

    main_->Vypis->setCurrentRow(0);
    // VypisClick opens the editor for the selected row; the door command must then be taken at
    // once: one opening, nothing refused and no box.
    main_->VypisClick();
    ASSERT_TRUE(Gatel2015Form->isVisible());
    Gatel2015Form->findChild<QAbstractButton*>(QStringLiteral("OtevritDvereBtn"))->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(unit->DoorOpenings(), 1u);
    EXPECT_EQ(unit->RefusedDoorCommands(), 0u);
    Gatel2015Form->hide();
    BTLink().Close();
    windows_.mainForm.reset();
  }
}

// --- Configurator ---

class StepwiseConfiguratorTest : public StepwiseSearchTest {
 protected:
  // The radio is switched off, so the configurator is the only hardware entry for OpenConfigurator
  // to pick.
  void SetUp() override {
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
    ftdi->AddDevice("Vorlen configurator", 0x11, configurator);
  }

  // An empty name makes the unit give no name, which is the case where a listed entry keeps its
  // own description.
  std::shared_ptr<sim::SimUnit> Add(std::uint16_t kind, std::uint8_t address,
                                    const std::string& name) {
    auto unit = sim::MakeUnit(kind, address);
    unit->SetName(name);
    configurator->AddUnit(unit);
    return unit;
  }

  void OpenConfigurator() {
    Open(QStringLiteral("Vorlen configurator"));
    ASSERT_EQ(ConnectionMode, cmConfigurator);
  }

  void Postupne() { main_->findChild<QAction*>(QStringLiteral("PostupneCistMI"))->trigger(); }

  std::shared_ptr<sim::SimConfigurator> configurator;
};

TEST_F(StepwiseConfiguratorTest, ListedUnitsAreReadAndKeepTheirDescriptionWithoutAName) {
  Add(dtGatel, 3, "Brana sever");
  Add(dtGatel2015, 12, "");  // gives no name
  OpenConfigurator();
  // Entries 3 and 12 are on the bus and 30 is not. Entry 3 takes its unit's name and capacity
  // 1016. Entry 12 keeps "Vstup A" but its capacity is read again. Entry 30 keeps "Nikde" and
  // capacity 7 unchanged.
  for (const auto& [id, typ, popis] : {std::tuple{3, dtGatel, "Stara"},
                                       std::tuple{12, dtGatel2015, "Vstup A"},
                                       std::tuple{30, dtGatel2015, "Nikde"}}) {
    TSeznamZarizeni entry = NewFoundUnit(id, typ);
    entry.Popis = popis;
    entry.Kapacita = 7;
    UnitList.push_back(entry);
  }
  main_->RefreshUnitList();

  main_->findChild<QAction*>(QStringLiteral("PostupneCistMI"))->trigger();

  EXPECT_EQ(Lines(), (std::vector<std::string>{"3 Brana sever", "12 Vstup A", "30 Nikde"}));
  EXPECT_EQ(UnitList[0].Kapacita, (32 * 1024 - 256) / 32);
  EXPECT_NE(UnitList[1].Kapacita, 7);
  EXPECT_EQ(UnitList[2].Kapacita, 7);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_FALSE(progress.Visible());
}

// With SearchCB ticked, the run scans addresses instead of the list: entry 99 from before
// disappears. The units are listed in address order 3, 12, 41, although they were added as 12, 3,
// 41. The Quibo reader, which was given no name, shows "Čtečka Quibo".
TEST_F(StepwiseConfiguratorTest, TheAddressScanReadsEveryUnitInOrderAndStopsOnStop) {
  Add(dtGatel2015, 12, "Vstup A");
  Add(dtGatel, 3, "Brana sever");
  auto quibo = sim::MakeUnit(dtCteckaQuibo, 41);
  configurator->AddUnit(quibo);
  OpenConfigurator();
  main_->SearchCB->setChecked(true);
  UnitList.push_back(NewFoundUnit(99, dtGatel));

  Postupne();
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"3 Brana sever", "12 Vstup A", "41 Čtečka Quibo"}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_FALSE(progress.Visible());

  // Stop while address 5 is asked: nothing after it.
  progress.StopAtPosition(5);
  Postupne();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"3 Brana sever"}));
  EXPECT_EQ(progress.Positions(ProgressBar::Gauge1).back(), 5);
}

}  // namespace
