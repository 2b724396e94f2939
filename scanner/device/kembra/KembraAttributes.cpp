// The scan attribute getters: each forwards to the same-named getter of
// the model's scanner attributes while the driver is open, and otherwise
// refuses (kNotOpen) without touching the output. One table, one body.
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/profile/ScanAttrib.h"

using namespace kembra_result;

namespace {

// Takes pointers of differing types in one call, so a getter that returns a count and a list can
// have both checked together. An empty argument list would count as all given.
template <typename... Pointer>
bool AllGiven(Pointer*... pointers) {
  // The fold joins the tests with && and stops at the first null: a valid count with a null list
  // gives false.
  return ((pointers != nullptr) && ...);
}

}  // namespace

// getter, CScanAttrib member, parameters, arguments, outputs that must be
// given.
#define ORV_KEMBRA_ATTRIBUTE_GETTERS(X)                                                            \
  X(getExclusionAreas, GetExclusionAreas, (unsigned long* count, _EXCLUSION_AREAS** areas),        \
    (count, areas), (count, areas))                                                                \
  X(getFlatbedCoeffs, GetFlatbedCoeffs, (_COLOR_COEFFS * coeffs), (coeffs), (coeffs))              \
  X(getDarkTuningCoeffs, GetDarkTuningCoeffs, (_DARK_TUNING_COEFFS * coeffs), (coeffs), (coeffs))  \
  X(getDefaults, GetDefaults, (_DEFAULTS * defaults), (defaults), (defaults))                      \
  X(getSharpSmoothCoeffs, GetSharpSmoothCoeffs, (_SHARP_SMOOTH_COEFFS * coeffs), (coeffs),         \
    (coeffs))                                                                                      \
  X(getNeg6x3Matrix, GetNeg6x3Matrix, (double* matrix), (matrix), (matrix))                        \
  X(getNeg3x3Matrix, GetNeg3x3Matrix, (double* matrix), (matrix), (matrix))                        \
  X(getPrintMatrix, GetPrintMatrix, (double* matrix), (matrix), (matrix))                          \
  X(getADFMatrix, GetADFMatrix, (double* matrix), (matrix), (matrix))                              \
  X(getSlideMatrix, GetSlideMatrix, (double* matrix), (matrix), (matrix))                          \
  X(getKchromeSlideCoeffs, GetKchromeSlideCoeffs, (_COLOR_COEFFS * coeffs), (coeffs), (coeffs))    \
  X(getSlideCoeffs, GetSlideCoeffs, (_COLOR_COEFFS * coeffs), (coeffs), (coeffs))                  \
  X(getNegCoeffs, GetNegCoeffs, (_COLOR_COEFFS * coeffs), (coeffs), (coeffs))                      \
  X(getSpecialMaxPixProcessing, GetSpecialMaxPixProcessing, (std::uint8_t * flag), (flag), (flag)) \
  X(getPrintMatrixMaxPix, GetPrintMatrixMaxPix, (double* matrix), (matrix), (matrix))              \
  X(getADFMatrixMaxPix, GetADFMatrixMaxPix, (double* matrix), (matrix), (matrix))                  \
  X(getSharpSmoothCoeffsMaxPix, GetSharpSmoothCoeffsMaxPix, (_SHARP_SMOOTH_COEFFS * coeffs),       \
    (coeffs), (coeffs))                                                                            \
  X(getFlatbedCoeffsMaxPix, GetFlatbedCoeffsMaxPix, (_COLOR_COEFFS * coeffs), (coeffs), (coeffs))  \
  X(getDarkTuningCoeffs2, GetDarkTuningCoeffs2, (_DARK_TUNING_COEFFS_2 * coeffs), (coeffs),        \
    (coeffs))                                                                                      \
  X(getADFCoeffs, GetADFCoeffs, (_COLOR_COEFFS * coeffs), (coeffs), (coeffs))                      \
  X(getGrayMatrixCoeffs, GetGrayMatrixCoeffs, (_GRAY_MATRIX_COEFFS * coeffs), (coeffs), (coeffs))  \
  X(getSlideDefaultSelection, GetSlideDefaultSelection, (_SELECTION_AREA * area), (area), (area))  \
  X(getNegDefaultSelection, GetNegDefaultSelection, (_SELECTION_AREA * area), (area), (area))      \
  X(getSharpSmoothCoeffs2, GetSharpSmoothCoeffs2, (_SHARP_SMOOTH_COEFFS_2 * coeffs), (coeffs),     \
    (coeffs))                                                                                      \
  X(getSlideSharpSmoothCoeffs, GetSlideSharpSmoothCoeffs, (_SHARP_SMOOTH_COEFFS * coeffs),         \
    (coeffs), (coeffs))                                                                            \
  X(getSlideSharpSmoothCoeffs2, GetSlideSharpSmoothCoeffs2, (_SHARP_SMOOTH_COEFFS_2 * coeffs),     \
    (coeffs), (coeffs))                                                                            \
  X(getNegSharpSmoothCoeffs, GetNegSharpSmoothCoeffs, (_SHARP_SMOOTH_COEFFS * coeffs), (coeffs),   \
    (coeffs))                                                                                      \
  X(getNegSharpSmoothCoeffs2, GetNegSharpSmoothCoeffs2, (_SHARP_SMOOTH_COEFFS_2 * coeffs),         \
    (coeffs), (coeffs))                                                                            \
  X(getSoftenCenterCoeffs, GetSoftenCenterCoeffs, (_SOFTEN_CENTER_COEFFS * coeffs), (coeffs),      \
    (coeffs))                                                                                      \
  X(getFlatbedDestreakCoeffs, GetFlatbedDestreakCoeffs,                                            \
    (unsigned long* count, _DESTREAK_COEFFS** list), (count, list), (count, list))                 \
  X(getSlideDestreakCoeffs, GetSlideDestreakCoeffs,                                                \
    (unsigned long* count, _DESTREAK_COEFFS** list), (count, list), (count, list))                 \
  X(getNegDestreakCoeffs, GetNegDestreakCoeffs, (unsigned long* count, _DESTREAK_COEFFS** list),   \
    (count, list), (count, list))                                                                  \
  X(getFlatbedDustnscratchCoeffs, GetFlatbedDustnscratchCoeffs,                                    \
    (unsigned long* count, _DUSTNSCRATCH_COEFFS** list), (count, list), (count, list))             \
  X(getSlideDustnscratchCoeffs, GetSlideDustnscratchCoeffs,                                        \
    (unsigned long* count, _DUSTNSCRATCH_COEFFS** list), (count, list), (count, list))             \
  X(getNegDustnscratchCoeffs, GetNegDustnscratchCoeffs,                                            \
    (unsigned long* count, _DUSTNSCRATCH_COEFFS** list), (count, list), (count, list))             \
  X(getLargeFormatDustnscratchCoeffs, GetLargeFormatDustnscratchCoeffs,                            \
    (unsigned long* count, _DUSTNSCRATCH_COEFFS** list), (count, list), (count, list))             \
  X(getNegCoeffs2, GetNegCoeffs2, (_COLOR_COEFFS_FIX * coeffs), (coeffs), (coeffs))                \
  X(getSlideCoeffs2, GetSlideCoeffs2, (_COLOR_COEFFS_FIX * coeffs), (coeffs), (coeffs))            \
  X(getKchromeSlideCoeffs2, GetKchromeSlideCoeffs2, (_COLOR_COEFFS_FIX * coeffs), (coeffs),        \
    (coeffs))                                                                                      \
  X(getFlatbedCoeffs2, GetFlatbedCoeffs2, (_COLOR_COEFFS_FIX * coeffs), (coeffs), (coeffs))        \
  X(getADFCoeffs2, GetADFCoeffs2, (_COLOR_COEFFS_FIX * coeffs), (coeffs), (coeffs))                \
  X(getFlatbedCoeffsMaxPix2, GetFlatbedCoeffsMaxPix2, (_COLOR_COEFFS_FIX * coeffs), (coeffs),      \
    (coeffs))                                                                                      \
  X(getPrintDarkValuesFix, GetPrintDarkValuesFix, (_DARK_VALUES_FIX * values), (values), (values)) \
  X(getSlideDarkValuesFix, GetSlideDarkValuesFix, (_DARK_VALUES_FIX * values), (values), (values)) \
  X(getNegDarkValuesFix, GetNegDarkValuesFix, (_DARK_VALUES_FIX * values), (values), (values))     \
  X(getPrintLogMatrix, GetPrintLogMatrix, (double* matrix), (matrix), (matrix))                    \
  X(getT5RPrintLogMatrix, GetT5RPrintLogMatrix, (double* matrix), (matrix), (matrix))              \
  X(getSlideLogMatrix, GetSlideLogMatrix, (double* matrix), (matrix), (matrix))                    \
  X(getEnhancedDefaults, GetEnhancedDefaults, (_ENHANCED_DEFAULTS * defaults), (defaults),         \
    (defaults))                                                                                    \
  X(getKchromeSlideMatrix, GetKchromeSlideMatrix, (double* matrix), (matrix), (matrix))            \
  X(getKchromeSlideLogMatrix, GetKchromeSlideLogMatrix, (double* matrix), (matrix), (matrix))      \
  X(getT5RSlideMatrix, GetT5RSlideMatrix, (double* matrix), (matrix), (matrix))                    \
  X(getT5RSlideLogMatrix, GetT5RSlideLogMatrix, (double* matrix), (matrix), (matrix))              \
  X(getT5RKchromeSlideMatrix, GetT5RKchromeSlideMatrix, (double* matrix), (matrix), (matrix))      \
  X(getT5RKchromeSlideLogMatrix, GetT5RKchromeSlideLogMatrix, (double* matrix), (matrix),          \
    (matrix))                                                                                      \
  X(getT5RPrintMatrix, GetT5RPrintMatrix, (double* matrix), (matrix), (matrix))                    \
  X(getT5RNeg3x3Matrix, GetT5RNeg3x3Matrix, (double* matrix), (matrix), (matrix))                  \
  X(getT5RNeg3x6Matrix, GetT5RNeg3x6Matrix, (double* matrix), (matrix), (matrix))                  \
  X(getT5RNegCoeffs, GetT5RNegCoeffs, (_COLOR_COEFFS_FIX * coeffs), (coeffs), (coeffs))            \
  X(getT5RSlideCoeffs, GetT5RSlideCoeffs, (_COLOR_COEFFS_FIX * coeffs), (coeffs), (coeffs))        \
  X(getT5RKchromeSlideCoeffs, GetT5RKchromeSlideCoeffs, (_COLOR_COEFFS_FIX * coeffs), (coeffs),    \
    (coeffs))                                                                                      \
  X(getT5RFlatbedCoeffs, GetT5RFlatbedCoeffs, (_COLOR_COEFFS_FIX * coeffs), (coeffs), (coeffs))    \
  X(getHWSlideDustnscratchCoeffs, GetHWSlideDustnscratchCoeffs,                                    \
    (unsigned long* count, _HW_DUSTNSCRATCH_COEFFS** list), (count, list), (count, list))          \
  X(getHWNegDustnscratchCoeffs, GetHWNegDustnscratchCoeffs,                                        \
    (unsigned long* count, _HW_DUSTNSCRATCH_COEFFS** list), (count, list), (count, list))          \
  X(getHWLargeFormatDustnscratchCoeffs, GetHWLargeFormatDustnscratchCoeffs,                        \
    (unsigned long* count, _HW_DUSTNSCRATCH_COEFFS** list), (count, list), (count, list))          \
  X(getRCF, GetRCF, (char* destination, unsigned long* length), (destination, length), (length))   \
  X(getNegOECFCoeffs, GetNegOECFCoeffs, (double* coeffs), (coeffs), (coeffs))                      \
  X(getT5RNegOECFCoeffs, GetT5RNegOECFCoeffs, (double* coeffs), (coeffs), (coeffs))

