#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "HubFixture.h"
#include "app/ProgressUnit.h"
#include "comm/BusPacket.h"
#include "comm/Gatel2015Commands.h"
#include "comm/GatelV1Direct.h"
#include "platform/Dialogs.h"
#include "sim/SimBluetooth.h"
#include "sim/SimGatel2015.h"
#include "sim/SimGatelUsb.h"
#include "support/WindowClicks.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;

constexpr char kAskConfiguration[] = "Chyba při zápisu konfigurace. Opakovat";
constexpr char kAskCards[] = "Chyba při zápisu karet. Opakovat";

using UsbRequests = std::vector<std::vector<std::uint8_t>>;

// The first-generation unit's end of configuration on its own link:
// command 10, parameter 0, and their sum.
const std::vector<std::uint8_t> kGatelUsbEnd = {10, 0, 10};

// The unit was told to leave configuration mode (short command 5 with 0) by
// a packet from the `from`-th on.
bool GotLeave(const sim::SimUnit& unit, std::size_t from = 0) {
  return std::any_of(unit.Received().begin() + from, unit.Received().end(),
                     [](const sim::Packet& p) {
                       return p.size() > kPktData && p[kPktType] == kPtShortCommand &&
                              p[kPktCommand] == 5 && p[kPktData] == 0;
                     });
}

std::size_t CommandsReceived(const sim::SimUnit& unit, std::uint8_t command, std::size_t from = 0) {
  return std::count_if(unit.Received().begin() + from, unit.Received().end(),
                       [&](const sim::Packet& p) {
                         return p.size() > kPktCommand && p[kPktType] == kPtCommand &&
                                p[kPktCommand] == command;
                       });
}

class WriteRunTest : public HubTest {
 protected:
  // Units of the bus listed as a search lists them.
  void ListUnits(std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> units) {
    std::vector<TSeznamZarizeni> entries;
    for (auto [kind, address] : units) {
      bus.push_back(Add(kind, address));
      entries.push_back(NewFoundUnit(address, kind));
    }
    Open();
    List(entries);
  }

  void Tick(bool konfigurace, bool karty, bool stop, bool autoKonec) {
    form->ConfigCB->setChecked(konfigurace);
    form->CardCB->setChecked(karty);
    form->StopCB->setChecked(stop);
    form->AutoKonecCB->setChecked(autoKonec);
  }

  // How a run leaves the window on every way out.
  void ExpectRunEnded() {
    EXPECT_FALSE(progress.Visible());
    EXPECT_TRUE(form->DeviceListTimer->isActive());
    EXPECT_TRUE(form->ZapsatBtn->isEnabled());
    EXPECT_TRUE(form->isEnabled());
    ASSERT_EQ(form->Vypis->count(), static_cast<int>(UnitList.size()));
    for (std::size_t i = 0; i < UnitList.size(); ++i) {
      EXPECT_EQ(form->Vypis->item(static_cast<int>(i))->text().toStdString(),
                UnitListText(UnitList[i]));
    }
  }

  // The first-generation unit on USB selected beside the configurator and
  // listed as its search lists it.
  void SelectGatelUsb() {
    ftdi->AddDevice(sim::kGatelUsbDescription, 0x13, usb);
    Open();
    form->DeviceSelect->setCurrentIndex(
        form->DeviceSelect->findText(QString::fromLatin1(sim::kGatelUsbDescription)));
    ASSERT_EQ(ConnectionMode, cmGatelUsb);
    ASSERT_TRUE(IsLinkOpen());
    List({NewGatelUsbUnit()});
    dialogs.Clear();
  }

  // What the unit on USB took from its `from`-th request on.
  UsbRequests UsbRequestsFrom(std::size_t from) const {
    return UsbRequests(usb->Received().begin() + static_cast<std::ptrdiff_t>(from),
                       usb->Received().end());
  }

  std::vector<std::shared_ptr<sim::SimUnit>> bus;
  std::shared_ptr<sim::SimGatelUsb> usb = std::make_shared<sim::SimGatelUsb>();
};

TEST_F(WriteRunTest, APN512ReaderGetsOnlyItsMessageAndCountsAsWritten) {
  ListUnits({{dtCteckaPN512, 42}});
  Tick(true, true, true, false);
  dialogs.AnswerNext(ModalResult::mrOK);
  form->ZapsatBtn->click();
  ASSERT_EQ(dialogs.Boxes().size(), 1u) << "no retry question";
  EXPECT_EQ(dialogs.Boxes()[0].text, "Není naprogramováno, dodělat!");
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::None);
  EXPECT_TRUE(bus[0]->Received().empty());
  EXPECT_TRUE(OperationSucceeded);
  ExpectRunEnded();
}

