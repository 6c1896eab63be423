// The PN512 editor's chip operations, opened from the main window's list,
// against the simulated reader and the chip laid on it: the blocks and
// their order, the results, the failures, "Poslední ID čipu" and the chip
// tab's smaller handlers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "platform/BuiltInDefaults.h"
#include "platform/Clock.h"
#include "readers/ReaderKit.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimPn512Chips.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;
using sim::SimChip;

// Bus address of the simulated reader. OpenReader adds the unit, writes its image and lists it
// under this address. The packet filter in the session test keeps only packets whose byte 1 equals
// it.
constexpr std::uint8_t kAddress = 42;
// Seven-byte UID of the DESFire chips laid here. The last-chip case shows an ID like this printed
// as upper-case hex with no separators.
const Bytes kChipId{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
// The card key the chip tab gives ("Hex"), AES.
constexpr char kCardKeyHex[] = "00112233445566778899AABBCCDDEEFF";
// The same sixteen bytes as kCardKeyHex. The key typed into the tab therefore matches the one the
// simulated chip checks, and the block 1 the DESFire cases expect is this key zero-padded to 24
// bytes.
const sim::SimKeyBytes kCardKey{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// Key type handed to SimChip::Desfire for the card key. The delete-file case also sets it on
// application 1, whose 16-byte application key is typed in full hex.
constexpr std::uint8_t kAesType = 4;

// Fixture built on the editor-test base for the PN512 form and record. Its helpers fill the chip
// tab, queue answers to boxes, drive Timer1 by hand and read back what the simulated reader took.
// unit and reader stay empty until OpenReader runs.
class CteckaPN512CardsTest
    : public ReaderEditorTest<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form> {
 public:
  // The tables' cases arrange and check through these.
  using MainFormTest::dialogs;
  using ReaderEditorTest::configurator;
  using ReaderEditorTest::Find;
  using ReaderEditorTest::Type;

  // A reader with the site's password and table, listed and opened; its
  // session enciphered as the default scenario's reader 42.
  void OpenReader(bool enciphered = true) {
    // Add creates the simulated unit of this type at kAddress and returns it shared. unit keeps it
    // so later steps can set faults, challenges and chip answers.
    unit = Add(dtCteckaPN512, kAddress);
    // Only the unconfirmed-start test and the unconfirmed-block test pass false. Every other test
    // runs its blocks in an enciphered session, which ExpectBlocks checks block by block.
    unit->SetEncipheredSession(enciphered);
    // The flash image carries the same password and code table as the list entry built below, so
    // the device and the editor agree on both when a session opens.
    unit->Memory().Write(sim::MemorySpace::Flash, 0,
                         sim::Pn512Image(kAddress, platform::DefaultPassword(),
                                         platform::DefaultCodeTableBytes(), "Vchod PN512"));
    TSeznamZarizeni entry = NewAddedUnit(kAddress, dtCteckaPN512, "PN512");
    entry.Heslo = platform::DefaultPassword();
    entry.CodeTable = platform::DefaultCodeTableBytes();
    // std::get throws std::bad_variant_access if the entry does not hold a TCteckaPN512. The
    // record inside is given the same password and table as the entry itself.
    auto& record = std::get<TCteckaPN512>(entry.DataZarizeni);
    record.Heslo = entry.Heslo;
    record.CodeTable = entry.CodeTable;
    Open({entry});
    // The card reader is fetched only after Open. ASSERT_NE here returns from OpenReader only, not
    // from the test that called it.
    reader = unit->CardReader();
    ASSERT_NE(reader, nullptr);
  }

  // The chip tab for a DESFire chip whose card key is kCardKey (AES), the
  // application and its files made by the record.
  void DesfireTab() {
    // Index 1 of TypCipuCB is the DESFire choice and index 0 the MIFARE one, as MifareTab shows.
    // With key index 3 and scheme index 2, the parameter block later carries 0xAA in byte 3 and 4
    // in byte 4, as the command-tab cases expect.
    Combo("TypCipuCB")->setCurrentIndex(1);
    HexKey("CipKlicMemo", "CipKlicGroup", kCardKeyHex);
    Combo("AuthenticationKeyCipCB")->setCurrentIndex(3);
    Combo("AuthenticationSchemeCipCB")->setCurrentIndex(2);
    // Both boxes are ticked so that "Vytvořit záznam" makes application 1 and its files on the
    // bare chip the first test lays. File 1 of application 1 is then checked on the chip.
    Check("VytvoritAplikaciCB", true);
    Check("VytvoritSouborCB", true);
  }
  void MifareTab() {
    Combo("TypCipuCB")->setCurrentIndex(0);
    // On a MIFARE chip, address 4 is the first block of sector 1. Name operations go one sector
    // further, so their parameter block starts with 8 instead of 4.
    Type("CipAddressEdit", "4");
  }

  QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
  // Boxes of one button each that the next steps show.
  void AnswerBoxes(std::size_t count) {
    // Each answer is queued in order and taken by the next box that appears. A step that shows two
    // boxes needs a count of 2.
    for (std::size_t i = 0; i < count; ++i) dialogs.AnswerNext(ModalResult::mrOK);
  }
  void Check(const char* name, bool on) { Find<QCheckBox>(name)->setChecked(on); }
  // Typed with "Hex" chosen.
  void HexKey(const char* memo, const char* group, const std::string& hex) {
    // Choice index 1 is "Hex" and index 0 is plain text. The range test uses plain text, where a
    // memo takes up to 24 characters.
    SetKeyChoiceIndex(Find<QGroupBox>(group), 1);
    Type(memo, hex);
  }

  // The ticks of Timer1 until it stops, each on the virtual clock.
  void RunTimer1() {
    // Timer1Timer is called directly instead of through an event loop. 200 ticks is the cap, and
    // the assertion after the loop fails the test if the wait has not ended by then, as the
    // ten-second no-chip case relies on.
    for (int tick = 0; tick < 200 && editor->Timer1->isActive(); ++tick) editor->Timer1Timer();
    ASSERT_FALSE(editor->Timer1->isActive());
  }

  std::vector<std::pair<int, int>> BlockOrder() const {
    std::vector<std::pair<int, int>> order;
    // One pair per block the reader took, in arrival order. A 64-byte record shows up as {3, 0}
    // and then {3, 32}, one pair for each half.
    for (const auto& block : reader->Blocks()) order.emplace_back(block.number, block.offset);
    return order;
  }
  Bytes LastBlock(std::uint8_t number) const {
    Bytes last;
    // All blocks are scanned, so a later block with the same number replaces an earlier one. The
    // result stays empty if that number never came.
    for (const auto& block : reader->Blocks()) {
      if (block.number == number) last = block.plain;
    }
    return last;
  }
  // The block packets (command 45) the PC put on the bus.
  std::vector<sim::Packet> BlockPackets() const {
    std::vector<sim::Packet> packets;
    for (const auto& sent : configurator->BusPackets()) {
      // Keeps packets longer than seven bytes whose byte 0 is 4 and whose byte 6 is the block
      // command 45. The session test reads the command from byte 6 for packets starting with 4 and
      // from byte 5 otherwise.
      if (sent.packet.size() > 7 && sent.packet[0] == 4 && sent.packet[6] == 45) {
        packets.push_back(sent.packet);
      }
    }
    return packets;
  }

  // The blocks the reader took, in order, each enciphered in the session.
  struct TakenBlock {
    // number and offset are compared with the block as the reader took it; plain is the data
    // before enciphering.
    int number;
    int offset;
    Bytes plain;
  };
  void ExpectBlocks(const std::vector<TakenBlock>& expected) const {
    const auto& blocks = reader->Blocks();
    // The size assertion comes first, so the loop below never indexes past the end of expected.
    ASSERT_EQ(blocks.size(), expected.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // Each failure names the expected block and offset it concerns, since one case checks up to
      // four blocks.
      SCOPED_TRACE(::testing::Message()
                   << "block " << expected[i].number << " at " << expected[i].offset);
      EXPECT_EQ(blocks[i].number, expected[i].number);
      EXPECT_EQ(blocks[i].offset, expected[i].offset);
      EXPECT_TRUE(blocks[i].enciphered);
      EXPECT_BYTES(expected[i].plain, blocks[i].plain);
    }
  }

  // Held shared with the simulated bus. Tests use it to set the next challenge, to answer command
  // 14 and to read the short commands sent.
  std::shared_ptr<sim::SimUnit> unit;
  // Taken from unit in OpenReader and null until then, so every helper that reads blocks needs
  // OpenReader to have run first.
  sim::SimPn512CardReader* reader = nullptr;
};

// The record of "Vytvořit záznam" with the chip tab as it starts and the
// fixed part AABB in hex: days all, 0:00 to 23:59, the whole range, every
// permission.
Bytes DefaultRecordWithAabb() {
  // Layout of the 48-byte record. Byte 0 is 3, bytes 1-2 are AA BB, and zeros follow up to byte
  // 23. Bytes 24-38 are the 120-bit permission mask, here all set. Byte 39 holds the days (0x7F,
  // days 1-7). Bytes 40-43 are from-hour 0, from-minute 0, to-hour 23 and to-minute 59. Bytes
  // 44-47 are the range 0 and 65535, each low byte first.
  Bytes record{0x03, 0xAA, 0xBB};
  record.resize(24, 0);
  record.insert(record.end(), 15, 0xFF);
  const Bytes rest{0x7F, 0x00, 0x00, 0x17, 0x3B, 0x00, 0x00, 0xFF, 0xFF};
  record.insert(record.end(), rest.begin(), rest.end());
  return record;
}

// A DESFire chip that holds application 1 with a zero key, its record and
// the holder name.
SimChip ChipWithRecord() {
  // The chip's card key is kCardKey of type kAesType. Application 1 has one default-made key, file
  // 1 holds the 48-byte record and file 2 holds the holder name zero-padded to 32 bytes, the size
  // of the name block.
  SimChip chip = SimChip::Desfire(kChipId, kCardKey, kAesType);
  sim::SimDesfireApplication app;
  app.keys = {sim::SimKeyBytes{}};
  app.files[1] = DefaultRecordWithAabb();
  Bytes name{'E', 'v', 'a'};
  name.resize(32, 0);
  app.files[2] = name;
  chip.applications[1] = app;
  return chip;
}

TEST_F(CteckaPN512CardsTest, CreateRecordOnDesfireThenReadItBack) {
  OpenReader();
  // A bare DESFire chip: the record is made here rather than found, so its application and files
  // come from the boxes DesfireTab ticks.
  reader->LayChip(SimChip::Desfire(kChipId, kCardKey, kAesType));
  DesfireTab();
  HexKey("PevnaCipMemo", "PevnaCipGroup", "AABB");
  Type("JmenoUzivateleEdit", "Jiří Novák");

  // One box is expected: the success message shown after the timer ends.
  AnswerBoxes(1);
  Click("VytvoritZaznam2Btn");
  // While the operation is awaited, the editor is disabled and the progress window shows the
  // prompt. The gauge maximum of 10000 matches the ten-second wait the no-chip test measures.
  EXPECT_FALSE(editor->isEnabled());
  EXPECT_EQ(progress.Text(), "Přiložte čip");
  EXPECT_EQ(progress.Max(ProgressBar::Gauge1), 10000);
  RunTimer1();

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Záznam vytvořen"});
  EXPECT_TRUE(editor->isEnabled());
  // Blocks 1 and 2 come first, then the 64-byte block 3 in two halves at offsets 0 and 32, then
  // blocks 4, 5 and 6. Block 6 carries the name, as NovakName's comment says.
  EXPECT_EQ(BlockOrder(), (std::vector<std::pair<int, int>>{
                              {1, 0}, {2, 0}, {3, 0}, {3, 32}, {4, 0}, {5, 0}, {6, 0}}));
  // Only the start of operation 202 went out, and only once. The read-back at the end adds 187.
  EXPECT_EQ(reader->Operations(), Bytes{202});
  const auto packets = BlockPackets();
  ASSERT_EQ(packets.size(), 7u);
  // Each block twice enciphered: the data, then the 8 random bytes in clear.
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const Bytes& plain = reader->Blocks()[i].plain;
    EXPECT_TRUE(reader->Blocks()[i].enciphered) << i;
    // Byte 8 is 2 in each block packet. Byte 5 is the data length plus 12, so block 2's 15 bytes
    // give 27. The bytes from offset 10 on differ from the plain data, so no block went out in
    // clear.
    EXPECT_EQ(packets[i][8], 2) << i;
    EXPECT_EQ(packets[i][5], plain.size() + 12) << i;
    EXPECT_NE(Bytes(packets[i].begin() + 10, packets[i].begin() + 10 + plain.size()), plain) << i;
  }
  const Bytes held = reader->Held(3);
  // The reader keeps block 3 whole (64 bytes), but only the first 48 form the record written to
  // file 1 of application 1.
  ASSERT_EQ(held.size(), 64u);
  EXPECT_BYTES(DefaultRecordWithAabb(), Bytes(held.begin(), held.begin() + 48));
  const auto& app = reader->Chip()->applications.at(1);
  EXPECT_BYTES(DefaultRecordWithAabb(), app.files.at(1));

  // Read back into an emptied tab.
  dialogs.Clear();
  // The fields are emptied or set to other values, so every value checked afterwards can only have
  // come from the chip. DoHodEdit goes to 0, so reading back 23 proves the read.
  Type("JmenoUzivateleEdit", "");
  Type("PevnaCipMemo", "");
  Type("PovoleneDnyEdit", "");
  Type("DoHodEdit", "0");
  Click("PrecitstCip2Btn");
  RunTimer1();
  // PrintToString puts any unexpected box texts into the failure message.
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("JmenoUzivateleEdit"), "Jiří Novák");
  EXPECT_EQ(Text("PovoleneDnyEdit"), "1234567");
  EXPECT_EQ(Text("DoHodEdit"), "23");
  EXPECT_EQ(Text("DoMinEdit"), "59");
  EXPECT_EQ(Text("RozsahDoEdit"), "65535");
  // A completed read switches the page control to the chip tab.
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget(), editor->findChild<QWidget*>("CipSheet"));
  // 187 is the read's start code, recorded after the 202 of the create.
  EXPECT_EQ(reader->Operations(), (Bytes{202, 187}));
}

