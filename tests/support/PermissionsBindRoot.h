// While one of these lives, file permissions bind the thread that made it
// as they bind any user: root's capabilities to read and search past them
// are set aside (they stay permitted and come back with the destructor). For
// a user other than root it changes nothing, which is what it stands for.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

class PermissionsBindRoot {
 public:
  PermissionsBindRoot() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct bound[2] = {saved_[0], saved_[1]};
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      bound[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    }
    changed_ = syscall(SYS_capset, &header_, bound) == 0;
  }
  ~PermissionsBindRoot() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionsBindRoot(const PermissionsBindRoot&) = delete;
  PermissionsBindRoot& operator=(const PermissionsBindRoot&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

}  // namespace testing_support
