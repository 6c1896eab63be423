// The one progress window as the device routines see it: the step text, two
// bars, and the window's visibility. The user's Stop hides the window, so a
// hidden window means the run is cancelled. The program installs the real
// window at start; until then (and in tests that do not care) a headless
// stand-in keeps the bars' values and never cancels.
#pragma once

#include <cstdint>
#include <string>

// Gauge1 is the position within a run; Gauge2, when a run shows it, the
// position within one unit or one transfer.
enum class ProgressBar { Gauge1, Gauge2 };

class ProgressChannel {
 public:
  virtual ~ProgressChannel() = default;

  // The window's caption.
  virtual void SetText(const std::string& text) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;

  virtual void SetBarVisible(ProgressBar bar, bool visible) = 0;
  virtual bool BarVisible(ProgressBar bar) const = 0;
  // Values are stored as given; a bar shows a position beyond its maximum as full.
  virtual void SetMax(ProgressBar bar, std::int32_t max) = 0;
  virtual std::int32_t Max(ProgressBar bar) const = 0;
  virtual void SetPosition(ProgressBar bar, std::int32_t position) = 0;
  virtual std::int32_t Position(ProgressBar bar) const = 0;
  // Draws the bar now, without waiting for the message loop.
  virtual void Repaint(ProgressBar bar) = 0;
};

// No window: the bars keep their values (loops that run until a bar is full
// still end), Show and Hide change nothing, and the run is never cancelled.
class HeadlessProgress : public ProgressChannel {
 public:
  void SetText(const std::string&) override {}
  void Show() override {}
  void Hide() override {}
  bool Visible() const override { return true; }
  void SetBarVisible(ProgressBar bar, bool visible) override { At(bar).visible = visible; }
  bool BarVisible(ProgressBar bar) const override { return At(bar).visible; }
  void SetMax(ProgressBar bar, std::int32_t max) override { At(bar).max = max; }
  std::int32_t Max(ProgressBar bar) const override { return At(bar).max; }
  void SetPosition(ProgressBar bar, std::int32_t position) override { At(bar).position = position; }
  std::int32_t Position(ProgressBar bar) const override { return At(bar).position; }
  void Repaint(ProgressBar) override {}

 private:
  struct Bar {
    std::int32_t max;
    std::int32_t position;
    bool visible;
  };
  Bar& At(ProgressBar bar) { return bar == ProgressBar::Gauge1 ? gauge1_ : gauge2_; }
  const Bar& At(ProgressBar bar) const { return bar == ProgressBar::Gauge1 ? gauge1_ : gauge2_; }

  // As the window is designed: the first bar 0 of 255, the second 0 of 100 and hidden.
  Bar gauge1_{255, 0, true};
  Bar gauge2_{100, 0, false};
};

ProgressChannel& CurrentProgress();
// nullptr restores the headless stand-in. The caller keeps ownership.
void SetProgressChannel(ProgressChannel* channel);
// False while the headless stand-in serves.
bool ProgressChannelInstalled();

// True once the user has stopped the run (the window is hidden).
inline bool ProgressCancelled() {
  return !CurrentProgress().Visible();
}

// A read of a unit's several parts asks between them whether the user has
// stopped the run since the read began: the window shown then, hidden now.
// Each part's own failure would otherwise follow the Stop with a box of its own.
class RunStop {
 public:
  RunStop() : shown_(CurrentProgress().Visible()) {}
  bool Pressed() const { return shown_ && ProgressCancelled(); }

 private:
  bool shown_;
};

// Transfers drive the second bar when a run shows it, else the first.
inline ProgressBar ProgressBarInUse() {
  return CurrentProgress().BarVisible(ProgressBar::Gauge2) ? ProgressBar::Gauge2
                                                           : ProgressBar::Gauge1;
}
