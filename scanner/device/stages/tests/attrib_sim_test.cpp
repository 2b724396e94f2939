// The attribute collaborator over the real driver on the simulated
// scanner: the all-in-one hands over a stored profile whose every value
// differs (a higher version than its model's file, so it is the one used).
// The scan's modes reach the collaborator as they do in the application:
// the feeder and deep pixel through the source's puts, transparency,
// negatives, six colours, the template kind and the preview through the
// engine's; each id then answers its field in its form, each mode change
// posts its ids in order to a recording participant, and a change on a
// live source reads the records again. The same profile, packed by
// orv-spfpack into the profile folder, reaches each model class that reads
// it there.
#include <gtest/gtest.h>

#include "scanner/device/stages/MacKembra.h"
#include "scanner/device/stages/TScannerModelKembra.h"
#include "scanner/device/stages/tests/AttribIds.h"
#include "scanner/device/stages/tests/DistinctProfile.h"
#include "scanner/device/stages/tests/SimEnvironment.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/SourcePass.h"
#include "tests/support/scan/TableParticipant.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using orv_stages_test::Cat;
using orv_stages_test::ColorIds;
using orv_stages_test::DistinctProfile;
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

struct Modes {
  int adf = 0, deep = 0, xpa = 0, neg = 0, preview = 0, t5rRefl = 0, t5rTma = 0, templateKind = 0;
  int feeder = 1;    // the device has a feeder
  int hwMatrix = 1;  // and a loadable colour matrix

  auto Key() const {
    return std::tie(adf, deep, xpa, neg, preview, t5rRefl, t5rTma, templateKind, feeder, hwMatrix);
  }
  bool operator<(const Modes& o) const { return Key() < o.Key(); }
};

