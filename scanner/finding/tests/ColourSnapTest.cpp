// A region's colour level, edge snapping and fill areas: their edge cases,
// and on generated beds against their truth.

#include "scanner/finding/CColorLevel.h"
#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CEdgeSnap.h"
#include "scanner/finding/CFillArea.h"
#include "scanner/finding/CTonemap.h"
#include "scanner/finding/tests/FindingTestSupport.h"
#include "tests/support/scan/GridaneOracle.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

using namespace finding_test;
using orv::finding::CColorLevel;
using orv::finding::cDataCollab;
using orv::finding::CEdgeSnap;
using orv::finding::tagRECT;

// Colour level codes seen in these tests: 0 text, 2 grey, 3 colour.
class ColourLevelTest : public FindingTest {
 protected:
  // Reaches the process-wide parameter table, so what is put here is what the code under test
  // reads. The tests use plain slot numbers from the ParameterId enumeration.
  cDataCollab fTable;
};

TEST_F(ColourLevelTest, UniformRegionsAndSmallOnes) {
  struct Row {
    const char* name;
    std::array<std::uint8_t, 3> rgb;
    std::int32_t w, h, grey, xpa;
    std::int32_t code;
  };
  // The sizes give 9, 25 and 400 pixels, one on each side of the limits 10 and 100 and one between
  // them. Both white patches below 100 pixels differ from the large white one, so size alone
  // changes the answer.
  const Row rows[] = {
      {"fewer than 10 pixels on colour: colour", {255, 255, 255}, 3, 3, 0, 0, 3},
      {"10 to 99 pixels reaching the grey test: grey", {255, 255, 255}, 5, 5, 0, 0, 2},
      {"white: text", {255, 255, 255}, 20, 20, 0, 0, 0},
      {"(200, 200, 200): text", {200, 200, 200}, 20, 20, 0, 0, 0},
      {"saturated red: colour", {255, 0, 0}, 20, 20, 0, 0, 3},
      {"grey-converted input: grey", {255, 0, 0}, 20, 20, 1, 0, 2},
      {"transparency, colour input: colour", {128, 128, 128}, 20, 20, 0, 1, 3},
      {"transparency, grey input: grey", {128, 128, 128}, 20, 20, 1, 1, 2},
  };
  for (const Row& row : rows) {
    // Slots 36 (grey-converted) and 63 (transparency unit) are written for every row, zeros
    // included, so that no row inherits the setting of the one before.
    fTable.CoPutValue(36, row.grey);
    fTable.CoPutValue(63, row.xpa);
    const std::vector<std::uint8_t> image = [&] {
      std::vector<std::uint8_t> v(std::size_t(row.w) * row.h * 3);
      for (std::size_t i = 0; i < v.size(); i += 3)
        std::copy(row.rgb.begin(), row.rgb.end(), &v[i]);
      return v;
    }();
    CColorLevel level(image.data(), row.w, row.h, row.w * 3);
    EXPECT_EQ(level.FindColorLevel({0, 0, row.w, row.h}), row.code) << row.name;
  }
}

// Feeds single pixels straight to the measuring methods, so no image is needed and each expected
// counter is exactly 1.
TEST_F(ColourLevelTest, OnePixelsMeasurements) {
  CColorLevel level(nullptr, 0, 0, 0);
  level.Init();
  const std::uint8_t red[3] = {255, 0, 0};
  level.HLSMeasurements(red);
  level.RGBMeasurements(red);
  EXPECT_EQ(level.saturation()[9], 1u);
  EXPECT_EQ(level.hue()[0], 1u);
  EXPECT_EQ(level.lightness()[5], 1u);  // L 127
  EXPECT_EQ(level.classes().colourful, 1u);
  // Started afresh so that the second pixel's expectations do not rest on the red one.
  level.Init();
  const std::uint8_t bluish[3] = {100, 100, 110};
  level.HLSMeasurements(bluish);
  level.RGBMeasurements(bluish);
  EXPECT_EQ(level.saturation()[0], 1u);
  EXPECT_EQ(level.hue()[12], 1u);
  // Blue lies 10 above the other two channels, yet the pixel still counts as neutral.
  EXPECT_EQ(level.classes().darkNeutral, 1u);
}

