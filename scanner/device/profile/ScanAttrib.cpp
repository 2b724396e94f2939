/*
 * Fills a CScanAttrib with the values of named sections in a scanner profile, using built-in
 * values or empty lists where a section is missing or out of range. The constructor builds the
 * profile, picks the CCD tag and runs Load, which drives a Loader through the row tables below.
 * Loader looks a section up, checks it, converts the numbers into members, and adds the outcome
 * and an optional dump callback to fSections. Those callbacks hold pointers into the object, so it
 * must stay at its address while they can still run. The Copy and Get methods then hand out copies
 * of what was loaded.
 */
#include "scanner/device/profile/ScanAttrib.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/device/log/HResult.h"
#include "scanner/services/CAccessPrefs.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

// Loader messages and matrix prints ("level 64"); the constructor's entry
// line is a trace.
constexpr DWORD kText = kLogText;
// Bounds the allocation and the lookup in LoadList: at five values an entry, 1000 entries need
// 5001 values with the count, which still fits the unsigned short that Lookup takes.
constexpr unsigned long kMaxListEntries = 1000;
// Sizes the stack buffer of LoadRecord, so no RecordRow may have a larger count; SHARP_SMOOTH_2
// uses all 17.
constexpr int kMaxRecordValues = 17;

// Integer fields take the value truncated toward zero, flags the low eight
// bits of that, unsigned fields the truncated value modulo 2^32.
std::int32_t Int(double v) { return static_cast<std::int32_t>(v); }
// Works on the truncated integer, so 0.9 gives 0, 2 stays 2 and 256 wraps to 0; the result is not
// reduced to 0 or 1.
std::uint8_t Flag(double v) { return static_cast<std::uint8_t>(Int(v)); }
std::uint32_t Unsigned(double v) {
  // Goes through a signed 64-bit integer because converting a negative double straight to an
  // unsigned type is undefined. With this step -1.5 becomes -1 and then 4294967295.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
}

// Both limits are inclusive, and one bad value rejects the whole section. A NaN fails both
// comparisons and so counts as out of range. Callers test the lookup first, since the buffer is
// not initialised when that fails.
bool InRange(const double* values, std::size_t count, double min, double max) {
  return std::all_of(values, values + count, [&](double v) { return v >= min && v <= max; });
}

// ---- matrices -------------------------------------------------------------

struct MatrixRow {
  const char* name;
  // How many values the section must supply; LoadMatrix, LogMatrix and CopyMatrix all take the
  // length from here.
  unsigned short count;
  // Values on one printed line; affects the dump only.
  int perRow;
  const double* defaults;
};

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kZero[6] = {};
constexpr double kNeg6x3[18] = {0.315,  -0.1, 0.112, -0.086, 0,      0,     -0.078, -0.289, -0.136,
                                -0.245, 0,    0,     -0.066, -0.227, 0.043, 0.005,  0,      0};
constexpr double kOECF[6] = {1.5, 3.6, 1.5, 3.6, 1.5, 3.6};
constexpr double kMatrixMin = -5.0;
constexpr double kMatrixMax = 5.0;

// In the order of CScanAttrib::Matrix.
constexpr MatrixRow kMatrices[] = {
    {"SLIDE", 9, 3, kIdentity},
    {"KODACHROME_SLIDE", 9, 3, kIdentity},
    {"T5R_SLIDE", 9, 3, kIdentity},
    {"T5R_KODACHROME_SLIDE", 9, 3, kIdentity},
    {"SLIDELOG", 6, 2, kZero},
    {"KODACHROME_SLIDELOG", 6, 2, kZero},
    {"T5R_SLIDELOG", 6, 2, kZero},
    {"T5R_KODACHROME_SLIDELOG", 6, 2, kZero},
    {"FB", 9, 3, kIdentity},
    {"FBLOG", 6, 2, kZero},
    {"T5R_FB", 9, 3, kIdentity},
    {"T5R_FBLOG", 6, 2, kZero},
    {"ADF", 9, 3, kIdentity},
    {"POST", 9, 3, kIdentity},
    {"T5R_POST", 9, 3, kIdentity},
    {"NEG6X3", 18, 6, kNeg6x3},
    {"T5R_NEG3x6", 18, 6, kNeg6x3},
    {"FB_MAXPIX", 9, 3, kIdentity},
    {"ADF_MAXPIX", 9, 3, kIdentity},
    {"NEGATIVE_OECF_COEFFS", 6, 2, kOECF},
    {"T5R_NEGATIVE_OECF_COEFFS", 6, 2, kOECF},
};
// Catches a missing or extra row, not two rows in the wrong order; the table is indexed directly
// by the enum value.
static_assert(std::size(kMatrices) == CScanAttrib::kMatrixCount);

void LogMatrix(CLog& log, const double* values, int count, int perRow) {
  std::ostringstream* s = log.GetOutputStream(kText);
  // No stream means there is nothing to print and nothing to release.
  if (s == nullptr) return;
  char number[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(number, sizeof number, "%0.4f, ", values[i]);
    *s << number;
    // With perRow 3 the line ends after values 3, 6 and 9, so the last line is closed as long as
    // count is a multiple of perRow.
    if ((i + 1) % perRow == 0) *s << '\n';
  }
  // Pairs with the successful GetOutputStream above; a return added between the two would skip it.
  log.ReleaseOutputStream(s);
}

// ---- colour coefficients ----------------------------------------------------

constexpr double kCoeffsMin = -100.0;
constexpr double kCoeffsMax = 100.0;
// The step a negative kind gets when its section fails; when it loads, the tenth value replaces
// this. Other kinds get 0.
constexpr double kNegDensityStep = 0.065;

// One colour section, or a plain section with a _FIX twin that is preferred when both are found.
struct CoeffsRow {
  CScanAttrib::CoeffsKind kind;
  const char* name;
  const char* fixName;  // null: one section
  // Also sets the length of the section: ten values when true, nine when false.
  bool negative;
};

// Results are stored under row.kind, not by position, so the order here affects only the order of
// loading and logging.
constexpr CoeffsRow kCoeffs[] = {
    {CScanAttrib::kNegCoeffs, "NEGCOEFFS", "NEGCOEFSS_FIX", true},
    {CScanAttrib::kT5RNegCoeffs, "T5R_NEGCOEFFS", nullptr, true},
    {CScanAttrib::kSlideCoeffs, "SLIDECOEFFS", "SLIDECOEFFS_FIX", false},
    {CScanAttrib::kT5RSlideCoeffs, "T5R_SLIDECOEFFS", nullptr, false},
    {CScanAttrib::kKchromeCoeffs, "KODACHROME_SLIDECOEFFS", nullptr, false},
    {CScanAttrib::kT5RKchromeCoeffs, "T5R_KODACHROME_SLIDECOEFFS", nullptr, false},
    {CScanAttrib::kT5RFlatbedCoeffs, "T5R_FBCOEFFS", nullptr, false},
    {CScanAttrib::kADFCoeffs, "ADFCOEFFS", "ADFCOEFFS_FIX", false},
};

