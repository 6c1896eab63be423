#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SafeFile.h"
#include "support/FileFailures.h"
#include "support/TempFolder.h"
#include "support/UnwrittenFifo.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The names of the entries of the folder at `path`, sorted.
Names EntriesOf(const std::string& path) {
  Names names;
  for (const auto& entry : fs::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const platform::FileFailure kNotRegular{platform::FileFault::kNotRegular};

platform::FileFailure SystemFailure(int err) {
  return {platform::FileFault::kSystem, err};
}

std::string Printed(const platform::FileFailure& failure) {
  return ::testing::PrintToString(failure);
}

class SafeFileTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"safe"};
};

const std::string kBinary("line\r\n\0\xFF end", 12);

TEST_F(SafeFileTest, WritesNewFileAndReplacesOldOneByteForByte) {
  const std::string path = folder_.PathOf("a.bin");
  platform::FileFailure failure;
  ASSERT_TRUE(platform::WriteFileAtomically(path, kBinary, &failure)) << Printed(failure);
  EXPECT_EQ(platform::ReadWholeFile(path), kBinary);

  ASSERT_TRUE(platform::WriteFileAtomically(path, "short", &failure)) << Printed(failure);
  EXPECT_EQ(platform::ReadWholeFile(path), "short");
  ASSERT_TRUE(platform::WriteFileAtomically(path, "", &failure)) << Printed(failure);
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

// A link whose file is gone (moved away, not yet made) is saved through as
// well: the file is made where the link points, relative to the link's own
// folder, at the end of a chain of links too, and the links stay.
TEST_F(SafeFileTest, SavingThroughALinkToAMissingFileMakesTheFileWhereItPoints) {
  fs::create_directory(folder_.PathOf("sub"));
  fs::create_directory(folder_.PathOf("other"));
  const struct {
    const char* name;
    // Link name and where it points, made in this order.
    std::vector<std::pair<std::string, std::string>> links;
    const char* made;
  } cases[] = {
      {"beside the link", {{"link.seznam", "moved.seznam"}}, "moved.seznam"},
      {"in another folder", {{"sub/link.seznam", "../other/moved.seznam"}}, "other/moved.seznam"},
      {"by an absolute path",
       {{"abs.seznam", folder_.PathOf("other/abs.seznam")}},
       "other/abs.seznam"},
      {"through two links",
       {{"sub/first.seznam", "second.seznam"}, {"sub/second.seznam", "../third.seznam"}},
       "third.seznam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, target] : c.links) fs::create_symlink(target, folder_.PathOf(link));
    const std::string path = folder_.PathOf(c.links.front().first);
    platform::FileFailure failure;
    EXPECT_TRUE(platform::WriteFileAtomically(path, kBinary, &failure)) << Printed(failure);
    EXPECT_EQ(platform::ReadWholeFile(folder_.PathOf(c.made)), kBinary);
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(folder_.PathOf(link))) << link;
      EXPECT_EQ(fs::read_symlink(folder_.PathOf(link)), target) << link;
    }
    // And again, now replacing the file it made.
    EXPECT_TRUE(platform::WriteFileAtomically(path, "again", &failure)) << Printed(failure);
    EXPECT_EQ(platform::ReadWholeFile(folder_.PathOf(c.made)), "again");
  }
  EXPECT_EQ(folder_.Entries(),
            (Names{"abs.seznam", "link.seznam", "moved.seznam", "other", "sub", "third.seznam"}));
  EXPECT_EQ(EntriesOf(folder_.PathOf("sub")),
            (Names{"first.seznam", "link.seznam", "second.seznam"}));
  EXPECT_EQ(EntriesOf(folder_.PathOf("other")), (Names{"abs.seznam", "moved.seznam"}));
}

