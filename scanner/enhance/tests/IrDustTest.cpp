// The numeric steps of the infrared dust and scratch removal: the ramp and
// kernel, the local activity, the decorrelation (its fit, small scans, the
// zero divisor and the row hook), the confidence, the film edges and the
// erosion.

#include "scanner/device/ScanAttribRecords.h"
#include "scanner/enhance/ThwDustnScratchnSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using hwdust::IrImage;
using hwdust::IrStatistics;

const hwdust::RowHook kNeverStop = [] { return false; };

// A w x h scan of `samples` samples a pixel, every sample `value`.
struct Scan {
  Scan(std::int32_t w, std::int32_t h, std::int32_t samples, std::uint16_t value)
      : data(std::size_t(w) * std::size_t(h) * std::size_t(samples), value) {
    image = IrImage{data.data(), w, h, samples};
  }
  std::vector<std::uint16_t> data;
  IrImage image;
};

TEST(IrDustSteps, ParametersByResolutionAndLevel) {
  // The scanner's default record has its thresholds the other way round.
  const _HW_DUSTNSCRATCH_COEFFS standard[] = {{0, 5, -1.0, -3.0}};
  const _HW_DUSTNSCRATCH_COEFFS table[] = {
      {0, 3, -3.5, -1.5}, {600, 7, -2.5, -1.0}, {1200, 13, -6.0, 0.0}, {2400, 2, -1.0, -1.0}};
  struct Row {
    const _HW_DUSTNSCRATCH_COEFFS* records;
    std::int32_t count, dpi, level;
    hwdust::IrParameters expected;
  };
  const Row rows[] = {
      {nullptr, 0, 300, 2, {5, -3.0, -1.0, 1.0}},
      {standard, 1, 300, 2, {5, -3.0, -1.0, 1.0}},  // swapped into order
      {standard, 1, 300, 1, {5, -3.0, -1.0, 1.0}},  // level 1 changes nothing
      {standard, 1, 300, 3, {7, -1.0, -0.5, 1.2}},  // + 2 at 300 dpi
      {standard, 1, 201, 3, {7, -1.0, -0.5, 1.2}},
      {standard, 1, 600, 3, {7, -1.0, -0.5, 1.2}},
      {standard, 1, 200, 3, {9, -1.0, -0.5, 1.2}},  // + 4 outside 201 ... 600
      {standard, 1, 1200, 3, {9, -1.0, -0.5, 1.2}},
      {table, 4, 599, 2, {3, -3.5, -1.5, 1.0}},
      {table, 4, 600, 2, {7, -2.5, -1.0, 1.2}},      // a resolution equal to a record's
      {table, 4, 1200, 2, {13, -5.0, -0.5, 1.2}},    // thresholds clamped
      {table, 4, 1200, 3, {15, -4.0, -0.5, 1.2}},    // 17 cut to 15
      {table, 4, 4800, 2, {3, -1.0, -1.0, 1.0}},     // an even window becomes 3
      {table + 1, 3, 300, 2, {7, -2.5, -1.0, 1.2}},  // below every record: the first
  };
  for (const Row& row : rows) {
    const hwdust::IrParameters p =
        hwdust::ChooseParameters(row.records, row.count, row.dpi, row.level);
    EXPECT_EQ(p.window, row.expected.window) << row.dpi << " level " << row.level;
    EXPECT_EQ(p.t1, row.expected.t1) << row.dpi << " level " << row.level;
    EXPECT_EQ(p.t2, row.expected.t2) << row.dpi << " level " << row.level;
    EXPECT_EQ(p.sigma, row.expected.sigma) << row.dpi << " level " << row.level;
  }
  EXPECT_EQ(hwdust::EffectiveResolution(1200, 100), 1200);
  EXPECT_EQ(hwdust::EffectiveResolution(300, 150), 450);
  EXPECT_EQ(hwdust::EffectiveResolution(333, 50), 167);  // 166.5 rounds up
}