TEST_F(WriteRunTest, AFailedWriteIsAskedAboutOnlyWithStopPriChybe) {
  // Silent units: each write fails.
  struct Case {
    const char* name;
    bool stop;
    std::vector<ModalResult> answers;
    std::vector<std::string> questions;
    bool secondUnitAsked;
  };
  const Case cases[] = {
      {"unticked: skipped silently", false, {}, {}, false},
      {"Yes repeats, No goes on",
       true,
       {ModalResult::mrYes, ModalResult::mrNo, ModalResult::mrAbort},
       {kAskConfiguration, kAskConfiguration, kAskConfiguration},
       true},
      {"Abort ends the run", true, {ModalResult::mrAbort}, {kAskConfiguration}, false},
  };
  ListUnits({{dtCteckaRFID, 3}, {dtCteckaRFID, 4}});
  for (const auto& unit : bus) unit->SetFault(sim::SimBusUnit::Fault::Silent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tick(true, false, c.stop, false);
    UnitList[0].Popis = "changed";  // not in the list box yet
    for (ModalResult answer : c.answers) dialogs.AnswerNext(answer);
    form->ZapsatBtn->click();
    EXPECT_EQ(dialogs.Texts(), c.questions);
    for (const auto& box : dialogs.Boxes()) {
      EXPECT_EQ(box.kind, MsgKind::Warning);
      EXPECT_EQ(box.buttons, platform::mbYes | platform::mbNo | platform::mbAbort);
    }
    EXPECT_EQ(c.questions.size() == 3, c.secondUnitAsked);
    ExpectRunEnded();
    dialogs.Clear();
  }
}

TEST_F(WriteRunTest, AbortInTheCardQuestionEndsTheUnitsConfigurationFirst) {
  // These units cannot prepare their card memory: the card write fails.
  ListUnits({{dtGatel2015, 3}, {dtGatel2015, 4}});
  Tick(false, true, true, true);
  dialogs.AnswerNext(ModalResult::mrAbort);
  dialogs.AnswerNext(ModalResult::mrAbort);
  form->ZapsatBtn->click();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Chyba při smazávání paměti", kAskCards}));
  EXPECT_TRUE(GotLeave(*bus[0]));
  EXPECT_FALSE(GotLeave(*bus[1]));
  ExpectRunEnded();
}

TEST_F(WriteRunTest, AutoKonecKonfigEndsEveryUnitsConfiguration) {
  ListUnits({{dtGatel, 3}, {dtGatel2015, 12}, {dtCteckaQuibo, 41}});
  Tick(false, false, false, true);
  form->ZapsatBtn->click();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_TRUE(GotLeave(*bus[0]));
  EXPECT_TRUE(GotLeave(*bus[1]));
  EXPECT_FALSE(GotLeave(*bus[2])) << "only the Gatel kinds get command 5";
  for (const auto& unit : bus) EXPECT_EQ(CommandsReceived(*unit, 2), 1u);
  ExpectRunEnded();
}

TEST_F(WriteRunTest, StopDuringTheSecondUnitsCardsLeavesTheThirdUnwritten) {
  ListUnits({{dtGatel, 3}, {dtGatel, 4}, {dtGatel, 5}});
  Tick(false, true, false, true);
  // The run looks at the window after each unit's configuration and after its
  // cards: the fourth look ends the second unit's card write.
  progress.StopAtCheck(4);
  form->ZapsatBtn->click();
  EXPECT_TRUE(GotLeave(*bus[0]));
  EXPECT_TRUE(GotLeave(*bus[1]));
  EXPECT_TRUE(bus[2]->Received().empty());
  ExpectRunEnded();
}

// With the real progress window: it stays in front of the main window the
// run began in, over every editor the run writes through, and Stop reaches it.
TEST_F(WriteRunTest, DuringZapsatTheProgressWindowIsInFrontOfTheMainWindowAndStopsTheRun) {
  ListUnits({{dtGatel, 3}, {dtGatel, 4}, {dtGatel, 5}});
  Tick(false, true, false, true);
  CreateProgressForm(form.get());
  SetProgressChannel(&ProgressForm->Channel());
  bool stopped = false;
  clock->SetPumpHook([&] {
    if (stopped || !ProgressForm->isVisible() || bus[1]->Received().empty()) return;
    stopped = true;
    QCoreApplication::processEvents();
    EXPECT_EQ(ProgressForm->parentWidget(), form.get());
    EXPECT_EQ(QApplication::activeWindow(), ProgressForm);
    testing_support::ClickThroughWindowSystem(ProgressForm->BitBtn1);
  });
  testing_support::ClickThroughWindowSystem(form->ZapsatBtn);
  clock->SetPumpHook(nullptr);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(bus[2]->Received().empty()) << "the run ended at the second unit";
  EXPECT_FALSE(ProgressForm->isVisible());
  EXPECT_TRUE(form->isEnabled());
}

