// The shared test support: the private folder, the environment scope, the
// whole-file reader and writer, and the printer model double driven by a
// table.

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ListedPrinterInformation.h"
#include "tests/support/TempFolder.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using orv_test::EnvironmentScope;
using orv_test::ListedPrinterInformation;
using orv_test::TempFolder;

// Null means unset, which the tests tell apart from an empty value.
const char* Env(const char* name) { return std::getenv(name); }

TEST(TempFolder, IsPrivateBelowTmpdirAndGoesWithEverythingInIt) {
  TempFolder outer("support-outer");
  std::string path;
  {
    // Makes the expected parent known whatever the caller's environment. It is declared before
    // `folder`, so the variable is put back only after `folder` has been removed.
    EnvironmentScope env("TMPDIR", outer.Path());
    TempFolder folder("support");
    path = folder.Path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), outer.Path());
    // rfind from position 0 can match only at the start, so this asks for the prefix "support.".
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("support.", 0), 0u);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may enter.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Neither "a" nor "a/b" exists yet; Write has to make them.
    folder.Write("a/b/file.txt", "text");
    // A folder the test locked: removed all the same.
    folder.MakeFolder("locked/inner");
    folder.Write("locked/inner/file", "x");
    // With mode 0 an ordinary user can neither list nor enter the folder, so the removal has to
    // restore access first.
    ASSERT_EQ(::chmod(folder.PathOf("locked").c_str(), 0), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFolder, AFolderForTheSchedulersUserIsReadableBelowTmp) {
  TempFolder outer("support-outer");
  EnvironmentScope env("TMPDIR", outer.Path());
  // TMPDIR is ignored for this kind: a folder below `outer`, which is closed to other users, could
  // not be reached by them whatever its own mode.
  TempFolder folder("support-shared", TempFolder::Access::kReadableByAll);
  EXPECT_EQ(std::filesystem::path(folder.Path()).parent_path(), "/tmp");
  struct stat info;
  ASSERT_EQ(::stat(folder.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST(TempFolder, AnEmptyTmpdirMeansTmp) {
  // Set but empty is a case of its own: taken literally, it would give a path below the root.
  EnvironmentScope env("TMPDIR", "");
  TempFolder folder;
  EXPECT_EQ(std::filesystem::path(folder.Path()).parent_path(), "/tmp");
}

TEST(EnvironmentScope, PutsBackWhatWasThereBeforeTheFirstChange) {
  ::setenv("ORV_SUPPORT_SET", "before", 1);
  ::unsetenv("ORV_SUPPORT_UNSET");
  {
    EnvironmentScope env;
    // Two changes of one variable: the scope must give back "before", not "one", so only the value
    // found at the first change may be kept.
    env.Set("ORV_SUPPORT_SET", "one").Set("ORV_SUPPORT_SET", "two");
    env.Set("ORV_SUPPORT_UNSET", "value");
    env.Unset("ORV_SUPPORT_SET");
    EXPECT_EQ(Env("ORV_SUPPORT_SET"), nullptr);
    EXPECT_STREQ(Env("ORV_SUPPORT_UNSET"), "value");
  }
  EXPECT_STREQ(Env("ORV_SUPPORT_SET"), "before");
  // A variable that was absent has to be removed again, not left empty.
  EXPECT_EQ(Env("ORV_SUPPORT_UNSET"), nullptr);
  ::unsetenv("ORV_SUPPORT_SET");
}

// Whole files: every byte back as written (a zero and a high byte
// included), a shorter write leaves nothing of the longer one, and a file
// that cannot be read or written says so.
TEST(FileBytes, WritesAndReadsWholeFiles) {
  TempFolder folder("support-files");
  const std::string path = folder.PathOf("file");
  // The rows share one file, so their order matters: "x" follows five bytes and would show a
  // leftover tail. The explicit length 5 is needed because a plain literal would end at its zero
  // byte.
  const struct {
    const char* name;
    std::string bytes;
  } kRows[] = {
      {"text", "two\nlines\n"},
      {"zero and high bytes", std::string("a\0\xff\x80z", 5)},
      {"shorter than the one before", "x"},
      {"empty", ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(orv_test::WriteFile(path, row.bytes));
    EXPECT_EQ(orv_test::ReadFile(path), row.bytes);
    const auto bytes = orv_test::ReadFile<std::vector<std::uint8_t>>(path);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(row.bytes.begin(), row.bytes.end()));
  }
  const std::vector<std::uint8_t> raw = {0, 1, 254, 255};
  ASSERT_TRUE(orv_test::WriteFile(path, raw));
  EXPECT_EQ(orv_test::ReadFile<std::vector<std::uint8_t>>(path), raw);

  // A missing file reads the same as an empty one, so the result alone does not tell them apart.
  EXPECT_EQ(orv_test::ReadFile(folder.PathOf("none")), "");
  // WriteFile does not make the missing parent folder, unlike TempFolder::Write.
  EXPECT_FALSE(orv_test::WriteFile(folder.PathOf("none/file"), "x"));
}

TEST(ListedPrinterInformation, AnswersFromItsTableAndNamesWhatItLacks) {
  ListedPrinterInformation info;
  // An answer must have exactly the operation's result type, hence 4096L and not 4096. A result
  // that is a unique_ptr cannot be copied out of a table, so a function makes it. Accept serves an
  // operation that returns nothing.
  info.Answer("GetModel", AOrvString("Tessel C620"))
      .Answer("GetRasterFlushBufferSize", 4096L)
      .AnswerWith("GetZMFStatusConfiguration",
                  [] { return std::make_unique<com_orv_cups_tessel1_util_1_0::ADictionary>(); })
      .Accept("GetSupportedConnectionTypes");
  // The calls go through the interface, as the code under test would make them.
  IPrinterInformation& model = info;
  EXPECT_STREQ(model.GetModel().GetCString(), "Tessel C620");
  EXPECT_EQ(model.GetRasterFlushBufferSize(), 4096);
  EXPECT_NE(model.GetZMFStatusConfiguration(), nullptr);
  std::vector<AOrvString> types;
  EXPECT_NO_THROW(model.GetSupportedConnectionTypes(types));

  // A missing answer throws AOrvNotReadyException, whose text need only contain the operation's
  // name. An answer of the wrong type, here the int 75, throws a logic_error whose whole text is
  // compared.
  struct Case {
    const char* operation;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"an operation without an answer", [&] { model.GetCodeName(); }, "GetCodeName"},
      {"an answer of another type", [&] { info.Answer("GetBandHeight", 75).GetBandHeight(); },
       "ListedPrinterInformation: the answer of GetBandHeight is not of its result type"},
      {"a forgotten answer", [&] { info.Forget("GetModel").GetModel(); }, "GetModel"},
  };
  // Run in order on the same table; the last case takes out the GetModel answer that was used
  // above.
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returned normally.
      ADD_FAILURE() << c.operation << ": no exception";
    } catch (const AOrvNotReadyException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.operation;
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.operation;
    }
  }
}

}  // namespace
