/*
 * Tests the Bluetooth reader's editor window against a simulated unit. It covers reading EEPROM
 * and flash into the controls and the device grid, writing them back with the end mark, and adding
 * or replacing a device from the reader's last connection. It also covers the checks made by
 * "Změnit", the .CteckaBT settings file, and the main window's write and search. Reader() fills
 * the unit's EEPROM from UnitEeprom and its flash with the code table, three 16-byte device
 * records and a record of 0xFF, while Entry builds a list entry carrying the same password. Grid
 * cells are read and written as text, so rows are compared as strings. Table-driven fixtures run
 * the failures, the last-device answers and the field checks through one body each.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderEditorFixture.h"
#include "comm/BusCommands.h"
#include "data/CteckaBTImage.h"
#include "dialogs/VlastnostiUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "readers/CteckaBTUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

using Row = std::vector<std::string>;

// Also the first byte of UnitEeprom. The EEPROM case with 44 in that byte fails to decipher.
constexpr std::uint8_t kAddress = 43;
// Held three times: in the EEPROM at offset 56, on the list entry, and in the fixture's
// AccessPassword.
constexpr char kPassword[] = "jine-heslo";

// Address 43; reports to 7; simple ciphering; options 0x0D (list
// confirmation, configuration over BT, BT errors), options 2 0x42;
// automatic opening 2.5 s; relay 5.0 s; green LED; authentication 4;
// features 2A5B; services 80; power 3; replacement 33 (Bluetooth); lock
// access 1; message type 153; enciphered opening to 9; forwarding to 1;
// list ciphering 1; open command 0B, parameter 02; length change 6; BT time
// 30 s; the opening message 04 2B FF 06 00 11; the password; "Brána";
// PIN 123456; targets 1-8 and 10, 20, 0 ... 30.
Bytes UnitEeprom() {
  // The first 30 bytes follow the order of the comment above. Features 0x5B, 0x2A are stored low
  // byte first and shown as "2A5B". The times 25 and 50 are tenths of a second, shown as "2.5" and
  // "5.0".
  Bytes e = {43,  7, 1, 0x0D, 0x42, 25, 50, 2,  4, 0x5B, 0x2A, 0x80, 3,    33,   1,
             153, 9, 1, 1,    0x0B, 2,  6,  30, 0, 0x04, 0x2B, 0xFF, 0x06, 0x00, 0x11};
  // Each resize pads with zeros up to the next field's fixed offset: the password at 56, the
  // description at 72, the PIN at 96 and the targets at 104.
  e.resize(56, 0);
  for (char c : std::string(kPassword)) e.push_back(static_cast<std::uint8_t>(c));
  e.resize(72, 0);
  for (std::uint8_t b : {0x42, 0x72, 0xC3, 0xA1, 0x6E, 0x61}) e.push_back(b);  // "Brána"
  e.resize(96, 0);
  for (char c : std::string("123456")) e.push_back(static_cast<std::uint8_t>(c));
  e.resize(104, 0);
  // The first eight bytes are the ID-send targets (IDDevicesSG row 8 shows "8"), and the last
  // eight are the open targets (OpenDevicesSG row 2 shows "20").
  for (std::uint8_t b : {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 0, 0, 0, 0, 0, 30}) e.push_back(b);
  // 136 bytes in all, the length that the write check reads back.
  e.resize(136, 0);
  return e;
}

// Three 16-byte device records. The six bytes before the final 0xFF are the ID that the grid shows
// in hex, and kRow1 to kRow3 give the grid's reading of each record.
const Bytes kDevice1 = {1,  0x01, 0x01, 0x01, 0,    0,    0,    0,
                        33, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0xFF};
const Bytes kDevice2 = {2,  0x85, 0x00, 0x05, 0,    0,    0,    0,
                        33, 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13, 0xFF};
const Bytes kDevice3 = {3,  0x00, 0x03, 0x21, 0,    0,    0,    0,
                        33, 0x5C, 0xF3, 0x70, 0x8B, 0x2E, 0x01, 0xFF};
// The expected KartySG rows: the row number, the ID in uppercase hex, and then the device's other
// columns.
const Row kRow1 = {"1", "A1B2C3D4E5F6", "1", "1", "1", "1", "0", "0", "0", "0", "0"};
const Row kRow2 = {"2", "001A7DDA7113", "2", "1,3,8", "", "1", "0", "1", "0", "0", "0"};
const Row kRow3 = {"3", "5CF3708B2E01", "3", "", "1,2", "1", "0", "0", "0", "0", "1"};

// The default code table comes first in flash, 256 bytes as the device list's offset of 256 shows,
// and is written back with the list.
Bytes Table() {
  const auto table = platform::DefaultCodeTableBytes();
  return Bytes(table.begin(), table.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Binds the generic reader-editor fixture to the Bluetooth form, record and global form pointer,
// and adds grid and packet helpers.
class CteckaBTTest : public ReaderEditorTest<TCteckaBTForm, TCteckaBT, CteckaBTForm> {
 protected:
  // The reader with its own password, enciphered, three devices in its list.
  std::shared_ptr<sim::SimUnit> Reader(bool enciphered = true) {
    // A Bluetooth reader at kAddress, given memory whose read matches kRow1 to kRow3.
    auto unit = Add(dtCteckaBluetooth, kAddress);
    unit->Memory().Write(MemorySpace::Eeprom, 0, UnitEeprom());
    // The trailing 16 bytes of 0xFF end the list, so a read finds exactly three devices.
    unit->Memory().Write(MemorySpace::Flash, 0,
                         Concat({Table(), kDevice1, kDevice2, kDevice3, Bytes(16, 0xFF)}));
    // Chooses whether the reader's session is enciphered. The EEPROM write case depends on this
    // flag.
    unit->SetEncipheredSession(enciphered);
    return unit;
  }

  // Every editor the fixture makes starts with the reader's password as the access password.
  void EditorMade() override { AccessPassword = kPassword; }

  // The entry and its record both hold the reader's password. Volby2 is set to the EEPROM's 0x42
  // because no control shows it, and a write must keep it.
  static TSeznamZarizeni Entry(std::int32_t id) {
    TSeznamZarizeni entry = NewAddedUnit(id, dtCteckaBluetooth, "Brána");
    entry.Heslo = kPassword;
    auto& record = std::get<TCteckaBT>(entry.DataZarizeni);
    record.Heslo = kPassword;
    record.Volby2 = 0x42;
    return entry;
  }

  QTableWidget* Grid(const char* name = "KartySG") { return Find<QTableWidget>(name); }
  std::string Cell(int row, int column, const char* grid = "KartySG") {
    // A cell that was never set has no item, so it reads as empty, just like an empty cell.
    const QTableWidgetItem* item = Grid(grid)->item(row, column);
    return item ? item->text().toStdString() : std::string();
  }
  void SetCell(int row, int column, const std::string& text, const char* grid = "KartySG") {
    // setItem gives the table ownership of the new item and replaces any old one.
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    Grid(grid)->setItem(row, column, item);
  }
  Row GridRow(int row) {
    Row cells;
    for (int column = 0; column < Grid()->columnCount(); ++column)
      cells.push_back(Cell(row, column));
    return cells;
  }
  std::vector<Row> GridRows() {
    std::vector<Row> rows;
    for (int row = 0; row < Grid()->rowCount(); ++row) rows.push_back(GridRow(row));
    return rows;
  }
  // A record with `count` devices, every one valid.
  static TCteckaBT WithDevices(std::size_t count) {
    // Starts from the defaults, then adds the password and Volby2 that Entry uses.
    TCteckaBT record = NewCteckaBT();
    record.Heslo = kPassword;
    record.Volby2 = 0x42;
    for (std::size_t i = 0; i < count; ++i) {
      char id[13];
      // Two hex digits of the index, padded to the 12-character ID; for example, i = 1 gives
      // "000000000001".
      std::snprintf(id, sizeof id, "0000000000%02X", static_cast<unsigned>(i));
      // Every device gets input 1 and type 33, which makes it valid under "Změnit".
      record.Zarizeni.push_back({.Vstup = 1, .Typ = 33, .ID = id});
    }
    return record;
  }
  // Short commands the PC sent to the reader.
  std::vector<int> ShortCommands() const {
    // Picks out the 8-byte packets of type 3 addressed to the reader and keeps their byte 5, in
    // the order they were sent.
    std::vector<int> seen;
    for (const auto& sent : configurator->BusPackets()) {
      const sim::Packet& p = sent.packet;
      if (p.size() == 8 && p[0] == 3 && p[1] == kAddress) seen.push_back(p[5]);
    }
    return seen;
  }
};

TEST_F(CteckaBTTest, ReadShowsTheUnitUnderItsOwnPasswordWithItsThreeDevices) {
  Reader();
  // The second entry, at 44, shows that the read concerns only the selected reader.
  Open({Entry(kAddress), Entry(44)});
  const TSeznamZarizeni before = UnitList[0];
  // The password typed here is the one the read logs in with.
  Type("HesloEdit", kPassword);

  Click("ReadButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // The three flash records appear as kRow1 to kRow3, in flash order.
  EXPECT_EQ(GridRows(), (std::vector<Row>{kRow1, kRow2, kRow3}));
  EXPECT_EQ(editor->Session().LoginLevel, 2);
  EXPECT_EQ(Text("OznamovatEdit"), "7");
  EXPECT_EQ(Text("SifrovaniCB"), "Jednoduché QZR");
  EXPECT_TRUE(Checked("PotvrzeniSeznamuBT"));
  EXPECT_FALSE(Checked("ZmenaReleCB"));
  EXPECT_TRUE(Checked("PovolitBTKonfigCB"));
  EXPECT_TRUE(Checked("HlasitChybyBTCB"));
  EXPECT_FALSE(Checked("PreposilatCB"));
  EXPECT_EQ(Text("AutoOpenEdit"), "2.5");
  EXPECT_EQ(Text("CasReleEdit"), "5.0");
  EXPECT_EQ(Text("DefaultLEDCB"), "Zelená");
  EXPECT_EQ(Text("BTAuthCB"), "Použít přednastavený PIN");
  EXPECT_EQ(Text("BTFeaturesEdit"), "2A5B");
  EXPECT_EQ(Text("BTServices"), "80");
  EXPECT_EQ(Text("BTPowerCB"), "-15 dB");
  EXPECT_EQ(Text("NahradaCB"), "Bluetooth");
  EXPECT_EQ(Text("PristupZamkuCB"), "Šifrování QZR");
  EXPECT_EQ(Text("ZpravaZJednotkyCB"), "Data pro potvrzení");
  EXPECT_EQ(Text("SifrovaneOtevreniEdit"), "9");
  EXPECT_EQ(Text("PreposilatEdit"), "1");
  EXPECT_EQ(Text("SifrovaniSezCB"), "Jednoduché QZR");
  EXPECT_EQ(Text("OpenCommandEdit"), "0B");
  EXPECT_EQ(Text("OpenParamEdit"), "02");
  EXPECT_EQ(Text("ZmenaDelkyEdit"), "6");
  EXPECT_EQ(Text("CasBTEdit"), "30");
  EXPECT_EQ(Text("ZpravaOtevreniEdit"), "042BFF060011");
  EXPECT_EQ(Text("ZpravaZavreniEdit"), "");
  EXPECT_EQ(Text("PopisEdit"), "Brána");
  EXPECT_EQ(Text("BTPinEdit"), "123456");
  // The target grids come from the 16 target bytes at offset 104.
  EXPECT_EQ(Cell(7, 1, "IDDevicesSG"), "8");
  EXPECT_EQ(Cell(1, 1, "OpenDevicesSG"), "20");
  // UnitList is unchanged: the values go into the controls only, until "Změnit".
  EXPECT_EQ(UnitList[0], before) << "a read only fills the window";
  // Reading the list is the read's last step.
  EXPECT_EQ(progress.Texts().back(), "Čtu seznam kódů");
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(CteckaBTTest, AddingTheLastDeviceCopiesTheRowAboveAndRefusesItTwice) {
  auto unit = Reader();
  Open({Entry(kAddress)});
  Type("HesloEdit", kPassword);
  Click("ReadButton");
  ASSERT_EQ(Grid()->rowCount(), 3);
  // The reader reports 485A11223344 as its last connected device.
  unit->PresentBTDevice(0x88, 33, {0x48, 0x5A, 0x11, 0x22, 0x33, 0x44});

  // The new row 4 takes the target and option columns from row 3, while its input is 0 and its
  // last column is blank.
  Click("PridatPosledniBtn");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(GridRow(3), (Row{"4", "485A11223344", "0", "", "1,2", "1", "0", "0", "0", "0", ""}));

  dialogs.AnswerNext(ModalResult::mrAbort);
  // Adding the same ID again is refused with an Abort box, and the cursor is put on the
  // duplicate's ID cell at row 3, column 1.
  Click("PridatPosledniBtn");

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"ID již existuje v seznamu"});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_EQ(Grid()->rowCount(), 4);
  EXPECT_EQ(Grid()->currentRow(), 3);
  EXPECT_EQ(Grid()->currentColumn(), 1);

  // Either case stands for the same bytes.
  dialogs.Clear();
  // After the cell is retyped in lowercase, the reader's uppercase ID still counts as a duplicate.
  SetCell(3, 1, "485a11223344");
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("PridatPosledniBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"ID již existuje v seznamu"});
  EXPECT_EQ(Grid()->rowCount(), 4);
}

TEST_F(CteckaBTTest, TheFirstDeviceOfAnEmptyListStartsWithNothingTicked) {
  auto unit = Reader();
  Open({Entry(kAddress)});
  // With an empty grid there is no row above to copy, so every column except the ID starts at 0 or
  // blank.
  unit->PresentBTDevice(0x96, 33, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  Click("PridatPosledniBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(GridRows(),
            (std::vector<Row>{{"1", "010203040506", "0", "", "", "0", "0", "0", "0", "0", ""}}));
}

TEST_F(CteckaBTTest, WriteStoresTheGridWithItsEndMark) {
  auto unit = Reader();
  Open({Entry(kAddress)});
  Type("HesloEdit", kPassword);
  Click("ReadButton");
  ASSERT_EQ(Grid()->rowCount(), 3);
  // Removing row 1 drops kDevice2, so kDevice3 moves up into its place.
  Grid()->setCurrentCell(1, 1);
  Click("OdstranitBtn");
  // 3.0 seconds is stored as 30 tenths in EEPROM byte 6, the only EEPROM change.
  Type("CasReleEdit", "3.0");
  progress.Clear();

  Click("WriteButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  Bytes eeprom = UnitEeprom();
  eeprom[6] = 30;
  EXPECT_BYTES(eeprom, unit->Memory().Read(MemorySpace::Eeprom, 0, 136));
  Bytes third = kDevice3;
  // Two devices plus the 16-byte end mark make 48 bytes, and the write rounds this up to 64. The
  // flash therefore ends at 320 with 32 bytes of 0xFF.
  EXPECT_BYTES(Concat({Table(), kDevice1, third, Bytes(32, 0xFF)}),
               unit->Memory().Read(MemorySpace::Flash, 0, 320));
  // The write recorded one closing block, at 319, one below the written length of 320.
  EXPECT_EQ(unit->ClosingBlocks(), std::vector<std::uint32_t>{319});
  EXPECT_EQ(Record().Zarizeni.size(), 2u);
  EXPECT_EQ(Record().Volby2, 0x42) << "no control shows it: the entry keeps its own";
  // Only the two write steps are announced: EEPROM first, then FLASH.
  EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Zapisuji EEPROM", "Zapisuji FLASH"}));
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(CteckaBTTest, AFlashOf224PastAPageIsWrittenWithoutTheClosingBlock) {
  struct Case {
    std::size_t devices;
    std::size_t length;
    std::vector<std::uint32_t> closing;
  };
  auto unit = Reader(false);
  Open({Entry(kAddress)});
  // Past the 256-byte table, a write covers the devices and the end mark, rounded up to 32. One
  // device gives 288 with closing block 287, three give exactly 320 with 319, and twelve give 480,
  // which is 224 past the table and has no closing block.
  for (const Case& c : {Case{1, 288, {287}}, Case{12, 480, {}}, Case{3, 320, {319}}}) {
    SCOPED_TRACE(c.devices);
    // ShowRecord fills the window straight from a record, with no read.
    editor->ShowRecord(WithDevices(c.devices));
    // Counting first isolates this write's closing blocks from those of the earlier passes.
    const std::size_t closed = unit->ClosingBlocks().size();

    Click("WriteButton");

    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(std::vector<std::uint32_t>(
                  unit->ClosingBlocks().begin() + static_cast<std::ptrdiff_t>(closed),
                  unit->ClosingBlocks().end()),
              c.closing);
    const Bytes flash = unit->Memory().Read(MemorySpace::Flash, 0, c.length);
    // The offset just past the last device; for example, three devices give 256 + 48 = 304.
    const std::size_t end = 256 + 16 * c.devices;
    EXPECT_EQ(flash[end - 16], 1) << "the last device";
    EXPECT_EQ(flash[end - 1], 0xFF);
    // Everything from there to the written length is 0xFF, the end mark followed by any padding.
    EXPECT_EQ(Bytes(flash.begin() + static_cast<std::ptrdiff_t>(end), flash.end()),
              Bytes(c.length - end, 0xFF));
  }
}

TEST_F(CteckaBTTest, AStoppedListReadIsAFailedRead) {
  auto unit = Reader(false);
  Bytes flash = Table();
  // 256 copies of kDevice1 that differ only in byte 14 fill the list to its limit.
  for (int i = 0; i < 256; ++i) {
    Bytes device = kDevice1;
    device[14] = static_cast<std::uint8_t>(i);
    flash.insert(flash.end(), device.begin(), device.end());
  }
  unit->Memory().Write(MemorySpace::Flash, 0, flash);
  Open({Entry(kAddress)});
  Type("HesloEdit", kPassword);
  Click("ReadButton");
  ASSERT_EQ(Grid()->rowCount(), 256);
  // The checks made during a full read are counted here.
  const int checks = progress.VisibilityChecks();
  // Answering No keeps the list. Only Yes empties it.
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("SmazatBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Opravdu vymazat seznam"});
  ASSERT_EQ(Grid()->rowCount(), 256);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("SmazatBtn");
  ASSERT_EQ(Grid()->rowCount(), 0);
  dialogs.Clear();
  // The list's 128 blocks are the last looks of a read.
  progress.StopAtCheck(checks + checks - 20);
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click("ReadButton");

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při načítání seznamu kódů"});
  // The part of the list read before the stop is discarded, not shown.
  EXPECT_EQ(Grid()->rowCount(), 0) << "nothing of a cut list is shown";
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// ---- Failures of the window's commands ------------------------------------------------

struct Failure {
  // Names the instantiated test.
  const char* name;
  // Sets the fault on the unit after the window is open.
  std::function<void(sim::SimUnit&)> arrange;
  const char* password;  // typed in HesloEdit
  // The button whose command fails.
  const char* button;
  // The only box shown, answered with Abort.
  const char* message;
};

class CteckaBTFailureTest : public CteckaBTTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(CteckaBTFailureTest, SaysWhatWentWrongAndGivesTheWindowBack) {
  const Failure& f = GetParam();
  auto unit = Reader();
  Open({Entry(kAddress)});
  // A one-row grid, which a failed command must leave in place.
  editor->ShowRecord(WithDevices(1));
  Type("HesloEdit", f.password);
  f.arrange(*unit);
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click(f.button);

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{f.message});
  EXPECT_EQ(dialogs.Boxes().back().buttons, platform::mbAbort);
  EXPECT_EQ(Grid()->rowCount(), 1) << "a failed read leaves the controls";
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// The read counts five EEPROM blocks and eight of the 256-byte table, so stopping at request 14
// hits the first list block. The write sends its five EEPROM blocks first, so stopping at request
// 6 fails the first flash block, at address 0. In "EepromOfAnotherAddress", the first byte 44 does
// not match 43, and the data then fails to decipher.
const Failure kFailures[] = {
    {"WrongPassword", [](sim::SimUnit&) {}, "spatne", "ReadButton", "Přístup zamítnut"},
    {"EepromOfAnotherAddress",
     [](sim::SimUnit& u) { u.Memory().Write(MemorySpace::Eeprom, 0, Bytes{44}); }, kPassword,
     "ReadButton", "Chyba při dešifrování dat z EEPROM"},
    {"EepromSilent",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 1); },
     kPassword, "ReadButton", "Chyba při načítání dat z EEPROM"},
    // Five EEPROM blocks and eight of the code table come first.
    {"ListSilent",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 14); },
     kPassword, "ReadButton", "Chyba při načítání seznamu kódů"},
    {"FirstBlockRefused",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 1); },
     kPassword, "WriteButton", "Chyba při zápisu do EEPROM na adrese 0"},
    {"FlashRefused",
     [](sim::SimUnit& u) { u.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, 6); },
     kPassword, "WriteButton", "Chyba při zápisu do FLASH na adrese 0"},
};

// kCaseName names each instance after its `name`.
INSTANTIATE_TEST_SUITE_P(Table, CteckaBTFailureTest, ::testing::ValuesIn(kFailures), kCaseName);

TEST_F(CteckaBTTest, TheKitsUnitCommands) {
  // A plain RFID reader sits at the address, so the existence check names the wrong type.
  Add(dtCteckaRFID, kAddress);
  Open({Entry(kAddress)});
  ExpectExistSays("Zařízení není typ Čtečka Bluetooth. DType=dtCteckaRFID");
  dialogs.Clear();
  // Answering No to the confirmation stops the clearing after its one box.
  dialogs.AnswerNext(ModalResult::mrNo);
  Click("ClrPristupBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Zpřístupnit");
  // The list's own "Otevřít" and "Uložit" have no action.
  dialogs.Clear();
  const std::size_t packets = configurator->BusPackets().size();
  // The list's own open and save buttons raise no box and send no packet.
  for (const char* button : {"SeznamOtevritBtn", "SeznamUlozitBtn"}) Click(button);
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_EQ(configurator->BusPackets().size(), packets);
}

TEST_F(CteckaBTTest, AClearingTheReaderRefusesSaysSoAndEndsConfiguration) {
  auto unit = Reader();
  // With the address jumper off, the reader refuses to be reset to defaults.
  unit->SetAddressJumper(false);
  Open({Entry(kAddress)});
  // Yes confirms the clearing, and OK answers the error box that follows.
  dialogs.AnswerNext(ModalResult::mrYes);
  dialogs.AnswerNext(ModalResult::mrOK);

  Click("ClrPristupBtn");

  ASSERT_EQ(dialogs.Texts().size(), 2u);
  EXPECT_EQ(dialogs.Texts()[1], "Chyba při nastavení výchozí konfigurace");
  EXPECT_EQ(dialogs.Boxes()[1].kind, platform::MsgKind::Error);
  EXPECT_EQ(dialogs.Boxes()[1].buttons, platform::mbOK);
  // The code table was never cleared, and configuration mode was ended.
  EXPECT_EQ(unit->CodeTableClears(), 0u);
  EXPECT_FALSE(unit->InConfigMode());
  EXPECT_EQ(progress.Texts(), (std::vector<std::string>{"Inicializuji", "Odstraňuji"}));
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(CteckaBTTest, ReplacingWithoutASelectedRowAsksTheReaderNothing) {
  auto unit = Reader();
  unit->PresentBTDevice(0x88, 33, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  Open({Entry(kAddress)});
  editor->ShowRecord(WithDevices(2));
  // With no current cell there is no row to replace, so the reader is not asked even though a
  // device is present.
  Grid()->setCurrentCell(-1, -1);
  const std::size_t packets = configurator->BusPackets().size();

  Click("NahraditBtn");

  EXPECT_EQ(configurator->BusPackets().size(), packets);
  EXPECT_EQ(Cell(0, 1), "000000000000");
  EXPECT_EQ(Cell(1, 1), "000000000001");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// An enciphered session writes the EEPROM as five whole blocks: its 136
// bytes and 24 bytes 0xFF.
TEST_F(CteckaBTTest, AnEncipheredWriteFillsTheEepromToFiveBlocksWith0xFF) {
  auto unit = Reader(true);
  // Zeros placed past the 136 bytes show that the write replaces them with 0xFF.
  unit->Memory().Write(MemorySpace::Eeprom, 136, Bytes(24, 0x00));
  Open({Entry(kAddress)});
  Type("HesloEdit", kPassword);
  Click("ReadButton");
  ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(editor->Session().LoginLevel, 2);
  const std::size_t from = configurator->BusPackets().size();

  Click("WriteButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_BYTES(Concat({UnitEeprom(), Bytes(24, 0xFF)}),
               unit->Memory().Read(MemorySpace::Eeprom, 0, 160));
  // EEPROM blocks (command 3): the first, then four more after the new login.
  std::vector<std::pair<int, int>> blocks;
  const auto& sent = configurator->BusPackets();
  for (std::size_t i = from; i < sent.size(); ++i) {
    const sim::Packet& p = sent[i].packet;
    // Picks out packets of type 1 with command 3. The address is read low byte first from bytes 6
    // and 7, and the length from byte 8.
    if (p.size() > 8 && p[0] == 1 && p[5] == 3) blocks.emplace_back(p[6] | p[7] << 8, p[8]);
  }
  // 5 × 32 = 160 bytes, the 136 of the image and the 24 bytes of fill.
  EXPECT_EQ(blocks,
            (std::vector<std::pair<int, int>>{{0, 32}, {32, 32}, {64, 32}, {96, 32}, {128, 32}}));
}

// ---- The last device's answers -----------------------------------------------------------

struct LastDevice {
  // Names the instantiated test.
  const char* name;
  // Sets up what the reader reports as its last device.
  std::function<void(sim::SimUnit&)> arrange;
  const char* id;       // empty: none
  const char* message;  // empty: none
};

class CteckaBTLastDeviceTest : public CteckaBTTest,
                               public ::testing::WithParamInterface<LastDevice> {};

TEST_P(CteckaBTLastDeviceTest, ReplacesTheSelectedRowsIdOrSaysWhy) {
  const LastDevice& c = GetParam();
  auto unit = Reader();
  Open({Entry(kAddress)});
  editor->ShowRecord(WithDevices(2));
  // Automatic end of configuration is switched on, so each case also runs with that setting.
  form->AutoKonecCB->setChecked(true);
  c.arrange(*unit);
  // Row 1 is the one to be replaced. Row 0 must stay as it is.
  Grid()->setCurrentCell(1, 1);
  // A box is expected only when the case names a message.
  if (*c.message) dialogs.AnswerNext(ModalResult::mrAbort);

  Click("NahraditBtn");

  // When the case gives no ID, row 1 keeps its own.
  EXPECT_EQ(Cell(1, 1), *c.id ? c.id : "000000000001");
  EXPECT_EQ(Cell(0, 1), "000000000000");
  if (*c.message) {
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  } else {
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  }
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// Each of the five accepted device types yields the six ID bytes as uppercase hex. The remaining
// cases reach the reader but give no usable ID, and only "NoAnswer" has its own message.
const LastDevice kLastDevices[] = {
    {"Card",
     [](sim::SimUnit& u) {
       u.PresentBTDevice(0x88, 33, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
     },
     "123456789ABC", ""},
    {"GlobalCard",
     [](sim::SimUnit& u) {
       u.PresentBTDevice(0x96, 33, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45});
     },
     "ABCDEF012345", ""},
    {"DataToConfirm",
     [](sim::SimUnit& u) {
       u.PresentBTDevice(0x99, 33, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
     },
     "112233445566", ""},
    {"Enciphered",
     [](sim::SimUnit& u) {
       u.PresentBTDevice(0x97, 33, {0xC0, 0xFF, 0xEE, 0x00, 0x00, 0x07});
     },
     "C0FFEE000007", ""},
    {"EncipheredTwice",
     [](sim::SimUnit& u) {
       u.PresentBTDevice(0x98, 33, {0x0B, 0xAD, 0xF0, 0x0D, 0x00, 0x01});
     },
     "0BADF00D0001", ""},
    // Payload lengths that run past the packet, or leave no ID, give none.
    {"LengthPastThePacket",
     [](sim::SimUnit& u) {
       // Payload 40 claims more bytes than the answer holds.
       u.SetBTDeviceAnswer({40, 0x88, 1, 2, 3});
     },
     "", "Žádné zařízení nebylo ještě připojeno"},
    {"LengthOfTheTypeAlone",
     [](sim::SimUnit& u) {
       // A length of 2 covers the type and a single byte, which leaves no room for an ID.
       u.SetBTDeviceAnswer({2, 0x96, 1, 2});
     },
     "", "Žádné zařízení nebylo ještě připojeno"},
    {"DataShorterThanItsHeader",
     [](sim::SimUnit& u) {
       // The data is too short for its own header.
       u.SetBTDeviceAnswer({3, 0x99, 0});
     },
     "", "Žádné zařízení nebylo ještě připojeno"},
    {"EncipheredWithoutItsKey",
     [](sim::SimUnit& u) {
       // An enciphered answer that cannot be deciphered gives no device.
       u.SetBTDeviceAnswer({27, 0x97, 0, 0, 1, 2, 3, 4, 5});
     },
     "", "Žádné zařízení nebylo ještě připojeno"},
    {"UnknownType",
     [](sim::SimUnit& u) {
       // A type that is not among those accepted above.
       u.SetBTDeviceAnswer({8, 0x55, 1, 2, 3, 4, 5, 6});
     },
     "", "Žádné zařízení nebylo ještě připojeno"},
    {"NoAnswer", [](sim::SimUnit&) {}, "", "Došlo k chybě, zařízení nebylo přidáno"},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaBTLastDeviceTest, ::testing::ValuesIn(kLastDevices),
                         kCaseName);

TEST_F(CteckaBTTest, NoAnswerEndsTheConfigurationWhenTheMainWindowSaysSo) {
  Reader();
  // The same failed add runs with automatic ending off, then on.
  for (const bool autoEnd : {false, true}) {
    SCOPED_TRACE(autoEnd);
    Open({Entry(kAddress)});
    editor->ShowRecord(WithDevices(1));
    form->AutoKonecCB->setChecked(autoEnd);
    dialogs.AnswerNext(ModalResult::mrAbort);
    // Only the short commands sent by this click are compared.
    const std::vector<int> before = ShortCommands();
    Click("PridatPosledniBtn");
    std::vector<int> after = ShortCommands();
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size()));
    ASSERT_FALSE(after.empty());
    // The last short command is 5 only when AutoKonecCB is ticked.
    EXPECT_EQ(after.back() == 5, autoEnd) << ::testing::PrintToString(after);
    EXPECT_EQ(Grid()->rowCount(), 1);
    // Both the editor and the form are dropped, so the next pass's Open builds fresh ones.
    editor.reset();
    form.reset();
  }
}

// ---- "Změnit" -------------------------------------------------------------------------

struct Validation {
  // Names the instantiated test.
  const char* name;
  // Edits the window before "Změnit".
  std::function<void(CteckaBTTest&)> arrange;
  const char* message;  // empty: stored
  const char* focus;    // the control that has the focus after the message
  // Inspects the stored record when no message is expected.
  std::function<void(const TCteckaBT&)> check;
};

// Makes the protected helpers public, so the free functions below can reach them through a cast.
class CteckaBTValidation : public CteckaBTTest, public ::testing::WithParamInterface<Validation> {
 public:
  using CteckaBTTest::Grid;
  using CteckaBTTest::SetCell;
  using CteckaBTTest::Type;
};

// The cast holds because every TEST_P of CteckaBTValidation runs with that fixture as `this`.
std::function<void(CteckaBTTest&)> Typed(const char* control, const char* text) {
  return [=](CteckaBTTest& t) { static_cast<CteckaBTValidation&>(t).Type(control, text); };
}

std::function<void(CteckaBTTest&)> InCell(int row, int column, const char* text,
                                          const char* grid = "KartySG") {
  return [=](CteckaBTTest& t) {
    static_cast<CteckaBTValidation&>(t).SetCell(row, column, text, grid);
  };
}

TEST_P(CteckaBTValidation, ChecksInTheirOrderAndStoresOnlyWhenAllAreGood) {
  TSeznamZarizeni entry = Entry(kAddress);
  // Two valid devices, so a failure can only come from what the case changes.
  std::get<TCteckaBT>(entry.DataZarizeni) = WithDevices(2);
  // The second entry, at 44, gives the duplicate-address case a clash.
  Open({entry, Entry(44)});
  const TSeznamZarizeni before = UnitList[0];
  const Validation& v = GetParam();
  v.arrange(*this);
  // A refusal shows one OK box, which is answered before the click.
  if (*v.message) dialogs.AnswerNext(ModalResult::mrOK);

  Click("ZmenitButton");

  if (*v.message) {
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{v.message});
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
    // A refusal puts the focus on the control at fault.
    EXPECT_EQ(editor->focusWidget(), editor->findChild<QWidget*>(v.focus));
    EXPECT_FALSE(editor->ChangesAccepted);
    // A refused change leaves UnitList exactly as it was.
    EXPECT_EQ(UnitList[0], before);
  } else {
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    ASSERT_TRUE(editor->ChangesAccepted);
    v.check(Record());
  }
}

// The cases' expected texts are checked verbatim. "$2A" is read as hex, giving 42. The features
// field is hex, so "10000" is 65536, one past 65535. A PIN that is too short and a PIN containing
// a letter get different messages, and so do seven digits and seven letters.
const Validation kValidations[] = {
    {"AddressOfAnotherEntry",
     Typed("IDEdit", "44"),
     "Zařízení s tímto číslem již existuje",
     "IDEdit",
     {}},
    {"AddressOfThePc", Typed("IDEdit", "255"), "Chybně zadané ID (1-254)", "IDEdit", {}},
    {"TargetOutOfRange",
     Typed("OznamovatEdit", "256"),
     "Chyba - Oznamovat (0-255)",
     "OznamovatEdit",
     {}},
    {"MessageTypeTypedInHex", Typed("ZpravaZJednotkyCB", "$2A"), "", "",
     [](const TCteckaBT& r) { EXPECT_EQ(r.ZpravaZJednotky, 42); }},
    {"MessageTypeAboveAByte",
     Typed("ZpravaZJednotkyCB", "300"),
     "Chybně zadaný typ zprávy z jednotky (0-255)",
     "ZpravaZJednotkyCB",
     {}},
    {"AuthenticationPastItsList",
     Typed("BTAuthCB", "6"),
     "Chyba - Autentikace (0-5)",
     "BTAuthCB",
     {}},
    {"FeaturesPastFourDigits",
     Typed("BTFeaturesEdit", "10000"),
     "Chyba - Vlastnosti BT (0-65535)",
     "BTFeaturesEdit",
     {}},
    {"FeaturesInHex", Typed("BTFeaturesEdit", "2A5B"), "", "",
     [](const TCteckaBT& r) { EXPECT_EQ(r.BTFeatures, 0x2A5B); }},
    {"NoConnectionTime",
     Typed("CasBTEdit", "0"),
     "Chyba - Čas spojení BT (1-255)",
     "CasBTEdit",
     {}},
    {"PinOfFiveDigits",
     Typed("BTPinEdit", "12345"),
     "PIN musí být mít 4 nebo 6 číslic",
     "BTPinEdit",
     {}},
    {"PinOfSevenDigits", Typed("BTPinEdit", "1234567"), "Příliš dlouhý PIN", "BTPinEdit", {}},
    {"PinOfSevenLetters", Typed("BTPinEdit", "abcdefg"), "Příliš dlouhý PIN", "BTPinEdit", {}},
    {"PinWithALetter", Typed("BTPinEdit", "12a4"), "PIN neobsahuje číslice", "BTPinEdit", {}},
    {"EmptyPin", Typed("BTPinEdit", ""), "PIN musí být mít 4 nebo 6 číslic", "BTPinEdit", {}},
    {"MessageOfSixPairsWithSpaces", Typed("ZpravaOtevreniEdit", "04 05 FF 06 00 1"), "", "",
     [](const TCteckaBT& r) {
       // Spaces are ignored and a lone last digit counts as a byte, so "1" becomes 0x01. The
       // fourth byte, 06, agrees with the six bytes given. In the next case it is 04, which gets
       // the length refusal.
       EXPECT_EQ(r.ZpravaOtevreni,
                 (std::array<std::uint8_t, 16>{0x04, 0x05, 0xFF, 0x06, 0x00, 0x01}));
     }},
    {"MessageWhoseLengthByteDisagrees",
     Typed("ZpravaZavreniEdit", "04 05 FF 04 00 11"),
     "Chybně zadaná zpráva pro otevření (délka)",
     "ZpravaZavreniEdit",
     {}},
    {"MessageNotHex",
     Typed("ZpravaZavreniEdit", "0G"),
     "Chybně zadaná zpráva pro otevření (hex)",
     "ZpravaZavreniEdit",
     {}},
    {"DefinedMessageNotHex",
     Typed("DefinovanaZpravaEdit", "XY"),
     "Chybně zadaná definovaná zpráva (hex)",
     "DefinovanaZpravaEdit",
     {}},
    {"TargetAboveAByte",
     InCell(2, 1, "256", "IDDevicesSG"),
     "Chybně zadané odesílání ID karty",
     "IDDevicesSG",
     {}},
    {"OpenTargetNotANumber",
     InCell(0, 1, "x", "OpenDevicesSG"),
     "Chybně zadaný příkaz otevření",
     "OpenDevicesSG",
     {}},
    {"EmptyTargetsAreZero", InCell(3, 1, "", "IDDevicesSG"), "", "",
     [](const TCteckaBT& r) { EXPECT_EQ(r.CilOdesilaniID[3], 0); }},
    {"DeviceIdOfElevenDigits",
     InCell(1, 1, "00000000001"),
     "Chybně zadané ID v seznamu zařízení",
     "KartySG",
     {}},
    {"EmptyInput",
     InCell(1, 2, ""),
     "Chybně zadaný vstup v seznamu zařízení (0-255)",
     "KartySG",
     {}},
    {"SendTargetNine",
     InCell(0, 3, "1,9"),
     "Chybně zadané Odeslání ID v seznamu zařízení\r\n(max 8 čísel [1..8] oddělené čárkami)",
     "KartySG",
     {}},
    {"OpenTargetZero",
     InCell(0, 4, "0"),
     "Chybně zadaný Příkaz otevření v seznamu zařízení\r\n(max 8 čísel [1..8] oddělené čárkami)",
     "KartySG",
     {}},
    {"TooManyDevices",
     [](CteckaBTTest& t) {
       // 257 rows in all. Rows 2 to 256 get distinct IDs and input 0, so only the count is at
       // fault.
       auto& v = static_cast<CteckaBTValidation&>(t);
       v.Grid()->setRowCount(257);
       for (int row = 2; row < 257; ++row) {
         char id[13];
         std::snprintf(id, sizeof id, "%012X", row);
         v.SetCell(row, 1, id);
         v.SetCell(row, 2, "0");
       }
     },
     "Seznam zařízení může mít nejvýše 256 položek",
     "KartySG",
     {}},
    {"DeviceListRead",
     [](CteckaBTTest& t) {
       // Changes row 1 of the two-device list.
       auto& v = static_cast<CteckaBTValidation&>(t);
       v.SetCell(1, 1, "a1b2c3d4e5f6");
       v.SetCell(1, 3, "1,3,8");
       v.SetCell(1, 4, "");
       v.SetCell(1, 10, "1");
       v.SetCell(1, 6, "x");
     },
     "", "",
     [](const TCteckaBT& r) {
       // The two rows stay two devices.
       ASSERT_EQ(r.Zarizeni.size(), 2u);
       // The ID is stored as typed, in lowercase. "1,3,8" becomes 0x85, which is bits 0, 2 and 7.
       // A "1" in column 10 becomes Volby 0x20, while the "x" in column 6 sets no bit.
       EXPECT_EQ(r.Zarizeni[1], (TKartaCteckyBT{.Vstup = 1,
                                                .OdeslaniID = 0x85,
                                                .PrikazOtevreni = 0,
                                                .Typ = 33,
                                                .Volby = 0x20,
                                                .ID = "a1b2c3d4e5f6"}));
       // Volby2 is kept from the entry, since no control shows it.
       EXPECT_EQ(r.Volby2, 0x42);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaBTValidation, ::testing::ValuesIn(kValidations), kCaseName);

// Each row gives a control's lowest and highest accepted text with the value stored, the texts
// just below and just above, and the refusal. Hex fields have no text below. The time fields store
// tenths, so "0.1" is stored as 1 and "25.5" as 255.
const RangeEnd kRangeEnds[] = {
    {"IDEdit", "1", 1, "254", 254, "0", "255", "Chybně zadané ID (1-254)"},
    {"OznamovatEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Oznamovat (0-255)"},
    {"CasReleEdit", "0.1", 1, "25.5", 255, "0.0", "25.6", "Chyba - Čas relé (0.1-25.5)"},
    {"AutoOpenEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6",
     "Chyba - Automatické otevření (0.0-25.5)"},
    {"SifrovaneOtevreniEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba - Cíl šifrovaného otevření (0-255)"},
    {"ZpravaZJednotkyCB", "0", 0, "255", 255, "-1", "256",
     "Chybně zadaný typ zprávy z jednotky (0-255)"},
    {"NahradaCB", "0", 0, "255", 255, "-1", "256", "Chybně zadaná náhrada (0-255)"},
    {"DefaultLEDCB", "00", 0, "FF", 255, nullptr, "100", "Chybně zadaná výchozí LED (0-255)"},
    {"SifrovaniCB", "0", 0, "255", 255, "-1", "256", "Chyba - Šifrování komunikace (0-255)"},
    {"PristupZamkuCB", "0", 0, "255", 255, "-1", "256", "Chyba - Přístup k zámku (0-255)"},
    {"BTAuthCB", "0", 0, "5", 5, "-1", "6", "Chyba - Autentikace (0-5)"},
    {"BTFeaturesEdit", "0000", 0, "FFFF", 65535, nullptr, "10000",
     "Chyba - Vlastnosti BT (0-65535)"},
    {"BTServices", "00", 0, "FF", 255, nullptr, "100", "Chyba - Služby (0-255)"},
    {"BTPowerCB", "0", 0, "5", 5, "-1", "6", "Chyba - Výkon BT (0-5)"},
    {"ZmenaDelkyEdit", "0", 0, "8", 8, "-1", "9", "Chyba - Změna délky (0-8)"},
    {"CasBTEdit", "1", 1, "255", 255, "0", "256", "Chyba - Čas spojení BT (1-255)"},
    {"PreposilatEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Přeposílat BT (0-255)"},
    {"SifrovaniSezCB", "0", 0, "255", 255, "-1", "256", "Chyba - Šifrování seznamu (0-255)"},
    {"OpenCommandEdit", "00", 0, "FF", 255, nullptr, "100", "Chyba - ByteID pro otevření (0-255)"},
    {"OpenParamEdit", "00", 0, "FF", 255, nullptr, "100", "Chyba - Parametr pro otevření (0-255)"},
};

TEST_F(CteckaBTTest, EveryRangedFieldTakesItsEndsAndRefusesPastThem) {
  Open({Entry(kAddress)});
  ExpectRangeEnds(BTFields(), kRangeEnds);
}

// The grids' numbers: the two target columns and the device list's input.
TEST_F(CteckaBTTest, TheGridsNumbersTakeTheirEndsAndRefusePastThem) {
  TSeznamZarizeni entry = Entry(kAddress);
  // One device, so KartySG row 0 exists.
  std::get<TCteckaBT>(entry.DataZarizeni) = WithDevices(1);
  Open({entry});
  struct Case {
    const char* grid;
    int column;
    const char* message;
    std::function<std::int32_t(const TCteckaBT&)> stored;
  };
  const Case cases[] = {
      {"IDDevicesSG", 1, "Chybně zadané odesílání ID karty",
       [](const TCteckaBT& r) { return r.CilOdesilaniID[7]; }},
      {"OpenDevicesSG", 1, "Chybně zadaný příkaz otevření",
       [](const TCteckaBT& r) { return r.CilPrikazOtevreni[7]; }},
      {"KartySG", 2, "Chybně zadaný vstup v seznamu zařízení (0-255)",
       [](const TCteckaBT& r) { return r.Zarizeni.at(0).Vstup; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    // KartySG has only row 0. The target grids use row 7, the eighth target.
    const int row = std::string(c.grid) == "KartySG" ? 0 : 7;
    // 0 and 255 are both accepted and stored.
    for (const auto& [text, value] : {std::pair{"0", 0}, std::pair{"255", 255}}) {
      SetCell(row, c.column, text, c.grid);
      dialogs.Clear();
      Click("ZmenitButton");
      EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
      EXPECT_EQ(c.stored(Record()), value);
    }
    // -1 and 256 are refused and leave the record unchanged.
    for (const char* past : {"-1", "256"}) {
      SCOPED_TRACE(past);
      const TCteckaBT before = Record();
      SetCell(row, c.column, past, c.grid);
      dialogs.Clear();
      dialogs.AnswerNext(ModalResult::mrOK);
      Click("ZmenitButton");
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(Record(), before);
    }
    // The cell is reset to 1, so the next grid's click is not refused because of this one.
    SetCell(row, c.column, "1", c.grid);
  }
}

TEST_F(CteckaBTTest, AFourDigitPinIsStoredOnlyWhenAllowed) {
  // The same four-digit PIN is tried with a No answer, then with a Yes answer.
  for (const ModalResult answer : {ModalResult::mrNo, ModalResult::mrYes}) {
    Open({Entry(kAddress)});
    Type("BTPinEdit", "1234");
    dialogs.AnswerNext(answer);
    Click("ZmenitButton");
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>{"Povolit 4 číselný pin pro speciální přístup"});
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
    EXPECT_EQ(editor->ChangesAccepted, answer == ModalResult::mrYes);
    // Refusing keeps the record's default PIN, and allowing stores "1234".
    EXPECT_EQ(Record().BTPin,
              answer == ModalResult::mrYes ? "1234" : platform::DefaultBluetoothPin());
    // Fresh editor and form for the next answer.
    editor.reset();
    form.reset();
  }
}

TEST_F(CteckaBTTest, RowsMoveKeepingTheirNumbersUntilOneIsRemoved) {
  TSeznamZarizeni entry = Entry(kAddress);
  std::get<TCteckaBT>(entry.DataZarizeni) = WithDevices(3);
  Open({entry});
  // Each row as "number:ID", to follow both columns at once.
  const auto numbers = [&] {
    std::vector<std::string> n;
    for (int row = 0; row < Grid()->rowCount(); ++row)
      n.push_back(Cell(row, 0) + ":" + Cell(row, 1));
    return n;
  };
  // With no row selected, Up does nothing.
  Click("UpBtn");  // no row selected
  Grid()->setCurrentCell(0, 1);
  Click("UpBtn");
  EXPECT_EQ(numbers(),
            (std::vector<std::string>{"1:000000000000", "2:000000000001", "3:000000000002"}));
  Click("DownBtn");
  Click("DownBtn");
  // The third Down finds row 0's device already last, so nothing moves.
  Click("DownBtn");  // the last row stays
  // Moves keep the numbers that rows already had.
  EXPECT_EQ(numbers(),
            (std::vector<std::string>{"2:000000000001", "3:000000000002", "1:000000000000"}));
  EXPECT_EQ(Grid()->currentRow(), 2);
  Grid()->setCurrentCell(0, 1);
  Click("OdstranitBtn");
  // Removing a row renumbers the rest by position.
  EXPECT_EQ(numbers(), (std::vector<std::string>{"1:000000000002", "2:000000000000"}));
}

// ---- ".CteckaBT" ---------------------------------------------------------------------------

TEST_F(CteckaBTTest, SettingsFileRoundTripsBothTabsTheGridsAndTheTable) {
  testing_support::TempFolder folder("bt");
  const std::string path = folder.PathOf("a.CteckaBT");
  TSeznamZarizeni entry = Entry(kAddress);
  TCteckaBT record = WithDevices(3);
  record.CilOdesilaniID = {1, 2, 3, 4, 5, 6, 7, 8};
  record.PopisOdesilaniID[0] = "Recepce";
  record.CilPrikazOtevreni[7] = 99;
  record.PopisPrikazOtevreni[7] = "Závora";
  record.BTFeatures = 0x2A5B;
  record.Nahrada = 9;
  record.DefaultLED = 4;
  record.OpenCommand = 0xAB;
  record.ZpravaOtevreni = {0x04, 0x05, 0xFF, 0x06, 0x00, 0x11};
  record.Zarizeni[1].Volby = 0x21;
  record.Zarizeni[1].OdeslaniID = 0x85;
  CodeTableArray table{};
  // i × 7 wraps in the byte, and the first entries 0, 7, 14 and 21 are saved as "00070E15".
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7);
  record.CodeTable = table;
  std::get<TCteckaBT>(entry.DataZarizeni) = record;
  Open({entry});
  Grid()->setCurrentCell(0, 1);
  // The second device, whose Volby is 0x21, now comes first.
  Click("DownBtn");  // rows 2, 1, 3
  Type("PopisEdit", "Vrátnice");

  editor->SaveSettings(path);

  const platform::TIniFile ini(path);
  // The sections are written in this order.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Konfigurace", "Odesílání", "OdesilaniID",
                                                          "PrikazOtevreni", "Zarizeni", "Ctecka"}));
  EXPECT_EQ(ini.ReadSection("Konfigurace").front(), "OznamovatEdit");
  EXPECT_EQ(ini.ReadSection("Konfigurace")[1], "IDEdit");
  EXPECT_EQ(ini.ReadString("Konfigurace", "BTFeaturesEdit", ""), "2A5B");
  EXPECT_EQ(ini.ReadString("Konfigurace", "NahradaCB", ""), "9");
  // The LED value is written as two hex digits, so 4 becomes "04".
  EXPECT_EQ(ini.ReadString("Konfigurace", "DefaultLEDCB", ""), "04");
  EXPECT_EQ(ini.ReadString("Odesílání", "OpenCommandEdit", ""), "AB");
  EXPECT_EQ(ini.ReadString("OdesilaniID", "Popis1", ""), "Recepce");
  EXPECT_EQ(ini.ReadString("PrikazOtevreni", "Cil8", ""), "99");
  // The saved rows are numbered by position, so the moved device is N1, with its ID and "1,3,8".
  EXPECT_EQ(ini.ReadInteger("Zarizeni", "N1", 0), 1);
  EXPECT_EQ(ini.ReadString("Zarizeni", "ID1", ""), "000000000001");
  EXPECT_EQ(ini.ReadString("Zarizeni", "Odeslání ID1", ""), "1,3,8");
  // "?" as the default tells an empty value apart from a missing key.
  EXPECT_EQ(ini.ReadString("Zarizeni", "Příkaz otevření1", "?"), "");
  // The 0x01 bit of Volby 0x21 is saved as "Otevřít DZ1".
  EXPECT_EQ(ini.ReadString("Zarizeni", "Otevřít DZ1", ""), "1");
  EXPECT_EQ(ini.ReadString("Ctecka", "CodeTable", "").substr(0, 8), "00070E15");

  // Another record shown, then the file opened again.
  editor->ShowRecord(WithDevices(5));
  ASSERT_NE(editor->ShownCodeTable(), table);
  editor->LoadSettings(path);

  EXPECT_EQ(Text("PopisEdit"), "Vrátnice");
  EXPECT_EQ(Text("BTFeaturesEdit"), "2A5B");
  EXPECT_EQ(Text("NahradaCB"), "9");
  EXPECT_EQ(Text("ZpravaOtevreniEdit"), "0405FF060011");
  EXPECT_EQ(Text("OpenCommandEdit"), "AB");
  EXPECT_EQ(Cell(0, 2, "IDDevicesSG"), "Recepce");
  EXPECT_EQ(Cell(7, 1, "OpenDevicesSG"), "99");
  EXPECT_EQ(Cell(7, 2, "OpenDevicesSG"), "Závora");
  // The first row's last column "1" comes from the 0x20 bit of Volby 0x21.
  EXPECT_EQ(GridRows(), (std::vector<Row>{
                            {"1", "000000000001", "1", "1,3,8", "", "1", "0", "0", "0", "0", "1"},
                            {"2", "000000000000", "1", "", "", "0", "0", "0", "0", "0", "0"},
                            {"3", "000000000002", "1", "", "", "0", "0", "0", "0", "0", "0"},
                        }));
  EXPECT_EQ(editor->ShownCodeTable(), table);
  // "Změnit" stores what was loaded, including the code table.
  Click("ZmenitButton");
  ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Record().Popis, "Vrátnice");
  EXPECT_EQ(Record().Zarizeni[0].OdeslaniID, 0x85);
  EXPECT_EQ(Record().CodeTable, table);
}

TEST_F(CteckaBTTest, AFileWithoutTheFirstRowKeepsTheListAndAShorterOneCutsIt) {
  testing_support::TempFolder folder("bt");
  TSeznamZarizeni entry = Entry(kAddress);
  std::get<TCteckaBT>(entry.DataZarizeni) = WithDevices(3);
  Open({entry});
  const std::vector<Row> shown = GridRows();

  // The file has no N1 key, so the grid is left as it was, while other keys still load.
  editor->LoadSettings(folder.Write("none.CteckaBT",
                                    "[Konfigurace]\r\nOznamovatEdit=12\r\n"
                                    "[Zarizeni]\r\nN2=2\r\nID2=AAAAAAAAAAAA\r\n"));
  EXPECT_EQ(Text("OznamovatEdit"), "12");
  EXPECT_EQ(GridRows(), shown);

  // With N1 present, the list is cut to the rows in the file, numbered from 1, so the file's N1=7
  // is shown as "1".
  editor->LoadSettings(
      folder.Write("one.CteckaBT",
                   "[Konfigurace]\r\nCasBTEdit=9\r\n[Zarizeni]\r\nN1=7\r\nID1=AAAAAAAAAAAA\r\n"));
  ASSERT_EQ(Grid()->rowCount(), 1);
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(Cell(0, 1), "AAAAAAAAAAAA");
  EXPECT_EQ(Cell(0, 2), "1") << "a missing key leaves the cell";
  EXPECT_TRUE(dialogs.Boxes().empty());

  // A file of another kind changes nothing and says so.
  dialogs.AnswerNext(ModalResult::mrOK);
  // A file of another kind is refused with a message, and the grid is untouched.
  editor->LoadSettings(folder.Write("other.Ctecka", "[Ctecka]\r\nCodeTable=00\r\n"));
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Soubor neobsahuje nastavení čtečky Bluetooth"});
  EXPECT_EQ(Grid()->rowCount(), 1);
}

TEST_F(CteckaBTTest, HelpOpensThePageOfTheActiveTab) {
  Open({Entry(kAddress)});
  // The third tab selects the device page.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(2);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("HelpButton");
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_NE(dialogs.Texts()[0].find("CteckaBT/Zařízení.html"), std::string::npos)
      << dialogs.Texts()[0];
}

// ---- The main window's runs ------------------------------------------------------------------

TEST_F(CteckaBTTest, TheListWriteUsesTheRecordsOwnPassword) {
  auto unit = Reader();
  TSeznamZarizeni entry = Entry(kAddress);
  // The entry's password is out of date, while its record's Heslo, set by Entry, is the one that
  // works.
  entry.Heslo = "stare";  // the list's password is out of date
  TCteckaBT record = WithDevices(1);
  record.Popis = "Dvůr";
  std::get<TCteckaBT>(entry.DataZarizeni) = record;
  Open({entry});
  // The access password is wrong as well, so only the record's own password can succeed.
  AccessPassword = "nic";
  OperationSucceeded = false;
  editor->WriteFromList(0);
  EXPECT_TRUE(OperationSucceeded) << ::testing::PrintToString(dialogs.Texts());
  const Bytes eeprom = unit->Memory().Read(MemorySpace::Eeprom, 72, 5);
  // The description is stored as UTF-8, so "ů" takes two bytes.
  EXPECT_EQ(eeprom, (Bytes{'D', 'v', 0xC5, 0xAF, 'r'}));
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Flash, 256, 16)[0], 1);
  // One device gives the 288-byte flash write, with closing block 287.
  EXPECT_EQ(unit->ClosingBlocks(), std::vector<std::uint32_t>{287});
  EXPECT_FALSE(progress.Visible());
}

// ---- The default scenario -------------------------------------------------------------------

class CteckaBTScenarioTest : public ReaderScenarioTest {
 protected:
  // The forms are locals of the test body, so the global pointers are cleared before the base
  // teardown.
  void TearDown() override {
    CteckaBTForm = nullptr;
    RozhraniCteckyForm = nullptr;
    ReaderScenarioTest::TearDown();
  }
};

TEST_F(CteckaBTScenarioTest, SearchReadsTheReaderWithTheSitesPasswordAndTheEditorReadsItAgain) {
  ASSERT_NO_FATAL_FAILURE(ConnectScenario());
  TCteckaBTForm editor;
  CteckaBTForm = &editor;
  TRozhraniCteckyForm interfaceEditor;
  RozhraniCteckyForm = &interfaceEditor;
  SiteLogin();
  {
    LoginDialogCanceller canceller;
    // The search reads the reader with the site's password, and no login dialog appears.
    form->ProhledatBtn->click();
    // No reader asks: the PN512 reader at 42 has no editor here to log in
    // with, and its read is passed over.
    EXPECT_EQ(canceller.Shown(), 0);
  }
  const auto found = std::find_if(UnitList.begin(), UnitList.end(),
                                  [](const TSeznamZarizeni& e) { return e.ID == kAddress; });
  ASSERT_NE(found, UnitList.end());
  const auto* record = std::get_if<TCteckaBT>(&found->DataZarizeni);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->Zarizeni.size(), 3u);
  EXPECT_EQ(record->Zarizeni[1].ID, "001A7DDA7113");
  EXPECT_EQ(record->Popis, "Vrátnice BT");
  EXPECT_EQ(found->Popis, "Vrátnice BT");
  // The entry takes the default password under which the search read the reader.
  EXPECT_EQ(found->Heslo, platform::DefaultPassword());

  // The line opens the editor with the record; "Přečíst" reads the same.
  form->Vypis->setCurrentRow(static_cast<int>(found - UnitList.begin()));
  // Clicking the list line opens the editor on that record.
  form->VypisClick();
  auto* grid = editor.findChild<QTableWidget*>("KartySG");
  ASSERT_EQ(grid->rowCount(), 3);
  // The grid is emptied, so the rows after the read must come from the reader.
  grid->setRowCount(0);
  dialogs.Clear();
  LoginDialogCanceller canceller;
  editor.findChild<QPushButton*>("ReadButton")->click();
  // The editor's read also needs no login dialog and finds the same three devices.
  EXPECT_EQ(canceller.Shown(), 0);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(editor.Session().LoginLevel, 2);
}

}  // namespace
