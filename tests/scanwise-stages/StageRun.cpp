#include "tests/scanwise-stages/StageRun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scanwise_stages {

double Scan::Mean(double left, double top, double right, double bottom, int c) const {
  const auto clampX = [&](double v) {
    return std::uint32_t(std::clamp(std::lround(v), 0L, long(final.width)));
  };
  const auto clampY = [&](double v) {
    return std::uint32_t(std::clamp(std::lround(v), 0L, long(final.height)));
  };
  const std::uint32_t x0 = clampX(X(left)), x1 = clampX(X(right));
  const std::uint32_t y0 = clampY(Y(top)), y1 = clampY(Y(bottom));
  double sum = 0;
  std::size_t n = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      for (std::uint32_t k = 0; k < final.channels; ++k) {
        if (c >= 0 && k != std::uint32_t(c)) continue;
        sum += At(x, y, k);
        ++n;
      }
    }
  }
  return n == 0 ? -1.0 : sum / double(n);
}

namespace {

// The plain preferences (no automatics, so that the finals differ by the
// control alone; automatic exposure when asked), and no advice: a topic's
// sheet would wait for a person.
std::string Preferences(bool autoExposure) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
             "<key>AutoType</key><integer>0</integer><key>AutoExpose</key><integer>") +
         (autoExposure ? "1" : "0") +
         "</integer><key>AutoColor</key><integer>0</integer><key>EnhancedColor</key>"
         "<integer>0</integer><key>OpenFolder</key><integer>0</integer><key>Kindlos</key>"
         "<integer>0</integer></dict></plist>\n";
}

}  // namespace

orv_test::ScanwiseResult RunSteps(orv_test::ScanwiseRun& run, const Device& device,
                                  const std::string& steps) {
  run.Write("config/com.orv.scanwise.plist", Preferences(device.autoExposure));
  run.SetEnvironment("ORV_SCANNER_SIM_SCRIPT", run.Write("sim.plist", SimulatorScript(device)));
  const std::string script = run.Write("script.txt", steps + "quit\n");
  return run.Run(ORV_SCANWISE, {"--script", script});
}

Scan ScanWith(const Device& device, const std::string& steps, int dpi) {
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  const std::string tif = run.PathOf("scan.tif");
  // `photos` waits for the engine to be idle: a control's change may draw
  // the preview again.
  Scan scan;
  scan.result = RunSteps(run, device,
                         steps + "set mResolutionMenu " + std::to_string(dpi) +
                             "\nphotos\nselection\nsave " + tif + "\nclick mAcceptButton\n");
  EXPECT_EQ(scan.result.status, 0) << scan.result.out << scan.result.err;
  const std::string& out = scan.result.out;
  EXPECT_TRUE(RectAfter(out, "selection ", &scan.bed)) << out;
  scan.final = converter_test::ReadTiff(tif);
  EXPECT_EQ(scan.final.error, "") << out << scan.result.err;
  // The final's own resolution: a source switch may keep the field's value
  // from reaching the engine before Accept.
  scan.dpi = int(std::lround(scan.final.xResolution));
  return scan;
}

}  // namespace scanwise_stages