// Offsets 0, slopes 1, gammas 1, the given density step.
_COLOR_COEFFS_FIX DefaultCoeffs(double negDensityStep) {
  _COLOR_COEFFS_FIX c{};
  c.redSlope = c.greenSlope = c.blueSlope = 1.0;
  c.redGamma = c.greenGamma = c.blueGamma = 1.0;
  c.negDensityStepSize = negDensityStep;
  return c;
}

// Nine values (offsets, slopes, gammas) and, for negatives, the step.
void AssignCoeffs(_COLOR_COEFFS_FIX& c, const double* v, bool negative) {
  c.redOffset = v[0], c.greenOffset = v[1], c.blueOffset = v[2];
  c.redSlope = v[3], c.greenSlope = v[4], c.blueSlope = v[5];
  c.redGamma = v[6], c.greenGamma = v[7], c.blueGamma = v[8];
  // The tenth value may be read only for negatives; the flatbed caller passes an array of nine.
  if (negative) c.negDensityStepSize = v[9];
}

// Six values: offsets, then gammas; the slopes stay 1.
void AssignOffsetsGammas(_COLOR_COEFFS_FIX& c, const double* v) {
  // Index 3 is the red gamma here but the red slope in the nine-value layout, so the two assigners
  // are not interchangeable.
  c.redOffset = v[0], c.greenOffset = v[1], c.blueOffset = v[2];
  c.redGamma = v[3], c.greenGamma = v[4], c.blueGamma = v[5];
}

// ---- fixed records --------------------------------------------------------

void AssignSharp(_SHARP_SMOOTH_COEFFS& r, const double* v, bool lacks) {
  r.sharpenStrength0 = Int(v[0]), r.sharpenStrength1 = Int(v[1]), r.sharpenStrength2 = Int(v[2]);
  r.sharpenStrength3 = Int(v[3]), r.sharpenStrength4 = Int(v[4]);
  r.smoothingMin = Int(v[5]);
  r.smoothingLimit = Int(v[6]);
  // The seven-value sections have no v[7]. The flag then keeps what the base record gave it, until
  // the row's finish function clears it.
  if (lacks) r.scannerLacksBWSharpening = Flag(v[7]);
}
// Wrappers with the two-argument signature that RecordRow::assign needs; the digit is how many
// values each one reads.
void AssignSharp8(_SHARP_SMOOTH_COEFFS& r, const double* v) { AssignSharp(r, v, true); }
void AssignSharp7(_SHARP_SMOOTH_COEFFS& r, const double* v) { AssignSharp(r, v, false); }

void AssignSharp2(_SHARP_SMOOTH_COEFFS_2& r, const double* v, bool skip) {
  r.useBiselSmooth = Flag(v[0]);
  r.useBiselSharp = Flag(v[1]);
  // The order of this table is the order of the values in the section: entry 0 takes v[2] and
  // entry 13 takes v[15]. Moving a pointer silently reassigns the numbers.
  double* const doubles[] = {
      &r.biselSharpenStrength0, &r.biselSharpenStrength1, &r.biselSharpenStrength2,
      &r.biselSharpenStrength3, &r.biselSharpenStrength4, &r.biselSharpenNoise0,
      &r.biselSharpenNoise1,    &r.biselSharpenNoise2,    &r.biselSharpenNoise3,
      &r.biselSharpenNoise4,    &r.biselSmoothNoise,      &r.biselSmoothSmooth,
      &r.biselSharpSmooth,      &r.biselSharpClip};
  for (std::size_t i = 0; i < std::size(doubles); ++i) *doubles[i] = v[2 + i];
  // Only the 17-value section has v[16]; for 16 values that slot of the caller's buffer was never
  // filled.
  if (skip) r.biselSkipBWSharpening = Flag(v[16]);
}
void AssignSharp2Of17(_SHARP_SMOOTH_COEFFS_2& r, const double* v) { AssignSharp2(r, v, true); }
void AssignSharp2Of16(_SHARP_SMOOTH_COEFFS_2& r, const double* v) { AssignSharp2(r, v, false); }

void AssignDefaults(_DEFAULTS& r, const double* v) {
  r.defaultPhotoResolution = Int(v[0]);
  r.defaultXPAResolution = Int(v[1]);
  r.negativeCapable = Flag(v[2]);
  r.XPAneedsAutoMirror = Flag(v[3]);
  r.grayChannel = Int(v[4]);
  r.defaultHighlight = Int(v[5]);
  r.defaultShadowADF = Int(v[6]);
  r.scannerGammaFixed = Flag(v[7]);
  r.enhancedColorByDefault = Flag(v[8]);
  r.lidColor = Int(v[9]);
  r.adfLidColor = Int(v[10]);
}

void AssignEnhanced(_ENHANCED_DEFAULTS& r, const double* v) {
  r.useNextGenPipeline = Flag(v[0]);
  r.defaultReflectiveScale = Int(v[1]);
  r.defaultXPAScale = Int(v[2]);
  r.defaultADFScale = Int(v[3]);
  r.defaultADFResolution = Int(v[4]);
  // The two headrooms keep their fractions, while the values before them are truncated to integers
  // or flags.
  r.gainHeadroomPrints = v[5];
  r.gainHeadroomSlides = v[6];
}

void AssignGray(_GRAY_MATRIX_COEFFS& r, const double* v) {
  r.matrix[0] = v[0], r.matrix[1] = v[1], r.matrix[2] = v[2];
  r.offset = v[3], r.slope = v[4], r.gamma = v[5];
}

void AssignSelection(_SELECTION_AREA& r, const double* v) {
  r.top = Unsigned(v[0]), r.left = Unsigned(v[1]), r.bottom = Unsigned(v[2]);
  r.right = Unsigned(v[3]);
}

void AssignSoften(_SOFTEN_CENTER_COEFFS& r, const double* v) {
  r.redStrength = Int(v[0]), r.greenStrength = Int(v[1]), r.blueStrength = Int(v[2]);
  r.skipPixLeft = Int(v[3]), r.skipPixRight = Int(v[4]);
}

// One fixed record's section: its values in order, their range, the
// built-in defaults, and the dump's caption and range.
template <typename R>
struct RecordRow {
  // Name handed to the call trace of LoadRecord, which always opens one.
  const char* trace;
  const char* name;
  // Must match what assign reads and the length of defaults, and may not exceed kMaxRecordValues.
  unsigned short count;
  // One inclusive range for every value of the section, flags included.
  double min, max;
  // May be null only if each caller passes a base record, because LoadRecord otherwise hands this
  // pointer to assign.
  const double* defaults;
  void (*assign)(R&, const double*);
  const char* caption;  // null: not dumped
  // Passed to the dump only and independent of min and max: SOFTEN_CENTER is checked against -100
  // to 3000 but dumped with 0 to 5000.
  int dumpMin, dumpMax;
  void (*finish)(R&) = nullptr;  // applied to the record however it loaded
};

