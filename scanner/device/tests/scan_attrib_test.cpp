// The scan attributes loaded from a profile: the built-in defaults, the
// range checks and fallbacks of each section, the lists, the configuration
// block, the Kodachrome check, the load's log and two models side by side.
// ORV_UPDATE_GOLDEN=1 writes the golden log instead of comparing it.
#include <gtest/gtest.h>

#include "platform/carbon/MacMemory.h"
#include "scanner/device/profile/ScanAttrib.h"
#include "scanner/device/tests/LogFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tools/spfpack/SpfEncoder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Values = std::vector<double>;

// The constructor takes the model name as unsigned char, so the literal is kept in an array of
// that type.
const unsigned char kModel[] = "Test";

// A profile given as the device's text (no file source).
std::unique_ptr<CScanAttrib> FromText(const std::string& text, const char* ccdMaker = "") {
  // Several callers pass a temporary string that is gone once this returns, so the tests rely on
  // the attributes no longer needing the text after construction.
  return std::make_unique<CScanAttrib>(kModel, ccdMaker,
                                       reinterpret_cast<const unsigned char*>(text.c_str()),
                                       static_cast<unsigned long>(text.size()), std::string());
}

// The fields of each record in declaration order.
Values Fields(const _COLOR_COEFFS_FIX& r) {
  // The Fields overloads flatten a record into doubles so that one comparison covers it whole and
  // a failure prints the values. The expected rows depend on the position of each field, so a
  // change of order here must be made in the constants and rows too.
  return {double(r.initialized), r.redOffset,          r.greenOffset,
          r.blueOffset,          r.redSlope,           r.greenSlope,
          r.blueSlope,           r.redGamma,           r.greenGamma,
          r.blueGamma,           r.negDensityStepSize, double(r.useFixedAlgorithm)};
}
// The limit comes before the minimum here, while the profile section gives the minimum first: the
// text "0 8" shows up as 8, 0.
Values Fields(const _SHARP_SMOOTH_COEFFS& r) {
  return {
      double(r.initialized),      double(r.sharpenStrength0), double(r.sharpenStrength1),
      double(r.sharpenStrength2), double(r.sharpenStrength3), double(r.sharpenStrength4),
      double(r.smoothingLimit),   double(r.smoothingMin),     double(r.scannerLacksBWSharpening)};
}
// After the initialized flag the 17 values stand in the same order as in the SHARP_SMOOTH_2
// section, so a row can be read straight against its text.
Values Fields(const _SHARP_SMOOTH_COEFFS_2& r) {
  return {double(r.initialized),   double(r.useBiselSmooth), double(r.useBiselSharp),
          r.biselSharpenStrength0, r.biselSharpenStrength1,  r.biselSharpenStrength2,
          r.biselSharpenStrength3, r.biselSharpenStrength4,  r.biselSharpenNoise0,
          r.biselSharpenNoise1,    r.biselSharpenNoise2,     r.biselSharpenNoise3,
          r.biselSharpenNoise4,    r.biselSmoothNoise,       r.biselSmoothSmooth,
          r.biselSharpSmooth,      r.biselSharpClip,         double(r.biselSkipBWSharpening)};
}
// The exposure slope sits between the slide and the ADF values, whereas DARK_VALUES_2 gives it as
// its last number. A section counting 1 to 13 therefore reads 1 to 8, 13, 9 to 12 after the flag.
Values Fields(const _DARK_TUNING_COEFFS_2& r) {
  return {double(r.initialized),
          double(r.printLinearizeBreakPoint),
          double(r.printLinearizeSmoothingRange),
          double(r.printMatrixBreakPoint),
          double(r.printMatrixSmoothingRange),
          double(r.slideLinearizeBreakPoint),
          double(r.slideLinearizeSmoothingRange),
          double(r.slideMatrixBreakPoint),
          double(r.slideMatrixSmoothingRange),
          r.maxFlatbedExposureSlope,
          double(r.adfLinearizeBreakPoint),
          double(r.adfLinearizeSmoothingRange),
          double(r.adfMatrixBreakPoint),
          double(r.adfMatrixSmoothingRange)};
}
Values Fields(const _DARK_VALUES_FIX& r) {
  return {double(r.initialized),
          r.darkAchromMidpointDensity,
          r.darkAchromSlope,
          r.selDPMaxDensity,
          r.selDPRadius,
          double(r.selDPFlare),
          double(r.useFixAlgorithm)};
}
Values Fields(const _DEFAULTS& r) {
  return {double(r.initialized),
          double(r.defaultPhotoResolution),
          double(r.defaultXPAResolution),
          double(r.negativeCapable),
          double(r.XPAneedsAutoMirror),
          double(r.grayChannel),
          double(r.defaultHighlight),
          double(r.defaultShadowADF),
          double(r.scannerGammaFixed),
          double(r.enhancedColorByDefault),
          double(r.lidColor),
          double(r.adfLidColor)};
}
Values Fields(const _ENHANCED_DEFAULTS& r) {
  return {double(r.initialized),     double(r.useNextGenPipeline), double(r.defaultReflectiveScale),
          double(r.defaultXPAScale), double(r.defaultADFScale),    double(r.defaultADFResolution),
          r.gainHeadroomPrints,      r.gainHeadroomSlides};
}
Values Fields(const _GRAY_MATRIX_COEFFS& r) {
  return {double(r.initialized), r.matrix[0], r.matrix[1], r.matrix[2], r.offset, r.slope, r.gamma};
}
// This record has no initialized flag, so its rows hold four values and start with the top edge.
Values Fields(const _SELECTION_AREA& r) {
  return {double(r.top), double(r.left), double(r.bottom), double(r.right)};
}
Values Fields(const _SOFTEN_CENTER_COEFFS& r) {
  return {double(r.initialized),  double(r.redStrength), double(r.greenStrength),
          double(r.blueStrength), double(r.skipPixLeft), double(r.skipPixRight)};
}

