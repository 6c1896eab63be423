// The RFID reader's editor, opened by a click in the real main window's list,
// against simulated readers: its images, the enciphered read and write, the
// failures, "Změnit", the list write, its settings file and the default
// scenario's reader.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ReaderEditorFixture.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "data/CteckaRFIDImage.h"
#include "data/ReaderLists.h"
#include "data/UnitListFile.h"
#include "dialogs/VlastnostiUnit.h"
#include "platform/BuiltInDefaults.h"
#include "platform/IniFile.h"
#include "readers/CteckaRFIDUnit.h"
#include "sim/Scenarios.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

// The simulated reader's bus address; the round-trip test moves it to 46.
constexpr std::uint8_t kAddress = 44;

// One table is shared by the simulated reader's FLASH, the list entries and Deciphered, so all
// three agree.
CodeTableArray UnitTable() {
  return PatternTable(37, 11);
}

// The table as plain bytes, the form FLASH holds it in. The full-FLASH reads below show it is 256
// bytes.
Bytes TableBytes() {
  const CodeTableArray table = UnitTable();
  return Bytes(table.begin(), table.end());
}

// Zero-pads or cuts the text to exactly 16 bytes. "Vchod B" takes 7 bytes and 9 zeros; a longer
// text keeps its first 16 bytes.
Bytes Text16(const std::string& text) {
  Bytes field(text.begin(), text.end());
  field.resize(16, 0);
  return field;
}

// The reader's EEPROM as its firmware keeps it, written out by hand.
Bytes UnitEeprom(std::uint8_t address, std::uint8_t casRele, const std::string& password) {
  // The image is 115 bytes: settings in 0-23, arrangement in 24-31, the opening message from 32,
  // zeros up to 64, target and command pairs from 64, zeros up to 80, then password at 80,
  // description at 96 and LED order at 112. Options are little-endian, so 0x85, 0x01 unpack to
  // 0x185. Arrangement byte 0xFF reads as -1.
  Bytes e = {
      address, 7,    0x20, casRele, 0,   // target, message type, relay time, auto open
      0x85,    0x01,                     // options: bits 0, 2, 7 and 8
      2,       1,    0,    4,       36,  // LED, enciphering, lock access, length, substitution
      17,      21,   22,   20,      10,  // sounds, polling period, card forget time
      5,       0x0A, 1,    200,     0,   // enciphered opening, open byte and value, blue LED,
                                         // emergency
      0,       0,                        // reserved
      1,       2,    0xFF, 4,       5,  6, 7, 8};  // arrangement
  // Six bytes at 32-37; the resize zero-fills the rest of that area.
  const Bytes opening = {0x01, 0x02, 0x03, 0x06, 0x05, 0x06};
  e.insert(e.end(), opening.begin(), opening.end());
  e.resize(64, 0);
  // Zarizeni[0] = 12 with Prikaz[0] = 8, and Zarizeni[1] = 13 with Prikaz[1] = 1.
  for (std::uint8_t b : {12, 8, 13, 1}) e.push_back(b);  // target 1 cmdOpen, target 2 Zpráva
  e.resize(80, 0);
  const Bytes heslo = Text16(password);
  const Bytes popis = Text16("Vchod B");
  e.insert(e.end(), heslo.begin(), heslo.end());
  e.insert(e.end(), popis.begin(), popis.end());
  for (std::uint8_t b : {200, 1, 2}) e.push_back(b);  // LED order
  return e;
}

// Keeps, in sending order, the packets whose type and command bytes both match. Type kPtCommand
// with command 14, for example, gives the FLASH writes.
std::vector<sim::Packet> Sent(const sim::SimConfigurator& configurator, std::uint8_t type,
                              std::uint8_t command) {
  std::vector<sim::Packet> found;
  for (const auto& sent : configurator.BusPackets()) {
    if (sent.packet[kPktType] == type && sent.packet[kPktCommand] == command) {
      found.push_back(sent.packet);
    }
  }
  return found;
}

// The data of a memory packet ([..., address low, high, n, data..., sum]),
// each 32-byte block deciphered under `key` and the reader's table.
Bytes Deciphered(const sim::Packet& packet, const SessionKeyArray& key) {
  // The data starts after the address low, address high and count bytes and stops before the
  // trailing sum.
  Bytes data(packet.begin() + kPktData + 3, packet.end() - 1);
  // The global table is swapped for the reader's only for the call and restored afterwards, so
  // later code sees the table it had.
  const CodeTableArray saved = CurrentCodeTable;
  CurrentCodeTable = UnitTable();
  // DecryptBuffer takes the key through a mutable pointer, so it gets a copy and the caller's key
  // is left as it was.
  SessionKeyArray k = key;
  DecryptBuffer(k.data(), data.data(), kSessionKeySize, static_cast<std::int32_t>(data.size()),
                kBlock32Steps);
  CurrentCodeTable = saved;
  return data;
}

std::uint16_t PacketAddress(const sim::Packet& packet) {
  // Little-endian from the first two data bytes: 0x40, 0x00 give 64.
  return static_cast<std::uint16_t>(packet[kPktData] | (packet[kPktData + 1] << 8));
}

class CteckaRFIDTest : public ReaderEditorTest<TCteckaRFIDForm, TCteckaRFID, CteckaRFIDForm> {
 protected:
  // The reader the test reads and writes: its own image, password "tajne",
  // its own table, an enciphered session.
  std::shared_ptr<sim::SimUnit> Reader() {
    // EEPROM with relay time 25 and password "tajne", FLASH with the table, and a session that
    // enciphers memory transfers.
    auto unit = Add(dtCteckaRFID, kAddress);
    unit->Memory().Write(MemorySpace::Eeprom, 0, UnitEeprom(kAddress, 25, "tajne"));
    unit->Memory().Write(MemorySpace::Flash, 0, TableBytes());
    unit->SetEncipheredSession(true);
    return unit;
  }

