// The private file: created only where nothing is (a file, a folder, a
// link, a dangling link), never through a link, 0600 whatever the umask
// leaves, and in the private folder as well as anywhere else.
#include "platform/cf/PrivateFiles.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

// What lies at the path before the open.
enum class Before { kNothing, kFile, kFolder, kLinkToFile, kDanglingLink };

struct Case {
  const char* name;
  Before before;
  int access;
  bool opens;
};

const Case kCases[] = {
    {"new file, write only", Before::kNothing, O_WRONLY, true},
    {"new file, read and write", Before::kNothing, O_RDWR, true},
    {"a file is there", Before::kFile, O_WRONLY, false},
    {"a folder is there", Before::kFolder, O_WRONLY, false},
    {"a link to a file is there", Before::kLinkToFile, O_WRONLY, false},
    {"a dangling link is there", Before::kDanglingLink, O_RDWR, false},
};

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : fOld(::umask(mask)) {}
  ~UmaskScope() { ::umask(fOld); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t fOld;
};

TEST(PrivateFileTest, CreatesOnlyWhereNothingIs) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    orv_test::TempFolder folder("orv-private-file");
    const std::string path = folder.PathOf("file");
    const std::string target = folder.PathOf("target");
    switch (c.before) {
      case Before::kNothing:
        break;
      case Before::kFile:
        folder.Write("file", "kept");
        break;
      case Before::kFolder:
        folder.MakeFolder("file");
        break;
      case Before::kLinkToFile:
        folder.Write("target", "kept");
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        break;
      case Before::kDanglingLink:
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        break;
    }
    // No mask at all: what the file gets is what the open asks for.
    UmaskScope mask(0);
    const int fd = orv::cf::OpenPrivateFile(path, c.access);
    const int error = errno;
    if (!c.opens) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(error, EEXIST);
      // What was there is left as it was; a link's target is not made.
      struct stat info;
      if (c.before == Before::kFile) {
        EXPECT_EQ(orv_test::ReadFile(path), "kept");
      }
      if (c.before == Before::kLinkToFile) {
        EXPECT_EQ(orv_test::ReadFile(target), "kept");
      }
      if (c.before == Before::kDanglingLink) {
        EXPECT_NE(::lstat(target.c_str(), &info), 0);
      }
      continue;
    }
    ASSERT_GE(fd, 0) << std::strerror(error);
    struct stat info;
    ASSERT_EQ(::fstat(fd, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    char back[3];
    EXPECT_EQ(::pread(fd, back, sizeof back, 0) == 3, c.access == O_RDWR);
    ::close(fd);
    EXPECT_EQ(orv_test::ReadFile(path), "abc");
  }
}

// A mask takes from the file's bits and never adds to them.
TEST(PrivateFileTest, UmaskOnlyTakesAway) {
  const struct {
    mode_t mask;
    mode_t mode;
  } kMasks[] = {{0, 0600}, {022, 0600}, {077, 0600}, {0200, 0400}};
  for (const auto& m : kMasks) {
    SCOPED_TRACE(m.mask);
    orv_test::TempFolder folder("orv-private-file");
    UmaskScope mask(m.mask);
    const int fd = orv::cf::OpenPrivateFile(folder.PathOf("file"));
    ASSERT_GE(fd, 0);
    struct stat info;
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    EXPECT_EQ(info.st_mode & 07777, m.mode);
  }
}

// The private folder: 0700, of this user, a folder left open closed again,
// a link in its place refused.
TEST(PrivateFileTest, PrivateFolderIsOursAlone) {
  orv_test::TempFolder base("orv-private-base");
  orv_test::EnvironmentScope environment;
  environment.Set("TMPDIR", base.Path() + "/");
  const std::string expected = base.Path() + "/orv-" + std::to_string(::geteuid());
  ASSERT_EQ(orv::cf::PrivateFolderPath(), expected);
  struct stat info;
  ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // Open to the group alone, or to others alone: closed again either way.
  for (const mode_t open : {0750, 0705}) {
    ASSERT_EQ(::chmod(expected.c_str(), open), 0);
    ASSERT_EQ(orv::cf::PrivateFolderPath(), expected);
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << std::oct << open;
  }

  const int fd = orv::cf::OpenPrivateFile(expected + "/handoff");
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);

  ASSERT_EQ(::rename(expected.c_str(), (expected + ".moved").c_str()), 0);
  ASSERT_EQ(::symlink((expected + ".moved").c_str(), expected.c_str()), 0);
  EXPECT_EQ(orv::cf::PrivateFolderPath(), "");
}

}  // namespace
