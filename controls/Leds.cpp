/*
 * Paints round LEDs from ellipse, pie and arc primitives: TLED draws a bezel, a lamp filled in the
 * on or off colour, and a gloss of paired arcs. TLEDLabel reuses the same PaintLed to put that
 * lamp beside, above or below a caption. Every setter stores its value and schedules a repaint.
 * Only SetLabelPosition also resizes, so that the lamp becomes a square as tall as one text line.
 */
#include "controls/Leds.h"

#include <QFontMetrics>
#include <QPainter>

#include "controls/Gauges.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);

// Gloss arcs: 45 degrees on, sweeping 187.5 degrees (in 1/16 degree).
constexpr int kGlossStart16 = 720;
constexpr int kGlossSweep16 = 3000;

}  // namespace

TLED::TLED(QWidget* parent) : QWidget(parent) {
  // A new LED is a 20 by 20 pixel box.
  setGeometry(0, 0, 20, 20);
}

void TLED::SetLit(bool value) {
  lit_ = value;
  update();
}

void TLED::SetOnColor(const QColor& value) {
  onColor_ = value;
  update();
}

void TLED::SetOffColor(const QColor& value) {
  offColor_ = value;
  update();
}

void TLED::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintLed(painter, 0, 0, width(), height());
}

void TLED::PaintLed(QPainter& painter, int x, int y, int w, int h) const {
  const QColor c = lit_ ? onColor_ : offColor_;
  // A sunk bezel: shaded on the upper left, white on the lower right.
  canvas::Ellipse(painter, x, y, x + w, y + h, kBlack, kWhite);
  canvas::Pie(painter, x, y, x + w, y + h, x + w, y + 3, x + 3, y + h, kSilver, kSilver);
  canvas::Pie(painter, x, y, x + w, y + h, x + w - 3, y, x, y + h - 3, kGray, kGray);
  canvas::Ellipse(painter, x, y, x + w, y + h, kBlack, QColor());
  // The lamp is inset 3 pixels inside the bezel on every side and drawn from the current colour
  // and from that colour shifted by -20 in lightness.
  canvas::Ellipse(painter, x + 3, y + 3, x + w - 3, y + h - 3, AdjustLightness(c, -20), c);

  // The gloss: one ring growing and one shrinking meet where the pen is
  // lightest, leaving a light crescent on the upper left of the lamp.
  if (w <= 0) return;
  // k scales the lamp's lightness by 400/64, and pass i adjusts by k*i/w, so the last pass (i =
  // w/10) gets about k/10 whatever the size. For w = 20 there are three passes, i = 0, 1 and 2,
  // with adjustments 0, k/20 and k/10.
  const int k = ColorLightness(c) * 400 / 64;
  const int n = w / 10;
  for (int i = 0; i <= n; ++i) {
    const QColor pen = AdjustLightness(c, k * i / w);
    // The first arc starts at the middle seventh of the box and widens by i per pass, while the
    // second starts w/5 wider and narrows by i. They coincide at i = w/10. For w = 20 both left
    // edges reach 6 on the last pass, as 8 - 2 and 8 - 4 + 2. h/w keeps the vertical steps in
    // proportion for a non-square box.
    canvas::Arc(painter, x + 3 * w / 7 - i, y + 3 * h / 7 - i * h / w, x + 4 * w / 7 + i,
                y + 4 * h / 7 + i * h / w, kGlossStart16, kGlossSweep16, pen);
    canvas::Arc(painter, x + 3 * w / 7 - w / 5 + i, y + (i - w / 5) * h / w + 3 * h / 7,
                x + 4 * w / 7 + w / 5 - i, y + (w / 5 - i) * h / w + 4 * h / 7, kGlossStart16,
                kGlossSweep16, pen);
  }
}

// A new label is 100 by 20 pixels, and its caption starts as the object name.
TLEDLabel::TLEDLabel(QWidget* parent) : TLED(parent), caption_(objectName()) {
  resize(100, 20);
}

void TLEDLabel::SetCaption(const QString& value) {
  caption_ = value;
  update();
}

void TLEDLabel::SetLabelPosition(TLabelPosition value) {
  if (value == labelPosition_) return;
  labelPosition_ = value;
  const QFontMetrics metrics(font());
  const int textHeight = metrics.height();
  const int textWidth = metrics.horizontalAdvance(caption_);
  // With a text height of 16, above or below gives a height of 37, and paintEvent then draws a
  // lamp of 37 - 16 - 5 = 16. Left or right gives a height of 16 and a width 21 more than the
  // caption. In both cases the lamp is a square one text line high.
  if (value == lpAbove || value == lpBelow)
    resize(textWidth, 2 * textHeight + 5);
  else
    resize(textWidth + textHeight + 5, textHeight);
  update();
}

void TLEDLabel::SetTransparent(bool value) {
  transparent_ = value;
  update();
}

void TLEDLabel::SetColor(const QColor& value) {
  color_ = value;
  update();
}

void TLEDLabel::SetFontColor(const QColor& value) {
  fontColor_ = value;
  update();
}

void TLEDLabel::DrawLED(QPainter& painter, int x, int y, int size) const {
  if (size < 8) return;
  PaintLed(painter, x, y, size, size);
}

void TLEDLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  const QColor background = color_.isValid() ? color_ : palette().color(QPalette::Window);
  // A transparent label leaves whatever lies beneath it.
  const QColor brush = transparent_ ? QColor() : background;
  canvas::FillRect(painter, 0, 0, w, h, brush);

  const QFontMetrics metrics(font());
  const int th = metrics.height();
  const int tw = metrics.horizontalAdvance(caption_);
  auto drawCaption = [&](int x, int y) {
    painter.setPen(fontColor_);
    painter.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     caption_);
  };
  switch (labelPosition_) {
    case lpAbove:
      drawCaption((w - tw) / 2, 0);
      // (w - h + th + 5) / 2 is (w - size) / 2, which centres the lamp square horizontally under
      // or over the caption.
      DrawLED(painter, (w - h + th + 5) / 2, th + 5, h - th - 5);
      break;
    case lpBelow:
      drawCaption((w - tw) / 2, h - th);
      DrawLED(painter, (w - h + th + 5) / 2, 0, h - th - 5);
      break;
    case lpLeft:
      drawCaption(0, (h - th) / 2);
      // Clears a caption that runs into the LED's place.
      canvas::FillRect(painter, w - h - 5, 0, w, h, brush);
      // The lamp is a square as tall as the control, flush with its right edge.
      DrawLED(painter, w - h, 0, h);
      break;
    case lpRight:
      // The caption starts 5 pixels past the lamp square on the left.
      drawCaption(h + 5, (h - th) / 2);
      DrawLED(painter, 0, 0, h);
      break;
  }
}