  // An entry of the list that knows the reader's table.
  static TSeznamZarizeni Entry(std::int32_t id) {
    TSeznamZarizeni e = NewAddedUnit(id, dtCteckaRFID, "Čtečka " + std::to_string(id));
    // Both the entry and its record carry the unit's table, so deciphering and the table check
    // agree with the unit.
    e.CodeTable = UnitTable();
    std::get<TCteckaRFID>(e.DataZarizeni).CodeTable = UnitTable();
    return e;
  }
};

// ---- The images --------------------------------------------------------------------------

TEST(CteckaRFIDImage, UnpacksAndPacksTheFirmwaresLayout) {
  TDevMemory image;
  // The 19-character password fills its 16-byte field with no zero, so only its first 16
  // characters are unpacked.
  image.EEPROM = UnitEeprom(0, 25, "0123456789abcdefXYZ");  // a 16-byte field, no zero
  image.FLASH = TableBytes();
  TCteckaRFID r;
  TCteckaRFIDForm::UnpackImage(r, image);
  EXPECT_EQ(r.Oznamovat, 7);
  // The two option bytes 0x85 and 0x01 are combined little-endian, with no bit dropped.
  EXPECT_EQ(r.Volby, 0x185) << "all 16 bits";
  EXPECT_EQ(r.Nahrada, 36);
  EXPECT_EQ(r.PeriodaCtecky, 20);
  EXPECT_EQ(r.OpenByteID, 10);
  // Arrangement bytes are signed: 0xFF unpacks as -1.
  EXPECT_EQ(r.Usporadani[2], -1);
  EXPECT_EQ(r.Zarizeni[0], 12);
  EXPECT_EQ(r.Prikaz[0], 8);
  EXPECT_EQ(r.Zarizeni[1], 13);
  EXPECT_EQ(r.Prikaz[1], 1);
  EXPECT_EQ(r.ZmenaLED[0], 200);
  EXPECT_EQ(r.Heslo, "0123456789abcdef");
  EXPECT_EQ(r.Popis, "Vchod B");
  EXPECT_EQ(r.CodeTable, UnitTable());

  TDevMemory packed;
  TCteckaRFIDForm::PackImage(r, packed);
  // Repacking yields the same image, with the password cut to its 16 characters.
  EXPECT_BYTES(UnitEeprom(0, 25, "0123456789abcdef"), packed.EEPROM);
  EXPECT_BYTES(TableBytes(), packed.FLASH);

  // A longer text keeps its first 16 bytes; "ě" in bytes 15-16 would be split.
  r.Popis = "Hlavní vchod budovy";
  TCteckaRFIDForm::PackImage(r, packed);
  EXPECT_BYTES(Text16("Hlavní vchod bu"),
               Bytes(packed.EEPROM.begin() + 96, packed.EEPROM.begin() + 112));
  r.Popis = "Hlavní vchod běžný";
  TCteckaRFIDForm::PackImage(r, packed);
  // The two-byte "ě" would not fit whole, so it is dropped and the field ends after 14 bytes with
  // two zeros.
  EXPECT_BYTES(Text16("Hlavní vchod b"),
               Bytes(packed.EEPROM.begin() + 96, packed.EEPROM.begin() + 112));
}

// Every field a value of its own, none of them 0, so that two fields that
// swap places (the opening and refusal sounds, say) or a field that slides
// onto a reserved byte show in the image.
TCteckaRFID DistinctRecord() {
  TCteckaRFID r;
  r.Oznamovat = 7;
  r.ZpravaZJednotky = 153;
  r.CasRele = 25;
  r.AutoOpen = 15;
  r.Volby = 0x8145;
  r.DefaultLED = 16;
  r.Sifrovani = 2;
  r.PristupZamku = 1;
  r.ZmenaDelky = 4;
  r.Nahrada = 36;
  r.sndAutoOpen = 17;
  r.sndOpen = 21;
  r.sndDenied = 22;
  r.PeriodaCtecky = 20;
  r.ZapomenutiKarty = 10;
  r.SifrovaneOtevreni = 5;
  r.OpenByteID = 11;
  r.OpenByteValue = 12;
  r.JasModreLED = 200;
  r.HavarieDevice = 42;
  // -2 and -128 must pack as 0xFE and 0x80, and 0x7F as itself.
  r.Usporadani = {3, -2, 0x7F, 6, -128, 9, 14, 19};
  r.ZpravaOtevreni = {0x01, 0x02, 0x03, 0x06, 0x05, 0x06};
  // Seven bytes, packed at 48-54.
  r.ZpravaZavreni = {0x04, 0x0C, 0xFF, 0x07, 0x3A, 0x12, 0x34};
  r.Zarizeni = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
  r.Prikaz = {8, 1, 9, 2, 7, 3, 6, 0x0D};
  r.ZmenaLED = {3, 1, 2};
  r.Heslo = "tajne";
  r.Popis = "Vchod B";
  r.CodeTable = UnitTable();
  return r;
}

