// Two-level dyes diffused together give, dye by dye, the planes and the
// carried errors of each dye diffused on its own: two to four dyes, rows cut
// inside a byte and at its ends, both ways of the serpentine, white where
// every dye is white at once (in whole bytes at a row's start, middle and
// end, and whole rows), where some dyes are, and scattered; the errors
// handed back between bands and taken up again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/calvane/CalvaneInternal.h"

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

enum Layout { kScattered, kAllWhiteBytes, kSomeDyesWhite, kWhiteRows };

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
  }
  return v;
}

TEST(CalvaneJointDiffusion, DyesTogetherGiveThePlanesAndErrorsOfEachOnItsOwn) {
  for (Layout layout : {kScattered, kAllWhiteBytes, kSomeDyesWhite, kWhiteRows})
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
          calvane::DiffuseJointRow(joint, dyes.data(), n, srcs, width, y % 2 == 1, outs);
          if (y % kBand == kBand - 1 || y + 1 == kRows)
            calvane::JointEnd(joint, dyes.data(), n, width);
          for (unsigned l = 0; l < n; ++l) {
            EXPECT_EQ(planesAlone[l], planesTogether[l])
                << "layout " << int(layout) << ", " << n << " dyes, " << width << " pixels: dye "
                << l << " row " << y;
            same = same && planesAlone[l] == planesTogether[l];
          }
        }
        // The errors the next band starts from.
        for (unsigned l = 0; l < n; ++l)
          EXPECT_EQ(std::vector<int32_t>(alone[l].errCur.begin() + 1,
                                         alone[l].errCur.begin() + 1 + width),
                    std::vector<int32_t>(together[l].errCur.begin() + 1,
                                         together[l].errCur.begin() + 1 + width))
              << "layout " << int(layout) << ", " << n << " dyes, " << width << " pixels: dye "
              << l;
      }
}

}  // namespace
