#pragma once
// Turns the image by 90, 180 or 270 degrees (16-bit colour and gray),
// holding the whole input. The angle follows the user's commands, the
// transparency adapter's and the document feeder's rotations, and is kept
// per photo.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/stages/PhotoRecords.h"

#include <cstdint>
#include <memory>

class Trotate90 : public TransformSW {
 public:
  // The largest image the stage holds.
  static constexpr std::int64_t kMaxImageBytes = 2147483646;

  explicit Trotate90(cCollabMap* board);
  ~Trotate90() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t preInit() override;
  // 22 for maps of 2 pixels or less, 2 when the image cannot be held.
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
  std::int16_t getPixel(Tpixel& pixel) override;

  std::int32_t angle() const { return fAngle; }
  bool passingThrough() const { return fPassThrough; }

 private:
  struct Record {
    std::int32_t angle = 0;
    std::int32_t request = 0;
    std::int32_t stored = 0;
    std::int32_t adapter = 0;
    std::int32_t feeder = 0;
    std::uint8_t passThrough = 0;
  };

  // Adds or takes back a rotation asked for by the adapter or the feeder.
  void Adjust(std::int32_t asked, std::int32_t& applied);
  std::int16_t Fill(std::int32_t first);

  std::int32_t fAngle = 0;
  std::int32_t fRequest = 0;
  std::int32_t fStored = 0;
  std::int32_t fAdapter = 0;
  std::int32_t fFeeder = 0;
  bool fPassThrough = false;
  std::unique_ptr<std::uint8_t[]> fImage;
  std::unique_ptr<Tbuffer> fImageLines;
  std::unique_ptr<Tbuffer> fTransfer;
  bool fFilled = false;
  std::int32_t fLines = 0;
  std::int32_t fRotatedHeight = 0;
  PhotoRecords<Record> fRecords;
};