const Modes kR{};
const Modes kA{1};
const Modes kM{0, 1};
const Modes kAM{1, 1};
const Modes kS{0, 0, 1};
const Modes kN{0, 0, 1, 1};
const Modes kR6{0, 0, 0, 0, 0, 1};
const Modes kR6p{0, 0, 0, 0, 1, 1};
const Modes kS6{0, 0, 1, 0, 0, 0, 1};
const Modes kS6p{0, 0, 1, 0, 1, 0, 1};
const Modes kN6{0, 0, 1, 1, 0, 0, 1};
const Modes kN6p{0, 0, 1, 1, 1, 0, 1};
const Modes kL{0, 0, 1, 0, 0, 0, 0, 3};
const Modes kLN{0, 0, 1, 1, 0, 0, 0, 3};
const Modes kNoFeeder{0, 0, 0, 0, 0, 0, 0, 0, 0};
const Modes kSw{0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
const Modes kSwA{1, 0, 0, 0, 0, 0, 0, 0, 1, 0};

std::string Describe(const Modes& m) {
  return "adf " + std::to_string(m.adf) + " deep " + std::to_string(m.deep) + " xpa " +
         std::to_string(m.xpa) + " neg " + std::to_string(m.neg) + " preview " +
         std::to_string(m.preview) + " six " + std::to_string(m.t5rRefl) +
         std::to_string(m.t5rTma) + " template " + std::to_string(m.templateKind) + " feeder " +
         std::to_string(m.feeder) + " matrix " + std::to_string(m.hwMatrix);
}

const DistinctProfile& Profile() {
  static const DistinctProfile profile(99);
  return profile;
}

COLLAB_VALUE F(double v) { return DoubleToFix(v); }
double V(const char* section, std::size_t i) { return Profile().Value(section, i); }

// A scanner on the simulator, its source open on a board of its own and
// the modes set.
class Scanner {
 public:
  // The all-in-one with the distinct profile stored.
  Scanner(const orv_test::TempFolder& folder, const Modes& m)
      : Scanner(folder, m, AllInOne(m, Profile().Text())) {}
  // The device of the script.
  Scanner(const orv_test::TempFolder& folder, const Modes& m, const std::string& script) {
    folder.Write("script.plist", script);
    for (COLLAB_MSG id : {kIMxpaScanEnabled, kIMphotoNegativeEnabled, kIMs3lReflectiveEnabled,
                          kIMs3lTMAEnabled, kIManalysisDone}) {
      fEngine.Set(id, 0);
    }
    Zorla::_SCAN_DEV_INFO device{};
    if (MacKembra::FindFirstScanner(device) != 0) return;
    fStage = std::make_unique<TScannerModelKembra>(&fBoard, device);
    if (fStage->initDriver() != 0) return;
    // The modes as the application sets them.
    const std::pair<COLLAB_MSG, int> puts[] = {
        {kIMadfEnabled, m.adf},
        {kIMdeepPixelEnabled, m.deep},
        {kIMxpaScanEnabled, m.xpa},
        {kIMphotoNegativeEnabled, m.neg},
        {kIManalysisDone, m.templateKind},
        {kIMs3lReflectiveEnabled, m.t5rRefl},
        {kIMs3lTMAEnabled, m.t5rTma},
        {kIMisPreview, m.preview},
    };
    for (const auto& [id, value] : puts) {
      if (value != 0) fEngine.CoPutValue(id, value);
    }
    fOpen = true;
  }
  ~Scanner() { fStage.reset(); }

  // The all-in-one's script: the stored profile, the transparency adapter,
  // the firmware text, the feeder and the colour matrix by the modes.
  static std::string AllInOne(const Modes& m, const std::string& profile) {
    std::string entries = "<key>deviceProfile</key><dict><key>text</key><string>" + profile +
                          "</string></dict><key>adapter</key><dict/>"
                          "<key>properties</key><dict><key>text</key><dict>"
                          "<key>Firmware Version</key><string>2.34</string></dict></dict>";
    if (m.feeder != 0) {
      entries +=
          "<key>feeder</key><dict><key>info</key><dict><key>colorDepths</key><array>"
          "<integer>8</integer><integer>16</integer></array></dict></dict>";
    }
    if (m.hwMatrix != 0) entries += "<key>colorMatrix</key><dict/>";
    return orv_scanner_sim::ScriptText(
        "<key>entries</key><dict>" + entries +
            "</dict><key>device-info</key><dict><key>model</key>"
            "<string>mf1001</string></dict>",
        0x0501,
        "<key>connected</key><array><integer>1281</integer></array>"
        "<key>all-in-one</key><dict><key>uri</key><string>usb://Orv/mf1001</string>"
        "<key>model</key><string>mf1001</string></dict>");
  }

  COLLAB_VALUE Get(COLLAB_MSG id) { return fEngine.CoGetValue(id); }
  bool Open() const { return fOpen; }
  // From now on the listener records the posts of the collaborator's ids
  // and of the six-colour modes and the speed-mode rectangle.
  void Listen() {
    for (COLLAB_MSG id : TscanAttribKembra::Ids()) fListener.CoSubscribe(id);
    fListener.Subscribe({kIMs3lReflectiveEnabled, kIMs3lTMAEnabled, kIMspeedModeRect});
    fListener.fHeard.clear();
  }

  cCollabMap fBoard;
  orv_test::SourcePass fEngine{&fBoard, {}, 300};
  orv_test::TableParticipant fListener{&fBoard};
  std::unique_ptr<TScannerModelKembra> fStage;
  bool fOpen = false;
};

class AttribSimTest : public ::testing::Test {
 protected:
  AttribSimTest() { orv_stages_test::UseSimulator(fEnvironment, fFolder); }

  // The scanner of the modes: the one open when it has them, else a new
  // one after the old is closed (the process has one device session: a
  // source closed ends it for every driver object).
  Scanner& With(const Modes& m) {
    if (fScanner == nullptr || fModes < m || m < fModes) {
      fScanner.reset();
      fScanner = std::make_unique<Scanner>(fFolder, m);
      fModes = m;
      EXPECT_TRUE(fScanner->Open()) << Describe(m);
      // The modes held: the device refuses none of them.
      EXPECT_EQ(fScanner->Get(kIMadfEnabled), m.adf) << Describe(m);
      EXPECT_EQ(fScanner->Get(kIMxpaScanEnabled), m.xpa) << Describe(m);
      EXPECT_EQ(fScanner->Get(kIMdeepPixelActive), m.deep) << Describe(m);
    }
    return *fScanner;
  }
  // Closes the scanner of With.
  void Close() { fScanner.reset(); }

  orv_test::TempFolder fFolder{"orv-attrib-sim"};
  orv_test::EnvironmentScope fEnvironment;
  std::unique_ptr<Scanner> fScanner;
  Modes fModes;
};

using Want = std::function<COLLAB_VALUE()>;
struct ValueRow {
  COLLAB_MSG id;
  Modes modes;
  Want want;
};
#define W(expr) []() -> COLLAB_VALUE { return (expr); }

std::vector<ValueRow> ColorRows(const Modes& m, const char* section, const ColorIds& ids,
                                int fixedAlgorithm) {
  const bool six = Profile().Values(section).size() == 6;
  std::vector<ValueRow> rows;
  for (int c = 0; c < 3; ++c) {
    rows.push_back({ids.offsets[c], m, [=] { return F(V(section, c)); }});
    rows.push_back({ids.slopes[c], m, [=] { return F(six ? 1.0 : V(section, 3 + c)); }});
    rows.push_back({ids.gammas[c], m, [=] { return F(V(section, (six ? 3 : 6) + c)); }});
  }
  if (ids.densityStep != 0) rows.push_back({ids.densityStep, m, [=] { return F(V(section, 9)); }});
  if (ids.fixedAlgorithm != 0) {
    rows.push_back({ids.fixedAlgorithm, m, [=]() -> COLLAB_VALUE { return fixedAlgorithm; }});
  }
  return rows;
}

// Dark values of one media: the five values from `first` on.
std::vector<ValueRow> DarkRows(const Modes& m, std::size_t first) {
  auto f = [first](std::size_t i) { return [=] { return F(V("DARK_VALUES_FIX", first + i)); }; };
  return {{kIMuseFixAlgorithm, m, W(1)},
          {kIMdarkAchromMidpointDensity, m, f(0)},
          {kIMdarkAchromSlope, m, f(1)},
          {kIMselDPMaxDensity, m, f(2)},
          {kIMselDPRadius, m, f(3)},
          {kIMselDPFlare, m,
           [first]() -> COLLAB_VALUE { return COLLAB_VALUE(V("DARK_VALUES_FIX", first + 4)); }}};
}

std::vector<ValueRow> SharpRows(const Modes& m, const char* sharp, const char* bisel) {
  const COLLAB_MSG ints[] = {kIMsharpenStrength0, kIMsharpenStrength1, kIMsharpenStrength2,
                             kIMsharpenStrength3, kIMsharpenStrength4, kIMsmoothingMin,
                             kIMsmoothingLimit};
  const COLLAB_MSG reals[] = {
      kIMbiselSharpenStrength0, kIMbiselSharpenStrength1, kIMbiselSharpenStrength2,
      kIMbiselSharpenStrength3, kIMbiselSharpenStrength4, kIMbiselSharpenNoise0,
      kIMbiselSharpenNoise1,    kIMbiselSharpenNoise2,    kIMbiselSharpenNoise3,
      kIMbiselSharpenNoise4,    kIMbiselSmoothNoise,      kIMbiselSmoothSmooth,
      kIMbiselSharpSmooth,      kIMbiselSharpClip};
  std::vector<ValueRow> rows;
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    rows.push_back({ints[i], m, [=]() -> COLLAB_VALUE { return COLLAB_VALUE(V(sharp, i)); }});
  }
  rows.push_back({kIMuseBiselSmooth, m, [=] { return V(bisel, 0) != 0 ? F(1.0) : 0; }});
  rows.push_back({kIMuseBiselSharp, m, [=] { return V(bisel, 1) != 0 ? F(1.0) : 0; }});
  for (std::size_t i = 0; i < std::size(reals); ++i) {
    rows.push_back({reals[i], m, [=] { return F(V(bisel, 2 + i)); }});
  }
  return rows;
}

