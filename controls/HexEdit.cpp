/*
 * Two byte editors. THexEdit paints rows of an offset label, the bytes in hexadecimal split into
 * groups of inColumns_, and the same bytes as characters. Its cursor is a row plus a nibble within
 * that row, and its selection is a 1-based start with a signed length. Keys, typed text and the
 * mouse change text_ or the cursor, then AfterEdit, UpdateScrollBars and KeepCursorVisible bring
 * the scroll bars in line; paintEvent reads their values as offsets. THexLine mirrors its bytes
 * into two QLineEdits, three characters per byte in the hex one. An event filter turns key presses
 * into byte edits followed by a rebuild of both edits, and copies caret and selection across after
 * key and mouse releases. Clipboard transfers carry bytes as Latin-1 text.
 */
#include "controls/HexEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "controls/Fonts.h"
#include "platform/OneLineEdits.h"

namespace {

QFont CourierNew(int pointSize) {
  QFont font = CourierNewFont();
  // A size of 0 or less keeps the font's own size.
  if (pointSize > 0) font.setPointSize(pointSize);
  return font;
}

int HexDigitValue(QChar ch) {
  const char16_t c = ch.unicode();
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // -1 marks a character that is not a hex digit; callers test for it.
  return -1;
}

// Characters above 255 have no byte; they are not taken.
bool IsLatin1(QChar ch) {
  return ch.unicode() <= 0xFF;
}

void CopyBytes(const QByteArray& bytes) {
  // An empty selection leaves the clipboard as it was. Bytes map one-to-one onto Latin-1 code
  // points, so ClipboardBytes reads them back unchanged.
  if (bytes.isEmpty()) return;
  QApplication::clipboard()->setText(QString::fromLatin1(bytes));
}

QByteArray ClipboardBytes() {
  return QApplication::clipboard()->text().toLatin1();
}

QString HexByte(unsigned char byte) {
  // Two upper-case digits, zero-padded: 10 becomes "0A".
  return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// ---------------------------------------------------------------------------
// THexEdit

THexEdit::THexEdit(QWidget* parent) : QWidget(parent) {
  // The scroll bars are children that UpdateScrollBars places over the widget's own area. Paint
  // reads their values, so any change repaints.
  hScrollBar_ = new QScrollBar(Qt::Horizontal, this);
  hScrollBar_->setObjectName(QStringLiteral("HScrollBar"));
  hScrollBar_->setSingleStep(10);
  hScrollBar_->setPageStep(100);
  vScrollBar_ = new QScrollBar(Qt::Vertical, this);
  vScrollBar_->setObjectName(QStringLiteral("VScrollBar"));
  for (QScrollBar* bar : {hScrollBar_, vScrollBar_}) {
    bar->setRange(0, 0);
    // The bars take no focus, so keys keep reaching the editor.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setCursor(Qt::ArrowCursor);
    connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
  }
  setFont(CourierNew(12));
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  // What the paint does not reach keeps the previous picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(0, 0, 300, 150);
  // Run after setGeometry so the bars' ranges and places match the starting size.
  UpdateScrollBars();
}

void THexEdit::SetText(const QByteArray& value) {
  // Cursor and selection are kept as they are, even if they now lie past the end.
  text_ = value;
  UpdateScrollBars();
  update();
}

void THexEdit::SetRowLayout(int columns, int inColumns) {
  // The cursor stays on its byte.
  const int byte = CursorByte();
  // At least 1, since both counts are divisors in layout and hit-testing.
  columns_ = std::max(columns, 1);
  inColumns_ = std::max(inColumns, 1);
  // Rebuilt from the byte, keeping the high or low nibble. If BytesPerRow() goes from 16 to 8,
  // byte 20 (nibble 40) moves from row 1, nibble 8 to row 2, nibble 8.
  SetCursorNibbleIndex(2 * byte + (cursorNibble_ & 1));
  UpdateScrollBars();
  update();
}

void THexEdit::SetColumns(int value) {
  SetRowLayout(value, inColumns_);
}

void THexEdit::SetInColumns(int value) {
  SetRowLayout(columns_, value);
}

void THexEdit::SetOfsetColor(const QColor& value) {
  ofsetColor_ = value;
  update();
}

void THexEdit::SetNumColor(const QColor& value) {
  numColor_ = value;
  update();
}

void THexEdit::SetTextColor(const QColor& value) {
  textColor_ = value;
  update();
}

void THexEdit::SetCursorIColor(const QColor& value) {
  cursorIColor_ = value;
  update();
}

void THexEdit::SetCursorOColor(const QColor& value) {
  cursorOColor_ = value;
  update();
}

void THexEdit::SetSelectBkCol(const QColor& value) {
  selectBkCol_ = value;
  update();
}

void THexEdit::SetSelectTextCol(const QColor& value) {
  selectTextCol_ = value;
  update();
}

void THexEdit::SetEditMode(TEditMode value) {
  editMode_ = value;
  // Clearing fullRepaint_ makes the next paint skip the background fill; paintEvent sets it again
  // when done.
  fullRepaint_ = false;
  update();
}

void THexEdit::SetNullChar(QChar value) {
  nullChar_ = value;
  // Same as SetEditMode: the next paint skips the background fill.
  fullRepaint_ = false;
  update();
}

void THexEdit::SetAutoClear(bool value) {
  autoClear_ = value;
  update();
}

void THexEdit::SetColor(const QColor& value) {
  color_ = value;
  update();
}

int THexEdit::CursorPosition() const {
  // The position is 1-based; CursorByte() is 0-based.
  return CursorByte() + 1;
}

void THexEdit::SetCursorPosition(int value) {
  // Below the first byte the row and nibble would turn negative.
  const int index = std::max(value, 1) - 1;
  // Neither clamped to Length() nor scrolled into view.
  cursorRow_ = index / BytesPerRow();
  cursorNibble_ = (index % BytesPerRow()) * 2;
  update();
}

// Layout in pixels. cw is the width of 'm', at least 1 because it is a divisor. xh is the width of
// an offset label, where the hex part starts. Each group takes 2*inColumns_ cells plus a
// separator, and one more cell follows, so xt, where the characters start, is xh plus (9*4+1) = 37
// cells for 4 groups of 4. fontHeight holds the negated pixel size, so lh = pixel size + 2.
THexEdit::Metrics THexEdit::ComputeMetrics() const {
  const QFontMetrics metrics(font());
  Metrics m{};
  m.cw = std::max(metrics.horizontalAdvance(QLatin1Char('m')), 1);
  m.xh = metrics.horizontalAdvance(QStringLiteral("00000:EE"));
  m.xt = ((inColumns_ * 2 + 1) * columns_ + 1) * m.cw + m.xh;
  m.fontHeight = -QFontInfo(font()).pixelSize();
  m.lh = 2 - m.fontHeight;
  const int barHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // Whole lines above the horizontal bar. A 150-pixel widget with a 16-pixel font and a 16-pixel
  // bar gets (150 - 4 - 16 - 1) / 18 = 7.
  m.rows = (height() + m.fontHeight / 4 - barHeight - 1) / m.lh;
  return m;
}

int THexEdit::RowTop(int row) const {
  const Metrics m = ComputeMetrics();
  // Rows start a quarter of the font's pixel size down, since fontHeight is negative; paintEvent
  // places rows the same way.
  return m.lh * row - m.fontHeight / 4;
}

void THexEdit::SetCursorNibbleIndex(int absoluteNibble) {
  const int rowNibbles = 2 * BytesPerRow();
  // Negative positions clamp to 0; there is no upper bound here.
  absoluteNibble = std::max(absoluteNibble, 0);
  cursorRow_ = absoluteNibble / rowNibbles;
  cursorNibble_ = absoluteNibble % rowNibbles;
}

int THexEdit::SelFirst() const {
  // Turns the 1-based start and signed length into a 0-based first byte. Start 5 with length -3
  // gives min(5,2) - 1 = 1, and SelEnd gives max(5,2) - 1 = 4, so bytes 1..3.
  return std::clamp(std::min(selStart_, selStart_ + selLength_) - 1, 0, Length());
}

int THexEdit::SelEnd() const {
  return std::clamp(std::max(selStart_, selStart_ + selLength_) - 1, 0, Length());
}

bool THexEdit::IsSelected(int index) const {
  // Half-open: SelEnd() itself is not selected.
  return selLength_ != 0 && index >= SelFirst() && index < SelEnd();
}

void THexEdit::ClearSelectionAtCursor() {
  // The anchor becomes the byte under the cursor, stored 1-based.
  selStart_ = CursorByte() + 1;
  selLength_ = 0;
}

void THexEdit::ExtendSelectionToCursor() {
  // Signed: extending toward the front makes the length negative.
  selLength_ = CursorByte() + 1 - selStart_;
}

void THexEdit::MoveCursor(int absoluteNibble, bool extend) {
  SetCursorNibbleIndex(absoluteNibble);
  if (extend)
    ExtendSelectionToCursor();
  else
    ClearSelectionAtCursor();
  // Scrolling happens before the repaint so the new cursor is drawn in view.
  KeepCursorVisible();
  update();
}

void THexEdit::UpdateScrollBars() {
  const Metrics m = ComputeMetrics();
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // d is how far the content (xt, plus one cw per byte, plus a bar's width) overruns the widget.
  // The range adds 5 pixels of slack, and the bar shows only while something overruns.
  const int d = std::max(0, m.cw * BytesPerRow() + m.xt + extent - width());
  hScrollBar_->setRange(0, d + 5);
  hScrollBar_->setPageStep(d / 10);
  hScrollBar_->setVisible(d > 0);
  const int rows = m.rows;
  // Counts Length()/BytesPerRow() + 1 rows: 32 bytes at 16 per row count 3. Only rows beyond the
  // visible ones can be scrolled to.
  const int vMax = std::max(0, Length() / BytesPerRow() + 1 - rows);
  vScrollBar_->setRange(0, vMax);
  vScrollBar_->setPageStep(std::max(rows, 0));
  vScrollBar_->setVisible(vMax > 0);

  // The horizontal bar runs along the whole bottom, the vertical one along
  // the right above it.
  const bool hShown = d > 0;
  hScrollBar_->setGeometry(0, height() - extent, width(), extent);
  vScrollBar_->setGeometry(width() - extent, 0, extent, height() - (hShown ? extent : 0));
}

void THexEdit::KeepCursorVisible() {
  const Metrics m = ComputeMetrics();
  // Scrolls the fewest rows that bring the cursor row within the m.rows visible.
  int top = vScrollBar_->value();
  if (cursorRow_ < top)
    top = cursorRow_;
  else if (cursorRow_ > top + m.rows - 1)
    top = cursorRow_ - m.rows + 1;
  vScrollBar_->setValue(top);

  // With no horizontal bar the view is pinned at 0.
  if (!hScrollBar_->isVisibleTo(this)) {
    hScrollBar_->setValue(0);
    return;
  }
  const int byteInRow = cursorNibble_ / 2;
  int left, right;
  // In the hex part the cursor's whole group is kept in view; in the character part its single
  // cell is.
  if (inHex_) {
    const int group = byteInRow / inColumns_;
    left = m.xh + group * (2 * inColumns_ + 1) * m.cw;
    right = left + 2 * inColumns_ * m.cw;
  } else {
    left = m.xt + byteInRow * m.cw;
    right = left + m.cw;
  }
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int visible = width() - extent;
  int position = hScrollBar_->value();
  if (right + 5 > position + visible) position = right + 5 - visible;
  // Keeps a 5-pixel margin. The left test runs last, so when the cell cannot fit, its left edge
  // wins.
  if (left - 5 < position) position = left - 5;
  hScrollBar_->setValue(std::max(position, 0));
}

void THexEdit::AfterEdit() {
  // Ranges first: the scroll bars clamp values to their range, so KeepCursorVisible needs the new
  // ranges in place.
  UpdateScrollBars();
  KeepCursorVisible();
  update();
}

void THexEdit::resizeEvent(QResizeEvent*) {
  UpdateScrollBars();
  update();
}

void THexEdit::changeEvent(QEvent* event) {
  // Font and style changes alter the metrics the scroll ranges are based on.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    UpdateScrollBars();
    update();
  }
  QWidget::changeEvent(event);
}

bool THexEdit::focusNextPrevChild(bool) {
  // Returning false means Tab is not used to move focus and reaches keyPressEvent, where it
  // switches between the hex and character parts.
  return false;
}

// --- keyboard --------------------------------------------------------------

bool THexEdit::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  // Exact matches: Ctrl+Shift counts as neither, so those keys move without selecting.
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool shift = modifiers == Qt::ShiftModifier;
  const int rowNibbles = 2 * BytesPerRow();
  const int here = CursorNibbleIndex();
  // With no bytes, last is 0, the first nibble.
  const int last = Length() > 0 ? 2 * Length() - 1 : 0;  // low nibble of the last byte
  // Arrows step one nibble in the hex part and a whole byte (two nibbles) in the character part.
  const int step = inHex_ ? 1 : 2;
  const int page = std::max(ComputeMetrics().rows - 1, 0);
  // Not before the first nibble; not past the last byte.
  auto back = [&](int nibbles) {
    // A step that would pass the first nibble does not move; forward clamps to last but does not
    // pull back a cursor already past it.
    MoveCursor(here - nibbles >= 0 ? here - nibbles : here, shift);
    return true;
  };
  auto forward = [&](int nibbles) {
    MoveCursor(std::min(here + nibbles, std::max(here, last)), shift);
    return true;
  };

