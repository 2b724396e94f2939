// The photo stage end to end: generated beds (16-bit, written at the
// scan's resolution, so a scan pixel is a bed pixel) scanned with deep
// pixels on the neutral road, previewed, then analysed as the interface's
// automatic buttons ask (an analysis pass over the preview), then saved:
// an exposure bed over the whole flatbed (nothing white beside the photo)
// and a negative wedge as the adapter's image; solids through the
// reflective analysis's brightness and contrast.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/scan-e2e/EngineScan.h"
#include "tests/scan-e2e/tests/PhotoPosted.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

using orv_scan_images::Bed;
using orv_scan_images::Quad;
using scan_e2e::EngineScan;
using scan_e2e::Le32;
using scan_e2e::Posted;
using scan_e2e::ReadPosted;

// The analysis off or on, and the controls at their middle: what the
// photo stage adds to the neutral road.
struct Automatics {
  bool exposure = false;
  bool colour = false;
};

void PhotoRoad(CKivra* engine, const Automatics& automatics) {
  scan_e2e::NeutralRoad(engine);
  engine->put_AutoExposureEnabled(automatics.exposure ? 1 : 0);
  engine->put_AutoColorEnabled(automatics.colour ? 1 : 0);
  engine->put_Highlight(0);
  engine->put_Shadow(0);
  engine->put_MidtoneGamma(0);
  engine->put_MidtoneHueX(0);
  engine->put_MidtoneHueY(0);
}

// A 16-bit colour final and the bed rectangle it covers (1/300 inch).
struct Final {
  std::int32_t width = 0, rows = 0;
  std::vector<int> samples;  // red, green, blue
  tagRECT bed{};
  int dpi = 0;
  int at(int x, int y, int c) const {
    return samples[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(c)];
  }
  // The channel means over the middle half of a bed box.
  std::array<double, 3> Mean(const Quad& q) const {
    const double s = dpi / 300.0;
    const double x0 = (q[0].x - bed.left) * s, x1 = (q[2].x - bed.left) * s;
    const double y0 = (q[0].y - bed.top) * s, y1 = (q[2].y - bed.top) * s;
    const double w = x1 - x0, h = y1 - y0;
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = int(y0 + h / 4); y < int(y1 - h / 4); ++y) {
      for (int x = int(x0 + w / 4); x < int(x1 - w / 4); ++x, ++n) {
        for (int c = 0; c < 3; ++c) sum[std::size_t(c)] += at(x, y, c);
      }
    }
    for (double& v : sum) v /= std::max(n, 1);
    return sum;
  }
};

Final ReadFinal(const std::string& path = EngineScan::RawFilePath()) {
  const std::vector<std::uint8_t> raw = orv_test::ReadFile<std::vector<std::uint8_t>>(path);
  Final final;
  if (raw.size() < 20 || raw[6] != 16) return final;
  final.width = Le32(raw.data() + 12);
  final.rows = Le32(raw.data() + 16);
  const std::size_t count = std::size_t(final.width) * std::size_t(final.rows) * 3;
  if (raw.size() < 20 + count * 2) return Final{};
  for (std::size_t i = 0; i < count; ++i) {
    final.samples.push_back(int(raw[20 + 2 * i]) | int(raw[21 + 2 * i]) << 8);
  }
  return final;
}

enum class Media { kFlatbed, kSlide, kNegative };

struct Scan {
  const char* kind;
  std::map<std::string, std::string> values;  // the bed's options
  Media media = Media::kFlatbed;
  int dpi = 50;
  tagRECT select{0, 0, 2550, 3508};  // 1/300 inch; flatbed: the whole bed
  Automatics automatics;
  // The model the device reports, naming its profile: "ScanSim" the
  // neutral road, "ScanSimNext" the same with the enhanced defaults'
  // second-generation pipeline (20663: the film-response negative stage).
  std::string model = "ScanSim";
};

