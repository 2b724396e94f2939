// What the halftoned planes look like: tone accuracy, white, black, curves,
// sliders and drop volumes, and planes that do not depend on banding.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/calvane/tests/CalvaneTestUtil.h"

using namespace calvane_test;

namespace {

// Each test runs a synthetic page through the C API with PageRun and looks only at the planes
// delivered, so what is checked is separation, tone curves and diffusion together. Tone tests
// print a flat square through Patch and compare the share of dots set, from Coverage, with the
// share the colour asks for. The rest compare planes exactly, either between two runs that must
// agree however the page is cut into bands or gaps, or against an error diffusion worked in the
// test itself. Any config changes must be made before Patch or Run is called.
constexpr uint32_t kSide = 128;

// The input colour that asks dye `ink` (0 K, 1 C, 2 M, 3 Y) for tone t.
uint32_t PatchColour(int ink, int t) {
  // RGB counts light and tone counts ink, so the channel is the complement: t 102 gives v 153, and
  // cyan is then 0x99FFFF. The other channels stay at 255, which leaves no common part of the
  // three inks that could turn into black.
  uint32_t v = uint32_t(255 - t);
  switch (ink) {
    case 0:
      return v << 16 | v << 8 | v;
    case 1:
      return v << 16 | 0xFFFF;
    case 2:
      return 0xFF0000 | v << 8 | 0xFF;
    default:
      return 0xFFFF00 | v;
  }
}

// Fills in just what the caller left out. Dyes come first because the config is built from them.
std::vector<Raster> Patch(PageRun& run, uint32_t colour, uint32_t side = kSide) {
  if (run.dyes.empty()) run.dyes = Kcmy();
  TOrvConfig saved = run.config;
  // A zero recordSize marks a config nobody has set up, so sliders set by a test on a built config
  // survive. The band width leaves room for dyes at twice the input resolution: a side of 128
  // gives 306, enough for 256 dots.
  if (run.config.recordSize == 0) run.config = Config(run.dyes, uint16_t(side * 2 + 50));
  Image img(side, side, colour);
  auto r = run.Run(img, Bands(side, 32));
  EXPECT_EQ(run.status, 0);
  (void)saved;
  return r;
}

TEST(CalvaneQuality, FlatPatchesMatchTheirToneWithinOneAndAHalfPercent) {
  for (uint16_t levels : {2, 4}) {
    for (int ink = 0; ink < 4; ++ink) {
      // Steps of 17 take in both ends, 0 and 255, where the planes must come out practically empty
      // and practically full.
      for (int t = 0; t <= 255; t += 17) {
        PageRun run;
        run.dyes = Kcmy(600, 600, levels);
        auto r = Patch(run, PatchColour(ink, t));
        for (int other = 0; other < 4; ++other) {
          double c = Coverage(r, uint16_t(other), levels, kSide);
          // The other three dyes must stay empty, so ink leaking from one dye to another fails
          // here as well as a wrong tone.
          double want = other == ink ? t / 255.0 : 0.0;
          EXPECT_NEAR(c, want, 0.015)
              << "levels " << levels << " ink " << ink << " dye " << other << " tone " << t;
        }
      }
    }
  }
}

TEST(CalvaneQuality, ColourAt1200FromInputAt600KeepsTone) {
  PageRun run;
  run.dyes = Kcmy(600, 1200);
  auto r = Patch(run, 0x80C0FF);  // c 127, m 63
  // At 1200 dpi each row holds 256 dots, so Coverage has to divide by twice the side.
  EXPECT_NEAR(Coverage(r, 1, 2, kSide * 2), 127 / 255.0, 0.015);
  EXPECT_NEAR(Coverage(r, 2, 2, kSide * 2), 63 / 255.0, 0.015);
  // A raster still spans one 600 dpi input row. It holds one black plane and, for each of three
  // colours, two rows of dots: 1 + 3 x 2 = 7.
  EXPECT_EQ(r.size(), kSide);
  EXPECT_EQ(r[0].size(), 7u);
}

TEST(CalvaneQuality, WhiteNeverInks) {
  // Noise with white holes: no dye sets a bit where the input is white.
  Image img(160, 96);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x) {
      seed = seed * 1103515245u + 12345u;
      // White cells of 5 x 3 pixels run diagonally, so their edges fall inside bytes and inked
      // pixels push error into them from the side and from above.
      bool white = ((x / 5) + (y / 3)) % 3 == 0;
      img.Set(x, y, white ? 0xFFFFFF : (seed >> 8) & 0xFFFFFF);
    }
  for (int levels : {2, 3}) {
    PageRun run;
    run.dyes = Kcmy(600, 600, uint16_t(levels));
    run.config = Config(run.dyes, 200);
    // Bands of 7 rows do not line up with the 3-row cells, so some seams cut through a white cell.
    auto r = run.Run(img, Bands(img.height, 7));
    // The loop below uses the raster index as the image row, which holds only with one raster per
    // row.
    ASSERT_EQ(r.size(), img.height);
    uint64_t inked = 0;
    for (uint32_t y = 0; y < img.height; ++y)
      for (const Plane& p : r[y])
        for (uint32_t x = 0; x < img.width; ++x) {
          // The leftmost pixel is the top bit: x 10 is bit 5 of byte 1. Planes of either bit are
          // tested alike, since neither may mark a white pixel.
          bool set = (p.bytes[x / 8] >> (7 - x % 8)) & 1;
          bool white = ((x / 5) + (y / 3)) % 3 == 0;
          EXPECT_FALSE(set && white) << "x " << x << " y " << y;
          inked += set;
        }
    // Without this, blank planes would pass.
    EXPECT_GT(inked, 0u);
  }
}

