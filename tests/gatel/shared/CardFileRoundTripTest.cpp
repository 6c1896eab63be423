// Every card and records file of the two Gatel editors, saved and opened
// again, gives back rows with empty fields as they were; and a file cannot
// bring more rows than the unit holds, nor cost more than its length.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gatel/v2015/Gatel2015CardRows.h"
#include "gatel/v1/GatelCardFile.h"
#include "support/TypedTexts.h"

namespace {

constexpr std::size_t kRoom = 100;

CardRow Row2015(std::string role, std::string type, std::string id, std::string name,
                std::string from, std::string to, std::string days) {
  return {std::move(role), std::move(type), std::move(from), std::move(to),
          std::move(days), std::move(name), std::move(id)};
}

using Record2015Row = std::array<std::string, 5>;  // in file order: date, type, ID, name, reader

// Saves `rows`, opens the file in mode 1 over other rows, and says what came back.
template <typename Row>
using RoundTrip = std::function<std::vector<Row>(const std::vector<Row>&)>;

template <typename Row>
void ExpectRoundTrip(const char* file, const std::vector<Row>& rows, const RoundTrip<Row>& trip) {
  for (const Row& row : rows) {
    SCOPED_TRACE(file);
    EXPECT_EQ(trip({row}), std::vector<Row>{row});
  }
}

TEST(CardFileRoundTrip, EmptyFieldsComeBackInTheirPlaces) {
  ExpectRoundTrip<CardFileRowV1>(
      "first-generation cards",
      {{"Karta", "0102030405", ""}, {"Master iButton", "", "Novák"}, {"Delete karta", "", ""}},
      [](const std::vector<CardFileRowV1>& rows) {
        std::vector<CardFileRowV1> opened = {{"Karta", "99", "Jiný"}};
        EXPECT_EQ(ReadCardFileV1(CardFileTextV1(rows), kCardFileReplace, kRoom, opened),
                  CardFileRead::kRead);
        return opened;
      });

  ExpectRoundTrip<RecordFileRowV1>(
      "first-generation records",
      {{"5.4.2023 9:30", "Karta", "0102030405", ""},
       {"5.4.2023 9:31", "Start systému", "", ""},
       {"", "Karta", "", "Novák"}},
      [](const std::vector<RecordFileRowV1>& rows) {
        std::vector<RecordFileRowV1> opened = {{"x", "y", "z", "w"}};
        EXPECT_EQ(ReadRecordFileV1(RecordFileTextV1(rows), kCardFileReplace, kRoom, opened),
                  CardFileRead::kRead);
        return opened;
      });

  // A time left open ("-") and empty days (no day) may not come back as the
  // whole day or every day.
  ExpectRoundTrip<CardRow>(
      "2015 cards",
      {Row2015("Master", "MiFare 1k", "0A1B2C3D", "", "7:30", "16:00", "12345"),
       Row2015("Uživatel", "iButton", "", "Novák", "0:00", "24:00", "1234567"),
       Row2015("Čtení", "RFID 125 kHz", "0102030405", "Eva", "-", "-", ""),
       Row2015("Přístup", "MiFare 1k", "", "", "-", "17:00", "")},
      [](const std::vector<CardRow>& rows) {
        std::vector<CardRow> opened = {Row2015("Uživatel", "MiFare 1k", "99", "x", "", "", "")};
        EXPECT_EQ(ReadCardFile(CardFileText(rows), kCardFileReplace, kRoom, opened),
                  CardFileRead::kRead);
        return opened;
      });

  ExpectRoundTrip<Record2015Row>(
      "2015 records",
      {{"5.3.2024 9:07", "Uživatel MiFare 1k", "21436587", "", "1"},
       {"5.3.2024 9:08", "Start", "", "", "0"},
       {"5.3.2024 9:09", "Text", "", "Ahoj", ""}},
      [](const std::vector<Record2015Row>& rows) {
        std::vector<Record2015Row> opened = {{"a", "b", "c", "d", "e"}};
        EXPECT_EQ(ReadRecordFile(RecordFileText(rows), kCardFileReplace, kRoom, opened),
                  CardFileRead::kRead);
        return opened;
      });
}

// Whatever a user typed comes back as typed, a line break as a space, in
// every field, and no line of the file reads as a section, a title or part of
// its neighbour.
TEST(CardFileRoundTrip, TypedTextsComeBackInEveryField) {
  using testing_support::SavedTextRows;
  using testing_support::TypedTextRows;

  const auto toCardsV1 = [](const std::vector<std::array<std::string, 3>>& rows) {
    std::vector<CardFileRowV1> cards;
    for (const auto& r : rows) cards.push_back({r[0], r[1], r[2]});
    return cards;
  };
  const std::vector<CardFileRowV1> cardsV1 = toCardsV1(TypedTextRows<3>());
  std::vector<CardFileRowV1> openedV1;
  for (const int mode : {kCardFileReplace, kCardFileAddKeep, kCardFileAddOverwrite}) {
    SCOPED_TRACE("first-generation cards, mode " + std::to_string(mode));
    openedV1.clear();
    EXPECT_EQ(ReadCardFileV1(CardFileTextV1(cardsV1), mode, kRoom, openedV1), CardFileRead::kRead);
    EXPECT_EQ(openedV1, toCardsV1(SavedTextRows<3>()));
  }

  std::vector<RecordFileRowV1> openedRecordsV1;
  EXPECT_EQ(ReadRecordFileV1(RecordFileTextV1(TypedTextRows<4>()), kCardFileReplace, kRoom,
                             openedRecordsV1),
            CardFileRead::kRead);
  EXPECT_EQ(openedRecordsV1, SavedTextRows<4>()) << "first-generation records";

  std::vector<Record2015Row> openedRecords2015;
  EXPECT_EQ(ReadRecordFile(RecordFileText(TypedTextRows<5>()), kCardFileReplace, kRoom,
                           openedRecords2015),
            CardFileRead::kRead);
  EXPECT_EQ(openedRecords2015, SavedTextRows<5>()) << "2015 records";

  // The label is the role and type chosen from lists; ID, owner name, times
  // and days are typed. An empty time is saved as left open ("-").
  const auto toCards2015 = [](const std::vector<std::array<std::string, 5>>& rows, bool back) {
    std::vector<CardRow> cards;
    for (const auto& r : rows) {
      const auto time = [back](const std::string& text) {
        return back && text.empty() ? std::string("-") : text;
      };
      cards.push_back(Row2015("Master", "MiFare 1k", r[0], r[1], time(r[2]), time(r[3]), r[4]));
    }
    return cards;
  };
  std::vector<CardRow> opened2015;
  EXPECT_EQ(ReadCardFile(CardFileText(toCards2015(TypedTextRows<5>(), false)), kCardFileReplace,
                         kRoom, opened2015),
            CardFileRead::kRead);
  EXPECT_EQ(opened2015, toCards2015(SavedTextRows<5>(), true)) << "2015 cards";
}

// A field the row check refuses is refused again once the file is opened:
// saved without its ";", a time, days, an ID or a label could come back valid.
TEST(CardFileRoundTrip, ARefusedFieldStaysRefused) {
  const char* refused[] = {";", ";8:00", "8:00;", "\";\"", "1;2", "0A;1B", "\"8:00"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    const std::vector<CardRow> cards = {
        Row2015("Master", "MiFare 1k", "0A1B", "Jan", text, "16:00", "12345"),
        Row2015("Master", "MiFare 1k", "0A1C", "Jan", "7:00", text, "12345"),
        Row2015("Master", "MiFare 1k", "0A1D", "Jan", "7:00", "16:00", text),
        Row2015("Master", "MiFare 1k", text, "Jan", "7:00", "16:00", "12345"),
        Row2015("Master", text, "0A1E", "Jan", "7:00", "16:00", "12345"),
        Row2015("Master", "MiFare 1k", "0A1F", "Jan", "7:00", "16:00", "12345"),
    };
    std::vector<CardRow> opened;
    ASSERT_EQ(ReadCardFile(CardFileText(cards), kCardFileReplace, kRoom, opened),
              CardFileRead::kRead);
    EXPECT_EQ(opened, cards);
    ASSERT_EQ(opened.size(), cards.size());
    for (std::size_t i = 0; i + 1 < opened.size(); ++i) {
      EXPECT_NE(CheckCardRowFields(opened[i]).column, -1) << "row " << i;
    }
    EXPECT_EQ(CheckCardRowFields(opened.back()).column, -1);

    const std::vector<CardFileRowV1> cardsV1 = {{"Karta", text, "Jan"}, {text, "0A1B", "Jan"}};
    std::vector<CardFileRowV1> openedV1;
    ASSERT_EQ(ReadCardFileV1(CardFileTextV1(cardsV1), kCardFileReplace, kRoom, openedV1),
              CardFileRead::kRead);
    EXPECT_EQ(openedV1, cardsV1);
  }
}

// A row of nothing but empty fields would be saved as the title line, which
// opening skips: such a line brings no row, so what is opened is what a save
// gives back.
TEST(CardFileRoundTrip, ALineOfEmptyFieldsBringsNoRow) {
  const char* emptyLines[] = {";", ";;", ";;;;", ";;;;;", ";;;;;;;;", "\"\";\"\"", "\"\";;\"\""};
  for (const char* empty : emptyLines) {
    SCOPED_TRACE(empty);
    const std::string line = std::string(empty) + "\r\n";

    std::vector<RecordFileRowV1> v1;
    ASSERT_EQ(ReadRecordFileV1("\xEF\xBB\xBF[Zaznamy]\r\n;;;\r\n" + line +
                                   "5.4.2023 9:30;Karta;0102030405;Jan\r\n" + line,
                               kCardFileReplace, kRoom, v1),
              CardFileRead::kRead);
    EXPECT_EQ(v1, (std::vector<RecordFileRowV1>{{"5.4.2023 9:30", "Karta", "0102030405", "Jan"}}));
    std::vector<RecordFileRowV1> v1Again;
    ASSERT_EQ(ReadRecordFileV1(RecordFileTextV1(v1), kCardFileReplace, kRoom, v1Again),
              CardFileRead::kRead);
    EXPECT_EQ(v1Again, v1);

    std::vector<Record2015Row> records;
    ASSERT_EQ(ReadRecordFile(
                  "\xEF\xBB\xBF[Zaznamy]\r\n;;;;\r\n" + line + "5.3.2024 9:07;Start;;;0\r\n" + line,
                  kCardFileAddKeep, kRoom, records),
              CardFileRead::kRead);
    EXPECT_EQ(records, (std::vector<Record2015Row>{{"5.3.2024 9:07", "Start", "", "", "0"}}));
    std::vector<Record2015Row> recordsAgain;
    ASSERT_EQ(ReadRecordFile(RecordFileText(records), kCardFileReplace, kRoom, recordsAgain),
              CardFileRead::kRead);
    EXPECT_EQ(recordsAgain, records);

    // The first generation's card file saves an empty row as its title line too.
    std::vector<CardFileRowV1> cards;
    ASSERT_EQ(ReadCardFileV1("\xEF\xBB\xBF[Seznam karet]\r\n" + line + "Karta;0102;Jan\r\n",
                             kCardFileReplace, kRoom, cards),
              CardFileRead::kRead);
    EXPECT_EQ(cards, (std::vector<CardFileRowV1>{{"Karta", "0102", "Jan"}}));
  }
}

// ---- Bounds ----------------------------------------------------------------------------

std::string CardFile2015(int cards) {
  std::string text = "\xEF\xBB\xBF[Seznam karet]\r\nTyp;ID;Jméno majitele;Od;Do;Dny\r\n";
  for (int i = 0; i < cards; ++i) {
    text += "MiFare 1k;" + std::to_string(10 + i) + ";;0:00;24:00;1234567\r\n";
  }
  return text;
}

TEST(CardFileBounds, AFileBringingMoreCardsThanTheUnitHoldsLeavesTheRows) {
  const std::vector<CardRow> shown = {
      Row2015("Master", "MiFare 1k", "01", "", "0:00", "24:00", "1234567")};
  struct Case {
    int mode;
    int cards;
    CardFileRead result;
  };
  // Room for three rows: mode 1 replaces the shown row, modes 2 and 3 keep it.
  const Case cases[] = {
      {kCardFileReplace, 3, CardFileRead::kRead},
      {kCardFileReplace, 4, CardFileRead::kTooMany},
      {kCardFileAddKeep, 2, CardFileRead::kRead},
      {kCardFileAddKeep, 3, CardFileRead::kTooMany},
      {kCardFileAddOverwrite, 3, CardFileRead::kTooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.cards) + " cards");
    std::vector<CardRow> rows = shown;
    EXPECT_EQ(ReadCardFile(CardFile2015(c.cards), c.mode, 3, rows), c.result);
    if (c.result == CardFileRead::kTooMany) EXPECT_EQ(rows, shown);
  }

