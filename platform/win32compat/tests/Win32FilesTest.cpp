// Files over C streams: how access and creation choose the open, the file
// modes, links refused, CloseFile's handles, CleanName, _lopen's modes,
// the private temporary folder and temporary names.
#include <gtest/gtest.h>

#include "platform/win32compat/Win32Files.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// lstat looks at a link itself and not at its target. A missing path gives 0, which matches none
// of the modes the tests expect.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class Win32FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary-path calls build on TMPDIR, so this keeps their folders inside the test's own
    // folder.
    fEnv.Set("TMPDIR", fFolder.Path());
    // A known mask makes the mode checks meaningful: a stream created with the usual 0666 would
    // show as 0644 under 022, not as the 0600 expected. The mask belongs to the whole process, so
    // TearDown puts the old one back.
    fMask = ::umask(022);
  }
  void TearDown() override { ::umask(fMask); }
  // The text of the file after writing "X" at its start through `file`.
  static void Mark(HANDLE file) {
    DWORD done = 0;
    // Writing at the start tells the cases apart: a kept "content" becomes "Xontent", a truncated
    // or new file becomes "X".
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    WriteFileIO(file, "X", 1, &done, nullptr);
  }

  orv_test::TempFolder fFolder{"win32-files"};
  orv_test::EnvironmentScope fEnv;
  mode_t fMask = 0;
};

// The creation value counts only together with write access: CREATE_ALWAYS with GENERIC_READ keeps
// the content, and OPEN_ALWAYS with FILE_READ_DATA does not create a missing file. Links are
// refused for reading and for writing, and an access with neither right gives null instead of
// INVALID_HANDLE_VALUE. Kept rows also show that a handle opened for reading takes a write, since
// Mark writes through it.
TEST_F(Win32FilesTest, CreateDefaultFileOpensByAccessAndCreation) {
  enum Before { kMissing, kFile, kLink };
  // kNone stands for a null handle and kInvalid for INVALID_HANDLE_VALUE; the other three expect a
  // usable handle.
  enum After { kNone, kInvalid, kKept, kTruncated, kCreated };
  struct Row {
    DWORD access;
    DWORD creation;
    Before before;
    After after;
  };
  const Row rows[] = {
      {GENERIC_READ, OPEN_EXISTING, kFile, kKept},
      {GENERIC_READ, OPEN_EXISTING, kMissing, kInvalid},
      {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, kFile, kKept},
      {GENERIC_READ, CREATE_ALWAYS, kFile, kKept},
      {FILE_READ_DATA, OPEN_ALWAYS, kFile, kKept},
      {FILE_READ_DATA, OPEN_ALWAYS, kMissing, kInvalid},
      {GENERIC_WRITE, CREATE_ALWAYS, kFile, kTruncated},
      {GENERIC_WRITE, CREATE_ALWAYS, kMissing, kCreated},
      {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, kFile, kTruncated},
      {GENERIC_WRITE, CREATE_ALWAYS, kLink, kInvalid},
      {GENERIC_READ, OPEN_EXISTING, kLink, kInvalid},
      {DELETE, OPEN_EXISTING, kFile, kNone},
  };
  int i = 0;
  for (const Row& row : rows) {
    const std::string path = fFolder.PathOf("file" + std::to_string(i++));
    const std::string target = path + ".target";
    // Write takes a name relative to the folder, so the folder's path and the slash after it are
    // cut off, leaving "file0" for the first row.
    if (row.before == kFile) fFolder.Write(path.substr(fFolder.Path().size() + 1), "content");
    if (row.before == kLink) {
      fFolder.Write(target.substr(fFolder.Path().size() + 1), "content");
      ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    }
    HANDLE file = CreateDefaultFile(path.c_str(), row.access, 0, nullptr, row.creation,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string where = "row " + std::to_string(i - 1);
    if (row.after == kNone || row.after == kInvalid) {
      EXPECT_EQ(file, row.after == kNone ? nullptr : INVALID_HANDLE_VALUE) << where;
      // Comparing the target shows that a refused CREATE_ALWAYS did not truncate the file behind
      // the link before failing.
      if (row.before == kLink) {
        EXPECT_EQ(orv_test::ReadFile(target), "content") << where;
      }
      continue;
    }
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << where;
    ASSERT_NE(file, nullptr) << where;
    Mark(file);
    // Closing comes before the comparison because a C stream may hold the written byte in its
    // buffer until then.
    EXPECT_TRUE(CloseFile(file)) << where;
    EXPECT_EQ(orv_test::ReadFile(path), row.after == kKept ? "Xontent" : "X") << where;
    if (row.after == kCreated) {
      EXPECT_EQ(ModeOf(path), 0600u) << where;
    }
  }
}

// From ten bytes, -3 from the end is 7 and -2 from there is 5, which leaves "56789" to read. The
// seeks also do a needed job: a C stream must be repositioned between a write and a following
// read.
TEST_F(Win32FilesTest, FileCallsMoveBytesAndSeekFromEachOrigin) {
  const std::string path = fFolder.PathOf("data");
  HANDLE file =
      CreateDefaultFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFileIO(file, "0123456789", 10, &done, nullptr));
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
  EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 5u);
  char buffer[8] = {};
  // Eight bytes are asked for and five are left. A short read still succeeds, so callers must look
  // at the count.
  EXPECT_TRUE(ReadFileIO(file, buffer, 8, &done, nullptr));
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(std::string(buffer, done), "56789");
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
  EXPECT_TRUE(CloseFile(file));
  // The count still holds 5 from the earlier read, so the 0 expected below proves that a failing
  // read resets it.
  EXPECT_FALSE(ReadFileIO(INVALID_HANDLE_VALUE, buffer, 8, &done, nullptr));
  EXPECT_EQ(done, 0u);
}