TEST(CalvaneQuality, SolidBlackIsBlackOnlyUnlessFortified) {
  for (bool fortify : {false, true}) {
    PageRun run;
    run.dyes = Kcmy();
    run.config = Config(run.dyes, 300);
    // This must follow the Config call, which replaces the whole struct. Patch then keeps the
    // setting because recordSize is no longer zero.
    run.config.kFortification = fortify;
    auto r = Patch(run, 0x000000);
    EXPECT_NEAR(Coverage(r, 0, 2, kSide), 1.0, 0.001);
    // Fortified, each colour gets a quarter of the black in whole numbers, 255 / 4 = 63.
    for (uint16_t d = 1; d < 4; ++d)
      EXPECT_NEAR(Coverage(r, d, 2, kSide), fortify ? 63 / 255.0 : 0.0, 0.015) << d;
  }
}

TEST(CalvaneQuality, BlackBitsPrintFullBlackWithoutColour) {
  // The colour separates into K 63, C 144, M 64 and Y 0, so where the black bits fail to take
  // over, cyan and magenta dots appear and black has holes.
  Image img(64, 32, 0x3080C0);
  std::vector<uint8_t> k(8 * 32, 0);
  // A row of 64 pixels takes 8 bytes, and byte 2 starts at column 16.
  for (uint32_t y = 0; y < 32; ++y) k[y * 8 + 2] = 0xF0;  // columns 16..19
  PageRun run;
  run.dyes = Kcmy();
  run.config = Config(run.dyes, 100);
  run.kBits = &k;
  auto r = run.Run(img, Bands(32, 8));
  ASSERT_EQ(run.status, 0);
  for (const Raster& raster : r)
    for (const Plane& p : raster) {
      uint8_t bits = p.bytes[2] & 0xF0;
      EXPECT_EQ(bits, p.dye == 0 ? 0xF0 : 0x00) << p.dye;
    }
}

TEST(CalvaneQuality, HalvingCurveHalvesCoverage) {
  std::vector<uint16_t> curve(256);
  // Tone 136 gives 136 x 4095 / 255 / 2 = 1092, which is 0.267 of 4095, or 136 / 510.
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = uint16_t(i * 4095 / 255 / 2);
  for (int t : {68, 136, 204, 255}) {
    PageRun run;
    run.dyes = Kcmy();
    for (auto& d : run.dyes) {
      // The dyes hold a bare pointer, so the curve is declared outside the loop and outlives each
      // run.
      d.curveData = curve.data();
      d.curveSize = 256;
      d.calibrationValue = 4095;
      d.dropVolume = -2;
    }
    auto r = Patch(run, PatchColour(1, t));
    EXPECT_NEAR(Coverage(r, 1, 2, kSide), t / 510.0, 0.015) << t;
  }
}

