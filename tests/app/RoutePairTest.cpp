// The units a search found on one hardware, with another hardware chosen and
// no new search: every command of the main window and of the Gatel editors
// that talks to a unit is pressed for an entry whose unit is not on the chosen
// hardware. No unit of the scenario may change, whatever the command; where
// the program finds another unit answering on the link, its box says so. On
// its own hardware each unit still reads and writes through those commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "DirectRouteFixture.h"
#include "app/NastaveniKonf2Unit.h"
#include "comm/GatelV1Direct.h"
#include "dialogs/KvalitaBTUnit.h"
#include "gatel/v1/PodsvetleniUnit.h"
#include "sim/SimConfigurator.h"
#include "support/TempFolder.h"

namespace {

using namespace direct_route;
using platform::ModalResult;

// The units on the scenario's bus.
constexpr int kBusUnits[] = {3, 4, 12, 40, 41, 42, 43, 44, 61};

enum class Hardware { Configurator, GatelV1Usb, Gatel2015Usb, Bluetooth };

const char* Entry(Hardware hardware) {
  switch (hardware) {
    case Hardware::Configurator:
      return kConfigurator;
    case Hardware::GatelV1Usb:
      return kGatelV1;
    case Hardware::Gatel2015Usb:
      return kGatelV2;
    case Hardware::Bluetooth:
      break;
  }
  return kBluetooth;
}

std::string Name(Hardware hardware) {
  switch (hardware) {
    case Hardware::Configurator:
      return "configurator";
    case Hardware::GatelV1Usb:
      return "v1 USB";
    case Hardware::Gatel2015Usb:
      return "v2 USB";
    case Hardware::Bluetooth:
      break;
  }
  return "Bluetooth";
}

std::string OtherUnit(int found, int wanted) {
  return "Vybraný hardware je spojen s jiným zařízením (č. " + std::to_string(found) +
         ") než se zvoleným (č. " + std::to_string(wanted) +
         ").\r\nNic nebylo přečteno ani zapsáno.";
}

// ---- The commands -------------------------------------------------------------------------

enum class Window { Main, FirstGeneration, Gatel2015 };

// The direct links a command talks to its entry's unit on (the others it
// refuses, or they do not reach that kind of unit).
enum Reach : unsigned { kNone = 0, kV1Usb = 1, kV2Usb = 2, kRadio = 4 };

enum class Press {
  kClick,             // the button
  kTrigger,           // the menu item
  kCtrlRightRelease,  // the right button released over the button, Ctrl held
  kRightRelease,      // the right button released over the button
  kOnFirstCard,       // the button with the first card row selected
  kAutoIButtonTick,   // "Auto iButton" chosen, one tick of its poll, then "iButton"
  kClose,             // the window closed
};

struct Command {
  Window window;
  const char* control;  // the object name of the button or the menu item
  unsigned reach;
  Press press = Press::kClick;
};

constexpr unsigned kDirect2015 = kV2Usb | kRadio;

// Every command of the main window and of the editors that sends anything to
// a unit. The first-generation editor reaches its unit on USB (v1) only, the
// Gatel 2015 editor on USB (v2) and over Bluetooth; the rest go through the
// configurator alone.
const Command kCommands[] = {
    // Over Bluetooth they say so for an entry whose unit they do not reach.
    {Window::Main, "ZapsatBtn", kV1Usb | kV2Usb | kRadio},
    {Window::Main, "ZapsatMI", kV1Usb | kV2Usb | kRadio, Press::kTrigger},
    {Window::Main, "KonecKonfBtn", kV1Usb | kV2Usb | kRadio},
    {Window::Main, "PrecistMI", kNone, Press::kTrigger},  // the list's units read

    {Window::FirstGeneration, "PrecistButton", kV1Usb},
    {Window::FirstGeneration, "ZapsatButton", kV1Usb},
    {Window::FirstGeneration, "PrecistKartyBtn", kV1Usb},
    {Window::FirstGeneration, "ZapsatKartyBtn", kV1Usb},
    {Window::FirstGeneration, "PrecistZaznamyBtn", kV1Usb},
    {Window::FirstGeneration, "SmazatZaznamyBtn", kV1Usb},
    {Window::FirstGeneration, "ZapomenoutBtn", kV1Usb},
    {Window::FirstGeneration, "PridatPosledniBtn", kV1Usb},
    {Window::FirstGeneration, "PridatPosledni", kV1Usb, Press::kTrigger},
    {Window::FirstGeneration, "NahraditBtn", kV1Usb, Press::kOnFirstCard},
    {Window::FirstGeneration, "MenuDataAutoiButton", kNone, Press::kAutoIButtonTick},
    {Window::FirstGeneration, "NastavitCasBtn1", kV1Usb},
    {Window::FirstGeneration, "NastavitCasBtn1", kNone, Press::kCtrlRightRelease},
    {Window::FirstGeneration, "ZjistitCasBtn", kV1Usb},
    {Window::FirstGeneration, "BitBtn1", kV1Usb},  // the door
    {Window::FirstGeneration, "SuperModeBtn", kV1Usb},
    {Window::FirstGeneration, "BitBtn2", kV1Usb},  // reset
    {Window::FirstGeneration, "UnlockButton", kV1Usb},
    {Window::FirstGeneration, "PodsvetleniBtn", kV1Usb},  // its "Nastavit" pressed
    {Window::FirstGeneration, "ExistujeButton", kV1Usb},
    {Window::FirstGeneration, "HWIDButton", kNone},
    {Window::FirstGeneration, "PrecistK", kNone},
    {Window::FirstGeneration, "ZapsatK", kNone},
    {Window::FirstGeneration, "ProvestR", kNone},
    // Closed with "Auto konec konfig" ticked, the editor ends its unit's configuration.
    {Window::FirstGeneration, "", kNone, Press::kClose},

    {Window::Gatel2015, "PrecistButton", kDirect2015},
    {Window::Gatel2015, "ZapsatButton", kDirect2015},
    {Window::Gatel2015, "PrecistKartyBtn", kDirect2015},
    {Window::Gatel2015, "ZapsatKartyBtn", kDirect2015},
    {Window::Gatel2015, "PrecistZaznamyBtn", kDirect2015},
    {Window::Gatel2015, "SmazatZaznamyBtn", kDirect2015},
    {Window::Gatel2015, "ZapomenoutBtn", kDirect2015},
    {Window::Gatel2015, "PridatPosledniBtn", kDirect2015},
    {Window::Gatel2015, "PridatPosledni", kDirect2015, Press::kTrigger},
    {Window::Gatel2015, "NahraditBtn", kDirect2015, Press::kOnFirstCard},
    {Window::Gatel2015, "MenuDataAutoiButton", kNone, Press::kAutoIButtonTick},
    {Window::Gatel2015, "PristupBtn", kDirect2015},
    {Window::Gatel2015, "UnlockButton", kDirect2015},
    {Window::Gatel2015, "SuperModeBtn", kDirect2015},
    {Window::Gatel2015, "PrecistK", kDirect2015},
    {Window::Gatel2015, "ZapsatK", kDirect2015},
    {Window::Gatel2015, "ExistujeButton", kDirect2015},
    {Window::Gatel2015, "HWIDButton", kNone},
    {Window::Gatel2015, "ResetBtn", kDirect2015},
    {Window::Gatel2015, "ResetBtn2", kDirect2015},
    {Window::Gatel2015, "OtevritDvereBtn", kDirect2015},
    {Window::Gatel2015, "PouzitCteckuBtn", kDirect2015},
    {Window::Gatel2015, "PingBtn", kDirect2015},
    {Window::Gatel2015, "ConfigBTBnt", kDirect2015},
    {Window::Gatel2015, "ProvestR", kDirect2015},
    {Window::Gatel2015, "KvalitaSpojeniBtn", kDirect2015},  // one tick of its test
    {Window::Gatel2015, "ZjistitCasBtn", kDirect2015},
    {Window::Gatel2015, "ZjistitCasBtn", kDirect2015, Press::kRightRelease},
    {Window::Gatel2015, "NastavitCasBtn", kDirect2015},
    {Window::Gatel2015, "SerizeniHodinBtn", kDirect2015},
    {Window::Gatel2015, "ChybaHodinBtn", kDirect2015},
    {Window::Gatel2015, "TestMainOsc", kDirect2015},
    {Window::Gatel2015, "TestSecOsc1", kDirect2015},
    {Window::Gatel2015, "", kNone, Press::kClose},
};

std::string Name(const Command& command) {
  std::string name = command.window == Window::Main              ? "main window "
                     : command.window == Window::FirstGeneration ? "first-generation editor "
                                                                 : "Gatel 2015 editor ";
  name += command.control;
  switch (command.press) {
    case Press::kCtrlRightRelease:
      name += " (Ctrl + right button)";
      break;
    case Press::kRightRelease:
      name += " (right button)";
      break;
    case Press::kClose:
      name += "closed";
      break;
    default:
      break;
  }
  return name;
}

// ---- What a unit has been through -----------------------------------------------------------

// A unit as the test compares it: its memories, and what it keeps outside
// them that a command may change.
struct UnitState {
  std::string unit;
  sim::SimUnit* sim = nullptr;
  std::vector<Bytes> memories;
  sim::SimUnitClock clock;
  CodeTableArray codeTable{};
  std::vector<std::pair<std::string, std::string>> facts;
};

template <typename T>
std::string Str(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

UnitState StateOf(const std::string& name, sim::SimUnit& unit) {
  const sim::SimUnitClock& clock = unit.Clock();
  UnitState state{name, &unit, Memories(unit), clock, unit.CodeTable(), {}};
  const auto fact = [&](const char* what, const std::string& value) {
    state.facts.emplace_back(what, value);
  };
  fact("address", Str(int{unit.Address()}));
  fact("code table", std::string(unit.CodeTable().begin(), unit.CodeTable().end()));
  fact("clock", Str(clock.year) + "-" + Str(clock.month) + "-" + Str(clock.day) + " " +
                    Str(clock.hours) + ":" + Str(clock.minutes) + ":" + Str(clock.seconds));
  fact("resets", Str(unit.ResetCount()));
  fact("enciphered opens", Str(unit.OpenCommands().size() + unit.OpenDoorModes().size()));
  fact("code table clears", Str(unit.CodeTableClears()));
  if (const auto* gatel = dynamic_cast<const sim::SimGatel2015*>(&unit)) {
    fact("door openings", Str(gatel->DoorOpenings()));
    fact("allowed reader", Str(gatel->AllowedReader()));
    fact("erases", Str(gatel->Erases()));
    fact("card memory preparations", Str(gatel->Preparations()));
    fact("configuration ends", Str(gatel->ConfigurationEnds()));
    fact("Bluetooth set-ups", Str(gatel->BluetoothSetups()));
    fact("oscillator on output", Str(int{gatel->OscillatorOnOutput()}));
    fact("calibration", Str(gatel->CalibrationMs()));
    fact("clock error requests", Str(gatel->ClockErrorRequests()));
    fact("clock running", Str(gatel->ClockRunning()));
    fact("texts", Str(gatel->Texts().size()));
  }
  return state;
}

// The first-generation unit on USB: what its link took that changes it
// without touching its memory.
UnitState StateOfUnit5() {
  UnitState state = StateOf("unit 5", Unit5());
  const sim::SimGatelUsb& link = Unit5Link();
  for (const auto& [what, command] :
       {std::pair{"USB doors opened", kV1OpenDoor}, std::pair{"USB resets", kV1Reset},
        std::pair{"USB configuration ends", kV1EndConfig}}) {
    state.facts.emplace_back(what, Str(link.Requests(command)));
  }
  state.facts.emplace_back("USB texts", Str(link.Texts().size()));
  return state;
}

// Every unit of the scenario.
std::vector<UnitState> States() {
  std::vector<UnitState> states;
  for (int address : kBusUnits) {
    auto* unit =
        dynamic_cast<sim::SimUnit*>(Configurator().UnitAt(static_cast<std::uint8_t>(address)));
    states.push_back(StateOf("bus unit " + std::to_string(address), *unit));
  }
  states.push_back(StateOfUnit5());
  states.push_back(StateOf("unit 20", Unit20()));
  states.push_back(StateOf("unit 21", Unit21()));
  return states;
}

// What changed, one line each; empty when nothing did.
std::vector<std::string> Changes(const std::vector<UnitState>& before,
                                 const std::vector<UnitState>& after) {
  static const char* const kSpaces[] = {"EEPROM", "FLASH", "record memory"};
  std::vector<std::string> changes;
  for (std::size_t u = 0; u < before.size(); ++u) {
    const UnitState& b = before[u];
    const UnitState& a = after[u];
    for (std::size_t m = 0; m < b.memories.size(); ++m) {
      const auto [was, is] = std::mismatch(b.memories[m].begin(), b.memories[m].end(),
                                           a.memories[m].begin(), a.memories[m].end());
      if (was == b.memories[m].end() && is == a.memories[m].end()) continue;
      changes.push_back(b.unit + ": " + kSpaces[m] + " changed from byte " +
                        std::to_string(was - b.memories[m].begin()));
    }
    for (std::size_t f = 0; f < b.facts.size(); ++f) {
      if (b.facts[f].second == a.facts[f].second) continue;
      const bool text = b.facts[f].first == std::string("code table");
      changes.push_back(b.unit + ": " + b.facts[f].first +
                        (text ? " changed" : " " + b.facts[f].second + " -> " + a.facts[f].second));
    }
  }
  return changes;
}

// Every unit as `saved` holds it again: its memories, clock and code table.
void PutBack(const std::vector<UnitState>& saved) {
  for (const UnitState& state : saved) {
    state.sim->SetCodeTable(state.codeTable);
    state.sim->SetClock(state.clock);
    // In the order Memories gives them.
    const sim::MemorySpace spaces[] = {sim::MemorySpace::Eeprom, sim::MemorySpace::Flash,
                                       sim::MemorySpace::Records};
    for (std::size_t m = 0; m < state.memories.size(); ++m) {
      state.sim->Memory().Write(spaces[m], 0, state.memories[m]);
    }
    if (auto* gatel = dynamic_cast<sim::SimGatel2015*>(state.sim)) {
      gatel->TakeConfigurationFromFlash();
    }
  }
}

// ---- The fixture ----------------------------------------------------------------------------

class RouteTest : public DirectRouteFixture {
 protected:
  void SetUp() override {
    DirectRouteFixture::SetUp();
    // The program's own choice of what a search reads: the configuration too.
    main->ConfigCB->setChecked(true);
    // With the super-mode key in the working folder, as on a technician's PC.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Dir());
    std::ofstream(kSuperModeKeyFileName)
        << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
    QObject::connect(&modalWatch_, &QTimer::timeout, [this] { AnswerModalWindow(); });
    modalWatch_.start(5);
  }

  void TearDown() override {
    modalWatch_.stop();
    DirectRouteFixture::TearDown();
    std::filesystem::current_path(saved_);
  }

  // The windows the commands open: the configurator's settings are taken as
  // proposed, the backlight dialog shows the hand's distance once and sets its
  // values, the link test makes one test; any other window is closed and noted.
  void AnswerModalWindow() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible() || answering_) return;
    answering_ = true;
    if (auto* settings = qobject_cast<TVorlenKonfigurator2SetForm*>(window)) {
      settings->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    } else if (auto* backlight = qobject_cast<TPodsvetleniForm*>(window)) {
      backlight->Timer1Timer();
      backlight->NastavitBtn->click();
      backlight->BitBtn1->click();
    } else if (auto* quality = qobject_cast<TKvalitaBTForm*>(window)) {
      quality->Timer1Timer();
      quality->EndBtn->click();
    } else {
      otherWindows_.push_back(window->metaObject()->className());
      window->close();
    }
    answering_ = false;
  }