  switch (key) {
    case Qt::Key_Backspace:
      if (selLength_ != 0) {
        DeleteSelection();
      } else {
        const int byte = CursorByte();
        // Needs a byte before the cursor; at byte 0, or past the end, Backspace does nothing.
        if (byte > 0 && byte - 1 < Length()) {
          text_.remove(byte - 1, 1);
          // Two nibbles back keeps the cursor on the same nibble of the previous byte.
          SetCursorNibbleIndex(here - 2);
          ClearSelectionAtCursor();
          AfterEdit();
        }
      }
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab and Shift+Tab only switch which part the cursor and typing address.
      inHex_ = !inHex_;
      KeepCursorVisible();
      update();
      return true;
    case Qt::Key_PageUp:
      // Page moves keep the column; Page Down stops at the last nibble.
      MoveCursor(std::max(cursorRow_ - page, 0) * rowNibbles + cursorNibble_, shift);
      return true;
    case Qt::Key_PageDown:
      MoveCursor(std::min((cursorRow_ + page) * rowNibbles + cursorNibble_, std::max(here, last)),
                 shift);
      return true;
    case Qt::Key_Home:
      // Ctrl+Home and Ctrl+End only scroll horizontally; the cursor stays.
      if (ctrl)
        hScrollBar_->setValue(0);
      else
        MoveCursor(0, shift);
      return true;
    case Qt::Key_End:
      if (ctrl)
        hScrollBar_->setValue(hScrollBar_->maximum());
      else
        MoveCursor(last, shift);
      return true;
    case Qt::Key_Left:
      return back(step);
    case Qt::Key_Right:
      return forward(step);
    case Qt::Key_Up:
      return back(rowNibbles);
    case Qt::Key_Down:
      return forward(rowNibbles);
    case Qt::Key_Insert:
      // Insert toggles between inserting and overwriting.
      SetEditMode(editMode_ == EdInsertMode ? EdOverMode : EdInsertMode);
      return true;
    case Qt::Key_Delete:
      if (selLength_ != 0) {
        DeleteSelection();
      } else if (CursorByte() < Length()) {
        text_.remove(CursorByte(), 1);
        ClearSelectionAtCursor();
        AfterEdit();
      }
      return true;
    default:
      break;
  }
  // The rest are plain Ctrl shortcuts; anything else goes back to keyPressEvent as typing.
  if (!ctrl) return false;
  switch (key) {
    case Qt::Key_A:
      // Select all, with the 1-based start.
      selStart_ = 1;
      selLength_ = Length();
      update();
      return true;
    case Qt::Key_C:
      CopySelection();
      return true;
    case Qt::Key_X:
      // With nothing selected, cut neither copies nor deletes.
      CopySelection();
      DeleteSelection();
      return true;
    case Qt::Key_V:
      Paste();
      return true;
    case Qt::Key_O:
      // Ctrl+O and Ctrl+T scroll to the left and right ends.
      hScrollBar_->setValue(0);
      return true;
    case Qt::Key_T:
      hScrollBar_->setValue(hScrollBar_->maximum());
      return true;
    default:
      return false;
  }
}

