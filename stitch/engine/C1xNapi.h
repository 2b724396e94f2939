#pragma once
// C1xNapi: the facade that stitches one row (or column) of frames read
// through the reader. InitImageParam sets the row (direction, overlap,
// one-pass, blend mode, frame count, intensity correction); MakeFinalImage
// reads each frame, feeds it to an inner CMosaicAPI and lets it make the
// mosaic; GetDisplace answers each frame's measured move.
//
// One thread drives it; CancelMakeFinalImage may come from another at any
// time (the cancel word is atomic and the inner engine is reached under a
// lock). The buffer service and the reader must outlive the object.

#include "stitch/engine/MosaicAPI.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace orv::stitch {

class C1xNapi : public CMosaicAPI {
 public:
  // mode: the projection of the inner engine (1 cylinder); option: bits
  // per sample.
  C1xNapi(int mode, iImageBuffer* buffers, iImageIO* reader, int option);
  ~C1xNapi() override;

  // Keeps the row's parameters and makes a zeroed frame table. 0 or -12.
  int InitImageParam(int direction, double overlap, int onePass, int blendMode, int frameCount,
                     int intensityCorrection) override;
  void set_refinemotionInit(int flag) override { refine_ = flag; }
  // 0, -103 with refine motion off, -1008 for an index outside the table.
  int set_refinemotionFrameByNum(int reference, int x, int y, int index);
  // 0 or -1008.
  int GetDisplace(int& x, int& y, int index) const;
  int ProcNewFrame(void*, double, int, int, int&, int&) { return kStitchNotSupported; }
  // 0 or negative: -1 (an engine exists, or no reader), -10, -12 or the
  // reader's or engine's code.
  int MakeFinalImage(const char (*files)[260], MosaicProgress callback, std::intptr_t context,
                     int option) override;
  void* GetMosaicImage(int& w, int& h, int& planes) override;
  void CancelMakeFinalImage() override;
  int AutoCrop(int& x, int& y, int& w, int& h, int option) override;
  void setSystemDir(const char* path) override { systemFolder_ = path != nullptr ? path : "."; }

  CMosaicAPI* inner() const { return inner_.get(); }
  // The row's direction and overlap as InitImageParam set them.
  int direction() const { return direction_; }
  double overlap() const { return overlap_; }

 protected:
  struct FrameEntry {
    int reference = 0;
    int x = 0;
    int y = 0;
  };

  int firstParameter_ = 2;
  int dataFormat_ = 0;
  std::unique_ptr<CMosaicAPI> inner_;
  std::mutex innerLock_;
  int direction_ = 0;
  double overlap_ = 0.0;
  int onePass_ = 0;
  int blendMode_ = 9;
  int frameCount_ = 1;
  int intensity_ = 1;
  int refine_ = 0;
  std::vector<FrameEntry> table_;
  std::string systemFolder_ = ".";
  std::atomic<int> cancel_{0};

  // The inner facade as CancelMakeFinalImage sees it; a cancel already
  // asked for reaches a new one at once.
  void SetInner(std::unique_ptr<CMosaicAPI> inner);
};

}  // namespace orv::stitch
