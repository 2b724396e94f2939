// The generated beds: each kind's truth against its picture, the lid
// bitmap read back from its layout, the truth files and the scores.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

namespace si = orv_scan_images;
using si::Point;
using si::Quad;

// Each bed once per executable, at the resolution the rows need.
constexpr double kDpi = 150.0;

// Builds the settings for one bed, with seed 7 and 150 dpi unless told otherwise. The pairs are
// emplaced in the order given, and emplace does not replace an entry that is already there. A test
// that reuses an options object therefore has to erase a key before giving it a new value, as the
// lid bitmap test does.
si::BedOptions Options(std::initializer_list<std::pair<const char*, const char*>> values,
                       double dpi = kDpi, std::uint64_t seed = 7) {
  // Depth, width, height and skew keep the defaults of BedOptions; tests that depend on them set
  // them on the returned object.
  si::BedOptions o;
  o.seed = seed;
  o.resolution = dpi;
  for (const auto& [k, v] : values) o.values.emplace(k, v);
  return o;
}

// The bed is made on the first call and kept for the rest of the run, so the tests that share it
// pay for it once. It is handed out const because a change made by one test would reach the next.
const si::Bed& DefaultPhotos() {
  static const si::Bed bed = si::MakeBed("photos", Options({{"specks", "12"}}));
  return bed;
}

// Bordered photos, one against the bed's corner, a grey one, a coloured lid.
const si::Bed& BorderedPhotos() {
  // The numbers of a photo are width, height, centre x and centre y in inches, then the angle in
  // degrees and the kind of border. The first is 3 by 2 inches centred at (1.5, 1), which puts its
  // top left corner at exactly (0, 0).
  static const si::Bed bed = si::MakeBed("photos", Options({{"photo", "3,2,1.5,1,0,light"},
                                                            {"photo", "3,2,5,3.5,12,dark"},
                                                            {"photo", "2,3,3,7.5,-20,grey"},
                                                            {"lid", "200,180,150"}}));
  return bed;
}

double Dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Points along each edge of q, `offset` 1/300 inch outwards (negative:
// inwards), kept away from the corners.
std::vector<Point> AlongEdges(const Quad& q, double offset, int perEdge) {
  std::vector<Point> out;
  for (int e = 0; e < 4; ++e) {
    const Point a = q[e], b = q[(e + 1) % 4];
    // An edge of length zero would divide by zero here, so the quad must have four distinct
    // neighbouring corners.
    const double len = Dist(a, b);
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    // Outwards for corners listed clockwise as displayed (y down): (uy, −ux).
    const double nx = uy, ny = -ux;
    // t stays inside 0.05 to 0.95 of the edge: with 200 points it runs from about 0.054 to 0.946.
    // Near a corner a shifted point could fall on the neighbouring edge and say nothing about this
    // one.
    for (int k = 1; k <= perEdge; ++k) {
      const double t = 0.05 + 0.9 * k / (perEdge + 1);
      out.push_back({a.x + t * (b.x - a.x) + offset * nx, a.y + t * (b.y - a.y) + offset * ny});
    }
  }
  return out;
}

// The pixel holding p, if inside the picture.
bool PixelAt(const si::Picture& pic, Point p, int& x, int& y) {
  // Points are in 1/300 inch, so at 150 dpi x = 301 gives 150.5 and pixel 150. The floor matters
  // left of and above the bed: -0.2 becomes -1 and is refused, where a plain cast would turn it
  // into pixel 0. x and y are written even when the answer is false.
  x = static_cast<int>(std::floor(p.x * pic.resolution / 300.0));
  y = static_cast<int>(std::floor(p.y * pic.resolution / 300.0));
  return x >= 0 && y >= 0 && x < pic.width && y < pic.height;
}

// Exact equality over the channels of a. Both pictures must have the same size and channels, and a
// comparison with the lid means something only if both beds were made with the same seed,
// resolution and lid settings, since the lid's noise has to match too.
bool SamePixel(const si::Picture& a, const si::Picture& b, int x, int y) {
  for (int c = 0; c < a.channels; ++c) {
    if (a.at(x, y, c) != b.at(x, y, c)) return false;
  }
  return true;
}

// The fraction of points whose pixel differs from the lid alone.
double ChangedFraction(const si::Picture& bed, const si::Picture& lid,
                       const std::vector<Point>& at) {
  int changed = 0, seen = 0;
  for (Point p : at) {
    int x = 0, y = 0;
    // Points off the bed leave both counts alone, so they neither help nor harm the fraction.
    if (!PixelAt(bed, p, x, y)) continue;
    ++seen;
    changed += SamePixel(bed, lid, x, y) ? 0 : 1;
  }
  // With no point on the bed the answer is 1, not 0: the check outside the photo, which wants
  // exactly 0, then fails instead of passing on no evidence.
  return seen == 0 ? 1.0 : static_cast<double>(changed) / seen;
}

// A photo's corners lie on its edges within one pixel: one and a half pixels
// out the lid is untouched, one and a half pixels in the photo covers it;
// its angle is its top edge's.
void CheckPhotoEdges(const si::Bed& bed, const si::Picture& lid) {
  const si::Truth& photos = bed.truth["photos"];
  // Without photos the loop would check nothing and pass. A failing ASSERT leaves this function
  // only; the calling test goes on.
  ASSERT_GT(photos.size(), 0u);
  // One pixel in the truth's units of 1/300 inch: 2 units at 150 dpi, so the points lie 3 units
  // off the edge.
  const double px = 300.0 / bed.picture.resolution;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE("photo " + std::to_string(i));
    const Quad q = photos.at(i)["corners"].corners();
    // Points beyond the bed are skipped (a photo against its corner).
    EXPECT_EQ(ChangedFraction(bed.picture, lid, AlongEdges(q, 1.5 * px, 200)), 0.0);
    // Not the full 1.0, because a photo's pixel may happen to have the same value as the lid under
    // it.
    EXPECT_GT(ChangedFraction(bed.picture, lid, AlongEdges(q, -1.5 * px, 200)), 0.9);
    // y grows downwards, so its difference is negated: a top edge that rises to the right gives a
    // positive angle. The corners must start at the photo's own top left for q[0] to q[1] to be
    // its top edge.
    const double angle = std::atan2(-(q[1].y - q[0].y), q[1].x - q[0].x) * 180.0 / std::numbers::pi;
    EXPECT_NEAR(angle, photos.at(i)["angle"].number(), 1e-6);
  }
}

TEST(ScanPhotos, CornersLieOnThePhotosEdges) {
  const si::Bed& bed = DefaultPhotos();
  // The blank bed has the same seed, resolution and default lid as the photos bed, so it stands
  // for what lies under the photos, noise included. The bordered bed has a lid of its own and is
  // compared with its lidOnly picture instead.
  const si::Bed lid = si::MakeBed("blank", Options({}));
  ASSERT_EQ(bed.truth["photos"].size(), 3u);
  CheckPhotoEdges(bed, lid.picture);
  EXPECT_EQ(bed.truth["lid"]["colour"], si::Truth::Triple(240, 240, 240));
  const si::Bed& bordered = BorderedPhotos();
  CheckPhotoEdges(bordered, *bordered.lidOnly);
  EXPECT_EQ(bordered.truth["photos"].at(0)["corners"].corners()[0], (Point{0, 0}));
}

