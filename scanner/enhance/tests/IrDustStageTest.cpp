// The infrared dust and scratch stage on the board: its bypass and output
// types, its parameters by resolution and level, dust repaired on a film
// scan with infrared, per-photo state, the ends of a pass and its dumps.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/enhance/Tdustnscratch.h"
#include "scanner/enhance/ThwDustnScratchnSmooth.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/TIFFFile.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/TableParticipant.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using orv_enhance_test::At;
using orv_enhance_test::InSpeck;
using orv_enhance_test::Picture;
using orv_enhance_test::Speck;

// The scanner's records: window 5 from 0 dpi, 13 from 1200.
const _HW_DUSTNSCRATCH_COEFFS kRecords[] = {{0, 5, -3.0, -1.0}, {1200, 13, -3.0, -1.0}};

// A film scan as the adapter gives it: a smooth picture (the truth), grain
// of +-`grain` on each visible sample, the infrared near full scale less
// a tenth of the red density; under dust the visible samples x 0.15 and
// the infrared at 5 % of clear.
struct FilmScan {
  Picture truth;  // visible samples only
  Picture scan;   // with grain, dust and infrared
  double grainRms = 0;
};

FilmScan MakeFilm(IMAGE_TYPE type, int width, int height, const std::vector<Speck>& specks,
                  int grain = 300) {
  const bool gray = type == kTypeGrayI16;
  const int visible = gray ? 1 : 3;
  auto truth = [&](int x, int y, int c) {
    return 12000 + 150 * x + 60 * y + 4000 * c + (x > width / 2 ? 8000 : 0);
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-grain, grain);
  std::vector<int> grainOf(std::size_t(width) * std::size_t(height) * std::size_t(visible));
  double squares = 0;
  for (int& g : grainOf) {
    g = noise(random);
    squares += double(g) * g;
  }
  FilmScan f;
  f.grainRms = std::sqrt(squares / double(grainOf.size()));
  f.truth = orv_enhance_test::Make(gray ? kTypeGray16 : kTypeRGB16, width, height, truth);
  f.scan = orv_enhance_test::Make(type, width, height, [&](int x, int y, int c) {
    const bool dust = InSpeck(specks, x, y);
    const double clear = 62000.0;
    if (c == visible) {
      const double density = -std::log10(truth(x, y, 0) / 65535.0);
      const double ir = clear * std::pow(10.0, -0.1 * density);
      return int(dust ? clear * 0.05 : ir);
    }
    const int v = truth(x, y, c) +
                  grainOf[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * visible + c];
    return dust ? int(v * 0.15) : v;
  });
  return f;
}

struct IrBoard {
  cCollabMap board;
  orv_test::TableParticipant scanner{&board,
                                     {{kIMxpaScanEnabled, 1},
                                      {kIMkodachromeEnabled, 0},
                                      {kIMscanMode, 2},
                                      {kIMhwDustnscratchCount, 2},
                                      {kIMhwDustnscratchCoeffs, CollabAddress(kRecords)}}};
  ThwDustnScratchnSmooth stage{&board};
  explicit IrBoard(bool infraredOn = true) {
    scanner.CoPutValue(kIMhwDustAndScratchEnabled, infraredOn ? 0 : 1);
  }
};

TEST(IrDustStage, BypassAndOutputType) {
  struct Row {
    const char* name;
    bool infraredOn;
    std::int32_t xpa, kodachrome;
    IMAGE_TYPE type;
    bool bypass;
    IMAGE_TYPE out;
  };
  const Row rows[] = {
      {"infrared removal off (the default)", false, 1, 0, kTypeRGBI16, true, kTypeRGBI16},
      {"colour and infrared", true, 1, 0, kTypeRGBI16, false, kTypeRGB16},
      {"grey and infrared", true, 1, 0, kTypeGrayI16, false, kTypeGray16},
      {"reflective", true, 0, 0, kTypeRGBI16, true, kTypeRGBI16},
      {"Kodachrome", true, 1, 1, kTypeRGBI16, true, kTypeRGBI16},
      {"no infrared", true, 1, 0, kTypeRGB16, true, kTypeRGB16},
  };
  for (const Row& row : rows) {
    IrBoard b(row.infraredOn);
    b.scanner.Set(kIMxpaScanEnabled, row.xpa);
    b.scanner.Set(kIMkodachromeEnabled, row.kodachrome);
    const Picture in = orv_enhance_test::Make(
        row.type, 24, 20, [](int x, int y, int c) { return 20000 + 300 * x + 200 * y + 1000 * c; });
    orv_test::ImageSource source(&b.board, in.map, in.rows);
    b.stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&b.stage, 5);
    EXPECT_EQ(out.result, 0) << row.name;
    EXPECT_EQ(out.lines, 20) << row.name;
    EXPECT_EQ(b.stage.fBypass, row.bypass ? 1 : 0) << row.name;
    EXPECT_EQ(out.map.fType, row.out) << row.name;
    if (row.bypass) {
      EXPECT_EQ(out.rows, in.rows) << row.name;
    }
  }
}

