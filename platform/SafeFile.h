// Saving without ever leaving a half-written file behind: the new contents go
// to a temporary file beside the old one, which is then renamed over it.
#pragma once

#include <optional>
#include <string>

namespace platform {

// On failure the old file is untouched, no temporary file is left, and
// `*error` (when given) names the path and the system's reason.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

// nullopt when the file cannot be opened or read; errno then says why.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace platform
