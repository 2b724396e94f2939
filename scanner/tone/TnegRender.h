#pragma once
// Turns the linearised, inverted data of a colour negative into a
// print-like tone scale: the master curve is the characteristic curve of
// TphotoTonemap2, shaped by the user's highlight (20504) and shadow (20505)
// settings (-100 ... 100). Publishes the render headroom (20668, 16.16).

#include "scanner/pipeline/Tlut.h"
#include "scanner/tone/TphotoTonemap2.h"

#include <memory>

class TnegRender : public Tlut {
 public:
  explicit TnegRender(cCollabMap* board);
  ~TnegRender() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  // 2 when the master curve cannot be made.
  std::int16_t preInit() override;
  std::int16_t postInit() override { return 0; }

  std::unique_ptr<TphotoTonemap2> fCurve;  // none when memory was refused
  double fHighlight = 0.0;
  double fShadow = 0.0;
  std::uint8_t fRebuild = 1;
};
