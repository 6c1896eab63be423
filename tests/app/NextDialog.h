// Acts on the next modal dialog of a given type as soon as it is shown, so a
// test can answer a real dialog that blocks in its own event loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <utility>

template <typename DialogType>
class NextDialog {
 public:
  explicit NextDialog(std::function<void(DialogType*)> act) {
    QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
      auto* dialog = qobject_cast<DialogType*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer_.stop();
      seen_ = true;
      act(dialog);
    });
    timer_.start(5);
  }
  bool Seen() const { return seen_; }

 private:
  QTimer timer_;
  bool seen_ = false;
};
