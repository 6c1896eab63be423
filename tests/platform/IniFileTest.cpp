/*
 * Tests TIniFile, an INI reader and editor that keeps the file's own lines, finds sections and
 * keys regardless of case and writes CRLF text. A file comes from FromText, from KeysFromText or
 * from a path. It is read through typed Read calls that fall back to a default, and edited with
 * Write, DeleteKey and EraseSection. The result is written by ToText or, for a loaded path, by
 * UpdateFile. The edit tests compare whole ToText results to pin down where each line goes, and
 * the size test reads the static LookupCostSoFar counters to show that lookups use an index. The
 * disk tests run in a TempFolder and check the FileFailure that LastFailure keeps.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "support/FileFailures.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

namespace fs = std::filesystem;
using platform::TIniFile;
using Names = std::vector<std::string>;

// Shared sample: trimmed values, an empty value, integers, booleans, a $ hex value, a bad number,
// a value holding '=', comma and point decimals, then a section with only a comment and one with
// the same key twice in different case.
const char kUnits[] =
    "; GatelReader units\r\n"
    "[Zarizeni 12]\r\n"
    "Typ=3\r\n"
    "  Popis = Vchod A  \r\n"
    "Heslo=\r\n"
    "Aktivni=1\r\n"
    "Zapnuto=true\r\n"
    "Desitka=10\r\n"
    "Hex=$1F\r\n"
    "Spatne=12x\r\n"
    "Url=a=b\r\n"
    "Pomer=1,5\r\n"
    "Delka=0.25\r\n"
    "\r\n"
    "[Prazdna]\r\n"
    "; only a comment\r\n"
    "\r\n"
    "[Jine]\r\n"
    "Key=first\r\n"
    "KEY=second\r\n";

TEST(IniFileRead, ValuesAreFoundIgnoringCaseAndTrimmed) {
  const auto ini = TIniFile::FromText(kUnits);
  EXPECT_EQ(ini.ReadString("zarizeni 12", "POPIS", "d"), "Vchod A");
  // Only the first '=' splits key from value, so Url reads a=b.
  EXPECT_EQ(ini.ReadString("Zarizeni 12", "Url", "d"), "a=b");
  EXPECT_EQ(ini.ReadString("Zarizeni 12", "Heslo", "d"), "");
  EXPECT_EQ(ini.ReadString("Zarizeni 12", "Chybi", "d"), "d");
  EXPECT_EQ(ini.ReadString("Zarizeni 99", "Typ", "d"), "d");
  EXPECT_TRUE(ini.ValueExists("ZARIZENI 12", "heslo"));
  EXPECT_FALSE(ini.ValueExists("Zarizeni 12", "Chybi"));
}

TEST(IniFileRead, IntegersBoolsAndFloatsFallBackToTheDefault) {
  const auto ini = TIniFile::FromText(kUnits);
  const char* s = "Zarizeni 12";
  EXPECT_EQ(ini.ReadInteger(s, "Typ", -1), 3);
  // $1F is read as hexadecimal, 0x1F = 31; 12x and an empty value are not integers and give the
  // default.
  EXPECT_EQ(ini.ReadInteger(s, "Hex", -1), 31);
  EXPECT_EQ(ini.ReadInteger(s, "Spatne", -1), -1);
  EXPECT_EQ(ini.ReadInteger(s, "Heslo", -1), -1);
  EXPECT_EQ(ini.ReadInteger(s, "Chybi", -1), -1);

  // As these cases show, 1 and 10 read true, 3 and true read false, and an empty or missing value
  // gives the default.
  EXPECT_TRUE(ini.ReadBool(s, "Aktivni", false));
  EXPECT_TRUE(ini.ReadBool(s, "Desitka", false));
  EXPECT_FALSE(ini.ReadBool(s, "Zapnuto", true));
  EXPECT_FALSE(ini.ReadBool(s, "Typ", true));
  EXPECT_TRUE(ini.ReadBool(s, "Heslo", true));
  EXPECT_FALSE(ini.ReadBool(s, "Heslo", false));
  EXPECT_TRUE(ini.ReadBool(s, "Chybi", true));

  // A comma and a point are both taken as the decimal separator: 1,5 reads as 1.5.
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, "Pomer", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, "Delka", 0), 0.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, "Typ", 0), 3.0);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, "Spatne", 7.5), 7.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, "Heslo", 7.5), 7.5);
}

TEST(IniFileRead, FirstOfEqualKeysWinsAndEmptySectionsDoNotExist) {
  const auto ini = TIniFile::FromText(kUnits);
  // Key and KEY are one name: the first value is read, and the name is listed once, spelled as it
  // first appeared.
  EXPECT_EQ(ini.ReadString("Jine", "key", ""), "first");
  EXPECT_EQ(ini.ReadSection("Jine"), Names{"Key"});
  // Prazdna holds only a comment, so it is neither found nor listed among the sections.
  EXPECT_FALSE(ini.SectionExists("Prazdna"));
  EXPECT_TRUE(ini.SectionExists("jine"));
  EXPECT_EQ(ini.ReadSections(), (Names{"Zarizeni 12", "Jine"}));
  EXPECT_EQ(ini.ReadSection("Zarizeni 12"),
            (Names{"Typ", "Popis", "Heslo", "Aktivni", "Zapnuto", "Desitka", "Hex", "Spatne", "Url",
                   "Pomer", "Delka"}));
  EXPECT_TRUE(ini.ReadSection("Prazdna").empty());
}

TEST(IniFileRead, AnyLineEndAndAByteOrderMarkGiveTheSameFile) {
  const char* lines[] = {"[A]", "x = 1", "; note", "", "[B]", "y=2"};
  const std::string canonical = "[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n";
  // Six inputs: three line ends, each with and without a byte order mark; ToText drops the mark,
  // trims spaces around '=', keeps comments and blank lines and ends every line with CRLF.
  for (const char* ending : {"\r\n", "\n", "\r"}) {
    for (bool bom : {false, true}) {
      std::string text = bom ? "\xEF\xBB\xBF" : "";
      for (const char* line : lines) text += std::string(line) + ending;
      const auto ini = TIniFile::FromText(text);
      SCOPED_TRACE(std::string("bom ") + (bom ? "yes" : "no") + ", ending " +
                   std::to_string(std::string(ending).size()) + " bytes");
      EXPECT_EQ(ini.ReadSections(), (Names{"A", "B"}));
      EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
      EXPECT_EQ(ini.ToText(), canonical);
    }
  }
}

TEST(IniFileRead, RepeatedSectionHeaderIsOneSection) {
  // The later [a] adds to A: its x=9 is a second copy of x, so x still reads 1, while y is new and
  // is listed after x.
  auto ini = TIniFile::FromText("[A]\r\nx=1\r\n[B]\r\nz=3\r\n[a]\r\nx=9\r\ny=2\r\n");
  EXPECT_EQ(ini.ReadSections(), (Names{"A", "B"}));
  EXPECT_EQ(ini.ReadSection("A"), (Names{"x", "y"}));
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
}

// A file read only for its keys keeps nothing else: comments, stray lines,
// headers of sections without keys.
TEST(IniFileRead, KeysFromTextReadsLikeFromTextAndKeepsOnlyTheKeys) {
  const std::string text =
      "stray\r\n[Prazdny]\r\n; komentar\r\nradek bez rovnitka\r\n[A]\r\n;x=1\r\n"
      "Klic=1\r\nklic=2\r\n[B]\r\n[a]\r\nDalsi = dva \r\n";
  const TIniFile full = TIniFile::FromText(text);
  const TIniFile keys = TIniFile::KeysFromText(text);
  EXPECT_EQ(keys.ReadSections(), full.ReadSections());
  // Only A has keys: [Prazdny] holds a comment and a line without '=', [B] is empty, and [a]
  // merges into A.
  EXPECT_EQ(keys.ReadSections(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(keys.ReadSection("a"), full.ReadSection("a"));
  EXPECT_EQ(keys.ReadString("A", "KLIC", ""), "1");
  EXPECT_EQ(keys.ReadString("A", "Dalsi", ""), "dva");
  EXPECT_FALSE(keys.ValueExists("A", ";x"));
  // Neither is a key equal to one before it, which is never read.
  EXPECT_EQ(keys.ToText(), "[A]\r\nKlic=1\r\nDalsi=dva\r\n");
}

TEST(IniFileEdit, WritesReplaceInPlaceAndAppendNewKeysAndSections) {
  auto ini = TIniFile::FromText(
      "; nastaveni\n"
      "[Gatel]\n"
      "Jmeno = Brana\n"
      "; casy\n"
      "Cas=5\n"
      "\n\n"
      "[Zvuk]\n"
      "Hlasitost=3\n");
  // An existing value is replaced on its own line, a new key goes after the last key of its
  // section, and a new section is appended after one blank line; the two blank lines before [Zvuk]
  // come out as one, untouched lines come out trimmed, and WriteBool stores 1 and 0.
  ini.WriteInteger("gatel", "CAS", -7);
  ini.WriteString("Gatel", "Novy", "x y");
  ini.WriteBool("ZVUK", "Zapnuto", true);
  ini.WriteBool("Zvuk", "Ticho", false);
  ini.WriteString("Nova", "A", "1");
  EXPECT_EQ(ini.ToText(),
            "; nastaveni\r\n"
            "[Gatel]\r\n"
            "Jmeno=Brana\r\n"
            "; casy\r\n"
            "Cas=-7\r\n"
            "Novy=x y\r\n"
            "\r\n"
            "[Zvuk]\r\n"
            "Hlasitost=3\r\n"
            "Zapnuto=1\r\n"
            "Ticho=0\r\n"
            "\r\n"
            "[Nova]\r\n"
            "A=1\r\n");
}

// A value is one line: a line break in it would end the value there and could
// start a section of its own.
TEST(IniFileEdit, ALineBreakInAValueIsWrittenAsASpace) {
  auto ini = TIniFile::FromText("[Gatel]\nJmeno=Brana\n");
  // A CR LF pair becomes one space and each lone CR or LF one more, so a\rb\n\nc is written as a,
  // space, b, two spaces, c.
  ini.WriteString("Gatel", "Jmeno", "Brana\r\n[Zvuk]");
  ini.WriteString("Gatel", "Popis", "a\rb\n\nc");
  ini.WriteString("Zvuk", "Hlasitost", "3");
  EXPECT_EQ(ini.ToText(),
            "[Gatel]\r\n"
            "Jmeno=Brana [Zvuk]\r\n"
            "Popis=a b  c\r\n"
            "\r\n"
            "[Zvuk]\r\n"
            "Hlasitost=3\r\n");
  // Reading the text back shows [Zvuk] stayed inside the value instead of starting a second Zvuk
  // section.
  const auto again = TIniFile::FromText(ini.ToText());
  EXPECT_EQ(again.ReadString("Gatel", "Jmeno", ""), "Brana [Zvuk]");
  EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"Gatel", "Zvuk"}));
}

TEST(IniFileEdit, DeleteKeyRemovesEveryCopyAndEraseSectionTheWholeBlock) {
  auto ini = TIniFile::FromText(kUnits);
  // Both Key and KEY go; with no key left, Jine no longer counts as a section.
  ini.DeleteKey("jine", "key");
  EXPECT_FALSE(ini.ValueExists("Jine", "Key"));
  EXPECT_FALSE(ini.SectionExists("Jine"));

  // The emptied section's header is reused, not repeated.
  ini.WriteString("JINE", "New", "v");
  // As the result shows, erasing takes a section's header, keys, comments and the blank lines
  // after it; erasing Prazdna, which has no keys, still removes its lines.
  ini.EraseSection("zarizeni 12");
  ini.EraseSection("Prazdna");
  EXPECT_EQ(ini.ToText(), "; GatelReader units\r\n[Jine]\r\nNew=v\r\n");
  EXPECT_EQ(ini.ReadSections(), Names{"Jine"});
}

// Keys and sections are found through an index; it must follow every edit
// that moves or removes lines.
TEST(IniFileEdit, LookupsStayRightAfterErasingAndDeleting) {
  auto ini = TIniFile::FromText("[A]\r\nk=1\r\n[B]\r\nx=1\r\nX=2\r\ny=3\r\n[C]\r\nz=4\r\n");
  // X replaces the first of x and X, so x then reads first.
  ini.WriteString("b", "X", "first");
  EXPECT_EQ(ini.ReadString("B", "x", ""), "first");

  ini.EraseSection("A");
  EXPECT_EQ(ini.ReadString("C", "z", ""), "4");
  ini.WriteString("c", "w", "5");
  // DeleteKey removes both x and X; writing x afterwards appends it after y, and A, already
  // erased, comes back as a new section at the end.
  ini.DeleteKey("B", "x");
  EXPECT_EQ(ini.ReadString("B", "y", ""), "3");
  ini.WriteString("B", "y", "6");
  ini.WriteString("B", "x", "7");
  ini.WriteString("A", "k", "8");
  EXPECT_EQ(ini.ToText(), "[B]\r\ny=6\r\nx=7\r\n\r\n[C]\r\nz=4\r\nw=5\r\n\r\n[A]\r\nk=8\r\n");

  // The copy has its own lines and index: erasing B from ini leaves B readable in copy.
  const TIniFile copy = ini;
  ini.EraseSection("B");
  EXPECT_EQ(copy.ReadString("b", "Y", ""), "6");
  EXPECT_EQ(ini.ReadString("b", "Y", "gone"), "gone");
  EXPECT_EQ(ini.ReadString("a", "K", ""), "8");
}

// A unit list holds tens of thousands of keys in one section; finding each
// by a scan made writing and reading such a file take minutes. A lookup
// compares the name it asks for with about one key; a scan, with half the
// section.
TEST(IniFileSize, ASectionOfTwoHundredThousandKeysIsWrittenAndReadBackByKeyNotByScan) {
  constexpr int kKeys = 200000;
  // LookupCostSoFar is a running total, so only the change between before and after is checked.
  const TIniFile::LookupCost before = TIniFile::LookupCostSoFar();

  auto ini = TIniFile::FromText("");
  // Keys are written as K_ID and a number and read back as k_id in lower case, so every read also
  // tests case-insensitive lookup.
  for (int i = 0; i < kKeys; ++i) ini.WriteInteger("Zarizeni 1", "K_ID" + std::to_string(i), i);
  ini.WriteString("zarizeni 1", "k_id7", "replaced");
  const auto read = TIniFile::FromText(ini.ToText());
  const Names keys = read.ReadSection("Zarizeni 1");
  int wrong = 0;
  for (int i = 0; i < kKeys; ++i) {
    if (i != 7 && read.ReadInteger("ZARIZENI 1", "k_id" + std::to_string(i), -1) != i) ++wrong;
  }

  const TIniFile::LookupCost after = TIniFile::LookupCostSoFar();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(read.ReadString("Zarizeni 1", "K_ID7", ""), "replaced");
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(kKeys));
  EXPECT_EQ(keys[kKeys - 1], "K_ID" + std::to_string(kKeys - 1));
  // The writes and the reads, each a lookup.
  const std::uint64_t lookups = after.keyLookups - before.keyLookups;
  // 200000 writes plus the replacing write, and 199999 reads with 7 skipped, make 400000 lookups;
  // the ReadString of K_ID7 comes after the second sample and is not counted.
  EXPECT_GE(lookups, 2u * kKeys);
  // Fewer than two names compared per lookup on average, where a scan would compare about 100000.
  EXPECT_LT(after.namesCompared - before.namesCompared, 2 * lookups)
      << "names compared in " << lookups << " lookups";
}

class IniFileOnDisk : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"ini"};
};

TEST_F(IniFileOnDisk, UpdateFileWritesTheEditedFileAndOnlyThen) {
  const std::string path = folder_.PathOf("units.ini");
  folder_.Write("units.ini", "[Gatel]\nCas=5\n");
  {
    // The constructor loads the file; the write only changes memory and nothing is written on
    // destruction, as the unchanged file below shows.
    TIniFile ini(path);
    EXPECT_TRUE(ini.Loaded());
    EXPECT_EQ(ini.FileName(), path);
    ini.WriteString("Gatel", "Cas", "6");
  }
  EXPECT_EQ(platform::ReadWholeFile(path), "[Gatel]\nCas=5\n");

  TIniFile ini(path);
  ini.WriteString("Gatel", "Cas", "6");
  ini.WriteString("Zvuk", "Ton", "A4");
  ASSERT_TRUE(ini.UpdateFile()) << testing::PrintToString(ini.LastFailure());
  EXPECT_EQ(platform::ReadWholeFile(path), "[Gatel]\r\nCas=6\r\n\r\n[Zvuk]\r\nTon=A4\r\n");
  // UpdateFile leaves no other file behind in the folder.
  EXPECT_EQ(folder_.Entries(), Names{"units.ini"});
}

TEST_F(IniFileOnDisk, MissingFileIsAnEmptyIniThatUpdateFileCreates) {
  TIniFile ini(folder_.PathOf("new.ini"));
  EXPECT_FALSE(ini.Loaded());
  // A missing file is not a failure: LastFailure keeps its default value.
  EXPECT_EQ(ini.LastFailure(), platform::FileFailure{});
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteInteger("S", "K", 1);
  ASSERT_TRUE(ini.UpdateFile()) << testing::PrintToString(ini.LastFailure());
  EXPECT_EQ(TIniFile(folder_.PathOf("new.ini")).ReadInteger("s", "k", 0), 1);
}

TEST_F(IniFileOnDisk, UpdateFileIntoAMissingFolderFailsAndLeavesNothing) {
  const std::string path = folder_.PathOf("missing/units.ini");
  TIniFile ini(path);
  ini.WriteString("S", "K", "v");
  EXPECT_FALSE(ini.UpdateFile());
  // The failure carries the system's ENOENT, and the folder stays empty, with no partial file
  // left.
  EXPECT_EQ(ini.LastFailure(), (platform::FileFailure{platform::FileFault::kSystem, ENOENT}));
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(IniFileOnDisk, UnreadableFileIsReported) {
  fs::create_directory(folder_.PathOf("folder.ini"));
  TIniFile ini(folder_.PathOf("folder.ini"));
  EXPECT_FALSE(ini.Loaded());
  // A directory in place of the file is refused with EISDIR.
  EXPECT_EQ(ini.LastFailure(), (platform::FileFailure{platform::FileFault::kSystem, EISDIR}));
}

// Not waiting for a writer that never comes.
TEST_F(IniFileOnDisk, APipeIsAnUnreadableFileNotAnEmptyOne) {
  const testing_support::UnwrittenFifo fifo(folder_.PathOf("pipe.ini"));
  TIniFile ini(fifo.Path());
  EXPECT_FALSE(ini.Loaded());
  // A FIFO is refused as kNotRegular with no errno.
  EXPECT_EQ(ini.LastFailure(), platform::FileFailure{platform::FileFault::kNotRegular});
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "the open waited for a writer";
}

TEST(IniFileWithoutFile, UpdateFileFails) {
  auto ini = TIniFile::FromText("[S]\nK=1\n");
  EXPECT_FALSE(ini.Loaded());
  EXPECT_TRUE(ini.FileName().empty());
  // A file built from text has no file name, so UpdateFile fails with ENOENT.
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(ini.LastFailure(), (platform::FileFailure{platform::FileFault::kSystem, ENOENT}));
}

}  // namespace