// Slide and negative records never lack (or skip) black-and-white
// sharpening.
void ClearLacks(_SHARP_SMOOTH_COEFFS& r) { r.scannerLacksBWSharpening = 0; }
void ClearSkip(_SHARP_SMOOTH_COEFFS_2& r) { r.biselSkipBWSharpening = 0; }

// The default arrays use the same order as the section values, since both pass through the same
// assign function. In this one the last value is the flag for missing black-and-white sharpening.
constexpr double kSharpDefaults[8] = {15, 25, 40, 45, 45, 0, 8, 1};
constexpr double kSharp2Defaults[17] = {0,   0,   0.5, 1.0, 1.5, 2.0, 2.5,  4.0, 4.0,
                                        5.0, 5.0, 5.0, 5.0, 1.0, 0.0, 70.0, 1};
constexpr double kDefaultsDefaults[11] = {200, 200, 0, 0, 1, 1200, 1000, 0, 0, 235, 235};
constexpr double kEnhancedDefaults[7] = {0, 100, 300, 100, 200, 1.0, 1.0};
constexpr double kGrayDefaults[6] = {0.3, 0.59, 0.11, 0, 1, 1};
// Shared by the selection rows, which read four values, and the soften row, which reads five.
constexpr double kZeros[5] = {};

// Indexed by kind, flatbed first. The slide and negative rows have no defaults of their own and
// rely on LoadSharpening passing the previous kind's record as base.
const RecordRow<_SHARP_SMOOTH_COEFFS> kSharpRows[] = {
    {"CScanAttrib::LoadSharpSmoothCoeffs", "SHARP_SMOOTH", 8, -100, 100, kSharpDefaults,
     AssignSharp8, "SHARP_SMOOTH", -100, 100},
    {"CScanAttrib::LoadSlideSharpSmoothCoeffs", "SLIDE_SHARP_SMOOTH", 7, -100, 100, nullptr,
     AssignSharp7, "SLIDE_SHARP_SMOOTH", -100, 100, ClearLacks},
    {"CScanAttrib::LoadNegSharpSmoothCoeffs", "NEG_SHARP_SMOOTH", 7, -100, 100, nullptr,
     AssignSharp7, "NEG_SHARP_SMOOTH", -100, 100, ClearLacks},
};
const RecordRow<_SHARP_SMOOTH_COEFFS_2> kSharp2Rows[] = {
    {"CScanAttrib::LoadSharpSmoothCoeffs2", "SHARP_SMOOTH_2", 17, -100, 65535, kSharp2Defaults,
     AssignSharp2Of17, "SHARP_SMOOTH_2", -100, 65535},
    {"CScanAttrib::LoadSlideSharpSmoothCoeffs2", "SLIDE_SHARP_SMOOTH_2", 16, -100, 65535, nullptr,
     AssignSharp2Of16, "SLIDE_SHARP_SMOOTH_2", -100, 65535, ClearSkip},
    {"CScanAttrib::LoadNegSharpSmoothCoeffs2", "NEG_SHARP_SMOOTH_2", 16, -100, 65535, nullptr,
     AssignSharp2Of16, "NEG_SHARP_SMOOTH_2", -100, 65535, ClearSkip},
};
// The null caption means that no dump is written, though the outcome still goes into fSections.
const RecordRow<_SHARP_SMOOTH_COEFFS> kSharpMaxPixRow = {"CScanAttrib::LoadSharpSmoothCoeffsMaxPix",
                                                         "SHARP_SMOOTH_MAXPIX",
                                                         8,
                                                         -100,
                                                         100,
                                                         kSharpDefaults,
                                                         AssignSharp8,
                                                         nullptr,
                                                         -100,
                                                         100};
const RecordRow<_DEFAULTS> kDefaultsRow = {
    "CScanAttrib::LoadDefaults", "DEFAULTS",     11,         0, 2000,
    kDefaultsDefaults,           AssignDefaults, "DEFAULTS", 0, 2000};
const RecordRow<_ENHANCED_DEFAULTS> kEnhancedRow = {"CScanAttrib::LoadEnhancedDefaults",
                                                    "ENHANCED_DEFAULTS",
                                                    7,
                                                    0,
                                                    2000,
                                                    kEnhancedDefaults,
                                                    AssignEnhanced,
                                                    "ENHANCED_DEFAULTS",
                                                    0,
                                                    2000};
const RecordRow<_GRAY_MATRIX_COEFFS> kGrayRow = {"CScanAttrib::LoadGrayMatrixCoeffs",
                                                 "GRAY",
                                                 6,
                                                 -5,
                                                 5,
                                                 kGrayDefaults,
                                                 AssignGray,
                                                 "GRAY",
                                                 -5,
                                                 5};
const RecordRow<_SELECTION_AREA> kSelectionRows[] = {
    {"CScanAttrib::LoadSlideDefaultSelection", "SLIDE_DEFAULT_SELECTION", 4, 0, 5000, kZeros,
     AssignSelection, "SLIDE_DEFAULT_SELECTION", 0, 5000},
    {"CScanAttrib::LoadNegDefaultSelection", "NEG_DEFAULT_SELECTION", 4, 0, 5000, kZeros,
     AssignSelection, "NEG_DEFAULT_SELECTION", 0, 5000},
};
const RecordRow<_SOFTEN_CENTER_COEFFS> kSoftenRow = {"CScanAttrib::LoadSoftenCenterCoeffs",
                                                     "SOFTEN_CENTER",
                                                     5,
                                                     -100,
                                                     3000,
                                                     kZeros,
                                                     AssignSoften,
                                                     "SOFTEN_CENTER",
                                                     0,
                                                     5000};

// ---- lists ------------------------------------------------------------------

void AssignEntry(_EXCLUSION_AREAS& e, const double* v) {
  // The AssignEntry overloads are chosen by entry type. Each reads as many values as
  // kValuesPerEntry states for that type, and the two must be changed together.
  e.usage = Unsigned(v[0]), e.top = Unsigned(v[1]), e.left = Unsigned(v[2]);
  e.bottom = Unsigned(v[3]), e.right = Unsigned(v[4]);
}
void AssignEntry(_JPEG_QFACTOR& e, const double* v) {
  e.iResolution = Unsigned(v[0]), e.bUseJpeg = Unsigned(v[1]), e.iJpegQFactor = Unsigned(v[2]);
}
void AssignEntry(_DESTREAK_COEFFS& e, const double* v) {
  e.minResolution = Unsigned(v[0]), e.deechoChannel = Unsigned(v[1]);
  e.destreakChannel = Unsigned(v[2]), e.maxNeighborhoodDiff = Unsigned(v[3]);
  e.maxPixelValue = Unsigned(v[4]);
}
void AssignEntry(_DUSTNSCRATCH_COEFFS& e, const double* v) {
  e.minResolution = Unsigned(v[0]), e.kernelSize = Unsigned(v[1]), e.volume = Unsigned(v[2]);
  e.t1 = Unsigned(v[3]);
}
void AssignEntry(_HW_DUSTNSCRATCH_COEFFS& e, const double* v) {
  e.minResolution = Unsigned(v[0]), e.kernelSize = Unsigned(v[1]);
  // The thresholds stay doubles. Their sections allow values down to -5, which an unsigned field
  // would wrap.
  e.IRdevThreshT1 = v[2], e.IRdevThreshT2 = v[3];
}

