// The framework's call order, its refusals, band geometry and resources.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/calvane/tests/CalvaneTestUtil.h"

using namespace calvane_test;

namespace {

// Owns one halftone handle for a test's scope, so a failed ASSERT that returns early still deletes
// it. Pass it by reference: a copy would delete the same handle twice.
struct Halftone {
  TOrvHalftoneRef h = TOrvHalftoneCreate();
  ~Halftone() { TOrvHalftoneDelete(h); }
};

// The expected count is the number of bits that hold the highest level, levels - 1: 5 levels run
// 0..4 and take 3 planes, 16 run 0..15 and take 4, 17 reach 16 and take 5. With no level or a
// single one there is nothing to encode, so the count is 0.
TEST(CalvaneLevels, PlanesOfLevels) {
  const struct {
    uint16_t levels, planes;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {16, 4}, {17, 5}};
  for (auto c : cases) EXPECT_EQ(LevelsToPlanes(c.levels), c.planes) << c.levels;
}

// Walks one handle through job, page, configuration and rows, trying the wrong calls at each
// stage. The valid calls between them also show that a refusal leaves the state as it was, since
// the sequence still completes.
TEST(CalvaneOrder, CallsOutOfOrderAreRefused) {
  auto dyes = Kcmy();
  TOrvConfig cfg = Config(dyes, 100);
  Halftone t;
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(TOrvHalftoneStartPage(t.h), kTOrvStatusOutOfOrder);
  EXPECT_EQ(TOrvHalftoneConfigure(t.h, &cfg), kTOrvStatusOutOfOrder);
  EXPECT_EQ(TOrvHalftoneEndPage(t.h, nullptr), kTOrvStatusOutOfOrder);
  EXPECT_EQ(TOrvHalftoneEndJob(t.h), kTOrvStatusOutOfOrder);
  ASSERT_EQ(TOrvHalftoneStartJob(t.h), 0);
  EXPECT_EQ(TOrvHalftoneStartJob(t.h), kTOrvStatusOutOfOrder);
  // An open job is not enough for the configuration; it belongs to a page.
  EXPECT_EQ(TOrvHalftoneConfigure(t.h, &cfg), kTOrvStatusOutOfOrder);
  ASSERT_EQ(TOrvHalftoneStartPage(t.h), 0);
  EXPECT_EQ(TOrvHalftoneSkipWhite(t.h, 3, nullptr), kTOrvStatusOutOfOrder);  // not configured
  // The job cannot be closed around an open page; EndPage has to come first.
  EXPECT_EQ(TOrvHalftoneEndJob(t.h), kTOrvStatusOutOfOrder);
  ASSERT_EQ(TOrvHalftoneConfigure(t.h, &cfg), 0);
  EXPECT_EQ(TOrvHalftoneSkipWhite(t.h, 3, nullptr), 0);
  // Once the page has rows, its configuration stays.
  EXPECT_EQ(TOrvHalftoneConfigure(t.h, &cfg), kTOrvStatusOutOfOrder);
  // The repository is refused as well while the page is open. The resource tests below therefore
  // set it between StartJob and StartPage.
  EXPECT_EQ(TOrvHalftoneSetResource(t.h, "/"), kTOrvStatusOutOfOrder);
  ASSERT_EQ(TOrvHalftoneEndPage(t.h, nullptr), 0);
  EXPECT_EQ(TOrvHalftoneEndPage(t.h, nullptr), kTOrvStatusOutOfOrder);
  ASSERT_EQ(TOrvHalftoneEndJob(t.h), 0);
  EXPECT_EQ(TOrvHalftoneStartJob(nullptr), kTOrvStatusNullArgument);
  // This query returns a count and has no status to report, so a null handle reads as zero
  // rasters.
  EXPECT_EQ(TOrvHalftoneGetNumRastersInBuffer(nullptr), 0);
}

// One changed property per row, judged by the status of Configure. Among the resolutions, 300 with
// 1200 vertically passes (a factor of 4) while 600 with 900 does not (1.5); horizontally 600 with
// 900 is accepted. A dye code of -1 marks a placeholder and may have zero levels, though a real
// dye with one level is refused.
TEST(CalvaneConfigure, RefusesWhatItCannotHalftone) {
  const struct {
    const char* what;
    std::vector<TOrvDyeFormat> dyes;
    uint32_t recordSize;
    TOrvStatus status;
  } cases[] = {
      {"normal", Kcmy(), sizeof(TOrvConfig), kTOrvStatusOK},
      {"record size", Kcmy(), sizeof(TOrvConfig) - 4, kTOrvStatusBadRecord},
      {"no dyes", {}, sizeof(TOrvConfig), kTOrvStatusNoDyes},
      {"light cyan",
       {Dye(0, 2, 600, 600), Dye(3, 2, 600, 600)},
       sizeof(TOrvConfig),
       kTOrvStatusBadDye},
      {"light magenta", {Dye(5, 2, 600, 600)}, sizeof(TOrvConfig), kTOrvStatusBadDye},
      {"gray", {Dye(8, 2, 600, 600)}, sizeof(TOrvConfig), kTOrvStatusBadDye},
      {"red", {Dye(13, 2, 600, 600)}, sizeof(TOrvConfig), kTOrvStatusBadDye},
      {"code 15", {Dye(15, 2, 600, 600)}, sizeof(TOrvConfig), kTOrvStatusBadDye},
      {"one level", {Dye(2, 1, 600, 600)}, sizeof(TOrvConfig), kTOrvStatusBadDye},
      {"placeholder",
       {Dye(-1, 0, 600, 600), Dye(2, 2, 600, 600)},
       sizeof(TOrvConfig),
       kTOrvStatusOK},
      {"17 levels", {Dye(2, 17, 600, 600)}, sizeof(TOrvConfig), kTOrvStatusOversized},
      {"16 levels", {Dye(2, 16, 600, 600)}, sizeof(TOrvConfig), kTOrvStatusOK},
      {"zero dpi", {Dye(2, 2, 0, 600)}, sizeof(TOrvConfig), kTOrvStatusBadResolution},
      {"600 and 900",
       {Dye(0, 2, 600, 600), Dye(2, 2, 600, 900)},
       sizeof(TOrvConfig),
       kTOrvStatusBadResolution},
      {"300 and 1200",
       {Dye(0, 2, 300, 300), Dye(2, 2, 1200, 1200)},
       sizeof(TOrvConfig),
       kTOrvStatusOK},
      {"horizontal 600 and 900",
       {Dye(0, 2, 600, 600), Dye(2, 2, 900, 600)},
       sizeof(TOrvConfig),
       kTOrvStatusOK},
  };
  // A new handle with an opened page for each case, so that the status comes from the
  // configuration and not from the call order or an earlier case.
  for (const auto& c : cases) {
    Halftone t;
    TOrvConfig cfg = Config(c.dyes, 100);
    // data() of an empty vector may or may not be null, so the "no dyes" case sets null explicitly
    // to behave alike everywhere.
    cfg.dyeFormats = c.dyes.empty() ? nullptr : c.dyes.data();
    cfg.recordSize = c.recordSize;
    ASSERT_EQ(TOrvHalftoneStartJob(t.h), 0);
    ASSERT_EQ(TOrvHalftoneStartPage(t.h), 0);
    EXPECT_EQ(TOrvHalftoneConfigure(t.h, &cfg), c.status) << c.what;
    // The null argument is reported the same way whether the configuration above was accepted or
    // refused.
    EXPECT_EQ(TOrvHalftoneConfigure(t.h, nullptr), kTOrvStatusNullArgument);
  }
}

// An opened page of the normal dyes, `width` wide.
struct OpenPage : ::testing::Test {
  std::vector<TOrvDyeFormat> dyes = Kcmy();
  Halftone t;
  Image img{64, 8, 0x808080};
  void SetUp() override {
    TOrvConfig cfg = Config(dyes, 64);
    ASSERT_EQ(TOrvHalftoneStartJob(t.h), 0);
    ASSERT_EQ(TOrvHalftoneStartPage(t.h), 0);
    ASSERT_EQ(TOrvHalftoneConfigure(t.h, &cfg), 0);
  }
  // Sends eight grey rasters, inWidth pixels wide at 600 dpi, into an output band of the given
  // geometry and dyes. The page stays open, so a test can call this repeatedly on the same handle.
  TOrvStatus Process(uint32_t width, uint32_t height, const std::vector<TOrvDyeFormat>& outDyes,
                     uint16_t inWidth = 64) {
    // The extra byte keeps the vector non-empty, and data() non-null, even if the calculated size
    // is 0.
    std::vector<uint8_t> buffer(
        TOrvBandCalculateOutputBandSize(outDyes.data(), uint16_t(outDyes.size()), width, height) +
        1);
    TOrvBandRef out = TOrvBandCreateWithBuffer(outDyes.data(), uint16_t(outDyes.size()), width,
                                               height, buffer.data(), 0);
    std::vector<uint8_t> wide(size_t(inWidth) * 8 * 4, 0x80);
    TOrvBandRef rgb = TOrvRGBBandCreateWithBuffer(inWidth, 8, 600, 600, wide.data(), 1);
    TOrvStatus s = TOrvHalftoneProcessBand(t.h, nullptr, rgb, out);
    TOrvBandDelete(rgb);
    TOrvBandDelete(out);
    return s;
  }
};

// The first four calls are refused and the fifth succeeds on the same page, so a refused band must
// not disturb the page's state.
TEST_F(OpenPage, BandsThatDoNotFitAreRefused) {
  EXPECT_EQ(Process(64, 7, dyes), kTOrvStatusOversized);      // 8 rasters into 7
  // 56 pixels make planes of 7 bytes, while the 64 pixel input needs 8.
  EXPECT_EQ(Process(56, 8, dyes), kTOrvStatusOversized);      // rows wider than the planes
  EXPECT_EQ(Process(64, 8, dyes, 65), kTOrvStatusOversized);  // wider than the band width
  // Three levels take two planes a dye, but the page was configured with two levels and so one
  // plane; the output band's layout no longer matches.
  EXPECT_EQ(Process(64, 8, Kcmy(600, 600, 3)), kTOrvStatusBandMismatch);
  EXPECT_EQ(Process(64, 8, dyes), kTOrvStatusOK);
  EXPECT_EQ(TOrvHalftoneProcessBand(t.h, nullptr, nullptr, nullptr), kTOrvStatusNullArgument);
  // The page's rows keep the vertical resolution of its first band.
  std::vector<uint8_t> buffer(TOrvBandCalculateOutputBandSize(dyes.data(), 4, 64, 8));
  TOrvBandRef out = TOrvBandCreateWithBuffer(dyes.data(), 4, 64, 8, buffer.data(), 0);
  // The band accepted above had 600 dpi vertically. This one keeps the horizontal 600 and changes
  // the vertical to 300, so the vertical resolution alone causes the refusal.
  TOrvBandRef other = TOrvRGBBandCreateWithBuffer(64, 2, 600, 300, img.Row(0), 1);
  EXPECT_EQ(TOrvHalftoneProcessBand(t.h, nullptr, other, out), kTOrvStatusBadResolution);
  TOrvBandDelete(other);
  TOrvBandDelete(out);
}

TEST(CalvaneBand, SizeAndCursorContracts) {
  // Normal set: four planes of ceil(100 / 8) bytes a raster.
  auto dyes = Kcmy();
  // ceil(100 / 8) = 13 bytes, times 4 planes and 10 rasters, gives 520 bytes.
  EXPECT_EQ(TOrvBandCalculateOutputBandSize(dyes.data(), 4, 100, 10), 4u * 13 * 10);
  // Colour at 1200 (two rows, two levels), black at 600: width counts at
  // 1200, so black gets half.
  auto best = Kcmy(600, 1200);
  // 200 pixels at 1200 dpi are 25 bytes a row, and three colours with two rows each make 150.
  // Black covers the same width with 100 pixels, 13 bytes. A raster is thus 163 bytes and three of
  // them 489.
  EXPECT_EQ(TOrvBandCalculateOutputBandSize(best.data(), 4, 200, 3), (13u + 3 * 2 * 25) * 3);
  EXPECT_EQ(TOrvBandCalculateOutputBandSize(nullptr, 0, 100, 10), 0u);
  // A height of 70000 exceeds what 16 bits hold. The size function answers 0 for it, and creating
  // such a band further down yields null.
  EXPECT_EQ(TOrvBandCalculateOutputBandSize(dyes.data(), 4, 100, 70000), 0u);

  std::vector<uint8_t> buffer(4 * 13 * 10);
  TOrvBandRef band = TOrvBandCreateWithBuffer(dyes.data(), 4, 100, 10, buffer.data(), 0);
  ASSERT_NE(band, nullptr);
  EXPECT_NE(TOrvBandGetCurrentRaster(band), nullptr);
  EXPECT_EQ(TOrvBandGetBandSize(band), buffer.size());
  // The height counts rasters already written, not the ten the buffer has room for. A new band
  // therefore has a current raster to write to, but height 0, no data and nothing to describe.
  EXPECT_EQ(TOrvBandGetHeight(band), 0);
  EXPECT_EQ(TOrvBandDescribeCurrentRaster(band), nullptr);
  EXPECT_EQ(TOrvBandDoesBandHaveData(band), 0);
  TOrvBandDelete(band);
  // A band of no rasters exists but is not usable.
  TOrvBandRef empty = TOrvBandCreateWithBuffer(dyes.data(), 4, 100, 0, nullptr, 0);
  // With no rasters there is nothing to store, so a null buffer is accepted here. The band still
  // has to be deleted.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(TOrvBandGetCurrentRaster(empty), nullptr);
  EXPECT_EQ(TOrvBandGetBandSize(empty), 0u);
  TOrvBandDelete(empty);
  EXPECT_EQ(TOrvBandCreateWithBuffer(dyes.data(), 4, 100, 70000, buffer.data(), 0), nullptr);
}

// Planes per raster for the dye sets of the H840, walked plane by plane.
TEST(CalvaneBand, PlanesPerRasterForTheH840DyeSets) {
  // A raster's planes are the sum over its dyes of rows times planes per level. "Best, four
  // levels" has 2 for black plus 3 colours * 2 rows * 2 planes = 14. A placeholder still counts as
  // one plane, so the last set gives 1 + 2 + 1 = 4.
  const struct {
    const char* what;
    std::vector<TOrvDyeFormat> dyes;
    uint16_t planes;
  } cases[] = {
      {"black only", {Dye(0, 2, 600, 600)}, 1},
      {"colour only", {Dye(2, 2, 600, 600), Dye(4, 2, 600, 600), Dye(6, 2, 600, 600)}, 3},
      {"normal", Kcmy(), 4},
      {"three levels", Kcmy(600, 600, 3), 8},
      {"best: colour at 1200", Kcmy(600, 1200), 1 + 3 * 2},
      {"best, four levels", Kcmy(600, 1200, 4), 2 + 3 * 2 * 2},
      {"placeholders", {Dye(-1, 2, 600, 600), Dye(2, 2, 600, 1200), Dye(-1, 2, 600, 600)}, 4},
  };
  for (const auto& c : cases) {
    PageRun run;
    run.dyes = c.dyes;
    run.config = Config(c.dyes, 80);
    // The image is 32 pixels wide while the configuration is given 80. The plane sizes checked
    // below follow the image: 4 bytes at 600 dpi and 8 at 1200.
    Image img(32, 6, 0x404040);
    auto rasters = run.Run(img, Bands(6, 4));
    ASSERT_EQ(run.status, 0) << c.what;
    ASSERT_EQ(rasters.size(), 6u) << c.what;
    for (const Raster& r : rasters) {
      // Checked as an ASSERT because the loops below index the planes by this layout.
      ASSERT_EQ(r.size(), c.planes) << c.what;
      // Dye by dye in the set's order, each dye's rows, levels MSB first.
      for (size_t i = 1; i < r.size(); ++i) {
        // Neighbours must ascend by dye, then by row, and within a row step down by exactly one
        // bit. With three levels, bit 1 of a dye is followed by its bit 0.
        const Plane &a = r[i - 1], &b = r[i];
        bool ordered = a.dye < b.dye || (a.dye == b.dye &&
                                         (a.row < b.row || (a.row == b.row && a.bit == b.bit + 1)));
        EXPECT_TRUE(ordered) << c.what << " plane " << i;
      }
      // A placeholder's plane is present but holds no bytes, so plane numbers still line up with
      // the dye set.
      for (const Plane& p : r)
        EXPECT_EQ(p.bytes.size(), c.dyes[p.dye].dyeCode == -1
                                      ? 0u
                                      : (32u * c.dyes[p.dye].horizontalResolution / 600 + 7) / 8)
            << c.what;
    }
  }
}

// A dye at twice the lowest vertical resolution of an input at that
// resolution holds a raster back after an odd row.
TEST(CalvaneBand, IncompleteRastersAreHeldBackUntilEndPage) {
  // Colour has two rows to a raster here, black one. Three input rows at 1200 dpi complete the
  // first raster and half of the second. The loop ends the page once with a band to receive that
  // half raster and once without.
  auto dyes = Kcmy(600, 1200);
  for (bool deliver : {true, false}) {
    Halftone t;
    TOrvConfig cfg = Config(dyes, 64);
    ASSERT_EQ(TOrvHalftoneStartJob(t.h), 0);
    ASSERT_EQ(TOrvHalftoneStartPage(t.h), 0);
    ASSERT_EQ(TOrvHalftoneConfigure(t.h, &cfg), 0);
    std::vector<uint8_t> rows(32 * 3 * 4, 0);  // black, input at 1200 x 1200
    std::vector<uint8_t> buffer(TOrvBandCalculateOutputBandSize(dyes.data(), 4, 64, 3));
    // The band has room for three rasters, so the one held back below waits for its missing row,
    // not for space.
    TOrvBandRef out = TOrvBandCreateWithBuffer(dyes.data(), 4, 64, 3, buffer.data(), 0);
    TOrvBandRef rgb = TOrvRGBBandCreateWithBuffer(32, 3, 1200, 1200, rows.data(), 1);
    ASSERT_EQ(TOrvHalftoneProcessBand(t.h, nullptr, rgb, out), 0);
    EXPECT_EQ(TOrvBandGetHeight(out), 1);
    EXPECT_EQ(TOrvHalftoneGetNumRastersInBuffer(t.h), 1);
    TOrvBandDelete(out);
    TOrvBandDelete(rgb);
    std::vector<uint8_t> tail(TOrvBandCalculateOutputBandSize(dyes.data(), 4, 64, 1));
    TOrvBandRef last = TOrvBandCreateWithBuffer(dyes.data(), 4, 64, 1, tail.data(), 0);
    // Ending the page completes the pending raster into the given band. With a null band the call
    // still succeeds and the raster is dropped.
    ASSERT_EQ(TOrvHalftoneEndPage(t.h, deliver ? last : nullptr), 0);
    EXPECT_EQ(TOrvBandGetHeight(last), deliver ? 1 : 0);
    if (deliver) {
      auto r = Collect(last);
      ASSERT_EQ(r.size(), 1u);
      // Black at 600 came from input row 2; the colour's second row is white.
      EXPECT_EQ(r[0][0].bytes, std::vector<uint8_t>(2, 0xFF));
      // Black input prints with the black dye alone, so both rows of each colour are empty. The 32
      // input pixels take 4 bytes at 1200 dpi, against 2 for black at 600.
      for (const Plane& p : r[0]) {
        if (p.dye != 0) {
          EXPECT_EQ(p.bytes, std::vector<uint8_t>(4, 0x00));
        }
      }
    }
    // Nothing may stay pending after the page ends, even when the raster was not delivered.
    EXPECT_EQ(TOrvHalftoneGetNumRastersInBuffer(t.h), 0);
    TOrvBandDelete(last);
  }
}

// Runs the same page twice and overwrites the caller's curves in one run, after Configure and
// before the band is processed. Equal output means that the halftone no longer reads the caller's
// memory. The comparison also relies on two new handles giving identical dots for identical input.
TEST(CalvaneConfigure, CurvesAreCopied) {
  std::vector<uint16_t> curve(256);
  // A straight ramp to half of full scale: entry 255 is 4095 / 2 = 2047 in integer arithmetic. It
  // lies far from the flat 4095 written later, so reading the overwritten curve would change the
  // dots.
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = uint16_t(i * 4095 / 255 / 2);
  auto run = [&](bool scribble) {
    // Each run works on its own copy, so the overwriting in one cannot reach the other.
    std::vector<uint16_t> copy = curve;
    auto dyes = Kcmy();
    for (auto& d : dyes) {
      d.curveData = copy.data();
      d.curveSize = uint16_t(copy.size());
      d.calibrationValue = 4095;
      d.dropVolume = -2;
    }
    Halftone t;
    TOrvConfig cfg = Config(dyes, 64);
    EXPECT_EQ(TOrvHalftoneStartJob(t.h), 0);
    EXPECT_EQ(TOrvHalftoneStartPage(t.h), 0);
    EXPECT_EQ(TOrvHalftoneConfigure(t.h, &cfg), 0);
    if (scribble) std::fill(copy.begin(), copy.end(), 4095);
    Image img(64, 16, 0x406080);
    std::vector<uint8_t> buffer(TOrvBandCalculateOutputBandSize(dyes.data(), 4, 64, 16));
    TOrvBandRef out = TOrvBandCreateWithBuffer(dyes.data(), 4, 64, 16, buffer.data(), 0);
    TOrvBandRef rgb = TOrvRGBBandCreateWithBuffer(64, 16, 600, 600, img.Row(0), 1);
    EXPECT_EQ(TOrvHalftoneProcessBand(t.h, nullptr, rgb, out), 0);
    auto r = Collect(out);
    TOrvBandDelete(out);
    TOrvBandDelete(rgb);
    return r;
  };
  EXPECT_EQ(run(false), run(true));
}

// A private folder for resource files.
struct ResourceFolder : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/calvane_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Opening the stream truncates the file, so a later Write replaces the earlier list. The
  // temporary stream closes at the end of the statement, which puts the text on disk before the
  // next Load.
  void Write(const std::string& text) { std::ofstream(dir / "Calvane.plist") << text; }
  static std::string Plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
           "</plist>\n";
  }
  // Opens the job but no page, the stage at which a repository may be set. It returns the status
  // instead of checking it, because some tests expect the load to fail.
  TOrvStatus Load(Halftone& t) {
    EXPECT_EQ(TOrvHalftoneStartJob(t.h), 0);
    return TOrvHalftoneSetResource(t.h, dir.c_str());
  }
  // Total ink (all four dyes) of a blue patch (200 %) on the media.
  double TotalInk(Halftone& t, uint32_t media) {
    auto dyes = Kcmy();
    TOrvConfig cfg = Config(dyes, 64);
    cfg.mediaType = media;
    // Each measurement opens and ends its own page within the job that Load started, so one handle
    // can be measured for several media in turn.
    EXPECT_EQ(TOrvHalftoneStartPage(t.h), 0);
    EXPECT_EQ(TOrvHalftoneConfigure(t.h, &cfg), 0);
    Image img(64, 64, 0x000000);
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) img.Set(x, y, 0x0000FF);
    std::vector<uint8_t> buffer(TOrvBandCalculateOutputBandSize(dyes.data(), 4, 64, 64));
    TOrvBandRef out = TOrvBandCreateWithBuffer(dyes.data(), 4, 64, 64, buffer.data(), 0);
    TOrvBandRef rgb = TOrvRGBBandCreateWithBuffer(64, 64, 600, 600, img.Row(0), 1);
    EXPECT_EQ(TOrvHalftoneProcessBand(t.h, nullptr, rgb, out), 0);
    auto r = Collect(out);
    TOrvBandDelete(out);
    TOrvBandDelete(rgb);
    EXPECT_EQ(TOrvHalftoneEndPage(t.h, nullptr), 0);
    // Adds the four dyes' coverages as fractions, so a limit of 180 % shows up as about 1.80.
    // Solid blue asks for two full inks, 2.00, which makes any limit below 200 visible.
    double sum = 0;
    for (uint16_t d = 0; d < 4; ++d) sum += Coverage(r, d, 2, 64);
    return sum;
  }
};

