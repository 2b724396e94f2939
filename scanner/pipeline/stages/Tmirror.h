#pragma once
// Mirrors the image left to right (16-bit colour and gray, and the one-bit
// types) when the user's mirror switch differs from the transparency
// adapter's own mirroring. The switch is kept per photo.

#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/stages/PhotoRecords.h"

#include <cstdint>

class Tmirror : public TransformSW {
 public:
  explicit Tmirror(cCollabMap* board);
  ~Tmirror() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t preInit() override;
  std::int16_t postInit() override;
  // Mirrors the lines in place.
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getPixel(Tpixel& pixel) override;

  bool mirroring() const { return fMirroring; }

  // Reverses one line of `width` pixels of the map's type in place (for a
  // one-bit line whose width is not a multiple of 8, the pixels, not the
  // fill bits, move).
  static void MirrorLine(std::uint8_t* line, const TransformMap& map);

 private:
  struct Record {
    std::uint8_t mirror = 0;
    std::uint8_t adapter = 0;
  };

  std::uint8_t fMirror = 0;
  std::uint8_t fAdapter = 0;
  bool fMirroring = false;
  std::int32_t fLines = 0;
  PhotoRecords<Record> fRecords;
};
