#include "scanner/device/stages/TscanAttribKembra.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

const double kDefaultOECF[6] = {1.5, 3.6, 1.5, 3.6, 1.5, 3.6};
constexpr std::int32_t kLargeFormatTemplate = 3;

COLLAB_VALUE Fix(double v) { return DoubleToFix(v); }
COLLAB_VALUE Flag(std::uint8_t v) { return v != 0 ? 1 : 0; }
template <class T>
COLLAB_VALUE Address(const T* p) {
  return CollabAddress(p);
}

// Copies a driver list into `list` (none: empty) and releases the driver's
// array.
template <class T, class Read>
void ReadList(std::vector<T>& list, Read read) {
  unsigned long count = 0;
  T* items = nullptr;
  read(&count, &items);
  list.clear();
  if (items != nullptr) {
    list.assign(items, items + count);
    DisposePtr(reinterpret_cast<Ptr>(items));
  }
}

}  // namespace

TscanAttribKembra::TscanAttribKembra(cCollabMap* board, IKembra* driver)
    : cCollaborator(board), fDriver(driver) {
  std::copy(kDefaultOECF, kDefaultOECF + 6, fOECF);
  if (fDriver != nullptr) fDriver->AddRef();
}

TscanAttribKembra::~TscanAttribKembra() {
  if (fDriver != nullptr) fDriver->Release();
}

const std::vector<COLLAB_MSG>& TscanAttribKembra::Ids() {
  static const std::vector<COLLAB_MSG> ids = {
      kIMdefaultHighlight,
      kIMdefaultShadowADF,
      kIMsrgbTransfer,
      kIMenhancedColorByDefault,
      kIMphotoNegativeCapable,
      kIMdefaultBWScanChannel,
      kIMdefaultContoneResolution,
      kIMspfTmaResolution,
      kIMlidColor,
      kIMxpaMirrored,
      kIMdefaultReflectiveScale,
      kIMspfTmaScale,
      kIMdefaultADFScale,
      kIMdefaultADFResolution,
      kIMuseNextGenPipeline,
      kIMgainHeadroomPrints,
      kIMgainHeadroomSlides,
      kIMscannerHasRGBMatrix,
      kIMprintMatrix,
      kIMswPrintMatrix,
      kIMprintLogMatrix,
      kIMslideMatrix,
      kIMslideLogMatrix,
      kIMkodachromeSlideMatrix,
      kIMkodachromeSlideLogMatrix,
      kIMneg3x3Matrix,
      kIMneg6x3Matrix,
      kIMnegOECFCoeffs,
      kIMgrayMatrix,
      kIMgrayMatrixOffset,
      kIMgrayMatrixSlope,
      kIMgrayMatrixGamma,
      kIMreflGammaRed,
      kIMreflGammaGreen,
      kIMreflGammaBlue,
      kIMreflSlopeRed,
      kIMreflSlopeGreen,
      kIMreflSlopeBlue,
      kIMreflOffsetRed,
      kIMreflOffsetGreen,
      kIMreflOffsetBlue,
      kIMreflUseFixedAlgorithm,
      kIMnegOffsetRed,
      kIMnegOffsetGreen,
      kIMnegOffsetBlue,
      kIMnegSlopeRed,
      kIMnegSlopeGreen,
      kIMnegSlopeBlue,
      kIMnegGammaRed,
      kIMnegGammaGreen,
      kIMnegGammaBlue,
      kIMnegDensityStepSize,
      kIMnegUseFixedAlgorithm,
      kIMslideOffsetRed,
      kIMslideOffsetGreen,
      kIMslideOffsetBlue,
      kIMslideSlopeRed,
      kIMslideSlopeGreen,
      kIMslideSlopeBlue,
      kIMslideGammaRed,
      kIMslideGammaGreen,
      kIMslideGammaBlue,
      kIMslideUseFixedAlgorithm,
      kIMkodachromeOffsetRed,
      kIMkodachromeOffsetGreen,
      kIMkodachromeOffsetBlue,
      kIMkodachromeSlopeRed,
      kIMkodachromeSlopeGreen,
      kIMkodachromeSlopeBlue,
      kIMkodachromeGammaRed,
      kIMkodachromeGammaGreen,
      kIMkodachromeGammaBlue,
      kIMlinearizeBreakPoint,
      kIMlinearizeSmoothingRange,
      kIMmatrixBreakPoint,
      kIMmatrixSmoothingRange,
      kIMslideLinearizeBreakPoint,
      kIMslideLinearizeSmoothingRange,
      kIMslideMatrixBreakPoint,
      kIMslideMatrixSmoothingRange,
      kIMmaxFlatbedExposureSlope,
      kIMuseFixAlgorithm,
      kIMselDPMaxDensity,
      kIMselDPRadius,
      kIMselDPFlare,
      kIMdarkAchromMidpointDensity,
      kIMdarkAchromSlope,
      kIMdarkCalOffset,
      kIMslideShadowDesaturation,
      kIMsharpenStrength0,
      kIMsharpenStrength1,
      kIMsharpenStrength2,
      kIMsharpenStrength3,
      kIMsharpenStrength4,
      kIMsmoothingLimit,
      kIMsmoothingMin,
      kIMscannerLacksBWSharpening,
      kIMuseBiselSmooth,
      kIMuseBiselSharp,
      kIMbiselSharpenStrength0,
      kIMbiselSharpenStrength1,
      kIMbiselSharpenStrength2,
      kIMbiselSharpenStrength3,
      kIMbiselSharpenStrength4,
      kIMbiselSharpenNoise0,
      kIMbiselSharpenNoise1,
      kIMbiselSharpenNoise2,
      kIMbiselSharpenNoise3,
      kIMbiselSharpenNoise4,
      kIMbiselSmoothNoise,
      kIMbiselSmoothSmooth,
      kIMbiselSharpSmooth,
      kIMbiselSharpClip,
      kIMsoftenStrengthRed,
      kIMsoftenStrengthGreen,
      kIMsoftenStrengthBlue,
      kIMsoftenSkipPixLeft,
      kIMsoftenSkipPixRight,
      kIMdestreakCount,
      kIMdestreakCoeffs,
      kIMdustnscratchCount,
      kIMdustnscratchCoeffs,
      kIMhwDustnscratchCount,
      kIMhwDustnscratchCoeffs,
      kIMdeepPixelAvailable,
      kIMslideDefaultSelection,
      kIMnegDefaultSelection,
      kIMhwFirmwareVersion,
      kIMexclusionAreaCount,
      kIMexclusionAreas,
      kIMrcfData,
      kIMrcfDataSize,
      kIMkodachromeAvail,
  };
  return ids;
}