// The record type is deduced from the getter, which in turn picks the Fields overload. The record
// starts zeroed, so a leading 1 in an expected row has to come from the getter.
template <typename R>
Values Get(const CScanAttrib& a, void (CScanAttrib::*getter)(R*) const) {
  R r{};
  (a.*getter)(&r);
  return Fields(r);
}
// The getter receives a bare pointer and no size, so the buffer is given room for the largest
// matrix before it is cut to count. An element the getter leaves unwritten stays at -99, a value
// none of the expected matrices holds.
Values Matrix(const CScanAttrib& a, void (CScanAttrib::*getter)(double*) const, int count) {
  Values m(CScanAttrib::kMaxMatrix, -99.0);
  (a.*getter)(m.data());
  m.resize(std::size_t(count));
  return m;
}

// An alias template is transparent to deduction, so ListOf learns Entry from the getter it is
// passed.
template <typename Entry>
using ListGetter = void (CScanAttrib::*)(unsigned long*, Entry**) const;

// A list's count and whether a block came with it (released here).
template <typename Entry>
std::pair<unsigned long, bool> ListOf(const CScanAttrib& a, ListGetter<Entry> getter,
                                      std::vector<Entry>* entries = nullptr) {
  // Both outputs start with values no getter should leave behind, so a result of 0 and no block
  // shows that the getter wrote the count as well as the pointer.
  unsigned long count = 77;
  Entry* block = reinterpret_cast<Entry*>(std::uintptr_t(1));
  (a.*getter)(&count, &block);
  // The entries are copied out here because the block is released before the function returns.
  if (entries != nullptr && block != nullptr) entries->assign(block, block + count);
  const bool hasBlock = block != nullptr;
  // The getter hands over ownership of the block. This line is also reached with null, for lists
  // that came without one.
  DisposePtr(reinterpret_cast<Ptr>(block));
  return {count, hasBlock};
}

const Values kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const Values kZero6 = {0, 0, 0, 0, 0, 0};
const Values kNeg6x3 = {0.315,  -0.1, 0.112, -0.086, 0,      0,     -0.078, -0.289, -0.136,
                        -0.245, 0,    0,     -0.066, -0.227, 0.043, 0.005,  0,      0};
const Values kOECF = {1.5, 3.6, 1.5, 3.6, 1.5, 3.6};
//                       init  offsets  slopes   gammas   step   fix
const Values kCoeffs = {1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0};
// The step of 0.065 is the one difference from kCoeffs. It also differs from the 0.069 that
// CColorCoeffs holds before a load, so the two defaults cannot be mistaken for each other.
const Values kNegCoeffs = {1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0.065, 0};
//                      init  strengths          limit min lacks
const Values kSharp = {1, 15, 25, 40, 45, 45, 8, 0, 1};
const Values kSharp2 = {1,   0,   0,   0.5, 1.0, 1.5, 2.0, 2.5,  4.0,
                        4.0, 5.0, 5.0, 5.0, 5.0, 1.0, 0.0, 70.0, 1};
// The vector is taken by value, so the shared constants stay as they are. The last place holds the
// fixed-algorithm flag in the colour records and the black-and-white sharpening flag in the
// sharpening ones, which is why Fields must keep those flags last.
Values WithLast(Values v, double last) {
  v.back() = last;
  return v;
}

