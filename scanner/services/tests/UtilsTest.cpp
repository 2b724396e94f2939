// The application's utilities: page names, extensions, samples, Pascal
// strings, decimals by locale, files and folders made privately, the debug
// log on the fake clock, help pages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/cf/CFHolder.h"
#include "platform/launch/Files.h"
#include "platform/launch/LaunchInternal.h"
#include "platform/orvutils/RegionUtils.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/services/tests/ServicesFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/scan/FakeClock.h"

using orv::cf::CFHolder;

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

std::string PathOf(CFURLRef url) { return orv::launch::PathOfURL(url); }

CFHolder<CFURLRef> Url(const std::string& path) {
  return CFHolder<CFURLRef>(orv::launch::CreateURLOfPath(path, false));
}

TEST(UtilsTest, PageNamesNumberTheStemBeforeTheSuffix) {
  struct Row {
    const char* name;
    int page;
    const char* expected;  // nullptr: no URL
  };
  const Row rows[] = {{"scan.jpg", 0, "scan.jpg"},        {"scan.jpg", 1, "scan01.jpg"},
                      {"scan.jpg", 12, "scan12.jpg"},     {"scan", 1, "scan01"},
                      {"scan.tiff", 100, "scan100.tiff"}, {"scan.jpg", -1, nullptr}};
  for (const Row& row : rows) {
    CFHolder<CFURLRef> page(
        UtilsQRN::GetCFURLRefFromBase(Url(std::string("/scans/") + row.name).get(), row.page));
    if (row.expected == nullptr) {
      EXPECT_FALSE(page) << row.name << " page " << row.page;
    } else {
      EXPECT_EQ(PathOf(page.get()), std::string("/scans/") + row.expected)
          << row.name << " page " << row.page;
    }
  }
  struct SpecRow {
    const char* name;
    int page;
    const char* expected;
  };
  // Here the stem ends at the last dot, whatever follows it.
  const SpecRow specs[] = {
      {"a.b", 3, "a03.b"}, {"a", 2, "a02"}, {"a.b", 0, "a.b"}, {"x.tar.gz", 1, "x.tar01.gz"}};
  for (const SpecRow& row : specs) {
    FSSpec out;
    ASSERT_TRUE(UtilsQRN::GetFSSpecFromBase(&out, FSSpec{std::string("/s/") + row.name}, row.page));
    EXPECT_EQ(out.path, std::string("/s/") + row.expected);
  }
  FSSpec out;
  EXPECT_FALSE(UtilsQRN::GetFSSpecFromBase(&out, FSSpec{"/s/a.b"}, -1));
}

TEST(UtilsTest, ExtensionsAreCutOnlyAfterTheFirstCharacterAndBeforeTwoOrMore) {
  struct Row {
    const char* name;
    const char* stem;
  };
  const Row rows[] = {{"scan.jpg", "scan"},
                      {"scan.tf", "scan"},
                      {"scan.t", "scan.t"},
                      {".profile", ".profile"},
                      {"noext", "noext"},
                      {"a.b.tiff", "a.b"},
                      {"", ""}};
  for (const Row& row : rows) {
    EXPECT_EQ(UtilsQRN::RemoveExtensionCString(row.name), row.stem) << row.name;
    CFHolder<CFStringRef> name(orv::launch::CreateString(row.name));
    CFHolder<CFStringRef> stem(UtilsQRN::RemoveExtension(name.get()));
    EXPECT_EQ(orv::launch::Utf8(stem.get()), row.stem) << row.name;
  }
  std::string suffix;
  CFHolder<CFStringRef> name(orv::launch::CreateString("page.scan.pdf"));
  ASSERT_TRUE(UtilsQRN::GetSuffixFromCFString(name.get(), &suffix));
  EXPECT_EQ(suffix, ".pdf");
  CFHolder<CFStringRef> plain(orv::launch::CreateString("page"));
  EXPECT_FALSE(UtilsQRN::GetSuffixFromCFString(plain.get(), &suffix));
}

