// Any text as a device's profile (a packed profile is decoded first), loaded
// as a model's scan attributes; then every getter and the configuration
// block are asked, and each answer stays within what was loaded.
#include "platform/carbon/MacMemory.h"
#include "scanner/device/profile/Huff.h"
#include "scanner/device/profile/ScanAttrib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Works for getters of one shape: Entry is deduced from the member pointer, so a new table of this
// kind needs only one more call below. The getter hands over a block that this function must
// release.
template <typename Entry>
void List(const CScanAttrib& a, void (CScanAttrib::*getter)(unsigned long*, Entry**) const) {
  unsigned long count = 0;
  Entry* block = nullptr;
  (a.*getter)(&count, &block);
  // The count is tested before the copy, so a wild value aborts here instead of driving a huge
  // read. An empty table may come with a null block: 0 entries passes, 1 entry without a block
  // aborts.
  if (count > 1000 || (count > 0 && block == nullptr)) std::abort();
  // Every entry copied: ASan sees a block shorter than its count.
  const std::vector<Entry> entries(block, block + count);
  if (entries.size() != count) std::abort();
  DisposePtr(reinterpret_cast<Ptr>(block));
}

// The array is not initialised between getters, so the range check counts on each getter writing
// all kMaxMatrix elements, including those its own matrix does not use.
void Matrices(const CScanAttrib& a) {
  using Getter = void (CScanAttrib::*)(double*) const;
  static const Getter kGetters[] = {&CScanAttrib::GetSlideMatrix,
                                    &CScanAttrib::GetSlideLogMatrix,
                                    &CScanAttrib::GetPrintMatrix,
                                    &CScanAttrib::GetADFMatrix,
                                    &CScanAttrib::GetNeg3x3Matrix,
                                    &CScanAttrib::GetNeg6x3Matrix,
                                    &CScanAttrib::GetPrintMatrixMaxPix,
                                    &CScanAttrib::GetADFMatrixMaxPix,
                                    &CScanAttrib::GetPrintLogMatrix,
                                    &CScanAttrib::GetKchromeSlideMatrix,
                                    &CScanAttrib::GetKchromeSlideLogMatrix,
                                    &CScanAttrib::GetT5RSlideMatrix,
                                    &CScanAttrib::GetT5RSlideLogMatrix,
                                    &CScanAttrib::GetT5RKchromeSlideMatrix,
                                    &CScanAttrib::GetT5RKchromeSlideLogMatrix,
                                    &CScanAttrib::GetT5RPrintMatrix,
                                    &CScanAttrib::GetT5RPrintLogMatrix,
                                    &CScanAttrib::GetT5RNeg3x3Matrix,
                                    &CScanAttrib::GetT5RNeg3x6Matrix,
                                    &CScanAttrib::GetNegOECFCoeffs,
                                    &CScanAttrib::GetT5RNegOECFCoeffs};
  for (Getter getter : kGetters) {
    double m[CScanAttrib::kMaxMatrix];
    (a.*getter)(m);
    for (double v : m) {
      // Written as a negated range so that NaN aborts too: its comparisons are false, whereas a
      // test for v < -5.0 or v > 5.0 would let it through. Exactly 5.0 passes, 5.1 aborts.
      if (!(v >= -5.0 && v <= 5.0)) std::abort();
    }
  }
}

}  // namespace

