#pragma once
// CStitch: the mosaic's frame list and its driver. The frame processing
// adds one record per accepted frame (AddList: its number, time, width,
// height, move against the previous frame and per-channel gains);
// SetMosaicOrder splits the frames into scans of one direction, removing a
// frame that briefly moves against its neighbours, and AdjustGainFactor
// evens out the gains so that they multiply to 1 per channel.
// MakeFinalImage runs the scans through the one-scan stage and joins them
// with the final-stitch stage (which holds no engine yet: several scans end
// with its -12); GetMosaicImage, AutoCrop and Crop hand out the result.
//
// The per-frame arrays come from the buffer service, which with the
// reader must outlive the object. CancelMakeFinalImage may be called from
// another thread while the run goes on.

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIO.h"
#include "stitch/engine/MosaicOneScantpl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

class CMosaicOneScan;
class CStitchFinal;

class CStitch {
 public:
  CStitch(int mode, int format, int forcedDirection, int fileCount, iImageBuffer* buffers,
          iImageIO* reader, int projection, const char* systemFolder, int bitsPerSample,
          int gainAdjust, int blendMode);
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
  // Copies the file list (fileCount names) and runs the scans. 0 or
  // above, or negative.
  int MakeFinalImage(const char (*files)[260], MosaicProgress callback, std::intptr_t context,
                     int option, int secondOption);
  int RunMosaic();
  void* GetMosaicImage(int& w, int& h, int& colourBytes) const;
  // The one scan's used area (sides cut to 16) when its direction is
  // known, else the cropper's rectangle; option set crops the mosaic.
  void* AutoCrop(int& left, int& top, int& width, int& height, int option);
  void* Crop(int left, int right, int top, int bottom, int& colourBytes);
  void CancelMakeFinalImage();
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
  // Makes the one-scan stage for a scan starting after `done` frames.
  int MakeScanStage(int done, int total, bool single);

  void* mosaic_ = nullptr;
  unsigned char* mask_ = nullptr;
  int mw_ = 0;
  int mh_ = 0;
  MosaicProgress callback_ = nullptr;
  std::vector<char> files_;
  int option_ = 0;
  int secondOption_ = 0;
  std::intptr_t context_ = 0;
  int colourBytes_ = 0;
  std::unique_ptr<CMosaicOneScan> scan_;
  std::unique_ptr<CStitchFinal> final_;
  std::mutex stageLock_;  // the scan stage as CancelMakeFinalImage sees it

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
  iImageIO* reader_;
  int projection_;
  std::string systemFolder_;
  int bits_;
  int gainAdjust_;
  int blendMode_;
  std::atomic<int> cancel_{0};
};

}  // namespace orv::stitch
