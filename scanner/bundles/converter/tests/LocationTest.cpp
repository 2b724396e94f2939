// Where the plug-in is found: in the built-in plug-ins folder of the main
// bundle, which for a plain executable is its own folder. An executable
// given the plug-in (orv_with_converter) finds it there; a copy of the tool
// in a folder without one finds none and converts nothing. The build root
// holds it inside the application's bundle, exporting its three entry
// points alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

namespace fs = std::filesystem;
using namespace converter_test;
using orv::cf::CFHolder;

std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  return fs::path(path).parent_path().string();
}

std::string Raw() { return RawFileBytes(MakeRaw(kColourCodes[2], 20, 10, 300, false)); }

TEST(LocationTest, AnExecutableGivenThePlugInFindsItInItsOwnFolder) {
  orv::rawconvert::ConverterPlugIn plugIn;
  EXPECT_TRUE(plugIn.Loaded());
  EXPECT_EQ(fs::path(plugIn.PlugInsFolder()), fs::path(OwnFolder()) / "PlugIns");
}

TEST(LocationTest, AToolWithoutThePlugInFindsNoneAndWritesNothing) {
  orv_test::TempFolder folder("orv-converter");
  const std::string tool = folder.PathOf("orv-rawconvert");
  fs::copy_file(ORV_RAWCONVERT, tool);
  const std::string source = folder.Write("scan.raw", Raw());
  const ChildRun run = RunProgram({tool, "--type", "TIFF", source, folder.PathOf("scan.tif")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "-4993 no converter for the output type\n");
  EXPECT_NE(run.err.find(folder.PathOf("PlugIns")), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder.PathOf("scan.tif")));

  // Given a copy of the plug-in beside it, the same tool converts.
  fs::copy(fs::path(OwnFolder()) / "PlugIns", folder.PathOf("PlugIns"),
           fs::copy_options::recursive);
  const ChildRun given = RunProgram({tool, "--type", "TIFF", source, folder.PathOf("scan.tif")});
  EXPECT_EQ(given.status, 0) << given.out << given.err;
  EXPECT_EQ(ReadTiff(folder.PathOf("scan.tif")).width, 20u);
}

TEST(LocationTest, TheBuildRootHoldsItInTheApplication) {
  const std::string path = std::string(ORV_BUILD_ROOT) +
                           "/Applications/Orvane/Scanwise.app/Contents/PlugIns/" +
                           kOrvImageConvertorBundleName;
  const CFHolder<CFStringRef> text(
      CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  const CFHolder<CFURLRef> url(
      CFURLCreateWithFileSystemPath(nullptr, text.get(), kCFURLPOSIXPathStyle, true));
  const CFHolder<CFBundleRef> held(CFBundleCreate(nullptr, url.get()));
  CFBundleRef bundle = held.get();
  ASSERT_NE(bundle, nullptr) << path;
  auto has = [bundle](const char* name) {
    const CFHolder<CFStringRef> s(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    return CFBundleGetFunctionPointerForName(bundle, s.get()) != nullptr;
  };
  EXPECT_TRUE(has(kOrvConvertFileToFileName));
  EXPECT_TRUE(has(kOrvConvertFileToSinglePDFName));
  EXPECT_TRUE(has(kOrvSetCompressionName));
  // Its own code and the libraries' stay inside it.
  EXPECT_FALSE(has("_ZN3orv9converter9WriteTiffERNS0_9RawReaderERNS0_8ByteSinkE"));
  CFBundleUnloadExecutable(bundle);
}

}  // namespace
