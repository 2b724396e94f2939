// The finder's dispatch, flatbed modes and document box on scripted zoning:
// what it hands the zoning engine and how it turns the engine's regions
// into regions in input pixels.

#include "scanner/finding/tests/FindingTestSupport.h"
#include "tests/support/scan/ScriptedGridane.h"

namespace {

using namespace finding_test;
using orv::finding::RegionTypedef;
using orv_test::GridaneAnswer;
using orv_test::GridaneScript;
using orv_test::GridaneScriptData;
using orv_test::PhotoRegion;

class FinderTest : public FindingTest {};

// Holds the edges alone, so that lists of regions can be compared in one step; skew and type are
// checked on the regions themselves.
struct Box {
  std::int32_t left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

std::vector<Box> Boxes(const std::vector<RegionTypedef>& regions) {
  std::vector<Box> boxes;
  for (const RegionTypedef& r : regions) boxes.push_back({r.left, r.top, r.right, r.bottom});
  return boxes;
}

// It stands in Box's own namespace, where gtest finds it by argument-dependent lookup and prints
// edges instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.left << " " << b.top << " " << b.right << " " << b.bottom << "]";
}

// A 150 dpi bed of 300 × 240 pixels (analysis: 150 × 120 at 75 dpi).
orv_scan_images::Picture Bed() { return Uniform(300, 240, 150, 240, 240, 240); }

GridaneScriptData Crop(std::vector<orv::zoning::RegionFull> regions, std::int32_t result = 0) {
  GridaneScriptData data;
  data.answers["CropToRectangle"] = GridaneAnswer{result, std::move(regions)};
  return data;
}

// The far edges are the last analysis pixel scaled up, not the size of the bed: (150 - 1) × 2 =
// 298 and (120 - 1) × 2 = 238.
const Box kWholeBed{0, 0, 298, 238};

// Regions are scripted in analysis pixels and come back doubled. Mode 2 joins 10 12 60 50 and 100
// 2 145 40 into 10 2 145 50, which gives 20 4 290 100; the hidden region would have stretched the
// bottom to 220.
TEST_F(FinderTest, FlatbedModesChooseAmongTheZoningRegions) {
  const std::vector<orv::zoning::RegionFull> regions = {
      PhotoRegion(5, 6, 20, 30, 0.0, orv::zoning::kText),  // not a photo
      PhotoRegion(10, 12, 60, 50, 0.05),                   // the first photo
      PhotoRegion(70, 80, 140, 110, -0.02, 2, true),       // hidden
      PhotoRegion(100, 2, 145, 40, 0.0)};                  // at the other corner
  struct Row {
    const char* name;
    std::int32_t mode, multi;
    std::vector<Box> boxes;
  };
  const Row rows[] = {
      {"mode 3: the whole bed, no zoning", 3, 1, {kWholeBed}},
      {"mode 0: the first visible photo", 0, 1, {{20, 24, 120, 100}}},
      {"mode 2: one box around the visible photos", 2, 1, {{20, 4, 290, 100}}},
      {"one photo wanted: the first region, whatever its type", 0, 0, {{10, 12, 40, 60}}},
      {"any other mode adds nothing: the whole bed", 7, 1, {kWholeBed}},
  };
  for (const Row& row : rows) {
    GridaneScript script(Crop(regions));
    Scan scan;
    scan.analysisMode = row.mode;
    scan.multiPhoto = row.multi;
    const std::vector<RegionTypedef> found = RunEngine(Bed(), scan);
    EXPECT_EQ(Boxes(found), row.boxes) << row.name;
    // A record exists but holds no calls, so mode 3 answers without asking the zoning engine
    // anything.
    if (row.mode == 3) {
      ASSERT_NE(GridaneScript::Last(), nullptr);
      EXPECT_TRUE(GridaneScript::Last()->fCalls.empty()) << row.name;
    }
  }
}

TEST_F(FinderTest, RegionsCarryTheirSkewTypeAndConversion) {
  GridaneScript script(Crop({PhotoRegion(10, 10, 60, 60, 0.05)}));
  Scan scan;
  scan.multiPhoto = 1;
  const std::vector<RegionTypedef> found = RunEngine(Bed(), scan);
  ASSERT_EQ(found.size(), 1u);
  // 10 … 60 analysis pixels at scale 0.5: 20 … 120.
  EXPECT_EQ(Boxes(found), (std::vector<Box>{{20, 20, 120, 120}}));
  // The zoning engine's angle is in radians and changes its sign on the way to degrees: 0.05
  // becomes about -2.865. The box is not affected by it.
  EXPECT_NEAR(found[0].skew, -0.05 * 180 / 3.14159265359, 1e-9);
  EXPECT_EQ(found[0].regionType, 2);
}

TEST_F(FinderTest, ModeTwoWithoutAVisiblePhotoAndEmptyOrFailedZoningGiveTheWholeBed) {
  struct Row {
    const char* name;
    GridaneScriptData data;
    bool noZoning;
    std::int32_t mode, multi;
  };
  GridaneScriptData refused = Crop({PhotoRegion(10, 10, 60, 60)});
  // The photo stays in the script, so a result of the whole bed shows that the answer is not used
  // once the intake has failed.
  refused.intakeResult = -1;
  // The rows named "no photo" offer a region of type 1 or 3; a photo has type 2, the value read
  // back in the test above.
  const Row rows[] = {
      {"mode 2, only hidden photos", Crop({PhotoRegion(10, 10, 60, 60, 0, 2, true)}), false, 2, 1},
      {"mode 2, no photo", Crop({PhotoRegion(10, 10, 60, 60, 0, 1)}), false, 2, 1},
      {"no region", Crop({}), false, 0, 0},
      {"mode 1, no photo", Crop({PhotoRegion(10, 10, 60, 60, 0, 3)}), false, 1, 1},
      {"the intake refused", refused, false, 0, 0},
      {"no zoning engine", {}, true, 1, 1},
  };
  for (const Row& row : rows) {
    GridaneScript script(row.data, row.noZoning);
    Scan scan;
    scan.analysisMode = row.mode;
    scan.multiPhoto = row.multi;
    const std::vector<RegionTypedef> found = RunEngine(Bed(), scan);
    EXPECT_EQ(Boxes(found), std::vector<Box>{kWholeBed}) << row.name;
  }
}

// For Z950 the lower end is 240 - 10 = 230. A lid of 8 would put it below zero, so the range opens
// to 0 to 255 instead.
TEST_F(FinderTest, TheBackgroundRangeForCropping) {
  struct Row {
    const char* name;
    std::string model;
    std::int32_t lid;
    std::vector<std::int32_t> range;
  };
  // (The Z901 with convolutions: no lid removal, whose own range is 0, 0.)
  const Row rows[] = {
      {"Z901: computed", "Z901", 240, {0, 0}},
      {"Z906: computed", "Z906", 240, {0, 0}},
      {"another model: the lid less 10 to 255", "Z950", 240, {230, 255}},
      {"a lid grey of 10 or less: 0 to 255 (computed by the cropper)", "Z950", 8, {0, 255}},
  };
  for (const Row& row : rows) {
    GridaneScript script(Crop({}));
    Scan scan;
    scan.model = row.model;
    scan.lid = row.lid;
    scan.convolutions = 1;
    RunEngine(Bed(), scan);
    ASSERT_NE(GridaneScript::Last(), nullptr) << row.name;
    EXPECT_EQ(GridaneScript::Last()->fBackground, row.range) << row.name;
  }
}

TEST_F(FinderTest, TheIntakeIsTheToneMappedAnalysisImageWithItsFills) {
  // Both fill records stand in a matching section, but >FFV alone takes effect in this scan. The
  // >FXV area would cover 1 inch, or 75 pixels, at level 99, and the pixels checked at 14, 14 and
  // 60, 60 both lie inside it.
  const char* block = "VardeenConfig\n>M Z950 Unknown\n>FFV 0 0 0.2 0.2 17\n>FXV 0 0 1 1 99\n";
  GridaneScript script(Crop({}));
  Scan scan;
  scan.model = "Z950";
  scan.block = block;
  RunEngine(Uniform(300, 240, 150, 10, 100, 240), scan);
  const orv_test::GridaneRecord& z = *GridaneScript::Last();
  EXPECT_EQ(z.fIntake.bitsPerPixel, 24);
  EXPECT_EQ(z.fIntake.width, 150);
  EXPECT_EQ(z.fIntake.height, 120);
  EXPECT_EQ(z.fIntake.xResolution, 75);
  EXPECT_EQ(z.fIntake.yResolution, 75);
  ASSERT_EQ(z.fIntake.image.size(), 150u * 120 * 3);
  // Tone-mapped (gamma 2.2 with its toe): 10 → 40, 100 → 167, 240 → 248.
  const std::size_t inside = (60 * 150 + 60) * 3;
  EXPECT_EQ(z.fIntake.image[inside], 40);
  EXPECT_EQ(z.fIntake.image[inside + 1], 167);
  EXPECT_EQ(z.fIntake.image[inside + 2], 248);
  // The fill area: 0.2 in at 75 dpi = 15 pixels from the corner, level 17.
  EXPECT_EQ(z.fIntake.image[(14 * 150 + 14) * 3], 17);
  // Pixel 15 is the first one outside. The level 17 above arrives unchanged although the curve
  // already lifts 10 to 40, so fill areas are painted after the tone map.
  EXPECT_NE(z.fIntake.image[(15 * 150 + 15) * 3], 17);
}

TEST_F(FinderTest, AProfileMarginAreaReachesTheZoningAtTheFillLevel) {
  GridaneScript script(Crop({}));
  Scan scan;
  scan.model = "Z950";
  scan.lid = 245;
  scan.areas = {{1, 0, 0, 60, 3000}};
  RunEngine(Uniform(300, 240, 150, 30, 30, 30), scan);
  const std::vector<std::uint8_t>& image = GridaneScript::Last()->fIntake.image;
  // 234 painted before the tone map, then mapped: 234 → curve(234).
  const std::uint8_t painted = image[(50 * 150 + 15) * 3];
  EXPECT_EQ(image[(50 * 150 + 0) * 3], painted);
  EXPECT_GT(painted, 230);
  // The margin's edge 60 / 4 = 15 is itself painted, which makes 16 the first pixel left alone. It
  // stays dark even after the tone map.
  EXPECT_LT(image[(50 * 150 + 16) * 3], 100);
}

// 0.08 inch at 75 dpi is 6 analysis pixels. The two blocks span 20 20 90 70, widen to 14 14 96 76
// and double to 28 28 192 152. In the clamped row 2 - 6 is cut to 0 and 148 + 6 to 149, which
// gives 0 and 298.
TEST_F(FinderTest, ADocumentIsOneBoxWidenedByEightHundredthsOfAnInch) {
  struct Row {
    const char* name;
    std::vector<orv::zoning::RegionFull> regions;
    std::vector<Box> boxes;
    std::int32_t result;
  };
  const Row rows[] = {
      {"two text blocks: their box, widened by 6 pixels",
       {PhotoRegion(20, 20, 50, 40, 0.01, 1), PhotoRegion(60, 50, 90, 70, 0.0, 1)},
       {{28, 28, 192, 152}},
       0},
      {"hidden regions are dropped",
       {PhotoRegion(2, 2, 140, 110, 0.0, 0, true), PhotoRegion(60, 50, 90, 70, 0.0, 1)},
       {{108, 88, 192, 152}},
       0},
      {"clamped to the image", {PhotoRegion(2, 3, 148, 118, 0.0, 1)}, {{0, 0, 298, 238}}, 0},
      {"no region: the whole bed", {}, {kWholeBed}, 0},
      {"a failed analysis: the whole bed", {PhotoRegion(20, 20, 50, 40, 0.0, 1)}, {kWholeBed}, -1},
  };
  for (const Row& row : rows) {
    GridaneScriptData data;
    // With photoMode 1 the regions come from PerformAnalysis; an answer scripted for
    // CropToRectangle, as in the flatbed tests, would not be the one used.
    data.answers["PerformAnalysis"] = GridaneAnswer{row.result, row.regions};
    GridaneScript script(data);
    Scan scan;
    scan.photoMode = 1;
    const std::vector<RegionTypedef> found = RunEngine(Bed(), scan);
    EXPECT_EQ(Boxes(found), row.boxes) << row.name;
    ASSERT_EQ(found.size(), 1u) << row.name;
    // The joined box is upright even where a block in it is tilted, as the first one is by 0.01.
    EXPECT_EQ(found[0].skew, 0.0) << row.name;
  }
}

TEST_F(FinderTest, ADocumentImageIsBrightenedBeforeZoning) {
  GridaneScriptData data;
  data.answers["PerformAnalysis"] = GridaneAnswer{0, {}};
  GridaneScript script(data);
  Scan scan;
  scan.photoMode = 2;
  scan.model = "Z950";
  RunEngine(Uniform(300, 240, 150, 100, 100, 100), scan);
  // 100 → 167 through the tone map, then 15 brighter.
  EXPECT_EQ(GridaneScript::Last()->fIntake.image[3000], 182);
  // A model that gets lid removal (Z907) is not tone-mapped, lid file or not.
  scan.model = "Z907";
  RunEngine(Uniform(300, 240, 150, 100, 100, 100), scan);
  // Last() now gives the second run's record: 100 + 15 = 115, with no curve in between. Index 3000
  // is the red of pixel 100 in row 6, but in a uniform picture any index would do.
  EXPECT_EQ(GridaneScript::Last()->fIntake.image[3000], 115);
}

TEST_F(FinderTest, TransparencyScansAndTermAnswerTheWholeBedAndFreeTheZoning) {
  // The script offers a photo that an ordinary scan could return, so the whole bed below shows
  // that a transparency scan does not use it.
  GridaneScript script(Crop({PhotoRegion(10, 10, 60, 60)}));
  Scan scan;
  scan.xpa = 1;
  // The engine is built here and not by RunEngine, whose engine is gone when it returns, because
  // its parameters are read after the analysis.
  orv::finding::VardeenImpl engine;
  const orv_scan_images::Picture bed = Bed();
  scan.width = bed.width;
  scan.height = bed.height;
  Describe(engine, scan);
  engine.Init();
  Feed(engine, Samples16(bed, 24), bed.width, bed.height, 3, 37);
  engine.DoAnalysis();
  EXPECT_EQ(Boxes(Regions(engine)), std::vector<Box>{kWholeBed});
  EXPECT_EQ(engine.GetParameter(64), 0);
  EXPECT_EQ(engine.GetParameter(78), 0);
  EXPECT_EQ(engine.GetParameter(35), 1);
}

}  // namespace
