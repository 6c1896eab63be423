#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

namespace platform {

namespace {

std::string SystemMessage(int err) {
  return std::generic_category().message(err);
}

bool Fail(std::string* error, const std::string& path, const std::string& what, int err) {
  if (error != nullptr)
    *error = "Cannot save \"" + path + "\": " + what + ": " + SystemMessage(err);
  return false;
}

std::string TempSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  return ".tmp" + std::to_string(getpid()) + "-" + std::to_string(seed) + "-" +
         std::to_string(counter++);
}

bool WriteAll(int fd, const std::string& bytes) {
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

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  namespace fs = std::filesystem;
  if (path.empty()) return Fail(error, path, "no file name", ENOENT);

  // Saving through a symbolic link replaces the file it points to, not the link.
  fs::path target(path);
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (dir / ("." + target.filename().string() + TempSuffix())).string();
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      return Fail(error, path, "cannot create a temporary file", errno);
  }
  if (fd < 0) return Fail(error, path, "cannot create a temporary file", EEXIST);

  struct stat old {};
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Keep the old file's permissions; failing to is no reason to lose the save.
    (void)fchmod(fd, old.st_mode & 07777);
  }

  const auto abandon = [&](const std::string& what, int err) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return Fail(error, path, what, err);
  };
  if (!WriteAll(fd, bytes)) return abandon("write failed", errno);
  if (fsync(fd) != 0) return abandon("flush failed", errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) return abandon("write failed", errno);
  if (rename(temp.c_str(), target.c_str()) != 0) return abandon("cannot replace the file", errno);

  // Make the rename itself durable; the new file is in place either way.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)fsync(dirFd);
    close(dirFd);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      errno = err;
      return std::nullopt;
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return contents;
}

FileRead ReadFileAtMost(const std::string& path, std::size_t limit, std::string& text,
                        std::string& error) {
  text.clear();
  const auto failed = [&](int err) {
    error = "Cannot read \"" + path + "\": " + SystemMessage(err);
    return FileRead::kFailed;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  FileRead result = FileRead::kRead;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uintmax_t>(status.st_size) > limit) {
    result = FileRead::kTooLarge;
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
