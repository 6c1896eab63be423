#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "HubFixture.h"
#include "MainFormFixture.h"
#include "NextDialog.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/ConfiguratorProtocol.h"
#include "dialogs/VlastnostiUnit.h"
#include "kinds/UnitKind.h"
#include "platform/BuiltInDefaults.h"
#include "readers/RozhraniCteckyUnit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatelData.h"
#include "sim/SimUnit.h"

namespace {

constexpr char kConfigurator[] = "Vorlen configurator";
constexpr char kSearchError[] =
    "Došlo k chybě při hledání, seznam nemusí být úplný, zkuste hledání zopakovat";

class SearchRunsTest : public MainFormTest {
 protected:
  void SetUp() override {
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
    ftdi->AddDevice(kConfigurator, 0x11, configurator);
  }

  std::shared_ptr<sim::SimUnit> Add(std::uint16_t kind, std::uint8_t address) {
    auto unit = sim::MakeUnit(kind, address);
    configurator->AddUnit(unit);
    return unit;
  }

  // The window with the configurator selected and open.
  void Open() {
    CreateForm();
    form->DeviceListTimerTimer();
    form->DeviceSelect->setCurrentIndex(0);
    ASSERT_EQ(ConnectionMode, cmConfigurator);
    dialogs.Clear();
    progress.Clear();
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < form->Vypis->count(); ++i) {
      lines.push_back(form->Vypis->item(i)->text().toStdString());
    }
    return lines;
  }

  std::shared_ptr<sim::SimConfigurator> configurator;
};

TEST_F(SearchRunsTest, ProhledatListsAndReadsTheUnitsOfTheBus) {
  auto gatel = Add(dtGatel, 3);
  gatel->SetName("Brana sever");
  Add(dtGatel2015, 12);  // no name: keeps the kind's name
  auto rozhrani = Add(dtRozhraniCtecky, 40);
  rozhrani->SetName("Rozhrani 1");
  rozhrani->SetPassword("jine");
  auto quibo = Add(dtCteckaQuibo, 41);
  const std::uint8_t settings[] = {41, 7, 50, 2, 3, 30, 17, 4, 9};
  quibo->Memory().Write(sim::MemorySpace::Eeprom, 0, settings);
  Open();
  // The code table left by some earlier unit must not end up in these entries.
  CodeTableArray other{};
  other.fill(0xAB);
  CurrentCodeTable = other;
  // The reader interface's login is refused: its login dialog is cancelled.
  TRozhraniCteckyForm interfaceEditor;
  RozhraniCteckyForm = &interfaceEditor;
  EveryDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });

  form->ProhledatBtn->click();

  EXPECT_EQ(Lines(), (std::vector<std::string>{"3 Brana sever", "12 " + DeviceTypeName(50),
                                               "40 Rozhrani 1", "41 Čtečka Quibo"}));
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(UnitList.size(), 4u);
  // A first-generation unit reports its card area: FLASH from 256 to 32 KB.
  EXPECT_EQ(UnitList[0].Kapacita, (32 * 1024 - 256) / 32);
  for (const TSeznamZarizeni& entry : UnitList) {
    EXPECT_EQ(entry.CodeTable, DefaultCodeTable) << entry.ID;
    EXPECT_EQ(entry.Heslo, platform::DefaultPassword()) << entry.ID;
  }
  // The reader interface refused: its entry keeps what it had, the record the
  // search gave it included, not one unpacked from zero images.
  EXPECT_EQ(AccessStatus, -1);
  const auto* interfaceRecord = std::get_if<TRozhraniCtecky>(&UnitList[2].DataZarizeni);
  ASSERT_NE(interfaceRecord, nullptr);
  EXPECT_EQ(*interfaceRecord, std::get<TRozhraniCtecky>(NewDeviceRecord(dtRozhraniCtecky)));
  const auto* quiboRecord = std::get_if<TCteckaQuibo>(&UnitList[3].DataZarizeni);
  ASSERT_NE(quiboRecord, nullptr);
  EXPECT_EQ(quiboRecord->TargetID, 7);
  EXPECT_EQ(quiboRecord->CasZakmitu, 50);
  EXPECT_EQ(quiboRecord->DefaultLED, 9);
  EXPECT_EQ(cancel.Shown(), 1);
  EXPECT_EQ(progress.Texts().front(), "Získávám seznam");
  EXPECT_FALSE(progress.Visible());
  EXPECT_FALSE(form->DeviceCommandRunning());
}