TEST(IrDustSteps, WholeImageSizeRefusesNegativeAndOverflowingProducts) {
  std::size_t bytes = 0;
  EXPECT_TRUE(hwdust::WholeImageBytes(8 * 6720, 4512, &bytes));
  EXPECT_EQ(bytes, std::size_t(8) * 6720 * 4512);
  EXPECT_TRUE(hwdust::WholeImageBytes(0, 0, &bytes));
  EXPECT_EQ(bytes, 0u);
  EXPECT_FALSE(hwdust::WholeImageBytes(-1, 10, &bytes));
  EXPECT_FALSE(hwdust::WholeImageBytes(10, -1, &bytes));
  const auto big = std::int64_t(1) << 40;
  EXPECT_FALSE(hwdust::WholeImageBytes(big, big, &bytes));
  // 2^31 lines of 2^31 bytes: past 32 bits, within a 64-bit size.
  EXPECT_TRUE(hwdust::WholeImageBytes(std::int64_t(1) << 31, std::int64_t(1) << 31, &bytes));
  EXPECT_EQ(bytes, std::size_t(1) << 62);
}

TEST(IrDustSteps, RampMapsItsRangeAndClampsOutside) {
  struct Row {
    std::int32_t lower, upper;
    std::int64_t v;
    double expected;
  };
  const Row rows[] = {
      {2550, 12750, 2549, 0.0},
      {2550, 12750, 2550, 0.0},
      {2550, 12750, 7650, 0.5},
      {2550, 12750, 12750, 1.0},
      {2550, 12750, 12751, 1.0},
      {-300, -100, -300, 0.0},
      {-300, -100, -250, 0.25},
      {-300, -100, -99, 1.0},
      {-300, -100, -301, 0.0},
      {5, 5, 5, 0.0},
      {5, 5, 6, 1.0},
      {5, 5, 4, 0.0},
  };
  for (const Row& row : rows) {
    hwdust::CLUT ramp;
    ramp.init(row.lower, row.upper);
    EXPECT_DOUBLE_EQ(ramp(row.v), row.expected) << row.lower << ".." << row.upper << " " << row.v;
  }
}

TEST(IrDustSteps, GaussianKernelIsRoundedOverTheExactSum) {
  double kernel[9];
  hwdust::Make2DGaussian(kernel, 3, 1.0);
  const double sum = 1.0 + 4.0 * std::exp(-0.5) + 4.0 * std::exp(-1.0);
  EXPECT_DOUBLE_EQ(kernel[4], 1.0 / sum);
  EXPECT_DOUBLE_EQ(kernel[1], double(float(std::exp(-0.5))) / sum);
  EXPECT_DOUBLE_EQ(kernel[0], double(float(std::exp(-1.0))) / sum);
  EXPECT_DOUBLE_EQ(kernel[8], kernel[0]);
  std::vector<double> wide(49);
  hwdust::Make2DGaussian(wide.data(), 7, 1.2);
  EXPECT_DOUBLE_EQ(
      wide[0], double(float(std::exp(-0.5 * 2 * (3 / 1.2) * (3 / 1.2)))) / [] {
        double s = 0;
        for (int r = -3; r <= 3; ++r)
          for (int c = -3; c <= 3; ++c)
            s += std::exp(-0.5 * ((r / 1.2) * (r / 1.2) + (c / 1.2) * (c / 1.2)));
        return s;
      }());
}

TEST(IrDustSteps, LocalActivityWeighsByTheErodedConfidence) {
  // 3 x 3 window of grey values 0 / 20 alternating by column; one outlier.
  Scan scan(5, 5, 2, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) scan.image.Pixel(y, x)[0] = std::uint16_t(x % 2 == 0 ? 0 : 20);
  scan.image.Pixel(2, 2)[0] = 60000;
  std::vector<double> ring(5 * 5, 1.0);
  const std::int32_t slots[5] = {4, 3, 2, 1, 0};  // rows kept out of order
  // Every weight 1: the outlier counts.
  EXPECT_GT(hwdust::localActivity(scan.data.data(), slots, ring.data(), 1, 2, 2, 5, 2, 0), 1000u);
  // The outlier's confidence 0 (its slot is 2): six 0 and two 20 remain, sd = sqrt(75).
  ring[std::size_t(slots[2]) * 5 + 2] = 0.0;
  EXPECT_EQ(hwdust::localActivity(scan.data.data(), slots, ring.data(), 1, 2, 2, 5, 2, 0),
            std::uint32_t(std::sqrt(75.0)));
  // No weight at all, or a flat window: 0.
  std::vector<double> none(25, 0.0);
  EXPECT_EQ(hwdust::localActivity(scan.data.data(), slots, none.data(), 1, 2, 2, 5, 2, 0), 0u);
  EXPECT_EQ(hwdust::localActivity(scan.data.data(), slots, ring.data(), 1, 2, 2, 5, 2, 1), 0u);
}