TEST(ScanAttribTest, AProfileWithoutSectionsGivesEveryBuiltInDefault) {
  const auto a = FromText("VERSION\n1\n");
  const CScanAttrib& s = *a;
  using A = CScanAttrib;
  struct Row {
    const char* what;
    Values actual;
    Values expected;
  };
  // The slide and negative sharpening rows end in 0 where flatbed's end in 1: they take flatbed's
  // values but not its last flag. The Kodachrome and T5R rows expect the same defaults as their
  // plain counterparts.
  const Row rows[] = {
      {"slide", Matrix(s, &A::GetSlideMatrix, 9), kIdentity},
      {"Kodachrome slide", Matrix(s, &A::GetKchromeSlideMatrix, 9), kIdentity},
      {"T5R slide", Matrix(s, &A::GetT5RSlideMatrix, 9), kIdentity},
      {"T5R Kodachrome slide", Matrix(s, &A::GetT5RKchromeSlideMatrix, 9), kIdentity},
      {"slide log", Matrix(s, &A::GetSlideLogMatrix, 6), kZero6},
      {"Kodachrome slide log", Matrix(s, &A::GetKchromeSlideLogMatrix, 6), kZero6},
      {"T5R slide log", Matrix(s, &A::GetT5RSlideLogMatrix, 6), kZero6},
      {"T5R Kodachrome slide log", Matrix(s, &A::GetT5RKchromeSlideLogMatrix, 6), kZero6},
      {"print", Matrix(s, &A::GetPrintMatrix, 9), kIdentity},
      {"print log", Matrix(s, &A::GetPrintLogMatrix, 6), kZero6},
      {"T5R print", Matrix(s, &A::GetT5RPrintMatrix, 9), kIdentity},
      {"T5R print log", Matrix(s, &A::GetT5RPrintLogMatrix, 6), kZero6},
      {"ADF", Matrix(s, &A::GetADFMatrix, 9), kIdentity},
      {"negative 3x3", Matrix(s, &A::GetNeg3x3Matrix, 9), kIdentity},
      {"T5R negative 3x3", Matrix(s, &A::GetT5RNeg3x3Matrix, 9), kIdentity},
      {"negative 6x3", Matrix(s, &A::GetNeg6x3Matrix, 18), kNeg6x3},
      {"T5R negative 3x6", Matrix(s, &A::GetT5RNeg3x6Matrix, 18), kNeg6x3},
      {"print max-pixel", Matrix(s, &A::GetPrintMatrixMaxPix, 9), kIdentity},
      {"ADF max-pixel", Matrix(s, &A::GetADFMatrixMaxPix, 9), kIdentity},
      {"negative OECF", Matrix(s, &A::GetNegOECFCoeffs, 6), kOECF},
      {"T5R negative OECF", Matrix(s, &A::GetT5RNegOECFCoeffs, 6), kOECF},
      {"negative coefficients", Get(s, &A::GetNegCoeffs2), kNegCoeffs},
      {"T5R negative coefficients", Get(s, &A::GetT5RNegCoeffs), kNegCoeffs},
      {"slide coefficients", Get(s, &A::GetSlideCoeffs2), kCoeffs},
      {"T5R slide coefficients", Get(s, &A::GetT5RSlideCoeffs), kCoeffs},
      {"Kodachrome coefficients", Get(s, &A::GetKchromeSlideCoeffs2), kCoeffs},
      {"T5R Kodachrome coefficients", Get(s, &A::GetT5RKchromeSlideCoeffs), kCoeffs},
      {"flatbed coefficients", Get(s, &A::GetFlatbedCoeffs2), kCoeffs},
      {"T5R flatbed coefficients", Get(s, &A::GetT5RFlatbedCoeffs), kCoeffs},
      {"ADF coefficients", Get(s, &A::GetADFCoeffs2), kCoeffs},
      {"max-pixel coefficients", Get(s, &A::GetFlatbedCoeffsMaxPix2), kCoeffs},
      {"flatbed sharpening", Get(s, &A::GetSharpSmoothCoeffs), kSharp},
      {"slide sharpening", Get(s, &A::GetSlideSharpSmoothCoeffs), WithLast(kSharp, 0)},
      {"negative sharpening", Get(s, &A::GetNegSharpSmoothCoeffs), WithLast(kSharp, 0)},
      {"max-pixel sharpening", Get(s, &A::GetSharpSmoothCoeffsMaxPix), kSharp},
      {"flatbed sharpening 2", Get(s, &A::GetSharpSmoothCoeffs2), kSharp2},
      {"slide sharpening 2", Get(s, &A::GetSlideSharpSmoothCoeffs2), WithLast(kSharp2, 0)},
      {"negative sharpening 2", Get(s, &A::GetNegSharpSmoothCoeffs2), WithLast(kSharp2, 0)},
      {"dark tuning",
       Get(s, &A::GetDarkTuningCoeffs2),
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 100.0, 0, 0, 0, 0}},
      {"print dark fix", Get(s, &A::GetPrintDarkValuesFix), {1, 2.0, 4.0, 2.0, 1.0, 327, 0}},
      {"slide dark fix", Get(s, &A::GetSlideDarkValuesFix), {1, 2.0, 4.0, 2.0, 1.0, 327, 0}},
      {"negative dark fix", Get(s, &A::GetNegDarkValuesFix), {1, 2.0, 4.0, 2.0, 1.0, 327, 0}},
      {"defaults", Get(s, &A::GetDefaults), {1, 200, 200, 0, 0, 1, 1200, 1000, 0, 0, 235, 235}},
      {"enhanced defaults", Get(s, &A::GetEnhancedDefaults), {1, 0, 100, 300, 100, 200, 1.0, 1.0}},
      {"grey", Get(s, &A::GetGrayMatrixCoeffs), {1, 0.3, 0.59, 0.11, 0, 1, 1}},
      {"slide selection", Get(s, &A::GetSlideDefaultSelection), {0, 0, 0, 0}},
      {"negative selection", Get(s, &A::GetNegDefaultSelection), {0, 0, 0, 0}},
      {"soften centre", Get(s, &A::GetSoftenCenterCoeffs), {1, 0, 0, 0, 0, 0}},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports the rows
  // that differ together.
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.what;

  // Starting from 7 shows that the getter writes the 0 and does not merely leave the variable
  // alone.
  std::uint8_t special = 7;
  s.GetSpecialMaxPixProcessing(&special);
  EXPECT_EQ(special, 0);
  EXPECT_FALSE(s.getKodachromeAvail());
  unsigned long length = 9;
  // A null buffer asks for the length alone; without an RCF section the 9 must be replaced by 0.
  s.GetRCF(nullptr, &length);
  EXPECT_EQ(length, 0u);
  // A list that did not load: count 0 and no block; the exclusion areas
  // come as count 0 with a block the caller releases.
  EXPECT_EQ(ListOf(s, &A::GetFlatbedDestreakCoeffs), std::make_pair(0ul, false));
  EXPECT_EQ(ListOf(s, &A::GetJpegQFactorTable24Bit), std::make_pair(0ul, false));
  EXPECT_EQ(ListOf(s, &A::GetHWSlideDustnscratchCoeffs), std::make_pair(0ul, false));
  EXPECT_EQ(ListOf(s, &A::GetExclusionAreas), std::make_pair(0ul, true));
}