// ---- Variants -------------------------------------------------------------------------

struct Variant {
  // One table case. name becomes the test's suffix. arrange lays the chip and fills the tab before
  // the click. answers are queued after any arrange queued itself. button is the object name
  // clicked. check runs once Timer1 has stopped.
  const char* name;
  std::function<void(CteckaPN512CardsTest&)> arrange;
  const char* button;
  std::vector<ModalResult> answers;
  std::function<void(CteckaPN512CardsTest&)> check;
};

class CteckaPN512CardVariantTest : public CteckaPN512CardsTest,
                                   public ::testing::WithParamInterface<Variant> {};

TEST_P(CteckaPN512CardVariantTest, UploadsTheVariantsBlocks) {
  const Variant& variant = GetParam();
  OpenReader();
  variant.arrange(*this);
  // These answers are queued after the ones arrange queued. A case whose first box needs Yes, such
  // as a format, lists its answers here and queues nothing in arrange.
  for (ModalResult answer : variant.answers) dialogs.AnswerNext(answer);
  // Clicking through QAbstractButton lets one test press either a push button or the speed button
  // "Zmenti".
  Find<QAbstractButton>(variant.button)->click();
  RunTimer1();
  variant.check(*this);
}

Bytes Padded(Bytes bytes, std::size_t size) {
  // resize pads with zeros, or truncates when size is smaller. For example, Padded({1, 2}, 4)
  // gives {1, 2, 0, 0}.
  bytes.resize(size, 0);
  return bytes;
}

