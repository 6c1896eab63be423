// A window's timer whose ticks talk to a device: a poll. It belongs to its
// window and to the hardware chosen in the main window when it began, and
// ends with either: when the window is closed or hidden by the program (not
// minimised), and when other hardware is chosen or the devices plugged in
// change. Its timer then stops and `ended` shows that the poll is off. The
// user starts it again, as it was started first.
#pragma once

#include <functional>

class QTimer;
class QWidget;

// Makes `timer` a poll of `window`; the tie lives as long as the timer.
void TieDevicePoll(QTimer& timer, QWidget& window, std::function<void()> ended = {});

// Ends every poll whose timer runs: the hardware they began on is gone.
void EndDevicePolls();