// Where a missing file's link points into a folder that is not there, the
// save fails for that reason, leaving the link as it was.
TEST_F(SafeFileTest, ALinkIntoAMissingFolderFailsForThatReason) {
  const std::string path = folder_.PathOf("link.seznam");
  fs::create_symlink("gone/moved.seznam", path);
  platform::FileFailure failure;
  EXPECT_FALSE(platform::WriteFileAtomically(path, "new", &failure));
  EXPECT_EQ(failure, SystemFailure(ENOENT));
  EXPECT_EQ(fs::read_symlink(path), "gone/moved.seznam");
  EXPECT_EQ(folder_.Entries(), Names{"link.seznam"});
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
// the failure says why. Nothing is written beside it either.
TEST_F(SafeFileTest, ASaveReplacesNothingButARegularFile) {
  const struct {
    const char* name;
    std::function<bool(const std::string&)> make;
    platform::FileFailure says;
    bool privileged = false;  // made only where the user may make it
  } kinds[] = {
      {"pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, kNotRegular},
      {"socket", MakeSocket, kNotRegular},
      // The node of the system's null device, made here: should the save go
      // wrong, it replaces a node of the test's own.
      {"device",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       kNotRegular, true},
      {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
       SystemFailure(EISDIR)},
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
      platform::FileFailure failure;
      EXPECT_FALSE(platform::WriteFileAtomically(path, "new", &failure));
      EXPECT_EQ(failure, kind.says);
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

    platform::FileFailure failure;
    EXPECT_FALSE(file.Commit(&failure));
    EXPECT_EQ(failure, kNotRegular);
    EXPECT_EQ(NodeAt(path), pipe);
    EXPECT_EQ(folder.Entries(), Names{"units.seznam"});
  }
}

// Any name the file system takes is saved, up to its longest (255 bytes, a
// Czech letter being two): the temporary file beside it does not lengthen the
// name. A byte more is refused for the name itself.
TEST_F(SafeFileTest, SavesUnderTheLongestNameTheFileSystemTakes) {
  ASSERT_GE(pathconf(folder_.Dir().c_str(), _PC_NAME_MAX), 255);
  std::string czech;
  for (int i = 0; i < 124; ++i) czech += "č";
  const std::vector<std::string> names = {
      std::string(233, 'j') + ".seznam",  // 240 bytes
      czech + ".seznam",                  // 255 bytes
      std::string(251, 'k') + ".csv",     // 255 bytes
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    ASSERT_EQ(name.size(), name == names[0] ? 240u : 255u);
    const std::string path = folder_.PathOf(name);
    platform::FileFailure failure;
    ASSERT_TRUE(platform::WriteFileAtomically(path, "first", &failure)) << Printed(failure);
    EXPECT_EQ(platform::ReadWholeFile(path), "first");
    platform::AtomicFileWriter file(path);
    EXPECT_TRUE(file.Write("second "));
    EXPECT_TRUE(file.Write("save"));
    ASSERT_TRUE(file.Commit(&failure)) << Printed(failure);
    EXPECT_EQ(platform::ReadWholeFile(path), "second save");
  }
  Names expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_.Entries(), expected);

  platform::FileFailure failure;
  EXPECT_FALSE(platform::WriteFileAtomically(folder_.PathOf(std::string(256, 'j')), "x", &failure));
  EXPECT_EQ(failure, SystemFailure(ENAMETOOLONG));
  EXPECT_EQ(folder_.Entries(), expected);
}

// Two saves of one file under way at once write a temporary file each: the
// one committed last is the file, and nothing is left beside it.
TEST_F(SafeFileTest, TwoSavesOfOneFileAtOnceKeepTheirTemporaryFilesApart) {
  const std::string path = folder_.Write("units.seznam", "old");
  platform::AtomicFileWriter first(path);
  platform::AtomicFileWriter second(path);
  EXPECT_TRUE(first.Write("first"));
  EXPECT_TRUE(second.Write("second"));
  EXPECT_EQ(folder_.Entries().size(), 3u);
  platform::FileFailure failure;
  ASSERT_TRUE(first.Commit(&failure)) << Printed(failure);
  EXPECT_EQ(platform::ReadWholeFile(path), "first");
  ASSERT_TRUE(second.Commit(&failure)) << Printed(failure);
  EXPECT_EQ(platform::ReadWholeFile(path), "second");
  EXPECT_EQ(folder_.Entries(), Names{"units.seznam"});
}

TEST_F(SafeFileTest, MissingFolderFailsForThatReason) {
  const std::string path = folder_.PathOf("no/such/a.ini");
  platform::FileFailure failure;
  EXPECT_FALSE(platform::WriteFileAtomically(path, "x", &failure));
  EXPECT_EQ(failure, SystemFailure(ENOENT));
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

  platform::FileFailure failure;
  const bool ok = platform::WriteFileAtomically(folder_.PathOf("units.ini"),
                                                std::string(100000, 'x'), &failure);

  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(failure, SystemFailure(EFBIG));
  EXPECT_EQ(platform::ReadWholeFile(folder_.PathOf("units.ini")), "old contents");
  EXPECT_EQ(folder_.Entries(), Names{"units.ini"});
}

TEST_F(SafeFileTest, FailedRenameLeavesNoTemporary) {
  fs::create_directories(folder_.PathOf("units.ini/inner"));
  platform::FileFailure failure;
  EXPECT_FALSE(platform::WriteFileAtomically(folder_.PathOf("units.ini"), "x", &failure));
  EXPECT_EQ(failure, SystemFailure(EISDIR));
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
    platform::FileFailure failure = kNotRegular;
    EXPECT_EQ(platform::ReadFileAtMost(c.path, c.limit, text, failure), c.result);
    EXPECT_EQ(text, c.result == platform::FileRead::kRead ? std::string(kBinary.data(), 10) : "");
    EXPECT_EQ(failure, platform::FileFailure{});
  }
}

// Only a regular file is read: a pipe nobody writes into is refused at once
// instead of waiting for a writer, and a socket or a device, endless or not,
// is refused too.
TEST_F(SafeFileTest, ReadFileAtMostSaysWhyItFailed) {
  const testing_support::UnwrittenFifo fifo(folder_.PathOf("roura"));
  ASSERT_TRUE(MakeSocket(folder_.PathOf("zasuvka")));
  const struct {
    std::string path;
    platform::FileFailure says;
    bool missing;
  } cases[] = {
      {folder_.PathOf("missing"), SystemFailure(ENOENT), true},
      {folder_.Write("a.txt", "abc") + "/x", SystemFailure(ENOTDIR), true},
      {folder_.Dir().string(), SystemFailure(EISDIR), false},
      {fifo.Path(), kNotRegular, false},
      {folder_.PathOf("zasuvka"), kNotRegular, false},
      {"/dev/null", kNotRegular, false},
      {"/dev/zero", kNotRegular, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "left over";
    platform::FileFailure failure;
    EXPECT_EQ(platform::ReadFileAtMost(c.path, 100000, text, failure), platform::FileRead::kFailed);
    EXPECT_EQ(failure, c.says);
    EXPECT_EQ(text, "");
    EXPECT_EQ(failure.Missing(), c.missing);
  }
  EXPECT_FALSE(fifo.FreedABlockedOpen()) << "an open waited for a writer";
}

TEST_F(SafeFileTest, AFileThatIsThereIsNotMissingWhenItIsRead) {
  std::string text;
  platform::FileFailure failure = SystemFailure(ENOENT);
  EXPECT_EQ(platform::ReadFileAtMost(folder_.Write("a.txt", "abc"), 10, text, failure),
            platform::FileRead::kRead);
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(failure.Missing());
}

}  // namespace
