// The attribute collaborator over a driver whose every value differs: each
// id answers its field in its form under the modes it depends on, the
// pointers point at what the driver gave, the built-in lists, and each
// message posts its ids in order to a recording participant.
#include <gtest/gtest.h>

#include "scanner/device/stages/TscanAttribKembra.h"
#include "scanner/device/stages/tests/AttribIds.h"
#include "scanner/device/stages/tests/AttribKembra.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using orv_stages_test::AttribKembra;
using orv_stages_test::Cat;
using orv_stages_test::ColorIds;
using orv_stages_test::ExpectPosts;
using orv_stages_test::kDeepPixelPosts;
using orv_stages_test::kFeederPosts;
using orv_stages_test::kKodachromeIds;
using orv_stages_test::kMediaDependentPosts;
using orv_stages_test::kNegativeIds;
using orv_stages_test::kReflectiveIds;
using orv_stages_test::kSixColourNegativePosts;
using orv_stages_test::kSixColourReflectivePosts;
using orv_stages_test::kSixColourSlidePosts;
using orv_stages_test::kSlideIds;
using orv_test::TableParticipant;

// The constants below fill this struct by position, so a new field belongs at the end; one put in
// the middle would silently shift the rest. As an example, kN6{0, 1, 1, 0, 0, 1} sets xpa, neg and
// t5rTma, and leaves adf, preview and t5rRefl at 0. Fields not listed keep their 0.
struct Modes {
  int adf = 0, xpa = 0, neg = 0, preview = 0, t5rRefl = 0, t5rTma = 0, templateKind = 0;
  int maxPix = 0;  // the driver's special processing and deep pixel on
  int adfAvailable = 0;
};

const Modes kR{};
const Modes kA{1};
const Modes kS{0, 1};
const Modes kN{0, 1, 1};
const Modes kN6{0, 1, 1, 0, 0, 1};
// A trailing p marks the same scan with preview on. The rows below expect a preview to fall back
// to the ordinary records even while the six-colour mode is enabled.
const Modes kN6p{0, 1, 1, 1, 0, 1};
const Modes kS6{0, 1, 0, 0, 0, 1};
const Modes kR6{0, 0, 0, 0, 1};
const Modes kR6p{0, 0, 0, 1, 1};
const Modes kM{0, 0, 0, 0, 0, 0, 0, 1};
const Modes kAM{1, 0, 0, 0, 0, 0, 0, 1};
// Template kind 3 selects the driver's large-format dust lists on a positive scan. kLN adds the
// negative flag, which wins over the template kind and brings the negative lists back.
const Modes kL{0, 1, 0, 0, 0, 0, 3};
const Modes kLN{0, 1, 1, 0, 0, 0, 3};
const Modes kLidA{0, 0, 0, 0, 0, 0, 0, 0, 1};

// Wires a collaborator to a fake driver and two participants on one map: engine holds the mode
// values and asks the questions, listener records the posts. Every mode and driver value is in
// place before initAttrib, so a test starts from a settled state.
struct Fixture {
  explicit Fixture(const Modes& m, const std::function<void(AttribKembra&)>& setup = {}) {
    engine.Set(kIMadfEnabled, m.adf);
    engine.Set(kIMxpaScanEnabled, m.xpa);
    engine.Set(kIMphotoNegativeEnabled, m.neg);
    engine.Set(kIMisPreview, m.preview);
    engine.Set(kIMs3lReflectiveEnabled, m.t5rRefl);
    engine.Set(kIMs3lTMAEnabled, m.t5rTma);
    engine.Set(kIManalysisDone, m.templateKind);
    engine.Set(kIMdeepPixelActive, m.maxPix);
    engine.Set(kIMadfAvailable, m.adfAvailable);
    // The high half is set on purpose: only the low 16 bits may reach the driver's mirror query,
    // so 0x10005 must arrive there as 5.
    engine.Set(kIMxpaTemplateNumber, 0x10005);
    // One mode field switches both halves of the max-pixel condition, the engine's deep pixel
    // value above and the driver's own flag here. Tests that need just one of them change the
    // driver's flag in setup.
    driver.specialMaxPix = static_cast<std::uint8_t>(m.maxPix);
    // Runs after the driver flag above, so a setup can override it, and before the collaborator
    // exists, so the collaborator never sees the earlier driver state.
    if (setup) setup(driver);
    for (COLLAB_MSG id : TscanAttribKembra::Ids()) listener.CoSubscribe(id);
    // These are subscribed by hand in addition to the published ids, so that posts of them are
    // recorded too; the preview test at the end of the message tests relies on hearing
    // kIMspeedModeRect.
    listener.Subscribe({kIMs3lReflectiveEnabled, kIMs3lTMAEnabled, kIMspeedModeRect});
    attrib = std::make_unique<TscanAttribKembra>(&map, &driver);
    attrib->initAttrib();
    // Forgets whatever was heard during set-up, so the message tests see only the posts caused by
    // their own message.
    listener.fHeard.clear();
  }
  COLLAB_VALUE Get(COLLAB_MSG id) { return engine.CoGetValue(id); }

