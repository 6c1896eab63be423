// Every window but the main window opens at its designed place on the monitor
// that shows the main window.
#pragma once

#include <QPoint>

class QWidget;

// Left edges from this on were designed on a second monitor to the right.
inline constexpr int kDesignMonitorWidth = 1920;

void PlaceFormOnMainFormMonitor(QWidget* form, QPoint designPosition);
