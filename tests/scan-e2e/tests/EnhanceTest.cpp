// The picture enhancement stages end to end: generated target beds
// (orv-scanbed, 16-bit, at the final's resolution, a bed pixel a final
// pixel, unless a row gives the bed its own) scanned with deep pixels on
// the neutral road, then with one enhancement switched on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/scan-e2e/EngineScan.h"
#include "tests/scan-e2e/tests/EnhancedFinal.h"
#include "tests/support/ConverterTestSupport.h"

namespace {

using scan_e2e::EngineScan;
using scan_e2e::Final;
using scan_e2e::ReadFinal;

constexpr int kDpi = 150;

// What a scan switches on over the neutral road, and where it scans.
struct Enhancement {
  int sharpen = 0;  // the fixed sharpening level
  bool noiseReduction = false;
  int adaptiveLighting = 0;  // its strength in per cent; 0 off
  bool preview = false;      // a preview before the final
  bool descreen = false;
  bool copyScan = false;          // copy-scan mode: the fixed sharpening map
  int dpi = kDpi;                 // the final's resolution
  int bedDpi = 0;                 // the bed's; 0 the final's
  int width = 300, height = 150;  // the bed and the selection, 1/300 inch
  std::int32_t product = 0x0401;  // the simulated product
  std::string productKeys;        // more of its script's keys
  std::string entries;            // more of its device's entries
};

// The final of a target bed (`field` and its options, the bed pixel a
// final pixel), deep pixels, on the neutral road with `enhancement`.
Final ScanTarget(const std::vector<std::string>& field, const Enhancement& enhancement) {
  EngineScan scan(ORV_SIM_ROOT);
  const std::string size =
      std::to_string(enhancement.width / 300.0) + "," + std::to_string(enhancement.height / 300.0);
  std::vector<std::string> make = {
      ORV_SCANBED_TOOL,
      "target",
      scan.PathOf("bed.png"),
      "--resolution",
      std::to_string(enhancement.bedDpi > 0 ? enhancement.bedDpi : enhancement.dpi),
      "--size",
      size,
      "--depth",
      "16"};
  make.insert(make.end(), field.begin(), field.end());
  const converter_test::ChildRun made = converter_test::RunProgram(make);
  EXPECT_EQ(made.status, 0) << made.err;
  scan.Product(enhancement.product);
  scan.Script(
      "<key>image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>bed.png</string></dict>" +
          enhancement.productKeys,
      "", enhancement.entries);
  Final final;
  if (scan.Start() == nullptr) return final;
  scan.engine->put_DeepPixelEnabled(1);
  scan.engine->put_ImageType(scan_e2e::kColour);
  if (enhancement.adaptiveLighting > 0) {
    scan.engine->put_RetinexEnabled(1);
    scan.engine->put_RetinexMask(enhancement.adaptiveLighting);
  }
  if (enhancement.preview) scan.Preview();
  scan.engine->put_FinalResolution(enhancement.dpi);
  scan.engine->put_ScannerSelectionRect(tagRECT{0, 0, enhancement.width, enhancement.height});
  scan_e2e::NeutralRoad(scan.engine);
  scan.engine->put_SharpenLevel(enhancement.sharpen);
  if (enhancement.noiseReduction) scan.engine->put_NoiseReductionEnabled(1);
  if (enhancement.adaptiveLighting > 0) {
    scan.engine->put_RetinexEnabled(1);
    scan.engine->put_RetinexMask(enhancement.adaptiveLighting);
  }
  if (enhancement.descreen) scan.engine->put_DemoireEnabled(1);
  if (enhancement.copyScan) scan.engine->put_CopyScanEnabled(1);
  if (scan.Save(20, scan.PathOf("unused.raw")) != S_OK) return final;
  return ReadFinal();
}

// `bytes` in base 64, as a property list's data.
std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      v = v << 8 | (k < n ? std::uint8_t(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// The simulated product of the model class that keeps de-echo values in
// its memory block: its device reports the model "ScanSimEcho" (profile
// orvsvScanSimEcho: the neutral road with sharpening strengths 0, 20, 40,
// 60, 80 for the levels 0 to 4, and one destreak row, the red channel
// filtered); its memory block holds `mode` for both sources.
Enhancement EchoProduct(int mode) {
  std::string block(2048, '\0');
  block[43] = block[44] = static_cast<char>(mode);
  Enhancement e;
  e.product = 1169;
  e.productKeys = "<key>device-info</key><dict><key>model</key><string>ScanSimEcho</string></dict>";
  e.entries = "<key>nvramBlock</key><dict><key>data</key><data>" + Base64(block) + "</data></dict>";
  return e;
}

constexpr int kDark = 13107, kBright = 52428;  // 20 % and 80 %

// A step edge from 20 % to 80 % through the automatic chain (the
// measurement, the image spool and the automatic sharpening stage, here at
// a fixed level) and, in copy-scan mode, through the fixed sharpening map
// (its gain from the profile's strength for the level: 0 at level 0, then
// 20 to 80 on the product of EchoProduct; the neutral profile's strengths
// are all 0, which leaves the map without gain): no overshoot at level 0,
// one at 1, more from level to level until the dark side clips at 0, flat
// areas four pixels and more from the edge exactly unchanged.
TEST(EnhanceEndToEnd, TheOvershootBesideAStepEdgeGrowsWithTheSharpeningLevel) {
  for (bool copyScan : {false, true}) {
    SCOPED_TRACE(copyScan ? "the sharpening map" : "the automatic chain");
    int last = -1;
    for (int level = 0; level <= 4; ++level) {
      SCOPED_TRACE(level);
      Enhancement sharpened = copyScan ? EchoProduct(0) : Enhancement{};
      sharpened.copyScan = copyScan;
      sharpened.sharpen = level;
      const Final f = ScanTarget({"--field", "edge", "--levels", "13107,52428"}, sharpened);
      ASSERT_GT(f.width, 100);
      ASSERT_GT(f.rows, 20);
      const int column = f.width / 2, y = f.rows / 2;
      int overshoot = 0;
      for (int x = column; x < column + 4; ++x) {
        overshoot = std::max(overshoot, f.at(x, y) - kBright);
      }
      for (int x = column - 4; x < column; ++x) overshoot = std::max(overshoot, kDark - f.at(x, y));
      if (level == 0) {
        EXPECT_EQ(overshoot, 0);
      } else if (level == 1 || (copyScan && last < kDark)) {
        EXPECT_GT(overshoot, last);  // the map's gain grows with every level
      } else {
        EXPECT_GE(overshoot, last);  // the automatic kernels of levels 1 and 2 are alike here
      }
      last = overshoot;
      // Flat areas away from the edge are exactly unchanged.
      for (int x : {4, 20, column - 10, column + 10, f.width - 20}) {
        EXPECT_EQ(f.at(x, y), x < column ? kDark : kBright) << x;
      }
    }
    EXPECT_GT(last, 2 * kDark / 3);
  }
}

// The spread of the red samples of a final, five pixels in from each side.
double Rms(const Final& f) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = 5; y < f.rows - 5; ++y) {
    for (int x = 5; x < f.width - 5; ++x) {
      sum += f.at(x, y);
      squares += double(f.at(x, y)) * f.at(x, y);
      ++n;
    }
  }
  const double mean = sum / n;
  return std::sqrt(squares / n - mean * mean);
}

// The pixels the red samples of row `y` take to rise from 10 % to 90 % of
// the way between `low` and `high`.
int RiseWidth(const Final& f, int y, int low, int high) {
  int first = -1, last = -1;
  for (int x = 0; x < f.width; ++x) {
    if (first < 0 && f.at(x, y) > low + (high - low) / 10) first = x;
    if (last < 0 && f.at(x, y) >= low + (high - low) * 9 / 10) last = x;
  }
  return last - first;
}

// Noise reduction (the colour pipe's smoothing in luminance and
// chrominance) on a flat patch with noise of sigma 500: each channel its
// own noise, as a sensor gives it, loses at least 40 % of its spread; the
// same noise in all three channels is left as it is (the local noise level
// is measured as the channels' disagreement, none here), up to the
// luminance round trip; a step edge keeps its width within a pixel.
TEST(EnhanceEndToEnd, NoiseReductionLowersChannelNoiseAndKeepsEdges) {
  Enhancement off, on;
  on.noiseReduction = true;
  const std::vector<std::string> channelNoise = {
      "--field", "noise", "--levels", "32768,32768", "--sigma", "500", "--channel-noise"};
  const double noisy = Rms(ScanTarget(channelNoise, off));
  const double smoothed = Rms(ScanTarget(channelNoise, on));
  EXPECT_GT(noisy, 300);
  EXPECT_LE(smoothed, 0.6 * noisy);
  const std::vector<std::string> greyNoise = {"--field",     "noise",   "--levels",
                                              "32768,32768", "--sigma", "500"};
  const Final plain = ScanTarget(greyNoise, off);
  const Final kept = ScanTarget(greyNoise, on);
  EXPECT_NEAR(Rms(kept), Rms(plain), 0.01 * Rms(plain));
  ASSERT_EQ(kept.red.size(), plain.red.size());
  for (std::size_t i = 0; i < plain.red.size(); ++i) {
    ASSERT_NEAR(kept.red[i], plain.red[i], 24) << i;
  }
  const std::vector<std::string> edge = {"--field", "edge", "--levels", "13107,52428"};
  const Final sharp = ScanTarget(edge, off);
  const Final after = ScanTarget(edge, on);
  ASSERT_GT(sharp.rows, 20);
  ASSERT_GT(after.rows, 20);
  const int y = sharp.rows / 2;
  EXPECT_LE(RiseWidth(after, y, kDark, kBright), RiseWidth(sharp, y, kDark, kBright) + 1);
}

// The means of the red samples left and right of the middle, three
// pixels clear of it and five in from the sides.
struct Halves {
  double dark = 0, bright = 0;
};
Halves MeansOfHalves(const Final& f) {
  double sums[2] = {0, 0};
  int counts[2] = {0, 0};
  for (int y = 5; y < f.rows - 5; ++y) {
    for (int x = 5; x < f.width - 5; ++x) {
      if (std::abs(x - f.width / 2) <= 3) continue;
      const int half = x < f.width / 2 ? 0 : 1;
      sums[half] += f.at(x, y);
      ++counts[half];
    }
  }
  return {sums[0] / std::max(counts[0], 1), sums[1] / std::max(counts[1], 1)};
}

// Adaptive lighting at 50 % on halves of 5 % and 60 %: the mask the
// preview computes raises the final's dark half by at least 30 % and moves
// the bright half by at most 5 %; without a preview there is no mask and
// the final is the plain one.
TEST(EnhanceEndToEnd, AdaptiveLightingRaisesTheDarkHalfWithThePreviewsMask) {
  const std::vector<std::string> halves = {"--field", "halves", "--levels", "3277,39321"};
  Enhancement plain, lit, unpreviewed;
  plain.preview = lit.preview = true;
  lit.adaptiveLighting = unpreviewed.adaptiveLighting = 50;
  const Final before = ScanTarget(halves, plain);
  const Final after = ScanTarget(halves, lit);
  ASSERT_GT(before.width, 100);
  ASSERT_EQ(after.red.size(), before.red.size());
  const Halves b = MeansOfHalves(before), a = MeansOfHalves(after);
  EXPECT_NEAR(b.dark, 3277, 1);
  EXPECT_NEAR(b.bright, 39321, 1);
  EXPECT_GE(a.dark, 1.3 * b.dark);
  EXPECT_LE(std::abs(a.bright - b.bright), 0.05 * b.bright);
  EXPECT_EQ(ScanTarget(halves, unpreviewed).red, before.red);
  // Column by column: the preview's mask, cut to the final's selection,
  // lies on the image (a selection mapped in other units moves the rise).
  const int y = after.rows / 2;
  for (int x = 5; x < after.width - 5; ++x) {
    const double gain = double(after.at(x, y)) / before.at(x, y);
    if (x < after.width / 2 - 5) {
      EXPECT_GE(gain, 1.3) << x;
    } else if (x > after.width / 2 + 5) {
      EXPECT_LE(gain, 1.05) << x;
    }
  }
}

// De-echo at 1200 dpi (the memory block's mode 2: taps two pixels apart,
// strength 2) on a 20 % to 80 % edge whose copy, 5 % of its height, lies
// two pixels right of it (a second step that stays to the line's end).
// Mode 0 gives the bed as it is; mode 2 moves the red samples within three
// tap distances (6 pixels) of the two steps and no others, so the flats
// on both sides, the raised one beyond the copy too, keep their values
// (a uniform line is unchanged). Next to the steps the filter adds the
// neighbours' differences from their smoothed values: the edge steepens
// (its dark side lower, its bright side higher) and the copy's rise is
// no longer there.
TEST(EnhanceEndToEnd, DeEchoFiltersWithinItsTapsAtTheMemorysMode) {
  const std::vector<std::string> echo = {"--field",  "echo", "--levels",   "13107,52428",
                                         "--offset", "2",    "--strength", "0.05"};
  auto scan = [&](int mode) {
    Enhancement e = EchoProduct(mode);
    e.dpi = 1200;
    e.width = 30;
    e.height = 15;
    return ScanTarget(echo, e);
  };
  const Final plain = scan(0), filtered = scan(2);
  ASSERT_EQ(plain.width, 120);
  ASSERT_EQ(filtered.red.size(), plain.red.size());
  constexpr int kEdge = 60, kCopy = 62, kRaised = 54394;  // 80 % and 5 % of 60 %
  for (int y = 0; y < plain.rows; ++y) {
    for (int x = 0; x < plain.width; ++x) {
      ASSERT_EQ(plain.at(x, y), x < kEdge ? kDark : x < kCopy ? kBright : kRaised) << x;
    }
  }
  const int y = plain.rows / 2;
  for (int x = 0; x < plain.width; ++x) {
    const bool reached = x >= kEdge - 6 && x < kCopy + 6;
    if (!reached) {
      EXPECT_EQ(filtered.at(x, y), plain.at(x, y)) << x;
    } else {
      EXPECT_NE(filtered.at(x, y), plain.at(x, y)) << x;
    }
  }
  EXPECT_LT(filtered.at(kEdge - 1, y), kDark * 3 / 4);
  EXPECT_EQ(filtered.at(kEdge, y), 65535);
  EXPECT_LT(filtered.at(kCopy, y), filtered.at(kCopy - 1, y));
  // Every line alike (the filter works along the line).
  for (int row = 0; row < filtered.rows; ++row) {
    for (int x = 0; x < filtered.width; ++x) ASSERT_EQ(filtered.at(x, row), filtered.at(x, y));
  }
}

// Descreening on the same product at 300 dpi: the driver is asked to
// oversample (1200 dpi here) and the blur runs at that resolution before
// the pipe brings the scan to 300 dpi. A one-pixel checkerboard of the
// 1200 dpi bed becomes 32767 everywhere (the blur's mean of 0 and 65535,
// truncated; the oversampled scan alone gives 32768); an edge of the bed
// one pixel into a final pixel gives that pixel 7/8 of the step (alone,
// the pixel would be the bright level).
TEST(EnhanceEndToEnd, DescreeningBlursTheOversampledScan) {
  Enhancement e = EchoProduct(0);
  e.dpi = 300;
  e.bedDpi = 1200;
  e.descreen = true;
  const Final checker = ScanTarget({"--field", "checker", "--levels", "0,65535"}, e);
  ASSERT_EQ(checker.width, 300);
  for (int y = 1; y < checker.rows - 1; ++y) {
    for (int x = 1; x < checker.width - 1; ++x) ASSERT_EQ(checker.at(x, y), 32767) << x << "," << y;
  }
  const Final edge = ScanTarget({"--field", "edge", "--levels", "0,65535", "--column", "401"}, e);
  ASSERT_EQ(edge.width, 300);
  const int y = edge.rows / 2;
  EXPECT_EQ(edge.at(99, y), 0);
  EXPECT_EQ(edge.at(100, y), 57343);  // (0 + 7 x 65535) / 8
  EXPECT_EQ(edge.at(101, y), 65535);
}

}  // namespace
