// The program's own windows on the simulator's `default` scenario, on the
// virtual clock: the Gatel units reached directly (the first-generation unit 5
// and the Gatel 2015 unit 20 on USB, the Gatel 2015 unit 21 over Bluetooth)
// beside the configurator's bus, for the tests of which unit a command reaches
// when the hardware was switched.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "app/Startup.h"
#include "comm/BluetoothLink.h"
#include "comm/CipherUnit.h"
#include "data/UnitKindCodes.h"
#include "gatel/shared/CardGrid.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/Bluetooth.h"
#include "platform/FtdiDriver.h"
#include "sim/Scenarios.h"
#include "sim/SimBootLoader.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "sim/SimGatelUsb.h"

namespace direct_route {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char kConfigurator[] = "Vorlen configurator v2";
inline constexpr std::uint32_t kConfiguratorLocation = 0x2011;
inline constexpr char kGatelV1[] = "Pristupovy system v.1";
inline constexpr char kGatelV2[] = "Pristupovy system v.2";
inline constexpr char kBluetooth[] = "Bluetooth";
inline constexpr char kRadioOf21[] = "00:12:F3:A1:B2:C3";
inline constexpr platform::BluetoothAddress kRadio21 = 0x0012F3A1B2C3;
inline constexpr std::uint32_t kGatelV1Location = 0x2013;
inline constexpr std::uint32_t kGatelV2Location = 0x2012;

inline constexpr char kOldFirmware[] =
    "Starý firmware v Gatel. Některé funkce nemusí být dostupné.\r\n"
    "Je vhodné provést update firmware";

// The text's UTF-8 bytes somewhere in the memory.
inline bool Holds(const Bytes& memory, const std::string& text) {
  const Bytes bytes(text.begin(), text.end());
  return std::search(memory.begin(), memory.end(), bytes.begin(), bytes.end()) != memory.end();
}

// The user types `name` over `old` in the grid's cell.
inline void Rename(TCardGrid& grid, const std::string& old, const std::string& name) {
  QAbstractItemModel* model = grid.Grid()->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    for (int c = 0; c < model->columnCount(); ++c) {
      const QModelIndex cell = model->index(r, c);
      if (cell.data().toString().toStdString() != old) continue;
      EXPECT_TRUE(model->setData(cell, QString::fromStdString(name)));
      return;
    }
  }
  ADD_FAILURE() << "no cell " << old;
}

inline std::vector<std::string> Names(const TCardGrid& grid) {
  std::vector<std::string> names;
  for (const CardRow& row : grid.Rows()) names.push_back(row.name);
  return names;
}

// The scenario's configurator, with the bus behind it.
inline sim::SimConfigurator& Configurator() {
  auto& driver = dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi());
  return dynamic_cast<sim::SimConfigurator&>(*driver.DeviceAt(kConfiguratorLocation)->Endpoint());
}

// The scenario's units on the direct links.
inline sim::SimGatelUsb& Unit5Link() {
  auto& driver = dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi());
  return dynamic_cast<sim::SimGatelUsb&>(*driver.DeviceAt(kGatelV1Location)->Endpoint());
}
inline sim::SimUnit& Unit5() {
  return Unit5Link().Unit();
}
inline sim::SimGatel2015& Unit20() {
  auto& driver = dynamic_cast<sim::SimFtdiDriver&>(platform::Ftdi());
  auto& bootable =
      dynamic_cast<sim::SimBootableUnit&>(*driver.DeviceAt(kGatelV2Location)->Endpoint());
  return dynamic_cast<sim::SimGatel2015Usb&>(bootable.Application()).Unit();
}
inline sim::SimGatel2015& Unit21() {
  auto& radio = dynamic_cast<sim::SimBluetooth&>(platform::TheBluetooth());
  return dynamic_cast<sim::SimGatel2015Bluetooth&>(*radio.DeviceAt(kRadio21)->Endpoint()).Unit();
}

