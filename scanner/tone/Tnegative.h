#pragma once
// Inverts the image when the user's invert setting (20262) and the
// image's black-is-zero convention (20263) call for it (both set or both
// clear), by the map's image type: bytes of the 8-, 4- and one-bit types,
// samples of 16-bit RGB and gray; palette images get the inverted palette
// (20278 posted). The image model asks it for probed pixels. Both flags are
// kept per photo; a restore posts 20262 and then 20263.

#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/tone/RegionTable.h"

#include <memory>

struct NegRegion {
  std::uint8_t invert = 0;
  std::uint8_t blackIsZero = 1;
};

class Tnegative : public TransformSW {
 public:
  explicit Tnegative(cCollabMap* board);
  ~Tnegative() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  void PublishAndOrSubscribe() override;
  void UnPublishAndUnSubscribe() override;
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getPixel(Tpixel& pixel) override;

  void SaveState(std::uint32_t page, std::uint32_t photo);
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  std::uint8_t fInvert = 0;
  std::uint8_t fBlackIsZero = 1;
  std::unique_ptr<ThtPalette> fPalette;
  orv::tone::RegionTable<NegRegion> fRegions{NegRegion{}};

 private:
  bool Active() const { return (fInvert != 0) == (fBlackIsZero != 0); }
};
