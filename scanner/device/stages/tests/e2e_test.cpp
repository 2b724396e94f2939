// End to end: the image model's passes driven by the engine's stand-in,
// reading the simulated scanner through the class factory, the scanner
// source and the real driver object. The simulator's image is the
// coordinate code of each bed point and its gamma tables are off, so every
// pixel of a final can be checked.
#include <gtest/gtest.h>

#include "scanner/device/stages/tests/ModelFinal.h"
#include "scanner/device/stages/tests/SimEnvironment.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/model/cImageModel.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/EngineDouble.h"
#include "tests/support/scan/PassThroughStages.h"
#include "tests/support/scan/SelectionMapDouble.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The simulator's coordinate code of bed point (x, y), channel c, at 8 bits.
int Code8(int x, int y, int c) {
  switch (c) {
    case 0:
      return x % 256;
    case 1:
      return y % 256;
    default:
      return 16 * (x / 256 % 16) + y / 256 % 16;
  }
}

using orv_stages_test::RawScan;
using orv_stages_test::ReadRawScan;

// The engine's stand-in, with a hook on what it hears.
class Engine : public orv_test::EngineDouble {
 public:
  using EngineDouble::EngineDouble;
  void CoReceiveMessage(COLLAB_MSG id) override {
    EngineDouble::CoReceiveMessage(id);
    if (fOnHeard) fOnHeard(id);
  }
  std::function<void(COLLAB_MSG)> fOnHeard;
};

// A scanner on the simulator (0x0401 unless said), the board with the engine's
// stand-in, the later subsystems' stages as pass-throughs and the image
// model on it.
struct SimScan {
  // `entries` and `more`: more entries and keys of the product.
  explicit SimScan(const std::string& entries = "", const std::string& more = "",
                   std::uint16_t productId = 0x0401) {
    orv_stages_test::UseSimulator(environment, folder);
    const std::string product =
        "<key>entries</key><dict><key>convolution</key><dict/>" + entries + "</dict>" +
        "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>"
        "<key>apply-gamma</key><false/>" +
        more;
    folder.Write("script.plist",
                 orv_scanner_sim::ScriptText(product, productId,
                                             "<key>connected</key><array><integer>" +
                                                 std::to_string(productId) + "</integer></array>"));
    Start();
  }
  void Start() {
    engine.Subscribe({kIMpassAborted, kIMfinalScanEnd, kIMpercentDone});
    model = std::make_unique<orv::model::cImageModel>(&board);
    engine.Startup();
  }
  // A scanner on the simulator's script at `script`; `device`: the device
  // the user chooses when both kinds are found (1 on the bus, 2 the
  // all-in-one's record).
  struct Script {
    std::string path;
    COLLAB_VALUE device = 0;
  };
  explicit SimScan(const Script& script) {
    orv_stages_test::UseSimulator(environment, folder);
    environment.Set("ORV_SCANNER_SIM_SCRIPT", script.path);
    if (script.device != 0) {
      engine.Set(kIMchooseDevice, script.device);
      engine.Set(kIMdeviceUsed, 0);
    }
    Start();
  }
  ~SimScan() { model.reset(); }

  // A final of `area` (1/300 inch) at `resolution`, saved raw for the
  // caller; the engine error.
  std::int32_t Final(const TrectBase& area, std::int32_t resolution) {
    return orv_stages_test::SaveRawFinal(engine, folder, area, resolution, &rawPath);
  }
  std::vector<std::string> Journal() const {
    return orv_scanner_sim::JournalLines(folder.PathOf("journal"));
  }
  // The lock depth the driver's session (the second) was last left at.
  std::string DriverLock() const {
    std::string depth;
    for (const std::string& line : Journal()) {
      const auto at = line.find(" s=2 lock=");
      if (at != std::string::npos) depth = line.substr(at + 10, line.find(' ', at + 10) - at - 10);
    }
    return depth;
  }
  std::size_t Calls(const std::string& operation) const {
    std::size_t n = 0;
    for (const std::string& line : Journal()) n += line.rfind(operation + " ", 0) == 0;
    return n;
  }

  orv_test::TempFolder folder{"orv-scan-e2e"};
  orv_test::EnvironmentScope environment;
  cCollabMap board;
  orv_test::PassThroughStages stages;
  orv_test::SelectionMapMaker selectionMap;
  Engine engine{&board};
  std::unique_ptr<orv::model::cImageModel> model;
  std::string rawPath;
};

