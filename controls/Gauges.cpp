/*
 * Colour arithmetic and box-based drawing helpers, plus two painted progress bars built on them.
 * ToHls and FromHls convert between RGB and integer hue/lightness/saturation on a 0..255 scale;
 * AdjustLightness and the shaded bar's gradients go through that round trip. The canvas functions
 * take boxes whose right and bottom edges lie outside and turn them into QPainter calls.
 * TCustomGauge holds the range, position and colours, and every setter schedules a repaint. Each
 * paintEvent draws the frame, asks BarLength for the filled width, paints the bar and the rest,
 * then draws PercentText in the box TextBox centres.
 */
#include "controls/Gauges.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// Hue, lightness and saturation on a 0..255 scale.
constexpr int kHlsMax = 255;
// Top of an RGB component; the conversions rescale between this and kHlsMax even though both are
// 255.
constexpr int kRgbMax = 255;

struct Hls {
  int h;
  int l;
  int s;
};

// Integer conversion with rounding at each division. Pure red (255,0,0): l = 127, s =
// (255*255+127)/255 = 255, gDelta = bDelta = (255*42+127)/255 = 42, rDelta = 0, so h = 42-42 = 0;
// pure blue gives h = 170 + 42 - 42 = 170.
Hls ToHls(const QColor& color) {
  const int r = color.red(), g = color.green(), b = color.blue();
  const int cMax = std::max({r, g, b});
  const int cMin = std::min({r, g, b});
  Hls hls{0, (cMax + cMin) / 2, 0};
  if (cMax == cMin) return hls;  // grey: no hue, no saturation
  const int delta = cMax - cMin;
  const int sum = cMax + cMin;
  // The denominator switches above half lightness so saturation stays within 0..255 on both sides.
  if (hls.l <= kHlsMax / 2)
    hls.s = (delta * kHlsMax + sum / 2) / sum;
  else
    hls.s = (delta * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
  // Each component's distance from the largest, scaled to one sixth of the hue circle (255/6 = 42)
  // and rounded.
  const int rDelta = ((cMax - r) * (kHlsMax / 6) + delta / 2) / delta;
  const int gDelta = ((cMax - g) * (kHlsMax / 6) + delta / 2) / delta;
  const int bDelta = ((cMax - b) * (kHlsMax / 6) + delta / 2) / delta;
  if (r == cMax)
    hls.h = bDelta - gDelta;
  else if (g == cMax)
    hls.h = kHlsMax / 3 + rDelta - bDelta;
  else
    hls.h = 2 * kHlsMax / 3 + gDelta - rDelta;
  // Brings the hue back into 0..255 after the subtraction above.
  if (hls.h < 0) hls.h += kHlsMax;
  if (hls.h > kHlsMax) hls.h -= kHlsMax;
  return hls;
}

// Piecewise-linear ramp: rises from n1 to n2 over the first sixth, holds n2 to the half, falls
// back over the next sixth and stays at n1 after; the hue is first wrapped by one turn.
int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3)
    return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return n1;
}

// Rescales from the HLS scale to 0..255 with rounding; the clamp catches values the ramp pushes
// past either end.
int ToComponent(int value) {
  return std::clamp((value * kRgbMax + kHlsMax / 2) / kHlsMax, 0, 255);
}

// Inverse of ToHls with the same rounding. (0,127,255): magic2 = (127*510+127)/255 = 254, magic1 =
// 0; red reads hue 85, giving 254, green hue 0 gives 0, blue hue -85 wraps to 170 and gives 0, so
// the result is (254,0,0).
QColor FromHls(const Hls& hls) {
  if (hls.s == 0) {
    const int grey = ToComponent(hls.l);
    return QColor(grey, grey, grey);
  }
  int magic2;
  if (hls.l <= kHlsMax / 2)
    magic2 = (hls.l * (kHlsMax + hls.s) + kHlsMax / 2) / kHlsMax;
  else
    magic2 = hls.l + hls.s - (hls.l * hls.s + kHlsMax / 2) / kHlsMax;
  const int magic1 = 2 * hls.l - magic2;
  return QColor(ToComponent(HueToRgb(magic1, magic2, hls.h + kHlsMax / 3)),
                ToComponent(HueToRgb(magic1, magic2, hls.h)),
                ToComponent(HueToRgb(magic1, magic2, hls.h - kHlsMax / 3)));
}

