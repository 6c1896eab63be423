// The card tools run through the PN512 editor opened from the main window's
// list, on the simulated reader and the chips laid on it: the simple chip
// made and verified, the chip list filled by the chips presented over time
// and saved, and the wizard creating a card.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CardToolsFixture.h"
#include "NextDialog.h"
#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "editing/KeyFieldForm.h"
#include "cards/PruvodceVytvorenimKartyUnit.h"
#include "cards/SeznamCipuUnit.h"
#include "platform/SafeFile.h"
#include "sim/SimPn512Chips.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::ModalResult;
using sim::SimChip;
using card_tools::kAddress;
using card_tools::kPassword;
using card_tools::Wizard;
// Seven-byte identifier of the DESFire chip used in most tests; kChipHex is the same bytes as
// upper-case hex with no separators, which is how the chip list shows the ID column.
const Bytes kChipId{0x04, 0x5A, 0x31, 0x82, 0xC2, 0x6B, 0x80};
constexpr char kChipHex[] = "045A3182C26B80";
// The comparison tab's access key (hex) and fixed part AA BB (hex).
constexpr char kKeyHex[] = "00112233445566778899AABBCCDDEEFF";
// The same sixteen bytes as kKeyHex. The tests compare the chip's card key and application key
// against it byte by byte, and the MIFARE trailers against its first and second six bytes.
const sim::SimKeyBytes kKey{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// Key type that the simple chip is expected to get for both the card key and application 1's key
// after the comparison tab's key is applied.
constexpr std::uint8_t kAes = 4;

// Concatenates the parts in order. For example, Join({{1, 2}, {}, {3}}) gives {1, 2, 3}, so empty
// parts add nothing.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// A run of count zero bytes, used for unused record space and for blank files.
Bytes Zeros(std::size_t count) {
  return Bytes(count, 0);
}
// Copies the text byte for byte and zero-fills up to size. A multibyte UTF-8 letter therefore uses
// more than one byte, and text longer than size is cut off by the resize.
Bytes Padded(const std::string& text, std::size_t size) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(size, 0);
  return bytes;
}

// Record bytes 0-47 of a simple chip with the fixed part AA BB: its length
// byte 3, every permission, all days, 0:00 to 24:00, range 0 to 65535.
Bytes SimpleRecord() {
  // 3 + 21 + 15 + 9 = 48 bytes. The permissions fill bytes 24-38 and the day mask is byte 39.
  // Bytes 40-43 are the times, 0 0 and 24 0, bytes 44-45 are the range start 0, and bytes 46-47
  // are FF FF, which is 65535 read little-endian.
  return Join(
      {{0x03, 0xAA, 0xBB}, Zeros(21), Bytes(15, 0xFF), {0x7F, 0, 0, 24, 0, 0, 0, 0xFF, 0xFF}});
}

// Fixture for the runs: the PN512 editor is open on the simulated reader, and reader is cached so
// tests can lay chips on it and read back the blocks and operations it received.
class CardToolsRunTest : public card_tools::CardToolsFixture {
 protected:
  void SetUp() override {
    CardToolsFixture::SetUp();
    // The reader must be opened before CardReader() is asked for, because the later pointer is
    // taken from the unit that this opens.
    OpenReader(true);
    reader = unit->CardReader();
  }

  // The comparison tab's key and fixed part, which every simple chip takes.
  void ComparisonTab() {
    // Index 1 of each choice group is the entry whose value comes from the memo typed next. Both
    // the card key and the fixed part must be set before JednoduchyBtn or OveritCipBtn is pressed.
    SetKeyChoiceIndex(Find<QGroupBox>("CardKeyType"), 1);
    Type("CardKeyMemo", kKeyHex);
    SetKeyChoiceIndex(Find<QGroupBox>("PevnaCastType"), 1);
    Type("PevnaCastMemo", "AABB");
  }
  // Timer2's ticks until the flow ends.
  void RunTimer2() {
    // Calls the timer handler directly instead of waiting on the event loop, so each step of the
    // flow runs one tick at a time. The 400-tick cap keeps a flow that never stops from hanging
    // the test, and the assertion then reports it.
    for (int tick = 0; tick < 400 && editor->Timer2->isActive(); ++tick) editor->Timer2Timer();
    ASSERT_FALSE(editor->Timer2->isActive());
  }
  // Every block the reader has received so far, as (number, offset) pairs in arrival order. Tests
  // slice this list to look at only the blocks of one round.
  std::vector<std::pair<int, int>> BlockOrder() const {
    std::vector<std::pair<int, int>> order;
    for (const auto& block : reader->Blocks()) order.emplace_back(block.number, block.offset);
    return order;
  }
  // Reads the first three columns of a row of the list grid as text: type, hex ID and holder name.
  // A missing cell item would be dereferenced.
  std::vector<std::string> ListRow(int row) {
    auto* grid = list->findChild<QTableWidget*>("SeznamSG");
    std::vector<std::string> cells;
    for (int column = 0; column < 3; ++column)
      cells.push_back(grid->item(row, column)->text().toStdString());
    return cells;
  }
  // Counts the entries in the unit's short-command log that match both bytes. Tests compare these
  // counts before and after a tick to find the tick on which a command went out.
  std::size_t ShortCommandsSent(std::uint8_t command, std::uint8_t parameter) const {
    std::size_t sent = 0;
    for (const auto& shortCommand : unit->ShortCommands()) {
      if (shortCommand.command == command && shortCommand.parameter == parameter) ++sent;
    }
    return sent;
  }

