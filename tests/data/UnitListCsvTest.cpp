/*
 * Checks the card and record CSV texts built from a unit list, and the card import that merges
 * such a text back into a list. CardCsvText and RecordCsvText write a header line for each unit of
 * the Gatel kinds, then one line per card or record, with CR LF line ends. ImportCardCsv reads a
 * header line to pick the unit and the line layout. It then reads card lines by their role name
 * into the first entry with that ID, and appends a unit when no entry has it. The round-trip tests
 * export a list, import the text and compare the cards.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "UnitFixtures.h"
#include "data/CsvFiles.h"
#include "data/UnitListCsv.h"
#include "data/UnitListFile.h"
#include "comm/BusCommands.h"
#include "platform/DateTime.h"
#include "support/TypedTexts.h"

namespace {

using testing_support::Card;
using testing_support::Record;
using testing_support::Unit;

// Builds a card with the fields only a 2015 line carries: the card type, validity from and to in
// minutes, and the day mask.
TKarta Card2015(std::int32_t role, std::string id, std::string jmeno, std::int32_t typ,
                std::int32_t od, std::int32_t to, std::uint8_t dny) {
  TKarta k = Card(role, std::move(id), std::move(jmeno));
  k.TypKarty = typ;
  k.PlatnostOd = od;
  k.PlatnostDo = to;
  k.Dny = dny;
  return k;
}

// ---- Export ------------------------------------------------------------------------------

TEST(CardCsvExport, TimesAreHoursAndMinutesTruncatedTowardZero) {
  // Minutes are split with truncating division and remainder, unpadded and not wrapped at a day.
  // For example, -2 gives 0 hours and -2 minutes, -61 gives -1 and -1, and 1440 gives 24:0.
  const struct {
    std::int32_t minutes;
    const char* text;
  } cases[] = {{480, "8:0"},   {1020, "17:0"}, {-2, "0:-2"}, {0, "0:0"},
               {1440, "24:0"}, {510, "8:30"},  {-61, "-1:-1"}};
  for (const auto& c : cases) {
    TSeznamZarizeni unit = Unit(5, dtGatel2015, "A");
    unit.Karty = {Card2015(0, "01", "", 1, c.minutes, 0, 0)};
    // A 2015 line has seven fields and ends in a semicolon. A PlatnostDo of 0 is written as 0:0,
    // and the empty name keeps its place between two semicolons.
    EXPECT_EQ(CardCsvText({unit}),
              std::string("Karta2015[5 A]\r\nKarta;01;;1;") + c.text + ";0:0;0;\r\n")
        << c.minutes;
  }
}

// Only the Gatel kinds get a block: a first-generation unit as Karta[ID Popis] and a 2015 unit as
// Karta2015[ID Popis], even with no cards. Readers and a kind of 0 write nothing, so a list of
// readers alone gives an empty text.
TEST(CardCsvExport, ABlockPerGatelUnitEvenWithoutCardsAndNothingForOtherKinds) {
  TSeznamZarizeni first = Unit(3, dtGatel, "Vchod");
  first.Karty = {Card(0, "0A1B2C3D", "Novák"), Card(5, "00FF", ";Jan; Dvořák;")};
  const std::vector<TSeznamZarizeni> list = {
      Unit(7, dtRozhraniCtecky, "Čtečka"), first, Unit(9, dtHalvo, "Halvo"),
      Unit(12, dtGatel2015, "Brána"), Unit(0, 0, "Neznámé")};
  // Role 0 is written as Karta and role 5 as Delete karta. A first-generation line has three
  // fields and no trailing semicolon, and the semicolons of a name are dropped, so ;Jan; Dvořák;
  // becomes Jan Dvořák.
  EXPECT_EQ(CardCsvText(list),
            "Karta[3 Vchod]\r\n"
            "Karta;0A1B2C3D;Novák\r\n"
            "Delete karta;00FF;Jan Dvořák\r\n"
            "Karta2015[12 Brána]\r\n");
  EXPECT_EQ(CardCsvText({Unit(7, dtCteckaBluetooth, "x")}), "");
}

TEST(RecordCsvExport, RecordTypesByEventNameAndTheFourOf2015ByTheirOwnName) {
  // A unit's record keeps its two-digit year as the year.
  const platform::TDateTime time = *platform::TryEncodeDateTime(24, 3, 5, 9, 7, 0, 0);
  // Every record shares one time, so only the type, ID and name differ between lines.
  auto record = [time](std::int32_t typ, std::string id, std::string jmeno) {
    return Record(time, typ, std::move(id), std::move(jmeno));
  };
  TSeznamZarizeni first = Unit(3, dtGatel, "Vchod");
  first.Pristupy = {record(13, "", ""), record(16, "", "")};
  TSeznamZarizeni second = Unit(12, dtGatel2015, "Brána");
  second.Pristupy = {record(9, "0A1B", "Eva;X"), record(16, "", ""), record(17, "", "abc"),
                     record(18, "", "Dobrý den"), record(19, "", ""), record(20, "", "")};
  TSeznamZarizeni reader = Unit(7, dtCteckaRFID, "RFID");
  reader.Pristupy = {record(0, "01", "")};

  // Blocks appear for Gatel units only, in list order, and a unit with no description still gets
  // Pristup[20 ]. A type with a name is written by that name, and 16 is Bluetooth only in a 2015
  // unit. A type without a name is written as ? and its number in hexadecimal: 16 as 10 and 20 as
  // 14. The time is day.month.year hour:minutes with the minutes padded to two digits, and
  // semicolons are dropped from a name.
  EXPECT_EQ(RecordCsvText({first, reader, second, Unit(20, dtGatel2015, "")}),
            "Pristup[3 Vchod]\r\n"
            "5.3.2024 9:07;Otevření zařízení;;\r\n"
            "5.3.2024 9:07;? (10);;\r\n"
            "Pristup[12 Brána]\r\n"
            "5.3.2024 9:07;Access karta;0A1B;EvaX\r\n"
            "5.3.2024 9:07;Bluetooth;;\r\n"
            "5.3.2024 9:07;Data;;abc\r\n"
            "5.3.2024 9:07;Text;;Dobrý den\r\n"
            "5.3.2024 9:07;Havárie;;\r\n"
            "5.3.2024 9:07;? (14);;\r\n"
            "Pristup[20 ]\r\n");
}

// ---- Import ------------------------------------------------------------------------------

TEST(CardCsvImport, SingleLinesAfterAHeader) {
  // Each header sets the layout of the line after it. Empty pieces of a short line are skipped, so
  // Karta;;Novák puts Novák in the ID. A first-generation header ignores any fields past the name.
  // In a 2015 line a value may be hexadecimal with $, unreadable numbers and times read as 0, and
  // Dny keeps the low byte, so 300 becomes 44.
  const struct {
    const char* header;
    const char* line;
    TKarta card;
  } cases[] = {
      {"Karta[4 X]", "Karta;;Novák", Card(0, "Novák", "")},
      {"Karta[4 X]", "Master karta;0102;Jan", Card(1, "0102", "Jan")},
      {"Karta[4 X]", "Access karta;0102;Jan;7;1:0;2:0;3", Card(9, "0102", "Jan")},
      {"Karta[4 X]", "Read karta;;;0102;;Jan", Card(7, "0102", "Jan")},
      {"Karta2015[4 X]", "Karta;01;A;1;0:-2;8:30;31;", Card2015(0, "01", "A", 1, -2, 510, 31)},
      {"Karta2015[4 X]", "Karta;01;A;$1F;:8:;24:0;$7F;", Card2015(0, "01", "A", 31, 480, 1440, 127)},
      {"Karta2015[4 X]", "Karta;01;A;x;a:b;-1:-1;300;", Card2015(0, "01", "A", 0, 0, -61, 44)},
      {"Karta2015[4 X]", "Karta;01;A", Card2015(0, "01", "A", 0, 0, 0, 0)},
      // Not the seven fields a 2015 line is written with: empty pieces are skipped.
      {"Karta2015[4 X]", "Karta;;01;;A;1", Card2015(0, "01", "A", 1, 0, 0, 0)},
      {"Karta2015[4 X]", "Vorlen přístup;01", Card2015(12, "01", "", 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<TSeznamZarizeni> list;
    // Starting from an empty list, the header alone makes unit 4, which then takes the single
    // card.
    ImportCardCsv(std::string(c.header) + "\r\n" + c.line + "\r\n", list);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].Karty.size(), 1u);
    EXPECT_EQ(list[0].Karty[0], c.card);
  }
}

// A field between quotes (as the chip list writes a name with ";" or a quote)
// is one field without its quotes; a quote inside an unquoted field stays.
TEST(CardCsvImport, AQuotedFieldIsOneFieldWithoutItsQuotes) {
  // A doubled quote inside quotes reads as one quote. A quote that opens a field and never closes
  // stays in the text, and the semicolon after it still splits, leaving just "Novák. A 2015 line
  // in its written layout keeps its empty ID in place rather than shifting the name into it.
  const struct {
    const char* header;
    const char* line;
    TKarta card;
  } cases[] = {
      {"Karta[4 X]", "Karta;0102;\"Novák; Jiří\"", Card(0, "0102", "Novák; Jiří")},
      {"Karta[4 X]", "\"Master karta\";\"0102\";\"Karel \"\"Kája\"\" Dvořák\"",
       Card(1, "0102", "Karel \"Kája\" Dvořák")},
      {"Karta[4 X]", "Karta;0102;Jan \"Honza\" Novák", Card(0, "0102", "Jan \"Honza\" Novák")},
      {"Karta[4 X]", "Karta;0102;\"Novák;Jiří", Card(0, "0102", "\"Novák")},
      {"Karta2015[4 X]", "Karta;01;\"Novák; Jiří\";1;8:0;17:0;31;",
       Card2015(0, "01", "Novák; Jiří", 1, 480, 1020, 31)},
      {"Karta2015[4 X]", "Karta;;\"A;B;C\";2;0:-2;24:0;127;",
       Card2015(0, "", "A;B;C", 2, -2, 1440, 127)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<TSeznamZarizeni> list;
    ImportCardCsv(std::string(c.header) + "\r\n" + c.line + "\r\n", list);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].Karty.size(), 1u);
    EXPECT_EQ(list[0].Karty[0], c.card);
  }
}

TEST(CardCsvImport, LinesThatAreNoCardsAreSkipped) {
  const char* lines[] = {
      "Otevření zařízení;01;A",  // a name the cards never have
      "Firmware;01;A",
      "karta;01;A",  // names compare exactly
      " Karta;01;A",
      ";;;",
      "",
  };
  // Each skipped line sits between the header and a good card, which still lands alone in unit 4.
  // Skipping a line therefore neither ends the header's mode nor adds a card.
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::vector<TSeznamZarizeni> list;
    ImportCardCsv(std::string("Karta[4 X]\r\n") + line + "\r\nKarta;02;B\r\n", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Karty, (std::vector<TKarta>{Card(0, "02", "B")}));
  }
}

TEST(CardCsvImport, HeadersNameTheUnitOnlyWithAnIdFromOneTo254) {
  std::vector<TSeznamZarizeni> list;
  // A header with an ID outside 1 to 254, no number or no description sets no unit and leaves the
  // current one in place. Cards before any header, or after the first Karta[300 X], are lost.
  // 03;B, which follows the rejected headers, joins unit 2 as a first-generation card. $FE reads
  // as 254 and picks the 2015 kind.
  ImportCardCsv(
      "Karta;00;before any header\r\n"
      "Karta[300 X]\r\n"
      "Karta;01;nowhere\r\n"
      "Karta[2 Dvůr]\r\n"
      "Karta;02;A\r\n"
      "Karta[300 X]\r\n"
      "Karta2015[0 X]\r\n"
      "Karta2015[abc X]\r\n"
      "Karta2015[5]\r\n"
      "Karta;03;B\r\n"
      "Karta2015[$FE Šikmo]\r\n"
      "Karta;04;C;1;0:0;0:0;1;\r\n",
      list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ID, 2);
  EXPECT_EQ(list[0].Popis, "Dvůr");
  EXPECT_EQ(list[0].Karty, (std::vector<TKarta>{Card(0, "02", "A"), Card(0, "03", "B")}));
  EXPECT_EQ(list[1].ID, 254);
  EXPECT_EQ(list[1].Typ, dtGatel2015);
  EXPECT_EQ(list[1].Popis, "Šikmo");
  EXPECT_EQ(list[1].Karty, (std::vector<TKarta>{Card2015(0, "04", "C", 1, 0, 0, 1)}));
}

TEST(CardCsvImport, ALineWithBracketsAndNoSemicolonEndsTheMode) {
  std::vector<TSeznamZarizeni> list;
  // A bracket line without a semicolon that is not a card header, such as Xyz[1] or Pristup[1 A],
  // ends the card mode until the next card header. So 02, 04 and the record-style line are
  // dropped. Nic;[x]; has a semicolon and is only skipped.
  ImportCardCsv(
      "Karta2015[1 A]\r\n"
      "Karta;01;x;1;0:0;0:0;1;\r\n"
      "Xyz[1]\r\n"
      "Karta;02;y;1;0:0;0:0;1;\r\n"
      "Karta[1 A]\r\n"
      "Nic;[x];\r\n"  // has ";": only ignored
      "Karta;03;z\r\n"
      "Pristup[1 A]\r\n"
      "Karta;04;w\r\n"
      "5.3.2024 9:07;Karta;05;v\r\n",
      list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Karty,
            (std::vector<TKarta>{Card2015(0, "01", "x", 1, 0, 0, 1), Card(0, "03", "z")}));
}

TEST(CardCsvImport, MergesIntoTheFirstEntryWithTheIdKeepingItsKindAndDescription) {
  TSeznamZarizeni reader = Unit(6, dtRozhraniCtecky, "");
  TSeznamZarizeni unit = Unit(8, dtGatel2015, "Vrata");
  TKarta kept = Card2015(1, "AA", "Old", 2, 60, 120, 3);
  kept.Volba1 = 7;
  unit.Karty = {kept, Card(0, "BB", "Other")};
  std::vector<TSeznamZarizeni> list = {reader, unit, Unit(8, dtGatel, "Second")};

  // A header's kind and description do not replace those of a listed unit, though the reader's
  // empty description is filled from its header. A listed card ID gets only its role and name from
  // a first-generation line, and a new ID is appended. Of the two entries with ID 8, only the
  // first takes cards.
  ImportCardCsv(
      "Karta[8 Jiný popis]\r\n"
      "Karta;AA;New\r\n"
      "Karta;CC;Added\r\n"
      "Karta[6 Čtečka]\r\n"
      "Master karta;DD;Reader's\r\n",
      list);

  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].Typ, dtGatel2015);
  EXPECT_EQ(list[1].Popis, "Vrata");
  TKarta updated = kept;  // the first-generation line leaves the 2015 fields alone
  updated.Role = 0;
  updated.Jmeno = "New";
  EXPECT_EQ(list[1].Karty,
            (std::vector<TKarta>{updated, Card(0, "BB", "Other"), Card(0, "CC", "Added")}));
  EXPECT_TRUE(list[2].Karty.empty());
  EXPECT_EQ(list[0].Typ, dtRozhraniCtecky);
  EXPECT_EQ(list[0].Popis, "Čtečka");
  EXPECT_EQ(list[0].Karty, (std::vector<TKarta>{Card(1, "DD", "Reader's")}));
}

TEST(CardCsvImport, TheFirstCardOfAnIdTakesTheLineAndLineEndsMayBeLfOrCr) {
  std::vector<TSeznamZarizeni> list = {Unit(1, dtGatel, "A")};
  list[0].Karty = {Card(0, "01", "a"), Card(0, "01", "b")};
  // Only the first card with ID 01 is updated. LF and a lone CR both end a line, and a last line
  // without a line end is still read.
  ImportCardCsv("Karta[1 A]\nKarta;01;c\rKarta;02;d", list);
  EXPECT_EQ(list[0].Karty,
            (std::vector<TKarta>{Card(0, "01", "c"), Card(0, "01", "b"), Card(0, "02", "d")}));
}

TEST(CardCsvImport, ExportedCardsComeBackUnchangedOrAsNewUnitsOfTheirKind) {
  TSeznamZarizeni first = Unit(3, dtGatel, "Vchod");
  first.Karty = {Card(0, "0A1B2C3D", "Novák"), Card(1, "00FF", "Jan Dvořák")};
  TSeznamZarizeni second = Unit(12, dtGatel2015, "Brána");
  second.Heslo = "tajne";
  second.CodeTable[0] = 5;
  second.Konfigurace.DevID = 12;
  second.Karty = {Card2015(9, "04A1B2C3D4E5F6", "Eva", 2, -2, 1020, 31),
                  Card2015(0, "11", "Petr", 1, 0, 1440, 127)};
  const std::vector<TSeznamZarizeni> original = {first, Unit(7, dtCteckaRFID, "RFID"), second};
  // The RFID reader writes no block, so importing into a copy of the original changes nothing.
  // Importing into an empty list brings back only the two Gatel units.
  const std::string text = CardCsvText(original);

  std::vector<TSeznamZarizeni> same = original;
  ImportCardCsv(text, same);
  EXPECT_EQ(same, original);

  std::vector<TSeznamZarizeni> fresh;
  ImportCardCsv(text, fresh);
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0].ID, 3);
  EXPECT_EQ(fresh[0].Typ, dtGatel);
  EXPECT_EQ(fresh[0].Popis, "Vchod");
  EXPECT_EQ(fresh[0].Karty, first.Karty);
  EXPECT_EQ(fresh[1].ID, 12);
  EXPECT_EQ(fresh[1].Typ, dtGatel2015);
  EXPECT_EQ(fresh[1].Popis, "Brána");
  EXPECT_EQ(fresh[1].Karty, second.Karty);
  // Nothing is known of the unit but what the file said.
  EXPECT_TRUE(fresh[1].Heslo.empty());
  EXPECT_EQ(fresh[1].CodeTable, CodeTableArray{});
  EXPECT_EQ(fresh[1].Konfigurace, TKonfigurace{});
}

TEST(CardCsvImport, CardsWithEmptyFieldsComeBackInTheirPlaces) {
  const struct {
    const char* what;
    std::int32_t typ;
    TKarta card;
  } cases[] = {
      {"first generation, no owner name", dtGatel, Card(1, "0102", "")},
      {"first generation, neither ID nor name", dtGatel, Card(5, "", "")},
      {"2015, no owner name", dtGatel2015, Card2015(9, "0A1B2C3D", "", 2, 480, 1020, 31)},
      {"2015, no ID", dtGatel2015, Card2015(0, "", "Novák", 1, -2, -2, 0)},
      {"2015, neither ID nor name", dtGatel2015, Card2015(7, "", "", 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSeznamZarizeni unit = Unit(4, c.typ, "X");
    unit.Karty = {c.card};
    // Each card goes through export and import into an empty unit of the same ID and kind, so an
    // empty ID or name must come back in its own field.
    const std::string text = CardCsvText({unit});
    std::vector<TSeznamZarizeni> list = {Unit(4, c.typ, "X")};
    EXPECT_TRUE(ImportCardCsv(text, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Karty, unit.Karty) << text;
  }
}

// Typed IDs, owner names and unit descriptions come back as typed, a line
// break as a space, and none of their lines turns into a header or takes its
// neighbour. A first-generation line skips its empty fields, so an empty ID is
// left to the test above.
TEST(CardCsvImport, TypedTextsComeBackAsTyped) {
  using testing_support::TypedTextRows;
  // units(false) gives the texts as typed and units(true) as they should read back. A line break
  // becomes a space, and CR LF counts as one, so Brána\r\n\rB reads as Brána  B with two spaces.
  // Empty IDs of the first-generation unit are numbered 01, 02 and so on. The counter moves only
  // on empty rows, so both calls number them alike.
  const auto units = [](bool back) {
    TSeznamZarizeni first = Unit(3, dtGatel, back ? "Vchod A" : "Vchod\nA");
    TSeznamZarizeni second = Unit(12, dtGatel2015, back ? "Brána  B" : "Brána\r\n\rB");
    std::size_t row = 0;
    for (const auto& r : TypedTextRows<2>(back)) {
      const std::string id = r[0].empty() ? "0" + std::to_string(++row) : r[0];
      first.Karty.push_back(Card(1, id, r[1]));
      second.Karty.push_back(Card2015(9, r[0], r[1], 2, 480, 1020, 31));
    }
    return std::vector<TSeznamZarizeni>{first, second};
  };
  std::vector<TSeznamZarizeni> fresh;
  EXPECT_TRUE(ImportCardCsv(CardCsvText(units(false)), fresh));
  const std::vector<TSeznamZarizeni> back = units(true);
  ASSERT_EQ(fresh.size(), 2u);
  for (std::size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(back[i].Popis);
    EXPECT_EQ(fresh[i].ID, back[i].ID);
    EXPECT_EQ(fresh[i].Popis, back[i].Popis);
    EXPECT_EQ(fresh[i].Karty, back[i].Karty);
  }
}

// The records export is read by other programs only; its fields are the
// same fields a card file reader takes, one row a line.
TEST(RecordCsvExport, TypedTextsStayInTheirFields) {
  const platform::TDateTime time = *platform::TryEncodeDateTime(24, 3, 5, 9, 7, 0, 0);
  TSeznamZarizeni unit = Unit(12, dtGatel2015, "Brána\nB");
  const auto rows = testing_support::TypedTextRows<2>();
  const auto back = testing_support::SavedTextRows<2>();
  for (const auto& r : rows) unit.Pristupy.push_back(Record(time, 9, r[0], r[1]));
  const std::string text = RecordCsvText({unit});
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), rows.size() + 1) << text;
  EXPECT_EQ(lines[0], "Pristup[12 Brána B]");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(lines[i + 1]);
    EXPECT_EQ(lines[i + 1].find_first_of("\r\n"), std::string::npos);
    // CsvField counts fields from 1. Exactly four fields per line shows that no typed text added a
    // field or merged two.
    EXPECT_EQ(CsvFieldCount(lines[i + 1]), 4u);
    EXPECT_EQ(CsvField(lines[i + 1], 1), "5.3.2024 9:07");
    EXPECT_EQ(CsvField(lines[i + 1], 2), "Access karta");
    EXPECT_EQ(CsvField(lines[i + 1], 3), back[i][0]);
    EXPECT_EQ(CsvField(lines[i + 1], 4), back[i][1]);
  }
}

TEST(CardCsvImport, StopsWhenAUnitWouldHoldMoreCardsThanAListFileKeeps) {
  std::vector<TSeznamZarizeni> list = {Unit(4, dtGatel2015, "X")};
  list[0].Karty.resize(static_cast<std::size_t>(kMaxUnitListEntries) - 1);
  // The unit starts one card short of kMaxUnitListEntries, all default cards with an empty ID. 01
  // is new and fills the unit. The Master karta line has an empty ID, so it matches a listed
  // default card and updates it. 02 would be one card too many, so the import stops, returns false
  // and never reaches unit 5.
  EXPECT_FALSE(ImportCardCsv(
      "Karta2015[4 X]\r\n"
      "Karta;01;a;0;0:0;0:0;0;\r\n"
      "Master karta;;b;0;0:0;0:0;0;\r\n"
      "Karta;02;c;0;0:0;0:0;0;\r\n"
      "Karta2015[5 Y]\r\n"
      "Karta;03;d;0;0:0;0:0;0;\r\n",
      list));
  ASSERT_EQ(list.size(), 1u) << "nothing after the card that did not fit";
  ASSERT_EQ(list[0].Karty.size(), static_cast<std::size_t>(kMaxUnitListEntries));
  EXPECT_EQ(list[0].Karty.back(), Card2015(0, "01", "a", 0, 0, 0, 0));
  EXPECT_EQ(list[0].Karty.front(), Card2015(1, "", "b", 0, 0, 0, 0))
      << "a listed card is still updated";
}

}  // namespace
