/*
 * Answers the board's questions about what a scanner can do and how its data should be corrected.
 * Answers() pairs each published id with a small getter; publish() announces those ids and
 * CoPublisherGetValue looks the getter up when somebody asks. Many getters read a driver record on
 * first use and keep it in a member, with its initialized flag or a count of -1 marking it as
 * unread. CoReceiveMessage keeps the answers in step with the scan mode: it clears the flags of
 * records whose variant has changed and posts the ids that must be asked again. Addresses given
 * out point into this object, so they are good only while it lives.
 */
#include "scanner/device/stages/TscanAttribKembra.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <unordered_map>

namespace {

// Used whenever the current media is not a negative, and as the starting content of fOECF.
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
  // The count means something only beside a real array. Clearing first makes a refused read leave
  // an empty list, which the callers fill with their defaults.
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
  // The driver is held for this object's whole life and let go in the destructor, so the source
  // has to keep its own pointer until this object is gone.
  if (fDriver != nullptr) fDriver->AddRef();
}

TscanAttribKembra::~TscanAttribKembra() {
  if (fDriver != nullptr) fDriver->Release();
}

void TscanAttribKembra::initAttrib() {
  // The flag is read before the subscriptions, because the deep-pixel case of CoReceiveMessage
  // returns early while it is zero.
  if (fDriver != nullptr) fDriver->getSpecialMaxPixProcessing(&fSpecialMaxPix);
  for (COLLAB_MSG id :
       {kIMdeepPixelActive, kIMadfAvailable, kIMadfEnabled, kIMxpaScanEnabled,
        kIMphotoNegativeEnabled, kIManalysisDone, kIMs3lReflectiveEnabled, kIMs3lTMAEnabled}) {
    CoSubscribeAndUpdate(id);
  }
  // For these three a change is what matters, not the value they hold at the start, so they are
  // subscribed without an update.
  for (COLLAB_MSG id : {kIMisPreview, kIMpreviewStart, kIMpassIdle}) CoSubscribe(id);
  publish();
}

void TscanAttribKembra::publish() {
  for (COLLAB_MSG id : Ids()) CoPublish(id);
}

// Six-colour data is for final scans: a preview uses the ordinary records even with the mode
// switched on. The preview case of CoReceiveMessage exists because of this rule.
bool TscanAttribKembra::SixColourReflectiveFinal() {
  return Mode(kIMs3lReflectiveEnabled) && !Mode(kIMisPreview);
}

bool TscanAttribKembra::SixColourTransparencyFinal() {
  return Mode(kIMs3lTMAEnabled) && !Mode(kIMisPreview);
}

// The value published with the finished analysis names the template found; 3 selects the
// large-format correction lists.
bool TscanAttribKembra::LargeFormat() {
  return CollabInt(CoGetValue(kIManalysisDone)) == kLargeFormatTemplate;
}

// The negative switch counts only in a transparency scan, so a switch left on during a flatbed
// scan still gives reflective.
TscanAttribKembra::Media TscanAttribKembra::currentMedia() {
  if (!Mode(kIMxpaScanEnabled)) return kReflective;
  return Mode(kIMphotoNegativeEnabled) ? kNegative : kSlide;
}

// The record is read once and then kept. It holds one variant at a time, so a change of six-colour
// mode or preview has to clear its flag before the other variant can be read.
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
  // Both slide records are read together so that they come from the same variant. If either one is
  // unread, both are fetched again.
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

// Six-colour wins over the maximum-pixel variant, which wins over the plain one. Since one record
// serves all three, the deep-pixel and six-colour cases of CoReceiveMessage clear its flag.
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

// The feeder has its own record, so switching between feeder and flatbed needs no fresh read:
// getReflectiveColorCoeffs just picks the other one.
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

// This is not cached: each call asks the driver for the matrix of the current mode, so mode
// changes need no flag to be cleared. The next call with the same feeder setting overwrites the
// returned buffer. Without a driver the stored matrix comes back as it is.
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

// The flag of the reflective record guards all three. Clearing that one makes the slide and
// negative records be read again too, while clearing either of the others has no effect here.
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

// Works as getSharpSmoothCoeffs does, with the reflective flag guarding the three records, but the
// read does not depend on the maximum-pixel mode.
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

// Each media has a record with its own flag, so a change of media reads at most one new record and
// a change back costs nothing.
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

// The choice goes by whether a feeder is fitted, not by whether it is in use. That is why the
// feeder-available message posts the lid colour again.
std::int32_t TscanAttribKembra::getLidColor() {
  const _DEFAULTS* d = getDefaults();
  return Mode(kIMadfAvailable) ? d->adfLidColor : d->lidColor;
}

// A missing driver or a refused query counts as having no matrix. The answer is always 0 or 1,
// whatever nonzero value the driver gives.
std::uint8_t TscanAttribKembra::scannerHasRGBMatrix() {
  std::uint8_t available = 0;
  if (fDriver == nullptr || fDriver->HWMatrixAvail(&available) < 0) return 0;
  return available != 0 ? 1 : 0;
}