TEST_F(WriteRunTest, TheWriteRunOfA2015UnitTakesTheEntrysOwnConfiguration) {
  // The run fills the editor's private copy from each entry before writing;
  // an entry whose configuration was never read is skipped as written.
  ListUnits({{dtGatel2015, 12}, {dtGatel2015, 13}});
  UnitList[0].Konfigurace.DevID = 0;
  UnitList[1].Konfigurace.DevID = 13;
  const auto untouched = bus[0]->Memory().Bytes(sim::MemorySpace::Flash);
  Tick(true, false, true, false);
  form->ZapsatBtn->click();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(bus[0]->Memory().Bytes(sim::MemorySpace::Flash), untouched);
  EXPECT_EQ(bus[1]->Memory().Bytes(sim::MemorySpace::Flash)[256], 13);
  ExpectRunEnded();
}

// "Zapsat" on the first-generation link: the link is opened again (its date
// query), the card memory prepared and the cards written; with "Auto konec
// konfig" the unit's own end of configuration follows, also when the user
// aborts a failed card write.
TEST_F(WriteRunTest, TheFirstGenerationUsbWriteEndsTheConfigurationAfterTheCardsOnlyWithAutoKonec) {
  struct Case {
    const char* name;
    bool autoEnd;
    bool refused;  // the unit refuses to prepare its card memory; Abort
    std::vector<std::uint8_t> commands;
  };
  const Case cases[] = {
      {"auto end: after the cards", true, false, {8, 4, 3, 3, 10}},
      {"no auto end", false, false, {8, 4, 3, 3}},
      {"auto end: also after an aborted card write", true, true, {8, 4, 10}},
      {"no auto end, aborted card write", false, true, {8, 4}},
  };
  ASSERT_NO_FATAL_FAILURE(SelectGatelUsb());
  TKarta master;
  master.Role = 1;
  master.ID = "0102030405";
  master.Jmeno = "Master";
  TKarta user;
  user.Role = 2;
  user.ID = "123456789ABC";
  user.Jmeno = "Petr";
  UnitList[0].Karty = {master, user};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tick(false, true, true, c.autoEnd);
    usb->SetFault(kV1PrepareCards,
                  c.refused ? sim::SimGatelUsb::Fault::Refuse : sim::SimGatelUsb::Fault::None, 1, 0);
    if (c.refused) {
      dialogs.AnswerNext(ModalResult::mrAbort);
      dialogs.AnswerNext(ModalResult::mrAbort);
    }
    const std::size_t from = usb->Received().size();
    form->ZapsatBtn->click();

    const UsbRequests requests = UsbRequestsFrom(from);
    std::vector<std::uint8_t> commands;
    for (const auto& request : requests) commands.push_back(request.front());
    EXPECT_EQ(commands, c.commands);
    if (c.autoEnd && !requests.empty()) {
      EXPECT_EQ(requests.back(), kGatelUsbEnd);
    }
    const std::vector<std::string> boxes = {"Operace není povolena - přiložte master kartu",
                                            "Chyba při zápisu FLASH. Opakovat"};
    EXPECT_EQ(dialogs.Texts(), c.refused ? boxes : std::vector<std::string>{});
    ExpectRunEnded();
    dialogs.Clear();
  }
}

// ---- "Konec konfig." ---------------------------------------------------------------