  // Set in SetUp and never null in a test body.
  sim::SimPn512CardReader* reader = nullptr;
};

// ---- The simple chip -----------------------------------------------------------------------

TEST_F(CardToolsRunTest, ABlankDesfireChipIsMadeWithTheComparisonKeyAndListedUnderItsName) {
  // A blank DESFire chip with the identifier above and no applications is laid before the tab and
  // button are used, so the first tick already finds a chip.
  reader->LayChip(SimChip::Desfire(kChipId, {}, 1));
  ComparisonTab();
  Type("JCCardNameEdit", "Karta 09");
  Find<QCheckBox>("PridatDoSeznamuCB")->setChecked(true);
  // Starts the simple-chip flow. It only arms Timer2; nothing has been sent yet, which is why the
  // assertion below checks the timer before running it.
  Click("JednoduchyBtn");
  ASSERT_TRUE(editor->Timer2->isActive()) << ::testing::PrintToString(dialogs.Texts());
  RunTimer2();

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // The sequence of operations and blocks pins down the whole exchange: the first three blocks go
  // before operation 52, and the rest, including block 3 sent in two halves at offsets 0 and 32,
  // come after it.
  EXPECT_EQ(reader->Operations(), (Bytes{1, 52, 202}));
  EXPECT_EQ(BlockOrder(),
            (std::vector<std::pair<int, int>>{
                {1, 0}, {2, 0}, {5, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 32}, {4, 0}, {5, 0}, {6, 0}}));
  const auto params = reader->ParameterBlocks();
  ASSERT_EQ(params.size(), 2u);
  // The two parameter blocks differ at byte 3 and bytes 4-8, so the flow must send separate blocks
  // before and after the card key change.
  EXPECT_BYTES((Bytes{0, 0, 0, 0x0A, 1, 4, 0, 0, 1, 9, 1, 3, 0, 0, 7}), params[0]);
  EXPECT_BYTES((Bytes{0, 0, 0, 0xAA, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 7}), params[1]);

  const SimChip& chip = *reader->Chip();
  EXPECT_EQ(chip.cardKeyType, kAes);
  EXPECT_BYTES(Bytes(kKey.begin(), kKey.end()), Bytes(chip.cardKey.begin(), chip.cardKey.end()));
  ASSERT_EQ(chip.applications.count(1), 1u);
  const auto& app = chip.applications.at(1);
  EXPECT_EQ(app.keyType, kAes);
  ASSERT_EQ(app.keys.size(), 1u);
  EXPECT_BYTES(Bytes(kKey.begin(), kKey.end()), Bytes(app.keys[0].begin(), app.keys[0].end()));
  EXPECT_BYTES(SimpleRecord(), app.files.at(1));
  EXPECT_BYTES(Padded("Karta 09", 32), app.files.at(2));

  // After a success, the name field's trailing number goes up by one and keeps its width, from
  // "Karta 09" to "Karta 10", ready for the next chip.
  EXPECT_EQ(Text("JCCardNameEdit"), "Karta 10");
  EXPECT_FALSE(Find<QLabel>("ZaznamVytvorenLabel")->isHidden());
  ASSERT_EQ(list->CardRowCount(), 1);
  // The chip is listed only because PridatDoSeznamuCB was checked, and it is listed under the name
  // written into file 2.
  EXPECT_EQ(ListRow(0), (std::vector<std::string>{"DesFire", kChipHex, "Karta 09"}));
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_EQ(editor->AwaitedOperation, 0);
}

