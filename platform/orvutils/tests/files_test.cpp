/*
 * Checks how locale names, environment variables and the root path turn into region codes, units
 * and folders, and how files and folders are made, inspected, read and deleted. Most tests use the
 * TempTree fixture and build their paths under its fRoot. Many of them set process-wide
 * environment variables and go on without clearing them, so the order of the steps in a test is
 * part of what it checks. Tables of cases carry the rules; a null entry usually stands for an
 * unset variable or an absent result.
 */
#include "platform/cf/CFNumber.h"
#include "platform/cf/OrvRoot.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/APMCacheDefaults.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"
#include "platform/orvutils/FromCFType.h"
#include "platform/orvutils/RegionUtils.h"
#include "platform/orvutils/tests/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

using orvutils_test::TempTree;

TEST(RegionUtils, NamesInPositionOrderAndTheLocaleRule) {
  std::vector<AOrvString> names = RegionUtils::GetPossibleRegionNames();
  const char* expected[] = {"US",    "FrenchCanada", "InternationalEnglish",
                            "Japan", "Other",        "Brazil"};
  // Fatal on a mismatch, because the loop below indexes expected by the size of names.
  ASSERT_EQ(names.size(), std::size(expected));
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], expected[i]) << i;

  struct Case {
    const char* locale;
    long region;
  };
  // The codeset and modifier do not count: "fr_CA.UTF-8@x" gives 11 just as "fr_CA.UTF-8" does.
  // Territory matters within English, where en_GB and en_IE give 37 but en_CA and plain en give 0.
  // Languages without a row of their own here, such as de and fr_FR, give 2, while "C", "POSIX",
  // an empty name and null give 0.
  const Case cases[] = {{"en_US.UTF-8", 0},
                        {"fr_CA.UTF-8", 11},
                        {"en_CA", 0},
                        {"en_GB.UTF-8", 37},
                        {"en_IE", 37},
                        {"ja_JP.eucJP", 14},
                        {"pt_BR.UTF-8", 71},
                        {"de_DE@euro", 2},
                        {"en_IE@euro", 37},
                        {"fr_CA.UTF-8@x", 11},
                        {"fr_FR", 2},
                        {"en.UTF-8", 0},
                        {"ja", 14},
                        {"de", 2},
                        {"C", 0},
                        {"POSIX", 0},
                        {"", 0},
                        {nullptr, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(RegionUtils::GetRegionCodeForLocale(c.locale), c.region)
        << (c.locale ? c.locale : "(null)");
}

// The Script Manager's codes of locale names, and back.
TEST(RegionUtilsTest, LanguageAndRegionCodesOfLocaleNames) {
  struct Case {
    const char* locale;
    bool known;
    short language, region;
    const char* back;
  };
  // "en-US" is accepted but comes back with an underscore. A bare language such as "de" has region
  // -1 and still converts back. An unknown territory refuses the whole name, even after a known
  // language: "en_QQ" is not reduced to "en".
  const Case cases[] = {
      {"en_US", true, 0, 0, "en_US"},  {"en-US", true, 0, 0, "en_US"},
      {"fr_CA", true, 1, 11, "fr_CA"}, {"ja_JP", true, 11, 14, "ja_JP"},
      {"pt_BR", true, 8, 71, "pt_BR"}, {"de", true, 2, -1, "de"},
      {"zz_QQ", false, 0, 0, ""},      {"en_QQ", false, 0, 0, ""},
      {"", false, 0, 0, ""},           {"zh_Hans", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // No row expects 99, so a value that was not written shows up.
    short language = 99, region = 99;
    EXPECT_EQ(RegionUtils::LocaleStringToLangAndRegionCodes(c.locale, &language, &region), c.known)
        << c.locale;
    if (!c.known) {
      // A refused name must leave the caller's variable as it was.
      EXPECT_EQ(language, 99);
      continue;
    }
    EXPECT_EQ(language, c.language) << c.locale;
    EXPECT_EQ(region, c.region) << c.locale;
    EXPECT_EQ(RegionUtils::LocaleStringFromLangAndRegionCodes(language, region), c.back);
  }
  // A region of another language names no locale of this one.
  EXPECT_EQ(RegionUtils::LocaleStringFromLangAndRegionCodes(2, 0), "");
  // An unknown language yields an empty name even when no region is asked for.
  EXPECT_EQ(RegionUtils::LocaleStringFromLangAndRegionCodes(500, -1), "");
  EXPECT_EQ(RegionUtils::kSystemVersion, 0x1040u);
}

// Each setenv adds a variable that outranks those set before: LANG gives 14, LC_PAPER then wins
// with 71, and LC_ALL at last with 11. Nothing is unset in between, so the steps cannot be
// reordered. The first check needs an environment in which no locale variable is already choosing
// a region.
TEST_F(TempTree, CurrentRegionTakesTheFirstSetLocaleVariable) {
  EXPECT_EQ(RegionUtils::GetCurrentRegionCode(), 0);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(RegionUtils::GetCurrentRegionCode(), 14);
  setenv("LC_PAPER", "pt_BR.UTF-8", 1);
  EXPECT_EQ(RegionUtils::GetCurrentRegionCode(), 71);
  setenv("LC_ALL", "", 1);  // empty counts as not set
  EXPECT_EQ(RegionUtils::GetCurrentRegionCode(), 71);
  setenv("LC_ALL", "fr_CA", 1);
  EXPECT_EQ(RegionUtils::GetCurrentRegionCode(), 11);
}

TEST_F(TempTree, UnitsByTheMeasurementTerritory) {
  struct Case {
    const char* locale;
    RegionUtils::Units units;
  };
  // The territory alone decides here: US, MM and LR give inches whatever the language. A name
  // without a territory gives centimetres, so plain "en" differs from en_US although both have
  // region code 0.
  const Case cases[] = {
      {"en_US.UTF-8", RegionUtils::kUnitsInches}, {"my_MM", RegionUtils::kUnitsInches},
      {"en_LR@euro", RegionUtils::kUnitsInches},  {"de_DE.UTF-8", RegionUtils::kUnitsCentimetres},
      {"en_GB", RegionUtils::kUnitsCentimetres},  {"en", RegionUtils::kUnitsCentimetres},
      {"C", RegionUtils::kUnitsCentimetres},      {"", RegionUtils::kUnitsCentimetres},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegionUtils::GetUnitsForLocale(c.locale), c.units) << c.locale;
  // With no locale chosen the answer is centimetres. From here LANG, LC_MEASUREMENT and LC_ALL are
  // set in rising rank, and the expected unit flips at each one, so a variable that was ignored
  // would be noticed.
  EXPECT_EQ(RegionUtils::GetCurrentUnits(), RegionUtils::kUnitsCentimetres);
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(RegionUtils::GetCurrentUnits(), RegionUtils::kUnitsInches);
  setenv("LC_MEASUREMENT", "de_DE.UTF-8", 1);
  EXPECT_EQ(RegionUtils::GetCurrentUnits(), RegionUtils::kUnitsCentimetres);
  setenv("LC_PAPER", "en_US.UTF-8", 1);  // paper is not measurement
  EXPECT_EQ(RegionUtils::GetCurrentUnits(), RegionUtils::kUnitsCentimetres);
  setenv("LC_ALL", "en_US", 1);
  EXPECT_EQ(RegionUtils::GetCurrentUnits(), RegionUtils::kUnitsInches);
}

// The codes of this process's locale: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty.
TEST_F(TempTree, CurrentLanguageAndRegionCodesFollowTheMessagesLocale) {
  // The name field is the raw value of the winning variable, codeset and modifier included, and
  // also serves as the trace label.
  struct Case {
    const char* all;  // null: unset
    const char* messages;
    const char* lang;
    short language, region;
    const char* name;
  } cases[] = {
      {"de_DE.UTF-8", "ja_JP.UTF-8", "pt_BR", 2, 3, "de_DE.UTF-8"},
      {nullptr, "ja_JP.UTF-8", "pt_BR", 11, 14, "ja_JP.UTF-8"},
      {"", "", "pt_BR.UTF-8", 8, 71, "pt_BR.UTF-8"},
      {nullptr, nullptr, "fr_CA.UTF-8@x", 1, 11, "fr_CA.UTF-8@x"},
      {nullptr, nullptr, "de_LU.UTF-8", 2, RegionUtils::kNoRegionCode, "de_LU.UTF-8"},
      {nullptr, nullptr, "ja", 11, RegionUtils::kNoRegionCode, "ja"},
      {nullptr, nullptr, "xx_YY.UTF-8", 0, 0, "xx_YY.UTF-8"},
      {"C", "de_DE", nullptr, 0, 0, "C"},
      {nullptr, nullptr, "POSIX", 0, 0, "POSIX"},
      {nullptr, nullptr, nullptr, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three variables are written for every row, so no value is left over from the row before.
    for (auto [variable, value] : {std::pair{"LC_ALL", c.all}, std::pair{"LC_MESSAGES", c.messages},
                                   std::pair{"LANG", c.lang}}) {
      // Null must go to unsetenv because setenv needs a string; an empty string is still set,
      // which keeps "unset" and "empty" as separate cases.
      if (value != nullptr) {
        setenv(variable, value, 1);
      } else {
        unsetenv(variable);
      }
    }
    short language = 99, region = 99;
    RegionUtils::GetCurrentLangAndRegionCodes(&language, &region);
    EXPECT_EQ(language, c.language);
    EXPECT_EQ(region, c.region);
    EXPECT_EQ(RegionUtils::GetCurrentLocaleName(), c.name);
  }
}

// Local folders hang below the root and user folders below the home folder, until an XDG variable
// moves them. The defaults are therefore checked before any of those variables is set.
TEST_F(TempTree, FoldersByRoleFollowTheRootAndTheUserVariables) {
  struct Case {
    FilePathUtil::FolderDomain domain;
    FilePathUtil::FolderType type;
    std::string expected;
  };
  const Case cases[] = {
      {FilePathUtil::kLocalFolderDomain, FilePathUtil::kCachesFolderType,
       fRoot + "/root/Library/Caches"},
      {FilePathUtil::kLocalFolderDomain, FilePathUtil::kPreferencesFolderType,
       fRoot + "/root/Library/Preferences"},
      {FilePathUtil::kUserFolderDomain, FilePathUtil::kCachesFolderType, fRoot + "/home/.cache"},
      {FilePathUtil::kUserFolderDomain, FilePathUtil::kPreferencesFolderType,
       fRoot + "/home/.config"},
      {FilePathUtil::kUserFolderDomain, FilePathUtil::kDesktopFolderType, fRoot + "/home/Desktop"},
      {FilePathUtil::kUserFolderDomain, FilePathUtil::kLogsFolderType,
       fRoot + "/home/.local/state/Logs"},
      {FilePathUtil::kUserFolderDomain, FilePathUtil::kDocumentsFolderType,
       fRoot + "/home/Documents"},
      {FilePathUtil::kUserFolderDomain, FilePathUtil::kTemporaryItemsFolderType,
       fRoot + "/tmp/orv-" + std::to_string(geteuid())},
  };
  for (const Case& c : cases) {
    // The last argument asks for the folder to be created, which is why it must exist as a
    // directory afterwards. The holder takes over the returned reference and releases it at the
    // end of each round.
    CF_auto_ptr<CFURLRef> url(FilePathUtil::SearchURLInDomainForType(c.domain, c.type, true));
    ASSERT_TRUE(url) << c.expected;
    EXPECT_EQ(PathOf(url.get()), c.expected);
    EXPECT_TRUE(FilePathUtil::IsDirectoryExistsAtURL(url.get())) << c.expected;
  }
  // The temporary folder carries the effective user id in its name, and its mode must be exactly
  // 0700.
  EXPECT_EQ(ModeOf(fRoot + "/tmp/orv-" + std::to_string(geteuid())), 0700u);
  // A pair of domain and type that has no folder gives null instead of a made-up path.
  EXPECT_EQ(FilePathUtil::SearchURLInDomainForType(FilePathUtil::kLocalFolderDomain,
                                                   FilePathUtil::kDesktopFolderType, false),
            nullptr);

  // The cache, desktop and documents variables name the whole folder, while XDG_STATE_HOME is a
  // parent that gets "/Logs" appended. The lookups below pass false for creation, so only the path
  // is compared.
  setenv("XDG_CACHE_HOME", (fRoot + "/xdg-cache").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", (fRoot + "/desk").c_str(), 1);
  setenv("XDG_STATE_HOME", (fRoot + "/state").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (fRoot + "/docs").c_str(), 1);
  CF_auto_ptr<CFURLRef> cache(FilePathUtil::SearchURLInDomainForType(
      FilePathUtil::kUserFolderDomain, FilePathUtil::kCachesFolderType, false));
  EXPECT_EQ(PathOf(cache.get()), fRoot + "/xdg-cache");
  CF_auto_ptr<CFURLRef> desk(FilePathUtil::SearchURLInDomainForType(
      FilePathUtil::kUserFolderDomain, FilePathUtil::kDesktopFolderType, false));
  EXPECT_EQ(PathOf(desk.get()), fRoot + "/desk");
  CF_auto_ptr<CFURLRef> logs(FilePathUtil::SearchURLInDomainForType(
      FilePathUtil::kUserFolderDomain, FilePathUtil::kLogsFolderType, false));
  EXPECT_EQ(PathOf(logs.get()), fRoot + "/state/Logs");
  CF_auto_ptr<CFURLRef> documents(FilePathUtil::SearchURLInDomainForType(
      FilePathUtil::kUserFolderDomain, FilePathUtil::kDocumentsFolderType, false));
  EXPECT_EQ(PathOf(documents.get()), fRoot + "/docs");

  // The user's XDG_CACHE_HOME is still set here and must not affect the local caches folder.
  CF_auto_ptr<CFURLRef> local(FilePathUtil::GetLocalCachesFolderURL());
  EXPECT_EQ(PathOf(local.get()), fRoot + "/root/Library/Caches");
}

// The one rule of the root, as every layer reads it.
TEST_F(TempTree, RootIsTheVariableWhenSetElseTheCompiledDefault) {
  EXPECT_STREQ(orv::GetCompiledOrvRoot(), ORV_ROOT_CONFIGURED);
  // GetCompiledOrvRoot returns the configured text as it is, but GetOrvRoot drops trailing
  // slashes, so the expected value has to be trimmed the same way. A default of "/" becomes empty,
  // which makes the caches path "/Library/Caches" with a single slash.
  std::string configured = ORV_ROOT_CONFIGURED;
  while (!configured.empty() && configured.back() == '/') configured.pop_back();
  struct Case {
    const char* value;  // null: unset
    std::string expected;
  } cases[] = {{"/srv/orv", "/srv/orv"},
               {"/srv/orv//", "/srv/orv"},
               {"relative/root", "relative/root"},
               {"", configured},
               {nullptr, configured}};
  for (const Case& c : cases) {
    // An empty value takes the compiled default exactly as an unset one does. A relative value is
    // passed through without being made absolute.
    if (c.value)
      setenv("ORV_ROOT", c.value, 1);
    else
      unsetenv("ORV_ROOT");
    const char* label = c.value ? c.value : "(unset)";
    EXPECT_EQ(orv::GetOrvRoot(), c.expected) << label;
    EXPECT_EQ(FilePathUtil::GetInstallRoot(), c.expected) << label;
    // Creation is off, so roots such as /srv/orv need not exist on the machine that runs the test.
    CF_auto_ptr<CFURLRef> caches(FilePathUtil::SearchURLInDomainForType(
        FilePathUtil::kLocalFolderDomain, FilePathUtil::kCachesFolderType, false));
    EXPECT_EQ(PathOf(caches.get()), c.expected + "/Library/Caches") << label;
  }
}

TEST_F(TempTree, PrivateFolderIsARealFolderOfOursThatNoOtherMayWrite) {
  // The lambdas below capture this string by reference and run later, inside the loop.
  const std::string base = fRoot + "/private";
  mkdir(base.c_str(), 0700);
  struct Case {
    const char* what;
    std::function<std::string()> make;
    bool isPrivate;
  } cases[] = {
      {"0700 folder", [&] { return base; }, true},
      {"0755 folder (others read only)",
       [&] {
         // The umask can take bits from the mode given to mkdir, so chmod sets the exact mode. The
         // rows follow the write bits for group and others: 0755 & 022 is 0 and passes, 0770 & 022
         // is 020 and 0702 & 022 is 002, and both fail.
         mkdir((base + "/r").c_str(), 0700);
         chmod((base + "/r").c_str(), 0755);
         return base + "/r";
       },
       true},
      {"group may write",
       [&] {
         mkdir((base + "/g").c_str(), 0700);
         chmod((base + "/g").c_str(), 0770);
         return base + "/g";
       },
       false},
      {"others may write",
       [&] {
         mkdir((base + "/o").c_str(), 0700);
         chmod((base + "/o").c_str(), 0702);
         return base + "/o";
       },
       false},
      {"link to a private folder",
       [&] {
         // The target is the folder that passes in the first row, so it is the link itself that
         // must cause the refusal.
         symlink(base.c_str(), (fRoot + "/link").c_str());
         return fRoot + "/link";
       },
       false},
      {"regular file",
       [&] {
         WriteFile(base + "/file", "x");
         return base + "/file";
       },
       false},
      {"nothing there", [&] { return base + "/none"; }, false},
      {"empty path", [] { return std::string(); }, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilePathUtil::IsPrivateFolder(c.make()), c.isPrivate) << c.what;
  // Another user's folder (only root can make one).
  if (geteuid() == 0) {
    mkdir((base + "/theirs").c_str(), 0700);
    // The mode stays 0700, so ownership alone has to decide. The check is fatal because a failed
    // chown would leave the folder ours and the next line would test the wrong thing.
    ASSERT_EQ(chown((base + "/theirs").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(FilePathUtil::IsPrivateFolder(base + "/theirs"));
  }
}

TEST_F(TempTree, PrivateTemporaryFolderRefusesALinkOrAnotherMode) {
  std::string folder = fRoot + "/tmp/orv-" + std::to_string(geteuid());
  // The link is planted at the very name the lookup will use and leads to the home folder under
  // fRoot. The lookup must return null rather than hand out a path that leads elsewhere.
  ASSERT_EQ(symlink((fRoot + "/home").c_str(), folder.c_str()), 0);
  EXPECT_EQ(FilePathUtil::SearchURLInDomainForType(FilePathUtil::kUserFolderDomain,
                                                   FilePathUtil::kTemporaryItemsFolderType, false),
            nullptr);
  // unlink removes the link and leaves its target alone, so a real folder can take the name.
  unlink(folder.c_str());
  mkdir(folder.c_str(), 0777);
  // Sets the full 0777 whatever the umask took away in mkdir.
  chmod(folder.c_str(), 0777);
  // Unlike the link, a real folder with too open a mode is repaired and used. The request goes
  // through the local domain this time, yet it acts on the same per-user folder.
  CF_auto_ptr<CFURLRef> url(FilePathUtil::SearchURLInDomainForType(
      FilePathUtil::kLocalFolderDomain, FilePathUtil::kTemporaryItemsFolderType, false));
  ASSERT_TRUE(url);
  EXPECT_EQ(ModeOf(folder), 0700u);  // made private again
}

TEST_F(TempTree, FilesAndFoldersAtUrls) {
  auto folder = Url(fRoot + "/a/b/c", true);
  EXPECT_FALSE(FilePathUtil::CreateDirectoryAtURL(folder.get(), 0700, false));  // parents missing
  // The last argument allows missing parents to be made; the same call without it has just failed
  // on the missing /a/b.
  EXPECT_TRUE(FilePathUtil::CreateDirectoryAtURL(folder.get(), 0700, true));
  EXPECT_TRUE(FilePathUtil::IsDirectoryExistsAtURL(folder.get()));
  EXPECT_FALSE(FilePathUtil::IsFileExistsAtURL(folder.get()));

  auto file = Url(fRoot + "/a/b/c/orvdebug.pcl");
  EXPECT_FALSE(FilePathUtil::IsFileExistsAtURL(file.get()));
  EXPECT_TRUE(FilePathUtil::CreateFileAtURL(file.get(), 0600));
  EXPECT_TRUE(FilePathUtil::IsFileExistsAtURL(file.get()));
  // Creating a file that exists counts as success, so callers need not check first.
  EXPECT_TRUE(FilePathUtil::CreateFileAtURL(file.get(), 0600));  // already there
  EXPECT_EQ(ModeOf(fRoot + "/a/b/c/orvdebug.pcl"), 0600u);

  // A link planted in a file's place is never followed.
  std::string target = fRoot + "/target";
  auto link = Url(fRoot + "/a/link");
  // The target does not exist. An open with O_CREAT that followed the link would create it, so the
  // access check below shows that nothing was written through the link.
  ASSERT_EQ(symlink(target.c_str(), (fRoot + "/a/link").c_str()), 0);
  EXPECT_FALSE(FilePathUtil::CreateFileAtURL(link.get(), 0600));
  EXPECT_NE(access(target.c_str(), F_OK), 0);

  struct stat info;
  EXPECT_EQ(FilePathUtil::GetURLStatInfo(file.get(), info), FilePathUtil::kURLStatInfoValid);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The link is described itself, as by lstat; following it would end in "nothing there" because
  // its target is missing.
  EXPECT_EQ(FilePathUtil::GetURLStatInfo(link.get(), info), FilePathUtil::kURLStatInfoValid);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  auto missing = Url(fRoot + "/nothing");
  // A missing file and a failed query are separate results: a null URL must not be taken for an
  // absent file.
  EXPECT_EQ(FilePathUtil::GetURLStatInfo(missing.get(), info), FilePathUtil::kURLStatNothingThere);
  EXPECT_EQ(FilePathUtil::GetURLStatInfo(nullptr, info), FilePathUtil::kURLStatFailed);

  EXPECT_TRUE(FilePathUtil::DeleteFileAtURL(file.get()));
  EXPECT_FALSE(FilePathUtil::IsFileExistsAtURL(file.get()));
  // Deletion also works on a folder. The file inside was deleted first, so the folder is empty at
  // this point.
  EXPECT_TRUE(FilePathUtil::DeleteFileAtURL(folder.get()));
  EXPECT_FALSE(FilePathUtil::IsDirectoryExistsAtURL(folder.get()));
  // Empty and null map to each other: an empty path gives no URL, and no URL gives an empty path.
  EXPECT_EQ(FilePathUtil::CreateURLForFileSystemPath(AOrvString(), false), nullptr);
  EXPECT_TRUE(FilePathUtil::GetFileSystemPathForURL(nullptr).IsEmpty());
}

TEST_F(TempTree, UrlDataWithPermissionsAndBundleOfAnExecutable) {
  AUrl url(AOrvString((fRoot + "/data.defaults").c_str()), false, kCFURLPOSIXPathStyle);
  EXPECT_FALSE(url.Exists());
  // Reading a missing file gives null, not empty data.
  EXPECT_EQ(url.CreateData(), nullptr);

  const char text[] = "content";
  // The array holds eight bytes with its terminating zero; seven are handed over, so the read
  // below must give seven as well.
  CF_auto_ptr<CFDataRef> data(
      CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text), 7));
  // A usual umask of 022 would turn 0666 into 0644 when the file is created. Finding 0666
  // afterwards shows that the mode was applied explicitly from the properties.
  SInt32 mode = 0666;
  CF_auto_ptr<CFNumberRef> modeNumber(
      CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &mode));
  const void* keys[] = {kCFURLFilePOSIXMode};
  const void* values[] = {modeNumber.get()};
  CF_auto_ptr<CFDictionaryRef> properties(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                             &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks));
  ASSERT_TRUE(url.WriteDataWithProperties(data.get(), properties.get()));
  EXPECT_TRUE(url.Exists());
  EXPECT_EQ(ModeOf(fRoot + "/data.defaults"), 0666u);
  CF_auto_ptr<CFDataRef> read(url.CreateData());
  ASSERT_TRUE(read);
  ASSERT_EQ(CFDataGetLength(read.get()), 7);
  EXPECT_EQ(std::memcmp(CFDataGetBytePtr(read.get()), text, 7), 0);
  EXPECT_EQ(url.GetFileSystemPath(), (fRoot + "/data.defaults").c_str());
  EXPECT_EQ(
      AUrl(AOrvString(fRoot.c_str()), true).AppendPathComponent("x.txt", false).GetFileSystemPath(),
      (fRoot + "/x.txt").c_str());

  struct Case {
    const char* executable;
    const char* bundle;  // null: not inside a bundle
  };
  // The bundle is what remains once the executable's name, MacOS and Contents are taken off the
  // end. "/Contents/MacOS/x" leaves no bundle name, and "sub/x" does not lie directly in
  // Contents/MacOS, so both are refused.
  const Case cases[] = {
      {"/Library/Printers/orv/cups/Tessel1.driver/Contents/MacOS/Tessel1",
       "/Library/Printers/orv/cups/Tessel1.driver"},
      {"/usr/bin/tool", nullptr},
      {"/Contents/MacOS/x", nullptr},
      {"/a.driver/Contents/MacOS/sub/x", nullptr},
  };
  for (const Case& c : cases) {
    AUrl executable(AOrvString(c.executable), false);
    if (c.bundle) {
      EXPECT_EQ(executable.GetBundlePathFromExecutable().GetFileSystemPath(), c.bundle);
    } else {
      // No bundle is reported by an exception, not by an empty URL.
      EXPECT_THROW(executable.GetBundlePathFromExecutable(), AOrvNotFoundException) << c.executable;
    }
  }
  EXPECT_FALSE(AUrl::GetRunningExecutableUrl().GetFileSystemPath().IsEmpty());
  EXPECT_TRUE(AUrl::GetRunningExecutableUrl().Exists());
}

#include <sys/types.h>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/RegularFile.h"

namespace {

// Whole files that must be regular: everything else is refused, naming the
// file, without hanging on a FIFO or filling memory from a device.
TEST_F(TempTree, ReadRegularFileRefusesWhatIsNoRegularFileOrTooLarge) {
  using namespace com_orv_cups_tessel1_util_1_0;
  const std::string dir = fRoot + "/tmp";
  const std::string good = dir + "/good", fifo = dir + "/fifo", big = dir + "/big";
  // The unnamed stream is closed at the end of the statement, so the bytes are in the file before
  // it is read.
  std::ofstream(good) << "bytes";
  // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::ofstream(big) << "";
  // truncate extends the empty file to 1025 bytes, one more than the limit of 1024 passed below.
  ASSERT_EQ(0, ::truncate(big.c_str(), 1025));
  // A dangling link must be reported as no regular file, which sets it apart from a missing path
  // that "cannot be opened".
  ASSERT_EQ(0, ::symlink((dir + "/nowhere").c_str(), (dir + "/dangling").c_str()));
  struct Case {
    std::string path;
    const char* error;  // "" when read
  } const cases[] = {
      {good, ""},
      {fifo, " is not a regular file"},
      {"/dev/zero", " is not a regular file"},
      {dir, " is not a regular file"},
      {dir + "/dangling", " is not a regular file"},
      {big, " is larger than 1024 bytes"},
      {dir + "/missing", " cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    try {
      // When the read is refused, the exception skips this comparison and its text is kept in
      // error. When it succeeds, error stays empty, as the "good" row expects.
      EXPECT_EQ("bytes", ReadRegularFile(c.path, 1024, "Table"));
    } catch (const AOrvException& e) {
      error = e.what();
    }
    // The message is built from the label given to ReadRegularFile, the path and the reason, for
    // example "Table ", the path of big, then " is larger than 1024 bytes".
    EXPECT_EQ(*c.error == '\0' ? "" : "Table " + c.path + c.error, error);
  }
}

}  // namespace
