// The colour-matrix base and its stages: the line loops against per-pixel
// references written from the formulas, the edge cases, the hand-over.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/TmatrixControl.h"
#include "scanner/tone/TmatrPrint.h"
#include "scanner/tone/TmatrSlide.h"
#include "scanner/tone/TmatrixMult.h"
#include "scanner/tone/TmatrixSW.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using orv_tone_test::Pixel;

std::int64_t F14(double x) { return static_cast<std::int32_t>(x * 16384 + 0.5); }
// Clamps while the value is still 64 bits wide; narrowing first would wrap an overshoot or a
// negative result to an unrelated sample.
std::uint16_t C16(std::int64_t v) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

// Rounds the coefficients once, so that the references work on integers as exact equality demands.
// The copy does not follow later changes to the Tmatrix.
struct Fixed {
  std::int64_t m[3][3];
  explicit Fixed(const Tmatrix& t) {
    for (short r = 0; r < 3; ++r) {
      for (short c = 0; c < 3; ++c) m[r][c] = F14(t.mat(r, c));
    }
  }
};

// The full matrix, channel by channel as written.
Pixel FullReference(const std::int64_t M[3][3], Pixel p) {
  const std::int64_t R = p[0], G = p[1], B = p[2];
  // The floor of 255 enters only the channel differences, not the product with the row sum. With
  // all samples at 255 or more the formula reduces to the plain matrix product; below that the
  // differences shrink, and (100, 100, 100) has none at all.
  const std::int64_t Rf = std::max<std::int64_t>(R, 255), Gf = std::max<std::int64_t>(G, 255),
                     Bf = std::max<std::int64_t>(B, 255);
  const std::int64_t red =
      R * (M[0][0] + M[0][1] + M[0][2]) - M[0][1] * (Rf - Gf) - M[0][2] * (Rf - Bf);
  const std::int64_t green =
      G * (M[1][0] + M[1][1] + M[1][2]) - M[1][0] * (Gf - Rf) - M[1][2] * (Gf - Bf);
  const std::int64_t blue =
      B * (M[2][0] + M[2][1] + M[2][2]) - M[2][0] * (Bf - Rf) - M[2][1] * (Bf - Gf);
  // The shift rounds down, also for negative sums, and only then is the result clamped. For the
  // matrix `doubled` below and (40000, 1000, 1000), red is 335872000 >> 14 = 20500.
  return {C16(red >> 14), C16(green >> 14), C16(blue >> 14)};
}

// The weight falls as the sample sum i grows, from the amplitude at 0 to about 0.008 of it at
// 196605, which is 3 x 65535. Half the amplitude is reached where -log10(i / 196605) is 1.2, near
// i = 12405.
double PastelWeight(std::int64_t i, double amplitude) {
  // Zero has no finite logarithm; the amplitude is the limit of the formula below as i approaches
  // 0.
  if (i == 0) return amplitude;
  return (std::tanh((-std::log10(double(i) / 196605) - 1.2) * 2.0) + 1) * 0.5 * amplitude;
}

// Blends each matrix row with the other two by a weight taken from this pixel's sample sum, then
// applies the blended matrix through FullReference. The default amplitude is the one the stage is
// expected to start with.
Pixel PastelReference(const std::int64_t M[3][3], Pixel p, double amplitude = 0.66667) {
  const double x = PastelWeight(std::int64_t(p[0]) + p[1] + p[2], amplitude);
  // A row keeps 1 - x of itself and takes x / 2 from each of the others, so the shares add up to 1
  // before rounding. At x = 0.66667 both E and F are 5461 and the three rows become equal.
  const std::int64_t E = static_cast<std::int32_t>((1 - x) * 16384 + 0.5);
  const std::int64_t F = static_cast<std::int32_t>(x * 0.5 * 16384 + 0.5);
  std::int64_t N[3][3];
  for (int c = 0; c < 3; ++c) {
    // The products are summed before the single shift; shifting each product separately would lose
    // more low bits and could differ from the loop by one.
    N[0][c] = (E * M[0][c] + F * (M[1][c] + M[2][c])) >> 14;
    N[1][c] = (E * M[1][c] + F * (M[0][c] + M[2][c])) >> 14;
    N[2][c] = (E * M[2][c] + F * (M[0][c] + M[1][c])) >> 14;
  }
  return FullReference(N, p);
}

