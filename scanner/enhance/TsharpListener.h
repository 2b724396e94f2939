#pragma once
// Whether the sharpening level is left to the scanner: holds the quality
// sharpening switch (20495) and publishes whether the level must still be
// applied in software (20498, 1 until a sharpening control is offered).
// Offered the scanner's sharpening control, it hands the level over unless
// quality sharpening keeps a gray or colour image in software; the control
// always passes on. The image model puts it in no pipe, so in the engine
// no control reaches it.

#include "scanner/pipeline/Transform.h"

#include <cstdint>

class TsharpListener : public TransformSW {
 public:
  explicit TsharpListener(cCollabMap* board);
  ~TsharpListener() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG) override {}
  std::int16_t delegateToHW(TscanControl* control) override;

  std::uint8_t fQuality = 0;
  std::uint8_t fSoftwareNeeded = 1;
};