// The picture's corners lie on the border's inner edge: one and a half
// pixels out is the border's colour, one and a half pixels in is not.
TEST(ScanPhotos, PictureCornersLieOnTheBordersInnerEdge) {
  const si::Bed& bed = BorderedPhotos();
  const si::Truth& photos = bed.truth["photos"];
  const double px = 300.0 / bed.picture.resolution;
  // These repeat the lid option of BorderedPhotos and have to change with it, because the light
  // border is expected at the lid's colour plus 6.
  const double lid[3] = {200, 180, 150};
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const si::Truth& photo = photos.at(i);
    const std::string kind = photo["kind"].text();
    SCOPED_TRACE(kind);
    // The grey photo has no border, so its truth has no inner quad to read; the test checks that
    // the key is absent and moves on.
    if (kind != "light" && kind != "dark") {
      EXPECT_FALSE(photo.Has("picture"));
      continue;
    }
    const Quad inner = photo["picture"].corners();
    auto isBorder = [&](Point p) {
      int x = 0, y = 0;
      // A point off the bed counts as border. That keeps it from failing the outside check, which
      // wants the border at each of its points.
      if (!PixelAt(bed.picture, p, x, y)) return true;
      for (int c = 0; c < 3; ++c) {
        const double want = kind == "light" ? lid[c] + 6 : 25;
        // The tolerance of 12 leaves room for noise. A light border over this lid's red of 200 is
        // expected at 206 and accepted from 194 to 218; a dark one is accepted from 13 to 37.
        if (std::abs(bed.picture.at(x, y, c) - want) > 12) return false;
      }
      return true;
    };
    int out = 0, in = 0;
    const std::vector<Point> outside = AlongEdges(inner, 1.5 * px, 200);
    const std::vector<Point> inside = AlongEdges(inner, -1.5 * px, 200);
    for (Point p : outside) out += isBorder(p) ? 1 : 0;
    for (Point p : inside) in += isBorder(p) ? 1 : 0;
    EXPECT_EQ(out, static_cast<int>(outside.size()));
    // AlongEdges gives 4 × 200 = 800 points, so fewer than 40 of them may look like the border.
    // Some must be allowed, since the picture's own tones can come close to the border's colour.
    EXPECT_LT(in, static_cast<int>(inside.size()) / 20);
  }
}

// OUT.clean.png differs from the speckled picture only inside the listed
// specks, and every speck shows.
TEST(ScanPhotos, CleanPictureDiffersOnlyInsideTheSpecks) {
  const si::Bed& bed = DefaultPhotos();
  ASSERT_TRUE(bed.clean.has_value());
  const si::Truth& specks = bed.truth["specks"];
  ASSERT_EQ(specks.size(), 12u);
  std::vector<int> shown(specks.size(), 0);
  int stray = 0;
  for (int y = 0; y < bed.picture.height; ++y) {
    for (int x = 0; x < bed.picture.width; ++x) {
      if (SamePixel(bed.picture, *bed.clean, x, y)) continue;
      // The pixel's centre in 1/300 inch, the unit of the speck's centre and radius. Testing the
      // centre means that a pixel belongs to a speck when its centre lies within the radius.
      const Point p{bed.picture.centreX(x), bed.picture.centreY(y)};
      bool inside = false;
      for (std::size_t k = 0; k < specks.size(); ++k) {
        const Point c{specks.at(k)["centre"].at(0).number(), specks.at(k)["centre"].at(1).number()};
        if (Dist(p, c) <= specks.at(k)["radius"].number()) {
          inside = true;
          // The search goes on after a hit, so where two specks overlap the pixel counts for both
          // and neither is reported as missing.
          ++shown[k];
        }
      }
      stray += inside ? 0 : 1;
    }
  }
  EXPECT_EQ(stray, 0);
  for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_GT(shown[k], 0) << "speck " << k;
  for (std::size_t k = 0; k < specks.size(); ++k) {
    // From 1/300 inch to pixels: at 150 dpi a radius of 2 units is 1 pixel and one of 8 units is 4
    // pixels, the two ends of the accepted range.
    const double r = specks.at(k)["radius"].number() * kDpi / 300.0;
    EXPECT_GE(r, 1.0);
    EXPECT_LE(r, 4.0);
  }
}

// A photo alone, --size its own: the picture is the photo's area (no lid
// in it), every speck lies inside it, full white.
TEST(ScanPhotos, APhotoAloneFillsItsPictureWithItsSpecks) {
  // A 4 by 3 inch photo centred at (2, 1.5) on a bed of 4 by 3 inches covers it exactly. At 100
  // dpi that is 400 by 300 pixels, and in the truth's units the far corner is (1200, 900).
  si::BedOptions o = Options({{"photo", "4,3,2,1.5,0"}, {"specks", "25"}}, 100);
  o.width = 4;
  o.height = 3;
  const si::Bed bed = si::MakeBed("photos", o);
  const si::Picture& p = bed.picture;
  ASSERT_EQ(p.width, 400);
  ASSERT_EQ(p.height, 300);
  EXPECT_EQ(bed.truth["photos"].at(0)["corners"].corners()[2], (Point{1200, 900}));
  ASSERT_TRUE(bed.lidOnly.has_value());
  long lid = 0;
  for (int y = 0; y < p.height; ++y) {
    // The clean picture is compared, so that the specks do not pass for photo. Up to 1 % of the
    // pixels, fewer than 1200 of 120000, may equal the lid by chance.
    for (int x = 0; x < p.width; ++x) lid += SamePixel(*bed.clean, *bed.lidOnly, x, y) ? 1 : 0;
  }
  EXPECT_LT(lid, p.width * p.height / 100);
  const si::Truth& specks = bed.truth["specks"];
  ASSERT_EQ(specks.size(), 25u);
  for (std::size_t k = 0; k < specks.size(); ++k) {
    SCOPED_TRACE("speck " + std::to_string(k));
    const double cx = specks.at(k)["centre"].at(0).number();
    const double cy = specks.at(k)["centre"].at(1).number();
    const double r = specks.at(k)["radius"].number();
    EXPECT_TRUE(cx - r >= 0 && cy - r >= 0 && cx + r <= 1200 && cy + r <= 900);
    // The pixel under the speck's centre. The check above puts the whole speck inside the picture,
    // so the index is in range and truncation is the same as floor.
    const int x = static_cast<int>(cx * 100 / 300), y = static_cast<int>(cy * 100 / 300);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p.at(x, y, c), 255);
  }
}

// The test's own reader of a lid bitmap.
struct LidFile {
  std::uint32_t offset = 0, width = 0, bits = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bytes;
  // Reads n bytes, lowest first, by starting at the highest and shifting: 36 00 00 00 in hex gives
  // 54. It does not check the range, so the file's size has to be tested before. n is at most 4,
  // the width of the result.
  std::uint32_t Le(std::size_t at, int n) const {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes[at + static_cast<std::size_t>(i)];
    return v;
  }
  // Channel c (0 red) of pixel (x, y), y counted in stored order.
  std::uint8_t At(std::uint32_t x, std::uint32_t y, int c) const {
    // Rows are padded to a multiple of 4 bytes. With 150 pixels of 24 bits a row has 450 bytes of
    // colour and takes (3600 + 31) / 32 × 4 = 452.
    const std::uint32_t stride = (bits * width + 31) / 32 * 4;
    // The bytes of a pixel are stored blue, green, red, so red (c = 0) is the third. The 3 bytes
    // per pixel hold for 24 bits only, which the test checks before it reads pixels.
    return bytes[offset + y * stride + x * 3 + static_cast<std::uint32_t>(2 - c)];
  }
};

