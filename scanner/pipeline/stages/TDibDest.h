#pragma once
// The destinations that describe their output as a DIB: they want DIB rows
// (format 4) and copy each pulled line to its row of the DIB.

#include "scanner/pipeline/stages/CDibHeader.h"
#include "scanner/pipeline/stages/Tdest.h"

class TDibDest : public TFile {
 public:
  explicit TDibDest(cCollabMap* board) : TFile(board) {}

  virtual CDibBase* GetDib() = 0;
  IMAGE_FORMAT wantsFormat() override { return kFormatDIB; }
  using TFile::wantsFormat;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;

 protected:
  std::int32_t fLineCounter = 0;
};
