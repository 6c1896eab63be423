/*
 * Checks the card file format and the row helpers behind it. CardFileText writes rows out,
 * ReadCardFile reads a file's text into a row list in the mode it is given, and CardRowFromKarta,
 * KartaFromCardRow, CheckCardRowFields and SameCardId convert, check and compare single rows. A
 * saved file holds a byte-order mark, a "[Seznam karet]" section, a title line and one line per
 * card whose first field joins role and type; a "[Zaznamy]" section holds records instead.
 * ReadCardFile returns kRead when it finds the section its mode expects and kNoSection otherwise,
 * and on kNoSection the rows are left as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/CardRecords.h"
#include "gatel/v2015/Gatel2015CardRows.h"

namespace {

// More rows than any file here brings.
constexpr std::size_t kRoom = 100;

// The defaults give a whole-day row on every day. Arguments are placed in CardRow's order, which
// puts from, to and days before name and id.
CardRow Row(std::string role, std::string type, std::string id, std::string name = "",
            std::string from = "0:00", std::string to = "24:00", std::string days = "1234567") {
  return {std::move(role), std::move(type), std::move(from), std::move(to),
          std::move(days), std::move(name), std::move(id)};
}

// These are the rows kSavedFile is written from. The fourth name holds a ";", and the fifth row
// uses every default.
std::vector<CardRow> SavedRows() {
  return {
      Row("Uživatel", "MiFare 1k", "21436587", "Jana Nováková"),
      Row("Master", "RFID 125 kHz", "0A1B2C3D4E", "Sklad", "7:30", "16:00", "12345"),
      Row("Čtení", "iButton", "0102030405AB", "Vrátný", "-", "-", "67"),
      Row("Přístup", "MiFare 1k", "a1b2c3d4", "A;B", "8:00", "9:00", "1"),
      Row("Uživatel", "RFID 125 kHz", "00000000AA"),
  };
}

// Written by hand: the byte-order mark, the section, the title and a line per row.
const std::string kSavedFile =
    "\xEF\xBB\xBF[Seznam karet]\r\n"
    "Typ;ID;Jméno majitele;Od;Do;Dny\r\n"
    "MiFare 1k;21436587;Jana Nováková;0:00;24:00;1234567\r\n"
    "Master karta;0A1B2C3D4E;Sklad;7:30;16:00;12345\r\n"
    "Read iButton;0102030405AB;Vrátný;-;-;67\r\n"
    "Access MiFare 1k;a1b2c3d4;AB;8:00;9:00;1\r\n"
    "karta;00000000AA;;0:00;24:00;1234567\r\n";

TEST(CardFile, SavedFileEqualsTheHandWrittenOne) {
  // The first field joins role and type. A user card shows just its type, a Master RFID 125 kHz
  // card shows as "Master karta", "Čtení" as "Read", "Přístup" as "Access", and a user RFID 125
  // kHz card as plain "karta". The ";" in "A;B" is dropped from the written name.
  EXPECT_EQ(CardFileText(SavedRows()), kSavedFile);
  // With no rows, only the mark, the section and the title remain.
  EXPECT_EQ(CardFileText({}),
            "\xEF\xBB\xBF[Seznam karet]\r\nTyp;ID;Jméno majitele;Od;Do;Dny\r\n");
}

TEST(CardFile, OpeningWhatWasSavedGivesTheRowsBack) {
  // In replace mode this listed row does not survive; only the file's rows remain.
  std::vector<CardRow> rows = {Row("Master", "MiFare 1k", "99999999")};
  ASSERT_EQ(ReadCardFile(kSavedFile, kCardFileReplace, kRoom, rows), CardFileRead::kRead);
  std::vector<CardRow> expected = SavedRows();
  expected[3].name = "AB";  // a ";" in a name would have split the line
  EXPECT_EQ(rows, expected);

  // std::erase strips every CR, so each line ends with LF alone.
  std::string lfOnly = kSavedFile;
  std::erase(lfOnly, '\r');
  std::vector<CardRow> fromLf;
  ASSERT_EQ(ReadCardFile(lfOnly, kCardFileReplace, kRoom, fromLf), CardFileRead::kRead);
  EXPECT_EQ(fromLf, expected) << "lines ended by LF alone";
}

TEST(CardFile, MissingFieldsTakeTheirDefaultsAndSpreadIdsAreReduced) {
  const std::string file =
      "[Seznam karet]\r\n"
      "Typ;ID;Jméno majitele;Od;Do;Dny\r\n"
      ";;\r\n"
      "MASTER karta;0102030405060708090A\r\n"
      "Uživatel MiFare 1k;01020304;Eva;;\r\n"
      "Nonsense;xyz;Petr;99:99;;9\r\n"
      "[Jine]\r\n"
      "MiFare 1k;55555555;Mimo\r\n";
  std::vector<CardRow> rows;
  // The ";;" line and the title line give no row. "MASTER karta" matches whatever its case. The
  // 20-character ID keeps its characters at odd places, so 0102030405060708090A becomes
  // 123456789A. Lines after "[Jine]" are not cards.
  ASSERT_EQ(ReadCardFile(file, kCardFileReplace, kRoom, rows), CardFileRead::kRead);
  // "Nonsense" is kept as the type under the user role, and "99:99" and day "9" stay as written.
  // Only the empty "to" becomes "24:00".
  EXPECT_EQ(rows, (std::vector<CardRow>{
                      Row("Master", "RFID 125 kHz", "123456789A"),
                      Row("Uživatel", "MiFare 1k", "01020304", "Eva"),
                      Row("Uživatel", "Nonsense", "xyz", "Petr", "99:99", "24:00", "9"),
                  }))
      << "bad contents are taken as they are; lines after another section are not";
}

// An empty time is the whole day's end, whatever the line's length; empty days
// are no day in a line of all six fields (as a save writes them) and every day
// in a shorter one.
TEST(CardFile, EmptyTimesTakeTheWholeDayAndEmptyDaysOnlyInAShortLine) {
  const struct {
    const char* line;
    const char* from;
    const char* to;
    const char* days;
  } cases[] = {
      {"MiFare 1k;01020304;Eva;;;", "0:00", "24:00", ""},
      {"MiFare 1k;01020304;Eva;7:00;;12", "7:00", "24:00", "12"},
      {"MiFare 1k;01020304;Eva;;17:00;", "0:00", "17:00", ""},
      {"MiFare 1k;01020304;Eva;-;-;1", "-", "-", "1"},
      {"MiFare 1k;01020304;Eva;;", "0:00", "24:00", "1234567"},
      {"MiFare 1k;01020304;Eva;8:00", "8:00", "24:00", "1234567"},
      {"MiFare 1k;01020304;Eva", "0:00", "24:00", "1234567"},
  };
  // Each line is read on its own under a section with no title line, as the only row of a
  // replacing read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<CardRow> rows;
    ASSERT_EQ(ReadCardFile(std::string("[Seznam karet]\r\n") + c.line + "\r\n", kCardFileReplace,
                           kRoom, rows),
              CardFileRead::kRead);
    EXPECT_EQ(rows, (std::vector<CardRow>{
                        Row("Uživatel", "MiFare 1k", "01020304", "Eva", c.from, c.to, c.days)}));
  }
}

// A time cell left empty is a time left open, as "-" is: a save writes "-",
// so that opening does not make it the whole day.
TEST(CardFile, AnEmptyTimeIsSavedAsLeftOpen) {
  // The first row's empty days stay empty in the file. In the second row, role Master and type
  // iButton join as "Master iButton".
  EXPECT_EQ(CardFileText({Row("Uživatel", "MiFare 1k", "01020304", "Eva", "", "", ""),
                          Row("Master", "iButton", "0A0B", "", "7:00", "", "1")}),
            "\xEF\xBB\xBF[Seznam karet]\r\n"
            "Typ;ID;Jméno majitele;Od;Do;Dny\r\n"
            "MiFare 1k;01020304;Eva;-;-;\r\n"
            "Master iButton;0A0B;;7:00;-;1\r\n");
}

TEST(CardFile, AddModesKeepTheOrderAndCompareIdsIgnoringCaseAndBlanks) {
  const std::string file =
      "\xEF\xBB\xBF[Seznam karet]\r\n"
      "Typ;ID;Jméno majitele;Od;Do;Dny\r\n"
      "MiFare 1k;0A1B2C3D;Nový;6:00;18:00;12\r\n"
      "iButton;0102030405AB;Přidaný\r\n";
  const std::vector<CardRow> listed = {
      Row("Master", "MiFare 1k", "0a1b 2c3d", "Starý"),
      Row("Uživatel", "MiFare 4k", "11111111", "Jiný"),
      Row("Uživatel", "MiFare 1k", "0A1B2C3D", "Dvakrát"),
  };
  const CardRow added = Row("Uživatel", "iButton", "0102030405AB", "Přidaný");

  // In AddKeep mode, the file's 0A1B2C3D matches both "0a1b 2c3d" and "0A1B2C3D", so those listed
  // rows keep their own values. Only the iButton card, not yet listed, is appended.
  std::vector<CardRow> kept = listed;
  ASSERT_EQ(ReadCardFile(file, kCardFileAddKeep, kRoom, kept), CardFileRead::kRead);
  std::vector<CardRow> expectedKept = listed;
  expectedKept.push_back(added);
  EXPECT_EQ(kept, expectedKept);

  // In AddOverwrite mode, every row with that ID is replaced by the file's row, role included, so
  // the Master row becomes a user row. The new card still goes to the end.
  std::vector<CardRow> overwritten = listed;
  ASSERT_EQ(ReadCardFile(file, kCardFileAddOverwrite, kRoom, overwritten), CardFileRead::kRead);
  const CardRow fromFile = Row("Uživatel", "MiFare 1k", "0A1B2C3D", "Nový", "6:00", "18:00", "12");
  EXPECT_EQ(overwritten, (std::vector<CardRow>{fromFile, listed[1], fromFile, added}))
      << "a card listed twice is overwritten in both rows";
}

// The 2011 title has three columns. IDs keep the characters at odd places: 0A0B0C0D0E0F0102 gives
// ABCDEF12 and 0102 gives 12. The read replaces the listed row, and times and days take their
// defaults.
TEST(CardFile, The2011FileKeepsEveryOtherCharacterOfItsIds) {
  const std::string file =
      "[Seznam karet]\r\n"
      "Typ;ID;Jméno\r\n"
      "Master karta;0A0B0C0D0E0F0102;Petr\r\n"
      "iButton;0102;Eva\r\n";
  std::vector<CardRow> rows = {Row("Uživatel", "MiFare 1k", "01020304")};
  ASSERT_EQ(ReadCardFile(file, kCardFileImport2011, kRoom, rows), CardFileRead::kRead);
  EXPECT_EQ(rows, (std::vector<CardRow>{Row("Master", "RFID 125 kHz", "ABCDEF12", "Petr"),
                                        Row("Uživatel", "iButton", "12", "Eva")}));
}

// Record fields are time, role with type, ID, name and one more field that the rows do not use.
// Start, Data, Text, Havárie and Odchod lines give no row even when they carry an ID. The last
// record repeats 21436587 with a blank and is not added again. The listed 99999999 row is gone, so
// this mode replaces the list.
TEST(CardFile, RecordsGiveEachCardOnceAndSkipRecordsWithoutACard) {
  const std::string file =
      "\xEF\xBB\xBF[Zaznamy]\r\n"
      ";;;;\r\n"
      "5.3.2024 9:07;Uživatel MiFare 1k;21436587;Jana;1\r\n"
      "5.3.2024 9:08;Čtení MiFare 1k;0A0B0C0D;Petr;2\r\n"
      "5.3.2024 9:09;Přístup iButton;0102030405AB;Eva;1\r\n"
      "5.3.2024 9:10;Master RFID 125 kHz;0102030405;Sklad;1\r\n"
      "5.3.2024 9:11;Start;0102030405;;0\r\n"
      "5.3.2024 9:12;Data;AABB;AABB;0\r\n"
      "5.3.2024 9:13;Text;;Ahoj;0\r\n"
      "5.3.2024 9:14;Havárie;0102;;0\r\n"
      "5.3.2024 9:15;Odchod;;;0\r\n"
      "5.3.2024 9:16;Uživatel MiFare 1k;2143 6587;Jana;1\r\n";
  std::vector<CardRow> rows = {Row("Uživatel", "MiFare 1k", "99999999")};
  ASSERT_EQ(ReadCardFile(file, kCardFileFromRecords, kRoom, rows), CardFileRead::kRead);
  EXPECT_EQ(rows, (std::vector<CardRow>{
                      Row("Uživatel", "MiFare 1k", "21436587", "Jana"),
                      Row("Čtení", "MiFare 1k", "0A0B0C0D", "Petr"),
                      Row("Přístup", "iButton", "0102030405AB", "Eva"),
                      Row("Master", "RFID 125 kHz", "0102030405", "Sklad"),
                  }));
}

TEST(CardFile, AFileOfTheWrongKindLeavesTheRows) {
  const std::vector<CardRow> listed = {Row("Master", "MiFare 1k", "01020304", "Eva")};
  const std::string records = "\xEF\xBB\xBF[Zaznamy]\r\n;;;;\r\n5.3.2024 9:07;Uživatel MiFare 1k;21436587;Jana;1\r\n";
  // Each card-list mode rejects a records file; below, the records mode rejects a card file, and
  // an empty text has no section at all.
  for (const int mode : {kCardFileReplace, kCardFileAddKeep, kCardFileAddOverwrite,
                         kCardFileImport2011}) {
    std::vector<CardRow> rows = listed;
    EXPECT_EQ(ReadCardFile(records, mode, kRoom, rows), CardFileRead::kNoSection) << mode;
    EXPECT_EQ(rows, listed) << mode;
  }
  std::vector<CardRow> rows = listed;
  EXPECT_EQ(ReadCardFile(kSavedFile, kCardFileFromRecords, kRoom, rows), CardFileRead::kNoSection);
  EXPECT_EQ(rows, listed);
  EXPECT_EQ(ReadCardFile("", kCardFileReplace, kRoom, rows), CardFileRead::kNoSection);
  EXPECT_EQ(rows, listed);

  // A card section with no lines at all is still a read.
  std::vector<CardRow> emptied = listed;
  EXPECT_EQ(ReadCardFile("\xEF\xBB\xBF[Seznam karet]\r\n", kCardFileReplace, kRoom, emptied),
            CardFileRead::kRead);
  EXPECT_TRUE(emptied.empty()) << "a card section without cards is an empty list";
}

TEST(CardRows, RowsAndStoredCardsConvertBothWays) {
  // Role 9, type 52, an open start, an end at 1020 = 17*60 minutes, and day mask 0x41 with bits 0
  // and 6 set, which shows as days "17".
  TKarta card;
  card.Role = 9;
  card.TypKarty = 52;
  card.PlatnostOd = kTimeLeftOpen;
  card.PlatnostDo = 1020;
  card.Dny = 0x41;
  card.ID = "ABCDEF01";
  card.Jmeno = "Eva";
  const CardRow row = CardRowFromKarta(card);
  EXPECT_EQ(row, Row("Přístup", "WiegandRaw", "ABCDEF01", "Eva", "-", "17:00", "17"))
      << "a time left open shows as \"-\"";
  TKarta back = KartaFromCardRow(row);
  EXPECT_EQ(back.PlatnostOd, kTimeLeftOpen);
  EXPECT_EQ(back.TypKarty, 48) << "the writer adds the ID's bytes to a raw Wiegand type";
  // Once the type is put back, every other field matches the original.
  back.TypKarty = 52;
  EXPECT_EQ(back, card);
}

// Only the first bad column is named. The "Kdokoli" row is wrong in every column, yet only
// kColRole is reported. A clean row gives column -1 and an empty message. The "Start" row passes
// with an empty from and a "-" to.
TEST(CardRows, RowCheckNamesTheFirstBadColumn) {
  const struct {
    CardRow row;
    int column;
    const char* message;
  } cases[] = {
      {Row("Uživatel", "MiFare 1k", "01020304"), -1, ""},
      {Row("Start", "MiFare 1k", "01020304", "", "", "-"), -1, ""},
      {Row("Kdokoli", "Nic", "", "", "x", "x", "9"), kColRole, "Neplatný přístup"},
      {Row("Master", "? (00)", "", "", "x"), kColType, "Neplatný typ"},
      {Row("Master", "WiegandRaw", ""), kColId, "Neplatné ID karty"},
      {Row("Master", "WiegandRaw", "0102030405060708"), kColId, "Neplatné ID karty"},
      {Row("Master", "MiFare 1k", "0102030"), kColId, "Neplatné ID karty"},
      {Row("Master", "MiFare 1k", "0102030G"), kColId, "Neplatné ID karty"},
      {Row("Master", "MiFare 1k", "01020304", "", "7", "x"), kColFrom, "Neplatné datum"},
      {Row("Master", "MiFare 1k", "01020304", "", "7:00", "25:00"), kColTo, "Neplatné datum"},
      {Row("Master", "MiFare 1k", "01020304", "", "7:00", "8:00", "18"), kColDays, "Neplatné dny"},
  };
  // For WiegandRaw, an empty ID and one of 16 hex digits both fail. For MiFare 1k, seven digits or
  // a G fail. "7" has no minutes, "25:00" is past the day, and the 8 in "18" is no day.
  for (const auto& c : cases) {
    const CardRowFault fault = CheckCardRowFields(c.row);
    EXPECT_EQ(fault.column, c.column) << c.row.role << " " << c.row.id;
    EXPECT_EQ(fault.message, c.message) << c.row.role << " " << c.row.id;
  }
}

TEST(CardRows, SameCardIdIgnoresCaseAndBlanks) {
  // Blanks and case are ignored, and a shorter ID that is a prefix of the other is not the same
  // card.
  EXPECT_TRUE(SameCardId("0a 1b2c3d", "0A1B2C3D"));
  EXPECT_FALSE(SameCardId("0A1B2C3D", "0A1B2C3E"));
  EXPECT_FALSE(SameCardId("0A1B2C", "0A1B2C3D"));
}

}  // namespace