// The bar's sums run in 32-bit signed arithmetic and wrap like it.
std::int32_t Wrap32(std::int64_t value) {
  // Keeps the low 32 bits; since C++20 this conversion is defined as modular.
  return static_cast<std::int32_t>(value);
}

// A zero divisor gives 0 instead of a trap, and the 64-bit quotient lets INT_MIN / -1 wrap instead
// of overflowing.
std::int32_t Div32(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  return Wrap32(std::int64_t{a} / b);
}

}  // namespace

QColor AdjustLightness(const QColor& color, int delta) {
  Hls hls = ToHls(color);
  // Clamped before converting back, so lightness stays within the scale FromHls expects.
  hls.l = std::clamp(hls.l + delta, 0, kHlsMax);
  return FromHls(hls);
}

int ColorLightness(const QColor& color) {
  return ToHls(color).l;
}

QColor InvertColor(const QColor& color) {
  const int r = color.red(), g = color.green(), b = color.blue();
  // The summed distance from mid grey chooses the mapping. (128,128,128) scores 0, and each
  // component, not below 128, drops by 160 to 0, giving black; (0,0,0) scores 384 and flips to
  // white.
  if (std::abs(128 - r) + std::abs(128 - g) + std::abs(128 - b) < 320) {
    auto shift = [](int c) { return c < 128 ? std::min(c + 160, 255) : std::max(c - 160, 0); };
    return QColor(shift(r), shift(g), shift(b));
  }
  return QColor(255 - r, 255 - g, 255 - b);
}

namespace canvas {

namespace {

// The Qt rectangle whose 1-pixel outline covers exactly the box.
QRect OutlineRect(int left, int top, int right, int bottom) {
  // Qt draws a 1-pixel outline one pixel wider and taller than the rectangle, so a 10-pixel box
  // needs width 9.
  return QRect(left, top, right - left - 1, bottom - top - 1);
}

void SetPenAndBrush(QPainter& painter, const QColor& pen, const QColor& brush) {
  // Antialiasing off keeps outlines on whole pixels; an invalid colour becomes no brush, so shapes
  // stay unfilled.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(pen, 1));
  painter.setBrush(brush.isValid() ? QBrush(brush) : QBrush(Qt::NoBrush));
}

// The angle of the point where the radial toward (x, y) meets the ellipse, in
// the ellipse's own parameter (which is what Qt's arc angles are).
double RadialAngle(int left, int top, int right, int bottom, int x, int y) {
  // Offsets are divided by the radii to reach the ellipse's own parameter, and y is negated
  // because screen y grows downward while angles turn counter-clockwise. The 0.5 floor keeps the
  // divisors nonzero.
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double rx = std::max((right - left) / 2.0, 0.5), ry = std::max((bottom - top) / 2.0, 0.5);
  return std::atan2(-(y - cy) / ry, (x - cx) / rx) * 180.0 / std::numbers::pi;
}

}  // namespace

void Rectangle(QPainter& painter, int left, int top, int right, int bottom, const QColor& pen,
               const QColor& brush) {
  // Built from filled strips instead of a QPainter outline, so the edges land exactly on the box;
  // the inside is filled first and the four edges go over it.
  if (right <= left || bottom <= top) return;
  if (brush.isValid()) FillRect(painter, left + 1, top + 1, right - 1, bottom - 1, brush);
  FillRect(painter, left, top, right, top + 1, pen);
  FillRect(painter, left, bottom - 1, right, bottom, pen);
  FillRect(painter, left, top, left + 1, bottom, pen);
  FillRect(painter, right - 1, top, right, bottom, pen);
}

void FillRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& brush) {
  if (right <= left || bottom <= top || !brush.isValid()) return;
  // Exclusive right and bottom become width and height directly.
  painter.fillRect(QRect(left, top, right - left, bottom - top), brush);
}

