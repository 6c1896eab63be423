// The last presented card in the Gatel 2015 editor: its five paths,
// "Nahradit", the Auto iButton poll and "Přidat z USB" with the USB RFID and
// PN512 readers, against the simulator on the real main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "app/MainFormFixture.h"
#include "data/UnitList.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/D2XXUnit.h"
#include "gatel/v2015/Gatel2015CardGrid.h"
#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "gatel/shared/LastCard.h"
#include "sim/SimCardReaders.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"

namespace {

using platform::ModalResult;
using GridRows = std::vector<std::vector<std::string>>;

// The configurator's device description, which ShowOn and ShowBus pick in the main window's device
// list by its text.
constexpr char kConfigurator[] = "Vorlen configurator";
// Each ID shows in the grid as uppercase hex, as in A1 B2 C3 D4 becoming "A1B2C3D4". The cases
// below present it with type 1, shown as "MiFare 1k"; 32 is shown as "RFID 125 kHz" and 64 as
// "iButton".
const std::vector<std::uint8_t> kMifareId = {0xA1, 0xB2, 0xC3, 0xD4};
const std::vector<std::uint8_t> kRfidId = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
const std::vector<std::uint8_t> kIButtonId = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

platform::TDateTime AprilMorning() {
  return *platform::TryEncodeDateTime(2024, 4, 3, 9, 5, 7, 0);
}

class Gatel2015LastCardTest : public MainFormTest {
 protected:
  // The configurator serves the bus unit at address 12 under the default code table. The USB unit
  // at address 20 is a device of its own. Both are plugged in before CreateForm, so the main
  // window's first device-list tick finds them.
  void SetUp() override {
    InitCipherDefaults();
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
    busUnit = sim::MakeGatel2015(12);
    sim::SimConfig2015 config;
    config.devId = 12;
    config.description = "Vstup A";
    busUnit->SetConfiguration(config);
    busUnit->StoreCodeTable(DefaultCodeTable);
    configurator->AddUnit(busUnit);
    ftdi->AddDevice(kConfigurator, Location(0x11), configurator);
    usbUnit = sim::MakeGatel2015(20);
    usbUnit->SetFirmwareDate(2019, 2, 1);
    ftdi->AddDevice(sim::kGatel2015UsbDescription, Location(0x12),
                    std::make_shared<sim::SimGatel2015Usb>(usbUnit));
    CreateForm();
    form->CurrentTime = AprilMorning;
    editor = std::make_unique<TGatel2015Form>();
    Gatel2015Form = editor.get();
  }
  // Each case of a table on devices of its own: the old ones unplugged.
  std::uint32_t Location(std::uint32_t base) const { return base + 0x100 * generation; }
  // Unplugs all four locations this case may have used, 0x11 to 0x14, before the generation moves
  // on. The next SetUp then adds its devices at fresh locations. New reader simulators drop any
  // line end, fault or card that the previous case set.
  void Restart() {
    TearDown();
    for (std::uint32_t base : {0x11u, 0x12u, 0x13u, 0x14u}) ftdi->Unplug(Location(base));
    ++generation;
    rfid = std::make_shared<sim::SimUsbRfidReader>();
    pn512 = std::make_shared<sim::SimPn512Usb>();
    SetUp();
  }
  // Gatel2015Form is cleared before the editor is destroyed, so the global never points at a freed
  // window. CardGridIds is emptied so the next case starts with no listed IDs.
  void TearDown() override {
    Gatel2015Form = nullptr;
    editor.reset();
    CardGridIds.clear();
    MainFormTest::TearDown();
  }

  // The main window on `device` with one entry listed and shown.
  void ShowOn(const char* device, TSeznamZarizeni entry) {
    // One device-list tick fills DeviceSelect, so findText can find `device`. Dialogs are cleared
    // at the end, so Texts() holds only what the tested click shows.
    form->DeviceListTimerTimer();
    form->DeviceSelect->setCurrentIndex(form->DeviceSelect->findText(device));
    UnitList = {std::move(entry)};
    form->Vypis->clear();
    form->Vypis->addItem(QString::fromStdString(UnitList[0].Popis));
    form->Vypis->setCurrentRow(0);
    editor->ShowUnitData(0);
    editor->show();
    dialogs.Clear();
  }
  void ShowBus() {
    TSeznamZarizeni entry = NewFoundUnit(12, dtGatel2015);
    entry.Popis = "Vstup A";
    ShowOn(kConfigurator, entry);
  }
  void ShowUsb() { ShowOn(sim::kGatel2015UsbDescription, NewGatel2015UsbUnit(20, "Vstup B")); }
  // The RFID reader is plugged in only here, at location 0x13. The shown entry is still a Gatel
  // 2015 at address 12.
  void ShowRfid() {
    ftdi->AddDevice(sim::kUsbRfidReaderDescription, Location(0x13), rfid);
    ShowOn(sim::kUsbRfidReaderDescription, NewFoundUnit(12, dtGatel2015));
  }

