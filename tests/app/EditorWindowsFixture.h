// The program's own windows over the `default` scenario, as the window tests
// of the editors meet them: the main window on the simulated configurator v2
// with the scenario's bus units listed, on a virtual clock, dialogs scripted.
// Run under the window-manager runner, the window manager's own stacking and
// activation are the user's; offscreen, what Qt tells the window system.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <utility>

#include "NextDialog.h"
#include "app/MainUnit.h"
#include "app/NastaveniKonf2Unit.h"
#include "app/Startup.h"
#include "cards/CteckaPN512Unit.h"
#include "comm/CipherUnit.h"
#include "comm/Link.h"
#include "data/DeviceBlocks.h"
#include "data/UnitKindCodes.h"
#include "data/UnitList.h"
#include "gatel/v1/GatelUnit.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/FtdiDriver.h"
#include "platform/VirtualClock.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimUnit.h"
#include "support/Patience.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowClicks.h"
#include "support/WindowSystem.h"

namespace editor_windows {

using namespace testing_support;
using platform::ModalResult;

inline constexpr char kMissingAudioLibrary[] = "/nonexistent/libportaudio.so.2";

// The units on the scenario's bus whose editors open windows of their own.
inline constexpr std::pair<int, int> kBusUnits[] = {
    {3, dtGatel},        {12, dtGatel2015},       {40, dtRozhraniCtecky},
    {42, dtCteckaPN512}, {43, dtCteckaBluetooth}, {44, dtCteckaRFID},
};

inline QWidget* EditorFor(int address) {
  switch (address) {
    case 3:
    case 5:  // on its own USB link
      return GatelForm;
    case 12:
      return Gatel2015Form;
    case 40:
      return RozhraniCteckyForm;
    case 42:
      return CteckaPN512Form;
    case 43:
      return CteckaBTForm;
    case 44:
      return CteckaRFIDForm;
    case 41:
      return CteckaQuiboForm;
    case 61:
      return HalvoForm;
    default:
      return nullptr;
  }
}

class EditorWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    onScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    if (onScreen) {
      ASSERT_TRUE(WindowManagerRunning()) << "no window manager on this X server";
    }
    savedTable = CurrentCodeTable;
    savedPassword = AccessPassword;
    ASSERT_TRUE(sim::InstallScenario("default", nullptr));
    AudioLibraryName = kMissingAudioLibrary;
    dialogs.AnswerNext(ModalResult::mrIgnore);  // no sound library here
    windows = CreateProgramWindows({QStringLiteral("GatelReader")});
    dialogs.Clear();
    main = windows.mainForm.get();
    main->show();
    if (onScreen) {
      // The user starts once the main window is on the screen and active: a
      // request the program makes for a window the window system has not
      // mapped yet is carried out only at the map, over what came since.
      ActivateAsTheUserDoes(main);
      ASSERT_TRUE(WaitUntilOnTopAndActive(main, windows.forms))
          << "the main window did not come up; active: "
          << Names({WindowManagersActive(windows.forms)});
    }
    {
      EveryDialog<TVorlenKonfigurator2SetForm> settings([](TVorlenKonfigurator2SetForm* window) {
        window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
      });
      main->DeviceListTimerTimer();
      main->DeviceSelect->setCurrentIndex(
          main->DeviceSelect->findText(QStringLiteral("Vorlen configurator v2")));
    }
    ASSERT_EQ(ConnectionMode, cmConfigurator);
    // The units as "Prohledat" lists them.
    UnitList.clear();
    for (const auto& [address, kind] : kBusUnits) ListUnit(address, kind);
    main->RefreshUnitList();
  }

  // The unit on the list as "Prohledat" lists it, unless it is listed already.
  static void ListUnit(int address, int kind) {
    for (const TSeznamZarizeni& entry : UnitList) {
      if (entry.ID == address) return;
    }
    TSeznamZarizeni entry = NewFoundUnit(address, kind);
    entry.DataZarizeni = NewDeviceRecord(kind);
    entry.Konfigurace.DevID = static_cast<std::uint8_t>(address);
    UnitList.push_back(std::move(entry));
  }

  void TearDown() override {
    clock->SetPumpHook(nullptr);
    windows.mainForm.reset();
    if (IsLinkOpen()) CloseLink();
    ConnectionMode = cmNone;
    UnitList.clear();
    platform::SetFtdiDriver(nullptr);
    platform::SetBluetooth(nullptr);
    CurrentCodeTable = savedTable;
    AccessPassword = savedPassword;
    AccessStatus = 0;
  }

  // The user's click on the unit's line in the main window's list.
  void ClickUnit(int address) {
    for (std::size_t line = 0; line < UnitList.size(); ++line) {
      if (UnitList[line].ID != address) continue;
      main->Vypis->setCurrentRow(static_cast<int>(line));
      main->VypisClick();
    }
  }

  // A click on the unit's line in the main window's list opens its editor.
  QWidget* OpenEditor(int address) {
    ClickUnit(address);
    QWidget* editor = EditorFor(address);
    EXPECT_TRUE(editor && editor->isVisible()) << "no editor for " << address;
    if (!editor) return nullptr;
    // The user goes on in the editor, whether or not it came up active.
    EXPECT_TRUE(GoTo(editor)) << "the editor did not come up: " << ScreenState();
    return editor;
  }

  // The user's click into `window`: on the screen the window manager makes it
  // active and puts it on top; offscreen the program is told so. False when
  // it does not become the active window.
  bool GoTo(QWidget* window) {
    if (onScreen) {
      ActivateAsTheUserDoes(window);
      return WaitUntilOnTopAndActive(window, windows.forms);
    }
    window->activateWindow();
    QCoreApplication::processEvents();
    return QApplication::activeWindow() == window;
  }

  // The stacking and the active window, the window manager's and the
  // program's, as a failed check on the screen reports them.
  std::string ScreenState() const {
    return "bottom to top: " + Names(StackedBottomToTop(windows.forms)) +
           "; active: " + Names({WindowManagersActive(windows.forms)}) +
           ", for the program: " + Names({QApplication::activeWindow()});
  }

  // The user's click on a button or a menu item of the window.
  static void Trigger(QWidget* window, const char* control) {
    if (auto* button = window->findChild<QAbstractButton*>(QString::fromUtf8(control))) {
      button->click();
    } else if (auto* item = window->findChild<QAction*>(QString::fromUtf8(control))) {
      item->trigger();
    } else {
      ADD_FAILURE() << "no control " << control;
    }
  }

  // Once the window has stood on the screen: the editor is on top and active
  // again, the window system's own view included.
  void ExpectEditorHasTheScreen(QWidget* editor) {
    if (onScreen) {
      EXPECT_TRUE(WaitUntilOnTopAndActive(editor, windows.forms)) << ScreenState();
    } else {
      QCoreApplication::processEvents();
      EXPECT_EQ(QApplication::activeWindow(), editor);
    }
  }

  bool onScreen = false;
  platform::ScopedVirtualClock clock;
  ScriptedDialogs dialogs;
  ProgramWindows windows;
  TMainForm* main = nullptr;
  CodeTableArray savedTable{};
  std::string savedPassword;
};

