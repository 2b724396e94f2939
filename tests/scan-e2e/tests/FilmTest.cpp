// Dust and scratch removal end to end: orv-scan on the simulated scanner
// whose device reports the model "ScanSimNext" (its profile has the
// enhanced defaults and both dust record sets), deep pixels on the neutral
// road. Film beds are the adapter's image at the scan's resolution, their
// truth's dust the adapter's "dust" key, so that the same bed scanned
// without the key is the clean film through the same road; a reflective
// photo with bright specks lies on the flatbed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/carbon/Events.h"
#include "scanner/pipeline/CollabMessages.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

using orv_scan_images::Bed;
using orv_scan_images::Truth;
using scan_e2e::EngineScan;

const std::string kModel =
    "<key>device-info</key><dict><key>model</key><string>ScanSimFilm</string></dict>";

// The product whose model class takes up the adapter's infrared (and the
// profile of the model its device reports).
constexpr std::int32_t kProduct = 1169;

// The neutral road's flags and 16-bit samples, on that product.
std::vector<std::string> NeutralFlags() {
  return {ORV_SCAN_TOOL,
          "--device",
          "1169",
          "--deep-pixel",
          "--gamma",
          "1",
          "--noise-reduction",
          "0",
          "--sharpen",
          "0",
          "--auto-exposure",
          "0",
          "--auto-color",
          "0",
          "--highlight",
          "0",
          "--shadow",
          "0",
          "--midtone",
          "0",
          "--hue",
          "0,0"};
}

// A truth dictionary as the XML of a property list's value.
std::string Xml(EngineScan& scan, const Truth& truth) {
  const std::string path = scan.PathOf("dust.plist");
  if (!orv_scan_images::WriteTruth(path, truth)) return "<dict/>";
  const std::string text = orv_test::ReadFile<std::string>(path);
  const std::size_t from = text.find("<dict");
  const std::size_t to = text.rfind("</plist>");
  return from == std::string::npos || to == std::string::npos ? "<dict/>"
                                                              : text.substr(from, to - from);
}

// A final saved by orv-scan with `flags` after the neutral road's.
converter_test::Decoded SaveFinal(EngineScan& scan, const std::string& name,
                                  const std::vector<std::string>& flags) {
  std::vector<std::string> argv = NeutralFlags();
  argv.insert(argv.end(), flags.begin(), flags.end());
  const std::string out = scan.PathOf(name + ".tif");
  argv.insert(argv.end(), {"--save", out});
  const converter_test::ChildRun run = converter_test::RunProgram(argv);
  EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  return converter_test::ReadTiff(out);
}

// A 16-bit bed of `kind` written into the scan's folder as `file`.
Bed WriteBedFile(EngineScan& scan, const char* kind, const std::string& file, int dpi, double width,
                 double height, const std::multimap<std::string, std::string>& values) {
  orv_scan_images::BedOptions o;
  o.resolution = dpi;
  o.depth = 16;
  o.width = width;
  o.height = height;
  o.values = values;
  Bed bed = orv_scan_images::MakeBed(kind, o);
  orv_scan_images::WriteBed(bed, scan.PathOf(file), o);
  return bed;
}

// A film bed through the adapter at 1200 dpi, the selection inside its
// first slide or frame ("slots" or "frames" of its truth).
struct Film {
  const char* kind;
  bool negative;
  const char* pictures;
};

constexpr int kFilmDpi = 1200;

// The clean film, the dusty film untouched and the dusty film with a
// removal.
struct Finals {
  converter_test::Decoded clean, dusty, repaired;
};

class FilmScan {
 public:
  explicit FilmScan(const Film& film) : fFilm(film) {
    fEnv.Set("HOME", fScan.Folder().MakeFolder("home"));
    fScan.Product(kProduct);
    fBed = WriteBedFile(fScan, film.kind, "film.png", kFilmDpi, 2.0, 2.5,
                        {{"specks", "40"}, {"scratches", "3"}});
    // 1/300 inch from the adapter's origin, 10 inside the picture.
    const Truth& first = fBed.truth[film.pictures].at(0);
    const auto q = film.negative ? first.corners() : first["corners"].corners();
    fLeft = int(std::ceil(q[0].x)) + 10, fTop = int(std::ceil(q[0].y)) + 10;
    fSelect = std::to_string(fLeft) + "," + std::to_string(fTop) + "," +
              std::to_string(int(q[2].x) - 10) + "," + std::to_string(int(q[2].y) - 10);
  }

