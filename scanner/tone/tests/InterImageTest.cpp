// The density tables, the inter-image correction and its stage, the
// exposure settings.

#include "scanner/tone/Tdensity.h"
#include "scanner/tone/TexposureSettings.h"
#include "scanner/tone/TinterImage.h"
#include "scanner/tone/TpaperInterImage.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using orv_tone_test::Pixel;

// Row by row. The boards keep its address, so it has to outlive them.
const double kIdentity9[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The two tables are static and shared by their users. They go away with the last user and the
// pointers return to null, after which a new user can build them afresh. The values next to the
// ends do not survive the round trip: 0 comes back as 1 and 65534 as 65535.
TEST(Density, TablesRoundTripAndAreRebuiltAfterTheLastUser) {
  cCollabMap board;
  const double zero[18] = {};
  orv_test::TableParticipant scanner(&board, {{kIMneg3x3Matrix, CollabAddress(kIdentity9)},
                                              {kIMneg6x3Matrix, CollabAddress(zero)}});
  {
    TinterImage correction(&board);
    ASSERT_TRUE(correction.initialize());
    EXPECT_TRUE(correction.isZero());
    struct Row {
      std::uint16_t in, out;
    };
    for (const Row& row : {Row{2, 2}, Row{100, 100}, Row{1000, 1000}, Row{32768, 32768}, Row{0, 1},
                           Row{65534, 65535}}) {
      std::uint16_t r = row.in, g = row.in, b = row.in;
      correction.apply(&r, &g, &b);
      EXPECT_EQ(r, row.out) << row.in;
      EXPECT_EQ(g, row.out) << row.in;
      EXPECT_EQ(b, row.out) << row.in;
    }
    // Has to stay inside this block, because the tables exist only as long as the correction does.
    EXPECT_EQ(Tdensity::m_toDensity[65535], 0);
    EXPECT_EQ(Tdensity::m_toRadiance[0], 65535);
    EXPECT_EQ(Tdensity::m_toRadiance[65535], 0);
  }
  EXPECT_EQ(Tdensity::m_toDensity, nullptr);
  EXPECT_EQ(Tdensity::m_toRadiance, nullptr);
  Tdensity again;
  EXPECT_TRUE(again.buildTables());
  EXPECT_NE(Tdensity::m_toRadiance, nullptr);
}

// The build makes two allocations, and losing either one must fail it. The object is made before
// the refusal is armed and is new in each round, so no table is left over from the round before.
TEST(Density, RefusedTablesFailTheBuild) {
  for (int nth : {1, 2}) {
    Tdensity density;
    orv_test::RefusedAllocation refuse(nth);
    EXPECT_FALSE(density.buildTables()) << nth;
  }
}

// The correction as written, in 64 bits.
Pixel InterImageReference(const std::int32_t c[18], const std::int32_t m[9], Pixel p) {
  // Reads the shared tables, so an initialized correction must be alive when this is called.
  const std::uint16_t* toD = Tdensity::m_toDensity;
  const std::uint16_t* toR = Tdensity::m_toRadiance;
  const std::int64_t dR = toD[p[0]], dG = toD[p[1]], dB = toD[p[2]];
  // The floor of 255 applies to the differences alone; the densities being corrected keep their
  // own values. Two channels that are both below 255 count as equal.
  const std::int64_t fR = std::max<std::int64_t>(dR, 255), fG = std::max<std::int64_t>(dG, 255),
                     fB = std::max<std::int64_t>(dB, 255);
  std::int64_t r = dR, g = dG, b = dB;
  // Each pair has one coefficient for either sign of the difference, in units of 1/8192. The shift
  // works on the magnitude and the sign is applied afterwards, which matters for rounding: with a
  // difference of 100 and a coefficient of 409, 40900 >> 13 is 4, so the other direction gives -4,
  // whereas shifting -40900 would give -5.
  r += fR > fG ? ((fR - fG) * c[0]) >> 13 : -(((fG - fR) * c[1]) >> 13);
  r += fR > fB ? ((fR - fB) * c[2]) >> 13 : -(((fB - fR) * c[3]) >> 13);
  g += fG > fR ? ((fG - fR) * c[6]) >> 13 : -(((fR - fG) * c[7]) >> 13);
  g += fG > fB ? ((fG - fB) * c[8]) >> 13 : -(((fB - fG) * c[9]) >> 13);
  b += fB > fR ? ((fB - fR) * c[12]) >> 13 : -(((fR - fB) * c[13]) >> 13);
  b += fB > fG ? ((fB - fG) * c[14]) >> 13 : -(((fG - fB) * c[15]) >> 13);
  // Clamped before the lookup, since a corrected density can leave the table at either end.
  const std::int64_t rr = toR[std::clamp<std::int64_t>(r, 0, 65535)];
  const std::int64_t rg = toR[std::clamp<std::int64_t>(g, 0, 65535)];
  const std::int64_t rb = toR[std::clamp<std::int64_t>(b, 0, 65535)];
  Pixel out;
  for (int k = 0; k < 3; ++k) {
    const std::int64_t s = (m[k * 3] * rr + m[k * 3 + 1] * rg + m[k * 3 + 2] * rb) >> 13;
    out[std::size_t(k)] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(s, 0, 65535));
  }
  return out;
}