// The bed of `scan` written at its resolution (the flatbed's covering the
// whole bed) as the simulator's picture or the adapter's, with the model
// the device reports.
Bed WriteBed(EngineScan& engine, const Scan& scan) {
  orv_scan_images::BedOptions o;
  o.resolution = scan.dpi;
  o.depth = 16;
  if (scan.media == Media::kFlatbed) {
    o.width = orv_scan_images::kBedWidth / 300;
    o.height = orv_scan_images::kBedHeight / 300;
  }
  for (const auto& [key, value] : scan.values) o.values.emplace(key, value);
  Bed bed = orv_scan_images::MakeBed(scan.kind, o);
  orv_scan_images::WriteBed(bed, engine.PathOf("bed.png"), o);
  const std::string image =
      "<key>image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>bed.png</string></dict>";
  const std::string model =
      "<key>device-info</key><dict><key>model</key><string>" + scan.model + "</string></dict>";
  if (scan.media == Media::kFlatbed) {
    engine.Script(image + model);
  } else {
    engine.Script(model, "", "<key>adapter</key><dict><key>adapter-" + image.substr(5) + "</dict>");
  }
  return bed;
}

// The bed of `scan` scanned through the engine: the final of the selection
// after a preview and the analysis asked.
Final ScanBed(const Scan& scan, Bed* made = nullptr) {
  EngineScan engine(ORV_SIM_ROOT);
  const Bed bed = WriteBed(engine, scan);
  if (made != nullptr) *made = bed;
  Final final;
  if (engine.Start() == nullptr) return final;
  CKivra* e = engine.engine;
  if (scan.media != Media::kFlatbed) {
    // The media restart the image model, which takes them up at its ticks.
    e->put_XPAScanEnabled(1);
    if (scan.media == Media::kNegative) e->put_PhotoNegativeEnabled(1);
    engine.WhileBusy();
  }
  e->put_DeepPixelEnabled(1);
  e->put_ImageType(scan_e2e::kColour);
  e->put_FinalResolution(scan.dpi);
  e->put_ScannerSelectionRect(scan.select);
  PhotoRoad(e, scan.automatics);
  // The preview takes up the photo's settings when it is asked; its pass
  // runs at the next ticks.
  e->Preview();
  PhotoRoad(e, scan.automatics);
  engine.WhileBusy();
  // The selection again (the adapter's preview leaves its own), then the
  // interface's automatic buttons: an analysis pass over the preview,
  // whose results the photo's analysis posts and its curves carry.
  e->put_ScannerSelectionRect(scan.select);
  PhotoRoad(e, scan.automatics);
  engine.WhileBusy();
  if (scan.automatics.exposure) e->AutoExpose();
  if (scan.automatics.colour) e->AutoColor();
  engine.WhileBusy();
  if (engine.Save(20, engine.PathOf("unused.raw")) != S_OK) return final;
  final = ReadFinal();
  final.bed = scan.select;
  final.dpi = scan.dpi;
  return final;
}

// The level below which `percent` of the samples lie.
int Level(const Final& f, double percent) {
  std::vector<int> sorted = f.samples;
  const std::size_t rank = std::size_t(double(sorted.size()) * percent / 100);
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(rank), sorted.end());
  return sorted[rank];
}

// The three grey patches' channel means.
std::vector<std::array<double, 3>> Patches(const Final& f, const Bed& bed) {
  std::vector<std::array<double, 3>> means;
  const auto& patches = bed.truth["patches"];
  for (std::size_t i = 0; i < patches.size(); ++i) {
    means.push_back(f.Mean(patches.at(i)["corners"].corners()));
  }
  return means;
}

