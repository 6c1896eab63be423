/*
 * Records each call a run makes on the progress window as a ProgressCall, while keeping the bar
 * and visibility state its getters read back. Every Stop, pressed by the test or scripted, goes
 * through PressStop, which hides the window and records a Stop entry; scripted Stops are checked
 * in Visible and SetPosition.
 */
#include "RecordingProgress.h"

namespace testing_support {

namespace {

// Falls back to "?" for a value outside the listed kinds.
const char* KindName(ProgressCall::Kind kind) {
  switch (kind) {
    case ProgressCall::Kind::Text:
      return "Text";
    case ProgressCall::Kind::Show:
      return "Show";
    case ProgressCall::Kind::Hide:
      return "Hide";
    case ProgressCall::Kind::Stop:
      return "Stop";
    case ProgressCall::Kind::BarVisible:
      return "BarVisible";
    case ProgressCall::Kind::Max:
      return "Max";
    case ProgressCall::Kind::Position:
      return "Position";
    case ProgressCall::Kind::Repaint:
      return "Repaint";
  }
  return "?";
}

}  // namespace

// Prints the kind, then only the fields that kind uses: text for Text, bar and value for the three
// bar setters, the bar alone for Repaint.
std::ostream& operator<<(std::ostream& out, const ProgressCall& call) {
  out << KindName(call.kind);
  switch (call.kind) {
    case ProgressCall::Kind::Text:
      return out << "(\"" << call.text << "\")";
    case ProgressCall::Kind::BarVisible:
    case ProgressCall::Kind::Max:
    case ProgressCall::Kind::Position:
      return out << "(Gauge" << (call.bar == ProgressBar::Gauge1 ? 1 : 2) << ", " << call.value
                 << ")";
    case ProgressCall::Kind::Repaint:
      return out << "(Gauge" << (call.bar == ProgressBar::Gauge1 ? 1 : 2) << ")";
    default:
      return out;
  }
}

RecordingProgress::RecordingProgress() {
  SetProgressChannel(this);
}

RecordingProgress::~RecordingProgress() {
  // A channel installed after this one stays in place.
  if (&CurrentProgress() == this) SetProgressChannel(nullptr);
}

void RecordingProgress::Stop() {
  PressStop();
}

// Const so that Visible, a const override, can press Stop; it changes only mutable members.
void RecordingProgress::PressStop() const {
  visible_ = false;
  calls_.push_back({ProgressCall::Kind::Stop});
}

std::vector<std::int32_t> RecordingProgress::Positions(ProgressBar bar) const {
  std::vector<std::int32_t> positions;
  for (const ProgressCall& call : calls_)
    if (call.kind == ProgressCall::Kind::Position && call.bar == bar)
      positions.push_back(call.value);
  return positions;
}

std::vector<std::string> RecordingProgress::Texts() const {
  std::vector<std::string> texts;
  for (const ProgressCall& call : calls_)
    if (call.kind == ProgressCall::Kind::Text) texts.push_back(call.text);
  return texts;
}

void RecordingProgress::SetText(const std::string& text) {
  text_ = text;
  calls_.push_back({ProgressCall::Kind::Text, ProgressBar::Gauge1, 0, text});
}

void RecordingProgress::Show() {
  visible_ = true;
  calls_.push_back({ProgressCall::Kind::Show});
}

void RecordingProgress::Hide() {
  visible_ = false;
  calls_.push_back({ProgressCall::Kind::Hide});
}

bool RecordingProgress::Visible() const {
  ++checks_;
  // Stops only on exactly the n-th check and only while shown: after StopAtCheck(3) the third call
  // hides the window and returns false.
  if (stopAtCheck_ && checks_ == *stopAtCheck_ && visible_) PressStop();
  return visible_;
}

void RecordingProgress::SetBarVisible(ProgressBar bar, bool visible) {
  At(bar).visible = visible;
  calls_.push_back({ProgressCall::Kind::BarVisible, bar, visible ? 1 : 0});
}

void RecordingProgress::SetMax(ProgressBar bar, std::int32_t max) {
  At(bar).max = max;
  calls_.push_back({ProgressCall::Kind::Max, bar, max});
}

void RecordingProgress::SetPosition(ProgressBar bar, std::int32_t position) {
  At(bar).position = position;
  calls_.push_back({ProgressCall::Kind::Position, bar, position});
  // Fires once, since the target is cleared: with target 50 the first position of 50 or more stops
  // the run, and later ones pass.
  if (stopAtPosition_ && position >= *stopAtPosition_ && visible_) {
    stopAtPosition_.reset();
    PressStop();
  }
}

void RecordingProgress::Repaint(ProgressBar bar) {
  calls_.push_back({ProgressCall::Kind::Repaint, bar});
}

}  // namespace testing_support
