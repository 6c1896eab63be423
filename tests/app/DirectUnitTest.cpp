// A Gatel unit alone on its direct link (USB, Bluetooth) takes every packet as
// its own, whatever address it carries: an editor open when the hardware is
// switched must not read another unit into its window, nor write into it.
// The program's own windows on the `default` scenario, on the virtual clock.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DirectRouteFixture.h"
#include "comm/Gatel2015Commands.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "editing/DirectUnit.h"

namespace {

using namespace direct_route;
using platform::ModalResult;

// Unit 20 answers on the link where unit 21 was chosen.
constexpr char kUnit20NotUnit21[] =
    "Vybraný hardware je spojen s jiným zařízením (č. 20) než se zvoleným (č. 21).\r\n"
    "Nic nebylo přečteno ani zapsáno.";

enum class Route { FirstGenerationUsb, Gatel2015Usb, Gatel2015Bluetooth };

const char* RouteName(Route route) {
  switch (route) {
    case Route::FirstGenerationUsb:
      return "first generation on USB";
    case Route::Gatel2015Usb:
      return "Gatel 2015 on USB";
    case Route::Gatel2015Bluetooth:
      return "Gatel 2015 over Bluetooth";
  }
  return "";
}

TKarta Card(int role, std::string id, std::string name) {
  TKarta card;
  card.Role = role;
  card.TypKarty = 1;
  card.PlatnostOd = 0;
  card.PlatnostDo = 1440;
  card.Dny = 0x7F;
  card.ID = std::move(id);
  card.Jmeno = std::move(name);
  return card;
}

// A card record of a Gatel 2015 unit, laid out by hand: role 0, every day,
// 0:00 to 24:00, type 1, seven ID bytes, two option bytes, the name filled up
// with FF.
sim::SimGatel2015::Record Card2015Record(const std::string& name) {
  sim::SimGatel2015::Record record;
  record.fill(0xFF);
  const std::uint8_t head[] = {0x00, 0x7F, 0x00, 0x00, 0xA0, 0x05, 0x01, 0x04,
                               0x11, 0x22, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::copy(std::begin(head), std::end(head), record.begin());
  std::copy(name.begin(), name.end(), record.begin() + 16);
  return record;
}

// A card as a failure shows it: every field.
std::string Text(const CardRow& row) {
  return row.role + "|" + row.type + "|" + row.from + "|" + row.to + "|" + row.days + "|" +
         row.name + "|" + row.id;
}
std::string Text(const TKarta& card) {
  return std::to_string(card.Role) + "|" + std::to_string(card.TypKarty) + "|" +
         std::to_string(card.PlatnostOd) + "|" + std::to_string(card.PlatnostDo) + "|" +
         std::to_string(card.Dny) + "|" + card.Jmeno + "|" + card.ID;
}
template <typename T>
std::vector<std::string> Texts(const std::vector<T>& items) {
  std::vector<std::string> texts;
  for (const T& item : items) texts.push_back(Text(item));
  return texts;
}

class DirectUnitTest : public DirectRouteFixture {
 protected:
  // The user comes to the route's unit: over Bluetooth a search teaches the
  // program its radio, elsewhere the hardware is chosen.
  void Reach(Route route, const char* hardware) {
    if (route == Route::Gatel2015Bluetooth) {
      SearchBluetooth();
    } else {
      Choose(hardware);
    }
  }
  static QWidget* Editor(Route route) {
    if (route == Route::FirstGenerationUsb) return GatelForm;
    return Gatel2015Form;
  }
  static TCardGrid& Grid(Route route) {
    if (route == Route::FirstGenerationUsb) return *GatelForm->CardGrid();
    return *Gatel2015Form->CardGrid();
  }
  static sim::SimUnit& UnitOn(Route route) {
    switch (route) {
      case Route::FirstGenerationUsb:
        return Unit5();
      case Route::Gatel2015Usb:
        return Unit20();
      case Route::Gatel2015Bluetooth:
        break;
    }
    return Unit21();
  }
};

// As a user tried it: unit 21's editor, opened after a Bluetooth search, with
// the hardware switched to the 2015 unit on USB (unit 20) and no new search.
TEST_F(DirectUnitTest, Unit21sEditorOnTheUsbLinkOfUnit20ReadsAndWritesNothing) {
  SearchBluetooth();
  OpenFirstLine();
  ASSERT_TRUE(Gatel2015Form->isVisible());
  const std::vector<std::string> listed = Texts(UnitList[0].Karty);
  const std::vector<std::string> shown = Texts(Grid(Route::Gatel2015Usb).Rows());
  ASSERT_EQ(Names(Grid(Route::Gatel2015Usb)),
            (std::vector<std::string>{"Správce", "Jana Nováková", "Petr Dvořák"}));
  // Unit 20 holds a card unit 21 does not, so that a read of it would show.
  std::vector<sim::SimGatel2015::Record> cards20 = Unit20().Cards();
  cards20.push_back(Card2015Record("Karel Cizí"));
  ASSERT_TRUE(Unit20().SetCards(cards20));
  Choose(kGatelV2);
  ASSERT_EQ(ConnectionMode, cmGatel2015Usb);
  const std::vector<Bytes> memory20 = Memories(Unit20());
  const std::vector<Bytes> memory21 = Memories(Unit21());

  dialogs.AnswerNext(ModalResult::mrAbort);
  Click(Gatel2015Form, "PrecistKartyBtn");
  ExpectTheOtherUnitBox(kUnit20NotUnit21);
  EXPECT_EQ(Texts(Grid(Route::Gatel2015Usb).Rows()), shown);
  EXPECT_EQ(Texts(UnitList[0].Karty), listed);

  Rename(Grid(Route::Gatel2015Usb), "Petr Dvořák", "Pavel Nový");
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click(Gatel2015Form, "ZapsatKartyBtn");
  ExpectTheOtherUnitBox(kUnit20NotUnit21);
  EXPECT_TRUE(Memories(Unit20()) == memory20) << "unit 20 was written";
  EXPECT_TRUE(Holds(Unit20().Memory().Bytes(sim::MemorySpace::Flash), "Petr Dvořák"));
  EXPECT_TRUE(Memories(Unit21()) == memory21);
  // The editor and the list stay as they were.
  EXPECT_TRUE(Gatel2015Form->isVisible());
  EXPECT_EQ(Lines(), std::vector<std::string>{"00:12:F3:A1:B2:C3 Vstup Bluetooth"});
}

// On each direct route an editor of a unit with another address reads nothing
// into its window and writes nothing into the unit, with one box; the editor
// of the unit on the link reads and writes it as before.
TEST_F(DirectUnitTest, AnEditorWorksOnlyWithItsOwnUnitOnEachDirectRoute) {
  struct Case {
    Route route;
    const char* hardware;
    std::function<TSeznamZarizeni()> other;
    std::function<TSeznamZarizeni()> own;
    const char* renamed;  // a card of the unit, as the own read shows it
    const char* otherUnitBox;
  };
  const Case cases[] = {
      {Route::FirstGenerationUsb, kGatelV1,
       [] {
         // Listed by a search of the bus, its cards read there.
         TSeznamZarizeni entry = NewFoundUnit(3, dtGatel);
         entry.Karty = {Card(0, "0A0B0C0D0E", "Host")};
         return entry;
       },
       [] {
         // As the search on USB lists it with its configuration read.
         TSeznamZarizeni entry = NewGatelUsbUnit();
         entry.ID = 5;
         return entry;
       },
       "Petr",
       "Vybraný hardware je spojen s jiným zařízením (č. 5) než se zvoleným (č. 3).\r\n"
       "Nic nebylo přečteno ani zapsáno."},
      {Route::Gatel2015Usb, kGatelV2,
       [] {
         TSeznamZarizeni entry = NewFoundUnit(12, dtGatel2015);
         entry.Karty = {Card(0, "04112233000000", "Host")};
         return entry;
       },
       [] { return NewGatel2015UsbUnit(20, "Vstup USB"); }, "Petr Dvořák",
       "Vybraný hardware je spojen s jiným zařízením (č. 20) než se zvoleným (č. 12).\r\n"
       "Nic nebylo přečteno ani zapsáno."},
      {Route::Gatel2015Bluetooth, kBluetooth,
       [] {
         // From a list file: the unit at this radio had address 22 then.
         TSeznamZarizeni entry = NewBluetoothUnit(22, kRadioOf21, "Vstup B");
         entry.Karty = {Card(0, "04112233000000", "Host")};
         return entry;
       },
       [] { return NewBluetoothUnit(21, kRadioOf21, "Vstup Bluetooth"); }, "Petr Dvořák",
       "Vybraný hardware je spojen s jiným zařízením (č. 21) než se zvoleným (č. 22).\r\n"
       "Nic nebylo přečteno ani zapsáno."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RouteName(c.route));
    Reach(c.route, c.hardware);
    sim::SimUnit& unit = UnitOn(c.route);
    TCardGrid& grid = Grid(c.route);

    {
      SCOPED_TRACE("another unit's editor");
      const TSeznamZarizeni entry = c.other();
      List(entry);
      ASSERT_TRUE(Editor(c.route)->isVisible());
      const std::vector<std::string> shown = Texts(grid.Rows());
      ASSERT_EQ(shown.size(), 1u);
      const std::vector<Bytes> before = Memories(unit);

      dialogs.AnswerNext(ModalResult::mrAbort);
      Click(Editor(c.route), "PrecistKartyBtn");
      ExpectTheOtherUnitBox(c.otherUnitBox);
      EXPECT_EQ(Texts(grid.Rows()), shown);
      EXPECT_EQ(Texts(UnitList[0].Karty), Texts(entry.Karty));

      // The write from the entry's own list, whatever the read left.
      List(entry);
      dialogs.Clear();
      dialogs.AnswerNext(ModalResult::mrAbort);
      Click(Editor(c.route), "ZapsatKartyBtn");
      ExpectTheOtherUnitBox(c.otherUnitBox);
      EXPECT_TRUE(Memories(unit) == before) << "the unit on the link was written";
      dialogs.Clear();
    }
    {
      SCOPED_TRACE("its own editor");
      List(c.own());
      Click(Editor(c.route), "PrecistKartyBtn");
      EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
      const std::vector<std::string> names = Names(grid);
      EXPECT_TRUE(std::find(names.begin(), names.end(), c.renamed) != names.end())
          << ::testing::PrintToString(names);

      Rename(grid, c.renamed, "Pavel Nový");
      Click(Editor(c.route), "ZapsatKartyBtn");
      EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
      EXPECT_TRUE(Holds(unit.Memory().Bytes(sim::MemorySpace::Flash), "Pavel Nový"));
      dialogs.Clear();
    }
    Editor(c.route)->hide();
  }
}

}  // namespace

namespace {

// Unit 20 renumbered by its own editor's configuration write is still the
// entry's unit: the end of configuration right after the write and the next
// command reach it at its new address, asking nothing.
TEST_F(DirectUnitTest, AUnitRenumberedByItsOwnWriteIsStillItsEntrysUnit) {
  Choose(kGatelV2);
  main->ConfigCB->setChecked(true);
  main->AutoKonecCB->setChecked(true);
  dialogs.AnswerNext(ModalResult::mrOK);
  main->ProhledatBtn->click();
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{kOldFirmware});
  dialogs.Clear();
  ASSERT_EQ(Lines(), std::vector<std::string>{"20 Vstup USB"});
  OpenFirstLine();
  ASSERT_TRUE(Gatel2015Form->isVisible());