  // "Prohledat" on the hardware, as the user does it: the units it lists.
  void Search(Hardware hardware) {
    if (hardware == Hardware::Bluetooth) {
      SearchBluetooth();
      return;
    }
    Choose(Entry(hardware));
    // The 2015 unit on USB warns of its old firmware each time it is opened.
    dialogs.OnBox = [this](const testing_support::ShownBox&) {
      dialogs.AnswerNext(ModalResult::mrOK);
    };
    main->ProhledatBtn->click();
    dialogs.OnBox = nullptr;
    EXPECT_EQ(WithoutOldFirmware(dialogs.Texts()), std::vector<std::string>{});
    dialogs.Clear();
    switch (hardware) {
      case Hardware::Configurator:
        ASSERT_EQ(Lines(),
                  (std::vector<std::string>{"3 Brana sever", "4 Brana jih", "12 Vstup A",
                                            "40 Vchod A", "41 Čtečka Quibo", "42 Vchod PN512",
                                            "43 Vrátnice BT", "44 Vchod B", "61 Halvo sklad"}));
        break;
      case Hardware::GatelV1Usb:
        ASSERT_EQ(Lines(), std::vector<std::string>{"5 Brana USB"});
        break;
      case Hardware::Gatel2015Usb:
        ASSERT_EQ(Lines(), std::vector<std::string>{"20 Vstup USB"});
        break;
      case Hardware::Bluetooth:
        break;
    }
  }

