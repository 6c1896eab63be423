/*
 * Draws a dial instrument as a Qt widget. Resizing and the bevel width lay out the bevels and the
 * dial, LayoutArc derives the arc's radius and pivot from the dial, and Repaint marks the whole
 * control for redrawing. paintEvent renders everything into a kept image only when a full paint is
 * pending or the size changed, then copies that image to the screen. Colour, zone and position
 * setters draw onto the kept image through DrawOnPicture instead, redrawing ticks, caption and
 * needle but no numbers; SetPosition first erases the old needle with the background colour.
 */
#include "controls/AnalogMeter.h"

#include <QFontMetrics>
#include <QFrame>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Reals become integers by truncation; what does not fit an int is held at
// its limit.
int Trunc(double value) {
  // NaN gives 0; otherwise the fraction is cut toward zero, so 3.9 gives 3 and -3.9 gives -3.
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return int(value);
}

double Radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// Mouse events pass through the frame to the control beneath it.
QFrame* NewBevel(QWidget* parent, QFrame::Shadow shadow) {
  auto* bevel = new QFrame(parent);
  bevel->setFrameStyle(QFrame::Panel | shadow);
  bevel->setLineWidth(1);
  bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
  return bevel;
}

}  // namespace

QString MeterNumberText(double value, int precision, int digits, const QLocale& locale) {
  double shown = value;
  // Rounds to `precision` significant digits: 1234.5 with precision 2 has 4 integer digits, scale
  // 0.01, so 1200; 0.0456 has -1, scale 1000, so 0.046.
  if (precision > 0 && shown != 0.0 && std::isfinite(shown)) {
    const int integerDigits = int(std::floor(std::log10(std::fabs(shown)))) + 1;
    const double scale = std::pow(10.0, precision - integerDigits);
    shown = std::round(shown * scale) / scale;
  }
  QLocale withGroups = locale;
  // Clears OmitGroupSeparator so the separators are written even when the given locale leaves them
  // out.
  withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return withGroups.toString(shown, 'f', std::max(digits, 0));
}

TAnalogMeter::TAnalogMeter(QWidget* parent) : QWidget(parent) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // These sizes match the dial defaults of the header: a bevel width of 5 on 241 by 105 gives the
  // dial (6,6) to (236,100).
  setGeometry(0, 0, 241, 105);
  outerBevel_ = NewBevel(this, QFrame::Raised);
  outerBevel_->setGeometry(0, 0, 241, 105);
  innerBevel_ = NewBevel(this, QFrame::Sunken);
  innerBevel_->setGeometry(5, 5, 231, 95);
}

QRect TAnalogMeter::DialRect() const {
  // QRect corners are inclusive, so the dial ends one pixel before dialRight_ and dialBottom_.
  return QRect(QPoint(dialLeft_, dialTop_), QPoint(dialRight_ - 1, dialBottom_ - 1));
}

// --- setters ---------------------------------------------------------------

void TAnalogMeter::SetBackground(const QColor& value) {
  background_ = value;
  Repaint();
}

void TAnalogMeter::SetBevelWidth(int value) {
  // The bevels on both sides plus 20 pixels must fit; a height of 105 allows at most 42.
  if (2 * value + 20 > width()) value = (width() - 20) / 2;
  if (2 * value + 20 > height()) value = (height() - 20) / 2;
  bevelWidth_ = std::max(value, 0);
  LayoutBevels();
}

void TAnalogMeter::SetNumDistance(int value) {
  numDistance_ = value;
  Repaint();
}

void TAnalogMeter::SetTicks(int value) {
  // At least 2 ticks keeps the interval count in DrawScale at 1 or more, which it divides by.
  ticks_ = std::clamp(value, 2, 10000);
  Repaint();
}

void TAnalogMeter::SetColor1(const QColor& value) {
  color1_ = value;
  // Repaints only the scale on the kept picture; the new ticks and needle are drawn over the old
  // ones in the same places.
  DrawOnPicture([this](QPainter& painter) { DrawScale(painter, false); });
}

void TAnalogMeter::SetColor2(const QColor& value) {
  color2_ = value;
  DrawOnPicture([this](QPainter& painter) { DrawScale(painter, false); });
}

void TAnalogMeter::SetColor3(const QColor& value) {
  color3_ = value;
  DrawOnPicture([this](QPainter& painter) { DrawScale(painter, false); });
}

void TAnalogMeter::SetBigTicksDiv(int value) {
  bigTicksDiv_ = std::max(value, 1);
  Repaint();
}

void TAnalogMeter::SetTickHeight(int value) {
  tickHeight_ = std::max(value, 0);
  Repaint();
}

void TAnalogMeter::SetBigTickHeight(int value) {
  bigTickHeight_ = std::max(value, 0);
  Repaint();
}

