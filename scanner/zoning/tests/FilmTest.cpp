// The transparency finders: the slide fit's run search, tweak and score,
// the dark threshold, and slides lying free on the adapter against their
// truth.

#include "scanner/services/KivraErrors.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/ScanBeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;
using orv::zoning::engine::RegionFull;
using orv::zoning::engine::RegionPolygon;
using zoning_test::Page;
namespace si = orv_scan_images;

// At 75 dpi: the long side 103, the short side 69, the middle 86, the
// least region a sixth of 103 x 69 (1184.4999.. in doubles), the frame's
// area 7107.
constexpr std::int32_t kL = 103, kS = 69, kM = 86;
constexpr std::int64_t kE = 7107;

struct Box {
  double left, top, right, bottom;
};

double IoU(const Box& a, const Box& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  const double inter = std::max(0.0, w) * std::max(0.0, h);
  const double area =
      (a.right - a.left) * (a.bottom - a.top) + (b.right - b.left) * (b.bottom - b.top) - inter;
  return area > 0 ? inter / area : 0.0;
}

// A generated adapter picture as the engine's 75 dpi gray analysis image
// (2 x 2 means of the 150 dpi picture), and the truth's regions in its
// pixels.
struct Adapter {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> gray;
  std::vector<Box> truth;
};

Adapter MakeAdapter(const std::vector<std::pair<std::string, std::string>>& options) {
  si::BedOptions o;
  o.resolution = 150;
  for (const auto& [k, v] : options) o.values.emplace(k, v);
  const si::Bed bed = si::MakeBed("xpa", o);
  const si::Picture& p = bed.picture;
  Adapter a;
  a.width = p.width / 2;
  a.height = p.height / 2;
  a.gray.resize(std::size_t(a.width) * a.height);
  for (std::int32_t y = 0; y < a.height; ++y) {
    for (std::int32_t x = 0; x < a.width; ++x) {
      std::uint32_t sum = 0;
      for (std::int32_t k = 0; k < 4; ++k) {
        for (std::int32_t c = 0; c < 3; ++c) {
          sum += p.at(2 * x + k % 2, 2 * y + k / 2, p.channels == 1 ? 0 : c);
        }
      }
      a.gray[std::size_t(y) * a.width + x] = std::uint8_t((sum + 6) / 12);
    }
  }
  const si::Truth& regions = bed.truth["regions"];
  for (std::size_t i = 0; i < regions.size(); ++i) {
    Box b{1e9, 1e9, -1e9, -1e9};
    for (const si::Point& c : regions.at(i)["corners"].corners()) {
      b.left = std::min(b.left, c.x / 4);
      b.top = std::min(b.top, c.y / 4);
      b.right = std::max(b.right, c.x / 4);
      b.bottom = std::max(b.bottom, c.y / 4);
    }
    a.truth.push_back(b);
  }
  return a;
}

std::vector<Box> Found(GridaneAnalysis& engine) {
  std::vector<Box> found;
  for (std::int32_t i = 0; i < engine.m_number_of_full_regions; ++i) {
    const RegionFull& r = *engine.m_full_regions[i];
    if (!r.Hiddenflag)
      found.push_back({double(r.Xmin), double(r.Ymin), double(r.Xmax), double(r.Ymax)});
  }
  return found;
}

TEST(GridaneFilm, TheFrameAt75Dpi) {
  GridaneAnalysis engine;
  engine.m_resolution = 75;
  const orv::zoning::engine::FilmSizes f = engine.FilmSizesHere();
  EXPECT_EQ(f.L, kL);
  EXPECT_EQ(f.S, kS);
  EXPECT_EQ(f.M, kM);
  EXPECT_EQ(f.minimum, 1184);
  EXPECT_EQ(f.E, kE);
}

// A smoothed histogram whose dark peak falls from bin 0 to bin hi - 1,
// rises at hi, falls to its least value at v and rises again.
std::vector<std::int32_t> DarkPeak(std::int32_t hi, std::int32_t v) {
  std::vector<std::int32_t> h(256, 300);
  for (std::int32_t i = 0; i < hi; ++i) h[std::size_t(i)] = 100000 - i;
  h[std::size_t(hi - 1)] = 50;
  for (std::int32_t i = hi; i < v; ++i) h[std::size_t(i)] = 600 - (i - hi);
  h[std::size_t(v)] = 10;
  for (std::int32_t i = v + 1; i < 64; ++i) h[std::size_t(i)] = 10 + 10 * (i - v);
  return h;
}

