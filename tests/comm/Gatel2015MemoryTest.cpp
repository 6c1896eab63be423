/*
 * Tests how a Gatel 2015 unit's card list and record memory are packed, decoded, written and read.
 * The layout tests call the packing and decoding functions directly on 32-byte records. The other
 * tests use the Gatel2015Rig's simulated unit: Use picks USB, Bluetooth or the configurator, and
 * the test then reads or writes and checks what the unit received, which dialogs were scripted and
 * shown, and where the progress bars stood. Faults are set on the simulated unit at a chosen
 * request number to drive the retry, login and Stop paths. CardMemoryTest saves the global code
 * table and session key in SetUp and restores them in TearDown, because Encipher overwrites both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Gatel2015Rig.h"
#include "LinkFixture.h"
#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Gatel2015Memory.h"
#include "comm/Link.h"
#include "comm/UnitMemory.h"
#include "data/UnitTexts.h"
#include "sim/SimBluetooth.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "sim/SimMemory.h"
#include "support/RecordingProgress.h"

namespace comm_test {
namespace {

using platform::ModalResult;
using platform::MsgKind;
using sim::SimGatel2015;
using MemoryFault = sim::SimUnit::MemoryFault;
using LinkFault = sim::SimGatel2015::LinkFault;
using testing_support::ProgressCall;

// Unit-list index of the rig's unit; SetUp's type lookup answers 50 only for this index, and
// `entry` uses it.
constexpr std::int32_t kEntryIndex = 0;
// Access level 3, used as the status a login returns and, in Encipher, combined with
// kCardReadEnciphered.
constexpr std::int32_t kLevel3 = 3;

// Fills a 32-byte record with `fill` and copies `head` over its start; `head` must be at most 32
// bytes long, since std::copy does not check the bound.
Record2015 RecordOf(const Bytes& head, std::uint8_t fill = 0xFF) {
  Record2015 record;
  record.fill(fill);
  std::copy(head.begin(), head.end(), record.begin());
  return record;
}

Bytes BytesOf(const Record2015& record) {
  return Bytes(record.begin(), record.end());
}

// Sets only the listed fields, so Volba1 and Volba2 keep TKarta's defaults; the layout test sets
// them itself where a record carries options.
TKarta Card(std::int32_t role, std::int32_t type, std::int32_t from, std::int32_t to,
            std::uint8_t days, std::string id, std::string name) {
  TKarta card;
  card.Role = role;
  card.TypKarty = type;
  card.PlatnostOd = from;
  card.PlatnostDo = to;
  card.Dny = days;
  card.ID = std::move(id);
  card.Jmeno = std::move(name);
  return card;
}

// Cards as a unit reads them back: upper-case IDs, option bytes 0.
std::vector<TKarta> SampleCards() {
  // Type 1 with a 4-byte ID, raw Wiegand type 52, type 32 with a 5-byte ID and no name, and type 2
  // with a 7-byte ID, an open end time and a name that fills all 16 name bytes.
  return {
      Card(9, 1, 480, 1020, 0x1F, "21436587", "Jana Nováková"),
      Card(1, 52, 0, 1440, 0x7F, "ABCDEF01", "Sklad"),
      Card(0, 32, 0, 1440, 0x41, "0A1B2C3D4E", ""),
      Card(7, 2, 5, kTimeLeftOpen, 0x00, "04A1B2C3D4E5F6", "Abcdefghijklmnop"),
  };
}

// Concatenates the packed records in list order. This is the image WriteCards puts at
// kCardsStart2015, and the one the round trip compares against.
Bytes CardImage(const std::vector<TKarta>& cards) {
  Bytes image;
  for (const TKarta& card : cards) {
    const Record2015 record = PackCard2015(card);
    image.insert(image.end(), record.begin(), record.end());
  }
  return image;
}

// An event record with its BCD time 5.3.2024 9:07:30 and the given bytes from 8 on.
Record2015 Event(std::uint8_t type, std::uint8_t reader, const Bytes& from8) {
  Record2015 record;
  record.fill(0xFF);
  const Bytes head = {type, reader, 0x24, 0x03, 0x05, 0x09, 0x07, 0x30};
  std::copy(head.begin(), head.end(), record.begin());
  // `from8` lands at byte 8 and must stay within the 24 bytes up to byte 31; the data record in
  // the tests uses all 24.
  std::copy(from8.begin(), from8.end(), record.begin() + 8);
  return record;
}

// The rig's unit as unit-list entry 0.
class CardMemoryTest : public ::testing::Test, public Gatel2015Rig {
 protected:
  // The lookup reports type 50 for entry 0 and -1 for any other index. The saved globals let
  // TearDown undo Encipher for the tests that follow.
  void SetUp() override {
    SetUnitTypeLookup([](std::int32_t index) { return index == kEntryIndex ? 50 : -1; });
    savedTable = CurrentCodeTable;
    savedKey = SessionKey;
  }
  void TearDown() override {
    CurrentCodeTable = savedTable;
    SessionKey = savedKey;
  }

  // The card writer's transfer on the route in use.
  void WriteCards(const Bytes& image) {
    const auto size = static_cast<std::int32_t>(image.size());
    // The configurator route writes through WriteUnitFlash, the direct routes through
    // WriteUnitMemory. Both must report every byte written. An ASSERT here ends only this helper,
    // so the test goes on to its own checks.
    if (route_ == Route::Configurator) {
      ASSERT_EQ(WriteUnitFlash(kUnitAddress, kUnitAddress, kCardsStart2015, image, size), size);
    } else {
      ASSERT_EQ(WriteUnitMemory(kUnitAddress, size, kCardsStart2015, 0, size, image), size);
    }
  }

  // The cards read on the route in use; the configurator read counts its cards.
  std::int32_t ReadCards(std::int32_t count, std::vector<TKarta>& cards) {
    // ReadCardsViaConfigurator's result is not used; its count is taken as how much `cards` grew,
    // which still holds when the list already had entries.
    if (route_ != Route::Configurator) return ReadCards2015(entry, count, cards);
    const std::size_t before = cards.size();
    ReadCardsViaConfigurator(entry, count, cards, access);
    return static_cast<std::int32_t>(cards.size() - before);
  }

  // The unit's answers deciphered with the session key, as after a login that
  // made the exchange enciphered.
  void Encipher() {
    CodeTableArray table;
    // Worked values: i=0 gives 3, i=1 gives 10, and i=37 gives 262, which wraps to 6 in a byte.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const SessionKeyArray key{0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x22, 0xF8, 0x6B};
    // The program's globals and the simulated unit get the same table and key, so the unit's
    // enciphered answers decipher on the program's side.
    CurrentCodeTable = table;
    SessionKey = key;
    unit->SetCodeTable(table);
    unit->SetSessionKey(key);
    unit->SetEncipheredSession(true);
    access.accessStatus = kCardReadEnciphered | kLevel3;
  }

  // Memory requests the unit took with `command` since the start.
  std::size_t Requests(std::uint8_t command) const {
    // Counts packets the unit received since the rig was built, keeping only command packets long
    // enough to hold a command byte. A test that reads twice therefore sees both reads in the
    // count.
    std::size_t n = 0;
    for (const auto& packet : unit->Received()) {
      if (packet.size() > kPktCommand && packet[kPktType] == kPtCommand &&
          packet[kPktCommand] == command) {
        ++n;
      }
    }
    return n;
  }

  Gatel2015Entry entry{kEntryIndex, kUnitAddress, kBtAddressText};
  // Level 3, stopOnError off and no login callback; the configurator tests set stopOnError and
  // obtainAccess themselves.
  CardReadAccess access{kLevel3, false, nullptr};
  CodeTableArray savedTable{};
  SessionKeyArray savedKey{};
};

// --- the record layouts ---

TEST(CardRecordLayout, CardRecordsDecodeIntoEveryField) {
  std::vector<TKarta> cards;
  // Byte 0 is the role, byte 1 the days, bytes 2–3 hold 0x01E0 = 480 and bytes 4–5 hold 0x03FC =
  // 1020, both low byte first. Byte 6 is card type 1, which takes 4 ID bytes from byte 7; the
  // options sit at bytes 14–15 and the name starts at 16. The 0x0D after "Eva" ends the name.
  AddCardFromBytes(cards, RecordOf({9,    0x41, 0xE0, 0x01, 0xFC, 0x03, 1,   0x21, 0x43, 0x65, 0x87,
                                    0xFF, 0xFF, 0xFF, 0x12, 0x34, 'E',  'v', 'a',  0x0D, 'X'}));
  // 0xFFFE in bytes 4–5 is the open end time. The two bytes between 'P' and 'i' decode to the
  // single character that the expected name "Při" shows.
  AddCardFromBytes(cards, RecordOf({5,    0, 0, 0, 0xFE, 0xFF, 52,  0xAB, 0xCD, 0xEF,
                                    0x01, 0, 0, 0, 0,    0,    'P', 0xC5, 0x99, 'i'}));
  ASSERT_EQ(cards.size(), 2u);

  TKarta first = Card(9, 1, 480, 1020, 0x41, "21436587", "Eva");
  first.Volba1 = 0x12;
  first.Volba2 = 0x34;
  EXPECT_EQ(cards[0], first) << "the name ends at the first byte below 32";
  EXPECT_EQ(cards[1], Card(5, 52, 0, kTimeLeftOpen, 0, "ABCDEF01", "Při"))
      << "a raw Wiegand card of type 52 has 4 ID bytes; 0xFFFE is a time left open";
  EXPECT_EQ(CardTypeName(cards[1].TypKarty), "WiegandRaw");

  std::vector<TKarta> full;
  // The name fills bytes 16–31, so the decoder must stop at the record's end rather than at an end
  // byte.
  AddCardFromBytes(full, RecordOf({0,   0,   0,   0,   0,   0,   1,   1,   2,   3,   4,
                                   5,   6,   7,   0,   0,   'A', 'B', 'C', 'D', 'E', 'F',
                                   'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}));
  EXPECT_EQ(full.at(0).Jmeno, "ABCDEFGHIJKLMNOP") << "a name of 16 characters has no end byte";
}

TEST(CardRecordLayout, PackCardWritesTheCardWritersLayout) {
  struct Case {
    const char* name;
    TKarta card;
    Bytes expected;
  };
  // Worked: "21436587" packs to 21 43 65 87 and the unused ID bytes stay 0xFF. Card type 48 with
  // 10 digits is written as 53, which is 48 plus its 5 ID bytes. Role 0x109 keeps its low byte 9,
  // and 1440 is 0x05A0. The pair "1G" is not hex and gives 0, while the lone "3" becomes 0x3F. 'š'
  // would take bytes 16 and 17 of the name field, so it is dropped and byte 31 stays 0xFF.
  const Case cases[] = {
      {"every field",
       Card(9, 1, 480, 1020, 0x41, "21436587", "Eva"),
       {9,    0x41, 0xE0, 0x01, 0xFC, 0x03, 1,    0x21, 0x43, 0x65, 0x87,
        0xFF, 0xFF, 0xFF, 0,    0,    'E',  'v',  'a',  0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"raw Wiegand of 10 digits, open times, lower-case ID",
       Card(0, 48, kTimeLeftOpen, kTimeLeftOpen, 0x7F, "0a1b2c3d4e", ""),
       {0,    0x7F, 0xFE, 0xFF, 0xFE, 0xFF, 53,   0x0A, 0x1B, 0x2C, 0x3D,
        0x4E, 0xFF, 0xFF, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"ID of 16 digits cut to 14, long name cut to 16 bytes, role's low byte",
       Card(0x109, 2, 0, 1440, 1, "0102030405060708", "ABCDEFGHIJKLMNOPQR"),
       {9,   1,   0,   0,   0xA0, 0x05, 2,   1,   2,   3,   4,   5,   6,   7,   0,   0,
        'A', 'B', 'C', 'D', 'E',  'F',  'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}},
      {"no character split at the 16th byte, odd ID and a bad digit pair",
       Card(1, 10, 0, 0, 0, "1G3", "ABCDEFGHIJKLMNOš"),
       {1,   0,   0,   0,   0,   0,   10,  0,   0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,   0,
        'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',  'J',  'K',  'L',  'M',  'N',  'O', 0xFF}},
  };
  for (const Case& c : cases) {
    EXPECT_BYTES(c.expected, BytesOf(PackCard2015(c.card))) << c.name;
  }
}

TEST(CardRecordLayout, EventRecordsTakeIdAndNameByTheirType) {
  struct Case {
    const char* name;
    Record2015 record;
    std::int32_t cardType;
    std::string id;
    std::string text;
  };
  const Bytes nameAt16 = {'N', 'o', 'v', 'a', 'k', 0x00};
  // Pads `from8` with 0xEE up to record byte `at`, then appends `extra`. For example, 5 ID bytes
  // at 8–12 leave 13–15 as 0xEE and the name starts at 16. The 0xEE bytes must appear in neither
  // the ID nor the name.
  auto with = [](Bytes from8, std::size_t at, const Bytes& extra) {
    from8.resize(at - 8, 0xEE);
    from8.insert(from8.end(), extra.begin(), extra.end());
    return from8;
  };
  // Length 30 at byte 8, then bytes 9–31 each holding its own position: 23 bytes in all.
  Bytes data = {30};
  for (std::uint8_t i = 9; i < 32; ++i) data.push_back(i);
  // The expected card type is byte 8 in each case, even where byte 8 is the first ID byte (start,
  // USB, crash) or the data length.
  const Case cases[] = {
      {"access, MiFare 1k: 4 ID bytes, name from 16",
       Event(9, 2, with({1, 0x21, 0x43, 0x65, 0x87}, 16, nameAt16)), 1, "21436587", "Novak"},
      {"RFID: 5 ID bytes", Event(0, 1, with({32, 1, 2, 3, 4, 5}, 16, {'A'})), 32, "0102030405",
       "A"},
      {"iButton: 6 ID bytes", Event(0, 1, {64, 1, 2, 3, 4, 5, 6}), 64, "010203040506", ""},
      {"unknown card type: no ID", Event(0, 1, {99, 1, 2, 3}), 99, "", ""},
      {"start: 5 bytes from byte 8", Event(4, 0, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5}), 0xA1,
       "A1A2A3A4A5", ""},
      {"USB: 1 byte from 8, name from 18",
       Event(11, 0, with({0x42, 1, 2}, 18, {'P', 'C', ' ', 'x'})), 0x42, "42", "PC x"},
      {"crash: 2 bytes from 8, name from 18, at most 14",
       Event(19, 0,
             with({0x12, 0x34}, 18,
                  {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd'})),
       0x12, "1234", "0123456789abcd"},
      {"raw Wiegand record type 50: 2 bytes from 9", Event(50, 0, {0, 0xBE, 0xEF, 0x99}), 0, "BEEF",
       ""},
      {"data of length 30: hex of 23 bytes", Event(17, 0, data), 30, "",
       "090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"},
      {"data of length 4: its ID follows byte 8 as a card type",
       Event(17, 0, {4, 0xAB, 0xCD, 0xEF, 0x01}), 4, "ABCDEF01", "ABCDEF01"},
      {"text: characters from byte 8", Event(18, 0, {'D', 'v', 'e', 0xC5, 0x99, 'e', 0x1F}), 'D',
       "", "Dveře"},
  };
  // Each record decodes into exactly one entry; type and reader are copied from bytes 0 and 1.
  for (const Case& c : cases) {
    std::vector<TPristup> records;
    AddRecordFromBytes(records, c.record);
    ASSERT_EQ(records.size(), 1u) << c.name;
    const TPristup& r = records[0];
    EXPECT_EQ(r.TypZaznamu, c.record[0]) << c.name;
    EXPECT_EQ(r.Ctecka, c.record[1]) << c.name;
    EXPECT_EQ(r.TypKarty, c.cardType) << c.name;
    EXPECT_EQ(r.ID, c.id) << c.name;
    EXPECT_EQ(r.Jmeno, c.text) << c.name;
    // The 30 seconds do not appear: the formatted time stops at minutes.
    EXPECT_EQ(FormatRecordTime(r.Cas), "5.3.2024 9:07") << c.name;
  }
}

// Record types 48 to 63 carry a raw Wiegand ID of type - 48 bytes from byte
// 9, whatever the card type says; the types either side follow the card
// type (here MiFare 1k, 4 bytes).
TEST(CardRecordLayout, RawWiegandRecordTypesRunFrom48To63) {
  // Byte 8 is card type 1, a 4-byte MiFare 1k, followed by 15 bytes 0x11–0xFF at bytes 9–23.
  const Bytes from8 = {1,    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                       0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  // Type 47 and 64 follow the card type and give 4 bytes. Type 48 gives 48-48 = 0 bytes, and 63
  // gives 15, which is every byte `from8` supplies after byte 8.
  const std::pair<std::uint8_t, std::string> cases[] = {
      {47, "11223344"},
      {48, ""},
      {63, "112233445566778899AABBCCDDEEFF"},
      {64, "11223344"},
  };
  for (const auto& [type, id] : cases) {
    std::vector<TPristup> records;
    AddRecordFromBytes(records, Event(type, 0, from8));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ID, id) << int(type);
  }
}

// A data record shows as many bytes as its byte 8 says, 23 at most: all
// that follow byte 8.
TEST(CardRecordLayout, DataRecordsShowUpTo23Bytes) {
  const std::string all = "090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
  // A length of 24 still shows 23 bytes, the most that fit between byte 9 and the record's end.
  const std::pair<std::uint8_t, std::string> cases[] = {{0, ""}, {1, "09"}, {23, all}, {24, all}};
  for (const auto& [length, text] : cases) {
    Bytes from8 = {length};
    for (std::uint8_t b = 9; b < 32; ++b) from8.push_back(b);
    std::vector<TPristup> records;
    AddRecordFromBytes(records, Event(17, 0, from8));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Jmeno, text) << int(length);
  }
}

TEST(CardRecordLayout, AnImpossibleDateGivesZero) {
  std::vector<TPristup> records;
  Record2015 record = Event(9, 1, {1, 1, 2, 3, 4});
  record[3] = 0x13;  // month 13
  AddRecordFromBytes(records, record);
  EXPECT_EQ(records.at(0).Cas, 0.0);
  EXPECT_EQ(records.at(0).ID, "01020304") << "the rest of the record still counts";
}

TEST(CardRecordLayout, RecordCountFollowsTheMemorySizeCode) {
  // Codes 0 to 3 double the count from 2048; any other code, including a negative one, gives 2048.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 2048}, {1, 4096}, {2, 8192}, {3, 16384}, {4, 2048}, {7, 2048}, {-1, 2048}};
  for (const auto& [code, count] : cases) EXPECT_EQ(RecordCount2015(code), count) << code;
}

// --- the card list on every route ---

class CardListRouteTest : public CardMemoryTest, public ::testing::WithParamInterface<Route> {};

// Writes the image, checks it byte for byte in the simulated unit's cards, then reads it back into
// a list that already holds one card.
TEST_P(CardListRouteTest, CardsWrittenReadBackByteForByte) {
  Use(GetParam());
  const std::vector<TKarta> cards = SampleCards();
  const Bytes image = CardImage(cards);
  WriteCards(image);

  Bytes stored;
  for (const auto& card : unit->Cards()) stored.insert(stored.end(), card.begin(), card.end());
  EXPECT_BYTES(image, stored);

  std::vector<TKarta> read = {Card(0, 1, 0, 0, 0, "00", "kept")};
  EXPECT_EQ(ReadCards(100, read), 4) << "the end mark ends the list";
  ASSERT_EQ(read.size(), 5u) << "cards are appended";
  EXPECT_EQ(std::vector<TKarta>(read.begin() + 1, read.end()), cards);
  // The fifth request reads the end mark, which stops the read well before the count of 100.
  EXPECT_EQ(Requests(kCmdReadMemory), 5u) << "four cards and the end mark";
  EXPECT_BYTES(image, CardImage(std::vector<TKarta>(read.begin() + 1, read.end())));
}

TEST_P(CardListRouteTest, AnEmptyListReadsNothing) {
  Use(GetParam());
  // With no cards, the single request reads the end mark.
  ASSERT_TRUE(unit->SetCards({}));
  std::vector<TKarta> read;
  EXPECT_EQ(ReadCards(10, read), 0);
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(Requests(kCmdReadMemory), 1u);
}

TEST_P(CardListRouteTest, TheCountLimitsTheRead) {
  Use(GetParam());
  std::vector<Record2015> cards;
  for (const TKarta& card : SampleCards()) cards.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(cards));
  std::vector<TKarta> read;
  // The count ends the read after two cards, without a request for the third. A count of 0 or
  // below reads nothing and appends nothing.
  EXPECT_EQ(ReadCards(2, read), 2);
  const std::vector<TKarta> all = SampleCards();
  EXPECT_EQ(read, std::vector<TKarta>(all.begin(), all.begin() + 2));
  EXPECT_EQ(Requests(kCmdReadMemory), 2u);
  EXPECT_EQ(ReadCards(0, read), 0);
  EXPECT_EQ(ReadCards(-4, read), 0);
  EXPECT_EQ(read.size(), 2u);
}

// Every card-list test runs once per route, named by Route's operator<<.
INSTANTIATE_TEST_SUITE_P(Routes, CardListRouteTest,
                         ::testing::Values(Route::Usb, Route::Bluetooth, Route::Configurator),
                         ::testing::PrintToStringParamName());

TEST_F(CardMemoryTest, AFullListHasNoEndMark) {
  const std::size_t capacity = unit->CardCapacity();
  // The full list has 2016 cards. The read stops on the count: capacity requests, none of them for
  // an end mark, and no dialog.
  ASSERT_EQ(capacity, 2016u);
  std::vector<Record2015> cards;
  for (std::size_t i = 0; i < capacity; ++i) {
    cards.push_back(PackCard2015(
        Card(0, 1, 0, 1440, 0x7F, "0000070" + std::to_string(i % 10), "C" + std::to_string(i))));
  }
  ASSERT_TRUE(unit->SetCards(cards));
  Use(Route::Usb);
  std::vector<TKarta> read;
  EXPECT_EQ(ReadCards2015(entry, static_cast<std::int32_t>(capacity), read),
            static_cast<std::int32_t>(capacity));
  ASSERT_EQ(read.size(), capacity);
  EXPECT_EQ(read.back().Jmeno, "C2015");
  EXPECT_EQ(Requests(kCmdReadMemory), capacity);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// The cards are stored before Encipher, so only the configurator's answers are enciphered; the
// read must decipher them with the shared key.
TEST_F(CardMemoryTest, EncipheredConfiguratorReadsAreDeciphered) {
  Use(Route::Configurator);
  const std::vector<TKarta> cards = SampleCards();
  std::vector<Record2015> records;
  for (const TKarta& card : cards) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  Encipher();
  std::vector<TKarta> read;
  ReadCardsViaConfigurator(entry, 50, read, access);
  EXPECT_EQ(read, cards);
}

// --- failures and the user's answers ---

TEST_F(CardMemoryTest, AFailedCardReadAsksAndNoGivesMinusThreeKeepingTheCards) {
  Use(Route::Usb);
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  // The fault hits the third memory request from now, which is the third card, so two cards are
  // read before the dialog.
  unit->SetMemoryFault(MemoryFault::DropBlock, unit->MemoryRequests() + 3);
  dialogs.AnswerNext(ModalResult::mrNo);
  std::vector<TKarta> read;
  EXPECT_EQ(ReadCards2015(entry, 10, read), kReadCardsStopped);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Chyba při čtení dat. Pokračovat?");
  EXPECT_EQ(dialogs.Boxes()[0].kind, MsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
  EXPECT_EQ(read.size(), 2u);
}

// The dropped third card is asked for again after Yes. Gauge1 goes back to 2 for the repeat,
// giving 0,1,2,2,3,4, and its maximum is the requested count of 10, not the 4 cards found.
TEST_F(CardMemoryTest, YesRepeatsTheSameCardAndResetsTheBar) {
  Use(Route::Usb);
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  unit->SetMemoryFault(MemoryFault::DropBlock, unit->MemoryRequests() + 3);
  dialogs.AnswerNext(ModalResult::mrYes);
  std::vector<TKarta> read;
  EXPECT_EQ(ReadCards2015(entry, 10, read), 4);
  EXPECT_EQ(read, SampleCards());
  EXPECT_EQ(Requests(kCmdReadMemory), 6u) << "4 cards, one repeated, the end mark";
  EXPECT_EQ(progress.Positions(ProgressBar::Gauge1), (std::vector<std::int32_t>{0, 1, 2, 2, 3, 4}));
  EXPECT_EQ(progress.Max(ProgressBar::Gauge1), 10);
}

TEST_F(CardMemoryTest, ADamagedAnswerIsAFailedRead) {
  Use(Route::Usb);
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  // Each fault hits the second card. With Yes the card is read again, so the list is whole and the
  // only dialog is the read-failed text. The fault is placed relative to the unit's growing
  // request count.
  for (const MemoryFault fault : {MemoryFault::ShortAnswer, MemoryFault::BadCount}) {
    dialogs.Clear();
    unit->SetMemoryFault(fault, unit->MemoryRequests() + 2);
    dialogs.AnswerNext(ModalResult::mrYes);
    std::vector<TKarta> read;
    EXPECT_EQ(ReadCards2015(entry, 10, read), 4);
    EXPECT_EQ(read, SampleCards()) << "nothing taken from the damaged answer";
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCardReadFailed});
  }
}

// The first read leaves one card in `read`; the second read appends four more after one reconnect.
TEST_F(CardMemoryTest, BluetoothOpensTheLinkAgainAfterADrop) {
  Use(Route::Bluetooth);
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  const std::uint32_t connects = bt->ConnectAttempts();
  std::vector<TKarta> read;
  ASSERT_EQ(ReadCards2015(entry, 1, read), 1);
  unit->SetLinkFault(LinkFault::DropConnection);
  dialogs.AnswerNext(ModalResult::mrYes);
  EXPECT_EQ(ReadCards2015(entry, 10, read), 4);
  EXPECT_EQ(bt->ConnectAttempts(), connects + 1);
  EXPECT_TRUE(BTLink().IsConnected());
  EXPECT_EQ(read.size(), 5u);
}

TEST_F(CardMemoryTest, ConfiguratorGivesUpAfterFiveTriesUnlessStopOnErrorLogsInAgain) {
  Use(Route::Configurator);
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  // A fault spanning every try at both retry levels keeps card 2 unreadable for the whole pass.
  constexpr unsigned kAllTries = kCardReadTries * kMemoryTries;

  // Card 2 fails every try: without "Stop při chybě" the reading ends.
  unit->SetMemoryFault(MemoryFault::DropBlock, unit->MemoryRequests() + 2, kAllTries);
  std::vector<TKarta> read;
  ReadCardsViaConfigurator(entry, 10, read, access);
  EXPECT_EQ(read.size(), 1u);
  EXPECT_TRUE(dialogs.Boxes().empty());

  // With it, a new login for level 3 and the same card again. A read that
  // kept failing after each login would ask for logins for good: past a few
  // the login fails and Stop is pressed, which ends it.
  int logins = 0;
  // Builds a login callback that counts logins and returns `status`. Past three logins it fails
  // the test, presses Stop and returns 0, so a read that keeps retrying still ends.
  const auto login = [&](std::int32_t status) {
    return [&logins, status, this] {
      if (++logins > 3) {
        ADD_FAILURE() << "the read keeps logging in";
        progress.Stop();
        return 0;
      }
      return status;
    };
  };
  // After one login at level 3 the fault's tries are used up, so the repeated card 2 reads and all
  // four cards arrive.
  access.stopOnError = true;
  access.obtainAccess = login(kLevel3);
  unit->SetMemoryFault(MemoryFault::DropBlock, unit->MemoryRequests() + 2, kAllTries);
  read.clear();
  ReadCardsViaConfigurator(entry, 10, read, access);
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(read, SampleCards());

  // A login below level 3 ends it.
  access.obtainAccess = login(0x80 | 2);
  unit->SetMemoryFault(MemoryFault::DropBlock, unit->MemoryRequests() + 2, kAllTries);
  read.clear();
  ReadCardsViaConfigurator(entry, 10, read, access);
  EXPECT_EQ(logins, 2);
  EXPECT_EQ(read.size(), 1u);
}

TEST_F(CardMemoryTest, StopEndsTheConfiguratorsRetriesAfterALogin) {
  Use(Route::Configurator);
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  // The unit stops answering from the next request, so no card is ever read. The second login
  // presses Stop, and the read ends with exactly two logins.
  unit->SetMemoryFault(MemoryFault::StopAnswering, unit->MemoryRequests() + 1);
  int logins = 0;
  access.stopOnError = true;
  access.obtainAccess = [&] {
    if (++logins == 2) progress.Stop();
    return kLevel3;
  };
  std::vector<TKarta> read;
  ReadCardsViaConfigurator(entry, 10, read, access);
  EXPECT_EQ(logins, 2);
  EXPECT_TRUE(read.empty());
}

// --- the record memory ---

class RecordRouteTest : public CardMemoryTest, public ::testing::WithParamInterface<Route> {
 protected:
  // Record reads need an open unit: OpenUnit must give 0 before each route test.
  void SetUp() override {
    CardMemoryTest::SetUp();
    Use(GetParam());
    ASSERT_EQ(OpenUnit(kUnitAddress), 0) << "the caller's access";
  }
};

// Records sit at the first, sixth and last of the 2048 slots for code 0. Every slot costs one
// request and one progress step, and the three placeholder entries must be gone from the result.
TEST_P(RecordRouteTest, TheWholeMemoryIsReadAndEmptyRecordsLeftOut) {
  const Record2015 first = Event(9, 2, {1, 0x21, 0x43, 0x65, 0x87});
  const Record2015 middle = Event(18, 0, {'A', 'h', 'o', 'j', 0});
  const Record2015 last = Event(11, 1, {0x42});
  ASSERT_TRUE(unit->SetRecord(0, first));
  ASSERT_TRUE(unit->SetRecord(5, middle));
  ASSERT_TRUE(unit->SetRecord(2047, last));

  std::vector<TPristup> records(3);
  ReadRecords2015(entry, 0, records);
  std::vector<TPristup> expected;
  for (const Record2015& r : {first, middle, last}) AddRecordFromBytes(expected, r);
  EXPECT_EQ(records, expected) << "the list was emptied first";
  EXPECT_EQ(records[1].Jmeno, "Ahoj");
  EXPECT_EQ(Requests(kBusCmdReadRecords), 2048u);
  EXPECT_EQ(progress.Max(ProgressBar::Gauge1), 2048);
  EXPECT_EQ(progress.Position(ProgressBar::Gauge1), 2048);
}

// The record tests run only on USB and Bluetooth.
INSTANTIATE_TEST_SUITE_P(Routes, RecordRouteTest, ::testing::Values(Route::Usb, Route::Bluetooth),
                         ::testing::PrintToStringParamName());

TEST_F(CardMemoryTest, TheMemorySizeCodeSetsTheRecordsRead) {
  Use(Route::Usb);
  ASSERT_EQ(OpenUnit(kUnitAddress), 0);
  // Code 1 gives 4096 slots, so record 4095 is the last slot read. Code 7 reads 2048 slots and
  // never reaches 4095.
  unit->SetRecordMemory(1);
  ASSERT_TRUE(unit->SetRecord(4095, Event(4, 0, {1, 2, 3, 4, 5})));
  std::vector<TPristup> records;
  ReadRecords2015(entry, 1, records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ID, "0102030405");
  EXPECT_EQ(Requests(kBusCmdReadRecords), 4096u);

  records.clear();
  ReadRecords2015(entry, 7, records);
  EXPECT_EQ(Requests(kBusCmdReadRecords), 4096u + 2048u) << "an unknown code reads 2048";
  EXPECT_TRUE(records.empty());
}

TEST_F(CardMemoryTest, AFailedRecordReadNamesTheByteAddress) {
  Use(Route::Usb);
  ASSERT_EQ(OpenUnit(kUnitAddress), 0);
  // Each record carries card type 1 and ID bytes 0,0,0,i, so record i decodes to "000000" followed
  // by i in hex.
  for (std::size_t i = 0; i < 200; ++i) {
    ASSERT_TRUE(unit->SetRecord(i, Event(0, 1, {1, 0, 0, 0, static_cast<std::uint8_t>(i)})));
  }
  const unsigned before = unit->MemoryRequests();
  // The 101st request is record 100, at byte address 100 × 32 = 3200, which the dialog names.
  unit->SetMemoryFault(MemoryFault::DropBlock, before + 101);
  dialogs.AnswerNext(ModalResult::mrNo);
  std::vector<TPristup> records;
  ReadRecords2015(entry, 0, records);
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Chyba při čtení na adrese 3200. Pokračovat?"});
  EXPECT_EQ(dialogs.Boxes().at(0).kind, MsgKind::Warning);
  EXPECT_EQ(records.size(), 100u) << "the records read so far stay";

  // Yes: the same record again, a damaged answer counting as a failed read.
  dialogs.Clear();
  // The second read empties the list first, so exactly 200 records afterwards shows the list was
  // emptied and the record at 3200 was read again after Yes.
  unit->SetMemoryFault(MemoryFault::ShortAnswer, unit->MemoryRequests() + 101);
  dialogs.AnswerNext(ModalResult::mrYes);
  ReadRecords2015(entry, 0, records);
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Chyba při čtení na adrese 3200. Pokračovat?"});
  ASSERT_EQ(records.size(), 200u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(records[i].ID, "000000" + Hex({static_cast<std::uint8_t>(i)}).substr(0, 2)) << i;
  }
}

TEST_F(CardMemoryTest, BluetoothRecordReadRevivesTheLink) {
  Use(Route::Bluetooth);
  ASSERT_EQ(OpenUnit(kUnitAddress), 0);
  ASSERT_TRUE(unit->SetRecord(10, Event(9, 1, {1, 1, 2, 3, 4})));
  const std::uint32_t connects = bt->ConnectAttempts();
  // The unit hangs up instead of answering the first record.
  unit->SetLinkFault(LinkFault::DropConnection);
  dialogs.AnswerNext(ModalResult::mrYes);
  std::vector<TPristup> records;
  ReadRecords2015(entry, 0, records);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při čtení na adrese 0. Pokračovat?"});
  EXPECT_EQ(bt->ConnectAttempts(), connects + 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ID, "01020304");
}

// --- progress and Stop ---

TEST_F(CardMemoryTest, TheSecondBarIsUsedWhenShownAndStopEndsTheCardRead) {
  Use(Route::Usb);
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  // With Gauge2 shown, the card read uses it with the count 30 as its maximum and leaves Gauge1
  // untouched. Stop at position 2 ends the read after two cards and two requests.
  progress.SetBarVisible(ProgressBar::Gauge2, true);
  progress.Clear();
  progress.StopAtPosition(2);
  std::vector<TKarta> read;
  // A stopped read is no whole list, whatever it read so far.
  EXPECT_EQ(ReadCards2015(entry, 30, read), kReadCardsStopped);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(progress.Max(ProgressBar::Gauge2), 30);
  EXPECT_EQ(progress.Positions(ProgressBar::Gauge2), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_TRUE(progress.Positions(ProgressBar::Gauge1).empty());
  EXPECT_EQ(Requests(kCmdReadMemory), 2u);
}

TEST_F(CardMemoryTest, StopEndsTheRecordAndConfiguratorReads) {
  Use(Route::Usb);
  ASSERT_EQ(OpenUnit(kUnitAddress), 0);
  for (std::size_t i = 0; i < 20; ++i) ASSERT_TRUE(unit->SetRecord(i, Event(4, 0, {1, 2, 3, 4})));
  // The record read stops after 10 records and 10 requests. CloseLink, Show and Clear reset the
  // link and bars for the configurator read, which then stops at 3 cards.
  progress.StopAtPosition(10);
  std::vector<TPristup> events;
  ReadRecords2015(entry, 0, events);
  EXPECT_EQ(events.size(), 10u);
  EXPECT_EQ(Requests(kBusCmdReadRecords), 10u);
  CloseLink();

  Use(Route::Configurator);
  progress.Show();
  progress.Clear();
  std::vector<Record2015> records;
  for (const TKarta& card : SampleCards()) records.push_back(PackCard2015(card));
  ASSERT_TRUE(unit->SetCards(records));
  progress.StopAtPosition(3);
  std::vector<TKarta> read;
  ReadCardsViaConfigurator(entry, 30, read, access);
  EXPECT_EQ(read.size(), 3u);
  EXPECT_EQ(progress.Positions(ProgressBar::Gauge1), (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(CardMemoryTest, TheMessageQueueRunsDuringALongRead) {
  Use(Route::Usb);
  ASSERT_EQ(OpenUnit(kUnitAddress), 0);
  // A full 2048-record read must pump the virtual clock's message queue at least once.
  const unsigned before = clock->PumpCount();
  std::vector<TPristup> events;
  ReadRecords2015(entry, 0, events);
  EXPECT_GT(clock->PumpCount(), before);
}

}  // namespace
}  // namespace comm_test