TEST(IrDustSteps, FitMarginsBySize) {
  struct Row {
    std::int32_t w, h, margin;
  };
  const Row rows[] = {{99, 500, 0},    {500, 99, 0},    {100, 100, 25},
                      {199, 500, 25},  {500, 199, 25},  {200, 200, 50},
                      {299, 1000, 50}, {1000, 299, 50}, {300, 300, 100}};
  for (const Row& row : rows) {
    EXPECT_EQ(hwdust::FitMargin(row.w, row.h), row.margin) << row.w << " x " << row.h;
  }
}

// A slide of 120 x 120: a visible red ramp whose infrared density is 0.1 of
// the red density, with a little grain on the infrared; a dense dark patch
// (image, not dust) and one speck blocking the infrared.
Scan Slide() {
  Scan scan(120, 120, 4, 0);
  std::mt19937 random(7);
  std::normal_distribution<double> grain(0.0, 150.0);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      std::uint16_t* p = scan.image.Pixel(y, x);
      double red = 2000.0 + 500.0 * x;
      if (x >= 70 && x < 80 && y >= 70 && y < 80) red = 300.0;  // dark image patch
      const double density = -std::log10(red / 61500.0);
      const double ir = 60000.0 * std::pow(10.0, -0.1 * density) + grain(random);
      p[0] = p[1] = p[2] = std::uint16_t(red);
      p[3] = std::uint16_t(std::clamp(ir, 0.0, 65535.0));
    }
  }
  for (int y = 40; y < 44; ++y)
    for (int x = 40; x < 44; ++x) scan.image.Ir(y, x) = 15000;  // dust
  return scan;
}

TEST(IrDustSteps, DecorrelationFitsTheRedDensityAndSparesDarkImage) {
  Scan scan = Slide();
  std::uint16_t largest = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) largest = std::max(largest, scan.image.Ir(y, x));
  IrStatistics stats;
  ASSERT_EQ(hwdust::dnsDecorrelateImage(scan.image, &stats, kNeverStop), 0);
  EXPECT_TRUE(stats.fitted);
  EXPECT_NEAR(stats.a, 0.1, 0.02);
  EXPECT_GT(stats.rejected, 0);  // the speck
  EXPECT_DOUBLE_EQ(stats.background, largest / std::pow(10.0, 0.05));
  EXPECT_GT(stats.noise, 0.0);
  ASSERT_EQ(hwdust::dnsComputeIRConfidence(scan.image, stats, -3.0, -1.0, kNeverStop), 0);
  EXPECT_EQ(scan.image.Ir(41, 41), 0);    // dust
  EXPECT_EQ(scan.image.Ir(75, 75), 255);  // dense image, not dust
  EXPECT_EQ(scan.image.Ir(20, 100), 255);
  EXPECT_EQ(scan.image.Ir(20, 10), 255);
}

TEST(IrDustSteps, FlatVisibleGivesTheIdentityFit) {
  // Every red sample equal: Sxx - Sx^2 / n is 0.
  Scan scan(40, 40, 4, 30000);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) scan.image.Ir(y, x) = std::uint16_t(50000 + 10 * ((x + y) % 7));
  IrStatistics stats;
  ASSERT_EQ(hwdust::dnsDecorrelateImage(scan.image, &stats, kNeverStop), 0);
  EXPECT_TRUE(stats.fitted);
  EXPECT_EQ(stats.a, 1.0);
  EXPECT_EQ(stats.b, 0.0);
  EXPECT_TRUE(std::isfinite(stats.noise));
  for (int x = 0; x < 40; ++x) EXPECT_LE(scan.image.Ir(20, x), 50060);
}

