// The Gatel 2015 editor through its real window, opened from the real main
// window's list, against simulated units on the bus and on USB.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFormFixture.h"
#include "app/NextDialog.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/UnitMemory.h"
#include "gatel/shared/KonfiguraceForm.h"
#include "gatel/v2015/Gatel2015Unit.h"
#include "platform/SafeFile.h"
#include "data/ReaderImage.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "support/Hex.h"
#include "support/TempFolder.h"

namespace {

// The main window's device list is searched for this exact text. SetUp registers the configurator
// under it, so the two strings must match character for character.
constexpr char kConfigurator[] = "Vorlen configurator";
// This is the name of the directly attached unit. OpenOn picks it the same way, with findText on
// the device list.
constexpr char kGatelV2[] = "Pristupovy system v.2";

using Bytes = std::vector<std::uint8_t>;

// The block of a unit set up from DefaultConfig, with DevID 13 and the
// description "Hlavní vchod budovy", written by hand from the block table.
Bytes ExpectedBlockAfterEdit() {
  // The block has 194 bytes, the same count the tests read from flash offset 256. Every byte not
  // set below stays zero.
  Bytes b(194, 0);
  // This is the DevID the tests type into DevIDEdit, replacing the 12 that DefaultConfig gives the
  // bus unit.
  b[0] = 13;
  // The lock time is kept in tenths of a second, so 50 here is the "5.0" that CasZamkuEdit shows
  // after a read.
  b[2] = 50;  // lock time 5.0 s
  b[5] = 30;  // emergency opening 3.0 s
  b[6] = 1;
  b[7] = 2;
  b[8] = 3;
  b[9] = 5;
  b[10] = 128;
  // 0x78 and the 0x01 below are the low and high bytes of the 0x0178 flags that DefaultConfig
  // sets. The edit leaves them as read.
  b[11] = 0x78;  // open the door, remote access, save ID, save accesses
  b[12] = 0x01;  // Bluetooth on
  b[19] = 3;
  // The description is copied byte for byte as the string holds it, starting at offset 36. Bytes
  // after it stay zero until b[68].
  const std::string popis = "Hlavní vchod budovy";
  std::copy(popis.begin(), popis.end(), b.begin() + 36);
  b[68] = 1;
  b[79] = 4;
  return b;
}

// DevID is set to the bus address, so the stored ID and the address the unit answers on start out
// equal. "Vstup A" is the text the list and the window title show after opening.
sim::SimConfig2015 DefaultConfig(std::uint8_t address) {
  sim::SimConfig2015 config;
  config.devId = address;
  config.description = "Vstup A";
  config.flags = 0x0178;
  return config;
}

// The fixture builds two simulated Gatel 2015 units. Unit 12 sits behind the configurator on the
// bus, and unit 20 is reached directly. Each case picks one of them with OpenOn.
class Gatel2015WindowTest : public MainFormTest {
 protected:
  // The simulated devices must be registered before OpenOn creates the main window, because the
  // window's device-list handler enumerates them when it is called.
  void SetUp() override {
    // The window does this at start; the units below are set up before it.
    InitCipherDefaults();
    radio->SetRadioPresent(false);
    configurator = std::make_shared<sim::SimConfigurator>();
    // The bus unit is reached through the configurator and is added to it, not to the device list
    // directly.
    busUnit = sim::MakeGatel2015(12);
    busUnit->SetConfiguration(DefaultConfig(12));
    configurator->AddUnit(busUnit);
    ftdi->AddDevice(kConfigurator, 0x11, configurator);
    usbUnit = sim::MakeGatel2015(20);
    // Only the directly attached unit gets a firmware date; the bus unit keeps whatever the
    // simulator starts with.
    usbUnit->SetFirmwareDate(2019, 2, 1);
    usbUnit->SetConfiguration(DefaultConfig(20));
    // The USB unit is wrapped in SimGatel2015Usb, so both the test and the window see the same
    // shared simulated memory.
    ftdi->AddDevice(kGatelV2, 0x12, std::make_shared<sim::SimGatel2015Usb>(usbUnit));
  }

  // The global Gatel2015Form points into editor, so it is cleared before editor is destroyed. Then
  // the base fixture tears down the main window.
  void TearDown() override {
    Gatel2015Form = nullptr;
    editor.reset();
    MainFormTest::TearDown();
  }

  // The main window on `device`, its list filled by "Prohledat", and the
  // editor showing the first unit as a click in the list shows it.
  void OpenOn(const char* device) {
    // The global pointer is set to the editor before the list is filled. Code that reaches the
    // editor through that global then finds this instance.
    CreateForm();
    editor = std::make_unique<TGatel2015Form>();
    Gatel2015Form = editor.get();
    // Calling the timer handler directly fills DeviceSelect once, without waiting for the timer to
    // fire.
    form->DeviceListTimerTimer();
    form->DeviceSelect->setCurrentIndex(form->DeviceSelect->findText(device));
    form->CardCB->setChecked(false);
    // ConnectionMode follows the device chosen above. Only the configurator runs a bus search,
    // which fills both UnitList and the Vypis list box.
    if (ConnectionMode == cmConfigurator) {
      form->ProhledatBtn->click();
    } else {
      // The unit on USB is listed as the USB search lists it, then read.
      UnitList = {NewGatel2015UsbUnit(20, "Vstup A")};
      form->Vypis->addItem(QString::fromStdString(UnitListText(UnitList[0])));
    }
    // ASSERT in a helper returns only from OpenOn, so the calling test keeps running and reports
    // further failures.
    ASSERT_FALSE(UnitList.empty());
    form->Vypis->setCurrentRow(0);
    // This shows entry 0 through the same method a click in the list uses.
    editor->ShowUnitData(0);
    // A USB entry built by hand holds no configuration yet, so it is read here. The bus search has
    // already read its unit.
    if (ConnectionMode != cmConfigurator) Click("PrecistButton");
    // Any message box raised while opening fails here, and the failure prints every text that was
    // shown.
    ASSERT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  }

