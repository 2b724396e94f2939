// The engine, the pipeline and the device layer end to end on SANE's test
// backend through the SANE bundles, in a private SANE configuration: a
// final scan against scanimage's of the same geometry, and the backend's
// read faults as the engine's errors.

#include <gtest/gtest.h>

#include <cstdio>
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

// The engine started on the test backend's "Color pattern", in colour.
class ColourPattern : public ::testing::Test {
 protected:
  void SetUp() override {
    scan.Start();
    scan.engine->put_ImageType(scan_e2e::kColour);
  }
  const orv_sane_test::SaneConfig config{
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}}};
  EngineScan scan{ORV_BUILD_ROOT};
};

TEST_F(ColourPattern, AFinalScanEqualsScanimagesOfTheSameGeometry) {
  scan.engine->put_FinalResolution(100);
  scan.engine->put_ScannerSelectionRect(kBed);
  ASSERT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
  EXPECT_EQ(scan.LastError(), 0);
  const converter_test::Decoded ours = converter_test::ReadTiff(scan.PathOf("scan.tif"));
  ASSERT_EQ(ours.error, "");
  const std::string reference = scan.PathOf("reference.tif");
  const std::string command =
      "LD_PRELOAD='" ORV_SANE_HOST_PRELOAD
      "' scanimage -d test:0 --mode Color --resolution 100 -l 0 -t 0 -x 200 -y 200 "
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

// A preview ends its scan on the backend too: the final after it finds the
// device free and scans.
TEST_F(ColourPattern, AFinalAfterAPreviewScans) {
  scan.Preview();
  ASSERT_EQ(scan.LastError(), 0);
  scan.engine->put_FinalResolution(100);
  scan.engine->put_ScannerSelectionRect(kBed);
  ASSERT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
  EXPECT_EQ(scan.LastError(), 0);
  EXPECT_EQ(scan.sink.Count("ErrorHandler"), 0);
  const converter_test::Decoded ours = converter_test::ReadTiff(scan.PathOf("scan.tif"));
  ASSERT_EQ(ours.error, "");
  EXPECT_EQ(ours.width, 787u);
  EXPECT_EQ(ours.height, 787u);
}

// The backend's feeder cannot scan a sheet again: its preview is scanned
// at the output resolution for the final, and shown at a preview's size
// (as the flatbed's), not the scan's 2362 x 2362 pixels.
TEST_F(ColourPattern, AFeederPreviewIsShownAtAPreviewsSize) {
  scan.Preview();
  ASSERT_EQ(scan.LastError(), 0);
  ASSERT_GE(scan.sink.header.size(), 40u);
  const std::int32_t flatbed = scan_e2e::Le32(scan.sink.header.data() + 4);
  std::int8_t available = 0;
  scan.engine->get_ADFAvailable(&available);
  ASSERT_EQ(available, 1);
  ASSERT_EQ(scan.engine->put_ADFEnabled(1), S_OK);
  scan.engine->put_FinalResolution(100);
  scan.Preview();
  ASSERT_EQ(scan.LastError(), 0);
  ASSERT_GE(scan.sink.header.size(), 40u);
  const std::int32_t width = scan_e2e::Le32(scan.sink.header.data() + 4);
  const std::int32_t height = std::abs(scan_e2e::Le32(scan.sink.header.data() + 8));
  EXPECT_GT(width, 0);
  EXPECT_LE(width, flatbed);
  EXPECT_LE(height, flatbed);
  // The page saved from what the preview scanned.
  ASSERT_EQ(scan.Save(0, scan.PathOf("page.tif")), S_OK);
  EXPECT_EQ(scan.LastError(), 0);
  const converter_test::Decoded page = converter_test::ReadTiff(scan.PathOf("page.tif"));
  ASSERT_EQ(page.error, "");
  EXPECT_EQ(page.width, 787u);
  EXPECT_EQ(page.height, 787u);
}

// A final with the backend answering `status` to every read: what differs
// from the engine's error `error`, one fault a line, or nothing.
std::string ReadFault(const char* status, std::int32_t error) {
  const orv_sane_test::SaneConfig config(std::map<std::string, std::string>{
      {"test-picture", "\"Color pattern\""}, {"read-status-code", status}});
  EngineScan scan(ORV_BUILD_ROOT);
  std::string faults;
  if (scan.Start() == nullptr) return "no engine\n";
  scan.engine->put_FinalResolution(100);
  scan.engine->put_ScannerSelectionRect(kBed);
  if (scan.Save(0, scan.PathOf("scan.tif")) != S_OK) faults += "the save was refused\n";
  if (scan.LastError() != error) faults += "error " + std::to_string(scan.LastError()) + "\n";
  if (scan.sink.Count("ErrorHandler") != 1) faults += "not one ErrorHandler\n";
  if (std::ifstream(scan.PathOf("scan.tif")).good()) faults += "a file was written\n";
  return faults;
}

// The backend, kept loaded for the process (orv_sane_test_host), reads its
// configuration at its first start alone: each status runs in a process
// of its own (the death test's, started afresh).
TEST(SaneBackend, ReadFaultsOfTheBackendAreTheEnginesErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* status;
    std::int32_t error;
  };
  const Row rows[] = {{"\"SANE_STATUS_JAMMED\"", 12}, {"\"SANE_STATUS_NO_DOCS\"", 27}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    EXPECT_EXIT(
        {
          const std::string faults = ReadFault(row.status, row.error);
          std::fputs(faults.c_str(), stderr);
          std::exit(faults.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
// The backend's feeder holds 10 sheets and tells it is empty only when a
// start finds no sheet: the preview of the stack shows 10 pages, the start
// after the last ends the stack without an error, and the 10 pages are
// saved from what the preview scanned.
TEST_F(ColourPattern, TheFeedersTenSheetsArePreviewedAndSavedAsTenPages) {
  ASSERT_EQ(scan.engine->put_ADFEnabled(1), S_OK);
  scan.engine->put_FinalResolution(100);
  EXPECT_EQ(scan.PreviewStack(), 10);
  EXPECT_EQ(scan.LastError(), 0);
  EXPECT_EQ(scan.sink.Count("ErrorHandler"), 0);
  EXPECT_EQ(scan.CurrentPage(), 1);
  const std::string kScanStarted = "ImageCallback 6 0 0 0";
  EXPECT_EQ(scan.sink.Count(kScanStarted), 10);
  for (int page = 1; page <= 10; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(scan.CurrentPage(), page);
    const std::string file = scan.PathOf("page-" + std::to_string(page) + ".tif");
    EXPECT_EQ(scan.Save(0, file), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    const converter_test::Decoded d = converter_test::ReadTiff(file);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.width, 787u);
    EXPECT_EQ(d.height, 787u);
    scan.engine->NextPageADFMultiPagePreview();
    scan.WhileBusy();
  }
  EXPECT_EQ(scan.sink.Count(kScanStarted), 10);  // no sheet scanned for the saves
  // Once it has told the feeder is empty, the backend loads 10 sheets again:
  // a preview the user starts then scans the first of them, over the whole
  // page the feeder tells.
  scan.Preview();
  EXPECT_EQ(scan.LastError(), 0);
  EXPECT_EQ(scan.sink.Count("ErrorHandler"), 0);
  EXPECT_EQ(scan.sink.Count(kScanStarted), 11);
}
