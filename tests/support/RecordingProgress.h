// A progress window for tests: it records what a run shows, keeps the state a
// run reads back, and can be told when the user presses Stop.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "comm/Progress.h"

namespace testing_support {

struct ProgressCall {
  // Stop is the user's button; Hide is the run hiding the window itself.
  enum class Kind { Text, Show, Hide, Stop, BarVisible, Max, Position, Repaint };
  Kind kind;
  ProgressBar bar = ProgressBar::Gauge1;
  std::int32_t value = 0;  // the maximum, the position, or 1/0 for a bar shown/hidden
  std::string text{};
  bool operator==(const ProgressCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ProgressCall& call);

class RecordingProgress : public ProgressChannel {
 public:
  // Installs itself as the current channel until destroyed. Starts hidden,
  // with the bars as the window is designed.
  RecordingProgress();
  ~RecordingProgress() override;
  RecordingProgress(const RecordingProgress&) = delete;
  RecordingProgress& operator=(const RecordingProgress&) = delete;

  // The user presses Stop: the window hides.
  void Stop();
  // Stop is pressed just before the run's `n`-th look at the window's
  // visibility (counting from 1), i.e. during the step that look ends.
  void StopAtCheck(int n) { stopAtCheck_ = n; }
  // Stop is pressed as soon as a bar is set to `position` or beyond.
  void StopAtPosition(std::int32_t position) { stopAtPosition_ = position; }

  const std::vector<ProgressCall>& Calls() const { return calls_; }
  // Positions set on `bar`, in order.
  std::vector<std::int32_t> Positions(ProgressBar bar) const;
  std::vector<std::string> Texts() const;
  std::string Text() const { return text_; }
  int VisibilityChecks() const { return checks_; }
  void Clear() { calls_.clear(); }

  void SetText(const std::string& text) override;
  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void SetBarVisible(ProgressBar bar, bool visible) override;
  bool BarVisible(ProgressBar bar) const override { return At(bar).visible; }
  void SetMax(ProgressBar bar, std::int32_t max) override;
  std::int32_t Max(ProgressBar bar) const override { return At(bar).max; }
  void SetPosition(ProgressBar bar, std::int32_t position) override;
  std::int32_t Position(ProgressBar bar) const override { return At(bar).position; }
  void Repaint(ProgressBar bar) override;

 private:
  struct Bar {
    std::int32_t max;
    std::int32_t position;
    bool visible;
  };
  Bar& At(ProgressBar bar) { return bar == ProgressBar::Gauge1 ? gauge1_ : gauge2_; }
  const Bar& At(ProgressBar bar) const { return bar == ProgressBar::Gauge1 ? gauge1_ : gauge2_; }

  void PressStop() const;

  // A look at the visibility changes nothing, yet a scripted Stop can land
  // just before it.
  mutable std::vector<ProgressCall> calls_;
  mutable bool visible_ = false;
  mutable int checks_ = 0;
  std::optional<int> stopAtCheck_;
  std::optional<std::int32_t> stopAtPosition_;
  std::string text_;
  Bar gauge1_{255, 0, true};
  Bar gauge2_{100, 0, false};
};

}  // namespace testing_support
