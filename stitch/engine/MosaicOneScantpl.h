#pragma once
// CMosaicOneScantpl: the mosaic of one scan, a row or column of frames
// whose moves the frame list recorded. RunMosaicOneScan re-reads each frame
// (a file per frame, or one file at the frame's time), prepares it as the
// alignment saw it (row padding removed, optional cylinder warp, margins
// cut, gains applied), re-measures the move at full resolution when the
// frames are read larger than recorded, sizes the mosaic (sides multiples
// of 16), and pastes frame after frame through the translation stitcher,
// reporting progress after every frame. The first and last frame
// placements stay for the closing stage.
//
// Frames are prepared in a working copy, never in the reader's block (an
// in-memory reader lends the host's frames). The mosaic is cleared to the
// sample maximum.
//
// With a scale other than 1 each frame comes from the enhancement tool
// "Enhance" of the system folder: five frames of the video at the frame's
// time are written as org_000.bmp .. org_004.bmp into a folder of the scan
// below the private per-user folder (mode 0700), the tool runs there
// (started with its argument list, never through a shell: -d 2 -f
// <system folder>/pyrg.fir -s <scale> -n 0 4), and its syn_03.bmp is read
// back; a stale syn_03.bmp is removed first, and a tool that exits other
// than 0 or is killed gives no frame. Every file, and the folder at the end
// of the scan, is removed.
//
// The buffer service and the reader must outlive the object. setStatus
// may be called from another thread; the scan reads it before each frame.

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIO.h"
#include "stitch/engine/RunFolder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::stitch {

class CWarpStitchTrans2;

// Progress: (mosaic, width, height, samples per pixel, frame number,
// context); a negative answer ends the run with it.
using MosaicProgress = int (*)(void*, int, int, int, int, std::intptr_t);

template <typename T>
class CMosaicOneScantpl {
 public:
  CMosaicOneScantpl(int mode, int format, iImageBuffer* buffers, iImageIO* reader,
                    MosaicProgress callback, std::intptr_t context, int scale, int unused,
                    int firstFrame, int totalFrames, int projection, const char* systemFolder,
                    int bitsPerSample, int singleScan, int intensityCorrection, int blendMode);
  CMosaicOneScantpl(const CMosaicOneScantpl&) = delete;
  CMosaicOneScantpl& operator=(const CMosaicOneScantpl&) = delete;
  virtual ~CMosaicOneScantpl();

  // The arrays start at the scan's first frame; fileCount names the files.
  // 0 or a callback's non-negative answer, or a negative code.
  int RunMosaicOneScan(int frames, const int* widths, const int* heights, const double* times,
                       const int* ids, const GAIN* g0, const GAIN* g1, const GAIN* g2,
                       const int* dxs, const int* dys, int direction, int fileCount,
                       const char (*files)[260]);
  // Frame i prepared, or null; its size and move in the outs.
  T* GetNextImage(int i, const double* times, const int* ids, const GAIN* g0, const GAIN* g1,
                  const GAIN* g2, int fileCount, const char (*files)[260], int& w, int& h, int& dx,
                  int& dy, const int* dxs, const int* dys, const int* widths, const int* heights);
  // The enhancement tool's frame, re-measured against the previous one (the
  // first: move 0), or null.
  T* GetNextEnhanceImage(const char* file, double time, int& w, int& h, int& dx, int& dy, int gx,
                         int gy);
  int ReEstimateMotion(const T* prev, int pw, int ph, const T* cur, int cw, int ch, int channels,
                       int& dx, int& dy, int gx, int gy);
  int InitStitchImage(const T* frame, int w, int h);
  int StitchImage(const T* frame, int w, int h, int dx, int dy);

  void setStatus(int v) { status_.store(v, std::memory_order_relaxed); }
  T* mosaic() const { return mosaic_; }
  unsigned char* mask() const { return mask_; }
  int mosaicWidth() const { return mw_; }
  int mosaicHeight() const { return mh_; }
  int samplesPerPixel() const { return channels_; }
  int direction() const { return direction_; }
  double scaleW() const { return scaleW_; }
  double scaleH() const { return scaleH_; }
  // left, top, width, height
  const int* usedArea() const { return used_; }
  double* firstTransform() { return first_; }
  double* lastTransform() { return last_; }

 private:
  static constexpr int kEnhanceFrames = 5;

  // The reader's frame in the working copy, rows unpadded; null when its
  // depth is not the engine's or it holds too few samples.
  T* CopyFrame(int& w, int& h);
  // The move against the previous full-size frame (the first: 0); the
  // frame becomes the previous one. False on failure.
  bool Remeasure(const T* frame, int w, int h, int& dx, int& dy, int gx, int gy);
  // Runs the enhancement tool in the scan's folder: true when it ended
  // with status 0.
  bool RunEnhance();
  // The margin m scaled by a scale, rounded.
  int Margin(double scale) const { return RoundEngine(margin_ * scale); }
  void EndScan();

  double first_[6];
  double last_[6];
  int channels_ = 0;
  double scaleW_, scaleH_;
  iImageBuffer* buffers_;
  iImageIO* reader_;
  MosaicProgress callback_;
  int direction_ = 0;
  std::intptr_t context_;
  T* mosaic_ = nullptr;
  unsigned char* mask_ = nullptr;
  int mw_ = 0;
  int mh_ = 0;
  std::atomic<int> status_{0};
  std::unique_ptr<CWarpStitchTrans2> warp_;
  int margin_;
  int firstFrame_;
  int totalFrames_;
  int frames_ = 0;
  int projection_;
  int scale_;
  T* prev_ = nullptr;
  int prevW_ = 0;
  int prevH_ = 0;
  bool havePrev_ = false;
  std::string systemFolder_;
  int mode_;
  int format_;
  int bits_;
  int maximum_;
  int singleScan_;
  int intensity_;
  int blendMode_;
  int used_[4] = {0, 0, 0, 0};
  T* work_ = nullptr;
  std::size_t workBytes_ = 0;
  std::unique_ptr<RunFolder> folder_;  // the enhancement tool's files
};

extern template class CMosaicOneScantpl<unsigned char>;
extern template class CMosaicOneScantpl<unsigned short>;

}  // namespace orv::stitch