TEST_F(ColourLevelTest, TheGreyDecisionOnClassShares) {
  struct Row {
    const char* name;
    std::uint32_t white, black, light, dark, colourful, tinted;
    std::int32_t code;
  };
  // The rows work in pairs. The second adds only 2 parts colourful to the first and turns grey
  // into colour; the fourth moves 8 parts from light to tinted and turns text into colour.
  const Row rows[] = {
      {"10 % black, 40 % dark, 30 % light, 20 % white: grey", 20, 10, 30, 40, 0, 0, 2},
      {"the same with colourful above 1 %", 20, 10, 30, 40, 2, 0, 3},
      {"light page, few darks: text", 60, 2, 30, 8, 0, 0, 0},
      {"light page, tinted 8 %: colour", 60, 2, 22, 8, 0, 8, 3},
      {"white and light neutral 92 %: text", 30, 0, 62, 8, 0, 0, 0},
  };
  for (const Row& row : rows) {
    CColorLevel level(nullptr, 0, 0, 0);
    level.Init();
    // Sets the class counts directly, bypassing pixels, in the order white, black, light, dark,
    // colourful, tinted. The largest, 62 * 1000, still fits in 16 bits; the case after the loop
    // goes beyond that.
    level.classes() = {row.white * 1000, row.black * 1000,     row.light * 1000,
                       row.dark * 1000,  row.colourful * 1000, row.tinted * 1000};
    EXPECT_EQ(level.findImageTypeGray(), row.code) << row.name;
  }
  // Counts beyond 16 bits keep their shares.
  CColorLevel level(nullptr, 0, 0, 0);
  level.Init();
  // The same 20, 10, 30 and 40 % as the first row. Cut to 16 bits the counts would be 3392, 34464,
  // 37856 and 6784, making black about 42 %.
  level.classes() = {200000, 100000, 300000, 400000, 0, 0};
  EXPECT_EQ(level.findImageTypeGray(), 2);
}

// A 150 dpi bed of `kind` (its options) with its analysis image.
struct Analysed {
  orv_scan_images::Bed bed;
  std::vector<std::uint8_t> image;
  std::int32_t width = 0, height = 0;
};

// Runs a generated bed through the whole engine, so the tests below work on the image the engine
// itself produces. The scan must be described before Init, and the samples fed after it.
Analysed Analyse(const std::string& kind, const orv_scan_images::BedOptions& options,
                 std::int32_t depth = 24) {
  Analysed a;
  a.bed = orv_scan_images::MakeBed(kind, options);
  const orv_scan_images::Picture& p = a.bed.picture;
  orv::finding::VardeenImpl engine;
  Scan scan;
  scan.width = p.width;
  scan.height = p.height;
  scan.resolution = std::int32_t(p.resolution);
  scan.depth = depth;
  Describe(engine, scan);
  engine.Init();
  // Depth 8 feeds one channel per pixel, any other depth three.
  Feed(engine, Samples16(p, depth), p.width, p.height, depth == 8 ? 1 : 3, 37);
  a.image = FinishedAnalysisImage(engine);
  // The width comes from slot 31, but the height is the number of rows the finder really received,
  // so the loops over the image stay within its rows.
  a.width = std::int32_t(engine.GetParameter(31));
  a.height = engine.finder().rowsAppended();
  return a;
}

// A multimap lets a bed repeat an option, such as several photos.
orv_scan_images::BedOptions Options(double w, double h,
                                    std::multimap<std::string, std::string> values = {}) {
  orv_scan_images::BedOptions o;
  o.resolution = 150;
  o.width = w;
  o.height = h;
  o.values = std::move(values);
  return o;
}

TEST_F(ColourLevelTest, OnGeneratedBedsPhotosAndPagesGetTheirLevels) {
  struct Row {
    const char* name;
    std::string kind;
    orv_scan_images::BedOptions options;
    bool photoBox;  // the truth's first photo's picture, else the whole bed
    std::int32_t code;
  };
  const Row rows[] = {
      {"a colour photo", "photos", Options(6, 5, {{"photo", "4,3,3,2.5,0,colour"}}), true, 3},
      {"a grey photo in a dark border", "photos", Options(6, 5, {{"photo", "4,3,3,2.5,0,dark"}}),
       true, 2},
      {"a text page", "page", Options(0, 0, {{"text-only", ""}}), false, 0},
      {"a blank bed", "blank", Options(6, 5), false, 0},
  };
  for (const Row& row : rows) {
    // The engine run comes first because engine objects write to the same table; the slots this
    // measurement depends on are set afterwards.
    const Analysed a = Analyse(row.kind, row.options);
    fTable.CoPutValue(36, 0);
    // Slot 35 marks a full-bed region, so it is 1 just for the rows that measure the whole bed.
    fTable.CoPutValue(35, row.photoBox ? 0 : 1);
    tagRECT box{0, 0, a.width, a.height};
    if (row.photoBox) {
      // The truth is asked for at 75, the analysis resolution, which is half the 150 of the scan.
      // The box is drawn in by 2 pixels on each side to keep the photo's border and the bed around
      // it out of the measurement.
      const orv::zoning::RegionFull r = orv_test::TruthPhotoRegions(a.bed.truth, 75.0).at(0);
      box = {std::int32_t(r.Xmin) + 2, std::int32_t(r.Ymin) + 2, std::int32_t(r.Xmax) - 2,
             std::int32_t(r.Ymax) - 2};
    }
    // Measured, as the finder measures, on the tone-mapped image.
    std::vector<std::uint8_t> mapped = a.image;
    // ApplyTonemap is handed only the pixels and a row count, so the row width and depth are put
    // in the table beforehand.
    fTable.CoPutValue(31, a.width);
    fTable.CoPutValue(4, 24);
    orv::finding::CTonemap map;
    map.MakeCurrentTonemap();
    map.ApplyTonemap(mapped.data(), a.height);
    CColorLevel level(mapped.data(), a.width, a.height, a.width * 3);
    EXPECT_EQ(level.FindColorLevel(box), row.code) << row.name;
  }
}

