/*
 * Makes a uniquely named folder under gtest's temporary directory for a test's files, lists its
 * entries sorted by name, and removes it with all it holds on destruction.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (fs::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the folder's real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make " + pattern + ": " + std::strerror(errno));
  }
  dir_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Errors are ignored so the destructor never throws.
  fs::remove_all(dir_, ec);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = PathOf(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