// libFuzzer calls this once, before the first input, so the variable is in place before any
// profile is loaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No log settings of the user's: nothing is logged.
  char folder[] = "/tmp/spf-text-fuzzer-XXXXXX";
  // mkdtemp fills in the X's in place, hence the writable array. setenv copies the value, so the
  // array may go out of scope, and the final 1 replaces a value already set.
  if (mkdtemp(folder) != nullptr) setenv("ORV_PREFS_ROOT", folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Inputs shorter than the five marker bytes compare unequal and are taken as plain text. The
  // decoder gets the whole input, marker included.
  if (text.compare(0, 5, "!@#$%") == 0) {
    orv::scandevice::MemoryByteSource source(data, size);
    CHuff huff;
    // A packed input that does not decode completely is a normal outcome, so it ends here and its
    // partial text is not loaded.
    if (huff.HuffDecode(source) != CHuff::kDone) return 0;
    text.assign(huff.Text(), huff.GetSize());
  }
  const unsigned char model[] = "Fuzz";
  // The length is passed separately, so zero bytes inside the input do not shorten it. The text is
  // declared before the attributes and so outlives them.
  const CScanAttrib a(model, "", reinterpret_cast<const unsigned char*>(text.c_str()),
                      static_cast<unsigned long>(text.size()), std::string());
  Matrices(a);
  // The structures are reused from getter to getter and their values are not compared; these calls
  // only exercise the getters' own reads and writes.
  _COLOR_COEFFS c;
  _COLOR_COEFFS_FIX f;
  a.GetNegCoeffs(&c), a.GetNegCoeffs2(&f), a.GetSlideCoeffs(&c), a.GetSlideCoeffs2(&f);
  a.GetKchromeSlideCoeffs(&c), a.GetKchromeSlideCoeffs2(&f), a.GetFlatbedCoeffs(&c);
  a.GetFlatbedCoeffs2(&f), a.GetADFCoeffs(&c), a.GetADFCoeffs2(&f), a.GetFlatbedCoeffsMaxPix(&c);
  a.GetFlatbedCoeffsMaxPix2(&f), a.GetT5RSlideCoeffs(&f), a.GetT5RKchromeSlideCoeffs(&f);
  a.GetT5RFlatbedCoeffs(&f), a.GetT5RNegCoeffs(&f);
  _SHARP_SMOOTH_COEFFS s;
  _SHARP_SMOOTH_COEFFS_2 s2;
  a.GetSharpSmoothCoeffs(&s), a.GetSlideSharpSmoothCoeffs(&s), a.GetNegSharpSmoothCoeffs(&s);
  a.GetSharpSmoothCoeffsMaxPix(&s), a.GetSharpSmoothCoeffs2(&s2);
  a.GetSlideSharpSmoothCoeffs2(&s2), a.GetNegSharpSmoothCoeffs2(&s2);
  _DARK_TUNING_COEFFS d;
  _DARK_TUNING_COEFFS_2 d2;
  _DARK_VALUES_FIX x;
  a.GetDarkTuningCoeffs(&d), a.GetDarkTuningCoeffs2(&d2), a.GetPrintDarkValuesFix(&x);
  a.GetSlideDarkValuesFix(&x), a.GetNegDarkValuesFix(&x);
  _DEFAULTS defaults;
  _ENHANCED_DEFAULTS enhanced;
  _GRAY_MATRIX_COEFFS gray;
  _SELECTION_AREA selection;
  _SOFTEN_CENTER_COEFFS soften;
  a.GetDefaults(&defaults), a.GetEnhancedDefaults(&enhanced), a.GetGrayMatrixCoeffs(&gray);
  a.GetSlideDefaultSelection(&selection), a.GetNegDefaultSelection(&selection);
  a.GetSoftenCenterCoeffs(&soften);
  std::uint8_t special = 0;
  a.GetSpecialMaxPixProcessing(&special);
  a.getKodachromeAvail();
  List(a, &CScanAttrib::GetExclusionAreas);
  List(a, &CScanAttrib::GetJpegQFactorTable24Bit);
  List(a, &CScanAttrib::GetJpegQFactorTable8Bit);
  List(a, &CScanAttrib::GetJpegQFactorTable1Bit);
  List(a, &CScanAttrib::GetFlatbedDestreakCoeffs);
  List(a, &CScanAttrib::GetSlideDestreakCoeffs);
  List(a, &CScanAttrib::GetNegDestreakCoeffs);
  List(a, &CScanAttrib::GetFlatbedDustnscratchCoeffs);
  List(a, &CScanAttrib::GetSlideDustnscratchCoeffs);
  List(a, &CScanAttrib::GetNegDustnscratchCoeffs);
  List(a, &CScanAttrib::GetLargeFormatDustnscratchCoeffs);
  List(a, &CScanAttrib::GetHWSlideDustnscratchCoeffs);
  List(a, &CScanAttrib::GetHWNegDustnscratchCoeffs);
  List(a, &CScanAttrib::GetHWLargeFormatDustnscratchCoeffs);
  unsigned long length = 0;
  // A null buffer asks for the length alone; the second call must then report the same length.
  a.GetRCF(nullptr, &length);
  if (length >= CScanAttrib::kRCFBuffer) std::abort();
  // One byte more than the reported length, so a length of 0 still gives the second call a real
  // buffer.
  std::vector<char> rcf(length + 1);
  unsigned long wanted = length;
  a.GetRCF(rcf.data(), &wanted);
  if (wanted != length) std::abort();
  return 0;
}