// Sliders and drop volumes as docs/halftoning.md gives them.
TEST(CalvaneQuality, SlidersAndDropVolumesMoveCoverage) {
  struct Case {
    const char* what;
    void (*set)(PageRun&);
    uint32_t colour;
    int dye;
    double want;
  };
  // Most cases start from tone 102, a coverage of 0.4. Cyan +50 multiplies it by 1.5 to 0.6, and
  // density +2 by 1.2 to 0.48. Brightness +25 moves the channel from 153 halfway to white, 204,
  // leaving 51 or 0.2. Full cyan in grayscale has luma 178, hence black 77. A drop twice the
  // nominal size needs half the dots, so 0.8 becomes 0.4.
  const Case cases[] = {
      {"cyan +50", [](PageRun& r) { r.config.cyanAdjustment = 50; }, PatchColour(1, 102), 1, 0.6},
      {"cyan -50", [](PageRun& r) { r.config.cyanAdjustment = -50; }, PatchColour(1, 102), 1, 0.2},
      {"magenta +20", [](PageRun& r) { r.config.magentaAdjustment = 20; }, PatchColour(2, 102), 2,
       0.48},
      {"yellow -50", [](PageRun& r) { r.config.yellowAdjustment = -50; }, PatchColour(3, 204), 3,
       0.4},
      {"black +50", [](PageRun& r) { r.config.blackAdjustment = 50; }, PatchColour(0, 102), 0, 0.6},
      {"slider 51 clamps to 50", [](PageRun& r) { r.config.cyanAdjustment = 51; },
       PatchColour(1, 102), 1, 0.6},
      {"density +2", [](PageRun& r) { r.config.inkDensity = 2; }, PatchColour(1, 102), 1, 0.48},
      {"density -2", [](PageRun& r) { r.config.inkDensity = -2; }, PatchColour(1, 102), 1, 0.32},
      {"brightness +50", [](PageRun& r) { r.config.brightness = 50; }, PatchColour(1, 102), 1, 0.0},
      {"brightness +25", [](PageRun& r) { r.config.brightness = 25; }, PatchColour(1, 102), 1, 0.2},
      {"brightness -50", [](PageRun& r) { r.config.brightness = -50; }, PatchColour(1, 102), 0,
       1.0},
      {"saturation -50", [](PageRun& r) { r.config.saturation = -50; }, PatchColour(1, 102), 1,
       0.0},
      {"saturation +25", [](PageRun& r) { r.config.saturation = 25; }, PatchColour(1, 102), 1, 0.6},
      {"tone +50: less cyan", [](PageRun& r) { r.config.colorTone = 50; }, PatchColour(1, 102), 1,
       0.2},
      {"tone +50: more yellow", [](PageRun& r) { r.config.colorTone = 50; }, PatchColour(3, 102), 3,
       0.6},
      {"grayscale: cyan becomes grey", [](PageRun& r) { r.config.grayscale = 1; },
       PatchColour(1, 255), 0, 77 / 255.0},
      {"grayscale: no colour", [](PageRun& r) { r.config.grayscale = 1; }, PatchColour(1, 255), 1,
       0.0},
      {"grayscale mode 2: composite grey",
       [](PageRun& r) {
         r.config.grayscale = 1;
         r.config.grayscaleMode2 = 1;
       },
       PatchColour(0, 102), 1, 0.4},
      {"grayscale mode 2: no black",
       [](PageRun& r) {
         r.config.grayscale = 1;
         r.config.grayscaleMode2 = 1;
       },
       PatchColour(0, 102), 0, 0.0},
      {"twice the nominal drop", [](PageRun& r) { r.dyes[1].dropVolume = 10200; },
       PatchColour(1, 204), 1, 0.4},
      {"drop of black at 7500", [](PageRun& r) { r.dyes[0].dropVolume = 7500; },
       PatchColour(0, 102), 0, 0.8},
      {"drop unknown", [](PageRun& r) { r.dyes[1].dropVolume = -1; }, PatchColour(1, 102), 1, 0.4},
      {"product 25 nominal 5000",
       [](PageRun& r) {
         r.config.productType = 25;
         r.dyes[1].dropVolume = 10000;
       },
       PatchColour(1, 204), 1, 0.4},
  };
  for (const Case& c : cases) {
    PageRun run;
    run.dyes = Kcmy();
    // Built before the case's setter runs, since building it afterwards would wipe the slider.
    run.config = Config(run.dyes, kSide * 2 + 50);
    c.set(run);
    auto r = Patch(run, c.colour);
    EXPECT_NEAR(Coverage(r, uint16_t(c.dye), 2, kSide), c.want, 0.015) << c.what;
  }
}

Image Photo(uint32_t w, uint32_t h) {
  Image img(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t r = (x * 255 / w), g = (y * 255 / h), b = ((x + y) * 7) & 0xFF;
      // Nine white rows a third of the way down: rows 85 to 93 of a 256-row page. Bands of one row
      // are then wholly white there, and a seam of 7-row bands, at row 91, falls inside the
      // stripe.
      bool white = y >= h / 3 && y < h / 3 + 9;
      img.Set(x, y, white ? 0xFFFFFF : r << 16 | g << 8 | b);
    }
  return img;
}

