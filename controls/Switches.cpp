/*
 * Implements the switch controls declared in the header. TArea is a half-open rectangle that
 * TImageSwitch rescales whenever its own size changes. TImageSwitch toggles on a press, space key
 * or left-button drag: by its two areas when both are valid, otherwise by plain toggling. It
 * paints one of four pixmaps chosen by state and by hover or focus. TAniSwitch keeps a Position
 * from -Half to +Half that a press starts moving and timer ticks carry to the other end, where the
 * state flips and OnChange is emitted; TLeverSwitch and TPushPullSwitch paint from that Position,
 * drawing in an upright frame that is transposed for horizontal orientation.
 */
#include "controls/Switches.h"

#include <QtWidgets/qdrawutil.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

// --- TArea -----------------------------------------------------------------

void TArea::Set(int left, int top, int right, int bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
}

bool TArea::Contains(const QPoint& point) const {
  // Half-open on both axes: with Left 0 and Right 10, x 0 is inside and x 10 is not.
  return point.x() >= left_ && point.x() < right_ && point.y() >= top_ && point.y() < bottom_;
}

void TArea::Scale(const QSize& size, const QSize& reference) {
  // Multiplied before dividing, so that small areas keep their proportions.
  if (reference.width() != 0) {
    // The product is taken in 64 bits so it cannot overflow int, e.g. Left 10, width 40, reference
    // width 20 gives 20; a zero reference dimension leaves that pair of edges unchanged.
    left_ = int(std::int64_t{left_} * size.width() / reference.width());
    right_ = int(std::int64_t{right_} * size.width() / reference.width());
  }
  if (reference.height() != 0) {
    top_ = int(std::int64_t{top_} * size.height() / reference.height());
    bottom_ = int(std::int64_t{bottom_} * size.height() / reference.height());
  }
}

// --- TImageSwitch ------------------------------------------------------------

TImageSwitch::TImageSwitch(QWidget* parent)
    : QWidget(parent), onArea_(new TArea(this)), offArea_(new TArea(this)) {
  onArea_->setObjectName(QStringLiteral("OnArea"));
  offArea_->setObjectName(QStringLiteral("OffArea"));
  // Not a tab stop unless made one.
  setFocusPolicy(Qt::NoFocus);
  // Transparent pictures show what lies beneath.
  setAttribute(Qt::WA_NoSystemBackground);
  // Equal to the initial reference_, so the first resize event finds nothing to rescale.
  resize(20, 40);
}

void TImageSwitch::SetImage(QPixmap& image, const QPixmap& value) {
  image = value;
  // A null pixmap has size 0×0, which ApplyResize then raises to 5×5. ApplyResize is called
  // directly so the areas follow at once; a resize event arriving later sees size equal to
  // reference_ and does nothing.
  resize(image.width(), image.height());
  ApplyResize();
  update();
}

void TImageSwitch::SetOnImage(const QPixmap& value) {
  SetImage(onImage_, value);
}

void TImageSwitch::SetOffImage(const QPixmap& value) {
  SetImage(offImage_, value);
}

void TImageSwitch::SetOnMouseImage(const QPixmap& value) {
  SetImage(onMouseImage_, value);
}

void TImageSwitch::SetOffMouseImage(const QPixmap& value) {
  SetImage(offMouseImage_, value);
}

void TImageSwitch::SetSwitchState(bool value) {
  switchState_ = value;
  update();
}

void TImageSwitch::ApplyResize() {
  // If this resize delivers its resize event at once, the nested call already scales and records
  // the reference, and the equality check below then returns.
  if (width() < 5 || height() < 5) resize(std::max(width(), 5), std::max(height(), 5));
  if (size() == reference_) return;
  // Areas scale by the ratio of new to old size: reference 20×40 grown to 40×80 moves an area's
  // Left of 5 to 10.
  onArea_->Scale(size(), reference_);
  offArea_->Scale(size(), reference_);
  reference_ = size();
}

void TImageSwitch::resizeEvent(QResizeEvent*) {
  ApplyResize();
}

