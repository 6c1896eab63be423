#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/SafeFile.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class SafeFileTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"safe"};
};

const std::string kBinary("line\r\n\0\xFF end", 12);

TEST_F(SafeFileTest, WritesNewFileAndReplacesOldOneByteForByte) {
  const std::string path = folder_.PathOf("a.bin");
  std::string error;
  ASSERT_TRUE(platform::WriteFileAtomically(path, kBinary, &error)) << error;
  EXPECT_EQ(platform::ReadWholeFile(path), kBinary);

  ASSERT_TRUE(platform::WriteFileAtomically(path, "short", &error)) << error;
  EXPECT_EQ(platform::ReadWholeFile(path), "short");
  ASSERT_TRUE(platform::WriteFileAtomically(path, "", &error)) << error;
  EXPECT_EQ(platform::ReadWholeFile(path), "");
  EXPECT_EQ(folder_.Entries(), Names{"a.bin"});
}

TEST_F(SafeFileTest, ReplacingKeepsThePermissionsOfTheOldFile) {
  folder_.Write("conf.ini", "old");
  fs::permissions(folder_.PathOf("conf.ini"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(platform::WriteFileAtomically(folder_.PathOf("conf.ini"), "new", nullptr));
  EXPECT_EQ(fs::status(folder_.PathOf("conf.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeFileTest, SavingThroughALinkReplacesTheLinkedFile) {
  folder_.Write("real.ini", "old");
  fs::create_symlink("real.ini", folder_.PathOf("link.ini"));
  ASSERT_TRUE(platform::WriteFileAtomically(folder_.PathOf("link.ini"), "new", nullptr));
  EXPECT_TRUE(fs::is_symlink(folder_.PathOf("link.ini")));
  EXPECT_EQ(platform::ReadWholeFile(folder_.PathOf("real.ini")), "new");
  EXPECT_EQ(folder_.Entries(), (Names{"link.ini", "real.ini"}));
}

// What lies at a path: its kind and its inode, to see that it was left alone.
struct Node {
  mode_t type;
  ino_t inode;
  bool operator==(const Node&) const = default;
};

void PrintTo(const Node& node, std::ostream* os) {
  *os << (S_ISREG(node.type)    ? "file"
          : S_ISFIFO(node.type) ? "pipe"
          : S_ISSOCK(node.type) ? "socket"
          : S_ISCHR(node.type)  ? "device"
          : S_ISDIR(node.type)  ? "folder"
                                : "other")
      << " #" << node.inode;
}

std::optional<Node> NodeAt(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return Node{status.st_mode & S_IFMT, status.st_ino};
}

// A socket bound to `path`; closing it leaves the node behind, as a program
// that ended would.
bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// A save writes a regular file only: a pipe, a socket, a device node or a
// folder at the path, or at the end of a link there, is left as it was, and
// the error names the path and why. Nothing is written beside it either.
TEST_F(SafeFileTest, ASaveReplacesNothingButARegularFile) {
  const struct {
    const char* name;
    std::function<bool(const std::string&)> make;
    const char* says;
    bool privileged = false;  // made only where the user may make it
  } kinds[] = {
      {"pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
       "Not a regular file"},
      {"socket", MakeSocket, "Not a regular file"},
      // The node of the system's null device, made here: should the save go
      // wrong, it replaces a node of the test's own.
      {"device",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       "Not a regular file", true},
      {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
       "Is a directory"},
  };
  for (const auto& kind : kinds) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (throughLink ? " through a link" : ""));
      testing_support::TempFolder folder("safe-node");
      const std::string node = folder.PathOf("node.seznam");
      if (!kind.make(node)) {
        if (kind.privileged && errno == EPERM) continue;
        ADD_FAILURE() << "cannot make the " << kind.name << ": " << std::strerror(errno);
        continue;
      }
      std::string path = node;
      if (throughLink) {
        path = folder.PathOf("link.seznam");
        fs::create_symlink("node.seznam", path);
      }
      const std::optional<Node> before = NodeAt(node);
      std::string error;
      EXPECT_FALSE(platform::WriteFileAtomically(path, "new", &error));
      EXPECT_EQ(error, "Cannot save \"" + path + "\": " + kind.says);
      EXPECT_EQ(NodeAt(node), before);
      if (throughLink) {
        EXPECT_TRUE(fs::is_symlink(path));
      }
      EXPECT_EQ(folder.Entries().size(), throughLink ? 2u : 1u) << "a temporary file was left";
    }
  }
}

// What was a regular file, or nothing, when the save began may be something
// else by the time it ends: that is left as it is too.
TEST_F(SafeFileTest, ANodeThatTookThePathDuringTheSaveIsLeftAsItIs) {
  for (const bool fileBefore : {true, false}) {
    SCOPED_TRACE(fileBefore ? "a file before" : "nothing before");
    testing_support::TempFolder folder("safe-race");
    const std::string path = folder.PathOf("units.seznam");
    if (fileBefore) {
      folder.Write("units.seznam", "old");
    }
    platform::AtomicFileWriter file(path);
    ASSERT_TRUE(file.Write("new"));
    if (fileBefore) {
      ASSERT_EQ(unlink(path.c_str()), 0);
    }
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::optional<Node> pipe = NodeAt(path);

    std::string error;
    EXPECT_FALSE(file.Commit(&error));
    EXPECT_EQ(error, "Cannot save \"" + path + "\": Not a regular file");
    EXPECT_EQ(NodeAt(path), pipe);
    EXPECT_EQ(folder.Entries(), Names{"units.seznam"});
  }
}

TEST_F(SafeFileTest, MissingFolderFailsWithThePathInTheError) {
  const std::string path = folder_.PathOf("no/such/a.ini");
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomically(path, "x", &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_TRUE(folder_.Entries().empty());
}

// The write itself fails half-way: the file-size limit stops the temporary
// file after a few bytes, as a full disk would.
TEST_F(SafeFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  folder_.Write("units.ini", "old contents");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);

  std::string error;
  const bool ok =
      platform::WriteFileAtomically(folder_.PathOf("units.ini"), std::string(100000, 'x'), &error);

  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(folder_.PathOf("units.ini")), std::string::npos) << error;
  EXPECT_EQ(platform::ReadWholeFile(folder_.PathOf("units.ini")), "old contents");
  EXPECT_EQ(folder_.Entries(), Names{"units.ini"});
}

TEST_F(SafeFileTest, FailedRenameLeavesNoTemporary) {
  fs::create_directories(folder_.PathOf("units.ini/inner"));
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomically(folder_.PathOf("units.ini"), "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(folder_.PathOf("units.ini/inner")));
  EXPECT_EQ(folder_.Entries(), Names{"units.ini"});
}

TEST_F(SafeFileTest, ReadWholeFileFailsForMissingFilesAndFolders) {
  EXPECT_EQ(platform::ReadWholeFile(folder_.PathOf("missing")), std::nullopt);
  EXPECT_EQ(platform::ReadWholeFile(folder_.Dir().string()), std::nullopt);
  // Nor does it read a pipe or a device.
  const testing_support::UnwrittenFifo fifo(folder_.PathOf("roura"));
  EXPECT_EQ(platform::ReadWholeFile(fifo.Path()), std::nullopt);
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "the open waited for a writer";
  EXPECT_EQ(platform::ReadWholeFile("/dev/null"), std::nullopt);
}

TEST_F(SafeFileTest, ReadFileAtMostReadsUpToTheLimitAndNoFurther) {
  folder_.Write("ten.bin", std::string(kBinary.data(), 10));
  const struct {
    const char* name;
    std::string path;
    std::size_t limit;
    platform::FileRead result;
  } cases[] = {
      {"below the limit", folder_.PathOf("ten.bin"), 11, platform::FileRead::kRead},
      {"at the limit", folder_.PathOf("ten.bin"), 10, platform::FileRead::kRead},
      {"one byte over", folder_.PathOf("ten.bin"), 9, platform::FileRead::kTooLarge},
      // A size of 0 that says nothing: the reading itself has to stop.
      {"a file of the kernel", "/proc/self/status", 100, platform::FileRead::kTooLarge},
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

// Only a regular file is read: a pipe nobody writes into is refused at once
// instead of waiting for a writer, and a device, endless or not, is refused
// too.
TEST_F(SafeFileTest, ReadFileAtMostNamesThePathAndTheReasonOfAFailure) {
  const testing_support::UnwrittenFifo fifo(folder_.PathOf("roura"));
  const struct {
    std::string path;
    const char* says;
    bool missing;
  } cases[] = {
      {folder_.PathOf("missing"), "No such file or directory", true},
      {folder_.Write("a.txt", "abc") + "/x", "Not a directory", true},
      {folder_.Dir().string(), "Is a directory", false},
      {fifo.Path(), "Not a regular file", false},
      {"/dev/null", "Not a regular file", false},
      {"/dev/zero", "Not a regular file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "left over";
    std::string error;
    bool missing = !c.missing;
    EXPECT_EQ(platform::ReadFileAtMost(c.path, 100000, text, error, &missing),
              platform::FileRead::kFailed);
    EXPECT_EQ(error, "Cannot read \"" + c.path + "\": " + c.says);
    EXPECT_EQ(text, "");
    EXPECT_EQ(missing, c.missing);
  }
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "an open waited for a writer";
}

TEST_F(SafeFileTest, AFileThatIsThereIsNotMissingWhenItIsRead) {
  bool missing = true;
  std::string text;
  std::string error;
  EXPECT_EQ(platform::ReadFileAtMost(folder_.Write("a.txt", "abc"), 10, text, error, &missing),
            platform::FileRead::kRead);
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(missing);
}

}  // namespace
