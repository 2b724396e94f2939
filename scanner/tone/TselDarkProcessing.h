#pragma once
// Compresses the darkest densities of 16-bit scanner data softly toward the
// scanner's maximum density Dmax (20242): densities below the knee stay,
// those above it bend on a circular arc of radius r (20243) that meets the
// straight part with slope 1, and none exceeds Dmax. Works only while the
// scanner's dark processing (20241) is on; other inputs pass unchanged.

#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/Ttonemap.h"

#include <memory>

class TselDarkProcessing : public TransformSW {
 public:
  explicit TselDarkProcessing(cCollabMap* board);
  ~TselDarkProcessing() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t postTerm() override { return 0; }

  // Builds the dark curve from Dmax and r.
  void makeMap();

  double fMaxDensity = 0.0;
  double fRadius = 2.0;
  std::uint8_t fRebuild = 0;
  std::unique_ptr<Ttonemap> fCurve;  // none when memory was refused

 private:
  std::int32_t fRow = 0;
};