// The stride of a list section. A new entry type needs its own specialisation: with this 0,
// LoadList would fetch just the count and AssignEntry would read past the buffer.
template <typename Entry>
constexpr unsigned kValuesPerEntry = 0;
template <>
constexpr unsigned kValuesPerEntry<_EXCLUSION_AREAS> = 5;
template <>
constexpr unsigned kValuesPerEntry<_JPEG_QFACTOR> = 3;
template <>
constexpr unsigned kValuesPerEntry<_DESTREAK_COEFFS> = 5;
template <>
constexpr unsigned kValuesPerEntry<_DUSTNSCRATCH_COEFFS> = 4;
template <>
constexpr unsigned kValuesPerEntry<_HW_DUSTNSCRATCH_COEFFS> = 4;

// One list's section.
struct ListRow {
  const char* trace;  // null: no call trace
  const char* name;
  double min, max;  // of every value, the count included
  // Logged when the count cannot be read or is not within 0 to kMaxListEntries.
  const char* absent;
  // Logged when the count was accepted but the full section could not be read or holds a value out
  // of range.
  const char* failed;  // null: none
};

// LoadList recognises this row by its address, so it must be passed itself and not as a copy.
const ListRow kExclusionRow = {"CScanAttrib::LoadExclusionAreas",
                               "EXCLUSION_AREAS",
                               0,
                               5000,
                               "No exclusion areas found",
                               nullptr};
// No trace names, because Load opens a single trace around all three tables.
const ListRow kJpegRows[] = {
    {nullptr, "JPEG_QFACTOR_24", 0, 10000, "No Jpeg Q Factor 24 Tables found",
     "failed parse/validate of SPF section JPEG_QFACTOR_24"},
    {nullptr, "JPEG_QFACTOR_8", 0, 10000, "No Jpeg Q Factor 8 Tables found", nullptr},
    {nullptr, "JPEG_QFACTOR_1", 0, 10000, "No Jpeg Q Factor 1 Tables found", nullptr},
};
const ListRow kDestreakRows[] = {
    {"CScanAttrib::LoadFlatbedDestreakCoeffs", "FB_DESTREAK", 0, 50000,
     "No Flatbed destreak coeffs found", "failed parse/validate of SPF section FB_DESTREAK"},
    {"CScanAttrib::LoadSlideDestreakCoeffs", "SLIDE_DESTREAK", 0, 50000,
     "No Slide destreak coeffs found", "failed parse/validate of SPF section SLIDE_DESTREAK"},
    {"CScanAttrib::LoadNegDestreakCoeffs", "NEG_DESTREAK", 0, 50000,
     "No Negative destreak coeffs found", "failed parse/validate of SPF section NEG_DESTREAK"},
};
const ListRow kDustRows[] = {
    {"CScanAttrib::LoadFlatbedDustnscratchCoeffs", "FB_DUSTNSCRATCH", 0, 50000,
     "No flatbed dust & scratch coeffs found",
     "failed parse/validate of SPF section FB_DUSTNSCRATCH"},
    {"CScanAttrib::LoadSlideDustnscratchCoeffs", "SLIDE_DUSTNSCRATCH", 0, 50000,
     "No Slide dust & scratch coeffs found",
     "failed parse/validate of SPF section SLIDE_DUSTNSCRATCH"},
    {"CScanAttrib::LoadNegDustnscratchCoeffs", "NEG_DUSTNSCRATCH", 0, 50000,
     "No Negative dust & scratch coeffs found",
     "failed parse/validate of SPF section NEG_DUSTNSCRATCH"},
    {"CScanAttrib::LoadLargeFormatDustnscratchCoeffs", "LARGEFORMAT_DUSTNSCRATCH", 0, 50000,
     "No Large format dust & scratch coeffs found",
     "failed parse/validate of SPF section LARGEFORMAT_DUSTNSCRATCH"},
};
const ListRow kHWDustRows[] = {
    {"CScanAttrib::LoadHWSlideDustnscratchCoeffs", "HW_SLIDE_DUSTNSCRATCH", -5, 10000,
     "No HW slide dust & scratch coeffs found",
     "failed parse/validate of SPF section HW_SLIDE_DUSTNSCRATCH"},
    {nullptr, "HW_NEG_DUSTNSCRATCH", -5, 10000, "No Negative NW dust & scratch coeffs found",
     "failed parse/validate of SPF section HW_NEG_DUSTNSCRATCH"},
    {"CScanAttrib::LoadHWLargeFormatDustnscratchCoeffs", "HW_LARGEFORMAT_DUSTNSCRATCH", -5, 10000,
     "No Large Format NW dust & scratch coeffs found",
     "failed parse/validate of SPF section HW_LARGEFORMAT_DUSTNSCRATCH"},
};

// A non-template overload, preferred over the template below for this type, because its log call
// also takes the section name to tell the three JPEG tables apart.
void DumpEntry(CKembraLog& log, const _JPEG_QFACTOR& e, int i, const char* name, DWORD flags) {
  log.LogKembraStruct(e, i, name, flags);
}
template <typename Entry>
void DumpEntry(CKembraLog& log, const Entry& e, int i, const char*, DWORD flags) {
  log.LogKembraStruct(e, i, flags);
}

// The optional call trace of a loader.
class OptionalTrace {
 public:
  // The trace lasts as long as this object, so in LoadList it covers the early returns too; a null
  // name creates none.
  explicit OptionalTrace(const char* name) {
    if (name != nullptr) fTrace = std::make_unique<CKembraHRESULT>(name);
  }

 private:
  std::unique_ptr<CKembraHRESULT> fTrace;
};

}  // namespace

// The values before any load, with a density step of 0.069. Load replaces them for each kind it
// handles, using its own default step.
CColorCoeffs::CColorCoeffs() : fCoeffs(DefaultCoeffs(0.069)) {}

// A null destination is ignored. The stored record is a _COLOR_COEFFS_FIX, so this overload
// assigns across types.
void CColorCoeffs::Get(_COLOR_COEFFS* destination) const {
  if (destination != nullptr) *destination = fCoeffs;
}

void CColorCoeffs::Get(_COLOR_COEFFS_FIX* destination) const {
  if (destination != nullptr) *destination = fCoeffs;
}

// The loader bodies, run once by the constructor.
struct CScanAttrib::Loader {
  // Holds references only and lives for the length of CScanAttrib::Load; nothing stored in
  // fSections may refer to the Loader itself.
  CScanAttrib& a;
  const CScannerProfile& profile;
  CKembraLog& log;