void VerticalGradient(QPainter& painter, int left, int top, int right, int bottom,
                      const QColor& topColor, const QColor& bottomColor) {
  if (right <= left || bottom <= top) return;
  // The divisor is rows minus one so the last row gets exactly bottomColor: three rows from 0 to
  // 255 give 0, 127, 255. A one-row box uses 1 and shows only topColor.
  const int steps = std::max(bottom - top - 1, 1);
  auto mix = [steps](int from, int to, int row) { return from + (to - from) * row / steps; };
  for (int row = 0; row < bottom - top; ++row) {
    const QColor color(mix(topColor.red(), bottomColor.red(), row),
                       mix(topColor.green(), bottomColor.green(), row),
                       mix(topColor.blue(), bottomColor.blue(), row));
    painter.fillRect(QRect(left, top + row, right - left, 1), color);
  }
}

void Ellipse(QPainter& painter, int left, int top, int right, int bottom, const QColor& pen,
             const QColor& brush) {
  if (right <= left || bottom <= top) return;
  SetPenAndBrush(painter, pen, brush);
  painter.drawEllipse(OutlineRect(left, top, right, bottom));
}

void Pie(QPainter& painter, int left, int top, int right, int bottom, int startX, int startY,
         int endX, int endY, const QColor& pen, const QColor& brush) {
  if (right <= left || bottom <= top) return;
  // The span is forced positive so the sector runs counter-clockwise; equal start and end radials
  // give a full 360. Angles are multiplied by 16 for Qt's units.
  const double start = RadialAngle(left, top, right, bottom, startX, startY);
  double span = RadialAngle(left, top, right, bottom, endX, endY) - start;
  while (span <= 0) span += 360.0;
  SetPenAndBrush(painter, pen, brush);
  painter.drawPie(OutlineRect(left, top, right, bottom), int(std::lround(start * 16)),
                  int(std::lround(span * 16)));
}

void Arc(QPainter& painter, int left, int top, int right, int bottom, int startAngle16,
         int sweepAngle16, const QColor& pen) {
  if (right <= left || bottom <= top) return;
  // An invalid brush colour, so the arc is not filled.
  SetPenAndBrush(painter, pen, QColor());
  painter.drawArc(OutlineRect(left, top, right, bottom), startAngle16, sweepAngle16);
}

}  // namespace canvas

TCustomGauge::TCustomGauge(QWidget* parent) : QWidget(parent) {
  // Default size before any layout places the widget.
  setGeometry(0, 0, 200, 40);
}

void TCustomGauge::SetProgress(int value) {
  progress_ = value;
  update();
}

void TCustomGauge::SetMaxValue(int value) {
  maxValue_ = value;
  update();
}

void TCustomGauge::SetMinValue(int value) {
  minValue_ = value;
  update();
}

void TCustomGauge::SetTextVisible(bool value) {
  textVisible_ = value;
  update();
}

void TCustomGauge::SetForeColor(const QColor& value) {
  foreColor_ = value;
  update();
}

void TCustomGauge::SetBackColor(const QColor& value) {
  backColor_ = value;
  update();
}

void TCustomGauge::SetColor(const QColor& value) {
  color_ = value;
  update();
}

void TCustomGauge::SetFontColor(const QColor& value) {
  fontColor_ = value;
  update();
}

// The widening runs before the clamp, so min == max yields a range of 1. The position is clamped
// to the range, then scaled to the width inside the frame: width 202, range 0..100, progress 25
// gives 25*200/100 = 50. If MaxValue is below MinValue, the upper clamp runs last and wins.
int TCustomGauge::BarLength() {
  if (maxValue_ == minValue_) maxValue_ = Wrap32(std::int64_t{minValue_} + 1);
  std::int32_t p = progress_;
  if (p < minValue_) p = minValue_;
  if (p > maxValue_) p = maxValue_;
  const std::int32_t done = Wrap32(std::int64_t{p} - minValue_);
  return Div32(Wrap32(std::int64_t{done} * (width() - 2)),
               Wrap32(std::int64_t{maxValue_} - minValue_));
}

