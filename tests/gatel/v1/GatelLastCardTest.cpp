// The last presented card in the first-generation editor: the sources of
// "Data z konfigurátoru", "Přidat poslední", "Nahradit" and the Auto iButton
// timer, against the simulated configurator, unit on USB and USB reader.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "GatelEditorFixture.h"
#include "app/ProgressUnit.h"
#include "comm/ConfiguratorProtocol.h"
#include "gatel/shared/LastCard.h"
#include "platform/QtDialogs.h"
#include "sim/SimCardReaders.h"

namespace {

using GridRows = std::vector<std::vector<std::string>>;
using platform::ModalResult;

// Presented with kind 0 this id is listed as a "Karta" with the id "0A1B2C3D4E", each byte written
// as two upper-case hex digits in order.
const std::vector<std::uint8_t> kCardId = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
// Presented with kind 2 on a unit, or paired with 64 on the configurator, this id is listed as an
// "iButton" with the id "123456789ABC".
const std::vector<std::uint8_t> kIButtonId = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

// 3 April 2024, 9:05:07.
platform::TDateTime AprilMorning() {
  // The optional is dereferenced without a check. First-generation owner names built from this
  // time read "I 3.4 9:5.7", with no leading zeros.
  return *platform::TryEncodeDateTime(2024, 4, 3, 9, 5, 7, 0);
}

// Adds the USB RFID reader to the simulated FTDI bus and fixes the editor's clock, so that every
// owner name in these tests is predictable.
class GatelLastCardTest : public GatelEditorTest {
 protected:
  void SetUp() override {
    GatelEditorTest::SetUp();
    ftdi->AddDevice(sim::kUsbRfidReaderDescription, 0x13, rfid);
    form->DeviceListTimerTimer();
    // From here on the editor's current time is always AprilMorning, so a card added from a unit
    // gets "I 3.4 9:5.7" and one added from the reader gets "U 3.4 9:5.7".
    form->CurrentTime = AprilMorning;
  }
  // Picks the reader as the hardware and shows a found unit 3. It returns what Show returns.
  int ShowRfidReader() {
    Select(sim::kUsbRfidReaderDescription, cmRfidReader);
    return Show(NewFoundUnit(3, dtGatel));
  }
  // Writes the role into the first column, the name into the sixth and the id into the seventh,
  // and then calls UpdateCount. Rows("KartySG") reads these back as {role, id, name}.
  void AddRow(const std::string& role, const std::string& id, const std::string& name) {
    Grid().AppendRow({role, "", "", "", "", name, id});
    Grid().UpdateCount();
  }
  // Bus packets of short command 14 and configurator card queries so far.
  std::size_t LastCardRequests() const {
    std::size_t n = configurator->FramesReceived(kFrameLastCard);
    // The bool adds 1 for each short command equal to kShortCmdLastCard and 0 for any other.
    for (const auto& command : plain->ShortCommands()) n += command.command == kShortCmdLastCard;
    return n;
  }