TEST_F(SearchRunsTest, AUnitSilentAfterTheSearchKeepsItsDefaultsAndWarns) {
  auto halvo = Add(dtHalvo, 61);
  halvo->SetFault(sim::SimBusUnit::Fault::SilentAfterSearch);
  auto gatel = Add(dtGatel, 5);
  gatel->SetFault(sim::SimBusUnit::Fault::SilentAfterSearch);
  Open();
  dialogs.AnswerNext(platform::ModalResult::mrOK);

  form->ProhledatBtn->click();

  EXPECT_EQ(Lines(), (std::vector<std::string>{"5 " + DeviceTypeName(39), "61 Halvo"}));
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Selhalo zjištění verze. Nemohu zjistit, je-li zařízení "
                                     "podporováno, předpokládám že ano."});
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Chyba");
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  ASSERT_EQ(UnitList.size(), 2u);
  EXPECT_EQ(UnitList[0].Kapacita, 0);
  // Found units carry a record from the start.
  EXPECT_TRUE(std::holds_alternative<THalvo>(UnitList[1].DataZarizeni));
}

TEST_F(SearchRunsTest, OldFirmwareIsReportedAndTheReadGoesOn) {
  auto gatel = Add(dtGatel, 7);
  gatel->SetFirmwareDate(2012, 8, 12);
  gatel->SetName("Stara");
  Open();
  dialogs.AnswerNext(platform::ModalResult::mrAbort);

  form->ProhledatBtn->click();

  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Nekompatibilní verze firmware zařízení č.7!\r\n"
                                     "Jsou možná dvě řešení:\r\n"
                                     "a) Použijte starší ovládací program\r\n"
                                     "b) Proveďte upgrade firmwaru na verzi 13.8.2012 a novější"});
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(UnitList[0].Kapacita, (32 * 1024 - 256) / 32);
}

TEST_F(SearchRunsTest, ShortCircuitEndsTheSearchWithoutReading) {
  Add(dtGatel, 3);
  Open();
  configurator->SetFault(sim::SimConfigurator::Fault::LineShort);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);

  form->ProhledatBtn->click();

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zkrat na lince D"});
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Chyba");
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
  EXPECT_TRUE(UnitList.empty());
  EXPECT_FALSE(progress.Visible());
}

TEST_F(SearchRunsTest, ASilentConfiguratorIsReported) {
  Open();
  configurator->SetFault(sim::SimConfigurator::Fault::Silent);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);

  form->ProhledatBtn->click();

  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"USB konfigurátor neodpovídá, zkuste to znovu"});
}

TEST_F(SearchRunsTest, StopDuringTheSearchKeepsWhatWasFoundAndReadsIt) {
  Add(dtGatel, 3)->SetName("Prvni");
  Add(dtGatel, 100);
  Open();
  progress.StopAtPosition(50);

  form->ProhledatBtn->click();

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Lines(), std::vector<std::string>{"3 Prvni"});
  // The configurator was told to stop.
  const std::vector<std::uint8_t> stop{kFrameSearch, 4, 0, 0};
  const auto& frames = configurator->Frames();
  EXPECT_NE(std::find(frames.begin(), frames.end(), stop), frames.end());
}

TEST_F(SearchRunsTest, StopDuringTheReadLeavesTheRestUnread) {
  Add(dtGatel, 3);
  Add(dtGatel, 4);
  Add(dtCteckaQuibo, 5)->SetName("Ctecka");
  Open();
  form->RychleProhledatMIClick();
  ASSERT_EQ(UnitList.size(), 3u);
  progress.StopAtPosition(1);

  form->PrecistMIClick();

  EXPECT_EQ(UnitList[2].Popis, DeviceTypeName(dtCteckaQuibo));
  EXPECT_EQ(std::get<TCteckaQuibo>(UnitList[2].DataZarizeni), NewCteckaQuibo());
  EXPECT_FALSE(progress.Visible());
}

// Editors and the stepwise search start a read of one unit themselves; while
// it waits for the user, nothing in the main window may change the list.
TEST_F(SearchRunsTest, AReadStartedOutsideTheMenuStillLocksTheDeviceCommands) {
  Add(dtRozhraniCtecky, 40);
  Open();
  TRozhraniCteckyForm interfaceEditor;
  RozhraniCteckyForm = &interfaceEditor;
  form->RychleProhledatMIClick();
  ASSERT_EQ(UnitList.size(), 1u);
  LoginDialog();
  bool commandsEnabled = true;
  bool timerActive = true;
  NextDialog<TVlastnostiForm> cancel([&](TVlastnostiForm* d) {
    commandsEnabled = form->ProhledatBtn->isEnabled() || form->Vypis->isEnabled();
    timerActive = form->DeviceListTimer->isActive();
    d->CancelBtn->click();
  });

  form->ReadUnit(0);

  ASSERT_TRUE(cancel.Seen());
  EXPECT_FALSE(commandsEnabled);
  EXPECT_FALSE(timerActive);
  EXPECT_EQ(AccessStatus, -1);
  EXPECT_TRUE(form->ProhledatBtn->isEnabled());
  EXPECT_TRUE(form->DeviceListTimer->isActive());
}

}  // namespace