// A MIFARE 1k chip has no applications, so there is no card key step: only operations 1 and 202
// run, and the record goes into plain blocks.
TEST_F(CardToolsRunTest, AMifareChipTakesTheRecordAndTheKeyInBothTrailers) {
  reader->LayChip(SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A}));
  ComparisonTab();
  Type("JCCardNameEdit", "Karta 1");
  Click("JednoduchyBtn");
  RunTimer2();

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(reader->Operations(), (Bytes{1, 202}));
  EXPECT_EQ(BlockOrder(),
            (std::vector<std::pair<int, int>>{{4, 0}, {2, 0}, {3, 0}, {3, 32}, {5, 0}, {6, 0}}));
  ASSERT_EQ(reader->ParameterBlocks().size(), 1u);
  EXPECT_BYTES((Bytes{4, 0, 0, 0xAA, 0, 0, 0, 1, 1, 9, 1, 3, 0, 0, 4}),
               reader->ParameterBlocks()[0]);
  const SimChip& chip = *reader->Chip();
  // Record in blocks 4-6, the name in 8-9 of the next sector.
  Bytes record;
  // The 48-byte record spans three 16-byte blocks, 4, 5 and 6. Block 7 is that sector's trailer,
  // so the name begins at block 8.
  for (int block = 4; block <= 6; ++block)
    record.insert(record.end(), chip.blocks[block].begin(), chip.blocks[block].end());
  EXPECT_BYTES(SimpleRecord(), record);
  EXPECT_BYTES(Padded("Karta 1", 16), Bytes(chip.blocks[8].begin(), chip.blocks[8].end()));
  // Key A, the access bits FF 07 80 FF, key B.
  const Bytes trailer{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0xFF, 0x07,
                      0x80, 0xFF, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
  // Both trailers, block 7 after the record and block 11 after the name, carry key A as bytes 0-5
  // of kKey and key B as bytes 6-11.
  EXPECT_BYTES(trailer, Bytes(chip.blocks[7].begin(), chip.blocks[7].end()));
  EXPECT_BYTES(trailer, Bytes(chip.blocks[11].begin(), chip.blocks[11].end()));
  EXPECT_EQ(Text("JCCardNameEdit"), "Karta 2");
}

// The third step after the card key change is the sixth block of a chip:
// three went before operation 52.
TEST_F(CardToolsRunTest, AnUploadFaultAfterTheKeyChangeIsAskedAboutAndYesGoesOn) {
  // Each case gives the answer to the retry question and the operations and blocks expected from
  // that round onward. With Yes, block (3, 0) is sent again and the card is finished. With No, the
  // round ends after that block, before operation 202.
  const struct {
    ModalResult answer;
    Bytes operations;
    std::vector<std::pair<int, int>> blocks;
    bool created;
  } cases[] = {
      {ModalResult::mrYes,
       {1, 52, 202},
       {{1, 0}, {2, 0}, {5, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 32}, {4, 0}, {5, 0}, {6, 0}},
       true},
      {ModalResult::mrNo, {1, 52}, {{1, 0}, {2, 0}, {5, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
  };
  ComparisonTab();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == ModalResult::mrYes ? "Yes" : "No");
    // The reader's logs grow across both cases, so each round records where it starts and compares
    // only what came after.
    const std::size_t blocksBefore = reader->Blocks().size();
    const std::size_t operationsBefore = reader->Operations().size();
    dialogs.Clear();
    Type("JCCardNameEdit", "Karta 09");
    reader->LayChip(SimChip::Desfire(kChipId, {}, 1));
    // The fault is placed by its count in the reader's whole block log, which makes it fall on
    // this round's block (3, 0) in both cases. It is set to fire once, so the retry goes through.
    reader->SetBlockFault(sim::SimPn512CardReader::BlockFault::NoAck,
                          static_cast<unsigned>(blocksBefore) + 6, 1);
    // Answers are queued in the order the boxes appear: first the box reporting the unacknowledged
    // write, then the retry question that gets this case's answer.
    dialogs.AnswerNext(ModalResult::mrAbort);
    dialogs.AnswerNext(c.answer);
    Click("JednoduchyBtn");
    RunTimer2();
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Zařízení nepotvrdilo zápis pro 3",
                                                         "Chyba nahrávání dat 3. Opakovat?"}));
    // Slices off the operations from the earlier round, so that the second case sees only {1, 52}
    // and not the Yes round's operations as well.
    EXPECT_EQ(Bytes(reader->Operations().begin() + static_cast<std::ptrdiff_t>(operationsBefore),
                    reader->Operations().end()),
              c.operations);
    auto order = BlockOrder();
    order.erase(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(blocksBefore));
    EXPECT_EQ(order, c.blocks);
    EXPECT_EQ(reader->Chip()->applications.count(1), c.created ? 1u : 0u);
    // The name advances only when a card was made. After No it stays "Karta 09", and the next
    // round types it again anyway.
    EXPECT_EQ(Text("JCCardNameEdit"), c.created ? "Karta 10" : "Karta 09");
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(editor->AwaitedOperation, 0);
    EXPECT_FALSE(progress.Visible());
  }
}

