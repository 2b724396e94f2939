/*
 * Checks the keyword list files, the replacement of a file's contents and the descriptor holder
 * against real files on disk. Each Files test gets its own temporary folder; keys enter through
 * InsertPPDKey, reach the disk at Flush, and the tests then read the file back as text. Inode
 * numbers show whether a file was replaced, and the number of folder entries shows whether a
 * temporary was left behind. The DescHolder test does without the fixture and works on a pipe and
 * one file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/server/APPDKeywordsFiles.h"
#include "driver/server/AProcessIOContext.h"
#include "driver/server/FileReplace.h"
#include "platform/orvutils/AOrvException.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvString;
namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable string;
    // afterwards it holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "orv-files-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    fDir = pattern;
  }
  void TearDown() override { fs::remove_all(fDir); }
  std::string Path(const char* name) const { return (fDir / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }
  static timespec Changed(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
  }
  // Replacing a file by a rename gives its path another inode, while an untouched file keeps its
  // own. Equal numbers before and after a Flush therefore count as "not rewritten". If stat fails,
  // the zeroed struct yields 0.
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  }
  // Counts only the direct entries of fDir, without "." and "..", so a leftover temporary beside
  // the expected file raises the result.
  std::size_t Entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(fDir), fs::directory_iterator()));
  }
  fs::path fDir;
};

// Constructing File on an existing path reads the keys already there, so repeated calls on one
// path add to the same list instead of starting afresh.
template <class File>
void InsertAll(const std::string& path, std::initializer_list<const char*> keys) {
  File file(path);
  for (const char* key : keys) file.InsertPPDKey(AOrvString(key));
  file.Flush();
}

TEST_F(Files, SimpleListAccumulatesSortedWithoutDuplicates) {
  const std::string path = Path("keys.txt");
  InsertAll<ASimpleListFile>(path, {"PageSize", "ColorModel", "PageSize"});
  EXPECT_EQ("ColorModel\nPageSize\n", Read(path));
  InsertAll<ASimpleListFile>(path, {"InputSlot", "ColorModel"});
  EXPECT_EQ("ColorModel\nInputSlot\nPageSize\n", Read(path));
  // Nothing new: not rewritten.
  const ino_t inode = Inode(path);
  // Both keys are already in the file, so Flush has nothing to store and must leave the same inode
  // in place.
  InsertAll<ASimpleListFile>(path, {"PageSize", "InputSlot"});
  EXPECT_EQ(inode, Inode(path));
  // Any white space separates on reading.
  Write(path, "  B\tA\n\nC ");
  InsertAll<ASimpleListFile>(path, {"D"});
  EXPECT_EQ("A\nB\nC\nD\n", Read(path));
  ASimpleListFile file(path);
  // The result tells whether the key was new to the list: A was read from the file, E was not.
  EXPECT_FALSE(file.InsertPPDKey(AOrvString("A")));
  EXPECT_TRUE(file.InsertPPDKey(AOrvString("E")));
  EXPECT_EQ(1u, Entries());
}

TEST_F(Files, UnwritableListFailsAndKeepsTheOldFile) {
  // A folder that does not exist.
  const std::string path = Path("missing/keys.txt");
  // A missing file counts as an empty list, so construction and insertion succeed even here. The
  // error appears only at Flush, which must not create the missing folder either.
  ASimpleListFile list(path);
  list.InsertPPDKey(AOrvString("B"));
  EXPECT_THROW(list.Flush(), com_orv_cups_tessel1_util_1_0::AOrvException) << path;
  APlistFile plist(path);
  plist.InsertPPDKey(AOrvString("B"));
  EXPECT_THROW(plist.Flush(), com_orv_cups_tessel1_util_1_0::AOrvException) << path;
  EXPECT_EQ(0u, Entries());
}

// A list that is no regular file (a folder in the way, a FIFO, a device) is
// refused when it is read, naming it, without hanging or filling memory.
TEST_F(Files, AListThatIsNoRegularFileIsRefusedNamingIt) {
  // The inner folder x makes "taken" non-empty; finding it again at the end shows that the refused
  // list removed nothing.
  fs::create_directories(fDir / "taken/x");
  ASSERT_EQ(0, ::mkfifo(Path("fifo").c_str(), 0600));
  for (const std::string& path : {Path("taken"), Path("fifo"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // Returns the exception's text, or "(read)" if construction succeeded, so a list that is
    // wrongly accepted shows up as a mismatch. Exceptions of other types pass through.
    auto message = [](auto make) {
      try {
        make();
      } catch (const com_orv_cups_tessel1_util_1_0::AOrvException& e) {
        return std::string(e.what());
      }
      return std::string("(read)");
    };
    EXPECT_EQ("Keyword list " + path + " is not a regular file",
              message([&] { ASimpleListFile list(path); }));
    EXPECT_EQ("Keyword property list " + path + " is not a regular file",
              message([&] { APlistFile plist(path); }));
  }
  EXPECT_TRUE(fs::is_directory(fDir / "taken/x"));
}

TEST_F(Files, ReplaceKeepsTheModeAndLeavesNoTemporary) {
  const std::string path = Path("f");
  ReplaceFileContents(path, "one", 3);
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 a new file gets 0644; with 077 it gets 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(0644u & ~mask, st.st_mode & 0777);
  ::chmod(path.c_str(), 0600);
  // The file now has mode 0600, which differs from the 0644 a new file gets under a mask of 022,
  // so the check shows that the mode is taken over from the replaced file.
  ReplaceFileContents(path, "two", 3);
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ("two", Read(path));
  EXPECT_EQ(1u, Entries());
  EXPECT_THROW(ReplaceFileContents(Path("missing/f"), "x", 1),
               com_orv_cups_tessel1_util_1_0::AOrvException);
  EXPECT_EQ(1u, Entries());
}

// The array is out of order and a second key stands beside it, so the test can see both the
// sorting and the survival of foreign keys.
const char kPlist[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "<key>Other</key><string>kept</string>\n"
    "<key>PMPPDKeysSupported</key><array><string>Zeta</string><string>Alpha</string></array>\n"
    "</dict>\n</plist>\n";

TEST_F(Files, PlistKeepsOtherKeysAndSortsTheArray) {
  const std::string path = Path("keys.plist");
  Write(path, kPlist);
  InsertAll<APlistFile>(path, {"Beta", "Alpha"});
  const std::string text = Read(path);
  EXPECT_NE(std::string::npos, text.find("<key>Other</key>"));
  EXPECT_NE(std::string::npos, text.find("<string>kept</string>"));
  const std::size_t alpha = text.find("<string>Alpha</string>");
  const std::size_t beta = text.find("<string>Beta</string>");
  const std::size_t zeta = text.find("<string>Zeta</string>");
  // A failed find gives npos, the largest value. Once zeta is known to be found, alpha < beta <
  // zeta also proves that the other two were found.
  ASSERT_NE(std::string::npos, zeta);
  EXPECT_LT(alpha, beta);
  EXPECT_LT(beta, zeta);
  // The first and last occurrence coincide, so inserting Alpha again did not store it twice.
  EXPECT_EQ(text.find("Alpha"), text.rfind("Alpha"));
  // A new file gets only the array.
  const std::string fresh = Path("new.plist");
  InsertAll<APlistFile>(fresh, {"K"});
  EXPECT_NE(std::string::npos, Read(fresh).find("<key>PMPPDKeysSupported</key>"));
  // Nothing new: untouched.
  const ino_t inode = Inode(path);
  InsertAll<APlistFile>(path, {"Zeta"});
  EXPECT_EQ(inode, Inode(path));
  // Not a property list.
  Write(path, "not a plist");
  try {
    // The existing content is parsed in the constructor, so bad content is reported before a key
    // can be inserted.
    APlistFile bad(path);
    ADD_FAILURE();
  } catch (const com_orv_cups_tessel1_util_1_0::AOrvException& e) {
    EXPECT_STREQ("Failed to create property list from XML data.", e.what());
  }
}

TEST_F(Files, TheFirstKeywordOptionWithAPathWins) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> options;
    const char* content;  // after inserting "K" and flushing; null: no file
  };
  const std::string path = Path("keys");
  // The losing option names a different path, so the content found at "keys" tells which one won.
  // In the second case the list goes to "keys" as XML and "keys.txt" must not appear.
  const Case cases[] = {
      {"-k before -k-plist", {{"-k", path}, {"-k-plist", path + ".plist"}}, "K\n"},
      {"-k-plist before -k", {{"-k-plist", path}, {"-k", path + ".txt"}}, "<?xml"},
      {"an empty path does not count", {{"-k", ""}, {"-k-plist", path}}, "<?xml"},
      {"none", {{"-o", path}}, nullptr},
  };
  for (const Case& c : cases) {
    // Each case needs an empty folder; otherwise the list written by the previous case would be
    // read in and counted.
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    AKeywordsFileChoice choice;
    // Offer tells whether it knows the option, not whether the path was taken: it is true for an
    // empty path and for a later option that loses, and false for -o.
    for (const auto& [option, value] : c.options)
      EXPECT_EQ(option != "-o", choice.Offer(option, value)) << c.label;
    std::unique_ptr<IPPDKeywordsFile> file = choice.Open();
    ASSERT_EQ(c.content == nullptr, file == nullptr) << c.label;
    if (!file) continue;
    file->InsertPPDKey(AOrvString("K"));
    file->Flush();
    // Position 0 means that the file starts with the expected text, which is enough to tell a
    // plain list from XML.
    EXPECT_EQ(0u, Read(path).find(c.content)) << c.label;
    EXPECT_EQ(1u, Entries()) << c.label;
  }
}

TEST(DescHolder, ResetToFileAndBack) {
  int pipe[2];
  ASSERT_EQ(0, ::pipe(pipe));
  // The holder redirects this descriptor number, while the test keeps writing to the same number
  // and looks at where the bytes arrive.
  const int saved = ::dup(pipe[1]);
  const std::string path = (fs::temp_directory_path() / "orv-desc-holder").string();
  {
    ADescHolder holder(saved);
    holder.Reset(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(4, ::write(saved, "file", 4));
    // Without arguments, Reset points the descriptor back to what it referred to when the holder
    // was made, here the pipe.
    holder.Reset();
    ASSERT_EQ(4, ::write(saved, "pipe", 4));
    // O_APPEND without O_TRUNC keeps the earlier "file", so the next byte makes it "file!".
    holder.Reset(path.c_str(), O_WRONLY | O_APPEND, 0);
    ASSERT_EQ(1, ::write(saved, "!", 1));
    // A failed open must throw and leave the current target in place, which the following write
    // relies on.
    EXPECT_THROW(holder.Reset("/nonexistent/x", O_WRONLY, 0),
                 com_orv_cups_tessel1_util_1_0::AOrvException);
    ASSERT_EQ(1, ::write(saved, "?", 1));  // still the file
  }                                        // destruction restores the pipe
  ASSERT_EQ(1, ::write(saved, ".", 1));
  ::close(saved);
  ::close(pipe[1]);
  char buffer[16] = {};
  // The pipe received "pipe" and, after the holder was gone, "."; that makes 5 bytes. The zeroed
  // buffer supplies the terminator for the string comparison.
  EXPECT_EQ(5, ::read(pipe[0], buffer, sizeof buffer));
  EXPECT_STREQ("pipe.", buffer);
  ::close(pipe[0]);
  std::ifstream in(path);
  std::string text;
  in >> text;
  EXPECT_EQ("file!?", text);
  fs::remove(path);
}

}  // namespace