// The read run fills an entry whose table is not known from the unit itself,
// not from the table the read enciphered with.
TEST_F(HubTest, TheReadRunTakesAFirstGenerationUnitsOwnCodeTable) {
  auto gatel = Add(dtGatel, 3);
  CodeTableArray own{};
  for (std::size_t i = 0; i < own.size(); ++i) own[i] = static_cast<std::uint8_t>(255 - i);
  gatel->SetCodeTable(own);
  Open();
  List({NewBareUnit(3, dtGatel)});  // from a list file that held no table
  form->PrecistMIClick();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(UnitList[0].CodeTable, own);
}

// Every kind whose unit holds a code table gives it to its entry with a read:
// an entry that knew none holds the unit's afterwards, whatever the kind.
TEST_F(HubTest, AReadGivesTheEntryOfEveryKindTheUnitsCodeTable) {
  // The Quibo reader keeps no code table.
  const std::set<std::int32_t> withoutTable = {dtCteckaQuibo};
  // Where a reader keeps its password, which it logs in with.
  const std::map<std::int32_t, std::pair<sim::MemorySpace, std::uint32_t>> passwordAt = {
      {dtRozhraniCtecky, {sim::MemorySpace::Eeprom, 64}},
      {dtCteckaPN512, {sim::MemorySpace::Flash, 392}},
      {dtCteckaBluetooth, {sim::MemorySpace::Eeprom, 56}},
      {dtCteckaRFID, {sim::MemorySpace::Eeprom, 80}},
      {dtHalvo, {sim::MemorySpace::Eeprom, 120}},
  };
  Open();
  const std::string password = platform::DefaultPassword();
  AccessPassword = password;
  std::vector<std::uint8_t> passwordField(password.begin(), password.end());
  passwordField.resize(16, 0);
  // Every kind that has one keeps its table at FLASH 0; the entry's is
  // empty, so the default table is the one the logins run under.
  const std::vector<std::uint8_t> table(DefaultCodeTable.begin(), DefaultCodeTable.end());
  EveryDialog<TVlastnostiForm> logins([](TVlastnostiForm* d) { d->CancelBtn->click(); });
  std::uint8_t address = 70;
  for (const UnitKind* kind : UnitKinds()) {
    SCOPED_TRACE(kind->typ);
    auto unit = Add(static_cast<std::uint16_t>(kind->typ), address);
    unit->SetCodeTable(DefaultCodeTable);
    unit->Memory().Write(sim::MemorySpace::Flash, 0, table);
    if (const auto at = passwordAt.find(kind->typ); at != passwordAt.end()) {
      unit->Memory().Write(at->second.first, at->second.second, passwordField);
    }
    List({NewBareUnit(address++, kind->typ)});
    dialogs.Clear();

    form->ReadUnit(0);

    EXPECT_EQ(logins.Shown(), 0);
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(UnitList[0].CodeTable,
              withoutTable.count(kind->typ) ? CodeTableArray{} : DefaultCodeTable);
  }
}

