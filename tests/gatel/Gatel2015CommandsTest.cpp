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

#include "Gatel2015CommandsFixture.h"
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

using namespace gatel2015_test;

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
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, ExistujeWithoutAnAnswer) {
  OpenOn(Route::Usb);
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
    Click(c.route == Route::Usb ? "ResetBtn2" : "ResetBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Unit(c.route).ResetCount(), 1u);
    EXPECT_BYTES(c.packet, LastPacket(c.route));
    // On the bus the unit is put into configuration mode first; the direct
    // link needs none.
    if (c.route == Route::Bus) {
      EXPECT_EQ(LastBusMode(), 7);
    }
    EXPECT_TRUE(editor->isEnabled());
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, ResetFailures) {
  OpenOn(Route::Bus);
  busUnit->SetPassword("tajne");
  const std::vector<Box> notInConfigMode{
      {"Chyba inicializace cílového zařízení", MsgKind::None, platform::mbOK}};
  Script(notInConfigMode);
  Click("ResetBtn");
  ExpectBoxes(notInConfigMode);
  EXPECT_EQ(busUnit->ResetCount(), 0u);
  TearDown();

  OpenOn(Route::Usb);
  usbUnit->SilenceCommand(kBusCmdReset);
  const std::vector<Box> noAnswer{{"Chyba, reset neproveden", MsgKind::None, platform::mbOK}};
  Script(noAnswer);
  Click("ResetBtn");
  ExpectBoxes(noAnswer);
  TearDown();

  // The USB device went away and does not come back when opened again: the
  // main window says why, then the command.
  OpenOn(Route::Usb);
  ftdi->Unplug(0x12);
  CloseLink();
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