TEST(ScanAttribTest, AttributesBeforeAnyLoadHoldTheirConstructionValues) {
  const CColorCoeffs coeffs;
  // The initialized flag is still 0, while the slopes and gammas already hold 1.
  EXPECT_EQ(Fields(coeffs.fCoeffs), (Values{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0.069, 0}));
}

// The order is five strengths, then the minimum and the limit, then the flag for missing
// black-and-white sharpening. The first two strengths sit exactly on the bounds.
const std::string kSharpValid = "SHARP_SMOOTH\n-100 100 40 45 45\n0 8\n0\n";

// Each row: a profile text and what the attributes then hold.
struct EdgeRow {
  // The check makes its own expectations on the loaded attributes, so a row can look at several
  // getters or at a list's entries.
  const char* what;
  std::string text;
  std::function<void(const CScanAttrib&)> check;
};

using A = CScanAttrib;

TEST(ScanAttribTest, SectionsAreRangeCheckedAndFallBackAsTheirTablesSay) {
  const EdgeRow rows[] = {
      {"a value on a bound is accepted", kSharpValid,
       [](const A& a) {
         EXPECT_EQ(Get(a, &A::GetSharpSmoothCoeffs), (Values{1, -100, 100, 40, 45, 45, 8, 0, 0}));
       }},
      {"a value just past a bound rejects the section",
       "SHARP_SMOOTH\n-100 100.0001 40 45 45\n0 8\n0\n",
       [](const A& a) { EXPECT_EQ(Get(a, &A::GetSharpSmoothCoeffs), kSharp); }},
      {"slide and negative sharpening copy the one before, never lacking B/W sharpening",
       "SHARP_SMOOTH\n1 2 3 4 5 6 7 1\n",
       [](const A& a) {
         // The text's 6 and 7 appear as 7, 6 because the record holds the limit before the
         // minimum; the leading 1 is the initialized flag.
         const Values flatbed = {1, 1, 2, 3, 4, 5, 7, 6, 1};
         EXPECT_EQ(Get(a, &A::GetSharpSmoothCoeffs), flatbed);
         EXPECT_EQ(Get(a, &A::GetSlideSharpSmoothCoeffs), WithLast(flatbed, 0));
         EXPECT_EQ(Get(a, &A::GetNegSharpSmoothCoeffs), WithLast(flatbed, 0));
       }},
      {"negative sharpening takes slide's values",
       "SHARP_SMOOTH\n1 2 3 4 5 6 7 1\nSLIDE_SHARP_SMOOTH\n9 9 9 9 9 0 1\n",
       [](const A& a) {
         // The slide section supplies five strengths of 9, a minimum of 0 and a limit of 1.
         // Negative sharpening follows slide and not flatbed, whose strengths of 1 to 5 would show
         // here.
         EXPECT_EQ(Get(a, &A::GetNegSharpSmoothCoeffs), (Values{1, 9, 9, 9, 9, 9, 1, 0, 0}));
       }},
      {"slide sharpening 2 copies flatbed's, never skipping B/W sharpening",
       "SHARP_SMOOTH_2\n1 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 1\n",
       [](const A& a) {
         const Values flatbed = {1, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1};
         EXPECT_EQ(Get(a, &A::GetSharpSmoothCoeffs2), flatbed);
         // The profile has neither a slide nor a negative section, so flatbed's values reach the
         // negative record with the last flag cleared.
         EXPECT_EQ(Get(a, &A::GetNegSharpSmoothCoeffs2), WithLast(flatbed, 0));
       }},
      {"the _FIX section's values count and set the fixed algorithm",
       "NEGCOEFFS\n1 1 1 2 2 2 3 3 3 0.1\nNEGCOEFSS_FIX\n4 4 4 5 5 5 6 6 6 0.2\n",
       [](const A& a) {
         // The 4s, 5s, 6s and the step of 0.2 show that the loader answers to the section name
         // exactly as spelled in this text, so keep that spelling.
         EXPECT_EQ(Get(a, &A::GetNegCoeffs2), (Values{1, 4, 4, 4, 5, 5, 5, 6, 6, 6, 0.2, 1}));
       }},
      {"an incomplete _FIX section leaves the plain one's values whole",
       "SLIDECOEFFS\n1 1 1 2 2 2 3 3 3\nSLIDECOEFFS_FIX\n4 4 4\n",
       [](const A& a) {
         // Three of the nine values are present, and none of them gets through: the offsets stay 1
         // and not 4, and the fixed-algorithm flag stays 0.
         EXPECT_EQ(Get(a, &A::GetSlideCoeffs2), (Values{1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0}));
       }},
      {"an out-of-range _FIX section gives the defaults with the fixed algorithm",
       "ADFCOEFFS\n1 1 1 2 2 2 3 3 3\nADFCOEFFS_FIX\n4 4 4 5 5 5 6 6 101\n",
       [](const A& a) { EXPECT_EQ(Get(a, &A::GetADFCoeffs2), WithLast(kCoeffs, 1)); }},
      {"DARK_VALUES_2 out of range falls back to DARK_VALUES with ADF values 0",
       "DARK_VALUES_2\n1 2 3 4 5 6 7 8 9 10 11 12 1001\nDARK_VALUES\n11 12 13 14 15 16 17 18 "
       "2.7\n",
       [](const A& a) {
         // The 1001 at the end rejects the whole newer section. The older one has nine numbers:
         // the eight break points and ranges, then the slope, whose 2.7 is truncated to 2. It has
         // none for the ADF, hence the four zeros.
         EXPECT_EQ(Get(a, &A::GetDarkTuningCoeffs2),
                   (Values{1, 11, 12, 13, 14, 15, 16, 17, 18, 2.0, 0, 0, 0, 0}));
       }},
      {"DARK_VALUES_2 valid wins",
       "DARK_VALUES_2\n1 2 3 4 5 6 7 8 9 10 11 12 13.9\nDARK_VALUES\n0 0 0 0 0 0 0 0 0\n",
       [](const A& a) {
         // The slope of 13.9 is truncated to 13 and moves from the end of the text to its place
         // before the ADF values.
         EXPECT_EQ(Get(a, &A::GetDarkTuningCoeffs2),
                   (Values{1, 1, 2, 3, 4, 5, 6, 7, 8, 13, 9, 10, 11, 12}));
       }},
      {"FBCOEFFS_2_FIX out of range falls back to FBCOEFFS, still the fixed algorithm",
       "FBCOEFFS_2_FIX\n1 1 1 2 2 2 3 3 300\nFBCOEFFS\n0.1 0.2 0.3 1.1 1.2 1.3\n",
       [](const A& a) {
         // FBCOEFFS has six numbers, offsets and then gammas, so the slopes stay 1. The final 1
         // shows that the presence of the _FIX section sets the flag even though its 300 was
         // refused.
         EXPECT_EQ(Get(a, &A::GetFlatbedCoeffs2),
                   (Values{1, 0.1, 0.2, 0.3, 1, 1, 1, 1.1, 1.2, 1.3, 0, 1}));
       }},
      {"FBCOEFFS_2 gives offsets, slopes and gammas", "FBCOEFFS_2\n1 2 3 4 5 6 7 8 9\n",
       [](const A& a) {
         EXPECT_EQ(Get(a, &A::GetFlatbedCoeffs2), (Values{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}));
       }},
      {"the dark fix's fifteen values go to print, slide and negative",
       "DARK_VALUES_FIX\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 2621\n",
       [](const A& a) {
         // The fifteen numbers split into three runs of five, and the 1 at the end of each record
         // is the fixed-algorithm flag. The last number, 2621, lands in the negative record's
         // flare.
         EXPECT_EQ(Get(a, &A::GetPrintDarkValuesFix), (Values{1, 1, 2, 3, 4, 5, 1}));
         EXPECT_EQ(Get(a, &A::GetSlideDarkValuesFix), (Values{1, 6, 7, 8, 9, 10, 1}));
         EXPECT_EQ(Get(a, &A::GetNegDarkValuesFix), (Values{1, 11, 12, 13, 14, 2621, 1}));
       }},
      {"a flag of 256 is false, integers are truncated",
       "DEFAULTS\n300.9 600 256 1 2 1000 900 257 0 10 20\n",
       [](const A& a) {
         // A flag behaves as if cut to its low byte: 256 becomes 0 and 257 becomes 1. The
         // resolution of 300.9 loses its fraction and is not rounded up.
         EXPECT_EQ(Get(a, &A::GetDefaults),
                   (Values{1, 300, 600, 0, 1, 2, 1000, 900, 1, 0, 10, 20}));
       }},
      {"selections are truncated to unsigned numbers",
       "SLIDE_DEFAULT_SELECTION\n1.9 2 3 5000\nNEG_DEFAULT_SELECTION\n1 2 3 5001\n",
       [](const A& a) {
         // The 1.9 becomes 1, and 5000 is still within the range.
         EXPECT_EQ(Get(a, &A::GetSlideDefaultSelection), (Values{1, 2, 3, 5000}));
         // One edge of 5001 rejects the whole selection, so the valid 1, 2 and 3 are dropped with
         // it.
         EXPECT_EQ(Get(a, &A::GetNegDefaultSelection), (Values{0, 0, 0, 0}));
       }},
      {"a matrix out of range keeps its default",
       "FB\n1 0 0 0 1 0 0 0 5.01\nADF\n5 -5 0 0 1 0 0 0 1\n",
       [](const A& a) {
         // A single element of 5.01 gives back the whole default matrix, while the ADF matrix with
         // 5 and -5 sits on the bounds and is kept.
         EXPECT_EQ(Matrix(a, &A::GetPrintMatrix, 9), kIdentity);
         EXPECT_EQ(Matrix(a, &A::GetADFMatrix, 9), (Values{5, -5, 0, 0, 1, 0, 0, 0, 1}));
       }},
      {"max-pixel sections set the special processing", "FBCOEFFS_MAXPIX_FIX\n1 2 3 4 5 6\n",
       [](const A& a) {
         std::uint8_t special = 0;
         a.GetSpecialMaxPixProcessing(&special);
         EXPECT_EQ(special, 1);
         // The six numbers are offsets and gammas, as in FBCOEFFS, with the slopes left at 1 and
         // the fixed-algorithm flag set.
         EXPECT_EQ(Get(a, &A::GetFlatbedCoeffsMaxPix2),
                   (Values{1, 1, 2, 3, 1, 1, 1, 4, 5, 6, 0, 1}));
       }},
      {"the max-pixel sharpening sets it too", "SHARP_SMOOTH_MAXPIX\n1 2 3 4 5 6 7 0\n",
       [](const A& a) {
         std::uint8_t special = 0;
         a.GetSpecialMaxPixProcessing(&special);
         EXPECT_EQ(special, 1);
         EXPECT_EQ(Get(a, &A::GetSharpSmoothCoeffsMaxPix), (Values{1, 1, 2, 3, 4, 5, 7, 6, 0}));
       }},
      {"Kodachrome is known with its matrix section", "KODACHROME_SLIDE\n1 0 0 0 1 0 0 0 9\n",
       [](const A& a) {
         EXPECT_TRUE(a.getKodachromeAvail());  // not range-checked here
         // The 9 is out of range, so the matrix falls back to identity although Kodachrome is
         // reported as available. The availability therefore says that the section is there, not
         // that its numbers are in use.
         EXPECT_EQ(Matrix(a, &A::GetKchromeSlideMatrix, 9), kIdentity);
       }},
  };
  for (const EdgeRow& row : rows) {
    // The expectations sit inside the row's function, so without this trace a failure would not
    // name its row.
    SCOPED_TRACE(row.what);
    // The temporary attributes live until the end of this statement, which is long enough for the
    // check to use them by reference.
    row.check(*FromText(row.text));
  }
}

