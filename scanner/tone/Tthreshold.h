#pragma once
// Line art: 16-bit grey lines become one bit a pixel (most significant
// first, 1 white) by one 16-bit threshold, a pixel being white when it is
// strictly above it; while previewing (20023) they become four-bit pixels
// (15 or 0, the first in the high half). With the image type (20202) 0 or
// 1 the stage works (types 24 and 26); otherwise, or on input that is not
// 16-bit grey, the lines pass unchanged.
//
// The automatic threshold (requested by 20545) comes from a 65536-level
// histogram of the analysis region (20569, converted as the photo stages
// convert theirs; an empty one is the whole image): the dark and light
// levels at 2 % of the counted pixels (0.5 % when the dark one lies above
// the default), weighted 51 : 49; fewer than 101 counted pixels keep the
// default. With 20549 on, a complete pass publishes a 4096-bin histogram
// (20546) and its pixel count (20548). A pixel probe (getPixel) is white at
// or above the threshold.
//
// The scanner's halftone control takes the threshold's high byte in all
// its entries; the stage then passes its lines through. Threshold, default,
// scan channel, automatic request and inversion are kept per photo; a
// restore posts 20542 and then 20551.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/tone/RegionTable.h"
#include "scanner/tone/Thistogram.h"

#include <cstdint>

struct ThreshRegion {
  std::uint16_t threshold = 28160;
  std::uint16_t defaultThreshold = 28160;
  std::int32_t channel = 1;
  std::uint8_t autoPending = 0;
  std::uint8_t invert = 0;
};

class Tthreshold : public TransformSW {
 public:
  static constexpr std::uint16_t kDefaultThreshold = 28160;
  // The thresholds of presets 1 ... 5.
  static constexpr std::uint16_t kPresets[5] = {39424, 33792, 28160, 23467, 20114};

  explicit Tthreshold(cCollabMap* board);
  ~Tthreshold() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  void PublishAndOrSubscribe() override;
  void UnPublishAndUnSubscribe() override;
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
  std::int16_t delegateToHW(TscanControl* control) override;
  std::int16_t compressionSpecs(TcompressionControl* control) override;
  std::int16_t getPixel(Tpixel& pixel) override;

  void analyzeHisto();
  void buildHisto(std::int32_t lines, const Tbuffer& source);
  void thresholdGray(std::int32_t lines, const Tbuffer& source, Tbuffer& out) const;

  void SaveState(std::uint32_t page, std::uint32_t photo);
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  bool Works() const { return fPixelType == kTypeLineArt || fPixelType == kTypeThresholded; }

  TrectBase fRegion;
  std::uint16_t fThreshold = kDefaultThreshold;
  std::uint16_t fDefault = kDefaultThreshold;
  std::int32_t fPixelType = 0;
  std::int32_t fChannel = 1;
  std::uint8_t fAutoPending = 0;
  std::uint8_t fRegionValid = 0;
  std::uint8_t fHistogramEnabled = 0;
  std::uint8_t fInvert = 0;
  std::uint8_t fPreviewRequested = 0;
  std::uint8_t fChannelChangePending = 0;
  std::uint8_t fDelegated = 0;
  Tbuffer fWork{&fInputMap};
  Thistogram fLevels{65536};
  Thistogram fPublished{4096};
  std::int32_t fRow = 0;
  std::int32_t fLinesDone = 0;
  std::int32_t fHeight = 0;  // the pass's image height, as announced
  std::int32_t fPixelCount = 0;
  std::int32_t fPublishedCount = 0;
  std::int32_t fExtra = 0;
  orv::tone::RegionTable<ThreshRegion> fRegions;
};
