// Auto-crop, empty-border removal and crop, on both sample types.
#include "stitch/engine/Crop.h"
#include "stitch/engine/Croptpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orv::stitch {
namespace {

template <typename T>
class Crop : public ::testing::Test {};
TYPED_TEST_SUITE(Crop, SampleTypes);

struct Mosaic {
  int w, h;
  std::vector<unsigned char> mask;
  void Clear(int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) mask[static_cast<std::size_t>(y) * w + x] = 0;
  }
};

Mosaic Full(int w, int h) { return Mosaic{w, h, std::vector<unsigned char>(w * h, 1)}; }

// Runs AutoCrop on a mosaic whose samples are their own positions.
template <typename T>
struct Run {
  std::vector<T> img;
  std::vector<unsigned char> mask;
  int w, h;
  int rect[4] = {-9, -9, -9, -9};
};

template <typename T>
Run<T> AutoCrop(const Mosaic& m, int ch, bool crop) {
  Run<T> r{std::vector<T>(static_cast<std::size_t>(m.w) * m.h * ch), m.mask, m.w, m.h};
  for (std::size_t i = 0; i < r.img.size(); ++i) r.img[i] = static_cast<T>(i % 251);
  CCroptpl<T>(ch).AutoCrop(r.img.data(), r.mask.data(), r.w, r.h, r.rect, crop);
  return r;
}

TYPED_TEST(Crop, AutoCropTable) {
  using T = TypeParam;
  struct Row {
    const char* name;
    Mosaic m;
    int rect[4];
    int w, h;  // after the crop
  };
  Mosaic vga = Full(640, 480), odd = Full(650, 490), narrow = Full(40, 200);
  Mosaic wide = Full(1000, 300);
  wide.Clear(0, 999, 0, 9);        // the top ten rows empty
  wide.Clear(993, 999, 155, 299);  // the right seven columns half empty
  narrow.Clear(0, 30, 0, 199);     // nine covered columns left
  Mosaic corner = Full(100, 100);
  corner.Clear(0, 20, 0, 20);
  // 288 rows left after the empty ones: a row more or less shows in the
  // rounding.
  Mosaic tight = Full(1000, 298);
  tight.Clear(0, 999, 0, 9);
  tight.Clear(993, 999, 155, 297);
  // Full empty columns go before rows with more empty bytes, which then
  // keep their covered part.
  Mosaic columns = Full(100, 20);
  columns.Clear(0, 24, 0, 19);
  const Row rows[] = {
      {"no empty byte, sides of 16", vga, {0, 639, 0, 479}, 640, 480},
      {"no empty byte, rounded", odd, {0, 639, 0, 479}, 640, 480},
      {"1000 x 300", wide, {0, 991, 10, 297}, 992, 288},
      {"narrower than 16", narrow, {31, 30, 0, 191}, 40, 200},
      {"an empty corner", corner, {21, 84, 0, 95}, 64, 96},
      {"1000 x 298", tight, {0, 991, 10, 297}, 992, 288},
      {"full columns first", columns, {25, 88, 0, 15}, 64, 16},
  };
  for (const Row& row : rows)
    for (int ch : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << row.name << " ch " << ch);
      Run<T> r = AutoCrop<T>(row.m, ch, true);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(r.rect[i], row.rect[i]) << i;
      EXPECT_EQ(r.w, row.w);
      EXPECT_EQ(r.h, row.h);
      if (r.w != row.m.w || r.h != row.m.h) {  // cut: the window packed at the start
        for (int y = 0; y < r.h; y += 7)
          for (int x = 0; x < r.w * ch; x += 5)
            ASSERT_EQ(
                r.img[static_cast<std::size_t>(y) * r.w * ch + x],
                static_cast<T>(
                    ((static_cast<std::size_t>(y + r.rect[2]) * row.m.w + r.rect[0]) * ch + x) %
                    251));
      }
      Run<T> kept = AutoCrop<T>(row.m, ch, false);  // crop clear: nothing moves
      EXPECT_EQ(kept.w, row.m.w);
      EXPECT_EQ(kept.mask, row.m.mask);
    }
}