TEST(ScanAttribTest, ListsTakeACountAndThatManyEntries) {
  const EdgeRow rows[] = {
      {"two destreak entries", "FB_DESTREAK\n2\n1 2 3 4 5\n6 7 8 9 50000\n",
       [](const A& a) {
         std::vector<_DESTREAK_COEFFS> e;
         EXPECT_EQ(ListOf(a, &A::GetFlatbedDestreakCoeffs, &e), std::make_pair(2ul, true));
         // A failed ASSERT leaves just this row's function, before the entries are indexed, and
         // the loop goes on with the next row.
         ASSERT_EQ(e.size(), 2u);
         EXPECT_EQ(e[0].minResolution, 1u);
         EXPECT_EQ(e[0].maxPixelValue, 5u);
         EXPECT_EQ(e[1].minResolution, 6u);
         EXPECT_EQ(e[1].maxPixelValue, 50000u);
       }},
      {"nine values for two entries drop the list", "FB_DESTREAK\n2\n1 2 3 4 5\n6 7 8 9\n",
       [](const A& a) {
         // Two entries of five need ten numbers. With nine, the complete first entry is not kept
         // either.
         EXPECT_EQ(ListOf(a, &A::GetFlatbedDestreakCoeffs), std::make_pair(0ul, false));
       }},
      {"50001 drops the list", "SLIDE_DESTREAK\n1\n1 2 3 4 50001\n",
       [](const A& a) {
         EXPECT_EQ(ListOf(a, &A::GetSlideDestreakCoeffs), std::make_pair(0ul, false));
       }},
      {"a count of 0 is an empty list", "NEG_DESTREAK\n0\n",
       [](const A& a) {
         // The getter's answer is the same as for a dropped list; the difference shows in the log,
         // where a count of 0 brings no failure message.
         EXPECT_EQ(ListOf(a, &A::GetNegDestreakCoeffs), std::make_pair(0ul, false));
       }},
      {"an infrared threshold of -5 is accepted", "HW_SLIDE_DUSTNSCRATCH\n1\n100 3 -5 10000\n",
       [](const A& a) {
         std::vector<_HW_DUSTNSCRATCH_COEFFS> e;
         EXPECT_EQ(ListOf(a, &A::GetHWSlideDustnscratchCoeffs, &e), std::make_pair(1ul, true));
         ASSERT_EQ(e.size(), 1u);
         EXPECT_EQ(e[0].kernelSize, 3u);
         // Both thresholds sit on their bounds: the row with -5.5 is refused, and so must this one
         // be if the lower bound were raised.
         EXPECT_EQ(e[0].IRdevThreshT1, -5.0);
         EXPECT_EQ(e[0].IRdevThreshT2, 10000.0);
       }},
      {"-5.5 drops it", "HW_LARGEFORMAT_DUSTNSCRATCH\n1\n100 3 -5.5 1\n",
       [](const A& a) {
         EXPECT_EQ(ListOf(a, &A::GetHWLargeFormatDustnscratchCoeffs), std::make_pair(0ul, false));
       }},
      {"a JPEG count of 2.9 is 2 entries after the count",
       "JPEG_QFACTOR_8\n2.9\n75 1 80\n150 0 85\n",
       [](const A& a) {
         // The count is truncated to 2 and the entries start right after it, so 75 1 80 is the
         // first and 150 0 85 the second.
         std::vector<_JPEG_QFACTOR> e;
         EXPECT_EQ(ListOf(a, &A::GetJpegQFactorTable8Bit, &e), std::make_pair(2ul, true));
         ASSERT_EQ(e.size(), 2u);
         EXPECT_EQ(e[1].iResolution, 150u);
         EXPECT_EQ(e[1].iJpegQFactor, 85u);
       }},
      {"dust tables per media kind",
       "LARGEFORMAT_DUSTNSCRATCH\n1\n1 2 3 4\nNEG_DUSTNSCRATCH\n1001\n1 2 3 4\n",
       [](const A& a) {
         std::vector<_DUSTNSCRATCH_COEFFS> e;
         EXPECT_EQ(ListOf(a, &A::GetLargeFormatDustnscratchCoeffs, &e), std::make_pair(1ul, true));
         ASSERT_EQ(e.size(), 1u);
         EXPECT_EQ(e[0].t1, 4u);
         // The count of 1001 drops the negative table, while the large-format table from the same
         // profile still loads.
         EXPECT_EQ(ListOf(a, &A::GetNegDustnscratchCoeffs), std::make_pair(0ul, false));
       }},
      {"exclusion areas", "EXCLUSION_AREAS\n1\n1 2 3 4 5\n",
       [](const A& a) {
         std::vector<_EXCLUSION_AREAS> e;
         EXPECT_EQ(ListOf(a, &A::GetExclusionAreas, &e), std::make_pair(1ul, true));
         ASSERT_EQ(e.size(), 1u);
         EXPECT_EQ(e[0].right, 5u);
       }},
  };
  for (const EdgeRow& row : rows) {
    SCOPED_TRACE(row.what);
    row.check(*FromText(row.text));
  }
}

