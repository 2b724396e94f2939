#pragma once
// Reads the source in large chunks (256 KiB, at least a line) and reports
// the reading's progress on the board when a later stage needs the whole
// image before it can show anything (rotation, photo finding, cropping,
// straightening).

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <memory>

class TinpBuf : public TransformSW {
 public:
  static constexpr std::int32_t kChunkBytes = 0x40000;

  explicit TinpBuf(cCollabMap* board);
  ~TinpBuf() override;

  // 2 when not even one line of chunk can be had.
  std::int16_t postInit() override;
  // 1 once the user cancelled.
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  std::int32_t chunkLines() const { return fChunk != nullptr ? fChunk->capacity() : 0; }

 private:
  std::int16_t fillBuffer();

  std::int32_t fNext = 0;
  std::int32_t fLeft = 0;
  std::int64_t fTotalRead = 0;
  bool fProgress = false;
  bool fSwap = false;
  bool fOdd = false;
  std::unique_ptr<Tbuffer> fChunk;
};
