#pragma once
// The board's holder of six settings: the automatic exposure and colour
// requests of the pass (20044, 20066, cleared at the end of every pass),
// the histogram flag (20046), photo-negative scanning (20280),
// transparency-adapter scanning (20340) and the older default gamma
// (20058). A change of the scan media restarts the image model (20078);
// the engine hears of it by 20469 and 20470. Lines pass unchanged.

#include "scanner/pipeline/Transform.h"

class TexposureSettings : public TransformSW {
 public:
  explicit TexposureSettings(cCollabMap* board);
  ~TexposureSettings() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t postTerm() override;

  std::uint8_t fAutoExposurePass = 0;
  std::uint8_t fAutoColorPass = 0;
  std::uint8_t fHistogram = 0;
  std::uint8_t fPhotoNegative = 0;
  std::uint8_t fXpa = 0;
  std::uint8_t fDefaultGammaMac = 0;
};
