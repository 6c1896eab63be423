// The kit's reading of a bus address typed in an editor's "IDEdit".
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "data/UnitList.h"
#include "readers/ReaderKit.h"
#include "support/ScriptedDialogs.h"

namespace {

// Only the ID is set, because the ID is all the address check compares; SetUp fills the list with
// entries 40 and 41.
TSeznamZarizeni Entry(std::int32_t id) {
  TSeznamZarizeni entry;
  entry.ID = id;
  return entry;
}

class UnitIdFieldTest : public ::testing::Test {
 protected:
  // The global UnitList is moved aside here and moved back in TearDown, so each case sees exactly
  // the two entries 40 and 41. Focus starts on `other` so that a refused read can be seen to move
  // focus to idEdit.
  void SetUp() override {
    saved = std::move(UnitList);
    UnitList = {Entry(40), Entry(41)};
    auto* layout = new QVBoxLayout(&window);
    other = new QLineEdit(&window);
    idEdit = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(idEdit);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
  }
  void TearDown() override { UnitList = std::move(saved); }

  std::vector<TSeznamZarizeni> saved;
  testing_support::ScriptedDialogs dialogs;
  QWidget window;
  QLineEdit* other = nullptr;
  QLineEdit* idEdit = nullptr;
};

TEST_F(UnitIdFieldTest, ReadsTheAddressOrSaysWhyNotAndFocusesAsTheKindWants) {
  // Default rule: range 1-254 with focus. The cases below show that noFocus keeps the same range
  // and message and changes only where focus goes, so "300" is refused with the 1-254 text.
  const UnitIdRule readers;
  const UnitIdRule quibo{.max = 255, .message = "Chybně zadané ID (1-255)"};
  const UnitIdRule noFocus{.focus = false};
  struct Case {
    const char* text;
    const UnitIdRule* rule;
    std::optional<std::int32_t> id;  // none: refused with `message`
    const char* message;
  };
  const Case cases[] = {
      {"1", &readers, 1, ""},
      {"254", &readers, 254, ""},
      {"40", &readers, 40, ""},  // the entry's own address
      {"255", &readers, std::nullopt, "Chybně zadané ID (1-254)"},
      {"0", &readers, std::nullopt, "Chybně zadané ID (1-254)"},
      {"x", &readers, std::nullopt, "Chybně zadané ID (1-254)"},
      {"255", &quibo, 255, ""},
      {"256", &quibo, std::nullopt, "Chybně zadané ID (1-255)"},
      {"41", &readers, std::nullopt, "Zařízení s tímto číslem již existuje"},
      {"41", &noFocus, std::nullopt, "Zařízení s tímto číslem již existuje"},
      {"300", &noFocus, std::nullopt, "Chybně zadané ID (1-254)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.rule->focus ? "" : " without focus"));
    dialogs.Clear();
    other->setFocus();
    idEdit->setText(c.text);
    // A refused read shows exactly one box, and it is answered OK here.
    if (!c.id) dialogs.AnswerNext(platform::ModalResult::mrOK);
    // The -1 sentinel shows that a refused read leaves `id` untouched.
    std::int32_t id = -1;
    // Entry 0 (ID 40) is the one being edited, so "40" is its own address and is read, while "41"
    // belongs to the other entry and is refused as taken.
    const bool read = ReadUnitIdField(idEdit, 0, *c.rule, id);
    EXPECT_EQ(read, c.id.has_value());
    if (c.id) {
      EXPECT_EQ(id, *c.id);
      EXPECT_TRUE(dialogs.Boxes().empty());
      EXPECT_EQ(window.focusWidget(), other);
    } else {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(window.focusWidget(), c.rule->focus ? idEdit : other);
    }
  }
}

}  // namespace
