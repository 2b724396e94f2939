#pragma once
// The format conversion in front of the destinations: 16-bit lines become
// the rows of the format the destination wants (pixel-map, DIB, 8-bit or
// 16-bit rows); palette and one-bit rows are re-laid to the output's row
// stride.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <memory>

class Tconv8 : public TransformSW {
 public:
  explicit Tconv8(cCollabMap* board);
  ~Tconv8() override;

  void putFormat(IMAGE_FORMAT format);
  void passThrough(bool on) { fPassThrough = on; }

  std::int16_t calcMap() override;
  std::int16_t postInit() override;
  // 2 when the line buffer cannot be had.
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t postTerm() override;

  // Converts `lines` rows of `in` (rows of `inMap`) into `out` (rows of
  // `outMap`) for `format`.
  static void Convert(const TransformMap& inMap, const Tbuffer& in, const TransformMap& outMap,
                      Tbuffer& out, IMAGE_FORMAT format, std::int32_t lines);

 private:
  void OutputMapFor();

  std::unique_ptr<Tbuffer> fLines;
  IMAGE_FORMAT fFormat = kFormatDIB;
  bool fPassThrough = false;
  std::int32_t fLineCount = 0;
};