TEST_F(ResourceFolder, InkLimitsComeFromTheRepositoryOrTheBuiltInTable) {
  Halftone builtIn;
  ASSERT_EQ(Load(builtIn), 0);  // a folder without the file
  // Built in: plain paper 180 %, transparency 150 %, unknown media 200 %.
  EXPECT_NEAR(TotalInk(builtIn, 0), 1.80, 0.03);
  EXPECT_NEAR(TotalInk(builtIn, 3), 1.50, 0.03);
  EXPECT_NEAR(TotalInk(builtIn, 99), 2.00, 0.03);

  // The file lowers the default to 150 and gives media 3 a limit of 120. Media 99 is in neither
  // table and follows the new default, while media 0 keeps 180 because a per-media entry, even a
  // built-in one, goes before the default.
  Write(
      Plist("<dict><key>DefaultInkLimit</key><integer>150</integer><key>InkLimits</key>"
            "<dict><key>3</key><integer>120</integer></dict></dict>"));
  Halftone file;
  ASSERT_EQ(Load(file), 0);
  EXPECT_NEAR(TotalInk(file, 3), 1.20, 0.03);
  EXPECT_NEAR(TotalInk(file, 0), 1.80, 0.03);  // built-in entry kept
  EXPECT_NEAR(TotalInk(file, 99), 1.50, 0.03);
}