// An under-exposed photo (its brightest 0.5 % at 45000): the automatic
// exposure lifts the final's 99.5 % level to 60000 and more; without it the
// final keeps the bed's levels.
TEST(PhotoEndToEnd, AutomaticExposureLiftsAnUnderExposedPhoto) {
  Scan scan{"exposure", {{"level", "45000"}}, Media::kFlatbed, 50, {0, 0, 2550, 3508}, {}};
  const Final plain = ScanBed(scan);
  ASSERT_GT(plain.width, 0);
  EXPECT_NEAR(Level(plain, 99.5), 45000, 1500);
  scan.automatics = {true, false};
  const Final lifted = ScanBed(scan);
  ASSERT_GT(lifted.width, 0);
  EXPECT_GE(Level(lifted, 99.5), 60000);
}

// The mean of each channel over the whole final, over green's.
std::array<double, 2> MeanChromaticity(const Final& f) {
  double sum[3] = {0, 0, 0};
  for (std::size_t i = 0; i < f.samples.size(); ++i) sum[i % 3] += f.samples[i];
  return {sum[0] / sum[1], sum[2] / sum[1]};
}

// A photo with a red cast (x 1.2): the automatic colour's grey world makes
// the final grey on average (red and blue over green within 1 +- 0.03);
// the automatic exposure alone leaves blue 10 % short. The scene is not
// grey on average (a coloured gradient, a yellow disc), so its grey
// patches keep some of the cast: R/G within 1 +- 0.1 (the analysis puts
// a third of the grey world's hue into the midtones).
TEST(PhotoEndToEnd, AutomaticColourMakesARedCastPhotoGreyOnAverage) {
  Scan scan{"exposure",         {{"level", "50000"}, {"cast", "1.2,1,1"}},
            Media::kFlatbed,    50,
            {0, 0, 2550, 3508}, {}};
  Bed bed;
  const Final cast = ScanBed(scan, &bed);
  ASSERT_GT(cast.width, 0);
  for (const auto& p : Patches(cast, bed)) EXPECT_NEAR(p[0] / p[1], 1.2, 0.02);
  scan.automatics = {true, false};
  const Final exposed = ScanBed(scan, &bed);
  ASSERT_GT(exposed.width, 0);
  EXPECT_LT(MeanChromaticity(exposed)[1], 0.95);
  scan.automatics = {true, true};
  const Final neutral = ScanBed(scan, &bed);
  ASSERT_GT(neutral.width, 0);
  const std::array<double, 2> mean = MeanChromaticity(neutral);
  EXPECT_NEAR(mean[0], 1.0, 0.03);
  EXPECT_NEAR(mean[1], 1.0, 0.03);
  for (const auto& p : Patches(neutral, bed)) EXPECT_NEAR(p[0] / p[1], 1.0, 0.1);
}

// A slide with a blue cast (x 1.2) through the adapter, the selection
// inside it, against the same slide without the cast. The slide's analysis
// takes the white points from the slide's brightest 0.05 % and moves them
// by half the white hue; the surround mapping then lines each pixel's
// channels up on them. So about three quarters of the cast go: each grey
// patch's B/G lies 1.02 to 1.07 times the uncast slide's (without the
// analysis's white hue the mapping alone leaves 1.09 and more; the whole
// hue would leave 1.00 or less), its R/G within 0.02 of the uncast one.
TEST(PhotoEndToEnd, TheSlideAnalysisTakesOutHalfTheWhiteHueOfACast) {
  auto slide = [](const char* cast, const Automatics& automatics, Bed* bed) {
    return ScanBed({"slide",
                    {{"level", "50000"}, {"cast", cast}},
                    Media::kSlide,
                    100,
                    tagRECT{100, 170, 500, 430},
                    automatics},
                   bed);
  };
  Bed bed;
  const Final plain = slide("1,1,1.2", {}, &bed);
  ASSERT_GT(plain.width, 0);
  for (const auto& p : Patches(plain, bed)) EXPECT_NEAR(p[2] / p[1], 1.2, 0.01);
  const Final cast = slide("1,1,1.2", {true, true}, &bed);
  const Final uncast = slide("1,1,1", {true, true}, &bed);
  ASSERT_GT(cast.width, 0);
  ASSERT_GT(uncast.width, 0);
  const auto castPatches = Patches(cast, bed), uncastPatches = Patches(uncast, bed);
  ASSERT_EQ(castPatches.size(), 3u);
  for (std::size_t i = 0; i < castPatches.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = castPatches[i];
    const auto& u = uncastPatches[i];
    const double blue = (c[2] / c[1]) / (u[2] / u[1]);
    EXPECT_GE(blue, 1.02);
    EXPECT_LE(blue, 1.07);
    EXPECT_NEAR(c[0] / c[1], u[0] / u[1], 0.02);
  }
}