void THexEdit::keyPressEvent(QKeyEvent* event) {
  // Without the keypad flag, keypad digits and arrows match the same cases as the main keys.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (HandleKey(event->key(), modifiers)) {
    event->accept();
    return;
  }
  const QString typed = event->text();
  // Keys with Ctrl, Alt or Meta, or with no text, go to the base class unhandled.
  if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || typed.isEmpty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Every character of the event is typed in turn; in the hex part anything that is not a hex
  // digit is dropped.
  for (const QChar ch : typed) {
    if (inHex_) {
      const int digit = HexDigitValue(ch);
      if (digit >= 0) TypeHexDigit(digit);
    } else {
      TypeCharacter(ch);
    }
  }
  event->accept();
}

void THexEdit::TypeHexDigit(int digit) {
  // A selection is replaced by one byte holding the digit in its high nibble, with the cursor on
  // its low nibble.
  if (selLength_ != 0) {
    const int first = SelFirst();
    text_.remove(first, SelEnd() - first);
    text_.insert(first, char(digit << 4));
    SetCursorNibbleIndex(2 * first + 1);
    ClearSelectionAtCursor();
    AfterEdit();
    return;
  }
  const bool low = (cursorNibble_ & 1) != 0;
  int byte = CursorByte();
  // Overwrite writes just the nibble, appending a zero byte when the cursor is past the end.
  // Typing the low nibble of the last byte appends another zero so the cursor has a byte to move
  // to. From empty, 'A' then '5' gives A5 00, with the cursor on nibble 2.
  if (editMode_ == EdOverMode) {
    if (byte >= Length()) {
      byte = Length();
      text_.append('\0');
    }
    const auto old = static_cast<unsigned char>(text_[byte]);
    text_[byte] = char(low ? (old & 0xF0) | digit : (old & 0x0F) | (digit << 4));
    if (low && byte == Length() - 1) text_.append('\0');
    SetCursorNibbleIndex(2 * byte + (low ? 1 : 0) + 1);
  } else if (!low || byte >= Length()) {
    byte = std::min(byte, int(Length()));
    text_.insert(byte, char(digit << 4));
    SetCursorNibbleIndex(2 * byte + 1);
  } else {
    const auto old = static_cast<unsigned char>(text_[byte]);
    // A low nibble in insert mode overwrites just that nibble of the existing byte: a following
    // '3' turns F0 into F3.
    text_[byte] = char((old & 0xF0) | digit);
    // On the last byte the cursor goes back to its high nibble.
    SetCursorNibbleIndex(byte == Length() - 1 ? 2 * byte : 2 * byte + 2);
  }
  ClearSelectionAtCursor();
  AfterEdit();
}

