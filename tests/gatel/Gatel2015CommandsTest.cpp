// The unit commands of the Gatel 2015 editor through its real window, against
// simulated units on the bus, on USB and over Bluetooth.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFormFixture.h"
#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/Gatel2015Commands.h"
#include "gatel/Gatel2015Unit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "support/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;
using platform::MsgKind;

// Names under which the simulated USB hardware is listed; OpenOn picks the route by finding these
// texts in DeviceSelect.
constexpr char kConfigurator[] = "Vorlen configurator";
constexpr char kGatelV2[] = "Pristupovy system v.2";
// The simulated Bluetooth unit's address as a number for the radio and as the text used to connect
// and to name the entry; both must denote the same device.
constexpr platform::BluetoothAddress kBtAddress = 0x0012F3A1B2C3;
constexpr char kBtAddressText[] = "00:12:F3:A1:B2:C3";

enum class Route { Bus, Usb, Bluetooth };

// One expected message box: Script reads its buttons to choose the answer, and ExpectBoxes
// compares all three fields.
struct Box {
  std::string text;
  MsgKind kind;
  platform::MsgButtons buttons;
};

const char* RouteName(Route route) {
  switch (route) {
    case Route::Bus:
      return "bus";
    case Route::Usb:
      return "USB";
    case Route::Bluetooth:
      return "Bluetooth";
  }
  return "";
}

class Gatel2015CommandsTest : public MainFormTest {
 protected:
  // Three simulated units with distinct IDs: 12 behind the configurator on the bus, 20 on its own
  // USB device with a set firmware date, and 21 on the radio.
  void SetUp() override {
    InitCipherDefaults();
    configurator = std::make_shared<sim::SimConfigurator>();
    busUnit = sim::MakeGatel2015(12);
    configurator->AddUnit(busUnit);
    ftdi->AddDevice(kConfigurator, 0x11, configurator);
    usbUnit = sim::MakeGatel2015(20);
    usbUnit->SetFirmwareDate(2019, 2, 1);
    ftdi->AddDevice(kGatelV2, 0x12, std::make_shared<sim::SimGatel2015Usb>(usbUnit));
    btUnit = sim::MakeGatel2015(21);
    radio->AddDevice(kBtAddress, "Gatel 2015", sim::kGatel2015BluetoothClass,
                     std::make_shared<sim::SimGatel2015Bluetooth>(btUnit));
  }

  // Clears the global form pointer before the editor it points at is destroyed, then closes the
  // Bluetooth link. Tests call this between loop cases and the framework calls it again at the
  // end, so it runs more than once per test.
  void TearDown() override {
    Gatel2015Form = nullptr;
    editor.reset();
    BTLink().Close();
    MainFormTest::TearDown();
  }

  // The main window on the route's hardware with the route's unit listed and
  // selected, and the editor showing it.
  void OpenOn(Route route) {
    // A new main window and editor each time, with the global pointer set so the program reaches
    // this editor.
    CreateForm();
    editor = std::make_unique<TGatel2015Form>();
    Gatel2015Form = editor.get();
    TSeznamZarizeni entry = NewGatel2015UsbUnit(Unit(route).Address(), "Vstup");
    // Bluetooth needs the inquiry to find exactly the one simulated device, with channel 1 set on
    // it before connecting; the entry is then named by the address text.
    if (route == Route::Bluetooth) {
      ConnectionMode = cmBluetooth;
      form->BTInquiry.Inquire();
      ASSERT_EQ(form->BTInquiry.Devices.size(), 1u);
      form->BTInquiry.Devices[0].Channel = 1;
      ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
      entry.Nazev = kBtAddressText;
    } else {
      // The device list timer fills DeviceSelect, and selecting an entry must leave ConnectionMode
      // at the route's mode, which is asserted before going on.
      form->DeviceListTimerTimer();
      form->DeviceSelect->setCurrentIndex(
          form->DeviceSelect->findText(route == Route::Bus ? kConfigurator : kGatelV2));
      ASSERT_EQ(ConnectionMode, route == Route::Bus ? cmConfigurator : cmGatel2015Usb);
    }
    UnitList = {entry};
    form->RefreshUnitList();
    form->Vypis->setCurrentRow(0);
    editor->ShowUnitData(0);
    // Boxes shown while opening are discarded, so a test sees only those its command shows.
    dialogs.Clear();
  }

  sim::SimGatel2015& Unit(Route route) {
    switch (route) {
      case Route::Bus:
        return *busUnit;
      case Route::Usb:
        return *usbUnit;
      case Route::Bluetooth:
        break;
    }
    return *btUnit;
  }

