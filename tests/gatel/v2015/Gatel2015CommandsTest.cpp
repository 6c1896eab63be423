// The unit commands of the Gatel 2015 editor through its real window, against
// simulated units on the bus, on USB and over Bluetooth.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Gatel2015CommandsFixture.h"
#include "app/MainFormFixture.h"
#include "app/NextDialog.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/Gatel2015Commands.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using namespace gatel2015_test;

// ---- Existuje ----------------------------------------------------------------------------

TEST_F(Gatel2015CommandsTest, ExistujeReportsTheFirmwareByRoute) {
  // Each case gives the firmware date to store on the route's unit and the boxes the command must
  // show, in order.
  struct Case {
    Route route;
    int year, month, day;
    std::vector<Box> boxes;
  };
  const std::string oldFirmware =
      "Nekompatibilní verze firmware zařízení!\r\nJsou možná dvě řešení:\r\na) Použijte starší "
      "ovládací program\r\nb) Proveďte upgrade firmwaru na verzi 13.8.2012 a novější";
  // On the bus, 13.8.2012 passes with one information box, while a day earlier adds the warning
  // with Abort. USB and Bluetooth show one box in another wording, even for 12.8.2012 on
  // Bluetooth.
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
  // Each case opens from scratch and tears down at the end, so the next OpenOn starts without a
  // form, editor or link.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RouteName(c.route)) + " " + std::to_string(c.day));
    OpenOn(c.route);
    // The date is stored after opening, just before the click, so the command reads the changed
    // value.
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
  // The unit does not tell its address either: the command's head says so.
  const std::vector<Box> noDate{{"Zařízení neodpovídá", MsgKind::Error, platform::mbAbort}};
  Script(noDate);
  Click("ExistujeButton");
  ExpectBoxes(noDate);
  // Tears down between the two halves so the bus half opens a fresh main window.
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
    // The USB editor reaches reset through a second button; the bus and Bluetooth use the first.
    Click(c.route == Route::Usb ? "ResetBtn2" : "ResetBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Unit(c.route).ResetCount(), 1u);
    EXPECT_BYTES(c.packet, LastPacket(c.route));
    // On the bus the unit is put into configuration mode first; the direct
    // link needs none.
    if (c.route == Route::Bus) {
      EXPECT_EQ(LastBusMode(), 7);
    }
    // The editor must be usable again once the command ends.
    EXPECT_TRUE(editor->isEnabled());
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, ResetFailures) {
  OpenOn(Route::Bus);
  // With a password on the bus unit, configuration-mode setup fails before any reset reaches the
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
  // The unit receives the reset but never answers it.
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
  // The first answer is for the main window's USB box and the second for the command's box; only
  // the last box shown is checked.
  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("ResetBtn");
  ASSERT_FALSE(dialogs.Boxes().empty());
  EXPECT_EQ(dialogs.Boxes().back().text, "Chyba USB rozhraní");
  EXPECT_EQ(dialogs.Boxes().back().kind, MsgKind::Error);
}

// ---- A closed link -----------------------------------------------------------------------

// The unit on USB after its link was closed: each command opens the selected
// hardware again and goes on to the unit. When the device will not open, the
// command says so with the editor usable again; "Konec konfigurace" and
// "Přístup" end without a word.
TEST_F(Gatel2015CommandsTest, CommandsOpenAClosedLinkAgainOrSayTheyCannot) {
  // The working folder is switched to a temporary one, because the key file is written and read
  // relative to it. The old folder is restored at the end.
  testing_support::TempFolder folder("gatel2015-closed-link");
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.Dir());
  // The erase and super mode on USB want the key file.
  std::ofstream("SuperMode.txt") << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
  // whenOpened lists the boxes shown once the link opens again; tells says whether a failure to
  // open shows the USB error box.
  struct Case {
    const char* button;
    std::vector<Box> whenOpened;
    bool tells;
  };
  const std::vector<Case> cases{
      {"UnlockButton", {}, true},
      {"SuperModeBtn", {}, true},
      {"ConfigBTBnt", {{"Konfigurace bluetooth modulu OK", MsgKind::None, platform::mbOK}}, true},
      {"SmazatZaznamyBtn", {}, true},
      {"ZapomenoutBtn", {}, false},
      {"PristupBtn", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    OpenOn(Route::Usb);
    // Types the unit's stored password into the editor so that commands needing it get past the
    // login.
    Find<QLineEdit>("HesloEdit")->setText(QString::fromStdString(UnitList[0].Heslo));
    CloseLink();
    // Packets counted before the click show whether this command itself reached the unit.
    const std::size_t before = usbUnit->Received().size();
    Script(c.whenOpened);
    Click(c.button);
    EXPECT_TRUE(IsLinkOpen());
    ExpectBoxes(c.whenOpened);
    const std::size_t reached = usbUnit->Received().size();
    EXPECT_GT(reached, before) << "the command reached the unit";

    CloseLink();
    dialogs.Clear();
    // From here on, each open by location fails with the device-not-opened status.
    ftdi->FailCall(sim::SimCall::OpenByLocation, platform::kFtDeviceNotOpened, -1);
    const std::vector<Box> closed =
        c.tells ? std::vector<Box>{{"Chyba USB rozhraní", MsgKind::Error, platform::mbAbort}}
                : std::vector<Box>{};
    Script(closed);
    // The window is given back before the box, not after it.
    bool enabledAtBox = false;
    bool progressAtBox = true;
    dialogs.OnBox = [&](const testing_support::ShownBox&) {
      enabledAtBox = editor->isEnabled();
      progressAtBox = progress.Visible();
    };
    Click(c.button);
    dialogs.OnBox = nullptr;
    ExpectBoxes(closed);
    if (c.tells) {
      EXPECT_TRUE(enabledAtBox);
      EXPECT_FALSE(progressAtBox);
    }
    // With the device unopened, no packet beyond the first half's count reaches the unit.
    EXPECT_EQ(usbUnit->Received().size(), reached);
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_FALSE(progress.Visible());
    // Failures are cleared before tearing down so the next case opens normally.
    ftdi->ClearFailures();
    TearDown();
  }
  std::filesystem::current_path(saved);
}

// ---- The door and the reader for adding cards ------------------------------------------

TEST_F(Gatel2015CommandsTest, DoorAndReaderPacketsByRoute) {
  struct Case {
    Route route;
    const char* button;
    // bytes is the whole packet length, including the enciphered block and the trailing sum.
    Bytes head;  // the bytes before the enciphered block
    int bytes;
  };
  const std::vector<Case> cases{
      {Route::Bus, "OtevritDvereBtn", {4, 12, 0xFF, 24, 0, 17, 17}, 24},
      {Route::Bus, "PouzitCteckuBtn", {4, 12, 0xFF, 25, 0, 18, 27, 7}, 25},
      {Route::Usb, "OtevritDvereBtn", {4, 20, 0xFF, 24, 0, 17, 17}, 24},
      {Route::Usb, "PouzitCteckuBtn", {4, 20, 0xFF, 25, 0, 18, 27, 7}, 25},
      {Route::Bluetooth, "OtevritDvereBtn", {4, 21, 0xFF, 24, 0, 17, 17}, 24},
      {Route::Bluetooth, "PouzitCteckuBtn", {4, 21, 0xFF, 25, 0, 18, 27, 7}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RouteName(c.route)) + " " + c.button);
    OpenOn(c.route);
    // The reader number is set in every case, but only the reader packet carries it, as the 7
    // ending its head.
    Find<QSpinBox>("PouzitCteckuEdit")->setValue(7);
    const unsigned openedBefore = Unit(c.route).DoorOpenings();
    Click(c.button);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    const Bytes packet = LastPacket(c.route);
    ASSERT_EQ(static_cast<int>(packet.size()), c.bytes);
    EXPECT_BYTES(c.head, Bytes(packet.begin(), packet.begin() + c.head.size()));
    // The last byte must equal the wrapping 8-bit sum of all bytes before it.
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < packet.size(); ++i) sum = static_cast<std::uint8_t>(sum + packet[i]);
    EXPECT_EQ(packet.back(), sum);
    if (c.route == Route::Bus) {
      EXPECT_EQ(LastBusMode(), 2);
    }
    // The unit found its mark under the fresh session value it handed out.
    const bool door = std::string(c.button) == "OtevritDvereBtn";
    // The door case adds one opening and leaves no reader allowed (-1); the reader case opens
    // nothing and allows reader 7.
    EXPECT_EQ(Unit(c.route).DoorOpenings() - openedBefore, door ? 1u : 0u);
    EXPECT_EQ(Unit(c.route).AllowedReader(), door ? -1 : 7);
    EXPECT_EQ(Unit(c.route).RefusedDoorCommands(), 0u);
    // The session value the editor holds must be the challenge the unit handed out last.
    EXPECT_EQ(SessionKey, Unit(c.route).LastChallenge());
    EXPECT_TRUE(editor->isEnabled());
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, TheDoorOpensUnderTheUnitsOwnTableWhateverTableIsCurrent) {
  // own is 255-i and other is 7i+3 in 8 bits; these never agree at any index, since 8i ≡ 252 (mod
  // 256) has no solution.
  CodeTableArray own{};
  CodeTableArray other{};
  for (std::size_t i = 0; i < own.size(); ++i) {
    own[i] = static_cast<std::uint8_t>(255 - i);
    other[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  for (Route route : {Route::Bus, Route::Usb}) {
    SCOPED_TRACE(RouteName(route));
    // Stored before OpenOn, because OpenOn copies the unit's table into the list entry.
    Unit(route).StoreCodeTable(own);
    OpenOn(route);
    // A read run over another unit left that unit's table current.
    CurrentCodeTable = other;
    Click("OtevritDvereBtn");
    Click("PouzitCteckuBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Unit(route).DoorOpenings(), 1u);
    EXPECT_EQ(Unit(route).AllowedReader(), 0);
    EXPECT_EQ(Unit(route).RefusedDoorCommands(), 0u);
    // Neither command may replace the table that is current.
    EXPECT_EQ(CurrentCodeTable, other);
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, DoorFailuresAskOrSaySo) {
  // No session value on the bus: asked, Abort ends without more.
  OpenOn(Route::Bus);
  // The bus unit stays silent, so the editor asks whether to retry; answering Abort ends the
  // command.
  busUnit->SetFault(sim::SimBusUnit::Fault::Silent);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("OtevritDvereBtn");
  ExpectBoxes({{"Zařízení neodpovídá (2). Opakovat?", MsgKind::Confirmation,
                platform::mbAbort | platform::mbRetry}});
  busUnit->SetFault(sim::SimBusUnit::Fault::None);
  TearDown();

  // A unit silent on USB does not tell its address either: the command's
  // head says so once, and nothing but its question reaches the unit.
  OpenOn(Route::Usb);
  usbUnit->SetLinkFault(sim::SimGatel2015::LinkFault::NoAnswer, -1);
  const std::size_t before = usbUnit->Received().size();
  const std::vector<Box> silent{{"Zařízení neodpovídá", MsgKind::Error, platform::mbAbort}};
  Script(silent);
  Click("OtevritDvereBtn");
  ExpectBoxes(silent);
  ASSERT_EQ(usbUnit->Received().size(), before + 1);
  EXPECT_EQ(usbUnit->Received().back()[5], 28) << "only the description was asked";
  EXPECT_EQ(usbUnit->DoorOpenings(), 0u);
  EXPECT_TRUE(editor->isEnabled());
  usbUnit->SetLinkFault(sim::SimGatel2015::LinkFault::None);
  TearDown();

  // On USB the unit tells its address, then the first request for a value
  // is lost: Retry fetches a value and the door opens.
  OpenOn(Route::Usb);
  // Retry is queued for the one question the lost request causes.
  usbUnit->SetLinkFault(sim::SimGatel2015::LinkFault::NoAnswer, 1, 1);
  dialogs.AnswerNext(ModalResult::mrRetry);
  Click("OtevritDvereBtn");
  ExpectBoxes({{"Zařízení neodpovídá. Opakovat?", MsgKind::Confirmation,
                platform::mbAbort | platform::mbRetry}});
  EXPECT_EQ(usbUnit->DoorOpenings(), 1u);
  TearDown();

  // The unit's answer to the command itself does not come.
  for (Route route : {Route::Bus, Route::Bluetooth}) {
    SCOPED_TRACE(RouteName(route));
    OpenOn(route);
    // The unit takes the reader command but its answer is lost; Abort answers the error box.
    Unit(route).LoseDoorAnswers(true);
    dialogs.AnswerNext(ModalResult::mrAbort);
    Click("PouzitCteckuBtn");
    ExpectBoxes({{"Zařízení neodpovídá", MsgKind::Error, platform::mbAbort}});
    TearDown();
  }
}

// ---- Ping --------------------------------------------------------------------------------

TEST_F(Gatel2015CommandsTest, PingAnswersByRoute) {
  struct Case {
    Route route;
    // The unit knows only neighbour 40 (set below), so asking for 41 on Bluetooth gives the
    // not-available box.
    int neighbour;         // the address asked for
    int answerCode;        // what the unit answers in byte 5
    bool silent;
    Box box;
  };
  // Answer code 0x3C is shown in hex as a wrong answer. When command 48 is silenced, the bus and
  // Bluetooth give different no-answer texts.
  const std::vector<Case> cases{
      {Route::Bus, 40, 10, false,
       {"Odpověď od zařízení 12, typ zařízení je Rozhraní čtečky", MsgKind::Information,
        platform::mbAbort}},
      {Route::Usb, 40, 10, false,
       {"Odpověď od zařízení 20, typ zařízení je Rozhraní čtečky", MsgKind::Information,
        platform::mbAbort}},
      {Route::Bluetooth, 41, 10, false,
       {"Zařízení není dostupné", MsgKind::Error, platform::mbAbort}},
      {Route::Usb, 40, 0x3C, false, {"Chybná odpověď (0x3C)", MsgKind::Error, platform::mbAbort}},
      {Route::Bus, 40, 10, true, {"Gatel neodpovídá", MsgKind::Error, platform::mbAbort}},
      {Route::Bluetooth, 40, 10, true,
       {"Gatel neodpovídá (Zkrat na sběrnici? Chybí pull UP rezistor?)", MsgKind::Error,
        platform::mbAbort}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RouteName(c.route)) + " " + c.box.text);
    OpenOn(c.route);
    sim::SimGatel2015& unit = Unit(c.route);
    unit.SetNeighbour(40, 55);
    unit.SetPingAnswerCode(static_cast<std::uint8_t>(c.answerCode));
    if (c.silent) unit.SilenceCommand(48);
    Find<QSpinBox>("PingEdit")->setValue(c.neighbour);
    Script({c.box});
    Click("PingBtn");
    ExpectBoxes({c.box});
    const std::uint8_t id = unit.Address();
    // The packet is checked even when the unit stays silent. For ID 12 and neighbour 40:
    // 1+12+255+8+48+40 = 364, which wraps to 108.
    const auto sum = static_cast<std::uint8_t>(1 + id + 0xFF + 8 + 48 + c.neighbour);
    EXPECT_BYTES((Bytes{1, id, 0xFF, 8, 0, 48, static_cast<std::uint8_t>(c.neighbour), sum}),
                 LastPacket(c.route));
    if (c.route == Route::Bus) {
      EXPECT_EQ(LastBusMode(), 2);
    }
    TearDown();
  }
}

// ---- Konfigurovat BT ---------------------------------------------------------------------

TEST_F(Gatel2015CommandsTest, TheBluetoothNameCheck) {
  struct Case {
    const char* name;
    bool passes;
  };
  // Letters, digits and spaces pass, and so does an empty name. The accented Č, the ř in Dveře and
  // the underscore are refused.
  const std::vector<Case> cases{
      {"Vstup A 12", true}, {"", true}, {"Vstup Č", false}, {"Vstup_A", false}, {"Dveře", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenOn(Route::Bus);
    Find<QLineEdit>("PopisEdit")->setText(QString::fromUtf8(c.name));
    const unsigned setupsBefore = busUnit->BluetoothSetups();
    const Box box = c.passes
                        ? Box{"Konfigurace bluetooth modulu OK", MsgKind::None, platform::mbOK}
                        : Box{"Jméno smí obsahovat jen písmena,číslice a mezery\r\nZměnte jméno, "
                              "dejte zapsat a potom proveďte konfiguraci BT modulu",
                              MsgKind::Error, platform::mbAbort};
    Script({box});
    Click("ConfigBTBnt");
    ExpectBoxes({box});
    // A refused name must not start a module setup.
    EXPECT_EQ(busUnit->BluetoothSetups() - setupsBefore, c.passes ? 1u : 0u);
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, TheBluetoothModuleIsSetUpOnEveryRouteAndTheLinkStays) {
  for (Route route : {Route::Bus, Route::Usb, Route::Bluetooth}) {
    SCOPED_TRACE(RouteName(route));
    Unit(route).SetDescription("Vchod sever");
    // A setup that lasts 3000 ms checks that the window stays shown and usable through a long
    // command.
    Unit(route).SetBluetoothSetupMs(3000);
    OpenOn(route);
    editor->show();
    const Box ok{"Konfigurace bluetooth modulu OK", MsgKind::None, platform::mbOK};
    Script({ok});
    Click("ConfigBTBnt");
    ExpectBoxes({ok});
    // The module is named after what the unit has stored.
    EXPECT_EQ(Unit(route).BluetoothModuleName(), "Vchod sever");
    const std::uint8_t id = Unit(route).Address();
    // For ID 12: 1+12+255+8+12+4 = 292, which wraps to 36.
    const auto sum = static_cast<std::uint8_t>(1 + id + 0xFF + 8 + 12 + 4);
    EXPECT_BYTES((Bytes{1, id, 0xFF, 8, 0, 12, 4, sum}), LastPacket(route));
    if (route == Route::Bus) {
      EXPECT_EQ(LastBusMode(), 0);
    }
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isEnabled());
    if (route == Route::Bluetooth) {
      // The direct Bluetooth link must still be connected after the unit's module was set up
      // again.
      EXPECT_TRUE(BTLink().IsConnected());
    }
    editor->hide();
    TearDown();
  }
}

TEST_F(Gatel2015CommandsTest, BluetoothSetupFailures) {
  OpenOn(Route::Usb);
  // Service 4 is the one the setup packet names, so the setup gets no answer.
  usbUnit->SilenceService(4);
  const Box failed{"Chyba konfigurace bluetooth modulu", MsgKind::None, platform::mbOK};
  Script({failed});
  Click("ConfigBTBnt");
  ExpectBoxes({failed});
  TearDown();

  // A login that does not reach level 5 ends the command before the module.
  OpenOn(Route::Bus);
  busUnit->SetAccessLevel(3);
  busUnit->SetPasswordLevel(3);
  const Box refused{"Nemáte oprávnění", MsgKind::Error, platform::mbAbort};
  Script({refused});
  // Rejects the properties dialog that opens during the command, so the login stays below level 5.
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* dialog) { dialog->reject(); });
  Click("ConfigBTBnt");
  ExpectBoxes({refused});
  EXPECT_EQ(busUnit->BluetoothSetups(), 0u);
}

// ---- Help --------------------------------------------------------------------------------

TEST_F(Gatel2015CommandsTest, HelpPagesByButtonRegimeAndTab) {
  OpenOn(Route::Bus);
  // One OK for each of the four missing-help boxes the clicks below show.
  for (int i = 0; i < 4; ++i) dialogs.AnswerNext(ModalResult::mrOK);
  Click("NapovedaR1");
  // The regime combo at index 2 changes which page the regime help button opens.
  Find<QComboBox>("RKCB")->setCurrentIndex(2);
  Click("NapovedaR");
  auto* tabs = Find<QTabWidget>("PageControl1");
  // The tab shown decides which configuration page the help buttons on it open.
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