TEST(IrDustSteps, SmallScanKeepsItsInfraredAndItsOwnStatistics) {
  struct Row {
    std::int32_t w, h;
  };
  for (const Row row : {Row{9, 50}, Row{50, 9}, Row{9, 9}}) {
    Scan scan(row.w, row.h, 2, 1000);
    for (int y = 0; y < row.h; ++y)
      for (int x = 0; x < row.w; ++x) scan.image.Ir(y, x) = std::uint16_t(40000 + 1000 * (x % 3));
    const std::vector<std::uint16_t> before = scan.data;
    IrStatistics stats;
    stats.background = 123.0;  // an earlier scan's
    stats.noise = 456.0;
    ASSERT_EQ(hwdust::dnsDecorrelateImage(scan.image, &stats, kNeverStop), 0);
    EXPECT_FALSE(stats.fitted);
    EXPECT_EQ(scan.data, before);
    const double background = 42000.0 / std::pow(10.0, 0.05);
    double squares = 0;
    for (int y = 0; y < row.h; ++y)
      for (int x = 0; x < row.w; ++x) {
        const double d = scan.image.Ir(y, x) - background;
        squares += d * d;
      }
    EXPECT_DOUBLE_EQ(stats.background, background);
    EXPECT_DOUBLE_EQ(stats.noise, std::sqrt(squares / (row.w * row.h)));
  }
  // 10 x 10: the fit runs.
  Scan ten(10, 10, 2, 1000);
  IrStatistics stats;
  ASSERT_EQ(hwdust::dnsDecorrelateImage(ten.image, &stats, kNeverStop), 0);
  EXPECT_TRUE(stats.fitted);
}

TEST(IrDustSteps, LongStepsAskOnceARowAndStopWithOne) {
  Scan scan = Slide();  // margin 25: 70 fitted rows, then 120
  int asked = 0;
  IrStatistics stats;
  ASSERT_EQ(hwdust::dnsDecorrelateImage(scan.image, &stats, [&asked] { return ++asked, false; }),
            0);
  EXPECT_EQ(asked, 70 + 120);
  asked = 0;
  ASSERT_EQ(hwdust::dnsComputeIRConfidence(scan.image, stats, -3.0, -1.0,
                                           [&asked] { return ++asked, false; }),
            0);
  EXPECT_EQ(asked, 120);
  for (const int stopAt : {1, 70, 71, 190}) {
    Scan again = Slide();
    asked = 0;
    EXPECT_EQ(hwdust::dnsDecorrelateImage(again.image, &stats, [&] { return ++asked == stopAt; }),
              1)
        << stopAt;
    EXPECT_EQ(asked, stopAt);
  }
  asked = 0;
  EXPECT_EQ(
      hwdust::dnsComputeIRConfidence(scan.image, stats, -3.0, -1.0, [&] { return ++asked == 5; }),
      1);
}

TEST(IrDustSteps, ConfidenceByNoiseUnits) {
  IrStatistics stats;
  stats.background = 1000.0;
  stats.noise = 100.0;
  struct Row {
    std::uint16_t ir;
    std::uint16_t confidence;
  };
  const Row rows[] = {
      {0, 0},     {690, 0},   {699, 0},   {700, 0},    {750, 63},    {800, 127},
      {899, 253}, {900, 255}, {901, 255}, {1000, 255}, {65535, 255},
  };
  Scan scan(std::int32_t(std::size(rows)), 1, 4, 0);
  for (std::size_t i = 0; i < std::size(rows); ++i) scan.image.Ir(0, std::int32_t(i)) = rows[i].ir;
  ASSERT_EQ(hwdust::dnsComputeIRConfidence(scan.image, stats, -3.0, -1.0, kNeverStop), 0);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(scan.image.Ir(0, std::int32_t(i)), rows[i].confidence) << rows[i].ir;
  }
  // No noise: clear film everywhere.
  stats.noise = 0.0;
  for (std::size_t i = 0; i < std::size(rows); ++i) scan.image.Ir(0, std::int32_t(i)) = rows[i].ir;
  ASSERT_EQ(hwdust::dnsComputeIRConfidence(scan.image, stats, -3.0, -1.0, kNeverStop), 0);
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(scan.image.Ir(0, std::int32_t(i)), 255);
}

void ExpectEdges(const hwdust::FilmEdges& found, const hwdust::FilmEdges& expected,
                 const char* what) {
  EXPECT_EQ(found.top, expected.top) << what;
  EXPECT_EQ(found.bottom, expected.bottom) << what;
  EXPECT_EQ(found.left, expected.left) << what;
  EXPECT_EQ(found.right, expected.right) << what;
}

