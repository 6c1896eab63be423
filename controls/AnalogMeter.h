// TAnalogMeter: a dial instrument with a scale of ticks on an arc, numbers at
// the big ticks, three colour zones, a caption and a needle showing Position
// between Min and Max.
#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QWidget>

class QFrame;
class QPainter;

// A scale number: rounded to `precision` significant digits (none when
// below 1), written with `digits` decimals and the locale's group separators.
QString MeterNumberText(double value, int precision, int digits, const QLocale& locale = QLocale());

class TAnalogMeter : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor Background READ Background WRITE SetBackground)
  Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
  Q_PROPERTY(int NumDistance READ NumDistance WRITE SetNumDistance)
  Q_PROPERTY(int Ticks READ Ticks WRITE SetTicks)
  Q_PROPERTY(QColor Color1 READ Color1 WRITE SetColor1)
  Q_PROPERTY(QColor Color2 READ Color2 WRITE SetColor2)
  Q_PROPERTY(QColor Color3 READ Color3 WRITE SetColor3)
  Q_PROPERTY(int BigTicksDiv READ BigTicksDiv WRITE SetBigTicksDiv)
  Q_PROPERTY(int TickHeight READ TickHeight WRITE SetTickHeight)
  Q_PROPERTY(int BigTickHeight READ BigTickHeight WRITE SetBigTickHeight)
  Q_PROPERTY(QColor NeedleColor READ NeedleColor WRITE SetNeedleColor)
  Q_PROPERTY(int NeedleWidth READ NeedleWidth WRITE SetNeedleWidth)
  Q_PROPERTY(int Angle READ Angle WRITE SetAngle)
  Q_PROPERTY(double Min READ Min WRITE SetMin)
  Q_PROPERTY(double Max READ Max WRITE SetMax)
  Q_PROPERTY(double Position READ Position WRITE SetPosition)
  Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
  Q_PROPERTY(int Digits READ Digits WRITE SetDigits)
  Q_PROPERTY(int Percent1 READ Percent1 WRITE SetPercent1)
  Q_PROPERTY(int Percent2 READ Percent2 WRITE SetPercent2)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)

 public:
  explicit TAnalogMeter(QWidget* parent = nullptr);

  QColor Background() const { return background_; }
  void SetBackground(const QColor& value);
  int BevelWidth() const { return bevelWidth_; }
  // Limited so that the bevels leave room for the dial; lays out again.
  void SetBevelWidth(int value);
  int NumDistance() const { return numDistance_; }
  // Takes effect on the arc at the next layout.
  void SetNumDistance(int value);
  int Ticks() const { return ticks_; }
  void SetTicks(int value);  // 2..10000
  QColor Color1() const { return color1_; }
  void SetColor1(const QColor& value);
  QColor Color2() const { return color2_; }
  void SetColor2(const QColor& value);
  QColor Color3() const { return color3_; }
  void SetColor3(const QColor& value);
  int BigTicksDiv() const { return bigTicksDiv_; }
  void SetBigTicksDiv(int value);  // at least 1
  int TickHeight() const { return tickHeight_; }
  void SetTickHeight(int value);  // at least 0
  int BigTickHeight() const { return bigTickHeight_; }
  // At least 0; takes effect on the arc at the next layout.
  void SetBigTickHeight(int value);
  QColor NeedleColor() const { return needleColor_; }
  void SetNeedleColor(const QColor& value);
  int NeedleWidth() const { return needleWidth_; }
  void SetNeedleWidth(int value);  // at least 0
  int Angle() const { return angle_; }
  void SetAngle(int value);  // degrees, at least 1
  double Min() const { return min_; }
  // Never above Position or Max.
  void SetMin(double value);
  double Max() const { return max_; }
  // Never below Position or Min.
  void SetMax(double value);
  double Position() const { return position_; }
  // Limited to Min..Max; moves the needle without a full repaint.
  void SetPosition(double value);
  int Precision() const { return precision_; }
  void SetPrecision(int value);  // at least 0
  int Digits() const { return digits_; }
  void SetDigits(int value);  // at least 0
  int Percent1() const { return percent1_; }
  void SetPercent1(int value);  // 0..100
  int Percent2() const { return percent2_; }
  void SetPercent2(int value);  // 0..100
  QString Caption() const { return caption_; }
  void SetCaption(const QString& value);
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& value);

  // The layout's results: the dial, the needle radius and the pivot height.
  QRect DialRect() const;
  int NeedleRadius() const { return radius_; }
  int PivotY() const { return pivotY_; }
  QFrame* OuterBevel() const { return outerBevel_; }
  QFrame* InnerBevel() const { return innerBevel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Inner bevel and dial from the bevel width, then the arc.
  void LayoutBevels();
  // Needle radius and pivot from the dial, then a repaint.
  void LayoutArc();
  void Repaint();
  // Draws on the kept picture of the control, as the setters that do not
  // repaint the whole control need.
  void PaintAll(QPainter& painter);
  void DrawScale(QPainter& painter, bool withNumbers);
  void EraseNeedle(QPainter& painter);
  QLineF NeedleLine() const;
  // Runs `draw` on the kept picture when there is one, else repaints.
  template <typename Draw>
  void DrawOnPicture(Draw draw);

  QColor background_{0, 0, 0};
  int bevelWidth_ = 5;
  int numDistance_ = 15;
  int ticks_ = 51;
  QColor color1_{0, 255, 0};
  QColor color2_{255, 255, 0};
  QColor color3_{255, 0, 0};
  int bigTicksDiv_ = 10;
  int tickHeight_ = 5;
  int bigTickHeight_ = 10;
  QColor needleColor_{255, 255, 255};
  int needleWidth_ = 1;
  int angle_ = 90;
  double min_ = 0.0;
  double max_ = 5.0;
  double position_ = 0.0;
  int precision_ = 2;
  int digits_ = 1;
  int percent1_ = 60;
  int percent2_ = 20;
  QString caption_;
  QColor fontColor_{255, 255, 255};

  QFrame* outerBevel_;
  QFrame* innerBevel_;
  int dialLeft_ = 6, dialTop_ = 6, dialRight_ = 236, dialBottom_ = 100;
  int radius_ = 0;
  int pivotY_ = 0;

  // The control's picture as last drawn: the needle is erased from it and
  // drawn again without repainting the rest.
  QImage picture_;
  bool fullPaintPending_ = true;
};