// The negative wedge's final, checked as the rows below tell.
void WedgeComesOutPositive(const Final& f, const Bed& bed) {
  ASSERT_GT(f.width, 0);
  const auto& steps = bed.truth["steps"];
  ASSERT_EQ(steps.size(), 11u);
  std::array<double, 3> last{};
  double lastFilm = -1;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    const std::array<double, 3> m = f.Mean(steps.at(k)["corners"].corners());
    const double film = steps.at(k)["filmDensity"].at(1).number();
    EXPECT_NEAR(m[0] / m[1], 1.0, 0.08);
    EXPECT_NEAR(m[2] / m[1], 1.0, 0.08);
    if (k > 0) {
      if (film < lastFilm - 1e-9) {
        for (int c = 0; c < 3; ++c) EXPECT_LT(m[std::size_t(c)], last[std::size_t(c)]) << c;
      } else {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[std::size_t(c)], last[std::size_t(c)], 1) << c;
      }
    }
    last = m;
    lastFilm = film;
  }
  // The densest film (step 0) is the brightest of the positive.
  EXPECT_GT(f.Mean(steps.at(0)["corners"].corners())[1], 50000);
}

// A colour negative's wedge through the adapter, on both negative stages
// (20663 clear: the colour negative analysis; set: the film-response one
// behind the negative renderer): the final is a positive, the steps that
// let more light onto the film brighter, strictly where their film
// densities differ (the thinnest steps all lie at the film base), and
// neutral within 0.08.
TEST(PhotoEndToEnd, ANegativeWedgeComesOutPositiveAndNeutral) {
  for (const char* model : {"ScanSim", "ScanSimNext"}) {
    SCOPED_TRACE(model);
    Scan scan{"wedge", {}, Media::kNegative, 100, tagRECT{64, 60, 536, 390}, {true, true}, model};
    Bed bed;
    const Final f = ScanBed(scan, &bed);
    WedgeComesOutPositive(f, bed);
  }
}

// The same wedge through orv-scan's preview with both automatics on, on
// both negative stages: the tool puts its selection back after the
// adapter's preview, so the analysis that follows reads the wedge, not the
// clear film around it, and the final comes out positive and neutral.
TEST(PhotoEndToEnd, OrvScanPreviewCorrectsANegativeWedge) {
  for (const char* model : {"ScanSim", "ScanSimNext"}) {
    SCOPED_TRACE(model);
    const Scan scan{"wedge", {}, Media::kNegative, 100, tagRECT{64, 60, 536, 390}, {}, model};
    EngineScan engine(ORV_SIM_ROOT);  // the installation, the script and folders; no engine here
    orv_test::EnvironmentScope env;
    env.Set("HOME", engine.Folder().MakeFolder("home"));
    const Bed bed = WriteBed(engine, scan);
    const std::string out = engine.PathOf("final.raw");
    const converter_test::ChildRun run = converter_test::RunProgram({ORV_SCAN_TOOL,
                                                                     "--xpa",
                                                                     "--negative",
                                                                     "--deep-pixel",
                                                                     "--preview",
                                                                     "--select",
                                                                     "64,60,536,390",
                                                                     "--resolution",
                                                                     "100",
                                                                     "--type",
                                                                     "0",
                                                                     "--gamma",
                                                                     "1",
                                                                     "--noise-reduction",
                                                                     "0",
                                                                     "--sharpen",
                                                                     "0",
                                                                     "--auto-exposure",
                                                                     "1",
                                                                     "--auto-color",
                                                                     "1",
                                                                     "--save",
                                                                     out});
    ASSERT_EQ(run.status, 0) << run.err;
    Final f = ReadFinal(out);
    f.bed = scan.select;
    // The adapter's own percent scale (the tool keeps it) enlarges the
    // final: its pixels per inch are read from its width.
    f.dpi = f.width * 300 / (scan.select.right - scan.select.left);
    WedgeComesOutPositive(f, bed);
  }
}

