#pragma once
// The transfer conversion of scanners whose sensor has two or four
// staggered CCD rows: every 16-bit line is filtered along the line with a
// 5-tap or 9-tap kernel; other scanners' lines pass through.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <memory>

class TconvFor2400 : public TransformSW {
 public:
  explicit TconvFor2400(cCollabMap* board);
  ~TconvFor2400() override;

  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;

  // 2 when the line buffer cannot be had.
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  // One line of `width` pixels of `samples` 16-bit samples, filtered for
  // `mode` (1 two rows, 2 four rows; other modes copy it unchanged).
  static void processLine(const std::uint16_t* in, std::uint16_t* out, std::int32_t width,
                          std::int32_t samples, std::int32_t mode);

 private:
  std::int32_t fMode = 0;
  std::unique_ptr<Tbuffer> fLine;
};
