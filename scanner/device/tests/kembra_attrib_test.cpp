// The scan attribute getters of the driver object: before opening each
// refuses and leaves its output as it was; once open it answers what the
// same-named getter of the model's attributes gives; after closing it
// refuses again although the attributes are still there.
#include <gtest/gtest.h>

#include "platform/carbon/MacMemory.h"
#include "scanner/device/tests/TestKembra.h"

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace orv_scandevice_test;

using Bytes = std::array<unsigned char, 512>;
// The fill byte for output buffers. It is 165, above the 68 marks the getters can write, so a mark
// is never mistaken for an untouched byte.
constexpr unsigned char kUntouched = 0xA5;

// One row of the comparison: the same answer fetched through the driver and straight from the
// attributes, both laid out in a Bytes buffer so that a single loop can compare records, matrices
// and lists.
struct Getter {
  const char* name;
  // Calls the driver's getter into `out`; the bytes it may write.
  std::function<IKembra::Result(CKembraTestModel&, Bytes& out)> driver;
  // What the attributes' own getter gives, in the same form.
  std::function<void(const CScanAttrib&, Bytes& out)> attributes;
  // How many leading bytes the open driver's answer is compared over. The refusal check ignores it
  // and looks at the whole buffer.
  std::size_t size;
};

// A list answer as its count and a copy of its entries (the block freed).
template <typename T>
void ListBytes(unsigned long count, T* list, Bytes& out) {
  // The count goes first, so two lists of different length differ even where their entries agree.
  // The entries follow, cut to the room left in the 512 bytes. A null list copies nothing, and the
  // block is released here, so the caller must not use the pointer afterwards.
  std::memcpy(out.data(), &count, sizeof count);
  const std::size_t bytes = std::min<std::size_t>(count * sizeof(T), out.size() - sizeof count);
  if (list != nullptr) std::memcpy(out.data() + sizeof count, list, bytes);
  DisposePtr(reinterpret_cast<Ptr>(list));
}

// Builds a row for a getter that fills one fixed record. The driver and the attributes each write
// straight into the buffer as a T, so T must be the type both getters take and must fit in 512
// bytes. The row's name is the driver getter's own spelling.
#define RECORD(getter, member, T)                                                                      \
  Getter {                                                                                             \
#getter, [](CKembraTestModel& d, Bytes& out) { return d.getter(reinterpret_cast<T*>(out.data())); }, \
        [](const CScanAttrib& a, Bytes& out) { a.member(reinterpret_cast<T*>(out.data())); }, sizeof(T) \
  }
// Builds a row for a getter that fills an array of doubles. It compares 18 of them, 144 bytes,
// whatever shape the getter's name gives, which is enough for a 6 by 3 matrix.
#define MATRIX(getter, member)                                                                              \
  Getter {                                                                                                  \
#getter, [](CKembraTestModel& d, Bytes& out) { return d.getter(reinterpret_cast<double*>(out.data())); }, \
        [](const CScanAttrib& a, Bytes& out) { a.member(reinterpret_cast<double*>(out.data())); }, \
        sizeof(double) * 18 \
  }
// Builds a row for a getter that returns a count and an allocated list. The driver never sees the
// buffer itself, so a refusal is checked through two start values: the count pattern and a list
// pointer aimed at the buffer. If either has changed, out[0] is set to 0, which breaks the
// caller's untouched check. On success the list is copied and freed. The size is the whole buffer,
// so the fill behind the list has to match too.
#define LIST(getter, member, T)                                                             \
  Getter {                                                                                  \
#getter,                                                                                  \
        [](CKembraTestModel& d, Bytes& out) {                                                 \
          unsigned long count = 0xA5A5A5A5;                                                   \
          T* list = reinterpret_cast<T*>(&out);                                               \
          const IKembra::Result result = d.getter(&count, &list);                             \
          if (result == 0) {                                                                  \
            ListBytes(count, list, out);                                                      \
          } else if (count != 0xA5A5A5A5 || list != reinterpret_cast<T*>(&out)) {             \
            out[0] = 0;                                                                       \
          }                                                                                   \
          return result;                                                                      \
        },                                                                                    \
        [](const CScanAttrib& a, Bytes& out) {                                                \
          unsigned long count = 0;                                                            \
          T* list = nullptr;                                                                  \
          a.member(&count, &list);                                                            \
          ListBytes(count, list, out);                                                        \
        },                                                                                    \
        Bytes{}.size() \
  }