// A count of -1 on the reflective list means that none of the three has been read. They are read
// together, once, and the count is then the real length, at least 1 because an empty list gets a
// default entry.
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
      // The count is set after the defaults are in, so the published count and the published array
      // agree.
      list.count = static_cast<long>(list.items.size());
    }
  }
  return fDestreak[currentMedia()];
}

// There are four lists, because slides have a separate one for large formats. They are read
// together on first use; later calls only choose among them, so a change of media or template
// needs a message but no fresh read.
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
    // The large-format list borrows the slide list, so this must come after the slide defaults are
    // filled in; before that it could copy an empty list.
    if (fDust[kLarge].items.empty()) fDust[kLarge].items = fDust[kSlideList].items;
    for (auto& list : fDust) list.count = static_cast<long>(list.items.size());
  }
  // Reflective scans are decided first, then negatives. The large format is looked at for slides
  // only: a negative with template 3 still gets the negative list.
  if (!Mode(kIMxpaScanEnabled)) return fDust[kFlatbed];
  if (Mode(kIMphotoNegativeEnabled)) return fDust[kNegativeList];
  return LargeFormat() ? fDust[kLarge] : fDust[kSlideList];
}

// There is no flatbed list here, so the slide list's count is the one that marks the lists as
// unread.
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
    // As with the software lists, the slide defaults have to be in place before the large-format
    // list copies them.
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
  // Set to 0 before the driver is asked, so that a missing driver, a null array or a refused
  // allocation leaves no areas and the question is not put again.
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
      // The fields are converted one by one because the driver's record and the published one are
      // different types; a block copy would depend on their layouts matching.
      a.usage = static_cast<std::int32_t>(areas[i].usage);
      a.left = static_cast<std::int32_t>(areas[i].left);
      a.top = static_cast<std::int32_t>(areas[i].top);
      a.right = static_cast<std::int32_t>(areas[i].right);
      a.bottom = static_cast<std::int32_t>(areas[i].bottom);
    }
    fExclusion.count = static_cast<long>(count);
  }
  // The driver's array is released whether or not its areas were copied.
  DisposePtr(reinterpret_cast<Ptr>(areas));
}

bool TscanAttribKembra::getRCFData() {
  if (fRCF != nullptr) return true;
  if (fDriver == nullptr) return false;
  unsigned long length = 0;
  // The first call, with no buffer, asks for the length alone. A refusal or a length of 0 means no
  // data, and nothing is kept, so the next question tries again.
  if (fDriver->getRCF(nullptr, &length) < 0 || length == 0) return false;
  // One zeroed byte more than the data ends the text: 100 bytes take a block of 101, while the
  // published size stays 100.
  std::unique_ptr<char[]> block(new (std::nothrow) char[length + 1]);
  if (block == nullptr) return false;
  std::memset(block.get(), 0, length + 1);
  unsigned long got = length;
  fDriver->getRCF(block.get(), &got);
  // The block becomes the kept one only after the driver has been asked to fill it. From then on
  // the function returns early, so the published address does not change.
  fRCF = std::move(block);
  fRCFLength = length;
  return true;
}

// An empty rectangle serves as the unread mark. A refused call leaves it empty, so the next
// question asks the driver again, and the caller gets the empty rectangle meanwhile.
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