  // The order of these members matters. The map is built first because the participants take its
  // address, and attrib comes last so that it is destroyed while the map and the driver it points
  // to still exist.
  cCollabMap map;
  TableParticipant engine{&map};
  TableParticipant listener{&map};
  AttribKembra driver;
  std::unique_ptr<TscanAttribKembra> attrib;
};

// Expected values go through the same conversion as the answers, so rows compare exact fixed-point
// integers and need no tolerance.
COLLAB_VALUE F(double v) { return DoubleToFix(v); }

using Want = std::function<COLLAB_VALUE(const AttribKembra&)>;
// The expected value is a function, not a number, because each row gets a driver of its own that
// exists only once the row's fixture is built.
struct ValueRow {
  COLLAB_MSG id;
  Modes modes;
  Want want;
};

// Wraps an expression over the driver d into a Want. Rows with a constant, such as W(1), never
// touch d, hence the maybe_unused.
#define W(expr) []([[maybe_unused]] const AttribKembra& d) -> COLLAB_VALUE { return (expr); }

// Builds the rows of one colour record. r picks the record within the driver and ids names the ids
// that should expose it, so the same fields can be checked for reflective, slide, Kodachrome and
// negative sets under different modes.
std::vector<ValueRow> ColorRows(const Modes& m, _COLOR_COEFFS_FIX AttribKembra::*r,
                                const ColorIds& ids) {
  using C = _COLOR_COEFFS;
  std::vector<std::pair<COLLAB_MSG, double C::*>> fields = {
      {ids.offsets[0], &C::redOffset},  {ids.offsets[1], &C::greenOffset},
      {ids.offsets[2], &C::blueOffset}, {ids.slopes[0], &C::redSlope},
      {ids.slopes[1], &C::greenSlope},  {ids.slopes[2], &C::blueSlope},
      {ids.gammas[0], &C::redGamma},    {ids.gammas[1], &C::greenGamma},
      {ids.gammas[2], &C::blueGamma}};
  // A zero id means the set has no such value; without the check a row would ask for id 0. The
  // fixed-algorithm id below follows the same rule.
  if (ids.densityStep != 0) fields.emplace_back(ids.densityStep, &C::negDensityStepSize);
  std::vector<ValueRow> rows;
  for (const auto& [id, field] : fields) {
    // r and field are captured by copy, since the rows are used long after this loop and its table
    // are gone.
    rows.push_back(
        {id, m, [r, field](const AttribKembra& d) -> COLLAB_VALUE { return F((d.*r).*field); }});
  }
  if (ids.fixedAlgorithm != 0) {
    // The record's flag is narrowed to exactly 0 or 1, unlike the offsets, slopes and gammas,
    // which are answered in fixed point.
    rows.push_back({ids.fixedAlgorithm, m, [r](const AttribKembra& d) -> COLLAB_VALUE {
                      return (d.*r).useFixedAlgorithm != 0;
                    }});
  }
  return rows;
}

// The ids are the same for every medium; only the record behind them changes, so the caller pairs
// each mode with the record it must select. The flare is answered as the plain number, while the
// densities, radius and slope are in fixed point.
std::vector<ValueRow> DarkRows(const Modes& m, _DARK_VALUES_FIX AttribKembra::*r) {
  auto f = [r](double _DARK_VALUES_FIX::*field) {
    return [r, field](const AttribKembra& d) -> COLLAB_VALUE { return F((d.*r).*field); };
  };
  return {
      {kIMuseFixAlgorithm, m,
       [r](const AttribKembra& d) -> COLLAB_VALUE { return (d.*r).useFixAlgorithm != 0; }},
      {kIMselDPMaxDensity, m, f(&_DARK_VALUES_FIX::selDPMaxDensity)},
      {kIMselDPRadius, m, f(&_DARK_VALUES_FIX::selDPRadius)},
      {kIMselDPFlare, m, [r](const AttribKembra& d) -> COLLAB_VALUE { return (d.*r).selDPFlare; }},
      {kIMdarkAchromMidpointDensity, m, f(&_DARK_VALUES_FIX::darkAchromMidpointDensity)},
      {kIMdarkAchromSlope, m, f(&_DARK_VALUES_FIX::darkAchromSlope)}};
}

