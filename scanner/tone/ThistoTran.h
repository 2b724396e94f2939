#pragma once
// Counts the red, green and blue levels (4096 bins: the 16-bit value
// shifted right by 4) of the corrected image within the pass's analysis
// region (20572; an empty one counts the whole image) and, after a complete
// pass, publishes the three histograms and the pixel count for the
// exposure tool (20049 to 20052, announced by 20047). A grey image counts
// each pixel in all three. Measuring follows 20046; with the colours
// inverted (20262) bin i is published from bin 4095 - i. An interrupted
// pass publishes nothing. The lines pass unchanged.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/tone/Thistogram.h"

#include <cstdint>

class ThistoTran : public TransformSW {
 public:
  static constexpr std::int32_t kBins = 4096;

  explicit ThistoTran(cCollabMap* board);
  ~ThistoTran() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  void PublishAndOrSubscribe() override;
  void UnPublishAndUnSubscribe() override;
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  bool histogramsAllocated() const;
  void measureImage(std::int32_t lines, const Tbuffer& band);

  TrectBase fRegion;
  Thistogram fWorking[3]{Thistogram(kBins), Thistogram(kBins), Thistogram(kBins)};
  Thistogram fPublished[3]{Thistogram(kBins), Thistogram(kBins), Thistogram(kBins)};
  std::int32_t fRow = 0;
  std::int32_t fHeight = 0;  // the pass's image height, as announced
  std::int32_t fPixelCount = 1;
  std::int32_t fPublishedCount = 1;
  std::int32_t fSelector = 1;
  std::uint8_t fRegionValid = 0;
  std::uint8_t fMeasuring = 1;
  std::uint8_t fInvert = 0;
};
