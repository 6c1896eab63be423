// What the reader kit does for every editor with a code table, through the
// real windows against simulated units: the table the window shows and
// "Změnit" stores against the unit's own, under which the logins run; a
// ".CodeTable" file that cannot be read; the entry's address after a
// "Zapsat" that ended before the unit took anything; "Změnit" on an entry
// whose record is of another kind.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QListWidget>
#include <QTableWidget>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ReaderEditorFixture.h"
#include "cards/CteckaPN512Unit.h"
#include "comm/ReaderLogin.h"
#include "readers/CteckaBTUnit.h"
#include "readers/CteckaQuiboUnit.h"
#include "readers/CteckaRFIDUnit.h"
#include "readers/HalvoUnit.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimUnit.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

constexpr std::uint8_t kAddress = 44;
constexpr std::uint8_t kOtherAddress = 45;
constexpr char kPassword[] = "tajne";

// The table the unit holds, and the one the user loads.
CodeTableArray UnitTable() {
  return PatternTable(37, 11);
}
CodeTableArray LoadedTable() {
  return PatternTable(53, 7);
}
Bytes TableBytes(const CodeTableArray& table) {
  return Bytes(table.begin(), table.end());
}
std::string FileBytes(const CodeTableArray& table) {
  return std::string(table.begin(), table.end());
}

// One editor kind: its window, record, global pointer, device type, whether
// its unit enciphers its images, and its code-table button.
template <typename F, typename D, F*& Global, std::uint16_t Type, bool Enciphered>
struct EditorKind {
  using Form = F;
  using Data = D;
  using Fixture = ReaderEditorTest<F, D, Global>;
  static constexpr std::uint16_t kType = Type;
  static constexpr bool kEnciphered = Enciphered;
};

using RozhraniKind =
    EditorKind<TRozhraniCteckyForm, TRozhraniCtecky, RozhraniCteckyForm, dtRozhraniCtecky, false>;
using BTKind = EditorKind<TCteckaBTForm, TCteckaBT, CteckaBTForm, dtCteckaBluetooth, true>;
using RFIDKind = EditorKind<TCteckaRFIDForm, TCteckaRFID, CteckaRFIDForm, dtCteckaRFID, true>;
using HalvoKind = EditorKind<THalvoForm, THalvo, HalvoForm, dtHalvo, true>;
using PN512Kind = EditorKind<TCteckaPN512Form, TCteckaPN512, CteckaPN512Form, dtCteckaPN512, true>;
// The one kind without a code table or a login.
using QuiboKind = EditorKind<TCteckaQuiboForm, TCteckaQuibo, CteckaQuiboForm, dtCteckaQuibo, false>;

using EditorKinds = ::testing::Types<RozhraniKind, BTKind, RFIDKind, HalvoKind, PN512Kind>;
using WritingKinds =
    ::testing::Types<RozhraniKind, BTKind, RFIDKind, HalvoKind, PN512Kind, QuiboKind>;

struct KindName {
  template <typename K>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<K, RozhraniKind>) return "RozhraniCtecky";
    if constexpr (std::is_same_v<K, BTKind>) return "CteckaBT";
    if constexpr (std::is_same_v<K, RFIDKind>) return "CteckaRFID";
    if constexpr (std::is_same_v<K, HalvoKind>) return "Halvo";
    if constexpr (std::is_same_v<K, QuiboKind>) return "CteckaQuibo";
    return "CteckaPN512";
  }
};

template <typename K>
class ReaderKitEditorTest : public K::Fixture {
 protected:
  using Data = typename K::Data;

  // The unit at `address` with its password and table, which its login
  // checks (its images keep neither yet).
  std::shared_ptr<sim::SimUnit> Unit(std::uint8_t address) {
    auto unit = this->Add(K::kType, address);
    unit->SetPassword(kPassword);
    unit->Memory().Write(MemorySpace::Flash, 0, TableBytes(UnitTable()));
    unit->SetEncipheredSession(K::kEnciphered);
    return unit;
  }
  // An entry that knows the unit's password and table.
  static TSeznamZarizeni Entry(std::int32_t id) {
    TSeznamZarizeni entry = NewAddedUnit(id, K::kType, "Dveře " + std::to_string(id));
    entry.Heslo = kPassword;
    entry.CodeTable = UnitTable();
    auto& record = std::get<Data>(entry.DataZarizeni);
    if constexpr (requires { record.CodeTable; }) {
      record.Heslo = kPassword;
      record.CodeTable = UnitTable();
    }
    if constexpr (std::is_same_v<Data, THalvo>) record.Code = {1, 2, 3, 4, 5, 6};
    return entry;
  }
  // "Šifrovací tabulka" with `path` chosen in its dialog.
  void LoadTable(const std::string& path) {
    this->dialogs.AnswerNextFile(path);
    this->Click(std::is_same_v<K, RozhraniKind> ? "BitBtn1" : "LoadSTBtn");
  }
  bool Accepted() {
    if constexpr (std::is_same_v<K, RozhraniKind>) {
      return this->editor->ZmenitOK;
    } else {
      return this->editor->ChangesAccepted;
    }
  }
  std::string Boxes() { return ::testing::PrintToString(this->dialogs.Texts()); }
};

