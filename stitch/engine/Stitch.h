#pragma once
// CStitch: the mosaic's frame list. The frame processing adds one record
// per accepted frame (AddList: its number, time, width, height, move
// against the previous frame and per-channel gains); SetMosaicOrder splits
// the frames into scans of one direction, removing a frame that briefly
// moves against its neighbours, and AdjustGainFactor evens out the gains
// so that they multiply to 1 per channel.
//
// The per-frame arrays come from the buffer service, which must outlive
// the object. CancelMakeFinalImage may be called from another thread.

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageBuffer.h"

#include <atomic>
#include <string>

namespace orv::stitch {

// One scan: first and last frame index, frame count, direction (0: none).
struct SCANS {
  int first;
  int last;
  int count;
  int direction;
};

// The direction code of a move: along x on a tie.
int DirectionOfMove(int dx, int dy);

class CStitch {
 public:
  CStitch(int mode, int format, int forcedDirection, int fileCount, iImageBuffer* buffers,
          void* reader, int projection, const char* systemFolder, int bitsPerSample, int gainAdjust,
          int blendMode);
  CStitch(const CStitch&) = delete;
  CStitch& operator=(const CStitch&) = delete;
  virtual ~CStitch();

  // Appends a frame; gains: three channel gains then three offsets. The
  // height is recorded without its sign. 0, or -12 with the list as it
  // was.
  int AddList(int index, double time, int w, int h, int dx, int dy, const double* gains);
  // The scans into out (room for frameCount() records): their number,
  // -104 without frames, -12.
  int SetMosaicOrder(SCANS* out);
  // Gains of n frames: the cumulative factors' geometric mean over each
  // frame's factor. 0 or -12.
  int AdjustGainFactorPerChannel(GAIN* g);
  int AdjustGainFactor();
  void CancelMakeFinalImage() { cancel_.store(kStitchCancelled, std::memory_order_relaxed); }
  int cancelStatus() const { return cancel_.load(std::memory_order_relaxed); }

  int frameCount() const { return count_; }
  const double* times() const { return time_; }
  const int* indices() const { return index_; }
  const int* widths() const { return width_; }
  const int* heights() const { return height_; }
  const int* dxs() const { return dx_; }
  const int* dys() const { return dy_; }
  const GAIN* gains(int channel) const { return gain_[channel]; }
  int mode() const { return mode_; }
  int forcedDirection() const { return forced_; }

 private:
  void RemoveFrame(int i);

  int count_ = 0;
  double* time_ = nullptr;
  int* index_ = nullptr;
  int* width_ = nullptr;
  int* height_ = nullptr;
  int* dx_ = nullptr;
  int* dy_ = nullptr;
  GAIN* gain_[3] = {nullptr, nullptr, nullptr};
  int mode_;
  int format_;
  int forced_;
  int fileCount_;
  iImageBuffer* buffers_;
  void* reader_;
  int projection_;
  std::string systemFolder_;
  int bits_;
  int gainAdjust_;
  int blendMode_;
  std::atomic<int> cancel_{0};
};

}  // namespace orv::stitch