void TscanAttribKembra::initAttrib() {
  if (fDriver != nullptr) fDriver->getSpecialMaxPixProcessing(&fSpecialMaxPix);
  for (COLLAB_MSG id :
       {kIMdeepPixelActive, kIMadfAvailable, kIMadfEnabled, kIMxpaScanEnabled,
        kIMphotoNegativeEnabled, kIManalysisDone, kIMs3lReflectiveEnabled, kIMs3lTMAEnabled}) {
    CoSubscribeAndUpdate(id);
  }
  for (COLLAB_MSG id : {kIMisPreview, kIMpreviewStart, kIMpassIdle}) CoSubscribe(id);
  publish();
}

void TscanAttribKembra::publish() {
  for (COLLAB_MSG id : Ids()) CoPublish(id);
}

bool TscanAttribKembra::SixColourReflectiveFinal() {
  return Mode(kIMs3lReflectiveEnabled) && !Mode(kIMisPreview);
}

bool TscanAttribKembra::SixColourTransparencyFinal() {
  return Mode(kIMs3lTMAEnabled) && !Mode(kIMisPreview);
}

bool TscanAttribKembra::LargeFormat() {
  return CollabInt(CoGetValue(kIManalysisDone)) == kLargeFormatTemplate;
}

TscanAttribKembra::Media TscanAttribKembra::currentMedia() {
  if (!Mode(kIMxpaScanEnabled)) return kReflective;
  return Mode(kIMphotoNegativeEnabled) ? kNegative : kSlide;
}

_COLOR_COEFFS_FIX* TscanAttribKembra::getNegColorCoeffs() {
  if (fNegCoeffs.initialized == 0 && fDriver != nullptr) {
    if (SixColourTransparencyFinal()) {
      fDriver->getT5RNegCoeffs(&fNegCoeffs);
    } else {
      fDriver->getNegCoeffs2(&fNegCoeffs);
    }
  }
  return &fNegCoeffs;
}

_COLOR_COEFFS_FIX* TscanAttribKembra::getSlideColorCoeffs(bool kodachrome) {
  if ((fSlideCoeffs.initialized == 0 || fKchromeCoeffs.initialized == 0) && fDriver != nullptr) {
    if (SixColourTransparencyFinal()) {
      fDriver->getT5RSlideCoeffs(&fSlideCoeffs);
      fDriver->getT5RKchromeSlideCoeffs(&fKchromeCoeffs);
    } else {
      fDriver->getSlideCoeffs2(&fSlideCoeffs);
      fDriver->getKchromeSlideCoeffs2(&fKchromeCoeffs);
    }
  }
  return kodachrome ? &fKchromeCoeffs : &fSlideCoeffs;
}

_COLOR_COEFFS_FIX* TscanAttribKembra::getFlatbedColorCoeffs() {
  if (fFlatbedCoeffs.initialized == 0 && fDriver != nullptr) {
    if (SixColourReflectiveFinal()) {
      fDriver->getT5RFlatbedCoeffs(&fFlatbedCoeffs);
    } else if (MaxPixel()) {
      fDriver->getFlatbedCoeffsMaxPix2(&fFlatbedCoeffs);
    } else {
      fDriver->getFlatbedCoeffs2(&fFlatbedCoeffs);
    }
  }
  return &fFlatbedCoeffs;
}

_COLOR_COEFFS_FIX* TscanAttribKembra::getADFColorCoeffs() {
  if (fADFCoeffs.initialized == 0 && fDriver != nullptr) {
    if (MaxPixel()) {
      fDriver->getFlatbedCoeffsMaxPix2(&fADFCoeffs);
    } else {
      fDriver->getADFCoeffs2(&fADFCoeffs);
    }
  }
  return &fADFCoeffs;
}

_COLOR_COEFFS_FIX* TscanAttribKembra::getReflectiveColorCoeffs() {
  return Mode(kIMadfEnabled) ? getADFColorCoeffs() : getFlatbedColorCoeffs();
}

double* TscanAttribKembra::getPrintMatrix() {
  if (fDriver == nullptr) return fPrintMatrix;
  if (Mode(kIMadfEnabled)) {
    if (MaxPixel()) {
      fDriver->getADFMatrixMaxPix(fADFMatrix);
    } else {
      fDriver->getADFMatrix(fADFMatrix);
    }
    return fADFMatrix;
  }
  if (SixColourReflectiveFinal()) {
    fDriver->getT5RPrintMatrix(fPrintMatrix);
  } else if (MaxPixel()) {
    fDriver->getPrintMatrixMaxPix(fPrintMatrix);
  } else {
    fDriver->getPrintMatrix(fPrintMatrix);
  }
  return fPrintMatrix;
}