std::vector<ValueRow> AllValueRows() {
  std::vector<ValueRow> rows = {
      {kIMdefaultContoneResolution, kR, W(COLLAB_VALUE(V("DEFAULTS", 0)))},
      {kIMspfTmaResolution, kR, W(COLLAB_VALUE(V("DEFAULTS", 1)))},
      {kIMphotoNegativeCapable, kR, W(COLLAB_VALUE(V("DEFAULTS", 2)))},
      {kIMxpaMirrored, kS, W(COLLAB_VALUE(V("DEFAULTS", 3)))},
      {kIMdefaultBWScanChannel, kR, W(COLLAB_VALUE(V("DEFAULTS", 4)))},
      {kIMdefaultHighlight, kR, W(COLLAB_VALUE(V("DEFAULTS", 5)))},
      {kIMdefaultShadowADF, kR, W(COLLAB_VALUE(V("DEFAULTS", 6)))},
      {kIMsrgbTransfer, kR, W(COLLAB_VALUE(V("DEFAULTS", 7)))},
      {kIMenhancedColorByDefault, kR, W(COLLAB_VALUE(V("DEFAULTS", 8)))},
      {kIMlidColor, kNoFeeder, W(COLLAB_VALUE(V("DEFAULTS", 9)))},
      {kIMlidColor, kR, W(COLLAB_VALUE(V("DEFAULTS", 10)))},
      {kIMuseNextGenPipeline, kR, W(COLLAB_VALUE(V("ENHANCED_DEFAULTS", 0)))},
      {kIMdefaultReflectiveScale, kR, W(F(V("ENHANCED_DEFAULTS", 1) / 100))},
      {kIMspfTmaScale, kR, W(F(V("ENHANCED_DEFAULTS", 2) / 100))},
      {kIMdefaultADFScale, kR, W(F(V("ENHANCED_DEFAULTS", 3) / 100))},
      {kIMdefaultADFResolution, kR, W(COLLAB_VALUE(V("ENHANCED_DEFAULTS", 4)))},
      {kIMgainHeadroomPrints, kR, W(F(V("ENHANCED_DEFAULTS", 5)))},
      {kIMgainHeadroomSlides, kR, W(F(V("ENHANCED_DEFAULTS", 6)))},
      {kIMscannerHasRGBMatrix, kR, W(1)},
      {kIMscannerHasRGBMatrix, kSw, W(0)},
      {kIMprintMatrix, kSw, W(0)},
      {kIMswPrintMatrix, kR, W(0)},
      {kIMgrayMatrixOffset, kR, W(F(V("GRAY", 3)))},
      {kIMgrayMatrixSlope, kR, W(F(V("GRAY", 4)))},
      {kIMgrayMatrixGamma, kR, W(F(V("GRAY", 5)))},
      {kIMlinearizeBreakPoint, kR, W(COLLAB_VALUE(V("DARK_VALUES_2", 0)))},
      {kIMlinearizeSmoothingRange, kR, W(COLLAB_VALUE(V("DARK_VALUES_2", 1)))},
      {kIMmatrixBreakPoint, kR, W(COLLAB_VALUE(V("DARK_VALUES_2", 2)))},
      {kIMmatrixSmoothingRange, kR, W(COLLAB_VALUE(V("DARK_VALUES_2", 3)))},
      {kIMslideLinearizeBreakPoint, kS, W(COLLAB_VALUE(V("DARK_VALUES_2", 4)))},
      {kIMslideLinearizeSmoothingRange, kS, W(COLLAB_VALUE(V("DARK_VALUES_2", 5)))},
      {kIMslideMatrixBreakPoint, kS, W(COLLAB_VALUE(V("DARK_VALUES_2", 6)))},
      {kIMslideMatrixSmoothingRange, kS, W(COLLAB_VALUE(V("DARK_VALUES_2", 7)))},
      {kIMlinearizeBreakPoint, kA, W(COLLAB_VALUE(V("DARK_VALUES_2", 8)))},
      {kIMlinearizeSmoothingRange, kA, W(COLLAB_VALUE(V("DARK_VALUES_2", 9)))},
      {kIMmatrixBreakPoint, kA, W(COLLAB_VALUE(V("DARK_VALUES_2", 10)))},
      {kIMmatrixSmoothingRange, kA, W(COLLAB_VALUE(V("DARK_VALUES_2", 11)))},
      {kIMmaxFlatbedExposureSlope, kR, W(F(V("DARK_VALUES_2", 12)))},
      {kIMdarkCalOffset, kR, W(0)},
      {kIMslideShadowDesaturation, kS, W(0)},
      {kIMsoftenStrengthRed, kR, W(COLLAB_VALUE(V("SOFTEN_CENTER", 0)))},
      {kIMsoftenStrengthGreen, kR, W(COLLAB_VALUE(V("SOFTEN_CENTER", 1)))},
      {kIMsoftenStrengthBlue, kR, W(COLLAB_VALUE(V("SOFTEN_CENTER", 2)))},
      {kIMsoftenSkipPixLeft, kR, W(COLLAB_VALUE(V("SOFTEN_CENTER", 3)))},
      {kIMsoftenSkipPixRight, kR, W(COLLAB_VALUE(V("SOFTEN_CENTER", 4)))},
      // The bisel record's skip flag while it uses a bisel filter.
      {kIMscannerLacksBWSharpening, kR, W(COLLAB_VALUE(V("SHARP_SMOOTH_2", 16)))},
      {kIMdeepPixelAvailable, kR, W(1)},
      {kIMkodachromeAvail, kS, W(1)},
      {kIMexclusionAreaCount, kR, W(COLLAB_VALUE(V("EXCLUSION_AREAS", 0)))},
      {kIMrcfDataSize, kR, W(COLLAB_VALUE(DistinctProfile::Rcf().size()))},
      {kIMdestreakCount, kR, W(COLLAB_VALUE(V("FB_DESTREAK", 0)))},
      {kIMdestreakCount, kS, W(COLLAB_VALUE(V("SLIDE_DESTREAK", 0)))},
      {kIMdestreakCount, kN, W(COLLAB_VALUE(V("NEG_DESTREAK", 0)))},
  };
  auto add = [&rows](std::vector<ValueRow> more) {
    rows.insert(rows.end(), more.begin(), more.end());
  };
  add(ColorRows(kR, "FBCOEFFS_2_FIX", kReflectiveIds, 1));
  add(ColorRows(kA, "ADFCOEFFS", kReflectiveIds, 0));
  add(ColorRows(kM, "FBCOEFFS_MAXPIX", kReflectiveIds, 0));
  add(ColorRows(kAM, "FBCOEFFS_MAXPIX", kReflectiveIds, 0));
  add(ColorRows(kR6, "T5R_FBCOEFFS", kReflectiveIds, 0));
  add(ColorRows(kR6p, "FBCOEFFS_2_FIX", kReflectiveIds, 1));
  add(ColorRows(kN, "NEGCOEFFS", kNegativeIds, 0));
  add(ColorRows(kN6, "T5R_NEGCOEFFS", kNegativeIds, 0));
  add(ColorRows(kN6p, "NEGCOEFFS", kNegativeIds, 0));
  add(ColorRows(kS, "SLIDECOEFFS_FIX", kSlideIds, 1));
  add(ColorRows(kS6, "T5R_SLIDECOEFFS", kSlideIds, 0));
  add(ColorRows(kS6p, "SLIDECOEFFS_FIX", kSlideIds, 1));
  add(ColorRows(kS, "KODACHROME_SLIDECOEFFS", kKodachromeIds, 0));
  add(ColorRows(kS6, "T5R_KODACHROME_SLIDECOEFFS", kKodachromeIds, 0));
  add(DarkRows(kR, 0));
  add(DarkRows(kS, 5));
  add(DarkRows(kN, 10));
  add(SharpRows(kR, "SHARP_SMOOTH", "SHARP_SMOOTH_2"));
  add(SharpRows(kM, "SHARP_SMOOTH_MAXPIX", "SHARP_SMOOTH_2"));
  add(SharpRows(kS, "SLIDE_SHARP_SMOOTH", "SLIDE_SHARP_SMOOTH_2"));
  add(SharpRows(kN, "NEG_SHARP_SMOOTH", "NEG_SHARP_SMOOTH_2"));
  return rows;
}

