// Every window but the main window opens on the monitor that shows the main
// window: at its designed place, or centred over the main window when its form
// gives no place.
#pragma once

#include <QPoint>
#include <optional>

class QDialog;
class QWidget;

// Left edges from this on were designed on a second monitor to the right.
inline constexpr int kDesignMonitorWidth = 1920;

// The place the window's form was designed at (its DesignLeft and DesignTop
// properties); none when the form gives none, since the form compiler drops a
// window's own x and y.
std::optional<QPoint> FormDesignPosition(const QWidget* form);

// Without a design place the window is centred over the main window and kept
// on that monitor's free area.
void PlaceFormOnMainFormMonitor(QWidget* form, std::optional<QPoint> designPosition);
inline void PlaceFormOnMainFormMonitor(QWidget* form, QPoint designPosition) {
  PlaceFormOnMainFormMonitor(form, std::optional<QPoint>(designPosition));
}

// Puts the window's outer edge (the top left corner of the window manager's
// frame) at `place`, on the first showing too, before the window has a frame.
void MoveFrameTo(QWidget* form, QPoint place);

// For windows without a show handler of their own: places `window` as above,
// with its form's design place, each time it is shown.
void PlaceFormWhenShown(QWidget* window);

// Where an editor puts a small dialog for one of its fields: the field's left
// and top (within its parent, as the forms give them) added to its window's.
QPoint PlaceNextToField(const QWidget* field);

// Makes `window` the active window: at once when it is on the screen, else
// when it gets there, and not at all if it is hidden first. Asked for a window
// it has not mapped yet, the window system keeps the request and carries it
// out whenever the map comes, even for a window hidden since, which the
// program then takes for its active one while the user works in another.
void ActivateWhenOnScreen(QWidget* window);

// Shows `window` in front of the program's other windows and makes it the
// active one, also when it is on the screen already or minimised: showing a
// shown window neither raises nor activates it, nor restores it.
void ShowActive(QWidget* window);

// Shows `dialog` modally as a child of the window `opener` is in, so that the
// window system keeps it in front of that window and, once it closes, hands
// the screen back to that window rather than to the one the dialog was made
// over; the dialog then goes back to that one. Returns the dialog's result.
int ExecFor(QDialog& dialog, QWidget* opener);
