/*
 * Checks the unit-kind registry against itself and against the device records. It then drives the
 * main window through the hub fixture to see four things: the quick search lists only handled
 * types; a line click shows just its kind's editor with a record of the right variant; an entry of
 * an unhandled type is read by name only and skipped by the write and end-of-configuration
 * buttons; and program start parents every editor to the main window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <set>
#include <variant>

#include "HubFixture.h"
#include "app/Startup.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "kinds/UnitKind.h"
#include "data/DeviceBlocks.h"

namespace {

// Device types the program does not handle, unknown to the registry.
constexpr std::uint16_t kUnhandledTypes[] = {40, 62, 0x1234};

// Trace label made of the numeric type and its DeviceTypeName, so a failure inside a registry loop
// names the kind it happened on.
std::string KindName(const UnitKind& kind) {
  return std::to_string(kind.typ) + " " + DeviceTypeName(kind.typ);
}

// Runs both ways. Each registry kind must be unique, found again by FindUnitKind, have all five
// step callbacks, and carry the record FindDeviceKind gives. Each device record must map back to a
// kind whose record pointer is that very entry's address.
TEST(UnitKindsTest, EveryKindHasOneEntryWithItsStepsAndTheRecordOfItsCode) {
  std::set<std::int32_t> codes;
  for (const UnitKind* kind : UnitKinds()) {
    SCOPED_TRACE(KindName(*kind));
    EXPECT_TRUE(codes.insert(kind->typ).second) << "listed twice";
    EXPECT_EQ(FindUnitKind(kind->typ), kind);
    EXPECT_NE(kind->editor, nullptr);
    EXPECT_NE(kind->show, nullptr);
    EXPECT_NE(kind->addressChanged, nullptr);
    EXPECT_NE(kind->read, nullptr);
    EXPECT_NE(kind->write, nullptr);
    EXPECT_EQ(kind->record, FindDeviceKind(kind->typ));
  }
  for (std::uint16_t typ : kUnhandledTypes) EXPECT_EQ(FindUnitKind(typ), nullptr) << typ;
  // A kind with a device record that no editor handles would be listed by
  // nobody and never shown.
  for (const DeviceKind& record : DeviceKinds()) {
    // Catches a device record that has no kind to list or show it.
    const UnitKind* kind = FindUnitKind(record.deviceType);
    ASSERT_NE(kind, nullptr) << record.deviceType;
    EXPECT_EQ(kind->record, &record);
  }
}

class UnitKindsWindowTest : public HubTest {};

// Handled kinds get addresses from 1 upward in registry order, and the unhandled types come after
// them. The equality check therefore fails on a duplicate, a missing kind or any listed unhandled
// type.
TEST_F(UnitKindsWindowTest, TheSearchListsAUnitOfEveryKindOnceAndNoUnitOfAnotherType) {
  std::vector<std::int32_t> expected;
  std::uint8_t address = 1;
  for (const UnitKind* kind : UnitKinds()) {
    Add(static_cast<std::uint16_t>(kind->typ), address++);
    expected.push_back(kind->typ);
  }
  for (std::uint16_t typ : kUnhandledTypes) {
    configurator->AddUnit(std::make_shared<sim::SimUnit>(address++, typ));
  }
  Open();

  form->RychleProhledatMIClick();

  std::vector<std::int32_t> listed;
  for (const TSeznamZarizeni& entry : UnitList) listed.push_back(entry.Typ);
  EXPECT_EQ(listed, expected);
  // The search must finish without raising a single message box.
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

TEST_F(UnitKindsWindowTest, AClickShowsTheEditorTheKindNamesWithARecordOfItsKind) {
  Open();
  std::vector<TSeznamZarizeni> entries;
  std::int32_t id = 1;
  for (const UnitKind* kind : UnitKinds()) entries.push_back(NewBareUnit(id++, kind->typ));
  List(entries);

  // Every window of the main window that is shown, whoever names it.
  const auto shownWindows = [this] {
    std::set<QWidget*> shown;
    for (QWidget* child : form->findChildren<QWidget*>()) {
      if (child->isWindow() && child->isVisible()) shown.insert(child);
    }
    return shown;
  };
  std::set<QWidget*> editors;
  int row = 0;
  for (const UnitKind* kind : UnitKinds()) {
    SCOPED_TRACE(KindName(*kind));
    ClickLine(row);
    QWidget* editor = kind->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editors.insert(editor).second) << "the window of another kind";
    // Only this kind's editor may be visible, so the previous kind's editor must have been hidden
    // by this click.
    EXPECT_EQ(shownWindows(), std::set<QWidget*>{editor});
    const DeviceRecord& record = UnitList[row].DataZarizeni;
    // A kind with a device record must end up with a filled record of the same variant alternative
    // as a fresh one. A kind without one keeps monostate.
    if (kind->record) {
      EXPECT_EQ(record.index(), kind->record->newRecord().index());
      EXPECT_FALSE(std::holds_alternative<std::monostate>(record));
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(record));
    }
    ++row;
  }
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
}

// A list file may name a device type no editor handles: the entry opens no
// window, the read only names it, and the write run and the end of
// configuration pass over it.
TEST_F(UnitKindsWindowTest, AnEntryOfAnUnhandledTypeOpensNoEditorAndIsPassedOver) {
  // The name set here is what ReadUnit is expected to copy into Popis, since the type has no
  // record to fill.
  auto unit = std::make_shared<sim::SimUnit>(5, kUnhandledTypes[0]);
  unit->SetName("Cizi");
  configurator->AddUnit(unit);
  configurator->SetDeliveryConfirmation(true);
  Open();
  List({NewBareUnit(5, kUnhandledTypes[0])});
  form->ConfigCB->setChecked(true);
  form->CardCB->setChecked(true);
  form->StopCB->setChecked(true);
  form->AutoKonecCB->setChecked(false);

  ClickLine(0);
  for (const UnitKind* kind : UnitKinds()) {
    EXPECT_FALSE(kind->editor()->isVisible()) << KindName(*kind);
  }

  form->ReadUnit(0);
  EXPECT_EQ(UnitList[0].Popis, "Cizi");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(UnitList[0].DataZarizeni));

  // Packet count taken before both buttons; an unchanged count afterwards shows neither one sent
  // anything to this unit.
  const std::size_t before = unit->Received().size();
  form->ZapsatBtn->click();
  form->KonecKonfBtn->click();
  EXPECT_TRUE(dialogs.Boxes().empty()) << ::testing::PrintToString(dialogs.Texts());
  EXPECT_EQ(unit->Received().size(), before);
  ASSERT_EQ(UnitList.size(), 1u);
}

// The editors the program makes at start are the ones the registry names.
TEST_F(MainFormTest, TheProgramMakesTheEditorOfEveryKind) {
  // The queued Ignore answer dismisses the dialog that starting with this audio library raises,
  // and the boxes are cleared so they do not leak into later checks.
  AudioLibraryName = kMissingAudioLibrary;
  dialogs.AnswerNext(platform::ModalResult::mrIgnore);
  const ProgramWindows windows = CreateProgramWindows(QStringList{QStringLiteral("GatelReader")});
  dialogs.Clear();
  for (const UnitKind* kind : UnitKinds()) {
    QWidget* editor = kind->editor();
    ASSERT_NE(editor, nullptr) << KindName(*kind);
    // Ties the editors the registry returns to the main form built at start.
    EXPECT_EQ(editor->parent(), windows.mainForm.get()) << KindName(*kind);
  }
}

}  // namespace
