// The last presented card in the first-generation editor: the sources of
// "Data z konfigurátoru", "Přidat poslední", "Nahradit" and the Auto iButton
// timer, against the simulated configurator, unit on USB and USB reader.
#include <QAction>
#include <QTimer>

#include "GatelEditorFixture.h"

namespace {

class GatelLastCardTest : public GatelEditorTest {};

TEST_F(GatelLastCardTest, UnitCommandsLeaveAutoIButtonFirst) {
  ShowBusUnit(3, "Brana sever");
  // In this order the configuration written is the one just read.
  for (const char* button : {"PrecistButton", "ZapsatButton", "PrecistKartyBtn", "ZapsatKartyBtn",
                             "PrecistZaznamyBtn"}) {
    editor->MenuDataAutoiButton->trigger();
    ASSERT_TRUE(editor->Timer1->isActive());
    Click(button);
    EXPECT_TRUE(editor->MenuDataiButton->isChecked()) << button;
    EXPECT_FALSE(editor->Timer1->isActive()) << button;
  }
}

}  // namespace
