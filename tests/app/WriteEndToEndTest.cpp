// "Zapsat" on the real main window against the simulated bus, then a click on
// each unit of the list: every editor kind adds its row to the table below.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "HubFixture.h"
#include "sim/SimGatel2015.h"
#include "platform/Dialogs.h"

namespace {

using platform::ModalResult;

// A code table the reader interface of the test holds, not the default one.
CodeTableArray InterfaceTable() {
  // Byte i is (i × 29 + 7) kept to 8 bits, e.g. i = 9 gives 268 − 256 = 12. This makes it plain
  // that the table written is this one and not the default.
  CodeTableArray table;
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 29 + 7);
  return table;
}

// A first-generation card record: role and ID, 0xFF to byte 16, then the
// name filled with 0xFF.
std::vector<std::uint8_t> Gatel1Card(std::vector<std::uint8_t> head, const std::string& name) {
  // E.g. head {1, 1, 2, 3, 4, 5} is padded with 0xFF to 16 bytes. "Master" then fills 6 of the
  // next 16 bytes, with 0xFF after it, giving a 32-byte record.
  head.resize(16, 0xFF);
  std::vector<std::uint8_t> text(16, 0xFF);
  std::copy(name.begin(), name.end(), text.begin());
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

// One unit kind in the end-to-end run: where it sits on the bus, how it starts, what is written to
// it and which editor shows it.
struct EndToEndRow {
  const char* name;
  std::uint16_t kind;
  std::uint8_t address;
  // The simulated unit, when its kind has its own (else one from MakeUnit).
  std::function<std::shared_ptr<sim::SimUnit>()> make;
  // The unit as the bus holds it before the run.
  std::function<void(sim::SimUnit&)> prepareUnit;
  // The entry the run writes.
  std::function<TSeznamZarizeni()> entry;
  // The boxes the run shows for this unit, answered OK.
  std::vector<std::string> boxes;
  // After the run: the unit holds what its entry holds.
  std::function<void(const sim::SimUnit&, const TSeznamZarizeni&)> expectWritten;
  // The editor a click on the unit's line shows.
  std::function<QWidget*()> editor;
};

// Built once and kept static. The test relies on the same order when it builds `units` and
// `entries`, and again when it pairs `units[i]` with `UnitList[i]` and line i.
const std::vector<EndToEndRow>& Rows() {
  static const std::vector<EndToEndRow> rows = {
      {"PN512 reader: not written by the run",
       dtCteckaPN512,
       42,
       nullptr,
       [](sim::SimUnit&) {},
       [] { return NewAddedUnit(42, dtCteckaPN512, "Čtečka PN512"); },
       {"Není naprogramováno, dodělat!"},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         // This kind is not written at all: the run only shows its box, and the unit must receive
         // nothing.
         EXPECT_TRUE(unit.Received().empty());
       },
       [] { return static_cast<QWidget*>(CteckaPN512Form); }},
      {"Gatel, first generation: configuration block and cards",
       dtGatel,
       3,
       nullptr,
       [](sim::SimUnit&) {},
       [] {
         // Each configuration value is distinct, so a field written to the wrong byte shows up in
         // the block checked below.
         TSeznamZarizeni e = NewAddedUnit(3, dtGatel, "Brana");
         TKonfigurace& k = e.Konfigurace;
         k.DevID = 3;
         k.CasZamku = 25;
         k.CasPriblizeni = 20;
         k.PriblizeniOn = 15;
         k.PriblizeniOff = 10;
         k.CasPodsvetleni = 5;
         k.Config1 = 0x39;
         k.Config2 = 0x03;
         k.Nesmazatelnych = 1;
         k.AutoOpen = 30;
         k.AutoOpenSound = 4;
         k.MasterModeTimeout = 10;
         k.KPopis = "Brana";
         TKarta master;
         master.Role = 1;
         master.ID = "0102030405";
         master.Jmeno = "Master";
         TKarta ibutton;
         ibutton.Role = 2;
         ibutton.ID = "123456789ABC";
         ibutton.Jmeno = "Petr";
         e.Karty = {master, ibutton};
         return e;
       },
       {},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         // One byte per field in the order they are set: DevID 3, CasZamku 25, CasPriblizeni 20,
         // PriblizeniOn 15, PriblizeniOff 10, CasPodsvetleni 5, Config1, Config2, then 0,
         // Nesmazatelnych 1, AutoOpen 30, AutoOpenSound 4, MasterModeTimeout 10. Bytes 16 to 31
         // stay zero, and the name fills 32 to 47, zero-padded.
         std::vector<std::uint8_t> block = {3, 25, 20, 15, 10, 5, 0x39, 0x03, 0, 1, 30, 4, 10, 0, 0, 0};
         block.resize(32, 0);  // no password
         for (const char c : std::string("Brana")) block.push_back(static_cast<std::uint8_t>(c));
         block.resize(48, 0);
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Eeprom, 0, 48), block);
         std::vector<std::uint8_t> cards;
         // Card records from Flash 256, each 32 bytes. The hex ID text becomes bytes after the
         // role, e.g. "0102030405" → 1, 2, 3, 4, 5. A record of all 0xFF follows the last card.
         for (const auto& record : {Gatel1Card({1, 1, 2, 3, 4, 5}, "Master"),
                                    Gatel1Card({2, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, "Petr"),
                                    std::vector<std::uint8_t>(32, 0xFF)}) {
           cards.insert(cards.end(), record.begin(), record.end());
         }
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Flash, 256, cards.size()), cards);
       },
       [] { return static_cast<QWidget*>(GatelForm); }},
      {"Reader interface: its record and code table",
       dtRozhraniCtecky,
       40,
       nullptr,
       [](sim::SimUnit& unit) {
         // The unit already holds the entry's password "tajne" with its terminating zero, and the
         // code table in Flash 0, before the run.
         const std::vector<std::uint8_t> password = {'t', 'a', 'j', 'n', 'e', 0};
         unit.Memory().Write(sim::MemorySpace::Eeprom, 64, password);
         const CodeTableArray table = InterfaceTable();
         unit.Memory().Write(sim::MemorySpace::Flash, 0,
                             std::vector<std::uint8_t>(table.begin(), table.end()));
       },
       [] {
         TSeznamZarizeni e = NewAddedUnit(40, dtRozhraniCtecky, "Vchod");
         auto& record = std::get<TRozhraniCtecky>(e.DataZarizeni);
         record.CasRele = 45;
         record.Heslo = "tajne";
         record.Popis = "Vchod";
         record.CodeTable = InterfaceTable();
         e.Heslo = "tajne";
         e.CodeTable = InterfaceTable();
         return e;
       },
       {},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         // Address 40 at byte 0, CasRele 45 at byte 5, and "Vchod" with its zero at bytes 80 to
         // 85. The unit must have been reset exactly once.
         const auto eeprom = unit.Memory().Read(sim::MemorySpace::Eeprom, 0, 96);
         EXPECT_EQ(eeprom[0], 40);
         EXPECT_EQ(eeprom[5], 45);
         EXPECT_EQ(std::string(eeprom.begin() + 80, eeprom.begin() + 86),
                   std::string("Vchod\0", 6));
         const CodeTableArray table = InterfaceTable();
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Flash, 0, 256),
                   std::vector<std::uint8_t>(table.begin(), table.end()));
         EXPECT_EQ(unit.ResetCount(), 1u);
       },
       [] { return static_cast<QWidget*>(RozhraniCteckyForm); }},
      {"Quibo reader: its nine settings bytes",
       dtCteckaQuibo,
       41,
       nullptr,
       [](sim::SimUnit& unit) {
         // Prefilled with the address and then 7s, so every settings byte the run writes differs
         // from what was there.
         unit.Memory().Write(sim::MemorySpace::Eeprom, 0,
                             std::vector<std::uint8_t>{41, 7, 7, 7, 7, 7, 7, 7, 7});
       },
       [] {
         TSeznamZarizeni e = NewAddedUnit(41, dtCteckaQuibo, "Quibo");
         auto& record = std::get<TCteckaQuibo>(e.DataZarizeni);
         record.Volby = 0x11;
         record.CasRele = 45;
         record.DefaultLED = 5;
         return e;
       },
       {},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         // Among the nine bytes, Volby 0x11 lands at byte 3, CasRele 45 at byte 5 and DefaultLED 5
         // at byte 8.
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Eeprom, 0, 9),
                   (std::vector<std::uint8_t>{41, 1, 50, 0x11, 0, 45, 17, 4, 5}));
         EXPECT_EQ(unit.ResetCount(), 1u);
       },
       [] { return static_cast<QWidget*>(CteckaQuiboForm); }},
      {"Halvo: its record and code table in an enciphered session",
       dtHalvo,
       61,
       nullptr,
       [](sim::SimUnit& unit) {
         const std::vector<std::uint8_t> password = {'t', 'a', 'j', 'n', 'e', 0};
         unit.Memory().Write(sim::MemorySpace::Eeprom, 120, password);
         const CodeTableArray table = InterfaceTable();
         unit.Memory().Write(sim::MemorySpace::Flash, 0,
                             std::vector<std::uint8_t>(table.begin(), table.end()));
         // This unit accepts the write only in an enciphered session, so the run has to open one
         // for it to succeed.
         unit.SetEncipheredSession(true);
       },
       [] {
         TSeznamZarizeni e = NewAddedUnit(61, dtHalvo, "Sklad");
         auto& record = std::get<THalvo>(e.DataZarizeni);
         record.CasReleA = 0x0123;
         record.ReleCode = 0x31;
         record.DVirt[3] = 0xBEEF;
         record.Heslo = "tajne";
         record.Popis = "Sklad";
         record.CodeTable = InterfaceTable();
         e.Heslo = "tajne";
         e.CodeTable = InterfaceTable();
         return e;
       },
       {},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         const auto eeprom = unit.Memory().Read(sim::MemorySpace::Eeprom, 0, 192);
         EXPECT_EQ(eeprom[0], 61);
         // Two-byte values go low byte first: CasReleA 0x0123 becomes 0x23, 0x01, and DVirt[3]
         // 0xBEEF becomes 0xEF, 0xBE at bytes 70 and 71.
         EXPECT_EQ(eeprom[2], 0x23);
         EXPECT_EQ(eeprom[3], 0x01);
         EXPECT_EQ(eeprom[10], 0x31);
         EXPECT_EQ(eeprom[70], 0xEF);
         EXPECT_EQ(eeprom[71], 0xBE);
         EXPECT_EQ(std::string(eeprom.begin() + 136, eeprom.begin() + 142),
                   std::string("Sklad\0", 6));
         // Bytes 168 to 191 must all read 0xFF after the write.
         EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin() + 168, eeprom.end()),
                   std::vector<std::uint8_t>(24, 0xFF));
         const CodeTableArray table = InterfaceTable();
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Flash, 0, 256),
                   std::vector<std::uint8_t>(table.begin(), table.end()));
         EXPECT_EQ(unit.ClosingBlocks(), std::vector<std::uint32_t>{255});
       },
       [] { return static_cast<QWidget*>(HalvoForm); }},
      {"RFID reader: its record and code table, enciphered",
       dtCteckaRFID,
       44,
       nullptr,
       [](sim::SimUnit& unit) {
         const std::vector<std::uint8_t> password = {'t', 'a', 'j', 'n', 'e', 0};
         unit.Memory().Write(sim::MemorySpace::Eeprom, 80, password);
         const CodeTableArray table = InterfaceTable();
         unit.Memory().Write(sim::MemorySpace::Flash, 0,
                             std::vector<std::uint8_t>(table.begin(), table.end()));
         unit.SetEncipheredSession(true);
       },
       [] {
         TSeznamZarizeni e = NewAddedUnit(44, dtCteckaRFID, "Vchod B");
         auto& record = std::get<TCteckaRFID>(e.DataZarizeni);
         record.CasRele = 45;
         record.Zarizeni[0] = 12;
         record.Heslo = "tajne";
         record.Popis = "Vchod B";
         record.CodeTable = InterfaceTable();
         e.Heslo = "tajne";
         e.CodeTable = InterfaceTable();
         return e;
       },
       {},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         // Address 44 at byte 0, CasRele 45 at byte 3, Zarizeni[0] 12 at byte 64, and the 7
         // characters of "Vchod B" plus a zero at bytes 96 to 103.
         const auto eeprom = unit.Memory().Read(sim::MemorySpace::Eeprom, 0, 115);
         EXPECT_EQ(eeprom[0], 44);
         EXPECT_EQ(eeprom[3], 45);
         EXPECT_EQ(eeprom[64], 12);
         EXPECT_EQ(std::string(eeprom.begin() + 96, eeprom.begin() + 104),
                   std::string("Vchod B\0", 8));
         const CodeTableArray table = InterfaceTable();
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Flash, 0, 256),
                   std::vector<std::uint8_t>(table.begin(), table.end()));
         EXPECT_EQ(unit.ClosingBlocks(), std::vector<std::uint32_t>{255});
       },
       [] { return static_cast<QWidget*>(CteckaRFIDForm); }},
      {"Bluetooth reader: its settings, code table and device list",
       dtCteckaBluetooth,
       43,
       nullptr,
       [](sim::SimUnit& unit) {
         const std::vector<std::uint8_t> password = {'t', 'a', 'j', 'n', 'e', 0};
         unit.Memory().Write(sim::MemorySpace::Eeprom, 56, password);
         const CodeTableArray table = InterfaceTable();
         unit.Memory().Write(sim::MemorySpace::Flash, 0,
                             std::vector<std::uint8_t>(table.begin(), table.end()));
       },
       [] {
         TSeznamZarizeni e = NewAddedUnit(43, dtCteckaBluetooth, "Brána");
         auto& record = std::get<TCteckaBT>(e.DataZarizeni);
         record.CasRele = 45;
         record.Heslo = "tajne";
         record.CodeTable = InterfaceTable();
         e.CodeTable = InterfaceTable();
         // One entry in the reader's device list, checked below as the 32-byte record at Flash
         // 256.
         record.Zarizeni = {{.Vstup = 2, .OdeslaniID = 0x05, .PrikazOtevreni = 0x80, .Typ = 33,
                             .Volby = 0x11, .ID = "0A1B2C3D4E5F"}};
         e.Heslo = "tajne";
         return e;
       },
       {},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         const auto eeprom = unit.Memory().Read(sim::MemorySpace::Eeprom, 0, 136);
         EXPECT_EQ(eeprom[0], 43);
         EXPECT_EQ(eeprom[6], 45);
         // Vstup 2, OdeslaniID 0x05, PrikazOtevreni 0x80, Volby 0x11, four zeros, Typ 33, then the
         // six ID bytes from "0A1B2C3D4E5F". The rest of the record is 0xFF.
         std::vector<std::uint8_t> list = {2,    0x05, 0x80, 0x11, 0,    0,    0,    0,
                                           33,   0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xFF};
         list.resize(32, 0xFF);
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Flash, 256, 32), list);
         EXPECT_EQ(unit.ClosingBlocks(), std::vector<std::uint32_t>{287});
         const CodeTableArray table = InterfaceTable();
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Flash, 0, 256),
                   std::vector<std::uint8_t>(table.begin(), table.end()));
       },
       [] { return static_cast<QWidget*>(CteckaBTForm); }},
      {"Gatel 2015: its configuration block and its cards",
       dtGatel2015,
       12,
       [] { return std::static_pointer_cast<sim::SimUnit>(sim::MakeGatel2015(12)); },
       [](sim::SimUnit&) {},
       [] {
         TSeznamZarizeni e = NewAddedUnit(12, dtGatel2015, "Vstup A");
         e.Konfigurace.DevID = 12;
         e.Konfigurace.KPopis = "Vstup A";
         TKarta card;
         card.Role = 1;
         card.TypKarty = 48;
         card.PlatnostOd = 0;
         card.PlatnostDo = 1440;
         card.Dny = 0x7F;
         card.ID = "0102030405";
         card.Jmeno = "Správce";
         e.Karty = {card};
         return e;
       },
       {},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         // The configuration block at Flash 256: DevID 12 at byte 0, and bytes 36 to 42 hold
         // exactly the 7 characters of "Vstup A".
         const auto block = unit.Memory().Read(sim::MemorySpace::Flash, 256, 43);
         EXPECT_EQ(block[0], 12);
         EXPECT_EQ(std::string(block.begin() + 36, block.end()), "Vstup A");
         // The card at Flash 1024: role 1, Dny 0x7F, PlatnostOd 0 as 0x00 0x00, PlatnostDo 1440 =
         // 0x05A0 low byte first. Then the ID bytes 01 to 05, and "Správce" in UTF-8 (á is 0xC3
         // 0xA1) padded with 0xFF.
         const std::vector<std::uint8_t> card = {
             0x01, 0x7F, 0x00, 0x00, 0xA0, 0x05, 0x35, 0x01, 0x02, 0x03, 0x04,
             0x05, 0xFF, 0xFF, 0x00, 0x00, 'S',  'p',  'r',  0xC3, 0xA1, 'v',
             'c',  'e',  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
         EXPECT_EQ(unit.Memory().Read(sim::MemorySpace::Flash, 1024, 33), card);
       },
       [] { return static_cast<QWidget*>(Gatel2015Form); }},
  };
  return rows;
}