TEST(GridaneFilm, TheDarkThreshold) {
  struct Case {
    const char* name;
    std::int32_t hi, v, slides, negatives;
  };
  const Case cases[] = {
      // A peak ending at 32 or later is the threshold itself.
      {"a peak ending at 40, its minimum at 60", 40, 60, 40, 40},
      {"a peak ending at 2, its minimum at 60", 2, 60, 60, 33},
      {"a peak ending at 2, its minimum at 20", 2, 20, 20, 20},
      // t = 42, v - hi = 36: the slides take t.
      {"a peak ending at 20, its minimum at 56", 20, 56, 42, 42},
      {"a peak ending at 10, its minimum at 58", 10, 58, 58, 37},
  };
  for (const Case& c : cases) {
    const std::vector<std::int32_t> h = DarkPeak(c.hi, c.v);
    EXPECT_EQ(GridaneAnalysis::GridaneFilmDarkThreshold(h.data(), true), c.slides) << c.name;
    EXPECT_EQ(GridaneAnalysis::GridaneFilmDarkThreshold(h.data(), false), c.negatives) << c.name;
  }
}

TEST(GridaneFilm, TheBestRun) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> values;
    std::int32_t n, start, end;
  };
  const Case cases[] = {
      {"a run as long as the array is all of it", {1, 5, 2}, 3, 0, 3},
      {"longer still", {1, 5, 2}, 7, 0, 3},
      {"the largest sum", {1, 5, 2, 9, 1}, 2, 2, 4},
      {"equal sums: the first", {1, 4, 4, 1, 4, 4}, 2, 1, 3},
  };
  for (const Case& c : cases) {
    std::int32_t start = -1, end = -1;
    GridaneAnalysis::GridaneFindMaxRunInArray(c.values.data(), std::int32_t(c.values.size()), c.n,
                                              start, end);
    EXPECT_EQ(start, c.start) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
  }
}

TEST(GridaneFilm, TheRunsEdgesMoveToTheWindowsEdges) {
  // 100 values of 10 with a window of 100 over [30, 70); runs of 40 (a
  // move of 1 is small, edges are looked for 4 either side).
  struct Case {
    const char* name;
    std::int32_t after;  // the level beyond the window's right end
    std::int32_t p, q, start, end;
  };
  const Case cases[] = {
      {"both edges 3 off: the edges found", 10, 27, 67, 30, 70},
      {"both edges 1 off: the edges found", 10, 29, 69, 30, 70},
      // A fall to 50 is under three times its foot: no right edge.
      {"only the left edge: the run moves by it", 50, 27, 67, 30, 70},
      {"only the left edge, 1 off", 50, 29, 69, 30, 69},
      {"edges too far: the run stays", 10, 24, 64, 24, 64},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> v(100, 10);
    for (std::int32_t i = 30; i < 70; ++i) v[std::size_t(i)] = 100;
    for (std::int32_t i = 70; i < 100; ++i) v[std::size_t(i)] = c.after;
    std::int32_t p = c.p, q = c.q;
    GridaneAnalysis::GridaneTweakMaxRunArray(v.data(), 100, 40, p, q);
    EXPECT_EQ(p, c.start) << c.name;
    EXPECT_EQ(q, c.end) << c.name;
  }
}

TEST(GridaneFilm, ARunsScoreAgainstWhatLiesOutside) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> values;
    std::int32_t p, q, lo, hi;
    double score;
  };
  const Case cases[] = {
      // The run's values beyond the band [2, 4) against those outside.
      {"the stretch added", {10, 40, 60, 60, 80, 20}, 1, 5, 2, 4, (40 + 80) / 2.0 / 15},
      {"the band fills the run: its mean", {10, 40, 60, 60, 80, 20}, 1, 5, 1, 5, 60.0 / 15},
      {"nothing outside", {10, 40}, 0, 2, 1, 1, 0.0},
      {"a dark outside", {0, 40, 60, 0}, 1, 3, 1, 2, 0.0},
      {"a dark stretch added", {10, 0, 60, 20}, 1, 3, 2, 3, 0.0},
  };
  for (const Case& c : cases) {
    double score = -1;
    GridaneAnalysis::GridaneComputeSlidePValue(c.values.data(), std::int32_t(c.values.size()), c.p,
                                               c.q, c.lo, c.hi, score);
    EXPECT_DOUBLE_EQ(score, c.score) << c.name;
  }
}

// An engine over `page` at 75 dpi holding the given rectangles (exclusive
// maxima) as its polygon list.
void Polygons(GridaneAnalysis& engine, const Page& page,
              const std::vector<std::vector<std::int32_t>>& boxes) {
  page.Take(engine, 75);
  std::vector<std::unique_ptr<RegionPolygon>> list;
  for (const auto& b : boxes) {
    list.push_back(zoning_test::Rectangle(b[0], b[1], b[2], b[3], page.width, page.height));
  }
  zoning_test::SetPolygons(engine, std::move(list));
}