TEST(IrDustStage, TheInfraredOffValueIsItsOwn) {
  cCollabMap board;
  ThwDustnScratchnSmooth stage(&board);
  orv_test::TableParticipant engine(&board);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMhwDustAndScratchEnabled)), 1);
  engine.CoPutValue(kIMhwDustAndScratchEnabled, 0);
  EXPECT_EQ(stage.fInfraredOff, 0);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMhwDustAndScratchEnabled)), 0);
  engine.CoPutValue(kIMhwDustAndScratchEnabled, 5);
  EXPECT_EQ(stage.fInfraredOff, 1);
}

TEST(IrDustStage, WindowByResolutionAndLevel) {
  struct Row {
    std::int32_t dpi, level, window;
  };
  const Row rows[] = {{300, 2, 5}, {300, 3, 7}, {1200, 1, 13}, {1200, 3, 15}, {600, 3, 7}};
  for (const Row& row : rows) {
    IrBoard b;
    b.scanner.Set(kIMdustAndScratchLevel, row.level);
    b.scanner.CoPostMessage(kIMdustAndScratchLevel);
    Picture in = orv_enhance_test::Make(kTypeRGBI16, 8, 8, [](int, int, int) { return 30000; });
    in.map.fXResolution = in.map.fYResolution = row.dpi;
    orv_test::ImageSource source(&b.board, in.map, in.rows);
    b.stage.connectInput(&source);
    ASSERT_EQ(b.stage.init(), 0);
    EXPECT_EQ(b.stage.fParameters.window, row.window) << row.dpi << " dpi, level " << row.level;
    b.stage.term();
  }
}

// Mean absolute error over dust pixels and the RMS difference elsewhere,
// against the truth.
struct Errors {
  double dust = 0;
  double elsewhere = 0;
};

Errors Measure(const FilmScan& f, const orv_test::Pulled& out, const std::vector<Speck>& specks,
               int border) {
  const TransformMap& map = f.truth.map;
  double dust = 0, nd = 0, rest = 0, nr = 0;
  for (int y = border; y < map.fHeight - border; ++y) {
    const std::uint16_t* row = out.Row16(y);
    for (int x = border; x < map.fWidth - border; ++x) {
      for (int c = 0; c < map.fSamplesPerPixel; ++c) {
        const double d = double(row[x * map.fSamplesPerPixel + c]) - At(f.truth, x, y, c);
        if (InSpeck(specks, x, y)) {
          dust += std::fabs(d);
          ++nd;
        } else if (!InSpeck(specks, x, y, 2)) {
          rest += d * d;
          ++nr;
        }
      }
    }
  }
  return {nd > 0 ? dust / nd : 0, nr > 0 ? std::sqrt(rest / nr) : 0};
}

TEST(IrDustStage, DustIsRepairedAndGrainNotRaised) {
  const std::vector<Speck> specks = {
      {40, 40, 2}, {90, 60, 3}, {150, 100, 4}, {60, 120, 1}, {130, 30, 2}};
  for (IMAGE_TYPE type : {kTypeRGBI16, kTypeGrayI16}) {
    const FilmScan f = MakeFilm(type, 200, 160, specks);
    IrBoard b;
    const orv_test::Pulled out = orv_enhance_test::Bands(b.stage, &b.board, f.scan);
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.lines, 160);
    const Errors e = Measure(f, out, specks, 4);
    EXPECT_LE(e.dust, 0.03 * 65535) << type;
    EXPECT_LE(e.elsewhere, f.grainRms) << type;
    EXPECT_GT(b.stage.fRepaired, 0) << type;
    // Untouched, the dust is far off.
    IrBoard off(false);
    const orv_test::Pulled passed = orv_enhance_test::Bands(off.stage, &off.board, f.scan);
    double far = 0, n = 0;
    const int spp = f.scan.map.fSamplesPerPixel;
    for (int y = 0; y < 160; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (!InSpeck(specks, x, y)) continue;
        far += std::fabs(double(passed.Row16(y)[x * spp]) - At(f.truth, x, y, 0));
        ++n;
      }
    }
    EXPECT_GE(far / n, 0.25 * 65535) << type;
  }
}