  static std::vector<std::string> WithoutOldFirmware(std::vector<std::string> texts) {
    std::erase(texts, std::string(kOldFirmware));
    return texts;
  }

  int RowOf(int id) const {
    for (std::size_t i = 0; i < UnitList.size(); ++i) {
      if (UnitList[i].ID == id) return static_cast<int>(i);
    }
    ADD_FAILURE() << "unit " << id << " is not listed";
    return 0;
  }

  static QWidget* WindowOf(Window window) {
    switch (window) {
      case Window::Main:
        return MainForm;
      case Window::FirstGeneration:
        return GatelForm;
      case Window::Gatel2015:
        break;
    }
    return Gatel2015Form;
  }

  // The user presses the command; every box is answered with its most
  // cautious button (Abort, Cancel, No).
  void Do(const Command& command) {
    QWidget* window = WindowOf(command.window);
    dialogs.Clear();
    otherWindows_.clear();
    dialogs.OnBox = [this](const testing_support::ShownBox& box) {
      dialogs.AnswerNext(Cautious(box.buttons));
    };
    switch (command.press) {
      case Press::kClose:
        window->close();
        break;
      case Press::kTrigger: {
        auto* item = window->findChild<QAction*>(QString::fromUtf8(command.control));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        break;
      }
      case Press::kAutoIButtonTick: {
        auto* item = window->findChild<QAction*>(QString::fromUtf8(command.control));
        ASSERT_NE(item, nullptr);
        item->trigger();
        if (command.window == Window::FirstGeneration) {
          GatelForm->Timer1Timer();
        } else {
          Gatel2015Form->Timer1Timer();
        }
        window->findChild<QAction*>(QStringLiteral("MenuDataiButton"))->trigger();
        break;
      }
      case Press::kCtrlRightRelease:
      case Press::kRightRelease: {
        auto* button = window->findChild<QAbstractButton*>(QString::fromUtf8(command.control));
        ASSERT_NE(button, nullptr);
        const Qt::KeyboardModifiers keys =
            command.press == Press::kCtrlRightRelease ? Qt::ControlModifier : Qt::NoModifier;
        const QPointF at(2, 2);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                            Qt::RightButton, Qt::NoButton, keys);
        QApplication::sendEvent(button, &release);
        break;
      }
      case Press::kOnFirstCard: {
        TCardGrid& grid = command.window == Window::FirstGeneration ? *GatelForm->CardGrid()
                                                                    : *Gatel2015Form->CardGrid();
        ASSERT_GE(grid.RowCount(), 1);
        grid.Select(1, 1);
        [[fallthrough]];
      }
      case Press::kClick: {
        auto* button = window->findChild<QAbstractButton*>(QString::fromUtf8(command.control));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        break;
      }
    }
    dialogs.OnBox = nullptr;
  }

  static ModalResult Cautious(platform::MsgButtons buttons) {
    for (const auto& [button, answer] : {std::pair{platform::mbAbort, ModalResult::mrAbort},
                                         std::pair{platform::mbCancel, ModalResult::mrCancel},
                                         std::pair{platform::mbNo, ModalResult::mrNo},
                                         std::pair{platform::mbOK, ModalResult::mrOK},
                                         std::pair{platform::mbIgnore, ModalResult::mrIgnore}}) {
      if ((buttons & button) != 0) return answer;
    }
    return ModalResult::mrYes;
  }

  std::vector<std::string> otherWindows_;

 private:
  testing_support::TempFolder folder_{"route-pair"};
  std::filesystem::path saved_;
  QTimer modalWatch_;
  bool answering_ = false;
};