void THexEdit::TypeCharacter(QChar ch) {
  // Control characters and characters above 0xFF are dropped.
  if (ch.unicode() < 0x20 || !IsLatin1(ch)) return;
  const char byteValue = char(ch.unicode());
  int byte;
  if (selLength_ != 0) {
    byte = SelFirst();
    text_.remove(byte, SelEnd() - byte);
    text_.insert(byte, byteValue);
  } else if (editMode_ == EdOverMode) {
    byte = std::min(CursorByte(), int(Length()));
    // Overwrite appends a zero byte when at the end and adds one more after writing the last byte,
    // as TypeHexDigit does.
    if (byte == Length()) text_.append('\0');
    text_[byte] = byteValue;
    if (byte == Length() - 1) text_.append('\0');
  } else {
    byte = std::min(CursorByte(), int(Length()));
    text_.insert(byte, byteValue);
  }
  // The cursor goes to the high nibble of the byte after the one written.
  SetCursorNibbleIndex(2 * (byte + 1));
  ClearSelectionAtCursor();
  AfterEdit();
}

void THexEdit::DeleteSelection() {
  if (selLength_ == 0) return;
  const int first = SelFirst();
  text_.remove(first, SelEnd() - first);
  // The cursor lands on the high nibble of the first byte after the removed ones.
  SetCursorNibbleIndex(2 * first);
  ClearSelectionAtCursor();
  AfterEdit();
}