  // A card already shown is overwritten, not added, so it needs no room.
  std::vector<CardRow> rows = shown;
  EXPECT_EQ(
      ReadCardFile(CardFile2015(2) + "MiFare 1k;01;Znovu;;;\r\n", kCardFileAddOverwrite, 3, rows),
      CardFileRead::kRead);
  EXPECT_EQ(rows.size(), 3u);

  std::string records = "\xEF\xBB\xBF[Zaznamy]\r\n;;;;\r\n";
  for (int i = 0; i < 4; ++i)
    records += "1.1.2024 8:00;MiFare 1k;" + std::to_string(10 + i) + ";;1\r\n";
  rows = shown;
  EXPECT_EQ(ReadCardFile(records, kCardFileFromRecords, 3, rows), CardFileRead::kTooMany);
  EXPECT_EQ(rows, shown);

  std::string v1 = "\xEF\xBB\xBF[Seznam karet]\r\nTyp;ID;Jméno majitele\r\n";
  for (int i = 0; i < 4; ++i) v1 += "Karta;" + std::to_string(10 + i) + ";\r\n";
  std::vector<CardFileRowV1> rowsV1 = {{"Karta", "01", "A"}};
  EXPECT_EQ(ReadCardFileV1(v1, kCardFileReplace, 3, rowsV1), CardFileRead::kTooMany);
  EXPECT_EQ(rowsV1, (std::vector<CardFileRowV1>{{"Karta", "01", "A"}}));
  EXPECT_EQ(ReadCardFileV1(v1, kCardFileReplace, 4, rowsV1), CardFileRead::kRead);
  EXPECT_EQ(rowsV1.size(), 4u);
}

