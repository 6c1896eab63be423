/*
 * Tests the progress channel: the headless default, which never cancels and still keeps bar
 * positions, and RecordingProgress. RecordingProgress installs itself as the current channel while
 * it lives, records each call, and can stop a run at a chosen visibility check or position.
 * TransferBlocks drives the channel the way a block transfer does, so the tests can check the
 * order of calls and where a stop lands.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "comm/Progress.h"
#include "support/RecordingProgress.h"

namespace {

using testing_support::ProgressCall;
using testing_support::RecordingProgress;
using Kind = ProgressCall::Kind;

// What a block transfer does with the window: the bar in use from 0 to the
// total, a look at the window after each block.
int TransferBlocks(int total, int block) {
  // The bar in use is read once, before the run, so every call of the run names that bar.
  const ProgressBar bar = ProgressBarInUse();
  ProgressChannel& progress = CurrentProgress();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, total);
  progress.Repaint(bar);
  int done = 0;
  // A cancel is checked only after a block has been counted and painted. A stop therefore still
  // returns the block it came in, and done can pass total when block does not divide it.
  while (done < total) {
    done += block;
    progress.SetPosition(bar, done);
    progress.Repaint(bar);
    if (ProgressCancelled()) break;
  }
  return done;
}

// Hide does not make the headless channel cancel, so 96 in blocks of 32 runs all three blocks.
TEST(HeadlessProgress, NeverCancelsAndKeepsTheBars) {
  ASSERT_FALSE(ProgressCancelled());
  ProgressChannel& progress = CurrentProgress();
  progress.Hide();
  EXPECT_FALSE(ProgressCancelled());
  EXPECT_EQ(ProgressBarInUse(), ProgressBar::Gauge1);
  EXPECT_EQ(TransferBlocks(96, 32), 96);
  // A loop that runs until the bar is full ends.
  progress.SetMax(ProgressBar::Gauge1, 255);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  // The headless channel keeps positions: 255 / 5 = 51 steps fill the bar, and the 1000 cap only
  // ends the loop if positions were not kept.
  int steps = 0;
  while (progress.Position(ProgressBar::Gauge1) < 255 && steps < 1000) {
    progress.SetPosition(ProgressBar::Gauge1, progress.Position(ProgressBar::Gauge1) + 5);
    ++steps;
  }
  EXPECT_EQ(steps, 51);
}

TEST(RecordingProgress, InstallsItselfAndRecordsTheRun) {
  {
    RecordingProgress recorder;
    EXPECT_EQ(&CurrentProgress(), &recorder);
    // A hidden recorder reports a cancel, so it must be shown before any run.
    EXPECT_TRUE(ProgressCancelled());  // hidden until a run shows it
    CurrentProgress().SetText("Čtu EEPROM");
    CurrentProgress().SetBarVisible(ProgressBar::Gauge2, true);
    CurrentProgress().Show();
    // Counting from here leaves out any checks made by the setup calls above.
    const int checksBefore = recorder.VisibilityChecks();
    EXPECT_EQ(TransferBlocks(64, 32), 64);
    // Making Gauge2 visible makes it the bar in use, so the run's calls name Gauge2. The Text call
    // carries Gauge1 and 0 as its unused fields, and 64 in blocks of 32 gives positions 0, 32 and
    // 64.
    const std::vector<ProgressCall> expected = {
        {Kind::Text, ProgressBar::Gauge1, 0, "Čtu EEPROM"},
        {Kind::BarVisible, ProgressBar::Gauge2, 1},
        {Kind::Show},
        {Kind::Position, ProgressBar::Gauge2, 0},
        {Kind::Max, ProgressBar::Gauge2, 64},
        {Kind::Repaint, ProgressBar::Gauge2},
        {Kind::Position, ProgressBar::Gauge2, 32},
        {Kind::Repaint, ProgressBar::Gauge2},
        {Kind::Position, ProgressBar::Gauge2, 64},
        {Kind::Repaint, ProgressBar::Gauge2},
    };
    EXPECT_EQ(recorder.Calls(), expected);
    EXPECT_EQ(recorder.VisibilityChecks() - checksBefore, 2);  // one after each block
  }
  EXPECT_FALSE(ProgressCancelled());  // the headless channel is back
}

// With 256 in blocks of 32, a stop at check 1 or 3 ends after 32 or 96 and a stop at position 64
// ends there. A stop at 70 lands on the next block end, 96, and with no stop all eight blocks run.
// A stop is recorded as exactly one Stop call, after which ProgressCancelled stays true.
TEST(RecordingProgress, StopLandsWhereTheTestSays) {
  struct Case {
    const char* name;
    int stopAtCheck;
    int stopAtPosition;
    int transferred;
  } const cases[] = {
      {"first look", 1, 0, 32},   {"third look", 3, 0, 96},
      {"position 64", 0, 64, 64}, {"position between blocks", 0, 70, 96},
      {"never", 0, 0, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingProgress recorder;
    if (c.stopAtCheck) recorder.StopAtCheck(c.stopAtCheck);
    if (c.stopAtPosition) recorder.StopAtPosition(c.stopAtPosition);
    recorder.Show();
    EXPECT_EQ(TransferBlocks(256, 32), c.transferred);
    const bool stopped = c.transferred < 256;
    const auto stops =
        std::count(recorder.Calls().begin(), recorder.Calls().end(), ProgressCall{Kind::Stop});
    EXPECT_EQ(stops, stopped ? 1 : 0);
    EXPECT_EQ(ProgressCancelled(), stopped);
  }
}

}  // namespace
