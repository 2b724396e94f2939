#pragma once
// The cropping stage of final pipes. Nothing switches it on, so it passes
// lines through; it keeps the scan rectangle it hears of.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>

class Tcrop : public TransformSW {
 public:
  explicit Tcrop(cCollabMap* board);
  ~Tcrop() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t preInit() override;
  // 22 for maps narrower or lower than 3 pixels.
  std::int16_t postInit() override;
  std::int16_t postTerm() override;

  const TrectBase& cropRect() const { return fCrop; }

 private:
  std::uint8_t fActive = 0;
  TrectBase fCrop;
  std::int32_t fSkipped = 0;
  std::int32_t fDelivered = 0;
  std::int32_t fOutHeight = 0;
  std::int32_t fOutWidth = 0;
  std::uint8_t fPassThrough = 0;
};
