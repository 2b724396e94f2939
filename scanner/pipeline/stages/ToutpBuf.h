#pragma once
// The file branch's line gathering: lines are pulled through a buffer of
// about 32 KiB (at least two lines) and handed out in whole requests.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <memory>

class ToutpBuf : public TransformSW {
 public:
  explicit ToutpBuf(cCollabMap* board);
  ~ToutpBuf() override;

  // 2 when the buffer cannot be had.
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  std::int32_t bufferLines() const { return fLines != nullptr ? fLines->capacity() : 0; }

 private:
  std::unique_ptr<Tbuffer> fLines;
};