// With brk 128 and range 32, half is 4096, bottom 28672 and top 36864. One sample at or above top
// sends the whole pixel through the full matrix; otherwise each channel is decided by its own
// sample. With brk and range both 0, top is 0, so no pixel fades.
Pixel FadeReference(const std::int64_t M[3][3], std::int64_t brk, std::int64_t range, Pixel p) {
  const std::int64_t half = range * 128, top = brk * 256 + half, bottom = brk * 256 - half;
  if (!(p[0] < top && p[1] < top && p[2] < top)) return FullReference(M, p);
  Pixel out;
  for (int r = 0; r < 3; ++r) {
    const std::int64_t s = p[std::size_t(r)];
    if (s <= bottom) {
      out[std::size_t(r)] = C16(s);
      continue;
    }
    // This is the plain product, without the floor of 255 that FullReference uses in its
    // differences. It is clamped before the blend, so an overshoot cannot pull the blended value
    // too far.
    const std::int64_t P = std::clamp<std::int64_t>(
        (M[r][0] * p[0] + M[r][1] * p[1] + M[r][2] * p[2]) >> 14, 0, 65535);
    // Runs from bottom at s = bottom toward P as s nears top. For s = 32768 and P = 34000 it gives
    // 28672 + 4096 * 5328 / 8192 = 31336. The divisor cannot be 0: with a range of 0, top equals
    // bottom and the branches above have already taken the pixel.
    out[std::size_t(r)] = C16(bottom + (s - bottom) * (P - bottom) / (2 * half));
  }
  return out;
}

// Row by row, each row adding up to 1. After F14 the sums are 16386, 16386 and 16385 rather than
// 16384, so even a grey shifts slightly: 30000 becomes 30003 in red.
const double kMatrix[9] = {1.3, -0.2, -0.1, -0.15, 1.25, -0.1, 0.05, -0.3, 1.25};

TEST(MatrixStage, FullPastelAndFadeLoopsEqualTheirReferences) {
  const std::vector<Pixel> pixels = orv_tone_test::RandomPixels(400, 11);
  enum Mode { kFull, kPastel, kFade };
  for (Mode mode : {kFull, kPastel, kFade}) {
    cCollabMap board;
    // The board value selects the pastel loop. Board and stage are new for each mode, so no
    // setting carries over.
    orv_test::TableParticipant scanner(&board, {{kIMuseFixAlgorithm, mode == kPastel ? 1 : 0}});
    TmatrixMult stage(&board);
    stage.fMain = Tmatrix(kMatrix);
    if (mode == kFade) {
      stage.fFadeBreak = 128;
      stage.fFadeRange = 32;
    }
    const Fixed M(stage.fMain);
    const std::vector<Pixel> got = orv_tone_test::RunPixels(&board, &stage, pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const Pixel want = mode == kFull     ? FullReference(M.m, pixels[i])
                         : mode == kPastel ? PastelReference(M.m, pixels[i])
                                           : FadeReference(M.m, 128, 32, pixels[i]);
      ASSERT_EQ(got[i], want) << "mode " << mode << " pixel " << i;
    }
  }
}

// Neighbours with equal sample sums (repeats, rotations, a unit moved between
// channels) share a pastel weight but not their output; an amplitude whose
// weights leave 16 bits takes the loop's other road.
TEST(MatrixStage, PastelLoopEqualsItsReferenceOverEqualSums) {
  std::vector<Pixel> pixels;
  for (const Pixel& p : orv_tone_test::RandomPixels(100, 23)) {
    pixels.push_back(p);
    pixels.push_back(p);
    pixels.push_back({p[1], p[2], p[0]});
    // The guard keeps the moved unit from wrapping: 65535 + 1 would become 0, and the neighbour's
    // sum would no longer match.
    if (p[0] < 65535 && p[1] > 0) {
      pixels.push_back({std::uint16_t(p[0] + 1), std::uint16_t(p[1] - 1), p[2]});
    }
  }
  // At 5.0 the largest weight gives E = -65536 and F = 40960, both outside signed 16 bits; at 1.0
  // E stays between 0 and 16384 and F goes no higher than 8192.
  for (const double amplitude : {0.66667, 1.0, 5.0}) {
    cCollabMap board;
    orv_test::TableParticipant scanner(&board, {{kIMuseFixAlgorithm, 1}});
    TmatrixMult stage(&board);
    stage.fMain = Tmatrix(kMatrix);
    stage.fPastelAmplitude = amplitude;
    const Fixed M(stage.fMain);
    const std::vector<Pixel> got = orv_tone_test::RunPixels(&board, &stage, pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_EQ(got[i], PastelReference(M.m, pixels[i], amplitude))
          << "amplitude " << amplitude << " pixel " << i;
    }
  }
}

