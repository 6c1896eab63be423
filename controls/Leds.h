// Painted lamps: TLED, a round LED, and TLEDLabel, an LED with a caption.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

class TLED : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Lit READ Lit WRITE SetLit)
  Q_PROPERTY(QColor OnColor READ OnColor WRITE SetOnColor)
  Q_PROPERTY(QColor OffColor READ OffColor WRITE SetOffColor)

 public:
  explicit TLED(QWidget* parent = nullptr);

  void SetLit(bool value);
  void SetOnColor(const QColor& value);
  void SetOffColor(const QColor& value);

  bool Lit() const { return lit_; }
  QColor OnColor() const { return onColor_; }
  QColor OffColor() const { return offColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The LED in the box (x, y, x + width, y + height) in its current colour.
  void PaintLed(QPainter& painter, int x, int y, int width, int height) const;

 private:
  bool lit_ = false;
  QColor onColor_{0, 255, 0};
  QColor offColor_{0, 128, 0};
};

class TLEDLabel : public TLED {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)

 public:
  enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
  Q_ENUM(TLabelPosition)

  explicit TLEDLabel(QWidget* parent = nullptr);

  // Changes the text without resizing the control.
  void SetCaption(const QString& value);
  // A new position resizes the control around the caption; the current one
  // changes nothing.
  void SetLabelPosition(TLabelPosition value);
  void SetTransparent(bool value);
  // The background; an invalid colour takes the parent's.
  void SetColor(const QColor& value);
  void SetFontColor(const QColor& value);

  QString Caption() const { return caption_; }
  TLabelPosition LabelPosition() const { return labelPosition_; }
  bool Transparent() const { return transparent_; }
  QColor Color() const { return color_; }
  QColor FontColor() const { return fontColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The LED in the square (x, y, x + size, y + size); nothing below 8 pixels.
  void DrawLED(QPainter& painter, int x, int y, int size) const;

 private:
  QString caption_;
  TLabelPosition labelPosition_ = lpRight;
  bool transparent_ = false;
  QColor color_;
  QColor fontColor_{0, 0, 0};
};