LidFile ReadLid(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  LidFile f;
  f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // 54 bytes are the file header of 14 and the info header of 40. A missing or shorter file comes
  // back with its fields at 0, and the caller must look at the size of bytes before it uses the
  // rest.
  if (f.bytes.size() < 54) return f;
  f.offset = f.Le(10, 4);
  f.width = f.Le(18, 4);
  // The height is signed in this format, so it is converted back from the unsigned value; a
  // negative one would otherwise show as a huge number.
  f.height = static_cast<std::int32_t>(f.Le(22, 4));
  f.bits = f.Le(28, 2);
  return f;
}

// The 75 dpi scan's pixel (k, j) of a picture at integer `dpi`: the mean of
// the pixels whose centres lie in its footprint, rounded half up: centre
// (i + ½) / dpi in [k / 75, (k + 1) / 75) ⇔ 2 k dpi ≤ 75 (2 i + 1) < 2 (k + 1) dpi.
int Scan75(const si::Picture& pic, int k, int j, int c) {
  // The limits are compared in whole numbers, so no rounding can move a pixel across a border. At
  // 100 dpi pixel k = 0 takes i = 0 alone (75 lies in 0 to 200), k = 1 takes i = 1 and 2 (225 and
  // 375 lie in 200 to 400), and k = 2 takes i = 3 (525).
  const long dpi = std::lround(pic.resolution);
  long sum = 0, n = 0;
  for (int y = 0; y < pic.height; ++y) {
    const long cy = 75L * (2 * y + 1);
    if (cy < 2L * j * dpi || cy >= 2L * (j + 1) * dpi) continue;
    for (int x = 0; x < pic.width; ++x) {
      const long cx = 75L * (2 * x + 1);
      if (cx < 2L * k * dpi || cx >= 2L * (k + 1) * dpi) continue;
      sum += pic.at(x, y, c);
      ++n;
    }
  }
  // Adding n / 2 rounds halves up: a sum of 401 over 2 pixels gives 201. A footprint without a
  // pixel centre answers full white, which also avoids a division by zero.
  return n == 0 ? pic.maxValue() : static_cast<int>((sum + n / 2) / n);
}