  const Truth& Dust() const { return fBed.truth["dust"]; }

  // The scan with the adapter's dust or without it, `flags` added.
  converter_test::Decoded Scan(bool dusty, const std::string& name,
                               std::vector<std::string> flags) {
    std::string adapter =
        "<key>adapter</key><dict><key>info</key><dict><key>flags2</key><integer>17</integer>"
        "</dict><key>adapter-image</key><dict><key>kind</key><string>file</string>"
        "<key>path</key><string>film.png</string></dict>";
    if (dusty) adapter += "<key>dust</key>" + Xml(fScan, Dust());
    fScan.Script(kModel, "", adapter + "</dict>");
    std::vector<std::string> argv = {"--xpa"};
    if (fFilm.negative) argv.push_back("--negative");
    argv.insert(argv.end(), {"--select", fSelect, "--resolution", std::to_string(kFilmDpi)});
    argv.insert(argv.end(), flags.begin(), flags.end());
    return SaveFinal(fScan, name, argv);
  }

  Finals CleanDustyRepaired(const std::vector<std::string>& removal) {
    return {Scan(false, "clean", {}), Scan(true, "dusty", {}), Scan(true, "repaired", removal)};
  }

  // Whether final pixel (x, y) lies under the dust (or under `dust`).
  bool Under(int x, int y) const { return Under(Dust(), x, y); }
  bool Under(const Truth& dust, int x, int y) const {
    const int scale = kFilmDpi / 300;
    return orv_scan_images::UnderAdapterDust(dust, x + fLeft * scale, y + fTop * scale, kFilmDpi);
  }

 private:
  Film fFilm;
  EngineScan fScan{ORV_SIM_ROOT};
  orv_test::EnvironmentScope fEnv;
  Bed fBed;
  int fLeft = 0, fTop = 0;
  std::string fSelect;
};

// The mean distance to `clean` over the pixels `pick` chooses, in full
// scale, and the pixels chosen.
template <typename Pick>
std::pair<double, long> MeanError(const converter_test::Decoded& f,
                                  const converter_test::Decoded& clean, Pick pick) {
  double sum = 0;
  long n = 0;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t x = 0; x < f.width; ++x) {
      if (!pick(int(x), int(y))) continue;
      ++n;
      for (std::uint32_t c = 0; c < 3; ++c) {
        const std::size_t at = (std::size_t(y) * f.width + x) * f.channels + c;
        sum += std::fabs(double(f.samples[at]) - double(clean.samples[at])) / 65535 / 3;
      }
    }
  }
  return {n == 0 ? 0 : sum / double(n), n};
}

// The RMS difference to `clean` over the pixels `pick` chooses, in levels.
template <typename Pick>
double Rms(const converter_test::Decoded& f, const converter_test::Decoded& clean, Pick pick) {
  double sum = 0;
  long n = 0;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t x = 0; x < f.width; ++x) {
      if (!pick(int(x), int(y))) continue;
      for (std::uint32_t c = 0; c < 3; ++c, ++n) {
        const std::size_t at = (std::size_t(y) * f.width + x) * f.channels + c;
        const double d = double(f.samples[at]) - double(clean.samples[at]);
        sum += d * d;
      }
    }
  }
  return n == 0 ? 0 : std::sqrt(sum / double(n));
}

// Three 16-bit colour finals of one size.
void ExpectSameShapes(const Finals& f) {
  ASSERT_EQ(f.clean.error, "");
  ASSERT_GT(f.clean.width, 100u);
  for (const converter_test::Decoded* d : {&f.clean, &f.dusty, &f.repaired}) {
    ASSERT_EQ(d->error, "");
    ASSERT_EQ(d->bits, 16u);
    ASSERT_EQ(d->channels, 3u);
    ASSERT_EQ(d->width, f.clean.width);
    ASSERT_EQ(d->height, f.clean.height);
  }
}

// The film's grain: the slide's noise of 3 8-bit levels, in 16-bit levels.
constexpr double kGrain = 3 * 257.0;

