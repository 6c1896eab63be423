/*
 * Tests of the configurator line settings and of the TVorlenKonfigurator2SetForm window that edits
 * them, run against a simulated configurator over a link opened in SetUp, on the virtual clock.
 * The setting byte splits into a voltage code and a divider. CheckConfiguratorLine compares the
 * stored setting with the measured line voltage, and AdjustConfiguratorLine and the quick-choice
 * list fill the window's controls. OK stores the divider and voltage through the link. The tests
 * write the line level and setting byte straight into the simulated device, then count its
 * received frames to show what was sent.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <cmath>
#include <string>

#include "app/NastaveniKonf2Unit.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/Link.h"
#include "platform/VirtualClock.h"
#include "sim/Scenarios.h"
#include "support/ScriptedDialogs.h"

namespace {

using platform::ModalResult;

// Line values are bytes of v × 30 / 256 volts.
constexpr std::uint8_t kLine2V = 17;  // 1.99 V
// In the 3 to 6 V band.
constexpr std::uint8_t kLine4V = 34;  // 3.98 V
// In the 6 V or more band.
constexpr std::uint8_t kLine7V = 60;  // 7.03 V

// Packs a voltage code into the low five bits and a divider from bit 5 upwards; Setting(13, 1) is
// 13 | 32 = 45.
constexpr std::uint8_t Setting(int code, int divider) {
  return std::uint8_t(code | divider << 5);
}

class ConfiguratorSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenLink(cmConfigurator, sim::ConfiguratorRig::kLocation), platform::kFtOk);
  }
  void TearDown() override { CloseLink(); }

  void SetLine(std::uint8_t level, std::uint8_t setting) {
    rig.configurator->SetLineValues(level, 0, 0);
    rig.configurator->DataMemory()[kLineSettingAddress] = setting;
  }
  std::uint32_t Measurements() const { return rig.configurator->FramesReceived(kFrameLineInfo); }

  platform::ScopedVirtualClock clock;
  sim::ConfiguratorRig rig;
  testing_support::ScriptedDialogs dialogs;
  TVorlenKonfigurator2SetForm window;
};

TEST(LineSetting, TakesTheVoltageCodeAndTheDividerApart) {
  struct Case {
    std::uint8_t byte;
    double volts;
    int divider;
  };
  // The voltage is the low five bits × 0.15625: 0x30 is code 16 with divider 1, giving 2.5 V. Only
  // bits 5 and 6 form the divider: 0xCC is 204, and 204 >> 5 is 6, whose low two bits give divider
  // 2 while bit 7 is dropped.
  for (const Case& c : {Case{0x30, 2.5, 1}, Case{0x00, 0.0, 0}, Case{0x1F, 4.84375, 0},
                        Case{0x6C, 1.875, 3}, Case{0xCC, 1.875, 2}}) {
    SCOPED_TRACE(int(c.byte));
    const LineSetting setting = DecodeLineSetting(c.byte);
    EXPECT_DOUBLE_EQ(setting.voltage, c.volts);
    EXPECT_EQ(setting.divider, c.divider);
  }
}

TEST_F(ConfiguratorSettingsTest, ChecksTheSettingsAgainstTheMeasuredLine) {
  struct Case {
    std::uint8_t level;
    std::uint8_t setting;
    bool unsuited;
  };
  // At 0.15625 V per code, codes 12 to 14 (1.875 to 2.1875 V) fit the 1.8 to 2.2 V band, and codes
  // 15 to 17 (2.34375 to 2.65625 V) fit 2.3 to 2.7 V; their neighbours and a wrong divider are
  // unsuited.
  for (const Case& c : {
           // 6 V or more expects "50%" and 1.8 to 2.2 V
           Case{kLine7V, Setting(13, 1), false},
           Case{kLine7V, Setting(16, 1), true},
           Case{kLine7V, Setting(11, 1), true},
           Case{kLine7V, Setting(12, 1), false},
           Case{kLine7V, Setting(14, 1), false},
           Case{kLine7V, Setting(15, 1), true},
           Case{kLine7V, Setting(13, 0), true},
           // 3 to 6 V expects "100%" and 2.3 to 2.7 V
           Case{kLine4V, Setting(16, 0), false},
           Case{kLine4V, Setting(16, 2), true},
           Case{kLine4V, Setting(14, 0), true},
           Case{kLine4V, Setting(15, 0), false},
           Case{kLine4V, Setting(17, 0), false},
           Case{kLine4V, Setting(18, 0), true},
       }) {
    SCOPED_TRACE(testing::Message() << "level " << int(c.level) << " setting " << int(c.setting));
    SetLine(c.level, c.setting);
    // true means the stored setting does not suit the measured line.
    EXPECT_EQ(CheckConfiguratorLine(), c.unsuited);
  }
}

// Below 3 V the check measures exactly six times and then calls the line suited. Adjusting leaves
// the voltage and the quick choice as they were.
TEST_F(ConfiguratorSettingsTest, ALineBelowThreeVoltsIsTakenAsSuitedAfterSixMeasurements) {
  SetLine(kLine2V, Setting(0, 3));
  const std::uint32_t before = Measurements();
  EXPECT_FALSE(CheckConfiguratorLine());
  EXPECT_EQ(Measurements() - before, 6u);

  window.RefEdit->setValue(1.0);
  AdjustConfiguratorLine(&window);
  EXPECT_DOUBLE_EQ(window.RefEdit->value(), 1.0);
  EXPECT_EQ(window.RychleCB->currentIndex(), -1);
}

// A dropped line-info reply gives one message box, answered with Abort, and the check returns
// false instead of reporting the line unsuited.
TEST_F(ConfiguratorSettingsTest, AFailedMeasurementEndsTheCheckWithItsOneMessage) {
  SetLine(kLine7V, Setting(16, 1));
  rig.configurator->SetFault(sim::SimConfigurator::Fault::DropReply, kFrameLineInfo);
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(CheckConfiguratorLine());
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při čtení údajů o lince"});
}

// Adjusting from a measured line proposes the voltage, divider index and quick choice of its band:
// 7 V gives 2.03125 V, index 1 and Kalmo, and 4 V gives 2.5 V, index 0 and Digital.
TEST_F(ConfiguratorSettingsTest, ProposesTheQuickSettingOfTheLine) {
  struct Case {
    std::uint8_t level;
    double volts;
    int divider;
    int quick;
  };
  for (const Case& c :
       {Case{kLine7V, 2.03125, 1, kQuickKalmo}, Case{kLine4V, 2.5, 0, kQuickDigital}}) {
    SCOPED_TRACE(int(c.level));
    SetLine(c.level, 0);
    window.RefEdit->setValue(1.0);
    window.DelickaCB->setCurrentIndex(3);
    const auto framesBefore = rig.configurator->Frames().size();
    const auto measurementsBefore = Measurements();

    AdjustConfiguratorLine(&window);

    EXPECT_DOUBLE_EQ(window.RefEdit->value(), c.volts);
    EXPECT_EQ(window.DelickaCB->currentIndex(), c.divider);
    EXPECT_EQ(window.RychleCB->currentIndex(), c.quick);
    // Nothing but measurements went out.
    EXPECT_EQ(rig.configurator->Frames().size() - framesBefore,
              Measurements() - measurementsBefore);
  }
}

// Autoset (BitBtn3) proposes the 2.5 V, 100% Digital setting even on a 2 V line, where adjusting
// would change nothing, and it stores nothing in the device.
TEST_F(ConfiguratorSettingsTest, AutosetHasNoLowerLimit) {
  SetLine(kLine2V, 0);
  window.RefEdit->setValue(1.0);
  window.DelickaCB->setCurrentIndex(3);
  window.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
  EXPECT_DOUBLE_EQ(window.RefEdit->value(), 2.5);
  EXPECT_EQ(window.DelickaCB->currentIndex(), 0);
  EXPECT_EQ(window.RychleCB->currentText().toStdString(), "Digitál - Vorlen");
  EXPECT_EQ(rig.configurator->FramesReceived(kFrameSetValue), 0u);
}

// Picking a quick item fills both the voltage and the divider controls. Cancel (BitBtn2) rejects
// the window and sends no set-value frame.
TEST_F(ConfiguratorSettingsTest, QuickChoiceSetsTheControlsAndCancelSendsNothing) {
  window.RychleCB->setCurrentIndex(kQuickKalmo);
  EXPECT_DOUBLE_EQ(window.RefEdit->value(), 2.03125);
  EXPECT_EQ(window.DelickaCB->currentText().toStdString(), "50%");
  window.RychleCB->setCurrentIndex(kQuickDigital);
  EXPECT_DOUBLE_EQ(window.RefEdit->value(), 2.5);
  EXPECT_EQ(window.DelickaCB->currentText().toStdString(), "100%");

  window.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_EQ(rig.configurator->FramesReceived(kFrameSetValue), 0u);
}

// OK (BitBtn1) accepts the window and stores the voltage as a byte under the divider index used as
// channel.
TEST_F(ConfiguratorSettingsTest, OkSendsTheDividerAsChannelAndTheVoltageAsFrameValue) {
  window.RefEdit->setValue(2.03125);
  window.DelickaCB->setCurrentIndex(1);
  window.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(rig.configurator->Setting(1), std::optional<std::uint8_t>(104));  // 2.03125 × 256 / 5
}

// The result is preset to Rejected so that the test can see OK did not switch it to Accepted. The
// store gets no answer and reports one error, answered with Abort.
TEST_F(ConfiguratorSettingsTest, AFailedStoreKeepsTheWindowOpen) {
  rig.configurator->SetFault(sim::SimConfigurator::Fault::Silent);
  window.setResult(QDialog::Rejected);
  dialogs.AnswerNext(ModalResult::mrAbort);
  window.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při nastavení"});
  EXPECT_NE(window.result(), QDialog::Accepted);
}

// Checks the defaults: 2.5 V with no quick choice, and a step of 0.15625 V, which is one code. A
// value of 100 is clamped to just under 5 V, so that value × 256 / 5 still fits in one byte.
TEST(TVorlenKonfigurator2SetForm, VoltageIsLimitedToWhatTheFrameByteCarries) {
  TVorlenKonfigurator2SetForm window;
  EXPECT_EQ(window.objectName().toStdString(), "VorlenKonfigurator2SetForm");
  EXPECT_EQ(window.windowTitle().toStdString(), "Nastavení konfigurátoru");
  EXPECT_DOUBLE_EQ(window.RefEdit->value(), 2.5);
  EXPECT_DOUBLE_EQ(window.RefEdit->singleStep(), 0.15625);
  EXPECT_EQ(window.RychleCB->currentIndex(), -1);
  EXPECT_EQ(window.DelickaCB->currentIndex(), 0);

  window.RefEdit->setValue(100);
  EXPECT_LE(std::lround(window.RefEdit->value() * 256 / 5), 255);
  EXPECT_GT(window.RefEdit->value(), 4.9);
}

}  // namespace
