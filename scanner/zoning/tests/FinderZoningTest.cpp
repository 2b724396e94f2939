// The image finder's document box with the real zoning engine: a
// composed page scanned at 150 dpi gives one region, the box of the
// engine's visible zones widened by 0.08 inch (6 analysis pixels at
// 75 dpi); for the unturned page that is the content's box widened.

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/VardeenImpl.h"
#include "scanner/finding/WriteDebugBmp.h"
#include "scanner/finding/cDataCollab.h"
#include "scanner/zoning/Gridane.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/TruthRows.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/ScriptedGridane.h"
#include "tools/gridane/GridaneScore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace si = orv_scan_images;

// The finder's folders (support, temporary, preferences) in a private
// folder of the process, empty: no configuration, no lid file.
class FinderZoningTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static orv_test::TempFolder root{"zoning-finder-test"};
    root.MakeFolder("root/Library/Application Support/Orvane/Scanwise/Support");
    root.MakeFolder("tmp");
    root.MakeFolder("prefs");
    ::setenv("ORV_ROOT", root.PathOf("root").c_str(), 1);
    ::setenv("TMPDIR", root.PathOf("tmp").c_str(), 1);
    ::setenv("ORV_PREFS_ROOT", root.PathOf("prefs").c_str(), 1);
  }
  void SetUp() override {
    orv::finding::ResetParameterStoreForTests();
    orv::finding::ResetDiagnosticsForTests();
  }
};

// How the finder is asked: a document or a photo preview, its analysis
// mode, multi-photo, the model and the lid's grey.
struct Ask {
  bool document = true;
  std::int32_t mode = 1, multi = 1, lid = 240;
  std::string model = "Z950";
};

// A preview of the picture through a new finder (24 bits, one strip of 37
// lines after another): its regions in the picture's pixels.
std::vector<orv::finding::RegionTypedef> Find(const si::Picture& p, const Ask& ask) {
  orv::finding::VardeenImpl engine;
  const std::string xpa = "Unknown";
  engine.SetParameter(2, p.width);
  engine.SetParameter(3, p.height);
  engine.SetParameter(4, 24);
  engine.SetParameter(5, std::int32_t(p.resolution));
  engine.SetParameter(1, ask.document ? 1 : 0);
  engine.SetParameter(8, ask.mode);
  engine.SetParameter(66, ask.lid);
  engine.SetParameter(67, ask.multi);
  engine.SetParameter(68, reinterpret_cast<std::intptr_t>(ask.model.c_str()));
  engine.SetParameter(69, reinterpret_cast<std::intptr_t>(xpa.c_str()));
  engine.Init();
  std::vector<std::uint16_t> samples;
  samples.reserve(std::size_t(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t v = p.at(x, y, p.channels == 1 ? 0 : c);
        samples.push_back(std::uint16_t(p.depth == 8 ? v * 257 : v));
      }
    }
  }
  const std::size_t line = std::size_t(p.width) * 3;
  for (int y = 0; y < p.height; y += 37) {
    engine.ImageStrip16(samples.data() + std::size_t(y) * line, std::min(37, p.height - y));
  }
  engine.DoAnalysis();
  std::vector<orv::finding::RegionTypedef> regions(std::size_t(engine.GetParameter(9)));
  for (std::size_t i = 0; i < regions.size(); ++i) engine.GetRegion(std::int32_t(i), &regions[i]);
  return regions;
}

std::vector<orv::finding::RegionTypedef> FindDocument(const si::Picture& p) {
  return Find(p, Ask{});
}

struct Box {
  std::int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
};

// The analysis image the finder hands the zoning engine, as a scripted
// engine receives it.
orv_test::GridaneRecord::Intake AnalysisImage(const si::Picture& picture) {
  orv_test::GridaneScriptData data;
  data.answers["PerformAnalysis"] = orv_test::GridaneAnswer{0, {}};
  orv_test::GridaneScript script(data);
  FindDocument(picture);
  return orv_test::GridaneScript::Last()->fIntake;
}