// Being const, it does not widen an empty range the way BarLength does; an empty or reversed range
// shows "0%". For range 0..3 at 1 it shows 33%, since the division truncates.
QString TCustomGauge::PercentText() const {
  // A position beyond either end shows as that end, as the bar does; the sum
  // is wide enough for any range.
  const std::int64_t range = std::int64_t{maxValue_} - minValue_;
  if (range <= 0) return QStringLiteral("0%");
  const std::int64_t done = std::clamp<std::int64_t>(std::int64_t{progress_} - minValue_, 0, range);
  return QString::number(done * 100 / range) + QLatin1Char('%');
}

QRect TCustomGauge::TextBox(const QString& text) const {
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text);
  const int textHeight = metrics.height();
  // Centres the text's exact extent in the widget; halves are truncated, so odd sizes sit one
  // pixel up and left.
  return QRect(width() / 2 - textWidth / 2, height() / 2 - textHeight / 2, textWidth, textHeight);
}

TGauge::TGauge(QWidget* parent) : TCustomGauge(parent) {}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  // The brush left by the last paint: the inverted frame colour if the text was shown, otherwise
  // BackColor; on the first paint it is white.
  canvas::Rectangle(painter, 0, 0, w, h, Color(), brushColor_);

  const int p = BarLength();
  brushColor_ = ForeColor();
  // The bar covers columns 1..p inside the frame.
  if (p > 0) canvas::FillRect(painter, 1, 1, p + 1, h - 1, brushColor_);
  brushColor_ = BackColor();
  // At width 202 a bar of 198 leaves columns 199..200 filled, while a bar of 200 leaves none,
  // since 203 < 202 fails.
  if (p + 3 < w) canvas::FillRect(painter, p + 1, 1, w - 1, h - 1, brushColor_);

  const QString text = PercentText();
  if (TextVisible()) {
    // The text gets its own box in the inverted frame colour; the box is exactly the text's size,
    // so drawing starts at its top-left without clipping.
    brushColor_ = InvertColor(Color());
    const QRect box = TextBox(text);
    painter.fillRect(box, brushColor_);
    painter.setPen(FontColor());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  }
}

TGauge3D::TGauge3D(QWidget* parent) : TCustomGauge(parent) {}

void TGauge3D::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  // No step of this paint changes the brush colour, so the frame keeps the
  // canvas's initial white.
  canvas::Rectangle(painter, 0, 0, w, h, Color(), QColor(255, 255, 255));

  const int p = BarLength();
  const QColor f = ForeColor();
  // Row m splits each column: the top half shades from the colour to a lighter one, the bottom
  // half from that lighter one to a darker one.
  const int m = h / 2;
  if (p > 0) {
    const QColor light = AdjustLightness(f, 50);
    if (p > 5) {
      // The body stops before column p-4, leaving columns p-4..p to the loop below.
      canvas::VerticalGradient(painter, 1, 1, p - 4, m, f, light);
      canvas::VerticalGradient(painter, 1, m, p - 4, h - 1, light, AdjustLightness(f, -50));
    }
    // The last five columns darken step by step toward the end of the bar.
    for (int i = 1; i <= 5; ++i) {
      // Column p+i-5 must be at least 1 to stay inside the frame; with p = 2 only i = 4 and 5
      // draw, at columns 1 and 2.
      if (p < 6 - i) continue;
      const int x = p + i - 5;
      // Each step moves all three stops 5 darker: top by -5i, middle by 50-5i, bottom by -50-5i.
      const QColor middle = AdjustLightness(f, 50 - 5 * i);
      canvas::VerticalGradient(painter, x, 1, x + 1, m, AdjustLightness(f, -5 * i), middle);
      canvas::VerticalGradient(painter, x, m, x + 1, h - 1, middle,
                               AdjustLightness(f, -50 - 5 * i));
    }
  }
  if (p + 3 < w) {
    // The end colour's lightness wraps instead of clamping: a very light
    // background darkens toward the bottom.
    Hls end = ToHls(BackColor());
    // A lightness of 230 becomes 280 % 256 = 24.
    end.l = (end.l + 50) % 256;
    canvas::VerticalGradient(painter, p + 1, 1, w - 1, h - 1, BackColor(), FromHls(end));
  }

  const QString text = PercentText();
  if (TextVisible()) {
    painter.setPen(FontColor());
    // Unlike TGauge, the text is drawn straight over the bar, with no background box.
    painter.drawText(TextBox(text), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  }
}
