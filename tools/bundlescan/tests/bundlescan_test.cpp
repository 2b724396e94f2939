// orv-bundlescan on the simulated scanner's ramp: the PNM the ramp's
// formula gives, byte for byte, in colour, 16-bit grey and black and white.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

// The area of the scans: from bed pixel (10, 20) at 100 dpi, 199 pixels by
// 30 lines.
constexpr int kX0 = 10, kY0 = 20, kWidth = 199, kLines = 30;
const char* const kArea = "--resolution 100 --area 30,60,597,90";

struct Case {
  const char* name;
  const char* options;
  std::string (*expected)();
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The ramp: R = x mod 256, G = y mod 256, B = 255 - x mod 256.
std::string Color8() {
  std::string pnm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kLines) + "\n255\n";
  for (int y = kY0; y < kY0 + kLines; ++y) {
    for (int x = kX0; x < kX0 + kWidth; ++x) {
      pnm += static_cast<char>(x % 256);
      pnm += static_cast<char>(y % 256);
      pnm += static_cast<char>(255 - x % 256);
    }
  }
  return pnm;
}

// NTSC grey at 16 bits (each sample x 257), big-endian.
std::string Grey16() {
  std::string pnm = "P5\n" + std::to_string(kWidth) + " " + std::to_string(kLines) + "\n65535\n";
  for (int y = kY0; y < kY0 + kLines; ++y) {
    for (int x = kX0; x < kX0 + kWidth; ++x) {
      const long r = x % 256 * 257L, g = y % 256 * 257L, b = (255 - x % 256) * 257L;
      const long v = (299 * r + 587 * g + 114 * b + 500) / 1000;
      pnm += static_cast<char>(v >> 8);
      pnm += static_cast<char>(v & 0xFF);
    }
  }
  return pnm;
}

// Black and white from the red channel: white from 128; in the file 1 is
// black, and the 200th pixel pads the line.
std::string BlackAndWhite() {
  std::string pnm = "P4\n200 " + std::to_string(kLines) + "\n";
  for (int y = 0; y < kLines; ++y) {
    for (int byte = 0; byte < 25; ++byte) {
      int bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int column = byte * 8 + bit;
        const bool white = column < kWidth && (kX0 + column) % 256 >= 128;
        if (!white) bits |= 0x80 >> bit;
      }
      pnm += static_cast<char>(bits);
    }
  }
  return pnm;
}

const Case kCases[] = {
    {"Color8", "", Color8},
    {"Grey16", "--mode grey --depth 16", Grey16},
    {"BlackAndWhite", "--mode bw --grey-channel 1", BlackAndWhite},
};

class BundleScan : public ::testing::TestWithParam<Case> {
 protected:
  BundleScan() { fEnv.Unset("ORV_SCANNER_SIM_SCRIPT").Unset("ORV_SCANNER_SIM_RECORD"); }