std::vector<std::vector<std::int32_t>> Boxes(const GridaneAnalysis& engine) {
  std::vector<std::vector<std::int32_t>> boxes;
  for (std::int32_t i = 0; i < engine.m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *engine.m_polygon_regions[i];
    boxes.push_back({r.Xmin, r.Ymin, r.Xmax, r.Ymax});
  }
  return boxes;
}

TEST(GridaneFilm, OverlappingWindowsMerge) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::int32_t>> boxes, merged;
  };
  const Case cases[] = {
      {"overlapping", {{10, 10, 50, 50}, {40, 20, 90, 60}}, {{10, 10, 90, 60}}},
      {"touching", {{10, 10, 50, 50}, {50, 10, 90, 50}}, {{10, 10, 50, 50}, {50, 10, 90, 50}}},
      // The third overlaps only the union of the first two.
      {"a chain through the union",
       {{10, 10, 50, 50}, {40, 40, 90, 60}, {80, 12, 100, 20}},
       {{10, 10, 100, 60}}},
      // The second overlaps only what the first has become by then.
      {"an earlier one through a later union",
       {{10, 10, 50, 50}, {60, 12, 100, 20}, {40, 30, 70, 60}},
       {{10, 10, 100, 60}}},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Polygons(engine, Page(120, 80), c.boxes);
    ASSERT_EQ(engine.FilmMergeOverlapping(), 0);
    EXPECT_EQ(Boxes(engine), c.merged) << c.name;
  }
}

TEST(GridaneFilm, TheRegionScore) {
  // On a 300 x 300 page: a point per side on the image border, one per
  // 10 % off the frame's area (7107).
  struct Case {
    const char* name;
    std::vector<std::int32_t> box;
    std::int32_t score;
    bool kept;
  };
  const Case cases[] = {
      {"the frame inside", {50, 50, 153, 119}, 0, true},
      {"three sides on the border, 28 % off", {0, 0, 300, 17}, -6, false},
      {"one side on the border, 41 % off", {0, 100, 103, 141}, -5, true},
      {"no side on the border, 59 % off", {10, 100, 113, 128}, -6, false},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Page page(300, 300);
    for (auto& g : page.gray) g = 150;
    Polygons(engine, page, {c.box});
    EXPECT_EQ(engine.FilmRegionScore(*engine.m_polygon_regions[0], kE), c.score) << c.name;
    ASSERT_EQ(engine.FilmRemoveScoredAndEmpty(kE), 0);
    EXPECT_EQ(engine.m_number_of_polygon_regions, c.kept ? 1 : 0) << c.name;
  }
}

TEST(GridaneFilm, AnEmptyLitWindowGoes) {
  struct Case {
    const char* name;
    std::uint8_t level;
    bool kept;
  };
  const Case cases[] = {{"lit", 250, false}, {"a picture", 150, true}, {"a pale one", 223, true}};
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Page page(300, 300);
    for (auto& g : page.gray) g = c.level;
    Polygons(engine, page, {{50, 50, 153, 119}});
    ASSERT_EQ(engine.FilmRemoveScoredAndEmpty(kE), 0);
    EXPECT_EQ(engine.m_number_of_polygon_regions, c.kept ? 1 : 0) << c.name;
  }
}

TEST(GridaneFilm, OverlapsGoToTheBetterScore) {
  // The nominal frame and a larger one over it, in either order: the
  // frame stays; two equal frames: the later goes.
  struct Case {
    const char* name;
    std::vector<std::vector<std::int32_t>> boxes, kept;
  };
  const Case cases[] = {
      {"frame first", {{50, 50, 153, 119}, {40, 40, 200, 150}}, {{50, 50, 153, 119}}},
      {"frame second", {{40, 40, 200, 150}, {50, 50, 153, 119}}, {{50, 50, 153, 119}}},
      {"equal", {{50, 50, 153, 119}, {60, 50, 163, 119}}, {{50, 50, 153, 119}}},
      {"apart",
       {{10, 10, 113, 79}, {150, 150, 253, 219}},
       {{10, 10, 113, 79}, {150, 150, 253, 219}}},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Polygons(engine, Page(300, 300), c.boxes);
    ASSERT_EQ(engine.FilmResolveOverlaps(kE), 0);
    EXPECT_EQ(Boxes(engine), c.kept) << c.name;
  }
}