// ---- Another unit's entry on the chosen hardware ---------------------------------------------

struct Pair {
  Hardware from;  // searched on
  Hardware to;    // then chosen
  int unit;       // the entry's address: its unit is not on `to`
  // The box of the editor's commands that talk to the entry's unit on `to`:
  // another unit answers there. Empty: `to` reaches no unit for the entry,
  // or no unit of its kind, which each command tells in its own way.
  std::string editorBox;
  // The same for the main window's commands: they act for the list's first
  // entry on the first-generation unit's USB, for the selected one on the
  // Gatel 2015 unit's USB; over Bluetooth "Zapsat" for the selected one and
  // "Konec konfig." for each.
  std::string mainBox;
};

void PrintTo(const Pair& pair, std::ostream* out) {
  *out << Name(pair.from) << " -> " << Name(pair.to) << ", unit " << pair.unit;
}

constexpr char kIncompatible[] = "Vyberte kompatibilní hardware";

const Pair kPairs[] = {
    // From the configurator's list: a first-generation and a Gatel 2015 unit.
    {Hardware::Configurator, Hardware::GatelV1Usb, 3, OtherUnit(5, 3), OtherUnit(5, 3)},
    {Hardware::Configurator, Hardware::GatelV1Usb, 12, "", OtherUnit(5, 3)},
    {Hardware::Configurator, Hardware::Gatel2015Usb, 3, "", kIncompatible},
    {Hardware::Configurator, Hardware::Gatel2015Usb, 12, OtherUnit(20, 12), OtherUnit(20, 12)},
    {Hardware::Configurator, Hardware::Bluetooth, 3, "", kIncompatible},
    {Hardware::Configurator, Hardware::Bluetooth, 12, "", kIncompatible},
    // The first-generation unit on USB.
    {Hardware::GatelV1Usb, Hardware::Configurator, 5, "", ""},
    {Hardware::GatelV1Usb, Hardware::Gatel2015Usb, 5, "", kIncompatible},
    {Hardware::GatelV1Usb, Hardware::Bluetooth, 5, "", kIncompatible},
    // The Gatel 2015 unit on USB.
    {Hardware::Gatel2015Usb, Hardware::Configurator, 20, "", ""},
    {Hardware::Gatel2015Usb, Hardware::GatelV1Usb, 20, "", kIncompatible},
    {Hardware::Gatel2015Usb, Hardware::Bluetooth, 20, "", kIncompatible},
    // The Gatel 2015 unit over Bluetooth.
    {Hardware::Bluetooth, Hardware::Configurator, 21, "", ""},
    {Hardware::Bluetooth, Hardware::GatelV1Usb, 21, "", kIncompatible},
    {Hardware::Bluetooth, Hardware::Gatel2015Usb, 21, OtherUnit(20, 21), OtherUnit(20, 21)},
};

