#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "safe-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }
  Names Entries() const {
    Names names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

const std::string kBinary("line\r\n\0\xFF end", 12);

TEST_F(SafeFileTest, WritesNewFileAndReplacesOldOneByteForByte) {
  const std::string path = PathOf("a.bin");
  std::string error;
  ASSERT_TRUE(platform::WriteFileAtomically(path, kBinary, &error)) << error;
  EXPECT_EQ(platform::ReadWholeFile(path), kBinary);

  ASSERT_TRUE(platform::WriteFileAtomically(path, "short", &error)) << error;
  EXPECT_EQ(platform::ReadWholeFile(path), "short");
  ASSERT_TRUE(platform::WriteFileAtomically(path, "", &error)) << error;
  EXPECT_EQ(platform::ReadWholeFile(path), "");
  EXPECT_EQ(Entries(), Names{"a.bin"});
}

TEST_F(SafeFileTest, ReplacingKeepsThePermissionsOfTheOldFile) {
  Put("conf.ini", "old");
  fs::permissions(PathOf("conf.ini"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(platform::WriteFileAtomically(PathOf("conf.ini"), "new", nullptr));
  EXPECT_EQ(fs::status(PathOf("conf.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeFileTest, SavingThroughALinkReplacesTheLinkedFile) {
  Put("real.ini", "old");
  fs::create_symlink("real.ini", PathOf("link.ini"));
  ASSERT_TRUE(platform::WriteFileAtomically(PathOf("link.ini"), "new", nullptr));
  EXPECT_TRUE(fs::is_symlink(PathOf("link.ini")));
  EXPECT_EQ(platform::ReadWholeFile(PathOf("real.ini")), "new");
  EXPECT_EQ(Entries(), (Names{"link.ini", "real.ini"}));
}

TEST_F(SafeFileTest, MissingFolderFailsWithThePathInTheError) {
  const std::string path = PathOf("no/such/a.ini");
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomically(path, "x", &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_TRUE(Entries().empty());
}

// The write itself fails half-way: the file-size limit stops the temporary
// file after a few bytes, as a full disk would.
TEST_F(SafeFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  Put("units.ini", "old contents");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);

  std::string error;
  const bool ok =
      platform::WriteFileAtomically(PathOf("units.ini"), std::string(100000, 'x'), &error);

  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(PathOf("units.ini")), std::string::npos) << error;
  EXPECT_EQ(platform::ReadWholeFile(PathOf("units.ini")), "old contents");
  EXPECT_EQ(Entries(), Names{"units.ini"});
}

TEST_F(SafeFileTest, FailedRenameLeavesNoTemporary) {
  fs::create_directories(PathOf("units.ini/inner"));
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomically(PathOf("units.ini"), "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(PathOf("units.ini/inner")));
  EXPECT_EQ(Entries(), Names{"units.ini"});
}

TEST_F(SafeFileTest, ReadWholeFileFailsForMissingFilesAndFolders) {
  EXPECT_EQ(platform::ReadWholeFile(PathOf("missing")), std::nullopt);
  EXPECT_EQ(platform::ReadWholeFile(dir_.string()), std::nullopt);
}

TEST_F(SafeFileTest, ReadFileAtMostReadsUpToTheLimitAndNoFurther) {
  Put("ten.bin", std::string(kBinary.data(), 10));
  const struct {
    const char* name;
    std::string path;
    std::size_t limit;
    platform::FileRead result;
  } cases[] = {
      {"below the limit", PathOf("ten.bin"), 11, platform::FileRead::kRead},
      {"at the limit", PathOf("ten.bin"), 10, platform::FileRead::kRead},
      {"one byte over", PathOf("ten.bin"), 9, platform::FileRead::kTooLarge},
      // No size to look at: the reading itself has to stop.
      {"an endless device", "/dev/zero", 100000, platform::FileRead::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "left over";
    std::string error;
    EXPECT_EQ(platform::ReadFileAtMost(c.path, c.limit, text, error), c.result);
    EXPECT_EQ(text, c.result == platform::FileRead::kRead ? std::string(kBinary.data(), 10) : "");
    EXPECT_EQ(error, "");
  }
}

TEST_F(SafeFileTest, ReadFileAtMostNamesThePathAndTheReasonOfAFailure) {
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {PathOf("missing"), "No such file or directory"},
      {dir_.string(), "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text;
    std::string error;
    EXPECT_EQ(platform::ReadFileAtMost(c.path, 1000, text, error), platform::FileRead::kFailed);
    EXPECT_EQ(error, "Cannot read \"" + c.path + "\": " + c.says);
    EXPECT_EQ(text, "");
  }
}

}  // namespace