TEST(CteckaRFIDImage, EveryFieldHasBytesOfItsOwn) {
  // Hand-built from DistinctRecord. The options 0x8145 go low byte first, as 0x45, 0x81. The
  // closing message is at 48, the target and command pairs interleaved from 64, the password at
  // 80, the description at 96 and the LED order at 112.
  Bytes eeprom = {0x00,                                // bus address
                  0x07, 0x99, 0x19, 0x0F, 0x45, 0x81,  // target, message, relay, auto, options
                  0x10, 0x02, 0x01, 0x04, 0x24,        // LED, enciphering, lock, length, subst.
                  0x11, 0x15, 0x16,                    // sounds: auto open, open, refusal
                  0x14, 0x0A, 0x05, 0x0B, 0x0C, 0xC8, 0x2A,        // period .. emergency device
                  0x00, 0x00,                                      // reserved
                  0x03, 0xFE, 0x7F, 0x06, 0x80, 0x09, 0x0E, 0x13,  // arrangement
                  0x01, 0x02, 0x03, 0x06, 0x05, 0x06};             // opening message
  eeprom.resize(48, 0);
  for (std::uint8_t b : {0x04, 0x0C, 0xFF, 0x07, 0x3A, 0x12, 0x34}) eeprom.push_back(b);
  eeprom.resize(64, 0);
  for (std::uint8_t b : {0x41, 0x08, 0x42, 0x01, 0x43, 0x09, 0x44, 0x02,  // target, command
                         0x45, 0x07, 0x46, 0x03, 0x47, 0x06, 0x48, 0x0D}) {
    eeprom.push_back(b);
  }
  const Bytes heslo = Text16("tajne");
  const Bytes popis = Text16("Vchod B");
  eeprom.insert(eeprom.end(), heslo.begin(), heslo.end());
  eeprom.insert(eeprom.end(), popis.begin(), popis.end());
  for (std::uint8_t b : {0x03, 0x01, 0x02}) eeprom.push_back(b);  // LED order
  // 112 bytes up to the LED order, plus its three bytes.
  ASSERT_EQ(eeprom.size(), 115u);

  TDevMemory packed;
  TCteckaRFIDForm::PackImage(DistinctRecord(), packed);
  EXPECT_BYTES(eeprom, packed.EEPROM);
  EXPECT_BYTES(TableBytes(), packed.FLASH);

  TCteckaRFID read;
  // Unpacking the hand-built image gives DistinctRecord back, so pack and unpack mirror each
  // other.
  TCteckaRFIDForm::UnpackImage(read, TDevMemory{eeprom, TableBytes()});
  EXPECT_EQ(read, DistinctRecord());
}

TEST(CteckaRFIDImage, AShortEepromLeavesTheSettingsAndAWholeFlashStillGivesTheTable) {
  TCteckaRFID r = NewCteckaRFID();
  const TCteckaRFID before = r;
  TDevMemory image;
  image.EEPROM = UnitEeprom(0, 25, "tajne");
  // One byte short of the 115-byte layout, so no setting may be taken from it.
  image.EEPROM.resize(114);
  image.FLASH = TableBytes();
  TCteckaRFIDForm::UnpackImage(r, image);
  TCteckaRFID expected = before;
  expected.CodeTable = UnitTable();
  // The record is unchanged apart from the table, which comes from the whole FLASH.
  EXPECT_EQ(r, expected);

  // Now the EEPROM is whole but FLASH is one byte short. The settings are taken, and the table is
  // kept from the first unpack.
  image.FLASH.resize(255);
  image.EEPROM = UnitEeprom(0, 25, "tajne");
  TCteckaRFIDForm::UnpackImage(r, image);
  EXPECT_EQ(r.CasRele, 25);
  EXPECT_EQ(r.CodeTable, UnitTable()) << "a short FLASH leaves the table";
}

// ---- Enciphered read and write -------------------------------------------------------------

