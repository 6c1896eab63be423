// Byte editors: THexEdit, a scrolling hex editor (row labels, hexadecimal
// bytes, characters), and THexLine, a framed pair of one-line edits showing
// the same bytes as hexadecimal pairs and as characters.
//
// Bytes travel to and from characters as Latin-1, on screen and on the
// clipboard, so every byte value survives a copy and a paste.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QColor>
#include <QGroupBox>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPainter;
class QScrollBar;

class THexEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QByteArray Text READ Text WRITE SetText)
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(int InColumns READ InColumns WRITE SetInColumns)
  Q_PROPERTY(QColor OfsetColor READ OfsetColor WRITE SetOfsetColor)
  Q_PROPERTY(QColor NumColor READ NumColor WRITE SetNumColor)
  Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor)
  Q_PROPERTY(QColor CursorIColor READ CursorIColor WRITE SetCursorIColor)
  Q_PROPERTY(QColor CursorOColor READ CursorOColor WRITE SetCursorOColor)
  Q_PROPERTY(QColor SelectBkCol READ SelectBkCol WRITE SetSelectBkCol)
  Q_PROPERTY(QColor SelectTextCol READ SelectTextCol WRITE SetSelectTextCol)
  Q_PROPERTY(TEditMode EditMode READ EditMode WRITE SetEditMode)
  Q_PROPERTY(QChar NullChar READ NullChar WRITE SetNullChar)
  Q_PROPERTY(bool AutoClear READ AutoClear WRITE SetAutoClear)
  Q_PROPERTY(int CursorPosition READ CursorPosition WRITE SetCursorPosition)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)

 public:
  enum TEditMode { EdInsertMode, EdOverMode };
  Q_ENUM(TEditMode)

  explicit THexEdit(QWidget* parent = nullptr);

  QByteArray Text() const { return text_; }
  void SetText(const QByteArray& value);
  int Columns() const { return columns_; }
  void SetColumns(int value);  // below 1 counts as 1
  int InColumns() const { return inColumns_; }
  void SetInColumns(int value);  // below 1 counts as 1
  QColor OfsetColor() const { return ofsetColor_; }
  void SetOfsetColor(const QColor& value);
  QColor NumColor() const { return numColor_; }
  void SetNumColor(const QColor& value);
  QColor TextColor() const { return textColor_; }
  void SetTextColor(const QColor& value);
  QColor CursorIColor() const { return cursorIColor_; }
  void SetCursorIColor(const QColor& value);
  QColor CursorOColor() const { return cursorOColor_; }
  void SetCursorOColor(const QColor& value);
  QColor SelectBkCol() const { return selectBkCol_; }
  void SetSelectBkCol(const QColor& value);
  QColor SelectTextCol() const { return selectTextCol_; }
  void SetSelectTextCol(const QColor& value);
  TEditMode EditMode() const { return editMode_; }
  void SetEditMode(TEditMode value);
  QChar NullChar() const { return nullChar_; }
  void SetNullChar(QChar value);
  bool AutoClear() const { return autoClear_; }
  void SetAutoClear(bool value);
  QColor Color() const { return color_; }
  void SetColor(const QColor& value);

  // 1-based index of the byte under the cursor.
  int CursorPosition() const;
  void SetCursorPosition(int value);

  // The selection as the user made it: the anchor byte (1-based) and a signed
  // length, negative when it runs backwards from the anchor.
  int SelectionStart() const { return selStart_; }
  int SelectionLength() const { return selLength_; }
  bool CursorInHexPart() const { return inHex_; }

  // Layout of the painted rows, in pixels, for the current font.
  struct Metrics {
    int cw;          // one character cell
    int xh;          // start of the hexadecimal part
    int xt;          // start of the character part
    int lh;          // row pitch
    int fontHeight;  // the font's height as the platform gives it (negative)
    int rows;        // rows that fit
  };
  Metrics ComputeMetrics() const;
  // The top of row `row` (counted from the top visible row).
  int RowTop(int row) const;

  QScrollBar* HScrollBar() const { return hScrollBar_; }
  QScrollBar* VScrollBar() const { return vScrollBar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Tab switches between the parts instead of moving the focus.
  bool focusNextPrevChild(bool next) override;

 private:
  void SetRowLayout(int columns, int inColumns);
  int BytesPerRow() const { return columns_ * inColumns_; }
  int Length() const { return int(text_.size()); }
  // 0-based index of the byte under the cursor.
  int CursorByte() const { return cursorRow_ * BytesPerRow() + cursorNibble_ / 2; }
  void SetCursorNibbleIndex(int absoluteNibble);
  int CursorNibbleIndex() const { return cursorRow_ * 2 * BytesPerRow() + cursorNibble_; }
  // Selected bytes, 0-based, [first, end).
  int SelFirst() const;
  int SelEnd() const;
  bool IsSelected(int index) const;
  void ClearSelectionAtCursor();
  void ExtendSelectionToCursor();

  // Cursor movement by the keys; `extend` keeps the anchor.
  void MoveCursor(int absoluteNibble, bool extend);
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
  void TypeCharacter(QChar ch);
  void TypeHexDigit(int digit);
  void DeleteSelection();
  void CopySelection();
  void Paste();
  // The byte range replaced and the cursor set after an edit.
  void AfterEdit();

  // The cursor's place for a mouse point; false when the point lies in
  // neither part.
  bool PlaceCursorAt(const QPoint& point, bool extend);

  void UpdateScrollBars();
  void KeepCursorVisible();
  void Repaint();
  void PaintTextCell(QPainter& painter, int x, int y, int cw, const QString& text,
                     const QColor& fore, const QColor& back) const;
  QString CharacterOf(unsigned char byte) const;

  QByteArray text_;
  int columns_ = 8;
  int inColumns_ = 1;
  QColor ofsetColor_{0, 0, 255};
  QColor numColor_{0, 0, 0};
  QColor textColor_{128, 0, 128};
  QColor cursorIColor_{255, 0, 0};
  QColor cursorOColor_{255, 255, 0};
  QColor selectBkCol_{0, 0, 128};
  QColor selectTextCol_{255, 255, 255};
  TEditMode editMode_ = EdOverMode;
  QChar nullChar_{'.'};
  bool autoClear_ = true;
  QColor color_{255, 255, 255};

  int cursorRow_ = 0;
  int cursorNibble_ = 0;
  bool inHex_ = true;
  int selStart_ = 1;
  int selLength_ = 0;
  bool fullRepaint_ = true;

  QScrollBar* hScrollBar_;
  QScrollBar* vScrollBar_;
};

