// The scanner source's final pass on the simulated scanner while the
// driver's reader thread and the bundle's event thread run: reads with
// latency, events fired during reads (the thermometer's atomics), and
// cancel set at points drawn from a seeded generator. Run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include "scanner/device/stages/MacKembra.h"
#include "scanner/device/stages/TScannerModelKembra.h"
#include "scanner/pipeline/Tbuffer.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/SourcePass.h"

#include <memory>
#include <random>
#include <string>

namespace {

// The engine: sets cancel when it hears the nth progress post (never for
// 0).
class Engine : public orv_test::SourcePass {
 public:
  using SourcePass::SourcePass;
  void CoReceiveMessage(COLLAB_MSG id) override {
    if (id == kIMpercentDone && ++fProgress == fCancelAt) Set(kIMcancel, 1);
  }
  int fProgress = 0, fCancelAt = 0;
};

TEST(SourceThreads, FinalsWithLatencyEventsAndCancelAtRandomPoints) {
  orv_test::TempFolder folder{"orv-source-tsan"};
  orv_test::EnvironmentScope environment;
  environment.Set("ORV_ROOT", ORV_SIM_ROOT)
      .Set("ORV_PREFS_ROOT", folder.PathOf("prefs"))
      .Set("TMPDIR", folder.Path())
      .Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin")
      .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"));
  orv_test::InstallRecordingScript(folder, "xdg-mime");
  std::string events;
  for (int read = 1; read <= 40; ++read) {
    events += "<dict><key>read</key><integer>" + std::to_string(read) +
              "</integer><key>event</key><integer>" + (read % 2 != 0 ? "2" : "16") +
              "</integer><key>value</key><integer>" + std::to_string(read) + "</integer></dict>";
  }
  // A class that opens the device's event interface.
  folder.Write("script.plist",
               orv_scanner_sim::ScriptText(
                   "<key>entries</key><dict><key>eventNotify</key><dict/></dict>"
                   "<key>latency</key><dict><key>scanner.read</key><integer>3</integer></dict>"
                   "<key>events</key><array>" +
                       events + "</array>",
                   0x0411, "<key>connected</key><array><integer>1041</integer></array>"));

  std::mt19937 random(45);
  int cancelled = 0, completed = 0, thermometer = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    cCollabMap board;
    Engine engine(&board, {0, 0, 120, 300}, 300);
    engine.Subscribe({kIMpercentDone});
    // Every third round runs to the end.
    engine.fCancelAt = round % 3 == 0 ? 0 : std::uniform_int_distribution<int>(1, 12)(random);
    Zorla::_SCAN_DEV_INFO device{};
    ASSERT_EQ(MacKembra::FindFirstScanner(device), 0);
    TScannerModelKembra source(&board, device);
    ASSERT_EQ(source.initDriver(), 0);
    ASSERT_EQ(source.init(), 0);
    Tbuffer buffer(&source.fOutputMap);
    buffer.resize(8);
    std::int32_t lines = 0;
    std::int16_t result = 0;
    for (;;) {
      std::int32_t count = 8;
      result = source.getImage(&count, &buffer);
      if (result != 0 || count == 0) break;
      lines += count;
    }
    const std::int16_t ended = source.term();
    if (engine.fCancelAt == 0 || engine.fProgress < engine.fCancelAt) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(lines, 120);
      EXPECT_EQ(ended, 0);
      ++completed;
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_LE(lines, 120);
      ++cancelled;
    }
    thermometer += engine.Value(kIMdevicePercent) != 0;
  }
  // Both kinds of pass ran, and the events reached the thermometer.
  EXPECT_GT(cancelled, 0);
  EXPECT_GT(completed, 0);
  EXPECT_GT(thermometer, 0);
}

}  // namespace