// Pseudo handles are numbers and not streams, so CloseFile has to recognise them before it treats
// a handle as a FILE*. This test makes no mapping for them: the range 0xDEAD0000 to 0xDEADFFFF
// alone decides. Null and INVALID_HANDLE_VALUE, which failed opens return, give FALSE.
TEST_F(Win32FilesTest, CloseFileAcceptsPseudoHandlesAndRefusesNone) {
  struct Row {
    std::uintptr_t handle;
    BOOL result;
  };
  const Row rows[] = {{0, FALSE},
                      {~std::uintptr_t(0), FALSE},
                      {0xDEAD0000u, TRUE},
                      {0xDEAD1234u, TRUE},
                      {0xDEADFFFFu, TRUE}};
  for (const Row& row : rows) {
    EXPECT_EQ(CloseFile(reinterpret_cast<HANDLE>(row.handle)), row.result)
        << std::hex << row.handle;
  }
  const std::string path = fFolder.PathOf("closed");
  HANDLE file =
      CreateDefaultFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_TRUE(CloseFile(file));
}

TEST(Win32NamesTest, CleanNameDropsBackslashesAndTheDriveColon) {
  struct Row {
    const char* path;
    const char* clean;
  };
  // A colon is replaced by an underscore at the second character only, where a drive letter puts
  // it, so "a:b:c" keeps its later colon and ":x" its first. Backslashes vanish without a
  // substitute, which joins a whole Windows path into one file name; forward slashes stay.
  const Row rows[] = {{"C:\\Orvane\\Scanvela\\log.txt", "C_OrvaneScanvelalog.txt"},
                      {"/tmp/folder/file", "/tmp/folder/file"},
                      {"a:b:c", "a_b:c"},
                      {":x", ":x"},
                      {"\\\\", ""},
                      {"", ""}};
  for (const Row& row : rows) {
    char out[64];
    CleanName(out, row.path);
    EXPECT_STREQ(out, row.clean) << row.path;
  }
}

// A failed _lopen gives null, unlike CreateDefaultFile, whose failed opens give
// INVALID_HANDLE_VALUE. Mode 1 appends, so the two writes through separate handles end up as
// "onetwo".
TEST_F(Win32FilesTest, LopenOpensByModeOnTheCleanedPath) {
  const std::string path = fFolder.PathOf("log");
  EXPECT_EQ(_lopen(path.c_str(), 0), nullptr);  // "r" needs the file
  HANDLE file = _lopen(path.c_str(), 1);        // "a+" creates
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ModeOf(path), 0600u);
  DWORD done = 0;
  WriteFileIO(file, "one", 3, &done, nullptr);
  EXPECT_EQ(_lclose(file), 0);
  file = _lopen((fFolder.Path() + "/\\log").c_str(), 1);  // the backslash goes
  ASSERT_NE(file, nullptr);
  WriteFileIO(file, "two", 3, &done, nullptr);
  _lclose(file);
  EXPECT_EQ(orv_test::ReadFile(path), "onetwo");
  file = _lopen(path.c_str(), 2);  // "w+" truncates
  ASSERT_NE(file, nullptr);
  _lclose(file);
  EXPECT_EQ(orv_test::ReadFile(path), "");
  EXPECT_EQ(_lopen(path.c_str(), 3), nullptr);
  // The slash and 255 minus the folder's length make 256 characters in all, provided the folder's
  // path is shorter than 255. The last name alone stays below the 255 bytes common file systems
  // allow, so it is the path's length that is refused, even in mode 2, which would create the
  // file.
  const std::string longPath = fFolder.Path() + "/" + std::string(255 - fFolder.Path().size(), 'n');
  ASSERT_EQ(longPath.size(), 256u);
  EXPECT_EQ(_lopen(longPath.c_str(), 2), nullptr);
  EXPECT_EQ(_unlink(path.c_str()), 0);
  EXPECT_NE(_unlink(path.c_str()), 0);
}