TEST_F(WriteRunTest, KonecKonfigThroughTheConfigurator) {
  struct Case {
    const char* name;
    std::vector<ModalResult> answers;
    std::size_t questions;
    bool accessCleared;
  };
  const Case cases[] = {
      {"No goes on", {ModalResult::mrNo}, 1, true},
      {"Yes repeats", {ModalResult::mrYes, ModalResult::mrNo}, 2, true},
      {"Abort keeps the access label", {ModalResult::mrAbort}, 1, false},
  };
  configurator->SetDeliveryConfirmation(true);
  ListUnits({{dtRozhraniCtecky, 40}, {dtGatel, 3}, {dtGatel2015, 12}, {dtCteckaBluetooth, 43}});
  bus[1]->SetFault(sim::SimBusUnit::Fault::Silent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> from;
    for (const auto& unit : bus) from.push_back(unit->Received().size());
    AccessStatus = 5;
    form->ShowAccessLevel();
    for (ModalResult answer : c.answers) dialogs.AnswerNext(answer);
    form->KonecKonfBtn->click();

    ASSERT_EQ(dialogs.Boxes().size(), c.questions);
    for (const auto& box : dialogs.Boxes()) {
      EXPECT_EQ(box.text, "Chyba příkazu ukončení konfigurace pro zařízení ID=3.\r\nOpakovat?");
      EXPECT_EQ(box.kind, MsgKind::Confirmation);
      EXPECT_EQ(box.buttons, platform::mbYes | platform::mbNo | platform::mbAbort);
    }
    EXPECT_EQ(CommandsReceived(*bus[0], 11, from[0]), 1u) << "the reader interface is reset";
    EXPECT_FALSE(GotLeave(*bus[0], from[0]));
    EXPECT_EQ(GotLeave(*bus[2], from[2]), c.accessCleared);
    EXPECT_EQ(CommandsReceived(*bus[3], 2, from[3]), c.accessCleared ? 1u : 0u);
    EXPECT_EQ(form->PristupLabel->text().toStdString(),
              c.accessCleared ? "Přístup - žádný" : "Přístup - úplný");
    EXPECT_EQ(AccessStatus, c.accessCleared ? 0 : 5);
    EXPECT_TRUE(form->DeviceListTimer->isActive());
    dialogs.Clear();
  }
}

// On the first-generation link "Konec konfig." is the unit's own end command,
// not the Gatel 2015 one, and the access shown is none.
TEST_F(WriteRunTest, KonecKonfigOnTheFirstGenerationLinkSendsTheUnitsOwnEndCommand) {
  ASSERT_NO_FATAL_FAILURE(SelectGatelUsb());
  AccessStatus = 5;
  form->ShowAccessLevel();
  const std::size_t from = usb->Received().size();
  const unsigned dropped = usb->Dropped();

  form->KonecKonfBtn->click();

  EXPECT_EQ(UsbRequestsFrom(from), UsbRequests{kGatelUsbEnd});
  EXPECT_EQ(usb->Dropped(), dropped) << "bytes the unit does not understand";
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(AccessStatus, 0);
  EXPECT_EQ(form->PristupLabel->text().toStdString(), "Přístup - žádný");
}

// A radio that does not connect is not reported; the bus unit, which no
// radio reaches, is told once, after every 2015 unit has been reached.
TEST_F(WriteRunTest, KonecKonfigOverBluetoothReachesEveryListed2015UnitAndTellsTheUnreachedOnce) {
  radio->SetRadioPresent(true);
  auto first = sim::MakeGatel2015(21);
  auto second = sim::MakeGatel2015(22);
  radio->AddDevice(0x0012F3A1B2C3, "Gatel 2015", sim::kGatel2015BluetoothClass,
                   std::make_shared<sim::SimGatel2015Bluetooth>(first));
  radio->AddDevice(0x0012F3A1B2C4, "Gatel 2015", sim::kGatel2015BluetoothClass,
                   std::make_shared<sim::SimGatel2015Bluetooth>(second));
  Open();
  CloseLink();
  ConnectionMode = cmBluetooth;
  form->BTInquiry.Inquire();
  for (TDevice& device : form->BTInquiry.Devices) device.Channel = 1;
  List({NewBluetoothUnit(21, "00:12:F3:A1:B2:C3", "A"), NewBluetoothUnit(22, "00:12:F3:A1:B2:C4", "B"),
        NewBluetoothUnit(23, "00:12:F3:00:00:01", "gone"), NewFoundUnit(3, dtGatel)});
  AccessStatus = 5;
  dialogs.AnswerNext(ModalResult::mrAbort);
  form->KonecKonfBtn->click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Vyberte kompatibilní hardware"});
  EXPECT_TRUE(GotLeave(*first));
  EXPECT_TRUE(GotLeave(*second));
  EXPECT_EQ(AccessStatus, 0);
  EXPECT_EQ(form->PristupLabel->text().toStdString(), "Přístup - žádný");
}

TEST_F(WriteRunTest, ClosingTheWindowWithYesEndsTheConfiguration) {
  configurator->SetDeliveryConfirmation(true);
  ListUnits({{dtGatel, 3}});
  dialogs.AnswerNext(ModalResult::mrYes);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Ukončit přístup?"});
  EXPECT_TRUE(GotLeave(*bus[0]));
}

}  // namespace
