// Saving without ever leaving a half-written file behind: the new contents go
// to a temporary file beside the old one, which is then renamed over it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// On failure the old file is untouched, no temporary file is left, and
// `*error` (when given) names the path and the system's reason.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

// nullopt when the file cannot be opened or read; errno then says why.
std::optional<std::string> ReadWholeFile(const std::string& path);

enum class FileRead { kRead, kTooLarge, kFailed };
// Reads the file unless it holds more than `limit` bytes. Memory never grows
// past `limit`, also for a device or pipe whose size is not known in advance.
// `text` holds the contents only on kRead; on kFailed `error` names the path
// and the system's reason.
FileRead ReadFileAtMost(const std::string& path, std::size_t limit, std::string& text,
                        std::string& error);

}  // namespace platform