TEST(GridaneFilm, ASlideFit) {
  // A dark page with lit windows; the polygons as the finder hands them to
  // the fit.
  struct Case {
    const char* name;
    std::vector<std::int32_t> lit;  // the lit window
    std::vector<std::vector<std::int32_t>> boxes;
    std::vector<std::int32_t> fitted;  // the last polygon's box after its fit
    double probability;                // negative: more than 1
  };
  const Case cases[] = {
      // Exactly L x S: both windows are the box, nothing is searched.
      {"L x S keeps its box", {50, 50, 153, 119}, {{50, 50, 153, 119}}, {50, 50, 153, 119}, 1e-6},
      // A part of the window found: it grows to the lit window.
      {"a part grows to the window",
       {50, 50, 153, 119},
       {{60, 60, 110, 110}},
       {50, 50, 153, 119},
       -1},
      // The first region's own searches leave alternative runs; the second
      // (long both ways, the y window its box) made no two-length search
      // of y, so it keeps its y extent.
      {"no alternative from another region",
       {200, 40, 303, 160},
       {{210, 60, 260, 110}, {10, 10, 10 + kL + 2, 10 + kM + 2}},
       {10, 10, 10 + kL + 2, 10 + kM + 2},
       1e-6},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Page page(320, 240);
    for (auto& g : page.gray) g = 20;
    for (std::int32_t y = c.lit[1]; y < c.lit[3]; ++y) {
      for (std::int32_t x = c.lit[0]; x < c.lit[2]; ++x) page.Dot(x, y, 200);
    }
    Polygons(engine, page, c.boxes);
    const orv::zoning::engine::FilmSizes f = engine.FilmSizesHere();
    for (std::int32_t i = 0; i < engine.m_number_of_polygon_regions; ++i) {
      ASSERT_EQ(engine.FitSlide(i, f, 44), 0) << c.name;
    }
    const RegionPolygon& r = *engine.m_polygon_regions[engine.m_number_of_polygon_regions - 1];
    EXPECT_EQ((std::vector<std::int32_t>{r.Xmin, r.Ymin, r.Xmax, r.Ymax}), c.fitted) << c.name;
    EXPECT_EQ(r.Nvertices, 5) << c.name;
    if (c.probability > 0) {
      EXPECT_DOUBLE_EQ(r.Photoprobability, c.probability) << c.name;
    } else {
      EXPECT_GT(r.Photoprobability, 1.0) << c.name;
    }
  }
}

TEST(GridaneFilm, MountsOnTheLight) {
  // 2 x 2 in mounts (level 20) on a light table (230) at 75 dpi, their
  // holes lit: a slide's window, or a hole under a sixth of it.
  struct Case {
    const char* name;
    std::int32_t hole_w, hole_h;
    std::size_t slides;
  };
  const Case cases[] = {
      {"a slide's window", kS + 3, kL - 1, 1},
      {"a small hole", 20, 20, 0},
  };
  for (const Case& c : cases) {
    Page page(300, 300);
    for (auto& g : page.gray) g = 230;
    for (std::int32_t y = 50; y < 200; ++y) {
      for (std::int32_t x = 60; x < 210; ++x) page.Dot(x, y, 20);
    }
    const std::int32_t x0 = 135 - c.hole_w / 2, y0 = 125 - c.hole_h / 2;
    for (std::int32_t y = y0; y < y0 + c.hole_h; ++y) {
      for (std::int32_t x = x0; x < x0 + c.hole_w; ++x) page.Dot(x, y, 180);
    }
    GridaneAnalysis engine;
    page.Take(engine, 75);
    ASSERT_EQ(engine.GridaneFindSlides(), 0) << c.name;
    const std::vector<Box> found = Found(engine);
    ASSERT_EQ(found.size(), c.slides) << c.name;
    if (c.slides == 1) {
      const Box hole{double(x0), double(y0), double(x0 + c.hole_w), double(y0 + c.hole_h)};
      EXPECT_GE(IoU(found[0], hole), 0.9) << c.name;
    }
  }
}

TEST(GridaneFilm, NoDarkPixelsNoSlides) {
  Page page(300, 300);
  for (auto& g : page.gray) g = 200;
  GridaneAnalysis engine;
  page.Take(engine, 75);
  EXPECT_EQ(engine.GridaneFindSlides(), 0);
  EXPECT_EQ(engine.m_number_of_full_regions, 0);
  EXPECT_EQ(engine.m_number_of_polygon_regions, 0);
}

