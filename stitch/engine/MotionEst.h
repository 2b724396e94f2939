#pragma once
// CMotionEst: the depth-neutral face of the translation estimator. It holds
// exactly one CMotionEsttpl, of unsigned short samples for 16 bits per
// sample and of unsigned char for every other depth, and forwards to it.
// Images and frames are passed as void* of that sample type. Cancel may be
// called from another thread.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CMotionEsttpl;

class CMotionEst {
 public:
  CMotionEst(int mode, int direction, double overlap, int gainCompensation, int colourMatching,
             int bitsPerSample, iImageBuffer* buffers);
  virtual ~CMotionEst();

  // The current-frame buffer for the next frame; the margin is not used.
  void* allocBuffer(int width, int height, int channels, int margin = 0);
  int ProcNewFrame(int& dx, int& dy);
  int DownSampleProcess(const void* a, int wA, int hA, const void* b, int wB, int hB, double& dx,
                        double& dy, int level, int channels);
  void setRefFrame();
  // The translation of the last ProcNewFrame; untouched without an engine.
  void getTranslation(int& x, int& y) const;
  void* getRefFrame() const;
  int getRefW() const;
  int getRefH() const;
  void set_refinemotion(int v);
  void set_finalsamplelevel(int v);
  void set_endestimatelevel(int v);
  void setOverlapAdjust(double v);
  void Cancel();

  int depth() const { return depth_; }
  // The engine of each sample type (null for the other), for tests and the
  // stages that read its fields.
  CMotionEsttpl<unsigned char>* engine8() const { return e8_.get(); }
  CMotionEsttpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  template <typename F>
  auto With(F&& f) const;

  int depth_;
  std::unique_ptr<CMotionEsttpl<unsigned short>> e16_;
  std::unique_ptr<CMotionEsttpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
