/*
 * Exercises the main form's unit login against a simulated configurator that carries one simulated
 * Gatel 2015 unit at address 12. SetUp registers the configurator with the fake FTDI layer, opens
 * the link and adds a list entry whose password and code table match the unit's, so a plain login
 * succeeds and each test changes one side to make a step fail. The tests drive ObtainAccess,
 * StartConfigWithPassword, RequestReaderAccess and SuperModeLogin. They then read the shared
 * globals (AccessStatus, SessionKey, CurrentCodeTable, UnitList), the access label, what the
 * simulated units received and the boxes the scripted dialog service collected. NextDialog and
 * dialogs.AnswerNext queue modal answers before the call that shows the dialog or box.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "MainFormFixture.h"
#include "NextDialog.h"
#include "editing/Login.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "sim/SimUnit.h"
#include "platform/SafeFile.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

// Bus address of the simulated unit and the ID of its list entry; it also appears as the 12 in the
// expected "Zařízení 12 neodpovídá" question.
constexpr std::uint8_t kAddress = 12;
// Location the configurator is registered under with the fake FTDI layer; OpenLink is given the
// same value so it finds that device.
constexpr std::uint32_t kLocation = 0x5101;

class LoginTest : public MainFormTest {
 protected:
  // The configurator gets its unit and is registered before CreateForm. A fatal ASSERT on OpenLink
  // returning 0 here keeps the test body from running on a link that did not open.
  void SetUp() override {
    configurator->AddUnit(unit);
    ftdi->AddDevice("Vorlen configurator", kLocation, configurator);
    CreateForm();
    ASSERT_EQ(OpenLink(cmConfigurator, kLocation), 0u);
    ConnectionMode = cmConfigurator;
    TSeznamZarizeni entry = NewBareUnit(kAddress, dtGatel2015);
    // The entry and the unit get the same password, and the unit and CurrentCodeTable get the same
    // table, so a mismatch only arises where a test makes one.
    entry.Heslo = "tajne";
    UnitList.push_back(entry);
    unit->SetPassword("tajne");
    unit->SetCodeTable(DefaultCodeTable);
    CurrentCodeTable = DefaultCodeTable;
    progress.Show();
  }
  void TearDown() override {
    delete VlastnostiForm;
    MainFormTest::TearDown();
  }
  // Returns the access label as a UTF-8 std::string, so it compares directly with the Czech
  // literals.
  std::string Label() const { return form->PristupLabel->text().toStdString(); }

  std::shared_ptr<sim::SimConfigurator> configurator = std::make_shared<sim::SimConfigurator>();
  // Built in the member initializer so SetUp can hand the same object to the configurator and
  // still configure it afterwards.
  std::shared_ptr<sim::SimGatel2015> unit = sim::MakeGatel2015(kAddress);
};

// Matching password, matching table and no enciphered session: asking for level 5 yields status 5,
// the full-access label, the unit in configuration mode and no box.
TEST_F(LoginTest, PlainUnitGrantsFullAccess) {
  form->ObtainAccess(0, 5);
  EXPECT_EQ(AccessStatus, 5);
  EXPECT_EQ(Label(), "Přístup - úplný");
  EXPECT_TRUE(unit->InConfigMode());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(LoginTest, EncipheredSessionThenEncipheredReadWorks) {
  // With an enciphered session the status becomes 133, which still shows the full-access label.
  // The challenge queued in the unit becomes the session key on both ends.
  unit->SetEncipheredSession(true);
  const SessionKeyArray challenge = {0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93};
  unit->SetNextChallenge(challenge);
  form->ObtainAccess(0, 5);
  EXPECT_EQ(AccessStatus, 133);
  EXPECT_EQ(Label(), "Přístup - úplný");
  EXPECT_EQ(SessionKey, challenge);
  EXPECT_EQ(unit->SessionKey(), challenge);

  const std::vector<std::uint8_t> stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Ten bytes stored at flash offset 256 come back through an enciphered Cmd27 read. That can only
  // happen if the program and the unit cipher with the same key.
  unit->Memory().Write(sim::MemorySpace::Flash, 256, stored);
  std::vector<std::uint8_t> read(stored.size());
  EXPECT_EQ(ReadUnitBlockCmd27(kAddress, 256, 10, 10, kCipherModeEnciphered, read), 10);
  EXPECT_EQ(read, stored);
}

TEST_F(LoginTest, EncipheredSessionUnderAnotherTableFailsTheCheck) {
  unit->SetEncipheredSession(true);
  CodeTableArray other = DefaultCodeTable;
  // Reversing gives the entry a table that differs from the default the unit still holds, so the
  // unit cannot decipher what the program enciphers with the entry's table.
  std::reverse(other.begin(), other.end());
  UnitList[0].CodeTable = other;

  // Without "Stop při chybě" the password answer follows, which the unit
  // cannot decipher under the table the entry holds.
  form->StopCB->setChecked(false);
  form->ObtainAccess(0, 5);
  EXPECT_EQ(AccessStatus, 0);
  // Exactly one answer was refused, and the failed login does not overwrite the entry's table.
  EXPECT_EQ(unit->RefusedAnswers(), 1u);
  EXPECT_EQ(UnitList[0].CodeTable, other);
  EXPECT_TRUE(dialogs.Boxes().empty());

  // With it the login dialog is shown, and its Cancel ends the login.
  form->StopCB->setChecked(true);
  // The handler runs on the next TVlastnostiForm that is shown and clicks its Cancel.
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });
  form->ObtainAccess(0, 5);
  EXPECT_TRUE(cancel.Seen());
  EXPECT_EQ(AccessStatus, 0);
  // The count stays at 1: the cancelled attempt added no refused answer.
  EXPECT_EQ(unit->RefusedAnswers(), 1u);
  EXPECT_EQ(UnitList[0].CodeTable, other);
}

TEST_F(LoginTest, AnUnknownTableEnciphersWithTheDefaultOneAndStaysUnknown) {
  // The table another unit left current is not this unit's.
  CodeTableArray other = DefaultCodeTable;
  // Rotating by one yields a table that differs from the default, standing for a table left
  // current by another unit.
  std::rotate(other.begin(), other.begin() + 1, other.end());
  CurrentCodeTable = other;
  // The entry's table is cleared to CodeTableArray{}. The login then enciphers with
  // DefaultCodeTable, makes it current and leaves the entry cleared.
  UnitList[0].CodeTable = {};
  unit->SetEncipheredSession(true);
  form->StopCB->setChecked(false);  // a failed check ends the login without a dialog
  form->ObtainAccess(0, 5);
  // The unit still holds the default table, so the enciphered login reaches 133.
  EXPECT_EQ(AccessStatus, 133);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(CurrentCodeTable, DefaultCodeTable);
  EXPECT_EQ(UnitList[0].CodeTable, CodeTableArray{});

  // A known table is the one the login runs under.
  UnitList[0].CodeTable = other;
  // Second half: the entry and the unit both hold the rotated table while the default is current.
  // The login switches CurrentCodeTable to the entry's table.
  unit->SetCodeTable(other);
  CurrentCodeTable = DefaultCodeTable;
  form->ObtainAccess(0, 5);
  EXPECT_EQ(AccessStatus, 133);
  EXPECT_EQ(CurrentCodeTable, other);
  EXPECT_EQ(UnitList[0].CodeTable, other);
}

TEST_F(LoginTest, LowLevelGoesThroughThePasswordAnswer) {
  // The unit starts at access level 1 and level 3 is requested. The password answer then grants 5,
  // both in AccessStatus and on the unit, not the 3 that was asked for.
  unit->SetAccessLevel(1);
  form->ObtainAccess(0, 3);
  EXPECT_EQ(AccessStatus, 5);
  EXPECT_EQ(unit->GrantedLevel(), 5);
}

TEST_F(LoginTest, WrongPasswordWithoutStopEndsSilently) {
  unit->SetAccessLevel(1);
  // The entry holds no password, so the login falls back to the global AccessPassword, which the
  // unit refuses once. Without "Stop při chybě" this ends at status 0 with the no-access label.
  UnitList[0].Heslo.clear();
  AccessPassword = "spatne";
  unit->SetPassword("");  // configuration mode needs none, the answer does
  form->StopCB->setChecked(false);
  form->ObtainAccess(0, 5);
  EXPECT_EQ(AccessStatus, 0);
  EXPECT_EQ(Label(), "Přístup - žádný");
  EXPECT_EQ(unit->RefusedAnswers(), 1u);
}

TEST_F(LoginTest, WrongPasswordShowsTheDialogAndItsPasswordWins) {
  // The entry's password is wrong and stop is checked, so the login dialog appears. Its empty
  // password matches the unit's empty one, and OK leads to status 5 without any box.
  unit->SetAccessLevel(1);
  unit->SetPassword("");
  UnitList[0].Heslo = "spatne";
  form->StopCB->setChecked(true);
  LoginDialog();
  NextDialog<TVlastnostiForm> answer([](TVlastnostiForm* d) {
    d->HesloEdit->setText("");
    d->OKBtn->click();
  });
  form->ObtainAccess(0, 5);
  EXPECT_TRUE(answer.Seen());
  EXPECT_EQ(AccessStatus, 5);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(LoginTest, AbandonedLoginKeepsTheEntryAndWhatWasTyped) {
  // The unit expects a password the entry does not hold. The dialog is pre-filled, then cancelled,
  // and the one box that follows is answered Abort. The entry keeps "tajne" and the dialog keeps
  // the typed text.
  unit->SetPassword("jine");
  form->StopCB->setChecked(true);
  LoginDialog().HesloEdit->setText("napsane");
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* d) { d->CancelBtn->click(); });
  // Queued for the configuration-mode error box that follows the cancelled dialog, so the login
  // ends there.
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  form->ObtainAccess(0, 5);
  EXPECT_TRUE(cancel.Seen());
  EXPECT_EQ(UnitList[0].Heslo, "tajne");
  EXPECT_EQ(LoginDialog().HesloEdit->text().toStdString(), "napsane");
  ASSERT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Chyba při inicializaci konfiguračního režimu"});
  EXPECT_EQ(AccessStatus, 0);
}

TEST_F(LoginTest, SilentUnitAsksTheQuestion) {
  // A silent unit never answers. With stop checked the login asks whether to repeat, naming
  // address 12, and the queued Abort ends it.
  unit->SetFault(sim::SimBusUnit::Fault::Silent);
  form->StopCB->setChecked(true);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  form->ObtainAccess(0, 5);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zařízení 12 neodpovídá (0). Opakovat?"});
}

TEST_F(LoginTest, AccessLabelTexts) {
  // Status-to-label pairs. -1 stands for a value outside the listed ones and gets the unknown
  // label; status 5 from the first test also shows the full label.
  const std::pair<int, const char*> cases[] = {
      {0, "Přístup - žádný"},   {2, "Přístup - čtení"}, {3, "Přístup - karty"},
      {133, "Přístup - úplný"}, {218, "Přístup - SM"},  {-1, "Přístup - neznámý"},
  };
  for (const auto& [status, text] : cases) {
    // Each case sets the global and calls ShowAccessLevel directly. The status is streamed into
    // the failure message to identify the case.
    AccessStatus = status;
    form->ShowAccessLevel();
    EXPECT_EQ(Label(), text) << status;
  }
}

TEST_F(LoginTest, ConfigurationModeAsksForThePasswordWithTheDeviceCommandsLocked) {
  // The code-table controls are enabled beforehand, so a false reading inside the handler shows
  // that the login disabled them.
  LoginDialog().SetCodeTableEnabled(true);
  // Both flags start true, so a false value can only have been written by the handler while the
  // dialog was open.
  bool commandsEnabled = true;
  bool codeTableEnabled = true;
  NextDialog<TVlastnostiForm> answer([&](TVlastnostiForm* d) {
    commandsEnabled = form->ProhledatBtn->isEnabled() || form->Vypis->isEnabled();
    codeTableEnabled = d->CodeTableEdit->isEnabled() || d->SelectBtn->isEnabled();
    d->HesloEdit->setText("tajne");
    d->OKBtn->click();
  });
  std::string password = "spatne";

  // The unit refuses "spatne", so the dialog is shown. The password typed there is written back
  // through the reference, and afterwards configuration mode is on and the search button is
  // enabled again.
  EXPECT_TRUE(form->StartConfigWithPassword(kAddress, password));

  ASSERT_TRUE(answer.Seen());
  EXPECT_FALSE(commandsEnabled);
  EXPECT_FALSE(codeTableEnabled);
  EXPECT_EQ(password, "tajne");
  EXPECT_TRUE(unit->InConfigMode());
  EXPECT_TRUE(form->ProhledatBtn->isEnabled());
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// The reader login: one attempt; its failures are error boxes with the single
// Abort button, shown after the window is enabled and the progress hidden.
TEST_F(LoginTest, ReaderLoginAndItsFailures) {
  constexpr std::uint8_t kReader = 30;
  // A card reader at address 30 on the same configurator, with its own password and the table that
  // is current.
  auto reader = sim::MakeUnit(dtCteckaRFID, kReader);
  configurator->AddUnit(reader);
  reader->SetPassword("ctecka");
  reader->SetCodeTable(CurrentCodeTable);
  // Stands in as the parent window the reader login re-enables before it shows a failure box.
  QWidget window;
  // Key passed in; a login that grants nothing must leave it, and the password, as they were.
  const SessionKeyArray kept = {9, 9, 9, 9, 9, 9, 9, 9};

  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* password;
    bool showErrors;
    std::int32_t level;
    const char* message;  // nullptr: no box
  };
  const Case cases[] = {
      {"granted", [] {}, "ctecka", true, 1, nullptr},  // a plain session
      {"wrong password", [] {}, "jine", true, 0, "Přístup zamítnut"},
      {"wrong password, silently", [] {}, "jine", false, 0, nullptr},
      {"silent reader", [&] { reader->SetFault(sim::SimBusUnit::Fault::Silent); }, "ctecka", true,
       0, "Chyba při inicializaci náhodného čísla"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fault is reset each round, so a fault set by one case does not carry into the next.
    reader->SetFault(sim::SimBusUnit::Fault::None);
    c.arrange();
    dialogs.Clear();
    // Abort is queued only when a box is expected; the box offers that single button.
    if (c.message) dialogs.AnswerNext(platform::ModalResult::mrAbort);
    // The window is disabled and the progress shown before each call, so the checks after a
    // failure show that the login re-enabled the one and hid the other.
    window.setEnabled(false);
    progress.Show();
    std::string password = "stare";
    SessionKeyArray key = kept;
    EXPECT_EQ(RequestReaderAccess(kReader, c.password, c.showErrors, &window, password, key),
              c.level);
    if (c.level > 0) {
      // A granted login replaces both out-parameters: the password becomes the one used, and the
      // key equals the global SessionKey.
      EXPECT_EQ(password, c.password);
      EXPECT_EQ(key, SessionKey);
    } else {
      EXPECT_EQ(password, "stare") << "a login that grants nothing leaves them";
      EXPECT_EQ(key, kept);
    }
    if (!c.message) {
      EXPECT_TRUE(dialogs.Boxes().empty());
      continue;
    }
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, c.message);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbAbort);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(progress.Visible());
  }
}

// The dispatcher picks the route by the connection and the entry's kind; the
// routes through the configurator record the grant in the access display.
TEST_F(LoginTest, SuperModeLoginTakesTheRouteOfTheConnectionAndTheKind) {
  // The key file is written into a temporary folder made the working directory, because
  // SuperModeLogin is given no path. The previous directory is restored at the end.
  testing_support::TempFolder folder("supermode");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.Dir());
  std::string line;
  // Writes kFactorySuperModeKey as comma-separated decimal values; for example, values 1, 2, 3
  // would give the line "1,2,3" followed by CRLF.
  for (std::size_t i = 0; i < kFactorySuperModeKey.size(); ++i) {
    line += (i ? "," : "") + std::to_string(kFactorySuperModeKey[i]);
  }
  folder.Write(kSuperModeKeyFileName, line + "\r\n");
  // A first-generation Gatel at address 3 goes on the configurator and becomes list entry 1; entry
  // 0 is the Gatel 2015 from SetUp.
  auto gen1 = sim::MakeUnit(dtGatel, 3);
  configurator->AddUnit(gen1);
  UnitList.push_back(NewBareUnit(3, dtGatel));

  AccessStatus = 0;
  EXPECT_TRUE(SuperModeLogin(0)) << "the Gatel 2015 route";
  EXPECT_EQ(AccessStatus, kSuperModeLevel);
  EXPECT_EQ(Label(), "Přístup - SM");
  EXPECT_EQ(unit->GrantedLevel(), kSuperModeLevel);

  AccessStatus = 0;
  EXPECT_TRUE(SuperModeLogin(1)) << "the first-generation route";
  EXPECT_EQ(AccessStatus, kSuperModeLevel);
  EXPECT_EQ(gen1->GrantedLevel(), kSuperModeLevel);

  // A first-generation unit over Bluetooth, another connection, a bad index:
  // false, nothing sent, nothing changed.
  AccessStatus = 0;
  // Total of what both units have received so far; comparing it later shows the refused calls sent
  // nothing.
  const std::size_t sent = gen1->Received().size() + unit->Received().size();
  ConnectionMode = cmBluetooth;
  // Entry 1 is first-generation and the connection is Bluetooth, so no route is taken.
  EXPECT_FALSE(SuperModeLogin(1));
  ConnectionMode = cmNone;
  EXPECT_FALSE(SuperModeLogin(0));
  ConnectionMode = cmConfigurator;
  // Indexes 2 and -1 fall outside the two-entry list.
  EXPECT_FALSE(SuperModeLogin(2));
  EXPECT_FALSE(SuperModeLogin(-1));
  EXPECT_EQ(gen1->Received().size() + unit->Received().size(), sent);
  EXPECT_EQ(AccessStatus, 0);

  // Without the key file, even the Gatel 2015 route that succeeded above returns false and sends
  // nothing.
  std::filesystem::remove(kSuperModeKeyFileName);
  EXPECT_FALSE(SuperModeLogin(0)) << "no key file";
  EXPECT_EQ(gen1->Received().size() + unit->Received().size(), sent);
  std::filesystem::current_path(saved);
}

// The code-table file named in the dialog is taken at OK only when it holds a
// table; one that does not, or that cannot be read (a pipe, a folder and a
// device among them), says so, and the dialog stays open with the table as it
// was. A name where no file is leaves the table as it was without a word.
TEST_F(LoginTest, TheDialogTakesACodeTableFileOnlyWhenItHoldsATable) {
  testing_support::TempFolder folder{"login"};
  const testing_support::UnwrittenFifo pipe(folder.PathOf("pipe.CodeTable"));
  const std::string subfolder = folder.PathOf("folder.CodeTable");
  std::filesystem::create_directory(subfolder);
  // Opens, but reading its first page fails.
  const std::string unreadable = "/proc/self/mem";
  // Builds the expected box from the path and the system's reason text.
  const auto box = [](const std::string& path, const std::string& reason) {
    return "Soubor \"" + path + "\" nelze přečíst: " + reason +
           ".\nŠifrovací tabulka zůstala beze změny.";
  };
  CodeTableArray table;
  // Matches the 256 bytes of 0x5A written for the "Table" case, so after OK the current table
  // equals this array. The 255-byte "Short" file is one byte too few.
  table.fill(0x5A);
  struct Case {
    const char* name;
    std::string path;
    std::string box;  // none: the dialog closes
    CodeTableArray after;
  };
  const Case cases[] = {
      {"Short", folder.Write("short.CodeTable", std::string(255, 'x')), kMsgCodeTableShort,
       DefaultCodeTable},
      {"Unreadable", unreadable, box(unreadable, "chyba vstupu/výstupu"), DefaultCodeTable},
      {"Pipe", pipe.Path(), box(pipe.Path(), "není to obyčejný soubor"), DefaultCodeTable},
      {"Folder", subfolder, box(subfolder, "je to složka"), DefaultCodeTable},
      {"Device", "/dev/null", box("/dev/null", "není to obyčejný soubor"), DefaultCodeTable},
      {"Missing", folder.PathOf("none.CodeTable"), "", DefaultCodeTable},
      {"Table", folder.Write("good.CodeTable", std::string(256, '\x5A')), "", table},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    // Each case starts from the default table and a Rejected result, so Accepted can only come
    // from this OK click.
    CurrentCodeTable = DefaultCodeTable;
    TVlastnostiForm& dialog = LoginDialog();
    dialog.setResult(QDialog::Rejected);
    dialog.HesloEdit->setText(QStringLiteral("tajne"));
    dialog.CodeTableEdit->setText(QString::fromStdString(c.path));
    // OK is queued only for the cases that show a box.
    if (!c.box.empty()) dialogs.AnswerNext(platform::ModalResult::mrOK);

    dialog.OKBtnClick();

    // The password is taken in every case, even when the table file is refused.
    EXPECT_EQ(AccessPassword, "tajne");
    if (c.box.empty()) {
      EXPECT_TRUE(dialogs.Boxes().empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.box});
      EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";
    }
    EXPECT_EQ(CurrentCodeTable, c.after);
  }
}

}  // namespace