// The engine's document analysis of that image.
std::unique_ptr<orv::zoning::engine::GridaneAnalysis> Analysed(
    const orv_test::GridaneRecord::Intake& in) {
  auto engine = std::make_unique<orv::zoning::engine::GridaneAnalysis>();
  EXPECT_EQ(engine->GridaneInternalizeScannerData(in.bitsPerPixel, in.width, in.height,
                                                  in.xResolution, in.yResolution, in.image.data()),
            0);
  EXPECT_EQ(engine->GridanePerformAnalysis(), 0);
  return engine;
}

// The box of the engine's visible zones of that image (inclusive).
Box VisibleZones(const orv_test::GridaneRecord::Intake& in) {
  const auto analysed = Analysed(in);
  orv::zoning::engine::GridaneAnalysis& engine = *analysed;
  Box box;
  for (std::int32_t i = 0; i < engine.NumberOfFullRegions(); ++i) {
    const orv::zoning::RegionFull& z = engine.FullRegion(i);
    if (z.Hiddenflag) continue;
    box.left = std::min<std::int64_t>(box.left, z.Xmin);
    box.top = std::min<std::int64_t>(box.top, z.Ymin);
    box.right = std::max<std::int64_t>(box.right, z.Xmax);
    box.bottom = std::max<std::int64_t>(box.bottom, z.Ymax);
  }
  return box;
}

// The composed page scanned at 150 dpi, turned `skew` degrees, and the
// analysis image the finder makes of it.
struct FindersPage {
  si::Bed bed;
  orv_test::GridaneRecord::Intake in;
};
FindersPage ThroughTheFinder(double skew) {
  si::BedOptions o;
  o.resolution = 150;
  o.skew = skew;
  FindersPage page{si::MakeBed("page", o), {}};
  page.in = AnalysisImage(page.bed.picture);
  return page;
}

TEST_F(FinderZoningTest, ADocumentIsTheVisibleZonesBoxWidened) {
  for (const double skew : {0.0, 2.0}) {
    SCOPED_TRACE(skew);
    const FindersPage page = ThroughTheFinder(skew);
    const si::Bed& bed = page.bed;
    const orv_test::GridaneRecord::Intake& in = page.in;
    ASSERT_EQ(in.xResolution, 75);
    const Box zones = VisibleZones(in);
    ASSERT_GE(zones.right, 0);
    const std::vector<orv::finding::RegionTypedef> found = FindDocument(bed.picture);
    ASSERT_EQ(found.size(), 1u);
    const orv::finding::RegionTypedef& r = found[0];
    EXPECT_EQ(r.skew, 0.0);
    // Input pixels are half analysis pixels.
    EXPECT_EQ(r.left, 2 * std::max<std::int64_t>(zones.left - 6, 0));
    EXPECT_EQ(r.top, 2 * std::max<std::int64_t>(zones.top - 6, 0));
    EXPECT_EQ(r.right, 2 * std::min<std::int64_t>(zones.right + 6, in.width - 1));
    EXPECT_EQ(r.bottom, 2 * std::min<std::int64_t>(zones.bottom + 6, in.height - 1));
    if (skew != 0.0) continue;
    // Unturned, that is the content's box (every zone but the specks, which
    // lie inside it) widened, within 2 analysis pixels.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    const si::Truth& truth = bed.truth["zones"];
    for (std::size_t i = 0; i < truth.size(); ++i) {
      if (truth.at(i)["kind"].text() == "speck") continue;
      for (const si::Point& p : truth.at(i)["corners"].corners()) {
        x0 = std::min(x0, p.x * 0.25);
        y0 = std::min(y0, p.y * 0.25);
        x1 = std::max(x1, p.x * 0.25);
        y1 = std::max(y1, p.y * 0.25);
      }
    }
    EXPECT_NEAR(r.left / 2.0, x0 - 6, 2.0);
    EXPECT_NEAR(r.top / 2.0, y0 - 6, 2.0);
    EXPECT_NEAR(r.right / 2.0, x1 + 6, 2.0);
    EXPECT_NEAR(r.bottom / 2.0, y1 + 6, 2.0);
  }
}