  // The fixture keeps this pointer after SetUp hands it to the FTDI bus, so tests can drive the
  // reader directly.
  std::shared_ptr<sim::SimUsbRfidReader> rfid = std::make_shared<sim::SimUsbRfidReader>();
};

// Choosing Auto iButton starts Timer1. Each unit command must switch the source back to iButton
// and stop the timer.
TEST_F(GatelLastCardTest, UnitCommandsLeaveAutoIButtonFirst) {
  ShowBusUnit(3, "Brana sever");
  // In this order the configuration written is the one just read.
  for (const char* button : {"PrecistButton", "ZapsatButton", "PrecistKartyBtn", "ZapsatKartyBtn",
                             "PrecistZaznamyBtn"}) {
    // Re-triggered on each pass because the previous button turned Auto iButton off.
    editor->MenuDataAutoiButton->trigger();
    ASSERT_TRUE(editor->Timer1->isActive());
    Click(button);
    EXPECT_TRUE(editor->MenuDataiButton->isChecked()) << button;
    EXPECT_FALSE(editor->Timer1->isActive()) << button;
  }
}

// Table-driven. Each case picks one source, clicks "PridatPosledniBtn", and then checks the grid
// rows and the single expected box, or that no box appeared.
TEST_F(GatelLastCardTest, EachSourceAddsItsCardOrSaysWhyNot) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    GridRows rows;
    std::string message;
  };
  const Case cases[] = {
      {"unit on the bus, a card",
       [this] {
         ShowBusUnit(3, "Brana sever");
         plain->PresentCard(0, kCardId);
       },
       {{"Karta", "0A1B2C3D4E", "I 3.4 9:5.7"}}, ""},
      {"enciphered unit, an iButton",
       [this] {
         ShowBusUnit(4, "Brana jih");
         coded->PresentCard(2, kIButtonId);
       },
       {{"iButton", "123456789ABC", "I 3.4 9:5.7"}}, ""},
      {"unit on the bus, no card yet", [this] { ShowBusUnit(3, "Brana sever"); }, {},
       kMsgNoCardYet},
      {"unit on the bus, a refused answer",
       [this] {
         ShowBusUnit(3, "Brana sever");
         plain->PresentCard(0, kCardId);
         // The card is presented, but the unit's answer status is 1, so nothing is listed and the
         // user gets kMsgCardNotAdded.
         plain->SetLastCardStatus(1);
       },
       {}, kMsgCardNotAdded},
      {"unit on the bus, silent",
       [this] {
         ShowBusUnit(3, "Brana sever");
         // A unit that never answers command 14 gets the same message as a refused answer.
         plain->SilenceShortCommand(kShortCmdLastCard);
       },
       {}, kMsgCardNotAdded},
      {"configurator's reader",
       [this] {
         ShowBusUnit(3, "Brana sever");
         // Switching to the iButton source makes the add ask the configurator's reader instead of
         // the unit.
         editor->MenuDataiButton->trigger();
         configurator->SetLastCard(64, kIButtonId);
       },
       {{"iButton", "123456789ABC", "I 3.4 9:5.7"}}, ""},
      {"configurator's reader, no card",
       [this] {
         ShowBusUnit(3, "Brana sever");
         editor->MenuDataiButton->trigger();
         // Pairing 0 with an empty id means "no card yet" on the configurator.
         configurator->SetLastCard(0, {});
       },
       {}, kMsgNoCardYet},
      {"unit on USB, a card",
       [this] {
         ShowUsbUnit();
         usbUnit->PresentCard(0, kCardId);
       },
       {{"Karta", "0A1B2C3D4E", "I 3.4 9:5.7"}}, ""},
      {"unit on USB, an iButton",
       [this] {
         ShowUsbUnit();
         usbUnit->PresentCard(2, kIButtonId);
       },
       {{"iButton", "123456789ABC", "I 3.4 9:5.7"}}, ""},
      {"unit on USB, no card", [this] { ShowUsbUnit(); }, {}, ""},
      {"unit on USB, another kind",
       [this] {
         // Kind 1 is neither a card nor an iButton, so it gives kMsgNoCardYet. No card at all on
         // USB (the case before) shows nothing.
         ShowUsbUnit();
         usbUnit->PresentCard(1, kCardId);
       },
       {}, kMsgNoCardYet},
      {"unit on USB, a wrong sum",
       [this] {
         ShowUsbUnit();
         usbUnit->PresentCard(0, kCardId);
         // The fault is armed for the request number the click is about to make: the requests
         // already served, plus one.
         usb->SetFault(kV1LastCard, sim::SimGatelUsb::Fault::BadSum, usb->Requests(kV1LastCard) + 1);
       },
       {}, "Chyba komunikace, opakujte ještě jednou"},
      {"unit on USB, refused",
       [this] {
         ShowUsbUnit();
         // A refused request gives the master-card text, not kMsgCardNotAdded.
         usb->SetFault(kV1LastCard, sim::SimGatelUsb::Fault::Refuse, usb->Requests(kV1LastCard) + 1);
       },
       {}, "Operace není povolena - přiložte master kartu"},
      {"USB reader, a card",
       [this] {
         ShowRfidReader();
         // Bytes sent before a line end are skipped, so the id that follows is still read. Reader
         // cards are listed with the prefix "U".
         rfid->SendRaw("\r\n");
         rfid->Present("0A1B2C3D4E");
       },
       {{"Karta", "0A1B2C3D4E", "U 3.4 9:5.7"}}, ""},
      {"USB reader, a card ended by LF",
       [this] {
         ShowRfidReader();
         // Both LF and CR LF after the message are accepted. The two cases differ only in the line
         // end.
         rfid->SetLineEnd("\n");
         rfid->Present("0A1B2C3D4E");
       },
       {{"Karta", "0A1B2C3D4E", "U 3.4 9:5.7"}}, ""},
      {"USB reader, a card ended by CR LF",
       [this] {
         ShowRfidReader();
         rfid->SetLineEnd("\r\n");
         rfid->Present("0A1B2C3D4E");
       },
       {{"Karta", "0A1B2C3D4E", "U 3.4 9:5.7"}}, ""},
      {"USB reader, nothing", [this] { ShowRfidReader(); }, {}, kMsgPresentCardFirst},
      {"USB reader, too little",
       [this] {
         ShowRfidReader();
         // Short and BadXor faults each map to their own message, and no row is added.
         rfid->SetFault(sim::SimUsbRfidReader::Fault::Short);
         rfid->Present("0A1B2C3D4E");
       },
       {}, kMsgTooLittleData},
      {"USB reader, a bad XOR",
       [this] {
         ShowRfidReader();
         rfid->SetFault(sim::SimUsbRfidReader::Fault::BadXor);
         rfid->Present("0A1B2C3D4E");
       },
       {}, kMsgBadReaderData},
      {"USB reader, lower-case digits",
       [this] {
         ShowRfidReader();
         // The check byte matches, but lower-case digits are rejected all the same.
         rfid->SendRaw("0a1b2c3d4e4e");
       },
       {}, kMsgBadReaderData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the list lets each setUp show its unit as the only entry.
    UnitList.clear();
    c.setUp();
    // An Abort answer is queued only when the case expects a box.
    if (!c.message.empty()) dialogs.AnswerNext(ModalResult::mrAbort);
    Click("PridatPosledniBtn");
    EXPECT_EQ(Rows("KartySG"), c.rows);
    EXPECT_EQ(dialogs.Texts(), c.message.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.message});
    if (!c.rows.empty()) {
      // The id of an added row must also end Ids(), not only the grid.
      EXPECT_EQ(Ids().back(), c.rows.back()[1]);
    }
    // PresentCard(0xFF, {}) clears a presented card. These resets, and those below, stop one
    // case's card, status or fault from leaking into the next.
    plain->PresentCard(0xFF, {});
    plain->SetLastCardStatus(std::nullopt);
    usbUnit->PresentCard(0xFF, {});
    usb->SetFault(kV1LastCard, sim::SimGatelUsb::Fault::None);
    rfid->SetFault(sim::SimUsbRfidReader::Fault::None);
    rfid->SetLineEnd("");
    // Puts the data source back on MenuDataVorlen, undoing the iButton choice made by the
    // configurator cases.
    editor->MenuDataVorlen->trigger();
  }
}