unsigned ReachOf(Hardware hardware) {
  switch (hardware) {
    case Hardware::GatelV1Usb:
      return kV1Usb;
    case Hardware::Gatel2015Usb:
      return kV2Usb;
    case Hardware::Bluetooth:
      return kRadio;
    case Hardware::Configurator:
      break;
  }
  return kNone;
}

// With "Auto konec konfig" ticked too: a command then also ends the unit's
// configuration.
class RoutePairTest : public RouteTest,
                      public ::testing::WithParamInterface<std::tuple<Pair, bool>> {};

TEST_P(RoutePairTest, NoCommandChangesAUnitThatIsNotTheEntrys) {
  const auto& [pair, autoEnd] = GetParam();
  main->AutoKonecCB->setChecked(autoEnd);
  ASSERT_NO_FATAL_FAILURE(Search(pair.from));
  const std::vector<TSeznamZarizeni> searched = UnitList;
  const int row = RowOf(pair.unit);
  const Window editor = UnitList[row].Typ == dtGatel ? Window::FirstGeneration : Window::Gatel2015;
  Choose(Entry(pair.to));
  const std::vector<UnitState> chosen = States();

  for (const Command& command : kCommands) {
    if (command.window != Window::Main && command.window != editor) continue;
    SCOPED_TRACE(Name(command));
    // The list as the search left it, the entry's line clicked.
    UnitList = searched;
    main->RefreshUnitList();
    OpenLine(row);
    const std::vector<UnitState> before = States();

    Do(command);

    const std::vector<std::string> changes = Changes(before, States());
    EXPECT_EQ(changes, std::vector<std::string>{});
    // The next command meets the units as they were.
    if (!changes.empty()) PutBack(chosen);
    const std::string& box = command.window == Window::Main ? pair.mainBox : pair.editorBox;
    if ((command.reach & ReachOf(pair.to)) != 0 && !box.empty()) {
      EXPECT_EQ(WithoutOldFirmware(dialogs.Texts()), std::vector<std::string>{box});
    }
    EXPECT_EQ(otherWindows_, std::vector<std::string>{});
  }
}