  // The tool on `source` (a bundle's path, or "--driver ID").
  int Run(const std::string& source, const std::string& options, std::string& log) {
    const std::string command = std::string("'") + ORV_BUNDLESCAN + "' " + source + " '" +
                                fFolder.PathOf("scan.pnm") + "' " + options + " > '" +
                                fFolder.PathOf("log") + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(fFolder.PathOf("log"));
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const {
    std::ifstream in(fFolder.PathOf("scan.pnm"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  orv_test::TempFolder fFolder{"bundlescan"};
  orv_test::EnvironmentScope fEnv;
  const std::string fSimulator = std::string(ORV_SIM_SUPPORT) + "/Scanwise/LIB/OrvScanSim.bundle";
};

TEST_P(BundleScan, WritesTheRampsFormula) {
  std::string log;
  ASSERT_EQ(Run("'" + fSimulator + "'", std::string(kArea) + " " + GetParam().options, log), 0)
      << log;
  EXPECT_TRUE(Output() == GetParam().expected()) << log;
  EXPECT_NE(log.find("scanner.startScan -> 0 terr=0"), std::string::npos) << log;
  EXPECT_NE(log.find("device: model \"ScanSim\""), std::string::npos) << log;
  EXPECT_NE(log.find("CloseMacZorla -> 0"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Modes, BundleScan, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same scans through the driver object of the model class the product id
// names (a list-driven model, on the installed definition of its id).
class DriverScan : public BundleScan {
 protected:
  DriverScan() {
    fEnv.Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("TMPDIR", fFolder.Path());
  }
};

TEST_P(DriverScan, WritesTheRampsFormula) {
  std::string log;
  ASSERT_EQ(Run("--driver 0x0481", std::string(kArea) + " " + GetParam().options, log), 0) << log;
  EXPECT_TRUE(Output() == GetParam().expected()) << log;
  for (const char* line :
       {"model class: CKembraWendrak\n", "initDriver -> S_OK", "firstScanInit4 -> S_OK",
        "initGeom -> S_OK", "initImtyp -> S_OK", "secondScanInit -> S_OK", "finalScanInit -> S_OK",
        "scan2 -> S_OK", "scanTerm -> S_OK", "closeDriver -> S_OK", "driver log: "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Grey on the flatbed is scanned as colour by the driver: not among these.
const Case kDriverCases[] = {kCases[0], kCases[2]};
INSTANTIATE_TEST_SUITE_P(Modes, DriverScan, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverScan, AnIdWithoutAModelClassFails) {
  std::string log;
  EXPECT_EQ(Run("--driver 0x7777", "", log), 1);
  EXPECT_NE(log.find("no model class for product id 0x7777"), std::string::npos) << log;
}

// The transparency adapter scans its own image where the script gives it
// one ("adapter-image"), the flatbed the bed's; without it both scan the
// bed's. The bed is the coordinate code, the adapter's image a solid
// colour; 100 x 30 pixels at 100 dpi from bed pixel (10, 20).
TEST_F(BundleScan, AnAdapterScanReturnsTheAdaptersImage) {
  auto coordinates = [] {
    std::string pnm = "P6\n100 30\n255\n";
    for (int y = 20; y < 50; ++y) {
      for (int x = 10; x < 110; ++x) {
        pnm += static_cast<char>(x % 256);
        pnm += static_cast<char>(y % 256);
        pnm += static_cast<char>(x / 256 % 16 * 16 + y / 256 % 16);
      }
    }
    return pnm;
  };
  std::string solid = "P6\n100 30\n255\n";
  for (int i = 0; i < 100 * 30; ++i) solid += "\x10\x20\x30";
  for (const bool own : {true, false}) {
    fFolder.Write(
        "script.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>products</key><dict><key>1025</key><dict><key>image</key><dict><key>kind</key>"
        "<string>coordinates</string></dict><key>entries</key><dict><key>adapter</key><dict>" +
            std::string(own ? "<key>adapter-image</key><dict><key>kind</key><string>solid</string>"
                              "<key>color</key><array><integer>4112</integer><integer>8224"
                              "</integer><integer>12336</integer></array></dict>"
                            : "") +
            "</dict></dict></dict></dict></dict></plist>\n");
    fEnv.Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"));
    for (const char* method : {"0", "2"}) {
      SCOPED_TRACE(std::string(own ? "with" : "without") + " an adapter image, method " + method);
      std::string log;
      ASSERT_EQ(
          Run("'" + fSimulator + "'",
              std::string("--product 1025 --resolution 100 --area 30,60,300,90 --method ") + method,
              log),
          0)
          << log;
      const bool adapter = own && method[0] == '2';
      EXPECT_TRUE(Output() == (adapter ? solid : coordinates())) << log;
    }
  }
}

TEST_F(BundleScan, AMissingBundleFails) {
  std::string log;
  EXPECT_EQ(Run("'" + fFolder.PathOf("none.bundle") + "'", "", log), 1);
  EXPECT_NE(log.find("is no loadable bundle"), std::string::npos) << log;
}

}  // namespace
