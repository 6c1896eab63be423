// The permission grid shared by the PN512 editor's chip tab and the card
// wizard, read into the record's mask.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cards/ChipFields.h"
#include "support/ScriptedDialogs.h"

namespace {

using Mask = std::array<std::uint8_t, kRecordMaskBytes>;

// Ticking row r sets bit r % 8 of byte r / 8, so rows 7 and 8 give 0x80 and 0x01. Only a cell
// reading exactly "1" counts, not "0", "x" or " 1", and no message box appears.
TEST(PermissionMask, SetsTheBitOfEachTickedRow) {
  const struct {
    const char* name;
    std::vector<std::pair<int, const char*>> cells;
    Mask mask;
  } cases[] = {
      {"none ticked", {}, {}},
      {"first row", {{0, "1"}}, {0x01}},
      {"across a byte", {{7, "1"}, {8, "1"}}, {0x80, 0x01}},
      {"last row", {{119, "1"}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"unticked and other text", {{2, "0"}, {3, "x"}, {4, " 1"}, {5, "1"}}, {0x20}},
  };
  for (const auto& c : cases) {
    // Records every message box raised while it is alive.
    testing_support::ScriptedDialogs dialogs;
    QTableWidget grid;
    SetUpPermissionGrid(&grid, 120);
    for (const auto& [row, text] : c.cells)
      SetPermissionCell(&grid, row, kPermissionAllowColumn, text);
    EXPECT_EQ(PermissionMask(&grid), c.mask) << c.name;
    EXPECT_TRUE(dialogs.Boxes().empty()) << c.name;
  }
}

// 125 rows are more than the mask's 120 bits. The first 120 rows fill every byte with 0xFF, the
// other five are dropped, and a single warning box is shown.
TEST(PermissionMask, GridLongerThanTheMaskSaysSoOnceAndKeepsTheRowsThatFit) {
  testing_support::ScriptedDialogs dialogs;
  // Queues the OK answer for that one box.
  dialogs.AnswerNext(platform::ModalResult::mrOK);
  QTableWidget grid;
  SetUpPermissionGrid(&grid, 125);
  for (int row = 0; row < 125; ++row) SetPermissionCell(&grid, row, kPermissionAllowColumn, "1");
  Mask full;
  full.fill(0xFF);
  EXPECT_EQ(PermissionMask(&grid), full);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "nevhodná délka masky");
  EXPECT_EQ(dialogs.Boxes()[0].caption, "Chyba programátora");
  EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Warning);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
}

}  // namespace