TEST(UtilsTest, SwapRGBExchangesFirstAndThirdSamplesOfWholePixels) {
  struct Row {
    int bits;
    std::vector<unsigned char> in, out;
  };
  const Row rows[] = {
      {24, {1, 2, 3, 4, 5, 6, 7}, {3, 2, 1, 6, 5, 4, 7}},
      {24, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {48, {1, 2, 3, 4, 5, 6, 7}, {5, 6, 3, 4, 1, 2, 7}},
      {8, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
      {32, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Row& row : rows) {
    std::vector<unsigned char> bytes = row.in;
    UtilsQRN::SwapRGB(bytes.data(), bytes.size(), row.bits);
    EXPECT_EQ(bytes, row.out) << row.bits << " bits";
  }
  // Rows long enough for the sixteen-byte steps, every length up to a few
  // steps, against a pixel-by-pixel swap; bytes past the last whole pixel
  // stay as they were.
  for (const int bits : {24, 48}) {
    const std::size_t pixel = std::size_t(bits / 8);
    for (std::size_t length = 0; length <= 100; ++length) {
      std::vector<unsigned char> bytes(length);
      for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
      std::vector<unsigned char> expected = bytes;
      for (std::size_t i = 0; i + pixel <= length; i += pixel) {
        for (std::size_t b = 0; b < pixel / 3; ++b) {
          std::swap(expected[i + b], expected[i + 2 * (pixel / 3) + b]);
        }
      }
      UtilsQRN::SwapRGB(bytes.data(), bytes.size(), bits);
      ASSERT_EQ(bytes, expected) << bits << " bits, " << length << " bytes";
    }
  }
}

TEST(UtilsTest, PascalStringsKeepTheirBoundsAndInsertionsHaveNone) {
  Str255 text;
  UtilsQRN::C2Pstr(std::string(250, 'a'), text);
  Str255 tail;
  UtilsQRN::C2Pstr("0123456789", tail);
  UtilsQRN::PStrCat(text, tail, 256);
  EXPECT_EQ(text[0], 255);
  EXPECT_EQ(UtilsQRN::P2Cstr(text), std::string(250, 'a') + "01234");
  Str255 small;
  UtilsQRN::C2Pstr("ab", small);
  UtilsQRN::PStrCat(small, tail, 6);
  EXPECT_EQ(UtilsQRN::P2Cstr(small), "ab012");
  Str255 copy;
  UtilsQRN::PStrCpy(copy, tail);
  EXPECT_EQ(UtilsQRN::P2Cstr(copy), "0123456789");
  UtilsQRN::C2Pstr(std::string(300, 'x'), copy);
  EXPECT_EQ(copy[0], 255);

  std::string quoted(600, '"');
  UtilsQRN::FindAndInsertChar(quoted, '"', '\\');
  EXPECT_EQ(quoted.size(), 1200u);
  std::string path = "a\"b\"";
  UtilsQRN::FindAndInsertChar(path, '"', '\\');
  EXPECT_EQ(path, "a\\\"b\\\"");
}

TEST(UtilsTest, FourCharacterCodesAndTheSystemVersion) {
  CFHolder<CFStringRef> text(UtilsQRN::OsTypeToFourCharCode(0x6F765363));
  EXPECT_EQ(orv::launch::Utf8(text.get()), "ovSc");
  EXPECT_EQ(UtilsQRN::FourCharCodeToOSType(text.get()), 0x6F765363u);
  EXPECT_FALSE(CFHolder<CFStringRef>(UtilsQRN::OsTypeToFourCharCode(0)));
  EXPECT_EQ(UtilsQRN::FourCharCodeToOSType(nullptr), 0u);
  EXPECT_TRUE(UtilsQRN::IsOSX());
  EXPECT_TRUE(UtilsQRN::TigerOrGreater());
  EXPECT_TRUE(UtilsQRN::NotPanther());
  EXPECT_TRUE(UtilsQRN::IsRunningNatively());
}

// What `body` answers when it runs in a child process; "child failed" when
// the child did not end well. The child ends through exit, running the exit
// handlers, when `exitHandlers`, else through _exit.
std::string InChild(const std::function<std::string()>& body, bool exitHandlers) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const std::string text = body();
    const bool written = ::write(fds[1], text.data(), text.size()) == ssize_t(text.size());
    ::close(fds[1]);
    if (exitHandlers) std::exit(written ? 0 : 1);
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, std::size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

// Decimals follow the locale of the process's texts; the locales come from
// localedef in a private folder (LOCPATH) when the system lacks them. The C
// library keeps a copy of LOCPATH that it never frees at each newlocale, so
// each row is formatted in a child process that ends without exit handlers.
// `region`, when not negative, is the Script Manager's region code set for
// the process.
std::string FormatInChild(const std::string& locale, double value, int decimals, long region = -1) {
  return InChild(
      [&] {
        ::setenv("LANG", locale.c_str(), 1);
        if (region >= 0) {
          util::RegionUtils::SetScriptManagerVariable(util::RegionUtils::kScriptManagerRegionCode,
                                                      region);
        }
        return UtilsQRN::FixDecimalToCString(value, decimals);
      },
      false);
}

TEST(UtilsTest, DecimalsFollowTheLocale) {
  orv_test::TempFolder locales("orv-locales");
  orv_test::EnvironmentScope environment;
  environment.Unset("LC_ALL").Unset("LC_MESSAGES").Set("LOCPATH", locales.Path());
  struct Row {
    const char* locale;
    double value;
    int decimals;
    const char* expected;
  };
  const Row rows[] = {{"de_DE.UTF-8", 2.5, 1, "2,5"},
                      {"de_DE.UTF-8", 2.5, 0, "2"},
                      {"de_DE.UTF-8", 3.14159, 2, "3,14"},
                      {"de_CH.UTF-8", 2.5, 1, "2,5"},
                      {"ja_JP.UTF-8", 2.5, 1, "2.5"},
                      {"pt_BR.UTF-8", 2.5, 1, "2,5"},
                      {"C", 2.5, 1, "2.5"},
                      {"C", 1234.5, 3, "1234.50"}};
  for (const Row& row : rows) {
    const std::string name = row.locale;
    if (name != "C" && !std::filesystem::exists(locales.PathOf(name))) {
      const std::string base = name.substr(0, name.find('.'));
      const std::string command = "localedef -i " + base + " -f UTF-8 '" + locales.Path() + "/" +
                                  name + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0 && !std::filesystem::exists(locales.PathOf(name))) {
        GTEST_SKIP() << "localedef cannot build " << name;
      }
    }
    EXPECT_EQ(FormatInChild(name, row.value, row.decimals), row.expected) << name;
  }
}

// English in Brazil (71) or Portugal (10) writes a decimal comma, whatever
// the locale's own separator; English elsewhere keeps it. No locale data is
// needed: a locale the system lacks has the '.' of the C library.
TEST(UtilsTest, EnglishInBrazilOrPortugalWritesADecimalComma) {
  orv_test::EnvironmentScope environment;
  environment.Unset("LC_ALL").Unset("LC_MESSAGES").Unset("LC_PAPER");
  struct Row {
    const char* locale;
    long region;  // the Script Manager's region set, or -1
    const char* expected;
  };
  const Row rows[] = {
      {"en_BR.UTF-8", -1, "2,5"}, {"en.UTF-8", 71, "2,5"},    {"en_US.UTF-8", 10, "2,5"},
      {"en_US.UTF-8", -1, "2.5"}, {"en_GB.UTF-8", -1, "2.5"}, {"en_US.UTF-8", 9, "2.5"},
      {"en_US.UTF-8", 11, "2.5"}, {"ja_JP.UTF-8", 71, "2.5"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatInChild(row.locale, 2.5, 1, row.region), row.expected)
        << row.locale << " " << row.region;
  }
}

class FilesTest : public ::testing::Test {
 protected:
  services_test::ServicesRoot fRoot;
};

TEST_F(FilesTest, FilesAreMadePrivatelyAndNeverThroughALink) {
  const mode_t previous = ::umask(022);
  FSRef ref;
  const std::string file = fRoot.Path("home/new.txt");
  ASSERT_EQ(UtilsQRN::CreateFileUsingCFURL(&ref, Url(file).get(), 0x3F3F3F3F, 0x62696E61), noErr);
  EXPECT_EQ(ref.path, file);
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(UtilsQRN::CreateFileUsingCFURL(&ref, Url(file).get(), 0, 0), dupFNErr);

  const std::string target = fRoot.Path("home/target");
  const std::string link = fRoot.Path("home/link.txt");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(UtilsQRN::CreateFileUsingCFURL(&ref, Url(link).get(), 0, 0), dupFNErr);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(UtilsQRN::CreateFileUsingCFURL(&ref, Url(fRoot.Path("none/x")).get(), 0, 0),
            kNoParentFolderErr);

  CFHolder<CFURLRef> home(orv::launch::CreateURLOfPath(fRoot.Path("home"), true));
  ASSERT_EQ(UtilsQRN::CreateFolderUsingCFURL(&ref, home.get(), CFSTR("Scans")), noErr);
  ASSERT_EQ(::stat(fRoot.Path("home/Scans").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // An existing folder is used as it stands; a link in its place is not.
  EXPECT_EQ(UtilsQRN::CreateFolderUsingCFURL(&ref, home.get(), CFSTR("Scans")), noErr);
  ASSERT_EQ(::symlink(fRoot.Path("home/Scans").c_str(), fRoot.Path("home/Other").c_str()), 0);
  EXPECT_EQ(UtilsQRN::CreateFolderUsingCFURL(&ref, home.get(), CFSTR("Other")), dupFNErr);
  EXPECT_EQ(UtilsQRN::CreateFolderUsingCFURL(&ref, home.get(), CFSTR("../up")), bdNamErr);
  ::umask(077);
  ASSERT_EQ(UtilsQRN::CreateFileUsingCFURL(&ref, Url(fRoot.Path("home/masked")).get(), 0, 0),
            noErr);
  ASSERT_EQ(::stat(fRoot.Path("home/masked").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ::umask(previous);

  EXPECT_EQ(UtilsQRN::DeleteFileFromCFURLRef(Url(file).get()), noErr);
  EXPECT_EQ(UtilsQRN::DeleteFileFromCFURLRef(Url(file).get()), fnfErr);
  EXPECT_EQ(UtilsQRN::DeleteFileFromCFURLRef(nullptr), fnfErr);
  EXPECT_FALSE(UtilsQRN::ValidFile(FSSpec{file}));
  // A reference made a specification: true for what is there alone.
  FSSpec spec;
  EXPECT_TRUE(UtilsQRN::GetFSSpecFromFSRef(FSRef{fRoot.Path("home/masked")}, &spec));
  EXPECT_EQ(spec.path, fRoot.Path("home/masked"));
  EXPECT_FALSE(UtilsQRN::GetFSSpecFromFSRef(FSRef{file}, &spec));
  // The display name as a Pascal string: the file's, or the path's last
  // part for one that is not there.
  for (const auto& [path, shown] : {std::pair{fRoot.Path("home/masked"), "masked"},
                                    std::pair{fRoot.Path("home/none.txt"), "none.txt"}}) {
    Str255 name = {};
    UtilsQRN::GetDisplayName(FSSpec{path}, name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name) + 1, name[0]), shown) << path;
  }
  ::chmod(fRoot.Path("home/Scans").c_str(), 0500);
  EXPECT_TRUE(UtilsQRN::IsFolderReadOnly(Url(fRoot.Path("home/Scans")).get()));
  ::chmod(fRoot.Path("home/Scans").c_str(), 0700);
  EXPECT_FALSE(UtilsQRN::IsFolderReadOnly(Url(fRoot.Path("home/Scans")).get()));
  EXPECT_FALSE(UtilsQRN::IsFolderReadOnly(Url(fRoot.Path("home/none")).get()));
}

// The raw file lies in a work folder of the process's own inside the
// private folder, so that two processes of one user never share it; the
// folder goes, with what it holds, when the process ends.
TEST_F(FilesTest, TheRawFileIsInAWorkFolderOfTheProcessRemovedAtItsEnd) {
  CFHolder<CFURLRef> raw(UtilsQRN::GetRawFileURL());
  const std::string path = PathOf(raw.get());
  EXPECT_EQ(orv::launch::LastComponent(path), "RawFile.raw");
  const std::string folder = orv::launch::ParentFolder(path);
  const std::string privateFolder = fRoot.Path("tmp/orv-" + std::to_string(::geteuid()));
  EXPECT_EQ(orv::launch::ParentFolder(folder), privateFolder);
  EXPECT_EQ(orv::launch::LastComponent(folder).rfind("work-" + std::to_string(::getpid()) + ".", 0),
            0u)
      << folder;
  struct stat info;
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  CFHolder<CFURLRef> again(UtilsQRN::GetRawFileURL());
  EXPECT_EQ(PathOf(again.get()), path);

  // Another process: a folder of its own, gone when it exits.
  const std::string theirs = InChild(
      [] {
        CFHolder<CFURLRef> its(UtilsQRN::GetRawFileURL());
        const std::string mine = PathOf(its.get());
        std::ofstream(mine) << "scan";
        return mine;
      },
      true);
  EXPECT_EQ(orv::launch::LastComponent(theirs), "RawFile.raw");
  EXPECT_NE(orv::launch::ParentFolder(theirs), folder);
  EXPECT_EQ(orv::launch::ParentFolder(orv::launch::ParentFolder(theirs)), privateFolder);
  EXPECT_FALSE(std::filesystem::exists(orv::launch::ParentFolder(theirs)));
  // This process's folder stays while it runs.
  EXPECT_TRUE(std::filesystem::exists(folder));
}

TEST_F(FilesTest, TheDebugLogWritesStampedLinesOnTheClock) {
  orv_test::EnvironmentScope zone("TZ", "UTC");
  // 2001-02-03 04:05:06.789 UTC.
  orv_test::FakeClock clock;
  IntentDebug& log = IntentDebug::GetMethod();
  const std::string path = fRoot.Path("home/Desktop/orvScanwise.txt");
  // Named while off, nothing is made; lines while off are lost.
  log.DebugState(false);
  log.SetDebugToConsole(false);
  log.SetFileName("orvScanwise.txt");
  log.DebugWrite("lost", true);
  EXPECT_FALSE(std::filesystem::exists(path));

  log.DebugState(true);
  log.SetFileName("orvScanwise.txt");
  clock.Advance(1000000);
  log.DebugWrite("first", true);
  log.DebugWrite("plain", false);
  log.DebugValue("x", 16706, false);
  log.DebugValue("y", 5, false);
  EXPECT_EQ(orv_test::ReadFile(path),
            "03/02 04:05:6.789000\r\r03/02 04:05:7.789000 first\rplain\r"
            "x = 16706 (0x4142) '  AB'\ry = 5 (0x5) '    '\r");
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Named again, the log starts anew.
  log.SetFileName("orvScanwise.txt");
  EXPECT_EQ(orv_test::ReadFile(path), "03/02 04:05:7.789000\r\r");
  // A link in the log's place is never written through.
  const std::string target = fRoot.Path("home/elsewhere.txt");
  fRoot.Folder().Write("home/elsewhere.txt", "kept");
  const std::string linked = fRoot.Path("home/Desktop/linked.txt");
  ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
  log.SetFileName("linked.txt");
  log.DebugWrite("through the link", false);
  EXPECT_EQ(orv_test::ReadFile(target), "kept");
  log.DebugState(false);
}

TEST(DebugValueTest, ValueLinesShowPrintableBytes) {
  struct Row {
    std::int32_t value;
    const char* line;
  };
  const Row rows[] = {
      {16706, "v = 16706 (0x4142) '  AB'"},
      {5, "v = 5 (0x5) '    '"},
      {0x54455854, "v = 1413830740 (0x54455854) 'TEXT'"},
      {0x1F455854, "v = 524638292 (0x1f455854) ' EXT'"},
      {0x20202020, "v = 538976288 (0x20202020) '    '"},
      {0x207F8041, "v = 545226817 (0x207f8041) ' \x7f A'"},
      {-1, "v = -1 (0xffffffff) '    '"},
  };
  for (const Row& row : rows) EXPECT_EQ(IntentDebug::ValueLine("v", row.value), row.line);
}

TEST_F(FilesTest, HelpPagesThatExistOpenAndOthersDoNot) {
  const std::string opener = orv_test::InstallRecordingScript(fRoot.Folder(), "xdg-open");
  (void)opener;
  const std::string page = "c_scanwise_prefs.html";
  fRoot.Folder().Write("root/Library/Documentation/Help/Orvane/Context_Help/Scan/" + page, "<p/>");
  {
    orv_test::LaunchRecord record(fRoot.Folder(), "help");
    AppleHelpUtil::LaunchHelp(page);
    const std::vector<std::string> arguments = record.Arguments();
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_NE(arguments[0].find("Context_Help/Scan/c_scanwise_prefs.html"), std::string::npos);
  }
  orv_test::LaunchRecord record(fRoot.Folder(), "none");
  AppleHelpUtil::LaunchHelp("c_resize_scan.html");
  AppleHelpUtil::LaunchHelp("../../../../../etc/passwd");
  // Nothing was started: a page that exists now is the next record.
  fRoot.Folder().Write("root/Library/Documentation/Help/Orvane/Context_Help/Scan/c_adjust_bw.html",
                       "<p/>");
  AppleHelpUtil::LaunchHelp("c_adjust_bw.html");
  const std::vector<std::string> arguments = record.Arguments();
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_NE(arguments[0].find("c_adjust_bw.html"), std::string::npos);
}

}  // namespace