TYPED_TEST_SUITE(ReaderKitEditorTest, EditorKinds, KindName);

TYPED_TEST(ReaderKitEditorTest, ALoadedTableStoredByChangeOutlivesShowingAndIsWrittenUnderTheOld) {
  auto unit = this->Unit(kAddress);
  this->Open({this->Entry(kAddress), this->Entry(kOtherAddress)});
  testing_support::TempFolder folder("kit");
  const std::string path = folder.Write("nova.CodeTable", FileBytes(LoadedTable()));

  this->LoadTable(path);
  this->Click("ZmenitButton");

  ASSERT_TRUE(this->Accepted()) << this->Boxes();
  EXPECT_EQ(this->Record().CodeTable, LoadedTable());
  EXPECT_EQ(UnitList[0].CodeTable, UnitTable()) << "the unit holds its old table still";

  // Another unit shown, then this one again: the window shows the record's table.
  this->Select(1);
  this->Select(0);
  this->Click("WriteButton");

  // The login at the start of the write went under the unit's old table; under
  // the loaded one the unit would have refused it.
  ASSERT_TRUE(this->dialogs.Boxes().empty()) << this->Boxes();
  EXPECT_BYTES(TableBytes(LoadedTable()), unit->Memory().Read(MemorySpace::Flash, 0, 256));
  EXPECT_EQ(this->Record().CodeTable, LoadedTable());
  EXPECT_EQ(UnitList[0].CodeTable, LoadedTable()) << "the entry takes the table written";

  // From now on the unit logs in and enciphers under the table it holds.
  this->Click("ReadButton");
  EXPECT_TRUE(this->dialogs.Boxes().empty()) << this->Boxes();
  EXPECT_TRUE(this->editor->isEnabled());
  EXPECT_FALSE(this->progress.Visible());
}

// After the write the unit logs in under the table written and under no other:
// that table is the current one, so a login right after it is granted.
TYPED_TEST(ReaderKitEditorTest, AWrittenTableBecomesCurrentAndTheNextLoginRunsUnderIt) {
  auto unit = this->Unit(kAddress);
  this->Open({this->Entry(kAddress)});
  testing_support::TempFolder folder("kit");
  this->LoadTable(folder.Write("nova.CodeTable", FileBytes(LoadedTable())));

  this->Click("WriteButton");

  ASSERT_TRUE(this->dialogs.Boxes().empty()) << this->Boxes();
  ASSERT_EQ(unit->LoginCodeTable(), LoadedTable());
  EXPECT_BYTES(TableBytes(LoadedTable()), TableBytes(CurrentCodeTable));
  EXPECT_EQ(ReaderLoginExchange(kAddress, kPassword).outcome, ReaderLoginOutcome::Granted);
  if constexpr (std::is_same_v<TypeParam, BTKind>) {
    // "Přidat poslední" logs in under the current table as it stands.
    unit->PresentBTDevice(0x88, 33, {0x48, 0x5A, 0x11, 0x22, 0x33, 0x44});
    auto* grid = this->template Find<QTableWidget>("KartySG");
    const int rows = grid->rowCount();
    LoginDialogCanceller canceller;
    this->Click("PridatPosledniBtn");
    EXPECT_TRUE(this->dialogs.Boxes().empty()) << this->Boxes();
    EXPECT_EQ(grid->rowCount(), rows + 1);
  }
  {
    const sim::BorrowedCodeTable old(UnitTable());
    EXPECT_EQ(ReaderLoginExchange(kAddress, kPassword).outcome, ReaderLoginOutcome::Refused)
        << "the unit still takes its old table";
  }
}

// A record read from a list file without its table: the window shows the
// table the unit holds as far as the list knows, never an empty one.
TYPED_TEST(ReaderKitEditorTest, ARecordWithoutAKnownTableShowsTheEntrysTable) {
  TSeznamZarizeni entry = this->Entry(kAddress);
  std::get<typename TestFixture::Data>(entry.DataZarizeni).CodeTable = {};
  this->Open({entry});

  this->Click("ZmenitButton");

  ASSERT_TRUE(this->Accepted()) << this->Boxes();
  EXPECT_EQ(this->Record().CodeTable, UnitTable());
}

