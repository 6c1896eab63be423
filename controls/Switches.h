// On/off switches: TImageSwitch, drawn from up to four pictures with
// optional click areas, and the animated painted switches TLeverSwitch (a
// toggle lever seen from the front) and TPushPullSwitch (a knob pushed into
// or pulled out of a board, seen from the side).
#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <cstdint>

class QPainter;
class QTimer;

// A rectangle of a switch that reacts to the mouse; empty until Left < Right
// and Top < Bottom.
class TArea : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Right READ Right WRITE SetRight)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)

 public:
  explicit TArea(QObject* parent = nullptr) : QObject(parent) {}

  int Left() const { return left_; }
  void SetLeft(int value) { left_ = value; }
  int Right() const { return right_; }
  void SetRight(int value) { right_ = value; }
  int Top() const { return top_; }
  void SetTop(int value) { top_ = value; }
  int Bottom() const { return bottom_; }
  void SetBottom(int value) { bottom_ = value; }
  void Set(int left, int top, int right, int bottom);

  bool IsValid() const { return left_ < right_ && top_ < bottom_; }
  // Left and top edges belong to the area, right and bottom ones do not.
  bool Contains(const QPoint& point) const;
  // Horizontal edges times width / referenceWidth, vertical ones likewise.
  void Scale(const QSize& size, const QSize& reference);

 private:
  std::int32_t left_ = 0;
  std::int32_t right_ = 0;
  std::int32_t top_ = 0;
  std::int32_t bottom_ = 0;
};

class TImageSwitch : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QPixmap OnImage READ OnImage WRITE SetOnImage)
  Q_PROPERTY(QPixmap OffImage READ OffImage WRITE SetOffImage)
  Q_PROPERTY(QPixmap OnMouseImage READ OnMouseImage WRITE SetOnMouseImage)
  Q_PROPERTY(QPixmap OffMouseImage READ OffMouseImage WRITE SetOffMouseImage)
  Q_PROPERTY(bool SwitchState READ SwitchState WRITE SetSwitchState)
  Q_PROPERTY(TArea* OnArea READ OnArea CONSTANT)
  Q_PROPERTY(TArea* OffArea READ OffArea CONSTANT)

 public:
  explicit TImageSwitch(QWidget* parent = nullptr);

  // Each picture is copied and the control takes its size.
  QPixmap OnImage() const { return onImage_; }
  void SetOnImage(const QPixmap& value);
  QPixmap OffImage() const { return offImage_; }
  void SetOffImage(const QPixmap& value);
  QPixmap OnMouseImage() const { return onMouseImage_; }
  void SetOnMouseImage(const QPixmap& value);
  QPixmap OffMouseImage() const { return offMouseImage_; }
  void SetOffMouseImage(const QPixmap& value);
  bool SwitchState() const { return switchState_; }
  // Repaints without OnChange.
  void SetSwitchState(bool value);
  TArea* OnArea() const { return onArea_; }
  TArea* OffArea() const { return offArea_; }

 signals:
  void OnChange();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetImage(QPixmap& image, const QPixmap& value);
  // The areas follow the new size; it becomes the reference.
  void ApplyResize();
  void Switch(bool on);
  // The area rules; false when an area is invalid.
  bool SwitchByAreas(const QPoint& point);

  QPixmap onImage_, offImage_, onMouseImage_, offMouseImage_;
  bool switchState_ = false;
  TArea* onArea_;
  TArea* offArea_;
  bool mouseInside_ = false;
  QSize reference_{20, 40};
};

// Base of the animated switches: a press moves the switch toward its other
// state in Steps steps, paced by the elapsed time of the platform clock.
class TAniSwitch : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TUDOrientation Orientation READ Orientation WRITE SetOrientation)
  Q_PROPERTY(bool SwitchState READ SwitchState WRITE SetSwitchState)
  Q_PROPERTY(int Steps READ Steps WRITE SetSteps)
  Q_PROPERTY(unsigned Interval READ Interval WRITE SetInterval)

 public:
  enum TUDOrientation { udHorizontal, udVertical };
  Q_ENUM(TUDOrientation)

  TUDOrientation Orientation() const { return orientation_; }
  // Turns a control shaped for the old orientation by exchanging its width
  // and height.
  void SetOrientation(TUDOrientation value);
  bool SwitchState() const { return switchState_; }
  // Puts the switch at rest in the new state, without OnChange.
  void SetSwitchState(bool value);
  // 1..10; the animation runs Steps div 2 positions each way.
  int Steps() const;
  void SetSteps(int value);
  unsigned Interval() const;
  void SetInterval(unsigned value);  // milliseconds, at least 1

  // From -Half (on) to +Half (off).
  int Position() const { return position_; }
  int Half() const { return half_; }
  bool Animating() const;

  // One beat of the animation timer.
  void TimerTick();

 signals:
  void OnChange();

 protected:
  explicit TAniSwitch(QWidget* parent);

  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The size has changed; `rescale` is false while the orientation turns.
  virtual void SizeChanged(bool rescale);

 private:
  void Press(bool byMouse);
  void RestAtEnd();

  TUDOrientation orientation_ = udVertical;
  bool switchState_ = false;
  int half_ = 1;
  int position_ = 1;
  QTimer* timer_;
  std::uint32_t startTick_ = 0;
  bool swapping_ = false;
};

