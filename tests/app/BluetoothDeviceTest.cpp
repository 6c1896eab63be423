// Over Bluetooth each line of the list is a device of its own: a command for
// a line talks to that line's device, however the line was chosen, or says
// why it cannot, and leaves the other device as it was. Two Gatel 2015 units
// over Bluetooth, at the same bus address (units on no bus may share one) and
// at different ones. The program's own windows on the `default` scenario, on
// the virtual clock.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "DirectRouteFixture.h"
#include "editing/DirectUnit.h"

namespace {

using namespace direct_route;
using platform::ModalResult;

class BluetoothDeviceTest : public DirectRouteFixture,
                            public ::testing::WithParamInterface<std::uint8_t> {
 protected:
  // Both units found and read by one search over Bluetooth; unit 21's
  // memories kept.
  void SearchBoth() {
    second = &AddSecondBluetoothUnit(GetParam(), "Vstup zadni");
    // The configurations too: the editor writes what it shows.
    main->ConfigCB->setChecked(true);
    Choose(kBluetooth);
    ASSERT_EQ(ConnectionMode, cmBluetooth);
    main->ProhledatBtn->click();
    ASSERT_EQ(Lines(), (std::vector<std::string>{"00:12:F3:A1:B2:C3 Vstup Bluetooth",
                                                 "00:12:F3:D4:E5:F6 Vstup zadni"}));
    ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    unit21Before = Memories(Unit21());
  }

  // Every box answered with its most cautious button; the texts shown.
  std::vector<std::string> Press(QWidget* window, const char* button) {
    dialogs.Clear();
    dialogs.OnBox = [this](const testing_support::ShownBox& box) {
      dialogs.AnswerNext((box.buttons & platform::mbAbort) != 0 ? ModalResult::mrAbort
                                                                : ModalResult::mrNo);
    };
    Click(window, button);
    dialogs.OnBox = nullptr;
    return dialogs.Texts();
  }

  static QLineEdit* Description() {
    return Gatel2015Form->findChild<QLineEdit*>(QStringLiteral("PopisEdit"));
  }

  sim::SimGatel2015* second = nullptr;
  std::vector<Bytes> unit21Before;
};

TEST_P(BluetoothDeviceTest, ALineChosenWithTheArrowKeysIsWrittenToItsOwnDevice) {
  ASSERT_NO_FATAL_FAILURE(SearchBoth());
  OpenLine(0);
  QTest::keyClick(main->Vypis, Qt::Key_Down);
  ASSERT_EQ(main->Vypis->currentRow(), 1);
  // The editor shows the line the keys chose, as a click shows it.
  EXPECT_EQ(Description()->text().toStdString(), "Vstup zadni");

  Description()->setText(QStringLiteral("Zadni vchod"));
  Gatel2015Form->findChild<QCheckBox*>(QStringLiteral("EnableBluetoothCB"))->setChecked(true);
  Gatel2015Form->findChild<QCheckBox*>(QStringLiteral("EnableBTConfigCB"))->setChecked(true);
  EXPECT_EQ(Press(Gatel2015Form, "ZapsatButton"), std::vector<std::string>{});
  EXPECT_EQ(second->Description(), "Zadni vchod");
  EXPECT_EQ(Memories(Unit21()), unit21Before);
  EXPECT_EQ(UnitList[0].Popis, "Vstup Bluetooth");
}

// A line selected without a click (as the program's own windows select one)
// leaves the link on the device of the line clicked before: the command
// connects its own line's device, or says that it does not answer.
TEST_P(BluetoothDeviceTest, ACommandConnectsTheDeviceOfItsLineOrSaysItDoesNotAnswer) {
  struct Case {
    const char* what;
    bool inRange;
    std::vector<std::string> boxes;
    std::string listed;  // the entry's description after the read
  };
  const Case cases[] = {
      {"the device in range", true, {}, "Vstup vzadu"},
      {"the device out of range", false, {kMsgUnitDoesNotAnswer}, "Vstup zadni"},
  };
  ASSERT_NO_FATAL_FAILURE(SearchBoth());
  auto& radio = dynamic_cast<sim::SimBluetooth&>(platform::TheBluetooth());
  // The unit was renamed behind the program's back; the read brings the name.
  second->SetDescription("Vstup vzadu");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitList[1].Popis = "Vstup zadni";
    radio.DeviceAt(kRadioSecond)->SetInRange(c.inRange);
    OpenLine(0);
    main->Vypis->setCurrentRow(1);
    EXPECT_EQ(Press(Gatel2015Form, "PrecistButton"), c.boxes);
    EXPECT_EQ(UnitList[1].Popis, c.listed);
    EXPECT_EQ(UnitList[0].Popis, "Vstup Bluetooth");
    EXPECT_EQ(Memories(Unit21()), unit21Before);
  }
}

std::string BusAddresses(const ::testing::TestParamInfo<std::uint8_t>& info) {
  return info.param == 21 ? "AtTheSameBusAddress" : "AtDifferentBusAddresses";
}

INSTANTIATE_TEST_SUITE_P(TwoUnits, BluetoothDeviceTest, ::testing::Values(21, 22), BusAddresses);

}  // namespace
