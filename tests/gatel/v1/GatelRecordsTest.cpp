// The records tab of the first-generation editor: the record memory read on
// both links into the grid, and erased.
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "GatelEditorFixture.h"
#include "app/ProgressUnit.h"
#include "support/TempFolder.h"
#include "support/WindowClicks.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The grid keeps this order as read, not sorted by time.
const Rows kSampleRows = {{"5.4.2023 9:30", "Karta", "0A1B2C3D4E", "Jan Novák"},
                          {"5.4.2023 8:00", "Start systému", "0001", ""},
                          {"6.4.2023 7:15", "iButton", "123456789ABC", "Petr"}};

// Erased memory is taken to be all 0xFF. An empty record space also counts as erased.
bool Erased(sim::SimUnit& unit) {
  const auto& records = unit.Memory().Bytes(sim::MemorySpace::Records);
  return std::all_of(records.begin(), records.end(), [](std::uint8_t b) { return b == 0xFF; });
}

class GatelRecordsTest : public GatelEditorTest {};

// Unit 3 answers plainly and unit 4 enciphered; both must give the same rows. On USB, the read
// takes 2048 record requests.
TEST_F(GatelRecordsTest, RecordsWithAHoleAreReadOnEveryLink) {
  for (int unit : {3, 4}) {
    UnitList.clear();
    ShowBusUnit(unit, unit == 3 ? "Brana sever" : "Brana jih");
    Click("PrecistZaznamyBtn");
    EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(Rows("PristupSG"), kSampleRows) << unit;
  }
  UnitList.clear();
  ShowUsbUnit();
  Click("PrecistZaznamyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Rows("PristupSG"), kSampleRows);
  EXPECT_EQ(usb->Requests(kV1ReadRecord), 2048u);
}

TEST_F(GatelRecordsTest, UsbAsksAgainOnAWrongSumAndAsksToGoOnWhenSilent) {
  ShowUsbUnit();
  // One bad sum on the third request costs exactly one repeat, giving 2049 requests.
  usb->SetFault(kV1ReadRecord, sim::SimGatelUsb::Fault::BadSum, 3, 1);
  Click("PrecistZaznamyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(Rows("PristupSG"), kSampleRows);
  EXPECT_EQ(usb->Requests(kV1ReadRecord), 2049u);

  // Silent from the fifth request on: the question, Yes asks again, No ends
  // and the list stays as it was.
  usb->SetFault(kV1ReadRecord, sim::SimGatelUsb::Fault::Silent, usb->Requests(kV1ReadRecord) + 5, 0);
  // Yes repeats the silent request and No ends the read, so the question appears twice.
  dialogs.AnswerNext(platform::ModalResult::mrYes);
  dialogs.AnswerNext(platform::ModalResult::mrNo);
  Click("PrecistZaznamyBtn");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Chyba při čtení dat. Pokračovat?",
                                                        "Chyba při čtení dat. Pokračovat?"}));
  EXPECT_EQ(Rows("PristupSG"), kSampleRows);
  // The earlier complete read stays in the unit's entry.
  EXPECT_EQ(UnitList[0].Pristupy.size(), 3u);
}