TEST(MatrixStage, DensityCorrectionEqualsItsReference) {
  cCollabMap board;
  TmatrixMult stage(&board);
  // With an identity main matrix FullReference returns its input, so a mismatch points to the
  // density step.
  stage.fMain.identity();
  stage.fDensityMatrix.zero();
  const double terms[6] = {0.2, -0.1, 0.15, 0.05, -0.2, 0.3};
  // Term k goes to row kRow[k], column kColumn[k]: the off-diagonal cells in reading order. The
  // diagonal stays zero, and t[0] to t[5] below follow the same order.
  constexpr short kRow[6] = {0, 0, 1, 1, 2, 2};
  constexpr short kColumn[6] = {1, 2, 0, 2, 0, 1};
  for (int k = 0; k < 6; ++k) stage.fDensityMatrix.mat(kRow[k], kColumn[k], terms[k]);
  const std::vector<Pixel> pixels = orv_tone_test::RandomPixels(300, 5);
  const std::vector<Pixel> got = orv_tone_test::RunPixels(&board, &stage, pixels);
  const std::uint16_t* toD = Tdensity::m_toDensity;
  const std::uint16_t* toR = Tdensity::m_toRadiance;
  ASSERT_NE(toD, nullptr);
  std::int64_t t[6];
  for (int k = 0; k < 6; ++k) t[k] = F14(terms[k]);
  // Densities are capped at that of sample 255 for the channel differences only; the channel's own
  // density is added uncapped.
  const std::int64_t cap = toD[255];
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::int64_t Dr = toD[pixels[i][0]], Dg = toD[pixels[i][1]], Db = toD[pixels[i][2]];
    const std::int64_t cr = std::min(Dr, cap), cg = std::min(Dg, cap), cb = std::min(Db, cap);
    // Each difference is scaled in 14-bit fixed point, both terms under one shift: cr - cg = 1000
    // with cr = cb adds 1000 * 3277 >> 14 = 200 to Dr. The clamp keeps the sum a valid index into
    // toR.
    const Pixel logged = {
        toR[std::clamp<std::int64_t>(Dr + (((cr - cg) * t[0] + (cr - cb) * t[1]) >> 14), 0, 65535)],
        toR[std::clamp<std::int64_t>(Dg + (((cg - cr) * t[2] + (cg - cb) * t[3]) >> 14), 0, 65535)],
        toR[std::clamp<std::int64_t>(Db + (((cb - cr) * t[4] + (cb - cg) * t[5]) >> 14), 0,
                                     65535)]};
    const Fixed M(stage.fMain);
    ASSERT_EQ(got[i], FullReference(M.m, logged)) << "pixel " << i;
  }
}

