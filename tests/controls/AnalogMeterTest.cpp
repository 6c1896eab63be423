/*
 * Tests TAnalogMeter, a dial widget, through a hosted fixture: its default and clamped properties,
 * the rules that keep Min, Position and Max in order, how the arc is laid out inside the bevels,
 * and the pixels it renders. The pixel tests rely on the defaults (241 by 105, bevel 5, angle 90,
 * 51 ticks), so tick i lies at (i - 25) / 50 * pi / 2 radians. Fixture helpers turn polar offsets
 * from the pivot into pixels and probe rendered images by colour. The last test checks
 * MeterNumberText under the C, German and Czech locales.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLocale>
#include <cmath>
#include <functional>
#include <numbers>

#include "ControlTesting.h"
#include "controls/AnalogMeter.h"

namespace {

using namespace controltesting;

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

// Gives each test a fresh meter on the host, plus helpers that locate and sample pixels of a
// rendered image.
class AnalogMeterTest : public HostedControl {
 protected:
  // The text height that the expected layout figures subtract.
  int Th() const { return QFontMetrics(meter->font()).height(); }

  QImage Render() { return controltesting::Render(*meter); }

  // The pixel `radius` from the pivot in the direction `radians` (0 up,
  // clockwise), truncated as the meter draws.
  QPoint Polar(double radians, double radius) const {
    // Integer halving, as the meter does it: a width of 241 gives 120.
    const int cx = meter->width() / 2;
    return QPoint(int(cx + radius * std::sin(radians)),
                  int(meter->PivotY() - radius * std::cos(radians)));
  }

  QString At(const QImage& image, const QPoint& p) const { return QColor(image.pixel(p)).name(); }

  // The line drawn through a truncated point may pass one pixel beside it.
  bool Near(const QImage& image, const QPoint& p, const QColor& colour) const {
    // Scans the 3 by 3 block centred on p, so p must not lie on the image's edge.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (QColor(image.pixel(p + QPoint(dx, dy))) == colour) return true;
    return false;
  }

  // Scans the whole image and counts pixels of exactly this colour that also pass the predicate.
  int Count(const QImage& image, const QColor& colour, const std::function<bool(int, int)>& where) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (where(x, y) && QColor(image.pixel(x, y)) == colour) ++count;
    return count;
  }

  // Created with host as its Qt parent, so it is deleted along with host.
  TAnalogMeter* meter = new TAnalogMeter(&host);
};

TEST_F(AnalogMeterTest, StartsWithTheDocumentedProperties) {
  ExpectProperties(*meter, {{"Background", kBlack},
                            {"BevelWidth", 5},
                            {"NumDistance", 15},
                            {"Ticks", 51},
                            {"Color1", kLime},
                            {"Color2", kYellow},
                            {"Color3", kRed},
                            {"BigTicksDiv", 10},
                            {"TickHeight", 5},
                            {"BigTickHeight", 10},
                            {"NeedleColor", kWhite},
                            {"NeedleWidth", 1},
                            {"Angle", 90},
                            {"Min", 0.0},
                            {"Max", 5.0},
                            {"Position", 0.0},
                            {"Precision", 2},
                            {"Digits", 1},
                            {"Percent1", 60},
                            {"Percent2", 20},
                            {"Caption", QString()},
                            {"FontColor", kWhite}});
  EXPECT_EQ(meter->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(meter->font().pointSize(), 8);
  // The outer bevel fills the widget, and the inner bevel is inset by BevelWidth: 241 - 2 * 5 =
  // 231.
  EXPECT_EQ(meter->geometry(), QRect(0, 0, 241, 105));
  EXPECT_EQ(meter->OuterBevel()->geometry(), QRect(0, 0, 241, 105));
  EXPECT_EQ(meter->OuterBevel()->frameShadow(), QFrame::Raised);
  EXPECT_EQ(meter->InnerBevel()->geometry(), QRect(5, 5, 231, 95));
  EXPECT_EQ(meter->InnerBevel()->frameShadow(), QFrame::Sunken);
  // The dial is one pixel inside the inner bevel: 5 + 1 = 6 and 5 + 231 - 1 = 235.
  EXPECT_EQ(meter->DialRect(), QRect(QPoint(6, 6), QPoint(235, 99)));
  // Returns true because Position is a declared property, not a dynamic one.
  EXPECT_TRUE(meter->setProperty("Position", 2.0));
  EXPECT_EQ(meter->property("Position").toDouble(), 2.0);
}

// Each case writes through the property system and reads the stored value back, so a clamp in any
// setter shows up here.
TEST_F(AnalogMeterTest, SettersKeepTheirLimits) {
  struct Case {
    const char* property;
    int set, stored;
  } const cases[] = {
      {"Ticks", 1, 2},         {"Ticks", 20000, 10000}, {"Ticks", 7, 7},
      {"BigTicksDiv", 0, 1},   {"TickHeight", -3, 0},   {"BigTickHeight", -1, 0},
      {"NeedleWidth", -1, 0},  {"NeedleWidth", 3, 3},   {"Angle", 0, 1},
      {"Angle", -90, 1},       {"Angle", 720, 720},     {"Precision", -1, 0},
      {"Digits", -2, 0},       {"Percent1", -5, 0},     {"Percent1", 150, 100},
      {"Percent2", -1, 0},     {"Percent2", 101, 100},  {"BevelWidth", -3, 0},
      {"BevelWidth", 50, 42},  // (105 - 20) div 2: the height limits it
      {"NumDistance", -7, -7},
  };
  // Ticks stay within 2..10000 and Angle is at least 1 with no upper bound, while NumDistance
  // takes negative values unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.property << " " << c.set);
    ASSERT_TRUE(meter->setProperty(c.property, c.set));
    EXPECT_EQ(meter->property(c.property).toInt(), c.stored);
  }
  // A narrow meter: the width limits the bevel.
  meter->SetBevelWidth(5);
  // The bevel limit is (60 - 20) div 2 = 20, below the height's (200 - 20) div 2 = 90.
  meter->resize(60, 200);
  meter->SetBevelWidth(30);
  EXPECT_EQ(meter->BevelWidth(), 20);
  // The inner bevel is inset 20 on each side: 60 - 40 = 20 wide and 200 - 40 = 160 tall.
  EXPECT_EQ(meter->InnerBevel()->geometry(), QRect(20, 20, 20, 160));
}

TEST_F(AnalogMeterTest, MinMaxAndPositionHoldEachOtherInOrder) {
  meter->SetMin(3);  // above Position 0: lowered to it
  EXPECT_EQ(meter->Min(), 0.0);
  meter->SetPosition(4);
  meter->SetMax(3);  // below Position: raised to it
  EXPECT_EQ(meter->Max(), 4.0);
  meter->SetMin(-2);
  EXPECT_EQ(meter->Min(), -2.0);
  // Position is clamped into [Min, Max] = [-2, 4].
  meter->SetPosition(10);
  EXPECT_EQ(meter->Position(), 4.0);
  meter->SetPosition(-5);
  EXPECT_EQ(meter->Position(), -2.0);
  meter->SetMax(-10);  // never below Min
  EXPECT_EQ(meter->Max(), -2.0);
  // Min is capped at Position, which is now -2.
  meter->SetMin(8);
  EXPECT_EQ(meter->Min(), -2.0);
}

TEST_F(AnalogMeterTest, ResizeKeepsRoomForTheBevels) {
  meter->resize(10, 10);
  // The smallest size accepted is 30 by 25.
  EXPECT_EQ(meter->size(), QSize(30, 25));
  meter->resize(300, 120);
  EXPECT_EQ(meter->OuterBevel()->geometry(), QRect(0, 0, 300, 120));
  EXPECT_EQ(meter->InnerBevel()->geometry(), QRect(5, 5, 290, 110));
  EXPECT_EQ(meter->DialRect(), QRect(QPoint(6, 6), QPoint(294, 114)));
}

// Each case sets NumDistance before the bevel and angle, so the layout those setters run sees the
// new distance.
TEST_F(AnalogMeterTest, LayoutFitsTheArcIntoTheDial) {
  const int th = Th();
  ASSERT_GT(th, 4);
  struct Case {
    const char* name;
    int bevel, angle, numDistance;
    int radius, pivot;
  } const cases[] = {
      // (5 * 94) div 4 - 15 - 5 - TH - 10; the ends stay inside the dial.
      {"defaults", 5, 90, 15, 87 - th, 113},
      {"wide bevel", 20, 90, 15, 50 - th, 91},
      // A half circle: its ends would fall below the dial, so the radius
      // shrinks to the dial's height.
      {"half circle", 5, 180, 15, 64 - th, 95},
      // A whole turn: no height to fit into; the first estimate stays.
      {"whole turn", 5, 720, 80, 22 - th, 113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meter->SetNumDistance(c.numDistance);
    meter->SetBevelWidth(c.bevel);
    meter->SetAngle(c.angle);
    // Wide bevel: the dial is 64 rows tall, so (5 * 64) div 4 = 80 and 80 - 15 - 5 - TH - 10 = 50
    // - TH.
    EXPECT_EQ(meter->NeedleRadius(), c.radius);
    EXPECT_EQ(meter->PivotY(), c.pivot);
    // Renders each extreme layout once, without checking pixels.
    Render();  // paints without trouble
  }
}

// SetNumDistance and SetBigTickHeight keep the old radius, and the resize makes the meter lay out
// again.
TEST_F(AnalogMeterTest, DistancesMoveTheArcOnlyAtTheNextLayout) {
  const int radius = meter->NeedleRadius();
  meter->SetNumDistance(30);
  meter->SetBigTickHeight(20);
  EXPECT_EQ(meter->NeedleRadius(), radius);
  meter->resize(241, 106);
  // A height of 106 gives a 95-row dial: (5 * 95) div 4 = 118, so 118 - 30 - 5 - 20 = 63 - TH.
  EXPECT_EQ(meter->NeedleRadius(), (5 * 95) / 4 - 30 - 5 - Th() - 20);
  EXPECT_EQ(meter->PivotY(), 30 + Th() + meter->NeedleRadius() + 6 + 5);
}

TEST_F(AnalogMeterTest, TicksTakeTheColourOfTheirZone) {
  // The needle between ticks 25 and 26, where no tick is probed.
  meter->SetPosition(2.55);
  const QImage image = Render();
  const double pi = std::numbers::pi;
  for (int i = 0; i < 51; ++i) {
    if (i == 25 || i == 26) continue;
    SCOPED_TRACE(i);
    const double a = (i - 25.0) / 50.0 * pi / 2;
    // Percent1 60 covers ticks 0 to 30 and Percent2 20 the next ten, 31 to 40; ticks 41 to 50 are
    // red.
    const QColor zone = i <= 30 ? kLime : i <= 40 ? kYellow : kRed;
    EXPECT_EQ(At(image, Polar(a, meter->NeedleRadius())), zone.name());
    // Small ticks are TickHeight long, big ones BigTickHeight.
    const QPoint beyondSmall = Polar(a, meter->NeedleRadius() + 8);
    if (i % 10 == 0)
      EXPECT_TRUE(Near(image, beyondSmall, zone));
    else
      EXPECT_NE(At(image, beyondSmall), zone.name());
  }
  // Lime now ends at tick 10, the empty yellow zone shows nothing, and every tick after it takes
  // Color3.
  meter->SetPercent1(20);
  meter->SetPercent2(0);
  meter->SetColor3(QColor(0, 0, 255));
  const QImage recoloured = Render();
  // -pi / 4 is tick 0, the left end of the 90-degree arc.
  EXPECT_EQ(At(recoloured, Polar(-pi / 4, meter->NeedleRadius())), kLime.name());
  EXPECT_EQ(At(recoloured, Polar((10 - 25.0) / 50.0 * pi / 2, meter->NeedleRadius())),
            kLime.name());
  EXPECT_EQ(At(recoloured, Polar((11 - 25.0) / 50.0 * pi / 2, meter->NeedleRadius())),
            QColor(0, 0, 255).name());
}

TEST_F(AnalogMeterTest, NeedleShowsThePosition) {
  const double pi = std::numbers::pi;
  struct Case {
    double min, max, position;
    double radians;
  } const cases[] = {
      {0, 5, 0, -pi / 4},  // the defaults: 45 degrees to the left
      {0, 5, 5, pi / 4},    {0, 5, 2.5, 0},
      {-10, 10, 5, pi / 8}, {2, 2, 2, 0},  // an empty range: upright, no division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " at " << c.position);
    // The range is widened first, so Position can be set before Min and Max close in around it.
    meter->SetMin(-1000);
    meter->SetMax(1000);
    meter->SetPosition(c.position);
    meter->SetMin(c.min);
    meter->SetMax(c.max);
    ASSERT_EQ(meter->Position(), c.position);
    const QImage image = Render();
    // Probes lie at 40 to 80% of the needle's reach, clear of the pivot and of the ticks.
    const int n = meter->NeedleRadius() + meter->BigTickHeight();
    for (const double along : {0.4, 0.6, 0.8})
      EXPECT_TRUE(Near(image, Polar(c.radians, along * n), kWhite)) << along;
    // Nothing white on the mirror side.
    EXPECT_FALSE(Near(image, Polar(-c.radians - 0.3, 0.7 * n), kWhite));
  }
}

TEST_F(AnalogMeterTest, MovingTheNeedleErasesTheOldOne) {
  meter->SetNeedleColor(QColor(0, 255, 255));
  const int n = meter->NeedleRadius() + meter->BigTickHeight();
  const double pi = std::numbers::pi;
  // The first render paints the needle at Position 0, so the second must remove it from -pi / 4.
  Render();
  meter->SetPosition(5);
  const QImage image = Render();
  for (const double along : {0.5, 0.65, 0.8}) {
    EXPECT_EQ(At(image, Polar(-pi / 4, along * n)), kBlack.name()) << along;
    EXPECT_EQ(At(image, Polar(pi / 4, along * n)), QColor(0, 255, 255).name()) << along;
  }
  // The ticks under the old needle are drawn again.
  EXPECT_EQ(At(image, Polar(-pi / 4, meter->NeedleRadius())), kLime.name());
}

// With NumDistance -30 and angle 90, the radius grows until big ticks reach above dial row 6.
TEST_F(AnalogMeterTest, ScaleIsClippedToTheDial) {
  // Numbers inside the arc and a radius that reaches past the dial's top.
  meter->SetNumDistance(-30);
  meter->SetAngle(90);
  ASSERT_LT(meter->PivotY() - meter->NeedleRadius() - meter->BigTickHeight(), 6);
  const QImage image = Render();
  const QRect dial = meter->DialRect();
  auto outside = [&](int x, int y) { return !dial.contains(x, y); };
  auto inside = [&](int x, int y) { return dial.contains(x, y); };
  // Lime and red sit at opposite ends of the arc, so both ends are checked against the clip.
  for (const QColor& colour : {kLime, kRed}) {
    EXPECT_EQ(Count(image, colour, outside), 0) << colour.name().toStdString();
    EXPECT_GT(Count(image, colour, inside), 10) << colour.name().toStdString();
  }
}

TEST_F(AnalogMeterTest, NumbersAndCaptionAreWrittenOnTheDial) {
  meter->SetFontColor(QColor(0, 255, 255));
  const QColor text(0, 255, 255);
  const QFontMetrics metrics(meter->font());
  const int th = Th();
  // The first number stands on its anchor, NumDistance beyond the arc.
  const QPoint anchor = Polar(-std::numbers::pi / 4, meter->NeedleRadius() + 15);
  const int tw = metrics.horizontalAdvance(QStringLiteral("0.0"));
  // The box is one text height tall, centred on the anchor horizontally, with its bottom edge on
  // the anchor.
  const QRect number(anchor.x() - tw / 2, anchor.y() - th, tw, th);
  // Smoothed glyphs: count what is not the dial's background.
  auto written = [&](const QImage& image, const QRect& box) {
    return box.width() * box.height() -
           Count(image, kBlack, [box](int x, int y) { return box.contains(x, y); });
  };
  // Counts near-cyan pixels, so antialiased edges of the cyan text still count.
  auto tinted = [&](const QImage& image, const QRect& box) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor c(image.pixel(x, y));
        if (c.red() < 40 && c.green() > 100 && c.blue() > 100) ++count;
      }
    return count;
  };
  const int cw = metrics.horizontalAdvance(QStringLiteral("Volt"));
  // The caption box is centred horizontally, with its top at 100 - TH - 11.
  const QRect caption(meter->width() / 2 - cw / 2, 100 - th - 11, cw, th);
  QImage image = Render();
  EXPECT_GT(tinted(image, number), 3);
  // An empty caption leaves its box all background.
  EXPECT_EQ(written(image, caption), 0);

  meter->SetCaption(QStringLiteral("Volt"));
  image = Render();
  EXPECT_GT(tinted(image, caption), 3);
}

TEST_F(AnalogMeterTest, BevelsAreRaisedOutsideAndLoweredInside) {
  const QImage image = Render();
  auto lightness = [&](int x, int y) { return QColor(image.pixel(x, y)).lightness(); };
  // Raised outer bevel: the left and top edges are lighter than the right and bottom.
  EXPECT_GT(lightness(0, 50), lightness(240, 50));
  EXPECT_GT(lightness(120, 0), lightness(120, 104));
  // Sunken inner bevel: the light and dark edges swap.
  EXPECT_LT(lightness(5, 50), lightness(235, 50));
  EXPECT_LT(lightness(120, 5), lightness(120, 99));
}

TEST(MeterNumberText, RoundsToPrecisionAndShowsDigits) {
  // The C locale uses ',' to group thousands and '.' for the decimal point.
  QLocale c = QLocale::c();
  struct Case {
    double value;
    int precision, digits;
    const char* text;
  } const cases[] = {
      {0, 2, 1, "0.0"},           {1, 2, 1, "1.0"},
      {2.5, 2, 1, "2.5"},         {1.25, 2, 2, "1.30"},
      {-2.25, 2, 2, "-2.30"},     {12345, 2, 1, "12,000.0"},
      {0.123456, 3, 4, "0.1230"}, {1234.5, 0, 1, "1,234.5"},
      {999.96, 4, 1, "1,000.0"},  {7, 2, 0, "7"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(MeterNumberText(k.value, k.precision, k.digits, c).toStdString(), k.text)
        << k.value << " " << k.precision << " " << k.digits;
  // With precision 5, 1234.5 is unrounded, so only each locale's separators change.
  EXPECT_EQ(MeterNumberText(1234.5, 5, 1, QLocale(QLocale::German)).toStdString(), "1.234,5");
  EXPECT_EQ(MeterNumberText(1234.5, 5, 1, QLocale(QLocale::Czech)).toStdString(), "1\u00a0234,5");
}

}  // namespace