// The read takes 22 s on a real unit: the progress window stays in front of
// the editor it began in, and Stop ends the read on either link.
TEST_F(GatelRecordsTest, DuringTheReadStopIsInFrontOfTheEditorAndEndsIt) {
  form->show();
  editor->show();
  CreateProgressForm(form.get());
  SetProgressChannel(&ProgressForm->Channel());
  for (const bool onUsb : {false, true}) {
    SCOPED_TRACE(onUsb ? "USB" : "bus");
    UnitList.clear();
    if (onUsb) {
      ShowUsbUnit();
    } else {
      ShowBusUnit(3, "Brana sever");
    }
    bool stopped = false;
    // Acts once: on the first pump in which the records progress window is visible, it checks the
    // window's parentage and presses Stop.
    clock->SetPumpHook([&] {
      if (stopped || !ProgressForm->isVisible() ||
          ProgressForm->windowTitle() != QStringLiteral("Čtu přístupy")) {
        return;
      }
      stopped = true;
      EXPECT_EQ(ProgressForm->parentWidget(), editor.get());
      EXPECT_EQ(ProgressForm->windowHandle()->transientParent(), editor->windowHandle());
      EXPECT_FALSE(editor->isEnabled());
      testing_support::ClickThroughWindowSystem(ProgressForm->BitBtn1);
    });
    Click("PrecistZaznamyBtn");
    clock->SetPumpHook(nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(UnitList[0].Pristupy.empty()) << "only a whole read fills the list";
    EXPECT_TRUE(Rows("PristupSG").empty());
    EXPECT_FALSE(ProgressForm->isVisible());
    // When the read ends, the progress window goes back under the main form and the editor is
    // enabled again.
    EXPECT_EQ(ProgressForm->parentWidget(), form.get());
    EXPECT_TRUE(editor->isEnabled());
  }
}

TEST_F(GatelRecordsTest, EraseEmptiesTheRecordMemoryOnTheBus) {
  testing_support::TempFolder folder("gatel-erase");
  const auto saved = std::filesystem::current_path();
  // The key file is looked up in the working folder, so the test moves into a temporary folder and
  // moves back at the end.
  std::filesystem::current_path(folder.Dir());
  std::ofstream("SuperMode.txt") << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
  ShowBusUnit(3, "Brana sever");
  Click("SmazatZaznamyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_TRUE(Erased(*plain));
  std::filesystem::current_path(saved);
}

TEST_F(GatelRecordsTest, EraseOnUsbNeedsTheKeyFile) {
  testing_support::TempFolder folder("gatel-erase-usb");
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.Dir());
  ShowUsbUnit();
  Click("SmazatZaznamyBtn");
  // Without the key file, no erase request is sent and the memory stays as it was.
  EXPECT_EQ(usb->Requests(kV1EraseRecords), 0u);
  EXPECT_FALSE(Erased(*usbUnit));

  std::ofstream("SuperMode.txt") << "90,19,199,8,158,97,45,244,55,176,76,233,130,31,118,219\r\n";
  Click("SmazatZaznamyBtn");
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(usb->Requests(kV1EraseRecords), 1u);
  EXPECT_TRUE(Erased(*usbUnit));

  // A unit that does not answer the erase.
  dialogs.Clear();
  // The erase after the one already served gets no answer. The box must not leave the editor
  // disabled.
  usb->SetFault(kV1EraseRecords, sim::SimGatelUsb::Fault::Silent, 2, 0);
  dialogs.AnswerNext(platform::ModalResult::mrAbort);
  Click("SmazatZaznamyBtn");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Zařízení neodpovídá"});
  EXPECT_TRUE(editor->isEnabled());
  std::filesystem::current_path(saved);
}

}  // namespace

namespace {

// "Přečíst prvky v seznamu" on the main window reads the first-generation
// entries through the editor.
TEST_F(GatelRecordsTest, TheMainWindowsReadRunFillsTheEntries) {
  Select("Vorlen configurator", cmConfigurator);
  for (auto [id, popis] : {std::pair{3, "Brana sever"}, std::pair{4, "Brana jih"}}) {
    TSeznamZarizeni entry = NewFoundUnit(id, dtGatel);
    entry.Popis = popis;
    UnitList.push_back(entry);
  }
  form->RefreshUnitList();
  // With all three kinds checked, each entry gets its records, cards and configuration.
  for (QCheckBox* box : {form->RecordCB, form->CardCB, form->ConfigCB}) box->setChecked(true);
  dialogs.Clear();
  form->PrecistMIClick();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  for (const TSeznamZarizeni& entry : UnitList) {
    EXPECT_EQ(entry.Pristupy.size(), 3u) << entry.ID;
    EXPECT_EQ(entry.Karty.size(), 4u) << entry.ID;
    EXPECT_EQ(entry.Konfigurace.CasZamku, 25) << entry.ID;
    // (32 * 1024 - 256) / 32 = 32512 / 32 = 1016.
    EXPECT_EQ(entry.Kapacita, (32 * 1024 - 256) / 32) << entry.ID;
  }
}

TEST_F(GatelRecordsTest, CodeTableIsReadOnlyInAPlainSession) {
  const int index = ShowBusUnit(3, "Brana sever");
  form->ObtainAccess(index, 5);  // as the read run logs in first
  ASSERT_EQ(AccessStatus, 5);
  UnitList[0].CodeTable = CodeTableArray{};
  // With access status 5, the read succeeds and fills the default bytes. With 0x85, it fails and
  // leaves the value-initialised table untouched.
  EXPECT_TRUE(editor->ReadCodeTable(index));
  EXPECT_EQ(UnitList[0].CodeTable, platform::DefaultCodeTableBytes());

  UnitList[0].CodeTable = CodeTableArray{};
  AccessStatus = 0x85;
  EXPECT_FALSE(editor->ReadCodeTable(index));
  EXPECT_EQ(UnitList[0].CodeTable, CodeTableArray{});
}

}  // namespace