// The answers, table by table in the order published. Each getter reads
// its record from the driver on first use (again while the driver leaves
// it uninitialised), in the variant of the scan's current mode.
const std::vector<TscanAttribKembra::Answer>& TscanAttribKembra::Answers() {
  using Self = TscanAttribKembra;
  // The defaults.
  static const Answer defaults[] = {
      {kIMdefaultHighlight,
       [](Self& s) -> COLLAB_VALUE { return s.getDefaults()->defaultHighlight; }},
      {kIMdefaultShadowADF,
       [](Self& s) -> COLLAB_VALUE { return s.getDefaults()->defaultShadowADF; }},
      {kIMsrgbTransfer,
       [](Self& s) -> COLLAB_VALUE { return Flag(s.getDefaults()->scannerGammaFixed); }},
      {kIMenhancedColorByDefault,
       [](Self& s) -> COLLAB_VALUE { return Flag(s.getDefaults()->enhancedColorByDefault); }},
      {kIMphotoNegativeCapable,
       [](Self& s) -> COLLAB_VALUE { return Flag(s.getDefaults()->negativeCapable); }},
      {kIMdefaultBWScanChannel,
       [](Self& s) -> COLLAB_VALUE { return s.getDefaults()->grayChannel; }},
      {kIMdefaultContoneResolution,
       [](Self& s) -> COLLAB_VALUE { return s.getDefaults()->defaultPhotoResolution; }},
      {kIMspfTmaResolution,
       [](Self& s) -> COLLAB_VALUE { return s.getDefaults()->defaultXPAResolution; }},
      {kIMlidColor, [](Self& s) -> COLLAB_VALUE { return s.getLidColor(); }},
      {kIMxpaMirrored,
       [](Self& s) -> COLLAB_VALUE {
         // Starts as not mirrored, which is the answer when there is no driver or the call leaves
         // the value alone. It is asked afresh each time because it depends on the current
         // template number.
         std::uint8_t mirror = 0;
         if (s.fDriver != nullptr) {
           s.fDriver->getXPAMirror(static_cast<std::uint16_t>(s.CoGetValue(kIMxpaTemplateNumber)),
                                   &mirror);
         }
         return Flag(mirror);
       }},
  };
  // The enhanced defaults.
  static const Answer enhanced[] = {
      {kIMdefaultReflectiveScale,
       [](Self& s) -> COLLAB_VALUE {
         // The driver gives percent and the board takes a fixed-point factor: 50 becomes the
         // fixed-point form of 0.5. Dividing by 100.0 keeps the fraction that an integer division
         // could lose.
         return Fix(s.getEnhancedDefaults()->defaultReflectiveScale / 100.0);
       }},
      {kIMspfTmaScale,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getEnhancedDefaults()->defaultXPAScale / 100.0);
       }},
      {kIMdefaultADFScale,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getEnhancedDefaults()->defaultADFScale / 100.0);
       }},
      {kIMdefaultADFResolution,
       [](Self& s) -> COLLAB_VALUE { return s.getEnhancedDefaults()->defaultADFResolution; }},
      {kIMuseNextGenPipeline,
       [](Self& s) -> COLLAB_VALUE { return Flag(s.getEnhancedDefaults()->useNextGenPipeline); }},
      {kIMgainHeadroomPrints,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getEnhancedDefaults()->gainHeadroomPrints); }},
      {kIMgainHeadroomSlides,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getEnhancedDefaults()->gainHeadroomSlides); }},
  };
  // Matrices.
  static const Answer matrices[] = {
      {kIMscannerHasRGBMatrix, [](Self& s) -> COLLAB_VALUE { return s.scannerHasRGBMatrix(); }},
      {kIMprintMatrix,
       [](Self& s) -> COLLAB_VALUE {
         // The print matrix is offered under one of two ids: here if the scanner applies it
         // itself, under kIMswPrintMatrix if the software must. The other id answers 0, so the
         // matrix is not applied twice.
         return s.scannerHasRGBMatrix() != 0 ? Address(s.getPrintMatrix()) : 0;
       }},
      {kIMswPrintMatrix,
       [](Self& s) -> COLLAB_VALUE {
         return s.scannerHasRGBMatrix() == 0 ? Address(s.getPrintMatrix()) : 0;
       }},
      {kIMprintLogMatrix,
       [](Self& s) -> COLLAB_VALUE {
         // The matrices here are read again at each question, into a buffer of their own. A
         // listener told of a mode change therefore gets the right variant without any flag being
         // cleared.
         if (s.fDriver != nullptr) {
           if (s.SixColourReflectiveFinal()) {
             s.fDriver->getT5RPrintLogMatrix(s.fPrintLog);
           } else {
             s.fDriver->getPrintLogMatrix(s.fPrintLog);
           }
         }
         return Address(s.fPrintLog);
       }},
      {kIMslideMatrix,
       [](Self& s) -> COLLAB_VALUE {
         // A six-colour transparency final scan takes its own variant; a preview or an ordinary
         // scan takes the plain one.
         if (s.fDriver != nullptr) {
           s.SixColourTransparencyFinal() ? s.fDriver->getT5RSlideMatrix(s.fSlideMatrix)
                                          : s.fDriver->getSlideMatrix(s.fSlideMatrix);
         }
         return Address(s.fSlideMatrix);
       }},
      {kIMslideLogMatrix,
       [](Self& s) -> COLLAB_VALUE {
         if (s.fDriver != nullptr) {
           s.SixColourTransparencyFinal() ? s.fDriver->getT5RSlideLogMatrix(s.fSlideLog)
                                          : s.fDriver->getSlideLogMatrix(s.fSlideLog);
         }
         return Address(s.fSlideLog);
       }},
      {kIMkodachromeSlideMatrix,
       [](Self& s) -> COLLAB_VALUE {
         if (s.fDriver != nullptr) {
           s.SixColourTransparencyFinal() ? s.fDriver->getT5RKchromeSlideMatrix(s.fKchromeMatrix)
                                          : s.fDriver->getKchromeSlideMatrix(s.fKchromeMatrix);
         }
         return Address(s.fKchromeMatrix);
       }},
      {kIMkodachromeSlideLogMatrix,
       [](Self& s) -> COLLAB_VALUE {
         if (s.fDriver != nullptr) {
           s.SixColourTransparencyFinal() ? s.fDriver->getT5RKchromeSlideLogMatrix(s.fKchromeLog)
                                          : s.fDriver->getKchromeSlideLogMatrix(s.fKchromeLog);
         }
         return Address(s.fKchromeLog);
       }},
      {kIMneg3x3Matrix,
       [](Self& s) -> COLLAB_VALUE {
         if (s.fDriver != nullptr) {
           s.SixColourTransparencyFinal() ? s.fDriver->getT5RNeg3x3Matrix(s.fNeg3x3)
                                          : s.fDriver->getNeg3x3Matrix(s.fNeg3x3);
         }
         return Address(s.fNeg3x3);
       }},
      {kIMneg6x3Matrix,
       [](Self& s) -> COLLAB_VALUE {
         if (s.fDriver != nullptr) {
           s.SixColourTransparencyFinal() ? s.fDriver->getT5RNeg3x6Matrix(s.fNeg6x3)
                                          : s.fDriver->getNeg6x3Matrix(s.fNeg6x3);
         }
         return Address(s.fNeg6x3);
       }},
      {kIMnegOECFCoeffs,
       [](Self& s) -> COLLAB_VALUE {
         // Outside negatives the defaults are copied back, so coefficients from an earlier
         // negative scan cannot linger in the shared buffer.
         if (s.currentMedia() == kNegative && s.fDriver != nullptr) {
           s.SixColourTransparencyFinal() ? s.fDriver->getT5RNegOECFCoeffs(s.fOECF)
                                          : s.fDriver->getNegOECFCoeffs(s.fOECF);
         } else {
           std::copy(kDefaultOECF, kDefaultOECF + 6, s.fOECF);
         }
         return Address(s.fOECF);
       }},
      {kIMgrayMatrix,
       [](Self& s) -> COLLAB_VALUE { return Address(s.getGrayMatrixCoeffs()->matrix); }},
      {kIMgrayMatrixOffset,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getGrayMatrixCoeffs()->offset); }},
      {kIMgrayMatrixSlope,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getGrayMatrixCoeffs()->slope); }},
      {kIMgrayMatrixGamma,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getGrayMatrixCoeffs()->gamma); }},
  };
  // Colour coefficients: reflective (feeder or flatbed), negative, slide,
  // Kodachrome slide.
  static const Answer colour[] = {
      {kIMreflGammaRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->redGamma); }},
      {kIMreflGammaGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->greenGamma); }},
      {kIMreflGammaBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->blueGamma); }},
      {kIMreflSlopeRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->redSlope); }},
      {kIMreflSlopeGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->greenSlope); }},
      {kIMreflSlopeBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->blueSlope); }},
      {kIMreflOffsetRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->redOffset); }},
      {kIMreflOffsetGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->greenOffset); }},
      {kIMreflOffsetBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getReflectiveColorCoeffs()->blueOffset); }},
      {kIMreflUseFixedAlgorithm,
       [](Self& s) -> COLLAB_VALUE {
         return Flag(s.getReflectiveColorCoeffs()->useFixedAlgorithm);
       }},
      {kIMnegOffsetRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->redOffset); }},
      {kIMnegOffsetGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->greenOffset); }},
      {kIMnegOffsetBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->blueOffset); }},
      {kIMnegSlopeRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->redSlope); }},
      {kIMnegSlopeGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->greenSlope); }},
      {kIMnegSlopeBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->blueSlope); }},
      {kIMnegGammaRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->redGamma); }},
      {kIMnegGammaGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->greenGamma); }},
      {kIMnegGammaBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->blueGamma); }},
      {kIMnegDensityStepSize,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getNegColorCoeffs()->negDensityStepSize); }},
      {kIMnegUseFixedAlgorithm,
       [](Self& s) -> COLLAB_VALUE { return Flag(s.getNegColorCoeffs()->useFixedAlgorithm); }},
      {kIMslideOffsetRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->redOffset); }},
      {kIMslideOffsetGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->greenOffset); }},
      {kIMslideOffsetBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->blueOffset); }},
      {kIMslideSlopeRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->redSlope); }},
      {kIMslideSlopeGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->greenSlope); }},
      {kIMslideSlopeBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->blueSlope); }},
      {kIMslideGammaRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->redGamma); }},
      {kIMslideGammaGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->greenGamma); }},
      {kIMslideGammaBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(false)->blueGamma); }},
      {kIMslideUseFixedAlgorithm,
       [](Self& s) -> COLLAB_VALUE {
         return Flag(s.getSlideColorCoeffs(false)->useFixedAlgorithm);
       }},
      {kIMkodachromeOffsetRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->redOffset); }},
      {kIMkodachromeOffsetGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->greenOffset); }},
      {kIMkodachromeOffsetBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->blueOffset); }},
      {kIMkodachromeSlopeRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->redSlope); }},
      {kIMkodachromeSlopeGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->greenSlope); }},
      {kIMkodachromeSlopeBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->blueSlope); }},
      {kIMkodachromeGammaRed,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->redGamma); }},
      {kIMkodachromeGammaGreen,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->greenGamma); }},
      {kIMkodachromeGammaBlue,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSlideColorCoeffs(true)->blueGamma); }},
  };
  // Dark tuning.
  static const Answer darkTuning[] = {
      {kIMlinearizeBreakPoint,
       [](Self& s) -> COLLAB_VALUE {
         // Feeder and flatbed values sit in the same record, so no fresh read is needed when the
         // feeder is switched. The feeder message posts this id and the three after it.
         return s.Mode(kIMadfEnabled) ? s.getDarkTuningCoeffs()->adfLinearizeBreakPoint
                                      : s.getDarkTuningCoeffs()->printLinearizeBreakPoint;
       }},
      {kIMlinearizeSmoothingRange,
       [](Self& s) -> COLLAB_VALUE {
         return s.Mode(kIMadfEnabled) ? s.getDarkTuningCoeffs()->adfLinearizeSmoothingRange
                                      : s.getDarkTuningCoeffs()->printLinearizeSmoothingRange;
       }},
      {kIMmatrixBreakPoint,
       [](Self& s) -> COLLAB_VALUE {
         return s.Mode(kIMadfEnabled) ? s.getDarkTuningCoeffs()->adfMatrixBreakPoint
                                      : s.getDarkTuningCoeffs()->printMatrixBreakPoint;
       }},
      {kIMmatrixSmoothingRange,
       [](Self& s) -> COLLAB_VALUE {
         return s.Mode(kIMadfEnabled) ? s.getDarkTuningCoeffs()->adfMatrixSmoothingRange
                                      : s.getDarkTuningCoeffs()->printMatrixSmoothingRange;
       }},
      {kIMslideLinearizeBreakPoint,
       [](Self& s) -> COLLAB_VALUE { return s.getDarkTuningCoeffs()->slideLinearizeBreakPoint; }},
      {kIMslideLinearizeSmoothingRange,
       [](Self& s) -> COLLAB_VALUE {
         return s.getDarkTuningCoeffs()->slideLinearizeSmoothingRange;
       }},
      {kIMslideMatrixBreakPoint,
       [](Self& s) -> COLLAB_VALUE { return s.getDarkTuningCoeffs()->slideMatrixBreakPoint; }},
      {kIMslideMatrixSmoothingRange,
       [](Self& s) -> COLLAB_VALUE { return s.getDarkTuningCoeffs()->slideMatrixSmoothingRange; }},
      {kIMmaxFlatbedExposureSlope,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getDarkTuningCoeffs()->maxFlatbedExposureSlope);
       }},
  };
  // Dark values of the current media.
  static const Answer darkValues[] = {
      {kIMuseFixAlgorithm,
       [](Self& s) -> COLLAB_VALUE { return Flag(s.getDarkValuesFix()->useFixAlgorithm); }},
      {kIMselDPMaxDensity,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getDarkValuesFix()->selDPMaxDensity); }},
      {kIMselDPRadius,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getDarkValuesFix()->selDPRadius); }},
      {kIMselDPFlare, [](Self& s) -> COLLAB_VALUE { return s.getDarkValuesFix()->selDPFlare; }},
      {kIMdarkAchromMidpointDensity,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getDarkValuesFix()->darkAchromMidpointDensity);
       }},
      {kIMdarkAchromSlope,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getDarkValuesFix()->darkAchromSlope); }},
      {kIMdarkCalOffset, [](Self&) -> COLLAB_VALUE { return Fix(0.0); }},
      {kIMslideShadowDesaturation, [](Self&) -> COLLAB_VALUE { return 0; }},
  };
  // Sharpening and smoothing of the current media.
  static const Answer sharpening[] = {
      {kIMsharpenStrength0,
       [](Self& s) -> COLLAB_VALUE { return s.getSharpSmoothCoeffs()->sharpenStrength0; }},
      {kIMsharpenStrength1,
       [](Self& s) -> COLLAB_VALUE { return s.getSharpSmoothCoeffs()->sharpenStrength1; }},
      {kIMsharpenStrength2,
       [](Self& s) -> COLLAB_VALUE { return s.getSharpSmoothCoeffs()->sharpenStrength2; }},
      {kIMsharpenStrength3,
       [](Self& s) -> COLLAB_VALUE { return s.getSharpSmoothCoeffs()->sharpenStrength3; }},
      {kIMsharpenStrength4,
       [](Self& s) -> COLLAB_VALUE { return s.getSharpSmoothCoeffs()->sharpenStrength4; }},
      {kIMsmoothingLimit,
       [](Self& s) -> COLLAB_VALUE { return s.getSharpSmoothCoeffs()->smoothingLimit; }},
      {kIMsmoothingMin,
       [](Self& s) -> COLLAB_VALUE { return s.getSharpSmoothCoeffs()->smoothingMin; }},
      {kIMscannerLacksBWSharpening,
       [](Self& s) -> COLLAB_VALUE {
         // Both calls are made only to have the records read; their results depend on the current
         // media and are not used. The answer comes from the reflective entries whatever the media
         // is.
         s.getSharpSmoothCoeffs();
         s.getSharpSmoothCoeffs2();
         const _SHARP_SMOOTH_COEFFS_2& second = s.fSharp2[kReflective];
         // If the scanner uses either Bisel method, that record decides. Otherwise the flag of the
         // older sharpening record does.
         if (second.useBiselSmooth != 0 || second.useBiselSharp != 0) {
           return Flag(second.biselSkipBWSharpening);
         }
         return Flag(s.fSharp[kReflective].scannerLacksBWSharpening);
       }},
      {kIMuseBiselSmooth,
       [](Self& s) -> COLLAB_VALUE {
         // This switch is published as a fixed-point number, so on is the fixed-point form of 1.0
         // and not the integer 1.
         return s.getSharpSmoothCoeffs2()->useBiselSmooth != 0 ? Fix(1.0) : 0;
       }},
      {kIMuseBiselSharp,
       [](Self& s) -> COLLAB_VALUE {
         return s.getSharpSmoothCoeffs2()->useBiselSharp != 0 ? Fix(1.0) : 0;
       }},
      {kIMbiselSharpenStrength0,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getSharpSmoothCoeffs2()->biselSharpenStrength0);
       }},
      {kIMbiselSharpenStrength1,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getSharpSmoothCoeffs2()->biselSharpenStrength1);
       }},
      {kIMbiselSharpenStrength2,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getSharpSmoothCoeffs2()->biselSharpenStrength2);
       }},
      {kIMbiselSharpenStrength3,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getSharpSmoothCoeffs2()->biselSharpenStrength3);
       }},
      {kIMbiselSharpenStrength4,
       [](Self& s) -> COLLAB_VALUE {
         return Fix(s.getSharpSmoothCoeffs2()->biselSharpenStrength4);
       }},
      {kIMbiselSharpenNoise0,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSharpenNoise0); }},
      {kIMbiselSharpenNoise1,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSharpenNoise1); }},
      {kIMbiselSharpenNoise2,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSharpenNoise2); }},
      {kIMbiselSharpenNoise3,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSharpenNoise3); }},
      {kIMbiselSharpenNoise4,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSharpenNoise4); }},
      {kIMbiselSmoothNoise,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSmoothNoise); }},
      {kIMbiselSmoothSmooth,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSmoothSmooth); }},
      {kIMbiselSharpSmooth,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSharpSmooth); }},
      {kIMbiselSharpClip,
       [](Self& s) -> COLLAB_VALUE { return Fix(s.getSharpSmoothCoeffs2()->biselSharpClip); }},
  };
  // Soften centre.
  static const Answer soften[] = {
      {kIMsoftenStrengthRed,
       [](Self& s) -> COLLAB_VALUE { return s.getSoftenCenterCoeffs()->redStrength; }},
      {kIMsoftenStrengthGreen,
       [](Self& s) -> COLLAB_VALUE { return s.getSoftenCenterCoeffs()->greenStrength; }},
      {kIMsoftenStrengthBlue,
       [](Self& s) -> COLLAB_VALUE { return s.getSoftenCenterCoeffs()->blueStrength; }},
      {kIMsoftenSkipPixLeft,
       [](Self& s) -> COLLAB_VALUE { return s.getSoftenCenterCoeffs()->skipPixLeft; }},
      {kIMsoftenSkipPixRight,
       [](Self& s) -> COLLAB_VALUE { return s.getSoftenCenterCoeffs()->skipPixRight; }},
  };
  // Correction lists of the current media.
  static const Answer corrections[] = {
      {kIMdestreakCount, [](Self& s) -> COLLAB_VALUE { return s.getDestreakCoeffs().count; }},
      {kIMdestreakCoeffs,
       [](Self& s) -> COLLAB_VALUE { return Address(s.getDestreakCoeffs().items.data()); }},
      {kIMdustnscratchCount,
       [](Self& s) -> COLLAB_VALUE { return s.getDustnscratchCoeffs().count; }},
      {kIMdustnscratchCoeffs,
       [](Self& s) -> COLLAB_VALUE { return Address(s.getDustnscratchCoeffs().items.data()); }},
      {kIMhwDustnscratchCount,
       [](Self& s) -> COLLAB_VALUE { return s.getHWDustnscratchCoeffs().count; }},
      {kIMhwDustnscratchCoeffs,
       [](Self& s) -> COLLAB_VALUE { return Address(s.getHWDustnscratchCoeffs().items.data()); }},
  };
  // The rest.
  static const Answer rest[] = {
      {kIMdeepPixelAvailable, [](Self& s) -> COLLAB_VALUE { return Flag(s.fSpecialMaxPix); }},
      {kIMslideDefaultSelection,
       [](Self& s) -> COLLAB_VALUE { return Address(s.DefaultSelection(false)); }},
      {kIMnegDefaultSelection,
       [](Self& s) -> COLLAB_VALUE { return Address(s.DefaultSelection(true)); }},
      {kIMhwFirmwareVersion,
       [](Self& s) -> COLLAB_VALUE {
         if (s.fDriver == nullptr) return 0;
         // The buffer is emptied first, so a driver that reports success without writing a version
         // is seen as having none.
         std::fill(std::begin(s.fFirmware), std::end(s.fFirmware), L'\0');
         if (s.fDriver->getFirmwareVersion(s.fFirmware, std::size(s.fFirmware)) < 0 ||
             s.fFirmware[0] == 0) {
           return 0;
         }
         return Address(s.fFirmware);
       }},
      {kIMexclusionAreaCount,
       [](Self& s) -> COLLAB_VALUE {
         // This call must come first: until it has run the count is -1, which is a mark and not a
         // number of areas.
         s.getExclusionAreas();
         return s.fExclusion.count;
       }},
      {kIMexclusionAreas,
       [](Self& s) -> COLLAB_VALUE {
         s.getExclusionAreas();
         // With no areas the answer is 0, so a reader never gets an address that has no entries
         // behind it.
         return s.fExclusion.count > 0 ? Address(s.fExclusion.items.data()) : 0;
       }},
      {kIMrcfData,
       [](Self& s) -> COLLAB_VALUE { return s.getRCFData() ? Address(s.fRCF.get()) : 0; }},
      {kIMrcfDataSize,
       [](Self& s) -> COLLAB_VALUE {
         // Goes through the same read as the data id, so either one may be asked first and both
         // answer 0 when there is no data.
         return s.getRCFData() ? static_cast<COLLAB_VALUE>(s.fRCFLength) : 0;
       }},
      {kIMkodachromeAvail,
       [](Self& s) -> COLLAB_VALUE {
         std::uint8_t available = 0;
         if (s.fDriver == nullptr || s.fDriver->getKodachromeAvail(&available) < 0) return 0;
         return Flag(available);
       }},
  };
  // The tables are joined once, on first use, and the result is shared by every instance. That is
  // possible because the getters keep no state and take the object as their argument.
  static const std::vector<Answer> all = [] {
    std::vector<Answer> joined;
    for (std::span<const Answer> table : std::initializer_list<std::span<const Answer>>{
             defaults, enhanced, matrices, colour, darkTuning, darkValues, sharpening, soften,
             corrections, rest})
      joined.insert(joined.end(), table.begin(), table.end());
    return joined;
  }();
  return all;
}

