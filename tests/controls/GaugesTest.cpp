/*
 * Checks the colour helpers and the two gauge controls by rendering a control into an image and
 * reading its pixels back as #rrggbb names. The GaugeTest and Gauge3DTest fixtures size the
 * control so that, inside a one-pixel frame, each percent of the range is one pixel column.
 * Caption checks redraw the expected text with QPainter and compare it with the centred box cut
 * from the rendered gauge.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "controls/Gauges.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Only DrawChildren is passed, not DrawWindowBackground, so Qt fills nothing itself and every
// pixel that differs from the fill colour came from the gauge's own painting.
QImage Render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QString At(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y)).name();
}

// The gauge's text box as the user sees it: `text` in the font colour on `brush`.
QImage ExpectedTextBox(const QWidget& gauge, const QString& text, const QColor& brush,
                       const QColor& fontColor) {
  // The image is the text's advance wide and one font line tall, the same rectangle CentredTextBox
  // cuts from the gauge, so the two can be compared whole.
  const QFontMetrics metrics(gauge.font());
  QImage image(metrics.horizontalAdvance(text), metrics.height(), QImage::Format_RGB32);
  image.fill(brush);
  QPainter painter(&image);
  painter.setFont(gauge.font());
  painter.setPen(fontColor);
  painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  return image;
}

// Both halves are integer divisions, as the gauge's own centring must be for pixels to agree: a
// 200 x 40 gauge and a 37 x 17 caption give x = 100 - 18 = 82 and y = 20 - 8 = 12.
QRect CentredTextBox(const QWidget& gauge, const QString& text) {
  const QFontMetrics metrics(gauge.font());
  const int width = metrics.horizontalAdvance(text), height = metrics.height();
  return QRect(gauge.width() / 2 - width / 2, gauge.height() / 2 - height / 2, width, height);
}

// From the table: near grey each channel moves 160 away from its side of 128 and is clamped, so
// 200,50,100 becomes 40,210,255 and grey 128 falls to 0; black, white and pure red are flipped as
// 255 - c.
TEST(ColourArithmetic, InvertColorShiftsMidColoursAndFlipsStrongOnes) {
  struct Case {
    QColor color;
    QColor inverse;
  } const cases[] = {
      {kBlack, kWhite},                                // the frame of every window layout
      {kWhite, kBlack},                                //
      {kRed, QColor(0, 255, 255)},                     // far from grey: 255 - c
      {QColor(200, 50, 100), QColor(40, 210, 255)},    // near grey: +-160, capped
      {QColor(128, 128, 128), QColor(0, 0, 0)},        // 128 counts as high
      {QColor(100, 100, 100), QColor(255, 255, 255)},  //
  };
  for (const Case& c : cases)
    EXPECT_EQ(InvertColor(c.color).name(), c.inverse.name()) << c.color.name().toStdString();
}

// Pure blue has an HSL lightness about midway between 0 and 255, so +50 gives about 177, hence the
// tolerance of 1; deltas past either end clamp at 0 or 255.
TEST(ColourArithmetic, AdjustLightnessMovesLightnessKeepsHueAndClamps) {
  struct Case {
    QColor color;
    int delta;
    int lightness;  // expected afterwards
  } const cases[] = {
      {QColor(0, 0, 255), 50, 177},
      {QColor(0, 0, 255), -50, 77},
      {QColor(0, 128, 0), 30, 94},
      {QColor(200, 60, 20), -100, 10},
      {kWhite, 50, 255},
      {kBlack, -50, 0},
      {kRed, 300, 255},
      {kRed, -300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color.name().toStdString() + " " + std::to_string(c.delta));
    const QColor adjusted = AdjustLightness(c.color, c.delta);
    EXPECT_NEAR(ColorLightness(adjusted), c.lightness, 1);
    // Near black or white the hue is ill-defined (Qt reports -1 for a grey), so hue is compared
    // only for results well inside the range.
    if (c.lightness > 2 && c.lightness < 253) {
      EXPECT_NEAR(adjusted.hslHue(), c.color.hslHue(), 2);
    }
  }
  // A grey stays grey.
  EXPECT_EQ(AdjustLightness(QColor(100, 100, 100), 50).name(), QColor(150, 150, 150).name());
}

class GaugeTest : public ::testing::Test {
 protected:
  // 100 pixels inside the frame, so the bar length is the percentage.
  void SetUp() override {
    gauge.resize(102, 20);
    gauge.SetTextVisible(false);
  }

  // Every pixel of a middle row: frame, bar up to `bar`, background after it.
  void ExpectRow(const QImage& image, int bar) {
    // Row 10 is midway down the 20 rows, clear of the top and bottom frame lines; ASSERT stops at
    // the first wrong column instead of reporting up to a hundred.
    const int y = 10;
    EXPECT_EQ(At(image, 0, y), kBlack.name());
    EXPECT_EQ(At(image, 101, y), kBlack.name());
    for (int x = 1; x <= 100; ++x)
      ASSERT_EQ(At(image, x, y), (x <= bar ? kBlue : kRed).name()) << "x = " << x;
  }

  TGauge gauge;
};

TEST_F(GaugeTest, BarFillsInProportionAndClampsToTheRange) {
  struct Case {
    int progress, min, max;
    int bar;
  } const cases[] = {
      {0, 0, 100, 0},     {1, 0, 100, 1},      {50, 0, 100, 50},
      {100, 0, 100, 100}, {150, 0, 100, 100},                      // above the maximum: full
      {-10, 0, 100, 0},                                            // below the minimum: empty
      {1, 0, 3, 33},      {300, 200, 600, 25}, {50, 100, 0, 100},  // maximum below minimum: full
  };
  // One gauge serves every case, so min, max and progress are all set again each time. For max
  // above min the bar is the truncated percentage, clamped: 1 in 0..3 gives 33 columns, 300 in
  // 200..600 gives 25.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.progress << " in " << c.min << ".." << c.max);
    gauge.SetMinValue(c.min);
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.progress);
    ExpectRow(Render(gauge), c.bar);
  }
}

TEST_F(GaugeTest, FrameTakesColorOnEveryEdge) {
  gauge.SetColor(QColor(0, 128, 0));
  gauge.SetProgress(40);
  const QImage image = Render(gauge);
  for (const QPoint& p : {QPoint(0, 0), QPoint(101, 0), QPoint(0, 19), QPoint(101, 19),
                          QPoint(50, 0), QPoint(50, 19)})
    EXPECT_EQ(At(image, p.x(), p.y()), QColor(0, 128, 0).name()) << p.x() << "," << p.y();
  EXPECT_EQ(At(image, 1, 1), kBlue.name());
  EXPECT_EQ(At(image, 100, 18), kRed.name());
}

// An empty range would leave nothing to divide by; max is raised to 1 and stays there, so progress
// 1 afterwards fills all 100 columns.
TEST_F(GaugeTest, EmptyRangeIsWidenedByOneAndStaysWidened) {
  gauge.SetMinValue(0);
  gauge.SetMaxValue(0);
  gauge.SetProgress(0);
  ExpectRow(Render(gauge), 0);
  EXPECT_EQ(gauge.MaxValue(), 1);
  EXPECT_EQ(gauge.MinValue(), 0);

  gauge.SetProgress(1);
  ExpectRow(Render(gauge), 100);
}

TEST_F(GaugeTest, NarrowGaugeDrawsNoBackground) {
  gauge.resize(3, 10);
  gauge.SetProgress(0);
  const QImage image = Render(gauge);
  EXPECT_NE(At(image, 1, 5), kRed.name());
  EXPECT_EQ(At(image, 0, 5), kBlack.name());
}

// A position outside the range shows as the end it passed, as the bar does.
TEST(GaugeText, ShowsThePercentWithinTheRangeOnTheInverseOfTheFrameColour) {
  // The caption is clamped like the bar and truncated: 1137 in 0..256 shows 100%, and 128 of 255
  // is 12800 / 255 = 50.19, shown as 50%. The box behind it is InvertColor of the frame colour.
  struct Case {
    int progress, min, max;
    QColor frame;
    const char* text;
  } const cases[] = {
      {150, 0, 100, kBlack, "100%"},   // black frame: white box
      {-20, 0, 100, kBlack, "0%"},     //
      {1137, 0, 256, kBlack, "100%"},  //
      {300, 200, 400, kBlack, "50%"},  // from the lowest value
      {100, 200, 400, kBlack, "0%"},   //
      {1, 0, 3, kBlack, "33%"},        // truncated
      {128, 0, 255, kBlack, "50%"},    //
      {40, 0, 100, kRed, "40%"},       // red frame: cyan box
      {7, 0, 10, QColor(200, 50, 100), "70%"},
  };
  const QColor fontColor(128, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TGauge gauge;  // 200 x 40
    gauge.SetMinValue(c.min);
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.progress);
    gauge.SetColor(c.frame);
    gauge.SetFontColor(fontColor);
    const QString text = QString::fromUtf8(c.text);
    // Comparing whole images means every pixel of the box, antialiased glyph edges included, must
    // match QPainter drawing the same text in the same font.
    const QImage shown = Render(gauge).copy(CentredTextBox(gauge, text));
    EXPECT_TRUE(shown == ExpectedTextBox(gauge, text, InvertColor(c.frame), fontColor));
  }
}

class Gauge3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gauge.resize(102, 21);
    gauge.SetTextVisible(false);
    gauge.SetForeColor(kForeColor);
  }
  const QColor kForeColor{0, 0, 200};
  const int kMiddle = 21 / 2;
  TGauge3D gauge;
};

TEST_F(Gauge3DTest, BodyShadesFromForeColourOverLightToDark) {
  gauge.SetProgress(50);
  const QImage image = Render(gauge);
  for (int x : {1, 20, 45}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(At(image, x, 1), kForeColor.name());
    EXPECT_EQ(At(image, x, kMiddle), AdjustLightness(kForeColor, 50).name());
    EXPECT_EQ(At(image, x, 19), AdjustLightness(kForeColor, -50).name());
    auto lightness = [&](int y) { return ColorLightness(QColor(image.pixel(x, y))); };
    EXPECT_LT(lightness(1), lightness(5));
    EXPECT_LT(lightness(5), lightness(kMiddle));
    EXPECT_GT(lightness(kMiddle), lightness(15));
    EXPECT_GT(lightness(15), lightness(19));
  }
  EXPECT_EQ(At(image, 0, 0), kBlack.name());
  EXPECT_EQ(At(image, 101, 20), kBlack.name());
}

// For a 50-column bar the end columns are 46 to 50, and column 50 + i - 5 is darkened by 5 * i on
// every row: the last, i = 5, is 25 darker than the rest of its row.
TEST_F(Gauge3DTest, LastFiveColumnsDarkenTowardTheEnd) {
  gauge.SetProgress(50);
  const QImage image = Render(gauge);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const int x = 50 + i - 5;
    EXPECT_EQ(At(image, x, 1), AdjustLightness(kForeColor, -5 * i).name());
    EXPECT_EQ(At(image, x, kMiddle), AdjustLightness(kForeColor, 50 - 5 * i).name());
    EXPECT_EQ(At(image, x, 19), AdjustLightness(kForeColor, -50 - 5 * i).name());
  }
  EXPECT_EQ(At(image, 51, 1), gauge.BackColor().name());
}

// A three-column bar keeps the end shading of a longer one: column 1 is i = 3, darkened 15, and
// column 3 is i = 5, darkened 25.
TEST_F(Gauge3DTest, ShortBarIsEndColumnsOnly) {
  gauge.SetProgress(3);
  const QImage image = Render(gauge);
  // Columns 1..3 are the end columns i = 3..5.
  for (int x = 1; x <= 3; ++x)
    EXPECT_EQ(At(image, x, 1), AdjustLightness(kForeColor, -5 * (x + 2)).name()) << x;
  EXPECT_EQ(At(image, 4, 1), gauge.BackColor().name());
}

// Column 60 lies past the 10-column bar. The background's bottom row is 50 lighter than its top,
// taken modulo 256: 255 + 50 = 305, less 256, gives 49, while grey 100 simply becomes 150.
TEST_F(Gauge3DTest, BackgroundLightnessWrapsInsteadOfClamping) {
  gauge.SetProgress(10);
  gauge.SetBackColor(kWhite);
  QImage image = Render(gauge);
  EXPECT_EQ(At(image, 60, 1), kWhite.name());
  // 255 + 50 wraps to 49: a white background turns dark toward the bottom.
  EXPECT_EQ(At(image, 60, 19), QColor(49, 49, 49).name());

  gauge.SetBackColor(QColor(100, 100, 100));
  image = Render(gauge);
  EXPECT_EQ(At(image, 60, 1), QColor(100, 100, 100).name());
  EXPECT_EQ(At(image, 60, 19), QColor(150, 150, 150).name());
}

// Antialiasing off makes each glyph pixel exactly the font colour. The two renders differ only by
// the caption, so every changed pixel must lie in the box measured for 150% and be the font
// colour, which shows no fill behind the text; over 20 such pixels shows text was written.
TEST_F(Gauge3DTest, TextIsDrawnWithoutBackgroundInTheFontColour) {
  gauge.resize(200, 40);
  gauge.SetProgress(150);
  const QColor fontColor(255, 255, 0);
  gauge.SetFontColor(fontColor);
  QFont font = gauge.font();
  font.setStyleStrategy(QFont::NoAntialias);
  gauge.setFont(font);
  const QImage bare = Render(gauge);
  gauge.SetTextVisible(true);
  const QImage withText = Render(gauge);

  const QRect box = CentredTextBox(gauge, QStringLiteral("150%"));
  int glyphPixels = 0;
  for (int y = 0; y < bare.height(); ++y)
    for (int x = 0; x < bare.width(); ++x) {
      if (bare.pixel(x, y) == withText.pixel(x, y)) continue;
      ASSERT_TRUE(box.contains(x, y)) << x << "," << y;
      ASSERT_EQ(At(withText, x, y), fontColor.name());
      ++glyphPixels;
    }
  EXPECT_GT(glyphPixels, 20);
}

}  // namespace