_SHARP_SMOOTH_COEFFS* TscanAttribKembra::getSharpSmoothCoeffs() {
  if (fSharp[kReflective].initialized == 0 && fDriver != nullptr) {
    if (MaxPixel()) {
      fDriver->getSharpSmoothCoeffsMaxPix(&fSharp[kReflective]);
    } else {
      fDriver->getSharpSmoothCoeffs(&fSharp[kReflective]);
    }
    fDriver->getSlideSharpSmoothCoeffs(&fSharp[kSlide]);
    fDriver->getNegSharpSmoothCoeffs(&fSharp[kNegative]);
  }
  return &fSharp[currentMedia()];
}

_SHARP_SMOOTH_COEFFS_2* TscanAttribKembra::getSharpSmoothCoeffs2() {
  if (fSharp2[kReflective].initialized == 0 && fDriver != nullptr) {
    fDriver->getSharpSmoothCoeffs2(&fSharp2[kReflective]);
    fDriver->getSlideSharpSmoothCoeffs2(&fSharp2[kSlide]);
    fDriver->getNegSharpSmoothCoeffs2(&fSharp2[kNegative]);
  }
  return &fSharp2[currentMedia()];
}

_DARK_TUNING_COEFFS_2* TscanAttribKembra::getDarkTuningCoeffs() {
  if (fDarkTuning.initialized == 0 && fDriver != nullptr)
    fDriver->getDarkTuningCoeffs2(&fDarkTuning);
  return &fDarkTuning;
}

_DARK_VALUES_FIX* TscanAttribKembra::getDarkValuesFix() {
  const Media media = currentMedia();
  _DARK_VALUES_FIX* record = &fDarkValues[media];
  if (record->initialized == 0 && fDriver != nullptr) {
    if (media == kNegative) {
      fDriver->getNegDarkValuesFix(record);
    } else if (media == kSlide) {
      fDriver->getSlideDarkValuesFix(record);
    } else {
      fDriver->getPrintDarkValuesFix(record);
    }
  }
  return record;
}

_DEFAULTS* TscanAttribKembra::getDefaults() {
  if (fDefaults.initialized == 0 && fDriver != nullptr) fDriver->getDefaults(&fDefaults);
  return &fDefaults;
}

_ENHANCED_DEFAULTS* TscanAttribKembra::getEnhancedDefaults() {
  if (fEnhanced.initialized == 0 && fDriver != nullptr) fDriver->getEnhancedDefaults(&fEnhanced);
  return &fEnhanced;
}

_GRAY_MATRIX_COEFFS* TscanAttribKembra::getGrayMatrixCoeffs() {
  if (fGray.initialized == 0 && fDriver != nullptr) fDriver->getGrayMatrixCoeffs(&fGray);
  return &fGray;
}

_SOFTEN_CENTER_COEFFS* TscanAttribKembra::getSoftenCenterCoeffs() {
  if (fSoften.initialized == 0 && fDriver != nullptr) fDriver->getSoftenCenterCoeffs(&fSoften);
  return &fSoften;
}

std::int32_t TscanAttribKembra::getLidColor() {
  const _DEFAULTS* d = getDefaults();
  return Mode(kIMadfAvailable) ? d->adfLidColor : d->lidColor;
}

std::uint8_t TscanAttribKembra::scannerHasRGBMatrix() {
  std::uint8_t available = 0;
  if (fDriver == nullptr || fDriver->HWMatrixAvail(&available) < 0) return 0;
  return available != 0 ? 1 : 0;
}

TscanAttribKembra::List<_DESTREAK_COEFFS>& TscanAttribKembra::getDestreakCoeffs() {
  if (fDestreak[kReflective].count == -1 && fDriver != nullptr) {
    ReadList(fDestreak[kReflective].items, [&](unsigned long* n, _DESTREAK_COEFFS** a) {
      fDriver->getFlatbedDestreakCoeffs(n, a);
    });
    ReadList(fDestreak[kSlide].items, [&](unsigned long* n, _DESTREAK_COEFFS** a) {
      fDriver->getSlideDestreakCoeffs(n, a);
    });
    ReadList(fDestreak[kNegative].items,
             [&](unsigned long* n, _DESTREAK_COEFFS** a) { fDriver->getNegDestreakCoeffs(n, a); });
    for (auto& list : fDestreak) {
      if (list.items.empty()) list.items = {{0, 2, 0, 0, 0}};
      list.count = static_cast<long>(list.items.size());
    }
  }
  return fDestreak[currentMedia()];
}

TscanAttribKembra::List<_DUSTNSCRATCH_COEFFS>& TscanAttribKembra::getDustnscratchCoeffs() {
  enum { kFlatbed, kSlideList, kNegativeList, kLarge };
  if (fDust[kFlatbed].count == -1 && fDriver != nullptr) {
    ReadList(fDust[kFlatbed].items, [&](unsigned long* n, _DUSTNSCRATCH_COEFFS** a) {
      fDriver->getFlatbedDustnscratchCoeffs(n, a);
    });
    ReadList(fDust[kSlideList].items, [&](unsigned long* n, _DUSTNSCRATCH_COEFFS** a) {
      fDriver->getSlideDustnscratchCoeffs(n, a);
    });
    ReadList(fDust[kNegativeList].items, [&](unsigned long* n, _DUSTNSCRATCH_COEFFS** a) {
      fDriver->getNegDustnscratchCoeffs(n, a);
    });
    ReadList(fDust[kLarge].items, [&](unsigned long* n, _DUSTNSCRATCH_COEFFS** a) {
      fDriver->getLargeFormatDustnscratchCoeffs(n, a);
    });
    if (fDust[kFlatbed].items.empty()) {
      fDust[kFlatbed].items = {{0, 3, 4, 10}, {300, 5, 4, 10}, {600, 7, 4, 10}, {1200, 9, 5, 10}};
    }
    if (fDust[kSlideList].items.empty()) fDust[kSlideList].items = {{0, 5, 2, 5}, {1200, 9, 3, 5}};
    if (fDust[kNegativeList].items.empty()) {
      fDust[kNegativeList].items = {{0, 7, 2, 5}, {1200, 11, 3, 5}};
    }
    if (fDust[kLarge].items.empty()) fDust[kLarge].items = fDust[kSlideList].items;
    for (auto& list : fDust) list.count = static_cast<long>(list.items.size());
  }
  if (!Mode(kIMxpaScanEnabled)) return fDust[kFlatbed];
  if (Mode(kIMphotoNegativeEnabled)) return fDust[kNegativeList];
  return LargeFormat() ? fDust[kLarge] : fDust[kSlideList];
}