  bool Lookup(const char* name, double* values, unsigned short count) const {
    // Every lookup that goes through here carries the CCD tag, so fTag has to be set before
    // loading starts. On failure the contents of values must not be used.
    return profile.ParseScannerProfile(name, a.fTag.c_str(), values, count);
  }

  // Keeps the section's outcome and writes its dump.
  void Loaded(std::string section, bool fromProfile, std::function<void(CKembraLog&, DWORD)> dump) {
    // Has to run before the next line moves the callback away. The log is an argument, so the
    // stored callback can later write to a different one.
    if (dump) dump(log, kText);
    a.fSections.push_back({std::move(section), fromProfile, std::move(dump)});
  }

  void LoadMatrix(Matrix matrix) {
    CKembraHRESULT hr("CScanAttrib::LoadMatrix");
    const MatrixRow& row = kMatrices[matrix];
    // Points into the object, so the dump callback below reads the values held at the time it
    // runs.
    double* destination = a.fMatrix[matrix];
    double values[kMaxMatrix];
    // The range is checked only after a successful lookup, as values is uninitialised until then.
    const bool ok =
        Lookup(row.name, values, row.count) && InRange(values, row.count, kMatrixMin, kMatrixMax);
    log.LogPrintf(kText,
                  ok ? "parsed SPF section %s. %d entries, min val = %0.4f, max val = %0.4f"
                     : "failed to parse/validate SPF section %s, using default values. %d entries, "
                       "min val = %0.4f, max val = %0.4f",
                  row.name, int(row.count), kMatrixMin, kMatrixMax);
    // All or nothing: a single value outside -5 to 5 discards the whole matrix in favour of the
    // row's defaults.
    std::copy_n(ok ? values : row.defaults, row.count, destination);
    // Capturing row by reference is valid because it names an element of the static kMatrices
    // table, not a local.
    Loaded(row.name, ok, [destination, &row](CKembraLog& to, DWORD) {
      LogMatrix(to, destination, row.count, row.perRow);
    });
  }

  void DumpCoeffs(const char* section, bool ok, CoeffsKind kind) {
    // The address of the member, not of the local record built by the caller, so the value must be
    // stored before this is called.
    const _COLOR_COEFFS_FIX* coeffs = &a.fCoeffs[kind].fCoeffs;
    Loaded(section, ok, [coeffs](CKembraLog& to, DWORD flags) {
      to.LogKembraStruct(*coeffs, "COLOR_COEFFS_FIX", kCoeffsMin, kCoeffsMax, flags);
    });
  }

  void LoadColorCoeffs(const CoeffsRow& row) {
    CKembraHRESULT hr("CScanAttrib::LoadColorCoeffs");
    // A negative section must supply the density step as its tenth value.
    const unsigned short count = row.negative ? 10 : 9;
    double plain[10];
    double fix[10];
    // Each section into its own values: an incomplete _FIX section never
    // spoils the plain one's.
    const bool plainFound = Lookup(row.name, plain, count);
    const bool fixFound = row.fixName != nullptr && Lookup(row.fixName, fix, count);
    // The _FIX section wins whenever it is found. If its values are then out of range, the plain
    // section is not tried and the defaults stand.
    const double* values = fixFound ? fix : plain;
    // When neither section is found, values points at an unfilled buffer; the test order keeps
    // InRange from reading it.
    const bool ok = (plainFound || fixFound) && InRange(values, count, kCoeffsMin, kCoeffsMax);
    _COLOR_COEFFS_FIX coeffs = DefaultCoeffs(row.negative ? kNegDensityStep : 0.0);
    if (ok) AssignCoeffs(coeffs, values, row.negative);
    // Follows which section was found, not whether its values passed the range check.
    coeffs.useFixedAlgorithm = fixFound ? 1 : 0;
    coeffs.initialized = 1;
    std::string section = row.name;
    if (row.fixName != nullptr) {
      log.LogPrintf(kText,
                    ok ? "parsed/validated SPF sections %s or %s"
                       : "failed parse/validate of SPF sections %s or %s, using default values",
                    row.name, row.fixName);
      section += std::string(" or ") + row.fixName;
    } else {
      log.LogPrintf(kText,
                    ok ? "parsed/validated SPF section %s"
                       : "failed parse/validate of SPF sections %s, using default values",
                    row.name);
    }
    // Comes before DumpCoeffs, which reads the member through a pointer; the other order would log
    // the old values.
    a.fCoeffs[row.kind].fCoeffs = coeffs;
    DumpCoeffs(section.c_str(), ok, row.kind);
  }

  void LoadFlatbedCoeffs() {
    CKembraHRESULT hr("CScanAttrib::LoadFlatbedCoeffs");
    double plain[9];
    double fix[9];
    double old[6];
    const bool plainFound = Lookup("FBCOEFFS_2", plain, 9);
    const bool fixFound = Lookup("FBCOEFFS_2_FIX", fix, 9);
    const double* values = fixFound ? fix : plain;
    _COLOR_COEFFS_FIX coeffs = DefaultCoeffs(0.0);
    // Being false here covers both absent and out-of-range sections, and either case leads on to
    // the older FBCOEFFS.
    bool ok = (plainFound || fixFound) && InRange(values, 9, kCoeffsMin, kCoeffsMax);
    if (ok) {
      AssignCoeffs(coeffs, values, false);
      log.LogPrintf(kText, "parsed/validated SPF sections FBCOEFFS_2_FIX or FBCOEFFS_2");
    } else if (Lookup("FBCOEFFS", old, 6) && InRange(old, 6, kCoeffsMin, kCoeffsMax)) {
      ok = true;
      // The older section has no slopes, so they keep the 1 set by DefaultCoeffs.
      AssignOffsetsGammas(coeffs, old);
      log.LogPrintf(kText, "parsed/validated SPF section FBCOEFFS");
    } else {
      log.LogPrintf(kText,
                    "failed parse/validate of SPF sections FBCOEFFS_2_FIX, FBCOEFFS_2, or "
                    "FBCOEFFS: using default values");
    }
    coeffs.useFixedAlgorithm = fixFound ? 1 : 0;
    coeffs.initialized = 1;
    a.fCoeffs[kFlatbedCoeffs].fCoeffs = coeffs;
    DumpCoeffs("FBCOEFFS_2_FIX, FBCOEFFS_2, or FBCOEFFS", ok, kFlatbedCoeffs);
  }

