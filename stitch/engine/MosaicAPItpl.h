#pragma once
// CMosaicAPItpl: the per-frame front of the mosaic engine. For each frame
// of a row (mode 2) or a frame sequence (mode 1) it prepares the alignment
// data, lets the estimator place the frame on the previous one, measures
// the brightness gain when asked, and hands the frame on: to the frame
// list (multi-pass, the mosaic made later) or to the one-pass stage (the
// mosaic made as the frames come).
//
// One thread feeds frames; CancelMakeFinalImage may come from another at
// any time (the cancel word is atomic, and the stages are reached under a
// lock). The buffer service and the reader must outlive the object.

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIO.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace orv::stitch {

class CMotionEst;
class CStitch;
class CStitchOnePass;

template <typename T>
class CMosaicAPItpl {
 public:
  CMosaicAPItpl(int mode, int format, int projection, iImageBuffer* buffers, iImageIO* reader,
                int bitsPerSample);
  CMosaicAPItpl(const CMosaicAPItpl&) = delete;
  CMosaicAPItpl& operator=(const CMosaicAPItpl&) = delete;
  virtual ~CMosaicAPItpl();

  // 0, or -1000 for an overlap outside [0, 1) or 0 with one-pass (the
  // values are kept either way). Directions 3 and 4 swap for bottom-up
  // formats.
  int InitImageParam(int direction, double overlap, int onePass, int blendMode, int frameCount,
                     int intensityCorrection);
  int InitOtherParam();
  T* GetDataForAlign(const T* frame, int w, int h, int& alignW, int& alignH);
  // dx, dy: in, the caller's translation for refine settings; out, the
  // frame's move against the previous one as displayed. h may be negative.
  int ProcNewFrame(T* frame, double time, int w, int h, int& dx, int& dy, void* callback);
  // The stage's crop rectangle (cropping the mosaic when flag is set); 0.
  int AutoCrop(int& x, int& y, int& w, int& h, int flag);
  void* GetMosaicImage(int& w, int& h, int& third) const;
  void CancelMakeFinalImage();

  void setRefineEnabled(int v) { refineEnabled_ = v; }
  int refineEnabled() const { return refineEnabled_; }
  void setRefineSetting(int v) { refineSetting_ = v; }
  void setClock(int v) { clock_ = v; }
  void setSystemFolder(const char* path) { systemFolder_ = path != nullptr ? path : "."; }

  int mode() const { return mode_; }
  int onePass() const { return onePass_; }
  int direction() const { return direction_; }
  int framesProcessed() const { return processed_; }
  int intensityCorrection() const { return intensity_; }
  CStitch* stitch() const { return stitch_.get(); }
  CStitchOnePass* onePassStage() const { return onePassStage_.get(); }
  CMotionEst* estimator() const { return estimator_.get(); }

 private:
  bool HalfFrame() const { return onePass_ != 0 && channels_ == 3 && overlap_ <= 0.5; }
  bool Cancelled() const { return status_.load(std::memory_order_relaxed) == kStitchCancelled; }
  // Intensity (format 7: first samples) of rect of img (stride w) into out.
  void Intensity(const T* img, int w, int h, const int* rect, T* out) const;

  std::unique_ptr<CMotionEst> estimator_;
  std::unique_ptr<CStitch> stitch_;
  std::unique_ptr<CStitchOnePass> onePassStage_;
  int mode_;
  int format_;
  int direction_ = 0;
  double overlap_ = 0.0;
  int onePass_ = 0;
  int blendMode_ = 9;
  int frameCount_ = 1;
  int channels_;
  int processed_ = 0;
  int clock_ = 0;
  int ready_;
  iImageIO* reader_;
  iImageBuffer* buffers_;
  int projection_;
  std::string systemFolder_ = ".";
  int refineEnabled_ = 0;
  int refineSetting_ = 0;
  int bits_;
  int intensity_ = 1;
  std::atomic<int> status_{0};
  std::mutex stageLock_;
};

extern template class CMosaicAPItpl<unsigned char>;
extern template class CMosaicAPItpl<unsigned short>;

}  // namespace orv::stitch
