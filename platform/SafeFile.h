// Saving without ever leaving a half-written file behind: the new contents go
// to a temporary file beside the old one, which is then renamed over it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Only a regular file is replaced (through symbolic links): a pipe, a device,
// a socket or a folder at the path fails the save and stays as it is. On
// failure the old file is untouched, no temporary file is left, and `*error`
// (when given) names the path and the system's reason.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

// The same for contents made piece by piece, so that they need not be held
// whole: the old file is replaced only by a Commit() after every piece was
// written, and stays as it was when the writer is dropped uncommitted. What is
// no regular file at the path fails it at once, or at the Commit() when it
// took the path meanwhile.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once anything has failed; the pieces after that are not written.
  bool Write(std::string_view bytes);
  // False when anything failed, `*error` (when given) then saying what.
  bool Commit(std::string* error);

 private:
  bool Fail(const std::string& what, int err);
  bool Fail(const std::string& reason);
  bool PutInPlace();

  std::string path_;
  std::string target_;
  std::string dir_;
  std::string temp_;
  int fd_ = -1;
  std::string error_;
};

// nullopt when the file cannot be read (as ReadFileAtMost, without a limit).
std::optional<std::string> ReadWholeFile(const std::string& path);

enum class FileRead { kRead, kTooLarge, kFailed };
// Reads the file unless it holds more than `limit` bytes. Memory never grows
// past `limit`, also for a file whose size is not known in advance. Only a
// regular file is read: a folder, a pipe or a device fails at once, without
// waiting for a writer.
// `text` holds the contents only on kRead; on kFailed `error` names the path
// and the system's reason, and `*missing` (when given) says whether that is
// that no such file exists (nor can, when a part of the path is no folder).
FileRead ReadFileAtMost(const std::string& path, std::size_t limit, std::string& text,
                        std::string& error, bool* missing = nullptr);

}  // namespace platform