void THexEdit::CopySelection() {
  if (selLength_ == 0) return;
  // Copies the half-open range SelFirst()..SelEnd().
  CopyBytes(text_.mid(SelFirst(), SelEnd() - SelFirst()));
}

void THexEdit::Paste() {
  const QByteArray bytes = ClipboardBytes();
  if (bytes.isEmpty()) return;
  int at;
  if (selLength_ != 0) {
    at = SelFirst();
    text_.remove(at, SelEnd() - at);
  } else {
    at = std::min(CursorByte(), int(Length()));
  }
  text_.insert(at, bytes);
  // The cursor lands just past the pasted bytes.
  SetCursorNibbleIndex(2 * (at + int(bytes.size())));
  ClearSelectionAtCursor();
  AfterEdit();
}

// --- mouse -----------------------------------------------------------------

bool THexEdit::PlaceCursorAt(const QPoint& point, bool extend) {
  const Metrics m = ComputeMetrics();
  const int rowBytes = BytesPerRow();
  // Scroll offset added, so x is in content coordinates.
  const int x = point.x() + hScrollBar_->value();
  int nibble;
  bool inHex;
  if (x >= m.xh && x < m.xt) {
    const int cell = (x - m.xh) / m.cw;
    // Each group spans 2*inColumns_+1 cells; subtracting one per group skips separators. With
    // inColumns_ 4, cell 9 gives nibble 8, and the separator cell 8 also gives nibble 8.
    nibble = cell - cell / (2 * inColumns_ + 1);  // separators skipped
    inHex = true;
  } else if (x >= m.xt) {
    // Each character cell holds two nibbles: its left half gives the high one, its right half the
    // low one.
    nibble = ((x - m.xt) * 2) / m.cw;
    inHex = false;
  } else {
    // Clicks on the offset labels change nothing.
    return false;
  }
  // Clamped to the row's last nibble, the row to the last row with bytes, and on that row to the
  // last byte's low nibble.
  nibble = std::min(nibble, 2 * rowBytes - 1);
  const int lastRow = Length() > 0 ? (Length() - 1) / rowBytes : 0;
  const int row =
      std::clamp((point.y() + m.fontHeight / 4) / m.lh + vScrollBar_->value(), 0, lastRow);
  if (row == lastRow)
    nibble = std::min(nibble, std::max(2 * (Length() - 1 - row * rowBytes) + 1, 0));
  // A click also switches which part is active.
  inHex_ = inHex;
  cursorRow_ = row;
  cursorNibble_ = nibble;
  if (extend)
    ExtendSelectionToCursor();
  else
    ClearSelectionAtCursor();
  KeepCursorVisible();
  update();
  return true;
}

void THexEdit::mousePressEvent(QMouseEvent* event) {
  // Press takes focus and sets a new selection anchor; dragging with only the left button, and
  // releasing, extend from that anchor.
  setFocus(Qt::MouseFocusReason);
  PlaceCursorAt(event->position().toPoint(), false);
}

void THexEdit::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::LeftButton) PlaceCursorAt(event->position().toPoint(), true);
}

void THexEdit::mouseReleaseEvent(QMouseEvent* event) {
  // A release where the press was yields a zero length, so nothing is selected.
  PlaceCursorAt(event->position().toPoint(), true);
}

// --- painting --------------------------------------------------------------

QString THexEdit::CharacterOf(unsigned char byte) const {
  // Control bytes, non-printable characters and zero-width glyphs show as nullChar_.
  if (byte < 0x20) return QString(nullChar_);
  const QChar ch(byte);
  if (!ch.isPrint() || QFontMetrics(font()).horizontalAdvance(ch) == 0) return QString(nullChar_);
  return QString(ch);
}

void THexEdit::PaintTextCell(QPainter& painter, int x, int y, int cw, const QString& text,
                             const QColor& fore, const QColor& back) const {
  const QFontMetrics metrics(font());
  // Cell by cell, so that neighbouring highlighted bytes join up.
  painter.fillRect(QRect(x, y, int(text.size()) * cw, metrics.height()), back);
  painter.setPen(fore);
  // The cell background is the text's cell count times cw and one line high; the baseline sits at
  // the font's ascent.
  painter.drawText(x, y + metrics.ascent(), text);
}

void THexEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const Metrics m = ComputeMetrics();
  const QFontMetrics metrics(font());
  const int rowBytes = BytesPerRow();
  const int length = Length();
  const int hPos = hScrollBar_->value();
  const int top = vScrollBar_->value();
  // The rows that hold bytes; an empty text still shows its first row.
  const int lastRow = length > 0 ? (length - 1) / rowBytes : 0;
  // The separator after the last selected byte is drawn plain, so the highlight stops at the byte.
  const int selectionLast = selLength_ != 0 ? SelEnd() - 1 : -1;

  if (fullRepaint_) {
    // AutoClear wipes the whole widget. Otherwise only the area below the last row is cleared,
    // because every cell of the drawn rows, padding included, paints its own background.
    if (autoClear_) {
      painter.fillRect(rect(), color_);
    } else {
      const int below = m.lh * (lastRow - top + 1) - m.fontHeight / 4;
      if (below < height()) painter.fillRect(0, below, width(), height() - below, color_);
    }
  }

  const int pointSize = font().pointSize();
  // One row beyond m.rows is drawn to cover a partly visible last row.
  for (int i = top; i <= std::min(top + m.rows, lastRow); ++i) {
    const int y = m.lh * (i - top) - m.fontHeight / 4;
    QString label = QStringLiteral("%1:").arg(i * rowBytes, 5, 16, QLatin1Char('0')).toUpper();
    // Without AutoClear the label is padded with spaces so its background covers the margins
    // around it.
    if (!autoClear_) label = QLatin1Char(' ') + label + QStringLiteral("  ");
    PaintTextCell(painter, pointSize / 2 - hPos, y, m.cw, label, ofsetColor_, color_);

    // Hexadecimal part.
    int x = m.xh - hPos;
    for (int j = 0; j < rowBytes; ++j) {
      const int index = i * rowBytes + j;
      const bool exists = index < length;
      const bool selected = exists && IsSelected(index);
      // In overwrite mode the byte under the cursor gets the cursor background, but only in the
      // active part.
      const bool cursorHere = exists && editMode_ == EdOverMode && inHex_ && index == CursorByte();
      const QColor fore = selected ? selectTextCol_ : numColor_;
      const QColor back = cursorHere ? cursorOColor_ : selected ? selectBkCol_ : color_;
      if (exists)
        PaintTextCell(painter, x, y, m.cw, HexByte(static_cast<unsigned char>(text_[index])), fore,
                      back);
      else if (!autoClear_)
        PaintTextCell(painter, x, y, m.cw, QStringLiteral("  "), numColor_, color_);
      x += 2 * m.cw;
      if ((j + 1) % inColumns_ == 0) {
        if (!autoClear_) {
          // Separators inside a selection take the selection colours; after a missing byte, the
          // last selected byte or the cursor byte they stay plain.
          const bool normal = !exists || index == selectionLast || cursorHere;
          PaintTextCell(painter, x, y, m.cw, QStringLiteral(" "), normal ? numColor_ : fore,
                        normal ? color_ : back);
        }
        x += m.cw;
      }
    }

    // Character part.
    x = m.xt - hPos;
    for (int j = 0; j < rowBytes; ++j) {
      const int index = i * rowBytes + j;
      // The character part stops at the last byte.
      if (index >= length) break;
      const bool selected = IsSelected(index);
      const bool cursorHere = editMode_ == EdOverMode && !inHex_ && index == CursorByte();
      PaintTextCell(painter, x, y, m.cw, CharacterOf(static_cast<unsigned char>(text_[index])),
                    selected ? selectTextCol_ : textColor_,
                    cursorHere ? cursorOColor_
                    : selected ? selectBkCol_
                               : color_);
      x += m.cw;
    }
  }

  // The cursor: a line along the bottom of the nibble's or character's cell.
  const int row = cursorRow_ - top;
  // Allows the extra row drawn above.
  if (row >= 0 && row <= m.rows) {
    int x;
    // One separator cell per group already passed: nibble 9 with inColumns_ 4 lands at cell 9 + 1
    // = 10.
    if (inHex_)
      x = m.xh - hPos + (cursorNibble_ + cursorNibble_ / (2 * inColumns_)) * m.cw;
    else
      x = m.xt - hPos + (cursorNibble_ / 2) * m.cw;
    // Underline thickness grows with the point size, at least 1 pixel.
    const int penWidth = std::max(pointSize / 5, 1);
    const int bottom = m.lh * row - m.fontHeight / 4 + metrics.height();
    painter.fillRect(x, bottom - penWidth, m.cw, penWidth, cursorIColor_);
  }
  // The next paint fills the background again unless a setter clears this first.
  fullRepaint_ = true;
}

// ---------------------------------------------------------------------------
// THexLine