// The popup item must behave like the button. A card that is already listed is refused with a box,
// and that card's row becomes current.
TEST_F(GatelLastCardTest, TheMenuItemAddsLikeTheButtonAndAListedCardIsNotAddedTwice) {
  ShowBusUnit(3, "Brana sever");
  AddRow("Karta", "0A1B2C3D4E", "Jan");
  AddRow("iButton", "123456789ABC", "Petr");
  plain->PresentCard(0, kCardId);
  dialogs.AnswerNext(ModalResult::mrAbort);
  editor->PopupMenu1->findChild<QAction*>("PridatPosledni")->trigger();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCardAlreadyListed});
  EXPECT_EQ(Grid().RowCount(), 2);
  // Row 1 is the first added row, the one holding 0A1B2C3D4E.
  EXPECT_EQ(Grid().CurrentRow(), 1);
  EXPECT_EQ(Grid().CurrentColumn(), 1);
}

TEST_F(GatelLastCardTest, AutoKonecEndsConfigurationAfterTheBusCard) {
  ShowBusUnit(3, "Brana sever");
  form->AutoKonecCB->setChecked(true);
  plain->PresentCard(0, kCardId);
  Click("PridatPosledniBtn");
  ASSERT_EQ(Grid().RowCount(), 1);
  const auto& commands = plain->ShortCommands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().command, 5);  // end of configuration mode
}