// A slide and a negative strip, 40 specks (radius 2 to 6 px) and 3
// scratches, through the adapter at 1200 dpi with the infrared removal on:
// at the dust the mean error to the clean film is at most 3 % of full
// scale (left untouched at least 25 %), elsewhere the RMS difference is
// within the film's grain; the final has three samples, the infrared
// dropped.
TEST(FilmEndToEnd, InfraredRemovalRebuildsTheDustOfSlidesAndNegatives) {
  const Film films[] = {{"adapter-slides", false, "slots"}, {"adapter-negatives", true, "frames"}};
  for (const Film& film : films) {
    SCOPED_TRACE(film.kind);
    FilmScan scan(film);
    const Finals f = scan.CleanDustyRepaired({"--dust", "2", "--ir-dust", "1"});
    ASSERT_NO_FATAL_FAILURE(ExpectSameShapes(f));
    const auto& [clean, dusty, repaired] = f;
    auto under = [&](int x, int y) { return scan.Under(x, y); };
    auto clear = [&](int x, int y) { return !scan.Under(x, y); };
    const auto [untouched, dustPixels] = MeanError(dusty, clean, under);
    EXPECT_GT(dustPixels, 40 * 12);
    EXPECT_GE(untouched, 0.25);
    EXPECT_LE(MeanError(repaired, clean, under).first, 0.03);
    EXPECT_LE(Rms(repaired, clean, clear), kGrain);
  }
}

// The dust split by the specks' radius in scan pixels: those up to
// `radius` alone, and everything else (the larger specks, the scratches).
std::pair<Truth, Truth> SplitSpecks(const Truth& dust, double radius) {
  std::pair<Truth, Truth> split{Truth::Dict(), Truth::Dict()};
  // The scratches first: a later key may move the earlier ones.
  split.first.Set("scratches", Truth::Array());
  split.second.Set("scratches", dust["scratches"]);
  Truth& small = split.first.Set("specks", Truth::Array());
  Truth& large = split.second.Set("specks", Truth::Array());
  const Truth& specks = dust["specks"];
  for (std::size_t i = 0; i < specks.size(); ++i) {
    const double pixels = specks.at(i)["radius"].number() * kFilmDpi / 300;
    (pixels <= radius ? small : large).Add(specks.at(i));
  }
  return split;
}

// The same slide with the infrared removal off, the software stage at the
// profile's 9 x 9 median: specks up to 3 px in radius come within 6 % of
// full scale of the clean slide (left untouched at least 25 % off), and of
// the pixels farther than 3 px from every defect at most 0.1 % of the
// image change.
TEST(FilmEndToEnd, SoftwareRemovalRebuildsSmallSpecksAndLeavesTheRest) {
  FilmScan scan({"adapter-slides", false, "slots"});
  const Finals f = scan.CleanDustyRepaired({"--dust", "2", "--ir-dust", "0"});
  ASSERT_NO_FATAL_FAILURE(ExpectSameShapes(f));
  const auto& [clean, dusty, repaired] = f;
  const auto [small, rest] = SplitSpecks(scan.Dust(), 3.0);
  auto inSmall = [&](int x, int y) { return scan.Under(small, x, y) && !scan.Under(rest, x, y); };
  const auto [untouched, smallPixels] = MeanError(dusty, clean, inSmall);
  EXPECT_GT(smallPixels, 50);
  EXPECT_GE(untouched, 0.25);
  EXPECT_LE(MeanError(repaired, clean, inSmall).first, 0.06);
  // The dust grown by 3 px.
  const int w = int(clean.width), h = int(clean.height);
  std::vector<char> near(std::size_t(w) * std::size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!scan.Under(x, y)) continue;
      for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
          const int u = x + dx, v = y + dy;
          if (dx * dx + dy * dy <= 9 && u >= 0 && v >= 0 && u < w && v < h)
            near[std::size_t(v) * std::size_t(w) + std::size_t(u)] = 1;
        }
      }
    }
  }
  long changed = 0;
  for (std::size_t i = 0; i < near.size(); ++i) {
    if (near[i] != 0) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      if (repaired.samples[i * repaired.channels + c] != dusty.samples[i * dusty.channels + c]) {
        ++changed;
        break;
      }
    }
  }
  EXPECT_LE(double(changed), 0.001 * double(near.size()));
}