TYPED_TEST(ReaderKitEditorTest, ACodeTableFileThatCannotBeReadSaysWhyAndTheTableStays) {
  this->Open({this->Entry(kAddress)});
  testing_support::TempFolder folder("kit");
  const std::string missing = folder.PathOf("chybi.CodeTable");
  const std::string directory = folder.PathOf("slozka.CodeTable");
  ASSERT_TRUE(std::filesystem::create_directory(directory));
  // A socket exists on disk but cannot be opened as a file.
  const std::string socketPath = folder.PathOf("soket.CodeTable");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const std::string& path;
    const char* says;
  };
  const Case cases[] = {
      {missing, "soubor nebo složka neexistuje"},
      {socketPath, "není to obyčejný soubor"},
      {directory, "je to složka"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    this->dialogs.Clear();
    this->dialogs.AnswerNext(ModalResult::mrOK);

    this->LoadTable(c.path);

    ASSERT_EQ(this->dialogs.Texts(),
              std::vector<std::string>{"Soubor \"" + c.path + "\" nelze přečíst: " + c.says +
                                       ".\nŠifrovací tabulka zůstala beze změny."});
    EXPECT_EQ(this->dialogs.Boxes()[0].buttons, platform::mbOK);
    this->dialogs.Clear();
    this->Click("ZmenitButton");
    ASSERT_TRUE(this->Accepted()) << this->Boxes();
    EXPECT_EQ(this->Record().CodeTable, UnitTable());
  }
  close(listener);
}

template <typename K>
class ReaderKitWriteTest : public ReaderKitEditorTest<K> {};

TYPED_TEST_SUITE(ReaderKitWriteTest, WritingKinds, KindName);

TYPED_TEST(ReaderKitWriteTest, AWriteEndedBeforeTheUnitTookABlockLeavesTheEntryAtTheUnitsAddress) {
  auto unit = this->Unit(kAddress);
  this->Open({this->Entry(kAddress)});
  struct Case {
    const char* name;
    std::function<void(sim::SimUnit&)> arrange;
    const char* message;
    std::function<void(sim::SimUnit&)> undo;
  };
  std::vector<Case> cases = {
      {"NoAnswer", [](sim::SimUnit& u) { u.SetFault(sim::SimBusUnit::Fault::Silent); },
       "Zařízení s číslem 44 neodpovídá",
       [](sim::SimUnit& u) { u.SetFault(sim::SimBusUnit::Fault::None); }},
      // The entry's password does not open configuration mode; the login
      // dialog is cancelled.
      {"StartCancelled", [](sim::SimUnit&) { UnitList[0].Heslo = "jine"; },
       "Chyba při inicializaci konfiguračního režimu", [](sim::SimUnit&) {}},
  };
  if constexpr (!std::is_same_v<TypeParam, QuiboKind>) {
    cases.push_back({"LoginRefused", [](sim::SimUnit& u) { u.SetLoginRefused(true); },
                     "Přístup zamítnut", [](sim::SimUnit& u) { u.SetLoginRefused(false); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->Select(0);
    this->Type("IDEdit", "46");
    c.arrange(*unit);
    this->dialogs.Clear();
    this->dialogs.AnswerNext(ModalResult::mrAbort);
    LoginDialogCanceller canceller;

    this->Click("WriteButton");

    EXPECT_EQ(this->dialogs.Texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(this->Accepted()) << "\"Změnit\" stored the record";
    EXPECT_EQ(UnitList[0].ID, kAddress);
    EXPECT_EQ(unit->Address(), kAddress);
    EXPECT_EQ(this->form->Vypis->item(0)->text().toStdString(), UnitListText(UnitList[0]));
    EXPECT_EQ(this->form->Vypis->currentRow(), 0);
    EXPECT_TRUE(this->editor->isEnabled());
    EXPECT_FALSE(this->progress.Visible());
    c.undo(*unit);
    UnitList[0].ID = kAddress;
    UnitList[0].Heslo = kPassword;
  }
}

TYPED_TEST(ReaderKitEditorTest, ChangeOnAnEntryHoldingAnotherKindsRecordSaysSoAndClosesTheWindow) {
  this->Open({this->Entry(kAddress)});
  const DeviceRecord foreign = std::is_same_v<TypeParam, HalvoKind> ? DeviceRecord{NewCteckaRFID()}
                                                                    : DeviceRecord{NewHalvo()};
  UnitList[0].DataZarizeni = foreign;
  const TSeznamZarizeni before = UnitList[0];
  this->dialogs.AnswerNext(ModalResult::mrAbort);

  this->Click("ZmenitButton");

  EXPECT_EQ(
      this->dialogs.Texts(),
      std::vector<std::string>{"Došlo k neočekávané chybě:Ztráta pointeru nebo neplatný typ"});
  if (!this->dialogs.Boxes().empty()) {
    EXPECT_EQ(this->dialogs.Boxes()[0].buttons, platform::mbAbort);
  }
  EXPECT_FALSE(this->editor->isVisible());
  EXPECT_FALSE(this->Accepted());
  EXPECT_EQ(UnitList[0], before);
}

}  // namespace