TEST(GridaneFilm, FreeFilmAsItsTruth) {
  // Slides lying free on the light, and negative strips in the holder of
  // an adapter without a template.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> options;
    std::int32_t (GridaneAnalysis::*find)();
  } rows[] = {{"free slides", {{"template", "0"}}, &GridaneAnalysis::GridaneFindSlides},
              {"free negative strips",
               {{"template", "0"}, {"negative", ""}},
               &GridaneAnalysis::GridaneFindNegatives}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Adapter a = MakeAdapter(row.options);
    GridaneAnalysis engine;
    ASSERT_EQ(engine.GridaneInternalizeScannerData(8, a.width, a.height, 75, 75, a.gray.data()), 0);
    ASSERT_EQ((engine.*row.find)(), 0);
    const std::vector<Box> found = Found(engine);
    ASSERT_EQ(found.size(), a.truth.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      double best = 0;
      for (const Box& t : a.truth) best = std::max(best, IoU(found[i], t));
      EXPECT_GE(best, 0.8) << i;
    }
  }
}

// A negative strip of three frames running down a dark holder's window
// (bare light beside the film) at 75 dpi: the clear film base 240, the frames
// 36 x 24 mm (103 x 69 pixels) of pictures around 120, 8 pixels apart.
struct Holder {
  Page page{300, 400};
  std::vector<Box> frames;
};

Holder NegativeStrip(bool open_ends = false) {
  Holder h;
  for (auto& g : h.page.gray) g = 20;
  for (std::int32_t y = open_ends ? 0 : 5; y < (open_ends ? 400 : 395); ++y) {
    for (std::int32_t x = 95; x < 208; ++x) h.page.Dot(x, y, 250);
    for (std::int32_t x = 100; x < 203; ++x) h.page.Dot(x, y, 240);
  }
  for (std::int32_t k = 0; k < 3; ++k) {
    const std::int32_t y0 = 20 + 111 * k;
    for (std::int32_t y = y0; y < y0 + kL; ++y) {
      for (std::int32_t x = 117; x < 117 + kS; ++x) {
        h.page.Dot(x, y, std::uint8_t(100 + (x * 7 + y * 3) % 40));
      }
    }
    h.frames.push_back({117, double(y0), 117.0 + kS, double(y0 + kL)});
  }
  return h;
}

TEST(GridaneFilm, NegativeFramesOfAStripInAHolder) {
  // The window inside the holder, or running out of the picture at the
  // top and bottom (closed off along the border).
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open ends" : "a closed window");
    const Holder h = NegativeStrip(open);
    GridaneAnalysis engine;
    h.page.Take(engine, 75);
    ASSERT_EQ(engine.GridaneFindNegatives(), 0);
    const std::vector<Box> found = Found(engine);
    ASSERT_EQ(found.size(), h.frames.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_GE(IoU(found[i], h.frames[i]), 0.85) << i;
  }
}

TEST(GridaneFilm, TheProjectionStatus) {
  // At 75 dpi: L 103, S 69, the mean size 86; profiles of 1 over the runs
  // given (start, length), 0 elsewhere, 400 long.
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    std::int32_t weak;  // a row of value 1 among 9s at this position, or -1
    std::vector<std::pair<std::int32_t, std::int32_t>> frames;  // status 1: (start, end)
  };
  const Case cases[] = {
      // Between two gaps the steps into them beat every inner step.
      {"a long frame between gaps", {{50, 103}}, -1, {{50, 153}}},
      {"a short frame", {{50, 69}}, -1, {{50, 119}}},
      {"a run under S / 2 stays", {{50, 30}}, -1, {{50, 80}}},
      // 2.5 frames: cut at its weakest row, then each part alone.
      {"2.5 frames cut at the weakest row", {{50, 250}}, 150, {{50, 150}, {151, 300}}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> profile(400, 0);
    for (const auto& [start, length] : c.runs) {
      for (std::int32_t i = start; i < start + length; ++i) profile[std::size_t(i)] = 9;
    }
    if (c.weak >= 0) profile[std::size_t(c.weak)] = 1;
    std::vector<std::uint8_t> status(400, 7);
    GridaneAnalysis::GridaneAssignProjectionStatus(profile.data(), status.data(), 400, kL, kS);
    std::vector<std::pair<std::int32_t, std::int32_t>> frames;
    for (std::int32_t i = 0; i < 400;) {
      if (status[std::size_t(i)] != 1) {
        ++i;
        continue;
      }
      std::int32_t e = i;
      while (e < 400 && status[std::size_t(e)] == 1) ++e;
      frames.push_back({i, e});
      i = e;
    }
    EXPECT_EQ(frames, c.frames) << c.name;
  }
}