void TAnalogMeter::SetNeedleColor(const QColor& value) {
  needleColor_ = value;
  DrawOnPicture([this](QPainter& painter) { DrawScale(painter, false); });
}

void TAnalogMeter::SetNeedleWidth(int value) {
  needleWidth_ = std::max(value, 0);
  Repaint();
}

void TAnalogMeter::SetAngle(int value) {
  angle_ = std::max(value, 1);
  LayoutArc();
}

void TAnalogMeter::SetMin(double value) {
  // Keeps Min <= Position <= Max: with Position 2, asking for Min 3 gives Min 2.
  min_ = std::min({value, position_, max_});
  Repaint();
}

void TAnalogMeter::SetMax(double value) {
  max_ = std::max({value, position_, min_});
  Repaint();
}

void TAnalogMeter::SetPosition(double value) {
  value = std::clamp(value, min_, max_);
  // The old needle is erased while position_ still holds the old value, then the scale is redrawn
  // with the new one, restoring ticks the erasure crossed.
  DrawOnPicture([this, value](QPainter& painter) {
    EraseNeedle(painter);
    position_ = value;
    DrawScale(painter, false);
  });
  // Set again because DrawOnPicture may fall back to a full repaint without running the lambda.
  position_ = value;
}

void TAnalogMeter::SetPrecision(int value) {
  precision_ = std::max(value, 0);
  Repaint();
}

void TAnalogMeter::SetDigits(int value) {
  digits_ = std::max(value, 0);
  Repaint();
}

void TAnalogMeter::SetPercent1(int value) {
  percent1_ = std::clamp(value, 0, 100);
  DrawOnPicture([this](QPainter& painter) { DrawScale(painter, false); });
}

void TAnalogMeter::SetPercent2(int value) {
  percent2_ = std::clamp(value, 0, 100);
  DrawOnPicture([this](QPainter& painter) { DrawScale(painter, false); });
}

void TAnalogMeter::SetCaption(const QString& value) {
  caption_ = value;
  Repaint();
}

void TAnalogMeter::SetFontColor(const QColor& value) {
  fontColor_ = value;
  Repaint();
}

// --- layout ----------------------------------------------------------------

void TAnalogMeter::resizeEvent(QResizeEvent*) {
  // A control without a parent keeps its layout and only repaints.
  if (!parentWidget()) {
    Repaint();
    return;
  }
  // Grows the control to the smallest size the bevels allow before laying out.
  const int minWidth = 2 * bevelWidth_ + 20, minHeight = 2 * bevelWidth_ + 15;
  if (width() < minWidth || height() < minHeight)
    resize(std::max(width(), minWidth), std::max(height(), minHeight));
  LayoutBevels();
}

void TAnalogMeter::LayoutBevels() {
  const int bw = bevelWidth_;
  outerBevel_->setGeometry(rect());
  const int innerWidth = width() - 2 * bw, innerHeight = height() - 2 * bw;
  innerBevel_->setGeometry(bw, bw, innerWidth, innerHeight);
  // The dial starts one pixel inside the inner bevel's top-left edge.
  dialLeft_ = dialTop_ = bw + 1;
  dialRight_ = innerWidth + bw;
  dialBottom_ = innerHeight + bw;
  LayoutArc();
}

void TAnalogMeter::LayoutArc() {
  const int th = QFontMetrics(font()).height();
  const int top = dialTop_, bottom = dialBottom_;
  // With the default dial height 94, text height 13, NumDistance 15 and BigTickHeight 10: 470/4 =
  // 117, radius 74, pivot 113, which lies below the dial; drawing is clipped to it.
  radius_ = (5 * (bottom - top)) / 4 - numDistance_ - 5 - th - bigTickHeight_;
  pivotY_ = numDistance_ + th + radius_ + top + 5;
  const double half = Radians(angle_ / 2.0);
  if (angle_ != 0 && bottom - 5 < pivotY_ - radius_ * std::cos(half)) {
    // The arc's ends would fall below the dial: fit the radius to its height.
    // A whole turn (an Angle of 720) leaves no height to divide by.
    const double rise = 1.0 - std::cos(half);
    if (rise > 1e-9) {
      // At Angle 300 with those numbers: rise 1.866, radius 51/1.866 = 27, pivot 6+27+15+10+6.5 =
      // 64.
      radius_ = Trunc((bottom - top - numDistance_ - 5 - th - bigTickHeight_) / rise);
      pivotY_ = Trunc(top + double(radius_) + numDistance_ + bigTickHeight_ + th * std::sin(half));
    }
  }
  Repaint();
}

// --- painting --------------------------------------------------------------

void TAnalogMeter::Repaint() {
  fullPaintPending_ = true;
  update();
}