  void LoadFlatbedCoeffsMaxPix() {
    CKembraHRESULT hr("CScanAttrib::LoadFlatbedCoeffsMaxPix");
    double plain[6];
    double fix[6];
    const bool plainFound = Lookup("FBCOEFFS_MAXPIX", plain, 6);
    const bool fixFound = Lookup("FBCOEFFS_MAXPIX_FIX", fix, 6);
    const double* values = fixFound ? fix : plain;
    const bool ok = (plainFound || fixFound) && InRange(values, 6, kCoeffsMin, kCoeffsMax);
    _COLOR_COEFFS_FIX coeffs = DefaultCoeffs(0.0);
    if (ok) {
      AssignOffsetsGammas(coeffs, values);
      // LoadSharpSmoothCoeffsMaxPix sets the same flag, so one valid section of either loader is
      // enough.
      a.fSpecialMaxPix = 1;
      log.LogPrintf(kText, "parsed/validated SPF sections FBCOEFFS_MAXPIX or FBCOEFFS_MAXPIX_FIX");
    } else {
      log.LogPrintf(kText,
                    "failed parse/validate of SPF sections FBCOEFFS_MAXPIX or FBCOEFFS_MAXPIX_FIX, "
                    "using default values");
    }
    coeffs.useFixedAlgorithm = fixFound ? 1 : 0;
    coeffs.initialized = 1;
    a.fCoeffs[kMaxPixCoeffs].fCoeffs = coeffs;
    DumpCoeffs("FBCOEFFS_MAXPIX or FBCOEFFS_MAXPIX_FIX", ok, kMaxPixCoeffs);
  }

  // A fixed record: the base (the built-in defaults, or another record's
  // values), overwritten by the section's values when they are valid.
  template <typename R>
  bool LoadRecord(const RecordRow<R>& row, R& record, const R* base = nullptr,
                  const char* failFormat = nullptr) {
    CKembraHRESULT hr(row.trace);
    double values[kMaxRecordValues];
    const bool ok =
        Lookup(row.name, values, row.count) && InRange(values, row.count, row.min, row.max);
    if (base != nullptr) {
      // Copies the whole record, fields the section does not supply included; those survive unless
      // finish changes them.
      record = *base;
    } else {
      // Clears first, so a field that assign does not write is zero and not left from an earlier
      // value.
      record = R{};
      row.assign(record, row.defaults);
    }
    // Laid over the base, so a section that fails leaves the base or default values complete.
    if (ok) row.assign(record, values);
    // Must follow both assignments. The slide record starts as a copy of flatbed's, whose
    // black-and-white flag defaults to 1, and only this step sets it to 0.
    if (row.finish != nullptr) row.finish(record);
    log.LogPrintf(kText,
                  ok ? "parsed/validated SPF section %s"
                     : (failFormat != nullptr
                            ? failFormat
                            : "failed parse/validate of SPF section %s, using default values"),
                  row.name);
    // Records without such a member compile too: the test depends on the template type R, so the
    // assignment is dropped for them.
    if constexpr (requires { record.initialized; }) record.initialized = 1;
    std::function<void(CKembraLog&, DWORD)> dump;
    if (row.caption != nullptr) {
      // Captures addresses, so record must be a member of the CScanAttrib and row a static table
      // entry; a temporary for either would dangle in fSections.
      dump = [r = &record, which = &row](CKembraLog& to, DWORD flags) {
        to.LogKembraStruct(*r, which->caption, which->dumpMin, which->dumpMax, flags);
      };
    }
    Loaded(row.name, ok, std::move(dump));
    // Tells whether the section itself was used; a false result still leaves a usable record.
    return ok;
  }

  void LoadSharpening() {
    // Flatbed, flatbed 2, slide, slide 2, negative, negative 2; slide's
    // defaults are flatbed's values, negative's slide's.
    for (int kind = kFlatbed; kind < kKindCount; ++kind) {
      // The base is the previous kind as loaded, so the ascending loop order matters. If both the
      // slide and the negative section fail, negative ends up with flatbed's numbers.
      LoadRecord(kSharpRows[kind], a.fSharp[kind],
                 kind == kFlatbed ? nullptr : &a.fSharp[kind - 1]);
      LoadRecord(kSharp2Rows[kind], a.fSharp2[kind],
                 kind == kFlatbed ? nullptr : &a.fSharp2[kind - 1]);
    }
  }

  void LoadSharpSmoothCoeffsMaxPix() {
    const bool ok = LoadRecord(kSharpMaxPixRow, a.fSharpMaxPix,
                               static_cast<const _SHARP_SMOOTH_COEFFS*>(nullptr),
                               "failed to parse/validate SPF section %s, using default values");
    // Only a valid section counts; filling the record from the defaults leaves the flag alone.
    if (ok) a.fSpecialMaxPix = 1;
  }

  void LoadDarkTuningCoeffs() {
    CKembraHRESULT hr("CScanAttrib::LoadDarkTuningCoeffs");
    double two[13];
    double one[9];
    _DARK_TUNING_COEFFS_2& r = a.fDarkTuning;
    // Section order of the break points and smoothing ranges: print, slide, then ADF. The shorter
    // DARK_VALUES fills the first eight, which leaves the ADF fields at 0.
    std::int32_t* const fields[] = {&r.printLinearizeBreakPoint, &r.printLinearizeSmoothingRange,
                                    &r.printMatrixBreakPoint,    &r.printMatrixSmoothingRange,
                                    &r.slideLinearizeBreakPoint, &r.slideLinearizeSmoothingRange,
                                    &r.slideMatrixBreakPoint,    &r.slideMatrixSmoothingRange,
                                    &r.adfLinearizeBreakPoint,   &r.adfLinearizeSmoothingRange,
                                    &r.adfMatrixBreakPoint,      &r.adfMatrixSmoothingRange};
    r = {};
    bool ok = true;
    // An out-of-range DARK_VALUES_2 is treated like a missing one, so DARK_VALUES gets its chance.
    if (Lookup("DARK_VALUES_2", two, 13) && InRange(two, 13, 0, 1000)) {
      for (int i = 0; i < 12; ++i) *fields[i] = Int(two[i]);
      // The slope is truncated to a whole number although its field is a double: 12.7 is stored as
      // 12.
      r.maxFlatbedExposureSlope = double(Int(two[12]));
      log.LogPrintf(kText, "parsed/validated SPF section DARK_VALUES_2");
    } else if (Lookup("DARK_VALUES", one, 9) && InRange(one, 9, 0, 1000)) {
      for (int i = 0; i < 8; ++i) *fields[i] = Int(one[i]);
      r.maxFlatbedExposureSlope = double(Int(one[8]));
      log.LogPrintf(kText, "parsed/validated SPF section DARK_VALUES");
    } else {
      ok = false;
      // The other fields keep the 0 they were given above; the slope alone has a non-zero default.
      r.maxFlatbedExposureSlope = 100.0;
      log.LogPrintf(kText,
                    "failed parse/validate of SPF sections DARK_VALUES or DARK_VALUES_2, using "
                    "default values");
    }
    r.initialized = 1;
    const _DARK_TUNING_COEFFS_2* record = &r;
    Loaded("DARK_VALUES_2 or DARK_VALUES", ok, [record](CKembraLog& to, DWORD flags) {
      to.LogKembraStruct(*record, "DARK_TUNING_COEFFS_2", 0, 1000, flags);
    });
  }

