#pragma once
// Marks clipped areas in previews: with the highlight alarm (20010) on,
// pixels with a channel at the top of the range turn black; with the
// shadow alarm (20011) on, pixels with a channel at the bottom turn white;
// with the colours inverted (20262) the two tests swap. Only within the
// alarm rectangle of the pass (20572), only in previews (20023), only on
// 16-bit data that is not line art. Alarms and the invert flag are kept
// per photo; a restore posts 20010 and then 20011.

#include "scanner/pipeline/Tlut.h"
#include "scanner/tone/RegionTable.h"

struct ClipRegion {
  std::uint8_t highlight = 0;
  std::uint8_t shadow = 0;
  std::uint8_t invert = 0;
};

class Tclip : public Tlut {
 public:
  explicit Tclip(cCollabMap* board);
  ~Tclip() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  void PublishAndOrSubscribe() override;
  void UnPublishAndUnSubscribe() override;
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getPixel(Tpixel& pixel) override { return Transform::getPixel(pixel); }
  std::int16_t getAnimTable(Tpalette** palette) override {
    return Transform::getAnimTable(palette);
  }
  std::int16_t putAnimTable(Tpalette* palette) override { return Transform::putAnimTable(palette); }

  // The clip curve of the master (made when missing); false without memory.
  bool makeMap();
  void SaveState(std::uint32_t page, std::uint32_t photo);
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  std::int32_t fRect[4] = {};  // top, left, bottom, right
  std::int32_t fRowCounter = 0;
  std::uint8_t fHighlight = 0;
  std::uint8_t fShadow = 0;
  std::uint8_t fInvert = 0;
  orv::tone::RegionTable<ClipRegion> fRegions;
};
