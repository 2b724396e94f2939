// The engine, the pipeline and the device layer end to end on the
// simulated scanner (its gamma off), driven as the user interface drives
// them.

#include <gtest/gtest.h>

#include <numeric>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/FileBytes.h"

namespace {

using scan_e2e::EngineScan;
using scan_e2e::Le32;

// The position of the first call that starts with `prefix` (calls.size()
// when none does), from `from` on.
std::size_t Find(const std::vector<std::string>& calls, const std::string& prefix,
                 std::size_t from = 0) {
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].rfind(prefix, 0) == 0) return i;
  }
  return calls.size();
}

std::size_t FindLast(const std::vector<std::string>& calls, const std::string& prefix) {
  for (std::size_t i = calls.size(); i > 0; --i) {
    if (calls[i - 1].rfind(prefix, 0) == 0) return i - 1;
  }
  return calls.size();
}

TEST(SimulatedScanner, APreviewReachesTheSinkAsHeaderBandsEndAndProgress) {
  struct Row {
    const char* name;
    std::int32_t type;
    int bits;
    std::uint32_t paletteEntries;
  };
  const Row rows[] = {{"colour", scan_e2e::kColour, 24, 0},
                      {"grey", scan_e2e::kGrey, 8, 256},
                      {"line art", scan_e2e::kLineArt, 4, 16}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineScan scan(ORV_SIM_ROOT);
    scan.Start();
    scan.engine->put_ImageType(row.type);
    scan.Preview();
    EXPECT_EQ(scan.LastError(), 0);
    const auto& calls = scan.sink.calls;
    const std::size_t created = Find(calls, "ImageCallback 1 ");
    ASSERT_LT(created, calls.size());
    const std::vector<std::uint8_t>& h = scan.sink.header;
    ASSERT_GE(h.size(), 40u);
    EXPECT_EQ(Le32(h.data()), 40);
    const std::int32_t width = Le32(h.data() + 4);
    const std::int32_t height = std::abs(Le32(h.data() + 8));
    const int bits = h[14] | h[15] << 8;
    EXPECT_EQ(bits, row.bits);
    std::uint32_t used = std::uint32_t(Le32(h.data() + 32));
    if (used == 0 && bits <= 8) used = 1u << bits;
    EXPECT_EQ(used, row.paletteEntries);
    EXPECT_EQ(h.size(), 40 + 4 * used);
    std::printf("%s: %d x %d, %d bits, header %zu, bands %lld\n", row.name, width, height, bits,
                h.size(), static_cast<long long>(scan.sink.bandBytes));
    const std::int64_t stride = (std::int64_t(width) * bits / 8 + 3) / 4 * 4;
    EXPECT_EQ(scan.sink.bandBytes, stride * height);
    // Bands after the picture, one end after the last band, progress.
    const std::size_t firstBand = Find(calls, "ImageCallback 2 ", created);
    const std::size_t lastBand = FindLast(calls, "ImageCallback 2 ");
    const std::size_t done = Find(calls, "ImageCallback 3 ");
    EXPECT_LT(firstBand, calls.size());
    EXPECT_LT(lastBand, done);
    EXPECT_EQ(scan.sink.Count("ImageCallback 3 0 0 0"), 1);
    EXPECT_LT(Find(calls, "ImageCallback 10 "), calls.size());
  }
}

// The simulator's coordinate code (8 bits) of bed pixel (x, y) at the
// scan's resolution.
std::uint8_t Code(std::int64_t x, std::int64_t y, int channel) {
  if (channel == 0) return std::uint8_t(x % 256);
  if (channel == 1) return std::uint8_t(y % 256);
  return std::uint8_t(16 * (x / 256 % 16) + y / 256 % 16);
}

// A journal line's value of `key` ("left=30" gives 30), -1 without it.
long Field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(" " + key + "=");
  return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 2));
}

// Colour at 200 dpi from a 2 x 3 inch selection at (0.1, 0.2) inch.
class FinalScan : public ::testing::Test {
 protected:
  void SetUp() override {
    scan.Script("<key>image</key><dict><key>kind</key><string>coordinates</string></dict>");
    scan.Start();
    scan.Preview();
    scan.engine->put_ImageType(scan_e2e::kColour);
    scan.engine->put_FinalResolution(200);
    scan.engine->put_ScannerSelectionRect(tagRECT{30, 60, 630, 960});
    scan_e2e::NeutralRoad(scan.engine);
  }
  EngineScan scan{ORV_SIM_ROOT};
};

