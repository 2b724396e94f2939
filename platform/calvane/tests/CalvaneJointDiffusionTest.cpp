// Two-level dyes diffused together give, dye by dye, the planes and the
// carried errors of each dye diffused on its own, in both builds of the
// joint diffusion (AVX2 where the processor has it, and the baseline): two
// to four dyes, rows cut inside a byte and at its ends, both ways of the
// serpentine, white where every dye is white at once (in whole bytes at a
// row's start, middle and end, and whole rows), where some dyes are, and
// scattered; saturated and half tones whose errors reach their largest
// either way, with white after them; the errors handed back between bands
// and taken up again.  Through the API, each dye of a set has the planes it
// has alone, whether the set's dyes go together or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/calvane/CalvaneInternal.h"
#include "platform/calvane/tests/CalvaneTestUtil.h"

namespace {

using calvane::DyeState;

DyeState TwoLevelDye(unsigned index, uint32_t width) {
  DyeState d;
  d.levels = 2;
  d.bits = 1;
  d.capPixels = width;
  d.capBytes = (width + 7) / 8;
  d.errCur.assign(width + 2, 0);
  d.errNext.assign(width + 2, 0);
  for (int v = 0; v < 256; ++v) d.lut[v] = uint16_t(v == 0 ? 0 : v * (4095 - 300 * index) / 255);
  return d;
}

enum Layout { kScattered, kAllWhiteBytes, kSomeDyesWhite, kWhiteRows, kExtremes };

// The tone of dye `l` at (x, y); 0 is white.
uint8_t Tone(Layout layout, unsigned l, uint32_t x, uint32_t y, uint32_t width, uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  const auto v = uint8_t((seed >> 16) & 0xFF);
  switch (layout) {
    case kScattered:
      return (x + y + l) % 5 == 0 ? 0 : v;
    case kAllWhiteBytes:
      return (x < 8 * (y % 3)) || (x >= 16 && x < 40) || x + 8 >= width ? 0 : v;
    case kSomeDyesWhite:
      return (l + y) % 3 == 0 || (l == 1 && x >= 8 && x < 24) ? 0 : v;
    case kWhiteRows:
      return y % 4 == 2 ? 0 : v;
    case kExtremes: {  // runs of full tone, of tones either side of half, and of white
      static constexpr uint8_t kTones[] = {255, 1, 127, 128, 129, 0, 254, 2};
      return kTones[((x / 3) * 5 + y + l + (v >> 7)) % 8];
    }
  }
  return v;
}

TEST(CalvaneJointDiffusion, DyesTogetherGiveThePlanesAndErrorsOfEachOnItsOwn) {
  for (calvane::JointBuild build : {calvane::JointBuild::kBaseline, calvane::JointBuild::kAVX2}) {
    if (!calvane::JointBuildRuns(build)) continue;
    for (Layout layout : {kScattered, kAllWhiteBytes, kSomeDyesWhite, kWhiteRows, kExtremes})
      for (unsigned n : {2u, 3u, 4u})
        for (uint32_t width : {1u, 7u, 8u, 9u, 13u, 16u, 61u, 100u, 173u, 250u}) {
          constexpr uint32_t kRows = 12, kBand = 5;
          std::vector<DyeState> alone, together;
          for (unsigned l = 0; l < n; ++l) {
            alone.push_back(TwoLevelDye(l, width));
            together.push_back(TwoLevelDye(l, width));
          }
          std::vector<DyeState*> dyes;
          for (auto& d : together) dyes.push_back(&d);
          calvane::JointRows joint;
          uint32_t seed = width * 7 + n + 31 * unsigned(layout);
          bool same = true;
          for (uint32_t y = 0; y < kRows && same; ++y) {
            std::vector<std::vector<uint8_t>> src(n, std::vector<uint8_t>(width));
            for (uint32_t x = 0; x < width; ++x)
              for (unsigned l = 0; l < n; ++l) src[l][x] = Tone(layout, l, x, y, width, seed);
            if (y % kBand == 0) calvane::JointBegin(joint, dyes.data(), n, width);
            std::vector<std::vector<uint8_t>> planesAlone(n), planesTogether(n);
            const uint8_t* srcs[4];
            uint8_t* outs[4];
            for (unsigned l = 0; l < n; ++l) {
              planesAlone[l].assign((width + 7) / 8, 0);
              planesTogether[l].assign((width + 7) / 8, 0);
              calvane::DiffuseRow(alone[l], src[l].data(), nullptr, width, y % 2 == 1,
                                  planesAlone[l].data());
              srcs[l] = src[l].data();
              outs[l] = planesTogether[l].data();
            }
            calvane::DiffuseJointRowWith(build, joint, n, srcs, width, y % 2 == 1, outs);
            if (y % kBand == kBand - 1 || y + 1 == kRows)
              calvane::JointEnd(joint, dyes.data(), n, width);
            for (unsigned l = 0; l < n; ++l) {
              EXPECT_EQ(planesAlone[l], planesTogether[l])
                  << "build " << int(build) << ", layout " << int(layout) << ", " << n << " dyes, "
                  << width << " pixels: dye " << l << " row " << y;
              same = same && planesAlone[l] == planesTogether[l];
            }
          }
          // The errors the next band starts from.
          for (unsigned l = 0; l < n; ++l)
            EXPECT_EQ(std::vector<int32_t>(alone[l].errCur.begin() + 1,
                                           alone[l].errCur.begin() + 1 + width),
                      std::vector<int32_t>(together[l].errCur.begin() + 1,
                                           together[l].errCur.begin() + 1 + width))
                << "build " << int(build) << ", layout " << int(layout) << ", " << n << " dyes, "
                << width << " pixels: dye " << l;
        }
  }
}

// A colourful page, in which every dye inks about as much as the others.
TEST(CalvaneJointDiffusion, EachDyeOfASetHasThePlanesItHasAlone) {
  using calvane_test::Dye;
  using calvane_test::Raster;
  const struct {
    const char* what;
    std::vector<TOrvDyeFormat> dyes;
  } kSets[] = {
      {"two levels", calvane_test::Kcmy()},
      {"colour only", {Dye(2, 2, 600, 600), Dye(4, 2, 600, 600), Dye(6, 2, 600, 600)}},
      {"three levels", calvane_test::Kcmy(600, 600, 3)},
      {"colour at 1200", calvane_test::Kcmy(600, 1200)},
      {"colour at 1200 x 600",
       {Dye(0, 2, 600, 600), Dye(2, 2, 1200, 600), Dye(4, 2, 1200, 600), Dye(6, 2, 1200, 600)}},
      {"colour at 600 x 1200",
       {Dye(0, 2, 600, 600), Dye(2, 2, 600, 1200), Dye(4, 2, 600, 1200), Dye(6, 2, 600, 1200)}},
  };
  constexpr uint32_t kWidth = 61, kHeight = 12;
  calvane_test::Image img(kWidth, kHeight);
  uint32_t seed = 5;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      img.Set(x, y, (seed >> 8) & 0x7F7F7F);
    }
  const auto planesOf = [](const std::vector<Raster>& rasters, uint16_t dye) {
    std::vector<std::vector<uint8_t>> planes;
    for (const Raster& r : rasters)
      for (const calvane_test::Plane& p : r)
        if (p.dye == dye) planes.push_back(p.bytes);
    return planes;
  };
  for (const auto& set : kSets) {
    calvane_test::PageRun run;
    run.dyes = set.dyes;
    run.config = calvane_test::Config(run.dyes, kWidth * 2 + 50);
    const std::vector<Raster> together = run.Run(img, calvane_test::Bands(kHeight, 5));
    ASSERT_EQ(run.status, 0) << set.what;
    for (size_t i = 0; i < set.dyes.size(); ++i) {
      calvane_test::PageRun alone;
      alone.dyes = {set.dyes[i]};
      alone.config = calvane_test::Config(alone.dyes, kWidth * 2 + 50);
      const std::vector<Raster> own = alone.Run(img, calvane_test::Bands(kHeight, 5));
      ASSERT_EQ(alone.status, 0) << set.what;
      const auto planes = planesOf(together, uint16_t(i));
      EXPECT_FALSE(planes.empty()) << set.what << ": dye " << i;
      EXPECT_EQ(planes, planesOf(own, 0)) << set.what << ": dye " << i;
    }
  }
}

}  // namespace
