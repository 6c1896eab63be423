// The real main window on the simulator's `default` scenario, the set-up the
// program runs on with GATELREADER_SIMULATOR=default.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "MainFormFixture.h"
#include "NextDialog.h"
#include "app/NastaveniKonf2Unit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/ConfiguratorProtocol.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"

namespace {

using platform::ModalResult;

constexpr std::uint32_t kConfiguratorLocation = 0x2011;

// The units on the scenario's bus that a search finds: address and kind.
constexpr std::pair<int, int> kBusUnits[] = {
    {3, dtGatel},        {4, dtGatel},        {12, dtGatel2015},       {40, dtRozhraniCtecky},
    {41, dtCteckaQuibo}, {42, dtCteckaPN512}, {43, dtCteckaBluetooth}, {44, dtCteckaRFID},
    {61, dtHalvo},
};

// Presses OK in the configurator's settings window each time it is shown.
struct SettingsWindowAnswerer : EveryDialog<TVorlenKonfigurator2SetForm> {
  SettingsWindowAnswerer()
      : EveryDialog([](TVorlenKonfigurator2SetForm* window) {
          window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        }) {}
};

class DefaultScenarioTest : public MainFormTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim::InstallScenario("default", nullptr));
    CreateForm();
    VorlenKonfigurator2SetForm = new TVorlenKonfigurator2SetForm(form.get());
  }
  void TearDown() override {
    MainFormTest::TearDown();
    platform::SetFtdiDriver(nullptr);
  }

  sim::SimConfigurator& Configurator() {
    auto& driver = static_cast<sim::SimFtdiDriver&>(platform::Ftdi());
    return dynamic_cast<sim::SimConfigurator&>(*driver.DeviceAt(kConfiguratorLocation)->Endpoint());
  }

  // As the user does it: the device list, then the configurator chosen.
  void ChooseConfigurator() {
    form->DeviceListTimerTimer();
    const int index = form->DeviceSelect->findText(QStringLiteral("Vorlen configurator v2"));
    ASSERT_GE(index, 0);
    form->DeviceSelect->setCurrentIndex(index);
    ASSERT_EQ(ConnectionMode, cmConfigurator);
  }

  // The bus units as "Prohledat" lists them.
  void ListTheBus() {
    UnitList.clear();
    for (const auto [address, kind] : kBusUnits) {
      UnitList.push_back(NewFoundUnit(address, kind));
    }
    form->RefreshUnitList();
  }

  // The units sent the end of their access (short command 5 with 0) from the
  // `from`-th bus packet on, once each as the configurator saw it.
  std::vector<int> AccessEndedFrom(std::size_t from) {
    std::vector<int> ids;
    const auto& packets = Configurator().BusPackets();
    for (std::size_t i = from; i < packets.size(); ++i) {
      const sim::Packet& p = packets[i].packet;
      if (p.size() == 8 && p[kPktType] == kPtShortCommand && p[kPktCommand] == 5 &&
          p[kPktData] == 0 && (ids.empty() || ids.back() != p[kPktDest])) {
        ids.push_back(p[kPktDest]);
      }
    }
    return ids;
  }
};

TEST_F(DefaultScenarioTest, KonecKonfigAndClosingWithYesEndEveryUnitsAccessWithoutABox) {
  SettingsWindowAnswerer settingsWindow;
  ChooseConfigurator();
  ListTheBus();
  AccessStatus = 5;
  form->ShowAccessLevel();

  std::size_t from = Configurator().BusPackets().size();
  form->KonecKonfBtn->click();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(AccessEndedFrom(from), (std::vector<int>{3, 4, 12, 42}));
  EXPECT_EQ(form->PristupLabel->text().toStdString(), "Přístup - žádný");

  from = Configurator().BusPackets().size();
  dialogs.AnswerNext(ModalResult::mrYes);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Ukončit přístup?"});
  EXPECT_EQ(AccessEndedFrom(from), (std::vector<int>{3, 4, 12, 42}));
}

TEST_F(DefaultScenarioTest, TheConfiguratorsSettingsAreAskedOnceAndStayInForce) {
  SettingsWindowAnswerer settingsWindow;
  ChooseConfigurator();
  ASSERT_EQ(settingsWindow.Shown(), 1) << "its line setting does not suit its line at first";
  // The line is about 20 V: "Kalmo", 2.03125 V (code 13) and "50%" (divider 1).
  EXPECT_EQ(Configurator().DataMemory()[kLineSettingAddress], 13 | 1 << 5);

  // Every later opening finds the settings in force: choosing the configurator
  // again, "Zapsat", an editor's reopening.
  form->DeviceSelectChange();
  ASSERT_EQ(ConnectionMode, cmConfigurator);
  ListTheBus();
  form->ConfigCB->setChecked(false);
  form->CardCB->setChecked(false);
  form->AutoKonecCB->setChecked(false);
  form->ZapsatBtn->click();
  EXPECT_TRUE(form->OpenSelectedHardware());

  EXPECT_EQ(settingsWindow.Shown(), 1);
  EXPECT_EQ(Configurator().FramesReceived(kFrameSetValue), 1u);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
