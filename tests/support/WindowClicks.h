// What a user does with the mouse and the clipboard, through the window system
// where it matters: a click reaches a window as a user's does (a modal window
// blocks it, an inactive window gets only what the platform lets through).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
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

// What a user does to paste `text` over a grid cell: opens the cell's editor,
// selects all, pastes from the clipboard and ends the edit with Return.
inline void PasteIntoCell(QAbstractItemView* grid, const QModelIndex& cell, const QString& text) {
  QApplication::clipboard()->setText(text);
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  auto* line = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
  ASSERT_NE(line, nullptr) << "no line editor in the cell";
  line->selectAll();
  line->paste();
  QTest::keyClick(line, Qt::Key_Return);
  // The view commits an edit ended by Return once the line edit has had the key.
  QCoreApplication::processEvents();
}

// What a user does to paste `text` into a one-line field: puts it on the
// clipboard and presses Ctrl+V in the field (an editable combo box takes the
// keys for its line edit).
inline void PasteByKeys(QLineEdit* line, const QString& text) {
  QApplication::clipboard()->setText(text);
  QWidget* field = line->focusProxy() ? line->focusProxy() : line;
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace testing_support