// A reflective photo (4 x 3 in at 300 dpi) with 40 bright specks on the
// flatbed: the speck pixels rebuilt grow with the levels 1, 2, 3 (the
// profile's 11 x 11 median: 9, 11 and 13).
TEST(FilmEndToEnd, MoreSpeckPixelsAreRebuiltFromLevelToLevel) {
  EngineScan scan(ORV_SIM_ROOT);
  orv_test::EnvironmentScope env;
  env.Set("HOME", scan.Folder().MakeFolder("home"));
  scan.Product(kProduct);
  const Bed bed = WriteBedFile(scan, "photos", "photo.png", 300, 4, 3,
                               {{"photo", "4,3,2,1.5,0"}, {"specks", "40"}});
  ASSERT_TRUE(bed.clean.has_value());
  scan.Script(kModel +
              "<key>image</key><dict><key>kind</key><string>file</string>"
              "<key>path</key><string>photo.png</string></dict>");
  auto final = [&](int level) {
    return SaveFinal(
        scan, "level-" + std::to_string(level),
        {"--select", "0,0,1200,900", "--resolution", "300", "--dust", std::to_string(level)});
  };
  const converter_test::Decoded plain = final(0);
  ASSERT_EQ(plain.error, "");
  ASSERT_EQ(plain.bits, 16u);
  ASSERT_EQ(plain.width, 1200u);
  ASSERT_EQ(plain.height, 900u);
  // The specks: where the scan stands far above the clean photo.
  const orv_scan_images::Picture& clean = *bed.clean;
  std::vector<std::size_t> specks;
  for (std::uint32_t y = 0; y < plain.height; ++y) {
    for (std::uint32_t x = 0; x < plain.width; ++x) {
      const std::size_t at = (std::size_t(y) * plain.width + x) * plain.channels;
      if (plain.samples[at] > std::uint32_t(clean.at(int(x), int(y), 0)) + 8192)
        specks.push_back(at);
    }
  }
  ASSERT_GT(specks.size(), 40u);
  std::size_t last = 0;
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    const converter_test::Decoded cleaned = final(level);
    ASSERT_EQ(cleaned.error, "");
    ASSERT_EQ(cleaned.samples.size(), plain.samples.size());
    std::size_t rebuilt = 0;
    for (std::size_t at : specks) rebuilt += cleaned.samples[at] != plain.samples[at] ? 1 : 0;
    EXPECT_GT(rebuilt, last);
    last = rebuilt;
  }
}

// The channel means over a final's middle half.
std::vector<double> MiddleMeans(const converter_test::Decoded& f) {
  std::vector<double> sum(f.channels, 0.0);
  long n = 0;
  for (std::uint32_t y = f.height / 4; y < f.height * 3 / 4; ++y) {
    for (std::uint32_t x = f.width / 4; x < f.width * 3 / 4; ++x, ++n) {
      for (std::uint32_t c = 0; c < f.channels; ++c)
        sum[c] += f.samples[(std::size_t(y) * f.width + x) * f.channels + c];
    }
  }
  for (double& v : sum) v /= double(std::max(n, 1L));
  return sum;
}