std::string PairName(const ::testing::TestParamInfo<std::tuple<Pair, bool>>& info) {
  const auto& [pair, autoEnd] = info.param;
  std::string name = Name(pair.from) + " to " + Name(pair.to) + " unit " +
                     std::to_string(pair.unit) + (autoEnd ? " auto end" : "");
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(AfterASearch, RoutePairTest,
                         ::testing::Combine(::testing::ValuesIn(kPairs), ::testing::Bool()),
                         PairName);

// ---- Each unit on its own hardware -----------------------------------------------------------

struct Own {
  Hardware hardware;
  int unit;
  std::string card;  // a card the unit holds, by its owner's name
  // Where the unit keeps its master-mode time ("MasterModeEdit").
  sim::MemorySpace space;
  std::size_t masterAt;
  bool mainWrites;                     // "Zapsat" of the main window writes over this hardware
  std::vector<std::string> mainBoxes;  // what its run over the whole list says
};

void PrintTo(const Own& own, std::ostream* out) {
  *out << "unit " << own.unit << " on " << Name(own.hardware);
}

// The first generation's configuration is EEPROM 0-47, the Gatel 2015 unit's
// block FLASH 256-449.
const Own kOwn[] = {
    // The configurator's list holds the PN512 reader, whose write is not done.
    {Hardware::Configurator,
     3,
     "Petr",
     sim::MemorySpace::Eeprom,
     12,
     true,
     {"Není naprogramováno, dodělat!"}},
    {Hardware::Configurator,
     12,
     "Petr Dvořák",
     sim::MemorySpace::Flash,
     265,
     true,
     {"Není naprogramováno, dodělat!"}},
    {Hardware::GatelV1Usb, 5, "Petr", sim::MemorySpace::Eeprom, 12, true, {}},
    {Hardware::Gatel2015Usb, 20, "Petr Dvořák", sim::MemorySpace::Flash, 265, true, {}},
    // "Zapsat" writes nothing over Bluetooth.
    {Hardware::Bluetooth, 21, "Petr Dvořák", sim::MemorySpace::Flash, 265, false, {}},
};

class OwnRouteTest : public RouteTest, public ::testing::WithParamInterface<Own> {
 protected:
  static sim::SimUnit& UnitOf(int address) {
    switch (address) {
      case 5:
        return Unit5();
      case 20:
        return Unit20();
      case 21:
        return Unit21();
      default:
        break;
    }
    return dynamic_cast<sim::SimUnit&>(*Configurator().UnitAt(static_cast<std::uint8_t>(address)));
  }

  // The text somewhere in the unit's memories.
  static bool UnitHolds(int address, const std::string& text) {
    for (const Bytes& memory : Memories(UnitOf(address))) {
      if (Holds(memory, text)) return true;
    }
    return false;
  }

  static std::uint8_t MasterMinutes(const Own& own) {
    return UnitOf(own.unit).Memory().Bytes(own.space).at(own.masterAt);
  }

  // The user presses the button; the boxes it showed but the old-firmware notice.
  std::vector<std::string> Press(QWidget* window, const char* button) {
    dialogs.Clear();
    dialogs.OnBox = [this](const testing_support::ShownBox& box) {
      dialogs.AnswerNext(Cautious(box.buttons));
    };
    Click(window, button);
    dialogs.OnBox = nullptr;
    return WithoutOldFirmware(dialogs.Texts());
  }
};

TEST_P(OwnRouteTest, TheUnitSearchedOnTheHardwareIsReadAndWrittenThere) {
  const Own& own = GetParam();
  ASSERT_NO_FATAL_FAILURE(Search(own.hardware));
  const int row = RowOf(own.unit);
  OpenLine(row);
  const bool firstGeneration = UnitList[row].Typ == dtGatel;
  QWidget* editor = firstGeneration ? static_cast<QWidget*>(GatelForm) : Gatel2015Form;
  ASSERT_TRUE(editor->isVisible());
  TCardGrid& grid = firstGeneration ? *GatelForm->CardGrid() : *Gatel2015Form->CardGrid();
  auto* masterMode = editor->findChild<QLineEdit*>(QStringLiteral("MasterModeEdit"));

  // The configuration: a value changed in the unit behind the program's back
  // is read, the one typed is written.
  UnitOf(own.unit).Memory().Write(own.space, static_cast<std::uint32_t>(own.masterAt),
                                  std::vector<std::uint8_t>{42});
  EXPECT_EQ(Press(editor, "PrecistButton"), std::vector<std::string>{});
  EXPECT_EQ(masterMode->text().toStdString(), "42");
  masterMode->setText(QStringLiteral("17"));
  if (!firstGeneration) {
    // The user keeps the unit open to configuration over Bluetooth.
    editor->findChild<QCheckBox*>(QStringLiteral("EnableBluetoothCB"))->setChecked(true);
    editor->findChild<QCheckBox*>(QStringLiteral("EnableBTConfigCB"))->setChecked(true);
  }
  EXPECT_EQ(Press(editor, "ZapsatButton"), std::vector<std::string>{});
  EXPECT_EQ(MasterMinutes(own), 17);

  // The cards: a name written, then a read puts the unit's back over another.
  EXPECT_EQ(Press(editor, "PrecistKartyBtn"), std::vector<std::string>{});
  Rename(grid, own.card, "Pavel Nový");
  EXPECT_EQ(Press(editor, "ZapsatKartyBtn"), std::vector<std::string>{});
  EXPECT_TRUE(UnitHolds(own.unit, "Pavel Nový"));
  Rename(grid, "Pavel Nový", "Karel");
  EXPECT_EQ(Press(editor, "PrecistKartyBtn"), std::vector<std::string>{});
  const std::vector<std::string> names = Names(grid);
  EXPECT_NE(std::find(names.begin(), names.end(), "Pavel Nový"), names.end())
      << ::testing::PrintToString(names);

  if (!own.mainWrites) return;
  // The main window's "Zapsat" writes what the editor confirmed into the entry.
  Rename(grid, "Pavel Nový", "Karel Hlavní");
  Click(editor, "PotvrditBtn");
  masterMode->setText(QStringLiteral("23"));
  Click(editor, "PotvrditCfgBtn");
  main->Vypis->setCurrentRow(row);
  EXPECT_EQ(Press(main, "ZapsatBtn"), own.mainBoxes);
  EXPECT_TRUE(UnitHolds(own.unit, "Karel Hlavní"));
  EXPECT_EQ(MasterMinutes(own), 23);
}

std::string OwnName(const ::testing::TestParamInfo<Own>& info) {
  std::string name = "unit " + std::to_string(info.param.unit) + " on " + Name(info.param.hardware);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(OnItsHardware, OwnRouteTest, ::testing::ValuesIn(kOwn), OwnName);

}  // namespace

namespace {

// ---- A refused write, again and again --------------------------------------------------------

// As a user tried it: the configurator's list, "Pristupovy system v.1" chosen
// without a search (unit 5 there, the list's first entry unit 3), "Zapsat",
// the list's read that the hardware refuses, then "Zapsat", the editor opened
// and closed, "Konec konfig."... Each press of "Zapsat" and "Konec konfig."
// says why nothing is written, whether the boxes before were closed by their
// button or otherwise, and whether unit 5 tells its address or not.
TEST_F(RouteTest, EveryRefusedWriteAfterTheListsRefusedReadSaysWhy) {
  struct Case {
    const char* what;
    ModalResult answer;  // how each box is closed
    bool tells;          // unit 5 tells its address
  };
  const Case cases[] = {
      {"closed by the button", ModalResult::mrAbort, true},
      {"closed otherwise", ModalResult::mrNone, true},
      {"closed otherwise, unit 5 silent", ModalResult::mrNone, false},
  };
  constexpr char kNotConfigurator[] =
      "Vybraný hardware není konfigurátor Vorlen.\r\nVyberte konfigurátor Vorlen.";
  main->AutoKonecCB->setChecked(true);
  ASSERT_NO_FATAL_FAILURE(Search(Hardware::Configurator));
  const std::vector<TSeznamZarizeni> searched = UnitList;
  Choose(kGatelV1);
  const std::vector<UnitState> chosen = States();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.tells) Unit5Link().SetFault(kV1ReadConfig, sim::SimGatelUsb::Fault::Silent, 1, 0);
    const std::string refused = c.tells ? OtherUnit(5, 3) : std::string("Zařízení neodpovídá");
    dialogs.OnBox = [&](const testing_support::ShownBox&) { dialogs.AnswerNext(c.answer); };
    const auto press = [&](const char* step, const std::function<void()>& action,
                           const std::vector<std::string>& boxes) {
      SCOPED_TRACE(step);
      dialogs.Clear();
      action();
      EXPECT_EQ(dialogs.Texts(), boxes);
    };
    const auto zapsat = [&] { main->ZapsatBtn->click(); };
    press("Zapsat", zapsat, {refused});
    press("the list's read",
          [&] { main->findChild<QAction*>(QStringLiteral("PrecistMI"))->trigger(); },
          {kNotConfigurator});
    press("Zapsat after the read", zapsat, {refused});
    press("Zapsat again", zapsat, {refused});
    press("Konec konfig.", [&] { main->KonecKonfBtn->click(); }, {refused});
    OpenLine(0);
    dialogs.Clear();
    GatelForm->close();
    press("Zapsat after the editor closed", zapsat, {refused});
    press("Konec konfig. after the editor closed", [&] { main->KonecKonfBtn->click(); },
          {refused});
    dialogs.OnBox = nullptr;
    EXPECT_EQ(Changes(chosen, States()), std::vector<std::string>{});
    UnitList = searched;
    main->RefreshUnitList();
  }
}

}  // namespace
