#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>

#include "MainFormFixture.h"
#include "comm/Progress.h"
#include "dialogs/KvalitaBTUnit.h"
#include "app/Startup.h"
#include "comm/BluetoothLink.h"
#include "comm/Gatel2015Commands.h"
#include "controls/Gauges.h"
#include "sim/SimGatel2015.h"

namespace {

using platform::ModalResult;

constexpr platform::BluetoothAddress kUnitAddress = 0x0012F3A1B2C3;
constexpr char kUnitAddressText[] = "00:12:F3:A1:B2:C3";
constexpr std::uint32_t kUsbLocation = 0x52;

class KvalitaBTTest : public MainFormTest {
 protected:
  void TearDown() override {
    windows_.mainForm.reset();
    BTLink().Close();
    MainFormTest::TearDown();
  }

  void CreateWindows() {
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(ModalResult::mrIgnore);
    windows_ = CreateProgramWindows(QStringList{QStringLiteral("GatelReader")});
    main_ = windows_.mainForm.get();
    dialogs.Clear();
  }

  // The unit over Bluetooth, connected as the search leaves it, and selected.
  void OverBluetooth() {
    radio->AddDevice(kUnitAddress, "Gatel 2015", sim::kGatel2015BluetoothClass,
                     std::make_shared<sim::SimGatel2015Bluetooth>(unit_));
    CreateWindows();
    ConnectionMode = cmBluetooth;
    main_->BTInquiry.Inquire();
    ASSERT_EQ(main_->BTInquiry.Devices.size(), 1u);
    main_->BTInquiry.Devices[0].Channel = 1;
    ASSERT_TRUE(ConnectBluetooth(kUnitAddressText));
    Select(kUnitAddressText);
  }

  void OverUsb() {
    radio->SetRadioPresent(false);
    unit_->SetFirmwareDate(2019, 1, 10);
    ftdi->AddDevice(sim::kGatel2015UsbDescription, kUsbLocation,
                    std::make_shared<sim::SimGatel2015Usb>(unit_));
    CreateWindows();
    main_->DeviceListTimerTimer();
    main_->DeviceSelect->setCurrentIndex(0);
    ASSERT_EQ(ConnectionMode, cmGatel2015Usb);
    Select("");
  }

  void Select(const std::string& address) {
    TSeznamZarizeni entry;
    entry.ID = 21;
    entry.Typ = 50;
    entry.Nazev = address;
    UnitList.push_back(entry);
    main_->RefreshUnitList();
    main_->Vypis->setCurrentRow(0);
  }

  // The window shown as the editor shows it, without its modal loop.
  TKvalitaBTForm& Show() {
    KvalitaBTForm->UnitIndex = 0;
    KvalitaBTForm->show();
    return *KvalitaBTForm;
  }

  std::string Text(QLabel* label) const { return label->text().toStdString(); }

  // The time the link itself adds to the unit's echo delay on the virtual
  // clock, found by one test; the window is shown afresh afterwards.
  std::uint32_t LinkOverheadMs() {
    TKvalitaBTForm& form = Show();
    unit_->SetEchoDelayMs(100);
    form.Timer1Timer();
    const std::string text = Text(form.Label1);
    EXPECT_EQ(text.rfind("t=", 0), 0u) << text;
    form.close();
    const int echo = std::stoi(text.substr(2));
    EXPECT_GE(echo, 100);
    EXPECT_LT(echo, 120);
    return static_cast<std::uint32_t>(echo - 100);
  }

  std::shared_ptr<sim::SimGatel2015> unit_ = sim::MakeGatel2015(21);
  ProgramWindows windows_;
  TMainForm* main_ = nullptr;
};

TEST_F(KvalitaBTTest, APassedTestShowsItsTimeAndTheSpeedOnTheBars) {
  struct Case {
    bool bluetooth;
    std::uint32_t echoMs;
    int max;
    int speed;
  };
  for (const Case& c : {Case{true, 150, 900, 750}, Case{false, 150, 200, 50}}) {
    SCOPED_TRACE(c.bluetooth ? "Bluetooth" : "USB");
    unit_ = sim::MakeGatel2015(21);
    if (c.bluetooth) {
      OverBluetooth();
    } else {
      OverUsb();
    }
    unit_->SetEchoDelayMs(c.echoMs - LinkOverheadMs());
    const unsigned echoes = unit_->Echoes();
    TKvalitaBTForm& form = Show();
    EXPECT_EQ(form.Gauge3->Progress(), c.max);
    EXPECT_EQ(Text(form.Label2), "Počet chyb = 0");

    form.Timer1Timer();

    EXPECT_EQ(Text(form.Label1), "t=" + std::to_string(c.echoMs) + " ms");
    for (TGauge* gauge : {form.Gauge1, form.Gauge2, form.Gauge3}) {
      EXPECT_EQ(gauge->MaxValue(), c.max);
      EXPECT_EQ(gauge->Progress(), c.speed);
    }
    EXPECT_EQ(unit_->Echoes(), echoes + 1);
    form.close();
    windows_.mainForm.reset();
    UnitList.clear();
    BTLink().Close();
    if (IsLinkOpen()) CloseLink();
    ftdi->Unplug(kUsbLocation);
  }
}

// A plain mean over the first sixteen, then each new speed weighs a sixteenth;
// the lowest bar only falls.
TEST_F(KvalitaBTTest, TheAverageRunsOverSixteenAndTheMinimumOnlyFalls) {
  OverBluetooth();
  const std::uint32_t overhead = LinkOverheadMs();
  TKvalitaBTForm& form = Show();
  unit_->SetEchoDelayMs(800 - overhead);  // speed 100
  for (int i = 0; i < 16; ++i) form.Timer1Timer();
  EXPECT_EQ(form.Gauge2->Progress(), 100);
  unit_->SetEchoDelayMs(640 - overhead);  // speed 260
  form.Timer1Timer();
  EXPECT_EQ(form.Gauge1->Progress(), 260);
  EXPECT_EQ(form.Gauge2->Progress(), 1760 / 16);
  EXPECT_EQ(form.Gauge3->Progress(), 100);
  // Showing the window again starts a new measurement.
  form.close();
  Show();
  EXPECT_EQ(form.Gauge3->Progress(), 900);
  form.Timer1Timer();
  EXPECT_EQ(form.Gauge2->Progress(), 260);
}

TEST_F(KvalitaBTTest, UnansweredTestsToAUnitMissingFromTheSearchReportItOnce) {
  OverBluetooth();
  TKvalitaBTForm& form = Show();
  form.Timer1->start();
  main_->BTInquiry.Devices.clear();
  unit_->SetLinkFault(sim::SimGatel2015::LinkFault::NoAnswer, -1);
  dialogs.AnswerNext(ModalResult::mrOK);
  const std::uint32_t start = clock->Now();

  for (int i = 0; i < 3; ++i) form.Timer1Timer();

  EXPECT_EQ(Text(form.Label1), "Chyba=1");
  EXPECT_EQ(Text(form.Label2), "Počet chyb = 3");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kMsgBluetoothDeviceNotFound}));
  EXPECT_EQ(form.Gauge1->Progress(), 0);
  // Each failure closes the link and pauses a second before trying again.
  EXPECT_GE(clock->Now() - start, 3 * 1000u);
  EXPECT_FALSE(BTLink().IsConnected());
  EXPECT_TRUE(form.Timer1->isActive());
  form.close();
  EXPECT_FALSE(form.Timer1->isActive());

  // The next opening reports it again.
  dialogs.AnswerNext(ModalResult::mrOK);
  Show();
  form.Timer1Timer();
  EXPECT_EQ(dialogs.Texts().size(), 2u);
}