// The composed page scanned at 150 dpi and zoned as the finder hands it
// over (75 dpi, through its intake, tone map and brightening) against its
// truth: the page skew (none below 0.6 degree, else within a quarter
// degree in eighth-degree steps); each text column, the photo and the
// table one visible zone of its type with an IoU of 0.8, no visible zone
// of another type over a tenth of it (not the table turned 0.5 degree,
// whose skew is taken as none: its cells' zone covers it); the drawing a
// DRAWING zone with an IoU of 0.6 but at 2 degrees (see the README); no
// speck under a visible zone, each one hidden JUNK or, shrunk by the
// finder's tone map below the least region, no region at all.
TEST_F(FinderZoningTest, TheFindersAnalysisImageZonesAsItsTruth) {
  for (const double skew : {0.0, 0.5, 1.0, 2.0, -3.0}) {
    SCOPED_TRACE(skew);
    const FindersPage page = ThroughTheFinder(skew);
    const si::Bed& bed = page.bed;
    const orv_test::GridaneRecord::Intake& in = page.in;
    ASSERT_EQ(in.xResolution, 75);
    const auto analysed = Analysed(in);
    orv::zoning::engine::GridaneAnalysis& engine = *analysed;
    const double found = -engine.m_Skew * 180.0 / M_PI;
    if (std::fabs(skew) < 0.6) {
      EXPECT_EQ(engine.m_Skew, 0.0);
    } else {
      EXPECT_NEAR(found, skew, 0.25 + 1e-9);
      EXPECT_NEAR(found * 8, std::round(found * 8), 1e-6);
    }
    std::vector<orv::gridane::Zone> zones;
    for (std::int32_t i = 0; i < engine.NumberOfFullRegions(); ++i) {
      const orv::zoning::RegionFull& f = engine.FullRegion(i);
      orv::gridane::Zone zone;
      zone.type = f.Regiontype;
      zone.hidden = f.Hiddenflag;
      for (std::size_t k = 0; k < f.Xvertices.size(); ++k) {
        zone.outline.push_back({double(f.Xvertices[k]), double(f.Yvertices[k])});
      }
      zones.push_back(std::move(zone));
    }
    const std::vector<orv::gridane::ZoneScore> scores =
        orv::gridane::Score(zones, orv::gridane::TruthZones(bed.truth, 75));
    int seen = 0;
    for (const orv::gridane::ZoneScore& s : scores) {
      const bool column = s.kind == "text" && &s != &scores.front();  // the first is the title
      if (column || s.kind == "photo" || s.kind == "table") {
        ++seen;
        EXPECT_GE(s.iou, 0.8) << s.kind;
        EXPECT_TRUE(s.type_right) << s.kind;
        if (s.kind != "table" || skew != 0.5) {
          EXPECT_LE(s.other, 0.1) << s.kind;
        }
      } else if (s.kind == "drawing" && skew != 2.0) {
        ++seen;
        EXPECT_GE(s.iou, 0.6) << s.kind;
        EXPECT_TRUE(s.type_right) << s.kind;
      }
    }
    EXPECT_EQ(seen, skew != 2.0 ? 5 : 4);
    zoning_test::ExpectSpecksHiddenJunk(zones, scores, zoning_test::kSpecksMayBeDropped);
  }
}

// A finder's run hands the cropper its debug map writer, so the cropper's
// maps land beside the finder's own.
TEST_F(FinderZoningTest, TheFinderHandsTheCropperItsMapWriter) {
  const orv::zoning::GridaneDebugMapWriter before = orv::zoning::SetGridaneDebugMapWriter(nullptr);
  si::BedOptions o;
  o.resolution = 150;
  FindDocument(si::MakeBed("page", o).picture);
  EXPECT_EQ(orv::zoning::SetGridaneDebugMapWriter(before), &orv::finding::WriteDebugMap);
}

// The box around the corners of a truth's items (1/300 inch) in the
// pixels of a 150 dpi prescan: left, top, right, bottom.
std::array<double, 4> TruthBox(const si::Truth& items) {
  std::array<double, 4> b{1e9, 1e9, -1e9, -1e9};
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const si::Point& p : items.at(i)["corners"].corners()) {
      b[0] = std::min(b[0], p.x * 0.5);
      b[1] = std::min(b[1], p.y * 0.5);
      b[2] = std::max(b[2], p.x * 0.5);
      b[3] = std::max(b[3], p.y * 0.5);
    }
  }
  return b;
}