// Sharpening is spread over two driver records: r gives the integer strengths and smoothing
// limits, passed on unscaled, and r2 gives the bisel values, which are doubles answered in fixed
// point.
std::vector<ValueRow> SharpRows(const Modes& m, _SHARP_SMOOTH_COEFFS AttribKembra::*r,
                                _SHARP_SMOOTH_COEFFS_2 AttribKembra::*r2) {
  auto i = [r](std::int32_t _SHARP_SMOOTH_COEFFS::*field) {
    return [r, field](const AttribKembra& d) -> COLLAB_VALUE { return (d.*r).*field; };
  };
  auto f = [r2](double _SHARP_SMOOTH_COEFFS_2::*field) {
    return [r2, field](const AttribKembra& d) -> COLLAB_VALUE { return F((d.*r2).*field); };
  };
  using S = _SHARP_SMOOTH_COEFFS;
  using S2 = _SHARP_SMOOTH_COEFFS_2;
  return {{kIMsharpenStrength0, m, i(&S::sharpenStrength0)},
          {kIMsharpenStrength1, m, i(&S::sharpenStrength1)},
          {kIMsharpenStrength2, m, i(&S::sharpenStrength2)},
          {kIMsharpenStrength3, m, i(&S::sharpenStrength3)},
          {kIMsharpenStrength4, m, i(&S::sharpenStrength4)},
          {kIMsmoothingLimit, m, i(&S::smoothingLimit)},
          {kIMsmoothingMin, m, i(&S::smoothingMin)},
          {kIMuseBiselSmooth, m,
           [r2](const AttribKembra& d) -> COLLAB_VALUE {
             // The bisel flags answer 65536 when set, not 1, unlike the other flags in these
             // tables. A reader that compares with 1 would miss them.
             return (d.*r2).useBiselSmooth != 0 ? 65536 : 0;
           }},
          {kIMuseBiselSharp, m,
           [r2](const AttribKembra& d) -> COLLAB_VALUE {
             return (d.*r2).useBiselSharp != 0 ? 65536 : 0;
           }},
          {kIMbiselSharpenStrength0, m, f(&S2::biselSharpenStrength0)},
          {kIMbiselSharpenStrength1, m, f(&S2::biselSharpenStrength1)},
          {kIMbiselSharpenStrength2, m, f(&S2::biselSharpenStrength2)},
          {kIMbiselSharpenStrength3, m, f(&S2::biselSharpenStrength3)},
          {kIMbiselSharpenStrength4, m, f(&S2::biselSharpenStrength4)},
          {kIMbiselSharpenNoise0, m, f(&S2::biselSharpenNoise0)},
          {kIMbiselSharpenNoise1, m, f(&S2::biselSharpenNoise1)},
          {kIMbiselSharpenNoise2, m, f(&S2::biselSharpenNoise2)},
          {kIMbiselSharpenNoise3, m, f(&S2::biselSharpenNoise3)},
          {kIMbiselSharpenNoise4, m, f(&S2::biselSharpenNoise4)},
          {kIMbiselSmoothNoise, m, f(&S2::biselSmoothNoise)},
          {kIMbiselSmoothSmooth, m, f(&S2::biselSmoothSmooth)},
          {kIMbiselSharpSmooth, m, f(&S2::biselSharpSmooth)},
          {kIMbiselSharpClip, m, f(&S2::biselSharpClip)}};
}

