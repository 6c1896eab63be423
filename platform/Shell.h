// Web and mail addresses handed to the desktop. The program installs the
// desktop's handler; tests install one that records what was asked.
#pragma once

#include <functional>
#include <string>

namespace platform {

// False when the address could not be handed over.
using UrlOpener = std::function<bool(const std::string& url)>;

// Opens `url` ("https://...", "mailto:...") with the system's default handler.
// Until an opener is installed nothing is opened and the answer is false.
bool OpenUrl(const std::string& url);
void SetUrlOpener(UrlOpener opener);  // an empty opener restores the default

}  // namespace platform
