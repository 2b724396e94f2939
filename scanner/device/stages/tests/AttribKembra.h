/*
 * Feeds a test known driver answers and counts the requests for most of them. The constructor
 * fills the records and matrices from one rising seed, and a getter copies its member out at the
 * moment of the call, so a test may change the public members at any time before the collaborator
 * asks. Three macros generate the repetitive getters, with Give and List doing the shared copying
 * and counting. Lists start empty and results start at 0, so a test sets up only what it wants to
 * differ.
 */
#pragma once
// A driver for the attribute collaborator's tests: every record getter
// answers its own record, and every value of every record differs from
// every other (doubles are exact in 16.16, flags alternate between
// records), so an answer names the getter and field it came from. Lists
// come from NewPtr as the driver's do; calls are counted by name.

#include "platform/carbon/MacMemory.h"
#include "scanner/device/kembra/CKembra.h"

#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace orv_stages_test {

// The collaborator keeps a plain pointer to its driver and reads records lazily, so an instance
// has to live as long as the collaborator may still ask for a value.
class AttribKembra : public CKembra {
 public:
  AttribKembra() {
    // Each record takes the next seed: the colour records get 1 to 10, the sharpening ones 11 to
    // 17, the dark values 18 to 20. Inserting a record shifts all later seeds and flips their odd
    // or even flags, so expectations are better taken from the members than written as numbers.
    int seed = 1;
    for (_COLOR_COEFFS_FIX* c : {&neg2, &t5rNeg, &slide2, &t5rSlide, &kchrome2, &t5rKchrome,
                                 &flatbed2, &flatbedMaxPix2, &t5rFlatbed, &adf2}) {
      Color(*c, seed++);
    }
    for (_SHARP_SMOOTH_COEFFS* s : {&sharp, &sharpMaxPix, &slideSharp, &negSharp})
      Sharp(*s, seed++);
    for (_SHARP_SMOOTH_COEFFS_2* s : {&sharp2, &slideSharp2, &negSharp2}) Sharp2(*s, seed++);
    for (_DARK_VALUES_FIX* v : {&printDark, &slideDark, &negDark}) Dark(*v, seed++);
    Tuning(tuning, seed++);
    Defaults(defaults, seed++);
    Enhanced(enhanced, seed++);
    // The seed is used several times in this one expression, so it is stepped on its own line
    // afterwards. Here it is 24, which gives 24.125 up to 24.75.
    gray = {1, {seed + 0.125, seed + 0.25, seed + 0.375}, seed + 0.5, seed + 0.625, seed + 0.75};
    ++seed;
    soften = {1, seed * 100 + 1, seed * 100 + 2, seed * 100 + 3, seed * 100 + 4, seed * 100 + 5};
    ++seed;
    for (const char* m : {"getPrintMatrix",
                          "getPrintMatrixMaxPix",
                          "getT5RPrintMatrix",
                          "getADFMatrix",
                          "getADFMatrixMaxPix",
                          "getSlideMatrix",
                          "getT5RSlideMatrix",
                          "getKchromeSlideMatrix",
                          "getT5RKchromeSlideMatrix",
                          "getNeg3x3Matrix",
                          "getT5RNeg3x3Matrix",
                          "getPrintLogMatrix",
                          "getT5RPrintLogMatrix",
                          "getSlideLogMatrix",
                          "getT5RSlideLogMatrix",
                          "getKchromeSlideLogMatrix",
                          "getT5RKchromeSlideLogMatrix",
                          "getNeg6x3Matrix",
                          "getT5RNeg3x6Matrix",
                          "getNegOECFCoeffs",
                          "getT5RNegOECFCoeffs"}) {
      // The key is the getter's own name, and ORV_MATRIX looks it up by the same spelling. A
      // matrix getter added below needs its name in this list too, otherwise the lookup creates an
      // empty vector and the copy reads past it.
      std::vector<double>& v = matrices[m];
      // Eighteen values suit the largest matrix; the getters for 6 or 9 copy only the front. The
      // steps of 1/32 end at 17/32, so a matrix never reaches the whole number where the next one
      // starts.
      for (int i = 0; i < 18; ++i) v.push_back(seed + i / 32.0);
      ++seed;
    }
  }