// A solid slide through the adapter (100 dpi) linearised by the profile's
// slide set (identity) or, with --kodachrome, its Kodachrome set (slopes
// 0.5): a grey patch keeps its level or comes out at half of it. The
// scanner's attributes publish the shadow desaturation (20426) as 0, which
// switches it off: a dark coloured patch, far below the threshold it would
// have, keeps its colour.
TEST(FilmEndToEnd, SlideLinearisationFollowsTheSetKodachromeChooses) {
  struct Row {
    const char* name;
    int colour[3];
    bool kodachrome;
    double want[3];  // the final's means, 0: a grey of any level
    double within;   // of each mean
  };
  const Row rows[] = {
      {"grey, slide set", {40000, 40000, 40000}, false, {40000, 40000, 40000}, 400},
      {"grey, Kodachrome set", {40000, 40000, 40000}, true, {20000, 20000, 20000}, 400},
      {"dark red, slide set", {60, 20, 10}, false, {60, 20, 10}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngineScan scan(ORV_SIM_ROOT);
    orv_test::EnvironmentScope env;
    env.Set("HOME", scan.Folder().MakeFolder("home"));
    scan.Product(kProduct);
    std::string colour;
    for (int v : row.colour) colour += "<integer>" + std::to_string(v) + "</integer>";
    scan.Script(kModel, "",
                "<key>adapter</key><dict><key>adapter-image</key><dict><key>kind</key>"
                "<string>solid</string><key>color</key><array>" +
                    colour + "</array></dict></dict>");
    std::vector<std::string> flags = {"--xpa", "--select", "100,100,400,400", "--resolution",
                                      "100"};
    if (row.kodachrome) flags.push_back("--kodachrome");
    const converter_test::Decoded f = SaveFinal(scan, "slide", flags);
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.channels, 3u);
    const std::vector<double> m = MiddleMeans(f);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[std::size_t(c)], row.want[c], row.within) << c;
  }
}

// The event queue the engine's stages poll (ClearMessageQueue): empty,
// but at its `at`-th poll the user's cancel reaches the board, as the
// interface's handler of that event puts it; the polls are counted.
class CancellingEvents final : public orv::carbon::EventSource {
 public:
  CancellingEvents(CKivra* engine, long at) : fEngine(engine), fAt(at) {
    fPrevious = orv::carbon::InstallEventSource(this);
  }
  CancellingEvents(const CancellingEvents&) = delete;
  CancellingEvents& operator=(const CancellingEvents&) = delete;
  ~CancellingEvents() override { orv::carbon::InstallEventSource(fPrevious); }

  bool NextEvent(EventMask, EventRecord&) override {
    if (++fPolls == fAt) fEngine->CoPutValue(kIMcancel, 1);
    return false;
  }
  long Polls() const { return fPolls; }

 private:
  CKivra* fEngine;
  long fAt;
  long fPolls = 0;
  orv::carbon::EventSource* fPrevious = nullptr;
};

// A slide's final through the adapter with the infrared removal on (300
// dpi, in process), cancelled through the event queue: while the stage
// reads the scan (its first rows), and while it works on the whole image
// (past its rows read). The pass ends with 1 at the poll that brought the
// cancel (the stage polls once a row and reads the cancel after it), and
// the final writes no file.
TEST(FilmEndToEnd, ACancelThroughTheEventQueueEndsTheInfraredPassWithinARow) {
  for (const double at : {0.25, 1.5}) {
    SCOPED_TRACE(at);
    EngineScan scan(ORV_SIM_ROOT);
    scan.Product(kProduct);
    const Bed bed =
        WriteBedFile(scan, "adapter-slides", "film.png", 300, 2.0, 2.5, {{"specks", "40"}});
    scan.Script(kModel, "",
                "<key>adapter</key><dict><key>info</key><dict><key>flags2</key><integer>17"
                "</integer></dict><key>adapter-image</key><dict><key>kind</key><string>file"
                "</string><key>path</key><string>film.png</string></dict><key>dust</key>" +
                    Xml(scan, bed.truth["dust"]) + "</dict>");
    CKivra* e = scan.Start();
    ASSERT_NE(e, nullptr);
    e->put_XPAScanEnabled(1);
    scan.WhileBusy();
    e->put_DeepPixelEnabled(1);
    e->put_ImageType(scan_e2e::kColour);
    e->put_FinalResolution(300);
    const tagRECT select{100, 250, 500, 500};
    e->put_ScannerSelectionRect(select);
    scan_e2e::NeutralRoad(e);
    e->put_DustAndScratchEnabled(1);
    e->put_DustAndScratchLevel(2);
    e->put_HWDustAndScratchEnabled(1);
    scan.WhileBusy();
    const long rows = select.bottom - select.top;
    CancellingEvents events(e, long(at * double(rows)));
    scan.Save(0, scan.PathOf("final.tif"));
    EXPECT_EQ(scan.LastError(), 1);
    EXPECT_EQ(events.Polls(), long(at * double(rows)));
    EXPECT_FALSE(std::ifstream(scan.PathOf("final.tif")).good());
  }
}

}  // namespace