class TLeverSwitch : public TAniSwitch {
  Q_OBJECT
  Q_PROPERTY(QColor Lever READ Lever WRITE SetLever)
  Q_PROPERTY(QColor Pipe READ Pipe WRITE SetPipe)
  Q_PROPERTY(QColor Interior READ Interior WRITE SetInterior)
  Q_PROPERTY(QColor Front READ Front WRITE SetFront)
  Q_PROPERTY(QColor Screw READ Screw WRITE SetScrew)
  Q_PROPERTY(int LeverWidth READ LeverWidth WRITE SetLeverWidth)
  Q_PROPERTY(int LeverHeight READ LeverHeight WRITE SetLeverHeight)
  Q_PROPERTY(int PipeWidth READ PipeWidth WRITE SetPipeWidth)
  Q_PROPERTY(int PipeHeight READ PipeHeight WRITE SetPipeHeight)
  Q_PROPERTY(int ScrewSize READ ScrewSize WRITE SetScrewSize)

 public:
  explicit TLeverSwitch(QWidget* parent = nullptr);

  QColor Lever() const { return lever_; }
  void SetLever(const QColor& value);
  QColor Pipe() const { return pipe_; }
  void SetPipe(const QColor& value);
  QColor Interior() const { return interior_; }
  void SetInterior(const QColor& value);
  QColor Front() const { return front_; }
  void SetFront(const QColor& value);
  QColor Screw() const { return screw_; }
  void SetScrew(const QColor& value);
  int LeverWidth() const { return leverWidth_; }
  void SetLeverWidth(int value);
  int LeverHeight() const { return leverHeight_; }
  void SetLeverHeight(int value);
  int PipeWidth() const { return pipeWidth_; }
  void SetPipeWidth(int value);
  int PipeHeight() const { return pipeHeight_; }
  void SetPipeHeight(int value);
  int ScrewSize() const { return screwSize_; }
  void SetScrewSize(int value);

  // Offsets along the lever's axis from the centre: the pipe runs from A to
  // B, the knob from C to D.
  struct Offsets {
    int a, b, c, d;
  };
  Offsets LeverOffsets() const;

 protected:
  void SizeChanged(bool rescale) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor lever_{255, 0, 0};
  QColor pipe_{255, 255, 255};
  QColor interior_{128, 128, 128};
  QColor front_{0, 255, 255};
  QColor screw_{0, 0, 0};
  int leverWidth_ = 10;
  int leverHeight_ = 20;
  int pipeWidth_ = 5;
  int pipeHeight_ = 10;
  int screwSize_ = 3;
  QSize reference_{20, 56};
};

class TPushPullSwitch : public TAniSwitch {
  Q_OBJECT
  Q_PROPERTY(QColor TopColor READ TopColor WRITE SetTopColor)
  Q_PROPERTY(QColor BottomColor READ BottomColor WRITE SetBottomColor)
  Q_PROPERTY(QColor SideColor READ SideColor WRITE SetSideColor)
  Q_PROPERTY(QColor TopSideColor READ TopSideColor WRITE SetTopSideColor)
  Q_PROPERTY(QColor BottomSideColor READ BottomSideColor WRITE SetBottomSideColor)
  Q_PROPERTY(QColor BoardColor READ BoardColor WRITE SetBoardColor)
  Q_PROPERTY(int PushHeight READ PushHeight WRITE SetPushHeight)
  Q_PROPERTY(int PullHeight READ PullHeight WRITE SetPullHeight)
  Q_PROPERTY(int BoardWidth READ BoardWidth WRITE SetBoardWidth)
  Q_PROPERTY(int TopWidth READ TopWidth WRITE SetTopWidth)
  Q_PROPERTY(int BottomWidth READ BottomWidth WRITE SetBottomWidth)

 public:
  explicit TPushPullSwitch(QWidget* parent = nullptr);

  QColor TopColor() const { return topColor_; }
  void SetTopColor(const QColor& value);
  QColor BottomColor() const { return bottomColor_; }
  void SetBottomColor(const QColor& value);
  QColor SideColor() const { return sideColor_; }
  void SetSideColor(const QColor& value);
  QColor TopSideColor() const { return topSideColor_; }
  void SetTopSideColor(const QColor& value);
  QColor BottomSideColor() const { return bottomSideColor_; }
  void SetBottomSideColor(const QColor& value);
  QColor BoardColor() const { return boardColor_; }
  void SetBoardColor(const QColor& value);
  int PushHeight() const { return pushHeight_; }
  void SetPushHeight(int value);
  int PullHeight() const { return pullHeight_; }
  void SetPullHeight(int value);
  int BoardWidth() const { return boardWidth_; }
  void SetBoardWidth(int value);
  int TopWidth() const { return topWidth_; }
  void SetTopWidth(int value);
  int BottomWidth() const { return bottomWidth_; }
  void SetBottomWidth(int value);

  // The knob's face and its shaded top for the current position.
  QColor FaceColor() const;
  QColor ShadedTopColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Steps 1 leaves no half way; the picture is then that of one step each way.
  int PaintHalf() const;

  QColor topColor_{0, 0, 255};
  QColor bottomColor_{0x9F, 0x9F, 0xFF};
  QColor sideColor_{0x80, 0x80, 0x80};
  QColor topSideColor_{0xDD, 0xDD, 0xFF};
  QColor bottomSideColor_{0x00, 0x00, 0x55};
  QColor boardColor_{255, 255, 255};
  int pushHeight_ = 5;
  int pullHeight_ = 12;
  int boardWidth_ = 4;
  int topWidth_ = 2;
  int bottomWidth_ = 0;
};