// Writes a bed with a photo and asks for the lid bitmap beside it, then compares the file with a
// separately made blank bed reduced by Scan75. The photo must leave no trace in the file. Stored
// row y is compared with row y of the bed counted from the top, so the test also fixes the order
// of the rows.
TEST(ScanPhotos, LidBitmapIsTheLidOnlyBedsScanAt75Dpi) {
  orv_test::TempFolder dir;
  const std::string curvePath = dir.Path() + "/curve";
  std::vector<int> curve(256);
  {
    // The inner block closes the stream, so the curve is completely on disk before WriteBed is
    // called.
    std::ofstream c(curvePath);
    for (int i = 0; i < 256; ++i) {
      // 7 is odd, so the 256 results are all different (0 gives 3, 255 gives 252). A curve that is
      // skipped or read at the wrong index therefore changes the value.
      curve[i] = (i * 7 + 3) % 256;
      c << curve[i] << (i % 16 == 15 ? "\n" : " ");
    }
  }
  // A small bed keeps the test's own loops short; the lid shading and noise
  // make every pixel count.
  si::BedOptions o = Options({{"lid", "230,200,170"}, {"lid-bmp", ""}}, 100);
  o.width = 2.0;
  o.height = 1.5;
  // The same lid, seed, size and resolution as o but no photo. If one of these differed, shading
  // and noise would no longer match the file's lid.
  si::BedOptions lidOnly = Options({{"lid", "230,200,170"}}, 100);
  lidOnly.width = o.width;
  lidOnly.height = o.height;
  for (const auto& [depth, curved] :
       {std::pair{8, false}, std::pair{8, true}, std::pair{16, false}}) {
    SCOPED_TRACE(std::to_string(depth) + (curved ? " bits, curve" : " bits, no curve"));
    o.depth = lidOnly.depth = depth;
    const si::Picture lid = si::MakeBed("blank", lidOnly).picture;
    // The options object is reused, and emplace would leave an old entry standing. Both keys are
    // taken out first; the curve of the second pass would otherwise still be there in the third,
    // which runs without one.
    o.values.erase("lid-bmp");
    o.values.erase("lid-curve");
    o.values.emplace("lid-bmp", dir.Path() + "/lid.bmp");
    if (curved) o.values.emplace("lid-curve", curvePath);
    o.values.emplace("photo", "1,0.5,1,0.75,5");
    si::WriteBed(si::MakeBed("photos", o), dir.Path() + "/bed.png", o);
    // Taken out again so that the photos do not pile up from pass to pass.
    o.values.erase("photo");
    const LidFile f = ReadLid(dir.Path() + "/lid.bmp");
    ASSERT_GE(f.bytes.size(), 54u);
    EXPECT_EQ(f.bytes[0], 'B');
    EXPECT_EQ(f.bytes[1], 'M');
    EXPECT_EQ(f.offset, 54u);
    // The size field of the info header: 40 is the plain form without extensions, which is why the
    // pixels can start at 14 + 40 = 54.
    EXPECT_EQ(f.Le(14, 4), 40u);
    EXPECT_EQ(f.bits, 24u);
    ASSERT_EQ(f.width, 150u);  // 2 in at 75 dpi
    ASSERT_EQ(f.height, 113);  // 1.5 in: 112.5 rounded up
    // 452 bytes per row × 113 rows + 54 = 51130, so the file must have its padding and nothing
    // after the last row.
    ASSERT_EQ(f.bytes.size(), 54u + (24u * f.width + 31) / 32 * 4 * 113);
    int wrong = 0;
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < static_cast<int>(f.width); ++x) {
        for (int c = 0; c < 3; ++c) {
          // The order counts: the mean is taken at the picture's own depth, then brought to 8
          // bits, and only then sent through the curve, which has 256 entries. At 16 bits 128
          // becomes 0, 129 becomes 1 and 65535 becomes 255, so the index stays in range.
          int want = Scan75(lid, x, y, c);
          if (depth == 16) want = (want + 128) / 257;  // ÷ 257, rounded half up
          if (curved) want = curve[want];
          wrong += f.At(x, y, c) == want ? 0 : 1;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ScanBlank, IsTheLidAlone) {
  const si::Bed bed =
      si::MakeBed("blank", Options({{"lid", "90"}, {"lid-noise", "0"}, {"lid-shading", "0"}}));
  EXPECT_EQ(bed.truth["lid"]["colour"], si::Truth::Triple(90, 90, 90));
  EXPECT_EQ(bed.picture.width, 1275);
  EXPECT_EQ(bed.picture.height, 1754);
  // With noise and shading off each sample must be the lid's value. The single number 90 stands
  // for all three channels, as the triple in the truth shows.
  const bool flat = std::all_of(bed.picture.samples.begin(), bed.picture.samples.end(),
                                [](std::uint16_t v) { return v == 90; });
  EXPECT_TRUE(flat);
}

struct TargetCase {
  const char* field;
  int depth;
};

class ScanTarget : public testing::TestWithParam<TargetCase> {};

// Makes one target and recomputes its pixels from the truth alone. The edge, halves, checker and
// echo fields must match sample for sample; the noise field can be judged by its statistics only.
TEST_P(ScanTarget, PixelsFollowTheTruth) {
  si::BedOptions o =
      Options({{"field", GetParam().field}, {"levels", "10000,40000"}, {"sigma", "2000"}}, 100);
  o.depth = GetParam().depth;
  o.width = 2;
  o.height = 1;
  const si::Bed bed = si::MakeBed("target", o);
  const si::Truth& t = bed.truth;
  ASSERT_EQ(t["field"].text(), GetParam().field);
  const double a = t["levels"].at(0).number(), b = t["levels"].at(1).number();
  const si::Picture& p = bed.picture;
  // Levels are given on the 16 bit scale. An 8 bit picture holds them divided by 257 and rounded:
  // 10000 becomes 39 and 40000 becomes 156.
  auto stored = [&](double v16) {
    return p.depth == 16 ? std::lround(v16) : std::lround(v16 / 257.0);
  };
  const std::string field = GetParam().field;
  // Mean and spread are computed on the 16 bit scale whatever the depth. The bed has 200 × 100
  // pixels, so with independent noise of 2000 the mean strays by about 2000 / √20000 ≈ 14, well
  // within the 50 allowed.
  if (field == "noise") {
    double sum = 0, sq = 0;
    const double n = static_cast<double>(p.samples.size());
    for (std::uint16_t v : p.samples) {
      const double v16 = p.depth == 16 ? v : v * 257.0;
      sum += v16;
      sq += v16 * v16;
    }
    // The standard deviation as the root of the mean square less the squared mean, which needs one
    // pass over the samples.
    const double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
    EXPECT_NEAR(mean, a, 50);
    EXPECT_NEAR(sd, t["sigma"].number(), 100);
    return;
  }
  int wrong = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      double want = a;
      if (field == "edge" || field == "halves") {
        // The column is compared with x directly, so this truth is in pixels and not in 1/300
        // inch. The pixel at the column itself already has the second level.
        want = x >= t["column"].number() ? b : a;
      } else if (field == "checker") {
        want = (x + y) % 2 == 0 ? a : b;
      } else if (field == "echo") {
        // Three bands: the first level up to the column, the second for the next offset pixels,
        // then the second level shifted by a share of the step. With levels 10000 and 40000 a
        // strength of 0.1 would give 43000.
        const double col = t["column"].number(), off = t["offset"].number();
        want = x < col ? a : x < col + off ? b : b + t["strength"].number() * (b - a);
      }
      for (int c = 0; c < 3; ++c) wrong += p.at(x, y, c) == stored(want) ? 0 : 1;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, ScanTarget,
                         testing::Values(TargetCase{"edge", 16}, TargetCase{"edge", 8},
                                         TargetCase{"noise", 16}, TargetCase{"halves", 8},
                                         TargetCase{"checker", 16}, TargetCase{"echo", 16}),
                         [](const auto& info) {
                           // The depth is part of the name because the edge field runs at both
                           // depths, and names within a suite must differ: edge16 and edge8.
                           return std::string(info.param.field) + std::to_string(info.param.depth);
                         });

struct ExposureCase {
  const char* kind;
  int depth;
  const char* cast;
};

class ScanExposure : public testing::TestWithParam<ExposureCase> {};

// A grey patch's mean is its level under the written exposure and cast
// (±1); the brightest 0.5 % sit at the level; a slide's surround is its level.
TEST_P(ScanExposure, PatchesFollowTheExposureAndCast) {
  // The level leaves headroom for the cast: the strongest factor, 1.2, takes 50000 to 60000, still
  // below 65535, so a sample at the level is not clipped and dividing by the cast gives it back.
  si::BedOptions o = Options({{"level", "50000"}, {"cast", GetParam().cast}}, 100);
  o.depth = GetParam().depth;
  const si::Bed bed = si::MakeBed(GetParam().kind, o);
  const si::Picture& p = bed.picture;
  const si::Truth& t = bed.truth;
  EXPECT_EQ(t["level"].number(), 50000);
  const double exposure = t["exposure"].number();
  // Brings values of the 16 bit scale to the picture's depth; 50000 is about 194.6 at 8 bits.
  const double scale = p.depth == 16 ? 1.0 : 1.0 / 257.0;
  ASSERT_EQ(t["patches"].size(), 3u);
  for (std::size_t i = 0; i < t["patches"].size(); ++i) {
    // Pixels whose centres lie on the patch's edge are left out.
    const Quad q = si::Inset(t["patches"].at(i)["corners"].corners(), 0.25 * 300.0 / p.resolution);
    double sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (!si::Contains(q, {p.centreX(x), p.centreY(y)})) continue;
        ++n;
        for (int c = 0; c < 3; ++c) sum[c] += p.at(x, y, c);
      }
    }
    // Guards the division below and makes sure that the mean rests on more than a handful of
    // pixels.
    ASSERT_GT(n, 50);
    for (int c = 0; c < 3; ++c) {
      const double want =
          t["patches"].at(i)["level"].number() * exposure * t["cast"].at(c).number() * scale;
      EXPECT_NEAR(sum[c] / n, want, 1.0) << "patch " << i << " channel " << c;
    }
  }
  // The photo's samples: inside the slide, or the whole picture.
  Quad photo = {Point{0, 0}, Point{p.width * 300.0 / p.resolution, 0},
                Point{p.width * 300.0 / p.resolution, p.height * 300.0 / p.resolution},
                Point{0, p.height * 300.0 / p.resolution}};
  // For a slide the photo is the opening of its mount, and what lies outside it is surround.
  // Without one the quad covers the whole picture, so no pixel should count as surround.
  if (t.Has("slide")) photo = t["slide"].corners();
  std::vector<double> samples;
  long wrongSurround = 0, surroundInside = 0, inside = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const bool in = si::Contains(photo, {p.centreX(x), p.centreY(y)});
      if (in && t.Has("slide")) {
        ++inside;
        const auto surround = std::lround(t["surround"].number() * scale);
        // Pixels inside the opening that still have the surround's value would mean that the photo
        // does not reach its edges. A few may match by chance, hence the half per cent plus one
        // allowed below.
        surroundInside += p.at(x, y, 0) == surround && p.at(x, y, 1) == surround ? 1 : 0;
      }
      // Samples of the photo are divided by their channel's cast so that the three channels can be
      // sorted together. The surround is compared without the cast: it has the same value in all
      // three.
      for (int c = 0; c < 3; ++c) {
        if (in) {
          samples.push_back(p.at(x, y, c) / t["cast"].at(c).number());
        } else if (std::lround(t["surround"].number() * scale) != p.at(x, y, c)) {
          ++wrongSurround;
        }
      }
    }
  }
  EXPECT_EQ(wrongSurround, 0);
  EXPECT_LT(surroundInside, inside / 200 + 1);  // the slide fills its corners
  std::sort(samples.begin(), samples.end());
  // The sample at 99.5 % of the sorted list: of 1000 samples it is the one at index 995. The
  // tolerance is 2.5 steps at 16 bits and about 1 at 8 bits, since dividing by a cast below 1 also
  // enlarges the rounding error.
  EXPECT_NEAR(samples[samples.size() * 995 / 1000], 50000 * scale, 1.5 * scale + 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScanExposure,
                         testing::Values(ExposureCase{"exposure", 16, "1,1,1"},
                                         ExposureCase{"exposure", 16, "1.2,1,0.7"},
                                         ExposureCase{"exposure", 8, "0.9,1.1,1"},
                                         ExposureCase{"slide", 16, "1.1,0.9,1"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the cast
                           // is rewritten: 1.2,1,0.7 at 16 bits becomes exposure16_1p2_1_0p7.
                           std::string cast = info.param.cast;
                           std::replace(cast.begin(), cast.end(), ',', '_');
                           std::replace(cast.begin(), cast.end(), '.', 'p');
                           return std::string(info.param.kind) + std::to_string(info.param.depth) +
                                  "_" + cast;
                         });

// The pixels whose centres lie in an upright box (half open, as drawn).
template <typename F>
void ForBox(const si::Picture& p, const Quad& b, F f) {
  // Only corners 0 (top left) and 2 (bottom right) are used, so a turned quad would give the wrong
  // pixels. Because the right and lower limits are left out, two boxes that share an edge do not
  // visit the same pixel twice.
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const double cx = p.centreX(x), cy = p.centreY(y);
      if (cx >= b[0].x && cx < b[2].x && cy >= b[0].y && cy < b[2].y) f(x, y);
    }
  }
}

