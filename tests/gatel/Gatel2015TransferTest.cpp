// The Gatel 2015 editor's card transfer, record tab and extended open through
// its real window, opened from the real main window, against simulated units
// on the bus, on USB and over Bluetooth.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFormFixture.h"
#include "comm/CipherUnit.h"
#include "comm/Gatel2015Commands.h"
#include "gatel/Gatel2015Unit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using platform::ModalResult;
using Bytes = std::vector<std::uint8_t>;

// Same device names and Bluetooth address text as the simulated hardware registered in SetUp.
constexpr char kConfigurator[] = "Vorlen configurator";
constexpr char kGatelV2[] = "Pristupovy system v.2";
constexpr char kBtAddress[] = "00:12:F3:A1:B2:C3";

enum class Route { Bus, Usb, Bluetooth };
// Every route, for the tests that loop over all three.
constexpr Route kRoutes[] = {Route::Bus, Route::Usb, Route::Bluetooth};

const char* RouteName(Route route) {
  switch (route) {
    case Route::Bus:
      return "bus";
    case Route::Usb:
      return "USB";
    default:
      return "Bluetooth";
  }
}

// A table unlike the built-in one, as a unit whose table was changed holds it.
CodeTableArray OwnTable() {
  CodeTableArray table = DefaultCodeTable;
  std::reverse(table.begin(), table.end());
  return table;
}

class Gatel2015TransferTest : public MainFormTest {
 protected:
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
    // The radio is marked present so the Bluetooth inquiry in Open can find the unit.
    radio->SetRadioPresent(true);
    radio->AddDevice(0x0012F3A1B2C3, "Gatel 2015", sim::kGatel2015BluetoothClass,
                     std::make_shared<sim::SimGatel2015Bluetooth>(btUnit));
  }

  void TearDown() override {
    Gatel2015Form = nullptr;
    editor.reset();
    MainFormTest::TearDown();
  }

  sim::SimGatel2015& UnitOn(Route route) {
    switch (route) {
      case Route::Bus:
        return *busUnit;
      case Route::Usb:
        return *usbUnit;
      default:
        return *btUnit;
    }
  }

  // The main window on the route's hardware with the unit listed and selected,
  // and the editor showing it as a click in the list does.
  void Open(Route route, TSeznamZarizeni entry = {}) {
    if (!form) {
      CreateForm();
      editor = std::make_unique<TGatel2015Form>();
      Gatel2015Form = editor.get();
      form->DeviceListTimerTimer();
    }
    if (IsLinkOpen()) CloseLink();
    switch (route) {
      case Route::Bus:
        form->DeviceSelect->setCurrentIndex(form->DeviceSelect->findText(kConfigurator));
        if (entry.ID == 0) entry = NewAddedUnit(12, dtGatel2015, "Vstup A");
        break;
      case Route::Usb:
        form->DeviceSelect->setCurrentIndex(form->DeviceSelect->findText(kGatelV2));
        if (entry.ID == 0) entry = NewGatel2015UsbUnit(20, "Vstup USB");
        break;
      case Route::Bluetooth:
        // No link is opened for Bluetooth here, which is why the assertion below exempts it;
        // channel 1 is set on every inquired device.
        ConnectionMode = cmBluetooth;
        form->BTInquiry.Inquire();
        for (TDevice& device : form->BTInquiry.Devices) device.Channel = 1;
        if (entry.ID == 0) entry = NewBluetoothUnit(21, kBtAddress, "Vstup BT");
        break;
    }
    ASSERT_TRUE(route == Route::Bluetooth || IsLinkOpen()) << RouteName(route);
    UnitList = {entry};
    // The list is filled directly with the entry's list text rather than rebuilt from the unit
    // list.
    form->Vypis->clear();
    form->Vypis->addItem(QString::fromStdString(UnitListText(UnitList[0])));
    form->Vypis->setCurrentRow(0);
    editor->ShowUnitData(0);
    dialogs.Clear();
  }

  template <typename T>
  T* Find(const char* name) {
    T* control = editor->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }

  std::shared_ptr<sim::SimConfigurator> configurator;
  std::shared_ptr<sim::SimGatel2015> busUnit;
  std::shared_ptr<sim::SimGatel2015> usbUnit;
  std::shared_ptr<sim::SimGatel2015> btUnit;
  std::unique_ptr<TGatel2015Form> editor;
  testing_support::TempFolder folder{"gatel2015transfer"};
};

// ---- The extended open -------------------------------------------------------

TEST_F(Gatel2015TransferTest, ExtendedOpenGoesUnderTheEntrysTableOnEveryRoute) {
  for (Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    unit.StoreCodeTable(OwnTable());
    Open(route);
    UnitList[0].CodeTable = OwnTable();
    // Another unit's table is current, as after a run over the list.
    CurrentCodeTable = DefaultCodeTable;

    // The open must run under the entry's table and leave the current table as it found it, so the
    // checks catch both a wrong table and one left behind. The unit must log command 30 with the
    // action 1 and extra 7 passed here.
    editor->OpenExtended(0, 1, 7);

    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    ASSERT_EQ(unit.OpenCommands().size(), 1u);
    EXPECT_EQ(unit.OpenCommands()[0].command, 30);
    EXPECT_EQ(unit.OpenCommands()[0].action, 1);
    EXPECT_EQ(unit.OpenCommands()[0].extra, 7);
    EXPECT_EQ(CurrentCodeTable, DefaultCodeTable);
    // The fresh session value the unit gave is the session key now.
    EXPECT_EQ(SessionKey, unit.LastChallenge());
  }
}

// Bus and USB only: each refusal shows the same retry box, answered first with Retry and then with
// Abort, and no open command reaches the unit's log.
TEST_F(Gatel2015TransferTest, ARefusedExtendedOpenAsksAgainUntilAbort) {
  for (Route route : {Route::Bus, Route::Usb}) {
    SCOPED_TRACE(RouteName(route));
    sim::SimGatel2015& unit = UnitOn(route);
    Open(route);
    unit.SetOpenRefused(true);
    dialogs.AnswerNext(ModalResult::mrRetry);
    dialogs.AnswerNext(ModalResult::mrAbort);
    editor->OpenExtended(0, 8, 0);
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>(2, "Nemáte oprávnění (OpenExt 4). Opakovat?"));
    EXPECT_TRUE(unit.OpenCommands().empty());

    // The refusal is cleared so the unit answers normally again.
    unit.SetOpenRefused(false);
  }
}

}  // namespace