// A failed login or a short read used to leave the entry a record with the
// password and code table of whatever unit was logged in to before.
TEST_F(HubTest, AReaderEntryWhoseLoginOrReadFailedKeepsItsOwnRecord) {
  Add(dtRozhraniCtecky, 55)->SetPassword("jine");
  // Refused outright: these hold no password, which a block deciphered under
  // another table would match once in 256 logins.
  for (const auto& [kind, address] : {std::pair{dtCteckaPN512, 57}, std::pair{dtCteckaBluetooth, 58},
                                      std::pair{dtCteckaRFID, 60}, std::pair{dtHalvo, 61}}) {
    Add(kind, address)->SetLoginRefused(true);
  }
  Add(dtCteckaQuibo, 41)->SetFault(sim::SimBusUnit::Fault::SilentAfterSearch);
  Open();
  form->RychleProhledatMIClick();
  ASSERT_EQ(UnitList.size(), 6u);
  CodeTableArray own{};
  own.fill(0x11);
  for (TSeznamZarizeni& entry : UnitList) {
    entry.Heslo = "vlastni";
    entry.CodeTable = own;
    std::visit(
        [&](auto& record) {
          if constexpr (requires { record.Heslo; }) record.Heslo = "vlastni";
          if constexpr (requires { record.CodeTable; }) record.CodeTable = own;
        },
        entry.DataZarizeni);
  }
  const std::vector<TSeznamZarizeni> before = UnitList;
  AccessPassword = "cizi";
  CurrentCodeTable.fill(0xAB);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);  // the Quibo's short read
  // Every login that asks is given up.
  EveryDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });

  form->PrecistMIClick();

  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při načítání dat z EEPROM"});
  // Each of the five readers refuses the password.
  EXPECT_EQ(cancel.Shown(), 5);
  ASSERT_EQ(UnitList.size(), 6u);
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    SCOPED_TRACE(UnitList[i].ID);
    EXPECT_EQ(UnitList[i].DataZarizeni, before[i].DataZarizeni);
    EXPECT_EQ(UnitList[i].Heslo, "vlastni");
    EXPECT_EQ(UnitList[i].CodeTable, own);
  }
}

