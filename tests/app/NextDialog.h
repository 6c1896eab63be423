// Acts on the next modal dialog of a given type as soon as it is shown, so a
// test can answer a real dialog that blocks in its own event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <type_traits>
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
      // An answer that leaves the dialog open (a button that did not close
      // it) would keep the test waiting in the dialog's loop for good.
      if (dialog->isVisible()) {
        ADD_FAILURE() << dialog->metaObject()->className()
                      << " is still open after the test's answer; closed";
        if constexpr (std::is_base_of_v<QDialog, DialogType>) {
          dialog->reject();
        } else {
          dialog->close();
        }
      }
    });
    timer_.start(5);
  }
  bool Seen() const { return seen_; }

 private:
  QTimer timer_;
  bool seen_ = false;
};

// Answers every modal window of the type shown while it lives, and counts them.
template <typename DialogType>
class EveryDialog {
 public:
  explicit EveryDialog(std::function<void(DialogType*)> act) {
    QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
      auto* dialog = qobject_cast<DialogType*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      ++shown_;
      act(dialog);
    });
    timer_.start(5);
  }
  int Shown() const { return shown_; }

 private:
  QTimer timer_;
  int shown_ = 0;
};