  Gatel2015Form->findChild<QLineEdit*>(QStringLiteral("DevIDEdit"))->setText(QStringLiteral("22"));
  const unsigned endsBefore = Unit20().ConfigurationEnds();
  Click(Gatel2015Form, "ZapsatButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Unit20().Address(), 22);
  EXPECT_EQ(Unit20().ConfigurationEnds(), endsBefore + 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"22 Vstup USB"});

  Click(Gatel2015Form, "PrecistKartyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Names(Grid(Route::Gatel2015Usb)),
            (std::vector<std::string>{"Správce", "Jana Nováková", "Petr Dvořák"}));
}

}  // namespace

namespace {

// A unit on a direct link that does not tell its address is not known to be
// the entry's: each command that would talk to it says so with one box, and
// writes nothing, rather than starting a run whose every request the link's
// gate refuses without a word.
TEST_F(DirectUnitTest, AUnitThatDoesNotTellItsAddressIsToldWithABox) {
  struct Case {
    Route route;
    const char* hardware;
    std::function<TSeznamZarizeni()> entry;
    std::function<void()> silence;  // the unit stops answering who it is
    std::vector<std::pair<const char*, const char*>> commands;  // window, button
  };
  const Case cases[] = {
      {Route::FirstGenerationUsb, kGatelV1,
       [] {
         // As the search on USB lists it with its configuration read.
         TSeznamZarizeni entry = NewGatelUsbUnit();
         entry.ID = 5;
         return entry;
       },
       [] { Unit5Link().SetFault(kV1ReadConfig, sim::SimGatelUsb::Fault::Silent, 1, 0); },
       {{"main", "ZapsatBtn"},
        {"main", "KonecKonfBtn"},
        {"editor", "ZapsatKartyBtn"},
        {"editor", "BitBtn1"},  // the door, which answers nothing
        {"editor", "ZapomenoutBtn"}}},
      {Route::Gatel2015Usb, kGatelV2, [] { return NewGatel2015UsbUnit(20, "Vstup USB"); },
       [] { Unit20().SilenceCommand(kCmdDescription); },
       {{"main", "ZapsatBtn"},
        {"main", "KonecKonfBtn"},
        {"editor", "ZapsatKartyBtn"},
        {"editor", "OtevritDvereBtn"},
        {"editor", "ZapomenoutBtn"}}},
      {Route::Gatel2015Bluetooth, kBluetooth,
       [] { return NewBluetoothUnit(21, kRadioOf21, "Vstup Bluetooth"); },
       [] { Unit21().SilenceCommand(kCmdDescription); },
       {{"main", "KonecKonfBtn"},
        {"editor", "ZapsatKartyBtn"},
        {"editor", "OtevritDvereBtn"},
        {"editor", "ZapomenoutBtn"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RouteName(c.route));
    Reach(c.route, c.hardware);
    main->AutoKonecCB->setChecked(true);
    c.silence();
    sim::SimUnit& unit = UnitOn(c.route);
    for (const auto& [window, button] : c.commands) {
      SCOPED_TRACE(std::string(window) + " " + button);
      List(c.entry());
      ASSERT_TRUE(Editor(c.route)->isVisible());
      const std::vector<Bytes> before = Memories(unit);
      const unsigned doors = c.route == Route::FirstGenerationUsb
                                 ? Unit5Link().Requests(kV1OpenDoor)
                                 : dynamic_cast<sim::SimGatel2015&>(unit).DoorOpenings();
      dialogs.Clear();
      dialogs.OnBox = [this](const testing_support::ShownBox&) {
        dialogs.AnswerNext(ModalResult::mrAbort);
      };
      Click(std::string(window) == "main" ? static_cast<QWidget*>(main) : Editor(c.route),
            button);
      dialogs.OnBox = nullptr;
      // The main window opens the 2015 unit's USB anew, with its old-firmware notice.
      std::vector<std::string> texts = dialogs.Texts();
      std::erase(texts, std::string(kOldFirmware));
      EXPECT_EQ(texts, std::vector<std::string>{kMsgUnitDoesNotAnswer});
      EXPECT_TRUE(Memories(unit) == before) << "the unit was written";
      EXPECT_EQ(c.route == Route::FirstGenerationUsb
                    ? Unit5Link().Requests(kV1OpenDoor)
                    : dynamic_cast<sim::SimGatel2015&>(unit).DoorOpenings(),
                doors);
      dialogs.Clear();
    }
    Editor(c.route)->hide();
  }
}

// What the gate refuses after the head let the command go (the link opened
// anew, and the unit's answer to who it is lost) ends the command with a box,
// unless the command has said a word of its own; a poll's tick shows none.
TEST_F(DirectUnitTest, ARequestTheGateRefusesAfterTheHeadEndsTheCommandWithABox) {
  struct Case {
    const char* what;
    bool lost;                          // the unit's answer to the question is lost
    OtherUnit other;                    // the head tells, or keeps quiet
    const char* ownBox;                 // the command's own box, if any
    std::vector<std::string> expected;  // the boxes
  };
  const Case cases[] = {
      {"the answer lost", true, OtherUnit::kTell, nullptr, {kMsgUnitDoesNotAnswer}},
      {"the answer lost, the command's own box", true, OtherUnit::kTell,
       "Chyba při zápisu karet", {"Chyba při zápisu karet"}},
      {"the answer lost, a poll's tick", true, OtherUnit::kQuiet, nullptr, {}},
      {"the unit answering", false, OtherUnit::kTell, nullptr, {}},
  };
  Choose(kGatelV2);
  UnitList = {NewGatel2015UsbUnit(20, "Vstup USB")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned ends = Unit20().ConfigurationEnds();
    dialogs.Clear();
    {
      const DirectUnit unit(0, nullptr, c.other);
      ASSERT_TRUE(unit);
      if (c.lost) Unit20().SetLinkFault(sim::SimGatel2015::LinkFault::NoAnswer, 1);
      CloseLink();
      ASSERT_EQ(OpenLink(cmGatel2015Usb, kGatelV2Location), 0u);
      // The end of configuration, which the unit does not answer.
      SendCommandNoAnswer(20, kBusCmdAccess, 0);
      EXPECT_EQ(Unit20().ConfigurationEnds(), ends + (c.lost ? 0u : 1u));
      if (c.ownBox) {
        dialogs.AnswerNext(ModalResult::mrAbort);
        platform::ShowError(c.ownBox);
      } else if (!c.expected.empty()) {
        dialogs.AnswerNext(ModalResult::mrAbort);
      }
    }
    EXPECT_EQ(dialogs.Texts(), c.expected);
  }
}

}  // namespace
