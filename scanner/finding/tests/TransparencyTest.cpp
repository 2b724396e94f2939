// Transparency scans: the template's identification, the slide, large
// format and strip finders, the dispatch with its gamma boost and zoning
// fallbacks, and the gaps between negative frames; each against its edge
// cases and against the truth of the generated adapter beds.

#include "scanner/finding/CAutoFind.h"
#include "scanner/finding/CEdgeSnap.h"
#include "scanner/finding/CFindRectsInStripTemplate.h"
#include "scanner/finding/CFindSlidesInTemplate.h"
#include "scanner/finding/CSlide.h"
#include "scanner/finding/CTMAFormat.h"
#include "scanner/finding/CTonemap.h"
#include "scanner/finding/cFindRectsInTmaTemplate.h"
#include "scanner/finding/tests/FindingTestSupport.h"
#include "tests/support/scan/GridaneOracle.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/ScriptedGridane.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>

namespace {

using namespace finding_test;
using orv::finding::RegionTypedef;
using orv::finding::tagRECT;
using orv_test::GridaneAnswer;
using orv_test::GridaneScript;
using orv_test::GridaneScriptData;
using orv_test::PhotoRegion;

class TransparencyTest : public FindingTest {
 protected:
  void SetUp() override {
    FindingTest::SetUp();
    Param(30, 75);
  }
  static void Param(std::int32_t id, std::intptr_t value) {
    orv::finding::cDataCollab().CoPutPtr(id, value);
  }
};

// A configuration text: the header and `records`.
[[maybe_unused]] std::string Config(const std::string& records) {
  return "VardeenConfig\n" + records;
}

// The K4 records with the Z907 section's lines that `drop` starts dropped.
std::string K4Config(const std::string& drop = "") {
  std::string out = "VardeenConfig\n", all = orv_scan_images::TransparencyRecords();
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\n', at);
    const std::string line = all.substr(at, end - at);
    at = end + 1;
    if (!drop.empty() && line.rfind(drop, 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

// The configuration read for these models, its records published.
struct Configured {
  Configured(const std::string& text, std::string scanner = "Z907", std::string adapter = "K4")
      : fText(text), fScanner(std::move(scanner)), fAdapter(std::move(adapter)) {
    orv::finding::cDataCollab c;
    c.CoPutPtr(68, reinterpret_cast<std::intptr_t>(fScanner.c_str()));
    c.CoPutPtr(69, reinterpret_cast<std::intptr_t>(fAdapter.c_str()));
    c.CoPutPtr(77, reinterpret_cast<std::intptr_t>(fText.c_str()));
    fConfig.Update();
  }
  std::string fText, fScanner, fAdapter;
  orv::finding::CConfigFile fConfig;
};

// A 24-bit analysis image, every pixel (v, v, v).
struct Image {
  Image(std::int32_t w, std::int32_t h, std::uint8_t v = 0)
      : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 3, v) {}
  void Fill(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::uint8_t v) {
    for (std::int32_t y = std::max(t, 0); y < std::min(b, height); ++y) {
      for (std::int32_t x = std::max(l, 0); x < std::min(r, width); ++x) Set(x, y, v, v, v);
    }
  }
  void Set(std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
  std::int32_t width, height;
  std::vector<std::uint8_t> pixels;
};

[[maybe_unused]] std::int32_t Identify(const Image& image) {
  return orv::finding::CTMAFormat(image.pixels.data(), image.width, image.height, image.width * 3)
      .templateType();
}

// A bed of the "xpa" kind (150 dpi unless given).
orv_scan_images::Bed Xpa(int type, std::vector<std::string> flags = {}, double dpi = 150) {
  orv_scan_images::BedOptions o;
  o.resolution = dpi;
  o.values.emplace("template", std::to_string(type));
  for (const std::string& f : flags) o.values.emplace(f, "");
  return orv_scan_images::MakeBed("xpa", o);
}

// A transparency run of the engine over a bed with the K4 configuration.
struct XpaRun {
  std::vector<RegionTypedef> regions;
  std::int32_t templateType = -1;
  bool wholeBed = false;
  std::vector<orv::finding::InterframeGap> gaps;
};

XpaRun RunXpa(const orv_scan_images::Picture& picture, const std::string& config,
              bool negative = false, std::string scanner = "Z907") {
  orv::finding::VardeenImpl engine;
  Scan scan;
  scan.xpa = 1;
  scan.multiPhoto = 1;
  scan.model = std::move(scanner);
  scan.xpaModel = "K4";
  scan.block = config.c_str();
  scan.width = picture.width;
  scan.height = picture.height;
  scan.resolution = std::int32_t(picture.resolution);
  Describe(engine, scan);
  engine.SetParameter(65, negative ? 1 : 0);
  engine.Init();
  Feed(engine, Samples16(picture, 24), picture.width, picture.height, 3, 37);
  engine.DoAnalysis();
  XpaRun run;
  run.regions = Regions(engine);
  run.templateType = std::int32_t(engine.GetParameter(64));
  run.wholeBed = engine.GetParameter(35) == 1;
  const auto* gaps = reinterpret_cast<const orv::finding::InterframeGap*>(engine.GetParameter(78));
  if (gaps != nullptr) run.gaps.assign(gaps, gaps + 5);
  return run;
}

// The region's box as a quad in 1/300 inch from prescan pixels at `dpi`.
orv_scan_images::Quad QuadOf(const RegionTypedef& r, double dpi) {
  const double k = 300.0 / dpi;
  return {orv_scan_images::Point{r.left * k, r.top * k},
          {(r.right + 1) * k, r.top * k},
          {(r.right + 1) * k, (r.bottom + 1) * k},
          {r.left * k, (r.bottom + 1) * k}};
}

// Each truth region's IoU with the region found in the same place of the
// list (0 where none), the regions in prescan pixels at `dpi`.
std::vector<double> IoUs(const XpaRun& run, const orv_scan_images::Truth& truth, double dpi = 150) {
  std::vector<double> out;
  const orv_scan_images::Truth& regions = truth["regions"];
  for (std::size_t i = 0; i < regions.size(); ++i) {
    out.push_back(i < run.regions.size() ? orv_scan_images::IoU(QuadOf(run.regions[i], dpi),
                                                                regions.at(i)["corners"].corners())
                                         : 0.0);
  }
  return out;
}

TEST_F(TransparencyTest, EachIdentificationImageGivesItsTemplateType) {
  const struct {
    int type;
    std::vector<std::string> flags;
    const char* scanner;  // the Z909's section holds the lid-media record
  } rows[] = {{1, {}, "Z907"}, {2, {}, "Z907"}, {3, {}, "Z907"},          {4, {}, "Z909"},
              {5, {}, "Z909"}, {0, {}, "Z907"}, {0, {"negative"}, "Z907"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    const orv_scan_images::Bed bed = Xpa(row.type, row.flags);
    EXPECT_EQ(RunXpa(bed.picture, K4Config(), false, row.scanner).templateType, row.type);
  }
}

TEST_F(TransparencyTest, SlidesAndLargeFilmAreFoundAsTheTruthHasThem) {
  const struct {
    const char* name;
    int type;
    std::string drop;  // a record left out of the configuration
    double least;      // the IoU each region must reach
  } rows[] = {{"six slots, two empty, one slide turned", 1, "", 0.9},
              {"large film by its hint", 3, "", 0.85},
              {"large film by the profiles", 3, ">TLW 3", 0.85}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const orv_scan_images::Bed bed = Xpa(row.type);
    const XpaRun run = RunXpa(bed.picture, K4Config(row.drop));
    EXPECT_EQ(run.templateType, row.type);
    ASSERT_EQ(run.regions.size(), bed.truth["regions"].size());
    for (double iou : IoUs(run, bed.truth)) EXPECT_GE(iou, row.least);
  }
}

TEST_F(TransparencyTest, TheRecordsAreWrittenFromTheTemplateTable) {
  const std::string file = ReadFile(ORV_SOURCE_DIR "/resources/scanner/finding/orvLegacy.rcf");
  const std::size_t k4 = file.find(">M Z907 K4\n");
  ASSERT_NE(k4, std::string::npos);
  EXPECT_EQ(file.substr(k4), orv_scan_images::TransparencyRecords());
  // The simulator's profile carries the same text as its block.
  const std::string profile = ReadFile(ORV_SOURCE_DIR "/resources/scanner/profiles/orvsvZ907t.txt");
  const std::size_t from = profile.find("\r\nRCF\r\n"), to = profile.find("\r\n/RCF\r\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string block = profile.substr(from + 7, to + 2 - from - 7), lines;
  for (char c : block) {
    if (c != '\r') lines += c;
  }
  EXPECT_EQ(lines, file);
}

TEST_F(TransparencyTest, FindPeakFindsTheStrongestRiseAndItsSpan) {
  const struct {
    std::vector<std::int32_t> profile;
    orv::finding::PeakResult expected;
  } rows[] = {
      {{20, 20, 200, 200, 200, 20}, {3, 72, 1}},  // span 4 scales the rise 180
      {{20, 20, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 20}, {7, 180, 1}},
      {{100, 100, 100, 100}, {1, 0, 0}},
      {{10, 60, 10, 150, 150, 10}, {3, 42, 2}},  // the higher of two rises
  };
  for (const auto& row : rows) {
    const orv::finding::PeakResult r =
        orv::finding::CTMAFormat::FindPeak(row.profile.data(), std::int32_t(row.profile.size()));
    EXPECT_EQ(r.centre, row.expected.centre);
    EXPECT_EQ(r.strength, row.expected.strength);
    EXPECT_EQ(r.falls, row.expected.falls);
  }
}

TEST_F(TransparencyTest, AHoleRecordGivesItsSquaresNoneBeyondTheTableOrForABadGroup) {
  using orv::finding::AreaStruct;
  using orv::finding::SIDHole;
  const Image image(10, 10);
  const orv::finding::CTMAFormat format(image.pixels.data(), 10, 10, 30);
  struct Square {
    std::int32_t x, y, w, h;
    bool operator==(const Square&) const = default;
  };
  const struct {
    const char* name;
    std::vector<SIDHole> holes;
    std::vector<Square> squares;
  } rows[] = {
      {"a 1 x 0.25 in shape 3: ends and middle",
       {{1, 3, 1.0f, 0.5f, 1.0f, 0.25f}},
       {{75, 37, 18, 18}, {131, 37, 18, 18}, {103, 37, 18, 18}}},
      {"a tall shape 2: top and bottom",
       {{2, 2, 1.0f, 0.5f, 0.25f, 1.0f}},
       {{75, 37, 18, 18}, {75, 93, 18, 18}}},
      {"shape 0: the rectangle", {{0, 0, 1.0f, 0.5f, 1.0f, 0.25f}}, {{75, 37, 75, 18}}},
      {"group 7 ignored",
       {{7, 3, 1.0f, 0.5f, 1.0f, 0.25f}, {1, 0, 0.0f, 0.0f, 0.1f, 0.1f}},
       {{0, 0, 7, 7}}},
      {"group -1 ignored", {{-1, 1, 1.0f, 0.5f, 1.0f, 0.25f}}, {}},
      {"eleven squares: the tenth is the last",
       std::vector<SIDHole>(4, SIDHole{3, 3, 1.0f, 0.5f, 1.0f, 0.25f}),
       std::vector<Square>(10, Square{0, 0, 0, 0})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    orv::finding::CTMAFormat::AreaTable areas{};
    std::int32_t count = 0;
    for (const SIDHole& h : row.holes) format.LoadArea(areas, count, h);
    ASSERT_EQ(count, std::int32_t(row.squares.size()));
    if (std::string(row.name).rfind("eleven", 0) == 0) continue;
    for (std::size_t i = 0; i < row.squares.size(); ++i) {
      const AreaStruct& a = areas[i];
      EXPECT_EQ((Square{a.x, a.y, a.width, a.height}), row.squares[i]) << i;
    }
  }
}

// A square of group 7, then ten squares in groups 1 and 2 (group 1's lit),
// then an eleventh, of group 3; the first and the last lit: neither counts
// (a group past 3 has no average to join), group 1's template stays (the
// eleventh alone in its group would tie group 1 and win).
TEST_F(TransparencyTest, SquaresPastTheTenthAndABadGroupChangeNothingOfTheIdentification) {
  using orv::finding::SIDHole;
  const std::vector<SIDHole> holes = {
      {7, 1, 0.8f, 1.8f, 0.25f, 0.25f}, {1, 3, 0.2f, 0.2f, 1.0f, 0.25f},
      {1, 3, 0.2f, 0.6f, 1.0f, 0.25f},  {2, 3, 0.2f, 1.0f, 1.0f, 0.25f},
      {2, 1, 0.2f, 1.4f, 0.25f, 0.25f}, {3, 1, 0.2f, 1.8f, 0.25f, 0.25f}};
  std::string records = ">M Z907 K4\n";
  for (const SIDHole& h : holes) {
    char line[96];
    std::snprintf(line, sizeof line, ">TIH %d %d %g %g %g %g\n", h.group, h.shape, double(h.x),
                  double(h.y), double(h.width), double(h.height));
    records += line;
  }
  const Configured config(Config(records));
  // A dot lit in the middle of every square of groups 1, 3 and 7 (each
  // record's squares as its own table gives them).
  Image image(150, 200);
  const orv::finding::CTMAFormat layout(image.pixels.data(), 150, 200, 450);
  for (const SIDHole& h : holes) {
    if (h.group == 2) continue;
    orv::finding::CTMAFormat::AreaTable areas{};
    std::int32_t count = 0;
    layout.LoadArea(areas, count, SIDHole{1, h.shape, h.x, h.y, h.width, h.height});
    for (std::int32_t i = 0; i < count; ++i) {
      const auto& a = areas[std::size_t(i)];
      image.Fill(a.x + 5, a.y + 5, a.x + a.width - 5, a.y + a.height - 5, 250);
    }
  }
  EXPECT_EQ(Identify(image), 1);
}

TEST_F(TransparencyTest, HoleGroupsDecideByTheirAveragesAgainstTheBaseline) {
  const struct {
    const char* name;
    std::array<std::int64_t, 4> sums, counts;
    std::int32_t type;
  } rows[] = {
      {"all below 10", {10, 9, 8, 5}, {1, 1, 2, 1}, 0},
      {"group 2 averaging 11 alone", {10, 0, 22, 0}, {1, 0, 2, 0}, 2},
      {"group 1 exactly 10 beats the baseline", {10, 20, 9, 0}, {1, 2, 1, 0}, 1},
      {"equal groups 2 and 3: group 3", {10, 0, 40, 20}, {1, 0, 2, 1}, 3},
      {"group 0 with squares of its own", {40, 30, 0, 0}, {3, 1, 0, 0}, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(orv::finding::CTMAFormat::TypeFromGroups(row.sums, row.counts), row.type) << row.name;
  }
}

TEST_F(TransparencyTest, TheCodeBoxHoleFeaturesAndLidMediaDecideInTheirOrder) {
  // A 75 dpi image: the code box at (30, 15), 75 x 30 pixels; a 5-pixel
  // hole centred `hole` pixels into it.
  auto boxed = [](std::int32_t hole, std::uint8_t ground) {
    Image image(150, 150, ground);
    image.Fill(30, 15, 105, 45, 0);
    if (hole >= 0) image.Fill(30 + hole - 2, 28, 30 + hole + 3, 33, 250);
    return image;
  };
  const std::string box = ">TIB 0.4 0.2 1 0.4\n";
  const std::string dark = ">TIF 4 1 0 1 0.5 0.5 100\n", bright = ">TIF 2 5 0 1 0.5 0.5 100\n";
  const struct {
    const char* name;
    std::string records;
    std::int32_t hole;
    std::uint8_t ground;
    std::int32_t type;
  } rows[] = {
      {"a hole 22 pixels in", box, 22, 0, 3},
      {"37 pixels in", box, 37, 0, 2},
      {"50 pixels in", box, 50, 0, 1},
      {"no hole keeps the type", box, -1, 0, 0},
      {"no record", "", 22, 0, 0},
      {"a dark feature", dark, -1, 0, 1},
      {"a bright feature", dark, -1, 200, 4},
      {"the first feature alone", dark + bright, -1, 0, 1},
      {"the code box overrides the feature", dark + box, 37, 0, 2},
      {"lid media over all three: 5 without bright rows", dark + box + ">TIL 0 0\n", 37, 128, 5},
      {"lid media: 4 with bright rows", box + ">TIL 0 0\n", 22, 255, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Configured config(Config(">M Z907 K4\n" + row.records));
    EXPECT_EQ(Identify(boxed(row.hole, row.ground)), row.type);
  }
}

TEST_F(TransparencyTest, GeometryOutsideTheImageReadsNothingOutsideIt) {
  const std::string far =
      ">M Z907 K4\n>TIH 1 3 40 40 1 0.25\n>TIH 2 1 -3 -3 1 1\n>TIF 1 1 40 40 1 1 10\n"
      ">TIB 40 40 1 1\n>TLG 1 40 40 1 1 2 2\n>TLP 1 -2 -2\n>TLW 2 40 40 1 5\n"
      ">TLW 3 40 40 4 5\n>TLW 3 -1 -1 0.5 0.5\n";
  const Configured config(Config(far));
  const Image image(60, 40, 90);
  // The feature is read clamped to the image's last pixel: bright.
  EXPECT_EQ(Identify(image), 1);
  std::vector<tagRECT> rects;
  std::int32_t count = -1;
  orv::finding::CFindSlidesInTemplate slides;
  EXPECT_TRUE(slides.FindSlides(image.pixels.data(), 60, 40, count, rects));
  EXPECT_EQ(count, 0);  // every slot off the image is flat
  orv::finding::cFindRectsInTmaTemplate large;
  large.FindRects(image.pixels.data(), 60, 40, count, rects);
  EXPECT_EQ(count, 0);
  orv::finding::CFindRectsInStripTemplate strips;
  EXPECT_FALSE(strips.FindStrips(image.pixels.data(), 60, 40, count, rects));
  EXPECT_TRUE(rects.empty());
}

TEST_F(TransparencyTest, ConfiguredLengthsOutOfAnyRangeStopAtTheirLimit) {
  const struct {
    float pixels;
    std::int32_t expected;
  } rows[] = {{12.9f, 12},          {-3.5f, -3},        {0.0f, 0},          {1e30f, 1 << 20},
              {-1e30f, -(1 << 20)}, {std::nanf(""), 0}, {INFINITY, 1 << 20}};
  for (const auto& row : rows) {
    EXPECT_EQ(orv::finding::TruncPixels(row.pixels), row.expected) << row.pixels;
  }
  // Such records read nothing outside the image and find nothing.
  const Configured config(
      Config(">M Z907 K4\n>TIH 1 3 1e30 nan 1e30 0.25\n>TIH 2 2 -1e30 0 0.25 1e30\n"
             ">TIB nan 1e30 1e30 1e30\n>TIL 1e30 1e30\n>TLG 1 1e30 -1e30 1e30 1e30 5 5\n"
             ">TLP 1 nan nan\n>TLW 2 -1e30 -1e30 1e30 1e30\n>TLW 3 nan 0 1e30 1e30\n"));
  const Image image(60, 40, 90);
  EXPECT_EQ(Identify(image), 5);  // lid media: no bright row, few dark runs
  std::vector<tagRECT> rects;
  std::int32_t count = -1;
  orv::finding::CFindSlidesInTemplate slides;
  EXPECT_TRUE(slides.FindSlides(image.pixels.data(), 60, 40, count, rects));
  EXPECT_EQ(count, 0);
  orv::finding::cFindRectsInTmaTemplate large;
  large.FindRects(image.pixels.data(), 60, 40, count, rects);
  EXPECT_EQ(count, 0);
  GridaneScript script;
  orv::finding::CFindRectsInStripTemplate strips;
  EXPECT_FALSE(strips.FindStrips(image.pixels.data(), 60, 40, count, rects));
  EXPECT_TRUE(rects.empty());
}

TEST_F(TransparencyTest, SlotsComeFromTheGridRowByRowThenThePoints) {
  const struct {
    const char* name;
    std::string records;
    std::int32_t slots;
    std::int32_t lastRow, lastColumn;
  } rows[] = {
      {"a 5 x 6 grid fills the 25 slots", ">TLG 1 0.5 0.5 1 0.5 5 6\n>TLP 1 1 1\n", 25, 4, 4},
      {"a grid then a point", ">TLG 1 0.5 0.5 1 1 2 1\n>TLP 1 1 1\n", 3, -1, -1},
      {"another template's grid", ">TLG 2 0.5 0.5 1 1 2 1\n", 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Configured config(Config(">M Z907 K4\n" + row.records));
    const Image image(300, 300, 0);
    orv::finding::CFindSlidesInTemplate finder;
    std::vector<tagRECT> rects;
    std::int32_t count = 0;
    EXPECT_EQ(finder.FindSlides(image.pixels.data(), 300, 300, count, rects), row.slots > 0);
    ASSERT_EQ(finder.slotCount(), row.slots);
    if (row.slots == 0) continue;
    const orv::finding::CSlide& last = finder.slides()[std::size_t(row.slots - 1)];
    EXPECT_EQ(last.row, row.lastRow);
    EXPECT_EQ(last.column, row.lastColumn);
  }
}

TEST_F(TransparencyTest, ASlideIsSeventyTwoByOneHundredTwoAndFlatSlotsAreEmpty) {
  orv::finding::CSlide slide;
  slide.SetLoc(100, 100);
  EXPECT_EQ(slide.target, (tagRECT{64, 49, 136, 151}));
  slide.SetOrientation(1);
  EXPECT_EQ(slide.target, (tagRECT{49, 64, 151, 136}));

  const Configured config(Config(">M Z907 K4\n>TLG 1 0.5 0.5 1 1 3 1\n"));
  Image image(300, 100, 0);
  image.Fill(62, 0, 112, 100, 200);  // slot 2: uniform and bright
  for (std::int32_t y = 0; y < 100; ++y) {
    image.Set(187 - 8, y, std::uint8_t(60 + 20 * (y % 5)), 60, 60);  // slot 3: varied
  }
  orv::finding::CFindSlidesInTemplate finder;
  std::vector<tagRECT> rects;
  std::int32_t count = 0;
  ASSERT_TRUE(finder.FindSlides(image.pixels.data(), 300, 100, count, rects));
  EXPECT_TRUE(finder.slides()[0].empty);  // uniform dark
  EXPECT_TRUE(finder.slides()[1].empty);  // uniform bright
  EXPECT_FALSE(finder.slides()[2].empty);
  EXPECT_EQ(count, 1);
}

// A slot for the edge rules: its edges (strength, offset) left, top,
// right, bottom.
void Slot(orv::finding::CSlide& s, std::int32_t row, std::int32_t column,
          std::array<std::array<std::int32_t, 2>, 4> edges, std::int32_t orientation = 0) {
  s = orv::finding::CSlide();
  s.SetLoc(100, 100);
  s.SetOrientation(orientation);
  s.row = row;
  s.column = column;
  s.evaluated = true;
  for (std::size_t e = 0; e < 4; ++e) s.edges[e] = {edges[e][0], edges[e][1], 0, 0};
}

TEST_F(TransparencyTest, WeakEdgesAreRepairedByTheRulesInTheirOrder) {
  using orv::finding::CSlide;
  struct Expect {
    std::size_t slot, edge;
    std::int32_t source, replacement;
  };
  const struct {
    const char* name;
    std::vector<std::tuple<std::int32_t, std::int32_t, std::array<std::array<std::int32_t, 2>, 4>>>
        slots;  // row, column, edges
    std::vector<Expect> expected;
  } rows[] = {
      {"strength 60 is neither strong nor weak; rule 5 keeps its own offset",
       {{0, 0, {{{60, 4}, {0, 0}, {100, 2}, {0, 0}}}}},
       {{0, CSlide::kLeft, 5, 4}, {0, CSlide::kRight, 1, 0}}},
      {"strength 30 is weak: its strong opposite plus the measured size",
       // slot 1 measures the height: 102 + (-4) - 2 = 96, so deltaMajor 6
       {{0, 0, {{{30, 4}, {0, 0}, {100, 2}, {0, 0}}}},
        {1, 1, {{{0, 0}, {100, 2}, {45, 0}, {100, -4}}}}},
       {{0, CSlide::kLeft, 2, 8}}},
      {"no two slides with both sides strong: nominal X 0, centred by deltaMajor / 2",
       {{0, 0, {{{10, 4}, {0, 0}, {10, 2}, {0, 0}}}},
        {1, 1, {{{0, 0}, {100, 2}, {45, 0}, {100, -4}}}}},
       {{0, CSlide::kLeft, 3, 3}, {0, CSlide::kRight, 3, -3}}},
      {"the best edge of the same column",
       {{0, 0, {{{100, 5}, {0, 0}, {45, 0}, {0, 0}}}},
        {1, 0, {{{20, 1}, {0, 0}, {45, 0}, {0, 0}}}}},
       {{1, CSlide::kLeft, 4, 5}, {1, CSlide::kRight, 5, 0}}},
      {"a point's slot neither enters the table nor takes from it",
       {{-1, -1, {{{100, 9}, {0, 0}, {45, 0}, {0, 0}}}},
        {0, 0, {{{20, 1}, {0, 0}, {45, 0}, {0, 0}}}},
        {-1, -1, {{{20, 1}, {0, 0}, {45, 0}, {0, 0}}}}},
       {{1, CSlide::kLeft, 5, 1}, {2, CSlide::kLeft, 5, 1}}},
      {"a grid index above 5 stays out of the table",
       {{0, 7, {{{100, 9}, {0, 0}, {45, 0}, {0, 0}}}},
        {1, 7, {{{20, 1}, {0, 0}, {45, 0}, {0, 0}}}}},
       {{1, CSlide::kLeft, 5, 1}}},
      {"15 to 29 without a better source: its own offset",
       {{0, 0, {{{15, 3}, {0, 0}, {45, 0}, {0, 0}}}}},
       {{0, CSlide::kLeft, 5, 3}}},
      {"14 is left alone",
       {{0, 0, {{{14, 3}, {0, 0}, {45, 0}, {0, 0}}}}},
       {{0, CSlide::kLeft, 0, 0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    orv::finding::CFindSlidesInTemplate finder;
    finder.slotCount() = std::int32_t(row.slots.size());
    for (std::size_t i = 0; i < row.slots.size(); ++i) {
      const auto& [r, c, edges] = row.slots[i];
      Slot(finder.slides()[i], r, c, edges);
    }
    finder.ApplyEdgeRules();
    for (const Expect& e : row.expected) {
      const orv::finding::SEdgeStatistics& got = finder.slides()[e.slot].edges[e.edge];
      EXPECT_EQ(got.source, e.source) << "slot " << e.slot << " edge " << e.edge;
      if (e.source >= 2) {
        EXPECT_EQ(got.replacement, e.replacement) << "slot " << e.slot;
      }
    }
  }
}

TEST_F(TransparencyTest, SlideEdgesAreMeasuredWhereTheyLie) {
  // A bright slide 3 pixels right of and 2 below its slot's nominal place.
  Image image(300, 300, 10);
  orv::finding::CSlide slide;
  slide.SetLoc(150, 150);
  const tagRECT t = slide.target;
  image.Fill(t.left + 3, t.top + 2, t.right + 3, t.bottom + 2, 200);
  orv::finding::CEdgeSnap snap(image.pixels.data(), 300, 300, 900, true);
  snap.EvaluateSlideEdges(&slide);
  EXPECT_TRUE(slide.evaluated);
  const std::int32_t offsets[4] = {3, 2, 3, 2};
  for (std::size_t e = 0; e < 4; ++e) {
    EXPECT_GT(slide.edges[e].strength, 60) << e;
    EXPECT_NEAR(slide.edges[e].offset, offsets[e], 1) << e;
  }
  // Threshold counts over 4 from the start stop the search: strength 0,
  // the offset the margin's.
  orv::finding::SEdgeStatistics s;
  const std::vector<std::int32_t> counts(40, 5), laplace = [] {
    std::vector<std::int32_t> v(40, 100);
    v[1] = 0;
    return v;
  }();
  std::vector<std::int32_t> rising(40);
  for (std::size_t i = 0; i < rising.size(); ++i) rising[i] = std::int32_t(i) * 5;
  orv::finding::CEdgeSnap::FindLaplaceEdgeStatistics(counts, laplace, rising, 10, s);
  EXPECT_EQ(s.strength, 0);
  EXPECT_EQ(s.offset, -10);
  orv::finding::CEdgeSnap::FindLaplaceEdgeStatistics(counts, laplace, rising, -10, s);
  EXPECT_EQ(s.offset, 10);
}

// A 150 dpi picture of 300 x 300 pixels (150 x 150 analysis pixels) of
// (r, g, b), its top `bright` rows white.
orv_scan_images::Picture Plain(int r, int g, int b, int bright = 0, int dpi = 150) {
  orv_scan_images::Picture p = Uniform(300, 300, dpi, r, g, b);
  for (int y = 0; y < bright; ++y) {
    for (int x = 0; x < 300; ++x) {
      for (int c = 0; c < 3; ++c) p.at(x, y, c) = 255;
    }
  }
  return p;
}

bool Called(const std::string& call) {
  const auto& calls = GridaneScript::Last()->fCalls;
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST_F(TransparencyTest, PositiveFilmIsBoostedByItsTemplatesGammaAndZoningTakesOver) {
  SetSwitches({{"analysis", 1}});
  const std::string lidMedia = ">M Z909 K4\n>TIL 0 0\n",
                    dark = ">M Z907 K4\n>TIF 4 1 0 1 0.5 0.5 250\n";
  const struct {
    const char* name;
    std::string config;
    const char* scanner;
    std::int32_t bright;  // white rows (slides on light: type 4)
    bool negative;
    std::int32_t type;
    double gamma;  // 1: none
    const char* call;
    const char* line;
  } rows[] = {
      {"mounted slides without a gamma record: 1.4", lidMedia, "Z909", 80, false, 4, 1.4,
       "FindSlides", "\tMounted Positives >> GridaneFindSlides "},
      {"mounted negatives: never", lidMedia, "Z909", 80, true, 4, 1.0, "FindSlides",
       "\tMounted Negatives  >> GridaneFindSlides "},
      {"a slide template whose finder has no slot: the zoning's", Config(dark), "Z907", 0, false, 1,
       1.4, "FindSlides", "\tMounted Positives >> GridaneFindSlides "},
      {"strips without a gamma record: none", lidMedia, "Z909", 0, false, 5, 1.0, "FindSlides",
       "\tPositive UnknownFormat  >>  GridaneFindSlides"},
      {"strips with 1.5", ">M Z909 K4\n>G 1.5 1\n>TIL 0 0\n", "Z909", 0, false, 5, 1.5,
       "FindSlides", "\tStrip Template"},
      {"strips with 0.9: none", ">M Z909 K4\n>G 0.9 1\n>TIL 0 0\n", "Z909", 0, false, 5, 1.0,
       "FindSlides", "\tStrip Template"},
      {"negative strips without windows: the zoning's negatives", lidMedia, "Z909", 0, true, 5, 1.0,
       "FindNegatives", "\tNegative UnknownFormat  >>  GridaneFindNegatives"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GridaneScript script;
    std::filesystem::remove(Folders::Get().Temp() + "_AnalysisLog.txt");
    const XpaRun run =
        RunXpa(Plain(100, 100, 100, row.bright), Config(row.config), row.negative, row.scanner);
    EXPECT_EQ(run.templateType, row.type);
    ASSERT_NE(GridaneScript::Last(), nullptr);
    EXPECT_TRUE(Called(row.call));
    orv::finding::CTonemap current, boost;
    current.MakeCurrentTonemap();
    boost.MakeManualTonemap(row.gamma, 150);
    const std::uint8_t toned = current.curve()[100];
    const std::uint8_t expected = row.gamma > 1.0 ? boost.curve()[toned] : toned;
    const auto& intake = GridaneScript::Last()->fIntake.image;
    ASSERT_EQ(intake.size(), std::size_t(150 * 150 * 3));
    EXPECT_EQ(intake[(140 * 150 + 75) * 3], expected);
    EXPECT_NE(ReadFile(Folders::Get().Temp() + "_AnalysisLog.txt").find(row.line),
              std::string::npos);
  }
}

// Frames of `strips` strips (analysis pixels): strip k at columns 10 + 45k
// to 40 + 45k (k < 3), or 2 + 24k to 22 + 24k; frames from row 5, 35 rows
// high, the next one's top `apart` rows below the bottom of the one before.
std::vector<orv::zoning::RegionFull> Frames(int strips, int frames, int apart) {
  std::vector<orv::zoning::RegionFull> out;
  for (int s = 0; s < strips; ++s) {
    const int left = strips <= 3 ? 10 + 45 * s : 2 + 24 * s,
              right = strips <= 3 ? left + 30 : left + 20;
    for (int f = 0; f < frames; ++f) {
      const int top = 5 + f * (35 + apart);
      out.push_back(PhotoRegion(std::uint32_t(left), std::uint32_t(top), std::uint32_t(right),
                                std::uint32_t(top + 35)));
    }
  }
  return out;
}

TEST_F(TransparencyTest, EachNegativeStripGivesOneGapRecordOfItsColour) {
  SetSwitches({{"analysis", 1}});
  // Frames are neighbours when the rows between them, less the one left
  // out beside each, fit a 35 mm film's widest gap (2.5 mm) at the
  // analysis resolution: 8 rows at 75 dpi, and at least the 6 that leave 4
  // rows to measure at lower resolutions.
  const struct {
    const char* name;
    int dpi;  // the prescan's (analysis at 75 dpi at most)
    int strips, frames, apart;
    std::vector<std::int32_t> lefts;  // the records holding a gap, by their left (input pixels)
  } rows[] = {
      {"three strips: three records", 150, 3, 3, 4, {20, 110, 200}},
      {"a 2 mm gap (6 rows at 75 dpi): neighbours", 150, 1, 2, 6, {20}},
      {"2.5 mm (8 rows): neighbours", 150, 1, 2, 8, {20}},
      {"9 rows apart: none", 150, 3, 3, 9, {}},
      {"a missing frame's space: none", 150, 1, 2, 35 + 2 * 6, {}},
      {"at 50 dpi 6 rows apart: neighbours", 50, 1, 2, 6, {10}},
      {"at 50 dpi 7 rows apart: none", 50, 1, 2, 7, {}},
      {"six strips: the five records, the sixth gap dropped", 150, 6, 2, 4, {4, 52, 100, 148, 196}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GridaneScriptData data;
    data.answers["FindNegatives"] = GridaneAnswer{0, Frames(row.strips, row.frames, row.apart)};
    GridaneScript script(data);
    std::filesystem::remove(Folders::Get().Temp() + "_AnalysisLog.txt");
    const XpaRun run =
        RunXpa(Plain(180, 120, 60, 0, row.dpi), Config(">M Z909 K4\n>TIL 0 0\n"), true, "Z909");
    // One gap measured a strip: the first.
    const std::string log = ReadFile(Folders::Get().Temp() + "_AnalysisLog.txt");
    std::size_t measured = 0;
    for (std::size_t at = log.find("Interframe Gap - Left"); at != std::string::npos;
         at = log.find("Interframe Gap - Left", at + 1)) {
      ++measured;
    }
    EXPECT_EQ(measured, row.lefts.size());
    EXPECT_EQ(run.templateType, 5);
    EXPECT_EQ(run.regions.size(), std::size_t(row.strips * row.frames));
    ASSERT_EQ(run.gaps.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      const orv::finding::InterframeGap& g = run.gaps[i];
      if (i >= row.lefts.size()) {
        EXPECT_EQ(g.left, g.right) << i;
        continue;
      }
      EXPECT_EQ(g.left, row.lefts[i]) << i;
      EXPECT_EQ((std::array<std::int32_t, 3>{g.red, g.green, g.blue}),
                (std::array<std::int32_t, 3>{180, 120, 60}))
          << i;
    }
  }
}

TEST_F(TransparencyTest, ZoningRegionsAreSnappedWhateverTheirTypeAndFailuresGiveTheBed) {
  SetSwitches({{"analysis", 1}});
  const struct {
    const char* name;
    std::int32_t result;
    std::size_t regions;
    const char* line;
  } rows[] = {
      {"every visible region", 0, 2, "\tNegative UnknownFormat  >>  GridaneFindNegatives"},
      {"memory short", -1, 1, "\tGridane Memory alloc error"},
      {"another failure", -3, 2, "  GridaneError = -3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(Folders::Get().Temp() + "_AnalysisLog.txt");
    GridaneScriptData data;
    data.answers["FindNegatives"] =
        GridaneAnswer{row.result,
                      {PhotoRegion(10, 10, 60, 60, 0.0, orv::zoning::kText),
                       PhotoRegion(70, 10, 120, 60, 0.0, orv::zoning::kJunk),
                       PhotoRegion(10, 70, 60, 120, 0.0, orv::zoning::kPhoto, true)}};
    GridaneScript script(data);
    const XpaRun run = RunXpa(Plain(90, 90, 90), Config(">M Z907 K4\n"), true);
    EXPECT_EQ(run.templateType, 0);
    EXPECT_EQ(run.regions.size(), row.regions);
    EXPECT_NE(ReadFile(Folders::Get().Temp() + "_AnalysisLog.txt").find(row.line),
              std::string::npos);
  }
}

bool SameBox(const RegionTypedef& a, const RegionTypedef& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(TransparencyTest, EachRefusedAllocationGivesTheRegionsOrTheWholeBed) {
  // Every template's path: the slide finder, the strip windows' zoning and
  // the gaps of negatives, the large-format finder, and the lid media
  // (whose strips go to the zoning's negative finder, here a double's: the
  // whole bed). A strip window whose copy or zoning is refused gives no
  // frames, the other windows theirs: whole strips of the full run, in
  // their order.
  const struct {
    const char* name;
    int type;
    bool negative;
    const char* scanner;
    std::size_t strip;  // frames a strip (0: the regions all or none)
  } rows[] = {{"slides in their template", 1, false, "Z907", 0},
              {"negative strips in theirs", 2, true, "Z907", 4},
              {"large film", 3, false, "Z907", 0},
              {"strips on the lid's media", 5, true, "Z909", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const orv_scan_images::Bed bed = Xpa(row.type);
    std::optional<GridaneScript> script;
    if (row.type == 2) {
      GridaneScriptData data;
      data.answers["FindNegatives"] = GridaneAnswer{0, orv_test::TruthStripWindowFrames(bed.truth)};
      script.emplace(data);
    }
    const std::string config = K4Config();
    int allocations = 0;
    XpaRun full;
    {
      orv_test::RefusedAllocation count(1 << 30);
      full = RunXpa(bed.picture, config, row.negative, row.scanner);
      allocations = count.Seen();
    }
    EXPECT_EQ(full.regions.size(), row.type == 5 ? 1u : bed.truth["regions"].size());
    ASSERT_GT(allocations, 0);
    for (int n = 1; n <= allocations; ++n) {
      SCOPED_TRACE(n);
      orv_test::RefusedAllocation refuse(n);
      const XpaRun run = RunXpa(bed.picture, config, row.negative, row.scanner);
      if (run.wholeBed) {
        EXPECT_EQ(run.regions.size(), 1u);
        continue;
      }
      if (row.strip == 0) {
        ASSERT_EQ(run.regions.size(), full.regions.size());
        continue;
      }
      // Whole strips of the full run, in its order (none found is the
      // whole bed).
      ASSERT_FALSE(run.regions.empty());
      ASSERT_EQ(run.regions.size() % row.strip, 0u) << run.regions.size();
      std::size_t from = 0;
      for (std::size_t i = 0; i < run.regions.size(); ++i) {
        while (from < full.regions.size() && !SameBox(full.regions[from], run.regions[i])) ++from;
        ASSERT_LT(from, full.regions.size()) << i;
        EXPECT_EQ(from % row.strip, i % row.strip) << i;
        ++from;
      }
    }
  }
}

TEST_F(TransparencyTest, SmoothingShiftsItsWindowInsideAndSeesWhatItSmoothed) {
  std::vector<std::uint32_t> v{0, 0, 40, 0, 0};
  orv::finding::cFindRectsInTmaTemplate::smooth_array(v.data(), 5, 4);
  EXPECT_EQ(v, (std::vector<std::uint32_t>{10, 12, 15, 9, 11}));
}

// Vertical stripes of 60 and 160 (content everywhere, all above the
// positive threshold) over columns [left, right) of an image of `ground`.
Image Striped(std::int32_t w, std::int32_t h, std::vector<std::array<std::int32_t, 2>> pieces,
              std::uint8_t ground = 0) {
  Image image(w, h, ground);
  for (const auto& p : pieces) {
    for (std::int32_t x = p[0]; x < p[1]; ++x) image.Fill(x, 0, x + 1, h, x % 2 == 0 ? 60 : 160);
  }
  return image;
}

TEST_F(TransparencyTest, LargeFormatPiecesNeedTheirSizeAndContent) {
  Param(4, 24);
  using orv::finding::cFindRectsInTmaTemplate;
  // Band rows 0-150: a piece of 52 columns (53 with the column that ends
  // it) is under trunc(0.75 x 75) = 56; one of 56 is kept.
  const Image image = Striped(300, 150, {{10, 62}, {100, 156}});
  cFindRectsInTmaTemplate finder;
  finder.SetImage(image.pixels.data(), 300, 150);
  finder.threshold_data(40);
  finder.generate_entropy_map();
  std::vector<std::uint32_t> profile(300, 0);
  for (std::size_t x = 10; x < 62; ++x) profile[x] = 75;
  for (std::size_t x = 100; x < 156; ++x) profile[x] = 75;
  finder.create_final_regions({0, 0, 299, 150}, profile);
  ASSERT_EQ(finder.finalRegions().size(), 1u);
  EXPECT_EQ(finder.finalRegions()[0], (tagRECT{100, 0, 157, 150}));

  // A 2 x 2 in piece needs more than 9 content pixels a square inch
  // inside its 0.2 in margins: 40 isolated bright pixels, not 39.
  for (const int points : {40, 39}) {
    Image dots(150, 150, 0);
    for (int k = 0; k < points; ++k)
      dots.Fill(20 + (k % 20) * 5, 40 + (k / 20) * 5, 21 + (k % 20) * 5, 41 + (k / 20) * 5, 100);
    cFindRectsInTmaTemplate content;
    content.SetImage(dots.pixels.data(), 150, 150);
    content.generate_entropy_map();
    EXPECT_EQ(content.HasContent({0, 0, 150, 150}), points == 40) << points;
  }
}

TEST_F(TransparencyTest, LargeFormatBandsProfilesAndHints) {
  Param(4, 24);
  Param(42, 80);
  using orv::finding::cFindRectsInTmaTemplate;
  // Content under the positive threshold (40): no profile sees it, a hint
  // does.
  Image faint(300, 300, 0);
  for (std::int32_t x = 60; x < 240; ++x) faint.Fill(x, 60, x + 1, 240, x % 2 == 0 ? 0 : 30);
  const struct {
    const char* name;
    std::string records;
    const Image* image;
    std::size_t found;
  } rows[] = {
      {"faint film without a hint: no band", ">M Z907 K4\n", &faint, 0},
      {"faint film with its hint", ">M Z907 K4\n>TLW 3 0.8 0.8 2.4 2.4\n", &faint, 1},
      {"a hint elsewhere: no content", ">M Z907 K4\n>TLW 3 0 0 0.6 0.6\n", &faint, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Configured config(Config(row.records));
    cFindRectsInTmaTemplate finder;
    std::vector<tagRECT> rects;
    std::int32_t count = -1;
    EXPECT_EQ(finder.FindRects(row.image->pixels.data(), 300, 300, count, rects), 0);
    EXPECT_EQ(std::size_t(count), row.found);
    EXPECT_EQ(rects.size(), row.found);
  }
  // A striped sheet: one band, one piece, snapped within itself.
  const Image sheet = Striped(300, 300, {{50, 250}});
  const Configured none(Config(">M Z907 K4\n"));
  cFindRectsInTmaTemplate finder;
  std::vector<tagRECT> rects;
  std::int32_t count = 0;
  finder.FindRects(sheet.pixels.data(), 300, 300, count, rects);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(finder.superRegions().size(), 1u);
  EXPECT_NEAR(rects[0].left, 50, 3);
  EXPECT_NEAR(rects[0].right, 250, 3);
  // A hint reaching past the image is clamped to it.
  {
    const Configured past(Config(">M Z907 K4\n>TLW 3 2 2 3 3\n"));
    cFindRectsInTmaTemplate hinted;
    std::vector<tagRECT> clamped;
    hinted.FindRects(sheet.pixels.data(), 300, 300, count, clamped);
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_LE(clamped[0].right, 300);
    EXPECT_LE(clamped[0].bottom, 300);
  }
  // Another depth finds nothing.
  Param(4, 8);
  cFindRectsInTmaTemplate grey;
  EXPECT_EQ(grey.FindRects(sheet.pixels.data(), 300, 300, count, rects), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(TransparencyTest, TheMostFrequentLevelOfAColumnCountsPast255Rows) {
  Image image(4, 500, 50);
  image.Fill(0, 0, 4, 300, 100);  // 300 rows of 100, 200 of 50
  orv::finding::cFindRectsInTmaTemplate finder;
  finder.SetImage(image.pixels.data(), 4, 500);
  EXPECT_EQ(finder.get_median_for_vert_line(0, 500, 2), 100);
  EXPECT_EQ(finder.get_median_for_vert_line(300, 500, 2), 50);
  image.Fill(0, 0, 4, 200, 70);  // ties: the lowest level
  EXPECT_EQ(finder.get_median_for_vert_line(0, 500, 2), 50);
}

TEST_F(TransparencyTest, TheFrameEdgeTableSpreadsLevels128To200) {
  const auto table = orv::finding::CFindRectsInStripTemplate::FrameEdgeTable();
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[128], 0);
  EXPECT_GT(table[129], 0);
  EXPECT_LT(table[199], 255);
  EXPECT_EQ(table[200], 255);
  EXPECT_EQ(table[255], 255);
}

TEST_F(TransparencyTest, StripWindowsGoThroughTheirOwnZoningAndKeepFramesWithContent) {
  // Two windows (75 dpi): one at the bed's left edge, one inside.
  const Configured config(
      Config(">M Z907 K4\n>TLW 2 0 0.2 1 2\n>TLW 2 1.5 0.2 1 2\n>TLW 3 0 0 1 1\n"));
  Image image(200, 200, 120);
  // Content: the first frame of each window varies, the second is flat.
  for (std::int32_t y = 30; y < 70; ++y) {
    for (std::int32_t x = 0; x < 200; ++x)
      image.Set(x, y, std::uint8_t(90 + (x * 7 + y * 3) % 60), 100, 100);
  }
  GridaneScriptData data;
  data.answers["AnalyzePositiveStrips"] =
      GridaneAnswer{-1,
                    {PhotoRegion(10, 20, 60, 55), PhotoRegion(10, 80, 60, 130),
                     PhotoRegion(10, 20, 60, 55, 0.0, orv::zoning::kPhoto, true)}};
  GridaneScript script(data);
  orv::finding::CFindRectsInStripTemplate finder;
  std::vector<tagRECT> rects;
  std::int32_t count = 0;
  ASSERT_TRUE(finder.FindStrips(image.pixels.data(), 200, 200, count, rects));
  EXPECT_EQ(finder.windows(), (std::vector<tagRECT>{{0, 15, 75, 165}, {112, 15, 187, 165}}));
  // The window widened by 7, only up to the image's edge.
  EXPECT_EQ(GridaneScript::Last()->fIntake.width, 89);
  EXPECT_EQ(GridaneScript::Last()->fIntake.height, 164);
  // Each window's visible frame with content, moved by its widened
  // window's corner; the flat and the hidden ones dropped; positives are
  // not snapped.
  EXPECT_EQ(rects, (std::vector<tagRECT>{{10, 28, 60, 63}, {115, 28, 165, 63}}));
  EXPECT_EQ(count, 2);
}

TEST_F(TransparencyTest, NegativeFrameEdgesMoveOntoTheFilmsJumps) {
  Param(65, 1);
  // Column levels: dark film (100, table 0) from row `from` to row 103,
  // the bright gap (220, table 255) around it; the found top is the
  // frame's first dark row, the bottom one past its last.
  const struct {
    const char* name;
    std::int32_t from;  // the frame's first dark row (0: no gap above)
    tagRECT expected;
  } rows[] = {{"no jump above: the top kept", 0, {10, 20, 90, 104}},
              {"a gap above row 30", 30, {10, 30, 90, 104}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Image image(100, 160, 220);
    image.Fill(0, row.from, 100, 104, 100);
    orv::finding::CFindRectsInStripTemplate finder;
    finder.SetImage(image.pixels.data(), 100, 160);
    std::vector<tagRECT> out;
    finder.SnapEdges({{10, row.from == 0 ? 20 : 25, 90, 110}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], row.expected);
    Param(65, 0);
    out.clear();
    finder.SnapEdges({{10, 20, 90, 110}}, out);
    EXPECT_EQ(out[0], (tagRECT{10, 20, 90, 110}));  // positives unchanged
    Param(65, 1);
  }
}

TEST_F(TransparencyTest, NegativeStripsInTheirTemplateGiveTheirFramesAndGapColours) {
  // At 150 dpi the analysis scale is 1 / 2; at 100 dpi 3 / 4, where the
  // frames' edges in prescan pixels no longer land on whole analysis rows
  // and the gap rows must still start past the frame.
  for (const double dpi : {150.0, 100.0}) {
    SCOPED_TRACE(dpi);
    // Each window's zoning run is scripted with the truth's frames, so the
    // row checks this engine's cuts and gaps alone (the real negative
    // finder's run is the end-to-end row's).
    const orv_scan_images::Bed bed = Xpa(2, {}, dpi);
    GridaneScriptData data;
    data.answers["FindNegatives"] = GridaneAnswer{0, orv_test::TruthStripWindowFrames(bed.truth)};
    GridaneScript script(data);
    const XpaRun run = RunXpa(bed.picture, K4Config(), true);
    EXPECT_EQ(run.templateType, 2);
    ASSERT_EQ(run.regions.size(), 12u);
    for (double iou : IoUs(run, bed.truth, dpi)) EXPECT_GE(iou, 0.85);
    ASSERT_EQ(run.gaps.size(), 5u);
    for (std::size_t s = 0; s < 3; ++s) {
      SCOPED_TRACE(s);
      const orv_scan_images::Truth& colour = bed.truth["strips"].at(s)["gapColour"];
      const orv::finding::InterframeGap& g = run.gaps[s];
      EXPECT_EQ(g.left, run.regions[s * 4].left);
      EXPECT_NEAR(g.red, colour.at(0).number(), 3);
      EXPECT_NEAR(g.green, colour.at(1).number(), 3);
      EXPECT_NEAR(g.blue, colour.at(2).number(), 3);
    }
    EXPECT_EQ(run.gaps[3].left, run.gaps[3].right);
    EXPECT_EQ(run.gaps[4].left, run.gaps[4].right);
  }
}

TEST_F(TransparencyTest, FreeFilmGoesToTheZoningsFindersAndTheirFailureGivesTheBed) {
  // The zoning engine's slide and negative finders (scripted) answer -1:
  // free film then gives the whole bed.
  const struct {
    const char* name;
    std::vector<std::string> flags;
    bool negative;
    const char* call;
  } rows[] = {{"free slides", {}, false, "FindSlides"},
              {"free negative strips", {"negative"}, true, "FindNegatives"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GridaneScriptData data;
    data.answers["FindSlides"] = GridaneAnswer{-1, {}};
    data.answers["FindNegatives"] = GridaneAnswer{-1, {}};
    GridaneScript script(data);
    const XpaRun run = RunXpa(Xpa(0, row.flags).picture, K4Config(), row.negative);
    EXPECT_EQ(run.templateType, 0);
    EXPECT_TRUE(Called(row.call));
    EXPECT_EQ(run.regions.size(), 1u);
    EXPECT_TRUE(run.wholeBed);
  }
}

}  // namespace