TEST_F(AttribSimTest, EveryValueInItsFormUnderItsModes) {
  std::vector<ValueRow> rows = AllValueRows();
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ValueRow& a, const ValueRow& b) { return a.modes < b.modes; });
  for (const ValueRow& row : rows) {
    EXPECT_EQ(With(row.modes).Get(row.id), row.want())
        << "id " << row.id << " " << Describe(row.modes);
  }
}

// The matrices: each pointer holds the section the mode chooses.
TEST_F(AttribSimTest, MatricesOfTheirSections) {
  struct Row {
    COLLAB_MSG id;
    Modes modes;
    const char* section;
  };
  const Row rows[] = {
      {kIMprintMatrix, kR, "FB"},
      {kIMprintMatrix, kA, "ADF"},
      {kIMprintMatrix, kM, "FB_MAXPIX"},
      {kIMprintMatrix, kAM, "ADF_MAXPIX"},
      {kIMprintMatrix, kR6, "T5R_FB"},
      {kIMprintMatrix, kR6p, "FB"},
      {kIMswPrintMatrix, kSw, "FB"},
      {kIMswPrintMatrix, kSwA, "ADF"},
      {kIMprintLogMatrix, kR, "FBLOG"},
      {kIMprintLogMatrix, kR6, "T5R_FBLOG"},
      {kIMprintLogMatrix, kR6p, "FBLOG"},
      {kIMslideMatrix, kS, "SLIDE"},
      {kIMslideMatrix, kS6, "T5R_SLIDE"},
      {kIMslideMatrix, kS6p, "SLIDE"},
      {kIMslideLogMatrix, kS, "SLIDELOG"},
      {kIMslideLogMatrix, kS6, "T5R_SLIDELOG"},
      {kIMkodachromeSlideMatrix, kS, "KODACHROME_SLIDE"},
      {kIMkodachromeSlideMatrix, kS6, "T5R_KODACHROME_SLIDE"},
      {kIMkodachromeSlideLogMatrix, kS, "KODACHROME_SLIDELOG"},
      {kIMkodachromeSlideLogMatrix, kS6, "T5R_KODACHROME_SLIDELOG"},
      {kIMneg3x3Matrix, kN, "POST"},
      {kIMneg3x3Matrix, kN6, "T5R_POST"},
      {kIMneg3x3Matrix, kN6p, "POST"},
      {kIMneg6x3Matrix, kN, "NEG6X3"},
      {kIMneg6x3Matrix, kN6, "T5R_NEG3x6"},
      {kIMnegOECFCoeffs, kN, "NEGATIVE_OECF_COEFFS"},
      {kIMnegOECFCoeffs, kN6, "T5R_NEGATIVE_OECF_COEFFS"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.section) + " " + Describe(row.modes));
    const auto* got = CollabRecord<double>(With(row.modes).Get(row.id));
    ASSERT_NE(got, nullptr);
    const std::vector<double>& want = Profile().Values(row.section);
    EXPECT_EQ(std::vector<double>(got, got + want.size()), want);
  }
  // Not a negative scan: the default block.
  const auto* oecf = CollabRecord<double>(With(kS).Get(kIMnegOECFCoeffs));
  EXPECT_EQ(std::vector<double>(oecf, oecf + 6),
            (std::vector<double>{1.5, 3.6, 1.5, 3.6, 1.5, 3.6}));
  const auto* weights = CollabRecord<double>(With(kR).Get(kIMgrayMatrix));
  EXPECT_EQ(
      std::vector<double>(weights, weights + 3),
      std::vector<double>(Profile().Values("GRAY").begin(), Profile().Values("GRAY").begin() + 3));
}