// ---- Edge snapping and fill areas --------------------------------------------

class EdgeSnapTest : public FindingTest {
 protected:
  // Sets the analysis resolution to 75, the scale on which the pixel positions expected below are
  // based.
  void SetUp() override {
    FindingTest::SetUp();
    fTable.CoPutValue(30, 75);
  }
  cDataCollab fTable;
};

TEST_F(EdgeSnapTest, ProfileEdgesAndTheirLimits) {
  struct Row {
    const char* name;
    std::vector<std::int32_t> profile;
    std::int32_t edge;
  };
  // With 40 entries the first quarter ends at index 10, so the step at 4 counts as an edge and the
  // one at 12 does not. An answer of 0 means no edge.
  std::vector<std::int32_t> step(40, 10);
  for (std::size_t i = 4; i < step.size(); ++i) step[i] = 200;
  std::vector<std::int32_t> late(40, 10);
  for (std::size_t i = 12; i < late.size(); ++i) late[i] = 200;  // past the first quarter
  // Two rises, each below the first limit, together above the fourth.
  std::vector<std::int32_t> ramp(40, 26);
  // Gives 10, 10, 10, 18, 26: two rises of 8 that only together make an edge, reported at index 4
  // where the second one ends.
  ramp[0] = ramp[1] = ramp[2] = 10;
  ramp[3] = 18;
  const Row rows[] = {
      {"flat: no edge", std::vector<std::int32_t>(40, 120), 0},
      {"a step at 4", step, 4},
      {"a step past the first quarter", late, 0},
      {"two smaller rises", ramp, 4},
      {"a short profile never reads past its end", {0, 0, 200}, 0},
      {"empty", {}, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(CEdgeSnap::FindEdge(row.profile), row.edge) << row.name;
  // Inverted, then lowered by the first level past 5 % plus one.
  std::vector<std::int32_t> bright(20, 200);
  // A uniform profile stays uniform when inverted, and lowering it by its own level plus one
  // leaves -1 everywhere.
  CEdgeSnap::InvertProfile(bright);
  EXPECT_EQ(bright, std::vector<std::int32_t>(20, -1));
  // The Laplacian edge likewise never reads past its profiles.
  EXPECT_EQ(CEdgeSnap::FindLaplaceEdge({0, 0, 0}, {0, 99, 0}, {0, 0, 99}), 0);
}

TEST_F(EdgeSnapTest, TheLaplacianBorderIsZero) {
  const Analysed a = Analyse("photos", Options(4, 3, {{"photo", "2,1.5,2,1.5,0"}}));
  CEdgeSnap snap(a.image.data(), a.width, a.height, a.width * 3, false);
  const std::vector<std::uint8_t>& l = snap.laplacian();
  // Top and bottom rows. The map has three bytes per pixel, packed like the image, and the first
  // byte of each pixel is checked.
  for (std::int32_t x = 0; x < a.width; ++x) {
    EXPECT_EQ(l[std::size_t(x) * 3], 0);
    EXPECT_EQ(l[(std::size_t(a.height - 1) * a.width + x) * 3], 0);
  }
  for (std::int32_t y = 0; y < a.height; ++y) {
    EXPECT_EQ(l[std::size_t(y) * a.width * 3], 0);
    // The right-hand column is checked on its third byte, the very last of the row.
    EXPECT_EQ(l[(std::size_t(y) * a.width + a.width - 1) * 3 + 2], 0);
  }
}

TEST_F(EdgeSnapTest, AFlatImageKeepsEverySideAndTheWindowIsClamped) {
  const std::vector<std::uint8_t> flat(60 * 50 * 3, 128);
  CEdgeSnap snap(flat.data(), 60, 50, 180, false);
  // One rectangle well inside, one equal to the image, and one within 3 pixels of every border,
  // where a search window around a side would leave the image.
  for (const tagRECT r : {tagRECT{10, 10, 40, 30}, tagRECT{0, 0, 60, 50}, tagRECT{2, 3, 59, 49}}) {
    tagRECT moved = r;
    EXPECT_EQ(snap.SnapRectFromProfile(moved, 0.1f), 1);
    EXPECT_EQ(moved, r);
    // Restored so that SnapRect starts from the same rectangle, whatever the first method did.
    moved = r;
    snap.SnapRect(moved, 0.1f);
    EXPECT_EQ(moved, r);
  }
}

// Shifts one side at a time, 44 cases in all. Offset 0 is among them, so a box that is already
// right must also stay within the tolerance.
TEST_F(EdgeSnapTest, BoxesOffByUpToFivePixelsSnapWithinTwoOfTheTruth) {
  const Analysed a = Analyse("photos", Options(6, 5, {{"photo", "4,3,3,2.5,0"}}));
  const orv::zoning::RegionFull truth = orv_test::TruthPhotoRegions(a.bed.truth, 75.0).at(0);
  const tagRECT exact{std::int32_t(truth.Xmin), std::int32_t(truth.Ymin), std::int32_t(truth.Xmax),
                      std::int32_t(truth.Ymax)};
  CEdgeSnap snap(a.image.data(), a.width, a.height, a.width * 3, false);
  for (int off = -5; off <= 5; ++off) {
    for (int side = 0; side < 4; ++side) {
      tagRECT r = exact;
      // Pointers into r, so the shift below changes just the chosen side of this copy.
      std::int32_t* sides[4] = {&r.left, &r.top, &r.right, &r.bottom};
      *sides[side] += off;
      snap.SnapRectFromProfile(r, 0.1f);
      // All four sides are checked each time, since snapping may also move the three that were not
      // shifted.
      EXPECT_NEAR(r.left, exact.left, 2) << "side " << side << " off " << off;
      EXPECT_NEAR(r.top, exact.top, 2) << "side " << side << " off " << off;
      EXPECT_NEAR(r.right, exact.right, 2) << "side " << side << " off " << off;
      EXPECT_NEAR(r.bottom, exact.bottom, 2) << "side " << side << " off " << off;
    }
  }
}

TEST_F(EdgeSnapTest, FillAreasPaintByTheirKind) {
  struct Row {
    std::int32_t media, xpa, templateType;
    bool painted;
  };
  // Columns are media, transparency unit, template type and whether paint is expected. Media 0 is
  // painted without the transparency unit; 1 to 4 are painted with it and a matching template
  // type; 7 is painted in neither case.
  const Row rows[] = {{0, 0, 0, true}, {0, 1, 0, false}, {1, 1, 0, true},  {1, 0, 0, false},
                      {2, 1, 1, true}, {2, 1, 4, true},  {2, 1, 2, false}, {3, 1, 5, true},
                      {4, 1, 3, true}, {4, 1, 1, false}, {7, 1, 3, false}, {7, 0, 0, false}};
  for (const Row& row : rows) {
    std::vector<orv::finding::sFillAreaDescr> fills(1);
    fills[0].media = row.media;
    fills[0].left = 0.2f;
    fills[0].top = 0.1f;
    fills[0].width = 0.2f;
    fills[0].height = 10.0f;  // past the image: clamped
    fills[0].fillLevel = 77;
    // The slot holds only the address, so the vector must stay alive until FromConfig has run.
    fTable.CoPutPointer(40, &fills);
    fTable.CoPutValue(63, row.xpa);
    fTable.CoPutValue(64, row.templateType);
    // A new image of ones for each row, so a 77 can only come from this row's fill.
    std::vector<std::uint8_t> image(60 * 50 * 3, 1);
    orv::finding::CFillArea fill(image.data(), 60, 50, 180);
    // The answer is 1 whether or not the area applies, so painting has to be read from the pixels.
    EXPECT_EQ(fill.FromConfig(), 1);
    // Pixels 15 … 29 of lines 7 … 49.
    EXPECT_EQ(image[(7 * 60 + 15) * 3] == 77, row.painted) << row.media << "/" << row.templateType;
    // The last byte of the last pixel in the area, which shows that the clamped bottom line and
    // the third channel are filled too.
    EXPECT_EQ(image[(49 * 60 + 29) * 3 + 2] == 77, row.painted) << row.media;
    // The line just above and the column just right of the area stay untouched in every row,
    // painted or not.
    EXPECT_EQ(image[(6 * 60 + 15) * 3], 1);
    EXPECT_EQ(image[(7 * 60 + 30) * 3], 1);
  }
}

}  // namespace