  void LoadDarkValuesFix() {
    CKembraHRESULT hr("CScanAttrib::LoadDarkValuesFix");
    double values[15];
    const bool ok = Lookup("DARK_VALUES_FIX", values, 15) && InRange(values, 15, 0, 2621);
    static constexpr double kDefaults[5] = {2.0, 4.0, 2.0, 1.0, 327};
    for (int kind = kFlatbed; kind < kKindCount; ++kind) {
      // Five values per kind: flatbed takes 0 to 4, slide 5 to 9 and negative 10 to 14. The range
      // check covers all 15, so one bad value puts all three kinds on the defaults.
      const double* v = ok ? values + 5 * kind : kDefaults;
      _DARK_VALUES_FIX& r = a.fDarkFix[kind];
      r = {};
      r.darkAchromMidpointDensity = v[0];
      r.darkAchromSlope = v[1];
      r.selDPMaxDensity = v[2];
      r.selDPRadius = v[3];
      r.selDPFlare = Int(v[4]);
      r.useFixAlgorithm = ok ? 1 : 0;
      r.initialized = 1;
    }
    log.LogPrintf(kText, ok ? "parsed/validated SPF section DARK_VALUES_FIX"
                            : "failed parse/validate of SPF section DARK_VALUES_FIX, using "
                              "default values");
    // Points at the first of the member array; the dump walks it from there.
    const _DARK_VALUES_FIX* fixes = a.fDarkFix;
    Loaded("DARK_VALUES_FIX", ok, [fixes](CKembraLog& to, DWORD flags) {
      static const char* const kCaptions[] = {"print DARK_VALUES_FIX", "slide DARK_VALUES_FIX",
                                              "negative DARK_VALUES_FIX"};
      for (int kind = kFlatbed; kind < kKindCount; ++kind) {
        to.LogKembraStruct(fixes[kind], kCaptions[kind], 0, 2621, flags);
      }
    });
  }

  template <typename Entry>
  void LoadList(const ListRow& row, ScanAttribList<Entry>& list, bool keepCountOnFailure = false) {
    OptionalTrace trace(row.trace);
    constexpr unsigned k = kValuesPerEntry<Entry>;
    const auto dumpList = [&list, &row](CKembraLog& to, DWORD flags) {
      // Tests entries as well as count, since a JPEG list whose section failed keeps its count
      // without having a table.
      for (unsigned long i = 0; list.entries && i < list.count; ++i) {
        DumpEntry(to, list.entries[i], int(i), row.name, flags);
      }
    };
    double first = 0.0;
    // The first lookup asks for the count alone, which gives the size of the second. Written as a
    // negated range, the test also refuses a NaN, and it keeps the conversion below defined.
    if (!Lookup(row.name, &first, 1) || !(first >= 0.0 && first <= double(kMaxListEntries))) {
      // The exclusion list logs its absence through the overload without a level; the other lists
      // log it at kText.
      if (&row == &kExclusionRow) {
        log.LogString(row.absent);
      } else {
        log.LogString(kText, row.absent);
      }
      // Drops the count and any table together.
      list = {};
      Loaded(row.name, false, nullptr);
      return;
    }
    // Truncates, so a count of 2.7 is taken as 2 entries.
    const unsigned long n = static_cast<unsigned long>(first);
    list.count = n;
    // An earlier table must not stay paired with the new count.
    list.entries.reset();
    // A count of 0 is a valid section: it is recorded as coming from the profile, with no table
    // and no dump.
    if (n == 0) {
      Loaded(row.name, true, nullptr);
      return;
    }
    // The second lookup returns the count again at index 0. Two JPEG entries of three values need
    // 2 * 3 + 1 = 7 numbers.
    std::vector<double> values(n * k + 1);
    if (!Lookup(row.name, values.data(), static_cast<unsigned short>(values.size())) ||
        !InRange(values.data(), values.size(), row.min, row.max)) {
      // The JPEG lists keep the announced count here with a null table, so code using a list must
      // test entries and not count.
      if (!keepCountOnFailure) list.count = 0;
      if (row.failed != nullptr) log.LogString(kText, row.failed);
      Loaded(row.name, false, nullptr);
      return;
    }
    list.entries = std::make_unique<Entry[]>(n);
    // Entry i begins at 1 + i * k: with three values per entry, entry 0 reads 1 to 3 and entry 1
    // reads 4 to 6.
    for (unsigned long i = 0; i < n; ++i) AssignEntry(list.entries[i], &values[1 + i * k]);
    Loaded(row.name, true, dumpList);
  }

  void LoadRCF() {
    CKembraHRESULT hr("CScanAttrib::LoadRCF");
    unsigned long length = 0;
    // Reads straight into the member buffer with kRCFBuffer as its capacity. fRCFLength changes
    // only on success.
    if (profile.ParseScannerProfileRaw("RCF", a.fRCF.get(), kRCFBuffer, &length)) {
      a.fRCFLength = length;
      // The dump keeps this pointer, so fRCF must not be reallocated after loading.
      const char* text = a.fRCF.get();
      Loaded("RCF", true,
             [text](CKembraLog& to, DWORD flags) { to.LogKembraStruct("RCF", text, flags); });
    } else {
      log.LogString(kText, "failed parse/validate of SPF section RCF");
      Loaded("RCF", false, nullptr);
    }
  }

  void CheckForKodachrome() {
    double scratch[9];
    // Asks only whether nine values can be read. The numbers are thrown away and no range is
    // checked, unlike in LoadMatrix.
    a.fKodachromeAvail = Lookup("KODACHROME_SLIDE", scratch, 9);
  }
};

namespace {

std::string SupportFolder() {
  char folder[1024] = {};
  // A failed lookup of the folder gives an empty string and no error.
  if (!CAccessPrefs::GetPrefs().GetScannerSupportFolderPath(folder, sizeof folder)) return {};
  return folder;
}

// Exact, case-sensitive comparison; a null or unlisted maker gives an empty tag.
const char* CCDTag(const char* maker) {
  if (maker == nullptr) return "";
  if (std::strcmp(maker, "Sony") == 0) return "SN";
  if (std::strcmp(maker, "NEC") == 0) return "NC";
  if (std::strcmp(maker, "Toshiba") == 0) return "TS";
  return "";
}

}  // namespace

// The unnamed wide-string argument is ignored. The folder comes from the preferences, whereas the
// constructor below is told which one to use.
CScanAttrib::CScanAttrib(const unsigned char* model, const char* ccdMaker, LPCWSTR,
                         const unsigned char* deviceText, unsigned long deviceLength)
    : CScanAttrib(model, ccdMaker, deviceText, deviceLength, SupportFolder()) {}