TEST(MatrixStage, EdgeCases) {
  struct Row {
    const char* name;
    const double* matrix;  // none: the identity
    int breakPoint, range;
    Pixel in;
    Pixel want;
  };
  // The rows add up to 1.0, 1.2 and 1.5, so even equal samples come out different per channel and
  // an unwanted pass through the matrix shows.
  const double doubled[9] = {0.5, 0.3, 0.2, 0.1, 0.8, 0.3, 0.0, 0.0, 1.5};
  const Fixed D{Tmatrix(doubled)};
  const Pixel full = FullReference(D.m, {40000, 1000, 1000});
  // 36864 is 128 * 256 + 32 * 128, exactly the fade's top. The comparison there is strict, so this
  // sample already takes the full matrix.
  const Pixel atTop = FullReference(D.m, {36864, 1000, 1000});
  // Computed from the rounded coefficients, because the decimal sums mislead: row 1 adds up to
  // 19660, which gives 119 for a sample of 100, not 120. The other two rows give 100 and 150.
  auto rowSum = [&](int r) {
    return static_cast<std::uint16_t>((100 * (D.m[r][0] + D.m[r][1] + D.m[r][2])) >> 14);
  };
  const std::vector<Row> rows = {
      {"identity passes unchanged", nullptr, 0, 0, {12345, 3, 65535}, {12345, 3, 65535}},
      {"(100, 100, 100) gives 100 x the row sums",
       doubled,
       0,
       0,
       {100, 100, 100},
       {rowSum(0), rowSum(1), rowSum(2)}},
      {"below the fade's bottom the pixel stays",
       doubled,
       128,
       32,
       {20000, 20000, 20000},
       {20000, 20000, 20000}},
      {"at or above the fade's top the full matrix", doubled, 128, 32, {40000, 1000, 1000}, full},
      {"a sample at the fade's top: the full matrix", doubled, 128, 32, {36864, 1000, 1000}, atTop},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    TmatrixMult stage(&board);
    if (row.matrix != nullptr) stage.fMain = Tmatrix(row.matrix);
    stage.fFadeBreak = row.breakPoint;
    stage.fFadeRange = row.range;
    EXPECT_EQ(orv_tone_test::RunPixels(&board, &stage, {row.in})[0], row.want) << row.name;
  }
}

TEST(MatrixStage, APastelTableStartsAtItsAmplitude) {
  cCollabMap board;
  TmatrixMult stage(&board);
  stage.buildPastelMap();
  EXPECT_EQ(stage.fPastelTable[0], 0.66667);
  // The last index is the sum of three full samples; the formula gives about 0.0054 there.
  EXPECT_LT(stage.fPastelTable[196605], 0.01);
  EXPECT_EQ(stage.fPastelRebuild, 0);
}

TEST(MatrixStage, BadInputPassesOrFails) {
  struct Row {
    const char* name;
    IMAGE_TYPE type;
    IMAGE_FORMAT format;
  };
  // None of these is 16-bit RGB, so the bytes must come through untouched although a matrix that
  // is not the identity is set.
  for (const Row& row :
       {Row{"8-bit RGB", kTypeRGB8, kFormat8Bit}, Row{"16-bit gray", kTypeGray16, kFormat16Bit},
        Row{"line art", kTypeLineArt, kFormatAny}}) {
    cCollabMap board;
    TmatrixMult stage(&board);
    stage.fMain = Tmatrix(kMatrix);
    const TransformMap map = orv_test::MakeMap(row.type, row.format, 16, 4);
    std::vector<std::uint8_t> rows(std::size_t(map.fBytesPerRow) * 4);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 37);
    const orv_test::Pulled out = orv_tone_test::RunBands(&board, &stage, &stage, map, rows);
    EXPECT_EQ(out.rows, rows) << row.name;
  }
  cCollabMap board;
  // This stage gets neither an input nor an init, so both calls must fail with 22. The count is
  // reset in between so that the second call starts from the same state.
  TmatrixMult stage(&board);
  std::int32_t count = -1;
  TransformMap map = orv_tone_test::RGBMap(4, 4);
  Tbuffer buffer(&map);
  EXPECT_EQ(stage.getImage(&count, &buffer), 22);
  count = -1;
  EXPECT_EQ(stage.postGetImage(&count, &buffer), 22);
}

