#include "support/UnwrittenFifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace testing_support {

namespace {
// Far longer than any open that does not wait takes, even on a busy machine.
constexpr auto kPatience = std::chrono::seconds(3);
constexpr auto kPoll = std::chrono::milliseconds(50);
}  // namespace

UnwrittenFifo::UnwrittenFifo(std::string path) : path_(std::move(path)) {
  if (mkfifo(path_.c_str(), 0600) != 0) {
    throw std::runtime_error("cannot make the pipe " + path_ + ": " + std::strerror(errno));
  }
  guard_ = std::thread([this] { Guard(); });
}

UnwrittenFifo::~UnwrittenFifo() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  guard_.join();
}

void UnwrittenFifo::Guard() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_.wait_for(lock, kPatience, [this] { return stopping_; })) return;
  while (!stop_.wait_for(lock, kPoll, [this] { return stopping_; })) {
    // Without a reader this fails at once (ENXIO); with one waiting in its
    // open, it lets that open return, and closing it ends the reader's file.
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      freed_ = true;
    }
  }
}

}  // namespace testing_support