void TImageSwitch::Switch(bool on) {
  switchState_ = on;
  update();
  // Unlike SetSwitchState, this path emits OnChange.
  emit OnChange();
}

bool TImageSwitch::SwitchByAreas(const QPoint& point) {
  if (!onArea_->IsValid() || !offArea_->IsValid()) return false;
  // Overlapping areas can switch on and off again in one press.
  if (!switchState_ && onArea_->Contains(point)) Switch(true);
  if (switchState_ && offArea_->Contains(point)) Switch(false);
  // True once both areas are valid, even when the point lies in neither, so such a press changes
  // nothing instead of falling back to a toggle.
  return true;
}

void TImageSwitch::mousePressEvent(QMouseEvent* event) {
  // Without two valid areas, any press toggles.
  if (!SwitchByAreas(event->position().toPoint())) Switch(!switchState_);
  // The default policy is NoFocus, so a click only takes focus after the policy has been given tab
  // focus.
  if (!hasFocus() && (focusPolicy() & Qt::TabFocus)) setFocus(Qt::MouseFocusReason);
}

void TImageSwitch::mouseMoveEvent(QMouseEvent* event) {
  // Only the area rules act while dragging; with invalid areas a drag changes nothing.
  if (event->buttons() & Qt::LeftButton) SwitchByAreas(event->position().toPoint());
}

void TImageSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    Switch(!switchState_);
    return;
  }
  // Keys other than space go to QWidget's default handling.
  QWidget::keyPressEvent(event);
}

void TImageSwitch::enterEvent(QEnterEvent*) {
  mouseInside_ = true;
  update();
}

void TImageSwitch::leaveEvent(QEvent*) {
  mouseInside_ = false;
  update();
}

void TImageSwitch::focusInEvent(QFocusEvent*) {
  // Focus is part of the highlight chosen in paintEvent, so gaining or losing it needs a repaint.
  update();
}

void TImageSwitch::focusOutEvent(QFocusEvent*) {
  update();
}

void TImageSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool highlighted = mouseInside_ || hasFocus();
  // Hover or focus picks the mouse picture of the current state.
  const QPixmap& image = switchState_ ? (highlighted ? onMouseImage_ : onImage_)
                                      : (highlighted ? offMouseImage_ : offImage_);
  if (!image.isNull()) {
    painter.drawPixmap(rect(), image);
    return;
  }
  // No picture: a plain button face, lowered when on and raised when off.
  const QBrush face = palette().button();
  // Drawn sunken when on, raised when off, with a 3-pixel bevel filled with the palette's button
  // brush.
  qDrawShadePanel(&painter, rect(), palette(), switchState_, 3, &face);
}

// --- TAniSwitch ------------------------------------------------------------

TAniSwitch::TAniSwitch(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  // Default pace of 50 ms per tick; the timer is a child of the widget.
  timer_->setInterval(50);
  connect(timer_, &QTimer::timeout, this, &TAniSwitch::TimerTick);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
}

int TAniSwitch::Steps() const {
  // SetSteps stores Steps div 2, so Steps reads 2·Half: set 3 reads back 2, set 1 gives Half 0 and
  // reads 1.
  return half_ > 0 ? 2 * half_ : 1;
}

void TAniSwitch::RestAtEnd() {
  const int end = half_ > 0 ? half_ : 1;
  // At rest on is at -end and off at +end; with Half 0 the ends are ±1 so the painters still see a
  // direction.
  position_ = switchState_ ? -end : end;
}

void TAniSwitch::SetSteps(int value) {
  // E.g. 7 → Half 3, 0 → clamped to 1 → Half 0, 15 → clamped to 10 → Half 5.
  half_ = std::clamp(value, 1, 10) / 2;
  RestAtEnd();
}

unsigned TAniSwitch::Interval() const {
  return unsigned(timer_->interval());
}

void TAniSwitch::SetInterval(unsigned value) {
  // Clamped to what QTimer's int interval can hold.
  timer_->setInterval(int(std::clamp(value, 1u, unsigned(INT32_MAX))));
}