// Pairs every driver getter with the attributes' getter it must forward to. Many pairs share a
// record type, so a mix-up would still compile and shows only in the bytes. A new getter needs a
// row here, an override in MarkedAttributes and a higher count in the test.
std::vector<Getter> Getters() {
  return {
      LIST(getExclusionAreas, GetExclusionAreas, _EXCLUSION_AREAS),
      RECORD(getFlatbedCoeffs, GetFlatbedCoeffs, _COLOR_COEFFS),
      RECORD(getDarkTuningCoeffs, GetDarkTuningCoeffs, _DARK_TUNING_COEFFS),
      RECORD(getDefaults, GetDefaults, _DEFAULTS),
      RECORD(getSharpSmoothCoeffs, GetSharpSmoothCoeffs, _SHARP_SMOOTH_COEFFS),
      MATRIX(getNeg6x3Matrix, GetNeg6x3Matrix),
      MATRIX(getNeg3x3Matrix, GetNeg3x3Matrix),
      MATRIX(getPrintMatrix, GetPrintMatrix),
      MATRIX(getADFMatrix, GetADFMatrix),
      MATRIX(getSlideMatrix, GetSlideMatrix),
      RECORD(getKchromeSlideCoeffs, GetKchromeSlideCoeffs, _COLOR_COEFFS),
      RECORD(getSlideCoeffs, GetSlideCoeffs, _COLOR_COEFFS),
      RECORD(getNegCoeffs, GetNegCoeffs, _COLOR_COEFFS),
      RECORD(getSpecialMaxPixProcessing, GetSpecialMaxPixProcessing, std::uint8_t),
      MATRIX(getPrintMatrixMaxPix, GetPrintMatrixMaxPix),
      MATRIX(getADFMatrixMaxPix, GetADFMatrixMaxPix),
      RECORD(getSharpSmoothCoeffsMaxPix, GetSharpSmoothCoeffsMaxPix, _SHARP_SMOOTH_COEFFS),
      RECORD(getFlatbedCoeffsMaxPix, GetFlatbedCoeffsMaxPix, _COLOR_COEFFS),
      RECORD(getDarkTuningCoeffs2, GetDarkTuningCoeffs2, _DARK_TUNING_COEFFS_2),
      RECORD(getADFCoeffs, GetADFCoeffs, _COLOR_COEFFS),
      RECORD(getGrayMatrixCoeffs, GetGrayMatrixCoeffs, _GRAY_MATRIX_COEFFS),
      RECORD(getSlideDefaultSelection, GetSlideDefaultSelection, _SELECTION_AREA),
      RECORD(getNegDefaultSelection, GetNegDefaultSelection, _SELECTION_AREA),
      RECORD(getSharpSmoothCoeffs2, GetSharpSmoothCoeffs2, _SHARP_SMOOTH_COEFFS_2),
      RECORD(getSlideSharpSmoothCoeffs, GetSlideSharpSmoothCoeffs, _SHARP_SMOOTH_COEFFS),
      RECORD(getSlideSharpSmoothCoeffs2, GetSlideSharpSmoothCoeffs2, _SHARP_SMOOTH_COEFFS_2),
      RECORD(getNegSharpSmoothCoeffs, GetNegSharpSmoothCoeffs, _SHARP_SMOOTH_COEFFS),
      RECORD(getNegSharpSmoothCoeffs2, GetNegSharpSmoothCoeffs2, _SHARP_SMOOTH_COEFFS_2),
      RECORD(getSoftenCenterCoeffs, GetSoftenCenterCoeffs, _SOFTEN_CENTER_COEFFS),
      LIST(getFlatbedDestreakCoeffs, GetFlatbedDestreakCoeffs, _DESTREAK_COEFFS),
      LIST(getSlideDestreakCoeffs, GetSlideDestreakCoeffs, _DESTREAK_COEFFS),
      LIST(getNegDestreakCoeffs, GetNegDestreakCoeffs, _DESTREAK_COEFFS),
      LIST(getFlatbedDustnscratchCoeffs, GetFlatbedDustnscratchCoeffs, _DUSTNSCRATCH_COEFFS),
      LIST(getSlideDustnscratchCoeffs, GetSlideDustnscratchCoeffs, _DUSTNSCRATCH_COEFFS),
      LIST(getNegDustnscratchCoeffs, GetNegDustnscratchCoeffs, _DUSTNSCRATCH_COEFFS),
      LIST(getLargeFormatDustnscratchCoeffs, GetLargeFormatDustnscratchCoeffs,
           _DUSTNSCRATCH_COEFFS),
      RECORD(getNegCoeffs2, GetNegCoeffs2, _COLOR_COEFFS_FIX),
      RECORD(getSlideCoeffs2, GetSlideCoeffs2, _COLOR_COEFFS_FIX),
      RECORD(getKchromeSlideCoeffs2, GetKchromeSlideCoeffs2, _COLOR_COEFFS_FIX),
      RECORD(getFlatbedCoeffs2, GetFlatbedCoeffs2, _COLOR_COEFFS_FIX),
      RECORD(getADFCoeffs2, GetADFCoeffs2, _COLOR_COEFFS_FIX),
      RECORD(getFlatbedCoeffsMaxPix2, GetFlatbedCoeffsMaxPix2, _COLOR_COEFFS_FIX),
      RECORD(getPrintDarkValuesFix, GetPrintDarkValuesFix, _DARK_VALUES_FIX),
      RECORD(getSlideDarkValuesFix, GetSlideDarkValuesFix, _DARK_VALUES_FIX),
      RECORD(getNegDarkValuesFix, GetNegDarkValuesFix, _DARK_VALUES_FIX),
      MATRIX(getPrintLogMatrix, GetPrintLogMatrix),
      MATRIX(getT5RPrintLogMatrix, GetT5RPrintLogMatrix),
      MATRIX(getSlideLogMatrix, GetSlideLogMatrix),
      RECORD(getEnhancedDefaults, GetEnhancedDefaults, _ENHANCED_DEFAULTS),
      MATRIX(getKchromeSlideMatrix, GetKchromeSlideMatrix),
      MATRIX(getKchromeSlideLogMatrix, GetKchromeSlideLogMatrix),
      MATRIX(getT5RSlideMatrix, GetT5RSlideMatrix),
      MATRIX(getT5RSlideLogMatrix, GetT5RSlideLogMatrix),
      MATRIX(getT5RKchromeSlideMatrix, GetT5RKchromeSlideMatrix),
      MATRIX(getT5RKchromeSlideLogMatrix, GetT5RKchromeSlideLogMatrix),
      MATRIX(getT5RPrintMatrix, GetT5RPrintMatrix),
      MATRIX(getT5RNeg3x3Matrix, GetT5RNeg3x3Matrix),
      MATRIX(getT5RNeg3x6Matrix, GetT5RNeg3x6Matrix),
      RECORD(getT5RNegCoeffs, GetT5RNegCoeffs, _COLOR_COEFFS_FIX),
      RECORD(getT5RSlideCoeffs, GetT5RSlideCoeffs, _COLOR_COEFFS_FIX),
      RECORD(getT5RKchromeSlideCoeffs, GetT5RKchromeSlideCoeffs, _COLOR_COEFFS_FIX),
      RECORD(getT5RFlatbedCoeffs, GetT5RFlatbedCoeffs, _COLOR_COEFFS_FIX),
      LIST(getHWSlideDustnscratchCoeffs, GetHWSlideDustnscratchCoeffs, _HW_DUSTNSCRATCH_COEFFS),
      LIST(getHWNegDustnscratchCoeffs, GetHWNegDustnscratchCoeffs, _HW_DUSTNSCRATCH_COEFFS),
      LIST(getHWLargeFormatDustnscratchCoeffs, GetHWLargeFormatDustnscratchCoeffs,
           _HW_DUSTNSCRATCH_COEFFS),
      MATRIX(getNegOECFCoeffs, GetNegOECFCoeffs),
      MATRIX(getT5RNegOECFCoeffs, GetT5RNegOECFCoeffs),
      Getter{"getRCF",
             [](CKembraTestModel& d, Bytes& out) {
               // The length goes in as the room available, 512 bytes. It is not part of the
               // comparison, which covers only the text written to the buffer.
               unsigned long length = out.size();
               const IKembra::Result result =
                   d.getRCF(reinterpret_cast<char*>(out.data()), &length);
               return result;
             },
             [](const CScanAttrib& a, Bytes& out) {
               // Starts from the same 512 as the driver's call, so both sides are asked to fill
               // the same number of bytes.
               unsigned long length = out.size();
               a.GetRCF(reinterpret_cast<char*>(out.data()), &length);
             },
             Bytes{}.size()},
  };
}

