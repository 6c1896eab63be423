// How a test shows a platform::FileFailure it did not expect.
#pragma once

#include <cstring>
#include <ostream>

#include "platform/SafeFile.h"

namespace platform {

// gtest calls this to print a FileFailure; a system error shows its errno number and the message
// strerror gives for it.
inline void PrintTo(const FileFailure& failure, std::ostream* os) {
  // Each listed fault returns; any other value falls past the switch and prints as its number.
  switch (failure.fault) {
    case FileFault::kNone:
      *os << "no failure";
      return;
    case FileFault::kSystem:
      *os << "system error " << failure.number << " (" << std::strerror(failure.number) << ")";
      return;
    case FileFault::kNotRegular:
      *os << "not a regular file";
      return;
    case FileFault::kTooLarge:
      *os << "too large";
      return;
    case FileFault::kKeptChanging:
      *os << "kept changing";
      return;
    case FileFault::kNotPutBack:
      *os << "not put back";
      return;
  }
  *os << "fault " << static_cast<int>(failure.fault);
}

}  // namespace platform
