#pragma once
// The scanner's calibration and tuning attributes on the board: colour
// matrices and coefficients, sharpening, dark tuning, defaults, correction
// lists, exclusion areas and the analysis configuration. Each record is
// read from the driver the first time it is needed (again while the driver
// leaves it uninitialised), the variant chosen by the scan's mode (media,
// feeder, six-colour final scans, max-pixel), and answered in its board
// form. When a mode value changes, the answers that depend on it are
// posted. A board participant, not a stage; main thread only.

#include "scanner/device/IKembra.h"
#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

// One exclusion area: its usage and corners, five 32-bit values in a row,
// as the image-finding engine reads the array it is handed (no member
// between the corners: any would shift every area after the first).
struct EXCLUSION_AREA {
  std::int32_t usage = 0;
  std::int32_t left = 0, top = 0;
  std::int32_t right = 0, bottom = 0;
};
static_assert(sizeof(EXCLUSION_AREA) == 5 * sizeof(std::int32_t));

class TscanAttribKembra : public cCollaborator {
 public:
  TscanAttribKembra(cCollabMap* board, IKembra* driver);
  ~TscanAttribKembra() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  // After the driver is open: the max-pixel flag, the mode subscriptions,
  // then publish.
  virtual void initAttrib();
  virtual void publish();

  // The ids answered, in the order published (the order of the answer
  // table).
  static const std::vector<COLLAB_MSG>& Ids();

  // Media of the scan: the reflective, slide or negative record.
  enum Media { kReflective = 0, kSlide = 1, kNegative = 2 };
  Media currentMedia();

 private:
  // One id of the board and its getter; an id the table lacks is answered
  // 0.
  using Getter = COLLAB_VALUE (*)(TscanAttribKembra&);
  struct Answer {
    COLLAB_MSG id;
    Getter get;
  };
  static const std::vector<Answer>& Answers();

  template <class T>
  struct List {
    long count = -1;  // not read yet
    std::vector<T> items;
  };

  bool Mode(COLLAB_MSG id) { return CoGetValue(id) != 0; }
  bool SixColourReflectiveFinal();
  bool SixColourTransparencyFinal();
  bool MaxPixel() const { return fSpecialMaxPix != 0 && fLastDeepPixel != 0; }
  bool LargeFormat();

  _COLOR_COEFFS_FIX* getNegColorCoeffs();
  _COLOR_COEFFS_FIX* getSlideColorCoeffs(bool kodachrome);
  _COLOR_COEFFS_FIX* getFlatbedColorCoeffs();
  _COLOR_COEFFS_FIX* getADFColorCoeffs();
  _COLOR_COEFFS_FIX* getReflectiveColorCoeffs();
  _SHARP_SMOOTH_COEFFS* getSharpSmoothCoeffs();
  _SHARP_SMOOTH_COEFFS_2* getSharpSmoothCoeffs2();
  _DARK_TUNING_COEFFS_2* getDarkTuningCoeffs();
  _DARK_VALUES_FIX* getDarkValuesFix();
  _DEFAULTS* getDefaults();
  _ENHANCED_DEFAULTS* getEnhancedDefaults();
  _GRAY_MATRIX_COEFFS* getGrayMatrixCoeffs();
  _SOFTEN_CENTER_COEFFS* getSoftenCenterCoeffs();
  double* getPrintMatrix();
  std::int32_t getLidColor();
  std::uint8_t scannerHasRGBMatrix();
  List<_DESTREAK_COEFFS>& getDestreakCoeffs();
  List<_DUSTNSCRATCH_COEFFS>& getDustnscratchCoeffs();
  List<_HW_DUSTNSCRATCH_COEFFS>& getHWDustnscratchCoeffs();
  void getExclusionAreas();
  bool getRCFData();
  const TrectBase* DefaultSelection(bool negative);
  void Post(std::initializer_list<COLLAB_MSG> ids);

  IKembra* fDriver;
  double fSlideMatrix[9] = {}, fKchromeMatrix[9] = {}, fPrintMatrix[9] = {}, fADFMatrix[9] = {},
         fNeg3x3[9] = {};
  double fSlideLog[6] = {}, fKchromeLog[6] = {}, fPrintLog[6] = {};
  double fNeg6x3[18] = {};
  double fOECF[6] = {};
  _COLOR_COEFFS_FIX fNegCoeffs{}, fSlideCoeffs{}, fKchromeCoeffs{}, fFlatbedCoeffs{}, fADFCoeffs{};
  _SHARP_SMOOTH_COEFFS fSharp[3]{};
  _SHARP_SMOOTH_COEFFS_2 fSharp2[3]{};
  _DARK_TUNING_COEFFS_2 fDarkTuning{};
  _DARK_VALUES_FIX fDarkValues[3]{};
  _DEFAULTS fDefaults{};
  _ENHANCED_DEFAULTS fEnhanced{};
  _GRAY_MATRIX_COEFFS fGray{};
  _SOFTEN_CENTER_COEFFS fSoften{};
  List<_DESTREAK_COEFFS> fDestreak[3];
  List<_DUSTNSCRATCH_COEFFS> fDust[4];       // flatbed, slide, negative, large format
  List<_HW_DUSTNSCRATCH_COEFFS> fHWDust[3];  // slide, negative, large format
  List<EXCLUSION_AREA> fExclusion;
  TrectBase fSlideSelection, fNegSelection;
  std::unique_ptr<char[]> fRCF;
  unsigned long fRCFLength = 0;
  wchar_t fFirmware[64] = {};
  std::uint8_t fSpecialMaxPix = 0;
  std::int32_t fLastDeepPixel = 0;
  std::int32_t fLastPreview = 0;
  bool fXpaPreviewStarted = false;
};
