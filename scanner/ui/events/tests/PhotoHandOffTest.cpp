// The hand-off to the photo studio against a recording 'OVSd' server of the
// test's own private folder: what each event carries, when nothing is sent.
#include "scanner/ui/events/PhotoHandOff.h"

#include "platform/cf/CFHolder.h"
#include "platform/launch/Files.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/studio/RecordingStudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::scanevents {
namespace {

using Lines = std::vector<std::string>;

class PhotoHandOffTest : public ::testing::Test {
 protected:
  PhotoHandOffTest() {
    fEnv.Set("TMPDIR", fFolder.MakeFolder("tmp"));
    fScans = fFolder.MakeFolder("Scans");
    fURL.reset(orv::launch::CreateURLOfPath(fScans, true));
  }

  // Files "scanNN.jpg" of the scan folder, `count` of them; those whose
  // number `missing` holds are named but not written.
  std::vector<FSSpec> Files(int count, const std::vector<int>& missing = {}) const {
    std::vector<FSSpec> files;
    for (int i = 1; i <= count; ++i) {
      std::string name("scan");
      name.append(i < 10 ? "0" : "").append(std::to_string(i)).append(".jpg");
      const bool absent = std::find(missing.begin(), missing.end(), i) != missing.end();
      files.push_back(FSSpec{absent ? fFolder.PathOf("Scans/" + name)
                                    : fFolder.Write("Scans/" + name, "jpeg")});
    }
    return files;
  }
  // "fNew [scan folder, FILE…]" of the first `count` files.
  std::string NewFiles(const std::vector<FSSpec>& files, std::size_t count) const {
    std::string text("fNew [");
    text.append(fScans);
    for (std::size_t i = 0; i < count; ++i) text.append(", ").append(files[i].path);
    return text.append("]");
  }
  std::string ShowFolder() const { return std::string("shoF ").append(fScans); }

  orv_test::TempFolder fFolder{"photohandoff"};
  orv_test::EnvironmentScope fEnv;
  std::string fScans;
  orv::cf::CFHolder<CFURLRef> fURL;
};

// The file list: what 'fNew' carries, or that nothing is sent and why.
TEST_F(PhotoHandOffTest, TheFileListCarriesTheFolderThenTheFilesUpToTheFirstThatFails) {
  struct Row {
    const char* name;
    int count;
    std::vector<int> missing;
    bool folderMissing;
    OSErr result;
    int carried;  // files in the event; -1: nothing sent
  };
  const Row rows[] = {
      {"a count of 0: the folder alone", 0, {}, false, noErr, 0},
      {"five files", 5, {}, false, noErr, 5},
      {"the third of five missing: the first two", 5, {3}, false, noErr, 2},
      {"the last of five missing: the first four", 5, {5}, false, noErr, 4},
      {"the first missing: nothing, its error", 5, {1}, false, fnfErr, -1},
      {"no scan folder: nothing, no error", 3, {}, true, noErr, -1},
      {"more than one event carries: the first fifteen", 20, {}, false, noErr, 15},
  };
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(fScans);
    std::filesystem::create_directories(fScans);
    const std::vector<FSSpec> files = Files(row.count, row.missing);
    if (row.folderMissing) std::filesystem::remove_all(fScans);
    EXPECT_EQ(SendFRImageList(fURL.get(), files), row.result);
    const Lines expected =
        row.carried < 0 ? Lines{} : Lines{NewFiles(files, std::size_t(row.carried))};
    EXPECT_EQ(studio.EventsBeforeTheMark(), expected);
  }
}

TEST_F(PhotoHandOffTest, ShowingTheFolderSendsItsReferenceAloneAndNothingWithoutIt) {
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  ShowFRFolder(fURL.get());
  EXPECT_EQ(studio.EventsBeforeTheMark(), Lines{ShowFolder()});
  std::filesystem::remove_all(fScans);
  ShowFRFolder(fURL.get());
  EXPECT_EQ(studio.EventsBeforeTheMark(), Lines{});
}

TEST_F(PhotoHandOffTest, WithoutAStudioTheListIsNotDelivered) {
  EXPECT_EQ(SendFRImageList(fURL.get(), Files(2)), procNotFound);
}

}  // namespace
}  // namespace orv::scanevents