const Variant kVariants[] = {
    {"MifareNewKeyAsSectorTrailer",
     [](CteckaPN512CardsTest& t) {
       // A MIFARE 1K chip with a four-byte UID. The tab sets address 4, a six-byte new key and the
       // key change.
       t.reader->LayChip(SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A}));
       t.MifareTab();
       t.HexKey("NovyKlicMemo", "NovyKlicGroup", "112233445566");
       t.Check("ZmenitKlicCB", true);
       t.AnswerBoxes(1);
     },
     "VytvoritZaznamBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Záznam vytvořen"});
       // Block 5 carries the new key followed by the four bytes the chip's trailer receives with
       // it, zero-padded to 24.
       EXPECT_BYTES(Padded({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF, 0x07, 0x80, 0xFF}, 24),
                    t.LastBlock(5));
       // Parameter byte 4 is 0 for this MIFARE create. In the DESFire cases it is 1 or 4,
       // depending on the key combo.
       EXPECT_EQ(t.LastBlock(2)[4], 0);
       // The empty application key is the transport key.
       EXPECT_BYTES(Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 24), t.LastBlock(4));
       // Sector 1 took the new key A.
       EXPECT_BYTES(Padded({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF, 0x07, 0x80, 0xFF}, 16),
                    Bytes(t.reader->Chip()->blocks[7].begin(), t.reader->Chip()->blocks[7].end()));
     }},
    {"BasicDesDoublesApplicationAndNewKeys",
     [](CteckaPN512CardsTest& t) {
       // The card key has type 1 and eight bytes. Application 1 opens with 11..88, the same key
       // typed below as the application key.
       const sim::SimKeyBytes cardKey{1, 2, 3, 4, 5, 6, 7, 8};
       SimChip chip = SimChip::Desfire({0x04, 1, 2, 3, 4, 5, 6}, cardKey, 1);
       sim::SimDesfireApplication app;
       app.keys = {sim::SimKeyBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
       chip.applications[1] = app;
       t.reader->LayChip(chip);
       t.Combo("TypCipuCB")->setCurrentIndex(1);
       t.HexKey("CipKlicMemo", "CipKlicGroup", "0102030405060708");
       t.HexKey("AppKlicMemo", "AppKlicGroup", "1122334455667788");
       t.HexKey("NovyKlicMemo", "NovyKlicGroup", "A1A2A3A4A5A6A7A8");
       // Index 0 in both combos makes byte 3 0x0A and byte 4 1, as the check shows.
       t.Combo("AuthenticationSchemeCipCB")->setCurrentIndex(0);
       t.Combo("AuthenticationKeyCipCB")->setCurrentIndex(0);
       t.Check("VytvoritSouborCB", true);
       t.AnswerBoxes(1);
     },
     "VytvoritZaznam2Btn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Záznam vytvořen"});
       // Byte 14 is 2 here. The build test shows this byte is written only by a full build, since
       // a read leaves a changed byte 14 alone.
       const Bytes param = t.LastBlock(2);
       EXPECT_EQ(param[3], 0x0A);
       EXPECT_EQ(param[4], 1);
       EXPECT_EQ(param[14], 2);
       // An eight-byte application key goes twice into block 4, and the new key twice into block
       // 5, each padded to 24. The card key in block 1 is not doubled.
       EXPECT_BYTES(Padded({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33,
                            0x44, 0x55, 0x66, 0x77, 0x88},
                           24),
                    t.LastBlock(4));
       EXPECT_BYTES(Padded({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA1, 0xA2, 0xA3,
                            0xA4, 0xA5, 0xA6, 0xA7, 0xA8},
                           24),
                    t.LastBlock(5));
       // The card key is not doubled.
       EXPECT_BYTES(Padded({1, 2, 3, 4, 5, 6, 7, 8}, 24), t.LastBlock(1));
     }},
    {"ReadNameOnMifareMovesTheAddressBySector",
     [](CteckaPN512CardsTest& t) {
       // With results withheld, the reader takes the blocks and the start but reports nothing.
       // Only what went out is checked, and no box appears.
       t.reader->SetResultsWithheld(true);
       t.MifareTab();
     },
     "PrecitstJmenoBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.reader->Operations(), Bytes{176});
       ASSERT_EQ(t.reader->ParameterBlocks().size(), 1u);
       // Byte 0 is address 4 moved one sector on, giving 8. Byte 8 is 1.
       EXPECT_EQ(t.reader->ParameterBlocks()[0][0], 8);
       EXPECT_EQ(t.reader->ParameterBlocks()[0][8], 1);
       EXPECT_TRUE(t.dialogs.Boxes().empty());
     }},
    {"ReadNameOnDesfireMovesTheFileByOne",
     [](CteckaPN512CardsTest& t) {
       t.reader->SetResultsWithheld(true);
       t.Combo("TypCipuCB")->setCurrentIndex(1);
       t.Type("FileCipEdit", "1");
     },
     "PrecitstJmenoBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       ASSERT_EQ(t.reader->ParameterBlocks().size(), 1u);
       // On DESFire the address byte stays 0, and file 1 as typed goes out as 2, the file after
       // the record's.
       EXPECT_EQ(t.reader->ParameterBlocks()[0][0], 0);
       EXPECT_EQ(t.reader->ParameterBlocks()[0][8], 2);
       // Only the parameter block goes out for a name read.
       EXPECT_EQ(t.reader->Blocks().size(), 1u);
     }},
    {"FormatAnsweredNoSendsNothing",
     [](CteckaPN512CardsTest& t) { t.reader->LayChip(SimChip::Mifare1k({1, 2, 3, 4})); },
     "FormatCipuBtn",
     {ModalResult::mrNo},
     [](CteckaPN512CardsTest& t) {
       // Answering No to the warning ends the press before anything goes on the bus or any
       // operation starts.
       EXPECT_EQ(t.dialogs.Texts(),
                 std::vector<std::string>{"Tento příkaz nefunguje správně z neznámých důvodů, "
                                          "může zablokovat kartu, chcete pokračovat"});
       EXPECT_TRUE(t.configurator->BusPackets().empty());
       EXPECT_TRUE(t.reader->Operations().empty());
     }},
    {"FormatOnMifareSendsTheApplicationKeyShown",
     [](CteckaPN512CardsTest& t) {
       // The card key 0F.. and the application key A0..A5 differ, so the check can tell which one
       // block 1 carries.
       t.reader->LayChip(SimChip::Mifare1k({1, 2, 3, 4}));
       t.MifareTab();
       t.HexKey("CipKlicMemo", "CipKlicGroup", "0F0F0F0F0F0F");
       t.HexKey("AppKlicMemo", "AppKlicGroup", "A0A1A2A3A4A5");
     },
     "FormatCipuBtn",
     {ModalResult::mrYes, ModalResult::mrOK},
     [](CteckaPN512CardsTest& t) {
       // Two answers are queued: Yes to the warning and OK to the result box, whose text comes
       // last.
       EXPECT_EQ(t.dialogs.Texts().back(), "Čip naformátován");
       // A format sends only block 1, holding the application key, and the parameter block, then
       // starts operation 252.
       EXPECT_EQ(t.BlockOrder(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
       EXPECT_BYTES(Padded({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, 24), t.LastBlock(1));
       EXPECT_EQ(t.LastBlock(2)[4], 0);
       EXPECT_EQ(t.reader->Operations(), Bytes{252});
     }},
};

INSTANTIATE_TEST_SUITE_P(Variants, CteckaPN512CardVariantTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The command tab's operations --------------------------------------------------------

// The holder name "Jiří Novák" in UTF-8, as block 6 carries it.
Bytes NovakName() {
  // Thirteen bytes: "Jiří Novák" in UTF-8, where ř, í and á take two bytes each, zero-padded to
  // the name block's 32.
  return Padded({0x4A, 0x69, 0xC5, 0x99, 0xC3, 0xAD, 0x20, 0x4E, 0x6F, 0x76, 0xC3, 0xA1, 0x6B}, 32);
}

// The changed record: fixed part AA BB in hex (with its length byte),
// permissions 1 and 120, days 1, 3, 5, from 6:30 to 18:45, range 100-200.
Bytes ChangedRecord() {
  // Traced: days 1, 3 and 5 set bits 0, 2 and 4, giving 0x15. 6:30 becomes 06 1E and 18:45 becomes
  // 12 2D. The range 100-200 becomes 64 00 C8 00, low byte first. Permission p sets bit (p-1)%8 of
  // mask byte (p-1)/8, so 1 gives byte 0 bit 0 and 120 gives byte 14 bit 7 (0x80).
  Bytes record = Padded({0x03, 0xAA, 0xBB}, 24);
  Bytes mask(15, 0);
  mask[0] = 0x01;
  mask[14] = 0x80;
  record.insert(record.end(), mask.begin(), mask.end());
  const Bytes rest{0x15, 0x06, 0x1E, 0x12, 0x2D, 0x64, 0x00, 0xC8, 0x00};
  record.insert(record.end(), rest.begin(), rest.end());
  // Padded to 64 bytes because the reader holds block 3 as 64 bytes, taken in two halves of 32.
  // The chip's file stores only the first 48.
  return Padded(record, 64);
}

void TypeChangedRecord(CteckaPN512CardsTest& t) {
  t.HexKey("PevnaCipMemo", "PevnaCipGroup", "AABB");
  t.Type("OdHodEdit", "6");
  t.Type("OdMinEdit", "30");
  t.Type("DoHodEdit", "18");
  t.Type("DoMinEdit", "45");
  t.Type("RozsahOdEdit", "100");
  t.Type("RozsahDoEdit", "200");
  t.Type("PovoleneDnyEdit", "135");
  auto* mask = t.Find<QTableWidget>("MaskaSG");
  for (int row = 0; row < mask->rowCount(); ++row) {
    // Column 1 holds each permission's 1 or 0. Rows 0 and 119 are permissions 1 and 120.
    mask->item(row, 1)->setText(row == 0 || row == 119 ? "1" : "0");
  }
}

// A DESFire chip whose application 1 opens with the DES key 11 ... 88.
SimChip ChipWithDesApplicationKey() {
  SimChip chip = ChipWithRecord();
  // Key type 1 with an eight-byte key, so the tab's eight-byte hex application key must go out
  // doubled to open it.
  chip.applications[1].keyType = 1;
  chip.applications[1].keys = {sim::SimKeyBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
  return chip;
}

// The name changed on a MIFARE chip: its sector after the record's (address
// 4 + 4), the transport key doubled as a basic DES key.
void ChangeNameOnMifare(CteckaPN512CardsTest& t) {
  // The same chip and address as the MIFARE create case. Only the name is typed, and one box is
  // answered.
  t.reader->LayChip(SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A}));
  t.MifareTab();
  t.Type("JmenoUzivateleEdit", "Jiří Novák");
  t.AnswerBoxes(1);
}
void NameChangedOnMifare(CteckaPN512CardsTest& t) {
  EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Jméno změněno"});
  EXPECT_EQ(t.reader->Operations(), Bytes{226});
  // The parameter block comes first here, with address 8. Block 1 follows: the six FF bytes of the
  // transport key, padded to eight with two zeros and doubled. The name block comes last.
  t.ExpectBlocks({
      {2, 0, {8, 0, 0, 0x0A, 1, 0, 0, 1, 1, 0, 1, 3, 0, 0, 0}},
      {1, 0,
       Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 24)},
      {6, 0, NovakName()},
  });
  const auto& blocks = t.reader->Chip()->blocks;
  // The 32-byte name fills blocks 8 and 9, the first two blocks of sector 2.
  Bytes written(blocks[8].begin(), blocks[8].end());
  written.insert(written.end(), blocks[9].begin(), blocks[9].end());
  EXPECT_BYTES(NovakName(), written);
  EXPECT_EQ(blocks[4], (std::array<std::uint8_t, 16>{})) << "the record's sector stays";
}

const Variant kCommandTab[] = {
    {"ChangeRecordDoublesTheBasicDesKey",
     [](CteckaPN512CardsTest& t) {
       // Scheme index 0 and key index 0 give byte 3 0x0A and byte 4 1 in the parameter block
       // below.
       t.reader->LayChip(ChipWithDesApplicationKey());
       t.Combo("TypCipuCB")->setCurrentIndex(1);
       t.Combo("AuthenticationSchemeCipCB")->setCurrentIndex(0);
       t.Combo("AuthenticationKeyCipCB")->setCurrentIndex(0);
       t.HexKey("AppKlicMemo", "AppKlicGroup", "1122334455667788");
       TypeChangedRecord(t);
       t.AnswerBoxes(1);
     },
     "ZmenitZaznamBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Záznam změněn"});
       EXPECT_EQ(t.reader->Operations(), Bytes{225});
       const Bytes record = ChangedRecord();
       // A record change sends the parameter block, then the doubled application key, then the
       // record in two halves. No block 4, 5 or 6 goes out.
       t.ExpectBlocks({
           {2, 0, {0, 0, 0, 0x0A, 1, 0, 0, 1, 1, 0, 1, 3, 0, 0, 0}},
           {1, 0,
            Padded({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44, 0x55,
                    0x66, 0x77, 0x88},
                   24)},
           {3, 0, Bytes(record.begin(), record.begin() + 32)},
           {3, 32, Bytes(record.begin() + 32, record.end())},
       });
       const auto& files = t.reader->Chip()->applications.at(1).files;
       EXPECT_BYTES(Bytes(record.begin(), record.begin() + 48), files.at(1));
       // File 2 still holds "Eva"; only the record file changed.
       EXPECT_BYTES(Padded({'E', 'v', 'a'}, 32), files.at(2));
     }},
    {"ChangeNameGoesToTheNextFile",
     [](CteckaPN512CardsTest& t) {
       t.reader->LayChip(ChipWithRecord());
       t.Combo("TypCipuCB")->setCurrentIndex(1);
       t.Combo("AuthenticationSchemeCipCB")->setCurrentIndex(2);
       t.Combo("AuthenticationKeyCipCB")->setCurrentIndex(3);
       t.Type("JmenoUzivateleEdit", "Jiří Novák");
       t.AnswerBoxes(1);
     },
     "ZmenitJmenoBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Jméno změněno"});
       EXPECT_EQ(t.reader->Operations(), Bytes{226});
       t.ExpectBlocks({
           {2, 0, {0, 0, 0, 0xAA, 4, 0, 0, 1, 2, 0, 1, 3, 0, 0, 0}},
           {1, 0, Bytes(24, 0)},
           {6, 0, NovakName()},
       });
       const auto& files = t.reader->Chip()->applications.at(1).files;
       EXPECT_BYTES(NovakName(), files.at(2));
       // The record file keeps its earlier content.
       EXPECT_BYTES(DefaultRecordWithAabb(), files.at(1));
     }},
    {"ChangeNameOnMifareByTheButton",
     ChangeNameOnMifare,
     "ZmenitJmenoBtn",
     {},
     NameChangedOnMifare},
    {"ChangeNameOnMifareByTheSpeedButton", ChangeNameOnMifare, "Zmenti", {}, NameChangedOnMifare},
    {"ChangeCardKeyToADoubledDesKey",
     [](CteckaPN512CardsTest& t) {
       t.reader->LayChip(SimChip::Desfire(kChipId, kCardKey, kAesType));
       t.Combo("TypCipuCB")->setCurrentIndex(1);
       t.HexKey("CipKlicMemo", "CipKlicGroup", kCardKeyHex);
       t.Combo("AuthenticationSchemeCipCB")->setCurrentIndex(2);
       t.Combo("AuthenticationKeyCipCB")->setCurrentIndex(3);
       // Index 0 of the new key type combo, with eight hex bytes, leaves the chip with that key
       // doubled to 16 bytes and of type 1.
       t.Combo("AuthenticationKeyNewCB")->setCurrentIndex(0);
       // The changed key number 3 appears in byte 6 of the parameter block expected below.
       t.Type("MeneneCisloKliceEdit", "3");
       t.HexKey("NovyKlicMemo", "NovyKlicGroup", "0102030405060708");
       t.AnswerBoxes(1);
     },
     "ZmenitKlicKartyBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Hlavní klíč je kartě změněn"});
       // Operation 51 changes the card key. The blocks go card key first, then parameters, then
       // the new key; no application key block is sent.
       EXPECT_EQ(t.reader->Operations(), Bytes{51});
       const Bytes doubled = Padded({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}, 24);
       t.ExpectBlocks({
           {1, 0, Padded(Bytes(kCardKey.begin(), kCardKey.begin() + 16), 24)},
           {2, 0, {0, 0, 0, 0xAA, 4, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
           {5, 0, doubled},
       });
       EXPECT_BYTES(doubled,
                    Bytes(t.reader->Chip()->cardKey.begin(), t.reader->Chip()->cardKey.end()));
       // The simulated chip's card key becomes the doubled bytes, with type 1.
       EXPECT_EQ(t.reader->Chip()->cardKeyType, 1);
     }},
    {"ChangeCardKeyOnMifareAsSectorTrailer",
     [](CteckaPN512CardsTest& t) {
       t.reader->LayChip(SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A}));
       t.MifareTab();
       t.HexKey("CipKlicMemo", "CipKlicGroup", "FFFFFFFFFFFF");
       // Twelve bytes typed: the first six become the trailer's key A and the last six its key B,
       // around the same four bytes the MIFARE create writes.
       t.HexKey("NovyKlicMemo", "NovyKlicGroup", "A0A1A2A3A4A5B0B1B2B3B4B5");
       t.AnswerBoxes(1);
     },
     "ZmenitKlicKartyBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Hlavní klíč je kartě změněn"});
       const Bytes trailer{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xFF, 0x07,
                           0x80, 0xFF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
       t.ExpectBlocks({
           {1, 0, Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 24)},
           {2, 0, {0, 0, 0, 0x0A, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
           {5, 0, Padded(trailer, 24)},
       });
       // Block 3, sector 0's trailer, takes the change, although the tab's address still reads 4;
       // the parameter block's first byte is 0.
       const auto& block = t.reader->Chip()->blocks[3];
       EXPECT_BYTES(trailer, Bytes(block.begin(), block.end()));
     }},
    {"DeleteApplicationWithTheCardKey",
     [](CteckaPN512CardsTest& t) {
       t.reader->LayChip(ChipWithRecord());
       // DesfireTab types the card key, so block 1 carries kCardKey padded to 24.
       t.DesfireTab();
       t.AnswerBoxes(1);
     },
     "VymazatAppBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Aplikace odstraněna"});
       EXPECT_EQ(t.reader->Operations(), Bytes{218});
       t.ExpectBlocks({
           {1, 0, Padded(Bytes(kCardKey.begin(), kCardKey.begin() + 16), 24)},
           {2, 0, {0, 0, 0, 0xAA, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
       });
       // After operation 218 the chip holds no applications.
       EXPECT_TRUE(t.reader->Chip()->applications.empty());
     }},
    {"DeleteApplicationOnMifareWithTheApplicationKey",
     [](CteckaPN512CardsTest& t) {
       SimChip chip = SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A});
       // The first bytes of blocks 4 and 8, the record's sector and the name's sector, are marked
       // so the check can see both cleared.
       chip.blocks[4][0] = 0x44;
       chip.blocks[8][0] = 0x88;
       t.reader->LayChip(chip);
       t.MifareTab();
       // The card key 0F.. is typed, yet block 1 carries FF×6. No application key is typed, which
       // matches "WithTheApplicationKey" in the case name.
       t.HexKey("CipKlicMemo", "CipKlicGroup", "0F0F0F0F0F0F");
       t.AnswerBoxes(1);
     },
     "VymazatAppBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Aplikace odstraněna"});
       t.ExpectBlocks({
           {1, 0, Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 24)},
           {2, 0, {4, 0, 0, 0x0A, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
       });
       // One delete clears both the record sector and the name sector.
       EXPECT_EQ(t.reader->Chip()->blocks[4][0], 0);
       EXPECT_EQ(t.reader->Chip()->blocks[8][0], 0);
     }},
    {"DeleteFileWithTheApplicationKey",
     [](CteckaPN512CardsTest& t) {
       SimChip chip = ChipWithRecord();
       // An AES application key on application 1. Typed in full hex, it reaches block 1 unchanged
       // rather than doubled.
       chip.applications[1].keyType = kAesType;
       chip.applications[1].keys = {sim::SimKeyBytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                                     0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
                                                     0xAF}};
       t.reader->LayChip(chip);
       t.Combo("TypCipuCB")->setCurrentIndex(1);
       t.HexKey("AppKlicMemo", "AppKlicGroup", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
       t.AnswerBoxes(1);
     },
     "VymazatSouborBtn",
     {},
     [](CteckaPN512CardsTest& t) {
       EXPECT_EQ(t.dialogs.Texts(), std::vector<std::string>{"Soubor odstraněn"});
       EXPECT_EQ(t.reader->Operations(), Bytes{223});
       t.ExpectBlocks({
           {1, 0,
            Padded({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC,
                    0xAD, 0xAE, 0xAF},
                   24)},
           {2, 0, {0, 0, 0, 0x0A, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
       });
       // After operation 223 both files of application 1 are gone.
       EXPECT_TRUE(t.reader->Chip()->applications.at(1).files.empty());
     }},
};

// Two suites share one test body. The name lambda turns each case's name into the test suffix,
// which gtest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(CommandTab, CteckaPN512CardVariantTest, ::testing::ValuesIn(kCommandTab),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader takes every block but the configurator does not confirm the
// start: each button says which operation, and nothing is awaited.
TEST_F(CteckaPN512CardsTest, AnUnconfirmedStartNamesItsOperation) {
  OpenReader(false);
  // The configurator drops its reply to command 44, so every start below goes unconfirmed.
  configurator->SetFault(sim::SimConfigurator::Fault::DropCommandReply, 44);
  const struct {
    const char* button;
    const char* message;
  } cases[] = {
      {"PrecitstCip2Btn", "Nepotvrzen příkaz pro čtení čipu"},
      {"PrecitstJmenoBtn", "Nepotvrzen příkaz pro čtení jména"},
      {"VytvoritZaznam2Btn", "Nepotvrzen příkaz pro vytvoření záznamu"},
      {"ZmenitZaznamBtn", "Nepotvrzen příkaz pro změnu záznamu"},
      {"ZmenitJmenoBtn", "Nepotvrzen příkaz pro změnu jména"},
      {"ZmenitKlicKartyBtn", "Nepotvrzen příkaz pro změnu klíče karty"},
      {"VymazatAppBtn", "Nepotvrzen příkaz pro smazání aplikace"},
      {"VymazatSouborBtn", "Nepotvrzen příkaz pro smazání souboru"},
      {"FormatCipuBtn", "Nepotvrzen příkaz pro smazání aplikace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    dialogs.Clear();
    // The format warning needs a Yes before the start is tried. Every case then answers the abort
    // box.
    if (std::string(c.button) == "FormatCipuBtn") dialogs.AnswerNext(ModalResult::mrYes);
    AnswerBoxes(1);
    Click(c.button);
    EXPECT_EQ(dialogs.Texts().back(), c.message);
    // The box has the Abort button only. Afterwards nothing is awaited, the timer is off, the
    // editor is enabled again and the progress window is hidden.
    EXPECT_EQ(dialogs.Boxes().back().buttons, platform::mbAbort);
    EXPECT_EQ(editor->AwaitedOperation, 0);
    EXPECT_FALSE(editor->Timer1->isActive());
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_FALSE(progress.Visible());
  }
  // Each start went to the reader five times, as the command is tried.
  Bytes starts;
  // The codes follow the order of the cases: 187 read chip, 176 read name, 202 create, 225 change
  // record, 226 change name, 51 change card key, 218 delete application, 223 delete file, 252
  // format. Each start is sent five times.
  for (const std::uint8_t code : {187, 176, 202, 225, 226, 51, 218, 223, 252}) {
    starts.insert(starts.end(), 5, code);
  }
  EXPECT_EQ(reader->Operations(), starts);

  // "Poslední ID čipu" asks with command 14.
  configurator->SetFault(sim::SimConfigurator::Fault::DropCommandReply, 14);
  dialogs.Clear();
  AnswerBoxes(1);
  Click("PosledniIDBtn");
  // The chip-ID question has its own text when its reply is dropped, and the editor is enabled
  // again afterwards.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nepotvrzen příkaz pro zjištění čipu"});
  EXPECT_TRUE(editor->isEnabled());
}

// ---- The enciphered parameter block ------------------------------------------------------

// A session key under which the reader, undoing the cipher step by step, does
// not get `block` back (the middle byte of an odd block can lose an exchange).
SessionKeyArray KeyLosing(const Bytes& block) {
  // The global CurrentCodeTable is swapped for the default table during the search and restored
  // before the key is returned.
  const CodeTableArray saved = CurrentCodeTable;
  CurrentCodeTable = platform::DefaultCodeTableBytes();
  SessionKeyArray key{};
  for (int seed = 1;; ++seed) {
    // Seed s gives key[i] = (37·s + 91·i) mod 256. Seed 1 starts 37, 128, 219, 54.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed * 37 + i * 91);
    Bytes round = block;
    const auto n = static_cast<std::int32_t>(round.size());
    // The block is enciphered and then deciphered in place. The first seed whose round trip
    // differs from block ends the search, and its key is returned.
    EncryptBuffer(key.data(), round.data(), 8, n, 3 * n);
    DecryptBuffer(key.data(), round.data(), 8, n, 3 * n);
    if (round != block) break;
  }
  CurrentCodeTable = saved;
  return key;
}

// "Formát čipu" uploads the card key before the parameter block: the new
// login must come before the batch, not between its blocks.
TEST_F(CteckaPN512CardsTest, ASessionThatCannotCarryTheParameterBlockIsReplacedBeforeTheBatch) {
  OpenReader();
  // With results withheld, the first format only records the parameter block it would send.
  reader->SetResultsWithheld(true);
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("FormatCipuBtn");
  RunTimer1();
  ASSERT_EQ(reader->ParameterBlocks().size(), 1u);
  const Bytes parameters = reader->ParameterBlocks()[0];

  const std::size_t before = configurator->BusPackets().size();
  // The next session is opened with a key that cannot carry this parameter block.
  unit->SetNextChallenge(KeyLosing(parameters));
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("FormatCipuBtn");
  RunTimer1();
  // The question only.
  EXPECT_EQ(dialogs.Texts().size(), 1u) << ::testing::PrintToString(dialogs.Texts());

  // What went to the reader in the second run: two logins or more, then the
  // two blocks and the start.
  std::vector<int> commands;
  const auto& sent = configurator->BusPackets();
  for (std::size_t i = before; i < sent.size(); ++i) {
    const auto& packet = sent[i].packet;
    // Only packets whose byte 1 is the reader's address are kept. The command sits at byte 6 when
    // byte 0 is 4, and at byte 5 otherwise.
    if (packet.size() > 6 && packet[1] == kAddress) commands.push_back(packet[0] == 4 ? packet[6] : packet[5]);
  }
  const auto firstBlock = std::find(commands.begin(), commands.end(), 45);
  ASSERT_NE(firstBlock, commands.end());
  // At least two logins (command 3) come before the first block and none after it, with exactly
  // two blocks. The replacement session comes before the batch.
  EXPECT_GE(std::count(commands.begin(), firstBlock, 3), 2);
  EXPECT_EQ(std::count(firstBlock, commands.end(), 3), 0);
  EXPECT_EQ(std::count(firstBlock, commands.end(), 45), 2);
  ASSERT_EQ(reader->ParameterBlocks().size(), 2u);
  // The second run's parameter block equals the first, and both runs started operation 252.
  EXPECT_BYTES(parameters, reader->ParameterBlocks()[1]);
  EXPECT_EQ(reader->Operations(), (Bytes{252, 252}));
}

// ---- Failures ---------------------------------------------------------------------------

struct Failure {
  // One failure case. before runs before the click, once DESFire is chosen. awaited runs after the
  // click, while the operation is awaited. boxes lists the texts expected in order, each answered
  // with OK. started says whether Timer1 runs right after the click.
  const char* name;
  // Before "Přečíst čip" is pressed, and once its operation is awaited.
  std::function<void(CteckaPN512CardsTest&)> before;
  std::function<void(CteckaPN512CardsTest&)> awaited;
  std::vector<std::string> boxes;
  bool started;
};

class CteckaPN512CardFailureTest : public CteckaPN512CardsTest,
                                   public ::testing::WithParamInterface<Failure> {};

TEST_P(CteckaPN512CardFailureTest, ReadChipEndsWithItsMessage) {
  const Failure& failure = GetParam();
  OpenReader();
  // DESFire is chosen before each case's own arrangement.
  Combo("TypCipuCB")->setCurrentIndex(1);
  if (failure.before) failure.before(*this);
  AnswerBoxes(failure.boxes.size());
  Click("PrecitstCip2Btn");
  // Block failures end the press before the wait starts, so in those cases the timer is already
  // off.
  EXPECT_EQ(editor->Timer1->isActive(), failure.started);
  if (failure.awaited) failure.awaited(*this);
  RunTimer1();
  EXPECT_EQ(dialogs.Texts(), failure.boxes);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_EQ(editor->AwaitedOperation, 0);
  EXPECT_FALSE(progress.Visible());
}

// Withheld results make the injected packet the only answer to the awaited read.
void Withheld(CteckaPN512CardsTest& t) {
  t.reader->SetResultsWithheld(true);
}

// Injected packets start with 44 and the operation code. 176 is 0xB0, so a name result that
// arrives while read 187 is awaited shows as unasked 0xB0.
const Failure kFailures[] = {
    {"ReadError2", Withheld,
     [](CteckaPN512CardsTest& t) { t.reader->InjectPacket({44, 187, 130, 0}, 0); },
     {"Chyba při práci s kartou:Chyba čtení 2"}, true},
    {"UnknownError14", Withheld,
     [](CteckaPN512CardsTest& t) { t.reader->InjectPacket({44, 187, 14, 0}, 0); },
     {"Chyba při práci s kartou:Neznámá chyba 14"}, true},
    {"ReadNameResultWhileRecordAwaited", Withheld,
     [](CteckaPN512CardsTest& t) { t.reader->InjectPacket({44, 176, 0, 0, 'E', 'v', 'a'}, 0); },
     {"Nevyžádaná odpověď 0xB0"}, true},
    {"ChipErrorFromTheReader",
     [](CteckaPN512CardsTest& t) { t.reader->LayChip(SimChip::Desfire(kChipId, kCardKey, 4)); },
     nullptr, {"Chyba při práci s kartou:Aplikace nenalezena"}, true},
    {"OtherChipType",
     [](CteckaPN512CardsTest& t) { t.reader->LayChip(SimChip::Other(3, {1, 2, 3, 4, 5, 6, 7})); },
     nullptr, {"Chyba při práci s kartou:Funkce není pro tento typ čipu definována"}, true},
    {"NoNamePacket",
     [](CteckaPN512CardsTest& t) {
       // The record arrives but the name packet does not, so the read ends with the name error.
       t.reader->LayChip(ChipWithRecord());
       t.reader->SetNamePacket(false);
     },
     nullptr, {"Chyba při čtení jména karty"}, true},
    {"BlockNotAcknowledged",
     [](CteckaPN512CardsTest& t) {
       // The first block sent, the parameter block 2, gets no acknowledgement, and the message
       // names it.
       t.reader->SetBlockFault(sim::SimPn512CardReader::BlockFault::NoAck);
     },
     nullptr, {"Zařízení nepotvrdilo zápis pro 2"}, false},
    {"BlockAcknowledgedWithAnotherCommand",
     [](CteckaPN512CardsTest& t) {
       // Block 2 is answered with command 44 instead of 45, and both appear in the message.
       t.reader->SetBlockFault(sim::SimPn512CardReader::BlockFault::WrongCommand, 2);
     },
     nullptr, {"Zařízení odpovědělo chybně:44 mělo být:45"}, false},
    // The parameter block of a read with the tab as it starts: 0, 0, 0, 0x0A,
    // 1, 0, 0, 1, 1 and six zeros, whose sum and length make 28.
    {"WrongCheckValue",
     [](CteckaPN512CardsTest& t) {
       // Worked through: 10 + 1 + 1 + 1 = 13, plus the length of 15 gives 28. The reader reports
       // 29, so the check fails.
       t.reader->SetBlockFault(sim::SimPn512CardReader::BlockFault::WrongCheck);
     },
     nullptr, {"Chyba kontrolního součtu (je 29 má být 28)"}, false},
};

INSTANTIATE_TEST_SUITE_P(Failures, CteckaPN512CardFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The login before it needs the configurator's confirmations, so the block
// goes by itself here.
TEST_F(CteckaPN512CardsTest, BlockTheConfiguratorDoesNotConfirm) {
  OpenReader(false);
  // The test logs in directly with the default password at level 1 instead of through a batch, so
  // the dropped reply falls on the block alone.
  editor->LoginLevel = editor->RequestAccess(kAddress, platform::DefaultPassword(), true);
  ASSERT_EQ(editor->LoginLevel, 1);
  configurator->SetFault(sim::SimConfigurator::Fault::DropReply, 1);
  AnswerBoxes(1);
  const Bytes data(15, 7);
  // With no reply to the block, SendReaderBlock returns false and the box says the device does not
  // answer.
  EXPECT_FALSE(editor->SendReaderBlock(kAddress, 2, 0, data));
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zařízení neodpovídá"});
}

TEST_F(CteckaPN512CardsTest, NoChipEndsSilentlyAfterTenSeconds) {
  OpenReader();
  Click("PrecitstCip2Btn");
  // OperationStart records the virtual clock when the operation starts. The wait ends between 10
  // and 10.6 s later with no box, and the gauge ends past 9000 of its 10000.
  const std::uint32_t start = editor->OperationStart;
  ASSERT_TRUE(editor->Timer1->isActive());
  RunTimer1();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_FALSE(progress.Visible());
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_GT(platform::MillisecondsSince(start), 10000u);
  EXPECT_LT(platform::MillisecondsSince(start), 10600u);
  const auto positions = progress.Positions(ProgressBar::Gauge1);
  ASSERT_FALSE(positions.empty());
  EXPECT_GT(positions.back(), 9000);
}

TEST_F(CteckaPN512CardsTest, UnconfirmedStopShowsTheWindowAgainAndTheWaitStillEnds) {
  OpenReader();
  Click("PrecitstCip2Btn");
  const std::uint32_t start = editor->OperationStart;
  // One tick, then Stop is pressed on the progress window. The next tick sends the stop, and its
  // reply is dropped.
  editor->Timer1Timer();
  progress.Stop();
  configurator->SetFault(sim::SimConfigurator::Fault::DropReply, 1);
  editor->Timer1Timer();
  // After an unconfirmed stop, the progress window shows again and read 187 is still awaited with
  // the editor disabled. The wait then ends silently at ten seconds.
  EXPECT_TRUE(progress.Visible());
  EXPECT_EQ(editor->AwaitedOperation, 187);
  EXPECT_TRUE(editor->Timer1->isActive());
  EXPECT_FALSE(editor->isEnabled());
  RunTimer1();
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_FALSE(progress.Visible());
  EXPECT_GT(platform::MillisecondsSince(start), 10000u);
  EXPECT_LT(platform::MillisecondsSince(start), 10600u);
}

TEST_F(CteckaPN512CardsTest, StopCancelsTheOperationAndALateResultIsUnasked) {
  OpenReader();
  Click("PrecitstCip2Btn");
  // This time the stop is confirmed: one stop reaches the reader, nothing is awaited and the
  // editor is enabled.
  editor->Timer1Timer();
  progress.Stop();
  editor->Timer1Timer();
  EXPECT_EQ(reader->Stops(), 1u);
  EXPECT_EQ(editor->AwaitedOperation, 0);
  EXPECT_TRUE(editor->isEnabled());
  // The reader still reports the operation: the timer listens until 10 s.
  reader->InjectPacket({44, 187, 0, 0}, 0);
  AnswerBoxes(1);
  RunTimer1();
  // The late 187 result arrives while nothing is awaited and shows as unasked 0xBB.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nevyžádaná odpověď 0xBB"});
}

TEST_F(CteckaPN512CardsTest, ForeignPacketsBeforeTheNameDoNotUseUpItsWaits) {
  OpenReader();
  Combo("TypCipuCB")->setCurrentIndex(1);
  reader->LayChip(ChipWithRecord());
  // Eight packets of other kinds come before the name. The read still completes with "Eva" and no
  // box, so those packets do not use up the waits for the name.
  reader->SetForeignPacketsBeforeName(8);
  Click("PrecitstCip2Btn");
  RunTimer1();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("JmenoUzivateleEdit"), "Eva");
}

// The wait is a device command of its own until Stop ends it; the ticks that
// listen on after it give way to another command.
TEST_F(CteckaPN512CardsTest, TheWaitHoldsTheBusAndTheTicksAfterItGiveWay) {
  OpenReader();
  Click("PrecitstCip2Btn");
  // While the wait runs it holds the form's device command, and ZapsatBtn is disabled.
  EXPECT_TRUE(form->DeviceCommandRunning());
  EXPECT_FALSE(form->ZapsatBtn->isEnabled());
  progress.Stop();
  editor->Timer1Timer();
  EXPECT_EQ(reader->Stops(), 1u);
  // After the stop the command is released, though the timer keeps listening.
  EXPECT_FALSE(form->DeviceCommandRunning());
  EXPECT_TRUE(form->ZapsatBtn->isEnabled());
  ASSERT_TRUE(editor->Timer1->isActive());
  const auto sent = configurator->BusPackets().size();
  {
    // Another device command is held until the closing brace. The tick under it puts nothing on
    // the bus and leaves the timer running.
    const TMainForm::DeviceCommand other(*form);
    editor->Timer1Timer();
  }
  EXPECT_EQ(configurator->BusPackets().size(), sent);
  EXPECT_TRUE(editor->Timer1->isActive());
}

TEST_F(CteckaPN512CardsTest, NewStartSwitchesTheOtherTimerOff) {
  OpenReader();
  // Timer2 is started by hand; starting an operation must stop it.
  editor->Timer2->start();
  Combo("TypCipuCB")->setCurrentIndex(1);
  Click("PrecitstCip2Btn");
  EXPECT_TRUE(editor->Timer1->isActive());
  EXPECT_FALSE(editor->Timer2->isActive());
}

TEST_F(CteckaPN512CardsTest, LastChipWithoutAnswerSaysSo) {
  OpenReader();
  AnswerBoxes(1);
  Click("PosledniIDBtn");
  // With no chip answer to command 14 this box appears, and the last short command sent is 14.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Nepřišla odpověď čipu"});
  ASSERT_FALSE(unit->ShortCommands().empty());
  EXPECT_EQ(unit->ShortCommands().back().command, 14);
  EXPECT_TRUE(editor->isEnabled());
}

// What the reader answers command 14 with, and the box the user sees.
struct LastChipCase {
  // answer sets up the unit's reply to command 14; text and kind describe the single box expected.
  const char* name;
  std::function<void(sim::SimUnit&)> answer;
  std::string text;
  platform::MsgKind kind;
};

class CteckaPN512LastChipTest : public CteckaPN512CardsTest,
                                public ::testing::WithParamInterface<LastChipCase> {};

TEST_P(CteckaPN512LastChipTest, LastChipShowsWhatTheReaderReported) {
  const LastChipCase& c = GetParam();
  OpenReader();
  c.answer(*unit);
  AnswerBoxes(1);
  Click("PosledniIDBtn");
  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{c.text});
  EXPECT_EQ(dialogs.Boxes()[0].kind, c.kind);
  EXPECT_TRUE(editor->isEnabled());
}

const LastChipCase kLastChips[] = {
    {"PlainWithTypeAndId",
     [](sim::SimUnit& u) {
       // With a chip laid, the type and ID are printed on two lines separated by \r\n, in an
       // Information box.
       u.CardReader()->LayChip(SimChip::Desfire({0x04, 0x5A, 0x21, 0x6B, 0x3C, 0x80, 0x19}, {}, 1));
     },
     "Typ=DesFire\r\nID=045A216B3C8019", platform::MsgKind::Information},
    // A message too short for a type: type 0, no ID.
    {"PlainOfLengthTwo", [](sim::SimUnit& u) { u.SetPn512ChipAnswer(4, {2, 0x99, 0}); },
     "Typ=? (00)\r\nID=", platform::MsgKind::Information},
    {"KeyExpired",
     [](sim::SimUnit& u) { u.CardReader()->SetChipReport(sim::Pn512ChipReport::KeyExpired); },
     "Vypršela platnost klíče", platform::MsgKind::Error},
};

INSTANTIATE_TEST_SUITE_P(LastChip, CteckaPN512LastChipTest, ::testing::ValuesIn(kLastChips),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The record builder -----------------------------------------------------------------

TEST_F(CteckaPN512CardsTest, BuildRefusesBadFieldsAndKeepsRecordAndName) {
  OpenReader();
  Combo("TypCipuCB")->setCurrentIndex(1);
  // Forty characters are typed, and the name block keeps only the first 32.
  Type("JmenoUzivateleEdit", std::string(40, 'n'));
  ASSERT_TRUE(editor->BuildCardRecord(cpAll));
  EXPECT_EQ(std::string(editor->NameBlock.begin(), editor->NameBlock.end()), std::string(32, 'n'));
  // The record from the good build is kept here. Every refused build below must leave it and the
  // name block untouched.
  const RecordBlockArray record = editor->RecordBlock;

  struct Case {
    const char* control;
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {"AuthenticationSchemeCipCB", "0", "Chybně zadané nové ověření karty (1-255)"},
      {"AuthenticationKeyCipCB", "255", "Chyba - Typ klíče karty (1-254)"},
      {"AuthenticationKeyNewCB", "255", "Chyba - Typ klíče aplikace (1-254)"},
      {"CisloAplikaceEdit", "0", "Chyba - Číslo aplikace (1-16777215)"},
      {"OdHodEdit", "25", "Chyba - Časové omezení vstupu od (hodin) (0-24)"},
      {"PocetKlicuCipEdit", "17", "Chyba - Počet klíčů (1-16)"},
  };
  // Each pass resets all checked fields to valid values, then types one bad value, so the box
  // names that field alone. DoHodEdit 5 and the name "Jiný" would change the blocks if a refused
  // build wrote anything.
  for (const Case& c : cases) {
    for (const char* combo :
         {"AuthenticationSchemeCipCB", "AuthenticationKeyCipCB", "AuthenticationKeyNewCB"}) {
      Combo(combo)->setCurrentIndex(1);
    }
    Type("CisloAplikaceEdit", "1");
    Type("OdHodEdit", "0");
    Type("PocetKlicuCipEdit", "1");
    Type("JmenoUzivateleEdit", "Jiný");
    Type("DoHodEdit", "5");
    Type(c.control, c.typed);
    dialogs.Clear();
    AnswerBoxes(1);
    EXPECT_FALSE(editor->BuildCardRecord(cpAll)) << c.control;
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message}) << c.control;
    EXPECT_EQ(editor->RecordBlock, record) << c.control;
    EXPECT_EQ(editor->NameBlock[0], 'n') << c.control;
  }
}