// The full table of id, mode and expected value. An id whose answer depends on the mode appears
// once for each mode that matters, such as kIMlidColor, which changes its source when a feeder is
// available.
std::vector<ValueRow> AllValueRows() {
  using D = AttribKembra;
  std::vector<ValueRow> rows = {
      {kIMdefaultHighlight, kR, W(d.defaults.defaultHighlight)},
      {kIMdefaultShadowADF, kR, W(d.defaults.defaultShadowADF)},
      {kIMsrgbTransfer, kR, W(d.defaults.scannerGammaFixed != 0)},
      {kIMenhancedColorByDefault, kR, W(d.defaults.enhancedColorByDefault != 0)},
      {kIMphotoNegativeCapable, kR, W(d.defaults.negativeCapable != 0)},
      {kIMdefaultBWScanChannel, kR, W(d.defaults.grayChannel)},
      {kIMdefaultContoneResolution, kR, W(d.defaults.defaultPhotoResolution)},
      {kIMspfTmaResolution, kR, W(d.defaults.defaultXPAResolution)},
      {kIMlidColor, kR, W(d.defaults.lidColor)},
      {kIMlidColor, kLidA, W(d.defaults.adfLidColor)},
      {kIMxpaMirrored, kR, W(1)},
      {kIMdefaultReflectiveScale, kR, W(F(1.5))},
      {kIMspfTmaScale, kR, W(F(0.75))},
      {kIMdefaultADFScale, kR, W(F(2.25))},
      {kIMdefaultADFResolution, kR, W(d.enhanced.defaultADFResolution)},
      {kIMuseNextGenPipeline, kR, W(1)},
      {kIMgainHeadroomPrints, kR, W(F(d.enhanced.gainHeadroomPrints))},
      {kIMgainHeadroomSlides, kR, W(F(d.enhanced.gainHeadroomSlides))},
      {kIMscannerHasRGBMatrix, kR, W(1)},
      {kIMgrayMatrixOffset, kR, W(F(d.gray.offset))},
      {kIMgrayMatrixSlope, kR, W(F(d.gray.slope))},
      {kIMgrayMatrixGamma, kR, W(F(d.gray.gamma))},
      {kIMlinearizeBreakPoint, kR, W(d.tuning.printLinearizeBreakPoint)},
      {kIMlinearizeSmoothingRange, kR, W(d.tuning.printLinearizeSmoothingRange)},
      {kIMmatrixBreakPoint, kR, W(d.tuning.printMatrixBreakPoint)},
      {kIMmatrixSmoothingRange, kR, W(d.tuning.printMatrixSmoothingRange)},
      {kIMlinearizeBreakPoint, kA, W(d.tuning.adfLinearizeBreakPoint)},
      {kIMlinearizeSmoothingRange, kA, W(d.tuning.adfLinearizeSmoothingRange)},
      {kIMmatrixBreakPoint, kA, W(d.tuning.adfMatrixBreakPoint)},
      {kIMmatrixSmoothingRange, kA, W(d.tuning.adfMatrixSmoothingRange)},
      {kIMslideLinearizeBreakPoint, kS, W(d.tuning.slideLinearizeBreakPoint)},
      {kIMslideLinearizeSmoothingRange, kS, W(d.tuning.slideLinearizeSmoothingRange)},
      {kIMslideMatrixBreakPoint, kS, W(d.tuning.slideMatrixBreakPoint)},
      {kIMslideMatrixSmoothingRange, kS, W(d.tuning.slideMatrixSmoothingRange)},
      {kIMmaxFlatbedExposureSlope, kR, W(F(d.tuning.maxFlatbedExposureSlope))},
      {kIMdarkCalOffset, kR, W(0)},
      {kIMslideShadowDesaturation, kS, W(0)},
      {kIMsoftenStrengthRed, kR, W(d.soften.redStrength)},
      {kIMsoftenStrengthGreen, kR, W(d.soften.greenStrength)},
      {kIMsoftenStrengthBlue, kR, W(d.soften.blueStrength)},
      {kIMsoftenSkipPixLeft, kR, W(d.soften.skipPixLeft)},
      {kIMsoftenSkipPixRight, kR, W(d.soften.skipPixRight)},
      {kIMdeepPixelAvailable, kR, W(0)},
      {kIMdeepPixelAvailable, kM, W(1)},
      {kIMkodachromeAvail, kS, W(1)},
      {kIMexclusionAreaCount, kR, W(0)},
      {kIMrcfDataSize, kR, W(static_cast<COLLAB_VALUE>(d.rcf.size()))},
      // The built-in lists of a driver without any.
      {kIMdestreakCount, kR, W(1)},
      {kIMdustnscratchCount, kR, W(4)},
      {kIMdustnscratchCount, kS, W(2)},
      {kIMdustnscratchCount, kN, W(2)},
      {kIMhwDustnscratchCount, kS, W(1)},
      {kIMhwDustnscratchCount, kN, W(1)},
      {kIMhwDustnscratchCount, kR, W(1)},
  };
  auto add = [&rows](std::vector<ValueRow> more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  add(ColorRows(kR, &D::flatbed2, kReflectiveIds));
  add(ColorRows(kA, &D::adf2, kReflectiveIds));
  add(ColorRows(kM, &D::flatbedMaxPix2, kReflectiveIds));
  // With max-pixel processing on, the feeder takes its colours from the flatbed's max-pixel
  // record, not from adf2. The matrices differ here: the pointer test expects a separate feeder
  // max-pixel matrix.
  add(ColorRows(kAM, &D::flatbedMaxPix2, kReflectiveIds));
  add(ColorRows(kR6, &D::t5rFlatbed, kReflectiveIds));
  // A preview turns the six-colour record off again: kR6 reads t5rFlatbed, while kR6p, differing
  // only in preview, reads flatbed2. The negative pair kN6 and kN6p behaves alike.
  add(ColorRows(kR6p, &D::flatbed2, kReflectiveIds));
  add(ColorRows(kN, &D::neg2, kNegativeIds));
  add(ColorRows(kN6, &D::t5rNeg, kNegativeIds));
  add(ColorRows(kN6p, &D::neg2, kNegativeIds));
  add(ColorRows(kS, &D::slide2, kSlideIds));
  // Slide and Kodachrome values have separate ids and are both answered in the same mode, so no
  // further mode is needed to tell them apart.
  add(ColorRows(kS, &D::kchrome2, kKodachromeIds));
  add(ColorRows(kS6, &D::t5rSlide, kSlideIds));
  add(ColorRows(kS6, &D::t5rKchrome, kKodachromeIds));
  add(DarkRows(kR, &D::printDark));
  add(DarkRows(kS, &D::slideDark));
  add(DarkRows(kN, &D::negDark));
  add(SharpRows(kR, &D::sharp, &D::sharp2));
  // Max-pixel processing swaps only the first sharpening record; the bisel values still come from
  // sharp2.
  add(SharpRows(kM, &D::sharpMaxPix, &D::sharp2));
  add(SharpRows(kS, &D::slideSharp, &D::slideSharp2));
  add(SharpRows(kN, &D::negSharp, &D::negSharp2));
  return rows;
}

TEST(AttribTest, EveryValueInItsFormUnderItsModes) {
  for (const ValueRow& row : AllValueRows()) {
    // A fresh fixture for each row keeps records read under one mode from affecting the next row's
    // answer.
    Fixture f(row.modes);
    EXPECT_EQ(f.Get(row.id), row.want(f.driver))
        << "id " << row.id << " adf " << row.modes.adf << " xpa " << row.modes.xpa << " neg "
        << row.modes.neg << " preview " << row.modes.preview << " six " << row.modes.t5rRefl
        << row.modes.t5rTma << " maxpix " << row.modes.maxPix;
  }
}

// These ids answer an address rather than a number, so the test reads the block behind it and
// compares it with the one the named driver operation handed out. The getter string doubles as the
// key into the driver's matrices and must match it exactly.
TEST(AttribTest, PointersHoldWhatTheDriverGave) {
  struct Row {
    COLLAB_MSG id;
    Modes modes;
    const char* getter;  // the driver operation the block came from
    // Number of doubles compared, as the address carries no length: 9 for a 3x3 matrix, 18 for a
    // 6x3 one, 6 for the log matrices and the OECF coefficients.
    int count;
    // Whether the driver reports a hardware matrix. The print matrix is answered under
    // kIMprintMatrix when it does and under kIMswPrintMatrix when it does not, so the software
    // rows carry 0.
    int hwMatrix;
  };
  const Row rows[] = {
      {kIMprintMatrix, kR, "getPrintMatrix", 9, 1},
      {kIMprintMatrix, kA, "getADFMatrix", 9, 1},
      {kIMprintMatrix, kM, "getPrintMatrixMaxPix", 9, 1},
      {kIMprintMatrix, kAM, "getADFMatrixMaxPix", 9, 1},
      {kIMprintMatrix, kR6, "getT5RPrintMatrix", 9, 1},
      {kIMprintMatrix, kR6p, "getPrintMatrix", 9, 1},
      {kIMswPrintMatrix, kR, "getPrintMatrix", 9, 0},
      {kIMswPrintMatrix, kA, "getADFMatrix", 9, 0},
      {kIMprintLogMatrix, kR, "getPrintLogMatrix", 6, 1},
      {kIMprintLogMatrix, kR6, "getT5RPrintLogMatrix", 6, 1},
      {kIMslideMatrix, kS, "getSlideMatrix", 9, 1},
      {kIMslideMatrix, kS6, "getT5RSlideMatrix", 9, 1},
      {kIMslideLogMatrix, kS, "getSlideLogMatrix", 6, 1},
      {kIMslideLogMatrix, kS6, "getT5RSlideLogMatrix", 6, 1},
      {kIMkodachromeSlideMatrix, kS, "getKchromeSlideMatrix", 9, 1},
      {kIMkodachromeSlideMatrix, kS6, "getT5RKchromeSlideMatrix", 9, 1},
      {kIMkodachromeSlideLogMatrix, kS, "getKchromeSlideLogMatrix", 6, 1},
      {kIMkodachromeSlideLogMatrix, kS6, "getT5RKchromeSlideLogMatrix", 6, 1},
      {kIMneg3x3Matrix, kN6, "getT5RNeg3x3Matrix", 9, 1},
      {kIMneg3x3Matrix, kN6p, "getNeg3x3Matrix", 9, 1},
      {kIMneg6x3Matrix, kN, "getNeg6x3Matrix", 18, 1},
      {kIMneg6x3Matrix, kN6, "getT5RNeg3x6Matrix", 18, 1},
      {kIMnegOECFCoeffs, kN, "getNegOECFCoeffs", 6, 1},
      {kIMnegOECFCoeffs, kN6, "getT5RNegOECFCoeffs", 6, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.getter);
    Fixture f(row.modes,
              [&](AttribKembra& d) { d.hwMatrix = static_cast<std::uint8_t>(row.hwMatrix); });
    const auto* got = CollabRecord<double>(f.Get(row.id));
    // A null answer ends the whole test here, because the comparison below would read through it.
    ASSERT_NE(got, nullptr);
    const std::vector<double>& want = f.driver.matrices[row.getter];
    EXPECT_EQ(std::vector<double>(got, got + row.count),
              std::vector<double>(want.begin(), want.begin() + row.count));
  }
  // The other matrix id of the pair answers none.
  Fixture hw(kR);
  EXPECT_EQ(hw.Get(kIMswPrintMatrix), 0);
  Fixture sw(kR, [](AttribKembra& d) { d.hwMatrix = 0; });
  EXPECT_EQ(sw.Get(kIMprintMatrix), 0);
  // A negative scan fills the block from the driver; any other scan answers
  // the defaults, also after a negative one.
  Fixture oecf(kN);
  // The answer is ignored; asking is what fills the block with the driver's values. The defaults
  // expected below then prove that the earlier fill does not linger once the scan is no longer
  // negative.
  oecf.Get(kIMnegOECFCoeffs);
  oecf.engine.Set(kIMphotoNegativeEnabled, 0);
  const auto* block = CollabRecord<double>(oecf.Get(kIMnegOECFCoeffs));
  EXPECT_EQ(std::vector<double>(block, block + 6),
            (std::vector<double>{1.5, 3.6, 1.5, 3.6, 1.5, 3.6}));
  // The grey weights, the firmware text, the configuration block.
  Fixture r(kR);
  const auto* weights = CollabRecord<double>(r.Get(kIMgrayMatrix));
  EXPECT_EQ(weights[2], r.driver.gray.matrix[2]);
  EXPECT_STREQ(CollabRecord<wchar_t>(r.Get(kIMhwFirmwareVersion)), L"1.07");
  EXPECT_STREQ(CollabRecord<char>(r.Get(kIMrcfData)), "rcf-block");
  // The second request must be served from the block already held, which the call count below
  // confirms.
  r.Get(kIMrcfData);
  EXPECT_EQ(r.driver.calls["getRCF"], 2);  // the length, then the block, once
  Fixture none(kR, [](AttribKembra& d) {
    d.firmware.clear();
    d.rcf.clear();
  });
  EXPECT_EQ(none.Get(kIMhwFirmwareVersion), 0);
  EXPECT_EQ(none.Get(kIMrcfData), 0);
  EXPECT_EQ(none.Get(kIMrcfDataSize), 0);
}

TEST(AttribTest, ListsAndTheirBuiltIns) {
  // Built-in software dust lists by media: {minResolution, kernelSize,
  // volume, t1}.
  using Dust = std::vector<std::vector<std::uint32_t>>;
  const Dust slide = {{0, 5, 2, 5}, {1200, 9, 3, 5}};
  const std::pair<Modes, Dust> rows[] = {
      {kR, {{0, 3, 4, 10}, {300, 5, 4, 10}, {600, 7, 4, 10}, {1200, 9, 5, 10}}},
      {kS, slide},
      {kN, {{0, 7, 2, 5}, {1200, 11, 3, 5}}},
      {kL, slide},
  };
  for (const auto& [modes, want] : rows) {
    Fixture f(modes);
    const long n = f.Get(kIMdustnscratchCount);
    // The loop below trusts this count to index a bare pointer, so a wrong count has to stop the
    // test before entries past the end are read.
    ASSERT_EQ(n, static_cast<long>(want.size()));
    const auto* list = CollabRecord<_DUSTNSCRATCH_COEFFS>(f.Get(kIMdustnscratchCoeffs));
    Dust got;
    for (long i = 0; i < n; ++i) {
      got.push_back({list[i].minResolution, list[i].kernelSize, list[i].volume, list[i].t1});
    }
    EXPECT_EQ(got, want);
  }
  // The driver's lists, by media and template; the large-format lists.
  auto lists = [](AttribKembra& d) {
    d.flatbedDust = {{1, 1, 1, 1}};
    d.slideDust = {{2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}};
    d.negDust = {{5, 5, 5, 5}};
    d.largeDust = {{6, 6, 6, 6}, {7, 7, 7, 7}};
    d.slideHWDust = {{8, 8, 0.5, 0.25}};
    d.negHWDust = {{9, 9, 0.5, 0.25}, {10, 10, 0.5, 0.25}};
    d.largeHWDust = {{11, 11, 0.5, 0.25}, {12, 12, 0.5, 0.25}, {13, 13, 0.5, 0.25}};
    d.slideDestreak = {{14, 0, 0, 0, 0}, {15, 0, 0, 0, 0}};
  };
  struct ListRow {
    Modes modes;
    long dust, firstDust, hw, firstHW, destreak;
  };
  // Reflective scans take the negative infrared list, hence 2 entries starting at 9 for kR. With
  // template kind 3, kL reads the large-format dust lists (2 from 6, 3 from 11) but keeps the
  // slide destreak list, and kLN matches kN throughout.
  const ListRow listRows[] = {
      {kR, 1, 1, 2, 9, 1},  {kS, 3, 2, 1, 8, 2},  {kN, 1, 5, 2, 9, 1},
      {kL, 2, 6, 3, 11, 2}, {kLN, 1, 5, 2, 9, 1},
  };
  for (const ListRow& row : listRows) {
    Fixture f(row.modes, lists);
    EXPECT_EQ(f.Get(kIMdustnscratchCount), row.dust);
    EXPECT_EQ(CollabRecord<_DUSTNSCRATCH_COEFFS>(f.Get(kIMdustnscratchCoeffs))->minResolution,
              static_cast<std::uint32_t>(row.firstDust));
    EXPECT_EQ(f.Get(kIMhwDustnscratchCount), row.hw);
    EXPECT_EQ(CollabRecord<_HW_DUSTNSCRATCH_COEFFS>(f.Get(kIMhwDustnscratchCoeffs))->minResolution,
              static_cast<std::uint32_t>(row.firstHW));
    EXPECT_EQ(f.Get(kIMdestreakCount), row.destreak);
    // Read once per collaborator.
    f.Get(kIMdustnscratchCount);
    // All four dust lists and all three infrared lists are fetched whatever the medium, and once
    // only. The totals are therefore the same for every row, even though the count is asked twice.
    EXPECT_EQ(f.driver.calls["dust"], 4);
    EXPECT_EQ(f.driver.calls["hwdust"], 3);
  }
  // The built-in destreak and infrared records.
  Fixture b(kN);
  const auto* destreak = CollabRecord<_DESTREAK_COEFFS>(b.Get(kIMdestreakCoeffs));
  EXPECT_EQ(destreak->deechoChannel, 2u);
  const auto* hw = CollabRecord<_HW_DUSTNSCRATCH_COEFFS>(b.Get(kIMhwDustnscratchCoeffs));
  EXPECT_EQ(hw->kernelSize, 5u);
  EXPECT_EQ(hw->IRdevThreshT1, -1.0);
  EXPECT_EQ(hw->IRdevThreshT2, -3.0);
}

TEST(AttribTest, ExclusionAreasSelectionsAndFailedCalls) {
  // The driver gives usage, top, left, bottom, right, while the answer swaps each pair: {1, 10,
  // 20, 30, 40} becomes 1, 20, 10, 40, 30.
  auto areas = [](AttribKembra& d) { d.exclusion = {{1, 10, 20, 30, 40}, {2, 50, 60, 70, 80}}; };
  Fixture f(kR, areas);
  ASSERT_EQ(f.Get(kIMexclusionAreaCount), 2);
  // The image-finding engine reads five 32-bit values an area, in a row:
  // usage, left, top, right, bottom.
  const auto* a = CollabRecord<std::int32_t>(f.Get(kIMexclusionAreas));
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 10),
            (std::vector<std::int32_t>{1, 20, 10, 40, 30, 2, 60, 50, 80, 70}));
  {
    // The copy cannot be had: no areas (the driver's block is the first
    // allocation, the copy the second).
    orv_test::RefusedAllocation refuse(2);
    Fixture g(kR, areas);
    EXPECT_EQ(g.Get(kIMexclusionAreaCount), 0);
    EXPECT_EQ(g.Get(kIMexclusionAreas), 0);
    // Shows that the refusal really took place, so the two zeros above cannot have another cause.
    EXPECT_TRUE(refuse.Refused());
  }
  // Selections: asked while empty, kept once had; a failure keeps the old.
  Fixture s(kS, [](AttribKembra& d) { d.slideSelection = {}; });
  // An empty selection still answers a rectangle, of width 0, rather than a null address.
  EXPECT_EQ(CollabRecord<TrectBase>(s.Get(kIMslideDefaultSelection))->Width(), 0);
  s.driver.slideSelection = {1, 2, 3, 4};
  const auto* rect = CollabRecord<TrectBase>(s.Get(kIMslideDefaultSelection));
  EXPECT_EQ(rect->top, 1);
  EXPECT_EQ(rect->right, 4);
  s.driver.slideSelection = {9, 9, 99, 99};
  s.Get(kIMslideDefaultSelection);
  // rect was obtained before the last request, so this also checks that the held rectangle was not
  // overwritten. The count of 2 below stands for the empty answer and the first full one; the
  // third request never reaches the driver.
  EXPECT_EQ(rect->top, 1);
  EXPECT_EQ(s.driver.calls["getSlideDefaultSelection"], 2);
  const auto* neg = CollabRecord<TrectBase>(s.Get(kIMnegDefaultSelection));
  EXPECT_EQ(neg->left, 60);
  // Each driver query reports failure here. The selection then stays the empty rectangle, and the
  // two capability ids answer 0 where a working driver gives 1.
  Fixture failing(kS, [](AttribKembra& d) {
    d.selectionResult = -1;
    d.hwMatrixResult = -1;
    d.kodachromeResult = -1;
  });
  EXPECT_EQ(CollabRecord<TrectBase>(failing.Get(kIMnegDefaultSelection))->Width(), 0);
  EXPECT_EQ(failing.Get(kIMscannerHasRGBMatrix), 0);
  EXPECT_EQ(failing.Get(kIMkodachromeAvail), 0);
  // The template number's low 16 bits go to the mirror query.
  f.Get(kIMxpaMirrored);
  EXPECT_EQ(f.driver.mirrorTemplate, 5);
}

