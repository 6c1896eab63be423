// While one of these lives, no file of the process can grow past a few bytes,
// as on a full disk: a write fails half-way. Works for every user, root too,
// which a read-only folder does not.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace testing_support {

class FailingWrites {
 public:
  FailingWrites() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved_;
    tight.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FailingWrites() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_{};
};

}  // namespace testing_support