TEST_F(CteckaPN512CardsTest, BuildTakesTypedNumbersAndTheApplicationHighByteFirst) {
  OpenReader();
  Combo("TypCipuCB")->setCurrentIndex(1);
  // Typed values go beyond the combos' items: 255 as the scheme goes to byte 3, and 254 as the key
  // type goes plus one, to 255, in byte 4.
  Type("AuthenticationSchemeCipCB", "255");
  Type("AuthenticationKeyCipCB", "254");
  // $ marks hex. 0x0A1B2C goes out high byte first into bytes 5, 6 and 7.
  Type("CisloAplikaceEdit", "$0A1B2C");
  // Days 7 and 1, separated by a space, set bits 6 and 0, giving 0x41.
  Type("PovoleneDnyEdit", "7 1");
  ASSERT_TRUE(editor->BuildCardRecord(cpAll));
  EXPECT_EQ(editor->ParamBlock[3], 0xFF);
  EXPECT_EQ(editor->ParamBlock[4], 0xFF);
  EXPECT_EQ(editor->ParamBlock[5], 0x0A);
  EXPECT_EQ(editor->ParamBlock[6], 0x1B);
  EXPECT_EQ(editor->ParamBlock[7], 0x2C);
  EXPECT_EQ(editor->RecordBlock[39], 0x41);
  // Only permission 9 allowed.
  auto* mask = Find<QTableWidget>("MaskaSG");
  // Row 8 is permission 9, which is bit 0 of mask byte 1 (record byte 25).
  for (int row = 0; row < mask->rowCount(); ++row) mask->item(row, 1)->setText(row == 8 ? "1" : "0");
  ASSERT_TRUE(editor->BuildCardRecord(cpCreate));
  Bytes expectedMask(15, 0);
  expectedMask[1] = 0x01;
  EXPECT_BYTES(expectedMask, Bytes(editor->RecordBlock.begin() + 24, editor->RecordBlock.begin() + 39));
  // A read does not touch the bytes only a full build makes.
  editor->ParamBlock[14] = 0x55;
  ASSERT_TRUE(editor->BuildCardRecord(cpRead));
  EXPECT_EQ(editor->ParamBlock[14], 0x55);
}

