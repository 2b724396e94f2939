// End to end over SANE's test backend: the image model's finals, driven by
// the engine's stand-in, through the class factory, the scanner source and
// the SANE driver bundle, in a private SANE configuration. The bundle gives
// SANE's own samples under the sRGB tables the decompression stage sends,
// and that stage takes them back to linear light (the software tone stages
// that would encode them again stand aside here), so each final is
// scanimage's of the same options in linear light, within 1; the backend's
// faults come back as the engine's errors.
#include <gtest/gtest.h>

#include "scanner/device/stages/KembraStages.h"
#include "scanner/device/stages/tests/ModelFinal.h"
#include "scanner/pipeline/model/cImageModel.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/SaneTestConfig.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/EngineDouble.h"
#include "tests/support/scan/PassThroughStages.h"
#include "tests/support/scan/SaneDecode.h"
#include "tests/support/scan/SelectionMapDouble.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An 8-bit image: from a raw scan file or a binary PNM.
struct Image {
  std::uint32_t width = 0, height = 0, channels = 0;
  std::vector<std::vector<int>> rows;
};

Image FromRaw(const std::string& path) {
  const orv_stages_test::RawScan raw = orv_stages_test::ReadRawScan(path);
  Image image;
  if (raw.bits != 8) return image;
  image.width = raw.width;
  image.height = raw.height;
  image.channels = raw.channels;
  for (std::uint32_t y = 0; y < raw.height; ++y) {
    std::vector<int> row;
    for (std::uint32_t i = 0; i < raw.width * raw.channels; ++i) row.push_back(raw.Sample(y, i));
    image.rows.push_back(row);
  }
  return image;
}

Image FromPnm(const std::string& b) {
  std::size_t at = 0;
  auto token = [&] {
    while (at < b.size() && (std::isspace(static_cast<unsigned char>(b[at])) || b[at] == '#')) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    std::string t;
    while (at < b.size() && !std::isspace(static_cast<unsigned char>(b[at]))) t += b[at++];
    return t;
  };
  Image image;
  if (token() != "P6") return image;
  image.channels = 3;
  image.width = static_cast<std::uint32_t>(std::stoul(token()));
  image.height = static_cast<std::uint32_t>(std::stoul(token()));
  token();  // maxval 255
  ++at;
  // scanimage writes SANE's lines as they came: the payload gives a line's
  // length.
  const std::size_t line = image.height != 0 ? (b.size() - at) / image.height : 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::vector<int> row;
    for (std::uint32_t i = 0; i < image.width * 3; ++i)
      row.push_back(static_cast<unsigned char>(b[at + y * line + i]));
    image.rows.push_back(row);
  }
  return image;
}

// 1/300 inch of a length in mm.
int Bed(double mm) { return static_cast<int>(std::lround(mm * 300 / 25.4)); }

using Conf = std::map<std::string, std::string>;

struct SaneScan {
  explicit SaneScan(const Conf& conf = {}) : sane(conf) {
    environment.Set("ORV_ROOT", ORV_BUILD_ROOT)
        .Set("ORV_PREFS_ROOT", folder.PathOf("prefs"))
        .Set("TMPDIR", folder.Path())
        .Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin");
    orv_test::InstallRecordingScript(folder, "xdg-mime");
    model = std::make_unique<orv::model::cImageModel>(&board);
    engine.Startup();
  }
  ~SaneScan() { model.reset(); }

  // A colour final of `area` (1/300 inch) at `resolution`, saved raw for
  // the caller; the engine error.
  std::int32_t Final(const TrectBase& area, std::int32_t resolution) {
    engine.CoPutValue(kIMimageType, 3);
    return orv_stages_test::SaveRawFinal(engine, folder, area, resolution, &rawPath);
  }
  // scanimage -d test:0 in colour with `options`, in the same configuration.
  Image Scanimage(const std::string& options) {
    const std::string out = folder.PathOf("scanimage.pnm");
    // scanimage cancels the backend's reader as the bundle does: with the
    // same guard preloaded, lest it hang now and then.
    const std::string line = "LD_PRELOAD='" ORV_SANE_HOST_PRELOAD
                             "' scanimage -d test:0 --format=pnm --mode Color --depth 8 " +
                             options + " > '" + out + "' 2> '" + out + ".log'";
    if (std::system(line.c_str()) != 0)
      throw std::runtime_error("scanimage failed: " + orv_test::ReadFile(out + ".log"));
    return FromPnm(orv_test::ReadFile(out));
  }

  orv_sane_test::SaneConfig sane;
  orv_test::TempFolder folder{"orv-scan-e2e-sane"};
  orv_test::EnvironmentScope environment;
  cCollabMap board;
  orv_test::PassThroughStages stages;
  orv_test::SelectionMapMaker selectionMap;
  orv_test::EngineDouble engine{&board};
  std::unique_ptr<orv::model::cImageModel> model;
  std::string rawPath;
};