// Taken from the same table as the getters, so an id cannot be published without an answer. The
// order of the tables is the order of publishing.
const std::vector<COLLAB_MSG>& TscanAttribKembra::Ids() {
  static const std::vector<COLLAB_MSG> ids = [] {
    std::vector<COLLAB_MSG> all;
    for (const Answer& answer : Answers()) all.push_back(answer.id);
    return all;
  }();
  return ids;
}

// The map is built at the first question, since several lookups a pass through the long list would
// each be a linear search. Should an id occur twice in the tables, the first getter is kept. An
// unknown id answers 0, which a caller cannot tell from a real 0.
COLLAB_VALUE TscanAttribKembra::CoPublisherGetValue(COLLAB_MSG id) {
  static const std::unordered_map<COLLAB_MSG, Getter> getters = [] {
    std::unordered_map<COLLAB_MSG, Getter> all;
    for (const Answer& answer : Answers()) all.emplace(answer.id, answer.get);
    return all;
  }();
  const auto found = getters.find(id);
  return found != getters.end() ? found->second(*this) : 0;
}

// Posts in the order written, one message for each id.
void TscanAttribKembra::Post(std::initializer_list<COLLAB_MSG> ids) {
  for (COLLAB_MSG id : ids) CoPostMessage(id);
}