// The simulator's script for a solid of the 16-bit level.
std::string SolidScript(int level) {
  std::string values;
  for (int k = 0; k < 3; ++k) values += "<integer>" + std::to_string(level) + "</integer>";
  return "<key>image</key><dict><key>kind</key><string>solid</string><key>color</key><array>" +
         values + "</array></dict>";
}

// The reflective analysis's brightness and contrast on the photo road:
// brightness 128 takes a solid 16384 to full white, contrast -127 lifts a
// solid black to 4369 (+- 1), every sample of the final.
TEST(PhotoEndToEnd, BrightnessAndContrastMoveTheWhiteAndBlackLevels) {
  struct Row {
    const char* name;
    int solid;
    int brightness, contrast;
    int want;
  };
  const Row rows[] = {
      {"the road alone: the solid itself", 16384, 0, 0, 16384},
      {"brightness 128", 16384, 128, 0, 65535},
      {"contrast -127", 0, 0, -127, 4369},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineScan scan(ORV_SIM_ROOT);
    scan.Script(SolidScript(row.solid));
    ASSERT_NE(scan.Start(), nullptr);
    scan.engine->put_DeepPixelEnabled(1);
    scan.engine->put_ImageType(scan_e2e::kColour);
    scan.engine->put_FinalResolution(100);
    scan.engine->put_ScannerSelectionRect(tagRECT{300, 300, 600, 600});
    PhotoRoad(scan.engine, {});
    // Brightness 0 is the default highlight's white level, not the road's:
    // only a row's own control is put.
    if (row.brightness != 0) scan.engine->put_Brightness(row.brightness);
    if (row.contrast != 0) scan.engine->put_Contrast(row.contrast);
    ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
    const Final f = ReadFinal();
    ASSERT_FALSE(f.samples.empty());
    const auto [lo, hi] = std::minmax_element(f.samples.begin(), f.samples.end());
    EXPECT_NEAR(*lo, row.want, 1);
    EXPECT_NEAR(*hi, row.want, 1);
  }
}

// The red-cast exposure bed over the whole flatbed with multi-photo on and
// both automatics, previewed once.
class MultiPhoto {
 public:
  MultiPhoto() {
    orv_scan_images::BedOptions o;
    o.resolution = 50;
    o.depth = 16;
    o.width = orv_scan_images::kBedWidth / 300;
    o.height = orv_scan_images::kBedHeight / 300;
    o.values = {{"level", "45000"}, {"cast", "1.2,1,1"}};
    orv_scan_images::WriteBed(orv_scan_images::MakeBed("exposure", o), fScan.PathOf("bed.png"), o);
    fScan.Script(
        "<key>image</key><dict><key>kind</key><string>file</string>"
        "<key>path</key><string>bed.png</string></dict>");
    e = fScan.Start();
    if (e == nullptr) return;
    e->put_DeepPixelEnabled(1);
    e->put_ImageType(scan_e2e::kColour);
    e->put_FinalResolution(50);
    e->put_MultiPhotoEnabled(1);
    PhotoRoad(e, {true, true});
    fScan.Preview();
  }

