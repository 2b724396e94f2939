#pragma once
// The enhancement tests' frame: a picture of 16-bit samples from a
// function, its samples (lines beyond the edges repeat the edge line), and
// a stage pulled over it in bands of 1, 7 and 20 lines, which must agree.

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Transform.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scan/StageHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv_enhance_test {

struct Picture {
  TransformMap map;
  std::vector<std::uint8_t> rows;
};

inline Picture Make(IMAGE_TYPE type, int width, int height,
                    const std::function<int(int x, int y, int c)>& f) {
  Picture p{orv_test::MakeMap(type, kFormat16Bit, width, height), {}};
  p.rows = orv_test::Rows16(p.map, [&](std::int32_t x, std::int32_t y, std::int32_t c) {
    return static_cast<std::uint16_t>(std::clamp(f(x, y, c), 0, 65535));
  });
  return p;
}

inline std::uint16_t At(const Picture& p, int x, int y, int c) {
  y = std::clamp(y, 0, p.map.fHeight - 1);
  return reinterpret_cast<const std::uint16_t*>(
      p.rows.data() + y * p.map.fBytesPerRow)[x * p.map.fSamplesPerPixel + c];
}

// A round speck of dust, in pixels.
struct Speck {
  int x, y, radius;
};

// Whether (x, y) lies within `margin` of one of the specks.
inline bool InSpeck(const std::vector<Speck>& specks, int x, int y, int margin = 0) {
  for (const Speck& s : specks) {
    const int r = s.radius + margin;
    if ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) <= r * r) return true;
  }
  return false;
}

inline orv_test::Pulled Bands(Transform& stage, cCollabMap* board, const Picture& p) {
  orv_test::Pulled result;
  bool have = false;
  for (std::int32_t band : {1, 7, 20}) {
    orv_test::ImageSource source(board, p.map, p.rows);
    stage.connectInput(&source);
    orv_test::Pulled out = orv_test::PullAll(&stage, band);
    stage.connectInput(nullptr);
    if (have) {
      EXPECT_EQ(out.rows, result.rows) << "band " << band;
      EXPECT_EQ(out.result, result.result) << "band " << band;
    } else {
      result = out;
      have = true;
    }
  }
  return result;
}

// A generated film bed at 300 dpi, 16 bits (the adapter's top half: 2 x 2.5
// inches), 40 specks and 3 scratches on it, and which of its pixels lie
// under that dust as the simulated adapter decides it.
struct FilmBed {
  explicit FilmBed(const char* kind) {
    orv_scan_images::BedOptions o;
    o.seed = 3;
    o.resolution = 300;
    o.depth = 16;
    o.width = 2.0;
    o.height = 2.5;
    o.values = {{"specks", "40"}, {"scratches", "3"}};
    bed = orv_scan_images::MakeBed(kind, o);
    width = bed.picture.width;
    height = bed.picture.height;
    under.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        under[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
            orv_scan_images::UnderAdapterDust(bed.truth["dust"], x, y, 300) ? 1 : 0;
      }
    }
  }
  // False outside the picture.
  bool Dusty(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           under[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0;
  }
  const orv_scan_images::Picture& Clean() const { return bed.picture; }
  const orv_scan_images::Truth& Dust() const { return bed.truth["dust"]; }

  orv_scan_images::Bed bed;
  int width = 0, height = 0;
  std::vector<std::uint8_t> under;
};

// For its scope: the registry's DNSDebug at `mask`, in preferences and a
// temporary folder of the test's own; `dns` is the folder the dust stages
// then write into.
struct DnsDebugScope {
  explicit DnsDebugScope(std::int32_t mask) {
    env.Set("ORV_PREFS_ROOT", temp.PathOf("prefs")).Set("TMPDIR", temp.Path());
    const orv::cf::CFHolder<CFNumberRef> number(
        CFNumberCreate(nullptr, kCFNumberSInt32Type, &mask));
    CFPreferencesSetAppValue(CFSTR("DNSDebug"), number.get(), CFSTR("com.orv.scanvela.registry"));
    char folder[MAX_PATH] = {};
    if (GetTempPath(sizeof folder, folder) == 0) ADD_FAILURE() << "no temporary folder";
    dns = std::string(folder) + "DNSDebug";
  }
  ~DnsDebugScope() {
    CFPreferencesSetAppValue(CFSTR("DNSDebug"), nullptr, CFSTR("com.orv.scanvela.registry"));
  }
  orv_test::TempFolder temp;
  orv_test::EnvironmentScope env;
  std::string dns;
};

}  // namespace orv_enhance_test