// On USB, end of configuration is sent after an added card, after an already-listed card and after
// another kind of card. It is not sent when no card is presented at all.
TEST_F(GatelLastCardTest, AutoKonecEndsConfigurationOnUsbAfterACardOrBeforeNoCard) {
  ShowUsbUnit();
  form->AutoKonecCB->setChecked(true);
  usbUnit->PresentCard(2, kIButtonId);
  Click("PridatPosledniBtn");
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(usb->Requests(kV1EndConfig), 1u);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("PridatPosledniBtn");  // the same card: listed
  EXPECT_EQ(usb->Requests(kV1EndConfig), 2u);
  usbUnit->PresentCard(7, kCardId);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("PridatPosledniBtn");
  EXPECT_EQ(usb->Requests(kV1EndConfig), 3u);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kMsgCardAlreadyListed, kMsgNoCardYet}));
  usbUnit->PresentCard(0xFF, {});
  Click("PridatPosledniBtn");
  EXPECT_EQ(usb->Requests(kV1EndConfig), 3u) << "no card presented: nothing is said or sent";
}

TEST_F(GatelLastCardTest, NahraditTakesTheMatchingRoleForTheNewKind) {
  struct Case {
    std::string role;
    std::uint8_t kind;
    std::vector<std::uint8_t> id;
    std::string newRole;
    std::string newId;
  };
  // The new kind decides the role. A Master, Delete or plain karta role becomes its iButton form,
  // but every iButton role given a card becomes plain "Karta". "Read karta" given a card stays as
  // it was.
  const Case cases[] = {
      {"Master karta", 2, kIButtonId, "Master iButton", "123456789ABC"},
      {"Delete karta", 2, kIButtonId, "Delete iButton", "123456789ABC"},
      {"Karta", 2, kIButtonId, "iButton", "123456789ABC"},
      {"Master iButton", 0, kCardId, "Karta", "0A1B2C3D4E"},
      {"Access iButton", 0, kCardId, "Karta", "0A1B2C3D4E"},
      {"Read karta", 0, kCardId, "Read karta", "0A1B2C3D4E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    UnitList.clear();
    ShowBusUnit(3, "Brana sever");
    AddRow("Karta", "1111111111", "Jan");
    AddRow(c.role, "FFEEDDCCBB", "Správce");
    // Makes the second added row ("FFEEDDCCBB") current; that is the row to be replaced.
    Grid().Select(2, 0);
    plain->PresentCard(c.kind, c.id);
    Click("NahraditBtn");
    EXPECT_EQ(Rows("KartySG"),
              (GridRows{{"Karta", "1111111111", "Jan"}, {c.newRole, c.newId, "Správce"}}));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1111111111", c.newId}));
    EXPECT_TRUE(dialogs.Boxes().empty());
  }
}

// With no current row, Nahradit sends nothing. With a listed card, it shows a box, leaves both
// rows as they were and moves to the matching row.
TEST_F(GatelLastCardTest, NahraditWithoutACurrentRowOrWithAListedCardChangesNothing) {
  ShowBusUnit(3, "Brana sever");
  plain->PresentCard(0, kCardId);
  Click("NahraditBtn");
  EXPECT_TRUE(plain->ShortCommands().empty());

  AddRow("Karta", "0A1B2C3D4E", "Jan");
  AddRow("Master karta", "FFEEDDCCBB", "Správce");
  Grid().Select(2, 2);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("NahraditBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCardAlreadyListed});
  EXPECT_EQ(Rows("KartySG"), (GridRows{{"Karta", "0A1B2C3D4E", "Jan"},
                                   {"Master karta", "FFEEDDCCBB", "Správce"}}));
  EXPECT_EQ(Grid().CurrentRow(), 1);
}

// Repeated ticks with the same presented id add it only once. A different id is added, and the
// earlier one only becomes current again.
TEST_F(GatelLastCardTest, AutoIButtonTakesAPresentedCardOnce) {
  ShowBusUnit(3, "Brana sever");
  configurator->SetLastCard(64, kIButtonId);
  editor->MenuDataAutoiButton->trigger();
  editor->Timer1Timer();
  editor->Timer1Timer();
  EXPECT_EQ(Rows("KartySG"), (GridRows{{"iButton", "123456789ABC", "I 3.4 9:5.7"}}));

  // Another card is added; the first, presented again, only becomes curren
  configurator->SetLastCard(32, kCardId);
  editor->Timer1Timer();
  configurator->SetLastCard(64, kIButtonId);
  editor->Timer1Timer();
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().CurrentRow(), 1);
  // The configurator's card paired with 32 is listed with the role "RFID 125 kHz".
  EXPECT_EQ(Grid().Cell(2, 0), "RFID 125 kHz");

  // No card and a configurator that does not answer. The tick runs while the
  // user works in the main window; its box is still the editor's.
  configurator->SetLastCard(0, {});
  // A tick with no card shows nothing; the only box in this test comes from the silent tick below.
  editor->Timer1Timer();
  CreateProgressForm(form.get());
  form->show();
  form->activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), form.get());
  QWidget* owner = nullptr;
  // Records which widget owns the box at the moment it is shown.
  dialogs.OnBox = [&owner](const auto&) { owner = platform::DialogOwner(); };
  configurator->SetFault(sim::SimConfigurator::Fault::Silent);
  dialogs.AnswerNext(ModalResult::mrAbort);
  editor->Timer1Timer();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCardNotAdded});
  // The main window is active, but the box still belongs to the editor.
  EXPECT_EQ(owner, editor.get());
  EXPECT_EQ(Grid().RowCount(), 2);
}