namespace {

CodeTableArray TableOf(std::uint8_t first) {
  CodeTableArray table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(first + i * 7);
  return table;
}

const CodeTableArray kEntryTable = TableOf(3);    // the entry's, known
const CodeTableArray kChosenTable = TableOf(50);  // loaded in the login dialog

// The login enciphers the password under the table current, so the unit
// grants it only under the table the unit holds.
struct InterfaceTableCase {
  const char* name;
  const CodeTableArray* unitTable;
  bool entryKnows;
  bool chooseInDialog;
  const CodeTableArray* loginTable;  // the table current at the login
  const CodeTableArray* entryAfter;  // nullptr: empty
};

void PrintTo(const InterfaceTableCase& c, std::ostream* os) { *os << c.name; }

class ReaderInterfaceTableTest : public HubTest,
                                 public ::testing::WithParamInterface<InterfaceTableCase> {};

// The reader interface reads its FLASH, which holds its code table.
TEST_P(ReaderInterfaceTableTest, AGrantedLoginWhoseReadFailsGivesTheEntryTheTableItLoggedInWith) {
  const InterfaceTableCase& c = GetParam();
  auto unit = Add(dtRozhraniCtecky, 40);
  // Its image: the address, every other setting and the password 0; the
  // FLASH its code table.
  std::vector<std::uint8_t> eeprom(96, 0);
  eeprom[0] = 40;
  unit->Memory().Write(sim::MemorySpace::Eeprom, 0, eeprom);
  unit->Memory().Write(sim::MemorySpace::Flash, 0,
                       std::vector<std::uint8_t>(c.unitTable->begin(), c.unitTable->end()));
  // Access is granted, the read then fails.
  unit->SetMemoryFault(sim::SimUnit::MemoryFault::ShortAnswer, 1, 1000);
  // The unit's password is empty, which any answer whose first byte comes out
  // as zero under its table matches: under another table one random challenge
  // in 256 would grant the first login. This one does not.
  unit->SetNextChallenge({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  QTemporaryDir dir;
  const QString chosenFile = dir.filePath("zvolena.CodeTable");
  {
    QFile file(chosenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(kChosenTable.data()), kChosenTable.size());
  }
  Open();
  TSeznamZarizeni entry = NewBareUnit(40, dtRozhraniCtecky);
  entry.Heslo = "stare";
  if (c.entryKnows) entry.CodeTable = kEntryTable;
  List({entry});
  AccessPassword = "stare";  // refused: the login dialog comes
  CurrentCodeTable.fill(0xAB);  // left by an earlier unit
  CodeTableArray atLogin{};
  bool tableControls = false;
  // Every dialog answered alike, should a busy bus lose an answer.
  EveryDialog<TVlastnostiForm> login([&](TVlastnostiForm* d) {
    if (login.Shown() == 1) atLogin = CurrentCodeTable;
    tableControls = d->CodeTableEdit->isEnabled();
    d->HesloEdit->clear();
    d->CodeTableEdit->setText(c.chooseInDialog ? chosenFile : QString());
    d->OKBtn->click();
  });
  dialogs.AnswerNext(platform::ModalResult::mrAbort);

  form->ReadUnit(0);

  ASSERT_GE(login.Shown(), 1);
  EXPECT_EQ(atLogin, *c.loginTable);
  EXPECT_TRUE(tableControls);
  ASSERT_EQ(UnitList.size(), 1u);
  EXPECT_EQ(UnitList[0].Heslo, "");  // the password the login was granted with
  EXPECT_EQ(UnitList[0].CodeTable, c.entryAfter ? *c.entryAfter : CodeTableArray{});
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Chyba při načítání dat z EEPROM"});
  // The kind's defaults the run gives an entry without a record, nothing read.
  EXPECT_EQ(UnitList[0].DataZarizeni, NewDeviceRecord(dtRozhraniCtecky));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderInterfaceTableTest,
    ::testing::Values(
        InterfaceTableCase{"KnownTable", &kEntryTable, true, false, &kEntryTable, &kEntryTable},
        // Confirmed without a table: the default one stays out of the entry.
        InterfaceTableCase{"UnknownTableStaysEmpty", &DefaultCodeTable, false, false,
                           &DefaultCodeTable, nullptr},
        InterfaceTableCase{"ChosenTable", &kChosenTable, false, true, &DefaultCodeTable,
                           &kChosenTable}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The table the other reader kinds' logins run under is the one current when
// their login dialog comes.
TEST_F(HubTest, EveryReaderKindsLoginRunsUnderTheEntrysTableOrTheDefaultOne) {
  const std::uint16_t kinds[] = {dtCteckaPN512, dtCteckaBluetooth, dtCteckaRFID, dtHalvo};
  Open();
  for (const std::uint16_t kind : kinds) {
    for (const bool known : {true, false}) {
      SCOPED_TRACE(std::to_string(kind) + (known ? " known" : " unknown"));
      TSeznamZarizeni entry = NewBareUnit(70, kind);
      if (known) entry.CodeTable = kEntryTable;
      List({entry});
      CurrentCodeTable.fill(0xAB);  // left by an earlier unit
      std::vector<CodeTableArray> atDialog;
      EveryDialog<TVlastnostiForm> cancel([&](TVlastnostiForm* d) {
        atDialog.push_back(CurrentCodeTable);
        d->CancelBtn->click();
      });

      form->ReadUnit(0);

      const CodeTableArray& expected = known ? kEntryTable : DefaultCodeTable;
      EXPECT_EQ(atDialog, std::vector<CodeTableArray>{expected});
      EXPECT_EQ(UnitList[0].CodeTable, entry.CodeTable);
    }
  }
}

// A read run whose configurator link has closed under it gives the Gatel
// entries to no editor: an editor would open the link again and read the
// unit on the bus.
TEST_F(HubTest, WithTheConfiguratorLinkClosedTheReadRunHandsNothingToTheGatelEditors) {
  auto first = Add(dtGatel, 3);
  sim::LoadGen1Sample(*first, "Brana sever", platform::DefaultPassword());
  auto second = Add(dtGatel2015, 12);
  Open();
  List({NewBareUnit(3, dtGatel), NewBareUnit(12, dtGatel2015)});
  const std::vector<TSeznamZarizeni> before = UnitList;
  form->RecordCB->setChecked(true);
  form->CardCB->setChecked(true);
  form->ConfigCB->setChecked(true);
  form->AutoKonecCB->setChecked(false);
  CloseLink();
  const std::size_t frames = configurator->Frames().size();
  // Without the link no unit tells its firmware version.
  constexpr char kNoVersion[] =
      "Selhalo zjištění verze. Nemohu zjistit, je-li zařízení podporováno, předpokládám že ano.";
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  // An editor's read would begin with the login.
  EveryDialog<TVlastnostiForm> logins([](TVlastnostiForm* d) { d->CancelBtn->click(); });

  form->ReadAllUnits(false);

  EXPECT_EQ(logins.Shown(), 0);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kNoVersion, kNoVersion}));
  EXPECT_FALSE(IsLinkOpen());
  EXPECT_EQ(configurator->Frames().size(), frames);
  EXPECT_TRUE(first->Received().empty());
  EXPECT_TRUE(second->Received().empty());
  EXPECT_EQ(progress.Texts(), std::vector<std::string>{"Čtu zařízení"}) << "no editor's read";
  ASSERT_EQ(UnitList.size(), before.size());
  for (std::size_t i = 0; i < UnitList.size(); ++i) {
    SCOPED_TRACE(UnitList[i].ID);
    EXPECT_TRUE(UnitList[i].Karty.empty());
    EXPECT_TRUE(UnitList[i].Pristupy.empty());
    EXPECT_EQ(UnitList[i].Konfigurace, before[i].Konfigurace);
    EXPECT_EQ(UnitList[i].CodeTable, before[i].CodeTable);
  }
  EXPECT_FALSE(progress.Visible());
}
