/*
 * Renders TLED and TLEDLabel widgets into RGB32 images over a backdrop colour they should never
 * paint, then checks single pixels or counts pixels of one colour in and out of an expected
 * region. Polar turns an angle and radius within the LED's square into a pixel, so bezel and lamp
 * checks follow the square wherever a layout puts it. The LedLabelTest fixture turns off font
 * antialiasing and records the caption's height and width, and the layout expectations are derived
 * from those two numbers.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <cmath>
#include <functional>
#include <numbers>

#include "controls/Gauges.h"
#include "controls/Leds.h"

namespace {

// Any pixel still in this colour after rendering was left unpainted by the widget, as in the LED's
// corners or a transparent label.
const QColor kBackdrop(255, 0, 255);
// The caption and label colours differ from each other and from the backdrop, so CountColour can
// tell caption, background and unpainted pixels apart.
const QColor kFontColor(0, 0, 255);
const QColor kLabelColor(255, 255, 0);

QImage Render(QWidget& widget) {
  // The fill comes first so that whatever the widget does not draw keeps the backdrop colour.
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(kBackdrop);
  // Passing only DrawChildren leaves out DrawWindowBackground, so the image holds just what the
  // widget paints itself.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QString At(const QImage& image, int x, int y) {
  // A "#rrggbb" string keeps gtest failure messages readable.
  return QColor(image.pixel(x, y)).name();
}

// The pixel at `degrees` (counter-clockwise from three o'clock) and `radius`
// from the centre of the square (left, top, size).
QPoint Polar(int left, int top, int size, double degrees, double radius) {
  // The 0.5 is subtracted before flooring to pick the pixel whose centre lies nearest the point,
  // and y is subtracted because image rows grow downward; for size 40, 0 degrees and radius 18.5,
  // x is floor(20 + 18.5 - 0.5) = 38 and y is floor(20 - 0.5) = 19.
  const double angle = degrees * std::numbers::pi / 180.0;
  const double centre = size / 2.0;
  return QPoint(left + int(std::floor(centre + radius * std::cos(angle) - 0.5)),
                top + int(std::floor(centre - radius * std::sin(angle) - 0.5)));
}

// Pixels of `color` that satisfy `where`, and those that do not.
std::pair<int, int> CountColour(const QImage& image, const QColor& color,
                                const std::function<bool(int, int)>& where) {
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)) == color) ++(where(x, y) ? inside : outside);
  return {inside, outside};
}

TEST(Led, LampShowsOnOrOffColour) {
  TLED led;
  led.resize(40, 40);
  // The pixel (26, 26) lies in the lamp below and right of the centre, away from the gloss in the
  // upper left.
  EXPECT_EQ(At(Render(led), 26, 26), QColor(0, 128, 0).name());  // off: green
  led.SetLit(true);
  EXPECT_EQ(At(Render(led), 26, 26), QColor(0, 255, 0).name());  // on: lime
  led.SetOnColor(QColor(255, 0, 0));
  EXPECT_EQ(At(Render(led), 26, 26), QColor(255, 0, 0).name());
  led.SetLit(false);
  led.SetOffColor(QColor(60, 0, 0));
  // The pixel (13, 30) is in the lower-left part of the lamp, so the off colour is checked away
  // from the first probe as well.
  EXPECT_EQ(At(Render(led), 13, 30), QColor(60, 0, 0).name());
}

TEST(Led, BezelIsShadedUpperLeftAndWhiteLowerRight) {
  TLED led;
  led.resize(40, 40);
  const QImage image = Render(led);
  // The ring between the lamp (radius 17) and the outline (radius 20).
  auto ring = [&](double degrees) {
    // A radius of 18.5 lies midway through the bezel ring.
    const QPoint p = Polar(0, 0, 40, degrees, 18.5);
    return At(image, p.x(), p.y());
  };
  // Angles around 135 degrees fall in the upper-left sector and around 315 in the lower-right one,
  // so each is checked at its middle and 35 degrees to either side.
  EXPECT_EQ(ring(135), QColor(128, 128, 128).name());
  EXPECT_EQ(ring(100), QColor(128, 128, 128).name());
  EXPECT_EQ(ring(170), QColor(128, 128, 128).name());
  EXPECT_EQ(ring(315), QColor(255, 255, 255).name());
  EXPECT_EQ(ring(280), QColor(255, 255, 255).name());
  EXPECT_EQ(ring(350), QColor(255, 255, 255).name());
  // Where the two sectors' edges differ, the silver one shows.
  EXPECT_EQ(ring(45), QColor(192, 192, 192).name());
  // At 45 and 225 degrees the two sectors meet, and the ring there shows silver rather than grey
  // or white.
  EXPECT_EQ(ring(225), QColor(192, 192, 192).name());
  // Black outline; the corners are not painted.
  EXPECT_EQ(At(image, 0, 20), QColor(0, 0, 0).name());
  EXPECT_EQ(At(image, 39, 20), QColor(0, 0, 0).name());
  // The corners lie outside the circle and keep the backdrop colour.
  EXPECT_EQ(At(image, 0, 0), kBackdrop.name());
  EXPECT_EQ(At(image, 39, 39), kBackdrop.name());
}

TEST(Led, GlossLightensOnlyTheUpperLeftOfTheLamp) {
  TLED led;
  led.resize(40, 40);
  led.SetLit(true);
  const QImage image = Render(led);
  const QColor lamp(0, 255, 0);
  int lighterUpperLeft = 0, otherLowerRight = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // Only pixel centres within radius 15 are kept, inside the lamp's radius of 17, so bezel
      // pixels never count.
      if (std::hypot(x + 0.5 - 20, y + 0.5 - 20) > 15) continue;
      const QColor pixel(image.pixel(x, y));
      // The gloss must make some upper-left pixels lighter than the lamp, while every lower-right
      // pixel stays exactly the lamp colour.
      if (x < 18 && y < 18 && ColorLightness(pixel) > ColorLightness(lamp)) ++lighterUpperLeft;
      if (x >= 22 && y >= 22 && pixel != lamp) ++otherLowerRight;
    }
  EXPECT_GT(lighterUpperLeft, 10);
  EXPECT_EQ(otherLowerRight, 0);
}

class LedLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont font = label.font();
    // Without antialiasing, glyph edges are not blended, so every caption pixel equals kFontColor
    // exactly and can be counted.
    font.setStyleStrategy(QFont::NoAntialias);
    label.setFont(font);
    label.SetCaption(QStringLiteral("Otevřeno"));
    label.SetFontColor(kFontColor);
    label.SetColor(kLabelColor);
    const QFontMetrics metrics(label.font());
    // The caption height also sets the LED's side in the sizes expected by
    // NewLabelPositionResizesAroundTheCaption.
    th = metrics.height();
    tw = metrics.horizontalAdvance(label.Caption());
  }

  TLEDLabel label;
  int th = 0;
  int tw = 0;
};

TEST_F(LedLabelTest, CaptionAndLedSitWhereTheLabelPositionSays) {
  struct Case {
    TLEDLabel::TLabelPosition position;
    const char* name;
    // Where the LED's square and the caption must lie in a 160 x 70 label.
    std::function<QRect(int th)> led;
    std::function<bool(int x, int y, int th)> caption;
  };
  const int w = 160, h = 70;
  // In lpAbove and lpBelow the LED's side is h - th - 5 and it is centred horizontally at (w -
  // side) / 2, which equals (w - h + th + 5) / 2; with th = 15 the side is 50 and the left edge is
  // 55.
  const Case cases[] = {
      {TLEDLabel::lpRight, "right", [&](int) { return QRect(0, 0, h, h); },
       [&](int x, int, int) { return x >= h + 5; }},
      {TLEDLabel::lpLeft, "left", [&](int) { return QRect(w - h, 0, h, h); },
       [&](int x, int, int) { return x < w - h - 5; }},
      {TLEDLabel::lpAbove, "above",
       [&](int th) { return QRect((w - h + th + 5) / 2, th + 5, h - th - 5, h - th - 5); },
       [&](int, int y, int th) { return y < th; }},
      {TLEDLabel::lpBelow, "below",
       [&](int th) { return QRect((w - h + th + 5) / 2, 0, h - th - 5, h - th - 5); },
       [&](int, int y, int th) { return y >= h - th; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label.SetLabelPosition(c.position);
    label.resize(w, h);
    const QImage image = Render(label);
    const QRect led = c.led(th);
    // Lamp on the lower right of the square's centre, bezel white beyond it.
    const QPoint lamp = Polar(led.left(), led.top(), led.width(), 300, led.width() / 4.0);
    EXPECT_EQ(At(image, lamp.x(), lamp.y()), label.OffColor().name());
    const QPoint bezel = Polar(led.left(), led.top(), led.width(), 315, led.width() / 2.0 - 1.5);
    EXPECT_EQ(At(image, bezel.x(), bezel.y()), QColor(255, 255, 255).name());
    const auto [inside, outside] =
        CountColour(image, kFontColor, [&](int x, int y) { return c.caption(x, y, th); });
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // In every position, the bottom-right corner is label background.
    EXPECT_EQ(At(image, w - 1, h - 1), kLabelColor.name());
  }
}

TEST_F(LedLabelTest, LedBelowEightPixelsIsLeftOut) {
  label.SetLabelPosition(TLEDLabel::lpAbove);
  // A height of th + 5 + 7 leaves seven rows for the LED, so each pixel must be either caption or
  // background.
  label.resize(160, th + 5 + 7);
  const QImage image = Render(label);
  const auto [caption, nothing] = CountColour(image, kFontColor, [](int, int) { return true; });
  const auto [background, unused] = CountColour(image, kLabelColor, [](int, int) { return true; });
  EXPECT_GT(caption, 20);
  EXPECT_EQ(caption + background, image.width() * image.height());

  // With eight rows, some pixels are neither caption nor background, which shows that the LED is
  // drawn.
  label.resize(160, th + 5 + 8);
  const auto [stillBackground, unused2] =
      CountColour(Render(label), kLabelColor, [](int, int) { return true; });
  EXPECT_LT(stillBackground + caption, image.width() * (th + 5 + 8));
}

TEST_F(LedLabelTest, LeftCaptionIsCutWhereTheLedBegins) {
  label.SetLabelPosition(TLEDLabel::lpLeft);
  label.resize(tw, 20);  // the caption runs under the LED
  const QImage image = Render(label);
  // The 20 x 20 LED sits at the right of the tw-wide label after a 5-pixel gap, so caption pixels
  // must stop at tw - 25.
  const int cut = tw - 20 - 5;
  const auto [before, after] = CountColour(image, kFontColor, [&](int x, int) { return x < cut; });
  EXPECT_GT(before, 0);
  EXPECT_EQ(after, 0);
}

TEST_F(LedLabelTest, TransparentLabelLeavesTheBackgroundUnpainted) {
  label.resize(160, 20);
  // An opaque label fills itself with its colour, and a transparent one leaves the backdrop
  // showing, yet still draws its caption.
  EXPECT_EQ(At(Render(label), 159, 19), kLabelColor.name());
  label.SetTransparent(true);
  const QImage image = Render(label);
  EXPECT_EQ(At(image, 159, 19), kBackdrop.name());
  EXPECT_GT(CountColour(image, kFontColor, [](int, int) { return true; }).first, 20);
}

TEST_F(LedLabelTest, NewLabelPositionResizesAroundTheCaption) {
  // A new label is 100 x 20, and setting the position it already has does not resize it.
  EXPECT_EQ(label.size(), QSize(100, 20));
  label.SetLabelPosition(TLEDLabel::lpRight);  // the current one
  EXPECT_EQ(label.size(), QSize(100, 20));

  label.SetLabelPosition(TLEDLabel::lpAbove);
  // Above and below stack the caption, a 5-pixel gap and an LED whose side is th; left places the
  // LED beside the caption, so the width grows by th + 5.
  EXPECT_EQ(label.size(), QSize(tw, 2 * th + 5));
  label.SetLabelPosition(TLEDLabel::lpBelow);
  EXPECT_EQ(label.size(), QSize(tw, 2 * th + 5));
  label.SetLabelPosition(TLEDLabel::lpLeft);
  EXPECT_EQ(label.size(), QSize(tw + th + 5, th));

  label.resize(300, 30);
  // Changing the caption keeps the current size, so only a position change resizes around it.
  label.SetCaption(QStringLiteral("Zavřeno a zamčeno"));
  EXPECT_EQ(label.size(), QSize(300, 30));
}

}  // namespace
