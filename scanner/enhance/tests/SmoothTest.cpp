// The colour conversions and the selective smoothing stage on the stage
// harness (bands of 1, 7 and 20 lines must agree).

#include "scanner/enhance/TbiselSmooth5.h"
#include "scanner/enhance/Ycc.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/CollabMessages.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

using orv_enhance_test::At;
using orv_enhance_test::Bands;
using orv_enhance_test::Make;
using orv_enhance_test::Picture;
using Triple = std::array<std::uint16_t, 3>;

Triple ToYcc(Triple p) {
  rgb2ycc(p.data(), 1, 3);
  return p;
}
Triple ToRgb(Triple p) {
  ycc2rgb(p.data(), 1, 3);
  return p;
}

TEST(YccTest, KnownColours) {
  const struct {
    const char* name;
    Triple rgb, ycc, back;
  } cases[] = {
      {"black", {0, 0, 0}, {0, 32767, 32767}, {0, 0, 0}},
      {"white", {65535, 65535, 65535}, {65503, 32799, 32799}, {65510, 65431, 65522}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToYcc(c.rgb), c.ycc);
    EXPECT_EQ(ToRgb(c.ycc), c.back);
  }
}

TEST(YccTest, OutsideTheCubeTheLuminanceMoves) {
  // Plain clipping would give the second triple of each row.
  const struct {
    const char* name;
    Triple ycc, rgb, clipped;
  } cases[] = {
      {"too bright blue: luminance falls",
       {65535, 60000, 32767},
       {17305, 7904, 65535},
       {65535, 56134, 65535}},
      {"dark red: luminance rises", {0, 32767, 60000}, {57631, 0, 19454}, {38177, 0, 0}},
      {"both chrominances high", {30000, 65535, 65535}, {47758, 0, 59854}, {65535, 0, 65535}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToRgb(c.ycc), c.rgb);
    EXPECT_NE(c.rgb, c.clipped);
  }
}

TEST(YccTest, FewerThanThreeSamplesStay) {
  std::uint16_t line[4] = {100, 200, 300, 400};
  rgb2ycc(line, 2, 2);
  ycc2rgb(line, 2, 2);
  EXPECT_EQ(line[0], 100);
  EXPECT_EQ(line[3], 400);
}

orv_test::Pulled Smooth(const Picture& p, std::uint8_t mode, bool enabled = true) {
  cCollabMap board;
  TbiselSmooth5 stage(&board, mode);
  stage.CoPutValue(kIMnoiseReductionEnabled, enabled ? 1 : 0);
  const orv_test::Pulled out = Bands(stage, &board, p);
  EXPECT_EQ(orv_test::FirstFailure(out), 0);
  return out;
}

TEST(SmoothTest, PublishesItsSwitch) {
  cCollabMap board;
  TbiselSmooth5 stage(&board, 1);
  EXPECT_EQ(CollabInt(stage.CoGetValue(kIMnoiseReductionEnabled)), 0);
  stage.CoPutValue(kIMnoiseReductionEnabled, 1);
  EXPECT_EQ(CollabInt(stage.CoGetValue(kIMnoiseReductionEnabled)), 1);
}

