// A user's keys and clicks as the window system hands them to the program:
// put in its queue of window events, for the event loop (or a message pump)
// to take at its next pass, where QTest delivers them on the spot. A user's
// input that comes while the program is busy waits there.
#pragma once

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testing_support {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

// A press and a release of `key` in the top-level window of `widget`, which
// hands them to its control with the focus.
inline void QueueKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                     const QString& text = {}) {
  QWindow* window = widget->window()->windowHandle();
  ASSERT_NE(window, nullptr) << "the window is not on screen";
  QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, key, modifiers, text);
  QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyRelease, key, modifiers, text);
}

// `text`, one key for each character, as a keyboard types it.
inline void QueueText(QWidget* widget, const QString& text) {
  for (QChar c : text) QueueKey(widget, QTest::asciiToKey(c.toLatin1()), {}, QString(c));
}

// A click of `button` at `at` in the coordinates of `widget`.
inline void QueueClick(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  ASSERT_NE(window, nullptr) << "the window is not on screen";
  const QPointF local = widget->mapTo(top, at);
  const QPointF global = widget->mapToGlobal(at);
  QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, button, button,
                                                   QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::NoButton, button,
                                                   QEvent::MouseButtonRelease);
}

// The middle of `widget`.
inline void QueueClick(QWidget* widget) {
  QueueClick(widget, widget->rect().center());
}

// What the event loop takes from the window system's queue once it waits for
// the user: everything there, the user's input that a pump held included. (A
// pass of the loop that does not wait may leave input held before for later.)
inline void TakeQueuedInput() {
  QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

// Counts the presses (mouse buttons, keys) that reach `window` or a widget in
// it, each where the program takes it.
class PressesReaching : public QObject {
 public:
  explicit PressesReaching(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PressesReaching() override { qApp->removeEventFilter(this); }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    // A press soon after another at the same place comes as a double click.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::KeyPress;
    if (press && widget &&
        widget->window() == window_) {
      ++count_;
    }
    return false;
  }

 private:
  QWidget* window_;
  int count_ = 0;
};

}  // namespace testing_support
