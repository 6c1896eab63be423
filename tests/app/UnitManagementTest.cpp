/*
 * Exercises the main window's unit list over a simulated bus: adding and removing entries, opening
 * editors, changing and assigning bus addresses, filling code tables and entering configuration
 * mode. Each test opens the hub fixture's window and lists entries. It queues dialog answers with
 * dialogs.AnswerNext or NextDialog before the call that raises them. It then checks UnitList, the
 * listed lines, the simulated units' address, memory and received packets, and the recorded
 * message boxes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <variant>

#include "HubFixture.h"
#include "NextDialog.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "platform/Dialogs.h"
#include "sim/SimMemory.h"

namespace {

using platform::ModalResult;
using platform::MsgKind;

// Bare entry plus a description; every other field is left as NewBareUnit sets it.
TSeznamZarizeni Entry(std::int32_t id, std::int32_t typ, const std::string& popis = "") {
  TSeznamZarizeni entry = NewBareUnit(id, typ);
  entry.Popis = popis;
  return entry;
}

// Packets of type 1 carrying `command` that reached the unit.
std::size_t CommandsReceived(const sim::SimUnit& unit, std::uint8_t command) {
  // A packet is counted only if it is long enough to hold the command byte, so a short packet is
  // never indexed past its end.
  return std::count_if(unit.Received().begin(), unit.Received().end(), [&](const sim::Packet& p) {
    return p.size() > kPktCommand && p[kPktType] == kPtCommand && p[kPktCommand] == command;
  });
}

// ---- Adding and removing -----------------------------------------------------------

TEST_F(HubTest, PridatProposesTheLowestFreeIdAndAddsTheChosenKind) {
  Open();
  // IDs 1, 2 and 4 leave 3 as the lowest free one, which the dialog must put in Edit1.
  List({Entry(1, dtGatel), Entry(2, dtGatel), Entry(4, dtGatel)});
  NextDialog<TAddForm> add([](TAddForm* d) {
    EXPECT_EQ(d->Edit1->text().toStdString(), "3");
    EXPECT_TRUE(d->Edit2->text().isEmpty());
    d->Edit2->setText(QStringLiteral("Čtečka u dveří"));
    // Combo index 4 must yield dtCteckaBluetooth. That entry gets a TCteckaBT record holding
    // DefaultCodeTable, while the entry's own CodeTable stays zero.
    d->ComboBox1->setCurrentIndex(4);
    d->BitBtn1->click();
  });
  form->AddBtn->click();
  ASSERT_TRUE(add.Seen());
  ASSERT_EQ(UnitList.size(), 4u);
  const TSeznamZarizeni& added = UnitList[3];
  EXPECT_EQ(added.ID, 3);
  EXPECT_EQ(added.Typ, dtCteckaBluetooth);
  EXPECT_EQ(added.Popis, "Čtečka u dveří");
  EXPECT_TRUE(added.Heslo.empty());
  EXPECT_EQ(added.CodeTable, CodeTableArray{});
  ASSERT_TRUE(std::holds_alternative<TCteckaBT>(added.DataZarizeni));
  EXPECT_EQ(std::get<TCteckaBT>(added.DataZarizeni).CodeTable, DefaultCodeTable);
  // A listed line is the ID, a space and the description.
  EXPECT_EQ(Lines().back(), "3 Čtečka u dveří");

  // The last choice is kept; a Gatel kind gets no record.
  NextDialog<TAddForm> again([](TAddForm* d) {
    // With 1, 2, 3 and 4 now taken, 5 is proposed, and the combo reopens on index 4, the choice
    // made last time.
    EXPECT_EQ(d->Edit1->text().toStdString(), "5");
    EXPECT_EQ(d->ComboBox1->currentIndex(), 4);
    // Index 1 must give dtGatel2015, which gets no record.
    d->ComboBox1->setCurrentIndex(1);
    d->BitBtn1->click();
  });
  form->AddBtn->click();
  ASSERT_EQ(UnitList.size(), 5u);
  EXPECT_EQ(UnitList[4].Typ, dtGatel2015);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(UnitList[4].DataZarizeni));
}

TEST_F(HubTest, AnUnusableIdAddsNothingSaysWhyAndKeepsTheDialogOpen) {
  Open();
  List({Entry(1, dtGatel), Entry(2, dtGatel)});
  struct Case {
    const char* typed;
    const char* message;
  };
  // Out-of-range, zero and non-numeric text all share one message, while an ID already listed has
  // its own.
  const Case cases[] = {
      {"255", "Chybně zadané ID (1-254)"},
      {"0", "Chybně zadané ID (1-254)"},
      {"abc", "Chybně zadané ID (1-254)"},
      {"2", "Zařízení s tímto číslem již existuje"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.Clear();
    bool stillOpen = false;
    // Presses OK, notes whether the dialog stayed visible, then closes it with the second button
    // so the click returns and the next case can run.
    NextDialog<TAddForm> add([&](TAddForm* d) {
      d->Edit1->setText(QString::fromUtf8(c.typed));
      d->BitBtn1->click();
      stillOpen = d->isVisible();
      d->BitBtn2->click();
    });
    // Answers the error box that the refused OK raises.
    dialogs.AnswerNext(ModalResult::mrOK);
    form->AddBtn->click();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(UnitList.size(), 2u);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
    EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
  }
}

TEST_F(HubTest, OdebratRemovesTheSelectedEntryAndHidesItsEditor) {
  Open();
  List({Entry(1, dtGatel, "A"), Entry(2, dtCteckaBluetooth, "B"), Entry(3, dtGatel, "C")});
  // Row 1 is the Bluetooth reader, so its editor is shown; removing that row must hide it.
  ClickLine(1);
  ASSERT_TRUE(CteckaBTForm->isVisible());
  form->RemoveBtn->click();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 A", "3 C"}));
  ASSERT_EQ(UnitList.size(), 2u);
  EXPECT_EQ(UnitList[1].ID, 3);
  EXPECT_FALSE(CteckaBTForm->isVisible());

  // Removing another entry leaves the shown editor on its unit's line.
  ClickLine(1);
  ASSERT_TRUE(GatelForm->isVisible());
  form->Vypis->setCurrentRow(0);
  form->RemoveBtn->click();
  EXPECT_TRUE(GatelForm->isVisible());
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  EXPECT_EQ(UnitList[0].ID, 3);

  // Nothing selected: nothing happens.
  form->Vypis->setCurrentRow(-1);
  form->RemoveBtn->click();
  EXPECT_EQ(UnitList.size(), 1u);
}

// ---- Opening the editors -----------------------------------------------------------

TEST_F(HubTest, AClickShowsTheUnitsEditorAndHidesTheOthers) {
  Open();
  List({Entry(1, dtGatel), Entry(2, dtGatel2015), Entry(3, dtCteckaBluetooth),
        Entry(4, dtCteckaPN512), Entry(5, dtRozhraniCtecky), Entry(6, dtCteckaQuibo),
        Entry(7, dtCteckaRFID), Entry(8, dtHalvo)});
  // Editors in the same order as the listed types, so row i must show editors[i] and no other.
  const QWidget* editors[] = {GatelForm,      Gatel2015Form,   CteckaBTForm,   CteckaPN512Form,
                              RozhraniCteckyForm, CteckaQuiboForm, CteckaRFIDForm, HalvoForm};
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    ClickLine(row);
    for (int other = 0; other < 8; ++other) {
      EXPECT_EQ(editors[other]->isVisible(), other == row) << other;
    }
  }
  // An entry listed without its record gets its kind's defaults to show.
  for (int row = 2; row < 8; ++row) {
    EXPECT_EQ(UnitList[row].DataZarizeni, NewDeviceRecord(UnitList[row].Typ)) << row;
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_TRUE(configurator->BusPackets().empty());
}

// ---- Bus addresses -----------------------------------------------------------------

TEST_F(HubTest, ChangeUnitIdMovesTheUnitAndTheEntry) {
  auto gatel = Add(dtGatel, 3);
  auto gatel2015 = Add(dtGatel2015, 12);
  Open();
  TSeznamZarizeni first = Entry(3, dtGatel);
  // DevID is set equal to the address so the test can see the change reach Konfigurace as well.
  first.Konfigurace.DevID = 3;
  TSeznamZarizeni second = Entry(12, dtGatel2015);
  second.Konfigurace.DevID = 12;
  List({first, second});

  form->Vypis->setCurrentRow(0);
  // The OK answer dismisses the success box the change raises.
  dialogs.AnswerNext(ModalResult::mrOK);
  form->ChangeUnitID(9);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nové ID zařízení úspěšně změněno"});
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Information);
  EXPECT_EQ(gatel->Address(), 9);
  // The new address must be stored in the unit's memory: EEPROM byte 0 for this Gatel, and flash
  // byte 256 for the Gatel2015 below.
  EXPECT_EQ(gatel->Memory().Bytes(sim::MemorySpace::Eeprom)[0], 9);
  EXPECT_EQ(UnitList[0].ID, 9);
  EXPECT_EQ(UnitList[0].Konfigurace.DevID, 9);
  EXPECT_EQ(Lines()[0], "9 ");
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  // The frame: kind 1, mode 7, [1, old, 255, 8, 0, 24, new, sum].
  const auto& sent = configurator->BusPackets().back();
  EXPECT_EQ(sent.mode, 7);
  // The last byte 0x2C is the low byte of the sum of the seven bytes before it: 1+3+255+8+0+24+9 =
  // 300, and 300 − 256 = 44.
  EXPECT_EQ(sent.packet, (sim::Packet{1, 3, 255, 8, 0, 24, 9, 0x2C}));

  dialogs.Clear();
  form->Vypis->setCurrentRow(1);
  dialogs.AnswerNext(ModalResult::mrOK);
  form->ChangeUnitID(13);
  EXPECT_EQ(gatel2015->Address(), 13);
  EXPECT_EQ(gatel2015->Memory().Bytes(sim::MemorySpace::Flash)[256], 13);
  EXPECT_EQ(UnitList[1].Konfigurace.DevID, 13);
}

TEST_F(HubTest, ChangeUnitIdRefusals) {
  auto gatel = Add(dtGatel, 3);
  auto other = Add(dtCteckaRFID, 20);
  Open();
  // Address 5 is only listed and 20 is only on the bus, so the first two cases tell the list check
  // apart from the system check.
  List({Entry(3, dtGatel), Entry(5, dtGatel)});
  form->Vypis->setCurrentRow(0);
  struct Case {
    std::int32_t newId;
    const char* message;
  };
  const Case cases[] = {
      {5, "ID již v seznamu existuje"},
      {20, "ID již v systému existuje"},
      {0, "Chybně zadané ID (1-254)"},
      {300, "Chybně zadané ID (1-254)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newId);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    form->ChangeUnitID(c.newId);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
  }
  // No refused case may send the change-address command to the unit.
  EXPECT_EQ(CommandsReceived(*gatel, kBusCmdChangeAddress), 0u);

  // A unit without its programming jumper does not confirm.
  gatel->SetAddressJumper(false);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrAbort);
  form->ChangeUnitID(9);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Žádné zařízení nepotvrdilo změnu ID"});
  EXPECT_EQ(gatel->Address(), 3);
  EXPECT_EQ(UnitList[0].ID, 3);

  // Only through the configurator.
  CloseLink();
  // Once the link is closed and the mode is cmGatelUsb, the function refuses with its own message.
  ConnectionMode = cmGatelUsb;
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrAbort);
  form->ChangeUnitID(9);
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Tato funkce funguje jen přes konfigurátor Vorlen"});
}

TEST_F(HubTest, AssignNewUnitIdMovesTheUnitAndListsItWithTheSettingsItHad) {
  auto reader = Add(dtCteckaBluetooth, 43);
  Open();
  // Password and code table are set on both the entry and its record, so the test can check they
  // are carried over.
  TSeznamZarizeni entry = NewAddedUnit(43, dtCteckaBluetooth, "Vrata");
  entry.Heslo = "tajne";
  entry.CodeTable[0] = 0x5A;
  std::get<TCteckaBT>(entry.DataZarizeni).Heslo = "tajne";
  List({entry});
  form->Vypis->setCurrentRow(0);

  // A Yes to the question lists the moved unit as a new entry.
  dialogs.AnswerNext(ModalResult::mrYes);
  EXPECT_TRUE(form->AssignNewUnitID(44, dtCteckaBluetooth));
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Nové ID úspěšně zavedeno\r\nChcete ho přidat do seznamu?");
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
  EXPECT_EQ(reader->Address(), 44);
  ASSERT_EQ(UnitList.size(), 2u);
  const TSeznamZarizeni& added = UnitList[1];
  EXPECT_EQ(added.ID, 44);
  EXPECT_EQ(added.Typ, dtCteckaBluetooth);
  // The new entry of the same kind has no description but takes the password, code table and
  // record of the selected entry.
  EXPECT_TRUE(added.Popis.empty());
  EXPECT_EQ(added.Heslo, "tajne");
  EXPECT_EQ(added.CodeTable, entry.CodeTable);
  EXPECT_EQ(added.DataZarizeni, entry.DataZarizeni);
  EXPECT_EQ(Lines().size(), 2u);

  // Another kind gets its defaults; No lists nothing.
  form->Vypis->setCurrentRow(1);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrYes);
  // Row 1 is a Bluetooth reader and the assigned kind is dtHalvo, so the new entry gets Halvo
  // defaults and a zero code table.
  EXPECT_TRUE(form->AssignNewUnitID(45, dtHalvo));
  EXPECT_EQ(UnitList.back().DataZarizeni, NewDeviceRecord(dtHalvo));
  EXPECT_EQ(UnitList.back().CodeTable, CodeTableArray{});
  form->Vypis->setCurrentRow(2);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrNo);
  // Answering No makes the call return false and lists nothing, yet the simulated unit has already
  // moved to 46.
  EXPECT_FALSE(form->AssignNewUnitID(46, dtHalvo));
  EXPECT_EQ(reader->Address(), 46);
  EXPECT_EQ(UnitList.size(), 3u);
}

TEST_F(HubTest, AssignNewUnitIdRefusals) {
  auto reader = Add(dtHalvo, 61);
  Add(dtCteckaRFID, 20);
  Open();
  // Row 0 (ID 61) is selected, 7 is only listed, and 20 is only on the bus.
  List({Entry(61, dtHalvo), Entry(7, dtHalvo)});
  form->Vypis->setCurrentRow(0);
  struct Case {
    std::int32_t newId;
    const char* message;
  };
  const Case cases[] = {
      {0, "Nové ID je mimo povolený rozsah (1-254)"},
      {255, "Nové ID je mimo povolený rozsah (1-254)"},
      {7, "Zařízení s tímto číslem již existuje na seznamu"},
      {20, "Zařízení s číslem 20 existuje v systému"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newId);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    EXPECT_FALSE(form->AssignNewUnitID(c.newId, dtHalvo));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
  }
  // With the jumper off no unit confirms.
  reader->SetAddressJumper(false);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(form->AssignNewUnitID(30, dtHalvo));
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Žádné zařízení nepotvrdilo změnu ID"});

  // A short on the line gives its own message; the list stays at two entries and the unit stays at
  // 61.
  configurator->SetFault(sim::SimConfigurator::Fault::LineShort);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(form->AssignNewUnitID(30, dtHalvo));
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zkrat na lince D"});
  EXPECT_EQ(UnitList.size(), 2u);
  EXPECT_EQ(reader->Address(), 61);
}

TEST_F(HubTest, GenerateCodeTableFillsTheSelectedEntryWithFreshRandomBytes) {
  Open();
  List({Entry(1, dtGatel), Entry(2, dtGatel)});
  // This first call leaves entry 0 zero, because no row has been set yet.
  form->GenerateCodeTable();
  EXPECT_EQ(UnitList[0].CodeTable, CodeTableArray{});
  form->Vypis->setCurrentRow(1);
  form->GenerateCodeTable();
  const CodeTableArray first = UnitList[1].CodeTable;
  // Two calls on the same row give different, non-zero tables, and the unselected entry stays
  // zero.
  form->GenerateCodeTable();
  EXPECT_NE(UnitList[1].CodeTable, first);
  EXPECT_NE(first, CodeTableArray{});
  EXPECT_EQ(UnitList[0].CodeTable, CodeTableArray{});
}

// ---- StartUnitConfiguration ----------------------------------------------------------

TEST_F(HubTest, StartUnitConfigurationPutsTheUnitIntoConfigurationMode) {
  auto reader = Add(dtCteckaBluetooth, 43);
  Open();
  // A stand-alone widget stands in as the editor. Success must disable it and show progress,
  // without any message box.
  QWidget editor;
  std::string password;
  EXPECT_TRUE(form->StartUnitConfiguration(&editor, 43, dtCteckaBluetooth, password));
  EXPECT_TRUE(reader->InConfigMode());
  EXPECT_TRUE(progress.Visible());
  EXPECT_FALSE(editor.isEnabled());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(HubTest, StartUnitConfigurationAsksForThePasswordTheUnitWants) {
  auto reader = Add(dtCteckaBluetooth, 43);
  // Unit 43 wants a password the caller did not pass, and unit 44 wants yet another.
  reader->SetPassword("jine-heslo");
  Add(dtCteckaBluetooth, 44)->SetPassword("zase-jine");
  Open();
  QWidget editor;
  std::string password = "spatne";
  // The login dialog opens while the editor is still enabled, and the password typed there is
  // written back into the caller's string.
  NextDialog<TVlastnostiForm> login([&](TVlastnostiForm* d) {
    EXPECT_TRUE(editor.isEnabled());
    d->HesloEdit->setText(QStringLiteral("jine-heslo"));
    d->OKBtn->click();
  });
  EXPECT_TRUE(form->StartUnitConfiguration(&editor, 43, dtCteckaBluetooth, password));
  EXPECT_TRUE(login.Seen());
  EXPECT_EQ(password, "jine-heslo");
  EXPECT_TRUE(reader->InConfigMode());
  EXPECT_FALSE(editor.isEnabled());

  // Cancelling the login for unit 44 fails the start with the initialization error, hides progress
  // and enables the editor again.
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });
  dialogs.AnswerNext(ModalResult::mrAbort);
  EXPECT_FALSE(form->StartUnitConfiguration(&editor, 44, dtCteckaBluetooth, password));
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Chyba při inicializaci konfiguračního režimu"});
  EXPECT_FALSE(progress.Visible());
  EXPECT_TRUE(editor.isEnabled());
}

TEST_F(HubTest, StartUnitConfigurationFailures) {
  Add(dtCteckaBluetooth, 58);
  Open();
  struct Case {
    const char* name;
    std::int32_t id;
    std::int32_t expected;
    sim::SimConfigurator::Fault fault;
    const char* message;
  };
  // A wrong type, an address nobody answers at, and a silent configurator each raise one error
  // box. Each leaves progress hidden and the editor enabled.
  const Case cases[] = {
      {"wrong kind", 58, dtCteckaPN512, sim::SimConfigurator::Fault::None,
       "Zařízení není typ Čtečka PN512. DType=003A"},
      {"nobody there", 9, dtCteckaPN512, sim::SimConfigurator::Fault::None,
       "Zařízení s číslem 9 neodpovídá"},
      {"silent configurator", 58, dtCteckaBluetooth, sim::SimConfigurator::Fault::Silent,
       "USB konfigurátor neodpovídá, zkuste to znovu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configurator->SetFault(c.fault);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrAbort);
    QWidget editor;
    std::string password;
    EXPECT_FALSE(form->StartUnitConfiguration(&editor, c.id, c.expected, password));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Error);
    EXPECT_FALSE(progress.Visible());
    EXPECT_TRUE(editor.isEnabled());
  }

  // Not the configurator: its own message, nothing shown.
  configurator->SetFault(sim::SimConfigurator::Fault::None);
  CloseLink();
  ConnectionMode = cmGatelUsb;
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrOK);
  std::string password;
  EXPECT_FALSE(form->StartUnitConfiguration(form.get(), 58, dtCteckaBluetooth, password));
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_FALSE(progress.Visible());
}

}  // namespace
