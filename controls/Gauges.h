// Painted progress bars: TGauge (flat) and TGauge3D (shaded), plus the colour
// arithmetic the painted controls share.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

class QPainter;

// The colour with its hue/lightness/saturation lightness (0..255 scale) moved
// by `delta` and clamped to 0..255; hue and saturation stay.
QColor AdjustLightness(const QColor& color, int delta);
// Lightness on the same scale: (largest + smallest component) div 2.
int ColorLightness(const QColor& color);
// Mid colours move by 160 per component, strong ones flip to 255 - c.
QColor InvertColor(const QColor& color);

// Drawing in the coordinates the painted controls are laid out in: boxes are
// (left, top, right, bottom) with right and bottom outside, a 1-pixel pen
// stays inside the box, an invalid brush colour leaves the inside unfilled,
// and angles run counter-clockwise from three o'clock.
namespace canvas {
void Rectangle(QPainter& painter, int left, int top, int right, int bottom, const QColor& pen,
               const QColor& brush);
// An invalid brush colour fills nothing.
void FillRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& brush);
// Row by row from `topColor` on the first row to `bottomColor` on the last.
void VerticalGradient(QPainter& painter, int left, int top, int right, int bottom,
                      const QColor& topColor, const QColor& bottomColor);
void Ellipse(QPainter& painter, int left, int top, int right, int bottom, const QColor& pen,
             const QColor& brush);
// The sector from the radial toward (startX, startY) counter-clockwise to the
// radial toward (endX, endY).
void Pie(QPainter& painter, int left, int top, int right, int bottom, int startX, int startY,
         int endX, int endY, const QColor& pen, const QColor& brush);
// Angles in 1/16 degree.
void Arc(QPainter& painter, int left, int top, int right, int bottom, int startAngle16,
         int sweepAngle16, const QColor& pen);
}  // namespace canvas

// Properties and geometry shared by both bars; only the painting differs.
class TCustomGauge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Progress READ Progress WRITE SetProgress)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(bool TextVisible READ TextVisible WRITE SetTextVisible)
  Q_PROPERTY(QColor ForeColor READ ForeColor WRITE SetForeColor)
  Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)

 public:
  // Setters store the value as it comes (no range check) and repaint.
  void SetProgress(int value);
  void SetMaxValue(int value);
  void SetMinValue(int value);
  void SetTextVisible(bool value);
  void SetForeColor(const QColor& value);
  void SetBackColor(const QColor& value);
  void SetColor(const QColor& value);  // the one-pixel frame
  void SetFontColor(const QColor& value);

  int Progress() const { return progress_; }
  int MaxValue() const { return maxValue_; }
  int MinValue() const { return minValue_; }
  bool TextVisible() const { return textVisible_; }
  QColor ForeColor() const { return foreColor_; }
  QColor BackColor() const { return backColor_; }
  QColor Color() const { return color_; }
  QColor FontColor() const { return fontColor_; }

 protected:
  explicit TCustomGauge(QWidget* parent);

  // Bar length in pixels inside the frame. An empty range is widened to one
  // step first, and that change to MaxValue is kept.
  int BarLength();
  // The percentage the bar's text shows, within 0 to 100.
  QString PercentText() const;
  QRect TextBox(const QString& text) const;

 private:
  int progress_ = 0;
  int maxValue_ = 100;
  int minValue_ = 0;
  bool textVisible_ = true;
  QColor foreColor_{0, 0, 255};
  QColor backColor_{255, 0, 0};
  QColor color_{0, 0, 0};
  QColor fontColor_{0, 0, 0};
};

class TGauge : public TCustomGauge {
  Q_OBJECT

 public:
  explicit TGauge(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The canvas brush outlives a paint: the frame rectangle is filled with
  // whatever brush the previous paint left.
  QColor brushColor_{255, 255, 255};
};

class TGauge3D : public TCustomGauge {
  Q_OBJECT

 public:
  explicit TGauge3D(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
