/*
 * Moves a window to its designed offset from the top-left of the screen that shows the top-level
 * widget named MainForm, or of the primary screen.
 */
#include "app/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

void PlaceFormOnMainFormMonitor(QWidget* form, QPoint designPosition) {
  QScreen* screen = QGuiApplication::primaryScreen();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QLatin1String("MainForm")) screen = window->screen();
  }
  const QRect monitor = screen ? screen->geometry() : QRect();
  int left = designPosition.x();
  // A designed left edge of 2220 becomes 300 on the chosen monitor.
  if (left >= kDesignMonitorWidth) left -= kDesignMonitorWidth;
  form->move(monitor.left() + left, monitor.top() + designPosition.y());
}