// Makes one simple chip, then swaps its record file three times and checks the text of the
// verification box each time. The editor's chip type must be DESFire for the check.
TEST_F(CardToolsRunTest, AMadeChipVerifiesAndOneWithAPermissionOrRangeChangedDoesNot) {
  reader->LayChip(SimChip::Desfire(kChipId, {}, 1));
  ComparisonTab();
  Type("JCCardNameEdit", "Karta 09");
  Click("JednoduchyBtn");
  RunTimer2();
  ASSERT_EQ(reader->Operations(), (Bytes{1, 52, 202}));
  Find<QComboBox>("TypCipuCB")->setCurrentIndex(1);  // Desfire

  // The byte offsets follow SimpleRecord's layout. Byte 30 is a permission byte, and 0x7F clears
  // its top bit, which is bit 55 from zero, reported as permission 56. Byte 44 is the low byte of
  // the range start.
  const struct {
    const char* name;
    std::size_t byte;
    std::uint8_t value;
    std::string box;
  } cases[] = {
      {"as made", 0, 0x03, "Data souhlasí\r\nKarta 09"},
      {"permission 56 missing", 30, 0x7F, "Povolení není úplné"},
      {"range from 5", 44, 5, "Rozsah od je 5, má být 0"},
  };
  for (const auto& c : cases) {
    Bytes record = SimpleRecord();
    // The "as made" case writes 0x03 over byte 0, which already holds 0x03, so its record stays
    // unchanged.
    record[c.byte] = c.value;
    // The simulated chip's file is replaced directly, so verification reads the altered record
    // without a new upload.
    reader->Chip()->applications.at(1).files.at(1) = record;
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrOK);
    Click("OveritCipBtn");
    RunTimer2();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.box}) << c.name;
    // Verification sends its own parameter block. It matches the post-change upload block except
    // for the last byte, which is 0 here instead of 7.
    EXPECT_BYTES((Bytes{0, 0, 0, 0xAA, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 0}),
                 reader->ParameterBlocks().back());
  }
  // The running name is kept for the next chip.
  EXPECT_EQ(Text("JCCardNameEdit"), "Karta 10");
  // One operation 187 per verification round and no upload, so the three checks leave the chip and
  // the name counter as they were.
  EXPECT_EQ(reader->Operations(), (Bytes{1, 52, 202, 187, 187, 187}));
}

// ---- The chip list -------------------------------------------------------------------------

// A DESFire chip whose application 1 holds the holder name in file 2, or
// none (its name cannot be read).
SimChip ListedChip(const Bytes& id, const std::optional<std::string>& name) {
  // Without a name, the chip has no application 1 at all, so reading the name fails and the list
  // shows "?".
  SimChip chip = SimChip::Desfire(id, {}, 1);
  if (name) {
    sim::SimDesfireApplication app;
    app.keys = {sim::SimKeyBytes{}};
    // Application 1 gets an all-zero key, a 48-byte blank record in file 1 and the name in file 2,
    // which is the file after the record file.
    app.files[1] = Zeros(48);
    app.files[2] = Padded(*name, 32);
    chip.applications[1] = app;
  }
  return chip;
}

