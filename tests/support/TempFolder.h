// A fresh folder of its own under the test temporary directory, removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class TempFolder {
 public:
  // `prefix` names the folder for whoever finds one left behind. Throws
  // std::runtime_error when no folder can be made.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Writes `bytes` as the whole file and gives its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The names of the folder's entries, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path dir_;
};

}  // namespace testing_support