TEST(CalvaneQuality, PlanesDoNotDependOnBanding) {
  const Image img = Photo(150, 256);
  for (auto dyes : {Kcmy(), Kcmy(600, 1200, 3)}) {
    PageRun one;
    one.dyes = dyes;
    one.config = Config(dyes, 400);
    const auto whole = one.Run(img, Bands(256, 256));
    ASSERT_EQ(whole.size(), 256u);
    // Bands of 7 leave a last one of 4 rows, since 36 x 7 = 252.
    for (uint32_t rows : {1u, 7u, 32u, 128u}) {
      PageRun run;
      run.dyes = dyes;
      run.config = Config(dyes, 400);
      // Equality covers dye, bit and row numbers and the order of planes, as well as the bytes.
      EXPECT_EQ(run.Run(img, Bands(256, rows)), whole) << rows;
    }
    PageRun again;
    again.dyes = dyes;
    again.config = Config(dyes, 400);
    EXPECT_EQ(again.Run(img, Bands(256, 256)), whole);
  }
}

bool AllWhite(const Raster& r) {
  for (const Plane& p : r)
    for (uint8_t b : p.bytes)
      if (b) return false;
  return true;
}

// SkipWhite(n) leaves the planes around the gap as n white rows do, also
// when the gap starts or ends inside a raster (input at 1200, black at 600).
TEST(CalvaneQuality, SkippingWhiteEqualsWhiteRows) {
  const Image img = Photo(120, 64);
  Image withGap(img.width, 64 + 21);
  for (uint32_t y = 0; y < withGap.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x) {
      // Rows 0 to 15 come from the photo, 16 to 36 are the gap, and from 37 on the photo resumes
      // at its row 16. The odd length of 21 makes the gap end inside a raster when two input rows
      // share one.
      const uint8_t* p = y < 16 ? img.Row(y) + x * 4 : y < 37 ? nullptr : img.Row(y - 21) + x * 4;
      withGap.Set(x, y, p ? uint32_t(p[1]) << 16 | p[2] << 8 | p[3] : 0xFFFFFF);
    }
  for (uint16_t inDpi : {600, 1200}) {
    for (auto dyes : {Kcmy(), Kcmy(600, 1200), Kcmy(600, 1200, 4)}) {
      PageRun white;
      white.dyes = dyes;
      white.inDpiH = white.inDpiV = inDpi;
      white.config = Config(dyes, 400);
      auto expect = white.Run(withGap, {{0, 16}, {16, 21}, {37, 48}});
      PageRun skip = white;
      // The copy brings along the status of the finished run, and Note keeps the first non-zero
      // value, so it is cleared to report this run alone.
      skip.status = 0;
      Image shifted = withGap;  // rows 37.. stay where the steps read them
      auto got = skip.Run(shifted, {{0, 16}, {0, 21, true}, {37, 48}});
      ASSERT_EQ(skip.status, 0);
      // Skipped rasters are absent; the others are identical and in order.
      std::vector<Raster> a, b;
      // White rasters are dropped from both sides, because the photo has a white stripe of its own
      // that is delivered either way.
      for (auto& r : expect)
        if (!AllWhite(r)) a.push_back(r);
      for (auto& r : got)
        if (!AllWhite(r)) b.push_back(r);
      EXPECT_EQ(a, b) << inDpi << " dpi, " << dyes[1].verticalResolution;
      // Shows that the gap was really left out, which the filtered comparison cannot tell.
      EXPECT_LT(got.size(), expect.size());
      // The gap at the page top is counted before the first band as well.
      PageRun topWhite = white, topSkip = white;
      auto t1 = topWhite.Run(withGap, {{16, 21}, {37, 48}});
      auto t2 = topSkip.Run(withGap, {{0, 21, true}, {37, 48}});
      std::vector<Raster> c, d;
      for (auto& r : t1)
        if (!AllWhite(r)) c.push_back(r);
      for (auto& r : t2)
        if (!AllWhite(r)) d.push_back(r);
      EXPECT_EQ(c, d);
    }
  }
}

