#pragma once
// Resamples the lines to the requested width (linear interpolation of
// 16-bit samples), unless the scanner delivers that width itself.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/stages/ScaleSteps.h"

#include <cstdint>
#include <memory>

class TscaleX : public TransformSW {
 public:
  explicit TscaleX(cCollabMap* board);
  ~TscaleX() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t preInit() override;
  // 22 for maps narrower than 3 pixels or no output width, 2 without
  // memory for the tables.
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
  std::int16_t delegateToHW(TscanControl* control) override;

  // The size asked for, in place of the geometry stage's: a preview
  // scanned at an output resolution is scaled to the preview's size.
  void putRequestedSize(std::int32_t width, std::int32_t height) {
    fRequestedWidth = width;
    fRequestedHeight = height;
  }
  const ScaleSteps& steps() const { return fSteps; }
  std::int32_t requestedWidth() const { return fRequestedWidth; }

 private:
  std::int32_t fResolution = 72;
  std::int32_t fRequestedWidth = 0;
  std::int32_t fRequestedHeight = 0;
  std::int32_t fInputWidth = 0;
  std::int32_t fInputXResolution = 0;
  std::int32_t fImageType = 2;
  std::unique_ptr<Tbuffer> fWork;
  ScaleSteps fSteps;
  std::uint8_t fScaleYSwitch = 1;
  bool fDelegated = false;
  bool fUnequal = false;
  std::int32_t fLines = 0;
};
