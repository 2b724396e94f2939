// The target of a conversion: made or replaced only by a complete file.
// Writes that fail part way (the file size limit of the tool's process)
// leave the old target and no temporary file, for every type and for the
// PDF; a conversion that succeeds replaces the target, keeps its permission
// bits, and replaces a link in its place instead of following it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

using namespace converter_test;

constexpr const char* kOldTarget = "the old target";
// Every type writes more than this of an 800 × 600 noise image, and more
// than the sink gathers before its first write, so the write fails inside
// the image library.
constexpr long kFileSizeLimit = 16 * 1024;
constexpr std::size_t kSinkGathers = 256 * 1024;

class TargetTest : public ::testing::Test {
 protected:
  orv_test::TempFolder fFolder{"orv-converter"};
  std::string fSource = fFolder.Write(
      "scan.raw", RawFileBytes(MakeRaw(kColourCodes[0], 800, 600, 300, false, Pattern::kNoise)));
};

class WriteFailureTest : public TargetTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WriteFailureTest, LeavesTheOldTargetAndNoTemporaryFile) {
  const std::string target = fFolder.Write("scan.out", kOldTarget);
  const std::vector<std::string> before = FolderEntries(fFolder.Path());
  const ChildRun run =
      RunProgram({ORV_RAWCONVERT, "--type", GetParam(), fSource, target}, kFileSizeLimit);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::to_string(kOrvConvertTargetNotWritten) + " the target was not written\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FolderEntries(fFolder.Path()), before);
  EXPECT_EQ(ReadFile(target), kOldTarget);
  // Without the limit the same conversion is written.
  const ChildRun unlimited = RunProgram({ORV_RAWCONVERT, "--type", GetParam(), fSource, target});
  EXPECT_EQ(unlimited.status, 0) << unlimited.out;
  EXPECT_GT(ReadFile(target).size(), kSinkGathers);
}

INSTANTIATE_TEST_SUITE_P(EveryType, WriteFailureTest,
                         ::testing::Values("TIFF", "PNGf", "JPEG", "jp2", "BMP", "PDF"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(TargetTest, ReplacesAnExistingTargetKeepingItsPermissionBits) {
  const std::string target = fFolder.Write("scan.tif", kOldTarget);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  orv::rawconvert::ConverterPlugIn plugIn;
  ASSERT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, fSource.c_str(), target.c_str()), 0);
  EXPECT_EQ(ReadTiff(target).width, 800u);
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(fFolder.Path()), (std::vector<std::string>{"scan.raw", "scan.tif"}));
}

TEST_F(TargetTest, ANewTargetIsTheUsersAlone) {
  const std::string target = fFolder.PathOf("scan.png");
  orv::rawconvert::ConverterPlugIn plugIn;
  ASSERT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypePNG, fSource.c_str(), target.c_str()), 0);
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(TargetTest, ReplacesALinkInItsPlaceWithoutFollowingIt) {
  const std::string elsewhere = fFolder.Write("elsewhere", kOldTarget);
  const std::string target = fFolder.PathOf("scan.bmp");
  ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
  orv::rawconvert::ConverterPlugIn plugIn;
  ASSERT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeBMP, fSource.c_str(), target.c_str()), 0);
  struct stat info;
  ASSERT_EQ(::lstat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(ReadBmp(target).error, "");
  EXPECT_EQ(ReadFile(elsewhere), kOldTarget);
}

TEST_F(TargetTest, ATargetThatCannotBeMadeIsNotWritten) {
  orv::rawconvert::ConverterPlugIn plugIn;
  const std::string noFolder = fFolder.PathOf("missing/scan.tif");
  EXPECT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, fSource.c_str(), noFolder.c_str()),
            kOrvConvertTargetNotWritten);
  const std::string folderTarget = fFolder.MakeFolder("scan.tif");
  EXPECT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, fSource.c_str(), folderTarget.c_str()),
            kOrvConvertTargetNotWritten);
  EXPECT_EQ(FolderEntries(fFolder.Path()), (std::vector<std::string>{"scan.raw", "scan.tif"}));
  EXPECT_TRUE(FolderEntries(folderTarget).empty());
}

}  // namespace
