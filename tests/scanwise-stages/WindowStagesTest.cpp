// The window's adjustment controls on the simulated scanner: Scanwise
// offscreen with the real engine, its controls driven by a script, each
// final's pixels against the same scan with the control off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "scanner/zoning/Gridane.h"
#include "tests/scanwise-stages/StageBeds.h"
#include "tests/scanwise-stages/StageRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

using scanwise_stages::Device;
using scanwise_stages::FileImage;
using scanwise_stages::Scan;
using scanwise_stages::ScanWith;

namespace si = orv_scan_images;

// The preview of the glass, then the final's controls.
const std::string kGlassPreview = "choose 100\nwait ScanEndedNotification 60\n";

// A generated bed written into `folder` (16-bit unless `depth`): its path.
std::string WriteBed(orv_test::TempFolder& folder, const char* kind, const std::string& name,
                     double dpi, double width, double height,
                     const std::multimap<std::string, std::string>& values, si::Bed* made = nullptr,
                     int depth = 16) {
  si::BedOptions o;
  o.resolution = dpi;
  o.depth = depth;
  o.width = width;
  o.height = height;
  o.values = values;
  si::Bed bed = si::MakeBed(kind, o);
  const std::string path = folder.PathOf(name);
  si::WriteBed(bed, path, o);
  if (made) *made = std::move(bed);
  return path;
}

// Adaptive lighting on halves of 5 % and 60 %, switched on before the
// preview (its mask is made from the preview) and its level typed after
// it: the dark half lifted, more at a higher level, the bright half kept
// near its level.
TEST(WindowStages, AdaptiveLightingLiftsTheShadowsByItsLevel) {
  ORV_NEEDS_STAGE("Tretinex");
  orv_test::TempFolder folder("orv-stages-retinex");
  Device device;
  device.image = FileImage(WriteBed(folder, "target", "halves.png", 100, 2, 1,
                                    {{"field", "halves"}, {"levels", "3277,39321"}}));
  const std::string on = "click mAdaptiveLightingButton\n" + kGlassPreview;
  const struct {
    const char* name;
    std::string steps;
  } rows[] = {
      {"off", kGlassPreview},
      {"level 5", on + "set mAdaptiveLightingEdit 5\n"},
      {"level 40", on + "set mAdaptiveLightingEdit 40\n"},
      {"level 100", on + "set mAdaptiveLightingEdit 100\n"},
  };
  std::vector<double> dark, bright;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Scan scan = ScanWith(device, row.steps, 100);
    ASSERT_EQ(scan.final.error, "");
    // Each half's middle, 0.2 in from its edges and the step.
    dark.push_back(scan.Mean(60, 60, 240, 240));
    bright.push_back(scan.Mean(360, 60, 540, 240));
    ASSERT_GT(dark.back(), 0) << scan.result.out;
  }
  for (std::size_t i = 1; i < dark.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_GT(dark[i], dark[i - 1]) << "the dark half lifted more than at " << rows[i - 1].name;
    EXPECT_NEAR(bright[i], bright[0], bright[0] * 0.05);
  }
  EXPECT_GT(dark.back(), dark.front() * 1.5) << dark.front() << " → " << dark.back();
}

