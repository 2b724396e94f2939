#pragma once
// Every scan attribute of one scanner model, loaded at once from the
// model's profile when the object is made: colour matrices, colour
// coefficients, sharpening, dark-value tuning, model defaults, the list
// tables (exclusion areas, JPEG quality, destreak, dust and scratch), the
// image finder's configuration block and whether Kodachrome slides are
// known. Each section is range-checked; a missing section, value or
// profile only switches that attribute to its built-in defaults, and the
// log says which. Afterwards the object only answers getters (the driver
// object forwards them). Each object owns the profile built from its own
// model name, so two models in one process never read each other's.
//
//   CScanAttrib attributes(model, "", nullptr, deviceText, deviceLength);
//   double matrix[9];
//   attributes.GetPrintMatrix(matrix);
//   unsigned long count = 0;
//   _JPEG_QFACTOR* table = nullptr;
//   attributes.GetJpegQFactorTable24Bit(&count, &table);
//   ...
//   DisposePtr(reinterpret_cast<Ptr>(table));
//
// Main thread only.

#include "platform/win32compat/Win32Types.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/device/log/KembraLog.h"
#include "scanner/device/profile/ScannerProfile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One media kind's colour coefficients, with their construction values
// (offsets 0, slopes 1, gammas 1, density step 0.069, both flags false).
class CColorCoeffs {
 public:
  CColorCoeffs();
  // The first eleven fields.
  void Get(_COLOR_COEFFS* destination) const;
  void Get(_COLOR_COEFFS_FIX* destination) const;

  _COLOR_COEFFS_FIX fCoeffs;
};

// A list of fixed records from the profile: none, or a count and its
// entries.
template <typename Entry>
struct ScanAttribList {
  unsigned long count = 0;
  std::unique_ptr<Entry[]> entries;
};

class CScanAttrib {
 public:
  // The configuration block's buffer (its text, at most one byte less, and
  // a terminator).
  static constexpr std::size_t kRCFBuffer = 5000;

  // One section (or group of sections read together) as it was loaded:
  // from the profile or from the defaults, and how to dump what it gave.
  struct SectionLoad {
    std::string section;
    bool fromProfile;
    std::function<void(CKembraLog&, DWORD)> dump;  // may be empty
  };

  // The profile "orv<model>" from the device's text (null: none) and the
  // scanner support folder the engine's access preferences name.
  CScanAttrib(const unsigned char* model, const char* ccdMaker, LPCWSTR unused,
              const unsigned char* deviceText, unsigned long deviceLength);
  // The same with the support folder given (empty: no file source), and
  // the log to write to (null: a new one).
  CScanAttrib(const unsigned char* model, const char* ccdMaker, const unsigned char* deviceText,
              unsigned long deviceLength, const std::string& supportFolder,
              std::unique_ptr<CKembraLog> log = nullptr);
  CScanAttrib(const CScanAttrib&) = delete;
  CScanAttrib& operator=(const CScanAttrib&) = delete;
  virtual ~CScanAttrib();

