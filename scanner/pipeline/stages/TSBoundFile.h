#pragma once
// The end of the final-save pipe: the file branch writes the lines it
// pulls; the stage posts the progress about five times an image (at most
// once per 256 KiB of lines) and names the format the file wants.

#include "scanner/pipeline/stages/Tdest.h"

#include <cstdint>

class TSBoundFile : public TFile {
 public:
  explicit TSBoundFile(cCollabMap* board) : TFile(board) {}

  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  // A format set other than 2 as it is; else 10 for a deep-pixel scanner
  // with deep pixels on, 4 otherwise.
  IMAGE_FORMAT wantsFormat() override;
  using TFile::wantsFormat;

  std::int32_t step() const { return fStep; }

 private:
  std::int32_t fStep = 0;
  std::int64_t fLines = 0;
};