template <typename Draw>
void TAnalogMeter::DrawOnPicture(Draw draw) {
  // Without a picture of the current size, or with a full paint already due, drawing on it would
  // be lost; a full repaint takes its place.
  if (picture_.isNull() || fullPaintPending_ || picture_.size() != size()) {
    Repaint();
    return;
  }
  QPainter painter(&picture_);
  painter.setFont(font());
  draw(painter);
  update();
}

void TAnalogMeter::paintEvent(QPaintEvent*) {
  if (fullPaintPending_ || picture_.size() != size()) {
    // The whole picture is drawn anew, so every pixel is covered, as the opaque-paint attribute
    // requires.
    picture_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture_);
    PaintAll(painter);
    fullPaintPending_ = false;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void TAnalogMeter::PaintAll(QPainter& painter) {
  // What the bevels frame is the control's own background.
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setFont(font());
  painter.fillRect(DialRect(), background_);
  DrawScale(painter, true);
}

QLineF TAnalogMeter::NeedleLine() const {
  const int cx = width() / 2;
  // An empty range leaves the needle upright instead of dividing by zero.
  const double b = max_ == min_ ? 0.0
                                : (position_ - (max_ + min_) / 2) / (max_ - min_) *
                                      std::numbers::pi * angle_ / 180.0;
  // The needle's angle b is Position's offset from the range's middle times the sweep: 0..5 at
  // Position 5 with Angle 90 gives 45 degrees right; it reaches the outer ends of the big ticks.
  const int n = radius_ + bigTickHeight_;
  return QLineF(cx, pivotY_, Trunc(cx + n * std::sin(b)), Trunc(pivotY_ - n * std::cos(b)));
}

void TAnalogMeter::EraseNeedle(QPainter& painter) {
  // The needle was drawn inside the dial only; so is its erasure.
  painter.save();
  painter.setClipRect(DialRect());
  // Antialiasing is off here as in DrawScale, so the erasing line covers the same pixels the
  // needle took.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(background_, needleWidth_, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(NeedleLine());
  painter.restore();
}

void TAnalogMeter::DrawScale(QPainter& painter, bool withNumbers) {
  painter.save();
  painter.setClipRect(DialRect());
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QFontMetrics metrics(font());
  const int th = metrics.height();
  const int cx = width() / 2;
  // n is the count of intervals; tick i stands at (i - n/2)/n of the sweep, from -Angle/2 to
  // +Angle/2.
  const int n = ticks_ - 1;
  auto text = [&](int x, int y, const QString& shown) {
    const int tw = metrics.horizontalAdvance(shown);
    // The box behind the text is filled first so the text replaces what lay there; y is the text's
    // top.
    painter.fillRect(QRect(x, y, tw, th), background_);
    painter.setPen(fontColor_);
    painter.drawText(x, y + metrics.ascent(), shown);
  };

  QColor pen = color1_;
  for (int i = 0; i < ticks_; ++i) {
    // Integer percent of the scale: with 51 ticks and zones 60 and 20, tick 30 (60%) is Color1, 31
    // (62%) Color2, 41 (82%) Color3.
    const int percent = i * 100 / n;
    if (percent > percent1_) pen = percent > percent1_ + percent2_ ? color3_ : color2_;
    const double a = (i - n / 2.0) / n * std::numbers::pi * angle_ / 180.0;
    // Big ticks are every BigTicksDiv-th from the first: 51 ticks by 10 give 6 numbers, 0 to 5 for
    // the default range.
    const bool big = i % bigTicksDiv_ == 0;
    const int length = radius_ + (big ? bigTickHeight_ : tickHeight_);
    painter.setPen(QPen(pen, 1));
    painter.drawLine(Trunc(cx + radius_ * std::sin(a)), Trunc(pivotY_ - radius_ * std::cos(a)),
                     Trunc(cx + length * std::sin(a)), Trunc(pivotY_ - length * std::cos(a)));
    if (big && withNumbers) {
      const QString shown =
          MeterNumberText(min_ + double(i) / n * (max_ - min_), precision_, digits_);
      const int g = numDistance_ + radius_;
      const int ax = Trunc(cx + g * std::sin(a)), ay = Trunc(pivotY_ - g * std::cos(a));
      // Centred on the anchor, standing on it.
      text(ax - metrics.horizontalAdvance(shown) / 2, ay - th, shown);
    }
  }
  // The caption is centred, its top 11 pixels plus a text height above the dial's bottom.
  text(cx - metrics.horizontalAdvance(caption_) / 2, dialBottom_ - th - 11, caption_);
  // The needle is drawn last so it lies over ticks and text.
  painter.setPen(QPen(needleColor_, needleWidth_, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(NeedleLine());
  painter.restore();
}