THexLine::THexLine(QWidget* parent) : QGroupBox(parent) {
  setFocusPolicy(Qt::NoFocus);
  resize(200, 150);
  hexLabel_ = new QLabel(QStringLiteral("Hex"), this);
  hexLabel_->setObjectName(QStringLiteral("HexLabel"));
  textLabel_ = new QLabel(QStringLiteral("Text"), this);
  textLabel_->setObjectName(QStringLiteral("TextLabel"));
  hexEdit_ = new QLineEdit(this);
  hexEdit_->setObjectName(QStringLiteral("HexEdit"));
  textEdit_ = new QLineEdit(this);
  textEdit_->setObjectName(QStringLiteral("TextEdit"));
  const std::pair<QLineEdit*, QColor> edits[] = {{hexEdit_, QColor(0, 0, 255)},
                                                 {textEdit_, QColor(128, 0, 128)}};
  for (const auto& [edit, colour] : edits) {
    edit->setFont(CourierNew(0));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
    // Every change goes through the bytes; the edits' own menus would bypass
    // them. A line break is a byte like any other.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAcceptDrops(false);
    edit->installEventFilter(this);
    platform::LeaveLineBreaks(edit);
    // Any edit the filter did not consume is undone by rebuilding both edits from text_; only the
    // caret position is restored.
    connect(edit, &QLineEdit::textEdited, this, [this, edit = edit] {
      const int caret = edit->cursorPosition();
      Refresh();
      edit->setCursorPosition(caret);
    });
  }
  Layout();
  Refresh();
}

// Stacks label, edit, label and edit with fixed gaps, then makes the box tall enough for them plus
// 30 pixels and the margins; geometry().bottom() + 1 is the first row below a widget.
void THexLine::Layout() {
  const QPoint origin = contentsRect().topLeft();
  hexLabel_->adjustSize();
  hexLabel_->move(origin + QPoint(10, 5));
  hexEdit_->move(origin.x(), hexLabel_->geometry().bottom() + 1 + 10);
  textLabel_->adjustSize();
  textLabel_->move(origin.x() + 10, hexEdit_->geometry().bottom() + 1 + 10);
  textEdit_->move(origin.x(), textLabel_->geometry().bottom() + 1 + 5);
  const int clientHeight = textEdit_->geometry().bottom() + 1 - origin.y() + 30;
  resize(width(), clientHeight + contentsMargins().top() + contentsMargins().bottom());
  Resize();
}

void THexLine::Resize() {
  hexEdit_->resize(width() - 5, hexEdit_->height());
  textEdit_->resize(width() - 5, textEdit_->height());
  // Recorded so resizeEvent re-fits the edits only when the width has changed.
  laidOutWidth_ = width();
}

void THexLine::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  if (width() != laidOutWidth_) Resize();
}

void THexLine::SetWidth(int value) {
  resize(value, height());
  Resize();
  // The final widths are value - 20, in place of the width - 5 that Resize set.
  hexEdit_->resize(value - 20, hexEdit_->height());
  textEdit_->resize(value - 20, textEdit_->height());
}

void THexLine::SetText(const QByteArray& value) {
  text_ = value;
  // Carets go back to the start of both edits.
  caretByte_ = 0;
  Refresh();
  hexEdit_->setCursorPosition(0);
  textEdit_->setCursorPosition(0);
}

void THexLine::Refresh() {
  QString hex, chars;
  for (const char c : std::as_const(text_)) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte i's digits sit at 3i and 3i+1, and a space at 3i+2: bytes 41 0A give "41 0A " and "A"
    // followed by nullChar_.
    hex += HexByte(byte) + QLatin1Char(' ');
    chars += byte < 32 ? nullChar_ : QChar(byte);
  }
  hexEdit_->setText(hex);
  textEdit_->setText(chars);
}

std::pair<int, int> THexLine::SelectedBytes(const QLineEdit* edit) const {
  const int length = int(text_.size());
  // Ranges are half-open; with no selection both ends are the caret byte.
  if (!edit->hasSelectedText()) {
    const int caret = CaretByte(edit);
    return {caret, caret};
  }
  const int start = edit->selectionStart();
  const int end = start + int(edit->selectedText().size());
  if (edit == hexEdit_) {
    // A byte counts when one of its two digits is selected.
    return {std::min((start + 1) / 3, length), std::min((end + 2) / 3, length)};
  }
  return {std::min(start, length), std::min(end, length)};
}

int THexLine::CaretByte(const QLineEdit* edit) const {
  // In the hex edit a caret on either digit or the space maps to that byte; both results are
  // capped at the length.
  const int caret = edit == hexEdit_ ? edit->cursorPosition() / 3 : edit->cursorPosition();
  return std::min(caret, int(text_.size()));
}

void THexLine::RemoveBytes(int first, int end) {
  if (end > first) text_.remove(first, end - first);
}

void THexLine::InsertBytes(int at, const QByteArray& bytes) {
  // Positions past the end insert at the end.
  text_.insert(std::min(at, int(text_.size())), bytes);
}