// The energy of a final's luminance at `cycles` per pixel along its rows
// and its columns, over its middle, as a share of its mean level.
double ScreenEnergy(const Scan& scan, double cycles) {
  const auto& f = scan.final;
  const std::uint32_t x0 = f.width / 4, x1 = f.width * 3 / 4;
  const std::uint32_t y0 = f.height / 4, y1 = f.height * 3 / 4;
  double energy = 0, mean = 0;
  std::size_t lines = 0, n = 0;
  auto level = [&](std::uint32_t x, std::uint32_t y) {
    double s = 0;
    for (std::uint32_t c = 0; c < f.channels; ++c) s += scan.At(x, y, c);
    return s / f.channels;
  };
  for (int along = 0; along < 2; ++along) {
    const std::uint32_t outer0 = along ? x0 : y0, outer1 = along ? x1 : y1;
    const std::uint32_t inner0 = along ? y0 : x0, inner1 = along ? y1 : x1;
    for (std::uint32_t o = outer0; o < outer1; ++o) {
      std::complex<double> sum = 0;
      for (std::uint32_t i = inner0; i < inner1; ++i) {
        const double v = along ? level(o, i) : level(i, o);
        mean += v;
        ++n;
        sum += v * std::polar(1.0, -2 * std::numbers::pi * cycles * double(i - inner0));
      }
      energy += std::abs(sum) / double(inner1 - inner0);
      ++lines;
    }
  }
  return (energy / double(lines)) / (mean / double(n));
}

// A halftone screen of 100 lines an inch (a 1200 dpi bed, dots 12 pixels
// apart) through optics that alias (the simulator samples each scan
// pixel's centre): scanned plain at 300 dpi its dots come every 3 final
// pixels; descreened (the item, then a new preview: the engine clears the
// selection when the item changes) the energy at that frequency falls by
// more than a fifth (the driver oversamples to the bed's pixels, the
// stage blurs them; without the blur it stays).
TEST(WindowStages, DescreeningTakesTheScreensFrequencyOut) {
  ORV_NEEDS_STAGE("Tdescreen");
  orv_test::TempFolder folder("orv-stages-descreen");
  const std::string bed = folder.PathOf("halftone.png");
  ASSERT_TRUE(si::WritePng(bed, scanwise_stages::HalftoneBed(1, 1200, 12)));
  Device device;
  device.image = "<dict><key>kind</key><string>file</string><key>path</key><string>" + bed +
                 "</string><key>point-sampled</key><true/></dict>";
  const Scan plain = ScanWith(device, kGlassPreview, 300);
  const Scan descreened = ScanWith(device, kGlassPreview + "choose 304\n" + kGlassPreview, 300);
  ASSERT_EQ(plain.final.error, "");
  ASSERT_EQ(descreened.final.error, "");
  ASSERT_EQ(plain.dpi, 300);
  ASSERT_EQ(descreened.dpi, 300);
  const double before = ScreenEnergy(plain, 1.0 / 3), after = ScreenEnergy(descreened, 1.0 / 3);
  EXPECT_GT(before, 0.3) << "the screen beats in the plain final";
  EXPECT_LT(after, before * 0.8) << before << " → " << after;
}

// A photo with bright specks on the glass: the dust and scratch removal
// rebuilds more of the speck pixels from level to level, the final the
// same without it.
TEST(WindowStages, DustRemovalRebuildsMoreSpeckPixelsFromLevelToLevel) {
  ORV_NEEDS_STAGE("Tdustnscratch");
  orv_test::TempFolder folder("orv-stages-dust");
  si::Bed bed;
  Device device;
  device.image =
      FileImage(WriteBed(folder, "photos", "specks.png", 150, 2, 1.5,
                         {{"photo", "2,1.5,1,0.75,0"}, {"specks", "30"}, {"border", "0"}}, &bed));
  const Scan plain = ScanWith(device, kGlassPreview, 300);
  ASSERT_EQ(plain.final.error, "");
  // The speck pixels: their centres within a speck of the truth.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> specks;
  for (std::uint32_t y = 0; y < plain.final.height; ++y) {
    for (std::uint32_t x = 0; x < plain.final.width; ++x) {
      const double bx = plain.BedX(x), by = plain.BedY(y);
      const si::Truth& all = bed.truth["specks"];
      for (std::size_t i = 0; i < all.size(); ++i) {
        const si::Truth& s = all.at(i);
        const double dx = bx - s["centre"].at(0).number(), dy = by - s["centre"].at(1).number();
        if (std::hypot(dx, dy) < s["radius"].number()) {
          specks.emplace_back(x, y);
          break;
        }
      }
    }
  }
  ASSERT_GT(specks.size(), 60u);
  // Medium asks the stage's level 2, High its highest, 3.
  std::size_t last = 0;
  for (const char* level : {"Medium", "High"}) {
    SCOPED_TRACE(level);
    const Scan cleaned = ScanWith(
        device,
        kGlassPreview + "click mDustScratchCheckBox\nset mDustScratchButton " + level + "\n", 300);
    ASSERT_EQ(cleaned.final.samples.size(), plain.final.samples.size());
    std::size_t rebuilt = 0;
    for (const auto& [x, y] : specks) rebuilt += cleaned.At(x, y, 0) != plain.At(x, y, 0);
    EXPECT_GT(rebuilt, last) << "of " << specks.size();
    last = rebuilt;
  }
}

