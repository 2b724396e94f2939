// Copies of one server asked from several threads at once (the status
// reporter asks while the job renders): they share one copy of the settings.

#include "SettingsTestSupport.h"

#include "platform/orvutils/settings/AJobSettingsServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace settings_test;

TEST(JobSettingsServerThreads, CopiesAnswerTogether) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  const AJobSettingsServer server(*settings);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&server, &wrong] {
      for (int i = 0; i < 2000; ++i) {
        const AJobSettingsServer copy = server;
        if (copy.GetPaperSourceCodeName() != "AutoSelect" || copy.IsPhysicalMediaSizeBorderless() ||
            copy.GetPhysicalMediaSizePageRect().bottom != 756 || copy.GetColorSyncProfileID() != 1)
          ++wrong;
        AJobSettings own(copy.GetJobSettings());
        if (own.GetSettingValue(kJobSettingMediaType).ToCodeString() != "Plain") ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, wrong.load());
}
