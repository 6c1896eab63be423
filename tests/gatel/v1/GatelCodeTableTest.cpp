// The secured end of a security regime, shared by both Gatel editors: which
// steps run and which table the entry keeps for each way the user and the
// unit can go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/UnitList.h"
#include "gatel/shared/GatelCodeTable.h"
#include "support/ScriptedDialogs.h"

namespace {

// One row of the table: whether saving the new table reports success, the answer given to the
// warning shown only when it does not, whether writing the table into the unit succeeds, the steps
// expected in order and whether entry 1 must end with the new table.
struct Case {
  const char* name;
  bool saved;
  bool answerYes;  // to "BEZ ULOŽENÍ" when not saved
  bool written;
  std::vector<std::string> steps;  // expected
  bool newTableKept;
};

TEST(SecuredRegimeTest, EnciphersOnlyAfterTheTableIsInTheUnitAndElseGivesTheOldTableBack) {
  const std::vector<std::string> all = {"create", "save", "write", "encipher"};
  // Example "not saved, No": saveTable returns false, the warning is answered No, so the steps
  // stop after "save" and entry 1 must hold the 0x11 table again, although createTable already
  // replaced it.
  const Case cases[] = {
      {"saved and written", true, false, true, all, true},
      {"not saved, Yes, written", false, true, true, all, true},
      {"not saved, No", false, false, true, {"create", "save"}, false},
      {"saved, write failed", true, false, false, {"create", "save", "write"}, false},
      {"not saved, Yes, write failed", false, true, false, {"create", "save", "write"}, false},
  };
  for (const Case& c : cases) {
    testing_support::ScriptedDialogs dialogs;
    // Two entries make index 1 valid; the old table is all 0x11 and the created one all 0x22, so
    // the final comparison can tell which one the entry kept.
    UnitList.assign(2, TSeznamZarizeni{});
    CodeTableArray old{};
    old.fill(0x11);
    UnitList[1].CodeTable = old;
    CodeTableArray created{};
    created.fill(0x22);
    std::vector<std::string> steps;
    if (!c.saved) {
      // An answer is queued only when a warning is expected; in the saved cases no box may appear
      // at all.
      dialogs.AnswerNext(c.answerYes ? platform::ModalResult::mrYes : platform::ModalResult::mrNo);
    }
    // Each callback records its own name, so the order of the recorded names is the order in which
    // RunSecuredRegime called them. createTable overwrites the entry's table, so keeping the old
    // table means RunSecuredRegime must put it back itself.
    const bool enciphered = RunSecuredRegime(
        1, {.createTable = [&] { steps.push_back("create"); UnitList[1].CodeTable = created; },
            .saveTable = [&] { steps.push_back("save"); return c.saved; },
            .writeTable = [&] { steps.push_back("write"); return c.written; },
            .encipher = [&] { steps.push_back("encipher"); }});
    EXPECT_EQ(steps, c.steps) << c.name;
    // The result must be true exactly when the run went as far as "encipher".
    EXPECT_EQ(enciphered, c.steps.back() == "encipher") << c.name;
    EXPECT_EQ(UnitList[1].CodeTable, c.newTableKept ? created : old) << c.name;
    if (c.saved) {
      EXPECT_TRUE(dialogs.Boxes().empty()) << c.name;
    } else {
      // A fatal failure here returns from the whole test, so the remaining cases are not run
      // either.
      ASSERT_EQ(dialogs.Boxes().size(), 1u) << c.name;
      EXPECT_EQ(dialogs.Boxes()[0].text,
                "Opravdu chcete pokračovat BEZ ULOŽENÍ nové tabulky?\r\nJesti ji neuložíte, "
                "můžete si zařízení úplně zablokovat!!!");
      EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
      EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbYes | platform::mbNo);
    }
  }
  // UnitList is global, and emptying it keeps the next test from seeing these two entries.
  UnitList.clear();
}

}  // namespace