  // Looks a control up by object name in the editor and records a test failure naming it when
  // absent.
  template <typename T>
  T* Find(const char* name) {
    T* control = editor->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }

  // The last packet the unit took, and on the bus the frame mode it came with.
  Bytes LastPacket(Route route) {
    const auto& received = Unit(route).Received();
    return received.empty() ? Bytes{} : received.back();
  }
  // -1 when the configurator sent nothing on the bus.
  int LastBusMode() {
    const auto& sent = configurator->BusPackets();
    return sent.empty() ? -1 : sent.back().mode;
  }

  // Each box answered with the first of Abort and OK it offers.
  void Script(const std::vector<Box>& boxes) {
    for (const Box& box : boxes) {
      dialogs.AnswerNext((box.buttons & platform::mbAbort) != 0 ? ModalResult::mrAbort
                                                               : ModalResult::mrOK);
    }
  }

  // The count is asserted first, so a mismatch stops before indexing and prints every text shown.
  void ExpectBoxes(const std::vector<Box>& expected) {
    const auto& shown = dialogs.Boxes();
    ASSERT_EQ(shown.size(), expected.size()) << ::testing::PrintToString(dialogs.Texts());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, expected[i].text);
      EXPECT_EQ(shown[i].kind, expected[i].kind) << shown[i].text;
      EXPECT_EQ(shown[i].buttons, expected[i].buttons) << shown[i].text;
    }
  }

  std::shared_ptr<sim::SimConfigurator> configurator;
  std::shared_ptr<sim::SimGatel2015> busUnit;
  std::shared_ptr<sim::SimGatel2015> usbUnit;
  std::shared_ptr<sim::SimGatel2015> btUnit;
  std::unique_ptr<TGatel2015Form> editor;
};

// ---- Existuje ----------------------------------------------------------------------------