TEST(GridaneFilm, FilmRunningOutOfThePictureIsClosedOff) {
  // A dark 300 x 200 picture (10) crossed by film (150): from side to side
  // over rows 50 on, the spans on the left and right borders are accepted
  // and the top and bottom middles dark, so the first and last columns
  // close; from top to bottom over columns 100 on, the rows close; a span
  // longer than 1.1 L on the left and right is refused, and with the top
  // and bottom dark nothing closes.
  struct Case {
    const char* name;
    bool across;
    std::int32_t width;  // the film's
    bool closed;
  };
  const Case cases[] = {
      {"film from side to side", true, 100, true},
      {"film from top to bottom", false, 100, true},
      {"film wider than 1.1 L from side to side", true, 120, false},
  };
  for (const Case& c : cases) {
    Page page(300, 200);
    for (auto& g : page.gray) g = 10;
    for (std::int32_t y = 0; y < 200; ++y) {
      for (std::int32_t x = 0; x < 300; ++x) {
        if (c.across ? (y >= 50 && y < 50 + c.width) : (x >= 100 && x < 100 + c.width)) {
          page.Dot(x, y, 150);
        }
      }
    }
    GridaneAnalysis engine;
    page.Take(engine, 75);
    std::vector<std::uint8_t> map(300 * 200);
    for (std::size_t k = 0; k < map.size(); ++k) {
      map[k] = page.gray[k] < 48 ? engine.m_black : engine.m_white;
    }
    ASSERT_EQ(engine.GridaneCleanUpBlackScratchpadForNegatives(map.data(), 48, 300, 200,
                                                               page.gray.data(), kL),
              0);
    auto black = [&](std::int32_t x, std::int32_t y) {
      return map[std::size_t(y) * 300 + x] == engine.m_black;
    };
    // The film's pixels on the borders it crosses.
    const bool closed =
        c.across ? black(0, 100) && black(299, 100) : black(150, 0) && black(150, 199);
    EXPECT_EQ(closed, c.closed) << c.name;
    // Inside, the film stays.
    EXPECT_FALSE(c.across ? black(150, 100) : black(150, 100)) << c.name;
  }
}

TEST(GridaneFilm, ARegionNoLargerThanTheMiddleHasNoFrame) {
  struct Case {
    const char* name;
    std::int32_t w, h;
    bool frames;
  };
  const Case cases[] = {{"M x M", kM, kM, false}, {"M + 1 high", kM, kM + 1, true}};
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Page page(200, 200);
    page.Take(engine, 75);
    std::vector<std::uint8_t> pad(std::size_t(c.w) * c.h, 120);
    std::vector<std::uint8_t> rows(std::size_t(c.h), 9), columns(std::size_t(c.w), 9);
    ASSERT_EQ(engine.GridaneAssignStatusToScratchpadForNegatives(pad.data(), c.w, c.h, rows.data(),
                                                                 columns.data(), 48, 208),
              0);
    const bool any = std::count(rows.begin(), rows.end(), 1) > 0;
    EXPECT_EQ(any, c.frames) << c.name;
  }
}

TEST(GridaneFilm, GroupsOfOverlappingExtents) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> starts, ends;
    std::int32_t groups;
    std::vector<std::int32_t> group;
  };
  const Case cases[] = {
      {"side by side", {100, 10}, {170, 80}, 2, {1, 0}},
      {"over one another", {10, 20}, {80, 90}, 1, {0, 0}},
      {"a chain joins through its seed only", {0, 50, 90}, {60, 100, 150}, 2, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const std::int32_t n = std::int32_t(c.starts.size());
    EXPECT_EQ(GridaneAnalysis::GridaneComputeNumberOfNonoverlappingSegments(c.starts.data(),
                                                                            c.ends.data(), n),
              c.groups)
        << c.name;
    std::vector<std::int32_t> group(std::size_t(n), -1), gs(std::size_t(c.groups)),
        ge(std::size_t(c.groups));
    EXPECT_EQ(GridaneAnalysis::GridaneAssignRegionsToConsecutiveNonoverlappingSegments(
                  c.starts.data(), c.ends.data(), group.data(), gs.data(), ge.data(), n, c.groups),
              c.groups)
        << c.name;
    EXPECT_EQ(group, c.group) << c.name;
  }
}