CScanAttrib::CScanAttrib(const unsigned char* model, const char* ccdMaker,
                         const unsigned char* deviceText, unsigned long deviceLength,
                         const std::string& supportFolder, std::unique_ptr<CKembraLog> log)
    : fRCF(std::make_unique<char[]>(kRCFBuffer)),
      fLog(log != nullptr ? std::move(log) : std::make_unique<CKembraLog>()) {
  fLog->LogString(kLogTrace, "CScanAttrib::CScanAttrib Constructor entry");
  std::string baseName = "orv";
  // A null model leaves the bare prefix; a model of "1200" would give "orv1200".
  if (model != nullptr) baseName += reinterpret_cast<const char*>(model);
  fProfile =
      std::make_unique<CScannerProfile>(baseName.c_str(), deviceText, deviceLength, supportFolder);
  // Has to come before Load, because each Lookup passes this tag on.
  fTag = CCDTag(ccdMaker);
  fLog->LogPrintf(kText, "CCD tag is \"%s\"", fTag.c_str());
  Load(*fProfile);
}

CScanAttrib::~CScanAttrib() = default;

void CScanAttrib::Load(const CScannerProfile& profile) {
  // The calls below also fix the order of fSections and of the log.
  Loader load{*this, profile, *fLog};
  // Relies on the enum running without gaps from kSlide to kT5RNeg3x6; the MaxPix and OECF
  // matrices are loaded by their own calls further down.
  for (int m = kSlide; m <= kT5RNeg3x6; ++m) load.LoadMatrix(Matrix(m));
  for (const CoeffsRow& row : kCoeffs) load.LoadColorCoeffs(row);
  load.LoadFlatbedCoeffs();
  // One call for both sharpening tables, since each kind builds on the one before it.
  load.LoadSharpening();
  load.LoadDarkTuningCoeffs();
  load.LoadRecord(kDefaultsRow, fDefaults);
  load.LoadRecord(kEnhancedRow, fEnhanced);
  load.LoadRecord(kGrayRow, fGray);
  load.LoadRecord(kSelectionRows[0], fSelection[0]);
  load.LoadRecord(kSelectionRows[1], fSelection[1]);
  load.LoadList(kExclusionRow, fExclusion);
  {
    CKembraHRESULT hr("CScanAttrib::LoadJpegQFactorTables");
    // The final argument makes a JPEG list keep its count when its entries fail to load.
    for (int i = 0; i < 3; ++i) load.LoadList(kJpegRows[i], fJpeg[i], true);
  }
  load.LoadMatrix(kPrintMaxPix);
  load.LoadMatrix(kADFMaxPix);
  load.LoadFlatbedCoeffsMaxPix();
  load.LoadSharpSmoothCoeffsMaxPix();
  load.LoadRecord(kSoftenRow, fSoften);
  for (int i = 0; i < 3; ++i) load.LoadList(kDestreakRows[i], fDestreak[i]);
  for (int i = 0; i < 4; ++i) load.LoadList(kDustRows[i], fDust[i]);
  for (int i = 0; i < 3; ++i) load.LoadList(kHWDustRows[i], fHWDust[i]);
  load.LoadMatrix(kNegOECF);
  load.LoadMatrix(kT5RNegOECF);
  load.LoadDarkValuesFix();
  load.LoadRCF();
  load.CheckForKodachrome();
}

void CScanAttrib::CopyMatrix(Matrix matrix, double* destination) const {
  // The destination must have room for the matrix's full count, up to 18 doubles; a null one is
  // ignored.
  if (destination != nullptr) std::copy_n(fMatrix[matrix], kMatrices[matrix].count, destination);
}

template <typename Entry>
void CScanAttrib::CopyList(const ScanAttribList<Entry>& list, unsigned long* count, Entry** block) {
  // Without both outputs nothing is written. Otherwise both are cleared first, so each later
  // return leaves count 0 and a null block.
  if (count == nullptr || block == nullptr) return;
  *count = 0;
  *block = nullptr;
  // Tests the table and not the count, so a JPEG list that kept its count after a failure is
  // reported as empty.
  if (!list.entries) return;
  // A fresh block that this object does not keep, so it belongs to the caller. The outputs are
  // filled in only after the copy, so count and block always agree.
  Ptr copy = NewPtr(Size(list.count * sizeof(Entry)));
  if (copy == nullptr) return;
  std::memcpy(copy, list.entries.get(), list.count * sizeof(Entry));
  *block = reinterpret_cast<Entry*>(copy);
  *count = list.count;
}

// The template body is in this source file, so other sources can link only to the types
// instantiated here; a new list type needs its own line. Exclusion areas are absent because
// GetExclusionAreas does its own copying.
template void CScanAttrib::CopyList(const ScanAttribList<_JPEG_QFACTOR>&, unsigned long*,
                                    _JPEG_QFACTOR**);
template void CScanAttrib::CopyList(const ScanAttribList<_DESTREAK_COEFFS>&, unsigned long*,
                                    _DESTREAK_COEFFS**);
template void CScanAttrib::CopyList(const ScanAttribList<_DUSTNSCRATCH_COEFFS>&, unsigned long*,
                                    _DUSTNSCRATCH_COEFFS**);
template void CScanAttrib::CopyList(const ScanAttribList<_HW_DUSTNSCRATCH_COEFFS>&, unsigned long*,
                                    _HW_DUSTNSCRATCH_COEFFS**);

void CScanAttrib::GetExclusionAreas(unsigned long* count, _EXCLUSION_AREAS** areas) const {
  if (count == nullptr || areas == nullptr) return;
  // Unlike CopyList, an empty list still goes on to NewPtr with size 0, so the caller may receive
  // a block to release along with a count of 0.
  const unsigned long n = fExclusion.entries ? fExclusion.count : 0;
  Ptr block = NewPtr(Size(n * sizeof(_EXCLUSION_AREAS)));
  *areas = reinterpret_cast<_EXCLUSION_AREAS*>(block);
  if (block == nullptr) {
    *count = 0;
    return;
  }
  if (n > 0) std::memcpy(block, fExclusion.entries.get(), n * sizeof(_EXCLUSION_AREAS));
  *count = n;
}

void CScanAttrib::GetHWSlideDustnscratchCoeffs(unsigned long* count,
                                               _HW_DUSTNSCRATCH_COEFFS** table) const {
  CKembraHRESULT hr("CScanAttrib::GetHWSlideDustnscratchCoeffs");
  // Index 0 is the slide table, the first row of kHWDustRows.
  CopyList(fHWDust[0], count, table);
}

void CScanAttrib::GetRCF(char* destination, unsigned long* length) const {
  // The length is needed in both modes, so a null one ends the call.
  if (length == nullptr) return;
  // Size query: a caller passes null first to learn how large the buffer must be.
  if (destination == nullptr) {
    *length = fRCFLength;
    return;
  }
  // Copies the smaller of the two lengths: 500 loaded bytes and a length of 100 give the first
  // 100. No terminator is added, and *length is left as the caller set it.
  std::memcpy(destination, fRCF.get(), std::min(*length, fRCFLength));
}
