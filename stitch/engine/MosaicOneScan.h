#pragma once
// CMosaicOneScan: the depth-neutral face of the one-scan stage. It holds
// one CMosaicOneScantpl, of unsigned short samples for 16 bits per sample
// and of unsigned char otherwise; images are void* of that sample type.
// setStitch_status may be called from another thread.

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIO.h"
#include "stitch/engine/MosaicOneScantpl.h"

#include <memory>

namespace orv::stitch {

class CMosaicOneScan {
 public:
  CMosaicOneScan(int mode, int format, iImageBuffer* buffers, iImageIO* reader,
                 MosaicProgress callback, std::intptr_t context, int scale, int unused,
                 int firstFrame, int totalFrames, int projection, const char* systemFolder,
                 int bitsPerSample, int singleScan, int intensityCorrection, int blendMode);
  virtual ~CMosaicOneScan();

  int RunMosaicOneScan(int frames, const int* widths, const int* heights, const double* times,
                       const int* ids, const GAIN* g0, const GAIN* g1, const GAIN* g2,
                       const int* dxs, const int* dys, int direction, int fileCount,
                       const char (*files)[260]);
  void setStitch_status(int v);
  void* GetMosaicImage(int& w, int& h) const;
  unsigned char* GetMosaicMask() const;
  // The used area, its sides cut to multiples of 16.
  void GetActualSize(int& x, int& y, int& w, int& h) const;
  int get_direction() const;
  int get_colorbytes() const;
  double get_scalew() const;
  double get_scaleh() const;
  double* get_firstframe_transform();
  double* get_lastframe_transform();

  CMosaicOneScantpl<unsigned char>* engine8() const { return e8_.get(); }
  CMosaicOneScantpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  template <typename F>
  auto With(F&& f) const;

  std::unique_ptr<CMosaicOneScantpl<unsigned short>> e16_;
  std::unique_ptr<CMosaicOneScantpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