TEST(AttribTest, RecordsReadAgainWhileUninitialisedAndBiselChoice) {
  // The defaults record carries its own initialised mark; while that is 0, each request goes back
  // to the driver. The soften record is read once and kept.
  Fixture f(kR, [](AttribKembra& d) { d.defaults.initialized = 0; });
  f.Get(kIMdefaultHighlight);
  f.Get(kIMdefaultHighlight);
  EXPECT_EQ(f.driver.calls["getDefaults"], 2);
  f.Get(kIMsoftenStrengthRed);
  f.Get(kIMsoftenStrengthRed);
  EXPECT_EQ(f.driver.calls["getSoftenCenterCoeffs"], 1);
  // Max-pixel records need the driver's processing and deep pixel both.
  Fixture special(kR, [](AttribKembra& d) { d.specialMaxPix = 1; });
  EXPECT_EQ(special.Get(kIMdeepPixelAvailable), 1);
  EXPECT_EQ(special.Get(kIMreflGammaRed), F(special.driver.flatbed2.redGamma));
  EXPECT_EQ(special.Get(kIMsharpenStrength0), special.driver.sharp.sharpenStrength0);
  // Black-and-white sharpening: the second record's flag while it uses a
  // bisel filter, else the first record's.
  struct Row {
    std::uint8_t smooth, sharp, skip, lacks;
    COLLAB_VALUE want;
  };
  // In the second row, sharp is 1, so the answer is skip, 0, although lacks is 1. In the last row
  // neither filter is used, so the answer is lacks, 0, although skip is 1. The fixture is a slide
  // scan, but the flags are set in the reflective records, so those are the ones that decide.
  const Row rows[] = {{1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 0, 1, 1}, {0, 0, 1, 0, 0}};
  for (const Row& row : rows) {
    Fixture g(kS, [&](AttribKembra& d) {
      d.sharp2.useBiselSmooth = row.smooth;
      d.sharp2.useBiselSharp = row.sharp;
      d.sharp2.biselSkipBWSharpening = row.skip;
      d.sharp.scannerLacksBWSharpening = row.lacks;
    });
    EXPECT_EQ(g.Get(kIMscannerLacksBWSharpening), row.want);
  }
}