TEST(CardFileBounds, ARecordsFileBringingMoreRowsThanAGridKeepsLeavesTheRows) {
  const std::vector<RecordFileRowV1> shown = {{"1.1.2024 8:00", "Karta", "01", "A"}};
  const std::string file = "[Zaznamy]\r\n;;;\r\nx\r\ny\r\n";
  struct Case {
    int mode;
    std::size_t capacity;
    CardFileRead result;
  };
  const Case cases[] = {
      {kCardFileReplace, 2, CardFileRead::kRead},
      {kCardFileReplace, 1, CardFileRead::kTooMany},
      {kCardFileAddKeep, 3, CardFileRead::kRead},
      {kCardFileAddOverwrite, 2, CardFileRead::kTooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", room " + std::to_string(c.capacity));
    std::vector<RecordFileRowV1> rows = shown;
    EXPECT_EQ(ReadRecordFileV1(file, c.mode, c.capacity, rows), c.result);
    if (c.result == CardFileRead::kTooMany) EXPECT_EQ(rows, shown);
  }
  std::vector<std::array<std::string, 5>> rows2015;
  EXPECT_EQ(ReadRecordFile("[Zaznamy]\r\n;;;;\r\na\r\nb\r\nc\r\n", kCardFileReplace, 2, rows2015),
            CardFileRead::kTooMany);
  EXPECT_TRUE(rows2015.empty());
}

