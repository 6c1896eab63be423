// Clicks that reach a widget as a user's do: through the window system, which
// gives a window that a modal window blocks nothing and delivers to inactive
// windows only what the platform lets through.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testing_support {

// `at` in the coordinates of `window`, a top-level window.
inline void ClickThroughWindowSystem(QWidget* window, QPoint at) {
  ASSERT_NE(window->windowHandle(), nullptr) << "the window is not on screen";
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// The middle of `widget`.
inline void ClickThroughWindowSystem(QWidget* widget) {
  ClickThroughWindowSystem(widget->window(),
                           widget->mapTo(widget->window(), widget->rect().center()));
}

}  // namespace testing_support
