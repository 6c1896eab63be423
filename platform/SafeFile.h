// Saving without ever leaving a half-written file behind: the new contents go
// to a temporary file beside the old one, which is then renamed over it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What kept a file from being saved or read.
enum class FileFault {
  kNone,
  // The system refused: FileFailure::number is its error number (errno).
  kSystem,
  // A pipe, a device or a socket: nothing that is saved into or read as a file.
  kNotRegular,
  // More than the reader takes.
  kTooLarge,
  // Something else kept taking the file's place while it was being saved.
  kKeptChanging,
  // Something that is no regular file took the file's place while it was
  // being saved and could not be put back.
  kNotPutBack,
};

struct FileFailure {
  FileFault fault = FileFault::kNone;
  int number = 0;  // with kSystem

  // No such file, nor can there be one (a part of the path is no folder).
  bool Missing() const;
  bool operator==(const FileFailure&) const = default;
};

// Only a regular file is replaced: a pipe, a device, a socket or a folder at
// the path fails the save and stays as it is. A save through a symbolic link
// writes the file at its end (the end of a chain of links), which it makes
// when there is none, and leaves the links as they are. On failure the old
// file is untouched, no temporary file is left, and `*failure` (when given)
// says why.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, FileFailure* failure);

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
  // False when anything failed, `*failure` (when given) then saying what.
  bool Commit(FileFailure* failure);

 private:
  bool Fail(FileFailure failure);
  bool FailWith(int err) { return Fail({FileFault::kSystem, err}); }
  bool PutInPlace();

  std::string target_;
  std::string dir_;
  std::string temp_;
  int fd_ = -1;
  FileFailure failure_;
};

// nullopt when the file cannot be read (as ReadFileAtMost, without a limit).
std::optional<std::string> ReadWholeFile(const std::string& path);

enum class FileRead { kRead, kTooLarge, kFailed };
// Reads the file unless it holds more than `limit` bytes. Memory never grows
// past `limit`, also for a file whose size is not known in advance. Only a
// regular file is read: a folder, a pipe, a socket or a device fails at once,
// without waiting for a writer.
// `text` holds the contents only on kRead; on kFailed `failure` says why.
FileRead ReadFileAtMost(const std::string& path, std::size_t limit, std::string& text,
                        FileFailure& failure);

}  // namespace platform