TEST_F(ResourceFolder, UnreadableRepositoriesFail) {
  // The first text is no property list at all. The others parse but break one rule each: the wrong
  // outer type, 50 below the lower bound of 100, a string for a number, an array for the limits, a
  // key that is not a number, and 401 just above the upper bound.
  const char* bad[] = {
      "not a list",
      "<array/>",
      "<dict><key>DefaultInkLimit</key><integer>50</integer></dict>",
      "<dict><key>DefaultInkLimit</key><string>200</string></dict>",
      "<dict><key>InkLimits</key><array/></dict>",
      "<dict><key>InkLimits</key><dict><key>plain</key><integer>200</integer></dict></dict>",
      "<dict><key>InkLimits</key><dict><key>3</key><integer>401</integer></dict></dict>",
  };
  for (const char* body : bad) {
    // The first text is written bare, since wrapping it in the plist element would test something
    // else. The comparison goes through std::string because comparing the two literals would
    // compare addresses.
    Write(std::string(body) == "not a list" ? body : Plist(body));
    // Load starts a job, which a handle with an open job refuses, so each text gets a new one.
    Halftone t;
    EXPECT_EQ(Load(t), kTOrvStatusBadResource) << body;
  }
  Halftone missing;
  EXPECT_EQ(TOrvHalftoneStartJob(missing.h), 0);
  // A missing folder is an error, unlike an existing folder without the file, which the previous
  // test loads successfully.
  EXPECT_EQ(TOrvHalftoneSetResource(missing.h, (dir / "absent").c_str()), kTOrvStatusBadResource);
  EXPECT_EQ(TOrvHalftoneSetResource(missing.h, nullptr), kTOrvStatusNullArgument);
}

}  // namespace