const TrectBase kArea{300, 600, 360, 690};  // 90 x 60 pixels at 300 dpi

// The pipe's grey of a colour pixel.
int Grey(int r, int g, int b) { return (30 * r + 59 * g + 11 * b + 50) / 100; }

TEST(SimEndToEnd, FinalsAreTheCoordinateCodeOfTheirBedPoints) {
  struct Row {
    const char* name;
    COLLAB_VALUE imageType, deepPixel;
    std::uint32_t channels, bits;
  } rows[] = {
      {"colour, 8 bits", 3, 0, 3, 8},
      {"colour, 16 bits", 3, 1, 3, 16},
      {"grey, 8 bits", 2, 0, 1, 8},
      {"grey, 16 bits", 2, 1, 1, 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimScan scan;
    scan.engine.Set(kIMgrayChannel, 2);
    scan.engine.Set(kIManalysisDisabled, 1);
    scan.engine.CoPutValue(kIMdeepPixelEnabled, row.deepPixel);
    scan.engine.CoPutValue(kIMimageType, row.imageType);
    ASSERT_EQ(scan.Final(kArea, 300), 0);
    const RawScan raw = ReadRawScan(scan.rawPath);
    ASSERT_EQ(raw.width, 90u);
    ASSERT_EQ(raw.height, 60u);
    ASSERT_EQ(raw.channels, row.channels);
    ASSERT_EQ(raw.bits, row.bits);
    int wrong = 0;
    for (std::uint32_t r = 0; r < raw.height; ++r) {
      for (std::uint32_t c = 0; c < raw.width; ++c) {
        const int x = int(600 + c), y = int(300 + r);
        // 16 bits: x, y and x + y; 8 bits: the 8-bit code.
        const int code[3] = {row.bits == 16 ? x : Code8(x, y, 0),
                             row.bits == 16 ? y : Code8(x, y, 1),
                             row.bits == 16 ? x + y : Code8(x, y, 2)};
        if (row.channels == 3) {
          for (std::uint32_t ch = 0; ch < 3; ++ch) wrong += raw.Sample(r, c * 3 + ch) != code[ch];
        } else {
          // The grey the pipe makes of the scanner's colour.
          wrong += std::abs(raw.Sample(r, c) - Grey(code[0], code[1], code[2])) > 1;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// No black-and-white channel chosen: the lines are the page's luminance,
// dark and light as the page is.
TEST(SimEndToEnd, ALineArtFinalWithoutAThresholdGivesGreyLines) {
  SimScan scan;
  scan.engine.CoPutValue(kIMimageType, 0);
  // Across the 256-column wrap of the page's red, both darker and lighter.
  const TrectBase area{300, 700, 360, 820};
  ASSERT_EQ(scan.Final(area, 300), 0);
  const RawScan raw = ReadRawScan(scan.rawPath);
  ASSERT_EQ(raw.width, 120u);
  ASSERT_EQ(raw.height, 60u);
  ASSERT_EQ(raw.channels, 1u);
  ASSERT_EQ(raw.bits, 8u);
  int wrong = 0, darkest = 255, lightest = 0;
  for (std::uint32_t r = 0; r < raw.height; ++r) {
    for (std::uint32_t c = 0; c < raw.width; ++c) {
      const int x = int(700 + c), y = int(300 + r), v = raw.Sample(r, c);
      wrong += std::abs(v - Grey(Code8(x, y, 0), Code8(x, y, 1), Code8(x, y, 2))) > 1;
      darkest = std::min(darkest, v);
      lightest = std::max(lightest, v);
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(darkest, 40);
  EXPECT_GT(lightest, 100);
}

TEST(SimEndToEnd, ThreeFeederPagesThenTheFeederIsEmpty) {
  SimScan scan("<key>feeder</key><dict><key>pages</key><integer>3</integer></dict>");
  scan.engine.CoPutValue(kIMadfEnabled, 1);
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(scan.Final(kArea, 300), 0) << page;
    EXPECT_EQ(ReadRawScan(scan.rawPath).height, 60u);
  }
  EXPECT_EQ(scan.Final(kArea, 300), 27);
  EXPECT_FALSE(scan.engine.Busy());
}

// A final of each model class on its own script (the all-in-one opened
// through its device record): the resolution the scanner was set to is the
// class's snapped one.
TEST(SimEndToEnd, EachModelClassScansAtItsSnappedResolution) {
  struct Row {
    const char* name;
    std::int32_t resolution;  // of the 350 dpi final
    COLLAB_VALUE device = 1;
  };
  const Row rows[] = {
      {"CKembraPradel", 600}, {"CKembraKofran", 600},  {"CKembraSutelo", 600},
      {"CKembraNomick", 600}, {"CKembraTirrow", 600},  {"CKembraDromble", 400},
      {"CKembraGravin", 600}, {"CKembraOstrel", 400},  {"CKembraWendrak", 350},
      {"CKembraYselle", 600}, {"CKembraTibbard", 600}, {"CKembraIsko", 600},
      {"CKembraAio", 350, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimScan scan(SimScan::Script{
        std::string(ORV_SOURCE_DIR) + "/tests/scanner-sim/models/" + row.name + ".plist",
        row.device});
    ASSERT_EQ(scan.Final(kArea, 350), 0);
    EXPECT_EQ(scan.engine.CoGetValue(kIMdeviceUsed), row.device);
    std::string set;
    for (const std::string& line : scan.Journal())
      if (line.rfind("scanner.setParameters ", 0) == 0) set = line;
    EXPECT_NE(set.find(" xres=" + std::to_string(row.resolution) + " "), std::string::npos) << set;
    EXPECT_NE(set.find(" yres=" + std::to_string(row.resolution) + " "), std::string::npos) << set;
  }
}

// A device failing one operation: the pass ends with the operation's
// engine error and leaves the device unlocked. Failing to open (the driver
// session's open, or its lamp) is no scanner, whatever the device said;
// the lamp failing during the final is the lamp's error.
TEST(SimEndToEnd, AFailingOperationEndsThePassWithItsError) {
  struct Row {
    const char* operation;
    std::uint32_t terr;
    std::int32_t error;
    std::size_t call;  // 0: the first of the final
    const char* lock;  // the driver session's lock depth at the end
  } rows[] = {
      {"scanner.open", 12, 3, 2, ""},       {"scanner.lampOn", 17, 3, 1, "0"},
      {"scanner.lock", 5, 9, 0, "0"},       {"scanner.setParameters", 12, 7, 0, "0"},
      {"scanner.startScan", 12, 7, 0, "0"}, {"scanner.read", 12, 7, 0, "0"},
      {"scanner.lampState", 17, 5, 0, "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    std::size_t call = row.call;
    if (call == 0) {
      SimScan dry;
      call = dry.Calls(row.operation) + 1;
    }
    SimScan scan("", "<key>faults</key><array><dict><key>operation</key><string>" +
                         std::string(row.operation) + "</string><key>call</key><integer>" +
                         std::to_string(call) + "</integer><key>terr</key><integer>" +
                         std::to_string(row.terr) + "</integer></dict></array>");
    EXPECT_EQ(scan.Final(kArea, 300), row.error);
    EXPECT_FALSE(scan.engine.Busy());
    EXPECT_EQ(scan.DriverLock(), row.lock);
  }
}

// A slow device cancelled while it waits: error 1, the pass ended, the
// device unlocked.
TEST(SimEndToEnd, ASlowDeviceCancelledWhileItWaits) {
  // A class that opens the device's event interface.
  SimScan scan("<key>eventNotify</key><dict/>",
               "<key>latency</key><dict><key>scanner.read</key><integer>400</integer></dict>",
               0x0411);
  scan.engine.fOnHeard = [&](COLLAB_MSG id) {
    if (id == kIMpercentDone && scan.engine.Busy()) scan.engine.Set(kIMcancel, 1);
  };
  EXPECT_EQ(scan.Final(kArea, 300), 1);
  // The device was told while it waited, and the read it was in stopped.
  EXPECT_GE(scan.Calls("eventNotify.cancel"), 1u);
  EXPECT_LE(scan.Calls("scanner.read"), 2u);
  EXPECT_FALSE(scan.engine.Busy());
  EXPECT_EQ(scan.DriverLock(), "0");
}

}  // namespace