// Photos on the bed found by the cropper through the finder, against the
// bed's truth: generated beds as 150 dpi 16-bit prescans; a region's box
// against the truth's bounding box (or, for a photo with a border the lid
// hides, its picture's) in prescan pixels, its skew against the truth's
// angle.
TEST_F(FinderZoningTest, PhotosOnTheBedAsTheirTruth) {
  struct Case {
    const char* name;
    std::vector<std::string> photos;  // --photo values; none: the default three
    Ask ask;
    std::string lid;  // --lid; empty: the default grey
    std::size_t regions;
    std::size_t matched;  // truth photos found with IoU >= 0.9, skew within 0.25 degree
    bool picture;         // score against the picture inside the border
    bool straight;        // a skew under 0.6 degree is taken as none
    bool whole;           // one region, the whole bed
    double pinned = 0;    // above 0: the first photo's IoU as the rules give it
  };
  const Ask multi{false, 1, 1, 240, "Unknown"};
  const Ask first{false, 0, 1, 240, "Unknown"};
  const Ask box{false, 2, 1, 240, "Unknown"};
  const Ask bed{false, 3, 1, 240, "Unknown"};
  const Ask computed{false, 1, 1, 240, "Z901"};
  const Case cases[] = {
      {"the three photos", {}, multi, "", 3, 3, false, false, false},
      {"the three photos, the first visible", {}, first, "", 1, 1, false, false, false},
      {"the three photos, one box", {}, box, "", 1, 0, false, false, false},
      {"the three photos, the whole bed", {}, bed, "", 1, 0, false, false, true},
      {"a 3 x 4 in photo", {"3,4,3,3,0"}, multi, "", 1, 1, false, false, false},
      {"a 3 x 4 in photo at 3 degrees", {"3,4,3,3,3"}, multi, "", 1, 1, false, false, false},
      {"two 2.5 x 3 in photos",
       {"2.5,3,2,2,0", "2.5,3,5,6,0"},
       multi,
       "",
       2,
       2,
       false,
       false,
       false},
      // Two small photos (6.5 sq in): the strong candidates of one reach
      // the bed's border, but the other's lie apart, so no box encloses both.
      {"two small photos",
       {"2.5,1.5,1.6,1.2,0", "2,1.4,4.3,3.4,0"},
       multi,
       "",
       2,
       2,
       false,
       false,
       false},
      // Against the bed's corner: its top rows are smooth, no edge there,
      // so the rectangle starts 0.4 in low.
      {"a 3 x 4 in photo in the corner",
       {"3,4,1.5,2,0"},
       multi,
       "",
       1,
       0,
       false,
       false,
       false,
       0.897},
      // A print over most of the bed on a model handing over the lid's
      // grey range: the bright end of its gradient counts as lid, and the
      // islands of dark this leaves inside it are no items of their own.
      {"an 8.3 x 11.5 in print, the lid's range",
       {"8.3,11.5,4.25,5.85,0"},
       multi,
       "",
       1,
       1,
       false,
       false,
       false},
      {"an 8.3 x 11.5 in print, computed",
       {"8.3,11.5,4.25,5.85,0"},
       computed,
       "",
       1,
       1,
       false,
       false,
       false},
      {"a 6 x 4 in photo at 0.5 degree", {"6,4,4,4,0.5"}, multi, "", 1, 1, false, true, false},
      {"two photos 0.1 in apart",
       {"4,3,2.1,2,0", "4,3,6.2,2,0"},
       multi,
       "",
       2,
       2,
       false,
       false,
       false},
      {"a dark lid, computed", {}, computed, "40", 3, 3, false, false, false},
      {"a coloured lid, computed", {}, computed, "200,120,60", 3, 3, false, false, false},
      {"a border like the lid", {"6,4,4,4,0,light"}, multi, "", 1, 1, true, false, false},
      {"an empty bed", {"0.01,0.01,4,4,0"}, multi, "", 1, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    si::BedOptions o;
    o.resolution = 150;
    o.depth = 16;
    for (const std::string& p : c.photos) o.values.emplace("photo", p);
    if (!c.lid.empty()) o.values.emplace("lid", c.lid);
    si::Bed made = si::MakeBed("photos", o);
    const si::Picture& picture = made.picture;
    const std::vector<orv::finding::RegionTypedef> found = Find(picture, c.ask);
    ASSERT_EQ(found.size(), c.regions);
    if (c.whole) {
      EXPECT_EQ(found[0].left, 0);
      EXPECT_EQ(found[0].top, 0);
      // The whole bed in whole analysis pixels.
      EXPECT_GE(found[0].right, picture.width - 4);
      EXPECT_GE(found[0].bottom, picture.height - 4);
      continue;
    }
    if (c.picture) {
      si::Truth& p0 = const_cast<si::Truth&>(made.truth["photos"].at(0));
      p0.Set("corners", si::Truth::Corners(p0["picture"].corners()));
    }
    if (c.straight) {
      si::Truth& p0 = const_cast<si::Truth&>(made.truth["photos"].at(0));
      p0.Set("angle", si::Truth::Number(0.0));
    }
    std::vector<orv::gridane::FoundPhoto> regions;
    for (const auto& r : found) {
      regions.push_back({double(r.left), double(r.top), double(r.right), double(r.bottom), r.skew});
    }
    const auto scores = orv::gridane::ScorePhotos(regions, made.truth, 150);
    std::size_t matched = 0;
    for (const auto& s : scores) {
      if (s.iou >= 0.9 && s.angle_error <= 0.25 + 1e-9) ++matched;
    }
    EXPECT_EQ(matched, c.matched);
    if (c.pinned > 0) {
      EXPECT_NEAR(scores.at(0).iou, c.pinned, 0.005);
    }
    if (c.ask.mode == 2) {
      // One box around all three.
      for (const auto& s : scores) EXPECT_EQ(s.region, 0);
      const auto [x0, y0, x1, y1] = TruthBox(made.truth["photos"]);
      EXPECT_LE(found[0].left, x0 + 2);
      EXPECT_LE(found[0].top, y0 + 2);
      EXPECT_GE(found[0].right, x1 - 3);
      EXPECT_GE(found[0].bottom, y1 - 3);
    }
  }
}

// A page of text alone: its lines, smeared, are blocks wider than half an
// inch, so solid, and no edge candidate reaches the least cost: the
// cropper answers one rectangle around the text, which holds every inked
// pixel of the page (the title's first letter, the last line: no photo
// edge snap cuts it, no rounding to analysis pixels loses its last
// pixels).
TEST_F(FinderZoningTest, APageOfTextIsOneRectangleAroundTheText) {
  si::BedOptions o;
  o.resolution = 150;
  o.depth = 16;
  o.values.emplace("text-only", "");
  si::Bed made = si::MakeBed("page", o);
  const std::vector<orv::finding::RegionTypedef> found =
      Find(made.picture, Ask{false, 1, 1, 240, "Unknown"});
  ASSERT_EQ(found.size(), 1u);
  const auto [x0, y0, x1, y1] = TruthBox(made.truth["zones"]);
  const double ix = std::min<double>(x1, found[0].right) - std::max<double>(x0, found[0].left);
  const double iy = std::min<double>(y1, found[0].bottom) - std::max<double>(y0, found[0].top);
  const double inter = std::max(0.0, ix) * std::max(0.0, iy);
  const double area = (x1 - x0) * (y1 - y0) +
                      double(found[0].right - found[0].left) * (found[0].bottom - found[0].top) -
                      inter;
  EXPECT_GE(inter / area, 0.9);
  const si::Picture& p = made.picture;
  std::int64_t outside = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const bool ink = p.at(x, y, 0) < 0x8000;
      outside += ink && (x < found[0].left || x > found[0].right || y < found[0].top ||
                         y > found[0].bottom);
    }
  }
  EXPECT_EQ(outside, 0);
}

}  // namespace