// The scenario's device of the description on the simulated USB.
template <typename Endpoint>
Endpoint* ScenarioDevice(const char* description) {
  auto* driver = dynamic_cast<sim::SimFtdiDriver*>(&platform::Ftdi());
  std::uint32_t count = 0;
  if (!driver || driver->CountDevices(count) != platform::kFtOk) return nullptr;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    std::uint32_t location = 0;
    if (driver->DescriptionByIndex(i, name) != platform::kFtOk || name != description ||
        driver->LocationByIndex(i, location) != platform::kFtOk) {
      continue;
    }
    sim::SimFtdiDevice* device = driver->DeviceAt(location);
    return device ? dynamic_cast<Endpoint*>(device->Endpoint()) : nullptr;
  }
  return nullptr;
}

// The scenario's "Vorlen configurator v2", with the bus and every frame it took.
inline sim::SimConfigurator* ScenarioConfigurator() {
  return ScenarioDevice<sim::SimConfigurator>("Vorlen configurator v2");
}

// The scenario's unit at `address` on the bus of its configurator.
inline sim::SimUnit* ScenarioBusUnit(std::uint8_t address) {
  sim::SimConfigurator* configurator = ScenarioConfigurator();
  return configurator ? dynamic_cast<sim::SimUnit*>(configurator->UnitAt(address)) : nullptr;
}

}  // namespace editor_windows