  // The interface's automatic buttons: the analysis pass over the preview.
  Posted Analyse() {
    e->AutoExpose();
    e->AutoColor();
    fScan.WhileBusy();
    return ReadPosted(e);
  }
  // `run` cancelled from its first progress callback.
  void Cancelled(const std::function<void()>& run) {
    bool cancelled = false;
    fScan.sink.onImage = [&](std::int32_t type) {
      if (type != 10 || cancelled) return;
      cancelled = true;
      fScan.sink.imageAnswers[10] = 1;
    };
    run();
    fScan.sink.onImage = nullptr;
    fScan.sink.imageAnswers.clear();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(fScan.LastError(), 1);
    std::int8_t busy = 1;
    e->get_IsBusy(&busy);
    EXPECT_EQ(busy, 0);
  }

  EngineScan fScan{ORV_SIM_ROOT};
  CKivra* e = nullptr;
};

// Two photos added on the previewed bed (the top left and the bottom
// right quarter): each is analysed as the current photo, and each keeps
// its own analysis when the other is made current and back.
TEST(PhotoEndToEnd, EachPhotoOfAMultiPhotoBedKeepsItsOwnAnalysis) {
  MultiPhoto bed;
  ASSERT_NE(bed.e, nullptr);
  tagRECT draw{};
  bed.e->get_DrawRect(&draw);
  const std::int32_t w = draw.right - draw.left, h = draw.bottom - draw.top;
  ASSERT_GT(w, 0);
  bed.e->DeleteAllPhotos();
  bed.e->AddPhoto(tagRECT{draw.left, draw.top, draw.left + w / 2, draw.top + h / 2});
  bed.e->AddPhoto(tagRECT{draw.left + w / 2, draw.top + h / 2, draw.right, draw.bottom});
  bed.fScan.WhileBusy();
  std::int32_t photos = 0;
  bed.e->get_NumberOfPhotos(&photos);
  ASSERT_EQ(photos, 2);
  std::vector<Posted> own;
  for (std::int32_t i = 0; i < 2; ++i) {
    bed.e->put_CurrentPhoto(i);
    bed.fScan.WhileBusy();
    own.push_back(bed.Analyse());
  }
  EXPECT_NE(own[0], own[1]);
  for (std::int32_t i : {0, 1, 0}) {
    SCOPED_TRACE(i);
    bed.e->put_CurrentPhoto(i);
    bed.fScan.WhileBusy();
    EXPECT_EQ(ReadPosted(bed.e), own[std::size_t(i)]);
  }
}

// A multi-photo bed's analysis cancelled from its first progress callback
// posts nothing (the preview's values stay); a preview cancelled so ends
// without a crash, its start's reset alone posted (the values a preview
// gives before any analysis). Nothing of the cancelled pass is left: the
// next complete analysis posts what the first did, straight after the
// cancelled analysis pass (its cancel holds back no later analysis) and
// after a new preview once the preview was the one cancelled.
TEST(PhotoEndToEnd, ACancelledMultiPhotoPassPostsNothingOfItsAnalysis) {
  MultiPhoto bed;
  ASSERT_NE(bed.e, nullptr);
  const Posted previewed = ReadPosted(bed.e);
  const Posted analysed = bed.Analyse();
  ASSERT_NE(analysed, previewed);
  struct Row {
    const char* name;
    bool preview;  // else the analysis pass
  };
  for (const Row& row : {Row{"the preview", true}, Row{"the analysis pass", false}}) {
    SCOPED_TRACE(row.name);
    bed.fScan.Preview();
    EXPECT_EQ(ReadPosted(bed.e), previewed);
    bed.Cancelled([&] {
      if (row.preview) {
        bed.e->Preview();
      } else {
        bed.e->AutoExpose();
        bed.e->AutoColor();
      }
      bed.fScan.WhileBusy();
    });
    EXPECT_EQ(ReadPosted(bed.e), previewed);
    if (row.preview) bed.fScan.Preview();
    EXPECT_EQ(bed.Analyse(), analysed);
  }
}

}  // namespace
