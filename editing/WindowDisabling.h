// A window disabled for a run keeps the user's hands off its own controls
// only. Qt disables every child window of a disabled window with it, and the
// program's windows are children of the main window, the progress window and
// the run's dialogs of the window the run began in: left so, the progress
// window's Stop could not be pressed while the run's window waits.
#pragma once

class QWidget;

// Disables `window` and leaves every other window as it was: a child window
// that was enabled stays enabled. Enabling the window again is a plain
// setEnabled(true), which gives its child windows nothing they had not.
void DisableWindowOnly(QWidget& window);
