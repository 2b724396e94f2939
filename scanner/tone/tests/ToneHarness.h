#pragma once
// The tone tests' frame: a stage (or chain) behind an image source, pulled
// in bands of 1, 7 and 20 lines, which must all give the same output.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/tone/Thistogram.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace orv_tone_test {

using Pixel = std::array<std::uint16_t, 3>;

// An RGB16 map of `pixels` in one row per `width` pixels.
inline TransformMap RGBMap(std::int32_t width, std::int32_t height) {
  return orv_test::MakeMap(kTypeRGB16, kFormat16Bit, width, height);
}

inline std::vector<std::uint8_t> RowsOf(const TransformMap& map, const std::vector<Pixel>& pixels) {
  return orv_test::Rows16(map, [&](std::int32_t x, std::int32_t y, std::int32_t c) {
    return pixels[std::size_t(y * map.fWidth + x) % pixels.size()][std::size_t(c)];
  });
}

inline std::vector<Pixel> PixelsOf(const orv_test::Pulled& out) {
  std::vector<Pixel> pixels;
  for (std::int32_t y = 0; y < out.lines; ++y) {
    const std::uint16_t* row = out.Row16(y);
    for (std::int32_t x = 0; x < out.map.fWidth; ++x) {
      pixels.push_back({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
    }
  }
  return pixels;
}

// `last` (with `first` the head of its chain below the source) over the
// rows, in bands of 1, 7 and 20: the three outputs must agree; the first.
inline orv_test::Pulled RunBands(cCollabMap* board, Transform* first, Transform* last,
                                 const TransformMap& map, const std::vector<std::uint8_t>& rows) {
  orv_test::Pulled result;
  bool have = false;
  for (std::int32_t band : {1, 7, 20}) {
    orv_test::ImageSource source(board, map, rows);
    first->connectInput(&source);
    orv_test::Pulled out = orv_test::PullAll(last, band);
    first->connectInput(nullptr);
    if (!have) {
      result = out;
      have = true;
    } else {
      EXPECT_EQ(out.rows, result.rows) << "band " << band;
      EXPECT_EQ(out.result, result.result) << "band " << band;
    }
  }
  return result;
}

// One stage over pixels laid out `width` wide (as many rows as needed).
inline std::vector<Pixel> RunPixels(cCollabMap* board, Transform* stage,
                                    const std::vector<Pixel>& pixels, std::int32_t width = 0) {
  const auto n = static_cast<std::int32_t>(pixels.size());
  if (width <= 0) width = n < 9 ? n : 9;
  const std::int32_t height = (n + width - 1) / width;
  const TransformMap map = RGBMap(width, height);
  std::vector<Pixel> padded = pixels;
  padded.resize(std::size_t(width * height), pixels.back());
  const orv_test::Pulled out = RunBands(board, stage, stage, map, RowsOf(map, padded));
  std::vector<Pixel> got = PixelsOf(out);
  got.resize(pixels.size());
  return got;
}

inline std::vector<Pixel> RandomPixels(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sample(0, 65535);
  std::vector<Pixel> pixels(n);
  for (Pixel& p : pixels) {
    for (auto& s : p) s = static_cast<std::uint16_t>(sample(random));
  }
  // The ends of the range and the floor of the differences.
  pixels.push_back({0, 0, 0});
  pixels.push_back({65535, 65535, 65535});
  pixels.push_back({255, 254, 256});
  pixels.push_back({65535, 0, 100});
  return pixels;
}

// An analysis on a board whose engine is on page 1, photo 1, measured over
// `pixels` copies of each colour given.
template <class Analysis>
struct MeasuredAnalysis {
  cCollabMap board;
  orv_test::TableParticipant engine{&board,
                                    {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}}};
  Analysis analysis;

  template <class... Args>
  explicit MeasuredAnalysis(Args... args) : analysis(&board, args...) {}

  void Measure(std::initializer_list<std::array<std::uint16_t, 3>> colours, int pixels = 1000) {
    EXPECT_EQ(analysis.init(), 0);
    for (const auto& c : colours) {
      for (int i = 0; i < pixels; ++i) analysis.measure(c[0], c[1], c[2]);
    }
  }
  // The mean of channel c's histogram through the analysis's curve, 0 ... 65535.
  double CurvedMean(int c) {
    const Ttonemap* curves[3] = {&analysis.rTonemap(), &analysis.gTonemap(), &analysis.bTonemap()};
    Thistogram curved(4096);
    curved.tonemap(*curves[c], *analysis.fHistogram[c]);
    return curved.average(65536);
  }
};

}  // namespace orv_tone_test