// The reference takes the coefficients and the matrix from the correction itself, so the pixel
// loop checks the arithmetic and the loop before it checks the conversion. A coefficient of 6.0 is
// 49152 in fixed point; times a density difference of 65280 that is about 3.2 thousand million,
// more than a signed 32-bit number holds.
TEST(InterImage, ApplyEqualsItsReferenceAlsoForLargeCoefficients) {
  struct Row {
    const char* name;
    double scale;  // of the coefficients and the matrix
  };
  // Scaled by 30: coefficients up to 6.0 and a back matrix up to 27, whose
  // products leave 32 bits.
  for (const Row& row : {Row{"small", 1.0}, Row{"4 and more", 30.0}}) {
    cCollabMap board;
    double coefficients[18];
    for (int i = 0; i < 18; ++i) coefficients[i] = row.scale * (0.05 * (i % 7) - 0.1);
    const double back[9] = {row.scale * 0.9, 0.1, -0.05, 0.05, row.scale, 0.0, -0.1, 0.2, 1.1};
    orv_test::TableParticipant scanner(&board, {{kIMneg3x3Matrix, CollabAddress(back)},
                                                {kIMneg6x3Matrix, CollabAddress(coefficients)}});
    TinterImage correction(&board);
    ASSERT_TRUE(correction.initialize());
    for (int i = 0; i < 18; ++i) {
      // The conversion truncates toward zero: -0.1 x 8192 = -819.2 becomes -819.
      EXPECT_EQ(correction.fCoefficients[i], std::int32_t(coefficients[i] * 8192.0));
    }
    for (const Pixel& p : orv_tone_test::RandomPixels(2000, 17)) {
      Pixel got = p;
      correction.apply(&got[0], &got[1], &got[2]);
      ASSERT_EQ(got, InterImageReference(correction.fCoefficients, correction.fMatrix, p))
          << row.name << " " << p[0] << "," << p[1] << "," << p[2];
    }
  }
}

// With kIMuseNextGenPipeline set, the first two inputs of each group of six are spread over two
// pairs, so a difference counts equally in both directions. In the second group, input 6 (0.07, or
// 573) fills entries 6 and 7, and input 7 (0.08, or 655) fills entries 8 and 9. Inputs 8 and 9 are
// not used, and the last two are copied straight.
TEST(InterImage, EnhancedDefaultsMakeThePairsEqual) {
  cCollabMap board;
  double coefficients[18];
  for (int i = 0; i < 18; ++i) coefficients[i] = 0.01 * (i + 1);
  orv_test::TableParticipant scanner(
      &board, {{kIMneg6x3Matrix, CollabAddress(coefficients)}, {kIMuseNextGenPipeline, 1}});
  TinterImage correction(&board);
  ASSERT_TRUE(correction.initialize());
  const std::int32_t* c = correction.fCoefficients;
  auto fixed = [&](int i) { return std::int32_t(coefficients[i] * 8192.0); };
  for (int group = 0; group < 3; ++group) {
    const int b = group * 6;
    EXPECT_EQ(c[b], fixed(b));
    EXPECT_EQ(c[b + 1], fixed(b));
    EXPECT_EQ(c[b + 2], fixed(b + 1));
    EXPECT_EQ(c[b + 3], fixed(b + 1));
    EXPECT_EQ(c[b + 4], fixed(b + 4));
    EXPECT_EQ(c[b + 5], fixed(b + 5));
  }
}