  QTableWidget* Grid() { return editor->findChild<QTableWidget*>("KartySG"); }
  void Click(const char* name) { editor->findChild<QPushButton*>(name)->click(); }
  // Role, type, ID, owner name of each row.
  GridRows Rows() {
    // Reads the four compared columns of every row in order, so an empty grid gives an empty
    // vector.
    GridRows rows;
    for (int r = 0; r < Grid()->rowCount(); ++r) {
      rows.push_back({Grid()->item(r, kColRole)->text().toStdString(),
                      Grid()->item(r, kColType)->text().toStdString(),
                      Grid()->item(r, kColId)->text().toStdString(),
                      Grid()->item(r, kColName)->text().toStdString()});
    }
    return rows;
  }
  // Adds a row as the grid would; the test stops at once if the grid refuses it.
  void Present(const CardRow& row) { ASSERT_TRUE(editor->CardGrid()->AddCardRow(row)); }

  std::shared_ptr<sim::SimConfigurator> configurator;
  std::shared_ptr<sim::SimGatel2015> busUnit;
  std::shared_ptr<sim::SimGatel2015> usbUnit;
  // Made here for the first case and made again in Restart, so each case may set up the reader
  // before plugging it in.
  std::shared_ptr<sim::SimUsbRfidReader> rfid = std::make_shared<sim::SimUsbRfidReader>();
  std::shared_ptr<sim::SimPn512Usb> pn512 = std::make_shared<sim::SimPn512Usb>();
  std::unique_ptr<TGatel2015Form> editor;
  // Counts the Restarts. It moves every device location up by 0x100, so old and new devices never
  // share a location.
  std::uint32_t generation = 0;
};

TEST_F(Gatel2015LastCardTest, EachPathAddsItsCardOrSaysWhyNot) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    GridRows rows;
    std::string message;
  };
  // Each case shows either one row or one message box. The unit's card type picks the row's type
  // text, and the route picks the prefix of the owner name.
  const Case cases[] = {
      {"unit on the bus",
       [this] {
         ShowBus();
         // Leaves card type 1 with the MiFare ID as the unit's last card, which "Přidat poslední"
         // then fetches.
         busUnit->PresentCard(1, kMifareId);
       },
       {{"Uživatel", "MiFare 1k", "A1B2C3D4", "I 3.4 9:05.07"}}, ""},
      {"unit on the bus, enciphered",
       [this] {
         // Enciphering is set before ShowBus, so the editor talks to the unit enciphered from the
         // first command.
         busUnit->SetEncipheredSession(true);
         ShowBus();
         busUnit->PresentCard(64, kIButtonId);
       },
       {{"Uživatel", "iButton", "123456789ABC", "I 3.4 9:05.07"}}, ""},
      {"unit on the bus, silent",
       [this] {
         ShowBus();
         // The unit ignores the last-card command. On the bus this ends in kMsgCardNotAdded, while
         // on USB the case "unit on USB, silent" gets a different text.
         busUnit->SilenceShortCommand(kShortCmdLastCard);
       },
       {}, kMsgCardNotAdded},
      {"unit on the bus, a refused answer",
       [this] {
         ShowBus();
         busUnit->SetLastCardStatus(2);
       },
       {}, kMsgCardNotAdded},
      {"unit on the bus, no card yet", [this] { ShowBus(); }, {}, kMsgNoCardYet},
      {"configurator's reader",
       [this] {
         ShowBus();
         // Switches the source of the last card to the configurator's own reader, so the card
         // comes from SetLastCard and not from the unit.
         editor->MenuDataiButton->trigger();
         configurator->SetLastCard(64, kIButtonId);
       },
       {{"Uživatel", "iButton", "123456789ABC", "I 3.4 9:05.07"}}, ""},
      {"configurator's reader, silent",
       [this] {
         ShowBus();
         editor->MenuDataiButton->trigger();
         configurator->SetFault(sim::SimConfigurator::Fault::Silent);
       },
       {}, kMsgCardNotAdded},
      {"unit on USB",
       [this] {
         ShowUsb();
         usbUnit->PresentCard(32, kRfidId);
       },
       {{"Uživatel", "RFID 125 kHz", "0A1B2C3D4E", "U 3.4 9:05.07"}}, ""},
      {"unit on USB, silent",
       [this] {
         ShowUsb();
         usbUnit->SilenceShortCommand(kShortCmdLastCard);
       },
       {}, "Operace není povolena - přiložte master kartu"},
      {"USB reader",
       [this] {
         ShowRfid();
         rfid->Present("0A1B2C3D4E");
       },
       {{"Uživatel", "RFID 125 kHz", "0A1B2C3D4E", "C 3.4 9:05.07"}}, ""},
      {"USB reader, a card ended by CR LF",
       [this] {
         ShowRfid();
         // With CR LF after the ID, the row still holds the bare ten-character ID.
         rfid->SetLineEnd("\r\n");
         rfid->Present("0A1B2C3D4E");
       },
       {{"Uživatel", "RFID 125 kHz", "0A1B2C3D4E", "C 3.4 9:05.07"}}, ""},
      {"USB reader, a bad XOR",
       [this] {
         ShowRfid();
         rfid->SetFault(sim::SimUsbRfidReader::Fault::BadXor);
         rfid->Present("0A1B2C3D4E");
       },
       {}, kMsgBadReaderData},
  };
  // Each case runs on freshly restarted devices and an editor of its own, so no state from an
  // earlier case carries over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    c.setUp();
    // An answer is queued only when a box is expected, so any unexpected box shows up as an extra
    // text.
    if (!c.message.empty()) dialogs.AnswerNext(ModalResult::mrAbort);
    Click("PridatPosledniBtn");
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(dialogs.Texts(), c.message.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.message});
  }
}

