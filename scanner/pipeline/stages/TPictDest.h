#pragma once
// The destinations that gather their output in a pixel map: they want
// pixel-map rows (format 3) and copy each pulled line to its row, top-down.

#include "scanner/pipeline/stages/CPictBase.h"
#include "scanner/pipeline/stages/Tdest.h"

class TPictDest : public TFile {
 public:
  explicit TPictDest(cCollabMap* board) : TFile(board) {}

  virtual CPictBase* GetDib() = 0;
  IMAGE_FORMAT wantsFormat() override { return kFormatPixMap; }
  using TFile::wantsFormat;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;

 protected:
  std::int32_t fLineCounter = 0;
};