TEST(MatrixStage, HandsItsMatrixToTheScannersControlAndLeavesTheLines) {
  for (int xpa : {0, 1}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMxpaScanEnabled, xpa}});
    TmatrixMult stage(&board);
    stage.fMain = Tmatrix(kMatrix);
    const double scanner[9] = {0.9, 0.1, 0, 0, 1.1, -0.1, 0.2, 0, 0.8};
    TmatrixControl control;
    control.matrix = Tmatrix(scanner);
    Tmatrix expected(scanner);
    // The scanner's matrix is the left operand. Matrix products do not commute, so the stage has
    // to multiply in this order for the exact comparison below to hold.
    expected *= stage.fMain;

    const TransformMap map = orv_tone_test::RGBMap(5, 3);
    const std::vector<Pixel> pixels = orv_tone_test::RandomPixels(11, 3);
    const std::vector<std::uint8_t> rows = orv_tone_test::RowsOf(map, pixels);
    orv_test::ImageSource source(&board, map, rows);
    stage.connectInput(&source);
    ASSERT_EQ(stage.init(), 0);
    EXPECT_EQ(stage.delegateToHW(&control), 2);
    // Calling without a control must be harmless: it returns the same 2, and the checks below
    // still find the first hand-over in place.
    EXPECT_EQ(stage.delegateToHW(nullptr), 2);
    Tbuffer buffer(stage.getOutputMap());
    ASSERT_TRUE(buffer.resize(3));
    std::int32_t count = 3;
    ASSERT_EQ(stage.getImage(&count, &buffer), 0);
    const std::vector<std::uint8_t> got(buffer.data(), buffer.data() + rows.size());
    for (short r = 0; r < 3; ++r) {
      for (short c = 0; c < 3; ++c) {
        EXPECT_EQ(control.matrix.mat(r, c), xpa != 0 ? scanner[r * 3 + c] : expected.mat(r, c))
            << "xpa " << xpa;
      }
    }
    // Only one side applies the matrix. Once it is handed over, the stage passes the lines
    // through, or the colours would be corrected twice; with xpa set, the control keeps its own
    // matrix and the stage changes the lines.
    EXPECT_EQ(stage.fDelegated, xpa != 0 ? 0 : 1);
    if (xpa == 0) {
      EXPECT_EQ(got, rows);
    } else {
      EXPECT_NE(got, rows);
    }
    stage.term();
  }
}

TEST(MatrixStage, OutputChannelAndSaturationFromTheBoard) {
  const std::vector<Pixel> pixels = {{30000, 2000, 500}, {255, 65535, 1000}, {40000, 40000, 300}};
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  TmatrixSW stage(&board);
  ASSERT_TRUE(engine.CoPutValue(kIMgrayChannel, 2));
  for (const Pixel& p : orv_tone_test::RunPixels(&board, &stage, pixels)) {
    EXPECT_EQ(p[1], p[0]);
    EXPECT_EQ(p[2], p[0]);
  }
  // The loop above only shows that the channels agree; this shows that the value they share is the
  // first sample, unchanged.
  const std::vector<Pixel> red = orv_tone_test::RunPixels(&board, &stage, pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(red[i][0], pixels[i][0]);

  // The channel selection goes back to 0 first, otherwise the equal channels below could come from
  // it instead of from the zero saturation.
  engine.CoPutValue(kIMgrayChannel, 0);
  engine.CoPutValue(kIMsaturation, 0);
  EXPECT_EQ(stage.getSaturation(), 0.0);
  for (const Pixel& p : orv_tone_test::RunPixels(&board, &stage, pixels)) {
    EXPECT_EQ(p[1], p[0]);
    EXPECT_EQ(p[2], p[0]);
  }
  // The board carries saturation in fixed point, hence the conversion; the 0 above is the same in
  // either form.
  engine.CoPutValue(kIMsaturation, DoubleToFix(1.0));
  EXPECT_EQ(orv_tone_test::RunPixels(&board, &stage, pixels), pixels);  // identity: skipped
}

TEST(MatrixStage, SaturationSnapsAndClamps) {
  struct Row {
    double put;
    bool enhanced;
    double sw, print, slide;  // stored
  };
  // 1.004 snaps to 1 in all three stages, but 1.008 only in the print stage, whose snapping band
  // is wider. Values outside 0 to 1.5 are stored as the nearer bound.
  const std::vector<Row> rows = {
      {1.004, false, 1.0, 1.0, 1.0}, {1.008, false, 1.008, 1.0, 1.008}, {2.0, false, 1.5, 1.5, 1.5},
      {-1.0, false, 0.0, 0.0, 0.0},  {0.5, false, 0.5, 0.5, 0.5},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    TmatrixSW sw(&board);
    TmatrPrint print(&board);
    TmatrSlide slide(&board);
    EXPECT_EQ(sw.putSaturation(row.put), row.sw) << row.put;
    EXPECT_EQ(print.putSaturation(row.put), row.print) << row.put;
    EXPECT_EQ(slide.putSaturation(row.put), row.slide) << row.put;
  }
  // Enhanced colour adds 0.15, capped at 1.5.
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMenhancedColorEnabled, 1}});
  TmatrPrint print(&board);
  // 1.4 + 0.15 would be 1.55, so this input reaches the cap; the matrix must equal the one built
  // for exactly 1.5.
  print.putSaturation(1.4);
  Tmatrix s15;
  s15.saturation(1.5);
  for (short r = 0; r < 3; ++r) {
    for (short c = 0; c < 3; ++c) EXPECT_EQ(print.fSaturationMatrix.mat(r, c), s15.mat(r, c));
  }
}