TEST_F(FinalScan, TheRawFileHoldsTheBedPointsOfTheSelection) {
  ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
  EXPECT_EQ(scan.LastError(), 0);
  // The final's parameters cover the selection at the resolution asked.
  const auto set = scan.Journal("scanner.setParameters");
  ASSERT_EQ(set.size(), 2u);
  const std::string& final = set.back();
  EXPECT_EQ(Field(final, "left"), 30);
  EXPECT_EQ(Field(final, "top"), 60);
  EXPECT_GE(Field(final, "width"), 600);
  EXPECT_LE(Field(final, "width"), 603);
  EXPECT_GE(Field(final, "length"), 900);
  EXPECT_LE(Field(final, "length"), 903);
  EXPECT_EQ(Field(final, "xres"), 200);
  EXPECT_EQ(Field(final, "yres"), 200);
  const std::vector<std::uint8_t> raw =
      orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
  ASSERT_GE(raw.size(), 20u);
  const std::int32_t width = Le32(raw.data() + 12), rows = Le32(raw.data() + 16);
  EXPECT_EQ(raw[4], 3);  // samples
  EXPECT_EQ(raw[6], 8);  // bits
  EXPECT_EQ(width, Field(final, "bpl") / 3);
  EXPECT_EQ(rows, Field(final, "lines"));
  const std::size_t rowBytes = std::size_t(width) * 3;
  ASSERT_EQ(raw.size(), 20 + std::size_t(rows) * rowBytes);
  const std::int64_t x0 = 30 * 200 / 300, y0 = 60 * 200 / 300;
  int wrong = 0;
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < width; ++c) {
      for (int k = 0; k < 3; ++k) {
        const std::uint8_t got = raw[20 + std::size_t(r) * rowBytes + std::size_t(c) * 3 + k];
        if (got != Code(x0 + c, y0 + r, k) && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << c << "," << r << " channel " << k << ": " << int(got);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(FinalScan, TiffPngAndJpegDecodeToTheRawFilesPixels) {
  ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
  const std::vector<std::uint8_t> raw =
      orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
  ASSERT_GE(raw.size(), 20u);
  const std::uint32_t width = std::uint32_t(Le32(raw.data() + 12));
  const std::uint32_t rows = std::uint32_t(Le32(raw.data() + 16));
  struct Row {
    const char* name;
    std::int32_t type;
    converter_test::Decoded (*read)(const std::string&);
    double minPsnr;  // 0: equal
  };
  const Row rowsOfTypes[] = {{"scan.tif", 0, converter_test::ReadTiff, 0},
                             {"scan.png", 8, converter_test::ReadPng, 0},
                             {"scan.jpg", 4, converter_test::ReadJpeg, 35}};
  // The coordinate code's wrapping ramps are sharp edges: the JPEG at a
  // photo's quality.
  scan.engine->put_JPEGCompressionQuality(95);
  for (const Row& row : rowsOfTypes) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(scan.Save(row.type, scan.PathOf(row.name)), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    const converter_test::Decoded d = row.read(scan.PathOf(row.name));
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.width, width);
    ASSERT_EQ(d.height, rows);
    ASSERT_EQ(d.channels, 3u);
    ASSERT_EQ(d.bits, 8u);
    double squares = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < d.samples.size(); ++i) {
      const double e = double(d.samples[i]) - double(raw[20 + i]);
      squares += e * e;
      differing += e != 0 ? 1 : 0;
    }
    if (row.minPsnr == 0) {
      EXPECT_EQ(differing, 0u);
    } else {
      const double mse = squares / double(d.samples.size());
      const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
      EXPECT_GE(psnr, row.minPsnr);
    }
  }
}

// The geometry of a final: the device is asked the selection itself, the
// image has round(width x R / 300) by round(height x R / 300) pixels at the
// resolution R asked (a device at R that delivers one more keeps it: its
// rounding, not a scale), and its pixel (c, r) is the bed at the centre of that
// pixel, (left + (c + 1/2) x 300 / R, top + (r + 1/2) x 300 / R). The model
// class scans at a resolution of its ladder (D: 100 for 75 dpi, 200 for
// 150, 1200 for 1000); the scan's pixel k, centred at (k + 1/2) x 300 / D
// from the selection's edge, holds the simulator's code of the bed pixel
// at D that holds that centre. Where D is R the image is the scan, pixel
// for pixel (it is not resampled); elsewhere each pixel is the scan
// between the two scan pixels nearest its centre.
TEST(SimulatedScanner, EveryPixelOfAFinalIsTheBedAtItsCentre) {
  struct Row {
    const char* name;
    tagRECT select;  // left, top, right, bottom in 1/300 inch
    std::int32_t resolution;
    std::int32_t device;  // the resolution the model class scans at
    std::int32_t width, height;
  };
  const Row rows[] = {
      {"3 x 3 inches at 150 dpi", {300, 600, 1200, 1500}, 150, 200, 450, 450},
      {"3 x 3 inches at 200 dpi", {300, 600, 1200, 1500}, 200, 200, 600, 600},
      {"A4 at 600 dpi", {0, 0, 2480, 3508}, 600, 600, 4960, 7016},
      {"601 x 901 units at 200 dpi", {99, 99, 700, 1000}, 200, 200, 401, 601},
      {"601 x 901 units at 75 dpi", {33, 66, 634, 967}, 75, 100, 150, 225},
      {"2 x 3 inches at 300 dpi", {30, 60, 630, 960}, 300, 300, 600, 900},
      {"1 x 0.5 inch at 1000 dpi", {300, 300, 600, 450}, 1000, 1200, 1000, 500},
      {"off the 200 dpi grid at 200 dpi", {1, 2, 902, 903}, 200, 200, 601, 601},
      {"902 units at 200 dpi: the device's 602", {1, 2, 903, 904}, 200, 200, 602, 602},
      {"off the 200 dpi grid at 150 dpi", {1, 2, 903, 904}, 150, 200, 451, 451},
  };
  for (const bool preview : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (preview ? ", after a preview" : ""));
      EngineScan scan(ORV_SIM_ROOT);
      scan.Script("<key>image</key><dict><key>kind</key><string>coordinates</string></dict>");
      scan.Start();
      if (preview) scan.Preview();
      scan.engine->put_ImageType(scan_e2e::kColour);
      scan.engine->put_FinalResolution(row.resolution);
      scan.engine->put_ScannerSelectionRect(row.select);
      scan_e2e::NeutralRoad(scan.engine);
      ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
      EXPECT_EQ(scan.LastError(), 0);
      const auto set = scan.Journal("scanner.setParameters");
      ASSERT_EQ(set.size(), preview ? 2u : 1u);
      const std::string& final = set.back();
      EXPECT_EQ(Field(final, "left"), row.select.left);
      EXPECT_EQ(Field(final, "top"), row.select.top);
      EXPECT_EQ(Field(final, "width"), row.select.right - row.select.left);
      EXPECT_EQ(Field(final, "length"), row.select.bottom - row.select.top);
      ASSERT_EQ(Field(final, "xres"), row.device);
      ASSERT_EQ(Field(final, "yres"), row.device);
      const std::vector<std::uint8_t> raw =
          orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
      ASSERT_GE(raw.size(), 20u);
      const std::int32_t width = Le32(raw.data() + 12), rows = Le32(raw.data() + 16);
      EXPECT_EQ(raw[4], 3);
      ASSERT_EQ(width, row.width);
      ASSERT_EQ(rows, row.height);
      const std::size_t rowBytes = std::size_t(width) * 3;
      ASSERT_EQ(raw.size(), 20 + std::size_t(rows) * rowBytes);
      const bool resampled = row.device != row.resolution;
      // Not resampled: the scan is the image, as wide and as long.
      if (!resampled) {
        EXPECT_EQ(Field(final, "bpl"), 3 * width);
        EXPECT_EQ(Field(final, "lines"), rows);
      }
      const double step = double(row.device) / row.resolution;  // scan pixels a pixel
      // The bed pixels at D that hold the centres of the scan's first pixel
      // and line.
      const std::int64_t x0 = (std::int64_t(row.select.left) * row.device + 150) / 300;
      const std::int64_t y0 = (std::int64_t(row.select.top) * row.device + 150) / 300;
      // The scan pixels whose centres hold the pixel's centre: the first of
      // them, or -1 where the two codes straddle a wrap of the 8-bit code
      // and the mix of them decodes to nothing.
      auto nearest = [&](std::int64_t origin, std::int32_t i) -> std::int64_t {
        const double at = (i + 0.5) * step - 0.5;
        const std::int64_t k = origin + std::int64_t(std::floor(std::max(at, 0.0)));
        return (k % 256 == 255 && at != std::floor(at)) ? -1 : k;
      };
      int wrong = 0;
      for (std::int32_t r = 0; r < rows; ++r) {
        const std::int64_t y = resampled ? nearest(y0, r) : y0 + r;
        if (y < 0) continue;
        for (std::int32_t c = 0; c < width; ++c) {
          const std::int64_t x = resampled ? nearest(x0, c) : x0 + c;
          if (x < 0) continue;
          const std::uint8_t* p = &raw[20 + std::size_t(r) * rowBytes + std::size_t(c) * 3];
          // The code decodes to the bed pixel modulo 4096 along each axis.
          const std::int64_t gotX = (p[2] >> 4) * 256 + p[0], gotY = (p[2] & 15) * 256 + p[1];
          const std::int64_t dx = (gotX - x % 4096 + 4096) % 4096;
          const std::int64_t dy = (gotY - y % 4096 + 4096) % 4096;
          const bool good = resampled ? dx <= 1 && dy <= 1 : dx == 0 && dy == 0;
          if (!good && wrong++ < 5) {
            ADD_FAILURE() << "pixel " << c << "," << r << " holds bed pixel " << gotX << "," << gotY
                          << " (modulo 4096), not " << x << "," << y
                          << (resampled ? " or the next" : "");
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Grey of an 8-bit colour as the pipeline makes it (16-bit, before its high
// byte is taken).
std::uint16_t Grey16Of(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const float r = float(red << 8), g = float(green << 8), b = float(blue << 8);
  return std::uint16_t(double(0.3f * r) + double(0.59f * g) + double(0.11f * b) + 0.5);
}

// Grey of the simulator's colour at a bed point as the pipeline makes it:
// the luminance (0.3, 0.59, 0.11) of the 16-bit samples, rounded; the grey
// final keeps its high byte, line art is white where it lies strictly above
// the threshold.
std::uint16_t Grey16(std::int64_t x, std::int64_t y) {
  return Grey16Of(Code(x, y, 0), Code(x, y, 1), Code(x, y, 2));
}
std::uint8_t Grey(std::int64_t x, std::int64_t y) { return std::uint8_t(Grey16(x, y) >> 8); }
constexpr std::uint16_t kDefaultThreshold = 28160;

// Grey (8-bit) and line art (1-bit, most significant first, 1 white) from
// the colour the scanner delivers: the raw file's every pixel the grey of
// its bed point, or white exactly where that grey is above the default
// threshold, and the TIFF the same pixels. Line art with the
// black-and-white scan channel 2 (the grey channel put, red) is white
// exactly where the bed point's red, as 16 bits, is above it instead.
TEST(SimulatedScanner, GreyAndLineArtFinalsHoldTheGreyOfEachBedPoint) {
  struct Row {
    const char* name;
    std::int32_t type;
    std::int32_t bwChannel;  // 0: none put
  };
  const Row table[] = {{"grey", scan_e2e::kGrey, 0},
                       {"line art", scan_e2e::kLineArt, 0},
                       {"line art of the red channel", scan_e2e::kLineArt, 2}};
  for (const auto& [name, type, bwChannel] : table) {
    SCOPED_TRACE(name);
    EngineScan scan(ORV_SIM_ROOT);
    scan.Script("<key>image</key><dict><key>kind</key><string>coordinates</string></dict>");
    scan.Start();
    scan.Preview();
    scan.engine->put_ImageType(type);
    scan.engine->put_FinalResolution(200);
    scan.engine->put_ScannerSelectionRect(tagRECT{30, 60, 630, 960});
    scan_e2e::NeutralRoad(scan.engine);
    if (bwChannel != 0) scan.engine->put_BlackWhiteScanChannel(bwChannel);
    // Line art: the analysis pass the new type asks for runs first (its
    // automatic threshold would replace the one put); then the default.
    if (type == scan_e2e::kLineArt) {
      scan.WhileBusy();
      scan.engine->put_BlackWhiteThreshold(kDefaultThreshold);
    }
    ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    const std::vector<std::uint8_t> raw =
        orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
    ASSERT_GE(raw.size(), 20u);
    const bool lineArt = type == scan_e2e::kLineArt;
    EXPECT_EQ(raw[2], lineArt ? 16 : 2);  // line art or grey
    EXPECT_EQ(raw[4], 1);                 // samples
    EXPECT_EQ(raw[6], lineArt ? 1 : 8);   // bits
    const std::int32_t width = Le32(raw.data() + 12), rows = Le32(raw.data() + 16);
    const auto set = scan.Journal("scanner.setParameters");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(width, Field(set.back(), "bpl") / 3);
    EXPECT_EQ(rows, Field(set.back(), "lines"));
    // Rows as the line buffer holds them: padded to 4 bytes.
    const std::size_t rowBytes = lineArt ? (std::size_t(width) + 7) / 8 : std::size_t(width);
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    // The pixel at column c of a row.
    const auto at = [&](const std::uint8_t* row, std::int32_t c) -> std::uint8_t {
      return lineArt ? (row[c / 8] >> (7 - c % 8)) & 1 : row[c];
    };
    ASSERT_EQ(raw.size(), 20 + std::size_t(rows) * stride);
    const std::int64_t x0 = 30 * 200 / 300, y0 = 60 * 200 / 300;
    // Line art: white where the 16 bits the threshold reads are above it.
    const auto white = [&](std::int64_t x, std::int64_t y) -> std::uint8_t {
      const std::uint16_t read = bwChannel == 2 ? std::uint16_t(Code(x, y, 0) << 8) : Grey16(x, y);
      return read > kDefaultThreshold;
    };
    int wrong = 0, byLuminance = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
      for (std::int32_t c = 0; c < width; ++c) {
        const std::uint8_t got = at(raw.data() + 20 + std::size_t(r) * stride, c);
        const std::uint8_t want = lineArt ? white(x0 + c, y0 + r) : Grey(x0 + c, y0 + r);
        byLuminance += lineArt && want != (Grey16(x0 + c, y0 + r) > kDefaultThreshold) ? 1 : 0;
        if (got != want && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << c << "," << r << ": " << int(got) << ", not " << int(want);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // The red channel and the luminance disagree on many of the bed's pixels.
    if (bwChannel == 2) {
      EXPECT_GT(byLuminance, 1000);
    }
    // The default threshold again: an analysis pass after the first save
    // may have put its automatic one.
    if (type == scan_e2e::kLineArt) scan.engine->put_BlackWhiteThreshold(kDefaultThreshold);
    ASSERT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    const converter_test::Decoded d = converter_test::ReadTiff(scan.PathOf("scan.tif"));
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.channels, 1u);
    EXPECT_EQ(d.bits, lineArt ? 1u : 8u);
    ASSERT_EQ(d.width, std::uint32_t(width));
    ASSERT_EQ(d.height, std::uint32_t(rows));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < d.samples.size(); ++i) {
      const std::int64_t c = std::int64_t(i % std::size_t(width)),
                         r = std::int64_t(i / std::size_t(width));
      differing += lineArt ? d.samples[i] != white(x0 + c, y0 + r)
                           : d.samples[i] != raw[20 + std::size_t(r) * stride + std::size_t(c)];
    }
    EXPECT_EQ(differing, 0u);
  }
}

// Line art of the ramp at the five presets' thresholds: thresholded in
// software from the 8-bit colour the simulator is still asked for, white
// exactly where the 16-bit grey is above the threshold.

TEST(SimulatedScanner, LineArtOfTheRampIsWhiteAboveEachPresetsThreshold) {
  for (const std::int32_t threshold : {39424, 33792, 28160, 23467, 20114}) {
    SCOPED_TRACE(threshold);
    EngineScan scan(ORV_SIM_ROOT);
    scan.Start();
    scan.Preview();
    scan.engine->put_ImageType(scan_e2e::kLineArt);
    scan.engine->put_FinalResolution(100);
    scan.engine->put_ScannerSelectionRect(tagRECT{30, 60, 930, 960});
    scan_e2e::NeutralRoad(scan.engine);
    // The analysis pass the new type asks for runs first (its automatic
    // threshold would replace the one put).
    scan.WhileBusy();
    scan.engine->put_BlackWhiteThreshold(threshold);
    ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    const auto set = scan.Journal("scanner.setParameters");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(Field(set.back(), "mode"), Field(set.front(), "mode"));  // colour
    EXPECT_EQ(Field(set.back(), "bits"), 8);
    const std::vector<std::uint8_t> raw =
        orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
    ASSERT_GE(raw.size(), 20u);
    EXPECT_EQ(raw[6], 1);
    const std::int32_t width = Le32(raw.data() + 12), rows = Le32(raw.data() + 16);
    const std::size_t stride = ((std::size_t(width) + 7) / 8 + 3) / 4 * 4;
    ASSERT_EQ(raw.size(), 20 + std::size_t(rows) * stride);
    const std::int64_t x0 = 30 * 100 / 300, y0 = 60 * 100 / 300;
    int wrong = 0, white = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
      for (std::int32_t c = 0; c < width; ++c) {
        const int got = raw[20 + std::size_t(r) * stride + std::size_t(c / 8)] >> (7 - c % 8) & 1;
        const std::int64_t x = (x0 + c) % 256, y = (y0 + r) % 256;
        const int want =
            Grey16Of(std::uint8_t(x), std::uint8_t(y), std::uint8_t(255 - x)) > threshold;
        white += got;
        if (got != want && wrong++ < 5) ADD_FAILURE() << "pixel " << c << "," << r;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(white, 0);
    EXPECT_LT(white, width * rows);
  }
}

// After a colour preview the exposure tool's histograms count every pixel
// of it.
TEST(SimulatedScanner, APreviewsHistogramsSumToItsPixels) {
  EngineScan scan(ORV_SIM_ROOT);
  scan.Start();
  scan.engine->put_ImageType(scan_e2e::kColour);
  scan.Preview();
  EXPECT_EQ(scan.LastError(), 0);
  std::vector<std::int32_t> red(4096), green(4096), blue(4096);
  ASSERT_EQ(scan.engine->HistogramData(red.data(), green.data(), blue.data()), S_OK);
  std::int32_t count = 0;
  scan.engine->get_autoExposeHistoPixCount(&count);
  const auto sum = [](const std::vector<std::int32_t>& bins) {
    return std::accumulate(bins.begin(), bins.end(), std::int64_t(0));
  };
  EXPECT_GT(count, 1);
  EXPECT_EQ(sum(red), count);
  EXPECT_EQ(sum(green), count);
  EXPECT_EQ(sum(blue), count);
}

// The script of a fault: the nth call of the operation fails with the TERR.
std::string Fault(const std::string& operation, long call, int terr) {
  return "<key>faults</key><array><dict><key>operation</key><string>" + operation +
         "</string><key>call</key><integer>" + std::to_string(call) +
         "</integer><key>terr</key><integer>" + std::to_string(terr) + "</integer></dict></array>";
}

// Whether every session the journal opened was closed, and none holds a
// lock at its last call.
void ExpectClosedAndUnlocked(const std::vector<std::string>& journal) {
  std::map<long, std::string> last;
  std::map<long, bool> opened, closed;
  for (const std::string& line : journal) {
    if (line.rfind("scanner.", 0) != 0 && line.rfind("convolution.", 0) != 0) continue;
    const long session = Field(line, "s");
    if (session <= 0) continue;
    last[session] = line;
    if (line.rfind("scanner.open ", 0) == 0 && line.find("-> 0 ") != std::string::npos) {
      opened[session] = true;
    }
    if (line.rfind("scanner.close ", 0) == 0) closed[session] = true;
  }
  for (const auto& [session, line] : last) {
    EXPECT_EQ(Field(line, "lock"), 0) << line;
    if (opened[session]) {
      EXPECT_TRUE(closed[session]) << "session " << session << " not closed";
    }
  }
}

// The nth call of `operation` in the journal that is the first of the final
// pass (the first after the last "setParameters" before "startScan"), by a
// clean run of the same save.
long FinalsCall(const std::string& operation) {
  EngineScan clean(ORV_SIM_ROOT);
  clean.Start();
  clean.engine->put_FinalResolution(100);
  clean.engine->put_ScannerSelectionRect(tagRECT{30, 60, 630, 960});
  clean.Save(0, clean.PathOf("clean.tif"));
  clean.Release();
  long n = 0, atParameters = 0;
  for (const std::string& line : clean.Journal()) {
    if (line.rfind(operation + " ", 0) == 0) ++n;
    if (line.rfind("scanner.setParameters ", 0) == 0) atParameters = n;
  }
  return atParameters;
}

TEST(SimulatedScanner, ADeviceFaultEndsThePassWithOneErrorAndLeavesTheDeviceFree) {
  struct Row {
    const char* operation;
    long call;  // 0: the last call before the final's parameters
    int terr;
    std::int32_t error;
    bool atStartup;
  };
  const Row rows[] = {
      {"scanner.open", 2, 12, 7, true},        // the driver's session
      {"scanner.lampOn", 1, 17, 5, true},      // lamp failed
      {"scanner.lock", 0, 5, 9, false},        // in use
      {"scanner.startScan", 1, 12, 7, false},  // communication failed
      {"scanner.read", 2, 12, 7, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    EngineScan scan(ORV_SIM_ROOT);
    const long call = row.call != 0 ? row.call : FinalsCall(row.operation);
    scan.Script(Fault(row.operation, call, row.terr));
    scan.Start();
    if (!row.atStartup) {
      EXPECT_EQ(scan.LastError(), 0);
      scan.engine->put_FinalResolution(100);
      scan.engine->put_ScannerSelectionRect(tagRECT{30, 60, 630, 960});
      EXPECT_EQ(scan.Save(0, scan.PathOf("scan.tif")), S_OK);
    }
    EXPECT_EQ(scan.LastError(), row.error);
    EXPECT_EQ(scan.sink.Count("ErrorHandler"), 1);
    std::int8_t busy = 1;
    scan.engine->get_IsBusy(&busy);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(scan.sink.Count("ImageCallback 8 0 0 0"), scan.sink.Count("ImageCallback 9 0 0 0"));
    EXPECT_FALSE(std::ifstream(scan.PathOf("scan.tif")).good());
    const auto failed = scan.Journal(row.operation);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(std::count_if(failed.begin(), failed.end(),
                            [&](const std::string& l) {
                              return l.find("-> -1 terr=" + std::to_string(row.terr)) !=
                                     std::string::npos;
                            }),
              1);
    scan.Release();
    ExpectClosedAndUnlocked(scan.Journal());
  }
}

TEST(SimulatedScanner, ASlowFinalCancelledFromProgressEndsWithoutAFile) {
  EngineScan scan(ORV_SIM_ROOT);
  // The whole bed at 300 dpi, each read 20 ms late: many reads.
  scan.Script("<key>latency</key><dict><key>scanner.read</key><integer>20</integer></dict>", "",
              "<key>eventNotify</key><dict/>");
  scan.Start();
  scan.engine->put_FinalResolution(300);
  scan.engine->put_ScannerSelectionRect(tagRECT{0, 0, 2550, 3508});
  // The user cancels at the first progress of the final.
  bool begun = false;
  scan.sink.onImage = [&](std::int32_t type) {
    if (type == 8) begun = true;
    if (type == 10 && begun) scan.sink.imageAnswers[10] = 1;
  };
  scan.Save(0, scan.PathOf("scan.tif"));
  EXPECT_TRUE(begun);
  std::int8_t busy = 1;
  scan.engine->get_IsBusy(&busy);
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(scan.LastError(), 1);  // cancelled
  EXPECT_EQ(scan.sink.Count("ImageCallback 9 0 0 0"), 1);
  EXPECT_FALSE(std::ifstream(scan.PathOf("scan.tif")).good());
  // The device stopped before the page's end and ended its scan.
  const auto started = scan.Journal("scanner.startScan");
  ASSERT_EQ(started.size(), 1u);
  long delivered = 0;
  for (const std::string& line : scan.Journal("scanner.read"))
    delivered += std::max(0L, Field(line, "delivered"));
  const auto set = scan.Journal("scanner.setParameters");
  ASSERT_FALSE(set.empty());
  EXPECT_LT(delivered, Field(set.back(), "bpl") * Field(set.back(), "lines"));
  EXPECT_EQ(scan.Journal("scanner.endScan").size(), 1u);
  std::printf("delivered %ld reads %zu cancels %zu\n", delivered,
              scan.Journal("scanner.read").size(), scan.Journal("eventNotify.cancel").size());
  scan.Release();
  ExpectClosedAndUnlocked(scan.Journal());
}

TEST(SimulatedScanner, ZoomScansTheSelectionWidenedAndUnzoomShowsTheBedAgain) {
  EngineScan scan(ORV_SIM_ROOT);
  scan.Start();
  scan.Preview();
  const std::vector<std::uint8_t> preview = scan.sink.header;
  const std::int64_t previewBands = scan.sink.bandBytes;
  ASSERT_GE(preview.size(), 40u);
  scan.engine->put_ScannerSelectionRect(tagRECT{300, 600, 900, 1500});
  scan.engine->Zoom();
  scan.WhileBusy();
  EXPECT_EQ(scan.LastError(), 0);
  EXPECT_EQ(scan.sink.Count("ImageCallback 1 0 0 40"), 2);
  std::int8_t canUnzoom = 0;
  scan.engine->get_CanUnZoom(&canUnzoom);
  EXPECT_EQ(canUnzoom, 1);
  // The zoom's pass covers the selection and a margin, inside the bed.
  const auto set = scan.Journal("scanner.setParameters");
  ASSERT_EQ(set.size(), 2u);
  const long left = Field(set[1], "left"), top = Field(set[1], "top");
  const long right = left + Field(set[1], "width"), bottom = top + Field(set[1], "length");
  // The margin: 80 units on each side, give or take the map's rounding.
  EXPECT_LE(left, 300 - 70);
  EXPECT_LE(top, 600 - 70);
  EXPECT_GE(right, 900 + 70);
  EXPECT_GE(bottom, 1500 + 70);
  EXPECT_GE(left, 300 - 90);
  EXPECT_GE(top, 600 - 90);
  EXPECT_LE(right, 900 + 90);
  EXPECT_LE(bottom, 1500 + 90);
  EXPECT_NE(scan.sink.header, preview);
  scan.engine->UnZoom();
  scan.WhileBusy();
  EXPECT_EQ(scan.LastError(), 0);
  EXPECT_EQ(scan.sink.Count("ImageCallback 1 0 0 40"), 3);
  EXPECT_EQ(scan.sink.header, preview);
  EXPECT_EQ(scan.sink.bandBytes, previewBands);
}

// A preview ends its scan: the device is unlocked when it is done, and every
// scan after it, page after page, runs under the same lock depth (on the
// feeder the stack holds one lock of its own while sheets remain).
TEST(SimulatedScanner, APreviewEndsItsScanAndTheFinalsAfterItScanUnderOneLock) {
  struct Row {
    const char* name;
    const char* entries;
    bool feeder;
    long idleLock, scanLock;
  };
  const Row rows[] = {
      {"flatbed", "", false, 0, 1},
      {"feeder", "<key>feeder</key><dict><key>pages</key><integer>4</integer></dict>", true, 1, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineScan scan(ORV_SIM_ROOT);
    scan.Script("", "", row.entries);
    scan.Start();
    if (row.feeder) {
      ASSERT_EQ(scan.engine->put_ADFEnabled(1), S_OK);
    }
    scan.Preview();
    EXPECT_EQ(scan.LastError(), 0);
    EXPECT_EQ(scan.Journal("scanner.startScan").size(), 1u);
    EXPECT_EQ(scan.Journal("scanner.endScan").size(), 1u);
    const auto afterPreview = scan.Journal("scanner.");
    ASSERT_FALSE(afterPreview.empty());
    EXPECT_EQ(Field(afterPreview.back(), "lock"), row.idleLock) << afterPreview.back();
    scan.engine->put_FinalResolution(100);
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      const std::string file = scan.PathOf("page-" + std::to_string(page) + ".tif");
      EXPECT_EQ(scan.Save(0, file), S_OK);
      EXPECT_EQ(scan.LastError(), 0);
      EXPECT_TRUE(std::ifstream(file).good());
    }
    const auto started = scan.Journal("scanner.startScan");
    EXPECT_EQ(started.size(), scan.Journal("scanner.endScan").size());
    for (const std::string& line : started) EXPECT_EQ(Field(line, "lock"), row.scanLock) << line;
    scan.Release();
    ExpectClosedAndUnlocked(scan.Journal());
  }
}

// A feeder that cannot rescan: one preview scans every sheet once at the
// output resolution (the cache of its final) and shows each at the
// preview's size; the finals come from those caches, page by page.
TEST(SimulatedScanner, AFeederThatCannotRescanPreviewsEverySheetOnceAndSavesFromTheCache) {
  EngineScan scan(ORV_SIM_ROOT);
  scan.Script("", "",
              "<key>feeder</key><dict><key>info</key><dict><key>feederType</key><integer>1"
              "</integer></dict><key>pages</key><integer>3</integer></dict>");
  scan.Start();
  ASSERT_EQ(scan.engine->put_ADFEnabled(1), S_OK);
  scan.engine->put_FinalResolution(100);
  // The next sheet's preview follows each page's by itself; after the last
  // the first page is shown again.
  EXPECT_EQ(scan.PreviewStack(), 3);
  EXPECT_EQ(scan.LastError(), 0);
  EXPECT_EQ(scan.CurrentPage(), 1);
  const auto scans = scan.Journal("scanner.startScan");
  ASSERT_EQ(scans.size(), 3u);
  for (const std::string& line : scans) {
    EXPECT_EQ(Field(line, "xres"), 300) << line;
    EXPECT_EQ(Field(line, "width"), 2550) << line;
    EXPECT_EQ(Field(line, "length"), 3300) << line;
  }
  // Each page's window at the preview's size, as a flatbed's (about a
  // tenth of the scan), not the scan's.
  EXPECT_GE(scan.sink.Count("ImageCallback 1 0 0 40"), 3);
  ASSERT_GE(scan.sink.header.size(), 40u);
  EXPECT_LE(Le32(scan.sink.header.data() + 4), 300);
  EXPECT_LE(std::abs(Le32(scan.sink.header.data() + 8)), 400);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const std::string file = scan.PathOf("page-" + std::to_string(page) + ".tif");
    EXPECT_EQ(scan.Save(0, file), S_OK);
    EXPECT_EQ(scan.LastError(), 0);
    const converter_test::Decoded d = converter_test::ReadTiff(file);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.width, 850u);
    EXPECT_EQ(d.height, 1100u);
    scan.engine->NextPageADFMultiPagePreview();
    scan.WhileBusy();
  }
  EXPECT_EQ(scan.Journal("scanner.startScan").size(), 3u);
  EXPECT_EQ(scan.sink.Count("ErrorHandler"), 0);
  // A preview the user starts on the empty feeder is an error.
  scan.Preview();
  EXPECT_EQ(scan.LastError(), 27);
  EXPECT_EQ(scan.sink.Count("ErrorHandler"), 1);
  scan.Release();
  ExpectClosedAndUnlocked(scan.Journal());
}

TEST(SimulatedScanner, ThreeFeederPagesGiveThreeFilesAndThenTheFeederIsEmpty) {
  EngineScan scan(ORV_SIM_ROOT);
  scan.Script("", "", "<key>feeder</key><dict><key>pages</key><integer>3</integer></dict>");
  scan.Start();
  ASSERT_EQ(scan.engine->put_ADFEnabled(1), S_OK);
  scan.engine->put_FinalResolution(100);
  for (int page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    const std::string file = scan.PathOf("page-" + std::to_string(page) + ".tif");
    EXPECT_EQ(scan.Save(0, file), S_OK);
    EXPECT_EQ(scan.Journal("scanner.startScan").size(), std::size_t(std::min(page, 3)));
    if (page <= 3) {
      EXPECT_EQ(scan.LastError(), 0);
      const converter_test::Decoded d = converter_test::ReadTiff(file);
      EXPECT_EQ(d.error, "");
      // The feeder's page: 8.5 x 11 inches at 100 dpi.
      EXPECT_EQ(d.width, 850u);
      EXPECT_EQ(d.height, 1100u);
    } else {
      EXPECT_EQ(scan.LastError(), 27);  // the feeder is empty
      EXPECT_FALSE(std::ifstream(file).good());
    }
  }
  for (const std::string& line : scan.Journal("scanner.startScan")) {
    EXPECT_NE(line.find(" method=1 "), std::string::npos) << line;
  }
  scan.Release();
  ExpectClosedAndUnlocked(scan.Journal());
}

// A generated bed, end to end through orv-scan: orv-scanbed's photos on
// their lid, a 600 dpi PNG of 2 x 1.6 inches, previewed, then saved as TIFF
// at 300 dpi (which the model class scans at 300: the final is the scan)
// over a selection reaching beyond the picture. Each final pixel covers the
// centres of 2 x 2 file pixels and is their mean, rounded half up; white
// beyond the picture.
TEST(SimulatedScanner, OrvScanOfAPictureBedGivesTheMeanOfItsPixels) {
  EngineScan scan(ORV_SIM_ROOT);  // the installation, the script and folders; no engine here
  orv_test::EnvironmentScope env;
  env.Set("HOME", scan.Folder().MakeFolder("home"));
  const converter_test::ChildRun made =
      converter_test::RunProgram({ORV_SCANBED_TOOL, "photos", scan.PathOf("bed.png"),
                                  "--resolution", "600", "--size", "2,1.6"});
  ASSERT_EQ(made.status, 0) << made.err;
  const converter_test::Decoded bed = converter_test::ReadPng(scan.PathOf("bed.png"));
  ASSERT_EQ(bed.error, "");
  ASSERT_EQ(bed.channels, 3u);
  ASSERT_EQ(bed.bits, 8u);
  ASSERT_EQ(bed.width, 1200u);
  ASSERT_EQ(bed.height, 960u);
  scan.Script(
      "<key>image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>bed.png</string></dict>");
  const std::string out = scan.PathOf("out.tif");
  std::vector<std::string> args;
  args.assign({ORV_SCAN_TOOL, "--preview", "--select", "30,60,630,540", "--resolution", "300",
               "--type", "0", "--gamma", "1", "--noise-reduction", "0", "--sharpen", "0", "--save",
               out});
  // The photo's automatics off and its controls at 0.
  args.insert(args.end() - 2, {"--auto-exposure", "0", "--auto-color", "0", "--highlight", "0",
                               "--shadow", "0", "--midtone", "0", "--hue", "0,0"});
  const converter_test::ChildRun run = converter_test::RunProgram(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto set = scan.Journal("scanner.setParameters");
  ASSERT_EQ(set.size(), 2u);  // the preview, the final
  EXPECT_EQ(Field(set[1], "xres"), 300);
  const converter_test::Decoded final = converter_test::ReadTiff(out);
  ASSERT_EQ(final.error, "");
  ASSERT_EQ(final.channels, 3u);
  ASSERT_EQ(final.bits, 8u);
  ASSERT_EQ(final.width, 600u);
  ASSERT_EQ(final.height, 480u);
  int wrong = 0;
  for (std::uint32_t r = 0; r < final.height; ++r) {
    for (std::uint32_t c = 0; c < final.width; ++c) {
      const std::uint32_t x = 30 + c, y = 60 + r;  // bed pixels at 300 dpi
      for (std::uint32_t k = 0; k < 3; ++k) {
        std::uint32_t want = 255;
        if (2 * x + 1 < bed.width && 2 * y + 1 < bed.height) {
          std::uint32_t sum = 0;
          for (std::uint32_t j = 2 * y; j <= 2 * y + 1; ++j) {
            for (std::uint32_t i = 2 * x; i <= 2 * x + 1; ++i)
              sum += bed.samples[(std::size_t{j} * bed.width + i) * 3 + k];
          }
          want = (sum + 2) / 4;
        }
        const std::uint32_t got = final.samples[(std::size_t{r} * final.width + c) * 3 + k];
        if (got != want && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << c << "," << r << " sample " << k << ": " << got
                        << ", the picture's mean " << want;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// The pixel probe after a colour preview of the coordinates image, on the
// neutral road: the colours inverted give the complements, the default
// gamma the sRGB values of the same points.
TEST(SimulatedScanner, ThePixelProbeAnswersAfterAPreview) {
  EngineScan scan(ORV_SIM_ROOT);
  scan.Script("<key>image</key><dict><key>kind</key><string>coordinates</string></dict>");
  scan.Start();
  scan.engine->put_ImageType(scan_e2e::kColour);
  // The road before the preview's pass runs: the photo stage takes its
  // curves when its pass begins.
  scan.engine->Preview();
  scan_e2e::NeutralRoad(scan.engine);
  scan.WhileBusy();
  const tagPOINT points[] = {{10, 10}, {100, 100}, {200, 50}};
  std::vector<KV_COLOR_VAL> plain;
  for (const tagPOINT& at : points) {
    KV_COLOR_VAL color{};
    ASSERT_EQ(scan.engine->get_PixelColor(at, &color), S_OK);
    plain.push_back(color);
  }
  // The coordinate code's red rises along the bed.
  EXPECT_GT(plain[0].red, 0);
  EXPECT_LT(plain[0].red, plain[1].red);
  EXPECT_LT(plain[1].red, plain[2].red);

  // The default gamma: the sRGB curve of the same samples.
  scan_e2e::NeutralRoad(scan.engine, scan_e2e::RoadGamma::kDefault);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    KV_COLOR_VAL color{};
    scan.engine->get_PixelColor(points[i], &color);
    for (const auto& [got, linear] :
         {std::pair{color.red, plain[i].red}, std::pair{color.green, plain[i].green},
          std::pair{color.blue, plain[i].blue}}) {
      const double x = linear / 65535.0;
      const double srgb = x <= 0.00304 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      EXPECT_NEAR(got, srgb * 65535, 2) << i;
    }
  }

  // Inverted: a new preview (the photo's settings are taken up when it is
  // asked, its pass runs at the next tick), the complements.
  scan.engine->Preview();
  scan_e2e::NeutralRoad(scan.engine);
  scan.engine->put_InvertColors(1);
  scan.WhileBusy();
  // The preview is 8-bit data under the scanner's 2.2 curve: each reading
  // lies within half a code step of that curve at its level, so the
  // complement is good to half a step at either level.
  auto halfStep = [](int level) {
    return 65535.0 * 2.2 / 255.0 * std::pow(level / 65535.0, 1.2 / 2.2) / 2;
  };
  for (std::size_t i = 0; i < plain.size(); ++i) {
    KV_COLOR_VAL color{};
    scan.engine->get_PixelColor(points[i], &color);
    for (const auto& [got, linear] :
         {std::pair{color.red, plain[i].red}, std::pair{color.green, plain[i].green},
          std::pair{color.blue, plain[i].blue}}) {
      EXPECT_NEAR(got, 65535 - linear, halfStep(linear) + halfStep(65535 - linear) + 1) << i;
    }
  }
}

}  // namespace

namespace {

// The simulator's script for a solid of the 16-bit colour.
std::string SolidScript(const std::array<int, 3>& colour) {
  std::string values;
  for (int v : colour) values += "<integer>" + std::to_string(v) + "</integer>";
  return "<key>image</key><dict><key>kind</key><string>solid</string><key>color</key><array>" +
         values + "</array></dict>";
}

struct DeepSettings {
  double gamma = 1.0;
  bool invert = false;
  std::optional<double> saturation;
  // The model the device reports, naming its profile ("ScanSim": the
  // neutral orvsvScanSimt).
  std::string model = "ScanSim";
};

// A 16-bit colour final of a solid with deep pixels on (no tone control
// goes to the scanner: every curve runs in software) on the neutral
// profile; its first pixel.
std::array<int, 3> DeepSolid(const std::array<int, 3>& colour, const DeepSettings& settings) {
  EngineScan scan(ORV_SIM_ROOT);
  scan.Script(SolidScript(colour) + "<key>device-info</key><dict><key>model</key><string>" +
              settings.model + "</string></dict>");
  scan.Start();
  scan.engine->put_DeepPixelEnabled(1);
  scan.engine->put_ImageType(scan_e2e::kColour);
  scan.engine->put_FinalResolution(100);
  scan.engine->put_ScannerSelectionRect(tagRECT{300, 300, 600, 600});
  scan_e2e::NeutralRoad(scan.engine);
  scan.engine->put_Gamma(settings.gamma);
  if (settings.invert) scan.engine->put_InvertColors(1);
  if (settings.saturation) scan.engine->put_Saturation(*settings.saturation);
  if (scan.Save(20, scan.PathOf("unused.raw")) != S_OK) return {-1, -1, -1};
  const std::vector<std::uint8_t> raw =
      orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
  if (raw.size() < 26 || raw[6] != 16) return {-2, -2, -2};
  auto sample = [&](int k) { return int(raw[20 + 2 * k]) | int(raw[21 + 2 * k]) << 8; };
  return {sample(0), sample(1), sample(2)};
}

TEST(SimulatedScanner, DeepPixelFinalsCarryEveryCurveInSoftware) {
  struct Row {
    const char* name;
    std::array<int, 3> colour;
    DeepSettings settings;
    std::array<int, 3> want;
    int tolerance;
  };
  const std::vector<Row> rows = {
      {"18 % grey at gamma 2.2", {11796, 11796, 11796}, {2.2, false, {}}, {30235, 30235, 30235}, 2},
      {"18 % grey at gamma 1.8", {11796, 11796, 11796}, {1.8, false, {}}, {25277, 25277, 25277}, 2},
      {"inverted: the complement",
       {11796, 20000, 40000},
       {1.0, true, {}},
       {53739, 45535, 25535},
       1},
      {"gamma 1.0: the solid itself",
       {11796, 20000, 40000},
       {1.0, false, {}},
       {11796, 20000, 40000},
       1},
  };
  for (const Row& row : rows) {
    const std::array<int, 3> got = DeepSolid(row.colour, row.settings);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[std::size_t(k)], row.want[std::size_t(k)], row.tolerance)
          << row.name << " channel " << k;
    }
  }
  // The new-style linearisation (the profile's _FIX coefficients, 20662)
  // with a red offset of 10: red starts at 10 x 256 = 2560, so a solid 2000
  // has no red left while green and blue, offset 0, keep theirs; 2565 keeps
  // a little red (the old style would start at 65535 x 10 / 255 = 2570).
  DeepSettings fix;
  fix.model = "ScanSimFix";
  const std::array<int, 3> offset = DeepSolid({2000, 2000, 2000}, fix);
  EXPECT_EQ(offset[0], 0);
  EXPECT_GT(offset[1], 0);
  EXPECT_GT(offset[2], 0);
  const std::array<int, 3> past = DeepSolid({2565, 2565, 2565}, fix);
  EXPECT_GT(past[0], 0);
  EXPECT_LT(past[0], 20);
  // Saturation 0: grey.
  DeepSettings grey;
  grey.saturation = 0.0;
  const std::array<int, 3> got = DeepSolid({30000, 12000, 4000}, grey);
  EXPECT_GT(got[0], 0);
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(got[2], got[0]);
}

}  // namespace

namespace {

// The preview of a solid with a clip alarm: its most common 4-byte pixel.
std::array<int, 4> ClipPreview(const std::array<int, 3>& colour, bool highlight, bool shadow) {
  EngineScan scan(ORV_SIM_ROOT);
  scan.Script(SolidScript(colour));
  scan.Start();
  scan.engine->put_ImageType(scan_e2e::kColour);
  scan.engine->Preview();
  scan_e2e::NeutralRoad(scan.engine);
  if (highlight) scan.engine->put_HighlightClipAlarm(1);
  if (shadow) scan.engine->put_ShadowClipAlarm(1);
  scan.WhileBusy();
  std::map<std::array<int, 4>, int> seen;
  const std::vector<std::uint8_t>& b = scan.sink.bands;
  for (std::size_t i = 0; i + 4 <= b.size(); i += 4) ++seen[{b[i], b[i + 1], b[i + 2], b[i + 3]}];
  std::array<int, 4> most{-1, -1, -1, -1};
  int count = 0;
  for (const auto& [pixel, n] : seen) {
    if (n > count) most = pixel, count = n;
  }
  return most;
}

TEST(SimulatedScanner, ClipAlarmsMarkThePreview) {
  // Previews of solids at gamma 1.0: a top sample turns black under the
  // highlight alarm, 65000 stays, a bottom sample turns white under the
  // shadow alarm.
  const auto plain = ClipPreview({65000, 30000, 30000}, false, false);
  EXPECT_EQ(ClipPreview({65000, 30000, 30000}, true, false), plain);
  EXPECT_EQ(ClipPreview({65535, 30000, 30000}, true, false), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(ClipPreview({100, 30000, 30000}, false, true),
            (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_NE(ClipPreview({100, 30000, 30000}, false, false),
            (std::array<int, 4>{255, 255, 255, 255}));
}

}  // namespace