TEST(IrDustSteps, FilmEdgesIgnoreARowOfDustAtTheEdge) {
  Scan scan(60, 40, 2, 0);
  for (int y = 5; y < 35; ++y)
    for (int x = 10; x < 50; ++x) scan.image.Ir(y, x) = 255;
  ExpectEdges(hwdust::findImageEdge(scan.image), {6, 33, 11, 48}, "clean");
  // A scratch over the film's left end on rows 28 to 33 and the top of
  // columns 40 to 45: those rows and columns start far inside and are left
  // out of the edges.
  for (int y = 28; y < 34; ++y)
    for (int x = 10; x < 40; ++x) scan.image.Ir(y, x) = 0;
  for (int x = 40; x < 46; ++x)
    for (int y = 5; y < 25; ++y) scan.image.Ir(y, x) = 0;
  ExpectEdges(hwdust::findImageEdge(scan.image), {6, 33, 11, 48}, "scratched");
  // No film at all: the starting means.
  Scan empty(30, 20, 2, 0);
  ExpectEdges(hwdust::findImageEdge(empty.image), {0, 19, 0, 29}, "no film");
}

TEST(IrDustSteps, ErosionTakesTheDiamondsSmallestInside) {
  Scan scan(5, 5, 2, 255);
  scan.image.Ir(2, 2) = 0;
  scan.image.Ir(0, 1) = 51;
  std::vector<double> line(5, -1.0);
  hwdust::dnsErodeSmDiamond(scan.image, 2, line.data());
  EXPECT_EQ(line, (std::vector<double>{1.0, 0.0, 0.0, 0.0, 1.0}));
  hwdust::dnsErodeSmDiamond(scan.image, 1, line.data());
  EXPECT_EQ(line, (std::vector<double>{1.0, 0.2, 0.0, 1.0, 1.0}));
  hwdust::dnsErodeSmDiamond(scan.image, 0, line.data());  // first row: its own
  EXPECT_EQ(line, (std::vector<double>{1.0, 0.2, 1.0, 1.0, 1.0}));
  std::vector<double> untouched(5, -1.0);
  hwdust::dnsErodeSmDiamond(scan.image, -1, untouched.data());
  hwdust::dnsErodeSmDiamond(scan.image, 5, untouched.data());
  EXPECT_EQ(untouched, std::vector<double>(5, -1.0));
}

// A w x w window of grey-and-green samples (3 a pixel): the left columns
// below `edge` dark, the rest light; the centre a defect.
struct Window {
  explicit Window(std::int32_t w, std::int32_t edge, std::uint16_t dark, std::uint16_t light)
      : width(w),
        samples(std::size_t(w) * std::size_t(w) * 3),
        labels(std::size_t(w) * std::size_t(w), hwdust::kGood) {
    for (std::int32_t y = 0; y < w; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t s = 0; s < 3; ++s)
          samples[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(s)] =
              x < edge ? dark : light;
    Mark(w / 2, w / 2, 0);
  }
  void Mark(std::int32_t y, std::int32_t x, std::uint16_t value) {
    const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
    labels[i] = hwdust::kNoConfidence;
    for (std::size_t s = 0; s < 3; ++s) samples[i * 3 + s] = value;
  }
  std::array<std::uint16_t, 3> Rebuild(std::int32_t graystep = 256) const {
    const std::int32_t half = (width - 1) / 2;
    return hwdust::directionalLocalRecons(samples.data(), labels.data(), 3, graystep, half - 1,
                                          half, half, width);
  }
  std::int32_t width;
  std::vector<std::uint16_t> samples;
  std::vector<std::uint8_t> labels;
};

TEST(IrDustSteps, DirectionalRebuildKeepsAnEdgeAndIgnoresDefects) {
  // Flat film: the speck takes its neighbours' level, whatever it held.
  EXPECT_EQ(Window(7, 0, 0, 30000).Rebuild(), (std::array<std::uint16_t, 3>{30000, 30000, 30000}));
  // A vertical edge just left of the speck: rebuilt along it, from the light side.
  EXPECT_EQ(Window(7, 3, 10000, 50000).Rebuild(),
            (std::array<std::uint16_t, 3>{50000, 50000, 50000}));
  // An edge below three grey steps is no edge: the window's mean.
  const std::array<std::uint16_t, 3> soft = Window(7, 3, 10000, 10700).Rebuild();
  EXPECT_GT(soft[1], 10000);
  EXPECT_LT(soft[1], 10700);
  // Other defects in the window do not count.
  Window specks(7, 0, 0, 30000);
  specks.Mark(2, 2, 0);
  specks.Mark(3, 4, 65535);
  EXPECT_EQ(specks.Rebuild(), (std::array<std::uint16_t, 3>{30000, 30000, 30000}));
  // Nothing counts: the centre keeps its value.
  Window all(5, 0, 0, 30000);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) all.Mark(y, x, 123);
  EXPECT_EQ(all.Rebuild(), (std::array<std::uint16_t, 3>{123, 123, 123}));
}

