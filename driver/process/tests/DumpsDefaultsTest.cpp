#include "driver/process/ADefaults.h"
#include "driver/process/DumpUtils.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

std::string MakeTempFolder()
{
    char folder[] = "/tmp/orv-process-files.XXXXXX";
    EXPECT_NE(nullptr, ::mkdtemp(folder));
    return folder;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class DumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fTemp = MakeTempFolder();
        ::setenv("TMPDIR", fTemp.c_str(), 1);
        ::umask(022);
    }
    void TearDown() override { std::system(("rm -rf " + fTemp).c_str()); }
    std::string fTemp;
};

TEST_F(DumpTest, SwitchedOnOnlyByTheAdministratorsSetting)
{
    struct Case {
        const char* setting;
        bool pcl;
        bool raw;
    };
    const Case cases[] = {{nullptr, false, false}, {"", false, false},   {"pcl", true, false},
                          {"raw", false, true},    {"pcl,raw", true, true}, {"all", true, true},
                          {"pclx", false, false}};
    for (const Case& c : cases) {
        if (c.setting)
            ::setenv(DumpUtils::kDumpSettingVariable, c.setting, 1);
        else
            ::unsetenv(DumpUtils::kDumpSettingVariable);
        EXPECT_EQ(c.pcl, DumpUtils::IsDumpEnabled(DumpUtils::kPCLDump)) << c.setting;
        EXPECT_EQ(c.raw, DumpUtils::IsDumpEnabled(DumpUtils::kRawImageDump)) << c.setting;
    }
    ::unsetenv(DumpUtils::kDumpSettingVariable);
}