TEST_F(CteckaRFIDTest, EncipheredReadShowsTheReaderAndWriteMovesItToItsNewAddress) {
  auto unit = Reader();
  Open({Entry(kAddress), Entry(50)});
  const TSeznamZarizeni before = UnitList[0];
  Type("HesloEdit", "tajne");

  Click("ReadButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(editor->Session().LoginLevel, 2);
  // The period byte 20 is shown ten times larger, as 200. Relay byte 25 and card-forget byte 10
  // are tenths, so they show as 2.5 and 1.0 s.
  EXPECT_EQ(Text("PeriodaCteckyEdit"), "200");
  EXPECT_EQ(Text("DefaultLEDCB"), "02");
  EXPECT_EQ(Find<QDoubleSpinBox>("CasReleEdit")->value(), 2.5);
  EXPECT_EQ(Find<QDoubleSpinBox>("ZapomenutiKartyEdit")->value(), 1.0);
  // Message type 0x20 shows in hex with a "$", the LED as two hex digits and the open byte ID 10
  // as "0A".
  EXPECT_EQ(Text("ZpravaZJednotkyCB"), "$20");
  EXPECT_EQ(Text("NahradaCB"), "36");
  EXPECT_EQ(Text("SifrovaniCB"), "Jednoduché QZR");
  // The arrangement's 0xFF shows as -1, while the LED order's 200 stays unsigned.
  EXPECT_EQ(Text("UsporadaniEdit"), "1,2,-1,4,5,6,7,8");
  EXPECT_EQ(Text("ZmenaLEDEdit"), "200,1,2");
  EXPECT_EQ(Text("OpenByteIDEdit"), "0A");
  EXPECT_EQ(Text("ZpravaOtevreniEdit"), "010203060506");
  EXPECT_EQ(Text("ZarizeniEdit1"), "12");
  // Command 8 shows as "cmdOpen" and command 1 as "Zpráva".
  EXPECT_EQ(Text("PrikazCB1"), "cmdOpen");
  EXPECT_EQ(Text("PrikazCB2"), "Zpráva");
  EXPECT_EQ(Text("PopisEdit"), "Vchod B");
  EXPECT_TRUE(Find<QCheckBox>("OpenEncryptedInfoCB")->isChecked());
  // Options 0x185 leave bit 1 clear, so the relay-change box is unchecked.
  EXPECT_FALSE(Find<QCheckBox>("ZmenaReleCB")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("OdchoziZpravaCB")->isChecked());
  EXPECT_EQ(Find<QSpinBox>("ZmenaDelkyEdit")->value(), 4);
  EXPECT_EQ(editor->Session().LoginPassword, "tajne");
  EXPECT_EQ(UnitList[0], before) << "a read only fills the window";
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());

  // A new address, a new password and relay 3.0 s (30 tenths, byte 3) for the write.
  Type("IDEdit", "46");
  Type("HesloEdit", "nove");
  Find<QDoubleSpinBox>("CasReleEdit")->setValue(3.0);
  // The key the unit hands out at its next challenge; block 0 must be enciphered under it.
  const SessionKeyArray first{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  unit->SetNextChallenge(first);
  const std::size_t sentBefore = configurator->BusPackets().size();

  Click("WriteButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  const SessionKeyArray second = unit->LastChallenge();
  ASSERT_NE(second, first);
  Bytes expected = UnitEeprom(46, 30, "nove");
  // Four 32-byte EEPROM blocks cover 128 bytes, so the image's 115 bytes are followed by 0xFF.
  expected.resize(128, 0xFF);
  // The packets of the write, in order: block 0 to 44 under the first key, a
  // challenge at 46, the rest to 46 under the second.
  std::vector<std::string> order;
  std::vector<sim::Packet> eeprom;
  for (std::size_t i = sentBefore; i < configurator->BusPackets().size(); ++i) {
    const sim::Packet& p = configurator->BusPackets()[i].packet;
    // A full command 3 is an EEPROM write and a short command 3 a challenge. Each is labelled with
    // its destination.
    if (p[kPktType] == kPtCommand && p[kPktCommand] == 3) {
      eeprom.push_back(p);
      order.push_back("EEPROM@" + std::to_string(p[kPktDest]));
    } else if (p[kPktType] == kPtShortCommand && p[kPktCommand] == 3) {
      order.push_back("challenge@" + std::to_string(p[kPktDest]));
    }
  }
  // Block 0, carrying the new address, still goes to 44. The unit then answers at 46, which takes
  // a fresh challenge before the other three blocks.
  EXPECT_EQ(order, (std::vector<std::string>{"challenge@44", "EEPROM@44", "challenge@46",
                                             "EEPROM@46", "EEPROM@46", "EEPROM@46"}));
  ASSERT_EQ(eeprom.size(), 4u);
  for (std::size_t block = 0; block < eeprom.size(); ++block) {
    SCOPED_TRACE(block);
    // Blocks go to addresses 0, 32, 64 and 96.
    EXPECT_EQ(PacketAddress(eeprom[block]), block * 32);
    const Bytes part(expected.begin() + static_cast<std::ptrdiff_t>(block * 32),
                     expected.begin() + static_cast<std::ptrdiff_t>(block * 32 + 32));
    // Only block 0 is under the first key; the rest use the key from the challenge at 46.
    EXPECT_BYTES(part, Deciphered(eeprom[block], block == 0 ? first : second));
  }
  // FLASH writes use command 14, and byte kPktData + 2 is each packet's count. Together they carry
  // the 256-byte table, all to 46.
  const auto flash = Sent(*configurator, kPtCommand, 14);
  std::size_t flashBytes = 0;
  for (const sim::Packet& p : flash) {
    EXPECT_EQ(p[kPktDest], 46);
    flashBytes += p[kPktData + 2];
  }
  EXPECT_EQ(flashBytes, 256u);
  // A single closing block at FLASH address 255 ends the write.
  EXPECT_EQ(unit->ClosingBlocks(), std::vector<std::uint32_t>{255});
  EXPECT_EQ(unit->Address(), 46);
  // The unit keeps only the image's 115 bytes, not the 0xFF filler.
  expected.resize(115);
  EXPECT_BYTES(expected, unit->Memory().Read(MemorySpace::Eeprom, 0, 115));
  EXPECT_BYTES(TableBytes(), unit->Memory().Read(MemorySpace::Flash, 0, 256));
  EXPECT_EQ(UnitList[0].ID, 46);
  // The entry takes the new address and password and keeps its table.
  EXPECT_EQ(UnitList[0].Heslo, "nove");
  EXPECT_EQ(UnitList[0].CodeTable, UnitTable());
  EXPECT_EQ(Record().Volby, 0x185) << "bits no box shows stay";
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());

  // The next read logs in with the new password.
  Type("PopisEdit", "");
  Click("ReadButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("PopisEdit"), "Vchod B");
  EXPECT_EQ(editor->Session().LoginPassword, "nove");
}

// ---- Failures ------------------------------------------------------------------------------

using Stage = FailureStage;
using Failure = FailureCase;

class CteckaRFIDFailureTest : public CteckaRFIDTest,
                              public ::testing::WithParamInterface<Failure> {};

TEST_P(CteckaRFIDFailureTest, SaysWhatWentWrongAndGivesTheWindowBack) {
  auto unit = Reader();
  Open({Entry(kAddress)});
  Type("HesloEdit", "tajne");
  // The unit does not hold this value, so a failed read can be seen to leave the controls alone.
  Type("UsporadaniEdit", "8,7");
  // The arranger gets the unit and the password field, since the wrong-password case edits the
  // field.
  Stage stage{*unit, Find<QLineEdit>("HesloEdit")};
  GetParam().arrange(stage);
  dialogs.AnswerNext(ModalResult::mrAbort);

  Click(GetParam().button);

  ASSERT_EQ(dialogs.Texts(), std::vector<std::string>{GetParam().message});
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
  if (std::string(GetParam().button) == "ReadButton") {
    EXPECT_EQ(Text("UsporadaniEdit"), "8,7") << "the controls stay";
  }
  // No failure changes the entry's table.
  EXPECT_EQ(UnitList[0].CodeTable, UnitTable());
}

// StopAnswering with MemoryRequests() + n makes the nth memory request from here the first
// unanswered one. So +13 hits the closing block after block 0, three EEPROM blocks and eight FLASH
// blocks, and +3 hits the EEPROM block at 64.
const Failure kFailures[] = {
    {"WrongPassword", [](Stage& s) { s.password->setText("jine"); }, "ReadButton",
     "Přístup zamítnut"},
    {"ByteZeroIsNotTheAddress",
     [](Stage& s) { s.unit.Memory().Write(MemorySpace::Eeprom, 0, Bytes{45}); }, "ReadButton",
     "Chyba při dešifrování dat z EEPROM"},
    {"TableDiffersFromTheCurrentOne",
     [](Stage& s) {
       CodeTableArray other = UnitTable();
       // Only bit 0 of entry 200 differs, which is enough to fail the FLASH check.
       other[200] ^= 0x01;
       s.unit.SetReportedCodeTable(other);
     },
     "ReadButton", "Chyba při dešifrování dat z FLASH"},
    // The window's kept password (the program's default) is refused, the typed
    // one taken, the one at the new address refused.
    {"SecondLoginRefused",
     [](Stage& s) { s.unit.SetLoginFault(sim::SimUnit::LoginFault::Refuse, 3); }, "WriteButton",
     "Chyba přístupu"},
    // Block 0, three more EEPROM blocks and eight FLASH blocks, then the closing block.
    {"ClosingBlockDropped",
     [](Stage& s) {
       s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering,
                             s.unit.MemoryRequests() + 13);
     },
     "WriteButton", "Chyba při zápisu do FLASH na adrese 255"},
    {"SilentAfterTheFirstBlock",
     [](Stage& s) {
       s.unit.SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, s.unit.MemoryRequests() + 3);
     },
     "WriteButton", "Chyba při zápisu do EEPROM na adrese 64"},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaRFIDFailureTest, ::testing::ValuesIn(kFailures), kCaseName);