TEST(GridaneFilm, AColumnOfFramesOnItsLattice) {
  // Portrait frames 69 x 103 in one column, 8 apart; one of them 8 % of L
  // short at its lower end, or 2 % off, or the frames landscape.
  struct Case {
    const char* name;
    std::vector<std::vector<std::int32_t>> boxes;
    std::vector<std::vector<std::int32_t>> after;
  };
  const std::int32_t p = kL + 8;
  const Case cases[] = {
      {"a frame 8 % short gets its lattice frame, one 2 % low stays",
       {{10, 20, 79, 20 + kL},
        {10, 20 + p, 79, 20 + p + kL - 8},
        {10, 20 + 2 * p, 79, 20 + 2 * p + kL},
        {10, 22 + 3 * p, 79, 22 + 3 * p + kL}},
       {{10, 20, 79, 20 + kL},
        {10, 20 + p, 79, 20 + p + kL},
        {10, 20 + 2 * p, 79, 20 + 2 * p + kL},
        {10, 22 + 3 * p, 79, 22 + 3 * p + kL}}},
      {"a frame 2 % off stays",
       {{10, 20, 79, 20 + kL},
        {10, 20 + p, 79, 20 + p + kL - 2},
        {10, 20 + 2 * p, 79, 20 + 2 * p + kL},
        {10, 20 + 3 * p, 79, 20 + 3 * p + kL}},
       {{10, 20, 79, 20 + kL},
        {10, 20 + p, 79, 20 + p + kL - 2},
        {10, 20 + 2 * p, 79, 20 + 2 * p + kL},
        {10, 20 + 3 * p, 79, 20 + 3 * p + kL}}},
      {"landscape frames are not moved",
       {{10, 20, 10 + kL, 20 + kS}, {10, 100, 10 + kL, 100 + kS - 8}, {10, 180, 10 + kL, 180 + kS}},
       {{10, 20, 10 + kL, 20 + kS},
        {10, 100, 10 + kL, 100 + kS - 8},
        {10, 180, 10 + kL, 180 + kS}}},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Polygons(engine, Page(200, 500), c.boxes);
    ASSERT_EQ(engine.GridaneRationalizeNegativeRegions(kS, kL), 0) << c.name;
    EXPECT_EQ(Boxes(engine), c.after) << c.name;
  }
}

TEST(GridaneFilm, AShortFrameTakesItsNeighboursExtent) {
  // Two landscape frames side by side at 75 dpi: one 20 mm high (59
  // pixels) overlapping the other, 24 mm (71), over most of its height.
  struct Case {
    const char* name;
    std::int32_t top, height;
    std::vector<std::int32_t> after;  // the short frame's box
  };
  const Case cases[] = {
      {"20 mm beside 24 mm", 26, 59, {10, 20, 113, 91}},
      // 51 of its 59 rows: 0.86 of it, over 59 / 72.3.
      {"beside, over 0.86 of it", 40, 59, {10, 20, 113, 99}},
      {"beside, barely overlapping", 85, 59, {10, 85, 113, 144}},
  };
  for (const Case& c : cases) {
    GridaneAnalysis engine;
    Polygons(engine, Page(300, 300), {{10, c.top, 113, c.top + c.height}, {120, 20, 223, 91}});
    ASSERT_EQ(engine.GridaneAlignNegativesRegions(), 0);
    EXPECT_EQ(Boxes(engine)[0], c.after) << c.name;
  }
}

TEST(GridaneFilm, TheNegativesWhiteThreshold) {
  // A bright peak starting at 186 with film enough between it and 207
  // moves to 208; a lone light peak at 230 over empty bins starts where
  // its search window does (the peak reaches down across the empty bins)
  // and, with no film there, stays there.
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> peaks;  // (bin, height)
    std::int32_t wt;
  };
  const Case cases[] = {
      {"film between 186 and 207", {{186, 4000}, {196, 4000}, {206, 4000}, {230, 1000}}, 208},
      {"a lone light peak", {{230, 5000}}, 195},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> h(256, 0);
    for (const auto& [bin, height] : c.peaks) {
      for (std::int32_t i = std::max(0, bin - 12); i <= std::min(255, bin + 12); ++i) {
        h[std::size_t(i)] += height - std::abs(i - bin) * height / 13;
      }
    }
    GridaneAnalysis engine;
    EXPECT_EQ(engine.GridaneNegativesWhiteThreshold(h.data(), 48, kE), c.wt) << c.name;
  }
}

// A positive strip running down the light at 75 dpi: black film (10),
// frames 24 x 36 mm (69 x 103 pixels) of pictures around 120 at a pitch of
// 111; the second frame split by a dark band, or the third missing.
struct PositiveStrip {
  Page page{300, 500};
  std::vector<Box> frames;
};