class ScanSlides : public testing::TestWithParam<const char*> {};

// A slot marked empty is lid; a filled one holds its slide; the template's
// body surrounds every slot; the truth's row is the table's.
TEST_P(ScanSlides, EmptySlotsAreLid) {
  const std::string name = GetParam();
  si::BedOptions o = Options({{"template", GetParam()}}, 50);
  // The larger template is told which slots to leave empty; the smaller one runs with its default,
  // which the count at the end expects to be one empty slot.
  if (name == "slides12") o.values.emplace("empty", "0,5");
  const si::Bed bed = si::MakeBed("slides", o);
  // Made with the seed and resolution of the slides bed, so an empty slot can be compared with it
  // sample for sample.
  const si::Picture lid = si::MakeBed("blank", Options({}, 50)).picture;
  const si::Picture& p = bed.picture;
  const si::Truth& slots = bed.truth["slots"];
  const si::SlideTemplate* row = nullptr;
  // row points into the table and is used after the loop, so the table must outlive it. If no name
  // matches, row stays null and the assertion below stops the test.
  for (const auto& t : si::SlideTemplates()) row = t.name == name ? &t : row;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(bed.truth["template"]["name"].text(), name);
  EXPECT_EQ(bed.truth["template"]["outline"].corners()[0],
            (Point{row->outline.left * 300, row->outline.top * 300}));
  ASSERT_EQ(slots.size(), row->holes.size());
  int empties = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const Quad q = slots.at(i)["corners"].corners();
    const bool empty = slots.at(i)["empty"].flag();
    empties += empty ? 1 : 0;
    // A slot is portrait when it is strictly taller than wide; a square one would have to be named
    // otherwise.
    EXPECT_EQ(slots.at(i)["orientation"].text() == "portrait", q[2].y - q[0].y > q[2].x - q[0].x);
    long same = 0, n = 0;
    ForBox(p, q, [&](int x, int y) {
      ++n;
      same += SamePixel(p, lid, x, y) ? 1 : 0;
    });
    ASSERT_GT(n, 100);
    if (empty) {
      EXPECT_EQ(same, n);
    } else {
      // A slide may match the lid in about one pixel of a hundred by chance.
      EXPECT_LT(same, n / 100 + 1);
    }
    long body = 0, seen = 0;
    // The points lie one and a half pixels outside the slot, 9 units at 50 dpi, and must have the
    // body's colour of 40 in all three channels. The gap between two slots has to be wider than
    // that for the check to hold.
    for (Point at : AlongEdges(q, 1.5 * 300.0 / p.resolution, 50)) {
      int x = 0, y = 0;
      if (!PixelAt(p, at, x, y)) continue;
      ++seen;
      body += p.at(x, y, 0) == 40 && p.at(x, y, 1) == 40 && p.at(x, y, 2) == 40 ? 1 : 0;
    }
    EXPECT_EQ(body, seen);
  }
  EXPECT_EQ(empties, name == "slides12" ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Templates, ScanSlides, testing::Values("slides4", "slides12"));

// Frames in strip order at the pitch; each strip's gap colour is the mean of
// its gaps' pixels.
TEST(ScanNegatives, GapColourIsTheMeanOfTheGaps) {
  si::BedOptions o = Options({{"strips", "2"}, {"frames", "4"}, {"pitch", "40"}}, 100);
  o.depth = 16;
  const si::Bed bed = si::MakeBed("negatives", o);
  const si::Picture& p = bed.picture;
  const si::Truth& strips = bed.truth["strips"];
  ASSERT_EQ(strips.size(), 2u);
  // Millimetres to 1/300 inch: a pitch of 40 mm is about 472.4 units and a frame of 36 mm about
  // 425.2, which leaves a gap of 4 mm or some 16 pixels at 100 dpi.
  const double mm = 300.0 / 25.4;
  for (std::size_t s = 0; s < strips.size(); ++s) {
    SCOPED_TRACE("strip " + std::to_string(s));
    const si::Truth& frames = strips.at(s)["frames"];
    ASSERT_EQ(frames.size(), 4u);
    double sum[3] = {0, 0, 0};
    long n = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const Quad q = frames.at(f).corners();
      EXPECT_NEAR(q[2].y - q[0].y, 36 * mm, 1e-6);
      EXPECT_NEAR(q[2].x - q[0].x, 24 * mm, 1e-6);
      // The first frame has no frame before it, so four frames give three gaps. What lies before
      // the first and after the last frame does not enter the mean.
      if (f == 0) continue;
      const Quad prev = frames.at(f - 1).corners();
      EXPECT_NEAR(q[0].y - prev[0].y, 40 * mm, 1e-6);
      // The gap between the two frames, across the frame's width.
      ForBox(p, {prev[3], prev[2], q[1], q[0]}, [&](int x, int y) {
        // The box runs from the lower left corner of the previous frame to the upper right one of
        // this frame. Its pixels are picked by the half open rule, and the truth's mean must be
        // taken over the same ones: a row more or less would break the tolerance of 1e-6.
        ++n;
        for (int c = 0; c < 3; ++c) sum[c] += p.at(x, y, c);
      });
      long light = 0;
      // Full scale is the bare light, so a frame that shows it would have a hole in its film.
      ForBox(p, q, [&](int x, int y) { light += p.at(x, y, 0) == 65535 ? 1 : 0; });
      EXPECT_EQ(light, 0);
    }
    ASSERT_GT(n, 0);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(strips.at(s)["gapColour"].at(c).number(), sum[c] / n, 1e-6);
    if (s > 0) {
      // Strips are listed from left to right and do not touch: the left edge of one lies beyond
      // the right edge of the one before.
      EXPECT_GT(strips.at(s)["corners"].corners()[0].x, strips.at(s - 1)["corners"].corners()[1].x);
    }
  }
}