// A line ending in a long run of ";" is one row of its first fields, whatever
// its length, and a label without ";" is taken apart by its first characters
// only.
TEST(CardFileBounds, ALongLineIsOneRowOfItsFirstFields) {
  const std::string semicolons(100000, ';');
  const std::string section2015 = "\xEF\xBB\xBF[Seznam karet]\r\n";
  std::vector<CardRow> rows;
  ASSERT_EQ(
      ReadCardFile(section2015 + "Master " + semicolons + "\r\n", kCardFileReplace, kRoom, rows),
      CardFileRead::kRead);
  EXPECT_EQ(rows,
            (std::vector<CardRow>{Row2015("Master", "", "", "", "0:00", "24:00", "1234567")}));

  const std::string label = "Access " + std::string(100000, 'x');
  ASSERT_EQ(ReadCardFile(section2015 + label + "\r\n", kCardFileReplace, kRoom, rows),
            CardFileRead::kRead);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].role, "Přístup");
  EXPECT_EQ(rows[0].type, std::string(100000, 'x'));

  std::vector<CardFileRowV1> rowsV1;
  ASSERT_EQ(ReadCardFileV1("[Seznam karet]\r\nKarta;01" + semicolons + "\r\n", kCardFileReplace,
                           kRoom, rowsV1),
            CardFileRead::kRead);
  EXPECT_EQ(rowsV1, (std::vector<CardFileRowV1>{{"Karta", "01", ""}}));

  std::vector<RecordFileRowV1> records;
  ASSERT_EQ(ReadRecordFileV1("[Zaznamy]\r\n1.1.2024;Karta" + semicolons + "\r\n", kCardFileReplace,
                             kRoom, records),
            CardFileRead::kRead);
  EXPECT_EQ(records, (std::vector<RecordFileRowV1>{{"1.1.2024", "Karta", "", ""}}));
}

}  // namespace