TEST_F(CteckaRFIDTest, AFailedFirstBlockKeepsTheEntrysOldAddress) {
  auto unit = Reader();
  Open({Entry(kAddress)});
  Type("HesloEdit", "tajne");
  Type("IDEdit", "46");
  // The very next memory request, the first block, gets no answer.
  unit->SetMemoryFault(sim::SimUnit::MemoryFault::StopAnswering, unit->MemoryRequests() + 1);
  dialogs.AnswerNext(ModalResult::mrAbort);
  Click("WriteButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při zápisu do EEPROM na adrese 0"});
  // Without its first block the unit keeps 44, and so does the entry.
  EXPECT_EQ(UnitList[0].ID, kAddress);
  EXPECT_EQ(unit->Address(), kAddress);
}

// ---- "Změnit" ------------------------------------------------------------------------------

using Validation = FieldCase<TCteckaRFID>;

class CteckaRFIDValidationTest : public CteckaRFIDTest,
                                 public ::testing::WithParamInterface<Validation> {};

TEST_P(CteckaRFIDValidationTest, ChecksTheFieldAndStoresOnlyWhenAllAreGood) {
  Open({Entry(kAddress), Entry(41)});
  const TCteckaRFID before = Record();
  const Validation& v = GetParam();
  // The control may be a combo or a line edit. An editable combo can pass focus to its inner
  // editor, hence the parent check below.
  QWidget* control = editor->findChild<QComboBox*>(v.control);
  if (!control) control = Find<QLineEdit>(v.control);

  if (!ChangeWith(v.control, v.text, v.message)) {
    EXPECT_FALSE(editor->ChangesAccepted);
    EXPECT_EQ(Record(), before);
    EXPECT_EQ(UnitList[0].ID, kAddress);
    const QWidget* focused = editor->focusWidget();
    EXPECT_TRUE(focused == control || (focused && focused->parentWidget() == control));
  } else {
    EXPECT_TRUE(editor->ChangesAccepted);
    v.check(Record());
  }
}