// Two stages use one correction: the second preInit must find the existing object and not replace
// it.
TEST(InterImage, TheStageSharesOneCorrectionAndPassesWithoutCoefficients) {
  cCollabMap board;
  double coefficients[18] = {};
  orv_test::TableParticipant scanner(&board, {{kIMneg3x3Matrix, CollabAddress(kIdentity9)},
                                              {kIMneg6x3Matrix, CollabAddress(coefficients)}});
  TpaperInterImage first(&board);
  TpaperInterImage second(&board);
  ASSERT_EQ(first.preInit(), 0);
  TinterImage* shared = TpaperInterImage::Shared();
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(second.preInit(), 0);
  EXPECT_EQ(TpaperInterImage::Shared(), shared);

  const std::vector<Pixel> pixels = orv_tone_test::RandomPixels(50, 2);
  // Exact equality needs more than zero coefficients, since the tables alone would turn 65534 into
  // 65535. The stage has to pass the pixels by.
  EXPECT_EQ(orv_tone_test::RunPixels(&board, &first, pixels), pixels);
  // Written straight into the array whose address the board holds. No message follows, so the next
  // pass must read the coefficients again.
  coefficients[0] = 0.5;
  coefficients[13] = 0.25;
  const std::vector<Pixel> got = orv_tone_test::RunPixels(&board, &first, pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(got[i], InterImageReference(shared->fCoefficients, shared->fMatrix, pixels[i]));
  }
}

// A refusal must not stick: once memory is available, the same stage starts normally.
TEST(InterImage, RefusedMemoryFailsThePass) {
  cCollabMap board;
  TpaperInterImage stage(&board);
  {
    orv_test::RefusedAllocation refuse(1);
    EXPECT_EQ(stage.preInit(), 2);
  }
  EXPECT_EQ(stage.preInit(), 0);
}

// Follows one stage through its settings, clearing fHeard between steps so that each check sees
// the notices of its own step. The order within a list counts: the change is announced before the
// restart.
TEST(ExposureSettings, PassFlagsMediaAndTheirNotices) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMxpaReady, 0}, {kIMautoExposureEnabled, 1}});
  engine.Subscribe({kIMxpaChanged, kIMphotoNegativeChanged, kIMstartUp});
  TexposureSettings stage(&board);
  engine.fHeard.clear();

  // The adapter is not ready: the flag stays 0, 20469 but no restart.
  engine.CoPutValue(kIMxpaScanEnabled, 1);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMxpaScanEnabled)), 0);
  EXPECT_EQ(engine.fHeard, std::vector<COLLAB_MSG>{kIMxpaChanged});
  engine.fHeard.clear();
  // Readiness is changed without a message; the stage looks at it when the next put arrives.
  engine.Set(kIMxpaReady, 1);
  engine.CoPutValue(kIMxpaScanEnabled, 1);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMxpaScanEnabled)), 1);
  EXPECT_EQ(engine.fHeard, (std::vector<COLLAB_MSG>{kIMxpaChanged, kIMstartUp}));
  engine.fHeard.clear();

  engine.CoPutValue(kIMphotoNegativeEnabled, 1);
  EXPECT_EQ(engine.fHeard, (std::vector<COLLAB_MSG>{kIMphotoNegativeChanged, kIMstartUp}));
  engine.fHeard.clear();
  engine.CoPutValue(kIMphotoNegativeEnabled, 1);  // the same again: nothing
  EXPECT_TRUE(engine.fHeard.empty());

  // The pass flags end with the pass.
  engine.CoPostMessage(kIMdoAutoExposure);
  engine.CoPostMessage(kIMdoAutoColor);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMdoAutoExposure)), 1);
  // Ending the pass clears both requests, so a later pass does not repeat them unasked.
  EXPECT_EQ(stage.postTerm(), 0);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMdoAutoExposure)), 0);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMdoAutoColor)), 0);
  // Automatic exposure switched off clears the pass request.
  engine.CoPostMessage(kIMdoAutoExposure);
  engine.Set(kIMautoExposureEnabled, 0);
  engine.CoPostMessage(kIMautoExposureEnabled);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMdoAutoExposure)), 0);
}

}  // namespace