TEST_F(Win32FilesTest, GetTempPathAnswersThePrivateFolderAndWritesOnlyIntoALargerBuffer) {
  const std::string expected = fFolder.Path() + "/orv-" + std::to_string(::geteuid()) + "/";
  struct Row {
    DWORD size;
    bool written;
  };
  const DWORD length = DWORD(expected.size());
  // The terminator needs a place too, so a buffer of exactly `length` is refused and `length + 1`
  // is the smallest that is filled.
  const Row rows[] = {
      {0, false}, {5, false}, {length, false}, {length + 1, true}, {MAX_PATH, true}};
  for (const Row& row : rows) {
    char buffer[MAX_PATH];
    std::memset(buffer, '#', sizeof buffer);
    // The length comes back without the terminator whether or not anything was written, so a
    // caller must compare it with its buffer size before using the text.
    EXPECT_EQ(GetTempPath(row.size, buffer), length) << row.size;
    EXPECT_EQ(std::string(buffer, row.written ? length + 1 : 1),
              row.written ? expected + '\0' : std::string("#"))
        << row.size;
  }
  // The last slash is removed because lstat would follow a link if the path ended in one.
  EXPECT_EQ(ModeOf(expected.substr(0, expected.size() - 1)), 0700u);
}

TEST_F(Win32FilesTest, GetTempFileNameNamesFilesInThePrivateFolderOnly) {
  orv_test::FakeClock clock(0x123456789ALL);
  const std::string folder = fFolder.Path() + "/orv-" + std::to_string(::geteuid());
  struct Row {
    const char* folder;
    const char* prefix;
    UINT unique;
    const char* name;
    UINT result;
  };
  // The folder argument has no effect, and slashes in the prefix turn into underscores, so
  // "a/../b" cannot lead out of the private folder. The number is written as eight hex digits and
  // returned. For 0 the low 32 bits of the clock's microseconds name the file, 0x123456789A giving
  // 3456789a, and the result is 1.
  const Row rows[] = {{"/etc", "orvp", 0x2A, "orvp0000002a.TMP", 0x2A},
                      {nullptr, "", 0xDEADBEEF, "deadbeef.TMP", 0xDEADBEEF},
                      {"/tmp/", "a/../b", 7, "a_.._b00000007.TMP", 7},
                      {"", "orvp", 0, "orvp3456789a.TMP", 1}};
  for (const Row& row : rows) {
    char out[MAX_PATH];
    EXPECT_EQ(GetTempFileName(row.folder, row.prefix, row.unique, out), row.result) << row.name;
    EXPECT_EQ(std::string(out), folder + "/" + row.name);
    EXPECT_EQ(::access(out, F_OK), -1) << "no file is created";
  }
  char out[MAX_PATH];
  // A prefix of 300 characters cannot fit into MAX_PATH. The call returns 0 and empties the
  // buffer, so no half-built name is left to be used.
  EXPECT_EQ(GetTempFileName("", std::string(300, 'p').c_str(), 1, out), 0u);
  EXPECT_STREQ(out, "");
}

TEST_F(Win32FilesTest, CreateDirectoryMakesPrivateFolders) {
  const std::string path = fFolder.PathOf("dumps");
  EXPECT_TRUE(CreateDirectory(path.c_str(), nullptr));
  EXPECT_EQ(ModeOf(path), 0700u);
  // An existing folder counts as a failure, so a caller that only needs the folder to be there
  // must allow for FALSE.
  EXPECT_FALSE(CreateDirectory(path.c_str(), nullptr));
}

}  // namespace
