// The engine, the pipeline and the device layer end to end on SANE's test
// backend through the SANE bundles, in a private SANE configuration: a
// final scan against scanimage's of the same geometry, and the backend's
// read faults as the engine's errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Ttonemap.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaneTestConfig.h"

namespace {

using scan_e2e::EngineScan;

// The backend's whole bed, 200 x 200 mm, in 1/300 inch.
const tagRECT kBed{0, 0, 2362, 2362};

// The engine started in colour on the test backend showing `picture`.
struct BackendScan {
  explicit BackendScan(const std::string& picture)
      : config(std::map<std::string, std::string>{{"test-picture", "\"" + picture + "\""}}) {
    scan.Start();
    scan.engine->put_ImageType(scan_e2e::kColour);
  }
  const orv_sane_test::SaneConfig config;  // before the engine: its environment
  EngineScan scan{ORV_BUILD_ROOT};
};

// The backend's "Color pattern".
class ColourPattern : public ::testing::Test {
 protected:
  BackendScan backend{"Color pattern"};
  EngineScan& scan = backend.scan;
};

// The samples of our scan that differ from scanimage's `theirs` cut at
// (column, line), by more than `tolerance`: each of ours is the sample of
// theirs at its place in the cut (the bundle decodes SANE's sRGB samples,
// the default output curve encodes them again), and white where theirs has
// none. The first few are reported.
std::size_t Differences(const converter_test::Decoded& ours, const converter_test::Decoded& theirs,
                        unsigned column, unsigned line, int tolerance) {
  EXPECT_EQ(ours.channels, theirs.channels);
  const unsigned channels = ours.channels;
  std::size_t wrong = 0;
  for (unsigned y = 0; y < ours.height; ++y) {
    for (unsigned x = 0; x < ours.width; ++x) {
      for (unsigned c = 0; c < channels; ++c) {
        const unsigned sample = ours.samples[(std::size_t{y} * ours.width + x) * channels + c];
        const unsigned got = ours.bits == 16 ? sample >> 8 : sample;
        const unsigned tx = x + column, ty = y + line;
        const unsigned want =
            tx < theirs.width && ty < theirs.height
                ? unsigned(theirs.samples[(std::size_t{ty} * theirs.width + tx) * channels + c]) >>
                      (theirs.bits == 16 ? 8 : 0)
                : 255u;
        if (std::abs(int(got) - int(want)) > tolerance && wrong++ < 5)
          ADD_FAILURE() << "line " << y << " pixel " << x << " sample " << c << ": " << got
                        << ", scanimage " << want;
      }
    }
  }
  return wrong;
}

// scanimage -d test:0 of `area` (mm: left, top, width, length) at
// `resolution` in `mode` with `depth` bits a sample, as TIFF.
converter_test::Decoded Scanimage(const EngineScan& scan, const std::string& mode, int resolution,
                                  const int (&area)[4], int depth = 8) {
  const std::string reference = scan.PathOf("reference.tif");
  const std::string command = "LD_PRELOAD='" ORV_SANE_HOST_PRELOAD "' scanimage -d test:0 --mode " +
                              mode + " --depth " + std::to_string(depth) + " --resolution " +
                              std::to_string(resolution) + " -l " + std::to_string(area[0]) +
                              " -t " + std::to_string(area[1]) + " -x " + std::to_string(area[2]) +
                              " -y " + std::to_string(area[3]) + " --format=tiff > '" + reference +
                              "'";
  if (std::system(command.c_str()) != 0) {
    converter_test::Decoded failed;
    failed.error = "scanimage failed";
    return failed;
  }
  return converter_test::ReadTiff(reference);
}

// The whole bed: its 2362 (1/300 inch) at 100 dpi are 788 pixels and lines,
// rounded up; the backend's 200 mm are 787, so that the page's last pixel
// and line, mostly beyond the bed, are white.
constexpr unsigned kBedPixels = 788;
// A feeder's page saved at 100 dpi from a 300 dpi preview of the stack
// (2362 pixels), which the engine reduces: 787.
constexpr unsigned kBedFromPreview = 787;

// A final of the whole bed, in colour and in grey, of 8 bits a sample or,
// with deep pixels, of 16 (compared by their high byte).
struct BedRow {
  const char* name;
  std::int32_t imageType;
  const char* mode;  // scanimage's
  unsigned channels;
  bool deep;
};

void PrintTo(const BedRow& row, std::ostream* out) { *out << row.name; }

class WholeBed : public ::testing::TestWithParam<BedRow> {
 protected:
  BackendScan backend{"Color pattern"};
  EngineScan& scan = backend.scan;
};

// Each is scanimage's of the same geometry in the same mode: a grey final
// is the device's grey scan, not the luminance of its colour (the
// backend's grey "Color pattern" is a picture of its own).
// The backend's profile fixes the scanner's gamma: the bundle encodes its
// samples under the sRGB curve sent, the decompression stage takes them
// back to linear light, and the default tone road (gamma 2.2, the sRGB
// curve) gives SANE's samples again.
TEST_P(WholeBed, AFinalEqualsScanimagesOfTheSameGeometryAndMode) {
  if (GetParam().deep) scan.engine->put_DeepPixelEnabled(1);
  scan.engine->put_ImageType(GetParam().imageType);
  scan.engine->put_FinalResolution(100);
  scan.engine->put_ScannerSelectionRect(kBed);
  scan_e2e::NeutralRoad(scan.engine, scan_e2e::RoadGamma::kDefault);
  ASSERT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
  EXPECT_EQ(scan.LastError(), 0);
  const converter_test::Decoded ours = converter_test::ReadTiff(scan.PathOf("scan.tif"));
  ASSERT_EQ(ours.error, "");
  const converter_test::Decoded theirs =
      Scanimage(scan, GetParam().mode, 100, {0, 0, 200, 200}, GetParam().deep ? 16 : 8);
  ASSERT_EQ(theirs.error, "");
  ASSERT_EQ(ours.width, kBedPixels);
  ASSERT_EQ(ours.height, kBedPixels);
  ASSERT_EQ(theirs.width, 787u);
  ASSERT_EQ(theirs.height, 787u);
  ASSERT_EQ(ours.channels, GetParam().channels);
  ASSERT_EQ(ours.bits, GetParam().deep ? 16u : 8u);
  EXPECT_EQ(Differences(ours, theirs, 0, 0, 2), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeBed,
                         ::testing::Values(BedRow{"Colour", scan_e2e::kColour, "Color", 3, false},
                                           BedRow{"Grey", scan_e2e::kGrey, "Gray", 1, false},
                                           BedRow{"DeepColour", scan_e2e::kColour, "Color", 3,
                                                  true},
                                           BedRow{"DeepGrey", scan_e2e::kGrey, "Gray", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Line art of the whole bed at the five presets' thresholds (1: 39424 …
// 5: 20114), thresholded in software: each lower threshold whitens more of
// the pattern, so the white pixels fall strictly from preset 5 to preset 1.
TEST_F(ColourPattern, LineArtWhitensLessFromPresetFiveToPresetOne) {
  const std::int32_t presets[] = {20114, 23467, 28160, 33792, 39424};
  std::vector<std::size_t> whites;
  scan.Preview();
  scan.engine->put_ImageType(scan_e2e::kLineArt);
  scan.engine->put_FinalResolution(100);
  scan.engine->put_ScannerSelectionRect(kBed);
  scan_e2e::NeutralRoad(scan.engine, scan_e2e::RoadGamma::kDefault);
  // The analysis pass the new type asks for runs first (its automatic
  // threshold would replace the one put).
  scan.WhileBusy();
  for (const std::int32_t threshold : presets) {
    SCOPED_TRACE(threshold);
    scan.engine->put_BlackWhiteThreshold(threshold);
    ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    const std::vector<std::uint8_t> raw =
        orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
    ASSERT_GE(raw.size(), 20u);
    ASSERT_EQ(raw[6], 1);
    const std::int32_t width = scan_e2e::Le32(raw.data() + 12);
    const std::int32_t rows = scan_e2e::Le32(raw.data() + 16);
    const std::size_t stride = ((std::size_t(width) + 7) / 8 + 3) / 4 * 4;
    ASSERT_EQ(raw.size(), 20 + std::size_t(rows) * stride);
    std::size_t white = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
      for (std::int32_t c = 0; c < width; ++c)
        white += raw[20 + std::size_t(r) * stride + std::size_t(c / 8)] >> (7 - c % 8) & 1;
    }
    whites.push_back(white);
  }
  for (std::size_t k = 1; k < whites.size(); ++k)
    EXPECT_LT(whites[k], whites[k - 1]) << "preset " << 5 - k << " against " << 6 - k;
}

// The backend's "Grid", black and white squares of 10 mm counted from the
// corner of the area it scans.
class GridPattern : public ::testing::TestWithParam<int> {
 protected:
  BackendScan backend{"Grid"};
  EngineScan& scan = backend.scan;
};

// A selection of one inch square from (1, 1) inch: the backend's area is
// whole millimetres, so the bundle asks millimetres that cover it (from 25)
// and cuts from what comes the selection's own pixels, which begin at the
// pixel of the covering scan nearest 0.4 mm in, never resampling. The
// reference is scanimage's scan from the same corner, larger on every
// side (the backend's picture counts from the corner).
TEST_P(GridPattern, ASubAreaIsCutFromTheCoveringScanPixelForPixel) {
  const int resolution = GetParam();
  scan.engine->put_FinalResolution(resolution);
  scan.engine->put_ScannerSelectionRect(tagRECT{300, 300, 600, 600});
  ASSERT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
  EXPECT_EQ(scan.LastError(), 0);
  const converter_test::Decoded ours = converter_test::ReadTiff(scan.PathOf("scan.tif"));
  ASSERT_EQ(ours.error, "");
  const converter_test::Decoded theirs = Scanimage(scan, "Color", resolution, {25, 25, 30, 30});
  ASSERT_EQ(theirs.error, "");
  ASSERT_EQ(ours.channels, 3u);
  // The engine's size of the selection: one inch, or the pixels of an
  // inch and 1/300 where it asks that much (rounded up).
  const unsigned most = unsigned((301 * resolution + 299) / 300);
  ASSERT_GE(ours.width, unsigned(resolution));
  ASSERT_LE(ours.width, most);
  ASSERT_GE(ours.height, unsigned(resolution));
  ASSERT_LE(ours.height, most);
  const unsigned offset = unsigned(std::lround(0.4 / 25.4 * resolution));
  ASSERT_GE(theirs.width, ours.width + offset);
  ASSERT_GE(theirs.height, ours.height + offset);
  EXPECT_EQ(Differences(ours, theirs, offset, offset, 0), 0u);
  std::size_t grey = 0;
  for (unsigned sample : ours.samples) grey += sample != 0 && sample != 255;
  EXPECT_EQ(grey, 0u);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, GridPattern, ::testing::Values(75, 300, 600));

// Image finding on the backend's picture: an automatic-crop preview with
// multi-photo (no zoning engine linked) finds one region, inside the bed.
TEST_F(ColourPattern, AnAutoCropPreviewFindsOneRegionInsideTheBed) {
  scan.engine->put_AutoCropEnabled(1);
  scan.engine->put_MultiPhotoEnabled(1);
  scan.Preview();
  ASSERT_EQ(scan.LastError(), 0);
  std::int32_t count = 0;
  tagRECT* rects = nullptr;
  ASSERT_EQ(scan.engine->GetAllPhotos(&count, &rects), S_OK);
  DisposePtr(reinterpret_cast<Ptr>(rects));
  ASSERT_EQ(count, 1);
  scan.engine->put_CurrentPhoto(0);
  scan.WhileBusy();
  tagRECT r{};
  scan.engine->get_ScannerSelectionRect(&r);
  EXPECT_GE(r.left, kBed.left);
  EXPECT_GE(r.top, kBed.top);
  EXPECT_LE(r.right, kBed.right);
  EXPECT_LE(r.bottom, kBed.bottom);
  EXPECT_GT(r.right - r.left, 0);
  EXPECT_GT(r.bottom - r.top, 0);
}

// Colour finals of the whole bed at 100 dpi on the default tone road: the
// inverted one is the plain one's complement, sample for sample; at
// saturation 0 the pattern's colours turn grey. The colour matrix mixes
// channels by their differences from values floored at 255 (16 bits,
// linear), so a channel below the floor (the pattern's primaries have two
// at 0) leaves its mix up to 255 / 65535 apart: about a code of the sRGB
// curve where the grey reaches 100. Pixels with a sample of 200 or more are
// looked at: a third of that light is at least 120.
TEST_F(ColourPattern, AnInvertedFinalIsTheComplementAndSaturationZeroIsGrey) {
  constexpr std::uint32_t kBright = 200;
  auto final = [this](const char* name) {
    scan.engine->put_FinalResolution(100);
    scan.engine->put_ScannerSelectionRect(kBed);
    EXPECT_EQ(scan.Save(0, scan.PathOf(name)), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    return converter_test::ReadTiff(scan.PathOf(name));
  };
  scan_e2e::NeutralRoad(scan.engine, scan_e2e::RoadGamma::kDefault);
  const converter_test::Decoded plain = final("plain.tif");
  scan.engine->put_InvertColors(1);
  const converter_test::Decoded inverted = final("inverted.tif");
  scan.engine->put_InvertColors(0);
  scan.engine->put_Saturation(0.0);
  const converter_test::Decoded grey = final("grey.tif");
  for (const converter_test::Decoded* image : {&plain, &inverted, &grey}) {
    ASSERT_EQ(image->error, "");
    ASSERT_EQ(image->channels, 3u);
    ASSERT_EQ(image->samples.size(), plain.samples.size());
  }
  std::size_t notComplement = 0, notGrey = 0, colourful = 0;
  for (std::size_t i = 0; i < plain.samples.size(); ++i) {
    notComplement += inverted.samples[i] != 255 - plain.samples[i] ? 1 : 0;
  }
  for (std::size_t i = 0; i + 2 < grey.samples.size(); i += 3) {
    const auto* g = &grey.samples[i];
    const auto* p = &plain.samples[i];
    if (std::max({p[0], p[1], p[2]}) < kBright) continue;
    const std::uint32_t spread = std::max({g[0], g[1], g[2]}) - std::min({g[0], g[1], g[2]});
    notGrey += spread > 2 ? 1 : 0;
    colourful += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 50 ? 1 : 0;
  }
  EXPECT_EQ(notComplement, 0u);
  EXPECT_EQ(notGrey, 0u);
  EXPECT_GT(colourful, plain.samples.size() / 30);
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
  EXPECT_EQ(ours.width, kBedPixels);
  EXPECT_EQ(ours.height, kBedPixels);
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
  EXPECT_EQ(page.width, kBedPixels);
  EXPECT_EQ(page.height, kBedPixels);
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
    EXPECT_EQ(d.width, kBedFromPreview);
    EXPECT_EQ(d.height, kBedFromPreview);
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