PositiveStrip MakePositiveStrip(bool split, bool missing) {
  PositiveStrip p;
  for (auto& g : p.page.gray) g = 250;
  for (std::int32_t y = 0; y < 500; ++y) {
    for (std::int32_t x = 100; x < 203; ++x) p.page.Dot(x, y, 10);
  }
  for (std::int32_t k = 0; k < 4; ++k) {
    const std::int32_t y0 = 30 + 111 * k;
    if (missing && k == 2) continue;
    for (std::int32_t y = y0; y < y0 + kL; ++y) {
      for (std::int32_t x = 117; x < 117 + kS; ++x) {
        const bool band = split && k == 1 && y >= y0 + 45 && y < y0 + 53;
        p.page.Dot(x, y, band ? 10 : std::uint8_t(100 + (x * 7 + y * 3) % 40));
      }
    }
    p.frames.push_back({117, double(y0), 117.0 + kS, double(y0 + kL)});
  }
  return p;
}

TEST(GridaneFilm, PositiveStripFrames) {
  struct Case {
    const char* name;
    bool split, missing;
  };
  const Case cases[] = {
      {"four frames", false, false},
      {"a frame split by a dark band is whole", true, false},
      {"a missing frame makes none", false, true},
  };
  for (const Case& c : cases) {
    const PositiveStrip p = MakePositiveStrip(c.split, c.missing);
    GridaneAnalysis engine;
    p.page.Take(engine, 75);
    ASSERT_EQ(engine.GridaneAnalyzePositiveStrips(), 0) << c.name;
    const std::vector<Box> found = Found(engine);
    ASSERT_EQ(found.size(), p.frames.size()) << c.name;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_GE(IoU(found[i], p.frames[i]), 0.85) << c.name << " " << i;
    }
  }
}

TEST(GridaneFilm, AStripOfIllFormedBlobsHasNoFrame) {
  // Pictures 50 x 90: they fit a frame but none is well formed.
  Page page(300, 500);
  for (auto& g : page.gray) g = 250;
  for (std::int32_t y = 0; y < 500; ++y) {
    for (std::int32_t x = 100; x < 203; ++x) page.Dot(x, y, 10);
  }
  for (std::int32_t k = 0; k < 4; ++k) {
    for (std::int32_t y = 30 + 111 * k; y < 120 + 111 * k; ++y) {
      for (std::int32_t x = 120; x < 170; ++x) page.Dot(x, y, std::uint8_t(100 + (x + y) % 40));
    }
  }
  GridaneAnalysis engine;
  page.Take(engine, 75);
  ASSERT_EQ(engine.GridaneAnalyzePositiveStrips(), 0);
  EXPECT_EQ(Found(engine).size(), 0u);
}

TEST(GridaneFilm, SetsAndMedians) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> lo, hi, sets;
  };
  const Case cases[] = {
      {"apart", {0, 100}, {50, 150}, {0, 1}},
      // The third joins through the second on a later pass.
      {"a chain", {0, 100, 40}, {50, 150, 110}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> set(c.lo.size(), -1);
    GridaneAnalysis::GridaneAssignToSets(c.lo.data(), c.hi.data(), set.data(),
                                         std::int32_t(set.size()));
    EXPECT_EQ(set, c.sets) << c.name;
  }
  struct Median {
    std::vector<std::int32_t> lengths;
    std::int32_t median;
  };
  const Median medians[] = {{{7}, 0}, {{9, 4}, 4}, {{9, 4, 6}, 4}, {{5, -3, 8, 8}, 5}};
  for (const Median& m : medians) {
    EXPECT_EQ(
        GridaneAnalysis::GridaneMedianLength(m.lengths.data(), std::int32_t(m.lengths.size())),
        m.median);
  }
}

// Each finder on its picture with every allocation refused in turn:
// -1, nothing leaked.
TEST(GridaneFilm, EveryRefusedAllocationAnswersMinusOne) {
  const Holder holder = NegativeStrip();
  const PositiveStrip strip = MakePositiveStrip(true, false);
  const Adapter slides = MakeAdapter({{"template", "0"}});
  Page free(slides.width, slides.height);
  free.gray = slides.gray;
  struct Case {
    const char* name;
    const Page& page;
    std::int32_t (GridaneAnalysis::*entry)();
  };
  const Case cases[] = {
      {"negatives in a holder", holder.page, &GridaneAnalysis::GridaneFindNegatives},
      {"a positive strip", strip.page, &GridaneAnalysis::GridaneAnalyzePositiveStrips},
      {"free slides", free, &GridaneAnalysis::GridaneFindSlides},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv_test::ForEachRefusedAllocation([&] {
      GridaneAnalysis engine;
      if (engine.GridaneInternalizeScannerData(8, c.page.width, c.page.height, 75, 75,
                                               c.page.gray.data()) != 0) {
        return std::int32_t(kivra_error::kOutOfMemory);
      }
      const std::int32_t r = (engine.*c.entry)();
      return r == -1 ? std::int32_t(kivra_error::kOutOfMemory) : r;
    });
  }
}

}  // namespace