TEST_F(Gatel2015LastCardTest, AutoKonecEndsConfigurationAfterTheUnitsCard) {
  ShowBus();
  form->AutoKonecCB->setChecked(true);
  busUnit->PresentCard(1, kMifareId);
  Click("PridatPosledniBtn");
  ASSERT_EQ(Grid()->rowCount(), 1);
  const auto& commands = busUnit->ShortCommands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().command, 5);  // end of configuration, parameter 0
  EXPECT_EQ(commands.back().parameter, 0);
}

TEST_F(Gatel2015LastCardTest, NahraditPutsTheCardIntoTheCurrentRow) {
  ShowBus();
  Present({"Master", "MiFare 1k", "0:00", "24:00", "1234567", "Vrátný", "01020304"});
  Present({"Uživatel", "MiFare 1k", "7:00", "17:00", "12345", "Jana", "05060708"});
  // Selects the second row, which "Nahradit" then overwrites. The first row must stay as it is.
  Grid()->setCurrentCell(1, kColName);
  busUnit->PresentCard(64, kIButtonId);
  Click("NahraditBtn");
  EXPECT_EQ(Rows(), (GridRows{{"Master", "MiFare 1k", "01020304", "Vrátný"},
                              {"Uživatel", "iButton", "123456789ABC", "I 3.4 9:05.07"}}));
  // CardGridIds follows the grid in row order, so the replaced ID "05060708" is gone from it.
  EXPECT_EQ(CardGridIds, (std::vector<std::string>{"01020304", "123456789ABC"}));

  // A listed card is refused, also for its own row.
  dialogs.AnswerNext(ModalResult::mrOK);
  // The unit still holds the same iButton, which is now the second row's own ID, so the replace is
  // refused and the grid keeps 2 rows.
  Click("NahraditBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCardAlreadyListed});
  EXPECT_EQ(Grid()->rowCount(), 2);
}

TEST_F(Gatel2015LastCardTest, AutoIButtonTakesAPresentedCardOnceAndWaitsForOtherCommands) {
  ShowBus();
  configurator->SetLastCard(64, kIButtonId);
  editor->MenuDataAutoiButton->trigger();
  ASSERT_TRUE(editor->Timer1->isActive());
  // Two ticks with the same card give one row, because the tick remembers the card it took last.
  editor->Timer1Timer();
  editor->Timer1Timer();
  EXPECT_EQ(Rows(), (GridRows{{"Uživatel", "iButton", "123456789ABC", "I 3.4 9:05.07"}}));

  // While another device command runs the tick sends nothing.
  configurator->SetLastCard(1, kMifareId);
  // Counts the last-card frames before the guarded tick, so it can show that this tick sent none.
  const auto asked = configurator->FramesReceived(kFrameLastCard);
  {
    // While this DeviceCommand object lives, the main window runs another device command. Leaving
    // the scope ends it, and the next tick takes the MiFare card.
    TMainForm::DeviceCommand command(*form);
    editor->Timer1Timer();
  }
  EXPECT_EQ(configurator->FramesReceived(kFrameLastCard), asked);
  editor->Timer1Timer();
  EXPECT_EQ(Grid()->rowCount(), 2);

  // Emptying the list lets the same card in again.
  editor->CardGrid()->VymazatMIClick();
  EXPECT_TRUE(editor->LastAutoCardId.empty());
  editor->Timer1Timer();
  EXPECT_EQ(Grid()->rowCount(), 1);

  // "iButton" keeps the timer but takes nothing.
  editor->MenuDataiButton->trigger();
  configurator->SetLastCard(64, kIButtonId);
  editor->Timer1Timer();
  EXPECT_EQ(Grid()->rowCount(), 1);
  // A tick on a hidden editor stops the timer.
  editor->hide();
  editor->Timer1Timer();
  EXPECT_FALSE(editor->Timer1->isActive());
}

// Readers end their lines with nothing, LF or CR LF.
const char* const kLineEnds[] = {"", "\n", "\r\n"};

TEST_F(Gatel2015LastCardTest, PridatZUsbTakesTheCardOfAPn512Reader) {
  for (const char* end : kLineEnds) {
    // Prints the line end with escapes, so each pass of the loop is named in the failure output.
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    Restart();
    ShowBus();
    pn512->SetLineEnd(end);
    ftdi->AddDevice(sim::kPn512UsbDescription, Location(0x14), pn512);
    pn512->PresentCard(1, kMifareId);
    // The editor swaps in the reader's handle while it works. It must put back the main window's
    // handle and text mode, enable itself again and hide the progress window.
    const auto handle = FTHandle;
    Click("PridatZUSB");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Rows(), (GridRows{{"Uživatel", "MiFare 1k", "A1B2C3D4", "C 3.4 9:05.07"}}));
    // Exactly one read and one finish, and no bad line, whichever line end the reader uses.
    EXPECT_EQ(pn512->Reads(), 1u);
    EXPECT_EQ(pn512->Finished(), 1u);
    EXPECT_EQ(pn512->BadLines(), 0u);
    EXPECT_EQ(FTHandle, handle);
    EXPECT_EQ(HexTextMode, 0);
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_FALSE(progress.Visible());
  }
}