TEST(ScanAttribTest, ABlockThatCannotBeHadIsCountZero) {
  const auto a = FromText("FB_DESTREAK\n1\n1 2 3 4 5\nEXCLUSION_AREAS\n1\n1 2 3 4 5\n");
  {
    // The profile is loaded before the refusal starts, so what fails is the getter's request for
    // the block it hands out. The scope ends this refusal before the next one is set up.
    orv_test::RefusedAllocation refuse(1);
    EXPECT_EQ(ListOf(*a, &A::GetFlatbedDestreakCoeffs), std::make_pair(0ul, false));
    EXPECT_TRUE(refuse.Refused());
  }
  orv_test::RefusedAllocation refuse(1);
  // An empty list of exclusion areas comes with a block, so a count of 0 without one is particular
  // to the failed request.
  EXPECT_EQ(ListOf(*a, &A::GetExclusionAreas), std::make_pair(0ul, false));
  // The refusal is used up by the call before. The same object now returns its entry, so a failed
  // copy does not lose the loaded list.
  EXPECT_EQ(ListOf(*a, &A::GetExclusionAreas), std::make_pair(1ul, true));
}

TEST(ScanAttribTest, TheConfigurationBlockIsCopiedAsAsked) {
  const std::string block(300, 'r');
  const auto a = FromText("RCF\r\n" + block + "/RCF\r\n");
  char copy[400];
  // The filler shows how far a copy reaches: the first byte after the requested length must still
  // be #.
  std::memset(copy, '#', sizeof copy);
  // The length goes in as the number of bytes wanted and comes back as the number given, so asking
  // for 10 of the 300 copies 10 and adds no terminator.
  unsigned long length = 10;
  a->GetRCF(copy, &length);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(std::string(copy, 11), std::string(10, 'r') + "#");
  // With no buffer the length comes back as the full 300, whatever was asked; the RCF and /RCF
  // lines are not counted.
  a->GetRCF(nullptr, &length);
  EXPECT_EQ(length, 300u);
  // The length is now the buffer's capacity, which is more than the block holds, and the copy must
  // stop after 300 bytes.
  length = 400;
  a->GetRCF(copy, &length);
  EXPECT_EQ(std::string(copy, 301), block + "#");
  a->GetRCF(copy, nullptr);  // nothing asked
}

