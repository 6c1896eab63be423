/*
 * Tests for the value readers in FormValues. Each reader takes text from a line edit, range edit
 * or combo box and turns it into a number or a byte buffer; on refusal it shows one error box and
 * brings the control into view. The fixture puts the controls under test on the second tab sheet
 * while focus starts on the first, so each refusal can be checked for switching the sheet and
 * moving focus. Each refusing case queues one OK answer in ScriptedDialogs beforehand. The case
 * tables trace parsing, range tests and what each reader writes to its output when it refuses.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/FormValues.h"
#include "controls/RangeEdits.h"
#include "support/ScriptedDialogs.h"

namespace {

using platform::ModalResult;
using testing_support::ScriptedDialogs;
using Bytes = std::vector<std::uint8_t>;

// A window with two tab sheets; the fields under test sit on the second one,
// so a bad field has to bring its sheet to the front.
class FormValuesTest : public ::testing::Test {
 protected:
  // The window is shown and made active so that setFocus and focusWidget behave as in a real
  // window. Focus starts on `other` on the first sheet, so a sheet switch or focus move after a
  // refusal is visible.
  FormValuesTest() {
    auto* layout = new QVBoxLayout(&window);
    tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    onWindow = new QLineEdit(&window);
    layout->addWidget(onWindow);
    firstSheet = new QWidget;
    sheet = new QWidget;
    other = new QLineEdit(firstSheet);
    edit = new QLineEdit(sheet);
    rangeEdit = new TRangeEdit(sheet);
    floatEdit = new TFloatRangeEdit(sheet);
    combo = new QComboBox(sheet);
    combo->setEditable(true);
    group = new QGroupBox(sheet);
    inGroup = new QLineEdit(group);
    tabs->addTab(firstSheet, "Základní");
    tabs->addTab(sheet, "Otevírání");
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
  }

  // Expects exactly one error box with an OK button and answers it.
  void ExpectError(const std::string& text) {
    // ASSERT stops the case before the index-0 reads below when no box was shown.
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, text);
    EXPECT_EQ(dialogs.Boxes()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.Boxes()[0].buttons, platform::mbOK);
  }

  void ExpectShownAndFocused(QWidget* control) {
    EXPECT_EQ(tabs->currentWidget(), sheet);
    EXPECT_EQ(window.focusWidget(), control);
  }

  // Items are named "Položka 0", "Položka 1" and so on, so no item text parses as a number.
  void SetComboItems(int count) {
    combo->clear();
    for (int i = 0; i < count; ++i) combo->addItem(QString("Položka %1").arg(i));
  }

  // Types `text` into the combo, so that no item is selected.
  void Type(const std::string& text) {
    combo->setCurrentIndex(-1);
    combo->setEditText(QString::fromStdString(text));
  }

  ScriptedDialogs dialogs;
  QWidget window;
  QTabWidget* tabs;
  QWidget* firstSheet;
  QWidget* sheet;
  QLineEdit* onWindow;
  QLineEdit* other;
  QLineEdit* edit;
  TRangeEdit* rangeEdit;
  TFloatRangeEdit* floatEdit;
  QComboBox* combo;
  QGroupBox* group;
  QLineEdit* inGroup;
};

TEST_F(FormValuesTest, FocusInvalidControlLooksOnlyAtTheDirectParent) {
  // inGroup's parent is a group box, not a tab page, so neither the current sheet nor the focus
  // changes.
  FocusInvalidControl(inGroup);
  EXPECT_EQ(tabs->currentWidget(), firstSheet);
  EXPECT_EQ(window.focusWidget(), other);

  FocusInvalidControl(edit);
  ExpectShownAndFocused(edit);

  // onWindow's parent is the window itself, and focus still moves to it.
  FocusInvalidControl(onWindow);
  EXPECT_EQ(window.focusWidget(), onWindow);
}

TEST_F(FormValuesTest, GetRangeEditValue) {
  struct Case {
    const char* text;
    bool isHex;
    std::int32_t min, max;
    std::optional<std::int32_t> value;  // nullopt: refused
    const char* message;
  };
  // A refusal leaves the output at -77. The message shows the bounds in decimal as "(min-max)", so
  // bounds -5 and 5 give "(-5-5)".
  const Case cases[] = {
      {"200", false, 0, 255, 200, ""},
      {"FF", true, 0, 255, 255, ""},
      {"256", false, 0, 255, std::nullopt, "Chyba - Čas relé (0-255)"},
      // The bounds are decimal also in hex mode.
      {"1FF", true, 0, 255, std::nullopt, "Chyba - Čas relé (0-255)"},
      {"", false, -5, 5, std::nullopt, "Chyba - Čas relé (-5-5)"},
      {"x", false, 1, 65535, std::nullopt, "Chyba - Čas relé (1-65535)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs.Clear();
    if (!c.value) dialogs.AnswerNext(ModalResult::mrOK);
    // Going back to the first sheet makes each refusal switch the sheet again.
    tabs->setCurrentIndex(0);
    rangeEdit->SetIsHex(c.isHex);
    rangeEdit->SetMinRange(c.min);
    rangeEdit->SetMaxRange(c.max);
    rangeEdit->setText(c.text);
    // Starting at -77 shows whether the reader wrote the output.
    std::int32_t value = -77;
    EXPECT_EQ(GetRangeEditValue(rangeEdit, "Čas relé", value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(-77));
    if (c.value) {
      EXPECT_TRUE(dialogs.Boxes().empty());
    } else {
      ExpectError(c.message);
      ExpectShownAndFocused(rangeEdit);
    }
  }
}

TEST_F(FormValuesTest, GetFloatRangeEditIntValueWritesTheValueEvenWhenBad) {
  struct Case {
    const char* text;
    int decimals;
    double min, max;
    bool ok;
    std::int32_t value;
    const char* message;
  };
  // The output is the text scaled by 10^decimals: "2.5" with one decimal gives 25. "30" writes 300
  // even though it is refused for exceeding 25.0, and "abc" writes 0. Bounds in the message carry
  // `decimals` digits, so 0.5 prints as "0.50" with two.
  const Case cases[] = {
      {"2.5", 1, 0.5, 25.0, true, 25, ""},
      {"30", 1, 0.5, 25.0, false, 300, "Chyba - Doba (0.5-25.0)"},
      {"0.4", 2, 0.5, 25.0, false, 40, "Chyba - Doba (0.50-25.00)"},
      {"21", 0, 1, 20, false, 21, "Chyba - Doba (1-20)"},
      {"abc", 1, 0, 6553.5, false, 0, "Chyba - Doba (0.0-6553.5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs.Clear();
    if (!c.ok) dialogs.AnswerNext(ModalResult::mrOK);
    tabs->setCurrentIndex(0);
    floatEdit->SetDecimals(c.decimals);
    floatEdit->SetMinRange(c.min);
    floatEdit->SetMaxRange(c.max);
    floatEdit->setText(c.text);
    std::int32_t value = -77;
    EXPECT_EQ(GetFloatRangeEditIntValue(floatEdit, "Doba", value), c.ok);
    EXPECT_EQ(value, c.value);
    if (c.ok) {
      EXPECT_TRUE(dialogs.Boxes().empty());
    } else {
      ExpectError(c.message);
      ExpectShownAndFocused(floatEdit);
    }
  }
}

TEST_F(FormValuesTest, GetComboValueInRange) {
  struct Case {
    int item;  // -1: `typed` is typed in
    const char* typed;
    int min, max;
    std::optional<std::int32_t> value;  // nullopt: refused
    const char* message;
  };
  // Typed text accepts "$" and "0x" hex and leading spaces, but not trailing ones. Both bounds are
  // inclusive: 255 with max 255 and 1 with min 1 pass.
  const Case cases[] = {
      {2, "", 0, 255, 2, ""},
      // A selected item is taken without a range test.
      {7, "", 0, 5, 7, ""},
      {-1, "$1F", 0, 255, 31, ""},
      {-1, "0x10", 0, 255, 16, ""},
      {-1, " 12", 0, 255, 12, ""},
      {-1, "255", 0, 255, 255, ""},
      {-1, "1", 1, 255, 1, ""},
      {-1, "12 ", 0, 255, std::nullopt, "Chyba - Příkaz (0-255)"},
      {-1, "256", 0, 255, std::nullopt, "Chyba - Příkaz (0-255)"},
      {-1, "0", 1, 255, std::nullopt, "Chyba - Příkaz (1-255)"},
      {-1, "-6", -5, 5, std::nullopt, "Chyba - Příkaz (-5-5)"},
      {-1, "", 0, 255, std::nullopt, "Chyba - Příkaz (0-255)"},
      // An item's text typed over another item selects nothing.
      {-1, "Položka 3", 0, 255, std::nullopt, "Chyba - Příkaz (0-255)"},
  };
  SetComboItems(8);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("item ") + std::to_string(c.item) + " typed \"" + c.typed + "\"");
    dialogs.Clear();
    if (!c.value) dialogs.AnswerNext(ModalResult::mrOK);
    tabs->setCurrentIndex(0);
    if (c.item >= 0) {
      combo->setCurrentIndex(c.item);
    } else {
      // Item 1 is selected first and then its edit text is overwritten. The "Položka 3" case thus
      // checks that text matching a different item is not taken as that item.
      combo->setCurrentIndex(1);
      combo->setEditText(c.typed);
    }
    std::int32_t value = -77;
    EXPECT_EQ(GetComboValueInRange(combo, c.min, c.max, value, "Příkaz"), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(value, *c.value);
      EXPECT_TRUE(dialogs.Boxes().empty());
    } else {
      ExpectError(c.message);
      ExpectShownAndFocused(combo);
    }
  }
}

TEST_F(FormValuesTest, SelectComboItemOrNumberIsReadBackByGetComboValueInRange) {
  SetComboItems(4);
  for (const int n : {0, 3, 4, 200}) {
    SCOPED_TRACE(n);
    // An n below the item count selects item n. A larger n puts its decimal text in the edit with
    // no item selected. Either way GetComboValueInRange reads back n.
    SelectComboItemOrNumber(combo, n);
    EXPECT_EQ(ComboItemIndex(combo), n < 4 ? n : -1);
    if (n >= 4) {
      EXPECT_EQ(combo->currentText().toStdString(), std::to_string(n));
    }
    std::int32_t value = -1;
    EXPECT_TRUE(GetComboValueInRange(combo, 0, 255, value, "Příkaz"));
    EXPECT_EQ(value, n);
  }
}

TEST_F(FormValuesTest, CodedCombosMapItemsOrTakeATypedByte) {
  struct Case {
    bool cardType;  // GetCardTypeCode, else GetByteValue
    int item;       // -1: `typed` is typed in
    const char* typed;
    bool ok;
    std::int32_t code;  // what the output holds afterwards; it starts at 77
  };
  // GetCardTypeCode maps item indexes: 0 and 8 keep their index, 9 gives 10, 10 gives 32, 13 gives
  // 35, and 14 and 15 give 64 and 65; item 16 writes nothing. Typed values are written even when
  // refused: "256" leaves 256, "-1" leaves -1 and "abc" leaves 0. GetByteValue maps items 0 to 2
  // to 136, 150 and 153, and item 3 writes nothing.
  const Case cases[] = {
      {true, 0, "", true, 0},
      {true, 8, "", true, 8},
      {true, 9, "", true, 10},
      {true, 10, "", true, 32},
      {true, 13, "", true, 35},
      {true, 14, "", true, 64},
      {true, 15, "", true, 65},
      // "Neznámý" has no code: the output keeps what the caller put there.
      {true, 16, "", true, 77},
      {true, -1, "200", true, 200},
      {true, -1, "$FF", true, 255},
      {true, -1, "256", false, 256},
      {true, -1, "-1", false, -1},
      {true, -1, "abc", false, 0},
      {false, 0, "", true, 136},
      {false, 1, "", true, 150},
      {false, 2, "", true, 153},
      {false, 3, "", true, 77},
      {false, -1, "153", true, 153},
      {false, -1, "300", false, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cardType ? "card type" : "message type") + " item " +
                 std::to_string(c.item) + " typed \"" + c.typed + "\"");
    dialogs.Clear();
    if (!c.ok) dialogs.AnswerNext(ModalResult::mrOK);
    tabs->setCurrentIndex(0);
    // The items are rebuilt for each case; typed cases overwrite the edit text over whatever item
    // is current.
    SetComboItems(17);
    if (c.item >= 0) {
      combo->setCurrentIndex(c.item);
    } else {
      combo->setEditText(c.typed);
    }
    std::int32_t code = 77;
    const bool ok = c.cardType ? GetCardTypeCode(combo, "Náhrada", code)
                               : GetByteValue(combo, "Zpráva z jednotky", code);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(code, c.code);
    if (!c.ok) {
      ExpectError(c.cardType ? "Chyba - Náhrada (0-255)" : "Chyba - Zpráva z jednotky (0-255)");
      ExpectShownAndFocused(combo);
    }
  }
}

// One row for ParseByteList or ParseSignedByteList; `n` is both the buffer size and the maximum
// count quoted in the error.
struct ListCase {
  const char* text;
  std::size_t n;
  bool isSigned;
  ByteListRules rules;
  bool ok;
  Bytes bytes;  // the buffer afterwards; it starts filled with 9
};

TEST_F(FormValuesTest, ByteLists) {
  const ByteListRules skip{};
  const ByteListRules reader = kReaderEditorByteLists;
  // Default rules skip empty pieces, reader rules read them as 0, and slots after the last piece
  // become 0: "5,,7" gives {5,7,0} or {5,0,7}. Pieces past n are ignored even when bad. Signed
  // values are stored as two's-complement bytes, so -1 gives 255 and -127 gives 129. Default rules
  // let 200 and -128 through and wrap 300 to 44; reader rules refuse anything outside -127..127.
  const std::vector<ListCase> cases = {
      {"1,2,3", 3, false, skip, true, {1, 2, 3}},
      {"5,,7", 3, false, skip, true, {5, 7, 0}},
      {"5,,7", 3, false, reader, true, {5, 0, 7}},
      {",5,", 3, false, skip, true, {5, 0, 0}},
      {",5,", 3, false, reader, true, {0, 5, 0}},
      {"1,2,3,4", 3, false, skip, true, {1, 2, 3}},
      {"1,2,3,x", 3, false, skip, true, {1, 2, 3}},
      {"0,255,$10", 3, false, skip, true, {0, 255, 16}},
      {" 1, 2", 2, false, skip, true, {1, 2}},
      {"", 3, false, skip, false, {9, 9, 9}},
      {"", 3, false, reader, false, {9, 9, 9}},
      {"256", 3, false, skip, false, {9, 9, 9}},
      {"-0", 1, false, skip, false, {9}},
      // What was stored before the bad item stays.
      {"1,2 ,3", 3, false, skip, false, {1, 9, 9}},
      {"-1,127,-127", 3, true, skip, true, {255, 127, 129}},
      {"-128,200", 2, true, skip, true, {128, 200}},
      {"300", 1, true, skip, true, {44}},
      {"-127,127", 2, true, reader, true, {129, 127}},
      {"-128,200", 2, true, reader, false, {9, 9}},
      {"1,200", 2, true, reader, false, {1, 9}},
      {"1,x", 2, true, skip, false, {1, 9}},
      {"", 2, true, skip, false, {9, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.isSigned ? " signed" : "") +
                 (c.rules.emptyPieceIsZero ? " reader rules" : ""));
    dialogs.Clear();
    if (!c.ok) dialogs.AnswerNext(ModalResult::mrOK);
    tabs->setCurrentIndex(0);
    edit->setText(c.text);
    // The buffer starts filled with 9 so that each row shows exactly which bytes the parser wrote.
    Bytes buffer(c.n, 9);
    const bool ok = c.isSigned ? ParseSignedByteList(edit, "Uspořádání", buffer, c.rules)
                               : ParseByteList(edit, "Uspořádání", buffer, c.rules);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(buffer, c.bytes);
    if (!c.ok) {
      // The message quotes n and the accepted range, and for signed lists that range reads -127 to
      // 127 under either rules.
      ExpectError("Chyba Uspořádání (max " + std::to_string(c.n) +
                  (c.isSigned ? " hodnot -127 až 127 oddělených čárkami)"
                              : " hodnot 0 až 255 oddělených čárkami)"));
      ExpectShownAndFocused(edit);
    }
  }
}

TEST_F(FormValuesTest, ByteListsReadCombosToo) {
  combo->setEditText("4,5");
  Bytes buffer(2);
  // With the rules argument left out, the combo's edit text is parsed as a line edit's would be.
  EXPECT_TRUE(ParseByteList(combo, "ID", buffer));
  EXPECT_EQ(buffer, (Bytes{4, 5}));
}

TEST_F(FormValuesTest, ParseHexBytes) {
  struct Case {
    const char* text;
    const char* message;  // empty: accepted
    Bytes start;          // the first bytes of the buffer afterwards, the rest 0
  };
  // The buffer is zeroed before parsing, so every byte past the parsed ones ends as 0. Pieces are
  // pairs of hex digits in either case, with or without spaces, and a lone trailing digit still
  // makes a byte ("A" gives 10). The length check accepts six bytes with fourth byte 06 and
  // sixteen with 0x10. It refuses five bytes with fourth byte 07 or 05 and four with 0x11, after
  // storing them. A hex error keeps only the bytes before the bad piece.
  const Case cases[] = {
      {"", "", {}},
      {"01 02 03 06 05 06", "", {1, 2, 3, 6, 5, 6}},
      {"0a0B0c06Ff00", "", {0x0A, 0x0B, 0x0C, 6, 0xFF, 0}},
      {"00000010000000000000000000000000", "", {0, 0, 0, 16}},
      {"01 02 03 07 05", "Chyba Zpráva pro otevření (délka)", {1, 2, 3, 7, 5}},
      {"0102030506", "Chyba Zpráva pro otevření (délka)", {1, 2, 3, 5, 6}},
      {"01020311", "Chyba Zpráva pro otevření (délka)", {1, 2, 3, 0x11}},
      {"01020G", "Chyba Zpráva pro otevření (hex)", {1, 2}},
      {"01-2", "Chyba Zpráva pro otevření (hex)", {1}},
      // Seven pieces, the last one "A"; byte 3 says six.
      {"010203060506A", "Chyba Zpráva pro otevření (délka)", {1, 2, 3, 6, 5, 6, 10}},
      // More than sixteen bytes: stored up to the sixteenth, then refused.
      {"0000001000000000000000000000000000", "Chyba Zpráva pro otevření (délka)", {0, 0, 0, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const bool ok = std::string(c.message).empty();
    dialogs.Clear();
    if (!ok) dialogs.AnswerNext(ModalResult::mrOK);
    tabs->setCurrentIndex(0);
    edit->setText(c.text);
    // Sixteen bytes is the capacity; a longer text stores sixteen bytes and is then refused with
    // the length message.
    Bytes buffer(16, 9);
    EXPECT_EQ(ParseHexBytes(edit, "Zpráva pro otevření", buffer), ok);
    Bytes expected = c.start;
    expected.resize(16, 0);
    EXPECT_EQ(buffer, expected);
    if (!ok) {
      ExpectError(c.message);
      ExpectShownAndFocused(edit);
    }
  }
}

TEST_F(FormValuesTest, ParseDigitString) {
  edit->setText("0042");
  Bytes buffer(4, 9);
  // Each digit becomes one byte holding its value.
  EXPECT_EQ(ParseDigitString(edit, "PIN", buffer), kDigitsOK);
  EXPECT_EQ(buffer, (Bytes{0, 0, 4, 2}));

  edit->setText("12a4");
  // A non-digit is stored as 255 and the remaining digits are still parsed. The result code
  // reports it without a box, so the caller decides what to show.
  EXPECT_EQ(ParseDigitString(edit, "PIN", buffer), kDigitsNotDigit);
  EXPECT_EQ(buffer, (Bytes{1, 2, 255, 4}));
  EXPECT_TRUE(dialogs.Boxes().empty());

  // A wrong length is reported without the "Chyba" prefix and without focus.
  for (const char* text : {"123", "12345", ""}) {
    SCOPED_TRACE(text);
    dialogs.Clear();
    dialogs.AnswerNext(ModalResult::mrOK);
    tabs->setCurrentIndex(0);
    edit->setText(text);
    buffer.assign(4, 9);
    // A wrong length leaves the buffer untouched and shows a box, but neither switches the sheet
    // nor moves the focus.
    EXPECT_EQ(ParseDigitString(edit, "PIN", buffer), kDigitsWrongLength);
    EXPECT_EQ(buffer, Bytes(4, 9));
    ExpectError("PIN musí mít 4 znaků");
    EXPECT_EQ(tabs->currentWidget(), firstSheet);
    EXPECT_EQ(window.focusWidget(), other);
  }
}

}  // namespace