// The lists of the current media and template, the exclusion areas, the
// selections, the firmware text and the configuration block.
TEST_F(AttribSimTest, ListsAndBlocksOfTheirSections) {
  // Each entry's values as the profile lists them.
  auto entries = [](const char* section, int per) {
    const std::vector<double>& v = Profile().Values(section);
    std::vector<std::vector<double>> list;
    for (std::size_t at = 1; at + per <= v.size(); at += per) {
      list.emplace_back(v.begin() + at, v.begin() + at + per);
    }
    return list;
  };
  struct Row {
    Modes modes;
    const char *destreak, *dust, *hw;
  };
  const Row rows[] = {
      {kR, "FB_DESTREAK", "FB_DUSTNSCRATCH", "HW_NEG_DUSTNSCRATCH"},
      {kS, "SLIDE_DESTREAK", "SLIDE_DUSTNSCRATCH", "HW_SLIDE_DUSTNSCRATCH"},
      {kN, "NEG_DESTREAK", "NEG_DUSTNSCRATCH", "HW_NEG_DUSTNSCRATCH"},
      {kL, "SLIDE_DESTREAK", "LARGEFORMAT_DUSTNSCRATCH", "HW_LARGEFORMAT_DUSTNSCRATCH"},
      {kLN, "NEG_DESTREAK", "NEG_DUSTNSCRATCH", "HW_NEG_DUSTNSCRATCH"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Describe(row.modes));
    Scanner& s = With(row.modes);
    std::vector<std::vector<double>> got;
    const long destreak = s.Get(kIMdestreakCount);
    const auto* d = CollabRecord<_DESTREAK_COEFFS>(s.Get(kIMdestreakCoeffs));
    for (long i = 0; i < destreak; ++i) {
      got.push_back({double(d[i].minResolution), double(d[i].deechoChannel),
                     double(d[i].destreakChannel), double(d[i].maxNeighborhoodDiff),
                     double(d[i].maxPixelValue)});
    }
    EXPECT_EQ(got, entries(row.destreak, 5));
    got.clear();
    const long dust = s.Get(kIMdustnscratchCount);
    const auto* u = CollabRecord<_DUSTNSCRATCH_COEFFS>(s.Get(kIMdustnscratchCoeffs));
    for (long i = 0; i < dust; ++i) {
      got.push_back({double(u[i].minResolution), double(u[i].kernelSize), double(u[i].volume),
                     double(u[i].t1)});
    }
    EXPECT_EQ(got, entries(row.dust, 4));
    got.clear();
    const long hw = s.Get(kIMhwDustnscratchCount);
    const auto* h = CollabRecord<_HW_DUSTNSCRATCH_COEFFS>(s.Get(kIMhwDustnscratchCoeffs));
    for (long i = 0; i < hw; ++i) {
      got.push_back({double(h[i].minResolution), double(h[i].kernelSize), h[i].IRdevThreshT1,
                     h[i].IRdevThreshT2});
    }
    EXPECT_EQ(got, entries(row.hw, 4));
  }
  Scanner& r = With(kR);
  std::vector<std::vector<double>> areas;
  // Five 32-bit values an area, in a row: usage, left, top, right, bottom.
  const auto* a = CollabRecord<std::int32_t>(r.Get(kIMexclusionAreas));
  for (long i = 0; i < r.Get(kIMexclusionAreaCount); ++i) {
    const std::int32_t* e = a + 5 * i;
    areas.push_back({double(e[0]), double(e[2]), double(e[1]), double(e[4]), double(e[3])});
  }
  EXPECT_EQ(areas, entries("EXCLUSION_AREAS", 5));
  EXPECT_STREQ(CollabRecord<wchar_t>(r.Get(kIMhwFirmwareVersion)), L"2.34");
  EXPECT_EQ(CollabRecord<char>(r.Get(kIMrcfData)), DistinctProfile::Rcf());
  for (const auto& [id, section] : {std::pair{kIMslideDefaultSelection, "SLIDE_DEFAULT_SELECTION"},
                                    std::pair{kIMnegDefaultSelection, "NEG_DEFAULT_SELECTION"}}) {
    const auto* rect = CollabRecord<TrectBase>(With(kS).Get(id));
    EXPECT_EQ((std::vector<double>{double(rect->top), double(rect->left), double(rect->bottom),
                                   double(rect->right)}),
              Profile().Values(section))
        << section;
  }
}

