// The program's Qt services behind the platform layer.
#pragma once

#include <string>

namespace platform {

// Real dialogs, the Qt event loop as the message pump, and the settings from
// GatelReader.ini in the user's configuration folder. The application name
// must be set first: it names that folder.
void InstallQtPlatform();

// Opens a file with the desktop's default application; false when the file
// does not exist or nothing could open it.
bool ShellOpen(const std::string& path);

}  // namespace platform
