#pragma once
// Resamples across the lines to the requested height (linear interpolation
// between a line and the one below it), unless the scanner delivers that
// height itself.

#include "scanner/pipeline/Tbuf.h"
#include "scanner/pipeline/stages/ScaleSteps.h"

#include <cstdint>

class TscaleY : public Tbuf3 {
 public:
  explicit TscaleY(cCollabMap* board);
  ~TscaleY() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t preInit() override;
  // 22 for maps lower than 3 lines or an output below 2, 2 without memory.
  std::int16_t postInit() override;
  // The output height follows a short input in proportion.
  std::int16_t term() override;
  std::int16_t postTerm() override;
  std::int16_t processLine(std::uint16_t* out, const std::uint16_t* above,
                           const std::uint16_t* current, const std::uint16_t* below) override;
  std::int16_t delegateToHW(TscanControl* control) override;

  // The size asked for, in place of the geometry stage's: a preview
  // scanned at an output resolution is scaled to the preview's size.
  void putRequestedSize(std::int32_t width, std::int32_t height) {
    fRequestedWidth = width;
    fRequestedHeight = height;
  }
  const ScaleSteps& steps() const { return fSteps; }
  bool passingThrough() const { return fPassThrough; }
  std::int32_t requestedHeight() const { return fRequestedHeight; }

 private:
  std::int32_t fResolution = 72;
  std::int32_t fRequestedHeight = 0;
  std::int32_t fRequestedWidth = 0;
  std::int32_t fScaleXWidth = 0;
  std::int32_t fScaleXResolution = 0;
  std::int32_t fImageType = 2;
  ScaleSteps fSteps;
  std::uint8_t fSwitch = 1;
  bool fDelegated = false;
  bool fXBypassed = false;
  bool fYExtentChanged = false;
};
