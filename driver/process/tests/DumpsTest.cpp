#include "driver/process/DumpUtils.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FilePathUtil.h"

#include "TestSupport.h"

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

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fEnvironment.Set("TMPDIR", fTemp);
    ::umask(022);
  }
  testsupport::TempFolder fFolder{"orv-process-files"};
  std::string fTemp = fFolder.Path();
  orv_test::EnvironmentScope fEnvironment;
};

TEST_F(DumpTest, SwitchedOnOnlyByTheAdministratorsSetting) {
  struct Case {
    const char* setting;
    bool pcl;
    bool raw;
  };
  const Case cases[] = {{nullptr, false, false}, {"", false, false},      {"pcl", true, false},
                        {"raw", false, true},    {"pcl,raw", true, true}, {"all", true, true},
                        {"pclx", false, false}};
  for (const Case& c : cases) {
    if (c.setting)
      fEnvironment.Set(DumpUtils::kDumpSettingVariable, c.setting);
    else
      fEnvironment.Unset(DumpUtils::kDumpSettingVariable);
    EXPECT_EQ(c.pcl, DumpUtils::IsDumpEnabled(DumpUtils::kPCLDump)) << c.setting;
    EXPECT_EQ(c.raw, DumpUtils::IsDumpEnabled(DumpUtils::kRawImageDump)) << c.setting;
  }
}

TEST_F(DumpTest, FoldersAndFilesArePrivate) {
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
  EXPECT_EQ(0, testsupport::ModeOf(folder));

  const int fd = DumpUtils::GetFileInsideFolderDesc(DumpUtils::kPCLDump,
                                                    AOrvString(DumpUtils::kPCLDumpFileName), 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(3, ::write(fd, "pcl", 3));
  ::close(fd);
  EXPECT_EQ(0700u, testsupport::ModeOf(folder));
  EXPECT_EQ(0600u, testsupport::ModeOf(folder + "/orvdebug.pcl"));

  // A second dump replaces the first.
  const int again = DumpUtils::GetFileInsideFolderDesc(
      DumpUtils::kPCLDump, AOrvString(DumpUtils::kPCLDumpFileName), 0644);
  ASSERT_GE(again, 0);
  ::close(again);
  struct stat info;
  ::stat((folder + "/orvdebug.pcl").c_str(), &info);
  EXPECT_EQ(0, info.st_size);
}

TEST_F(DumpTest, PlantedLinksAndPathsAreRefused) {
  const std::string folder =
      fTemp + "/orv-" + std::to_string(::geteuid()) + "/" + DumpUtils::kRawImageFolderName;
  CF_auto_ptr<CFURLRef> made(DumpUtils::GetFolder(DumpUtils::kRawImageDump, true));
  ASSERT_EQ(0700u, testsupport::ModeOf(folder));
  const std::string victim = fTemp + "/victim";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(0, ::symlink(victim.c_str(), (folder + "/page.raw").c_str()));
  EXPECT_EQ(-1, DumpUtils::GetFileInsideFolderDesc(DumpUtils::kRawImageDump, AOrvString("page.raw"),
                                                   0644));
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

}  // namespace