TEST_F(DumpTest, FoldersAndFilesArePrivate)
{
    EXPECT_STREQ("orvpcldump", DumpUtils::GetFolderName(DumpUtils::kPCLDump).GetCString());
    EXPECT_STREQ("orvrawdump", DumpUtils::GetFolderName(DumpUtils::kRawImageDump).GetCString());
    EXPECT_TRUE(DumpUtils::GetFolderName(static_cast<DumpUtils::DumpType>(2)).IsEmpty());

    // Looking for the marker creates nothing.
    CF_auto_ptr<CFURLRef> marker(DumpUtils::GetFileInsideFolder(
        DumpUtils::kPCLDump, AOrvString(DumpUtils::kPCLEnableDumpFileName), false));
    ASSERT_TRUE(marker.get());
    EXPECT_FALSE(FilePathUtil::IsFileExistsAtURL(marker.get()));
    const std::string folder =
        fTemp + "/orv-" + std::to_string(::geteuid()) + "/" + DumpUtils::kPCLFolderName;
    EXPECT_EQ(0, ModeOf(folder));

    const int fd = DumpUtils::GetFileInsideFolderDesc(
        DumpUtils::kPCLDump, AOrvString(DumpUtils::kPCLDumpFileName), 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(3, ::write(fd, "pcl", 3));
    ::close(fd);
    EXPECT_EQ(0700u, ModeOf(folder));
    EXPECT_EQ(0600u, ModeOf(folder + "/orvdebug.pcl"));

    // A second dump replaces the first.
    const int again = DumpUtils::GetFileInsideFolderDesc(
        DumpUtils::kPCLDump, AOrvString(DumpUtils::kPCLDumpFileName), 0644);
    ASSERT_GE(again, 0);
    ::close(again);
    struct stat info;
    ::stat((folder + "/orvdebug.pcl").c_str(), &info);
    EXPECT_EQ(0, info.st_size);
}

TEST_F(DumpTest, PlantedLinksAndPathsAreRefused)
{
    const std::string folder =
        fTemp + "/orv-" + std::to_string(::geteuid()) + "/" + DumpUtils::kRawImageFolderName;
    CF_auto_ptr<CFURLRef> made(DumpUtils::GetFolder(DumpUtils::kRawImageDump, true));
    ASSERT_EQ(0700u, ModeOf(folder));
    const std::string victim = fTemp + "/victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(0, ::symlink(victim.c_str(), (folder + "/page.raw").c_str()));
    EXPECT_EQ(-1, DumpUtils::GetFileInsideFolderDesc(DumpUtils::kRawImageDump,
                                                     AOrvString("page.raw"), 0644));
    EXPECT_EQ(-1, DumpUtils::GetFileInsideFolderDesc(DumpUtils::kRawImageDump,
                                                     AOrvString("../escape"), 0644));
    std::stringstream kept;
    kept << std::ifstream(victim).rdbuf();
    EXPECT_EQ("keep", kept.str());
    // A dump folder that others may write into is not used.
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(-1, DumpUtils::GetFileInsideFolderDesc(DumpUtils::kRawImageDump,
                                                     AOrvString("1(1)-2x2.3.raw"), 0644));
}

// A driver bundle with an identifier and a version, and ORV_ROOT pointing
// at a private root.
class DefaultsTest : public ::testing::Test {
protected:
    struct TestDefaults : ADefaults {};

    void SetUp() override
    {
        fRoot = MakeTempFolder();
        ::setenv("ORV_ROOT", fRoot.c_str(), 1);
        fBundle = fRoot + "/Test.driver";
        ::mkdir(fBundle.c_str(), 0755);
        ::mkdir((fBundle + "/Contents").c_str(), 0755);
        WriteBundle("1.0");
        fFile = fRoot + "/Library/Caches/com.orv.test.driver/com.orv.test.driver.defaults";
    }
    void TearDown() override { std::system(("rm -rf " + fRoot).c_str()); }

    void WriteBundle(const char* version)
    {
        std::ofstream(fBundle + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.orv.test.driver</string>"
               "<key>CFBundleVersion</key><string>"
            << version << "</string></dict></plist>\n";
    }
    void Init(ADefaults& defaults)
    {
        defaults.Init(ABundle(AUrl(AOrvString(fBundle.c_str()), true)));
    }

    std::string fRoot, fBundle, fFile;
};

TEST_F(DefaultsTest, LoadSyncAndVersions)
{
    {
        TestDefaults defaults;
        Init(defaults);
        EXPECT_TRUE(defaults.Load());  // no file: a fresh dictionary
        EXPECT_TRUE(defaults.fLoaded);
        EXPECT_EQ(1, defaults.fDictionary.GetCount());
        defaults.Sync();  // not modified: nothing written
        EXPECT_EQ(0, ModeOf(fFile));
        defaults.fDictionary.SetData(AOrvString("entry"), AOrvString("value"));
        defaults.fModified = true;
        defaults.Sync();
        EXPECT_FALSE(defaults.fModified);
        EXPECT_EQ(0600u, ModeOf(fFile));
        EXPECT_EQ(0700u, ModeOf(fRoot + "/Library/Caches/com.orv.test.driver"));
    }
    {
        TestDefaults defaults;
        Init(defaults);
        EXPECT_FALSE(defaults.Load());  // same version: the file is in use
        EXPECT_TRUE(defaults.fDictionary.ContainsKey(AOrvString("entry")));
    }
    WriteBundle("2.0");
    {
        TestDefaults defaults;
        Init(defaults);
        EXPECT_TRUE(defaults.Load());  // another version starts afresh
        EXPECT_FALSE(defaults.fDictionary.ContainsKey(AOrvString("entry")));
        defaults.fModified = true;
    }  // the destructor writes a modified dictionary
    TestDefaults reread;
    Init(reread);
    EXPECT_FALSE(reread.Load());
    EXPECT_FALSE(reread.fDictionary.ContainsKey(AOrvString("entry")));
}

TEST_F(DefaultsTest, ALinkInPlaceOfTheFileIsReplacedNotFollowed)
{
    TestDefaults defaults;
    Init(defaults);
    defaults.Load();
    const std::string victim = fRoot + "/victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(0, ::symlink(victim.c_str(), fFile.c_str()));
    EXPECT_FALSE(defaults.IsConsistent());
    defaults.fModified = true;
    defaults.Sync();
    EXPECT_EQ(0600u, ModeOf(fFile));  // a regular file now
    EXPECT_TRUE(defaults.IsConsistent());
    std::stringstream kept;
    kept << std::ifstream(victim).rdbuf();
    EXPECT_EQ("keep", kept.str());
}

TEST_F(DefaultsTest, FileNameForPrinterModel)
{
    TestDefaults defaults;
    Init(defaults);
    CF_auto_ptr<CFStringRef> name(
        defaults.GetDefaultsFileNameForPrinterModel(AOrvString("Model 1")));
    EXPECT_STREQ("com.orv.test.driver.Model 1", AOrvString(name.get()).GetCString());
    EXPECT_THROW(defaults.GetDefaultsFileNameForPrinterModel(AOrvString("../x")),
                 AOrvInternalException);
}

}  // namespace
