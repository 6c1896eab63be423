// A named pipe that nothing writes into. A program that waits for a writer
// when opening it would hang the test; after a few seconds a guard opens the
// writing end and closes it again, so that such an open returns (the pipe
// then reads as empty) and the test fails instead of hanging.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class UnwrittenFifo {
 public:
  // Makes the pipe at `path`; throws std::runtime_error when it cannot.
  explicit UnwrittenFifo(std::string path);
  ~UnwrittenFifo();
  UnwrittenFifo(const UnwrittenFifo&) = delete;
  UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

  const std::string& Path() const { return path_; }
  // True once the guard found a reader waiting in its open and let it go.
  bool FreedABlockedOpen() const { return freed_; }

 private:
  void Guard();

  std::string path_;
  std::atomic<bool> freed_{false};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread guard_;
};

}  // namespace testing_support