void TAniSwitch::SetSwitchState(bool value) {
  switchState_ = value;
  RestAtEnd();
  update();
}

bool TAniSwitch::Animating() const {
  return timer_->isActive();
}

void TAniSwitch::SetOrientation(TUDOrientation value) {
  if (value != orientation_) {
    // Only a control whose shape fits the old orientation (wider than tall when horizontal, taller
    // than wide when vertical) has its sides exchanged.
    const bool shapedForOld = (orientation_ == udHorizontal && height() < width()) ||
                              (orientation_ == udVertical && width() < height());
    if (shapedForOld) {
      // While swapping_ is set, a resize event passes rescale false; the direct call below records
      // the new size at once, so a resize event arriving later finds nothing to rescale.
      swapping_ = true;
      resize(height(), width());
      SizeChanged(false);
      swapping_ = false;
    }
  }
  orientation_ = value;
  update();
}

void TAniSwitch::resizeEvent(QResizeEvent*) {
  SizeChanged(!swapping_);
}

void TAniSwitch::SizeChanged(bool) {
  update();
}

void TAniSwitch::Press(bool byMouse) {
  if (half_ > 0) {
    timer_->start();
    startTick_ = platform::TickCount();
    // The first step is taken at once: off at +2 with Half 2 goes to 1. The state itself flips
    // only in TimerTick when an end is reached.
    position_ += switchState_ ? 1 : -1;
  } else {
    // With Half 0 there is no animation: the switch jumps to the other end, flips and reports at
    // once.
    position_ = switchState_ ? 1 : -1;
    switchState_ = !switchState_;
    emit OnChange();
  }
  // A key press always takes focus; a mouse press only when the policy includes tab focus, as the
  // default StrongFocus does.
  if (!byMouse || (focusPolicy() & Qt::TabFocus))
    setFocus(byMouse ? Qt::MouseFocusReason : Qt::OtherFocusReason);
  update();
}

void TAniSwitch::TimerTick() {
  const std::uint32_t interval = std::max(Interval(), 1u);
  const int steps =
      int(std::max<std::uint32_t>(platform::MillisecondsSince(startTick_) / interval, 1u));
  position_ = std::clamp(position_ + (switchState_ ? steps : -steps), -half_, half_);
  // The clamp guarantees an end is reached; the position stays at that end, which matches
  // RestAtEnd for the new state.
  if (std::abs(position_) == half_) {
    timer_->stop();
    switchState_ = !switchState_;
    emit OnChange();
  }
  update();
}

void TAniSwitch::mousePressEvent(QMouseEvent*) {
  Press(true);
}

void TAniSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    Press(false);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TAniSwitch::focusInEvent(QFocusEvent*) {
  update();
}

void TAniSwitch::focusOutEvent(QFocusEvent*) {
  update();
}

// --- TLeverSwitch ----------------------------------------------------------

namespace {

// Both pictures are drawn in the upright (vertical) frame; the transposed one
// swaps x and y of every point.
class Frame {
 public:
  Frame(QPainter& painter, bool transposed) : painter_(painter), transposed_(transposed) {}

  QRect Box(int x1, int y1, int x2, int y2) const {
    if (transposed_) {
      std::swap(x1, y1);
      std::swap(x2, y2);
    }
    // QRect's point form is inclusive, hence the -1: Box(0,0,10,20) covers 10×20 pixels from (0,0)
    // to (9,19), and transposed from (0,0) to (19,9).
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
  }
  void Ellipse(int x1, int y1, int x2, int y2) { painter_.drawEllipse(Box(x1, y1, x2, y2)); }
  // Corner radii given along x and y of the upright frame.
  void RoundRect(int x1, int y1, int x2, int y2, int rx, int ry) {
    if (transposed_) std::swap(rx, ry);
    painter_.drawRoundedRect(Box(x1, y1, x2, y2), rx, ry);
  }

