// The first-generation editor's card and records files as texts: what a save
// writes, and how each of the open dialog's four modes joins a file's rows to
// the rows shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gatel/v1/GatelCardFile.h"

namespace {

using Rows = std::vector<CardFileRowV1>;

// More rows than any file here brings.
constexpr std::size_t kRoom = 100;

const Rows kShown = {
    {"Karta", "0102030405", "Jan"},
    {"iButton", "0A0B0C0D0E0F", "Eva"},
};

// A file of this program: one card already shown (a 20-character ID), one
// shown under lower-case letters, one new.
const std::string kLaterFile =
    "\xEF\xBB\xBF[Seznam karet]\r\n"
    "Typ;ID;Jméno majitele\r\n"
    ";;\r\n"
    "master KARTA;00010002000300040005;Nový\r\n"
    "iButton;0a0b0c0d0e0f;Petr\r\n"
    "Read karta;1122334455;Ivo\r\n";

// A file of the 2011 program: a filler character before every digit.
const std::string k2011File =
    "[Seznam karet]\r\n"
    "Typ;ID;Jméno\r\n"
    ";;Jméno\r\n"
    "Karta;x1x1x2x2x3x3x4x4x5x5;Jan\r\n"
    "MASTER karta;-A-1-B-2-C-3;Eva\r\n";

TEST(GatelCardFile, SavedFileEqualsTheHandWrittenOne) {
  const Rows rows = {{"Karta", "0102030405", "Novák; Jan"}, {"Master iButton", "0A0B0C0D0E0F", ""}};
  EXPECT_EQ(CardFileTextV1(rows),
            "\xEF\xBB\xBF[Seznam karet]\r\n"
            "Typ;ID;Jméno majitele\r\n"
            "Karta;0102030405;Novák Jan\r\n"
            "Master iButton;0A0B0C0D0E0F;\r\n");
  EXPECT_EQ(CardFileTextV1({}), "\xEF\xBB\xBF[Seznam karet]\r\nTyp;ID;Jméno majitele\r\n");
}

TEST(GatelCardFile, EachModeJoinsTheFileToTheShownRows) {
  struct Case {
    int mode;
    const std::string* file;
    Rows expected;
  };
  const std::vector<Case> cases = {
      {kCardFileReplace,
       &kLaterFile,
       {{"Master karta", "0102030405", "Nový"},
        {"iButton", "0a0b0c0d0e0f", "Petr"},
        {"Read karta", "1122334455", "Ivo"}}},
      // Cards already shown keep their role and name.
      {kCardFileAddKeep,
       &kLaterFile,
       {{"Karta", "0102030405", "Jan"},
        {"iButton", "0A0B0C0D0E0F", "Eva"},
        {"Read karta", "1122334455", "Ivo"}}},
      // Cards already shown take the file's role, ID and name, in their place.
      {kCardFileAddOverwrite,
       &kLaterFile,
       {{"Master karta", "0102030405", "Nový"},
        {"iButton", "0a0b0c0d0e0f", "Petr"},
        {"Read karta", "1122334455", "Ivo"}}},
      {kCardFileImport2011,
       &k2011File,
       {{"Karta", "1122334455", "Jan"}, {"Master karta", "A1B2C3", "Eva"}}},
      // The 2011 title lines are cards for a mode that does not expect them.
      {kCardFileAddKeep,
       &k2011File,
       {{"Karta", "0102030405", "Jan"},
        {"iButton", "0A0B0C0D0E0F", "Eva"},
        {"Typ", "ID", "Jméno"},
        {"", "", "Jméno"},
        {"Karta", "1122334455", "Jan"},
        {"Master karta", "-A-1-B-2-C-3", "Eva"}}},
  };
  for (const Case& c : cases) {
    Rows rows = kShown;
    ASSERT_EQ(ReadCardFileV1(*c.file, c.mode, kRoom, rows), CardFileRead::kRead)
        << "mode " << c.mode;
    EXPECT_EQ(rows, c.expected) << "mode " << c.mode;
  }
}

TEST(GatelCardFile, ACardTwiceInTheGridIsOverwrittenTwiceAndAddedOnce) {
  Rows rows = {{"Karta", "1122334455", "A"}, {"Karta", "1122334455", "B"}};
  ASSERT_EQ(ReadCardFileV1(kLaterFile, kCardFileAddOverwrite, kRoom, rows), CardFileRead::kRead);
  EXPECT_EQ(rows, (Rows{{"Read karta", "1122334455", "Ivo"},
                        {"Read karta", "1122334455", "Ivo"},
                        {"Master karta", "0102030405", "Nový"},
                        {"iButton", "0a0b0c0d0e0f", "Petr"}}));

  // A card twice in the file is added once in mode 2.
  Rows keep;
  ASSERT_EQ(
      ReadCardFileV1(kLaterFile + "Karta;1122334455;Znovu\r\n", kCardFileAddKeep, kRoom, keep),
      CardFileRead::kRead);
  EXPECT_EQ(keep.size(), 3u);
  EXPECT_EQ(keep[2], (CardFileRowV1{"Read karta", "1122334455", "Ivo"}));
}

TEST(GatelCardFile, SavedCardsComeBackWithoutTheirSemicolons) {
  const Rows saved = {{"Karta", "0102030405", "Novák; Jan"}, {"Read iButton", "0A0B0C0D0E0F", ""}};
  Rows rows = kShown;
  ASSERT_EQ(ReadCardFileV1(CardFileTextV1(saved), kCardFileReplace, kRoom, rows),
            CardFileRead::kRead);
  EXPECT_EQ(rows, (Rows{{"Karta", "0102030405", "Novák Jan"}, {"Read iButton", "0A0B0C0D0E0F", ""}}));
}

TEST(GatelCardFile, AFileWithoutCardsChangesNothing) {
  for (int mode : {kCardFileReplace, kCardFileImport2011}) {
    Rows rows = kShown;
    EXPECT_EQ(ReadCardFileV1("\xEF\xBB\xBF[Zaznamy]\r\n;;;\r\nKarta;0102030405;Jan\r\n", mode,
                             kRoom, rows),
              CardFileRead::kNoSection);
    EXPECT_EQ(rows, kShown);
  }
}

TEST(GatelRecordFile, SavedAndOpenedAgainInEachMode) {
  const std::vector<RecordFileRowV1> rows = {
      {"5.4.2023 9:30", "Karta", "0102030405", "Novák; Jan"},
      {"6.4.2023 10:00", "Start systému", "0001", ""},
  };
  const std::string text = RecordFileTextV1(rows);
  EXPECT_EQ(text,
            "\xEF\xBB\xBF[Zaznamy]\r\n"
            ";;;\r\n"
            "5.4.2023 9:30;Karta;0102030405;Novák Jan\r\n"
            "6.4.2023 10:00;Start systému;0001;\r\n");

  std::vector<RecordFileRowV1> expected = rows;
  expected[0][3] = "Novák Jan";
  for (int mode : {kCardFileReplace, kCardFileImport2011}) {
    std::vector<RecordFileRowV1> opened = {{"x", "y", "z", "w"}};
    ASSERT_EQ(ReadRecordFileV1(text, mode, kRoom, opened), CardFileRead::kRead);
    EXPECT_EQ(opened, expected) << "mode " << mode;
  }
  for (int mode : {kCardFileAddKeep, kCardFileAddOverwrite}) {
    std::vector<RecordFileRowV1> opened = expected;
    ASSERT_EQ(ReadRecordFileV1(text, mode, kRoom, opened), CardFileRead::kRead);
    ASSERT_EQ(opened.size(), 4u) << "mode " << mode;
    EXPECT_EQ(opened[2], expected[0]);
    EXPECT_EQ(opened[3], expected[1]);
  }

  // An empty grid: only the section and the title row, which opens to nothing.
  const std::string empty = RecordFileTextV1({});
  EXPECT_EQ(empty, "\xEF\xBB\xBF[Zaznamy]\r\n;;;\r\n");
  std::vector<RecordFileRowV1> opened = expected;
  ASSERT_EQ(ReadRecordFileV1(empty, kCardFileReplace, kRoom, opened), CardFileRead::kRead);
  EXPECT_TRUE(opened.empty());

  // A card file holds no records: nothing changes.
  opened = expected;
  EXPECT_EQ(ReadRecordFileV1(kLaterFile, kCardFileReplace, kRoom, opened),
            CardFileRead::kNoSection);
  EXPECT_EQ(opened, expected);
}

}  // namespace
