#pragma once
// Applies the inter-image correction (TinterImage) to 16-bit RGB lines and
// probed pixels. One correction object serves every instance; it is made at
// the first pass, reloaded at every pass and deleted with the last
// instance that saw it.

#include "scanner/pipeline/Transform.h"
#include "scanner/tone/TinterImage.h"

class TpaperInterImage : public TransformSW {
 public:
  explicit TpaperInterImage(cCollabMap* board);
  ~TpaperInterImage() override;

  // 2 when the correction cannot be made or initialised.
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t postTerm() override { return 0; }

  // The shared correction, or none.
  static TinterImage* Shared() { return sInterImage; }

 private:
  // Lines and pixels go through the correction: 16-bit RGB, and not all
  // coefficients zero (the tables' truncation alone is no correction).
  bool Corrects() const;

  cCollabMap* fBoard;
  static TinterImage* sInterImage;
};