// A second Gatel 2015 unit over Bluetooth, on a radio of its own beside unit
// 21's, at bus address `id`: found by the next search after unit 21.
inline constexpr char kRadioOfSecond[] = "00:12:F3:D4:E5:F6";
inline constexpr platform::BluetoothAddress kRadioSecond = 0x0012F3D4E5F6;
inline sim::SimGatel2015& AddSecondBluetoothUnit(std::uint8_t id, const std::string& description) {
  auto unit = sim::MakeGatel2015(id);
  sim::SimConfig2015 config;
  config.devId = id;
  config.description = description;
  config.flags = 0x0178;  // Bluetooth on
  unit->SetConfiguration(config);
  auto& radio = dynamic_cast<sim::SimBluetooth&>(platform::TheBluetooth());
  radio.AddDevice(kRadioSecond, "Gatel 2015", sim::kGatel2015BluetoothClass,
                  std::make_shared<sim::SimGatel2015Bluetooth>(unit));
  return *unit;
}

// Every memory of the unit, byte for byte.
inline std::vector<Bytes> Memories(const sim::SimUnit& unit) {
  std::vector<Bytes> memories;
  for (sim::MemorySpace space :
       {sim::MemorySpace::Eeprom, sim::MemorySpace::Flash, sim::MemorySpace::Records}) {
    memories.push_back(unit.Memory().Bytes(space));
  }
  return memories;
}

class DirectRouteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTable = CurrentCodeTable;
    savedPassword = AccessPassword;
    ASSERT_TRUE(sim::InstallScenario("default", nullptr));
    // The search's inquiry takes no time on the virtual clock.
    dynamic_cast<sim::SimBluetooth&>(platform::TheBluetooth()).SetInquiryUnitMs(0);
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(platform::ModalResult::mrIgnore);  // no sound library here
    windows = CreateProgramWindows({QStringLiteral("GatelReader")});
    main = windows.mainForm.get();
    main->DeviceListTimerTimer();
    // The search lists the units and reads their cards, nothing more.
    main->RecordCB->setChecked(false);
    main->ConfigCB->setChecked(false);
    main->CardCB->setChecked(true);
    dialogs.Clear();
  }

  void TearDown() override {
    windows.mainForm.reset();
    BTLink().Close();
    if (IsLinkOpen()) CloseLink();
    ConnectionMode = cmNone;
    UnitList.clear();
    platform::SetFtdiDriver(nullptr);
    platform::SetBluetooth(nullptr);
    CurrentCodeTable = savedTable;
    AccessPassword = savedPassword;
    AccessStatus = 0;
  }

  // The user picks the hardware; the 2015 unit on USB warns of its old firmware.
  void Choose(const char* hardware) {
    const bool warns = std::string(hardware) == kGatelV2;
    if (warns) dialogs.AnswerNext(platform::ModalResult::mrOK);
    main->DeviceSelect->setCurrentIndex(main->DeviceSelect->findText(QString::fromUtf8(hardware)));
    EXPECT_EQ(dialogs.Texts(),
              warns ? std::vector<std::string>{kOldFirmware} : std::vector<std::string>{});
    dialogs.Clear();
  }

  // "Prohledat" over Bluetooth: the program learns the radio of unit 21.
  void SearchBluetooth() {
    Choose(kBluetooth);
    ASSERT_EQ(ConnectionMode, cmBluetooth);
    main->ProhledatBtn->click();
    ASSERT_EQ(Lines(), std::vector<std::string>{"00:12:F3:A1:B2:C3 Vstup Bluetooth"});
    ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < main->Vypis->count(); ++i) {
      lines.push_back(main->Vypis->item(i)->text().toStdString());
    }
    return lines;
  }

  // The user's click on a line of the list opens its editor.
  void OpenLine(int row) {
    main->Vypis->setCurrentRow(row);
    main->VypisClick();
  }
  void OpenFirstLine() { OpenLine(0); }

  // The list as a search or a list file leaves it: this one entry.
  void List(TSeznamZarizeni entry) {
    UnitList = {std::move(entry)};
    main->RefreshUnitList();
    OpenFirstLine();
  }

  static void Click(QWidget* window, const char* button) {
    window->findChild<QAbstractButton*>(QString::fromUtf8(button))->click();
  }

  void ExpectTheOtherUnitBox(const std::string& text) {
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(dialogs.Boxes()[0].text, text);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  }

  platform::ScopedVirtualClock clock;
  testing_support::ScriptedDialogs dialogs;
  ProgramWindows windows;
  TMainForm* main = nullptr;
  CodeTableArray savedTable{};
  std::string savedPassword;
};

}  // namespace direct_route