// Numbers past a byte are refused, not wrapped (300 for a target). The period is typed tenfold, so
// 205 stores 20 and drops the remainder. The LED order takes unsigned bytes, so 200 passes.
// Message fields are hex and ignore blanks.
const Validation kValidations[] = {
    {"TargetWrapsNoMore", "ZarizeniEdit1", "300", "Chyba - Zařízení 1 ID (0-255)", {}},
    {"TargetEight", "ZarizeniEdit8", "255", "",
     [](const TCteckaRFID& r) { EXPECT_EQ(r.Zarizeni[7], 255); }},
    {"CommandTyped", "PrikazCB3", "12", "",
     [](const TCteckaRFID& r) { EXPECT_EQ(r.Prikaz[2], 12); }},
    {"CommandOutOfRange", "PrikazCB1", "300", "Chyba - Zařízení 1 příkaz (0-255)", {}},
    {"LedOrderAboveASignedByte", "ZmenaLEDEdit", "200,1,2", "",
     [](const TCteckaRFID& r) {
       EXPECT_EQ(r.ZmenaLED, (std::array<std::uint8_t, 3>{200, 1, 2}));
     }},
    {"LedOrderEmptyPieceIsZero", "ZmenaLEDEdit", "1,,3", "",
     [](const TCteckaRFID& r) {
       EXPECT_EQ(r.ZmenaLED, (std::array<std::uint8_t, 3>{1, 0, 3}));
     }},
    {"LedOrderOutOfRange",
     "ZmenaLEDEdit",
     "1,256",
     "Chyba Změna LED (max 3 hodnot 0 až 255 oddělených čárkami)",
     {}},
    {"LedOrderNegative",
     "ZmenaLEDEdit",
     "-1",
     "Chyba Změna LED (max 3 hodnot 0 až 255 oddělených čárkami)",
     {}},
    {"DuplicateId", "IDEdit", "41", "Zařízení s tímto číslem již existuje", {}},
    {"IdAboveTheBus", "IDEdit", "255", "Chybně zadané ID (1-254)", {}},
    {"PeriodRemainderDropped", "PeriodaCteckyEdit", "205", "",
     [](const TCteckaRFID& r) { EXPECT_EQ(r.PeriodaCtecky, 20); }},
    {"PeriodTooShort", "PeriodaCteckyEdit", "40", "Chyba - Perioda čtečky (50-2550)", {}},
    {"LedTypedInHex", "DefaultLEDCB", "0C", "",
     [](const TCteckaRFID& r) { EXPECT_EQ(r.DefaultLED, 12); }},
    {"LedNotHex", "DefaultLEDCB", "G1", "Chybně zadaná výchozí LED (0-255)", {}},
    {"OpenByteInHex", "OpenByteIDEdit", "1F", "",
     [](const TCteckaRFID& r) { EXPECT_EQ(r.OpenByteID, 31); }},
    {"OpenByteWrapsNoMore",
     "OpenByteIDEdit",
     "1FF",
     "Chyba - Byte ID pro otevření (hex) (0-255)",
     {}},
    {"OpenParameterWrapsNoMore",
     "OpenByteValueEdit",
     "100",
     "Chyba - Byte parametr pro otevření (hex) (0-255)",
     {}},
    {"EncipheredTargetWrapsNoMore",
     "SifrovaneOtevreniEdit",
     "300",
     "Chyba - Cíl šifrovaného otevření (0-255)",
     {}},
    {"ArrangementOfTwo", "UsporadaniEdit", "1,2", "",
     [](const TCteckaRFID& r) {
       EXPECT_EQ(r.Usporadani, (std::array<std::int8_t, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
     }},
    {"EmptyArrangement",
     "UsporadaniEdit",
     "",
     "Chyba Uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)",
     {}},
    {"MessageWithBlanks", "ZpravaOtevreniEdit", "01 02 03 06 05 06", "",
     [](const TCteckaRFID& r) {
       EXPECT_EQ(r.ZpravaOtevreni[3], 6);
       EXPECT_EQ(r.ZpravaOtevreni[5], 6);
       EXPECT_EQ(r.ZpravaOtevreni[6], 0);
     }},
    {"MessageTooShortForItsLength",
     "ZpravaZavreniEdit",
     "0102030605",
     "Chyba Zpráva pro zavření (délka)",
     {}},
    {"MessageNotHex", "ZpravaOtevreniEdit", "01G2", "Chyba Zpráva pro otevření (hex)", {}},
    {"SubstitutionTyped", "NahradaCB", "300", "Chyba - Náhrada typu karty (0-255)", {}},
    {"MessageTypeTyped", "ZpravaZJednotkyCB", "x", "Chyba - Typ zprávy z jednotky (0-255)", {}},
    {"EncipheringTyped", "SifrovaniCB", "7", "",
     [](const TCteckaRFID& r) { EXPECT_EQ(r.Sifrovani, 7); }},
    {"SoundOutOfRange", "sndOpenEdit", "256", "Chyba - Zvuk otevření (0-255)", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, CteckaRFIDValidationTest, ::testing::ValuesIn(kValidations),
                         kCaseName);

// The spin boxes keep their values within their bounds: past an end they
// store that end.
const RangeEnd kRangeEnds[] = {
    {"IDEdit", "1", 1, "254", 254, "0", "255", "Chybně zadané ID (1-254)"},
    {"OznamovatEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Oznamovat (0-255)"},
    {"ZapomenutiKartyEdit", "0.1", 1, "25.5", 255, "0.0", "25.6", nullptr},
    {"CasReleEdit", "0.1", 1, "25.5", 255, "0.0", "25.6", nullptr},
    {"DefaultLEDCB", "00", 0, "FF", 255, nullptr, "100", "Chybně zadaná výchozí LED (0-255)"},
    {"AutoOpenEdit", "0.0", 0, "25.5", 255, "-0.1", "25.6", nullptr},
    {"sndOpenEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk otevření (0-255)"},
    {"sndDeniedEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk zamítnutí (0-255)"},
    {"sndAutoOpenEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zvuk auto otevření (0-255)"},
    {"PeriodaCteckyEdit", "50", 5, "2550", 255, "49", "2551", "Chyba - Perioda čtečky (50-2550)"},
    {"JasModreLEDEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Jas modré LED (0-255)"},
    {"HavarieDeviceEdit", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení pro havárii (0-255)"},
    {"NahradaCB", "0", 0, "255", 255, "-1", "256", "Chyba - Náhrada typu karty (0-255)"},
    {"ZmenaDelkyEdit", "0", 0, "255", 255, "-1", "256", nullptr},
    {"SifrovaniCB", "0", 0, "255", 255, "-1", "256", "Chyba - Šifrování komunikace (0-255)"},
    {"PristupZamkuCB", "0", 0, "255", 255, "-1", "256", "Chyba - Přístup k zámku (0-255)"},
    {"ZpravaZJednotkyCB", "0", 0, "255", 255, "-1", "256", "Chyba - Typ zprávy z jednotky (0-255)"},
    {"UsporadaniEdit", "-127", -127, "127", 127, "-128", "128",
     "Chyba Uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)"},
    {"ZarizeniEdit1", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 1 ID (0-255)"},
    {"ZarizeniEdit2", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 2 ID (0-255)"},
    {"ZarizeniEdit3", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 3 ID (0-255)"},
    {"ZarizeniEdit4", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 4 ID (0-255)"},
    {"ZarizeniEdit5", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 5 ID (0-255)"},
    {"ZarizeniEdit6", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 6 ID (0-255)"},
    {"ZarizeniEdit7", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 7 ID (0-255)"},
    {"ZarizeniEdit8", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 8 ID (0-255)"},
    {"PrikazCB1", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 1 příkaz (0-255)"},
    {"PrikazCB2", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 2 příkaz (0-255)"},
    {"PrikazCB3", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 3 příkaz (0-255)"},
    {"PrikazCB4", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 4 příkaz (0-255)"},
    {"PrikazCB5", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 5 příkaz (0-255)"},
    {"PrikazCB6", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 6 příkaz (0-255)"},
    {"PrikazCB7", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 7 příkaz (0-255)"},
    {"PrikazCB8", "0", 0, "255", 255, "-1", "256", "Chyba - Zařízení 8 příkaz (0-255)"},
    {"OpenByteIDEdit", "00", 0, "FF", 255, nullptr, "100",
     "Chyba - Byte ID pro otevření (hex) (0-255)"},
    {"OpenByteValueEdit", "00", 0, "FF", 255, nullptr, "100",
     "Chyba - Byte parametr pro otevření (hex) (0-255)"},
    {"SifrovaneOtevreniEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba - Cíl šifrovaného otevření (0-255)"},
    {"ZmenaLEDEdit", "0", 0, "255", 255, "-1", "256",
     "Chyba Změna LED (max 3 hodnot 0 až 255 oddělených čárkami)"},
};

TEST_F(CteckaRFIDTest, EveryRangedFieldTakesItsEndsAndRefusesPastThem) {
  Open({Entry(kAddress)});
  ExpectRangeEnds(CteckaRFIDFields(), kRangeEnds);
}

TEST_F(CteckaRFIDTest, ChangeKeepsWhatTheControlsCannotShow) {
  TSeznamZarizeni entry = Entry(kAddress);
  auto& record = std::get<TCteckaRFID>(entry.DataZarizeni);
  // 0xFF00 holds bits without boxes, which must survive; 0x41 sets bits 0 and 6.
  record.Volby = 0xFF00 | 0x41;
  record.Nahrada = 36;
  record.ZmenaLED = {200, 1, 2};
  record.DefaultLED = 2;
  Open({entry});
  EXPECT_EQ(Text("NahradaCB"), "36");
  EXPECT_EQ(Text("DefaultLEDCB"), "02");
  EXPECT_EQ(Text("ZmenaLEDEdit"), "200,1,2");
  // Turning on the relay-change box (bit 1) and off the emergency box (bit 6) turns 0x41 into
  // 0x03.
  Find<QCheckBox>("ZmenaReleCB")->setChecked(true);
  Find<QCheckBox>("PovolitHavarieCB")->setChecked(false);

  Click("ZmenitButton");

  ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Record().Volby, 0xFF00 | 0x03);
  // Card type 36, LED 2 and LED order 200, none of them a plain list item, come back unchanged.
  EXPECT_EQ(Record().Nahrada, 36);
  EXPECT_EQ(Record().ZmenaLED, (std::array<std::uint8_t, 3>{200, 1, 2}));
  EXPECT_EQ(Record().DefaultLED, 2);

  // "Neznámý" stands for no card type: the entry's value stays.
  Find<QComboBox>("NahradaCB")->setCurrentIndex(16);
  Click("ZmenitButton");
  EXPECT_EQ(Record().Nahrada, 36);
  // Index 15 stands for card type 65, which replaces 36.
  Find<QComboBox>("NahradaCB")->setCurrentIndex(15);
  // 2.5 s is stored as 25 tenths.
  Find<QDoubleSpinBox>("CasReleEdit")->setValue(2.5);
  Click("ZmenitButton");
  EXPECT_EQ(Record().Nahrada, 65);
  EXPECT_EQ(Record().CasRele, 25);
}

TEST_F(CteckaRFIDTest, CodedListsShowTheKitsItems) {
  Open({Entry(kAddress)});
  ExpectKitLists({
      {"DefaultLEDCB", &kRfidLedList},
      {"NahradaCB", &kCardTypeList},
      {"ZpravaZJednotkyCB", &kMessageTypeList},
  });
}

// "Existuje" and "Přístup" are the kit's: each reaches the selected reader.
TEST_F(CteckaRFIDTest, TheKitsCommandsWorkOnTheSelectedReader) {
  // The unit at 44 is a reader interface, so "Existuje" reports its type; the RFID reader is at
  // 45.
  configurator->AddUnit(sim::MakeUnit(dtRozhraniCtecky, kAddress));
  auto reader = sim::MakeUnit(dtCteckaRFID, 45);
  configurator->AddUnit(reader);
  Open({Entry(kAddress), Entry(45)});
  ExpectExistSays("Zařízení není typ Čtečka RFID. DType=dtRozhraniCtecky");

  // Selecting the second entry aims "Přístup" at the reader at 45.
  Select(1);
  dialogs.Clear();
  dialogs.AnswerNext(ModalResult::mrYes);
  Click("PristupBtn");
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Zpřístupnit");
  // Access clears the reader's code table once and does not leave it in configuration mode.
  EXPECT_EQ(reader->CodeTableClears(), 1u);
  EXPECT_FALSE(reader->InConfigMode());
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// ---- The list write ------------------------------------------------------------------------

TEST_F(CteckaRFIDTest, ListWriteLogsInWithTheRecordsOwnPasswordFirst) {
  auto unit = Reader();
  TSeznamZarizeni entry = Entry(kAddress);
  auto& record = std::get<TCteckaRFID>(entry.DataZarizeni);
  // Only the record's own password matches the unit's; the entry's and the access password differ
  // from it.
  record.Heslo = "tajne";
  record.CasRele = 40;
  entry.Heslo = "jine";
  AccessPassword = "cizi";
  Open({entry});

  editor->WriteFromList(0);

  EXPECT_TRUE(OperationSucceeded) << ::testing::PrintToString(dialogs.Texts());
  // No refused answer shows the first login already used the record's password.
  EXPECT_EQ(unit->RefusedAnswers(), 0u);
  // The relay time 40 lands at EEPROM byte 3.
  EXPECT_EQ(unit->Memory().Read(MemorySpace::Eeprom, 3, 1), Bytes{40});
  EXPECT_EQ(unit->ClosingBlocks(), std::vector<std::uint32_t>{255});

  // A login given up fails the write, also when an earlier one succeeded.
  unit->SetLoginRefused(true);
  LoginDialog();
  // The next properties dialog is cancelled, which gives up the refused login.
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });
  editor->WriteFromList(0);
  EXPECT_TRUE(cancel.Seen());
  EXPECT_FALSE(OperationSucceeded);
  EXPECT_TRUE(form->isEnabled());
  EXPECT_FALSE(progress.Visible());
}

// ---- Files ---------------------------------------------------------------------------------

TEST_F(CteckaRFIDTest, SettingsFileRoundTripIsWrittenFresh) {
  testing_support::TempFolder folder("rfid");
  // A section the reader never writes; its absence afterwards shows the file is rewritten.
  const std::string path = folder.Write("a.Ctecka", "[Jine]\r\nKlic=1\r\n");
  TSeznamZarizeni entry = Entry(kAddress);
  auto& record = std::get<TCteckaRFID>(entry.DataZarizeni);
  record.Volby = 0x45;
  record.CasRele = 25;
  record.PeriodaCtecky = 30;
  record.ZpravaZJednotky = 32;
  record.Zarizeni = {12, 13, 0, 0, 0, 0, 0, 9};
  record.Prikaz = {8, 1, 2, 2, 2, 2, 2, 12};
  record.ZpravaOtevreni = {1, 2, 3, 6, 5, 6};
  record.OpenByteID = 10;
  record.ZmenaLED = {3, 2, 1};
  record.Heslo = "tajne";
  Open({entry});
  Type("IDEdit", "7");
  dialogs.AnswerNextFile(path);
  Click("SaveButton");

  const platform::TIniFile ini(path);
  EXPECT_FALSE(ini.SectionExists("Jine"));
  // Unlike the Quibo's file, this one carries the address.
  EXPECT_EQ(ini.ReadString("Konfigurace", "IDEdit", ""), "7");
  // Period 30 is saved tenfold as 300. The message type 32 is saved as "$20", the emergency box
  // from Volby bit 6 (0x45) as "1", and the relay time 25 as 2.5 s.
  EXPECT_EQ(ini.ReadString("Konfigurace", "PeriodaCteckyEdit", ""), "300");
  EXPECT_EQ(ini.ReadString("Konfigurace", "ZpravaZJednotkyCB", ""), "$20");
  EXPECT_EQ(ini.ReadString("Konfigurace", "PovolitHavarieCB", ""), "1");
  EXPECT_EQ(ini.ReadFloat("Konfigurace", "CasReleEdit", 0), 2.5);
  EXPECT_EQ(ini.ReadString("Otevírání", "PrikazCB1", ""), "cmdOpen");
  EXPECT_EQ(ini.ReadString("Otevírání", "PrikazCB8", ""), "12");
  EXPECT_EQ(ini.ReadString("Otevírání", "OpenByteIDEdit", ""), "0A");
  EXPECT_EQ(ini.ReadString("Otevírání", "ZpravaOtevreniEdit", ""), "010203060506");
  // 512 characters hold the 256-byte table.
  EXPECT_EQ(ini.ReadString("Ctecka", "CodeTable", "").size(), 512u);
  // The section sizes pin every saved key, so an added or lost control shows here.
  EXPECT_EQ(ini.ReadSection("Konfigurace").size(), 27u);
  EXPECT_EQ(ini.ReadSection("Otevírání").size(), 22u);

  editor->ShowRecord(NewCteckaRFID());
  Type("IDEdit", "1");
  // A new record's table differs, so the open must restore it.
  ASSERT_NE(editor->ShownCodeTable(), UnitTable());
  dialogs.AnswerNextFile(path);
  Click("OpenButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("IDEdit"), "7");
  EXPECT_EQ(editor->ShownCodeTable(), UnitTable());
  Type("IDEdit", "44");
  Click("ZmenitButton");
  ASSERT_TRUE(editor->ChangesAccepted) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Record(), record);
}

TEST_F(CteckaRFIDTest, AFileOfAnotherLayoutGivesOnlyItsMatchingKeys) {
  testing_support::TempFolder folder("rfid");
  // A file of another layout, in which only OznamovatEdit names a control here.
  const std::string path = folder.Write(
      "quibo.Ctecka", "[Konfigurace]\r\nOznamovatEdit=9\r\nCasZakmituEdit=50\r\nLEDCB=RGB\r\n");
  Open({Entry(kAddress)});
  Type("sndOpenEdit", "5");
  dialogs.AnswerNextFile(path);
  Click("OpenButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Text("OznamovatEdit"), "9");
  EXPECT_EQ(Text("sndOpenEdit"), "5");
  // The file has no IDEdit, so the address stays 44.
  EXPECT_EQ(Text("IDEdit"), "44");
  EXPECT_EQ(editor->ShownCodeTable(), UnitTable()) << "no table in the file";
}

TEST_F(CteckaRFIDTest, HelpOpensThePageOfTheActiveTab) {
  Open({Entry(kAddress)});
  dialogs.AnswerNext(ModalResult::mrOK);
  dialogs.AnswerNext(ModalResult::mrOK);
  Click("HelpButton");
  // The second press, on tab index 1, names that tab's page.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  Click("HelpButton");
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{"Není soubor s nápovědou:CteckaRFID/Konfigurace.html",
                                      "Není soubor s nápovědou:CteckaRFID/Otevírání.html"}));
}

// ---- The default scenario ------------------------------------------------------------------

using RfidDefaultScenarioTest = ReaderScenarioTest;

TEST_F(RfidDefaultScenarioTest, SearchReadsTheRfidReaderWithoutALoginDialog) {
  // Stops the test here if connecting failed inside the helper.
  ASSERT_NO_FATAL_FAILURE(ConnectScenario());
  TCteckaRFIDForm editor;
  // The global editor pointer is set for the search and cleared at the end.
  CteckaRFIDForm = &editor;
  SiteLogin();
  {
    // Only the PN512 reader at 42 asks.
    LoginDialogCanceller canceller;
    // The canceller lives only while the search runs.
    form->ProhledatBtn->click();
  }
  const auto found = std::find_if(UnitList.begin(), UnitList.end(),
                                  [](const TSeznamZarizeni& e) { return e.ID == 44; });
  ASSERT_NE(found, UnitList.end());
  const auto* record = std::get_if<TCteckaRFID>(&found->DataZarizeni);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Popis, "Vchod B");
  EXPECT_EQ(record->Zarizeni[0], 12);
  // The search fills the entry with the default password and the default table.
  EXPECT_EQ(found->Heslo, platform::DefaultPassword());
  EXPECT_EQ(found->CodeTable, DefaultCodeTable);
  CteckaRFIDForm = nullptr;
}

}  // namespace