TEST(IrDustSteps, RepairSkipsTheBorderAndWhatLiesOutsideTheFilm) {
  const std::int32_t width = 20, height = 12, w = 5;
  std::vector<std::uint16_t> out(std::size_t(width) * height * 3, 30000);
  std::vector<std::uint8_t> labels(std::size_t(width) * height, hwdust::kGood);
  std::vector<std::int32_t> slots(height);
  for (std::int32_t y = 0; y < height; ++y)
    slots[std::size_t(y)] = (y * 7) % height;  // scrambled rows
  const auto mark = [&](std::int32_t y, std::int32_t x) {
    const std::size_t i = std::size_t(slots[std::size_t(y)]) * width + std::size_t(x);
    labels[i] = hwdust::kNoConfidence;
    for (std::size_t s = 0; s < 3; ++s) out[i * 3 + s] = 0;
  };
  const auto value = [&](std::int32_t y, std::int32_t x) {
    return out[(std::size_t(slots[std::size_t(y)]) * width + std::size_t(x)) * 3 + 1];
  };
  hwdust::RepairLines lines;
  lines.output = [&](std::int32_t y) {
    return out.data() + std::size_t(slots[std::size_t(y)]) * width * 3;
  };
  lines.labels = [&](std::int32_t y) {
    return labels.data() + std::size_t(slots[std::size_t(y)]) * width;
  };
  lines.width = width;
  lines.height = height;
  lines.spp = 3;
  const hwdust::FilmEdges edges{3, 8, 3, 15};
  for (const std::int32_t y : {1, 2, 3, 5, 8, 9, 10}) {
    for (const std::int32_t x : {1, 2, 3, 8, 9, 15, 16, 17}) mark(y, x);
  }
  for (std::int32_t y = 0; y < height; ++y)
    ASSERT_EQ(hwdust::dnsRepairNoConfPixels(lines, edges, w, y), 0);
  struct Row {
    std::int32_t y, x;
    bool repaired;
  };
  const Row rows[] = {
      {1, 8, false},                                  // within half of the top
      {2, 8, false},                                  // above the film's top edge
      {3, 8, true},   {3, 3, true},   {3, 2, false},  // left of its left edge
      {5, 15, true},  {5, 16, false},                 // right of its right edge
      {5, 17, false},                                 // within half of the side too
      {8, 9, true},   {9, 9, false},                  // below its bottom edge
      {10, 9, false},                                 // within half of the bottom
  };
  for (const Row& row : rows) {
    const std::size_t i = std::size_t(slots[std::size_t(row.y)]) * width + std::size_t(row.x);
    EXPECT_EQ(labels[i] == hwdust::kGood, row.repaired) << row.y << "," << row.x;
    EXPECT_EQ(value(row.y, row.x) == 30000, row.repaired) << row.y << "," << row.x;
  }
}

// A colour-and-confidence film of 7 x 7 pixels for the smoothing of its
// middle line with a 3 x 3 window: every row alike unless changed, every
// confidence 1, the noise 100 at every column.
struct SmoothBed {
  SmoothBed() : scan(7, 7, 4, 20000), ring(49, 1.0), noise(7, 100), out(7 * 3), labels(7, 0) {
    for (std::int32_t y = 0; y < 7; ++y) slots[y] = 6 - y;
    hwdust::Make2DGaussian(kernel, 3, 1.0);
    activity.init(2550, 12750);
    input.image = scan.image;
    input.slots = slots;
    input.ring = ring.data();
    input.kernel = kernel;
    input.activity = &activity;
    input.edges = {0, 6, 0, 6};
    input.w = 3;
  }
  void Column(std::int32_t x, std::uint16_t value) {
    for (std::int32_t y = 0; y < 7; ++y)
      for (std::int32_t s = 0; s < 3; ++s) scan.image.Pixel(y, x)[s] = value;
  }
  void Confidence(std::int32_t y, std::int32_t x, double c) {
    ring[std::size_t(slots[y]) * 7 + std::size_t(x)] = c;
  }
  std::int16_t Smooth(std::int32_t y = 3) {
    return hwdust::dnsConfSmooth(input, y, noise.data(), out.data(), labels.data());
  }
  std::uint16_t Out(std::int32_t x, std::int32_t s = 1) const {
    return out[std::size_t(x) * 3 + std::size_t(s)];
  }