TEST(ScanAttribTest, ACCDTagNamesTheSectionsLookedUp) {
  const std::string text = "FB\n2 0 0 0 2 0 0 0 2\nFB_SN\n3 0 0 0 3 0 0 0 3\n";
  // This maker's tag leads to the FB_SN section, whose diagonal is 3.
  EXPECT_EQ(Matrix(*FromText(text, "Sony"), &A::GetPrintMatrix, 9)[0], 3);
  // The maker's name is compared with regard to case, so in lower case it gets no tag and the
  // plain FB section with its 2 is used.
  EXPECT_EQ(Matrix(*FromText(text, "sony"), &A::GetPrintMatrix, 9)[0], 2);
  // This maker has a tag for which the profile holds no section. The lookup does not go back to
  // plain FB, so the first element is the default 1 and not 2.
  EXPECT_EQ(Matrix(*FromText(text, "NEC"), &A::GetPrintMatrix, 9)[0], 1);
}

class ScanAttribLogTest : public orv_scandevice_test::LogFixture {
 protected:
  // The settings are made first because the load itself writes the log. The attributes are dropped
  // at once, as these tests need the messages alone.
  std::string LoadLog(const std::string& text) {
    Settings(1, 0x90000052, 1);
    FromText(text);
    return Read(DefaultLog());
  }
};

TEST_F(ScanAttribLogTest, TheInfraredSlideTableIsHandedOverInsideACallTrace) {
  Settings(1, 0x90000052, 1);
  const auto a = FromText("HW_SLIDE_DUSTNSCRATCH\n1\n100 3 1 2\n");
  // The load has already logged, so its file is removed and what is read below comes from the two
  // getter calls.
  std::filesystem::remove(DefaultLog());
  Reset();
  EXPECT_EQ(ListOf(*a, &A::GetHWSlideDustnscratchCoeffs), std::make_pair(1ul, true));
  EXPECT_EQ(ListOf(*a, &A::GetHWNegDustnscratchCoeffs), std::make_pair(0ul, false));
  const std::string log = Read(DefaultLog());
  EXPECT_NE(log.find("+++CScanAttrib::GetHWSlideDustnscratchCoeffs : "), std::string::npos) << log;
  // The negative infrared getter was called too, so its absence from the log shows that it makes
  // no trace of its own.
  EXPECT_EQ(log.find("GetHWNeg"), std::string::npos) << log;
}

