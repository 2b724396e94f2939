/*
 * Checks how CFileTools maps format numbers to extensions, repairs file names and builds paths in
 * the scan folder. Text and Path turn Core Foundation results into strings, with null becoming
 * empty text. The folder and file name come from the StateValues singleton, so the last test sets
 * them before asking for paths and clears them at the end.
 */
#include "scanner/engine/CFileTools.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/services/StateValues.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/FakeClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

std::string Text(CFStringRef s) {
  char buffer[1024] = {};
  if (s) CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// The true argument resolves a relative URL against its base, so the comparison is made on a full
// path.
std::string Path(CFURLRef url) {
  char buffer[4096] = {};
  if (url)
    CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer);
  return buffer;
}

TEST(CFileToolsTest, ExtensionsOfTheFormats) {
  const struct {
    int format;
    const char* extension;
  } formats[] = {{0, ".tif"},  {4, ".jpg"},   {9, ".pdf"}, {16, ".htm"}, {19, ".pdf"},
                 {20, ".raw"}, {12, ".pntg"}, {5, ""},     {-1, ""}};
  for (const auto& f : formats) EXPECT_EQ(CFileTools::Extension(f.format), f.extension);
  const struct {
    // The name is checked against format 4, ".jpg". Case is ignored and the dot is required:
    // ".jpg" alone passes, "jpg" does not.
    const char* name;
    bool valid;
  } names[] = {{"scan.jpg", true}, {"SCAN.JPG", true}, {".jpg", true},
               {"jpg", false},     {"", false},        {"a.jpeg", false}};
  for (const auto& n : names)
    EXPECT_EQ(CFileTools::sValidFileExtension(n.name, 4), n.valid) << n.name;
}

TEST(CFileToolsTest, NamesGetTheFormatsExtension) {
  // Under format 4, "my.photo.tif" is cut at its first dot, while ".hidden" and "a.b" are kept
  // whole and extended.
  const struct {
    const char* name;
    const char* fixed;
  } cases[] = {{"scan.jpeg", "scan.jpg"},  {"scan", "scan.jpg"},     {"my.photo.tif", "my.jpg"},
               {"x.jpg.tif", "x.jpg.tif"}, {"scan.jpg", "scan.jpg"}, {".hidden", ".hidden.jpg"},
               {"a.b", "a.b.jpg"}};
  for (const auto& c : cases) {
    orv::cf::CFHolder<CFStringRef> name(
        CFStringCreateWithCString(nullptr, c.name, kCFStringEncodingUTF8));
    orv::cf::CFHolder<CFStringRef> fixed(CFileTools::ValidateAndFixExtension(name.get(), 4));
    EXPECT_EQ(Text(fixed.get()), c.fixed) << c.name;
  }
  const std::string longName(300, 'a');
  // A name of 300 characters is refused with null instead of being shortened.
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, longName.c_str(), kCFStringEncodingUTF8));
  EXPECT_EQ(CFileTools::ValidateAndFixExtension(name.get(), 4), nullptr);
}

TEST(CFileToolsTest, TemporaryFilesInTheScanFolder) {
  orv_test::TempFolder folder{"orv-scanfolder"};
  // 0x12345 is 74565; as sixtieths of a second that is 1242.75 s, or 1242750000 millionths. The
  // same hex digits return in the expected name "sc00012345.jpg".
  orv_test::FakeClock clock(1000000LL * 0x12345 / 60);
  StateValues& state = StateValues::Instance();
  state.SetScanFolder(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(folder.Path().c_str()),
      static_cast<CFIndex>(folder.Path().size()), true));
  state.SetScanFileName(nullptr);
  std::ofstream(folder.Path() + "/scan.raw") << "old";
  const struct {
    CFURLRef (*make)(int);
    int format;
    std::string name;
  } cases[] = {{CFileTools::GetTempFile, 20, "scan.raw"},
               {CFileTools::GetTempFile, 5, "scan"},
               {CFileTools::GetLWFFile, 4, "sc00012345.jpg"}};
  for (const auto& c : cases) {
    orv::cf::CFHolder<CFURLRef> url(c.make(c.format));
    EXPECT_EQ(Path(url.get()), folder.Path() + "/" + c.name);
    struct stat st;
    EXPECT_NE(stat(Path(url.get()).c_str(), &st), 0) << c.name;  // deleted first
  }
  // With a file name set, GetLWFFile uses it in place of the clock-based name.
  state.SetScanFileName(CFSTR("Holiday"));
  orv::cf::CFHolder<CFURLRef> url(CFileTools::GetLWFFile(0));
  EXPECT_EQ(Path(url.get()), folder.Path() + "/Holiday.tif");
  // The singleton outlives this test and its temporary folder, so both settings are cleared.
  state.SetScanFileName(nullptr);
  state.SetScanFolder(nullptr);
}

}  // namespace
