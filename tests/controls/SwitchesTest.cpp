/*
 * Exercises the image, lever and push-pull switch controls through their setters, synthetic mouse
 * and key events, and offscreen renders whose pixels are compared by colour name. Each fixture
 * creates its control as a child of the HostedControl host. The image and lever fixtures count
 * OnChange emissions through a lambda connection, which shows that clicks and the space bar emit
 * while SetSwitchState does not. The lever and push-pull fixtures hold a ScopedVirtualClock, so an
 * animation advances only when a test calls clock->Advance and then TimerTick. TArea is tested
 * first because the image switch scales its areas on resize with the same numbers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include "ControlTesting.h"
#include "controls/Switches.h"
#include "platform/VirtualClock.h"

namespace {

using namespace controltesting;

// A single-colour pixmap, so the colour at a rendered pixel tells which of the switch's pictures
// was drawn.
QPixmap Solid(int width, int height, const QColor& colour) {
  QPixmap pixmap(width, height);
  pixmap.fill(colour);
  return pixmap;
}

// Press and release carry LeftButton as the event's button, while a move carries NoButton and
// reports only the held buttons, as Qt describes a drag; the drag test depends on those held
// buttons.
void Mouse(QWidget& widget, QEvent::Type type, const QPoint& point, Qt::MouseButtons buttons) {
  SendMouse(widget, type, point, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            buttons);
}

// Sends only a key press, with no release, so the tests that toggle with it show that the switch
// acts on the press.
void Space(QWidget& widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(&widget, &press);
}

// --- TArea -----------------------------------------------------------------

TEST(TArea, ValidContainsAndScales) {
  TArea area;
  EXPECT_FALSE(area.IsValid());  // all 0 at creation
  area.Set(3, 5, 10, 20);
  EXPECT_TRUE(area.IsValid());
  // Contains includes the left and top edges and excludes the right and bottom ones: (9, 19) is
  // inside, while x = 10 or y = 20 is not.
  EXPECT_TRUE(area.Contains({3, 5}));
  EXPECT_TRUE(area.Contains({9, 19}));
  EXPECT_FALSE(area.Contains({10, 10}));
  EXPECT_FALSE(area.Contains({5, 20}));
  EXPECT_FALSE(area.Contains({2, 10}));
  // Right equal to Left leaves no width, which counts as invalid.
  area.SetRight(3);
  EXPECT_FALSE(area.IsValid());
  // Multiplied before dividing: 3 * 30 / 20 = 4, not 3 * (30 / 20) = 3.
  area.Set(3, 5, 10, 20);
  // Scale takes the new size first and the old one second: x values scale by 30/20 and y values by
  // 60/40, truncating, so Top 5 becomes 7 and Bottom 20 becomes 30.
  area.Scale(QSize(30, 60), QSize(20, 40));
  EXPECT_EQ(area.Left(), 4);
  EXPECT_EQ(area.Right(), 15);
  EXPECT_EQ(area.Top(), 7);
  EXPECT_EQ(area.Bottom(), 30);
}

// --- TImageSwitch ------------------------------------------------------------

class ImageSwitchTest : public HostedControl {
 protected:
  // Created with host as its parent; declared before counting because members initialise in
  // declaration order and the connection needs sw.
  TImageSwitch* sw = new TImageSwitch(&host);
  int changes = 0;
  QMetaObject::Connection counting =
      QObject::connect(sw, &TImageSwitch::OnChange, [this] { ++changes; });
};

TEST_F(ImageSwitchTest, StartsOffAt20By40) {
  EXPECT_EQ(sw->size(), QSize(20, 40));
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_FALSE(sw->OnArea()->IsValid());
  EXPECT_FALSE(sw->OffArea()->IsValid());
  EXPECT_TRUE(sw->OnImage().isNull());
  EXPECT_EQ(sw->focusPolicy(), Qt::NoFocus);
  // setProperty returns true only for a declared Qt property, so this checks that SwitchState is
  // one and that writing it changes the state.
  EXPECT_TRUE(sw->setProperty("SwitchState", true));
  EXPECT_TRUE(sw->SwitchState());
}

// With no pictures set, the frame's shading shows the state: off is drawn raised, lighter on the
// top and left edges, and on is lowered, the light moved to the bottom and right; the centre keeps
// the palette's Button colour.
TEST_F(ImageSwitchTest, WithoutPicturesAFrameShowsTheState) {
  sw->resize(40, 40);
  auto lightness = [](const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y)).lightness();
  };
  QImage off = Render(*sw);
  EXPECT_GT(lightness(off, 1, 20), lightness(off, 38, 20));  // raised
  EXPECT_GT(lightness(off, 20, 1), lightness(off, 20, 38));
  EXPECT_EQ(At(off, 20, 20), sw->palette().color(QPalette::Button).name());
  sw->SetSwitchState(true);
  QImage on = Render(*sw);
  EXPECT_LT(lightness(on, 1, 20), lightness(on, 38, 20));  // lowered
  EXPECT_LT(lightness(on, 20, 1), lightness(on, 20, 38));
  EXPECT_EQ(changes, 0);  // setting the state raises no OnChange
}

TEST_F(ImageSwitchTest, PicturesSizeTheControlAndFollowStateAndMouse) {
  // Setting a picture resizes the control to that picture's size.
  sw->SetOnImage(Solid(30, 50, Qt::red));
  EXPECT_EQ(sw->size(), QSize(30, 50));
  sw->SetOffImage(Solid(30, 50, Qt::blue));
  sw->SetOnMouseImage(Solid(30, 50, Qt::yellow));
  sw->SetOffMouseImage(Solid(15, 25, Qt::cyan));  // stretched over the control
  sw->resize(30, 50);
  auto centre = [&] { return At(Render(*sw), 15, 25); };
  EXPECT_EQ(centre(), QColor(Qt::blue).name());
  sw->SetSwitchState(true);
  EXPECT_EQ(centre(), QColor(Qt::red).name());
  // After an enter event the mouse pictures replace the plain ones for the current state, until a
  // leave event brings the plain ones back.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(sw, &enter);
  EXPECT_EQ(centre(), QColor(Qt::yellow).name());
  sw->SetSwitchState(false);
  EXPECT_EQ(centre(), QColor(Qt::cyan).name());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(sw, &leave);
  EXPECT_EQ(centre(), QColor(Qt::blue).name());
}

// While either area is invalid, a click anywhere toggles the state and emits OnChange.
TEST_F(ImageSwitchTest, WithoutValidAreasEveryClickToggles) {
  Click(*sw, {1, 1});
  EXPECT_TRUE(sw->SwitchState());
  Click(*sw, {19, 39});
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_EQ(changes, 2);
  // One valid area is not enough.
  sw->OnArea()->Set(0, 0, 20, 20);
  // (5, 30) lies outside OnArea, yet the click still toggles because OffArea is still invalid.
  Click(*sw, {5, 30});
  EXPECT_TRUE(sw->SwitchState());
  Space(*sw);
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_EQ(changes, 4);
}

// With both areas valid, a click in OnArea can only switch on and one in OffArea can only switch
// off, so a click that would not change the state emits nothing.
TEST_F(ImageSwitchTest, AreasSwitchOnAndOff) {
  sw->OnArea()->Set(0, 0, 20, 20);
  sw->OffArea()->Set(0, 20, 20, 40);
  Click(*sw, {5, 30});  // off area while off
  EXPECT_FALSE(sw->SwitchState());
  Click(*sw, {5, 5});
  EXPECT_TRUE(sw->SwitchState());
  Click(*sw, {5, 5});  // on area while on
  EXPECT_TRUE(sw->SwitchState());
  EXPECT_EQ(changes, 1);
  // Dragging with the left button across the off area switches off.
  Mouse(*sw, QEvent::MouseMove, {5, 30}, Qt::RightButton);
  EXPECT_TRUE(sw->SwitchState());
  Mouse(*sw, QEvent::MouseMove, {5, 30}, Qt::LeftButton);
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_EQ(changes, 2);

  // Overlapping areas: one press switches on and off again.
  sw->OffArea()->Set(0, 0, 20, 40);
  Click(*sw, {5, 5});
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_EQ(changes, 4);
}

TEST_F(ImageSwitchTest, ResizeScalesTheAreas) {
  sw->OnArea()->Set(3, 5, 10, 20);
  sw->OffArea()->Set(1, 1, 19, 39);
  // The areas scale from 20x40 to 30x60 as in the TArea test; OffArea's Right 19 becomes 28 (28.5
  // truncated) and its Bottom 39 becomes 58.
  sw->resize(30, 60);
  EXPECT_EQ(sw->OnArea()->Left(), 4);
  EXPECT_EQ(sw->OnArea()->Top(), 7);
  EXPECT_EQ(sw->OnArea()->Right(), 15);
  EXPECT_EQ(sw->OnArea()->Bottom(), 30);
  EXPECT_EQ(sw->OffArea()->Right(), 28);
  EXPECT_EQ(sw->OffArea()->Bottom(), 58);
  // From the new size on.
  sw->resize(60, 60);
  EXPECT_EQ(sw->OnArea()->Left(), 8);
  EXPECT_EQ(sw->OnArea()->Top(), 7);
  // A requested size of 2x3 reads back as 5x5.
  sw->resize(2, 3);
  EXPECT_EQ(sw->size(), QSize(5, 5));
}

// --- TAniSwitch, TLeverSwitch ------------------------------------------------

class LeverSwitchTest : public HostedControl {
 protected:
  // Declared before sw, so the control is built while the virtual clock is in place, and time
  // moves only through clock->Advance.
  platform::ScopedVirtualClock clock;
  TLeverSwitch* sw = new TLeverSwitch(&host);
  int changes = 0;
  QMetaObject::Connection counting =
      QObject::connect(sw, &TAniSwitch::OnChange, [this] { ++changes; });
};

TEST_F(LeverSwitchTest, StartsOffAtRest) {
  EXPECT_EQ(sw->size(), QSize(20, 56));
  EXPECT_EQ(sw->Orientation(), TAniSwitch::udVertical);
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_EQ(sw->Steps(), 2);  // 3 at creation: one step each way
  EXPECT_EQ(sw->Half(), 1);
  // At rest the position is +Half when off and -Half when on.
  EXPECT_EQ(sw->Position(), 1);
  EXPECT_EQ(sw->Interval(), 50u);
  EXPECT_EQ(sw->focusPolicy(), Qt::StrongFocus);
  ExpectProperties(*sw, {{"Lever", QColor(255, 0, 0)},
                         {"Pipe", QColor(255, 255, 255)},
                         {"Interior", QColor(128, 128, 128)},
                         {"Front", QColor(0, 255, 255)},
                         {"Screw", QColor(0, 0, 0)},
                         {"LeverWidth", 10},
                         {"LeverHeight", 20},
                         {"PipeWidth", 5},
                         {"PipeHeight", 10},
                         {"ScrewSize", 3},
                         {"SwitchState", false},
                         {"Steps", 2},
                         {"Interval", 50u}});
  EXPECT_FALSE(sw->Animating());
}

// SetSteps keeps Half within 0 to 5 and reads back twice Half, but never less than 1; when Half is
// 0 the rest position is still 1 or -1. For example 7 gives Half 3, Steps 6 and, when on, position
// -3; 20 is held at Half 5.
TEST_F(LeverSwitchTest, StepsAndIntervalKeepTheirLimits) {
  struct Case {
    int set;
    bool on;
    int half, reads, position;
  } const cases[] = {
      {1, false, 0, 1, 1},  {1, true, 0, 1, -1},   {0, false, 0, 1, 1},
      {-4, true, 0, 1, -1}, {2, false, 1, 2, 1},   {3, true, 1, 2, -1},
      {7, true, 3, 6, -3},  {10, false, 5, 10, 5}, {20, true, 5, 10, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.set << (c.on ? " on" : " off"));
    sw->SetSwitchState(c.on);
    sw->SetSteps(c.set);
    EXPECT_EQ(sw->Half(), c.half);
    EXPECT_EQ(sw->Steps(), c.reads);
    EXPECT_EQ(sw->Position(), c.position);
  }
  // An interval of 0 is raised to 1.
  sw->SetInterval(0);
  EXPECT_EQ(sw->Interval(), 1u);
  sw->SetInterval(120);
  EXPECT_EQ(sw->Interval(), 120u);
  EXPECT_EQ(changes, 0);
}

// With one step a click or the space bar switches at once: no animation runs and the position
// jumps between 1 and -1.
TEST_F(LeverSwitchTest, OneStepTogglesAtOnce) {
  sw->SetSteps(1);
  Click(*sw, {10, 28});
  EXPECT_TRUE(sw->SwitchState());
  EXPECT_EQ(sw->Position(), -1);
  EXPECT_FALSE(sw->Animating());
  EXPECT_EQ(changes, 1);
  Space(*sw);
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_EQ(sw->Position(), 1);
  EXPECT_EQ(changes, 2);
}

// The press itself moves one position; each TimerTick then moves elapsed-since-press / Interval
// positions, at least one: 20 ms gives 1, 100 ms gives 2, 175 ms gives 3 and 275 ms gives 5, which
// would pass -5 and stops there. The state changes and OnChange fires only when the end is
// reached.
TEST_F(LeverSwitchTest, AnimationStepsGrowWithTheElapsedTime) {
  sw->SetSteps(10);  // five positions each way
  Click(*sw, {10, 28});
  EXPECT_TRUE(sw->Animating());
  EXPECT_EQ(sw->Position(), 4);
  EXPECT_FALSE(sw->SwitchState());
  struct Beat {
    std::uint32_t advanceMs;
    int position;
  } const beats[] = {
      {20, 3},   // 20 ms: less than an interval still moves one position
      {80, 1},   // 100 ms since the press: two more
      {75, -2},  // 175 ms: three more
  };
  for (const Beat& beat : beats) {
    clock->Advance(beat.advanceMs);
    sw->TimerTick();
    EXPECT_EQ(sw->Position(), beat.position);
    EXPECT_FALSE(sw->SwitchState());
    EXPECT_EQ(changes, 0);
  }
  clock->Advance(100);  // 275 ms: five more, held at the end
  sw->TimerTick();
  EXPECT_EQ(sw->Position(), -5);
  EXPECT_TRUE(sw->SwitchState());
  EXPECT_FALSE(sw->Animating());
  EXPECT_EQ(changes, 1);

  // Back again, started by the space bar.
  Space(*sw);
  EXPECT_EQ(sw->Position(), -4);
  clock->Advance(1000);
  sw->TimerTick();
  EXPECT_EQ(sw->Position(), 5);
  EXPECT_FALSE(sw->SwitchState());
  EXPECT_EQ(changes, 2);
}

// SetSwitchState snaps the position to the rest for the new state without animating.
TEST_F(LeverSwitchTest, SettingTheStateRestsWithoutOnChange) {
  sw->SetSteps(6);
  sw->SetSwitchState(true);
  EXPECT_EQ(sw->Position(), -3);
  sw->SetSwitchState(false);
  EXPECT_EQ(sw->Position(), 3);
  EXPECT_EQ(changes, 0);
}

// Turning horizontal swaps the control's width and height but leaves the lever and pipe sizes
// alone; asking for the orientation it already has changes nothing.
TEST_F(LeverSwitchTest, OrientationTurnsTheControlWithoutRescaling) {
  sw->SetOrientation(TAniSwitch::udHorizontal);
  EXPECT_EQ(sw->size(), QSize(56, 20));
  EXPECT_EQ(sw->LeverWidth(), 10);
  EXPECT_EQ(sw->LeverHeight(), 20);
  EXPECT_EQ(sw->PipeWidth(), 5);
  sw->SetOrientation(TAniSwitch::udHorizontal);
  EXPECT_EQ(sw->size(), QSize(56, 20));
  // A control already shaped for the new orientation keeps its size.
  sw->resize(20, 56);
  sw->SetOrientation(TAniSwitch::udVertical);
  EXPECT_EQ(sw->size(), QSize(20, 56));
}

TEST_F(LeverSwitchTest, ResizeScalesMultiplyingFirst) {
  // From 20x56 to 30x84: widths scale by 30/20 and heights by 84/56, multiplying before dividing
  // and truncating.
  sw->resize(30, 84);
  EXPECT_EQ(sw->LeverWidth(), 15);
  EXPECT_EQ(sw->PipeWidth(), 7);  // 5 * 30 / 20
  EXPECT_EQ(sw->ScrewSize(), 4);  // 3 * 30 / 20
  EXPECT_EQ(sw->LeverHeight(), 30);
  EXPECT_EQ(sw->PipeHeight(), 15);
  // Lying down, the width runs along the lever.
  sw->SetOrientation(TAniSwitch::udHorizontal);
  // Lying down, the control is 84x30; growing to 168x30 doubles the lever and pipe heights through
  // the width, while LeverWidth scales with the unchanged height.
  sw->resize(168, 30);
  EXPECT_EQ(sw->LeverHeight(), 60);
  EXPECT_EQ(sw->PipeHeight(), 30);
  EXPECT_EQ(sw->LeverWidth(), 15);
  // The final 0 shows that the lever height is not brought back when the control grows from an
  // empty size.
  sw->resize(0, 0);
  sw->resize(168, 30);  // from no size: nothing to scale from
  EXPECT_EQ(sw->LeverHeight(), 0);
}

TEST_F(LeverSwitchTest, LeverOffsetsFollowThePosition) {
  struct Case {
    int steps;
    bool on;
    int moves;  // positions moved from rest by the animation
    TLeverSwitch::Offsets offsets;
  } const cases[] = {
      {3, false, 0, {0, 10, 8, 28}},    // off: pipe and knob point down
      {3, true, 0, {0, -10, -8, -28}},  // on: up
      {3, false, 1, {-2, 2, -5, 5}},    // half way: end-on at the centre
      {10, false, 3, {-1, 5, 0, 14}},   // position 2 of 5
      {10, true, 2, {1, -7, -2, -18}},  // position -3 of 5
      {1, false, 0, {0, 10, 8, 28}},    // no half way
      {1, true, 0, {0, -10, -8, -28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.steps << (c.on ? " on " : " off ") << c.moves);
    sw->SetSwitchState(c.on);
    sw->SetSteps(c.steps);
    // The click moves one position at once; advancing 50 * (moves - 1) + 10 ms and ticking adds
    // moves - 1 more. For 10 steps, off, 3 moves: 110 ms gives 2 more, so 5 goes to 2.
    if (c.moves > 0) {
      Click(*sw, {10, 28});
      clock->Advance(50 * (c.moves - 1) + 10);
      if (c.moves > 1) sw->TimerTick();
    }
    const TLeverSwitch::Offsets o = sw->LeverOffsets();
    EXPECT_EQ(o.a, c.offsets.a);
    EXPECT_EQ(o.b, c.offsets.b);
    EXPECT_EQ(o.c, c.offsets.c);
    EXPECT_EQ(o.d, c.offsets.d);
  }
}

// Off, the knob points down from the centre at (10, 28) and on it points up; lying down, the same
// checks swap x and y.
TEST_F(LeverSwitchTest, PaintsPlatePipeAndKnob) {
  const QString red = QColor(255, 0, 0).name(), grey = QColor(128, 128, 128).name();
  QImage off = Render(*sw);
  // Centre (10, 28); knob from 8 to 28 below it, pipe 0 to 10.
  EXPECT_EQ(At(off, 10, 28 + 18), red);
  EXPECT_NE(At(off, 10, 28 - 18), red);
  EXPECT_EQ(At(off, 10, 28 + 5), QColor(255, 255, 255).name());  // pipe
  EXPECT_EQ(At(off, 10, 28 - 4), grey);                          // interior
  EXPECT_EQ(At(off, 4, 28), QColor(0, 255, 255).name());         // front plate
  EXPECT_EQ(At(off, 1, 28), QColor(0, 0, 0).name());             // screw rim

  sw->SetSwitchState(true);
  QImage on = Render(*sw);
  EXPECT_EQ(At(on, 10, 28 - 18), red);
  EXPECT_NE(At(on, 10, 28 + 18), red);
  EXPECT_EQ(At(on, 10, 28 + 4), grey);

  sw->SetOrientation(TAniSwitch::udHorizontal);
  sw->SetSwitchState(false);
  QImage lying = Render(*sw);
  EXPECT_EQ(At(lying, 28 + 18, 10), red);
  EXPECT_NE(At(lying, 28 - 18, 10), red);
  EXPECT_EQ(At(lying, 28, 4), QColor(0, 255, 255).name());
}

// --- TPushPullSwitch ---------------------------------------------------------

class PushPullSwitchTest : public HostedControl {
 protected:
  platform::ScopedVirtualClock clock;
  TPushPullSwitch* sw = new TPushPullSwitch(&host);
};

TEST_F(PushPullSwitchTest, StartsWithTheConstructorValues) {
  EXPECT_EQ(sw->size(), QSize(34, 64));
  ExpectProperties(*sw, {{"TopColor", QColor(0, 0, 255)},
                         {"BottomColor", QColor(0x9F, 0x9F, 0xFF)},
                         {"SideColor", QColor(0x80, 0x80, 0x80)},
                         {"TopSideColor", QColor(0xDD, 0xDD, 0xFF)},
                         {"BottomSideColor", QColor(0, 0, 0x55)},
                         {"BoardColor", QColor(255, 255, 255)},
                         {"PushHeight", 5},
                         {"PullHeight", 12},
                         {"BoardWidth", 4},
                         {"TopWidth", 2},
                         {"BottomWidth", 0}});
}

// Each case starts from the rest SetSwitchState gives; in the moving case the click moves one
// position and no tick follows, so both colours fall between their off and on values.
TEST_F(PushPullSwitchTest, KnobColoursMoveFromTopToBottom) {
  struct Case {
    int steps;
    bool on;
    int moves;
    QColor face, top;
  } const cases[] = {
      {3, false, 0, QColor(0, 0, 255), QColor(0, 0, 127)},        // off: pulled out
      {3, true, 0, QColor(0x9F, 0x9F, 0xFF), QColor(0, 0, 255)},  // on: pushed in
      {4, false, 1, QColor(39, 39, 254), QColor(0, 0, 159)},      // one of two steps in
      {1, false, 0, QColor(0, 0, 255), QColor(0, 0, 127)},        // no half way
      {1, true, 0, QColor(0x9F, 0x9F, 0xFF), QColor(0, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.steps << (c.on ? " on " : " off ") << c.moves);
    sw->SetSwitchState(c.on);
    sw->SetSteps(c.steps);
    // Clicking at the centre (17, 32) starts the animation, which moves one position immediately;
    // the clock is never advanced here.
    if (c.moves > 0) Click(*sw, {17, 32});
    EXPECT_EQ(sw->FaceColor().name(), c.face.name());
    EXPECT_EQ(sw->ShadedTopColor().name(), c.top.name());
  }
}

TEST_F(PushPullSwitchTest, PaintsKnobSidesAndBoard) {
  const QString face = QColor(0, 0, 255).name();
  QImage off = Render(*sw);
  // Pulled out: the face from x 12 to 25 below the middle, the shaded top
  // above it, the side to the right, the board's edge beyond.
  EXPECT_EQ(At(off, 18, 45), face);
  EXPECT_EQ(At(off, 15, 28), QColor(0, 0, 127).name());
  EXPECT_EQ(At(off, 28, 40), QColor(0x80, 0x80, 0x80).name());
  EXPECT_EQ(At(off, 32, 40), QColor(255, 255, 255).name());

  sw->SetSwitchState(true);
  QImage on = Render(*sw);
  // Pushed in: the face tilts left and down, the top shows in full.
  EXPECT_EQ(At(on, 12, 40), QColor(0x9F, 0x9F, 0xFF).name());
  EXPECT_EQ(At(on, 18, 20), QColor(0, 0, 255).name());

  // A negative PullHeight mirrors the picture.
  sw->SetSwitchState(false);
  // A negative PullHeight mirrors left to right, so a pixel at x in the normal picture appears at
  // 34 - x.
  sw->SetPullHeight(-12);
  QImage mirrored = Render(*sw);
  EXPECT_EQ(At(mirrored, 34 - 18, 45), face);
  EXPECT_EQ(At(mirrored, 34 - 28, 40), QColor(0x80, 0x80, 0x80).name());

  // Lying down: transposed.
  sw->SetPullHeight(12);
  // Horizontal swaps the size to 64x34 and transposes the picture, so (x, y) becomes (y, x).
  sw->SetOrientation(TAniSwitch::udHorizontal);
  EXPECT_EQ(sw->size(), QSize(64, 34));
  QImage lying = Render(*sw);
  EXPECT_EQ(At(lying, 45, 18), face);
  EXPECT_EQ(At(lying, 40, 28), QColor(0x80, 0x80, 0x80).name());
}

TEST_F(PushPullSwitchTest, DegenerateSettingsStillPaint) {
  // One step: no half way to divide by.
  sw->SetSteps(1);
  EXPECT_EQ(At(Render(*sw), 18, 45), QColor(0, 0, 255).name());
  // With one step the click toggles at once and the pushed-in face is drawn.
  Click(*sw, {17, 32});
  EXPECT_TRUE(sw->SwitchState());
  EXPECT_EQ(At(Render(*sw), 12, 40), QColor(0x9F, 0x9F, 0xFF).name());
  // Edges wider than the knob: no radius left.
  sw->SetBottomWidth(40);
  sw->SetTopWidth(28);
  const QImage image = Render(*sw);
  // Only the size is checked: the render has to complete at the control's size.
  EXPECT_EQ(image.size(), QSize(34, 64));
}

}  // namespace