TscanAttribKembra::List<_HW_DUSTNSCRATCH_COEFFS>& TscanAttribKembra::getHWDustnscratchCoeffs() {
  enum { kSlideList, kNegativeList, kLarge };
  if (fHWDust[kSlideList].count == -1 && fDriver != nullptr) {
    ReadList(fHWDust[kSlideList].items, [&](unsigned long* n, _HW_DUSTNSCRATCH_COEFFS** a) {
      fDriver->getHWSlideDustnscratchCoeffs(n, a);
    });
    ReadList(fHWDust[kNegativeList].items, [&](unsigned long* n, _HW_DUSTNSCRATCH_COEFFS** a) {
      fDriver->getHWNegDustnscratchCoeffs(n, a);
    });
    ReadList(fHWDust[kLarge].items, [&](unsigned long* n, _HW_DUSTNSCRATCH_COEFFS** a) {
      fDriver->getHWLargeFormatDustnscratchCoeffs(n, a);
    });
    for (int k : {kSlideList, kNegativeList}) {
      if (fHWDust[k].items.empty()) fHWDust[k].items = {{0, 5, -1.0, -3.0}};
    }
    if (fHWDust[kLarge].items.empty()) fHWDust[kLarge].items = fHWDust[kSlideList].items;
    for (auto& list : fHWDust) list.count = static_cast<long>(list.items.size());
  }
  if (Mode(kIMxpaScanEnabled) && !Mode(kIMphotoNegativeEnabled)) {
    return LargeFormat() ? fHWDust[kLarge] : fHWDust[kSlideList];
  }
  return fHWDust[kNegativeList];
}

void TscanAttribKembra::getExclusionAreas() {
  if (fExclusion.count != -1) return;
  fExclusion.count = 0;
  if (fDriver == nullptr) return;
  unsigned long count = 0;
  _EXCLUSION_AREAS* areas = nullptr;
  fDriver->getExclusionAreas(&count, &areas);
  if (areas == nullptr) return;
  // No copy: no areas, never the driver's count beside a null array.
  if (orv::carbon::MayAllocate(static_cast<std::int64_t>(count * sizeof(EXCLUSION_AREA)))) {
    fExclusion.items.resize(count);
    for (unsigned long i = 0; i < count; ++i) {
      EXCLUSION_AREA& a = fExclusion.items[i];
      a.usage = static_cast<std::int32_t>(areas[i].usage);
      a.left = static_cast<std::int32_t>(areas[i].left);
      a.top = static_cast<std::int32_t>(areas[i].top);
      a.right = static_cast<std::int32_t>(areas[i].right);
      a.bottom = static_cast<std::int32_t>(areas[i].bottom);
    }
    fExclusion.count = static_cast<long>(count);
  }
  DisposePtr(reinterpret_cast<Ptr>(areas));
}

bool TscanAttribKembra::getRCFData() {
  if (fRCF != nullptr) return true;
  if (fDriver == nullptr) return false;
  unsigned long length = 0;
  if (fDriver->getRCF(nullptr, &length) < 0 || length == 0) return false;
  std::unique_ptr<char[]> block(new (std::nothrow) char[length + 1]);
  if (block == nullptr) return false;
  std::memset(block.get(), 0, length + 1);
  unsigned long got = length;
  fDriver->getRCF(block.get(), &got);
  fRCF = std::move(block);
  fRCFLength = length;
  return true;
}

const TrectBase* TscanAttribKembra::DefaultSelection(bool negative) {
  TrectBase& kept = negative ? fNegSelection : fSlideSelection;
  if ((kept.Width() <= 0 || kept.Height() <= 0) && fDriver != nullptr) {
    _SELECTION_AREA area{};
    const IKembra::Result r = negative ? fDriver->getNegDefaultSelection(&area)
                                       : fDriver->getSlideDefaultSelection(&area);
    if (r >= 0) {
      kept.top = static_cast<std::int32_t>(area.top);
      kept.left = static_cast<std::int32_t>(area.left);
      kept.bottom = static_cast<std::int32_t>(area.bottom);
      kept.right = static_cast<std::int32_t>(area.right);
    }
  }
  return &kept;
}