TEST_F(HubTest, ZapsatWritesEveryListedUnitAndAClickOpensItsEditor) {
  std::vector<std::shared_ptr<sim::SimUnit>> units;
  std::vector<TSeznamZarizeni> entries;
  // A row with its own `make` goes straight onto the configurator, and the others come from `Add`.
  // Each unit is prepared before its entry is built, all in `Rows()` order.
  for (const EndToEndRow& row : Rows()) {
    if (row.make) {
      units.push_back(row.make());
      configurator->AddUnit(units.back());
    } else {
      units.push_back(Add(row.kind, row.address));
    }
    row.prepareUnit(*units.back());
    entries.push_back(row.entry());
  }
  Open();
  List(entries);
  // Configuration, cards and the third option are all ticked, so the run writes both configuration
  // blocks and card lists.
  form->ConfigCB->setChecked(true);
  form->CardCB->setChecked(true);
  form->StopCB->setChecked(true);
  std::vector<std::string> boxes;
  // One OK answer is queued for each expected box, in row order, so a box the run shows takes the
  // next answer.
  for (const EndToEndRow& row : Rows()) {
    for (const std::string& box : row.boxes) {
      boxes.push_back(box);
      dialogs.AnswerNext(ModalResult::mrOK);
    }
  }

  form->ZapsatBtn->click();

  // The boxes must match exactly and in order. A missing, extra or reordered box fails even if
  // every unit was written.
  EXPECT_EQ(dialogs.Texts(), boxes);
  EXPECT_FALSE(progress.Visible());
  // `units[i]` pairs with `UnitList[i]` only while listing keeps the entries in `Rows()` order.
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    SCOPED_TRACE(Rows()[i].name);
    Rows()[i].expectWritten(*units[i], UnitList[i]);
  }
  // Clicking each line in turn must show that unit's editor and leave every other kind's editor
  // hidden.
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    SCOPED_TRACE(Rows()[i].name);
    ClickLine(static_cast<int>(i));
    QWidget* editor = Rows()[i].editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    for (std::size_t other = 0; other < Rows().size(); ++other) {
      QWidget* otherEditor = Rows()[other].editor();
      if (otherEditor != editor) {
        EXPECT_FALSE(otherEditor->isVisible()) << Rows()[other].name;
      }
    }
  }
}

}  // namespace
