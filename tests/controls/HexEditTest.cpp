/*
 * Exercises THexEdit, a byte editor drawn as row labels, a hexadecimal part and a character part,
 * and THexLine, which shows the same bytes in two line edits. The HexEditTest fixture recomputes
 * the layout from the font, that is cell width, line height, label width and the character part's
 * left edge, so pixels can be checked and clicks aimed independently of the control. Keys go in as
 * press-and-release pairs; RunKeyCases builds a fresh edit per case, sets text and mode, places
 * the cursor, replays the steps and checks bytes, cursor and selection. Positions are 1-based: 1
 * is the first byte, length + 1 lies after the last.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <string>
#include <vector>

#include "ControlTesting.h"
#include "controls/HexEdit.h"
#include "platform/OneLineEdits.h"

namespace {

using namespace controltesting;

// The control's default background, selection background, overwrite-cursor background and
// cursor-line colour, as StartsWithTheDocumentedProperties lists them.
const QColor kWhite(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

QByteArray Bytes(const char* hex) {
  return QByteArray::fromHex(hex);
}

// Upper-case bytes separated by blanks, so a mismatch prints as readable text such as "01 02".
std::string Hex(const QByteArray& bytes) {
  return bytes.toHex(' ').toUpper().toStdString();
}

// char(i) above 127 keeps the same 8 bits, so Counting(256) holds every byte value once, in order.
QByteArray Counting(int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes.append(char(i));
  return bytes;
}

// QRect's right() and bottom() are the last pixels inside it, hence the inclusive bounds.
int CountColour(const QImage& image, const QRect& box, const QColor& colour) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (QColor(image.pixel(x, y)) == colour) ++count;
  return count;
}

// One key as the window system delivers it: press and release.
struct Step {
  int key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  // Empty for keys that type nothing, so the control sees only the key code.
  QString text;
};

Step K(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return {key, modifiers, {}};
}

// Typed characters; a letter or digit comes with its key code, as a keyboard
// sends it.
std::vector<Step> T(const QString& typed) {
  // Qt's codes for A to Z and 0 to 9 equal the ASCII upper-case characters, so the upper-cased
  // character doubles as the key: "f" goes as Key_F with text "f", while "é" goes as Key_unknown
  // still carrying its text.
  std::vector<Step> steps;
  for (const QChar ch : typed) {
    const QChar upper = ch.toUpper();
    const int key = upper.unicode() < 128 ? int(upper.unicode()) : int(Qt::Key_unknown);
    steps.push_back({key, Qt::NoModifier, QString(ch)});
  }
  return steps;
}

void Press(QWidget& widget, const Step& step) {
  SendKey(widget, step.key, step.modifiers, step.text);
}

void Press(QWidget& widget, const std::vector<Step>& steps) {
  for (const Step& step : steps) Press(widget, step);
}

// The cursor on the high nibble of byte `position` with an empty selection
// anchored there, as a click or a plain arrow key leaves it.
void PlaceCursor(THexEdit& edit, int position) {
  // SetCursorPosition alone leaves the nibble and the anchor as they were. In the hexadecimal part
  // Right then Left go to the low nibble and back, and, without Shift, reset the anchor to the
  // cursor; in the character part those keys move whole bytes, so the helper switches parts around
  // them and back again.
  edit.SetCursorPosition(position);
  const bool hexPart = edit.CursorInHexPart();
  if (!hexPart) Press(edit, K(Qt::Key_Tab));
  Press(edit, K(Qt::Key_Right));
  Press(edit, K(Qt::Key_Left));
  if (!hexPart) Press(edit, K(Qt::Key_Tab));
}

// The style's scroll-bar thickness, which the control leaves out of its visible area in the row
// count and the horizontal range.
int ScrollBarExtent(const QWidget& widget) {
  return widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &widget);
}

class HexEditTest : public ::testing::Test {
 protected:
  // Shown, so that resizing reaches the control at once.
  void SetUp() override { edit.show(); }

  // Width of one character cell, measured on "m"; the fixed-pitch font gives every character this
  // advance.
  int Cw() const { return QFontMetrics(edit.font()).horizontalAdvance(QLatin1Char('m')); }
  int PixelSize() const { return QFontInfo(edit.font()).pixelSize(); }
  int Lh() const { return PixelSize() + 2; }
  // Text top of a visible row.
  int Top(int row) const { return Lh() * row + PixelSize() / 4; }
  // The label column: the advance of a label plus two more cells.
  int Xh() const { return QFontMetrics(edit.font()).horizontalAdvance(QStringLiteral("00000:EE")); }
  // Each group is InColumns bytes of two digits plus one blank, and one more cell follows the last
  // group: 8 groups of 1 give 3 * 8 + 1 = 25 cells, 8 groups of 2 give 41.
  int Xt() const { return ((edit.InColumns() * 2 + 1) * edit.Columns() + 1) * Cw() + Xh(); }
  // Left edge of the hexadecimal cell of byte `j` of a row.
  int HexCell(int j) const {
    const int i = edit.InColumns();
    // Byte j sits after 2j digit cells and one blank for each group finished before it: with
    // groups of 2, j = 3 starts 6 + 1 = 7 cells past Xh. Subtracting the horizontal scroll value
    // gives its place on screen.
    return Xh() + (2 * j + j / i) * Cw() - edit.HScrollBar()->value();
  }
  int CharCell(int j) const { return Xt() + j * Cw() - edit.HScrollBar()->value(); }
  // A pixel of a cell's background: the cell's top row carries no glyph.
  QString Background(const QImage& image, int x, int row) const {
    return At(image, x + 1, Top(row) + 1);
  }

  THexEdit edit;
};

// Defaults are read by name through the meta-object system, so each name must also be a registered
// property; setProperty returning true shows Columns and Text can be written the same way.
// EditMode is compared as an int.
TEST_F(HexEditTest, StartsWithTheDocumentedProperties) {
  ExpectProperties(edit, {{"Text", QByteArray()},
                          {"Columns", 8},
                          {"InColumns", 1},
                          {"OfsetColor", QColor(0, 0, 255)},
                          {"NumColor", QColor(0, 0, 0)},
                          {"TextColor", QColor(128, 0, 128)},
                          {"CursorIColor", kRed},
                          {"CursorOColor", kYellow},
                          {"SelectBkCol", kNavy},
                          {"SelectTextCol", kWhite},
                          {"NullChar", QChar('.')},
                          {"AutoClear", true},
                          {"Color", kWhite},
                          {"CursorPosition", 1}});
  EXPECT_EQ(edit.EditMode(), THexEdit::EdOverMode);
  EXPECT_TRUE(edit.CursorInHexPart());
  EXPECT_EQ(edit.size(), QSize(300, 150));
  EXPECT_EQ(edit.font().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(edit.font().pointSize(), 12);
  EXPECT_EQ(edit.focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(edit.HScrollBar()->objectName(), QStringLiteral("HScrollBar"));
  EXPECT_EQ(edit.VScrollBar()->objectName(), QStringLiteral("VScrollBar"));
  EXPECT_EQ(edit.HScrollBar()->singleStep(), 10);
  EXPECT_EQ(edit.HScrollBar()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(edit.property("EditMode").toInt(), int(THexEdit::EdOverMode));
  EXPECT_TRUE(edit.setProperty("Columns", 4));
  EXPECT_EQ(edit.Columns(), 4);
  EXPECT_TRUE(edit.setProperty("Text", Bytes("0102")));
  EXPECT_EQ(Hex(edit.Text()), "01 02");
}

// Zero and negative counts are stored as 1; from 1 up the value is kept as given.
TEST_F(HexEditTest, ColumnsBelowOneAreStoredAsOne) {
  for (const int value : {0, -1, -100}) {
    edit.SetColumns(value);
    edit.SetInColumns(value);
    EXPECT_EQ(edit.Columns(), 1);
    EXPECT_EQ(edit.InColumns(), 1);
  }
  edit.SetColumns(3);
  edit.SetInColumns(4);
  EXPECT_EQ(edit.Columns(), 3);
  EXPECT_EQ(edit.InColumns(), 4);
}

// fontHeight is the negated pixel size. The visible row count leaves out the text top offset, the
// horizontal bar and one pixel: with a pixel size of 16 and a bar 16 thick, (150 - 4 - 16 - 1) /
// 18 = 7 rows.
TEST_F(HexEditTest, MetricsFollowTheFont) {
  struct Case {
    int columns, inColumns, cells;  // cells before the character part
  } const cases[] = {{8, 1, 25}, {8, 2, 41}, {4, 2, 21}, {1, 1, 4}};
  for (const Case& c : cases) {
    edit.SetColumns(c.columns);
    edit.SetInColumns(c.inColumns);
    const THexEdit::Metrics m = edit.ComputeMetrics();
    EXPECT_EQ(m.cw, Cw());
    EXPECT_EQ(m.xh, Xh());
    EXPECT_EQ(m.xt, c.cells * Cw() + Xh()) << c.columns << "x" << c.inColumns;
  }
  const THexEdit::Metrics m = edit.ComputeMetrics();
  EXPECT_EQ(m.fontHeight, -PixelSize());
  EXPECT_EQ(m.lh, PixelSize() + 2);
  EXPECT_EQ(edit.RowTop(0), PixelSize() / 4);
  EXPECT_EQ(edit.RowTop(3), 3 * (PixelSize() + 2) + PixelSize() / 4);
  EXPECT_EQ(m.rows, (150 - PixelSize() / 4 - ScrollBarExtent(edit) - 1) / Lh());
}

// The vertical maximum is bytes / 8 + 1 less the visible rows: with 7 rows, 100 bytes give 12 + 1
// - 7 = 6. With 8 * (rows - 1) - 1 bytes nothing is left to scroll and the bar hides. Horizontally
// the range is the full row width less the control width plus 5, so one pixel too narrow gives 1 +
// 5 = 6.
TEST_F(HexEditTest, ScrollRangesFollowTheDataAndTheSize) {
  const int rows = edit.ComputeMetrics().rows;
  ASSERT_GT(rows, 2);
  edit.SetText(Counting(100));
  // 100 bytes of 8 a row: 13 rows of data and one after them.
  EXPECT_EQ(edit.VScrollBar()->maximum(), 100 / 8 + 1 - rows);
  EXPECT_EQ(edit.VScrollBar()->pageStep(), rows);
  EXPECT_TRUE(edit.VScrollBar()->isVisibleTo(&edit));
  edit.SetText(Counting(8 * (rows - 1) - 1));
  EXPECT_EQ(edit.VScrollBar()->maximum(), 0);
  EXPECT_FALSE(edit.VScrollBar()->isVisibleTo(&edit));

  // The full row is wider than the control: horizontal bar with 5 to spare.
  const int needed = Cw() * 8 + Xt() + ScrollBarExtent(edit);
  ASSERT_GT(needed, 300);
  EXPECT_EQ(edit.HScrollBar()->maximum(), needed - 300 + 5);
  EXPECT_EQ(edit.HScrollBar()->pageStep(), (needed - 300) / 10);
  EXPECT_TRUE(edit.HScrollBar()->isVisibleTo(&edit));
  edit.resize(needed, 150);
  EXPECT_FALSE(edit.HScrollBar()->isVisibleTo(&edit));
  edit.resize(needed - 1, 150);
  EXPECT_EQ(edit.HScrollBar()->maximum(), 6);
  EXPECT_TRUE(edit.HScrollBar()->isVisibleTo(&edit));
}

// End puts the cursor on byte 100, in row 99 / 8 = 12, and scrolls so that row is the last shown.
// Ctrl+T and Ctrl+End scroll fully right, Ctrl+O and Ctrl+Home fully left, and none of them moves
// the cursor.
TEST_F(HexEditTest, CursorStaysInViewAndCtrlKeysScrollSideways) {
  edit.SetText(Counting(100));
  const int rows = edit.ComputeMetrics().rows;
  Press(edit, K(Qt::Key_End));
  EXPECT_EQ(edit.CursorPosition(), 100);
  EXPECT_EQ(edit.VScrollBar()->value(), 99 / 8 - rows + 1);
  Press(edit, K(Qt::Key_Home));
  EXPECT_EQ(edit.VScrollBar()->value(), 0);

  QScrollBar* bar = edit.HScrollBar();
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_T, Qt::ControlModifier}, std::pair{Qt::Key_End, Qt::ControlModifier}}) {
    bar->setValue(0);
    Press(edit, K(key, modifiers));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(edit.CursorPosition(), 1);  // only the view moved
  }
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_O, Qt::ControlModifier}, std::pair{Qt::Key_Home, Qt::ControlModifier}}) {
    bar->setValue(bar->maximum());
    Press(edit, K(key, modifiers));
    EXPECT_EQ(bar->value(), 0);
  }
  // The last character of a row lies beyond the right edge until the cursor
  // goes there.
  Press(edit, K(Qt::Key_Tab));
  edit.SetCursorPosition(7);
  Press(edit, K(Qt::Key_Right));
  EXPECT_EQ(edit.CursorPosition(), 8);
  // The right edge of byte 8's character cell plus 5 pixels must come inside the width left of the
  // vertical bar, unless the scroll range ends first.
  const int right = Xt() + 8 * Cw() + 5;
  EXPECT_EQ(bar->value(), std::min(right - (300 - ScrollBarExtent(edit)), bar->maximum()));
}

// The keys and the typing, from a given text, cursor, part and mode.
struct KeyCase {
  const char* name;
  const char* text;
  THexEdit::TEditMode mode;
  bool hexPart;
  int position;  // CursorPosition to start from
  std::vector<Step> steps;
  const char* result;
  int cursor;  // CursorPosition afterwards
  // A selection is an anchor and a signed length in bytes: four Shift+Right presses from the high
  // nibble of byte 3 reach byte 5, giving start 3, length 2; moving back from the anchor makes the
  // length negative.
  int selStart, selLength;
};

using Steps = std::vector<Step>;

// Lets a case write Steps{...} + T("A"): the keys first, then the typing.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const auto kOver = THexEdit::EdOverMode;
const auto kInsert = THexEdit::EdInsertMode;
// Twenty bytes: two rows of eight and four on a third at the default 8 columns.
const char* const k20 = "000102030405060708090A0B0C0D0E0F10111213";
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Each case starts from a fresh, unshown edit of the default size, so no cursor, anchor, part or
// scroll carries over between cases. PlaceCursor runs in the hexadecimal part, where a new edit
// starts, and Tab afterwards moves to the character part when the case asks for it.
void RunKeyCases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    THexEdit edit;
    edit.SetText(Bytes(c.text));
    edit.SetEditMode(c.mode);
    PlaceCursor(edit, c.position);
    if (!c.hexPart) Press(edit, K(Qt::Key_Tab));
    Press(edit, c.steps);
    EXPECT_EQ(Hex(edit.Text()), Hex(Bytes(c.result)));
    EXPECT_EQ(edit.CursorPosition(), c.cursor);
    EXPECT_EQ(edit.SelectionStart(), c.selStart);
    EXPECT_EQ(edit.SelectionLength(), c.selLength);
  }
}

TEST(HexEditKeys, MoveTheCursorAndSelect) {
  // Each entry is name, hex text, mode, part, start, keys, expected bytes, cursor, selection start
  // and length. In the hexadecimal part Right goes high nibble, low nibble, next byte, so two
  // presses from byte 8 reach byte 9 on the next row. Ctrl+A selects positions 1 to 20 but leaves
  // the cursor on 6.
  RunKeyCases({
      // The typed digit shows which nibble the cursor stands on.
      {"right goes by nibbles", k20, kOver, true, 1, Steps{K(Qt::Key_Right)} + T("F"),
       "0F0102030405060708090A0B0C0D0E0F10111213", 2, 2, 0},
      {"right wraps to the next row",
       k20,
       kOver,
       true,
       8,
       {K(Qt::Key_Right), K(Qt::Key_Right)},
       k20,
       9,
       9,
       0},
      {"left wraps to the low nibble of the row above", k20, kOver, true, 9,
       Steps{K(Qt::Key_Left)} + T("F"), "000102030405060F08090A0B0C0D0E0F10111213", 9, 9, 0},
      {"left stops at the first nibble", k20, kOver, true, 1, {K(Qt::Key_Left)}, k20, 1, 1, 0},
      {"right stops at the last nibble",
       k20,
       kOver,
       true,
       20,
       {K(Qt::Key_Right), K(Qt::Key_Right), K(Qt::Key_Right)},
       k20,
       20,
       20,
       0},
      {"character part goes by bytes",
       k20,
       kOver,
       false,
       1,
       {K(Qt::Key_Right), K(Qt::Key_Right)},
       k20,
       3,
       3,
       0},
      {"down one row", k20, kOver, true, 2, {K(Qt::Key_Down)}, k20, 10, 10, 0},
      {"down past the end stops at the last byte",
       k20,
       kOver,
       true,
       15,
       {K(Qt::Key_Down)},
       k20,
       20,
       20,
       0},
      {"up one row", k20, kOver, true, 18, {K(Qt::Key_Up)}, k20, 10, 10, 0},
      {"up on the first row stays", k20, kOver, true, 4, {K(Qt::Key_Up)}, k20, 4, 4, 0},
      {"home", k20, kOver, true, 13, {K(Qt::Key_Home)}, k20, 1, 1, 0},
      {"end goes to the low nibble of the last byte", k20, kOver, true, 3,
       Steps{K(Qt::Key_End)} + T("A"), "000102030405060708090A0B0C0D0E0F1011121A00", 21, 21, 0},
      {"shift+right extends from the anchor",
       k20,
       kOver,
       true,
       3,
       {K(Qt::Key_Right, kShift), K(Qt::Key_Right, kShift), K(Qt::Key_Right, kShift),
        K(Qt::Key_Right, kShift)},
       k20,
       5,
       3,
       2},
      {"shift+left gives a negative length",
       k20,
       kOver,
       true,
       5,
       {K(Qt::Key_Left, kShift), K(Qt::Key_Left, kShift)},
       k20,
       4,
       5,
       -1},
      {"shift+down in the character part",
       k20,
       kOver,
       false,
       2,
       {K(Qt::Key_Down, kShift)},
       k20,
       10,
       2,
       8},
      {"a move without shift starts again",
       k20,
       kOver,
       false,
       2,
       {K(Qt::Key_Down, kShift), K(Qt::Key_Left)},
       k20,
       9,
       9,
       0},
      {"ctrl+shift is not shift",
       k20,
       kOver,
       false,
       2,
       {K(Qt::Key_Right, kShift | kCtrl)},
       k20,
       3,
       3,
       0},
      {"shift+end and shift+home", k20, kOver, true, 6, {K(Qt::Key_End, kShift)}, k20, 20, 6, 14},
      {"ctrl+a selects everything", k20, kOver, true, 6, {K(Qt::Key_A, kCtrl)}, k20, 6, 1, 20},
  });
}

TEST(HexEditKeys, PageKeysMoveByTheVisibleRows) {
  THexEdit edit;
  edit.SetText(Counting(200));
  // A page is the visible rows less one. Page Up keeps the column: from 8 * (page - 1) + 5 a full
  // page would pass the first row, so the cursor stops on byte 5; Page Down from byte 192 stops on
  // the last byte, 200.
  const int page = edit.ComputeMetrics().rows - 1;
  ASSERT_GT(page, 1);
  edit.SetCursorPosition(3);
  Press(edit, K(Qt::Key_PageDown));
  EXPECT_EQ(edit.CursorPosition(), 3 + 8 * page);
  Press(edit, K(Qt::Key_PageDown, Qt::ShiftModifier));
  EXPECT_EQ(edit.CursorPosition(), 3 + 16 * page);
  EXPECT_EQ(edit.SelectionStart(), 3 + 8 * page);
  EXPECT_EQ(edit.SelectionLength(), 8 * page);
  Press(edit, K(Qt::Key_PageUp));
  EXPECT_EQ(edit.CursorPosition(), 3 + 8 * page);
  edit.SetCursorPosition(8 * (page - 1) + 5);
  Press(edit, K(Qt::Key_PageUp));
  EXPECT_EQ(edit.CursorPosition(), 5);  // not past the first row
  edit.SetCursorPosition(200 - 8);
  Press(edit, K(Qt::Key_PageDown));
  EXPECT_EQ(edit.CursorPosition(), 200);  // not past the end
}

TEST(HexEditKeys, EditAndDelete) {
  // Backspace takes the byte before the cursor and steps back; Delete takes the byte under it.
  // Four Shift+Right presses from byte 2 select bytes 2 and 3; two Shift+Left presses from byte 5
  // in the character part select 3 and 4 backwards. Either way the selected bytes go and the
  // cursor lands on the first of them.
  RunKeyCases({
      {"backspace deletes the byte before",
       "0001020304",
       kOver,
       true,
       3,
       {K(Qt::Key_Backspace)},
       "00020304",
       2,
       2,
       0},
      {"backspace at the start does nothing",
       "0001020304",
       kOver,
       true,
       1,
       {K(Qt::Key_Backspace)},
       "0001020304",
       1,
       1,
       0},
      {"backspace deletes a selection",
       "0001020304",
       kOver,
       true,
       2,
       {K(Qt::Key_Right, kShift), K(Qt::Key_Right, kShift), K(Qt::Key_Right, kShift),
        K(Qt::Key_Right, kShift), K(Qt::Key_Backspace)},
       "000304",
       2,
       2,
       0},
      {"delete removes the byte under the cursor",
       "0001020304",
       kOver,
       false,
       3,
       {K(Qt::Key_Delete)},
       "00010304",
       3,
       3,
       0},
      {"delete behind the last byte does nothing", "", kInsert, false, 1,
       T("a") + Steps{K(Qt::Key_Delete)}, "61", 2, 2, 0},
      {"delete removes a backward selection",
       "0001020304",
       kOver,
       false,
       5,
       {K(Qt::Key_Left, kShift), K(Qt::Key_Left, kShift), K(Qt::Key_Delete)},
       "000104",
       3,
       3,
       0},
      {"insert toggles the mode", "0001", kOver, true, 1, Steps{K(Qt::Key_Insert)} + T("A"),
       "A00001", 1, 1, 0},
      {"tab switches to the character part", "0001", kOver, true, 1, Steps{K(Qt::Key_Tab)} + T("A"),
       "4101", 2, 2, 0},
  });
}

TEST(HexEditKeys, TypingInBothModes) {
  // In overwrite mode the first digit on an empty text makes byte 10 with the cursor on its low
  // nibble; finishing the low nibble of the last byte appends 00 and moves on. Characters that are
  // not hex digits, such as g and z, are dropped. In insert mode a high nibble inserts a byte and
  // the low nibble fills it in; with "123" on an empty text, 1 then 2 make 12 with the cursor back
  // on its high nibble, so 3 inserts 30 before it.
  RunKeyCases({
      {"overwrite: an empty text gets its first byte", "", kOver, true, 1, T("1"), "10", 1, 1, 0},
      {"overwrite: the last low nibble appends a byte", "", kOver, true, 1, T("12"), "1200", 2, 2,
       0},
      {"overwrite: digits replace nibbles", "ABCDEF", kOver, true, 1, T("12"), "12CDEF", 2, 2, 0},
      {"overwrite: lower case and other characters", "ABCDEF", kOver, true, 2, T("fgz3"), "ABF3EF",
       3, 3, 0},
      {"overwrite: a selection becomes one byte", "0011223344", kOver, true, 2,
       Steps{K(Qt::Key_Right, kShift), K(Qt::Key_Right, kShift), K(Qt::Key_Right, kShift),
             K(Qt::Key_Right, kShift)} +
           T("7"),
       "00703344", 2, 2, 0},
      {"insert: high nibble inserts a byte", "ABCD", kInsert, true, 2, T("1"), "AB10CD", 2, 2, 0},
      {"insert: low nibble completes it", "ABCD", kInsert, true, 2, T("12"), "AB12CD", 3, 3, 0},
      {"insert: on the last byte the cursor steps back", "", kInsert, true, 1, T("123"), "3012", 1,
       1, 0},
      {"insert: a backward selection becomes one byte", "0011223344", kInsert, true, 4,
       Steps{K(Qt::Key_Left, kShift), K(Qt::Key_Left, kShift), K(Qt::Key_Left, kShift)} + T("7"),
       "00703344", 2, 2, 0},
      {"characters overwrite and append", "4142", kOver, false, 1, T("xy"), "787900", 3, 3, 0},
      {"characters insert", "4142", kInsert, false, 2, T("xy"), "41787942", 4, 4, 0},
      {"characters insert at the end", "", kInsert, false, 1, T("ab"), "6162", 3, 3, 0},
      {"Latin-1 characters are bytes", "", kInsert, false, 1, T(QStringLiteral("\u00e9\u00ff")),
       "E9FF", 3, 3, 0},
      {"characters outside Latin-1 are not taken", "41", kInsert, false, 1,
       T(QStringLiteral("\u010d")), "41", 1, 1, 0},
      {"characters replace a selection", "0011223344", kInsert, false, 2,
       Steps{K(Qt::Key_Right, kShift), K(Qt::Key_Right, kShift)} + T("Z"), "005A3344", 3, 3, 0},
  });
}

TEST(HexEditKeys, TabStaysInTheControl) {
  QWidget window;
  auto* edit = new THexEdit(&window);
  auto* other = new QLineEdit(&window);
  other->move(0, 200);
  // The window must be shown and active, and the events processed, before focus is real; Tab then
  // toggles the part instead of passing focus to the line edit below.
  window.show();
  window.activateWindow();
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(edit->hasFocus());
  Press(*edit, K(Qt::Key_Tab));
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_FALSE(edit->CursorInHexPart());
  Press(*edit, K(Qt::Key_Tab));
  EXPECT_TRUE(edit->CursorInHexPart());
}

TEST_F(HexEditTest, ClipboardCarriesEveryByte) {
  const QByteArray all = Counting(256);
  edit.SetText(all);
  // The clipboard carries each byte as the character with the same Latin-1 code, 256 characters
  // with the zero byte included; pasting them into an empty edit gives the same bytes back and
  // leaves the cursor at 257, after the last.
  Press(edit, K(Qt::Key_A, Qt::ControlModifier));
  Press(edit, K(Qt::Key_C, Qt::ControlModifier));
  const QString text = QApplication::clipboard()->text();
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(text[0xE9], QChar(0x00E9));  // é
  EXPECT_EQ(text[0x41], QChar('A'));

  THexEdit other;
  Press(other, K(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(other.Text(), all);
  EXPECT_EQ(other.CursorPosition(), 257);
}

TEST_F(HexEditTest, BackwardSelectionCopiesAndCutsLikeAForwardOne) {
  const QByteArray start = Bytes("0001020304050607");
  // Both passes reuse the fixture's edit, so each first makes sure it is in the hexadecimal part
  // before Tab takes it to the character part, where Shift+arrow moves a whole byte. From byte 3
  // forwards or byte 6 backwards, three presses cover bytes 3 to 5; copy and cut take those three
  // either way and leave the cursor on byte 3.
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "backwards" : "forwards");
    edit.SetText(start);
    if (!edit.CursorInHexPart()) Press(edit, K(Qt::Key_Tab));
    Press(edit, K(Qt::Key_Tab));  // character part: one byte a key
    PlaceCursor(edit, backwards ? 6 : 3);
    const int key = backwards ? Qt::Key_Left : Qt::Key_Right;
    for (int i = 0; i < 3; ++i) Press(edit, K(key, Qt::ShiftModifier));
    EXPECT_EQ(edit.SelectionLength(), backwards ? -3 : 3);
    QApplication::clipboard()->clear();
    Press(edit, K(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QApplication::clipboard()->text().toLatin1(), Bytes("020304"));
    Press(edit, K(Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(Hex(edit.Text()), "00 01 05 06 07");
    EXPECT_EQ(edit.CursorPosition(), 3);
    EXPECT_EQ(edit.SelectionLength(), 0);
  }
}

TEST_F(HexEditTest, PasteInsertsAtTheCursorOrOverTheSelection) {
  QApplication::clipboard()->setText(QStringLiteral("AB\u00ff"));
  edit.SetText(Bytes("00010203"));
  // Pasting three characters before byte 2 pushes 01 02 03 along and leaves the cursor after the
  // pasted bytes, on 5. Four Shift+Right presses then select bytes 5 and 6, which the second paste
  // replaces. After that paste the selection is empty, so Ctrl+C has nothing to copy.
  edit.SetCursorPosition(2);
  Press(edit, K(Qt::Key_V, Qt::ControlModifier));  // inserts in overwrite mode too
  EXPECT_EQ(Hex(edit.Text()), "00 41 42 FF 01 02 03");
  EXPECT_EQ(edit.CursorPosition(), 5);
  Press(edit, K(Qt::Key_Right, Qt::ShiftModifier));
  Press(edit, K(Qt::Key_Right, Qt::ShiftModifier));
  Press(edit, K(Qt::Key_Right, Qt::ShiftModifier));
  Press(edit, K(Qt::Key_Right, Qt::ShiftModifier));
  Press(edit, K(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(Hex(edit.Text()), "00 41 42 FF 41 42 FF 03");
  // Copying nothing leaves the clipboard alone.
  Press(edit, K(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("AB\u00ff"));
}

TEST_F(HexEditTest, MousePlacesTheCursorInThePartClicked) {
  edit.SetInColumns(2);
  edit.SetColumns(4);  // 8 bytes a row, groups of two
  edit.SetText(Counting(20));
  edit.resize(Xt() + 8 * Cw() + ScrollBarExtent(edit) + 10, 150);
  // With groups of two, a row's hex cells 0 to 3 are the first group, 4 its blank and 5 to 8 the
  // second group; cell 5 is the high digit of the row's third byte, the blank counts as that byte
  // too, and cell 3 is the low digit of the second. Row 1 starts at position 9. The control is
  // widened so nothing scrolls. A click below the data lands on the last row, here byte 20.
  const int y1 = Top(1) + 5;  // inside row 1
  struct Case {
    QPoint point;
    int position;
    bool hexPart;
  } const cases[] = {
      {{Xh() + 5 * Cw() + 1, y1}, 8 + 3, true},    // first digit of the second group
      {{Xh() + 4 * Cw() + 1, y1}, 8 + 3, true},    // the gap counts as the next byte
      {{Xh() + 3 * Cw() + 1, y1}, 8 + 2, true},    // low digit
      {{Xt() + 3 * Cw() + 2, y1}, 8 + 4, false},   // fourth character
      {{Xt() + 1, 2}, 1, false},                   // top edge: row 0
      {{Xt() + 7 * Cw() + 1, Top(5)}, 20, false},  // below the data: last row, last byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    edit.SetCursorPosition(7);
    Click(edit, c.point);
    EXPECT_EQ(edit.CursorPosition(), c.position);
    EXPECT_EQ(edit.CursorInHexPart(), c.hexPart);
    EXPECT_EQ(edit.SelectionStart(), c.position);
    EXPECT_EQ(edit.SelectionLength(), 0);
  }
  // The row labels are neither part: the cursor stays.
  Click(edit, {Xh() / 2, y1});
  EXPECT_EQ(edit.CursorPosition(), 20);
  // The low nibble of a click shows in the next digit typed.
  Click(edit, {Xh() + 1 * Cw() + 1, Top(0) + 5});
  Press(edit, T("F"));
  EXPECT_EQ(static_cast<unsigned char>(edit.Text()[0]), 0x0F);
}

TEST_F(HexEditTest, DraggingWithTheLeftButtonSelects) {
  edit.SetText(Counting(20));
  edit.resize(Xt() + 8 * Cw() + ScrollBarExtent(edit) + 10, 150);
  // The press on character cell 1 anchors at byte 2; moving with the left button to cell 4 of row
  // 1, byte 13, gives length 11. A move with the right button also held is ignored. The release
  // places the cursor one cell right of the press, on byte 3, leaving a one-byte selection.
  const QPoint from(CharCell(1) + 2, Top(0) + 5);
  const QPoint to(CharCell(4) + 2, Top(1) + 5);
  SendMouse(edit, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(edit, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(edit.SelectionStart(), 2);
  EXPECT_EQ(edit.SelectionLength(), 11);
  // Moving with another button held does not select.
  SendMouse(edit, QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(edit.SelectionLength(), 11);
  SendMouse(edit, QEvent::MouseButtonRelease, from + QPoint(Cw(), 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(edit.CursorPosition(), 3);
  EXPECT_EQ(edit.SelectionLength(), 1);
}

// A drag from the blank between two bytes starts at the byte after the
// blank, as a click there does, whichever way it goes.
TEST_F(HexEditTest, ADragFromTheBlankBetweenTwoBytesStartsAtTheNextOne) {
  edit.SetText(Counting(20));  // a byte a group: its two digits, then a blank
  edit.resize(Xt() + 8 * Cw() + ScrollBarExtent(edit) + 10, 150);
  // The point is one pixel into the blank after 0-based byte j, which is position j + 1, so the
  // anchor is j + 2. From the blank after 2 dragged to 0-based byte 6, positions 4 to 6 are
  // selected; from the blank after 5 back to byte 1, positions 2 to 6, start 7, length -5.
  const auto blankAfter = [this](int j) { return QPoint(HexCell(j) + 2 * Cw() + 1, Top(0) + 5); };
  struct Case {
    int blankAfter;  // byte index
    int dragTo;      // byte index
    int start;       // position
    int length;
    const char* copied;
  } const cases[] = {
      {2, 6, 4, 3, "030405"},       // bytes 3 to 5; the cursor's byte 6 is not selected
      {5, 1, 7, -5, "0102030405"},  // backwards: bytes 1 to 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blankAfter);
    SendMouse(edit, QEvent::MouseButtonPress, blankAfter(c.blankAfter), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_EQ(edit.SelectionStart(), c.blankAfter + 2);
    EXPECT_EQ(edit.SelectionLength(), 0);
    SendMouse(edit, QEvent::MouseMove, {HexCell(c.dragTo) + 1, Top(0) + 5}, Qt::NoButton,
              Qt::LeftButton);
    EXPECT_EQ(edit.SelectionStart(), c.start);
    EXPECT_EQ(edit.SelectionLength(), c.length);
    QApplication::clipboard()->clear();
    Press(edit, K(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QApplication::clipboard()->text().toLatin1(), Bytes(c.copied));
  }
}

TEST_F(HexEditTest, ClickInTheScrolledCharacterPartHitsTheByteShown) {
  // At the default width twenty bytes overflow sideways. With the bar at its maximum each
  // character cell is drawn shift pixels further left, so the click lands on character 6 of row 1,
  // position 8 + 7.
  edit.SetText(Counting(20));
  ASSERT_TRUE(edit.HScrollBar()->isVisibleTo(&edit));
  edit.HScrollBar()->setValue(edit.HScrollBar()->maximum());
  const int shift = edit.HScrollBar()->value();
  ASSERT_GT(shift, Cw());
  Click(edit, {Xt() - shift + 6 * Cw() + 2, Top(1) + 5});
  EXPECT_EQ(edit.CursorPosition(), 8 + 7);
  EXPECT_FALSE(edit.CursorInHexPart());
}

TEST_F(HexEditTest, PaintsSelectionCursorAndParts) {
  edit.resize(Xt() + 8 * Cw() + ScrollBarExtent(edit) + 10, 150);
  edit.SetText(Counting(20));
  // PlaceCursor on byte 3 and four Shift+Right presses select bytes 3 and 4, so HexCell(2) and
  // HexCell(3) are the selected cells and HexCell(4) the cursor's.
  PlaceCursor(edit, 3);
  for (int i = 0; i < 4; ++i) Press(edit, K(Qt::Key_Right, Qt::ShiftModifier));
  // Bytes 3 and 4 (1-based) are selected; the cursor is on byte 5.
  QImage image = Render(edit);
  EXPECT_EQ(Background(image, HexCell(0), 0), kWhite.name());
  EXPECT_EQ(Background(image, HexCell(2), 0), kNavy.name());
  EXPECT_EQ(Background(image, HexCell(3), 0), kNavy.name());
  EXPECT_EQ(Background(image, HexCell(4), 0), kYellow.name());  // overwrite cursor
  EXPECT_EQ(Background(image, CharCell(2), 0), kNavy.name());
  EXPECT_EQ(Background(image, CharCell(4), 0), kWhite.name());  // cursor not in this part
  // Selected digits are written in SelectTextCol.
  int light = 0;  // smoothed glyphs: white mixed into the navy
  // Navy has no red, so pixels in the first selected cell whose red exceeds 100 are the light
  // selected digits blended into it.
  for (int y = Top(0) + 2; y < Top(0) + Lh(); ++y)
    for (int x = HexCell(2) + 1; x < HexCell(2) + 2 * Cw() - 1; ++x)
      if (QColor(image.pixel(x, y)).red() > 100) ++light;
  EXPECT_GT(light, 3);
  // The gap between two selected bytes is not highlighted.
  EXPECT_EQ(Background(image, HexCell(3) - Cw() + 2, 0), kWhite.name());
  // The cursor line at the bottom of the high nibble's cell.
  const int bottom = Top(0) + QFontMetrics(edit.font()).height() - 1;
  EXPECT_EQ(At(image, HexCell(4) + Cw() / 2, bottom), kRed.name());
  EXPECT_NE(At(image, HexCell(4) + Cw() + Cw() / 2, bottom), kRed.name());
  // Row labels in OfsetColor and nothing else in it.
  EXPECT_GT(CountColour(image, QRect(0, Top(0), Xh(), Lh()), QColor(0, 0, 255)), 10);
  // OfsetColor is (0,0,255), distinct from the navy selection, so none of it may appear right of
  // the labels in the top three rows.
  EXPECT_EQ(CountColour(image, QRect(Xh(), 0, edit.width() - Xh(), Top(3)), QColor(0, 0, 255)), 0);

  // Insert mode: no cursor background; the line stays.
  edit.SetEditMode(THexEdit::EdInsertMode);
  image = Render(edit);
  EXPECT_EQ(Background(image, HexCell(4), 0), kWhite.name());
  EXPECT_EQ(At(image, HexCell(4) + Cw() / 2, bottom), kRed.name());

  // In the character part the cursor underlines the character.
  edit.SetEditMode(THexEdit::EdOverMode);
  Press(edit, K(Qt::Key_Tab));
  image = Render(edit);
  EXPECT_EQ(Background(image, CharCell(4), 0), kYellow.name());
  EXPECT_EQ(Background(image, HexCell(4), 0), kWhite.name());
  EXPECT_EQ(At(image, CharCell(4) + Cw() / 2, bottom), kRed.name());
}

// The picture of `text` written at (x, y) in the edit's font on `back`.
QImage ExpectedCell(const THexEdit& edit, const QString& text, const QColor& fore,
                    const QColor& back) {
  // One cell per character wide and one font line tall, with the baseline at the ascent, so it
  // matches a cell cut from a row's text top.
  const QFontMetrics metrics(edit.font());
  const int cw = metrics.horizontalAdvance(QLatin1Char('m'));
  QImage image(int(text.size()) * cw, metrics.height(), QImage::Format_RGB32);
  image.fill(back);
  QPainter painter(&image);
  painter.setFont(edit.font());
  painter.setPen(fore);
  painter.drawText(0, metrics.ascent(), text);
  return image;
}

TEST_F(HexEditTest, RowLabelsCountBytesOfTheFirstVisibleRow) {
  edit.SetInColumns(2);
  edit.SetColumns(8);
  edit.SetText(Counting(200));
  const int pointSize = edit.font().pointSize();
  auto label = [&](const QImage& image, int row) {
    // With 8 groups of 2 each row holds 16 bytes and is labelled with its first offset in hex: row
    // 2 starts at 32, shown 00020, and after scrolling 5 rows the top row starts at 80, shown
    // 00050. The crop starts half the point size in from the left.
    return image.copy(pointSize / 2, Top(row), 6 * Cw(), QFontMetrics(edit.font()).height());
  };
  QImage image = Render(edit);
  EXPECT_EQ(label(image, 0), ExpectedCell(edit, "00000:", edit.OfsetColor(), kWhite));
  EXPECT_EQ(label(image, 1), ExpectedCell(edit, "00010:", edit.OfsetColor(), kWhite));
  EXPECT_EQ(label(image, 2), ExpectedCell(edit, "00020:", edit.OfsetColor(), kWhite));
  edit.VScrollBar()->setValue(5);
  image = Render(edit);
  EXPECT_EQ(label(image, 0), ExpectedCell(edit, "00050:", edit.OfsetColor(), kWhite));
}

TEST_F(HexEditTest, BytesWithoutAGlyphShowTheNullCharacter) {
  edit.resize(Xt() + 8 * Cw() + ScrollBarExtent(edit) + 10, 150);
  edit.SetText(Bytes("012E2AAD41"));
  // The cursor goes to the last byte, away from the first four cells, and stays in the hexadecimal
  // part; the plain "A" expected in cell 4 shows the character cells then carry no cursor marks.
  edit.SetCursorPosition(5);
  auto cell = [&](int j) {
    return Render(edit).copy(CharCell(j), Top(0), Cw(), QFontMetrics(edit.font()).height());
  };
  // Bytes without a visible glyph are drawn as NullChar, so cell 0 matches cell 1; after
  // SetNullChar('*') cell 0 matches cell 2 instead.
  EXPECT_EQ(cell(0), cell(1));  // 01 shows "."
  EXPECT_NE(cell(0), cell(2));  // "*"
  EXPECT_EQ(cell(0), cell(3));  // soft hyphen, no visible glyph
  EXPECT_EQ(cell(1), ExpectedCell(edit, ".", edit.TextColor(), kWhite));
  edit.SetNullChar('*');
  EXPECT_EQ(cell(0), cell(2));
  EXPECT_EQ(cell(4), ExpectedCell(edit, "A", edit.TextColor(), kWhite));
}

TEST_F(HexEditTest, WithoutAutoClearBlanksArePaintedInsteadOfClearing) {
  edit.resize(Xt() + 8 * Cw() + ScrollBarExtent(edit) + 10, 150);
  // Without AutoClear the control paints its blanks instead of clearing the whole area first.
  // PlaceCursor on 2 and four Shift+Right presses select bytes 2 and 3, 0-based 1 and 2;
  // HexCell(j) - Cw + 2 lies inside the blank before 0-based byte j, so j = 2 is the blank between
  // the two selected bytes. Row 1 holds only bytes 9 to 11, so its 0-based byte 5 is missing.
  edit.SetAutoClear(false);
  edit.SetText(Counting(11));
  PlaceCursor(edit, 2);
  for (int i = 0; i < 4; ++i) Press(edit, K(Qt::Key_Right, Qt::ShiftModifier));
  Press(edit, K(Qt::Key_Tab));  // keep the overwrite cursor out of the hexadecimal part
  const QImage image = Render(edit);
  // Bytes 2 and 3 are selected: the gap after byte 2 is highlighted, the one
  // after the last selected byte is not.
  EXPECT_EQ(Background(image, HexCell(2) - Cw() + 2, 0), kNavy.name());
  EXPECT_EQ(Background(image, HexCell(3) - Cw() + 2, 0), kWhite.name());
  EXPECT_EQ(Background(image, HexCell(5) - Cw() + 2, 0), kWhite.name());
  // Missing bytes of the last row are painted as blanks; the character part
  // is not.
  EXPECT_EQ(Background(image, HexCell(5), 1), kWhite.name());
  // (Below the first row's cells, which a tall font lets reach into it.)
  EXPECT_EQ(At(image, CharCell(5) + 1, Top(2) - 1), kBackdrop.name());
  // Below the last data row the area is cleared.
  EXPECT_EQ(At(image, CharCell(6), Top(2) + 2), kWhite.name());
  // Beside the labels nothing is cleared.
  EXPECT_EQ(At(image, edit.width() - ScrollBarExtent(edit) - 3, Top(0) + 2), kBackdrop.name());

  edit.SetAutoClear(true);
  const QImage cleared = Render(edit);
  EXPECT_EQ(Background(cleared, HexCell(2) - Cw() + 2, 0), kWhite.name());
  EXPECT_EQ(At(cleared, edit.width() - ScrollBarExtent(edit) - 3, Top(0) + 2), kWhite.name());
}

// --- THexLine ---------------------------------------------------------------

class HexLineTest : public ::testing::Test {
 protected:
  // The bytes include one above 127 and one the character edit shows as ".".
  void SetUp() override { line.SetText(Bytes("41FF0142")); }

  QLineEdit* hex() { return line.findChild<QLineEdit*>("HexEdit"); }
  QLineEdit* chars() { return line.findChild<QLineEdit*>("TextEdit"); }

  THexLine line;
};

TEST_F(HexLineTest, ShowsTheBytesTwice) {
  ASSERT_NE(hex(), nullptr);
  ASSERT_NE(chars(), nullptr);
  // The hex edit writes each byte as two digits and a blank, the last blank included, so byte k's
  // digits are at 3k and 3k + 1 and its blank at 3k + 2; the carets and selections below follow
  // that layout.
  EXPECT_EQ(hex()->text(), QStringLiteral("41 FF 01 42 "));
  EXPECT_EQ(chars()->text(), QStringLiteral("A\u00ff.B"));
  EXPECT_EQ(line.width(), 200);
  EXPECT_EQ(line.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(hex()->palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_EQ(chars()->palette().color(QPalette::Text), QColor(128, 0, 128));
  // Labels and edits stacked: Hex, its edit, Text, its edit, 30 spare.
  const QLabel* hexLabel = line.findChild<QLabel*>("HexLabel");
  const QLabel* textLabel = line.findChild<QLabel*>("TextLabel");
  ASSERT_NE(hexLabel, nullptr);
  ASSERT_NE(textLabel, nullptr);
  EXPECT_EQ(hexLabel->text(), QStringLiteral("Hex"));
  EXPECT_EQ(hex()->y(), hexLabel->geometry().bottom() + 1 + 10);
  EXPECT_EQ(textLabel->y(), hex()->geometry().bottom() + 1 + 10);
  EXPECT_EQ(chars()->y(), textLabel->geometry().bottom() + 1 + 5);
  EXPECT_EQ(line.contentsRect().bottom() + 1, chars()->geometry().bottom() + 1 + 30);
  EXPECT_EQ(hex()->width(), 195);
}

TEST_F(HexLineTest, WidthAndResizeSetTheEdits) {
  // SetWidth(300) leaves the edits 20 narrower than the control, while a resize to 250 leaves them
  // 5 narrower, as with the default 200 and 195.
  line.SetWidth(300);
  line.show();
  EXPECT_EQ(line.width(), 300);
  EXPECT_EQ(hex()->width(), 280);
  EXPECT_EQ(chars()->width(), 280);
  line.resize(250, line.height());
  EXPECT_EQ(hex()->width(), 245);
  EXPECT_EQ(chars()->width(), 245);
}

TEST_F(HexLineTest, HexDigitsInsertAndCompleteBytes) {
  // Caret 3 is before FF's digits: typing 1 inserts byte 10 with the caret between its digits, and
  // c then completes it as 1C while x is dropped. Selecting 6 characters from 3 covers "1C FF ",
  // both bytes, which one digit replaces.
  hex()->setCursorPosition(3);  // before FF
  Press(*hex(), T("1"));
  EXPECT_EQ(Hex(line.Text()), "41 10 FF 01 42");
  EXPECT_EQ(hex()->cursorPosition(), 4);
  Press(*hex(), T("cx"));  // completes the byte; x is not taken
  EXPECT_EQ(Hex(line.Text()), "41 1C FF 01 42");
  EXPECT_EQ(chars()->text(), QStringLiteral("A.\u00ff.B"));
  // Over a selection.
  hex()->setSelection(3, 6);
  Press(*hex(), T("7"));
  EXPECT_EQ(Hex(line.Text()), "41 70 01 42");
}

TEST_F(HexLineTest, CharactersInsertAtTheCaret) {
  // Caret 1 is after A; the two typed characters become bytes 78 and E9 and leave the caret after
  // them, at 3.
  chars()->setCursorPosition(1);
  Press(*chars(), T(QStringLiteral("x\u00e9")));
  EXPECT_EQ(Hex(line.Text()), "41 78 E9 FF 01 42");
  EXPECT_EQ(chars()->cursorPosition(), 3);
  chars()->setSelection(0, 2);
  Press(*chars(), T("Z"));
  EXPECT_EQ(Hex(line.Text()), "5A E9 FF 01 42");
}

TEST_F(HexLineTest, BackspaceAndDeleteRemoveBytes) {
  struct Case {
    bool inHex;
    int caret;
    int selLength;  // characters of the edit selected from the caret
    int key;
    const char* result;
  } const cases[] = {
      {false, 2, 0, Qt::Key_Backspace, "41 01 42"}, {false, 0, 0, Qt::Key_Backspace, "41 FF 01 42"},
      {false, 2, 0, Qt::Key_Delete, "41 FF 42"},    {false, 1, 2, Qt::Key_Delete, "41 42"},
      {true, 6, 0, Qt::Key_Backspace, "41 01 42"},  {true, 3, 2, Qt::Key_Backspace, "41 01 42"},
      {true, 3, 4, Qt::Key_Backspace, "41 42"},  // a byte counts when one digit is selected
      {true, 3, 6, Qt::Key_Delete, "41 42"},
  };
  // Character-edit carets count bytes; hex-edit carets count text, 3 per byte, so hex caret 6 is
  // before 01 and Backspace there takes FF. A hex selection removes each byte with at least one
  // digit in it: 4 characters from 3 cover "FF 0" and take FF and 01.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.inHex << " " << c.caret << " " << c.key);
    line.SetText(Bytes("41FF0142"));
    QLineEdit* edit = c.inHex ? hex() : chars();
    if (c.selLength > 0)
      edit->setSelection(c.caret, c.selLength);
    else
      edit->setCursorPosition(c.caret);
    Press(*edit, K(c.key));
    EXPECT_EQ(Hex(line.Text()), c.result);
  }
}

TEST_F(HexLineTest, ClipboardKeysCarryBytes) {
  // Characters 1 and 2 are copied as Latin-1 text, FF then 01; after the cut, Ctrl+V at hex caret
  // 6, after "41 42 ", appends them. Shift+Insert afterwards changes neither the bytes nor the hex
  // text.
  chars()->setSelection(1, 2);
  Press(*chars(), K(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\u00ff\x01"));
  Press(*chars(), K(Qt::Key_X, Qt::ControlModifier));
  EXPECT_EQ(Hex(line.Text()), "41 42");
  hex()->setCursorPosition(6);
  Press(*hex(), K(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(Hex(line.Text()), "41 42 FF 01");
  // Other ways of editing the text directly change no byte.
  hex()->setCursorPosition(0);
  Press(*hex(), K(Qt::Key_Insert, Qt::ShiftModifier));
  EXPECT_EQ(Hex(line.Text()), "41 42 FF 01");
  EXPECT_EQ(hex()->text(), QStringLiteral("41 42 FF 01 "));
}

// In a program whose text fields keep one line, a line break is still two bytes.
TEST(HexLineOnAWindow, PastesALineBreakAsItsBytes) {
  // With KeepEveryLineEditOneLine in effect, pasting CR LF at character caret 1 must still insert
  // both bytes after 41.
  platform::KeepEveryLineEditOneLine();
  QWidget window;
  auto* line = new THexLine(&window);
  line->SetText(Bytes("4142"));
  window.show();
  QApplication::clipboard()->setText(QStringLiteral("\r\n"));
  line->TextEdit()->setCursorPosition(1);
  Press(*line->TextEdit(), K(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(Hex(line->Text()), "41 0D 0A 42");
}

// The blank after a byte's digits is no part of that byte: a selection that
// starts there starts with the next byte.
TEST_F(HexLineTest, ASelectionFromTheBlankAfterAByteStartsAtTheNextOne) {
  // In "41 FF 01 42 ", 2 is the blank after 41 and 5 the blank after FF; a negative length makes
  // setSelection run backwards, leaving the caret at start + length.
  struct Case {
    int start;
    int length;  // negative: selected backwards, the caret at the blank
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* result;
    const char* copied;  // the clipboard after the key, as hex; null: not set by it
  } const cases[] = {
      // " FF " after 41: FF only.
      {2, 4, Qt::Key_Delete, Qt::NoModifier, "41 01 42", nullptr},
      {2, 4, Qt::Key_Backspace, Qt::NoModifier, "41 01 42", nullptr},
      {2, 4, Qt::Key_X, Qt::ControlModifier, "41 01 42", "FF"},
      {2, 4, Qt::Key_C, Qt::ControlModifier, "41 FF 01 42", "FF"},
      // " 01 4" after FF: 01 and 42, the second by one of its digits.
      {5, 5, Qt::Key_Delete, Qt::NoModifier, "41 FF", nullptr},
      {10, -5, Qt::Key_Delete, Qt::NoModifier, "41 FF", nullptr},
      {10, -5, Qt::Key_X, Qt::ControlModifier, "41 FF", "01 42"},
      {5, 5, Qt::Key_C, Qt::ControlModifier, "41 FF 01 42", "01 42"},
  };
  // The clipboard is set to this marker before each key, so a key that copies nothing leaves it
  // unchanged and the expected text is the marker.
  const QByteArray untouched("nic");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.length << " " << c.key);
    line.SetText(Bytes("41FF0142"));
    QApplication::clipboard()->setText(QString::fromLatin1(untouched));
    hex()->setSelection(c.start, c.length);
    Press(*hex(), K(c.key, c.modifiers));
    EXPECT_EQ(Hex(line.Text()), c.result);
    const std::string clipboard = c.copied ? c.copied : Hex(untouched);
    EXPECT_EQ(Hex(QApplication::clipboard()->text().toLatin1()), clipboard);
  }
}

TEST_F(HexLineTest, TheOtherEditFollowsCaretAndSelection) {
  // The hex edit's selection is checked after a key event on the character edit and processEvents.
  // Characters 1 and 2 map to hex text from 3, "FF 01 ", 6 characters. Right from hex caret 9 goes
  // to 10, between 42's digits, and the character caret follows at 10 / 3 = 3 with no selection.
  chars()->setSelection(1, 2);
  Press(*chars(), K(Qt::Key_Shift));
  QApplication::processEvents();
  EXPECT_EQ(hex()->selectionStart(), 3);
  EXPECT_EQ(hex()->selectedText().size(), 6);
  hex()->setCursorPosition(9);
  Press(*hex(), K(Qt::Key_Right));
  QApplication::processEvents();
  EXPECT_FALSE(chars()->hasSelectedText());
  EXPECT_EQ(chars()->cursorPosition(), hex()->cursorPosition() / 3);
}

}  // namespace
