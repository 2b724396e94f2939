// The engine, the pipeline and the device layer end to end on SANE's test
// backend through the SANE bundles, in a private SANE configuration: a
// final scan against scanimage's of the same geometry, and the backend's
// read faults as the engine's errors.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "scanner/pipeline/Ttonemap.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/SaneTestConfig.h"

namespace {

using scan_e2e::EngineScan;

// The backend's whole bed, 200 x 200 mm, in 1/300 inch.
const tagRECT kBed{0, 0, 2362, 2362};

// The 8-bit sample the scan holds for the backend's sample v: the scanner
// tone curve the device layer sends (gamma 2.2, its dark end straightened)
// takes the backend's samples back to linear light; the largest sample
// whose curve value is at most v.
unsigned Linear(unsigned v) {
  static const auto table = [] {
    Ttonemap curve(65536, kGammaFormulaPlain);
    curve.gamma(2.2, 4.0);
    std::vector<unsigned> t(256);
    unsigned o = 0;
    for (unsigned value = 0; value < 256; ++value) {
      while (o < 255 && unsigned(curve[int(o + 1) * 257] >> 8) <= value) ++o;
      t[value] = o;
    }
    return t;
  }();
  return table[v];
}

TEST(SaneBackend, AFinalScanEqualsScanimagesOfTheSameGeometry) {
  const orv_sane_test::SaneConfig config(
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
  EngineScan scan(ORV_BUILD_ROOT);
  scan.Start();
  scan.engine->put_ImageType(scan_e2e::kColour);
  scan.engine->put_FinalResolution(100);
  scan.engine->put_ScannerSelectionRect(kBed);
  ASSERT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
  EXPECT_EQ(scan.LastError(), 0);
  const converter_test::Decoded ours = converter_test::ReadTiff(scan.PathOf("scan.tif"));
  ASSERT_EQ(ours.error, "");
  const std::string reference = scan.PathOf("reference.tif");
  const std::string command =
      "scanimage -d test:0 --mode Color --resolution 100 -l 0 -t 0 -x 200 -y 200 "
      "--format=tiff > '" +
      reference + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const converter_test::Decoded theirs = converter_test::ReadTiff(reference);
  ASSERT_EQ(theirs.error, "");
  ASSERT_EQ(ours.width, 787u);
  ASSERT_EQ(ours.height, 787u);
  ASSERT_EQ(theirs.width, ours.width);
  ASSERT_EQ(theirs.height, ours.height);
  ASSERT_EQ(ours.channels, 3u);
  ASSERT_EQ(ours.samples.size(), theirs.samples.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < ours.samples.size(); ++i) {
    const int expected = int(Linear(theirs.samples[i]));
    if (std::abs(int(ours.samples[i]) - expected) > 1 && wrong++ < 5) {
      ADD_FAILURE() << "sample " << i << ": " << ours.samples[i] << ", scanimage "
                    << theirs.samples[i] << " (linear " << expected << ")";
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(SaneBackend, ReadFaultsOfTheBackendAreTheEnginesErrors) {
  struct Row {
    const char* status;
    std::int32_t error;
  };
  const Row rows[] = {{"\"SANE_STATUS_JAMMED\"", 12}, {"\"SANE_STATUS_NO_DOCS\"", 27}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    const orv_sane_test::SaneConfig config(std::map<std::string, std::string>{
        {"test-picture", "\"Color pattern\""}, {"read-status-code", row.status}});
    EngineScan scan(ORV_BUILD_ROOT);
    scan.Start();
    scan.engine->put_FinalResolution(100);
    scan.engine->put_ScannerSelectionRect(kBed);
    EXPECT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
    EXPECT_EQ(scan.LastError(), row.error);
    EXPECT_EQ(scan.sink.Count("ErrorHandler"), 1);
    EXPECT_FALSE(std::ifstream(scan.PathOf("scan.tif")).good());
  }
}

}  // namespace