// A bed truth's dust as the simulator's adapter "dust": its specks and
// scratches, every key given.
std::string DustXml(const si::Truth& dust) {
  std::string xml = "<dict>";
  for (const char* kind : {"specks", "scratches"}) {
    xml += std::string("<key>") + kind + "</key><array>";
    const si::Truth& all = dust[kind];
    for (std::size_t i = 0; i < all.size(); ++i) {
      xml += "<dict>";
      for (const auto& [key, value] : all.at(i).fields()) {
        xml += "<key>" + key + "</key><real>" + std::to_string(value.number()) + "</real>";
      }
      xml += "</dict>";
    }
    xml += "</array>";
  }
  return xml + "</dict>";
}

// The dust on film through the adapter with its infrared: the removal
// brings the dusty slide's final near the clean slide's.
TEST(WindowStages, DustRemovalWithInfraredCleansTheSlide) {
  ORV_NEEDS_STAGE("ThwDustnScratchnSmooth");
  orv_test::TempFolder folder("orv-stages-irdust");
  si::Bed bed;
  const std::string film =
      WriteBed(folder, "adapter-slides", "film.png", 300, 2, 2.5, {{"specks", "12"}}, &bed);
  Device clean;
  clean.adapter =
      "<key>info</key><dict><key>flags2</key><integer>17</integer></dict>"
      "<key>adapter-image</key>" +
      FileImage(film);
  Device dusty = clean;
  dusty.adapter += "<key>dust</key>" + DustXml(bed.truth["dust"]);
  const std::string slides = "choose 103\nwait ScanEndedNotification 60\n";
  const Scan want = ScanWith(clean, slides, 300);
  const Scan plain = ScanWith(dusty, slides, 300);
  const Scan removed = ScanWith(dusty, slides + "click mDustScratchCheckBox\n", 300);
  ASSERT_EQ(want.final.samples.size(), plain.final.samples.size());
  ASSERT_EQ(want.final.samples.size(), removed.final.samples.size());
  double before = 0, after = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < want.final.height; ++y) {
    for (std::uint32_t x = 0; x < want.final.width; ++x) {
      // The adapter's pixel at 300 dpi under the final pixel's centre.
      const int ax = int(want.BedX(x)), ay = int(want.BedY(y));
      if (!si::UnderAdapterDust(bed.truth["dust"], ax, ay, 300)) continue;
      for (std::uint32_t c = 0; c < 3; ++c) {
        before += std::abs(double(plain.At(x, y, c)) - want.At(x, y, c));
        after += std::abs(double(removed.At(x, y, c)) - want.At(x, y, c));
      }
      ++n;
    }
  }
  ASSERT_GT(n, 50u);
  EXPECT_LT(after, before / 3) << before / n << " → " << after / n << " over " << n;
}

}  // namespace