COLLAB_VALUE TscanAttribKembra::CoPublisherGetValue(COLLAB_MSG id) {
  const bool t5rTma = SixColourTransparencyFinal();
  switch (id) {
    // The defaults.
    case kIMdefaultHighlight:
      return getDefaults()->defaultHighlight;
    case kIMdefaultShadowADF:
      return getDefaults()->defaultShadowADF;
    case kIMsrgbTransfer:
      return Flag(getDefaults()->scannerGammaFixed);
    case kIMenhancedColorByDefault:
      return Flag(getDefaults()->enhancedColorByDefault);
    case kIMphotoNegativeCapable:
      return Flag(getDefaults()->negativeCapable);
    case kIMdefaultBWScanChannel:
      return getDefaults()->grayChannel;
    case kIMdefaultContoneResolution:
      return getDefaults()->defaultPhotoResolution;
    case kIMspfTmaResolution:
      return getDefaults()->defaultXPAResolution;
    case kIMlidColor:
      return getLidColor();
    case kIMxpaMirrored: {
      std::uint8_t mirror = 0;
      if (fDriver != nullptr) {
        fDriver->getXPAMirror(static_cast<std::uint16_t>(CoGetValue(kIMxpaTemplateNumber)),
                              &mirror);
      }
      return Flag(mirror);
    }
    // The enhanced defaults.
    case kIMdefaultReflectiveScale:
      return Fix(getEnhancedDefaults()->defaultReflectiveScale / 100.0);
    case kIMspfTmaScale:
      return Fix(getEnhancedDefaults()->defaultXPAScale / 100.0);
    case kIMdefaultADFScale:
      return Fix(getEnhancedDefaults()->defaultADFScale / 100.0);
    case kIMdefaultADFResolution:
      return getEnhancedDefaults()->defaultADFResolution;
    case kIMuseNextGenPipeline:
      return Flag(getEnhancedDefaults()->useNextGenPipeline);
    case kIMgainHeadroomPrints:
      return Fix(getEnhancedDefaults()->gainHeadroomPrints);
    case kIMgainHeadroomSlides:
      return Fix(getEnhancedDefaults()->gainHeadroomSlides);
    // Matrices.
    case kIMscannerHasRGBMatrix:
      return scannerHasRGBMatrix();
    case kIMprintMatrix:
      return scannerHasRGBMatrix() != 0 ? Address(getPrintMatrix()) : 0;
    case kIMswPrintMatrix:
      return scannerHasRGBMatrix() == 0 ? Address(getPrintMatrix()) : 0;
    case kIMprintLogMatrix:
      if (fDriver != nullptr) {
        if (SixColourReflectiveFinal()) {
          fDriver->getT5RPrintLogMatrix(fPrintLog);
        } else {
          fDriver->getPrintLogMatrix(fPrintLog);
        }
      }
      return Address(fPrintLog);
    case kIMslideMatrix:
      if (fDriver != nullptr) {
        t5rTma ? fDriver->getT5RSlideMatrix(fSlideMatrix) : fDriver->getSlideMatrix(fSlideMatrix);
      }
      return Address(fSlideMatrix);
    case kIMslideLogMatrix:
      if (fDriver != nullptr) {
        t5rTma ? fDriver->getT5RSlideLogMatrix(fSlideLog) : fDriver->getSlideLogMatrix(fSlideLog);
      }
      return Address(fSlideLog);
    case kIMkodachromeSlideMatrix:
      if (fDriver != nullptr) {
        t5rTma ? fDriver->getT5RKchromeSlideMatrix(fKchromeMatrix)
               : fDriver->getKchromeSlideMatrix(fKchromeMatrix);
      }
      return Address(fKchromeMatrix);
    case kIMkodachromeSlideLogMatrix:
      if (fDriver != nullptr) {
        t5rTma ? fDriver->getT5RKchromeSlideLogMatrix(fKchromeLog)
               : fDriver->getKchromeSlideLogMatrix(fKchromeLog);
      }
      return Address(fKchromeLog);
    case kIMneg3x3Matrix:
      if (fDriver != nullptr) {
        t5rTma ? fDriver->getT5RNeg3x3Matrix(fNeg3x3) : fDriver->getNeg3x3Matrix(fNeg3x3);
      }
      return Address(fNeg3x3);
    case kIMneg6x3Matrix:
      if (fDriver != nullptr) {
        t5rTma ? fDriver->getT5RNeg3x6Matrix(fNeg6x3) : fDriver->getNeg6x3Matrix(fNeg6x3);
      }
      return Address(fNeg6x3);
    case kIMnegOECFCoeffs:
      if (currentMedia() == kNegative && fDriver != nullptr) {
        t5rTma ? fDriver->getT5RNegOECFCoeffs(fOECF) : fDriver->getNegOECFCoeffs(fOECF);
      } else {
        std::copy(kDefaultOECF, kDefaultOECF + 6, fOECF);
      }
      return Address(fOECF);
    case kIMgrayMatrix:
      return Address(getGrayMatrixCoeffs()->matrix);
    case kIMgrayMatrixOffset:
      return Fix(getGrayMatrixCoeffs()->offset);
    case kIMgrayMatrixSlope:
      return Fix(getGrayMatrixCoeffs()->slope);
    case kIMgrayMatrixGamma:
      return Fix(getGrayMatrixCoeffs()->gamma);
    // Colour coefficients: reflective (feeder or flatbed), negative, slide,
    // Kodachrome slide.
    case kIMreflGammaRed:
      return Fix(getReflectiveColorCoeffs()->redGamma);
    case kIMreflGammaGreen:
      return Fix(getReflectiveColorCoeffs()->greenGamma);
    case kIMreflGammaBlue:
      return Fix(getReflectiveColorCoeffs()->blueGamma);
    case kIMreflSlopeRed:
      return Fix(getReflectiveColorCoeffs()->redSlope);
    case kIMreflSlopeGreen:
      return Fix(getReflectiveColorCoeffs()->greenSlope);
    case kIMreflSlopeBlue:
      return Fix(getReflectiveColorCoeffs()->blueSlope);
    case kIMreflOffsetRed:
      return Fix(getReflectiveColorCoeffs()->redOffset);
    case kIMreflOffsetGreen:
      return Fix(getReflectiveColorCoeffs()->greenOffset);
    case kIMreflOffsetBlue:
      return Fix(getReflectiveColorCoeffs()->blueOffset);
    case kIMreflUseFixedAlgorithm:
      return Flag(getReflectiveColorCoeffs()->useFixedAlgorithm);
    case kIMnegOffsetRed:
      return Fix(getNegColorCoeffs()->redOffset);
    case kIMnegOffsetGreen:
      return Fix(getNegColorCoeffs()->greenOffset);
    case kIMnegOffsetBlue:
      return Fix(getNegColorCoeffs()->blueOffset);
    case kIMnegSlopeRed:
      return Fix(getNegColorCoeffs()->redSlope);
    case kIMnegSlopeGreen:
      return Fix(getNegColorCoeffs()->greenSlope);
    case kIMnegSlopeBlue:
      return Fix(getNegColorCoeffs()->blueSlope);
    case kIMnegGammaRed:
      return Fix(getNegColorCoeffs()->redGamma);
    case kIMnegGammaGreen:
      return Fix(getNegColorCoeffs()->greenGamma);
    case kIMnegGammaBlue:
      return Fix(getNegColorCoeffs()->blueGamma);
    case kIMnegDensityStepSize:
      return Fix(getNegColorCoeffs()->negDensityStepSize);
    case kIMnegUseFixedAlgorithm:
      return Flag(getNegColorCoeffs()->useFixedAlgorithm);
    case kIMslideOffsetRed:
      return Fix(getSlideColorCoeffs(false)->redOffset);
    case kIMslideOffsetGreen:
      return Fix(getSlideColorCoeffs(false)->greenOffset);
    case kIMslideOffsetBlue:
      return Fix(getSlideColorCoeffs(false)->blueOffset);
    case kIMslideSlopeRed:
      return Fix(getSlideColorCoeffs(false)->redSlope);
    case kIMslideSlopeGreen:
      return Fix(getSlideColorCoeffs(false)->greenSlope);
    case kIMslideSlopeBlue:
      return Fix(getSlideColorCoeffs(false)->blueSlope);
    case kIMslideGammaRed:
      return Fix(getSlideColorCoeffs(false)->redGamma);
    case kIMslideGammaGreen:
      return Fix(getSlideColorCoeffs(false)->greenGamma);
    case kIMslideGammaBlue:
      return Fix(getSlideColorCoeffs(false)->blueGamma);
    case kIMslideUseFixedAlgorithm:
      return Flag(getSlideColorCoeffs(false)->useFixedAlgorithm);
    case kIMkodachromeOffsetRed:
      return Fix(getSlideColorCoeffs(true)->redOffset);
    case kIMkodachromeOffsetGreen:
      return Fix(getSlideColorCoeffs(true)->greenOffset);
    case kIMkodachromeOffsetBlue:
      return Fix(getSlideColorCoeffs(true)->blueOffset);
    case kIMkodachromeSlopeRed:
      return Fix(getSlideColorCoeffs(true)->redSlope);
    case kIMkodachromeSlopeGreen:
      return Fix(getSlideColorCoeffs(true)->greenSlope);
    case kIMkodachromeSlopeBlue:
      return Fix(getSlideColorCoeffs(true)->blueSlope);
    case kIMkodachromeGammaRed:
      return Fix(getSlideColorCoeffs(true)->redGamma);
    case kIMkodachromeGammaGreen:
      return Fix(getSlideColorCoeffs(true)->greenGamma);
    case kIMkodachromeGammaBlue:
      return Fix(getSlideColorCoeffs(true)->blueGamma);
    // Dark tuning.
    case kIMlinearizeBreakPoint:
      return Mode(kIMadfEnabled) ? getDarkTuningCoeffs()->adfLinearizeBreakPoint
                                 : getDarkTuningCoeffs()->printLinearizeBreakPoint;
    case kIMlinearizeSmoothingRange:
      return Mode(kIMadfEnabled) ? getDarkTuningCoeffs()->adfLinearizeSmoothingRange
                                 : getDarkTuningCoeffs()->printLinearizeSmoothingRange;
    case kIMmatrixBreakPoint:
      return Mode(kIMadfEnabled) ? getDarkTuningCoeffs()->adfMatrixBreakPoint
                                 : getDarkTuningCoeffs()->printMatrixBreakPoint;
    case kIMmatrixSmoothingRange:
      return Mode(kIMadfEnabled) ? getDarkTuningCoeffs()->adfMatrixSmoothingRange
                                 : getDarkTuningCoeffs()->printMatrixSmoothingRange;
    case kIMslideLinearizeBreakPoint:
      return getDarkTuningCoeffs()->slideLinearizeBreakPoint;
    case kIMslideLinearizeSmoothingRange:
      return getDarkTuningCoeffs()->slideLinearizeSmoothingRange;
    case kIMslideMatrixBreakPoint:
      return getDarkTuningCoeffs()->slideMatrixBreakPoint;
    case kIMslideMatrixSmoothingRange:
      return getDarkTuningCoeffs()->slideMatrixSmoothingRange;
    case kIMmaxFlatbedExposureSlope:
      return Fix(getDarkTuningCoeffs()->maxFlatbedExposureSlope);
    // Dark values of the current media.
    case kIMuseFixAlgorithm:
      return Flag(getDarkValuesFix()->useFixAlgorithm);
    case kIMselDPMaxDensity:
      return Fix(getDarkValuesFix()->selDPMaxDensity);
    case kIMselDPRadius:
      return Fix(getDarkValuesFix()->selDPRadius);
    case kIMselDPFlare:
      return getDarkValuesFix()->selDPFlare;
    case kIMdarkAchromMidpointDensity:
      return Fix(getDarkValuesFix()->darkAchromMidpointDensity);
    case kIMdarkAchromSlope:
      return Fix(getDarkValuesFix()->darkAchromSlope);
    case kIMdarkCalOffset:
      return Fix(0.0);
    case kIMslideShadowDesaturation:
      return 0;
    // Sharpening and smoothing of the current media.
    case kIMsharpenStrength0:
      return getSharpSmoothCoeffs()->sharpenStrength0;
    case kIMsharpenStrength1:
      return getSharpSmoothCoeffs()->sharpenStrength1;
    case kIMsharpenStrength2:
      return getSharpSmoothCoeffs()->sharpenStrength2;
    case kIMsharpenStrength3:
      return getSharpSmoothCoeffs()->sharpenStrength3;
    case kIMsharpenStrength4:
      return getSharpSmoothCoeffs()->sharpenStrength4;
    case kIMsmoothingLimit:
      return getSharpSmoothCoeffs()->smoothingLimit;
    case kIMsmoothingMin:
      return getSharpSmoothCoeffs()->smoothingMin;
    case kIMscannerLacksBWSharpening: {
      getSharpSmoothCoeffs();
      getSharpSmoothCoeffs2();
      const _SHARP_SMOOTH_COEFFS_2& second = fSharp2[kReflective];
      if (second.useBiselSmooth != 0 || second.useBiselSharp != 0) {
        return Flag(second.biselSkipBWSharpening);
      }
      return Flag(fSharp[kReflective].scannerLacksBWSharpening);
    }
    case kIMuseBiselSmooth:
      return getSharpSmoothCoeffs2()->useBiselSmooth != 0 ? Fix(1.0) : 0;
    case kIMuseBiselSharp:
      return getSharpSmoothCoeffs2()->useBiselSharp != 0 ? Fix(1.0) : 0;
    case kIMbiselSharpenStrength0:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenStrength0);
    case kIMbiselSharpenStrength1:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenStrength1);
    case kIMbiselSharpenStrength2:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenStrength2);
    case kIMbiselSharpenStrength3:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenStrength3);
    case kIMbiselSharpenStrength4:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenStrength4);
    case kIMbiselSharpenNoise0:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenNoise0);
    case kIMbiselSharpenNoise1:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenNoise1);
    case kIMbiselSharpenNoise2:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenNoise2);
    case kIMbiselSharpenNoise3:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenNoise3);
    case kIMbiselSharpenNoise4:
      return Fix(getSharpSmoothCoeffs2()->biselSharpenNoise4);
    case kIMbiselSmoothNoise:
      return Fix(getSharpSmoothCoeffs2()->biselSmoothNoise);
    case kIMbiselSmoothSmooth:
      return Fix(getSharpSmoothCoeffs2()->biselSmoothSmooth);
    case kIMbiselSharpSmooth:
      return Fix(getSharpSmoothCoeffs2()->biselSharpSmooth);
    case kIMbiselSharpClip:
      return Fix(getSharpSmoothCoeffs2()->biselSharpClip);
    // Soften centre.
    case kIMsoftenStrengthRed:
      return getSoftenCenterCoeffs()->redStrength;
    case kIMsoftenStrengthGreen:
      return getSoftenCenterCoeffs()->greenStrength;
    case kIMsoftenStrengthBlue:
      return getSoftenCenterCoeffs()->blueStrength;
    case kIMsoftenSkipPixLeft:
      return getSoftenCenterCoeffs()->skipPixLeft;
    case kIMsoftenSkipPixRight:
      return getSoftenCenterCoeffs()->skipPixRight;
    // Correction lists of the current media.
    case kIMdestreakCount:
      return getDestreakCoeffs().count;
    case kIMdestreakCoeffs:
      return Address(getDestreakCoeffs().items.data());
    case kIMdustnscratchCount:
      return getDustnscratchCoeffs().count;
    case kIMdustnscratchCoeffs:
      return Address(getDustnscratchCoeffs().items.data());
    case kIMhwDustnscratchCount:
      return getHWDustnscratchCoeffs().count;
    case kIMhwDustnscratchCoeffs:
      return Address(getHWDustnscratchCoeffs().items.data());
    // The rest.
    case kIMdeepPixelAvailable:
      return Flag(fSpecialMaxPix);
    case kIMslideDefaultSelection:
      return Address(DefaultSelection(false));
    case kIMnegDefaultSelection:
      return Address(DefaultSelection(true));
    case kIMhwFirmwareVersion:
      if (fDriver == nullptr) return 0;
      std::fill(std::begin(fFirmware), std::end(fFirmware), L'\0');
      if (fDriver->getFirmwareVersion(fFirmware, std::size(fFirmware)) < 0 || fFirmware[0] == 0) {
        return 0;
      }
      return Address(fFirmware);
    case kIMexclusionAreaCount:
      getExclusionAreas();
      return fExclusion.count;
    case kIMexclusionAreas:
      getExclusionAreas();
      return fExclusion.count > 0 ? Address(fExclusion.items.data()) : 0;
    case kIMrcfData:
      return getRCFData() ? Address(fRCF.get()) : 0;
    case kIMrcfDataSize:
      return getRCFData() ? static_cast<COLLAB_VALUE>(fRCFLength) : 0;
    case kIMkodachromeAvail: {
      std::uint8_t available = 0;
      if (fDriver == nullptr || fDriver->getKodachromeAvail(&available) < 0) return 0;
      return Flag(available);
    }
    default:
      return 0;
  }
}

