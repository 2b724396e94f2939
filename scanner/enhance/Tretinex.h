#pragma once
// Adaptive lighting in the control pipes: at the end of a preview it
// computes, from the spool's low-resolution copy (20238), a brightening
// mask by a multi-scale Retinex iteration in 16-bit log units (1/4096 of a
// doubling); in later passes it resamples the mask to the pass (cut to
// the cache's unpadded image, cropped to a zoom's or final's selection)
// and multiplies every sample by 2 to the power of mask x strength. On
// with 20228; strength 20233 in per cent (25 by default). Bypassed in
// analysis passes with a preview, above 9600 dpi of output, feeder scans,
// formats other than 16-bit and 1-bit images.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/stages/TxyScaleListener.h"
#include "scanner/tone/RegionTable.h"

#include <cstdint>
#include <vector>

struct RetinexRegion {
  std::uint8_t enabled = 0;
  double strength = 0.25;
};

class Tretinex : public TxyScaleListener {
 public:
  static constexpr std::uint16_t kWhite = 63695;
  enum Mode : std::int32_t { kNormal = 0, kZoomed = 1, kFinal = 4 };

  // A gray 16-bit image of the stage's own.
  struct Plane {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> v;
    bool Resize(std::int32_t w, std::int32_t h);
    std::uint16_t& at(std::int32_t x, std::int32_t y) { return v[std::size_t(y) * width + x]; }
    std::uint16_t at(std::int32_t x, std::int32_t y) const { return v[std::size_t(y) * width + x]; }
    void Clear() { *this = Plane(); }
  };

  explicit Tretinex(cCollabMap* board);
  ~Tretinex() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  // The log and antilog tables (filled once per process).
  static const std::uint16_t* _m_loga16();
  static const std::uint16_t* _m_antiloga16();

  void flush();
  // The mask of an image (rows of `map`, 16-bit gray or colour); 2
  // without memory.
  std::int16_t computeMask(const std::uint8_t* rows, const TransformMap& map);
  static void calculateRetinexPass(const Plane& log, const Plane& product, Plane& next,
                                   std::int32_t dx, std::int32_t dy);
  // The mask resampled to the pass from `source`.
  std::int16_t scaleRetinexMask(const Plane& source, Plane& target);
  std::int16_t applyCrop();

  void SaveState(std::uint32_t page, std::uint32_t photo);
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeletePageInfo() { fRegions.Forget(); }
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(*this); }

  std::uint8_t fEnabled = 0;
  std::uint8_t fMaskValid = 0;
  std::uint8_t fMaskPrepared = 0;
  std::uint8_t fCropPending = 0;
  std::int32_t fMode = kNormal;
  std::int32_t fPrevMode = kNormal;
  Plane fMask;
  Plane fBase;  // the mask without the cache's padding
  Plane fCropped;
  Plane fScaledCropped;
  Plane fScaled;
  TrectBase fReference{0, 0, 3510, 2550};
  double fStrength = 0.25;
  std::int32_t fScanMode = 0;
  std::uint32_t fLastPage = 1;
  std::uint32_t fLastPhoto = 1;
  orv::tone::RegionTable<RetinexRegion> fRegions;

 private:
  void ChangeMode(std::int32_t mode);
  bool CutPadding();
  bool PreviewPass();
  void PrepareForPreview();
  void PrepareOutsidePreview();
  const Plane& MaskInUse() const;
};