// Each step holds the light through its film density; the ring between the
// frame and its outer corners is clear film; outside is the light.
TEST(ScanWedge, StepsRingAndLightFollowTheTruth) {
  si::BedOptions o = Options({{"steps", "8"}}, 150);
  o.depth = 16;
  const si::Bed bed = si::MakeBed("wedge", o);
  const si::Picture& p = bed.picture;
  const si::Truth& steps = bed.truth["steps"];
  ASSERT_EQ(steps.size(), 8u);
  const Quad frame = bed.truth["frame"].corners(), ring = bed.truth["ring"].corners();
  long wrong = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    EXPECT_NEAR(steps.at(k)["density"].number(), 0.2 * k, 1e-9);
    ForBox(p, steps.at(k)["corners"].corners(), [&](int x, int y) {
      for (int c = 0; c < 3; ++c) {
        // A density D lets through 10^-D of the light: at 0.3 about half, or 32845 of 65535. The
        // difference of at most 0.5 allows for rounding to whole samples and nothing else.
        const double want = 65535.0 * std::pow(10.0, -steps.at(k)["filmDensity"].at(c).number());
        wrong += std::abs(p.at(x, y, c) - want) <= 0.5 ? 0 : 1;
      }
    });
    if (k > 0) {
      // The film is a negative: where the step's own density rises, by 0.2 from step to step, the
      // density of the film falls.
      EXPECT_GT(steps.at(k - 1)["filmDensity"].at(1).number(),
                steps.at(k)["filmDensity"].at(1).number());
    }
  }
  const auto inside = [](const Quad& b, Point c) {
    return c.x >= b[0].x && c.x < b[2].x && c.y >= b[0].y && c.y < b[2].y;
  };
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Point c{p.centreX(x), p.centreY(y)};
      // The inside of the frame is left to the loop over the steps; this one looks at the ring and
      // the light around it. The ring's box contains the frame, so the frame has to be ruled out
      // first.
      if (inside(frame, c)) continue;
      for (int ch = 0; ch < 3; ++ch) {
        const double want = inside(ring, c)
                                ? 65535.0 * std::pow(10.0, -bed.truth["mask"].at(ch).number())
                                : 65535.0;
        wrong += std::abs(p.at(x, y, ch) - want) <= 0.5 ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

class ScanAdapterFilm : public testing::TestWithParam<const char*> {};

// The adapter's image: film in its frames, the opaque holder everywhere
// else; the dust of the truth lies wholly on the frames, as many and as
// large as asked, and is not in the picture (the picture is the clean
// film); --size gives the adapter's top part sample for sample, with the
// same dust.
TEST_P(ScanAdapterFilm, DustLiesOnTheFramesAndTheSizeCutsTheSameFilm) {
  const std::string kind = GetParam();
  si::BedOptions o = Options({{"specks", "40"}, {"scratches", "3"}}, 100);
  o.depth = 16;
  const si::Bed bed = si::MakeBed(kind, o);
  const si::Picture& p = bed.picture;
  ASSERT_EQ(p.width, 200);
  ASSERT_EQ(p.height, 500);
  EXPECT_EQ(bed.truth["adapter"].at(0).number(), 600.0);
  EXPECT_EQ(bed.truth["adapter"].at(1).number(), 1500.0);
  std::vector<Quad> frames;
  // The two adapters describe their film differently: a slot is a dictionary with corners, a frame
  // is the bare quad.
  const si::Truth& list = bed.truth[kind == "adapter-slides" ? "slots" : "frames"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    frames.push_back(kind == "adapter-slides" ? list.at(i)["corners"].corners()
                                              : list.at(i).corners());
  }
  ASSERT_EQ(frames.size(), kind == "adapter-slides" ? 2u : 3u);
  // The film's area: the frames, or the negative's whole strip.
  std::vector<Quad> film = frames;
  if (kind == "adapter-negatives") film = {bed.truth["strip"].corners()};
  // For upright boxes only. A positive margin asks that a disc of that radius fits into the box; a
  // negative one enlarges the box.
  auto inside = [](const Quad& q, double x, double y, double margin) {
    return x - margin >= q[0].x && x + margin <= q[2].x && y - margin >= q[0].y &&
           y + margin <= q[2].y;
  };
  long holder = 0, holderRight = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      bool onFilm = false;
      // Grown by 1.5 units, half a pixel at 100 dpi, so pixels that the film's edge may cut are
      // not claimed for the holder.
      for (const Quad& q : film) onFilm = onFilm || inside(q, p.centreX(x), p.centreY(y), -1.5);
      if (onFilm) continue;
      ++holder;
      holderRight += p.at(x, y, 0) == 200 && p.at(x, y, 1) == 200 && p.at(x, y, 2) == 200 ? 1 : 0;
    }
  }
  // At least a quarter of the 200 × 500 pixels must be holder; otherwise the equality below could
  // hold with next to nothing compared.
  EXPECT_GT(holder, p.width * p.height / 4);
  EXPECT_EQ(holderRight, holder);
  for (const Quad& q : frames) {
    long n = 0, opaque = 0;
    ForBox(p, q, [&](int x, int y) {
      ++n;
      opaque += p.at(x, y, 0) == 200 && p.at(x, y, 1) == 200 ? 1 : 0;
    });
    EXPECT_GT(n, 5000);
    EXPECT_LT(opaque, n / 100 + 1);
  }

  const double pixel = 300.0 / 100;
  const si::Truth& specks = bed.truth["dust"]["specks"];
  const si::Truth& scratches = bed.truth["dust"]["scratches"];
  ASSERT_EQ(specks.size(), 40u);
  ASSERT_EQ(scratches.size(), 3u);
  std::vector<int> perFrame(frames.size(), 0);
  auto onAFrame = [&](double x, double y, double margin) {
    for (std::size_t f = 0; f < frames.size(); ++f) {
      // The 1e-9 forgives rounding when a speck just touches the frame's edge. The answer is the
      // index of the first frame that holds it whole, or -1.
      if (inside(frames[f], x, y, margin - 1e-9)) return static_cast<int>(f);
    }
    return -1;
  };
  for (std::size_t i = 0; i < specks.size(); ++i) {
    SCOPED_TRACE("speck " + std::to_string(i));
    const double r = specks.at(i)["radius"].number();
    EXPECT_GE(r, 2 * pixel);
    EXPECT_LE(r, 6 * pixel);
    const int f = onAFrame(specks.at(i)["x"].number(), specks.at(i)["y"].number(), r);
    // Has to be an ASSERT, because f is used as an index on the next line and -1 would lie outside
    // the vector.
    ASSERT_GE(f, 0);
    ++perFrame[static_cast<std::size_t>(f)];
  }
  // The specks must be shared out evenly: 40 over two slots means 20 on each, over three frames at
  // least 13 on each.
  for (int n : perFrame) EXPECT_GE(n, 40 / static_cast<int>(frames.size()));
  for (std::size_t i = 0; i < scratches.size(); ++i) {
    SCOPED_TRACE("scratch " + std::to_string(i));
    const si::Truth& s = scratches.at(i);
    const double w = s["width"].number();
    EXPECT_GE(w, pixel);
    EXPECT_LE(w, 2 * pixel);
    const int f = onAFrame(s["x0"].number(), s["y0"].number(), w);
    EXPECT_GE(f, 0);
    // Both ends lie in the same frame, and a frame is a convex box, so the stroke between them
    // does not leave it either.
    EXPECT_EQ(onAFrame(s["x1"].number(), s["y1"].number(), w), f);
    EXPECT_GT(std::hypot(s["x1"].number() - s["x0"].number(), s["y1"].number() - s["y0"].number()),
              10 * pixel);
  }

  // The clean film: the same picture without dust asked for.
  si::BedOptions clean = Options({}, 100);
  clean.depth = 16;
  // Asking for dust must not change a single sample of the film, noise included; it shows in the
  // truth alone.
  EXPECT_EQ(si::MakeBed(kind, clean).picture.samples, p.samples);
  EXPECT_EQ(si::MakeBed(kind, clean).truth["dust"]["specks"].size(), 0u);

  // The top half alone.
  si::BedOptions half = o;
  half.width = 2.0;
  half.height = 2.5;
  const si::Bed top = si::MakeBed(kind, half);
  ASSERT_EQ(top.picture.width, 200);
  ASSERT_EQ(top.picture.height, 250);
  // Samples are compared from the start, which works because rows are stored from the top and both
  // pictures are 200 pixels wide: the upper 250 rows are the first half of the full picture's
  // samples.
  EXPECT_TRUE(
      std::equal(top.picture.samples.begin(), top.picture.samples.end(), p.samples.begin()));
  // The whole list is expected, including dust below the cut, so positions refer to the adapter
  // and not to the picture's own size.
  EXPECT_EQ(top.truth["dust"], bed.truth["dust"]);
  EXPECT_EQ(top.truth["size"].at(1).number(), 750.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScanAdapterFilm,
                         testing::Values("adapter-slides", "adapter-negatives"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(ScanBeds, SameSeedSameSamplesOtherSeedOthers) {
  for (const char* kind : {"photos", "page", "target", "exposure", "slide", "slides", "negatives",
                           "blank", "adapter-slides", "adapter-negatives"}) {
    SCOPED_TRACE(kind);
    si::BedOptions o = Options({}, 30, 5);
    // The noise field is chosen because its samples depend on the seed. The other fields are fixed
    // by their levels and would fail the last check of the loop.
    if (std::string(kind) == "target") o.values.emplace("field", "noise");
    const si::Bed one = si::MakeBed(kind, o), two = si::MakeBed(kind, o);
    EXPECT_EQ(one.picture.samples, two.picture.samples);
    EXPECT_EQ(one.truth, two.truth);
    o.seed = 6;
    EXPECT_NE(one.picture.samples, si::MakeBed(kind, o).picture.samples);
  }
}

TEST(ScanBeds, WrongOptionsFailNamingTheOption) {
  struct Row {
    const char* kind;
    const char* key;
    const char* value;
  };
  // Beside values that cannot be read or lie out of range, the rows hold an option that does not
  // belong to the kind (specks on a blank bed). The message must hold the option with its two
  // dashes, such as --photo.
  for (const Row& r :
       {Row{"photos", "photo", "1,2,3"}, Row{"photos", "photo", "1,1,1,1,0,shiny"},
        Row{"photos", "lid", "300"}, Row{"target", "field", "waves"},
        Row{"target", "levels", "1,x"}, Row{"blank", "specks", "3"}, Row{"xpa", "template", "6"}}) {
    SCOPED_TRACE(std::string(r.kind) + " --" + r.key);
    try {
      si::MakeBed(r.kind, Options({{r.key, r.value}}, 20));
      // Reached only if MakeBed did not throw. Exceptions of another type are not caught here and
      // fail the test on their own.
      ADD_FAILURE() << "accepted";
    } catch (const si::BedError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("--") + r.key), std::string::npos)
          << e.what();
    }
  }
  // An unknown kind has no option to name, so only the type of the exception is checked.
  EXPECT_THROW(si::MakeBed("lamp", Options({}, 20)), si::BedError);
}