// Each mode change, put on the board as the application does, posts the
// ids whose answers it changes, in order, to a recording participant.
TEST_F(AttribSimTest, ModeChangesPostTheirIdsInOrder) {
  using Ids = std::vector<COLLAB_MSG>;
  struct Row {
    const char* what;
    Modes modes;
    COLLAB_MSG id;  // put (the feeder and deep pixel reach the source, the rest the engine)
    COLLAB_VALUE value;
    Ids posts;  // in this order, first (the put itself where the listener hears it)
    Ids later;  // then in this order, with the posts they cause between
  };
  const Row rows[] = {
      {"deep pixel", kR, kIMdeepPixelEnabled, 1, kDeepPixelPosts, {}},
      {"feeder", kR, kIMadfEnabled, 1, kFeederPosts, {}},
      {"transparency",
       kR,
       kIMxpaScanEnabled,
       1,
       Cat(kMediaDependentPosts, {20242, 20243, 20244, 20245, 20246}),
       {20149, 20148}},
      {"negative",
       kS,
       kIMphotoNegativeEnabled,
       1,
       Cat(kMediaDependentPosts, {20288, 20242, 20243, 20244, 20245, 20246}),
       {}},
      {"template kind", kL, kIManalysisDone, 3, {20651, 20652, 20653, 20654}, {}},
      {"six-colour reflective",
       kR,
       kIMs3lReflectiveEnabled,
       1,
       Cat({20148}, kSixColourReflectivePosts),
       {}},
      {"six-colour reflective during transparency", kS, kIMs3lReflectiveEnabled, 1, {20148}, {}},
      {"six-colour transparency, negative",
       kN,
       kIMs3lTMAEnabled,
       1,
       Cat({20149}, kSixColourNegativePosts),
       {}},
      {"six-colour transparency, slide",
       kS,
       kIMs3lTMAEnabled,
       1,
       Cat({20149}, kSixColourSlidePosts),
       {}},
      {"six-colour transparency, reflective", kR, kIMs3lTMAEnabled, 1, {20149}, {}},
      {"preview during six-colour transparency",
       kN6,
       kIMisPreview,
       1,
       {20149},
       kSixColourNegativePosts},
      {"preview during transparency", kN, kIMisPreview, 1, {}, {}},
      {"preview during six-colour reflective",
       kR6,
       kIMisPreview,
       1,
       {20148},
       kSixColourReflectivePosts},
      {"preview unchanged", kR6, kIMisPreview, 0, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scanner s(fFolder, row.modes);
    ASSERT_TRUE(s.Open());
    s.Listen();
    s.fEngine.CoPutValue(row.id, row.value);
    ExpectPosts(s.fListener.fHeard, row.posts, row.later);
  }
  // The feeder's availability, posted: the lid colour.
  {
    Scanner available(fFolder, kR);
    available.Listen();
    available.fEngine.CoPostMessage(kIMadfAvailable);
    EXPECT_EQ(available.fListener.fHeard, (Ids{kIMlidColor}));
  }
  // A transparency preview's start, then the pass's idle: one post.
  for (const Modes& m : {kS, kR}) {
    Scanner s(fFolder, m);
    s.Listen();
    s.fEngine.CoPostMessage(kIMpreviewStart);
    s.fEngine.CoPostMessage(kIMpassIdle);
    s.fEngine.CoPostMessage(kIMpassIdle);
    EXPECT_EQ(s.fListener.fHeard, m.xpa != 0 ? Ids{kIMspeedModeRect} : Ids{}) << Describe(m);
  }
}

// A mode changed on a live source: the records read before are read again
// from the variant the new mode chooses.
TEST_F(AttribSimTest, AModeChangeReadsTheRecordsAgain) {
  Scanner s(fFolder, kR);
  EXPECT_EQ(s.Get(kIMreflGammaRed), F(V("FBCOEFFS_2_FIX", 6)));
  s.fEngine.CoPutValue(kIMs3lReflectiveEnabled, 1);
  EXPECT_EQ(s.Get(kIMreflGammaRed), F(V("T5R_FBCOEFFS", 6)));
  s.fEngine.CoPutValue(kIMisPreview, 1);
  EXPECT_EQ(s.Get(kIMreflGammaRed), F(V("FBCOEFFS_2_FIX", 6)));
  s.fEngine.CoPutValue(kIMs3lReflectiveEnabled, 0);
  s.fEngine.CoPutValue(kIMisPreview, 0);
  EXPECT_EQ(s.Get(kIMreflGammaRed), F(V("FBCOEFFS_2_FIX", 6)));
  EXPECT_EQ(s.Get(kIMsharpenStrength0), COLLAB_VALUE(V("SHARP_SMOOTH", 0)));
  s.fEngine.CoPutValue(kIMdeepPixelEnabled, 1);
  EXPECT_EQ(s.Get(kIMreflGammaRed), F(V("FBCOEFFS_MAXPIX", 3)));
  EXPECT_EQ(s.Get(kIMsharpenStrength0), COLLAB_VALUE(V("SHARP_SMOOTH_MAXPIX", 0)));
  s.fEngine.CoPutValue(kIMxpaScanEnabled, 1);
  s.fEngine.CoPutValue(kIMphotoNegativeEnabled, 1);
  EXPECT_EQ(s.Get(kIMnegGammaRed), F(V("NEGCOEFFS", 6)));
  s.fEngine.CoPutValue(kIMs3lTMAEnabled, 1);
  EXPECT_EQ(s.Get(kIMnegGammaRed), F(V("T5R_NEGCOEFFS", 6)));
  EXPECT_EQ(s.Get(kIMsharpenStrength0), COLLAB_VALUE(V("NEG_SHARP_SMOOTH", 0)));
}

// A profile without lists: the built-in ones (one destreak record, the
// flatbed dust list, one infrared record each); an exclusion-area copy
// that cannot be had answers no areas.
TEST_F(AttribSimTest, BuiltInListsAndARefusedCopy) {
  {
    Scanner plain(fFolder, kR, Scanner::AllInOne(kR, "VERSION\r\n99\r\nEND\r\n"));
    ASSERT_TRUE(plain.Open());
    EXPECT_EQ(plain.Get(kIMdestreakCount), 1);
    const auto* d = CollabRecord<_DESTREAK_COEFFS>(plain.Get(kIMdestreakCoeffs));
    EXPECT_EQ(d->deechoChannel, 2u);
    EXPECT_EQ(plain.Get(kIMdustnscratchCount), 4);
    EXPECT_EQ(CollabRecord<_DUSTNSCRATCH_COEFFS>(plain.Get(kIMdustnscratchCoeffs))[3].minResolution,
              1200u);
    EXPECT_EQ(plain.Get(kIMhwDustnscratchCount), 1);
    const auto* h = CollabRecord<_HW_DUSTNSCRATCH_COEFFS>(plain.Get(kIMhwDustnscratchCoeffs));
    EXPECT_EQ(h->kernelSize, 5u);
    EXPECT_EQ(h->IRdevThreshT1, -1.0);
    EXPECT_EQ(h->IRdevThreshT2, -3.0);
    EXPECT_EQ(plain.Get(kIMexclusionAreaCount), 0);
    EXPECT_EQ(plain.Get(kIMexclusionAreas), 0);
  }
  // The driver's block is the first allocation, the copy the second.
  Scanner refused(fFolder, kR);
  ASSERT_TRUE(refused.Open());
  orv_test::RefusedAllocation refuse(2);
  EXPECT_EQ(refused.Get(kIMexclusionAreaCount), 0);
  EXPECT_EQ(refused.Get(kIMexclusionAreas), 0);
  EXPECT_EQ(refuse.Seen(), 2);
}

// The profile packed by orv-spfpack into the profile folder, read by each
// model class that looks there (its model "Distinct" names the file; the
// class's own entries stay, the calibrated class without its non-volatile
// memory): the ids that need no mode answer its values.
TEST_F(AttribSimTest, ThePackedProfileThroughEachModelClass) {
  const char* const classes[] = {"CKembraPradel",  "CKembraKofran",  "CKembraSutelo",
                                 "CKembraNomick",  "CKembraDromble", "CKembraGravin",
                                 "CKembraOstrel",  "CKembraWendrak", "CKembraYselle",
                                 "CKembraTibbard", "CKembraIsko"};
  // What the device has decides these, not the profile.
  const COLLAB_MSG deviceIds[] = {kIMlidColor, kIMscannerHasRGBMatrix, kIMprintMatrix,
                                  kIMswPrintMatrix, kIMhwFirmwareVersion};
  for (const char* name : classes) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/scanner-sim/models/" + name + ".plist");
    std::string script{std::istreambuf_iterator<char>(in), {}};
    for (const auto& [from, to] :
         {std::pair{"<string>1234</string>", "<string>Distinct</string>"},
          std::pair{"<string>4567</string>", "<string>Distinct45</string>"}}) {
      const std::string model = std::string("<key>model</key>") + from;
      if (const auto at = script.find(model); at != std::string::npos) {
        script.replace(at, model.size(), std::string("<key>model</key>") + to);
      }
    }
    const std::string nvram = "<key>nvramBlock</key>";
    if (const auto at = script.find(nvram); at != std::string::npos) {
      const std::string end = "</data></dict>";
      script.erase(at, script.find(end, at) + end.size() - at);
    }
    Scanner s(fFolder, kR, script);
    ASSERT_TRUE(s.Open());
    for (const ValueRow& row : AllValueRows()) {
      if (row.modes < kR || kR < row.modes ||
          std::count(std::begin(deviceIds), std::end(deviceIds), row.id) != 0) {
        continue;
      }
      EXPECT_EQ(s.Get(row.id), row.want()) << "id " << row.id;
    }
    // The print matrix, whichever id the device's matrix chooses.
    const COLLAB_VALUE matrix =
        s.Get(kIMprintMatrix) != 0 ? s.Get(kIMprintMatrix) : s.Get(kIMswPrintMatrix);
    const auto* got = CollabRecord<double>(matrix);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<double>(got, got + 9), Profile().Values("FB"));
  }
}

}  // namespace
