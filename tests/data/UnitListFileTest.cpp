/*
 * Tests saving the global unit list to its INI-style file, opening it again, and the checks and
 * error boxes around both. Each fixture test moves UnitList aside, scripts the message and file
 * dialogs, sets the locale to C and works in a temporary folder. SaveAndOpen writes a list and
 * reads it back through the same functions the program calls. GatelUnit and DeviceUnit fill fields
 * with distinct values, and AsReadBack models what the file keeps, so a round trip can be compared
 * field by field. Golden texts and a stored file pin the exact bytes, and hand-written and damaged
 * files pin defaults, limits and messages.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <variant>

#include "comm/BusCommands.h"
#include "data/UnitListFile.h"
#include "platform/IniFile.h"
#include "support/FailingWrites.h"
#include "support/Hex.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::ModalResult;

// The closing sentence of the box shown when an opened file is refused.
constexpr char kUnchanged[] = "Seznam jednotek zůstal beze změny.";

using testing_support::HexOf;
using testing_support::ScopedEnv;

// Fixtures are written with "\n"; the file has CR LF.
std::string Crlf(std::string_view text) {
  // Puts a CR before each LF. The fixtures hold bare LF only, so no line ends with two CRs.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

CodeTableArray Table(int step, int offset) {
  CodeTableArray t;
  // Entry i is i*step+offset cut to a byte, so Table(3, 12) starts 12, 15, 18 and wraps past 255.
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * step + offset);
  return t;
}

class UnitListFileTest : public ::testing::Test {
 protected:
  // The global list is moved out so every test starts with an empty list, and TearDown puts it
  // back whatever the test left in it.
  void SetUp() override {
    saved_ = std::move(UnitList);
    UnitList.clear();
  }
  void TearDown() override { UnitList = std::move(saved_); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // UnitList is cleared between save and open, so the returned list comes only from the file. The
  // checks are EXPECT, so a failed step still returns what was read.
  std::vector<TSeznamZarizeni> SaveAndOpen(const std::vector<TSeznamZarizeni>& list) {
    UnitList = list;
    const std::string path = folder_.PathOf("units.seznam");
    EXPECT_TRUE(SaveUnitListFile(path));
    UnitList.clear();
    EXPECT_TRUE(OpenUnitListFile(path));
    return UnitList;
  }

  // Answers and records the message boxes and file dialogs shown during a test.
  testing_support::ScriptedDialogs dialogs_;
  // Floats are written with the locale's separator; these tests fix it.
  ScopedEnv locale_{"LC_ALL", "C"};
  // Every file of a test is made in this folder, and Entries lists what is left in it.
  testing_support::TempFolder folder_{"unitlist"};

 private:
  std::vector<TSeznamZarizeni> saved_;
};

// ---- Saving and reading back ------------------------------------------------------

// Every field of the table gets a value of its own, none of them a default.
TKonfigurace DistinctKonfigurace(int seed) {
  TKonfigurace k;
  int n = seed;
  for (const auto& f : kKonfiguraceIntFields) f.Set(k, 1000 + 37 * ++n);
  for (const auto& f : kKonfiguraceTextFields) k.*f.member = "text " + std::to_string(++n);
  for (const auto& f : kKonfiguraceBytesFields) {
    for (std::uint8_t& b : f.Bytes(k)) b = static_cast<std::uint8_t>(++n * 11);
  }
  for (const auto& f : kKonfiguraceSignedListFields) {
    for (std::int8_t& v : k.*f.member) v = static_cast<std::int8_t>(++n * 13);
  }
  for (std::size_t g = 0; g < kSkupinaCount; ++g) {
    k.Skupina[g] = ++n;
    k.SkupinaOd[g] = ++n * 3;
    k.SkupinaDo[g] = kTimeLeftOpen;
  }
  return k;
}

// A unit of a Gatel kind with fields set: Nazev only for a 2015 unit, a password holding ; and =,
// three cards and two records. Kapacita, Volba1, Volba2 and the records' TypKarty and Ctecka are
// set to show that the file drops them.
TSeznamZarizeni GatelUnit(std::int32_t id, std::int32_t typ) {
  TSeznamZarizeni e;
  e.ID = id;
  e.Typ = typ;
  e.Nazev = typ == dtGatel2015 ? "00:1A:7D:DA:71:" + std::to_string(id) : "";
  e.Popis = "Vchod " + std::to_string(id);
  e.Heslo = "heslo;=" + std::to_string(id);
  e.CodeTable = Table(3, id);
  e.Konfigurace = DistinctKonfigurace(id);
  e.Kapacita = 2048;
  for (int j = 0; j < 3; ++j) {
    TKarta c;
    c.Role = j + 1;
    c.TypKarty = 2 + j;
    c.PlatnostOd = j == 0 ? kTimeLeftOpen : 60 * j;
    c.PlatnostDo = 1000 + j;
    c.Dny = static_cast<std::uint8_t>(0x55 + j);
    c.Volba1 = 1;
    c.Volba2 = 2;
    c.ID = "04A1B2C3D4E5F" + std::to_string(j);
    c.Jmeno = "Jan Novák " + std::to_string(j);
    e.Karty.push_back(c);
  }
  for (int j = 0; j < 2; ++j) {
    TPristup p;
    p.TypZaznamu = 9 + j;
    p.TypKarty = 2;
    p.Ctecka = 1;
    p.Cas = 45123.375 + j * 1.25;
    p.ID = "0A0B0C" + std::to_string(j);
    p.Jmeno = j == 0 ? "" : "Petra Nová";
    e.Pristupy.push_back(p);
  }
  return e;
}

// A unit whose DataZarizeni holds the record NewDeviceRecord makes for the kind. Each record
// alternative gets a value that differs from its default. A kind without a record keeps
// std::monostate and gets nothing.
TSeznamZarizeni DeviceUnit(std::int32_t id, std::int32_t typ) {
  TSeznamZarizeni e;
  e.ID = id;
  e.Typ = typ;
  e.Popis = "Čtečka " + std::to_string(id);
  e.Heslo = "jednotka " + std::to_string(id);
  e.CodeTable = Table(5, id);
  e.Konfigurace.DevID = static_cast<std::uint8_t>(id);
  e.DataZarizeni = NewDeviceRecord(typ);
  std::visit(
      [](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, TRozhraniCtecky>) {
          r.TargetID = 9;
          r.Usporadani[0] = -1;
        } else if constexpr (std::is_same_v<R, TCteckaBT>) {
          for (int j = 0; j < 3; ++j) {
            TKartaCteckyBT d;
            d.Vstup = static_cast<std::uint8_t>(j);
            d.Typ = kBTCardType;
            d.Volby = 1;
            d.ID = "00112233445" + std::to_string(j);
            r.Zarizeni.push_back(d);
          }
        } else if constexpr (std::is_same_v<R, TCteckaQuibo>) {
          r.CasZakmitu = 77;
        } else if constexpr (std::is_same_v<R, THalvo>) {
          r.CodeTable = Table(7, 3);  // another table than the unit's
          r.TextAlarmu = "Požár";
        } else if constexpr (!std::is_same_v<R, std::monostate>) {
          r.Popis = "Popis záznamu";  // the record's own description wins
        }
      },
      e.DataZarizeni);
  return e;
}

// What a device record reads back as through its block alone.
DeviceRecord BlockRoundTrip(const TSeznamZarizeni& e) {
  const std::string section = UnitSectionName(e.ID, 1);
  platform::TIniFile ini = platform::TIniFile::FromText("");
  WriteDeviceBlock(ini, section, e.DataZarizeni);
  DeviceRecord record;
  ReadDeviceBlock(ini, section, e.Typ, record);
  return record;
}

// The entry as the file gives it back: what has no key is lost, the device
// block's own "Popis", "Heslo" and "CodeTable" win over the unit's.
TSeznamZarizeni AsReadBack(TSeznamZarizeni e, const TSeznamZarizeni& actual) {
  // Kapacita and ClockAdj have no key and read back as 0, and a first-generation unit writes no
  // groups.
  e.Kapacita = 0;
  e.Konfigurace.ClockAdj = 0;
  if (e.Typ == dtGatel) {
    e.Konfigurace.Skupina = {};
    e.Konfigurace.SkupinaOd = {};
    e.Konfigurace.SkupinaDo = {};
  }
  // A first-generation card keeps only its role, ID and name, and no card keeps Volba1 or Volba2.
  for (TKarta& c : e.Karty) {
    c.Volba1 = c.Volba2 = 0;
    if (e.Typ == dtGatel) c = TKarta{.Role = c.Role, .ID = c.ID, .Jmeno = c.Jmeno};
  }
  // Records lose TypKarty and Ctecka.
  for (TPristup& p : e.Pristupy) p.TypKarty = p.Ctecka = 0;
  if (HasDeviceRecord(e.Typ)) {
    // Only the DevID of the Gatel configuration is written for these kinds.
    const std::uint8_t devId = e.Konfigurace.DevID;
    // The rest of the read configuration comes from defaults and from block keys such as a Quibo's
    // Config1. It is therefore taken from the actual read, and only DevID is checked.
    e.Konfigurace = actual.Konfigurace;
    e.Konfigurace.DevID = devId;
    e.DataZarizeni = BlockRoundTrip(e);
    std::visit(
        [&e](auto& r) {
          using R = std::decay_t<decltype(r)>;
          // PN512, RFID and Halvo blocks hold their own Popis and Heslo, which the unit reads back
          // in place of its own.
          if constexpr (std::is_same_v<R, TCteckaPN512> || std::is_same_v<R, TCteckaRFID> ||
                        std::is_same_v<R, THalvo>) {
            e.Popis = r.Popis;
            e.Heslo = r.Heslo;
          }
          // A Halvo's block table replaces the unit's table on reading.
          if constexpr (std::is_same_v<R, THalvo>) r.CodeTable = e.CodeTable = Table(7, 3);
          // Fields the block has no key for come from the unit's own keys.
          if constexpr (std::is_same_v<R, TRozhraniCtecky>) {
            r.Popis = e.Popis;
            r.Heslo = e.Heslo;
          }
          // These four kinds read their record's CodeTable from the unit's key.
          if constexpr (std::is_same_v<R, TRozhraniCtecky> || std::is_same_v<R, TCteckaPN512> ||
                        std::is_same_v<R, TCteckaBT> || std::is_same_v<R, TCteckaRFID>) {
            r.CodeTable = e.CodeTable;
          }
        },
        e.DataZarizeni);
  }
  return e;
}

TEST_F(UnitListFileTest, AListOfEveryKindReadsBackFieldByFieldInAscendingIdOrder) {
  const std::vector<TSeznamZarizeni> list = {
      DeviceUnit(61, dtHalvo),          GatelUnit(12, dtGatel2015),
      DeviceUnit(55, dtRozhraniCtecky), GatelUnit(3, dtGatel),
      DeviceUnit(57, dtCteckaPN512),    DeviceUnit(58, dtCteckaBluetooth),
      DeviceUnit(47, dtCteckaQuibo),    DeviceUnit(60, dtCteckaRFID),
  };
  // The list goes in out of ID order and must come back sorted, with no box shown.
  const std::vector<TSeznamZarizeni> read = SaveAndOpen(list);
  EXPECT_TRUE(dialogs_.Boxes().empty());

  std::vector<TSeznamZarizeni> sorted = list;
  std::ranges::sort(sorted, {}, &TSeznamZarizeni::ID);
  ASSERT_EQ(read.size(), sorted.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("unit " + std::to_string(sorted[i].ID));
    const TSeznamZarizeni expected = AsReadBack(sorted[i], read[i]);
    EXPECT_EQ(read[i].ID, expected.ID);
    EXPECT_EQ(read[i].Typ, expected.Typ);
    EXPECT_EQ(read[i].Nazev, expected.Nazev);
    EXPECT_EQ(read[i].Popis, expected.Popis);
    EXPECT_EQ(read[i].Heslo, expected.Heslo);
    EXPECT_EQ(read[i].CodeTable, expected.CodeTable);
    EXPECT_EQ(read[i].Karty, expected.Karty);
    EXPECT_EQ(read[i].Pristupy, expected.Pristupy);
    EXPECT_EQ(read[i].Konfigurace, expected.Konfigurace);
    EXPECT_EQ(read[i].Kapacita, 0);
    EXPECT_EQ(read[i].DataZarizeni, expected.DataZarizeni);
    // A kind that has a record always reads back with one.
    EXPECT_FALSE(std::holds_alternative<std::monostate>(read[i].DataZarizeni) &&
                 HasDeviceRecord(read[i].Typ));
  }
}

// A text read from a unit can hold a line break; in the file it is a space,
// so that no text cuts a unit short or starts a section of its own.
TEST_F(UnitListFileTest, ALineBreakInATextIsASpaceAndTheUnitKeepsEverythingAfterIt) {
  TSeznamZarizeni unit = GatelUnit(12, dtGatel2015);
  unit.Popis = "Vchod\n[Jednotka9]";
  unit.Karty[0].Jmeno = "Jana\r\n[Jednotka10]Nová";
  unit.Karty[1].ID = "04A1\rB2";
  unit.Pristupy[1].Jmeno = "Petra\n\nNová";
  // The bracketed texts would open sections of their own if a line break reached the file. Unit
  // 13, which follows them, must still read back with its three cards.
  const std::vector<TSeznamZarizeni> read = SaveAndOpen({unit, GatelUnit(13, dtGatel)});
  EXPECT_TRUE(dialogs_.Boxes().empty());

  TSeznamZarizeni back = unit;
  // CR LF becomes one space and a lone CR or LF one space each, so two LFs make two spaces.
  back.Popis = "Vchod [Jednotka9]";
  back.Karty[0].Jmeno = "Jana [Jednotka10]Nová";
  back.Karty[1].ID = "04A1 B2";
  back.Pristupy[1].Jmeno = "Petra  Nová";
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Popis, back.Popis);
  EXPECT_EQ(read[0].Karty, AsReadBack(back, read[0]).Karty);
  EXPECT_EQ(read[0].Pristupy, AsReadBack(back, read[0]).Pristupy);
  EXPECT_EQ(read[0].Konfigurace, AsReadBack(back, read[0]).Konfigurace);
  EXPECT_EQ(read[1].ID, 13);
  EXPECT_EQ(read[1].Karty.size(), 3u);
}

TEST_F(UnitListFileTest, AReaderNeverReadHasNoBlockAndReadsBackWithTheBlockDefaults) {
  TSeznamZarizeni unread = DeviceUnit(60, dtCteckaRFID);
  // A reader with no record writes no block.
  unread.DataZarizeni = std::monostate{};
  const std::vector<TSeznamZarizeni> read = SaveAndOpen({unread});
  ASSERT_EQ(read.size(), 1u);
  DeviceRecord defaults;
  const platform::TIniFile empty = platform::TIniFile::FromText("");
  // The defaults are what ReadDeviceBlock gives for an empty INI under the same section name.
  ReadDeviceBlock(empty, "Zarizeni 60", dtCteckaRFID, defaults);
  // The block shares "Popis" and "Heslo" with the unit, so those come from the unit's keys.
  auto& expected = std::get<TCteckaRFID>(defaults);
  expected.Popis = unread.Popis;
  expected.Heslo = unread.Heslo;
  expected.CodeTable = unread.CodeTable;
  EXPECT_EQ(read[0].DataZarizeni, defaults);
  EXPECT_EQ(read[0].Popis, unread.Popis);
}

TEST_F(UnitListFileTest, UnitsWithTheSameIdAreReadBackThoseOffTheBusAreNot) {
  const auto unit = [](std::int32_t id, const char* nazev) {
    TSeznamZarizeni e;
    e.ID = id;
    e.Typ = dtGatel2015;
    e.Nazev = nazev;
    return e;
  };
  // IDs 0, 256 and -1 are off the bus, and 1 is used three times.
  const std::vector<TSeznamZarizeni> list = {
      unit(1, "00:00:00:00:00:01"),
      unit(0, ""),
      unit(1, "00:00:00:00:00:02"),
      unit(256, ""),
      unit(-1, ""),
      unit(255, ""),
      unit(1, "00:00:00:00:00:03"),
  };
  UnitList = list;
  const std::string path = folder_.PathOf("ids.seznam");
  ASSERT_TRUE(SaveUnitListFile(path));
  const platform::TIniFile written = platform::TIniFile::FromText(ReadFile(path));
  // Every unit gets a section in list order. A repeated ID is named by its occurrence, as Zarizeni
  // #n ID.
  EXPECT_EQ(written.ReadSections(),
            (std::vector<std::string>{"Zarizeni 1", "Zarizeni 0", "Zarizeni #2 1", "Zarizeni 256",
                                      "Zarizeni -1", "Zarizeni 255", "Zarizeni #3 1"}));

  UnitList.clear();
  ASSERT_TRUE(OpenUnitListFile(path));
  std::vector<std::pair<std::int32_t, std::string>> read;
  for (const auto& e : UnitList) read.emplace_back(e.ID, e.Nazev);
  // Of these, only ID 1 and ID 255 come back, in ascending ID order, with the three units of ID 1
  // in file order.
  EXPECT_EQ(read, (std::vector<std::pair<std::int32_t, std::string>>{
                      {1, "00:00:00:00:00:01"},
                      {1, "00:00:00:00:00:02"},
                      {1, "00:00:00:00:00:03"},
                      {255, ""},
                  }));

  // A list of units off the bus alone is still a unit list: it opens empty.
  UnitList = {unit(0, "")};
  ASSERT_TRUE(SaveUnitListFile(path));
  ASSERT_TRUE(OpenUnitListFile(path));
  EXPECT_TRUE(UnitList.empty());
  EXPECT_TRUE(dialogs_.Boxes().empty());
}

TEST_F(UnitListFileTest, AnEmptyListIsAnEmptyFileAndReadsBackEmpty) {
  // The file starts with an old section, so the save has something to replace.
  const std::string path = folder_.Write("empty.seznam", "[Zarizeni 4]\r\nTyp=39\r\n");
  ASSERT_TRUE(SaveUnitListFile(path));
  EXPECT_EQ(ReadFile(path), "");
  UnitList = {GatelUnit(3, dtGatel)};
  // An empty file opens as an empty list without a box and replaces the open list. Plain text
  // without a unit, by contrast, is refused.
  EXPECT_TRUE(OpenUnitListFile(path));
  EXPECT_TRUE(UnitList.empty());
  EXPECT_TRUE(dialogs_.Boxes().empty());
}

TEST_F(UnitListFileTest, SavingReplacesTheWholeOldFile) {
  const std::string path = folder_.Write("old.seznam", "[Zarizeni 9]\r\nTyp=50\r\nPopis=stará\r\n");
  UnitList = {DeviceUnit(47, dtCteckaQuibo)};
  ASSERT_TRUE(SaveUnitListFile(path));
  // The file's unit 9 must be gone entirely, not merged with the new text.
  EXPECT_EQ(ReadFile(path), UnitListFileText(UnitList));
  EXPECT_EQ(ReadFile(path).find("Zarizeni 9"), std::string::npos);
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator{}),
      1);  // no temporary file left beside it
}

// The box gives the system's reason in Czech, whatever stops the save: no
// folder, a "folder" the file cannot be made in (a regular file, which stops
// root as well), or a disk that fills up half-way.
TEST_F(UnitListFileTest, AFailedSaveSaysWhyInTheBoxAndKeepsTheOldFile) {
  const std::string notAFolder = folder_.Write("plain", "not a folder");
  const std::string old = folder_.Write("old.seznam", "[Zarizeni 9]\r\nTyp=50\r\n");
  struct Case {
    std::string path;
    bool diskFull;
    std::string reason;
  };
  const Case cases[] = {
      {folder_.PathOf("missing/units.seznam"), false, "soubor nebo složka neexistuje"},
      {notAFolder + "/units.seznam", false, "část cesty není složka"},
      {old, true, "soubor je příliš velký"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    dialogs_.Clear();
    UnitList = {GatelUnit(3, dtGatel)};
    // The box is answered with OK before it shows.
    dialogs_.AnswerNext(ModalResult::mrOK);
    bool saved = true;
    {
      // FailingWrites is live only inside this scope, so only the save's writes fail and the later
      // checks can still read files.
      std::optional<testing_support::FailingWrites> full;
      if (c.diskFull) full.emplace();
      saved = SaveUnitListFile(c.path);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_EQ(dialogs_.Boxes()[0].text, "Seznam jednotek nelze uložit do souboru \"" + c.path +
                                            "\": " + c.reason + ".\nSoubor zůstal beze změny.");
    EXPECT_EQ(dialogs_.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(UnitList.size(), 1u);
  }
  // After all three failures the old file is unchanged byte for byte, and the folder holds no
  // temporary file.
  EXPECT_EQ(ReadFile(old), "[Zarizeni 9]\r\nTyp=50\r\n");
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"old.seznam", "plain"}));
}

// ---- The exact text -------------------------------------------------------------------

constexpr std::string_view kGoldenHead = R"([Zarizeni 12]
Typ=50
Popis=Vchod
Heslo=heslo
CodeTable=)";

// The 2015 unit's keys after its hex CodeTable, in written order. They are the Gatel
// configuration, BTAddress taken from Nazev, the counts, four groups, seven keys per card and four
// per record. The Quibo unit's head follows, and GoldenText adds its CodeTable.
constexpr std::string_view kGoldenGatel2015 = R"(
DevID=12
Cas zamku=301
Cas priblizeni=21
Priblizeni on=16
Priblizeni off=6
Cas podsvetleni=31
Config1=16383
Config2=4
OznamID=8
Nesmazatelnych=3
AutoOpen=9
AutoOpenSound=10
MasterModeTimeout=11
KPopis=Hlavní vchod
KHeslo=kheslo
Pristup=3
Hlasitost=200
BadCardSound=23
OpenSound=24
TypCtecky1=7
TypCtecky2=5
BTPin=123456
BTAddress=00:1A:7D:DA:71:13
ZvukZakazanehoCasu=25
DisconnectBluetooth=61
CompareCount=4
OpenConfig=2
OpenFrom=480
OpenTo=960
OpenDays=31
Usporadani1=1,2,3,4,-1,-2,7,8
Usporadani2=8,7,6,5,4,3,2,1
Maska=255
MemSize=3
ZpravaOtevreni=0102030405060708090A0B0C0D0E0F10
ZpravaZavreni=100F0E0D0C0B0A090807060504030201
OteviraniZarizeni=0A0B0C0D0E0F1011
OteviraniPrikazy=0001020304050607
OTZarizeni=FFFEFDFC00010203
SifrovaneOtevreni=1
OpenByteID=7
OpenByteValue=2
ZarizeniHavarie=40
PocetKaret=1
PocetPristupu=1
InfoAccept=5
InfoDeny=6
Skupina1=1500
Skupina1_Od=0
Skupina1_Do=0
Skupina2=100
Skupina2_Od=60
Skupina2_Do=120
Skupina3=3
Skupina3_Od=-2
Skupina3_Do=-2
Skupina4=4
Skupina4_Od=1
Skupina4_Do=1440
K_Typ0=9
K_ID0=04A1B2C3D4E5F6
K_Jmeno0=Jan Novák
K_HW0=2
K_Od0=-2
K_Do0=1020
K_Dny0=31
P_Datum0=45123.375
P_Typ0=9
P_ID0=04A1B2C3D4E5F6
P_Jmeno0=Jan Novák

[Zarizeni 47]
Typ=47
Popis=Quibo
Heslo=
CodeTable=)";

// The Quibo block. Its record's Volby is written as Config1, and of the unit's Gatel configuration
// only DevID is written.
constexpr std::string_view kGoldenQuibo = R"(
DevID=47
TargetID=9
CasZakmitu=40
Config1=3
AutoOpen=2
CasRele=30
sndAutoOpen=17
sndOpen=4
DefaultLED=1
)";

std::string GoldenText() {
  // Table(1, 0) is the 2015 unit's table and an all-zero table is the Quibo's. Both go in as hex
  // between the CR LF pieces.
  return Crlf(kGoldenHead) + HexOf(Table(1, 0)) + Crlf(kGoldenGatel2015) + HexOf(CodeTableArray{}) +
         Crlf(kGoldenQuibo);
}

// The list GoldenText is written from, its fields set in the same order as the keys.
std::vector<TSeznamZarizeni> GoldenList() {
  TSeznamZarizeni g;
  g.ID = 12;
  g.Typ = dtGatel2015;
  g.Nazev = "00:1A:7D:DA:71:13";
  g.Popis = "Vchod";
  g.Heslo = "heslo";
  g.CodeTable = Table(1, 0);
  TKonfigurace& k = g.Konfigurace;
  k.DevID = 12;
  k.CasZamku = 301;
  k.CasPriblizeni = 21;
  k.PriblizeniOn = 16;
  k.PriblizeniOff = 6;
  k.CasPodsvetleni = 31;
  k.Config1 = 16383;
  k.Config2 = 4;
  k.OznamID = 8;
  k.Nesmazatelnych = 3;
  k.AutoOpen = 9;
  k.AutoOpenSound = 10;
  k.MasterModeTimeout = 11;
  k.KPopis = "Hlavní vchod";
  k.KHeslo = "kheslo";
  k.Pristup = 3;
  k.Hlasitost = 200;
  k.BadCardSound = 23;
  k.OpenSound = 24;
  k.TypCtecky1 = 7;
  k.TypCtecky2 = 5;
  k.BTPin = "123456";
  k.ZvukZakazanehoCasu = 25;
  k.DisconnectBluetooth = 61;
  k.CompareCount = 4;
  k.OpenConfig = 2;
  k.OpenFrom = 480;
  k.OpenTo = 960;
  k.OpenDays = 31;
  k.Usporadani1 = {1, 2, 3, 4, -1, -2, 7, 8};
  k.Usporadani2 = {8, 7, 6, 5, 4, 3, 2, 1};
  k.Maska = 255;
  k.MemSize = 3;
  k.ZpravaOtevreni = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  k.ZpravaZavreni = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  k.OteviraniZarizeni = {10, 11, 12, 13, 14, 15, 16, 17};
  k.OteviraniPrikazy = {0, 1, 2, 3, 4, 5, 6, 7};
  k.OTZarizeni = {255, 254, 253, 252, 0, 1, 2, 3};
  k.SifrovaneOtevreni = 1;
  k.OpenByteID = 7;
  k.OpenByteValue = 2;
  k.ZarizeniHavarie = 40;
  k.InfoAccept = 5;
  k.InfoDeny = 6;
  k.Skupina = {1500, 100, 3, 4};
  k.SkupinaOd = {0, 60, -2, 1};
  k.SkupinaDo = {0, 120, -2, 1440};
  g.Karty.push_back(TKarta{.Role = 9,
                           .TypKarty = 2,
                           .PlatnostOd = kTimeLeftOpen,
                           .PlatnostDo = 1020,
                           .Dny = 31,
                           .ID = "04A1B2C3D4E5F6",
                           .Jmeno = "Jan Novák"});
  g.Pristupy.push_back(
      TPristup{.TypZaznamu = 9, .Cas = 45123.375, .ID = "04A1B2C3D4E5F6", .Jmeno = "Jan Novák"});

  TSeznamZarizeni q;
  q.ID = 47;
  q.Typ = dtCteckaQuibo;
  q.Popis = "Quibo";
  q.Konfigurace.DevID = 47;
  q.DataZarizeni = TCteckaQuibo{.TargetID = 9,
                                .CasZakmitu = 40,
                                .Volby = 3,
                                .AutoOpen = 2,
                                .CasRele = 30,
                                .sndAutoOpen = 17,
                                .sndOpen = 4,
                                .DefaultLED = 1};
  return {g, q};
}

TEST_F(UnitListFileTest, WritesTheFileByteForByte) {
  EXPECT_EQ(UnitListFileText(GoldenList()), GoldenText());
}

// Every kind, and what the writer treats apart: two units of one ID, a
// reader never read, a unit off the bus.
std::vector<TSeznamZarizeni> EveryKindList() {
  TSeznamZarizeni unread = DeviceUnit(70, dtCteckaRFID);
  unread.DataZarizeni = std::monostate{};
  TSeznamZarizeni second = GatelUnit(12, dtGatel);
  second.Popis = "Druhá se stejným ID";
  return {
      DeviceUnit(61, dtHalvo),
      GatelUnit(12, dtGatel2015),
      DeviceUnit(55, dtRozhraniCtecky),
      GatelUnit(3, dtGatel),
      DeviceUnit(57, dtCteckaPN512),
      DeviceUnit(58, dtCteckaBluetooth),
      DeviceUnit(47, dtCteckaQuibo),
      DeviceUnit(60, dtCteckaRFID),
      second,
      unread,
      GatelUnit(0, dtGatel2015),
  };
}

// The file as the writer that built it in memory saved it, kept beside the tests.
TEST_F(UnitListFileTest, SavesAListOfEveryKindByteForByteAsBefore) {
  UnitList = EveryKindList();
  const std::string path = folder_.PathOf("every.seznam");
  ASSERT_TRUE(SaveUnitListFile(path));
  // The size check fails at once on a missing or short fixture, which would otherwise read as an
  // empty string.
  const std::string fixture = ReadFile(std::string(GATEL_TEST_FIXTURES) + "/EveryKind.seznam");
  ASSERT_GT(fixture.size(), 10000u);
  EXPECT_EQ(ReadFile(path), fixture);
  // The file on disk and the text built in memory must both match.
  EXPECT_EQ(UnitListFileText(UnitList), fixture);
}

TEST_F(UnitListFileTest, ReadsTheExactTextIntoTheSameList) {
  std::vector<TSeznamZarizeni> list;
  std::string reason;
  // ParseUnitListFile parses a text straight into the given list and sets reason on failure.
  ASSERT_TRUE(ParseUnitListFile(GoldenText(), list, reason)) << reason;
  std::vector<TSeznamZarizeni> expected = GoldenList();
  // The Quibo block's "Config1" and "AutoOpen" also reach the unused Gatel
  // configuration, and every other Gatel key there takes its default.
  ASSERT_EQ(list.size(), 2u);
  // Only the checked Quibo configuration fields are pinned, and the rest is copied from what was
  // read.
  expected[1].Konfigurace = list[1].Konfigurace;
  EXPECT_EQ(list[1].Konfigurace.DevID, 47);
  EXPECT_EQ(list[1].Konfigurace.Config1, 3);
  EXPECT_EQ(list[1].Konfigurace.AutoOpen, 2);
  EXPECT_EQ(list[1].Konfigurace.Hlasitost, 255);
  EXPECT_EQ(list, expected);
}

// As a text editor may leave a file edited by hand.
TEST_F(UnitListFileTest, ALastLineWithoutItsLineEndIsRead) {
  const std::string text = GoldenText();
  ASSERT_TRUE(text.ends_with("DefaultLED=1\r\n"));
  std::vector<TSeznamZarizeni> whole;
  std::vector<TSeznamZarizeni> unended;
  std::string reason;
  ASSERT_TRUE(ParseUnitListFile(text, whole, reason)) << reason;
  // Drops the final CR LF, so the text ends on DefaultLED=1.
  ASSERT_TRUE(ParseUnitListFile(text.substr(0, text.size() - 2), unended, reason)) << reason;
  EXPECT_EQ(unended, whole);
  ASSERT_EQ(unended.size(), 2u);
  EXPECT_EQ(std::get<TCteckaQuibo>(unended[1].DataZarizeni).DefaultLED, 1);
}

TEST_F(UnitListFileTest, AFirstGenerationUnitHasThreeKeysPerCardAndNoGroups) {
  TSeznamZarizeni v1 = GatelUnit(3, dtGatel);
  v1.Karty.resize(1);
  v1.Pristupy.resize(1);
  const platform::TIniFile ini = platform::TIniFile::FromText(UnitListFileText({v1}));
  // ReadSection gives the keys in file order, so everything after InfoDeny is card and record
  // keys.
  const std::vector<std::string> keys = ini.ReadSection("Zarizeni 3");
  const auto infoDeny = std::ranges::find(keys, "InfoDeny");
  ASSERT_NE(infoDeny, keys.end());
  // A first-generation card writes K_Typ, K_ID and K_Jmeno only, and no Skupina keys come after
  // InfoDeny.
  EXPECT_EQ(std::vector<std::string>(infoDeny + 1, keys.end()),
            (std::vector<std::string>{"K_Typ0", "K_ID0", "K_Jmeno0", "P_Datum0", "P_Typ0", "P_ID0",
                                      "P_Jmeno0"}));
}

// ---- A file written by hand -------------------------------------------------------

constexpr std::string_view kHandWritten = R"(; written by hand
[Zarizeni 7]
Typ=50

[zarizeni 3]
Typ=39
Popis=Vrátnice
Heslo=abc
CodeTable=FF
DevID=$0A
Hlasitost=300
Cas zamku=70000
Usporadani1=5,,-3
Usporadani2=200
OteviraniPrikazy=0102
PocetKaret=2
K_Typ0=4
K_ID0=0A0B
K_Jmeno0=Petr
K_HW0=5
K_Do0=99
PocetPristupu=3
P_Datum0=45000,5
P_Datum1=45000.25
P_Datum2=dnes
P_Typ0=3
P_Typ1=x
P_ID0=0A0B
P_Jmeno0=Petr
p_jmeno0=second of two equal keys

[Zarizeni 012]
Typ=50

[Jine]
Typ=50

[Zarizeni 20]
Typ=50
PocetKaret=3
K_Typ0=1
K_Do0=-2

[Zarizeni 47]
Typ=47

[Zarizeni 0]
Typ=39
)";

// What a Gatel section without keys reads as, with DevID from the section's ID. A 2015 unit adds
// groups of 1500, and a first-generation unit has none.
TKonfigurace FileDefaults(std::uint8_t devId) {
  TKonfigurace k;
  k.DevID = devId;
  k.CasZamku = 30;
  k.CasPriblizeni = 20;
  k.PriblizeniOn = 15;
  k.PriblizeniOff = 5;
  k.CasPodsvetleni = 30;
  k.Config1 = 123;
  k.Config2 = 3;
  k.Nesmazatelnych = 2;
  k.Hlasitost = 255;
  k.BadCardSound = 22;
  k.OpenSound = 21;
  k.TypCtecky1 = 2;
  k.TypCtecky2 = 2;
  k.BTPin = "9385";
  k.ZvukZakazanehoCasu = 2;
  k.DisconnectBluetooth = 60;
  k.OpenFrom = 1440;
  k.OpenDays = 127;
  k.Usporadani1 = {1, 2, 3, 4, 5, 6, 7, 8};
  k.Usporadani2 = {1, 2, 3, 4, 5, 6, 7, 8};
  k.OpenByteID = 6;
  k.OpenByteValue = 1;
  return k;
}

class HandWrittenFileTest : public UnitListFileTest {
 protected:
  // Every test here opens the same hand-written file. A failed open stops the test before it reads
  // the list.
  void SetUp() override {
    UnitListFileTest::SetUp();
    ASSERT_TRUE(OpenUnitListFile(folder_.Write("hand.seznam", Crlf(kHandWritten))));
  }
  // Finds the unit with the ID in the opened list and reports a missing one as a failure.
  const TSeznamZarizeni& Unit(std::int32_t id) {
    const auto it = std::ranges::find(UnitList, id, &TSeznamZarizeni::ID);
    EXPECT_NE(it, UnitList.end()) << id;
    return *it;
  }
};

TEST_F(HandWrittenFileTest, OnlyUnitSectionsAreReadInAscendingId) {
  std::vector<std::int32_t> ids;
  for (const auto& e : UnitList) ids.push_back(e.ID);
  // [zarizeni 3] in lower case is read, while [Zarizeni 012], [Jine] and ID 0 are not. The order
  // follows the IDs, not the file.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 7, 20, 47})) << "ID 0 is off the bus";
}

TEST_F(HandWrittenFileTest, ASectionHoldingOnlyTheKindTakesEveryDefault) {
  // Unit 7 has only Typ=50, so every field takes its default.
  const TSeznamZarizeni& e = Unit(7);
  EXPECT_EQ(e.Typ, dtGatel2015);
  TKonfigurace expected = FileDefaults(7);
  expected.Skupina = {1500, 1500, 1500, 1500};
  EXPECT_EQ(e.Konfigurace, expected);
  EXPECT_EQ(e.CodeTable, CodeTableArray{});
  EXPECT_TRUE(e.Karty.empty());
  EXPECT_TRUE(e.Pristupy.empty());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(e.DataZarizeni));
}

TEST_F(HandWrittenFileTest, ValuesAreCutToTheirFieldAndTextsDefaultToTheUnitsOwn) {
  const TSeznamZarizeni& e = Unit(3);
  EXPECT_EQ(e.Typ, dtGatel);
  EXPECT_EQ(e.Popis, "Vrátnice");
  // CodeTable=FF is shorter than the table, so its one byte goes first and the rest stay 0.
  EXPECT_EQ(e.CodeTable[0], 255);
  EXPECT_TRUE(std::all_of(e.CodeTable.begin() + 1, e.CodeTable.end(), [](auto b) { return !b; }));
  const TKonfigurace& k = e.Konfigurace;
  // DevID=$0A is hexadecimal. Numbers keep their field's low bits, so Hlasitost=300 gives 300-256
  // = 44 and Cas zamku=70000 gives 70000-65536 = 4464.
  EXPECT_EQ(k.DevID, 10);
  EXPECT_EQ(k.Hlasitost, 44);
  EXPECT_EQ(k.CasZamku, 4464);
  // The empty item of Usporadani1=5,,-3 is skipped, Usporadani2=200 reads as all zero, and the two
  // bytes of OteviraniPrikazy=0102 fill its first two entries.
  EXPECT_EQ(k.Usporadani1, (std::array<std::int8_t, 8>{5, -3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(k.Usporadani2, (std::array<std::int8_t, 8>{}));
  EXPECT_EQ(k.OteviraniPrikazy, (std::array<std::uint8_t, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(k.KPopis, "Vrátnice");
  EXPECT_EQ(k.KHeslo, "abc");
  EXPECT_EQ(k.Skupina, (std::array<std::int32_t, 4>{}));  // groups belong to 2015 units
}

// A count makes its entries; the keys an entry lacks take their defaults.
TEST_F(HandWrittenFileTest, CardsAndRecordsFillUpToTheirCounts) {
  const TSeznamZarizeni& v1 = Unit(3);
  ASSERT_EQ(v1.Karty.size(), 2u) << "PocetKaret=2, keys of the first card only";
  // A first-generation card has three keys; its 2015 fields stay zero.
  EXPECT_EQ(v1.Karty[0], (TKarta{.Role = 4, .ID = "0A0B", .Jmeno = "Petr"}));
  EXPECT_EQ(v1.Karty[1], TKarta{});
  ASSERT_EQ(v1.Pristupy.size(), 3u);
  // P_Datum0=45000,5 reads with a comma. P_Jmeno0 takes the first of two keys that differ only in
  // letter case. The second record's P_Typ1=x is not a number and gives 0.
  EXPECT_EQ(v1.Pristupy[0],
            (TPristup{.TypZaznamu = 3, .Cas = 45000.5, .ID = "0A0B", .Jmeno = "Petr"}));
  EXPECT_EQ(v1.Pristupy[1].Cas, 45000.25);  // either decimal separator
  EXPECT_EQ(v1.Pristupy[1].TypZaznamu, 0);
  // P_Datum2=dnes is not a number, and with no other key the third record is all default.
  EXPECT_EQ(v1.Pristupy[2], TPristup{});

  const TSeznamZarizeni& g = Unit(20);
  ASSERT_EQ(g.Karty.size(), 3u) << "PocetKaret=3, keys of the first card only";
  const auto card = [](std::int32_t role, std::int32_t to) {
    TKarta c;
    c.Role = role;
    c.PlatnostDo = to;
    c.Dny = 127;
    return c;
  };
  // K_Do0=-2 is kTimeLeftOpen. Cards without keys take PlatnostDo 1440 and Dny 127.
  EXPECT_EQ(g.Karty[0], card(1, kTimeLeftOpen));
  EXPECT_EQ(g.Karty[1], card(0, 1440));
  EXPECT_EQ(g.Karty[2], card(0, 1440));
}

TEST_F(HandWrittenFileTest, AReaderSectionGetsItsRecordWithTheBlockDefaults) {
  const TSeznamZarizeni& q = Unit(47);
  ASSERT_TRUE(std::holds_alternative<TCteckaQuibo>(q.DataZarizeni));
  const auto& r = std::get<TCteckaQuibo>(q.DataZarizeni);
  EXPECT_EQ(std::vector<std::int32_t>({r.TargetID, r.CasZakmitu, r.Volby, r.AutoOpen, r.CasRele,
                                       r.sndAutoOpen, r.sndOpen, r.DefaultLED}),
            (std::vector<std::int32_t>{7, 50, 0, 0, 0, 17, 4, 0}));
}

// ---- Files that are no unit list, or a damaged one ------------------------------------

struct BadFile {
  const char* name;
  std::string bytes;
  const char* says;
};

std::string Repeated(int count, const std::function<std::string(int)>& section) {
  std::string text;
  // Joins section(1) through section(count).
  for (int i = 1; i <= count; ++i) text += section(i);
  return text;
}

// Binary bytes ahead of a section header, so the file must be refused as not text even though it
// names a unit.
constexpr char kElfHeader[] =
    "\x7F"
    "ELF\x02\x01\x01\0\0\0[Zarizeni 1]\r\n";

std::vector<BadFile> BadFiles() {
  return {
      {"binary", std::string(kElfHeader, sizeof kElfHeader - 1), "soubor není textový"},
      {"another INI file", "[Nastaveni]\r\nJazyk=cs\r\n", "soubor neobsahuje žádné zařízení"},
      {"plain text", "Seznam jednotek\r\n", "soubor neobsahuje žádné zařízení"},
      {"too many cards", "[Zarizeni 1]\r\nTyp=50\r\nPocetKaret=65537\r\n",
       "[Zarizeni 1]: počet karet 65537 není v rozsahu 0 až 65536"},
      {"a negative count", "[Zarizeni 2]\r\nTyp=39\r\nPocetPristupu=-1\r\n",
       "[Zarizeni 2]: počet přístupů -1 není v rozsahu 0 až 65536"},
      {"too many entries in all",
       Repeated(17,
                [](int i) {
                  // 17 sections of 65536 cards make 1114112 entries, just over 1048576, which 16
                  // such sections would reach exactly.
                  return "[Zarizeni " + std::to_string(i) + "]\r\nTyp=50\r\nPocetKaret=65536\r\n";
                }),
       "karet a přístupů je v souboru více než 1048576"},
      {"too many sections",
       Repeated(4097,
                [](int i) {
                  // Section 1 is plain and the rest use the #n form of a repeated ID, making 4097
                  // sections, one past 4096.
                  return (i == 1 ? std::string("[Zarizeni 1]")
                                 : "[Zarizeni #" + std::to_string(i) + " 1]") +
                         "\r\nTyp=1\r\n";
                }),
       "soubor má více než 4096 oddílů"},
  };
}

TEST_F(UnitListFileTest, ADamagedFileIsReportedAndTheListStaysAsItWas) {
  const std::vector<TSeznamZarizeni> current = {GatelUnit(3, dtGatel), DeviceUnit(61, dtHalvo)};
  // Each bad file is opened with a full list loaded, which must survive unchanged. The single
  // OK-only error box starts with the path and ends with kUnchanged.
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    UnitList = current;
    dialogs_.Clear();
    dialogs_.AnswerNext(ModalResult::mrOK);
    const std::string path = folder_.Write("bad.seznam", bad.bytes);
    EXPECT_FALSE(OpenUnitListFile(path));
    EXPECT_EQ(UnitList, current);
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    const std::string& text = dialogs_.Boxes()[0].text;
    EXPECT_EQ(text.rfind("Soubor \"" + path + "\" není použitelný seznam jednotek: ", 0), 0u)
        << text;
    EXPECT_NE(text.find(bad.says), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(kUnchanged)) << text;
    EXPECT_EQ(dialogs_.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs_.Boxes()[0].buttons, platform::mbOK);
  }
}

// A count makes its entries, but a kind keeps no more than it can hold: no
// cards for a reader, no more records than its record memory holds.
TEST(UnitListFileCounts, CountsMakeTheirEntriesUpToWhatTheKindHolds) {
  // Unit 1 is a 2015 unit with the most cards and records, unit 2 a first-generation unit with two
  // cards, and unit 3 a Quibo.
  const std::string text =
      "[Zarizeni 1]\r\nTyp=50\r\nPocetKaret=65536\r\nPocetPristupu=65536\r\n"
      "k_typ0=1\r\nK_Jmeno02=not card 2\r\nP_Typ1=3\r\n"
      "[Zarizeni 2]\r\nTyp=39\r\nPocetKaret=2\r\nPocetPristupu=65536\r\n"
      "K_HW1=5\r\nK_Typ7=1\r\nP_ID2047=0A\r\nP_Typ2048=1\r\n"
      "[Zarizeni 3]\r\nTyp=47\r\nPocetKaret=65536\r\nK_Typ0=1\r\nPocetPristupu=1\r\n"
      "P_Jmeno0=x\r\nP_Jmeno1=y\r\n";
  std::vector<TSeznamZarizeni> list;
  std::string reason;
  ASSERT_TRUE(ParseUnitListFile(text, list, reason)) << reason;
  ASSERT_EQ(list.size(), 3u);

  // Entries without keys keep their defaults; the key is found in any letter
  // case, a number only as written.
  TKarta card;
  card.PlatnostDo = 1440;
  card.Dny = 127;
  ASSERT_EQ(list[0].Karty.size(), 65536u);
  // k_typ0 sets card 0's role because key names match in any letter case, while K_Jmeno02 names no
  // card.
  EXPECT_EQ(list[0].Karty[1], card);
  EXPECT_EQ(list[0].Karty[2], card) << "K_Jmeno02 is no key of card 2";
  EXPECT_EQ(list[0].Karty.back(), card);
  card.Role = 1;
  EXPECT_EQ(list[0].Karty[0], card);
  ASSERT_EQ(list[0].Pristupy.size(), 16384u) << "a 2015 unit holds at most 16384 records";
  TPristup typed;
  typed.TypZaznamu = 3;
  EXPECT_EQ(list[0].Pristupy[1], typed);
  EXPECT_EQ(list[0].Pristupy[0], TPristup{});

  EXPECT_EQ(list[1].Karty, std::vector<TKarta>(2))
      << "a 2015 key and a card past the count set nothing";
  ASSERT_EQ(list[1].Pristupy.size(), 2048u) << "a first-generation unit holds 2048 records";
  // P_ID2047 sets the last of the first-generation unit's 2048 records, and P_Typ2048 lies past
  // them.
  EXPECT_EQ(list[1].Pristupy.back().ID, "0A");

  EXPECT_TRUE(list[2].Karty.empty()) << "a reader keeps no cards";
  TPristup named;
  named.Jmeno = "x";
  // PocetPristupu=1 makes one record, so P_Jmeno1 sets nothing.
  EXPECT_EQ(list[2].Pristupy, std::vector<TPristup>{named});
}

// The most entries a file may name, in 488 bytes: eight units with 65536
// cards and 65536 records each. Entries without keys are made without looking
// their keys up: the file asks no more of its INI than one naming a card and a
// record per unit. A 2015 unit keeps no more than 16384 records. (How long the
// open takes is a figure of scripts/bench.)
TEST(UnitListFileCounts, ATinyFileNamingTheMostEntriesLooksNoEntryUp) {
  // Eight 2015 units, each naming count cards and records. With 65536 a section is 14+8+18+21 = 61
  // bytes, and eight sections make 488.
  const auto fileOfCounts = [](const std::string& count) {
    std::string text;
    for (int id = 1; id <= 8; ++id) {
      text += "[Zarizeni " + std::to_string(id) + "]\r\nTyp=50\r\nPocetKaret=" + count +
              "\r\nPocetPristupu=" + count + "\r\n";
    }
    return text;
  };
  // Counts one parse's INI key lookups as the difference of a process-wide counter before and
  // after.
  const auto lookupsToParse = [](const std::string& text, std::vector<TSeznamZarizeni>& list) {
    std::string reason;
    const std::uint64_t before = platform::TIniFile::LookupCostSoFar().keyLookups;
    EXPECT_TRUE(ParseUnitListFile(text, list, reason)) << reason;
    return platform::TIniFile::LookupCostSoFar().keyLookups - before;
  };
  const std::string most = fileOfCounts("65536");
  ASSERT_EQ(most.size(), 488u);
  std::vector<TSeznamZarizeni> one;
  const std::uint64_t lookupsOfOne = lookupsToParse(fileOfCounts("1"), one);
  ASSERT_EQ(one.size(), 8u);
  EXPECT_EQ(one[0].Karty.size(), 1u);
  EXPECT_GT(lookupsOfOne, 0u) << "the parser's lookups are not counted";

  std::vector<TSeznamZarizeni> list;
  // Equal lookups for 1 and 65536 entries show that keyless entries are made without a lookup
  // each.
  EXPECT_EQ(lookupsToParse(most, list), lookupsOfOne);
  ASSERT_EQ(list.size(), 8u);
  for (const TSeznamZarizeni& e : list) {
    ASSERT_EQ(e.Karty.size(), 65536u);
    EXPECT_EQ(e.Karty.back().PlatnostDo, 1440);
    EXPECT_EQ(e.Karty.back().Dny, 127);
    EXPECT_EQ(e.Pristupy.size(), 16384u);
  }
}

TEST_F(UnitListFileTest, AnOversizedFileIsRefusedWithoutReadingItAll) {
  const std::string path = folder_.PathOf("huge.seznam");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate makes a sparse file one byte past kMaxUnitListFileBytes, so the test writes no data
  // and the open must refuse it by its size.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxUnitListFileBytes) + 1), 0);
  close(fd);
  UnitList = {GatelUnit(3, dtGatel)};
  dialogs_.AnswerNext(ModalResult::mrOK);
  EXPECT_FALSE(OpenUnitListFile(path));
  EXPECT_EQ(UnitList.size(), 1u);
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_NE(dialogs_.Boxes()[0].text.find("soubor je větší než 320 MB"), std::string::npos)
      << dialogs_.Boxes()[0].text;
}

// The system's reason in Czech, as a failed save gives it; a folder fails for
// root too.
TEST_F(UnitListFileTest, AFileThatCannotBeReadIsReportedInCzech) {
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {folder_.PathOf("none.seznam"), "soubor nebo složka neexistuje"},
      {folder_.PathOf(""), "je to složka"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    UnitList = {GatelUnit(3, dtGatel)};
    dialogs_.Clear();
    dialogs_.AnswerNext(ModalResult::mrOK);
    EXPECT_FALSE(OpenUnitListFile(c.path));
    EXPECT_EQ(UnitList.size(), 1u);
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_EQ(dialogs_.Boxes()[0].text, "Soubor \"" + c.path + "\" nelze přečíst: " + c.says +
                                            ".\nSeznam jednotek zůstal beze změny.");
    EXPECT_EQ(dialogs_.Boxes()[0].kind, platform::MsgKind::Error);
  }
}

// ---- Large lists ---------------------------------------------------------------------

// 257 devices used to make the whole file refused.
TEST_F(UnitListFileTest, ABluetoothDeviceListOf300OpensAndSavesBackWhole) {
  std::string text = "[Zarizeni 5]\r\nTyp=58\r\n";
  for (int j = 0; j < 300; ++j) {
    // Each value is j%200, so entry 299 gets 99.
    text += "K_EnterDevice" + std::to_string(j) + "=" + std::to_string(j % 200) + "\r\n";
  }
  const std::string path = folder_.Write("bt.seznam", text);
  ASSERT_TRUE(OpenUnitListFile(path));
  ASSERT_EQ(UnitList.size(), 1u);
  ASSERT_EQ(std::get<TCteckaBT>(UnitList[0].DataZarizeni).Zarizeni.size(), 300u);
  EXPECT_EQ(std::get<TCteckaBT>(UnitList[0].DataZarizeni).Zarizeni[299].Vstup, 99);
  const TCteckaBT read = std::get<TCteckaBT>(UnitList[0].DataZarizeni);
  // Saving and opening again must give the same 300 devices.
  ASSERT_TRUE(SaveUnitListFile(path));
  ASSERT_TRUE(OpenUnitListFile(path));
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(std::get<TCteckaBT>(UnitList[0].DataZarizeni), read);

  // Indexes past 999 are not read.
  for (int j = 300; j < 1005; ++j) text += "K_EnterDevice" + std::to_string(j) + "=1\r\n";
  ASSERT_TRUE(OpenUnitListFile(folder_.Write("bt.seznam", text)));
  EXPECT_EQ(std::get<TCteckaBT>(UnitList[0].DataZarizeni).Zarizeni.size(), 1000u);
  EXPECT_TRUE(dialogs_.Boxes().empty());
}

// 24 units with full record memory used to save to 34 MB and be refused as
// larger than 32 MB.
TEST_F(UnitListFileTest, TwentyFourUnitsWithFullRecordMemorySaveAndOpenAgain) {
  // A long name and a time with many decimals make each record large, so 24 units of 16384 records
  // pass 32 MiB.
  TPristup record;
  record.Cas = 45678.123456789;
  record.TypZaznamu = 1;
  record.ID = "0A1B2C3D";
  record.Jmeno = "Novák Jan, Vrátnice hlavní";
  std::vector<TSeznamZarizeni> list;
  for (std::int32_t id = 1; id <= 24; ++id) {
    TSeznamZarizeni e = GatelUnit(id, dtGatel2015);
    e.Pristupy.assign(16384, record);
    list.push_back(std::move(e));
  }
  UnitList = list;
  const std::string path = folder_.PathOf("full.seznam");
  ASSERT_TRUE(SaveUnitListFile(path));
  EXPECT_GT(fs::file_size(path), 32u * 1024 * 1024);
  UnitList.clear();
  ASSERT_TRUE(OpenUnitListFile(path));
  ASSERT_EQ(UnitList.size(), 24u);
  for (const auto& e : UnitList) ASSERT_EQ(e.Pristupy.size(), 16384u);
  EXPECT_EQ(UnitList.back().Pristupy.back().Jmeno, record.Jmeno);
  EXPECT_TRUE(dialogs_.Boxes().empty());
}

TEST_F(UnitListFileTest, AListBeyondTheFilesBoundsIsRefusedBeforeTheOldFileIsTouched) {
  // Three lists, each one past a limit: Bluetooth devices per unit, cards per unit, and units per
  // list. The last is 4097 copies of one unit.
  TSeznamZarizeni bt = DeviceUnit(5, dtCteckaBluetooth);
  std::get<TCteckaBT>(bt.DataZarizeni).Zarizeni.resize(kBTDeviceListFileMax + 1);
  TSeznamZarizeni cards = GatelUnit(7, dtGatel2015);
  cards.Karty.resize(static_cast<std::size_t>(kMaxUnitListEntries) + 1);
  std::vector<TSeznamZarizeni> many(kMaxUnitListSections + 1, GatelUnit(9, dtGatel));
  struct Case {
    const char* what;
    std::vector<TSeznamZarizeni> list;
    const char* says;
  };
  const Case cases[] = {
      {"Bluetooth devices", {bt}, "jednotka č. 5 má více než 1000 zařízení v seznamu"},
      {"cards", {cards}, "jednotka č. 7 má více než 65536 karet"},
      {"units", many, "seznam má více než 4096 jednotek"},
  };
  const std::string path = folder_.Write("old.seznam", "[Zarizeni 9]\r\nTyp=50\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitList = c.list;
    dialogs_.Clear();
    dialogs_.AnswerNext(ModalResult::mrOK);
    EXPECT_FALSE(SaveUnitListFile(path));
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_EQ(dialogs_.Boxes()[0].text, "Seznam jednotek nelze uložit do souboru \"" + path +
                                            "\": " + c.says + ".\nSoubor zůstal beze změny.");
    // After each refusal the old file keeps its text and UnitList keeps its size.
    EXPECT_EQ(ReadFile(path), "[Zarizeni 9]\r\nTyp=50\r\n");
    EXPECT_EQ(UnitList.size(), c.list.size());
  }
}

// ---- The dialogs ------------------------------------------------------------------------

// The file kind is the filter item chosen, whatever the name ends with.
TEST_F(UnitListFileTest, TheDialogsOfferTheFileKindsAndReportTheItemChosen) {
  // Each case answers the next file dialog with a path or a cancel, plus the filter item picked.
  // The item, not the extension, decides filterItem: budova.csv with item 1 is a unit list, and
  // karty with item 2 is a card CSV. A cancel gives item 0 and an empty path.
  const struct {
    std::optional<std::string> answer;
    int item;
    int expected;
    bool save;
  } cases[] = {
      {"/home/u/budova.seznam", 1, kUnitListItem, true},
      {"/home/u/budova.csv", 1, kUnitListItem, false},
      {"/home/u/karty", 2, kCardCsvItem, false},
      {"/home/u/karty.csv", 2, kCardCsvItem, true},
      {"/home/u/pristupy.csv", 3, kRecordCsvItem, true},
      {std::nullopt, 2, 0, true},
      {std::nullopt, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("cancelled"));
    dialogs_.Clear();
    dialogs_.AnswerNextFile(c.answer, c.item);
    const UnitListFileChoice choice = c.save ? ChooseUnitListSaveFile() : ChooseUnitListOpenFile();
    EXPECT_EQ(choice.filterItem, c.expected);
    EXPECT_EQ(choice.path, c.answer.value_or(""));
    ASSERT_EQ(dialogs_.FileDialogs().size(), 1u);
    // Only the save dialog offers the record CSV item, and both dialogs default to the seznam
    // extension.
    EXPECT_EQ(dialogs_.FileDialogs()[0].filter,
              c.save ? "Seznam jednotek|*.seznam|Seznam karet|*.csv|Výpis přístupů|*.csv"
                     : "Seznam jednotek|*.seznam|Seznam karet|*.csv");
    EXPECT_EQ(dialogs_.FileDialogs()[0].defaultExt, "seznam");
  }
}

}  // namespace