 private:
  QPainter& painter_;
  bool transposed_;
};

void DrawFocusRect(QWidget* widget, QPainter& painter) {
  QStyleOptionFocusRect option;
  // Takes rect, palette and state from the widget, so the frame surrounds the whole control.
  option.initFrom(widget);
  option.backgroundColor = widget->palette().color(QPalette::Button);
  widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

}  // namespace

TLeverSwitch::TLeverSwitch(QWidget* parent) : TAniSwitch(parent) {
  // Matches reference_, so the first size change rescales from 20×56.
  resize(20, 56);
}

// Each setter only stores and repaints; nothing is rescaled or checked.
#define LEVER_SETTER(Name, member, Type)     \
  void TLeverSwitch::Set##Name(Type value) { \
    member = value;                          \
    update();                                \
  }
LEVER_SETTER(Lever, lever_, const QColor&)
LEVER_SETTER(Pipe, pipe_, const QColor&)
LEVER_SETTER(Interior, interior_, const QColor&)
LEVER_SETTER(Front, front_, const QColor&)
LEVER_SETTER(Screw, screw_, const QColor&)
LEVER_SETTER(LeverWidth, leverWidth_, int)
LEVER_SETTER(LeverHeight, leverHeight_, int)
LEVER_SETTER(PipeWidth, pipeWidth_, int)
LEVER_SETTER(PipeHeight, pipeHeight_, int)
LEVER_SETTER(ScrewSize, screwSize_, int)
#undef LEVER_SETTER

void TLeverSwitch::SizeChanged(bool rescale) {
  // Widths and screw follow the size across the lever, heights along it: vertical 20×56 widened to
  // 40×56 turns LeverWidth 10 into 20, PipeWidth 5 into 10, ScrewSize 3 into 6.
  if (rescale && size() != reference_) {
    const bool vertical = Orientation() == udVertical;
    const int across = vertical ? width() : height();
    const int along = vertical ? height() : width();
    const int refAcross = vertical ? reference_.width() : reference_.height();
    const int refAlong = vertical ? reference_.height() : reference_.width();
    // Multiplied first, then divided; a control that was of no size has
    // nothing to scale from.
    if (refAcross != 0) {
      leverWidth_ = leverWidth_ * across / refAcross;
      pipeWidth_ = pipeWidth_ * across / refAcross;
      screwSize_ = screwSize_ * across / refAcross;
    }
    if (refAlong != 0) {
      leverHeight_ = leverHeight_ * along / refAlong;
      pipeHeight_ = pipeHeight_ * along / refAlong;
    }
  }
  // Recorded even when not rescaling, so after an orientation turn the next rescale measures from
  // the turned size.
  reference_ = size();
  update();
}

TLeverSwitch::Offsets TLeverSwitch::LeverOffsets() const {
  const int h = Half(), p = Position();
  const int pw = pipeWidth_, ph = pipeHeight_, lw = leverWidth_, lh = leverHeight_;
  Offsets o{};
  // Half 0 leaves p at ±1: with PipeHeight 10 and LeverHeight 20, p 1 gives pipe 0..10 and knob
  // 8..28.
  if (h == 0) {
    o.a = 0;
    o.b = ph * p;
    o.c = (4 * ph * p) / 5;
    o.d = o.c + lh * p;
  } else if (p >= 0) {
    o.a = -((pw - pw * p / h) / 2);
    o.b = (pw - pw * p / h) / 2 + ph * p / h;
    o.c = (4 * ph * p / 5) / h - (lw - lw * p / h) / 2;
    o.d = (4 * ph * p / 5) / h + lh * p / h + (lw - lw * p / h) / 2;
  } else {
    // Mirror of the branch above: p -1 with Half 1 gives pipe 0..-10 and knob -8..-28, the lever
    // pointing the other way.
    o.a = (pw * p / h + pw) / 2;
    o.b = ph * p / h - o.a;
    o.c = (4 * ph * p / 5) / h + (lw * p / h + lw) / 2;
    o.d = (4 * ph * p / 5) / h + lh * p / h - (lw * p / h + lw) / 2;
  }
  return o;
}

void TLeverSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool vertical = Orientation() == udVertical;
  // In the upright frame: W across the lever, H along it.
  const int w = vertical ? width() : height();
  const int h = vertical ? height() : width();
  const int cx = w / 2, cy = h / 2, s = screwSize_;
  const Offsets o = LeverOffsets();
  Frame frame(painter, !vertical);

  // Front plate with its screw-coloured rim.
  if (s > 0)
    painter.setPen(QPen(screw_, s));
  else
    painter.setPen(Qt::NoPen);
  painter.setBrush(front_);
  // A circle of diameter w - s about the centre; the rim pen of width s straddles its edge, so the
  // plate spans the full width.
  frame.Ellipse(s / 2, cy - cx + s / 2, w - s / 2, cy + cx - s / 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(interior_);
  // The hole is 1.2 pipe widths across and 2.5 screw sizes shorter than the plate along the lever.
  frame.Ellipse(cx - 6 * pipeWidth_ / 10, cy - cx + 5 * s / 4, cx + 6 * pipeWidth_ / 10,
                cy + cx - 5 * s / 4);
  painter.setBrush(pipe_);
  // The pipe spans centre+A to centre+B, with corner radii of half its width and half its height.
  frame.RoundRect(cx - pipeWidth_ / 2, cy + o.a, cx + pipeWidth_ / 2, cy + o.b, pipeWidth_ / 2,
                  pipeHeight_ / 2);
  painter.setBrush(lever_);
  frame.Ellipse(cx - leverWidth_ / 2, cy + o.c, cx + leverWidth_ / 2, cy + o.d);

  // Drawn last so it lies over the picture.
  if (hasFocus()) DrawFocusRect(this, painter);
}

// --- TPushPullSwitch -------------------------------------------------------

TPushPullSwitch::TPushPullSwitch(QWidget* parent) : TAniSwitch(parent) {
  // With the default sizes this is 34×64.
  resize(pullHeight_ + 20 + boardWidth_ / 2, boardWidth_ + 60);
}

#define PUSHPULL_SETTER(Name, member, Type)     \
  void TPushPullSwitch::Set##Name(Type value) { \
    member = value;                             \
    update();                                   \
  }
PUSHPULL_SETTER(TopColor, topColor_, const QColor&)
PUSHPULL_SETTER(BottomColor, bottomColor_, const QColor&)
PUSHPULL_SETTER(SideColor, sideColor_, const QColor&)
PUSHPULL_SETTER(TopSideColor, topSideColor_, const QColor&)
PUSHPULL_SETTER(BottomSideColor, bottomSideColor_, const QColor&)
PUSHPULL_SETTER(BoardColor, boardColor_, const QColor&)
PUSHPULL_SETTER(PushHeight, pushHeight_, int)
PUSHPULL_SETTER(PullHeight, pullHeight_, int)
PUSHPULL_SETTER(BoardWidth, boardWidth_, int)
PUSHPULL_SETTER(TopWidth, topWidth_, int)
PUSHPULL_SETTER(BottomWidth, bottomWidth_, int)
#undef PUSHPULL_SETTER

int TPushPullSwitch::PaintHalf() const {
  // Keeps the divisions in FaceColor, ShadedTopColor and paintEvent off zero when Half is 0.
  return std::max(Half(), 1);
}

QColor TPushPullSwitch::FaceColor() const {
  const int h = PaintHalf(), p = Position();
  auto mix = [&](int bottom, int top) {
    // Blends from bottom at p -h to top at p +h: the default reds 159 and 0 give 79 at p 0.
    return std::min(bottom * (h - p) / h / 2 + top * (h + p) / h / 2, 255);
  };
  return QColor(mix(bottomColor_.red(), topColor_.red()),
                mix(bottomColor_.green(), topColor_.green()),
                mix(bottomColor_.blue(), topColor_.blue()));
}