  // The constructor has already filled the records, so there is nothing to load and the call just
  // reports success.
  Result loadScanAttrib() override { return 0; }

  // Records.
#define ORV_RECORD(name, T, record) \
  Result name(T* out) override { return Give(#name, out, record); }
  // The getter's name also becomes its key in `calls`, so a request for the ordinary record and
  // one for its T5R or MaxPix variant are counted apart.
  ORV_RECORD(getNegCoeffs2, _COLOR_COEFFS_FIX, neg2)
  ORV_RECORD(getT5RNegCoeffs, _COLOR_COEFFS_FIX, t5rNeg)
  ORV_RECORD(getSlideCoeffs2, _COLOR_COEFFS_FIX, slide2)
  ORV_RECORD(getT5RSlideCoeffs, _COLOR_COEFFS_FIX, t5rSlide)
  ORV_RECORD(getKchromeSlideCoeffs2, _COLOR_COEFFS_FIX, kchrome2)
  ORV_RECORD(getT5RKchromeSlideCoeffs, _COLOR_COEFFS_FIX, t5rKchrome)
  ORV_RECORD(getFlatbedCoeffs2, _COLOR_COEFFS_FIX, flatbed2)
  ORV_RECORD(getFlatbedCoeffsMaxPix2, _COLOR_COEFFS_FIX, flatbedMaxPix2)
  ORV_RECORD(getT5RFlatbedCoeffs, _COLOR_COEFFS_FIX, t5rFlatbed)
  ORV_RECORD(getADFCoeffs2, _COLOR_COEFFS_FIX, adf2)
  ORV_RECORD(getSharpSmoothCoeffs, _SHARP_SMOOTH_COEFFS, sharp)
  ORV_RECORD(getSharpSmoothCoeffsMaxPix, _SHARP_SMOOTH_COEFFS, sharpMaxPix)
  ORV_RECORD(getSlideSharpSmoothCoeffs, _SHARP_SMOOTH_COEFFS, slideSharp)
  ORV_RECORD(getNegSharpSmoothCoeffs, _SHARP_SMOOTH_COEFFS, negSharp)
  ORV_RECORD(getSharpSmoothCoeffs2, _SHARP_SMOOTH_COEFFS_2, sharp2)
  ORV_RECORD(getSlideSharpSmoothCoeffs2, _SHARP_SMOOTH_COEFFS_2, slideSharp2)
  ORV_RECORD(getNegSharpSmoothCoeffs2, _SHARP_SMOOTH_COEFFS_2, negSharp2)
  ORV_RECORD(getPrintDarkValuesFix, _DARK_VALUES_FIX, printDark)
  ORV_RECORD(getSlideDarkValuesFix, _DARK_VALUES_FIX, slideDark)
  ORV_RECORD(getNegDarkValuesFix, _DARK_VALUES_FIX, negDark)
  ORV_RECORD(getDarkTuningCoeffs2, _DARK_TUNING_COEFFS_2, tuning)
  ORV_RECORD(getDefaults, _DEFAULTS, defaults)
  ORV_RECORD(getEnhancedDefaults, _ENHANCED_DEFAULTS, enhanced)
  ORV_RECORD(getGrayMatrixCoeffs, _GRAY_MATRIX_COEFFS, gray)
  ORV_RECORD(getSoftenCenterCoeffs, _SOFTEN_CENTER_COEFFS, soften)
#undef ORV_RECORD

  // Matrices.
#define ORV_MATRIX(name, n)                                     \
  Result name(double* m) override {                             \
    ++calls[#name];                                             \
    std::memcpy(m, matrices[#name].data(), n * sizeof(double)); \
    return 0;                                                   \
  }
  ORV_MATRIX(getPrintMatrix, 9)
  ORV_MATRIX(getPrintMatrixMaxPix, 9)
  ORV_MATRIX(getT5RPrintMatrix, 9)
  ORV_MATRIX(getADFMatrix, 9)
  ORV_MATRIX(getADFMatrixMaxPix, 9)
  ORV_MATRIX(getSlideMatrix, 9)
  ORV_MATRIX(getT5RSlideMatrix, 9)
  ORV_MATRIX(getKchromeSlideMatrix, 9)
  ORV_MATRIX(getT5RKchromeSlideMatrix, 9)
  ORV_MATRIX(getNeg3x3Matrix, 9)
  ORV_MATRIX(getT5RNeg3x3Matrix, 9)
  ORV_MATRIX(getPrintLogMatrix, 6)
  ORV_MATRIX(getT5RPrintLogMatrix, 6)
  ORV_MATRIX(getSlideLogMatrix, 6)
  ORV_MATRIX(getT5RSlideLogMatrix, 6)
  ORV_MATRIX(getKchromeSlideLogMatrix, 6)
  ORV_MATRIX(getT5RKchromeSlideLogMatrix, 6)
  ORV_MATRIX(getNeg6x3Matrix, 18)
  ORV_MATRIX(getT5RNeg3x6Matrix, 18)
  ORV_MATRIX(getNegOECFCoeffs, 6)
  ORV_MATRIX(getT5RNegOECFCoeffs, 6)
#undef ORV_MATRIX

  // Lists (none unless given).
#define ORV_LIST(name, kind, T, items) \
  Result name(unsigned long* n, T** l) override { return List(kind, items, n, l); }
  ORV_LIST(getFlatbedDestreakCoeffs, "destreak", _DESTREAK_COEFFS, flatbedDestreak)
  ORV_LIST(getSlideDestreakCoeffs, "destreak", _DESTREAK_COEFFS, slideDestreak)
  ORV_LIST(getNegDestreakCoeffs, "destreak", _DESTREAK_COEFFS, negDestreak)
  ORV_LIST(getFlatbedDustnscratchCoeffs, "dust", _DUSTNSCRATCH_COEFFS, flatbedDust)
  ORV_LIST(getSlideDustnscratchCoeffs, "dust", _DUSTNSCRATCH_COEFFS, slideDust)
  ORV_LIST(getNegDustnscratchCoeffs, "dust", _DUSTNSCRATCH_COEFFS, negDust)
  ORV_LIST(getLargeFormatDustnscratchCoeffs, "dust", _DUSTNSCRATCH_COEFFS, largeDust)
  ORV_LIST(getHWSlideDustnscratchCoeffs, "hwdust", _HW_DUSTNSCRATCH_COEFFS, slideHWDust)
  ORV_LIST(getHWNegDustnscratchCoeffs, "hwdust", _HW_DUSTNSCRATCH_COEFFS, negHWDust)
  ORV_LIST(getHWLargeFormatDustnscratchCoeffs, "hwdust", _HW_DUSTNSCRATCH_COEFFS, largeHWDust)
  ORV_LIST(getExclusionAreas, "exclusion", _EXCLUSION_AREAS, exclusion)
#undef ORV_LIST

  // The rest.
  Result getSpecialMaxPixProcessing(std::uint8_t* flag) override {
    *flag = specialMaxPix;
    return 0;
  }
  // The flag is written even when the result is set to a failure, so a test can tell whether the
  // caller looks at the result or only at the flag.
  Result HWMatrixAvail(std::uint8_t* available) override {
    *available = hwMatrix;
    return hwMatrixResult;
  }
  Result getKodachromeAvail(std::uint8_t* available) override {
    *available = 1;
    return kodachromeResult;
  }
  // Only the last template index asked for is kept. The answer is 3 rather than 1, so a value
  // passed on unchanged differs from one reduced to true or false.
  Result getXPAMirror(std::uint16_t templateIndex, std::uint8_t* mirror) override {
    mirrorTemplate = templateIndex;
    *mirror = 3;
    return 0;
  }
  // Both selection getters share selectionResult but count separately. The area is filled in even
  // on failure.
  Result getSlideDefaultSelection(_SELECTION_AREA* a) override {
    ++calls["getSlideDefaultSelection"];
    *a = slideSelection;
    return selectionResult;
  }
  Result getNegDefaultSelection(_SELECTION_AREA* a) override {
    ++calls["getNegDefaultSelection"];
    *a = negSelection;
    return selectionResult;
  }
  Result getFirmwareVersion(wchar_t* version, std::uint32_t capacity) override {
    // At most capacity - 1 characters are written, so capacity must be at least 1. A shorter
    // version is padded with nulls, but one that fills the space gets no terminator here: the
    // caller's buffer has to start zeroed, as the collaborator's fFirmware does.
    std::wcsncpy(version, firmware.c_str(), capacity - 1);
    return 0;
  }
  Result getRCF(char* destination, unsigned long* length) override {
    ++calls["getRCF"];
    // Reading takes two calls: a null destination asks for the length, then a buffer of that
    // length receives the bytes. Both are counted, so one full read adds 2 to the count. A smaller
    // length cuts the copy, for example 4 gives "rcf-", and no terminator is added.
    if (destination == nullptr) {
      *length = rcf.size();
    } else {
      std::memcpy(destination, rcf.data(), std::min<unsigned long>(*length, rcf.size()));
    }
    return 0;
  }

  static void Color(_COLOR_COEFFS_FIX& c, int s) {
    c.initialized = 1;
    double* fields[] = {&c.redOffset,  &c.greenOffset,       &c.blueOffset, &c.redSlope,
                        &c.greenSlope, &c.blueSlope,         &c.redGamma,   &c.greenGamma,
                        &c.blueGamma,  &c.negDensityStepSize};
    // Seed 1 gives 1.0625 for the red offset and 1.625 for the density step. The fractions stay
    // below 1, so records with neighbouring seeds cannot overlap.
    for (int i = 0; i < 10; ++i) *fields[i] = s + (i + 1) / 16.0;
    // Odd seeds give a nonzero flag that is never 1 (seed 1 gives 3, seed 7 gives 15) and even
    // seeds give 0, so a flag copied raw can be told from one normalised to 1.
    c.useFixedAlgorithm = static_cast<std::uint8_t>(s % 2 != 0 ? 2 * s + 1 : 0);
  }
  static void Sharp(_SHARP_SMOOTH_COEFFS& r, int s) {
    // Filled by position, so the values follow the order in which the structure declares its
    // members. Seed 11 gives 1101 to 1107 and a final flag of 1.
    r = {1,           s * 100 + 1, s * 100 + 2,
         s * 100 + 3, s * 100 + 4, s * 100 + 5,
         s * 100 + 6, s * 100 + 7, static_cast<std::uint8_t>(s % 2)};
  }
  static void Sharp2(_SHARP_SMOOTH_COEFFS_2& r, int s) {
    r.initialized = 1;
    r.useBiselSmooth = static_cast<std::uint8_t>(s % 2);
    // The opposite of the smoothing flag, so an answer that mixes up the two shows. Seed 15 gives
    // smooth 1 and sharp 0.
    r.useBiselSharp = static_cast<std::uint8_t>((s + 1) % 2);
    double* fields[] = {
        &r.biselSharpenStrength0, &r.biselSharpenStrength1, &r.biselSharpenStrength2,
        &r.biselSharpenStrength3, &r.biselSharpenStrength4, &r.biselSharpenNoise0,
        &r.biselSharpenNoise1,    &r.biselSharpenNoise2,    &r.biselSharpenNoise3,
        &r.biselSharpenNoise4,    &r.biselSmoothNoise,      &r.biselSmoothSmooth,
        &r.biselSharpSmooth,      &r.biselSharpClip};
    for (int i = 0; i < 14; ++i) *fields[i] = s + (i + 1) / 16.0;
    r.biselSkipBWSharpening = static_cast<std::uint8_t>((s + 1) % 2);
  }
  static void Dark(_DARK_VALUES_FIX& v, int s) {
    v = {1, s + 0.125, s + 0.25, s + 0.375, s + 0.5, s * 100 + 9, static_cast<std::uint8_t>(s % 2)};
  }
  static void Tuning(_DARK_TUNING_COEFFS_2& t, int s) {
    t.initialized = 1;
    std::int32_t* fields[] = {&t.printLinearizeBreakPoint, &t.printLinearizeSmoothingRange,
                              &t.printMatrixBreakPoint,    &t.printMatrixSmoothingRange,
                              &t.slideLinearizeBreakPoint, &t.slideLinearizeSmoothingRange,
                              &t.slideMatrixBreakPoint,    &t.slideMatrixSmoothingRange,
                              &t.adfLinearizeBreakPoint,   &t.adfLinearizeSmoothingRange,
                              &t.adfMatrixBreakPoint,      &t.adfMatrixSmoothingRange};
    // Seed 21 gives 2101 to 2112 in the order of the pointers above, so the last two digits tell
    // which field was answered.
    for (int i = 0; i < 12; ++i) *fields[i] = s * 100 + i + 1;
    t.maxFlatbedExposureSlope = s + 13;
  }
  static void Defaults(_DEFAULTS& d, int s) {
    d = {1,           s * 100 + 1, s * 100 + 2, 5, 6,           s * 100 + 3,
         s * 100 + 4, s * 100 + 5, 7,           8, s * 100 + 6, s * 100 + 7};
  }
  static void Enhanced(_ENHANCED_DEFAULTS& e, int s) {
    e = {1, 9, 150, 75, 225, s * 100 + 1, s + 0.5, s + 0.75};
  }

  // Records, matrices, selections and the RCF are counted by getter name, lists by kind. The
  // availability, max-pixel, mirror and firmware getters are not counted. Looking up a misspelt
  // key quietly yields 0.
  std::map<std::string, int> calls;
  _COLOR_COEFFS_FIX neg2{}, t5rNeg{}, slide2{}, t5rSlide{}, kchrome2{}, t5rKchrome{}, flatbed2{},
      flatbedMaxPix2{}, t5rFlatbed{}, adf2{};
  _SHARP_SMOOTH_COEFFS sharp{}, sharpMaxPix{}, slideSharp{}, negSharp{};
  _SHARP_SMOOTH_COEFFS_2 sharp2{}, slideSharp2{}, negSharp2{};
  _DARK_VALUES_FIX printDark{}, slideDark{}, negDark{};
  _DARK_TUNING_COEFFS_2 tuning{};
  _DEFAULTS defaults{};
  _ENHANCED_DEFAULTS enhanced{};
  _GRAY_MATRIX_COEFFS gray{};
  _SOFTEN_CENTER_COEFFS soften{};
  std::map<std::string, std::vector<double>> matrices;
  std::vector<_DESTREAK_COEFFS> flatbedDestreak, slideDestreak, negDestreak;
  std::vector<_DUSTNSCRATCH_COEFFS> flatbedDust, slideDust, negDust, largeDust;
  std::vector<_HW_DUSTNSCRATCH_COEFFS> slideHWDust, negHWDust, largeHWDust;
  std::vector<_EXCLUSION_AREAS> exclusion;
  // Max-pixel variants need this flag nonzero as well as a deep pixel setting. The collaborator
  // reads it in initAttrib, so it should be set before that call.
  std::uint8_t specialMaxPix = 0;
  std::uint8_t hwMatrix = 1;
  Result hwMatrixResult = 0;
  Result kodachromeResult = 0;
  std::uint16_t mirrorTemplate = 0;
  _SELECTION_AREA slideSelection{10, 20, 30, 40}, negSelection{50, 60, 70, 80};
  Result selectionResult = 0;
  std::wstring firmware = L"1.07";
  std::string rcf = "rcf-block";

 private:
  template <class T>
  Result Give(const char* name, T* out, const T& record) {
    ++calls[name];
    *out = record;
    return 0;
  }
  template <class T>
  Result List(const char* name, const std::vector<T>& items, unsigned long* n, T** l) {
    // The name here is a kind such as "dust", shared by the flatbed, slide, negative and large
    // format getters, so the count is the total over them.
    ++calls[name];
    *n = items.size();
    *l = nullptr;
    // An empty list is a successful answer with count 0 and a null pointer, distinct from the
    // collaborator's own -1 for a list not yet read.
    if (items.empty()) return 0;
    *l = reinterpret_cast<T*>(NewPtr(static_cast<Size>(items.size() * sizeof(T))));
    // The bytes go into a fresh block on each call and no pointer to it is kept here, so releasing
    // it falls to the receiver. The raw copy requires T to be a plain structure.
    std::memcpy(*l, items.data(), items.size() * sizeof(T));
    return 0;
  }
};

}  // namespace orv_stages_test