TEST_F(Gatel2015LastCardTest, PridatZUsbFailures) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string message;
  };
  // Each failure must leave the grid empty, the FTDI handle and text mode as before, and the
  // editor enabled. Only the count overrun shows no box.
  const Case cases[] = {
      {"no reader", [] {}, "Čtečka USB nebyla nalezena"},
      {"another device",
       [this] {
         pn512->SetDeviceType(58);
         ftdi->AddDevice(sim::kPn512UsbDescription, Location(0x14), pn512);
       },
       "Hardware nepřipojen"},
      {"no confirmation",
       [this] {
         pn512->SetSilentConfirmations(true);
         ftdi->AddDevice(sim::kPn512UsbDescription, Location(0x14), pn512);
       },
       "Chyba inicializace"},
      {"an ID count past the packet",
       [this] {
         // The card is presented before plugging in, so the reader already has the faulty packet
         // when the editor opens it.
         pn512->SetFault(sim::SimPn512Usb::Fault::CountOverrun);
         pn512->PresentCard(1, kMifareId);
         ftdi->AddDevice(sim::kPn512UsbDescription, Location(0x14), pn512);
       },
       ""},
      {"USB RFID reader, a bad XOR",
       [this] {
         ftdi->AddDevice(sim::kUsbRfidReaderDescription, Location(0x13), rfid);
         rfid->SetFault(sim::SimUsbRfidReader::Fault::BadXor);
         rfid->Present("0A1B2C3D4E", 300);
       },
       kMsgBadReaderData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ShowBus comes before setUp, so every reader is plugged in after the editor is shown, as a
    // user would do it.
    Restart();
    ShowBus();
    c.setUp();
    const auto handle = FTHandle;
    if (!c.message.empty()) dialogs.AnswerNext(ModalResult::mrOK);
    Click("PridatZUSB");
    EXPECT_EQ(Grid()->rowCount(), 0);
    EXPECT_EQ(dialogs.Texts(), c.message.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.message});
    EXPECT_EQ(FTHandle, handle);
    EXPECT_EQ(HexTextMode, 0);
    EXPECT_TRUE(editor->isEnabled());
  }
}

TEST_F(Gatel2015LastCardTest, PridatZUsbTakesTheCardOfTheUsbRfidReader) {
  for (const char* end : kLineEnds) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    Restart();
    ShowBus();
    rfid->SetLineEnd(end);
    ftdi->AddDevice(sim::kUsbRfidReaderDescription, Location(0x13), rfid);
    // The reader is plugged in after ShowBus, and "Přidat z USB" finds it among the FTDI devices.
    rfid->Present("0A1B2C3D4E", 700);
    Click("PridatZUSB");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Rows(), (GridRows{{"Uživatel", "RFID 125 kHz", "0A1B2C3D4E", "C 3.4 9:05.07"}}));
  }
}

}  // namespace
