/*
 * Points TMPDIR at a fresh folder for each test and checks the paths AppUtils derives from it.
 * Asking for the cache folder also creates it, below a folder named after the effective user. The
 * picture paths hang on that result, so a refused folder gives an empty path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "actions/runtime/AppUtils.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using orv::actions::AppUtils;

TEST(AppUtils, CacheFolderIsPrivateBelowThePrivateFolder) {
  orv_test::TempFolder tmp;
  orv_test::EnvironmentScope env("TMPDIR", tmp.Path());
  const std::string folder = AppUtils::cacheFolderPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder, tmp.Path() + "/orv-" + std::to_string(::geteuid()) + "/OrvPanorama");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(AppUtils::cacheFolderPath(), folder);  // an existing one is kept
  // One decimal goes into the name: 0.25 becomes 0.2, while 1.0 takes the plain name that
  // tempPanoPath gives.
  const struct {
    float quality;
    const char* name;
  } rows[] = {{1.0f, "TempPano.JPG"},
              {0.9f, "TempPanoSaved_0.9.JPG"},
              {0.25f, "TempPanoSaved_0.2.JPG"},
              {0.0f, "TempPanoSaved_0.0.JPG"}};
  EXPECT_EQ(AppUtils::tempPanoPath(), folder + "/TempPano.JPG");
  for (const auto& r : rows)
    EXPECT_EQ(AppUtils::savedTempPanoPathForQuality(r.quality), folder + "/" + r.name) << r.quality;
}

TEST(AppUtils, RefusesALinkInPlaceOfTheFolder) {
  orv_test::TempFolder tmp, elsewhere;
  orv_test::EnvironmentScope env("TMPDIR", tmp.Path());
  const std::string priv = tmp.Path() + "/orv-" + std::to_string(::geteuid());
  // Made with mode 0700 beforehand, so that the link alone can cause the refusal.
  ASSERT_EQ(::mkdir(priv.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (priv + "/OrvPanorama").c_str()), 0);
  EXPECT_EQ(AppUtils::cacheFolderPath(), "");
  EXPECT_EQ(AppUtils::tempPanoPath(), "");
}

}  // namespace