TEST(ScanBeds, TransparencyTemplatesHoldTheirFilmWhereTheTruthSays) {
  const struct {
    const char* name;
    const char* type;
    const char* flag;
    std::size_t regions, gapColours;
  } rows[] = {{"slides: six slots, two empty", "1", nullptr, 4, 0},
              {"negative strips", "2", nullptr, 12, 3},
              {"positive strips", "2", "positive", 12, 0},
              {"large film", "3", nullptr, 1, 0},
              {"free negatives", "0", "negative", 6, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    si::BedOptions o = Options({{"template", row.type}}, 75);
    if (row.flag != nullptr) o.values.emplace(row.flag, "");
    const si::Bed bed = si::MakeBed("xpa", o);
    const si::Truth& regions = bed.truth["regions"];
    ASSERT_EQ(regions.size(), row.regions);
    // The middle of every region is film, not the template's body (5).
    for (std::size_t i = 0; i < regions.size(); ++i) {
      const si::Quad q = regions.at(i)["corners"].corners();
      // At 75 dpi a pixel is 4 units wide, so the middle of the region in 1/300 inch is divided by
      // 4 to give the pixel.
      const int x = int((q[0].x + q[2].x) / 2 / 4), y = int((q[0].y + q[2].y) / 2 / 4);
      // The body adds up to 3 × 5 = 15 over the channels, so a sum above 30 is clearly something
      // else.
      EXPECT_GT(bed.picture.at(x, y, 0) + bed.picture.at(x, y, 1) + bed.picture.at(x, y, 2), 30)
          << i;
    }
    std::size_t colours = 0;
    // Templates without strips have no such key in the truth. Among the strips only those of
    // negatives have a gap colour, so the positive ones count 0.
    if (bed.truth.Has("strips")) {
      for (std::size_t s = 0; s < bed.truth["strips"].size(); ++s) {
        colours += bed.truth["strips"].at(s).Has("gapColour") ? 1 : 0;
      }
    }
    EXPECT_EQ(colours, row.gapColours);
  }
}

TEST(ScanTruth, ReaderGivesBackWhatWasWritten) {
  orv_test::TempFolder dir;
  si::Truth t;
  // The text holds characters that XML reserves, so it comes back unchanged only if the writer
  // escapes them and the reader undoes it. The numbers below do the same for precision, with a
  // third and a value as small as -1e-9.
  t.Set("kind", si::Truth::Text("photos & <lid>"));
  t.Set("angle", si::Truth::Number(-7.25));
  t.Set("tiny", si::Truth::Number(1.0 / 3.0));
  t.Set("big", si::Truth::Number(3508.123456789));
  t.Set("empty", si::Truth::Flag(true));
  t.Set("full", si::Truth::Flag(false));
  si::Truth& list = t.Set("photos", si::Truth::Array());
  si::Truth& one = list.Add(si::Truth::Dict());
  one.Set("corners", si::Truth::Corners(si::TurnedRect({900, 600}, 1800, 1200, 3)));
  one.Set("zeta", si::Truth::Number(0));
  one.Set("alpha", si::Truth::Number(-1e-9));
  // An empty array as the second entry checks that empty lists survive. one is no longer used from
  // here on, so it does not matter whether adding an entry moves the earlier ones.
  list.Add(si::Truth::Array());
  const std::string path = dir.Path() + "/bed.png.truth.plist";
  ASSERT_TRUE(si::WriteTruth(path, t));
  const auto back = si::ReadTruth(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, t);
  // A reader that sorted its keys would put alpha first.
  EXPECT_EQ((*back)["photos"].at(0).fields().front().first, "corners");  // keys keep their order

  EXPECT_FALSE(si::ReadTruth(dir.Path() + "/none.plist").has_value());
  // The stream is a temporary and closes at the end of the statement, so the text is on disk when
  // it is read. It breaks off after a key, and the reader must refuse it rather than hand back the
  // part it understood.
  std::ofstream(dir.Path() + "/bad.plist") << "<plist><dict><key>a</key>";
  EXPECT_FALSE(si::ReadTruth(dir.Path() + "/bad.plist").has_value());
}

TEST(ScanTruth, IoUAndAngleDifference) {
  const Quad square = si::TurnedRect({100, 100}, 60, 60, 0);
  const Quad shifted = si::TurnedRect({130, 100}, 60, 60, 0);
  EXPECT_DOUBLE_EQ(si::IoU(square, square), 1.0);
  // The squares share 30 × 60 = 1800 of a union of 7200 - 1800 = 5400, which is a third.
  EXPECT_NEAR(si::IoU(square, shifted), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(si::IoU(shifted, square), 1.0 / 3.0, 1e-12);
  const Quad turned = si::TurnedRect({100, 100}, 60, 60, 45);
  EXPECT_NEAR(si::IoU(turned, turned), 1.0, 1e-12);
  // A square and the same square turned 45°: the octagon over the union.
  const double octagon = 2 * (1 + std::sqrt(2.0)) * std::pow(60 / (1 + std::sqrt(2.0)), 2);
  // The octagon's side is 60 / (1 + √2) ≈ 24.85 and its area about 2982, so the ratio is 2982 /
  // (7200 - 2982) ≈ 0.707.
  EXPECT_NEAR(si::IoU(square, turned), octagon / (2 * 3600 - octagon), 1e-9);
  EXPECT_EQ(si::IoU(square, si::TurnedRect({500, 100}, 60, 60, 0)), 0.0);
  // The same square with its corners in the opposite order: the result must not depend on the
  // direction in which a polygon is listed.
  std::vector<Point> reversed(square.rbegin(), square.rend());
  EXPECT_NEAR(si::IoU(std::vector<Point>(shifted.begin(), shifted.end()), reversed), 1.0 / 3.0,
              1e-12);

  EXPECT_DOUBLE_EQ(si::AngleDifference(3, -7), 10.0);
  // The difference is taken around the circle: 358 degrees one way are 2 the other, so results lie
  // between 0 and 180.
  EXPECT_DOUBLE_EQ(si::AngleDifference(179, -179), 2.0);
  EXPECT_DOUBLE_EQ(si::AngleDifference(0, 360), 0.0);
  EXPECT_DOUBLE_EQ(si::AngleDifference(-90, 90), 180.0);
}

// The page: every zone's corners hold its ink, and all the ink lies in a zone.
class ScanPage : public testing::TestWithParam<bool> {};

// Both pages are made on the first call, whichever is asked for, and then kept. They are skewed in
// opposite directions, so the zones are tested for either sign.
const si::Bed& Page(bool textOnly) {
  static const si::Bed page = [] {
    si::BedOptions o = Options({}, 100);
    o.skew = 4;
    return si::MakeBed("page", o);
  }();
  static const si::Bed text = [] {
    si::BedOptions o = Options({{"text-only", ""}}, 100);
    o.skew = -2.5;
    return si::MakeBed("page", o);
  }();
  return textOnly ? text : page;
}

bool Ink(const si::Picture& p, int x, int y) {
  for (int c = 0; c < 3; ++c) {
    // One dark channel is enough, so coloured ink counts as well as black.
    if (p.at(x, y, c) < 160) return true;
  }
  return false;
}

TEST_P(ScanPage, ZonesHoldTheirInk) {
  const si::Bed& bed = Page(GetParam());
  const si::Picture& p = bed.picture;
  EXPECT_EQ(p.width, 850);
  EXPECT_EQ(p.height, 1100);
  EXPECT_EQ(bed.truth["skew"].number(), GetParam() ? -2.5 : 4.0);
  const si::Truth& zones = bed.truth["zones"];
  std::vector<Quad> quads, grown;
  std::vector<std::string> kinds;
  const double px = 300.0 / p.resolution;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    kinds.push_back(zones.at(i)["kind"].text());
    quads.push_back(zones.at(i)["corners"].corners());
    // A negative inset grows the zone, here by two pixels or 6 units. The soft edge of a stroke
    // may reach a little beyond its corners and is not stray ink.
    grown.push_back(si::Inset(quads.back(), -2 * px));
  }
  const auto count = [&](const char* k) { return std::count(kinds.begin(), kinds.end(), k); };
  EXPECT_EQ(count("text"), 3);
  if (GetParam()) {
    EXPECT_EQ(kinds.size(), 3u);
  } else {
    EXPECT_EQ(count("photo"), 1);
    EXPECT_EQ(count("table"), 1);
    EXPECT_EQ(count("drawing"), 1);
    EXPECT_EQ(count("rule"), 1);
    EXPECT_EQ(count("speck"), 3);
  }
  std::vector<long> ink(quads.size(), 0), pixels(quads.size(), 0);
  long stray = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Point c{p.centreX(x), p.centreY(y)};
      const bool inked = Ink(p, x, y);
      bool any = false;
      for (std::size_t i = 0; i < quads.size(); ++i) {
        // The exact zone is used for the share of ink and the grown one for stray ink. Zones may
        // overlap once grown, so the loop goes through all of them for each pixel.
        if (si::Contains(quads[i], c)) {
          ++pixels[i];
          ink[i] += inked ? 1 : 0;
        }
        any = any || si::Contains(grown[i], c);
      }
      stray += inked && !any ? 1 : 0;
    }
  }
  EXPECT_EQ(stray, 0);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    SCOPED_TRACE(kinds[i] + " " + std::to_string(i));
    // More than one pixel in fifty must be inked, which an empty zone or one in the wrong place
    // would miss.
    EXPECT_GT(ink[i], pixels[i] / 50);
    // The rule is a solid stroke: its zone is the stroke's own turned box,
    // not the upright box around the turned stroke.
    if (kinds[i] == "rule") {
      EXPECT_GT(ink[i], pixels[i] / 2);
    }
    if (kinds[i] == "photo") {
      // No text in the photo zone: no text zone meets it.
      for (std::size_t j = 0; j < quads.size(); ++j) {
        if (kinds[j] == "text") {
          EXPECT_EQ(si::IoU(quads[i], quads[j]), 0.0);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ScanPage, testing::Bool(),
                         [](const auto& info) { return info.param ? "TextOnly" : "Full"; });

}  // namespace
