// A Gatel editor's command that cannot reach its unit over the hardware
// selected says why: a door command that works says nothing either, so
// silence would read as success. The program's own windows on the `default`
// scenario, on the virtual clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <string>
#include <vector>

#include "DirectRouteFixture.h"
#include "NextDialog.h"
#include "app/NastaveniKonf2Unit.h"
#include "sim/SimConfigurator.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;

// The hardware the user picks in the main window; kNone: none at all.
enum class Hardware { kNone, kConfigurator, kGatelV1Usb, kBluetooth };

const char* HardwareEntry(Hardware hardware) {
  switch (hardware) {
    case Hardware::kConfigurator:
      return direct_route::kConfigurator;
    case Hardware::kGatelV1Usb:
      return "Pristupovy system v.1";
    case Hardware::kBluetooth:
      return "Bluetooth";
    case Hardware::kNone:
      break;
  }
  return "";
}

std::int32_t ModeOf(Hardware hardware) {
  switch (hardware) {
    case Hardware::kConfigurator:
      return cmConfigurator;
    case Hardware::kGatelV1Usb:
      return cmGatelUsb;
    case Hardware::kBluetooth:
      return cmBluetooth;
    case Hardware::kNone:
      break;
  }
  return cmNone;
}

constexpr char kCompatibleHardware[] = "Vyberte kompatibilní hardware";
constexpr char kNoAnswer[] = "Zařízení neodpovídá";

// An empty text: no box at all.
struct Box {
  std::string text;
  MsgKind kind = MsgKind::Error;
  platform::MsgButtons buttons = platform::mbAbort;
};

// One entry on one hardware, and what each of the editor's commands says
// there.
struct Route {
  const char* name;
  Hardware hardware;
  TSeznamZarizeni entry;
  std::vector<std::pair<const char*, Box>> commands;
};

TSeznamZarizeni WithACard(TSeznamZarizeni entry, const char* id) {
  TKarta card;
  card.Role = 0;
  card.TypKarty = 1;
  card.PlatnostDo = 1440;
  card.Dny = 0x7F;
  card.ID = id;
  card.Jmeno = "Host";
  entry.Karty = {card};
  return entry;
}

TSeznamZarizeni Gatel2015OnTheBus() {
  TSeznamZarizeni entry = WithACard(NewFoundUnit(12, dtGatel2015), "04112233000000");
  // A name its Bluetooth module takes.
  entry.Popis = entry.Konfigurace.KPopis = "Vstup A";
  return entry;
}
TSeznamZarizeni GatelOnTheBus() {
  return WithACard(NewFoundUnit(3, dtGatel), "0A0B0C0D0E");
}
// As the search on USB lists the unit there: address 0, or the one its
// configuration gave.
TSeznamZarizeni GatelOnUsb(std::int32_t id) {
  TSeznamZarizeni entry = WithACard(NewGatelUsbUnit(), "0A0B0C0D0E");
  entry.ID = id;
  return entry;
}

std::string Describe(const std::vector<testing_support::ShownBox>& boxes) {
  std::string text;
  for (const auto& box : boxes) {
    text += "\"" + box.text + "\" kind " + std::to_string(static_cast<int>(box.kind)) +
            " buttons " + std::to_string(static_cast<int>(box.buttons)) + "; ";
  }
  return text.empty() ? "no box" : text;
}

class UnreachableUnitTest : public direct_route::DirectRouteFixture {
 protected:
  // The user picks the hardware (again: a command before may have dropped it).
  void ChooseHardware(Hardware hardware) {
    const int wanted =
        hardware == Hardware::kNone
            ? -1
            : main->DeviceSelect->findText(QString::fromUtf8(HardwareEntry(hardware)));
    ASSERT_TRUE(hardware == Hardware::kNone || wanted >= 0) << HardwareEntry(hardware);
    if (main->DeviceSelect->currentIndex() == wanted) {
      main->DeviceSelectChange();
    } else {
      main->DeviceSelect->setCurrentIndex(wanted);
    }
    ASSERT_EQ(ConnectionMode, ModeOf(hardware));
    ASSERT_TRUE(dialogs.Boxes().empty()) << Describe(dialogs.Boxes());
  }