TEST_F(GatelLastCardTest, ChoosingAutoIButtonAgainOrClearingTheListTakesTheCardAgain) {
  ShowBusUnit(3, "Brana sever");
  configurator->SetLastCard(64, kIButtonId);
  editor->MenuDataAutoiButton->trigger();
  editor->Timer1Timer();
  Grid().VymazatMIClick();
  // Clearing the list also forgets the id taken automatically, so the next tick lists the same
  // card again.
  EXPECT_TRUE(LastAutoCardId.empty());
  editor->Timer1Timer();
  EXPECT_EQ(Grid().RowCount(), 1);
}

TEST_F(GatelLastCardTest, AutoIButtonStopsWithoutAUnitOrWhenHidden) {
  ShowBusUnit(3, "Brana sever");
  configurator->SetLastCard(64, kIButtonId);
  editor->MenuDataAutoiButton->trigger();
  // With no unit selected, a tick falls back to iButton and stops the timer.
  form->Vypis->setCurrentRow(-1);
  editor->Timer1Timer();
  EXPECT_TRUE(editor->MenuDataiButton->isChecked());
  EXPECT_FALSE(editor->Timer1->isActive());

  editor->MenuDataAutoiButton->trigger();
  editor->hide();
  editor->Timer1Timer();
  EXPECT_FALSE(editor->Timer1->isActive());
  // A hidden editor stops the timer without asking the configurator.
  EXPECT_EQ(configurator->FramesReceived(kFrameLastCard), 0u);
}