void THexLine::ShowCaret(int byte, int count) {
  caretByte_ = byte;
  if (count > 0) {
    // Selections span three hex characters per byte.
    hexEdit_->setSelection(3 * byte, 3 * count);
    textEdit_->setSelection(byte, count);
  } else {
    hexEdit_->setCursorPosition(3 * byte);
    textEdit_->setCursorPosition(byte);
  }
}

void THexLine::Follow(const QLineEdit* from) {
  const auto [first, end] = SelectedBytes(from);
  QLineEdit* other = from == hexEdit_ ? textEdit_ : hexEdit_;
  const int scale = other == hexEdit_ ? 3 : 1;
  // With a selection, caretByte_ records its first byte.
  caretByte_ = end > first ? first : CaretByte(from);
  if (end > first)
    other->setSelection(scale * first, scale * (end - first));
  else
    other->setCursorPosition(scale * caretByte_);
}

bool THexLine::HandleKey(QLineEdit* edit, QKeyEvent* event) {
  const bool isHex = edit == hexEdit_;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const auto [first, end] = SelectedBytes(edit);
  const int key = event->key();

  // Exact Ctrl only. Cut and paste replace the selected range; with an empty range, cut copies and
  // removes nothing.
  if (modifiers == Qt::ControlModifier &&
      (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V)) {
    if (key != Qt::Key_V) CopyBytes(text_.mid(first, end - first));
    if (key == Qt::Key_C) return true;
    RemoveBytes(first, end);
    int caret = first;
    if (key == Qt::Key_V) {
      const QByteArray bytes = ClipboardBytes();
      InsertBytes(first, bytes);
      caret += int(bytes.size());
    }
    Refresh();
    ShowCaret(caret, 0);
    return true;
  }
  if (modifiers == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_Backspace:
      case Qt::Key_Delete: {
        int caret = first;
        if (end > first) {
          RemoveBytes(first, end);
        } else if (key == Qt::Key_Backspace) {
          // Backspace at the start is consumed and does nothing.
          if (first == 0) return true;
          RemoveBytes(first - 1, first);
          caret = first - 1;
        } else {
          RemoveBytes(first, std::min(first + 1, int(text_.size())));
        }
        Refresh();
        ShowCaret(caret, 0);
        return true;
      }
      case Qt::Key_Up:
        // Up in the text edit moves focus to the hex edit, Down in the hex edit to the text edit;
        // the other directions fall through to the typing check, which returns false, so the edit
        // handles them.
        if (isHex) break;
        hexEdit_->setFocus(Qt::OtherFocusReason);
        return true;
      case Qt::Key_Down:
        if (!isHex) break;
        textEdit_->setFocus(Qt::OtherFocusReason);
        return true;
      default:
        break;
    }
  }

  const QString typed = event->text();
  // Returning false lets the QLineEdit handle the key itself, as with arrows and Home.
  if (typed.isEmpty() || typed[0].unicode() < 32 ||
      (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    return false;
  const QChar ch = typed[0];
  if (isHex) {
    const int digit = HexDigitValue(ch);
    if (digit < 0) return true;  // nothing else belongs in the hexadecimal edit
    int caret = edit->cursorPosition();
    if (end > first) {
      RemoveBytes(first, end);
      caret = 3 * first;
    }
    const int byte = caret / 3;
    int hexCaret;
    // A caret just after a byte's first digit sets that byte's low nibble and moves past its
    // space. Elsewhere a new byte is inserted at the next byte boundary (caret 5 gives byte 2)
    // with the caret between its digits, so typing 'A' then '5' gives A5.
    if (caret % 3 == 1 && byte < text_.size()) {
      const auto old = static_cast<unsigned char>(text_[byte]);
      text_[byte] = char((old & 0xF0) | digit);
      hexCaret = 3 * (byte + 1);
    } else {
      const int at = std::min((caret + 2) / 3, int(text_.size()));
      InsertBytes(at, QByteArray(1, char(digit << 4)));
      hexCaret = 3 * at + 1;
    }
    Refresh();
    caretByte_ = hexCaret / 3;
    hexEdit_->setCursorPosition(hexCaret);
    textEdit_->setCursorPosition(caretByte_);
    return true;
  }
  // Characters above 0xFF are swallowed.
  if (!IsLatin1(ch)) return true;
  RemoveBytes(first, end);
  const int at = end > first ? first : CaretByte(edit);
  InsertBytes(at, QByteArray(1, char(ch.unicode())));
  Refresh();
  ShowCaret(at + 1, 0);
  return true;
}

bool THexLine::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  // Only the two edits are handled; other objects go to the base class.
  if (edit != hexEdit_ && edit != textEdit_) return QGroupBox::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      // The key press is consumed exactly when HandleKey returns true.
      return HandleKey(edit, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
      // After the edit has moved its caret.
      QTimer::singleShot(0, this, [this, edit] { Follow(edit); });
      break;
    case QEvent::FocusIn:
      // The edit selects its whole text when tabbed into; undo that after it.
      QTimer::singleShot(0, this, [this] {
        hexEdit_->deselect();
        textEdit_->deselect();
      });
      break;
    default:
      break;
  }
  return QGroupBox::eventFilter(watched, event);
}