TEST_F(Gatel2015CommandsTest, ExistujeReportsTheFirmwareByRoute) {
  struct Case {
    Route route;
    int year, month, day;
    std::vector<Box> boxes;
  };
  const std::string oldFirmware =
      "Nekompatibilní verze firmware zařízení!\r\nJsou možná dvě řešení:\r\na) Použijte starší "
      "ovládací program\r\nb) Proveďte upgrade firmwaru na verzi 13.8.2012 a novější";
  // On the bus, the threshold firmware day gives one information box, and a day earlier adds the
  // incompatibility warning with Abort. USB and Bluetooth report a shorter text, and Bluetooth
  // shows no warning even for the earlier day.
  const std::vector<Case> cases{
      {Route::Bus, 2012, 8, 13,
       {{"Zařízení typu Přístupový systém v.2\r\nVerze: 13.8.2012", MsgKind::Information,
         platform::mbOK}}},
      {Route::Bus, 2012, 8, 12,
       {{"Zařízení typu Přístupový systém v.2\r\nVerze: 12.8.2012", MsgKind::Information,
         platform::mbOK},
        {oldFirmware, MsgKind::Warning, platform::mbAbort}}},
      {Route::Usb, 2019, 2, 1,
       {{"Přístupový systém v.2, verze 1.2.2019", MsgKind::Information, platform::mbOK}}},
      {Route::Bluetooth, 2012, 8, 12,
       {{"Přístupový systém v.2, verze 12.8.2012", MsgKind::Information, platform::mbOK}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RouteName(c.route)) + " " + std::to_string(c.day));
    OpenOn(c.route);
    Unit(c.route).SetFirmwareDate(c.year, c.month, c.day);
    Script(c.boxes);
    Click("ExistujeButton");
    ExpectBoxes(c.boxes);
    // Tearing down between cases lets the next OpenOn build a new window on another route.
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, ExistujeWithoutAnAnswer) {
  OpenOn(Route::Usb);
  // The USB unit stops answering, so reading the date ends in an error box with Abort.
  usbUnit->SetLinkFault(sim::SimGatel2015::LinkFault::NoAnswer, -1);
  const std::vector<Box> noDate{{"Čtení dat selhalo", MsgKind::Error, platform::mbAbort}};
  Script(noDate);
  Click("ExistujeButton");
  ExpectBoxes(noDate);
  TearDown();

  OpenOn(Route::Bus);
  busUnit->RemoveFirmwareDate();
  // The type check reports the missing version itself and ends the command.
  const std::vector<Box> noVersion{
      {"Zařízení typu Přístupový systém v.2,\r\nNepodporuje verze nebo chyba",
       MsgKind::Information, platform::mbOK}};
  Script(noVersion);
  Click("ExistujeButton");
  ExpectBoxes(noVersion);
}

// ---- Reset -------------------------------------------------------------------------------

TEST_F(Gatel2015CommandsTest, ResetSendsTheResetPacketOnEveryRoute) {
  // The last byte is the low byte of the sum of the others: for unit 12, 1 + 12 + 255 + 7 + 0 + 11
  // = 286, and 286 - 256 = 30 = 0x1E; IDs 20 and 21 give 0x26 and 0x27.
  struct Case {
    Route route;
    Bytes packet;
  };
  // [1, ID, 255, 7, 0, 11, sum]
  const std::vector<Case> cases{
      {Route::Bus, {0x01, 12, 0xFF, 7, 0, 11, 0x1E}},
      {Route::Usb, {0x01, 20, 0xFF, 7, 0, 11, 0x26}},
      {Route::Bluetooth, {0x01, 21, 0xFF, 7, 0, 11, 0x27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RouteName(c.route));
    OpenOn(c.route);
    // The USB route has its own reset button in the editor.
    Click(c.route == Route::Usb ? "ResetBtn2" : "ResetBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    // Exactly one reset, so the command must not repeat it.
    EXPECT_EQ(Unit(c.route).ResetCount(), 1u);
    EXPECT_BYTES(c.packet, LastPacket(c.route));
    // On the bus the unit is put into configuration mode first; the direct
    // link needs none.
    if (c.route == Route::Bus) {
      EXPECT_EQ(LastBusMode(), 7);
    }
    // The editor must be enabled again once the command ends.
    EXPECT_TRUE(editor->isEnabled());
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, ResetFailures) {
  OpenOn(Route::Bus);
  // With a password set, the command fails at initialising the target, and no reset reaches the
  // unit.
  busUnit->SetPassword("tajne");
  const std::vector<Box> notInConfigMode{
      {"Chyba inicializace cílového zařízení", MsgKind::None, platform::mbOK}};
  Script(notInConfigMode);
  Click("ResetBtn");
  ExpectBoxes(notInConfigMode);
  EXPECT_EQ(busUnit->ResetCount(), 0u);
  TearDown();

  OpenOn(Route::Usb);
  // Only the reset command goes unanswered while the rest of the exchange works, so the failure
  // comes from the missing reset reply.
  usbUnit->SilenceCommand(kBusCmdReset);
  const std::vector<Box> noAnswer{{"Chyba, reset neproveden", MsgKind::None, platform::mbOK}};
  Script(noAnswer);
  Click("ResetBtn");
  ExpectBoxes(noAnswer);
  TearDown();

  // The USB device went away and does not come back when opened again: the
  // main window says why, then the command.
  OpenOn(Route::Usb);
  // Unplugging and closing the link forces the command to reopen the device, and that reopening
  // fails.
  ftdi->Unplug(0x12);
  CloseLink();
  // Two answers are queued: OK for the main window's box and Abort for the command's. Only the
  // last box is checked.
  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ResetBtn");
  ASSERT_FALSE(dialogs.Boxes().empty());
  EXPECT_EQ(dialogs.Boxes().back().text, "Chyba USB rozhraní");
  EXPECT_EQ(dialogs.Boxes().back().kind, MsgKind::Error);
}

// ---- Help --------------------------------------------------------------------------------

TEST_F(Gatel2015CommandsTest, HelpPagesByButtonRegimeAndTab) {
  OpenOn(Route::Bus);
  // Each of the four clicks shows one missing-help box, so four OK answers are queued up front.
  // The page follows the button, the RKCB selection and the current tab, as the expected file
  // names show.
  for (int i = 0; i < 4; ++i) dialogs.AnswerNext(ModalResult::mrOK);
  Click("NapovedaR1");
  Find<QComboBox>("RKCB")->setCurrentIndex(2);
  Click("NapovedaR");
  auto* tabs = Find<QTabWidget>("PageControl1");
  tabs->setCurrentWidget(Find<QWidget>("Konfig2Sht"));
  Click("NapovedaR4");
  tabs->setCurrentWidget(Find<QWidget>("KonfigSht"));
  Click("NapovedaR2");
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{
                "Není soubor s nápovědou:Help2015/Prikazy.html",
                "Není soubor s nápovědou:Help2015/Samostatný systém, nepřístupný.html",
                "Není soubor s nápovědou:Help2015/Konfigurace 2.html",
                "Není soubor s nápovědou:Help2015/Konfigurace.html",
            }));
}

}  // namespace