// Turns one table row into a complete CKembra method. The parenthesised columns are pasted as they
// stand, so (count, areas) becomes the argument list of both AllGiven and the CScanAttrib call,
// and the parentheses keep its commas from splitting the row. The open test comes before the null
// test, so a closed driver answers kNotOpen even for null outputs. On the last path hr keeps the
// value its constructor gave it, as nothing the member returns is looked at.
#define ORV_KEMBRA_ATTRIBUTE_GETTER(getter, member, parameters, arguments, outputs) \
  IKembra::Result CKembra::getter parameters {                                      \
    CKembraHRESULT hr("CKembra::" #getter, &fError);                                \
    if (!IsOpen() || !fScanAttrib) {                                                \
      hr = kNotOpen;                                                                \
    } else if (!AllGiven outputs) {                                                 \
      hr = kNullPointer;                                                            \
    } else {                                                                        \
      fScanAttrib->member arguments;                                                \
    }                                                                               \
    return hr;                                                                      \
  }

// Passing the generator in as X defines one method per row; no semicolon follows because each
// expansion ends with its closing brace. The getExclusionAreas row, for example, becomes
// CKembra::getExclusionAreas(count, areas), which calls fScanAttrib->GetExclusionAreas(count,
// areas). A new getter needs a row here, a matching declaration in CKembra and the CScanAttrib
// member. The last column may name fewer outputs than the method has: getRCF lists only length, so
// a null destination passes through to the member. A line comment inside the table would swallow
// the rows after it, since the backslashes join the lines first.
ORV_KEMBRA_ATTRIBUTE_GETTERS(ORV_KEMBRA_ATTRIBUTE_GETTER)

#undef ORV_KEMBRA_ATTRIBUTE_GETTER
#undef ORV_KEMBRA_ATTRIBUTE_GETTERS

// Asked once the attributes exist; no trace.
IKembra::Result CKembra::getKodachromeAvail(std::uint8_t* available) {
  // The null test comes first here, the reverse of the table's getters, so a null output gives
  // kNullPointer whether or not attributes are loaded.
  if (available == nullptr) return kNullPointer;
  // Asks only for the attributes and not for IsOpen. OpenDriver loads them before it marks the
  // driver open, so this can answer in between, and it still answers after closeDriver, which
  // leaves fScanAttrib in place.
  if (!fScanAttrib) return kNotOpen;
  *available = fScanAttrib->getKodachromeAvail() ? 1 : 0;
  // Returns a plain 0 without building a CKembraHRESULT, so this method does not hand fError to
  // one as the table's getters do.
  return 0;
}