TEST_F(GatelLastCardTest, ATickDuringACardWriteSendsNothing) {
  ShowBusUnit(3, "Brana sever");
  Click("PrecistKartyBtn");
  configurator->SetLastCard(64, kIButtonId);
  editor->MenuDataAutoiButton->trigger();
  unsigned ticks = 0;
  // The hook runs while the card write waits. Each tick fired there must send no last-card
  // request.
  clock->SetPumpHook([&] {
    // The user has picked Auto iButton again while the write runs.
    editor->MenuDataAutoiButton->setChecked(true);
    editor->Timer1Timer();
    ++ticks;
  });
  Click("ZapsatKartyBtn");
  clock->SetPumpHook({});
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_GT(ticks, 0u);
  EXPECT_EQ(LastCardRequests(), 0u);
  // The write must still succeed and keep its four rows. The tick after it does ask, once.
  EXPECT_EQ(Grid().RowCount(), 4);

  editor->Timer1Timer();
  EXPECT_EQ(LastCardRequests(), 1u);
}

TEST(GatelLastCardTexts, OwnerNamesAndReplacedRoles) {
  // First-generation names drop leading zeros; OwnerName2015 pads the minutes and seconds to two
  // digits.
  EXPECT_EQ(OwnerNameV1("I", AprilMorning()), "I 3.4 9:5.7");
  EXPECT_EQ(OwnerNameV1("U", *platform::TryEncodeDateTime(2024, 12, 31, 23, 59, 10, 0)),
            "U 31.12 23:59.10");
  EXPECT_EQ(OwnerName2015("C", AprilMorning()), "C 3.4 9:05.07");
  // Only the karta/iButton ending changes, and only when the new kind is "iButton". "MiFare 1k"
  // leaves the role untouched.
  EXPECT_EQ(ReplacedRoleV1("Access karta", "iButton"), "Access iButton");
  EXPECT_EQ(ReplacedRoleV1("Read iButton", "iButton"), "Read iButton");
  EXPECT_EQ(ReplacedRoleV1("Master karta", "MiFare 1k"), "Master karta");
}

TEST(GatelLastCardTexts, UsbReaderMessages) {
  const auto id = [](const std::string& text) {
    // Views the string's characters as raw bytes, the way the reader delivers them.
    return UsbRfidId(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  // 0A ^ 1B ^ 2C ^ 3D ^ 4E = 4E
  EXPECT_EQ(id("0A1B2C3D4E4E"), std::string("0A1B2C3D4E"));
  EXPECT_EQ(id("xx\r\n0A1B2C3D4E4E"), std::string("0A1B2C3D4E"));
  // A reader that ends its message with a line end.
  EXPECT_EQ(id("0A1B2C3D4E4E\n"), std::string("0A1B2C3D4E"));
  EXPECT_EQ(id("0A1B2C3D4E4E\r\n"), std::string("0A1B2C3D4E"));
  // Ten digits followed by a line end have no check byte, so they give nothing.
  EXPECT_EQ(id("0A1B2C3D4E\r\n"), std::nullopt);
  // The XOR of five zero bytes is 00, not FF.
  EXPECT_EQ(id("0000000000FF"), std::nullopt);
  EXPECT_EQ(id("0A1B2C3D4E4e"), std::nullopt);
  EXPECT_EQ(id("0A1B2C3D4G4E"), std::nullopt);
  EXPECT_EQ(id("0A1B2C3D4E4"), std::nullopt);
}

}  // namespace