  Scan scan;
  std::vector<double> ring;
  std::vector<std::uint16_t> noise;
  std::vector<std::uint16_t> out;
  std::vector<std::uint8_t> labels;
  std::int32_t slots[7];
  double kernel[9];
  hwdust::CLUT activity;
  hwdust::SmoothInput input;
};

TEST(IrDustSteps, SmoothingWeighsPairsByTheirSharedConfidence) {
  // Left of column 3 a grain of 5, right of it a step of 5000: the pairs'
  // mean is far from the centre, so with equal confidence on both pixels of
  // each pair (r = 1) the centre stays; the near single alone would move it.
  SmoothBed bed;
  bed.Column(2, 20005);
  bed.Column(4, 25000);
  ASSERT_EQ(bed.Smooth(), 0);
  EXPECT_EQ(bed.Out(3), 20000);
  EXPECT_EQ(bed.labels[3], hwdust::kGood);
  // Half the confidence on the step's side: the singles now count, and the
  // grain's side pulls the centre up.
  for (std::int32_t y = 0; y < 7; ++y) bed.Confidence(y, 4, 0.5);
  ASSERT_EQ(bed.Smooth(), 0);
  EXPECT_GT(bed.Out(3), 20000);
  EXPECT_LT(bed.Out(3), 20005);
}

TEST(IrDustSteps, SmoothingFillsASpeckAndMarksWhatItCannotTrust) {
  // One pixel without confidence on clear film takes its neighbours' level.
  SmoothBed speck;
  speck.scan.image.Pixel(3, 3)[0] = speck.scan.image.Pixel(3, 3)[1] =
      speck.scan.image.Pixel(3, 3)[2] = 4000;
  speck.Confidence(3, 3, 0.0);
  ASSERT_EQ(speck.Smooth(), 0);
  EXPECT_EQ(speck.Out(3), 20000);
  EXPECT_EQ(speck.labels[3], hwdust::kGood);
  // A patch without confidence: left as it is, marked for the repair.
  SmoothBed patch;
  for (std::int32_t y = 1; y < 6; ++y)
    for (std::int32_t x = 1; x < 6; ++x) {
      patch.Confidence(y, x, 0.0);
      for (std::int32_t s = 0; s < 3; ++s) patch.scan.image.Pixel(y, x)[s] = 4000;
    }
  ASSERT_EQ(patch.Smooth(), 0);
  EXPECT_EQ(patch.Out(3), 4000);
  EXPECT_EQ(patch.labels[3], hwdust::kNoConfidence);
  // No noise line: 2.
  EXPECT_EQ(hwdust::dnsConfSmooth(patch.input, 3, nullptr, patch.out.data(), patch.labels.data()),
            2);
}

TEST(IrDustSteps, SmoothingCopiesTheBorderAndWhatLiesOutsideTheFilm) {
  SmoothBed bed;
  bed.Column(2, 20005);
  bed.Column(4, 20010);  // grain: smoothed inside
  bed.Confidence(3, 5, 0.0);
  bed.scan.image.Pixel(3, 5)[1] = 7;
  bed.input.edges = {0, 6, 0, 4};
  ASSERT_EQ(bed.Smooth(), 0);
  EXPECT_NE(bed.Out(3), 20000);  // inside: smoothed
  EXPECT_EQ(bed.Out(5), 7);      // right of the film's right edge: copied
  EXPECT_EQ(bed.labels[5], hwdust::kNoConfidence);
  EXPECT_EQ(bed.Out(0), 20000);  // the border
  EXPECT_EQ(bed.labels[0], hwdust::kGood);
  // The first line (within the border) and a line below the film: copied.
  for (const std::int32_t y : {0, 5}) {
    bed.input.edges = {0, 4, 0, 6};
    ASSERT_EQ(bed.Smooth(y), 0);
    EXPECT_EQ(bed.Out(3), 20000) << y;
    EXPECT_EQ(bed.Out(4), 20010) << y;
  }
}

}  // namespace