void TscanAttribKembra::Post(std::initializer_list<COLLAB_MSG> ids) {
  for (COLLAB_MSG id : ids) CoPostMessage(id);
}

void TscanAttribKembra::CoReceiveMessage(COLLAB_MSG id) {
  // What both media switches change.
  auto postMediaDependent = [this] {
    Post({kIMsmoothingMin,          kIMsmoothingLimit,        kIMsharpenStrength0,
          kIMsharpenStrength1,      kIMsharpenStrength2,      kIMsharpenStrength3,
          kIMsharpenStrength4,      kIMuseBiselSmooth,        kIMbiselSmoothSmooth,
          kIMbiselSharpenStrength0, kIMbiselSharpenStrength1, kIMbiselSharpenStrength2,
          kIMbiselSharpenStrength3, kIMbiselSharpenStrength4, kIMbiselSharpenNoise0,
          kIMbiselSharpenNoise1,    kIMbiselSharpenNoise2,    kIMbiselSharpenNoise3,
          kIMbiselSharpenNoise4,    kIMbiselSmoothNoise,      kIMuseBiselSharp,
          kIMbiselSharpSmooth,      kIMbiselSharpClip,        kIMdestreakCount,
          kIMdestreakCoeffs,        kIMdustnscratchCount,     kIMdustnscratchCoeffs,
          kIMhwDustnscratchCount,   kIMhwDustnscratchCoeffs});
  };
  auto postReflectiveCoeffs = [this] {
    Post({kIMreflGammaRed, kIMreflGammaGreen, kIMreflGammaBlue, kIMreflSlopeRed, kIMreflSlopeGreen,
          kIMreflSlopeBlue, kIMreflOffsetRed, kIMreflOffsetGreen, kIMreflOffsetBlue});
  };
  switch (id) {
    case kIMdeepPixelActive: {
      const std::int32_t deep = CollabInt(CoGetValue(kIMdeepPixelActive));
      if (fSpecialMaxPix == 0 || deep == fLastDeepPixel) return;
      fLastDeepPixel = deep;
      fFlatbedCoeffs.initialized = 0;
      getFlatbedColorCoeffs();
      fSharp[kReflective].initialized = 0;
      getSharpSmoothCoeffs();
      Post({kIMswPrintMatrix, kIMsmoothingMin, kIMsmoothingLimit, kIMsharpenStrength0,
            kIMsharpenStrength1, kIMsharpenStrength2, kIMsharpenStrength3, kIMsharpenStrength4,
            kIMscannerLacksBWSharpening});
      postReflectiveCoeffs();
      return;
    }
    case kIMadfEnabled:
      Post({kIMswPrintMatrix, kIMlinearizeBreakPoint, kIMlinearizeSmoothingRange,
            kIMmatrixBreakPoint, kIMmatrixSmoothingRange});
      postReflectiveCoeffs();
      return;
    case kIMadfAvailable:
      Post({kIMlidColor});
      return;
    case kIMxpaScanEnabled:
      postMediaDependent();
      Post({kIMselDPMaxDensity, kIMselDPRadius, kIMselDPFlare, kIMdarkAchromMidpointDensity,
            kIMdarkAchromSlope, kIMs3lTMAEnabled, kIMs3lReflectiveEnabled});
      return;
    case kIMphotoNegativeEnabled:
      postMediaDependent();
      Post({kIMnegOECFCoeffs, kIMselDPMaxDensity, kIMselDPRadius, kIMselDPFlare,
            kIMdarkAchromMidpointDensity, kIMdarkAchromSlope});
      return;
    case kIManalysisDone:
      Post({kIMdustnscratchCount, kIMdustnscratchCoeffs, kIMhwDustnscratchCount,
            kIMhwDustnscratchCoeffs});
      return;
    case kIMs3lReflectiveEnabled:
      if (Mode(kIMxpaScanEnabled)) return;
      fFlatbedCoeffs.initialized = 0;
      Post({kIMreflGammaRed, kIMreflGammaGreen, kIMreflGammaBlue, kIMreflOffsetRed,
            kIMreflOffsetGreen, kIMreflOffsetBlue, kIMreflSlopeRed, kIMreflSlopeGreen,
            kIMreflSlopeBlue, kIMswPrintMatrix, kIMprintLogMatrix});
      return;
    case kIMs3lTMAEnabled:
      if (!Mode(kIMxpaScanEnabled)) return;
      if (Mode(kIMphotoNegativeEnabled)) {
        fNegCoeffs.initialized = 0;
        Post({kIMnegOffsetRed, kIMnegOffsetGreen, kIMnegOffsetBlue, kIMnegSlopeRed,
              kIMnegSlopeGreen, kIMnegSlopeBlue, kIMnegGammaRed, kIMnegGammaGreen, kIMnegGammaBlue,
              kIMneg6x3Matrix, kIMneg3x3Matrix, kIMnegDensityStepSize});
      } else {
        fSlideCoeffs.initialized = 0;
        fKchromeCoeffs.initialized = 0;
        Post({kIMslideOffsetRed,        kIMslideOffsetGreen,
              kIMslideOffsetBlue,       kIMslideSlopeRed,
              kIMslideSlopeGreen,       kIMslideSlopeBlue,
              kIMslideGammaRed,         kIMslideGammaGreen,
              kIMslideGammaBlue,        kIMkodachromeOffsetRed,
              kIMkodachromeOffsetGreen, kIMkodachromeOffsetBlue,
              kIMkodachromeSlopeRed,    kIMkodachromeSlopeGreen,
              kIMkodachromeSlopeBlue,   kIMkodachromeGammaRed,
              kIMkodachromeGammaGreen,  kIMkodachromeGammaBlue,
              kIMslideMatrix,           kIMkodachromeSlideMatrix,
              kIMslideLogMatrix,        kIMkodachromeSlideLogMatrix});
      }
      return;
    case kIMisPreview: {
      const std::int32_t preview = CollabInt(CoGetValue(kIMisPreview));
      if (preview == fLastPreview) return;
      fLastPreview = preview;
      if (Mode(kIMxpaScanEnabled)) {
        if (Mode(kIMs3lTMAEnabled)) Post({kIMs3lTMAEnabled});
      } else if (Mode(kIMs3lReflectiveEnabled)) {
        Post({kIMs3lReflectiveEnabled});
      }
      return;
    }
    case kIMpreviewStart:
      if (Mode(kIMxpaScanEnabled)) fXpaPreviewStarted = true;
      return;
    case kIMpassIdle:
      if (fXpaPreviewStarted) {
        Post({kIMspeedModeRect});
        fXpaPreviewStarted = false;
      }
      return;
    default:
      return;
  }
}