// A field of the chip tab with a range: its first and last values, where
// the build puts them, and one past each end refused with `message`.
struct BuildEnds {
  // first and last are typed and must build; firstValue and lastValue are what built reads back.
  // below and above are one past each end and must be refused.
  const char* control;
  std::string first;
  std::int64_t firstValue;
  std::string last;
  std::int64_t lastValue;
  const char* below;  // none: nothing lies below the first
  std::string above;
  const char* message;
  std::function<std::int64_t(const TCteckaPN512Form&)> built;
};

std::function<std::int64_t(const TCteckaPN512Form&)> RecordByte(std::size_t at) {
  return [at](const TCteckaPN512Form& e) { return e.RecordBlock[at]; };
}
std::function<std::int64_t(const TCteckaPN512Form&)> RecordWord(std::size_t at) {
  // Low byte first: 65535 reads FF FF, and 100 reads 64 then 00.
  return [at](const TCteckaPN512Form& e) { return e.RecordBlock[at] | e.RecordBlock[at + 1] << 8; };
}
std::function<std::int64_t(const TCteckaPN512Form&)> ParamByte(std::size_t at) {
  return [at](const TCteckaPN512Form& e) { return e.ParamBlock[at]; };
}

TEST_F(CteckaPN512CardsTest, TheChipTabTakesBothEndsOfEveryRangeAndRefusesOnePastEach) {
  OpenReader();
  Combo("TypCipuCB")->setCurrentIndex(1);
  for (const char* group : {"PevnaCipGroup", "CipKlicGroup", "AppKlicGroup", "NovyKlicGroup"}) {
    // Text is chosen for all four key groups, so the memos count characters and take up to 24.
    SetKeyChoiceIndex(Find<QGroupBox>(group), 0);
  }
  const BuildEnds cases[] = {
      {"OdHodEdit", "0", 0, "24", 24, "-1", "25", "Chyba - Časové omezení vstupu od (hodin) (0-24)",
       RecordByte(40)},
      {"OdMinEdit", "0", 0, "59", 59, "-1", "60", "Chyba - Časové omezení vstupu od (minut) (0-59)",
       RecordByte(41)},
      {"DoHodEdit", "0", 0, "24", 24, "-1", "25", "Chyba - Časové omezení vstupu do (hodin) (0-24)",
       RecordByte(42)},
      {"DoMinEdit", "0", 0, "59", 59, "-1", "60", "Chyba - Časové omezení vstupu do (minut) (0-59)",
       RecordByte(43)},
      {"RozsahOdEdit", "0", 0, "65535", 65535, "-1", "65536", "Chyba - Rozsah od (0-65535)",
       RecordWord(44)},
      {"RozsahDoEdit", "0", 0, "65535", 65535, "-1", "65536", "Chyba - Rozsah do (0-65535)",
       RecordWord(46)},
      {"CipAddressEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Adresa (0-255)", ParamByte(0)},
      {"CisloAplikaceEdit", "1", 1, "16777215", 16777215, "0", "16777216",
       "Chyba - Číslo aplikace (1-16777215)",
       [](const TCteckaPN512Form& e) {
         // The application number is read back high byte first from parameter bytes 5 to 7, so
         // 16777215 is FF FF FF.
         return e.ParamBlock[5] << 16 | e.ParamBlock[6] << 8 | e.ParamBlock[7];
       }},
      {"FileCipEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Soubor (0-255)", ParamByte(8)},
      {"KeyCipEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Číslo klíče (0-255)", ParamByte(1)},
      {"PocetKlicuCipEdit", "1", 1, "16", 16, "0", "17", "Chyba - Počet klíčů (1-16)",
       ParamByte(10)},
      {"MeneneCisloKliceEdit", "0", 0, "255", 255, "-1", "256",
       "Chyba - Měněné číslo klíče (0-255)",
       [](const TCteckaPN512Form& e) { return e.ChangedKeyNo; }},
      {"AuthenticationSchemeCipCB", "1", 1, "255", 255, "0", "256",
       "Chybně zadané nové ověření karty (1-255)", ParamByte(3)},
      // A typed key type goes plus one into a byte.
      {"AuthenticationKeyCipCB", "1", 2, "254", 255, "0", "255", "Chyba - Typ klíče karty (1-254)",
       ParamByte(4)},
      {"AuthenticationKeyNewCB", "1", 2, "254", 255, "0", "255",
       "Chyba - Typ klíče aplikace (1-254)",
       [](const TCteckaPN512Form& e) { return e.NewKeyType; }},
      // Text chosen: a key or the fixed part holds up to 24 bytes.
      {"PevnaCipMemo", "", 0, std::string(24, 'p'), 'p', nullptr, std::string(25, 'p'),
       "Chyba - Pevná část (délka)", RecordByte(23)},
      {"CipKlicMemo", "", 0, std::string(24, 'c'), 'c', nullptr, std::string(25, 'c'),
       "Chyba - Přístupový klič ke kartě (délka)",
       [](const TCteckaPN512Form& e) { return e.AccessKeyBlock[23]; }},
      {"AppKlicMemo", "", 0, std::string(24, 'a'), 'a', nullptr, std::string(25, 'a'),
       "Chyba - Přístupový klič k aplikaci (délka)",
       [](const TCteckaPN512Form& e) { return e.AppKeyBlock[23]; }},
      {"NovyKlicMemo", "", 0, std::string(24, 'n'), 'n', nullptr, std::string(25, 'n'),
       "Chyba - Nový klič k aplikaci (délka)",
       [](const TCteckaPN512Form& e) { return e.NewKeyBlock[23]; }},
  };
  for (const BuildEnds& c : cases) {
    SCOPED_TRACE(c.control);
    auto* combo = editor->findChild<QComboBox*>(c.control);
    // After each case, a combo goes back to its index and any other field to its starting text, so
    // later cases build with valid values.
    const int item = combo ? combo->currentIndex() : -1;
    const std::string start = Text(c.control);
    for (const auto& [text, value] :
         {std::pair{c.first, c.firstValue}, std::pair{c.last, c.lastValue}}) {
      dialogs.Clear();
      Type(c.control, text);
      EXPECT_TRUE(editor->BuildCardRecord(cpAll))
          << text << ::testing::PrintToString(dialogs.Texts());
      // built reads the blocks after a successful build. For the key type combos, a typed 254
      // reads back as 255.
      EXPECT_EQ(c.built(*editor), value) << text;
    }
    std::vector<std::string> refused{c.above};
    // Memo cases have no below value, since an empty text is already their first value.
    if (c.below) refused.insert(refused.begin(), c.below);
    for (const std::string& text : refused) {
      dialogs.Clear();
      Type(c.control, text);
      AnswerBoxes(1);
      EXPECT_FALSE(editor->BuildCardRecord(cpAll)) << text;
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message}) << text;
    }
    if (combo) {
      combo->setCurrentIndex(item);
    } else {
      Type(c.control, start);
    }
  }
}

