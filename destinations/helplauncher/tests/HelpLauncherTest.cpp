// The photo studio's JPEG quality, as the studio leaves it in its preferences file.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "destinations/helplauncher/HelpLauncher.h"
#include "platform/foundation/PlistValue.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using orv::destinations::GetJPEGImageCompressionFactor;

class HelpLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { fEnv.Set("ORV_PREFS_ROOT", fFolder.Path()); }

  // The studio's preferences file as another process writes it: "JPEGQuality" set to `value`
  // (left out when null).
  void StudioWrites(const PlistValue& value) const {
    PlistValue::Dictionary domain{{"Other", 1}};
    if (!value.IsNull()) domain.Set("JPEGQuality", value);
    const std::optional<NSData> bytes = PlistValue(domain).PropertyListData();
    ASSERT_TRUE(bytes.has_value());
    fFolder.Write("User/com.orv.Lumetta.Studio.plist", std::string(bytes->begin(), bytes->end()));
  }

  orv_test::TempFolder fFolder{"helplauncher"};
  orv_test::EnvironmentScope fEnv;
};

TEST_F(HelpLauncherTest, TheStudiosNumberElseThreeQuarters) {
  struct Row {
    PlistValue stored;
    float quality;
  } rows[] = {
      {0.6, 0.6f}, {1, 1.0f}, {"0.6", 0.75f}, {true, 0.75f}, {PlistValue(), 0.75f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored.Description());
    StudioWrites(row.stored);
    EXPECT_FLOAT_EQ(GetJPEGImageCompressionFactor(), row.quality);
  }
}

TEST_F(HelpLauncherTest, WithoutPreferencesThreeQuarters) {
  EXPECT_FLOAT_EQ(GetJPEGImageCompressionFactor(), 0.75f);
}

}  // namespace