// Turns a change of mode into messages for the answers that depend on it. Where a kept record
// holds the wrong variant, its flag is cleared before anything is posted; otherwise a listener
// that asks at once would get the old numbers. Where the records are kept by media, posting is
// enough.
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
  // Shared by the deep-pixel and feeder cases. Both change which reflective record, or which
  // variant of it, the getters hand out.
  auto postReflectiveCoeffs = [this] {
    Post({kIMreflGammaRed, kIMreflGammaGreen, kIMreflGammaBlue, kIMreflSlopeRed, kIMreflSlopeGreen,
          kIMreflSlopeBlue, kIMreflOffsetRed, kIMreflOffsetGreen, kIMreflOffsetBlue});
  };
  switch (id) {
    case kIMdeepPixelActive: {
      const std::int32_t deep = CollabInt(CoGetValue(kIMdeepPixelActive));
      // A scanner without the special processing has nothing to change, and a repeated value would
      // only cause needless reads and messages.
      if (fSpecialMaxPix == 0 || deep == fLastDeepPixel) return;
      fLastDeepPixel = deep;
      // The flatbed record is cleared and read again under the new mode before the messages go
      // out.
      fFlatbedCoeffs.initialized = 0;
      getFlatbedColorCoeffs();
      // The reflective flag guards the three sharpening records, so the slide and negative ones
      // are read again with it.
      fSharp[kReflective].initialized = 0;
      getSharpSmoothCoeffs();
      Post({kIMswPrintMatrix, kIMsmoothingMin, kIMsmoothingLimit, kIMsharpenStrength0,
            kIMsharpenStrength1, kIMsharpenStrength2, kIMsharpenStrength3, kIMsharpenStrength4,
            kIMscannerLacksBWSharpening});
      postReflectiveCoeffs();
      return;
    }
    case kIMadfEnabled:
      // The feeder has its own matrix, break points and smoothing ranges. The getters choose by
      // the mode at the time of asking, so no flag is touched here.
      Post({kIMswPrintMatrix, kIMlinearizeBreakPoint, kIMlinearizeSmoothingRange,
            kIMmatrixBreakPoint, kIMmatrixSmoothingRange});
      postReflectiveCoeffs();
      return;
    case kIMadfAvailable:
      Post({kIMlidColor});
      return;
    case kIMxpaScanEnabled:
      // The sharpening, dark-value and correction records are kept by media, so the getters will
      // pick others by themselves and listeners need only be told.
      postMediaDependent();
      // This object listens to the two six-colour ids as well. Posting them lets the case for the
      // new media clear its colour coefficients, which may date from another mode.
      Post({kIMselDPMaxDensity, kIMselDPRadius, kIMselDPFlare, kIMdarkAchromMidpointDensity,
            kIMdarkAchromSlope, kIMs3lTMAEnabled, kIMs3lReflectiveEnabled});
      return;
    case kIMphotoNegativeEnabled:
      // The negative switch also moves the dark values and the OECF coefficients, which go back to
      // their defaults when the media is no longer a negative.
      postMediaDependent();
      Post({kIMnegOECFCoeffs, kIMselDPMaxDensity, kIMselDPRadius, kIMselDPFlare,
            kIMdarkAchromMidpointDensity, kIMdarkAchromSlope});
      return;
    case kIManalysisDone:
      // The analysis may have found a large format, which changes the list chosen for slides. The
      // lists themselves are already held, so no record is cleared.
      Post({kIMdustnscratchCount, kIMdustnscratchCoeffs, kIMhwDustnscratchCount,
            kIMhwDustnscratchCoeffs});
      return;
    case kIMs3lReflectiveEnabled:
      // The reflective mode has no bearing on a transparency scan. The transparency switch posts
      // this id again, so the change is caught up with on the way back to the flatbed.
      if (Mode(kIMxpaScanEnabled)) return;
      // The next question reads the flatbed coefficients in the variant now in force. The print
      // matrices posted below are not cached and need no clearing.
      fFlatbedCoeffs.initialized = 0;
      Post({kIMreflGammaRed, kIMreflGammaGreen, kIMreflGammaBlue, kIMreflOffsetRed,
            kIMreflOffsetGreen, kIMreflOffsetBlue, kIMreflSlopeRed, kIMreflSlopeGreen,
            kIMreflSlopeBlue, kIMswPrintMatrix, kIMprintLogMatrix});
      return;
    case kIMs3lTMAEnabled:
      // The mirror image of the reflective case: the transparency mode means nothing while the
      // flatbed is in use.
      if (!Mode(kIMxpaScanEnabled)) return;
      if (Mode(kIMphotoNegativeEnabled)) {
        // Only the negative record is cleared, because the slide getters are not the ones in use
        // for this media.
        fNegCoeffs.initialized = 0;
        Post({kIMnegOffsetRed, kIMnegOffsetGreen, kIMnegOffsetBlue, kIMnegSlopeRed,
              kIMnegSlopeGreen, kIMnegSlopeBlue, kIMnegGammaRed, kIMnegGammaGreen, kIMnegGammaBlue,
              kIMneg6x3Matrix, kIMneg3x3Matrix, kIMnegDensityStepSize});
      } else {
        // Both flags are cleared because the slide and Kodachrome records are read as a pair and
        // must stay in the same variant.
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
      // A repeated value is ignored, so the six-colour ids are not posted again without a real
      // change between preview and final scan.
      if (preview == fLastPreview) return;
      fLastPreview = preview;
      // With a six-colour mode on, preview and final scan use different records. Posting the
      // mode's own id brings this object to the case above that clears them. For example, when the
      // preview value goes from 1 to 0 on the flatbed, the flatbed flag is cleared and the next
      // question reads the six-colour coefficients. With the mode off both use the same records,
      // and nothing is posted.
      if (Mode(kIMxpaScanEnabled)) {
        if (Mode(kIMs3lTMAEnabled)) Post({kIMs3lTMAEnabled});
      } else if (Mode(kIMs3lReflectiveEnabled)) {
        Post({kIMs3lReflectiveEnabled});
      }
      return;
    }
    case kIMpreviewStart:
      // Remembered until the pass is over, because the message that depends on it must wait for
      // the idle point.
      if (Mode(kIMxpaScanEnabled)) fXpaPreviewStarted = true;
      return;
    case kIMpassIdle:
      // The first idle after a transparency preview posts the rectangle id. Clearing the mark
      // keeps later idles quiet until another such preview starts.
      if (fXpaPreviewStarted) {
        Post({kIMspeedModeRect});
        fXpaPreviewStarted = false;
      }
      return;
    default:
      return;
  }
}