  // The list as a search or a list file leaves it; a click on its line opens
  // the editor, and the card in it is the grid's current row.
  QWidget* Open(const TSeznamZarizeni& entry) {
    List(entry);
    if (entry.Typ == dtGatel) {
      GatelForm->CardGrid()->Select(1, 1);
      return GatelForm;
    }
    Gatel2015Form->CardGrid()->Select(1, 1);
    return Gatel2015Form;
  }

  // Unit 3 as a search of the bus lists it, its configuration read there, so
  // that the editor's checks pass it for a write.
  TSeznamZarizeni GatelReadOnTheBus() {
    ChooseHardware(Hardware::kConfigurator);
    QWidget* editor = Open(GatelOnTheBus());
    editor->findChild<QAbstractButton*>(QStringLiteral("PrecistButton"))->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << Describe(dialogs.Boxes());
    EXPECT_EQ(UnitList[0].Konfigurace.DevID, 3);
    editor->hide();
    return UnitList[0];
  }

  void Check(const Route& route) {
    for (const auto& [command, box] : route.commands) {
      SCOPED_TRACE(std::string(route.name) + ": " + command);
      ChooseHardware(route.hardware);
      QWidget* editor = Open(route.entry);
      ASSERT_TRUE(editor->isVisible());
      auto* button = editor->findChild<QAbstractButton*>(QString::fromUtf8(command));
      ASSERT_NE(button, nullptr);
      dialogs.Clear();
      if (!box.text.empty()) dialogs.AnswerNext(ModalResult::mrAbort);
      button->click();
      EXPECT_EQ(dialogs.Boxes().size(), box.text.empty() ? 0u : 1u) << Describe(dialogs.Boxes());
      if (!dialogs.Boxes().empty()) {
        EXPECT_EQ(dialogs.Boxes()[0].text, box.text);
        EXPECT_EQ(dialogs.Boxes()[0].kind, box.kind);
        EXPECT_EQ(dialogs.Boxes()[0].buttons, box.buttons);
      }
      EXPECT_TRUE(editor->isEnabled());
      editor->hide();
      dialogs.Clear();
    }
  }

  // The configurator's settings window, shown at its first opening.
  EveryDialog<TVorlenKonfigurator2SetForm> settingsWindow{[](TVorlenKonfigurator2SetForm* window) {
    window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
  }};
};

const Box kIncompatible{kCompatibleHardware};
const Box kUsbInterface{"Chyba USB rozhraní"};

// The Gatel 2015 editor with a first-generation unit on USB selected, or no
// hardware: its unit is out of reach, and every command says so; those that
// had their own word keep it.
TEST_F(UnreachableUnitTest, TheGatel2015EditorSaysItsUnitIsOutOfReach) {
  const std::vector<std::pair<const char*, Box>> commands = {
      {"NastavitCasBtn", kIncompatible},
      {"ZjistitCasBtn", kIncompatible},
      {"SerizeniHodinBtn", kIncompatible},
      {"ChybaHodinBtn", kIncompatible},
      {"TestMainOsc", kIncompatible},
      {"TestSecOsc1", kIncompatible},
      {"OtevritDvereBtn", kIncompatible},
      {"ResetBtn", kIncompatible},
      {"ResetBtn2", kIncompatible},
      {"ExistujeButton", kIncompatible},
      {"SmazatZaznamyBtn", kIncompatible},
      {"PridatPosledniBtn", kIncompatible},
      {"NahraditBtn", kIncompatible},
      {"PingBtn", kIncompatible},
      {"ZapsatK", kIncompatible},
      {"PouzitCteckuBtn", kIncompatible},
      {"ConfigBTBnt", kIncompatible},
      {"ZapomenoutBtn", kIncompatible},
      {"PristupBtn", kIncompatible},
      // Their own words.
      {"PrecistButton", kIncompatible},
      {"PrecistKartyBtn", kIncompatible},
      {"PrecistZaznamyBtn", kIncompatible},
      {"PrecistK", {"Nekompatibilní zařízení, nelze provést"}},
      {"UnlockButton", {"Tato funkce je určena jen pro přístup do Gatel pomocí USB"}},
      {"SuperModeBtn", {"Nemáte oprávnění"}},
  };
  Check({"first-generation USB hardware", Hardware::kGatelV1Usb, Gatel2015OnTheBus(), commands});
  Check({"no hardware", Hardware::kNone, Gatel2015OnTheBus(), commands});
}