TYPED_TEST(Crop, AllEmptyMasksCropNothing) {
  using T = TypeParam;
  Mosaic empty{33, 20, std::vector<unsigned char>(33 * 20, 0)};
  Run<T> r = AutoCrop<T>(empty, 3, true);
  EXPECT_EQ(r.rect[0], 0);
  EXPECT_EQ(r.rect[1], -1);
  EXPECT_EQ(r.rect[2], 0);
  EXPECT_EQ(r.rect[3], -1);
  EXPECT_EQ(r.w, 33);
  EXPECT_EQ(r.h, 20);
  std::vector<T> img(33 * 20 * 3, T(4));
  int w = 33, h = 20, left = 7, top = 7;
  CCroptpl<T>(3).RemoveEmptyBorder(img.data(), empty.mask.data(), w, h, left, top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(w, 33);
  EXPECT_EQ(h, 20);
}

TYPED_TEST(Crop, RemoveEmptyBorderKeepsAMultipleOfFour) {
  using T = TypeParam;
  struct Row {
    int used;  // covered columns, starting at column 5
    int w;
  } rows[] = {{1003, 1000}, {1000, 1000}, {1, 0}, {7, 4}};
  for (const Row& row : rows) {
    Mosaic m{1020, 12, std::vector<unsigned char>(1020 * 12, 0)};
    for (int y = 2; y < 10; ++y)
      for (int x = 5; x < 5 + row.used; ++x) m.mask[y * 1020 + x] = 1;
    std::vector<T> img(1020 * 12);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<T>(i % 1020);
    int w = 1020, h = 12, left = -1, top = -1;
    CCroptpl<T>(1).RemoveEmptyBorder(img.data(), m.mask.data(), w, h, left, top);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(w, row.w) << row.used;
    EXPECT_EQ(h, 8);
    if (w > 0) {
      EXPECT_EQ(img[0], 5);  // column 5 of row 2 now leads
      EXPECT_EQ(img[w - 1], static_cast<T>(5 + w - 1));
      EXPECT_EQ(m.mask[0], 1);
    }
  }
  // Nothing empty: nothing moves.
  Mosaic full = Full(16, 8);
  std::vector<T> img(128, T(3));
  int w = 16, h = 8, left = -1, top = -1;
  CCroptpl<T>(1).RemoveEmptyBorder(img.data(), full.mask.data(), w, h, left, top);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(left, 0);
}

// Mosaics of overlapping frames: the rounded box keeps the peeled box's
// left and top edges, which hold no empty pixel, and sides of 16.
TYPED_TEST(Crop, FrameMosaicsCropToCoveredBoxes) {
  using T = TypeParam;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    const int w = 200 + rng() % 100, h = 120 + rng() % 60;
    Mosaic m{w, h, std::vector<unsigned char>(w * h, 0)};
    for (int f = 0; f < 3; ++f) {  // three frames in a row, jittered
      const int x0 = f * (w / 3) - static_cast<int>(rng() % 10), y0 = static_cast<int>(rng() % 20);
      for (int y = std::max(y0, 0); y < std::min(h, y0 + h - 20); ++y)
        for (int x = std::max(x0, 0); x < std::min(w, x0 + w / 3 + 20); ++x) m.mask[y * w + x] = 1;
    }
    Run<T> r = AutoCrop<T>(m, 3, true);
    const int rw = r.rect[1] - r.rect[0] + 1, rh = r.rect[3] - r.rect[2] + 1;
    ASSERT_GT(rw, 0);
    EXPECT_EQ(rw % 16, 0);
    EXPECT_EQ(rh % 16, 0);
    for (int x = r.rect[0]; x <= r.rect[1]; ++x) EXPECT_NE(m.mask[r.rect[2] * w + x], 0) << seed;
    for (int y = r.rect[2]; y <= r.rect[3]; ++y) EXPECT_NE(m.mask[y * w + r.rect[0]], 0) << seed;
    EXPECT_EQ(r.w, rw);
    EXPECT_EQ(r.h, rh);
  }
}

TEST(CropFacade, RoutesByDepth) {
  std::vector<unsigned short> img16(64 * 3);
  std::vector<unsigned char> img8(64 * 3), mask(64, 1);
  for (std::size_t i = 0; i < img16.size(); ++i) img16[i] = img8[i] = static_cast<unsigned char>(i);
  int w = 8, h = 8;
  EXPECT_EQ(CCrop(3, 16).Crop(img16.data(), mask.data(), w, h, 2, 5, 1, 3), 12);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(img16[0], (1 * 8 + 2) * 3);
  w = h = 8;
  EXPECT_EQ(CCrop(3, 8).Crop(img8.data(), nullptr, w, h, 2, 5, 1, 3), 12);
  EXPECT_EQ(img8[0], (1 * 8 + 2) * 3);
}

}  // namespace
}  // namespace orv::stitch
