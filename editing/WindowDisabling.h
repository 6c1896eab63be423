// A window disabled for a run keeps the user's hands off its own controls
// only. Qt disables every child window of a disabled window with it, and the
// program's windows are children of the main window, the progress window and
// the run's dialogs of the window the run began in: left so, the progress
// window's Stop could not be pressed while the run's window waits.
#pragma once

#include <QPointer>
#include <QWidget>

// Disables `window` and leaves every other window as it was: a child window
// that was enabled stays enabled. Enabling the window again is a plain
// setEnabled(true), which gives its child windows nothing they had not.
void DisableWindowOnly(QWidget& window);

// Disabling a window takes the keyboard focus from its control for good. Made
// before the window is disabled, this keeps that control; Restore, once the
// window is enabled again, gives the focus back to it, unless it has gone or
// can no longer take it (hidden or disabled meanwhile). A window that is not
// active gets it back as the control it activates with.
class KeptFocus {
 public:
  explicit KeptFocus(const QWidget& window);
  void Restore() const;

 private:
  QPointer<const QWidget> window_;
  QPointer<QWidget> control_;
};