TEST_F(CardToolsRunTest, TheChipListTakesTheChipsPresentedOneAfterAnotherAndSavesThem) {
  // The temporary folder receives the saved CSV; the test reads it back with ReadWholeFile at the
  // end.
  testing_support::TempFolder folder("seznam-cipu-run");
  const std::string path = folder.PathOf("cipy.csv");
  const Bytes a{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
  const Bytes b{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  const Bytes c{0x04, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
  // The chip type is set before the list opens; the list reads the name from file 1 + 1 of the
  // chosen type.
  Find<QComboBox>("TypCipuCB")->setCurrentIndex(1);  // Desfire: the name is file 1 + 1

  // selected gets an entry only when the current row changes, so a chip staying on the reader over
  // several ticks is counted once. chipTicks and startTicks hold the tick numbers of the short
  // command 14/0 and of each new operation.
  std::vector<int> selected;  // the row selected after each chip, once per change
  std::vector<int> chipTicks;
  std::vector<int> startTicks;
  NextDialog<TSeznamCipuForm> run([&](TSeznamCipuForm* shown) {
    auto* grid = shown->findChild<QTableWidget*>("SeznamSG");
    // The timeline in clock milliseconds: A, B, A again and a nameless C, each laid for 500 ms
    // with the reader empty between them. The second A should select its existing row rather than
    // add a new one.
    reader->PresentChips({{500, ListedChip(a, "Novák; Jiří")},
                          {1000, std::nullopt},
                          {1500, ListedChip(b, "Eva Malá")},
                          {2000, std::nullopt},
                          {2500, ListedChip(a, "Novák; Jiří")},
                          {3000, std::nullopt},
                          {3500, ListedChip(c, std::nullopt)},
                          {4000, std::nullopt}});
    // The clock moves forward during the loop's ticks, and the loop stops 7000 ms after this
    // point, past the last removal at 4000. The 200-tick cap guards against a clock that does not
    // move.
    const std::uint32_t begin = clock->Now();
    shown->findChild<QPushButton*>("PridavatBtn")->click();
    ASSERT_TRUE(shown->Timer1->isActive()) << ::testing::PrintToString(dialogs.Texts());
    for (int tick = 1; clock->Now() - begin < 7000 && tick < 200; ++tick) {
      const std::size_t asked = ShortCommandsSent(14, 0);
      const std::size_t started = reader->Operations().size();
      shown->Timer1Timer();
      // Comparing counts before and after the tick tells which tick detected a chip and which one
      // restarted the name read.
      if (ShortCommandsSent(14, 0) > asked) chipTicks.push_back(tick);
      if (reader->Operations().size() > started) startTicks.push_back(tick);
      if (grid->currentRow() >= 0 && (selected.empty() || selected.back() != grid->currentRow())) {
        selected.push_back(grid->currentRow());
      }
    }
    // Stop must come before Save. Stopping is what produces the single reader stop and command
    // 132/5 checked below.
    shown->findChild<QPushButton*>("ZastavitBtn")->click();
    EXPECT_FALSE(shown->Timer1->isActive());
    // Queues the path for the save dialog that SaveBtn opens. KonecBtn then closes the list, which
    // returns control to Click below.
    dialogs.AnswerNextFile(path);
    shown->findChild<QPushButton*>("SaveBtn")->click();
    shown->findChild<QPushButton*>("KonecBtn")->click();
  });
  Click("SeznamCipuBtn");
  ASSERT_TRUE(run.Seen());

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(list->CardRowCount(), 3);
  EXPECT_EQ(ListRow(0), (std::vector<std::string>{"DesFire", "04A1B2C3D4E5F6", "Novák; Jiří"}));
  EXPECT_EQ(ListRow(1), (std::vector<std::string>{"DesFire", "04112233445566", "Eva Malá"}));
  EXPECT_EQ(ListRow(2), (std::vector<std::string>{"DesFire", "04778899AABBCC", "?"}));
  // A, B, A again, C.
  EXPECT_EQ(selected, (std::vector<int>{0, 1, 0, 2}));
  EXPECT_EQ(chipTicks.size(), 4u);
  EXPECT_EQ(ShortCommandsSent(132, 5), 1u);
  EXPECT_EQ(reader->Stops(), 1u);
  // Every operation is 176, with one more than the counted restarts: the extra one is the start
  // sent when PridavatBtn was clicked.
  EXPECT_EQ(reader->Operations(), Bytes(startTicks.size() + 1, 176));
  // Read-name restarts: 10 ticks after the last, or 5 after a chip since
  // (the start of "Přidávat" counts as at tick 1).
  ASSERT_GE(startTicks.size(), 5u)
      << ::testing::PrintToString(startTicks) << ::testing::PrintToString(chipTicks);
  // last starts at 1 because the click counts as a start at tick 1.
  int last = 1;
  for (const int start : startTicks) {
    int chip = 0;
    for (const int tick : chipTicks) {
      // Keeps the latest chip tick strictly between the previous start and this one. If none
      // exists, the restart is measured from the previous start instead.
      if (tick > last && tick < start) chip = tick;
    }
    // For example, with the previous start at tick 1 and a chip detected at tick 4, the next start
    // must be tick 9. With no chip in between, it must be tick 11.
    EXPECT_EQ(start - (chip ? chip : last), chip ? 5 : 10) << "start at tick " << start;
    last = start;
  }
  // The expected file starts with the UTF-8 byte order mark and uses CRLF line ends. A name
  // containing the ';' separator is quoted, and the unreadable name stays "?".
  EXPECT_EQ(platform::ReadWholeFile(path).value_or("missing"),
            "\xEF\xBB\xBF[Seznam karet]\r\n"
            "Typ;ID;Jméno majitele\r\n"
            "DesFire;04A1B2C3D4E5F6;\"Novák; Jiří\"\r\n"
            "DesFire;04112233445566;Eva Malá\r\n"
            "DesFire;04778899AABBCC;?\r\n");
}

// The list's own login is the editor's: in an enciphered session the
// parameter block goes enciphered, though the editor never logged in.
TEST_F(CardToolsRunTest, TheChipListEnciphersItsBlockByItsOwnLogin) {
  // The session is enciphered before the list opens, while the editor's login level stays 0, as
  // checked next.
  unit->SetEncipheredSession(true);
  Find<QComboBox>("TypCipuCB")->setCurrentIndex(1);
  ASSERT_EQ(editor->LoginLevel, 0);
  NextDialog<TSeznamCipuForm> run([&](TSeznamCipuForm* shown) {
    shown->findChild<QPushButton*>("PridavatBtn")->click();
    EXPECT_TRUE(shown->Timer1->isActive());
    shown->findChild<QPushButton*>("KonecBtn")->click();
  });
  Click("SeznamCipuBtn");
  ASSERT_TRUE(run.Seen());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // Only the one parameter block from PridavatBtn goes out before KonecBtn closes the list, and it
  // is marked enciphered. Its plain bytes are still kept, so they can be compared.
  ASSERT_EQ(reader->Blocks().size(), 1u);
  EXPECT_TRUE(reader->Blocks()[0].enciphered);
  // Address 0, key 0, basic DES, application 1, the name file 1 + 1.
  EXPECT_BYTES((Bytes{0, 0, 0, 0x0A, 1, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0}), reader->Blocks()[0].plain);
  // Closing the list while its timer runs still gives exactly one reader stop.
  EXPECT_EQ(reader->Operations(), Bytes{176});
  EXPECT_EQ(reader->Stops(), 1u);
}

// ---- The wizard ----------------------------------------------------------------------------

template <typename T>
T* In(Wizard* shown, const char* name) {
  // A missing control is recorded as a test failure under its name, but null is still returned, so
  // the caller crashes on it instead of running on silently.
  T* control = shown->findChild<T*>(name);
  EXPECT_NE(control, nullptr) << name;
  return control;
}
void WizardType(Wizard* shown, const char* name, const std::string& text) {
  // Key memos are QPlainTextEdit and other fields are QLineEdit; the memo is tried first so one
  // helper can type into either by name.
  if (auto* memo = shown->findChild<QPlainTextEdit*>(name)) {
    memo->setPlainText(QString::fromStdString(text));
  } else {
    In<QLineEdit>(shown, name)->setText(QString::fromStdString(text));
  }
}
void WizardClick(Wizard* shown, const char* button) {
  In<QPushButton>(shown, button)->click();
}

// The wizard opened by the editor's button: each page filled in and left
// by "Další" up to "Vytvoření", where "Vytvořit záznam" runs until the
// reader's result; then "Zpět" back to the first page and the wizard closed.
// The pages shown on the way there and back.
struct WizardWalk {
  // Page numbers in the order they were shown: forward includes the first page and Vytvoření, and
  // back includes each page reached by Zpět, ending with the first.
  std::vector<int> forward;
  std::vector<int> back;
};
class CardWizardRunTest : public CardToolsRunTest {
 protected:
  // fill is called once for each page shown going forward, before Další is pressed on it. It must
  // leave the page valid, or the walk stops on that page and the assertion below fails with the
  // dialog texts.
  WizardWalk Walk(const std::function<void(Wizard*, int)>& fill) {
    WizardWalk walk;
    NextDialog<Wizard> run([&](Wizard* shown) {
      for (int step = 0; step < 12; ++step) {
        const int page = shown->CurrentPage();
        walk.forward.push_back(page);
        fill(shown, page);
        if (page == Wizard::kVytvoreni) break;
        WizardClick(shown, "DalsiBtn");
        // Další leaving the page unchanged means the page refused its input, so the loop ends
        // instead of pressing Další twelve times.
        if (shown->CurrentPage() == page) break;
      }
      ASSERT_EQ(shown->CurrentPage(), Wizard::kVytvoreni)
          << ::testing::PrintToString(dialogs.Texts());
      WizardClick(shown, "VytvoritZaznamBtn");
      // Creating the record runs on the wizard's own Timer1 until AwaitOp returns to 0. Its
      // 200-tick cap keeps a stuck exchange from hanging the test.
      for (int tick = 0; tick < 200 && shown->AwaitOp != 0; ++tick) shown->Timer1Timer();
      EXPECT_EQ(shown->AwaitOp, 0);
      EXPECT_FALSE(In<QLabel>(shown, "ZaznamVytvorenLabel")->isHidden());
      // Going back records each page reached, so pages skipped on the way forward must also be
      // skipped on the way back.
      for (int step = 0; step < 12 && shown->CurrentPage() != Wizard::kTypCipu; ++step) {
        WizardClick(shown, "ZpetBtn");
        walk.back.push_back(shown->CurrentPage());
      }
      // Zrušit closes the wizard; the record it already created stays on the chip and in the
      // editor's fields.
      WizardClick(shown, "ZrustiBtn");
    });
    Click("Pruvodce2Btn");
    EXPECT_TRUE(run.Seen());
    return walk;
  }
  // The limits page: 7:30 to 16:45, range 5 to 1000, days 1, 3, 5, 7.
  static void Limits(Wizard* shown) {
    // Hours and minutes go in separate fields. "1357" lists the allowed days as digits.
    const std::pair<const char*, const char*> values[] = {
        {"OdHodEdit", "7"},          {"OdMinEdit", "30"},   {"DoHodEdit", "16"},
        {"DoMinEdit", "45"},         {"RozsahOdEdit", "5"}, {"RozsahDoEdit", "1000"},
        {"PovoleneDnyEdit", "1357"},
    };
    for (const auto& [name, text] : values) WizardType(shown, name, text);
  }
  // The record of the fixed part "AB" (text) with every permission and the
  // limits above.
  static Bytes LimitedRecord() {
    // 2 + 22 + 15 + 9 = 48 bytes. The days 1, 3, 5 and 7 become bits 0, 2, 4 and 6, which is 0x55.
    // 7:30 and 16:45 are byte pairs, 5 is 5 0, and 1000 is E8 03 read little-endian.
    return Join(
        {{0x41, 0x42}, Zeros(22), Bytes(15, 0xFF), {0x55, 7, 30, 16, 45, 5, 0, 0xE8, 0x03}});
  }
};

TEST_F(CardWizardRunTest, ADesfireCardIsCreatedOnABlankChipAndTheValuesComeBack) {
  reader->LayChip(SimChip::Desfire(kChipId, {}, 1));
  // The editor's fixed part is typed before the wizard opens, because the page button
  // StejneJakoVeCtecceBtn1 takes it from there.
  Type("PevnaCastMemo", "AB");
  const WizardWalk walk = Walk([](Wizard* shown, int page) {
    switch (page) {
      case Wizard::kTypCipu:
        In<QRadioButton>(shown, "TypDesfireRB")->click();
        break;
      case Wizard::kKlicCipu:
        WizardClick(shown, "MamPrazdnyCipBtn");
        break;
      case Wizard::kKlicAplikace:
        WizardClick(shown, "MamPrazdnyCipBtn1");
        WizardType(shown, "CisloAplikaceEdit", "$0A1B2C");
        break;
      case Wizard::kNovyKlicApp:
        SetKeyChoiceIndex(In<QGroupBox>(shown, "NovyKlicGroup"), 1);
        WizardType(shown, "NovyKlicMemo", "01 02 03 04 05 06 07 08");
        break;
      case Wizard::kPevnaCast:
        WizardClick(shown, "StejneJakoVeCtecceBtn1");
        break;
      case Wizard::kOmezeni:
        Limits(shown);
        break;
      case Wizard::kJmeno:
        WizardType(shown, "JmenoEdit", "Jiří Novák");
        In<QCheckBox>(shown, "PridatDoSeznamuCB")->setChecked(true);
        break;
      default:
        break;
    }
  });
  // The DESFire walk shows every page from 1 to 10 going forward, and every page from 9 back to 1
  // going back.
  EXPECT_EQ(walk.forward, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(walk.back, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  EXPECT_EQ(reader->Operations(), Bytes{202});
  EXPECT_EQ(BlockOrder(), (std::vector<std::pair<int, int>>{
                              {1, 0}, {2, 0}, {3, 0}, {3, 32}, {4, 0}, {5, 0}, {6, 0}}));
  ASSERT_EQ(reader->ParameterBlocks().size(), 1u);
  // The application number typed as "$0A1B2C" is sent in bytes 5-7, and the chip gets application
  // 0x0A1B2C.
  EXPECT_BYTES((Bytes{0, 0, 0, 0x0A, 1, 0x0A, 0x1B, 0x2C, 1, 9, 1, 3, 0, 0, 7}),
               reader->ParameterBlocks()[0]);
  const SimChip& chip = *reader->Chip();
  ASSERT_EQ(chip.applications.count(0x0A1B2C), 1u);
  const auto& app = chip.applications.at(0x0A1B2C);
  // The new application key, DES under the basic scheme, sent doubled.
  const Bytes des{1, 2, 3, 4, 5, 6, 7, 8};
  // The 8-byte DES key is written twice, followed by eight zero bytes.
  EXPECT_BYTES(Join({des, des, Zeros(8)}), Bytes(app.keys.at(0).begin(), app.keys.at(0).end()));
  EXPECT_BYTES(LimitedRecord(), app.files.at(1));
  EXPECT_BYTES(Padded("Jiří Novák", 32), app.files.at(2));
  ASSERT_EQ(list->CardRowCount(), 1);
  EXPECT_EQ(ListRow(0), (std::vector<std::string>{"DesFire", kChipHex, "Jiří Novák"}));

  // After the wizard closes, the editor's own fields hold the wizard's choices: chip type, address
  // 0 and the days string.
  EXPECT_EQ(Text("TypCipuCB"), "Desfire");
  EXPECT_EQ(Text("CipAddressEdit"), "0");
  EXPECT_EQ(Text("PovoleneDnyEdit"), "1357");
}

TEST_F(CardWizardRunTest, AMifareCardSkipsTheCardKeyPagesAndTakesTheNewKeyInItsTrailers) {
  reader->LayChip(SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A}));
  Type("PevnaCastMemo", "AB");
  const WizardWalk walk = Walk([](Wizard* shown, int page) {
    switch (page) {
      case Wizard::kTypCipu:
        In<QRadioButton>(shown, "TypMifareRB")->click();
        break;
      case Wizard::kKlicAplikace:
        WizardClick(shown, "MamPrazdnyCipBtn1");
        break;
      case Wizard::kNovyKlicApp:
        SetKeyChoiceIndex(In<QGroupBox>(shown, "NovyKlicGroup"), 1);
        WizardType(shown, "NovyKlicMemo", "11 22 33 44 55 66");
        break;
      case Wizard::kPevnaCast:
        WizardClick(shown, "StejneJakoVeCtecceBtn1");
        break;
      case Wizard::kOmezeni:
        Limits(shown);
        break;
      case Wizard::kJmeno:
        WizardType(shown, "JmenoEdit", "Eva");
        break;
      default:
        break;
    }
  });
  // MIFARE skips pages 2 and 8 both forward and back, so the walk has eight pages instead of ten.
  EXPECT_EQ(walk.forward, (std::vector<int>{1, 3, 4, 5, 6, 7, 9, 10}));
  EXPECT_EQ(walk.back, (std::vector<int>{9, 7, 6, 5, 4, 3, 1}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());

  EXPECT_EQ(reader->Operations(), Bytes{202});
  ASSERT_EQ(reader->ParameterBlocks().size(), 1u);
  // Byte 0 of the parameter block is 4, the block where the record begins, and the editor's
  // address field shows 4 afterwards.
  EXPECT_EQ(reader->ParameterBlocks()[0][0], 4);
  EXPECT_EQ(reader->ParameterBlocks()[0][4], 0);
  const SimChip& chip = *reader->Chip();
  Bytes record;
  for (int block = 4; block <= 6; ++block)
    record.insert(record.end(), chip.blocks[block].begin(), chip.blocks[block].end());
  EXPECT_BYTES(LimitedRecord(), record);
  EXPECT_BYTES(Padded("Eva", 16), Bytes(chip.blocks[8].begin(), chip.blocks[8].end()));
  // The new 6-byte key becomes key A, and key B is left all zero in both trailers.
  const Bytes trailer{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF, 0x07, 0x80, 0xFF, 0, 0, 0, 0, 0, 0};
  EXPECT_BYTES(trailer, Bytes(chip.blocks[7].begin(), chip.blocks[7].end()));
  EXPECT_BYTES(trailer, Bytes(chip.blocks[11].begin(), chip.blocks[11].end()));

  EXPECT_EQ(Text("TypCipuCB"), "Mifare");
  EXPECT_EQ(Text("CipAddressEdit"), "4");
}

// "Nevím": the type of the chip laid on the reader, however it reports it.
TEST_F(CardWizardRunTest, DetectionChecksTheTypeOfTheChipOnTheReader) {
  using Report = sim::Pn512ChipReport;
  // Each case lays a chip and sets how the reader reports it. Only DESFire and MIFARE 1k get their
  // radio button checked; every other type leaves all three unchecked, including Nevím.
  const struct {
    SimChip chip;
    Report report;
    const char* checked;  // none: no type checked, the user chooses
  } cases[] = {
      {SimChip::Desfire(kChipId, {}, 1), Report::Enciphered, "TypDesfireRB"},
      {SimChip::Mifare1k({0x7B, 0x55, 0x21, 0x0A}), Report::EncipheredTwice, "TypMifareRB"},
      {SimChip::Other(10, {1, 2, 3, 4}), Report::Plain, nullptr},
      {SimChip::Other(32, {1, 2, 3, 4, 5}), Report::Enciphered, nullptr},
      {SimChip::Other(64, {1, 2, 3, 4, 5, 6, 7}), Report::EncipheredTwice, nullptr},
  };
  NextDialog<Wizard> run([&](Wizard* shown) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.chip.typeCode);
      reader->LayChip(c.chip);
      reader->SetChipReport(c.report);
      In<QRadioButton>(shown, "NevimTypRB")->click();
      ASSERT_TRUE(shown->Timer1->isActive());
      // One tick is enough: detection sends one short command 14/0 and stops Timer1, so the end of
      // the test expects one command per case.
      shown->Timer1Timer();
      for (const char* type : {"TypMifareRB", "TypDesfireRB", "NevimTypRB"}) {
        EXPECT_EQ(In<QRadioButton>(shown, type)->isChecked(),
                  c.checked && std::string(c.checked) == type)
            << type;
      }
      EXPECT_FALSE(shown->Timer1->isActive());
    }
    WizardClick(shown, "ZrustiBtn");
  });
  Click("Pruvodce2Btn");
  EXPECT_TRUE(run.Seen());
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(ShortCommandsSent(14, 0), std::size(cases));
}

}  // namespace