// Beside the software stage, which publishes 20648 and 20650 and keeps
// its own records: both stages save and restore alike.
TEST(IrDustStage, PerPhotoState) {
  IrBoard b;
  Tdustnscratch software(&b.board);
  orv_test::TableParticipant engine(&b.board,
                                    {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 2}});
  engine.CoPutValue(kIMdustAndScratchEnabled, 1);
  engine.CoPutValue(kIMdustAndScratchLevel, 3);
  EXPECT_EQ(b.stage.fEnabled, 1);
  EXPECT_EQ(b.stage.fLevel, 3);
  engine.CoPostMessage(kIMsavePhotoState);
  engine.CoPutValue(kIMdustAndScratchEnabled, 0);
  engine.CoPutValue(kIMdustAndScratchLevel, 1);
  EXPECT_EQ(b.stage.fLevel, 1);
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(b.stage.fEnabled, 1);
  EXPECT_EQ(b.stage.fLevel, 3);
  // A photo without a record: off at level 2.
  engine.Set(kIMcurrentPhoto, 3);
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(b.stage.fEnabled, 0);
  EXPECT_EQ(b.stage.fLevel, 2);
  // The record deleted: photo 2 has none either.
  engine.Set(kIMcurrentPhoto, 2);
  engine.CoPostMessage(kIMdeletePhotoState);
  b.stage.fLevel = 1;
  engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(b.stage.fLevel, 2);
}

// Says cancel once it has been asked `after` times.
class Canceller : public orv_test::TableParticipant {
 public:
  Canceller(cCollabMap* board, int after)
      : TableParticipant(board, {{kIMcancel, 0}}), fAfter(after) {}
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override {
    if (id == kIMcancel) return ++fAsked > fAfter ? 1 : 0;
    return TableParticipant::CoPublisherGetValue(id);
  }
  int fAsked = 0;
  int fAfter;
};

TEST(IrDustStage, TheEndsOfAPass) {
  const FilmScan f = MakeFilm(kTypeRGBI16, 120, 110, {{50, 50, 3}});
  struct Row {
    const char* name;
    int failAt, cancelAfter;
    std::int16_t result;
  };
  // The reading asks once a line (110), each long step once a row, then
  // once a delivered line.
  const Row rows[] = {{"a failed pull", 40, -1, 9},
                      {"cancel while reading", -1, 20, 1},
                      {"cancel in the decorrelation", -1, 150, 1},
                      {"cancel while delivering", -1, 110 + 3 * 110 + 30, 1}};
  for (const Row& row : rows) {
    IrBoard b;
    std::unique_ptr<Canceller> cancel;
    if (row.cancelAfter >= 0) cancel = std::make_unique<Canceller>(&b.board, row.cancelAfter);
    orv_test::ImageSource source(&b.board, f.scan.map, f.scan.rows);
    source.fFailAt = row.failAt;
    source.fError = 9;
    b.stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&b.stage, 7);
    EXPECT_EQ(out.result, row.result) << row.name;
    EXPECT_LT(out.lines, 110) << row.name;
    // Once failed, no further line.
    std::int32_t more = 1;
    Tbuffer buffer(b.stage.getOutputMap());
    ASSERT_TRUE(buffer.resize(1));
    EXPECT_EQ(b.stage.getImage(&more, &buffer), row.result) << row.name;
    EXPECT_EQ(more, 0) << row.name;
  }
}