TEST(MatrixStage, PrintStageTakesTheScannersValues) {
  cCollabMap board;
  const double printMatrix[9] = {1.2, -0.1, -0.1, 0, 1, 0, 0, -0.2, 1.2};
  const double gray[3] = {0.2, 0.7, 0.1};
  // The two matrices are put on the board as addresses, so the arrays must outlive their use by
  // the stage. The participant comes before the stage, whose values are checked straight after
  // construction.
  orv_test::TableParticipant scanner(&board, {{kIMswPrintMatrix, CollabAddress(printMatrix)},
                                              {kIMgrayMatrix, CollabAddress(gray)},
                                              {kIMmatrixBreakPoint, 100},
                                              {kIMmatrixSmoothingRange, 20},
                                              {kIMuseFixAlgorithm, 0}});
  TmatrPrint print(&board);
  for (short c = 0; c < 3; ++c) EXPECT_EQ(print.fMain.mat(0, c), printMatrix[c]);
  EXPECT_EQ(print.fFadeBreak, 100);
  // In the grey channel all three rows hold the same weights, so every output channel gets the
  // same mix.
  print.putChannel(kMatrixGray);
  for (short r = 0; r < 3; ++r) {
    for (short c = 0; c < 3; ++c) EXPECT_EQ(print.fMain.mat(r, c), gray[c]);
  }
  // Dark processing on: no fade, pastel blending; off again: the fade back.
  scanner.Set(kIMuseFixAlgorithm, 1);
  scanner.CoPostMessage(kIMuseFixAlgorithm);
  EXPECT_EQ(print.fFadeBreak, 0);
  EXPECT_EQ(print.fFadeRange, 0);
  EXPECT_EQ(print.fPastel, 1);
  scanner.Set(kIMuseFixAlgorithm, 0);
  scanner.CoPostMessage(kIMuseFixAlgorithm);
  // The break and range were not set again on the board, so the stage has to recover them itself
  // after zeroing its own copies.
  EXPECT_EQ(print.fFadeBreak, 100);
  EXPECT_EQ(print.fFadeRange, 20);
  EXPECT_EQ(print.fPastel, 0);
}

TEST(MatrixStage, RestorePostsWhatDiffersFromTheBoardChannelFirst) {
  struct Row {
    const char* name;
    MATRIX_CHANNEL savedChannel;
    double savedSaturation;
    MATRIX_CHANNEL boardChannel;
    std::vector<COLLAB_MSG> posted;
  };
  const std::vector<Row> rows = {
      {"both differ", kMatrixRed, 0.5, kMatrixColor, {kIMgrayChannel, kIMsaturation}},
      {"the channel as on the board", kMatrixRed, 0.5, kMatrixRed, {kIMsaturation}},
      {"nothing differs", kMatrixColor, 1.0, kMatrixColor, {}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(
        &board, {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
    TmatrixSW stage(&board);
    stage.putChannel(row.savedChannel);
    stage.putSaturation(row.savedSaturation);
    // Saves the row's channel and saturation for the current photo. The puts that follow move the
    // stage to the board's state, so the restore has something to bring back.
    engine.CoPostMessage(kIMsavePhotoState);
    stage.putChannel(row.boardChannel);
    stage.putSaturation(1.0);
    // Subscribing only now keeps the messages of the setup out of fHeard; the comparison below
    // then covers the restore alone, including the order of its posts.
    engine.Subscribe({kIMgrayChannel, kIMsaturation});
    engine.CoPostMessage(kIMrestorePhotoState);
    EXPECT_EQ(engine.fHeard, row.posted) << row.name;
    EXPECT_EQ(stage.fChannel, row.savedChannel) << row.name;
    EXPECT_EQ(stage.getSaturation(), row.savedSaturation) << row.name;
    // A forget empties the table and resets the saturation.
    engine.CoPostMessage(kIMresetPageInfo);
    EXPECT_EQ(stage.getSaturation(), 1.0) << row.name;
    EXPECT_EQ(stage.fRegions.Pages(), 0u) << row.name;
  }
}

}  // namespace