// ---- The chip tab -----------------------------------------------------------------------

TEST_F(CteckaPN512CardsTest, PermissionNamesFromAFileNameBothGridsAndEmptyTheRest) {
  testing_support::TempFolder folder("pn512-names");
  const std::string path = folder.PathOf("jmena.txt");
  {
    std::ofstream file(path, std::ios::binary);
    // The file mixes \r\n and \n endings, and both are read as line breaks.
    file << "Vchod\r\nGaráž\nSklad\n";
  }
  OpenReader();
  dialogs.AnswerNextFile(path);
  Click("NacitstPovoleniBtn");
  EXPECT_TRUE(dialogs.Boxes().empty());
  for (const char* grid : {"PovoleniSG", "MaskaSG"}) {
    auto* table = Find<QTableWidget>(grid);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "Vchod") << grid;
    EXPECT_EQ(table->item(1, 0)->text().toStdString(), "Garáž") << grid;
    EXPECT_EQ(table->item(2, 0)->text().toStdString(), "Sklad") << grid;
    // The grids have 120 rows, and rows 3 to 119 are left empty.
    for (int row = 3; row < 120; ++row) EXPECT_TRUE(table->item(row, 0)->text().isEmpty()) << row;
  }
  ASSERT_FALSE(dialogs.FileDialogs().empty());
  EXPECT_EQ(dialogs.FileDialogs()[0].title, "Načíst jména povolení");
  EXPECT_EQ(dialogs.FileDialogs()[0].filter, "Textový soubor|*.txt");

  const std::string saved = folder.PathOf("ulozena.txt");
  dialogs.AnswerNextFile(saved);
  Click("UlozitPovoleniBtn");
  std::ifstream in(saved, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every row is saved followed by \r\n. "Garáž" is 7 bytes in UTF-8, so the three names and one
  // empty row make 7 + 9 + 7 + 2 = 25 bytes. 120 rows give 120 line feeds.
  EXPECT_EQ(text.substr(0, 25), "Vchod\r\nGaráž\r\nSklad\r\n\r\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 120);
}

// Only the lines the rows take are names; a file longer than any list of
// names is not read at all.
TEST_F(CteckaPN512CardsTest, APermissionFileOverTheLimitNamesNothing) {
  testing_support::TempFolder folder("pn512-names");
  std::string names;
  for (int line = 1; line <= 130; ++line) names += "Povolení " + std::to_string(line) + "\r\n";
  const std::string path = folder.Write("jmena.txt", names);
  OpenReader();
  struct Limit {
    // Limit sets the file limit for its scope and puts kSettingsFileLimit back when the scope
    // ends, including when an assertion returns early.
    explicit Limit(std::size_t bytes) { SetSettingsFileLimit(bytes); }
    ~Limit() { SetSettingsFileLimit(kSettingsFileLimit); }
  };
  const auto namesIn = [this](const char* grid) {
    std::vector<std::string> shown;
    auto* table = Find<QTableWidget>(grid);
    for (int row = 0; row < table->rowCount(); ++row) {
      shown.push_back(table->item(row, 0)->text().toStdString());
    }
    return shown;
  };
  {
    // With the limit equal to the file's size, the file is read, and its first 120 lines name the
    // 120 rows.
    const Limit limit(names.size());
    dialogs.AnswerNextFile(path);
    Click("NacitstPovoleniBtn");
  }
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const std::vector<std::string> loaded = namesIn("PovoleniSG");
  ASSERT_EQ(loaded.size(), 120u);
  EXPECT_EQ(loaded.front(), "Povolení 1");
  EXPECT_EQ(loaded.back(), "Povolení 120");
  EXPECT_EQ(namesIn("MaskaSG"), loaded);

  // The file is now seven bytes over the limit. It is refused with a box, and both grids keep the
  // names loaded before.
  folder.Write("jmena.txt", "Vchod\r\n" + names);
  {
    const Limit limit(names.size());
    dialogs.AnswerNextFile(path);
    dialogs.AnswerNext(ModalResult::mrOK);
    Click("NacitstPovoleniBtn");
  }
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Soubor neobsahuje jména povolení"});
  EXPECT_EQ(namesIn("PovoleniSG"), loaded);
  EXPECT_EQ(namesIn("MaskaSG"), loaded);
}

TEST_F(CteckaPN512CardsTest, ComparisonCopyGoesByThePageShown) {
  OpenReader();
  auto* pages = Find<QTabWidget>("PageControl1");
  HexKey("PevnaCastMemo", "PevnaCastType", "AABB");
  Type("DesfireAppIDEdit", "77");
  Type("CipAddressEdit", "9");
  pages->setCurrentWidget(editor->findChild<QWidget*>("KonfiguraceSheet"));
  // On the configuration page the press does not bring AABB and 77 into the chip tab. On the chip
  // tab it copies them, choosing Hex for the fixed part. On the comparison page it copies the chip
  // tab's address 4 into CardAddressEdit.
  Click("PorvovnavaniCipBtn");
  EXPECT_EQ(Text("PevnaCipMemo"), "");
  EXPECT_EQ(Text("CisloAplikaceEdit"), "1");

  pages->setCurrentWidget(editor->findChild<QWidget*>("CipSheet"));
  Click("PorvovnavaniCipBtn");
  EXPECT_EQ(Text("PevnaCipMemo"), "AABB");
  EXPECT_EQ(KeyChoiceIndex(Find<QGroupBox>("PevnaCipGroup")), 1);
  EXPECT_EQ(Text("CisloAplikaceEdit"), "77");

  Type("CipAddressEdit", "4");
  pages->setCurrentWidget(editor->findChild<QWidget*>("PorovnavaniSheet"));
  Click("PorvovnavaniCipBtn");
  EXPECT_EQ(Text("CardAddressEdit"), "4");
}

TEST_F(CteckaPN512CardsTest, HolderNameFollowsIntoTheSimpleChipName) {
  OpenReader();
  // The holder name typed on the chip tab also appears in JCCardNameEdit.
  Type("JmenoUzivateleEdit", "Jiří");
  EXPECT_EQ(Text("JCCardNameEdit"), "Jiří");
}

}  // namespace
