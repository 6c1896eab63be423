/*
 * Tests how the main form lists simulated FTDI USB devices on each DeviceListTimerTimer tick and
 * opens the hardware the user picks in DeviceSelect, all on a virtual clock. The fixture turns the
 * radio off and plugs simulated endpoints into the fake bus. Each test then creates the form, runs
 * one list tick so the entries exist, and only then calls Select, because a pick made while the
 * list is stale is refused. Assertions read ConnectionMode, the opened device's port settings, the
 * info line, frame counts from the simulated configurator, and the recorded dialogs and progress
 * window. ConfiguratorV2Test adds a settings window so the v2 line check can be observed.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>

#include "MainFormFixture.h"
#include "NextDialog.h"
#include "app/NastaveniKonf2Unit.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/D2XXUnit.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;

// Descriptions given to the simulated FTDI bus. Select looks entries up by exact text, so these
// must match what the form lists.
constexpr char kConfigurator[] = "Vorlen configurator";
constexpr char kConfiguratorV1[] = "Vorlen configurator v1";
constexpr char kConfiguratorV2[] = "Vorlen configurator v2";
constexpr char kGatelV1[] = "Pristupovy system v.1";
constexpr char kGatelV2[] = "Pristupovy system v.2";
constexpr char kRfidReader[] = "USB RFID Reader";
// Text the progress window shows during the enumeration wait. It also begins the refusal box shown
// for a pick made before the list caught up.
constexpr char kEnumerating[] = "Probíhá vyčíslování USB";

// A first-generation Gatel unit on USB: it answers only the raw firmware-date
// command [8, 8] with [8, day, month, year - 2000, ...].
class GatelV1Endpoint : public sim::SimEndpoint {
 public:
  // Keeps the firmware date that the answer reports. For 7.3.2013 the reply is 8, 7, 3, 13, 0, 0,
  // 31.
  GatelV1Endpoint(int day, int month, int year) : day_(day), month_(month), year_(year) {}
  void OnWrite(const std::uint8_t* data, std::size_t count) override {
    // Any write other than exactly the two bytes 8, 8 gets no reply, so the endpoint stays silent
    // to every other probe.
    if (count != 2 || data[0] != 8 || data[1] != 8) return;
    std::vector<std::uint8_t> answer{
        8, std::uint8_t(day_), std::uint8_t(month_), std::uint8_t(year_ - 2000), 0, 0, 0};
    // The last byte is the sum of the four leading bytes, truncated to 8 bits. For 1.1.2010 it is
    // 8 + 1 + 1 + 10 = 20.
    answer[6] = std::uint8_t(8 + day_ + month_ + year_ - 2000);
    port_->Send(answer);
  }

 private:
  int day_, month_, year_;
};

// Arguments run year, month, day, the reverse of GatelV1Endpoint's constructor. The date is set on
// the unit before it is wrapped in its USB adapter.
std::shared_ptr<sim::SimGatel2015Usb> Gatel2015OnUsb(int year, int month, int day) {
  auto unit = sim::MakeGatel2015(20);
  unit->SetFirmwareDate(year, month, day);
  return std::make_shared<sim::SimGatel2015Usb>(unit);
}

class HardwareSelectionTest : public MainFormTest {
 protected:
  // The radio is reported absent, so the list holds only plugged USB devices unless a test turns
  // it back on. A fresh configurator per test keeps frame counts separate.
  void SetUp() override {
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
  }

  // Returns the simulated device so the test can check later whether it was opened and how its
  // port was set. The location is the key that Unplug uses.
  sim::SimFtdiDevice& Plug(const std::string& description, std::uint32_t location,
                           std::shared_ptr<sim::SimEndpoint> endpoint) {
    return ftdi->AddDevice(description, location, std::move(endpoint));
  }

  // The user picks the entry with this text.
  void Select(const char* text) {
    // On a missing entry the assertion fails and returns from Select only, so the test goes on
    // with nothing picked.
    const int index = form->DeviceSelect->findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << text;
    // Changing the index is what makes the form open the device. Tests read ConnectionMode
    // straight after this call.
    form->DeviceSelect->setCurrentIndex(index);
  }

  // Text of the line under the device list, which reports the chosen hardware's version or
  // failure.
  std::string Info() const { return form->InfoLabel->text().toStdString(); }

  // The endpoint most tests plug in. It is kept so tests can count the frames it received and read
  // the address it was given.
  std::shared_ptr<sim::SimConfigurator> configurator;
};

// ---- The device list -----------------------------------------------------------------

TEST_F(HardwareSelectionTest, FirstTickListsTheDevicesAndOpensNothing) {
  Plug(kConfigurator, 0x11, configurator);
  CreateForm();

  // The tick is called directly, so listing happens synchronously without waiting for the timer.
  form->DeviceListTimerTimer();

  EXPECT_EQ(Entries(), QStringList{QString::fromUtf8(kConfigurator)});
  // Listing alone selects nothing: the index stays -1 and no link is open.
  EXPECT_EQ(form->DeviceSelect->currentIndex(), -1);
  EXPECT_EQ(ConnectionMode, cmNone);
  EXPECT_FALSE(IsLinkOpen());
  // One readable device needs no time to settle.
  EXPECT_TRUE(progress.Texts().empty());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(HardwareSelectionTest, SelectingTheConfiguratorOpensItAndSetsItsAddress) {
  sim::SimFtdiDevice& device = Plug(kConfigurator, 0x11, configurator);
  CreateForm();
  form->DeviceListTimerTimer();

  Select(kConfigurator);

  EXPECT_EQ(ConnectionMode, cmConfigurator);
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.BaudRate(), 57600u);
  // 15.3.2016 is the simulated configurator's default date; other tests change it with
  // SetVersionDate.
  EXPECT_EQ(Info(), "Konfigurátor: Verze 15.3.2016");
  EXPECT_EQ(configurator->FramesReceived(kFrameVersion), 1u);
  EXPECT_EQ(configurator->FramesReceived(kFrameSetId), 1u);
  // Opening sends one version, one set-id and one reset frame. The set-id frame leaves the
  // configurator's own address at 255.
  EXPECT_EQ(configurator->OwnAddress(), 255);
  EXPECT_EQ(configurator->FramesReceived(kFrameReset), 1u);
  // A configurator that is not a v2 gets no line check.
  EXPECT_EQ(configurator->FramesReceived(kFrameLineInfo), 0u);
  EXPECT_TRUE(dialogs.Boxes().empty());
  // The list timer keeps running after opening, so later plugging and unplugging are still
  // noticed.
  EXPECT_TRUE(form->DeviceListTimer->isActive());
}

TEST_F(HardwareSelectionTest, ASecondDeviceGetsFourSecondsThenTheSelectionIsReopened) {
  sim::SimFtdiDevice& first = Plug(kConfigurator, 0x11, configurator);
  CreateForm();
  form->DeviceListTimerTimer();
  Select(kConfigurator);
  ASSERT_EQ(ConnectionMode, cmConfigurator);
  Plug(kRfidReader, 0x12, std::make_shared<SilentEndpoint>());
  // Progress records from the first tick are dropped, so only the wait caused by the second device
  // is checked.
  progress.Clear();

  // Halfway through the wait the main window is out of reach and the timer off.
  bool disabledMeanwhile = false;
  // The check runs at 2000 ms on the virtual clock, halfway through the wait. It records whether
  // the form is disabled, the timer stopped and the progress window showing the enumeration text.
  clock->ScheduleAt(clock->Now() + 2000, [&] {
    disabledMeanwhile = !form->isEnabled() && !form->DeviceListTimer->isActive() &&
                        progress.Visible() && progress.Text() == kEnumerating;
  });
  const std::uint32_t start = clock->Now();
  form->DeviceListTimerTimer();

  EXPECT_TRUE(disabledMeanwhile);
  // The wait is 80 steps of at least 50 ms each, so at least 4000 ms pass.
  EXPECT_GE(clock->Now() - start, 80u * 50u);
  EXPECT_EQ(progress.Max(ProgressBar::Gauge1), 80);
  // Expected positions are 0 to 80, 81 values, with the starting position included.
  std::vector<std::int32_t> steps(81);
  for (int i = 0; i <= 80; ++i) steps[i] = i;
  EXPECT_EQ(progress.Positions(ProgressBar::Gauge1), steps);
  EXPECT_FALSE(progress.BarVisible(ProgressBar::Gauge2));
  EXPECT_FALSE(progress.Visible());
  EXPECT_TRUE(form->isEnabled());

  EXPECT_EQ(Entries(),
            (QStringList{QString::fromUtf8(kConfigurator), QString::fromUtf8(kRfidReader)}));
  // After the wait the earlier pick is reopened: still selected, still open, and a second version
  // frame shows it was queried again.
  EXPECT_EQ(form->DeviceSelect->currentText().toStdString(), kConfigurator);
  EXPECT_EQ(ConnectionMode, cmConfigurator);
  EXPECT_TRUE(first.IsOpen());
  EXPECT_EQ(configurator->FramesReceived(kFrameVersion), 2u);
  EXPECT_TRUE(form->DeviceListTimer->isActive());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(HardwareSelectionTest, UnpluggingTheOnlyDeviceLeavesBluetoothAlone) {
  radio->SetRadioPresent(true);
  sim::SimFtdiDevice& device = Plug(kConfigurator, 0x11, configurator);
  CreateForm();
  form->DeviceListTimerTimer();
  Select(kConfigurator);
  ASSERT_TRUE(device.IsOpen());

  ftdi->Unplug(0x11);
  form->DeviceListTimerTimer();

  // Only the Bluetooth entry remains, nothing is selected, and the info line falls back to its
  // default text.
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("Bluetooth")});
  EXPECT_EQ(form->DeviceSelect->currentIndex(), -1);
  EXPECT_EQ(ConnectionMode, cmNone);
  EXPECT_FALSE(IsLinkOpen());
  EXPECT_EQ(Info(), "Verze hardware");
  EXPECT_TRUE(progress.Texts().empty());
}

TEST_F(HardwareSelectionTest, AnUnreadableDescriptionIsListedAsBusyAfterTheWait) {
  Plug(kConfigurator, 0x11, configurator);
  CreateForm();
  // Reading a description by index fails, so this tick shows the enumeration wait and lists the
  // device as busy.
  ftdi->FailCall(sim::SimCall::DescriptionByIndex, platform::kFtDeviceNotOpened, 2);

  form->DeviceListTimerTimer();

  EXPECT_EQ(progress.Texts(), std::vector<std::string>{kEnumerating});
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("Obsazeno - nelze zjistit")});
  // Picking it opens nothing.
  form->DeviceSelect->setCurrentIndex(0);
  EXPECT_EQ(ConnectionMode, cmNone);
  EXPECT_FALSE(IsLinkOpen());
}

TEST_F(HardwareSelectionTest, APickBeforeTheListCaughtUpIsRefused) {
  Plug(kConfigurator, 0x11, configurator);
  CreateForm();
  form->DeviceListTimerTimer();
  // This device is plugged after the tick, so the list is stale when the user picks. The queued
  // abort answers the error box.
  Plug(kRfidReader, 0x12, std::make_shared<SilentEndpoint>());
  dialogs.AnswerNext(ModalResult::mrAbort);

  Select(kConfigurator);

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Probíhá vyčíslování USB, zkuste to znovu"});
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
  EXPECT_EQ(ConnectionMode, cmNone);
  EXPECT_FALSE(IsLinkOpen());
}

// ---- Each kind of device -------------------------------------------------------------

TEST_F(HardwareSelectionTest, EachKindOpensAtItsSpeed) {
  // One row per kind of device: the description to plug, a factory that makes a fresh endpoint
  // each iteration, and the expected baud rate, read timeout, connection mode and info line.
  struct Case {
    const char* description;
    std::function<std::shared_ptr<sim::SimEndpoint>()> endpoint;
    std::uint32_t baud;
    std::uint32_t readTimeoutMs;
    std::int32_t mode;
    const char* info;
  };
  const Case cases[] = {
      {kConfigurator, [] { return std::make_shared<sim::SimConfigurator>(); }, 57600, 1,
       cmConfigurator, "Konfigurátor: Verze 15.3.2016"},
      {kGatelV1, [] { return std::make_shared<GatelV1Endpoint>(7, 3, 2013); }, 115200, 100,
       cmGatelUsb, "Verze:7.3.2013"},
      {kGatelV2, [] { return Gatel2015OnUsb(2019, 2, 1); }, 115200, 100, cmGatel2015Usb,
       "Verze:1.2.2019"},
      {kRfidReader, [] { return std::make_shared<SilentEndpoint>(); }, 9600, 1, cmRfidReader,
       "FT reader OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // Each case adds its device to a scoped simulated bus instead of the fixture's ftdi.
    sim::ScopedSimFtdi own;
    sim::SimFtdiDevice& device = own->AddDevice(c.description, 0x31, c.endpoint());
    CreateForm();
    form->DeviceListTimerTimer();

    Select(c.description);

    EXPECT_EQ(ConnectionMode, c.mode);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.BaudRate(), c.baud);
    EXPECT_EQ(device.ReadTimeoutMs(), c.readTimeoutMs);
    EXPECT_EQ(device.WriteTimeoutMs(), 0u);
    EXPECT_EQ(device.DataBits(), platform::kFtBits8);
    EXPECT_EQ(device.FlowControl(), platform::kFtFlowNone);
    EXPECT_EQ(Info(), c.info);
    EXPECT_TRUE(dialogs.Boxes().empty());
    // The form is destroyed and the link closed, so each case starts with no hardware open.
    form.reset();
    CloseLink();
  }
}

// This is the boundary case: version 4.12.2011 warns and 5.12.2011 does not. Either way the
// configurator is opened and given address 255.
TEST_F(HardwareSelectionTest, WarnsAboutOldConfiguratorFirmwareAndOpensItAnyway) {
  struct Case {
    int day;
    bool warns;
  };
  for (const Case& c : {Case{4, true}, Case{5, false}}) {
    SCOPED_TRACE(c.day);
    sim::ScopedSimFtdi own;
    auto old = std::make_shared<sim::SimConfigurator>();
    old->SetVersionDate(2011, 12, c.day);
    own->AddDevice(kConfigurator, 0x11, old);
    CreateForm();
    form->DeviceListTimerTimer();
    // An OK answer is queued only when a warning box is expected.
    if (c.warns) dialogs.AnswerNext(ModalResult::mrOK);

    Select(kConfigurator);

    if (c.warns) {
      ASSERT_EQ(dialogs.Boxes().size(), 1u);
      EXPECT_EQ(dialogs.Boxes()[0].text,
                "Starý firmware v konfigurátoru Vorlen. Komunikace bude padat.\r\n"
                "Je vyžadován upgrade firmware konfigurátoru Vorlen");
      EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Warning);
    } else {
      EXPECT_TRUE(dialogs.Boxes().empty());
    }
    EXPECT_EQ(Info(), "Konfigurátor: Verze " + std::to_string(c.day) + ".12.2011");
    EXPECT_EQ(ConnectionMode, cmConfigurator);
    EXPECT_EQ(old->OwnAddress(), 255);
    // Dialog records are cleared so the next case counts its boxes from zero.
    dialogs.Clear();
    form.reset();
    CloseLink();
  }
}

// A 2015 unit dated 13.6.2018 warns and one dated 14.6.2018 does not. A first-generation unit with
// an older date gets no warning.
TEST_F(HardwareSelectionTest, WarnsAboutOldGatel2015FirmwareOnly) {
  struct Case {
    const char* description;
    std::function<std::shared_ptr<sim::SimEndpoint>()> endpoint;
    bool warns;
  };
  const Case cases[] = {
      {kGatelV2, [] { return Gatel2015OnUsb(2018, 6, 13); }, true},
      {kGatelV2, [] { return Gatel2015OnUsb(2018, 6, 14); }, false},
      {kGatelV1, [] { return std::make_shared<GatelV1Endpoint>(1, 1, 2010); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    sim::ScopedSimFtdi own;
    own->AddDevice(c.description, 0x31, c.endpoint());
    CreateForm();
    form->DeviceListTimerTimer();
    if (c.warns) dialogs.AnswerNext(ModalResult::mrOK);

    Select(c.description);

    if (c.warns) {
      ASSERT_EQ(dialogs.Boxes().size(), 1u);
      EXPECT_EQ(dialogs.Boxes()[0].text,
                "Starý firmware v Gatel. Některé funkce nemusí být dostupné.\r\n"
                "Je vhodné provést update firmware");
      EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Warning);
    } else {
      EXPECT_TRUE(dialogs.Boxes().empty());
    }
    EXPECT_TRUE(IsLinkOpen());
    dialogs.Clear();
    form.reset();
    CloseLink();
  }
}

// When the unit's answer carries no date, the unit counts as absent. The device is closed again,
// an error box appears, and the info line reports that it was not found.
TEST_F(HardwareSelectionTest, AGatelUnitThatGivesNoDateIsNotFound) {
  auto unit = sim::MakeGatel2015(20);
  unit->RemoveFirmwareDate();
  sim::SimFtdiDevice& device = Plug(kGatelV2, 0x31, std::make_shared<sim::SimGatel2015Usb>(unit));
  CreateForm();
  form->DeviceListTimerTimer();
  dialogs.AnswerNext(ModalResult::mrAbort);

  Select(kGatelV2);

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba - Přístupový systém nenalezen\r\n"
                                                      "Zkuste opojit a připojit zařízení.\r\n"
                                                      "Nebo máte DIP spínač v poloze Vorlen"});
  EXPECT_FALSE(device.IsOpen());
  EXPECT_FALSE(IsLinkOpen());
  // The kind stays chosen with no link, so later commands find nothing to talk to.
  EXPECT_EQ(ConnectionMode, cmGatel2015Usb);
  EXPECT_EQ(Info(), "Gatel USB nenalezen");
  EXPECT_TRUE(form->DeviceListTimer->isActive());
}

// A silent configurator shows no box, and the info line reads "Chyba". A configurator that drops
// the set-id reply shows an error box after its version was read, so the info line keeps the
// version. Both cases leave ConnectionMode at cmNone.
TEST_F(HardwareSelectionTest, ConfiguratorFailuresLeaveNoHardwareSelected) {
  struct Case {
    sim::SimConfigurator::Fault fault;
    std::uint32_t value;
    std::optional<std::string> message;
    const char* info;
  };
  for (const Case& c : {
           Case{sim::SimConfigurator::Fault::Silent, 0, std::nullopt, "Konfigurátor: Chyba"},
           Case{sim::SimConfigurator::Fault::DropReply, kFrameSetId, "Nemohu nastavit DevID",
                "Konfigurátor: Verze 15.3.2016"},
       }) {
    SCOPED_TRACE(c.info);
    sim::ScopedSimFtdi own;
    auto failing = std::make_shared<sim::SimConfigurator>();
    failing->SetFault(c.fault, c.value);
    own->AddDevice(kConfigurator, 0x11, failing);
    CreateForm();
    form->DeviceListTimerTimer();
    // An abort answer is queued only for the case that shows a box.
    if (c.message) dialogs.AnswerNext(ModalResult::mrAbort);

    Select(kConfigurator);

    EXPECT_EQ(dialogs.Texts(),
              c.message ? std::vector<std::string>{*c.message} : std::vector<std::string>{});
    EXPECT_EQ(ConnectionMode, cmNone);
    EXPECT_EQ(Info(), c.info);
    dialogs.Clear();
    form.reset();
    CloseLink();
  }
}

TEST_F(HardwareSelectionTest, BluetoothIsChosenOnlyWhileARadioIsThere) {
  radio->SetRadioPresent(true);
  CreateForm();
  Select("Bluetooth");
  EXPECT_EQ(ConnectionMode, cmBluetooth);

  // The index is reset to -1 because setting a combo box to its current index emits no change, so
  // the next pick would not reach the form.
  form->DeviceSelect->setCurrentIndex(-1);
  radio->SetRadioPresent(false);
  Select("Bluetooth");
  EXPECT_EQ(ConnectionMode, cmNone);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// The line under the list tells of the hardware chosen: a pick that opens no
// version leaves none of the hardware chosen before.
TEST_F(HardwareSelectionTest, TheLineUnderTheListKeepsNoVersionOfTheHardwareBefore) {
  // Each round first opens the configurator so its version is shown, then picks a device that
  // opens no version. The info line must return to its default text.
  radio->SetRadioPresent(true);
  Plug(kConfigurator, 0x11, configurator);
  Plug("Ctecka PN512", 0x12, std::make_shared<SilentEndpoint>());
  CreateForm();
  form->DeviceListTimerTimer();
  for (const char* pick : {"Ctecka PN512", "Bluetooth"}) {
    SCOPED_TRACE(pick);
    Select(kConfigurator);
    ASSERT_EQ(ConnectionMode, cmConfigurator);
    ASSERT_TRUE(Info().starts_with("Konfigurátor: Verze ")) << Info();

    Select(pick);

    EXPECT_EQ(Info(), "Verze hardware");
  }
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// ---- Configurator v2 -----------------------------------------------------------------

class ConfiguratorV2Test : public HardwareSelectionTest {
 protected:
  void SetUp() override {
    HardwareSelectionTest::SetUp();
    // Base SetUp runs first. The global settings-window pointer is then aimed at this fixture's
    // window, so the form shows that window and the test can check its visibility.
    VorlenKonfigurator2SetForm = &settings;
  }

  // Lives as long as the fixture, which covers every use of the global during the test.
  TVorlenKonfigurator2SetForm settings;
};

TEST_F(ConfiguratorV2Test, AnUnsuitedLineProposesSettingsBeforeTheOpeningEnds) {
  // Here the line setting in data memory does not suit the measured line, so the window is
  // proposed during opening.
  configurator->DataMemory()[kLineSettingAddress] = 0x50;  // 2.5 V, "33%"
  configurator->SetLineValues(34, 0, 0);                   // about 4 V
  Plug(kConfiguratorV2, 0x11, configurator);
  CreateForm();
  form->DeviceListTimerTimer();

  std::optional<std::tuple<double, int, int, std::int32_t>> shown;
  NextDialog<TVorlenKonfigurator2SetForm> answer([&](TVorlenKonfigurator2SetForm* window) {
    // The callback records what the window shows and rejects it. ConnectionMode is still cmNone
    // while the window is up.
    shown = {window->RefEdit->value(), window->DelickaCB->currentIndex(),
             window->RychleCB->currentIndex(), ConnectionMode};
    window->reject();
  });
  Select(kConfiguratorV2);

  ASSERT_TRUE(shown.has_value());
  // After the window is rejected the opening completes as cmConfigurator, and no set-value frame
  // was sent.
  EXPECT_EQ(*shown, std::make_tuple(2.5, kDigitalDivider, kQuickDigital, cmNone));
  EXPECT_EQ(ConnectionMode, cmConfigurator);
  EXPECT_EQ(configurator->FramesReceived(kFrameSetValue), 0u);
}

TEST_F(ConfiguratorV2Test, ASuitedLineAndAVersion1ConfiguratorShowNoWindow) {
  for (const char* description : {kConfiguratorV2, kConfiguratorV1}) {
    SCOPED_TRACE(description);
    sim::ScopedSimFtdi own;
    auto device = std::make_shared<sim::SimConfigurator>();
    // The comparison is of pointers. It works because description is taken from the same
    // constants.
    device->DataMemory()[kLineSettingAddress] = description == kConfiguratorV2 ? 0x10 : 0x50;
    device->SetLineValues(34, 0, 0);
    own->AddDevice(description, 0x11, device);
    CreateForm();
    form->DeviceListTimerTimer();

    Select(description);

    EXPECT_EQ(ConnectionMode, cmConfigurator);
    EXPECT_FALSE(settings.isVisible());
    // Only the v2 configurator is asked for line info. The v1 gets no check even with the setting
    // that prompted the window in the previous test.
    EXPECT_EQ(device->FramesReceived(kFrameLineInfo), description == kConfiguratorV2 ? 1u : 0u);
    form.reset();
    CloseLink();
  }
}

TEST_F(ConfiguratorV2Test, SettingsButtonShowsTheConfiguratorsValues) {
  configurator->DataMemory()[kLineSettingAddress] = 0x10;  // suits the line: no window
  configurator->SetLineValues(34, 0, 0);
  Plug(kConfiguratorV2, 0x11, configurator);
  CreateForm();
  form->DeviceListTimerTimer();
  Select(kConfiguratorV2);
  ASSERT_EQ(ConnectionMode, cmConfigurator);
  // The value is changed after opening, so the window must read it afresh from the configurator to
  // show "50%".
  configurator->DataMemory()[kLineSettingAddress] = 0x30;

  std::optional<std::tuple<double, std::string, bool>> shown;
  NextDialog<TVorlenKonfigurator2SetForm> answer([&](TVorlenKonfigurator2SetForm* window) {
    shown = {window->RefEdit->value(), window->DelickaCB->currentText().toStdString(),
             form->DeviceListTimer->isActive()};
    window->reject();
  });
  form->NastaveniHWBtn->click();

  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, std::make_tuple(2.5, std::string("50%"), false));
  EXPECT_TRUE(form->DeviceListTimer->isActive());
  EXPECT_EQ(configurator->FramesReceived(kFrameSetValue), 0u);
}

// For a configurator that is not a v2, the button sends no frame and shows no window.
TEST_F(ConfiguratorV2Test, SettingsButtonDoesNothingForOtherHardware) {
  Plug(kConfigurator, 0x11, configurator);
  CreateForm();
  form->DeviceListTimerTimer();
  Select(kConfigurator);
  const auto framesBefore = configurator->Frames().size();

  form->NastaveniHWBtn->click();

  EXPECT_EQ(configurator->Frames().size(), framesBefore);
  EXPECT_FALSE(settings.isVisible());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