QColor TPushPullSwitch::ShadedTopColor() const {
  const int h = PaintHalf(), p = Position();
  // Scales the top colour from full at p -h to half at p +h: default blue 255 gives 255, 191 at p
  // 0, and 127.
  auto shade = [&](int top) { return std::clamp(top * (3 * h - p) / h / 4, 0, 255); };
  return QColor(shade(topColor_.red()), shade(topColor_.green()), shade(topColor_.blue()));
}

void TPushPullSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool vertical = Orientation() == udVertical;
  const int w = vertical ? width() : height();
  const int hh = vertical ? height() : width();
  const int half = PaintHalf(), p = Position();
  const int bw = boardWidth_, push = pushHeight_, pull = std::abs(pullHeight_);
  const bool mirrored = pullHeight_ < 0;

  // The angles by which the knob's edges turn as it moves.
  const int rb = hh / 2 - bottomWidth_ - bw;
  const int rt = hh / 2 - topWidth_ - bw;
  // A radius of nothing or less turns the edge fully.
  auto edgeAngle = [pull](int radius) {
    // The angle whose sine is PullHeight over the radius, ±1 at most; a radius of 0 or less gives
    // the full quarter turn.
    const double ratio = radius > 0 ? std::clamp(double(pull) / radius, -1.0, 1.0) : 1.0;
    return std::asin(ratio);
  };
  const double eb = edgeAngle(rb), et = edgeAngle(rt);
  // travel is 0 at Position +Half and 1 at -Half, so the bottom edge turns by up to eb as the top
  // edge straightens from et.
  const double travel = double(half - p) / half / 2;
  const double e = eb * travel;
  const double f = et * (1 - travel);
  // Offsets of the turned edges: g and l across the control, k and m along it from the middle.
  const int g = int(std::nearbyint(rb * std::sin(e)));
  const int k = int(std::nearbyint(rb * std::cos(2 * e)));
  const int l = int(std::nearbyint(rt * std::sin(f)));
  const int m = int(std::nearbyint(rt * std::cos(2 * f)));
  // Where the bottom and top edges meet the face, push plus board width in from the far side.
  const int o = w - bw - push - g;
  const int t = w - bw - push - l;
  const int my = hh / 2;

  // Upright frame, then mirrored for a negative PullHeight, then transposed.
  auto at = [&](int x, int y) {
    // A negative PullHeight mirrors x within w before the frame is transposed.
    if (mirrored) x = w - x;
    return vertical ? QPoint(x, y) : QPoint(y, x);
  };
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (bw > 0) {
    painter.setPen(QPen(boardColor_, bw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The board's stroke of width bw is centred bw/2 in from its edges; the corners are sorted
    // again because mirroring or transposing can swap them.
    const QPoint a = at(bw / 2 + pull + push, bw / 2), b = at(w - bw / 2, hh - bw / 2);
    painter.drawRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                           QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))));
  }
  painter.setPen(Qt::NoPen);
  auto polygon = [&](std::initializer_list<QPoint> points, const QColor& colour) {
    QPolygon shape;
    for (const QPoint& point : points) shape << at(point.x(), point.y());
    painter.setBrush(colour);
    painter.drawPolygon(shape);
  };
  // The side is painted first, then face, shaded top, top side and bottom side, each over the ones
  // before.
  polygon({{w - bw, bw}, {w - bw, hh - bw}, {o, my + k}, {w - bw - push, my}, {t, my - m}},
          sideColor_);
  polygon({{pull, my}, {w - bw - push, my}, {o, my + k}, {pull - g, my + k}}, FaceColor());
  polygon({{pull, my}, {w - bw - push, my}, {t, my - m}, {pull - l, my - m}}, ShadedTopColor());
  polygon({{bw + pull + push, bw}, {w - bw, bw}, {t, my - m}, {pull - l, my - m}}, topSideColor_);
  polygon({{bw + pull + push, hh - bw}, {w - bw, hh - bw}, {o, my + k}, {pull - g, my + k}},
          bottomSideColor_);
}