TEST(IrDustStage, DumpsInThePrivateFolder) {
  const orv_enhance_test::DnsDebugScope debug(0x7E);
  const std::string& dir = debug.dns;
  const FilmScan f = MakeFilm(kTypeRGBI16, 120, 110, {{50, 50, 3}});
  {
    IrBoard b;
    orv_test::ImageSource source(&b.board, f.scan.map, f.scan.rows);
    b.stage.connectInput(&source);
    ASSERT_EQ(orv_test::PullAll(&b.stage, 7).result, 0);
  }
  struct Dumped {
    const char* name;
    std::uint16_t samples;
  };
  for (const Dumped& d : {Dumped{"_Src", 4}, Dumped{"_Dst", 3}, Dumped{"_IR", 1},
                          Dumped{"_Sigma", 1}, Dumped{"_Med", 1}}) {
    const std::string path = dir + "/ThwDustnScratchnSmooth" + d.name + "0000.tif";
    TIFFFile file(path.c_str(), 0x4949);
    ASSERT_NE(file.codec(), nullptr) << path;
    EXPECT_EQ(file.codec()->fSubfile.imageWidth, 120u) << path;
    EXPECT_EQ(file.codec()->fSubfile.imageLength, 110u) << path;
    EXPECT_EQ(file.codec()->fSubfile.samplesPerPixel, d.samples) << path;
  }
  // The dust's confidence is 0 in the IR dump, clear film's 255.
  TIFFFile ir((dir + "/ThwDustnScratchnSmooth_IR0000.tif").c_str(), 0x4949);
  std::vector<std::uint8_t> line(240);
  ASSERT_TRUE(ir.readLines(line.data(), 50, 1));
  const auto* samples = reinterpret_cast<const std::uint16_t*>(line.data());
  EXPECT_EQ(samples[50], 0);
  EXPECT_EQ(samples[90], 255 << 8);
  struct stat info {};
  ASSERT_EQ(::lstat((dir + "/ThwDustnScratchnSmooth.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace

namespace {

namespace si = orv_scan_images;

// The generated film beds with their dust, as the simulated scanner's
// adapter scans them with infrared (clear film at 95 % of full scale, the
// infrared darkened by a tenth of the red density; under dust the visible
// samples x 0.15 and the infrared 5 % of clear), the window of the
// scanner's 1200 dpi record: the dust is rebuilt within 3 % of full scale
// of the clean film, and elsewhere the film changes by less than its own
// grain.
// On a slide the dust left as it is stands a quarter of full scale off;
// on the dense negative less.
TEST(IrDustStage, TheFilmBedsDustIsRebuilt) {
  struct Row {
    const char* kind;
    double untouched;  // the least mean distance of the dust left as it is
  };
  for (const Row& row : {Row{"adapter-slides", 0.25}, Row{"adapter-negatives", 0.05}}) {
    const char* kind = row.kind;
    const orv_enhance_test::FilmBed film(kind);
    const si::Picture& clean = film.Clean();
    auto dusty = [&](int x, int y) { return film.Dusty(x, y); };
    const Picture scan =
        orv_enhance_test::Make(kTypeRGBI16, clean.width, clean.height, [&](int x, int y, int c) {
          if (c == 3) {
            if (dusty(x, y)) return 3113;
            const double d = -std::log10(std::max<double>(clean.at(x, y, 0), 1) / 65535.0);
            return int(std::floor(62258 * std::pow(10.0, -0.1 * d) + 0.5));
          }
          const int v = clean.at(x, y, c);
          return dusty(x, y) ? int(std::floor(v * 0.15 + 0.5)) : v;
        });
    IrBoard b;
    static const _HW_DUSTNSCRATCH_COEFFS kWide[] = {{0, 13, -3.0, -1.0}};
    b.scanner.Set(kIMhwDustnscratchCoeffs, CollabAddress(kWide));
    b.scanner.Set(kIMhwDustnscratchCount, 1);
    b.scanner.CoPostMessage(kIMhwDustnscratchCoeffs);
    b.scanner.CoPostMessage(kIMhwDustnscratchCount);
    orv_test::ImageSource source(&b.board, scan.map, scan.rows);
    b.stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&b.stage, 16);
    ASSERT_EQ(out.result, 0) << kind;
    ASSERT_EQ(out.map.fType, kTypeRGB16) << kind;
    double error = 0, untouched = 0, rest = 0, grain = 0;
    long n = 0, m = 0, g = 0;
    for (int y = 0; y < clean.height; ++y) {
      for (int x = 0; x < clean.width; ++x) {
        for (int c = 0; c < 3; ++c) {
          const double d = double(out.Row16(y)[x * 3 + c]) - clean.at(x, y, c);
          if (dusty(x, y)) {
            error += std::fabs(d);
            untouched += std::fabs(double(At(scan, x, y, c)) - clean.at(x, y, c));
            ++n;
          } else {
            rest += d * d;
            ++m;
            if (x > 0 && x + 1 < clean.width && !dusty(x - 1, y) && !dusty(x + 1, y)) {
              // The film's own grain: a second difference / sqrt(6).
              const double s2 =
                  double(clean.at(x - 1, y, c)) - 2.0 * clean.at(x, y, c) + clean.at(x + 1, y, c);
              grain += s2 * s2 / 6;
              ++g;
            }
          }
        }
      }
    }
    EXPECT_LE(error / n, 0.03 * 65535) << kind;
    EXPECT_GE(untouched / n, row.untouched * 65535) << kind;
    EXPECT_LE(std::sqrt(rest / double(m)), std::sqrt(grain / double(g))) << kind;
  }
}

}  // namespace
