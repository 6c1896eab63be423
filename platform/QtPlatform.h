// The program's Qt services behind the platform layer.
#pragma once

#include <QString>
#include <string>

namespace platform {

// Real dialogs in Czech, the Qt event loop as the message pump, and the
// settings from GatelReader.ini in the user's configuration folder. The
// application name must be set first: it names that folder.
void InstallQtPlatform();

// The message pump installed as the system clock's: one pass of the Qt event
// loop over what is pending, the user's input left queued while
// UserInputHeld(). Once the hold has ended while its holder goes on, the first
// pass takes all that was held.
void ProcessQtMessages();
// True while that pass hands on the input that was held: input typed before
// the holder began to take it.
bool ReleasingHeldInput();
// Hands on now what the pump holds, as that first pass does: before a window
// the holder opens could take it for its own.
void ReleaseHeldInput();

// Qt's own texts (the standard buttons of message boxes, the file dialogs) in
// Czech, from Qt's translations in `folder` (empty: the folder Qt was built
// with). False when the translation is not there: those texts stay English.
bool InstallQtTranslation(const QString& folder = {});

// Opens a file with the desktop's default application; false when the file
// does not exist or nothing could open it.
bool ShellOpen(const std::string& path);

}  // namespace platform
