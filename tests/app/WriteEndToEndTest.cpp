// "Zapsat" on the real main window against the simulated bus, then a click on
// each unit of the list: every editor kind adds its row to the table below.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <functional>

#include "HubFixture.h"
#include "platform/Dialogs.h"

namespace {

using platform::ModalResult;

struct EndToEndRow {
  const char* name;
  std::uint16_t kind;
  std::uint8_t address;
  // The unit as the bus holds it before the run.
  std::function<void(sim::SimUnit&)> prepareUnit;
  // The entry the run writes.
  std::function<TSeznamZarizeni()> entry;
  // The boxes the run shows for this unit, answered OK.
  std::vector<std::string> boxes;
  // After the run: the unit holds what its entry holds.
  std::function<void(const sim::SimUnit&, const TSeznamZarizeni&)> expectWritten;
  // The editor a click on the unit's line shows.
  std::function<QWidget*()> editor;
};

const std::vector<EndToEndRow>& Rows() {
  static const std::vector<EndToEndRow> rows = {
      {"PN512 reader: not written by the run",
       dtCteckaPN512,
       42,
       [](sim::SimUnit&) {},
       [] { return NewAddedUnit(42, dtCteckaPN512, "Čtečka PN512"); },
       {"Není naprogramováno, dodělat!"},
       [](const sim::SimUnit& unit, const TSeznamZarizeni&) {
         EXPECT_TRUE(unit.Received().empty());
       },
       [] { return static_cast<QWidget*>(CteckaPN512Form); }},
  };
  return rows;
}

TEST_F(HubTest, ZapsatWritesEveryListedUnitAndAClickOpensItsEditor) {
  std::vector<std::shared_ptr<sim::SimUnit>> units;
  std::vector<TSeznamZarizeni> entries;
  for (const EndToEndRow& row : Rows()) {
    units.push_back(Add(row.kind, row.address));
    row.prepareUnit(*units.back());
    entries.push_back(row.entry());
  }
  Open();
  List(entries);
  form->ConfigCB->setChecked(true);
  form->CardCB->setChecked(true);
  form->StopCB->setChecked(true);
  std::vector<std::string> boxes;
  for (const EndToEndRow& row : Rows()) {
    for (const std::string& box : row.boxes) {
      boxes.push_back(box);
      dialogs.AnswerNext(ModalResult::mrOK);
    }
  }

  form->ZapsatBtn->click();

  EXPECT_EQ(dialogs.Texts(), boxes);
  EXPECT_FALSE(progress.Visible());
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    SCOPED_TRACE(Rows()[i].name);
    Rows()[i].expectWritten(*units[i], UnitList[i]);
  }
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    SCOPED_TRACE(Rows()[i].name);
    ClickLine(static_cast<int>(i));
    QWidget* editor = Rows()[i].editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    for (std::size_t other = 0; other < Rows().size(); ++other) {
      QWidget* otherEditor = Rows()[other].editor();
      if (otherEditor != editor) {
        EXPECT_FALSE(otherEditor->isVisible()) << Rows()[other].name;
      }
    }
  }
}

}  // namespace
