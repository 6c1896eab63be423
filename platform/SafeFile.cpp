#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace platform {

bool FileFailure::Missing() const {
  return fault == FileFault::kSystem && (number == ENOENT || number == ENOTDIR);
}

namespace {

// Why a file of `status` is not taken for a regular one.
FileFailure NotRegular(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return {FileFault::kSystem, EISDIR};
  return {FileFault::kNotRegular};
}

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

// The end of the chain of symbolic links that starts at `path`: the path
// itself when it is no link, or what the last link names, relative to that
// link's folder, whether or not anything is there. Empty when the chain
// cannot be followed, `err` then saying why.
std::string LinkEnd(const std::string& path, int& err) {
  namespace fs = std::filesystem;
  fs::path at(path);
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at.string();
    if (links == kMaxLinks) {
      err = ELOOP;
      return {};
    }
    std::error_code ec;
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) {
      err = ec.value();
      return {};
    }
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
}

// The file system cannot do the rename asked for, though it renames.
bool CannotSwap(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

// The temporary file's name is short and of its own: the target's name and
// more would pass the longest name the file system takes. It is random and
// made only where nothing is (O_EXCL), so that it meets no other file.
std::string TempName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = ".";
  for (int i = 0; i < 12; ++i) name += kLetters[pick(random)];
  return name + ".tmp";
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, FileFailure* failure) {
  AtomicFileWriter file(path);
  file.Write(bytes);
  return file.Commit(failure);
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    FailWith(ENOENT);
    return;
  }
  // Saving through a symbolic link replaces the file at its end, not the
  // link, and makes that file where there is none (moved away, not yet made).
  int err = 0;
  const fs::path target = LinkEnd(path, err);
  if (target.empty()) {
    FailWith(err);
    return;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  target_ = target.string();
  dir_ = dir.string();

  // Only a regular file is replaced: a pipe, a device, a socket or a folder
  // stays as it is, and nothing is written beside it.
  struct stat old {};
  const bool replacing = stat(target_.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    Fail(NotRegular(old));
    return;
  }

  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = (dir / TempName()).string();
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      const int openErr = errno;
      temp_.clear();
      FailWith(openErr);
      return;
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    FailWith(EEXIST);
    return;
  }

  if (replacing) {
    // Keep the old file's permissions; failing to is no reason to lose the save.
    (void)fchmod(fd_, old.st_mode & 07777);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool AtomicFileWriter::Fail(FileFailure failure) {
  // The first failure is the one reported.
  if (failure_.fault == FileFault::kNone) failure_ = failure;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  return false;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (failure_.fault != FileFault::kNone) return false;
  if (!WriteAll(fd_, bytes)) return FailWith(errno);
  return true;
}

bool AtomicFileWriter::Commit(FileFailure* failure) {
  const auto failed = [&]() {
    if (failure != nullptr) *failure = failure_;
    return false;
  };
  if (failure_.fault != FileFault::kNone) return failed();
  if (fsync(fd_) != 0) {
    FailWith(errno);
    return failed();
  }
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) {
    FailWith(errno);
    return failed();
  }
  if (!PutInPlace()) return failed();
  temp_.clear();

  // Make the rename itself durable; the new file is in place either way.
  const int dirFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)fsync(dirFd);
    close(dirFd);
  }
  return true;
}

// What is at the path may have changed since the writer looked: the new file
// takes the place of a regular file or of nothing, and of nothing else. The
// two are swapped atomically and what came out is put back when it is no
// regular file, so that no other node is ever replaced. A file system that
// cannot swap gets one more look just before a plain rename.
bool AtomicFileWriter::PutInPlace() {
  const std::string temp = temp_;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
      struct stat old {};
      if (lstat(temp.c_str(), &old) != 0 || S_ISREG(old.st_mode)) {
        unlink(temp.c_str());  // the old file
        return true;
      }
      if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
        // It stays under the temporary name, which is then not removed.
        temp_.clear();
        return Fail({FileFault::kNotPutBack});
      }
      return Fail(NotRegular(old));
    }
    if (errno == ENOENT) {
      if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
      }
      if (errno == EEXIST) continue;  // something came meanwhile
    }
    if (!CannotSwap(errno)) return FailWith(errno);
    struct stat status {};
    if (lstat(target_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      return Fail(NotRegular(status));
    }
    if (rename(temp.c_str(), target_.c_str()) != 0) return FailWith(errno);
    return true;
  }
  return Fail({FileFault::kKeptChanging});
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::string text;
  FileFailure failure;
  if (ReadFileAtMost(path, text.max_size(), text, failure) != FileRead::kRead) return std::nullopt;
  return text;
}

FileRead ReadFileAtMost(const std::string& path, std::size_t limit, std::string& text,
                        FileFailure& failure) {
  text.clear();
  failure = {};
  const auto failed = [&](int err) {
    failure = {FileFault::kSystem, err};
    return FileRead::kFailed;
  };
  const auto notRegular = [&](const struct stat& status) {
    failure = NotRegular(status);
    return FileRead::kFailed;
  };
  // Only a regular file is read: a pipe nobody writes into would hold the
  // open, and the program with it, and a device may never end. What is no
  // regular file is not even opened, for that may act on it (a serial line
  // raises its modem lines); O_NONBLOCK keeps the open from waiting on a pipe
  // that took the path's place meanwhile, which fstat then refuses.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return notRegular(status);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failed(errno);
  if (fstat(fd, &status) != 0) {
    const int err = errno;
    close(fd);
    return failed(err);
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    return notRegular(status);
  }
  // A regular file is read as one opened without the flag: a file system
  // served by a program (FUSE, NFS) may honour it on reads.
  if (const int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FileRead result = FileRead::kRead;
  if (static_cast<std::uintmax_t>(status.st_size) > limit) {
    result = FileRead::kTooLarge;
  } else {
    // Held once, without the spare room growing by halves leaves.
    text.reserve(static_cast<std::size_t>(status.st_size));
  }
  char buffer[65536];
  while (result == FileRead::kRead) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = failed(errno);
    } else if (n == 0) {
      break;
    } else if (static_cast<std::size_t>(n) > limit - text.size()) {
      result = FileRead::kTooLarge;
    } else {
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  if (result != FileRead::kRead) text.clear();
  return result;
}

}  // namespace platform