// The first-generation editor over Bluetooth, or with no hardware: the same.
TEST_F(UnreachableUnitTest, TheFirstGenerationEditorSaysItsUnitIsOutOfReach) {
  const std::vector<std::pair<const char*, Box>> overBluetooth = {
      {"PrecistButton", kIncompatible},
      {"ZapsatButton", kIncompatible},
      {"NastavitCasBtn1", kIncompatible},
      {"ZjistitCasBtn", kIncompatible},
      {"BitBtn1", kIncompatible},
      {"ExistujeButton", kIncompatible},
      {"PridatPosledniBtn", kIncompatible},
      {"NahraditBtn", kIncompatible},
      {"ZapomenoutBtn", kIncompatible},
      {"PodsvetleniBtn", kIncompatible},
      // Their own words.
      {"PrecistKartyBtn", kIncompatible},
      {"PrecistZaznamyBtn", kIncompatible},
      {"PrecistK", {"Tato funkce je určena jen pro přístup pomocí konfigurátoru Vorlen"}},
      {"ZapsatK", {"Tato funkce je určena jen pro přístup pomocí konfigurátoru Vorlen"}},
      {"BitBtn2", kUsbInterface},
      {"SmazatZaznamyBtn", kUsbInterface},
      {"SuperModeBtn", kUsbInterface},
      {"UnlockButton", kUsbInterface},
  };
  const TSeznamZarizeni entry = GatelReadOnTheBus();
  Check({"Bluetooth", Hardware::kBluetooth, entry, overBluetooth});
  // With no connection "Konec konfigurace" opens the selected hardware first,
  // and ends without a word when nothing opens.
  std::vector<std::pair<const char*, Box>> withNone = overBluetooth;
  for (auto& [command, box] : withNone) {
    if (std::string(command) == "ZapomenoutBtn") box = Box{};
  }
  Check({"no hardware", Hardware::kNone, entry, withNone});
}

// "Otevřít dveře" of a unit listed by the search on USB, with the configurator
// selected: no unit on the bus takes the command at that address. The unit
// that is there opens its door without a word.
TEST_F(UnreachableUnitTest, TheBusDoorCommandNoUnitTookSaysSo) {
  Check(
      {"USB entry, address 0", Hardware::kConfigurator, GatelOnUsb(0), {{"BitBtn1", {kNoAnswer}}}});
  Check(
      {"USB entry, address 5", Hardware::kConfigurator, GatelOnUsb(5), {{"BitBtn1", {kNoAnswer}}}});

  ChooseHardware(Hardware::kConfigurator);
  QWidget* editor = Open(GatelOnTheBus());
  const auto& sent = direct_route::Configurator().BusPackets();
  const std::size_t before = sent.size();
  editor->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->click();
  EXPECT_TRUE(dialogs.Boxes().empty()) << Describe(dialogs.Boxes());
  ASSERT_GT(sent.size(), before);
  // The short command 6 to unit 3, by hand, its sum 281 mod 256.
  EXPECT_EQ(sent[before].packet, (sim::Packet{3, 3, 255, 8, 6, 6, 0, 0x19}));
}

}  // namespace