TEST(AttribTest, MessagesPostTheirIdsInOrder) {
  using Ids = std::vector<COLLAB_MSG>;
  struct Row {
    const char* what;
    Modes modes;
    COLLAB_MSG message;
    COLLAB_VALUE value;
    Ids posts;  // in this order, first
    Ids later;  // posted after them, where the posts they cause may come between
  };
  // Several rows send a value the mode already holds and still expect posts, so those messages are
  // not filtered by change. Preview is the exception: the last row repeats 0 and expects silence.
  // Six-colour messages post only when their medium is the one being scanned.
  const Row rows[] = {
      {"deep pixel with max-pixel processing", kR, kIMdeepPixelActive, 1, kDeepPixelPosts, {}},
      {"feeder", kR, kIMadfEnabled, 1, kFeederPosts, {}},
      {"feeder available", kR, kIMadfAvailable, 1, {20384}, {}},
      {"transparency",
       kS,
       kIMxpaScanEnabled,
       1,
       Cat(kMediaDependentPosts, {20242, 20243, 20244, 20245, 20246}),
       {20149, 20148}},
      {"negative",
       kN,
       kIMphotoNegativeEnabled,
       1,
       Cat(kMediaDependentPosts, {20288, 20242, 20243, 20244, 20245, 20246}),
       {}},
      {"template kind", kL, kIManalysisDone, 3, {20651, 20652, 20653, 20654}, {}},
      {"six-colour reflective", kR6, kIMs3lReflectiveEnabled, 1, kSixColourReflectivePosts, {}},
      {"six-colour reflective during transparency", kS, kIMs3lReflectiveEnabled, 1, {}, {}},
      {"six-colour transparency, negative", kN6, kIMs3lTMAEnabled, 1, kSixColourNegativePosts, {}},
      {"six-colour transparency, slide", kS6, kIMs3lTMAEnabled, 1, kSixColourSlidePosts, {}},
      {"six-colour transparency, reflective", kR, kIMs3lTMAEnabled, 1, {}, {}},
      {"preview during six-colour transparency", kN6, kIMisPreview, 1, {}, {20149}},
      {"preview during transparency", kN, kIMisPreview, 1, {}, {}},
      {"preview during six-colour reflective", kR6, kIMisPreview, 1, {}, {20148}},
      {"preview unchanged", kR6, kIMisPreview, 0, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const bool maxPix = row.message == kIMdeepPixelActive;
    // The driver's flag is on only for the deep pixel row, since that message posts nothing
    // without it.
    Fixture f(row.modes, [&](AttribKembra& d) { d.specialMaxPix = maxPix ? 1 : 0; });
    // The mode changes; its message reaches the collaborator.
    f.engine.Set(row.message, row.value);
    // The message is handed straight to the collaborator, so the row tests its handler alone. The
    // fixtures after the loop use CoPutValue and CoPostMessage to cover the route through the map.
    f.attrib->CoReceiveMessage(row.message);
    ExpectPosts(f.listener.fHeard, row.posts, row.later);
  }
  // Deep pixel without max-pixel processing posts nothing; with it the
  // max-pixel records are read.
  Fixture plain(kR);
  plain.engine.CoPutValue(kIMdeepPixelActive, 1);
  EXPECT_TRUE(plain.listener.fHeard.empty());
  Fixture maxPix(kR, [](AttribKembra& d) { d.specialMaxPix = 1; });
  maxPix.engine.CoPutValue(kIMdeepPixelActive, 1);
  // Checked before any value is asked for, which shows that the message itself triggers the read
  // of the max-pixel records.
  EXPECT_EQ(maxPix.driver.calls["getFlatbedCoeffsMaxPix2"], 1);
  EXPECT_EQ(maxPix.driver.calls["getSharpSmoothCoeffsMaxPix"], 1);
  EXPECT_EQ(maxPix.Get(kIMreflGammaRed), F(maxPix.driver.flatbedMaxPix2.redGamma));
  // A transparency preview's start, then the pass's idle: one post.
  Fixture preview(kS);
  // The preview start is remembered until the next idle, which posts once and clears it; the
  // second idle therefore adds nothing. On a reflective scan the same sequence posts nothing at
  // all.
  preview.engine.CoPostMessage(kIMpreviewStart);
  preview.engine.CoPostMessage(kIMpassIdle);
  preview.engine.CoPostMessage(kIMpassIdle);
  EXPECT_EQ(preview.listener.fHeard, (Ids{kIMspeedModeRect}));
  Fixture reflective(kR);
  reflective.engine.CoPostMessage(kIMpreviewStart);
  reflective.engine.CoPostMessage(kIMpassIdle);
  EXPECT_TRUE(reflective.listener.fHeard.empty());
}

TEST(AttribTest, PublishesItsIdsAndAnswersNothingElse) {
  Fixture f(kR);
  // A fixed total catches an id dropped or added by accident; it has to be updated along with the
  // published list.
  EXPECT_EQ(TscanAttribKembra::Ids().size(), 133u);
  // One row per id: a second row of an id would never be asked.
  const std::set<COLLAB_MSG> distinct(TscanAttribKembra::Ids().begin(),
                                      TscanAttribKembra::Ids().end());
  EXPECT_EQ(distinct.size(), TscanAttribKembra::Ids().size());
  for (COLLAB_MSG id : TscanAttribKembra::Ids()) EXPECT_TRUE(f.attrib->IsPublished(id)) << id;
  // Asked directly on the collaborator, not through the map, where the engine would answer. An id
  // it only consumes must give 0.
  EXPECT_EQ(f.attrib->CoPublisherGetValue(kIMisPreview), 0);
}

}  // namespace