// Attributes whose every getter writes its own mark (its place in the
// table, from 1), so that a getter forwarding to the wrong one shows.
class MarkedAttributes : public CScanAttrib {
 public:
  using CScanAttrib::CScanAttrib;
  // Gives each member name a number when it is first used and the same number from then on. The
  // map is static, so the driver's call and the later direct call on the attributes agree, even
  // through different objects.
  static unsigned char Mark(const char* member) {
    static std::map<std::string, unsigned char> marks;
    // The size is read before the insertion, so the first name gets 1 and the second 2. For a
    // known name emplace inserts nothing and returns the existing entry, which keeps its old
    // number.
    return marks.emplace(member, static_cast<unsigned char>(marks.size() + 1)).first->second;
  }
  // Fills the whole output with the mark, so a record copied only in part differs from the one
  // fetched directly. As all bytes are equal, this shows which getter answered and how much was
  // copied, but not the order of the fields.
  static void Sign(const char* member, void* out, std::size_t size) {
    std::memset(out, Mark(member), size);
  }
  // Answers with one signed entry in a new block on each call. The block passes to the caller, and
  // ListBytes frees it with DisposePtr, the counterpart of NewPtr.
  template <typename T>
  static void SignList(const char* member, unsigned long* count, T** list) {
    *count = 1;
    *list = reinterpret_cast<T*>(NewPtr(sizeof(T)));
    Sign(member, *list, sizeof(T));
  }
  // The lists go through SignList because their output is a pointer to fill in, not memory to
  // write to. Signing the pointer itself would leave an invalid address for ListBytes to read and
  // free.
  void GetExclusionAreas(unsigned long* count, _EXCLUSION_AREAS** list) const override {
    SignList("GetExclusionAreas", count, list);
  }
  // The string must be unique to its override: two overrides signing with the same name would
  // share a mark, and a driver getter that called one for the other would pass.
  void GetFlatbedCoeffs(_COLOR_COEFFS* r) const override { Sign("GetFlatbedCoeffs", r, sizeof *r); }
  void GetDarkTuningCoeffs(_DARK_TUNING_COEFFS* r) const override {
    Sign("GetDarkTuningCoeffs", r, sizeof *r);
  }
  void GetDefaults(_DEFAULTS* r) const override { Sign("GetDefaults", r, sizeof *r); }
  void GetSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* r) const override {
    Sign("GetSharpSmoothCoeffs", r, sizeof *r);
  }
  // Matrix overrides write kMaxMatrix doubles whatever their shape, so the destination must have
  // room for that many, even for a 3 by 3 matrix.
  void GetNeg6x3Matrix(double* m) const override {
    Sign("GetNeg6x3Matrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetNeg3x3Matrix(double* m) const override {
    Sign("GetNeg3x3Matrix", m, sizeof(double) * kMaxMatrix);
  }
  // sizeof *m would be the size of one double, so the matrix overrides spell out the full length
  // where the record overrides can use sizeof *r.
  void GetPrintMatrix(double* m) const override {
    Sign("GetPrintMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetADFMatrix(double* m) const override {
    Sign("GetADFMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetSlideMatrix(double* m) const override {
    Sign("GetSlideMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetKchromeSlideCoeffs(_COLOR_COEFFS* r) const override {
    Sign("GetKchromeSlideCoeffs", r, sizeof *r);
  }
  // The slide and negative getters take the same record type, so the compiler can't tell them
  // apart. If the driver's slide getter called GetNegCoeffs, its bytes would carry the other mark
  // and the comparison would fail.
  void GetSlideCoeffs(_COLOR_COEFFS* r) const override { Sign("GetSlideCoeffs", r, sizeof *r); }
  void GetNegCoeffs(_COLOR_COEFFS* r) const override { Sign("GetNegCoeffs", r, sizeof *r); }
  // The output is a single byte, so the mark is the whole answer, and a correct forward rests on
  // that one value.
  void GetSpecialMaxPixProcessing(std::uint8_t* r) const override {
    Sign("GetSpecialMaxPixProcessing", r, sizeof *r);
  }
  void GetPrintMatrixMaxPix(double* m) const override {
    Sign("GetPrintMatrixMaxPix", m, sizeof(double) * kMaxMatrix);
  }
  void GetADFMatrixMaxPix(double* m) const override {
    Sign("GetADFMatrixMaxPix", m, sizeof(double) * kMaxMatrix);
  }
  void GetSharpSmoothCoeffsMaxPix(_SHARP_SMOOTH_COEFFS* r) const override {
    Sign("GetSharpSmoothCoeffsMaxPix", r, sizeof *r);
  }
  void GetFlatbedCoeffsMaxPix(_COLOR_COEFFS* r) const override {
    Sign("GetFlatbedCoeffsMaxPix", r, sizeof *r);
  }
  // A record type of its own, separate from that of GetDarkTuningCoeffs. The size signed comes
  // from the parameter, so it follows the type if the record changes.
  void GetDarkTuningCoeffs2(_DARK_TUNING_COEFFS_2* r) const override {
    Sign("GetDarkTuningCoeffs2", r, sizeof *r);
  }
  void GetADFCoeffs(_COLOR_COEFFS* r) const override { Sign("GetADFCoeffs", r, sizeof *r); }
  void GetGrayMatrixCoeffs(_GRAY_MATRIX_COEFFS* r) const override {
    Sign("GetGrayMatrixCoeffs", r, sizeof *r);
  }
  void GetSlideDefaultSelection(_SELECTION_AREA* r) const override {
    Sign("GetSlideDefaultSelection", r, sizeof *r);
  }
  void GetNegDefaultSelection(_SELECTION_AREA* r) const override {
    Sign("GetNegDefaultSelection", r, sizeof *r);
  }
  void GetSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* r) const override {
    Sign("GetSharpSmoothCoeffs2", r, sizeof *r);
  }
  void GetSlideSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* r) const override {
    Sign("GetSlideSharpSmoothCoeffs", r, sizeof *r);
  }
  void GetSlideSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* r) const override {
    Sign("GetSlideSharpSmoothCoeffs2", r, sizeof *r);
  }
  void GetNegSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* r) const override {
    Sign("GetNegSharpSmoothCoeffs", r, sizeof *r);
  }
  void GetNegSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* r) const override {
    Sign("GetNegSharpSmoothCoeffs2", r, sizeof *r);
  }
  void GetSoftenCenterCoeffs(_SOFTEN_CENTER_COEFFS* r) const override {
    Sign("GetSoftenCenterCoeffs", r, sizeof *r);
  }
  // The three destreak lists share an entry type and differ only in the name they sign with, which
  // is what tells flatbed, slide and negative apart.
  void GetFlatbedDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) const override {
    SignList("GetFlatbedDestreakCoeffs", count, list);
  }
  void GetSlideDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) const override {
    SignList("GetSlideDestreakCoeffs", count, list);
  }
  void GetNegDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) const override {
    SignList("GetNegDestreakCoeffs", count, list);
  }
  void GetFlatbedDustnscratchCoeffs(unsigned long* count,
                                    _DUSTNSCRATCH_COEFFS** list) const override {
    SignList("GetFlatbedDustnscratchCoeffs", count, list);
  }
  void GetSlideDustnscratchCoeffs(unsigned long* count,
                                  _DUSTNSCRATCH_COEFFS** list) const override {
    SignList("GetSlideDustnscratchCoeffs", count, list);
  }
  void GetNegDustnscratchCoeffs(unsigned long* count, _DUSTNSCRATCH_COEFFS** list) const override {
    SignList("GetNegDustnscratchCoeffs", count, list);
  }
  void GetLargeFormatDustnscratchCoeffs(unsigned long* count,
                                        _DUSTNSCRATCH_COEFFS** list) const override {
    SignList("GetLargeFormatDustnscratchCoeffs", count, list);
  }
  // The getters ending in 2 fill _COLOR_COEFFS_FIX where their namesakes fill _COLOR_COEFFS, so
  // each pair needs two rows in the table with different types.
  void GetNegCoeffs2(_COLOR_COEFFS_FIX* r) const override { Sign("GetNegCoeffs2", r, sizeof *r); }
  void GetSlideCoeffs2(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetSlideCoeffs2", r, sizeof *r);
  }
  void GetKchromeSlideCoeffs2(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetKchromeSlideCoeffs2", r, sizeof *r);
  }
  void GetFlatbedCoeffs2(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetFlatbedCoeffs2", r, sizeof *r);
  }
  void GetADFCoeffs2(_COLOR_COEFFS_FIX* r) const override { Sign("GetADFCoeffs2", r, sizeof *r); }
  void GetFlatbedCoeffsMaxPix2(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetFlatbedCoeffsMaxPix2", r, sizeof *r);
  }
  // Print, slide and negative share this record too, so again only the mark separates them.
  void GetPrintDarkValuesFix(_DARK_VALUES_FIX* r) const override {
    Sign("GetPrintDarkValuesFix", r, sizeof *r);
  }
  void GetSlideDarkValuesFix(_DARK_VALUES_FIX* r) const override {
    Sign("GetSlideDarkValuesFix", r, sizeof *r);
  }
  void GetNegDarkValuesFix(_DARK_VALUES_FIX* r) const override {
    Sign("GetNegDarkValuesFix", r, sizeof *r);
  }
  void GetPrintLogMatrix(double* m) const override {
    Sign("GetPrintLogMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RPrintLogMatrix(double* m) const override {
    Sign("GetT5RPrintLogMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetSlideLogMatrix(double* m) const override {
    Sign("GetSlideLogMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetEnhancedDefaults(_ENHANCED_DEFAULTS* r) const override {
    Sign("GetEnhancedDefaults", r, sizeof *r);
  }
  // Kchrome slides have a plain and a log matrix, and the T5R getters repeat both. All four take a
  // double*, which makes them easy to cross.
  void GetKchromeSlideMatrix(double* m) const override {
    Sign("GetKchromeSlideMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetKchromeSlideLogMatrix(double* m) const override {
    Sign("GetKchromeSlideLogMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RSlideMatrix(double* m) const override {
    Sign("GetT5RSlideMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RSlideLogMatrix(double* m) const override {
    Sign("GetT5RSlideLogMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RKchromeSlideMatrix(double* m) const override {
    Sign("GetT5RKchromeSlideMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RKchromeSlideLogMatrix(double* m) const override {
    Sign("GetT5RKchromeSlideLogMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RPrintMatrix(double* m) const override {
    Sign("GetT5RPrintMatrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RNeg3x3Matrix(double* m) const override {
    Sign("GetT5RNeg3x3Matrix", m, sizeof(double) * kMaxMatrix);
  }
  // Named 3x6 where the other is 6x3. Both come to 18 values, the number a matrix row compares.
  void GetT5RNeg3x6Matrix(double* m) const override {
    Sign("GetT5RNeg3x6Matrix", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RNegCoeffs(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetT5RNegCoeffs", r, sizeof *r);
  }
  void GetT5RSlideCoeffs(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetT5RSlideCoeffs", r, sizeof *r);
  }
  void GetT5RKchromeSlideCoeffs(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetT5RKchromeSlideCoeffs", r, sizeof *r);
  }
  void GetT5RFlatbedCoeffs(_COLOR_COEFFS_FIX* r) const override {
    Sign("GetT5RFlatbedCoeffs", r, sizeof *r);
  }
  // The HW lists have their own entry type, so they can't be confused with the plain
  // dust-and-scratch lists at compile time, only with each other.
  void GetHWSlideDustnscratchCoeffs(unsigned long* count,
                                    _HW_DUSTNSCRATCH_COEFFS** list) const override {
    SignList("GetHWSlideDustnscratchCoeffs", count, list);
  }
  void GetHWNegDustnscratchCoeffs(unsigned long* count,
                                  _HW_DUSTNSCRATCH_COEFFS** list) const override {
    SignList("GetHWNegDustnscratchCoeffs", count, list);
  }
  void GetHWLargeFormatDustnscratchCoeffs(unsigned long* count,
                                          _HW_DUSTNSCRATCH_COEFFS** list) const override {
    SignList("GetHWLargeFormatDustnscratchCoeffs", count, list);
  }
  // Not called a matrix, but it fills an array of doubles like the matrices and is compared as
  // one.
  void GetNegOECFCoeffs(double* m) const override {
    Sign("GetNegOECFCoeffs", m, sizeof(double) * kMaxMatrix);
  }
  void GetT5RNegOECFCoeffs(double* m) const override {
    Sign("GetT5RNegOECFCoeffs", m, sizeof(double) * kMaxMatrix);
  }
  // With a destination it signs *length bytes, so the caller must set the length to the room it
  // has. Without one it writes nothing and leaves the length as it was passed in.
  void GetRCF(char* destination, unsigned long* length) const override {
    if (destination != nullptr) Sign("GetRCF", destination, *length);
  }
};

// Makes the driver build MarkedAttributes in place of the model's real attributes, so the getters
// can be told apart without depending on any model's values.
class KembraAttributesTest : public DriverFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, before Driver() is used to install the factory. The
    // factory must be in place before a test calls Open().
    DriverFixture::SetUp();
    Driver().fMakeAttributes = [](const std::string& name) -> std::unique_ptr<CScanAttrib> {
      return std::make_unique<MarkedAttributes>(
          reinterpret_cast<const unsigned char*>(name.c_str()), "", L"", nullptr, 0);
    };
  }
};

// Takes one driver through its whole life: refused, open, closed, refused again. The order
// matters, because the last part is meant to find the attributes still present while the driver is
// shut.
TEST_F(KembraAttributesTest, EveryGetterAnswersOnlyWhileOpen) {
  const std::vector<Getter> getters = Getters();
  // Guards against a row being dropped from the table, which would otherwise leave a getter
  // untested without any failure.
  ASSERT_EQ(getters.size(), 68u);
  CKembraTestModel& driver = Driver();
  // Runs every getter against a driver that isn't open. Each must return 0x80000008, which is
  // negative as a signed 32-bit result, and leave all 512 bytes at the fill value.
  auto refuses = [&](const char* when) {
    for (const Getter& g : getters) {
      SCOPED_TRACE(std::string(g.name) + " " + when);
      Bytes out;
      out.fill(kUntouched);
      EXPECT_EQ(g.driver(driver, out), std::int32_t(0x80000008));
      EXPECT_TRUE(
          std::all_of(out.begin(), out.end(), [](unsigned char c) { return c == kUntouched; }));
    }
  };
  refuses("before opening");
  ASSERT_EQ(Open(), 0);
  // An ASSERT, because the loop below dereferences the attributes and could not go on without
  // them.
  ASSERT_TRUE(driver.fScanAttrib);
  for (const Getter& g : getters) {
    SCOPED_TRACE(g.name);
    Bytes got, expected;
    // Both buffers start with the same fill, so bytes that neither side writes compare equal, and
    // a getter that returns 0 without writing still fails against the signed answer.
    got.fill(kUntouched);
    expected.fill(kUntouched);
    EXPECT_EQ(g.driver(driver, got), 0);
    g.attributes(*driver.fScanAttrib, expected);
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), g.size), 0);
  }
  // Kept out of the table because the attributes return this one as a value and don't fill an
  // output. The 7 shows that the driver really writes its answer, which must be exactly 0 or 1.
  std::uint8_t kodachrome = 7;
  EXPECT_EQ(driver.getKodachromeAvail(&kodachrome), 0);
  EXPECT_EQ(kodachrome, driver.fScanAttrib->getKodachromeAvail() ? 1 : 0);
  ASSERT_EQ(driver.closeDriver(), 0);
  // The attributes outlive the close, so the refusals that follow come from the driver's closed
  // state and not from a missing object.
  ASSERT_TRUE(driver.fScanAttrib);
  refuses("after closing");
}

TEST_F(KembraAttributesTest, AGetterWithoutItsOutputIsRefused) {
  // The driver has to be open here. Closed, it would refuse with 0x80000008, and the missing
  // output would never be what is tested.
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Driver().getNegCoeffs(nullptr), std::int32_t(0x80000005));
  unsigned long count = 0;
  // A list getter needs both outputs: a valid count does not make up for a null list.
  EXPECT_EQ(Driver().getFlatbedDestreakCoeffs(&count, nullptr), std::int32_t(0x80000005));
  EXPECT_EQ(Driver().getKodachromeAvail(nullptr), std::int32_t(0x80000005));
  // The configuration block's length alone.
  unsigned long length = 0;
  // Unlike the getters above, this one accepts a null destination and returns 0. The length it
  // hands back must match what the attributes give for the same call, both starting from 0.
  EXPECT_EQ(Driver().getRCF(nullptr, &length), 0);
  unsigned long expected = 0;
  Driver().fScanAttrib->GetRCF(nullptr, &expected);
  EXPECT_EQ(length, expected);
}

}  // namespace
