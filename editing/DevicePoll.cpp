/*
 * Ties each poll timer to its window through a PollTie owned by the timer. The tie ends the poll
 * on a Hide event the program makes, and it is listed in a static registry that EndDevicePolls
 * walks.
 */
#include "editing/DevicePoll.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

class PollTie : public QObject {
 public:
  // With the timer as its parent, the tie is deleted along with the timer, and its destructor
  // takes it out of the registry.
  PollTie(QTimer& timer, QWidget& window, std::function<void()> ended)
      : QObject(&timer), timer_(&timer), window_(&window), ended_(std::move(ended)) {
    window.installEventFilter(this);
    Ties().push_back(this);
  }
  ~PollTie() override { std::erase(Ties(), this); }
  PollTie(const PollTie&) = delete;
  PollTie& operator=(const PollTie&) = delete;

  static std::vector<PollTie*>& Ties() {
    static std::vector<PollTie*> ties;
    return ties;
  }

  void End() {
    // An idle timer is skipped, so `ended` runs only for a poll that was running.
    if (!timer_->isActive()) return;
    timer_->stop();
    if (ended_) ended_();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Minimised, the window is still the user's and keeps its poll.
    if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous()) End();
    return false;
  }

 private:
  QTimer* timer_;
  QPointer<QWidget> window_;
  std::function<void()> ended_;
};

}  // namespace

void TieDevicePoll(QTimer& timer, QWidget& window, std::function<void()> ended) {
  new PollTie(timer, window, std::move(ended));
}

void EndDevicePolls() {
  // What a poll shows as it ends may take other windows, and their ties, away.
  const std::vector<PollTie*> ties = PollTie::Ties();
  for (PollTie* tie : ties) {
    // A tie is ended only while it is still registered, so one deleted by an earlier callback is
    // never touched.
    if (std::ranges::find(PollTie::Ties(), tie) != PollTie::Ties().end()) tie->End();
  }
}