TEST_F(ScanAttribLogTest, ListMessagesSayWhatWasMissingOrDropped) {
  struct Row {
    const char* what;
    std::string text;
    const char* message;  // null: no message of the list
    bool expected;
  };
  // A list with too few numbers is logged as a failed section, and a missing one or a count of
  // 1001 as not found. A count of 0 is a valid empty list and must bring neither message, which is
  // why the first list has two rows expecting absence.
  const Row rows[] = {
      {"nine values for two", "FB_DESTREAK\n2\n1 2 3 4 5\n6 7 8 9\n",
       "failed parse/validate of SPF section FB_DESTREAK\n", true},
      {"count 0", "FB_DESTREAK\n0\n", "No Flatbed destreak coeffs found\n", false},
      {"count 0, no failure", "FB_DESTREAK\n0\n",
       "failed parse/validate of SPF section FB_DESTREAK", false},
      {"count 1001", "FB_DESTREAK\n1001\n", "No Flatbed destreak coeffs found\n", true},
      {"missing", "", "No Negative NW dust & scratch coeffs found\n", true},
      {"missing exclusion areas", "", "No exclusion areas found\n", true},
      {"JPEG 24 dropped", "JPEG_QFACTOR_24\n1\n1 2\n",
       "failed parse/validate of SPF section JPEG_QFACTOR_24\n", true},
      {"no RCF", "", "failed parse/validate of SPF section RCF\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Reset();
    std::filesystem::remove(DefaultLog());
    const std::string log = LoadLog(row.text);
    EXPECT_EQ(log.find(row.message) != std::string::npos, row.expected) << log;
  }
}

TEST_F(ScanAttribLogTest, TheSampleProfilesLoadMakesTheGoldenLog) {
  Settings(1, 0x90000052, 1);
  const unsigned char model[] = "svScanSim";
  // No text is given, so the profile comes from the support folder, under SPF and with "orv" put
  // before the model's name.
  CScanAttrib attributes(model, "", nullptr, 0, ORV_SIM_SCANWISE);
  EXPECT_EQ(attributes.ProfilePath(), std::string(ORV_SIM_SCANWISE) + "/SPF/orvsvScanSim.spf");
  // The log is read while the attributes are still alive, so nothing written on their destruction
  // could be part of it.
  const std::string log = Read(DefaultLog());
  const std::string golden = std::string(ORV_DEVICE_GOLDEN) + "/scan_attrib_sample.log";
  if (std::getenv("ORV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << log;
    // The skip ends the test here, so a run that writes the golden file is reported as skipped and
    // not as a passed comparison.
    GTEST_SKIP() << "wrote " << golden;
  }
  EXPECT_EQ(log, orv_test::ReadFile(golden));
}

TEST_F(ScanAttribLogTest, TwoModelsAliveAtOnceEachAnswerTheirOwnProfile) {
  const std::string support = fFolder.Path() + "/support";
  std::filesystem::create_directories(support + "/SPF");
  // The profile is packed before it is written, as the loader expects of a file. The stream is a
  // temporary and closes at the end of its statement, so the file is complete before the
  // attributes are built.
  const auto write = [&](const char* base, const char* fb) {
    const auto packed = orv::spfpack::EncodeProfile(std::string("VERSION\n1\nFB\n") + fb + "\n");
    ASSERT_TRUE(packed);
    std::ofstream(support + "/SPF/" + base + ".spf", std::ios::binary)
        .write(reinterpret_cast<const char*>(packed->data()), std::streamsize(packed->size()));
  };
  write("orvOne", "1 0 0 0 1 0 0 0 1.5");
  write("orvTwo", "2 0 0 0 2 0 0 0 2.5");
  const unsigned char one[] = "One";
  const unsigned char two[] = "Two";
  const CScanAttrib first(one, "", nullptr, 0, support);
  // Both objects are built before either is asked, so a profile shared between them would make the
  // first answer with the second's 2 and 2.5.
  const CScanAttrib second(two, "", nullptr, 0, support);
  EXPECT_EQ(Matrix(first, &A::GetPrintMatrix, 9), (Values{1, 0, 0, 0, 1, 0, 0, 0, 1.5}));
  EXPECT_EQ(Matrix(second, &A::GetPrintMatrix, 9), (Values{2, 0, 0, 0, 2, 0, 0, 0, 2.5}));
}

}  // namespace

namespace {

TEST_F(ScanAttribLogTest, TheModelsFileIsFoundInTheInstallationsSupportFolder) {
  // The engine's access preferences name the support folder below
  // ORV_ROOT; they are read once per process, here first.
  const std::string root = fFolder.Path() + "/root";
  const std::string spf = root + "/Library/Application Support/Orvane/Scanwise/SPF";
  std::filesystem::create_directories(spf);
  // This text has no VERSION section, and its FB section is read all the same.
  const auto packed = orv::spfpack::EncodeProfile("FB\n3 0 0 0 3 0 0 0 3\n");
  ASSERT_TRUE(packed);
  std::ofstream(spf + "/orvRooted.spf", std::ios::binary)
      .write(reinterpret_cast<const char*>(packed->data()), std::streamsize(packed->size()));
  // The variable must be set before the attributes are built, since the folder is read once in the
  // process and a later change would go unnoticed.
  fEnv.Set("ORV_ROOT", root);
  const unsigned char model[] = "Rooted";
  // No support folder is passed here, so the path checked below can come just from ORV_ROOT.
  const CScanAttrib a(model, "", nullptr, nullptr, 0);
  EXPECT_EQ(a.ProfilePath(), spf + "/orvRooted.spf");
  EXPECT_EQ(Matrix(a, &A::GetPrintMatrix, 9)[0], 3);
}

}  // namespace