TEST(SmoothTest, LinesPassUnchangedWhenOffOrNotSmoothed) {
  std::mt19937 random(5);
  const auto noisy = [&](int, int, int) { return 30000 + int(random() % 4000); };
  const struct {
    const char* name;
    IMAGE_TYPE type;
    IMAGE_FORMAT format;
    bool enabled;
  } cases[] = {
      {"switched off", kTypeRGB16, kFormat16Bit, false},
      {"8-bit samples", kTypeRGB16, kFormat8Bit, true},
      {"8-bit plain rows", kTypeRGB16, kFormatPlain, true},
      {"line art", kTypeLineArt, kFormat16Bit, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p{orv_test::MakeMap(c.type, c.format, 12, 9), {}};
    p.rows.resize(std::size_t(p.map.fBytesPerRow * p.map.fHeight));
    for (auto& b : p.rows) b = static_cast<std::uint8_t>(noisy(0, 0, 0));
    EXPECT_EQ(Smooth(p, 1, c.enabled).rows, p.rows);
  }
}

TEST(SmoothTest, FlatsAndLineEndsStay) {
  std::mt19937 random(11);
  const struct {
    const char* name;
    IMAGE_TYPE type;
    std::uint8_t mode;
    std::function<int(int, int, int)> f;
  } cases[] = {
      {"gray flat", kTypeGray16, 1, [](int, int, int) { return 23456; }},
      {"colour flat, samples", kTypeRGB16, 0, [](int, int, int c) { return 9000 + 5000 * c; }},
      {"colour flat, luminance", kTypeRGB16, 1, [](int, int, int c) { return 9000 + 5000 * c; }},
      {"noisy gray", kTypeGray16, 0, [&](int, int, int) { return 20000 + int(random() % 3000); }},
      {"noisy colour", kTypeRGB16, 1, [&](int, int, int) { return 20000 + int(random() % 3000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = Make(c.type, 14, 10, c.f);
    const orv_test::Pulled out = Smooth(p, c.mode);
    const int n = p.map.fSamplesPerPixel;
    const bool converts = c.mode == 1 && n == 3;
    const bool flat = std::string(c.name).find("flat") != std::string::npos;
    for (int y = 0; y < p.map.fHeight; ++y) {
      for (int x = 0; x < p.map.fWidth; ++x) {
        if (!flat && x != 0 && x != p.map.fWidth - 1) continue;
        Triple in{};
        for (int k = 0; k < n; ++k) in[std::size_t(k)] = At(p, x, y, k);
        // The luminance road takes every pixel through the round trip.
        const Triple want = converts ? ToRgb(ToYcc(in)) : in;
        for (int k = 0; k < n; ++k) {
          ASSERT_EQ(out.Row16(y)[x * n + k], want[std::size_t(k)]) << x << "," << y;
        }
      }
    }
  }
}

double Rms(const orv_test::Pulled& out, int x0, int x1, int y0, int y1, double mean) {
  double sum = 0;
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double d = out.Row16(y)[x] - mean;
      sum += d * d;
      ++count;
    }
  }
  return std::sqrt(sum / count);
}

TEST(SmoothTest, NoiseIsAveragedAndAStepEdgeKept) {
  std::mt19937 random(21);
  std::normal_distribution<double> noise(0.0, 500.0);
  const int width = 40;
  const int edge = 20;
  const Picture p = Make(kTypeGray16, width, 30, [&](int x, int, int) {
    return (x < edge ? 13107 : 52428) + int(noise(random));
  });
  const orv_test::Pulled in{0, 0, 0, p.map, p.map, p.rows, {}, 30};
  // Mode 0's multiplier (2.5) lets most pairs count; mode 1 smooths gray
  // with the luminance multiplier (1.0), more cautiously.
  for (const auto& [mode, factor] : {std::pair<std::uint8_t, double>{0, 0.6}, {1, 0.9}}) {
    SCOPED_TRACE(int(mode));
    const orv_test::Pulled out = Smooth(p, mode);
    EXPECT_LT(Rms(out, 3, edge - 3, 3, 27, 13107), factor * Rms(in, 3, edge - 3, 3, 27, 13107));
    EXPECT_LT(Rms(out, edge + 3, width - 3, 3, 27, 52428),
              factor * Rms(in, edge + 3, width - 3, 3, 27, 52428));
    // The pixels beside the edge keep their side: no pair across it counts.
    for (int y = 0; y < 30; ++y) {
      EXPECT_LT(std::abs(out.Row16(y)[edge - 1] - 13107), 2500) << y;
      EXPECT_LT(std::abs(out.Row16(y)[edge] - 52428), 2500) << y;
    }
  }
}

// The smoothing of one pixel with a fixed noise level, written out.
int Reference(const Picture& p, int x, int y, int c, int level, double multiplier) {
  // Truncated toward zero, as the stage does.
  const int h = p.map.fHeight;
  auto s = [&](int dx, int dy) { return int(At(p, x + dx, std::clamp(y + dy, 0, h - 1), c)); };
  const int t = int(level * multiplier);
  const int centre = s(0, 0);
  int sum = 0;
  for (const int d : {s(-1, -1) + s(1, 1) - 2 * centre, s(0, -1) + s(0, 1) - 2 * centre,
                      s(1, -1) + s(-1, 1) - 2 * centre, s(-1, 0) + s(1, 0) - 2 * centre}) {
    const int m = std::abs(d);
    if (m < t) {
      sum += d;
    } else if (m < 5 * t) {
      sum += (d < 0 ? -1 : 1) * ((5 * t - m) / 4);
    }
  }
  return std::clamp(centre + sum / 9, 0, 65535);
}

// The noise lines of each output line: the window's lines as delivered,
// fed in order, the first line three times and the last twice more.
std::vector<std::vector<std::uint16_t>> WindowNoise(const Picture& p) {
  const int w = p.map.fWidth;
  const int h = p.map.fHeight;
  NoiseEst est;
  EXPECT_EQ(est.init(w, h, p.map.fSamplesPerPixel, 5, 3, 2, 1), 0);
  std::vector<int> order = {0, 0};
  for (int y = 0; y < h; ++y) order.push_back(y);
  order.push_back(h - 1);
  order.push_back(h - 1);
  std::vector<std::vector<std::uint16_t>> lines;
  for (std::size_t i = 0; i < order.size(); ++i) {
    est.PutImageLine(
        reinterpret_cast<const std::uint16_t*>(p.rows.data() + order[i] * p.map.fBytesPerRow));
    if (i >= 4) {
      const std::uint16_t* noise = est.GetNoise();
      lines.emplace_back(noise, noise + w);
    }
  }
  return lines;
}

// The picture in luminance and chrominance.
Picture Converted(Picture p) {
  for (int y = 0; y < p.map.fHeight; ++y) {
    rgb2ycc(reinterpret_cast<std::uint16_t*>(p.rows.data() + y * p.map.fBytesPerRow), p.map.fWidth,
            p.map.fSamplesPerPixel);
  }
  return p;
}

TEST(SmoothTest, EveryPixelAsWrittenOut) {
  const struct {
    const char* name;
    IMAGE_TYPE type;
    std::uint8_t mode;
    bool refused;  // the estimator's first array
    double luma, chroma;
  } cases[] = {
      {"no estimate: level 1536", kTypeGray16, 0, true, 2.5, 2.5},
      {"gray, samples", kTypeGray16, 0, false, 2.5, 2.5},
      {"gray, luminance multiplier", kTypeGray16, 1, false, 1.0, 1.0},
      {"colour, samples", kTypeRGB16, 0, false, 2.5, 2.5},
      {"colour, luminance and chrominance", kTypeRGB16, 1, false, 1.0, 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(4);
    const Picture p = Make(c.type, 11, 9, [&](int x, int, int ch) {
      return 30000 + 900 * x - 3000 * ch + int(random() % 9000);
    });
    const int n = p.map.fSamplesPerPixel;
    const bool converts = c.mode == 1 && n == 3;
    const Picture smoothed = converts ? Converted(p) : p;
    const auto estimated = WindowNoise(p);
    cCollabMap board;
    TbiselSmooth5 stage(&board, c.mode);
    stage.CoPutValue(kIMnoiseReductionEnabled, 1);
    orv_test::ImageSource source(&board, p.map, p.rows);
    stage.connectInput(&source);
    {
      orv_test::RefusedAllocation refuse(c.refused ? 1 : 1000);
      EXPECT_EQ(stage.init(), 0);
    }
    Tbuffer buffer(stage.getOutputMap());
    ASSERT_TRUE(buffer.resize(9));
    std::int32_t count = 9;
    ASSERT_EQ(stage.getImage(&count, &buffer), 0);
    ASSERT_EQ(count, 9);
    for (int y = 0; y < 9; ++y) {
      std::vector<std::uint16_t> want(std::size_t(11 * n));
      for (int x = 0; x < 11; ++x) {
        for (int k = 0; k < n; ++k) {
          const int level = c.refused ? TbiselSmooth5::kDefaultNoise : estimated[std::size_t(y)][x];
          want[std::size_t(x * n + k)] =
              x == 0 || x == 10
                  ? At(smoothed, x, y, k)
                  : std::uint16_t(Reference(smoothed, x, y, k, level, k >= 1 ? c.chroma : c.luma));
        }
      }
      if (converts) ycc2rgb(want.data(), 11, n);
      const std::uint16_t* row = buffer.buf16(0, y);
      ASSERT_EQ(std::vector<std::uint16_t>(row, row + 11 * n), want) << "line " << y;
    }
    stage.term();
    stage.connectInput(nullptr);
  }
}

TEST(SmoothTest, TheBottomEdgeIsARealCopyOfTheLastLine) {
  std::mt19937 random(9);
  std::vector<int> samples(13 * 8 * 3);
  for (int& s : samples) s = 15000 + int(random() % 6000);
  const auto f = [&](int x, int y, int c) { return samples[std::size_t((y * 13 + x) * 3 + c)]; };
  const Picture shortOne = Make(kTypeRGB16, 13, 6, f);
  // The same picture with its last line there twice more.
  const Picture longer =
      Make(kTypeRGB16, 13, 8, [&](int x, int y, int c) { return f(x, std::min(y, 5), c); });
  for (std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    const orv_test::Pulled a = Smooth(shortOne, mode);
    const orv_test::Pulled b = Smooth(longer, mode);
    const auto bytes = std::size_t(shortOne.map.fBytesPerRow);
    // The last line sees two copies of itself below it either way.
    EXPECT_TRUE(std::equal(a.rows.end() - std::ptrdiff_t(bytes), a.rows.end(),
                           b.rows.begin() + std::ptrdiff_t(5 * bytes)));
  }
}

}  // namespace