  virtual void GetNegCoeffs(_COLOR_COEFFS* r) const { Coeffs(kNegCoeffs).Get(r); }
  virtual void GetNegCoeffs2(_COLOR_COEFFS_FIX* r) const { Coeffs(kNegCoeffs).Get(r); }
  virtual void GetSlideCoeffs(_COLOR_COEFFS* r) const { Coeffs(kSlideCoeffs).Get(r); }
  virtual void GetSlideCoeffs2(_COLOR_COEFFS_FIX* r) const { Coeffs(kSlideCoeffs).Get(r); }
  virtual void GetKchromeSlideCoeffs(_COLOR_COEFFS* r) const { Coeffs(kKchromeCoeffs).Get(r); }
  virtual void GetKchromeSlideCoeffs2(_COLOR_COEFFS_FIX* r) const { Coeffs(kKchromeCoeffs).Get(r); }
  virtual void GetSlideMatrix(double* m) const { CopyMatrix(kSlide, m); }
  virtual void GetSlideLogMatrix(double* m) const { CopyMatrix(kSlideLog, m); }
  virtual void GetPrintMatrix(double* m) const { CopyMatrix(kPrint, m); }
  virtual void GetADFMatrix(double* m) const { CopyMatrix(kADF, m); }
  virtual void GetNeg3x3Matrix(double* m) const { CopyMatrix(kNeg3x3, m); }
  virtual void GetNeg6x3Matrix(double* m) const { CopyMatrix(kNeg6x3, m); }
  virtual void GetSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* r) const { *r = fSharp[kFlatbed]; }
  virtual void GetSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* r) const { *r = fSharp2[kFlatbed]; }
  virtual void GetSlideSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* r) const { *r = fSharp[kSlideKind]; }
  virtual void GetSlideSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* r) const {
    *r = fSharp2[kSlideKind];
  }
  virtual void GetNegSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* r) const { *r = fSharp[kNegKind]; }
  virtual void GetNegSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* r) const { *r = fSharp2[kNegKind]; }
  virtual void GetDarkTuningCoeffs(_DARK_TUNING_COEFFS* r) const { *r = fDarkTuning; }
  virtual void GetDarkTuningCoeffs2(_DARK_TUNING_COEFFS_2* r) const { *r = fDarkTuning; }
  virtual void GetPrintDarkValuesFix(_DARK_VALUES_FIX* r) const { *r = fDarkFix[kFlatbed]; }
  virtual void GetSlideDarkValuesFix(_DARK_VALUES_FIX* r) const { *r = fDarkFix[kSlideKind]; }
  virtual void GetNegDarkValuesFix(_DARK_VALUES_FIX* r) const { *r = fDarkFix[kNegKind]; }
  virtual void GetDefaults(_DEFAULTS* r) const { *r = fDefaults; }
  virtual void GetFlatbedCoeffs(_COLOR_COEFFS* r) const { Coeffs(kFlatbedCoeffs).Get(r); }
  virtual void GetFlatbedCoeffs2(_COLOR_COEFFS_FIX* r) const { Coeffs(kFlatbedCoeffs).Get(r); }
  virtual void GetADFCoeffs(_COLOR_COEFFS* r) const { Coeffs(kADFCoeffs).Get(r); }
  virtual void GetADFCoeffs2(_COLOR_COEFFS_FIX* r) const { Coeffs(kADFCoeffs).Get(r); }
  // A block of `*count` areas (also for none) that the caller releases;
  // count 0 and no block when it cannot be had.
  virtual void GetExclusionAreas(unsigned long* count, _EXCLUSION_AREAS** areas) const;
  // Whether the profile gave the maximum-pixel sharpening or flatbed
  // coefficients.
  virtual void GetSpecialMaxPixProcessing(std::uint8_t* flag) const { *flag = fSpecialMaxPix; }
  virtual void GetPrintMatrixMaxPix(double* m) const { CopyMatrix(kPrintMaxPix, m); }
  virtual void GetADFMatrixMaxPix(double* m) const { CopyMatrix(kADFMaxPix, m); }
  virtual void GetFlatbedCoeffsMaxPix(_COLOR_COEFFS* r) const { Coeffs(kMaxPixCoeffs).Get(r); }
  virtual void GetFlatbedCoeffsMaxPix2(_COLOR_COEFFS_FIX* r) const { Coeffs(kMaxPixCoeffs).Get(r); }
  virtual void GetSharpSmoothCoeffsMaxPix(_SHARP_SMOOTH_COEFFS* r) const { *r = fSharpMaxPix; }
  // The list getters: a copy in a new block the caller releases with
  // DisposePtr, or count 0 and no block for a list that did not load.
  virtual void GetJpegQFactorTable24Bit(unsigned long* count, _JPEG_QFACTOR** table) const {
    CopyList(fJpeg[0], count, table);
  }
  virtual void GetJpegQFactorTable8Bit(unsigned long* count, _JPEG_QFACTOR** table) const {
    CopyList(fJpeg[1], count, table);
  }
  virtual void GetJpegQFactorTable1Bit(unsigned long* count, _JPEG_QFACTOR** table) const {
    CopyList(fJpeg[2], count, table);
  }
  virtual void GetGrayMatrixCoeffs(_GRAY_MATRIX_COEFFS* r) const { *r = fGray; }
  virtual void GetSlideDefaultSelection(_SELECTION_AREA* r) const { *r = fSelection[0]; }
  virtual void GetNegDefaultSelection(_SELECTION_AREA* r) const { *r = fSelection[1]; }
  virtual void GetSoftenCenterCoeffs(_SOFTEN_CENTER_COEFFS* r) const { *r = fSoften; }
  virtual void GetFlatbedDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** table) const {
    CopyList(fDestreak[0], count, table);
  }
  virtual void GetSlideDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** table) const {
    CopyList(fDestreak[1], count, table);
  }
  virtual void GetNegDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** table) const {
    CopyList(fDestreak[2], count, table);
  }
  virtual void GetFlatbedDustnscratchCoeffs(unsigned long* count,
                                            _DUSTNSCRATCH_COEFFS** table) const {
    CopyList(fDust[0], count, table);
  }
  virtual void GetSlideDustnscratchCoeffs(unsigned long* count,
                                          _DUSTNSCRATCH_COEFFS** table) const {
    CopyList(fDust[1], count, table);
  }
  virtual void GetNegDustnscratchCoeffs(unsigned long* count, _DUSTNSCRATCH_COEFFS** table) const {
    CopyList(fDust[2], count, table);
  }
  virtual void GetLargeFormatDustnscratchCoeffs(unsigned long* count,
                                                _DUSTNSCRATCH_COEFFS** table) const {
    CopyList(fDust[3], count, table);
  }
  virtual void GetHWSlideDustnscratchCoeffs(unsigned long* count,
                                            _HW_DUSTNSCRATCH_COEFFS** table) const;
  virtual void GetHWNegDustnscratchCoeffs(unsigned long* count,
                                          _HW_DUSTNSCRATCH_COEFFS** table) const {
    CopyList(fHWDust[1], count, table);
  }
  virtual void GetHWLargeFormatDustnscratchCoeffs(unsigned long* count,
                                                  _HW_DUSTNSCRATCH_COEFFS** table) const {
    CopyList(fHWDust[2], count, table);
  }
  virtual void GetEnhancedDefaults(_ENHANCED_DEFAULTS* r) const { *r = fEnhanced; }
  virtual void GetPrintLogMatrix(double* m) const { CopyMatrix(kPrintLog, m); }
  virtual void GetKchromeSlideMatrix(double* m) const { CopyMatrix(kKchromeSlide, m); }
  virtual void GetKchromeSlideLogMatrix(double* m) const { CopyMatrix(kKchromeSlideLog, m); }
  virtual void GetT5RSlideMatrix(double* m) const { CopyMatrix(kT5RSlide, m); }
  virtual void GetT5RSlideLogMatrix(double* m) const { CopyMatrix(kT5RSlideLog, m); }
  virtual void GetT5RKchromeSlideMatrix(double* m) const { CopyMatrix(kT5RKchromeSlide, m); }
  virtual void GetT5RKchromeSlideLogMatrix(double* m) const { CopyMatrix(kT5RKchromeSlideLog, m); }
  virtual void GetT5RPrintMatrix(double* m) const { CopyMatrix(kT5RPrint, m); }
  virtual void GetT5RPrintLogMatrix(double* m) const { CopyMatrix(kT5RPrintLog, m); }
  virtual void GetT5RNeg3x3Matrix(double* m) const { CopyMatrix(kT5RNeg3x3, m); }
  virtual void GetT5RNeg3x6Matrix(double* m) const { CopyMatrix(kT5RNeg3x6, m); }
  virtual void GetT5RSlideCoeffs(_COLOR_COEFFS_FIX* r) const { Coeffs(kT5RSlideCoeffs).Get(r); }
  virtual void GetT5RKchromeSlideCoeffs(_COLOR_COEFFS_FIX* r) const {
    Coeffs(kT5RKchromeCoeffs).Get(r);
  }
  virtual void GetT5RFlatbedCoeffs(_COLOR_COEFFS_FIX* r) const { Coeffs(kT5RFlatbedCoeffs).Get(r); }
  virtual void GetT5RNegCoeffs(_COLOR_COEFFS_FIX* r) const { Coeffs(kT5RNegCoeffs).Get(r); }
  virtual void GetNegOECFCoeffs(double* m) const { CopyMatrix(kNegOECF, m); }
  virtual void GetT5RNegOECFCoeffs(double* m) const { CopyMatrix(kT5RNegOECF, m); }
  // No length: nothing. A length and no destination: the block's length
  // is stored. Both: the smaller of the two lengths in bytes is copied (no
  // terminator added) and the length is left as it was.
  virtual void GetRCF(char* destination, unsigned long* length) const;
  virtual bool getKodachromeAvail() const { return fKodachromeAvail; }

  // The sections in the order they were loaded, with their source.
  const std::vector<SectionLoad>& Sections() const { return fSections; }
  // The profile's file looked at (empty: none).
  const std::string& ProfilePath() const { return fProfile->FilePath(); }

  // The matrices, in the order they load.
  enum Matrix {
    kSlide,
    kKchromeSlide,
    kT5RSlide,
    kT5RKchromeSlide,
    kSlideLog,
    kKchromeSlideLog,
    kT5RSlideLog,
    kT5RKchromeSlideLog,
    kPrint,
    kPrintLog,
    kT5RPrint,
    kT5RPrintLog,
    kADF,
    kNeg3x3,
    kT5RNeg3x3,
    kNeg6x3,
    kT5RNeg3x6,
    kPrintMaxPix,
    kADFMaxPix,
    kNegOECF,
    kT5RNegOECF,
    kMatrixCount
  };
  // The colour coefficients.
  enum CoeffsKind {
    kNegCoeffs,
    kSlideCoeffs,
    kKchromeCoeffs,
    kFlatbedCoeffs,
    kT5RNegCoeffs,
    kT5RSlideCoeffs,
    kT5RKchromeCoeffs,
    kT5RFlatbedCoeffs,
    kADFCoeffs,
    kMaxPixCoeffs,
    kCoeffsCount
  };
  static constexpr std::size_t kMaxMatrix = 18;

 private:
  enum Kind { kFlatbed, kSlideKind, kNegKind, kKindCount };
  struct Loader;

  void Load(const CScannerProfile& profile);
  const CColorCoeffs& Coeffs(CoeffsKind kind) const { return fCoeffs[kind]; }
  void CopyMatrix(Matrix matrix, double* destination) const;
  template <typename Entry>
  static void CopyList(const ScanAttribList<Entry>& list, unsigned long* count, Entry** block);

  double fMatrix[kMatrixCount][kMaxMatrix] = {};
  CColorCoeffs fCoeffs[kCoeffsCount];
  _SHARP_SMOOTH_COEFFS fSharp[kKindCount] = {};
  _SHARP_SMOOTH_COEFFS_2 fSharp2[kKindCount] = {};
  _DARK_TUNING_COEFFS_2 fDarkTuning = {};
  _DEFAULTS fDefaults = {};
  _ENHANCED_DEFAULTS fEnhanced = {};
  ScanAttribList<_EXCLUSION_AREAS> fExclusion;
  ScanAttribList<_JPEG_QFACTOR> fJpeg[3];  // 24, 8 and 1 bit
  _GRAY_MATRIX_COEFFS fGray = {};
  _SELECTION_AREA fSelection[2] = {};  // slide, negative
  _SOFTEN_CENTER_COEFFS fSoften = {};
  ScanAttribList<_DESTREAK_COEFFS> fDestreak[3];       // flatbed, slide, negative
  ScanAttribList<_DUSTNSCRATCH_COEFFS> fDust[4];       // and large format
  ScanAttribList<_HW_DUSTNSCRATCH_COEFFS> fHWDust[3];  // slide, negative, large format
  _DARK_VALUES_FIX fDarkFix[kKindCount] = {};          // print, slide, negative
  std::uint8_t fSpecialMaxPix = 0;
  _SHARP_SMOOTH_COEFFS fSharpMaxPix = {};
  std::unique_ptr<char[]> fRCF;
  unsigned long fRCFLength = 0;
  bool fKodachromeAvail = false;
  std::unique_ptr<CKembraLog> fLog;
  std::string fTag;
  std::vector<SectionLoad> fSections;
  std::unique_ptr<CScannerProfile> fProfile;
};