// The black plane of a grey page against Floyd-Steinberg worked pixel by
// pixel: 7, 3, 5, 1 sixteenths, serpentine, errors off the row's ends
// dropped, a white pixel inking nothing and dropping the error that reached
// it; at 1200 dpi from a 600 dpi page each input pixel makes 2 x 2 dots.
// Widths cut the rows inside a byte and at its ends.  White lies scattered,
// in runs of whole bytes at a row's start, end or middle over grey rows
// (beginning or ending at a byte's edge next to grey, whose error must
// still go on, both ways of the serpentine), or fills rows that follow
// rows whose error is still carried.
TEST(CalvaneQuality, TwoLevelDiffusionIsFloydSteinbergDotForDot) {
  enum Layout { kScattered, kStart, kEnd, kMiddle, kRows };
  const auto white = [](Layout layout, uint32_t x, uint32_t y, uint32_t width) {
    switch (layout) {
      case kScattered:
        return (x + y) % 5 == 0;
      case kStart:
        // White rows 0, 3, 6 and 9 alternate between 16 and 24 pixels, and between the two
        // directions at 600 dpi.
        return y % 3 == 0 && x < 8 * (2 + y % 2);
      case kEnd:
        return y % 3 == 0 && x + 13 + y >= width;
      case kMiddle:
        // The first run ends inside a byte, the second starts inside one, and the third is exactly
        // byte 9.
        return y % 3 == 0 && ((x >= 16 && x < 36) || (x >= 45 && x < 64) || (x >= 72 && x < 80));
      case kRows:
        return y % 4 == 2 || y == 3;
    }
    return false;
  };
  for (Layout layout : {kScattered, kStart, kEnd, kMiddle, kRows})
    for (uint16_t res : {600, 1200}) {
      for (uint32_t width : {1u, 7u, 8u, 9u, 13u, 16u, 61u, 100u, 173u, 250u}) {
        const uint32_t height = 12, scale = res / 600, w = width * scale;
        Image img(width, height);
        std::vector<int> tone(size_t(w) * height * scale);  // 12-bit tone per dot
        uint32_t seed = width * 7 + res;
        for (uint32_t y = 0; y < height; ++y) {
          for (uint32_t x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t v = white(layout, x, y, width) ? 255 : (seed >> 16) & 0xFF;
            img.Set(x, y, v << 16 | v << 8 | v);
            for (uint32_t dy = 0; dy < scale; ++dy)
              for (uint32_t dx = 0; dx < scale; ++dx)
                tone[(size_t(y) * scale + dy) * w + x * scale + dx] = int(255 - v) * 4095 / 255;
          }
        }
        std::vector<std::vector<uint8_t>> expected;
        std::vector<int> cur(w + 2, 0), next(w + 2, 0);  // sixteenths, one spare each side
        // Direction follows the dot row, not the image row, so at 1200 dpi the two dot rows of one
        // input row run opposite ways.
        for (uint32_t y = 0; y < height * scale; ++y) {
          std::vector<uint8_t> row((w + 7) / 8, 0);
          const bool back = y % 2 == 1;
          int carried = 0;
          // After the swap this buffer still holds the errors of an earlier row, which would
          // otherwise be added in again.
          std::fill(next.begin(), next.end(), 0);
          for (uint32_t n = 0; n < w; ++n) {
            const int x = back ? int(w - 1 - n) : int(n), dir = back ? -1 : 1;
            const int t = tone[size_t(y) * w + x];
            int e = 0;
            if (t != 0) {
              const int sixteenths = cur[x + 1] + carried;
              // Rounds down for negative sums too, where plain division would round towards zero:
              // -1 gives -1, -16 gives -1 and -17 gives -2.
              const int v = t + (sixteenths >= 0 ? sixteenths / 16 : -((15 - sixteenths) / 16));
              const bool dot = v >= 2048;
              // Tone 2184 with no error makes a dot and leaves -1911. The next pixel receives 7 x
              // -1911 = -13377 sixteenths, which is -837, so the same tone there comes to 1347 and
              // makes no dot.
              e = v - (dot ? 4095 : 0);
              if (dot) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            carried = 7 * e;
            // Using dir mirrors the weights on the way back: 3 always goes below the pixel just
            // passed and 1 below the one to come.
            next[x + 1 - dir] += 3 * e;
            next[x + 1] += 5 * e;
            next[x + 1 + dir] += e;
          }
          next[0] = next[w + 1] = 0;  // off the row
          std::swap(cur, next);
          expected.push_back(row);
        }
        PageRun run;
        run.dyes = {Dye(0, 2, res, res)};
        run.config = Config(run.dyes, uint16_t(w + 50));
        std::vector<std::vector<uint8_t>> actual;
        // At 1200 dpi a raster carries two planes, one for each dot row, so flattening them gives
        // one entry per row of the reference. The 4-row bands make error cross two seams that the
        // reference does not have.
        for (const Raster& r : run.Run(img, Bands(height, 4)))
          for (const Plane& p : r) actual.push_back(p.bytes);
        EXPECT_EQ(run.status, 0);
        // Whole bytes are compared, so the unused bits after the last pixel must be zero as well.
        EXPECT_EQ(actual, expected)
            << res << " dpi, " << width << " pixels, white layout " << int(layout);
      }
    }
}

}  // namespace
