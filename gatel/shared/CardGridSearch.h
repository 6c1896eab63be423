// The search box both card grids show over their grid: Escape or leaving it
// hides it again.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

// True when the event was the Escape that closed the box.
inline bool HandleCardSearchEvent(QLineEdit* searchEdit, QWidget* grid, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    searchEdit->hide();
    grid->setFocus();
    return true;
  }
  if (event->type() == QEvent::FocusOut) searchEdit->hide();
  return false;
}