  // Find looks up a child of the editor by objectName. A missing name records a non-fatal failure
  // naming the control and still returns the pointer, which may be null.
  template <typename T>
  T* Find(const char* name) {
    T* control = editor->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  // Going through QAbstractButton lets check boxes and push buttons be clicked by the same helper.
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }

  // Flash reads the simulator's memory directly rather than over the link, so the checks see what
  // the unit actually stored.
  Bytes Flash(sim::SimGatel2015& unit, std::uint32_t at, std::size_t n) {
    return unit.Memory().Read(sim::MemorySpace::Flash, at, n);
  }

  std::shared_ptr<sim::SimConfigurator> configurator;
  std::shared_ptr<sim::SimGatel2015> busUnit;
  std::shared_ptr<sim::SimGatel2015> usbUnit;
  std::unique_ptr<TGatel2015Form> editor;
  // Each test gets its own folder for the .cfg and code-table files it writes and opens.
  testing_support::TempFolder folder{"gatel2015"};
};

TEST_F(Gatel2015WindowTest, TheWindowIsLaidOutAsDesigned) {
  OpenOn(kConfigurator);
  EXPECT_EQ(editor->size(), QSize(1083, 689));
  auto* tabs = Find<QTabWidget>("PageControl1");
  ASSERT_EQ(tabs->count(), 7);
  QStringList captions;
  for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
  EXPECT_EQ(captions, (QStringList{"Záznamy", "Karty", "Konfigurace", "Konfigurace 2", "Otevírání",
                                   "Příkazy", "Servis"}));
  // The Karty tab is the current page after opening, not the first tab, Záznamy.
  EXPECT_EQ(tabs->currentWidget()->objectName(), "KartySht");
  EXPECT_EQ(editor->Timer1->interval(), 500);
  EXPECT_FALSE(editor->Timer1->isActive());
  EXPECT_TRUE(editor->ZHardwaroveID->isChecked());
  EXPECT_TRUE(editor->MenuDataVorlen->isChecked());
  EXPECT_EQ(Find<QPushButton>("PotvrditBtn")->toolTip().toStdString(),
            "Modifikace uloží do dočasné paměti v PC, pak je možné se přepnout do jiné jednotky "
            "bez ztráty dat, dokud nedáte prohledat, nebo neukončíte program.");
  EXPECT_EQ(Find<QPushButton>("UpBtn")->toolTip().toStdString(),
            "Přesune vybranou kartu nahoru\r\n+CTRL = 10 řádků");
  // The title is formed as the unit's address followed by its description.
  EXPECT_EQ(editor->windowTitle().toStdString(), "Jednotka Gatel v.2: 12 Vstup A");
}

// A button whose text needs more than the style's smallest button must be as
// wide as its text asks.
TEST_F(Gatel2015WindowTest, EveryButtonShowsItsWholeText) {
  OpenOn(kConfigurator);
  // This is the width the style gives a one-character button. A button whose hint is no wider gets
  // its width from the style minimum, so it is skipped.
  const int smallest = QPushButton(QStringLiteral("x")).sizeHint().width();
  for (const QPushButton* button : editor->findChildren<QPushButton*>()) {
    const int needed = button->sizeHint().width();
    if (needed <= smallest) continue;
    EXPECT_LE(needed, button->width())
        << button->objectName().toStdString() << " \"" << button->text().toStdString() << "\"";
  }
}

TEST_F(Gatel2015WindowTest, TheReadRunShowsTheUnitsBlock) {
  OpenOn(kConfigurator);
  EXPECT_EQ(UnitList[0].Popis, "Vstup A");
  // "5.0" and "3.0" are the 50 and 30 tenths that DefaultConfig's block carries; they appear again
  // in ExpectedBlockAfterEdit at offsets 2 and 5.
  EXPECT_EQ(Edit("CasZamkuEdit")->text(), "5.0");
  EXPECT_EQ(Edit("AutoOpenEdit")->text(), "3.0");
  EXPECT_EQ(Edit("DevIDEdit")->text(), "12");
  EXPECT_EQ(Find<QSpinBox>("SndBadTimeEdit")->value(), 4);
  EXPECT_TRUE(Find<QCheckBox>("EnableBluetoothCB")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("CodedCB")->isChecked());
  EXPECT_EQ(Find<QComboBox>("AccessSelect")->currentIndex(), 3);
  EXPECT_EQ(Find<QComboBox>("TypCtecky1CB")->currentText(), "MiFare SL032");
  // An index of -1 means Qt selected no item, because the stored value matches none of the
  // entries.
  EXPECT_EQ(Find<QComboBox>("TypCtecky2CB")->currentIndex(), -1);
  EXPECT_EQ(Edit("Usporadani1Edit")->text(), "0,0,0,0,0,0,0,0");
  EXPECT_EQ(Edit("Skupina1Edit")->text(), "0:00");
  // The read run hands the editor the configuration it read.
  EXPECT_EQ(editor->PrivateConfiguration(), UnitList[0].Konfigurace);
}

// A single write must both store the block and move the unit to address 13. It must also refresh
// the entry, the list line and the title, all without a message box.
TEST_F(Gatel2015WindowTest, BusWriteStoresTheBlockAndTheUnitAnswersFromItsNewAddress) {
  OpenOn(kConfigurator);
  Edit("DevIDEdit")->setText("13");
  Edit("PopisEdit")->setText("Hlavní vchod budovy");
  Click("ZapsatButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_TRUE(OperationSucceeded);
  // Only the 194-byte block from offset 256 is compared, so the rest of flash is not checked here.
  EXPECT_BYTES(ExpectedBlockAfterEdit(), Flash(*busUnit, 256, 194));
  EXPECT_EQ(busUnit->Address(), 13);
  EXPECT_EQ(UnitList[0].ID, 13);
  EXPECT_EQ(UnitList[0].Popis, "Hlavní vchod budovy");
  EXPECT_EQ(form->Vypis->item(0)->text().toStdString(), "13 Hlavní vchod budovy");
  EXPECT_EQ(editor->windowTitle().toStdString(), "Jednotka Gatel v.2: 13 Hlavní vchod budovy");

  // Read back from the new address: the description comes back whole.
  UnitList[0].Popis = "x";
  Click("PrecistButton");
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_EQ(UnitList[0].Popis, "Hlavní vchod budovy");
  EXPECT_EQ(Edit("PopisEdit")->text().toStdString(), "Hlavní vchod budovy");
}

// With AutoKonecCB checked, the write must finish by leaving configuration mode as well as
// refreshing the list.
TEST_F(Gatel2015WindowTest, WriteRebuildsTheListAndEndsConfigurationOnTheSelectedLine) {
  OpenOn(kConfigurator);
  form->AutoKonecCB->setChecked(true);
  // An entry the list box does not show yet: the write's refresh lists it.
  UnitList.push_back(NewFoundUnit(40, dtGatel2015));
  UnitList[1].Popis = "Sklad";
  Edit("DevIDEdit")->setText("13");
  // Commands sent before the click are counted, so the GT check below proves the write itself sent
  // at least one command.
  const std::size_t sent = busUnit->ShortCommands().size();
  Click("ZapsatButton");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  ASSERT_EQ(form->Vypis->count(), 2);
  EXPECT_EQ(form->Vypis->item(0)->text().toStdString(), "13 Vstup A");
  EXPECT_EQ(form->Vypis->item(1)->text().toStdString(), "40 Sklad");
  // Rebuilding the list keeps the edited unit's line selected.
  EXPECT_EQ(form->Vypis->currentRow(), 0);
  ASSERT_GT(busUnit->ShortCommands().size(), sent);
  EXPECT_EQ(busUnit->ShortCommands().back().command, 5);  // end of configuration mode
  EXPECT_EQ(busUnit->ShortCommands().back().parameter, 0);
}

// The unit starts enciphered and holds the default code table, so the read during OpenOn deciphers
// with that table.
TEST_F(Gatel2015WindowTest, EncipheredBusWriteEnciphersUnderAFreshSessionValue) {
  sim::SimConfig2015 config = DefaultConfig(12);
  config.enciphered = true;
  busUnit->SetConfiguration(config);
  busUnit->StoreCodeTable(DefaultCodeTable);
  OpenOn(kConfigurator);
  ASSERT_TRUE(Find<QCheckBox>("CodedCB")->isChecked());
  Edit("DevIDEdit")->setText("13");
  Edit("PopisEdit")->setText("Hlavní vchod budovy");
  // With CodedCB cleared, the stored block equals the plain ExpectedBlockAfterEdit. It is written
  // under encipherment on the link.
  Find<QCheckBox>("CodedCB")->setChecked(false);

  Click("ZapsatButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  // The blocks went under the challenge fetched for the write, not the login's.
  EXPECT_EQ(SessionKey, busUnit->LastChallenge());
  // At least eight memory requests are expected, one for each data block of the bus write.
  EXPECT_GE(busUnit->MemoryRequests(), 8u);
  EXPECT_BYTES(ExpectedBlockAfterEdit(), Flash(*busUnit, 256, 194));
  EXPECT_EQ(busUnit->Address(), 13);
}

// A read whose description disagrees with the entry's is taken as a bad decipher. The user is then
// asked whether to retry.
TEST_F(Gatel2015WindowTest, EncipheredReadChecksTheDescriptionAndAsksToRetry) {
  sim::SimConfig2015 config = DefaultConfig(12);
  config.enciphered = true;
  busUnit->SetConfiguration(config);
  busUnit->StoreCodeTable(DefaultCodeTable);
  OpenOn(kConfigurator);
  EXPECT_EQ(UnitList[0].Konfigurace.OpenSound, 1);
  // A block that deciphers to another description was deciphered wrongly.
  UnitList[0].Popis = "Jiný popis";
  // 9 is a marker: if the failed read stored anything, OpenSound would be back at the unit's 1.
  UnitList[0].Konfigurace.OpenSound = 9;
  const TSeznamZarizeni before = UnitList[0];
  // The first answer asks for one retry, which fails the same way. The second declines, so the
  // retry question appears twice and the read ends failed.
  dialogs.AnswerNext(platform::ModalResult::mrYes);
  dialogs.AnswerNext(platform::ModalResult::mrNo);
  Click("PrecistButton");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>(2, kMsgConfigReadRetry));
  EXPECT_FALSE(OperationSucceeded);
  EXPECT_EQ(UnitList[0].Konfigurace, before.Konfigurace);
  EXPECT_EQ(UnitList[0].Popis, before.Popis);
}

// The USB write reads the whole 512-byte window and writes it back. Only bytes 256 to 449, the
// 194-byte block, may change.
TEST_F(Gatel2015WindowTest, UsbWriteRewritesOnlyTheBlock) {
  Bytes tail(62);
  // The tail holds 0xC0 to 0xFD at offsets 450 to 511. Every one of these bytes differs from zero
  // and from its neighbours, so any shift or clearing shows up.
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<std::uint8_t>(0xC0 + i);
  usbUnit->Memory().Write(sim::MemorySpace::Flash, 450, tail);
  OpenOn(kGatelV2);
  // This is the code-table area at 0 to 255, captured after opening, so the write must leave it as
  // read.
  const Bytes table = Flash(*usbUnit, 0, 256);
  Edit("DevIDEdit")->setText("13");
  Edit("PopisEdit")->setText("Hlavní vchod budovy");
  Click("ZapsatButton");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_BYTES(ExpectedBlockAfterEdit(), Flash(*usbUnit, 256, 194));
  EXPECT_BYTES(table, Flash(*usbUnit, 0, 256));
  EXPECT_BYTES(tail, Flash(*usbUnit, 450, 62));
  EXPECT_EQ(UnitList[0].ID, 13);

  // The read-back goes to the unit now at address 13 and must return the new description.
  Click("PrecistButton");
  EXPECT_EQ(UnitList[0].Popis, "Hlavní vchod budovy");
}

// One row per write failure: the device, which fault the simulator injects and where, and the
// single message expected.
struct WriteFailure {
  const char* name;
  const char* device;
  sim::SimUnit::MemoryFault fault;
  // The test adds the unit's request count at the moment of the click, so requests made while
  // opening are not counted.
  unsigned atRequest;  // the memory request, counted from the click
  // This is how many requests in a row the fault hits. The lost-block case uses kMemoryTries so
  // that every retry of that block is lost too.
  unsigned times;
  const char* message;
};

class Gatel2015WriteFailureTest : public Gatel2015WindowTest,
                                  public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(Gatel2015WriteFailureTest, SaysWhereAndLeavesTheEntry) {
  const WriteFailure& c = GetParam();
  OpenOn(c.device);
  // The unit is chosen by comparing the device name with kConfigurator, matching the device OpenOn
  // selected.
  sim::SimGatel2015& unit = std::string(c.device) == kConfigurator ? *busUnit : *usbUnit;
  const TSeznamZarizeni before = UnitList[0];
  Edit("DevIDEdit")->setText("13");
  Edit("PopisEdit")->setText("Hlavní vchod budovy");
  unit.SetMemoryFault(c.fault, unit.MemoryRequests() + c.atRequest, c.times);
  // The one failure message is answered with Abort, so the write gives up without retrying.
  dialogs.AnswerNext(platform::ModalResult::mrAbort);

  Click("ZapsatButton");

  EXPECT_FALSE(OperationSucceeded);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
  // The entry keeps its old ID and description, so no part of the edit is taken over after a
  // failed write.
  EXPECT_EQ(UnitList[0].ID, before.ID);
  EXPECT_EQ(UnitList[0].Popis, before.Popis);
  EXPECT_TRUE(editor->isEnabled());
}

// On the bus: the unit's tail of the window (two requests), command 39, eight
// data blocks, the commit. Directly: the 512 bytes read, then written.
INSTANTIATE_TEST_SUITE_P(
    Table, Gatel2015WriteFailureTest,
    ::testing::Values(
        WriteFailure{"BusCommand39Unanswered", kConfigurator,
                     sim::SimUnit::MemoryFault::StopAnswering, 1, 1,
                     "Zápis konfigurace selhal (1)"},
        WriteFailure{"BusDataBlockLost", kConfigurator, sim::SimUnit::MemoryFault::DropBlock, 4,
                     kMemoryTries, "Zápis konfigurace selhal (2)"},
        WriteFailure{"BusCommitUnanswered", kConfigurator, sim::SimUnit::MemoryFault::StopAnswering,
                     11, 1, "Zápis konfigurace selhal (3)"},
        WriteFailure{"UsbOldDataNotRead", kGatelV2, sim::SimUnit::MemoryFault::StopAnswering, 1, 1,
                     "Zápis konfigurace selhal (1)"},
        WriteFailure{"UsbWriteStopping", kGatelV2, sim::SimUnit::MemoryFault::StopAnswering, 17, 1,
                     "Zápis konfigurace selhal (2)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row sets one control to a bad value and confirms. The row must produce exactly its own
// message and leave entry 0 equal to its state before.
TEST_F(Gatel2015WindowTest, InvalidFieldsShowTheirMessageAndLeaveTheEntry) {
  struct Case {
    const char* control;
    const char* text;
    std::string message;
  };
  // The bad values probe both ends of each range. "3,5" also shows that a comma is not accepted as
  // a decimal point. 6553.5 s is 65535 tenths.
  const std::vector<Case> cases = {
      {"DevIDEdit", "0", "Nesprávně zadané DevID (1 - 254)"},
      {"DevIDEdit", "255", "Nesprávně zadané DevID (1 - 254)"},
      {"DevIDEdit", "257", "Nesprávně zadané DevID (1 - 254)"},
      {"CasZamkuEdit", "0.05", "Nesprávně zadaný čas zámku (0.1 - 6553.5)"},
      {"CasZamkuEdit", "6553.6", "Nesprávně zadaný čas zámku (0.1 - 6553.5)"},
      {"CasZamkuEdit", "3,5", "Nesprávně zadaný čas zámku (0.1 - 6553.5)"},
      {"OznamEdit", "256", "Nesprávně zadané oznamování (0 - 255)"},
      {"NesmazEdit", "-1", "Nesprávně zadaný počet nesmazatelných karet (0 - 255)"},
      {"AutoOpenEdit", "25.6", "Nesprávně zadaná doba nouzového otevření (0 - 25.5)"},
      {"MasterModeEdit", "x", "Nesprávně zadaný čas konce master módu (0 - 255)"},
      {"HlasitostEdit", "300", "Nesprávně zadaná hlasitost (0 - 255)"},
      {"BTPinEdit", "123456789", "Bluetooth PIN může být maximálně 8 znaků dlouhý"},
      {"BTPinEdit", "12a4", "Bluetooth PIN musí obsahovat jenom číslice 0 - 9"},
      {"DisconnectBluetoothEdit", "65536", "Nesprávně zadaný čas odpojení Bluetooth (0 - 65535)"},
      {"OpenFromEdit", "1200", "Nesprávně zadané otevření bez přístupu OD"},
      {"OpenToEdit", "25:00", "Nesprávně zadané otevření bez přístupu DO"},
      {"Usporadani1Edit", "",
       "Chybně zadané uspořádání vnitřní čtečky (max 8 hodnot -127 až 127 oddělených čárkami)"},
      {"Usporadani2Edit", "1,x",
       "Chybně zadané uspořádání vnější čtečky (max 8 hodnot -127 až 127 oddělených čárkami)"},
      {"MaskaEdit", "1FF", "Nesprávně zadaná maska (00 - FF)"},
      {"Skupina2Edit", "100:00", "Nesprávně zadaná skupina 2 (časové povolení)"},
      {"Od3Edit", "61:00", "Nesprávně zadaný čas OD 3 (časové povolení)"},
      {"Do4Edit", "1:61", "Nesprávně zadaný čas Do 4 (časové povolení)"},
      {"ZarizeniHavarieEdit", "256", "Chyba - Zařízení havárie (0-255)"},
  };
  OpenOn(kConfigurator);
  // The unit at 40 is added so that address 40 is taken when the DevID check at the end runs.
  UnitList.push_back(NewFoundUnit(40, dtGatel2015));
  const TSeznamZarizeni before = UnitList[0];
  for (const Case& c : cases) {
    // Showing the entry again restores every control from it, so a bad value from the previous row
    // never carries into the next.
    editor->ShowUnitData(0);
    dialogs.Clear();
    Edit(c.control)->setText(QString::fromUtf8(c.text));
    dialogs.AnswerNext(platform::ModalResult::mrOK);
    Click("PotvrditCfgBtn");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message}) << c.control << " " << c.text;
    EXPECT_EQ(UnitList[0], before) << c.control;
  }
  // Another unit's address is taken; the unit's own is not.
  editor->ShowUnitData(0);
  dialogs.Clear();
  // 40 belongs to entry 1 in UnitList, so the DevID check refuses it even though the value is in
  // range.
  Edit("DevIDEdit")->setText("40");
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("PotvrditCfgBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"DevID 40 již v systému existuje"});
  EXPECT_EQ(UnitList[0], before);
}

// The configuration table finds its controls by name and passes over one the
// window lacks, so a renamed control would go unshown and unchecked.
TEST_F(Gatel2015WindowTest, EveryConfigurationFieldOfTheTableHasItsControl) {
  OpenOn(kConfigurator);
  for (const KonfiguraceIntField& field : kKonfiguraceIntFields) {
    // Only fields marked for this generation that name a control are checked; the rest have no
    // control in this window to look for.
    if ((field.generations & kGen2) == 0 || field.control.empty()) continue;
    EXPECT_NE(KonfiguraceControl(editor.get(), field), nullptr) << field.name;
  }
}

// Values that none of a combo's items stand for must survive a confirm. Text fields are stored as
// parsed, cut to the block's field sizes.
TEST_F(Gatel2015WindowTest, ConfirmStoresTheControlsAndKeepsValuesNoItemStandsFor) {
  OpenOn(kConfigurator);
  TKonfigurace& k = UnitList[0].Konfigurace;
  k.TypCtecky2 = 12;   // no item
  k.InfoDeny = 40;     // no item
  // MemSize 9 has no item of its own, and the combo shows the last item instead. Confirming still
  // keeps 9.
  k.MemSize = 9;       // shown as the last item
  k.Pristup = 7;       // no item
  k.CompareCount = 9;  // shown as the number
  k.Config2 = 0x55;
  // The values set above reach the controls only through ShowUnitData.
  editor->ShowUnitData(0);
  EXPECT_EQ(Find<QComboBox>("CompareCountCB")->currentText(), "9");
  Edit("OpenFromEdit")->setText("24:59");
  Edit("Skupina1Edit")->setText("99:01");
  Edit("Od1Edit")->setText("60:60");
  Edit("OpenDaysEdit")->setText("x7-a1");
  Edit("Usporadani1Edit")->setText("3,2,1");
  Edit("HesloEdit")->setText("heslo-ktere-je-delsi-nez-16");
  Edit("PopisEdit")->setText(QString::fromUtf8("Vstup do budovy s dlouhým popisem č. 1"));
  Click("PotvrditCfgBtn");

  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(k.TypCtecky2, 12);
  EXPECT_EQ(k.InfoDeny, 40);
  EXPECT_EQ(k.MemSize, 9);
  EXPECT_EQ(k.Pristup, 7);
  EXPECT_EQ(k.CompareCount, 9);
  // Config2 does not keep 0x55 through a confirm; after confirming it reads 0.
  EXPECT_EQ(k.Config2, 0);
  // Times are stored as hours times 60 plus minutes: "24:59" gives 24*60+59 = 1499, "99:01" gives
  // 5941, and "60:60" gives 60*60+60 = 3660.
  EXPECT_EQ(k.OpenFrom, 1499);
  EXPECT_EQ(k.Skupina[0], 5941);
  EXPECT_EQ(k.SkupinaOd[0], 3660);
  EXPECT_EQ(k.OpenDays, 0x41);
  EXPECT_EQ(k.Usporadani1, (std::array<std::int8_t, 8>{3, 2, 1, 0, 0, 0, 0, 0}));
  // The block keeps 16 and 32 bytes, and so does the entry.
  EXPECT_EQ(k.KHeslo, "heslo-ktere-je-d");
  EXPECT_EQ(UnitList[0].Heslo, "heslo-ktere-je-d");
  // The description is cut to 32 bytes. Counting the "ý" as two bytes, that ends the text right
  // after "popis".
  EXPECT_EQ(UnitList[0].Popis, "Vstup do budovy s dlouhým popis");

  editor->ShowUnitData(0);
  // OpenFrom's stored 1499 is shown back as "24:00", while the group fields show their stored
  // minutes as typed.
  EXPECT_EQ(Edit("OpenFromEdit")->text(), "24:00");
  EXPECT_EQ(Edit("Skupina1Edit")->text(), "99:01");
  EXPECT_EQ(Edit("Od1Edit")->text(), "60:60");
  EXPECT_EQ(Edit("Usporadani1Edit")->text(), "3,2,1,0,0,0,0,0");
  // A combo the user sets is stored.
  Find<QComboBox>("TypCtecky2CB")->setCurrentIndex(2);
  Click("PotvrditCfgBtn");
  EXPECT_EQ(k.TypCtecky2, 3);
}

// A stored group time is shown as its field reads it back, so confirming
// again keeps it, up to the top of each field's range.
TEST_F(Gatel2015WindowTest, GroupTimesAreShownAsTheyAreReadBack) {
  // Each case stores a minutes value, shows it, and then clears the field to -1. Confirming must
  // parse the shown text back to the same minutes.
  enum Field { kKey, kFrom, kTo };
  struct Case {
    Field field;
    std::size_t group;
    std::int32_t minutes;
    const char* shown;
  };
  // Group keys run to "99:60" = 99*60+60 = 6000 minutes. The Od and Do fields run to "60:60" =
  // 3660.
  const std::vector<Case> cases = {
      {kKey, 0, 0, "0:00"},      {kKey, 1, 5940, "99:00"},  {kKey, 2, 5941, "99:01"},
      {kKey, 3, 5999, "99:59"},  {kKey, 0, 6000, "99:60"},  {kFrom, 0, 0, "0:00"},
      {kFrom, 1, 3599, "59:59"}, {kFrom, 2, 3600, "60:00"}, {kFrom, 3, 3659, "60:59"},
      {kFrom, 0, 3660, "60:60"}, {kTo, 1, 3600, "60:00"},   {kTo, 2, 3659, "60:59"},
      {kTo, 3, 3660, "60:60"},
  };
  OpenOn(kConfigurator);
  TKonfigurace& k = UnitList[0].Konfigurace;
  // This returns a reference into the entry, so the assignments in the loop write straight into
  // the stored configuration.
  auto value = [&](const Case& c) -> std::int32_t& {
    return c.field == kKey    ? k.Skupina[c.group]
           : c.field == kFrom ? k.SkupinaOd[c.group]
                              : k.SkupinaDo[c.group];
  };
  const char* prefixes[] = {"Skupina", "Od", "Do"};
  for (const Case& c : cases) {
    // For example, kFrom in group index 1 gives "Od2Edit".
    const std::string control = prefixes[c.field] + std::to_string(c.group + 1) + "Edit";
    SCOPED_TRACE(control + " " + std::to_string(c.minutes));
    value(c) = c.minutes;
    editor->ShowUnitData(0);
    EXPECT_EQ(Edit(control.c_str())->text().toStdString(), c.shown);
    // -1 shows whether the confirm wrote the field. If it had not, the check below would see -1
    // instead of the original minutes.
    value(c) = -1;
    dialogs.Clear();
    Click("PotvrditCfgBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(value(c), c.minutes);
  }
}

// The pattern copy takes the shown controls into other entries of the same type. It keeps each
// target's own DevID and description and leaves entries of another type alone.
TEST_F(Gatel2015WindowTest, PatternCopiesIntoOtherGatel2015UnitsOnly) {
  OpenOn(kConfigurator);
  TSeznamZarizeni other = NewFoundUnit(30, dtGatel2015);
  other.Konfigurace.DevID = 30;
  other.Konfigurace.KPopis = "Sklad";
  TSeznamZarizeni firstGeneration = NewFoundUnit(3, dtGatel);
  firstGeneration.Konfigurace.CasPriblizeni = 9;
  UnitList.push_back(other);
  UnitList.push_back(firstGeneration);
  Edit("CasZamkuEdit")->setText("7.5");
  // Yes answers the question the pattern button asks before it copies.
  dialogs.AnswerNext(platform::ModalResult::mrYes);
  Click("VzorCfgBtn");

  // "7.5" seconds is copied as 75 tenths.
  EXPECT_EQ(UnitList[1].Konfigurace.CasZamku, 75);
  EXPECT_EQ(UnitList[1].Konfigurace.DevID, 30);
  EXPECT_EQ(UnitList[1].Konfigurace.KPopis, "Sklad");
  EXPECT_EQ(UnitList[2].Konfigurace, firstGeneration.Konfigurace);
}

// Saving writes CRLF lines in a fixed key order. Opening a file applies ClockAdj only when the
// shown DevID matches the file's ID, and never moves the shown ID.
TEST_F(Gatel2015WindowTest, CfgFileRoundTripKeepsItsKeyOrderAndLeavesTheShownUnit) {
  OpenOn(kConfigurator);
  const std::string first = folder.PathOf("a.cfg");
  const std::string second = folder.PathOf("b.cfg");
  Find<QSpinBox>("ClockAdjEdit")->setValue(-7);
  Edit("BTPinEdit")->setText("12ab");  // saved as typed
  dialogs.AnswerNextFile(first);
  Click("UlozitButton");
  const std::string text = platform::ReadWholeFile(first).value_or("");
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // section and its first three keys.
  EXPECT_EQ(text.rfind("[Gatel]\r\nID=12\r\nCas zamku=5.0\r\nOznamovat=0\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("BTPin=12ab\r\n"), std::string::npos);
  // A combo with no selection is saved as -1.
  EXPECT_NE(text.find("TypCtecky2=-1\r\n"), std::string::npos);
  EXPECT_NE(text.find("Změna LZ času=0\r\n"), std::string::npos);
  // The last 13 characters are exactly "ClockAdj=-7\r\n", so ClockAdj is the final key.
  EXPECT_EQ(text.substr(text.size() - 13), "ClockAdj=-7\r\n");

  // Another unit shows: the file does not move it, and its clock correction stays.
  Edit("DevIDEdit")->setText("44");
  Find<QSpinBox>("ClockAdjEdit")->setValue(5);
  Edit("BTPinEdit")->setText("");
  dialogs.AnswerNextFile(first);
  Click("OtevritButton");
  // With 44 shown, the file's ID=12 does not replace the DevID, and ClockAdj stays at 5. The other
  // keys, such as BTPin, are still loaded.
  EXPECT_EQ(Edit("DevIDEdit")->text(), "44");
  EXPECT_EQ(Find<QSpinBox>("ClockAdjEdit")->value(), 5);
  EXPECT_EQ(Edit("BTPinEdit")->text(), "12ab");
  EXPECT_EQ(Find<QComboBox>("TypCtecky2CB")->currentIndex(), -1);

  Edit("DevIDEdit")->setText("12");
  Find<QSpinBox>("ClockAdjEdit")->setValue(0);
  dialogs.AnswerNextFile(first);
  Click("OtevritButton");
  // Once the shown DevID equals the file's ID, the file's ClockAdj is taken.
  EXPECT_EQ(Find<QSpinBox>("ClockAdjEdit")->value(), -7);
  dialogs.AnswerNextFile(second);
  Click("UlozitButton");
  // Saving right after opening reproduces the first file byte for byte, so load and save lose
  // nothing and keep the key order.
  EXPECT_EQ(platform::ReadWholeFile(second).value_or(""), text);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(Gatel2015WindowTest, AFirstGenerationCfgFillsOnlyTheSharedKeys) {
  OpenOn(kConfigurator);
  const std::string path = folder.PathOf("v1.cfg");
  // This is a first-generation file: keys both generations know fill the controls, and the others
  // are ignored.
  std::ofstream(path) << "[Gatel]\r\nID=3\r\nCas zamku=2.5\r\nHeslo=stare\r\nPopis=Brana\r\n"
                         "Kodovat=1\r\nCas priblizeni=40\r\n";
  const QString pin = Edit("BTPinEdit")->text();
  const QString volume = Edit("HlasitostEdit")->text();
  dialogs.AnswerNextFile(path);
  Click("OtevritButton");
  // The file's ID=3 does not replace the shown DevID.
  EXPECT_EQ(Edit("DevIDEdit")->text(), "12");
  EXPECT_EQ(Edit("CasZamkuEdit")->text(), "2.5");
  EXPECT_EQ(Edit("HesloEdit")->text(), "stare");
  EXPECT_EQ(Edit("PopisEdit")->text(), "Brana");
  EXPECT_TRUE(Find<QCheckBox>("CodedCB")->isChecked());
  EXPECT_EQ(Edit("BTPinEdit")->text(), pin);
  EXPECT_EQ(Edit("HlasitostEdit")->text(), volume);
  // The file has no TypCtecky1 key, yet the combo ends on index 0 after opening.
  EXPECT_EQ(Find<QComboBox>("TypCtecky1CB")->currentIndex(), 0);

  // A file without the section changes nothing and says so.
  const std::string other = folder.PathOf("other.cfg");
  // The section here is [Jine], not [Gatel], so the file is refused and nothing is read from it.
  std::ofstream(other) << "[Jine]\r\nID=3\r\nHeslo=x\r\n";
  dialogs.AnswerNextFile(other);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritButton");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Soubor neobsahuje konfiguraci jednotky Gatel"});
  EXPECT_EQ(Edit("HesloEdit")->text(), "stare");
}

// A number in a file that no combo item stands for keeps the current selection and names the key
// in a message. For TypCtecky1, -1 means no selection and raises no message.
TEST_F(Gatel2015WindowTest, ACfgNumberNoItemStandsForKeepsTheBoxAndNamesTheKey) {
  OpenOn(kConfigurator);
  TKonfigurace& k = UnitList[0].Konfigurace;
  k.Pristup = 1;
  k.MemSize = 2;
  k.TypCtecky1 = 3;
  editor->ShowUnitData(0);
  const std::string path = folder.PathOf("bad.cfg");
  // Pristup=9 is outside 0 to 3, and MemSize=x is not a number. Each gives one message, and both
  // are answered with OK.
  std::ofstream(path) << "[Gatel]\r\nTypCtecky1=-1\r\nPristup=9\r\nMemSize=x\r\n";
  dialogs.AnswerNextFile(path);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritButton");
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{
                "Nesprávná hodnota klíče \"Pristup\" v souboru (0 - 3), ponechána původní hodnota",
                "Nesprávná hodnota klíče \"MemSize\" v souboru (0 - 4), ponechána původní "
                "hodnota"}));
  EXPECT_EQ(Find<QComboBox>("AccessSelect")->currentIndex(), 1);
  EXPECT_EQ(Find<QComboBox>("MemSizeCB")->currentIndex(), 2);
  EXPECT_EQ(Find<QComboBox>("TypCtecky1CB")->currentIndex(), -1);  // none, as such files say

  dialogs.Clear();
  Click("PotvrditCfgBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(k.Pristup, 1);
  EXPECT_EQ(k.MemSize, 2);
  // With TypCtecky1 left without a selection by the file, confirming stores 0. Pristup and MemSize
  // keep their values.
  EXPECT_EQ(k.TypCtecky1, 0);
}

// The code table is created in the entry and saved as its raw bytes. It is then written to the USB
// unit, without touching the configuration block, and read back.
TEST_F(Gatel2015WindowTest, CodeTableCreatedSavedAndWrittenOverUsb) {
  OpenOn(kGatelV2);
  const Bytes block = Flash(*usbUnit, 256, 194);
  Click("VytvoritK");
  const CodeTableArray created = UnitList[0].CodeTable;
  // A created table differs from the all-empty array.
  EXPECT_NE(created, CodeTableArray{});
  const std::string path = folder.PathOf("unit.CodeTable");
  dialogs.AnswerNextFile(path);
  Click("UlozitK");
  // The file holds exactly the table's bytes with nothing added.
  EXPECT_EQ(platform::ReadWholeFile(path).value_or(""), std::string(created.begin(), created.end()));

  Click("ZapsatK");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_EQ(usbUnit->CodeTable(), created);
  // Writing the table leaves the configuration block at 256 to 449 as it was.
  EXPECT_BYTES(block, Flash(*usbUnit, 256, 194));

  // Read back into the entry.
  UnitList[0].CodeTable = {};
  Click("PrecistK");
  EXPECT_EQ(UnitList[0].CodeTable, created);

  // A short file is refused and the table stays.
  const std::string shortFile = folder.PathOf("short.CodeTable");
  // A file of 100 bytes is too short; the table stays as created.
  std::ofstream(shortFile) << std::string(100, 'x');
  dialogs.AnswerNextFile(shortFile);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritK");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCodeTableShort});
  EXPECT_EQ(UnitList[0].CodeTable, created);

  // So is one too long to be a table.
  const std::string longFile = folder.PathOf("long.CodeTable");
  // One byte over kCodeTableFileLimit gets the same refusal as a short file.
  std::ofstream(longFile) << std::string(kCodeTableFileLimit + 1, 'x');
  dialogs.Clear();
  dialogs.AnswerNextFile(longFile);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritK");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kMsgCodeTableShort});
  EXPECT_EQ(UnitList[0].CodeTable, created);

  // One that cannot be read says why.
  dialogs.Clear();
  const std::string dir = folder.Dir().string();
  // Offering the folder itself as the file makes the read fail. The message names the path and the
  // reason.
  dialogs.AnswerNextFile(dir);
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  Click("OtevritK");
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"Soubor \"" + dir + "\" nelze přečíst: je to složka.\n" +
                                     "Šifrovací tabulka zůstala beze změny."});
  EXPECT_EQ(UnitList[0].CodeTable, created);
}

// A table written over the bus must be the one the unit uses when it next enciphers a login.
TEST_F(Gatel2015WindowTest, CodeTableWrittenOnTheBusServesTheNextEncipheredLogin) {
  OpenOn(kConfigurator);
  Click("VytvoritK");
  const CodeTableArray created = UnitList[0].CodeTable;
  Click("ZapsatK");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_TRUE(OperationSucceeded);
  EXPECT_EQ(busUnit->CodeTable(), created);

  // The unit now enciphers its sessions under the new table.
  busUnit->SetEncipheredSession(true);
  form->ObtainAccess(0, 5);
  // The expected status is 5 | 0x80 = 133.
  EXPECT_EQ(AccessStatus, 5 | 0x80);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// The unit grants level 3 by default, and 5 is requested. The login therefore sends the entry's
// password once and receives the password level 6.
TEST_F(Gatel2015WindowTest, DirectLoginSendsThePasswordWhenTheLevelIsTooLow) {
  OpenOn(kGatelV2);
  usbUnit->SetAccessLevel(3);
  usbUnit->SetPasswordLevel(6);
  usbUnit->SetLoginPassword("tajne");
  UnitList[0].Heslo = "tajne";
  editor->ObtainAccess(0, 5);
  EXPECT_EQ(AccessStatus, 6);
  EXPECT_EQ(usbUnit->DirectPasswords(), 1u);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(Gatel2015WindowTest, ADirectLoginLeavesAnUnknownTableUnknown) {
  OpenOn(kGatelV2);
  usbUnit->SetAccessLevel(6);
  UnitList[0].CodeTable = {};
  // The global table is filled with 0x5A so that it can be seen being reset to DefaultCodeTable.
  CurrentCodeTable.fill(0x5A);
  editor->ObtainAccess(0, 5);
  EXPECT_EQ(AccessStatus, 6);
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(CurrentCodeTable, DefaultCodeTable);
  // The entry's empty table stays empty; the login does not store a table into it.
  EXPECT_EQ(UnitList[0].CodeTable, CodeTableArray{});
}

TEST_F(Gatel2015WindowTest, ACancelledDirectLoginLeavesTheEntry) {
  OpenOn(kGatelV2);
  // Level 0 and no stored password make the login open the properties dialog, which is rejected.
  usbUnit->SetAccessLevel(0);
  usbUnit->SetLoginPassword("tajne");
  UnitList[0].Heslo.clear();
  UnitList[0].CodeTable = {};
  const TSeznamZarizeni before = UnitList[0];
  // NextDialog rejects the next TVlastnostiForm that opens. Seen shows whether one actually
  // opened.
  NextDialog<TVlastnostiForm> cancel([](TVlastnostiForm* dialog) { dialog->reject(); });
  editor->ObtainAccess(0, 5);
  EXPECT_TRUE(cancel.Seen());
  EXPECT_EQ(AccessStatus, 0);
  EXPECT_EQ(UnitList[0], before);
  // The direct login hides the table field; a bus login shows it again.
  EXPECT_TRUE(LoginDialog().CodeTableEdit->isHidden());
  // Enabling the table field on the shared login dialog shows it again after the direct login hid
  // it.
  LoginDialog().SetCodeTableEnabled(true);
  EXPECT_FALSE(LoginDialog().CodeTableEdit->isHidden());
  EXPECT_TRUE(LoginDialog().CodeTableEdit->isEnabled());
}

// Each refused password asks again with the same prompt, until the unit accepts one. The accepted
// password ends up in HesloEdit.
TEST_F(Gatel2015WindowTest, UnlockAsksForThePasswordUntilTheUnitTakesIt) {
  OpenOn(kGatelV2);
  usbUnit->SetLoginPassword("tajne");
  Edit("HesloEdit")->setText("spatne");
  dialogs.AnswerNextInput("zase-spatne");
  dialogs.AnswerNextInput("tajne");
  Click("UnlockButton");
  EXPECT_EQ(dialogs.InputPrompts(),
            (std::vector<std::string>{"Zadejte správné heslo", "Zadejte správné heslo"}));
  // The field's "spatne" and the first answer are both refused, which makes two refusals; the
  // second answer is accepted.
  EXPECT_EQ(usbUnit->DirectRefusals(), 2u);
  EXPECT_EQ(Edit("HesloEdit")->text(), "tajne");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(Gatel2015WindowTest, EndOfConfigurationSendsCommandFiveWithZero) {
  OpenOn(kGatelV2);
  // The status is set directly, so the button is tested without logging in first.
  AccessStatus = 5;
  Click("ZapomenoutBtn");
  EXPECT_EQ(usbUnit->ConfigurationEnds(), 1u);
  // Ending configuration drops the access status to 0. The main window's label then shows no
  // access.
  EXPECT_EQ(AccessStatus, 0);
  EXPECT_EQ(form->PristupLabel->text().toStdString(), "Přístup - žádný");
}

}  // namespace
