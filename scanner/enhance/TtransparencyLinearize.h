#pragma once
// Linearises the raw 16-bit RGB lines of a slide scanned through the
// transparency adapter with the scanner's slide coefficients (20407 to
// 20415, or the Kodachrome set 20416 to 20424 while 20147 is on): per
// channel a black-point stretch (the channel's offset plus the dark offset
// 20425, in 16-bit units or, with 20661, 8-bit units), a gamma and a gain,
// and a shadow knee from 20437/20438 unless the dark-values flag 20241 is
// set. The grey image type (20202 = 2) takes the common dark offset alone:
// no gamma, gain or shadow desaturation. After the curves, pixels whose
// luminance lies below the desaturation threshold (436, or 65535 / 20426
// when that is above 10; 20426 = 0 switches it off) are pulled toward grey.
//
// The curves are published as 20390 to 20392 (20393, the single curve, is
// none) by the first such stage on the board. A change of any input takes
// effect at the next pass's preInit. The grey-type flag is kept per photo.

#include "scanner/pipeline/Tlut.h"
#include "scanner/tone/RegionTable.h"

#include <cstdint>

struct TransparencyLinearizeRegion {
  std::uint8_t imageType2 = 0;
};

class TtransparencyLinearize : public Tlut {
 public:
  explicit TtransparencyLinearize(cCollabMap* board);
  ~TtransparencyLinearize() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  // 2 when a curve cannot be made.
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  // 22 for a curve mode other than 1, 3 or 4 (the lines still count).
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override { return 0; }

  void rebuildCurves();
  void desaturateShadows(Tbuffer* buffer, std::int32_t lines);

  void SaveState(std::uint32_t page, std::uint32_t photo);
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  // Per set: gamma r, g, b; gain r, g, b; offset r, g, b.
  struct Coefficients {
    double gamma[3] = {1.0, 1.0, 1.0};
    double gain[3] = {1.0, 1.0, 1.0};
    double offset[3] = {0.0, 0.0, 0.0};
    bool Neutral() const;
  };

  std::uint8_t fDesaturate = 1;
  std::uint8_t fImageType2 = 0;
  std::uint8_t fReload = 1;
  std::int32_t fDesaturationThreshold = 436;
  Coefficients fNormal;
  Coefficients fKodachrome;
  std::int32_t fKneePosition = 0;
  std::int32_t fKneeWidth = 0;
  double fDarkOffset = 0.0;
  std::uint8_t fEightBitOffsets = 0;
  std::uint8_t fKneeOff = 0;
  std::uint8_t fPublisher = 0;
  std::int64_t fLineCount = 0;
  orv::tone::RegionTable<TransparencyLinearizeRegion> fRegions;

 private:
  // The stored coefficient a board id 20407 ... 20425 names.
  double* Coefficient(COLLAB_MSG id);
  bool Active() const;
};
