// The Gatel 2015 editor's unit commands through its real window, opened from
// the real main window, against one simulated unit on each route: the bus, USB
// and Bluetooth.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFormFixture.h"
#include "comm/BluetoothLink.h"
#include "comm/CipherUnit.h"
#include "comm/Gatel2015Commands.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"

namespace gatel2015_test {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;
using platform::MsgKind;

// Device names under which the simulated configurator and the USB unit are registered; OpenOn
// selects the hardware by finding these texts in the main window's device list.
constexpr char kConfigurator[] = "Vorlen configurator";
constexpr char kGatelV2[] = "Pristupovy system v.2";
// The same 48-bit address twice: once as a number for the simulated radio, once as colon-separated
// hex bytes for connecting and for naming the Bluetooth entry.
constexpr platform::BluetoothAddress kBtAddress = 0x0012F3A1B2C3;
constexpr char kBtAddressText[] = "00:12:F3:A1:B2:C3";

enum class Route { Bus, Usb, Bluetooth };

// One message box, either expected or to be answered: Script reads only the buttons to choose its
// answer, while ExpectBoxes compares text, kind and buttons.
struct Box {
  std::string text;
  MsgKind kind;
  platform::MsgButtons buttons;
};

// Used only to label traces; the empty string is returned only for a value outside the three
// listed routes.
inline const char* RouteName(Route route) {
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
  // Builds one unit per route with addresses 12 (bus), 20 (USB) and 21 (Bluetooth). The bus unit
  // sits behind the simulated configurator at location 0x11, and the USB unit is at location 0x12
  // with its firmware dated 1.2.2019. The Bluetooth unit is reachable only through the radio, in
  // the Bluetooth device class.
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
    btDevice = &radio->AddDevice(kBtAddress, "Gatel 2015", sim::kGatel2015BluetoothClass,
                                 std::make_shared<sim::SimGatel2015Bluetooth>(btUnit));
  }

  // Tests also call this between loop cases, and the framework calls it again after the test, so
  // every step must tolerate running twice. The global form pointer is cleared before the editor
  // it points at is destroyed.
  void TearDown() override {
    Gatel2015Form = nullptr;
    editor.reset();
    BTLink().Close();
    MainFormTest::TearDown();
  }

  // The main window on the route's hardware with the route's unit listed and
  // selected, and the editor showing it.
  void OpenOn(Route route) {
    CreateForm();
    editor = std::make_unique<TGatel2015Form>();
    Gatel2015Form = editor.get();
    TSeznamZarizeni entry = NewGatel2015UsbUnit(Unit(route).Address(), "Vstup");
    // As a read run leaves it: the entry knows the unit's table.
    entry.CodeTable = Unit(route).CodeTable();
    // The inquiry must find exactly the one simulated device, and its channel is set to 1 before
    // connecting by address text.
    if (route == Route::Bluetooth) {
      ConnectionMode = cmBluetooth;
      form->BTInquiry.Inquire();
      ASSERT_EQ(form->BTInquiry.Devices.size(), 1u);
      form->BTInquiry.Devices[0].Channel = 1;
      ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
      entry.Nazev = kBtAddressText;
    } else {
      // Runs the device-list timer handler once so the list is filled. Selecting an entry then
      // switches ConnectionMode, which the assertion checks against the route.
      form->DeviceListTimerTimer();
      form->DeviceSelect->setCurrentIndex(
          form->DeviceSelect->findText(route == Route::Bus ? kConfigurator : kGatelV2));
      ASSERT_EQ(ConnectionMode, route == Route::Bus ? cmConfigurator : cmGatel2015Usb);
    }
    // The unit list holds only this entry, so row 0 and data index 0 both mean the route's unit.
    UnitList = {entry};
    form->RefreshUnitList();
    form->Vypis->setCurrentRow(0);
    editor->ShowUnitData(0);
    // Boxes shown while opening are dropped, so ExpectBoxes counts only what the command under
    // test shows.
    dialogs.Clear();
  }

  // Bluetooth, and any value outside the enum, falls through to the Bluetooth unit.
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

  template <typename T>
  T* Find(const char* name) {
    // A missing control is a non-fatal failure that carries the control's name, so the report
    // shows which lookup failed.
    T* control = editor->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }

  // The last packet the unit took, and on the bus the frame mode it came with.
  Bytes LastPacket(Route route) {
    const auto& received = Unit(route).Received();
    // Gives an empty vector when the unit received nothing, so comparisons fail instead of reading
    // past the end.
    return received.empty() ? Bytes{} : received.back();
  }
  int LastBusMode() {
    const auto& sent = configurator->BusPackets();
    // Gives -1 when the configurator has sent nothing on the bus.
    return sent.empty() ? -1 : sent.back().mode;
  }

  // Each box answered with the first of Abort and OK it offers.
  void Script(const std::vector<Box>& boxes) {
    for (const Box& box : boxes) {
      // Answers are queued in box order before the click, because the boxes are modal. For
      // example, mbAbort|mbRetry is answered with Abort and mbOK with OK.
      dialogs.AnswerNext((box.buttons & platform::mbAbort) != 0 ? ModalResult::mrAbort
                                                               : ModalResult::mrOK);
    }
  }

  void ExpectBoxes(const std::vector<Box>& expected) {
    const auto& shown = dialogs.Boxes();
    // A count mismatch stops the check and prints every shown text; on a kind or button mismatch,
    // the box's own text labels the failure.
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
  // Points into the radio's device storage and is not owned by the fixture.
  sim::SimBluetoothDevice* btDevice = nullptr;
  // Owned here; Gatel2015Form is only a raw alias of it, which is why TearDown clears that alias
  // before resetting this.
  std::unique_ptr<TGatel2015Form> editor;
};

}  // namespace gatel2015_test