// The samples of `got` that are not `want`'s (scanimage's, cut at
// (column, line); white where it has none) as this road carries them, by
// more than 1; -1 for another layout. The backend's profile fixes the
// scanner's gamma: the tables sent are the sRGB curve, under which the
// bundle gives SANE's own samples as codes, and the decompression stage
// takes each code c back to linear light, to the least value the curve
// lifts to c x 256 (the top code not below the plain transfer's 65280).
int Mismatches(orv_test::EngineDouble& engine, const Image& got, const Image& want,
               std::uint32_t column = 0, std::uint32_t line = 0) {
  if (got.channels != 3 || want.channels != 3) return -1;
  const auto* sent =
      reinterpret_cast<const KembraGammaTables*>(engine.CoGetValue(kIMscannerGammaTables));
  if (sent == nullptr || sent->size != 4096 * 2) return -1;
  std::vector<std::uint16_t> tables[3];
  for (int c = 0; c < 3; ++c) {
    const auto* t = static_cast<const std::uint16_t*>(c == 0   ? sent->red
                                                      : c == 1 ? sent->green
                                                               : sent->blue);
    tables[c].assign(t, t + 4096);
  }
  Ttonemap srgb(65536, kGammaFormulaPlain);
  srgb.sRGBgamma();
  const std::vector<std::uint16_t> curve(srgb.entries(), srgb.entries() + 65536);
  auto linear8 = [&curve](int code) {
    const auto at = std::lower_bound(curve.begin(), curve.end(), std::uint16_t(code * 256));
    const int value = static_cast<int>(at - curve.begin());
    return (code == 255 ? std::max(value, 65280) : value) >> 8;
  };
  int wrong = 0;
  for (std::uint32_t y = 0; y < got.height; ++y) {
    for (std::uint32_t i = 0; i < got.width * 3; ++i) {
      const std::uint32_t wy = y + line, wi = i + column * 3;
      const int s = wy < want.height && wi < want.width * 3 ? want.rows[wy][wi] : 255;
      wrong += std::abs(got.rows[y][i] - linear8(orv_sane_test::Map8(tables[i % 3], s))) > 1;
    }
  }
  return wrong;
}

// SANE reads its configuration once a process: each case here has one
// final (ctest runs every case in a process of its own).
// The window from (40, 60) mm, 472 and 709 in 1/300 inch, is cut from the
// bundle's scan from the whole millimetres before it, (39, 60) mm: 11
// pixels and no line in at 300 dpi. The backend's picture counts from its
// scan's corner: scanimage scans from there too.
TEST(SaneEndToEnd, AColourWindowAt300DpiIsScanimagesThroughTheTablesSent) {
  SaneScan scan(Conf{{"test-picture", "\"Color pattern\""}});
  const Image want = scan.Scanimage("--resolution 300 -l 39 -t 60 -x 30 -y 30");
  ASSERT_EQ(scan.Final({Bed(60), Bed(40), Bed(80), Bed(60)}, 300), 0);
  const Image got = FromRaw(scan.rawPath);
  EXPECT_EQ(got.width, 237u);  // 709 - 472
  EXPECT_EQ(Mismatches(scan.engine, got, want, 11, 0), 0);
}

// 200 mm at 50 dpi is 393.7 pixels: the final is the 394 the image model
// asked for, the device's 393 and a white one past the bed's end, never
// resampled.
TEST(SaneEndToEnd, TheFullBedAt50DpiIsScanimages) {
  SaneScan scan(Conf{{"test-picture", "\"Color pattern\""}});
  const Image want = scan.Scanimage("--resolution 50 -l 0 -t 0 -x 200 -y 200");
  ASSERT_EQ(want.width, 393u);
  ASSERT_EQ(scan.Final({0, 0, Bed(200), Bed(200)}, 50), 0);
  const Image got = FromRaw(scan.rawPath);
  EXPECT_EQ(got.width, 394u);
  EXPECT_EQ(got.height, 394u);
  EXPECT_EQ(Mismatches(scan.engine, got, want), 0);
}

TEST(SaneEndToEnd, AJammedDeviceIsError12) {
  SaneScan jammed(Conf{{"read-status-code", "\"SANE_STATUS_JAMMED\""}});
  EXPECT_EQ(jammed.Final({0, 0, Bed(10), Bed(10)}, 75), 12);
  EXPECT_FALSE(jammed.engine.Busy());
}

TEST(SaneEndToEnd, AFeederPastItsTenPagesIsError27) {
  const TrectBase area{0, 0, Bed(10), Bed(10)};
  SaneScan feeder;
  feeder.engine.CoPutValue(kIMadfEnabled, 1);
  ASSERT_EQ(CollabInt(feeder.engine.CoGetValue(kIMadfEnabled)), 1);
  for (int page = 0; page < 10; ++page) ASSERT_EQ(feeder.Final(area, 75), 0) << page;
  EXPECT_EQ(feeder.Final(area, 75), 27);
  EXPECT_FALSE(feeder.engine.Busy());
}

}  // namespace