TEST_F(KvalitaBTTest, BluetoothReconnectsOnlyAfterNoAnswer) {
  OverBluetooth();
  TKvalitaBTForm& form = Show();
  sim::SimBluetoothDevice* device = radio->DeviceAt(kUnitAddress);
  const std::uint32_t attempts = device->ConnectAttempts();

  // Silent for one tick: to both questions of its address, asked before the
  // echo and again before the echo is sent, so the echo never goes.
  unit_->SetLinkFault(sim::SimGatel2015::LinkFault::NoAnswer, 2);
  form.Timer1Timer();
  EXPECT_EQ(Text(form.Label1), "Chyba=1");
  EXPECT_EQ(device->ConnectAttempts(), attempts + 1);
  EXPECT_TRUE(BTLink().IsConnected());
  form.Timer1Timer();
  EXPECT_EQ(Text(form.Label1).rfind("t=", 0), 0u);

  unit_->SetEchoFault(sim::SimGatel2015::EchoFault::WrongData);
  form.Timer1Timer();
  EXPECT_EQ(Text(form.Label1), "Chyba=3");
  EXPECT_EQ(Text(form.Label2), "Počet chyb = 2");
  EXPECT_EQ(device->ConnectAttempts(), attempts + 1);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(KvalitaBTTest, FailuresOverUsbAreShownButNotCounted) {
  OverUsb();
  TKvalitaBTForm& form = Show();
  form.Timer1->start();
  unit_->SetEchoFault(sim::SimGatel2015::EchoFault::WrongLength);
  for (int i = 0; i < 3; ++i) form.Timer1Timer();
  EXPECT_EQ(Text(form.Label1), "Chyba");
  EXPECT_EQ(Text(form.Label2), "Počet chyb = 0");
  EXPECT_EQ(form.Gauge1->Progress(), 0);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// Tests never nest: a tick arriving while one waits for the unit returns at
// once, and no tick runs under another device command.
TEST_F(KvalitaBTTest, ATickDuringATestOrADeviceCommandDoesNothing) {
  OverBluetooth();
  TKvalitaBTForm& form = Show();
  unit_->SetEchoDelayMs(100);
  clock->ScheduleAt(clock->Now() + 60, [&form] { form.Timer1Timer(); });
  form.Timer1Timer();
  EXPECT_EQ(unit_->Echoes(), 1u);

  {
    const TMainForm::DeviceCommand command(*main_);
    form.Timer1Timer();
  }
  EXPECT_EQ(unit_->Echoes(), 1u);
}

TEST_F(KvalitaBTTest, OpensModallyOnlyWithAUnitSelected) {
  OverBluetooth();
  main_->Vypis->setCurrentRow(-1);
  KvalitaBTForm->OpenForSelectedUnit();
  EXPECT_FALSE(KvalitaBTForm->isVisible());
  EXPECT_EQ(unit_->Echoes(), 0u);

  main_->Vypis->setCurrentRow(0);
  // The user ends it once a tick has talked with the unit, from the window's
  // own loop.
  bool ended = false;
  QObject watch;
  QObject::connect(KvalitaBTForm->Timer1, &QTimer::timeout, &watch, [&] {
    if (ended || unit_->Echoes() == 0) return;
    ended = true;
    QMetaObject::invokeMethod(KvalitaBTForm->EndBtn, &QPushButton::click, Qt::QueuedConnection);
  });
  KvalitaBTForm->OpenForSelectedUnit();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(KvalitaBTForm->isVisible());
  EXPECT_FALSE(KvalitaBTForm->Timer1->isActive());
  EXPECT_GT(unit_->Echoes(), 0u);
  EXPECT_EQ(KvalitaBTForm->size(), QSize(409, 269));
}

}  // namespace
