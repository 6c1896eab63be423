// The window system's own view of the program's windows, where there is one:
// an X server with a window manager, reached through Qt's xcb platform. There
// the window manager decides which window is on top and which is active, as
// it does for the user; the offscreen platform has no such thing.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// True on an X server whose window manager has announced itself and manages
// the windows mapped (it may still be starting when the test begins).
bool WindowManagerRunning();

// The program's windows among `windows` that the window manager shows, from
// the bottom of its stacking order to the top.
std::vector<QWidget*> StackedBottomToTop(const std::vector<QWidget*>& windows);
// The window the window manager has made active; nullptr when it is none of
// `windows`.
QWidget* WindowManagersActive(const std::vector<QWidget*>& windows);
// The window the window manager keeps `window` in front of (WM_TRANSIENT_FOR);
// nullptr when it is none of `windows`.
QWidget* OwnerKnownToWindowManager(QWidget* window, const std::vector<QWidget*>& windows);

// Where the window manager has put `window` with its frame, in root window
// coordinates; an empty rectangle while it has not framed the window.
QRect FrameOnScreen(QWidget* window);

// Asks the window manager to activate `window` the way a user's click on it
// does (as a taskbar passes on the user's choice): it is raised and focused.
// Waits first, within bounds, for the window manager to manage the window.
void ActivateAsTheUserDoes(QWidget* window);

// Asks the window manager to minimise `window` as the user does with its
// frame's button: the window manager iconifies it, and the program learns of
// it from the window manager alone.
void MinimiseAsTheUserDoes(QWidget* window);
// Asks the window manager to maximise `window` as the user does with its
// frame's button.
void MaximiseAsTheUserDoes(QWidget* window);

// Closes `window` as the user does with its frame's close button or Alt+F4:
// on an X server the window manager is asked to close it and sends it its
// WM_DELETE_WINDOW; elsewhere the window gets the close event that the window
// system hands the program for that. Waits, within bounds, until the window
// has had it; false when it did not come.
bool CloseAsTheUserDoes(QWidget* window);

// Waits until the window manager has handled every request made of it so far,
// the program's included, and the program has taken what the window manager
// sent it meanwhile; false when that does not happen. An X server only.
bool SettleWithWindowManager(QWidget* window);

// Whether the window manager keeps `window` iconified (its WM_STATE).
bool IconifiedByWindowManager(QWidget* window);
// Whether the window manager shows `window` maximised both ways.
bool MaximisedByWindowManager(QWidget* window);

// Waits, letting events run, until the window manager has `window` on top of
// `windows` and active, and Qt knows it active; false when that does not
// happen.
bool WaitUntilOnTopAndActive(QWidget* window, const std::vector<QWidget*>& windows);

// A key as a keyboard gives it: Qt's key and text, and the X keysym it has on
// an X server.
struct KeyStroke {
  Qt::Key key;
  QString text;
  std::uint32_t keysym;
};
constexpr std::uint32_t kKeysymEscape = 0xff1b;

// Presses and releases `keys` as a keyboard does, for `window`, which has the
// focus. On an X server they come from the server to the program's
// connection, where Qt keeps the user's input that an event loop pass leaves
// for later, and go to whatever window has the focus when Qt takes them;
// elsewhere they are put in the window system's queue for `window`. Returns
// once the program has them, calling `pump` until then (a pump that holds the
// user's input back leaves them queued); false when they never came.
bool PressKeysAsTheUserDoes(QWidget* window, const std::vector<KeyStroke>& keys,
                            const std::function<void()>& pump);

// Object names, bottom to top, for a failure message.
std::string Names(const std::vector<QWidget*>& windows);

}  // namespace testing_support
