#pragma once
// Encodes linear 16-bit data with the output gamma: the sRGB curve by
// default, gamma 1.8 while the older default gamma (20058) is chosen, or
// the gamma put on 20059. For scanners that report flare (20244, while dark
// processing is on) the flare offset is subtracted first. The master curve
// (20045) can go to the scanner's tone tables (the LUT base's hand-over);
// the flare curve never does. Gamma and default-gamma flag are kept per
// photo; a restore posts 20045, 20059 and 20058.

#include "scanner/pipeline/Tlut.h"
#include "scanner/tone/RegionTable.h"

#include <memory>

struct GammaRegion {
  double gamma = 2.2;
  std::uint8_t defaultGammaMac = 0;
};

class TapplyStandardGamma : public Tlut {
 public:
  explicit TapplyStandardGamma(cCollabMap* board);
  ~TapplyStandardGamma() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getPixel(Tpixel& pixel) override;

  void makeFlareMap();
  void SaveState(std::uint32_t page, std::uint32_t photo);
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  std::uint8_t fDefaultGammaMac = 0;
  std::uint8_t fFlareRebuild = 1;
  std::unique_ptr<Ttonemap> fFlare;  // none when memory was refused
  orv::tone::RegionTable<GammaRegion> fRegions;

 private:
  // The master becomes gamma g (sRGB for exactly 2.2 when `exact`, else
  // for 2.19 < g < 2.21).
  void SetGamma(double g, bool exact);
  void PostCurve();
  bool FlareOn();
  std::int32_t fRow = 0;
};
