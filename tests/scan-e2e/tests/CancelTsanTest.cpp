// A final scan of the simulated scanner, each read a little late, cancelled
// by the user at a table of points while the device layer's read-ahead
// thread reads: before the first read, after the first, at half the page,
// with all but the last lines read. Run in the thread-sanitizer tree.
// Each point runs twice: on the neutral road, where lines flow straight to
// the file, and with the engine's default enhancement, where automatic
// sharpening's image spool holds the page and the later points fall while
// the spool hands its stored lines down.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/scan-e2e/EngineScan.h"

namespace {

using scan_e2e::EngineScan;

TEST(CancelledFinal, EndsCleanlyAtEachPoint) {
  struct Row {
    const char* name;
    std::int32_t type;  // the callback that cancels
    std::int32_t from;  // type 10: the first percent done that cancels
  };
  const Row rows[] = {{"before the first read", 10, 0},
                      {"after the first read", 6, 0},
                      {"half", 10, 50},
                      {"all but one", 10, 99}};
  for (const bool neutral : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      SCOPED_TRACE(neutral ? "neutral road" : "default enhancement, spooled");
      EngineScan scan(ORV_SIM_ROOT);
      scan.Script("<key>latency</key><dict><key>scanner.read</key><integer>2</integer></dict>", "",
                  "<key>eventNotify</key><dict/>");
      ASSERT_NE(scan.Start(), nullptr);
      scan.engine->put_FinalResolution(150);
      scan.engine->put_ScannerSelectionRect(tagRECT{0, 0, 1200, 1800});
      if (neutral) scan_e2e::NeutralRoad(scan.engine);
      bool begun = false;
      scan.sink.onImage = [&](std::int32_t type) {
        if (type == 8) begun = true;
        if (!begun) return;
        // "ImageCallback <type> <a> <b> <count>": b is the percent done.
        std::istringstream call(scan.sink.calls.back());
        std::string name;
        std::int32_t t = 0, a = 0, b = 0;
        call >> name >> t >> a >> b;
        if (type == row.type && (type != 10 || b >= row.from)) scan.sink.imageAnswers[type] = 1;
      };
      scan.Save(0, scan.PathOf("scan.tif"));
      EXPECT_TRUE(begun);
      EXPECT_EQ(scan.LastError(), 1);
      EXPECT_FALSE(std::ifstream(scan.PathOf("scan.tif")).good());
      std::int8_t busy = 1;
      scan.engine->get_IsBusy(&busy);
      EXPECT_EQ(busy, 0);
      scan.Release();
      // Every scan started was ended, and the driver's session closed.
      EXPECT_EQ(scan.Journal("scanner.startScan").size(), scan.Journal("scanner.endScan").size());
      EXPECT_FALSE(scan.Journal("scanner.close s=2 lock=0").empty());
    }
  }
}

}  // namespace