using TEditMode = THexEdit::TEditMode;

class THexLine : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QByteArray Text READ Text WRITE SetText)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)

 public:
  explicit THexLine(QWidget* parent = nullptr);

  QByteArray Text() const { return text_; }
  // Resets both carets and selections to the start.
  void SetText(const QByteArray& value);
  int Width() const { return width(); }
  // The edits end up 20 pixels narrower than the control.
  void SetWidth(int value);

  QLineEdit* HexEdit() const { return hexEdit_; }
  QLineEdit* TextEdit() const { return textEdit_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  void Resize();
  void Refresh();
  // Selected bytes, 0-based [first, end), as the edit `edit` shows them.
  std::pair<int, int> SelectedBytes(const QLineEdit* edit) const;
  int CaretByte(const QLineEdit* edit) const;
  bool HandleKey(QLineEdit* edit, class QKeyEvent* event);
  void RemoveBytes(int first, int end);
  void InsertBytes(int at, const QByteArray& bytes);
  // Puts the caret of both edits on byte `byte` with `count` bytes selected.
  void ShowCaret(int byte, int count);
  void Follow(const QLineEdit* from);

  QByteArray text_;
  QLabel* hexLabel_;
  QLineEdit* hexEdit_;
  QLabel* textLabel_;
  QLineEdit* textEdit_;
  int caretByte_ = 0;
  QChar nullChar_{'.'};
  int laidOutWidth_ = -1;
};