namespace {

// The channel means over the middle half of a final.
std::array<double, 3> MiddleMeans(const Scan& scan) {
  const double w = scan.bed.right - scan.bed.left, h = scan.bed.bottom - scan.bed.top;
  std::array<double, 3> m{};
  for (int c = 0; c < 3; ++c) {
    m[std::size_t(c)] = scan.Mean(scan.bed.left + w / 4, scan.bed.top + h / 4,
                                  scan.bed.left + w * 3 / 4, scan.bed.top + h * 3 / 4, c);
  }
  return m;
}

const std::string kSlides = "choose 103\nwait ScanEndedNotification 60\n";
const std::string kNegatives = "choose 104\nwait ScanEndedNotification 60\n";

// A reddish solid on the glass and a bluish one as the adapter's film:
// each source's final shows its own.
TEST(WindowStages, TheSourcesSwitchBetweenTheGlassAndTheAdapter) {
  ORV_NEEDS_STAGE("TtransparencyLinearize");
  Device device;
  device.image = scanwise_stages::SolidImage(50000, 20000, 20000);
  device.adapter = "<key>adapter-image</key>" + scanwise_stages::SolidImage(20000, 20000, 50000);
  const struct {
    const char* name;
    std::string steps;
    bool glass;
  } rows[] = {
      {"photos on the glass", "choose 101\nwait ScanEndedNotification 60\n", true},
      {"slides", kSlides, false},
      {"back to the glass", kSlides + "choose 101\nwait ScanEndedNotification 60\n", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Scan scan = ScanWith(device, row.steps, 100);
    ASSERT_EQ(scan.final.error, "");
    const auto m = MiddleMeans(scan);
    if (row.glass) {
      EXPECT_GT(m[0], m[2] + 40) << m[0] << " " << m[1] << " " << m[2];
    } else {
      EXPECT_GT(m[2], m[0] + 40) << m[0] << " " << m[1] << " " << m[2];
    }
  }
}

// A negative film of two halves, the left one denser (less light through):
// its final is the positive, the left half the brighter.
TEST(WindowStages, ANegativesFinalIsThePositive) {
  ORV_NEEDS_STAGE("TtransparencyLinearize");
  orv_test::TempFolder folder("orv-stages-negative");
  // A model whose profile says its adapter takes negatives.
  Device device;
  device.product = 0x0404;
  device.model = "Z907";
  device.adapter = "<key>adapter-image</key>" +
                   FileImage(WriteBed(folder, "target", "film.png", 100, 2, 5,
                                      {{"field", "halves"}, {"levels", "12000,45000"}}));
  const struct {
    const char* name;
    std::string steps;
    bool positive;
  } rows[] = {
      {"slides", kSlides, false},
      {"negatives", kNegatives, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Scan scan = ScanWith(device, row.steps, 100);
    ASSERT_EQ(scan.final.error, "");
    const double left = scan.Mean(60, 300, 240, 1200), right = scan.Mean(360, 300, 540, 1200);
    ASSERT_GT(left, 0) << scan.result.out;
    ASSERT_GT(right, 0) << scan.result.out;
    if (row.positive) {
      EXPECT_GT(left, right + 20) << left << " | " << right;
    } else {
      EXPECT_LT(left + 20, right) << left << " | " << right;
    }
  }
}

// A grey slide with Kodachrome's set and without: the set changes the
// slide's final.
TEST(WindowStages, KodachromeChangesTheSlidesFinal) {
  ORV_NEEDS_STAGE("TtransparencyLinearize");
  Device device;
  device.adapter = "<key>adapter-image</key>" + scanwise_stages::SolidImage(40000, 40000, 40000);
  const Scan plain = ScanWith(device, kSlides, 100);
  const Scan kodachrome = ScanWith(device, kSlides + "click mOptimizeForKodachrome\n", 100);
  ASSERT_EQ(plain.final.error, "");
  ASSERT_EQ(kodachrome.final.error, "");
  const auto a = MiddleMeans(plain), b = MiddleMeans(kodachrome);
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GT(std::abs(a[c] - b[c]), 10) << a[c] << " → " << b[c];
  }
}

}  // namespace

namespace {

// The photos the `photos` step printed, in the preview's coordinates.
std::vector<scanwise_stages::Rect> PrintedPhotos(const std::string& out) {
  std::vector<scanwise_stages::Rect> photos;
  const std::size_t at = out.find("photos ");
  if (at == std::string::npos) return photos;
  const int count = std::atoi(out.c_str() + at + 7);
  for (int i = 0; i < count; ++i) {
    scanwise_stages::Rect r;
    if (scanwise_stages::RectAfter(out.substr(at), "photo " + std::to_string(i) + ": ", &r)) {
      photos.push_back(r);
    }
  }
  return photos;
}

// The dashes of the selection's ants along a line of the grab (from
// `from` to `to`, `horizontal` or down a column, at `at`): the places with
// a black pixel within 2 pixels across it, counted as the black runs begun
// per 8 places (a dash of 5 and a gap of 3: 1 in a dashed line, 0 in a
// plain area, black or not).
double DashesAlong(const converter_test::Decoded& grab, bool horizontal, int at, int from, int to) {
  int runs = 0;
  bool last = false;
  for (int along = from; along < to; ++along) {
    bool black = false;
    for (int across = at - 2; across <= at + 2; ++across) {
      const int x = horizontal ? along : across, y = horizontal ? across : along;
      if (x < 0 || y < 0 || x >= int(grab.width) || y >= int(grab.height)) continue;
      const std::size_t p = (std::size_t(y) * grab.width + std::size_t(x)) * grab.channels;
      int hi = 0;
      for (std::uint32_t c = 0; c < std::min(grab.channels, 3u); ++c) {
        hi = std::max<int>(hi, int(grab.samples[p + c]));
      }
      black = black || hi <= 20;
    }
    runs += black && !last;
    last = black;
  }
  return to > from ? runs * 8.0 / (to - from) : 0;
}

// Three photos of the scan test beds on the glass of a model whose profile
// finds photos: the preview finds each, where the bed's truth has it, and
// draws the found photos' dashed rectangles there (the grabbed preview).
TEST(WindowStages, ThePreviewDrawsTheFoundPhotosWhereThePhotosAre) {
  if (orv::zoning::GridaneMakerSlot().load() == nullptr) {
    GTEST_SKIP() << "Gridane (the finding engine's maker) is not set: the row waits for it";
  }
  orv_test::TempFolder folder("orv-stages-photos");
  si::Bed bed;
  Device device;
  device.image = FileImage(WriteBed(
      folder, "photos", "photos.png", 150, 8, 6,
      {{"photo", "3.5,2.5,2,1.6,3"}, {"photo", "3.5,2.5,6,1.6,-7"}, {"photo", "4,2.5,4,4.4,0"}},
      &bed, 8));
  orv_test::ScanwiseRun run(ORV_SIM_ROOT);
  const std::string grab = run.PathOf("preview.png");
  const orv_test::ScanwiseResult r = scanwise_stages::RunSteps(
      run, device, kGlassPreview + "photos\nselection\ngrab mScanView " + grab + "\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<scanwise_stages::Rect> photos = PrintedPhotos(r.out);
  const si::Truth& truth = bed.truth["photos"];
  ASSERT_EQ(photos.size(), truth.size()) << r.out;
  // The preview's scale: the current photo (the first) against its
  // rectangle on the bed.
  scanwise_stages::Rect selection;
  ASSERT_TRUE(scanwise_stages::RectAfter(r.out, "selection ", &selection)) << r.out;
  ASSERT_GT(selection.right, selection.left) << r.out;
  const double scale =
      double(photos[0].right - photos[0].left) / (selection.right - selection.left);
  const converter_test::Decoded picture = converter_test::ReadPng(grab);
  ASSERT_EQ(picture.error, "");
  for (std::size_t i = 0; i < truth.size(); ++i) {
    SCOPED_TRACE("truth photo " + std::to_string(i));
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const si::Point& p : truth.at(i)["corners"].corners()) {
      left = std::min(left, p.x * scale);
      top = std::min(top, p.y * scale);
      right = std::max(right, p.x * scale);
      bottom = std::max(bottom, p.y * scale);
    }
    // The found photo over it, within 2 preview pixels.
    const auto found = std::find_if(photos.begin(), photos.end(), [&](const auto& f) {
      return std::abs(f.left - left) <= 2 && std::abs(f.top - top) <= 2 &&
             std::abs(f.right - right) <= 2 && std::abs(f.bottom - bottom) <= 2;
    });
    ASSERT_NE(found, photos.end()) << r.out << left << "," << top << "," << right << "," << bottom;
    // Its ants along its four edges (1 pixel inside).
    const scanwise_stages::Rect& f = *found;
    EXPECT_GT(DashesAlong(picture, true, f.top + 1, f.left + 3, f.right - 3), 0.8) << "top";
    EXPECT_GT(DashesAlong(picture, true, f.bottom - 2, f.left + 3, f.right - 3), 0.8) << "bottom";
    EXPECT_GT(DashesAlong(picture, false, f.left + 1, f.top + 3, f.bottom - 3), 0.8) << "left";
    EXPECT_GT(DashesAlong(picture, false, f.right - 2, f.top + 3, f.bottom - 3), 0.8) << "right";
  }
  // Down the lid left of every photo, no ants.
  EXPECT_LT(DashesAlong(picture, false, int(std::lround(30 * scale)), 0, int(6 * 300 * scale)),
            0.1);
}

}  // namespace

namespace {

// The mean chroma (the largest sample less the smallest) of a final's
// middle half.
double MeanChroma(const Scan& scan) {
  const auto& f = scan.final;
  double sum = 0;
  std::size_t n = 0;
  for (std::uint32_t y = f.height / 4; y < f.height * 3 / 4; ++y) {
    for (std::uint32_t x = f.width / 4; x < f.width * 3 / 4; ++x, ++n) {
      const std::uint32_t r = scan.At(x, y, 0), g = scan.At(x, y, 1), b = scan.At(x, y, 2);
      sum += double(std::max({r, g, b}) - std::min({r, g, b}));
    }
  }
  return n == 0 ? 0 : sum / double(n);
}

// A faded print (a photo with a quarter of its colour) switched to
// Restore Faded after its preview: the switch's resets draw the preview
// again, and that pass (or the analysis the preview left, when it comes
// first) restores the colour; once it has ended (the wait: a person is
// slower than the next idle tick) the final has more colour than the same
// scan's without, with the window's automatic exposure off and on.
TEST(WindowStages, RestoringFadedColourRaisesTheSaturation) {
  // The print's photo stage, made by the photo stage's maker by media.
  ORV_NEEDS_STAGE_OF("TphotPrt", "Tphoto");
  orv_test::TempFolder folder("orv-stages-faded");
  const std::string bed = folder.PathOf("faded.png");
  ASSERT_TRUE(si::WritePng(bed, scanwise_stages::FadedBed(3, 2, 100, 0.25)));
  for (const bool autoExposure : {false, true}) {
    SCOPED_TRACE(autoExposure ? "automatic exposure" : "no automatic exposure");
    Device device;
    device.image = FileImage(bed);
    device.autoExposure = autoExposure;
    const Scan plain = ScanWith(device, kGlassPreview, 100);
    const Scan restored = ScanWith(
        device, kGlassPreview + "click mRestoreFadedButton\nwait ScanEndedNotification 60\n", 100);
    ASSERT_EQ(plain.final.error, "");
    ASSERT_EQ(restored.final.error, "");
    const double before = MeanChroma(plain), after = MeanChroma(restored);
    EXPECT_GT(before, 5) << "the faded print keeps some colour";
    EXPECT_GT(after, before * 1.3) << before << " → " << after;
  }
}

}  // namespace
